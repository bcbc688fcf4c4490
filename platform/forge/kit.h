/*
 * kit.h -- the GPU rendering kit: a small Direct3D-style rendering interface over Vulkan.
 *
 * The renderer creates everything through add/remove pairs and records frames into
 * command lists: renderer and queue, command pools and lists, fences and semaphores,
 * swap chains, render targets, samplers, buffers and textures (through the resource
 * loader), shaders, root signatures, descriptor sets and pipelines. Every handle is a
 * stable heap object that lives until its remove call, so callers may sort or key by
 * its address.
 *
 * Conventions kept from the Direct3D-style interface the renderer is written for:
 *  - clip space y up, viewports and scissors in pixels from the top-left (the kit flips
 *    the viewport), clockwise or counter-clockwise front faces as the pipeline says;
 *  - descriptor sets numbered by update frequency (0 none .. 3 per draw), entries
 *    addressed by the shader's names;
 *  - resource states moved by explicit barriers; render targets bound with load actions.
 *
 * Failures (zero sizes, unknown formats, missing files, out of memory) log one line and
 * leave the output handle null; no half-made object is ever returned. Calls taking a
 * null handle do nothing.
 *
 * Environment:
 *  KIT_VALIDATION=1         Vulkan validation and debug names; errors are logged and counted;
 *                           every shader file is validated as it loads (otherwise only
 *                           one not validated before, see RendererDesc's pipeline cache)
 *  KIT_GPU_INDEX=n          use the n-th physical device instead of the best one
 *  KIT_VRAM_BYTES=n         the dedicated video memory the renderer settings report
 *  KIT_UNIFORM_ALIGNMENT=n  the uniform-buffer alignment reported (a power of two, at
 *                           least the device's)
 *  KIT_LOADER_SYNC=1        the resource loader runs requests inline, without a thread
 *  KIT_OFFSCREEN=1          swap chains are offscreen images even with a window
 *  KIT_CAPTURE_DIR, KIT_CAPTURE_FRAMES=1,10   presented frames written as PNG
 *                           (kitCaptureNextPresent: the next one, to a named file)
 *
 * Threads: every add/remove and the loader may be called from any thread; one command
 * list is recorded by one thread at a time. The queue is guarded by the kit.
 *
 * Platform services: the host table of os.h (files, loader thread, log, timer); Vulkan.
 */
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "platform/forge/os.h"

/* ---------------------------------------------------------------------------------- */
/* Formats                                                                             */
/* ---------------------------------------------------------------------------------- */

/* Image and vertex formats by the kit's names. The numbers 219 and up are fixed: the
 * film player passes planar layouts by number. Planar formats are never created as
 * images; they only name a layout with its plane count. */
enum class Format : uint32_t {
    UNDEFINED = 0,
    R8_UNORM = 1,
    R8G8_UNORM = 2,
    R8G8B8A8_UNORM = 3,
    R8G8B8A8_SRGB = 4,
    B8G8R8A8_UNORM = 5,
    B8G8R8A8_SRGB = 6,
    R8G8B8A8_UINT = 7,
    R16_UNORM = 8,
    R16G16_UNORM = 9,
    R16G16B16A16_UNORM = 10,
    R16_SFLOAT = 11,
    R16G16_SFLOAT = 12,
    R16G16B16A16_SFLOAT = 13,
    R32_UINT = 14,
    R32_SFLOAT = 15,
    R32G32_SFLOAT = 16,
    R32G32B32_SFLOAT = 17,
    R32G32B32A32_SFLOAT = 18,
    R10G10B10A2_UNORM = 19, /* red in the low bits */
    B10G11R11_UFLOAT = 20,
    D16_UNORM = 21,
    D32_SFLOAT = 22,
    D24_UNORM_S8_UINT = 23,
    D32_SFLOAT_S8_UINT = 24,
    BC1_RGBA_UNORM = 25,
    BC1_RGBA_SRGB = 26,
    BC2_UNORM = 27,
    BC2_SRGB = 28,
    BC3_UNORM = 29,
    BC3_SRGB = 30,
    BC4_UNORM = 31,
    BC5_UNORM = 32,
    BC7_UNORM = 33,
    BC7_SRGB = 34,

    /* Planar YUV layouts: 8-bit, then the 10-, 12- and 16-bit families. */
    G8_B8_R8_3PLANE_420_UNORM = 219,
    G8_B8R8_2PLANE_420_UNORM = 220,
    G8_B8_R8_3PLANE_422_UNORM = 221,
    G8_B8R8_2PLANE_422_UNORM = 222,
    G8_B8_R8_3PLANE_444_UNORM = 223,
    G10X6_B10X6_R10X6_3PLANE_420_UNORM = 224,
    G10X6_B10X6_R10X6_3PLANE_422_UNORM = 225,
    G10X6_B10X6_R10X6_3PLANE_444_UNORM = 226,
    G10X6_B10X6R10X6_2PLANE_420_UNORM = 227,
    G10X6_B10X6R10X6_2PLANE_422_UNORM = 228,
    G12X4_B12X4_R12X4_3PLANE_420_UNORM = 229,
    G12X4_B12X4_R12X4_3PLANE_422_UNORM = 230,
    G12X4_B12X4_R12X4_3PLANE_444_UNORM = 231,
    G12X4_B12X4R12X4_2PLANE_420_UNORM = 232,
    G12X4_B12X4R12X4_2PLANE_422_UNORM = 233,
    G16_B16_R16_3PLANE_420_UNORM = 234,
    G16_B16_R16_3PLANE_422_UNORM = 235,
    G16_B16_R16_3PLANE_444_UNORM = 236,
    G16_B16R16_2PLANE_420_UNORM = 237,
    G16_B16R16_2PLANE_422_UNORM = 238,
};

/* The kit's name of a format ("R8G8B8A8_SRGB"); "UNDEFINED" for unknown codes. */
const char *getFormatName(Format format);
/* Whether the code is one the kit knows. */
bool isFormatKnown(Format format);
/* Whether the kit's name ends in "_SRGB". */
bool isFormatSrgb(Format format);
bool isFormatDepth(Format format);
bool isFormatCompressed(Format format);
/* Bytes per block (per texel for uncompressed formats), and block width/height
 * (4 for BC, 1 otherwise). 0 for planar and unknown formats. */
uint32_t getFormatBlockBytes(Format format);
uint32_t getFormatBlockWidth(Format format);
uint32_t getFormatBlockHeight(Format format);
/* Planes: 1 for every code except the planar layouts 219-238. */
uint32_t getFormatPlaneCount(Format format);

