/*
 * fixed.h -- 16.16 fixed point and 16-bit angles.
 *
 * The library's fixed-point helpers (products, sums of squares, quotient, square root,
 * power), the fixed-point sine, cosine and arc tangent of 16-bit angles, and the angle
 * conversions every maths module uses. The game's own 20.12 layer is built on these, so
 * their roundings and truncations are part of the contract.
 *
 * Conversions: an angle becomes radians as angle x VX_ANGLE_TO_RADIAN in double
 * precision, rounded to float; radians become an angle as x VX_RADIAN_TO_ANGLE in double
 * precision, truncated toward zero, keeping the low 16 bits. (Both constants are derived
 * from the float nearest pi.)
 *
 * Out-of-range results: where a float result cannot be held in 32 bits, the conversion
 * saturates -- INT32_MAX for values above the range or +infinity, INT32_MIN for values
 * below it or -infinity, 0 for not-a-number. In particular VxFixedDiv(a, 0) is
 * 0x7fffffff for a > 0, INT32_MIN for a < 0 and 0 for a = 0, and the square root of a
 * negative value is 0.
 *
 * Platform services: the C maths library (sinf, cosf, atan2f) and the library's float
 * wrappers VxFloatSqrt and VxFloatPow.
 */
#pragma once

#include "vorlex/core/fw/vxtypes.h"
#include "vorlex/core/math/vxmathtypes.h"

#define VX_ANGLE_TO_RADIAN 9.58738019107841e-05 /* 2 pi / 65536 */
#define VX_RADIAN_TO_ANGLE 10430.37806021874    /* 65536 / 2 pi */

/* Angle conversions. */
vx_float VxAngleToRadian(vx_angle angle);           /* angle x 2pi/65536 in double, rounded to float */
vx_angle VxRadianToAngle(double radians);           /* radians x 65536/2pi, truncated, low 16 bits */
vx_float VxAngleSin(vx_angle angle);                /* sinf of the angle in radians */
vx_float VxAngleCos(vx_angle angle);                /* cosf of the angle in radians */

/* Products and squares. */
vx_fixed VxFixedMul(vx_fixed a, vx_fixed b);                         /* a x b / 65536, rounded toward minus infinity, wrapped */
vx_fixed VxFixedSqr(vx_fixed a);                                     /* VxFixedMul(a, a) */
vx_fixed VxFixedSqr2(vx_fixed a, vx_fixed b);                        /* sum of the squares, each shifted before the sum */
vx_fixed VxFixedSqr3(vx_fixed a, vx_fixed b, vx_fixed c);            /* the same for three */
vx_fixed VxFixedSqr4(vx_fixed a, vx_fixed b, vx_fixed c, vx_fixed d); /* the same for four */

/* Float-based operations, truncated toward zero. */
vx_fixed VxFixedDiv(vx_fixed a, vx_fixed b); /* a / b in single precision; a divisor of 0 saturates by sign */
vx_fixed VxFixedSqrt(vx_fixed a);            /* square root; 0 for a negative value */
vx_fixed VxFixedPow(vx_fixed a, vx_fixed b); /* a to the power b */

/* Trigonometry of 16-bit angles, 65536 = 1.0. */
vx_fixed VxFixedSin(vx_angle angle);          /* sinf x 65536, truncated */
vx_fixed VxFixedCos(vx_angle angle);          /* cosf x 65536, truncated */
vx_int32 VxFixedAtan2(vx_fixed y, vx_fixed x); /* angle of (x, y), -32767..32767; keep the low 16 bits as a vx_angle */
