/*
 * gameplaycmd.cpp -- the gameplay families' registrations and resets.
 */
#include "source/csource/strat/gameplaycmd.h"

#include "source/csource/strat/boss.h"
#include "source/csource/strat/collect.h"
#include "source/csource/strat/levelend.h"
#include "source/csource/strat/player.h"
#include "source/csource/strat/stratvm.h"

void stRegisterGameplayCommands(void)
{
    stRegisterPlayerCommands();
    stRegisterCollectCommands();
    stRegisterWaypointCommands();
    stRegisterCameraCommands();
    stRegisterLevelCommands();
}

void GAMEPLAY_ResetModules(void)
{
    PLAYER_Reset();
    COLLECT_Reset();
    BOSS_Reset();
    LEVELEND_Reset();
}