/* ---------------------------------------------------------------------------------- */
/* Enums                                                                               */
/* ---------------------------------------------------------------------------------- */

typedef enum ResourceState {
    RESOURCE_STATE_UNDEFINED = 0,
    RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER = 0x1,
    RESOURCE_STATE_INDEX_BUFFER = 0x2,
    RESOURCE_STATE_RENDER_TARGET = 0x4,
    RESOURCE_STATE_UNORDERED_ACCESS = 0x8,
    RESOURCE_STATE_DEPTH_WRITE = 0x10,
    RESOURCE_STATE_DEPTH_READ = 0x20,
    RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE = 0x40,
    RESOURCE_STATE_PIXEL_SHADER_RESOURCE = 0x80,
    RESOURCE_STATE_SHADER_RESOURCE = 0x40 | 0x80,
    RESOURCE_STATE_COPY_DEST = 0x400,
    RESOURCE_STATE_COPY_SOURCE = 0x800,
    RESOURCE_STATE_GENERIC_READ = 0x1 | 0x2 | 0x40 | 0x80 | 0x800,
    RESOURCE_STATE_PRESENT = 0x4000,
    RESOURCE_STATE_COMMON = 0x8000,
} ResourceState;

typedef enum LoadActionType {
    LOAD_ACTION_DONTCARE = 0,
    LOAD_ACTION_LOAD = 1,
    LOAD_ACTION_CLEAR = 2,
} LoadActionType;

/* What a resource can be bound as (bits). */
typedef enum DescriptorType {
    DESCRIPTOR_TYPE_UNDEFINED = 0,
    DESCRIPTOR_TYPE_SAMPLER = 0x01,
    DESCRIPTOR_TYPE_TEXTURE = 0x02,           /* sampled image */
    DESCRIPTOR_TYPE_RW_TEXTURE = 0x04,        /* storage image */
    DESCRIPTOR_TYPE_BUFFER = 0x08,            /* read-only storage buffer */
    DESCRIPTOR_TYPE_BUFFER_RAW = 0x18,        /* read-only buffer of 4-byte elements */
    DESCRIPTOR_TYPE_RW_BUFFER = 0x20,
    DESCRIPTOR_TYPE_UNIFORM_BUFFER = 0x40,
    DESCRIPTOR_TYPE_ROOT_CONSTANT = 0x80,     /* not supported; the kit has no push constants */
    DESCRIPTOR_TYPE_VERTEX_BUFFER = 0x100,
    DESCRIPTOR_TYPE_INDEX_BUFFER = 0x200,
    DESCRIPTOR_TYPE_INDIRECT_BUFFER = 0x400,
    DESCRIPTOR_TYPE_TEXTURE_CUBE = 0x800 | 0x02,
    DESCRIPTOR_TYPE_RENDER_TARGET_MIP_SLICES = 0x1000,
    DESCRIPTOR_TYPE_RENDER_TARGET_ARRAY_SLICES = 0x2000,
} DescriptorType;

/* Descriptor-set numbers. */
typedef enum DescriptorUpdateFrequency {
    DESCRIPTOR_UPDATE_FREQ_NONE = 0,
    DESCRIPTOR_UPDATE_FREQ_PER_FRAME = 1,
    DESCRIPTOR_UPDATE_FREQ_PER_BATCH = 2,
    DESCRIPTOR_UPDATE_FREQ_PER_DRAW = 3,
    DESCRIPTOR_UPDATE_FREQ_COUNT = 4,
} DescriptorUpdateFrequency;

typedef enum ResourceMemoryUsage {
    RESOURCE_MEMORY_USAGE_UNKNOWN = 0,
    RESOURCE_MEMORY_USAGE_GPU_ONLY = 1,
    RESOURCE_MEMORY_USAGE_CPU_ONLY = 2,
    RESOURCE_MEMORY_USAGE_CPU_TO_GPU = 3,
    RESOURCE_MEMORY_USAGE_GPU_TO_CPU = 4,
} ResourceMemoryUsage;

typedef enum BufferCreationFlags {
    BUFFER_CREATION_FLAG_NONE = 0,
    BUFFER_CREATION_FLAG_OWN_MEMORY_BIT = 0x1,     /* dedicated allocation */
    BUFFER_CREATION_FLAG_PERSISTENT_MAP_BIT = 0x2, /* pCpuMappedAddress stays valid */
} BufferCreationFlags;

typedef enum TextureCreationFlags {
    TEXTURE_CREATION_FLAG_NONE = 0,
    TEXTURE_CREATION_FLAG_OWN_MEMORY_BIT = 0x1,
    TEXTURE_CREATION_FLAG_SRGB = 0x2,
} TextureCreationFlags;

typedef enum SampleCount {
    SAMPLE_COUNT_1 = 1,
    SAMPLE_COUNT_2 = 2,
    SAMPLE_COUNT_4 = 4,
    SAMPLE_COUNT_8 = 8,
    SAMPLE_COUNT_16 = 16,
} SampleCount;

typedef enum FilterType {
    FILTER_NEAREST = 0,
    FILTER_LINEAR = 1,
} FilterType;

typedef enum MipMapMode {
    MIPMAP_MODE_NEAREST = 0,
    MIPMAP_MODE_LINEAR = 1,
} MipMapMode;

typedef enum AddressMode {
    ADDRESS_MODE_MIRROR = 0,
    ADDRESS_MODE_REPEAT = 1,
    ADDRESS_MODE_CLAMP_TO_EDGE = 2,
    ADDRESS_MODE_CLAMP_TO_BORDER = 3,
} AddressMode;

typedef enum CompareMode {
    CMP_NEVER = 0,
    CMP_LESS = 1,
    CMP_EQUAL = 2,
    CMP_LEQUAL = 3,
    CMP_GREATER = 4,
    CMP_NOTEQUAL = 5,
    CMP_GEQUAL = 6,
    CMP_ALWAYS = 7,
} CompareMode;

typedef enum StencilOp {
    STENCIL_OP_KEEP = 0,
    STENCIL_OP_SET_ZERO = 1,
    STENCIL_OP_REPLACE = 2,
    STENCIL_OP_INVERT = 3,
    STENCIL_OP_INCR = 4,
    STENCIL_OP_DECR = 5,
    STENCIL_OP_INCR_SAT = 6,
    STENCIL_OP_DECR_SAT = 7,
} StencilOp;

