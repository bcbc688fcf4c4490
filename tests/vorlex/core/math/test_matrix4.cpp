/*
 * Tests of the 4x4 matrices: products, the determinant, adjugate and inverse (with the
 * refusal that leaves the adjugate), the projections, the apply operations and the
 * meeting points with 3x4 matrices.
 */
#include "tests/vorlex/core/math/math_golden.h"

using namespace golden;

namespace {

/* A well-conditioned matrix with small integer entries: every float step of the
 * cofactor expansion stays exact. */
const vx_matrix4 kIntegers = {{{2, -1, 0, 3}, {1, 3, -2, 0}, {0, 1, 4, -1}, {5, 0, 1, 2}}};

/* Two references compared. */
void ExpectNear4(const M4 &a, const M4 &b, double tol)
{
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            EXPECT_NEAR((double)a.m[i][j], (double)b.m[i][j], tol) << i << "," << j;
}

TEST(Matrix4, ElementaryMatrices)
{
    vx_matrix4 m;
    VxMatrix4Identity(&m);
    ExpectNear(m, M4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}, 0.0, "identity");
    VxMatrix4Scale(&m, 2, 3, 4);
    ExpectNear(m, M4{{{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {0, 0, 0, 1}}}, 0.0, "scale");
    VxMatrix4ShearZ(&m, 5, 6);
    ExpectNear(m, M4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {5, 6, 1, 0}, {0, 0, 0, 1}}}, 0.0, "shear");
    m = kIntegers;
    VxMatrix4Transpose(&m);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            EXPECT_EQ(m.m[i][j], kIntegers.m[j][i]);
    vx_matrix4 c;
    VxMatrix4Copy(&c, &m);
    EXPECT_TRUE(SameBytes(c, m));
}

TEST(Matrix4, MulComposesLeftFirst)
{
    vx_matrix4 b = kIntegers, c, a;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            c.m[i][j] = (vx_scalar)(i - 2 * j + 1);
    VxMatrix4Mul(&a, &b, &c);
    ExpectNear(a, Mul4(From(b), From(c)), 0.0);
}

TEST(Matrix4, DeterminantAdjugateAndInverse)
{
    const ld det = Det4(From(kIntegers));
    EXPECT_EQ(VxMatrix4Determinant(&kIntegers), (vx_scalar)det);

    /* adj(B) x B = det(B) x I, exactly with these integers. */
    vx_matrix4 adj;
    VxMatrix4Adjoint(&adj, &kIntegers);
    M4 product = Mul4(From(adj), From(kIntegers));
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            EXPECT_EQ((double)product.m[i][j], i == j ? (double)det : 0.0) << i << "," << j;

    vx_matrix4 inv;
    EXPECT_EQ(VxMatrix4Inverse(&inv, &kIntegers), (vx_scalar)det);
    ExpectNear4(Mul4(From(kIntegers), From(inv)), M4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}, 1e-6);
    EXPECT_NE(det, 0.0L);
}

TEST(Matrix4, InverseOfAProjectionUndoesIt)
{
    vx_matrix4 p, inv;
    VxMatrix4Perspective(&p, 10000, 1.25f, 0.5f, 200);
    vx_scalar det = VxMatrix4Inverse(&inv, &p);
    EXPECT_NEAR(det, (double)Det4(From(p)), 1e-6 * fabs(det));
    ExpectNear4(Mul4(From(p), From(inv)), M4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}, 1e-5);
}

TEST(Matrix4, NearlySingularInverseReturnsZeroLeavingTheAdjugate)
{
    /* diag(0.01, 0.01, 1e-4, 1): determinant 1e-8, below 2^-22. The adjugate of a
     * diagonal matrix holds the products of the other three entries. */
    vx_matrix4 b, a;
    VxMatrix4Scale(&b, 0.01f, 0.01f, 1e-4f);
    EXPECT_EQ(VxMatrix4Inverse(&a, &b), 0.0f);
    EXPECT_NEAR(a.m[0][0], 0.01 * 1e-4, 1e-12);
    EXPECT_NEAR(a.m[1][1], 0.01 * 1e-4, 1e-12);
    EXPECT_NEAR(a.m[2][2], 0.01 * 0.01, 1e-11);
    EXPECT_NEAR(a.m[3][3], 1e-8, 1e-14);
    EXPECT_EQ(a.m[0][1], 0.0f);
}

