/*
 * gamesound_strat_standin.cpp -- the two calls of the game's sound interface that read
 * a strat's position, until the strat record's layout lands: a positioned effect plays
 * nothing (handle 0) and a move does nothing.
 */
#include "source/csource/sound/gamesound.h"

int AUDIO_PlaySfxAt(int slot, int volume, int unused, const struct Strat *strat)
{
    (void)slot;
    (void)volume;
    (void)unused;
    (void)strat;
    return g_soundContext ? 0 : -1;
}

void AUDIO_MoveSfx(int unused, int handle, const struct Strat *strat)
{
    (void)unused;
    (void)handle;
    (void)strat;
}
