/*
 * followcamera.h -- the smoothed follow camera of the remastered game.
 *
 * Once per 30 Hz tick the legacy camera (camera.h) tells it where to look (target),
 * how far away to be (distance), from which side (yaw) and how high above the target
 * (height), and the frame driver stores the tick's target for interpolation; a reset or
 * snap makes the smoothed values jump to those goals at once. Once per rendered frame
 * Update samples the target at the render time, eases every value toward its goal with
 * damped values (damped.h), keeps the target above the level style's floor and the eye
 * under the level's camera ceiling, pulls the eye in before walls with the sweep
 * (camsweep.h), and places the eye and the view angles, which it copies back into the
 * legacy camera. While the game is paused by a screen it only copies its pose back;
 * while a cut-scene drives it (pose mode 1) the eye and angles are set from outside.
 * Floats are in the follow camera's space: world units / 4096, angles in radians.
 *
 * Platform services: the renderer's output size (field of view) and its views of the
 * high-definition models (sweep); the sticks and logical keys (debug free camera).
 *
 * One global instance, g_followCamera, initialised before any code runs (the legacy
 * camera resets it from a static initialiser); main thread only.
 */
#pragma once

#include "source/csource/world/camsweep.h"
#include "source/csource/world/damped.h"
#include "source/csource/world/interp.h"
#include "vorlex/core/fw/vxtypes.h"

#include <math.h>

#include <glm/vec3.hpp>

#define FOLLOW_SMOOTH_TIME 0.025f
#define FOLLOW_FOV 1.0821041f          /* 62 degrees: the vertical field at 16:9 and wider */
#define FOLLOW_SWEEP_RADIUS 0.04f
#define FOLLOW_SWEEP_BLOCKER_RADIUS 0.06f
#define FOLLOW_MIN_DISTANCE 0.05f      /* the eye never comes nearer the look point */
#define FOLLOW_POSE_DIRECT 1           /* eye and angles are set from outside */

class FollowCamera {
public:
    /* Sets the four goals, lookOffsetTarget = 0, clears the ceiling clamp, and snaps. */
    void Reset(const glm::vec3 &target, float distance, float yaw, float height);
    /* Every smoothed value jumps to its goal (the target raised to the style floor). */
    void Snap();
    void SetTarget(const glm::vec3 &target) { target_ = target; }
    void SetDistance(float distance) { distance_ = distance; }
    void SetYaw(float yaw) { yaw_ = yaw; }
    void SetHeight(float height) { height_ = height; }
    /* The damped yaw = yaw wrapped into [0, 2 pi), its velocity 0. */
    void SetDampedYaw(float yaw);
    void StartWobble() { wobbleTime_ = 0.0f; }
    void SetSweepEnabled(vx_uint8 enabled) { sweepEnabled_ = enabled; }
    /* FOLLOW_POSE_DIRECT while a cut-scene drives the camera, else 0. */
    void SetPoseMode(vx_int32 mode) { poseMode_ = mode; }
    /* Writes the eye and the view angles (pitch, yaw, roll) directly. */
    void SetEyeAndLookAt(const glm::vec3 &eye, const glm::vec3 &viewAngles);
    /* Per tick: stores the target for the frames' interpolation. */
    void StoreTickState();
    /* Per rendered frame: dt the frame time in seconds, t the interpolation factor
     * (0..1 of a tick since the last one). */
    void Update(float dt, float t);
    /* Sweeps the sphere along ray over the running level (scene of this frame's
     * interpolation factor); true on a hit before maxDistance. */
    bool Sweep(const SweepRay &ray, float maxDistance, float radius, float blockerRadius, SweepHit *hit,
               bool debugDraw);

