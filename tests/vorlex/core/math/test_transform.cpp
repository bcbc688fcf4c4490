/*
 * Tests of actor transforms: the matrix of every kind (look-up included, with its
 * fallbacks), storing a matrix into every kind, converting between kinds, and Pre/Post
 * multiplication by a transform.
 */
#include "tests/vorlex/core/math/math_golden.h"

using namespace golden;

namespace {

constexpr double kTransformTrig = 1e-6;

vx_transform Make(vx_uint16 type)
{
    vx_transform x;
    memset(&x, 0, sizeof x);
    x.type = type;
    return x;
}

void SetT(vx_transform *x, vx_scalar a, vx_scalar b, vx_scalar c)
{
    x->t.mat.m[3][0] = a, x->t.mat.m[3][1] = b, x->t.mat.m[3][2] = c;
}

TEST(Transform, TranslationSharesStorageAcrossTypes)
{
    vx_transform x = Make(VX_TRANSFORM_MATRIX34);
    SetT(&x, 1, 2, 3);
    EXPECT_EQ(x.t.quat.t.y, 2.0f);
    EXPECT_EQ(x.t.euler.t.z, 3.0f);
    EXPECT_EQ(x.t.look_up.t.x, 1.0f);
    EXPECT_EQ(x.t.translate.t.y, 2.0f);
    EXPECT_EQ(sizeof(vx_transform), 52u);
}

TEST(Transform, MatrixOfEveryType)
{
    const ld h = sqrtl(0.5L);
    struct Case {
        const char *name;
        vx_transform x;
        M34 expected;
    } cases[6];
    int n = 0;

    vx_transform x = Make(VX_TRANSFORM_MATRIX34);
    x.t.mat = vx_matrix34{{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}}};
    cases[n++] = {"matrix", x, M34{{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}}}};

    /* A quarter turn about y as a quaternion: (0, sin 45, 0, cos 45). */
    x = Make(VX_TRANSFORM_QUAT);
    x.t.quat.q = vx_quat{{{0, (vx_scalar)h, 0, (vx_scalar)h}}};
    x.t.quat.t = vx_vector3{{{1, 2, 3}}};
    cases[n++] = {"quaternion", x, Mul(Rot(1, kPi / 2), Translate(1, 2, 3))};

    /* A quarter turn about x as static-frame x, y, z angles. */
    x = Make(VX_TRANSFORM_EULER);
    x.t.euler.e = vx_euler{16384, 0, 0, VX_EULER_XYZ_S};
    x.t.euler.t = vx_vector3{{{-1, 0, 5}}};
    cases[n++] = {"euler", x, Mul(Rot(0, kPi / 2), Translate(-1, 0, 5))};

    /* Looking down -z with y up is no rotation at all. */
    x = Make(VX_TRANSFORM_LOOK_UP);
    x.t.look_up.look = vx_vector3{{{0, 0, -1}}};
    x.t.look_up.up = vx_vector3{{{0, 1, 0}}};
    x.t.look_up.t = vx_vector3{{{4, 5, 6}}};
    cases[n++] = {"look down -z", x, Translate(4, 5, 6)};

    x = Make(VX_TRANSFORM_TRANSLATION);
    x.t.translate.t = vx_vector3{{{7, 8, 9}}};
    cases[n++] = {"translation", x, Translate(7, 8, 9)};

    /* The identity ignores whatever the translation slot holds. */
    x = Make(VX_TRANSFORM_IDENTITY);
    SetT(&x, 7, 8, 9);
    cases[n++] = {"identity", x, Identity()};

    for (int i = 0; i < n; i++) {
        vx_matrix34 m = Filled34(42.0f);
        VxTransformToMatrix34(&m, &cases[i].x);
        ExpectNear(m, cases[i].expected, kTransformTrig, cases[i].name);
    }
}

TEST(Transform, LookUpBuildsAFrameLookingAlongLook)
{
    /* Looking along +x with y up: z = -look = (-1, 0, 0), x = up cross z = (0, 0, 1),
     * y = z cross x = (0, 1, 0). The camera's forward (0, 0, -1) maps onto the look. */
    vx_transform x = Make(VX_TRANSFORM_LOOK_UP);
    x.t.look_up.look = vx_vector3{{{5, 0, 0}}};
    x.t.look_up.up = vx_vector3{{{0, 3, 0}}};
    vx_matrix34 m;
    VxTransformToMatrix34(&m, &x);
    ExpectNear(m, M34{{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 0}}}, 0.0);

    /* An oblique look: the rows are orthonormal and row 2 is -look normalised. */
    x.t.look_up.look = vx_vector3{{{1, -2, 2}}};
    VxTransformToMatrix34(&m, &x);
    EXPECT_NEAR(m.m[2][0], -1 / 3.0, 1e-7);
    EXPECT_NEAR(m.m[2][1], 2 / 3.0, 1e-7);
    EXPECT_NEAR(m.m[2][2], -2 / 3.0, 1e-7);
    M34 g = From(m);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            ld dot = g.m[i][0] * g.m[j][0] + g.m[i][1] * g.m[j][1] + g.m[i][2] * g.m[j][2];
            EXPECT_NEAR((double)dot, i == j ? 1.0 : 0.0, 1e-6);
        }
}

