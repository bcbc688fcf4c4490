/*
 * transfrm.h -- actor transforms: a placement held as a matrix, an orthonormal matrix, a
 * quaternion, Euler angles, a look/up pair, a translation or the identity, with its
 * conversions to and from 3x4 matrices.
 *
 * Every kind keeps its translation on row 3 of t.mat, so it survives a change of type.
 * A transform of an unknown type converts to nothing: the destination is left as it was.
 * Null pointers are reported as failed assertions.
 *
 * Platform services: those of the matrix, quaternion and Euler modules.
 */
#pragma once

#include "vorlex/core/math/vxmathtypes.h"

void VxTransformToMatrix34(vx_matrix34 *mat, const vx_transform *xform);       /* matrix of the transform */
void VxMatrix34PreTransform(vx_matrix34 *mat, const vx_transform *xform);      /* mat = matrix(xform) x mat */
void VxMatrix34PostTransform(vx_matrix34 *mat, const vx_transform *xform);     /* mat = mat x matrix(xform) */
void VxMatrix4PreTransform(vx_matrix4 *mat, const vx_transform *xform);        /* mat = matrix(xform) x mat */
void VxMatrix34ToTransform(vx_transform *xform, const vx_matrix34 *mat);       /* store mat, keeping xform's type */
void VxTransformToTransform(vx_transform *dest, const vx_transform *src);       /* convert src into dest's type */
