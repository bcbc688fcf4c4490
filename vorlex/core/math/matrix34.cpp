/*
 * matrix34.cpp -- 3x4 affine matrices.
 */
#include "vorlex/core/math/matrix34.h"

#include <math.h>
#include <string.h>

#include "vorlex/core/math/fixed.h"
#include "vorlex/core/math/mathint.h"

/* Smallest determinant, and smallest ratio of the determinant to the sum of the
 * magnitudes of its terms, that the general inverse accepts: the float nearest 1e-15. */
static const double INVERSE_EPSILON = 1.0000000036274937e-15;

void VxMatrix34Copy(vx_matrix34 *A, const vx_matrix34 *B)
{
    VX_MATH_CHECK(A != NULL, "Destination matrix is NULL");
    VX_MATH_CHECK(B != NULL, "Source matrix is NULL");
    if (A != B)
        memcpy(A, B, sizeof *A);
}

void VxMatrix34Mul(vx_matrix34 *A, const vx_matrix34 *B, const vx_matrix34 *C)
{
    VX_MATH_CHECK(A != NULL, "Destination matrix is NULL");
    VX_MATH_CHECK(B != NULL, "Left Hand Source matrix is NULL");
    VX_MATH_CHECK(C != NULL, "Right Hand Source matrix is NULL");
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            A->m[i][j] = B->m[i][0] * C->m[0][j] + B->m[i][1] * C->m[1][j] + B->m[i][2] * C->m[2][j];
    for (int j = 0; j < 3; j++)
        A->m[3][j] = B->m[3][0] * C->m[0][j] + B->m[3][1] * C->m[1][j] + B->m[3][2] * C->m[2][j] + C->m[3][j];
}

static void SetRows(vx_matrix34 *mat, vx_scalar m00, vx_scalar m01, vx_scalar m02, vx_scalar m10, vx_scalar m11,
                    vx_scalar m12, vx_scalar m20, vx_scalar m21, vx_scalar m22)
{
    mat->m[0][0] = m00, mat->m[0][1] = m01, mat->m[0][2] = m02;
    mat->m[1][0] = m10, mat->m[1][1] = m11, mat->m[1][2] = m12;
    mat->m[2][0] = m20, mat->m[2][1] = m21, mat->m[2][2] = m22;
    mat->m[3][0] = 0.0f, mat->m[3][1] = 0.0f, mat->m[3][2] = 0.0f;
}

void VxMatrix34Identity(vx_matrix34 *mat)
{
    VX_MATH_CHECK(mat != NULL, "Destination matrix is NULL");
    SetRows(mat, 1, 0, 0, 0, 1, 0, 0, 0, 1);
}

void VxMatrix34RotateX(vx_matrix34 *mat, vx_angle rx)
{
    VX_MATH_CHECK(mat != NULL, "Matrix is NULL");
    vx_scalar s = VxAngleSin(rx), c = VxAngleCos(rx);
    SetRows(mat, 1, 0, 0, 0, c, s, 0, -s, c);
}

void VxMatrix34RotateY(vx_matrix34 *mat, vx_angle ry)
{
    VX_MATH_CHECK(mat != NULL, "Matrix is NULL");
    vx_scalar s = VxAngleSin(ry), c = VxAngleCos(ry);
    SetRows(mat, c, 0, -s, 0, 1, 0, s, 0, c);
}

void VxMatrix34RotateZ(vx_matrix34 *mat, vx_angle rz)
{
    VX_MATH_CHECK(mat != NULL, "Matrix is NULL");
    vx_scalar s = VxAngleSin(rz), c = VxAngleCos(rz);
    SetRows(mat, c, s, 0, -s, c, 0, 0, 0, 1);
}

void VxMatrix34Rotate(vx_matrix34 *mat, vx_angle r, const vx_vector3 *a)
{
    VX_MATH_CHECK(mat != NULL, "Matrix is NULL");
    VX_MATH_CHECK(a != NULL, "Vector is NULL");
    vx_scalar s = VxAngleSin(r), c = VxAngleCos(r);
    vx_scalar k = 1.0f - c;
    vx_scalar x = a->x, y = a->y, z = a->z;
    SetRows(mat,
            x * x * k + c, x * y * k + z * s, x * z * k - y * s,
            x * y * k - z * s, y * y * k + c, y * z * k + x * s,
            x * z * k + y * s, y * z * k - x * s, z * z * k + c);
}

