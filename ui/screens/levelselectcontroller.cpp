/*
 * levelselectcontroller.cpp -- the level-select screen on the island.
 */
#include "ui/screens/levelselectcontroller.h"

LevelSelectUIController::LevelSelectUIController(Rml::Context *context_) : ScreenController(context_, "level_select.rml", {}, "level_select")
{
    Reload();
}
