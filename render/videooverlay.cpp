/*
 * videooverlay.cpp -- the video overlay (see videooverlay.h).
 */
#include "render/videooverlay.h"

#include <string.h>

#include "render/render_context.h"
#include "vorlex/core/fw/vxdiag.h"

namespace {

#define VIDEO_OVERLAY_FIRST_PLANAR 219 /* the plane-count table starts here */
#define VIDEO_OVERLAY_PLANAR_FORMATS 20

const uint8_t kPlaneCounts[VIDEO_OVERLAY_PLANAR_FORMATS] = {3, 2, 3, 2, 3, 3, 3, 3, 2, 2,
                                                            3, 3, 3, 2, 2, 3, 3, 3, 2, 2};
const char *const kPlaneNames[VIDEO_OVERLAY_MAX_PLANES] = {"tex0", "tex1", "tex2"};

VideoOverlay *g_rendererOverlay = nullptr;

/* Size and format of plane `plane` of a frame of the format. */
void PlaneShape(uint32_t format, uint32_t plane, uint32_t width, uint32_t height, uint32_t *w, uint32_t *h,
                Format *f)
{
    *w = width;
    *h = height;
    *f = Format::R8_UNORM;
    if (plane == 0 || (format != VIDEO_OVERLAY_FORMAT_Y_U_V && format != VIDEO_OVERLAY_FORMAT_Y_UV))
        return;
    *w = width / 2;
    *h = height / 2;
    if (format == VIDEO_OVERLAY_FORMAT_Y_UV)
        *f = Format::R8G8_UNORM;
}

/* A plane texture is at least 1 x 1, so a 1-pixel-wide film still has chroma. */
uint32_t AtLeastOne(uint32_t v)
{
    return v ? v : 1;
}

} // namespace

uint32_t VideoOverlay::PlaneCount(uint32_t format)
{
    if (format >= VIDEO_OVERLAY_FIRST_PLANAR && format < VIDEO_OVERLAY_FIRST_PLANAR + VIDEO_OVERLAY_PLANAR_FORMATS)
        return kPlaneCounts[format - VIDEO_OVERLAY_FIRST_PLANAR];
    return 1;
}

const char *VideoOverlay::ConversionShader(uint32_t format, bool chromaSwapped)
{
    if (format == VIDEO_OVERLAY_FORMAT_Y_U_V)
        return "convert_y_u_v.frag";
    if (format == VIDEO_OVERLAY_FORMAT_Y_UV)
        return chromaSwapped ? "convert_y_vu.frag" : "convert_y_uv.frag";
    return nullptr;
}

VideoOverlayViewport VideoOverlay::Letterbox(uint32_t targetWidth, uint32_t targetHeight, float aspect)
{
    VideoOverlayViewport v = {0, 0, (int32_t)targetWidth, (int32_t)targetHeight};
    if (!targetWidth || !targetHeight || !(aspect > 0.0f))
        return v;
    float w = (float)targetWidth, h = (float)targetHeight;
    float t = w / h;
    if (aspect > t) {
        v.height = (int32_t)(t * h / aspect);
        v.y = ((int32_t)targetHeight - v.height) / 2;
    } else {
        v.width = (int32_t)(aspect * w / t);
        v.x = ((int32_t)targetWidth - v.width) / 2;
    }
    return v;
}

int32_t VideoOverlay::NextSlot(int32_t currentSlot, uint32_t slotCount)
{
    if (currentSlot < 0 || !slotCount)
        return 0;
    return (int32_t)(((uint32_t)currentSlot + 1) % slotCount);
}

void VideoOverlay::CopyPlaneRows(uint8_t *dst, uint32_t dstStride, const uint8_t *src, uint32_t srcStride,
                                 uint32_t rows)
{
    if (!dst || !src)
        return;
    if (dstStride == srcStride) {
        memcpy(dst, src, (size_t)srcStride * rows);
        return;
    }
    uint32_t row = srcStride < dstStride ? srcStride : dstStride;
    for (uint32_t r = 0; r < rows; r++)
        memcpy(dst + (size_t)r * dstStride, src + (size_t)r * srcStride, row);
}

