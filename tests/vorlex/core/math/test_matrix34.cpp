/*
 * Tests of the 3x4 matrices: the elementary matrices, the order of Pre and Post, the
 * inverses and their refusals, orthonormalisation with its fallbacks, the rolling ball,
 * the bounds matrix and every way of applying a matrix.
 */
#include <functional>

#include "tests/vorlex/core/math/math_golden.h"

using namespace golden;

namespace {

/* Angle conversion tolerance: the library rounds the radians to float (relative error
 * 6e-8 of up to 2 pi) and uses constants derived from the float nearest pi. */
constexpr double kTrig = 1e-6;

TEST(Matrix34, ElementaryMatricesMatchTheirDefinitions)
{
    const vx_angle angles[] = {0, 1, 5000, 16384, 32768, 40000, 65535};
    for (vx_angle a : angles) {
        SCOPED_TRACE(a);
        vx_matrix34 m;
        VxMatrix34RotateX(&m, a);
        ExpectNear(m, Rot(0, Rad(a)), kTrig, "RotateX");
        VxMatrix34RotateY(&m, a);
        ExpectNear(m, Rot(1, Rad(a)), kTrig, "RotateY");
        VxMatrix34RotateZ(&m, a);
        ExpectNear(m, Rot(2, Rad(a)), kTrig, "RotateZ");
        /* An axis that is not a coordinate axis: (0.6, 0, 0.8) is unit to float rounding. */
        vx_vector3 axis = {0.6f, 0.0f, 0.8f};
        VxMatrix34Rotate(&m, a, &axis);
        ExpectNear(m, RotAxis(0.6f, 0.0f, 0.8f, Rad(a)), kTrig, "Rotate");
        vx_vector3 z = {0.0f, 0.0f, 1.0f};
        VxMatrix34Rotate(&m, a, &z);
        ExpectNear(m, Rot(2, Rad(a)), kTrig, "Rotate about z");
    }

    /* The others are exact: no arithmetic is involved. */
    struct Case {
        const char *name;
        std::function<void(vx_matrix34 *)> build;
        ld rows[4][3];
    } cases[] = {
        {"Identity", [](vx_matrix34 *m) { VxMatrix34Identity(m); }, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}},
        {"Translate", [](vx_matrix34 *m) { VxMatrix34Translate(m, 2, -3, 4.5f); },
         {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, -3, 4.5}}},
        {"Scale", [](vx_matrix34 *m) { VxMatrix34Scale(m, 2, -3, 0.25f); },
         {{2, 0, 0}, {0, -3, 0}, {0, 0, 0.25}, {0, 0, 0}}},
        {"ShearX", [](vx_matrix34 *m) { VxMatrix34ShearX(m, 2, 3); }, {{1, 2, 3}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}},
        {"ShearY", [](vx_matrix34 *m) { VxMatrix34ShearY(m, 2, 3); }, {{1, 0, 0}, {2, 1, 3}, {0, 0, 1}, {0, 0, 0}}},
        {"ShearZ", [](vx_matrix34 *m) { VxMatrix34ShearZ(m, 2, 3); }, {{1, 0, 0}, {0, 1, 0}, {2, 3, 1}, {0, 0, 0}}},
    };
    for (auto &c : cases) {
        vx_matrix34 m = Filled34(99.0f);
        c.build(&m);
        M34 expected;
        memcpy(expected.m, c.rows, sizeof expected.m);
        ExpectNear(m, expected, 0.0, c.name);
    }
}

