/*
 * deadcontroller.cpp -- the game-over screen.
 */
#include "ui/screens/deadcontroller.h"

DeadUIController::DeadUIController(Rml::Context *context_) : ScreenController(context_, "dead.rml", {}, "dead")
{
    Reload();
}
