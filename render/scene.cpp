/*
 * scene.cpp -- modes, level environment, the draw list from the game's render feed, map
 * and effects, and the prepared frame (scene.h).
 */
#include "render/scene.h"

#include <math.h>
#include <string.h>

#include <stdio.h>

#include <algorithm>
#include <new>
#include <unordered_set>

#include "formats/animset.h"
#include "formats/levelmap.h"
#include "formats/modelset.h"
#include "render/hdassetlink.h"
#include "render/hdassets.h"
#include "render/hdmaterial.h"
#include "render/hdmodel.h"
#include "vorlex/core/fw/vxdiag.h"

/* Tint of the blob shadow: its opacity in every channel. */
#define SCENE_SHADOW_OPACITY 0.6f
/* The field of view without a follow camera. */
#define SCENE_DEFAULT_FOV (60.0f * 3.14159265f / 180.0f)
/* The level whose sky shader takes its own path. */
#define SCENE_SKY_LEVEL_42 42
/* Byte of a SetModel whose u16 marks a model drawn facing the camera. */
#define SCENE_SETMODEL_BILLBOARD_BYTE 10
/* Generation of the level's sky texture. */
#define SCENE_SKY_GENERATION 1
/* What TextureMode 1 (Retro Smooth) hands the shaders, and every other mode. */
#define SCENE_TEXTURE_MODE_SMOOTH 1
#define SCENE_TEXTURE_MODE_REMASTERED 2
/* A draw-list item culled, or past the items drawn. */
#define SCENE_NOT_DRAWN 0xffffffffu

