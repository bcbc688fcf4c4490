/*
 * ingamecontroller.cpp -- the in-game screen: its state table, pausing and resuming,
 * the intro panel, leaving the level, the heads-up panels and the level statistics,
 * the boss panel and the secrets menu.
 */
#include "ui/screens/ingamecontroller.h"

#include <SDL.h>

#include <RmlUi/Core/ElementDocument.h>

#include <string>

#include "ui/screens/ingamelink.h"
#include "ui/screens/optioncontrollers.h"
#include "ui/uilink.h"

namespace {

/* Set when the intro panel is entered, cleared when the screen is hidden: the panel
 * shows once per visit of the screen. */
bool g_introShown = false;

/* The veil over the scene while the pause menu is open. */
const float kPauseVeil[4] = {0.f, 0.f, 0.f, 0.5f};

/* The library's key identifiers the screen compares. */
#define KEY_LEFT 90
#define KEY_RIGHT 92

const char *const kCrystalRest = "panel-crystal";
const char *const kLivesRest = "panel-tarqlife";
const char *const kPlimmRest = "panel-plmscore";
const char *const kBonusRest = "";

int GamePaused()
{
    const UIGameLink &g = UI_GetGameLink();
    return g.gamePaused ? g.gamePaused() : 0;
}

void SetGamePaused(int paused)
{
    const UIGameLink &g = UI_GetGameLink();
    if (g.setGamePaused)
        g.setGamePaused(paused);
}

bool FadeRunning()
{
    const IngameGameLink &g = UI_GetIngameLink();
    return g.fadeRunning && g.fadeRunning() != 0;
}

bool TallyIdle()
{
    const IngameGameLink &g = UI_GetIngameLink();
    return !g.tallyIdle || g.tallyIdle() != 0;
}

void ResumeStreams()
{
    const IngameGameLink &g = UI_GetIngameLink();
    if (g.resumeStreams)
        g.resumeStreams();
}

/* Replaces the class list, restyles at once, then adds the class: the animation of that
 * class starts afresh even when it was on the element a moment before. */
void RestartSlide(Rml::Element *panel, const char *rest, const char *slide)
{
    panel->SetClassNames(rest);
    panel->UpdateStyle();
    panel->SetClass(slide, true);
}

} // namespace

bool InGameUIController::IsIntroShown()
{
    return g_introShown;
}

InGameUIController::InGameUIController(Rml::Context *context_, std::vector<UITemplateController *> sub_screens)
    : UIController(context_, "ingame.rml", std::move(sub_screens))
{
    pickupsModel = std::make_unique<PickupsUIModel>(context, PICKUPS_MODEL_NAME);
    ingameModel = std::make_unique<IngameUIModel>(context, INGAME_MODEL_NAME);
    bossModel = std::make_unique<BossUIModel>(context, BOSS_MODEL_NAME);
    secretsModel = std::make_unique<SecretsUIModel>(context, SECRETS_MODEL_NAME);
    UI::BindCommon(ingameModel->GetModelConstructor());
    BindEvents();
    glyphPreloaders["boss-names"] = [](Rml::FontFaceHandle face) {
        static const std::vector<std::string> kNames = {
            "#IngameBossNameTooty",   "#IngameBossNameVededo", "#IngameBossNameRidozov",
            "#IngameBossNameSkitta",  "#IngameBossNameRaruzev", "#IngameBossNameCactus",
            "#IngameBossNameVedudi",  "#IngameBossNameZudoz",  "#IngameBossNameCrysZudoz"};
        return UI::PreloadTranslatedGlyphs(face, kNames);
    };
    const IngameGameLink &g = UI_GetIngameLink();
    if (g.addBossListener) {
        g.addBossListener(this);
        listening = true;
    }
    for (UITemplateController *sub : subScreens)
        if (sub)
            sub->AddGlyphPreloaders(glyphPreloaders);
    /* The states and their escapes hold without a document too (a game folder without
     * the UI): the statistics can still be accepted and play goes on. */
    SetupStateTable(false);
    Reload();
}

InGameUIController::~InGameUIController()
{
    /* The game must not call a screen that is gone. */
    const IngameGameLink &g = UI_GetIngameLink();
    if (listening && g.removeBossListener)
        g.removeBossListener(this);
    /* The document goes before the models its views read. */
    CloseDocument();
    pickupsModel.reset();
    ingameModel.reset();
    bossModel.reset();
    for (int i = INGAME_MENU_STATES - 1; i >= 0; i--)
        stateTable[i] = UI::MenuElement();
    secretsModel.reset();
}

