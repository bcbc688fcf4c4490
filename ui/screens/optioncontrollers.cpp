/*
 * optioncontrollers.cpp -- the option sub-screens.
 */
#include "ui/screens/optioncontrollers.h"

AudioOptionsController::AudioOptionsController(Rml::Context *context_, std::string model_name)
    : UITemplateController(context_, std::move(model_name))
{
}

DisplayOptionsController::DisplayOptionsController(Rml::Context *context_, std::string model_name)
    : UITemplateController(context_, std::move(model_name))
{
}

void DisplayOptionsController::RestartKeepTimer()
{
    if (keepPending)
        keepTimer = DISPLAY_KEEP_SECONDS;
}

void DisplayOptionsController::BeginKeepCountdown()
{
    keepPending = true;
    keepTimer = DISPLAY_KEEP_SECONDS;
}

GraphicsOptionsController::GraphicsOptionsController(Rml::Context *context_, std::string model_name)
    : UITemplateController(context_, std::move(model_name))
{
    if (modelConstructor)
        modelConstructor.Bind("render_preset", &renderPreset);
}

void GraphicsOptionsController::CycleRenderMode()
{
    const int presets = customExists ? 3 : 2;
    renderPreset = (renderPreset + 1) % presets;
    if (modelHandle)
        modelHandle.DirtyVariable("render_preset");
}
