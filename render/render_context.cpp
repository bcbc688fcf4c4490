/*
 * render_context.cpp -- the render context (see render_context.h).
 */
#include "render/render_context.h"

#include <string.h>
#include <time.h>

#include <chrono>

#include "render/forgeos.h"
#include "render/renderer.h"
#include "vorlex/core/fw/vxdiag.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

KelvoRenderContext *g_renderContext = nullptr;

namespace {

const char *const MAIN_TARGET_NAME = "Main Render Target";
const char *const DEPTH_TARGET_NAME = "Main Depth Target";
const char *const POST_TARGET_NAME = "Post Render Target "; /* the trailing blank is the name's */

/* A w x h RGBA8 texture holding `pixels` (rows of w * 4 bytes), made through the loader
 * and waited for. */
Texture *MakeRgba8Texture(const char *name, uint32_t w, uint32_t h, const uint8_t *pixels)
{
    Texture *texture = nullptr;
    TextureDesc desc{};
    desc.mWidth = w;
    desc.mHeight = h;
    desc.mDepth = 1;
    desc.mArraySize = 1;
    desc.mMipLevels = 1;
    desc.mSampleCount = 1;
    desc.mFormat = Format::R8G8B8A8_UNORM;
    desc.mDescriptors = DESCRIPTOR_TYPE_TEXTURE;
    desc.pName = name;
    TextureLoadDesc load{};
    load.ppTexture = &texture;
    load.pDesc = &desc;
    addResource(&load, nullptr);
    if (!texture)
        return nullptr;
    const size_t rowBytes = (size_t)w * 4;
    TextureUpdateDesc update{};
    update.pTexture = texture;
    update.mMipLevel = 0;
    update.mSrcRowStride = (uint32_t)rowBytes;
    beginUpdateResource(&update);
    if (update.pMappedData) {
        for (uint32_t row = 0; row < h; row++)
            memcpy(update.pMappedData + (size_t)row * update.mDstRowStride, pixels + (size_t)row * rowBytes, rowBytes);
    }
    SyncToken token = 0;
    endUpdateResource(&update, &token);
    waitForToken(&token);
    return texture;
}

/* A 2x2 RGBA8 texture with every byte `fill`. */
Texture *MakeDefaultTexture(const char *name, uint8_t fill)
{
    uint8_t pixels[2 * 2 * 4];
    memset(pixels, fill, sizeof pixels);
    return MakeRgba8Texture(name, 2, 2, pixels);
}

RenderTarget *MakeTarget(Renderer *r, const char *name, uint32_t w, uint32_t h, uint32_t samples, Format format,
                         ResourceState start, ClearValue clear)
{
    return CreateRenderTargetOf(r, name, w, h, 1, samples, format, start, clear, DESCRIPTOR_TYPE_TEXTURE);
}

} // namespace

WindowHandle RenderWindowHandleFrom(const NativeWindowHandle *handle)
{
    WindowHandle w{};
    if (!handle)
        return w;
    switch (handle->kind) {
    case NATIVE_WINDOW_X11:
        w.type = WINDOW_HANDLE_TYPE_XLIB;
        w.display = handle->x11Display;
        w.xlibWindow = handle->x11Window;
        w.sdlWindow = handle->sdlWindow;
        break;
    case NATIVE_WINDOW_WIN32:
        w.type = WINDOW_HANDLE_TYPE_WIN32;
        w.window = handle->win32Window;
        break;
    default:
        w.type = WINDOW_HANDLE_TYPE_UNKNOWN;
        break;
    }
    return w;
}

