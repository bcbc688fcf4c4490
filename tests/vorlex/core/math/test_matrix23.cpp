/*
 * Tests of the 2x3 matrices: elementary matrices, products, the inverses with their
 * refusals, orthonormalisation, the apply operations, and the row-wise Pre and Post
 * operations against full products.
 */
#include <functional>

#include "tests/vorlex/core/math/math_golden.h"

using namespace golden;

namespace {

struct M23 {
    ld m[3][2];
};

M23 From23(const vx_matrix23 &a)
{
    M23 r;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 2; j++)
            r.m[i][j] = a.m[i][j];
    return r;
}

vx_matrix23 ToVx23(const M23 &g)
{
    vx_matrix23 r;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 2; j++)
            r.m[i][j] = (vx_scalar)g.m[i][j];
    return r;
}

/* a x b: a acts first. */
M23 Mul23(const M23 &a, const M23 &b)
{
    M23 r;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 2; j++)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + (i == 2 ? b.m[2][j] : 0);
    return r;
}

M23 Rot23(ld radians)
{
    return M23{{{cosl(radians), sinl(radians)}, {-sinl(radians), cosl(radians)}, {0, 0}}};
}

void ExpectNear23(const vx_matrix23 &a, const M23 &e, double tol, const char *what = "m")
{
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 2; j++)
            EXPECT_NEAR(a.m[i][j], (double)e.m[i][j], tol) << Where(what, i, j);
}

const M23 kIdentity23 = {{{1, 0}, {0, 1}, {0, 0}}};

TEST(Matrix23, ElementaryMatrices)
{
    vx_matrix23 m;
    for (vx_angle a : {0, 3000, 16384, 50000}) {
        VxMatrix23Rotate(&m, a);
        ExpectNear23(m, Rot23(Rad(a)), 1e-6, "Rotate");
    }
    VxMatrix23Identity(&m);
    ExpectNear23(m, kIdentity23, 0.0, "Identity");
    VxMatrix23Translate(&m, 2, -3);
    ExpectNear23(m, M23{{{1, 0}, {0, 1}, {2, -3}}}, 0.0, "Translate");
    VxMatrix23Scale(&m, 2, -3);
    ExpectNear23(m, M23{{{2, 0}, {0, -3}, {0, 0}}}, 0.0, "Scale");
    VxMatrix23ShearX(&m, 4);
    ExpectNear23(m, M23{{{1, 4}, {0, 1}, {0, 0}}}, 0.0, "ShearX");
    VxMatrix23ShearY(&m, 5);
    ExpectNear23(m, M23{{{1, 0}, {5, 1}, {0, 0}}}, 0.0, "ShearY");
}

TEST(Matrix23, MulAndCopy)
{
    vx_matrix23 b = {{{1, 2}, {3, 4}, {5, 6}}}, c = {{{-1, 2}, {0, 3}, {7, -8}}}, a;
    VxMatrix23Mul(&a, &b, &c);
    ExpectNear23(a, Mul23(From23(b), From23(c)), 0.0);
    vx_matrix23 copy;
    VxMatrix23Copy(&copy, &a);
    EXPECT_TRUE(SameBytes(copy, a));
}

TEST(Matrix23, InverseOfAMirrorIsItself)
{
    vx_matrix23 mirror = {{{-1, 0}, {0, 1}, {0, 0}}}, inv;
    EXPECT_EQ(VxMatrix23Inverse(&inv, &mirror), -1.0f);
    ExpectNear23(inv, From23(mirror), 0.0);
}

TEST(Matrix23, InverseUndoesAGeneralMatrix)
{
    vx_matrix23 m = {{{2, 0.5f}, {-1, 3}, {4, -5}}}, inv;
    EXPECT_FLOAT_EQ(VxMatrix23Inverse(&inv, &m), 6.5f);
    M23 p = Mul23(From23(m), From23(inv));
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 2; j++)
            EXPECT_NEAR((double)p.m[i][j], (double)kIdentity23.m[i][j], 1e-6) << i << "," << j;
}

TEST(Matrix23, SingularInverseIsRefusedAndLeavesTheDestination)
{
    const vx_matrix23 sentinel = {{{7, 7}, {7, 7}, {7, 7}}};
    /* A zero row, and a determinant of exactly 2^-22 (not above the threshold). */
    const vx_matrix23 cases[] = {
        {{{1, 2}, {0, 0}, {3, 4}}},
        {{{1.0f / 2048, 0}, {0, 1.0f / 2048}, {0, 0}}},
    };
    for (const auto &c : cases) {
        vx_matrix23 dest = sentinel;
        EXPECT_EQ(VxMatrix23Inverse(&dest, &c), 0.0f);
        EXPECT_TRUE(SameBytes(dest, sentinel));
    }
    vx_matrix23 m = {{{1.0f / 2048, 0}, {0, 1.0f / 1024}, {0, 0}}}, dest;
    EXPECT_EQ(VxMatrix23Inverse(&dest, &m), 1.0f / (2048 * 1024));
    EXPECT_EQ(dest.m[0][0], 2048.0f);
}

