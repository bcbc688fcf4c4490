/*
 * matrix23.cpp -- 2x3 affine matrices.
 */
#include "vorlex/core/math/matrix23.h"

#include <math.h>
#include <string.h>

#include "vorlex/core/math/fixed.h"
#include "vorlex/core/math/mathint.h"

/* The inverse refuses a determinant not above 2^-22, or one below the float nearest
 * 1e-15 relative to the magnitudes of its two products. */
static const vx_scalar INVERSE_EPSILON = 2.384185791015625e-07f;
static const vx_scalar CANCEL_EPSILON = 1.0000000036274937e-15f;

static void SetRows(vx_matrix23 *mat, vx_scalar m00, vx_scalar m01, vx_scalar m10, vx_scalar m11, vx_scalar m20,
                    vx_scalar m21)
{
    mat->m[0][0] = m00, mat->m[0][1] = m01;
    mat->m[1][0] = m10, mat->m[1][1] = m11;
    mat->m[2][0] = m20, mat->m[2][1] = m21;
}

void VxMatrix23Copy(vx_matrix23 *A, const vx_matrix23 *B)
{
    VX_MATH_CHECK(A != NULL, "Destination matrix is NULL");
    VX_MATH_CHECK(B != NULL, "Source matrix is NULL");
    if (A != B)
        memcpy(A, B, sizeof *A);
}

void VxMatrix23Mul(vx_matrix23 *A, const vx_matrix23 *B, const vx_matrix23 *C)
{
    VX_MATH_CHECK(A != NULL, "Destination matrix is NULL");
    VX_MATH_CHECK(B != NULL, "Left Hand Source matrix is NULL");
    VX_MATH_CHECK(C != NULL, "Right Hand Source matrix is NULL");
    for (int j = 0; j < 2; j++) {
        A->m[0][j] = B->m[0][0] * C->m[0][j] + B->m[0][1] * C->m[1][j];
        A->m[1][j] = B->m[1][0] * C->m[0][j] + B->m[1][1] * C->m[1][j];
        A->m[2][j] = B->m[2][0] * C->m[0][j] + B->m[2][1] * C->m[1][j] + C->m[2][j];
    }
}

void VxMatrix23Identity(vx_matrix23 *mat)
{
    VX_MATH_CHECK(mat != NULL, "Destination matrix is NULL");
    SetRows(mat, 1, 0, 0, 1, 0, 0);
}

void VxMatrix23Rotate(vx_matrix23 *mat, vx_angle rz)
{
    VX_MATH_CHECK(mat != NULL, "Matrix is NULL");
    vx_scalar s = VxAngleSin(rz), c = VxAngleCos(rz);
    SetRows(mat, c, s, -s, c, 0, 0);
}

void VxMatrix23Translate(vx_matrix23 *mat, vx_scalar x, vx_scalar y)
{
    VX_MATH_CHECK(mat != NULL, "Matrix is NULL");
    SetRows(mat, 1, 0, 0, 1, x, y);
}

void VxMatrix23Scale(vx_matrix23 *mat, vx_scalar sx, vx_scalar sy)
{
    VX_MATH_CHECK(mat != NULL, "Matrix is NULL");
    SetRows(mat, sx, 0, 0, sy, 0, 0);
}

void VxMatrix23ShearX(vx_matrix23 *mat, vx_scalar sy)
{
    VX_MATH_CHECK(mat != NULL, "Matrix is NULL");
    SetRows(mat, 1, sy, 0, 1, 0, 0);
}

void VxMatrix23ShearY(vx_matrix23 *mat, vx_scalar sx)
{
    VX_MATH_CHECK(mat != NULL, "Matrix is NULL");
    SetRows(mat, 1, 0, sx, 1, 0, 0);
}