    const glm::vec3 &GetTarget() const { return target_; }
    float GetDistance() const { return distance_; }
    float GetYaw() const { return yaw_; }
    float GetHeight() const { return height_; }
    float GetEyeDistance() const { return eyeDistance_; }
    const glm::vec3 &GetDampedTarget() const { return dampedTarget_.current; }
    float GetDampedYaw() const { return dampedYaw_.current; }
    const glm::vec3 &GetEyePosition() const { return eye_; }
    /* The view angles: pitch, yaw, roll (0). */
    const glm::vec3 &GetLookAtPosition() const { return viewAngles_; }
    /* 62 degrees at 16:9 or wider; narrower outputs keep the horizontal field of 16:9;
     * the override while the debug free camera runs. */
    float GetVerticalFov() const;
    vx_uint8 GetSweepEnabled() const { return sweepEnabled_; }
    vx_int32 GetPoseMode() const { return poseMode_; }
    float GetWobbleTime() const { return wobbleTime_; }
    /* 0 without a wobble, 1 at its start, then 2..20 over its 0.8 s. */
    int GetWobbleProgress() const;
    /* Advances the wobble clock by dt (it stops, at -1, after 0.8 s). */
    void AdvanceWobble(float dt);

    /* The derived orbit: orbitDistance and pitch from distance and height (the
     * horizontal distance grows by up to 35 % as the camera rises). */
    void ComputeOrbit();
    /* The lowest target height on a level: -0.25 on styles 1 and 11, else 0.03125;
     * -FLT_MAX off a level. */
    float StyleFloor() const;
    /* The damped ceiling on a level, else FLT_MAX. */
    float GetCeiling() const;

    /* Back to the start-up values. */
    void ResetState();

    /* Read by the tests and the debug overlay. */
    float orbitDistance() const { return orbitDistance_; }
    float pitch() const { return pitch_; }
    float lookOffsetTarget() const { return lookOffsetTarget_; }
    const CriticallyDampedValue<float> &dampedDistance() const { return dampedDistance_; }
    const CriticallyDampedValue<float> &dampedPitch() const { return dampedPitch_; }
    const CriticallyDampedValue<float> &dampedCeiling() const { return dampedCeiling_; }
    const CriticallyDampedValue<float> &dampedLookOffset() const { return dampedLookOffset_; }
    float fovOverride() const { return fovOverride_; }

private:
    void UpdateFree(float dt);

    glm::vec3 target_{0.0f};
    float lookOffsetTarget_ = 0.0f;
    float distance_ = 0.0f;
    float yaw_ = 0.0f;
    float height_ = 0.0f;
    float orbitDistance_ = 0.0f;
    float pitch_ = 0.0f;
    InterpNode tickNode_ = {};
    glm::vec3 eye_{0.0f};
    glm::vec3 viewAngles_{0.0f};
    float eyeDistance_ = 0.0f; /* nothing writes it */
    float fovOverride_ = FOLLOW_FOV;
    vx_uint8 sweepEnabled_ = 0;
    vx_int32 poseMode_ = 0;
    float wobbleTime_ = -1.0f;
    CriticallyDampedValue<glm::vec3> dampedTarget_{FOLLOW_SMOOTH_TIME, INFINITY};
    CriticallyDampedValue<float> dampedLookOffset_{FOLLOW_SMOOTH_TIME, INFINITY};
    CriticallyDampedValue<float> dampedDistance_{FOLLOW_SMOOTH_TIME, INFINITY};
    CriticallyDampedAngle dampedYaw_{FOLLOW_SMOOTH_TIME, INFINITY, 6.2831855f};
    CriticallyDampedValue<float> dampedPitch_{FOLLOW_SMOOTH_TIME, INFINITY};
    CriticallyDampedValue<float> dampedCeiling_{FOLLOW_SMOOTH_TIME, INFINITY};
    /* The interpolation factor of the frame being drawn (blockers are placed by it). */
    float frameInterpolation_ = 0.0f;
};

extern FollowCamera g_followCamera;
/* Toggled by the debug overlay: Update flies the free camera, the field of view is the
 * override. */
extern vx_uint8 g_debugFreeCamera;
/* Set by the sweep's set-up once the look point lies under the ceiling, cleared by a
 * reset: the pitch is then held below the ceiling. */
extern vx_uint8 g_followCeilingClamp;
