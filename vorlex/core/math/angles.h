/*
 * angles.h -- Euler angles: the rotation record of an actor transform given as three
 * 16-bit angles and an order code (vx_euler; the 24 codes are in vxmathtypes.h).
 *
 * The order code names the first axis, the parity of the axis sequence, whether the
 * first axis repeats, and whether the axes turn with the body (rotating frame) or stay
 * put (static frame). Angles read back from matrices are truncated to 16-bit units.
 * Null pointers and order codes of 32 or more are reported as failed assertions.
 *
 * Platform services: the C maths library (sinf, cosf, atan2f) and VxFloatSqrt.
 */
#pragma once

#include "vorlex/core/math/vxmathtypes.h"

void VxEulerToMatrix34(vx_matrix34 *mat, const vx_euler *euler); /* rotation matrix, translation 0 */
void VxMatrix34ToEuler(vx_euler *euler, const vx_matrix34 *mat); /* angles in the order already held in euler */
void VxEulerToMatrix4(vx_matrix4 *mat, const vx_euler *euler);   /* through a 3x4 matrix */
void VxMatrix4ToEuler(vx_euler *euler, const vx_matrix4 *mat);   /* through the first three columns */
void VxEulerToQuat(vx_quat *q, const vx_euler *euler);           /* quaternion of the angles */
void VxQuatToEuler(vx_euler *euler, const vx_quat *q);           /* through a rotation matrix */
