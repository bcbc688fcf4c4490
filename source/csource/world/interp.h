/*
 * interp.h -- interpolation nodes: game states pushed at the fixed 30 Hz tick and
 * sampled at the display rate.
 *
 * Every drawn moving thing keeps an InterpNode. Each tick stores the new position,
 * rotation (Euler angles in radians, kept continuous past plus or minus pi) and scale;
 * each frame asks for the state at the time elapsed since that tick. A jump (a change
 * of velocity of more than 100 units per second within one tick) marks the node
 * teleported, and the getters then show the new state at once instead of sliding.
 * The module also blends two 4x4 transforms (column-major, column 3 the translation)
 * for the renderer's draw items.
 *
 * Platform services: the renderer's debug-line drawing (InterpDebugLine, optional).
 * Game thread only.
 */
#pragma once

#include "vorlex/core/fw/vxtypes.h"

typedef struct InterpVec3 {
    float x, y, z;
} InterpVec3;

typedef struct InterpQuat {
    float w, x, y, z;
} InterpQuat;

typedef struct InterpNode {
    InterpVec3 prevPosition;
    InterpVec3 position;
    InterpVec3 positionVelocity;
    InterpVec3 prevRotation;
    InterpVec3 rotation;
    InterpVec3 rotationVelocity;
    InterpVec3 prevScale;
    InterpVec3 scale;
    InterpVec3 scaleVelocity;
    vx_uint8 snap;       /* 1: the next update must not interpolate */
    vx_uint8 teleported; /* 1: the last update was a jump */
} InterpNode;

/* The tick length: 1/30 s as a float. */
#define INTERP_TICK 0.033333335f

/* Settings, 1 at start: blending on; 1 blend previous-to-current, 0 extrapolate
 * from current with velocity; a flag read by the renderer. */
extern vx_uint8 InterpEnabled;
extern vx_uint8 InterpMode;
extern vx_uint8 InterpRendererFlag;

/* Debug lines: drawn from the old to the new position on every update while set. */
typedef void InterpDebugLineFn(const InterpVec3 *from, const InterpVec3 *to, vx_uint32 colour, float width);
extern InterpDebugLineFn *InterpDebugLine;

/* Puts the settings back to their start values and removes the debug-line hook. */
void INTERP_ResetSettings(void);

/* Stores one tick's state; dt is the tick length. */
void INTERP_SetNode(InterpNode *node, const InterpVec3 *position, const InterpVec3 *rotation,
                    const InterpVec3 *scale, float dt);
/* Makes the next update take its state without blending (created, hidden, moved). */
void INTERP_ResetNode(InterpNode *node);
/* The state at t seconds after the last tick. */
InterpVec3 INTERP_GetPosition(const InterpNode *node, float t);
InterpVec3 INTERP_GetRotation(const InterpNode *node, float t);
InterpVec3 INTERP_GetScale(const InterpNode *node, float t);
/* 1 when the last update was a jump. */
int INTERP_IsTeleported(const InterpNode *node);

/* Per component, the difference a - b wrapped into -pi..pi (0 below 1e-5 in size). */
InterpVec3 INTERP_WrapAngles(const InterpVec3 *a, const InterpVec3 *b);
/* out = the blend of the transforms A (t = 0) and B (t = 1): translation and scale
 * linear, Euler angles along the shorter way. Matrices are column-major float[16]. */
void INTERP_BlendMatrices(float out[16], const float a[16], const float b[16], float t);
/* The rotation of a transform whose axis columns are divided by scale. */
InterpQuat INTERP_QuatFromMatrix(const float m[16], const InterpVec3 *scale);
/* Euler angles (pitch, yaw, roll) of a quaternion. */
InterpVec3 INTERP_EulerFromQuat(const InterpQuat *q);
/* Differences A - B of translation, Euler angles (wrapped) and scale. */
void INTERP_DiffMatrices(const float a[16], const float b[16], InterpVec3 *position, InterpVec3 *rotation,
                         InterpVec3 *scale);
/* out = a transform with A's translation and scale and the mean of A's and B's angles. */
void INTERP_BlendHalf(float out[16], const float a[16], const float b[16]);
