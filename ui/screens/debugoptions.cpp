/*
 * debugoptions.cpp -- the debug options sub-screen.
 */
#include "ui/screens/debugoptions.h"

DebugOptionsController::DebugOptionsController(Rml::Context *context_, std::string model_name)
    : UITemplateController(context_, std::move(model_name))
{
}
