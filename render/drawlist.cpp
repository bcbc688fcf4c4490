/*
 * drawlist.cpp -- the draw list, the camera matrices, culling and draw order (drawlist.h).
 */
#include "render/drawlist.h"

#include <math.h>
#include <string.h>

#include <algorithm>
#include <unordered_map>

#include "render/hdmaterial.h"
#include "render/hdmodel.h"

namespace {

const float kPi = 3.14159265358979323846f;

inline float &At(float m[16], int row, int col)
{
    return m[col * 4 + row];
}

inline float Get(const float m[16], int row, int col)
{
    return m[col * 4 + row];
}

float Length3(float x, float y, float z)
{
    return sqrtf(x * x + y * y + z * z);
}

} // namespace

/* ---------------------------------------------------------------------------------- */
/* Matrices                                                                             */

void DrawIdentity(float out[16])
{
    memset(out, 0, 16 * sizeof(float));
    out[0] = out[5] = out[10] = out[15] = 1.0f;
}

void DrawMul(float out[16], const float a[16], const float b[16])
{
    /* Column c of the product is a's columns weighted by column c of b, four rows at a
     * time: each row's sum is formed in the same order as the scalar expression
     * a[r] b0 + a[4 + r] b1 + a[8 + r] b2 + a[12 + r] b3, so the numbers are the same. */
    DrawVec4 a0, a1, a2, a3;
    memcpy(&a0, a, sizeof a0);
    memcpy(&a1, a + 4, sizeof a1);
    memcpy(&a2, a + 8, sizeof a2);
    memcpy(&a3, a + 12, sizeof a3);
    DrawVec4 cols[4];
    for (int c = 0; c < 4; c++) {
        const float *bc = b + c * 4;
        cols[c] = a0 * bc[0] + a1 * bc[1] + a2 * bc[2] + a3 * bc[3];
    }
    memcpy(out, cols, sizeof cols);
}

void DrawTranslation(float out[16], float x, float y, float z)
{
    DrawIdentity(out);
    out[12] = x;
    out[13] = y;
    out[14] = z;
}

void DrawRotationX(float out[16], float radians)
{
    float c = cosf(radians), s = sinf(radians);
    DrawIdentity(out);
    At(out, 1, 1) = c;
    At(out, 1, 2) = -s;
    At(out, 2, 1) = s;
    At(out, 2, 2) = c;
}

void DrawRotationY(float out[16], float radians)
{
    float c = cosf(radians), s = sinf(radians);
    DrawIdentity(out);
    At(out, 0, 0) = c;
    At(out, 0, 2) = s;
    At(out, 2, 0) = -s;
    At(out, 2, 2) = c;
}

void DrawRotationZ(float out[16], float radians)
{
    float c = cosf(radians), s = sinf(radians);
    DrawIdentity(out);
    At(out, 0, 0) = c;
    At(out, 0, 1) = -s;
    At(out, 1, 0) = s;
    At(out, 1, 1) = c;
}

void DrawScale(float out[16], float x, float y, float z)
{
    DrawIdentity(out);
    out[0] = x;
    out[5] = y;
    out[10] = z;
}

