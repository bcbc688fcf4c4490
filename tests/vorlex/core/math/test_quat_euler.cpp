/*
 * Tests of quaternions and Euler angles: the Hamilton product and its matrix order,
 * matrix <-> quaternion in every branch, the slerp branches, and all 24 Euler orders
 * against rotations composed from their names, round trips and the quaternion route.
 */
#include <string>

#include "tests/vorlex/core/math/math_golden.h"

using namespace golden;

namespace {

constexpr double kQuatTrig = 1e-6;

M34 MatrixOf(const vx_quat &q)
{
    vx_matrix34 m;
    VxQuatToMatrix34(&m, &q);
    return From(m);
}

TEST(Quat, HamiltonProduct)
{
    vx_quat i = {1, 0, 0, 0}, j = {0, 1, 0, 0}, q;
    VxQuatMul(&q, &i, &j);
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.z, 1.0f);
    EXPECT_EQ(q.w, 0.0f);

    vx_quat l = {0.5f, -1, 2, 3}, r = {-2, 0.25f, 1, -1};
    VxQuatMul(&q, &l, &r);
    ld lw = 3, lx = 0.5, ly = -1, lz = 2, rw = -1, rx = -2, ry = 0.25, rz = 1;
    EXPECT_EQ(q.w, (vx_scalar)(lw * rw - lx * rx - ly * ry - lz * rz));
    EXPECT_EQ(q.x, (vx_scalar)(lw * rx + lx * rw + ly * rz - lz * ry));
    EXPECT_EQ(q.y, (vx_scalar)(lw * ry - lx * rz + ly * rw + lz * rx));
    EXPECT_EQ(q.z, (vx_scalar)(lw * rz + lx * ry - ly * rx + lz * rw));

    /* In place, on either side. */
    vx_quat a = l;
    VxQuatMul(&a, &a, &r);
    EXPECT_TRUE(SameBytes(a, q));
}

TEST(Quat, ProductOfRotationsActsRightFactorFirst)
{
    /* With row vectors, the matrix of l x r is matrix(r) x matrix(l): r acts first. */
    const ld h1 = Rad(3000) / 2, h2 = Rad(7000) / 2;
    vx_quat l = {(vx_scalar)sinl(h1), 0, 0, (vx_scalar)cosl(h1)};
    vx_quat r = {0, 0, (vx_scalar)sinl(h2), (vx_scalar)cosl(h2)};
    vx_quat q;
    VxQuatMul(&q, &l, &r);
    ExpectNear(MatrixOf(q), Mul(Rot(2, Rad(7000)), Rot(0, Rad(3000))), kQuatTrig);
    ExpectNear(MatrixOf(l), Rot(0, Rad(3000)), kQuatTrig, "single");
}

TEST(Quat, NormaliseAndInvert)
{
    vx_quat qq = {1, 2, 2, 4}, q;
    VxQuatNormalise(&q, &qq);
    EXPECT_EQ(q.x, 0.2f);
    EXPECT_EQ(q.y, 0.4f);
    EXPECT_EQ(q.z, 0.4f);
    EXPECT_EQ(q.w, 0.8f);

    /* The zero quaternion has no direction: the identity rather than not-a-numbers. */
    vx_quat zero = {0, 0, 0, 0};
    VxQuatNormalise(&q, &zero);
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.w, 1.0f);

    VxQuatInvert(&q, &qq);
    EXPECT_EQ(q.x, -1.0f);
    EXPECT_EQ(q.y, -2.0f);
    EXPECT_EQ(q.z, -2.0f);
    EXPECT_EQ(q.w, 4.0f);
}

