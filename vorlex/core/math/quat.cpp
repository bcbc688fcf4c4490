/*
 * quat.cpp -- quaternions.
 */
#include "vorlex/core/math/quat.h"

#include <math.h>

#include "vorlex/core/math/fixed.h"
#include "vorlex/core/math/mathint.h"
#include "vorlex/core/math/matrix34.h"
#include "vorlex/core/math/matrix4.h"

/* Below this distance of cos(omega) from 1 the interpolation is linear (2^-23). */
static const vx_scalar SLERP_LINEAR_EPSILON = 1.1920929e-07f;
/* Quaternion angle added by each whole spin: a spin of the object is half a turn of
 * quaternion angle, taken here two units short of 32768. Interpolated poses depend on
 * the exact value, so it stays. */
static const vx_int32 SLERP_SPIN = 32766;

void VxQuatMul(vx_quat *q, const vx_quat *l, const vx_quat *r)
{
    VX_MATH_CHECK(q != NULL, "Destination Quaternion is NULL");
    VX_MATH_CHECK(l != NULL, "Left Hand Source Quaternion is NULL");
    VX_MATH_CHECK(r != NULL, "Right Hand Source Quaternion is NULL");
    vx_scalar x = l->w * r->x + l->x * r->w + l->y * r->z - l->z * r->y;
    vx_scalar y = l->w * r->y + l->y * r->w + l->z * r->x - l->x * r->z;
    vx_scalar z = l->w * r->z + l->z * r->w + l->x * r->y - l->y * r->x;
    vx_scalar w = l->w * r->w - l->x * r->x - l->y * r->y - l->z * r->z;
    q->x = x, q->y = y, q->z = z, q->w = w;
}

void VxQuatNormalise(vx_quat *q, const vx_quat *qq)
{
    VX_MATH_CHECK(q != NULL, "Destination Quaternion is NULL");
    VX_MATH_CHECK(qq != NULL, "Source Quaternion is NULL");
    vx_scalar len = VxFloatSqrt(qq->x * qq->x + qq->y * qq->y + qq->z * qq->z + qq->w * qq->w);
    if (len == 0.0f) {
        /* No direction to keep: the identity rotation rather than four not-a-numbers. */
        q->x = q->y = q->z = 0.0f;
        q->w = 1.0f;
        return;
    }
    vx_scalar x = qq->x / len, y = qq->y / len, z = qq->z / len, w = qq->w / len;
    q->x = x, q->y = y, q->z = z, q->w = w;
}

void VxQuatInvert(vx_quat *q, const vx_quat *qq)
{
    VX_MATH_CHECK(q != NULL, "Destination Quaternion is NULL");
    VX_MATH_CHECK(qq != NULL, "Source Quaternion is NULL");
    q->x = -qq->x;
    q->y = -qq->y;
    q->z = -qq->z;
    q->w = qq->w;
}

void VxQuatSlerp(vx_quat *q, const vx_quat *l, const vx_quat *r, vx_scalar t, vx_int16 spins)
{
    VX_MATH_CHECK(q != NULL, "Destination Quaternion is NULL");
    VX_MATH_CHECK(l != NULL, "Left Hand Source Quaternion is NULL");
    VX_MATH_CHECK(r != NULL, "Right Hand Source Quaternion is NULL");

    vx_quat rr = *r;
    vx_scalar cosom = l->x * r->x + l->y * r->y + l->z * r->z + l->w * r->w;
    /* Take the shorter way round. */
    if (cosom < 0.0f) {
        cosom = -cosom;
        rr.x = -rr.x, rr.y = -rr.y, rr.z = -rr.z, rr.w = -rr.w;
    }

    vx_scalar scale0, scale1;
    if (1.0f - cosom > SLERP_LINEAR_EPSILON) {
        /* The angles are taken in 16-bit units, truncated, as the animations expect. */
        vx_angle omega = VxRadianToAngle((double)acosf(cosom));
        vx_scalar sinom = VxAngleSin(omega);
        vx_scalar phi = (vx_scalar)(spins * SLERP_SPIN + omega) * t;
        scale0 = VxAngleSin(MathTruncToAngle((vx_scalar)omega - phi)) / sinom;
        scale1 = VxAngleSin(MathTruncToAngle(phi)) / sinom;
    } else {
        /* So close that the sines vanish: interpolate linearly. */
        scale0 = 1.0f - t;
        scale1 = t;
    }

    vx_scalar x = scale0 * l->x + scale1 * rr.x;
    vx_scalar y = scale0 * l->y + scale1 * rr.y;
    vx_scalar z = scale0 * l->z + scale1 * rr.z;
    vx_scalar w = scale0 * l->w + scale1 * rr.w;
    q->x = x, q->y = y, q->z = z, q->w = w;
}