bool DrawInverse(float out[16], const float m[16])
{
    if (m[3] == 0.0f && m[7] == 0.0f && m[11] == 0.0f && m[15] == 1.0f)
        return DrawInverseAffine(out, m);
    /* Cofactor expansion in double precision (world matrices of tiny scale stay exact
     * enough for the normal matrix and the light lists). */
    double inv[16];
    const float *a = m;
    inv[0] = (double)a[5] * a[10] * a[15] - (double)a[5] * a[11] * a[14] - (double)a[9] * a[6] * a[15] +
             (double)a[9] * a[7] * a[14] + (double)a[13] * a[6] * a[11] - (double)a[13] * a[7] * a[10];
    inv[4] = -(double)a[4] * a[10] * a[15] + (double)a[4] * a[11] * a[14] + (double)a[8] * a[6] * a[15] -
             (double)a[8] * a[7] * a[14] - (double)a[12] * a[6] * a[11] + (double)a[12] * a[7] * a[10];
    inv[8] = (double)a[4] * a[9] * a[15] - (double)a[4] * a[11] * a[13] - (double)a[8] * a[5] * a[15] +
             (double)a[8] * a[7] * a[13] + (double)a[12] * a[5] * a[11] - (double)a[12] * a[7] * a[9];
    inv[12] = -(double)a[4] * a[9] * a[14] + (double)a[4] * a[10] * a[13] + (double)a[8] * a[5] * a[14] -
              (double)a[8] * a[6] * a[13] - (double)a[12] * a[5] * a[10] + (double)a[12] * a[6] * a[9];
    inv[1] = -(double)a[1] * a[10] * a[15] + (double)a[1] * a[11] * a[14] + (double)a[9] * a[2] * a[15] -
             (double)a[9] * a[3] * a[14] - (double)a[13] * a[2] * a[11] + (double)a[13] * a[3] * a[10];
    inv[5] = (double)a[0] * a[10] * a[15] - (double)a[0] * a[11] * a[14] - (double)a[8] * a[2] * a[15] +
             (double)a[8] * a[3] * a[14] + (double)a[12] * a[2] * a[11] - (double)a[12] * a[3] * a[10];
    inv[9] = -(double)a[0] * a[9] * a[15] + (double)a[0] * a[11] * a[13] + (double)a[8] * a[1] * a[15] -
             (double)a[8] * a[3] * a[13] - (double)a[12] * a[1] * a[11] + (double)a[12] * a[3] * a[9];
    inv[13] = (double)a[0] * a[9] * a[14] - (double)a[0] * a[10] * a[13] - (double)a[8] * a[1] * a[14] +
              (double)a[8] * a[2] * a[13] + (double)a[12] * a[1] * a[10] - (double)a[12] * a[2] * a[9];
    inv[2] = (double)a[1] * a[6] * a[15] - (double)a[1] * a[7] * a[14] - (double)a[5] * a[2] * a[15] +
             (double)a[5] * a[3] * a[14] + (double)a[13] * a[2] * a[7] - (double)a[13] * a[3] * a[6];
    inv[6] = -(double)a[0] * a[6] * a[15] + (double)a[0] * a[7] * a[14] + (double)a[4] * a[2] * a[15] -
             (double)a[4] * a[3] * a[14] - (double)a[12] * a[2] * a[7] + (double)a[12] * a[3] * a[6];
    inv[10] = (double)a[0] * a[5] * a[15] - (double)a[0] * a[7] * a[13] - (double)a[4] * a[1] * a[15] +
              (double)a[4] * a[3] * a[13] + (double)a[12] * a[1] * a[7] - (double)a[12] * a[3] * a[5];
    inv[14] = -(double)a[0] * a[5] * a[14] + (double)a[0] * a[6] * a[13] + (double)a[4] * a[1] * a[14] -
              (double)a[4] * a[2] * a[13] - (double)a[12] * a[1] * a[6] + (double)a[12] * a[2] * a[5];
    inv[3] = -(double)a[1] * a[6] * a[11] + (double)a[1] * a[7] * a[10] + (double)a[5] * a[2] * a[11] -
             (double)a[5] * a[3] * a[10] - (double)a[9] * a[2] * a[7] + (double)a[9] * a[3] * a[6];
    inv[7] = (double)a[0] * a[6] * a[11] - (double)a[0] * a[7] * a[10] - (double)a[4] * a[2] * a[11] +
             (double)a[4] * a[3] * a[10] + (double)a[8] * a[2] * a[7] - (double)a[8] * a[3] * a[6];
    inv[11] = -(double)a[0] * a[5] * a[11] + (double)a[0] * a[7] * a[9] + (double)a[4] * a[1] * a[11] -
              (double)a[4] * a[3] * a[9] - (double)a[8] * a[1] * a[7] + (double)a[8] * a[3] * a[5];
    inv[15] = (double)a[0] * a[5] * a[10] - (double)a[0] * a[6] * a[9] - (double)a[4] * a[1] * a[10] +
              (double)a[4] * a[2] * a[9] + (double)a[8] * a[1] * a[6] - (double)a[8] * a[2] * a[5];
    double det = (double)a[0] * inv[0] + (double)a[1] * inv[4] + (double)a[2] * inv[8] + (double)a[3] * inv[12];
    if (det == 0.0 || !isfinite(det)) {
        DrawIdentity(out);
        return false;
    }
    for (int i = 0; i < 16; i++)
        out[i] = (float)(inv[i] / det);
    return true;
}

