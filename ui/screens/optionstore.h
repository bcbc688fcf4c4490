/*
 * optionstore.h -- what the option sub-screens share: the live option block and config
 * record (the game's, through the link; without one a zeroed record of the UI's own, so
 * the sub-screens run in tests and tools without a game), the key of an edit event, the
 * pre-fade that every modal pushes, and the global save.
 *
 * Platform services: the game link (uilink.h); the renderer's pre-fade stack.
 */
#pragma once

#include <RmlUi/Core.h>

#include "source/csource/app/config.h"
#include "source/csource/app/save.h"

/* The library's key identifiers the option rows step by. */
#define OPTION_KEY_LEFT 90
#define OPTION_KEY_RIGHT 92

namespace UI {

OptionBlock &LiveOptionBlock();
GameConfig &LiveGameConfig();
/* The event's "key_identifier" (0 when absent). */
int EventKey(const Rml::Event &event);
/* -1 for Left, +1 for Right, 0 for any other key. */
int EventStep(const Rml::Event &event);
/* Writes the option block and config.ini through the game; false without a game or when
 * the write failed (the game logs it). */
bool SaveGlobalData();
/* The dim behind a dialog: RGBA (0, 0, 0, 0.75) pushed, and popped again. */
void PushDialogFade();
void PopDialogFade();

} // namespace UI
