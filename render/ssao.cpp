/*
 * ssao.cpp -- the ambient-occlusion pass (see ssao.h).
 */
#include "render/ssao.h"

#include <math.h>
#include <string.h>

#include <algorithm>

#include "render/blitter.h"
#include "render/render_context.h"
#include "vorlex/core/fw/vxdiag.h"

/* The 8-bit AO targets' format and the chain's. */
#define SSAO_AO_FORMAT Format::R8G8B8A8_UNORM
#define SSAO_CHAIN_FORMAT Format::R32_SFLOAT

void SSAOTargetSize(uint32_t width, uint32_t height, bool full, uint32_t *outWidth, uint32_t *outHeight)
{
    uint32_t shift = full ? 0 : 1;
    *outWidth = width >> shift;
    *outHeight = height >> shift;
}

void SSAOScaledViewport(const SSAOCamera &camera, bool full, int32_t out[4])
{
    float s = full ? 1.0f : 0.5f;
    out[0] = (int32_t)((float)camera.x * s);
    out[1] = (int32_t)((float)camera.y * s);
    out[2] = (int32_t)((float)camera.width * s);
    out[3] = (int32_t)((float)camera.height * s);
}

void SSAOPackDepthToZParams(const SSAOCamera &camera, float out[4])
{
    const float *q = camera.inverseProjection;
    out[0] = q[3 * 4 + 2];
    out[1] = q[2 * 4 + 3];
    out[2] = q[3 * 4 + 3];
    out[3] = 0.0f;
}

void SSAOPackParams(const SSAOCamera &camera, bool full, uint32_t chainWidth, uint32_t chainHeight,
                    float out[SSAO_PARAMS_FLOATS])
{
    const float *p = camera.projection;
    const float *q = camera.inverseProjection;
    int32_t vp[4];
    SSAOScaledViewport(camera, full, vp);
    float w = (float)std::max<int32_t>(vp[2], 1);
    float h = (float)std::max<int32_t>(vp[3], 1);
    out[0] = q[0 * 4 + 0];
    out[1] = q[1 * 4 + 1];
    out[2] = 1.0f / (float)std::max<uint32_t>(chainWidth, 1);
    out[3] = 1.0f / (float)std::max<uint32_t>(chainHeight, 1);
    out[4] = (float)vp[0];
    out[5] = (float)vp[1];
    out[6] = 1.0f / w;
    out[7] = 1.0f / h;
    /* Pixels per view unit at depth 1, in the targets' pixels. */
    out[8] = std::min(0.5f * p[0 * 4 + 0] * w, 0.5f * p[1 * 4 + 1] * h);
    out[9] = SSAO_K0_RADIUS;
    out[10] = SSAO_K1_BIAS;
    out[11] = SSAO_K2_EPSILON;
    out[12] = SSAO_K4_INTENSITY;
    out[13] = SSAO_K5_CONTRAST;
    float s = sinf(SSAO_K3_ROTATION);
    out[14] = s * s;
}

uint32_t SSAOChainMips(uint32_t width, uint32_t height)
{
    uint32_t levels = 1;
    while (levels < SSAO_CHAIN_MIPS && (std::max(width, height) >> levels) > 0)
        levels++;
    return levels;
}

const char *SSAOPass::DepthToZShaderName(uint32_t sampleCount, bool full)
{
    static const char *const fullNames[5] = {"ssao_depth_to_z_1.frag", "ssao_depth_to_z_2.frag",
                                             "ssao_depth_to_z_4.frag", "ssao_depth_to_z_8.frag",
                                             "ssao_depth_to_z_16.frag"};
    static const char *const halfNames[5] = {"ssao_depth_to_z_1_half.frag", "ssao_depth_to_z_2_half.frag",
                                             "ssao_depth_to_z_4_half.frag", "ssao_depth_to_z_8_half.frag",
                                             "ssao_depth_to_z_16_half.frag"};
    for (int slot = 0; slot < 5; slot++)
        if (sampleCount == (1u << slot))
            return full ? fullNames[slot] : halfNames[slot];
    VxLogError("RENDER", "Ambient occlusion has no depth shader for a depth target of %u samples.", sampleCount);
    return nullptr;
}

