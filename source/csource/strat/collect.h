/*
 * collect.h -- the collectable commands: keys, pickups (crystals, rescued creatures,
 * lives), the floating crystal from its set-up through its collection to its shrink,
 * the scatter of the carried crystals when the hero is hurt, the jigsaw pieces, the
 * coloured-crystal display and the start of the end-of-level tally.
 *
 * The counters themselves are shared state (stratglobals.h); their caps are here:
 * crystals added as pickups stop at 99 (a touched crystal counts without limit), rescued
 * creatures at 6, lives at 999.
 *
 * Every count that changes is shown on the heads-up panel at once. The level's
 * achievement record (LevelAchievementFlags, app/achievements.h), which the level end
 * reads, is kept here: the hero hit, a crystal collected, the creatures rescued (a
 * creature taken back by stRemovePlimm and an enemy's death are marked by their own
 * commands).
 * The panel, the tally and the achievements are reached through StratPanel, a table of calls that the game
 * fills with the real ones (by default the modules' entries in gameplay.h) and tests
 * replace with recording fakes; a null entry is skipped.
 *
 * Platform services, all in one place: the panel, tally and achievements (StratPanel),
 * the sound calls of the strat machine (StratSound) with the preloaded "CRYS" effect's
 * slot (sound/gamesound.h), the option block's challenge flags (app/save.h), the level
 * state (world/levelstate.h) and the preloaded crystal model and programs (strattick.h).
 * Main thread only.
 */
#pragma once

#include "source/csource/strat/strat.h"
#include "vorlex/core/fw/vxtypes.h"

/* Caps of the counters. */
#define COLLECT_CRYSTAL_PICKUP_MAX 99
#define COLLECT_PLIMM_MAX 6
#define COLLECT_LIVES_MAX 999
#define COLLECT_JIGSAW_PIECES 8
#define COLLECT_SCATTER_MAX 10  /* crystals thrown out when the hero is hurt */

/* stAddPickup kinds. */
#define PICKUP_CRYSTAL 1
#define PICKUP_PLIMM 2
#define PICKUP_LIFE 3

/* The crystal strat's parameter slots. */
#define CRYSTAL_PARAM_HEIGHT 0 /* placed height (16.16 script distance), 0 = on the floor */
#define CRYSTAL_PARAM_BOB 1    /* bob counter 0..19, then the shrink counter */
#define CRYSTAL_PARAM_SPARK 2  /* ticks to the next spark */
#define CRYSTAL_RADIUS 320
#define CRYSTAL_FLOAT_HEIGHT 451 /* above the floor when placed without a height */
#define CRYSTAL_BOB_STEP 12
#define CRYSTAL_SOUND_VOLUME 90

/* The challenge sub-levels whose creatures count toward "desertChallenge". */
#define COLLECT_CHALLENGE_COUNT 6

/* What the collectables call of the panel, the tally and the achievements. */
typedef struct StratPanelCalls {
    void (*showCrystals)(void);
    void (*showPlimms)(void);
    void (*showLives)(void);
    void (*showKeys)(void);
    void (*showColourCrystals)(void);
    void (*hideColourCrystals)(void);
    int (*panelExists)(void);
    void (*tallyStart)(void);
    void (*setAchievement)(const char *id, vx_int32 value);
} StratPanelCalls;
extern StratPanelCalls StratPanel;

/* Registers the collectable commands. */
void stRegisterCollectCommands(void);
/* The table back to the game's entries. */
void COLLECT_Reset(void);