namespace {

struct ModelRequest {
    const void *modelSet;
    int part;
    float world[16];
};

struct SceneState {
    int modelMode = 1;
    int textureMode = SCENE_TEXTURE_MODE_REMASTERED;
    int remastered = 1;
    int lightingMode = 0;
    int retroShader = 0;
    float aspectOverride = -1.0f;
    LevelEnvironment env = RendererDefaultEnvironment();
    float ambient[4] = {0, 0, 0, 0};
    int32_t levelNumber = 0;
    int32_t theme = -1;
    float skyRotation = 0.0f;
    AssetHandle sky = ASSET_HANDLE_NONE;
    /* The level's lighting volume (owned by the asset manager), null without one. */
    const VolumeInfo *volume = nullptr;
    const LevelMap *environmentMap = nullptr;
    std::vector<DrawItem> list;
    std::vector<ModelRequest> requests;
    std::vector<uint32_t> drawSlot; /* per list item: its place among the drawn, or none */
    DrawItemMemo memo;              /* the current build's material look-ups */
    ModelConstantsMemos memos;      /* per list place, from the last prepared frame */
    RendererFrameState frame = {};
    bool capLogged = false;
    std::unordered_set<const void *> partsLogged; /* model sets already reported short */
};

SceneState &Scene()
{
    static SceneState state;
    return state;
}

void UpdateMaterialModes()
{
    MaterialModes m = MaterialGetModes();
    m.lightingMode = (uint32_t)Scene().lightingMode;
    m.textureMode = (uint32_t)Scene().textureMode;
    MaterialSetModes(m);
}

/* The generation a model's materials load their atlases into: the model's own, so an
 * atlas lives as long as the model that names it (a start-up model's atlas is not
 * dropped with the level, leaving the model's reference to name whatever the next level
 * loads into its slot). */
uint32_t MaterialGenerationOf(AssetHandle model)
{
    return AssetHandleGeneration(model);
}

DescriptorSet *AtlasSetOf(uint32_t generation, uint32_t slot)
{
    return HDAssetsAtlasSet(generation, slot, Scene().remastered);
}

RendererFrameView ReadView()
{
    RendererFrameView v;
    memset(&v, 0, sizeof v);
    if (RendererLink().frameView)
        RendererLink().frameView(&v);
    return v;
}

/* The frame's items as the game feeds them; none without a feed. */
RenderFeed ReadFeed(float t)
{
    const RenderFeed *feed = RendererLink().frameFeed ? RendererLink().frameFeed(t) : nullptr;
    if (!feed || !feed->items)
        return RenderFeed{nullptr, 0};
    return *feed;
}

void Blend(float out[16], const float a[16], const float b[16], float t)
{
    if (RendererLink().blendMatrices) {
        RendererLink().blendMatrices(out, a, b, t);
        return;
    }
    for (int i = 0; i < 16; i++)
        out[i] = a[i] + (b[i] - a[i]) * t;
}

/* Part transform i of frame f of an animation, null when the set has none there. */
const void *PartTransform(const AnimSet *a, uint32_t f, uint32_t i)
{
    if (!a || !a->extra || f >= a->frameCount || i >= a->extraPerFrame || !a->extra[f])
        return nullptr;
    return &a->extra[f][i];
}

/* Mi: the part transform of the current frame, blended from the previous animation's. */
bool AnimMatrix(float out[16], const RenderFeedItem *s, uint32_t i, float beta)
{
    const void *cur = PartTransform(s->anim, s->animFrame, i);
    if (!cur)
        return false;
    RendererAnimFrameMatrix(out, cur);
    const void *prev = beta < 1.0f ? PartTransform(s->prevAnim, s->prevAnimFrame, i) : nullptr;
    if (prev) {
        float p[16], c[16];
        RendererAnimFrameMatrix(p, prev);
        memcpy(c, out, sizeof c);
        Blend(out, p, c, beta);
    }
    return true;
}

/* Once per model set and level: a model short of parts is a data fault (a warning); a
 * set with no high-definition model at all is what a set not (yet) linked looks like. */
void LogShortModel(const void *set, const char *what, int models, size_t parts)
{
    if (!Scene().partsLogged.insert(set).second)
        return;
    if (parts > 0)
        VxLogWarning("RENDER", "A model set of %d models %s (%zu parts): only what exists is drawn.", models, what,
                     parts);
    else
        VxLogInfo("RENDER", "A model set of %d models %s: it is not drawn.", models, what);
}

void AppendItem(const RenderFeedItem *s, const RendererFrameView &view, float t, const float billboard[16],
                const DrawPartContext &ctx)
{
    std::vector<DrawItem> &list = Scene().list;
    const ModelSet *set = s->modelSet;
    if (s->flags & RENDER_FEED_SHADOW) {
        const RenderFeedPose &shadowPose = s->shadow;
        float tr[16], rx[16], ry[16], rz[16], sc[16], a[16], b[16], w[16];
        DrawTranslation(tr, shadowPose.position[0], shadowPose.position[1], shadowPose.position[2]);
        /* Tilted onto a sloped floor (about x, then z; both 0 on level ground), then the
         * object's yaw: on a ramp a flat blob would sink into it on one side. */
        DrawRotationZ(rz, shadowPose.rotation[2]);
        DrawRotationX(rx, shadowPose.rotation[0]);
        DrawRotationY(ry, shadowPose.rotation[1]);
        DrawScale(sc, shadowPose.scale[0], shadowPose.scale[1], shadowPose.scale[2]);
        DrawMul(a, tr, rz);
        DrawMul(b, a, rx);
        DrawMul(a, b, ry);
        DrawMul(w, a, sc);
        HDModelPart *part = HDAssetsShadowPart(s->squareShadow != 0);
        if (part && !part->subMeshes.empty()) {
            DrawPartContext shadow = ctx;
            shadow.flipbookTicks = 0;
            size_t first = list.size();
            RendererAppendPartItems(list, part, w, 0, shadow);
            list.resize(first + 1); /* the blob is its sub-mesh 0 */
            DrawItem &d = list.back();
            d.blendMode = DRAW_BLEND_SHADOW;
            d.tint[0] = d.tint[1] = d.tint[2] = d.tint[3] = SCENE_SHADOW_OPACITY;
            d.flipbook[0] = d.flipbook[1] = 0.0f;
        }
    }
    if (set->modelCount == 0)
        return;
    DrawStratPose pose;
    memcpy(pose.scale, s->body.scale, sizeof pose.scale);
    memcpy(pose.rotation, s->body.rotation, sizeof pose.rotation);
    memcpy(pose.position, s->body.position, sizeof pose.position);
    pose.flags = s->flags;
    pose.beta = RendererBlendFactor(t, s->body.teleported != 0);
    pose.eyeState = s->eyeState;
    pose.eyeFrameCount = s->eyeFrameCount;
    pose.eyeFrames[0] = s->eyeFrames[0];
    pose.eyeFrames[1] = s->eyeFrames[1];
    pose.cameraPitch = view.pitch;
    pose.cameraYaw = view.yaw;

    HDModel *model = HDAssetsObjectModel(set, Scene().modelMode);
    size_t parts = model ? model->parts.size() : 0;
    if (parts < set->modelCount)
        LogShortModel(set, model ? "has a high-definition model of fewer parts" : "has no high-definition model",
                      set->modelCount, parts);
    DrawPartContext objectCtx = ctx;
    objectCtx.model = model;
    objectCtx.generation = MaterialGenerationOf(set->hdModel);
    /* The two bases a model of this strat can have, made when first needed. */
    float bases[2][16];
    bool made[2] = {false, false};
    const AnimSet *anim = s->anim;
    bool morph = anim && anim->offsetsPerFrame != 0;
    for (uint32_t i = 0; i < set->modelCount && i < parts; i++) {
        HDModelPart *q = &model->parts[i];
        uint16_t facesCamera = 0;
        if (set->models)
            memcpy(&facesCamera, (const uint8_t *)&set->models[i] + SCENE_SETMODEL_BILLBOARD_BYTE,
                   sizeof facesCamera);
        bool isBillboard = (s->flags & RENDER_FEED_SPRITE) || facesCamera != 0;
        float eye[16], world[16], m[16], a[16];
        /* The eye squash comes in only with a part transform. */
        if (anim)
            RendererEyeMatrix(eye, pose, (int)i);
        if (!made[isBillboard]) {
            RendererStratBase(bases[isBillboard], pose, isBillboard, billboard);
            made[isBillboard] = true;
        }
        const float *base = bases[isBillboard];
        uint8_t noMorphBlend = 0;
        if (!anim) {
            memcpy(world, base, sizeof world);
        } else if (morph) {
            if (i == 0) {
                memcpy(world, base, sizeof world);
                noMorphBlend = (pose.beta >= 1.0f || !s->prevAnim) ? 1 : 0;
            } else if (AnimMatrix(m, s, i - 1, pose.beta)) {
                DrawMul(a, base, m);
                DrawMul(world, a, eye);
            } else {
                DrawMul(world, base, eye);
            }
        } else if (!AnimMatrix(m, s, i, pose.beta)) {
            DrawMul(world, base, eye);
        } else if (!isBillboard) {
            DrawMul(a, base, m);
            DrawMul(world, a, eye);
        } else {
            RendererBillboardWorld(world, pose, m, eye);
        }
        RendererAppendPartItems(Scene().list, q, world, noMorphBlend, objectCtx);
    }
}

} // namespace

