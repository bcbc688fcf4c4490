/*
 * frontendcontroller.h -- the title screen (screen 3): the main menu, the three save
 * slots, the options menu with its six option sub-screens, the password entry and four
 * confirmation dialogs, all in "frontend.rml" over the title scene the game draws
 * behind it. One panel (the menu state, 0..9) is shown at a time and at most one dialog
 * (the modal, 0..3; 4 for none) on top of it; both live in the data model "frontend"
 * (frontendmodel.h). The document's events become calls on the game through the
 * front-end game link (frontendlink.h); 30 seconds without a key or click on the main
 * menu start the attract demo.
 *
 * A dialog darkens the scene behind it by one colour on the renderer's pre-fade stack
 * for as long as it is open, and the panel beneath it is disabled and hidden.
 *
 * The save panel works on the screen's own copy of the save file's payload (read again
 * each time the panel is entered); a new game and a continue set up the live progress
 * and start the island, a delete rewrites only the current slot.
 *
 * Platform services: the UI library; SDL's log; the renderer's pre-fade stack; the
 * interface sounds (uicommon.h); the front-end game link.
 */
#pragma once

#include <stdint.h>

#include <memory>

#include "source/csource/app/save.h"
#include "ui/screens/frontendmodel.h"
#include "ui/screens/passwordentry.h"
#include "ui/uicontroller.h"
#include "ui/uitemplatecontroller.h"

/* Menu states (panels) of the title screen. */
enum FrontendMenuState {
    FRONTEND_MENU_MAIN = 0,     /* "main-menu" */
    FRONTEND_MENU_SAVES,        /* "save-screen" */
    FRONTEND_MENU_OPTIONS,      /* "options-menu" */
    FRONTEND_MENU_PASSWORD,     /* "enter-password-screen" */
    FRONTEND_MENU_CONTROLS,     /* "controls-screen" */
    FRONTEND_MENU_AUDIO,        /* "audio-settings" */
    FRONTEND_MENU_DISPLAY,      /* "display-settings" */
    FRONTEND_MENU_GRAPHICS,     /* "graphics-settings" */
    FRONTEND_MENU_LICENSES,     /* "licenses" */
    FRONTEND_MENU_DEBUG,        /* "debug-settings" */
    FRONTEND_MENU_STATES
};

/* Dialogs of the title screen. */
enum FrontendModal {
    FRONTEND_MODAL_DELETE = 0,       /* "save-modal" */
    FRONTEND_MODAL_ACHIEVEMENTS = 1, /* "disable-achievements-modal" */
    FRONTEND_MODAL_QUIT = 2,         /* "quit-modal" */
    FRONTEND_MODAL_SECRET = 3,       /* "secret-modal" */
    FRONTEND_MODALS = 4
};

/* Seconds without input on the main menu before the attract demo starts. */
#define FRONTEND_IDLE_DEMO_SECONDS 30.0f

/* The label of a level code within its world ("1".."6", "B1", "B2", "S1", "S2"; "B" and
 * "1".."10" on the last island). */
std::string FRONTEND_SlotLabel(uint32_t level_code);

class FrontendUIController : public UIController {
public:
    /* sub_screens: controls, audio, display, graphics, debug options and licences (each
     * panel takes the first of its class). */
    FrontendUIController(Rml::Context *context, std::vector<UITemplateController *> sub_screens);
    /* The model goes first (it leaves the context), then the tables, then the document. */
    ~FrontendUIController() override;

    void ProcessEvent(Rml::Event &event) override;
    /* The idle demo on the main menu; the display, licence and debug sub-screens' step. */
    void Update(float dt) override;
    /* The option panel shown with no dialog over it: its cursor rule. */
    bool HoldPanelCursor() override;
    /* Shown: the current menu state is entered again; after a reload of the document its
     * panel and dialog are put back as they were instead. */
    void SetVisible(bool show) override;
    /* BACK closes the open dialog, else leaves the current panel; other actions go to
     * the document. */
    bool HandleAction(int action) override;
    void OnReload() override;

