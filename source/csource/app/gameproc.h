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

/* The level to play (world x 10 + level; 1024 the named map) and its sub-level: the
 * level start's CurrentWorld and CurrentSubLevel (levelstate.h) under their names here. */
extern vx_int32 &g_levelNumber;
extern vx_int32 &g_subLevel;
/* The next level start reloads the whole world (the level start's WorldReload). */
extern vx_int32 &g_worldReload;
/* The next island entry starts a new game. */
extern int g_resetProgress;
/* Play skips the boss introduction. */
extern int g_bossIntroSeen;
/* The map named with "-map" ("" when none). */
extern char g_namedMap[64];
/* The island's pending level-step count (the strats read it, and reading clears it). */
extern vx_int32 IslandLevelSteps;
/* Position of the game arena after the start-up preload (the level start's WorldMark). */
extern void *&g_startupArenaMark;
/* The front-end scene's model sets, loaded once by the first completed loading. */
extern struct ModelSet g_frontendHeroSet;
extern struct ModelSet g_frontendRockSet;

/* In-game cut-scene of play: CUTSCENE_NONE, CUTSCENE_FINISHED, or the id playing. */
#define CUTSCENE_NONE (-1)
#define CUTSCENE_FINISHED (-2)
extern int g_cutsceneId;
/* Set when play sets up a level's intro cut-scene, cleared by the island: the in-game
 * screen shows its intro panel once while it is set. */
extern int LevelIntroStarted;
/* The cut-scene to play once the current level is finished (0 none). */
extern int g_pendingEndCutscene;
/* The next save writes the current slot and the achievements. */
extern int g_slotSaveDue;
/* 0 after the final boss's end cut-scene, 1 after the outro (the credits read it). */
extern int g_endingVariant;
/* Index 0..4 of the last demo played; -1 before the first. */
extern int g_lastDemo;

/* The level order (level numbers by level index). */
#define LEVEL_ORDER_COUNT 45
extern const vx_uint16 LevelOrder[LEVEL_ORDER_COUNT];
/* The recorded demos: level and sub-level. */
#define DEMO_COUNT 5
extern const int DemoLevels[DEMO_COUNT][2];
/* The level index after a finished boss level at index (more than 17 creatures rescued
 * in the three levels before it lead on to the next index). */
int NextLevelAfterBoss(int index);
/* Boss levels: intro and end cut-scene of a level number; 0 when it is no boss level
 * (intro -1 when it has none). */
int BossCutscenes(int level, int *intro, int *end);

/* Back to the level's start door after a life was lost, without reloading the level:
 * the strats made again from the map, the hero's control reset, the camera asked to
 * reset, the level settled and faded in. */
void RestartLevelInPlace(void);

void LogoProc(int state, int phase);
/* The film state GS_FMV. StartFMVPlayback queues the clips (names below the film folder,
 * ".ogv" appended), pauses the music, stores the state to follow and requests GS_FMV;
 * refused (logged) while a clip plays. Entering plays the list on the film screen through
 * a parallel 1 x 1 camera; entering without a list goes to the main menu. At the list's
 * end, or at a skip, the film sound stops, the music comes back and the stored state is
 * requested; the logo films' end (the intro follows) marks them seen, to be skipped from
 * then on. Leaving lets go of the films and gives the camera its perspective back. */
void StartFMVPlayback(const char *const *clips, int count, int nextState);
void FMVProc(int state, int phase);
void FMVUpdate(int state, float frameTime);
/* The state stored with the last list (GS_MIN before the first). */
int GetFMVNextState(void);
/* Stops the film sound and requests the stored state; that state, or 0 when no clip plays. */
int SkipFMVPlayback(void);
/* Pauses the current film (not the logo films) / plays it on. */
void PauseFMVPlayback(void);
void ResumeFMVPlayback(void);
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

/* Debug panel: play a level (refused in GS_INTRO, during an in-game cut-scene, above
 * level 999 or sub-level 99, or for a sub-level the database does not list). */
void WarpToLevel(int level, int subLevel, int flag);
/* Debug panel: play the current level again. */
void RestartLevel(void);
/* The island screen: the previous open level, and the next one. */
void IslandPrevLevel(void);
void IslandNextLevel(void);
/* Where IslandPrevLevel and IslandNextLevel would move the selection to (a level index),
 * or -1 where they refuse or do nothing: the island screen's arrows show these. */
int IslandPrevTarget(void);
int IslandNextTarget(void);
/* "%d:%s" world and short level name of a level number (a buffer the next call reuses). */
const char *GetLevelLabel(int level);
/* The save after a level: the current slot and the achievements when due, else the
 * option block. A slot save that fails stays due: the game in play keeps its progress,
 * ProgressNotSaved says so until a later save writes it, and the next SaveProgress (or
 * SaveProgressIfDue) tries again. */
int SaveProgress(void); /* 0, or -1 when the save file was not written (config.ini does not count) */
/* The option block into the save file and config.ini, for the option panels, to which
 * both are settings (SAVE_SaveGlobalData): 0, or -1 when either was not written. A new
 * game whose first save failed counts as saved once the save file is written. */
int SaveGlobalData(void);
/* Non-zero while the progress of the game in play could not be written to its slot, and
 * while a new game's first save has not been written. */
int ProgressNotSaved(void);
/* At quit: what could not be saved is tried once more (the slot save as it was to be
 * written, the new game's save), and the log says whether it was written. */
void SaveProgressAtQuit(void);
/* The slot save that failed, tried again now; nothing when no slot save is due. */
void SaveProgressIfDue(void);

/* Resets the values above to their start (tests). */
void GameProcReset(void);