/* ---------------------------------------------------------------------------------- */
/* Modes                                                                                */

void RendererSetModelMode(int mode)
{
    Scene().modelMode = mode;
}

int RendererGetModelMode(void)
{
    return Scene().modelMode;
}

void RendererSetTextureMode(int mode)
{
    Scene().textureMode = mode;
    Scene().remastered = mode == SCENE_TEXTURE_MODE_REMASTERED ? 1 : 0;
    UpdateMaterialModes();
}

int RendererGetTextureMode(void)
{
    return Scene().textureMode;
}

int RendererRemasteredTextures(void)
{
    return Scene().remastered;
}

void RendererSetLightingMode(int mode)
{
    Scene().lightingMode = mode;
    UpdateMaterialModes();
}

int RendererGetLightingMode(void)
{
    return Scene().lightingMode;
}

void RendererSetRetroShader(int mode)
{
    Scene().retroShader = mode;
}

int RendererGetRetroShader(void)
{
    return Scene().retroShader;
}

void RendererSetAspectOverride(float aspect)
{
    Scene().aspectOverride = aspect;
}

float RendererGetAspectOverride(void)
{
    return Scene().aspectOverride;
}

/* ---------------------------------------------------------------------------------- */
/* Level environment                                                                    */

void RendererSetLevelAmbient(const struct LevelMap *map)
{
    RendererFrameView v = ReadView();
    RendererMapAmbient(Scene().ambient, map, v.playerLightMode);
}

