/*
 * passwordentry.h -- the title screen's password panel: 15 symbols typed with the four
 * direction keys, deleted and cleared, and handed to the game's password decoder on the
 * fifteenth.
 *
 * Platform services: the UI library.
 */
#pragma once

#include <RmlUi/Core.h>

/* Places of a password. */
#define PASSWORD_ENTRY_LENGTH 15

class PasswordEntry {
public:
    /* The places as the document shows them: 1..4 a symbol, 0 a deleted place, -1 after
     * a clear. */
    const int *GetPlaces() const { return places; }
    int GetCursor() const { return cursor; }

private:
    int places[PASSWORD_ENTRY_LENGTH] = {};
    int cursor = 0;
};
