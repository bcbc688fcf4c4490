/* Device, settings, fences, render targets and their binds, on the Vulkan device. */
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/forge/internal.h"
#include "tests/platform/forge/kit_fixture.h"

namespace {

using KitDevice = KitTest;

TEST_F(KitDevice, SettingsReportTheDevice)
{
    const GPUSettings *s = renderer->pActiveGpuSettings;
    EXPECT_GE(s->mUniformBufferAlignment, 1u);
    EXPECT_EQ(s->mUniformBufferAlignment & (s->mUniformBufferAlignment - 1), 0u);
    EXPECT_GT(s->mVRAM, 0u);
    EXPECT_GE(s->mMaxSampleCount, 1u);
    EXPECT_NE(s->mSampleCountMask & 1u, 0u);
    EXPECT_GT(strlen(s->mGpuName), 0u);
}

/* The environment overrides, each applied at renderer start. */
TEST(KitSettings, EnvironmentOverrides)
{
    KitTestEnvironment();
    struct Case {
        const char *vram;
        const char *align;
        uint64_t wantVram; /* 0: the device's */
        uint32_t wantAlign; /* 0: the device's */
    } cases[] = {
        {"3221225472", "256", 3221225472ull, 256},
        {"1000", "24", 1000, 0},     /* 24 is no power of two: ignored */
        {"abc", "8", 0, 0},          /* not a number; 8 is below lavapipe's 16 */
        {nullptr, "65536", 0, 65536},
    };
    Renderer *plain = nullptr;
    initRenderer("kit-test", nullptr, &plain);
    ASSERT_NE(plain, nullptr);
    GPUSettings device = *plain->pActiveGpuSettings;
    exitRenderer(plain);
    for (const Case &c : cases) {
        if (c.vram)
            setenv("KIT_VRAM_BYTES", c.vram, 1);
        setenv("KIT_UNIFORM_ALIGNMENT", c.align, 1);
        Renderer *r = nullptr;
        initRenderer("kit-test", nullptr, &r);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->pActiveGpuSettings->mVRAM, c.wantVram ? c.wantVram : device.mVRAM) << c.align;
        EXPECT_EQ(r->pActiveGpuSettings->mUniformBufferAlignment, c.wantAlign ? c.wantAlign : device.mUniformBufferAlignment)
            << c.align;
        exitRenderer(r);
        unsetenv("KIT_VRAM_BYTES");
        unsetenv("KIT_UNIFORM_ALIGNMENT");
    }
}

/* The driver warm-up: a renderer starts while it holds the drivers or after it let go;
 * ending it twice, or without a start, does nothing; it can be taken again. Nothing is
 * logged. */
TEST(KitSettings, DriverWarmUpHoldsTheDriversUntilItEnds)
{
    KitTestEnvironment();
    KitTestLog().clear();
    kitEndDriverWarmUp(); /* none begun */
    for (int round = 0; round < 2; round++) {
        kitBeginDriverWarmUp();
        kitBeginDriverWarmUp(); /* one at a time: a second start is no second thread */
        Renderer *r = nullptr;
        initRenderer("kit-test", nullptr, &r);
        ASSERT_NE(r, nullptr) << round;
        kitEndDriverWarmUp();
        kitEndDriverWarmUp();
        /* The renderer's instance works on without the warm-up's. */
        Fence *fence = nullptr;
        addFence(r, &fence);
        ASSERT_NE(fence, nullptr);
        FenceStatus status = FENCE_STATUS_COMPLETE;
        getFenceStatus(r, fence, &status);
        EXPECT_EQ(status, FENCE_STATUS_NOTSUBMITTED) << round;
        removeFence(r, fence);
        exitRenderer(r);
    }
    EXPECT_TRUE(KitTestLog().empty());
}

/* The threads of this process, as the system lists them. */
int ThreadCount()
{
    int n = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator("/proc/self/task"))
        n++;
    return n;
}

