/*
 * frameconst.cpp -- level environment, lights, per-item and sky constants, viewport and
 * projection, the per-item pool's layout (frameconst.h).
 */
#include "render/frameconst.h"

#include <math.h>
#include <string.h>

#include <algorithm>

#include "formats/levelmap.h"
#include "render/hdmodel.h"

namespace {

struct LevelRow {
    int32_t levels[8];
    float a[4];
    float b[4];
    float factor;
};

/* Level colours and factor by level number, for the styles without their own. */
const LevelRow kLevelRows[] = {
    {{1, -1}, {1.0f, 0.64f, 0.235f, 0.0f}, {1.0f, 0.471f, 0.0f, 0.886f}, 0.1f},
    {{2, -1}, {1.0f, 0.61f, 0.304f, 0.024f}, {0.8f, 0.929f, 1.0f, 0.494f}, 0.1f},
    {{3, -1}, {0.373f, 0.41f, 1.0f, 0.063f}, {0.75f, 0.823f, 1.0f, 0.804f}, 0.083f},
    {{5, 6, 9, 20, -1}, {1.0f, 0.583f, 0.877f, 0.0f}, {0.892f, 0.975f, 1.0f, 0.886f}, 0.1f},
    {{7, 10, 11, 12, -1}, {0, 0, 0, 0}, {0, 0, 0, 0.784f}, 0.1f},
    {{8, -1}, {1.0f, 0.929f, 0.878f, 0.02f}, {0.808f, 0.949f, 1.0f, 0.706f}, 0.064f},
    {{13, 22, 29, -1}, {1, 1, 1, 0}, {1, 1, 1, 0.718f}, 0.083f},
    {{14, 15, 17, 42, -1}, {0.087f, 0.544f, 0.931f, 0.0f}, {0.016f, 0.031f, 0.18f, 0.839f}, 0.125f},
    {{16, 18, -1}, {0.663f, 0.549f, 0.235f, 0.02f}, {0.031f, 0.271f, 0.208f, 0.714f}, 0.083f},
    {{19, 21, 23, 24, 25, 26, 28, 41}, {0, 0, 0, 0}, {0, 0, 0, 0.718f}, 0.104f},
    {{44, 45, 46, 47, -1}, {0.827f, 0.941f, 1.0f, 0.0f}, {0.827f, 0.941f, 1.0f, 0.784f}, 0.25f},
};

/* Levels 40 and 43 light brighter in style 17. */
const LevelRow kLevel40 = {{40, -1}, {0.827f, 0.941f, 1.0f, 0.0f}, {0.827f, 0.941f, 1.0f, 0.784f}, 0.05f};
const LevelRow kLevel43 = {{43, -1}, {1.0f, 0.929f, 0.878f, 0.02f}, {0.808f, 0.949f, 1.0f, 0.706f}, 0.05f};
#define LEVEL_STYLE_BRIGHT 17 /* the style in which levels 40 and 43 get a larger factor */

void SetEnv(LevelEnvironment &env, const float a[4], const float b[4], float factor)
{
    memcpy(env.colourA, a, sizeof env.colourA);
    memcpy(env.colourB, b, sizeof env.colourB);
    env.factor = factor;
}

float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

void AddPoint(LightsConstants &out, const float pos[3], const float colour[4], float inner, float outer)
{
    PointLightConstants &p = out.points[out.pointCount++];
    p.position[0] = pos[0];
    p.position[1] = pos[1];
    p.position[2] = pos[2];
    p.position[3] = 1.0f;
    memcpy(p.colour, colour, sizeof p.colour);
    p.innerRadius = inner;
    p.outerRadius = outer;
}

/* A point through a matrix given as its four columns: lanes 0-2 the moved point. */
DrawVec4 Transform4(const DrawVec4 m[4], const float p[3])
{
    return m[0] * p[0] + m[1] * p[1] + m[2] * p[2] + m[3];
}

} // namespace

/* ---------------------------------------------------------------------------------- */
/* Level environment                                                                    */

