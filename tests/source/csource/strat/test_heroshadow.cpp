/* The hero's blob shadow on the second level's ramps and over its pits: the level run
 * headless with its strat programs, the hero put on a ramp piece and walked down it and
 * off the map's edge. On the ramp the shadow lies on the floor under the hero's centre,
 * at its x and z, and the feet stand within one tick's drop of it; past the edge, with no
 * floor under the hero, the shadow is gone instead of hanging at a marker's height. On
 * the ramp the blob is tilted into the floor's plane: a flat one would sink into the
 * slope on its uphill side and stand off it on the downhill side. Through the lair's
 * tunnel, a level floor, it stays flat under the feet. */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "formats/levelmap.h"
#include "formats/modelset.h"
#include "source/csource/app/tarqdb.h"
#include "source/csource/strat/filelist.h"
#include "source/csource/strat/player.h"
#include "source/csource/strat/strattick.h"
#include "source/csource/strat/stratvm.h"
#include "source/csource/world/collision.h"
#include "source/csource/world/levelstate.h"
#include "source/csource/world/worldcalls.h"
#include "tests/source/csource/world/scene_test_support.h"

namespace {

using namespace worldtest;

class HeroShadow : public scenetest::SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenSampleDatabase());
        Wad().overrides[STRAT_WAD_CONTEXT] = BuildDir() + "/strats";
        FILELIST_Load();
        FILELIST_BuildIndex();
        STRAT_InstallWorldCalls();
        stPreload();
        WorldMark = WORLD_GameMark();
        CurrentWorld = 12;
        CurrentSubLevel = 0;
        WorldReload = 1;
        LEVEL_Start(12, 0);
        ASSERT_NE(CurrentLevelMap, nullptr);
    }
    void TearDown() override
    {
        LEVEL_Stop();
        SceneTest::TearDown();
    }
    /* The first map piece whose floor is a ramp. */
    static int firstRamp()
    {
        const LevelMap *map = CurrentLevelMap;
        for (int p = 0; p < map->pieceCount; p++) {
            const SetModel *m = COLL_PieceModel(&LevelTrackSet, map, p);
            for (int i = 0; m && i < m->floorCount; i++)
                if (m->polys[i].flags & COLL_POLY_SLOPED)
                    return p;
        }
        return -1;
    }
};

