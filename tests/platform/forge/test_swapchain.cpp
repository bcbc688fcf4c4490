/* Offscreen swap chains: the frame protocol with two frames in flight, the present hook,
 * and presented frames captured as PNG files. */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/forge/internal.h"
#include "tests/platform/forge/kit_fixture.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace {

int g_presents = 0;
void *g_presented = nullptr;
void CountPresent(void *data)
{
    g_presents++;
    g_presented = data;
}

/* One frame in flight, as the render context keeps it. */
struct Frame {
    CmdPool *pool = nullptr;
    Cmd *cmd = nullptr;
    Semaphore *acquired = nullptr;
    Semaphore *rendered = nullptr;
    Fence *fence = nullptr;
};

class KitSwapChain : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        hooks = *kitGetOsHooks();
        saved = kitGetOsHooks();
        hooks.present = CountPresent;
        kitSetOsHooks(&hooks);
        g_presents = 0;
        g_presented = nullptr;
        captureDir = path("capture");
        mkdir(captureDir.c_str(), 0700);
        setenv("KIT_CAPTURE_DIR", captureDir.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("KIT_CAPTURE_DIR");
        unsetenv("KIT_CAPTURE_FRAMES");
        unsetenv("KIT_OFFSCREEN");
        KitTest::TearDown();
        kitSetOsHooks(saved);
    }
    SwapChain *MakeSwapChain(uint32_t w, uint32_t h, WindowHandleType kind = WINDOW_HANDLE_TYPE_UNKNOWN)
    {
        SwapChainDesc d{};
        d.mWindowHandle.type = kind;
        d.ppPresentQueues = &queue;
        d.mPresentQueueCount = 1;
        d.mImageCount = getRecommendedSwapchainImageCount(renderer, &d.mWindowHandle);
        d.mWidth = w;
        d.mHeight = h;
        d.mColorFormat = getRecommendedSwapchainFormat(false, false);
        d.mEnableVsync = true;
        d.mSampleCount = 2;
        SwapChain *sc = nullptr;
        addSwapChain(renderer, &d, &sc);
        return sc;
    }
    void MakeFrames(Frame *frames, uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i) {
            CmdPoolDesc pd{queue, false};
            addCmdPool(renderer, &pd, &frames[i].pool);
            CmdDesc cd{frames[i].pool, false, "frame"};
            addCmd(renderer, &cd, &frames[i].cmd);
            addSemaphore(renderer, &frames[i].acquired);
            addSemaphore(renderer, &frames[i].rendered);
            addFence(renderer, &frames[i].fence);
        }
    }
    void RemoveFrames(Frame *frames, uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i) {
            removeFence(renderer, frames[i].fence);
            removeSemaphore(renderer, frames[i].rendered);
            removeSemaphore(renderer, frames[i].acquired);
            removeCmd(renderer, frames[i].cmd);
            removeCmdPool(renderer, frames[i].pool);
        }
    }
    /* One frame of the render context's protocol, clearing the swap image to `colour`. */
    PresentStatus RunFrame(SwapChain *sc, Frame &f, const float colour[4])
    {
        FenceStatus status;
        getFenceStatus(renderer, f.fence, &status);
        if (status == FENCE_STATUS_INCOMPLETE)
            waitForFences(renderer, 1, &f.fence);
        uint32_t image = 0;
        acquireNextImage(renderer, sc, f.acquired, nullptr, &image);
        EXPECT_LT(image, sc->mImageCount);
        resetCmdPool(renderer, f.pool);
        beginCmd(f.cmd);
        RenderTarget *rt = sc->ppRenderTargets[image];
        RenderTargetBarrier toTarget{rt, RESOURCE_STATE_PRESENT, RESOURCE_STATE_RENDER_TARGET};
        cmdResourceBarrier(f.cmd, 0, nullptr, 0, nullptr, 1, &toTarget);
        BindRenderTargetsDesc bind{};
        bind.mRenderTargetCount = 1;
        bind.mRenderTargets[0].pRenderTarget = rt;
        bind.mRenderTargets[0].mLoadAction = LOAD_ACTION_CLEAR;
        bind.mRenderTargets[0].mOverrideClearValue = true;
        bind.mRenderTargets[0].mClearValue.r = colour[0];
        bind.mRenderTargets[0].mClearValue.g = colour[1];
        bind.mRenderTargets[0].mClearValue.b = colour[2];
        bind.mRenderTargets[0].mClearValue.a = colour[3];
        cmdBindRenderTargets(f.cmd, &bind);
        cmdBindRenderTargets(f.cmd, nullptr);
        RenderTargetBarrier toPresent{rt, RESOURCE_STATE_RENDER_TARGET, RESOURCE_STATE_PRESENT};
        cmdResourceBarrier(f.cmd, 0, nullptr, 0, nullptr, 1, &toPresent);
        endCmd(f.cmd);
        waitForAllResourceLoads();
        QueueSubmitDesc submit{};
        submit.ppCmds = &f.cmd;
        submit.mCmdCount = 1;
        submit.ppWaitSemaphores = &f.acquired;
        submit.mWaitSemaphoreCount = 1;
        submit.ppSignalSemaphores = &f.rendered;
        submit.mSignalSemaphoreCount = 1;
        submit.pSignalFence = f.fence;
        queueSubmit(queue, &submit);
        QueuePresentDesc present{};
        present.pSwapChain = sc;
        present.ppWaitSemaphores = &f.rendered;
        present.mWaitSemaphoreCount = 1;
        present.mIndex = image;
        present.mSubmitDone = true;
        return queuePresent(queue, &present);
    }
    /* The captured frame n as RGBA, or empty when there is none. */
    std::vector<uint8_t> Captured(uint32_t n, int *w, int *h)
    {
        char name[64];
        snprintf(name, sizeof name, "/frame_%05u.png", n);
        int channels = 0;
        unsigned char *data = stbi_load((captureDir + name).c_str(), w, h, &channels, 4);
        std::vector<uint8_t> out;
        if (data)
            out.assign(data, data + static_cast<size_t>(*w) * *h * 4);
        stbi_image_free(data);
        return out;
    }

    KitOsHooks hooks{};
    const KitOsHooks *saved = nullptr;
    std::string captureDir;
};