void RendererSetupLevelEnvironment(const struct LevelMap *map)
{
    SceneState &sc = Scene();
    RendererFrameView v = ReadView();
    sc.environmentMap = map;
    sc.capLogged = false;
    sc.partsLogged.clear();
    if (!map)
        return;
    VolumeInfo *const *volume = g_hdAssets ? g_hdAssets->volumes.Get(map->hdVolume) : nullptr;
    sc.volume = volume ? *volume : nullptr;
    RendererBindLevelVolume(sc.volume ? sc.volume->textures : nullptr);
    /* The level number is the map's own, from its header: the background index by which
     * the data names the level's sky and its row of level colours (a world's maps may
     * show different skies, and several worlds one). */
    const int32_t levelNumber = (int32_t)map->value[MAP_VALUE_BACKGROUND];
    char sky[32];
    snprintf(sky, sizeof sky, "TB%02d_sky", (int)levelNumber);
    sc.sky = g_hdAssets ? g_hdAssets->skies.GetOrLoad(sky, SCENE_SKY_GENERATION) : ASSET_HANDLE_NONE;
    sc.levelNumber = levelNumber;
    sc.skyRotation = v.cutsceneActive ? DrawAngle12(map->startAngle) : 0.0f;
    sc.theme = (int32_t)map->style;
    /* No volume at all (a damaged file) reads as the zeroed record of a map without one. */
    const VolumeInfo none;
    const VolumeInfo &volumeInfo = sc.volume ? *sc.volume : none;
    sc.env = RendererLevelEnvironment((int32_t)map->style, levelNumber, volumeInfo.brightnessOffset,
                                      volumeInfo.brightnessScale);
    MaterialModes m = MaterialGetModes();
    m.levelStyle = (int32_t)map->style;
    MaterialSetModes(m);
}

Texture *RendererGetSkyTexture(void)
{
    SceneState &sc = Scene();
    if (!g_hdAssets || sc.sky == ASSET_HANDLE_NONE)
        return nullptr;
    Texture *const *texture = g_hdAssets->skies.Get(sc.sky, (uint32_t)sc.remastered);
    return texture ? *texture : nullptr;
}

const LevelEnvironment &RendererGetLevelEnvironment(void)
{
    return Scene().env;
}

const float *RendererGetAmbient(void)
{
    return Scene().ambient;
}

/* ---------------------------------------------------------------------------------- */
/* Draw list                                                                            */

