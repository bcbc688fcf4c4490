/*
 * matrix4.cpp -- 4x4 projective matrices.
 */
#include "vorlex/core/math/matrix4.h"

#include <math.h>
#include <string.h>

#include "vorlex/core/math/fixed.h"
#include "vorlex/core/math/mathint.h"

/* Smallest determinant the inverse divides by (2^-22). */
static const vx_scalar INVERSE_EPSILON = 2.384185791015625e-07f;

void VxMatrix4Copy(vx_matrix4 *A, const vx_matrix4 *B)
{
    VX_MATH_CHECK(A != NULL, "Destination matrix is NULL");
    VX_MATH_CHECK(B != NULL, "Source matrix is NULL");
    if (A != B)
        memcpy(A, B, sizeof *A);
}

void VxMatrix4Mul(vx_matrix4 *A, const vx_matrix4 *B, const vx_matrix4 *C)
{
    VX_MATH_CHECK(A != NULL, "Destination matrix is NULL");
    VX_MATH_CHECK(B != NULL, "Left Hand Source matrix is NULL");
    VX_MATH_CHECK(C != NULL, "Right Hand Source matrix is NULL");
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            A->m[i][j] = B->m[i][0] * C->m[0][j] + B->m[i][1] * C->m[1][j] + B->m[i][2] * C->m[2][j] +
                         B->m[i][3] * C->m[3][j];
}

void VxMatrix4Identity(vx_matrix4 *mat)
{
    VX_MATH_CHECK(mat != NULL, "Destination matrix is NULL");
    memset(mat, 0, sizeof *mat);
    mat->m[0][0] = mat->m[1][1] = mat->m[2][2] = mat->m[3][3] = 1.0f;
}

void VxMatrix4Scale(vx_matrix4 *mat, vx_scalar x, vx_scalar y, vx_scalar z)
{
    VX_MATH_CHECK(mat != NULL, "Matrix is NULL");
    memset(mat, 0, sizeof *mat);
    mat->m[0][0] = x;
    mat->m[1][1] = y;
    mat->m[2][2] = z;
    mat->m[3][3] = 1.0f;
}

void VxMatrix4ShearZ(vx_matrix4 *mat, vx_scalar sx, vx_scalar sy)
{
    VX_MATH_CHECK(mat != NULL, "Matrix is NULL");
    VxMatrix4Identity(mat);
    mat->m[2][0] = sx;
    mat->m[2][1] = sy;
}

void VxMatrix4Transpose(vx_matrix4 *mat)
{
    VX_MATH_CHECK(mat != NULL, "Matrix is NULL");
    for (int i = 0; i < 4; i++)
        for (int j = i + 1; j < 4; j++) {
            vx_scalar t = mat->m[i][j];
            mat->m[i][j] = mat->m[j][i];
            mat->m[j][i] = t;
        }
}

static inline vx_scalar Det2(vx_scalar a, vx_scalar b, vx_scalar c, vx_scalar d)
{
    return a * d - b * c;
}

/* Determinant of the 3x3 matrix whose columns are (a1 a2 a3), (b1 b2 b3), (c1 c2 c3),
 * expanded along its first row. */
static inline vx_scalar Det3(vx_scalar a1, vx_scalar a2, vx_scalar a3, vx_scalar b1, vx_scalar b2, vx_scalar b3,
                             vx_scalar c1, vx_scalar c2, vx_scalar c3)
{
    return a1 * Det2(b2, b3, c2, c3) - b1 * Det2(a2, a3, c2, c3) + c1 * Det2(a2, a3, b2, b3);
}

/* Entry names used by the adjugate and the determinant: the letter is the column, the
 * digit the row (a1 = m[0][0], b1 = m[0][1], a2 = m[1][0] ...). */
#define LOAD_ENTRIES(M)                                                                          \
    vx_scalar a1 = (M)->m[0][0], b1 = (M)->m[0][1], c1 = (M)->m[0][2], d1 = (M)->m[0][3];         \
    vx_scalar a2 = (M)->m[1][0], b2 = (M)->m[1][1], c2 = (M)->m[1][2], d2 = (M)->m[1][3];         \
    vx_scalar a3 = (M)->m[2][0], b3 = (M)->m[2][1], c3 = (M)->m[2][2], d3 = (M)->m[2][3];         \
    vx_scalar a4 = (M)->m[3][0], b4 = (M)->m[3][1], c4 = (M)->m[3][2], d4 = (M)->m[3][3]