/* ---------------------------------------------------------------------------------- */
/* Events of the document                                                             */
/* ---------------------------------------------------------------------------------- */

void InGameUIController::BindEvents()
{
    Rml::DataModelConstructor &c = ingameModel->GetModelConstructor();
    if (c) {
        c.BindEventCallback("set_active_menu", [this](Rml::DataModelHandle, Rml::Event &, const Rml::VariantList &args) {
            if (args.empty()) {
                UI::PlaySound(UI_SOUND_REJECT);
                return;
            }
            const unsigned state = (unsigned)args[0].Get<int>();
            if (state >= INGAME_MENU_STATES)
                return;
            if (GetActiveMenu() == INGAME_MENU_STATS && state != INGAME_MENU_STATS)
                BankLevelCrystals();
            suppressNavSound = true;
            SetActiveMenu((int)state);
            UI::PlaySound(UI_SOUND_START);
        });
        c.BindEventCallback("resume", [this](Rml::DataModelHandle, Rml::Event &, const Rml::VariantList &args) {
            if (!args.empty()) {
                UI::PlaySound(UI_SOUND_REJECT);
                return;
            }
            Resume();
        });
        c.BindEventCallback("exit_level", [this](Rml::DataModelHandle, Rml::Event &, const Rml::VariantList &args) {
            if (!args.empty()) {
                UI::PlaySound(UI_SOUND_REJECT);
                return;
            }
            ExitLevel();
        });
        c.BindEventCallback("exit_to_desktop", [](Rml::DataModelHandle, Rml::Event &, const Rml::VariantList &args) {
            if (!args.empty()) {
                UI::PlaySound(UI_SOUND_REJECT);
                return;
            }
            const IngameGameLink &g = UI_GetIngameLink();
            if (g.saveGlobalData)
                g.saveGlobalData();
            if (g.requestQuit)
                g.requestQuit();
        });
        c.BindEventCallback("escape_on_keydown",
                            [this](Rml::DataModelHandle, Rml::Event &event, const Rml::VariantList &args) {
                                if (args.empty())
                                    return;
                                const int state = GetActiveMenu();
                                if (state == INGAME_MENU_PAUSE) {
                                    if (args[0].Get<int>() == event.GetParameter<int>("key_identifier", 0)) {
                                        UI::PlaySound(UI_SOUND_SELECT);
                                        Resume();
                                    }
                                } else if (state == INGAME_MENU_INTRO) {
                                    ShowSkipPrompt(true);
                                }
                            });
    }
    Rml::DataModelConstructor &s = secretsModel->GetModelConstructor();
    if (!s)
        return;
    s.BindEventCallback("update_secret", [this](Rml::DataModelHandle, Rml::Event &event, const Rml::VariantList &args) {
        if (args.empty())
            return;
        const int index = args[0].Get<int>();
        const int key = event.GetParameter<int>("key_identifier", 0);
        const bool was = secretsModel->IsSecretOn(index);
        bool on;
        if (key == KEY_LEFT)
            on = false;
        else if (key == KEY_RIGHT)
            on = true;
        else
            return;
        UI::PlaySound(on != was ? UI_SOUND_SELECT : UI_SOUND_REJECT);
        secretsModel->SetSecretOn(index, on);
        const IngameGameLink &g = UI_GetIngameLink();
        /* Only a row of the list names a bit of the masks. */
        if (index >= 0 && index < SECRETS_COUNT && g.secretsUnlocked && g.secretsOn && g.setSecretsOn) {
            const uint32_t bit = 1u << index;
            if (g.secretsUnlocked() & bit) {
                const uint32_t mask = on ? (g.secretsOn() | bit) : (g.secretsOn() & ~bit);
                g.setSecretsOn(mask);
            } else {
                g.setSecretsOn(g.secretsOn());
            }
        }
        if (g.saveCurrentSlot)
            g.saveCurrentSlot();
    });
}

/* ---------------------------------------------------------------------------------- */
/* The document and its states                                                        */
/* ---------------------------------------------------------------------------------- */