typedef enum BlendConstant {
    BC_ZERO = 0,
    BC_ONE = 1,
    BC_SRC_COLOR = 2,
    BC_ONE_MINUS_SRC_COLOR = 3,
    BC_DST_COLOR = 4,
    BC_ONE_MINUS_DST_COLOR = 5,
    BC_SRC_ALPHA = 6,
    BC_ONE_MINUS_SRC_ALPHA = 7,
    BC_DST_ALPHA = 8,
    BC_ONE_MINUS_DST_ALPHA = 9,
    BC_SRC_ALPHA_SATURATE = 10,
    BC_BLEND_FACTOR = 11,
    BC_ONE_MINUS_BLEND_FACTOR = 12,
} BlendConstant;

/* Blend operations; 1 is subtract (source minus destination). */
typedef enum BlendMode {
    BM_ADD = 0,
    BM_SUBTRACT = 1,
    BM_REVERSE_SUBTRACT = 2,
    BM_MIN = 3,
    BM_MAX = 4,
} BlendMode;

typedef enum ColorMask {
    COLOR_MASK_NONE = 0,
    COLOR_MASK_RED = 0x1,
    COLOR_MASK_GREEN = 0x2,
    COLOR_MASK_BLUE = 0x4,
    COLOR_MASK_ALPHA = 0x8,
    COLOR_MASK_ALL = 0xF,
} ColorMask;

typedef enum BlendStateTargets {
    BLEND_STATE_TARGET_0 = 0x1,
    BLEND_STATE_TARGET_ALL = 0xFF,
} BlendStateTargets;

typedef enum CullMode {
    CULL_MODE_NONE = 0,
    CULL_MODE_BACK = 1,
    CULL_MODE_FRONT = 2,
} CullMode;

/* Front faces as seen on screen; 0 (the default) is counter-clockwise. */
typedef enum FrontFace {
    FRONT_FACE_CCW = 0,
    FRONT_FACE_CW = 1,
} FrontFace;

typedef enum FillMode {
    FILL_MODE_SOLID = 0,
    FILL_MODE_WIREFRAME = 1,
} FillMode;

typedef enum PrimitiveTopology {
    PRIMITIVE_TOPO_TRI_LIST = 0,
    PRIMITIVE_TOPO_TRI_STRIP = 1,
    PRIMITIVE_TOPO_LINE_LIST = 2,
    PRIMITIVE_TOPO_LINE_STRIP = 3,
    PRIMITIVE_TOPO_POINT_LIST = 4,
} PrimitiveTopology;

typedef enum IndexType {
    INDEX_TYPE_UINT32 = 0,
    INDEX_TYPE_UINT16 = 1,
} IndexType;

typedef enum VertexAttribRate {
    VERTEX_ATTRIB_RATE_VERTEX = 0,
    VERTEX_ATTRIB_RATE_INSTANCE = 1,
} VertexAttribRate;

typedef enum FenceStatus {
    FENCE_STATUS_COMPLETE = 0,
    FENCE_STATUS_INCOMPLETE = 1,
    FENCE_STATUS_NOTSUBMITTED = 2,
} FenceStatus;

typedef enum QueueType {
    QUEUE_TYPE_GRAPHICS = 0,
    QUEUE_TYPE_TRANSFER = 1,
    QUEUE_TYPE_COMPUTE = 2,
} QueueType;

typedef enum QueueFlag {
    QUEUE_FLAG_NONE = 0,
    QUEUE_FLAG_DISABLE_GPU_TIMEOUT = 0x1,
} QueueFlag;

typedef enum QueuePriority {
    QUEUE_PRIORITY_NORMAL = 0,
    QUEUE_PRIORITY_HIGH = 1,
} QueuePriority;

typedef enum PresentStatus {
    PRESENT_STATUS_SUCCESS = 0,
    PRESENT_STATUS_OUT_OF_DATE = -1,
    PRESENT_STATUS_FAILED = -2,
} PresentStatus;

typedef enum TextureContainerType {
    TEXTURE_CONTAINER_DEFAULT = 0, /* by the file's extension */
    TEXTURE_CONTAINER_DDS = 1,
    TEXTURE_CONTAINER_KTX = 2,  /* refused with a log line */
    TEXTURE_CONTAINER_BASIS = 3, /* refused with a log line */
} TextureContainerType;

typedef enum ShaderStage {
    SHADER_STAGE_VERT = 0,
    SHADER_STAGE_FRAG = 1,
    SHADER_STAGE_COUNT = 2,
} ShaderStage;

typedef enum PipelineType {
    PIPELINE_TYPE_UNDEFINED = 0,
    PIPELINE_TYPE_GRAPHICS = 1,
    PIPELINE_TYPE_COMPUTE = 2, /* refused: the kit has no compute */
} PipelineType;

/* Kinds of native window handle. */
typedef enum WindowHandleType {
    WINDOW_HANDLE_TYPE_UNKNOWN = 0, /* none: swap chains are offscreen */
    WINDOW_HANDLE_TYPE_WIN32 = 1,   /* not on this platform: offscreen, logged */
    WINDOW_HANDLE_TYPE_XLIB = 2,    /* X11 display and window, SDL window beside them */
    WINDOW_HANDLE_TYPE_WAYLAND = 3,
} WindowHandleType;

/* Reflected resource kinds. */
typedef enum ShaderResourceKind {
    SHADER_RESOURCE_UNIFORM_BUFFER = 0,
    SHADER_RESOURCE_STORAGE_BUFFER = 1,
    SHADER_RESOURCE_TEXTURE = 2,
    SHADER_RESOURCE_SAMPLER = 3,
    SHADER_RESOURCE_RW_TEXTURE = 4,
} ShaderResourceKind;

typedef enum TextureDimension {
    TEXTURE_DIM_UNDEFINED = 0,
    TEXTURE_DIM_2D = 1,
    TEXTURE_DIM_2DMS = 2,
    TEXTURE_DIM_3D = 3,
    TEXTURE_DIM_CUBE = 4,
} TextureDimension;

/* ---------------------------------------------------------------------------------- */
/* Handles (stable heap objects) and their readable fields                              */
/* ---------------------------------------------------------------------------------- */

struct Renderer;
struct Queue;
struct CmdPool;
struct Cmd;
struct Fence;
struct Semaphore;
struct SwapChain;
struct RenderTarget;
struct Texture;
struct Buffer;
struct Sampler;
struct Shader;
struct RootSignature;
struct DescriptorSet;
struct Pipeline;

struct KitRendererVk;
struct KitTextureVk;
struct KitBufferVk;

typedef union ClearValue {
    struct {
        float r, g, b, a;
    };
    struct {
        float depth;
        uint32_t stencil;
    };
} ClearValue;

