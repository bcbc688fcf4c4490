/* The sample level played by a scripted pad: the first map with its track set under the
 * level's floor and touch collision, its strats made from the map with the hero's and
 * the crystals' programs as the build made them; holding forward runs the hero along
 * the crystal trail east of the start (building up speed slowly on the low-grip sand), and every crystal it passes is counted, plays its
 * sound and shrinks away. The level end waits for the third and then ends the sub-level,
 * and the level-end achievements read what the strats marked during the walk. */
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "formats/levelmap.h"
#include "formats/modelset.h"
#include "platform/storekit/storekit.h"
#include "source/csource/app/achievements.h"
#include "source/csource/app/gameinput.h"
#include "source/csource/app/save.h"
#include "source/csource/app/tarqdb.h"
#include "source/csource/sound/gamesound.h"
#include "source/csource/strat/collect.h"
#include "source/csource/strat/player.h"
#include "source/csource/strat/progress.h"
#include "source/csource/strat/strattick.h"
#include "source/csource/world/collision.h"
#include "source/csource/world/levelstate.h"
#include "tests/source/csource/strat/strat_test_support.h"

namespace {

class SampleWalk : public strattest::StratTest {
protected:
    void TearDown() override
    {
        CurrentLevelMap = nullptr;
        StratTest::TearDown();
    }
    /* One model: a touch sphere of the radius around the strat's origin. */
    static void sphereSet(ModelSet *set, SetModel *model, vx_uint32 radius)
    {
        *model = SetModel{};
        model->radius = radius;
        *set = ModelSet{};
        set->modelCount = 1;
        set->models = model;
    }
    /* The sample level's first map with its strats, the hero at the west edge of cell
     * (8, 8) facing east along the crystal trail (the trail's x positions in trail_). */
    void startLevel()
    {
        TARQDB_Close(g_TarqDatabase); /* a test may start the level more than once */
        g_TarqDatabase = nullptr;
        ASSERT_NO_FATAL_FAILURE(worldtest::OpenSampleDatabase());
        worldtest::Wad().overrides[STRAT_WAD_CONTEXT] = worldtest::BuildDir() + "/strats";
        FILELIST_Load();
        FILELIST_BuildIndex();
        stInitStrategies(0);

        map_ = MAP_Read(Sample("maps/MP010_00.MAP").c_str(), 0);
        ASSERT_NE(map_, nullptr) << WORLD_LastErrorText();
        MODEL_ClearKept();
        ASSERT_EQ(MODEL_LoadTrackSet("track/tk03_trk.mod", &LevelTrackSet, map_), &LevelTrackSet)
            << WORLD_LastErrorText();
        CurrentLevelMap = map_;
        CurrentStyle = map_->style;

        /* The crystal trail: the map's crystals east of the start, on the line z = 8. */
        trail_.clear();
        for (vx_uint32 i = 0; i < map_->objectCount; i++)
            if (std::string(map_->objects[i].name) == "Crystal" && map_->objects[i].z == 8 * 4096)
                trail_.push_back(map_->objects[i].x);
        ASSERT_GE(trail_.size(), 3u);

        /* The collision the game installs for the tick. */
        StratWorld.updateFloor = [](Strat *s) { COLL_UpdateFloor(s, &LevelTrackSet, CurrentLevelMap); };
        StratWorld.updatePlayerDistances = COLL_UpdatePlayerDistances;
        StratWorld.playerVsObjects = COLL_PlayerVsObjects;
        /* The crystal's and the hero's models are not in the sample data yet: touch
         * spheres in their place. */
        sphereSet(&crystalSet_, &crystalModel_, 320);
        sphereSet(&heroSet_, &heroModel_, 1024);
        StratPreloadedCrystal = &crystalSet_;
        g_audioSlotSfxCrys = 1;

        stSetupLevel(map_, 1, 0);
        ASSERT_NE(PlayerStrat, nullptr) << allLogs();
        hero_ = PlayerStrat;
        EXPECT_STREQ(hero_->name, "Tarq");
        hero_->modelSet = &heroSet_;
        hero_->flags |= STRAT_F_FLOOR_TRACKING; /* what the hero's collision commands will switch on */
        hero_->pose.pos[0] = 8 * 4096 - 1800;
        hero_->pose.pos[1] = 0;
        hero_->pose.pos[2] = 8 * 4096;
        hero_->pose.angle[1] = map_->startAngle;
        hero_->flags2 |= STRAT_F2_STOOD;
        DoorState.entryDoorFlags = 0;
        PLAYER_ResetControl();
        crystalCount = 0;
    }

