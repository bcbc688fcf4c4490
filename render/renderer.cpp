/*
 * renderer.cpp -- the renderer's frame on the render context: start-up, resize, window
 * changes and shutdown drive the context; each frame clears the main target, resolves it
 * into the post target, draws the game world's fade colour over it and presents. The
 * passes that later fill the frame (scene, post-passes, overlays) slot in between. It also
 * keeps the duties the game's frame relies on: the follow camera's step through the
 * game's link, the per-frame tick counter, preload answers, and frame pacing where there
 * is no display to pace it.
 */
#include <SDL.h>
#include <string.h>

#include <array>
#include <vector>

#include "render/blitter.h"
#include "render/debugui.h"
#include "render/hdassets.h"
#include "render/hdshadow.h"
#include "render/render_context.h"
#include "render/renderer.h"
#include "vorlex/core/fw/vxdiag.h"

/* One logic tick of the game, in seconds: the unit of the interpolation factor. */
#define RENDER_TICK_SECONDS (1.0f / 30.0f)
/* Bytes of the fade's constant block: one colour. */
#define RENDER_FADE_BLOCK_SIZE 16

namespace {

/* The full-screen fade: a pipeline blending the "Fade" colour by its alpha over the
 * post target, with one colour buffer per frame in flight. */
struct FadePass {
    Shader *shader = nullptr;
    RootSignature *rootSignature = nullptr;
    Pipeline *pipeline = nullptr;
    DescriptorSet *set = nullptr;
    std::vector<Buffer *> buffers;
    uint32_t bufferSize = 0;
};

struct GpuRenderer {
    bool initialised = false;
    KelvoRenderContext context;
    FadePass fade;
    RendererSwapChainState chain = {};
    NativeWindowHandle handle = {};
    int modelMode = 0;
    int aoMode = 0;
    int aoBuilt = 0;
    uint64_t frames = 0;
    uint64_t lastPresent = 0;
    int preloadLevel = -1;
    float fadeColour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::vector<std::array<float, 4>> preFade;
    struct DrawItem {
        const void *modelSet;
        int part;
        float world[16];
        int noMorphBlend;
    };
    std::vector<DrawItem> drawList;
};

RendererGameLink g_gameLink;

GpuRenderer &State()
{
    static GpuRenderer state;
    return state;
}

bool CreateFadePass(KelvoRenderContext &ctx, FadePass &fade)
{
    Renderer *r = ctx.renderer;
    ShaderLoadDesc sl{};
    sl.mStages[SHADER_STAGE_VERT].pFileName = "fullscreen.vert";
    sl.mStages[SHADER_STAGE_FRAG].pFileName = "fullscreen_fade.frag";
    addShader(r, &sl, &fade.shader);
    ShaderBlockSize block = {"Fade", RENDER_FADE_BLOCK_SIZE};
    RootSignatureDesc rs{};
    rs.ppShaders = &fade.shader;
    rs.mShaderCount = 1;
    rs.pBlockSizes = &block;
    rs.mBlockSizeCount = 1;
    if (fade.shader)
        addRootSignature(r, &rs, &fade.rootSignature);
    BlendStateDesc blend{};
    blend.mSrcFactors[0] = BC_SRC_ALPHA;
    blend.mDstFactors[0] = BC_ONE_MINUS_SRC_ALPHA;
    blend.mSrcAlphaFactors[0] = BC_ONE;
    blend.mDstAlphaFactors[0] = BC_ONE_MINUS_SRC_ALPHA;
    blend.mColorWriteMasks[0] = COLOR_MASK_ALL;
    blend.mRenderTargetMask = BLEND_STATE_TARGET_0;
    Format format = Format::R8G8B8A8_UNORM; /* the post target's */
    PipelineDesc pd{};
    pd.mType = PIPELINE_TYPE_GRAPHICS;
    pd.pName = "Fade";
    pd.mGraphicsDesc.pShaderProgram = fade.shader;
    pd.mGraphicsDesc.pRootSignature = fade.rootSignature;
    pd.mGraphicsDesc.pBlendState = &blend;
    pd.mGraphicsDesc.pColorFormats = &format;
    pd.mGraphicsDesc.mRenderTargetCount = 1;
    pd.mGraphicsDesc.mSampleCount = 1;
    pd.mGraphicsDesc.mPrimitiveTopo = PRIMITIVE_TOPO_TRI_LIST;
    if (fade.rootSignature)
        addPipeline(r, &pd, &fade.pipeline);
    DescriptorSetDesc sd{};
    sd.pRootSignature = fade.rootSignature;
    sd.mUpdateFrequency = DESCRIPTOR_UPDATE_FREQ_NONE;
    sd.mMaxSets = ctx.FramesInFlight();
    if (fade.pipeline)
        addDescriptorSet(r, &sd, &fade.set);
    if (!fade.set)
        return false;
    fade.bufferSize = CreatePerFrameUniformBuffers(&fade.buffers, fade.set, "Fade", RENDER_FADE_BLOCK_SIZE,
                                                   sd.mMaxSets);
    for (Buffer *b : fade.buffers)
        if (!b)
            return false;
    return true;
}

void DestroyFadePass(KelvoRenderContext &ctx, FadePass &fade)
{
    for (Buffer *b : fade.buffers)
        if (b)
            removeResource(b);
    if (ctx.renderer) {
        removeDescriptorSet(ctx.renderer, fade.set);
        removePipeline(ctx.renderer, fade.pipeline);
        removeRootSignature(ctx.renderer, fade.rootSignature);
        removeShader(ctx.renderer, fade.shader);
    }
    fade = FadePass();
}

/* Draws the fade colour over the post target (in render-target state). */
void DrawFade(KelvoRenderContext &ctx, FadePass &fade, const float colour[4])
{
    if (!fade.pipeline || colour[3] <= 0.0f)
        return;
    FrameContext &f = ctx.CurrentFrame();
    BufferUpdateDesc update{};
    update.pBuffer = fade.buffers[(uint32_t)f.index % fade.buffers.size()];
    update.mSize = fade.bufferSize;
    beginUpdateResource(&update);
    if (update.pMappedData)
        memcpy(update.pMappedData, colour, 4 * sizeof(float));
    endUpdateResource(&update, nullptr);
    cmdBeginDebugMarker(f.cmd, 0.0f, 0.0f, 0.0f, "Fade");
    BindRenderTargetsDesc bind{};
    bind.mRenderTargetCount = 1;
    bind.mRenderTargets[0].pRenderTarget = ctx.postTarget;
    bind.mRenderTargets[0].mLoadAction = LOAD_ACTION_LOAD;
    cmdBindRenderTargets(f.cmd, &bind);
    cmdBindPipeline(f.cmd, fade.pipeline);
    cmdBindDescriptorSet(f.cmd, (uint32_t)f.index, fade.set);
    cmdDraw(f.cmd, 3, 0);
    cmdBindRenderTargets(f.cmd, nullptr);
    cmdEndDebugMarker(f.cmd);
}

void ReadChainState(GpuRenderer &r)
{
    KelvoRenderContext &ctx = r.context;
    if (!ctx.swapChain || !ctx.mainTarget)
        return;
    r.chain.width = (uint16_t)ctx.mainTarget->mWidth;
    r.chain.height = (uint16_t)ctx.mainTarget->mHeight;
    r.chain.vsync = ctx.swapChain->mEnableVsync ? 1 : 0;
    r.chain.sampleCount = (int)ctx.swapChain->mSampleCountRequested;
}

/* The one-time GPU set-up of the first level, run on the preload thread before the
 * start-up preload: the blob shadows' models and materials. */
void SetupLevelGPU(void)
{
    ShadowMeshesCreate(&g_blobShadows);
}

} // namespace