void VxMatrix4Adjoint(vx_matrix4 *A, const vx_matrix4 *B)
{
    VX_MATH_CHECK(A != NULL, "Destination matrix is NULL");
    VX_MATH_CHECK(B != NULL, "Source matrix is NULL");
    LOAD_ENTRIES(B);
    /* Row and column are exchanged between the cofactor and the adjugate entry. */
    A->m[0][0] = Det3(b2, b3, b4, c2, c3, c4, d2, d3, d4);
    A->m[1][0] = -Det3(a2, a3, a4, c2, c3, c4, d2, d3, d4);
    A->m[2][0] = Det3(a2, a3, a4, b2, b3, b4, d2, d3, d4);
    A->m[3][0] = -Det3(a2, a3, a4, b2, b3, b4, c2, c3, c4);

    A->m[0][1] = -Det3(b1, b3, b4, c1, c3, c4, d1, d3, d4);
    A->m[1][1] = Det3(a1, a3, a4, c1, c3, c4, d1, d3, d4);
    A->m[2][1] = -Det3(a1, a3, a4, b1, b3, b4, d1, d3, d4);
    A->m[3][1] = Det3(a1, a3, a4, b1, b3, b4, c1, c3, c4);

    A->m[0][2] = Det3(b1, b2, b4, c1, c2, c4, d1, d2, d4);
    A->m[1][2] = -Det3(a1, a2, a4, c1, c2, c4, d1, d2, d4);
    A->m[2][2] = Det3(a1, a2, a4, b1, b2, b4, d1, d2, d4);
    A->m[3][2] = -Det3(a1, a2, a4, b1, b2, b4, c1, c2, c4);

    A->m[0][3] = -Det3(b1, b2, b3, c1, c2, c3, d1, d2, d3);
    A->m[1][3] = Det3(a1, a2, a3, c1, c2, c3, d1, d2, d3);
    A->m[2][3] = -Det3(a1, a2, a3, b1, b2, b3, d1, d2, d3);
    A->m[3][3] = Det3(a1, a2, a3, b1, b2, b3, c1, c2, c3);
}

vx_scalar VxMatrix4Determinant(const vx_matrix4 *mat)
{
    VX_MATH_CHECK(mat != NULL, "Source matrix is NULL");
    LOAD_ENTRIES(mat);
    return a1 * Det3(b2, b3, b4, c2, c3, c4, d2, d3, d4) - b1 * Det3(a2, a3, a4, c2, c3, c4, d2, d3, d4) +
           c1 * Det3(a2, a3, a4, b2, b3, b4, d2, d3, d4) - d1 * Det3(a2, a3, a4, b2, b3, b4, c2, c3, c4);
}

vx_scalar VxMatrix4Inverse(vx_matrix4 *A, const vx_matrix4 *B)
{
    VX_MATH_CHECK(A != NULL, "Destination matrix is NULL");
    VX_MATH_CHECK(B != NULL, "Source matrix is NULL");
    VX_MATH_CHECK(A != B, "Source may not be destination");
    VxMatrix4Adjoint(A, B);
    vx_scalar det = VxMatrix4Determinant(B);
    if (fabsf(det) < INVERSE_EPSILON)
        return 0.0f;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            A->m[i][j] = A->m[i][j] / det;
    return det;
}

void VxMatrix4Perspective(vx_matrix4 *mat, vx_angle field_of_view, vx_scalar aspect, vx_scalar hither,
                          vx_scalar yon)
{
    VX_MATH_CHECK(mat != NULL, "Matrix is NULL");
    vx_angle half = (vx_angle)(field_of_view >> 1);
    vx_scalar cot = VxAngleCos(half) / VxAngleSin(half);
    memset(mat, 0, sizeof *mat);
    mat->m[0][0] = cot / aspect;
    mat->m[1][1] = cot;
    mat->m[2][2] = (hither + yon) / (yon - hither);
    mat->m[2][3] = -1.0f;
    mat->m[3][2] = -2.0f * hither * yon / (yon - hither);
}

void VxMatrix4Parallel(vx_matrix4 *mat, vx_scalar left, vx_scalar right, vx_scalar bottom, vx_scalar top,
                       vx_scalar hither, vx_scalar yon)
{
    VX_MATH_CHECK(mat != NULL, "Matrix is NULL");
    memset(mat, 0, sizeof *mat);
    mat->m[0][0] = 2.0f / (right - left);
    mat->m[1][1] = 2.0f / (top - bottom);
    mat->m[2][2] = 2.0f / (yon - hither);
    mat->m[3][0] = -(left + right) / (right - left);
    mat->m[3][1] = -(bottom + top) / (top - bottom);
    mat->m[3][2] = -(hither + yon) / (yon - hither);
    mat->m[3][3] = 1.0f;
}

