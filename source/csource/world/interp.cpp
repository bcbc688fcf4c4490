/*
 * interp.cpp -- interpolation nodes and transform blending.
 */
#include "source/csource/world/interp.h"

#include <math.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

vx_uint8 InterpEnabled = 1;
vx_uint8 InterpMode = 1;
vx_uint8 InterpRendererFlag = 1;
InterpDebugLineFn *InterpDebugLine = NULL;

static const float kPi = 3.1415927f;
static const float kTwoPi = 6.2831855f;
/* Above this many units per second of velocity change within one tick a move is a jump. */
static const float kTeleportAcceleration = 100.0f;
/* Moves of at most this length never count as jumps. */
static const float kTeleportMinDistance = 0.05f;

void INTERP_ResetSettings(void)
{
    InterpEnabled = 1;
    InterpMode = 1;
    InterpRendererFlag = 1;
    InterpDebugLine = NULL;
}

static InterpVec3 vsub(const InterpVec3 &a, const InterpVec3 &b)
{
    return InterpVec3{a.x - b.x, a.y - b.y, a.z - b.z};
}

static float vlength(const InterpVec3 &v)
{
    return sqrtf(v.x * v.x + v.y * v.y + v.z * v.z);
}

static float wrap1(float a, float b)
{
    float d = fmodf(a - b + kPi, kTwoPi) - kPi;
    if (d < -kPi)
        d += kTwoPi;
    if (fabsf(d) < 1e-5f)
        d = 0.0f;
    return d;
}

InterpVec3 INTERP_WrapAngles(const InterpVec3 *a, const InterpVec3 *b)
{
    return InterpVec3{wrap1(a->x, b->x), wrap1(a->y, b->y), wrap1(a->z, b->z)};
}

void INTERP_SetNode(InterpNode *n, const InterpVec3 *p, const InterpVec3 *r, const InterpVec3 *s, float dt)
{
    InterpVec3 rotation;
    if (InterpEnabled && dt > 0.0f && !n->snap) {
        InterpVec3 move = vsub(*p, n->position);
        InterpVec3 v{move.x / dt, move.y / dt, move.z / dt};
        if (vlength(move) > kTeleportMinDistance) {
            n->teleported = vlength(vsub(v, n->positionVelocity)) / dt > kTeleportAcceleration;
            if (InterpDebugLine) {
                if (n->teleported)
                    InterpDebugLine(&n->position, p, 0xFF0040FFu, 2.0f);
                else
                    InterpDebugLine(&n->position, p, 0xFF00FF40u, 1.0f);
            }
        } else {
            n->teleported = 0;
            if (InterpDebugLine)
                InterpDebugLine(&n->position, p, 0xFF00FF40u, 1.0f);
        }
        InterpVec3 d = INTERP_WrapAngles(r, &n->rotation);
        if (n->teleported)
            rotation = *r;
        else
            rotation = InterpVec3{n->rotation.x + d.x, n->rotation.y + d.y, n->rotation.z + d.z};
        n->positionVelocity = v;
        n->rotationVelocity = InterpVec3{d.x / dt, d.y / dt, d.z / dt};
        n->scaleVelocity = InterpVec3{0.0f, 0.0f, 0.0f};
    } else {
        rotation = *r;
        n->positionVelocity = InterpVec3{0.0f, 0.0f, 0.0f};
        n->rotationVelocity = InterpVec3{0.0f, 0.0f, 0.0f};
        n->scaleVelocity = InterpVec3{0.0f, 0.0f, 0.0f};
        n->snap = 0;
        n->teleported = 1;
    }
    n->prevPosition = n->position;
    n->prevRotation = n->rotation;
    n->prevScale = n->scale;
    n->position = *p;
    n->rotation = rotation;
    n->scale = *s;
}

void INTERP_ResetNode(InterpNode *n)
{
    n->snap = 1;
}

int INTERP_IsTeleported(const InterpNode *n)
{
    return n->teleported;
}

static InterpVec3 blend(const InterpVec3 &prev, const InterpVec3 &cur, float t)
{
    float u = t / INTERP_TICK;
    if (u < 0.0f)
        u = 0.0f;
    if (u > 1.0f)
        u = 1.0f;
    float w = 1.0f - u;
    return InterpVec3{prev.x * w + cur.x * u, prev.y * w + cur.y * u, prev.z * w + cur.z * u};
}

static InterpVec3 extrapolate(const InterpVec3 &cur, const InterpVec3 &vel, float t)
{
    return InterpVec3{cur.x + vel.x * t, cur.y + vel.y * t, cur.z + vel.z * t};
}

InterpVec3 INTERP_GetPosition(const InterpNode *n, float t)
{
    if (n->teleported)
        return n->position;
    if (!InterpMode)
        return extrapolate(n->position, n->positionVelocity, t);
    return blend(n->prevPosition, n->position, t);
}

