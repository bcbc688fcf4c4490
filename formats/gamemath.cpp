/*
 * gamemath.cpp -- 20.12 fixed point, 12-bit angles and i16 rotation matrices on top
 * of the Vorlex 16.16 functions. The library is built with wrap-around signed
 * arithmetic, which the products and sums here rely on.
 */
#include "formats/gamemath.h"

#include <math.h>

#include <atomic>

#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/math/fixed.h"
#include "vorlex/core/math/mathint.h"

static const vx_uint16 kNoYaw = 0;
static const vx_int32 kNoPosition[3] = {0, 0, 0};
static const vx_uint16 *g_cameraYaw = &kNoYaw;
static const vx_int32 *g_cameraPos = kNoPosition;

void MATH_SetCameraSource(const vx_uint16 *yaw, const vx_int32 *position)
{
    g_cameraYaw = yaw ? yaw : &kNoYaw;
    g_cameraPos = position ? position : kNoPosition;
}

/* A 12-bit angle as a 16-bit one. */
static vx_angle toAngle16(vx_int32 angle)
{
    return (vx_angle)(angle * 16);
}

/* 20.12 into 16.16 in 32 bits. */
static vx_int32 up4(vx_int32 v)
{
    return (vx_int32)((vx_uint32)v << 4);
}

/* Sines and cosines of the 4096 angles, each worked out once by the Vorlex functions it
 * stands for (so the tables hold exactly what they return), on first use. An angle's sine
 * and cosine sit side by side: a rotation reads both, from one cache line. */
struct SinCos {
    vx_int16 sin, cos;
};
struct TrigTables {
    SinCos at[4096];
};

static TrigTables buildTrigTables(void)
{
    TrigTables t;
    for (vx_int32 a = 0; a < 4096; a++) {
        t.at[a].sin = (vx_int16)(VxFixedSin(toAngle16(a)) >> 4);
        t.at[a].cos = (vx_int16)(VxFixedCos(toAngle16(a)) >> 4);
    }
    return t;
}

/* The tables once built: trig() is inlined into every rotation and move of every strat
 * each tick, so its usual path is one load, and the thread-safe first build sits out of
 * line where its registers and calls do not weigh on the callers. */
static std::atomic<const TrigTables *> s_trigBuilt;

__attribute__((noinline)) static const TrigTables &trigFirstUse(void)
{
    static const TrigTables tables = buildTrigTables();
    s_trigBuilt.store(&tables, std::memory_order_release);
    return tables;
}

static inline const TrigTables &trig(void)
{
    const TrigTables *t = s_trigBuilt.load(std::memory_order_acquire);
    return __builtin_expect(t != NULL, 1) ? *t : trigFirstUse();
}

/* Only the low 12 bits of an angle count (toAngle16 drops the rest). */
vx_int16 MATH_Sin(vx_int32 angle)
{
    return trig().at[angle & 0xfff].sin;
}

vx_int16 MATH_Cos(vx_int32 angle)
{
    return trig().at[angle & 0xfff].cos;
}

vx_int32 MATH_Atan2(vx_int32 a, vx_int32 b)
{
    return (vx_uint16)VxFixedAtan2(a, b) >> 4;
}

/* VxFixedSqrt worked out here as it works it out (the float root of the 16.16 value, back
 * to 16.16), so that the distances every strat takes each tick make no calls. */
static inline vx_int32 sqrt16(vx_int32 a)
{
    vx_float f = (vx_float)(a * (1.0 / 65536.0));
    return MathTruncToInt32(sqrtf(f) * 65536.0);
}

vx_int32 MATH_Sqrt(vx_int32 a)
{
    return sqrt16(up4(a)) >> 4;
}

vx_int32 MATH_MulFixed16(vx_int32 a, vx_int32 b)
{
    return VxFixedMul(a, b);
}

vx_int32 MATH_DivFixed16(vx_int32 a, vx_int32 b)
{
    return VxFixedDiv(a, b);
}

/* VxFixedSqr of the 16.16 form, back in 20.12: bits 16..47 of the 64-bit square, then
 * the floor shift. Inline: every strat's distance to the player squares three. */
