/* The level-end and transition commands: the advance to the next level (creature counts,
 * the jigsaw gate, the ends of the level table), the boss level's end, the sub-level's
 * end through the tally, sub-level and world changes, the hero's death, and the
 * creature counter. */
#include <string>
#include <vector>

#include "formats/levelmap.h"
#include "source/csource/app/achievements.h"
#include "source/csource/app/gameproc.h"
#include "source/csource/strat/levelend.h"
#include "source/csource/world/door.h"
#include "source/csource/world/levelstate.h"
#include "tests/source/csource/strat/strat_test_support.h"

namespace {

std::vector<std::string> g_levelEndCalls;

void fakeBoss(Strat *s)
{
    g_levelEndCalls.push_back(std::string("boss ") + s->name);
}
int fakeEvaluate(void)
{
    g_levelEndCalls.push_back("evaluate");
    return 0;
}
void fakeTally(void)
{
    g_levelEndCalls.push_back("tally");
}
void fakePlimmsOn(void)
{
    g_levelEndCalls.push_back("plimms on");
}
void fakePlimmsOff(void)
{
    g_levelEndCalls.push_back("plimms off");
}

class LevelEnd : public strattest::StratTest {
protected:
    void SetUp() override
    {
        StratTest::SetUp();
        g_levelEndCalls.clear();
        StratLevel = {fakeBoss, fakeEvaluate, fakeTally, fakePlimmsOn, fakePlimmsOff};
        LEVEL_ResetState();
        DOOR_Reset();
        PROGRESS_Reset();
        /* World 10 has two sub-levels in this database. */
        index_ += "INSERT INTO MapInfo (entry_id, name, `count`) VALUES (10, 'World 10', 2);\n";
    }
    void TearDown() override
    {
        for (auto &m : LevelMaps)
            m = nullptr;
        LEVEL_ResetState();
        DOOR_Reset();
        LEVELEND_Reset();
        StratTest::TearDown();
    }
    void program(const std::vector<std::string> &cases)
    {
        addCases("ENDS", cases);
        start();
    }
    Strat *run(int i)
    {
        Strat *s = make(i);
        EXPECT_NE(s, nullptr);
        if (s)
            stRunCommands(s);
        return s;
    }
};

TEST_F(LevelEnd, NextLevelFollowsTheCreatureCountsAndTheJigsawGate)
{
    struct Case {
        int index;
        vx_uint16 before[3]; /* progress words index-3 .. index-1 */
        bool jigsaw;         /* bit 14 of word 40 */
        int nextIndex, world;
    };
    const Case cases[] = {
        {3, {6, 6, 5}, false, 5, 14},                /* 17 creatures: the secret level is skipped */
        {3, {6, 6, 6}, false, 4, 18},                /* 18: the secret level comes next */
        {3, {0x8006, 0x8006, 0x8005}, false, 5, 14}, /* the done bit is no creature */
        {13, {6, 6, 6}, false, 14, 28},
        {33, {0, 0, 0}, false, 35, 44},
        {8, {0, 0, 0}, false, 9, 19},                /* a second boss goes on, whatever the count */
        {0, {0, 0, 0}, false, 1, 11},
        {39, {0, 0, 0}, false, 39, 49},              /* not all jigsaw pieces: stays */
        {39, {0, 0, 0}, true, 40, 50},
        {43, {0, 0, 0}, false, 44, 54},
    };
    program({"    stNextLevel"});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        PROGRESS_Reset();
        for (int k = 0; k < 3; k++)
            if (c.index - 3 + k >= 0)
                ProgressSetLevelWord(&g_progress, c.index - 3 + k, c.before[k]);
        if (c.jigsaw)
            ProgressSetLevelWord(&g_progress, 40, PROGRESS_WORD_WORLD5);
        CurrentLevelIndex = c.index;
        CurrentWorld = 99;
        CurrentSubLevel = 1;
        LevelTransition = LEVEL_TRANSITION_NONE;
        g_levelEndCalls.clear();
        run(0);
        EXPECT_EQ(CurrentLevelIndex, c.nextIndex);
        EXPECT_EQ(CurrentWorld, c.world);
        EXPECT_EQ(CurrentSubLevel, 0);
        EXPECT_EQ(LevelTransition, LEVEL_TRANSITION_NEXT);
        EXPECT_EQ(g_levelEndCalls, (std::vector<std::string>{"evaluate"}));
    }
}

TEST_F(LevelEnd, ALevelIndexWithoutANextLevelIsLoggedAndKept)
{
    program({"    stNextLevel"});
    for (int index : {-1, -7, 44, 45, 1000}) {
        SCOPED_TRACE(index);
        CurrentLevelIndex = index;
        CurrentWorld = 54;
        CurrentSubLevel = 2;
        run(0);
        EXPECT_EQ(CurrentLevelIndex, index);
        EXPECT_EQ(CurrentWorld, 54);
        EXPECT_EQ(CurrentSubLevel, 2);
        EXPECT_EQ(logged("Level index " + std::to_string(index) + " has no next level", VX_LOG_WARNING), 1);
    }
}

