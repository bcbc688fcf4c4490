/*
 * plane.h -- plane equations: the plane through three points, and a plane carried by a
 * 3x4 matrix. A plane is a 4-vector (nx, ny, nz, d) with n of unit length; a point p
 * lies on it when n . p = d. Face planes of models and the prelighting use these.
 *
 * Platform services: VxFloatSqrt.
 */
#pragma once

#include "vorlex/core/math/vxmathtypes.h"

/* The plane through v0, v1, v2 (normal (v1 - v0) x (v2 - v0)); returns 1 and the normal
 * (0, 0, 1) through v0 when the points give no normal, else 0. */
vx_int32 VxPlaneEquation(vx_vector4 *eqn, const vx_vector3 *v0, const vx_vector3 *v1, const vx_vector3 *v2);

/* out = the plane `in` carried by mat (exact for rotations, translations and uniform
 * scales); in's normal must not vanish under mat. out may be in. */
void VxPlaneTransform(vx_vector4 *out, const vx_vector4 *in, const vx_matrix34 *mat);
