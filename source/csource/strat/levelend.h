/*
 * levelend.h -- the level-end and transition commands as the rest of the game reaches
 * them: the calls they make into the boss trackers, the achievements, the tally and the
 * panel (a table, so that tests can record them), and the advance to the next level.
 *
 * Platform services: the game database's sub-level count (the hero's death restores the
 * pickups of every sub-level of the world). Main thread only.
 */
#pragma once

struct Strat;

typedef struct StratLevelCalls {
    void (*bossLevelEnd)(struct Strat *strat); /* the boss trackers hear the level end */
    int (*evaluateLevelEnd)(void);             /* the level-end achievement rules */
    void (*tallyStart)(void);
    void (*plimmsOn)(void);                    /* the creature counter shown */
    void (*plimmsOff)(void);
} StratLevelCalls;
extern StratLevelCalls StratLevel;

/* Moves the level index on from a finished level: past an island's secret level when
 * the three levels before its first boss rescued 17 creatures or fewer, and not past
 * index 39 until every jigsaw piece is held; the world becomes the level's and the
 * sub-level 0. 0 (logged, nothing changed) when the index has no next level. */
int STRAT_AdvanceLevel(void);

/* The hero's death as the game counts it: a life taken (none below 0), the world's pickups
 * back, the crystals gone, and the level to restart at its start door. Nothing when a
 * transition is already pending. */
void STRAT_HeroDied(void);

/* Registers the commands (run by stBuildCommandTable). */
void stRegisterLevelCommands(void);
/* The calls back to the game's own. */
void LEVELEND_Reset(void);