TEST(Quat, FromMatrixInEveryBranch)
{
    const ld r = sqrtl(0.5L);
    struct Case {
        const char *name;
        M34 m;
        ld q[4];
    } cases[] = {
        /* Trace not negative: a turn of 5461 units about y. */
        {"trace >= 0", Rot(1, Rad(5461)), {0, sinl(Rad(5461) / 2), 0, cosl(Rad(5461) / 2)}},
        /* Half turns: the trace is -1 and the largest diagonal entry picks the axis. */
        {"axis 0", M34{{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {0, 0, 0}}}, {1, 0, 0, 0}},
        {"axis 1", M34{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 0}}}, {0, 1, 0, 0}},
        {"axis 2", M34{{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, 0}}}, {0, 0, 1, 0}},
        /* A half turn about (1, 1, 0): entries 0 and 1 tie at 0 and axis 0 is kept. */
        {"tie", M34{{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}, {0, 0, 0}}}, {r, r, 0, 0}},
    };
    for (auto &c : cases) {
        vx_matrix34 m = ToVx(c.m);
        vx_quat q;
        VxMatrix34ToQuat(&q, &m);
        for (int k = 0; k < 4; k++)
            EXPECT_NEAR(q.v[k], (double)c.q[k], kQuatTrig) << c.name << " " << k;
    }

    /* A general turn with a negative trace: 150 degrees about (1, 2, 2) / 3. The sign
     * of a quaternion is free, so compare against whichever sign matches. */
    const ld angle = 150 * kPi / 180, s = sinl(angle / 2);
    const ld expected[4] = {s / 3, 2 * s / 3, 2 * s / 3, cosl(angle / 2)};
    vx_matrix34 m = ToVx(RotAxis(1 / 3.0L, 2 / 3.0L, 2 / 3.0L, angle));
    vx_quat q;
    VxMatrix34ToQuat(&q, &m);
    ld sign = q.w * expected[3] + q.x * expected[0] >= 0 ? 1 : -1;
    for (int k = 0; k < 4; k++)
        EXPECT_NEAR(q.v[k], (double)(sign * expected[k]), 2e-6) << k;

    /* The 4x4 routes agree with the 3x4 ones. */
    vx_matrix4 m4;
    VxQuatToMatrix4(&m4, &q);
    vx_matrix34 m34;
    VxQuatToMatrix34(&m34, &q);
    vx_matrix4 ext;
    VxMatrix4Copy34(&ext, &m34);
    EXPECT_TRUE(SameBytes(m4, ext));
    vx_quat back;
    VxMatrix4ToQuat(&back, &m4);
    vx_quat back34;
    VxMatrix34ToQuat(&back34, &m34);
    EXPECT_TRUE(SameBytes(back, back34));
}

/* Interpolation between the identity and a turn about z whose cosine is 0.8660254:
 * acos(0.8660254f) = 0.5235988 radians, x 10430.378 = 5461.33, so omega is 5461. */
const vx_quat kIdentity = {0, 0, 0, 1};
const vx_quat kTurn = {0, 0, 0.5f, 0.8660254f};

ld Sin16(ld units)
{
    return sinl(Rad(units));
}

TEST(Slerp, HalfwayTakesTruncatedHalfAngles)
{
    /* phi = 5461 x 0.5 = 2730.5; both omega - phi and phi truncate to 2730. */
    vx_quat q;
    VxQuatSlerp(&q, &kIdentity, &kTurn, 0.5f, 0);
    ld s = Sin16(2730) / Sin16(5461);
    EXPECT_NEAR(q.x, 0.0, kQuatTrig);
    EXPECT_NEAR(q.z, (double)(s * 0.5f), kQuatTrig);
    EXPECT_NEAR(q.w, (double)(s * (1 + 0.8660254f)), kQuatTrig);
}

TEST(Slerp, SpinsAddWholeTurnsOf32766)
{
    /* phi = (32766 + 5461) x 0.5 = 19113.5, truncated to 19113; omega - phi = -13652.5,
     * truncated toward zero to -13652. */
    vx_quat q;
    VxQuatSlerp(&q, &kIdentity, &kTurn, 0.5f, 1);
    ld s0 = Sin16(-13652) / Sin16(5461), s1 = Sin16(19113) / Sin16(5461);
    EXPECT_NEAR(q.z, (double)(s1 * 0.5f), 2e-6);
    EXPECT_NEAR(q.w, (double)(s0 + s1 * 0.8660254f), 2e-6);
}

