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
/* The cut-scene player's skipRequested byte: set by the screens when the player skips
 * the intro, the game-over scene or an in-game cut-scene; the player clears it when it
 * acts on it. */
extern vx_uint8 CutsceneSkipRequested;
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

/* LevelTransition: the pending map change or level end, requested by doors and strat
 * commands during a tick and acted on by the game procedure after it. */
#define LEVEL_TRANSITION_NONE 0
#define LEVEL_TRANSITION_DIED 1     /* restart at the start door after a life was lost */
#define LEVEL_TRANSITION_SUBLEVEL 2 /* same world, another sub-level */
#define LEVEL_TRANSITION_NEXT 3     /* level done, or a door into another world */
#define LEVEL_TRANSITION_WORLD LEVEL_TRANSITION_NEXT
#define LEVEL_TRANSITION_END 4      /* a boss level ended */
#define LEVEL_TRANSITION_STYLE 5    /* same world, the water-like style changes */
#define LEVEL_TRANSITION_ISLAND 6   /* back to the island */

/* Special sub-level arguments of LEVEL_Start, and the world of a named map. */
#define LEVEL_SUB_ISLAND 1024
#define LEVEL_SUB_FRONTEND 2048
#define LEVEL_WORLD_NAMED 1024

/* Bits of the loading word (g_gameFlags, gamestate.h), non-zero while anything loads. */
#define LOADING_SCENE_RESET 0x1u
#define LOADING_LEVEL 0x2u
#define LOADING_CREDITS 0x4u
#define LOADING_ISLAND_CHANGE 0x8u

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

/* The level start's own state. */
extern vx_int32 WorldReload;          /* the next start reloads the whole world */
extern int LastStartState;            /* game state of the last start; GS_MAX at load */
extern vx_uint8 HandlesCreated;       /* the scene's group actors exist */
extern vx_uint8 TransitionFadeWait;   /* the game procedure waits for a fade */
extern float TitleCountdown;          /* title-scene countdown */
/* Per secret level of the island: 0 locked, 1 opened at this start, 2 open already or
 * not applicable. */
extern vx_int32 SecretLevelStates[2];
extern void *WorldMark;               /* game arena after the start-up preload */
extern void *MapsMark;                /* game arena after the maps of the world */
/* The level's track model set (its pieces' models and collision polygons). */
extern struct ModelSet LevelTrackSet;

/* Flags set by entered codes, the secrets menu and the debug overlay; each 0 or 1. Five
 * of them are the secret modes (progress.h); all levels is a debug switch only. */
#define CODE_FLAG_COUNT 6
#define CODE_FLAG_INVULNERABLE 0   /* the hero's player collision stays off: no touch hurts */
#define CODE_FLAG_ALL_CRYSTALS 1   /* all bonuses: the five coloured crystals held */
#define CODE_FLAG_ALL_LEVELS 2     /* every level open */
#define CODE_FLAG_INFINITE_LIVES 3 /* the last life lost comes back as three */
#define CODE_FLAG_ALL_KEYS 4       /* both keys held */
#define CODE_FLAG_FREELOOK 5       /* the free camera while paused */
extern vx_int32 EnteredCodeFlags[CODE_FLAG_COUNT];

/* Level-progress word bits (ProgressBlock words 0..59). */
#define PROGRESS_WORD_DONE 0x8000u
#define PROGRESS_WORD_WORLD5 0x4000u
#define PROGRESS_WORD_CREATURES 0x7FFFu
#define PROGRESS_LEVELS 60
#define PLAYER_CONTROL_WORDS 16
#define DOOR_ENTRY_WALK 0x1
#define DOOR_ENTRY_JUMP 0x2

/* Back to the state at program start (no level, not paused). */
void LEVEL_ResetState(void);