static inline vx_int32 square(vx_int32 v)
{
    const vx_int64 f = (vx_int64)up4(v);
    return (vx_int32)((f * f) >> 16) >> 4;
}

void MATH_SquareVector(const vx_int32 v[3], vx_int32 out[3])
{
    for (int i = 0; i < 3; i++)
        out[i] = square(v[i]);
}

vx_int32 MATH_Length(vx_int32 dx, vx_int32 dy, vx_int32 dz)
{
    return sqrt16(up4(square(dx) + square(dy) + square(dz))) >> 4;
}

/* p x q / 4096 rounded toward minus infinity: VxFixedMul of the 16.16 forms, written out
 * here so that the hot paths do not call out for each product. */
static inline vx_int32 term(vx_int32 p, vx_int32 q)
{
    return (vx_int32)(((vx_int64)up4(p) * (vx_int64)up4(q)) >> 16) >> 4;
}

/* term for two i16 entries: their product fits 31 bits and the two floor shifts of term
 * make one, so it is the plain product shifted. */
static inline vx_int32 term16(vx_int16 p, vx_int16 q)
{
    return ((vx_int32)p * (vx_int32)q) >> 12;
}

static MATH_Matrix g_product;

/* g_product = A x B with a wrapping 16-bit accumulator per entry. */
static void product(const MATH_Matrix *a, const MATH_Matrix *b)
{
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            vx_int16 acc = 0;
            for (int k = 0; k < 3; k++)
                acc = (vx_int16)(acc + term(a->m[i][k], b->m[k][j]));
            g_product.m[i][j] = acc;
        }
}

void MATH_MulMatrix(MATH_Matrix *a, const MATH_Matrix *b)
{
    product(a, b);
    *a = g_product;
}

void MATH_MulMatrixRight(const MATH_Matrix *a, MATH_Matrix *b)
{
    product(a, b);
    *b = g_product;
}

void MATH_MulMatrixTo(const MATH_Matrix *a, const MATH_Matrix *b, MATH_Matrix *c)
{
    product(a, b);
    *c = g_product;
}

static void identity(MATH_Matrix *m)
{
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            m->m[i][j] = i == j ? 4096 : 0;
}

static void rotX(MATH_Matrix *m, vx_int32 angle)
{
    vx_int16 c = MATH_Cos(angle), s = MATH_Sin(angle);
    identity(m);
    m->m[1][1] = c;
    m->m[1][2] = (vx_int16)-s;
    m->m[2][1] = s;
    m->m[2][2] = c;
}

static void rotY(MATH_Matrix *m, vx_int32 angle)
{
    vx_int16 c = MATH_Cos(angle), s = MATH_Sin(angle);
    identity(m);
    m->m[0][0] = c;
    m->m[0][2] = s;
    m->m[2][0] = (vx_int16)-s;
    m->m[2][2] = c;
}

/* sign 1: rows (c, s, 0), (-s, c, 0); sign -1: rows (c, -s, 0), (s, c, 0). */
static void rotZ(MATH_Matrix *m, vx_int32 angle, int sign)
{
    vx_int16 c = MATH_Cos(angle), s = MATH_Sin(angle);
    identity(m);
    m->m[0][0] = c;
    m->m[0][1] = (vx_int16)(sign * s);
    m->m[1][0] = (vx_int16)(-sign * s);
    m->m[1][1] = c;
}

/* Ry(y) x Rx(x) x Rz(z) with the products of the factors' zeros and 4096s (which term
 * leaves unchanged) taken out: the same i16 entries as the full product. Ry x Rx is
 *   (cy, sy sx, sy cx), (0, cx, -sx), (-sy, cy sx, cy cx),
 * each product wrapped to 16 bits; Rz's rows (c, s, 0), (-s, c, 0), (0, 0, 4096) then mix
 * the first two columns and leave the last. Written out entry by entry: every strat
 * whose rotation changed rebuilds its matrix each tick. */