bool KelvoRenderContext::Init(const WindowHandle &handle, uint32_t width, uint32_t height, uint32_t framesInFlight,
                              uint32_t samples, bool vsyncOn)
{
    windowHandle = handle;
    if (!kitGetOsHooks())
        kitSetOsHooks(ForgeOSGetHooks());

    RendererDesc rd{};
    rd.pPipelineCachePath = pipelineCachePath.empty() ? nullptr : pipelineCachePath.c_str();
    initRenderer("kelvo-render", &rd, &renderer);
    if (!renderer) {
        VxLogError("RENDER", "No Vulkan device could be started.");
        return false;
    }
    QueueDesc qd{};
    addQueue(renderer, &qd, &queue);
    if (!queue) {
        VxLogError("RENDER", "No graphics queue could be made.");
        return false;
    }
    initResourceLoaderInterface(renderer, nullptr);
    loaderStarted = true;

    if (framesInFlight == 0)
        framesInFlight = 1;
    frames.assign(framesInFlight, FrameContext());
    for (uint32_t i = 0; i < framesInFlight; i++) {
        FrameContext &f = frames[i];
        f.index = (int32_t)i;
        CmdPoolDesc pd{};
        pd.pQueue = queue;
        pd.mTransient = false;
        addCmdPool(renderer, &pd, &f.cmdPool);
        CmdDesc cd{};
        cd.pPool = f.cmdPool;
        if (f.cmdPool)
            addCmd(renderer, &cd, &f.cmd);
        addSemaphore(renderer, &f.acquireSemaphore);
        addSemaphore(renderer, &f.renderCompleteSemaphore);
        addFence(renderer, &f.fence);
        if (!f.cmd || !f.acquireSemaphore || !f.renderCompleteSemaphore || !f.fence) {
            VxLogError("RENDER", "Frame %u in flight could not be made.", i);
            return false;
        }
    }

    SamplerDesc sd{};
    sd.mMinFilter = FILTER_LINEAR;
    sd.mMagFilter = FILTER_LINEAR;
    sd.mMipMapMode = MIPMAP_MODE_NEAREST;
    sd.mAddressU = ADDRESS_MODE_MIRROR;
    sd.mAddressV = ADDRESS_MODE_MIRROR;
    sd.mAddressW = ADDRESS_MODE_MIRROR;
    sd.mCompareFunc = CMP_NEVER;
    addSampler(renderer, &sd, &sampler);

    resolveBlitter = new Blitter();
    presentBlitter = new Blitter();

    blackTexture = MakeDefaultTexture("Default Black Texture", 0x00);
    whiteTexture = MakeDefaultTexture("Default White Texture", 0xFF);
    if (!sampler || !blackTexture || !whiteTexture) {
        VxLogError("RENDER", "The default sampler and textures could not be made.");
        return false;
    }
    return CreateSwapChain(width, height, samples, vsyncOn);
}

bool KelvoRenderContext::CreateSwapChain(uint32_t width, uint32_t height, uint32_t samples, bool vsyncOn)
{
    if (!renderer)
        return false;
    if (swapChain) {
        waitQueueIdle(queue);
        removeRenderTarget(renderer, mainTarget);
        removeRenderTarget(renderer, depthTarget);
        removeRenderTarget(renderer, postTarget);
        mainTarget = depthTarget = postTarget = nullptr;
        removeSwapChain(renderer, swapChain);
        swapChain = nullptr;
        resolveBlitter->Destroy();
        presentBlitter->Destroy();
    }
    sampleCount = samples ? samples : 1;
    vsync = vsyncOn;
    swapChainBuilds++;

    SwapChainDesc d{};
    d.mWindowHandle = windowHandle;
    d.ppPresentQueues = &queue;
    d.mPresentQueueCount = 1;
    d.mImageCount = getRecommendedSwapchainImageCount(renderer, &windowHandle);
    d.mWidth = width;
    d.mHeight = height;
    d.mColorFormat = getRecommendedSwapchainFormat(false, false);
    d.mEnableVsync = vsyncOn;
    d.mUseFlipSwapEffect = false;
    d.mSampleCount = sampleCount;
    addSwapChain(renderer, &d, &swapChain);
    if (!swapChain || swapChain->mImageCount == 0) {
        VxLogError("RENDER", "No swap chain of %ux%u could be made.", width, height);
        return false;
    }
    uint32_t w = swapChain->ppRenderTargets[0]->mWidth;
    uint32_t h = swapChain->ppRenderTargets[0]->mHeight;

    ClearValue colour{};
    ClearValue depth{};
    depth.depth = 1.0f;
    depth.stencil = 0;
    mainTarget = MakeTarget(renderer, MAIN_TARGET_NAME, w, h, sampleCount, Format::R8G8B8A8_UNORM,
                            RESOURCE_STATE_RENDER_TARGET, colour);
    depthTarget = MakeTarget(renderer, DEPTH_TARGET_NAME, w, h, sampleCount, Format::D32_SFLOAT,
                             RESOURCE_STATE_DEPTH_WRITE, depth);
    postTarget = MakeTarget(renderer, POST_TARGET_NAME, w, h, 1, Format::R8G8B8A8_UNORM,
                            RESOURCE_STATE_RENDER_TARGET, colour);
    if (!mainTarget || !depthTarget || !postTarget) {
        VxLogError("RENDER", "The %ux%u frame targets could not be made.", w, h);
        return false;
    }
    bool ok = resolveBlitter->Create(mainTarget->pTexture, postTarget->mFormat, 1);
    ok = presentBlitter->Create(postTarget->pTexture, swapChain->mFormat, 1) && ok;
    return ok;
}