LevelEnvironment RendererDefaultEnvironment(void)
{
    return LevelEnvironment{{0.247f, 1.0f, 0.89f, 0.118f}, {0.122f, 0.259f, 0.541f, 0.718f}, 0.479f, 0.0f, 1.0f};
}

LevelEnvironment RendererLevelEnvironment(int32_t style, int32_t n, float volumeOffset, float volumeScale)
{
    LevelEnvironment env = RendererDefaultEnvironment();
    env.skyFlag = 0.0f;
    if (style == 1 || style == 11) {
        env.skyFlag = 1.0f; /* the default colours are these styles' */
    } else if (style == 4 || style == 6) {
        const float a[4] = {0, 0, 0, 0}, b[4] = {0, 0, 0, 0.55f};
        SetEnv(env, a, b, 0.104f);
    } else {
        const float one[4] = {1, 1, 1, 0};
        SetEnv(env, one, one, 0.0f);
        const LevelRow *row = nullptr;
        for (const LevelRow &r : kLevelRows)
            for (int32_t l : r.levels) {
                if (l == -1)
                    break;
                if (l == n)
                    row = &r;
            }
        if (n == 40)
            row = &kLevel40;
        if (n == 43)
            row = &kLevel43;
        if (row) {
            SetEnv(env, row->a, row->b, row->factor);
            if (n == 40 && style == LEVEL_STYLE_BRIGHT)
                env.factor = 0.25f;
            if (n == 43 && style == LEVEL_STYLE_BRIGHT)
                env.factor = 0.15f;
        }
    }
    if (style == 0) {
        float a = Clamp01((fabsf(volumeOffset) + fabsf(volumeScale - 1.0f)) * 10.0f);
        env.brightness = 0.77f * (1.0f - a) + 0.88f * a;
    } else if (style == 3) {
        env.brightness = n == 0 ? 0.9f : 0.8f;
    } else if (style == 5 || (style >= 17 && style <= 21)) {
        env.brightness = 0.88f;
    } else {
        env.brightness = 1.0f;
    }
    return env;
}

void RendererThemeColours(int32_t theme, float colours[5][4], float *value1, float *value2)
{
    static const float kWood[5][4] = {{0, 1, 0, 0},
                                      {0, 0, 0, 0},
                                      {0.228472f, 0.48494f, 0.271954f, 1},
                                      {0.200472f, 0.51294f, 0.278354f, 1},
                                      {0.068472f, 0.42894f, 0.302354f, 1}};
    static const float kDungeon[5][4] = {{0, 1, 0, 0},
                                         {0.25f, 0.212f, 0.204f, 1},
                                         {0.42f, 0.353f, 0.322f, 1},
                                         {0.288f, 0.2415f, 0.2415f, 1},
                                         {0.1935f, 0.147f, 0.1935f, 1}};
    if (theme == 5 || theme == 17) {
        memcpy(colours, kWood, sizeof kWood);
        *value1 = 1.0f;
        *value2 = 0.5f;
    } else if (theme == 6) {
        memcpy(colours, kDungeon, sizeof kDungeon);
        *value1 = 3.0f;
        *value2 = 1.0f;
    } else {
        memset(colours, 0, sizeof(float) * 20);
        *value1 = 1.0f;
        *value2 = 0.0f;
    }
}

float RendererSkyHeightOffset(int32_t levelNumber, float eyeY, int32_t world, int32_t subLevel)
{
    if (levelNumber == 3)
        return -0.072f;
    float h = -0.126f * eyeY + 0.01f;
    if (levelNumber == 25 && world == 38 && subLevel == 0)
        h += 0.174f;
    else if (levelNumber == 25 && world == 38 && subLevel == 2)
        h += 0.261f;
    return h;
}

void RendererMapAmbient(float out[4], const LevelMap *map, uint32_t playerLightMode)
{
    out[0] = out[1] = out[2] = out[3] = 0.0f;
    if (!map || playerLightMode != 0 || !map->ambient)
        return;
    for (int i = 0; i < 3; i++)
        out[i] = (float)map->ambient[i] / 255.0f;
    out[3] = 1.0f;
}

