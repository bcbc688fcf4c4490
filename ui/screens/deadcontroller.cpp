/*
 * deadcontroller.cpp -- the game-over screen.
 */
#include "ui/screens/deadcontroller.h"

DeadUIController::DeadUIController(Rml::Context *context_) : CutsceneScreenController(context_, "dead.rml", "dead")
{
    Reload();
}

void DeadUIController::OnReload()
{
    CutsceneScreenController::OnReload();
    if (screenEntry.element)
        screenEntry.element->AddEventListener(Rml::EventId::Animationend, this);
}

void DeadUIController::Skip()
{
    if (promptVisible)
        RequestSkip();
    SetPromptVisible(!promptVisible);
}

void DeadUIController::SetVisible(bool visible)
{
    CutsceneScreenController::SetVisible(visible);
    if (visible && screenEntry.element)
        screenEntry.element->SetClass("onscreen", true);
}

void DeadUIController::ProcessEvent(Rml::Event &event)
{
    UIController::ProcessEvent(event);
    if (event.GetId() == Rml::EventId::Animationend && event.GetCurrentElement())
        event.GetCurrentElement()->SetClass("onscreen", false);
}
