/*
 * vxmathtypes.h -- the maths records the whole library shares: scalars, vectors, bounds,
 * the 2x3, 3x4 and 4x4 matrices, quaternions, Euler angles and the actor transform.
 *
 * Conventions of every maths module:
 *  - Scalars are 32-bit IEEE floats; angles are unsigned 16-bit, 65536 to a turn.
 *  - Vectors are row vectors multiplied on the left: p' = p x M. In a product A x B the
 *    transform A acts first and B second.
 *  - Results are written through the first argument; records are owned by the caller.
 *
 * Vectors and quaternions can be read by name (x, y, z, w) or by index (v[0..3]); both
 * views share the same storage, so the data-file templates can address members either
 * way.
 */
#pragma once

#include "vorlex/core/fw/vxtypes.h"

typedef float vx_scalar;
typedef vx_scalar vx_fraction;  /* -1 .. 1, stored as a float */
typedef vx_scalar vx_ufraction; /* 0 .. 1, stored as a float */

/* Component indices for the v[] view. */
enum { VX_X = 0, VX_Y = 1, VX_Z = 2, VX_W = 3 };

typedef struct vx_vector2 {
    union {
        struct {
            vx_scalar x, y;
        };
        vx_scalar v[2];
    };
} vx_vector2;

typedef struct vx_vector3 {
    union {
        struct {
            vx_scalar x, y, z;
        };
        vx_scalar v[3];
    };
} vx_vector3;

typedef struct vx_vector4 {
    union {
        struct {
            vx_scalar x, y, z, w;
        };
        vx_scalar v[4];
    };
} vx_vector4;

/* Vectors of fractions (unit normals and the like): floats in memory, like the others. */
typedef vx_vector2 vx_fvector2;
typedef vx_vector3 vx_fvector3;
typedef vx_vector4 vx_fvector4;

/* An axis-aligned box. */
typedef struct vx_bounds3 {
    vx_vector3 min;
    vx_vector3 max;
} vx_bounds3;

/* 2-D affine matrix: rows 0 and 1 are the images of the x and y axes, row 2 the
 * translation. */
typedef struct vx_matrix23 {
    vx_scalar m[3][2];
} vx_matrix23;

/* 3-D affine matrix: rows 0 to 2 are the images of the x, y and z axes, row 3 the
 * translation. */
typedef struct vx_matrix34 {
    vx_scalar m[4][3];
} vx_matrix34;

/* Projective matrix: a point is the row vector (x, y, z, 1); row 3 holds the translation
 * and the projective terms. */
typedef struct vx_matrix4 {
    vx_scalar m[4][4];
} vx_matrix4;

/* Quaternion; w is the scalar part. */
typedef struct vx_quat {
    union {
        struct {
            vx_scalar x, y, z, w;
        };
        vx_scalar v[4];
    };
} vx_quat;

/* Euler angles: three angles and the order code that says how they combine.
 * Order code bits: 0-1 the first axis (0 x, 1 y, 2 z), 2 odd parity, 3 repeated first
 * axis, 4 rotating frame (without it the frame is static). */
typedef struct vx_euler {
    vx_angle a;
    vx_angle b;
    vx_angle c;
    vx_uint8 order;
} vx_euler;

enum {
    VX_EULER_XYZ_S = 0,
    VX_EULER_YZX_S = 1,
    VX_EULER_ZXY_S = 2,
    VX_EULER_XZY_S = 4,
    VX_EULER_YXZ_S = 5,
    VX_EULER_ZYX_S = 6,
    VX_EULER_XYX_S = 8,
    VX_EULER_YZY_S = 9,
    VX_EULER_ZXZ_S = 10,
    VX_EULER_XZX_S = 12,
    VX_EULER_YXY_S = 13,
    VX_EULER_ZYZ_S = 14,
    VX_EULER_ZYX_R = 16,
    VX_EULER_XZY_R = 17,
    VX_EULER_YXZ_R = 18,
    VX_EULER_YZX_R = 20,
    VX_EULER_ZXY_R = 21,
    VX_EULER_XYZ_R = 22,
    VX_EULER_XYX_R = 24,
    VX_EULER_YZY_R = 25,
    VX_EULER_ZXZ_R = 26,
    VX_EULER_XZX_R = 28,
    VX_EULER_YXY_R = 29,
    VX_EULER_ZYZ_R = 30,
};

/* Bits of an Euler order code. */
#define VX_EULER_FIRST_AXIS_MASK 0x03
#define VX_EULER_PARITY_ODD 0x04
#define VX_EULER_REPEAT 0x08
#define VX_EULER_FRAME_ROTATING 0x10

/* Kinds of actor transform. */
enum {
    VX_TRANSFORM_MATRIX34 = 0,
    VX_TRANSFORM_MATRIX34_LP = 1, /* kept orthonormal: rotation and translation only */
    VX_TRANSFORM_QUAT = 2,
    VX_TRANSFORM_EULER = 3,
    VX_TRANSFORM_LOOK_UP = 4,
    VX_TRANSFORM_TRANSLATION = 5,
    VX_TRANSFORM_IDENTITY = 6,
    VX_TRANSFORM_MAX = VX_TRANSFORM_IDENTITY,
};

/* An actor's placement. The union's members are padded so that every member's
 * translation `t` lies on row 3 of `t.mat`: a transform's translation survives a change
 * of its type. */
typedef struct vx_transform {
    vx_uint16 type;
    union {
        vx_matrix34 mat;
        struct {
            vx_quat q;
            vx_scalar _pad[5];
            vx_vector3 t;
        } quat;
        struct {
            vx_euler e;
            vx_scalar _pad[7];
            vx_vector3 t;
        } euler;
        struct {
            vx_vector3 look;
            vx_vector3 up;
            vx_scalar _pad[3];
            vx_vector3 t;
        } look_up;
        struct {
            vx_scalar _pad[9];
            vx_vector3 t;
        } translate;
    } t;
} vx_transform;

static_assert(sizeof(vx_vector3) == 12 && sizeof(vx_vector4) == 16 && sizeof(vx_quat) == 16,
              "vectors are packed floats");
static_assert(sizeof(vx_euler) == 8, "Euler record is 8 bytes");
static_assert(sizeof(vx_matrix34) == 48 && sizeof(vx_matrix4) == 64 && sizeof(vx_matrix23) == 24,
              "matrices are packed floats");
static_assert(offsetof(vx_transform, t.quat.t) == offsetof(vx_transform, t.mat.m[3]) &&
                  offsetof(vx_transform, t.euler.t) == offsetof(vx_transform, t.mat.m[3]) &&
                  offsetof(vx_transform, t.look_up.t) == offsetof(vx_transform, t.mat.m[3]) &&
                  offsetof(vx_transform, t.translate.t) == offsetof(vx_transform, t.mat.m[3]),
              "every transform's translation shares row 3 of the matrix");