void KelvoRenderContext::SetWindowHandle(const WindowHandle &handle)
{
    windowHandle = handle;
}

void KelvoRenderContext::BeginFrame()
{
    if (!renderer || frames.empty())
        return;
    FrameContext &f = frames[frameIndex];
    auto waitStart = std::chrono::steady_clock::now();
    FenceStatus status = FENCE_STATUS_COMPLETE;
    getFenceStatus(renderer, f.fence, &status);
    if (status == FENCE_STATUS_INCOMPLETE)
        waitForFences(renderer, 1, &f.fence);
    acquire(renderer, swapChain, f.acquireSemaphore, nullptr, &f.imageIndex);
    if (f.imageIndex == RENDER_CONTEXT_NO_IMAGE) {
        /* Out of date: build it again as it was (sample count and v-sync included, so the
         * targets still match the pipelines built for them) and try once more. */
        uint32_t w = mainTarget ? mainTarget->mWidth : 0;
        uint32_t h = mainTarget ? mainTarget->mHeight : 0;
        if (CreateSwapChain(w, h, sampleCount, vsync))
            acquire(renderer, swapChain, f.acquireSemaphore, nullptr, &f.imageIndex);
    }
    driverWaitSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - waitStart).count();
    resetCmdPool(renderer, f.cmdPool);
    beginCmd(f.cmd);
}

