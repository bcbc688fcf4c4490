/*
 * render_context.h -- the render context: the renderer's owner of the GPU through the
 * rendering kit.
 *
 * It starts the kit (renderer, graphics queue, resource loader), keeps one FrameContext
 * per frame in flight (command pool and list, acquire and render-complete semaphores,
 * fence), the swap chain, the three full-screen targets every frame renders through
 * ("Main Render Target" multisampled, "Main Depth Target", "Post Render Target "), the
 * default sampler, the black and white default textures and two Blitters (main -> post,
 * post -> swap-chain image). BeginFrame opens the current frame's command list;
 * ResolveToPost copies the main target into the post target; EndFrame copies the post
 * target into the swap-chain image, submits and presents, and moves to the next frame.
 *
 * The targets take the swap chain's size, not the size asked for. The swap chain is
 * recreated on a resize and whenever an acquire yields no image (-1), with the sample
 * count and v-sync it was last built with, so targets and pipelines stay consistent.
 *
 * There is one context, reached through g_renderContext by every user (passes, Blitters,
 * loaders). Only the main thread calls it.
 *
 * Platform services: the GPU rendering kit, ForgeOS (installed as the kit's host when no
 * host is installed yet), stb_image for LoadTextureFromImage.
 */
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "platform/forge/kit.h"
#include "render/blitter.h"

/* What the context has of one frame in flight. */
struct FrameContext {
    int32_t index = 0;
    CmdPool *cmdPool = nullptr;
    Cmd *cmd = nullptr;
    uint32_t imageIndex = UINT32_MAX; /* UINT32_MAX: no image */
    Semaphore *acquireSemaphore = nullptr;
    Semaphore *renderCompleteSemaphore = nullptr;
    Fence *fence = nullptr;
};

#define RENDER_CONTEXT_NO_IMAGE UINT32_MAX

struct KelvoRenderContext {
    Renderer *renderer = nullptr;
    RenderTarget *mainTarget = nullptr;
    RenderTarget *depthTarget = nullptr;
    RenderTarget *postTarget = nullptr;
    WindowHandle windowHandle = {};
    std::string pipelineCachePath; /* given to the kit at Init; empty: no cache kept */
    Queue *queue = nullptr;
    SwapChain *swapChain = nullptr;
    Sampler *sampler = nullptr;
    Texture *whiteTexture = nullptr;
    Texture *blackTexture = nullptr;
    Blitter *resolveBlitter = nullptr;
    Blitter *presentBlitter = nullptr;
    std::vector<FrameContext> frames;
    uint32_t frameIndex = 0;

    /* What the swap chain was last built with (the recreation after an acquire without an
     * image reuses it). */
    uint32_t sampleCount = 1;
    bool vsync = true;
    bool loaderStarted = false;
    /* Swap-chain creations so far (tests and the renderer's pass rebuilds read it). */
    uint32_t swapChainBuilds = 0;
    /* Seconds spent blocked on the driver so far (the frame's fence, the image acquire
     * and the present), which the frame-time figures take out of the CPU time. */
    double driverWaitSeconds = 0.0;
    /* The calling thread's own processor time spent in the presents (the copy to the
     * window system), which the waits above include. */
    double presentThreadSeconds = 0.0;
    /* The acquire call; tests replace it to stand for a swap chain that went out of date. */
    void (*acquire)(Renderer *, SwapChain *, Semaphore *, Fence *, uint32_t *) = acquireNextImage;

    /* Starts the kit and everything above; false (logged) when the device, the queue, the
     * swap chain or a target cannot be had. What was started is then released by
     * Shutdown, which the caller runs as for a started context. */
    bool Init(const WindowHandle &handle, uint32_t width, uint32_t height, uint32_t framesInFlight,
              uint32_t sampleCount, bool vsync);
    /* (Re)creates the swap chain, the three targets and both Blitters; false (logged) when
     * one of them could not be made. */
    bool CreateSwapChain(uint32_t width, uint32_t height, uint32_t sampleCount, bool vsync);
    /* The next creation uses this window. */
    void SetWindowHandle(const WindowHandle &handle);

    void BeginFrame();
    void ResolveToPost();
    void EndFrame();
    /* Releases everything in reverse order; safe on a partly started or stopped context. */
    void Shutdown();

    FrameContext &CurrentFrame() { return frames[frameIndex]; }
    uint32_t FramesInFlight() const { return (uint32_t)frames.size(); }

    /* A DDS texture through the kit's loader (null when the kit made none). */
    Texture *LoadTexture(const char *path);
    /* Any image stb_image decodes (PNG, TGA, BMP, JPEG...) as an R8G8B8A8_UNORM texture;
     * null when decoding fails. */
    Texture *LoadTextureFromImage(const char *path);
};

/* The calling thread's processor time so far, in seconds: the time it ran, without the
 * time it waited for a core. */
double ThreadCpuSeconds(void);

/* The one context, set by the renderer before Init; null otherwise. */
extern KelvoRenderContext *g_renderContext;

/* The kit's window record for a window as SDL knows it (none stays none). */
struct NativeWindowHandle;
WindowHandle RenderWindowHandleFrom(const struct NativeWindowHandle *handle);
