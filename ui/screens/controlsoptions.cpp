/*
 * controlsoptions.cpp -- the controls sub-screen.
 */
#include "ui/screens/controlsoptions.h"

ShowControlsController::ShowControlsController(Rml::Context *context_, std::string model_name)
    : UITemplateController(context_, std::move(model_name))
{
}