TEST(Transform, LookUpFallsBackForDegenerateVectors)
{
    /* No look: z = -(1, 0, 0); up (0, 1, 0) cross z = (0, 0, 1); y = (0, 1, 0). */
    vx_transform x = Make(VX_TRANSFORM_LOOK_UP);
    x.t.look_up.up = vx_vector3{{{0, 1, 0}}};
    vx_matrix34 m;
    VxTransformToMatrix34(&m, &x);
    ExpectNear(m, M34{{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 0}}}, 0.0, "no look");

    /* Up along the look: x falls back to (1, 0, 0), y = z cross x. */
    x.t.look_up.look = vx_vector3{{{0, 0, -1}}};
    x.t.look_up.up = vx_vector3{{{0, 0, 4}}};
    VxTransformToMatrix34(&m, &x);
    ExpectNear(m, Identity(), 0.0, "up along look");
}

TEST(Transform, UnknownTypeConvertsToNothing)
{
    vx_transform x = Make(9);
    vx_matrix34 m = Filled34(5.0f), before = m;
    VxTransformToMatrix34(&m, &x);
    EXPECT_TRUE(SameBytes(m, before));
    VxMatrix34PreTransform(&m, &x);
    VxMatrix34PostTransform(&m, &x);
    EXPECT_TRUE(SameBytes(m, before));
    VxMatrix34ToTransform(&x, &m);
    EXPECT_TRUE(SameBytes(x, Make(9)));
}

TEST(Transform, StoringAMatrixIntoEveryType)
{
    vx_matrix34 m;
    VxMatrix34RotateX(&m, 16384);
    m.m[3][0] = 1, m.m[3][1] = 2, m.m[3][2] = 3;

    vx_transform x = Make(VX_TRANSFORM_MATRIX34);
    VxMatrix34ToTransform(&x, &m);
    EXPECT_TRUE(SameBytes(x.t.mat, m));

    /* The orthonormal kind is normalised as it is stored. */
    vx_matrix34 scaled = m;
    VxMatrix34PreScale(&scaled, 2, 3, 4);
    x = Make(VX_TRANSFORM_MATRIX34_LP);
    VxMatrix34ToTransform(&x, &scaled);
    ExpectNear(x.t.mat, From(m), kTransformTrig, "LP");
    EXPECT_EQ(x.type, VX_TRANSFORM_MATRIX34_LP);

    /* A quarter turn about x: (sin 45, 0, 0, cos 45). */
    x = Make(VX_TRANSFORM_QUAT);
    VxMatrix34ToTransform(&x, &m);
    EXPECT_NEAR(x.t.quat.q.x, (double)sqrtl(0.5L), kTransformTrig);
    EXPECT_NEAR(x.t.quat.q.y, 0.0, kTransformTrig);
    EXPECT_NEAR(x.t.quat.q.z, 0.0, kTransformTrig);
    EXPECT_NEAR(x.t.quat.q.w, (double)sqrtl(0.5L), kTransformTrig);
    EXPECT_EQ(x.t.quat.t.z, 3.0f);

    /* Static x, y, z angles: a = atan2(1, cos) where the float cosine of a quarter turn
     * makes atan2f return the float nearest pi/2, 1.5707963705; times 10430.37806021874
     * that is 16383.999999999998, truncated to 16383. */
    x = Make(VX_TRANSFORM_EULER);
    x.t.euler.e.order = VX_EULER_XYZ_S;
    VxMatrix34ToTransform(&x, &m);
    EXPECT_EQ(x.t.euler.e.a, 16383);
    EXPECT_EQ(x.t.euler.e.b, 0);
    EXPECT_EQ(x.t.euler.e.c, 0);
    EXPECT_EQ(x.t.euler.e.order, VX_EULER_XYZ_S);
    EXPECT_EQ(x.t.euler.t.y, 2.0f);

    /* Look-up: look = -row 2; a zero up becomes (0, 1, 0), a set one stays even when it is
     * not perpendicular to the look. */
    x = Make(VX_TRANSFORM_LOOK_UP);
    VxMatrix34ToTransform(&x, &m);
    EXPECT_EQ(x.t.look_up.look.y, 1.0f);
    EXPECT_EQ(x.t.look_up.up.y, 1.0f);
    EXPECT_EQ(x.t.look_up.t.x, 1.0f);
    x.t.look_up.up = vx_vector3{{{0, 0.5f, 0.5f}}};
    VxMatrix34ToTransform(&x, &m);
    EXPECT_EQ(x.t.look_up.up.y, 0.5f);
    EXPECT_EQ(x.t.look_up.up.z, 0.5f);

    /* Translation: only the translation. */
    x = Make(VX_TRANSFORM_TRANSLATION);
    x.t.mat.m[0][0] = 77;
    VxMatrix34ToTransform(&x, &m);
    EXPECT_EQ(x.t.mat.m[0][0], 77.0f);
    EXPECT_EQ(x.t.translate.t.z, 3.0f);

    /* Identity: nothing at all. */
    x = Make(VX_TRANSFORM_IDENTITY);
    VxMatrix34ToTransform(&x, &m);
    EXPECT_TRUE(SameBytes(x, Make(VX_TRANSFORM_IDENTITY)));
}