vx_scalar VxMatrix23Inverse(vx_matrix23 *A, const vx_matrix23 *B)
{
    VX_MATH_CHECK(A != NULL, "Destination matrix is NULL");
    VX_MATH_CHECK(B != NULL, "Source matrix is NULL");
    VX_MATH_CHECK(A != B, "Source may not be destination");

    vx_scalar pos = 0.0f, neg = 0.0f, term;
    term = B->m[0][0] * B->m[1][1];
    if (term >= 0.0f)
        pos += term;
    else
        neg += term;
    term = -B->m[0][1] * B->m[1][0];
    if (term >= 0.0f)
        pos += term;
    else
        neg += term;
    vx_scalar det = pos + neg;

    if (fabsf(det) <= INVERSE_EPSILON)
        return 0.0f;
    if (fabsf(det / (pos - neg)) < CANCEL_EPSILON)
        return 0.0f;

    vx_scalar f = 1.0f / det;
    vx_scalar tx = B->m[2][0], ty = B->m[2][1];
    A->m[0][0] = B->m[1][1] * f;
    A->m[0][1] = -B->m[0][1] * f;
    A->m[1][0] = -B->m[1][0] * f;
    A->m[1][1] = B->m[0][0] * f;
    A->m[2][0] = (B->m[1][0] * ty - tx * B->m[1][1]) * f;
    A->m[2][1] = (B->m[0][1] * tx - ty * B->m[0][0]) * f;
    return det;
}

void VxMatrix23LPInverse(vx_matrix23 *A, const vx_matrix23 *B)
{
    VX_MATH_CHECK(A != NULL, "Destination matrix is NULL");
    VX_MATH_CHECK(B != NULL, "Source matrix is NULL");
    VX_MATH_CHECK(A != B, "Source may not be destination");
    vx_scalar tx = B->m[2][0], ty = B->m[2][1];
    A->m[0][0] = B->m[1][1];
    A->m[0][1] = -B->m[0][1];
    A->m[1][0] = -B->m[1][0];
    A->m[1][1] = B->m[0][0];
    A->m[2][0] = B->m[1][0] * ty - tx * B->m[1][1];
    A->m[2][1] = B->m[0][1] * tx - ty * B->m[0][0];
}

void VxMatrix23LPNormalise(vx_matrix23 *A, const vx_matrix23 *B)
{
    VX_MATH_CHECK(A != NULL, "Destination matrix is NULL");
    VX_MATH_CHECK(B != NULL, "Source matrix is NULL");
    vx_scalar yx = B->m[1][0], yy = B->m[1][1];
    vx_scalar len = VxFloatSqrt(yx * yx + yy * yy);
    if (len > INVERSE_EPSILON) {
        yx = yx / len;
        yy = yy / len;
    } else {
        yx = 1.0f;
        yy = 0.0f;
    }
    SetRows(A, yy, -yx, yx, yy, B->m[2][0], B->m[2][1]);
}

#define CHECK_APPLY(A, B, C)                                  \
    VX_MATH_CHECK(A != NULL, "Destination vector is NULL");   \
    VX_MATH_CHECK(B != NULL, "Source vector is NULL");        \
    VX_MATH_CHECK(C != NULL, "Transform matrix is NULL");     \
    VX_MATH_CHECK(A != B, "Source may not be Destination")

void VxMatrix23ApplyPoint(vx_vector2 *A, const vx_vector2 *B, const vx_matrix23 *C)
{
    CHECK_APPLY(A, B, C);
    A->x = B->x * C->m[0][0] + B->y * C->m[1][0] + C->m[2][0];
    A->y = B->x * C->m[0][1] + B->y * C->m[1][1] + C->m[2][1];
}

void VxMatrix23ApplyVector(vx_vector2 *A, const vx_vector2 *B, const vx_matrix23 *C)
{
    CHECK_APPLY(A, B, C);
    A->x = B->x * C->m[0][0] + B->y * C->m[1][0];
    A->y = B->x * C->m[0][1] + B->y * C->m[1][1];
}

void VxMatrix23TApplyPoint(vx_vector2 *A, const vx_vector2 *B, const vx_matrix23 *C)
{
    CHECK_APPLY(A, B, C);
    A->x = B->x * C->m[0][0] + B->y * C->m[0][1];
    A->y = B->x * C->m[1][0] + B->y * C->m[1][1];
}

void VxMatrix23TApplyVector(vx_vector2 *A, const vx_vector2 *B, const vx_matrix23 *C)
{
    CHECK_APPLY(A, B, C);
    A->x = B->x * C->m[0][0] + B->y * C->m[0][1];
    A->y = B->x * C->m[1][0] + B->y * C->m[1][1];
}