uint8_t Channel(uint32_t frame, int c)
{
    return static_cast<uint8_t>((frame * 23 + c * 71) % 256);
}

TEST_F(KitSwapChain, TenFramesWithTwoInFlightAreCapturedEachInItsColour)
{
    const uint32_t kFrames = 10, kInFlight = 2;
    SwapChain *sc = MakeSwapChain(64, 48);
    ASSERT_NE(sc, nullptr);
    EXPECT_TRUE(sc->mOffscreen);
    EXPECT_EQ(sc->mFormat, Format::B8G8R8A8_UNORM);
    EXPECT_EQ(sc->mSampleCountRequested, 2u) << "kept for the resize check";
    ASSERT_GE(sc->mImageCount, 2u);
    EXPECT_EQ(sc->ppRenderTargets[0]->mWidth, 64u);
    EXPECT_EQ(sc->ppRenderTargets[0]->mHeight, 48u);
    Frame frames[kInFlight];
    MakeFrames(frames, kInFlight);
    for (uint32_t n = 0; n < kFrames; ++n) {
        float colour[4] = {Channel(n, 0) / 255.0f, Channel(n, 1) / 255.0f, Channel(n, 2) / 255.0f, 1.0f};
        EXPECT_EQ(RunFrame(sc, frames[n % kInFlight], colour), PRESENT_STATUS_SUCCESS);
    }
    waitQueueIdle(queue);
    EXPECT_EQ(g_presents, static_cast<int>(kFrames));
    EXPECT_EQ(g_presented, sc);
    for (uint32_t n = 0; n < kFrames; ++n) {
        SCOPED_TRACE(n + 1);
        int w = 0, h = 0;
        std::vector<uint8_t> px = Captured(n + 1, &w, &h);
        ASSERT_EQ(w, 64);
        ASSERT_EQ(h, 48);
        int wrong = 0;
        for (size_t i = 0; i < px.size(); i += 4)
            wrong += px[i] != Channel(n, 0) || px[i + 1] != Channel(n, 1) || px[i + 2] != Channel(n, 2) ||
                     px[i + 3] != 255;
        EXPECT_EQ(wrong, 0);
    }
    int w, h;
    EXPECT_TRUE(Captured(kFrames + 1, &w, &h).empty());
    RemoveFrames(frames, kInFlight);
    removeSwapChain(renderer, sc);
}

TEST_F(KitSwapChain, OnlyTheListedFramesAreCaptured)
{
    setenv("KIT_CAPTURE_FRAMES", "2,4-5", 1);
    SwapChain *sc = MakeSwapChain(16, 16);
    ASSERT_NE(sc, nullptr);
    Frame frames[2];
    MakeFrames(frames, 2);
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    for (uint32_t n = 0; n < 6; ++n)
        RunFrame(sc, frames[n % 2], grey);
    waitQueueIdle(queue);
    for (uint32_t n = 1; n <= 6; ++n) {
        int w = 0, h = 0;
        EXPECT_EQ(!Captured(n, &w, &h).empty(), n == 2 || n == 4 || n == 5) << n;
    }
    RemoveFrames(frames, 2);
    removeSwapChain(renderer, sc);
}

