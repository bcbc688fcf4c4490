/*
 * displayoptions.h -- the display sub-screen: window mode, resolution, refresh rate, vertical
 * sync, anti-aliasing, ambient occlusion and mesh quality.
 *
 * Editing a row changes only this sub-screen's copy and recomputes whether it differs from
 * the settings in force. Applying hands the copy to the game's setters after a snapshot of
 * the option block and config record; the keep modal then counts 15 seconds down, and
 * unless the player keeps the change (which writes the save file and config.ini) the
 * snapshot is put back in force. Nothing is saved otherwise.
 *
 * Window modes as the sub-screen numbers them: 0 windowed, 1 borderless, 2 fullscreen
 * (config numbers 0, 2, 1). The resolution list follows the mode: the standard window
 * sizes that fit the desktop (and a configured size that is none of them, at the end) when
 * windowed, the desktop mode alone when borderless, the display's modes of at least
 * 480,000 pixels when fullscreen. The display is read through a mode source, SDL's by
 * default; tests install their own.
 *
 * Platform services: the UI library; SDL's display modes (through the mode source); the
 * game link (option block, config record, display setters, global save).
 */
#pragma once

#include <SDL.h>

#include <vector>

#include "source/csource/app/config.h"
#include "source/csource/app/save.h"
#include "ui/uitemplatecontroller.h"

/* Seconds the player has to keep a new display mode. */
#define DISPLAY_KEEP_SECONDS 15.f
/* Seconds an apply waits for the window's size-changed event before the keep modal opens
 * without it (a setter that refused its value pushes none). */
#define DISPLAY_CONFIRM_WAIT_SECONDS 1.f
/* Fewest pixels of a fullscreen mode offered. */
#define DISPLAY_MIN_FULLSCREEN_PIXELS 480000

#define DISPLAY_MODAL_APPLY 0
#define DISPLAY_MODAL_KEEP 1
#define DISPLAY_MODAL_CANCEL 2
#define DISPLAY_MODAL_BACK 3
#define DISPLAY_MODAL_NONE 4

/* Sub-screen window modes. */
#define DISPLAY_WINDOWED 0
#define DISPLAY_BORDERLESS 1
#define DISPLAY_FULLSCREEN 2

/* Where the display's modes come from. Calls return 0, or negative when the mode cannot be
 * read. */
struct DisplayModeSource {
    int (*windowDisplay)(void);
    int (*desktopMode)(int display, SDL_DisplayMode *mode);
    int (*modeCount)(int display);
    int (*mode)(int display, int index, SDL_DisplayMode *mode);
};

class DisplayOptionsController : public UITemplateController {
public:
    DisplayOptionsController(Rml::Context *context, std::string model_name);

    /* Installs a mode source (copied); null puts SDL's back. */
    static void SetModeSource(const DisplayModeSource *source);
    /* Forgets the remembered custom window size, as at program start. */
    static void ResetCustomWindowSize();

    void ProcessEvent(Rml::Event &event) override;
    /* No modal: true without edits, else the back modal opens. A modal: its escape. */
    bool HandleEscape(int escape_action) override;
    void AddGlyphPreloaders(GlyphPreloaderMap &preloaders) override;
    /* The base's, then the desktop mode, the settings list (false when the document has no
     * "display-settings-list"), the modals and every value from the settings in force. */
    bool Initialize(UIController *owner, UI::MenuElement *entry) override;
    /* The settings list and the modals from the owner's new document; an open modal (an
     * apply waiting for its answer, the keep countdown) stays open and focused there. */
    bool Rebind(UIController *owner, UI::MenuElement *entry) override;
    /* The keep countdown, then the window watch, then the desktop watch. The window watch:
     * with no modal open and no apply waiting, a window mode, size or rate put in force by
     * something else (Alt+Return) reloads every row, so the panel shows the window it
     * describes. The countdown (and the wait for the size event) runs on the UI's clock,
     * the player's seconds: dt is the game's frame step, which a slow machine's long frames
     * cut short. */
    void Update(float dt) override;

    /* On every window size-changed event: an apply still waiting for it starts the keep
     * countdown at 15 seconds; otherwise nothing. */
    void RestartKeepTimer();
    /* An apply's wait for the size-changed event, without changing anything (tests of the
     * UI root). */
    void BeginKeepCountdown() { awaitingConfirm = true; }

