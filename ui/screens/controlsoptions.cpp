/*
 * controlsoptions.cpp -- the controls sub-screen.
 */
#include "ui/screens/controlsoptions.h"

#include "render/renderer.h"
#include "ui/uilink.h"

const float kControlsPreFadeColour[4] = {0.f, 0.f, 0.f, 0.8f};

ShowControlsController::ShowControlsController(Rml::Context *context_, std::string model_name)
    : UITemplateController(context_, std::move(model_name))
{
    if (!modelConstructor)
        return;
    modelConstructor.Bind("invert_x", &invert_x);
    modelConstructor.Bind("invert_y", &invert_y);
    modelConstructor.BindEventCallback("update_invert_x", [this](Rml::DataModelHandle, Rml::Event &event,
                                                                 const Rml::VariantList &) {
        StepInvert(event, UI_CAMERA_AXIS_X);
    });
    modelConstructor.BindEventCallback("update_invert_y", [this](Rml::DataModelHandle, Rml::Event &event,
                                                                 const Rml::VariantList &) {
        StepInvert(event, UI_CAMERA_AXIS_Y);
    });
}

void ShowControlsController::StepInvert(Rml::Event &event, int axis)
{
    const int key = event.GetParameter<int>("key_identifier", 0);
    int &value = axis == UI_CAMERA_AXIS_X ? invert_x : invert_y;
    if (modelHandle)
        modelHandle.DirtyVariable(axis == UI_CAMERA_AXIS_X ? "invert_x" : "invert_y");
    const int before = value;
    /* The game hears only of a change; a clamped step leaves it as it was. */
    if (UI::StepOption(value, key, 2) && value != before && UI_GetGameLink().setCameraInvert)
        UI_GetGameLink().setCameraInvert(axis, value != 0 ? 1 : 0);
}

void ShowControlsController::ProcessEvent(Rml::Event &event)
{
    if (event.GetId() == Rml::EventId::Animationend && event.GetCurrentElement())
        event.GetCurrentElement()->SetClass("onscreen", false);
}

bool ShowControlsController::HandleEscape(int)
{
    if (UI_GetGameLink().saveGlobalData)
        UI_GetGameLink().saveGlobalData();
    if (preFadePushed) {
        RendererPopPreFadeColour();
        preFadePushed = false;
    }
    return true;
}

void ShowControlsController::AddGlyphPreloaders(GlyphPreloaderMap &)
{
}

bool ShowControlsController::Initialize(UIController *owner_, UI::MenuElement *entry_)
{
    if (!UITemplateController::Initialize(owner_, entry_))
        return false;
    if (modelHandle) {
        modelHandle.DirtyVariable("invert_x");
        modelHandle.DirtyVariable("invert_y");
    }
    const UIGameLink &link = UI_GetGameLink();
    invert_x = link.cameraInvert ? link.cameraInvert(UI_CAMERA_AXIS_X) : 0;
    invert_y = link.cameraInvert ? link.cameraInvert(UI_CAMERA_AXIS_Y) : 0;
    if (!preFadePushed) {
        RendererPushPreFadeColour(kControlsPreFadeColour);
        preFadePushed = true;
    }
    return true;
}