    LevelMap *map_ = nullptr;
    Strat *hero_ = nullptr;
    std::vector<vx_int32> trail_;
    ModelSet crystalSet_, heroSet_, foeSet_;
    SetModel crystalModel_, heroModel_, foeModel_;
};

TEST_F(SampleWalk, ForwardWalksTheHeroAlongTheCrystalTrail)
{
    ASSERT_NO_FATAL_FAILURE(startLevel());
    LevelMap *map = map_;
    Strat *hero = hero_;
    const std::vector<vx_int32> &trail = trail_;

    g_PadType = PAD_NORMAL;
    g_PadDigital = 1;
    std::vector<int> countAt; /* the tick each crystal was counted */
    int levelEndAt = 0;
    for (int tick = 1; tick <= 75; tick++) {
        g_PadHeld = PLAYER_PAD_UP;
        stProcessStrategies();
        while ((int)countAt.size() < crystalCount)
            countAt.push_back(tick);
        if (!levelEndAt && LevelTransition != LEVEL_TRANSITION_NONE)
            levelEndAt = tick;
        ASSERT_EQ(hero->flags & STRAT_F_KILLED, 0u) << allLogs();
    }
    EXPECT_EQ(crystalCount, (vx_int32)trail.size()) << "hero at x " << hero->pose.pos[0];
    EXPECT_GT(hero->pose.pos[0], trail.back());
    EXPECT_EQ(hero->pose.pos[2], 8 * 4096);  /* straight east */
    EXPECT_EQ(hero->pose.pos[1], 0);         /* on the flat floor */
    /* The sample's floor is of kind 1, low grip underfoot: the run builds up toward 128. */
    EXPECT_EQ(hero->floorAttr, FLOOR_KIND_LOW_GRIP_GROUND);
    EXPECT_EQ(PlayerControl[PC_MOVE_STATE], MOVE_RUN);
    EXPECT_GT(PlayerControl[PC_SPEED], 110);
    EXPECT_LT(PlayerControl[PC_SPEED], 128);
    /* Counted in trail order, each as the hero reached it. */
    ASSERT_EQ(countAt.size(), trail.size());
    for (size_t i = 1; i < countAt.size(); i++)
        EXPECT_GT(countAt[i], countAt[i - 1]);
    /* The level end, which asks for three, looks every tick: the sub-level ends on the
     * tick the third is counted, on to the next level. */
    ASSERT_EQ(trail.size(), 3u);
    EXPECT_EQ(levelEndAt, countAt[2]);
    EXPECT_EQ(LevelTransition, LEVEL_TRANSITION_NEXT);
    /* One "CRYS" at volume 90 per crystal, from the crystal itself. */
    ASSERT_EQ(strattest::Sounds().played.size(), trail.size());
    for (auto &p : strattest::Sounds().played) {
        EXPECT_EQ(p.slot, 1);
        EXPECT_EQ(p.volume, 90);
        EXPECT_STREQ(p.strat->name, "Crystal");
    }
    /* Collected crystals are marked on their map objects and shrink to nothing. */
    int collected = 0;
    for (vx_uint32 i = 0; i < map->objectCount; i++)
        collected += (map->objects[i].flags & MAPOBJ_COLLECTED) != 0;
    EXPECT_EQ(collected, (int)trail.size());
    for (Strat *s = StratActiveList; s; s = s->next)
        if (std::string(s->name) == "Crystal" && s->mapObject->z == 8 * 4096 && s->mapObject->x < trail[1]) {
            EXPECT_EQ(s->scale[0], 0);
        }
}

/* A foe stands on the trail before the first crystal, and the hero, holding none yet,
 * walks into it. Invulnerable (the first code flag), the hero walks through the foe
 * unhurt and still picks up every crystal (its touches of pickups still count) to the
 * level end; without that, the touch kills it, by its own standard death, which is no
 * kill: the level keeps its no-kill mark. */
TEST_F(SampleWalk, AnInvulnerableHeroWalksThroughAFoe)
{
    for (int invulnerable = 0; invulnerable < 2; invulnerable++) {
        SCOPED_TRACE(invulnerable ? "invulnerable" : "vulnerable");
        LevelTransition = LEVEL_TRANSITION_NONE;
        LevelAchievementFlags = LevelAchievementFlagsRecord{};
        PROGRESS_ClearCodeFlags();
        EnteredCodeFlags[CODE_FLAG_INVULNERABLE] = invulnerable;
        ASSERT_NO_FATAL_FAILURE(startLevel());
        lives = 3;
        const int diedBefore = logged("Print \"dies\"");
        /* The bursts of a death, as the run-wide preload keeps them. */
        StratSolved solved = {0, 0, -1};
        StratDeathFxEntry = {stSolveStrat("DeathFX", STRAT_SOLVE_PRELOAD, &solved), solved.start, solved.varClass};
        ASSERT_NE(StratDeathFxEntry.program, nullptr) << allLogs();

        stratasm::Program program;
        std::string error;
        ASSERT_TRUE(stratasm::Assemble("entry Foe M\n    stCollisionOn 0x10000\nidle: stWait 1\n    stGoto idle\n",
                                       &program, &error))
            << error;
        vx_uint8 *body = stLoadProgramBuffer("FOE", program.bytes.data(), program.bytes.size());
        ASSERT_NE(body, nullptr) << allLogs();
        StratEntry entry = {body, program.entries[0].address, program.entries[0].varClass};
        StratPlacement place = {};
        place.position[0] = (hero_->pose.pos[0] + trail_[0]) / 2;
        place.position[2] = hero_->pose.pos[2];
        Strat *foe = stAddStrategy("Foe", &entry, &place, nullptr, nullptr, nullptr, STRAT_MODE_PLAIN, nullptr);
        ASSERT_NE(foe, nullptr);
        sphereSet(&foeSet_, &foeModel_, 1024);
        foe->modelSet = &foeSet_;

        g_PadType = PAD_NORMAL;
        g_PadDigital = 1;
        for (int tick = 1; tick <= 90 && LevelTransition == LEVEL_TRANSITION_NONE; tick++) {
            g_PadHeld = PLAYER_PAD_UP;
            stProcessStrategies();
        }
        if (invulnerable) {
            EXPECT_EQ(LevelTransition, LEVEL_TRANSITION_NEXT) << allLogs();
            EXPECT_EQ(crystalCount, (vx_int32)trail_.size());
            EXPECT_GT(hero_->pose.pos[0], foe->pose.pos[0]) << "past the foe";
            EXPECT_EQ(logged("Print \"dies\""), diedBefore) << allLogs();
        } else {
            EXPECT_EQ(LevelTransition, LEVEL_TRANSITION_DIED) << allLogs();
            EXPECT_EQ(logged("Print \"dies\""), diedBefore + 1) << allLogs();
            EXPECT_EQ(lives, 2);
        }
        EXPECT_EQ(LevelAchievementFlags.killed, 0) << "no foe died";
        CurrentLevelMap = nullptr;
    }
}

/* A walk in which the hero is hit once, two creatures are rescued and one of them is taken
 * back, and, on the boss level, an enemy dies; then the crystals are collected, ended by
 * the sample's own level end: the level-end achievements and the level word come from
 * what the strats marked, through a store that answers. */
TEST_F(SampleWalk, TheLevelEndReadsWhatTheStratsMarked)
{
    /* Thresholds no report reaches: the values themselves are what is checked. */
    std::string config = R"({"noKill": {"threshold": 50}, "noCollect": {"threshold": 50},
        "noHit": {"threshold": 50}, "allPlimms": {"threshold": 500}, "collectSix": {"threshold": 50}})";
    std::vector<uint8_t> scrambled(config.begin(), config.end());
    AchievementManager::ScrambleBytes(scrambled.data(), scrambled.size());
    writeFile(ACHIEVEMENTS_CONFIG_FILE, std::string(scrambled.begin(), scrambled.end()));
    writeFile(ACHIEVEMENTS_GALAXY_CONFIG, R"({"client_id": "1", "client_secret": "2"})");

    const struct Case {
        const char *what;
        vx_int32 world, progressIndex;
        bool kill;         /* an enemy dies the standard death during the walk */
        int wordIndex;     /* the progress word the level end writes */
        vx_uint16 word;
        bool bossNoHitFlag; /* a boss level: its no-hit flag would be set unless hit */
    } cases[] = {
        {"a plain level without a kill records its creature and counts as no-kill", 10, 0, false, 0, 0x8001, false},
        {"a boss level with a kill opens the next word and, hit, earns no noHit", 17, 8, true, 9, 0x8000, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ACHIEVEMENTS_Reset();
        StoreKitScript(STOREKIT_SUCCESS, STOREKIT_SUCCESS, STOREKIT_SUCCESS);
        ASSERT_TRUE(AchievementManager::Initialize()) << allLogs();
        g_OptionBlock = OptionBlockDefaults;
        memset(g_progress.bytes, 0, sizeof g_progress.bytes);
        g_progress.bytes[PROGRESSBLOCK_ACHIEVEMENTS] = 1;
        ProgressSetI32(&g_progress, PROGRESSBLOCK_WORLD, c.world);
        ProgressSetI32(&g_progress, PROGRESSBLOCK_LEVEL_INDEX, c.progressIndex);
        CurrentLevelIndex = c.progressIndex;
        LevelTransition = LEVEL_TRANSITION_NONE;
        /* The record is as a program start leaves it (ACHIEVEMENTS_Reset); clearing what an
         * earlier level left behind is the island's, played through in LevelFlow. */

        ASSERT_NO_FATAL_FAILURE(startLevel());
        /* The hurt: the hero loses its (not yet any) crystals once, two creatures are
         * rescued and one taken back, and the foe dies, through the strat commands that do
         * so in a level. */
        stratasm::Program program;
        std::string error;
        ASSERT_TRUE(stratasm::Assemble("entry Hurt S\n    stLosePickups\n    stAddPickup 2\n    stAddPickup 2\n"
                                       "    stRemovePlimm\n"
                                       "idle: stGoto idle\n"
                                       "entry Foe M\n    stCreateDeath\n    stDoDeath\n    stRemove\n",
                                       &program, &error))
            << error;
        if (c.kill) { /* the bursts of the death, as the run-wide preload keeps them */
            StratSolved solved = {0, 0, -1};
            StratDeathFxEntry = {stSolveStrat("DeathFX", STRAT_SOLVE_PRELOAD, &solved), solved.start,
                                 solved.varClass};
            ASSERT_NE(StratDeathFxEntry.program, nullptr) << allLogs();
        }
        vx_uint8 *body = stLoadProgramBuffer("HURT", program.bytes.data(), program.bytes.size());
        ASSERT_NE(body, nullptr) << allLogs();
        for (size_t e = 0; e < (c.kill ? 2u : 1u); e++) {
            StratEntry entry = {body, program.entries[e].address, program.entries[e].varClass};
            ASSERT_NE(stAddStrategy(program.entries[e].name.c_str(), &entry, nullptr, nullptr, nullptr, nullptr,
                                    STRAT_MODE_PLAIN, nullptr),
                      nullptr);
        }

        g_PadType = PAD_NORMAL;
        g_PadDigital = 1;
        for (int tick = 1; tick <= 75 && LevelTransition == LEVEL_TRANSITION_NONE; tick++) {
            g_PadHeld = PLAYER_PAD_UP;
            stProcessStrategies();
        }
        ASSERT_EQ(LevelTransition, LEVEL_TRANSITION_NEXT) << allLogs();
        EXPECT_EQ(crystalCount, (vx_int32)trail_.size()) << allLogs();

        /* Crystals collected: no noCollect. One creature kept: allPlimms 1, and no
         * collectSix. A kill: no noKill; none: counted once. */
        auto called = [](const std::string &line) {
            const auto &calls = StoreKitCalls();
            return std::find(calls.begin(), calls.end(), line) != calls.end();
        };
        EXPECT_EQ(called("SetStatFloat noKillStat 1"), !c.kill);
        vx_uint32 firstSlot, freeSlot; /* the option block is packed: its words are copied out */
        memcpy(&firstSlot, g_OptionBlock.noKill, sizeof firstSlot);
        memcpy(&freeSlot, OptionBlockDefaults.noKill, sizeof freeSlot);
        EXPECT_EQ(firstSlot, c.kill ? freeSlot : (vx_uint32)c.progressIndex);
        EXPECT_TRUE(called("SetStatFloat allPlimmsStat 1"));
        EXPECT_FALSE(called("SetStatFloat noCollectStat 1"));
        EXPECT_FALSE(called("SetStatFloat collectSixStat 1"));
        /* Hit: no no-hit flag, even on a boss level. */
        EXPECT_FALSE(called("SetStatFloat noHitStat 1"));
        for (size_t i = 0; i < sizeof g_OptionBlock.noHit; i++)
            EXPECT_EQ(g_OptionBlock.noHit[i], 0) << i;
        EXPECT_EQ(ProgressGetLevelWord(&g_progress, c.wordIndex), c.word);
        if (c.bossNoHitFlag) {
            EXPECT_EQ(ProgressGetLevelWord(&g_progress, c.progressIndex), 0) << "the boss level's own word";
        }
        /* The record starts afresh for the next level. */
        EXPECT_EQ(LevelAchievementFlags.hit | LevelAchievementFlags.collected | LevelAchievementFlags.killed |
                      LevelAchievementFlags.creatures,
                  0);
        CurrentLevelMap = nullptr;
    }
}

} // namespace
