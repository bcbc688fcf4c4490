/*
 * kit_smoke.cpp -- the kit's frame protocol on a real window: each frame clears a target
 * to that frame's colour, copies it into the acquired swap-chain image with a full-screen
 * draw and presents, with two frames in flight, as the game's render context does.
 *
 * With KIT_CAPTURE_DIR (and KIT_CAPTURE_FRAMES) the kit writes presented frames as PNG.
 * Frame n's colour is kitSmokeColour(n) (printed by --colour N), so a capture can be
 * checked against it.
 */
#include <SDL.h>
#include <SDL_syswm.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "platform/forge/kit.h"
#include "platform/forge/kit_os_default.h"

namespace {

constexpr uint32_t kFramesInFlight = 2;

struct Options {
    uint32_t frames = 10;
    uint32_t width = 320;
    uint32_t height = 240;
    bool vsync = true;
    bool offscreen = false;
    uint32_t resizeAt = 0; /* frame number, 0: never */
    uint32_t resizeWidth = 0, resizeHeight = 0;
};

/* Frame n's clear colour, 8-bit exact. */
void FrameColour(uint32_t frame, uint8_t rgba[4])
{
    rgba[0] = static_cast<uint8_t>((frame * 23) & 0xFF);
    rgba[1] = static_cast<uint8_t>(255 - ((frame * 41) & 0xFF));
    rgba[2] = static_cast<uint8_t>((96 + frame * 7) & 0xFF);
    rgba[3] = 255;
}

void Usage(FILE *to)
{
    fprintf(to,
            "usage: kit-smoke [options]\n"
            "\n"
            "Opens a window and runs the kit's frame protocol: clear a target to the frame's\n"
            "colour, copy it into the swap-chain image, present; two frames in flight.\n"
            "\n"
            "  --frames N         frames to present (default 10)\n"
            "  --size WxH         window size (default 320x240)\n"
            "  --vsync on|off     present with or without v-sync (default on)\n"
            "  --offscreen        no window: the kit's offscreen swap chain (window kind 0)\n"
            "  --resize-at N WxH  resize the window before frame N\n"
            "  --colour N         print frame N's colour as R G B A and exit\n"
            "\n"
            "KIT_CAPTURE_DIR and KIT_CAPTURE_FRAMES=1,10 write presented frames as PNG;\n"
            "KIT_VALIDATION=1 turns validation on (errors make the exit status 1).\n"
            "\n"
            "Exit status: 0 done, 1 the kit or the window failed, 2 bad arguments.\n");
}

bool ParseSize(const char *s, uint32_t *w, uint32_t *h)
{
    unsigned a = 0, b = 0;
    char tail = 0;
    if (sscanf(s, "%ux%u%c", &a, &b, &tail) != 2 || a == 0 || b == 0 || a > 8192 || b > 8192)
        return false;
    *w = a;
    *h = b;
    return true;
}

bool ParseCount(const char *s, uint32_t *out)
{
    char *end = nullptr;
    unsigned long v = strtoul(s, &end, 10);
    if (!*s || *end || s[0] == '-' || v > 1000000)
        return false;
    *out = static_cast<uint32_t>(v);
    return true;
}

struct FrameContext {
    CmdPool *pool = nullptr;
    Cmd *cmd = nullptr;
    Semaphore *acquired = nullptr;
    Semaphore *renderComplete = nullptr;
    Fence *fence = nullptr;
    uint32_t image = UINT32_MAX;
};

struct Smoke {
    Renderer *renderer = nullptr;
    Queue *queue = nullptr;
    WindowHandle window{};
    SwapChain *swapChain = nullptr;
    RenderTarget *target = nullptr; /* cleared each frame, then copied */
    Sampler *sampler = nullptr;
    Shader *shader = nullptr;
    RootSignature *rootSignature = nullptr;
    DescriptorSet *set = nullptr;
    Pipeline *pipeline = nullptr;
    Format pipelineFormat = Format::UNDEFINED;
    FrameContext frames[kFramesInFlight];
    uint32_t frameIndex = 0;
    bool vsync = true;
    uint32_t recreations = 0;

