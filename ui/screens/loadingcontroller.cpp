/*
 * loadingcontroller.cpp -- the loading screen.
 */
#include "ui/screens/loadingcontroller.h"

LoadingUIController::LoadingUIController(Rml::Context *context_) : ScreenController(context_, "loading.rml", {}, "loading")
{
    Reload();
}
