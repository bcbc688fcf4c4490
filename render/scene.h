/*
 * scene.h -- the renderer's CPU scene between the game and the GPU frame: the modes, the
 * level environment, the draw list built from the game's frame view and render feed
 * (renderfeed.h), and the prepared frame (viewport, projection, frustum, culled and
 * sorted items, the lights block, each drawn item's constants and the sky block) that the
 * GPU frame copies and records.
 *
 * The game reaches it through renderer.h; the GPU frame and the tests read the state
 * here. Main thread only.
 *
 * Platform services: none (the game through the renderer's game link: the frame view, the
 * feed's items once a list build, its lights once a prepared frame).
 */
#pragma once

#include <stdint.h>

#include <vector>

#include "render/drawlist.h"
#include "render/frameconst.h"
#include "render/renderer.h"

/* The prepared frame. */
struct RendererFrameState {
    RendererFrameView view;
    float viewMatrix[16];
    float projection[16];
    float inverseProjection[16];
    float viewProjection[16];
    float inverseViewProjection[16];
    FrameViewport viewport;
    uint32_t renderWidth, renderHeight; /* the size the viewport lies in; 0 before a frame */
    Frustum frustum;
    std::vector<const DrawItem *> culled;
    uint32_t drawCount;       /* min(culled, DRAW_MAX_ITEMS) */
    bool lightsWritten;       /* false without a level: the buffer keeps its contents */
    LightsConstants lights;
    std::vector<ModelConstants> constants; /* drawCount records */
    SkyConstants sky;
    ScreenMapConstants screen;
    bool skyTextured;         /* a level map with a level number above 0 */
};

/* The game's link as installed (renderer.cpp owns it). */
const RendererGameLink &RendererLink(void);

/* The items of the last build, in list order. */
const std::vector<DrawItem> &RendererGetDrawList(void);
/* Culls and sorts the list, fills the lights, item and sky constants for a render size of
 * width x height inside the main render target of targetWidth x targetHeight (smaller
 * under a retro display, whose scene is drawn in the target's corner); tickFraction is
 * the time since the last tick over one tick. The lights block's size and the screen map
 * are the target's: the occlusion the main pass reads is a target-sized texture. */
void RendererPrepareFrame(uint32_t width, uint32_t height, uint32_t targetWidth, uint32_t targetHeight,
                          float tickFraction);
/* The same when the scene fills the whole render target. */
void RendererPrepareFrame(uint32_t width, uint32_t height, float tickFraction);
const RendererFrameState &RendererGetFrameState(void);
/* The environment the last RendererSetupLevelEnvironment made current. */
const LevelEnvironment &RendererGetLevelEnvironment(void);
const float *RendererGetAmbient(void);
/* The level's sky texture in the current texture variant; null without a level sky (the
 * frame then shows the black texture). */
struct Texture *RendererGetSkyTexture(void);
/* Binds a level's three lighting-volume textures for every frame in flight after the GPU
 * is idle; null (or a missing first texture) binds white ones. Nothing before the level
 * set-up (renderer.cpp). */
void RendererBindLevelVolume(struct Texture *const textures[3]);
/* Modes, environment, lists and warnings back to their start values (tests). */
void RendererSceneReset(void);
