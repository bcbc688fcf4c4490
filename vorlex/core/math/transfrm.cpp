/*
 * transfrm.cpp -- actor transforms and their conversions.
 */
#include "vorlex/core/math/transfrm.h"

#include <string.h>

#include "vorlex/core/math/angles.h"
#include "vorlex/core/math/mathint.h"
#include "vorlex/core/math/matrix34.h"
#include "vorlex/core/math/matrix4.h"
#include "vorlex/core/math/quat.h"

static inline void SetTranslation(vx_matrix34 *mat, const vx_vector3 *t)
{
    mat->m[3][0] = t->x;
    mat->m[3][1] = t->y;
    mat->m[3][2] = t->z;
}

/* The rotation of a look/up pair: z points away from where it looks, x is up cross z,
 * y completes the frame. Degenerate directions fall back to the x axis. */
static void LookUpToMatrix34(vx_matrix34 *mat, const vx_vector3 *look, const vx_vector3 *up)
{
    vx_vector3 x, y, z;
    MathNormaliseOrX(&z, look);
    z.x = -z.x, z.y = -z.y, z.z = -z.z;
    MathCross(&x, up, &z);
    MathNormaliseOrX(&x, &x);
    MathCross(&y, &z, &x);
    mat->m[0][0] = x.x, mat->m[0][1] = x.y, mat->m[0][2] = x.z;
    mat->m[1][0] = y.x, mat->m[1][1] = y.y, mat->m[1][2] = y.z;
    mat->m[2][0] = z.x, mat->m[2][1] = z.y, mat->m[2][2] = z.z;
}

void VxTransformToMatrix34(vx_matrix34 *mat, const vx_transform *xform)
{
    VX_MATH_CHECK(mat != NULL, "Destination matrix is NULL");
    VX_MATH_CHECK(xform != NULL, "Source transform is NULL");
    switch (xform->type) {
    case VX_TRANSFORM_MATRIX34:
    case VX_TRANSFORM_MATRIX34_LP:
        VxMatrix34Copy(mat, &xform->t.mat);
        break;
    case VX_TRANSFORM_QUAT:
        VxQuatToMatrix34(mat, &xform->t.quat.q);
        SetTranslation(mat, &xform->t.quat.t);
        break;
    case VX_TRANSFORM_EULER:
        VxEulerToMatrix34(mat, &xform->t.euler.e);
        SetTranslation(mat, &xform->t.euler.t);
        break;
    case VX_TRANSFORM_LOOK_UP:
        LookUpToMatrix34(mat, &xform->t.look_up.look, &xform->t.look_up.up);
        SetTranslation(mat, &xform->t.look_up.t);
        break;
    case VX_TRANSFORM_TRANSLATION:
        VxMatrix34Translate(mat, xform->t.translate.t.x, xform->t.translate.t.y, xform->t.translate.t.z);
        break;
    case VX_TRANSFORM_IDENTITY:
        VxMatrix34Identity(mat);
        break;
    default:
        break;
    }
}

/* Whether a transform multiplies a matrix at all: the identity does not, and neither
 * does an unknown type, which has no matrix to offer. */
static inline int Multiplies(const vx_transform *xform)
{
    return xform->type < VX_TRANSFORM_IDENTITY;
}

void VxMatrix34PreTransform(vx_matrix34 *mat, const vx_transform *xform)
{
    VX_MATH_CHECK(mat != NULL, "Subject matrix is NULL");
    VX_MATH_CHECK(xform != NULL, "Pre-multiplying Transform is NULL");
    if (!Multiplies(xform))
        return;
    vx_matrix34 factor;
    VxTransformToMatrix34(&factor, xform);
    VxMatrix34Pre(mat, &factor);
}

void VxMatrix34PostTransform(vx_matrix34 *mat, const vx_transform *xform)
{
    VX_MATH_CHECK(mat != NULL, "Subject matrix is NULL");
    VX_MATH_CHECK(xform != NULL, "Post-multiplying Transform is NULL");
    if (!Multiplies(xform))
        return;
    vx_matrix34 factor;
    VxTransformToMatrix34(&factor, xform);
    VxMatrix34Post(mat, &factor);
}

void VxMatrix4PreTransform(vx_matrix4 *mat, const vx_transform *xform)
{
    VX_MATH_CHECK(mat != NULL, "Subject matrix is NULL");
    VX_MATH_CHECK(xform != NULL, "Pre-multiplying Transform is NULL");
    if (!Multiplies(xform))
        return;
    vx_matrix34 factor;
    VxTransformToMatrix34(&factor, xform);
    VxMatrix4Pre34(mat, &factor);
}

void VxMatrix34ToTransform(vx_transform *xform, const vx_matrix34 *mat)
{
    VX_MATH_CHECK(xform != NULL, "Destination Transform is NULL");
    VX_MATH_CHECK(mat != NULL, "Source matrix is NULL");
    /* Every kind but the two matrices stores the translation in the same place. */
    const vx_vector3 t = {{{mat->m[3][0], mat->m[3][1], mat->m[3][2]}}};
    switch (xform->type) {
    case VX_TRANSFORM_MATRIX34:
        VxMatrix34Copy(&xform->t.mat, mat);
        break;
    case VX_TRANSFORM_MATRIX34_LP:
        VxMatrix34Copy(&xform->t.mat, mat);
        VxMatrix34LPNormalise(&xform->t.mat, &xform->t.mat);
        break;
    case VX_TRANSFORM_QUAT:
        VxMatrix34ToQuat(&xform->t.quat.q, mat);
        xform->t.quat.t = t;
        break;
    case VX_TRANSFORM_EULER:
        VxMatrix34ToEuler(&xform->t.euler.e, mat);
        xform->t.euler.t = t;
        break;
    case VX_TRANSFORM_LOOK_UP: {
        vx_vector3 *look = &xform->t.look_up.look, *up = &xform->t.look_up.up;
        look->x = -mat->m[2][0];
        look->y = -mat->m[2][1];
        look->z = -mat->m[2][2];
        /* An up vector that is set is kept, even if not perpendicular to the look. */
        if (up->x == 0.0f && up->y == 0.0f && up->z == 0.0f) {
            up->x = 0.0f;
            up->y = 1.0f;
            up->z = 0.0f;
        }
        xform->t.look_up.t = t;
        break;
    }
    case VX_TRANSFORM_TRANSLATION:
        xform->t.translate.t = t;
        break;
    default:
        break;
    }
}

void VxTransformToTransform(vx_transform *dest, const vx_transform *src)
{
    VX_MATH_CHECK(dest != NULL, "Destination transform is NULL");
    VX_MATH_CHECK(src != NULL, "Source transform is NULL");
    if (dest->type == src->type) {
        if (dest != src)
            memcpy(dest, src, sizeof *dest);
        return;
    }
    /* A source of unknown type has no matrix: leave the destination as it was rather
     * than convert whatever a temporary happened to hold. */
    if (src->type > VX_TRANSFORM_MAX)
        return;
    if (dest->type > VX_TRANSFORM_MATRIX34_LP) {
        vx_matrix34 tmp;
        VxTransformToMatrix34(&tmp, src);
        VxMatrix34ToTransform(dest, &tmp);
        return;
    }
    VxTransformToMatrix34(&dest->t.mat, src);
    if (src->type == VX_TRANSFORM_MATRIX34)
        VxMatrix34LPNormalise(&dest->t.mat, &dest->t.mat);
}
