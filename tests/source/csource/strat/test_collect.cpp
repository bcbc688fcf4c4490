/* The collectable commands: the counters' caps, the crystal's set-up, bob, spark,
 * collection (count, sound, panel, map object, level flag) and shrink, the scatter of
 * lost crystals at their yaws, keys, jigsaw pieces with their warning and achievement,
 * the challenge creatures, and the panel and tally calls, through a recording fake. */
#include <string.h>

#include <string>
#include <vector>

#include "source/csource/app/achievements.h"
#include "source/csource/app/save.h"
#include "source/csource/sound/gamesound.h"
#include "source/csource/strat/collect.h"
#include "source/csource/strat/strattick.h"
#include "tests/source/csource/strat/strat_test_support.h"

namespace {

/* The panel, tally and achievement calls in order. */
std::vector<std::string> g_calls;

void rec(const std::string &what)
{
    g_calls.push_back(what);
}

class Collect : public strattest::StratTest {
protected:
    void SetUp() override
    {
        StratTest::SetUp();
        g_calls.clear();
        StratPanel.showCrystals = [] { rec("crystals"); };
        StratPanel.showPlimms = [] { rec("plimms"); };
        StratPanel.showLives = [] { rec("lives"); };
        StratPanel.showKeys = [] { rec("keys"); };
        StratPanel.showColourCrystals = [] { rec("bonus on"); };
        StratPanel.hideColourCrystals = [] { rec("bonus off"); };
        StratPanel.panelExists = [] { return s_panel; };
        StratPanel.tallyStart = [] { rec("tally"); };
        StratPanel.setAchievement = [](const char *id, vx_int32 v) { rec(std::string(id) + "=" + std::to_string(v)); };
        s_panel = 1;
    }
    void TearDown() override
    {
        CurrentLevelMap = nullptr;
        StratTest::TearDown();
    }
    /* A strat that runs the commands once, then waits. */
    Strat *once(const std::string &commands)
    {
        addProgram("PROG", "entry Prog S\n" + commands + "idle: stGoto idle\n");
        start();
        return create("Prog");
    }
    static void run(Strat *s)
    {
        s->flags &= ~STRAT_F_YIELD;
        stRunCommands(s);
    }
    static int s_panel;
};
int Collect::s_panel = 1;

/* Pickup kinds and their caps: a crystal pickup stops at 99, creatures at 6, lives at
 * 999; each shows its counter, an unknown kind does nothing. A creature also counts in
 * the level's achievement record, which the level end reads. */
TEST_F(Collect, PickupsCountUpToTheirCaps)
{
    struct Case {
        int kind;
        vx_int32 *counter;
        vx_int32 before, after;
        const char *shown;
    } cases[] = {
        {1, &crystalCount, 0, 1, "crystals"},  {1, &crystalCount, 98, 99, "crystals"},
        {1, &crystalCount, 99, 99, "crystals"}, {1, &crystalCount, 150, 150, "crystals"},
        {2, &plimmCount, 5, 6, "plimms"},       {2, &plimmCount, 6, 6, "plimms"},
        {3, &lives, 3, 4, "lives"},             {3, &lives, 999, 999, "lives"},
        {4, &lives, 3, 3, nullptr},
    };
    Strat *s = once("    stAddPickup param[0]\n");
    ASSERT_NE(s, nullptr);
    const vx_uint16 start = s->pc;
    for (const Case &c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " from " + std::to_string(c.before));
        g_calls.clear();
        *c.counter = c.before;
        const bool creature = c.counter == &plimmCount;
        LevelAchievementFlags = LevelAchievementFlagsRecord{};
        LevelAchievementFlags.creatures = creature ? c.before : 0;
        s->pc = start;
        s->params[0] = c.kind << 16;
        run(s);
        EXPECT_EQ(*c.counter, c.after);
        EXPECT_EQ(LevelAchievementFlags.creatures, creature ? c.after : 0);
        EXPECT_EQ(g_calls, c.shown ? std::vector<std::string>{c.shown} : std::vector<std::string>{});
    }
}