/* What the renderer reports of the device, after the environment overrides. */
typedef struct GPUSettings {
    uint32_t mUniformBufferAlignment;  /* minimum uniform offset alignment, a power of two */
    uint32_t mUploadBufferTextureRowAlignment;
    uint32_t mUploadBufferTextureAlignment;
    uint32_t mMaxUniformBufferRange;
    uint32_t mMaxTextureSize;         /* the largest width or height of a 2-D texture */
    uint64_t mVRAM;                   /* dedicated video memory in bytes */
    uint32_t mMaxSampleCount;         /* the highest colour sample count supported */
    uint32_t mSampleCountMask;        /* bit n: 2^n samples supported */
    bool mTimestampQueries;
    float mTimestampPeriodNs;
    char mGpuName[256];
} GPUSettings;

struct Renderer {
    GPUSettings *pActiveGpuSettings; /* points into the object */
    const char *pName;
    KitRendererVk *pVk;
};

struct Texture {
    uint32_t mWidth;
    uint32_t mHeight;
    uint32_t mDepth;
    uint32_t mArraySize;
    uint32_t mMipLevels;
    uint32_t mSampleCount;
    Format mFormat;
    uint32_t mDescriptors; /* DescriptorType bits */
    KitTextureVk *pVk;
};

struct RenderTarget {
    Texture *pTexture; /* the target as a texture */
    uint32_t mWidth;
    uint32_t mHeight;
    uint32_t mDepth;
    uint32_t mArraySize;
    uint32_t mMipLevels;
    uint32_t mSampleCount; /* the real count, after clamping */
    Format mFormat;
    ClearValue mClearValue;
    uint32_t mDescriptors;
    char mName[64];
};

struct Buffer {
    void *pCpuMappedAddress; /* persistent mapping, else null */
    uint64_t mSize;
    ResourceMemoryUsage mMemoryUsage;
    uint32_t mDescriptors;
    KitBufferVk *pVk;
};

struct SwapChain {
    RenderTarget **ppRenderTargets;
    uint32_t mImageCount;
    bool mEnableVsync;
    Format mFormat;
    uint32_t mSampleCountRequested; /* kept for the game's resize check */
    bool mOffscreen;
};

/* ---------------------------------------------------------------------------------- */
/* Renderer                                                                            */
/* ---------------------------------------------------------------------------------- */

/* All zero selects the defaults. */
typedef struct RendererDesc {
    uint32_t mFlags;
    bool mEnableValidation; /* as KIT_VALIDATION=1 */
    uint32_t mGpuIndex;     /* 0: the best device (or KIT_GPU_INDEX); n: device n - 1 */
    /* A file that keeps the driver's pipeline cache and the validated shaders between
     * runs (read at the start, written at exitRenderer); none kept when null. A damaged
     * or foreign file is logged and ignored. */
    const char *pPipelineCachePath;
} RendererDesc;

/* Loads the machine's Vulkan drivers on a thread of its own and holds them loaded (an
 * instance of its own, its devices listed) until kitEndDriverWarmUp: every later call
 * that would load them (a window library's check of the surface extensions, then
 * initRenderer) then finds them loaded, and the loading overlaps whatever the caller
 * does meanwhile. Nothing is logged; a machine without a driver just loads nothing. Once
 * per warm-up; a second call while one is held does nothing. */
void kitBeginDriverWarmUp(void);
/* Waits for the warm-up thread and lets go of its instance (the drivers stay loaded as
 * long as a renderer's instance holds them). Safe without a warm-up. A program that
 * began a warm-up ends it before it exits, on every way out: during the exit the drivers
 * tear down their own state, and a thread still inside one may never get out (the wait
 * here is for the drivers' start-up alone, well under a second on a software driver). */
void kitEndDriverWarmUp(void);

/* Starts the kit: instance, device, queue family. *ppRenderer is null on failure
 * (logged). The OS hooks must be installed first. */
void initRenderer(const char *appName, const RendererDesc *desc, Renderer **ppRenderer);
/* Ends the kit; logs objects and device memory still alive. */
void exitRenderer(Renderer *renderer);

/* Validation errors and warnings the debug messenger has seen since start (all
 * renderers); tests assert zero errors. */
uint32_t kitValidationErrorCount(void);
/* Shader files this renderer has validated since its start (tests: a known file is not
 * validated twice without KIT_VALIDATION). */
uint32_t kitShaderValidationCount(Renderer *renderer);
uint32_t kitValidationWarningCount(void);

/* Live device-memory statistics. */
typedef struct MemoryStats {
    uint64_t liveBytes;       /* bytes handed out to resources */
    uint64_t liveAllocations; /* resources holding memory */
    uint64_t blockBytes;      /* device memory allocated in blocks and dedicated allocations */
    uint64_t blockCount;
} MemoryStats;
MemoryStats getMemoryStats(Renderer *renderer);

/* ---------------------------------------------------------------------------------- */
/* Queues, command pools and lists, fences, semaphores                                  */
/* ---------------------------------------------------------------------------------- */

typedef struct QueueDesc {
    QueueType mType;
    QueueFlag mFlag;
    QueuePriority mPriority;
    uint32_t mNodeIndex;
} QueueDesc;

void addQueue(Renderer *renderer, const QueueDesc *desc, Queue **ppQueue);
void removeQueue(Renderer *renderer, Queue *queue);
/* Waits until the queue has finished everything submitted (under the queue lock). */
void waitQueueIdle(Queue *queue);

typedef struct CmdPoolDesc {
    Queue *pQueue;
    bool mTransient;
} CmdPoolDesc;

void addCmdPool(Renderer *renderer, const CmdPoolDesc *desc, CmdPool **ppPool);
void removeCmdPool(Renderer *renderer, CmdPool *pool);
/* Resets every list of the pool; the caller has waited for their fences. */
void resetCmdPool(Renderer *renderer, CmdPool *pool);

typedef struct CmdDesc {
    CmdPool *pPool;
    bool mSecondary; /* refused: the kit records primary lists only */
    const char *pName;
} CmdDesc;

void addCmd(Renderer *renderer, const CmdDesc *desc, Cmd **ppCmd);
void removeCmd(Renderer *renderer, Cmd *cmd);
void beginCmd(Cmd *cmd);
void endCmd(Cmd *cmd);