    /* A modal opened over the rows, the one open before closed; the row the player asked
     * from is remembered. */
    void OpenModal(unsigned int index);
    /* The open modal closed, the focus back on the row it was asked from (on the row above
     * it when that row is no longer shown). */
    void CloseModal();
    void ApplyChanges();
    void KeepChanges();
    void RevertChanges();
    /* At shutdown: an applied change not kept yet gives the settings back to what was in
     * force before it (nothing is applied), so that only a kept change is written; true
     * when there was one. */
    bool DiscardUnkeptChange();
    void LoadFromOptions();

    float GetKeepTimer() const { return keepCountdown; }
    bool IsKeepPending() const { return awaitingConfirm; }
    unsigned int GetModalState() const { return modalState; }
    int GetWindowMode() const { return windowMode; }
    const std::vector<SDL_DisplayMode> &GetDisplayModes() const { return displayModes; }
    int GetModeIndex() const { return modeIndex; }
    const std::vector<int> &GetRefreshRates() const { return refreshRates; }
    int GetRefreshRateIndex() const { return refreshRateIndex; }
    int GetVsync() const { return vsyncOn; }
    int GetMsaaIndex() const { return msaaIndex; }
    int GetAoMode() const { return aoMode; }
    int GetMeshQuality() const { return meshQuality; }
    bool HasUnsavedChanges() const { return unsavedChanges; }
    int GetKeepTimerShown() const { return keepTimer; }

    /* The index in rates to select for target (Hz): the rate itself, else the one below
     * it, else the first; the last when every rate is lower; 0 for an empty list. */
    static int FindRefreshRateIndex(const std::vector<int> &rates, int target);

protected:
    const UI::MenuElement *OpenQuestion() const override;

private:
    void SetupModalsTable();
    /* The open modal's look on its element and the entry's, and the modal's focus. */
    void ShowOpenModal();
    std::vector<SDL_DisplayMode> BuildDisplayModeList();
    std::vector<int> BuildRefreshRateList();
    int FindDisplayModeIndex();
    void RefreshLists();
    void RefreshUnsavedChanges();
    void ApplySettings();
    void ConfiguredSize(int *width, int *height) const;
    bool ReadDesktopMode(const char *who);
    void Dirty(const char *name);
    void StepRow(Rml::Event &event, int *value, const char *name, int highest, void (DisplayOptionsController::*after)());
    void AfterResolutionStep();
    /* Seconds on the UI's clock since the previous Update; dt on the first one. */
    float ClockSeconds(float dt);
    /* The window's settings in force (config numbers and sizes, the rate in Hz). */
    struct WindowSettings {
        int mode = -1, windowedX = 0, windowedY = 0, fullscreenX = 0, fullscreenY = 0, refreshRate = 0;
        bool operator==(const WindowSettings &) const = default;
    };
    static WindowSettings WindowSettingsInForce();

    UI::MenuElement modals[DISPLAY_MODAL_NONE];
    unsigned int modalState = DISPLAY_MODAL_NONE;
    /* The id of the row that held the focus when a modal opened over the rows (an id: a
     * document loaded while the modal is open has the row again); closing gives it back. */
    std::string askedFrom;
    int windowMode = DISPLAY_FULLSCREEN;
    std::vector<SDL_DisplayMode> displayModes;
    int modeIndex = 0;
    int lastModeIndex = 0;
    std::vector<int> refreshRates;
    int refreshRateIndex = 0;
    int vsyncOn = 0;
    std::vector<int> msaaLevels;
    int msaaIndex = 0;
    int aoMode = 0;
    int meshQuality = 0;
    bool unsavedChanges = false;
    float keepCountdown = 0.f;
    int keepTimer = 0;
    bool awaitingConfirm = false;
    float awaitingSeconds = 0.f;
    /* The UI's clock at the previous Update, negative before the first. */
    double lastClock = -1.0;
    bool haveSnapshot = false;
    OptionBlock savedOptionBlock = {};
    GameConfig savedGameConfig = {};
    SDL_DisplayMode desktopMode = {};
    /* The window's settings in force as the rows were last loaded from or applied. */
    WindowSettings shownWindow;
    Rml::Element *settingsList = nullptr;
};
