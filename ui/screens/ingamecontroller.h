/*
 * ingamecontroller.h -- the in-game screen (screen 5): everything the player sees over
 * a running level, in "ingame.rml": the heads-up counter panels, the level's intro
 * panel, the end-of-level statistics, the pause menu with its two exit confirmations,
 * the options menu with four option sub-screens, the secrets menu and the debug options.
 *
 * One of thirteen states shows at a time; the current state is the "ui_ingame" model's
 * active menu (INGAME_MENU_*). While the level plays it is the overlay (4). Each state
 * has an escape action: START in play asks for the pause menu, BACK in a menu goes back,
 * DELETE on the intro panel skips the intro, ACCEPT on the statistics closes them (and
 * banks the level's crystals, one life per hundred, which lets the level end go on).
 *
 * Pausing sets the game's pause flag, pauses the sound streams and lays a half-dark veil
 * over the scene; a pause asked for while it cannot open (the first ten frames of play,
 * a fade, another state, a hold on the hero) waits and is retried every frame. The
 * screen pops only a veil it pushed itself, and leaving the level during a fade is
 * finished once the fade is over.
 *
 * It hears the game's boss events (IngameBossListener) and shows the boss panel with
 * its health pits; it stops listening when it goes.
 *
 * Platform services: the UI library; the menus' link (uilink.h: pause flag, cut-scene
 * skip, sounds) and the in-game link (ingamelink.h: counters, secrets, tally, veil,
 * streams, fades, state switch, save file, boss events).
 */
#pragma once

#include <memory>

#include "ui/screens/ingamelink.h"
#include "ui/screens/ingamemodels.h"
#include "ui/uicontroller.h"
#include "ui/uitemplatecontroller.h"

/* The states (rows of the state table). */
#define INGAME_MENU_PAUSE 0        /* "menu-pause" */
#define INGAME_MENU_EXIT_LEVEL 1   /* "menu-exit-level" */
#define INGAME_MENU_EXIT_DESKTOP 2 /* "menu-exit-desktop" */
#define INGAME_MENU_INTRO 3        /* "intro-screen" */
#define INGAME_MENU_OVERLAY 4      /* "ingame-overlay" */
#define INGAME_MENU_STATS 5        /* "panel-stats" */
#define INGAME_MENU_OPTIONS 6      /* "menu-options" */
#define INGAME_MENU_CONTROLS 7     /* "controls-screen" */
#define INGAME_MENU_AUDIO 8        /* "audio-settings" */
#define INGAME_MENU_DISPLAY 9      /* "display-settings" */
#define INGAME_MENU_GRAPHICS 10    /* "graphics-settings" */
#define INGAME_MENU_SECRETS 11     /* "menu-secrets" */
#define INGAME_MENU_DEBUG 12       /* "debug-settings" */
#define INGAME_MENU_STATES 13

/* Frames after entering play before a pause can open. */
#define INGAME_PAUSE_GUARD_FRAMES 10
/* Seconds the intro panel's skip prompt stays after the last key. */
#define INGAME_SKIP_PROMPT_SECONDS 3.0f
/* Crystals banked per extra life. */
#define INGAME_CRYSTALS_PER_LIFE 100u

class InGameUIController : public UIController, public IngameBossListener {
public:
    /* sub_screens: the option sub-screens; each state row takes the first of its class. */
    InGameUIController(Rml::Context *context, std::vector<UITemplateController *> sub_screens);
    ~InGameUIController() override;

    void ProcessEvent(Rml::Event &event) override;
    void Update(float dt) override;
    /* An option panel shown: its cursor rule. */
    bool HoldPanelCursor() override;
    /* Shown: the current state is entered again (or the intro panel, once per visit);
     * after a reload of the document its state is put back as it was instead. */
    void SetVisible(bool show) override;
    /* The current state's escape action: hides the state and runs its escape; true.
     * Any other action: false, nothing changed. */
    bool HandleAction(int action) override;
    void OnReload() override;

    /* Play begins (the end of an in-engine cut-scene): the input is held and the
     * overlay entered. */
    void EnterPlay();
    bool IsInputHeld() const { return inPlay; }
    void SetInputHeld(bool held) { inPlay = held; }
    /* Asks for the pause menu; see the header's note. */
    void RequestPause();
    /* The game's panel notices and the tally start. */
    void UpdateHudVisibility();
    void HideHud();
    void ShowLevelStats();

