/*
 * uitemplatecontroller.h -- option sub-screens and menu-state table entries.
 *
 * A UITemplateController is a piece of menu with its own data model but no document: its
 * markup lives inside the documents of the screens that embed it (the front end and the
 * in-game screen share the same sub-screen objects, so the model exists once). A
 * UI::MenuElement is one entry of a screen's state or modal table: the element a state
 * shows, where focus goes, which sub-screen runs there, the action that leaves it and
 * what to do on entry and on leaving.
 *
 * Platform services: the UI library; SDL's log.
 */
#pragma once

#include <RmlUi/Core.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/uicommon.h"

class UIController;
class UITemplateController;

namespace UI {

/* One state-table entry; copied whole, callbacks included. */
struct MenuElement {
    std::string elementId;
    std::string focusId;                     /* empty: focus the element itself */
    Rml::Element *element = nullptr;         /* looked up again after every document load */
    UITemplateController *subController = nullptr;
    int escapeAction = UI_ACTION_BACK;
    std::function<void()> onEntry = [] {};
    std::function<void()> onEscape = [] {};
};

} // namespace UI

class UITemplateController : public Rml::EventListener {
public:
    /* Creates the data model of that name with the common bindings; a name the context
     * already has is logged and leaves the handle empty. */
    UITemplateController(Rml::Context *context, std::string model_name);
    /* Removes the model of its name from the context when it created it. */
    ~UITemplateController() override;

    void ProcessEvent(Rml::Event &event) override;
    /* True when the owner may leave the sub-screen now. */
    virtual bool HandleEscape(int escape_action);
    virtual void AddGlyphPreloaders(GlyphPreloaderMap &preloaders);
    /* Stores the owner and its entry and listens to animationend on the entry's element;
     * false (logged) when either is null. */
    virtual bool Initialize(UIController *owner, UI::MenuElement *entry);
    /* The owner's document was loaded again while the sub-screen is shown: what the
     * sub-screen holds of the document is looked up in the new one and its open dialog
     * shown there again, its values and edits untouched. The base stores the owner and
     * entry as Initialize does. */
    virtual bool Rebind(UIController *owner, UI::MenuElement *entry);
    virtual void Update(float dt);

    /* The cursor rule of an open option panel, held by its owner every frame once the UI is
     * up to date: the focus is on a row that is shown in the panel, or in its open question
     * (a lit row that takes no keys counts as shown). When what changed hid the row it was
     * on (a reload, a revert, a reset, an answer), the cursor goes to the row above it
     * that is shown, else to the panel's first row (the question's own focus row); when
     * the focus left the rows (a click beside them), back to the row it was on. Up and
     * Down walk from there the ring of the rows shown, which each change of them links
     * again. Nothing for a panel without rows. True when the cursor moved: lit at once and
     * silent, as nothing the player did moved it. */
    bool HoldCursor();

    /* Whether the sub-screen shows its line that the settings could not be saved (the
     * model's "settings_not_saved"): set after a save of the sub-screen's that failed,
     * cleared after one that succeeded. */
    void ShowSettingsNotSaved(bool shown);
    bool SettingsNotSavedShown() const { return settingsNotSaved != 0; }

    const std::string &GetModelName() const { return modelName; }
    Rml::DataModelHandle GetModelHandle() const { return modelHandle; }
    UIController *GetOwner() const { return owner; }
    UI::MenuElement *GetEntry() const { return entry; }

protected:
    /* The question open over the rows (its element and focus row), or null; the base has
     * none. */
    virtual const UI::MenuElement *OpenQuestion() const;
    /* A question closed: the cursor back on the row it was asked from when that row is
     * still shown, else where the cursor rule puts it in place of that row. */
    void ReturnCursor(const std::string &asked_from);

    Rml::Context *context;
    std::string modelName;
    Rml::DataModelHandle modelHandle;
    Rml::DataModelConstructor modelConstructor;
    UIController *owner = nullptr;
    UI::MenuElement *entry = nullptr;
    bool ownsModel = false;
    int settingsNotSaved = 0;

private:
    /* Stores the owner and entry and listens on the entry's element (Initialize's and
     * Rebind's common part). */
    bool Attach(UIController *owner, UI::MenuElement *entry);
    /* The row of scope's rows that stands in for `from` (null: none known), as HoldCursor
     * says; null when none is shown. */
    static Rml::Element *RowInPlaceOf(const std::vector<Rml::Element *> &rows, Rml::Element *scope, Rml::Element *from,
                                      const std::string &first_row);
    /* Focuses row (in place: lit at once and silent, UIController::FocusInPlace); true when
     * the focus moved. */
    bool FocusRow(Rml::Element *row, bool in_place);

    /* The id of the panel's row that last held the cursor while shown (an id: a document
     * loaded again has the row again); forgotten when the panel is entered anew. */
    std::string cursorRow;
};
