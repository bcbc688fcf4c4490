/*
 * descriptors.cpp -- root signatures merged from shader reflection, descriptor sets with
 * their own pools, updates by name and binding.
 *
 * A root signature is the union of its programs' resources, by name: the same name must
 * sit at the same set and binding with the same kind in every program. Set numbers are
 * update frequencies (0 none, 1 per frame, 2 per batch, 3 per draw); uniform blocks named
 * "*_rootcbv" become dynamic uniform buffers whose offset is given at bind time; static
 * samplers become immutable samplers. One pipeline layout per root signature makes every
 * pipeline built on it layout-compatible.
 *
 * A descriptor set object holds n Vulkan sets of one frequency in a pool of its own, so
 * that no pool is shared between threads. Every slot starts filled with a harmless
 * default (white texture, clamping sampler, zero buffer, 1x1 storage image), so a slot
 * the renderer never writes is still defined.
 */
#include <string.h>

#include <algorithm>

#include "platform/forge/internal.h"

namespace {

const char kRootCbvSuffix[] = "_rootcbv";
const uint64_t kZeroBufferBytes = 65536; /* covers any uniform block the device allows */

bool EndsWith(const std::string &text, const char *suffix)
{
    size_t n = strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

const char *KindName(ShaderResourceKind kind)
{
    switch (kind) {
    case SHADER_RESOURCE_UNIFORM_BUFFER: return "uniform buffer";
    case SHADER_RESOURCE_STORAGE_BUFFER: return "storage buffer";
    case SHADER_RESOURCE_TEXTURE: return "texture";
    case SHADER_RESOURCE_SAMPLER: return "sampler";
    case SHADER_RESOURCE_RW_TEXTURE: return "read-write texture";
    }
    return "?";
}

VkDescriptorType VkType(const KitDescriptorInfo &d)
{
    switch (d.kind) {
    case SHADER_RESOURCE_UNIFORM_BUFFER:
        return d.dynamic ? VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC : VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    case SHADER_RESOURCE_STORAGE_BUFFER: return VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    case SHADER_RESOURCE_TEXTURE: return VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
    case SHADER_RESOURCE_SAMPLER: return VK_DESCRIPTOR_TYPE_SAMPLER;
    case SHADER_RESOURCE_RW_TEXTURE: return VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
    }
    return VK_DESCRIPTOR_TYPE_SAMPLER;
}

void DestroyRootSignature(RootSignature *rs)
{
    VkDevice device = rs->pRenderer->pVk->device;
    if (rs->pipelineLayout)
        vkDestroyPipelineLayout(device, rs->pipelineLayout, nullptr);
    for (VkDescriptorSetLayout l : rs->layouts)
        if (l)
            vkDestroyDescriptorSetLayout(device, l, nullptr);
    delete rs;
}

/* --- defaults ------------------------------------------------------------------------ */

Texture *MakeDefaultTexture(Renderer *renderer, Format format, uint32_t depth, uint32_t samples, bool storage,
                            const char *name)
{
    TextureDesc td{};
    td.mWidth = 1;
    td.mHeight = 1;
    td.mDepth = depth;
    td.mSampleCount = samples;
    td.mFormat = format;
    td.mDescriptors = storage ? DESCRIPTOR_TYPE_RW_TEXTURE : DESCRIPTOR_TYPE_TEXTURE;
    td.pName = name;
    Texture *tex = kitCreateTexture(renderer, &td, samples > 1);
    if (!tex)
        return nullptr;
    KitTextureVk *impl = tex->pVk;
    VkImageLayout resting = storage ? VK_IMAGE_LAYOUT_GENERAL : VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    bool ok = kitSubmitOnce(renderer, [&](VkCommandBuffer cb) {
        kitImageBarrier(cb, impl, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 0,
                        VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0,
                        1);
        VkClearColorValue white{};
        white.float32[0] = white.float32[1] = white.float32[2] = white.float32[3] = 1.0f;
        if (format == Format::R32_UINT || format == Format::R8G8B8A8_UINT)
            white.uint32[0] = white.uint32[1] = white.uint32[2] = white.uint32[3] = 0;
        VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        vkCmdClearColorImage(cb, impl->image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &white, 1, &range);
        kitImageBarrier(cb, impl, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, resting, VK_ACCESS_TRANSFER_WRITE_BIT,
                        VK_ACCESS_SHADER_READ_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_ALL_GRAPHICS_BIT, 0,
                        1);
    });
    if (!ok) {
        kitDestroyTexture(tex);
        return nullptr;
    }
    return tex;
}

void FreeDefaults(KitDescriptorDefaults *d)
{
    if (!d)
        return;
    kitDestroyTexture(d->white2D);
    kitDestroyTexture(d->white3D);
    kitDestroyTexture(d->white2DMS);
    for (auto &s : d->storage)
        kitDestroyTexture(s.second);
    kitDestroyBuffer(d->zeroBuffer);
    if (d->sampler) {
        vkDestroySampler(d->sampler->pRenderer->pVk->device, d->sampler->sampler, nullptr);
        delete d->sampler;
    }
    delete d;
}

/* Takes a use of the defaults, making them on the first; null (logged) on failure.
 * Storage images are made per format as layouts ask for them. */
KitDescriptorDefaults *AcquireDefaults(Renderer *renderer, const RootSignature *rs)
{
    KitRendererVk *vk = renderer->pVk;
    std::lock_guard<std::mutex> lock(vk->defaultsMutex);
    if (!vk->defaults) {
        auto *d = new KitDescriptorDefaults();
        d->white2D = MakeDefaultTexture(renderer, Format::R8G8B8A8_UNORM, 1, 1, false, "kit default texture 2D");
        d->white3D = MakeDefaultTexture(renderer, Format::R8G8B8A8_UNORM, 2, 1, false, "kit default texture 3D");
        uint32_t ms = 0;
        for (uint32_t c = 2; c <= 64; c <<= 1)
            if (vk->settings.mSampleCountMask & c) {
                ms = c;
                break;
            }
        if (ms)
            d->white2DMS = MakeDefaultTexture(renderer, Format::R8G8B8A8_UNORM, 1, ms, false, "kit default texture 2D MS");
        d->zeroBuffer = kitCreateZeroBuffer(renderer, kZeroBufferBytes,
                                            DESCRIPTOR_TYPE_UNIFORM_BUFFER | DESCRIPTOR_TYPE_BUFFER, "kit zero buffer");
        VkSamplerCreateInfo si{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
        si.magFilter = si.minFilter = VK_FILTER_LINEAR;
        si.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
        si.addressModeU = si.addressModeV = si.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
        si.maxLod = VK_LOD_CLAMP_NONE;
        VkSampler sampler = VK_NULL_HANDLE;
        if (vkCreateSampler(vk->device, &si, nullptr, &sampler) == VK_SUCCESS) {
            d->sampler = new Sampler();
            d->sampler->pRenderer = renderer;
            d->sampler->sampler = sampler;
        }
        if (!d->white2D || !d->white3D || !d->zeroBuffer || !d->sampler || (ms && !d->white2DMS)) {
            kitLog(LL_ERROR, "kit: the defaults for unwritten descriptors cannot be made");
            FreeDefaults(d);
            return nullptr;
        }
        vk->defaults = d;
    }
    KitDescriptorDefaults *d = vk->defaults;
    for (const KitDescriptorInfo &info : rs->descriptors) {
        if (info.kind != SHADER_RESOURCE_RW_TEXTURE)
            continue;
        Format f = static_cast<Format>(info.storageFormat);
        bool have = false;
        for (auto &s : d->storage)
            have = have || s.first == f;
        if (have)
            continue;
        Texture *t = MakeDefaultTexture(renderer, f, info.dim == TEXTURE_DIM_3D ? 2 : 1, 1, true,
                                        "kit default storage image");
        if (!t) {
            kitLog(LL_ERROR, "kit: no default storage image of format %s", getFormatName(f));
            return nullptr;
        }
        d->storage.emplace_back(f, t);
    }
    vk->defaultsUsers++;
    return d;
}

void ReleaseDefaults(Renderer *renderer)
{
    KitRendererVk *vk = renderer->pVk;
    std::lock_guard<std::mutex> lock(vk->defaultsMutex);
    if (vk->defaultsUsers && --vk->defaultsUsers == 0) {
        FreeDefaults(vk->defaults);
        vk->defaults = nullptr;
    }
}

/* What a default fills a slot with: image view, or buffer. */
VkImageView DefaultView(const KitDescriptorDefaults *d, const KitDescriptorInfo &info)
{
    if (info.kind == SHADER_RESOURCE_RW_TEXTURE) {
        for (auto &s : d->storage)
            if (s.first == static_cast<Format>(info.storageFormat))
                return s.second->pVk->storageViews[0];
        return VK_NULL_HANDLE;
    }
    switch (info.dim) {
    case TEXTURE_DIM_3D: return d->white3D->pVk->sampledView;
    case TEXTURE_DIM_2DMS: return d->white2DMS ? d->white2DMS->pVk->sampledView : VK_NULL_HANDLE;
    default: return d->white2D->pVk->sampledView;
    }
}

/* Writes the defaults into every slot of one Vulkan set. */
void PreFill(Renderer *renderer, const RootSignature *rs, uint32_t frequency, VkDescriptorSet set,
             const KitDescriptorDefaults *d)
{
    std::vector<VkWriteDescriptorSet> writes;
    std::vector<VkDescriptorImageInfo> images;
    std::vector<VkDescriptorBufferInfo> buffers;
    size_t total = 0;
    for (uint32_t index : rs->perSet[frequency])
        total += rs->descriptors[index].count;
    images.reserve(total);
    buffers.reserve(total);
    for (uint32_t index : rs->perSet[frequency]) {
        const KitDescriptorInfo &info = rs->descriptors[index];
        if (info.staticSampler)
            continue;
        VkWriteDescriptorSet w{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
        w.dstSet = set;
        w.dstBinding = info.binding;
        w.descriptorCount = info.count;
        w.descriptorType = VkType(info);
        if (info.kind == SHADER_RESOURCE_UNIFORM_BUFFER || info.kind == SHADER_RESOURCE_STORAGE_BUFFER) {
            uint64_t range = info.kind == SHADER_RESOURCE_UNIFORM_BUFFER
                                 ? std::min<uint64_t>(kZeroBufferBytes, renderer->pActiveGpuSettings->mMaxUniformBufferRange)
                                 : VK_WHOLE_SIZE;
            if (info.dynamic && info.blockSize)
                range = info.blockSize;
            w.pBufferInfo = buffers.data() + buffers.size();
            for (uint32_t i = 0; i < info.count; ++i)
                buffers.push_back({d->zeroBuffer->pVk->buffer, 0, range});
        } else {
            VkImageView view = info.kind == SHADER_RESOURCE_SAMPLER ? VK_NULL_HANDLE : DefaultView(d, info);
            if (info.kind != SHADER_RESOURCE_SAMPLER && !view)
                continue; /* a multisampled slot on a device without multisampling */
            w.pImageInfo = images.data() + images.size();
            for (uint32_t i = 0; i < info.count; ++i)
                images.push_back({info.kind == SHADER_RESOURCE_SAMPLER ? d->sampler->sampler : VK_NULL_HANDLE, view,
                                  info.kind == SHADER_RESOURCE_RW_TEXTURE ? VK_IMAGE_LAYOUT_GENERAL
                                                                          : VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL});
        }
        writes.push_back(w);
    }
    if (!writes.empty())
        vkUpdateDescriptorSets(renderer->pVk->device, static_cast<uint32_t>(writes.size()), writes.data(), 0, nullptr);
}

void DestroyDescriptorSet(DescriptorSet *set)
{
    if (set->pool)
        vkDestroyDescriptorPool(set->pRenderer->pVk->device, set->pool, nullptr);
    delete set;
}

} // namespace

void kitReleaseDescriptorDefaults(Renderer *renderer)
{
    KitRendererVk *vk = renderer->pVk;
    std::lock_guard<std::mutex> lock(vk->defaultsMutex);
    FreeDefaults(vk->defaults);
    vk->defaults = nullptr;
    vk->defaultsUsers = 0;
}

/* ---------------------------------------------------------------------------------- */
/* Root signatures                                                                     */

void addRootSignature(Renderer *renderer, const RootSignatureDesc *desc, RootSignature **ppRootSignature)
{
    if (!ppRootSignature)
        return;
    *ppRootSignature = nullptr;
    if (!renderer || !desc)
        return;
    if (desc->mShaderCount == 0 || !desc->ppShaders) {
        kitLog(LL_ERROR, "kit: root signature without shaders");
        return;
    }
    auto *rs = new RootSignature();
    rs->pRenderer = renderer;
    const char *firstFile = "";

    /* Merge every program's resources by name. */
    for (uint32_t s = 0; s < desc->mShaderCount; ++s) {
        const Shader *shader = desc->ppShaders[s];
        if (!shader) {
            kitLog(LL_ERROR, "kit: root signature given a null shader (program %u)", s);
            DestroyRootSignature(rs);
            return;
        }
        if (s == 0)
            firstFile = shader->fileNames[SHADER_STAGE_FRAG].empty() ? shader->fileNames[0].c_str()
                                                                     : shader->fileNames[SHADER_STAGE_FRAG].c_str();
        const char *file = shader->fileNames[SHADER_STAGE_FRAG].empty() ? shader->fileNames[0].c_str()
                                                                        : shader->fileNames[SHADER_STAGE_FRAG].c_str();
        for (size_t i = 0; i < shader->resources.size(); ++i) {
            const ShaderResource &r = shader->resources[i];
            auto found = rs->byName.find(r.name);
            if (found != rs->byName.end()) {
                KitDescriptorInfo &have = rs->descriptors[found->second];
                if (have.set != r.set || have.binding != r.binding || have.kind != r.kind || have.dim != r.dim ||
                    have.count != r.arraySize || have.blockSize != r.blockSize) {
                    kitLog(LL_ERROR,
                           "kit: root signature refused: \"%s\" is %s at set %u binding %u in \"%s\" but %s at set %u "
                           "binding %u in \"%s\"",
                           r.name, KindName(have.kind), have.set, have.binding, firstFile, KindName(r.kind), r.set,
                           r.binding, file);
                    DestroyRootSignature(rs);
                    return;
                }
                have.stages |= r.stages;
                continue;
            }
            for (const KitDescriptorInfo &other : rs->descriptors) {
                if (other.set == r.set && other.binding == r.binding) {
                    kitLog(LL_ERROR, "kit: root signature refused: \"%s\" and \"%s\" both at set %u binding %u (\"%s\")",
                           other.name.c_str(), r.name, r.set, r.binding, file);
                    DestroyRootSignature(rs);
                    return;
                }
            }
            KitDescriptorInfo info;
            info.name = r.name;
            info.set = r.set;
            info.binding = r.binding;
            info.kind = r.kind;
            info.dim = r.dim;
            info.count = r.arraySize;
            info.blockSize = r.blockSize;
            info.stages = r.stages;
            info.dynamic = r.kind == SHADER_RESOURCE_UNIFORM_BUFFER && EndsWith(info.name, kRootCbvSuffix);
            info.storageFormat = static_cast<uint32_t>(shader->storageFormats[i]);
            rs->byName.emplace(info.name, static_cast<uint32_t>(rs->descriptors.size()));
            rs->descriptors.push_back(std::move(info));
        }
    }

    /* Block sizes the C++ side declares must be what the shaders declare. */
    for (uint32_t i = 0; i < desc->mBlockSizeCount; ++i) {
        const ShaderBlockSize &b = desc->pBlockSizes[i];
        if (!b.pName)
            continue;
        auto found = rs->byName.find(b.pName);
        if (found == rs->byName.end())
            continue;
        const KitDescriptorInfo &info = rs->descriptors[found->second];
        if (info.kind == SHADER_RESOURCE_UNIFORM_BUFFER && info.blockSize != b.mSize) {
            kitLog(LL_ERROR, "kit: root signature refused: block \"%s\" is %u bytes in \"%s\", but %u in the program",
                   b.pName, info.blockSize, firstFile, b.mSize);
            DestroyRootSignature(rs);
            return;
        }
    }

    /* Static samplers. */
    std::vector<std::vector<VkSampler>> immutableArrays(rs->descriptors.size());
    for (uint32_t i = 0; i < desc->mStaticSamplerCount; ++i) {
        const char *name = desc->ppStaticSamplerNames ? desc->ppStaticSamplerNames[i] : nullptr;
        Sampler *sampler = desc->ppStaticSamplers ? desc->ppStaticSamplers[i] : nullptr;
        if (!name || !sampler) {
            kitLog(LL_ERROR, "kit: root signature refused: static sampler %u without a name or a sampler", i);
            DestroyRootSignature(rs);
            return;
        }
        auto found = rs->byName.find(name);
        if (found == rs->byName.end()) {
            kitLog(LL_WARNING, "kit: static sampler \"%s\" is not declared by the programs of \"%s\"", name, firstFile);
            continue;
        }
        KitDescriptorInfo &info = rs->descriptors[found->second];
        if (info.kind != SHADER_RESOURCE_SAMPLER) {
            kitLog(LL_ERROR, "kit: root signature refused: static sampler \"%s\" is a %s in the programs", name,
                   KindName(info.kind));
            DestroyRootSignature(rs);
            return;
        }
        info.staticSampler = true;
        immutableArrays[found->second].assign(info.count, sampler->sampler);
    }

    /* Layouts per set, in binding order; gaps below the highest set are empty layouts. */
    for (uint32_t i = 0; i < rs->descriptors.size(); ++i)
        rs->perSet[rs->descriptors[i].set].push_back(i);
    KitRendererVk *vk = renderer->pVk;
    for (uint32_t set = 0; set < DESCRIPTOR_UPDATE_FREQ_COUNT; ++set) {
        std::vector<uint32_t> &list = rs->perSet[set];
        std::sort(list.begin(), list.end(),
                  [&](uint32_t a, uint32_t b) { return rs->descriptors[a].binding < rs->descriptors[b].binding; });
        if (!list.empty())
            rs->setCount = set + 1;
        std::vector<VkDescriptorSetLayoutBinding> bindings;
        for (uint32_t index : list) {
            KitDescriptorInfo &info = rs->descriptors[index];
            VkDescriptorSetLayoutBinding b{};
            b.binding = info.binding;
            b.descriptorType = VkType(info);
            b.descriptorCount = info.count;
            b.stageFlags = VK_SHADER_STAGE_ALL_GRAPHICS;
            if (info.staticSampler)
                b.pImmutableSamplers = immutableArrays[index].data();
            if (info.dynamic)
                info.dynamicSlot = rs->dynamicCount[set]++;
            bindings.push_back(b);
        }
        VkDescriptorSetLayoutCreateInfo li{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
        li.bindingCount = static_cast<uint32_t>(bindings.size());
        li.pBindings = bindings.data();
        if (vkCreateDescriptorSetLayout(vk->device, &li, nullptr, &rs->layouts[set]) != VK_SUCCESS) {
            kitLog(LL_ERROR, "kit: root signature of \"%s\": the device refused set layout %u", firstFile, set);
            rs->layouts[set] = VK_NULL_HANDLE;
            DestroyRootSignature(rs);
            return;
        }
    }
    VkPipelineLayoutCreateInfo pi{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    pi.setLayoutCount = rs->setCount;
    pi.pSetLayouts = rs->layouts;
    if (vkCreatePipelineLayout(vk->device, &pi, nullptr, &rs->pipelineLayout) != VK_SUCCESS) {
        kitLog(LL_ERROR, "kit: root signature of \"%s\": the device refused the pipeline layout", firstFile);
        rs->pipelineLayout = VK_NULL_HANDLE;
        DestroyRootSignature(rs);
        return;
    }
    kitObjectAdded(renderer, KIT_OBJ_ROOT_SIGNATURE);
    *ppRootSignature = rs;
}

void removeRootSignature(Renderer *renderer, RootSignature *rootSignature)
{
    if (!renderer || !rootSignature)
        return;
    kitObjectRemoved(renderer, KIT_OBJ_ROOT_SIGNATURE);
    DestroyRootSignature(rootSignature);
}

uint32_t getDescriptorIndexFromName(const RootSignature *rootSignature, const char *name)
{
    if (rootSignature && name) {
        auto found = rootSignature->byName.find(name);
        if (found != rootSignature->byName.end())
            return found->second;
    }
    kitLog(LL_ERROR, "kit: descriptor \"%s\" not found in the root signature", name ? name : "");
    return KIT_INVALID_INDEX;
}

/* ---------------------------------------------------------------------------------- */
/* Descriptor sets                                                                     */

void addDescriptorSet(Renderer *renderer, const DescriptorSetDesc *desc, DescriptorSet **ppDescriptorSet)
{
    if (!ppDescriptorSet)
        return;
    *ppDescriptorSet = nullptr;
    if (!renderer || !desc)
        return;
    RootSignature *rs = desc->pRootSignature;
    uint32_t f = static_cast<uint32_t>(desc->mUpdateFrequency);
    if (!rs || f >= DESCRIPTOR_UPDATE_FREQ_COUNT || desc->mMaxSets == 0) {
        kitLog(LL_ERROR, "kit: descriptor set needs a root signature, a frequency 0-3 and at least one set");
        return;
    }
    if (rs->perSet[f].empty()) {
        kitLog(LL_ERROR, "kit: descriptor set of frequency %u: the root signature declares nothing there", f);
        return;
    }
    KitRendererVk *vk = renderer->pVk;
    std::vector<VkDescriptorPoolSize> sizes;
    for (uint32_t index : rs->perSet[f]) {
        const KitDescriptorInfo &info = rs->descriptors[index];
        VkDescriptorType t = VkType(info);
        bool merged = false;
        for (VkDescriptorPoolSize &s : sizes)
            if (s.type == t) {
                s.descriptorCount += info.count * desc->mMaxSets;
                merged = true;
            }
        if (!merged)
            sizes.push_back({t, info.count * desc->mMaxSets});
    }
    KitDescriptorDefaults *defaults = AcquireDefaults(renderer, rs);
    if (!defaults)
        return;
    auto *set = new DescriptorSet();
    set->pRenderer = renderer;
    set->pRootSignature = rs;
    set->frequency = f;
    VkDescriptorPoolCreateInfo pi{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
    pi.maxSets = desc->mMaxSets;
    pi.poolSizeCount = static_cast<uint32_t>(sizes.size());
    pi.pPoolSizes = sizes.data();
    bool ok = vkCreateDescriptorPool(vk->device, &pi, nullptr, &set->pool) == VK_SUCCESS;
    if (ok) {
        std::vector<VkDescriptorSetLayout> layouts(desc->mMaxSets, rs->layouts[f]);
        set->sets.resize(desc->mMaxSets);
        VkDescriptorSetAllocateInfo ai{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
        ai.descriptorPool = set->pool;
        ai.descriptorSetCount = desc->mMaxSets;
        ai.pSetLayouts = layouts.data();
        ok = vkAllocateDescriptorSets(vk->device, &ai, set->sets.data()) == VK_SUCCESS;
    } else {
        set->pool = VK_NULL_HANDLE;
    }
    if (!ok) {
        kitLog(LL_ERROR, "kit: descriptor set of %u sets at frequency %u: the device refused it", desc->mMaxSets, f);
        DestroyDescriptorSet(set);
        ReleaseDefaults(renderer);
        return;
    }
    for (VkDescriptorSet s : set->sets)
        PreFill(renderer, rs, f, s, defaults);
    set->dynamics.resize(static_cast<size_t>(desc->mMaxSets) * rs->dynamicCount[f]);
    for (uint32_t index : rs->perSet[f]) {
        const KitDescriptorInfo &info = rs->descriptors[index];
        if (!info.dynamic)
            continue;
        for (uint32_t s = 0; s < desc->mMaxSets; ++s)
            set->dynamics[s * rs->dynamicCount[f] + info.dynamicSlot] = {kZeroBufferBytes, 0, info.blockSize};
    }
    kitObjectAdded(renderer, KIT_OBJ_DESCRIPTOR_SET);
    *ppDescriptorSet = set;
}

void removeDescriptorSet(Renderer *renderer, DescriptorSet *descriptorSet)
{
    if (!renderer || !descriptorSet)
        return;
    kitObjectRemoved(renderer, KIT_OBJ_DESCRIPTOR_SET);
    DestroyDescriptorSet(descriptorSet);
    ReleaseDefaults(renderer);
}

void updateDescriptorSet(Renderer *renderer, uint32_t index, DescriptorSet *set, uint32_t count,
                         const DescriptorData *params)
{
    if (!renderer || !set)
        return;
    if (index >= set->sets.size()) {
        kitLog(LL_ERROR, "kit: descriptor update of set %u of %zu refused", index, set->sets.size());
        return;
    }
    const RootSignature *rs = set->pRootSignature;
    const GPUSettings &gpu = *renderer->pActiveGpuSettings;
    const VkPhysicalDeviceLimits &limits = renderer->pVk->properties.limits;
    size_t total = 0;
    for (uint32_t p = 0; p < count; ++p)
        total += std::max<uint32_t>(1, params[p].mCount);
    std::vector<VkWriteDescriptorSet> writes;
    std::vector<VkDescriptorImageInfo> images;
    std::vector<VkDescriptorBufferInfo> buffers;
    images.reserve(total);
    buffers.reserve(total);

    for (uint32_t p = 0; p < count; ++p) {
        const DescriptorData &d = params[p];
        uint32_t root = d.pName ? KIT_INVALID_INDEX : d.mIndex;
        if (d.pName) {
            auto found = rs->byName.find(d.pName);
            if (found != rs->byName.end())
                root = found->second;
        }
        if (root >= rs->descriptors.size()) {
            if (d.pName)
                kitLog(LL_ERROR, "kit: descriptor \"%s\" not found; update skipped", d.pName);
            else
                kitLog(LL_ERROR, "kit: descriptor index %u not found; update skipped", d.mIndex);
            continue;
        }
        const KitDescriptorInfo &info = rs->descriptors[root];
        const char *name = info.name.c_str();
        if (info.set != set->frequency) {
            kitLog(LL_ERROR, "kit: \"%s\" belongs to set %u, not to this set of frequency %u; update skipped", name,
                   info.set, set->frequency);
            continue;
        }
        uint32_t n = std::max<uint32_t>(1, d.mCount);
        if (d.mArrayOffset >= info.count || n > info.count - d.mArrayOffset) {
            kitLog(LL_ERROR, "kit: \"%s\": elements %u..%u outside its %u; update skipped", name, d.mArrayOffset,
                   d.mArrayOffset + n - 1, info.count);
            continue;
        }
        VkWriteDescriptorSet w{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
        w.dstSet = set->sets[index];
        w.dstBinding = info.binding;
        w.dstArrayElement = d.mArrayOffset;
        w.descriptorCount = n;
        w.descriptorType = VkType(info);
        bool ok = true;
        switch (info.kind) {
        case SHADER_RESOURCE_SAMPLER:
            if (info.staticSampler) {
                kitLog(LL_ERROR, "kit: \"%s\" is a static sampler; update skipped", name);
                ok = false;
                break;
            }
            w.pImageInfo = images.data() + images.size();
            for (uint32_t i = 0; ok && i < n; ++i) {
                Sampler *s = d.ppSamplers ? d.ppSamplers[i] : nullptr;
                if (!s) {
                    kitLog(LL_ERROR, "kit: \"%s\" given no sampler; update skipped", name);
                    ok = false;
                    break;
                }
                images.push_back({s->sampler, VK_NULL_HANDLE, VK_IMAGE_LAYOUT_UNDEFINED});
            }
            break;
        case SHADER_RESOURCE_TEXTURE:
        case SHADER_RESOURCE_RW_TEXTURE: {
            bool rw = info.kind == SHADER_RESOURCE_RW_TEXTURE;
            w.pImageInfo = images.data() + images.size();
            for (uint32_t i = 0; ok && i < n; ++i) {
                Texture *t = d.ppTextures ? d.ppTextures[d.mBindMipChain ? 0 : i] : nullptr;
                if (!t) {
                    kitLog(LL_ERROR, "kit: \"%s\" given no texture; update skipped", name);
                    ok = false;
                    break;
                }
                TextureDimension dim = t->mSampleCount > 1 ? TEXTURE_DIM_2DMS
                                       : t->mDepth > 1     ? TEXTURE_DIM_3D
                                                           : TEXTURE_DIM_2D;
                if (dim != info.dim) {
                    kitLog(LL_ERROR, "kit: \"%s\": the texture's kind (%s) is not the shader's; update skipped", name,
                           dim == TEXTURE_DIM_2DMS ? "multisampled" : dim == TEXTURE_DIM_3D ? "3-D" : "2-D");
                    ok = false;
                    break;
                }
                VkImageView view;
                if (rw) {
                    uint32_t mip = d.mBindMipChain ? d.mUAVMipSlice + i : d.mUAVMipSlice;
                    if (mip >= t->pVk->storageViews.size()) {
                        kitLog(LL_ERROR, "kit: \"%s\": the texture has no read-write mip %u; update skipped", name, mip);
                        ok = false;
                        break;
                    }
                    if (t->mFormat != static_cast<Format>(info.storageFormat))
                        kitLog(LL_WARNING, "kit: \"%s\": a %s texture for a %s storage image", name,
                               getFormatName(t->mFormat), getFormatName(static_cast<Format>(info.storageFormat)));
                    view = t->pVk->storageViews[mip];
                } else {
                    view = t->pVk->sampledView;
                }
                images.push_back({VK_NULL_HANDLE, view,
                                  rw ? VK_IMAGE_LAYOUT_GENERAL : VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL});
            }
            break;
        }
        case SHADER_RESOURCE_UNIFORM_BUFFER:
        case SHADER_RESOURCE_STORAGE_BUFFER: {
            bool uniform = info.kind == SHADER_RESOURCE_UNIFORM_BUFFER;
            uint64_t align = uniform ? limits.minUniformBufferOffsetAlignment : limits.minStorageBufferOffsetAlignment;
            w.pBufferInfo = buffers.data() + buffers.size();
            for (uint32_t i = 0; ok && i < n; ++i) {
                Buffer *b = d.ppBuffers ? d.ppBuffers[i] : nullptr;
                if (!b) {
                    kitLog(LL_ERROR, "kit: \"%s\" given no buffer; update skipped", name);
                    ok = false;
                    break;
                }
                uint32_t need = uniform ? DESCRIPTOR_TYPE_UNIFORM_BUFFER
                                        : (DESCRIPTOR_TYPE_BUFFER | DESCRIPTOR_TYPE_BUFFER_RAW | DESCRIPTOR_TYPE_RW_BUFFER);
                if (!(b->mDescriptors & need)) {
                    kitLog(LL_ERROR, "kit: \"%s\": the buffer was not made as a %s; update skipped", name,
                           KindName(info.kind));
                    ok = false;
                    break;
                }
                uint64_t offset = d.pOffsets ? d.pOffsets[i] : 0;
                uint64_t range;
                if (d.pRanges)
                    range = d.pRanges[i];
                else if (info.dynamic)
                    range = info.blockSize;
                else
                    range = offset < b->mSize ? b->mSize - offset : 0;
                if (uniform)
                    range = std::min<uint64_t>(range, gpu.mMaxUniformBufferRange);
                if (offset >= b->mSize || range == 0 || range > b->mSize - offset || (align && offset % align)) {
                    kitLog(LL_ERROR,
                           "kit: \"%s\": range %llu at offset %llu does not fit a buffer of %llu bytes (offsets in steps of "
                           "%llu); update skipped",
                           name, static_cast<unsigned long long>(range), static_cast<unsigned long long>(offset),
                           static_cast<unsigned long long>(b->mSize), static_cast<unsigned long long>(align));
                    ok = false;
                    break;
                }
                if (uniform && range < info.blockSize)
                    kitLog(LL_WARNING, "kit: \"%s\": %llu bytes bound for a block of %u", name,
                           static_cast<unsigned long long>(range), info.blockSize);
                buffers.push_back({b->pVk->buffer, offset, range});
                if (info.dynamic)
                    set->dynamics[index * rs->dynamicCount[set->frequency] + info.dynamicSlot] = {b->mSize, offset, range};
            }
            break;
        }
        }
        if (ok)
            writes.push_back(w);
    }
    if (!writes.empty())
        vkUpdateDescriptorSets(renderer->pVk->device, static_cast<uint32_t>(writes.size()), writes.data(), 0, nullptr);
}

/* ---------------------------------------------------------------------------------- */
/* Binding                                                                             */

static void Bind(Cmd *cmd, uint32_t index, DescriptorSet *set, uint32_t count, const DescriptorDataRange *params)
{
    if (!cmd || !set)
        return;
    if (index >= set->sets.size()) {
        kitLog(LL_ERROR, "kit: bind of descriptor set %u of %zu refused", index, set->sets.size());
        return;
    }
    const RootSignature *rs = set->pRootSignature;
    uint32_t dynCount = rs->dynamicCount[set->frequency];
    uint32_t offsets[64] = {};
    if (dynCount > 64) {
        kitLog(LL_ERROR, "kit: %u root constant buffers in one set; bind refused", dynCount);
        return;
    }
    const uint64_t align = cmd->pRenderer->pVk->properties.limits.minUniformBufferOffsetAlignment;
    for (uint32_t p = 0; p < count; ++p) {
        const DescriptorDataRange &r = params[p];
        const KitDescriptorInfo *info = r.mIndex < rs->descriptors.size() ? &rs->descriptors[r.mIndex] : nullptr;
        if (!info || !info->dynamic || info->set != set->frequency) {
            kitLog(LL_ERROR, "kit: root index %u is no root constant buffer of this set; bind refused", r.mIndex);
            return;
        }
        const KitDynamicBinding &written = set->dynamics[index * dynCount + info->dynamicSlot];
        if ((align && r.mOffset % align) || written.offset + r.mOffset + written.range > written.bufferSize ||
            r.mSize < info->blockSize) {
            kitLog(LL_ERROR, "kit: \"%s\": offset %u size %u does not fit what the set holds; bind refused",
                   info->name.c_str(), r.mOffset, r.mSize);
            return;
        }
        offsets[info->dynamicSlot] = r.mOffset;
    }
    vkCmdBindDescriptorSets(cmd->cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, rs->pipelineLayout, set->frequency, 1,
                            &set->sets[index], dynCount, offsets);
}

void cmdBindDescriptorSet(Cmd *cmd, uint32_t index, DescriptorSet *set)
{
    Bind(cmd, index, set, 0, nullptr);
}

void cmdBindDescriptorSetWithRootCbvs(Cmd *cmd, uint32_t index, DescriptorSet *set, uint32_t count,
                                      const DescriptorDataRange *params)
{
    Bind(cmd, index, set, count, params);
}
