/*
 * blitter.cpp -- the Blitter and the shared per-frame buffer and barrier helpers (see
 * blitter.h).
 */
#include "render/blitter.h"

#include <string.h>

#include "render/render_context.h"
#include "vorlex/core/fw/vxdiag.h"

uint32_t PerFrameUniformBufferSize(uint32_t alignment, uint32_t blockSize)
{
    uint32_t a = alignment <= 4 ? 4 : alignment;
    return (a + blockSize - 1) & ~(a - 1);
}

uint32_t CreatePerFrameUniformBuffers(std::vector<Buffer *> *buffers, DescriptorSet *set, const char *blockName,
                                      uint32_t blockSize, uint32_t count)
{
    KelvoRenderContext *ctx = g_renderContext;
    uint32_t size = PerFrameUniformBufferSize(ctx->renderer->pActiveGpuSettings->mUniformBufferAlignment, blockSize);
    buffers->resize(count, nullptr);
    for (uint32_t i = 0; i < count; i++) {
        BufferLoadDesc load{};
        load.ppBuffer = &(*buffers)[i];
        load.mDesc.mSize = size;
        load.mDesc.mMemoryUsage = RESOURCE_MEMORY_USAGE_CPU_TO_GPU;
        load.mDesc.mDescriptors = DESCRIPTOR_TYPE_UNIFORM_BUFFER;
        load.mDesc.pName = blockName;
        addResource(&load, nullptr);
        if (!(*buffers)[i])
            continue;
        DescriptorData param{};
        param.pName = blockName;
        param.ppBuffers = &(*buffers)[i];
        updateDescriptorSet(ctx->renderer, i, set, 1, &param);
    }
    return size;
}

void RemovePerFrameUniformBuffers(std::vector<Buffer *> *buffers)
{
    for (Buffer *&b : *buffers) {
        if (b)
            removeResource(b);
        b = nullptr;
    }
}

void WritePerFrameBlock(Buffer *buffer, uint32_t size, const void *data, uint32_t bytes)
{
    BufferUpdateDesc update{};
    update.pBuffer = buffer;
    update.mDstOffset = 0;
    update.mSize = size;
    beginUpdateResource(&update);
    if (update.pMappedData)
        memcpy(update.pMappedData, data, bytes);
    endUpdateResource(&update, nullptr);
}

RenderTarget *CreateRenderTargetOf(Renderer *renderer, const char *name, uint32_t w, uint32_t h, uint32_t mips,
                                   uint32_t samples, Format format, ResourceState start, ClearValue clear,
                                   uint32_t descriptors)
{
    RenderTargetDesc d{};
    d.pName = name;
    d.mWidth = w;
    d.mHeight = h;
    d.mDepth = 1;
    d.mArraySize = 1;
    d.mMipLevels = mips;
    d.mSampleCount = samples;
    d.mFormat = format;
    d.mStartState = start;
    d.mClearValue = clear;
    d.mDescriptors = descriptors;
    RenderTarget *target = nullptr;
    addRenderTarget(renderer, &d, &target);
    return target;
}

Buffer *CreateMappedBuffer(uint64_t size, uint32_t descriptors, ResourceState startState, const char *name)
{
    Buffer *buffer = nullptr;
    BufferLoadDesc load{};
    load.ppBuffer = &buffer;
    load.mDesc.mSize = size;
    load.mDesc.mMemoryUsage = RESOURCE_MEMORY_USAGE_CPU_TO_GPU;
    load.mDesc.mFlags = BUFFER_CREATION_FLAG_PERSISTENT_MAP_BIT;
    load.mDesc.mDescriptors = descriptors;
    load.mDesc.mStartState = startState;
    load.mDesc.pName = name;
    addResource(&load, nullptr);
    return buffer;
}