void addFence(Renderer *renderer, Fence **ppFence);
void removeFence(Renderer *renderer, Fence *fence);
/* NOTSUBMITTED for a fence no submission has signalled yet. */
void getFenceStatus(Renderer *renderer, Fence *fence, FenceStatus *status);
/* Waits for every submitted fence; fences never submitted are skipped. */
void waitForFences(Renderer *renderer, uint32_t fenceCount, Fence **ppFences);

void addSemaphore(Renderer *renderer, Semaphore **ppSemaphore);
void removeSemaphore(Renderer *renderer, Semaphore *semaphore);

typedef struct QueueSubmitDesc {
    Cmd **ppCmds;
    uint32_t mCmdCount;
    Fence *pSignalFence;                /* reset before use */
    Semaphore **ppWaitSemaphores;       /* only those actually signalled are waited on */
    uint32_t mWaitSemaphoreCount;
    Semaphore **ppSignalSemaphores;
    uint32_t mSignalSemaphoreCount;
    bool mSubmitDone;
} QueueSubmitDesc;

void queueSubmit(Queue *queue, const QueueSubmitDesc *desc);

typedef struct QueuePresentDesc {
    SwapChain *pSwapChain;
    Semaphore **ppWaitSemaphores;
    uint32_t mWaitSemaphoreCount;
    uint32_t mIndex; /* UINT32_MAX (no image) is skipped with a log line */
    bool mSubmitDone;
} QueuePresentDesc;

/* Presents, calls the host's present hook and the capture hook; errors are returned
 * and logged. */
PresentStatus queuePresent(Queue *queue, const QueuePresentDesc *desc);
/* The next frame presented on any swap chain is written as a PNG to path (as the capture
 * hook writes frames), whatever its number: a test's look at a chosen moment. Null or ""
 * takes a pending request back. */
void kitCaptureNextPresent(const char *path);

/* ---------------------------------------------------------------------------------- */
/* Swap chains                                                                         */
/* ---------------------------------------------------------------------------------- */

typedef struct WindowHandle {
    WindowHandleType type;
    void *window;        /* Win32: the window; X11: unused */
    void *display;       /* X11 Display*, Wayland wl_display* */
    uint64_t xlibWindow; /* X11 Window */
    void *surface;       /* Wayland wl_surface* */
    void *sdlWindow;     /* SDL_Window* created with SDL_WINDOW_VULKAN, when there is one */
} WindowHandle;

typedef struct SwapChainDesc {
    WindowHandle mWindowHandle;
    Queue **ppPresentQueues;
    uint32_t mPresentQueueCount;
    uint32_t mImageCount;
    uint32_t mWidth;
    uint32_t mHeight;
    Format mColorFormat;
    ClearValue mColorClearValue;
    bool mEnableVsync;
    bool mUseFlipSwapEffect; /* ignored */
    uint32_t mSampleCount;   /* the requested count, kept in the swap chain */
} SwapChainDesc;

uint32_t getRecommendedSwapchainImageCount(Renderer *renderer, const WindowHandle *window);
/* B8G8R8A8_UNORM unless sRGB is asked for; HDR is ignored. */
Format getRecommendedSwapchainFormat(bool hdr, bool srgb);
void addSwapChain(Renderer *renderer, const SwapChainDesc *desc, SwapChain **ppSwapChain);
void removeSwapChain(Renderer *renderer, SwapChain *swapChain);
/* Writes the image index, UINT32_MAX when the swap chain is out of date (recreate it).
 * The semaphore is signalled when an image was acquired. */
void acquireNextImage(Renderer *renderer, SwapChain *swapChain, Semaphore *signal, Fence *fence,
                      uint32_t *pImageIndex);

/* ---------------------------------------------------------------------------------- */
/* Render targets, samplers                                                            */
/* ---------------------------------------------------------------------------------- */

typedef struct RenderTargetDesc {
    const char *pName;
    uint32_t mWidth;
    uint32_t mHeight;
    uint32_t mDepth;     /* 0 counts as 1 */
    uint32_t mArraySize; /* 0 counts as 1 */
    uint32_t mMipLevels; /* 0 counts as 1 */
    uint32_t mSampleCount; /* clamped to the device, one warning */
    uint32_t mSampleQuality;
    Format mFormat;
    ResourceState mStartState;
    ClearValue mClearValue;
    uint32_t mDescriptors; /* DescriptorType bits: TEXTURE, RW_TEXTURE */
    uint32_t mFlags;       /* TextureCreationFlags */
} RenderTargetDesc;

void addRenderTarget(Renderer *renderer, const RenderTargetDesc *desc, RenderTarget **ppRenderTarget);
void removeRenderTarget(Renderer *renderer, RenderTarget *renderTarget);

typedef struct SamplerDesc {
    FilterType mMinFilter;
    FilterType mMagFilter;
    MipMapMode mMipMapMode;
    AddressMode mAddressU;
    AddressMode mAddressV;
    AddressMode mAddressW;
    float mMipLodBias;
    float mMaxAnisotropy; /* 0 or 1: off */
    CompareMode mCompareFunc; /* CMP_NEVER: no comparison */
} SamplerDesc;

void addSampler(Renderer *renderer, const SamplerDesc *desc, Sampler **ppSampler);
void removeSampler(Renderer *renderer, Sampler *sampler);

/* ---------------------------------------------------------------------------------- */
/* Buffers and textures, through the resource loader                                   */
/* ---------------------------------------------------------------------------------- */

typedef struct BufferDesc {
    uint64_t mSize;
    ResourceMemoryUsage mMemoryUsage;
    uint32_t mFlags;       /* BufferCreationFlags */
    uint32_t mDescriptors; /* DescriptorType bits */
    Format mFormat;        /* typed read-only buffers */
    uint64_t mFirstElement;
    uint64_t mElementCount;
    uint64_t mStructStride; /* 16 for structured read-only buffers */
    ResourceState mStartState;
    const char *pName;
} BufferDesc;

typedef struct TextureDesc {
    uint32_t mWidth;
    uint32_t mHeight;
    uint32_t mDepth;     /* > 1: a 3-D texture */
    uint32_t mArraySize; /* 0 counts as 1 */
    uint32_t mMipLevels; /* 0 counts as 1 */
    uint32_t mSampleCount; /* 0 counts as 1 */
    uint32_t mSampleQuality;
    Format mFormat;
    ClearValue mClearValue;
    ResourceState mStartState;
    uint32_t mDescriptors; /* DescriptorType bits */
    uint32_t mFlags;       /* TextureCreationFlags */
    const char *pName;
} TextureDesc;

typedef uint64_t SyncToken;

