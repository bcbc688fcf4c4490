/*
 * democontroller.cpp -- the demo screen over a recorded demo.
 */
#include "ui/screens/democontroller.h"

#include "ui/uilink.h"

DemoUIController::DemoUIController(Rml::Context *context_) : ScreenController(context_, "demo.rml", {}, "demo")
{
    screenEntry.elementId = "demo-screen";
    Reload();
}

void DemoUIController::OnReload()
{
    UIController::OnReload();
    screenEntry.elementId = "demo-screen";
    screenEntry.element = document ? document->GetElementById(screenEntry.elementId) : nullptr;
    screenEntry.escapeAction = UI_ACTION_ACCEPT;
    screenEntry.focusId.clear();
    screenEntry.onEscape = [] {
        if (UI_GetGameLink().setGameState)
            UI_GetGameLink().setGameState(UI_SCREEN_MAIN_MENU);
    };
    if (screenEntry.element)
        screenEntry.element->AddEventListener(Rml::EventId::Animationend, this);
}

void DemoUIController::SetVisible(bool visible)
{
    UIController::SetVisible(visible);
    if (visible)
        UI::FocusElement(screenEntry.element, screenEntry.focusId, true);
    if (screenEntry.element)
        screenEntry.element->SetClass("onscreen", visible);
}

bool DemoUIController::HandleAction(int action)
{
    if (action != screenEntry.escapeAction)
        return false;
    screenEntry.onEscape();
    if (screenEntry.element)
        screenEntry.element->SetClass("onscreen", false);
    return true;
}

void DemoUIController::ProcessEvent(Rml::Event &event)
{
    UIController::ProcessEvent(event);
    if (event.GetId() == Rml::EventId::Animationend && event.GetCurrentElement())
        event.GetCurrentElement()->SetClass("onscreen", false);
}
