/*
 * strattick.h -- what the per-tick strat processing keeps besides the pool: the two
 * collider lists the follow camera sweeps against, the countdown that holds back the
 * collider-first reordering after a level start, and the calls the tick makes into the
 * game world's collision, door check and the hero's swimming steering.
 *
 * The world calls are a table so that the tick runs (and is tested) before and without
 * the modules behind them: an entry left null is skipped. The game installs the real
 * ones at start-up; tests install recording fakes.
 *
 * Platform services: none. Main thread only.
 */
#pragma once

#include <stdio.h>

#include <string>
#include <vector>

#include "source/csource/strat/strat.h"

/* The physics constants of falling and rising (position units per tick). */
#define STRAT_FALL_ACCEL 8          /* added every tick after the quarter */
#define STRAT_FALL_MAX 576          /* terminal speed */
#define STRAT_RISE_SLOW_BAND 699    /* height left at which the rise slows down */
#define STRAT_RISE_CONTROL_BAND 1399 /* height left at which releasing jump halves the speed */
#define STRAT_REORDER_HOLD 5        /* ticks without the collider-first reordering */
#define STRAT_PLATFORM_REACH 2048   /* a carrier moving farther in a tick drops its riders */
#define STRAT_PAD_JUMP 0x10u        /* the jump bit of the held pad word */

/* Level styles on which the hero swims (and falls a sixteenth as fast). */
#define STRAT_STYLE_WATER 1
#define STRAT_STYLE_WATER2 11

/* Trigger types. */
#define STRAT_TRIGGER_FAR 0
#define STRAT_TRIGGER_HIT 1
#define STRAT_TRIGGER_TIMER 2
#define STRAT_TRIGGER_NEAR 6
#define STRAT_TRIGGER_ANIM_EVENT 7
#define STRAT_TRIGGER_TOP 8
#define STRAT_TRIGGER_LANDED 9
#define STRAT_TRIGGER_USER 10
#define STRAT_TRIGGER_WALL 11

/* Contact bits. */
#define STRAT_CONTACT_FLOOR_MASK 0x3u
#define STRAT_CONTACT_ON_MAP 1u     /* floor kind: the map's polygon */
#define STRAT_CONTACT_ON_STRAT 2u   /* floor kind: a strat's polygon */
#define STRAT_CONTACT_WALLS 0xcu
#define STRAT_COLLFLAG_CEILING 0x100u
#define STRAT_FLOOR_DOOR 0x80u      /* floor attribute: a door cell */
#define STRAT_FLOOR2_HANDLE 5       /* second floor attribute: hanging from a platform */

/* The game-world calls of the tick; null entries are skipped. */
typedef struct StratWorldCalls {
    void (*updatePlayerDistances)(void);
    void (*playerVsObjects)(void);
    void (*updateFloor)(Strat *s);
    void (*moveObject)(Strat *s);
    /* updateFloor then moveObject in one call, for a strat that takes both (either
     * alone runs when this is null). */
    void (*updateFloorAndMove)(Strat *s);
    void (*doorCheck)(Strat *player);
    void (*clearCurrentDoor)(void);
    void (*swimSteering)(Strat *player);
    int (*isDoorStrat)(const char *name); /* 1 when the name is one of the door strats */
    void (*onStratHit)(Strat *s);         /* the boss trackers */
} StratWorldCalls;
extern StratWorldCalls StratWorld;
/* Fills the collision entries of StratWorld from the game world's collision, against
 * the running level's track set and map, and the door-strat test from the
 * high-definition assets' door names (stratworld.cpp). */
void STRAT_InstallWorldCalls(void);

extern std::vector<Strat *> StratDoorColliders;
extern std::vector<Strat *> StratPolygonColliders;
extern vx_int32 StratReorderCountdown;

/* Reorders the active list in place, stably: b ends in front of a when before(b, a)
 * holds, strats for which neither holds keep their order. */
void stSortActiveList(int (*before)(const Strat *b, const Strat *a));

/* The tick's steps that others call too. */
void stUpdateCollision(Strat *s);
/* Advances the strat's animation by one tick (root motion, events, eyes). */
void stAdvanceAnim(Strat *s);
/* Fires every trigger of the strat whose condition holds this tick. */
void stRunTriggers(Strat *s);
/* The rise and the fall of one tick. */
void stApplyGravity(Strat *s);

/* The active list as one line (tick count, each strat's name, place and state) and
 * printed with a line break, for following a level tick by tick (stratdebug.cpp). */
std::string stActiveListText(void);
void stPrintActiveList(FILE *out);
/* A 64-bit digest of the strats' state: every active strat in list order (its place in
 * the pool, name, program counter, flags, pose, matrix, motion, animation, collision
 * memory, triggers, variables and links, and its interpolation nodes bit for bit), the
 * global variables, the random generator, the map's waypoints and the collection
 * counters. Two builds that run the same ticks from the same start give the same value,
 * which tells that a change to the tick left its results alone (stratdebug.cpp). */
vx_uint64 stWorldChecksum(void);

/* The tick's own state back to the start (lists emptied, countdown 0, no world calls). */
void STRATTICK_Reset(void);

/* ---- the level's strats ---- */

/* Sets up a level's strats (the hero first when withHero), rolling back what the
 * previous set-up loaded unless keep. */
void stSetupLevel(struct LevelMap *map, int withHero, int keep);
void stSolveLevel(struct LevelMap *map, int withHero, int keep);
void stCreateLevelStrats(struct LevelMap *map, int withHero);
/* Rebuilds the level's strats in the pool: removed and collected objects stay out. */
void stRestartStrategies(struct LevelMap *map);
/* The hero's strat name for a level style. */
const char *stHeroName(int style);
/* The preloaded programs (program null when not loaded). */
extern StratEntry StratCrystalSparkEntry, StratPickUpScatterEntry, StratDeathFxEntry;
extern struct ModelSet *StratPreloadedCrystal, *StratPreloadedHero;
/* The level set-up's state back to the start. */
void STRATLEVEL_Reset(void);