#define CHECK_SUBJECT(mat) VX_MATH_CHECK(mat != NULL, "Subject matrix is NULL")

void VxMatrix23Pre(vx_matrix23 *mat, const vx_matrix23 *A)
{
    CHECK_SUBJECT(mat);
    VX_MATH_CHECK(A != NULL, "Pre-multiplying matrix is NULL");
    vx_matrix23 product;
    VxMatrix23Mul(&product, A, mat);
    VxMatrix23Copy(mat, &product);
}

void VxMatrix23Post(vx_matrix23 *mat, const vx_matrix23 *A)
{
    CHECK_SUBJECT(mat);
    VX_MATH_CHECK(A != NULL, "Post-multiplying matrix is NULL");
    vx_matrix23 product;
    VxMatrix23Mul(&product, mat, A);
    VxMatrix23Copy(mat, &product);
}

/* The elementary Pre and Post operations work on the rows directly. */

void VxMatrix23PreRotate(vx_matrix23 *mat, vx_angle rz)
{
    CHECK_SUBJECT(mat);
    vx_scalar s = VxAngleSin(rz), c = VxAngleCos(rz);
    for (int j = 0; j < 2; j++) {
        vx_scalar r0 = mat->m[0][j], r1 = mat->m[1][j];
        mat->m[0][j] = c * r0 + s * r1;
        mat->m[1][j] = -s * r0 + c * r1;
    }
}

void VxMatrix23PostRotate(vx_matrix23 *mat, vx_angle rz)
{
    CHECK_SUBJECT(mat);
    vx_scalar s = VxAngleSin(rz), c = VxAngleCos(rz);
    for (int i = 0; i < 3; i++) {
        vx_scalar u = mat->m[i][0], v = mat->m[i][1];
        mat->m[i][0] = u * c - v * s;
        mat->m[i][1] = u * s + v * c;
    }
}

void VxMatrix23PreTranslate(vx_matrix23 *mat, vx_scalar x, vx_scalar y)
{
    CHECK_SUBJECT(mat);
    for (int j = 0; j < 2; j++)
        mat->m[2][j] += x * mat->m[0][j] + y * mat->m[1][j];
}

void VxMatrix23PostTranslate(vx_matrix23 *A, vx_scalar x, vx_scalar y)
{
    VX_MATH_CHECK(A != NULL, "Matrix is NULL");
    A->m[2][0] += x;
    A->m[2][1] += y;
}

void VxMatrix23PreScale(vx_matrix23 *mat, vx_scalar sx, vx_scalar sy)
{
    CHECK_SUBJECT(mat);
    for (int j = 0; j < 2; j++) {
        mat->m[0][j] *= sx;
        mat->m[1][j] *= sy;
    }
}

void VxMatrix23PostScale(vx_matrix23 *mat, vx_scalar sx, vx_scalar sy)
{
    CHECK_SUBJECT(mat);
    for (int i = 0; i < 3; i++) {
        mat->m[i][0] *= sx;
        mat->m[i][1] *= sy;
    }
}

void VxMatrix23PreShearX(vx_matrix23 *mat, vx_scalar sy)
{
    CHECK_SUBJECT(mat);
    for (int j = 0; j < 2; j++)
        mat->m[0][j] += sy * mat->m[1][j];
}

void VxMatrix23PostShearX(vx_matrix23 *mat, vx_scalar sy)
{
    CHECK_SUBJECT(mat);
    for (int i = 0; i < 3; i++)
        mat->m[i][1] = mat->m[i][0] * sy + mat->m[i][1];
}

void VxMatrix23PreShearY(vx_matrix23 *mat, vx_scalar sx)
{
    CHECK_SUBJECT(mat);
    for (int j = 0; j < 2; j++)
        mat->m[1][j] += sx * mat->m[0][j];
}

void VxMatrix23PostShearY(vx_matrix23 *mat, vx_scalar sx)
{
    CHECK_SUBJECT(mat);
    for (int i = 0; i < 3; i++)
        mat->m[i][0] = mat->m[i][0] + mat->m[i][1] * sx;
}