    bool CreateSwapChain(uint32_t width, uint32_t height);
    void RemoveSwapChain();
};

bool Smoke::CreateSwapChain(uint32_t width, uint32_t height)
{
    if (swapChain) {
        waitQueueIdle(queue);
        RemoveSwapChain();
    }
    SwapChainDesc sd{};
    sd.mWindowHandle = window;
    sd.ppPresentQueues = &queue;
    sd.mPresentQueueCount = 1;
    sd.mImageCount = getRecommendedSwapchainImageCount(renderer, &window);
    sd.mWidth = width;
    sd.mHeight = height;
    sd.mColorFormat = getRecommendedSwapchainFormat(false, false);
    sd.mEnableVsync = vsync;
    sd.mSampleCount = 1;
    addSwapChain(renderer, &sd, &swapChain);
    if (!swapChain)
        return false;
    /* The target takes the size the swap chain came out at. */
    RenderTarget *image0 = swapChain->ppRenderTargets[0];
    RenderTargetDesc rd{};
    rd.pName = "Post Render Target ";
    rd.mWidth = image0->mWidth;
    rd.mHeight = image0->mHeight;
    rd.mSampleCount = 1;
    rd.mFormat = Format::R8G8B8A8_UNORM;
    rd.mStartState = RESOURCE_STATE_RENDER_TARGET;
    rd.mDescriptors = DESCRIPTOR_TYPE_TEXTURE;
    addRenderTarget(renderer, &rd, &target);
    if (!target)
        return false;
    if (!pipeline || pipelineFormat != swapChain->mFormat) {
        removePipeline(renderer, pipeline);
        pipelineFormat = swapChain->mFormat;
        PipelineDesc pd{};
        pd.mType = PIPELINE_TYPE_GRAPHICS;
        pd.pName = "Blitter";
        GraphicsPipelineDesc &g = pd.mGraphicsDesc;
        g.pShaderProgram = shader;
        g.pRootSignature = rootSignature;
        g.pColorFormats = &pipelineFormat;
        g.mRenderTargetCount = 1;
        g.mSampleCount = 1;
        g.mPrimitiveTopo = PRIMITIVE_TOPO_TRI_LIST;
        addPipeline(renderer, &pd, &pipeline);
        if (!pipeline)
            return false;
    }
    DescriptorData param{};
    param.pName = "texture0";
    Texture *source = target->pTexture;
    param.ppTextures = &source;
    updateDescriptorSet(renderer, 0, set, 1, &param);
    printf("kit-smoke: swap chain %ux%u, %u images%s\n", image0->mWidth, image0->mHeight, swapChain->mImageCount,
           swapChain->mOffscreen ? ", offscreen" : "");
    return true;
}

void Smoke::RemoveSwapChain()
{
    removeRenderTarget(renderer, target);
    target = nullptr;
    removeSwapChain(renderer, swapChain);
    swapChain = nullptr;
}

void Barrier(Cmd *cmd, RenderTarget *a, ResourceState aFrom, ResourceState aTo, RenderTarget *b, ResourceState bFrom,
             ResourceState bTo)
{
    RenderTargetBarrier barriers[2] = {{a, aFrom, aTo, false, 0, 0}, {b, bFrom, bTo, false, 0, 0}};
    cmdResourceBarrier(cmd, 0, nullptr, 0, nullptr, 2, barriers);
}

} // namespace

