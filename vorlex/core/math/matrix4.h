/*
 * matrix4.h -- 4x4 projective matrices: camera projections and the scene database's
 * screen transforms.
 *
 * A point (x, y, z) is the row vector (x, y, z, 1) multiplied on the left; row 3 holds
 * the translation and the projective terms. In A x B, A acts first. Null pointers and
 * forbidden aliasing are reported as failed assertions.
 *
 * Platform services: the C maths library (sinf, cosf).
 */
#pragma once

#include "vorlex/core/math/vxmathtypes.h"

void VxMatrix4Copy(vx_matrix4 *A, const vx_matrix4 *B);                     /* A = B */
void VxMatrix4Mul(vx_matrix4 *A, const vx_matrix4 *B, const vx_matrix4 *C); /* A = B x C; A must be neither B nor C */
void VxMatrix4Identity(vx_matrix4 *mat);                                    /* identity */
void VxMatrix4Scale(vx_matrix4 *mat, vx_scalar x, vx_scalar y, vx_scalar z); /* diagonal (x, y, z, 1) */
void VxMatrix4Transpose(vx_matrix4 *mat);                                   /* transpose in place */
vx_scalar VxMatrix4Inverse(vx_matrix4 *A, const vx_matrix4 *B);  /* A = inverse of B; returns det; 0 (A = adjugate) if singular */
void VxMatrix4Adjoint(vx_matrix4 *A, const vx_matrix4 *B);       /* A = adjugate of B; A must not be B */
vx_scalar VxMatrix4Determinant(const vx_matrix4 *mat);           /* cofactor expansion along row 0 */
void VxMatrix4ShearZ(vx_matrix4 *mat, vx_scalar sx, vx_scalar sy); /* identity with row 2 = (sx, sy, 1, 0) */

/* Projections. */
void VxMatrix4Perspective(vx_matrix4 *mat, vx_angle field_of_view, vx_scalar aspect, vx_scalar hither,
                          vx_scalar yon); /* perspective projection */
void VxMatrix4Parallel(vx_matrix4 *mat, vx_scalar left, vx_scalar right, vx_scalar bottom, vx_scalar top,
                       vx_scalar hither, vx_scalar yon); /* parallel projection of the box */

/* Applying a matrix; sources and destinations must differ. */
void VxMatrix4Apply(vx_vector4 *A, const vx_vector4 *B, const vx_matrix4 *C);        /* A = B x C */
void VxMatrix4ApplyPoint(vx_vector4 *A, const vx_vector3 *B, const vx_matrix4 *C);   /* A = (B, 1) x C */
void VxMatrix4ApplyVector(vx_vector4 *A, const vx_vector3 *B, const vx_matrix4 *C);  /* A = (B, 0) x C */
void VxMatrix4TApply(vx_vector4 *A, const vx_vector4 *B, const vx_matrix4 *C);       /* A[i] = row i . B */
void VxMatrix4TApplyPoint(vx_vector4 *A, const vx_vector3 *B, const vx_matrix4 *C);  /* A[i] = row i . (B, 1) */
void VxMatrix4TApplyVector(vx_vector4 *A, const vx_vector3 *B, const vx_matrix4 *C); /* A[i] = row i . (B, 0) */

/* Meeting the 3x4 matrices: a 3x4 matrix extends with column 3 = (0, 0, 0, 1). */
void VxMatrix4Copy34(vx_matrix4 *A, const vx_matrix34 *B);                       /* A = B extended */
void VxMatrix4Mul34(vx_matrix4 *A, const vx_matrix34 *B, const vx_matrix4 *C);   /* A = B x C; A must not be C */
void VxMatrix4Pre34(vx_matrix4 *mat, const vx_matrix34 *B);                      /* mat = B x mat */