TEST_F(LevelEnd, EndLevelAndEndSubLevelCallInOrder)
{
    program({"    stEndLevel", "    stEndSubLevel"});
    CurrentLevelIndex = 7;
    CurrentWorld = 16;
    run(0);
    EXPECT_EQ(g_levelEndCalls, (std::vector<std::string>{"boss Case0", "evaluate"}));
    EXPECT_EQ(LevelTransition, LEVEL_TRANSITION_END);
    EXPECT_EQ(CurrentLevelIndex, 7); /* the game procedure picks the next level */
    EXPECT_EQ(CurrentWorld, 16);

    g_levelEndCalls.clear();
    LevelTransition = LEVEL_TRANSITION_NONE;
    run(1);
    EXPECT_EQ(g_levelEndCalls, (std::vector<std::string>{"tally", "evaluate"}));
    EXPECT_EQ(LevelTransition, LEVEL_TRANSITION_NEXT);
    EXPECT_EQ(CurrentLevelIndex, 8);
    EXPECT_EQ(CurrentWorld, 17);
}

TEST_F(LevelEnd, SetLevelChangesSubLevelOrWorldAndRefusesSubLevelsOutOfRange)
{
    LevelMap here = {}, there = {};
    /* The door of sub-level 1 that links back to world 10, sub-level 0, is raised. */
    MapDoor back = {};
    back.targetWorld = 10;
    back.targetSubLevel = 0;
    back.link = 0;
    back.flags = DOOR_F_RAISED;
    there.doors = &back;
    there.doorCount = 1;
    LevelMaps[0] = &here;
    LevelMaps[1] = &there;

    struct Case {
        const char *operands;
        int transition, world, subLevel, link, raised;
    };
    const Case cases[] = {
        {"10, 1", LEVEL_TRANSITION_SUBLEVEL, 10, 1, 0, 1}, /* same world: link 0, the door is raised */
        {"12, 1", LEVEL_TRANSITION_STYLE, 12, 1, 7, 0},    /* another world keeps the link id */
        {"10, 1.75", LEVEL_TRANSITION_SUBLEVEL, 10, 1, 0, 1},
        {"10, 0", LEVEL_TRANSITION_SUBLEVEL, 10, 0, 0, 0},
    };
    std::vector<std::string> programs;
    for (const Case &c : cases)
        programs.push_back(std::string("    stSetLevel ") + c.operands);
    /* Refused: past 63, not loaded, and negative (never an index). */
    for (const char *bad : {"10, 64", "10, 2", "10, -1", "10, 0x80000000", "10, 63.99"})
        programs.push_back(std::string("    stSetLevel ") + bad);
    program(programs);

    for (size_t i = 0; i < std::size(cases); i++) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.operands);
        CurrentWorld = 10;
        CurrentSubLevel = 0;
        LevelTransition = LEVEL_TRANSITION_NONE;
        PreviousDoorLink = DoorLink{7, 0, 0};
        ArrivalDoorRaised = 9;
        run((int)i);
        EXPECT_EQ(LevelTransition, c.transition);
        EXPECT_EQ(CurrentWorld, c.world);
        EXPECT_EQ(CurrentSubLevel, c.subLevel);
        EXPECT_EQ(PreviousDoorLink.link, c.link);
        EXPECT_EQ(PreviousDoorLink.world, 10);
        EXPECT_EQ(PreviousDoorLink.subLevel, 0);
        EXPECT_EQ(ArrivalDoorRaised, c.raised);
    }

    const int badSubLevels[] = {64, 2, -1, -32768, 63};
    for (size_t i = 0; i < std::size(badSubLevels); i++) {
        SCOPED_TRACE(badSubLevels[i]);
        CurrentWorld = 10;
        CurrentSubLevel = 0;
        LevelTransition = LEVEL_TRANSITION_NONE;
        PreviousDoorLink = DoorLink{7, 3, 4};
        PlayerPauseCount = 2;
        Strat *s = run((int)(std::size(cases) + i));
        EXPECT_EQ(logged(std::string(s->name) + ": Sublevel " + std::to_string(badSubLevels[i]) +
                             " out of range, ignoring...",
                         VX_LOG_WARNING),
                  1)
            << allLogs();
        EXPECT_EQ(PlayerPauseCount, 0);
        EXPECT_EQ(LevelTransition, LEVEL_TRANSITION_NONE);
        EXPECT_EQ(CurrentWorld, 10);
        EXPECT_EQ(CurrentSubLevel, 0);
        EXPECT_EQ(PreviousDoorLink.link, 7);
        EXPECT_EQ(PreviousDoorLink.world, 3);
    }
}

