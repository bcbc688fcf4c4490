/* The sample game's first level run headless with its strat programs: the platform (a
 * collider, kept first), then the hero and the placed objects by height, every strat
 * running its commands tick after tick without an error, the gate opening near the hero,
 * the lift going up and down its path in place, and a collected crystal left out of a
 * restart in place. */
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "formats/levelmap.h"
#include "formats/modelset.h"
#include "source/csource/app/tarqdb.h"
#include "source/csource/strat/filelist.h"
#include "source/csource/strat/strattick.h"
#include "source/csource/strat/stratvm.h"
#include "source/csource/world/door.h"
#include "source/csource/world/levelstate.h"
#include "source/csource/world/worldcalls.h"
#include "tests/source/csource/world/scene_test_support.h"

namespace {

using namespace worldtest;

class SampleLevel : public scenetest::SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenSampleDatabase());
        Wad().overrides[STRAT_WAD_CONTEXT] = BuildDir() + "/strats";
        FILELIST_Load();
        FILELIST_BuildIndex();
        STRAT_InstallWorldCalls();
        stPreload(); /* as the first completed loading does */
        WorldMark = WORLD_GameMark();
        CurrentWorld = 10;
        CurrentSubLevel = 0;
        WorldReload = 1;
        LEVEL_Start(10, 0);
        ASSERT_NE(CurrentLevelMap, nullptr);
    }
    void TearDown() override
    {
        LEVEL_Stop();
        SceneTest::TearDown();
    }
    static std::vector<std::string> names()
    {
        std::vector<std::string> out;
        for (Strat *s = StratActiveList; s; s = s->next)
            out.push_back(s->name);
        return out;
    }
    static Strat *find(const char *name)
    {
        for (Strat *s = StratActiveList; s; s = s->next)
            if (strcmp(s->name, name) == 0)
                return s;
        return nullptr;
    }
    static int errors()
    {
        int n = 0;
        for (auto &l : CapturedLog())
            if (l.category == STRAT_CATEGORY && l.level <= 2)
                n++;
        return n;
    }
};

TEST_F(SampleLevel, EveryStratRunsEachTickInTheLevelsOrder)
{
    /* The level start made the hero first and the others by height; its settling ticks
     * then put the platform, whose deck others stand on, in front of them all. */
    const std::vector<std::string> order = {"MovingPlatform", "Tarq",     "MarshCrawler", "Crystal", "Crystal",
                                             "Gate",           "Crystal",  "LevelEnd",     "Bird",    "PlatSign"};
    EXPECT_EQ(names(), order);
    ASSERT_EQ(PlayerStrat, find("Tarq"));
    /* The hero stands at the start door, on the floor under it. */
    EXPECT_EQ(PlayerStrat->pose.pos[0], StartPosition[0]);
    EXPECT_EQ(PlayerStrat->pose.pos[2], StartPosition[2]);
    EXPECT_TRUE(PlayerStrat->flags2 & STRAT_F2_STOOD);
    EXPECT_EQ(PlayerStrat->pose.pos[1], PlayerStrat->floorHeight);

    /* The lift rests at each stop of its path (bottom, top, halfway) and goes straight up
     * and down between them, never turning and never leaving its shaft. */
    Strat *platform = find("MovingPlatform");
    ASSERT_NE(platform, nullptr);
    const MATH_PosBlock platformStart = platform->pose;
    vx_int32 lowest = platformStart.pos[1], highest = platformStart.pos[1];
    std::vector<vx_int32> stops; /* heights it rested at, in order */
    vx_int32 lastY = platformStart.pos[1];
    int still = 0;
    for (int t = 0; t < 240; t++) {
        stProcessStrategies();
        std::vector<std::string> level = names(); /* the crystals' passing glints aside */
        level.erase(std::remove(level.begin(), level.end(), "CrystalSpark"), level.end());
        ASSERT_EQ(level, order) << "tick " << t << "\n" << stActiveListText();
        const vx_int32 y = platform->pose.pos[1];
        EXPECT_EQ(platform->pose.pos[0], platformStart.pos[0]);
        EXPECT_EQ(platform->pose.pos[2], platformStart.pos[2]);
        EXPECT_EQ(platform->pose.angle[1], platformStart.angle[1]);
        lowest = std::min(lowest, y);
        highest = std::max(highest, y);
        still = y == lastY ? still + 1 : 0;
        if (still == 10 && (stops.empty() || stops.back() != y))
            stops.push_back(y);
        lastY = y;
    }
    EXPECT_EQ(errors(), 0);
    for (Strat *s = StratActiveList; s; s = s->next)
        EXPECT_FALSE(s->flags & STRAT_F_KILLED) << s->name;
    EXPECT_EQ(lowest, 2048);
    EXPECT_EQ(highest, 4096);
    /* Thirty ticks resting at each stop and ten moving between: six stops in 240 ticks. */
    EXPECT_EQ(stops, (std::vector<vx_int32>{2048, 4096, 3072, 2048, 4096, 3072, 2048}))
        << "bottom, top, halfway, and round again";
    EXPECT_EQ(platform->modelSet != nullptr, true);
    EXPECT_NE(find("Bird")->pose.pos[0], find("Bird")->startPose.pos[0]);
}

