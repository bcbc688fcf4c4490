/* Spawning, removal and death: spawned strats run from the next tick with the
 * spawner's place, parameters and first waypoint; children follow their parents;
 * refused spawns (no program behind the slot, more than eight parameters) are logged
 * and the spawner goes on; the death makes eight bursts around the strat and lifts it
 * by 160 in the same tick. */
#include <string.h>

#include <string>
#include <vector>

#include "formats/animset.h"
#include "formats/levelmap.h"
#include "formats/modelset.h"
#include "source/csource/app/achievements.h"
#include "source/csource/sound/gamesound.h"
#include "source/csource/strat/strattick.h"
#include "source/csource/world/levelstate.h"
#include "tests/source/csource/strat/strat_test_support.h"

namespace {

class StratSpawn : public strattest::StratTest {
protected:
    void SetUp() override
    {
        StratTest::SetUp();
        LevelKind = LEVEL_KIND_NORMAL;
    }
    void TearDown() override
    {
        LevelKind = 0;
        StratTest::TearDown();
    }
    /* The directory, by first character: AMODEL.MOD (0), DEATHFX.BIN (1), KID.BIN (2),
     * SPAWNER.BIN (3). */
    void programs(const std::string &spawner)
    {
        addListed("AMODEL.MOD");
        addProgram("DEATHFX", "entry DeathFX none\nidle: stGoto idle\n");
        addProgram("KID", "entry Kid S\n    stPrint \"kid\"\nidle: stGoto idle\n");
        addProgram("SPAWNER", spawner);
        start();
        FILELIST_Entry(FILELIST_Find("AMODEL.MOD"))->data = &model_;
    }
    std::vector<Strat *> named(const char *name)
    {
        std::vector<Strat *> out;
        for (Strat *s = StratActiveList; s; s = s->next)
            if (strcmp(s->name, name) == 0)
                out.push_back(s);
        return out;
    }
    ModelSet model_ = {};
};

TEST_F(StratSpawn, ASpawnedStratStartsAtTheSpawnerAndRunsFromTheNextTick)
{
    programs("entry Parent M\n    stSpawn \"Kid\", 1, 2.5\n    stSpawn \"Kid\"\n    stPrint \"parent\"\n"
             "idle: stGoto idle\n");
    Strat *parent = create("Parent");
    ASSERT_NE(parent, nullptr);
    parent->pose.pos[0] = 1234;
    parent->pose.pos[1] = -50;
    parent->pose.angle[1] = 300;
    MapWaypoint path[2] = {};
    path[0].next = &path[1];
    parent->firstWaypoint = parent->waypoint = &path[0];

    stProcessStrategies();
    std::vector<Strat *> kids = named("Kid");
    ASSERT_EQ(kids.size(), 2u);
    EXPECT_EQ(logged("Print \"kid\""), 0); /* created during the pass: not run yet */
    EXPECT_EQ(logged("Print \"parent\""), 1);
    Strat *first = kids[1]; /* the later spawn heads the list */
    EXPECT_EQ(first->params[0], 0x10000);
    EXPECT_EQ(first->params[1], 0x28000);
    for (int i = 2; i < STRAT_PARAMS; i++)
        EXPECT_EQ(first->params[i], 0) << i;
    for (int i = 0; i < STRAT_PARAMS; i++)
        EXPECT_EQ(kids[0]->params[i], 0) << i; /* no parameters: eight zeros */
    for (Strat *k : kids) {
        EXPECT_EQ(k->parent, parent);
        EXPECT_FALSE(k->flags & STRAT_F_ATTACHED);
        EXPECT_EQ(k->pose.pos[0], 1234);
        EXPECT_EQ(k->pose.pos[1], -50);
        EXPECT_EQ(k->pose.angle[1], 300);
        EXPECT_EQ(k->firstWaypoint, &path[0]);
        EXPECT_EQ(k->lastWaypoint, &path[1]);
        EXPECT_EQ(k->mapObject, nullptr);
    }
    stProcessStrategies();
    EXPECT_EQ(logged("Print \"kid\""), 2);
}

TEST_F(StratSpawn, AChildIsAttachedSharesTheLinksAndFollowsItsParent)
{
    programs("entry Parent M\n    stSpawnChild \"Kid\", 3\nidle: stGoto idle\n");
    Strat *parent = create("Parent");
    Strat *other = create("Parent");
    parent->link[2] = other;
    parent->pose.pos[2] = 8000;
    stProcessStrategies();
    std::vector<Strat *> kids = named("Kid");
    ASSERT_EQ(kids.size(), 2u);
    Strat *kid = parent->child;
    ASSERT_NE(kid, nullptr);
    EXPECT_TRUE(kid->flags & STRAT_F_ATTACHED);
    EXPECT_EQ(kid->link[2], other);
    EXPECT_EQ(kid->params[0], 0x30000);
    EXPECT_EQ(kid->pose.pos[2], 0);
    stProcessStrategies();
    EXPECT_EQ(kid->matrix.t[2], 8000);
    parent->pose.pos[1] = 700;
    stProcessStrategies();
    EXPECT_EQ(kid->matrix.t[1], 700);
}

TEST_F(StratSpawn, SpawnsWithoutAProgramOrWithTooManyParametersAreRefusedAndTheSpawnerGoesOn)
{
    programs("entry Parent M\n"
             "    stSpawn slot(-1, 4, 1, 0), \"Kid\"\n"
             "    stSpawn slot(0, 4, 1, 0), \"Kid\"\n"
             "    stSpawn slot(99, 4, 1, 0), \"Kid\"\n"
             "    stSpawnChild \"Kid\", 1, 2, 3, 4, 5, 6, 7, 8, 9\n"
             "    stSpawnFrom \"Kid\"\n"
             "    stSpawn \"Kid\", 1, 2, 3, 4, 5, 6, 7, 8\n"
             "    stPrint \"went on\"\n"
             "idle: stGoto idle\n");
    Strat *parent = create("Parent");
    stProcessStrategies();
    EXPECT_EQ(logged("Print \"went on\""), 1) << allLogs();
    EXPECT_FALSE(parent->flags & STRAT_F_KILLED);
    EXPECT_EQ(named("Kid").size(), 1u); /* only the one with eight parameters */
    EXPECT_EQ(named("Kid")[0]->params[7], 0x80000);
    EXPECT_EQ(logged("slot names no loaded strat program (-1)", 2), 1) << allLogs();
    EXPECT_EQ(logged("slot names no loaded strat program (0)", 2), 1);
    EXPECT_EQ(logged("slot names no loaded strat program (99)", 2), 1);
    EXPECT_EQ(logged("Spawn of Kid refused: 9 parameters, at most 8.", 2), 1);
    EXPECT_EQ(logged("SpawnFrom of Kid refused: no point given.", 2), 1);
}

TEST_F(StratSpawn, WhenThePoolIsFullASpawnMakesNothingAndTheSpawnerGoesOn)
{
    programs("entry Parent none\n    stSpawn \"Kid\"\n    stPrint \"went on\"\nidle: stGoto idle\n");
    Strat *parent = create("Parent");
    while (create("Parent"))
        ;
    stProcessStrategies();
    EXPECT_EQ(logged("Print \"went on\""), STRAT_POOL_SIZE);
    EXPECT_TRUE(named("Kid").empty());
    EXPECT_GE(logged("Parent: stAddStrategy(Kid): Out of strats."), 1);
    EXPECT_FALSE(parent->flags & STRAT_F_KILLED);
}

TEST_F(StratSpawn, SpawnFromTakesAPointOfTheCurrentFrame)
{
    programs("entry Parent M\n    stSpawnFrom \"Kid\", param[0], 5\nidle: stGoto idle\n");
    /* Two frames of two point records each; frame 1's point 1 is (10, 20, 30). */
    std::vector<MATH_AnimFrame> frames(2);
    memset(frames.data(), 0, frames.size() * sizeof frames[0]);
    AnimExtra records[2][2] = {};
    vx_int16 point[3] = {10, 20, 30};
    memcpy(records[1][1].bytes + 18, point, sizeof point);
    AnimExtra *perFrame[2] = {records[0], records[1]};
    AnimSet anim = {};
    anim.frameCount = 2;
    anim.frames = frames.data();
    anim.extraPerFrame = 2;
    anim.extra = perFrame;
    SetModel body = {};
    body.block.centre[0] = 7;
    ModelSet set = {};
    set.modelCount = 1;
    set.models = &body;

    struct Case {
        vx_int32 p;
        int animated;
        vx_int32 expected[3];
    } cases[] = {
        {0x20000, 1, {1010, 20, 30}}, /* point 2 is record 1 */
        {0x8000, 1, {1000, 0, 0}},    /* below 1.0: the spawner's own place */
        {0x50000, 1, {1000, 0, 0}},   /* no such record: logged, the spawner's place */
        {0x20000, 0, {1007, 0, 0}},   /* no animation: the first model's centre */
    };
    for (auto &c : cases) {
        Strat *parent = create("Parent");
        parent->params[0] = c.p;
        parent->pose.pos[0] = 1000;
        parent->matrix.t[0] = 1000;
        MATH_RotMatrixYXZ(parent->pose.angle, &parent->matrix.m);
        parent->modelSet = &set;
        if (c.animated) {
            parent->anim = &anim;
            parent->animFrame = 1;
        }
        parent->flags &= ~STRAT_F_YIELD;
        stRunCommands(parent);
        Strat *kid = StratActiveList;
        ASSERT_STREQ(kid->name, "Kid");
        EXPECT_EQ(kid->params[0], 0x50000);
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(kid->pose.pos[k], c.expected[k]) << c.p << " axis " << k;
        parent->anim = nullptr;
        parent->modelSet = nullptr;
    }
    EXPECT_EQ(logged("SpawnFrom point 4 is not in the animation's frame.", 2), 1) << allLogs();
    EXPECT_EQ(logged("Parent: Doesn't have an animation for spawnfrom.", 2), 1);
}

TEST_F(StratSpawn, RemoveKillsTheStratWhichIsFreedAtItsNextTurn)
{
    programs("entry Parent none\n    stRemove\n    stPrint \"never\"\n");
    Strat *s = create("Parent");
    vx_uint16 start = s->pc;
    stProcessStrategies();
    EXPECT_TRUE(s->flags & STRAT_F_KILLED);
    EXPECT_EQ(s->pc, start);
    EXPECT_EQ(StratActiveList, s);
    stProcessStrategies();
    EXPECT_EQ(StratActiveList, nullptr);
    EXPECT_EQ(logged("never"), 0);
}

TEST_F(StratSpawn, ADeathMakesEightBurstsAroundTheStratAndLiftsItInOneTick)
{
    g_audioSlotDeathFx = 6;
    programs("entry Dying M\n    stCreateTrigger 2, 1, trig\n    stCreateDeath\n    stDoDeath\n    stPrint \"risen\"\n"
             "idle: stGoto idle\ntrig: stPrint \"trigger\"\n    stEndTrigger\n");
    /* The run-wide preload keeps the burst's program. */
    StratSolved solved = {0, 0, -1};
    StratDeathFxEntry.program = stSolveStrat("DeathFX", STRAT_SOLVE_PRELOAD, &solved);
    StratDeathFxEntry.start = solved.start;
    StratDeathFxEntry.varClass = solved.varClass;
    ASSERT_NE(StratDeathFxEntry.program, nullptr);
    Strat *s = create("Dying");
    s->pose.pos[0] = 500;
    s->pose.pos[1] = 1000;
    s->pose.angle[0] = 9;
    s->pose.angle[1] = 100;
    EXPECT_EQ(LevelAchievementFlags.killed, 0);
    stProcessStrategies();
    EXPECT_EQ(logged("Print \"risen\""), 1);
    EXPECT_EQ(LevelAchievementFlags.killed, 1) << "the level has had a kill";
    EXPECT_EQ(s->pose.pos[1], 1160);
    EXPECT_EQ(s->params[0], 8);
    EXPECT_TRUE(s->flags & STRAT_F_HIDDEN);
    EXPECT_TRUE(s->flags & STRAT_F_TRIGGERS_PAUSED);

    std::vector<Strat *> bursts = named("DeathFX");
    ASSERT_EQ(bursts.size(), 8u);
    std::vector<int> yaws;
    for (Strat *b : bursts) {
        yaws.push_back(b->pose.angle[1]);
        EXPECT_EQ(b->parent, s);
        EXPECT_FALSE(b->flags & STRAT_F_ATTACHED);
        EXPECT_EQ(b->pose.pos[0], 500);
        EXPECT_EQ(b->pose.pos[1], 1000);
        EXPECT_EQ(b->pose.angle[0], 9);
    }
    std::sort(yaws.begin(), yaws.end());
    EXPECT_EQ(yaws, (std::vector<int>{100, 612, 1124, 1636, 2148, 2660, 3172, 3684}));

    ASSERT_EQ(strattest::Sounds().played.size(), 1u);
    EXPECT_EQ(strattest::Sounds().played[0].slot, 6);
    EXPECT_EQ(strattest::Sounds().played[0].volume, 40);
    EXPECT_EQ(strattest::Sounds().played[0].strat, s);

    /* The triggers stay paused: the timer never fires. */
    for (int t = 0; t < 3; t++)
        stProcessStrategies();
    EXPECT_EQ(logged("Print \"trigger\""), 0);

    /* In the title scene the death is silent. */
    strattest::Sounds() = strattest::SoundLog();
    LevelKind = LEVEL_KIND_SPECIAL;
    create("Dying");
    stProcessStrategies();
    EXPECT_TRUE(strattest::Sounds().played.empty());
    EXPECT_EQ(named("DeathFX").size(), 16u);
}

/* The standard death marks the level as one with a kill only when a foe dies: the hero's
 * own death, however often, leaves the level's no-kill mark for the level end. */
TEST_F(StratSpawn, OnlyAFoesDeathIsAKill)
{
    programs("entry Dying M\n    stCreateDeath\n    stDoDeath\nidle: stGoto idle\n");
    const struct {
        const char *what;
        int mode;
        int killed;
    } cases[] = {
        {"the hero dies", STRAT_MODE_HERO, 0},
        {"a foe dies", STRAT_MODE_PLAIN, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        stInitStrategies(0);
        LevelAchievementFlags = LevelAchievementFlagsRecord{};
        Strat *s = create("Dying", c.mode);
        ASSERT_NE(s, nullptr);
        stProcessStrategies();
        EXPECT_TRUE(s->flags & STRAT_F_HIDDEN) << "the death ran";
        EXPECT_EQ(LevelAchievementFlags.killed, c.killed);
    }
}

} // namespace
