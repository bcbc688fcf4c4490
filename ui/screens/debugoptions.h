/*
 * debugoptions.h -- the debug options sub-screen: developer settings, each a row with its
 * current value, stepped by Left and Right.
 *
 * Platform services: the UI library.
 */
#pragma once

#include "ui/uitemplatecontroller.h"

class DebugOptionsController : public UITemplateController {
public:
    DebugOptionsController(Rml::Context *context, std::string model_name);
};