void KelvoRenderContext::ResolveToPost()
{
    if (!renderer || !mainTarget || !postTarget)
        return;
    Cmd *cmd = frames[frameIndex].cmd;
    RenderTargetBarrierOne(cmd, mainTarget, RESOURCE_STATE_RENDER_TARGET, RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
    resolveBlitter->Blit(cmd, postTarget);
    RenderTargetBarrierOne(cmd, mainTarget, RESOURCE_STATE_PIXEL_SHADER_RESOURCE, RESOURCE_STATE_RENDER_TARGET);
}

double ThreadCpuSeconds(void)
{
    struct timespec t;
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0)
        return 0.0;
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

void KelvoRenderContext::EndFrame()
{
    if (!renderer || frames.empty())
        return;
    FrameContext &f = frames[frameIndex];
    /* No image even after a recreation: the frame is recorded and submitted (so its
     * fence signals) but there is nothing to copy into or present. */
    bool haveImage = swapChain && postTarget && f.imageIndex < swapChain->mImageCount;
    if (haveImage) {
        RenderTarget *s = swapChain->ppRenderTargets[f.imageIndex];
        RenderTargetBarrierPair(f.cmd, s, RESOURCE_STATE_PRESENT, RESOURCE_STATE_RENDER_TARGET, postTarget,
                                RESOURCE_STATE_RENDER_TARGET, RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
        presentBlitter->Blit(f.cmd, s);
        RenderTargetBarrierPair(f.cmd, s, RESOURCE_STATE_RENDER_TARGET, RESOURCE_STATE_PRESENT, postTarget,
                                RESOURCE_STATE_PIXEL_SHADER_RESOURCE, RESOURCE_STATE_RENDER_TARGET);
    }
    endCmd(f.cmd);
    waitForAllResourceLoads();

    QueueSubmitDesc submit{};
    submit.ppCmds = &f.cmd;
    submit.mCmdCount = 1;
    submit.pSignalFence = f.fence;
    submit.ppWaitSemaphores = &f.acquireSemaphore;
    submit.mWaitSemaphoreCount = 1;
    submit.ppSignalSemaphores = &f.renderCompleteSemaphore;
    submit.mSignalSemaphoreCount = 1;
    queueSubmit(queue, &submit);

    if (haveImage) {
        QueuePresentDesc present{};
        present.pSwapChain = swapChain;
        present.ppWaitSemaphores = &f.renderCompleteSemaphore;
        present.mWaitSemaphoreCount = 1;
        present.mIndex = f.imageIndex;
        present.mSubmitDone = true;
        auto presentStart = std::chrono::steady_clock::now();
        double presentCpu = ThreadCpuSeconds();
        queuePresent(queue, &present);
        presentThreadSeconds += ThreadCpuSeconds() - presentCpu;
        driverWaitSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - presentStart).count();
    }
    frameIndex = (frameIndex + 1) % (uint32_t)frames.size();
}

void KelvoRenderContext::Shutdown()
{
    if (!renderer) {
        frames.clear();
        return;
    }
    if (queue)
        waitQueueIdle(queue);
    removeRenderTarget(renderer, mainTarget);
    removeRenderTarget(renderer, depthTarget);
    removeRenderTarget(renderer, postTarget);
    mainTarget = depthTarget = postTarget = nullptr;
    if (resolveBlitter)
        resolveBlitter->Destroy();
    if (presentBlitter)
        presentBlitter->Destroy();
    delete resolveBlitter;
    delete presentBlitter;
    resolveBlitter = presentBlitter = nullptr;
    if (swapChain)
        removeSwapChain(renderer, swapChain);
    swapChain = nullptr;
    removeSampler(renderer, sampler);
    sampler = nullptr;
    if (blackTexture)
        removeResource(blackTexture);
    if (whiteTexture)
        removeResource(whiteTexture);
    blackTexture = whiteTexture = nullptr;
    for (FrameContext &f : frames) {
        removeFence(renderer, f.fence);
        removeSemaphore(renderer, f.renderCompleteSemaphore);
        removeSemaphore(renderer, f.acquireSemaphore);
        removeCmd(renderer, f.cmd);
        removeCmdPool(renderer, f.cmdPool);
    }
    frames.clear();
    frameIndex = 0;
    if (loaderStarted)
        exitResourceLoaderInterface(renderer);
    loaderStarted = false;
    if (queue)
        removeQueue(renderer, queue);
    queue = nullptr;
    exitRenderer(renderer);
    renderer = nullptr;
}

Texture *KelvoRenderContext::LoadTexture(const char *path)
{
    Texture *texture = nullptr;
    TextureLoadDesc load{};
    load.ppTexture = &texture;
    load.pFileName = path;
    load.mContainer = TEXTURE_CONTAINER_DDS;
    SyncToken token = 0;
    addResource(&load, &token);
    waitForToken(&token);
    return texture;
}

Texture *KelvoRenderContext::LoadTextureFromImage(const char *path)
{
    int w = 0, h = 0, channels = 0;
    /* The size first, from the header alone: a picture the device cannot hold is
     * refused before its pixels are decoded. */
    uint32_t largest = renderer ? renderer->pActiveGpuSettings->mMaxTextureSize : 0;
    if (path && largest && stbi_info(path, &w, &h, &channels) && ((uint32_t)w > largest || (uint32_t)h > largest)) {
        VxLogError("RENDER", "Image \"%s\" is %dx%d, beyond the device's largest texture side of %u.", path, w, h,
                   largest);
        return nullptr;
    }
    stbi_uc *pixels = path ? stbi_load(path, &w, &h, &channels, 4) : nullptr;
    if (!pixels) {
        VxLogError("RENDER", "Image \"%s\" could not be decoded.", path ? path : "");
        return nullptr;
    }
    Texture *texture = MakeRgba8Texture(path, (uint32_t)w, (uint32_t)h, pixels);
    stbi_image_free(pixels);
    if (!texture)
        VxLogError("RENDER", "Image \"%s\" (%dx%d) could not be made into a texture.", path, w, h);
    return texture;
}