bool SSAOPass::MakeShader(Step &step, const char *fragment)
{
    ShaderLoadDesc sl{};
    sl.mStages[SHADER_STAGE_VERT].pFileName = "fullscreen.vert";
    sl.mStages[SHADER_STAGE_FRAG].pFileName = fragment;
    addShader(g_renderContext->renderer, &sl, &step.shader);
    return step.shader != nullptr;
}

bool SSAOPass::MakeRootSignature(Shader **shaders, uint32_t count, bool staticSampler, const char *block,
                                 uint32_t blockSize, RootSignature **out)
{
    const char *samplerName = "sampler0";
    ShaderBlockSize size = {block, blockSize};
    RootSignatureDesc rs{};
    rs.ppShaders = shaders;
    rs.mShaderCount = count;
    if (staticSampler) {
        rs.ppStaticSamplerNames = &samplerName;
        rs.ppStaticSamplers = &sampler;
        rs.mStaticSamplerCount = 1;
    }
    if (block) {
        rs.pBlockSizes = &size;
        rs.mBlockSizeCount = 1;
    }
    addRootSignature(g_renderContext->renderer, &rs, out);
    return *out != nullptr;
}

bool SSAOPass::MakePipeline(Step &step, RootSignature *rootSignature, Format format, bool cullBack, const char *name)
{
    RasterizerStateDesc raster{};
    raster.mCullMode = CULL_MODE_BACK;
    PipelineDesc pd{};
    pd.mType = PIPELINE_TYPE_GRAPHICS;
    pd.pName = name;
    GraphicsPipelineDesc &g = pd.mGraphicsDesc;
    g.pShaderProgram = step.shader;
    g.pRootSignature = rootSignature;
    g.pRasterizerState = cullBack ? &raster : nullptr;
    g.pColorFormats = &format;
    g.mRenderTargetCount = 1;
    g.mSampleCount = 1;
    g.mDepthStencilFormat = Format::UNDEFINED;
    g.mPrimitiveTopo = PRIMITIVE_TOPO_TRI_LIST;
    addPipeline(g_renderContext->renderer, &pd, &step.pipeline);
    return step.pipeline != nullptr;
}

bool SSAOPass::MakeSet(Step &step, RootSignature *rootSignature, uint32_t sets)
{
    DescriptorSetDesc sd{};
    sd.pRootSignature = rootSignature;
    sd.mUpdateFrequency = DESCRIPTOR_UPDATE_FREQ_NONE;
    sd.mMaxSets = sets;
    addDescriptorSet(g_renderContext->renderer, &sd, &step.set);
    return step.set != nullptr;
}

void SSAOPass::ReleaseStep(Step &step, bool ownsRootSignature)
{
    Renderer *r = g_renderContext ? g_renderContext->renderer : nullptr;
    if (r) {
        removeDescriptorSet(r, step.set);
        removePipeline(r, step.pipeline);
        if (ownsRootSignature)
            removeRootSignature(r, step.rootSignature);
        removeShader(r, step.shader);
    }
    step = Step();
}