TEST(Transform, ConvertingBetweenTypes)
{
    vx_transform src = Make(VX_TRANSFORM_EULER);
    src.t.euler.e = vx_euler{3000, 5000, 7000, VX_EULER_ZYX_R};
    src.t.euler.t = vx_vector3{{{1, 2, 3}}};
    vx_matrix34 expected;
    VxTransformToMatrix34(&expected, &src);

    /* Equal types copy the whole record. */
    vx_transform dest = Make(VX_TRANSFORM_EULER);
    VxTransformToTransform(&dest, &src);
    EXPECT_TRUE(SameBytes(dest, src));

    /* Into a quaternion: same rotation and translation; the type stays. */
    dest = Make(VX_TRANSFORM_QUAT);
    VxTransformToTransform(&dest, &src);
    EXPECT_EQ(dest.type, VX_TRANSFORM_QUAT);
    vx_matrix34 got;
    VxTransformToMatrix34(&got, &dest);
    ExpectNear(got, From(expected), kTransformTrig, "quaternion");

    /* Into a matrix: directly. */
    dest = Make(VX_TRANSFORM_MATRIX34);
    VxTransformToTransform(&dest, &src);
    ExpectNear(dest.t.mat, From(expected), 0.0, "matrix");

    /* A plain matrix going into the orthonormal kind is normalised... */
    vx_transform skew = Make(VX_TRANSFORM_MATRIX34);
    VxMatrix34Scale(&skew.t.mat, 2, 2, 2);
    dest = Make(VX_TRANSFORM_MATRIX34_LP);
    VxTransformToTransform(&dest, &skew);
    ExpectNear(dest.t.mat, Identity(), 0.0, "normalised");
    /* ...while the orthonormal kind going into a plain matrix is copied as it is. */
    skew.type = VX_TRANSFORM_MATRIX34_LP;
    dest = Make(VX_TRANSFORM_MATRIX34);
    VxTransformToTransform(&dest, &skew);
    EXPECT_EQ(dest.t.mat.m[1][1], 2.0f);

    /* Back to Euler angles in the destination's own order. */
    dest = Make(VX_TRANSFORM_EULER);
    dest.t.euler.e.order = VX_EULER_XYZ_S;
    vx_transform q = Make(VX_TRANSFORM_QUAT);
    VxTransformToTransform(&q, &src);
    VxTransformToTransform(&dest, &q);
    EXPECT_EQ(dest.t.euler.e.order, VX_EULER_XYZ_S);
    VxTransformToMatrix34(&got, &dest);
    ExpectNear(got, From(expected), 5e-4, "euler");

    /* A source of unknown type leaves the destination as it was. */
    vx_transform unknown = Make(12), before = dest;
    VxTransformToTransform(&dest, &unknown);
    EXPECT_TRUE(SameBytes(dest, before));
}

TEST(Transform, PreAndPostByATransform)
{
    vx_matrix34 base;
    VxMatrix34RotateY(&base, 5000);
    vx_transform t = Make(VX_TRANSFORM_TRANSLATION);
    t.t.translate.t = vx_vector3{{{1, 2, 3}}};

    vx_matrix34 m = base;
    VxMatrix34PreTransform(&m, &t);
    ExpectNear(m, Mul(Translate(1, 2, 3), From(base)), 1e-6, "Pre");
    m = base;
    VxMatrix34PostTransform(&m, &t);
    ExpectNear(m, Mul(From(base), Translate(1, 2, 3)), 1e-6, "Post");

    /* The identity leaves the matrix bit for bit. */
    vx_transform id = Make(VX_TRANSFORM_IDENTITY);
    m = base;
    VxMatrix34PreTransform(&m, &id);
    VxMatrix34PostTransform(&m, &id);
    EXPECT_TRUE(SameBytes(m, base));

    /* The 4x4 form: the transform acts before the projection. */
    vx_matrix4 p, expected;
    VxMatrix4Perspective(&p, 12000, 1.5f, 1, 100);
    vx_matrix34 tm;
    VxTransformToMatrix34(&tm, &t);
    VxMatrix4Mul34(&expected, &tm, &p);
    VxMatrix4PreTransform(&p, &t);
    EXPECT_TRUE(SameBytes(p, expected));
    VxMatrix4PreTransform(&p, &id);
    EXPECT_TRUE(SameBytes(p, expected));
}

} // namespace
