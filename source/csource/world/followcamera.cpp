/*
 * followcamera.cpp -- the follow camera's goals, reset, snap and wobble clock.
 */
#include "source/csource/world/followcamera.h"

#include <math.h>

FollowCamera g_followCamera;

static const float kTwoPi = 6.2831855f;
static const float kWobbleLength = 0.8f;

static float wrapTurn(float a)
{
    float r = fmodf(a, kTwoPi);
    return r < 0.0f ? r + kTwoPi : r;
}

void FollowCamera::ComputeOrbit()
{
    float h = height_;
    float f = (h - 0.03125f) / 0.96875f;
    f = f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
    float b = (1.0f + 0.35f * f) * distance_;
    orbitDistance_ = sqrtf(h * h + b * b);
    /* A zero distance looks straight down or up (or level, with no height either). */
    pitch_ = b != 0.0f ? atanf(h / b) : h > 0.0f ? 1.5707964f : h < 0.0f ? -1.5707964f : 0.0f;
}

void FollowCamera::Reset(const glm::vec3 &target, float distance, float yaw, float height)
{
    target_ = target;
    distance_ = distance;
    yaw_ = yaw;
    height_ = height;
    lookOffsetTarget_ = 0.0f;
    Snap();
}

void FollowCamera::Snap()
{
    ComputeOrbit();
    dampedTarget_ = target_;
    dampedLookOffset_ = lookOffsetTarget_;
    dampedDistance_ = orbitDistance_;
    dampedYaw_ = wrapTurn(yaw_);
    dampedPitch_ = pitch_;
    const float p = dampedPitch_, y = dampedYaw_;
    const glm::vec3 v(-sinf(y) * cosf(p), sinf(p), -cosf(y) * cosf(p));
    eye_ = dampedTarget_ + v * dampedDistance_;
}

void FollowCamera::SetDampedYaw(float yaw)
{
    dampedYaw_ = wrapTurn(yaw);
}

int FollowCamera::GetWobbleProgress() const
{
    if (wobbleTime_ < 0.0f)
        return 0;
    if (wobbleTime_ == 0.0f)
        return 1;
    float f = wobbleTime_ / kWobbleLength;
    f = f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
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
}