    /* Enters a state 0..12 (others are ignored): its onEntry, focus, "onscreen". The back
     * action's return to a menu focuses the item the player left it from. */
    void SetActiveMenu(int state);
    int GetActiveMenu() const { return ingameModel->GetActiveMenu(); }
    /* Back to play (or to the statistics while a tally runs). */
    void Resume();
    /* The level's crystals into the bank, one life per hundred, and the tally stopped. */
    void BankLevelCrystals();
    void ShowSkipPrompt(bool show);

    void OnBossStart(IngameBoss *tracker, int level, int subLevel) override;
    void OnBossHealthChanged(IngameBoss *tracker, uint32_t from, uint32_t to) override;
    void OnBossDefeated(IngameBoss *tracker) override;
    void OnBossChanged(IngameBoss *tracker) override;

    /* Looked at by tests. */
    PickupsUIModel &GetPickupsModel() { return *pickupsModel; }
    IngameUIModel &GetIngameModel() { return *ingameModel; }
    BossUIModel &GetBossModel() { return *bossModel; }
    SecretsUIModel &GetSecretsModel() { return *secretsModel; }
    const UI::MenuElement &GetStateRow(int state) const { return stateTable[state]; }
    int GetPauseGuard() const { return pauseGuard; }
    bool IsPausePending() const { return pausePending; }
    bool IsExitPending() const { return exitPending; }
    bool IsSkipPromptShown() const { return skipPromptShown; }
    bool IsVeilPushed() const { return veilPushed; }
    IngameBoss *GetCurrentBoss() const { return currentBoss; }
    /* How many times the statistics pulse restarted. */
    int GetStatsPulses() const { return statsPulses; }
    /* The program-wide flag: the intro panel was entered since the screen was hidden. */
    static bool IsIntroShown();

private:
    /* Every row from the document; report: log the rows and sub-screens not found. */
    void SetupStateTable(bool report);
    void HideCurrentMenu();
    void ShowCurrentMenu();
    void FocusCurrentMenu();
    /* The current state in a document loaded again, without entering it: no entrance
     * animation, the sub-screen's values and dialog kept. */
    void RestoreActiveMenu();
    /* The sub-screen escape of a row: true when the sub-screen lets the player leave. */
    bool SubScreenEscape(int state);
    void BindEvents();
    void ExitLevel();
    void FinishExitLevel();

    void ResetHudPanels();
    void UpdateCounterVisibility();
    void AnimatePanel(Rml::Element *panel, const char *rest, const char *fromRest, const char *moving);
    void AnimateCrystalPanel();
    void RestartClass(Rml::Element *element, const char *cls);
    void StatsPulse();

    void ResetBossPits(IngameBoss *tracker);
    void RefreshBossPanel();
    Rml::Element *Pit(long index);

    std::unique_ptr<PickupsUIModel> pickupsModel;
    std::unique_ptr<IngameUIModel> ingameModel;
    std::unique_ptr<BossUIModel> bossModel;
    std::unique_ptr<SecretsUIModel> secretsModel;
    Rml::Element *crystalPanel = nullptr;
    Rml::Element *livesPanel = nullptr;
    Rml::Element *plimmPanel = nullptr;
    Rml::Element *bonusPanel = nullptr;
    Rml::Element *bossPanel = nullptr;
    Rml::Element *statsCrystal = nullptr;
    Rml::Element *statsCrystalTotal = nullptr;
    Rml::Element *bossIcon = nullptr;
    UI::MenuElement stateTable[INGAME_MENU_STATES];
    int statsCrystalMark = 0;
    bool skipPromptShown = false;
    bool inPlay = false;
    float skipPromptTimer = 0.f;
    int pauseGuard = 0;
    bool pausePending = false;
    /* The game's Start control was held at the last update (or when play was shown or
     * resumed): only a new press pauses. */
    bool startWasHeld = true;
    IngameBoss *currentBoss = nullptr;
    /* The veil this screen pushed and has not popped yet. */
    bool veilPushed = false;
    /* "exit_level" arrived during a fade: the island is asked for once the fade is over. */
    bool exitPending = false;
    bool listening = false;
    /* The current state's focus waits for the context's next update. */
    bool focusPending = false;
    /* The item each menu was left from for a deeper one, focused again when the back
     * action returns there; and whether a back action is being run. */
    std::string leftFrom[INGAME_MENU_STATES];
    bool goingBack = false;
    int statsPulses = 0;
};
