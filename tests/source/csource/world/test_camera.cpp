/*
 * The legacy camera without a subject: the look-at with its near-yaw rule, the start
 * values, the follow camera's snap, wobble progress and the pose copied back.
 */
#include <gtest/gtest.h>
#include <math.h>

#include "source/csource/world/camera.h"
#include "tests/source/csource/game_test_support.h"
#include "source/csource/world/followcamera.h"

namespace {

class Camera : public GameTest {};

TEST_F(Camera, StartValues)
{
    EXPECT_FLOAT_EQ(CameraState.fov, 1.0821041f);
    EXPECT_EQ(CameraRig.useFollowCamera, 1);
    EXPECT_EQ(CameraRig.lookLift, 1280);
    EXPECT_EQ(CameraRig.rememberedYaw, 0xFFFF);
    for (int i = 0; i < CAMERA_PROBES; i++) {
        EXPECT_EQ(CameraRig.probeCache[i].floorPiece, -1);
        EXPECT_EQ(CameraRig.probeCache[i].ceilingPiece, -1);
    }
    EXPECT_EQ(CameraWobbleTable[0], 0);
    EXPECT_EQ(CameraWobbleTable[1], -220);
    EXPECT_EQ(CameraWobbleTable[20], 25);
    EXPECT_EQ(CameraWobbleTable[21], 0xFACE);
    EXPECT_NEAR(CAMERA_AngleToRadians(1024), 1.5707964f, 1e-6f);
    EXPECT_NEAR(CAMERA_AngleDelta(6.1f, 0.1f), 0.2831853f, 1e-5f);
    EXPECT_NEAR(CAMERA_AngleDelta(0.1f, 6.1f), -0.2831853f, 1e-5f);
}

TEST_F(Camera, LookAtKeepsItsYawForANearTargetUnlessTheTurnIsSmall)
{
    CameraPose target = {};
    const struct {
        vx_int32 dx, dz;
        vx_uint16 yawBefore, yawAfter;
        const char *what;
    } rows[] = {
        {300, 0, 1003, 1003, "300 away, a turn of 20: kept"},
        {300, 0, 1007, 1023, "300 away, a turn of 16: taken"},
        {300, 0, 1040, 1040, "300 away, a turn of -17: kept"},
        {300, 0, 1039, 1023, "300 away, a turn of -16: taken"},
        {384, 0, 0, 1023, "384 away: any turn is taken"},
        {0, 300, 4090, 4090, "the difference does not wrap: 0 - 4090 is a turn of -4090"},
        {0, -5000, 7, 2047, "far behind"},
    };
    for (auto &r : rows) {
        CameraStateRecord cam = {};
        cam.yaw = r.yawBefore;
        cam.roll = 99;
        target.x = r.dx;
        target.z = r.dz;
        CAMERA_LookAt(&cam, &target, 2048);
        EXPECT_EQ(cam.yaw, r.yawAfter) << r.what;
        EXPECT_EQ(cam.roll, 0) << r.what;
    }

    /* Pitch: minus the elevation, kept as a 16-bit value. */
    CameraStateRecord cam = {};
    target = {};
    target.x = 4096;
    target.y = 4096;
    CAMERA_LookAt(&cam, &target, 0);
    EXPECT_EQ(cam.yaw, 1023);
    EXPECT_EQ((vx_int16)cam.pitch, -511);
    target.y = -4096;
    CAMERA_LookAt(&cam, &target, 0);
    EXPECT_EQ(cam.pitch, (vx_uint16)-3584) << "minus atan2's 3584: a quarter turn down, 512 in 12 bits";

    /* The per-frame form aims CameraState at the rig's look-at point. */
    CameraState.x = 0;
    CameraState.z = 0;
    CameraRig.lookAt.x = 0;
    CameraRig.lookAt.z = 8192;
    CameraState.yaw = 500;
    CAMERA_LookAt();
    EXPECT_EQ(CameraState.yaw, 0);
    vx_int32 position[3], look[3];
    CAMERA_GetListener(position, look);
    EXPECT_EQ(look[2], 8192);
}

/* The eye of the snapped values: a frame that moves nothing places it. */
static void PlaceEye(FollowCamera &f)
{
    f.StoreTickState();
    f.Update(0.0f, 1.0f);
}

TEST_F(Camera, FollowCameraSnapsToItsGoalsAndWobblesForEightTenths)
{
    FollowCamera &f = g_followCamera;
    /* Height 1 or more: the horizontal distance is 1.35 times the distance. */
    f.Reset(glm::vec3(1.0f, 2.0f, 3.0f), 4.0f, 0.0f, 1.0f);
    PlaceEye(f);
    EXPECT_FLOAT_EQ(f.GetDampedYaw(), 0.0f);
    const glm::vec3 eye = f.GetEyePosition();
    EXPECT_NEAR(eye.x, 1.0f, 1e-5f);
    EXPECT_NEAR(eye.y, 3.0f, 1e-5f);
    EXPECT_NEAR(eye.z, 3.0f - 5.4f, 1e-5f);
    /* Height 0.03125 or lower: the distance as it stands. */
    f.Reset(glm::vec3(0.0f), 2.0f, -1.5707964f, 0.0f);
    PlaceEye(f);
    EXPECT_NEAR(f.GetDampedYaw(), 4.712389f, 1e-5f) << "wrapped into [0, 2 pi)";
    EXPECT_NEAR(f.GetEyePosition().x, 2.0f, 1e-5f);
    /* No distance and no height: no direction, no NaN. */
    f.Reset(glm::vec3(0.5f), 0.0f, 0.0f, 0.0f);
    PlaceEye(f);
    EXPECT_FLOAT_EQ(f.GetEyePosition().y, 0.5f);

    EXPECT_EQ(f.GetWobbleProgress(), 0);
    f.StartWobble();
    EXPECT_EQ(f.GetWobbleProgress(), 1);
    f.AdvanceWobble(0.4f);
    EXPECT_EQ(f.GetWobbleProgress(), 11);
    f.AdvanceWobble(0.39f);
    EXPECT_EQ(f.GetWobbleProgress(), 19);
    f.AdvanceWobble(0.02f);
    EXPECT_EQ(f.GetWobbleTime(), -1.0f);
    EXPECT_EQ(f.GetWobbleProgress(), 0);
}

TEST_F(Camera, SyncFromFollowCopiesThePoseBackUnlessAResetIsPending)
{
    g_followCamera.Reset(glm::vec3(1.5f, 0.25f, -2.0f), 1.0f, 0.0f, 0.0f);
    PlaceEye(g_followCamera);
    g_followCamera.StartWobble();
    g_followCamera.AdvanceWobble(0.4f);
    CameraRig.dist = 77;
    CameraState.w = 5;
    CAMERA_SyncFromFollow();
    EXPECT_EQ(CameraRig.lookAt.x, 6144);
    EXPECT_EQ(CameraRig.lookAt.y, 1024);
    EXPECT_EQ(CameraRig.lookAt.z, -8192);
    EXPECT_EQ(CameraState.x, 6144);
    EXPECT_EQ(CameraState.z, -12288);
    EXPECT_EQ(CameraState.w, 0);
    EXPECT_EQ(CameraRig.dist, 0);
    EXPECT_EQ(CameraRig.wobbleIndex, 11u);

    CameraState.x = 1;
    CameraRig.resetRequested = 1;
    CAMERA_SyncFromFollow();
    EXPECT_EQ(CameraState.x, 1);
    CameraRig.resetRequested = 0;
    CameraRig.useFollowCamera = 0;
    CAMERA_SyncFromFollow();
    EXPECT_EQ(CameraState.x, 1);

    /* A pose beyond the i32 range saturates instead of converting out of range. */
    CameraRig.useFollowCamera = 1;
    g_followCamera.Reset(glm::vec3(1e9f, -1e9f, NAN), 1.0f, 0.0f, 0.0f);
    PlaceEye(g_followCamera);
    CAMERA_SyncFromFollow();
    EXPECT_EQ(CameraRig.lookAt.x, 0x7fffffff);
    EXPECT_EQ(CameraRig.lookAt.y, (vx_int32)0x80000000);
    EXPECT_EQ(CameraRig.lookAt.z, 0);
}

} // namespace
