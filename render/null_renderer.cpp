/*
 * null_renderer.cpp -- the renderer until the GPU renderer lands: it draws nothing, but
 * keeps every duty the game's frame relies on. It steps the follow camera through the
 * game's link, clears the per-frame tick counter, paces frames like a v-synced present,
 * and answers preload requests at once.
 */
#include <SDL.h>

#include "render/debugui.h"
#include "render/renderer.h"
#include "vorlex/core/fw/vxdiag.h"

/* One logic tick of the game, in seconds: the unit of the interpolation factor. */
#define RENDER_TICK_SECONDS (1.0f / 30.0f)

namespace {

struct NullRenderer {
    bool initialised = false;
    RendererSwapChainState chain = {};
    NativeWindowHandle handle = {};
    int modelMode = 0;
    int aoMode = 0;
    int aoBuilt = 0;
    uint64_t frames = 0;
    uint64_t lastPresent = 0;
    int preloadLevel = -1;
    float fade[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

RendererGameLink g_gameLink;

NullRenderer &State()
{
    static NullRenderer state;
    return state;
}

} // namespace

void RendererSetGameLink(const RendererGameLink *link)
{
    g_gameLink = link ? *link : RendererGameLink{};
}

int RendererInit(const NativeWindowHandle *handle, int width, int height, int framesInFlight, int sampleCount,
                 int vsync)
{
    NullRenderer &r = State();
    (void)framesInFlight;
    r.initialised = true;
    r.handle = handle ? *handle : NativeWindowHandle{};
    r.chain.width = (uint16_t)width;
    r.chain.height = (uint16_t)height;
    r.chain.sampleCount = sampleCount;
    r.chain.vsync = vsync;
    r.aoBuilt = r.aoMode;
    VxLogInfo("RENDER", "Null renderer: %dx%d, window kind %u, nothing is drawn.", width, height,
              (unsigned)r.handle.kind);
    return 1;
}

void RendererShutdown(void)
{
    NullRenderer &r = State();
    if (!r.initialised)
        return;
    r = NullRenderer();
}

void RendererSetModelMode(int mode)
{
    State().modelMode = mode;
}

void RendererSetWindowHandle(const NativeWindowHandle *handle)
{
    State().handle = handle ? *handle : NativeWindowHandle{};
}

void RendererResize(int width, int height, int sampleCount, int vsync)
{
    NullRenderer &r = State();
    r.chain.width = (uint16_t)width;
    r.chain.height = (uint16_t)height;
    r.chain.sampleCount = sampleCount;
    r.chain.vsync = vsync;
    r.aoBuilt = r.aoMode;
}

RendererSwapChainState RendererGetSwapChainState(void)
{
    return State().chain;
}

int RendererAOSettingChanged(void)
{
    return State().aoMode != State().aoBuilt;
}

void RendererSetAOMode(int mode)
{
    State().aoMode = mode;
}

void RendererBeginFrame(void)
{
}

void RendererRenderFrame(void)
{
    /* The overlay step of a frame: the ticks counted for this frame are used up. */
    if (g_gameLink.clearFrameTickCount)
        g_gameLink.clearFrameTickCount();
}

void RendererEndFrame(void)
{
    NullRenderer &r = State();
    r.frames++;
    /* A v-synced present holds the loop to the display rate; without a display, hold it
     * to 60 frames a second so the game neither spins nor runs ahead of real time. */
    uint64_t freq = SDL_GetPerformanceFrequency();
    uint64_t period = freq / 60;
    uint64_t now = SDL_GetPerformanceCounter();
    if (r.lastPresent && now - r.lastPresent < period) {
        uint32_t ms = (uint32_t)((period - (now - r.lastPresent)) * 1000 / freq);
        if (ms > 0)
            SDL_Delay(ms);
    }
    r.lastPresent = SDL_GetPerformanceCounter();
}

void RendererBuildDrawList(void)
{
    const RendererGameLink &game = g_gameLink;
    uint32_t ticks = game.frameTickCount ? game.frameTickCount() : 0;
    (void)ticks; /* a drawing renderer blends morphs toward the next frame when this is 0 */
    if (game.followCameraFrameUpdate) {
        float frameTime = game.frameTime ? game.frameTime() : 0.0f;
        float leftover = game.leftoverTime ? game.leftoverTime() : 0.0f;
        game.followCameraFrameUpdate(frameTime, leftover / RENDER_TICK_SECONDS);
    }
}

void RendererClearDrawList(void)
{
}

void RendererUpdateMorphFrames(void)
{
}

void RendererSetFadeColour(float red, float green, float blue, float alpha)
{
    /* Nothing is drawn, but the overlay's colour is kept (and logged when it changes) so
     * that tests and the log show what a drawing renderer would cover the frame with. */
    float *c = State().fade;
    if (c[0] == red && c[1] == green && c[2] == blue && c[3] == alpha)
        return;
    c[0] = red;
    c[1] = green;
    c[2] = blue;
    c[3] = alpha;
    VxLogDebug("RENDER", "Fade colour %.3f %.3f %.3f alpha %.3f", red, green, blue, alpha);
}

void RendererGetFadeColour(float rgba[4])
{
    for (int i = 0; i < 4; i++)
        rgba[i] = State().fade[i];
}

void RendererSetLevelAmbient(const struct LevelMap *map)
{
    (void)map;
}

uint64_t RendererFrameCount(void)
{
    return State().frames;
}

void HDAssetsRequestPreload(int level)
{
    State().preloadLevel = level;
    VxLogInfo("RENDER", "Preload of level %d requested (nothing to load).", level);
}

int HDAssetsIsPreloadDone(void)
{
    return 1;
}

void HDAssetsUnloadLevel(int generation)
{
    (void)generation;
}

DebugUI *DebugUICreate(SDL_Window *window)
{
    (void)window;
    return nullptr;
}

void DebugUIDestroy(DebugUI *ui)
{
    (void)ui;
}

void DebugUIScaleFrameTime(DebugUI *ui, float *frameTime)
{
    (void)ui;
    (void)frameTime;
}

void DebugUIProcessEvent(DebugUI *ui, const SDL_Event *event, int *wantsMouse, int *wantsKeyboard)
{
    (void)ui;
    (void)event;
    if (wantsMouse)
        *wantsMouse = 0;
    if (wantsKeyboard)
        *wantsKeyboard = 0;
}