/* A program that exits with a warm-up it never ended has missed an end: the exit says so
 * on standard error and touches nothing else (the warm-up's state is never destroyed, so
 * no exit waits for a thread that may be inside a driver being torn down). The game's
 * runs read that line. Here the thread has finished (no driver to find) but was never
 * joined. */
TEST(KitSettingsDeathTest, AWarmUpNeverEndedIsSaidAtTheExit)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("VK_ICD_FILENAMES", "/nonexistent/no-such-icd.json", 1);
            setenv("VK_DRIVER_FILES", "/nonexistent/no-such-icd.json", 1);
            const int before = ThreadCount();
            kitBeginDriverWarmUp();
            /* Until its thread is gone (a hang guard of a minute). */
            for (int i = 0; i < 60000 && ThreadCount() > before; i++)
                usleep(1000);
            exit(0);
        },
        ::testing::ExitedWithCode(0), "kit: the driver warm-up was not ended before the exit");
}

TEST(KitSettings, AnUnusableGpuIndexFallsBackToTheBestDevice)
{
    KitTestEnvironment();
    KitTestLog().clear();
    setenv("KIT_GPU_INDEX", "7", 1);
    Renderer *r = nullptr;
    initRenderer("kit-test", nullptr, &r);
    unsetenv("KIT_GPU_INDEX");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(KitTestLogCount("GPU index 7"), 1);
    exitRenderer(r);
    setenv("KIT_GPU_INDEX", "0", 1);
    initRenderer("kit-test", nullptr, &r);
    unsetenv("KIT_GPU_INDEX");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(KitTestLogCount("GPU index"), 1) << "device 0 exists";
    exitRenderer(r);
}

TEST_F(KitDevice, ValidationMessagesAreCounted)
{
    /* The messenger is live: a message injected at error level is counted. */
    KitRendererVk *vk = renderer->pVk;
    ASSERT_TRUE(vk->debugUtils) << "validation is on in tests (KIT_VALIDATION=1)";
    auto submit = reinterpret_cast<PFN_vkSubmitDebugUtilsMessageEXT>(
        vkGetInstanceProcAddr(vk->instance, "vkSubmitDebugUtilsMessageEXT"));
    ASSERT_NE(submit, nullptr);
    VkDebugUtilsMessengerCallbackDataEXT data{VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CALLBACK_DATA_EXT};
    data.pMessage = "injected by the test";
    uint32_t before = kitValidationErrorCount();
    submit(vk->instance, VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT, VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT,
           &data);
    EXPECT_EQ(kitValidationErrorCount(), before + 1);
    EXPECT_EQ(KitTestLogCount("injected by the test"), 1);
    errorsBefore = kitValidationErrorCount(); /* that one was ours */
}

struct Frame {
    CmdPool *pool = nullptr;
    Cmd *cmd = nullptr;
};

Frame MakeFrame(Renderer *renderer, Queue *queue)
{
    Frame f;
    CmdPoolDesc pd{queue, false};
    addCmdPool(renderer, &pd, &f.pool);
    CmdDesc cd{f.pool, false, "test"};
    addCmd(renderer, &cd, &f.cmd);
    return f;
}

void FreeFrame(Renderer *renderer, Frame &f)
{
    removeCmd(renderer, f.cmd);
    removeCmdPool(renderer, f.pool);
}

