/*
 * fixed.cpp -- 16.16 fixed point, fixed-point trigonometry and angle conversions.
 */
#include "vorlex/core/math/fixed.h"

#include <math.h>

#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/math/mathint.h"

vx_float VxAngleToRadian(vx_angle angle)
{
    return (vx_float)(angle * VX_ANGLE_TO_RADIAN);
}

vx_angle VxRadianToAngle(double radians)
{
    return MathTruncToAngle(radians * VX_RADIAN_TO_ANGLE);
}

vx_float VxAngleSin(vx_angle angle)
{
    return sinf(VxAngleToRadian(angle));
}

vx_float VxAngleCos(vx_angle angle)
{
    return cosf(VxAngleToRadian(angle));
}

/* Bits 16..47 of the 64-bit product: an arithmetic shift rounds toward minus infinity,
 * and the conversion keeps the low 32 bits. */
static inline vx_fixed ShiftedProduct(vx_fixed a, vx_fixed b)
{
    return (vx_fixed)(((vx_int64)a * (vx_int64)b) >> 16);
}

vx_fixed VxFixedMul(vx_fixed a, vx_fixed b)
{
    return ShiftedProduct(a, b);
}

vx_fixed VxFixedSqr(vx_fixed a)
{
    return ShiftedProduct(a, a);
}

/* The sums wrap in 32 bits (the library is built with two's-complement wrap-around). */
vx_fixed VxFixedSqr2(vx_fixed a, vx_fixed b)
{
    return ShiftedProduct(a, a) + ShiftedProduct(b, b);
}

vx_fixed VxFixedSqr3(vx_fixed a, vx_fixed b, vx_fixed c)
{
    return ShiftedProduct(a, a) + ShiftedProduct(b, b) + ShiftedProduct(c, c);
}

vx_fixed VxFixedSqr4(vx_fixed a, vx_fixed b, vx_fixed c, vx_fixed d)
{
    return ShiftedProduct(a, a) + ShiftedProduct(b, b) + ShiftedProduct(c, c) + ShiftedProduct(d, d);
}

vx_fixed VxFixedDiv(vx_fixed a, vx_fixed b)
{
    /* A zero divisor has no quotient: saturate by the sign of the numerator so that the
     * result is defined and points the right way. */
    if (b == 0)
        return a > 0 ? INT32_MAX : a < 0 ? INT32_MIN : 0;
    vx_float fa = (vx_float)a * (1.0f / 65536.0f);
    vx_float fb = (vx_float)b * (1.0f / 65536.0f);
    vx_float q = fa / fb * 65536.0f;
    return MathTruncToInt32(q);
}

vx_fixed VxFixedSqrt(vx_fixed a)
{
    vx_float f = (vx_float)(a * (1.0 / 65536.0));
    return MathTruncToInt32(VxFloatSqrt(f) * 65536.0);
}

vx_fixed VxFixedPow(vx_fixed a, vx_fixed b)
{
    vx_float fa = (vx_float)(a * (1.0 / 65536.0));
    vx_float fb = (vx_float)(b * (1.0 / 65536.0));
    return MathTruncToInt32(VxFloatPow(fa, fb) * 65536.0);
}

vx_fixed VxFixedSin(vx_angle angle)
{
    return MathTruncToInt32(sinf(VxAngleToRadian(angle)) * 65536.0);
}

vx_fixed VxFixedCos(vx_angle angle)
{
    return MathTruncToInt32(cosf(VxAngleToRadian(angle)) * 65536.0);
}

vx_int32 VxFixedAtan2(vx_fixed y, vx_fixed x)
{
    vx_float fy = (vx_float)y * (1.0f / 65536.0f);
    vx_float fx = (vx_float)x * (1.0f / 65536.0f);
    return MathTruncToInt32((double)atan2f(fy, fx) * VX_RADIAN_TO_ANGLE);
}
