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
 * The renderer never calls into the game by name: what it needs of the game (the follow
 * camera's frame step, the frame's tick count and timing) comes through the
 * RendererGameLink that the game installs at start-up. Without a link the renderer
 * behaves as in a game with no camera and no ticks.
 *
 * Platform services: the window system behind the native window handle.
 */
#pragma once

#include <stdint.h>

struct SDL_Window;
struct LevelMap;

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
     * frame after the strats, with the base matrix of the view (column-major float[16]). */
    void (*specialEffectsRender)(const float base[16]);
    /* The menus' step of the overlay pass, after the fade: they update with the frame
     * time (seconds) and draw into the post target of the frame being recorded. */
    void (*renderUI)(float frameTime);
} RendererGameLink;

/* Installs the game link (copied); null removes it. */
void RendererSetGameLink(const RendererGameLink *link);

/* Creates the render context and the asset manager; 1 on success. */
int RendererInit(const NativeWindowHandle *handle, int width, int height, int framesInFlight, int sampleCount,
                 int vsync);
/* Tears the renderer down; nothing when it was never initialised. */
void RendererShutdown(void);
/* 0 legacy meshes, 1 high-definition meshes. */
void RendererSetModelMode(int mode);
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
 * strats' items. The list is emptied by the next build or clear. */
void RendererDrawModelPart(const void *modelSet, int part, const float world[16], int noMorphBlend);
/* Items on this frame's draw list, and the world matrix of item i (tests, debug). */
int RendererDrawItemCount(void);
int RendererGetDrawItem(int i, const void **modelSet, int *part, float world[16]);
void RendererClearDrawList(void);
void RendererUpdateMorphFrames(void);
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

/* The preload thread: request a level's assets (plus 1000 for the intro variant), poll. */
void HDAssetsRequestPreload(int level);
int HDAssetsIsPreloadDone(void);
/* Drops every asset of that generation and above. */
void HDAssetsUnloadLevel(int generation);
/* After a level-style change, relinks every registered model whose style differs. */
void HDAssetsRelinkModels(void);
/* Per-level lighting volumes, sky, palette and fog constants of a map (null: none). */
void RendererSetupLevelEnvironment(const struct LevelMap *map);
