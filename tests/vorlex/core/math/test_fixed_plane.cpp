/*
 * Tests of 16.16 fixed point, 16-bit angle trigonometry and plane equations. The
 * fixed-point results are exact integers; each expectation says how it follows.
 */
#include <climits>

#include "tests/vorlex/core/math/math_golden.h"

using namespace golden;

namespace {

TEST(Fixed, MulRoundsTowardMinusInfinityAndWraps)
{
    struct {
        vx_fixed a, b, expected;
    } cases[] = {
        {-1, 1, -1},                 /* -1 / 65536 rounds down to -1, not 0 */
        {1, 1, 0},                   /* 1 / 65536 rounds down to 0 */
        {-1, -1, 0},
        {65536, 65536, 65536},       /* 1.0 x 1.0 */
        {-65536, 65536, -65536},
        {3 * 65536, -32768, -98304}, /* 3 x -0.5 */
        {-3, 21845, -1},             /* -65535 / 65536 rounds down to -1 */
        /* (2^31 - 1)^2 = 2^62 - 2^32 + 1; shifted: 2^46 - 2^16; low 32 bits 0xffff0000. */
        {INT32_MAX, INT32_MAX, -65536},
    };
    for (auto &c : cases)
        EXPECT_EQ(VxFixedMul(c.a, c.b), c.expected) << c.a << " x " << c.b;
}

TEST(Fixed, SquaresAreShiftedBeforeTheSum)
{
    EXPECT_EQ(VxFixedSqr(-65536), 65536);
    EXPECT_EQ(VxFixedSqr(-1), 0);
    /* 255^2 = 65025 shifts to 0 on its own, though two of them sum past 65536. */
    EXPECT_EQ(VxFixedSqr2(255, 255), 0);
    EXPECT_EQ(VxFixedSqr3(255, 255, 255), 0);
    EXPECT_EQ(VxFixedSqr2(65536, 2 * 65536), 5 * 65536);
    EXPECT_EQ(VxFixedSqr3(65536, 65536, 65536), 3 * 65536);
    EXPECT_EQ(VxFixedSqr4(65536, -65536, 2 * 65536, 65536), 7 * 65536);
    /* (2^24)^2 >> 16 = 2^32: wraps to 0. */
    EXPECT_EQ(VxFixedSqr2(1 << 24, 1 << 24), 0);
}

TEST(Fixed, DivTruncatesTowardZero)
{
    EXPECT_EQ(VxFixedDiv(65536, 131072), 32768);
    EXPECT_EQ(VxFixedDiv(-3 * 65536, 2 * 65536), -98304);
    /* 1/3 in float is 0.33333334; x 65536 = 21845.334, truncated. */
    EXPECT_EQ(VxFixedDiv(1, 3), 21845);
    EXPECT_EQ(VxFixedDiv(-1, 3), -21845);
}

TEST(Fixed, DivByZeroAndOverflowSaturateBySign)
{
    EXPECT_EQ(VxFixedDiv(5, 0), INT32_MAX);
    EXPECT_EQ(VxFixedDiv(-5, 0), INT32_MIN);
    EXPECT_EQ(VxFixedDiv(0, 0), 0);
    /* Quotients beyond 32 bits: -32768 / (-1/65536) = 2^31. */
    EXPECT_EQ(VxFixedDiv(INT32_MIN, -1), INT32_MAX);
    EXPECT_EQ(VxFixedDiv(0x40000000, 1), INT32_MAX);
    EXPECT_EQ(VxFixedDiv(-0x40000000, 1), INT32_MIN);
}

TEST(Fixed, SinAndCosAtQuarterTurns)
{
    /* A quarter turn is 1.5707964f; its sinf is 1 and its cosf -4.37e-8, which
     * truncates to 0. Half a turn is 3.1415927f: sinf -8.74e-8 -> 0, cosf -1. Three
     * quarters are 4.712389f, 1.19e-8 past 3 pi / 2: sinf -1, cosf 1.19e-8 -> 0. */
    struct {
        vx_angle angle;
        vx_fixed sin, cos;
    } cases[] = {
        {0, 0, 65536}, {16384, 65536, 0}, {32768, 0, -65536}, {49152, -65536, 0},
    };
    for (auto &c : cases) {
        EXPECT_EQ(VxFixedSin(c.angle), c.sin) << c.angle;
        EXPECT_EQ(VxFixedCos(c.angle), c.cos) << c.angle;
    }
    /* An eighth of a turn: sin = 0.70710677f, x 65536 = 46340.95, truncated. */
    EXPECT_EQ(VxFixedSin(8192), 46340);
    EXPECT_EQ(VxFixedCos(8192), 46340);
    EXPECT_EQ(VxFixedSin(8192 + 32768), -46340);
}

TEST(Fixed, Atan2AtTheQuadrantEdges)
{
    /* atan2f returns the float nearest the exact angle; times 10430.37806021874 (65536
     * over twice the float nearest pi) that lands just below the whole number and is
     * truncated: pi/2 -> 16383.999999999998, pi -> 32767.999999999996, pi/4 ->
     * 8191.999999999999, 3 pi/4 -> 24575.9994. */
    struct {
        vx_fixed y, x;
        vx_int32 expected;
        vx_angle as_angle;
    } cases[] = {
        {0, 65536, 0, 0},
        {65536, 0, 16383, 16383},
        {0, -65536, 32767, 32767},
        {-65536, 0, -16383, 49153},
        {65536, 65536, 8191, 8191},
        {65536, -65536, 24575, 24575},
        {-65536, -65536, -24575, 40961},
        {-65536, 65536, -8191, 57345},
        {0, 0, 0, 0},
    };
    for (auto &c : cases) {
        vx_int32 r = VxFixedAtan2(c.y, c.x);
        EXPECT_EQ(r, c.expected) << c.y << "," << c.x;
        EXPECT_EQ((vx_angle)r, c.as_angle) << c.y << "," << c.x;
    }
}

TEST(Fixed, SqrtAndPow)
{
    EXPECT_EQ(VxFixedSqrt(4 * 65536), 2 * 65536);
    EXPECT_EQ(VxFixedSqrt(65536), 65536);
    EXPECT_EQ(VxFixedSqrt(1), 256); /* sqrt(2^-16) = 2^-8 */
    EXPECT_EQ(VxFixedSqrt(0), 0);
    /* sqrt(2) = 1.41421354f; x 65536 = 92681.9, truncated. */
    EXPECT_EQ(VxFixedSqrt(2 * 65536), 92681);
    /* A negative value has no square root: 0 rather than an undefined conversion. */
    EXPECT_EQ(VxFixedSqrt(-65536), 0);

    EXPECT_EQ(VxFixedPow(2 * 65536, 3 * 65536), 8 * 65536);
    EXPECT_EQ(VxFixedPow(4 * 65536, 32768), 2 * 65536);
    EXPECT_EQ(VxFixedPow(-65536, 32768), 0); /* not a number */
}

TEST(Fixed, AngleConversions)
{
    EXPECT_EQ(VxAngleToRadian(16384), 1.5707964f);
    EXPECT_EQ(VxRadianToAngle(-1.5707963705062866), 49153);
    EXPECT_EQ(VxRadianToAngle(3.14159274101257324), 32767);
    /* -0.5 x 10430.378 = -5215.19, truncated toward zero: -5215, or 60321 unsigned;
     * 7 radians = 73012.6 units wraps past a whole turn to 7476. */
    EXPECT_EQ(VxRadianToAngle(-0.5), 60321);
    EXPECT_EQ(VxRadianToAngle(7.0), 7476);
}

TEST(Plane, EquationThroughThreePoints)
{
    vx_vector3 o = {0, 0, 0}, x = {1, 0, 0}, y = {0, 1, 0};
    vx_vector4 eqn;
    EXPECT_EQ(VxPlaneEquation(&eqn, &o, &x, &y), 0);
    EXPECT_EQ(eqn.x, 0.0f);
    EXPECT_EQ(eqn.y, 0.0f);
    EXPECT_EQ(eqn.z, 1.0f);
    EXPECT_EQ(eqn.w, 0.0f);

    /* The plane x + 2y + 2z = 6: through (6, 0, 0), (0, 3, 0), (0, 0, 3); normal
     * (1, 2, 2) / 3 and distance 2. */
    vx_vector3 a = {6, 0, 0}, b = {0, 3, 0}, c = {0, 0, 3};
    EXPECT_EQ(VxPlaneEquation(&eqn, &a, &b, &c), 0);
    EXPECT_NEAR(eqn.x, 1 / 3.0, 1e-7);
    EXPECT_NEAR(eqn.y, 2 / 3.0, 1e-7);
    EXPECT_NEAR(eqn.z, 2 / 3.0, 1e-7);
    EXPECT_NEAR(eqn.w, 2.0, 1e-6);

    /* Clockwise the other way round: the normal flips. */
    EXPECT_EQ(VxPlaneEquation(&eqn, &a, &c, &b), 0);
    EXPECT_NEAR(eqn.x, -1 / 3.0, 1e-7);
    EXPECT_NEAR(eqn.w, -2.0, 1e-6);
}

TEST(Plane, DegeneratePointsGiveTheZNormal)
{
    vx_vector3 p = {1, 2, 3};
    vx_vector4 eqn;
    EXPECT_EQ(VxPlaneEquation(&eqn, &p, &p, &p), 1);
    EXPECT_EQ(eqn.x, 0.0f);
    EXPECT_EQ(eqn.y, 0.0f);
    EXPECT_EQ(eqn.z, 1.0f);
    EXPECT_EQ(eqn.w, 3.0f); /* n . v0 = v0.z */

    /* Three points on one line are just as degenerate. */
    vx_vector3 q = {2, 4, 6}, r = {3, 6, 9};
    EXPECT_EQ(VxPlaneEquation(&eqn, &p, &q, &r), 1);
    EXPECT_EQ(eqn.w, 3.0f);
}

TEST(Plane, TransformCarriesThePlane)
{
    /* The plane z = 2, turned a quarter about x (z goes to -y) and moved by (0, 5, 0):
     * y = 5 - 2 = 3 with normal (0, -1, 0), i.e. -y = -3. Then scaled uniformly by 2. */
    vx_vector4 in = {0, 0, 1, 2}, out;
    vx_matrix34 m;
    VxMatrix34RotateX(&m, 16384);
    VxMatrix34PostTranslate(&m, 0, 5, 0);
    VxPlaneTransform(&out, &in, &m);
    EXPECT_NEAR(out.x, 0.0, 1e-7);
    EXPECT_NEAR(out.y, -1.0, 1e-7);
    EXPECT_NEAR(out.z, 0.0, 1e-7);
    EXPECT_NEAR(out.w, -3.0, 1e-6);

    VxMatrix34PostScale(&m, 2, 2, 2);
    VxPlaneTransform(&in, &in, &m); /* in place */
    EXPECT_NEAR(in.y, -1.0, 1e-7);
    EXPECT_NEAR(in.w, -6.0, 1e-5);
}

} // namespace
