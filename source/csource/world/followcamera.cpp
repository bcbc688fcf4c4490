/*
 * followcamera.cpp -- the follow camera's goals, reset and snap, its frame step with the
 * sweep, the debug free camera, the field of view and the wobble clock.
 */
#include "source/csource/world/followcamera.h"

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/geometric.hpp>
#include <glm/gtx/euler_angles.hpp>

#include <float.h>

#include "formats/levelmap.h"
#include "render/renderer.h"
#include "source/csource/app/gameinput.h"
#include "source/csource/strat/strat.h"
#include "source/csource/world/camera.h"
#include "source/csource/world/levelstate.h"
#include "source/csource/world/worldcalls.h"

/* constinit: the legacy camera's static initialiser resets it, in whatever order the
 * files' initialisers run. */
constinit FollowCamera g_followCamera;
vx_uint8 g_debugFreeCamera;
vx_uint8 g_followCeilingClamp;

static const float kPi = 3.1415927f;
static const float kWobbleLength = 0.8f;
static const float kTargetRise = 0.35f;        /* the smoothed target trails at most this far above */
static const float kRidingHeadroom = 0.3f;     /* the ceiling stays this far above a riding target */
static const float kLookDeadBand = 0.6f;       /* player height off the target before the view tilts */
static const float kWideAspect = 1.7777778f;   /* 16:9 */
static const float kHalfWideWidth = 1.0681967f; /* tan(31 degrees) x 16/9 */
static const float kFovStep = 15.0f * 0.017453292f; /* override change per second held */
static const int kCeilingWorld = 30, kCeilingSubLevel = 3; /* the one level whose eye keeps under the ceiling */

/* The sweep's scene, kept so its storage is reused from frame to frame. */
static CameraSweepLevel s_sweepLevel;

