/*
 * democontroller.h -- the demo screen over a recorded demo (screen 2). For now the screen is its document and its data
 * model "demo" with the common bindings.
 *
 * Platform services: the UI library.
 */
#pragma once

#include "ui/screens/screencontroller.h"

class DemoUIController : public ScreenController {
public:
    /* Builds the model and loads "demo.rml". */
    explicit DemoUIController(Rml::Context *context);
};