void RendererSetGameLink(const RendererGameLink *link)
{
    g_gameLink = link ? *link : RendererGameLink{};
}

int RendererInit(const NativeWindowHandle *handle, int width, int height, int framesInFlight, int sampleCount,
                 int vsync)
{
    GpuRenderer &r = State();
    if (r.initialised)
        RendererShutdown();
    r.handle = handle ? *handle : NativeWindowHandle{};
    r.chain.width = (uint16_t)width;
    r.chain.height = (uint16_t)height;
    r.chain.sampleCount = sampleCount;
    r.chain.vsync = vsync;
    r.aoBuilt = r.aoMode;
    g_renderContext = &r.context;
    WindowHandle window = RenderWindowHandleFrom(&r.handle);
    bool ok = r.context.Init(window, (uint32_t)(width > 0 ? width : 1), (uint32_t)(height > 0 ? height : 1),
                             (uint32_t)(framesInFlight > 0 ? framesInFlight : 2),
                             (uint32_t)(sampleCount > 0 ? sampleCount : 1), vsync != 0);
    if (ok && !CreateFadePass(r.context, r.fade)) {
        VxLogError("RENDER", "The fade pass could not be made.");
        ok = false;
    }
    if (!ok) {
        VxLogError("RENDER", "The renderer could not start on this system's Vulkan device.");
        DestroyFadePass(r.context, r.fade);
        r.context.Shutdown();
        g_renderContext = nullptr;
        return 0;
    }
    r.initialised = true;
    ReadChainState(r);
    HDAssetsSetLevelSetup(SetupLevelGPU);
    HDAssetManagerCreate();
    VxLogInfo("RENDER", "Renderer: %ux%u, %d samples, %s swap chain.", (unsigned)r.chain.width,
              (unsigned)r.chain.height, sampleCount, r.context.swapChain->mOffscreen ? "offscreen" : "window");
    return 1;
}

