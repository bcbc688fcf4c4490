/*
 * bonuscontentcontroller.h -- the bonus-content browser (screen 4). For now the screen is its document and its data
 * model "bonus_content" with the common bindings.
 *
 * Platform services: the UI library.
 */
#pragma once

#include "ui/screens/screencontroller.h"

class BonusContentUIController : public ScreenController {
public:
    /* Builds the model and loads "bonus_content.rml". */
    explicit BonusContentUIController(Rml::Context *context);
};
