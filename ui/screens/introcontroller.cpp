/*
 * introcontroller.cpp -- the intro screen.
 */
#include "ui/screens/introcontroller.h"

IntroUIController::IntroUIController(Rml::Context *context_) : ScreenController(context_, "intro.rml", {}, "intro")
{
    Reload();
}
