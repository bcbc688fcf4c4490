/*
 * renderer.h -- what the game asks of the renderer, the high-definition asset manager
 * and the render context.
 *
 * RendererInit takes the native window handle of the one game window; frames are begun,
 * drawn and presented by RendererBeginFrame / RendererRenderFrame / RendererEndFrame;
 * RendererBuildDrawList runs once per frame after the game's ticks and first steps the
 * follow camera with the frame time and the interpolation factor. The loading state asks
 * the preload thread for a level's assets and polls until they are in.
 *
 * Every call is safe on a renderer that was never initialised (start-up may fail before).
 *
 * The renderer never calls into the game by name and reads none of its records: what it
 * needs of the game (the follow camera's frame step, the frame's tick count and timing,
 * the frame view, the objects to draw and their lights as a render feed, renderfeed.h)
 * comes through the RendererGameLink that the game installs at start-up. Without a link
 * the renderer behaves as in a game with no camera, no ticks and nothing to draw but what
 * it is asked for.
 *
 * Platform services: the window system behind the native window handle.
 */
#pragma once

#include <stdint.h>

#include "render/renderfeed.h"

struct SDL_Window;
struct LevelMap;
struct ModelSet;
struct AnimSet;
struct Sampler;

/* Kinds of native window handle. */
#define NATIVE_WINDOW_NONE 0
#define NATIVE_WINDOW_WIN32 1
#define NATIVE_WINDOW_X11 2

/* The game window as the window system knows it: a Win32 window, or an X11 display
 * and window; the SDL window rides along for back ends that create surfaces through SDL. */
typedef struct NativeWindowHandle {
    uint32_t kind;
    void *win32Window;
    void *x11Display;
    uint64_t x11Window;
    struct SDL_Window *sdlWindow;
} NativeWindowHandle;

/* What the resize check compares with the wanted state. */
typedef struct RendererSwapChainState {
    uint16_t width;
    uint16_t height;
    int vsync;
    int sampleCount;
} RendererSwapChainState;

/* What one frame of the scene reads of the game (RendererGameLink::frameView). */
typedef struct RendererFrameView {
    float pitch, yaw;        /* camera angles (radians) */
    float eye[3];            /* render units */
    float verticalFov;       /* the follow camera's (radians); 0 takes one of 60 degrees */
    float cutsceneFov;       /* the legacy camera's (radians), used while a cut-scene plays */
    int cutsceneActive;
    int islandState;
    uint64_t stratTicks;     /* strat ticks since start: the flipbooks' clock */
    const struct LevelMap *map;   /* the current map, null without a level */
    int32_t world, subLevel;
    uint32_t playerLightMode;     /* the special effects' dark-level mode, 0 none */
    int playerPresent;
    float playerPosition[3];
    uint32_t playerLightColour[3];
    int32_t playerLightRadius[2]; /* 20.12 */
    double gameTime;              /* seconds */
} RendererFrameView;

/* What the renderer asks of the game; every entry may be null. */
typedef struct RendererGameLink {
    /* The follow camera's per-frame step: frame time in seconds and the interpolation
     * factor (leftover tick time / (1/30)). */
    void (*followCameraFrameUpdate)(float frameTime, float interpolation);
    /* Logic ticks run since the previous frame, and their use by the overlay step. */
    uint32_t (*frameTickCount)(void);
    void (*clearFrameTickCount)(void);
    /* Clamped time of this pass (seconds) and what the ticks left of it (seconds). */
    float (*frameTime)(void);
    float (*leftoverTime)(void);
    /* The special effects append their items (snow flakes) to the draw list, once per
     * frame after the fed items, with the base matrix of the view (column-major float[16]). */
    void (*specialEffectsRender)(const float base[16]);
    /* The frame's camera, clocks, map and player light (asked several times a frame). */
    void (*frameView)(RendererFrameView *view);
    /* The objects to draw at t seconds since the last tick (renderfeed.h); once a frame,
     * when the draw list is built. Valid until the next call. */
    const RenderFeed *(*frameFeed)(float t);
    /* The objects' point lights, at most RENDER_FEED_MAX_LIGHTS, into out; returns their
     * count. Once a frame, when the frame's constants are prepared. */
    uint32_t (*frameLights)(RenderFeedLight out[RENDER_FEED_MAX_LIGHTS]);
    /* out = the blend of two matrices by t (0: a, 1: b). */
    void (*blendMatrices)(float out[16], const float a[16], const float b[16], float t);
    /* The menus' step of the overlay pass, after the fade: they update with the frame
     * time (seconds) and draw into the post target of the frame being recorded. */
    void (*renderUI)(float frameTime);
} RendererGameLink;