#define CHECK_APPLY(A, B, C)                                   \
    VX_MATH_CHECK(A != NULL, "Destination vector is NULL");    \
    VX_MATH_CHECK(B != NULL, "Source vector is NULL");         \
    VX_MATH_CHECK(C != NULL, "Transformation matrix is NULL")

void VxMatrix4Apply(vx_vector4 *A, const vx_vector4 *B, const vx_matrix4 *C)
{
    CHECK_APPLY(A, B, C);
    VX_MATH_CHECK(A != B, "Source may not be destination.");
    for (int j = 0; j < 4; j++)
        A->v[j] = B->x * C->m[0][j] + B->y * C->m[1][j] + B->z * C->m[2][j] + B->w * C->m[3][j];
}

void VxMatrix4ApplyPoint(vx_vector4 *A, const vx_vector3 *B, const vx_matrix4 *C)
{
    CHECK_APPLY(A, B, C);
    VX_MATH_CHECK((vx_vector3 *)A != B, "Source may not be destination.");
    for (int j = 0; j < 4; j++)
        A->v[j] = B->x * C->m[0][j] + B->y * C->m[1][j] + B->z * C->m[2][j] + C->m[3][j];
}

void VxMatrix4ApplyVector(vx_vector4 *A, const vx_vector3 *B, const vx_matrix4 *C)
{
    CHECK_APPLY(A, B, C);
    VX_MATH_CHECK((vx_vector3 *)A != B, "Source may not be destination.");
    for (int j = 0; j < 4; j++)
        A->v[j] = B->x * C->m[0][j] + B->y * C->m[1][j] + B->z * C->m[2][j];
}

void VxMatrix4TApply(vx_vector4 *A, const vx_vector4 *B, const vx_matrix4 *C)
{
    CHECK_APPLY(A, B, C);
    VX_MATH_CHECK(A != B, "Source may not be destination.");
    for (int i = 0; i < 4; i++)
        A->v[i] = C->m[i][0] * B->x + C->m[i][1] * B->y + C->m[i][2] * B->z + C->m[i][3] * B->w;
}

void VxMatrix4TApplyPoint(vx_vector4 *A, const vx_vector3 *B, const vx_matrix4 *C)
{
    CHECK_APPLY(A, B, C);
    VX_MATH_CHECK((vx_vector3 *)A != B, "Source may not be destination.");
    for (int i = 0; i < 4; i++)
        A->v[i] = C->m[i][0] * B->x + C->m[i][1] * B->y + C->m[i][2] * B->z + C->m[i][3];
}

void VxMatrix4TApplyVector(vx_vector4 *A, const vx_vector3 *B, const vx_matrix4 *C)
{
    CHECK_APPLY(A, B, C);
    VX_MATH_CHECK((vx_vector3 *)A != B, "Source may not be destination.");
    for (int i = 0; i < 4; i++)
        A->v[i] = C->m[i][0] * B->x + C->m[i][1] * B->y + C->m[i][2] * B->z;
}

void VxMatrix4Copy34(vx_matrix4 *A, const vx_matrix34 *B)
{
    VX_MATH_CHECK(A != NULL, "Destination matrix is NULL");
    VX_MATH_CHECK(B != NULL, "Source matrix is NULL");
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 3; j++)
            A->m[i][j] = B->m[i][j];
        A->m[i][3] = i == 3 ? 1.0f : 0.0f;
    }
}

void VxMatrix4Mul34(vx_matrix4 *A, const vx_matrix34 *B, const vx_matrix4 *C)
{
    VX_MATH_CHECK(A != NULL, "Destination matrix is NULL");
    VX_MATH_CHECK(B != NULL, "Left Hand Source matrix is NULL");
    VX_MATH_CHECK(C != NULL, "Right Hand Source matrix is NULL");
    /* B's implicit column 3 is (0, 0, 0, 1): only row 3 picks up C's row 3. */
    for (int j = 0; j < 4; j++) {
        for (int i = 0; i < 3; i++)
            A->m[i][j] = B->m[i][0] * C->m[0][j] + B->m[i][1] * C->m[1][j] + B->m[i][2] * C->m[2][j];
        A->m[3][j] = B->m[3][0] * C->m[0][j] + B->m[3][1] * C->m[1][j] + B->m[3][2] * C->m[2][j] + C->m[3][j];
    }
}

void VxMatrix4Pre34(vx_matrix4 *mat, const vx_matrix34 *B)
{
    VX_MATH_CHECK(mat != NULL, "Subject matrix is NULL");
    VX_MATH_CHECK(B != NULL, "Pre-multiplying matrix is NULL");
    vx_matrix4 copy;
    VxMatrix4Copy(&copy, mat);
    VxMatrix4Mul34(mat, B, &copy);
}
