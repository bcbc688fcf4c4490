/*
 * levelstate.h -- the running level's state that the rest of the game reads: the ticks
 * since the level started, the pause flag, and the level style of the loaded map.
 *
 * Level start and stop write it; the frame driver counts the ticks; the pause menu and
 * the continue screen set and clear the pause (through the game's calls, never from a
 * lower layer directly). Main thread only.
 */
#pragma once

#include "vorlex/core/fw/vxtypes.h"

/* 30 Hz ticks run since the level started (the frame driver adds one per tick). */
extern vx_uint32 LevelTickCount;
/* Non-zero while the pause menu or the continue screen holds the game; every level
 * start clears it. */
extern int GamePaused;
/* Level style (0..24) of the running map, which picks the material archive; -1 before
 * the first level. */
extern int CurrentStyle;

#define LEVEL_STYLE_NONE (-1) /* CurrentStyle before the first level */

/* Back to the state at program start (no level, not paused). */
void LEVEL_ResetState(void);
