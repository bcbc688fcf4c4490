/*
 * gamestate.h -- the twelve game states: their table, the state switch and the frame
 * driver with its fixed 30 Hz ticks.
 *
 * SetGameState only records a request; UpdateGameState performs it at the end of a
 * main-loop pass, and only once the screen fade has finished, so every change happens
 * behind a fade. Until the start-up preload has finished every request except the film
 * state goes through GS_LOADING, and afterwards the requests for the states that load a
 * scene always do; GS_LOADING then enters the state that was asked for.
 *
 * GameFrame runs the current state once per rendered frame: its frame function, then
 * whole 1/30 s ticks out of the caller's time accumulator, then the world's per-frame
 * updates. Main thread only.
 *
 * Platform services: the standard error stream (an invalid state).
 */
#pragma once

#include "vorlex/core/fw/vxtypes.h"

enum {
    GS_MIN = 0,
    GS_FMV = 1,
    GS_DEMO = 2,
    GS_MAIN_MENU = 3,
    GS_BONUS_CONTENT = 4,
    GS_GAME = 5,
    GS_CREDITS = 6,
    GS_INTRO = 7,
    GS_ISLAND = 8,
    GS_CONTINUE = 9,
    GS_DEAD = 10,
    GS_LOADING = 11,
    GS_MAX = 12 /* the number of states, and "none" */
};

/* Phases of a state procedure. */
#define GAME_PHASE_ENTER 0
#define GAME_PHASE_LEAVE 1
#define GAME_PHASE_TICK 2

/* One logic tick, as the single-precision value used for comparing and subtracting. */
#define GAME_TICK_SECONDS 0.033333335f

typedef void GameStateProc(int state, int phase);
typedef void GameFrameProc(int state, float frameTime);

typedef struct GameStateEntry {
    GameStateProc *proc;
    GameFrameProc *frame;
} GameStateEntry;

/* The table, indexed by state. */
extern const GameStateEntry GameStateTable[GS_MAX];

/* Game flags: bit 0 while a level or the intro loads, bit 2 while the credits scene
 * loads, bit 3 while the island map reloads for a new world. */
extern vx_uint32 g_gameFlags;

int GetGameState(void);
int GetPrevGameState(void);
/* State switches so far (a state left and entered again counts too). */
vx_uint32 GetGameStateEntries(void);
/* The state waiting for the switch (GS_MAX when none) and the one GS_LOADING will enter. */
int GetRequestedGameState(void);
int GetDeferredGameState(void);
void SetDeferredGameState(int state);
/* The state finally asked for: the request, or the deferred state behind GS_LOADING. */
int GetFinalRequestedState(void);
int IsStartupPreloadDone(void);
void SetStartupPreloadDone(void);
int IsDemoState(void);
int IsTitleSceneState(void);
int IsCutsceneActive(void);
int IsIslandState(void);
/* A key or button that is not a modifier is down. */
int AnyKeyPressed(void);

/* Requests a switch to state 0..11 (through GS_LOADING where the rule says so). */
void SetGameState(int state);
/* Records a request exactly as given, without the loading detour (GS_LOADING uses it to
 * enter the deferred state). */
void SetGameStateDirect(int state);
/* Performs a pending switch once the fade has finished; end of every main-loop pass. */
void UpdateGameState(void);
/* Runs one frame of the current state; 1 when the whole frame ran, 0 when it stopped
 * early. Ticks run only when runTicks is non-zero. */
int GameFrame(int runTicks, float frameTime, float *accumulator);
/* One-time game set-up before the main loop. */
void GameInit(void);
/* The strat tick's calls into the game world (collision, doors, swimming, the boss
 * trackers), as GameInit installs them. */
void GameInstallStratCalls(void);

/* What was left in the tick accumulator after the last ticks (the interpolation time). */
float GetLeftoverTime(void);
/* Seconds played, restarting from 0 past an hour. */
double GetPlayTime(void);
/* The island world shown by GS_ISLAND. */
extern int g_islandWorldShown;

/* Back to the start: GS_MIN, nothing pending, no preload done, all values cleared. */
void GameStateReset(void);
