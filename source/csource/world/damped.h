/*
 * damped.h -- values that ease toward a target each rendered frame.
 *
 * Each step covers the share 1 - exp(-dt / (10 * smoothTime)) of what remains, so a
 * run of steps reaches the same place after the same time whatever the frame rate;
 * maxSpeed caps the change per second (measured on the difference's length). The
 * angle variant takes the shortest way round and keeps its value in [0, period).
 *
 * Instances for float and glm::vec3; plain members of their owner, no allocation.
 */
#pragma once

#include <glm/vec3.hpp>

template <typename T>
class CriticallyDampedValue {
public:
    /* constexpr: an owner with static storage is initialised before any code runs. */
    constexpr CriticallyDampedValue(float smoothTime, float maxSpeed, T initial = T(0))
        : current(initial), velocity(T(0)), smoothTime(smoothTime), maxSpeed(maxSpeed)
    {
    }
    virtual ~CriticallyDampedValue() = default;

    /* target - current (the angle variant: the shortest signed turn). */
    virtual T Difference(const T &target) const;
    /* current = value (the angle variant wraps it into [0, period)). */
    virtual void SetCurrent(const T &value);

    /* One damped step of dt seconds toward target; dt <= 0 does nothing. */
    void Update(float dt, const T &target);

    T current;
    /* The last step's change over its dt; kept for readers, unused by the step. */
    T velocity;
    float smoothTime;
    float maxSpeed;
};

class CriticallyDampedAngle : public CriticallyDampedValue<float> {
public:
    constexpr CriticallyDampedAngle(float smoothTime, float maxSpeed, float period, float initial = 0.0f)
        : CriticallyDampedValue<float>(smoothTime, maxSpeed, initial), period(period), halfPeriod(period * 0.5f)
    {
        if (!(initial >= 0.0f && initial < period))
            SetCurrent(initial);
    }

    float Difference(const float &target) const override;
    void SetCurrent(const float &value) override;

    float period;
    float halfPeriod;
};

extern template class CriticallyDampedValue<float>;
extern template class CriticallyDampedValue<glm::vec3>;
