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
#include <unordered_map>
#include <unordered_set>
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

    /* What unwritten descriptor slots hold; alive while any descriptor set is. */
    std::mutex defaultsMutex;
    struct KitDescriptorDefaults *defaults = nullptr;
    uint32_t defaultsUsers = 0;

    std::atomic<uint32_t> presentCount{0}; /* presents so far: the capture hook's frame numbers */

    /* The driver's pipeline cache, kept in pipelineCachePath between runs (none when
     * the path is empty), and the digests of the shader files validated so far. */
    VkPipelineCache pipelineCache = VK_NULL_HANDLE;
    std::string pipelineCachePath;
    std::mutex validShadersMutex;
    std::unordered_set<uint64_t> validShaders;
    size_t validShadersLoaded = 0;            /* as many as the file held */
    std::atomic<uint32_t> pipelinesCreated{0}; /* since the start: the cache has news to keep */
    std::atomic<uint32_t> shaderValidations{0};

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

/* A shader program: its stage modules and every resource it declares. */
struct Shader {
    Renderer *pRenderer = nullptr;
    VkShaderModule modules[SHADER_STAGE_COUNT] = {};
    std::string fileNames[SHADER_STAGE_COUNT];
    std::vector<ShaderResource> resources; /* names point into `names` */
    std::vector<Format> storageFormats;    /* beside resources: a storage image's format */
    std::vector<ShaderVertexInput> vertexInputs;
    std::vector<std::vector<ShaderBlockMember>> members; /* beside resources */
    std::vector<std::unique_ptr<std::string>> names;       /* beside resources, then inputs */
    std::vector<std::unique_ptr<std::string>> memberNames;
    ShaderReflection reflection{};
};

/* One entry of a root signature's descriptor table; its position is the root index. */
struct KitDescriptorInfo {
    std::string name;
    uint32_t set = 0;
    uint32_t binding = 0;
    ShaderResourceKind kind = SHADER_RESOURCE_UNIFORM_BUFFER;
    TextureDimension dim = TEXTURE_DIM_UNDEFINED;
    uint32_t count = 1;
    uint32_t blockSize = 0;
    uint32_t stages = 0;
    bool dynamic = false;       /* "*_rootcbv": offset given at bind time */
    bool staticSampler = false; /* an immutable sampler of the layout */
    uint32_t storageFormat = 0; /* storage images: the shader's declared format (a kit Format) */
    uint32_t dynamicSlot = 0;   /* dynamic blocks: position among its set's dynamic offsets */
};

struct RootSignature {
    Renderer *pRenderer = nullptr;
    std::vector<KitDescriptorInfo> descriptors;
    std::unordered_map<std::string, uint32_t> byName;
    std::vector<uint32_t> perSet[DESCRIPTOR_UPDATE_FREQ_COUNT]; /* root indices, binding order */
    uint32_t dynamicCount[DESCRIPTOR_UPDATE_FREQ_COUNT] = {};
    VkDescriptorSetLayout layouts[DESCRIPTOR_UPDATE_FREQ_COUNT] = {};
    uint32_t setCount = 0; /* highest used set + 1 */
    VkPipelineLayout pipelineLayout = VK_NULL_HANDLE;
};

/* What a dynamic block of one set was last written with, to check bind-time offsets. */
struct KitDynamicBinding {
    uint64_t bufferSize = 0;
    uint64_t offset = 0;
    uint64_t range = 0;
};

struct DescriptorSet {
    Renderer *pRenderer = nullptr;
    RootSignature *pRootSignature = nullptr;
    uint32_t frequency = 0;
    VkDescriptorPool pool = VK_NULL_HANDLE;
    std::vector<VkDescriptorSet> sets;
    std::vector<KitDynamicBinding> dynamics; /* sets.size() x dynamicCount[frequency] */
};

struct Pipeline {
    Renderer *pRenderer = nullptr;
    VkPipeline pipeline = VK_NULL_HANDLE;
    uint32_t sampleCount = 1;
};

/* Fill for descriptor slots nobody wrote: every slot is defined from the start. */
struct KitDescriptorDefaults {
    Texture *white2D = nullptr;
    Texture *white3D = nullptr;
    Texture *white2DMS = nullptr; /* null when the device has no multisampled images */
    std::vector<std::pair<Format, Texture *>> storage; /* 1x1 storage images by format */
    Buffer *zeroBuffer = nullptr;
    Sampler *sampler = nullptr;
};

/* --- device.cpp --- */
/* The pipeline cache file (pipelinecache.cpp): opened after the device is made, saved
 * at exitRenderer (false when there is no file to keep or it could not be written). */
void kitPipelineCacheOpen(KitRendererVk *vk, const char *path);
bool kitPipelineCacheSave(KitRendererVk *vk);
/* Whether a shader file with this digest was validated in this run or one before it. */
bool kitShaderKnownValid(Renderer *renderer, uint64_t digest);
void kitShaderMarkValid(Renderer *renderer, uint64_t digest);
uint64_t kitHashBytes(const void *data, size_t size);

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
VkCompareOp kitCompareOpVk(CompareMode mode);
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
/* A buffer made outside the loader (the kit's own), zero-filled on the GPU; not counted
 * as a live object. */
Buffer *kitCreateZeroBuffer(Renderer *renderer, uint64_t size, uint32_t descriptors, const char *name);
void kitDestroyBuffer(Buffer *buffer);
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

/* --- descriptors.cpp --- */
/* Releases what is left of the descriptor defaults at exitRenderer. */
void kitReleaseDescriptorDefaults(Renderer *renderer);

/* --- swapchain.cpp --- */
/* The capture hook of queuePresent: writes the image as KIT_CAPTURE_DIR/frame_NNNNN.png
 * when KIT_CAPTURE_FRAMES lists the frame (every frame when it is unset). */
void kitCaptureOnPresent(Renderer *renderer, RenderTarget *image, uint32_t frameNumber);
/* Whether the capture hook writes presented frame `frameNumber`. */
bool kitCaptureWanted(uint32_t frameNumber);

/* --- swapchain_window.cpp --- */
/* A swap chain on a window's Vulkan surface; the surface is its own. */
struct KitWindowSwapChain;
/* Makes the surface and swap chain for the desc's window and wraps its images as render
 * targets (appended to `images`); null (logged) when the window cannot be presented to. */
KitWindowSwapChain *kitCreateWindowSwapChain(Renderer *renderer, const SwapChainDesc *desc,
                                             std::vector<RenderTarget *> *images, Format *format);
void kitDestroyWindowSwapChain(Renderer *renderer, KitWindowSwapChain *w, std::vector<RenderTarget *> *images);
/* The next image, or UINT32_MAX when the swap chain is out of date or failed. */
uint32_t kitWindowAcquire(Renderer *renderer, KitWindowSwapChain *w, Semaphore *signal, Fence *fence);
/* Presents `index` after the signalled ones of `waits`. */
PresentStatus kitWindowPresent(Renderer *renderer, KitWindowSwapChain *w, uint32_t index, Semaphore **waits,
                               uint32_t waitCount);

#define KIT_LOG_ERROR(...) kitLog(LL_ERROR, __VA_ARGS__)
#define KIT_LOG_WARNING(...) kitLog(LL_WARNING, __VA_ARGS__)
#define KIT_LOG_INFO(...) kitLog(LL_INFO, __VA_ARGS__)
#define KIT_LOG_DEBUG(...) kitLog(LL_DEBUG, __VA_ARGS__)