void InGameUIController::OnReload()
{
    UIController::OnReload();
    SetupStateTable(true);
    for (UI::MenuElement &row : stateTable)
        if (row.element) {
            row.element->RemoveEventListener(Rml::EventId::Animationend, this);
            row.element->AddEventListener(Rml::EventId::Animationend, this);
        }
    Rml::Element **panels[] = {&crystalPanel, &livesPanel,        &plimmPanel, &bonusPanel,
                               &statsCrystal, &statsCrystalTotal, &bossPanel,  &bossIcon};
    const char *const ids[] = {"panel-pickups",       "panel-lives",
                               "panel-plimms",        "panel-bonus",
                               "panel-stats-crystal", "panel-stats-crystal-total",
                               "panel-boss",          "boss-icon"};
    for (int i = 0; i < 8; i++) {
        Rml::Element *e = document ? document->GetElementById(ids[i]) : nullptr;
        *panels[i] = e;
        if (e && panels[i] != &statsCrystal && panels[i] != &statsCrystalTotal) {
            e->RemoveEventListener(Rml::EventId::Animationend, this);
            e->AddEventListener(Rml::EventId::Animationend, this);
        }
    }
}

void InGameUIController::SetupStateTable(bool report)
{
    struct Row {
        const char *id;
        const char *focus;
        int escape;
    };
    static const Row kRows[INGAME_MENU_STATES] = {
        {"menu-pause", "menuitem-pause-resume", UI_ACTION_BACK},
        {"menu-exit-level", "menuitem-exit-level-no", UI_ACTION_BACK},
        {"menu-exit-desktop", "menuitem-exit-desktop-no", UI_ACTION_BACK},
        {"intro-screen", "", UI_ACTION_DELETE},
        {"ingame-overlay", "", UI_ACTION_START},
        {"panel-stats", "", UI_ACTION_ACCEPT},
        {"menu-options", "menu-options-graphics", UI_ACTION_BACK},
        {"controls-screen", "invert-y", UI_ACTION_BACK},
        {"audio-settings", "music-volume", UI_ACTION_BACK},
        {"display-settings", "window-setting", UI_ACTION_BACK},
        {"graphics-settings", "render-setting", UI_ACTION_BACK},
        {"menu-secrets", "", UI_ACTION_BACK},
        {"debug-settings", "first-option", UI_ACTION_BACK},
    };
    for (int i = 0; i < INGAME_MENU_STATES; i++) {
        UI::MenuElement &row = stateTable[i];
        row = UI::MenuElement();
        row.elementId = kRows[i].id;
        row.focusId = kRows[i].focus;
        row.escapeAction = kRows[i].escape;
        row.element = document ? document->GetElementById(row.elementId) : nullptr;
    }
    auto baseSetUp = [this] { UIController::OnReload(); };
    auto updateContext = [this] {
        if (context)
            context->Update();
    };
    /* A document loaded again under a shown sub-screen keeps the sub-screen's values,
     * edits and open dialog. */
    auto initSub = [this](int state) {
        if (UITemplateController *sub = stateTable[state].subController) {
            if (IsReloading())
                sub->Rebind(this, &stateTable[state]);
            else
                sub->Initialize(this, &stateTable[state]);
        }
    };
    auto escapeTo = [this](int state, int to) {
        return [this, state, to] {
            if (SubScreenEscape(state))
                SetActiveMenu(to);
        };
    };

    stateTable[INGAME_MENU_PAUSE].onEntry = [this, baseSetUp, updateContext] {
        if (ingameModel->GetModelHandle())
            ingameModel->GetModelHandle().DirtyVariable("secrets_unlocked");
        updateContext();
        baseSetUp();
        inPlay = false;
    };
    stateTable[INGAME_MENU_PAUSE].onEscape = [this] {
        UI::PlaySound(UI_SOUND_SELECT);
        Resume();
    };
    stateTable[INGAME_MENU_EXIT_LEVEL].onEscape = [this] { Resume(); };
    stateTable[INGAME_MENU_EXIT_DESKTOP].onEscape = [this] { Resume(); };
    stateTable[INGAME_MENU_INTRO].onEntry = [this] {
        const IngameGameLink &ig = UI_GetIngameLink();
        if (ig.setCutsceneSkip)
            ig.setCutsceneSkip(0);
        inPlay = false;
    };
    stateTable[INGAME_MENU_INTRO].onEscape = [this] {
        const IngameGameLink &ig = UI_GetIngameLink();
        if (ig.setCutsceneSkip)
            ig.setCutsceneSkip(1);
        else if (UI_GetGameLink().requestCutsceneSkip)
            UI_GetGameLink().requestCutsceneSkip();
        ShowSkipPrompt(false);
        SetActiveMenu(INGAME_MENU_OVERLAY);
    };
    stateTable[INGAME_MENU_OVERLAY].onEntry = [this] {
        RefreshBossPanel();
        pauseGuard = INGAME_PAUSE_GUARD_FRAMES;
    };
    stateTable[INGAME_MENU_OVERLAY].onEscape = [this] {
        RequestPause();
        inPlay = false;
    };
    stateTable[INGAME_MENU_STATS].onEscape = [this] {
        UI::PlaySound(UI_SOUND_START);
        BankLevelCrystals();
        SetActiveMenu(INGAME_MENU_OVERLAY);
    };
    stateTable[INGAME_MENU_OPTIONS].onEntry = [this, baseSetUp, updateContext] {
        if (ingameModel->GetModelHandle())
            ingameModel->GetModelHandle().DirtyVariable("debug_unlocked");
        updateContext();
        baseSetUp();
    };
    stateTable[INGAME_MENU_OPTIONS].onEscape = [this] { SetActiveMenu(INGAME_MENU_PAUSE); };

    stateTable[INGAME_MENU_CONTROLS].subController = FindSubScreen<ShowControlsController>();
    stateTable[INGAME_MENU_AUDIO].subController = FindSubScreen<AudioOptionsController>();
    stateTable[INGAME_MENU_DISPLAY].subController = FindSubScreen<DisplayOptionsController>();
    stateTable[INGAME_MENU_GRAPHICS].subController = FindSubScreen<GraphicsOptionsController>();
    stateTable[INGAME_MENU_DEBUG].subController = FindSubScreen<DebugOptionsController>();
    stateTable[INGAME_MENU_CONTROLS].onEntry = [initSub, baseSetUp] {
        initSub(INGAME_MENU_CONTROLS);
        baseSetUp();
    };
    stateTable[INGAME_MENU_AUDIO].onEntry = [initSub, baseSetUp] {
        initSub(INGAME_MENU_AUDIO);
        baseSetUp();
    };
    stateTable[INGAME_MENU_DISPLAY].onEntry = [initSub] { initSub(INGAME_MENU_DISPLAY); };
    stateTable[INGAME_MENU_GRAPHICS].onEntry = [initSub] { initSub(INGAME_MENU_GRAPHICS); };
    stateTable[INGAME_MENU_DEBUG].onEntry = [initSub, updateContext, baseSetUp] {
        initSub(INGAME_MENU_DEBUG);
        updateContext();
        baseSetUp();
    };
    stateTable[INGAME_MENU_CONTROLS].onEscape = escapeTo(INGAME_MENU_CONTROLS, INGAME_MENU_PAUSE);
    stateTable[INGAME_MENU_AUDIO].onEscape = escapeTo(INGAME_MENU_AUDIO, INGAME_MENU_OPTIONS);
    stateTable[INGAME_MENU_DISPLAY].onEscape = escapeTo(INGAME_MENU_DISPLAY, INGAME_MENU_OPTIONS);
    stateTable[INGAME_MENU_GRAPHICS].onEscape = escapeTo(INGAME_MENU_GRAPHICS, INGAME_MENU_OPTIONS);
    stateTable[INGAME_MENU_DEBUG].onEscape = escapeTo(INGAME_MENU_DEBUG, INGAME_MENU_OPTIONS);

    stateTable[INGAME_MENU_SECRETS].onEntry = [this] {
        secretsModel->Refresh();
        const int first = secretsModel->GetFirstEnabled();
        if (first >= 0)
            stateTable[INGAME_MENU_SECRETS].focusId = std::to_string(first);
    };
    stateTable[INGAME_MENU_SECRETS].onEscape = [this] { SetActiveMenu(INGAME_MENU_PAUSE); };

    if (!report)
        return;
    for (const UI::MenuElement &row : stateTable)
        if (!row.element)
            SDL_LogError(SDL_LOG_CATEGORY_ERROR, "InGameUIController::SetupStateTable: Element with id %s not found.",
                         row.elementId.c_str());
    static const struct {
        int state;
        const char *text;
    } kSubScreens[] = {
        {INGAME_MENU_CONTROLS, "IngameUIController::SetupStateTable: Controls subcontroller not found."},
        {INGAME_MENU_AUDIO, "IngameUIController::SetupStateTable: Audio subcontroller not found."},
        {INGAME_MENU_DISPLAY, "IngameUIController::SetupStateTable: Display subcontroller not found."},
        {INGAME_MENU_GRAPHICS, "IngameUIController::SetupStateTable: Graphics subcontroller not found."},
        {INGAME_MENU_DEBUG, "IngameUIController::SetupStateTable: Debug subcontroller not found."},
    };
    for (const auto &sub : kSubScreens)
        if (!stateTable[sub.state].subController)
            SDL_LogError(SDL_LOG_CATEGORY_ERROR, "%s", sub.text);
}

