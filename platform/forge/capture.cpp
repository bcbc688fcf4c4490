/*
 * capture.cpp -- reading render targets, textures and buffers back to the host, and the
 * PNG writer, for tests and tools.
 */
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/forge/internal.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

/* The picture is written beside its place under a hidden name and renamed into it once
 * whole: a reader that watches the folder (a test reading the newest frame while the game
 * runs on) sees a complete file or none, never one cut short. */
bool kitWritePng(const char *path, uint32_t width, uint32_t height, const uint8_t *rgba)
{
    if (!path || !rgba || !width || !height)
        return false;
    /* std::filesystem's rename replaces a picture of that name on every host; the C
     * library's fails on Windows where the target exists. */
    const std::filesystem::path place = path;
    const std::filesystem::path partial = place.parent_path() / ("." + place.filename().string() + ".part");
    std::error_code error;
    const bool written = stbi_write_png(partial.string().c_str(), static_cast<int>(width), static_cast<int>(height),
                                        4, rgba, static_cast<int>(width * 4)) != 0;
    if (written)
        std::filesystem::rename(partial, place, error);
    if (!written || error) {
        std::filesystem::remove(partial, error);
        kitLog(LL_ERROR, "kit: cannot write \"%s\"", path);
        return false;
    }
    return true;
}

