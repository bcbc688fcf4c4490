/*
 * controlsoptions.h -- the controls sub-screen: the control layout (drawn by the owner's
 * document) and the two camera-invert settings, stepped by Left and Right. A change
 * takes effect at once through the game link; leaving the sub-screen writes the option
 * block. While shown, the 3D view behind the menu is darkened by a pre-fade colour.
 *
 * Platform services: the UI library; the renderer's pre-fade stack; the game link.
 */
#pragma once

#include "ui/uitemplatecontroller.h"

class ShowControlsController : public UITemplateController {
public:
    ShowControlsController(Rml::Context *context, std::string model_name);
};