namespace {

RenderTarget *MakeSSAOTarget(Renderer *r, const char *name, uint32_t w, uint32_t h, uint32_t mips, Format format,
                             uint32_t descriptors)
{
    return CreateRenderTargetOf(r, name, w, h, mips, 1, format, RESOURCE_STATE_SHADER_RESOURCE, ClearValue{},
                                descriptors);
}

void BindTexture(Renderer *r, DescriptorSet *set, uint32_t index, const char *name, Texture *texture)
{
    DescriptorData d{};
    d.pName = name;
    d.ppTextures = &texture;
    updateDescriptorSet(r, index, set, 1, &d);
}

/* Binds one colour target (a mip of it), cleared or not, with viewport and scissor. */
void BindTarget(Cmd *cmd, RenderTarget *target, uint32_t mip, bool clear, uint32_t w, uint32_t h)
{
    BindRenderTargetsDesc bind{};
    bind.mRenderTargetCount = 1;
    bind.mRenderTargets[0].pRenderTarget = target;
    bind.mRenderTargets[0].mLoadAction = clear ? LOAD_ACTION_CLEAR : LOAD_ACTION_DONTCARE;
    bind.mRenderTargets[0].mUseMipSlice = true;
    bind.mRenderTargets[0].mMipSlice = mip;
    cmdBindRenderTargets(cmd, &bind);
    cmdSetViewport(cmd, 0.0f, 0.0f, (float)w, (float)h, 0.0f, 1.0f);
    cmdSetScissor(cmd, 0, 0, w, h);
}

void DrawStep(Cmd *cmd, Pipeline *pipeline, uint32_t setIndex, DescriptorSet *set)
{
    cmdBindPipeline(cmd, pipeline);
    cmdBindDescriptorSet(cmd, setIndex, set);
    cmdDraw(cmd, 3, 0);
    cmdBindRenderTargets(cmd, nullptr);
}

void ChainMipBarrier(Cmd *cmd, RenderTarget *chain, uint32_t mip, ResourceState from, ResourceState to)
{
    ::RenderTargetBarrier b{};
    b.pRenderTarget = chain;
    b.mCurrentState = from;
    b.mNewState = to;
    b.mSubresourceBarrier = true;
    b.mMipLevel = mip;
    cmdResourceBarrier(cmd, 0, nullptr, 0, nullptr, 1, &b);
}

} // namespace