TEST(Matrix23, RigidInverseAndNormalise)
{
    M23 rigid = Mul23(Rot23(Rad(7000)), M23{{{1, 0}, {0, 1}, {3, -4}}});
    vx_matrix23 m = ToVx23(rigid), inv;
    VxMatrix23LPInverse(&inv, &m);
    M23 p = Mul23(From23(m), From23(inv));
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 2; j++)
            EXPECT_NEAR((double)p.m[i][j], (double)kIdentity23.m[i][j], 1e-6) << i << "," << j;

    /* Row 1 decides: y = row 1 normalised, x = y turned a quarter clockwise. */
    vx_matrix23 skew = {{{5, 5}, {0, 2}, {8, 9}}}, n;
    VxMatrix23LPNormalise(&n, &skew);
    ExpectNear23(n, M23{{{1, 0}, {0, 1}, {8, 9}}}, 0.0, "normalised");
    vx_matrix23 flat = {{{5, 5}, {0, 0}, {1, 2}}};
    VxMatrix23LPNormalise(&flat, &flat);
    ExpectNear23(flat, M23{{{0, -1}, {1, 0}, {1, 2}}}, 0.0, "fallback");
}

TEST(Matrix23, ApplyOperations)
{
    vx_matrix23 m = {{{1, 2}, {3, 4}, {5, 6}}};
    vx_vector2 p = {2, -1}, out;
    VxMatrix23ApplyPoint(&out, &p, &m);
    EXPECT_EQ(out.x, 2 * 1 - 1 * 3 + 5.0f);
    EXPECT_EQ(out.y, 2 * 2 - 1 * 4 + 6.0f);
    VxMatrix23ApplyVector(&out, &p, &m);
    EXPECT_EQ(out.x, 2 * 1 - 1 * 3.0f);
    EXPECT_EQ(out.y, 2 * 2 - 1 * 4.0f);
    VxMatrix23TApplyPoint(&out, &p, &m);
    EXPECT_EQ(out.x, 2 * 1 - 1 * 2.0f);
    EXPECT_EQ(out.y, 2 * 3 - 1 * 4.0f);
    vx_vector2 same;
    VxMatrix23TApplyVector(&same, &p, &m);
    EXPECT_TRUE(SameBytes(same, out));
}

TEST(Matrix23, RowWisePreAndPostMatchFullProducts)
{
    const vx_matrix23 subject = {{{2, 0.5f}, {-1, 3}, {4, -5}}};
    const M23 s = From23(subject);
    struct Case {
        const char *name;
        std::function<void(vx_matrix23 *)> pre, post;
        M23 factor;
    } cases[] = {
        {"Rotate", [](vx_matrix23 *m) { VxMatrix23PreRotate(m, 6000); },
         [](vx_matrix23 *m) { VxMatrix23PostRotate(m, 6000); }, Rot23(Rad(6000))},
        {"Translate", [](vx_matrix23 *m) { VxMatrix23PreTranslate(m, 3, -2); },
         [](vx_matrix23 *m) { VxMatrix23PostTranslate(m, 3, -2); }, M23{{{1, 0}, {0, 1}, {3, -2}}}},
        {"Scale", [](vx_matrix23 *m) { VxMatrix23PreScale(m, 2, -3); },
         [](vx_matrix23 *m) { VxMatrix23PostScale(m, 2, -3); }, M23{{{2, 0}, {0, -3}, {0, 0}}}},
        {"ShearX", [](vx_matrix23 *m) { VxMatrix23PreShearX(m, 1.5f); },
         [](vx_matrix23 *m) { VxMatrix23PostShearX(m, 1.5f); }, M23{{{1, 1.5}, {0, 1}, {0, 0}}}},
        {"ShearY", [](vx_matrix23 *m) { VxMatrix23PreShearY(m, 1.5f); },
         [](vx_matrix23 *m) { VxMatrix23PostShearY(m, 1.5f); }, M23{{{1, 0}, {1.5, 1}, {0, 0}}}},
    };
    for (auto &c : cases) {
        vx_matrix23 m = subject;
        c.pre(&m);
        ExpectNear23(m, Mul23(c.factor, s), 2e-6, (std::string("Pre") + c.name).c_str());
        m = subject;
        c.post(&m);
        ExpectNear23(m, Mul23(s, c.factor), 2e-6, (std::string("Post") + c.name).c_str());
    }

    /* The general forms. */
    vx_matrix23 f = {{{0, 1}, {-1, 0}, {2, 2}}}, m = subject;
    VxMatrix23Pre(&m, &f);
    ExpectNear23(m, Mul23(From23(f), s), 0.0, "Pre");
    m = subject;
    VxMatrix23Post(&m, &f);
    ExpectNear23(m, Mul23(s, From23(f)), 0.0, "Post");
}

TEST(Matrix23, PostRotateTurnsTheTranslation)
{
    vx_matrix23 m;
    VxMatrix23Translate(&m, 1, 0);
    VxMatrix23PostRotate(&m, 16384);
    EXPECT_NEAR(m.m[2][0], 0.0, 1e-7);
    EXPECT_EQ(m.m[2][1], 1.0f);
}

} // namespace
