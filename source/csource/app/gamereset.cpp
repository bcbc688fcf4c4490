/*
 * gamereset.cpp -- the whole game back to its program-start state.
 */
#include "source/csource/app/gamereset.h"

void GAME_ResetAll(void)
{
    /* The world and the strats first: their resets never reach into the platform, the
     * database or the input that the application core's reset closes. */
    GAME_ResetSoundModules();
    GAME_ResetStratModules();
    GAME_ResetWorldModules();
    GAME_ResetAppModules();
}