bool SSAOPass::Create(bool full)
{
    KelvoRenderContext *ctx = g_renderContext;
    if (!ctx || !ctx->renderer || !ctx->mainTarget || !ctx->depthTarget) {
        VxLogError("RENDER", "Ambient occlusion without a render context or its targets.");
        return false;
    }
    if (created)
        Destroy();
    Renderer *r = ctx->renderer;
    uint32_t frames = ctx->FramesInFlight();
    fullResolution = full;
    depthToZShaderName = DepthToZShaderName(ctx->depthTarget->mSampleCount, full);
    if (!depthToZShaderName)
        return false;

    /* 1. Targets and the sampler. */
    uint32_t w = 0, h = 0;
    SSAOTargetSize(ctx->mainTarget->mWidth, ctx->mainTarget->mHeight, full, &w, &h);
    w = std::max<uint32_t>(w, 1);
    h = std::max<uint32_t>(h, 1);
    chain = MakeSSAOTarget(r, "Linear Depth Chain", w, h, SSAOChainMips(w, h), SSAO_CHAIN_FORMAT,
                           DESCRIPTOR_TYPE_TEXTURE | DESCRIPTOR_TYPE_RW_TEXTURE);
    aoTarget0 = MakeSSAOTarget(r, "SSAO Target 0", w, h, 1, SSAO_AO_FORMAT, DESCRIPTOR_TYPE_TEXTURE);
    aoTarget1 = MakeSSAOTarget(r, "SSAO Target 1", w, h, 1, SSAO_AO_FORMAT, DESCRIPTOR_TYPE_TEXTURE);
    SamplerDesc sd{};
    sd.mMinFilter = sd.mMagFilter = FILTER_NEAREST;
    sd.mMipMapMode = MIPMAP_MODE_NEAREST;
    sd.mAddressU = sd.mAddressV = sd.mAddressW = ADDRESS_MODE_MIRROR;
    addSampler(r, &sd, &sampler);
    bool ok = chain && aoTarget0 && aoTarget1 && sampler;

    /* 2. Depth to Z: one set per frame, each reading the main depth target. */
    ok = ok && MakeShader(depthToZ, depthToZShaderName) &&
         MakeRootSignature(&depthToZ.shader, 1, true, "DepthToZParams", SSAO_DEPTH_TO_Z_PARAMS_SIZE,
                           &depthToZ.rootSignature) &&
         MakePipeline(depthToZ, depthToZ.rootSignature, SSAO_CHAIN_FORMAT, true, "SSAO Depth to Z") &&
         MakeSet(depthToZ, depthToZ.rootSignature, frames);
    if (ok) {
        for (uint32_t i = 0; i < frames; i++)
            BindTexture(r, depthToZ.set, i, "mainDepth", ctx->depthTarget->pTexture);
        depthToZBufferSize = CreatePerFrameUniformBuffers(&depthToZBuffers, depthToZ.set, "DepthToZParams",
                                                          SSAO_DEPTH_TO_Z_PARAMS_SIZE, frames);
    }

    /* 3. Minify: set i reads mip i as a read-write texture. */
    ok = ok && MakeShader(minify, "ssao_mip_z.frag") &&
         MakeRootSignature(&minify.shader, 1, false, nullptr, 0, &minify.rootSignature) &&
         MakePipeline(minify, minify.rootSignature, SSAO_CHAIN_FORMAT, true, "SSAO Minify Z") &&
         MakeSet(minify, minify.rootSignature, SSAO_CHAIN_MIPS);
    if (ok) {
        for (uint32_t i = 0; i < chain->mMipLevels; i++) {
            DescriptorData d{};
            d.pName = "linearDepth";
            d.ppTextures = &chain->pTexture;
            d.mUAVMipSlice = i;
            updateDescriptorSet(r, i, minify.set, 1, &d);
        }
    }

    /* 4. Sample: every set reads the whole chain. */
    ok = ok && MakeShader(sample, full ? "ssao_ao_full.frag" : "ssao_ao_half.frag") &&
         MakeRootSignature(&sample.shader, 1, true, "SSAOParams", SSAO_PARAMS_SIZE, &sample.rootSignature) &&
         MakePipeline(sample, sample.rootSignature, SSAO_AO_FORMAT, true, "SSAO Sample") &&
         MakeSet(sample, sample.rootSignature, frames);
    if (ok) {
        for (uint32_t i = 0; i < frames; i++)
            BindTexture(r, sample.set, i, "linearDepth", chain->pTexture);
        sampleBufferSize =
            CreatePerFrameUniformBuffers(&sampleBuffers, sample.set, "SSAOParams", SSAO_PARAMS_SIZE, frames);
    }

    /* 5. Blur: one root signature for both directions; H reads target 0, V target 1. */
    ok = ok && MakeShader(blurH, full ? "bilateral_blur_h_full.frag" : "bilateral_blur_h_half.frag") &&
         MakeShader(blurV, full ? "bilateral_blur_v_full.frag" : "bilateral_blur_v_half.frag");
    if (ok) {
        Shader *both[2] = {blurH.shader, blurV.shader};
        ok = MakeRootSignature(both, 2, true, nullptr, 0, &blurRootSignature);
    }
    ok = ok && MakePipeline(blurH, blurRootSignature, SSAO_AO_FORMAT, true, "SSAO Blur H") &&
         MakePipeline(blurV, blurRootSignature, SSAO_AO_FORMAT, true, "SSAO Blur V") &&
         MakeSet(blurH, blurRootSignature, frames) && MakeSet(blurV, blurRootSignature, frames);
    if (ok) {
        for (uint32_t i = 0; i < frames; i++) {
            BindTexture(r, blurH.set, i, "ssao", aoTarget0->pTexture);
            BindTexture(r, blurV.set, i, "ssao", aoTarget1->pTexture);
        }
    }

    /* 6. The debug view: AO target 0 drawn over the bound target, no static sampler. */
    ok = ok && MakeShader(debugView, "fullscreen_ssao_debug.frag") &&
         MakeRootSignature(&debugView.shader, 1, false, nullptr, 0, &debugView.rootSignature) &&
         MakePipeline(debugView, debugView.rootSignature, ctx->mainTarget->mFormat, false, "blitter") &&
         MakeSet(debugView, debugView.rootSignature, 1);
    if (ok) {
        DescriptorData d[2] = {};
        d[0].pName = "uTexture0";
        d[0].ppTextures = &aoTarget0->pTexture;
        d[1].pName = "uSampler0";
        d[1].ppSamplers = &sampler;
        updateDescriptorSet(r, 0, debugView.set, 2, d);
    }

    for (Buffer *b : depthToZBuffers)
        ok = ok && b;
    for (Buffer *b : sampleBuffers)
        ok = ok && b;
    created = true; /* so that Destroy releases what was made */
    if (!ok) {
        VxLogError("RENDER", "The ambient-occlusion pass could not be made.");
        Destroy();
        return false;
    }
    return true;
}

