/*
 * gamemath.h -- the game world's integer maths: 20.12 fixed-point lengths, 12-bit
 * angles, rotation matrices of 16-bit entries acting on column vectors.
 *
 * Lengths and positions are signed 32-bit with 12 fraction bits (4096 is one world
 * unit, one map grid step; y grows upward). Angles hold 4096 to a turn in a u16 and
 * only their low 12 bits count. Sines, cosines and matrix entries are i16 with 4096
 * as 1.0. Every product rounds toward minus infinity; overflow wraps.
 *
 * Built on the Vorlex 16.16 fixed-point functions: 20.12 values go in shifted left by
 * 4 and results come back shifted right by 4.
 *
 * Platform services: the game camera's pose (CameraState of the legacy camera) for
 * the two camera-relative functions, the debugger break of the diagnostics.
 * Game thread only: the matrix builders and products use static scratch matrices.
 */
#pragma once

#include "vorlex/core/fw/vxtypes.h"

/* Nine i16 entries row after row, 4096 = 1.0; v'[i] = sum over j of m[i][j] v[j]. */
typedef struct MATH_Matrix {
    vx_int16 m[3][3];
} MATH_Matrix;

/* A rotation matrix and a 20.12 translation (game objects, map pieces). */
typedef struct MATH_Transform {
    MATH_Matrix m;
    vx_int32 t[3];
} MATH_Transform;

/* A 24-byte animation-frame record: a matrix and a point (three i16 at bytes 18..23). */
typedef struct MATH_AnimFrame {
    MATH_Matrix m;
    vx_int16 point[3];
} MATH_AnimFrame;

/* Three 12-bit angles then a 20.12 position: the query point of collision and the
 * pose of a game object. */
typedef struct MATH_PosBlock {
    vx_uint16 angle[3];
    vx_int32 pos[3];
} MATH_PosBlock;

static_assert(sizeof(MATH_Matrix) == 18, "MATH_Matrix is 18 bytes");
static_assert(sizeof(MATH_Transform) == 32, "MATH_Transform is 32 bytes");
static_assert(sizeof(MATH_AnimFrame) == 24, "animation frame records are 24 bytes");

/* Where MATH_CameraDistanceXZ and MATH_CameraRangeAngle find the game camera: its
 * 12-bit yaw and its position (three i32). The legacy camera points these at its pose
 * once; until then they read a camera at the origin looking along +z. */
void MATH_SetCameraSource(const vx_uint16 *yaw, const vx_int32 *position);

/* Sine and cosine of a 12-bit angle, 4096 = 1.0, rounded toward minus infinity. */
vx_int16 MATH_Sin(vx_int32 angle);
vx_int16 MATH_Cos(vx_int32 angle);
/* Angle 0..4095 of the vector whose sine part is a and cosine part is b. */
vx_int32 MATH_Atan2(vx_int32 a, vx_int32 b);
/* 20.12 square root of a 20.12 value (below 2^27). */
vx_int32 MATH_Sqrt(vx_int32 a);
/* 16.16 product and quotient. */
vx_int32 MATH_MulFixed16(vx_int32 a, vx_int32 b);
vx_int32 MATH_DivFixed16(vx_int32 a, vx_int32 b);
/* out[i] = v[i]^2 / 4096 rounded down. */
void MATH_SquareVector(const vx_int32 v[3], vx_int32 out[3]);
/* MATH_Sqrt of the sum of MATH_SquareVector of (dx, dy, dz), the sum wrapping. */
vx_int32 MATH_Length(vx_int32 dx, vx_int32 dy, vx_int32 dz);

/* A = A x B; B = A x B; C = A x B. The destination may be an operand. */
void MATH_MulMatrix(MATH_Matrix *a, const MATH_Matrix *b);
void MATH_MulMatrixRight(const MATH_Matrix *a, MATH_Matrix *b);
void MATH_MulMatrixTo(const MATH_Matrix *a, const MATH_Matrix *b, MATH_Matrix *c);
/* out = Ry(y) x Rx(x) x Rz(z): game objects and map pieces. */
void MATH_RotMatrixYXZ(const vx_uint16 angles[3], MATH_Matrix *out);
/* MATH_ApplyMatrix of MATH_RotMatrixYXZ(angles) to (0, 0, d), to the bit: the direction
 * a game object faces, d long. */
void MATH_ForwardYXZ(const vx_uint16 angles[3], vx_int32 d, vx_int32 out[3]);
/* out = Rx(x) x Ry(y) x Rz'(z): the legacy camera. */
void MATH_RotMatrixXYZ(const vx_uint16 angles[3], MATH_Matrix *out);
/* out = M v, each term rounded toward minus infinity; components within 2^27. */
void MATH_ApplyMatrix(const MATH_Matrix *m, const vx_int32 v[3], vx_int32 out[3]);
void MATH_ApplyMatrixShort(const MATH_Matrix *m, const vx_int16 v[3], vx_int32 out[3]);
/* out = M point + t. */
void MATH_TransformPoint(const MATH_Transform *t, const vx_int16 point[3], vx_int32 out[3]);
/* out = M (the frame's point) + t. */
void MATH_TransformAnimPoint(const MATH_Transform *t, const MATH_AnimFrame *frame, vx_int32 out[3]);

/* Distances between positions (also stored through out, which may be null). */
vx_int32 MATH_Distance(const MATH_PosBlock *a, const MATH_PosBlock *b, vx_int32 *out);
vx_int32 MATH_DistanceXZ(const MATH_PosBlock *a, const MATH_PosBlock *b, vx_int32 *out);
/* True when every axis differs by at most r and the squared distance is below r*r/4096. */
int MATH_InRange(const MATH_PosBlock *a, const MATH_PosBlock *b, vx_int32 r);
/* Heading from b to a, 0..4095 (also stored through out). */
vx_int32 MATH_AngleTo(const MATH_PosBlock *a, const MATH_PosBlock *b, vx_int32 *out);
/* Heading and pitch from b to a; returns the pitch. */
vx_int32 MATH_AnglesTo(const MATH_PosBlock *a, const MATH_PosBlock *b, vx_int32 *yaw, vx_int32 *pitch);
vx_int32 MATH_VecDistance(const vx_int32 a[3], const vx_int32 b[3], vx_int32 *out);
vx_int32 MATH_VecDistanceXZ(const vx_int32 a[3], const vx_int32 b[3], vx_int32 *out);
/* True when the horizontal distance exceeds 64. */
int MATH_FartherThan64XZ(const vx_int32 a[3], const vx_int32 b[3]);
/* 0 within 8, 1 within 1024, else 2. */
int MATH_DistanceClass(const vx_int32 a[3], const vx_int32 b[3]);
/* Horizontal distance from the camera and heading from it; returns the heading. */
vx_int32 MATH_CameraDistanceXZ(const MATH_PosBlock *p, vx_int32 *distance, vx_int32 *angle);
/* Range (with x and z halved) and angle relative to the camera's yaw; returns the angle. */
vx_int32 MATH_CameraRangeAngle(const MATH_PosBlock *p, vx_int32 *range, vx_int32 *angle);

/* A point's offset (dx, dz) from a piece turned into the frame of a piece of yaw a,
 * and back again. */
void MATH_ToPieceLocal(vx_int32 dx, vx_int32 dz, vx_int32 yaw, vx_int32 *lx, vx_int32 *lz);
void MATH_FromPieceLocal(vx_int32 lx, vx_int32 lz, vx_int32 yaw, vx_int32 *wx, vx_int32 *wz);

/* Breaks into an attached debugger; returns at once without one. */
void DEBUG_Break(void);
