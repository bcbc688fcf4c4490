/*
 * swapchain_window.cpp -- swap chains on a window: the Vulkan surface of the game's
 * window (through SDL when the SDL window is known, else from the X11 display and
 * window), its images wrapped as render targets, acquire and present.
 *
 * The surface lives and dies with the swap chain, because the game may hand the kit
 * another window between two swap chains. The extent is the surface's current one (the
 * request clamped to the surface's limits when the surface leaves it open); the format
 * B8G8R8A8_UNORM (or the sRGB form when asked for); the present mode FIFO with v-sync,
 * else IMMEDIATE, MAILBOX or FIFO, the first the surface offers; at least the surface's
 * minimum image count and 2.
 *
 * Acquire reports no image (the game then recreates the swap chain) when the surface
 * says out of date, and also when the window's size no longer matches the swap chain:
 * some presentation engines (X11 through a software device among them) never say out
 * of date on a resize, so the kit compares the sizes itself.
 */
#include <algorithm>

#include "platform/forge/internal.h"

/* Last: Xlib's macros (None, Bool, Status ...) would clash with the kit's names. */
#include <SDL.h>
#include <SDL_vulkan.h>
#include <X11/Xlib.h>
#include <vulkan/vulkan_xlib.h>

namespace {

/* The kit's formats a window may present, in the order they are preferred. */
struct SurfaceFormat {
    Format kit;
    VkFormat vk;
};
const SurfaceFormat kUnormFormats[] = {{Format::B8G8R8A8_UNORM, VK_FORMAT_B8G8R8A8_UNORM},
                                       {Format::R8G8B8A8_UNORM, VK_FORMAT_R8G8B8A8_UNORM}};
const SurfaceFormat kSrgbFormats[] = {{Format::B8G8R8A8_SRGB, VK_FORMAT_B8G8R8A8_SRGB},
                                      {Format::R8G8B8A8_SRGB, VK_FORMAT_R8G8B8A8_SRGB}};

const char *PresentModeName(VkPresentModeKHR mode)
{
    switch (mode) {
    case VK_PRESENT_MODE_IMMEDIATE_KHR: return "immediate";
    case VK_PRESENT_MODE_MAILBOX_KHR: return "mailbox";
    case VK_PRESENT_MODE_FIFO_KHR: return "fifo";
    case VK_PRESENT_MODE_FIFO_RELAXED_KHR: return "fifo-relaxed";
    default: return "other";
    }
}

VkSurfaceKHR CreateSurface(Renderer *renderer, const WindowHandle &handle)
{
    KitRendererVk *vk = renderer->pVk;
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    if (handle.sdlWindow) {
        if (!SDL_Vulkan_CreateSurface(static_cast<SDL_Window *>(handle.sdlWindow), vk->instance, &surface)) {
            kitLog(LL_ERROR, "kit: no Vulkan surface for the window: %s", SDL_GetError());
            return VK_NULL_HANDLE;
        }
        return surface;
    }
    if (handle.type == WINDOW_HANDLE_TYPE_XLIB && handle.display && handle.xlibWindow) {
        auto create = reinterpret_cast<PFN_vkCreateXlibSurfaceKHR>(
            vkGetInstanceProcAddr(vk->instance, "vkCreateXlibSurfaceKHR"));
        if (!create) {
            kitLog(LL_ERROR, "kit: the Vulkan instance has no X11 surfaces");
            return VK_NULL_HANDLE;
        }
        VkXlibSurfaceCreateInfoKHR info{VK_STRUCTURE_TYPE_XLIB_SURFACE_CREATE_INFO_KHR};
        info.dpy = static_cast<Display *>(handle.display);
        info.window = static_cast<Window>(handle.xlibWindow);
        VkResult r = create(vk->instance, &info, nullptr, &surface);
        if (r != VK_SUCCESS) {
            kitLog(LL_ERROR, "kit: no Vulkan surface for X11 window 0x%llx (error %d)",
                   static_cast<unsigned long long>(handle.xlibWindow), static_cast<int>(r));
            return VK_NULL_HANDLE;
        }
        return surface;
    }
    kitLog(LL_ERROR, "kit: window handle of kind %d carries no window the kit can present to",
           static_cast<int>(handle.type));
    return VK_NULL_HANDLE;
}

RenderTarget *WrapImage(Renderer *renderer, VkImage image, Format format, VkFormat vkFormat, uint32_t width,
                        uint32_t height, uint32_t index)
{
    KitRendererVk *vk = renderer->pVk;
    auto *impl = new KitTextureVk();
    impl->pRenderer = renderer;
    impl->image = image;
    impl->ownsImage = false;
    impl->format = vkFormat;
    impl->aspect = VK_IMAGE_ASPECT_COLOR_BIT;
    impl->type = VK_IMAGE_TYPE_2D;
    auto *tex = new Texture();
    tex->pVk = impl;
    VkImageViewCreateInfo vi{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    vi.image = image;
    vi.viewType = VK_IMAGE_VIEW_TYPE_2D;
    vi.format = vkFormat;
    vi.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    VkImageView sampled = VK_NULL_HANDLE, attachment = VK_NULL_HANDLE;
    bool ok = vkCreateImageView(vk->device, &vi, nullptr, &sampled) == VK_SUCCESS;
    impl->sampledView = sampled;
    ok = ok && vkCreateImageView(vk->device, &vi, nullptr, &attachment) == VK_SUCCESS;
    if (attachment)
        impl->mipViews.push_back(attachment);
    if (!ok) {
        kitDestroyTexture(tex);
        return nullptr;
    }
    tex->mWidth = width;
    tex->mHeight = height;
    tex->mDepth = 1;
    tex->mArraySize = 1;
    tex->mMipLevels = 1;
    tex->mSampleCount = 1;
    tex->mFormat = format;
    tex->mDescriptors = DESCRIPTOR_TYPE_TEXTURE;
    auto *rt = new RenderTarget();
    rt->pTexture = tex;
    rt->mWidth = width;
    rt->mHeight = height;
    rt->mDepth = 1;
    rt->mArraySize = 1;
    rt->mMipLevels = 1;
    rt->mSampleCount = 1;
    rt->mFormat = format;
    rt->mDescriptors = DESCRIPTOR_TYPE_TEXTURE;
    snprintf(rt->mName, sizeof rt->mName, "Swap Chain Image %u", index);
    impl->renderTarget = rt;
    kitSetName(renderer, VK_OBJECT_TYPE_IMAGE, reinterpret_cast<uint64_t>(image), rt->mName);
    kitObjectAdded(renderer, KIT_OBJ_RENDER_TARGET);
    return rt;
}

} // namespace

struct KitWindowSwapChain {
    Renderer *renderer = nullptr;
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    VkSwapchainKHR swapchain = VK_NULL_HANDLE;
    VkExtent2D extent{};
    VkPresentModeKHR presentMode = VK_PRESENT_MODE_FIFO_KHR;
};

KitWindowSwapChain *kitCreateWindowSwapChain(Renderer *renderer, const SwapChainDesc *desc,
                                             std::vector<RenderTarget *> *images, Format *format)
{
    KitRendererVk *vk = renderer->pVk;
    if (!vk->swapchainExtension) {
        kitLog(LL_ERROR, "kit: the device cannot present to windows (no swap-chain extension)");
        return nullptr;
    }
    VkSurfaceKHR surface = CreateSurface(renderer, desc->mWindowHandle);
    if (!surface)
        return nullptr;
    auto *w = new KitWindowSwapChain();
    w->renderer = renderer;
    w->surface = surface;
    auto fail = [&](const char *why) {
        kitLog(LL_ERROR, "kit: no window swap chain: %s", why);
        kitDestroyWindowSwapChain(renderer, w, images);
        return nullptr;
    };

    VkBool32 supported = VK_FALSE;
    vkGetPhysicalDeviceSurfaceSupportKHR(vk->physicalDevice, vk->queueFamily, surface, &supported);
    if (!supported)
        return fail("the queue cannot present to the window");
    VkSurfaceCapabilitiesKHR caps;
    if (vkGetPhysicalDeviceSurfaceCapabilitiesKHR(vk->physicalDevice, surface, &caps) != VK_SUCCESS)
        return fail("the window's surface reports no capabilities");

    /* Extent: what the window is, or the request within the limits. */
    VkExtent2D extent = caps.currentExtent;
    if (extent.width == UINT32_MAX) {
        extent.width = std::clamp(desc->mWidth, caps.minImageExtent.width, caps.maxImageExtent.width);
        extent.height = std::clamp(desc->mHeight, caps.minImageExtent.height, caps.maxImageExtent.height);
    }
    if (extent.width == 0 || extent.height == 0)
        return fail("the window has no area (minimised?)");

    /* Format. */
    uint32_t count = 0;
    vkGetPhysicalDeviceSurfaceFormatsKHR(vk->physicalDevice, surface, &count, nullptr);
    std::vector<VkSurfaceFormatKHR> formats(count);
    vkGetPhysicalDeviceSurfaceFormatsKHR(vk->physicalDevice, surface, &count, formats.data());
    bool srgb = isFormatSrgb(desc->mColorFormat);
    const SurfaceFormat *chosen = nullptr;
    VkColorSpaceKHR colorSpace = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
    for (const SurfaceFormat &want : srgb ? kSrgbFormats : kUnormFormats) {
        for (const VkSurfaceFormatKHR &f : formats)
            if (f.format == want.vk && f.colorSpace == VK_COLOR_SPACE_SRGB_NONLINEAR_KHR) {
                chosen = &want;
                break;
            }
        if (chosen)
            break;
    }
    if (!chosen)
        return fail("the window offers no 8-bit BGRA or RGBA format");

    /* Present mode. */
    vkGetPhysicalDeviceSurfacePresentModesKHR(vk->physicalDevice, surface, &count, nullptr);
    std::vector<VkPresentModeKHR> modes(count);
    vkGetPhysicalDeviceSurfacePresentModesKHR(vk->physicalDevice, surface, &count, modes.data());
    w->presentMode = VK_PRESENT_MODE_FIFO_KHR; /* always offered */
    if (!desc->mEnableVsync)
        for (VkPresentModeKHR want : {VK_PRESENT_MODE_IMMEDIATE_KHR, VK_PRESENT_MODE_MAILBOX_KHR}) {
            if (std::find(modes.begin(), modes.end(), want) != modes.end()) {
                w->presentMode = want;
                break;
            }
        }

    uint32_t imageCount = std::max({desc->mImageCount, caps.minImageCount, 2u});
    if (caps.maxImageCount)
        imageCount = std::min(imageCount, caps.maxImageCount);

    VkImageUsageFlags usage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    for (VkImageUsageFlags extra : {VK_IMAGE_USAGE_TRANSFER_SRC_BIT, VK_IMAGE_USAGE_TRANSFER_DST_BIT,
                                    VK_IMAGE_USAGE_SAMPLED_BIT})
        if (caps.supportedUsageFlags & extra)
            usage |= extra;
    VkSwapchainCreateInfoKHR sci{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
    sci.surface = surface;
    sci.minImageCount = imageCount;
    sci.imageFormat = chosen->vk;
    sci.imageColorSpace = colorSpace;
    sci.imageExtent = extent;
    sci.imageArrayLayers = 1;
    sci.imageUsage = usage;
    sci.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    sci.preTransform = (caps.supportedTransforms & VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR)
                           ? VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR
                           : caps.currentTransform;
    sci.compositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    for (VkCompositeAlphaFlagBitsKHR a : {VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR, VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR,
                                          VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR,
                                          VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR})
        if (caps.supportedCompositeAlpha & a) {
            sci.compositeAlpha = a;
            break;
        }
    sci.presentMode = w->presentMode;
    sci.clipped = VK_TRUE;
    VkResult r = vkCreateSwapchainKHR(vk->device, &sci, nullptr, &w->swapchain);
    if (r != VK_SUCCESS) {
        w->swapchain = VK_NULL_HANDLE;
        return fail("the device refused the swap chain");
    }
    w->extent = extent;

    vkGetSwapchainImagesKHR(vk->device, w->swapchain, &count, nullptr);
    std::vector<VkImage> vkImages(count);
    vkGetSwapchainImagesKHR(vk->device, w->swapchain, &count, vkImages.data());
    for (uint32_t i = 0; i < count; ++i) {
        RenderTarget *rt = WrapImage(renderer, vkImages[i], chosen->kit, chosen->vk, extent.width, extent.height, i);
        if (!rt)
            return fail("no views of its images");
        images->push_back(rt);
    }
    *format = chosen->kit;
    kitLog(LL_INFO, "kit: window swap chain %ux%u, %u images, %s, %s", extent.width, extent.height, count,
           getFormatName(chosen->kit), PresentModeName(w->presentMode));
    return w;
}

void kitDestroyWindowSwapChain(Renderer *renderer, KitWindowSwapChain *w, std::vector<RenderTarget *> *images)
{
    if (!w)
        return;
    KitRendererVk *vk = renderer->pVk;
    for (RenderTarget *rt : *images)
        removeRenderTarget(renderer, rt);
    images->clear();
    if (w->swapchain)
        vkDestroySwapchainKHR(vk->device, w->swapchain, nullptr);
    if (w->surface)
        vkDestroySurfaceKHR(vk->instance, w->surface, nullptr);
    delete w;
}

uint32_t kitWindowAcquire(Renderer *renderer, KitWindowSwapChain *w, Semaphore *signal, Fence *fence)
{
    KitRendererVk *vk = renderer->pVk;
    /* A window resized under the swap chain: out of date, whatever the engine says. */
    VkSurfaceCapabilitiesKHR caps;
    if (vkGetPhysicalDeviceSurfaceCapabilitiesKHR(vk->physicalDevice, w->surface, &caps) == VK_SUCCESS &&
        caps.currentExtent.width != UINT32_MAX &&
        (caps.currentExtent.width != w->extent.width || caps.currentExtent.height != w->extent.height)) {
        kitLog(LL_INFO, "kit: the window is now %ux%u, the swap chain %ux%u: out of date", caps.currentExtent.width,
               caps.currentExtent.height, w->extent.width, w->extent.height);
        return UINT32_MAX;
    }
    VkSemaphore semaphore = VK_NULL_HANDLE;
    uint32_t next = 0;
    if (signal) {
        next = (signal->current + 1) % kSemaphoreRing;
        semaphore = signal->ring[next];
    }
    VkFence vkFence = VK_NULL_HANDLE;
    if (fence) {
        vkFence = fence->fence;
        vkResetFences(vk->device, 1, &vkFence);
    }
    uint32_t index = UINT32_MAX;
    VkResult r = vkAcquireNextImageKHR(vk->device, w->swapchain, UINT64_MAX, semaphore, vkFence, &index);
    if (r != VK_SUCCESS && r != VK_SUBOPTIMAL_KHR) {
        if (r == VK_ERROR_OUT_OF_DATE_KHR)
            kitLog(LL_INFO, "kit: the swap chain is out of date");
        else
            kitLog(LL_ERROR, "kit: no swap-chain image acquired (error %d)", static_cast<int>(r));
        return UINT32_MAX;
    }
    if (signal) {
        signal->current = next;
        signal->signalled = true;
    }
    if (fence)
        fence->submitted = true;
    return index;
}

PresentStatus kitWindowPresent(Renderer *renderer, KitWindowSwapChain *w, uint32_t index, Semaphore **waits,
                               uint32_t waitCount)
{
    KitRendererVk *vk = renderer->pVk;
    std::vector<VkSemaphore> semaphores;
    std::lock_guard<std::mutex> lock(vk->queueMutex);
    for (uint32_t i = 0; i < waitCount; ++i) {
        Semaphore *s = waits ? waits[i] : nullptr;
        if (s && s->signalled) {
            semaphores.push_back(s->ring[s->current]);
            s->signalled = false;
        }
    }
    VkPresentInfoKHR info{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
    info.waitSemaphoreCount = static_cast<uint32_t>(semaphores.size());
    info.pWaitSemaphores = semaphores.data();
    info.swapchainCount = 1;
    info.pSwapchains = &w->swapchain;
    info.pImageIndices = &index;
    VkResult r = vkQueuePresentKHR(vk->queue, &info);
    if (r == VK_SUCCESS || r == VK_SUBOPTIMAL_KHR)
        return PRESENT_STATUS_SUCCESS;
    if (r == VK_ERROR_OUT_OF_DATE_KHR) {
        kitLog(LL_INFO, "kit: present: the swap chain is out of date");
        return PRESENT_STATUS_OUT_OF_DATE;
    }
    kitLog(LL_ERROR, "kit: present failed (error %d)", static_cast<int>(r));
    return PRESENT_STATUS_FAILED;
}
