/*
 * graphicsoptions.cpp -- the graphics sub-screen and the render preset of the whole game.
 */
#include "ui/screens/graphicsoptions.h"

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