bool DrawInverseAffine(float out[16], const float m[16])
{
    /* The 3x3 block's inverse by cofactors (in double: tiny scales stay exact enough),
     * then the translation moved back through it. */
    double c00 = (double)m[5] * m[10] - (double)m[9] * m[6], c01 = (double)m[9] * m[2] - (double)m[1] * m[10],
           c02 = (double)m[1] * m[6] - (double)m[5] * m[2];
    double det = (double)m[0] * c00 + (double)m[4] * c01 + (double)m[8] * c02;
    if (det == 0.0 || !isfinite(det)) {
        DrawIdentity(out);
        return false;
    }
    double inv = 1.0 / det;
    double r[9] = {c00 * inv,
                   c01 * inv,
                   c02 * inv,
                   ((double)m[8] * m[6] - (double)m[4] * m[10]) * inv,
                   ((double)m[0] * m[10] - (double)m[8] * m[2]) * inv,
                   ((double)m[4] * m[2] - (double)m[0] * m[6]) * inv,
                   ((double)m[4] * m[9] - (double)m[8] * m[5]) * inv,
                   ((double)m[8] * m[1] - (double)m[0] * m[9]) * inv,
                   ((double)m[0] * m[5] - (double)m[4] * m[1]) * inv};
    for (int c = 0; c < 3; c++)
        for (int row = 0; row < 3; row++)
            out[c * 4 + row] = (float)r[c * 3 + row];
    for (int row = 0; row < 3; row++)
        out[12 + row] = (float)-(r[row] * m[12] + r[3 + row] * m[13] + r[6 + row] * m[14]);
    out[3] = out[7] = out[11] = 0.0f;
    out[15] = 1.0f;
    return true;
}

void DrawTranspose(float out[16], const float m[16])
{
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            At(out, r, c) = Get(m, c, r);
}

float DrawAngle12(uint16_t angle)
{
    return (float)(int16_t)angle * (2.0f * kPi / 4096.0f);
}

void RendererViewMatrix(float out[16], float pitch, float yaw, const float eye[3])
{
    float ca = cosf(pitch), sa = sinf(pitch), cb = cosf(yaw), sb = sinf(yaw);
    /* Rows of R, then the x row mirrored by D. */
    const float rows[3][3] = {{-cb, 0.0f, sb}, {sa * sb, ca, sa * cb}, {ca * sb, -sa, ca * cb}};
    DrawIdentity(out);
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++)
            At(out, r, c) = rows[r][c];
        At(out, r, 3) = -(rows[r][0] * eye[0] + rows[r][1] * eye[1] + rows[r][2] * eye[2]);
    }
}

void RendererBillboardMatrix(float out[16], const float view[16])
{
    float m3[16];
    DrawIdentity(m3);
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            At(m3, r, c) = Get(view, r, c);
    DrawInverse(out, m3);
    out[12] = out[13] = out[14] = 0.0f;
}

void RendererAnimFrameMatrix(float out[16], const void *transform24)
{
    int16_t v[12];
    memcpy(v, transform24, sizeof v);
    DrawIdentity(out);
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            At(out, r, c) = (float)v[r * 3 + c] / 4096.0f;
    for (int r = 0; r < 3; r++)
        At(out, r, 3) = (float)v[9 + r] / 4096.0f;
    if (Length3(out[0], out[1], out[2]) == 0.0f)
        out[0] = 1.0f;
}

/* ---------------------------------------------------------------------------------- */
/* Per-item values                                                                      */

float RendererBlendFactor(float sinceTick, bool teleported)
{
    if (teleported)
        return 1.0f;
    float b = sinceTick / DRAW_TICK_SECONDS;
    return b < 0.0f ? 0.0f : (b > 1.0f ? 1.0f : b);
}