void MATH_RotMatrixYXZ(const vx_uint16 angles[3], MATH_Matrix *out)
{
    const TrigTables &t = trig();
    const vx_int16 cx = t.at[angles[0] & 0xfff].cos, sx = t.at[angles[0] & 0xfff].sin;
    const vx_int16 cy = t.at[angles[1] & 0xfff].cos, sy = t.at[angles[1] & 0xfff].sin;
    const vx_int16 cz = t.at[angles[2] & 0xfff].cos, sz = t.at[angles[2] & 0xfff].sin;
    const vx_int16 nsz = (vx_int16)-sz;
    const vx_int16 a01 = (vx_int16)term16(sy, sx), a21 = (vx_int16)term16(cy, sx);
    out->m[0][0] = (vx_int16)(term16(cy, cz) + term16(a01, nsz));
    out->m[0][1] = (vx_int16)(term16(cy, sz) + term16(a01, cz));
    out->m[0][2] = (vx_int16)term16(sy, cx);
    out->m[1][0] = (vx_int16)term16(cx, nsz);
    out->m[1][1] = (vx_int16)term16(cx, cz);
    out->m[1][2] = (vx_int16)-sx;
    out->m[2][0] = (vx_int16)(term16((vx_int16)-sy, cz) + term16(a21, nsz));
    out->m[2][1] = (vx_int16)(term16((vx_int16)-sy, sz) + term16(a21, cz));
    out->m[2][2] = (vx_int16)term16(cy, cx);
}

void MATH_ForwardYXZ(const vx_uint16 angles[3], vx_int32 d, vx_int32 out[3])
{
    /* M (0, 0, d) is d times M's last column, which Rz leaves as it is in Ry x Rx. */
    const TrigTables &t = trig();
    const vx_int16 cx = t.at[angles[0] & 0xfff].cos, sx = t.at[angles[0] & 0xfff].sin;
    const vx_int16 cy = t.at[angles[1] & 0xfff].cos, sy = t.at[angles[1] & 0xfff].sin;
    out[0] = term((vx_int16)term16(sy, cx), d);
    out[1] = term((vx_int16)-sx, d);
    out[2] = term((vx_int16)term16(cy, cx), d);
}

void MATH_RotMatrixXYZ(const vx_uint16 angles[3], MATH_Matrix *out)
{
    static MATH_Matrix rx, ry, rz;
    rotX(&rx, angles[0]);
    rotY(&ry, angles[1]);
    rotZ(&rz, angles[2], -1);
    MATH_MulMatrix(&rx, &ry);
    MATH_MulMatrix(&rx, &rz);
    *out = rx;
}

void MATH_ApplyMatrix(const MATH_Matrix *m, const vx_int32 v[3], vx_int32 out[3])
{
    vx_int32 r[3];
    for (int i = 0; i < 3; i++)
        r[i] = term(m->m[i][0], v[0]) + term(m->m[i][1], v[1]) + term(m->m[i][2], v[2]);
    for (int i = 0; i < 3; i++)
        out[i] = r[i];
}

void MATH_ApplyMatrixShort(const MATH_Matrix *m, const vx_int16 v[3], vx_int32 out[3])
{
    const vx_int32 w[3] = {v[0], v[1], v[2]};
    MATH_ApplyMatrix(m, w, out);
}

void MATH_TransformPoint(const MATH_Transform *t, const vx_int16 point[3], vx_int32 out[3])
{
    MATH_ApplyMatrixShort(&t->m, point, out);
    for (int i = 0; i < 3; i++)
        out[i] += t->t[i];
}

void MATH_TransformAnimPoint(const MATH_Transform *t, const MATH_AnimFrame *frame, vx_int32 out[3])
{
    const vx_int32 p[3] = {frame->point[0], frame->point[1], frame->point[2]};
    MATH_ApplyMatrix(&t->m, p, out);
    for (int i = 0; i < 3; i++)
        out[i] += t->t[i];
}

/* MATH_Sqrt of the summed squares of a - b (y taken as 0 when withY is 0). */
static vx_int32 distance(const vx_int32 a[3], const vx_int32 b[3], int withY)
{
    return MATH_Length(a[0] - b[0], withY ? a[1] - b[1] : 0, a[2] - b[2]);
}

static vx_int32 store(vx_int32 value, vx_int32 *out)
{
    if (out)
        *out = value;
    return value;
}