bool InGameUIController::SubScreenEscape(int state)
{
    UITemplateController *sub = stateTable[state].subController;
    return !sub || sub->HandleEscape(stateTable[state].escapeAction);
}

void InGameUIController::SetActiveMenu(int state)
{
    if (state < 0 || state >= INGAME_MENU_STATES)
        return;
    const int from = GetActiveMenu();
    if (!goingBack && from != state && from >= 0 && from < INGAME_MENU_STATES && IsVisible() && document)
        if (Rml::Element *leaf = document->GetFocusLeafNode(); leaf && leaf != document)
            leftFrom[from] = leaf->GetId();
    UI::MenuElement row = stateTable[state];
    ingameModel->SetActiveMenu(state);
    {
        UI::QuietGlyphLoads quiet;
        row.onEntry();
    }
    FocusCurrentMenu();
    if (goingBack && from != state && IsVisible()) {
        if (context)
            context->Update();
        if (RestoreFocus(leftFrom[state], false))
            focusPending = false;
    }
    ShowCurrentMenu();
}

void InGameUIController::HideCurrentMenu()
{
    if (Rml::Element *e = stateTable[GetActiveMenu()].element)
        e->SetClass("onscreen", false);
}

void InGameUIController::ShowCurrentMenu()
{
    if (Rml::Element *e = stateTable[GetActiveMenu()].element)
        e->SetClass("onscreen", true);
}