float RendererEyeSquash(int32_t eyeState, float beta)
{
    float d = (float)eyeState + beta;
    float angle = d > 4.0f ? 2.0f * kPi : d * kPi / 2.0f;
    return 0.625f + 0.375f * cosf(angle);
}

void RendererFlipbookOffset(float out[2], int32_t frames, int32_t ticksPerFrame, uint64_t tickCounter,
                            bool reversed, float frameWidth, float frameHeight)
{
    out[0] = out[1] = 0.0f;
    /* A frame of zero (or a negative count of) ticks would divide by zero: shown still. */
    if (frames < 2 || ticksPerFrame <= 0)
        return;
    uint64_t n = (uint64_t)frames;
    uint64_t k = (tickCounter / (uint64_t)ticksPerFrame) % n;
    if (reversed)
        k = n - 1 - k;
    uint64_t w = std::min<uint64_t>(n, DRAW_FLIPBOOK_COLUMNS);
    out[0] = (float)(k % w) * frameWidth;
    out[1] = -(float)(k / w) * frameHeight;
}

namespace {

/* An item's material fields as its sub-mesh's material gives them. */
void ItemMaterial(DrawItem &item, HDModelPart *part, uint32_t s, const DrawPartContext &ctx)
{
    item.blendMode = MATERIAL_BLEND_OPAQUE;
    item.pipeline = nullptr;
    item.atlasSet = nullptr;
    item.tint[0] = item.tint[1] = item.tint[2] = item.tint[3] = 1.0f;
    item.flipbook[0] = item.flipbook[1] = 0.0f;
    const MaterialReference *ref = s < part->materials.size() ? &part->materials[s] : nullptr;
    if (ref && ref->material) {
        const HDMaterial &m = *ref->material;
        item.blendMode = m.blendMode;
        memcpy(item.tint, m.tint, sizeof item.tint);
        RendererFlipbookOffset(item.flipbook, m.flipbookFrames, m.ticksPerFrame, ctx.flipbookTicks,
                               ctx.flipbookReversed, m.frameWidth, m.frameHeight);
        item.pipeline = part->SelectPipeline(s, ctx.layoutMask);
        if (ctx.atlasSetOf)
            item.atlasSet = ctx.atlasSetOf(ref->atlasGeneration, ref->atlasSlot);
    }
}

/* The same through the build's memo. */
void ItemMaterialMemo(DrawItem &item, HDModelPart *part, uint32_t s, const DrawPartContext &ctx)
{
    uint64_t h = ((uint64_t)(uintptr_t)part ^ ((uint64_t)s << 4)) * 0x9e3779b97f4a7c15ull;
    DrawItemMemo::Entry &e = ctx.memo->entries[(h >> 40) % DrawItemMemo::kEntries];
    if (e.part == part && e.subMesh == s && e.layoutMask == ctx.layoutMask && e.flipbookTicks == ctx.flipbookTicks &&
        e.flipbookReversed == ctx.flipbookReversed && e.atlasSetOf == ctx.atlasSetOf) {
        item.blendMode = e.blendMode;
        item.pipeline = e.pipeline;
        item.atlasSet = e.atlasSet;
        memcpy(item.tint, e.tint, sizeof item.tint);
        memcpy(item.flipbook, e.flipbook, sizeof item.flipbook);
        return;
    }
    ItemMaterial(item, part, s, ctx);
    e.part = part;
    e.subMesh = s;
    e.layoutMask = ctx.layoutMask;
    e.flipbookTicks = ctx.flipbookTicks;
    e.flipbookReversed = ctx.flipbookReversed;
    e.atlasSetOf = ctx.atlasSetOf;
    e.blendMode = item.blendMode;
    e.pipeline = item.pipeline;
    e.atlasSet = item.atlasSet;
    memcpy(e.tint, item.tint, sizeof e.tint);
    memcpy(e.flipbook, item.flipbook, sizeof e.flipbook);
}

} // namespace