TEST_F(KitDevice, FenceGoesNotSubmittedIncompleteComplete)
{
    Fence *fence = nullptr;
    addFence(renderer, &fence);
    ASSERT_NE(fence, nullptr);
    FenceStatus status;
    getFenceStatus(renderer, fence, &status);
    EXPECT_EQ(status, FENCE_STATUS_NOTSUBMITTED);
    waitForFences(renderer, 1, &fence); /* never submitted: returns at once */

    /* A command list held back by an event the host sets later. */
    VkDevice device = renderer->pVk->device;
    VkEventCreateInfo ei{VK_STRUCTURE_TYPE_EVENT_CREATE_INFO};
    VkEvent event;
    ASSERT_EQ(vkCreateEvent(device, &ei, nullptr, &event), VK_SUCCESS);
    Frame f = MakeFrame(renderer, queue);
    beginCmd(f.cmd);
    vkCmdWaitEvents(f.cmd->cmd, 1, &event, VK_PIPELINE_STAGE_HOST_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, nullptr, 0,
                    nullptr, 0, nullptr);
    endCmd(f.cmd);
    QueueSubmitDesc sd{};
    sd.ppCmds = &f.cmd;
    sd.mCmdCount = 1;
    sd.pSignalFence = fence;
    queueSubmit(queue, &sd);
    getFenceStatus(renderer, fence, &status);
    EXPECT_EQ(status, FENCE_STATUS_INCOMPLETE);
    vkSetEvent(device, event);
    waitForFences(renderer, 1, &fence);
    getFenceStatus(renderer, fence, &status);
    EXPECT_EQ(status, FENCE_STATUS_COMPLETE);

    /* Submitted again, the fence is reset before use and completes again. */
    resetCmdPool(renderer, f.pool);
    beginCmd(f.cmd);
    endCmd(f.cmd);
    queueSubmit(queue, &sd);
    waitForFences(renderer, 1, &fence);
    getFenceStatus(renderer, fence, &status);
    EXPECT_EQ(status, FENCE_STATUS_COMPLETE);

    waitQueueIdle(queue);
    vkDestroyEvent(device, event, nullptr);
    FreeFrame(renderer, f);
    removeFence(renderer, fence);
}

TEST_F(KitDevice, SubmitWaitsOnlyOnSignalledSemaphores)
{
    /* An acquire that failed leaves its semaphore unsignalled; waiting on it would hang. */
    Semaphore *unsignalled = nullptr, *chain = nullptr;
    addSemaphore(renderer, &unsignalled);
    addSemaphore(renderer, &chain);
    Fence *fence = nullptr;
    addFence(renderer, &fence);
    Frame f = MakeFrame(renderer, queue);
    for (int i = 0; i < 5; ++i) {
        resetCmdPool(renderer, f.pool);
        beginCmd(f.cmd);
        endCmd(f.cmd);
        Semaphore *waits[2] = {unsignalled, chain};
        QueueSubmitDesc sd{};
        sd.ppCmds = &f.cmd;
        sd.mCmdCount = 1;
        sd.ppWaitSemaphores = waits;
        sd.mWaitSemaphoreCount = 2;
        sd.ppSignalSemaphores = &chain; /* signalled here, waited by the next round */
        sd.mSignalSemaphoreCount = 1;
        sd.pSignalFence = fence;
        queueSubmit(queue, &sd);
        waitForFences(renderer, 1, &fence);
    }
    /* Consume the last signal so nothing is left pending at removal. */
    resetCmdPool(renderer, f.pool);
    beginCmd(f.cmd);
    endCmd(f.cmd);
    QueueSubmitDesc last{};
    last.ppCmds = &f.cmd;
    last.mCmdCount = 1;
    last.ppWaitSemaphores = &chain;
    last.mWaitSemaphoreCount = 1;
    queueSubmit(queue, &last);
    waitQueueIdle(queue);
    FreeFrame(renderer, f);
    removeFence(renderer, fence);
    removeSemaphore(renderer, unsignalled);
    removeSemaphore(renderer, chain);
}

/* Clears a target through a bind with a CLEAR load action. */
void ClearTarget(Renderer *renderer, Queue *queue, const BindRenderTargetDesc &bind)
{
    Frame f = MakeFrame(renderer, queue);
    beginCmd(f.cmd);
    BindRenderTargetsDesc bd{};
    bd.mRenderTargetCount = 1;
    bd.mRenderTargets[0] = bind;
    cmdBindRenderTargets(f.cmd, &bd);
    cmdBindRenderTargets(f.cmd, nullptr);
    endCmd(f.cmd);
    Fence *fence = nullptr;
    addFence(renderer, &fence);
    QueueSubmitDesc sd{};
    sd.ppCmds = &f.cmd;
    sd.mCmdCount = 1;
    sd.pSignalFence = fence;
    queueSubmit(queue, &sd);
    waitForFences(renderer, 1, &fence);
    removeFence(renderer, fence);
    FreeFrame(renderer, f);
}