TEST_F(HeroShadow, OnTheRampUnderTheHeroAndGoneOverThePit)
{
    Strat *hero = PlayerStrat;
    ASSERT_NE(hero, nullptr);
    ASSERT_TRUE(hero->flags & STRAT_F_SHADOW);
    const int ramp = firstRamp();
    ASSERT_GE(ramp, 0);
    const MapPiece &piece = CurrentLevelMap->pieces[ramp];
    ASSERT_EQ(piece.angle[1], 3072); /* a ramp turned by three quarters */

    /* Just above the ramp's top, turned round to face down it. */
    hero->pose.pos[0] = piece.x - 3000;
    hero->pose.pos[1] = piece.y + 2100;
    hero->pose.pos[2] = piece.z;
    hero->pose.angle[1] = (vx_uint16)((hero->pose.angle[1] + 2048) & 4095);
    hero->flags |= STRAT_F_FALLING;
    g_PadType = PAD_NORMAL;
    g_PadDigital = 1;

    int onSlope = 0, overPit = 0, rimOnRamp = 0;
    for (int t = 0; t < 60; t++) {
        g_PadHeld = PLAYER_PAD_UP;
        stProcessStrategies();
        const InterpNode &shadow = hero->shadowNode;
        const vx_int32 floor = hero->floorHeight;
        SCOPED_TRACE(testing::Message() << "tick " << t << " hero at " << hero->pose.pos[0] << " "
                                        << hero->pose.pos[1] << " floor " << floor);
        EXPECT_FLOAT_EQ(shadow.position.x, hero->pose.pos[0] / 4096.0f);
        EXPECT_FLOAT_EQ(shadow.position.z, hero->pose.pos[2] / 4096.0f);
        if (floor == COLL_NO_GROUND_HEIGHT || floor == COLL_NO_FLOOR_HEIGHT) {
            overPit++;
            EXPECT_EQ(shadow.scale.x, 0.0f);
            EXPECT_EQ(shadow.scale.z, 0.0f);
            continue;
        }
        EXPECT_GT(shadow.scale.x, 0.0f);
        /* On the floor under the centre, just above it. */
        EXPECT_NEAR(shadow.position.y, floor / 4096.0f, 0.03f);
        /* And lying on it: the quad's rim, tilted as the renderer tilts it (about x,
         * then z), meets the floor the collision finds there, wherever that is this
         * ramp (with the centre on it too: at the crest and the foot one quad cannot
         * follow the bend); on level ground the quad is flat. */
        const bool centreOnRamp = floor > piece.y && floor < piece.y + 2048;
        const float roll = shadow.rotation.z, pitch = shadow.rotation.x;
        const float r = shadow.scale.x;
        const float rim[4][2] = {{r, 0}, {-r, 0}, {0, r}, {0, -r}};
        for (const float *d : rim) {
            MATH_PosBlock at = {{0, 0, 0},
                                {hero->pose.pos[0] + (vx_int32)(d[0] * 4096.0f), hero->pose.pos[1] + 1024,
                                 hero->pose.pos[2] + (vx_int32)(d[1] * 4096.0f)}};
            CollHit hit;
            COLL_FindFloorPoly(&hit, &at, &LevelTrackSet, CurrentLevelMap, nullptr);
            if (!centreOnRamp || hit.floor.piece != ramp)
                continue;
            const float planeRise = tanf(roll) * d[0] - tanf(pitch) / cosf(roll) * d[1];
            EXPECT_NEAR(floor / 4096.0f + planeRise, hit.floor.height / 4096.0f, 0.01f)
                << "the rim at " << d[0] << ", " << d[1];
            rimOnRamp++;
        }
        if (floor == piece.y + 2048 || floor == piece.y) {
            EXPECT_EQ(pitch, 0.0f);
            EXPECT_EQ(roll, 0.0f);
        }
        if (!(hero->flags & (STRAT_F_FALLING | STRAT_F_RISING)) && floor != piece.y + 2048) {
            onSlope++;
            /* The feet took last tick's floor; the ramp drops half a unit a unit. */
            EXPECT_GE(hero->pose.pos[1], floor);
            EXPECT_LE(hero->pose.pos[1] - floor, 128);
        }
    }
    EXPECT_GT(onSlope, 10);
    EXPECT_GT(rimOnRamp, 40);
    EXPECT_GT(overPit, 10);
}

} // namespace

/* The lair's tunnel: a level floor between raised walls. Walked through holding Up, the
 * hero's shadow stays flat on the floor under its feet the whole way, never on the walls'
 * tops beside it. */
TEST_F(HeroShadow, FlatUnderTheFeetThroughTheLairsTunnel)
{
    LEVEL_Stop();
    CurrentWorld = 13;
    CurrentSubLevel = 1;
    WorldReload = 1;
    LEVEL_Start(13, 1);
    ASSERT_NE(CurrentLevelMap, nullptr);
    Strat *hero = PlayerStrat;
    ASSERT_NE(hero, nullptr);
    g_PadType = PAD_NORMAL;
    g_PadDigital = 1;
    const vx_int32 startX = hero->pose.pos[0];
    int onFloor = 0;
    for (int t = 0; t < 90; t++) {
        g_PadHeld = PLAYER_PAD_UP;
        stProcessStrategies();
        const InterpNode &shadow = hero->shadowNode;
        SCOPED_TRACE(testing::Message() << "tick " << t << " hero at " << hero->pose.pos[0] << " "
                                        << hero->pose.pos[1] << " floor " << hero->floorHeight);
        if (hero->flags & (STRAT_F_FALLING | STRAT_F_RISING))
            continue;
        onFloor++;
        EXPECT_EQ(hero->floorHeight, 0);
        EXPECT_EQ(hero->pose.pos[1], 0);
        EXPECT_NEAR(shadow.position.y, 0.0f, 0.03f);
        EXPECT_FLOAT_EQ(shadow.position.x, hero->pose.pos[0] / 4096.0f);
        EXPECT_FLOAT_EQ(shadow.position.z, hero->pose.pos[2] / 4096.0f);
        EXPECT_EQ(shadow.rotation.x, 0.0f);
        EXPECT_EQ(shadow.rotation.z, 0.0f);
        EXPECT_GT(shadow.scale.x, 0.0f);
    }
    EXPECT_GT(onFloor, 80);
    EXPECT_LT(hero->pose.pos[0], startX - 4096) << "the hero walked a unit or more down the tunnel";
}
