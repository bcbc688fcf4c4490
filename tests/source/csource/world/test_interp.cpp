/*
 * Interpolation nodes: angle wrapping, teleport detection, continuous rotation,
 * sampling between ticks in both modes, and the blend of two transforms.
 */
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "tests/source/csource/game_test_support.h"
#include "source/csource/world/interp.h"

namespace {

class Interp : public GameTest {
protected:
    /* A node that has settled at p (snap, then one tick at p). */
    InterpNode At(float x, float y, float z)
    {
        InterpNode n = {};
        InterpVec3 p{x, y, z}, r{0, 0, 0}, s{1, 1, 1};
        INTERP_ResetNode(&n);
        INTERP_SetNode(&n, &p, &r, &s, INTERP_TICK);
        INTERP_SetNode(&n, &p, &r, &s, INTERP_TICK);
        return n;
    }
    void Tick(InterpNode &n, InterpVec3 p, InterpVec3 r = {0, 0, 0}, InterpVec3 s = {1, 1, 1})
    {
        INTERP_SetNode(&n, &p, &r, &s, INTERP_TICK);
    }
};

TEST_F(Interp, WrapAnglesTakesTheShorterWay)
{
    const struct {
        float a, b, d;
    } rows[] = {
        {0.5f, -0.5f, 1.0f},
        {-3.1f, 3.1f, 0.0831853f},
        {3.1f, -3.1f, -0.0831853f},
        {0.0f, 0.0f, 0.0f},
        {1.000009f, 1.0f, 0.0f},   /* below 1e-5: exactly 0 */
        {1.0f, 1.00002f, -2e-05f}, /* above it: kept */
        {3.0f, 0.0f, 3.0f},
        {4.0f, 0.0f, 4.0f - 6.2831855f},
        {12.5f, 0.0f, 12.5f - 2 * 6.2831855f},
    };
    for (auto &row : rows) {
        InterpVec3 a{row.a, 0, -row.a}, b{row.b, 0, -row.b};
        InterpVec3 d = INTERP_WrapAngles(&a, &b);
        EXPECT_NEAR(d.x, row.d, 2e-6f) << row.a << " - " << row.b;
        EXPECT_NEAR(d.z, -row.d, 2e-6f) << row.a << " - " << row.b;
        EXPECT_EQ(d.y, 0.0f);
        if (row.d == 0.0f) {
            EXPECT_EQ(d.x, 0.0f);
        }
    }
}

TEST_F(Interp, TeleportNeedsAJumpInVelocityOverAMinimumDistance)
{
    const struct {
        const char *what;
        float speed; /* units per second from rest, along x */
        int teleported;
    } rows[] = {
        {"standing still", 0.0f, 0},
        {"3 units per second (90 per second squared)", 3.0f, 0},
        {"4 units per second (120 per second squared)", 4.0f, 1},
        {"0.04 units in a tick at 1.2 per second", 1.2f, 0},
        {"100 units in one tick", 3000.0f, 1},
    };
    for (auto &row : rows) {
        InterpNode n = At(1, 2, 3);
        Tick(n, {1 + row.speed * INTERP_TICK, 2, 3});
        EXPECT_EQ(INTERP_IsTeleported(&n), row.teleported) << row.what;
        EXPECT_NEAR(n.positionVelocity.x, row.speed, row.speed * 1e-5f + 1e-6f) << row.what;
    }

    /* Going on at the same speed is not a jump, whatever the speed. */
    InterpNode n = At(0, 0, 0);
    Tick(n, {0.5f, 0, 0});
    EXPECT_EQ(INTERP_IsTeleported(&n), 1);
    Tick(n, {1.0f, 0, 0});
    EXPECT_EQ(INTERP_IsTeleported(&n), 0);
    EXPECT_NEAR(n.positionVelocity.x, 15.0f, 1e-3f);
    /* Stopping short: from 15 to 1.2 units per second is a jump in velocity, but a move
     * of 0.04 units never counts. */
    Tick(n, {1.04f, 0, 0});
    EXPECT_EQ(INTERP_IsTeleported(&n), 0);

    /* The same position twice: velocity 0, no jump. */
    InterpNode still = At(5, 5, 5);
    EXPECT_EQ(INTERP_IsTeleported(&still), 0);
    EXPECT_EQ(still.positionVelocity.x, 0.0f);
    EXPECT_EQ(still.positionVelocity.y, 0.0f);
}

TEST_F(Interp, SnapDisabledAndZeroTickTakeTheStateAtOnce)
{
    InterpNode n = {};
    Tick(n, {1, 1, 1}); /* a fresh node is not snapped but starts from zero */
    struct {
        const char *what;
        void (*prepare)(InterpNode &);
        float dt;
    } rows[] = {
        {"reset", [](InterpNode &m) { INTERP_ResetNode(&m); }, INTERP_TICK},
        {"interpolation off", [](InterpNode &) { InterpEnabled = 0; }, INTERP_TICK},
        {"no time", [](InterpNode &) {}, 0.0f},
    };
    for (auto &row : rows) {
        InterpNode m = At(0, 0, 0);
        Tick(m, {0.01f, 0, 0}, {0.1f, 0, 0});
        row.prepare(m);
        InterpVec3 p{50, 0, 0}, r{4.0f, 0, 0}, s{2, 2, 2};
        INTERP_SetNode(&m, &p, &r, &s, row.dt);
        EXPECT_EQ(m.teleported, 1) << row.what;
        EXPECT_EQ(m.snap, 0) << row.what;
        EXPECT_EQ(m.positionVelocity.x, 0.0f) << row.what;
        EXPECT_EQ(m.rotationVelocity.x, 0.0f) << row.what;
        EXPECT_EQ(m.rotation.x, 4.0f) << row.what << ": the rotation as given, not wrapped";
        EXPECT_EQ(INTERP_GetPosition(&m, 0.0f).x, 50.0f) << row.what;
        EXPECT_EQ(m.prevPosition.x, 0.01f) << row.what;
        INTERP_ResetSettings();
    }
}

TEST_F(Interp, RotationKeepsCountingPastPi)
{
    InterpNode n = {};
    InterpVec3 p{0, 0, 0}, s{1, 1, 1};
    InterpVec3 r{0, 3.1f, 0};
    INTERP_ResetNode(&n);
    INTERP_SetNode(&n, &p, &r, &s, INTERP_TICK);
    r.y = -3.1f;
    INTERP_SetNode(&n, &p, &r, &s, INTERP_TICK);
    EXPECT_EQ(INTERP_IsTeleported(&n), 0);
    EXPECT_EQ(n.prevRotation.y, 3.1f);
    EXPECT_NEAR(n.rotation.y, 3.1831853f, 1e-5f);
    EXPECT_NEAR(n.rotationVelocity.y, 0.0831853f * 30.0f, 1e-3f);
    /* Half way the blend lies between, the short way round. */
    EXPECT_NEAR(INTERP_GetRotation(&n, INTERP_TICK / 2).y, 3.1415927f, 1e-5f);

    /* After a teleport the rotation is taken as given. */
    InterpVec3 far{100, 0, 0};
    INTERP_SetNode(&n, &far, &r, &s, INTERP_TICK);
    EXPECT_EQ(INTERP_IsTeleported(&n), 1);
    EXPECT_EQ(n.rotation.y, -3.1f);
}

TEST_F(Interp, SamplingBetweenTicks)
{
    InterpNode n = At(0, 0, 0);
    Tick(n, {0.06f, 0.0f, -0.06f}, {0, 0.2f, 0}, {2, 1, 1});
    ASSERT_EQ(INTERP_IsTeleported(&n), 0);

    const struct {
        float t, u;
    } rows[] = {{0.0f, 0.0f}, {INTERP_TICK / 2, 0.5f}, {INTERP_TICK, 1.0f}, {INTERP_TICK * 3, 1.0f}, {-1.0f, 0.0f}};
    for (auto &row : rows) {
        InterpVec3 p = INTERP_GetPosition(&n, row.t);
        EXPECT_NEAR(p.x, 0.06f * row.u, 1e-6f) << row.t;
        EXPECT_NEAR(p.z, -0.06f * row.u, 1e-6f) << row.t;
        EXPECT_NEAR(INTERP_GetRotation(&n, row.t).y, 0.2f * row.u, 1e-6f) << row.t;
        EXPECT_NEAR(INTERP_GetScale(&n, row.t).x, 1.0f + row.u, 1e-6f) << row.t;
    }

    /* Extrapolation: from the current state along the velocity, scale never moves. */
    InterpMode = 0;
    EXPECT_NEAR(INTERP_GetPosition(&n, INTERP_TICK * 2).x, 0.18f, 1e-5f);
    EXPECT_NEAR(INTERP_GetRotation(&n, INTERP_TICK).y, 0.4f, 1e-5f);
    EXPECT_EQ(INTERP_GetScale(&n, INTERP_TICK).x, 2.0f);
    EXPECT_EQ(n.scaleVelocity.x, 0.0f);
}

TEST_F(Interp, DebugLinesShowMovesAndJumps)
{
    static std::vector<std::pair<vx_uint32, float>> lines;
    lines.clear();
    InterpDebugLine = [](const InterpVec3 *, const InterpVec3 *, vx_uint32 colour, float width) {
        lines.push_back({colour, width});
    };
    InterpNode n = At(0, 0, 0);
    lines.clear();
    Tick(n, {0.01f, 0, 0});
    Tick(n, {10.0f, 0, 0});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].first, 0xFF00FF40u);
    EXPECT_EQ(lines[0].second, 1.0f);
    EXPECT_EQ(lines[1].first, 0xFF0040FFu);
    EXPECT_EQ(lines[1].second, 2.0f);
}