void RendererBuildDrawList(void)
{
    SceneState &sc = Scene();
    sc.list.clear();
    sc.requests.clear();
    const RendererGameLink &game = RendererLink();
    float leftover = game.leftoverTime ? game.leftoverTime() : 0.0f;
    if (game.followCameraFrameUpdate) {
        float frameTime = game.frameTime ? game.frameTime() : 0.0f;
        game.followCameraFrameUpdate(frameTime, leftover / DRAW_TICK_SECONDS);
    }
    RendererFrameView v = ReadView();
    float view[16], billboard[16];
    RendererViewMatrix(view, v.pitch, v.yaw, v.eye);
    RendererBillboardMatrix(billboard, view);

    DrawPartContext ctx;
    ctx.layoutMask = DRAW_LAYOUT_OBJECT;
    ctx.flipbookTicks = v.stratTicks;
    ctx.flipbookReversed = v.cutsceneActive || v.islandState;
    ctx.atlasSetOf = AtlasSetOf;
    sc.memo.Clear();
    ctx.memo = &sc.memo;
    const RenderFeed feed = ReadFeed(leftover);
    for (uint32_t i = 0; i < feed.count; i++)
        if (feed.items[i].modelSet)
            AppendItem(&feed.items[i], v, leftover, billboard, ctx);
    if (game.specialEffectsRender)
        game.specialEffectsRender(billboard);
    if (v.map) {
        HDModel *map = HDAssetsMapModel(v.map, sc.modelMode);
        if (map && !map->parts.empty()) {
            float identity[16];
            DrawIdentity(identity);
            DrawPartContext mapCtx = ctx;
            mapCtx.layoutMask = DRAW_LAYOUT_MAP;
            mapCtx.model = map;
            mapCtx.generation = MaterialGenerationOf(v.map->hdMapModel);
            RendererAppendPartItems(sc.list, &map->parts[0], identity, 0, mapCtx);
        }
    }
}

void RendererClearDrawList(void)
{
    Scene().list.clear();
    Scene().requests.clear();
}

void RendererDrawModelPart(const void *modelSet, int part, const float world[16], int noMorphBlend)
{
    if (!modelSet || !world)
        return;
    SceneState &sc = Scene();
    ModelRequest r;
    r.modelSet = modelSet;
    r.part = part;
    memcpy(r.world, world, sizeof r.world);
    sc.requests.push_back(r);
    const ModelSet *set = (const ModelSet *)modelSet;
    HDModel *model = HDAssetsObjectModel(set, sc.modelMode);
    if (!model || part < 0 || (size_t)part >= model->parts.size()) {
        LogShortModel(set, model ? "asks for a part its high-definition model lacks" : "has no high-definition model",
                      set->modelCount, model ? model->parts.size() : 0);
        return;
    }
    RendererFrameView v = ReadView();
    DrawPartContext ctx;
    ctx.flipbookTicks = v.stratTicks;
    ctx.flipbookReversed = v.cutsceneActive || v.islandState;
    ctx.atlasSetOf = AtlasSetOf;
    ctx.model = model;
    ctx.generation = MaterialGenerationOf(set->hdModel);
    RendererAppendPartItems(sc.list, &model->parts[(size_t)part], world, noMorphBlend ? 1 : 0, ctx);
}

int RendererDrawItemCount(void)
{
    return (int)Scene().requests.size();
}

int RendererGetDrawItem(int i, const void **modelSet, int *part, float world[16])
{
    const std::vector<ModelRequest> &list = Scene().requests;
    if (i < 0 || i >= (int)list.size())
        return 0;
    if (modelSet)
        *modelSet = list[(size_t)i].modelSet;
    if (part)
        *part = list[(size_t)i].part;
    if (world)
        memcpy(world, list[(size_t)i].world, sizeof list[(size_t)i].world);
    return 1;
}

const std::vector<DrawItem> &RendererGetDrawList(void)
{
    return Scene().list;
}

void RendererSetMorphFrame(const ModelSet *set, const AnimSet *anim, uint32_t frame)
{
    if (!set || set->modelCount == 0 || !anim || anim->offsetsPerFrame == 0)
        return;
    MorphAnim *morph = HDAssetsMorphOf(anim);
    if (!morph)
        return;
    HDModel *done = nullptr;
    for (int variant = 0; variant < 2; variant++) {
        HDModel *model = HDAssetsObjectModel(set, variant);
        if (!model || model == done || model->parts.empty() || !model->parts[0].stencils)
            continue;
        MorphState::SetFrame(model->parts[0].stencils, morph, frame);
        done = model; /* one model in both variants steps once */
    }
}