/* The window shows a presented image opaque, so its capture is opaque too, whatever
 * alpha the frame left behind (menus drawn over the frame lower it). */
TEST_F(KitSwapChain, CapturesAreOpaqueAsTheWindowShowsThem)
{
    setenv("KIT_CAPTURE_FRAMES", "1", 1);
    SwapChain *sc = MakeSwapChain(16, 16);
    ASSERT_NE(sc, nullptr);
    Frame frames[1];
    MakeFrames(frames, 1);
    const float faint[4] = {0.5f, 0.25f, 0.75f, 0.25f};
    RunFrame(sc, frames[0], faint);
    waitQueueIdle(queue);
    int w = 0, h = 0;
    std::vector<uint8_t> px = Captured(1, &w, &h);
    ASSERT_EQ(px.size(), 16u * 16u * 4u);
    int notOpaque = 0;
    for (size_t i = 0; i < px.size(); i += 4)
        notOpaque += px[i + 3] != 255;
    EXPECT_EQ(notOpaque, 0);
    EXPECT_NEAR(px[1], 64, 1) << "the colour is kept as it is";
    RemoveFrames(frames, 1);
    removeSwapChain(renderer, sc);
}

/* A test reads the newest frame while the game draws on: a frame's name appears only
 * when its file is whole (renamed into place), never while its bytes are written, and
 * nothing else is left in the folder. The folder's events say so whatever the timing. */
TEST_F(KitSwapChain, AFrameAppearsUnderItsNameOnlyOnceWhole)
{
    const int watch = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, captureDir.c_str(), IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO), 0);
    SwapChain *sc = MakeSwapChain(256, 128);
    ASSERT_NE(sc, nullptr);
    Frame frames[2];
    MakeFrames(frames, 2);
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    for (uint32_t n = 0; n < 3; ++n)
        RunFrame(sc, frames[n % 2], grey);
    waitQueueIdle(queue);
    RemoveFrames(frames, 2);
    removeSwapChain(renderer, sc);

    std::vector<std::string> written, touched;
    alignas(inotify_event) char buffer[64 * 1024];
    ssize_t got;
    while ((got = read(watch, buffer, sizeof buffer)) > 0)
        for (char *at = buffer; at < buffer + got;) {
            const inotify_event *e = reinterpret_cast<const inotify_event *>(at);
            const std::string name = e->len ? e->name : "";
            if (name.rfind("frame_", 0) == 0)
                (e->mask & IN_MOVED_TO ? written : touched).push_back(name);
            at += sizeof(inotify_event) + e->len;
        }
    close(watch);
    EXPECT_EQ(written, (std::vector<std::string>{"frame_00001.png", "frame_00002.png", "frame_00003.png"}));
    EXPECT_TRUE(touched.empty()) << "a frame's own name was written to in place: " << touched.front();
    size_t files = 0;
    for (const auto &entry : std::filesystem::directory_iterator(captureDir))
        files += entry.path().filename().string().rfind("frame_", 0) == 0 ? 1 : 1000;
    EXPECT_EQ(files, 3u) << "only the frames are left";
}

/* A present without an image is skipped, a window is drawn offscreen when asked (or
 * when window swap chains cannot be had), and a zero size makes nothing. */
TEST_F(KitSwapChain, OddRequestsAreAnsweredSafely)
{
    SwapChain *sc = MakeSwapChain(16, 16);
    ASSERT_NE(sc, nullptr);
    QueuePresentDesc present{};
    present.pSwapChain = sc;
    present.mIndex = UINT32_MAX;
    KitTestLog().clear();
    EXPECT_EQ(queuePresent(queue, &present), PRESENT_STATUS_FAILED);
    EXPECT_EQ(KitTestLogCount("no image was acquired"), 1);
    EXPECT_EQ(g_presents, 0);
    removeSwapChain(renderer, sc);

    setenv("KIT_OFFSCREEN", "1", 1);
    KitTestLog().clear();
    sc = MakeSwapChain(16, 16, WINDOW_HANDLE_TYPE_XLIB);
    ASSERT_NE(sc, nullptr);
    EXPECT_TRUE(sc->mOffscreen);
    EXPECT_EQ(KitTestLogCount("offscreen"), 0) << "asked for, so not worth a warning";
    removeSwapChain(renderer, sc);
    unsetenv("KIT_OFFSCREEN");

    KitTestLog().clear();
    sc = MakeSwapChain(16, 16, WINDOW_HANDLE_TYPE_WIN32);
    ASSERT_NE(sc, nullptr);
    EXPECT_TRUE(sc->mOffscreen);
    EXPECT_EQ(KitTestLogCount("offscreen"), 1);
    removeSwapChain(renderer, sc);

    EXPECT_EQ(MakeSwapChain(0, 16), nullptr);
}

} // namespace