void VxMatrix34Translate(vx_matrix34 *mat, vx_scalar x, vx_scalar y, vx_scalar z)
{
    VX_MATH_CHECK(mat != NULL, "Matrix is NULL");
    SetRows(mat, 1, 0, 0, 0, 1, 0, 0, 0, 1);
    mat->m[3][0] = x, mat->m[3][1] = y, mat->m[3][2] = z;
}

void VxMatrix34Scale(vx_matrix34 *mat, vx_scalar x, vx_scalar y, vx_scalar z)
{
    VX_MATH_CHECK(mat != NULL, "Matrix is NULL");
    SetRows(mat, x, 0, 0, 0, y, 0, 0, 0, z);
}

void VxMatrix34ShearX(vx_matrix34 *mat, vx_scalar sy, vx_scalar sz)
{
    VX_MATH_CHECK(mat != NULL, "Matrix is NULL");
    SetRows(mat, 1, sy, sz, 0, 1, 0, 0, 0, 1);
}

void VxMatrix34ShearY(vx_matrix34 *mat, vx_scalar sx, vx_scalar sz)
{
    VX_MATH_CHECK(mat != NULL, "Matrix is NULL");
    SetRows(mat, 1, 0, 0, sx, 1, sz, 0, 0, 1);
}

void VxMatrix34ShearZ(vx_matrix34 *mat, vx_scalar sx, vx_scalar sy)
{
    VX_MATH_CHECK(mat != NULL, "Matrix is NULL");
    SetRows(mat, 1, 0, 0, 0, 1, 0, sx, sy, 1);
}

vx_scalar VxMatrix34Inverse(vx_matrix34 *A, const vx_matrix34 *B)
{
    VX_MATH_CHECK(A != NULL, "Destination Matrix is NULL");
    VX_MATH_CHECK(B != NULL, "Source Matrix is NULL");
    VX_MATH_CHECK(A != B, "Source Matrix may not be Destination");

    /* The whole computation is in double precision. */
    double a00 = B->m[0][0], a01 = B->m[0][1], a02 = B->m[0][2];
    double a10 = B->m[1][0], a11 = B->m[1][1], a12 = B->m[1][2];
    double a20 = B->m[2][0], a21 = B->m[2][1], a22 = B->m[2][2];

    /* The six terms of the determinant, split by sign so that cancellation can be
     * measured against their total magnitude. */
    double pos = 0.0, neg = 0.0, term;
#define ACCUMULATE(expr) \
    term = (expr);       \
    if (term >= 0.0)     \
        pos += term;     \
    else                 \
        neg += term;
    ACCUMULATE(a00 * a11 * a22)
    ACCUMULATE(a01 * a12 * a20)
    ACCUMULATE(a02 * a10 * a21)
    ACCUMULATE(-a02 * a11 * a20)
    ACCUMULATE(-a01 * a10 * a22)
    ACCUMULATE(-a00 * a12 * a21)
#undef ACCUMULATE
    double det = pos + neg;

    if (fabs(det) <= INVERSE_EPSILON)
        return 0.0f;
    if (fabs(det / (pos - neg)) < INVERSE_EPSILON)
        return 0.0f;

    A->m[0][0] = (vx_scalar)((a11 * a22 - a12 * a21) / det);
    A->m[1][0] = (vx_scalar)(-(a10 * a22 - a12 * a20) / det);
    A->m[2][0] = (vx_scalar)((a10 * a21 - a11 * a20) / det);
    A->m[0][1] = (vx_scalar)(-(a01 * a22 - a02 * a21) / det);
    A->m[1][1] = (vx_scalar)((a00 * a22 - a02 * a20) / det);
    A->m[2][1] = (vx_scalar)(-(a00 * a21 - a01 * a20) / det);
    A->m[0][2] = (vx_scalar)((a01 * a12 - a02 * a11) / det);
    A->m[1][2] = (vx_scalar)(-(a00 * a12 - a02 * a10) / det);
    A->m[2][2] = (vx_scalar)((a00 * a11 - a01 * a10) / det);

    /* The translation undoes B's: -(t x the inverse's linear part). */
    double tx = B->m[3][0], ty = B->m[3][1], tz = B->m[3][2];
    for (int j = 0; j < 3; j++)
        A->m[3][j] = (vx_scalar)(-(tx * A->m[0][j] + ty * A->m[1][j] + tz * A->m[2][j]));

    return (vx_scalar)det;
}

