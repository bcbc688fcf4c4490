/*
 * cmd.cpp -- command recording: render-target binds over dynamic rendering, barriers,
 * viewports and scissors, vertex and index buffers, draws, debug markers.
 */
#include <math.h>

#include <algorithm>

#include "platform/forge/internal.h"

static VkAttachmentLoadOp LoadOpVk(LoadActionType action)
{
    switch (action) {
    case LOAD_ACTION_LOAD: return VK_ATTACHMENT_LOAD_OP_LOAD;
    case LOAD_ACTION_CLEAR: return VK_ATTACHMENT_LOAD_OP_CLEAR;
    case LOAD_ACTION_DONTCARE:
    default: return VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    }
}

static void EndScope(Cmd *cmd)
{
    if (cmd->renderingOpen) {
        vkCmdEndRendering(cmd->cmd);
        cmd->renderingOpen = false;
    }
}

void cmdBindRenderTargets(Cmd *cmd, const BindRenderTargetsDesc *desc)
{
    if (!cmd)
        return;
    EndScope(cmd);
    if (!desc || (desc->mRenderTargetCount == 0 && !desc->mDepthStencil.pDepthStencil))
        return; /* unbind */

    VkRenderingAttachmentInfo colors[KIT_MAX_RENDER_TARGETS];
    uint32_t colorCount = std::min<uint32_t>(desc->mRenderTargetCount, KIT_MAX_RENDER_TARGETS);
    uint32_t width = UINT32_MAX, height = UINT32_MAX;
    uint32_t layers = 1;
    for (uint32_t i = 0; i < colorCount; ++i) {
        const BindRenderTargetDesc &b = desc->mRenderTargets[i];
        VkRenderingAttachmentInfo &a = colors[i];
        a = VkRenderingAttachmentInfo{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
        if (!b.pRenderTarget) {
            a.imageView = VK_NULL_HANDLE;
            continue;
        }
        RenderTarget *rt = b.pRenderTarget;
        uint32_t mip = b.mUseMipSlice ? std::min(b.mMipSlice, rt->mMipLevels - 1) : 0;
        a.imageView = rt->pTexture->pVk->mipViews[mip];
        a.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        a.loadOp = LoadOpVk(b.mLoadAction);
        a.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        const ClearValue &cv = b.mOverrideClearValue ? b.mClearValue : rt->mClearValue;
        a.clearValue.color = {{cv.r, cv.g, cv.b, cv.a}};
        width = std::min(width, kitMipSize(rt->mWidth, mip));
        height = std::min(height, kitMipSize(rt->mHeight, mip));
        layers = std::max(layers, rt->mArraySize);
    }
    VkRenderingAttachmentInfo depth{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    VkRenderingAttachmentInfo stencil{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    bool hasDepth = false, hasStencil = false;
    if (RenderTarget *rt = desc->mDepthStencil.pDepthStencil) {
        const BindDepthTargetDesc &b = desc->mDepthStencil;
        uint32_t mip = b.mUseMipSlice ? std::min(b.mMipSlice, rt->mMipLevels - 1) : 0;
        depth.imageView = rt->pTexture->pVk->mipViews[mip];
        depth.imageLayout = kitFormatHasStencil(rt->mFormat) ? VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL
                                                             : VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL;
        depth.loadOp = LoadOpVk(b.mLoadAction);
        depth.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        const ClearValue &cv = b.mOverrideClearValue ? b.mClearValue : rt->mClearValue;
        depth.clearValue.depthStencil = {cv.depth, cv.stencil};
        hasDepth = true;
        if (kitFormatHasStencil(rt->mFormat)) {
            stencil = depth;
            stencil.loadOp = LoadOpVk(b.mLoadActionStencil);
            hasStencil = true;
        }
        width = std::min(width, kitMipSize(rt->mWidth, mip));
        height = std::min(height, kitMipSize(rt->mHeight, mip));
    }
    if (width == UINT32_MAX) {
        kitLog(LL_ERROR, "kit: cmdBindRenderTargets with no target");
        return;
    }
    VkRenderingInfo info{VK_STRUCTURE_TYPE_RENDERING_INFO};
    info.renderArea = {{0, 0}, {width, height}};
    info.layerCount = layers;
    info.colorAttachmentCount = colorCount;
    info.pColorAttachments = colors;
    info.pDepthAttachment = hasDepth ? &depth : nullptr;
    info.pStencilAttachment = hasStencil ? &stencil : nullptr;
    vkCmdBeginRendering(cmd->cmd, &info);
    cmd->renderingOpen = true;
    cmd->boundWidth = width;
    cmd->boundHeight = height;
    cmdSetViewport(cmd, 0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, 1.0f);
    cmdSetScissor(cmd, 0, 0, width, height);
}

void cmdSetViewport(Cmd *cmd, float x, float y, float width, float height, float minDepth, float maxDepth)
{
    if (!cmd)
        return;
    if (!(width >= 1.0f) || !(height >= 1.0f)) {
        kitLog(LL_WARNING, "kit: viewport of %gx%g made 1x1", static_cast<double>(width), static_cast<double>(height));
        width = std::max(width, 1.0f);
        height = std::max(height, 1.0f);
        if (isnan(width))
            width = 1.0f;
        if (isnan(height))
            height = 1.0f;
    }
    /* Direct3D-style clip space (y up) onto Vulkan's: a negative-height viewport. */
    VkViewport v{x, y + height, width, -height, minDepth, maxDepth};
    vkCmdSetViewport(cmd->cmd, 0, 1, &v);
}

void cmdSetScissor(Cmd *cmd, uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    if (!cmd)
        return;
    /* Callers hand over rectangles converted from negative floats (wrapped) or taken as
     * absolute values. Inside a render-target scope nothing outside the bound area is
     * drawn, so the rectangle is cut to it: software rasterisers mishandle offsets far
     * beyond the target. Outside a scope, only what Vulkan allows is enforced. */
    uint32_t limitX = 1u << 30, limitY = 1u << 30;
    if (cmd->renderingOpen) {
        limitX = cmd->boundWidth;
        limitY = cmd->boundHeight;
    }
    x = std::min(x, limitX);
    y = std::min(y, limitY);
    width = std::min(width, limitX - x);
    height = std::min(height, limitY - y);
    VkRect2D r{{static_cast<int32_t>(x), static_cast<int32_t>(y)}, {width, height}};
    vkCmdSetScissor(cmd->cmd, 0, 1, &r);
}

void cmdBindVertexBuffer(Cmd *cmd, uint32_t bufferCount, Buffer **ppBuffers, const uint32_t *, const uint64_t *pOffsets)
{
    if (!cmd || !ppBuffers)
        return;
    VkBuffer buffers[KIT_MAX_VERTEX_BINDINGS];
    VkDeviceSize offsets[KIT_MAX_VERTEX_BINDINGS];
    bufferCount = std::min<uint32_t>(bufferCount, KIT_MAX_VERTEX_BINDINGS);
    for (uint32_t i = 0; i < bufferCount; ++i) {
        if (!ppBuffers[i]) {
            kitLog(LL_ERROR, "kit: cmdBindVertexBuffer with a null buffer");
            return;
        }
        buffers[i] = ppBuffers[i]->pVk->buffer;
        offsets[i] = pOffsets ? pOffsets[i] : 0;
    }
    vkCmdBindVertexBuffers(cmd->cmd, 0, bufferCount, buffers, offsets);
}

void cmdBindIndexBuffer(Cmd *cmd, Buffer *buffer, IndexType indexType, uint64_t offset)
{
    if (!cmd || !buffer)
        return;
    vkCmdBindIndexBuffer(cmd->cmd, buffer->pVk->buffer, offset,
                         indexType == INDEX_TYPE_UINT16 ? VK_INDEX_TYPE_UINT16 : VK_INDEX_TYPE_UINT32);
}

void cmdDraw(Cmd *cmd, uint32_t vertexCount, uint32_t firstVertex)
{
    if (cmd)
        vkCmdDraw(cmd->cmd, vertexCount, 1, firstVertex, 0);
}

void cmdDrawInstanced(Cmd *cmd, uint32_t vertexCount, uint32_t firstVertex, uint32_t instanceCount,
                      uint32_t firstInstance)
{
    if (cmd)
        vkCmdDraw(cmd->cmd, vertexCount, instanceCount, firstVertex, firstInstance);
}

void cmdDrawIndexed(Cmd *cmd, uint32_t indexCount, uint32_t firstIndex, uint32_t firstVertex)
{
    if (cmd)
        vkCmdDrawIndexed(cmd->cmd, indexCount, 1, firstIndex, static_cast<int32_t>(firstVertex), 0);
}

void cmdResourceBarrier(Cmd *cmd, uint32_t bufferBarrierCount, const BufferBarrier *bufferBarriers,
                        uint32_t textureBarrierCount, const TextureBarrier *textureBarriers, uint32_t rtBarrierCount,
                        const RenderTargetBarrier *rtBarriers)
{
    if (!cmd)
        return;
    if (cmd->renderingOpen) {
        kitLog(LL_ERROR, "kit: barrier inside a render-target scope; unbinding first");
        EndScope(cmd);
    }
    std::vector<VkImageMemoryBarrier> images;
    std::vector<VkBufferMemoryBarrier> buffers;
    VkPipelineStageFlags src = 0, dst = 0;
    for (uint32_t i = 0; i < bufferBarrierCount; ++i) {
        const BufferBarrier &b = bufferBarriers[i];
        if (!b.pBuffer)
            continue;
        VkBufferMemoryBarrier v{VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER};
        v.srcAccessMask = kitStateToAccess(b.mCurrentState);
        v.dstAccessMask = kitStateToAccess(b.mNewState);
        v.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        v.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        v.buffer = b.pBuffer->pVk->buffer;
        v.offset = 0;
        v.size = VK_WHOLE_SIZE;
        buffers.push_back(v);
        src |= kitStateToStage(b.mCurrentState);
        dst |= kitStateToStage(b.mNewState);
    }
    auto addImage = [&](Texture *tex, ResourceState from, ResourceState to, bool sub, uint32_t mip, uint32_t layer,
                        bool fromPresentMeansUndefined) {
        if (!tex)
            return;
        KitTextureVk *impl = tex->pVk;
        bool depth = (impl->aspect & VK_IMAGE_ASPECT_DEPTH_BIT) != 0;
        VkImageMemoryBarrier v{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
        v.oldLayout = kitStateToLayout(from, depth);
        v.newLayout = kitStateToLayout(to, depth);
        if (fromPresentMeansUndefined && from == RESOURCE_STATE_PRESENT)
            v.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED; /* a fresh swap-chain image's contents are not kept */
        v.srcAccessMask = kitStateToAccess(from);
        v.dstAccessMask = kitStateToAccess(to);
        v.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        v.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        v.image = impl->image;
        v.subresourceRange = {impl->aspect, sub ? mip : 0, sub ? 1u : VK_REMAINING_MIP_LEVELS, sub ? layer : 0,
                              sub ? 1u : VK_REMAINING_ARRAY_LAYERS};
        images.push_back(v);
        src |= kitStateToStage(from);
        dst |= kitStateToStage(to);
    };
    for (uint32_t i = 0; i < textureBarrierCount; ++i) {
        const TextureBarrier &b = textureBarriers[i];
        addImage(b.pTexture, b.mCurrentState, b.mNewState, b.mSubresourceBarrier, b.mMipLevel, b.mArrayLayer, false);
    }
    for (uint32_t i = 0; i < rtBarrierCount; ++i) {
        const RenderTargetBarrier &b = rtBarriers[i];
        if (!b.pRenderTarget)
            continue;
        addImage(b.pRenderTarget->pTexture, b.mCurrentState, b.mNewState, b.mSubresourceBarrier, b.mMipLevel,
                 b.mArrayLayer, !b.pRenderTarget->pTexture->pVk->ownsImage);
    }
    if (images.empty() && buffers.empty())
        return;
    vkCmdPipelineBarrier(cmd->cmd, src ? src : static_cast<VkPipelineStageFlags>(VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT),
                         dst ? dst : static_cast<VkPipelineStageFlags>(VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT), 0, 0, nullptr,
                         static_cast<uint32_t>(buffers.size()), buffers.data(), static_cast<uint32_t>(images.size()),
                         images.data());
}

void cmdBeginDebugMarker(Cmd *cmd, float r, float g, float b, const char *name)
{
    if (!cmd || !cmd->pRenderer->pVk->cmdBeginLabel)
        return;
    VkDebugUtilsLabelEXT label{VK_STRUCTURE_TYPE_DEBUG_UTILS_LABEL_EXT};
    label.pLabelName = name ? name : "";
    label.color[0] = r;
    label.color[1] = g;
    label.color[2] = b;
    label.color[3] = 1.0f;
    cmd->pRenderer->pVk->cmdBeginLabel(cmd->cmd, &label);
}

void cmdEndDebugMarker(Cmd *cmd)
{
    if (!cmd || !cmd->pRenderer->pVk->cmdEndLabel)
        return;
    cmd->pRenderer->pVk->cmdEndLabel(cmd->cmd);
}