TEST_F(LevelEnd, PlayerDeadRestoresPickupsOnlyWhileLivesAreLeft)
{
    /* Two loaded sub-levels of world 10 with collected objects, and a third map slot
     * beyond the world's count that is left alone. */
    MapObject objects0[2] = {}, objects1[1] = {}, objects2[1] = {};
    objects0[0].flags = MAPOBJ_COLLECTED | MAPOBJ_ACTIVATED;
    objects0[1].flags = MAPOBJ_REMOVED;
    objects1[0].flags = MAPOBJ_COLLECTED;
    objects2[0].flags = MAPOBJ_COLLECTED;
    LevelMap maps[3] = {};
    maps[0].objects = objects0;
    maps[0].objectCount = 2;
    maps[1].objects = objects1;
    maps[1].objectCount = 1;
    maps[2].objects = objects2;
    maps[2].objectCount = 1;
    for (int i = 0; i < 3; i++)
        LevelMaps[i] = &maps[i];
    MapDoor first = {}, other = {};
    StartDoor = &first;

    struct Case {
        int lives, livesAfter;
        bool restored;
    };
    const Case cases[] = {{2, 1, true}, {1, 0, true}, {0, 0, false}};
    program({"    stPlayerDead"});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lives);
        objects0[0].flags = MAPOBJ_COLLECTED | MAPOBJ_ACTIVATED;
        objects1[0].flags = MAPOBJ_COLLECTED;
        CurrentWorld = 10;
        LevelTransition = LEVEL_TRANSITION_NONE;
        lives = c.lives;
        crystalCount = 42;
        CurrentDoor = &other;
        run(0);
        EXPECT_EQ(lives, c.livesAfter);
        EXPECT_EQ(LevelTransition, LEVEL_TRANSITION_DIED);
        EXPECT_EQ(CurrentDoor, &first);
        EXPECT_EQ(crystalCount, 0);
        EXPECT_EQ(objects0[0].flags, c.restored ? MAPOBJ_ACTIVATED : (MAPOBJ_COLLECTED | MAPOBJ_ACTIVATED));
        EXPECT_EQ(objects1[0].flags, c.restored ? 0u : MAPOBJ_COLLECTED);
        EXPECT_EQ(objects0[1].flags, (vx_uint32)MAPOBJ_REMOVED);
        EXPECT_EQ(objects2[0].flags, (vx_uint32)MAPOBJ_COLLECTED); /* not a sub-level of the world */
    }

    /* A map named on the command line is a world of its one map, which the database does
     * not list: its pickups come back, without a word about an unknown level. */
    objects0[0].flags = MAPOBJ_COLLECTED | MAPOBJ_ACTIVATED;
    objects1[0].flags = MAPOBJ_COLLECTED;
    CurrentWorld = LEVEL_WORLD_NAMED;
    LevelTransition = LEVEL_TRANSITION_NONE;
    lives = 2;
    run(0);
    EXPECT_EQ(lives, 1);
    EXPECT_EQ(objects0[0].flags, (vx_uint32)MAPOBJ_ACTIVATED);
    EXPECT_EQ(objects1[0].flags, (vx_uint32)MAPOBJ_COLLECTED) << "no other map is the named one's";
    EXPECT_EQ(logged("Unknown level number"), 0) << allLogs();

    /* During a transition the death is ignored. */
    LevelTransition = LEVEL_TRANSITION_NEXT;
    lives = 3;
    crystalCount = 5;
    CurrentDoor = &other;
    run(0);
    EXPECT_EQ(LevelTransition, LEVEL_TRANSITION_NEXT);
    EXPECT_EQ(lives, 3);
    EXPECT_EQ(crystalCount, 5);
    EXPECT_EQ(CurrentDoor, &other);
    CurrentDoor = StartDoor = nullptr;
}

TEST_F(LevelEnd, CreatureCounterCommands)
{
    program({"    stRemovePlimm\n    stRemovePlimm\n    stRemovePlimm", "    stPlimmON\n    stPlimmOFF"});
    /* The level's achievement count falls with the counter, each on its own and never
     * below zero: the counter may hold creatures the record does not. */
    const struct {
        vx_int32 counter, record, counterAfter, recordAfter;
    } cases[] = {{2, 2, 0, 0}, {3, 1, 0, 0}, {6, 6, 3, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.counter);
        plimmCount = c.counter;
        LevelAchievementFlags.creatures = c.record;
        run(0);
        EXPECT_EQ(plimmCount, c.counterAfter);
        EXPECT_EQ(LevelAchievementFlags.creatures, c.recordAfter);
    }
    run(1);
    EXPECT_EQ(g_levelEndCalls, (std::vector<std::string>{"plimms on", "plimms off"}));
    EXPECT_EQ(logged("done1"), 1);
}

} // namespace
