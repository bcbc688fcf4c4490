/*
 * frontendmodel.h -- the title screen's data model "frontend": which panel and which
 * dialog are shown, the three save-slot rows, the password being entered, and the
 * option-block flags the document reads. The title screen's controller is its only
 * writer; the document reads it and changes things only through the controller's event
 * callbacks, which the controller binds on this model's constructor.
 *
 * Values that live in the game (the option block's flags, the live progress behind
 * "show_delete_prompt") are getters that read the live value at every evaluation.
 *
 * Platform services: the UI library; the front-end game link (frontendlink.h).
 */
#pragma once

#include <RmlUi/Core.h>

#include <array>
#include <string>
#include <vector>

/* Places of the password. */
#define FRONTEND_PASSWORD_LENGTH 15
/* A password place emptied by a clear (0 is a place whose symbol was deleted). */
#define FRONTEND_PASSWORD_CLEARED (-1)
/* The modal number meaning that no dialog is open. */
#define FRONTEND_MODAL_NONE 4
#define FRONTEND_SAVE_SLOTS 3

class FrontendUIModel {
public:
    /* One save-slot row. */
    struct SaveSlotData {
        int level = 0;        /* world: the level code / 10 */
        std::string sublevel; /* the level's label within the world */
        int lives = 0;
        int jigsaw_no = 0;    /* pieces among the low 8 jigsaw bits */
        int completion = 0;   /* percent */
        bool achievements = false;
    };
    typedef std::array<int, FRONTEND_PASSWORD_LENGTH> Password;

    /* Creates the data model name in context and binds its variables; a name the
     * context already has is logged and leaves the model without bindings. */
    FrontendUIModel(Rml::Context *context, std::string name);
    /* Removes the data model from the context before anything else goes. */
    ~FrontendUIModel();
    FrontendUIModel(const FrontendUIModel &) = delete;
    FrontendUIModel &operator=(const FrontendUIModel &) = delete;

    Rml::DataModelHandle GetModelHandle() const { return handle; }
    Rml::DataModelConstructor GetModelConstructor() const { return constructor; }
    const std::string &GetName() const { return name; }

    /* Stores state, marking "menu_state" dirty only when it changes. */
    void SetMenuState(int state);
    int GetMenuState() const { return menuState; }
    /* Stores modal and always marks "modal_state" dirty. */
    void SetModalState(int modal);
    int GetModalState() const { return modalState; }
    /* Replaces the rows (marks "save_slots" dirty). */
    void SetSaveSlots(const std::vector<SaveSlotData> &rows);
    const std::vector<SaveSlotData> &GetSaveSlots() const { return saveSlots; }
    /* Marks "password" dirty; stores value at index 0..14, nothing elsewhere. */
    void SetPasswordSymbol(int index, int value);
    Password GetPassword() const { return password; }
    /* Marks "password" dirty and empties every place (FRONTEND_PASSWORD_CLEARED). */
    void ClearPassword();
    /* Marks a variable dirty (nothing without a model). */
    void Dirty(const char *variable);

    /* True when the live progress has a completion above 0 or achievements disabled:
     * the slot holds something a delete would lose. */
    static bool ShowDeletePrompt();

private:
    Rml::Context *context;
    std::string name;
    Rml::DataModelHandle handle;
    Rml::DataModelConstructor constructor;
    int menuState = 0;
    std::vector<SaveSlotData> saveSlots;
    Password password = {};
    int modalState = FRONTEND_MODAL_NONE;
    bool ownsModel = false;
};
