/*
 * damped.cpp -- the damped step and the angle's wrapping.
 */
#include "source/csource/world/damped.h"

#include <glm/geometric.hpp>

#include <math.h>

static float magnitude(float v) { return fabsf(v); }
static float magnitude(const glm::vec3 &v) { return glm::length(v); }

template <typename T>
T CriticallyDampedValue<T>::Difference(const T &target) const
{
    return target - current;
}

template <typename T>
void CriticallyDampedValue<T>::SetCurrent(const T &value)
{
    current = value;
}

template <typename T>
void CriticallyDampedValue<T>::Update(float dt, const T &target)
{
    if (!(dt > 0.0f))
        return;
    const T delta = Difference(target);
    const float m = magnitude(delta);
    if (m == 0.0f) {
        velocity = T(0);
        return;
    }
    const float decay = expf(dt / (-10.0f * smoothTime));
    /* An infinite maxSpeed gives inf / m, clamped to 1: only the exponential share counts. */
    float capped = maxSpeed * dt / m;
    capped = capped < 0.0f ? 0.0f : capped > 1.0f ? 1.0f : capped;
    float share = 1.0f - decay;
    share = share > 0.0f ? share : 0.0f;
    const float f = capped < share ? capped : share;
    velocity = delta * f / dt;
    SetCurrent(current + delta * f);
}

template class CriticallyDampedValue<float>;
template class CriticallyDampedValue<glm::vec3>;

static float wrapInto(float value, float period)
{
    float r = fmodf(value, period);
    return r < 0.0f ? r + period : r;
}

float CriticallyDampedAngle::Difference(const float &target) const
{
    const float t = wrapInto(target, period);
    float r = fmodf(t - current + halfPeriod, period) - halfPeriod;
    if (r < -halfPeriod)
        r += period;
    return r;
}

void CriticallyDampedAngle::SetCurrent(const float &value)
{
    current = wrapInto(value, period);
}