/* A creature on a challenge sub-level sets its flag in the option block and the
 * achievement to the sum of the flags, only while the save allows achievements. */
TEST_F(Collect, ChallengeCreatures)
{
    struct Case {
        vx_int32 levelIndex, subLevel;
        vx_uint8 achievementsOn;
        int flag; /* -1 none */
        const char *achievement;
    } cases[] = {
        {20, 5, 1, 0, "desertChallenge=1"},
        {27, 7, 1, 5, "desertChallenge=2"},
        {27, 7, 1, 5, "desertChallenge=2"}, /* again: the same flag */
        {20, 5, 0, -1, nullptr},            /* achievements off for this save */
        {20, 6, 1, -1, nullptr},
        {21, 5, 1, -1, nullptr},
    };
    Strat *s = once("    stAddPickup 2\n");
    const vx_uint16 start = s->pc;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.levelIndex) + "/" + std::to_string(c.subLevel));
        if (!c.achievementsOn)
            memset(g_OptionBlock.desertChallenge, 0, sizeof g_OptionBlock.desertChallenge);
        OptionBlock before = g_OptionBlock;
        g_calls.clear();
        CurrentLevelIndex = c.levelIndex;
        CurrentSubLevel = c.subLevel;
        g_progress.bytes[PROGRESSBLOCK_ACHIEVEMENTS] = c.achievementsOn;
        plimmCount = 0;
        s->pc = start;
        run(s);
        std::vector<std::string> expect = {"plimms"};
        if (c.achievement)
            expect.push_back(c.achievement);
        EXPECT_EQ(g_calls, expect);
        if (c.flag >= 0)
            EXPECT_EQ(g_OptionBlock.desertChallenge[c.flag], 1);
        else
            EXPECT_EQ(memcmp(&before, &g_OptionBlock, sizeof before), 0);
    }
}

/* Losing the crystals scatters at most ten at even yaws from the hero's position and
 * zeroes the count; with none it only marks the level hit. */
TEST_F(Collect, LosePickupsScattersAtEvenYaws)
{
    struct Case {
        vx_int32 crystals;
        std::vector<int> yaws;
    } cases[] = {
        {25, {0, 409, 818, 1227, 1636, 2045, 2454, 2863, 3272, 3681}},
        {3, {0, 1365, 2730}},
        {1, {0}},
        {0, {}},
    };
    addProgram("SCATTER", "entry PickUpScatter none\nw: stGoto w\n");
    addProgram("HERO", "entry Tarq none\nw: stGoto w\n");
    addProgram("PROG", "entry Prog S\n    stLosePickups\nidle: stGoto idle\n");
    start();
    StratSolved solved = {0, 0, -1};
    vx_uint8 *body = stSolveStrat("PickUpScatter", STRAT_SOLVE_PRELOAD, &solved);
    ASSERT_NE(body, nullptr);
    StratPickUpScatterEntry = {body, solved.start, solved.varClass}; /* as the preload leaves it */
    for (const Case &c : cases) {
        SCOPED_TRACE(c.crystals);
        stInitStrategies(1);
        Strat *hero = create("Tarq", STRAT_MODE_HERO);
        hero->pose.pos[0] = 4096;
        hero->pose.pos[1] = 800;
        hero->pose.pos[2] = -4096;
        Strat *s = create("Prog");
        g_calls.clear();
        LevelAchievementFlags = LevelAchievementFlagsRecord{};
        crystalCount = c.crystals;
        run(s);
        EXPECT_EQ(crystalCount, 0);
        EXPECT_EQ(LevelAchievementFlags.hit, 1);
        EXPECT_EQ(LevelAchievementFlags.collected, 0);
        std::vector<int> yaws;
        for (Strat *t = StratActiveList; t; t = t->next) {
            if (strcmp(t->name, "PickUpScatter") != 0)
                continue;
            yaws.insert(yaws.begin(), t->pose.angle[1]); /* newest first in the list */
            EXPECT_EQ(t->pose.pos[0], 4096);
            EXPECT_EQ(t->pose.pos[1], 800);
            EXPECT_EQ(t->pose.pos[2], -4096);
            EXPECT_EQ(t->parent, nullptr);
        }
        EXPECT_EQ(yaws, c.yaws);
        EXPECT_EQ(g_calls, c.crystals ? std::vector<std::string>{"crystals"} : std::vector<std::string>{});
    }
}