void RendererAppendPartItems(std::vector<DrawItem> &list, HDModelPart *part, const float world[16],
                             uint8_t noMorphBlend, const DrawPartContext &ctx)
{
    if (!part || part->subMeshes.empty())
        return;
    if (part->materials.size() != part->subMeshes.size() && ctx.model)
        HDModelParseMaterials(ctx.model, ctx.generation);
    uint32_t count = (uint32_t)part->subMeshes.size();
    for (uint32_t s = 0; s < count; s++) {
        DrawItem item;
        memcpy(item.world, world, sizeof item.world);
        item.part = part;
        item.subMesh = s;
        item.noMorphBlend = noMorphBlend;
        if (ctx.memo)
            ItemMaterialMemo(item, part, s, ctx);
        else
            ItemMaterial(item, part, s, ctx);
        list.push_back(item);
    }
}

void RendererEyeMatrix(float out[16], const DrawStratPose &pose, int modelIndex)
{
    DrawIdentity(out);
    if (!(pose.flags & RENDER_FEED_BLINK) || pose.eyeFrameCount == 0)
        return;
    bool eye = modelIndex == pose.eyeFrames[0] || (pose.eyeFrameCount >= 2 && modelIndex == pose.eyeFrames[1]);
    if (eye)
        out[5] = RendererEyeSquash(pose.eyeState, pose.beta);
}

namespace {

/* Strat rotations Ry Rx Rz by their angles' bits: most strats turn seldom, and a look-up
 * costs less than three sines and cosines and two products. Two entries to a set, the
 * one used longer ago giving way: a level's strats rarely push each other out, as they
 * would every frame with one entry to a place. Main thread only. */
struct RotationEntry {
    uint32_t angles[3];
    uint32_t used;     /* the look-up that last took it; 0: empty */
    float columns[12]; /* the 3x3 block a column of four at a time (the fourth row's zero) */
};
constexpr uint32_t kRotationSets = 2048;
RotationEntry g_rotations[kRotationSets][2];
uint32_t g_rotationClock;

void StratRotation(float r[16], const float rotation[3])
{
    uint32_t bits[3];
    memcpy(bits, rotation, sizeof bits);
    uint32_t h = (bits[0] * 0x9e3779b1u) ^ (bits[1] * 0x85ebca77u) ^ (bits[2] * 0xc2b2ae3du);
    RotationEntry *set = g_rotations[(h ^ (h >> 15)) % kRotationSets];
    if (++g_rotationClock == 0)
        g_rotationClock = 1;
    RotationEntry *e = nullptr;
    for (int w = 0; w < 2; w++)
        if (set[w].used && memcmp(set[w].angles, bits, sizeof bits) == 0)
            e = &set[w];
    if (!e) {
        /* The empty one, else the one used longer ago (by the clock's distance back). */
        e = !set[0].used || (set[1].used && g_rotationClock - set[0].used > g_rotationClock - set[1].used)
                ? &set[0]
                : &set[1];
        float ry[16], rx[16], rz[16], yx[16], full[16];
        DrawRotationY(ry, rotation[1]);
        DrawRotationX(rx, rotation[0]);
        DrawRotationZ(rz, rotation[2]);
        DrawMul(yx, ry, rx);
        DrawMul(full, yx, rz);
        memcpy(e->angles, bits, sizeof bits);
        memcpy(e->columns, full, sizeof e->columns);
    }
    e->used = g_rotationClock;
    memcpy(r, e->columns, sizeof e->columns);
}

} // namespace

void RendererStratBase(float out[16], const DrawStratPose &pose, bool billboard, const float billboardMatrix[16])
{
    /* T(P) * R * diag(S) written out: R's columns scaled, P as the translation (the same
     * numbers the three products give, as their other terms are exact zeros and ones). */
    float r[16];
    if (billboard)
        memcpy(r, billboardMatrix, sizeof r);
    else
        StratRotation(r, pose.rotation);
    for (int c = 0; c < 3; c++) {
        for (int row = 0; row < 3; row++)
            out[c * 4 + row] = r[c * 4 + row] * pose.scale[c];
        out[c * 4 + 3] = 0.0f;
    }
    out[12] = pose.position[0];
    out[13] = pose.position[1];
    out[14] = pose.position[2];
    out[15] = 1.0f;
}