void InGameUIController::FocusCurrentMenu()
{
    const UI::MenuElement &row = stateTable[GetActiveMenu()];
    /* A state the document shows by its data views can take the focus only once the
     * context has run them: then the next Update focuses it. */
    focusPending = row.element && !UI::FocusElement(row.element, row.focusId, true);
}

void InGameUIController::RestoreActiveMenu()
{
    /* Entered again, the state's panel would come in from nothing with its first row lit:
     * after Alt+Return the player would see the level alone for the first frames of the
     * new window, and an option panel back on its first row. */
    UI::MenuElement &row = stateTable[GetActiveMenu()];
    if (row.subController)
        row.subController->Rebind(this, &row);
    /* The data views build the state's panel and the rows it lists (the volumes); the
     * reload then gives the focus back to the row the player was on. */
    if (context)
        context->Update();
    /* Items the data views show only now join their menu rings. */
    UIController::OnReload();
    RefreshBossPanel();
    if (row.element && GetActiveMenu() == INGAME_MENU_INTRO)
        row.element->SetClass("showprompt", skipPromptShown);
    FocusCurrentMenu();
}

bool InGameUIController::HandleAction(int action)
{
    const int state = GetActiveMenu();
    if (state < 0 || state >= INGAME_MENU_STATES || action != stateTable[state].escapeAction)
        return false;
    HideCurrentMenu();
    UI::MenuElement row = stateTable[state];
    goingBack = true;
    row.onEscape();
    goingBack = false;
    return true;
}

void InGameUIController::ProcessEvent(Rml::Event &event)
{
    UIController::ProcessEvent(event);
    if (event.GetId() != Rml::EventId::Animationend)
        return;
    Rml::Element *e = event.GetCurrentElement();
    if (!e)
        return;
    e->SetClass("onscreen", false);
    if (e == crystalPanel)
        e->SetClassNames(kCrystalRest);
    else if (e == livesPanel)
        e->SetClassNames(kLivesRest);
    else if (e == plimmPanel)
        e->SetClassNames(kPlimmRest);
    else if (e == bonusPanel)
        e->SetClassNames(kBonusRest);
    else if (e == bossIcon)
        e->SetClass("onhit", false);
}

void InGameUIController::SetVisible(bool show)
{
    UIController::SetVisible(show);
    startWasHeld = true;
    if (show) {
        UpdateCounterVisibility();
        if (IsReloading()) {
            RestoreActiveMenu();
            return;
        }
        const IngameGameLink &g = UI_GetIngameLink();
        if (g.levelIntroStarted && g.levelIntroStarted() && !g_introShown) {
            SetActiveMenu(INGAME_MENU_INTRO);
            g_introShown = true;
        } else {
            SetActiveMenu(GetActiveMenu());
        }
        return;
    }
    ResetHudPanels();
    BankLevelCrystals();
    g_introShown = false;
    currentBoss = nullptr;
    if (bossPanel)
        bossPanel->SetClass("onscreen", false);
    bossModel->SetBoss(nullptr);
    pausePending = false;
    exitPending = false;
    SetActiveMenu(INGAME_MENU_OVERLAY);
}

