/*
 * deadcontroller.h -- the game-over screen (screen 10). For now the screen is its document and its data
 * model "dead" with the common bindings.
 *
 * Platform services: the UI library.
 */
#pragma once

#include "ui/screens/screencontroller.h"

class DeadUIController : public ScreenController {
public:
    /* Builds the model and loads "dead.rml". */
    explicit DeadUIController(Rml::Context *context);
};