TEST_F(KitDevice, ClearedTargetsReadBackAsTheClearColour)
{
    struct Case {
        Format format;
        uint32_t samples;
        uint8_t expect[4];
    } cases[] = {
        {Format::R8G8B8A8_UNORM, 1, {64, 128, 191, 255}},
        {Format::B8G8R8A8_UNORM, 1, {64, 128, 191, 255}}, /* swizzled back to RGBA */
        {Format::R8G8B8A8_UNORM, 4, {64, 128, 191, 255}}, /* resolved first */
    };
    for (const Case &c : cases) {
        RenderTargetDesc rd{};
        rd.pName = "Clear Target";
        rd.mWidth = 64;
        rd.mHeight = 48;
        rd.mSampleCount = c.samples;
        rd.mFormat = c.format;
        rd.mStartState = RESOURCE_STATE_RENDER_TARGET;
        rd.mClearValue.r = 0.25f;
        rd.mClearValue.g = 0.5f;
        rd.mClearValue.b = 0.75f;
        rd.mClearValue.a = 1.0f;
        rd.mDescriptors = DESCRIPTOR_TYPE_TEXTURE;
        RenderTarget *rt = nullptr;
        addRenderTarget(renderer, &rd, &rt);
        ASSERT_NE(rt, nullptr);
        EXPECT_EQ(rt->mSampleCount, c.samples);
        BindRenderTargetDesc bind{};
        bind.pRenderTarget = rt;
        bind.mLoadAction = LOAD_ACTION_CLEAR;
        ClearTarget(renderer, queue, bind);
        std::vector<uint8_t> pixels;
        ASSERT_TRUE(readbackRenderTarget(renderer, rt, RESOURCE_STATE_RENDER_TARGET, &pixels));
        ASSERT_EQ(pixels.size(), 64u * 48u * 4u);
        for (size_t i = 0; i < pixels.size(); i += 4)
            for (int ch = 0; ch < 4; ++ch)
                ASSERT_NEAR(pixels[i + ch], c.expect[ch], 1) << getFormatName(c.format) << " x" << c.samples
                                                               << " pixel " << i / 4 << " channel " << ch;
        removeRenderTarget(renderer, rt);
    }
}

TEST_F(KitDevice, MipSliceBindClearsOnlyThatMip)
{
    RenderTargetDesc rd{};
    rd.pName = "Linear Depth Chain";
    rd.mWidth = 32;
    rd.mHeight = 16;
    rd.mMipLevels = 5;
    rd.mFormat = Format::R32_SFLOAT;
    rd.mStartState = RESOURCE_STATE_RENDER_TARGET;
    rd.mDescriptors = DESCRIPTOR_TYPE_TEXTURE | DESCRIPTOR_TYPE_RW_TEXTURE;
    RenderTarget *rt = nullptr;
    addRenderTarget(renderer, &rd, &rt);
    ASSERT_NE(rt, nullptr);
    for (uint32_t mip = 0; mip < 5; ++mip) {
        BindRenderTargetDesc bind{};
        bind.pRenderTarget = rt;
        bind.mLoadAction = LOAD_ACTION_CLEAR;
        bind.mOverrideClearValue = true;
        bind.mClearValue.r = 1.5f + static_cast<float>(mip);
        bind.mUseMipSlice = true;
        bind.mMipSlice = mip;
        ClearTarget(renderer, queue, bind);
    }
    for (uint32_t mip = 0; mip < 5; ++mip) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(readbackRenderTarget(renderer, rt, RESOURCE_STATE_RENDER_TARGET, &bytes, mip));
        uint32_t w = 32 >> mip ? 32 >> mip : 1, h = 16 >> mip ? 16 >> mip : 1;
        ASSERT_EQ(bytes.size(), size_t{w} * h * 4) << "mip " << mip;
        for (size_t i = 0; i < bytes.size(); i += 4) {
            float v;
            memcpy(&v, &bytes[i], 4);
            ASSERT_EQ(v, 1.5f + static_cast<float>(mip)) << "mip " << mip;
        }
    }
    removeRenderTarget(renderer, rt);
}