void RenderTargetBarrierOne(Cmd *cmd, RenderTarget *target, ResourceState from, ResourceState to)
{
    ::RenderTargetBarrier b{};
    b.pRenderTarget = target;
    b.mCurrentState = from;
    b.mNewState = to;
    cmdResourceBarrier(cmd, 0, nullptr, 0, nullptr, 1, &b);
}

void RenderTargetBarrierPair(Cmd *cmd, RenderTarget *a, ResourceState fromA, ResourceState toA, RenderTarget *b,
                             ResourceState fromB, ResourceState toB)
{
    ::RenderTargetBarrier barriers[2] = {};
    barriers[0].pRenderTarget = a;
    barriers[0].mCurrentState = fromA;
    barriers[0].mNewState = toA;
    barriers[1].pRenderTarget = b;
    barriers[1].mCurrentState = fromB;
    barriers[1].mNewState = toB;
    cmdResourceBarrier(cmd, 0, nullptr, 0, nullptr, 2, barriers);
}

const char *Blitter::ShaderName(uint32_t sampleCount, Format destination)
{
    static const char *const plain[5] = {"blit_1.frag", "blit_2.frag", "blit_4.frag", "blit_8.frag", "blit_16.frag"};
    static const char *const srgb[5] = {"blit_1_srgb.frag", "blit_2_srgb.frag", "blit_4_srgb.frag",
                                        "blit_8_srgb.frag", "blit_16_srgb.frag"};
    int slot = 0;
    while (slot < 4 && (2u << slot) <= sampleCount)
        slot++;
    if (sampleCount != (1u << slot))
        VxLogWarning("RENDER", "Blit source of %u samples read as %u samples.", sampleCount, 1u << slot);
    return isFormatSrgb(destination) ? srgb[slot] : plain[slot];
}

bool Blitter::Create(Texture *src, Format destination, uint32_t)
{
    return CreateWithShader(src, destination, ShaderName(src ? src->mSampleCount : 1, destination), 1);
}

bool Blitter::CreateWithShader(Texture *src, Format destination, const char *fragmentShader,
                               uint32_t destinationSamples)
{
    KelvoRenderContext *ctx = g_renderContext;
    if (!ctx || !ctx->renderer || !src || !fragmentShader) {
        VxLogError("RENDER", "Blitter without a render context, source or shader.");
        return false;
    }
    Renderer *r = ctx->renderer;
    source = src;
    SetSourceRect(0.0f, 0.0f, (float)src->mWidth, (float)src->mHeight);
    sampler = ctx->sampler;
    fragmentName = fragmentShader;

    ShaderLoadDesc sl{};
    sl.mStages[SHADER_STAGE_VERT].pFileName = "fullscreen.vert";
    sl.mStages[SHADER_STAGE_FRAG].pFileName = fragmentShader;
    addShader(r, &sl, &shader);

    const char *samplerName = "sampler0";
    ShaderBlockSize blockSize = {"BlitParams", BLIT_PARAMS_SIZE};
    RootSignatureDesc rs{};
    rs.ppShaders = &shader;
    rs.mShaderCount = 1;
    rs.ppStaticSamplerNames = &samplerName;
    rs.ppStaticSamplers = &sampler;
    rs.mStaticSamplerCount = 1;
    rs.pBlockSizes = &blockSize;
    rs.mBlockSizeCount = 1;
    if (shader)
        addRootSignature(r, &rs, &rootSignature);

    PipelineDesc pd{};
    pd.mType = PIPELINE_TYPE_GRAPHICS;
    pd.pName = "Blitter";
    GraphicsPipelineDesc &g = pd.mGraphicsDesc;
    g.pShaderProgram = shader;
    g.pRootSignature = rootSignature;
    g.pColorFormats = &destination;
    g.mRenderTargetCount = 1;
    g.mSampleCount = destinationSamples ? destinationSamples : 1;
    g.mDepthStencilFormat = Format::UNDEFINED;
    g.mPrimitiveTopo = PRIMITIVE_TOPO_TRI_LIST;
    if (rootSignature)
        addPipeline(r, &pd, &pipeline);

    DescriptorSetDesc sd{};
    sd.pRootSignature = rootSignature;
    sd.mUpdateFrequency = DESCRIPTOR_UPDATE_FREQ_NONE;
    sd.mMaxSets = ctx->FramesInFlight();
    if (pipeline)
        addDescriptorSet(r, &sd, &descriptorSet);
    if (!descriptorSet) {
        VxLogError("RENDER", "Blitter with \"%s\" could not be made.", fragmentShader);
        Destroy();
        return false;
    }
    for (uint32_t i = 0; i < sd.mMaxSets; i++) {
        DescriptorData param{};
        param.pName = "texture0";
        param.ppTextures = &source;
        updateDescriptorSet(r, i, descriptorSet, 1, &param);
    }
    paramBufferSize = CreatePerFrameUniformBuffers(&paramBuffers, descriptorSet, "BlitParams", BLIT_PARAMS_SIZE,
                                                   sd.mMaxSets);
    for (Buffer *b : paramBuffers) {
        if (!b) {
            VxLogError("RENDER", "Blitter with \"%s\": no parameter buffer.", fragmentShader);
            Destroy();
            return false;
        }
    }
    return true;
}