TEST(Matrix34, QuarterTurnAboutYMovesXToMinusZ)
{
    vx_matrix34 m;
    VxMatrix34RotateY(&m, 16384);
    vx_vector3 x = {1, 0, 0}, z = {0, 0, 1}, out;
    VxMatrix34ApplyPoint(&out, &x, &m);
    /* The float cosine of a quarter turn is -4.37e-8, not 0. */
    EXPECT_NEAR(out.x, 0.0f, 1e-7);
    EXPECT_EQ(out.y, 0.0f);
    EXPECT_EQ(out.z, -1.0f);
    VxMatrix34ApplyPoint(&out, &z, &m);
    EXPECT_EQ(out.x, 1.0f);
    EXPECT_EQ(out.y, 0.0f);
    EXPECT_NEAR(out.z, 0.0f, 1e-7);
}

TEST(Matrix34, PreActsBeforeAndPostAfter)
{
    vx_matrix34 base;
    VxMatrix34RotateY(&base, 16384);
    vx_vector3 origin = {0, 0, 0}, out;

    /* Pre: translate first, then rotate: (1, 0, 0) turns to (0, 0, -1). */
    vx_matrix34 m = base;
    VxMatrix34PreTranslate(&m, 1, 0, 0);
    VxMatrix34ApplyPoint(&out, &origin, &m);
    EXPECT_NEAR(out.x, 0.0f, 1e-7);
    EXPECT_EQ(out.z, -1.0f);

    /* Post: rotate first (the origin stays), then translate. */
    m = base;
    VxMatrix34PostTranslate(&m, 1, 0, 0);
    VxMatrix34ApplyPoint(&out, &origin, &m);
    EXPECT_EQ(out.x, 1.0f);
    EXPECT_EQ(out.z, 0.0f);
}

TEST(Matrix34, EveryPreAndPostOperationMultipliesOnItsSide)
{
    /* A subject that does not commute with any of the factors. */
    M34 subject = Mul(Mul(Rot(0, Rad(3000)), Rot(2, Rad(7000))), Translate(1, -2, 3));
    vx_matrix34 s = ToVx(subject);
    subject = From(s); /* the float values are the reference */
    const vx_vector3 axis = {0.0f, 0.6f, 0.8f};

    struct Case {
        const char *name;
        std::function<void(vx_matrix34 *)> pre, post;
        M34 factor;
    } cases[] = {
        {"RotateX", [](vx_matrix34 *m) { VxMatrix34PreRotateX(m, 9000); },
         [](vx_matrix34 *m) { VxMatrix34PostRotateX(m, 9000); }, Rot(0, Rad(9000))},
        {"RotateY", [](vx_matrix34 *m) { VxMatrix34PreRotateY(m, 9000); },
         [](vx_matrix34 *m) { VxMatrix34PostRotateY(m, 9000); }, Rot(1, Rad(9000))},
        {"RotateZ", [](vx_matrix34 *m) { VxMatrix34PreRotateZ(m, 9000); },
         [](vx_matrix34 *m) { VxMatrix34PostRotateZ(m, 9000); }, Rot(2, Rad(9000))},
        {"Rotate", [&](vx_matrix34 *m) { VxMatrix34PreRotate(m, 9000, &axis); },
         [&](vx_matrix34 *m) { VxMatrix34PostRotate(m, 9000, &axis); }, RotAxis(0.0f, 0.6f, 0.8f, Rad(9000))},
        {"Translate", [](vx_matrix34 *m) { VxMatrix34PreTranslate(m, 5, 6, 7); },
         [](vx_matrix34 *m) { VxMatrix34PostTranslate(m, 5, 6, 7); }, Translate(5, 6, 7)},
        {"Scale", [](vx_matrix34 *m) { VxMatrix34PreScale(m, 2, 3, 4); },
         [](vx_matrix34 *m) { VxMatrix34PostScale(m, 2, 3, 4); },
         M34{{{2, 0, 0}, {0, 3, 0}, {0, 0, 4}, {0, 0, 0}}}},
        {"ShearX", [](vx_matrix34 *m) { VxMatrix34PreShearX(m, 2, 3); },
         [](vx_matrix34 *m) { VxMatrix34PostShearX(m, 2, 3); }, M34{{{1, 2, 3}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}}},
        {"ShearY", [](vx_matrix34 *m) { VxMatrix34PreShearY(m, 2, 3); },
         [](vx_matrix34 *m) { VxMatrix34PostShearY(m, 2, 3); }, M34{{{1, 0, 0}, {2, 1, 3}, {0, 0, 1}, {0, 0, 0}}}},
        {"ShearZ", [](vx_matrix34 *m) { VxMatrix34PreShearZ(m, 2, 3); },
         [](vx_matrix34 *m) { VxMatrix34PostShearZ(m, 2, 3); }, M34{{{1, 0, 0}, {0, 1, 0}, {2, 3, 1}, {0, 0, 0}}}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        vx_matrix34 m = s;
        c.pre(&m);
        ExpectNear(m, Mul(c.factor, subject), 2e-5, "Pre");
        m = s;
        c.post(&m);
        ExpectNear(m, Mul(subject, c.factor), 2e-5, "Post");
    }

    /* The general forms, including a factor that is the subject itself. */
    vx_matrix34 f = ToVx(Rot(1, Rad(123))), m = s;
    VxMatrix34Pre(&m, &f);
    ExpectNear(m, Mul(From(f), subject), 1e-5, "Pre");
    m = s;
    VxMatrix34Post(&m, &f);
    ExpectNear(m, Mul(subject, From(f)), 1e-5, "Post");
    m = s;
    VxMatrix34Post(&m, &m);
    ExpectNear(m, Mul(subject, subject), 1e-5, "Post by itself");
}

TEST(Matrix34, MulComposesLeftFirst)
{
    /* Integer entries: every float operation is exact. */
    vx_matrix34 b, c, a;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 3; j++) {
            b.m[i][j] = (vx_scalar)(i * 3 + j + 1);
            c.m[i][j] = (vx_scalar)((i + 2) * (j - 1));
        }
    VxMatrix34Mul(&a, &b, &c);
    ExpectNear(a, Mul(From(b), From(c)), 0.0);
    vx_matrix34 copy;
    VxMatrix34Copy(&copy, &a);
    EXPECT_TRUE(SameBytes(copy, a));
}

