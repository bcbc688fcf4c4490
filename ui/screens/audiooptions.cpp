/*
 * audiooptions.cpp -- the audio sub-screen: music, effects and ambience volumes.
 */
#include "ui/screens/audiooptions.h"

AudioOptionsController::AudioOptionsController(Rml::Context *context_, std::string model_name)
    : UITemplateController(context_, std::move(model_name))
{
}