TEST_F(KitDevice, CapturedPngHoldsTheTarget)
{
    RenderTargetDesc rd{};
    rd.pName = "Post Render Target ";
    rd.mWidth = 16;
    rd.mHeight = 8;
    rd.mFormat = Format::R8G8B8A8_UNORM;
    rd.mStartState = RESOURCE_STATE_RENDER_TARGET;
    rd.mClearValue.r = 1.0f;
    rd.mClearValue.a = 1.0f;
    RenderTarget *rt = nullptr;
    addRenderTarget(renderer, &rd, &rt);
    ASSERT_NE(rt, nullptr);
    EXPECT_STREQ(rt->mName, "Post Render Target ");
    BindRenderTargetDesc bind{};
    bind.pRenderTarget = rt;
    bind.mLoadAction = LOAD_ACTION_CLEAR;
    ClearTarget(renderer, queue, bind);
    std::string path = this->path("frame.png");
    ASSERT_TRUE(captureRenderTargetPng(renderer, rt, RESOURCE_STATE_RENDER_TARGET, path.c_str()));
    std::ifstream in(path, std::ios::binary);
    char magic[8] = {};
    in.read(magic, 8);
    EXPECT_EQ(memcmp(magic, "\x89PNG\r\n\x1a\n", 8), 0);
    removeRenderTarget(renderer, rt);
}

TEST_F(KitDevice, BarrierMovesATargetBetweenStates)
{
    /* Render target -> shader resource -> render target, then read in the final state. */
    RenderTargetDesc rd{};
    rd.pName = "Main Render Target";
    rd.mWidth = 8;
    rd.mHeight = 8;
    rd.mFormat = Format::R8G8B8A8_UNORM;
    rd.mStartState = RESOURCE_STATE_RENDER_TARGET;
    rd.mClearValue.g = 1.0f;
    RenderTarget *rt = nullptr;
    addRenderTarget(renderer, &rd, &rt);
    ASSERT_NE(rt, nullptr);
    Frame f = MakeFrame(renderer, queue);
    beginCmd(f.cmd);
    BindRenderTargetsDesc bd{};
    bd.mRenderTargetCount = 1;
    bd.mRenderTargets[0].pRenderTarget = rt;
    bd.mRenderTargets[0].mLoadAction = LOAD_ACTION_CLEAR;
    cmdBindRenderTargets(f.cmd, &bd);
    cmdBeginDebugMarker(f.cmd, 1, 0, 0, "Resolve");
    cmdEndDebugMarker(f.cmd);
    cmdBindRenderTargets(f.cmd, nullptr);
    RenderTargetBarrier b{rt, RESOURCE_STATE_RENDER_TARGET, RESOURCE_STATE_PIXEL_SHADER_RESOURCE, false, 0, 0};
    cmdResourceBarrier(f.cmd, 0, nullptr, 0, nullptr, 1, &b);
    endCmd(f.cmd);
    Fence *fence = nullptr;
    addFence(renderer, &fence);
    QueueSubmitDesc sd{};
    sd.ppCmds = &f.cmd;
    sd.mCmdCount = 1;
    sd.pSignalFence = fence;
    queueSubmit(queue, &sd);
    waitForFences(renderer, 1, &fence);
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(readbackRenderTarget(renderer, rt, RESOURCE_STATE_PIXEL_SHADER_RESOURCE, &pixels));
    EXPECT_EQ(pixels[1], 255);
    EXPECT_EQ(pixels[0], 0);
    removeFence(renderer, fence);
    FreeFrame(renderer, f);
    removeRenderTarget(renderer, rt);
}

} // namespace