void RendererBillboardWorld(float out[16], const DrawStratPose &pose, const float m[16], const float q[16])
{
    float base[16], n[16], ry[16], rx[16], a[16], b[16], c[16];
    RendererStratBase(base, pose, false, nullptr);
    DrawScale(n, Length3(m[0], m[1], m[2]), Length3(m[4], m[5], m[6]), Length3(m[8], m[9], m[10]));
    n[12] = m[12];
    n[13] = m[13];
    n[14] = m[14];
    DrawRotationY(ry, pose.cameraYaw + kPi - pose.rotation[1]);
    DrawRotationX(rx, -pose.cameraPitch - pose.rotation[0]);
    DrawMul(a, base, n);
    DrawMul(b, a, ry);
    DrawMul(c, b, rx);
    DrawMul(out, c, q);
}

/* ---------------------------------------------------------------------------------- */
/* Culling and order                                                                    */

Frustum RendererExtractFrustum(const float vp[16])
{
    float row[4][4];
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            row[r][c] = Get(vp, r, c);
    Frustum f;
    for (int c = 0; c < 4; c++) {
        f.planes[0][c] = row[3][c] + row[0][c];
        f.planes[1][c] = row[3][c] - row[0][c];
        f.planes[2][c] = row[3][c] + row[1][c];
        f.planes[3][c] = row[3][c] - row[1][c];
        f.planes[4][c] = row[2][c];
        f.planes[5][c] = row[3][c] - row[2][c];
    }
    for (auto &p : f.planes) {
        float len = Length3(p[0], p[1], p[2]);
        if (len > 0.0f)
            for (float &v : p)
                v /= len;
    }
    return f;
}

namespace {

/* The six planes component by component, four planes to a vector: planes 0-3, then
 * 4, 5 and those two again (a plane tested twice decides the same). */
struct FrustumLanes {
    DrawVec4 a[2], b[2], c[2], d[2];
};

FrustumLanes LanesOf(const Frustum &f)
{
    static const int kPlane[2][4] = {{0, 1, 2, 3}, {4, 5, 4, 5}};
    FrustumLanes l;
    for (int h = 0; h < 2; h++)
        for (int k = 0; k < 4; k++) {
            const float *pl = f.planes[kPlane[h][k]];
            l.a[h][k] = pl[0];
            l.b[h][k] = pl[1];
            l.c[h][k] = pl[2];
            l.d[h][k] = pl[3];
        }
    return l;
}

DrawVec4 Abs4(DrawVec4 v)
{
    return (DrawVec4)((DrawMask4)v & 0x7fffffff);
}

bool BoxInFrustum(const FrustumLanes &l, const float boxMin[3], const float boxMax[3], const float world[16])
{
    /* The largest value a plane takes over the eight moved corners is its value at the
     * moved centre plus the absolute values along the three moved half-edges: all eight
     * corners lie behind the plane exactly when that largest value is below zero. */
    float hc[3], he[3];
    for (int k = 0; k < 3; k++) {
        hc[k] = (boxMin[k] + boxMax[k]) * 0.5f;
        he[k] = (boxMax[k] - boxMin[k]) * 0.5f;
    }
    /* The moved centre and half-edges, a column of the matrix at a time (the fourth lane
     * is the bottom row's, unused). */
    DrawVec4 col[4];
    memcpy(col, world, sizeof col);
    DrawVec4 c = col[0] * hc[0] + col[1] * hc[1] + col[2] * hc[2] + col[3];
    DrawVec4 e[3] = {col[0] * he[0], col[1] * he[1], col[2] * he[2]};
    DrawMask4 behind = {0, 0, 0, 0};
    for (int h = 0; h < 2; h++) {
        DrawVec4 top = l.a[h] * c[0] + l.b[h] * c[1] + l.c[h] * c[2] + l.d[h];
        for (int k = 0; k < 3; k++)
            top += Abs4(l.a[h] * e[k][0] + l.b[h] * e[k][1] + l.c[h] * e[k][2]);
        behind |= top < 0.0f;
    }
    return (behind[0] | behind[1] | behind[2] | behind[3]) == 0;
}

} // namespace

