/*
 * loader.cpp -- buffers and textures through the resource loader.
 *
 * Requests (staging copies, first layout changes, texture files) are queued with a
 * token from one counter and run in order by the loader's thread, which batches them
 * into its own command list, submits under the queue lock, waits for its fence, frees
 * the staging memory and then marks the batch's tokens complete. In threadless mode
 * (KIT_LOADER_SYNC=1 or the description's flag) each request runs inline, so every
 * token is complete when its call returns.
 */
#include <string.h>
#include <strings.h>

#include <algorithm>
#include <deque>
#include <numeric>

#include "platform/forge/internal.h"

namespace {

enum RequestType { REQ_BUFFER_COPY, REQ_TEXTURE_COPY, REQ_TEXTURE_TRANSITION, REQ_TEXTURE_FILE };

struct Request {
    RequestType type = REQ_BUFFER_COPY;
    SyncToken token = 0;
    KitStaging staging;
    Buffer *buffer = nullptr;
    uint64_t dstOffset = 0;
    uint64_t size = 0;
    Texture *texture = nullptr;
    uint32_t mip = 0;
    uint32_t layer = 0;
    VkImageLayout to = VK_IMAGE_LAYOUT_UNDEFINED;
    std::string fileName;
    Texture **ppTexture = nullptr;
    uint32_t flags = 0;
};

} // namespace

struct KitLoader {
    Renderer *renderer = nullptr;
    bool threaded = false;
    Mutex mutex{};
    ConditionVariable cond{};
    std::deque<Request> queue;
    SyncToken emitted = 0;   /* guarded by mutex */
    SyncToken completed = 0; /* guarded by mutex */
    bool stop = false;
    ThreadHandle thread = nullptr;
    std::mutex execMutex; /* one batch at a time: the command pool is not shared */
    VkCommandPool pool = VK_NULL_HANDLE;
    VkCommandBuffer cb = VK_NULL_HANDLE;
    VkFence fence = VK_NULL_HANDLE;
};

static std::atomic<KitLoader *> g_loader{nullptr};

static const KitOsHooks *Hooks()
{
    return kitGetOsHooks();
}

/* ---------------------------------------------------------------------------------- */
/* Execution                                                                           */

static bool PrepareFileTexture(Renderer *renderer, Request &req, std::vector<Request> &extra)
{
    void *data = nullptr;
    size_t size = 0;
    if (!kitReadWholeFile(RD_TEXTURES, req.fileName.c_str(), &data, &size))
        return false; /* logged: missing or unreadable */
    KitImageData image;
    bool ok = kitParseDds(static_cast<const uint8_t *>(data), size, req.fileName.c_str(), &image);
    free(data);
    if (!ok)
        return false;
    image.desc.pName = req.fileName.c_str();
    image.desc.mFlags |= req.flags;
    Texture *tex = kitCreateTexture(renderer, &image.desc, false);
    if (!tex)
        return false;
    /* One staging copy per mip, holding every layer and slice, rows tightly packed. */
    Request transition;
    transition.type = REQ_TEXTURE_TRANSITION;
    transition.texture = tex;
    transition.to = tex->pVk->restingLayout;
    extra.push_back(std::move(transition));
    for (uint32_t m = 0; m < tex->mMipLevels && m < image.mips.size(); ++m) {
        const std::vector<uint8_t> &bytes = image.mips[m];
        Request copy;
        copy.type = REQ_TEXTURE_COPY;
        copy.texture = tex;
        copy.mip = m;
        copy.layer = UINT32_MAX; /* every layer */
        if (bytes.empty() || !kitCreateStaging(renderer, bytes.size(), &copy.staging)) {
            for (Request &r : extra)
                kitDestroyStaging(renderer, &r.staging);
            extra.clear();
            kitDestroyTexture(tex);
            return false;
        }
        memcpy(copy.staging.memory.mapped, bytes.data(), bytes.size());
        uint32_t bw = getFormatBlockWidth(tex->mFormat);
        copy.staging.rowLength = ((kitMipSize(tex->mWidth, m) + bw - 1) / bw) * bw;
        extra.push_back(std::move(copy));
    }
    req.texture = tex;
    return true;
}

