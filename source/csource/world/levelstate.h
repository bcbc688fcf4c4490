/*
 * levelstate.h -- the running level's state that the rest of the game reads: the ticks
 * since the level started, the pause flag, the level style of the loaded map, the
 * current map and the loaded maps of the world, the world, sub-level and level index,
 * the level kind and theme, the level transition requested during a tick, the door
 * state that strat programs read, and the island camera's arrival flag.
 *
 * Level start and stop write it; the frame driver counts the ticks; the pause menu and
 * the continue screen set and clear the pause (through the game's calls, never from a
 * lower layer directly); strat commands request transitions. Main thread only.
 */
#pragma once

#include "vorlex/core/fw/vxtypes.h"

struct LevelMap;

/* 30 Hz ticks run since the level started (the frame driver adds one per tick). */
extern vx_uint32 LevelTickCount;
/* Non-zero while the pause menu or the continue screen holds the game; every level
 * start clears it. */
extern int GamePaused;
/* Level style (0..24) of the running map, which picks the material archive; -1 before
 * the first level. */
extern int CurrentStyle;

#define LEVEL_STYLE_NONE (-1) /* CurrentStyle before the first level */

#define LEVEL_MAP_SLOTS 64

/* Header values of a level map (LevelMap.value) that the strats read. */
#define LEVEL_VALUE_RESOURCE_MASK 0 /* the level's resource mask */
#define LEVEL_VALUE_SWIM_VARIANT 4  /* the hero's swimming-variant number, 0 for none */

/* Level kinds. */
#define LEVEL_KIND_NORMAL 1
#define LEVEL_KIND_SPECIAL 2 /* the secret round and the title scene: strats play no sound */

/* Level transitions requested by strat commands, acted on after the tick. */
#define LEVEL_TRANSITION_NONE 0
#define LEVEL_TRANSITION_DIED 1
#define LEVEL_TRANSITION_SUBLEVEL 2
#define LEVEL_TRANSITION_NEXT 3
#define LEVEL_TRANSITION_END 4
#define LEVEL_TRANSITION_WORLD 5

extern struct LevelMap *CurrentLevelMap;              /* null when no map is loaded */
extern struct LevelMap *LevelMaps[LEVEL_MAP_SLOTS];   /* by sub-level */
extern vx_int32 CurrentWorld;
extern vx_int32 CurrentSubLevel;
extern vx_int32 CurrentLevelIndex;
extern vx_int32 LevelKind;
extern vx_int32 LevelTheme;                           /* -1 before any level */
extern vx_int32 LevelTransition;
extern vx_int32 DeathEffectSeen;                      /* a "DeathFX" strat was freed */
extern vx_int32 IslandOrbitArrived;

/* What the strats read and write of the doors. */
typedef struct DoorStateRecord {
    vx_int32 entryDoorFlags;   /* flags of the door the hero entered by: 0x1 walk out, 0x2 jump out */
    vx_int32 doorValue;        /* stored by the door check for the door cell under the player */
    vx_int32 firstDoorArrival; /* the player started at the map's first door (read once) */
} DoorStateRecord;
extern DoorStateRecord DoorState;
#define DOOR_ENTRY_WALK 0x1
#define DOOR_ENTRY_JUMP 0x2

/* Back to the state at program start (no level, not paused). */
void LEVEL_ResetState(void);
