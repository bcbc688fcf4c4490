/*
 * device.cpp -- instance, device, queue, command pools and lists, fences, semaphores,
 * submission and the renderer settings.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <mutex>
#include <thread>

#include "platform/forge/internal.h"

namespace {

std::atomic<uint32_t> g_validationErrors{0};
std::atomic<uint32_t> g_validationWarnings{0};

const char *const kObjectNames[KIT_OBJ_COUNT] = {
    "queue",      "command pool",   "command list",   "fence",    "semaphore",
    "swap chain", "render target",  "texture",        "buffer",   "sampler",
    "shader",     "root signature", "descriptor set", "pipeline",
};

VKAPI_ATTR VkBool32 VKAPI_CALL DebugCallback(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                             VkDebugUtilsMessageTypeFlagsEXT, const VkDebugUtilsMessengerCallbackDataEXT *data,
                                             void *)
{
    const char *message = data && data->pMessage ? data->pMessage : "";
    if (severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT) {
        g_validationErrors++;
        kitLog(LL_ERROR, "kit: validation: %s", message);
    } else if (severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT) {
        g_validationWarnings++;
        kitLog(LL_WARNING, "kit: validation: %s", message);
    }
    return VK_FALSE;
}

bool HasLayer(const char *name)
{
    uint32_t count = 0;
    vkEnumerateInstanceLayerProperties(&count, nullptr);
    std::vector<VkLayerProperties> layers(count);
    vkEnumerateInstanceLayerProperties(&count, layers.data());
    for (const VkLayerProperties &l : layers)
        if (strcmp(l.layerName, name) == 0)
            return true;
    return false;
}

int DeviceRank(VkPhysicalDeviceType type)
{
    switch (type) {
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU: return 4;
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU: return 3;
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU: return 2;
    case VK_PHYSICAL_DEVICE_TYPE_CPU: return 1;
    default: return 0;
    }
}

/* A device the kit can use: Vulkan 1.3 with dynamic rendering and a graphics queue. */
bool DeviceUsable(VkPhysicalDevice device, uint32_t *family)
{
    VkPhysicalDeviceProperties props;
    vkGetPhysicalDeviceProperties(device, &props);
    if (props.apiVersion < VK_API_VERSION_1_3)
        return false;
    VkPhysicalDeviceVulkan13Features f13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
    VkPhysicalDeviceFeatures2 f2{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2, &f13, {}};
    vkGetPhysicalDeviceFeatures2(device, &f2);
    if (!f13.dynamicRendering)
        return false;
    uint32_t count = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(device, &count, nullptr);
    std::vector<VkQueueFamilyProperties> families(count);
    vkGetPhysicalDeviceQueueFamilyProperties(device, &count, families.data());
    for (uint32_t i = 0; i < count; ++i) {
        if (families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) {
            *family = i;
            return true;
        }
    }
    return false;
}

bool IsPowerOfTwo(uint64_t v)
{
    return v && !(v & (v - 1));
}

uint64_t EnvNumber(const char *name, bool *present)
{
    const char *text = getenv(name);
    *present = false;
    if (!text || !*text)
        return 0;
    char *end = nullptr;
    unsigned long long value = strtoull(text, &end, 10);
    if (!end || *end != '\0') {
        kitLog(LL_WARNING, "kit: %s=\"%s\" is not a number; ignored", name, text);
        return 0;
    }
    *present = true;
    return value;
}

void DestroyVk(KitRendererVk *vk)
{
    vk->allocator.reset();
    if (vk->pipelineCache)
        vkDestroyPipelineCache(vk->device, vk->pipelineCache, nullptr);
    if (vk->device)
        vkDestroyDevice(vk->device, nullptr);
    if (vk->messenger) {
        auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
            vkGetInstanceProcAddr(vk->instance, "vkDestroyDebugUtilsMessengerEXT"));
        if (destroy)
            destroy(vk->instance, vk->messenger, nullptr);
    }
    if (vk->instance)
        vkDestroyInstance(vk->instance, nullptr);
    delete vk;
}

} // namespace

/* ---------------------------------------------------------------------------------- */