/* ---------------------------------------------------------------------------------- */
/* Lights                                                                               */

void RendererBuildLights(LightsConstants &out, const LevelMap *map, const PlayerLight &player,
                         const RenderFeedLight *carried, uint32_t carriedCount)
{
    memset(&out, 0, sizeof out);
    out.playerLightMode = player.mode;
    if (player.mode != 0) {
        /* A dark level: the light the hero carries, nothing of the map's. */
        if (player.playerPresent) {
            const float pos[3] = {player.position[0], player.position[1] + 0.5f, player.position[2]};
            const float colour[4] = {(float)player.colour[0] / 255.0f, (float)player.colour[1] / 255.0f,
                                     (float)player.colour[2] / 255.0f, 1.0f};
            AddPoint(out, pos, colour, (float)player.radius[0] / 4096.0f, (float)player.radius[1] / 4096.0f);
        }
    } else if (map) {
        for (int i = 0; i < LIGHTS_MAX_DIRECTIONAL; i++) {
            if (!map->dirDirection[i] || !map->dirColour[i])
                continue;
            int16_t d[3];
            memcpy(d, map->dirDirection[i], sizeof d);
            float v[3] = {(float)d[0] / 4096.0f, (float)d[1] / 4096.0f, (float)d[2] / 4096.0f};
            float len = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            DirectionalLightConstants &dl = out.directional[out.directionalCount++];
            for (int k = 0; k < 3; k++) {
                dl.direction[k] = len > 0.0f ? v[k] / len : 0.0f;
                dl.colour[k] = (float)map->dirColour[i][k] / 255.0f;
            }
            dl.direction[3] = 1.0f;
            dl.colour[3] = 1.0f;
        }
        for (uint32_t i = 0; map->lights && i < map->lightCount && out.pointCount < LIGHTS_MAX_POINT; i++) {
            const MapLight &l = map->lights[i];
            const float pos[3] = {(float)l.x / 4096.0f, (float)l.y / 4096.0f, (float)l.z / 4096.0f};
            const float colour[4] = {(float)l.red / 255.0f, (float)l.green / 255.0f, (float)l.blue / 255.0f, 1.0f};
            float inner = std::max((float)l.innerRadius / 4096.0f - 0.25f, 0.0f);
            float outer = std::max(inner + 0.01f, (float)l.outerRadius / 4096.0f) + 0.25f;
            AddPoint(out, pos, colour, inner, outer);
        }
    }
    for (uint32_t i = 0; carried && i < carriedCount && out.pointCount < LIGHTS_MAX_POINT; i++) {
        const RenderFeedLight &c = carried[i];
        const float colour[4] = {c.colour[0], c.colour[1], c.colour[2], 0.0f};
        float radius = c.radius;
        float inner = std::max(radius * 0.66f - 0.25f, 0.0f);
        float outer = std::max(inner + 0.01f, radius) + 0.25f;
        AddPoint(out, c.position, colour, inner, outer);
    }
}

void RendererPointLightLanes(PointLightLanes &out, const LightsConstants &lights)
{
    memset(&out, 0, sizeof out);
    out.count = std::min<uint32_t>(lights.pointCount, LIGHTS_MAX_POINT);
    for (uint32_t j = 0; j < out.count; j++) {
        const PointLightConstants &l = lights.points[j];
        out.x[j / 4][j % 4] = l.position[0];
        out.y[j / 4][j % 4] = l.position[1];
        out.z[j / 4][j % 4] = l.position[2];
        out.outer[j / 4][j % 4] = l.outerRadius;
    }
}

