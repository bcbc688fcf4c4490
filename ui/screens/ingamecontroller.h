/*
 * ingamecontroller.h -- the in-game screen (screen 5): the pause menu, the heads-up
 * panels and the level statistics, with the option sub-screens. For now it shows
 * "ingame.rml" with the data model "ui_ingame" ("active_menu", "panel_visible") and
 * answers the UI root's requests by changing those.
 *
 * Platform services: the UI library; the game link (pause).
 */
#pragma once

#include "ui/screens/screencontroller.h"

/* Menu states of the in-game screen that the UI root names. */
#define INGAME_MENU_PAUSE 0   /* "menu-pause" */
#define INGAME_MENU_OVERLAY 4 /* "ingame-overlay" */
#define INGAME_MENU_STATS 5   /* "panel-stats" */
#define INGAME_MENU_STATES 13

class InGameUIController : public ScreenController {
public:
    /* sub_screens: controls, audio, display, graphics and debug options. */
    InGameUIController(Rml::Context *context, std::vector<UITemplateController *> sub_screens);
    /* Stores the state (0..12; others are ignored) and updates the context. */
    void SetActiveMenu(int state);
    int GetActiveMenu() const { return activeMenu; }
    /* Hides the panels while a menu state (1, 2, 6 to 10) is current, else shows them. */
    void UpdateHudVisibility();
    void HideHud();
    bool IsHudVisible() const { return panelVisible; }
    /* Enters the level statistics. */
    void ShowLevelStats();
    /* True while play holds the input (set before the overlay state is entered). */
    bool IsInputHeld() const { return inputHeld; }
    void SetInputHeld(bool held) { inputHeld = held; }
    /* Pauses play and enters the pause menu; nothing while the game is paused already. */
    void RequestPause();

private:
    void DirtyModel(const char *name);
    int activeMenu = INGAME_MENU_OVERLAY;
    bool panelVisible = false;
    bool inputHeld = false;
};
