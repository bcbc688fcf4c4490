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
#include "ui/uitemplatecontroller.h"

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
/* The same for a sub-screen where the player changed settings: when the game could not
 * write them, the sub-screen shows one line saying so (the settings stay in use as they
 * are); a later save that succeeds takes the line away. True when written, or when there
 * is no game to write to. */
bool SaveSettings(UITemplateController &screen);
/* The save a sub-screen makes as the player leaves it: true when the player may leave.
 * A save that fails keeps the player there the first time, with the line shown, so that
 * it is seen; the next leaving tries again and goes either way. */
bool SaveSettingsOnLeaving(UITemplateController &screen);
/* The dim behind a dialog: RGBA (0, 0, 0, 0.75) pushed, and popped again. */
void PushDialogFade();
void PopDialogFade();

} // namespace UI