/* Installs the game link (copied); null removes it. */
void RendererSetGameLink(const RendererGameLink *link);
/* The link in force (empty when none is installed). */
const RendererGameLink &RendererGetGameLink(void);

/* The next frame presented is written as a PNG to path (the kit's capture hook): a
 * scripted run's look at a chosen moment of the game. */
void RendererCaptureNextFrame(const char *path);

/* Starts loading the Vulkan drivers on a thread of their own, for RendererInit to find
 * them loaded (the start-up calls it first, so the loading overlaps the window's
 * making); RendererInit lets go of it. */
void RendererBeginDriverWarmUp(void);
/* Waits for the warm-up and lets go of it (RendererInit does so itself); a start that
 * ends without a renderer calls it before the process exits. Safe without a warm-up. */
void RendererEndDriverWarmUp(void);

/* The file in which the GPU kit keeps the driver's pipeline cache between runs (set
 * before RendererInit; empty or null: none kept). */
void RendererSetPipelineCachePath(const char *path);
/* Creates the render context and the asset manager; 1 on success. */
int RendererInit(const NativeWindowHandle *handle, int width, int height, int framesInFlight, int sampleCount,
                 int vsync);
/* The level set-up (the preload thread, once before its first preload): the material
 * pipelines, the frame set, the lights buffers and the per-item pool. 1 when the scene
 * can be drawn; 0 (logged) when a kit object could not be made: frames then draw only
 * their overlays. Waits for a resize in progress, and a resize waits for it. */
int RendererSetupLevelGPU(void);
int RendererIsGPUReady(void);
/* The atlas samplers the asset manager gives its atlases: linear with mirrored edges for
 * remastered atlases, nearest for the others; null before RendererInit. */
struct Sampler *RendererGetLinearSampler(void);
struct Sampler *RendererGetPointSampler(void);
/* Tears the renderer down, the asset manager's preload thread first and the kit's loader
 * thread with the context; nothing when it was never initialised. Those threads read the
 * game's paths, the kit's file system and the log: shut down before them. */
void RendererShutdown(void);
/* Graphics modes; the setters store any value. Model: 0 legacy meshes, 1 high-definition.
 * Texture: 0 Retro, 1 Retro Smooth, 2 Remastered (the remastered-texture flag). Lighting:
 * 0 original, 1 high-definition. Retro shader: 0 off, 1 CRT, 2 VGA. */
void RendererSetModelMode(int mode);
int RendererGetModelMode(void);
void RendererSetTextureMode(int mode);
int RendererGetTextureMode(void);
int RendererRemasteredTextures(void);
void RendererSetLightingMode(int mode);
int RendererGetLightingMode(void);
/* Seconds the frames so far spent blocked on the driver (frame fence, acquire, present). */
double RendererDriverWaitSeconds(void);
/* Where the frames so far spent their CPU time in the renderer, in seconds: making the
 * display passes a frame first asks for (occlusion, retro display: once, or after a
 * resize), preparing the scene (culling, order, lights, per-item constants and their
 * upload), recording its passes and the overlays, the menus' update and recording, and
 * the submission. */
struct RendererCpuParts {
    double setup, scene, record, ui, submit;
};
RendererCpuParts RendererGetCpuParts(void);
/* The same parts by the main thread's own processor time: what it ran, without the time
 * it stood waiting for a core while the driver's threads (or anyone's) held them all. */
