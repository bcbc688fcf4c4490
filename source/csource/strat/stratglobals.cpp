/*
 * stratglobals.cpp -- the strat system's shared state and the game's random numbers.
 */
#include "source/csource/strat/stratglobals.h"

#include <string.h>

vx_int32 PlayerControl[PLAYER_CONTROL_COUNT];
vx_int32 lives;
vx_int32 crystalCount;
vx_int32 crystalTotal;
vx_int32 plimmCount;
vx_int32 hasKey;
vx_int32 hasKey2;
vx_int32 colourCrystals;
vx_int32 PlayerPauseCount;
HeroAnimStateRecord HeroAnimState;
vx_int32 CodeSequenceCounter;
vx_int32 SecretRoundState[2];
vx_uint32 DarknessCounter;

#define RAND_MULTIPLIER 214013u
#define RAND_INCREMENT 2531011u

static vx_uint32 s_randState = 1;

void stSrand(vx_uint32 seed)
{
    s_randState = seed;
}

int stRand(void)
{
    s_randState = s_randState * RAND_MULTIPLIER + RAND_INCREMENT;
    return (int)((s_randState >> 16) & STRAT_RAND_MAX);
}

vx_uint32 stRandState(void)
{
    return s_randState;
}

void STRATGLOBALS_Reset(void)
{
    memset(PlayerControl, 0, sizeof PlayerControl);
    lives = crystalCount = crystalTotal = plimmCount = hasKey = hasKey2 = colourCrystals = 0;
    PlayerPauseCount = 0;
    memset(&HeroAnimState, 0, sizeof HeroAnimState);
    CodeSequenceCounter = 0;
    memset(SecretRoundState, 0, sizeof SecretRoundState);
    DarknessCounter = 0;
    s_randState = 1;
}
