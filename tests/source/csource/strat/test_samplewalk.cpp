/* The sample level played by a scripted pad: the first map with its track set under the
 * level's floor and touch collision, its strats made from the map with the hero's and
 * the crystals' programs as the build made them; holding forward runs the hero along
 * the crystal trail east of the start (building up speed slowly on the low-grip sand), and every crystal it passes is counted, plays its
 * sound and shrinks away. The level end waits for the third and then ends the sub-level. */
#include <string>
#include <vector>

#include "source/csource/app/gameinput.h"
#include "source/csource/app/tarqdb.h"
#include "source/csource/sound/gamesound.h"
#include "source/csource/strat/collect.h"
#include "source/csource/strat/player.h"
#include "source/csource/strat/strattick.h"
#include "source/csource/world/collision.h"
#include "source/csource/world/levelmap.h"
#include "source/csource/world/levelstate.h"
#include "source/csource/world/modelset.h"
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
};

TEST_F(SampleWalk, ForwardWalksTheHeroAlongTheCrystalTrail)
{
    ASSERT_NO_FATAL_FAILURE(worldtest::OpenSampleDatabase());
    worldtest::Wad().overrides[STRAT_WAD_CONTEXT] = worldtest::BuildDir() + "/strats";
    FILELIST_Load();
    FILELIST_BuildIndex();
    stInitStrategies(0);

    LevelMap *map = MAP_Read(Sample("maps/MP010_00.MAP").c_str(), 0);
    ASSERT_NE(map, nullptr) << WORLD_LastErrorText();
    MODEL_ClearKept();
    ASSERT_EQ(MODEL_LoadTrackSet("track/tk03_trk.mod", &LevelTrackSet, map), &LevelTrackSet) << WORLD_LastErrorText();
    CurrentLevelMap = map;
    CurrentStyle = map->style;

    /* The crystal trail: the map's crystals east of the start, on the line z = 8. */
    std::vector<vx_int32> trail;
    for (vx_uint32 i = 0; i < map->objectCount; i++)
        if (std::string(map->objects[i].name) == "Crystal" && map->objects[i].z == 8 * 4096)
            trail.push_back(map->objects[i].x);
    ASSERT_GE(trail.size(), 3u);

    /* The collision the game installs for the tick. */
    StratWorld.updateFloor = [](Strat *s) { COLL_UpdateFloor(s, &LevelTrackSet, CurrentLevelMap); };
    StratWorld.updatePlayerDistances = COLL_UpdatePlayerDistances;
    StratWorld.playerVsObjects = COLL_PlayerVsObjects;
    /* The crystal's and the hero's models are not in the sample data yet: touch spheres
     * in their place. */
    ModelSet crystalSet, heroSet;
    SetModel crystalModel, heroModel;
    sphereSet(&crystalSet, &crystalModel, 320);
    sphereSet(&heroSet, &heroModel, 1024);
    StratPreloadedCrystal = &crystalSet;
    g_audioSlotSfxCrys = 1;

    stSetupLevel(map, 1, 0);
    ASSERT_NE(PlayerStrat, nullptr) << allLogs();
    Strat *hero = PlayerStrat;
    EXPECT_STREQ(hero->name, "Tarq");
    hero->modelSet = &heroSet;
    hero->flags |= STRAT_F_FLOOR_TRACKING; /* what the hero's collision commands will switch on */
    /* At the west edge of cell (8, 8), facing east (the map's start angle). */
    hero->pose.pos[0] = 8 * 4096 - 1800;
    hero->pose.pos[1] = 0;
    hero->pose.pos[2] = 8 * 4096;
    hero->pose.angle[1] = map->startAngle;
    hero->flags2 |= STRAT_F2_STOOD;
    DoorState.entryDoorFlags = 0;
    PLAYER_ResetControl();
    crystalCount = 0;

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

} // namespace
