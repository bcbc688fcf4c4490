/*
 * camera.cpp -- the legacy camera's pose and rig, its game link, the per-level camera
 * data, the per-frame look-at and the follow camera's pose copied back.
 */
#include "source/csource/world/camera.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "formats/worldservices.h"
#include "source/csource/app/gamestate.h"
#include "source/csource/app/onefile.h"
#include "source/csource/world/camera_internal.h"
#include "source/csource/world/followcamera.h"
#include "source/csource/world/levelstate.h"
#include "vorlex/core/fw/vxdiag.h"

#define CAMERA_CATEGORY "CAMERA"

CameraStateRecord CameraState;
CameraRigRecord CameraRig;
ModelSet CameraModels;
vx_uint8 CameraBehaviour[256];

const vx_int32 CameraWobbleTable[CAMERA_WOBBLE_ENTRIES] = {
    0,   -220, -251, -117, 60, 159, 135, 31, -70, -104, -65, 6, 57, 60, 24, -19, -41, -32, -6, 18, 25,
    CAMERA_WOBBLE_END};

static CameraGameLink g_link;

void CAMERA_SetGameLink(const CameraGameLink *link)
{
    if (link)
        g_link = *link;
    else
        memset(&g_link, 0, sizeof g_link);
}

const CameraGameLink *CAMERA_GetGameLink(void)
{
    return &g_link;
}

Strat *CAMERA_Player(void)
{
    return g_link.player ? g_link.player() : NULL;
}

int CAMERA_PlayerPaused(void)
{
    return g_link.playerPaused ? g_link.playerPaused() : 0;
}

int CAMERA_RecentreAnim(void)
{
    return g_link.recentreAnim ? g_link.recentreAnim() : 0;
}

int CAMERA_IslandLevel(void)
{
    return g_link.islandLevel ? g_link.islandLevel() : 0;
}

int CAMERA_GameState(void)
{
    return g_link.gameState ? g_link.gameState() : GS_GAME;
}

int CAMERA_LevelStyle(void)
{
    return CurrentStyle;
}

void CAMERA_ClearEasing(void)
{
    CameraRigRecord *r = &CameraRig;
    r->swingTargetX = r->swingTargetZ = 0;
    r->swingX = r->swingZ = 0;
    r->swingVelX = r->swingVelZ = 0;
    r->lookAtVelY = r->camVelY = 0;
}

void CAMERA_ClearProbes(void)
{
    for (int i = 0; i < CAMERA_PROBES; i++) {
        CameraRig.probeCache[i].floorPiece = -1;
        CameraRig.probeCache[i].ceilingPiece = -1;
    }
}

void CAMERA_Reset(void)
{
    memset(&CameraState, 0, sizeof CameraState);
    CameraState.fov = CAMERA_FOV_START;
    memset(&CameraRig, 0, sizeof CameraRig);
    CameraRig.lookLift = CAMERA_LOOK_LIFT;
    CameraRig.rememberedYaw = CAMERA_UNSET_YAW;
    CameraRig.useFollowCamera = 1;
    CAMERA_ClearProbes();
    memset(&CameraModels, 0, sizeof CameraModels);
    memset(CameraBehaviour, 0, sizeof CameraBehaviour);
    memset(&g_link, 0, sizeof g_link);
    g_followCamera.ResetState();
    MATH_SetCameraSource(&CameraState.yaw, &CameraState.x);
}

/* The start-up values, and the maths' camera-relative functions pointed at the pose. */
static const int g_started = (CAMERA_Reset(), 1);

void CAMERA_RequestReset(void)
{
    CameraRig.resetRequested = 1;
}

int CAMERA_IsWaterStyle(void)
{
    int style = CAMERA_LevelStyle();
    return style == 1 || style == 11;
}

vx_int32 CAMERA_DefaultHeight(void)
{
    if (CAMERA_IsWaterStyle())
        return 720;
    vx_int32 h = CameraRig.camHeight;
    return h < 1400 ? 1400 : h > 4096 ? 4096 : h;
}

float CAMERA_AngleDelta(float a, float b)
{
    return fmodf(b - a + 9.424778f, 6.2831855f) - 3.1415927f;
}

/* ---- level set-up ---- */

int CAMERA_ReadBehaviourFile(const char *path, vx_uint8 buffer[256])
{
    memset(buffer, 0, 256);
    if (!FILE_Open(path))
        return 0;
    size_t n = FILE_Read(buffer, 256);
    FILE_Close();
    if (n < 256)
        VxLogError(CAMERA_CATEGORY, "%s: %zu of 256 bytes; the rest use camera model 0", path, n);
    return 1;
}

