/*
 * soundreset.cpp -- the reset list of the game's sound interface: one call per module
 * with state (see app/gamereset.h for what a reset does and how to add one).
 */
#include "source/csource/app/gamereset.h"
#include "source/csource/sound/gamesound.h"

void GAME_ResetSoundModules(void)
{
    AUDIO_Reset();
}
