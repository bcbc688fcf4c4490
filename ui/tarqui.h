/*
 * tarqui.h -- the UI root TarqUI as the game sees it. Exactly one exists; the game's
 * main function creates it once the window, renderer and input exist, passes it every
 * SDL event meant for the menus, and destroys it at shutdown. Screen ids are the
 * game-state numbers.
 *
 * Until the UI framework lands, TarqUI draws nothing: it records each call (and logs
 * it), so the game's flow can be followed and checked.
 *
 * Platform services: SDL events.
 */
#pragma once

#include <string>
#include <vector>

union SDL_Event;
struct SDL_Window;

class TarqUI {
public:
    /* One recorded call: the entry point's name and its number argument (or 0). */
    struct Call {
        std::string name;
        int value;
    };

    explicit TarqUI(SDL_Window *window);
    virtual ~TarqUI();

    /* Does nothing (a hook after the game's settings are applied). */
    void PostInit();
    /* Receives every event the main loop routes to the menus. */
    void OnSDLEvent(const SDL_Event &event);
    /* Hides the active screen and shows the screen of that id (a game-state number). */
    void SwitchScreen(int screen);
    /* Builds the remaining screens; called once by the first completed loading. */
    void CreateScreens();
    /* Shows the in-game overlay when play is (re)entered after a boss introduction. */
    void ShowIngameOverlay();
    /* The legacy panel was made / shown at once: the in-game screen shows or hides its
     * heads-up display in step. */
    void OnPanelInit();
    void OnPanelShow();
    /* Tells the in-game screen to hide its heads-up display. */
    void OnPanelHide();
    /* The end-of-level tally started: the in-game screen shows the level statistics. */
    void OnTallyStart();

    /* The active screen id; -1 before the first switch. */
    int ActiveScreen() const { return active_; }
    /* Every call so far, oldest first (events are counted, not recorded). */
    const std::vector<Call> &Calls() const { return calls_; }
    /* The screen ids passed to SwitchScreen, in order. */
    std::vector<int> ScreenSwitches() const;
    int EventCount() const { return events_; }

private:
    void Record(const char *name, int value);
    SDL_Window *window_;
    int active_ = -1;
    int events_ = 0;
    std::vector<Call> calls_;
};

/* Builds the UI root for window. */
TarqUI *CreateTarqUI(SDL_Window *window);
/* Deletes it (nothing for null). */
void DestroyTarqUI(TarqUI *ui);
