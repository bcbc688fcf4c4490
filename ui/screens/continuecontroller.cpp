/*
 * continuecontroller.cpp -- the continue screen.
 */
#include "ui/screens/continuecontroller.h"

#include "ui/uilink.h"

namespace {

void set_game_state(int state)
{
    if (UI_GetGameLink().setGameState)
        UI_GetGameLink().setGameState(state);
}

void restart_world()
{
    if (UI_GetGameLink().restartWorld)
        UI_GetGameLink().restartWorld();
}

void set_game_paused(int paused)
{
    if (UI_GetGameLink().setGamePaused)
        UI_GetGameLink().setGamePaused(paused);
}

} // namespace

ContinueUIController::ContinueUIController(Rml::Context *context_)
    : ScreenController(context_, "continue.rml", {}, "continue")
{
    screenEntry.elementId = "continue-screen";
    screenEntry.focusId = "continue-yes-button";
    screenEntry.escapeAction = UI_ACTION_BACK;
    if (model)
        model.BindEventCallback("continue", &ContinueUIController::OnContinue, this);
    Reload();
}

void ContinueUIController::OnReload()
{
    UIController::OnReload();
    screenEntry.elementId = "continue-screen";
    screenEntry.element = document ? document->GetElementById(screenEntry.elementId) : nullptr;
    screenEntry.focusId = "continue-yes-button";
    screenEntry.onEscape = [] {
        restart_world();
        set_game_state(UI_SCREEN_ISLAND);
    };
    if (screenEntry.element)
        screenEntry.element->AddEventListener(Rml::EventId::Animationend, this);
}

void ContinueUIController::Update(float)
{
}

void ContinueUIController::SetVisible(bool visible)
{
    UIController::SetVisible(visible);
    if (!visible)
        return;
    UI::FocusElement(screenEntry.element, screenEntry.focusId, true);
    if (screenEntry.element)
        screenEntry.element->SetClass("onscreen", true);
    set_game_paused(1);
}

bool ContinueUIController::HandleAction(int action)
{
    if (action != screenEntry.escapeAction)
        return false;
    screenEntry.onEscape();
    set_game_paused(0);
    return true;
}

void ContinueUIController::OnContinue(Rml::DataModelHandle, Rml::Event &, const Rml::VariantList &arguments)
{
    if (arguments.empty())
        return;
    const bool yes = arguments[0].Get<bool>();
    restart_world();
    if (yes) {
        set_game_state(UI_SCREEN_ISLAND);
        return;
    }
    const UIGameLink &link = UI_GetGameLink();
    if (link.setNewGamePending)
        link.setNewGamePending(1);
    if (link.startFade)
        link.startFade(UI_FADE_OUT_BLACK);
    set_game_state(UI_SCREEN_DEAD);
}

void ContinueUIController::ProcessEvent(Rml::Event &event)
{
    UIController::ProcessEvent(event);
    if (event.GetId() == Rml::EventId::Animationend && event.GetCurrentElement())
        event.GetCurrentElement()->SetClass("onscreen", false);
}
