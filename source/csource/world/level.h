/*
 * level.h -- level start and stop: a (world, sub-level) pair turned into a playable
 * scene, and everything of the running level freed again; the new-game and restart
 * operations and the two operations on the entered-code flags.
 *
 * LEVEL_Start (worldcalls.h) runs in four modes: a named map (world 1024, the file of
 * "-map"), the island map (sub-level 1024: "MP100_%02d.MAP" of the world's island), the
 * front-end scene (sub-level 2048: "MP%03d_00.MAP" of world + 90) and a level of a world
 * (every sub-level's map read on a world load, none on a sub-level change). It tears
 * down the previous level, reads the maps, places the player at a door (door.h),
 * creates the strats, camera, track set, scene actors and lights, starts ambience,
 * music and the fade in, and runs the strats ten ticks so that the first frame shows a
 * settled world.
 *
 * Worlds are numbered by island and level: the tens digit is the island, a new game
 * starts in world 10. A world has 1 to 64 sub-levels, as the game database counts them;
 * a larger count is bounded by the 64 map slots.
 *
 * Memory: the game arena is rolled back to WorldMark on a world load (dropping every map
 * and set of the previous world) or to MapsMark on a style change inside the world
 * (keeping the maps); the level arena is reset at every start.
 *
 * Platform services, all in one place: the game and level arenas (worldservices.h), the
 * game database's sub-level count, the renderer's level environment, ambient and asset
 * generations, the sound interface's level reset, ambience and music, the UI's panel
 * hide, the game-state number and request (gamestate.h). Main thread only.
 */
#pragma once

#include "vorlex/core/fw/vxtypes.h"

/* LevelTickCount, read by the pad reader for demos and by the player code. */
vx_uint32 LEVEL_GetTickCount(void);
/* The scene reset of the level start (scene hidden, fade made black, texts destroyed,
 * scene shown) as a function of its own. */
void LEVEL_ResetScene(void);
/* A new game: world 10, sub-level 0, three lives, progress and control words cleared. */
void LEVEL_NewGame(void);
/* With the all-levels code flag: every level word marked done, every control word set,
 * each locked secret level opened. */
void PROGRESS_ApplyCodeFlags(void);
/* 1 when the maps archive holds the island map of a world's island (world 20 and 23 are
 * both on island 2). */
int LEVEL_IslandMapExists(int world);
/* 1 when a player can play the level: the database lists its maps, the maps archive
 * holds the first, and it is no room made for a recorded demo alone. Where it is 0 the
 * island refuses Play and play after a level is not sent there. */
int LEVEL_IsPlayable(int level);
/* The level arena: reset, and a zeroed block (null when it does not fit). */
void LEVEL_ResetArena(void);
void *LEVEL_Alloc(size_t size);
/* The level start's state back to program start (tests). */
void LEVEL_Reset(void);