void VideoOverlay::Init(VideoOverlay *o, uint32_t format, bool chromaSwapped, uint32_t width, uint32_t height,
                        Format targetFormat)
{
    KelvoRenderContext *ctx = g_renderContext;
    if (!o || !ctx || !ctx->renderer) {
        VxLogError("RENDER", "Video overlay without a render context.");
        return;
    }
    Renderer *r = ctx->renderer;
    o->currentSlot = -1;
    o->aspectRatio = height ? (float)width / (float)height : 1.0f;

    const char *convert = ConversionShader(format, chromaSwapped);
    if (convert) {
        ShaderLoadDesc sl{};
        sl.mStages[SHADER_STAGE_VERT].pFileName = "fullscreen.vert";
        sl.mStages[SHADER_STAGE_FRAG].pFileName = convert;
        addShader(r, &sl, &o->shader);
    } else {
        VxLogError("RENDER", "Video overlay: no conversion shader for format %u.", format);
    }

    const char *samplerName = "sampler0";
    RootSignatureDesc rs{};
    rs.ppShaders = &o->shader;
    rs.mShaderCount = 1;
    rs.ppStaticSamplerNames = &samplerName;
    rs.ppStaticSamplers = &ctx->sampler;
    rs.mStaticSamplerCount = 1;
    if (o->shader)
        addRootSignature(r, &rs, &o->rootSignature);

    PipelineDesc pd{};
    pd.mType = PIPELINE_TYPE_GRAPHICS;
    pd.pName = "YUV to RGB";
    GraphicsPipelineDesc &g = pd.mGraphicsDesc;
    g.pShaderProgram = o->shader;
    g.pRootSignature = o->rootSignature;
    g.pColorFormats = &targetFormat;
    g.mRenderTargetCount = 1;
    g.mSampleCount = 1;
    g.mDepthStencilFormat = Format::UNDEFINED;
    g.mPrimitiveTopo = PRIMITIVE_TOPO_TRI_LIST;
    if (o->rootSignature)
        addPipeline(r, &pd, &o->pipeline);

    uint32_t planes = PlaneCount(format);
    uint32_t count = ctx->FramesInFlight();
    for (uint32_t i = count; i < o->slots.size(); i++)
        for (Texture *t : o->slots[i].planeTextures)
            if (t)
                removeResource(t);
    o->slots.resize(count);
    for (FrameSlot &slot : o->slots) {
        slot.tag = -1;
        for (Texture *t : slot.planeTextures)
            if (t)
                removeResource(t);
        slot.planeTextures.assign(planes, nullptr);
        for (uint32_t p = 0; p < planes; p++) {
            TextureDesc desc{};
            Format f;
            PlaneShape(format, p, width, height, &desc.mWidth, &desc.mHeight, &f);
            desc.mWidth = AtLeastOne(desc.mWidth);
            desc.mHeight = AtLeastOne(desc.mHeight);
            desc.mFormat = f;
            desc.mDepth = 1;
            desc.mArraySize = 1;
            desc.mMipLevels = 1;
            desc.mSampleCount = 1;
            desc.mStartState = RESOURCE_STATE_SHADER_RESOURCE;
            desc.mDescriptors = DESCRIPTOR_TYPE_TEXTURE;
            desc.pName = "Video Plane";
            TextureLoadDesc load{};
            load.ppTexture = &slot.planeTextures[p];
            load.pDesc = &desc;
            addResource(&load, nullptr);
        }
    }

    if (!o->pipeline)
        return;
    DescriptorSetDesc sd{};
    sd.pRootSignature = o->rootSignature;
    sd.mUpdateFrequency = DESCRIPTOR_UPDATE_FREQ_NONE;
    sd.mMaxSets = count;
    addDescriptorSet(r, &sd, &o->descriptorSet);
    if (!o->descriptorSet)
        return;
    uint32_t bound = planes < VIDEO_OVERLAY_MAX_PLANES ? planes : VIDEO_OVERLAY_MAX_PLANES;
    for (uint32_t i = 0; i < count; i++) {
        DescriptorData params[VIDEO_OVERLAY_MAX_PLANES] = {};
        uint32_t n = 0;
        for (uint32_t p = 0; p < bound; p++) {
            if (!o->slots[i].planeTextures[p])
                continue;
            params[n].pName = kPlaneNames[p];
            params[n].ppTextures = &o->slots[i].planeTextures[p];
            n++;
        }
        updateDescriptorSet(r, i, o->descriptorSet, n, params);
    }
}

