/*
 * Damped values: the same place after one second at any frame rate, the shortest way
 * round for angles, the speed cap, and steps that must change nothing.
 */
#include <gtest/gtest.h>

#include "source/csource/world/damped.h"

#include <cmath>
#include <limits>

namespace {

const float kInf = std::numeric_limits<float>::infinity();
const float kTwoPi = 6.2831855f;
const float kSmooth = 0.025f;

template <typename V, typename T>
V runOneSecond(V value, int fps, const T &target)
{
    for (int i = 0; i < fps; ++i)
        value.Update(1.0f / (float)fps, target);
    return value;
}

/* With smoothTime 0.025 one second leaves exp(-4) of the difference, whatever the frame
 * rate; 240 single-precision steps stay within 1e-4 of that. */
TEST(CriticallyDamped, OneSecondLandsInTheSamePlaceAtThirtySixtyAndTwoFortyFramesPerSecond)
{
    const float remain = std::exp(-4.0f);
    const float tol = 1e-4f;
    for (int fps : {30, 60, 240}) {
        SCOPED_TRACE(fps);
        CriticallyDampedValue<float> f(kSmooth, kInf, 2.0f);
        f = runOneSecond(f, fps, 12.0f);
        EXPECT_NEAR(f.current, 12.0f - 10.0f * remain, tol);

        CriticallyDampedValue<glm::vec3> v(kSmooth, kInf, glm::vec3(1.0f, -2.0f, 3.0f));
        v = runOneSecond(v, fps, glm::vec3(5.0f, 2.0f, -1.0f));
        EXPECT_NEAR(v.current.x, 5.0f - 4.0f * remain, tol);
        EXPECT_NEAR(v.current.y, 2.0f - 4.0f * remain, tol);
        EXPECT_NEAR(v.current.z, -1.0f + 4.0f * remain, tol);

        /* From 6.0 toward 1.0 the short way is forward across a full turn (+1.2832). */
        CriticallyDampedAngle a(kSmooth, kInf, kTwoPi, 6.0f);
        a = runOneSecond(a, fps, 1.0f);
        const float expect = std::fmod(6.0f + (1.0f + kTwoPi - 6.0f) * (1.0f - remain), kTwoPi);
        EXPECT_NEAR(a.current, expect, tol);
        EXPECT_GE(a.current, 0.0f);
        EXPECT_LT(a.current, kTwoPi);
    }
}

TEST(CriticallyDamped, OneStepCoversTheExponentialShareAndRecordsItsVelocity)
{
    const struct {
        float dt, share;
    } rows[] = {{1.0f / 60.0f, 0.0645f}, {1.0f / 30.0f, 0.1248f}};
    for (auto &row : rows) {
        CriticallyDampedValue<float> f(kSmooth, kInf, 0.0f);
        f.Update(row.dt, 10.0f);
        EXPECT_NEAR(f.current, 10.0f * row.share, 1e-3f) << row.dt;
        EXPECT_NEAR(f.velocity, f.current / row.dt, 1e-3f) << row.dt;
    }
}

TEST(CriticallyDamped, StepsThatMustLeaveTheValueAlone)
{
    CriticallyDampedValue<glm::vec3> v(kSmooth, kInf, glm::vec3(1.0f));
    v.Update(0.1f, glm::vec3(3.0f));
    const glm::vec3 cur = v.current, vel = v.velocity;
    ASSERT_NE(vel, glm::vec3(0.0f));
    for (float dt : {0.0f, -0.016f}) {
        v.Update(dt, glm::vec3(100.0f));
        EXPECT_EQ(v.current, cur) << dt;
        EXPECT_EQ(v.velocity, vel) << dt;
    }
    /* Already there: nothing moves and the velocity is cleared. */
    v.Update(0.016f, cur);
    EXPECT_EQ(v.current, cur);
    EXPECT_EQ(v.velocity, glm::vec3(0.0f));

    CriticallyDampedAngle a(kSmooth, kInf, kTwoPi, 1.0f);
    a.Update(0.016f, 1.0f + kTwoPi); /* the same direction one turn on */
    EXPECT_EQ(a.current, 1.0f);
    EXPECT_EQ(a.velocity, 0.0f);
}

TEST(CriticallyDamped, AnglesTurnTheShortWayAndStayWithinOneTurn)
{
    const struct {
        float from, target, difference;
    } rows[] = {
        {6.1f, 0.1f, 0.2831855f},            /* forward across 2 pi */
        {0.1f, 6.1f, -0.2831855f},           /* backward across 0 */
        {1.0f, -0.5f, -1.5f},                /* -0.5 is 2 pi - 0.5 */
        {0.0f, -0.5f, -0.5f},
        {1.0f, 1.0f + 3.0f * kTwoPi, 0.0f},  /* whole turns count for nothing */
        {0.5f, 0.5f + 3.0f, 3.0f},           /* just under half a turn keeps its side */
        {0.5f, 0.5f - 3.0f, -3.0f},
    };
    for (auto &row : rows) {
        CriticallyDampedAngle a(kSmooth, kInf, kTwoPi, row.from);
        EXPECT_NEAR(a.Difference(row.target), row.difference, 1e-5f) << row.from << " -> " << row.target;
    }

    /* A one-second step from 6.1 toward 0.1 goes 98 % of 0.283 forward, past 2 pi, and wraps. */
    CriticallyDampedAngle a(kSmooth, kInf, kTwoPi, 6.1f);
    a.Update(1.0f, 0.1f);
    const float moved = 0.2831855f * (1.0f - std::exp(-4.0f));
    EXPECT_NEAR(a.current, 6.1f + moved - kTwoPi, 1e-5f);
    EXPECT_GT(a.velocity, 0.0f);

    for (float v : {-0.5f, -7.0f, kTwoPi, 20.0f}) {
        a.SetCurrent(v);
        EXPECT_GE(a.current, 0.0f) << v;
        EXPECT_LT(a.current, kTwoPi) << v;
        EXPECT_NEAR(std::sin(a.current), std::sin(v), 1e-5f) << v;
    }
}

TEST(CriticallyDamped, MaximumSpeedCapsTheStepByTheDifferencesLength)
{
    /* Speed 1 over 0.1 s moves 0.1 although the exponential share (0.33) would move 3.3. */
    CriticallyDampedValue<float> f(kSmooth, 1.0f, 0.0f);
    f.Update(0.1f, 10.0f);
    EXPECT_NEAR(f.current, 0.1f, 1e-6f);
    EXPECT_NEAR(f.velocity, 1.0f, 1e-5f);
    f.Update(0.1f, -10.0f);
    EXPECT_NEAR(f.current, 0.0f, 1e-6f);

    /* The vector's cap is on its length (3-4-5), not per component. */
    CriticallyDampedValue<glm::vec3> v(kSmooth, 1.0f, glm::vec3(0.0f));
    v.Update(0.5f, glm::vec3(30.0f, 40.0f, 0.0f));
    EXPECT_NEAR(v.current.x, 0.3f, 1e-6f);
    EXPECT_NEAR(v.current.y, 0.4f, 1e-6f);

    /* A cap wider than the exponential share changes nothing. */
    CriticallyDampedValue<float> wide(kSmooth, 1000.0f, 0.0f), open(kSmooth, kInf, 0.0f);
    wide.Update(0.1f, 10.0f);
    open.Update(0.1f, 10.0f);
    EXPECT_EQ(wide.current, open.current);
}

} // namespace
