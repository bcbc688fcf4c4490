/*
 * matrix23.h -- 2x3 affine matrices: the texture-coordinate transform of a material.
 *
 * Rows 0 and 1 are the images of the x and y axes, row 2 the translation; a point (x, y)
 * maps to x row 0 + y row 1 + row 2 (a direction omits row 2). In A x B, A acts first.
 * Pre operations put the new transform before the existing one, Post operations after;
 * the elementary ones work directly on the rows. Null pointers and forbidden aliasing are
 * reported as failed assertions.
 *
 * Platform services: the C maths library (sinf, cosf) and VxFloatSqrt.
 */
#pragma once

#include "vorlex/core/math/vxmathtypes.h"

void VxMatrix23Copy(vx_matrix23 *A, const vx_matrix23 *B);                      /* A = B */
void VxMatrix23Mul(vx_matrix23 *A, const vx_matrix23 *B, const vx_matrix23 *C); /* A = B x C; A must be neither B nor C */
void VxMatrix23Identity(vx_matrix23 *mat);                                      /* identity, translation 0 */
void VxMatrix23Rotate(vx_matrix23 *mat, vx_angle rz);                           /* rows (c, s), (-s, c) */
void VxMatrix23Translate(vx_matrix23 *mat, vx_scalar x, vx_scalar y);           /* identity with row 2 = (x, y) */
void VxMatrix23Scale(vx_matrix23 *mat, vx_scalar sx, vx_scalar sy);             /* diagonal (sx, sy) */
void VxMatrix23ShearX(vx_matrix23 *mat, vx_scalar sy);                          /* identity with row 0 = (1, sy) */
void VxMatrix23ShearY(vx_matrix23 *mat, vx_scalar sx);                          /* identity with row 1 = (sx, 1) */

vx_scalar VxMatrix23Inverse(vx_matrix23 *A, const vx_matrix23 *B); /* A = inverse of B; returns det, 0 (A untouched) if singular */
void VxMatrix23LPInverse(vx_matrix23 *A, const vx_matrix23 *B);    /* inverse of a rotation-and-translation B */
void VxMatrix23LPNormalise(vx_matrix23 *A, const vx_matrix23 *B);  /* A = B made orthonormal; A may be B */

void VxMatrix23ApplyPoint(vx_vector2 *A, const vx_vector2 *B, const vx_matrix23 *C);   /* A = B as a point */
void VxMatrix23ApplyVector(vx_vector2 *A, const vx_vector2 *B, const vx_matrix23 *C);  /* A = B as a direction */
void VxMatrix23TApplyPoint(vx_vector2 *A, const vx_vector2 *B, const vx_matrix23 *C);  /* A = (B . row 0, B . row 1) */
void VxMatrix23TApplyVector(vx_vector2 *A, const vx_vector2 *B, const vx_matrix23 *C); /* A = (B . row 0, B . row 1) */

void VxMatrix23Pre(vx_matrix23 *mat, const vx_matrix23 *A);  /* mat = A x mat */
void VxMatrix23Post(vx_matrix23 *mat, const vx_matrix23 *A); /* mat = mat x A */
void VxMatrix23PreRotate(vx_matrix23 *mat, vx_angle rz);
void VxMatrix23PostRotate(vx_matrix23 *mat, vx_angle rz);
void VxMatrix23PreTranslate(vx_matrix23 *mat, vx_scalar x, vx_scalar y);
void VxMatrix23PostTranslate(vx_matrix23 *A, vx_scalar x, vx_scalar y);
void VxMatrix23PreScale(vx_matrix23 *mat, vx_scalar sx, vx_scalar sy);
void VxMatrix23PostScale(vx_matrix23 *mat, vx_scalar sx, vx_scalar sy);
void VxMatrix23PreShearX(vx_matrix23 *mat, vx_scalar sy);
void VxMatrix23PostShearX(vx_matrix23 *mat, vx_scalar sy);
void VxMatrix23PreShearY(vx_matrix23 *mat, vx_scalar sx);
void VxMatrix23PostShearY(vx_matrix23 *mat, vx_scalar sx);