void VxQuatToMatrix34(vx_matrix34 *mat, const vx_quat *q)
{
    VX_MATH_CHECK(mat != NULL, "Destination Matrix is NULL");
    VX_MATH_CHECK(q != NULL, "Source Quaternion is NULL");
    vx_scalar x = q->x, y = q->y, z = q->z, w = q->w;
    mat->m[0][0] = 1.0f - 2.0f * (y * y + z * z);
    mat->m[0][1] = 2.0f * (x * y + w * z);
    mat->m[0][2] = 2.0f * (x * z - w * y);
    mat->m[1][0] = 2.0f * (x * y - w * z);
    mat->m[1][1] = 1.0f - 2.0f * (x * x + z * z);
    mat->m[1][2] = 2.0f * (y * z + w * x);
    mat->m[2][0] = 2.0f * (x * z + w * y);
    mat->m[2][1] = 2.0f * (y * z - w * x);
    mat->m[2][2] = 1.0f - 2.0f * (x * x + y * y);
    mat->m[3][0] = mat->m[3][1] = mat->m[3][2] = 0.0f;
}

void VxMatrix34ToQuat(vx_quat *q, const vx_matrix34 *mat)
{
    VX_MATH_CHECK(q != NULL, "Destination Quaternion is NULL");
    VX_MATH_CHECK(mat != NULL, "Source Matrix is NULL");
    vx_scalar trace = mat->m[0][0] + mat->m[1][1] + mat->m[2][2];
    if (trace >= 0.0f) {
        vx_scalar s = VxFloatSqrt(trace + 1.0f);
        q->w = s / 2.0f;
        s = 0.5f / s;
        q->x = (mat->m[1][2] - mat->m[2][1]) * s;
        q->y = (mat->m[2][0] - mat->m[0][2]) * s;
        q->z = (mat->m[0][1] - mat->m[1][0]) * s;
        return;
    }
    /* Build from the largest diagonal entry (ties keep the lower axis) for accuracy. */
    static const int next[3] = {1, 2, 0};
    int i = mat->m[1][1] > mat->m[0][0] ? 1 : 0;
    if (mat->m[2][2] > mat->m[i][i])
        i = 2;
    int j = next[i], k = next[j];
    vx_scalar s = VxFloatSqrt(mat->m[i][i] - (mat->m[j][j] + mat->m[k][k]) + 1.0f);
    vx_scalar v[3];
    v[i] = s / 2.0f;
    s = 0.5f / s;
    q->w = (mat->m[j][k] - mat->m[k][j]) * s;
    v[j] = (mat->m[i][j] + mat->m[j][i]) * s;
    v[k] = (mat->m[i][k] + mat->m[k][i]) * s;
    q->x = v[0], q->y = v[1], q->z = v[2];
}

void VxQuatToMatrix4(vx_matrix4 *mat, const vx_quat *q)
{
    VX_MATH_CHECK(mat != NULL, "Destination Matrix is NULL");
    VX_MATH_CHECK(q != NULL, "Source Quaternion is NULL");
    vx_matrix34 m34;
    VxQuatToMatrix34(&m34, q);
    VxMatrix4Copy34(mat, &m34);
}

void VxMatrix4ToQuat(vx_quat *q, const vx_matrix4 *mat)
{
    VX_MATH_CHECK(q != NULL, "Destination Quaternion is NULL");
    VX_MATH_CHECK(mat != NULL, "Source Matrix is NULL");
    vx_matrix34 m34;
    VxMatrix34Copy4(&m34, mat);
    VxMatrix34ToQuat(q, &m34);
}