vx_int32 MATH_Distance(const MATH_PosBlock *a, const MATH_PosBlock *b, vx_int32 *out)
{
    return store(distance(a->pos, b->pos, 1), out);
}

vx_int32 MATH_DistanceXZ(const MATH_PosBlock *a, const MATH_PosBlock *b, vx_int32 *out)
{
    return store(distance(a->pos, b->pos, 0), out);
}

int MATH_InRange(const MATH_PosBlock *a, const MATH_PosBlock *b, vx_int32 r)
{
    vx_int32 d[3];
    for (int i = 0; i < 3; i++) {
        d[i] = a->pos[i] - b->pos[i];
        if (d[i] > r || d[i] < -r)
            return 0;
    }
    vx_int32 sq[3];
    MATH_SquareVector(d, sq);
    return (vx_uint32)(sq[0] + sq[1] + sq[2]) < (vx_uint32)(r * r) / 4096u;
}

vx_int32 MATH_AngleTo(const MATH_PosBlock *a, const MATH_PosBlock *b, vx_int32 *out)
{
    return store(MATH_Atan2(a->pos[0] - b->pos[0], a->pos[2] - b->pos[2]) & 0xfff, out);
}

vx_int32 MATH_AnglesTo(const MATH_PosBlock *a, const MATH_PosBlock *b, vx_int32 *yaw, vx_int32 *pitch)
{
    MATH_AngleTo(a, b, yaw);
    vx_int32 horizontal = distance(a->pos, b->pos, 0);
    return store(MATH_Atan2(a->pos[1] - b->pos[1], horizontal) & 0xfff, pitch);
}

vx_int32 MATH_VecDistance(const vx_int32 a[3], const vx_int32 b[3], vx_int32 *out)
{
    return store(distance(a, b, 1), out);
}

vx_int32 MATH_VecDistanceXZ(const vx_int32 a[3], const vx_int32 b[3], vx_int32 *out)
{
    return store(distance(a, b, 0), out);
}

int MATH_FartherThan64XZ(const vx_int32 a[3], const vx_int32 b[3])
{
    return distance(a, b, 0) > 64;
}

int MATH_DistanceClass(const vx_int32 a[3], const vx_int32 b[3])
{
    vx_int32 d = distance(a, b, 1);
    return d <= 8 ? 0 : d <= 1024 ? 1 : 2;
}

vx_int32 MATH_CameraDistanceXZ(const MATH_PosBlock *p, vx_int32 *dist, vx_int32 *angle)
{
    store(distance(p->pos, g_cameraPos, 0), dist);
    return store(MATH_Atan2(p->pos[0] - g_cameraPos[0], p->pos[2] - g_cameraPos[2]) & 0xfff, angle);
}

vx_int32 MATH_CameraRangeAngle(const MATH_PosBlock *p, vx_int32 *range, vx_int32 *angle)
{
    const vx_int32 d[3] = {(p->pos[0] - g_cameraPos[0]) / 2, p->pos[1] - g_cameraPos[1],
                           (p->pos[2] - g_cameraPos[2]) / 2};
    vx_int32 sq[3];
    MATH_SquareVector(d, sq);
    store(2 * MATH_Sqrt(sq[0] + sq[1] + sq[2]), range);
    return store((MATH_Atan2(d[0], d[2]) - *g_cameraYaw) & 0xfff, angle);
}

void MATH_ToPieceLocal(vx_int32 dx, vx_int32 dz, vx_int32 yaw, vx_int32 *lx, vx_int32 *lz)
{
    vx_int32 s = MATH_Sin(-yaw), c = MATH_Cos(-yaw);
    *lx = (dz * s + dx * c) >> 12;
    *lz = (dz * c - dx * s) >> 12;
}

void MATH_FromPieceLocal(vx_int32 lx, vx_int32 lz, vx_int32 yaw, vx_int32 *wx, vx_int32 *wz)
{
    vx_int32 s = MATH_Sin(yaw), c = MATH_Cos(yaw);
    *wx = (lz * s + lx * c) >> 12;
    *wz = (lz * c - lx * s) >> 12;
}

void DEBUG_Break(void)
{
    VxDebugBreak();
}