void RendererShutdown(void)
{
    GpuRenderer &r = State();
    if (!r.initialised)
        return;
    if (r.context.queue)
        waitQueueIdle(r.context.queue);
    HDAssetManagerDestroy();
    ShadowMeshesDestroy(&g_blobShadows);
    DestroyFadePass(r.context, r.fade);
    r.context.Shutdown();
    g_renderContext = nullptr;
    r.initialised = false;
    r.chain = RendererSwapChainState{};
    r.handle = NativeWindowHandle{};
    r.frames = 0;
    r.lastPresent = 0;
    r.preloadLevel = -1;
    r.preFade.clear();
    r.drawList.clear();
    memset(r.fadeColour, 0, sizeof r.fadeColour);
}

void RendererSetModelMode(int mode)
{
    State().modelMode = mode;
}

void RendererSetWindowHandle(const NativeWindowHandle *handle)
{
    GpuRenderer &r = State();
    r.handle = handle ? *handle : NativeWindowHandle{};
    if (r.initialised)
        r.context.SetWindowHandle(RenderWindowHandleFrom(&r.handle));
}

void RendererResize(int width, int height, int sampleCount, int vsync)
{
    GpuRenderer &r = State();
    r.chain.width = (uint16_t)width;
    r.chain.height = (uint16_t)height;
    r.chain.sampleCount = sampleCount;
    r.chain.vsync = vsync;
    r.aoBuilt = r.aoMode;
    if (!r.initialised)
        return;
    waitQueueIdle(r.context.queue);
    if (!r.context.CreateSwapChain((uint32_t)(width > 0 ? width : 1), (uint32_t)(height > 0 ? height : 1),
                                   (uint32_t)(sampleCount > 0 ? sampleCount : 1), vsync != 0))
        VxLogError("RENDER", "The swap chain could not be rebuilt at %dx%d.", width, height);
    ReadChainState(r);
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
    GpuRenderer &r = State();
    if (!r.initialised)
        return;
    uint32_t builds = r.context.swapChainBuilds;
    r.context.BeginFrame();
    if (r.context.swapChainBuilds != builds)
        ReadChainState(r);
}

