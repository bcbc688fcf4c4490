/*
 * gameplaycmd.cpp -- the gameplay families' registrations and resets.
 */
#include "source/csource/strat/gameplaycmd.h"

#include "source/csource/strat/boss.h"
#include "source/csource/strat/collect.h"
#include "source/csource/strat/player.h"

void stRegisterGameplayCommands(void)
{
    stRegisterPlayerCommands();
    stRegisterCollectCommands();
}

void GAMEPLAY_ResetModules(void)
{
    PLAYER_Reset();
    COLLECT_Reset();
    BOSS_Reset();
}