bool RendererSphereInFrustum(const Frustum &f, const float boxMin[3], const float boxMax[3], const float world[16])
{
    return BoxInFrustum(LanesOf(f), boxMin, boxMax, world);
}

namespace {

/* The same bounds, bit for bit. */
bool SameBox(const SubMeshRecord &a, const SubMeshRecord &b)
{
    return memcmp(a.boundsMin, b.boundsMin, sizeof a.boundsMin) == 0 &&
           memcmp(a.boundsMax, b.boundsMax, sizeof a.boundsMax) == 0;
}

float EyeDistance(const DrawItem *item, const float eye[3])
{
    return Length3(item->world[12] - eye[0], item->world[13] - eye[1], item->world[14] - eye[2]);
}

/* A blended item's place in the draw order: farthest first. */
struct SortKey {
    float distance;
    uint32_t index; /* the item's place in the list: the last tie-break */
};

/* The opaque items share state by pipeline, atlas set and part (a group), compared in
 * that order, then go nearest first, the list's order breaking ties. The groups are few:
 * the items are dealt out by group (keeping the list's order), then each group's run is
 * sorted on one number, the distance's bits above the item's place (a distance is never
 * negative, and the bits of floats that are not order as the floats do). */
struct OpaqueKey {
    uint32_t group;
    uint32_t distance; /* its bits */
    uint32_t index;
};

struct SortGroup {
    uintptr_t pipeline;
    uintptr_t atlasSet;
    uintptr_t part;
    bool operator==(const SortGroup &o) const
    {
        return pipeline == o.pipeline && atlasSet == o.atlasSet && part == o.part;
    }
    bool operator<(const SortGroup &o) const
    {
        if (pipeline != o.pipeline)
            return pipeline < o.pipeline;
        if (atlasSet != o.atlasSet)
            return atlasSet < o.atlasSet;
        return part < o.part;
    }
};

struct SortGroupHash {
    size_t operator()(const SortGroup &g) const
    {
        uint64_t h = g.pipeline * 0x9e3779b97f4a7c15ull;
        h = (h ^ (h >> 29) ^ g.atlasSet) * 0xbf58476d1ce4e5b9ull;
        h = (h ^ (h >> 31) ^ g.part) * 0x94d049bb133111ebull;
        return (size_t)(h ^ (h >> 32));
    }
};

/* The opaque and the blended run of the culled items and the opaque groups, kept between
 * frames. */
struct SortScratch {
    std::vector<OpaqueKey> opaque;
    std::vector<SortKey> blended;
    std::vector<SortGroup> groups; /* in the order first met */
    std::unordered_map<SortGroup, uint32_t, SortGroupHash> groupOf;
    std::vector<uint32_t> byGroup; /* group numbers, sorted into the draw order */
    std::vector<uint32_t> rank;    /* a group number's place in that order */
    std::vector<uint32_t> start;   /* where a rank's run begins among the opaque */
    std::vector<uint64_t> order;   /* the opaque dealt out by rank: distance, then place */
};

uint32_t DistanceBits(float distance)
{
    uint32_t bits;
    memcpy(&bits, &distance, sizeof bits);
    return bits;
}

SortScratch &Scratch()
{
    static SortScratch s;
    return s;
}

} // namespace

