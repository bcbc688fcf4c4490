/*
 * quat.h -- quaternions: one of the rotation records an actor transform may hold.
 *
 * (x, y, z) is the vector part and w the scalar part. Matrices built from quaternions are
 * rotations with translation 0, for row vectors multiplied on the left. Null pointers
 * are reported as failed assertions.
 *
 * Platform services: the C maths library (acosf, sinf, cosf) and VxFloatSqrt.
 */
#pragma once

#include "vorlex/core/math/vxmathtypes.h"

void VxQuatMul(vx_quat *q, const vx_quat *l, const vx_quat *r); /* q = l x r (Hamilton product); q may alias l or r */
void VxQuatNormalise(vx_quat *q, const vx_quat *qq);            /* q = qq / |qq|; the zero quaternion gives (0, 0, 0, 1) */
void VxQuatInvert(vx_quat *q, const vx_quat *qq);               /* q = conjugate of qq */
void VxQuatSlerp(vx_quat *q, const vx_quat *l, const vx_quat *r, vx_scalar t,
                 vx_int16 spins); /* spherical interpolation from l (t = 0) to r (t = 1) plus whole spins */
void VxQuatToMatrix34(vx_matrix34 *mat, const vx_quat *q);   /* rotation matrix, translation 0 */
void VxMatrix34ToQuat(vx_quat *q, const vx_matrix34 *mat);   /* quaternion of the rotation part */
void VxQuatToMatrix4(vx_matrix4 *mat, const vx_quat *q);     /* through a 3x4 matrix */
void VxMatrix4ToQuat(vx_quat *q, const vx_matrix4 *mat);     /* through the first three columns */
