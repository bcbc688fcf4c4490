/*
 * democontroller.cpp -- the demo screen over a recorded demo.
 */
#include "ui/screens/democontroller.h"

DemoUIController::DemoUIController(Rml::Context *context_) : ScreenController(context_, "demo.rml", {}, "demo")
{
    Reload();
}
