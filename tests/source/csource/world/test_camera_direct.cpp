/*
 * The direct camera step: hold, the camera on the subject, heights under the
 * camera-control bit, the parameter sets' yaw easing and snap, the wobble, no collision
 * under the remaster pad, and a tiny camera collision map keeping the camera out of a
 * wall.
 */
#include "tests/source/csource/world/camera_test_support.h"
#include "tests/source/csource/world/collision_builder.h"

namespace {

using namespace camtest;
using namespace collbuild;

class CameraDirect : public CameraTest {
protected:
    Strat *s = nullptr;
    void SetUp() override
    {
        CameraTest::SetUp();
        g_PadType = PAD_NORMAL;
        s = Subject(0, 0, 0, 0);
        CameraRig.camDist = 5000;
        CameraRig.camHeight = 2000;
        CameraRig.height = 2000;
        CameraState.x = 0;
        CameraState.y = 2000;
        CameraState.z = -5000;
    }
    /* The heading from the camera to the subject. */
    vx_int32 Heading() const { return MATH_Atan2(-CameraState.x, -CameraState.z) & 0xFFF; }
};

TEST_F(CameraDirect, HoldFreezesEverythingForItsTicks)
{
    CameraRig.holdTicks = 3;
    CameraRig.resetRequested = 1;
    s->pose.pos[0] = 3000;
    const CameraStateRecord before = CameraState;
    for (int t = 0; t < 3; t++) {
        CAMERA_Update();
        EXPECT_EQ(CameraRig.holdTicks, 2 - t);
        EXPECT_EQ(CameraState.x, before.x);
        EXPECT_EQ(CameraRig.resetRequested, 1) << "nothing else of the step runs";
    }
    CAMERA_Update();
    EXPECT_EQ(CameraRig.resetRequested, 0);
    EXPECT_NE(CameraState.x, before.x);
}

TEST_F(CameraDirect, NoDistanceSitsOnTheSubject)
{
    CameraRig.camDist = 0;
    s->pose.pos[0] = 1234;
    s->pose.pos[2] = -4321;
    CAMERA_Update();
    EXPECT_EQ(CameraState.x, 1234);
    EXPECT_EQ(CameraState.z, -4321);
}

TEST_F(CameraDirect, HeightsUnderTheCameraControlBit)
{
    g_PadHeld = 0x40000000u | (1u << 16);
    CameraRig.height = 3100;
    CAMERA_Update();
    EXPECT_EQ(CameraRig.height, 3228);
    CAMERA_Update();
    EXPECT_EQ(CameraRig.height, 3228) << "no higher once at 3172 or above";
    g_PadHeld = 0x40000000u | (1u << 18);
    CameraRig.height = 1400;
    CAMERA_Update();
    EXPECT_EQ(CameraRig.height, 1272);
    CAMERA_Update();
    EXPECT_EQ(CameraRig.height, 1272) << "no lower once at 1365 or below";
    g_PadHeld = 0x40000000u;
    CAMERA_Update();
    EXPECT_EQ(CameraRig.height, 1272) << "neither bit: kept";

    g_PadPressed = 0x40000000u;
    CAMERA_Update();
    EXPECT_EQ(CameraRig.height, 1365) << "pressed this tick: the starting height";
    g_PadType = PAD_ANALOGUE;
    CameraRig.height = 3000;
    CAMERA_Update();
    EXPECT_EQ(CameraRig.height, 3000) << "not with the analogue pad";

    g_PadHeld = g_PadPressed = 0;
    g_PadType = PAD_NORMAL;
    CAMERA_Update();
    EXPECT_EQ(CameraRig.height, 2000) << "released: the strats' height";
    /* Paused, the bit is taken off the pad word. */
    Answers().paused = 1;
    g_PadHeld = 0x40000000u | (1u << 16);
    CAMERA_Update();
    EXPECT_EQ(g_PadHeld, 1u << 16);
    EXPECT_EQ(CameraRig.height, 2000);
}

TEST_F(CameraDirect, YawEasingSnapsSmallTurnsAndLimitsLargeOnes)
{
    /* The analogue pad in play with nothing remembered or swung: the tight set. */
    g_PadType = PAD_ANALOGUE;
    CameraRig.rememberedYaw = 0;
    ASSERT_EQ(Heading(), 0);
    s->pose.angle[1] = 2;
    CAMERA_Update();
    EXPECT_EQ(CameraRig.yawVel, 0) << "a turn of 2 snaps";
    EXPECT_EQ(CameraRig.yaw, 2);

    s->pose.angle[1] = (vx_uint16)((Heading() + 2047) & 0xFFF);
    for (int t = 0; t < 3; t++) {
        vx_int32 before = Heading();
        CAMERA_Update();
        EXPECT_EQ(CameraRig.yawVel, 16) << "tick " << t;
        vx_int32 turned = (Heading() - before) & 0xFFF;
        EXPECT_LE(turned, 17) << "tick " << t;
    }

    /* The normal pad without a collision: the loose set, 32 at once. */
    g_PadType = PAD_NORMAL;
    CameraRig.yawVel = 0;
    CameraRig.collided = 0;
    s->pose.angle[1] = (vx_uint16)((Heading() + 2047) & 0xFFF);
    CAMERA_Update();
    EXPECT_EQ(CameraRig.yawVel, 32);
}

TEST_F(CameraDirect, TheWobbleAppliesTwentyEntriesAndEnds)
{
    for (int t = 0; t < 300; t++)
        CAMERA_Update();
    const vx_int32 y = CameraState.y, lookY = CameraRig.lookAt.y;
    ASSERT_EQ(CameraRig.camVelY, 0) << "settled";
    ASSERT_EQ(CameraRig.lookAtVelY, 0) << "settled";
    CameraRig.wobbleAmplitude = 0x10000;
    CameraRig.wobbleIndex = 1;
    CAMERA_Update();
    EXPECT_EQ(CameraState.y, y - 220);
    EXPECT_EQ(CameraRig.lookAt.y, lookY - 220);
    for (int t = 2; t <= 20; t++) {
        EXPECT_EQ(CameraRig.wobbleIndex, (vx_uint32)t);
        CAMERA_Update();
    }
    EXPECT_EQ(CameraRig.wobbleIndex, 0u) << "the next entry is the end marker";

    /* A quarter amplitude scales every entry. */
    for (int t = 0; t < 300; t++)
        CAMERA_Update();
    const vx_int32 y2 = CameraState.y;
    CameraRig.wobbleAmplitude = 0x4000;
    CameraRig.wobbleIndex = 1;
    CAMERA_Update();
    EXPECT_EQ(CameraState.y, y2 - 55);
}

TEST_F(CameraDirect, ARemasterPadRunsNoCollisionAndItsFloors)
{
    /* A camera map whose floor ends in a wall edge 3000 behind the subject. */
    Level level;
    PolySpec wall;
    wall.edgeBits = COLL_EDGE_WALL(SIDE_LOW_Z);
    level.AddPiece(level.AddModel({FloorRect(-4096, 4096, -3000, 4096, wall)}), 0, 0, 0);
    level.Finish();
    CameraModels = level.set;
    CameraRig.cameraMap = level.map;
    CameraRig.useFollowCamera = 0;
    CameraState.z = -1000;

    g_PadType = PAD_REMASTER;
    CurrentStyle = 1; /* not the orbit set */
    for (int t = 0; t < 120; t++)
        CAMERA_Update();
    EXPECT_LT(CameraState.z, -4000) << "no collision: out past the wall to its distance";
    EXPECT_EQ(CameraRig.collided, 0);

    /* Far below its floor of 1365 the camera is put on it at once. */
    s->pose.pos[1] = -5000;
    s->floorHeight = -5000;
    CameraState.y = 0;
    CAMERA_Update();
    EXPECT_EQ(CameraState.y, 1365);
    /* In the orbit set the floor is 0. */
    CurrentStyle = 3;
    CameraState.y = 0;
    CameraRig.camVelY = 0;
    CAMERA_Update();
    EXPECT_EQ(CameraState.y, 0);
}

TEST_F(CameraDirect, ATinyCameraMapKeepsTheCameraOutOfAWall)
{
    Level level;
    PolySpec wall;
    wall.edgeBits = COLL_EDGE_WALL(SIDE_LOW_Z);
    level.AddPiece(level.AddModel({FloorRect(-4096, 4096, -3000, 4096, wall)}), 0, 0, 0);
    level.Finish();
    CameraModels = level.set;
    CameraRig.cameraMap = level.map;
    CameraState.z = -1000;

    /* The distance eases out toward 5000 behind; the back points (128 behind the eye)
     * meet the wall edge at -3000 and are pushed back inside by a 256th. */
    for (int t = 0; t < 120; t++) {
        CAMERA_Update();
        ASSERT_GE(CameraState.z, -3000) << "tick " << t;
    }
    EXPECT_EQ(CameraState.z, -2871) << "from -3004: the back point 132 past, back by 133";
    EXPECT_EQ(CameraState.x, 0);

    /* Without the camera map it eases out until within 64 of its distance. */
    CameraRig.cameraMap = LevelMap{};
    for (int t = 0; t < 120; t++)
        CAMERA_Update();
    EXPECT_EQ(CameraState.z, -4936);
}

} // namespace
