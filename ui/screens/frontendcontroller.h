/*
 * frontendcontroller.h -- the title screen (screen 3) with its option sub-screens. For
 * now it shows its document with the data model "frontend" and keeps the menu state
 * ("menu_state", 0 to 9) that the document shows.
 *
 * Platform services: the UI library.
 */
#pragma once

#include "ui/screens/passwordentry.h"
#include "ui/screens/screencontroller.h"

/* Menu states of the title screen. */
#define FRONTEND_MENU_STATES 10

class FrontendUIController : public ScreenController {
public:
    /* sub_screens: controls, audio, display, graphics, debug options and licences. */
    FrontendUIController(Rml::Context *context, std::vector<UITemplateController *> sub_screens);
    /* Stores the state (0..9; others are ignored) in the model and updates the context. */
    void SetMenuState(int state);
    int GetMenuState() const { return menuState; }
    void SetVisible(bool show) override;

    PasswordEntry &GetPasswordEntry() { return password; }

private:
    int menuState = 0;
    PasswordEntry password;
};