void VxMatrix34LPInverse(vx_matrix34 *A, const vx_matrix34 *B)
{
    VX_MATH_CHECK(A != NULL, "Destination Matrix is NULL");
    VX_MATH_CHECK(B != NULL, "Source Matrix is NULL");
    VX_MATH_CHECK(A != B, "Source Matrix may not be Destination");
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            A->m[i][j] = B->m[j][i];
    vx_scalar tx = B->m[3][0], ty = B->m[3][1], tz = B->m[3][2];
    for (int j = 0; j < 3; j++)
        A->m[3][j] = -(tx * B->m[j][0] + ty * B->m[j][1] + tz * B->m[j][2]);
}

void VxMatrix34LPNormalise(vx_matrix34 *A, const vx_matrix34 *B)
{
    VX_MATH_CHECK(A != NULL, "Destination Matrix is NULL");
    VX_MATH_CHECK(B != NULL, "Source Matrix is NULL");
    /* Every source row is read before any destination row is written: A may be B. */
    vx_vector3 x, y, z, row1;
    row1.x = B->m[1][0], row1.y = B->m[1][1], row1.z = B->m[1][2];
    z.x = B->m[2][0], z.y = B->m[2][1], z.z = B->m[2][2];
    vx_scalar t0 = B->m[3][0], t1 = B->m[3][1], t2 = B->m[3][2];

    MathNormaliseOrX(&z, &z);
    MathCross(&x, &row1, &z);
    MathNormaliseOrX(&x, &x);
    MathCross(&y, &z, &x);

    A->m[0][0] = x.x, A->m[0][1] = x.y, A->m[0][2] = x.z;
    A->m[1][0] = y.x, A->m[1][1] = y.y, A->m[1][2] = y.z;
    A->m[2][0] = z.x, A->m[2][1] = z.y, A->m[2][2] = z.z;
    A->m[3][0] = t0, A->m[3][1] = t1, A->m[3][2] = t2;
}

void VxMatrix34Roll(vx_matrix34 *mat, vx_int32 dx, vx_int32 dy, vx_int32 radius)
{
    VX_MATH_CHECK(mat != NULL, "Matrix is NULL");
    vx_scalar fdx = (vx_scalar)dx, fdy = (vx_scalar)dy, fr = (vx_scalar)radius;
    vx_scalar d = VxFloatSqrt(fdx * fdx + fdy * fdy);
    if (d == 0.0f) {
        VxMatrix34Identity(mat);
        return;
    }
    vx_scalar h = VxFloatSqrt(fr * fr + d * d);
    vx_scalar c = fr / h, s = d / h;
    vx_scalar ux = -fdy / d, uy = fdx / d;
    vx_scalar k = 1.0f - c;
    mat->m[0][0] = ux * ux * k + c;
    mat->m[0][1] = ux * uy * k;
    mat->m[0][2] = -uy * s;
    mat->m[1][0] = ux * uy * k;
    mat->m[1][1] = uy * uy * k + c;
    mat->m[1][2] = ux * s;
    mat->m[2][0] = uy * s;
    mat->m[2][1] = -ux * s;
    mat->m[2][2] = c;
    mat->m[3][0] = 0.0f, mat->m[3][1] = 0.0f, mat->m[3][2] = 0.0f;
}