    /* Enters panel 0..9 (others are ignored); an open dialog stays open and focused. The
     * back action's return to a panel focuses the item the player left it from. */
    void SetMenuState(int state);
    /* Enters the panel as a return from another screen (the credits started from the
     * options menu): once shown, the item the player left the panel from has the focus. */
    void ReturnToMenuState(int state);
    int GetMenuState() const { return model->GetMenuState(); }
    /* Opens dialog 0..3 over the current panel (others are ignored). */
    void OpenModal(int modal);
    /* Closes the open dialog and takes off the veils it pushed; the item the dialog was
     * opened from has the focus again. Run with none open too, as a plain reset of the
     * panel. */
    void CloseModal();
    int GetModalState() const { return model->GetModalState(); }
    void FocusCurrentEntry();
    void RestartEntryAnimation();
    void ClearEntryAnimation();

    /* The save panel's entry: three "Empty" slots, then the save file over them; a file
     * that cannot be read is written anew with the empty slots. */
    void LoadSaveSlots();
    /* The model's rows from the payload. */
    void RefreshSaveSlots();
    /* Makes slot 0..2 current and its stored progress the live one. */
    void SelectSave(int slot);
    /* A new game in the current slot (mode 0) or a continue of it (mode above 0). */
    void PlayGame(int mode);
    /* Clears the current slot's progress and writes the save file. */
    void DeleteSelectedGame();

    FrontendUIModel *GetModel() const { return model.get(); }
    PasswordEntry &GetPasswordEntry() { return password; }
    const uint8_t *GetSavePayload() const { return savePayload; }
    const UI::MenuElement &GetStateEntry(int state) const { return stateTable[state]; }
    const UI::MenuElement &GetModalEntry(int modal) const { return modalTable[modal]; }

    /* Seconds without input on the main menu; kept across showings of the screen. */
    static float GetIdleTime();
    static void ResetIdleTime();

private:
    void BindEvents();
    void SetupStateTable();
    void SetupModalTable();
    /* The open dialog's entry, or the current panel's. */
    UI::MenuElement &CurrentEntry();
    /* The menu lists linked again, once, after items appeared or vanished. */
    void RelinkMenus();
    /* The sub-screen panel's escape: the options menu when the sub-screen agrees. */
    void LeaveSubScreen(int state);
    /* The id of the focused element while shown; empty when hidden or none has one. */
    std::string FocusedId();
    /* Keeps the focused item as the one panel `state` was left from. */
    void RememberFocus(int state);
    /* The main menu before another screen takes over, the cursor kept where it is and
     * given back there when the title screen shows again. */
    void LeaveForAnotherScreen();
    /* The current panel and dialog in a document loaded again, without entering them. */
    void RestoreMenuState();
    void ResetLiveProgressForNewGame();
    /* The password entry's operations (the password panel and its dialogs). */
    void EnterPasswordPanel();
    void LeavePasswordPanel();
    void UndoPassword();

    std::unique_ptr<FrontendUIModel> model;
    uint8_t savePayload[SAVE_PAYLOAD_SIZE];
    PasswordEntry password;
    /* Dialog veils on the renderer's pre-fade stack that this screen pushed and has not
     * taken off yet. */
    int veilsPushed = 0;
    UI::MenuElement stateTable[FRONTEND_MENU_STATES];
    UI::MenuElement modalTable[FRONTEND_MODALS];
    /* The item each panel was left from for a deeper one, focused again when the back
     * action returns there; and whether a back action is being run. */
    std::string leftFrom[FRONTEND_MENU_STATES];
    bool goingBack = false;
    /* The item the open dialog was opened from, focused again when it closes. */
    std::string modalOpener;
    /* The panel a return from another screen entered, until the screen shows it; -1
     * without one. */
    int returningTo = -1;
};