int main(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool ok = true;
        if (a == "--help" || a == "-h") {
            Usage(stdout);
            return 0;
        } else if (a == "--frames") {
            ok = i + 1 < argc && ParseCount(argv[++i], &o.frames);
        } else if (a == "--size") {
            ok = i + 1 < argc && ParseSize(argv[++i], &o.width, &o.height);
        } else if (a == "--vsync") {
            ok = i + 1 < argc && (strcmp(argv[i + 1], "on") == 0 || strcmp(argv[i + 1], "off") == 0);
            if (ok)
                o.vsync = strcmp(argv[++i], "on") == 0;
        } else if (a == "--offscreen") {
            o.offscreen = true;
        } else if (a == "--resize-at") {
            ok = i + 2 < argc && ParseCount(argv[i + 1], &o.resizeAt) && o.resizeAt > 0 &&
                 ParseSize(argv[i + 2], &o.resizeWidth, &o.resizeHeight);
            i += 2;
        } else if (a == "--colour") {
            uint32_t n = 0;
            if (i + 1 >= argc || !ParseCount(argv[i + 1], &n)) {
                Usage(stderr);
                return 2;
            }
            uint8_t c[4];
            FrameColour(n, c);
            printf("%u %u %u %u\n", c[0], c[1], c[2], c[3]);
            return 0;
        } else {
            ok = false;
        }
        if (!ok) {
            fprintf(stderr, "kit-smoke: bad or missing value for %s\n", a.c_str());
            Usage(stderr);
            return 2;
        }
    }

    /* The window: with SDL_WINDOW_VULKAN where the video driver has Vulkan surfaces. */
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "kit-smoke: no video: %s\n", SDL_GetError());
        return 1;
    }
    const char *driver = SDL_GetCurrentVideoDriver();
    bool vulkanDriver = driver && (strcmp(driver, "x11") == 0 || strcmp(driver, "wayland") == 0);
    SDL_Window *sdlWindow = nullptr;
    Smoke s;
    s.vsync = o.vsync;
    if (!o.offscreen) {
        sdlWindow = SDL_CreateWindow("kit-smoke", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                     static_cast<int>(o.width), static_cast<int>(o.height),
                                     vulkanDriver ? SDL_WINDOW_VULKAN : 0);
        if (!sdlWindow) {
            fprintf(stderr, "kit-smoke: no window: %s\n", SDL_GetError());
            SDL_Quit();
            return 1;
        }
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (vulkanDriver && SDL_GetWindowWMInfo(sdlWindow, &info)) {
            if (info.subsystem == SDL_SYSWM_X11) {
                s.window.type = WINDOW_HANDLE_TYPE_XLIB;
                s.window.display = info.info.x11.display;
                s.window.xlibWindow = info.info.x11.window;
                s.window.sdlWindow = sdlWindow;
            } else if (info.subsystem == SDL_SYSWM_WAYLAND) {
                s.window.type = WINDOW_HANDLE_TYPE_WAYLAND;
                s.window.display = info.info.wl.display;
                s.window.surface = info.info.wl.surface;
                s.window.sdlWindow = sdlWindow;
            }
        }
        if (s.window.type == WINDOW_HANDLE_TYPE_UNKNOWN)
            printf("kit-smoke: the \"%s\" video driver has no Vulkan windows; drawing offscreen\n",
                   driver ? driver : "");
    }

    /* The kit, as the render context starts it. */
    kitSetOsHooks(kitDefaultOsHooks());
    /* Its own two shaders, whatever folder the caller's environment names. */
    setenv("KIT_SHADER_DIR", KIT_SMOKE_SHADER_DIR, 1);
    int status = 1;
    initRenderer("kit-smoke", nullptr, &s.renderer);
    if (s.renderer) {
        QueueDesc qd{};
        addQueue(s.renderer, &qd, &s.queue);
        initResourceLoaderInterface(s.renderer);
        for (FrameContext &f : s.frames) {
            CmdPoolDesc pd{s.queue, false};
            addCmdPool(s.renderer, &pd, &f.pool);
            CmdDesc cd{f.pool, false, "kit-smoke frame"};
            addCmd(s.renderer, &cd, &f.cmd);
            addSemaphore(s.renderer, &f.acquired);
            addSemaphore(s.renderer, &f.renderComplete);
            addFence(s.renderer, &f.fence);
        }
        SamplerDesc samplerDesc{};
        samplerDesc.mMinFilter = FILTER_NEAREST;
        samplerDesc.mMagFilter = FILTER_NEAREST;
        samplerDesc.mAddressU = samplerDesc.mAddressV = samplerDesc.mAddressW = ADDRESS_MODE_CLAMP_TO_EDGE;
        addSampler(s.renderer, &samplerDesc, &s.sampler);
        ShaderLoadDesc sl{};
        sl.mStages[SHADER_STAGE_VERT].pFileName = "fullscreen.vert";
        sl.mStages[SHADER_STAGE_FRAG].pFileName = "blit.frag";
        addShader(s.renderer, &sl, &s.shader);
        const char *staticName = "sampler0";
        RootSignatureDesc rsd{};
        rsd.ppShaders = &s.shader;
        rsd.mShaderCount = 1;
        rsd.ppStaticSamplerNames = &staticName;
        rsd.ppStaticSamplers = &s.sampler;
        rsd.mStaticSamplerCount = 1;
        if (s.shader)
            addRootSignature(s.renderer, &rsd, &s.rootSignature);
        DescriptorSetDesc dsd{s.rootSignature, DESCRIPTOR_UPDATE_FREQ_NONE, 1};
        if (s.rootSignature)
            addDescriptorSet(s.renderer, &dsd, &s.set);
    }

    bool ok = s.renderer && s.queue && s.sampler && s.shader && s.rootSignature && s.set &&
              s.CreateSwapChain(o.width, o.height);
    uint32_t presented = 0;
    for (uint32_t frame = 1; ok && frame <= o.frames; ++frame) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        if (frame == o.resizeAt) {
            printf("kit-smoke: resizing to %ux%u before frame %u\n", o.resizeWidth, o.resizeHeight, frame);
            if (sdlWindow)
                SDL_SetWindowSize(sdlWindow, static_cast<int>(o.resizeWidth), static_cast<int>(o.resizeHeight));
            /* Without a window nothing tells the kit: resize as the game does on a size change. */
            if (!sdlWindow || s.window.type == WINDOW_HANDLE_TYPE_UNKNOWN) {
                ok = s.CreateSwapChain(o.resizeWidth, o.resizeHeight);
                s.recreations++;
            }
        }
        FrameContext &f = s.frames[s.frameIndex];
        FenceStatus fs;
        getFenceStatus(s.renderer, f.fence, &fs);
        if (fs == FENCE_STATUS_INCOMPLETE)
            waitForFences(s.renderer, 1, &f.fence);
        acquireNextImage(s.renderer, s.swapChain, f.acquired, nullptr, &f.image);
        if (f.image == UINT32_MAX) {
            /* No image: recreate at the target's size (the kit takes the window's) and try once more. */
            ok = s.CreateSwapChain(s.target->mWidth, s.target->mHeight);
            s.recreations++;
            printf("kit-smoke: swap chain recreated at %ux%u\n", s.target ? s.target->mWidth : 0,
                   s.target ? s.target->mHeight : 0);
            if (!ok)
                break;
            acquireNextImage(s.renderer, s.swapChain, f.acquired, nullptr, &f.image);
            if (f.image == UINT32_MAX) {
                fprintf(stderr, "kit-smoke: still no swap-chain image after recreating it\n");
                ok = false;
                break;
            }
        }
        resetCmdPool(s.renderer, f.pool);
        Cmd *cmd = f.cmd;
        beginCmd(cmd);
        /* Clear the target to this frame's colour. */
        uint8_t c[4];
        FrameColour(frame, c);
        BindRenderTargetsDesc bind{};
        bind.mRenderTargetCount = 1;
        bind.mRenderTargets[0].pRenderTarget = s.target;
        bind.mRenderTargets[0].mLoadAction = LOAD_ACTION_CLEAR;
        bind.mRenderTargets[0].mOverrideClearValue = true;
        bind.mRenderTargets[0].mClearValue.r = c[0] / 255.0f;
        bind.mRenderTargets[0].mClearValue.g = c[1] / 255.0f;
        bind.mRenderTargets[0].mClearValue.b = c[2] / 255.0f;
        bind.mRenderTargets[0].mClearValue.a = c[3] / 255.0f;
        cmdBindRenderTargets(cmd, &bind);
        cmdBindRenderTargets(cmd, nullptr);
        /* Copy it into the swap-chain image. */
        RenderTarget *image = s.swapChain->ppRenderTargets[f.image];
        Barrier(cmd, image, RESOURCE_STATE_PRESENT, RESOURCE_STATE_RENDER_TARGET, s.target,
                RESOURCE_STATE_RENDER_TARGET, RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
        bind = BindRenderTargetsDesc{};
        bind.mRenderTargetCount = 1;
        bind.mRenderTargets[0].pRenderTarget = image;
        bind.mRenderTargets[0].mLoadAction = LOAD_ACTION_DONTCARE;
        cmdBindRenderTargets(cmd, &bind);
        cmdSetViewport(cmd, 0, 0, static_cast<float>(image->mWidth), static_cast<float>(image->mHeight), 0, 1);
        cmdSetScissor(cmd, 0, 0, image->mWidth, image->mHeight);
        cmdBindPipeline(cmd, s.pipeline);
        cmdBindDescriptorSet(cmd, 0, s.set);
        cmdDraw(cmd, 3, 0);
        cmdBindRenderTargets(cmd, nullptr);
        Barrier(cmd, image, RESOURCE_STATE_RENDER_TARGET, RESOURCE_STATE_PRESENT, s.target,
                RESOURCE_STATE_PIXEL_SHADER_RESOURCE, RESOURCE_STATE_RENDER_TARGET);
        endCmd(cmd);
        waitForAllResourceLoads();
        QueueSubmitDesc submit{};
        submit.ppCmds = &cmd;
        submit.mCmdCount = 1;
        submit.pSignalFence = f.fence;
        submit.ppWaitSemaphores = &f.acquired;
        submit.mWaitSemaphoreCount = 1;
        submit.ppSignalSemaphores = &f.renderComplete;
        submit.mSignalSemaphoreCount = 1;
        queueSubmit(s.queue, &submit);
        QueuePresentDesc present{};
        present.pSwapChain = s.swapChain;
        present.ppWaitSemaphores = &f.renderComplete;
        present.mWaitSemaphoreCount = 1;
        present.mIndex = f.image;
        present.mSubmitDone = true;
        queuePresent(s.queue, &present); /* errors are logged; the next acquire catches them */
        presented++;
        s.frameIndex = (s.frameIndex + 1) % kFramesInFlight;
    }

    if (s.renderer) {
        if (s.queue)
            waitQueueIdle(s.queue);
        if (s.swapChain)
            s.RemoveSwapChain();
        removePipeline(s.renderer, s.pipeline);
        removeDescriptorSet(s.renderer, s.set);
        removeRootSignature(s.renderer, s.rootSignature);
        removeShader(s.renderer, s.shader);
        removeSampler(s.renderer, s.sampler);
        for (FrameContext &f : s.frames) {
            removeFence(s.renderer, f.fence);
            removeSemaphore(s.renderer, f.renderComplete);
            removeSemaphore(s.renderer, f.acquired);
            removeCmd(s.renderer, f.cmd);
            removeCmdPool(s.renderer, f.pool);
        }
        exitResourceLoaderInterface(s.renderer);
        removeQueue(s.renderer, s.queue);
        exitRenderer(s.renderer);
    }
    uint32_t errors = kitValidationErrorCount();
    printf("kit-smoke: %u frame(s) presented, %u swap-chain recreation(s), %u validation error(s)\n", presented,
           s.recreations, errors);
    if (ok && presented == o.frames && errors == 0)
        status = 0;
    else if (!ok)
        fprintf(stderr, "kit-smoke: the kit failed; see the log above\n");
    if (sdlWindow)
        SDL_DestroyWindow(sdlWindow);
    SDL_Quit();
    return status;
}
