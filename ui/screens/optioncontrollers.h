/*
 * optioncontrollers.h -- the option sub-screens the title and in-game screens embed:
 * controls, audio, display, graphics and debug options, and the licence reader, each in
 * its own header. Each owns its data model.
 *
 * Platform services: the UI library.
 */
#pragma once

#include "ui/screens/audiooptions.h"
#include "ui/screens/controlsoptions.h"
#include "ui/screens/debugoptions.h"
#include "ui/screens/displayoptions.h"
#include "ui/screens/graphicsoptions.h"
#include "ui/screens/scrollreader.h"
