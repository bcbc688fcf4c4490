/*
 * continuecontroller.cpp -- the continue screen.
 */
#include "ui/screens/continuecontroller.h"

ContinueUIController::ContinueUIController(Rml::Context *context_) : ScreenController(context_, "continue.rml", {}, "continue")
{
    Reload();
}
