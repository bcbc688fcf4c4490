/*
 * stratworld.cpp -- the game world's collision as the strat tick calls it: every strat's
 * distance to the player, the player's touches, and a strat's floor and wall passes
 * against the running level's track set and map (none while no map is loaded); and the
 * high-definition assets' door names, which make a strat a door collider.
 */
#include "formats/modelset.h"
#include "render/hdassetnames.h"
#include "source/csource/strat/strattick.h"
#include "source/csource/world/collision.h"
#include "source/csource/world/levelstate.h"

static void update_floor(Strat *s)
{
    if (CurrentLevelMap)
        COLL_UpdateFloor(s, &LevelTrackSet, CurrentLevelMap);
}

static void move_object(Strat *s)
{
    if (CurrentLevelMap)
        COLL_MoveObject(s, &LevelTrackSet, CurrentLevelMap);
}

static void update_floor_and_move(Strat *s)
{
    if (CurrentLevelMap)
        COLL_UpdateFloorAndMove(s, &LevelTrackSet, CurrentLevelMap);
}

void STRAT_InstallWorldCalls(void)
{
    StratWorld.updatePlayerDistances = COLL_UpdatePlayerDistances;
    StratWorld.playerVsObjects = COLL_PlayerVsObjects;
    StratWorld.updateFloor = update_floor;
    StratWorld.moveObject = move_object;
    StratWorld.updateFloorAndMove = update_floor_and_move;
    StratWorld.isDoorStrat = HDAssetsIsDoorStrat;
}