static float clampf(float v, float lo, float hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

static bool onLevel()
{
    return CameraRig.mode == CAMERA_MODE_LEVEL && CurrentLevelMap != nullptr;
}

void FollowCamera::ComputeOrbit()
{
    float h = height_;
    float f = clampf((h - 0.03125f) / 0.96875f, 0.0f, 1.0f);
    float b = (1.0f + 0.35f * f) * distance_;
    orbitDistance_ = sqrtf(h * h + b * b);
    /* A zero distance looks straight down or up (or level, with no height either). */
    pitch_ = b != 0.0f ? atanf(h / b) : h > 0.0f ? 1.5707964f : h < 0.0f ? -1.5707964f : 0.0f;
}

float FollowCamera::StyleFloor() const
{
    if (!onLevel())
        return -FLT_MAX;
    return CurrentStyle == 1 || CurrentStyle == 11 ? -0.25f : 0.03125f;
}

float FollowCamera::GetCeiling() const
{
    return CameraRig.mode == CAMERA_MODE_LEVEL ? dampedCeiling_.current : FLT_MAX;
}

void FollowCamera::Reset(const glm::vec3 &target, float distance, float yaw, float height)
{
    target_ = target;
    distance_ = distance;
    yaw_ = yaw;
    height_ = height;
    lookOffsetTarget_ = 0.0f;
    g_followCeilingClamp = 0;
    Snap();
}

void FollowCamera::Snap()
{
    ComputeOrbit();
    dampedCeiling_.current = CurrentLevelMap ? CurrentLevelMap->topHeight : 0.0f;
    glm::vec3 t = target_;
    t.y = t.y > StyleFloor() ? t.y : StyleFloor();
    dampedTarget_.current = t;
    dampedLookOffset_.current = lookOffsetTarget_;
    dampedDistance_.current = orbitDistance_;
    dampedYaw_.SetCurrent(yaw_);
    dampedPitch_.current = pitch_;
    dampedTarget_.velocity = glm::vec3(0.0f);
    dampedLookOffset_.velocity = 0.0f;
    dampedDistance_.velocity = 0.0f;
    dampedYaw_.velocity = 0.0f;
    dampedPitch_.velocity = 0.0f;
    dampedCeiling_.velocity = 0.0f;
}

void FollowCamera::SetDampedYaw(float yaw)
{
    dampedYaw_.SetCurrent(yaw);
    dampedYaw_.velocity = 0.0f;
}

void FollowCamera::SetEyeAndLookAt(const glm::vec3 &eye, const glm::vec3 &viewAngles)
{
    eye_ = eye;
    viewAngles_ = viewAngles;
}

void FollowCamera::StoreTickState()
{
    const InterpVec3 position = {target_.x, target_.y, target_.z};
    const InterpVec3 rotation = {0.0f, 0.0f, 0.0f};
    const InterpVec3 scale = {1.0f, 1.0f, 1.0f};
    INTERP_SetNode(&tickNode_, &position, &rotation, &scale, INTERP_TICK);
}

bool FollowCamera::Sweep(const SweepRay &ray, float maxDistance, float radius, float blockerRadius, SweepHit *hit,
                         bool debugDraw)
{
    CAMSWEEP_FillFromLevel(&s_sweepLevel, frameInterpolation_);
    return CAMSWEEP_Sweep(s_sweepLevel.scene, ray, maxDistance, radius, blockerRadius, hit, debugDraw);
}

static glm::vec3 orbitDirection(float yaw, float pitch)
{
    return glm::vec3(-sinf(yaw) * cosf(pitch), sinf(pitch), -cosf(yaw) * cosf(pitch));
}

void FollowCamera::Update(float dt, float t)
{
    frameInterpolation_ = t;
    if (g_debugFreeCamera) {
        UpdateFree(dt);
        return;
    }
    if (!CameraRig.useFollowCamera)
        return;
    if (GamePaused) {
        CAMERA_SyncFromFollow();
        return;
    }
    if (poseMode_ == FOLLOW_POSE_DIRECT)
        return;
    ComputeOrbit();

    /* The interpolation nodes are sampled in seconds since the last tick. */
    const float sinceTick = t * INTERP_TICK;
    LevelMap *map = CurrentLevelMap;
    const Strat *subject = CameraRig.subject;
    if (map && subject && (subject->flags2 & STRAT_F2_STOOD))
        map->topHeight = map->topHeight > target_.y + kRidingHeadroom ? map->topHeight : target_.y + kRidingHeadroom;
    if (dt > 0.0f)
        dampedCeiling_.Update(dt, map ? map->topHeight : 0.0f);

    const InterpVec3 sampled = INTERP_GetPosition(&tickNode_, sinceTick);
    glm::vec3 p(sampled.x, sampled.y, sampled.z);
    const float floorY = StyleFloor();
    p.y = p.y > floorY ? p.y : floorY;
    dampedTarget_.Update(dt, p);
    if (dt > 0.0f) {
        dampedDistance_.Update(dt, orbitDistance_);
        dampedYaw_.Update(dt, yaw_);
        dampedPitch_.Update(dt, pitch_);
    }
    if (dampedTarget_.current.y > p.y + kTargetRise)
        dampedTarget_.current.y = p.y + kTargetRise;

    lookOffsetTarget_ = 0.0f;
    if (CameraRig.mode == CAMERA_MODE_LEVEL && PlayerStrat) {
        const InterpVec3 q = INTERP_GetPosition(&PlayerStrat->bodyNode, sinceTick);
        const float d = q.y - p.y;
        lookOffsetTarget_ = 2.0f * (d > 0.0f ? fmaxf(d - kLookDeadBand, 0.0f) : fminf(d + kLookDeadBand, 0.0f));
    }
    if (dt > 0.0f)
        dampedLookOffset_.Update(dt, lookOffsetTarget_);

    glm::vec3 L = dampedTarget_.current;
    if (wobbleTime_ >= 0.0f) {
        const float w = wobbleTime_;
        L.y += sinf(20.64f * w - 2.2f) * 0.0625f * powf(clampf(1.0f - w / kWobbleLength, 0.0f, 1.0f), 1.8f);
        AdvanceWobble(dt);
    }

    float P = dampedPitch_.current, D = dampedDistance_.current;
    const float Y = dampedYaw_.current;
    if (g_followCeilingClamp) {
        const float a = asinf(clampf((GetCeiling() - L.y) / D, -1.0f, 1.0f));
        if (a < P) {
            dampedPitch_.current = a;
            dampedPitch_.velocity = 0.0f;
            P = a;
        }
    }
    const glm::vec3 v = orbitDirection(Y, P);
    if (sweepEnabled_) {
        const float s = dampedCeiling_.current - sinf(P);
        if (L.y <= s)
            g_followCeilingClamp = 1;
        SweepRay ray = {glm::vec3(L.x, L.y < s ? L.y : s, L.z), v};
        SweepHit hit = {};
        if (Sweep(ray, D, FOLLOW_SWEEP_RADIUS, FOLLOW_SWEEP_BLOCKER_RADIUS, &hit, false)) {
            D = hit.distance > FOLLOW_MIN_DISTANCE ? hit.distance : FOLLOW_MIN_DISTANCE;
            dampedDistance_.current = D;
            dampedDistance_.velocity = 0.0f;
        }
    }
    eye_ = L + v * D;
    if (!g_followCeilingClamp && CurrentWorld == kCeilingWorld && CurrentSubLevel == kCeilingSubLevel) {
        const float c = GetCeiling();
        eye_.y = eye_.y < c ? eye_.y : c;
    }

    const glm::vec3 aim(L.x, L.y + dampedLookOffset_.current, L.z);
    const glm::vec3 toAim = aim - eye_;
    const float len = glm::length(toAim);
    if (len > 0.0f) {
        const glm::vec3 n = toAim / len;
        viewAngles_.x = asinf(clampf(-n.y, -1.0f, 1.0f));
        if (n.x != 0.0f || n.z != 0.0f)
            viewAngles_.y = atan2f(n.x, n.z);
        viewAngles_.z = 0.0f;
    }
    CAMERA_SyncFromFollow();
}

void FollowCamera::UpdateFree(float dt)
{
    const float lx = ApplyDeadZone(g_LogicalAxes[LAXIS_LX]), ly = ApplyDeadZone(g_LogicalAxes[LAXIS_LY]);
    const float rx = ApplyDeadZone(g_LogicalAxes[LAXIS_RX]), ry = ApplyDeadZone(g_LogicalAxes[LAXIS_RY]);
    const float lt = ApplyDeadZone(g_LogicalAxes[LAXIS_LT]), rt = ApplyDeadZone(g_LogicalAxes[LAXIS_RT]);
    viewAngles_.x += dt * ry * kPi;
    viewAngles_.y += dt * -rx * kPi;
    const glm::mat4 turn = glm::yawPitchRoll(viewAngles_.y, viewAngles_.x, 0.0f);
    eye_ += glm::vec3(turn * glm::vec4(-lx, rt - lt, -ly, 0.0f)) * dt;
    if (g_LogicalKeys[LKEY_CHANGE_DIRECTION]) {
        fovOverride_ = FOLLOW_FOV;
    } else {
        const float steer = (float)(g_LogicalKeys[LKEY_SIDESTEP_LEFT] != 0) - (float)(g_LogicalKeys[LKEY_SIDESTEP_RIGHT] != 0);
        fovOverride_ = clampf(fovOverride_ + dt * steer * kFovStep, 0.01f, 189.0f);
    }
    /* The free camera shows the sweep of the smoothed pose as debug lines only. */
    SweepRay ray = {dampedTarget_.current, orbitDirection(dampedYaw_.current, dampedPitch_.current)};
    SweepHit hit = {};
    Sweep(ray, dampedDistance_.current, FOLLOW_SWEEP_RADIUS, FOLLOW_SWEEP_BLOCKER_RADIUS, &hit, true);
}

float FollowCamera::GetVerticalFov() const
{
    if (g_debugFreeCamera)
        return fovOverride_;
    const RendererSwapChainState chain = RendererGetSwapChainState();
    if (chain.width == 0 || chain.height == 0)
        return FOLLOW_FOV;
    const float aspect = (float)chain.width / (float)chain.height;
    if (aspect >= kWideAspect)
        return FOLLOW_FOV;
    return 2.0f * atanf(kHalfWideWidth / aspect);
}

int FollowCamera::GetWobbleProgress() const
{
    if (wobbleTime_ < 0.0f)
        return 0;
    if (wobbleTime_ == 0.0f)
        return 1;
    float f = clampf(wobbleTime_ / kWobbleLength, 0.0f, 1.0f);
    return (int)(2.0f * (1.0f - f) + 20.0f * f);
}

void FollowCamera::AdvanceWobble(float dt)
{
    if (wobbleTime_ < 0.0f)
        return;
    wobbleTime_ += dt;
    if (wobbleTime_ >= kWobbleLength)
        wobbleTime_ = -1.0f;
}

void FollowCamera::ResetState()
{
    *this = FollowCamera();
    g_debugFreeCamera = 0;
    g_followCeilingClamp = 0;
}

/* The renderer's per-frame call and the frame driver's per-tick one. */
void FollowCameraFrameUpdate(float frameTime, float interpolation)
{
    g_followCamera.Update(frameTime, interpolation);
}

void FollowCameraStoreTickState(void)
{
    g_followCamera.StoreTickState();
}