TEST(Matrix4, PerspectiveOfAQuarterTurn)
{
    /* Field of view 16384: half is 8192, whose radians round to 0.78539819f; its cosf
     * and sinf both round to 0.70710677f (cos(pi/4 + 2.2e-8) = 0.7071067658, sin =
     * 0.7071067966, both nearest 0.70710676908), so the cotangent is exactly 1. */
    vx_matrix4 m;
    VxMatrix4Perspective(&m, 16384, 1.0f, 1.0f, 100.0f);
    EXPECT_EQ(m.m[0][0], 1.0f);
    EXPECT_EQ(m.m[1][1], 1.0f);
    EXPECT_FLOAT_EQ(m.m[2][2], 101.0f / 99.0f);
    EXPECT_EQ(m.m[2][3], -1.0f);
    EXPECT_FLOAT_EQ(m.m[3][2], -200.0f / 99.0f);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
            bool set = (i == j && i < 3) || (i == 2 && j == 3) || (i == 3 && j == 2);
            if (!set) {
                EXPECT_EQ(m.m[i][j], 0.0f) << i << "," << j; /* m[3][3] included */
            }
        }

    /* Sixty degrees (10923 units, half 5461) and an aspect of 2. */
    VxMatrix4Perspective(&m, 10923, 2.0f, 1.0f, 100.0f);
    ld cot = 1 / tanl(Rad(5461));
    EXPECT_NEAR(m.m[1][1], (double)cot, 2e-6);
    EXPECT_NEAR(m.m[0][0], (double)(cot / 2), 1e-6);
}

TEST(Matrix4, ParallelMapsTheBoxOntoTheUnitCube)
{
    vx_matrix4 m;
    VxMatrix4Parallel(&m, -2, 6, -1, 3, 1, 11);
    ExpectNear(m, M4{{{0.25, 0, 0, 0}, {0, 0.5, 0, 0}, {0, 0, 0.2, 0}, {-0.5, -0.5, -1.2, 1}}}, 1e-7);
    vx_vector3 lo = {-2, -1, 1}, hi = {6, 3, 11};
    vx_vector4 out;
    VxMatrix4ApplyPoint(&out, &lo, &m);
    EXPECT_FLOAT_EQ(out.x, -1);
    EXPECT_FLOAT_EQ(out.y, -1);
    EXPECT_FLOAT_EQ(out.z, -1);
    EXPECT_FLOAT_EQ(out.w, 1);
    VxMatrix4ApplyPoint(&out, &hi, &m);
    EXPECT_FLOAT_EQ(out.x, 1);
    EXPECT_FLOAT_EQ(out.y, 1);
    EXPECT_FLOAT_EQ(out.z, 1);
}

TEST(Matrix4, ApplyOperations)
{
    const vx_matrix4 &m = kIntegers;
    vx_vector4 b4 = {1, -2, 3, 2}, out;
    vx_vector3 b3 = {1, -2, 3};
    M4 g = From(m);
    auto row = [&](int i, ld x, ld y, ld z, ld w) {
        return g.m[i][0] * x + g.m[i][1] * y + g.m[i][2] * z + g.m[i][3] * w;
    };
    auto col = [&](int j, ld x, ld y, ld z, ld w) {
        return x * g.m[0][j] + y * g.m[1][j] + z * g.m[2][j] + w * g.m[3][j];
    };
    VxMatrix4Apply(&out, &b4, &m);
    for (int j = 0; j < 4; j++)
        EXPECT_EQ(out.v[j], (vx_scalar)col(j, 1, -2, 3, 2)) << "Apply " << j;
    VxMatrix4ApplyPoint(&out, &b3, &m);
    for (int j = 0; j < 4; j++)
        EXPECT_EQ(out.v[j], (vx_scalar)col(j, 1, -2, 3, 1)) << "ApplyPoint " << j;
    VxMatrix4ApplyVector(&out, &b3, &m);
    for (int j = 0; j < 4; j++)
        EXPECT_EQ(out.v[j], (vx_scalar)col(j, 1, -2, 3, 0)) << "ApplyVector " << j;
    VxMatrix4TApply(&out, &b4, &m);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(out.v[i], (vx_scalar)row(i, 1, -2, 3, 2)) << "TApply " << i;
    VxMatrix4TApplyPoint(&out, &b3, &m);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(out.v[i], (vx_scalar)row(i, 1, -2, 3, 1)) << "TApplyPoint " << i;
    VxMatrix4TApplyVector(&out, &b3, &m);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(out.v[i], (vx_scalar)row(i, 1, -2, 3, 0)) << "TApplyVector " << i;
}

TEST(Matrix4, ProductsWithA3x4Matrix)
{
    vx_matrix34 b = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}}};
    M4 b4 = {{{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}, {10, 11, 12, 1}}};
    vx_matrix4 a;
    VxMatrix4Mul34(&a, &b, &kIntegers);
    ExpectNear(a, Mul4(b4, From(kIntegers)), 0.0, "Mul34");

    vx_matrix4 m = kIntegers;
    VxMatrix4Pre34(&m, &b);
    ExpectNear(m, Mul4(b4, From(kIntegers)), 0.0, "Pre34");
}

} // namespace