bool KitVkMemoryBackend::allocate(uint32_t memoryType, uint64_t size, uint64_t *memory, void **mapped)
{
    VkMemoryAllocateInfo info{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    info.allocationSize = size;
    info.memoryTypeIndex = memoryType;
    VkDeviceMemory mem = VK_NULL_HANDLE;
    if (vkAllocateMemory(device, &info, nullptr, &mem) != VK_SUCCESS)
        return false;
    *mapped = nullptr;
    if (memoryType < typeFlags.size() && (typeFlags[memoryType] & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT)) {
        if (vkMapMemory(device, mem, 0, VK_WHOLE_SIZE, 0, mapped) != VK_SUCCESS) {
            vkFreeMemory(device, mem, nullptr);
            return false;
        }
    }
    *memory = reinterpret_cast<uint64_t>(mem);
    return true;
}

void KitVkMemoryBackend::release(uint32_t, uint64_t memory, void *mapped)
{
    VkDeviceMemory mem = reinterpret_cast<VkDeviceMemory>(memory);
    if (mapped)
        vkUnmapMemory(device, mem);
    vkFreeMemory(device, mem, nullptr);
}

bool kitEnvFlag(const char *name)
{
    const char *text = getenv(name);
    return text && text[0] == '1' && text[1] == '\0';
}

uint32_t kitShaderValidationCount(Renderer *renderer)
{
    return renderer ? renderer->pVk->shaderValidations.load() : 0;
}

uint32_t kitValidationErrorCount(void)
{
    return g_validationErrors.load();
}

uint32_t kitValidationWarningCount(void)
{
    return g_validationWarnings.load();
}

void kitObjectAdded(Renderer *renderer, KitObjectKind kind)
{
    renderer->pVk->liveObjects[kind]++;
}

void kitObjectRemoved(Renderer *renderer, KitObjectKind kind)
{
    renderer->pVk->liveObjects[kind]--;
}

void kitSetName(Renderer *renderer, VkObjectType type, uint64_t handle, const char *name)
{
    KitRendererVk *vk = renderer->pVk;
    if (!vk->setObjectName || !name || !name[0])
        return;
    VkDebugUtilsObjectNameInfoEXT info{VK_STRUCTURE_TYPE_DEBUG_UTILS_OBJECT_NAME_INFO_EXT};
    info.objectType = type;
    info.objectHandle = handle;
    info.pObjectName = name;
    vk->setObjectName(vk->device, &info);
}

uint32_t kitFindMemoryType(Renderer *renderer, uint32_t typeBits, ResourceMemoryUsage usage)
{
    const VkPhysicalDeviceMemoryProperties &mp = renderer->pVk->memoryProperties;
    VkMemoryPropertyFlags required = 0, preferred = 0, avoided = 0;
    switch (usage) {
    case RESOURCE_MEMORY_USAGE_CPU_TO_GPU:
        required = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
        preferred = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
        break;
    case RESOURCE_MEMORY_USAGE_CPU_ONLY:
        required = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
        avoided = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
        break;
    case RESOURCE_MEMORY_USAGE_GPU_TO_CPU:
        required = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
        preferred = VK_MEMORY_PROPERTY_HOST_CACHED_BIT;
        break;
    case RESOURCE_MEMORY_USAGE_GPU_ONLY:
    default:
        preferred = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
        avoided = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
        break;
    }
    uint32_t best = UINT32_MAX;
    int bestScore = -1;
    for (uint32_t i = 0; i < mp.memoryTypeCount; ++i) {
        if (!(typeBits & (1u << i)))
            continue;
        VkMemoryPropertyFlags f = mp.memoryTypes[i].propertyFlags;
        if ((f & required) != required)
            continue;
        int score = 1 + ((f & preferred) == preferred && preferred ? 2 : 0) + ((f & avoided) ? 0 : 1);
        if (score > bestScore) {
            bestScore = score;
            best = i;
        }
    }
    return best;
}

uint32_t kitClampSampleCount(Renderer *renderer, uint32_t requested)
{
    uint32_t mask = renderer->pActiveGpuSettings->mSampleCountMask;
    uint32_t result = 1;
    for (uint32_t c = 1; c <= 64 && c <= (requested ? requested : 1); c <<= 1)
        if (mask & c)
            result = c;
    if (result != requested && !renderer->pVk->sampleClampWarned.exchange(true))
        kitLog(LL_WARNING, "kit: %u samples requested; the device takes %u (further requests clamp silently)",
               requested, result);
    return result;
}

/* ---------------------------------------------------------------------------------- */

void initRenderer(const char *appName, const RendererDesc *desc, Renderer **ppRenderer)
{
    *ppRenderer = nullptr;
    if (!kitGetOsHooks()) {
        kitLog(LL_ERROR, "kit: initRenderer without OS hooks installed");
        return;
    }
    RendererDesc defaults{};
    if (!desc)
        desc = &defaults;

    auto *vk = new KitRendererVk();
    for (auto &c : vk->liveObjects)
        c = 0;
    vk->name = appName ? appName : "kit";
    vk->validation = desc->mEnableValidation || kitEnvFlag("KIT_VALIDATION");

    /* Instance: surface extensions that exist, debug utils and validation on request. */
    uint32_t extCount = 0;
    vkEnumerateInstanceExtensionProperties(nullptr, &extCount, nullptr);
    std::vector<VkExtensionProperties> exts(extCount);
    vkEnumerateInstanceExtensionProperties(nullptr, &extCount, exts.data());
    auto hasExt = [&](const char *n) {
        for (auto &e : exts)
            if (strcmp(e.extensionName, n) == 0)
                return true;
        return false;
    };
    std::vector<const char *> enabled;
    for (const char *n : {"VK_KHR_surface", "VK_KHR_xlib_surface", "VK_KHR_xcb_surface", "VK_KHR_wayland_surface"})
        if (hasExt(n)) {
            enabled.push_back(n);
            vk->instanceExtensions.push_back(n);
        }
    std::vector<const char *> layers;
    if (vk->validation) {
        if (HasLayer("VK_LAYER_KHRONOS_validation"))
            layers.push_back("VK_LAYER_KHRONOS_validation");
        else
            kitLog(LL_WARNING, "kit: KIT_VALIDATION=1 but the validation layer is not installed");
        if (hasExt(VK_EXT_DEBUG_UTILS_EXTENSION_NAME)) {
            enabled.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
            vk->debugUtils = true;
        }
    }
    VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
    app.pApplicationName = vk->name.c_str();
    app.pEngineName = "kit";
    app.apiVersion = VK_API_VERSION_1_3;
    VkDebugUtilsMessengerCreateInfoEXT messengerInfo{VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
    messengerInfo.messageSeverity =
        VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
    messengerInfo.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT |
                                VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                                VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT;
    messengerInfo.pfnUserCallback = DebugCallback;
    VkInstanceCreateInfo ici{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    ici.pApplicationInfo = &app;
    ici.enabledExtensionCount = static_cast<uint32_t>(enabled.size());
    ici.ppEnabledExtensionNames = enabled.data();
    ici.enabledLayerCount = static_cast<uint32_t>(layers.size());
    ici.ppEnabledLayerNames = layers.data();
    if (vk->debugUtils)
        ici.pNext = &messengerInfo; /* also covers instance creation itself */
    VkResult r = vkCreateInstance(&ici, nullptr, &vk->instance);
    if (r != VK_SUCCESS) {
        kitLog(LL_ERROR, "kit: no Vulkan instance (error %d)", static_cast<int>(r));
        DestroyVk(vk);
        return;
    }
    if (vk->debugUtils) {
        auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
            vkGetInstanceProcAddr(vk->instance, "vkCreateDebugUtilsMessengerEXT"));
        if (create)
            create(vk->instance, &messengerInfo, nullptr, &vk->messenger);
        vk->setObjectName = reinterpret_cast<PFN_vkSetDebugUtilsObjectNameEXT>(
            vkGetInstanceProcAddr(vk->instance, "vkSetDebugUtilsObjectNameEXT"));
        vk->cmdBeginLabel = reinterpret_cast<PFN_vkCmdBeginDebugUtilsLabelEXT>(
            vkGetInstanceProcAddr(vk->instance, "vkCmdBeginDebugUtilsLabelEXT"));
        vk->cmdEndLabel = reinterpret_cast<PFN_vkCmdEndDebugUtilsLabelEXT>(
            vkGetInstanceProcAddr(vk->instance, "vkCmdEndDebugUtilsLabelEXT"));
    }

    /* Device: discrete > integrated > virtual > CPU, or the one asked for. */
    uint32_t devCount = 0;
    vkEnumeratePhysicalDevices(vk->instance, &devCount, nullptr);
    std::vector<VkPhysicalDevice> devices(devCount);
    vkEnumeratePhysicalDevices(vk->instance, &devCount, devices.data());
    bool envIndexSet = false;
    uint64_t wanted = EnvNumber("KIT_GPU_INDEX", &envIndexSet);
    if (desc->mGpuIndex) {
        envIndexSet = true;
        wanted = desc->mGpuIndex - 1;
    }
    int bestRank = -1;
    for (uint32_t i = 0; i < devCount; ++i) {
        uint32_t family = 0;
        if (!DeviceUsable(devices[i], &family))
            continue;
        VkPhysicalDeviceProperties props;
        vkGetPhysicalDeviceProperties(devices[i], &props);
        int rank = DeviceRank(props.deviceType);
        if (envIndexSet && i == wanted)
            rank = 100;
        if (rank > bestRank) {
            bestRank = rank;
            vk->physicalDevice = devices[i];
            vk->queueFamily = family;
        }
    }
    if (envIndexSet && bestRank != 100 && wanted < 1000)
        kitLog(LL_WARNING, "kit: GPU index %llu is not a usable device; choosing the best one",
               static_cast<unsigned long long>(wanted));
    if (!vk->physicalDevice) {
        kitLog(LL_ERROR, "kit: no Vulkan 1.3 device with dynamic rendering among %u", devCount);
        DestroyVk(vk);
        return;
    }
    vkGetPhysicalDeviceProperties(vk->physicalDevice, &vk->properties);
    vkGetPhysicalDeviceMemoryProperties(vk->physicalDevice, &vk->memoryProperties);

    uint32_t devExtCount = 0;
    vkEnumerateDeviceExtensionProperties(vk->physicalDevice, nullptr, &devExtCount, nullptr);
    std::vector<VkExtensionProperties> devExts(devExtCount);
    vkEnumerateDeviceExtensionProperties(vk->physicalDevice, nullptr, &devExtCount, devExts.data());
    std::vector<const char *> devEnabled;
    for (auto &e : devExts)
        if (strcmp(e.extensionName, VK_KHR_SWAPCHAIN_EXTENSION_NAME) == 0) {
            devEnabled.push_back(VK_KHR_SWAPCHAIN_EXTENSION_NAME);
            vk->swapchainExtension = true;
        }

    VkPhysicalDeviceVulkan13Features have13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
    VkPhysicalDeviceVulkan12Features have12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES, &have13};
    VkPhysicalDeviceFeatures2 have{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2, &have12, {}};
    vkGetPhysicalDeviceFeatures2(vk->physicalDevice, &have);

    VkPhysicalDeviceVulkan13Features want13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
    want13.dynamicRendering = VK_TRUE;
    want13.synchronization2 = have13.synchronization2;
    VkPhysicalDeviceVulkan12Features want12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES, &want13};
    want12.timelineSemaphore = have12.timelineSemaphore;
    want12.hostQueryReset = have12.hostQueryReset;
    VkPhysicalDeviceFeatures2 want{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2, &want12, {}};
    want.features.textureCompressionBC = have.features.textureCompressionBC;
    want.features.independentBlend = have.features.independentBlend;
    want.features.samplerAnisotropy = have.features.samplerAnisotropy;
    want.features.fillModeNonSolid = have.features.fillModeNonSolid;
    want.features.depthClamp = have.features.depthClamp;
    want.features.shaderStorageImageWriteWithoutFormat = have.features.shaderStorageImageWriteWithoutFormat;

    float priority = 1.0f;
    VkDeviceQueueCreateInfo qci{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
    qci.queueFamilyIndex = vk->queueFamily;
    qci.queueCount = 1;
    qci.pQueuePriorities = &priority;
    VkDeviceCreateInfo dci{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
    dci.pNext = &want;
    dci.queueCreateInfoCount = 1;
    dci.pQueueCreateInfos = &qci;
    dci.enabledExtensionCount = static_cast<uint32_t>(devEnabled.size());
    dci.ppEnabledExtensionNames = devEnabled.data();
    r = vkCreateDevice(vk->physicalDevice, &dci, nullptr, &vk->device);
    if (r != VK_SUCCESS) {
        kitLog(LL_ERROR, "kit: cannot create the device (error %d)", static_cast<int>(r));
        DestroyVk(vk);
        return;
    }
    vkGetDeviceQueue(vk->device, vk->queueFamily, 0, &vk->queue);

    vk->memoryBackend.device = vk->device;
    for (uint32_t i = 0; i < vk->memoryProperties.memoryTypeCount; ++i)
        vk->memoryBackend.typeFlags.push_back(vk->memoryProperties.memoryTypes[i].propertyFlags);
    vk->allocator = std::make_unique<kitmem::SubAllocator>(&vk->memoryBackend);
    kitPipelineCacheOpen(vk, desc->pPipelineCachePath);

    /* Settings, with the environment overrides. */
    GPUSettings &s = vk->settings;
    const VkPhysicalDeviceLimits &lim = vk->properties.limits;
    s.mUniformBufferAlignment = static_cast<uint32_t>(lim.minUniformBufferOffsetAlignment);
    bool present = false;
    uint64_t align = EnvNumber("KIT_UNIFORM_ALIGNMENT", &present);
    if (present) {
        if (IsPowerOfTwo(align) && align >= s.mUniformBufferAlignment && align <= 65536)
            s.mUniformBufferAlignment = static_cast<uint32_t>(align);
        else
            kitLog(LL_WARNING, "kit: KIT_UNIFORM_ALIGNMENT=%llu is not a power of two between %u and 65536; ignored",
                   static_cast<unsigned long long>(align), s.mUniformBufferAlignment);
    }
    s.mUploadBufferTextureRowAlignment = std::max<uint32_t>(1, static_cast<uint32_t>(lim.optimalBufferCopyRowPitchAlignment));
    s.mUploadBufferTextureAlignment = std::max<uint32_t>(16, static_cast<uint32_t>(lim.optimalBufferCopyOffsetAlignment));
    s.mMaxUniformBufferRange = lim.maxUniformBufferRange;
    s.mMaxTextureSize = lim.maxImageDimension2D;
    uint64_t vram = 0;
    for (uint32_t i = 0; i < vk->memoryProperties.memoryHeapCount; ++i)
        if (vk->memoryProperties.memoryHeaps[i].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT)
            vram = std::max<uint64_t>(vram, vk->memoryProperties.memoryHeaps[i].size);
    uint64_t vramOverride = EnvNumber("KIT_VRAM_BYTES", &present);
    s.mVRAM = present ? vramOverride : vram;
    VkSampleCountFlags samples = lim.framebufferColorSampleCounts & lim.framebufferDepthSampleCounts &
                                 lim.sampledImageColorSampleCounts;
    s.mSampleCountMask = samples;
    s.mMaxSampleCount = 1;
    for (uint32_t c = 1; c <= 64; c <<= 1)
        if (samples & c)
            s.mMaxSampleCount = c;
    s.mTimestampQueries = lim.timestampComputeAndGraphics && lim.timestampPeriod > 0.0f;
    s.mTimestampPeriodNs = lim.timestampPeriod;
    snprintf(s.mGpuName, sizeof s.mGpuName, "%s", vk->properties.deviceName);

    auto *renderer = new Renderer();
    renderer->pVk = vk;
    renderer->pActiveGpuSettings = &vk->settings;
    renderer->pName = vk->name.c_str();
    kitLog(LL_INFO, "kit: %s on \"%s\" (Vulkan %u.%u.%u)%s", vk->name.c_str(), s.mGpuName,
           VK_API_VERSION_MAJOR(vk->properties.apiVersion), VK_API_VERSION_MINOR(vk->properties.apiVersion),
           VK_API_VERSION_PATCH(vk->properties.apiVersion), vk->validation ? ", validation on" : "");
    *ppRenderer = renderer;
}

namespace {

/* The warm-up's thread and the instance it made (written by the thread, read after the
 * join). Never destroyed: once static objects are being destroyed the drivers' own may
 * be gone, and a thread still inside a driver then never gets out; the program ends the
 * warm-up (kitEndDriverWarmUp) before it exits instead. */
struct DriverWarmUp {
    std::mutex lock;
    std::thread thread;
    VkInstance instance = VK_NULL_HANDLE;
};

DriverWarmUp *g_warmUp;

DriverWarmUp &WarmUp()
{
    static DriverWarmUp *w = g_warmUp = new DriverWarmUp;
    return *w;
}

/* A program that exits with the thread still running has missed an end: said on
 * standard error (the kit's log may be gone by then), nothing else is touched. */
struct WarmUpLeftRunning {
    ~WarmUpLeftRunning()
    {
        if (g_warmUp && g_warmUp->thread.joinable())
            fputs("kit: the driver warm-up was not ended before the exit\n", stderr);
    }
} g_warmUpLeftRunning;

} // namespace

void kitBeginDriverWarmUp(void)
{
    DriverWarmUp &w = WarmUp();
    std::lock_guard<std::mutex> hold(w.lock);
    if (w.thread.joinable() || w.instance)
        return;
    w.thread = std::thread([&w] {
        VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
        app.pEngineName = "kit";
        app.apiVersion = VK_API_VERSION_1_3;
        VkInstanceCreateInfo ici{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
        ici.pApplicationInfo = &app;
        VkInstance instance = VK_NULL_HANDLE;
        if (vkCreateInstance(&ici, nullptr, &instance) != VK_SUCCESS)
            return;
        /* Listing the devices starts each driver's own device set-up too (a software
         * driver's compiler among it). */
        uint32_t count = 0;
        vkEnumeratePhysicalDevices(instance, &count, nullptr);
        w.instance = instance;
    });
}

void kitEndDriverWarmUp(void)
{
    DriverWarmUp &w = WarmUp();
    std::lock_guard<std::mutex> hold(w.lock);
    if (w.thread.joinable())
        w.thread.join();
    if (w.instance)
        vkDestroyInstance(w.instance, nullptr);
    w.instance = VK_NULL_HANDLE;
}

void exitRenderer(Renderer *renderer)
{
    if (!renderer)
        return;
    KitRendererVk *vk = renderer->pVk;
    kitLoaderShutdownAll(renderer);
    vkDeviceWaitIdle(vk->device);
    kitReleaseDescriptorDefaults(renderer);
    kitPipelineCacheSave(vk);
    for (int k = 0; k < KIT_OBJ_COUNT; ++k) {
        int live = vk->liveObjects[k].load();
        if (live)
            kitLog(LL_WARNING, "kit: %d %s object(s) not removed before exitRenderer", live, kObjectNames[k]);
    }
    kitmem::Stats st = vk->allocator->stats();
    if (st.liveAllocations)
        kitLog(LL_WARNING, "kit: %llu device allocation(s) of %llu bytes leaked",
               static_cast<unsigned long long>(st.liveAllocations), static_cast<unsigned long long>(st.liveBytes));
    DestroyVk(vk);
    delete renderer;
}

MemoryStats getMemoryStats(Renderer *renderer)
{
    MemoryStats out{};
    if (!renderer)
        return out;
    kitmem::Stats st = renderer->pVk->allocator->stats();
    out.liveBytes = st.liveBytes;
    out.liveAllocations = st.liveAllocations;
    out.blockBytes = st.blockBytes;
    out.blockCount = st.blockCount;
    return out;
}

/* ---------------------------------------------------------------------------------- */
/* Queue                                                                               */

void addQueue(Renderer *renderer, const QueueDesc *desc, Queue **ppQueue)
{
    *ppQueue = nullptr;
    if (!renderer)
        return;
    if (desc && desc->mType != QUEUE_TYPE_GRAPHICS)
        kitLog(LL_INFO, "kit: queue type %d served by the graphics queue", static_cast<int>(desc->mType));
    auto *q = new Queue();
    q->pRenderer = renderer;
    q->mType = desc ? desc->mType : QUEUE_TYPE_GRAPHICS;
    kitObjectAdded(renderer, KIT_OBJ_QUEUE);
    *ppQueue = q;
}

void removeQueue(Renderer *renderer, Queue *queue)
{
    if (!renderer || !queue)
        return;
    waitQueueIdle(queue);
    kitObjectRemoved(renderer, KIT_OBJ_QUEUE);
    delete queue;
}

void waitQueueIdle(Queue *queue)
{
    if (!queue)
        return;
    KitRendererVk *vk = queue->pRenderer->pVk;
    std::lock_guard<std::mutex> lock(vk->queueMutex);
    vkQueueWaitIdle(vk->queue);
}

/* ---------------------------------------------------------------------------------- */
/* Command pools and lists                                                             */

void addCmdPool(Renderer *renderer, const CmdPoolDesc *desc, CmdPool **ppPool)
{
    *ppPool = nullptr;
    if (!renderer || !desc || !desc->pQueue) {
        kitLog(LL_ERROR, "kit: addCmdPool without a queue");
        return;
    }
    VkCommandPoolCreateInfo info{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    info.queueFamilyIndex = renderer->pVk->queueFamily;
    info.flags = desc->mTransient ? VK_COMMAND_POOL_CREATE_TRANSIENT_BIT : 0;
    VkCommandPool pool;
    if (vkCreateCommandPool(renderer->pVk->device, &info, nullptr, &pool) != VK_SUCCESS) {
        kitLog(LL_ERROR, "kit: cannot create a command pool");
        return;
    }
    auto *p = new CmdPool();
    p->pRenderer = renderer;
    p->pQueue = desc->pQueue;
    p->pool = pool;
    kitObjectAdded(renderer, KIT_OBJ_CMD_POOL);
    *ppPool = p;
}

void removeCmdPool(Renderer *renderer, CmdPool *pool)
{
    if (!renderer || !pool)
        return;
    vkDestroyCommandPool(renderer->pVk->device, pool->pool, nullptr);
    kitObjectRemoved(renderer, KIT_OBJ_CMD_POOL);
    delete pool;
}

void resetCmdPool(Renderer *renderer, CmdPool *pool)
{
    if (!renderer || !pool)
        return;
    vkResetCommandPool(renderer->pVk->device, pool->pool, 0);
}

void addCmd(Renderer *renderer, const CmdDesc *desc, Cmd **ppCmd)
{
    *ppCmd = nullptr;
    if (!renderer || !desc || !desc->pPool) {
        kitLog(LL_ERROR, "kit: addCmd without a pool");
        return;
    }
    if (desc->mSecondary) {
        kitLog(LL_ERROR, "kit: secondary command lists are not supported");
        return;
    }
    VkCommandBufferAllocateInfo info{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    info.commandPool = desc->pPool->pool;
    info.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    info.commandBufferCount = 1;
    VkCommandBuffer cb;
    if (vkAllocateCommandBuffers(renderer->pVk->device, &info, &cb) != VK_SUCCESS) {
        kitLog(LL_ERROR, "kit: cannot allocate a command list");
        return;
    }
    auto *c = new Cmd();
    c->pRenderer = renderer;
    c->pPool = desc->pPool;
    c->cmd = cb;
    kitSetName(renderer, VK_OBJECT_TYPE_COMMAND_BUFFER, reinterpret_cast<uint64_t>(cb), desc->pName);
    kitObjectAdded(renderer, KIT_OBJ_CMD);
    *ppCmd = c;
}

void removeCmd(Renderer *renderer, Cmd *cmd)
{
    if (!renderer || !cmd)
        return;
    vkFreeCommandBuffers(renderer->pVk->device, cmd->pPool->pool, 1, &cmd->cmd);
    kitObjectRemoved(renderer, KIT_OBJ_CMD);
    delete cmd;
}

void beginCmd(Cmd *cmd)
{
    if (!cmd)
        return;
    VkCommandBufferBeginInfo info{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    info.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(cmd->cmd, &info);
    cmd->recording = true;
    cmd->renderingOpen = false;
}

void endCmd(Cmd *cmd)
{
    if (!cmd || !cmd->recording)
        return;
    if (cmd->renderingOpen) {
        kitLog(LL_ERROR, "kit: command list ended with render targets still bound; unbinding");
        vkCmdEndRendering(cmd->cmd);
        cmd->renderingOpen = false;
    }
    vkEndCommandBuffer(cmd->cmd);
    cmd->recording = false;
}

/* ---------------------------------------------------------------------------------- */
/* Fences and semaphores                                                               */

void addFence(Renderer *renderer, Fence **ppFence)
{
    *ppFence = nullptr;
    if (!renderer)
        return;
    VkFenceCreateInfo info{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    VkFence fence;
    if (vkCreateFence(renderer->pVk->device, &info, nullptr, &fence) != VK_SUCCESS) {
        kitLog(LL_ERROR, "kit: cannot create a fence");
        return;
    }
    auto *f = new Fence();
    f->pRenderer = renderer;
    f->fence = fence;
    f->submitted = false;
    kitObjectAdded(renderer, KIT_OBJ_FENCE);
    *ppFence = f;
}

void removeFence(Renderer *renderer, Fence *fence)
{
    if (!renderer || !fence)
        return;
    vkDestroyFence(renderer->pVk->device, fence->fence, nullptr);
    kitObjectRemoved(renderer, KIT_OBJ_FENCE);
    delete fence;
}

void getFenceStatus(Renderer *renderer, Fence *fence, FenceStatus *status)
{
    if (!renderer || !fence) {
        *status = FENCE_STATUS_NOTSUBMITTED;
        return;
    }
    if (!fence->submitted) {
        *status = FENCE_STATUS_NOTSUBMITTED;
        return;
    }
    VkResult r = vkGetFenceStatus(renderer->pVk->device, fence->fence);
    *status = r == VK_SUCCESS ? FENCE_STATUS_COMPLETE : FENCE_STATUS_INCOMPLETE;
}

void waitForFences(Renderer *renderer, uint32_t fenceCount, Fence **ppFences)
{
    if (!renderer || !ppFences)
        return;
    std::vector<VkFence> fences;
    for (uint32_t i = 0; i < fenceCount; ++i)
        if (ppFences[i] && ppFences[i]->submitted)
            fences.push_back(ppFences[i]->fence);
    if (!fences.empty())
        vkWaitForFences(renderer->pVk->device, static_cast<uint32_t>(fences.size()), fences.data(), VK_TRUE,
                        UINT64_MAX);
}

void addSemaphore(Renderer *renderer, Semaphore **ppSemaphore)
{
    *ppSemaphore = nullptr;
    if (!renderer)
        return;
    auto *s = new Semaphore();
    s->pRenderer = renderer;
    VkSemaphoreCreateInfo info{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
    for (uint32_t i = 0; i < kSemaphoreRing; ++i) {
        if (vkCreateSemaphore(renderer->pVk->device, &info, nullptr, &s->ring[i]) != VK_SUCCESS) {
            for (uint32_t j = 0; j < i; ++j)
                vkDestroySemaphore(renderer->pVk->device, s->ring[j], nullptr);
            delete s;
            kitLog(LL_ERROR, "kit: cannot create a semaphore");
            return;
        }
    }
    kitObjectAdded(renderer, KIT_OBJ_SEMAPHORE);
    *ppSemaphore = s;
}

void removeSemaphore(Renderer *renderer, Semaphore *semaphore)
{
    if (!renderer || !semaphore)
        return;
    for (VkSemaphore s : semaphore->ring)
        vkDestroySemaphore(renderer->pVk->device, s, nullptr);
    kitObjectRemoved(renderer, KIT_OBJ_SEMAPHORE);
    delete semaphore;
}

/* ---------------------------------------------------------------------------------- */
/* Submission                                                                          */

void queueSubmit(Queue *queue, const QueueSubmitDesc *desc)
{
    if (!queue || !desc)
        return;
    KitRendererVk *vk = queue->pRenderer->pVk;
    std::vector<VkCommandBuffer> cmds;
    for (uint32_t i = 0; i < desc->mCmdCount; ++i)
        if (desc->ppCmds[i])
            cmds.push_back(desc->ppCmds[i]->cmd);
    std::vector<VkSemaphore> waits;
    std::vector<VkPipelineStageFlags> waitStages;
    std::vector<VkSemaphore> signals;

    std::lock_guard<std::mutex> lock(vk->queueMutex);
    /* Only semaphores with a pending signal are waited on: a failed acquire or an
     * offscreen swap chain leaves its semaphore unsignalled. */
    for (uint32_t i = 0; i < desc->mWaitSemaphoreCount; ++i) {
        Semaphore *s = desc->ppWaitSemaphores ? desc->ppWaitSemaphores[i] : nullptr;
        if (s && s->signalled) {
            waits.push_back(s->ring[s->current]);
            waitStages.push_back(VK_PIPELINE_STAGE_ALL_COMMANDS_BIT);
            s->signalled = false;
        }
    }
    for (uint32_t i = 0; i < desc->mSignalSemaphoreCount; ++i) {
        Semaphore *s = desc->ppSignalSemaphores ? desc->ppSignalSemaphores[i] : nullptr;
        if (!s)
            continue;
        s->current = (s->current + 1) % kSemaphoreRing;
        s->signalled = true;
        signals.push_back(s->ring[s->current]);
    }
    VkFence fence = VK_NULL_HANDLE;
    if (desc->pSignalFence) {
        fence = desc->pSignalFence->fence;
        vkResetFences(vk->device, 1, &fence);
        desc->pSignalFence->submitted = true;
    }
    VkSubmitInfo info{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    info.commandBufferCount = static_cast<uint32_t>(cmds.size());
    info.pCommandBuffers = cmds.data();
    info.waitSemaphoreCount = static_cast<uint32_t>(waits.size());
    info.pWaitSemaphores = waits.data();
    info.pWaitDstStageMask = waitStages.data();
    info.signalSemaphoreCount = static_cast<uint32_t>(signals.size());
    info.pSignalSemaphores = signals.data();
    VkResult r = vkQueueSubmit(vk->queue, 1, &info, fence);
    if (r != VK_SUCCESS)
        kitLog(LL_ERROR, "kit: queue submit failed (error %d)", static_cast<int>(r));
}

bool kitSubmitOnce(Renderer *renderer, const std::function<void(VkCommandBuffer)> &record)
{
    KitRendererVk *vk = renderer->pVk;
    VkCommandPoolCreateInfo pi{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    pi.queueFamilyIndex = vk->queueFamily;
    pi.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
    VkCommandPool pool;
    if (vkCreateCommandPool(vk->device, &pi, nullptr, &pool) != VK_SUCCESS)
        return false;
    VkCommandBufferAllocateInfo ai{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    ai.commandPool = pool;
    ai.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    ai.commandBufferCount = 1;
    VkCommandBuffer cb;
    VkFence fence = VK_NULL_HANDLE;
    VkFenceCreateInfo fi{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    bool ok = vkAllocateCommandBuffers(vk->device, &ai, &cb) == VK_SUCCESS &&
              vkCreateFence(vk->device, &fi, nullptr, &fence) == VK_SUCCESS;
    if (ok) {
        VkCommandBufferBeginInfo bi{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
        bi.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
        vkBeginCommandBuffer(cb, &bi);
        record(cb);
        vkEndCommandBuffer(cb);
        VkSubmitInfo si{VK_STRUCTURE_TYPE_SUBMIT_INFO};
        si.commandBufferCount = 1;
        si.pCommandBuffers = &cb;
        {
            std::lock_guard<std::mutex> lock(vk->queueMutex);
            ok = vkQueueSubmit(vk->queue, 1, &si, fence) == VK_SUCCESS;
        }
        if (ok)
            ok = vkWaitForFences(vk->device, 1, &fence, VK_TRUE, UINT64_MAX) == VK_SUCCESS;
    }
    if (fence)
        vkDestroyFence(vk->device, fence, nullptr);
    vkDestroyCommandPool(vk->device, pool, nullptr);
    if (!ok)
        kitLog(LL_ERROR, "kit: a one-shot submission failed");
    return ok;
}