typedef struct ResourceLoaderDesc {
    uint64_t mBufferSize;  /* unused: staging memory is sub-allocated */
    uint32_t mBufferCount; /* unused */
    bool mSingleThreaded;  /* as KIT_LOADER_SYNC=1 */
} ResourceLoaderDesc;

/* Starts the loader for the renderer (its thread through the host's thread hooks).
 * Null desc: defaults. */
void initResourceLoaderInterface(Renderer *renderer, const ResourceLoaderDesc *desc = nullptr);
/* Finishes every pending request, then stops the loader. */
void exitResourceLoaderInterface(Renderer *renderer);

typedef struct BufferLoadDesc {
    Buffer **ppBuffer;
    const void *pData; /* mDesc.mSize bytes, or null */
    BufferDesc mDesc;
    bool mForceReset;  /* zero-fill when there is no data */
} BufferLoadDesc;

typedef struct TextureLoadDesc {
    Texture **ppTexture;
    TextureDesc *pDesc;   /* a blank texture; or null with a file */
    const char *pFileName; /* opened through RD_TEXTURES */
    TextureContainerType mContainer;
    uint32_t mCreationFlag; /* TextureCreationFlags */
} TextureLoadDesc;

/* Creates the resource at once (the handle is usable for descriptor updates); the
 * upload completes on the loader. A file texture is made when the token completes:
 * until then *ppTexture is null; it stays null (logged) when the file is missing,
 * unreadable or not a texture. token may be null. */
void addResource(BufferLoadDesc *desc, SyncToken *token);
void addResource(TextureLoadDesc *desc, SyncToken *token);
void removeResource(Buffer *buffer);
void removeResource(Texture *texture);

typedef struct KitStaging KitStaging;

typedef struct BufferUpdateDesc {
    Buffer *pBuffer;
    uint64_t mDstOffset;
    uint64_t mSize; /* 0: to the end of the buffer */
    /* out */
    void *pMappedData;
    KitStaging *pStaging; /* internal */
} BufferUpdateDesc;

typedef struct TextureUpdateDesc {
    Texture *pTexture;
    uint32_t mMipLevel;
    uint32_t mArrayLayer;
    uint32_t mSrcRowStride; /* information only: the caller copies */
    /* out */
    uint8_t *pMappedData;
    uint32_t mDstRowStride;   /* bytes between rows (block rows for BC formats) */
    uint32_t mRowCount;       /* rows (block rows) per depth slice */
    uint32_t mDstSliceStride; /* bytes between depth slices */
    uint32_t mDepth;          /* depth slices of this mip */
    KitStaging *pStaging;     /* internal */
} TextureUpdateDesc;

/* Opens an update: pMappedData receives the memory to write (the buffer's own mapping
 * for host-visible buffers, else staging). Null on failure (logged). */
void beginUpdateResource(BufferUpdateDesc *desc);
void beginUpdateResource(TextureUpdateDesc *desc);
/* Closes it: the staging copy is queued on the loader. token may be null. */
void endUpdateResource(BufferUpdateDesc *desc, SyncToken *token);
void endUpdateResource(TextureUpdateDesc *desc, SyncToken *token);

bool isTokenCompleted(const SyncToken *token);
void waitForToken(const SyncToken *token);
/* Returns when every request made so far is on the GPU; at once in threadless mode
 * (requests there complete inline). */
void waitForAllResourceLoads(void);
/* The latest token handed out. */
SyncToken getLastTokenEmitted(void);

/* ---------------------------------------------------------------------------------- */
/* Shaders and reflection                                                              */
/* ---------------------------------------------------------------------------------- */

typedef struct ShaderStageLoadDesc {
    const char *pFileName; /* SPIR-V through RD_SHADER_BINARIES, by exact name */
} ShaderStageLoadDesc;

typedef struct ShaderLoadDesc {
    ShaderStageLoadDesc mStages[SHADER_STAGE_COUNT];
} ShaderLoadDesc;

/* A top-level member of a uniform block, as the shader lays it out (std140). */
typedef struct ShaderBlockMember {
    const char *name;
    uint32_t offset;
    uint32_t size; /* declared size; arrays count every element */
} ShaderBlockMember;

typedef struct ShaderResource {
    const char *name; /* block name for buffers, variable name otherwise */
    uint32_t set;
    uint32_t binding;
    ShaderResourceKind kind;
    TextureDimension dim;
    uint32_t arraySize;
    uint32_t blockSize; /* declared size of uniform blocks; 0 otherwise */
    uint32_t stages;    /* bit per ShaderStage */
    /* Uniform blocks: their members in declaration order, so a caller can hold its
     * struct's offsets against the shader's; none for other kinds. */
    const ShaderBlockMember *pMembers;
    uint32_t mMemberCount;
} ShaderResource;

typedef struct ShaderVertexInput {
    uint32_t location;
    uint32_t components; /* 1-4 */
    const char *name;
} ShaderVertexInput;

typedef struct ShaderReflection {
    const ShaderResource *pResources;
    uint32_t mResourceCount;
    const ShaderVertexInput *pVertexInputs;
    uint32_t mVertexInputCount;
} ShaderReflection;

void addShader(Renderer *renderer, const ShaderLoadDesc *desc, Shader **ppShader);
void removeShader(Renderer *renderer, Shader *shader);
/* Every declared resource of both stages, merged by name. Null for a null shader. */
const ShaderReflection *getShaderReflection(const Shader *shader);

/* ---------------------------------------------------------------------------------- */
/* Root signatures and descriptor sets                                                 */
/* ---------------------------------------------------------------------------------- */

/* The size the C++ side declares for a constant block; a reflected size that differs
 * refuses the root signature. */
typedef struct ShaderBlockSize {
    const char *pName;
    uint32_t mSize;
} ShaderBlockSize;

typedef struct RootSignatureDesc {
    Shader **ppShaders;
    uint32_t mShaderCount;
    const char **ppStaticSamplerNames;
    Sampler **ppStaticSamplers;
    uint32_t mStaticSamplerCount;
    const ShaderBlockSize *pBlockSizes;
    uint32_t mBlockSizeCount;
} RootSignatureDesc;

/* Merges the programs' resources by name (set = update frequency; blocks named
 * "*_rootcbv" become dynamic uniform buffers); null when two programs disagree. */
void addRootSignature(Renderer *renderer, const RootSignatureDesc *desc, RootSignature **ppRootSignature);
void removeRootSignature(Renderer *renderer, RootSignature *rootSignature);
/* The root index of a name, KIT_INVALID_INDEX (logged) when not found. */
#define KIT_INVALID_INDEX UINT32_MAX
uint32_t getDescriptorIndexFromName(const RootSignature *rootSignature, const char *name);

