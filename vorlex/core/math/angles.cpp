/*
 * angles.cpp -- Euler angles in the 24 orders.
 */
#include "vorlex/core/math/angles.h"

#include <math.h>

#include "vorlex/core/math/fixed.h"
#include "vorlex/core/math/mathint.h"
#include "vorlex/core/math/matrix34.h"
#include "vorlex/core/math/matrix4.h"
#include "vorlex/core/math/quat.h"

#ifndef VX_ASIZE
#define VX_ASIZE(a) (sizeof(a) / sizeof((a)[0]))
#endif

/* Below this length the middle rotation is taken as a gimbal lock (2^-19). */
static const vx_scalar GIMBAL_EPSILON = 1.9073486e-06f;

/* Axis indices (i, j, k) of every order code; only bits 0-2 matter. First-axis value 3
 * names no axis and maps to (0, 0, 0). */
static const vx_uint8 OrderAxes[32][4] = {
    {0, 1, 2, 0}, {1, 2, 0, 0}, {2, 0, 1, 0}, {0, 0, 0, 0}, {0, 2, 1, 0}, {1, 0, 2, 0}, {2, 1, 0, 0}, {0, 0, 0, 0},
    {0, 1, 2, 0}, {1, 2, 0, 0}, {2, 0, 1, 0}, {0, 0, 0, 0}, {0, 2, 1, 0}, {1, 0, 2, 0}, {2, 1, 0, 0}, {0, 0, 0, 0},
    {0, 1, 2, 0}, {1, 2, 0, 0}, {2, 0, 1, 0}, {0, 0, 0, 0}, {0, 2, 1, 0}, {1, 0, 2, 0}, {2, 1, 0, 0}, {0, 0, 0, 0},
    {0, 1, 2, 0}, {1, 2, 0, 0}, {2, 0, 1, 0}, {0, 0, 0, 0}, {0, 2, 1, 0}, {1, 0, 2, 0}, {2, 1, 0, 0}, {0, 0, 0, 0},
};

#define CHECK_ORDER(euler) VX_UASSERT(euler->order < VX_ASIZE(OrderAxes))

void VxEulerToMatrix34(vx_matrix34 *mat, const vx_euler *euler)
{
    VX_UASSERT(mat != NULL);
    VX_UASSERT(euler != NULL);
    CHECK_ORDER(euler);
    vx_uint8 order = euler->order;
    int i = OrderAxes[order][0], j = OrderAxes[order][1], k = OrderAxes[order][2];

    vx_angle ti = euler->a, tj = euler->b, th = euler->c;
    if (order & VX_EULER_FRAME_ROTATING) {
        ti = euler->c;
        th = euler->a;
    }
    if (order & VX_EULER_PARITY_ODD) {
        ti = (vx_angle)-ti;
        tj = (vx_angle)-tj;
        th = (vx_angle)-th;
    }
    vx_scalar ci = VxAngleCos(ti), si = VxAngleSin(ti);
    vx_scalar cj = VxAngleCos(tj), sj = VxAngleSin(tj);
    vx_scalar ch = VxAngleCos(th), sh = VxAngleSin(th);
    vx_scalar pcc = ci * ch, pcs = ci * sh, psc = si * ch, pss = si * sh;

    /* An order code that names no axis writes only some entries: start from the
     * identity so that the result never holds what the matrix held before. */
    VxMatrix34Identity(mat);
    if (order & VX_EULER_REPEAT) {
        mat->m[i][i] = cj;
        mat->m[j][i] = sj * si;
        mat->m[k][i] = sj * ci;
        mat->m[i][j] = sj * sh;
        mat->m[j][j] = pcc - cj * pss;
        mat->m[k][j] = -cj * pcs - psc;
        mat->m[i][k] = -sj * ch;
        mat->m[j][k] = cj * psc + pcs;
        mat->m[k][k] = cj * pcc - pss;
    } else {
        mat->m[i][i] = cj * ch;
        mat->m[j][i] = sj * psc - pcs;
        mat->m[k][i] = sj * pcc + pss;
        mat->m[i][j] = cj * sh;
        mat->m[j][j] = sj * pss + pcc;
        mat->m[k][j] = sj * pcs - psc;
        mat->m[i][k] = -sj;
        mat->m[j][k] = cj * si;
        mat->m[k][k] = cj * ci;
    }
}

/* atan2 of two floats as a 16-bit angle, truncated toward zero. */
static inline vx_angle Atan2Angle(vx_scalar y, vx_scalar x)
{
    return VxRadianToAngle((double)atan2f(y, x));
}