void CAMERA_LoadLevel(const LevelMap *map)
{
    const int style = map ? map->style : 0;
    char name[64];

    /* Without its behaviour file every piece uses camera model 0; without its model set
     * the camera collides with nothing. Both are logged and the level goes on. */
    snprintf(name, sizeof name, "camera/tk%02d.cam", style);
    if (!CAMERA_ReadBehaviourFile(name, CameraBehaviour))
        VxLogError(CAMERA_CATEGORY, "%s: not read, every piece uses camera model 0", name);
    snprintf(name, sizeof name, "track/tk%02d_cam.mod", style);
    memset(&CameraModels, 0, sizeof CameraModels);
    if (!MODEL_LoadCameraSet(name, &CameraModels))
        VxLogError(CAMERA_CATEGORY, "%s: not read, the camera collides with nothing", name);

    memset(&CameraRig.cameraMap, 0, sizeof CameraRig.cameraMap);
    if (map) {
        CameraRig.cameraMap = *map;
        CameraRig.cameraMap.pieceModels = NULL;
        vx_uint16 *models = NULL;
        if (map->pieceCount) {
            models = (vx_uint16 *)WORLD_GameAlloc(map->pieceCount * sizeof *models);
            if (!models)
                VxLogError(CAMERA_CATEGORY, "no room for the camera map's %u pieces", map->pieceCount);
        }
        for (int i = 0; models && i < map->pieceCount; i++) {
            vx_uint32 id = map->pieceModels ? map->pieceModels[i] : 0;
            /* A model number past the behaviour table names no camera model. */
            models[i] = id < sizeof CameraBehaviour ? CameraBehaviour[id] : CAMERA_NO_MODEL;
        }
        CameraRig.cameraMap.pieceModels = models;
        if (!models)
            CameraRig.cameraMap.pieceCount = 0;
    }

    CameraRigRecord *r = &CameraRig;
    r->holdTicks = 0;
    r->subject = NULL;
    r->secondSubject = NULL;
    r->camHeight = 0;
    r->dist = 0;
    r->camDist = 0;
    r->yawOffset = 0;
    r->yawVel = 0;
    r->distVel = 0;
    r->floorOnlyTicks = 0;
    CAMERA_ClearEasing();
    r->lookAt.x = r->lookAt.y = r->lookAt.z = r->lookAt.w = 0;
    r->lookLift = CAMERA_LOOK_LIFT;
    CAMERA_ClearProbes();
    g_followCamera.SetSweepEnabled(1);
    r->frozen = 0;
    r->mode = CAMERA_MODE_LEVEL;
}

/* ---- resets ---- */

float CAMERA_AngleToRadians(vx_int32 angle)
{
    return (float)angle / 4096.0f * 6.2831855f;
}

void CAMERA_LookAt(CameraStateRecord *camera, const CameraPose *target, int)
{
    vx_int32 dx = target->x - camera->x, dy = target->y - camera->y, dz = target->z - camera->z;
    vx_uint32 sum = (vx_uint32)(dx * dx + dz * dz);
    vx_int32 h = MATH_Sqrt((vx_int32)(sum >> 12));
    vx_int32 pitch = -MATH_Atan2(dy, h);
    vx_int32 yaw = MATH_Atan2(dx, dz);
    vx_int32 change = yaw - camera->yaw;
    if (h < 384 && (change >= 17 || change <= -17))
        yaw = camera->yaw;
    camera->pitch = (vx_uint16)pitch;
    camera->yaw = (vx_uint16)yaw;
    camera->roll = 0;
}

void CAMERA_LookAt(void)
{
    CAMERA_LookAt(&CameraState, &CameraRig.lookAt, 2048);
}

void CAMERA_GetListener(vx_int32 position[3], vx_int32 lookAt[3])
{
    position[0] = CameraState.x;
    position[1] = CameraState.y;
    position[2] = CameraState.z;
    lookAt[0] = CameraRig.lookAt.x;
    lookAt[1] = CameraRig.lookAt.y;
    lookAt[2] = CameraRig.lookAt.z;
}

/* ---- the follow camera's pose back ---- */

/* A follow-camera length in world units, truncated; beyond the i32 range it saturates
 * and a value that is not a number gives 0. */
static vx_int32 toWorld(float v)
{
    double w = (double)v * 4096.0;
    if (!(w == w))
        return 0;
    if (w >= 2147483647.0)
        return 0x7fffffff;
    if (w <= -2147483648.0)
        return (vx_int32)0x80000000;
    return (vx_int32)w;
}

void CAMERA_SyncFromFollow(void)
{
    CameraRigRecord *r = &CameraRig;
    if (!r->useFollowCamera || r->resetRequested)
        return;
    const glm::vec3 &t = g_followCamera.GetDampedTarget();
    r->lookAt.x = toWorld(t.x);
    r->lookAt.y = toWorld(t.y);
    r->lookAt.z = toWorld(t.z);
    r->lookAt.w = 0;
    const glm::vec3 &e = g_followCamera.GetEyePosition();
    CameraState.x = toWorld(e.x);
    CameraState.y = toWorld(e.y);
    CameraState.z = toWorld(e.z);
    CameraState.w = 0;
    r->dist = 0;
    r->wobbleIndex = (vx_uint32)g_followCamera.GetWobbleProgress();
}
