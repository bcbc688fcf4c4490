/*
 * followcamera.h -- the smoothed follow camera as the legacy camera hands over to it.
 *
 * Once per 30 Hz tick the legacy camera (camera.h) tells it where to look (target),
 * how far away to be (distance), from which side (yaw) and how high above the target
 * (height); a reset or snap makes the smoothed values jump to those goals at once.
 * Floats are in the follow camera's space: world units / 4096, angles in radians.
 *
 * Built here: the desired values, Reset and Snap with the derived orbit (the
 * horizontal distance grows by up to 35 % as the camera rises) and the eye placed
 * from the snapped values, the damped yaw set directly, the wobble clock and the
 * sweep switch. The per-frame smoothing, the sweep against the level, the style
 * floor and the field of view come with the follow camera's own frame step.
 *
 * One global instance, g_followCamera; main thread only.
 */
#pragma once

#include "vorlex/core/fw/vxtypes.h"

#include <glm/vec3.hpp>

class FollowCamera {
public:
    /* Sets the four goals, lookOffsetTarget = 0, and snaps. */
    void Reset(const glm::vec3 &target, float distance, float yaw, float height);
    /* Every smoothed value jumps to its goal; the eye is placed from them. */
    void Snap();
    void SetTarget(const glm::vec3 &target) { target_ = target; }
    void SetDistance(float distance) { distance_ = distance; }
    void SetYaw(float yaw) { yaw_ = yaw; }
    void SetHeight(float height) { height_ = height; }
    /* The damped yaw = yaw wrapped into [0, 2 pi). */
    void SetDampedYaw(float yaw);
    void StartWobble() { wobbleTime_ = 0.0f; }
    void SetSweepEnabled(vx_uint8 enabled) { sweepEnabled_ = enabled; }

    const glm::vec3 &GetTarget() const { return target_; }
    float GetDistance() const { return distance_; }
    float GetYaw() const { return yaw_; }
    float GetHeight() const { return height_; }
    const glm::vec3 &GetDampedTarget() const { return dampedTarget_; }
    float GetDampedYaw() const { return dampedYaw_; }
    const glm::vec3 &GetEyePosition() const { return eye_; }
    vx_uint8 GetSweepEnabled() const { return sweepEnabled_; }
    float GetWobbleTime() const { return wobbleTime_; }
    /* 0 without a wobble, 1 at its start, then 2..20 over its 0.8 s. */
    int GetWobbleProgress() const;
    /* Advances the wobble clock by dt (it stops, at -1, after 0.8 s). */
    void AdvanceWobble(float dt);

    /* Back to the start-up values. */
    void ResetState();

private:
    void ComputeOrbit();

    glm::vec3 target_{0.0f};
    float lookOffsetTarget_ = 0.0f;
    float distance_ = 0.0f;
    float yaw_ = 0.0f;
    float height_ = 0.0f;
    float orbitDistance_ = 0.0f;
    float pitch_ = 0.0f;
    glm::vec3 eye_{0.0f};
    vx_uint8 sweepEnabled_ = 0;
    float wobbleTime_ = -1.0f;
    /* Current values of the smoothed members. */
    glm::vec3 dampedTarget_{0.0f};
    float dampedLookOffset_ = 0.0f;
    float dampedDistance_ = 0.0f;
    float dampedYaw_ = 0.0f;
    float dampedPitch_ = 0.0f;
};

extern FollowCamera g_followCamera;
