/*
 * levelselectcontroller.h -- the level-select screen on the island (screen 8). For now the screen is its document and its data
 * model "level_select" with the common bindings.
 *
 * Platform services: the UI library.
 */
#pragma once

#include "ui/screens/screencontroller.h"

class LevelSelectUIController : public ScreenController {
public:
    /* Builds the model and loads "level_select.rml". */
    explicit LevelSelectUIController(Rml::Context *context);
};
