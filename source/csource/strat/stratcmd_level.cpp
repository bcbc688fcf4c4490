/*
 * stratcmd_level.cpp -- the level-end and transition commands: ending a boss level,
 * going on to the next level (after the tally, for a sub-level's end), changing to a
 * sub-level or another world, the hero's death, and the creature counter's panel.
 *
 * None of them loads anything: they set the world, sub-level and level index and the
 * transition state (levelstate.h) that the game procedure acts on after the tick.
 *
 * The level index and the sub-level come from program bytes and the save file, so both
 * are checked against their tables before use: a value outside them (negative ones
 * included) is logged and changes nothing.
 */
#include "source/csource/strat/levelend.h"

#include "formats/levelmap.h"
#include "source/csource/app/achievements.h"
#include "source/csource/app/gameproc.h"
#include "source/csource/app/tarqdb.h"
#include "source/csource/app/tarqmain.h"
#include "source/csource/strat/boss.h"
#include "source/csource/strat/gameplay.h"
#include "source/csource/strat/stratglobals.h"
#include "source/csource/strat/stratvm.h"
#include "source/csource/world/door.h"
#include "source/csource/world/levelstate.h"
#include "vorlex/core/fw/vxdiag.h"

#define LEVEL_BOSS_GROUP 3          /* index mod 10 of an island's first boss level */
#define LEVEL_BOSS_GROUP_LAST 39    /* the last index the boss rule looks at */
#define LEVEL_SECRET_CREATURES 17   /* at most this many in the three levels before: no secret level */
#define LEVEL_JIGSAW_GATE 39        /* the level that needs every jigsaw piece to go on */
#define LEVEL_JIGSAW_WORD 40        /* its progress word; bit 14 = all pieces */
#define SUBLEVEL_OPERAND_MAX 0x3fffff /* sub-level 63 in 16.16 */

static void boss_level_end(Strat *s)
{
    BOSS_OnLevelEnd(s);
}

static int evaluate_level_end(void)
{
    return ACHIEVEMENTS_EvaluateLevelEnd();
}

static const StratLevelCalls s_gameCalls = {boss_level_end, evaluate_level_end, TALLY_Start, PANEL_PlimmsOn,
                                            PANEL_PlimmsOff};
StratLevelCalls StratLevel = s_gameCalls;

void LEVELEND_Reset(void)
{
    StratLevel = s_gameCalls;
}

int STRAT_AdvanceLevel(void)
{
    vx_int32 a = CurrentLevelIndex;
    if (a < 0 || a >= LEVEL_ORDER_COUNT - 1) {
        VxLogWarning(STRAT_CATEGORY, "Level index %d has no next level, staying.", a);
        return 0;
    }
    if (a <= LEVEL_BOSS_GROUP_LAST && a % 10 == LEVEL_BOSS_GROUP) {
        int creatures = 0;
        for (int k = a - 3; k < a; k++)
            creatures += ProgressGetLevelWord(&g_progress, k) & PROGRESS_WORD_CREATURES;
        /* Too few creatures rescued: the secret level after the boss is skipped. */
        if (creatures <= LEVEL_SECRET_CREATURES)
            CurrentLevelIndex = ++a;
    }
    int gated = a == LEVEL_JIGSAW_GATE && !(ProgressGetLevelWord(&g_progress, LEVEL_JIGSAW_WORD) & PROGRESS_WORD_WORLD5);
    if (!gated)
        CurrentLevelIndex = ++a;
    CurrentWorld = LevelOrder[a];
    CurrentSubLevel = 0;
    return 1;
}

static void stEndLevel(Strat *s)
{
    s->pc++;
    StratLevel.bossLevelEnd(s);
    StratLevel.evaluateLevelEnd();
    LevelTransition = LEVEL_TRANSITION_END;
}

static void next_level(void)
{
    StratLevel.evaluateLevelEnd();
    LevelTransition = LEVEL_TRANSITION_NEXT;
    STRAT_AdvanceLevel();
}

static void stNextLevel(Strat *s)
{
    s->pc++;
    next_level();
}

static void stEndSubLevel(Strat *s)
{
    s->pc++;
    StratLevel.tallyStart();
    next_level();
}

static void stSetLevel(Strat *s)
{
    s->pc++;
    vx_int32 world = stEvaluate(s);
    vx_int32 sub = stEvaluate(s);
    if (s->flags & STRAT_F_KILLED)
        return;
    vx_int32 h = sub >> 16;
    if (sub < 0 || sub > SUBLEVEL_OPERAND_MAX || !LevelMaps[h]) {
        VxLogWarning(STRAT_CATEGORY, "%s: Sublevel %d out of range, ignoring...", s->name, h);
        PlayerPauseCount = 0;
        return;
    }
    PreviousDoorLink.world = CurrentWorld;
    PreviousDoorLink.subLevel = CurrentSubLevel;
    vx_int32 w = world >> 16;
    if (w == CurrentWorld) {
        PreviousDoorLink.link = 0;
        LevelTransition = LEVEL_TRANSITION_SUBLEVEL;
    } else {
        LevelTransition = LEVEL_TRANSITION_STYLE;
    }
    CurrentWorld = w;
    CurrentSubLevel = h;
    ArrivalDoorRaised = (vx_uint8)DOOR_IsLinkedDoorHigh();
}

/* The pickups of every sub-level of the world come back; a map named on the command line
 * is a world of its one map, which the database does not list. */
static void restore_pickups(void)
{
    int count = CurrentWorld == LEVEL_WORLD_NAMED ? 1
                : g_TarqDatabase                  ? TARQDB_GetSublevelCount(g_TarqDatabase, CurrentWorld)
                                                  : 0;
    for (int i = 0; i < count && i < LEVEL_MAP_SLOTS; i++) {
        LevelMap *map = LevelMaps[i];
        for (vx_uint32 k = 0; map && map->objects && k < map->objectCount; k++)
            map->objects[k].flags &= ~MAPOBJ_COLLECTED;
    }
}

static void stPlayerDead(Strat *s)
{
    s->pc++;
    STRAT_HeroDied();
}

void STRAT_HeroDied(void)
{
    if (LevelTransition != LEVEL_TRANSITION_NONE)
        return;
    if (lives != 0) {
        lives -= 1;
        restore_pickups();
    }
    LevelTransition = LEVEL_TRANSITION_DIED;
    CurrentDoor = StartDoor;
    crystalCount = 0;
}

/* A creature taken back is taken from the level's achievement count too, so the level end
 * neither records it in the level's word nor counts it towards "collectSix". */
static void stRemovePlimm(Strat *s)
{
    s->pc++;
    if (plimmCount != 0)
        plimmCount -= 1;
    if (LevelAchievementFlags.creatures != 0)
        LevelAchievementFlags.creatures -= 1;
}

static void stPlimmON(Strat *s)
{
    s->pc++;
    StratLevel.plimmsOn();
}

static void stPlimmOFF(Strat *s)
{
    s->pc++;
    StratLevel.plimmsOff();
}

void stRegisterLevelCommands(void)
{
    static const struct {
        int opcode;
        StratCommand *handler;
    } commands[] = {
        {0x60, stSetLevel},    {0x9f, stEndLevel}, {0xaa, stPlayerDead}, {0xb6, stNextLevel},
        {0xbb, stRemovePlimm}, {0xcc, stPlimmON},  {0xcd, stPlimmOFF},   {0xcf, stEndSubLevel},
    };
    for (const auto &c : commands)
        stRegisterCommand(c.opcode, c.handler);
}