TEST(Matrix34, InverseOfScaleByTwo)
{
    vx_matrix34 m, inv;
    VxMatrix34Scale(&m, 2, 2, 2);
    EXPECT_EQ(VxMatrix34Inverse(&inv, &m), 8.0f);
    ExpectNear(inv, M34{{{0.5, 0, 0}, {0, 0.5, 0}, {0, 0, 0.5}, {0, 0, 0}}}, 0.0);
}

TEST(Matrix34, InverseOfAGeneralMatrixUndoesIt)
{
    M34 g = Mul(Mul(Mul(Rot(0, Rad(4000)), Rot(1, Rad(-9000))), M34{{{2, 0.5, 0}, {0, 3, 0}, {0.25, 0, 0.5}, {0, 0, 0}}}),
                Translate(10, -20, 30));
    vx_matrix34 m = ToVx(g), inv;
    M34 exact = From(m);
    /* The determinant of the float matrix, by the rule of Sarrus in long double. */
    ld det = exact.m[0][0] * (exact.m[1][1] * exact.m[2][2] - exact.m[1][2] * exact.m[2][1]) -
             exact.m[0][1] * (exact.m[1][0] * exact.m[2][2] - exact.m[1][2] * exact.m[2][0]) +
             exact.m[0][2] * (exact.m[1][0] * exact.m[2][1] - exact.m[1][1] * exact.m[2][0]);
    EXPECT_NEAR(VxMatrix34Inverse(&inv, &m), (double)det, 1e-5);
    ExpectNear(Mul(exact, From(inv)), Identity(), 1e-5, "M x inverse");
    ExpectNear(Mul(From(inv), exact), Identity(), 1e-5, "inverse x M");
}