/* A crystal's whole life: set up floating 451 above its floor with a spark timer, bobbing
 * 12 up for ten ticks and 12 down for ten, sparking when the timer runs out; touched, it
 * counts (past 99 too), plays "CRYS" at 90 at its place, is marked collected on its map
 * object and shows the count; then it shrinks over 8 ticks and its program goes on. */
TEST_F(Collect, CrystalLifecycle)
{
    addProgram("SPARK", "entry CrystalSpark none\nw: stGoto w\n");
    addProgram("CRYSTAL", "entry Crystal S\n"
                          "    stInitCrystal\n"
                          "    stCrystal\n"
                          "    stEndCrystal\n"
                          "    stPrint \"gone\"\n"
                          "idle: stGoto idle\n");
    start();
    StratSolved solved = {0, 0, -1};
    vx_uint8 *body = stSolveStrat("CrystalSpark", STRAT_SOLVE_PRELOAD, &solved);
    ASSERT_NE(body, nullptr);
    StratCrystalSparkEntry = {body, solved.start, solved.varClass};
    g_audioSlotSfxCrys = 1;
    Strat *c = create("Crystal");
    ASSERT_NE(c, nullptr);
    MapObject object = {};
    c->mapObject = &object;
    c->floorHeight = 2000;
    stSrand(1);
    run(c);
    EXPECT_EQ(c->pose.pos[1], 2000 + 451 + 12); /* stCrystal's first bob in the same turn */
    EXPECT_EQ(c->collRadius, 320);
    EXPECT_EQ(c->flags & STRAT_F_FLOOR_TRACKING, 0u);
    EXPECT_NE(c->flags & STRAT_F_TOUCHABLE, 0u);
    EXPECT_NE(c->flags2 & STRAT_F2_SPHERE, 0u);
    stSrand(1);
    const vx_int32 spark = (stRand() & 0x1ff) + 200;
    EXPECT_EQ(c->params[2], spark - 1); /* stCrystal ran in the same turn */

    /* Bob: ten ticks up, ten down, back at its height. */
    std::vector<vx_int32> heights;
    for (int t = 0; t < 19; t++) {
        run(c);
        heights.push_back(c->pose.pos[1] - 2451);
    }
    EXPECT_EQ(heights[8], 12 * 10);
    EXPECT_EQ(heights[9], 12 * 9);
    EXPECT_EQ(heights[18], 0);

    /* Spark when the timer runs out: a child at its place, the timer from 120. */
    c->params[2] = 0;
    run(c);
    Strat *sparkStrat = StratActiveList;
    ASSERT_STREQ(sparkStrat->name, "CrystalSpark");
    EXPECT_EQ(sparkStrat->parent, c);
    EXPECT_EQ(sparkStrat->pose.pos[1], c->pose.pos[1] - 12);
    EXPECT_GE(c->params[2], 120);
    EXPECT_LE(c->params[2], 120 + 0x1ff);

    /* Touched with 99 counted. */
    crystalCount = 99;
    c->flags |= STRAT_F_HIT;
    g_calls.clear();
    run(c);
    EXPECT_EQ(crystalCount, 100);
    EXPECT_EQ(object.flags, (vx_uint32)MAPOBJ_COLLECTED);
    ASSERT_EQ(strattest::Sounds().played.size(), 1u);
    EXPECT_EQ(strattest::Sounds().played[0].slot, 1);
    EXPECT_EQ(strattest::Sounds().played[0].volume, 90);
    EXPECT_EQ(strattest::Sounds().played[0].strat, c);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"crystals"}));
    EXPECT_EQ(LevelAchievementFlags.collected, 1);
    EXPECT_EQ(LevelAchievementFlags.hit, 0);

    /* The shrink. */
    std::vector<int> scales;
    for (int t = 0; t < 8; t++) {
        run(c);
        scales.push_back(c->scale[0]);
        EXPECT_EQ(c->scale[1], c->scale[0]);
    }
    EXPECT_EQ(scales, (std::vector<int>{3584, 3072, 2560, 2048, 1536, 1024, 512, 0}));
    EXPECT_EQ(logged("gone"), 0);
    run(c);
    EXPECT_EQ(logged("gone"), 1);
    EXPECT_EQ(crystalCount, 100);
}

