/*
 * frontendcontroller.cpp -- the title screen.
 */
#include "ui/screens/frontendcontroller.h"

/* The password panel. */
#define FRONTEND_MENU_PASSWORD 3

FrontendUIController::FrontendUIController(Rml::Context *context_, std::vector<UITemplateController *> sub_screens)
    : ScreenController(context_, "frontend.rml", std::move(sub_screens), "frontend")
{
    if (model)
        model.Bind("menu_state", &menuState);
    PasswordEntry::Screen screen;
    screen.setMenuState = [this](int state) { SetMenuState(state); };
    password.SetScreen(screen);
    password.BindPlaces(model);
    password.BindEvents(model);
    AddSubScreenPreloaders();
    Reload();
}

void FrontendUIController::SetMenuState(int state)
{
    if (state < 0 || state >= FRONTEND_MENU_STATES)
        return;
    menuState = state;
    if (state == FRONTEND_MENU_PASSWORD)
        password.OnEntry();
    if (modelHandle)
        modelHandle.DirtyVariable("menu_state");
    if (context)
        context->Update();
}

void FrontendUIController::SetVisible(bool show)
{
    UIController::SetVisible(show);
    if (show) {
        SetMenuState(menuState);
        /* The main menu opens on its first item (silently: the show set the flag). */
        if (menuState == 0)
            UI::FocusElement(document, "new-game-button", false);
    }
}
