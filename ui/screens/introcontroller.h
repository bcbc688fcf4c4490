/*
 * introcontroller.h -- the intro screen (screen 7) over the opening cut-scene. For now the screen is its document and its data
 * model "intro" with the common bindings.
 *
 * Platform services: the UI library.
 */
#pragma once

#include "ui/screens/screencontroller.h"

class IntroUIController : public ScreenController {
public:
    /* Builds the model and loads "intro.rml". */
    explicit IntroUIController(Rml::Context *context);
};
