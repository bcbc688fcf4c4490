/*
 * swapchain.cpp -- swap chains, acquire and present, and the capture hook.
 *
 * Offscreen swap chains (no window, KIT_OFFSCREEN=1, or a window kind this platform
 * cannot show) are N plain images at the requested size. Acquire hands them out in turn
 * and signals nothing, so a submission waiting on the acquire semaphore does not wait
 * (see queueSubmit). Present consumes the render-complete semaphore with an empty
 * submission, so the semaphore can be signalled again, then calls the host's present
 * hook and the capture hook.
 *
 * Window swap chains (an X11 or Wayland window, see swapchain_window.cpp) present
 * through the window's surface. A window the kit cannot present to (no surface, no
 * present support, no area) gives an offscreen swap chain with a log line, so the game
 * still runs its frames; so does a Win32 handle, which has no meaning here.
 *
 * KIT_CAPTURE_DIR=dir and KIT_CAPTURE_FRAMES=1,10,20-30 write presented frames, counted
 * from 1 over the renderer's life, as dir/frame_00010.png; without KIT_CAPTURE_FRAMES
 * every presented frame is written. kitCaptureNextPresent names the file of the next
 * presented frame, whatever its number.
 */
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <mutex>
#include <string>

#include "platform/forge/internal.h"