static void RecordRequest(VkCommandBuffer cb, Request &req)
{
    switch (req.type) {
    case REQ_BUFFER_COPY: {
        VkBufferCopy region{0, req.dstOffset, req.size};
        vkCmdCopyBuffer(cb, req.staging.buffer, req.buffer->pVk->buffer, 1, &region);
        VkBufferMemoryBarrier b{VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER};
        b.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
        b.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT;
        b.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        b.buffer = req.buffer->pVk->buffer;
        b.offset = req.dstOffset;
        b.size = req.size;
        vkCmdPipelineBarrier(cb, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0, nullptr, 1,
                             &b, 0, nullptr);
        break;
    }
    case REQ_TEXTURE_TRANSITION:
        kitImageBarrier(cb, req.texture->pVk, VK_IMAGE_LAYOUT_UNDEFINED, req.to, 0,
                        VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT,
                        VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, VK_REMAINING_MIP_LEVELS);
        break;
    case REQ_TEXTURE_COPY: {
        Texture *tex = req.texture;
        KitTextureVk *impl = tex->pVk;
        uint32_t bh = getFormatBlockHeight(tex->mFormat);
        uint32_t h = kitMipSize(tex->mHeight, req.mip);
        VkBufferImageCopy region{};
        region.bufferOffset = 0;
        region.bufferRowLength = req.staging.rowLength;
        region.bufferImageHeight = ((h + bh - 1) / bh) * bh;
        bool allLayers = req.layer == UINT32_MAX;
        region.imageSubresource = {impl->aspect, req.mip, allLayers ? 0 : req.layer, allLayers ? tex->mArraySize : 1};
        region.imageOffset = {0, 0, 0};
        region.imageExtent = {kitMipSize(tex->mWidth, req.mip), h, kitMipSize(tex->mDepth, req.mip)};
        VkImageLayout rest = impl->restingLayout;
        kitImageBarrier(cb, impl, rest, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_ACCESS_SHADER_READ_BIT,
                        VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
                        req.mip, 1);
        vkCmdCopyBufferToImage(cb, req.staging.buffer, impl->image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
        kitImageBarrier(cb, impl, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, rest, VK_ACCESS_TRANSFER_WRITE_BIT,
                        VK_ACCESS_SHADER_READ_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT,
                        req.mip, 1);
        break;
    }
    case REQ_TEXTURE_FILE:
        break; /* expanded before recording */
    }
}

/* Runs a batch of requests on the GPU and waits for it. Returns the last token. */
static void ExecuteBatch(KitLoader *loader, std::vector<Request> &batch)
{
    Renderer *renderer = loader->renderer;
    KitRendererVk *vk = renderer->pVk;
    std::lock_guard<std::mutex> exec(loader->execMutex);

    /* Texture files become a texture plus its transition and copies. */
    std::vector<Request> work;
    for (Request &req : batch) {
        if (req.type != REQ_TEXTURE_FILE) {
            work.push_back(std::move(req));
            continue;
        }
        std::vector<Request> extra;
        if (PrepareFileTexture(renderer, req, extra)) {
            kitObjectAdded(renderer, KIT_OBJ_TEXTURE);
            for (Request &r : extra)
                work.push_back(std::move(r));
        }
        work.push_back(std::move(req)); /* keeps the file result for after the wait */
    }

    bool any = false;
    for (const Request &req : work)
        any = any || req.type != REQ_TEXTURE_FILE;
    if (any) {
        vkResetCommandPool(vk->device, loader->pool, 0);
        VkCommandBufferBeginInfo bi{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
        bi.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
        vkBeginCommandBuffer(loader->cb, &bi);
        for (Request &req : work)
            RecordRequest(loader->cb, req);
        vkEndCommandBuffer(loader->cb);
        VkSubmitInfo si{VK_STRUCTURE_TYPE_SUBMIT_INFO};
        si.commandBufferCount = 1;
        si.pCommandBuffers = &loader->cb;
        VkResult r;
        {
            std::lock_guard<std::mutex> lock(vk->queueMutex);
            vkResetFences(vk->device, 1, &loader->fence);
            r = vkQueueSubmit(vk->queue, 1, &si, loader->fence);
        }
        if (r == VK_SUCCESS)
            vkWaitForFences(vk->device, 1, &loader->fence, VK_TRUE, UINT64_MAX);
        else
            kitLog(LL_ERROR, "kit: the loader's submission failed (error %d)", static_cast<int>(r));
    }
    for (Request &req : work) {
        kitDestroyStaging(renderer, &req.staging);
        if (req.type == REQ_TEXTURE_FILE && req.ppTexture)
            *req.ppTexture = req.texture;
    }
}

static void LoaderThread(void *data)
{
    auto *loader = static_cast<KitLoader *>(data);
    const KitOsHooks *hooks = Hooks();
    for (;;) {
        std::vector<Request> batch;
        hooks->mutexAcquire(&loader->mutex);
        while (loader->queue.empty() && !loader->stop)
            hooks->condWait(&loader->cond, &loader->mutex, KIT_TIMEOUT_INFINITE);
        if (loader->queue.empty() && loader->stop) {
            hooks->mutexRelease(&loader->mutex);
            return;
        }
        while (!loader->queue.empty()) {
            batch.push_back(std::move(loader->queue.front()));
            loader->queue.pop_front();
        }
        hooks->mutexRelease(&loader->mutex);

        SyncToken last = 0;
        for (const Request &r : batch)
            last = std::max(last, r.token);
        ExecuteBatch(loader, batch);

        hooks->mutexAcquire(&loader->mutex);
        loader->completed = std::max(loader->completed, last);
        hooks->condWakeAll(&loader->cond);
        hooks->mutexRelease(&loader->mutex);
    }
}

/* Queues a request (or runs it inline) and returns its token. */
static SyncToken Submit(Request &&req)
{
    KitLoader *loader = g_loader.load();
    if (!loader) {
        kitLog(LL_ERROR, "kit: resource loader request without initResourceLoaderInterface; dropped");
        return 0;
    }
    const KitOsHooks *hooks = Hooks();
    hooks->mutexAcquire(&loader->mutex);
    SyncToken token = ++loader->emitted;
    req.token = token;
    if (loader->threaded) {
        loader->queue.push_back(std::move(req));
        hooks->condWakeAll(&loader->cond);
        hooks->mutexRelease(&loader->mutex);
        return token;
    }
    hooks->mutexRelease(&loader->mutex);
    std::vector<Request> batch;
    batch.push_back(std::move(req));
    ExecuteBatch(loader, batch);
    hooks->mutexAcquire(&loader->mutex);
    loader->completed = std::max(loader->completed, token);
    hooks->condWakeAll(&loader->cond);
    hooks->mutexRelease(&loader->mutex);
    return token;
}

static void WaitAll(KitLoader *loader)
{
    if (!loader)
        return;
    const KitOsHooks *hooks = Hooks();
    hooks->mutexAcquire(&loader->mutex);
    SyncToken target = loader->emitted;
    while (loader->completed < target)
        hooks->condWait(&loader->cond, &loader->mutex, KIT_TIMEOUT_INFINITE);
    hooks->mutexRelease(&loader->mutex);
}

/* ---------------------------------------------------------------------------------- */
/* Interface                                                                           */

void initResourceLoaderInterface(Renderer *renderer, const ResourceLoaderDesc *desc)
{
    if (!renderer)
        return;
    if (g_loader.load()) {
        kitLog(LL_WARNING, "kit: the resource loader is already running");
        return;
    }
    const KitOsHooks *hooks = Hooks();
    KitRendererVk *vk = renderer->pVk;
    auto *loader = new KitLoader();
    loader->renderer = renderer;
    loader->threaded = !((desc && desc->mSingleThreaded) || kitEnvFlag("KIT_LOADER_SYNC"));
    VkCommandPoolCreateInfo pi{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    pi.queueFamilyIndex = vk->queueFamily;
    pi.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
    VkCommandBufferAllocateInfo ai{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    VkFenceCreateInfo fi{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    bool ok = hooks->mutexInit(&loader->mutex) && hooks->condInit(&loader->cond) &&
              vkCreateCommandPool(vk->device, &pi, nullptr, &loader->pool) == VK_SUCCESS;
    if (ok) {
        ai.commandPool = loader->pool;
        ai.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
        ai.commandBufferCount = 1;
        ok = vkAllocateCommandBuffers(vk->device, &ai, &loader->cb) == VK_SUCCESS &&
             vkCreateFence(vk->device, &fi, nullptr, &loader->fence) == VK_SUCCESS;
    }
    if (ok && loader->threaded) {
        ThreadDesc td{};
        td.pFunc = LoaderThread;
        td.pData = loader;
        snprintf(td.mThreadName, sizeof td.mThreadName, "ResourceLoader");
        if (!hooks->threadCreate(&td, &loader->thread) || !loader->thread) {
            kitLog(LL_WARNING, "kit: no loader thread; requests run inline");
            loader->threaded = false;
            loader->thread = nullptr;
        }
    }
    if (!ok) {
        kitLog(LL_ERROR, "kit: the resource loader could not start");
        if (loader->fence)
            vkDestroyFence(vk->device, loader->fence, nullptr);
        if (loader->pool)
            vkDestroyCommandPool(vk->device, loader->pool, nullptr);
        delete loader;
        return;
    }
    vk->loader = loader;
    g_loader.store(loader);
}

void exitResourceLoaderInterface(Renderer *renderer)
{
    KitLoader *loader = g_loader.load();
    if (!renderer || !loader || loader->renderer != renderer)
        return;
    const KitOsHooks *hooks = Hooks();
    WaitAll(loader);
    if (loader->thread) {
        hooks->mutexAcquire(&loader->mutex);
        loader->stop = true;
        hooks->condWakeAll(&loader->cond);
        hooks->mutexRelease(&loader->mutex);
        hooks->threadJoin(loader->thread);
    }
    g_loader.store(nullptr);
    renderer->pVk->loader = nullptr;
    VkDevice device = renderer->pVk->device;
    vkDestroyFence(device, loader->fence, nullptr);
    vkDestroyCommandPool(device, loader->pool, nullptr);
    hooks->condDestroy(&loader->cond);
    hooks->mutexDestroy(&loader->mutex);
    delete loader;
}

void kitLoaderShutdownAll(Renderer *renderer)
{
    if (renderer->pVk->loader) {
        kitLog(LL_WARNING, "kit: exitRenderer with the resource loader running; stopping it");
        exitResourceLoaderInterface(renderer);
    }
}

bool isTokenCompleted(const SyncToken *token)
{
    KitLoader *loader = g_loader.load();
    if (!token || !loader)
        return true;
    const KitOsHooks *hooks = Hooks();
    hooks->mutexAcquire(&loader->mutex);
    bool done = loader->completed >= *token;
    hooks->mutexRelease(&loader->mutex);
    return done;
}

void waitForToken(const SyncToken *token)
{
    KitLoader *loader = g_loader.load();
    if (!token || !loader)
        return;
    const KitOsHooks *hooks = Hooks();
    hooks->mutexAcquire(&loader->mutex);
    SyncToken target = std::min(*token, loader->emitted);
    while (loader->completed < target)
        hooks->condWait(&loader->cond, &loader->mutex, KIT_TIMEOUT_INFINITE);
    hooks->mutexRelease(&loader->mutex);
}

void waitForAllResourceLoads(void)
{
    KitLoader *loader = g_loader.load();
    if (!loader || !loader->threaded)
        return; /* threadless: every request completed inline */
    WaitAll(loader);
}

SyncToken getLastTokenEmitted(void)
{
    KitLoader *loader = g_loader.load();
    if (!loader)
        return 0;
    const KitOsHooks *hooks = Hooks();
    hooks->mutexAcquire(&loader->mutex);
    SyncToken t = loader->emitted;
    hooks->mutexRelease(&loader->mutex);
    return t;
}

SyncToken kitLoaderInitialTransition(Texture *texture, VkImageLayout to)
{
    Request req;
    req.type = REQ_TEXTURE_TRANSITION;
    req.texture = texture;
    req.to = to;
    return Submit(std::move(req));
}

/* ---------------------------------------------------------------------------------- */
/* Buffers                                                                             */

static VkBufferUsageFlags BufferUsage(uint32_t descriptors)
{
    VkBufferUsageFlags u = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    if (descriptors & DESCRIPTOR_TYPE_UNIFORM_BUFFER)
        u |= VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
    if (descriptors & DESCRIPTOR_TYPE_VERTEX_BUFFER)
        u |= VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
    if (descriptors & DESCRIPTOR_TYPE_INDEX_BUFFER)
        u |= VK_BUFFER_USAGE_INDEX_BUFFER_BIT;
    if (descriptors & DESCRIPTOR_TYPE_INDIRECT_BUFFER)
        u |= VK_BUFFER_USAGE_INDIRECT_BUFFER_BIT;
    if (descriptors & (DESCRIPTOR_TYPE_BUFFER | DESCRIPTOR_TYPE_BUFFER_RAW | DESCRIPTOR_TYPE_RW_BUFFER))
        u |= VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
    return u;
}

static void DestroyBuffer(Buffer *buffer)
{
    if (!buffer)
        return;
    if (KitBufferVk *impl = buffer->pVk) {
        KitRendererVk *vk = impl->pRenderer->pVk;
        if (impl->buffer)
            vkDestroyBuffer(vk->device, impl->buffer, nullptr);
        vk->allocator->release(&impl->memory);
        delete impl;
    }
    delete buffer;
}

void kitDestroyBuffer(Buffer *buffer)
{
    DestroyBuffer(buffer);
}

Buffer *kitCreateZeroBuffer(Renderer *renderer, uint64_t size, uint32_t descriptors, const char *name)
{
    KitRendererVk *vk = renderer->pVk;
    auto *impl = new KitBufferVk();
    impl->pRenderer = renderer;
    auto *buffer = new Buffer();
    buffer->pVk = impl;
    buffer->mSize = size;
    buffer->mMemoryUsage = RESOURCE_MEMORY_USAGE_GPU_ONLY;
    buffer->mDescriptors = descriptors;
    VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    info.size = size;
    info.usage = BufferUsage(descriptors);
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    bool ok = vkCreateBuffer(vk->device, &info, nullptr, &impl->buffer) == VK_SUCCESS;
    if (ok) {
        VkMemoryRequirements req;
        vkGetBufferMemoryRequirements(vk->device, impl->buffer, &req);
        uint32_t type = kitFindMemoryType(renderer, req.memoryTypeBits, RESOURCE_MEMORY_USAGE_GPU_ONLY);
        ok = type != UINT32_MAX &&
             vk->allocator->allocate(type, kitmem::KIND_BUFFER, req.size, req.alignment, false, &impl->memory) &&
             vkBindBufferMemory(vk->device, impl->buffer, reinterpret_cast<VkDeviceMemory>(impl->memory.memory),
                                impl->memory.offset) == VK_SUCCESS;
    }
    ok = ok && kitSubmitOnce(renderer, [&](VkCommandBuffer cb) {
        vkCmdFillBuffer(cb, impl->buffer, 0, VK_WHOLE_SIZE, 0);
        VkMemoryBarrier b{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
        b.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
        b.dstAccessMask = VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_UNIFORM_READ_BIT;
        vkCmdPipelineBarrier(cb, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_ALL_GRAPHICS_BIT, 0, 1, &b, 0,
                             nullptr, 0, nullptr);
    });
    if (!ok) {
        kitLog(LL_ERROR, "kit: buffer \"%s\" of %llu bytes: not created", name, static_cast<unsigned long long>(size));
        DestroyBuffer(buffer);
        return nullptr;
    }
    kitSetName(renderer, VK_OBJECT_TYPE_BUFFER, reinterpret_cast<uint64_t>(impl->buffer), name);
    return buffer;
}

static bool IsHostWritable(const Buffer *buffer)
{
    return buffer->mMemoryUsage != RESOURCE_MEMORY_USAGE_GPU_ONLY && buffer->pVk->memory.mapped;
}

void addResource(BufferLoadDesc *desc, SyncToken *token)
{
    if (token)
        *token = 0;
    if (!desc || !desc->ppBuffer)
        return;
    *desc->ppBuffer = nullptr;
    KitLoader *loader = g_loader.load();
    const BufferDesc &bd = desc->mDesc;
    const char *name = bd.pName ? bd.pName : "";
    if (!loader) {
        kitLog(LL_ERROR, "kit: buffer \"%s\" requested without initResourceLoaderInterface", name);
        return;
    }
    if (bd.mSize == 0) {
        kitLog(LL_ERROR, "kit: buffer \"%s\" has size 0; not created", name);
        return;
    }
    Renderer *renderer = loader->renderer;
    KitRendererVk *vk = renderer->pVk;
    ResourceMemoryUsage usage = bd.mMemoryUsage == RESOURCE_MEMORY_USAGE_UNKNOWN ? RESOURCE_MEMORY_USAGE_GPU_ONLY
                                                                                 : bd.mMemoryUsage;
    auto *impl = new KitBufferVk();
    impl->pRenderer = renderer;
    auto *buffer = new Buffer();
    buffer->pVk = impl;
    buffer->mSize = bd.mSize;
    buffer->mMemoryUsage = usage;
    buffer->mDescriptors = bd.mDescriptors;

    VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    info.size = bd.mSize;
    info.usage = BufferUsage(bd.mDescriptors);
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    bool ok = vkCreateBuffer(vk->device, &info, nullptr, &impl->buffer) == VK_SUCCESS;
    if (ok) {
        VkMemoryRequirements req;
        vkGetBufferMemoryRequirements(vk->device, impl->buffer, &req);
        uint64_t alignment = req.alignment;
        if (bd.mDescriptors & DESCRIPTOR_TYPE_UNIFORM_BUFFER)
            alignment = std::max<uint64_t>(alignment, vk->settings.mUniformBufferAlignment);
        uint32_t type = kitFindMemoryType(renderer, req.memoryTypeBits, usage);
        ok = type != UINT32_MAX &&
             vk->allocator->allocate(type, kitmem::KIND_BUFFER, req.size, alignment,
                                     (bd.mFlags & BUFFER_CREATION_FLAG_OWN_MEMORY_BIT) != 0, &impl->memory) &&
             vkBindBufferMemory(vk->device, impl->buffer, reinterpret_cast<VkDeviceMemory>(impl->memory.memory),
                                impl->memory.offset) == VK_SUCCESS;
    }
    if (!ok) {
        kitLog(LL_ERROR, "kit: buffer \"%s\" of %llu bytes: no device memory; not created", name,
               static_cast<unsigned long long>(bd.mSize));
        DestroyBuffer(buffer);
        return;
    }
    if (usage != RESOURCE_MEMORY_USAGE_GPU_ONLY && (bd.mFlags & BUFFER_CREATION_FLAG_PERSISTENT_MAP_BIT))
        buffer->pCpuMappedAddress = impl->memory.mapped;
    kitSetName(renderer, VK_OBJECT_TYPE_BUFFER, reinterpret_cast<uint64_t>(impl->buffer), bd.pName);
    kitObjectAdded(renderer, KIT_OBJ_BUFFER);
    *desc->ppBuffer = buffer;

    if (!desc->pData && !desc->mForceReset)
        return;
    if (IsHostWritable(buffer)) {
        if (desc->pData)
            memcpy(impl->memory.mapped, desc->pData, bd.mSize);
        else
            memset(impl->memory.mapped, 0, bd.mSize);
        return;
    }
    Request req;
    req.type = REQ_BUFFER_COPY;
    req.buffer = buffer;
    req.size = bd.mSize;
    if (!kitCreateStaging(renderer, bd.mSize, &req.staging))
        return; /* logged; the buffer stays, its contents undefined */
    if (desc->pData)
        memcpy(req.staging.memory.mapped, desc->pData, bd.mSize);
    else
        memset(req.staging.memory.mapped, 0, bd.mSize);
    SyncToken t = Submit(std::move(req));
    if (token)
        *token = t;
}

void removeResource(Buffer *buffer)
{
    if (!buffer)
        return;
    /* A pending copy into it must not land after it is gone. */
    WaitAll(g_loader.load());
    kitObjectRemoved(buffer->pVk->pRenderer, KIT_OBJ_BUFFER);
    DestroyBuffer(buffer);
}

void beginUpdateResource(BufferUpdateDesc *desc)
{
    if (!desc)
        return;
    desc->pMappedData = nullptr;
    desc->pStaging = nullptr;
    Buffer *buffer = desc->pBuffer;
    if (!buffer) {
        kitLog(LL_ERROR, "kit: buffer update without a buffer");
        return;
    }
    uint64_t size = desc->mSize ? desc->mSize : (desc->mDstOffset < buffer->mSize ? buffer->mSize - desc->mDstOffset : 0);
    if (size == 0 || desc->mDstOffset > buffer->mSize || size > buffer->mSize - desc->mDstOffset) {
        kitLog(LL_ERROR, "kit: buffer update of %llu bytes at %llu outside a buffer of %llu bytes",
               static_cast<unsigned long long>(desc->mSize), static_cast<unsigned long long>(desc->mDstOffset),
               static_cast<unsigned long long>(buffer->mSize));
        return;
    }
    desc->mSize = size;
    if (IsHostWritable(buffer)) {
        desc->pMappedData = static_cast<uint8_t *>(buffer->pVk->memory.mapped) + desc->mDstOffset;
        return;
    }
    auto *staging = new KitStaging();
    if (!kitCreateStaging(buffer->pVk->pRenderer, size, staging)) {
        delete staging;
        return;
    }
    desc->pStaging = staging;
    desc->pMappedData = staging->memory.mapped;
}

void endUpdateResource(BufferUpdateDesc *desc, SyncToken *token)
{
    if (token)
        *token = 0;
    if (!desc || !desc->pStaging)
        return; /* host-visible: already in place */
    Request req;
    req.type = REQ_BUFFER_COPY;
    req.buffer = desc->pBuffer;
    req.dstOffset = desc->mDstOffset;
    req.size = desc->mSize;
    req.staging = *desc->pStaging;
    delete desc->pStaging;
    desc->pStaging = nullptr;
    desc->pMappedData = nullptr;
    SyncToken t = Submit(std::move(req));
    if (token)
        *token = t;
}

/* ---------------------------------------------------------------------------------- */
/* Textures                                                                            */

static bool EndsWithNoCase(const char *text, const char *suffix)
{
    size_t n = strlen(text), m = strlen(suffix);
    return n >= m && strcasecmp(text + n - m, suffix) == 0;
}

void addResource(TextureLoadDesc *desc, SyncToken *token)
{
    if (token)
        *token = 0;
    if (!desc || !desc->ppTexture)
        return;
    *desc->ppTexture = nullptr;
    KitLoader *loader = g_loader.load();
    if (!loader) {
        kitLog(LL_ERROR, "kit: texture requested without initResourceLoaderInterface");
        return;
    }
    Renderer *renderer = loader->renderer;
    if (desc->pDesc) {
        TextureDesc td = *desc->pDesc;
        td.mFlags |= desc->mCreationFlag;
        Texture *tex = kitCreateTexture(renderer, &td, false);
        if (!tex)
            return;
        kitObjectAdded(renderer, KIT_OBJ_TEXTURE);
        *desc->ppTexture = tex;
        SyncToken t = kitLoaderInitialTransition(tex, tex->pVk->restingLayout);
        if (token)
            *token = t;
        return;
    }
    if (!desc->pFileName || !desc->pFileName[0]) {
        kitLog(LL_ERROR, "kit: texture load with neither a description nor a file name");
        return;
    }
    TextureContainerType container = desc->mContainer;
    if (container == TEXTURE_CONTAINER_DEFAULT)
        container = EndsWithNoCase(desc->pFileName, ".dds") ? TEXTURE_CONTAINER_DDS : TEXTURE_CONTAINER_KTX;
    if (container != TEXTURE_CONTAINER_DDS) {
        kitLog(LL_ERROR, "kit: texture \"%s\": only DDS files are read (%s refused)", desc->pFileName,
               container == TEXTURE_CONTAINER_BASIS ? "Basis" : "KTX or unknown container");
        return;
    }
    Request req;
    req.type = REQ_TEXTURE_FILE;
    req.fileName = desc->pFileName;
    req.ppTexture = desc->ppTexture;
    req.flags = desc->mCreationFlag;
    SyncToken t = Submit(std::move(req));
    if (token)
        *token = t;
}

void removeResource(Texture *texture)
{
    if (!texture)
        return;
    WaitAll(g_loader.load());
    if (texture->pVk && texture->pVk->renderTarget) {
        kitLog(LL_ERROR, "kit: removeResource on a render target's texture refused; use removeRenderTarget");
        return;
    }
    kitObjectRemoved(texture->pVk->pRenderer, KIT_OBJ_TEXTURE);
    kitDestroyTexture(texture);
}

void beginUpdateResource(TextureUpdateDesc *desc)
{
    if (!desc)
        return;
    desc->pMappedData = nullptr;
    desc->pStaging = nullptr;
    Texture *tex = desc->pTexture;
    if (!tex) {
        kitLog(LL_ERROR, "kit: texture update without a texture");
        return;
    }
    if (desc->mMipLevel >= tex->mMipLevels || desc->mArrayLayer >= tex->mArraySize) {
        kitLog(LL_ERROR, "kit: texture update of mip %u layer %u outside a texture of %u mips and %u layers",
               desc->mMipLevel, desc->mArrayLayer, tex->mMipLevels, tex->mArraySize);
        return;
    }
    if (tex->mSampleCount > 1) {
        kitLog(LL_ERROR, "kit: multisampled textures cannot be updated");
        return;
    }
    Renderer *renderer = tex->pVk->pRenderer;
    uint32_t bw = getFormatBlockWidth(tex->mFormat), bh = getFormatBlockHeight(tex->mFormat);
    uint32_t bytes = getFormatBlockBytes(tex->mFormat);
    uint32_t w = kitMipSize(tex->mWidth, desc->mMipLevel), h = kitMipSize(tex->mHeight, desc->mMipLevel);
    uint32_t d = kitMipSize(tex->mDepth, desc->mMipLevel);
    uint32_t blocksWide = (w + bw - 1) / bw, rows = (h + bh - 1) / bh;
    /* Rows at the device's preferred pitch, kept a whole number of blocks. */
    uint32_t pitchAlign = renderer->pActiveGpuSettings->mUploadBufferTextureRowAlignment;
    uint32_t unit = std::lcm(pitchAlign, bytes);
    uint32_t stride = (blocksWide * bytes + unit - 1) / unit * unit;
    auto *staging = new KitStaging();
    if (!kitCreateStaging(renderer, static_cast<uint64_t>(stride) * rows * d, staging)) {
        delete staging;
        return;
    }
    staging->rowStride = stride;
    staging->rowLength = stride / bytes * bw;
    desc->pStaging = staging;
    desc->pMappedData = static_cast<uint8_t *>(staging->memory.mapped);
    desc->mDstRowStride = stride;
    desc->mRowCount = rows;
    desc->mDstSliceStride = stride * rows;
    desc->mDepth = d;
}

void endUpdateResource(TextureUpdateDesc *desc, SyncToken *token)
{
    if (token)
        *token = 0;
    if (!desc || !desc->pStaging)
        return;
    Request req;
    req.type = REQ_TEXTURE_COPY;
    req.texture = desc->pTexture;
    req.mip = desc->mMipLevel;
    req.layer = desc->mArrayLayer;
    req.staging = *desc->pStaging;
    delete desc->pStaging;
    desc->pStaging = nullptr;
    desc->pMappedData = nullptr;
    SyncToken t = Submit(std::move(req));
    if (token)
        *token = t;
}
