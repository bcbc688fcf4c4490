/*
 * camera_internal.h -- what the legacy camera's files share: the game link's answers
 * with their defaults, the rig's partial resets, and the strat fields the camera reads.
 */
#pragma once

#include "source/csource/world/camera.h"


/* A camera map entry for a piece whose model has no behaviour byte. */
#define CAMERA_NO_MODEL 0xFFFF
/* The four direction bits of the held pad word (up, left, down, right). */
#define CAMERA_PAD_DIRECTIONS 0xF0000u

/* The game link's answers (defaults without a link). */
struct Strat *CAMERA_Player(void);
int CAMERA_PlayerPaused(void);
int CAMERA_RecentreAnim(void);
int CAMERA_IslandLevel(void);
int CAMERA_GameState(void);
/* The current level style. */
int CAMERA_LevelStyle(void);
/* Level styles 1 and 11. */
int CAMERA_IsWaterStyle(void);

/* Swing and velocity values to 0. */
void CAMERA_ClearEasing(void);
/* The seven hints to none. */
void CAMERA_ClearProbes(void);