bool InGameUIController::HoldPanelCursor()
{
    const int state = GetActiveMenu();
    if (!IsVisible() || state < 0 || state >= INGAME_MENU_STATES)
        return false;
    UITemplateController *sub = stateTable[state].subController;
    /* The sub-screens serve the title too: only one entered from this menu. */
    return sub && sub->GetOwner() == this && sub->GetEntry() == &stateTable[state] && sub->HoldCursor();
}

void InGameUIController::Update(float dt)
{
    if (focusPending)
        FocusCurrentMenu();
    const IngameGameLink &g = UI_GetIngameLink();
    if (g.playerPauseCount && g.playerPauseCount()) {
        pauseGuard = INGAME_PAUSE_GUARD_FRAMES;
        if (GetActiveMenu() == INGAME_MENU_PAUSE)
            Resume();
    } else if (pauseGuard > 0) {
        pauseGuard--;
    }
    /* The game's Start pauses play as the menus' start action (Escape, a pad's Start)
     * does: on the keyboard it is Enter unless config.ini binds another key. A Start
     * still held from the island's Play or the pause menu's Resume is no new press. */
    const bool startHeld = g.startHeld && g.startHeld() != 0;
    if (startHeld && !startWasHeld && GetActiveMenu() == INGAME_MENU_OVERLAY && !GamePaused()) {
        RequestPause();
        inPlay = false;
    }
    startWasHeld = startHeld;
    if (exitPending && !FadeRunning())
        FinishExitLevel();
    if (pausePending)
        RequestPause();
    pickupsModel->Update(dt);
    if (pickupsModel->IsPickupCountDirty())
        AnimateCrystalPanel();
    if (pickupsModel->IsPlimmCountDirty())
        AnimatePanel(plimmPanel, kPlimmRest, "right-slide-in-out", "right-slide-out");
    if (pickupsModel->IsPlayerLivesDirty())
        AnimatePanel(livesPanel, kLivesRest, "right-slide-in-out", "right-slide-out");
    if (pickupsModel->IsBonusDirty())
        AnimatePanel(bonusPanel, kBonusRest, "top-slide-in-out", "top-slide-out");
    switch (GetActiveMenu()) {
    case INGAME_MENU_INTRO:
        if (skipPromptShown) {
            skipPromptTimer += dt;
            if (skipPromptTimer > INGAME_SKIP_PROMPT_SECONDS)
                ShowSkipPrompt(false);
        }
        break;
    case INGAME_MENU_STATS: StatsPulse(); break;
    case INGAME_MENU_DISPLAY:
    case INGAME_MENU_DEBUG:
        if (UITemplateController *sub = stateTable[GetActiveMenu()].subController)
            sub->Update(dt);
        break;
    default: break;
    }
}

/* ---------------------------------------------------------------------------------- */
/* Play, pause, resume, intro, leaving                                                */
/* ---------------------------------------------------------------------------------- */

void InGameUIController::EnterPlay()
{
    inPlay = true;
    SetActiveMenu(INGAME_MENU_OVERLAY);
}

void InGameUIController::RequestPause()
{
    if (GamePaused())
        return;
    /* A pause cannot open while leaving the level either: the exit finishes first. */
    if (pauseGuard != 0 || GetActiveMenu() != INGAME_MENU_OVERLAY || FadeRunning() || exitPending) {
        pausePending = true;
        return;
    }
    pausePending = false;
    SetGamePaused(1);
    const IngameGameLink &g = UI_GetIngameLink();
    if (g.pauseStreams)
        g.pauseStreams();
    suppressNavSound = false;
    UpdateHudVisibility();
    if (g.pushPreFade) {
        g.pushPreFade(kPauseVeil);
        veilPushed = true;
    }
    SetActiveMenu(INGAME_MENU_PAUSE);
}

void InGameUIController::Resume()
{
    startWasHeld = true;
    SetActiveMenu(TallyIdle() ? INGAME_MENU_OVERLAY : INGAME_MENU_STATS);
    SetGamePaused(0);
    /* Only the veil of the pause menu: a "resume" sent outside it must not take away a
     * veil another part laid (the tally's). */
    const IngameGameLink &g = UI_GetIngameLink();
    if (veilPushed) {
        if (g.popPreFade)
            g.popPreFade();
        veilPushed = false;
    }
    ResumeStreams();
}

