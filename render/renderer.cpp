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

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#include "render/blitter.h"
#include "render/debugui.h"
#include "render/hdmaterial.h"
#include "render/hdmodel.h"
#include "render/hdassets.h"
#include "render/hdshadow.h"
#include "render/render_context.h"
#include "render/renderer.h"
#include "render/retro.h"
#include "render/scene.h"
#include "render/ssao.h"
#include "render/videooverlay.h"
#include "formats/levelmap.h"
#include "vorlex/core/fw/vxdiag.h"

/* One logic tick of the game, in seconds: the unit of the interpolation factor. */
#define RENDER_TICK_SECONDS (1.0f / 30.0f)
/* The frame's GPU timestamp queries, in the order the debug overlay's timings read them. */
const char *const kGpuPassNames[DEBUGUI_GPU_PASSES] = {"Depth Pre-Pass", "SSAO Depth to Z", "SSAO Minify Z",
                                                      "SSAO Sample AO", "SSAO Blur",       "Main Geometry Pass",
                                                      "Resolve",        "UI"};
static_assert(DEBUGUI_GPU_PASSES == 8, "renderer.h hands out eight pass times");
/* Bytes of the fade's constant block: one colour. */
#define RENDER_FADE_BLOCK_SIZE 16

namespace {

/* A full-screen pass of one pipeline and one uniform block per frame in flight: the fade
 * (blending the "Fade" colour by its alpha over the post target) and the sky (a triangle
 * at the far plane drawn first in the main pass, with its "Sky" block, texture and
 * sampler in its set). */
struct FadePass {
    Shader *shader = nullptr;
    RootSignature *rootSignature = nullptr;
    Pipeline *pipeline = nullptr;
    DescriptorSet *set = nullptr;
    std::vector<Buffer *> buffers;
    uint32_t bufferSize = 0;
};

/* One page of the per-item constant pool: a buffer per frame in flight and the
 * descriptor set through which items bind their record as a root constant buffer. */
struct CbvPage {
    std::vector<Buffer *> buffers;
    DescriptorSet *set = nullptr;
    uint32_t entries = 0;
};

/* What the level set-up makes for the scene passes. */
struct ScenePass {
    DescriptorSet *frameSet = nullptr;
    std::vector<Buffer *> lights;
    uint32_t lightsSize = 0;
    std::vector<Buffer *> screenMaps;
    uint32_t screenMapSize = 0;
    CbvPoolLayout pool = {};
    std::vector<CbvPage> pages;
    uint32_t poolIndex = KIT_INVALID_INDEX;
    /* Stands for an atlas that is not (or no longer) loaded: white texels. */
    DescriptorSet *whiteAtlas = nullptr;
    /* Stands for a level without a lighting volume: a white 3-D texture. */
    Texture *whiteVolume = nullptr;
    /* What each frame's set last had written for the two choices a frame makes, the
     * atlas sampler and the "ao" texture (null: not known), so that a frame writes them
     * only when they change. The occlusion pass's making or unmaking forgets the "ao"
     * ones: its new target may stand at a freed one's address. */
    std::vector<Sampler *> atlasSamplerWritten;
    std::vector<Texture *> aoWritten;
};

struct GpuRenderer {
    bool initialised = false;
    KelvoRenderContext context;
    FadePass fade;
    FadePass preFadePass;
    Sampler *defaultSampler = nullptr;
    Sampler *smoothSampler = nullptr;
    Sampler *pixelSampler = nullptr;
    ScenePass scene;
    FadePass sky;
    /* Set last by the level set-up (release), read first by a frame (acquire). */
    std::atomic<uint8_t> gpuReady{0};
    /* The level set-up (preload thread) and a resize (main thread) both touch the
     * targets and pipelines: one waits for the other. */
    std::mutex setupMutex;
    RendererSwapChainState chain = {};
    NativeWindowHandle handle = {};
    int aoMode = 0;
    int aoBuilt = 0;
    /* The display passes, built on the main thread when a frame first wants them (the
     * occlusion when a frame first draws the scene) and rebuilt after every swap-chain
     * build (swapChainBuilds when they were built) and when occlusion changes
     * resolution. A build that failed is not tried again until the targets or the
     * resolution change. */
    SSAOPass ssao;
    RetroPass retro;
    uint32_t passesBuiltFor = 0;
    int ssaoFailedFor = -1; /* the full-resolution flag of the failed build */
    bool retroFailed = false;
    bool aoThisFrame = false;
    /* The start-up palette "TARQ" (generation 0): the retro pass's palette where the
     * current map has none, and after a level's assets are unloaded. */
    uint64_t startupPalette = ASSET_HANDLE_NONE;
    uint64_t frames = 0;
    uint64_t lastPresent = 0;
    float fadeColour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::vector<std::array<float, 4>> preFade;
    /* Timestamps of the frame's passes; invalid on a device without them. */
    ProfileToken profiler = PROFILE_TOKEN_INVALID;
};

RendererGameLink g_gameLink;

GpuRenderer &State()
{
    static GpuRenderer state;
    return state;
}

/* Source colour by its alpha over the target, as the fade and the sky blend. */
BlendStateDesc AlphaBlend(void)
{
    BlendStateDesc blend{};
    blend.mSrcFactors[0] = BC_SRC_ALPHA;
    blend.mDstFactors[0] = BC_ONE_MINUS_SRC_ALPHA;
    blend.mSrcAlphaFactors[0] = BC_ONE;
    blend.mDstAlphaFactors[0] = BC_ONE_MINUS_SRC_ALPHA;
    blend.mColorWriteMasks[0] = COLOR_MASK_ALL;
    blend.mRenderTargetMask = BLEND_STATE_TARGET_0;
    return blend;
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
    BlendStateDesc blend = AlphaBlend();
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
void DrawFade(KelvoRenderContext &ctx, FadePass &fade, const float colour[4], const char *marker)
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
    cmdBeginDebugMarker(f.cmd, 0.4235f, 0.4431f, 0.7686f, marker);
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


bool CreateSamplers(GpuRenderer &r)
{
    Renderer *kr = r.context.renderer;
    SamplerDesc d{};
    d.mMinFilter = d.mMagFilter = FILTER_LINEAR;
    d.mMipMapMode = MIPMAP_MODE_NEAREST;
    d.mAddressU = d.mAddressV = d.mAddressW = ADDRESS_MODE_CLAMP_TO_EDGE;
    addSampler(kr, &d, &r.defaultSampler);
    d.mMipMapMode = MIPMAP_MODE_LINEAR;
    d.mAddressU = d.mAddressV = d.mAddressW = ADDRESS_MODE_MIRROR;
    addSampler(kr, &d, &r.smoothSampler);
    d.mMinFilter = d.mMagFilter = FILTER_NEAREST;
    d.mMipMapMode = MIPMAP_MODE_NEAREST;
    addSampler(kr, &d, &r.pixelSampler);
    return r.defaultSampler && r.smoothSampler && r.pixelSampler;
}

void DestroySamplers(GpuRenderer &r)
{
    if (r.context.renderer) {
        removeSampler(r.context.renderer, r.defaultSampler);
        removeSampler(r.context.renderer, r.smoothSampler);
        removeSampler(r.context.renderer, r.pixelSampler);
    }
    r.defaultSampler = r.smoothSampler = r.pixelSampler = nullptr;
}

void DestroyScenePass(GpuRenderer &r)
{
    ScenePass &sp = r.scene;
    Renderer *kr = r.context.renderer;
    for (Buffer *b : sp.lights)
        if (b)
            removeResource(b);
    for (Buffer *b : sp.screenMaps)
        if (b)
            removeResource(b);
    for (CbvPage &page : sp.pages) {
        if (kr)
            removeDescriptorSet(kr, page.set);
        for (Buffer *b : page.buffers)
            if (b)
                removeResource(b);
    }
    if (kr) {
        removeDescriptorSet(kr, sp.frameSet);
        removeDescriptorSet(kr, sp.whiteAtlas);
    }
    if (sp.whiteVolume)
        removeResource(sp.whiteVolume);
    sp = ScenePass();
}

/* A 2 x 2 x 2 white RGBA8 3-D texture, waited for; null (logged by the kit) on failure. */
Texture *MakeWhiteVolume(void)
{
    Texture *texture = nullptr;
    TextureDesc desc{};
    desc.mWidth = desc.mHeight = desc.mDepth = 2;
    desc.mArraySize = 1;
    desc.mMipLevels = 1;
    desc.mSampleCount = 1;
    desc.mFormat = Format::R8G8B8A8_UNORM;
    desc.mDescriptors = DESCRIPTOR_TYPE_TEXTURE;
    desc.pName = "White Volume";
    TextureLoadDesc load{};
    load.ppTexture = &texture;
    load.pDesc = &desc;
    addResource(&load, nullptr);
    if (!texture)
        return nullptr;
    TextureUpdateDesc update{};
    update.pTexture = texture;
    beginUpdateResource(&update);
    if (update.pMappedData)
        memset(update.pMappedData, 0xFF, (size_t)update.mDstSliceStride * update.mDepth);
    SyncToken token = 0;
    endUpdateResource(&update, &token);
    waitForToken(&token);
    return texture;
}

/* Binds a level's three lighting-volume textures into every frame's set; a missing first
 * texture binds the white volume for all three. The GPU must be idle. */
void BindVolumeTextures(GpuRenderer &r, Texture *const textures[3])
{
    ScenePass &sp = r.scene;
    if (!sp.frameSet || !sp.whiteVolume)
        return;
    static const char *const names[3] = {"volume0", "volume1", "volume2"};
    for (uint32_t i = 0; i < r.context.FramesInFlight(); i++) {
        DescriptorData data[3] = {};
        Texture *chosen[3];
        for (int v = 0; v < 3; v++) {
            chosen[v] = textures && textures[0] && textures[v] ? textures[v] : sp.whiteVolume;
            data[v].pName = names[v];
            data[v].ppTextures = &chosen[v];
        }
        updateDescriptorSet(r.context.renderer, i, sp.frameSet, 3, data);
    }
}

void DestroySkyPipeline(GpuRenderer &r)
{
    if (r.context.renderer)
        removePipeline(r.context.renderer, r.sky.pipeline);
    r.sky.pipeline = nullptr;
}

/* The "skybox" pipeline for the main target's format and sample count: depth test
 * less-or-equal without writes (the sky sits at depth 1.0 behind every item), no culling,
 * the fade's alpha blending. */
bool CreateSkyPipeline(GpuRenderer &r)
{
    KelvoRenderContext &ctx = r.context;
    FadePass &sky = r.sky;
    if (!sky.rootSignature || !ctx.mainTarget || !ctx.depthTarget)
        return false;
    BlendStateDesc blend = AlphaBlend();
    DepthStateDesc depth{};
    depth.mDepthTest = true;
    depth.mDepthWrite = false;
    depth.mDepthFunc = CMP_LEQUAL;
    RasterizerStateDesc raster{};
    raster.mCullMode = CULL_MODE_NONE;
    Format format = ctx.mainTarget->mFormat;
    PipelineDesc pd{};
    pd.mType = PIPELINE_TYPE_GRAPHICS;
    pd.pName = "skybox";
    pd.mGraphicsDesc.pShaderProgram = sky.shader;
    pd.mGraphicsDesc.pRootSignature = sky.rootSignature;
    pd.mGraphicsDesc.pBlendState = &blend;
    pd.mGraphicsDesc.pDepthState = &depth;
    pd.mGraphicsDesc.pRasterizerState = &raster;
    pd.mGraphicsDesc.pColorFormats = &format;
    pd.mGraphicsDesc.mRenderTargetCount = 1;
    pd.mGraphicsDesc.mSampleCount = ctx.mainTarget->mSampleCount;
    pd.mGraphicsDesc.mDepthStencilFormat = ctx.depthTarget->mFormat;
    pd.mGraphicsDesc.mPrimitiveTopo = PRIMITIVE_TOPO_TRI_LIST;
    addPipeline(ctx.renderer, &pd, &sky.pipeline);
    return sky.pipeline != nullptr;
}

void DestroySkyPass(GpuRenderer &r)
{
    FadePass &sky = r.sky;
    for (Buffer *b : sky.buffers)
        if (b)
            removeResource(b);
    DestroySkyPipeline(r);
    if (r.context.renderer) {
        removeDescriptorSet(r.context.renderer, sky.set);
        removeRootSignature(r.context.renderer, sky.rootSignature);
        removeShader(r.context.renderer, sky.shader);
    }
    sky = FadePass();
}

/* The sky's shader, root signature, pipeline, set and "Sky" buffers; false when one could
 * not be made. */
bool CreateSkyPass(GpuRenderer &r)
{
    KelvoRenderContext &ctx = r.context;
    FadePass &sky = r.sky;
    ShaderLoadDesc sl{};
    sl.mStages[SHADER_STAGE_VERT].pFileName = "sky.vert";
    sl.mStages[SHADER_STAGE_FRAG].pFileName = "sky.frag";
    addShader(ctx.renderer, &sl, &sky.shader);
    if (!sky.shader)
        return false;
    ShaderBlockSize block = {"Sky", (uint32_t)sizeof(SkyConstants)};
    RootSignatureDesc rs{};
    rs.ppShaders = &sky.shader;
    rs.mShaderCount = 1;
    rs.pBlockSizes = &block;
    rs.mBlockSizeCount = 1;
    addRootSignature(ctx.renderer, &rs, &sky.rootSignature);
    if (!sky.rootSignature || !CreateSkyPipeline(r))
        return false;
    DescriptorSetDesc sd{sky.rootSignature, DESCRIPTOR_UPDATE_FREQ_NONE, ctx.FramesInFlight()};
    addDescriptorSet(ctx.renderer, &sd, &sky.set);
    if (!sky.set)
        return false;
    sky.bufferSize = CreatePerFrameUniformBuffers(&sky.buffers, sky.set, "Sky", (uint32_t)sizeof(SkyConstants),
                                                  sd.mMaxSets);
    for (Buffer *b : sky.buffers)
        if (!b)
            return false;
    return true;
}

/* The frame set, the lights buffers and the per-item pool; false (logged) when a kit
 * object could not be made or the device's alignment leaves no room for an item. */
bool CreateScenePass(GpuRenderer &r)
{
    KelvoRenderContext &ctx = r.context;
    ScenePass &sp = r.scene;
    RootSignature *rs = MaterialGetRootSignature();
    uint32_t frames = ctx.FramesInFlight();
    if (!rs)
        return false;
    DescriptorSetDesc d{rs, DESCRIPTOR_UPDATE_FREQ_NONE, frames};
    addDescriptorSet(ctx.renderer, &d, &sp.frameSet);
    if (!sp.frameSet)
        return false;
    sp.atlasSamplerWritten.assign(frames, nullptr);
    sp.aoWritten.assign(frames, nullptr);
    sp.lightsSize = CreatePerFrameUniformBuffers(&sp.lights, sp.frameSet, "Lights", MATERIAL_LIGHTS_BYTES, frames);
    for (Buffer *b : sp.lights)
        if (!b)
            return false;
    sp.screenMapSize =
        CreatePerFrameUniformBuffers(&sp.screenMaps, sp.frameSet, "ScreenMap", MATERIAL_SCREEN_MAP_BYTES, frames);
    for (Buffer *b : sp.screenMaps)
        if (!b)
            return false;
    uint32_t alignment = ctx.renderer->pActiveGpuSettings->mUniformBufferAlignment;
    if (!RendererCbvPoolLayout(alignment, DRAW_MAX_ITEMS, &sp.pool)) {
        VxLogError("RENDER", "A uniform-buffer alignment of %u bytes leaves no room for an item in a %u-byte page.",
                   alignment, CBV_POOL_PAGE_BYTES);
        return false;
    }
    sp.poolIndex = getDescriptorIndexFromName(rs, "Model_rootcbv");
    uint32_t left = DRAW_MAX_ITEMS;
    for (uint32_t p = 0; p < sp.pool.pages; p++) {
        CbvPage page;
        page.entries = (uint32_t)std::min<uint64_t>(left, sp.pool.entriesPerPage);
        left -= page.entries;
        DescriptorSetDesc pd{rs, DESCRIPTOR_UPDATE_FREQ_PER_BATCH, frames};
        addDescriptorSet(ctx.renderer, &pd, &page.set);
        for (uint32_t i = 0; i < frames; i++)
            page.buffers.push_back(CreateMappedBuffer(page.entries * sp.pool.stride, DESCRIPTOR_TYPE_UNIFORM_BUFFER,
                                                      RESOURCE_STATE_UNDEFINED, "Model_rootcbv"));
        sp.pages.push_back(page);
        if (!page.set)
            return false;
        for (uint32_t i = 0; i < frames; i++) {
            if (!page.buffers[i] || !page.buffers[i]->pCpuMappedAddress)
                return false;
            DescriptorData data{};
            data.pName = "Model_rootcbv";
            data.ppBuffers = &page.buffers[i];
            updateDescriptorSet(ctx.renderer, i, page.set, 1, &data);
        }
    }
    DescriptorSetDesc ad{rs, DESCRIPTOR_UPDATE_FREQ_PER_FRAME, 1};
    addDescriptorSet(ctx.renderer, &ad, &sp.whiteAtlas);
    if (!sp.whiteAtlas)
        return false;
    DescriptorData atlas{};
    atlas.pName = "atlas";
    atlas.ppTextures = &ctx.whiteTexture;
    updateDescriptorSet(ctx.renderer, 0, sp.whiteAtlas, 1, &atlas);
    sp.whiteVolume = MakeWhiteVolume();
    if (!sp.whiteVolume)
        return false;
    /* The asset manager's detail texture, or black when it did not load (its green, the
     * detail's weight, is 0: detail materials then draw without their grain rather than
     * washed out), no occlusion until a frame binds it, and the white volume until a
     * level binds its own. */
    Texture *detail = g_hdAssets && g_hdAssets->detailTexture ? g_hdAssets->detailTexture : ctx.blackTexture;
    for (uint32_t i = 0; i < frames; i++) {
        DescriptorData data[4] = {};
        data[0].pName = "detail";
        data[0].ppTextures = &detail;
        data[1].pName = "ao";
        data[1].ppTextures = &ctx.whiteTexture;
        data[2].pName = "samplerDefault";
        data[2].ppSamplers = &r.defaultSampler;
        data[3].pName = "samplerAtlas";
        data[3].ppSamplers = &r.smoothSampler;
        updateDescriptorSet(ctx.renderer, i, sp.frameSet, 4, data);
    }
    BindVolumeTextures(r, nullptr);
    return true;
}

/* Writes the prepared frame's lights and item records into this frame's buffers. */
void WriteSceneConstants(GpuRenderer &r, const RendererFrameState &f)
{
    ScenePass &sp = r.scene;
    uint32_t index = (uint32_t)r.context.CurrentFrame().index;
    if (f.lightsWritten && !sp.lights.empty())
        WritePerFrameBlock(sp.lights[index % sp.lights.size()], sp.lightsSize, &f.lights, sizeof f.lights);
    if (!sp.screenMaps.empty())
        WritePerFrameBlock(sp.screenMaps[index % sp.screenMaps.size()], sp.screenMapSize, &f.screen, sizeof f.screen);
    uint32_t written = 0;
    for (CbvPage &page : sp.pages) {
        if (written >= f.drawCount)
            break;
        uint8_t *base = (uint8_t *)page.buffers[index % page.buffers.size()]->pCpuMappedAddress;
        for (uint32_t e = 0; e < page.entries && written < f.drawCount; e++, written++)
            memcpy(base + e * sp.pool.stride, &f.constants[written], sizeof(ModelConstants));
    }
    Sampler **atlasSampler = RendererGetTextureMode() == 0 ? &r.pixelSampler : &r.smoothSampler;
    if (index >= sp.atlasSamplerWritten.size() || sp.atlasSamplerWritten[index] != *atlasSampler) {
        DescriptorData sampler{};
        sampler.pName = "samplerAtlas";
        sampler.ppSamplers = atlasSampler;
        updateDescriptorSet(r.context.renderer, index, sp.frameSet, 1, &sampler);
        if (index < sp.atlasSamplerWritten.size())
            sp.atlasSamplerWritten[index] = *atlasSampler;
    }

    FadePass &sky = r.sky;
    if (!sky.set || sky.buffers.empty())
        return;
    BufferUpdateDesc update{};
    update.pBuffer = sky.buffers[index % sky.buffers.size()];
    update.mSize = sky.bufferSize;
    beginUpdateResource(&update);
    if (update.pMappedData)
        memcpy(update.pMappedData, &f.sky, sizeof f.sky);
    endUpdateResource(&update, nullptr);
    Texture *texture = f.skyTextured ? RendererGetSkyTexture() : nullptr;
    if (!texture)
        texture = r.context.blackTexture;
    DescriptorData data[2] = {};
    data[0].pName = "uTexture0";
    data[0].ppTextures = &texture;
    data[1].pName = "uSampler0";
    data[1].ppSamplers = atlasSampler;
    updateDescriptorSet(r.context.renderer, index, sky.set, 2, data);
}

/* True when an item can be drawn: a pipeline, a sub-mesh its part has, and a morph frame
 * when it morphs. */
bool Drawable(const DrawItem *item)
{
    if (!item->pipeline || !item->part)
        return false;
    const HDModelPart *part = item->part;
    if (item->subMesh >= part->subMeshes.size())
        return false;
    return !part->stencils || part->stencils->morph.currentBuffer;
}

/* Binds item i's record of the per-item pool as its root constant buffer. */
void BindItemConstants(Cmd *cmd, const ScenePass &sp, uint32_t frame, uint32_t i)
{
    const CbvPage &page = sp.pages[i / sp.pool.entriesPerPage];
    DescriptorDataRange range{sp.poolIndex, (uint32_t)((i % sp.pool.entriesPerPage) * sp.pool.stride),
                              (uint32_t)sp.pool.stride};
    cmdBindDescriptorSetWithRootCbvs(cmd, frame, page.set, 1, &range);
}

/* One geometry pass over the first drawCount items: binds change only when they differ
 * from the previous item's. depthOnly: the opaque items through their depth pipelines. */
void DrawItems(GpuRenderer &r, const RendererFrameState &f, bool depthOnly)
{
    Cmd *cmd = r.context.CurrentFrame().cmd;
    uint32_t frame = (uint32_t)r.context.CurrentFrame().index;
    ScenePass &sp = r.scene;
    Pipeline *lastPipeline = nullptr;
    DescriptorSet *lastAtlas = nullptr;
    HDModelPart *lastPart = nullptr;
    bool markerOpen = false;
    for (uint32_t i = 0; i < f.drawCount; i++) {
        const DrawItem *item = f.culled[i];
        if (!Drawable(item) || (depthOnly && item->blendMode != MATERIAL_BLEND_OPAQUE))
            continue;
        HDModelPart *part = item->part;
        Pipeline *pipeline = depthOnly ? part->SelectDepthPipeline(item->subMesh) : item->pipeline;
        if (!pipeline)
            continue;
        if (!depthOnly && item->blendMode == MATERIAL_BLEND_ALPHA) {
            /* A blended item first lays down its own depth (colour writes off), so that
             * its far side does not show through its near side; then every remembered
             * binding is forgotten. */
            Pipeline *depth = part->SelectDepthPipeline(item->subMesh);
            if (depth) {
                cmdBindPipeline(cmd, depth);
                cmdBindDescriptorSet(cmd, frame, sp.frameSet);
                cmdBindDescriptorSet(cmd, 0, item->atlasSet ? item->atlasSet : sp.whiteAtlas);
                BindItemConstants(cmd, sp, frame, i);
                HDModelBindBuffers(cmd, part, item->noMorphBlend != 0);
                HDModelDrawSubMesh(cmd, part, item->subMesh);
                lastPipeline = nullptr;
                lastAtlas = nullptr;
                lastPart = nullptr;
            }
        }
        if (pipeline != lastPipeline) {
            if (!depthOnly) {
                if (markerOpen)
                    cmdEndDebugMarker(cmd);
                cmdBeginDebugMarker(cmd, 0.7f, 0.7f, 0.7f, part->subMeshes[item->subMesh].material);
                markerOpen = true;
            }
            cmdBindPipeline(cmd, pipeline);
            cmdBindDescriptorSet(cmd, frame, sp.frameSet);
            lastPipeline = pipeline;
            lastAtlas = nullptr;
        }
        DescriptorSet *atlas = item->atlasSet ? item->atlasSet : sp.whiteAtlas;
        if (atlas != lastAtlas) {
            cmdBindDescriptorSet(cmd, 0, atlas);
            lastAtlas = atlas;
            lastPart = nullptr;
        }
        BindItemConstants(cmd, sp, frame, i);
        if (part != lastPart) {
            HDModelBindBuffers(cmd, part, item->noMorphBlend != 0);
            lastPart = part;
        }
        HDModelDrawSubMesh(cmd, part, item->subMesh);
    }
    if (markerOpen)
        cmdEndDebugMarker(cmd);
}

void SetViewport(Cmd *cmd, const FrameViewport &vp)
{
    cmdSetViewport(cmd, (float)vp.x, (float)vp.y, (float)vp.width, (float)vp.height, 0.0f, 1.0f);
    cmdSetScissor(cmd, (uint32_t)vp.x, (uint32_t)vp.y, (uint32_t)vp.width, (uint32_t)vp.height);
}

/* The ambient-occlusion and retro passes as the modes ask for them, over the current
 * targets (see GpuRenderer). Main thread, before the frame records anything. */
void PrepareDisplayPasses(GpuRenderer &r)
{
    KelvoRenderContext &ctx = r.context;
    if (r.passesBuiltFor != ctx.swapChainBuilds) {
        /* The targets they read were rebuilt under them. */
        if (r.ssao.IsCreated() || r.retro.IsCreated())
            waitQueueIdle(ctx.queue);
        r.ssao.Destroy();
        r.retro.Destroy();
        std::fill(r.scene.aoWritten.begin(), r.scene.aoWritten.end(), nullptr);
        r.passesBuiltFor = ctx.swapChainBuilds;
        r.ssaoFailedFor = -1;
        r.retroFailed = false;
    }
    /* Occlusion is built when a frame first draws the scene: the frames before the level
     * set-up (the first frame among them) show only the overlays and need not wait for
     * its pipelines. */
    bool wantAO = RendererGetLightingMode() == 1 && r.aoMode != 0 && r.gpuReady.load(std::memory_order_acquire);
    bool full = r.aoMode != 1;
    if (wantAO && (!r.ssao.IsCreated() || r.ssao.FullResolution() != full) && r.ssaoFailedFor != (int)full) {
        if (r.ssao.IsCreated())
            waitQueueIdle(ctx.queue);
        r.ssaoFailedFor = r.ssao.Create(full) ? -1 : (int)full;
        std::fill(r.scene.aoWritten.begin(), r.scene.aoWritten.end(), nullptr);
    }
    int retro = RendererGetRetroShader();
    if ((retro == 1 || retro == 2) && !r.retro.IsCreated() && !r.retroFailed)
        r.retroFailed = !r.retro.Create();
}

/* Whether this frame runs ambient occlusion, and the "ao" texture the main pass reads:
 * the occlusion result, or white without it. Written before the frame set is bound. */
void BindOcclusion(GpuRenderer &r)
{
    KelvoRenderContext &ctx = r.context;
    r.aoThisFrame = RendererGetLightingMode() == 1 && r.aoMode != 0 && r.ssao.IsCreated();
    Texture *ao = r.aoThisFrame ? r.ssao.AOTarget(0)->pTexture : ctx.whiteTexture;
    const uint32_t index = (uint32_t)ctx.CurrentFrame().index;
    std::vector<Texture *> &written = r.scene.aoWritten;
    if (index < written.size() && written[index] == ao)
        return;
    DescriptorData data{};
    data.pName = "ao";
    data.ppTextures = &ao;
    updateDescriptorSet(ctx.renderer, index, r.scene.frameSet, 1, &data);
    if (index < written.size())
        written[index] = ao;
}

/* The four occlusion steps between the depth pre-pass and the main geometry pass. */
void RunAmbientOcclusion(GpuRenderer &r, const RendererFrameState &f, Cmd *cmd)
{
    SSAOCamera camera{};
    camera.x = f.viewport.x;
    camera.y = f.viewport.y;
    camera.width = f.viewport.width;
    camera.height = f.viewport.height;
    memcpy(camera.projection, f.projection, sizeof camera.projection);
    memcpy(camera.inverseProjection, f.inverseProjection, sizeof camera.inverseProjection);
    r.ssao.DepthToZ(cmd, camera);
    r.ssao.MinifyZ(cmd);
    r.ssao.SampleAO(cmd, camera);
    r.ssao.Blur(cmd);
}

/* The retro pass's palette: the current map's own, else "TARQ", else none (the pass then
 * reads white). Set only on a change, since setting waits for the GPU. */
void UpdateRetroPalette(GpuRenderer &r, const LevelMap *map)
{
    Texture *palette = nullptr;
    if (g_hdAssets) {
        Texture **own = map ? g_hdAssets->palettes.Get(map->hdPalette) : nullptr;
        Texture **startup = g_hdAssets->palettes.Get(r.startupPalette);
        palette = own && *own ? *own : startup ? *startup : nullptr;
    }
    if (palette != r.retro.Palette())
        r.retro.SetPalette(palette);
}

/* After a level's assets are gone: the retro pass back on the start-up palette, before a
 * palette of the level could be read again. */
void RetroPaletteAfterUnload(void)
{
    GpuRenderer &r = State();
    Texture **startup = g_hdAssets ? g_hdAssets->palettes.Get(r.startupPalette) : nullptr;
    r.retro.SetPalette(startup ? *startup : nullptr);
}

/* A retro display is chosen and its pass is built. */
bool RetroDisplayOn(const GpuRenderer &r)
{
    int retro = RendererGetRetroShader();
    return (retro == 1 || retro == 2) && r.retro.IsCreated();
}

/* The "Resolve" step: the retro pass under a retro display, else the plain resolve of
 * the main target into the post target. */
void ResolveFrame(GpuRenderer &r, const LevelMap *map)
{
    KelvoRenderContext &ctx = r.context;
    int retro = RendererGetRetroShader();
    if (!RetroDisplayOn(r)) {
        ctx.ResolveToPost();
        return;
    }
    UpdateRetroPalette(r, map);
    Cmd *cmd = ctx.CurrentFrame().cmd;
    cmdBeginDebugMarker(cmd, 0.4235f, 0.4431f, 0.7686f, "Retro");
    r.retro.Execute(cmd, retro != 1);
    cmdEndDebugMarker(cmd);
}

/* The depth pre-pass and the main geometry pass into the main target. */
void DrawScene(GpuRenderer &r, const RendererFrameState &f)
{
    KelvoRenderContext &ctx = r.context;
    Cmd *cmd = ctx.CurrentFrame().cmd;
    BindRenderTargetsDesc depth{};
    depth.mDepthStencil.pDepthStencil = ctx.depthTarget;
    depth.mDepthStencil.mLoadAction = LOAD_ACTION_CLEAR;
    depth.mDepthStencil.mLoadActionStencil = LOAD_ACTION_CLEAR;
    depth.mDepthStencil.mOverrideClearValue = true;
    depth.mDepthStencil.mClearValue.depth = 1.0f;
    cmdBeginGpuTimestampQuery(cmd, r.profiler, kGpuPassNames[DEBUGUI_GPU_DEPTH_PREPASS]);
    cmdBeginDebugMarker(cmd, 0.4235f, 0.4431f, 0.7686f, "Depth Pre-Pass");
    cmdBindRenderTargets(cmd, &depth);
    SetViewport(cmd, f.viewport);
    DrawItems(r, f, true);
    cmdBindRenderTargets(cmd, nullptr);
    cmdEndDebugMarker(cmd);
    cmdEndGpuTimestampQuery(cmd, r.profiler);
    if (r.aoThisFrame) {
        /* The occlusion's four steps are timed as one: the timings panel shows their sum. */
        cmdBeginGpuTimestampQuery(cmd, r.profiler, kGpuPassNames[DEBUGUI_GPU_SSAO_SAMPLE]);
        RunAmbientOcclusion(r, f, cmd);
        cmdEndGpuTimestampQuery(cmd, r.profiler);
    }

    BindRenderTargetsDesc main{};
    main.mRenderTargetCount = 1;
    main.mRenderTargets[0].pRenderTarget = ctx.mainTarget;
    main.mRenderTargets[0].mLoadAction = LOAD_ACTION_CLEAR;
    main.mRenderTargets[0].mOverrideClearValue = true;
    main.mDepthStencil.pDepthStencil = ctx.depthTarget;
    main.mDepthStencil.mLoadAction = LOAD_ACTION_LOAD;
    main.mDepthStencil.mLoadActionStencil = LOAD_ACTION_LOAD;
    cmdBeginGpuTimestampQuery(cmd, r.profiler, kGpuPassNames[DEBUGUI_GPU_MAIN]);
    cmdBeginDebugMarker(cmd, 0.4235f, 0.4431f, 0.7686f, "Main Geometry Pass");
    cmdBindRenderTargets(cmd, &main);
    SetViewport(cmd, f.viewport);
    if (r.sky.pipeline && r.sky.set) {
        cmdBindPipeline(cmd, r.sky.pipeline);
        cmdBindDescriptorSet(cmd, (uint32_t)ctx.CurrentFrame().index, r.sky.set);
        cmdDraw(cmd, 3, 0);
    }
    DrawItems(r, f, false);
    cmdBindRenderTargets(cmd, nullptr);
    cmdEndDebugMarker(cmd);
    cmdEndGpuTimestampQuery(cmd, r.profiler);
}

/* The asset manager's preload thread runs the one-time level set-up before the start-up
 * preload; a failure is logged there and leaves only the overlays drawn. */
void SetupLevelOnPreloadThread(void)
{
    RendererSetupLevelGPU();
}

} // namespace

void RendererSetGameLink(const RendererGameLink *link)
{
    g_gameLink = link ? *link : RendererGameLink{};
}

const RendererGameLink &RendererLink(void)
{
    return g_gameLink;
}

const RendererGameLink &RendererGetGameLink(void)
{
    return g_gameLink;
}

void RendererCaptureNextFrame(const char *path)
{
    kitCaptureNextPresent(path);
}

/* Outlives the renderer's state: it is the game's choice, made once before the start. */
static std::string g_pipelineCachePath;

void RendererSetPipelineCachePath(const char *path)
{
    g_pipelineCachePath = path ? path : "";
}

void RendererBeginDriverWarmUp(void)
{
    kitBeginDriverWarmUp();
}

void RendererEndDriverWarmUp(void)
{
    kitEndDriverWarmUp();
}

/* Said once the renderer's threads (the preload thread, the kit's loader) have ended and
 * its GPU objects are gone: what the renderer read of the platform layer and the library
 * may go after this line. */
static void LogRendererShutDown(void)
{
    VxLogDebug("RENDER", "The renderer is shut down: its preload and loader threads have ended.");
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
    r.context.pipelineCachePath = g_pipelineCachePath;
    bool ok = r.context.Init(window, (uint32_t)(width > 0 ? width : 1), (uint32_t)(height > 0 ? height : 1),
                             (uint32_t)(framesInFlight > 0 ? framesInFlight : 2),
                             (uint32_t)(sampleCount > 0 ? sampleCount : 1), vsync != 0);
    /* The renderer's own instance now holds the drivers. */
    kitEndDriverWarmUp();
    if (ok && (!CreateSamplers(r) || !CreateFadePass(r.context, r.preFadePass) ||
               !CreateFadePass(r.context, r.fade))) {
        VxLogError("RENDER", "The fade pass could not be made.");
        ok = false;
    }
    if (!ok) {
        VxLogError("RENDER", "The renderer could not start on this system's Vulkan device.");
        DestroyFadePass(r.context, r.fade);
        DestroyFadePass(r.context, r.preFadePass);
        DestroySamplers(r);
        r.context.Shutdown();
        g_renderContext = nullptr;
        LogRendererShutDown();
        return 0;
    }
    r.initialised = true;
    ReadChainState(r);
    initGpuProfilers();
    r.profiler = addGpuProfiler(r.context.renderer, r.context.queue, "Renderer");
    if (r.profiler == PROFILE_TOKEN_INVALID)
        VxLogInfo("RENDER", "This device has no GPU timestamps: the GPU timings stay at zero.");
    HDAssetsSetLevelSetup(SetupLevelOnPreloadThread);
    HDAssetsSetUnloadHook(RetroPaletteAfterUnload);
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
    /* The preload thread first: inside the level set-up or a load it submits to the queue
     * and makes what is destroyed below; the wait for the queue then covers its work. */
    HDAssetsStopPreload();
    if (r.context.queue)
        waitQueueIdle(r.context.queue);
    removeGpuProfiler(r.profiler);
    exitGpuProfilers();
    r.profiler = PROFILE_TOKEN_INVALID;
    HDAssetManagerDestroy();
    {
        std::lock_guard<std::mutex> lock(r.setupMutex);
        DestroyScenePass(r);
        DestroySkyPass(r);
        ShadowMeshesDestroy(&g_blobShadows);
        r.gpuReady.store(0, std::memory_order_release);
    }
    r.ssao.Destroy();
    r.retro.Destroy();
    r.retro.SetPalette(nullptr);
    r.startupPalette = ASSET_HANDLE_NONE;
    DestroyFadePass(r.context, r.preFadePass);
    DestroyFadePass(r.context, r.fade);
    MaterialDestroyAll();
    DestroySamplers(r);
    r.context.Shutdown();
    g_renderContext = nullptr;
    r.initialised = false;
    r.chain = RendererSwapChainState{};
    r.handle = NativeWindowHandle{};
    r.frames = 0;
    r.lastPresent = 0;
    r.preFade.clear();
    RendererClearDrawList();
    memset(r.fadeColour, 0, sizeof r.fadeColour);
    LogRendererShutDown();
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
    std::lock_guard<std::mutex> lock(r.setupMutex);
    uint32_t samplesBefore = r.context.sampleCount;
    waitQueueIdle(r.context.queue);
    if (!r.context.CreateSwapChain((uint32_t)(width > 0 ? width : 1), (uint32_t)(height > 0 ? height : 1),
                                   (uint32_t)(sampleCount > 0 ? sampleCount : 1), vsync != 0))
        VxLogError("RENDER", "The swap chain could not be rebuilt at %dx%d.", width, height);
    else if (r.gpuReady.load(std::memory_order_acquire) && r.context.sampleCount != samplesBefore) {
        if (!MaterialRebuildPipelines())
            VxLogError("RENDER", "The material pipelines could not be rebuilt for %u samples.", r.context.sampleCount);
        DestroySkyPipeline(r);
        if (!CreateSkyPipeline(r))
            VxLogError("RENDER", "The sky pipeline could not be rebuilt for %u samples; no sky is drawn.",
                       r.context.sampleCount);
    }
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

/* The menus' step of the overlay pass, with the frame time. */
static void RenderUI(void)
{
    if (g_gameLink.renderUI)
        g_gameLink.renderUI(g_gameLink.frameTime ? g_gameLink.frameTime() : 0.0f);
}

double RendererDriverWaitSeconds(void)
{
    return State().context.driverWaitSeconds;
}

namespace {

/* The renderer's CPU parts, summed over the run: by the clock on the wall, and by the
 * main thread's processor time. */
RendererCpuParts g_cpuParts;
RendererCpuParts g_threadCpuParts;

/* Adds the time since the last mark to a part, on both clocks, and moves the marks. */
class PartClock {
public:
    void Lap(double RendererCpuParts::*part)
    {
        auto now = std::chrono::steady_clock::now();
        double cpu = ThreadCpuSeconds();
        g_cpuParts.*part += std::chrono::duration<double>(now - mark_).count();
        g_threadCpuParts.*part += cpu - cpuMark_;
        mark_ = now;
        cpuMark_ = cpu;
    }

private:
    std::chrono::steady_clock::time_point mark_ = std::chrono::steady_clock::now();
    double cpuMark_ = ThreadCpuSeconds();
};

} // namespace

RendererCpuParts RendererGetThreadCpuParts(void)
{
    return g_threadCpuParts;
}

RendererCpuParts RendererGetCpuParts(void)
{
    return g_cpuParts;
}

void RendererRenderFrame(void)
{
    GpuRenderer &r = State();
    bool uiDone = false;
    PartClock clock;
    if (r.initialised && r.context.mainTarget) {
        KelvoRenderContext &ctx = r.context;
        Cmd *cmd = ctx.CurrentFrame().cmd;
        /* The passes' timestamps are read only when the timings overlay asks for them:
         * a software driver answers only once all its queued work is done. */
        cmdBeginGpuFrameProfile(cmd, r.profiler);
        const LevelMap *map = nullptr;
        clock.Lap(&RendererCpuParts::record);
        PrepareDisplayPasses(r);
        clock.Lap(&RendererCpuParts::setup);
        if (r.gpuReady.load(std::memory_order_acquire)) {
            float leftover = g_gameLink.leftoverTime ? g_gameLink.leftoverTime() : 0.0f;
            /* Under a retro display the scene is drawn at the low-resolution size into the
             * main target's corner, which the retro pass copies out. */
            bool lowRes = RetroDisplayOn(r);
            uint32_t w = lowRes ? r.retro.LowResWidth() : ctx.mainTarget->mWidth;
            uint32_t h = lowRes ? RETRO_LINES : ctx.mainTarget->mHeight;
            RendererPrepareFrame(w, h, ctx.mainTarget->mWidth, ctx.mainTarget->mHeight,
                                 leftover / RENDER_TICK_SECONDS);
            const RendererFrameState &f = RendererGetFrameState();
            map = f.view.map;
            WriteSceneConstants(r, f);
            clock.Lap(&RendererCpuParts::scene);
            BindOcclusion(r);
            DrawScene(r, f);
        } else {
            /* Before the level set-up only the overlays show, over a cleared frame. */
            BindRenderTargetsDesc bind{};
            bind.mRenderTargetCount = 1;
            bind.mRenderTargets[0].pRenderTarget = ctx.mainTarget;
            bind.mRenderTargets[0].mLoadAction = LOAD_ACTION_CLEAR;
            bind.mDepthStencil.pDepthStencil = ctx.depthTarget;
            bind.mDepthStencil.mLoadAction = LOAD_ACTION_CLEAR;
            bind.mDepthStencil.mLoadActionStencil = LOAD_ACTION_CLEAR;
            cmdBindRenderTargets(cmd, &bind);
            cmdBindRenderTargets(cmd, nullptr);
        }
        cmdBeginGpuTimestampQuery(cmd, r.profiler, kGpuPassNames[DEBUGUI_GPU_RESOLVE]);
        ResolveFrame(r, map);
        cmdEndGpuTimestampQuery(cmd, r.profiler);
        cmdBeginGpuTimestampQuery(cmd, r.profiler, kGpuPassNames[DEBUGUI_GPU_UI]);
        RendererDrawVideoOverlay();
        /* Overlays in their order: the pre-fade colour (only the stack's last entry),
         * then the fade. */
        if (!r.preFade.empty())
            DrawFade(ctx, r.preFadePass, r.preFade.back().data(), "Pre-Fade");
        /* The menus come between the pre-fade and the fade, so a fade covers them too. */
        clock.Lap(&RendererCpuParts::record);
        RenderUI();
        clock.Lap(&RendererCpuParts::ui);
        uiDone = true;
        DrawFade(ctx, r.fade, r.fadeColour, "Fade");
        cmdEndGpuTimestampQuery(cmd, r.profiler);
        cmdEndGpuFrameProfile(cmd, r.profiler);
    }
    /* The menus update every frame, and draw only when there is a frame to draw into. */
    if (!uiDone) {
        clock.Lap(&RendererCpuParts::record);
        RenderUI();
        clock.Lap(&RendererCpuParts::ui);
    }
    /* The debug overlay, over everything else on the post target. */
    DebugUIRender();
    clock.Lap(&RendererCpuParts::record);
    /* The overlay step of a frame: the ticks counted for this frame are used up. */
    if (g_gameLink.clearFrameTickCount)
        g_gameLink.clearFrameTickCount();
}

int RendererSetupLevelGPU(void)
{
    GpuRenderer &r = State();
    std::lock_guard<std::mutex> lock(r.setupMutex);
    if (!r.initialised)
        return 0;
    if (r.gpuReady.load(std::memory_order_acquire))
        return 1;
    if (!MaterialCreateShaders() || !CreateSkyPass(r) || !CreateScenePass(r)) {
        VxLogError("RENDER", "The scene passes could not be made; only the overlays will be drawn.");
        DestroyScenePass(r);
        DestroySkyPass(r);
        MaterialDestroyAll();
        return 0;
    }
    /* The retro pass's start-up palette lives in generation 0 with the other start-up
     * assets; the frame hands it to the pass. */
    if (g_hdAssets)
        r.startupPalette = g_hdAssets->palettes.GetOrLoad("TARQ", ASSET_GENERATION_STARTUP);
    /* The blob shadows' materials need the shaders; their atlases live in generation 0. */
    if (!g_blobShadows.circle)
        ShadowMeshesCreate(&g_blobShadows);
    r.gpuReady.exchange(1, std::memory_order_release);
    return 1;
}

void RendererBindLevelVolume(Texture *const textures[3])
{
    GpuRenderer &r = State();
    if (!r.initialised || !r.gpuReady.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(r.setupMutex);
    waitQueueIdle(r.context.queue);
    BindVolumeTextures(r, textures);
}

int RendererIsGPUReady(void)
{
    return State().gpuReady.load(std::memory_order_acquire);
}

Sampler *RendererGetLinearSampler(void)
{
    return State().smoothSampler;
}

Sampler *RendererGetPointSampler(void)
{
    return State().pixelSampler;
}

void RendererEndFrame(void)
{
    GpuRenderer &r = State();
    /* Only a frame that went to the kit counts: the loop keeps running (and is paced
     * below) when the renderer could not start. */
    if (r.initialised) {
        /* The submission is the end of the frame less its present, which is a wait. */
        double waited = r.context.driverWaitSeconds;
        double presented = r.context.presentThreadSeconds;
        PartClock clock;
        r.context.EndFrame();
        clock.Lap(&RendererCpuParts::submit);
        g_cpuParts.submit -= r.context.driverWaitSeconds - waited;
        g_threadCpuParts.submit -= r.context.presentThreadSeconds - presented;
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

void RendererGetGpuTimes(float ms[DEBUGUI_GPU_PASSES])
{
    for (int i = 0; i < DEBUGUI_GPU_PASSES; i++)
        ms[i] = getGpuProfileAvgTime(State().profiler, kGpuPassNames[i]);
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

uint64_t RendererFrameCount(void)
{
    return State().frames;
}

Texture *RendererGetRetroPalette(void)
{
    return State().retro.Palette();
}
