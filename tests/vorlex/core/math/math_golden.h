/*
 * math_golden.h -- reference maths for the maths tests, computed independently of the
 * library in long double from first principles (true pi, textbook formulas), and the
 * comparisons between library records and those references.
 */
#pragma once

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <string>

#include "vorlex/core/math/vxmath.h"

namespace golden {

typedef long double ld;

constexpr ld kPi = 3.141592653589793238462643383279502884L;

/* True radians of a 16-bit angle. */
inline ld Rad(ld angle)
{
    return angle * 2.0L * kPi / 65536.0L;
}

/* A 3x4 affine matrix for row vectors (rows 0-2 the axes' images, row 3 the translation). */
struct M34 {
    ld m[4][3];
};

/* A 4x4 matrix. */
struct M4 {
    ld m[4][4];
};

inline M34 Identity()
{
    M34 r = {};
    r.m[0][0] = r.m[1][1] = r.m[2][2] = 1;
    return r;
}

/* Right-handed rotation by `radians` about axis 0, 1 or 2, for row vectors. */
inline M34 Rot(int axis, ld radians)
{
    M34 r = Identity();
    ld c = cosl(radians), s = sinl(radians);
    int p = (axis + 1) % 3, q = (axis + 2) % 3;
    r.m[p][p] = c;
    r.m[p][q] = s;
    r.m[q][p] = -s;
    r.m[q][q] = c;
    return r;
}

/* Rodrigues' rotation about a unit axis, for row vectors. */
inline M34 RotAxis(ld x, ld y, ld z, ld radians)
{
    ld n[3] = {x, y, z};
    ld c = cosl(radians), s = sinl(radians);
    M34 r = {};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            ld e = n[i] * n[j] * (1 - c) + (i == j ? c : 0);
            /* p' = p R: row i is where axis i goes, i.e. rotate e_i. */
            int k = 3 - i - j;
            if (i != j)
                e += ((j == (i + 1) % 3) ? 1 : -1) * n[k] * s;
            r.m[i][j] = e;
        }
    return r;
}

inline M34 Translate(ld x, ld y, ld z)
{
    M34 r = Identity();
    r.m[3][0] = x, r.m[3][1] = y, r.m[3][2] = z;
    return r;
}

/* a x b: a acts first. */
inline M34 Mul(const M34 &a, const M34 &b)
{
    M34 r = {};
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 3; j++) {
            ld s = i == 3 ? b.m[3][j] : 0;
            for (int k = 0; k < 3; k++)
                s += a.m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

inline M4 Mul4(const M4 &a, const M4 &b)
{
    M4 r = {};
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            for (int k = 0; k < 4; k++)
                r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

inline M34 From(const vx_matrix34 &m)
{
    M34 r;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 3; j++)
            r.m[i][j] = m.m[i][j];
    return r;
}

inline M4 From(const vx_matrix4 &m)
{
    M4 r;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            r.m[i][j] = m.m[i][j];
    return r;
}

inline vx_matrix34 ToVx(const M34 &g)
{
    vx_matrix34 r;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 3; j++)
            r.m[i][j] = (vx_scalar)g.m[i][j];
    return r;
}

/* Determinant of a 4x4 matrix by Gaussian elimination with partial pivoting (a method
 * other than the library's cofactor expansion). */
inline ld Det4(M4 a)
{
    ld det = 1;
    for (int c = 0; c < 4; c++) {
        int p = c;
        for (int r = c + 1; r < 4; r++)
            if (fabsl(a.m[r][c]) > fabsl(a.m[p][c]))
                p = r;
        if (a.m[p][c] == 0)
            return 0;
        if (p != c) {
            for (int k = 0; k < 4; k++) {
                ld t = a.m[p][k];
                a.m[p][k] = a.m[c][k];
                a.m[c][k] = t;
            }
            det = -det;
        }
        det *= a.m[c][c];
        for (int r = c + 1; r < 4; r++) {
            ld f = a.m[r][c] / a.m[c][c];
            for (int k = c; k < 4; k++)
                a.m[r][k] -= f * a.m[c][k];
        }
    }
    return det;
}

inline std::string Where(const char *what, int i, int j)
{
    return std::string(what) + "[" + std::to_string(i) + "][" + std::to_string(j) + "]";
}

inline void ExpectNear(const vx_matrix34 &actual, const M34 &expected, double tolerance, const char *what = "m")
{
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 3; j++)
            EXPECT_NEAR(actual.m[i][j], (double)expected.m[i][j], tolerance) << Where(what, i, j);
}

inline void ExpectNear(const vx_matrix4 &actual, const M4 &expected, double tolerance, const char *what = "m")
{
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            EXPECT_NEAR(actual.m[i][j], (double)expected.m[i][j], tolerance) << Where(what, i, j);
}

inline void ExpectNear(const M34 &actual, const M34 &expected, double tolerance, const char *what = "m")
{
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 3; j++)
            EXPECT_NEAR((double)actual.m[i][j], (double)expected.m[i][j], tolerance) << Where(what, i, j);
}

/* Bitwise equality: for results that must not have been touched. */
template <typename T> bool SameBytes(const T &a, const T &b)
{
    return memcmp(&a, &b, sizeof a) == 0;
}

/* A matrix filled with a recognisable value. */
inline vx_matrix34 Filled34(vx_scalar v)
{
    vx_matrix34 m;
    for (auto &row : m.m)
        for (auto &e : row)
            e = v;
    return m;
}

} // namespace golden
