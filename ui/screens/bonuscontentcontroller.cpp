/*
 * bonuscontentcontroller.cpp -- the bonus-content browser.
 */
#include "ui/screens/bonuscontentcontroller.h"

BonusContentUIController::BonusContentUIController(Rml::Context *context_) : ScreenController(context_, "bonus_content.rml", {}, "bonus_content")
{
    Reload();
}
