/*
 * optioncontrollers.cpp -- the option sub-screens.
 */
#include "ui/screens/optioncontrollers.h"

ShowControlsController::ShowControlsController(Rml::Context *context_, std::string model_name)
    : UITemplateController(context_, std::move(model_name))
{
}

DebugOptionsController::DebugOptionsController(Rml::Context *context_, std::string model_name)
    : UITemplateController(context_, std::move(model_name))
{
}

ScrollReaderController::ScrollReaderController(Rml::Context *context_, std::string model_name, std::string text_file)
    : UITemplateController(context_, std::move(model_name)), textFile(std::move(text_file))
{
}
