/*
 * The legacy camera's resets, its follow steering and what it hands the follow camera,
 * the island orbit and the title orbit.
 */
#include <math.h>

#include "tests/source/csource/world/camera_test_support.h"

namespace {

using namespace camtest;

const float kUnit = 1.0f / 4096.0f;

class CameraFollow : public CameraTest {};

TEST_F(CameraFollow, ResetBehindTheSubjectOrInFrontOfItOnStyleOne)
{
    Strat *s = Subject(10000, 2000, 5000, 1024);
    CameraRig.camHeight = 999;
    CameraRig.swingX = 5;
    CameraRig.yawVel = 3;
    CameraRig.probeCache[3].floorPiece = 7;
    CAMERA_ResetBehindTarget();
    EXPECT_EQ(CameraState.x, 10000 - 256) << "256 behind: sin(1024) >> 4";
    EXPECT_EQ(CameraState.y, 3536);
    EXPECT_EQ(CameraState.z, 5000);
    EXPECT_EQ(CameraState.yaw, 1024);
    EXPECT_EQ(CameraRig.lookAt.x, 10000);
    EXPECT_EQ(CameraRig.lookAt.y, 2000);
    EXPECT_EQ(CameraRig.resetRequested, 1);
    EXPECT_EQ(CameraRig.camHeight, 0);
    EXPECT_EQ(CameraRig.swingX, 0);
    EXPECT_EQ(CameraRig.yawVel, 0);
    EXPECT_EQ(CameraRig.lookLift, 1280);
    EXPECT_EQ(CameraRig.probeCache[3].floorPiece, -1);

    CurrentStyle = 1;
    CAMERA_ResetBehindTarget();
    EXPECT_EQ(CameraState.x, 10000 + 6144) << "6144 in front";
    EXPECT_EQ(CameraState.yaw, 3072) << "facing the subject";
    (void)s;

    /* Without a subject nothing happens. */
    CameraRig.subject = nullptr;
    CameraState.x = 1;
    CAMERA_ResetBehindTarget();
    EXPECT_EQ(CameraState.x, 1);
}

TEST_F(CameraFollow, RecentreTurnsTheCameraAboutAndSnapsASmallTurnOfTheDampedYaw)
{
    Subject(0, 0, 0, 1000);
    CameraRig.camHeight = 6000;
    g_followCamera.SetDampedYaw(CAMERA_AngleToRadians(900));
    CAMERA_RecentreBehindTarget();
    EXPECT_NEAR(g_followCamera.GetDampedYaw(), CAMERA_AngleToRadians(1002), 1e-5f) << "a turn of 102 units is taken at once";
    EXPECT_EQ(CameraRig.height, 4096);
    EXPECT_EQ(CameraRig.yaw, 3048);

    g_followCamera.SetDampedYaw(CAMERA_AngleToRadians(1500));
    CAMERA_RecentreBehindTarget();
    EXPECT_NEAR(g_followCamera.GetDampedYaw(), CAMERA_AngleToRadians(1500), 1e-5f) << "a turn backwards is left to the smoothing";
    CurrentStyle = 11;
    CAMERA_RecentreBehindTarget();
    EXPECT_EQ(CameraRig.height, 720);
    EXPECT_EQ(CAMERA_DefaultHeight(), 720);
    CurrentStyle = 3;
    CameraRig.camHeight = 100;
    EXPECT_EQ(CAMERA_DefaultHeight(), 1400);
}

TEST_F(CameraFollow, HandsTargetDistanceYawAndHeightOver)
{
    Strat *s = Subject(8192, 4096, 8192, 512);
    CameraRig.camHeight = 2000;
    CameraRig.camDist = 5000;
    CameraRig.lookAt.x = 1000;
    CameraRig.lookAt.y = 2000;
    CameraRig.lookAt.z = 3000;
    CAMERA_RequestReset();
    CAMERA_Update();

    /* The reset snapped the follow camera to the look-at point as it stood. */
    EXPECT_NEAR(g_followCamera.GetDampedTarget().x, 1000 * kUnit, 1e-6f);
    EXPECT_NEAR(g_followCamera.GetDampedYaw(), CAMERA_AngleToRadians(512), 1e-6f);
    EXPECT_EQ(CameraRig.resetRequested, 0);
    EXPECT_EQ(CameraRig.zoomStep, 1u);
    /* Then the goals: the subject lifted by lookLift, the height less lookLift. */
    EXPECT_FLOAT_EQ(g_followCamera.GetTarget().x, 2.0f);
    EXPECT_FLOAT_EQ(g_followCamera.GetTarget().y, (4096 + 1280) * kUnit);
    EXPECT_FLOAT_EQ(g_followCamera.GetTarget().z, 2.0f);
    EXPECT_FLOAT_EQ(g_followCamera.GetDistance(), 5000 * kUnit);
    EXPECT_FLOAT_EQ(g_followCamera.GetYaw(), CAMERA_AngleToRadians(512));
    EXPECT_FLOAT_EQ(g_followCamera.GetHeight(), (2000 - 1280) * kUnit);

    /* The wobble is started on the follow camera while the index is 1. */
    CameraRig.wobbleIndex = 1;
    CAMERA_Update();
    EXPECT_EQ(g_followCamera.GetWobbleProgress(), 1);

    /* Frozen by the tally: nothing. */
    CameraRig.frozen = 1;
    s->pose.pos[0] = 0;
    CAMERA_Update();
    EXPECT_FLOAT_EQ(g_followCamera.GetTarget().x, 2.0f);
}

TEST_F(CameraFollow, HeightsOfTheResetTheResetKeyAndTheStick)
{
    Subject(0, 0, 0, 100);
    CurrentStyle = 11;
    CameraRig.camHeight = 6000;
    CAMERA_RequestReset();
    CAMERA_UpdateFollow();
    EXPECT_EQ(CameraRig.height, 6000) << "style 11 keeps the strats' height unclamped";
    Press(&g_CameraResetButton);
    CAMERA_UpdateFollow();
    EXPECT_EQ(CameraRig.height, 720) << "the reset key on the same style";
    EXPECT_EQ(CameraRig.yaw, 100);
    ClearButtonStates();

    CurrentStyle = 3;
    const struct {
        float ry, rx;
        int invertY, invertX;
        vx_int32 height, heightAfter;
        vx_uint16 yawAfter;
        const char *what;
    } rows[] = {
        {0.5f, 0, 0, 0, 2000, 2098, 100, "stick up: 0.5 x 196"},
        {0.5f, 0, 1, 0, 2000, 1902, 100, "inverted"},
        {0.1f, 0, 0, 0, 2000, 2000, 100, "inside the dead zone"},
        {1.0f, 0, 0, 0, 4000, 4096, 100, "never above 4096"},
        {-1.0f, 0, 0, 0, 150, 128, 100, "never below 128 on this style"},
        {0, 0.5f, 0, 0, 2000, 2000, 68, "stick right turns by -32"},
        {0, 0.5f, 0, 1, 2000, 2000, 132, "inverted x"},
    };
    for (auto &r : rows) {
        CameraRig.height = r.height;
        CameraRig.yaw = 100;
        g_LogicalAxes[LAXIS_RY] = r.ry;
        g_LogicalAxes[LAXIS_RX] = r.rx;
        g_OptionBlock.invertY = (uint8_t)r.invertY;
        g_OptionBlock.invertX = (uint8_t)r.invertX;
        CAMERA_UpdateFollow();
        EXPECT_EQ(CameraRig.height, r.heightAfter) << r.what;
        EXPECT_EQ(CameraRig.yaw, r.yawAfter) << r.what;
    }
    /* Paused, the stick does nothing. */
    Answers().paused = 1;
    CameraRig.height = 2000;
    g_LogicalAxes[LAXIS_RY] = 1.0f;
    CAMERA_UpdateFollow();
    EXPECT_EQ(CameraRig.height, 2000);
}

TEST_F(CameraFollow, DigitalZoomSteps)
{
    Subject(0, 0, 0, 700);
    g_PadDigital = 1;
    CAMERA_UpdateFollow();
    EXPECT_EQ(CameraRig.height, 2772) << "digital mode begins at step 1";
    EXPECT_EQ(CameraRig.yaw, 700) << "and follows the subject's yaw";
    Press(&g_CameraUpButton);
    CAMERA_UpdateFollow();
    EXPECT_EQ(CameraRig.zoomStep, 0u);
    EXPECT_EQ(CameraRig.height, 1450);
    Press(&g_CameraUpButton);
    CAMERA_UpdateFollow();
    EXPECT_EQ(CameraRig.zoomStep, 2u) << "up at step 0 wraps to step 2";
    EXPECT_EQ(CameraRig.height, 4094);
    Press(&g_CameraUpButton);
    Press(&g_CameraDownButton);
    CameraRig.height = 1;
    CAMERA_UpdateFollow();
    EXPECT_EQ(CameraRig.height, 4094) << "both at once re-apply the step";
    ClearButtonStates();
    CameraRig.height = 1;
    CAMERA_UpdateFollow();
    EXPECT_EQ(CameraRig.height, 1) << "no key and no direction: left alone";
    g_PadHeld = 0x20000;
    CAMERA_UpdateFollow();
    EXPECT_EQ(CameraRig.height, 4094) << "a direction held applies it";

    CurrentStyle = 1;
    Press(&g_CameraDownButton);
    CAMERA_UpdateFollow();
    EXPECT_EQ(CameraRig.height, 682) << "styles 1 and 11 start at -1024";
    Answers().recentre = 1;
    CameraRig.subject->pose.angle[1] = 5;
    CAMERA_UpdateFollow();
    EXPECT_EQ(CameraRig.yaw, 700) << "the recentre animation keeps the yaw";
}

TEST_F(CameraFollow, VerticalTrackingOfARidingSubject)
{
    Strat *s = Subject(0, 4096, 0, 0);
    s->flags2 |= STRAT_F2_STOOD;
    CAMERA_RequestReset();
    CAMERA_UpdateFollow();
    EXPECT_EQ(CameraRig.trackedY, 4096);

    /* Up 100: tracked 200 higher (100 and the clamped 100), then eased 56 back toward
     * the subject: velocity -64, step min(64, 100, trunc(sqrt(3200))). */
    s->pose.pos[1] = 4196;
    CAMERA_UpdateFollow();
    EXPECT_EQ(CameraRig.trackedY, 4240);
    EXPECT_EQ(CameraRig.trackedYVel, -56);
    EXPECT_FLOAT_EQ(g_followCamera.GetTarget().y, (4240 + 1280) * kUnit);
    /* Up 500: 692 (500 and 192), then back 86 of the 236. */
    s->pose.pos[1] = 4696;
    CAMERA_UpdateFollow();
    EXPECT_EQ(CameraRig.trackedY, 4846);
    EXPECT_EQ(CameraRig.trackedYVel, -86);

    /* Walking: the tracked ground is kept while it lies between the ground and the
     * subject, and the camera follows no lower than 1408 below the subject. */
    s->flags2 &= ~STRAT_F2_STOOD;
    s->pose.pos[1] = 10000;
    s->floorHeight = 0;
    CameraRig.trackedY = 8592;
    CameraRig.trackedYVel = 0;
    CAMERA_UpdateFollow();
    EXPECT_EQ(CameraRig.groundTrack, 4696);
    EXPECT_EQ(CameraRig.trackedY, 8592) << "10000 - 1408: already there";
    s->floorHeight = 5000;
    s->pose.pos[1] = 4800;
    CAMERA_UpdateFollow();
    EXPECT_EQ(CameraRig.groundTrack, 5000) << "a ground above the tracked one is taken";
    /* Water styles take the subject's height as it is. */
    CurrentStyle = 11;
    CAMERA_UpdateFollow();
    EXPECT_FLOAT_EQ(g_followCamera.GetTarget().y, (4800 + 1280) * kUnit);
}

TEST_F(CameraFollow, IslandOrbit)
{
    pool.Add(1, 1000, 8192, 2000);
    Strat *player = &pool.records[1];
    Answers().player = player;
    Strat *centre = pool.Add(2, 1000, 8192, 2000 - 4096);
    CameraRig.useFollowCamera = 0;
    CAMERA_ResetToPlayer();
    EXPECT_EQ(CameraRig.mode, CAMERA_MODE_ISLAND);
    EXPECT_EQ(CameraRig.camDist, 5120);
    EXPECT_EQ(CameraRig.orbitSettled, 1);
    EXPECT_EQ(g_followCamera.GetSweepEnabled(), 0);
    CameraRig.secondSubject = centre;

    /* First tick: 4096 away, wanted 5496: half the gap. Heading 0. */
    CAMERA_UpdateOrbit();
    EXPECT_EQ(CameraRig.camDist, 5308);
    EXPECT_EQ(CameraRig.rememberedYaw, 0);
    EXPECT_EQ(CameraState.y, 8194) << "8192 + 8192 >> 12";
    EXPECT_EQ(CameraState.x, 2048);
    EXPECT_EQ(CameraState.z, 5308 + 2048);

    /* The player moves a quarter round: the orbit turns slowly, speeding up. */
    player->pose.pos[0] += 4096;
    player->pose.pos[2] -= 4096;
    CAMERA_UpdateOrbit();
    EXPECT_EQ(CameraRig.rememberedYaw, 1);
    EXPECT_EQ(CameraRig.orbitYawSpeed, 320u);
    EXPECT_EQ(CameraRig.holdTicks, 1);
    EXPECT_EQ(CameraRig.camDist, 5402);
    CAMERA_UpdateOrbit();
    EXPECT_EQ(CameraRig.camDist, 5402 + 293) << "while turning it wants 6000 more, by sixteenths";
    EXPECT_EQ(CameraRig.orbitYawSpeed, 400u);
    /* Close to the goal: a quarter of the rest, then single steps and settled. */
    CameraRig.rememberedYaw = 1000;
    CameraRig.orbitYawSpeed = 0x3000;
    CameraRig.orbitSettled = 0;
    CAMERA_UpdateOrbit();
    EXPECT_EQ(CameraRig.rememberedYaw, 1005) << "23 away: 23 >> 2";
    EXPECT_EQ(CameraRig.holdTicks, 0);
    CameraRig.rememberedYaw = 1020;
    CAMERA_UpdateOrbit();
    EXPECT_EQ(CameraRig.rememberedYaw, 1021);
    EXPECT_EQ(CameraRig.orbitSettled, 1);

    /* The follow camera gets the orbit turned half round. */
    CameraRig.useFollowCamera = 1;
    CameraRig.resetRequested = 1;
    CAMERA_UpdateOrbit();
    EXPECT_NEAR(g_followCamera.GetYaw(), (1022 * 16 + 0x8000) / 65536.0f * 6.2831855f, 1e-5f);
    EXPECT_FLOAT_EQ(g_followCamera.GetHeight(), 2 * kUnit);
    EXPECT_EQ(CameraRig.resetRequested, 0) << "snapped";
    EXPECT_FLOAT_EQ(g_followCamera.GetDampedTarget().x, g_followCamera.GetTarget().x);

    /* Level 44's island lifts by half the height. */
    Answers().islandLevel = 44;
    CAMERA_UpdateOrbit();
    EXPECT_FLOAT_EQ(g_followCamera.GetHeight(), 4096 * kUnit);
}

TEST_F(CameraFollow, AnOrbitWithoutItsCentreOrbitsTheSubjectOrStays)
{
    Strat *player = pool.Add(1, 0, 0, 4096);
    Answers().player = player;
    CameraRig.useFollowCamera = 0;
    CAMERA_ResetToPlayer();
    CameraState.x = 77;
    CAMERA_UpdateOrbit();
    EXPECT_EQ(CameraState.x, 77) << "no centre at all: the camera stays";
    EXPECT_EQ(CameraRig.camDist, 5120);
    CameraRig.subject = pool.Add(2, 0, 0, 0);
    CAMERA_UpdateOrbit();
    EXPECT_EQ(CameraRig.rememberedYaw, 0) << "the first subject serves as the centre";
    EXPECT_EQ(CameraRig.camDist, 5120 + ((5496 - 5120) >> 1));
}

TEST_F(CameraFollow, TitleOrbitOnTheMenuAndInTheCredits)
{
    Strat *player = pool.Add(1, 4096, 0, 8192);
    Answers().player = player;
    CAMERA_ClearTargets();
    EXPECT_EQ(CameraRig.mode, CAMERA_MODE_NONE);
    EXPECT_EQ(CameraRig.resetRequested, 1);

    Answers().gameState = GS_CREDITS;
    CameraRig.yaw = 1024;
    CAMERA_UpdateTitleOrbit();
    EXPECT_EQ(CameraRig.subject, player);
    EXPECT_EQ(CameraRig.camDist, 6300);
    EXPECT_EQ(CameraRig.resetRequested, 0);
    EXPECT_FLOAT_EQ(g_followCamera.GetDistance(), 6300 * kUnit);
    EXPECT_FLOAT_EQ(g_followCamera.GetHeight(), 3080 * kUnit);
    EXPECT_NEAR(g_followCamera.GetDampedYaw(), CAMERA_AngleToRadians(1024), 1e-6f);
    CAMERA_UpdateTitleOrbit();
    EXPECT_NEAR(g_followCamera.GetYaw(), CAMERA_AngleToRadians(1024) + 0.012217305f, 1e-6f);

    Answers().gameState = GS_MAIN_MENU;
    CameraRig.useFollowCamera = 0;
    CameraRig.yaw = 1016;
    CAMERA_UpdateTitleOrbit();
    EXPECT_EQ(CameraRig.camDist, 4506);
    EXPECT_EQ(CameraRig.yaw, 1024);
    EXPECT_EQ(CameraState.x, 4096 + 4506);
    EXPECT_EQ(CameraState.y, 2580);
    EXPECT_EQ(CameraState.z, 8192);
}

} // namespace