void InGameUIController::ExitLevel()
{
    OnBossChanged(nullptr);
    SetActiveMenu(INGAME_MENU_OVERLAY);
    if (FadeRunning()) {
        /* The island is asked for once the fade is over (Update): the game stays paused
         * under the veil until then instead of staying frozen for good. */
        exitPending = true;
        return;
    }
    FinishExitLevel();
}

void InGameUIController::FinishExitLevel()
{
    exitPending = false;
    currentBoss = nullptr;
    const IngameGameLink &g = UI_GetIngameLink();
    if (g.setGameState)
        g.setGameState(UI_SCREEN_ISLAND);
    if (veilPushed) {
        if (g.popPreFade)
            g.popPreFade();
        veilPushed = false;
    }
    ResumeStreams();
    if (g.fadeStart)
        g.fadeStart(UI_FADE_OUT_BLACK);
}

void InGameUIController::ShowSkipPrompt(bool show)
{
    skipPromptShown = show;
    if (Rml::Element *e = stateTable[INGAME_MENU_INTRO].element)
        e->SetClass("showprompt", show);
    skipPromptTimer = 0.f;
}

void InGameUIController::BankLevelCrystals()
{
    const IngameGameLink &g = UI_GetIngameLink();
    if (g.pickupCount && g.pickupTotal) {
        uint32_t total = (uint32_t)*g.pickupTotal + (uint32_t)*g.pickupCount;
        *g.pickupCount = 0;
        if (total >= INGAME_CRYSTALS_PER_LIFE) {
            if (g.playerLives)
                *g.playerLives = (int32_t)((uint32_t)*g.playerLives + (total - INGAME_CRYSTALS_PER_LIFE) / 100u + 1u);
            total = (total - INGAME_CRYSTALS_PER_LIFE) % 100u;
        }
        *g.pickupTotal = (int32_t)total;
    }
    if (g.tallyStop)
        g.tallyStop();
}

/* ---------------------------------------------------------------------------------- */
/* Heads-up panels and the level statistics                                           */
/* ---------------------------------------------------------------------------------- */

void InGameUIController::AnimatePanel(Rml::Element *panel, const char *rest, const char *fromRest, const char *moving)
{
    if (!panel)
        return;
    const bool atRest = panel->GetClassNames() == rest;
    RestartSlide(panel, rest, atRest ? fromRest : moving);
}

void InGameUIController::AnimateCrystalPanel()
{
    if (!crystalPanel)
        return;
    const IngameGameLink &g = UI_GetIngameLink();
    if (!g.pickupCount || *g.pickupCount == 0)
        RestartSlide(crystalPanel, kCrystalRest, "left-slide-in");
    else
        AnimatePanel(crystalPanel, kCrystalRest, "left-slide-in-out", "left-slide-out");
}

void InGameUIController::ResetHudPanels()
{
    const std::pair<Rml::Element *, const char *> panels[] = {
        {crystalPanel, kCrystalRest}, {livesPanel, kLivesRest}, {plimmPanel, kPlimmRest}, {bonusPanel, kBonusRest}};
    for (const auto &p : panels)
        if (p.first) {
            p.first->SetClassNames(p.second);
            p.first->UpdateStyle();
        }
    bossModel->SetBoss(nullptr);
    if (bossPanel) {
        bossPanel->SetClass("onscreen", false);
        bossPanel->UpdateStyle();
    }
}

void InGameUIController::UpdateHudVisibility()
{
    const int state = GetActiveMenu();
    const bool menu = state == INGAME_MENU_EXIT_LEVEL || state == INGAME_MENU_EXIT_DESKTOP ||
                      (state >= INGAME_MENU_OPTIONS && state <= INGAME_MENU_GRAPHICS);
    if (menu) {
        ingameModel->SetPanelVisible(false);
        ResetHudPanels();
        return;
    }
    inPlay = false;
    ingameModel->SetPanelVisible(true);
    if (pickupsModel->GetModelHandle())
        pickupsModel->GetModelHandle().DirtyAllVariables();
}

void InGameUIController::HideHud()
{
    ingameModel->SetPanelVisible(false);
    ResetHudPanels();
}