InterpVec3 INTERP_GetRotation(const InterpNode *n, float t)
{
    if (n->teleported)
        return n->rotation;
    if (!InterpMode)
        return extrapolate(n->rotation, n->rotationVelocity, t);
    return blend(n->prevRotation, n->rotation, t);
}

InterpVec3 INTERP_GetScale(const InterpNode *n, float t)
{
    if (n->teleported || !InterpMode)
        return n->scale;
    return blend(n->prevScale, n->scale, t);
}

InterpQuat INTERP_QuatFromMatrix(const float m[16], const InterpVec3 *scale)
{
    glm::mat4 mat = glm::make_mat4(m);
    glm::mat3 rot(glm::vec3(mat[0]) / scale->x, glm::vec3(mat[1]) / scale->y, glm::vec3(mat[2]) / scale->z);
    glm::quat q = glm::quat_cast(rot);
    return InterpQuat{q.w, q.x, q.y, q.z};
}

static int nearZero(float x, float y)
{
    const float eps = 1.1920929e-07f;
    return fabsf(x) <= eps && fabsf(y) <= eps;
}

InterpVec3 INTERP_EulerFromQuat(const InterpQuat *q)
{
    InterpVec3 e;
    float py = 2.0f * (q->y * q->z + q->w * q->x);
    float px = q->w * q->w - q->x * q->x - q->y * q->y + q->z * q->z;
    e.x = nearZero(px, py) ? 2.0f * atan2f(q->x, q->w) : atan2f(py, px);
    float s = -2.0f * (q->x * q->z - q->w * q->y);
    e.y = asinf(s < -1.0f ? -1.0f : s > 1.0f ? 1.0f : s);
    float ry = 2.0f * (q->x * q->y + q->w * q->z);
    float rx = q->w * q->w + q->x * q->x - q->y * q->y - q->z * q->z;
    e.z = nearZero(rx, ry) ? 0.0f : atan2f(ry, rx);
    return e;
}

/* Translation, Euler angles and scale of a column-major transform. */
struct Decomposed {
    InterpVec3 translation;
    InterpVec3 euler;
    InterpVec3 scale;
};

static Decomposed decompose(const float m[16])
{
    Decomposed d;
    glm::mat4 mat = glm::make_mat4(m);
    d.scale = InterpVec3{glm::length(glm::vec3(mat[0])), glm::length(glm::vec3(mat[1])),
                         glm::length(glm::vec3(mat[2]))};
    InterpQuat q = INTERP_QuatFromMatrix(m, &d.scale);
    d.euler = INTERP_EulerFromQuat(&q);
    d.translation = InterpVec3{mat[3][0], mat[3][1], mat[3][2]};
    return d;
}

/* out = T x R x S, R from Euler angles by half angles. */
static void compose(float out[16], const InterpVec3 &t, const InterpVec3 &e, const InterpVec3 &s)
{
    glm::quat q(glm::vec3(e.x, e.y, e.z));
    glm::mat4 m = glm::translate(glm::mat4(1.0f), glm::vec3(t.x, t.y, t.z)) * glm::mat4_cast(q) *
                  glm::scale(glm::mat4(1.0f), glm::vec3(s.x, s.y, s.z));
    const float *p = glm::value_ptr(m);
    for (int i = 0; i < 16; i++)
        out[i] = p[i];
}

static InterpVec3 lerp3(const InterpVec3 &a, const InterpVec3 &b, float t)
{
    float w = 1.0f - t;
    return InterpVec3{w * a.x + t * b.x, w * a.y + t * b.y, w * a.z + t * b.z};
}

void INTERP_BlendMatrices(float out[16], const float a[16], const float b[16], float t)
{
    Decomposed da = decompose(a);
    Decomposed db = decompose(b);
    InterpVec3 d = INTERP_WrapAngles(&db.euler, &da.euler);
    InterpVec3 e{da.euler.x + t * d.x, da.euler.y + t * d.y, da.euler.z + t * d.z};
    compose(out, lerp3(da.translation, db.translation, t), e, lerp3(da.scale, db.scale, t));
}

void INTERP_DiffMatrices(const float a[16], const float b[16], InterpVec3 *position, InterpVec3 *rotation,
                         InterpVec3 *scale)
{
    Decomposed da = decompose(a);
    Decomposed db = decompose(b);
    *position = vsub(da.translation, db.translation);
    *rotation = INTERP_WrapAngles(&da.euler, &db.euler);
    *scale = vsub(da.scale, db.scale);
}

void INTERP_BlendHalf(float out[16], const float a[16], const float b[16])
{
    Decomposed da = decompose(a);
    Decomposed db = decompose(b);
    InterpVec3 e{(da.euler.x + db.euler.x) * 0.5f, (da.euler.y + db.euler.y) * 0.5f,
                 (da.euler.z + db.euler.z) * 0.5f};
    compose(out, da.translation, e, da.scale);
}