TEST_F(SampleLevel, TheGateOpensNearTheHeroAndACollectedCrystalStaysOutOfARestart)
{
    /* The hero starts within reach of the gate: it has opened during the level's
     * settling ticks and rises two units in sixteen. */
    Strat *gate = find("Gate");
    ASSERT_NE(gate, nullptr);
    for (int t = 0; t < 20; t++)
        stProcessStrategies();
    EXPECT_TRUE(gate->mapObject->flags & MAPOBJ_ACTIVATED);
    EXPECT_EQ(gate->pose.pos[1], gate->startPose.pos[1] + 2 * 4096);
    EXPECT_TRUE(gate->flags & STRAT_F_TRIGGERS_PAUSED);
    EXPECT_EQ(gate->returnDepth, 0u);
    EXPECT_EQ(errors(), 0);

    find("Crystal")->mapObject->flags |= MAPOBJ_COLLECTED;
    stRestartStrategies(CurrentLevelMap);
    EXPECT_EQ(names(), (std::vector<std::string>{"Tarq", "MarshCrawler", "Crystal", "Gate", "Crystal",
                                                 "MovingPlatform", "LevelEnd", "Bird", "PlatSign"}));
    for (int t = 0; t < 5; t++)
        stProcessStrategies();
    EXPECT_EQ(errors(), 0);
}

TEST_F(SampleLevel, ADeathBurstsAndTheBurstsGoAfterEightTicks)
{
    /* A smash block placed by hand: its hit trigger plays the standard death. */
    StratPlacement place = {};
    place.position[1] = 4096;
    Strat *block = stAddStrategy("SmashBlock", nullptr, &place, nullptr, nullptr, nullptr, STRAT_MODE_PLAIN, nullptr);
    ASSERT_NE(block, nullptr);
    stProcessStrategies();
    block->flags |= STRAT_F_HIT;
    stProcessStrategies();
    int bursts = 0;
    for (Strat *s = StratActiveList; s; s = s->next)
        bursts += strcmp(s->name, "DeathFX") == 0;
    EXPECT_EQ(bursts, 8);
    EXPECT_EQ(block->pose.pos[1], 4096 + 160);
    for (int t = 0; t < 12; t++)
        stProcessStrategies();
    EXPECT_EQ(find("DeathFX"), nullptr);
    EXPECT_EQ(find("SmashBlock"), nullptr);
    EXPECT_EQ(errors(), 0);
}

TEST_F(SampleLevel, ThePreloadFindsTheCrystalAndTheHeroAndTheHeroWearsItsBody)
{
    /* Both preloaded model sets come from the objects archive through the file list. */
    for (auto &l : CapturedLog())
        EXPECT_EQ(l.text.find("Preloaded model"), std::string::npos) << l.text;
    ASSERT_NE(StratPreloadedCrystal, nullptr);
    ASSERT_NE(StratPreloadedHero, nullptr);
    ASSERT_EQ(StratPreloadedCrystal->modelCount, 1);
    ASSERT_EQ(StratPreloadedHero->modelCount, 1);
    EXPECT_EQ(StratPreloadedCrystal->models[0].radius, 2048u);
    EXPECT_EQ(StratPreloadedHero->models[0].radius, 2048u);
    /* The hero's program puts on the preloaded body rather than loading it again; every
     * crystal shares the preloaded crystal. */
    EXPECT_EQ(PlayerStrat->modelSet, StratPreloadedHero);
    for (Strat *s = StratActiveList; s; s = s->next)
        if (strcmp(s->name, "Crystal") == 0) {
            EXPECT_EQ(s->modelSet, StratPreloadedCrystal);
        }
}

} // namespace