void SSAOPass::Destroy()
{
    KelvoRenderContext *ctx = g_renderContext;
    Renderer *r = ctx ? ctx->renderer : nullptr;
    ReleaseStep(debugView, true);
    ReleaseStep(blurV, false);
    ReleaseStep(blurH, false);
    if (r)
        removeRootSignature(r, blurRootSignature);
    blurRootSignature = nullptr;
    RemovePerFrameUniformBuffers(&sampleBuffers);
    ReleaseStep(sample, true);
    ReleaseStep(minify, true);
    RemovePerFrameUniformBuffers(&depthToZBuffers);
    ReleaseStep(depthToZ, true);
    if (r) {
        removeSampler(r, sampler);
        removeRenderTarget(r, aoTarget1);
        removeRenderTarget(r, aoTarget0);
        removeRenderTarget(r, chain);
    }
    sampler = nullptr;
    aoTarget0 = aoTarget1 = chain = nullptr;
    created = false;
}

void SSAOPass::DepthToZ(Cmd *cmd, const SSAOCamera &camera)
{
    KelvoRenderContext *ctx = g_renderContext;
    if (!created || !ctx)
        return;
    uint32_t frame = (uint32_t)ctx->CurrentFrame().index;
    cmdBeginDebugMarker(cmd, 0.4235f, 0.4431f, 0.7686f, "SSAO Depth to Z");
    float params[4];
    SSAOPackDepthToZParams(camera, params);
    WritePerFrameBlock(depthToZBuffers[frame % depthToZBuffers.size()], depthToZBufferSize, params, sizeof params);
    RenderTargetBarrierPair(cmd, ctx->depthTarget, RESOURCE_STATE_DEPTH_WRITE, RESOURCE_STATE_SHADER_RESOURCE, chain,
                            RESOURCE_STATE_SHADER_RESOURCE, RESOURCE_STATE_RENDER_TARGET);
    BindTarget(cmd, chain, 0, true, chain->mWidth, chain->mHeight);
    DrawStep(cmd, depthToZ.pipeline, frame, depthToZ.set);
    cmdEndDebugMarker(cmd);
}

void SSAOPass::MinifyZ(Cmd *cmd)
{
    if (!created)
        return;
    cmdBeginDebugMarker(cmd, 0.4235f, 0.4431f, 0.7686f, "SSAO Minify Z");
    /* A chain too small for five levels has fewer (the kit makes no more than its size
     * allows): the loop stops at its last one rather than binding a level that is not
     * there. */
    uint32_t levels = std::min<uint32_t>(chain->mMipLevels, SSAO_CHAIN_MIPS);
    for (uint32_t level = 1; level < levels; level++) {
        ChainMipBarrier(cmd, chain, level - 1, RESOURCE_STATE_RENDER_TARGET, RESOURCE_STATE_UNORDERED_ACCESS);
        BindTarget(cmd, chain, level, true, std::max<uint32_t>(1, chain->mWidth >> level),
                   std::max<uint32_t>(1, chain->mHeight >> level));
        DrawStep(cmd, minify.pipeline, level - 1, minify.set);
    }
    ChainMipBarrier(cmd, chain, levels - 1, RESOURCE_STATE_RENDER_TARGET, RESOURCE_STATE_UNORDERED_ACCESS);
    RenderTargetBarrierOne(cmd, chain, RESOURCE_STATE_UNORDERED_ACCESS, RESOURCE_STATE_SHADER_RESOURCE);
    cmdEndDebugMarker(cmd);
}

