/*
 * fmvcontroller.cpp -- the film screen.
 */
#include "ui/screens/fmvcontroller.h"

#include <RmlUi/Core/ElementDocument.h>

#include "ui/tarquiroot.h"
#include "ui/uilink.h"

namespace {

/* A demonstration-build switch that this game never sets; the document may read it. */
bool s_gdcDemo = false;

bool NextIsBonusContent()
{
    const UIGameLink &link = UI_GetGameLink();
    return link.filmNextState && link.filmNextState() == UI_SCREEN_BONUS_CONTENT;
}

} // namespace

FMVUIController::FMVUIController(Rml::Context *context_) : ScreenController(context_, "fmv.rml", {}, "fmv")
{
    screenEntry.elementId = "fmv-screen";
    if (model) {
        model.Bind("is_pausable", &isPausable);
        model.BindEventCallback("update_on_keydown", &FMVUIController::UpdateOnKeyDown, this);
        model.Bind("gdc_demo", &s_gdcDemo);
    }
    Reload();
}

void FMVUIController::Skip()
{
    const UIGameLink &link = UI_GetGameLink();
    if (link.logoFilmsSeen && link.logoFilmsSeen() && link.skipFilm)
        link.skipFilm();
}

void FMVUIController::OnReload()
{
    UIController::OnReload();
    screenEntry.element = document ? document->GetElementById(screenEntry.elementId) : nullptr;
    screenEntry.focusId.clear();
    screenEntry.onEscape = [this] { Skip(); };
}

void FMVUIController::SetVisible(bool show)
{
    UIController::SetVisible(show);
    if (!show)
        return;
    if (modelHandle)
        modelHandle.DirtyVariable("is_pausable");
    isPausable = NextIsBonusContent();
    SetPromptVisible(true);
    UI::FocusElement(screenEntry.element, screenEntry.focusId, true);
}

void FMVUIController::Update(float dt)
{
    if (!promptVisible)
        return;
    promptTimer += dt;
    if (promptTimer > FMV_PROMPT_SECONDS)
        SetPromptVisible(false);
}

void FMVUIController::SetPromptVisible(bool visible)
{
    promptVisible = visible;
    if (screenEntry.element)
        screenEntry.element->SetClass("showprompt", visible);
    promptTimer = 0.f;
}

bool FMVUIController::HandleAction(int action)
{
    if (action != screenEntry.escapeAction)
        return false;
    screenEntry.onEscape();
    paused = false;
    return true;
}

void FMVUIController::UpdateOnKeyDown(Rml::DataModelHandle, Rml::Event &event, const Rml::VariantList &)
{
    if (!NextIsBonusContent()) {
        screenEntry.onEscape();
        paused = false;
        return;
    }
    const int key = event.GetParameter<int>("key_identifier", 0);
    SetPromptVisible(true);
    if (key != Rml::Input::KI_RETURN)
        return;
    const UIGameLink &link = UI_GetGameLink();
    if (paused) {
        if (link.resumeFilm)
            link.resumeFilm();
        paused = false;
    } else {
        if (link.pauseFilm)
            link.pauseFilm();
        paused = true;
    }
    UI::PlaySound(UI_SOUND_START);
}

void FMVUIController::OnFocusLost()
{
    const UIGameLink &link = UI_GetGameLink();
    if (link.pauseFilm)
        link.pauseFilm();
    paused = true;
}