TEST(Slerp, EndsAndShortestWay)
{
    vx_quat q;
    /* t = 0 gives l itself: both sines are the same value. */
    vx_quat l = {0.1f, -0.3f, 0.5f, 0.8062258f};
    VxQuatSlerp(&q, &l, &kTurn, 0.0f, 0);
    EXPECT_EQ(q.x, l.x);
    EXPECT_EQ(q.y, l.y);
    EXPECT_EQ(q.z, l.z);
    EXPECT_EQ(q.w, l.w);

    /* A negative cosine interpolates toward -r: the same as interpolating toward r. */
    vx_quat neg = {-kTurn.x, -kTurn.y, -kTurn.z, -kTurn.w}, toward;
    VxQuatSlerp(&q, &kIdentity, &neg, 0.5f, 0);
    VxQuatSlerp(&toward, &kIdentity, &kTurn, 0.5f, 0);
    EXPECT_TRUE(SameBytes(q, toward));
    EXPECT_GT(q.w, 0.9f);
}

TEST(Slerp, NearlyEqualEndsInterpolateLinearly)
{
    vx_quat q;
    /* l = r: cos omega is exactly 1. */
    vx_quat h = {0.5f, 0.5f, 0.5f, 0.5f};
    VxQuatSlerp(&q, &h, &h, 0.3f, 0);
    EXPECT_FLOAT_EQ(q.x, 0.5f);
    EXPECT_FLOAT_EQ(q.w, 0.5f);

    /* 1 - cos omega = 2^-24, not above 2^-23: the linear branch, (1 - t) l + t r. Spins
     * are ignored there. */
    vx_quat r = {0, 0, 0.000345f, 0.99999994f};
    VxQuatSlerp(&q, &kIdentity, &r, 0.25f, 3);
    EXPECT_EQ(q.z, 0.25f * 0.000345f);
    EXPECT_EQ(q.w, 0.75f * 1.0f + 0.25f * 0.99999994f);
}

/* ---- Euler angles ---- */

struct Order {
    vx_uint8 code;
    const char *name;
};

const Order kOrders[] = {
    {VX_EULER_XYZ_S, "XYZ_S"}, {VX_EULER_YZX_S, "YZX_S"}, {VX_EULER_ZXY_S, "ZXY_S"}, {VX_EULER_XZY_S, "XZY_S"},
    {VX_EULER_YXZ_S, "YXZ_S"}, {VX_EULER_ZYX_S, "ZYX_S"}, {VX_EULER_XYX_S, "XYX_S"}, {VX_EULER_YZY_S, "YZY_S"},
    {VX_EULER_ZXZ_S, "ZXZ_S"}, {VX_EULER_XZX_S, "XZX_S"}, {VX_EULER_YXY_S, "YXY_S"}, {VX_EULER_ZYZ_S, "ZYZ_S"},
    {VX_EULER_ZYX_R, "ZYX_R"}, {VX_EULER_XZY_R, "XZY_R"}, {VX_EULER_YXZ_R, "YXZ_R"}, {VX_EULER_YZX_R, "YZX_R"},
    {VX_EULER_ZXY_R, "ZXY_R"}, {VX_EULER_XYZ_R, "XYZ_R"}, {VX_EULER_XYX_R, "XYX_R"}, {VX_EULER_YZY_R, "YZY_R"},
    {VX_EULER_ZXZ_R, "ZXZ_R"}, {VX_EULER_XZX_R, "XZX_R"}, {VX_EULER_YXY_R, "YXY_R"}, {VX_EULER_ZYZ_R, "ZYZ_R"},
};

/* The rotation an order's name describes. Static frame "PQR_S": turn by a about the
 * fixed axis P, then by b about Q, then by c about R. Rotating frame "PQR_R": turn by a
 * about P, then by b about the body's turned Q, then by c about its twice-turned R, which
 * is the same as c about R, then b about Q, then a about P, all fixed. */
M34 FromName(const char *name, vx_angle a, vx_angle b, vx_angle c)
{
    int axis[3] = {name[0] - 'X', name[1] - 'X', name[2] - 'X'};
    if (name[4] == 'S')
        return Mul(Mul(Rot(axis[0], Rad(a)), Rot(axis[1], Rad(b))), Rot(axis[2], Rad(c)));
    return Mul(Mul(Rot(axis[2], Rad(c)), Rot(axis[1], Rad(b))), Rot(axis[0], Rad(a)));
}