RendererCpuParts RendererGetThreadCpuParts(void);
void RendererSetRetroShader(int mode);
int RendererGetRetroShader(void);
/* A fixed aspect for the frame (the credits' 16:9); not above 0: none. */
void RendererSetAspectOverride(float aspect);
float RendererGetAspectOverride(void);
void RendererSetWindowHandle(const NativeWindowHandle *handle);
/* Waits for the GPU and rebuilds the swap chain at the new size. */
void RendererResize(int width, int height, int sampleCount, int vsync);
RendererSwapChainState RendererGetSwapChainState(void);
/* Whether the ambient-occlusion mode changed since its targets were built. */
int RendererAOSettingChanged(void);
void RendererSetAOMode(int mode);

void RendererBeginFrame(void);
void RendererRenderFrame(void);
void RendererEndFrame(void);
/* Steps the follow camera, then rebuilds the draw list; per frame. */
void RendererBuildDrawList(void);
/* Appends part `part` of a model set (a ModelSet of the game world) to this frame's
 * draw list with a world matrix (column-major float[16]); noMorphBlend as for the
 * fed items. The list is emptied by the next build or clear. */
void RendererDrawModelPart(const void *modelSet, int part, const float world[16], int noMorphBlend);
/* The model parts asked for with RendererDrawModelPart since the last build or clear,
 * and the world matrix of request i (tests, debug). */
int RendererDrawItemCount(void);
int RendererGetDrawItem(int i, const void **modelSet, int *part, float world[16]);
void RendererClearDrawList(void);
/* Steps the morph targets of a model set's high-definition models (both variants) to
 * frame `frame` of an animation that morphs; nothing for an animation without morph
 * offsets, a set without models or models without morph targets. The game calls it for
 * each object it shows, after the ticks that moved their animations. */
void RendererSetMorphFrame(const struct ModelSet *set, const struct AnimSet *anim, uint32_t frame);
/* The full-screen fade overlay; drawn while alpha > 0. */
void RendererSetFadeColour(float red, float green, float blue, float alpha);
/* The colour last given to RendererSetFadeColour (red, green, blue, alpha). */
void RendererGetFadeColour(float rgba[4]);
/* The pre-fade overlay stack, pushed and popped in pairs by its users (the end-of-level
 * tally, modal screens): only its last colour is meant to be drawn, under the fade.
 * Popping an empty stack does nothing. */
void RendererPushPreFadeColour(const float rgba[4]);
void RendererPopPreFadeColour(void);
/* Colours on the stack; the last one through rgba when there is one (1), else 0. */
int RendererPreFadeDepth(void);
int RendererGetPreFadeColour(float rgba[4]);
/* The level's ambient colour from the map's ambient bytes (level start, restart,
 * lighting option). */
void RendererSetLevelAmbient(const struct LevelMap *map);

/* Frames presented since start-up. */
uint64_t RendererFrameCount(void);
/* The palette the retro pass's VGA display maps through: the current map's, else the
 * start-up palette "TARQ" (a level unload points it back there); null without one. */
struct Texture *RendererGetRetroPalette(void);
/* The running averages (milliseconds) of the frame's eight timed GPU passes, in the debug
 * overlay's order (depth pre-pass, the four ambient-occlusion steps, main geometry,
 * resolve, overlays), with the frames the GPU has finished read in; zeros without GPU
 * timestamps. Asks the driver, which may wait for its queued work: the overlay only. */
void RendererGetGpuTimes(float ms[8]);

/* The preload thread: request a level's assets (plus 1000 for the intro variant), poll. */
void HDAssetsRequestPreload(int level);
int HDAssetsIsPreloadDone(void);
/* Drops every asset of that generation and above. */
void HDAssetsUnloadLevel(int generation);
/* After a level-style change, relinks every registered model whose style differs. */
void HDAssetsRelinkModels(void);
/* Per-level lighting volumes, sky, palette and fog constants of a map (null: none). */
void RendererSetupLevelEnvironment(const struct LevelMap *map);
