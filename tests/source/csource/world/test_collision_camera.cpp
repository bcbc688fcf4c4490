/*
 * The legacy camera against a tiny camera collision map: pushed back across a wall
 * edge, kept off a floor too high by the floor it came from, free across plain edges,
 * the point mask, and the floor-only test that forgets the points' floors.
 */
#include <gtest/gtest.h>

#include "source/csource/world/camera.h"
#include "tests/source/csource/game_test_support.h"
#include "tests/source/csource/world/collision_builder.h"

namespace {

using namespace collbuild;

class CameraCollision : public GameTest {
protected:
    /* The camera's eye at (x, y, z) looking along yaw. */
    static void Place(vx_int32 x, vx_int32 y, vx_int32 z, vx_uint16 yaw = 0)
    {
        CameraState.x = x;
        CameraState.y = y;
        CameraState.z = z;
        CameraState.yaw = yaw;
    }
};

TEST_F(CameraCollision, AWallEdgeKeepsTheCameraInside)
{
    /* One floor over -2048..2048 whose high-z side is a wall edge; nothing beyond. */
    Level level;
    PolySpec s;
    s.edgeBits = COLL_EDGE_WALL(SIDE_HIGH_Z);
    level.AddPiece(level.AddModel({FloorRect(-2048, 2048, -2048, 2048, s)}), 0, 0, 0);
    level.Finish();

    vx_uint32 mask = 0xFFFF;
    Place(0, 1000, 0);
    EXPECT_EQ(COLL_CameraVsWalls(&level.set, &level.map, &mask), 0);
    EXPECT_EQ(mask, 0u);
    EXPECT_EQ(CameraRig.probeCache[1].floorPiece, 0) << "the points remember their floor";

    /* The front points (z + 192) cross the wall line by 144: the first is pushed back by
     * 144 + (144 >> 8 rounded down, -1) = 145 and takes the camera with it, after which
     * the others are inside. */
    Place(0, 1000, 2000);
    COLL_CameraVsWalls(&level.set, &level.map, &mask);
    EXPECT_EQ(mask, 1u);
    EXPECT_EQ(CameraState.z, 1855);
    EXPECT_EQ(CameraState.x, 0);
    EXPECT_EQ(CameraState.y, 1000) << "only x and z move";

    /* Turned a quarter (yaw 1024) the front points lie at x + 192 and the two side points
     * 384 to either side along z: point 1, at z + 384, meets the wall 136 past it and is
     * pushed back by 137. */
    Place(0, 1000, 1000, 1024);
    COLL_CameraVsWalls(&level.set, &level.map, &mask);
    Place(100, 1000, 1800, 1024);
    COLL_CameraVsWalls(&level.set, &level.map, &mask);
    EXPECT_EQ(mask, 2u);
    EXPECT_EQ(CameraState.z, 1800 - 137);
    EXPECT_EQ(CameraState.x, 100);
}

TEST_F(CameraCollision, PlainEdgesLetTheCameraOutAndOtherFloorsCatchIt)
{
    /* Two plain floors side by side; the camera crosses from one to the other. */
    Level level;
    PolySpec s;
    int m = level.AddModel({FloorRect(-2048, 2048, -2048, 2048, s)});
    level.AddPiece(m, 0, 0, 0);
    level.AddPiece(m, 0, 0, 4096);
    level.Finish();
    vx_uint32 mask = 0;
    Place(0, 1000, 0);
    COLL_CameraVsWalls(&level.set, &level.map, &mask);
    Place(0, 1000, 2000);
    EXPECT_EQ(COLL_CameraVsWalls(&level.set, &level.map, &mask), 0);
    EXPECT_EQ(mask, 0u);
    EXPECT_EQ(CameraState.z, 2000);
    EXPECT_EQ(CameraRig.probeCache[1].floorPiece, 1) << "point 0 now stands on the next piece";
}

TEST_F(CameraCollision, AFloorTooHighSendsThePointBackIntoItsFloor)
{
    /* A low floor; a block 2000 high on the next piece. The camera's block is 512 below
     * its eye: at y 1000 it is 488, so the block (more than 256 above) is a wall. */
    Level level;
    PolySpec low, high;
    high.height = 2000;
    high.edgeBits = COLL_EDGE_WALL(SIDE_LOW_Z);
    level.AddPiece(level.AddModel({FloorRect(-2048, 2048, -2048, 2048, low)}), 0, 0, 0);
    level.AddPiece(level.AddModel({FloorRect(-2048, 2048, -2048, 2048, high)}), 0, 0, 4096);
    level.Finish();
    vx_uint32 mask = 0;
    Place(0, 1000, 0);
    COLL_CameraVsWalls(&level.set, &level.map, &mask);

    /* Point 0 at z 2092 is 44 inside the block, whose wall edge it has not reached (value
     * 44): no edge of the block helps, so it goes back into the low floor through the edge
     * it is 44 past: 44 + 11 = 55. */
    Place(0, 1000, 1900);
    EXPECT_EQ(COLL_CameraVsWalls(&level.set, &level.map, &mask), 0);
    EXPECT_EQ(mask, 1u);
    EXPECT_EQ(CameraState.z, 1845);
    EXPECT_EQ(CameraRig.probeCache[1].floorPiece, 0);

    /* High enough, the block is a floor like any other. */
    Place(0, 3000, 1900);
    EXPECT_EQ(COLL_CameraVsWalls(&level.set, &level.map, &mask), 0) << "the centre is still over the low floor";
    EXPECT_EQ(mask, 0u);
    EXPECT_EQ(CameraState.z, 1900);
}

TEST_F(CameraCollision, TheFloorOnlyTestForgetsThePointsAndReturnsTheCentreFloor)
{
    Level level;
    PolySpec s;
    s.height = 300;
    level.AddPiece(level.AddModel({FloorRect(-2048, 2048, -2048, 2048, s)}, {CeilingRect(-2048, 2048, -2048, 2048)}), 0,
                   0, 0);
    level.Finish();
    level.models[0].walls[0].height = 5000;
    level.Finish();

    vx_uint32 mask = 0;
    Place(0, 1000, 0);
    COLL_CameraVsWalls(&level.set, &level.map, &mask);
    for (int e = 1; e < CAMERA_PROBES; e++)
        ASSERT_EQ(CameraRig.probeCache[e].floorPiece, 0);

    mask = 77;
    Place(0, 1000, 9000); /* beyond everything: only the floor test runs, nothing pushes */
    EXPECT_EQ(COLL_CameraFloor(&level.set, &level.map, &mask), 0);
    EXPECT_EQ(mask, 0u);
    Place(0, 1000, 100);
    EXPECT_EQ(COLL_CameraFloor(&level.set, &level.map, &mask), 300);
    EXPECT_EQ(CameraRig.probeCache[0].floorPiece, 0);
    EXPECT_EQ(CameraRig.probeCache[0].ceilingPiece, 0) << "the centre's ceiling is searched too";
    EXPECT_EQ(CameraRig.probeCache[0].ceilingPoly, 1);
    for (int e = 1; e < CAMERA_PROBES; e++)
        EXPECT_EQ(CameraRig.probeCache[e].floorPiece, -1);
    EXPECT_EQ(CameraState.z, 100);

    /* No camera map at all (no level loaded): nothing found, nothing moves. */
    LevelMap empty = {};
    ModelSet none = {};
    EXPECT_EQ(COLL_CameraVsWalls(&none, &empty, &mask), 0);
    EXPECT_EQ(mask, 0u);
}

} // namespace
