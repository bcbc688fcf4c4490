/*
 * creditscontroller.cpp -- the credits screen.
 */
#include "ui/screens/creditscontroller.h"

CreditsUIController::CreditsUIController(Rml::Context *context_, std::string credits_file)
    : ScreenController(context_, "credits.rml", {}, "credits"), creditsFile(std::move(credits_file))
{
    Reload();
}
