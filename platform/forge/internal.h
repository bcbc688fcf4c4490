/*
 * internal.h -- the Vulkan side of the kit's objects, shared by its source files only.
 */
#pragma once

#include <vulkan/vulkan.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/forge/kit.h"
#include "platform/forge/memory.h"

struct KitLoader;

/* Counts of live objects, for the leak report at exitRenderer. */
enum KitObjectKind {
    KIT_OBJ_QUEUE,
    KIT_OBJ_CMD_POOL,
    KIT_OBJ_CMD,
    KIT_OBJ_FENCE,
    KIT_OBJ_SEMAPHORE,
    KIT_OBJ_SWAP_CHAIN,
    KIT_OBJ_RENDER_TARGET,
    KIT_OBJ_TEXTURE,
    KIT_OBJ_BUFFER,
    KIT_OBJ_SAMPLER,
    KIT_OBJ_SHADER,
    KIT_OBJ_ROOT_SIGNATURE,
    KIT_OBJ_DESCRIPTOR_SET,
    KIT_OBJ_PIPELINE,
    KIT_OBJ_COUNT
};

class KitVkMemoryBackend : public kitmem::Backend {
public:
    VkDevice device = VK_NULL_HANDLE;
    std::vector<VkMemoryPropertyFlags> typeFlags;
    bool allocate(uint32_t memoryType, uint64_t size, uint64_t *memory, void **mapped) override;
    void release(uint32_t memoryType, uint64_t memory, void *mapped) override;
};

struct KitRendererVk {
    VkInstance instance = VK_NULL_HANDLE;
    VkDebugUtilsMessengerEXT messenger = VK_NULL_HANDLE;
    VkPhysicalDevice physicalDevice = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE;
    uint32_t queueFamily = 0;
    VkQueue queue = VK_NULL_HANDLE;
    std::mutex queueMutex; /* submit, present, wait-idle, the loader's submits */
    VkPhysicalDeviceProperties properties{};
    VkPhysicalDeviceMemoryProperties memoryProperties{};
    bool validation = false;
    bool debugUtils = false;
    bool swapchainExtension = false;
    std::vector<std::string> instanceExtensions;
    GPUSettings settings{};
    std::string name;

    KitVkMemoryBackend memoryBackend;
    std::unique_ptr<kitmem::SubAllocator> allocator;

    KitLoader *loader = nullptr;
    std::atomic<int> liveObjects[KIT_OBJ_COUNT];
    std::atomic<bool> sampleClampWarned{false};

    PFN_vkSetDebugUtilsObjectNameEXT setObjectName = nullptr;
    PFN_vkCmdBeginDebugUtilsLabelEXT cmdBeginLabel = nullptr;
    PFN_vkCmdEndDebugUtilsLabelEXT cmdEndLabel = nullptr;
};

struct Queue {
    Renderer *pRenderer;
    QueueType mType;
};

struct CmdPool {
    Renderer *pRenderer;
    Queue *pQueue;
    VkCommandPool pool;
};

struct Cmd {
    Renderer *pRenderer;
    CmdPool *pPool;
    VkCommandBuffer cmd;
    bool recording;
    bool renderingOpen;        /* inside vkCmdBeginRendering */
    uint32_t boundWidth;       /* of the bound targets, for the default viewport */
    uint32_t boundHeight;
};

struct Fence {
    Renderer *pRenderer;
    VkFence fence;
    bool submitted; /* a submission has signalled (or will signal) it */
};

/* Binary semaphores in a small ring: each signal takes the next one, so a semaphore is
 * never signalled again while a present may still be waiting on its previous use. */
constexpr uint32_t kSemaphoreRing = 3;
struct Semaphore {
    Renderer *pRenderer;
    VkSemaphore ring[kSemaphoreRing];
    uint32_t current;
    bool signalled; /* current one has a pending signal nobody has waited on */
};

struct KitTextureVk {
    Renderer *pRenderer = nullptr;
    VkImage image = VK_NULL_HANDLE;
    bool ownsImage = true; /* swap-chain images belong to the swap chain */
    kitmem::Allocation memory;
    VkFormat format = VK_FORMAT_UNDEFINED;
    VkImageAspectFlags aspect = 0;
    VkImageType type = VK_IMAGE_TYPE_2D;
    VkImageLayout restingLayout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL; /* after uploads */
    VkImageView sampledView = VK_NULL_HANDLE;       /* every mip */
    std::vector<VkImageView> mipViews;             /* one mip each: attachments */
    std::vector<VkImageView> storageViews;         /* one mip each: storage images */
    RenderTarget *renderTarget = nullptr;          /* the owning target, if any */
};

