/*
 * introcontroller.cpp -- the intro screen and the cut-scene screens' shared behaviour.
 */
#include "ui/screens/introcontroller.h"

#include <RmlUi/Core/ElementDocument.h>

#include "ui/uilink.h"

CutsceneScreenController::CutsceneScreenController(Rml::Context *context_, std::string document_path,
                                                   const std::string &model_name)
    : ScreenController(context_, std::move(document_path), {}, model_name)
{
    screenEntry.elementId = "intro-screen";
    if (model)
        model.BindEventCallback("display_prompt", [this](Rml::DataModelHandle, Rml::Event &, const Rml::VariantList &) {
            SetPromptVisible(true);
        });
}

void CutsceneScreenController::RequestSkip()
{
    if (UI_GetGameLink().requestCutsceneSkip)
        UI_GetGameLink().requestCutsceneSkip();
}

void CutsceneScreenController::OnReload()
{
    UIController::OnReload();
    screenEntry.elementId = "intro-screen";
    screenEntry.element = document ? document->GetElementById(screenEntry.elementId) : nullptr;
    screenEntry.focusId.clear();
    screenEntry.escapeAction = UI_ACTION_DELETE;
    screenEntry.onEscape = [this] { Skip(); };
}

void CutsceneScreenController::SetPromptVisible(bool visible)
{
    promptVisible = visible;
    if (screenEntry.element)
        screenEntry.element->SetClass("showprompt", visible);
    promptTimer = 0.f;
}

void CutsceneScreenController::SetVisible(bool visible)
{
    UIController::SetVisible(visible);
    if (visible)
        UI::FocusElement(screenEntry.element, screenEntry.focusId, true);
}

void CutsceneScreenController::Update(float seconds)
{
    if (!promptVisible)
        return;
    promptTimer += seconds;
    if (promptTimer > CUTSCENE_PROMPT_SECONDS)
        SetPromptVisible(false);
}

bool CutsceneScreenController::HandleAction(int action)
{
    if (action != screenEntry.escapeAction)
        return false;
    screenEntry.onEscape();
    return true;
}

IntroUIController::IntroUIController(Rml::Context *context_) : CutsceneScreenController(context_, "intro.rml", "intro")
{
    Reload();
}

void IntroUIController::Skip()
{
    RequestSkip();
    SetPromptVisible(false);
}