void RendererCullAndSort(const std::vector<DrawItem> &list, const Frustum &f, const float eye[3],
                         std::vector<const DrawItem *> &culled)
{
    culled.clear();
    if (list.empty())
        return;
    FrustumLanes lanes = LanesOf(f);
    SortScratch &sc = Scratch();
    sc.opaque.clear();
    sc.blended.clear();
    sc.groups.clear();
    sc.groupOf.clear();
    constexpr uint32_t kRecentGroups = 4;
    uint32_t recent[kRecentGroups] = {UINT32_MAX, UINT32_MAX, UINT32_MAX, UINT32_MAX};
    uint32_t nextRecent = 0;
    /* The last tested box and its answer: the next item with the same box under the same
     * matrix (the parts of one unanimated pose, often of one size) takes it. */
    const float *testedWorld = nullptr;
    const SubMeshRecord *tested = nullptr;
    bool testedIn = false;
    /* Walking the list in order and appending to one run or the other is the stable
     * partition: each run keeps its draw-list order. */
    for (uint32_t i = 0; i < (uint32_t)list.size(); i++) {
        const DrawItem &item = list[i];
        const HDModelPart *part = item.part;
        if (!part)
            continue;
        /* A morph moves beyond its rest bounds: it passes untested. */
        if (!part->stencils) {
            if (item.subMesh >= part->subMeshes.size())
                continue;
            const SubMeshRecord &rec = part->subMeshes[item.subMesh];
            if (!tested || !SameBox(rec, *tested) || memcmp(item.world, testedWorld, sizeof item.world) != 0) {
                testedIn = BoxInFrustum(lanes, rec.boundsMin, rec.boundsMax, item.world);
                tested = &rec;
                testedWorld = item.world;
            }
            if (!testedIn)
                continue;
        }
        float distance = EyeDistance(&item, eye);
        if (item.blendMode != MATERIAL_BLEND_OPAQUE) {
            sc.blended.push_back({distance, i});
            continue;
        }
        /* Items of one group mostly come together, or take turns with a few others (the
         * parts of one model): the last few groups met are tried first. */
        SortGroup g = {(uintptr_t)item.pipeline, (uintptr_t)item.atlasSet, (uintptr_t)part};
        uint32_t group = UINT32_MAX;
        for (uint32_t r = 0; r < kRecentGroups; r++)
            if (recent[r] != UINT32_MAX && sc.groups[recent[r]] == g) {
                group = recent[r];
                break;
            }
        if (group == UINT32_MAX) {
            auto found = sc.groupOf.try_emplace(g, (uint32_t)sc.groups.size());
            if (found.second)
                sc.groups.push_back(g);
            group = found.first->second;
            recent[nextRecent] = group;
            nextRecent = (nextRecent + 1) % kRecentGroups;
        }
        sc.opaque.push_back({group, DistanceBits(distance), i});
    }
    sc.byGroup.resize(sc.groups.size());
    for (uint32_t g = 0; g < (uint32_t)sc.groups.size(); g++)
        sc.byGroup[g] = g;
    std::sort(sc.byGroup.begin(), sc.byGroup.end(),
              [&sc](uint32_t x, uint32_t y) { return sc.groups[x] < sc.groups[y]; });
    sc.rank.resize(sc.groups.size());
    for (uint32_t r = 0; r < (uint32_t)sc.byGroup.size(); r++)
        sc.rank[sc.byGroup[r]] = r;
    /* Dealt out by rank, then each run in order of distance and place (the place breaks
     * every tie, so equal distances keep one order). */
    sc.start.assign(sc.groups.size() + 1, 0);
    for (const OpaqueKey &k : sc.opaque)
        sc.start[sc.rank[k.group] + 1]++;
    for (size_t r = 1; r < sc.start.size(); r++)
        sc.start[r] += sc.start[r - 1];
    sc.order.resize(sc.opaque.size());
    for (const OpaqueKey &k : sc.opaque)
        sc.order[sc.start[sc.rank[k.group]]++] = (uint64_t)k.distance << 32 | k.index;
    /* Each rank's start has moved to its end, the next rank's start. */
    uint32_t runStart = 0;
    for (size_t r = 0; r < sc.groups.size(); r++) {
        std::sort(sc.order.begin() + runStart, sc.order.begin() + sc.start[r]);
        runStart = sc.start[r];
    }
    std::sort(sc.blended.begin(), sc.blended.end(), [](const SortKey &x, const SortKey &y) {
        if (x.distance != y.distance)
            return x.distance > y.distance;
        return x.index < y.index;
    });
    culled.reserve(sc.opaque.size() + sc.blended.size());
    const DrawItem *first = list.data();
    for (uint64_t k : sc.order)
        culled.push_back(first + (uint32_t)k);
    for (const SortKey &k : sc.blended)
        culled.push_back(first + k.index);
}