uint32_t RendererItemLightList(const LightsConstants &lights, const float boxMin[3], const float boxMax[3],
                               const float world[16], uint32_t out[LIGHTS_MAX_POINT], const float *inverseWorld,
                               const PointLightLanes *lanes)
{
    PointLightLanes ownLanes;
    if (!lanes) {
        RendererPointLightLanes(ownLanes, lights);
        lanes = &ownLanes;
    }
    float own[16];
    const float *inv = inverseWorld;
    if (!inv) {
        DrawInverse(own, world);
        inv = own;
    }
    /* A sphere round the moved box: a light farther from its centre than its outer
     * radius plus the sphere's cannot reach the box, and one that reaches the centre
     * surely does; only the others need the exact test. The matrices a column at a time
     * (the fourth lane, the bottom row's, unused). */
    DrawVec4 w[4], iv[4];
    memcpy(w, world, sizeof w);
    memcpy(iv, inv, sizeof iv);
    float centreLocal[3];
    for (int k = 0; k < 3; k++)
        centreLocal[k] = (boxMin[k] + boxMax[k]) * 0.5f;
    DrawVec4 centre = Transform4(w, centreLocal);
    /* The moved box's farthest corner from its moved centre: by symmetry one of four
     * corners, (hx, +-hy, +-hz) through the matrix (exact under any stretch or shear). */
    float hx = (boxMax[0] - boxMin[0]) * 0.5f, hy = (boxMax[1] - boxMin[1]) * 0.5f,
          hz = (boxMax[2] - boxMin[2]) * 0.5f;
    float corner2 = 0.0f;
    for (int sy = -1; sy <= 1; sy += 2)
        for (int sz = -1; sz <= 1; sz += 2) {
            DrawVec4 v = w[0] * hx + w[1] * hy * (float)sy + w[2] * hz * (float)sz;
            corner2 = std::max(corner2, v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        }
    float reach = sqrtf(corner2) * 1.001f;
    uint32_t n = 0;
    uint32_t count = lanes->count;
    const DrawVec4 cx4 = {centre[0], centre[0], centre[0], centre[0]},
                   cy4 = {centre[1], centre[1], centre[1], centre[1]},
                   cz4 = {centre[2], centre[2], centre[2], centre[2]};
    /* Four lights at a time through the cheap test, lane by lane the numbers of the
     * scalar one; a group all of whose lights are too far is passed over whole. */
    for (uint32_t g = 0; g < count; g += 4) {
        const PointLightConstants *p = &lights.points[g];
        DrawVec4 dx = lanes->x[g / 4] - cx4;
        DrawVec4 dy = lanes->y[g / 4] - cy4;
        DrawVec4 dz = lanes->z[g / 4] - cz4;
        DrawVec4 limit = lanes->outer[g / 4] + reach;
        DrawVec4 distance2 = dx * dx + dy * dy + dz * dz;
        DrawMask4 far = distance2 > limit * limit;
        if ((far[0] & far[1] & far[2] & far[3]) != 0)
            continue;
        for (uint32_t k = 0; k < 4 && g + k < count; k++) {
            if (far[k])
                continue;
            uint32_t j = g + k;
            const PointLightConstants &l = p[k];
            /* A light whose outer radius holds the box's centre reaches the box. */
            if (distance2[k] <= l.outerRadius * l.outerRadius) {
                out[n++] = j;
                continue;
            }
            DrawVec4 moved = Transform4(iv, l.position);
            float local[3];
            for (int c = 0; c < 3; c++)
                local[c] = std::min(std::max(moved[c], boxMin[c]), boxMax[c]);
            DrawVec4 back = Transform4(w, local);
            float ex = back[0] - l.position[0], ey = back[1] - l.position[1], ez = back[2] - l.position[2];
            if (ex * ex + ey * ey + ez * ez <= l.outerRadius * l.outerRadius)
                out[n++] = j;
        }
    }
    return n;
}

void RendererKeepModelConstantsMemos(ModelConstantsMemos &memos, size_t places, const PointLightLanes &lanes)
{
    /* Compared and kept as bytes (the lanes are made from a cleared record, padding
     * included): any difference drops the lists, which only costs their making. */
    if (memcmp(&memos.lanes, &lanes, sizeof lanes) != 0) {
        for (ModelConstantsMemo &m : memos.places)
            m.valid = false;
        memcpy(&memos.lanes, &lanes, sizeof lanes);
    }
    memos.places.resize(places);
}

namespace {

/* The record's matrices, light count and the lights up to that count. */
void FillMatricesAndLights(ModelConstants &out, const DrawItem &item, const float viewProjection[16],
                           const LightsConstants &lights, ModelMatrixCarry *carry, const PointLightLanes *lanes,
                           ModelConstantsMemo *memo)
{
    out.lightCount = 0;
    const HDModelPart *part = item.part;
    const SubMeshRecord *rec =
        part && item.subMesh < part->subMeshes.size() ? &part->subMeshes[item.subMesh] : nullptr;
    bool sameWorld = carry && carry->valid && memcmp(carry->world, item.world, sizeof carry->world) == 0;
    if (!sameWorld && rec && memo && memo->valid && memcmp(memo->world, item.world, sizeof memo->world) == 0 &&
        memcmp(memo->boxMin, rec->boundsMin, sizeof memo->boxMin) == 0 &&
        memcmp(memo->boxMax, rec->boundsMax, sizeof memo->boxMax) == 0) {
        /* As last frame at this place: only the view-projection's product is new, and
         * the item before may have made it already. */
        if (carry && carry->productValid && memcmp(carry->world, item.world, sizeof carry->world) == 0) {
            memcpy(out.viewProjectionWorld, carry->viewProjectionWorld, sizeof out.viewProjectionWorld);
        } else {
            DrawMul(out.viewProjectionWorld, viewProjection, item.world);
            if (carry) {
                carry->productValid = true;
                memcpy(carry->world, item.world, sizeof carry->world);
                memcpy(carry->viewProjectionWorld, out.viewProjectionWorld, sizeof carry->viewProjectionWorld);
            }
        }
        memcpy(out.normal, memo->normal, sizeof out.normal);
        out.lightCount = memo->lightCount;
        memcpy(out.lights, memo->lights, memo->lightCount * sizeof out.lights[0]);
        if (carry)
            carry->valid = false; /* no inverse at hand to hand on */
        return;
    }
    float own[16];
    const float *inv = own;
    if (sameWorld) {
        memcpy(out.viewProjectionWorld, carry->viewProjectionWorld, sizeof out.viewProjectionWorld);
        memcpy(out.normal, carry->normal, sizeof out.normal);
        inv = carry->inverse;
    } else {
        DrawMul(out.viewProjectionWorld, viewProjection, item.world);
        DrawInverse(own, item.world);
        DrawTranspose(out.normal, own);
        if (carry) {
            carry->valid = true;
            carry->productValid = true;
            memcpy(carry->world, item.world, sizeof carry->world);
            memcpy(carry->inverse, own, sizeof carry->inverse);
            memcpy(carry->viewProjectionWorld, out.viewProjectionWorld, sizeof carry->viewProjectionWorld);
            memcpy(carry->normal, out.normal, sizeof carry->normal);
            carry->listValid = false;
        }
    }
    if (!rec) {
        if (memo)
            memo->valid = false;
        return;
    }
    if (sameWorld && carry->listValid && memcmp(carry->boxMin, rec->boundsMin, sizeof carry->boxMin) == 0 &&
        memcmp(carry->boxMax, rec->boundsMax, sizeof carry->boxMax) == 0) {
        out.lightCount = carry->lightCount;
        memcpy(out.lights, carry->lights, carry->lightCount * sizeof out.lights[0]);
    } else {
        out.lightCount =
            RendererItemLightList(lights, rec->boundsMin, rec->boundsMax, item.world, out.lights, inv, lanes);
        if (carry) {
            carry->listValid = true;
            memcpy(carry->boxMin, rec->boundsMin, sizeof carry->boxMin);
            memcpy(carry->boxMax, rec->boundsMax, sizeof carry->boxMax);
            carry->lightCount = out.lightCount;
            memcpy(carry->lights, out.lights, out.lightCount * sizeof out.lights[0]);
        }
    }
    if (memo) {
        memo->valid = true;
        memcpy(memo->world, item.world, sizeof memo->world);
        memcpy(memo->boxMin, rec->boundsMin, sizeof memo->boxMin);
        memcpy(memo->boxMax, rec->boundsMax, sizeof memo->boxMax);
        memcpy(memo->normal, out.normal, sizeof memo->normal);
        memo->lightCount = out.lightCount;
        memcpy(memo->lights, out.lights, out.lightCount * sizeof memo->lights[0]);
    }
}

} // namespace

void RendererFillModelConstants(ModelConstants &out, const DrawItem &item, const float viewProjection[16],
                                const LightsConstants &lights, ModelMatrixCarry *carry, const PointLightLanes *lanes,
                                ModelConstantsMemo *memo)
{
    memcpy(out.world, item.world, sizeof out.world);
    memcpy(out.tint, item.tint, sizeof out.tint);
    memcpy(out.flipbook, item.flipbook, sizeof out.flipbook);
    out.pad = 0;
    FillMatricesAndLights(out, item, viewProjection, lights, carry, lanes, memo);
    /* Only the list's places past its count are cleared. */
    memset(out.lights + out.lightCount, 0, (LIGHTS_MAX_POINT - out.lightCount) * sizeof out.lights[0]);
}

/* ---------------------------------------------------------------------------------- */
/* Viewport and projection                                                              */

float RendererTargetAspect(bool cutscene, float aspectOverride, uint32_t width, uint32_t height)
{
    if (cutscene)
        return FRAME_CUTSCENE_ASPECT;
    if (aspectOverride > 0.0f)
        return aspectOverride;
    return height ? (float)width / (float)height : 1.0f;
}

FrameViewport RendererViewport(uint32_t width, uint32_t height, float aspect)
{
    FrameViewport vp = {0, 0, (int32_t)width, (int32_t)height};
    if (height == 0 || width == 0 || !(aspect > 0.0f))
        return vp;
    if (aspect >= (float)width / (float)height) {
        vp.height = (int32_t)((float)width / aspect);
        vp.y = ((int32_t)height - vp.height) / 2;
    } else {
        vp.width = (int32_t)(aspect * (float)height);
        vp.x = ((int32_t)width - vp.width) / 2;
    }
    return vp;
}

void RendererScreenMap(const FrameViewport &vp, uint32_t width, uint32_t height, ScreenMapConstants &out)
{
    float w = width ? (float)width : 1.0f, h = height ? (float)height : 1.0f;
    out.viewportToTarget[0] = (float)vp.width / w;
    out.viewportToTarget[1] = (float)vp.height / h;
    out.viewportToTarget[2] = (float)vp.x / w;
    out.viewportToTarget[3] = (float)vp.y / h;
}

float RendererCutsceneFov(float fov)
{
    return 2.0f * atanf(tanf(fov / 2.0f) * (2.0f / 3.0f));
}

void RendererProjection(float out[16], float verticalFov, const FrameViewport &vp)
{
    memset(out, 0, 16 * sizeof(float));
    float f = 1.0f / tanf(verticalFov / 2.0f);
    const float n = FRAME_NEAR_PLANE, fa = FRAME_FAR_PLANE;
    out[0] = vp.width > 0 ? f * (float)vp.height / (float)vp.width : f;
    out[5] = f;
    out[10] = fa / (fa - n);
    out[11] = 1.0f;
    out[14] = -(fa * n) / (fa - n);
}

/* ---------------------------------------------------------------------------------- */
/* The per-item pool                                                                    */

bool RendererCbvPoolLayout(uint64_t uniformAlignment, uint32_t entries, CbvPoolLayout *out)
{
    uint64_t a = std::max<uint64_t>(uniformAlignment, 4);
    CbvPoolLayout l;
    l.stride = (MODEL_CONSTANTS_BYTES + a - 1) / a * a;
    l.entriesPerPage = l.stride > CBV_POOL_PAGE_BYTES ? 0 : CBV_POOL_PAGE_BYTES / l.stride;
    l.pages = 0;
    if (l.entriesPerPage == 0) {
        *out = l;
        return false; /* pages of no entries would never cover the request */
    }
    l.pages = (uint32_t)((entries + l.entriesPerPage - 1) / l.entriesPerPage);
    *out = l;
    return true;
}
