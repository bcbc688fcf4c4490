/*
 * resources.cpp -- images and their views, render targets, buffers, samplers, staging
 * memory, and the state-to-layout table the barriers use.
 */
#include <string.h>

#include <algorithm>

#include "platform/forge/internal.h"

/* ---------------------------------------------------------------------------------- */
/* States                                                                              */

VkImageLayout kitStateToLayout(ResourceState state, bool depth)
{
    if (state & RESOURCE_STATE_COPY_SOURCE)
        return VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
    if (state & RESOURCE_STATE_COPY_DEST)
        return VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    if (state & RESOURCE_STATE_RENDER_TARGET)
        return VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    if (state & RESOURCE_STATE_DEPTH_WRITE)
        return VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL;
    if (state & RESOURCE_STATE_DEPTH_READ)
        return VK_IMAGE_LAYOUT_DEPTH_READ_ONLY_OPTIMAL;
    if (state & RESOURCE_STATE_UNORDERED_ACCESS)
        return VK_IMAGE_LAYOUT_GENERAL;
    if (state & RESOURCE_STATE_SHADER_RESOURCE)
        return VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    if (state & RESOURCE_STATE_PRESENT)
        return VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
    if (state == RESOURCE_STATE_COMMON)
        return VK_IMAGE_LAYOUT_GENERAL;
    (void)depth;
    return VK_IMAGE_LAYOUT_UNDEFINED;
}

VkAccessFlags kitStateToAccess(ResourceState state)
{
    VkAccessFlags a = 0;
    if (state & RESOURCE_STATE_COPY_SOURCE)
        a |= VK_ACCESS_TRANSFER_READ_BIT;
    if (state & RESOURCE_STATE_COPY_DEST)
        a |= VK_ACCESS_TRANSFER_WRITE_BIT;
    if (state & RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER)
        a |= VK_ACCESS_UNIFORM_READ_BIT | VK_ACCESS_VERTEX_ATTRIBUTE_READ_BIT;
    if (state & RESOURCE_STATE_INDEX_BUFFER)
        a |= VK_ACCESS_INDEX_READ_BIT;
    if (state & RESOURCE_STATE_UNORDERED_ACCESS)
        a |= VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT;
    if (state & RESOURCE_STATE_RENDER_TARGET)
        a |= VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    if (state & RESOURCE_STATE_DEPTH_WRITE)
        a |= VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    if (state & RESOURCE_STATE_DEPTH_READ)
        a |= VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT;
    if (state & RESOURCE_STATE_SHADER_RESOURCE)
        a |= VK_ACCESS_SHADER_READ_BIT;
    return a;
}

VkPipelineStageFlags kitStateToStage(ResourceState state)
{
    VkPipelineStageFlags s = 0;
    if (state & (RESOURCE_STATE_COPY_SOURCE | RESOURCE_STATE_COPY_DEST))
        s |= VK_PIPELINE_STAGE_TRANSFER_BIT;
    if (state & (RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER | RESOURCE_STATE_INDEX_BUFFER))
        s |= VK_PIPELINE_STAGE_VERTEX_INPUT_BIT | VK_PIPELINE_STAGE_VERTEX_SHADER_BIT |
             VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT;
    if (state & RESOURCE_STATE_RENDER_TARGET)
        s |= VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    if (state & (RESOURCE_STATE_DEPTH_WRITE | RESOURCE_STATE_DEPTH_READ))
        s |= VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT;
    if (state & (RESOURCE_STATE_UNORDERED_ACCESS | RESOURCE_STATE_SHADER_RESOURCE))
        s |= VK_PIPELINE_STAGE_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT;
    if (!s)
        s = state == RESOURCE_STATE_UNDEFINED ? VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT : VK_PIPELINE_STAGE_ALL_COMMANDS_BIT;
    return s;
}

void kitImageBarrier(VkCommandBuffer cmd, KitTextureVk *tex, VkImageLayout from, VkImageLayout to,
                     VkAccessFlags srcAccess, VkAccessFlags dstAccess, VkPipelineStageFlags srcStage,
                     VkPipelineStageFlags dstStage, uint32_t mip, uint32_t mipCount)
{
    VkImageMemoryBarrier b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
    b.srcAccessMask = srcAccess;
    b.dstAccessMask = dstAccess;
    b.oldLayout = from;
    b.newLayout = to;
    b.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    b.image = tex->image;
    b.subresourceRange = {tex->aspect, mip, mipCount, 0, VK_REMAINING_ARRAY_LAYERS};
    vkCmdPipelineBarrier(cmd, srcStage, dstStage, 0, 0, nullptr, 0, nullptr, 1, &b);
}

