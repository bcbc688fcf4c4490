/*
 * uitemplatecontroller.cpp -- the option sub-screen base.
 */
#include "ui/uitemplatecontroller.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

#include "ui/uicontroller.h"

UITemplateController::UITemplateController(Rml::Context *context_, std::string model_name)
    : context(context_), modelName(std::move(model_name))
{
    ownsModel = UI::CreateModel(context, modelName, "UITemplateController::UITemplateController", modelConstructor);
    if (ownsModel) {
        modelHandle = modelConstructor.GetModelHandle();
        modelConstructor.Bind("settings_not_saved", &settingsNotSaved);
    }
}

void UITemplateController::ShowSettingsNotSaved(bool shown)
{
    if (settingsNotSaved == int(shown))
        return;
    settingsNotSaved = int(shown);
    if (modelHandle)
        modelHandle.DirtyVariable("settings_not_saved");
}

UITemplateController::~UITemplateController()
{
    /* Only the model it made: a refused name belongs to whoever made it first. */
    if (context && ownsModel && context->GetDataModel(modelName))
        context->RemoveDataModel(modelName);
}

void UITemplateController::ProcessEvent(Rml::Event &)
{
}

bool UITemplateController::HandleEscape(int)
{
    return true;
}

void UITemplateController::AddGlyphPreloaders(GlyphPreloaderMap &)
{
}

bool UITemplateController::Initialize(UIController *owner_, UI::MenuElement *entry_)
{
    /* Entered anew: no row of a visit before stands for the cursor. */
    cursorRow.clear();
    return Attach(owner_, entry_);
}

bool UITemplateController::Attach(UIController *owner_, UI::MenuElement *entry_)
{
    if (!owner_) {
        SDL_LogError(SDL_LOG_CATEGORY_ERROR, "UITemplateController::Initialize: Invalid UIController.");
        return false;
    }
    if (!entry_) {
        SDL_LogError(SDL_LOG_CATEGORY_ERROR, "UITemplateController::Initialize: Invalid UI::MenuElement.");
        return false;
    }
    owner = owner_;
    entry = entry_;
    if (entry->element)
        entry->element->AddEventListener(Rml::EventId::Animationend, this);
    return true;
}

bool UITemplateController::Rebind(UIController *owner_, UI::MenuElement *entry_)
{
    return Attach(owner_, entry_);
}

void UITemplateController::Update(float)
{
}

const UI::MenuElement *UITemplateController::OpenQuestion() const
{
    return nullptr;
}

bool UITemplateController::HoldCursor()
{
    if (!entry || !entry->element || !context)
        return false;
    const UI::MenuElement *question = OpenQuestion();
    Rml::Element *scope = question && question->element ? question->element : entry->element;
    /* A panel set aside for a question its document lacks has nothing shown to hold. */
    if (!scope->IsVisible(true))
        return false;
    std::vector<Rml::Element *> rows;
    UI::MenuRows(scope, rows);
    if (rows.empty())
        return false;
    Rml::Element *focused = context->GetFocusElement();
    const bool onRow = std::find(rows.begin(), rows.end(), focused) != rows.end();
    if (onRow && UI::ShownWithin(focused, scope)) {
        if (scope == entry->element)
            cursorRow = focused->GetId();
        return false;
    }
    /* The row the cursor was on: the focused one hidden under it, else (the focus gone with
     * an element taken away, or left on no row) the panel's last one. */
    Rml::Element *from = onRow ? focused : nullptr;
    if (!from && scope == entry->element && !cursorRow.empty())
        if (Rml::Element *last = scope->GetElementById(cursorRow);
            last && std::find(rows.begin(), rows.end(), last) != rows.end())
            from = last;
    Rml::Element *row = RowInPlaceOf(rows, scope, from, scope == entry->element ? entry->focusId : question->focusId);
    if (row && scope == entry->element)
        cursorRow = row->GetId();
    /* The rule puts the cursor where it belongs; the player moved nothing. */
    return FocusRow(row, true);
}

void UITemplateController::ReturnCursor(const std::string &asked_from)
{
    if (!entry || !entry->element)
        return;
    std::vector<Rml::Element *> rows;
    UI::MenuRows(entry->element, rows);
    Rml::Element *from = asked_from.empty() ? nullptr : entry->element->GetElementById(asked_from);
    if (std::find(rows.begin(), rows.end(), from) == rows.end())
        from = nullptr;
    if (Rml::Element *row = RowInPlaceOf(rows, entry->element, from, entry->focusId)) {
        cursorRow = row->GetId();
        FocusRow(row, false);
    } else {
        UI::FocusElement(entry->element, entry->focusId, true);
    }
}

Rml::Element *UITemplateController::RowInPlaceOf(const std::vector<Rml::Element *> &rows, Rml::Element *scope,
                                                Rml::Element *from, const std::string &first_row)
{
    auto shown = [scope](Rml::Element *row) { return UI::ShownWithin(row, scope); };
    if (from && shown(from))
        return from;
    if (from)
        for (auto it = std::find(rows.begin(), rows.end(), from); it != rows.begin();)
            if (shown(*--it))
                return *it;
    if (!first_row.empty())
        if (Rml::Element *first = scope->GetElementById(first_row); first && shown(first))
            return first;
    for (Rml::Element *row : rows)
        if (shown(row))
            return row;
    return nullptr;
}

bool UITemplateController::FocusRow(Rml::Element *row, bool in_place)
{
    if (!row || (context && context->GetFocusElement() == row))
        return false;
    return in_place && owner ? owner->FocusInPlace(row) : row->Focus(true);
}
