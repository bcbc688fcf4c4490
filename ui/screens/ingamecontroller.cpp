/*
 * ingamecontroller.cpp -- the in-game screen.
 */
#include "ui/screens/ingamecontroller.h"

#include "ui/uilink.h"

InGameUIController::InGameUIController(Rml::Context *context_, std::vector<UITemplateController *> sub_screens)
    : ScreenController(context_, "ingame.rml", std::move(sub_screens), "ui_ingame")
{
    if (model) {
        model.Bind("active_menu", &activeMenu);
        model.Bind("panel_visible", &panelVisible);
    }
    AddSubScreenPreloaders();
    Reload();
}

void InGameUIController::DirtyModel(const char *name)
{
    if (modelHandle)
        modelHandle.DirtyVariable(name);
}

void InGameUIController::SetActiveMenu(int state)
{
    if (state < 0 || state >= INGAME_MENU_STATES)
        return;
    activeMenu = state;
    DirtyModel("active_menu");
    if (context)
        context->Update();
}

void InGameUIController::UpdateHudVisibility()
{
    const bool menu = activeMenu == 1 || activeMenu == 2 || (activeMenu >= 6 && activeMenu <= 10);
    panelVisible = !menu;
    DirtyModel("panel_visible");
}

void InGameUIController::HideHud()
{
    panelVisible = false;
    DirtyModel("panel_visible");
}

void InGameUIController::ShowLevelStats()
{
    SetActiveMenu(INGAME_MENU_STATS);
}

void InGameUIController::RequestPause()
{
    const UIGameLink &link = UI_GetGameLink();
    if (link.gamePaused && link.gamePaused())
        return;
    if (link.setGamePaused)
        link.setGamePaused(1);
    inputHeld = false;
    SetActiveMenu(INGAME_MENU_PAUSE);
}