/* A column-major transform: translate x rotate (Euler x, y, z) x scale. */
std::vector<float> Transform(float tx, float ty, float tz, float yaw, float sx, float sy, float sz)
{
    float c = cosf(yaw), s = sinf(yaw);
    return {c * sx, 0, -s * sx, 0, 0, sy, 0, 0, s * sz, 0, c * sz, 0, tx, ty, tz, 1};
}

TEST_F(Interp, BlendingTransforms)
{
    const float pi = 3.1415927f;
    struct Row {
        const char *what;
        std::vector<float> a, b;
        float t;
        std::vector<float> want;
    } rows[] = {
        {"translation and scale are linear", Transform(0, 0, 0, 0, 1, 1, 1), Transform(4, -2, 8, 0, 3, 1, 2), 0.25f,
         Transform(1, -0.5f, 2, 0, 1.5f, 1, 1.25f)},
        {"t = 0 gives A", Transform(1, 2, 3, 0.5f, 1, 2, 1), Transform(9, 9, 9, 1.5f, 3, 3, 3), 0.0f,
         Transform(1, 2, 3, 0.5f, 1, 2, 1)},
        {"t = 1 gives B", Transform(1, 2, 3, 0.5f, 1, 2, 1), Transform(9, 9, 9, 1.2f, 3, 3, 3), 1.0f,
         Transform(9, 9, 9, 1.2f, 3, 3, 3)},
        {"yaw blends by halves", Transform(0, 0, 0, 0.2f, 1, 1, 1), Transform(0, 0, 0, 1.0f, 1, 1, 1), 0.5f,
         Transform(0, 0, 0, 0.6f, 1, 1, 1)},
    };
    for (auto &row : rows) {
        float out[16];
        INTERP_BlendMatrices(out, row.a.data(), row.b.data(), row.t);
        for (int i = 0; i < 16; i++)
            EXPECT_NEAR(out[i], row.want[i], 2e-5f) << row.what << " [" << i << "]";
    }

    /* Across pi the blend turns the short way: 170 and -170 degrees around x meet at 180. */
    auto aroundX = [](float angle) {
        float c = cosf(angle), s = sinf(angle);
        return std::vector<float>{1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
    };
    float out[16];
    std::vector<float> a = aroundX(pi * 170 / 180), b = aroundX(-pi * 170 / 180);
    INTERP_BlendMatrices(out, a.data(), b.data(), 0.5f);
    EXPECT_NEAR(out[5], -1.0f, 1e-5f);
    EXPECT_NEAR(out[6], 0.0f, 1e-5f);

    InterpVec3 dp, dr, ds;
    std::vector<float> m = Transform(1, 2, 3, 0.5f, 2, 2, 2), n = Transform(0, 0, 1, 0.25f, 1, 2, 3);
    INTERP_DiffMatrices(m.data(), n.data(), &dp, &dr, &ds);
    EXPECT_NEAR(dp.z, 2.0f, 1e-6f);
    EXPECT_NEAR(dr.y, 0.25f, 1e-5f);
    EXPECT_NEAR(ds.x, 1.0f, 1e-6f);
    EXPECT_NEAR(ds.z, -1.0f, 1e-6f);
    INTERP_BlendHalf(out, m.data(), n.data());
    std::vector<float> half = Transform(1, 2, 3, 0.375f, 2, 2, 2);
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(out[i], half[i], 2e-5f) << i;
}

TEST_F(Interp, EulerAnglesOfQuaternions)
{
    const struct {
        InterpQuat q;
        InterpVec3 e;
    } rows[] = {
        {{1, 0, 0, 0}, {0, 0, 0}},
        {{0.70710677f, 0.70710677f, 0, 0}, {1.5707964f, 0, 0}},
        {{0.70710677f, 0, 0.70710677f, 0}, {0, 1.5707964f, 0}},
        {{0.70710677f, 0, 0, 0.70710677f}, {0, 0, 1.5707964f}},
        /* Singular pitch: both atan2 arguments vanish, 2 atan2(x, w) instead. */
        {{0.5f, 0.5f, 0.5f, -0.5f}, {2 * atan2f(0.5f, 0.5f), 1.5707964f, 0}},
    };
    for (auto &row : rows) {
        InterpVec3 e = INTERP_EulerFromQuat(&row.q);
        EXPECT_NEAR(e.x, row.e.x, 1e-6f);
        EXPECT_NEAR(e.y, row.e.y, 1e-3f);
        EXPECT_NEAR(e.z, row.e.z, 1e-6f);
    }
}

} // namespace