/* ---------------------------------------------------------------------------------- */
/* The prepared frame                                                                   */

void RendererPrepareFrame(uint32_t width, uint32_t height, float tickFraction)
{
    RendererPrepareFrame(width, height, width, height, tickFraction);
}

void RendererPrepareFrame(uint32_t width, uint32_t height, uint32_t targetWidth, uint32_t targetHeight,
                          float tickFraction)
{
    SceneState &sc = Scene();
    RendererFrameState &f = sc.frame;
    f.view = ReadView();
    f.renderWidth = width;
    f.renderHeight = height;
    const RendererFrameView &v = f.view;
    RendererViewMatrix(f.viewMatrix, v.pitch, v.yaw, v.eye);
    float fov = v.verticalFov > 0.0f ? v.verticalFov : SCENE_DEFAULT_FOV;
    float aspect = RendererTargetAspect(v.cutsceneActive != 0, sc.aspectOverride, width, height);
    if (v.cutsceneActive)
        fov = RendererCutsceneFov(v.cutsceneFov > 0.0f ? v.cutsceneFov : SCENE_DEFAULT_FOV);
    f.viewport = RendererViewport(width, height, aspect);
    RendererProjection(f.projection, fov, f.viewport);
    RendererScreenMap(f.viewport, targetWidth, targetHeight, f.screen);
    DrawInverse(f.inverseProjection, f.projection);
    DrawMul(f.viewProjection, f.projection, f.viewMatrix);
    DrawInverse(f.inverseViewProjection, f.viewProjection);
    f.frustum = RendererExtractFrustum(f.viewProjection);

    RendererCullAndSort(sc.list, f.frustum, v.eye, f.culled);
    f.drawCount = (uint32_t)std::min<size_t>(f.culled.size(), DRAW_MAX_ITEMS);
    if (f.culled.size() > DRAW_MAX_ITEMS && !sc.capLogged) {
        sc.capLogged = true;
        VxLogWarning("RENDER", "%zu items are visible; only the first %d in draw order are drawn.", f.culled.size(),
                     DRAW_MAX_ITEMS);
    }

    bool hd = sc.lightingMode == 1;
    f.lightsWritten = v.map != nullptr;
    if (f.lightsWritten) {
        PlayerLight player;
        player.mode = v.playerLightMode;
        player.playerPresent = v.playerPresent != 0;
        memcpy(player.position, v.playerPosition, sizeof player.position);
        memcpy(player.colour, v.playerLightColour, sizeof player.colour);
        memcpy(player.radius, v.playerLightRadius, sizeof player.radius);
        LightsConstants &l = f.lights;
        RenderFeedLight carried[RENDER_FEED_MAX_LIGHTS];
        uint32_t carriedCount = RendererLink().frameLights ? RendererLink().frameLights(carried) : 0;
        RendererBuildLights(l, v.map, player, carried, std::min<uint32_t>(carriedCount, RENDER_FEED_MAX_LIGHTS));
        l.target[0] = (float)targetWidth;
        l.target[1] = (float)targetHeight;
        l.target[2] = targetWidth ? (float)(1.0 / (double)targetWidth) : 0.0f;
        l.target[3] = targetHeight ? (float)(1.0 / (double)targetHeight) : 0.0f;
        memcpy(l.ambient, sc.ambient, sizeof l.ambient);
        memcpy(l.eye, v.eye, 3 * sizeof(float));
        /* The lighting volume's corner and inverse size; zero without a volume. */
        const VolumeInfo *vol = sc.volume;
        memset(l.volumeMin, 0, sizeof l.volumeMin);
        memset(l.volumeInvSize, 0, sizeof l.volumeInvSize);
        memset(l.volumeTop, 0, sizeof l.volumeTop);
        for (int i = 0; vol && i < 3; i++) {
            l.volumeMin[i] = vol->center[i] - vol->size[i] / 2.0f;
            l.volumeInvSize[i] = vol->size[i] != 0.0f ? 1.0f / vol->size[i] : 0.0f;
        }
        if (vol && hd)
            l.volumeTop[0] = l.volumeTop[1] = l.volumeMin[1] + vol->size[1];
        l.constant045 = 0.45f;
        const float white0[4] = {1, 1, 1, 0};
        memcpy(l.levelColourA, hd ? sc.env.colourA : white0, sizeof l.levelColourA);
        memcpy(l.levelColourB, hd ? sc.env.colourB : white0, sizeof l.levelColourB);
        RendererThemeColours(sc.theme, l.themeColours, &l.themeValue1, &l.themeValue2);
        l.levelFactor = hd ? sc.env.factor : 0.0f;
        l.volumeBrightnessOffset = vol ? vol->brightnessOffset : 0.0f;
        l.volumeBrightnessScale = vol ? vol->brightnessScale : 0.0f;
        l.constants[0] = 0.0f;
        l.constants[1] = 0.1f;
        l.tickFraction = std::min(std::max(tickFraction, 0.0f), 1.0f);
        l.gameTime = (float)v.gameTime;
        l.brightness = sc.env.brightness;
        l.textureModeTerms[0] = sc.textureMode == SCENE_TEXTURE_MODE_SMOOTH ? 0.0f : 1.0f;
        l.textureModeTerms[1] = sc.textureMode == SCENE_TEXTURE_MODE_SMOOTH ? 0.045f : 0.0f;
    }

    /* Filled in list order, where the items sharing a world matrix sit together and hand
     * their matrices on; each record still goes to its item's place in draw order. */
    f.constants.resize(f.drawCount);
    const DrawItem *first = sc.list.data();
    sc.drawSlot.assign(sc.list.size(), SCENE_NOT_DRAWN);
    for (uint32_t i = 0; i < f.drawCount; i++)
        sc.drawSlot[(size_t)(f.culled[i] - first)] = i;
    ModelMatrixCarry carry;
    PointLightLanes lanes;
    RendererPointLightLanes(lanes, f.lights);
    RendererKeepModelConstantsMemos(sc.memos, sc.list.size(), lanes);
    for (size_t i = 0; i < sc.list.size(); i++)
        if (sc.drawSlot[i] != SCENE_NOT_DRAWN)
            RendererFillModelConstants(f.constants[sc.drawSlot[i]], sc.list[i], f.viewProjection, f.lights, &carry,
                                       &lanes, &sc.memos.places[i]);

    SkyConstants &sky = f.sky;
    memcpy(sky.inverseViewProjection, f.inverseViewProjection, sizeof sky.inverseViewProjection);
    memcpy(sky.eye, v.eye, sizeof sky.eye);
    sky.one = 1.0f;
    for (int i = 0; i < 3; i++)
        sky.tint[i] = hd ? sc.env.colourB[i] : 1.0f;
    sky.tintStrength = hd ? sc.env.skyFlag * sc.env.colourB[3] : 0.0f;
    sky.rotation = sc.skyRotation;
    sky.isLevel42 = sc.levelNumber == SCENE_SKY_LEVEL_42 ? 1u : 0u;
    sky.heightOffset = RendererSkyHeightOffset(sc.levelNumber, v.eye[1], v.world, v.subLevel);
    f.skyTextured = v.map != nullptr && sc.levelNumber > 0;
}

const RendererFrameState &RendererGetFrameState(void)
{
    return Scene().frame;
}

void RendererSceneReset(void)
{
    Scene().~SceneState();
    new (&Scene()) SceneState();
}