/* ---------------------------------------------------------------------------------- */
/* Textures                                                                            */

static VkImageView MakeView(Renderer *renderer, KitTextureVk *tex, VkImageViewType type, VkImageAspectFlags aspect,
                            uint32_t mip, uint32_t mipCount, uint32_t layers)
{
    VkImageViewCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    info.image = tex->image;
    info.viewType = type;
    info.format = tex->format;
    info.subresourceRange = {aspect, mip, mipCount, 0, layers};
    VkImageView view = VK_NULL_HANDLE;
    if (vkCreateImageView(renderer->pVk->device, &info, nullptr, &view) != VK_SUCCESS)
        return VK_NULL_HANDLE;
    return view;
}

Texture *kitCreateTexture(Renderer *renderer, const TextureDesc *desc, bool renderTarget)
{
    const char *name = desc->pName ? desc->pName : "";
    if (desc->mWidth == 0 || desc->mHeight == 0) {
        kitLog(LL_ERROR, "kit: texture \"%s\" has a zero size (%ux%u); not created", name, desc->mWidth,
               desc->mHeight);
        return nullptr;
    }
    if (!kitIsImageFormat(desc->mFormat)) {
        kitLog(LL_ERROR, "kit: texture \"%s\" has format %u (%s), which cannot back an image; not created", name,
               static_cast<unsigned>(desc->mFormat), getFormatName(desc->mFormat));
        return nullptr;
    }
    KitRendererVk *vk = renderer->pVk;
    uint32_t depth = std::max<uint32_t>(1, desc->mDepth);
    uint32_t layers = std::max<uint32_t>(1, desc->mArraySize);
    uint32_t mips = std::max<uint32_t>(1, desc->mMipLevels);
    uint32_t maxMips = 1;
    while ((std::max({desc->mWidth, desc->mHeight, depth}) >> maxMips) > 0)
        maxMips++;
    if (mips > maxMips) {
        kitLog(LL_WARNING, "kit: texture \"%s\" asks for %u mips; %u made", name, mips, maxMips);
        mips = maxMips;
    }
    bool isDepth = isFormatDepth(desc->mFormat);
    bool is3d = depth > 1;
    if (is3d && layers > 1) {
        kitLog(LL_ERROR, "kit: texture \"%s\": 3-D arrays are not supported; not created", name);
        return nullptr;
    }
    uint32_t samples = kitClampSampleCount(renderer, std::max<uint32_t>(1, desc->mSampleCount));
    if (samples > 1 && (mips > 1 || is3d)) {
        kitLog(LL_ERROR, "kit: texture \"%s\": multisampled images have one mip and two dimensions; not created",
               name);
        return nullptr;
    }
    VkFormat format = kitToVkFormat(desc->mFormat);

    VkImageUsageFlags usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT |
                              VK_IMAGE_USAGE_SAMPLED_BIT;
    if (renderTarget)
        usage |= isDepth ? VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT : VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    if (desc->mDescriptors & DESCRIPTOR_TYPE_RW_TEXTURE)
        usage |= VK_IMAGE_USAGE_STORAGE_BIT;

    VkImageFormatProperties fp;
    VkImageType type = is3d ? VK_IMAGE_TYPE_3D : VK_IMAGE_TYPE_2D;
    if (vkGetPhysicalDeviceImageFormatProperties(vk->physicalDevice, format, type, VK_IMAGE_TILING_OPTIMAL, usage, 0,
                                                 &fp) != VK_SUCCESS) {
        kitLog(LL_ERROR, "kit: texture \"%s\": the device cannot make a %s image for this use; not created", name,
               getFormatName(desc->mFormat));
        return nullptr;
    }
    /* An image beyond the device's limits would be created with an extent it never
     * offered: refused here, whatever the caller checked. */
    if (desc->mWidth > fp.maxExtent.width || desc->mHeight > fp.maxExtent.height || depth > fp.maxExtent.depth ||
        layers > fp.maxArrayLayers) {
        kitLog(LL_ERROR, "kit: texture \"%s\" of %ux%ux%u (%u layers) is beyond the device's largest %ux%ux%u (%u layers); "
               "not created", name, desc->mWidth, desc->mHeight, depth, layers, fp.maxExtent.width,
               fp.maxExtent.height, fp.maxExtent.depth, fp.maxArrayLayers);
        return nullptr;
    }

    auto *impl = new KitTextureVk();
    impl->pRenderer = renderer;
    impl->format = format;
    impl->type = type;
    impl->aspect = isDepth ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT;
    if (kitFormatHasStencil(desc->mFormat))
        impl->aspect |= VK_IMAGE_ASPECT_STENCIL_BIT;
    impl->restingLayout = (desc->mDescriptors & DESCRIPTOR_TYPE_TEXTURE) || !(desc->mDescriptors & DESCRIPTOR_TYPE_RW_TEXTURE)
                              ? VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL
                              : VK_IMAGE_LAYOUT_GENERAL;

    VkImageCreateInfo ici{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    ici.imageType = type;
    ici.format = format;
    ici.extent = {desc->mWidth, desc->mHeight, depth};
    ici.mipLevels = mips;
    ici.arrayLayers = layers;
    ici.samples = static_cast<VkSampleCountFlagBits>(samples);
    ici.tiling = VK_IMAGE_TILING_OPTIMAL;
    ici.usage = usage;
    ici.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    ici.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    bool ok = vkCreateImage(vk->device, &ici, nullptr, &impl->image) == VK_SUCCESS;
    if (ok) {
        VkMemoryRequirements req;
        vkGetImageMemoryRequirements(vk->device, impl->image, &req);
        uint32_t typeIndex = kitFindMemoryType(renderer, req.memoryTypeBits, RESOURCE_MEMORY_USAGE_GPU_ONLY);
        ok = typeIndex != UINT32_MAX &&
             vk->allocator->allocate(typeIndex, kitmem::KIND_IMAGE, req.size, req.alignment,
                                     (desc->mFlags & TEXTURE_CREATION_FLAG_OWN_MEMORY_BIT) != 0, &impl->memory) &&
             vkBindImageMemory(vk->device, impl->image, reinterpret_cast<VkDeviceMemory>(impl->memory.memory),
                               impl->memory.offset) == VK_SUCCESS;
    }
    if (ok) {
        VkImageViewType viewType = is3d ? VK_IMAGE_VIEW_TYPE_3D
                                        : (layers > 1 ? VK_IMAGE_VIEW_TYPE_2D_ARRAY : VK_IMAGE_VIEW_TYPE_2D);
        VkImageAspectFlags sampledAspect = isDepth ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT;
        impl->sampledView = MakeView(renderer, impl, viewType, sampledAspect, 0, mips, layers);
        ok = impl->sampledView != VK_NULL_HANDLE;
        if (renderTarget && !is3d)
            for (uint32_t m = 0; ok && m < mips; ++m) {
                impl->mipViews.push_back(MakeView(renderer, impl, viewType, impl->aspect, m, 1, layers));
                ok = impl->mipViews.back() != VK_NULL_HANDLE;
            }
        if (usage & VK_IMAGE_USAGE_STORAGE_BIT)
            for (uint32_t m = 0; ok && m < mips; ++m) {
                impl->storageViews.push_back(MakeView(renderer, impl, viewType, impl->aspect, m, 1, layers));
                ok = impl->storageViews.back() != VK_NULL_HANDLE;
            }
    }
    auto *tex = new Texture();
    tex->pVk = impl;
    if (!ok) {
        kitLog(LL_ERROR, "kit: texture \"%s\" (%ux%ux%u %s): no device memory or image; not created", name,
               desc->mWidth, desc->mHeight, depth, getFormatName(desc->mFormat));
        kitDestroyTexture(tex);
        return nullptr;
    }
    tex->mWidth = desc->mWidth;
    tex->mHeight = desc->mHeight;
    tex->mDepth = depth;
    tex->mArraySize = layers;
    tex->mMipLevels = mips;
    tex->mSampleCount = samples;
    tex->mFormat = desc->mFormat;
    tex->mDescriptors = desc->mDescriptors;
    kitSetName(renderer, VK_OBJECT_TYPE_IMAGE, reinterpret_cast<uint64_t>(impl->image), desc->pName);
    return tex;
}

void kitDestroyTexture(Texture *texture)
{
    if (!texture)
        return;
    KitTextureVk *impl = texture->pVk;
    if (impl) {
        KitRendererVk *vk = impl->pRenderer->pVk;
        for (VkImageView v : impl->mipViews)
            if (v)
                vkDestroyImageView(vk->device, v, nullptr);
        for (VkImageView v : impl->storageViews)
            if (v)
                vkDestroyImageView(vk->device, v, nullptr);
        if (impl->sampledView)
            vkDestroyImageView(vk->device, impl->sampledView, nullptr);
        if (impl->ownsImage && impl->image)
            vkDestroyImage(vk->device, impl->image, nullptr);
        vk->allocator->release(&impl->memory);
        delete impl;
    }
    delete texture;
}

/* ---------------------------------------------------------------------------------- */
/* Render targets                                                                      */

void addRenderTarget(Renderer *renderer, const RenderTargetDesc *desc, RenderTarget **ppRenderTarget)
{
    *ppRenderTarget = nullptr;
    if (!renderer || !desc)
        return;
    TextureDesc td{};
    td.mWidth = desc->mWidth;
    td.mHeight = desc->mHeight;
    td.mDepth = desc->mDepth;
    td.mArraySize = desc->mArraySize;
    td.mMipLevels = desc->mMipLevels;
    td.mSampleCount = desc->mSampleCount;
    td.mFormat = desc->mFormat;
    td.mDescriptors = desc->mDescriptors | DESCRIPTOR_TYPE_TEXTURE;
    td.mFlags = desc->mFlags;
    td.pName = desc->pName;
    if (td.mDepth > 1) {
        kitLog(LL_ERROR, "kit: render target \"%s\": 3-D render targets are not supported", desc->pName ? desc->pName : "");
        return;
    }
    Texture *tex = kitCreateTexture(renderer, &td, true);
    if (!tex)
        return;
    auto *rt = new RenderTarget();
    rt->pTexture = tex;
    rt->mWidth = tex->mWidth;
    rt->mHeight = tex->mHeight;
    rt->mDepth = 1;
    rt->mArraySize = tex->mArraySize;
    rt->mMipLevels = tex->mMipLevels;
    rt->mSampleCount = tex->mSampleCount;
    rt->mFormat = tex->mFormat;
    rt->mClearValue = desc->mClearValue;
    rt->mDescriptors = td.mDescriptors;
    snprintf(rt->mName, sizeof rt->mName, "%s", desc->pName ? desc->pName : "");
    tex->pVk->renderTarget = rt;

    /* The target starts in its start state, so the first barrier the caller issues
     * (from that state) is right. Done here and now: the caller may record at once. */
    bool depth = isFormatDepth(rt->mFormat);
    ResourceState start = desc->mStartState;
    if (start == RESOURCE_STATE_UNDEFINED)
        start = depth ? RESOURCE_STATE_DEPTH_WRITE : RESOURCE_STATE_RENDER_TARGET;
    VkImageLayout layout = kitStateToLayout(start, depth);
    KitTextureVk *impl = tex->pVk;
    bool ok = kitSubmitOnce(renderer, [&](VkCommandBuffer cb) {
        kitImageBarrier(cb, impl, VK_IMAGE_LAYOUT_UNDEFINED, layout, 0, kitStateToAccess(start),
                        VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, kitStateToStage(start), 0, VK_REMAINING_MIP_LEVELS);
    });
    if (!ok) {
        kitDestroyTexture(tex);
        delete rt;
        return;
    }
    kitObjectAdded(renderer, KIT_OBJ_RENDER_TARGET);
    *ppRenderTarget = rt;
}

void removeRenderTarget(Renderer *renderer, RenderTarget *renderTarget)
{
    if (!renderer || !renderTarget)
        return;
    kitDestroyTexture(renderTarget->pTexture);
    kitObjectRemoved(renderer, KIT_OBJ_RENDER_TARGET);
    delete renderTarget;
}

/* ---------------------------------------------------------------------------------- */
/* Samplers                                                                            */

static VkSamplerAddressMode AddressModeVk(AddressMode mode)
{
    switch (mode) {
    case ADDRESS_MODE_REPEAT: return VK_SAMPLER_ADDRESS_MODE_REPEAT;
    case ADDRESS_MODE_CLAMP_TO_EDGE: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    case ADDRESS_MODE_CLAMP_TO_BORDER: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER;
    case ADDRESS_MODE_MIRROR:
    default: return VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
    }
}

VkCompareOp kitCompareOpVk(CompareMode mode)
{
    switch (mode) {
    case CMP_LESS: return VK_COMPARE_OP_LESS;
    case CMP_EQUAL: return VK_COMPARE_OP_EQUAL;
    case CMP_LEQUAL: return VK_COMPARE_OP_LESS_OR_EQUAL;
    case CMP_GREATER: return VK_COMPARE_OP_GREATER;
    case CMP_NOTEQUAL: return VK_COMPARE_OP_NOT_EQUAL;
    case CMP_GEQUAL: return VK_COMPARE_OP_GREATER_OR_EQUAL;
    case CMP_ALWAYS: return VK_COMPARE_OP_ALWAYS;
    case CMP_NEVER:
    default: return VK_COMPARE_OP_NEVER;
    }
}

void addSampler(Renderer *renderer, const SamplerDesc *desc, Sampler **ppSampler)
{
    *ppSampler = nullptr;
    if (!renderer || !desc)
        return;
    KitRendererVk *vk = renderer->pVk;
    VkSamplerCreateInfo info{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    info.magFilter = desc->mMagFilter == FILTER_LINEAR ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
    info.minFilter = desc->mMinFilter == FILTER_LINEAR ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
    info.mipmapMode = desc->mMipMapMode == MIPMAP_MODE_LINEAR ? VK_SAMPLER_MIPMAP_MODE_LINEAR
                                                              : VK_SAMPLER_MIPMAP_MODE_NEAREST;
    info.addressModeU = AddressModeVk(desc->mAddressU);
    info.addressModeV = AddressModeVk(desc->mAddressV);
    info.addressModeW = AddressModeVk(desc->mAddressW);
    info.mipLodBias = desc->mMipLodBias;
    info.anisotropyEnable = desc->mMaxAnisotropy > 1.0f ? VK_TRUE : VK_FALSE;
    info.maxAnisotropy = std::min(std::max(1.0f, desc->mMaxAnisotropy), vk->properties.limits.maxSamplerAnisotropy);
    if (info.anisotropyEnable) {
        VkPhysicalDeviceFeatures f;
        vkGetPhysicalDeviceFeatures(vk->physicalDevice, &f);
        if (!f.samplerAnisotropy)
            info.anisotropyEnable = VK_FALSE;
    }
    info.compareEnable = desc->mCompareFunc != CMP_NEVER ? VK_TRUE : VK_FALSE;
    info.compareOp = kitCompareOpVk(desc->mCompareFunc);
    info.minLod = 0.0f;
    info.maxLod = VK_LOD_CLAMP_NONE;
    info.borderColor = VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
    VkSampler sampler;
    if (vkCreateSampler(vk->device, &info, nullptr, &sampler) != VK_SUCCESS) {
        kitLog(LL_ERROR, "kit: cannot create a sampler");
        return;
    }
    auto *s = new Sampler();
    s->pRenderer = renderer;
    s->sampler = sampler;
    kitObjectAdded(renderer, KIT_OBJ_SAMPLER);
    *ppSampler = s;
}

void removeSampler(Renderer *renderer, Sampler *sampler)
{
    if (!renderer || !sampler)
        return;
    vkDestroySampler(renderer->pVk->device, sampler->sampler, nullptr);
    kitObjectRemoved(renderer, KIT_OBJ_SAMPLER);
    delete sampler;
}

/* ---------------------------------------------------------------------------------- */
/* Staging                                                                             */

bool kitCreateStaging(Renderer *renderer, uint64_t size, KitStaging *out)
{
    KitRendererVk *vk = renderer->pVk;
    *out = KitStaging{};
    if (size == 0)
        return false;
    VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    info.size = size;
    info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    if (vkCreateBuffer(vk->device, &info, nullptr, &out->buffer) != VK_SUCCESS) {
        out->buffer = VK_NULL_HANDLE;
        return false;
    }
    VkMemoryRequirements req;
    vkGetBufferMemoryRequirements(vk->device, out->buffer, &req);
    uint32_t type = kitFindMemoryType(renderer, req.memoryTypeBits, RESOURCE_MEMORY_USAGE_CPU_ONLY);
    if (type == UINT32_MAX ||
        !vk->allocator->allocate(type, kitmem::KIND_BUFFER, req.size, req.alignment, false, &out->memory) ||
        !out->memory.mapped ||
        vkBindBufferMemory(vk->device, out->buffer, reinterpret_cast<VkDeviceMemory>(out->memory.memory),
                           out->memory.offset) != VK_SUCCESS) {
        kitDestroyStaging(renderer, out);
        kitLog(LL_ERROR, "kit: no staging memory for %llu bytes", static_cast<unsigned long long>(size));
        return false;
    }
    out->size = size;
    return true;
}

void kitDestroyStaging(Renderer *renderer, KitStaging *staging)
{
    if (!staging)
        return;
    KitRendererVk *vk = renderer->pVk;
    if (staging->buffer)
        vkDestroyBuffer(vk->device, staging->buffer, nullptr);
    vk->allocator->release(&staging->memory);
    *staging = KitStaging{};
}
