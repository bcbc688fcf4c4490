/*
 * optioncontrollers.h -- the option sub-screens the title and in-game screens embed:
 * controls, audio, display, graphics and debug options, and the licence reader. Each
 * owns its data model; for now they hold only what the UI root asks of them (the
 * graphics preset that the select action cycles, the display keep timer).
 *
 * Platform services: the UI library.
 */
#pragma once

#include "ui/uitemplatecontroller.h"
#include "ui/screens/audiooptions.h"
#include "ui/screens/displayoptions.h"
#include "ui/screens/graphicsoptions.h"

class ShowControlsController : public UITemplateController {
public:
    ShowControlsController(Rml::Context *context, std::string model_name);
};

class DebugOptionsController : public UITemplateController {
public:
    DebugOptionsController(Rml::Context *context, std::string model_name);
};

class ScrollReaderController : public UITemplateController {
public:
    /* text_file: the text shown, under the UI folder. */
    ScrollReaderController(Rml::Context *context, std::string model_name, std::string text_file);
    const std::string &GetTextFile() const { return textFile; }

private:
    std::string textFile;
};
