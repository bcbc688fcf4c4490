/*
 * mathint.h -- helpers shared by the maths modules' sources; not part of the interface.
 */
#pragma once

#include <math.h>

#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/math/fixed.h"
#include "vorlex/core/math/vxmathtypes.h"

/* Length below which a vector is taken as having no direction (2^-22). */
#define VX_MATH_NORMALISE_EPSILON 2.384185791015625e-07f

/* A float value truncated toward zero into 32 bits. Values beyond the range saturate by
 * sign and not-a-number gives 0, where a plain conversion would be undefined. */
static inline vx_int32 MathTruncToInt32(double value)
{
    if (value != value)
        return 0;
    if (value >= 2147483648.0)
        return INT32_MAX;
    if (value <= -2147483649.0)
        return INT32_MIN;
    return (vx_int32)value;
}

/* A float value truncated toward zero, kept to its low 16 bits as an angle. */
static inline vx_angle MathTruncToAngle(double value)
{
    if (value != value || value >= 9.2233720368547758e18 || value <= -9.2233720368547758e18)
        return 0;
    return (vx_angle)(vx_uint64)(vx_int64)value;
}

static inline void MathCross(vx_vector3 *out, const vx_vector3 *a, const vx_vector3 *b)
{
    vx_scalar x = a->y * b->z - a->z * b->y;
    vx_scalar y = a->z * b->x - a->x * b->z;
    vx_scalar z = a->x * b->y - a->y * b->x;
    out->x = x;
    out->y = y;
    out->z = z;
}

/* v divided by its length; (1, 0, 0) when the length is not above 2^-22. */
static inline void MathNormaliseOrX(vx_vector3 *out, const vx_vector3 *v)
{
    vx_scalar len = VxFloatSqrt(v->x * v->x + v->y * v->y + v->z * v->z);
    if (len > VX_MATH_NORMALISE_EPSILON) {
        vx_scalar x = v->x / len, y = v->y / len, z = v->z / len;
        out->x = x;
        out->y = y;
        out->z = z;
    } else {
        out->x = 1.0f;
        out->y = 0.0f;
        out->z = 0.0f;
    }
}

/* A pointer or aliasing check reported as a failed assertion whose text is the message,
 * " : " and the condition. */
#define VX_MATH_CHECK(cond, text) VX_ASSERT_MSG(cond, text " : " #cond)