bool Repeats(const char *name)
{
    return name[0] == name[2];
}

class EulerOrders : public ::testing::TestWithParam<Order> {};

TEST_P(EulerOrders, MatrixMatchesTheNamedRotationsAndRoundTrips)
{
    const Order order = GetParam();
    /* General triples, and one with the middle angle at the gimbal lock (a quarter turn
     * for three different axes, none for a repeated axis). */
    struct {
        vx_angle a, b, c;
    } triples[] = {
        {1000, 2000, 3000}, {60000, 12000, 40000}, {30000, 50000, 20000}, {5, 62000, 32768},
        {21000, (vx_angle)(Repeats(order.name) ? 0 : 16384), 9000},
    };
    for (auto &t : triples) {
        SCOPED_TRACE(testing::Message() << order.name << " " << t.a << "," << t.b << "," << t.c);
        vx_euler e = {t.a, t.b, t.c, order.code};
        vx_matrix34 m = Filled34(9.0f);
        VxEulerToMatrix34(&m, &e);
        ExpectNear(m, FromName(order.name, t.a, t.b, t.c), 2e-6, "matrix");

        /* Back to angles in the same order, and forward again: the same rotation to
         * within the truncation of three 16-bit angles. */
        vx_euler back = {0, 0, 0, order.code};
        VxMatrix34ToEuler(&back, &m);
        EXPECT_EQ(back.order, order.code);
        vx_matrix34 again;
        VxEulerToMatrix34(&again, &back);
        ExpectNear(again, From(m), 4e-4, "round trip");

        /* The quaternion route halves the angles in 16-bit units, dropping their lowest
         * bit: the rotation of the angles rounded down to even. */
        vx_quat q;
        VxEulerToQuat(&q, &e);
        ExpectNear(MatrixOf(q), FromName(order.name, t.a & ~1, t.b & ~1, t.c & ~1), 3e-6, "quaternion");
        vx_euler via_quat = {0, 0, 0, order.code};
        VxQuatToEuler(&via_quat, &q);
        VxEulerToMatrix34(&again, &via_quat);
        ExpectNear(again, From(m), 4e-4, "quaternion round trip");

        /* The 4x4 routes go through the 3x4 ones. */
        vx_matrix4 m4, ext;
        VxEulerToMatrix4(&m4, &e);
        VxMatrix4Copy34(&ext, &m);
        EXPECT_TRUE(SameBytes(m4, ext));
        vx_euler back4 = {0, 0, 0, order.code};
        VxMatrix4ToEuler(&back4, &m4);
        EXPECT_TRUE(SameBytes(back4, back));
    }
}

INSTANTIATE_TEST_SUITE_P(AllOrders, EulerOrders, ::testing::ValuesIn(kOrders),
                         [](const ::testing::TestParamInfo<Order> &info) { return std::string(info.param.name); });

TEST(Euler, QuarterTurnAboutXEqualsRotateX)
{
    vx_euler e = {16384, 0, 0, VX_EULER_XYZ_S};
    vx_matrix34 a, b;
    VxEulerToMatrix34(&a, &e);
    VxMatrix34RotateX(&b, 16384);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 3; j++)
            EXPECT_EQ(a.m[i][j], b.m[i][j]) << i << "," << j;
}

TEST(Euler, OrderCodesWithoutAnAxisGiveADefinedMatrix)
{
    /* First-axis value 3 names no axis; the result must not depend on what the
     * destination held before. */
    vx_euler e = {1000, 2000, 3000, 3};
    vx_matrix34 a = Filled34(1.0f), b = Filled34(-5.0f);
    VxEulerToMatrix34(&a, &e);
    VxEulerToMatrix34(&b, &e);
    EXPECT_TRUE(SameBytes(a, b));
    vx_quat qa, qb;
    VxEulerToQuat(&qa, &e);
    VxEulerToQuat(&qb, &e);
    EXPECT_TRUE(SameBytes(qa, qb));
}

} // namespace
