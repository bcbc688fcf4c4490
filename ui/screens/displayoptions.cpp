/*
 * displayoptions.cpp -- the display sub-screen, its apply, keep and revert.
 */
#include "ui/screens/displayoptions.h"

DisplayOptionsController::DisplayOptionsController(Rml::Context *context_, std::string model_name)
    : UITemplateController(context_, std::move(model_name))
{
}

void DisplayOptionsController::RestartKeepTimer()
{
    if (keepPending)
        keepTimer = DISPLAY_KEEP_SECONDS;
}

void DisplayOptionsController::BeginKeepCountdown()
{
    keepPending = true;
    keepTimer = DISPLAY_KEEP_SECONDS;
}