namespace {

const uint32_t kMaxOffscreenImages = 8;

/* The file the next presented frame is written to; empty: none asked for. */
std::mutex g_captureNextMutex;
std::string g_captureNext;

std::string CaptureNextPath()
{
    std::lock_guard<std::mutex> lock(g_captureNextMutex);
    return g_captureNext;
}

/* The kit's side of a swap chain. */
struct KitSwapChain : SwapChain {
    Renderer *renderer = nullptr;
    std::vector<RenderTarget *> images;
    uint32_t next = 0;                      /* offscreen: the image the next acquire hands out */
    KitWindowSwapChain *window = nullptr;   /* null: offscreen */
};

/* Whether `frame` is in a list such as "1,10,20-30". */
bool FrameListed(const char *list, uint32_t frame)
{
    const char *p = list;
    while (*p) {
        char *end = nullptr;
        unsigned long first = strtoul(p, &end, 10);
        if (end == p)
            return false; /* not a list: nothing matches */
        unsigned long last = first;
        p = end;
        if (*p == '-') {
            last = strtoul(p + 1, &end, 10);
            if (end == p + 1)
                return false;
            p = end;
        }
        if (frame >= first && frame <= last)
            return true;
        if (*p == ',')
            ++p;
        else if (*p)
            return false;
    }
    return false;
}

void DestroySwapChain(KitSwapChain *sc)
{
    if (sc->window)
        kitDestroyWindowSwapChain(sc->renderer, sc->window, &sc->images);
    for (RenderTarget *rt : sc->images)
        removeRenderTarget(sc->renderer, rt);
    delete sc;
}

bool AddOffscreen(Renderer *renderer, const SwapChainDesc *desc, KitSwapChain *sc)
{
    uint32_t count = desc->mImageCount ? std::min(desc->mImageCount, kMaxOffscreenImages) : 2;
    Format format = desc->mColorFormat;
    if (!kitIsImageFormat(format) || isFormatDepth(format) || isFormatCompressed(format))
        format = Format::B8G8R8A8_UNORM;
    for (uint32_t i = 0; i < count; ++i) {
        char name[64];
        snprintf(name, sizeof name, "Offscreen Swap Chain Image %u", i);
        RenderTargetDesc rd{};
        rd.pName = name;
        rd.mWidth = desc->mWidth;
        rd.mHeight = desc->mHeight;
        rd.mSampleCount = 1;
        rd.mFormat = format;
        rd.mStartState = RESOURCE_STATE_PRESENT;
        rd.mClearValue = desc->mColorClearValue;
        rd.mDescriptors = DESCRIPTOR_TYPE_TEXTURE;
        RenderTarget *rt = nullptr;
        addRenderTarget(renderer, &rd, &rt);
        if (!rt)
            return false;
        sc->images.push_back(rt);
    }
    sc->mFormat = format;
    sc->mOffscreen = true;
    return true;
}

/* Consumes the semaphores' pending signals (and signals `fence`) with an empty submission. */
void EmptySubmit(KitRendererVk *vk, Semaphore **semaphores, uint32_t count, Fence *fence)
{
    std::vector<VkSemaphore> waits;
    std::vector<VkPipelineStageFlags> stages;
    std::lock_guard<std::mutex> lock(vk->queueMutex);
    for (uint32_t i = 0; i < count; ++i) {
        Semaphore *s = semaphores ? semaphores[i] : nullptr;
        if (s && s->signalled) {
            waits.push_back(s->ring[s->current]);
            stages.push_back(VK_PIPELINE_STAGE_ALL_COMMANDS_BIT);
            s->signalled = false;
        }
    }
    VkFence vkFence = VK_NULL_HANDLE;
    if (fence) {
        vkFence = fence->fence;
        vkResetFences(vk->device, 1, &vkFence);
        fence->submitted = true;
    }
    if (waits.empty() && !vkFence)
        return;
    VkSubmitInfo info{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    info.waitSemaphoreCount = static_cast<uint32_t>(waits.size());
    info.pWaitSemaphores = waits.data();
    info.pWaitDstStageMask = stages.data();
    VkResult r = vkQueueSubmit(vk->queue, 1, &info, vkFence);
    if (r != VK_SUCCESS)
        kitLog(LL_ERROR, "kit: queue submit failed (error %d)", static_cast<int>(r));
}

} // namespace

uint32_t getRecommendedSwapchainImageCount(Renderer *, const WindowHandle *window)
{
    if (!window || window->type == WINDOW_HANDLE_TYPE_UNKNOWN || kitEnvFlag("KIT_OFFSCREEN"))
        return 2;
    return 3;
}

Format getRecommendedSwapchainFormat(bool, bool srgb)
{
    return srgb ? Format::B8G8R8A8_SRGB : Format::B8G8R8A8_UNORM;
}

void addSwapChain(Renderer *renderer, const SwapChainDesc *desc, SwapChain **ppSwapChain)
{
    if (!ppSwapChain)
        return;
    *ppSwapChain = nullptr;
    if (!renderer || !desc)
        return;
    if (desc->mWidth == 0 || desc->mHeight == 0) {
        kitLog(LL_ERROR, "kit: swap chain of %ux%u not made", desc->mWidth, desc->mHeight);
        return;
    }
    auto *sc = new KitSwapChain();
    sc->renderer = renderer;
    sc->mEnableVsync = desc->mEnableVsync;
    sc->mSampleCountRequested = desc->mSampleCount;
    WindowHandleType kind = desc->mWindowHandle.type;
    if (kind == WINDOW_HANDLE_TYPE_WIN32) {
        kitLog(LL_WARNING, "kit: Win32 windows do not exist here; the swap chain is offscreen");
    } else if (kind != WINDOW_HANDLE_TYPE_UNKNOWN && !kitEnvFlag("KIT_OFFSCREEN")) {
        sc->window = kitCreateWindowSwapChain(renderer, desc, &sc->images, &sc->mFormat);
        if (!sc->window)
            kitLog(LL_WARNING, "kit: the window cannot be presented to; the swap chain is offscreen");
    }
    if (!sc->window && !AddOffscreen(renderer, desc, sc)) {
        kitLog(LL_ERROR, "kit: swap chain of %ux%u not made", desc->mWidth, desc->mHeight);
        DestroySwapChain(sc);
        return;
    }
    sc->mImageCount = static_cast<uint32_t>(sc->images.size());
    sc->ppRenderTargets = sc->images.data();
    kitObjectAdded(renderer, KIT_OBJ_SWAP_CHAIN);
    *ppSwapChain = sc;
}

void removeSwapChain(Renderer *renderer, SwapChain *swapChain)
{
    if (!renderer || !swapChain)
        return;
    /* Frames still in flight may draw into its images. */
    {
        std::lock_guard<std::mutex> lock(renderer->pVk->queueMutex);
        vkQueueWaitIdle(renderer->pVk->queue);
    }
    kitObjectRemoved(renderer, KIT_OBJ_SWAP_CHAIN);
    DestroySwapChain(static_cast<KitSwapChain *>(swapChain));
}

void acquireNextImage(Renderer *renderer, SwapChain *swapChain, Semaphore *signal, Fence *fence,
                      uint32_t *pImageIndex)
{
    if (!pImageIndex)
        return;
    *pImageIndex = UINT32_MAX;
    if (!renderer || !swapChain)
        return;
    auto *sc = static_cast<KitSwapChain *>(swapChain);
    if (sc->window) {
        *pImageIndex = kitWindowAcquire(renderer, sc->window, signal, fence);
        return;
    }
    /* Offscreen: the images go round; the semaphore stays unsignalled (nothing to wait for). */
    *pImageIndex = sc->next;
    sc->next = (sc->next + 1) % sc->mImageCount;
    if (fence)
        EmptySubmit(renderer->pVk, nullptr, 0, fence);
}

PresentStatus queuePresent(Queue *queue, const QueuePresentDesc *desc)
{
    if (!queue || !desc)
        return PRESENT_STATUS_FAILED;
    Renderer *renderer = queue->pRenderer;
    KitRendererVk *vk = renderer->pVk;
    auto *sc = static_cast<KitSwapChain *>(desc->pSwapChain);
    bool valid = sc && desc->mIndex < sc->mImageCount;
    uint32_t frame = valid ? vk->presentCount + 1 : 0;
    /* The render-complete semaphore is consumed whatever happens next, so the frame that
     * signals it again finds it free. A window present waits on it itself, unless the
     * frame is captured first (the capture waits for the frame, so the present need not). */
    bool windowWaits = valid && sc->window && !kitCaptureWanted(frame);
    if (!windowWaits)
        EmptySubmit(vk, desc->ppWaitSemaphores, desc->mWaitSemaphoreCount, nullptr);
    if (!sc) {
        kitLog(LL_ERROR, "kit: present without a swap chain");
        return PRESENT_STATUS_FAILED;
    }
    if (!valid) {
        kitLog(LL_WARNING, "kit: present of image %d skipped: no image was acquired", static_cast<int>(desc->mIndex));
        return PRESENT_STATUS_FAILED;
    }
    vk->presentCount = frame;
    kitCaptureOnPresent(renderer, sc->images[desc->mIndex], frame);
    PresentStatus status = PRESENT_STATUS_SUCCESS;
    if (sc->window)
        status = kitWindowPresent(renderer, sc->window, desc->mIndex, windowWaits ? desc->ppWaitSemaphores : nullptr,
                                  windowWaits ? desc->mWaitSemaphoreCount : 0);
    const KitOsHooks *hooks = kitGetOsHooks();
    if (hooks && hooks->present)
        hooks->present(sc);
    return status;
}

void kitCaptureNextPresent(const char *path)
{
    std::lock_guard<std::mutex> lock(g_captureNextMutex);
    g_captureNext = path ? path : "";
}

bool kitCaptureWanted(uint32_t frameNumber)
{
    if (!CaptureNextPath().empty())
        return true;
    const char *dir = getenv("KIT_CAPTURE_DIR");
    if (!dir || !dir[0])
        return false;
    const char *frames = getenv("KIT_CAPTURE_FRAMES");
    return !(frames && frames[0] && !FrameListed(frames, frameNumber));
}

void kitCaptureOnPresent(Renderer *renderer, RenderTarget *image, uint32_t frameNumber)
{
    std::string next;
    {
        std::lock_guard<std::mutex> lock(g_captureNextMutex);
        next.swap(g_captureNext);
    }
    if (!next.empty() && !captureRenderTargetPng(renderer, image, RESOURCE_STATE_PRESENT, next.c_str(), true))
        kitLog(LL_ERROR, "kit: frame %u not captured to \"%s\"", frameNumber, next.c_str());
    if (!kitCaptureWanted(frameNumber))
        return;
    const char *dir = getenv("KIT_CAPTURE_DIR");
    char path[4096];
    snprintf(path, sizeof path, "%s/frame_%05u.png", dir, frameNumber);
    /* The window shows the image opaque whatever its alpha holds: capture it as seen. */
    if (!captureRenderTargetPng(renderer, image, RESOURCE_STATE_PRESENT, path, true))
        kitLog(LL_ERROR, "kit: frame %u not captured to \"%s\"", frameNumber, path);
}