void VideoOverlay::Upload(VideoOverlay *o, const uint8_t *const *planes, const void *const *sizes,
                          uint32_t planeCount)
{
    KelvoRenderContext *ctx = g_renderContext;
    if (!o || o->slots.empty() || !ctx || !ctx->renderer)
        return;
    int32_t s = NextSlot(o->currentSlot, (uint32_t)o->slots.size());
    FrameSlot &slot = o->slots[s];
    if (slot.tag >= 0 && (uint32_t)slot.tag < ctx->frames.size()) {
        Fence *fence = ctx->frames[slot.tag].fence;
        FenceStatus status = FENCE_STATUS_COMPLETE;
        getFenceStatus(ctx->renderer, fence, &status);
        if (status == FENCE_STATUS_INCOMPLETE) {
            waitForFences(ctx->renderer, 1, &fence);
            o->fenceWaits++;
        }
    }
    for (uint32_t i = 0; i < planeCount && i < slot.planeTextures.size(); i++) {
        if (!slot.planeTextures[i] || !planes[i] || !sizes[i])
            continue;
        uint32_t srcStride;
        memcpy(&srcStride, sizes[i], sizeof srcStride);
        TextureUpdateDesc update{};
        update.pTexture = slot.planeTextures[i];
        update.mSrcRowStride = srcStride;
        beginUpdateResource(&update);
        if (!update.pMappedData)
            continue;
        CopyPlaneRows(update.pMappedData, update.mDstRowStride, planes[i], srcStride, update.mRowCount);
        SyncToken token = 0;
        endUpdateResource(&update, &token);
        waitForToken(&token);
    }
    o->currentSlot = s;
}

void VideoOverlay::ReleaseFrameSlot(VideoOverlay *o, uint32_t frameIndex)
{
    if (!o)
        return;
    for (FrameSlot &slot : o->slots)
        if (slot.tag == (int32_t)frameIndex)
            slot.tag = -1;
}

void VideoOverlay::Draw(VideoOverlay *o, Cmd *cmd, RenderTarget *target)
{
    KelvoRenderContext *ctx = g_renderContext;
    if (!o || !cmd || !target || !ctx)
        return;
    cmdBeginDebugMarker(cmd, 1.0f, 1.0f, 1.0f, "Video Overlay");
    BindRenderTargetsDesc bind{};
    bind.mRenderTargetCount = 1;
    bind.mRenderTargets[0].pRenderTarget = target;
    bind.mRenderTargets[0].mLoadAction = LOAD_ACTION_CLEAR;
    bind.mRenderTargets[0].mOverrideClearValue = true;
    cmdBindRenderTargets(cmd, &bind);
    if (o->currentSlot >= 0 && o->pipeline && o->descriptorSet) {
        VideoOverlayViewport v = Letterbox(target->mWidth, target->mHeight, o->aspectRatio);
        cmdSetViewport(cmd, (float)v.x, (float)v.y, (float)v.width, (float)v.height, 0.0f, 1.0f);
        cmdSetScissor(cmd, 0, 0, target->mWidth, target->mHeight);
        cmdBindPipeline(cmd, o->pipeline);
        cmdBindDescriptorSet(cmd, (uint32_t)o->currentSlot, o->descriptorSet);
        cmdDraw(cmd, 3, 0);
        o->slots[o->currentSlot].tag = ctx->CurrentFrame().index;
    }
    cmdBindRenderTargets(cmd, nullptr);
    cmdEndDebugMarker(cmd);
}

void VideoOverlay::Release(VideoOverlay *o)
{
    KelvoRenderContext *ctx = g_renderContext;
    if (!o)
        return;
    if (ctx && ctx->queue)
        waitQueueIdle(ctx->queue);
    for (FrameSlot &slot : o->slots)
        for (Texture *t : slot.planeTextures)
            if (t)
                removeResource(t);
    o->slots.clear();
    o->currentSlot = -1;
    Renderer *r = ctx ? ctx->renderer : nullptr;
    if (r) {
        removeDescriptorSet(r, o->descriptorSet);
        removePipeline(r, o->pipeline);
        removeRootSignature(r, o->rootSignature);
        removeShader(r, o->shader);
    }
    o->descriptorSet = nullptr;
    o->pipeline = nullptr;
    o->rootSignature = nullptr;
    o->shader = nullptr;
}

void RendererSetVideoOverlay(VideoOverlay *overlay)
{
    g_rendererOverlay = overlay;
}

VideoOverlay *RendererGetVideoOverlay(void)
{
    return g_rendererOverlay;
}

void RendererDrawVideoOverlay(void)
{
    KelvoRenderContext *ctx = g_renderContext;
    if (!g_rendererOverlay || !ctx || !ctx->postTarget || ctx->frames.empty())
        return;
    FrameContext &f = ctx->CurrentFrame();
    VideoOverlay::ReleaseFrameSlot(g_rendererOverlay, (uint32_t)f.index);
    VideoOverlay::Draw(g_rendererOverlay, f.cmd, ctx->postTarget);
}