typedef struct DescriptorSetDesc {
    RootSignature *pRootSignature;
    DescriptorUpdateFrequency mUpdateFrequency;
    uint32_t mMaxSets;
} DescriptorSetDesc;

/* Its own pool; every slot pre-filled (white texture, default sampler, zero buffer,
 * 1x1 storage image). */
void addDescriptorSet(Renderer *renderer, const DescriptorSetDesc *desc, DescriptorSet **ppDescriptorSet);
void removeDescriptorSet(Renderer *renderer, DescriptorSet *descriptorSet);

typedef struct DescriptorData {
    const char *pName; /* or null: mIndex is the root index */
    uint32_t mIndex;
    uint32_t mCount;   /* array elements; 0 counts as 1 */
    uint32_t mArrayOffset;
    /* one of: */
    Texture **ppTextures;
    Sampler **ppSamplers;
    Buffer **ppBuffers;
    /* buffer ranges per element (null: the whole buffer; a dynamic block: its stride) */
    const uint64_t *pRanges;
    const uint64_t *pOffsets;
    /* storage images: the mip level bound */
    uint32_t mUAVMipSlice;
    bool mBindMipChain;
} DescriptorData;

/* Writes entries of set index; unknown names are logged and skipped. */
void updateDescriptorSet(Renderer *renderer, uint32_t index, DescriptorSet *set, uint32_t count,
                         const DescriptorData *params);

/* A dynamic uniform buffer's offset for one bind. */
typedef struct DescriptorDataRange {
    uint32_t mIndex; /* root index */
    uint32_t mOffset;
    uint32_t mSize;
} DescriptorDataRange;

void cmdBindDescriptorSet(Cmd *cmd, uint32_t index, DescriptorSet *set);
void cmdBindDescriptorSetWithRootCbvs(Cmd *cmd, uint32_t index, DescriptorSet *set, uint32_t count,
                                      const DescriptorDataRange *params);

/* ---------------------------------------------------------------------------------- */
/* Pipelines                                                                           */
/* ---------------------------------------------------------------------------------- */

#define KIT_MAX_VERTEX_ATTRIBS 16
#define KIT_MAX_VERTEX_BINDINGS 4
#define KIT_MAX_RENDER_TARGETS 8

typedef struct VertexAttrib {
    Format mFormat;
    uint32_t mBinding;
    uint32_t mLocation;
    uint32_t mOffset;
    VertexAttribRate mRate;
} VertexAttrib;

typedef struct VertexBinding {
    uint32_t mStride;
    VertexAttribRate mRate;
} VertexBinding;

typedef struct VertexLayout {
    uint32_t mBindingCount;
    VertexBinding mBindings[KIT_MAX_VERTEX_BINDINGS];
    uint32_t mAttribCount;
    VertexAttrib mAttribs[KIT_MAX_VERTEX_ATTRIBS];
} VertexLayout;

typedef struct BlendStateDesc {
    BlendConstant mSrcFactors[KIT_MAX_RENDER_TARGETS];
    BlendConstant mDstFactors[KIT_MAX_RENDER_TARGETS];
    BlendConstant mSrcAlphaFactors[KIT_MAX_RENDER_TARGETS];
    BlendConstant mDstAlphaFactors[KIT_MAX_RENDER_TARGETS];
    BlendMode mBlendModes[KIT_MAX_RENDER_TARGETS];
    BlendMode mBlendAlphaModes[KIT_MAX_RENDER_TARGETS];
    uint32_t mColorWriteMasks[KIT_MAX_RENDER_TARGETS]; /* ColorMask bits */
    uint32_t mRenderTargetMask;                        /* BlendStateTargets */
    bool mAlphaToCoverage;
    bool mIndependentBlend; /* false: target 0's state applies to all */
} BlendStateDesc;

typedef struct DepthStateDesc {
    bool mDepthTest;
    bool mDepthWrite;
    CompareMode mDepthFunc;
    bool mStencilTest;
    uint8_t mStencilReadMask;
    uint8_t mStencilWriteMask;
    CompareMode mStencilFrontFunc;
    StencilOp mStencilFrontFail;
    StencilOp mDepthFrontFail;
    StencilOp mStencilFrontPass;
    CompareMode mStencilBackFunc;
    StencilOp mStencilBackFail;
    StencilOp mDepthBackFail;
    StencilOp mStencilBackPass;
} DepthStateDesc;

typedef struct RasterizerStateDesc {
    CullMode mCullMode;
    int32_t mDepthBias;
    float mSlopeScaledDepthBias;
    FillMode mFillMode;
    FrontFace mFrontFace;
    bool mMultiSample;
    bool mScissor; /* scissors always apply; kept for callers */
    bool mDepthClampEnable;
} RasterizerStateDesc;

typedef struct GraphicsPipelineDesc {
    Shader *pShaderProgram;
    RootSignature *pRootSignature;
    const VertexLayout *pVertexLayout;           /* null: no vertex buffer */
    const BlendStateDesc *pBlendState;           /* null: no blending */
    const DepthStateDesc *pDepthState;           /* null: no depth test or write */
    const RasterizerStateDesc *pRasterizerState; /* null: no culling, solid, CCW front */
    const Format *pColorFormats;
    uint32_t mRenderTargetCount;
    uint32_t mSampleCount; /* clamped like render targets */
    uint32_t mSampleQuality;
    Format mDepthStencilFormat; /* UNDEFINED: none */
    PrimitiveTopology mPrimitiveTopo;
} GraphicsPipelineDesc;

typedef struct PipelineDesc {
    PipelineType mType;
    GraphicsPipelineDesc mGraphicsDesc;
    const char *pName;
} PipelineDesc;

void addPipeline(Renderer *renderer, const PipelineDesc *desc, Pipeline **ppPipeline);
/* Makes count pipelines at once, on several threads; ppPipelines[i] is as addPipeline
 * would leave it for descs[i] (null and logged on failure). *(ours)* */
void addPipelines(Renderer *renderer, uint32_t count, const PipelineDesc *descs, Pipeline **ppPipelines);
void removePipeline(Renderer *renderer, Pipeline *pipeline);

/* ---------------------------------------------------------------------------------- */
/* Command recording                                                                   */
/* ---------------------------------------------------------------------------------- */

typedef struct BindRenderTargetDesc {
    RenderTarget *pRenderTarget;
    LoadActionType mLoadAction;
    ClearValue mClearValue;     /* used when mOverrideClearValue */
    bool mOverrideClearValue;   /* else the target's own clear value */
    bool mUseMipSlice;          /* else all mips (mip 0 rendered) */
    uint32_t mMipSlice;
    bool mUseArraySlice;
    uint32_t mArraySlice;
} BindRenderTargetDesc;