void VxBoundsToMatrix34(vx_matrix34 *mat, const vx_bounds3 *bounds)
{
    VX_MATH_CHECK(mat != NULL, "Matrix is NULL");
    VX_MATH_CHECK(bounds != NULL, "Bounds is NULL");
    vx_scalar scale[3], centre[3];
    for (int i = 0; i < 3; i++) {
        vx_scalar lo = bounds->min.v[i], hi = bounds->max.v[i];
        /* A flat axis keeps scale 1 so that the matrix stays invertible. */
        scale[i] = hi != lo ? hi / 2.0f - lo / 2.0f : 1.0f;
        centre[i] = lo / 2.0f + hi / 2.0f;
    }
    VxMatrix34Scale(mat, scale[0], scale[1], scale[2]);
    VxMatrix34PostTranslate(mat, centre[0], centre[1], centre[2]);
}

void VxMatrix34Copy4(vx_matrix34 *A, const vx_matrix4 *B)
{
    VX_MATH_CHECK(A != NULL, "Destination Matrix is NULL");
    VX_MATH_CHECK(B != NULL, "Source Matrix is NULL");
    VX_MATH_CHECK((const void *)A != (const void *)B, "Source Matrix may not be Destination");
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 3; j++)
            A->m[i][j] = B->m[i][j];
}

#define CHECK_APPLY(A, B, C)                                  \
    VX_MATH_CHECK(A != NULL, "Destination Vector is NULL");   \
    VX_MATH_CHECK(B != NULL, "Source Vector is NULL");        \
    VX_MATH_CHECK(C != NULL, "Transform Matrix is NULL")
#define CHECK_DISTINCT(A, B) VX_MATH_CHECK(A != B, "Source and Destination vector may not be the same.")

void VxMatrix34ApplyBounds(vx_bounds3 *A, const vx_bounds3 *B, const vx_matrix34 *C)
{
    CHECK_APPLY(A, B, C);
    CHECK_DISTINCT(A, B);
    for (int i = 0; i < 3; i++) {
        A->min.v[i] = C->m[3][i];
        A->max.v[i] = C->m[3][i];
        for (int j = 0; j < 3; j++) {
            vx_scalar a = B->min.v[j] * C->m[j][i];
            vx_scalar b = B->max.v[j] * C->m[j][i];
            if (a < b) {
                A->min.v[i] += a;
                A->max.v[i] += b;
            } else {
                A->min.v[i] += b;
                A->max.v[i] += a;
            }
        }
    }
}

void VxMatrix34TApplyNormal(vx_vector3 *A, const vx_vector3 *B, const vx_matrix34 *C)
{
    CHECK_APPLY(A, B, C);
    vx_scalar x = B->x, y = B->y, z = B->z;
    for (int i = 0; i < 3; i++)
        A->v[i] = C->m[i][0] * x + C->m[i][1] * y + C->m[i][2] * z;
}

void VxMatrix34Apply(vx_vector3 *A, const vx_vector4 *B, const vx_matrix34 *C)
{
    CHECK_APPLY(A, B, C);
    VX_MATH_CHECK(A != (vx_vector3 *)B, "Source vector may not be destination");
    for (int i = 0; i < 3; i++)
        A->v[i] = B->x * C->m[0][i] + B->y * C->m[1][i] + B->z * C->m[2][i] + B->w * C->m[3][i];
}

void VxMatrix34ApplyPoint(vx_vector3 *A, const vx_vector3 *B, const vx_matrix34 *C)
{
    CHECK_APPLY(A, B, C);
    CHECK_DISTINCT(A, B);
    for (int i = 0; i < 3; i++)
        A->v[i] = B->x * C->m[0][i] + B->y * C->m[1][i] + B->z * C->m[2][i] + C->m[3][i];
}

void VxMatrix34ApplyVector(vx_vector3 *A, const vx_vector3 *B, const vx_matrix34 *C)
{
    CHECK_APPLY(A, B, C);
    CHECK_DISTINCT(A, B);
    for (int i = 0; i < 3; i++)
        A->v[i] = B->x * C->m[0][i] + B->y * C->m[1][i] + B->z * C->m[2][i];
}

void VxMatrix34TApply(vx_vector4 *A, const vx_vector4 *B, const vx_matrix34 *C)
{
    CHECK_APPLY(A, B, C);
    CHECK_DISTINCT(A, B);
    for (int i = 0; i < 3; i++)
        A->v[i] = C->m[i][0] * B->x + C->m[i][1] * B->y + C->m[i][2] * B->z;
    A->w = C->m[3][0] * B->x + C->m[3][1] * B->y + C->m[3][2] * B->z + B->w;
}