void InGameUIController::UpdateCounterVisibility()
{
    const IngameGameLink &g = UI_GetIngameLink();
    const int level = g.currentLevel ? g.currentLevel() : 0;
    pickupsModel->SetPlimmCountVisible(true);
    if (level >= 50 || level % 10 == 3 || level % 10 == 7)
        pickupsModel->SetPlimmCountVisible(false);
    if (level % 10 == 9 || (level < 50 && level % 10 == 8)) {
        pickupsModel->SetPlimmCountVisible(false);
        pickupsModel->SetJigsawCountVisible(true);
    }
}

void InGameUIController::ShowLevelStats()
{
    if (pickupsModel->GetModelHandle())
        pickupsModel->GetModelHandle().DirtyAllVariables();
    const IngameGameLink &g = UI_GetIngameLink();
    statsCrystalMark = g.pickupCount ? *g.pickupCount : 0;
    bossModel->SetBoss(nullptr);
    if (bossPanel)
        bossPanel->SetClass("onscreen", false);
    pickupsModel->SetPlimmCountVisible(true);
    pickupsModel->SetJigsawCountVisible(false);
    UpdateCounterVisibility();
    SetActiveMenu(INGAME_MENU_STATS);
}

void InGameUIController::RestartClass(Rml::Element *element, const char *cls)
{
    if (!element)
        return;
    element->SetClass(cls, false);
    element->UpdateStyle();
    element->SetClass(cls, true);
}

void InGameUIController::StatsPulse()
{
    const IngameGameLink &g = UI_GetIngameLink();
    const int32_t count = g.pickupCount ? *g.pickupCount : 0;
    if (((uint32_t)statsCrystalMark - (uint32_t)count) & 3u)
        return;
    statsCrystalMark = count;
    statsPulses++;
    RestartClass(statsCrystal, "onstats");
    RestartClass(statsCrystalTotal, "onstats");
}

/* ---------------------------------------------------------------------------------- */
/* The boss panel                                                                     */
/* ---------------------------------------------------------------------------------- */

Rml::Element *InGameUIController::Pit(long index)
{
    return document ? document->GetElementById("pit-" + std::to_string(index)) : nullptr;
}

void InGameUIController::ResetBossPits(IngameBoss *tracker)
{
    for (uint32_t i = 0; tracker && i < (uint32_t)tracker->GetMaxValue(); i++)
        if (Rml::Element *pit = Pit((long)i))
            pit->SetClass("onhit", false);
    if (bossPanel)
        bossPanel->SetClass("onscreen", false);
    bossModel->SetBoss(nullptr);
}

void InGameUIController::OnBossChanged(IngameBoss *tracker)
{
    if (tracker) {
        ResetBossPits(tracker);
        if (bossPanel)
            bossPanel->SetClass("onscreen", true);
        return;
    }
    bossModel->SetBoss(nullptr);
    if (bossPanel)
        bossPanel->SetClass("onscreen", false);
}

void InGameUIController::OnBossStart(IngameBoss *tracker, int, int)
{
    OnBossChanged(tracker);
    if (!tracker)
        return;
    ResetBossPits(tracker);
    const int32_t m = tracker->GetMaxValue();
    bossModel->SetHealthBar((uint32_t)m, m);
    bossModel->SetBoss(tracker);
    if (!currentBoss && bossPanel)
        bossPanel->SetClass("onscreen", true);
    if (context)
        context->Update();
    UIController::OnReload();
    currentBoss = tracker;
}

void InGameUIController::OnBossHealthChanged(IngameBoss *tracker, uint32_t from, uint32_t to)
{
    if (!tracker)
        return;
    if (from > to) {
        if (Rml::Element *pit = Pit((long)to))
            pit->SetClass("onhit", true);
        return;
    }
    for (uint32_t i = from; i < to; i++)
        if (Rml::Element *pit = Pit((long)i))
            pit->SetClass("onhit", false);
}

void InGameUIController::OnBossDefeated(IngameBoss *)
{
    currentBoss = nullptr;
}

void InGameUIController::RefreshBossPanel()
{
    if (!currentBoss) {
        if (bossPanel)
            bossPanel->SetClass("onscreen", false);
        bossModel->SetBoss(nullptr);
        return;
    }
    const int32_t v = currentBoss->GetValue();
    const int32_t m = currentBoss->GetMaxValue();
    bossModel->SetHealthBar((uint32_t)v, m);
    for (int32_t i = v; i < m; i++)
        if (Rml::Element *pit = Pit(i))
            pit->SetClass("onhit", true);
}