/* Copies one mip (every slice of one layer) of an image in `layout` into host memory. */
static bool ReadImage(Renderer *renderer, Texture *tex, VkImage image, VkImageLayout layout, VkAccessFlags access,
                      VkPipelineStageFlags stage, uint32_t mip, uint32_t layer, std::vector<uint8_t> *out)
{
    KitTextureVk *impl = tex->pVk;
    uint32_t bw = getFormatBlockWidth(tex->mFormat), bh = getFormatBlockHeight(tex->mFormat);
    uint32_t bytes = getFormatBlockBytes(tex->mFormat);
    uint32_t w = kitMipSize(tex->mWidth, mip), h = kitMipSize(tex->mHeight, mip), d = kitMipSize(tex->mDepth, mip);
    uint32_t blocksWide = (w + bw - 1) / bw, rows = (h + bh - 1) / bh;
    uint64_t size = static_cast<uint64_t>(blocksWide) * bytes * rows * d;
    KitStaging staging;
    if (!kitCreateStaging(renderer, size, &staging))
        return false;
    VkImageAspectFlags aspect = (impl->aspect & VK_IMAGE_ASPECT_DEPTH_BIT) ? static_cast<VkImageAspectFlags>(VK_IMAGE_ASPECT_DEPTH_BIT) : impl->aspect;
    KitTextureVk view = *impl;
    view.image = image;
    bool ok = kitSubmitOnce(renderer, [&](VkCommandBuffer cb) {
        kitImageBarrier(cb, &view, layout, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, access, VK_ACCESS_TRANSFER_READ_BIT,
                        stage, VK_PIPELINE_STAGE_TRANSFER_BIT, mip, 1);
        VkBufferImageCopy region{};
        region.bufferRowLength = blocksWide * bw;
        region.bufferImageHeight = rows * bh;
        region.imageSubresource = {aspect, mip, layer, 1};
        region.imageExtent = {w, h, d};
        vkCmdCopyImageToBuffer(cb, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, staging.buffer, 1, &region);
        kitImageBarrier(cb, &view, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, layout, VK_ACCESS_TRANSFER_READ_BIT, access,
                        VK_PIPELINE_STAGE_TRANSFER_BIT, stage, mip, 1);
        VkMemoryBarrier host{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
        host.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
        host.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
        vkCmdPipelineBarrier(cb, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 1, &host, 0, nullptr, 0,
                             nullptr);
    });
    if (ok) {
        const uint8_t *src = static_cast<const uint8_t *>(staging.memory.mapped);
        out->assign(src, src + size);
    }
    kitDestroyStaging(renderer, &staging);
    return ok;
}

bool readbackTexture(Renderer *renderer, Texture *texture, ResourceState state, std::vector<uint8_t> *out, uint32_t mip,
                     uint32_t layer)
{
    out->clear();
    if (!renderer || !texture)
        return false;
    if (mip >= texture->mMipLevels || layer >= texture->mArraySize || texture->mSampleCount > 1) {
        kitLog(LL_ERROR, "kit: readback of mip %u layer %u not possible", mip, layer);
        return false;
    }
    bool depth = isFormatDepth(texture->mFormat);
    return ReadImage(renderer, texture, texture->pVk->image, kitStateToLayout(state, depth), kitStateToAccess(state),
                     kitStateToStage(state), mip, layer, out);
}

bool readbackRenderTarget(Renderer *renderer, RenderTarget *rt, ResourceState state, std::vector<uint8_t> *out,
                          uint32_t mip)
{
    out->clear();
    if (!renderer || !rt)
        return false;
    Texture *tex = rt->pTexture;
    if (mip >= rt->mMipLevels) {
        kitLog(LL_ERROR, "kit: readback of mip %u of \"%s\", which has %u", mip, rt->mName, rt->mMipLevels);
        return false;
    }
    bool depth = isFormatDepth(rt->mFormat);
    VkImageLayout layout = kitStateToLayout(state, depth);
    bool ok;
    if (rt->mSampleCount > 1) {
        if (depth) {
            kitLog(LL_ERROR, "kit: readback of a multisampled depth target is not supported");
            return false;
        }
        /* Resolve through a single-sample image of the same format. */
        TextureDesc td{};
        td.mWidth = rt->mWidth;
        td.mHeight = rt->mHeight;
        td.mFormat = rt->mFormat;
        td.mDescriptors = DESCRIPTOR_TYPE_TEXTURE;
        td.pName = "readback resolve";
        Texture *resolved = kitCreateTexture(renderer, &td, false);
        if (!resolved)
            return false;
        KitTextureVk *src = tex->pVk, *dstImpl = resolved->pVk;
        ok = kitSubmitOnce(renderer, [&](VkCommandBuffer cb) {
            kitImageBarrier(cb, src, layout, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, kitStateToAccess(state),
                            VK_ACCESS_TRANSFER_READ_BIT, kitStateToStage(state), VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 1);
            kitImageBarrier(cb, dstImpl, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 0,
                            VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT,
                            VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 1);
            VkImageResolve region{};
            region.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
            region.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
            region.extent = {rt->mWidth, rt->mHeight, 1};
            vkCmdResolveImage(cb, src->image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, dstImpl->image,
                              VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
            kitImageBarrier(cb, src, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, layout, VK_ACCESS_TRANSFER_READ_BIT,
                            kitStateToAccess(state), VK_PIPELINE_STAGE_TRANSFER_BIT, kitStateToStage(state), 0, 1);
            kitImageBarrier(cb, dstImpl, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                            VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_TRANSFER_READ_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
                            VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 1);
        });
        if (ok)
            ok = ReadImage(renderer, resolved, dstImpl->image, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                           VK_ACCESS_SHADER_READ_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, 0, 0, out);
        kitDestroyTexture(resolved);
    } else {
        ok = ReadImage(renderer, tex, tex->pVk->image, layout, kitStateToAccess(state), kitStateToStage(state), mip, 0,
                       out);
    }
    if (!ok)
        return false;
    if (rt->mFormat == Format::B8G8R8A8_UNORM || rt->mFormat == Format::B8G8R8A8_SRGB)
        for (size_t i = 0; i + 3 < out->size(); i += 4)
            std::swap((*out)[i], (*out)[i + 2]);
    return true;
}

bool readbackBuffer(Renderer *renderer, Buffer *buffer, uint64_t offset, uint64_t size, void *out)
{
    if (!renderer || !buffer || !out || size == 0 || offset > buffer->mSize || size > buffer->mSize - offset) {
        kitLog(LL_ERROR, "kit: buffer readback outside the buffer");
        return false;
    }
    KitStaging staging;
    if (!kitCreateStaging(renderer, size, &staging))
        return false;
    bool ok = kitSubmitOnce(renderer, [&](VkCommandBuffer cb) {
        VkMemoryBarrier before{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
        before.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
        before.dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT;
        vkCmdPipelineBarrier(cb, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT | VK_PIPELINE_STAGE_HOST_BIT,
                             VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 1, &before, 0, nullptr, 0, nullptr);
        VkBufferCopy region{offset, 0, size};
        vkCmdCopyBuffer(cb, buffer->pVk->buffer, staging.buffer, 1, &region);
        VkMemoryBarrier after{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
        after.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
        after.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
        vkCmdPipelineBarrier(cb, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 1, &after, 0, nullptr, 0,
                             nullptr);
    });
    if (ok)
        memcpy(out, staging.memory.mapped, size);
    kitDestroyStaging(renderer, &staging);
    return ok;
}

bool captureRenderTargetPng(Renderer *renderer, RenderTarget *rt, ResourceState state, const char *path, bool opaque)
{
    std::vector<uint8_t> bytes;
    if (!readbackRenderTarget(renderer, rt, state, &bytes, 0))
        return false;
    uint32_t w = rt->mWidth, h = rt->mHeight;
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    size_t n = static_cast<size_t>(w) * h;
    switch (rt->mFormat) {
    case Format::R8G8B8A8_UNORM:
    case Format::R8G8B8A8_SRGB:
    case Format::B8G8R8A8_UNORM:
    case Format::B8G8R8A8_SRGB:
        rgba = bytes;
        if (opaque)
            for (size_t i = 0; i < n; ++i)
                rgba[i * 4 + 3] = 255;
        break;
    case Format::R32_SFLOAT:
    case Format::D32_SFLOAT:
        for (size_t i = 0; i < n; ++i) {
            float v;
            memcpy(&v, &bytes[i * 4], 4);
            /* Depth 0..1 as it is; linear depth over the far distance the renderer uses. */
            float scaled = rt->mFormat == Format::D32_SFLOAT ? v : v / 64.0f;
            uint8_t g = static_cast<uint8_t>(std::clamp(scaled, 0.0f, 1.0f) * 255.0f + 0.5f);
            rgba[i * 4 + 0] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = g;
            rgba[i * 4 + 3] = 255;
        }
        break;
    case Format::R8_UNORM:
        for (size_t i = 0; i < n; ++i) {
            rgba[i * 4 + 0] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = bytes[i];
            rgba[i * 4 + 3] = 255;
        }
        break;
    default:
        kitLog(LL_ERROR, "kit: PNG capture of %s targets is not supported", getFormatName(rt->mFormat));
        return false;
    }
    return kitWritePng(path, w, h, rgba.data());
}