void SSAOPass::SampleAO(Cmd *cmd, const SSAOCamera &camera)
{
    KelvoRenderContext *ctx = g_renderContext;
    if (!created || !ctx)
        return;
    uint32_t frame = (uint32_t)ctx->CurrentFrame().index;
    cmdBeginDebugMarker(cmd, 0.4235f, 0.4431f, 0.7686f, "SSAO Sample AO");
    int32_t vp[4];
    SSAOScaledViewport(camera, fullResolution, vp);
    float params[SSAO_PARAMS_FLOATS];
    SSAOPackParams(camera, fullResolution, chain->mWidth, chain->mHeight, params);
    WritePerFrameBlock(sampleBuffers[frame % sampleBuffers.size()], sampleBufferSize, params, sizeof params);
    RenderTargetBarrierOne(cmd, aoTarget0, RESOURCE_STATE_SHADER_RESOURCE, RESOURCE_STATE_RENDER_TARGET);
    BindTarget(cmd, aoTarget0, 0, true, aoTarget0->mWidth, aoTarget0->mHeight);
    cmdSetViewport(cmd, (float)vp[0], (float)vp[1], (float)vp[2], (float)vp[3], 0.0f, 1.0f);
    cmdSetScissor(cmd, (uint32_t)std::max(vp[0], 0), (uint32_t)std::max(vp[1], 0), (uint32_t)std::max(vp[2], 0),
                  (uint32_t)std::max(vp[3], 0));
    DrawStep(cmd, sample.pipeline, frame, sample.set);
    cmdEndDebugMarker(cmd);
}

void SSAOPass::Blur(Cmd *cmd)
{
    KelvoRenderContext *ctx = g_renderContext;
    if (!created || !ctx)
        return;
    uint32_t frame = (uint32_t)ctx->CurrentFrame().index;
    cmdBeginDebugMarker(cmd, 0.4235f, 0.4431f, 0.7686f, "SSAO Blur");
    ::RenderTargetBarrier three[3] = {};
    three[0] = {ctx->depthTarget, RESOURCE_STATE_SHADER_RESOURCE, RESOURCE_STATE_DEPTH_WRITE, false, 0, 0};
    three[1] = {aoTarget0, RESOURCE_STATE_RENDER_TARGET, RESOURCE_STATE_SHADER_RESOURCE, false, 0, 0};
    three[2] = {aoTarget1, RESOURCE_STATE_SHADER_RESOURCE, RESOURCE_STATE_RENDER_TARGET, false, 0, 0};
    cmdResourceBarrier(cmd, 0, nullptr, 0, nullptr, 3, three);
    BindTarget(cmd, aoTarget1, 0, false, aoTarget1->mWidth, aoTarget1->mHeight);
    DrawStep(cmd, blurH.pipeline, frame, blurH.set);
    RenderTargetBarrierPair(cmd, aoTarget0, RESOURCE_STATE_SHADER_RESOURCE, RESOURCE_STATE_RENDER_TARGET, aoTarget1,
                            RESOURCE_STATE_RENDER_TARGET, RESOURCE_STATE_SHADER_RESOURCE);
    BindTarget(cmd, aoTarget0, 0, false, aoTarget1->mWidth, aoTarget1->mHeight);
    cmdSetScissor(cmd, 0, 0, aoTarget0->mWidth, aoTarget0->mHeight);
    DrawStep(cmd, blurV.pipeline, frame, blurV.set);
    RenderTargetBarrierOne(cmd, aoTarget0, RESOURCE_STATE_RENDER_TARGET, RESOURCE_STATE_SHADER_RESOURCE);
    cmdEndDebugMarker(cmd);
}

void SSAOPass::DrawDebug(Cmd *cmd)
{
    if (!created)
        return;
    cmdBindPipeline(cmd, debugView.pipeline);
    cmdBindDescriptorSet(cmd, 0, debugView.set);
    cmdDraw(cmd, 3, 0);
}