TEST(Matrix34, SingularMatricesAreRefusedAndLeaveTheDestination)
{
    const vx_matrix34 sentinel = Filled34(7.0f);
    struct Case {
        const char *name;
        vx_matrix34 m;
    } cases[] = {
        {"zero row", {{{1, 2, 3}, {0, 0, 0}, {4, 5, 6}, {1, 1, 1}}}},
        /* 1e-5f cubed is 9.9999992e-16, not above the float nearest 1e-15. */
        {"determinant below 1e-15", {{{1e-5f, 0, 0}, {0, 1e-5f, 0}, {0, 0, 1e-5f}, {0, 0, 0}}}},
        /* Row 2 is row 0 + row 1 exactly, so the determinant is 0; in double the six
         * terms round and leave about 9.1e-13 (above 1e-15), but that is only 8e-17 of
         * the terms' total magnitude: refused as cancellation. */
        {"cancellation",
         {{{4.374317169189453f, 11.510128021240234f, 5.818992614746094f},
           {14.260406494140625f, 13.269474029541016f, 11.656177520751953f},
           {18.634723663330078f, 24.77960205078125f, 17.475170135498047f},
           {0, 0, 0}}}},
    };
    for (auto &c : cases) {
        vx_matrix34 dest = sentinel;
        EXPECT_EQ(VxMatrix34Inverse(&dest, &c.m), 0.0f) << c.name;
        EXPECT_TRUE(SameBytes(dest, sentinel)) << c.name;
    }
    /* Twice the smallest case's determinant is accepted: the threshold is 1e-15, not
     * the 2^-22 of the 4x4 inverse. */
    vx_matrix34 m, dest;
    VxMatrix34Scale(&m, 1e-5f, 1e-5f, 2e-5f);
    EXPECT_NEAR(VxMatrix34Inverse(&dest, &m), 2e-15, 1e-20);
    EXPECT_NEAR(dest.m[2][2], 5e4, 0.01);
}

TEST(Matrix34, LPInverseInvertsARigidMotion)
{
    M34 g = Mul(Mul(Rot(2, Rad(5000)), Rot(0, Rad(-2000))), Translate(3, 4, -5));
    vx_matrix34 m = ToVx(g), inv;
    VxMatrix34LPInverse(&inv, &m);
    ExpectNear(Mul(From(m), From(inv)), Identity(), 1e-5);
    /* The linear part is exactly the transpose. */
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            EXPECT_EQ(inv.m[i][j], m.m[j][i]);
}

TEST(Matrix34, LPNormaliseMakesRowsOrthonormalKeepingRow2)
{
    vx_matrix34 m = {{{1, 0.2f, 0}, {0.3f, 2, 0.1f}, {0, 0.5f, 3}, {7, 8, 9}}}, n;
    VxMatrix34LPNormalise(&n, &m);
    M34 g = From(n);
    ld z_len = sqrtl(0.5L * 0.5L + 9.0L);
    EXPECT_NEAR(g.m[2][1], 0.5L / z_len, 1e-7);
    EXPECT_NEAR(g.m[2][2], 3.0L / z_len, 1e-7);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            ld dot = g.m[i][0] * g.m[j][0] + g.m[i][1] * g.m[j][1] + g.m[i][2] * g.m[j][2];
            EXPECT_NEAR((double)dot, i == j ? 1.0 : 0.0, 1e-6) << i << "," << j;
        }
    /* A right-handed frame: x cross y = z. */
    EXPECT_NEAR((double)(g.m[0][0] * g.m[1][1] - g.m[0][1] * g.m[1][0]), (double)g.m[2][2], 1e-6);
    EXPECT_EQ(n.m[3][0], 7.0f);
    EXPECT_EQ(n.m[3][2], 9.0f);

    /* In place gives the same. */
    VxMatrix34LPNormalise(&m, &m);
    EXPECT_TRUE(SameBytes(m, n));
}