void Blitter::Destroy()
{
    KelvoRenderContext *ctx = g_renderContext;
    Renderer *r = ctx ? ctx->renderer : nullptr;
    RemovePerFrameUniformBuffers(&paramBuffers);
    if (r) {
        removeDescriptorSet(r, descriptorSet);
        removePipeline(r, pipeline);
        removeShader(r, shader);
        removeRootSignature(r, rootSignature);
    }
    descriptorSet = nullptr;
    pipeline = nullptr;
    shader = nullptr;
    rootSignature = nullptr;
}

void Blitter::SetSourceRect(float x, float y, float width, float height)
{
    sourceRect[0] = x;
    sourceRect[1] = y;
    sourceRect[2] = width;
    sourceRect[3] = height;
}

void Blitter::GetParams(float params[4]) const
{
    float w = source ? (float)source->mWidth : 1.0f;
    float h = source ? (float)source->mHeight : 1.0f;
    params[0] = sourceRect[0] / w;
    params[1] = sourceRect[1] / h;
    params[2] = sourceRect[2] / w;
    params[3] = sourceRect[3] / h;
}

void Blitter::Draw(Cmd *cmd, RenderTarget *target, float x, float y, float width, float height)
{
    KelvoRenderContext *ctx = g_renderContext;
    if (!ctx || !pipeline || !target || paramBuffers.empty())
        return;
    uint32_t i = (uint32_t)ctx->CurrentFrame().index;
    float params[4];
    GetParams(params);
    WritePerFrameBlock(paramBuffers[i % paramBuffers.size()], paramBufferSize, params, sizeof params);

    cmdBeginDebugMarker(cmd, 1.0f, 1.0f, 1.0f, "Blit");
    BindRenderTargetsDesc bind{};
    bind.mRenderTargetCount = 1;
    bind.mRenderTargets[0].pRenderTarget = target;
    bind.mRenderTargets[0].mLoadAction = LOAD_ACTION_DONTCARE;
    cmdBindRenderTargets(cmd, &bind);
    cmdBindPipeline(cmd, pipeline);
    cmdBindDescriptorSet(cmd, i, descriptorSet);
    cmdSetViewport(cmd, x, y, width, height, 0.0f, 1.0f);
    cmdSetScissor(cmd, 0, 0, target->mWidth, target->mHeight);
    cmdDraw(cmd, 3, 0);
    cmdBindRenderTargets(cmd, nullptr);
    cmdEndDebugMarker(cmd);
}

void Blitter::Blit(Cmd *cmd, RenderTarget *target)
{
    if (target)
        Draw(cmd, target, 0.0f, 0.0f, (float)target->mWidth, (float)target->mHeight);
}
