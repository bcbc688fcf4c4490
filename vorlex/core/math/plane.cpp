/*
 * plane.cpp -- plane equations.
 */
#include "vorlex/core/math/plane.h"

#include "vorlex/core/math/mathint.h"
#include "vorlex/core/math/matrix34.h"

vx_int32 VxPlaneEquation(vx_vector4 *eqn, const vx_vector3 *v0, const vx_vector3 *v1, const vx_vector3 *v2)
{
    VX_MATH_CHECK(eqn != NULL, "Plane Equation is NULL");
    VX_MATH_CHECK(v0 != NULL, "VxPlaneEquation: Vector 0 is NULL");
    VX_MATH_CHECK(v1 != NULL, "VxPlaneEquation: Vector 1 is NULL");
    VX_MATH_CHECK(v2 != NULL, "VxPlaneEquation: Vector 2 is NULL");

    vx_vector3 a, b, n;
    a.x = v1->x - v0->x, a.y = v1->y - v0->y, a.z = v1->z - v0->z;
    b.x = v2->x - v0->x, b.y = v2->y - v0->y, b.z = v2->z - v0->z;
    MathCross(&n, &a, &b);

    vx_scalar len = VxFloatSqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (len != 0.0f) {
        n.x = n.x / len;
        n.y = n.y / len;
        n.z = n.z / len;
    } else {
        n.x = 0.0f, n.y = 0.0f, n.z = 1.0f;
    }
    eqn->x = n.x;
    eqn->y = n.y;
    eqn->z = n.z;
    eqn->w = n.x * v0->x + n.y * v0->y + n.z * v0->z;
    return len == 0.0f ? 1 : 0;
}

void VxPlaneTransform(vx_vector4 *out, const vx_vector4 *in, const vx_matrix34 *mat)
{
    VX_UASSERT(out != NULL);
    VX_UASSERT(in != NULL);
    VX_UASSERT(mat != NULL);
    vx_vector3 n, nt;
    n.x = in->x, n.y = in->y, n.z = in->z;
    vx_scalar d = in->w;
    VxMatrix34ApplyVector(&nt, &n, mat);
    vx_scalar len = VxFloatSqrt(nt.x * nt.x + nt.y * nt.y + nt.z * nt.z);
    nt.x = nt.x / len;
    nt.y = nt.y / len;
    nt.z = nt.z / len;
    out->x = nt.x;
    out->y = nt.y;
    out->z = nt.z;
    out->w = len * d + (nt.x * mat->m[3][0] + nt.y * mat->m[3][1] + nt.z * mat->m[3][2]);
}
