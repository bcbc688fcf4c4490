/*
 * continuecontroller.h -- the continue screen (screen 9). For now the screen is its document and its data
 * model "continue" with the common bindings.
 *
 * Platform services: the UI library.
 */
#pragma once

#include "ui/screens/screencontroller.h"

class ContinueUIController : public ScreenController {
public:
    /* Builds the model and loads "continue.rml". */
    explicit ContinueUIController(Rml::Context *context);
};
