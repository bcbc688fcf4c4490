/*
 * gameproc.h -- the procedures of the game states (enter, leave and tick) and the level
 * requests that start play.
 *
 * The flow from start-up: GS_MIN plays the logo films (GS_FMV), which end in the intro;
 * the intro is reached through GS_LOADING, whose first completion runs the start-up
 * preload; the intro ends in the main menu, again through GS_LOADING. "-map NAME" skips
 * the films and the intro and goes to play.
 *
 * Platform services: none (the renderer's preload, the UI and sound through their
 * modules).
 */
#pragma once

#include "vorlex/core/fw/vxtypes.h"

/* The level to play (world x 10 + level; 1024 the named map) and its sub-level. */
extern int g_levelNumber;
extern int g_subLevel;
/* The next level start reloads the whole world. */
extern int g_worldReload;
/* The next island entry starts a new game. */
extern int g_resetProgress;
/* Play skips the boss introduction. */
extern int g_bossIntroSeen;
/* The map named with "-map" ("" when none). */
extern char g_namedMap[64];
/* The island's pending level-step count (the strats read it, and reading clears it). */
extern vx_int32 IslandLevelSteps;
/* Position of the game arena after the start-up preload. */
extern void *g_startupArenaMark;
/* The front-end scene's model sets, loaded once by the first completed loading. */
extern struct ModelSet g_frontendHeroSet;
extern struct ModelSet g_frontendRockSet;

void LogoProc(int state, int phase);
void DemoProc(int state, int phase);
void MainMenuProc(int state, int phase);
void BonusContentProc(int state, int phase);
void GameProc(int state, int phase);
void CreditsProc(int state, int phase);
void IntroProc(int state, int phase);
void IslandProc(int state, int phase);
void ContinueProc(int state, int phase);
void DeadProc(int state, int phase);
void LoadingProc(int state, int phase);
/* The frame function of every state without one of its own. */
void NullFrameProc(int state, float frameTime);

/* True for a map name that is a bare file name: not empty, no folder separator, no
 * "..", nothing but printable characters, shorter than g_namedMap. */
int IsSafeMapName(const char *name);
/* Starts play in a named map; refused (refusal sound) for a null name, in GS_INTRO, and
 * for a name that is not a bare file name (with a log line). */
void StartNamedMap(const char *name, int flag);

/* Resets the values above to their start (tests). */
void GameProcReset(void);
