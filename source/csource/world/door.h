/*
 * door.h -- doors: cells of a level map that lead to another sub-level of the world or
 * to another world, the player's start at a door, and the transitions they request.
 *
 * At a level start the player is placed at a door: the map's first door on a fresh
 * world (DOOR_FindFirst), or the door that links back to the map the player came from
 * (DOOR_FindLinked). During play the strat tick calls DOOR_CheckPlayerOnDoor for the
 * player while it stands on the ground and no transition is pending; a door under the
 * player sets LevelTransition (levelstate.h) and the world and sub-level to go to, and
 * the game procedure fades out and starts the level again.
 *
 * The door state outlives level starts: PreviousDoorLink is written when the player
 * leaves a map and read by the search in the next one. CurrentDoor points into a map
 * of the game arena; the level start forgets it whenever that arena is rolled back.
 *
 * Platform services: none (the map's height scale from levelmap.h, the 4.12 sine and
 * cosine from gamemath.h, the log). Main thread only.
 */
#pragma once

#include "formats/levelmap.h"
#include "vorlex/core/fw/vxtypes.h"

struct Strat;

#define DOOR_F_CONDITIONAL 0x2 /* needs the riding bit; waits ten ticks into a water map */
#define DOOR_F_RAISED 0x4      /* the player arrives seven piece steps higher */
#define DOOR_F_FIRST 0x8       /* the map's start; flags of exactly 8 never trigger */
#define DOOR_F_OTHER_WORLD 0x10

#define DOOR_WATER_WAIT_TICKS 10 /* ticks on a conditional door into a water map */
#define DOOR_START_AHEAD 6144    /* the start lies 1.5 units ahead of the door */

/* Link id, world and sub-level of the door through which the player left a map. */
typedef struct DoorLink {
    vx_int32 link;
    vx_int32 world;
    vx_int32 subLevel;
} DoorLink;

extern const MapDoor *CurrentDoor;  /* the arrival door; null when none */
extern const MapDoor *StartDoor;    /* CurrentDoor as the last search left it */
extern vx_int32 CurrentDoorFlags;
extern vx_int32 DoorsFound;         /* doors found by the last search (0 or 1) */
extern vx_int32 DoorPosition[3];    /* the arrival door (20.12), read by the player strat */
extern vx_int32 StartPosition[3];   /* where the player starts */
extern vx_uint16 StartAngles[3];    /* and facing where (12-bit) */
extern DoorLink PreviousDoorLink;
extern vx_int32 DoorWaitTicks;
extern vx_uint8 ArrivalDoorRaised;  /* the door on the other side is raised */
/* StartAtFirstDoor is DoorState.firstDoorArrival (levelstate.h): 1 after DOOR_FindFirst
 * found a door, 0 after DOOR_FindLinked found one. */

/* Places the player at the map's first door (a door with DOOR_F_FIRST). */
void DOOR_FindFirst(const LevelMap *map);
/* Places the player at the door linked to PreviousDoorLink. */
void DOOR_FindLinked(const LevelMap *map);
/* Once per tick for the player standing on the ground while no transition is pending:
 * a door under the player may set LevelTransition, CurrentWorld and CurrentSubLevel. */
void DOOR_CheckPlayerOnDoor(struct Strat *player);
/* During a same-world transition, 1 when the door of the new sub-level that links back
 * to the previous map is raised, else 0. */
int DOOR_IsLinkedDoorHigh(void);
/* Forgets the arrival door (the level start on a world load). */
void DOOR_ForgetCurrent(void);
/* The strat tick's call while the player is off the ground. */
void DOOR_ClearCurrent(void);
/* The door state back to program start. */
void DOOR_Reset(void);
