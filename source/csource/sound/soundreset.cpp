/*
 * soundreset.cpp -- the reset list of the game's sound interface: one call per module
 * with state (see app/gamereset.h for what a reset does and how to add one). The AUDIO_
 * layer's reset joins it when that layer replaces its stand-in.
 */
#include "source/csource/app/gamereset.h"

void GAME_ResetSoundModules(void)
{
}