void RendererRenderFrame(void)
{
    GpuRenderer &r = State();
    if (r.initialised && r.context.mainTarget) {
        /* The scene passes draw into the main target; until they exist it is cleared. */
        KelvoRenderContext &ctx = r.context;
        Cmd *cmd = ctx.CurrentFrame().cmd;
        BindRenderTargetsDesc bind{};
        bind.mRenderTargetCount = 1;
        bind.mRenderTargets[0].pRenderTarget = ctx.mainTarget;
        bind.mRenderTargets[0].mLoadAction = LOAD_ACTION_CLEAR;
        bind.mDepthStencil.pDepthStencil = ctx.depthTarget;
        bind.mDepthStencil.mLoadAction = LOAD_ACTION_CLEAR;
        bind.mDepthStencil.mLoadActionStencil = LOAD_ACTION_CLEAR;
        cmdBindRenderTargets(cmd, &bind);
        cmdBindRenderTargets(cmd, nullptr);
        ctx.ResolveToPost();
        DrawFade(ctx, r.fade, r.fadeColour);
    }
    /* The overlay step of a frame: the ticks counted for this frame are used up. */
    if (g_gameLink.clearFrameTickCount)
        g_gameLink.clearFrameTickCount();
}

void RendererEndFrame(void)
{
    GpuRenderer &r = State();
    /* Only a frame that went to the kit counts: the loop keeps running (and is paced
     * below) when the renderer could not start. */
    if (r.initialised) {
        r.context.EndFrame();
        r.frames++;
    }
    if (r.initialised && r.context.swapChain && !r.context.swapChain->mOffscreen)
        return; /* the display paces a window's presents */
    /* Without a display, hold the loop to 60 frames a second so the game neither spins
     * nor runs ahead of real time. */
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
    State().drawList.clear();
    const RendererGameLink &game = g_gameLink;
    uint32_t ticks = game.frameTickCount ? game.frameTickCount() : 0;
    (void)ticks; /* a drawing renderer blends morphs toward the next frame when this is 0 */
    if (game.followCameraFrameUpdate) {
        float frameTime = game.frameTime ? game.frameTime() : 0.0f;
        float leftover = game.leftoverTime ? game.leftoverTime() : 0.0f;
        game.followCameraFrameUpdate(frameTime, leftover / RENDER_TICK_SECONDS);
    }
    if (game.specialEffectsRender) {
        /* Until the scene is drawn the view adds nothing to the effects' placement. */
        static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        game.specialEffectsRender(kIdentity);
    }
}

void RendererClearDrawList(void)
{
    State().drawList.clear();
}

void RendererDrawModelPart(const void *modelSet, int part, const float world[16], int noMorphBlend)
{
    if (!modelSet || !world)
        return;
    GpuRenderer::DrawItem item;
    item.modelSet = modelSet;
    item.part = part;
    memcpy(item.world, world, sizeof item.world);
    item.noMorphBlend = noMorphBlend;
    State().drawList.push_back(item);
}

int RendererDrawItemCount(void)
{
    return (int)State().drawList.size();
}

int RendererGetDrawItem(int i, const void **modelSet, int *part, float world[16])
{
    const std::vector<GpuRenderer::DrawItem> &list = State().drawList;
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

void RendererPushPreFadeColour(const float rgba[4])
{
    State().preFade.push_back({rgba[0], rgba[1], rgba[2], rgba[3]});
}

void RendererPopPreFadeColour(void)
{
    if (!State().preFade.empty())
        State().preFade.pop_back();
}

int RendererPreFadeDepth(void)
{
    return (int)State().preFade.size();
}

int RendererGetPreFadeColour(float rgba[4])
{
    if (State().preFade.empty())
        return 0;
    for (int i = 0; i < 4; i++)
        rgba[i] = State().preFade.back()[(size_t)i];
    return 1;
}

void RendererUpdateMorphFrames(void)
{
}

void RendererSetFadeColour(float red, float green, float blue, float alpha)
{
    /* Drawn over each frame while alpha > 0; logged when it changes. */
    float *c = State().fadeColour;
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
        rgba[i] = State().fadeColour[i];
}

void RendererSetLevelAmbient(const struct LevelMap *map)
{
    (void)map;
}

uint64_t RendererFrameCount(void)
{
    return State().frames;
}

void RendererSetupLevelEnvironment(const struct LevelMap *map)
{
    (void)map;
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