void VxMatrix34TApplyPoint(vx_vector3 *A, const vx_vector3 *B, const vx_matrix34 *C)
{
    CHECK_APPLY(A, B, C);
    CHECK_DISTINCT(A, B);
    for (int i = 0; i < 3; i++)
        A->v[i] = C->m[i][0] * B->x + C->m[i][1] * B->y + C->m[i][2] * B->z;
}

void VxMatrix34TApplyVector(vx_vector3 *A, const vx_vector3 *B, const vx_matrix34 *C)
{
    CHECK_APPLY(A, B, C);
    CHECK_DISTINCT(A, B);
    for (int i = 0; i < 3; i++)
        A->v[i] = C->m[i][0] * B->x + C->m[i][1] * B->y + C->m[i][2] * B->z;
}

/* Pre and Post: the factor is built in one temporary, the product formed in a second and
 * copied back, so the subject may be any matrix. */
static void PreBy(vx_matrix34 *mat, const vx_matrix34 *factor)
{
    vx_matrix34 product;
    VxMatrix34Mul(&product, factor, mat);
    VxMatrix34Copy(mat, &product);
}

static void PostBy(vx_matrix34 *mat, const vx_matrix34 *factor)
{
    vx_matrix34 product;
    VxMatrix34Mul(&product, mat, factor);
    VxMatrix34Copy(mat, &product);
}

#define CHECK_SUBJECT(mat) VX_MATH_CHECK(mat != NULL, "Subject matrix is NULL")

void VxMatrix34Pre(vx_matrix34 *mat, const vx_matrix34 *A)
{
    CHECK_SUBJECT(mat);
    VX_MATH_CHECK(A != NULL, "Pre-multiplying matrix is NULL");
    PreBy(mat, A);
}

void VxMatrix34Post(vx_matrix34 *mat, const vx_matrix34 *A)
{
    CHECK_SUBJECT(mat);
    VX_MATH_CHECK(A != NULL, "Post-multiplying matrix is NULL");
    PostBy(mat, A);
}

#define PRE_POST(name, build, params, args)     \
    void VxMatrix34Pre##name params             \
    {                                           \
        CHECK_SUBJECT(mat);                     \
        vx_matrix34 factor;                     \
        build args;                             \
        PreBy(mat, &factor);                    \
    }                                           \
    void VxMatrix34Post##name params            \
    {                                           \
        CHECK_SUBJECT(mat);                     \
        vx_matrix34 factor;                     \
        build args;                             \
        PostBy(mat, &factor);                   \
    }

PRE_POST(RotateX, VxMatrix34RotateX, (vx_matrix34 * mat, vx_angle rx), (&factor, rx))
PRE_POST(RotateY, VxMatrix34RotateY, (vx_matrix34 * mat, vx_angle ry), (&factor, ry))
PRE_POST(RotateZ, VxMatrix34RotateZ, (vx_matrix34 * mat, vx_angle rz), (&factor, rz))
PRE_POST(Rotate, VxMatrix34Rotate, (vx_matrix34 * mat, vx_angle r, const vx_vector3 *axis), (&factor, r, axis))
PRE_POST(Translate, VxMatrix34Translate, (vx_matrix34 * mat, vx_scalar x, vx_scalar y, vx_scalar z),
         (&factor, x, y, z))
PRE_POST(Scale, VxMatrix34Scale, (vx_matrix34 * mat, vx_scalar x, vx_scalar y, vx_scalar z), (&factor, x, y, z))
PRE_POST(ShearX, VxMatrix34ShearX, (vx_matrix34 * mat, vx_scalar sy, vx_scalar sz), (&factor, sy, sz))
PRE_POST(ShearY, VxMatrix34ShearY, (vx_matrix34 * mat, vx_scalar sx, vx_scalar sz), (&factor, sx, sz))
PRE_POST(ShearZ, VxMatrix34ShearZ, (vx_matrix34 * mat, vx_scalar sx, vx_scalar sy), (&factor, sx, sy))