struct KitBufferVk {
    Renderer *pRenderer = nullptr;
    VkBuffer buffer = VK_NULL_HANDLE;
    kitmem::Allocation memory;
};

struct Sampler {
    Renderer *pRenderer;
    VkSampler sampler;
};

/* Staging memory of an open update. */
struct KitStaging {
    VkBuffer buffer = VK_NULL_HANDLE;
    kitmem::Allocation memory;
    uint64_t size = 0;
    /* texture updates */
    uint32_t rowLength = 0; /* texels per row, for bufferRowLength */
    uint32_t rowStride = 0;
};

/* --- device.cpp --- */
void kitObjectAdded(Renderer *renderer, KitObjectKind kind);
void kitObjectRemoved(Renderer *renderer, KitObjectKind kind);
void kitSetName(Renderer *renderer, VkObjectType type, uint64_t handle, const char *name);
/* The memory type for a usage among the allowed bits; UINT32_MAX when none fits. */
uint32_t kitFindMemoryType(Renderer *renderer, uint32_t typeBits, ResourceMemoryUsage usage);
/* Clamps a sample count to the highest supported one not above it (0 -> 1); warns once. */
uint32_t kitClampSampleCount(Renderer *renderer, uint32_t requested);
/* Runs one recording on a fresh command list, submits it under the queue lock and waits. */
bool kitSubmitOnce(Renderer *renderer, const std::function<void(VkCommandBuffer)> &record);
bool kitEnvFlag(const char *name);

/* --- format.cpp --- */
VkFormat kitToVkFormat(Format format);
bool kitFormatHasStencil(Format format);
/* Formats that can back an image (not planar, not unknown). */
bool kitIsImageFormat(Format format);

/* --- resources.cpp --- */
VkImageLayout kitStateToLayout(ResourceState state, bool depth);
VkAccessFlags kitStateToAccess(ResourceState state);
VkPipelineStageFlags kitStateToStage(ResourceState state);
/* Records an image layout change for mip range [mip, mip + mipCount) of every layer. */
void kitImageBarrier(VkCommandBuffer cmd, KitTextureVk *tex, VkImageLayout from, VkImageLayout to,
                     VkAccessFlags srcAccess, VkAccessFlags dstAccess, VkPipelineStageFlags srcStage,
                     VkPipelineStageFlags dstStage, uint32_t mip, uint32_t mipCount);
/* Creates a texture object with its image and views (not yet transitioned). */
Texture *kitCreateTexture(Renderer *renderer, const TextureDesc *desc, bool renderTarget);
void kitDestroyTexture(Texture *texture);
bool kitCreateStaging(Renderer *renderer, uint64_t size, KitStaging *out);
void kitDestroyStaging(Renderer *renderer, KitStaging *staging);
/* The size of mip `mip` along one axis. */
inline uint32_t kitMipSize(uint32_t size, uint32_t mip)
{
    uint32_t s = size >> mip;
    return s ? s : 1;
}

/* --- loader.cpp --- */
/* Records the first layout change of a new texture on the loader; returns its token. */
SyncToken kitLoaderInitialTransition(Texture *texture, VkImageLayout to);
void kitLoaderShutdownAll(Renderer *renderer);

/* --- dds.cpp --- */
/* A parsed texture file: its description and the bytes of every mip, slice by slice,
 * rows tightly packed (block rows for BC formats). */
struct KitImageData {
    TextureDesc desc{};
    std::vector<std::vector<uint8_t>> mips; /* per mip (layers x depth slices) */
};
/* Parses a DDS file in memory; false (logged) when it is not one the kit takes. */
bool kitParseDds(const uint8_t *data, size_t size, const char *name, KitImageData *out);

#define KIT_LOG_ERROR(...) kitLog(LL_ERROR, __VA_ARGS__)
#define KIT_LOG_WARNING(...) kitLog(LL_WARNING, __VA_ARGS__)
#define KIT_LOG_INFO(...) kitLog(LL_INFO, __VA_ARGS__)
#define KIT_LOG_DEBUG(...) kitLog(LL_DEBUG, __VA_ARGS__)
