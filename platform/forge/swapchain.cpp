/*
 * swapchain.cpp -- window and offscreen swap chains, acquire and present.
 *
 * Not built yet: creation logs that and makes nothing; acquire reports no image.
 */
#include "platform/forge/internal.h"

uint32_t getRecommendedSwapchainImageCount(Renderer *, const WindowHandle *)
{
    return 3;
}

Format getRecommendedSwapchainFormat(bool, bool srgb)
{
    return srgb ? Format::B8G8R8A8_SRGB : Format::B8G8R8A8_UNORM;
}

void addSwapChain(Renderer *, const SwapChainDesc *, SwapChain **ppSwapChain)
{
    *ppSwapChain = nullptr;
    kitLog(LL_ERROR, "kit: swap chains are not supported yet");
}

void removeSwapChain(Renderer *, SwapChain *)
{
}

void acquireNextImage(Renderer *, SwapChain *, Semaphore *, Fence *, uint32_t *pImageIndex)
{
    *pImageIndex = UINT32_MAX;
}

PresentStatus queuePresent(Queue *, const QueuePresentDesc *)
{
    return PRESENT_STATUS_FAILED;
}
