/*
 * uitemplatecontroller.cpp -- the option sub-screen base.
 */
#include "ui/uitemplatecontroller.h"

#include <SDL.h>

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
    return UITemplateController::Initialize(owner_, entry_);
}

void UITemplateController::Update(float)
{
}
