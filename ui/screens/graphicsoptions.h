/*
 * graphicsoptions.h -- the graphics sub-screen and the render preset of the whole game.
 *
 * Platform services: the UI library.
 */
#pragma once

#include "ui/uitemplatecontroller.h"

class GraphicsOptionsController : public UITemplateController {
public:
    GraphicsOptionsController(Rml::Context *context, std::string model_name);
    /* The next render preset: after two presets it wraps, after three when a custom
     * preset exists. Stored in the model as "render_preset". */
    void CycleRenderMode();
    int GetRenderPreset() const { return renderPreset; }
    void SetCustomPresetExists(bool exists) { customExists = exists; }

private:
    int renderPreset = 0;
    bool customExists = false;
};
