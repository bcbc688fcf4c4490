/*
 * gameplay.h -- the gameplay services the frame driver and the state procedures call:
 * special effects, boss trackers, the secret-level check, the player-control reset, the
 * heads-up panel and the end-of-level tally.
 *
 * Each is defined by its module: specfx.cpp, boss.cpp, progress.cpp, playermove.cpp,
 * panel.cpp and tally.cpp, whose own headers declare the rest of each module.
 */
#pragma once

struct LevelMap;

/* Starts the level effect the map's header names (snow, fog, torches, lightning, dark). */
void SPECFX_Init(struct LevelMap *map);
/* Per-tick special effects (snow, torch flicker, lightning). */
void SPECFX_Update(void);
/* Per-tick update of every boss tracker (the tick length is not used). */
void BOSS_Update(float tickLength);
/* Every boss tracker hears that a level started (level number, sub-level). */
void BOSS_OnLevelStart(int level, int subLevel);
/* A strat is being freed: the trackers forget it. */
void BOSS_OnStratRemoved(struct Strat *strat);
/* Bits 0 and 1: the secret level of the current island's first or second group of five
 * levels became available. */
int PROGRESS_CheckSecretLevels(void);
/* Level-start reset of the player-control block and the pad flags. */
void PLAYER_ResetControl(void);
void PANEL_Init(void);
void PANEL_Free(void);
void PANEL_Update(void);
void PANEL_ShowAll(void);
/* One counter shown (slid in with its new value) as it changes. */
void PANEL_ShowCrystals(void);
void PANEL_ShowPlimms(void);
void PANEL_ShowLives(void);
void PANEL_ShowKeys(void);
void PANEL_ShowColourCrystals(void);
void PANEL_HideColourCrystals(void);
/* The creature counter shown at once, or put at its hidden place at once. */
void PANEL_PlimmsOn(void);
void PANEL_PlimmsOff(void);
/* 1 while the panel has been set up for the level. */
int PANEL_Exists(void);
void PANEL_HideAll(void);
/* The panel's horizontal offsets from the view's half width at the overlay (every aspect
 * change). */
void PANEL_SetExtents(float x);
void TALLY_Update(void);
void TALLY_Stop(void);
/* Starts the end-of-level tally (stLevelStats). */
void TALLY_Start(void);
/* 1 when no tally runs. */
int TALLY_IsIdle(void);
/* Removes the tally's pre-fade overlay; on every state switch. */
void TALLY_ClearOverlay(void);