TEST(Matrix34, LPNormaliseFallsBackToTheXAxis)
{
    /* Row 2 vanishes: z becomes (1, 0, 0); x = (0, 1, 0) cross z = (0, 0, -1);
     * y = z cross x = (0, 1, 0). */
    vx_matrix34 m = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 2, 3}}}, n;
    VxMatrix34LPNormalise(&n, &m);
    ExpectNear(n, M34{{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {1, 2, 3}}}, 0.0, "zero row 2");

    /* Row 1 parallel to row 2: x falls back to (1, 0, 0) and y = z cross x. */
    vx_matrix34 p = {{{5, 5, 5}, {0, 0, 5}, {0, 0, 2}, {0, 0, 0}}};
    VxMatrix34LPNormalise(&n, &p);
    ExpectNear(n, Identity(), 0.0, "parallel rows");

    /* A length of 2^-22 is not above the threshold; a little more is. */
    vx_matrix34 tiny = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 2.384185791015625e-07f}, {0, 0, 0}}};
    VxMatrix34LPNormalise(&n, &tiny);
    EXPECT_EQ(n.m[2][0], 1.0f);
    tiny.m[2][2] = 2.4e-07f;
    VxMatrix34LPNormalise(&n, &tiny);
    EXPECT_EQ(n.m[2][2], 1.0f);
}

TEST(Matrix34, RollingBall)
{
    vx_matrix34 m = Filled34(3.0f);
    VxMatrix34Roll(&m, 0, 0, 10);
    ExpectNear(m, Identity(), 0.0, "no movement");

    /* Rolled by (3, 4) on a ball of radius 5: d = 5, h = sqrt(50); the ball turns by
     * the angle whose cosine is r / h and sine d / h about the axis (-4/5, 3/5, 0), which
     * lies in the screen plane across the movement. */
    VxMatrix34Roll(&m, 3, 4, 5);
    ExpectNear(m, RotAxis(-0.8L, 0.6L, 0, atan2l(5 / sqrtl(50), 5 / sqrtl(50))), 1e-6);

    /* Rolled along x: a turn about y whose sine is d / sqrt(r^2 + d^2). */
    VxMatrix34Roll(&m, 12, 0, 5);
    ExpectNear(m, M34{{{5 / 13.0L, 0, -12 / 13.0L}, {0, 1, 0}, {12 / 13.0L, 0, 5 / 13.0L}, {0, 0, 0}}}, 1e-6);
}

TEST(Matrix34, BoundsMatrixMapsTheUnitCubeOntoTheBox)
{
    vx_bounds3 b = {{-1, 2, 0}, {3, 2, 4}};
    vx_matrix34 m;
    VxBoundsToMatrix34(&m, &b);
    /* Scale (2, 1, 2): y is flat, so its scale is exactly 1; centre (1, 2, 2). */
    ExpectNear(m, M34{{{2, 0, 0}, {0, 1, 0}, {0, 0, 2}, {1, 2, 2}}}, 0.0);
    vx_vector3 lo = {-1, -1, -1}, hi = {1, 1, 1}, out;
    VxMatrix34ApplyPoint(&out, &lo, &m);
    EXPECT_EQ(out.x, -1.0f);
    EXPECT_EQ(out.z, 0.0f);
    VxMatrix34ApplyPoint(&out, &hi, &m);
    EXPECT_EQ(out.x, 3.0f);
    EXPECT_EQ(out.z, 4.0f);
}

