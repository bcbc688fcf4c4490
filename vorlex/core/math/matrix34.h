/*
 * matrix34.h -- 3x4 affine matrices: the common currency of the scene database and of
 * the game's scene set-up (placement, bounds, lights, cameras, sprites).
 *
 * Row vectors are multiplied on the left: p' = p.x row 0 + p.y row 1 + p.z row 2 + row 3
 * (a direction omits row 3). In A x B, A acts first. A Pre operation puts the new
 * transform before the existing one (it acts first on points), a Post operation after;
 * they work through temporaries, so the subject may be used freely. Operations that
 * build a whole matrix overwrite all twelve scalars.
 *
 * Null pointers, and sources that are also destinations where that is forbidden, are
 * reported as failed assertions (the diagnostic handler's failure entry).
 *
 * Platform services: the C maths library (sinf, cosf) and VxFloatSqrt.
 */
#pragma once

#include "vorlex/core/math/vxmathtypes.h"

/* Copy, product, elementary matrices. */
void VxMatrix34Copy(vx_matrix34 *A, const vx_matrix34 *B);                      /* A = B */
void VxMatrix34Mul(vx_matrix34 *A, const vx_matrix34 *B, const vx_matrix34 *C); /* A = B x C; A must be neither B nor C */
void VxMatrix34Identity(vx_matrix34 *mat);                                      /* identity, translation 0 */
void VxMatrix34RotateX(vx_matrix34 *mat, vx_angle rx);                          /* rotation about x */
void VxMatrix34RotateY(vx_matrix34 *mat, vx_angle ry);                          /* rotation about y */
void VxMatrix34RotateZ(vx_matrix34 *mat, vx_angle rz);                          /* rotation about z */
void VxMatrix34Rotate(vx_matrix34 *mat, vx_angle r, const vx_vector3 *a);       /* rotation about the unit axis a */
void VxMatrix34Translate(vx_matrix34 *mat, vx_scalar x, vx_scalar y, vx_scalar z); /* identity with row 3 = (x, y, z) */
void VxMatrix34Scale(vx_matrix34 *mat, vx_scalar x, vx_scalar y, vx_scalar z);  /* diagonal (x, y, z) */
void VxMatrix34ShearX(vx_matrix34 *mat, vx_scalar sy, vx_scalar sz);            /* identity with row 0 = (1, sy, sz) */
void VxMatrix34ShearY(vx_matrix34 *mat, vx_scalar sx, vx_scalar sz);            /* identity with row 1 = (sx, 1, sz) */
void VxMatrix34ShearZ(vx_matrix34 *mat, vx_scalar sx, vx_scalar sy);            /* identity with row 2 = (sx, sy, 1) */

/* Inverses and normalisation. */
vx_scalar VxMatrix34Inverse(vx_matrix34 *A, const vx_matrix34 *B); /* A = inverse of B; returns det, 0 (A untouched) if singular */
void VxMatrix34LPInverse(vx_matrix34 *A, const vx_matrix34 *B);    /* A = inverse of a rotation-and-translation B */
void VxMatrix34LPNormalise(vx_matrix34 *A, const vx_matrix34 *B);  /* A = B made orthonormal; A may be B */

/* Special builders. */
void VxMatrix34Roll(vx_matrix34 *mat, vx_int32 dx, vx_int32 dy, vx_int32 radius); /* ball of the radius rolled by (dx, dy) */
void VxBoundsToMatrix34(vx_matrix34 *mat, const vx_bounds3 *bounds); /* maps the cube -1..1 onto the box */
void VxMatrix34Copy4(vx_matrix34 *A, const vx_matrix4 *B);          /* A = first three columns of B */

/* Applying a matrix. Sources and destinations must differ unless stated. */
void VxMatrix34ApplyBounds(vx_bounds3 *A, const vx_bounds3 *B, const vx_matrix34 *C); /* box around the transformed box */
void VxMatrix34TApplyNormal(vx_vector3 *A, const vx_vector3 *B, const vx_matrix34 *C); /* A[i] = row i . B (may alias) */
void VxMatrix34Apply(vx_vector3 *A, const vx_vector4 *B, const vx_matrix34 *C);        /* A = B x C (B.w weighs row 3) */
void VxMatrix34ApplyPoint(vx_vector3 *A, const vx_vector3 *B, const vx_matrix34 *C);   /* A = B as a point */
void VxMatrix34ApplyVector(vx_vector3 *A, const vx_vector3 *B, const vx_matrix34 *C);  /* A = B as a direction */
void VxMatrix34TApply(vx_vector4 *A, const vx_vector4 *B, const vx_matrix34 *C);       /* A.xyz = rows . B.xyz, A.w = row 3 . B.xyz + B.w */
void VxMatrix34TApplyPoint(vx_vector3 *A, const vx_vector3 *B, const vx_matrix34 *C);  /* A[i] = row i . B */
void VxMatrix34TApplyVector(vx_vector3 *A, const vx_vector3 *B, const vx_matrix34 *C); /* A[i] = row i . B */

/* Pre (mat = X x mat) and Post (mat = mat x X) multiplications. */
void VxMatrix34Pre(vx_matrix34 *mat, const vx_matrix34 *A);
void VxMatrix34Post(vx_matrix34 *mat, const vx_matrix34 *A);
void VxMatrix34PreRotateX(vx_matrix34 *mat, vx_angle rx);
void VxMatrix34PostRotateX(vx_matrix34 *mat, vx_angle rx);
void VxMatrix34PreRotateY(vx_matrix34 *mat, vx_angle ry);
void VxMatrix34PostRotateY(vx_matrix34 *mat, vx_angle ry);
void VxMatrix34PreRotateZ(vx_matrix34 *mat, vx_angle rz);
void VxMatrix34PostRotateZ(vx_matrix34 *mat, vx_angle rz);
void VxMatrix34PreRotate(vx_matrix34 *mat, vx_angle r, const vx_vector3 *axis);
void VxMatrix34PostRotate(vx_matrix34 *mat, vx_angle r, const vx_vector3 *axis);
void VxMatrix34PreTranslate(vx_matrix34 *mat, vx_scalar x, vx_scalar y, vx_scalar z);
void VxMatrix34PostTranslate(vx_matrix34 *mat, vx_scalar x, vx_scalar y, vx_scalar z);
void VxMatrix34PreScale(vx_matrix34 *mat, vx_scalar x, vx_scalar y, vx_scalar z);
void VxMatrix34PostScale(vx_matrix34 *mat, vx_scalar x, vx_scalar y, vx_scalar z);
void VxMatrix34PreShearX(vx_matrix34 *mat, vx_scalar sy, vx_scalar sz);
void VxMatrix34PostShearX(vx_matrix34 *mat, vx_scalar sy, vx_scalar sz);
void VxMatrix34PreShearY(vx_matrix34 *mat, vx_scalar sx, vx_scalar sz);
void VxMatrix34PostShearY(vx_matrix34 *mat, vx_scalar sx, vx_scalar sz);
void VxMatrix34PreShearZ(vx_matrix34 *mat, vx_scalar sx, vx_scalar sy);
void VxMatrix34PostShearZ(vx_matrix34 *mat, vx_scalar sx, vx_scalar sy);
