/*
 * tarqui.h -- the UI root as the game sees it. Exactly one exists; the game's main
 * function creates it once the window, renderer and input exist, passes it every SDL
 * event, lets the renderer's overlay step draw it, and destroys it at shutdown. Screen
 * ids are the game-state numbers.
 *
 * This header carries no UI-library types, so that game code (whose legacy and window
 * headers define short macro names) can include it; the root itself is TarqUIRoot
 * (tarquiroot.h), reached through GetRoot.
 *
 * TarqUI also keeps a trace of the game's calls into it (Calls, ScreenSwitches), logged
 * to SDL's log, so the game's flow can be followed in output.log and checked by tests. A
 * panel notice that repeats the call just before it (the panels are shown on every tick
 * of a pause) is left out.
 *
 * Platform services: SDL's log.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

union SDL_Event;
struct SDL_Window;
class TarqUIRoot;

class TarqUI {
public:
    /* One traced call: the entry point's name and its number argument (or 0). */
    struct Call {
        std::string name;
        int value;
    };

    /* Starts the UI library and builds the loading and film screens; a null window
     * gives a root without a window (the layout of a 1920 by 1080 one). */
    explicit TarqUI(SDL_Window *window);
    virtual ~TarqUI();

    /* Does nothing (a hook after the game's settings are applied). */
    void PostInit();
    /* Every SDL event the main loop drains. */
    void OnSDLEvent(const SDL_Event &event);
    /* Hides the active screen and shows the screen of that id (a game-state number). */
    void SwitchScreen(int screen);
    /* Builds the remaining screens; called once by the first completed loading. */
    void CreateScreens();
    /* Reloads every UI document. */
    void Reload();
    /* The overlay step of a frame: update with dt (seconds) and draw. */
    void Render(float dt);
    /* Shows the in-game overlay when play is (re)entered. */
    void ShowIngameOverlay();
    /* The legacy panel was made / shown: the in-game screen shows or hides its heads-up
     * display in step. */
    void OnPanelInit();
    void OnPanelShow();
    /* Tells the in-game screen to hide its heads-up display. */
    void OnPanelHide();
    /* The end-of-level tally started: the in-game screen shows the level statistics. */
    void OnTallyStart();
    /* The title screen's menu state (nothing before the screens are built). */
    void SetFrontendMenuState(int state);
    /* True while the menus hold the game's input (logos, loading, in-game hold). */
    bool IsHoldingInput();
    /* At shutdown, before config.ini is written: an applied display change that was not
     * kept gives way to the settings in force before it. */
    void DiscardUnkeptDisplayChange();

    TarqUIRoot *GetRoot() const { return root.get(); }
    /* The current screen id (12, none, before the first switch). */
    int ActiveScreen() const;
    /* Every call so far but repeated panel notices, oldest first (events are counted,
     * not recorded). */
    const std::vector<Call> &Calls() const { return calls; }
    /* The screen ids passed to SwitchScreen, in order. */
    std::vector<int> ScreenSwitches() const;
    int EventCount() const { return events; }

private:
    /* repeats false (the panel notices): a notice equal to the last notice, whatever
     * came between, is neither kept nor logged. */
    void Trace(const char *name, int value, bool repeats = true);
    std::unique_ptr<TarqUIRoot> root;
    int events = 0;
    std::vector<Call> calls;
    std::string lastNotice; /* the last panel notice traced */
};

/* Builds the UI root for window. */
TarqUI *CreateTarqUI(SDL_Window *window);
/* Deletes it (nothing for null). */
void DestroyTarqUI(TarqUI *ui);