void VxMatrix34ToEuler(vx_euler *euler, const vx_matrix34 *mat)
{
    VX_UASSERT(euler != NULL);
    VX_UASSERT(mat != NULL);
    CHECK_ORDER(euler);
    vx_uint8 order = euler->order;
    int i = OrderAxes[order][0], j = OrderAxes[order][1], k = OrderAxes[order][2];
    const vx_scalar(*M)[3] = mat->m;
    vx_angle a, b, c;

    if (order & VX_EULER_REPEAT) {
        vx_scalar sy = VxFloatSqrt(M[j][i] * M[j][i] + M[k][i] * M[k][i]);
        if (sy > GIMBAL_EPSILON) {
            a = Atan2Angle(M[j][i], M[k][i]);
            b = Atan2Angle(sy, M[i][i]);
            c = Atan2Angle(M[i][j], -M[i][k]);
        } else {
            a = Atan2Angle(-M[k][j], M[j][j]);
            b = Atan2Angle(sy, M[i][i]);
            c = 0;
        }
    } else {
        vx_scalar cy = VxFloatSqrt(M[i][i] * M[i][i] + M[i][j] * M[i][j]);
        if (cy > GIMBAL_EPSILON) {
            a = Atan2Angle(M[j][k], M[k][k]);
            b = Atan2Angle(-M[i][k], cy);
            c = Atan2Angle(M[i][j], M[i][i]);
        } else {
            a = Atan2Angle(-M[k][j], M[j][j]);
            b = Atan2Angle(-M[i][k], cy);
            c = 0;
        }
    }
    if (order & VX_EULER_PARITY_ODD) {
        a = (vx_angle)-a;
        b = (vx_angle)-b;
        c = (vx_angle)-c;
    }
    if (order & VX_EULER_FRAME_ROTATING) {
        vx_angle t = a;
        a = c;
        c = t;
    }
    euler->a = a;
    euler->b = b;
    euler->c = c;
}

void VxEulerToMatrix4(vx_matrix4 *mat, const vx_euler *euler)
{
    VX_UASSERT(mat != NULL);
    VX_UASSERT(euler != NULL);
    vx_matrix34 m34;
    VxEulerToMatrix34(&m34, euler);
    VxMatrix4Copy34(mat, &m34);
}

void VxMatrix4ToEuler(vx_euler *euler, const vx_matrix4 *mat)
{
    VX_UASSERT(euler != NULL);
    VX_UASSERT(mat != NULL);
    vx_matrix34 m34;
    VxMatrix34Copy4(&m34, mat);
    VxMatrix34ToEuler(euler, &m34);
}

void VxEulerToQuat(vx_quat *q, const vx_euler *euler)
{
    VX_UASSERT(q != NULL);
    VX_UASSERT(euler != NULL);
    CHECK_ORDER(euler);
    vx_uint8 order = euler->order;
    int i = OrderAxes[order][0], j = OrderAxes[order][1], k = OrderAxes[order][2];

    /* Half angles in the 16-bit domain. Halving an unsigned angle may move it by half a
     * turn, which only flips the quaternion's sign: the rotation is the same. */
    vx_angle ti = euler->a, th = euler->c;
    if (order & VX_EULER_FRAME_ROTATING) {
        ti = euler->c;
        th = euler->a;
    }
    ti = (vx_angle)(ti >> 1);
    th = (vx_angle)(th >> 1);
    vx_angle tj = (vx_angle)(euler->b / 2);
    if (order & VX_EULER_PARITY_ODD)
        tj = (vx_angle)-tj;

    vx_scalar ci = VxAngleCos(ti), si = VxAngleSin(ti);
    vx_scalar cj = VxAngleCos(tj), sj = VxAngleSin(tj);
    vx_scalar ch = VxAngleCos(th), sh = VxAngleSin(th);
    vx_scalar pcc = ci * ch, pcs = ci * sh, psc = si * ch, pss = si * sh;

    vx_scalar v[3] = {0.0f, 0.0f, 0.0f}, w;
    if (order & VX_EULER_REPEAT) {
        v[i] = cj * (pcs + psc);
        v[j] = sj * (pcc + pss);
        v[k] = sj * (pcs - psc);
        w = cj * (pcc - pss);
    } else {
        v[i] = cj * psc - sj * pcs;
        v[j] = cj * pss + sj * pcc;
        v[k] = cj * pcs - sj * psc;
        w = cj * pcc + sj * pss;
    }
    if (order & VX_EULER_PARITY_ODD)
        v[j] = -v[j];
    q->x = v[0], q->y = v[1], q->z = v[2], q->w = w;
}

void VxQuatToEuler(vx_euler *euler, const vx_quat *q)
{
    VX_UASSERT(euler != NULL);
    VX_UASSERT(q != NULL);
    vx_matrix34 m34;
    VxQuatToMatrix34(&m34, q);
    VxMatrix34ToEuler(euler, &m34);
}
