/*
 * loadingcontroller.h -- the loading screen (screen 11): the turning icon and the loading text. For now the screen is its document and its data
 * model "loading" with the common bindings.
 *
 * Platform services: the UI library.
 */
#pragma once

#include "ui/screens/screencontroller.h"

class LoadingUIController : public ScreenController {
public:
    /* Builds the model and loads "loading.rml". */
    explicit LoadingUIController(Rml::Context *context);
};
