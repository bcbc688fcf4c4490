/*
 * loadingcontroller.cpp -- the loading screen.
 */
#include "ui/screens/loadingcontroller.h"

#include <RmlUi/Core/ElementDocument.h>

#include "render/hdassets.h"

int (*LoadingUIController::startupPreloadQuery)(void) = HDAssetsIsStartupPreload;

LoadingUIController::LoadingUIController(Rml::Context *context_) : ScreenController(context_, "loading.rml", {}, "loading")
{
    screenEntry.elementId = "loading-screen";
    iconEntry.elementId = "loading-icon";
    if (model) {
        model.Bind("is_startup_preload", &isStartupPreload);
        model.Bind("show_icon", &showIcon);
    }
    Reload();
}

void LoadingUIController::OnReload()
{
    UIController::OnReload();
    for (UI::MenuElement *entry : {&screenEntry, &iconEntry}) {
        entry->element = document ? document->GetElementById(entry->elementId) : nullptr;
        if (entry->element)
            entry->element->AddEventListener(Rml::EventId::Animationend, this);
    }
}

void LoadingUIController::ClearFlags()
{
    isStartupPreload = false;
    showIcon = false;
    iconTimer = 0.f;
    if (modelHandle) {
        modelHandle.DirtyVariable("is_startup_preload");
        modelHandle.DirtyVariable("show_icon");
    }
}

void LoadingUIController::SetVisible(bool show)
{
    UIController::SetVisible(show);
    ClearFlags();
    if (screenEntry.element)
        screenEntry.element->SetClass("onscreen", show);
    if (!show && iconEntry.element)
        iconEntry.element->SetClass("onscreen", false);
}

void LoadingUIController::Update(float dt)
{
    if (!isStartupPreload && startupPreloadQuery && startupPreloadQuery()) {
        isStartupPreload = true;
        if (modelHandle)
            modelHandle.DirtyVariable("is_startup_preload");
    }
    if (!showIcon) {
        iconTimer += dt;
        if (iconTimer >= LOADING_ICON_DELAY) {
            showIcon = true;
            iconTimer = 0.f;
            if (iconEntry.element)
                iconEntry.element->SetClass("onscreen", true);
            if (modelHandle)
                modelHandle.DirtyVariable("show_icon");
        }
    }
}

bool LoadingUIController::HandleAction(int action)
{
    if (action != screenEntry.escapeAction)
        return false;
    ClearFlags();
    for (UI::MenuElement *entry : {&screenEntry, &iconEntry})
        if (entry->element)
            entry->element->SetClass("onscreen", false);
    return true;
}

void LoadingUIController::ProcessEvent(Rml::Event &event)
{
    UIController::ProcessEvent(event);
    if (event.GetId() == Rml::EventId::Animationend)
        if (Rml::Element *current = event.GetCurrentElement())
            current->SetClass("onscreen", false);
}