typedef struct BindDepthTargetDesc {
    RenderTarget *pDepthStencil;
    LoadActionType mLoadAction;
    LoadActionType mLoadActionStencil;
    ClearValue mClearValue;
    bool mOverrideClearValue;
    bool mUseMipSlice;
    uint32_t mMipSlice;
} BindDepthTargetDesc;

typedef struct BindRenderTargetsDesc {
    uint32_t mRenderTargetCount;
    BindRenderTargetDesc mRenderTargets[KIT_MAX_RENDER_TARGETS];
    BindDepthTargetDesc mDepthStencil;
} BindRenderTargetsDesc;

/* Begins rendering into the targets (ending any open scope); null or all-empty unbinds.
 * Also sets a viewport and scissor over the whole first target. */
void cmdBindRenderTargets(Cmd *cmd, const BindRenderTargetsDesc *desc);
/* Viewport in pixels from the top-left, y down; zero sizes become 1x1 (logged). */
void cmdSetViewport(Cmd *cmd, float x, float y, float width, float height, float minDepth, float maxDepth);
/* Cut to the bound targets' area (outside a scope: to 2^30), so wrapped or oversized
 * rectangles stay valid. */
void cmdSetScissor(Cmd *cmd, uint32_t x, uint32_t y, uint32_t width, uint32_t height);
void cmdBindPipeline(Cmd *cmd, Pipeline *pipeline);
void cmdBindVertexBuffer(Cmd *cmd, uint32_t bufferCount, Buffer **ppBuffers, const uint32_t *pStrides,
                         const uint64_t *pOffsets);
void cmdBindIndexBuffer(Cmd *cmd, Buffer *buffer, IndexType indexType, uint64_t offset);
void cmdDraw(Cmd *cmd, uint32_t vertexCount, uint32_t firstVertex);
void cmdDrawInstanced(Cmd *cmd, uint32_t vertexCount, uint32_t firstVertex, uint32_t instanceCount,
                      uint32_t firstInstance);
void cmdDrawIndexed(Cmd *cmd, uint32_t indexCount, uint32_t firstIndex, uint32_t firstVertex);

typedef struct BufferBarrier {
    Buffer *pBuffer;
    ResourceState mCurrentState;
    ResourceState mNewState;
} BufferBarrier;

typedef struct TextureBarrier {
    Texture *pTexture;
    ResourceState mCurrentState;
    ResourceState mNewState;
    bool mSubresourceBarrier; /* only mMipLevel / mArrayLayer */
    uint32_t mMipLevel;
    uint32_t mArrayLayer;
} TextureBarrier;

typedef struct RenderTargetBarrier {
    RenderTarget *pRenderTarget;
    ResourceState mCurrentState;
    ResourceState mNewState;
    bool mSubresourceBarrier;
    uint32_t mMipLevel;
    uint32_t mArrayLayer;
} RenderTargetBarrier;

/* Moves resources between states (image layouts). A barrier inside an open render-target
 * scope is logged as an error and the scope is ended first. */
void cmdResourceBarrier(Cmd *cmd, uint32_t bufferBarrierCount, const BufferBarrier *bufferBarriers,
                        uint32_t textureBarrierCount, const TextureBarrier *textureBarriers,
                        uint32_t rtBarrierCount, const RenderTargetBarrier *rtBarriers);

void cmdBeginDebugMarker(Cmd *cmd, float r, float g, float b, const char *name);
void cmdEndDebugMarker(Cmd *cmd);

/* ---------------------------------------------------------------------------------- */
/* GPU profiler                                                                        */
/* ---------------------------------------------------------------------------------- */

typedef uint32_t ProfileToken;
#define PROFILE_TOKEN_INVALID UINT32_MAX

void initGpuProfilers(void);
void exitGpuProfilers(void);
/* A profiler of timestamp queries on the queue; PROFILE_TOKEN_INVALID when the device
 * has no timestamps. */
ProfileToken addGpuProfiler(Renderer *renderer, Queue *queue, const char *name);
void removeGpuProfiler(ProfileToken profiler);
/* Brackets one frame's queries on its command list. Results are read when an average
 * is asked for, of the frames finished by then, never stalling; frames nobody asks
 * about within two frames are not read at all. */
void cmdBeginGpuFrameProfile(Cmd *cmd, ProfileToken profiler);
void cmdEndGpuFrameProfile(Cmd *cmd, ProfileToken profiler);
void cmdBeginGpuTimestampQuery(Cmd *cmd, ProfileToken profiler, const char *name);
void cmdEndGpuTimestampQuery(Cmd *cmd, ProfileToken profiler);
/* The running average of the named query in milliseconds, with the frames finished
 * since the last ask read in; 0 when never measured. Each ask asks the driver. */
float getGpuProfileAvgTime(ProfileToken profiler, const char *name);

/* ---------------------------------------------------------------------------------- */
/* Readback and capture (for tests and tools)                                          */
/* ---------------------------------------------------------------------------------- */

/* Reads mip `mip` of a render target in `state` (it is left in that state) as tightly
 * packed rows: BGRA swizzled to RGBA, R32_SFLOAT as its float bytes, multisampled
 * targets resolved first. False (logged) on failure. */
bool readbackRenderTarget(Renderer *renderer, RenderTarget *renderTarget, ResourceState state,
                          std::vector<uint8_t> *out, uint32_t mip = 0);
/* The same for a texture: every depth slice of one mip and layer, rows tightly packed
 * (block rows for BC formats), bytes as stored. */
bool readbackTexture(Renderer *renderer, Texture *texture, ResourceState state, std::vector<uint8_t> *out,
                     uint32_t mip = 0, uint32_t layer = 0);
/* Reads bytes of a buffer (any memory usage). */
bool readbackBuffer(Renderer *renderer, Buffer *buffer, uint64_t offset, uint64_t size, void *out);
/* Writes mip 0 of a render target as an RGBA PNG (R32_SFLOAT scaled to grey); opaque
 * writes every alpha as 255, as a presented frame is seen. */
bool captureRenderTargetPng(Renderer *renderer, RenderTarget *renderTarget, ResourceState state,
                            const char *path, bool opaque = false);
/* Writes tightly packed RGBA8 pixels as a PNG. */
bool kitWritePng(const char *path, uint32_t width, uint32_t height, const uint8_t *rgba);