/* A crystal placed with a height floats there, whatever its floor. */
TEST_F(Collect, CrystalPlacedWithAHeight)
{
    addProgram("CRYSTAL", "entry Crystal S\n    stInitCrystal\nidle: stGoto idle\n");
    start();
    vx_int32 params[STRAT_PARAMS] = {3 << 16};
    StratSolved solved = {0, 0, -1};
    vx_uint8 *body = stSolveStrat("Crystal", STRAT_SOLVE_LEVEL, &solved);
    StratEntry entry = {body, solved.start, solved.varClass};
    Strat *c = stAddStrategy("Crystal", &entry, nullptr, nullptr, params, nullptr, STRAT_MODE_PLAIN, nullptr);
    ASSERT_NE(c, nullptr);
    c->floorHeight = 9999;
    run(c);
    EXPECT_EQ(c->pose.pos[1], (3 << 16) >> 4);
}

/* Keys, bonus display, tally, crystal removal. */
TEST_F(Collect, KeysBonusDisplayAndTally)
{
    Strat *s = once("    stCollectKey\n    stShowBonus\n    stShowBonusOn\n    stShowBonusOff\n    stLevelStats\n"
                    "    stRemoveCrystal\n    stRemoveKey\n");
    crystalCount = 0;
    run(s);
    EXPECT_EQ(hasKey, 0);
    EXPECT_EQ(crystalCount, -1); /* no check against 0 */
    EXPECT_EQ(g_calls, (std::vector<std::string>{"keys", "bonus on", "bonus on", "bonus off", "tally"}));
    EXPECT_EQ(s->flags & STRAT_F_KILLED, 0u);

    s_panel = 0; /* no panel: stShowBonusOn shows nothing */
    g_calls.clear();
    Strat *t = once("    stShowBonusOn\n    stCollectKey\n");
    run(t);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"keys"}));
    EXPECT_EQ(hasKey, 1);
}

/* Jigsaw pieces 0 to 7 are collected and counted for "allJiggies" (the same piece twice
 * counts once); a piece number of 8 or more, or below 0, is refused with a warning. */
TEST_F(Collect, JigsawPieces)
{
    struct Case {
        int piece;
        const char *achievement; /* null: refused */
    } cases[] = {
        {3, "allJiggies=1"}, {3, "allJiggies=1"}, {0, "allJiggies=2"}, {7, "allJiggies=3"},
        {8, nullptr},        {12, nullptr},       {-1, nullptr},
    };
    Strat *s = once("    stCollectJigsaw param[0]\n");
    const vx_uint16 start = s->pc;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.piece);
        vx_int32 before[PLAYER_CONTROL_COUNT];
        memcpy(before, PlayerControl, sizeof before);
        g_calls.clear();
        CapturedLog().clear();
        s->pc = start;
        s->params[0] = c.piece * 65536;
        run(s);
        if (c.achievement) {
            EXPECT_EQ(PlayerControl[c.piece], 1);
            EXPECT_EQ(g_calls, (std::vector<std::string>{c.achievement}));
            EXPECT_EQ(logged("jigsaw"), 0);
        } else {
            EXPECT_EQ(memcmp(before, PlayerControl, sizeof before), 0);
            EXPECT_TRUE(g_calls.empty());
            EXPECT_EQ(logged("Prog: Can not collect more than 8 jigsaw pieces!", VX_LOG_WARNING), 1) << allLogs();
        }
    }
}

} // namespace