TEST(Matrix34, ApplyBoundsEnclosesTheTransformedCorners)
{
    vx_bounds3 in = {{-1, -2, -3}, {1, 2, 3}}, out;
    M34 g = Mul(Rot(2, Rad(5000)), Mul(Rot(0, Rad(-3000)), Translate(10, 20, 30)));
    vx_matrix34 m = ToVx(g);
    VxMatrix34ApplyBounds(&out, &in, &m);
    /* Reference: the box around all eight transformed corners. */
    M34 e = From(m);
    for (int axis = 0; axis < 3; axis++) {
        ld lo = 1e30L, hi = -1e30L;
        for (int corner = 0; corner < 8; corner++) {
            ld p[3] = {corner & 1 ? 1.0L : -1.0L, corner & 2 ? 2.0L : -2.0L, corner & 4 ? 3.0L : -3.0L};
            ld v = p[0] * e.m[0][axis] + p[1] * e.m[1][axis] + p[2] * e.m[2][axis] + e.m[3][axis];
            lo = fminl(lo, v);
            hi = fmaxl(hi, v);
        }
        EXPECT_NEAR(out.min.v[axis], (double)lo, 1e-5) << axis;
        EXPECT_NEAR(out.max.v[axis], (double)hi, 1e-5) << axis;
    }
}

TEST(Matrix34, ApplyOperations)
{
    /* Integer entries keep every float operation exact. */
    vx_matrix34 m = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}}};
    vx_vector3 p = {1, -2, 3}, out;
    vx_vector4 p4 = {1, -2, 3, 2}, out4;

    VxMatrix34ApplyPoint(&out, &p, &m);
    EXPECT_EQ(out.x, 1 * 1 - 2 * 4 + 3 * 7 + 10.0f);
    EXPECT_EQ(out.y, 1 * 2 - 2 * 5 + 3 * 8 + 11.0f);
    EXPECT_EQ(out.z, 1 * 3 - 2 * 6 + 3 * 9 + 12.0f);

    VxMatrix34ApplyVector(&out, &p, &m);
    EXPECT_EQ(out.x, 1 * 1 - 2 * 4 + 3 * 7.0f);
    EXPECT_EQ(out.z, 1 * 3 - 2 * 6 + 3 * 9.0f);

    VxMatrix34Apply(&out, &p4, &m);
    EXPECT_EQ(out.x, 1 * 1 - 2 * 4 + 3 * 7 + 2 * 10.0f);
    EXPECT_EQ(out.y, 1 * 2 - 2 * 5 + 3 * 8 + 2 * 11.0f);

    VxMatrix34TApplyPoint(&out, &p, &m);
    EXPECT_EQ(out.x, 1 * 1 - 2 * 2 + 3 * 3.0f);
    EXPECT_EQ(out.y, 1 * 4 - 2 * 5 + 3 * 6.0f);
    EXPECT_EQ(out.z, 1 * 7 - 2 * 8 + 3 * 9.0f);
    vx_vector3 same;
    VxMatrix34TApplyVector(&same, &p, &m);
    EXPECT_TRUE(SameBytes(same, out));

    VxMatrix34TApply(&out4, &p4, &m);
    EXPECT_EQ(out4.x, 1 * 1 - 2 * 2 + 3 * 3.0f);
    EXPECT_EQ(out4.z, 1 * 7 - 2 * 8 + 3 * 9.0f);
    EXPECT_EQ(out4.w, 1 * 10 - 2 * 11 + 3 * 12 + 2.0f);

    /* The normal transform may work in place. */
    vx_vector3 n = p;
    VxMatrix34TApplyNormal(&n, &n, &m);
    EXPECT_TRUE(SameBytes(n, out));
}

TEST(Matrix34, CopiesBetween3x4And4x4)
{
    vx_matrix4 m4;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            m4.m[i][j] = (vx_scalar)(i * 4 + j);
    vx_matrix34 m;
    VxMatrix34Copy4(&m, &m4);
    ExpectNear(m, M34{{{0, 1, 2}, {4, 5, 6}, {8, 9, 10}, {12, 13, 14}}}, 0.0);
    vx_matrix4 back;
    VxMatrix4Copy34(&back, &m);
    ExpectNear(back, M4{{{0, 1, 2, 0}, {4, 5, 6, 0}, {8, 9, 10, 0}, {12, 13, 14, 1}}}, 0.0);
}

} // namespace
