/*
 * audiooptions.h -- the audio sub-screen: music, effects and ambience volumes.
 *
 * Platform services: the UI library.
 */
#pragma once

#include "ui/uitemplatecontroller.h"

class AudioOptionsController : public UITemplateController {
public:
    AudioOptionsController(Rml::Context *context, std::string model_name);
};
