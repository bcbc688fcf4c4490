/* Window swap chains: made on the X11 window through SDL or through the display and
 * window alone, following the window's size; a window the kit cannot present to gives an
 * offscreen swap chain. kit-smoke: the frame protocol on a window under the X server
 * (v-sync on and off, a resize in the middle of the run) and without one; the captured
 * frame 10 has the colour the program cleared it to, and validation stays clean. */
#include <SDL.h>
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/platform/forge/kit_fixture.h"
#include "tests/support/test_support.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

/* Last: it brings Xlib, whose macros (None, Bool, Status ...) would break the headers above. */
#include <SDL_syswm.h>
#undef None
#undef Bool
#undef Status
#undef Success

namespace {

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

bool HaveDisplay()
{
    const char *d = getenv("DISPLAY");
    return d && *d;
}

class KitWindow : public KitTest {
protected:
    void TearDown() override
    {
        if (window)
            SDL_DestroyWindow(window);
        if (video)
            SDL_VideoQuit();
        if (displayHold >= 0)
            close(displayHold);
        KitTest::TearDown();
    }
    /* An X11 window made by SDL with SDL_WINDOW_VULKAN; its handle with or without the SDL window. */
    bool OpenWindow(int w, int h, bool withSdlWindow)
    {
        if (displayHold < 0)
            displayHold = VxTestHoldDisplay(getenv("DISPLAY"), false); /* no game runs under it */
        if (!video && SDL_VideoInit("x11") != 0)
            return false;
        video = true;
        window = SDL_CreateWindow("kit window test", 0, 0, w, h, SDL_WINDOW_VULKAN);
        if (!window)
            return false;
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
            return false;
        handle.type = WINDOW_HANDLE_TYPE_XLIB;
        handle.display = info.info.x11.display;
        handle.xlibWindow = info.info.x11.window;
        handle.sdlWindow = withSdlWindow ? window : nullptr;
        return true;
    }
    /* Whether the X server has the window at that size: every request sent so far is
     * processed (XSync) before its geometry is read, so a resize the test asked for is
     * seen as soon as the server applied it. Polled a bounded number of times for a
     * window manager that applies it later; no clock is read. */
    bool ServerHasSize(unsigned width, unsigned height)
    {
        Display *display = static_cast<Display *>(handle.display);
        for (int poll = 0; poll < 10000; poll++) {
            XSync(display, False);
            ::Window root;
            int x, y;
            unsigned w = 0, h = 0, border, depth;
            if (XGetGeometry(display, static_cast<::Window>(handle.xlibWindow), &root, &x, &y, &w, &h, &border,
                             &depth) &&
                w == width && h == height)
                return true;
            SDL_PumpEvents();
        }
        return false;
    }
    SwapChain *Make(uint32_t w, uint32_t h, bool vsync)
    {
        SwapChainDesc d{};
        d.mWindowHandle = handle;
        d.ppPresentQueues = &queue;
        d.mPresentQueueCount = 1;
        d.mImageCount = getRecommendedSwapchainImageCount(renderer, &handle);
        d.mWidth = w;
        d.mHeight = h;
        d.mColorFormat = getRecommendedSwapchainFormat(false, false);
        d.mEnableVsync = vsync;
        d.mSampleCount = 1;
        SwapChain *sc = nullptr;
        addSwapChain(renderer, &d, &sc);
        return sc;
    }
    /* Clears the image to green and presents it, as one frame of the protocol. */
    PresentStatus Present(SwapChain *sc, uint32_t image, Semaphore *acquired, Semaphore *rendered)
    {
        CmdPoolDesc pd{queue, false};
        CmdPool *pool = nullptr;
        addCmdPool(renderer, &pd, &pool);
        CmdDesc cd{pool, false, "window frame"};
        Cmd *cmd = nullptr;
        addCmd(renderer, &cd, &cmd);
        Fence *fence = nullptr;
        addFence(renderer, &fence);
        RenderTarget *rt = sc->ppRenderTargets[image];
        beginCmd(cmd);
        RenderTargetBarrier in{rt, RESOURCE_STATE_PRESENT, RESOURCE_STATE_RENDER_TARGET, false, 0, 0};
        cmdResourceBarrier(cmd, 0, nullptr, 0, nullptr, 1, &in);
        BindRenderTargetsDesc bind{};
        bind.mRenderTargetCount = 1;
        bind.mRenderTargets[0].pRenderTarget = rt;
        bind.mRenderTargets[0].mLoadAction = LOAD_ACTION_CLEAR;
        bind.mRenderTargets[0].mOverrideClearValue = true;
        bind.mRenderTargets[0].mClearValue.g = 1.0f;
        bind.mRenderTargets[0].mClearValue.a = 1.0f;
        cmdBindRenderTargets(cmd, &bind);
        cmdBindRenderTargets(cmd, nullptr);
        RenderTargetBarrier out{rt, RESOURCE_STATE_RENDER_TARGET, RESOURCE_STATE_PRESENT, false, 0, 0};
        cmdResourceBarrier(cmd, 0, nullptr, 0, nullptr, 1, &out);
        endCmd(cmd);
        QueueSubmitDesc sd{};
        sd.ppCmds = &cmd;
        sd.mCmdCount = 1;
        sd.ppWaitSemaphores = &acquired;
        sd.mWaitSemaphoreCount = 1;
        sd.ppSignalSemaphores = &rendered;
        sd.mSignalSemaphoreCount = 1;
        sd.pSignalFence = fence;
        queueSubmit(queue, &sd);
        QueuePresentDesc qp{};
        qp.pSwapChain = sc;
        qp.ppWaitSemaphores = &rendered;
        qp.mWaitSemaphoreCount = 1;
        qp.mIndex = image;
        PresentStatus status = queuePresent(queue, &qp);
        waitForFences(renderer, 1, &fence);
        removeFence(renderer, fence);
        removeCmd(renderer, cmd);
        removeCmdPool(renderer, pool);
        return status;
    }

    WindowHandle handle{};
    SDL_Window *window = nullptr;
    bool video = false;
    int displayHold = -1;
};

TEST_F(KitWindow, ASwapChainOnTheWindowFollowsItsSize)
{
    if (!HaveDisplay())
        GTEST_SKIP() << "no X server (run under xvfb-run)";
    for (bool withSdlWindow : {true, false}) {
        SCOPED_TRACE(withSdlWindow ? "through SDL" : "through Xlib");
        ASSERT_TRUE(OpenWindow(200, 150, withSdlWindow)) << SDL_GetError();
        SwapChain *sc = Make(640, 480, !withSdlWindow); /* the window's size wins over the request */
        ASSERT_NE(sc, nullptr);
        EXPECT_FALSE(sc->mOffscreen);
        EXPECT_EQ(sc->mFormat, Format::B8G8R8A8_UNORM);
        EXPECT_GE(sc->mImageCount, 2u);
        EXPECT_EQ(sc->ppRenderTargets[0]->mWidth, 200u);
        EXPECT_EQ(sc->ppRenderTargets[0]->mHeight, 150u);

        Semaphore *acquired = nullptr, *rendered = nullptr;
        addSemaphore(renderer, &acquired);
        addSemaphore(renderer, &rendered);
        uint32_t image = UINT32_MAX;
        acquireNextImage(renderer, sc, acquired, nullptr, &image);
        ASSERT_LT(image, sc->mImageCount);
        EXPECT_EQ(Present(sc, image, acquired, rendered), PRESENT_STATUS_SUCCESS);

        /* Resized: no image, so the game makes a new swap chain, which has the new size. */
        SDL_SetWindowSize(window, 260, 180);
        ASSERT_TRUE(ServerHasSize(260, 180));
        acquireNextImage(renderer, sc, acquired, nullptr, &image);
        EXPECT_EQ(image, UINT32_MAX);
        /* A present of "no image" is skipped with a line. */
        QueuePresentDesc qp{};
        qp.pSwapChain = sc;
        qp.mIndex = image;
        EXPECT_EQ(queuePresent(queue, &qp), PRESENT_STATUS_FAILED);
        EXPECT_EQ(KitTestLogCount("no image was acquired"), 1);
        waitQueueIdle(queue);
        removeSwapChain(renderer, sc);
        sc = Make(200, 150, true);
        ASSERT_NE(sc, nullptr);
        EXPECT_EQ(sc->ppRenderTargets[0]->mWidth, 260u);
        EXPECT_EQ(sc->ppRenderTargets[0]->mHeight, 180u);
        acquireNextImage(renderer, sc, acquired, nullptr, &image);
        ASSERT_LT(image, sc->mImageCount);
        EXPECT_EQ(Present(sc, image, acquired, rendered), PRESENT_STATUS_SUCCESS);

        waitQueueIdle(queue);
        removeSwapChain(renderer, sc);
        removeSemaphore(renderer, rendered);
        removeSemaphore(renderer, acquired);
        SDL_DestroyWindow(window);
        window = nullptr;
        KitTestLog().clear();
    }
}

TEST_F(KitWindow, AWindowTheKitCannotPresentToGivesAnOffscreenSwapChain)
{
    handle.type = WINDOW_HANDLE_TYPE_XLIB; /* no display, no window */
    SwapChain *sc = Make(64, 48, true);
    ASSERT_NE(sc, nullptr);
    EXPECT_TRUE(sc->mOffscreen);
    EXPECT_EQ(sc->ppRenderTargets[0]->mWidth, 64u);
    EXPECT_EQ(KitTestLogCount("carries no window"), 1);
    EXPECT_EQ(KitTestLogCount("the swap chain is offscreen"), 1);
    removeSwapChain(renderer, sc);
}

class KitSmoke : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        KitTestEnvironment(); /* validation, lavapipe, a private runtime folder */
        captureDir = path("capture");
        mkdir(captureDir.c_str(), 0700);
    }

    /* Runs kit-smoke with `args`; the exit status, with stdout and stderr in `output`.
     * `window`: under the X server, else with SDL's offscreen driver. */
    int Run(const std::string &args, bool window, const char *frames = "10")
    {
        /* Under the sanitizer build the program's leak check would see what the software
         * driver keeps after the loader unloads it, as an unknown module; the kit's own
         * leaks are counted by its in-process tests. */
        const char *asan = getenv("ASAN_OPTIONS");
        std::string command = std::string("ASAN_OPTIONS='") + (asan ? asan : "") + ":detect_leaks=0' " +
                              "SDL_VIDEODRIVER=" + (window ? "x11" : "offscreen") +
                              " KIT_CAPTURE_DIR='" + captureDir + "' KIT_CAPTURE_FRAMES=" + frames + " " +
                              KIT_SMOKE_EXE + " " + args + " 2>&1";
        output.clear();
        /* Its window must not open over a game another test runs on the display. */
        const int hold = window ? VxTestHoldDisplay(getenv("DISPLAY"), false) : -1;
        FILE *p = popen(command.c_str(), "r");
        int status = -1;
        if (p) {
            char buffer[512];
            while (fgets(buffer, sizeof buffer, p))
                output += buffer;
            status = pclose(p);
        }
        if (hold >= 0)
            close(hold);
        return p && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    Image Frame(uint32_t n)
    {
        char name[32];
        snprintf(name, sizeof name, "/frame_%05u.png", n);
        Image image;
        int channels = 0;
        unsigned char *data = stbi_load((captureDir + name).c_str(), &image.width, &image.height, &channels, 4);
        if (data) {
            image.rgba.assign(data, data + size_t(image.width) * image.height * 4);
            stbi_image_free(data);
        }
        return image;
    }

    /* Frame n's colour as the program states it. */
    std::vector<uint8_t> Colour(uint32_t n)
    {
        EXPECT_EQ(Run("--colour " + std::to_string(n), false), 0);
        unsigned c[4] = {};
        EXPECT_EQ(sscanf(output.c_str(), "%u %u %u %u", &c[0], &c[1], &c[2], &c[3]), 4) << output;
        return {uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]), uint8_t(c[3])};
    }

    /* Every pixel has exactly `colour`. */
    static void ExpectFilled(const Image &image, const std::vector<uint8_t> &colour)
    {
        ASSERT_FALSE(image.rgba.empty());
        size_t wrong = 0;
        for (size_t i = 0; i < image.rgba.size(); i += 4)
            wrong += !std::equal(colour.begin(), colour.end(), image.rgba.begin() + i);
        EXPECT_EQ(wrong, 0u) << "first pixel " << int(image.rgba[0]) << " " << int(image.rgba[1]) << " "
                             << int(image.rgba[2]) << " " << int(image.rgba[3]);
    }

    std::string captureDir;
    std::string output;
};

TEST_F(KitSmoke, TenFramesOnAWindowWithAndWithoutVsync)
{
    if (!HaveDisplay())
        GTEST_SKIP() << "no X server (run under xvfb-run)";
    std::vector<uint8_t> colour = Colour(10);
    for (const char *vsync : {"on", "off"}) {
        SCOPED_TRACE(std::string("vsync ") + vsync);
        remove((captureDir + "/frame_00010.png").c_str());
        ASSERT_EQ(Run(std::string("--frames 10 --size 320x240 --vsync ") + vsync, true), 0) << output;
        EXPECT_NE(output.find("window swap chain 320x240"), std::string::npos) << output;
        EXPECT_NE(output.find(strcmp(vsync, "on") == 0 ? ", fifo" : ", immediate"), std::string::npos) << output;
        EXPECT_NE(output.find("10 frame(s) presented, 0 swap-chain recreation(s), 0 validation error(s)"),
                  std::string::npos)
            << output;
        Image frame = Frame(10);
        EXPECT_EQ(frame.width, 320);
        EXPECT_EQ(frame.height, 240);
        ExpectFilled(frame, colour);
    }
}

TEST_F(KitSmoke, AResizedWindowGetsANewSwapChainAndFramesGoOn)
{
    if (!HaveDisplay())
        GTEST_SKIP() << "no X server (run under xvfb-run)";
    ASSERT_EQ(Run("--frames 10 --size 320x240 --resize-at 5 400x300", true, "4,10"), 0) << output;
    EXPECT_NE(output.find("window swap chain 400x300"), std::string::npos) << output;
    EXPECT_NE(output.find("swap chain recreated at 400x300"), std::string::npos) << output;
    EXPECT_NE(output.find("10 frame(s) presented, 1 swap-chain recreation(s), 0 validation error(s)"),
              std::string::npos)
        << output;
    Image before = Frame(4), after = Frame(10);
    EXPECT_EQ(before.width, 320);
    EXPECT_EQ(before.height, 240);
    EXPECT_EQ(after.width, 400);
    EXPECT_EQ(after.height, 300);
    ExpectFilled(before, Colour(4));
    ExpectFilled(after, Colour(10));
}

TEST_F(KitSmoke, WithoutADisplayTheSameFrameIsCaptured)
{
    ASSERT_EQ(Run("--frames 10 --size 320x240 --offscreen", false), 0) << output;
    EXPECT_NE(output.find("offscreen"), std::string::npos) << output;
    EXPECT_NE(output.find("0 validation error(s)"), std::string::npos) << output;
    Image frame = Frame(10);
    EXPECT_EQ(frame.width, 320);
    EXPECT_EQ(frame.height, 240);
    ExpectFilled(frame, Colour(10));

    /* The window-less video driver: the program draws offscreen too. */
    remove((captureDir + "/frame_00010.png").c_str());
    ASSERT_EQ(Run("--frames 10 --size 320x240", false), 0) << output;
    ExpectFilled(Frame(10), Colour(10));
}

TEST_F(KitSmoke, BadArgumentsAreRefused)
{
    for (const char *args : {"--frames", "--frames -3", "--size 0x10", "--size 320", "--vsync maybe",
                             "--resize-at 0 400x300", "--resize-at 3", "--what"}) {
        SCOPED_TRACE(args);
        EXPECT_EQ(Run(args, false), 2) << output;
        EXPECT_NE(output.find("usage: kit-smoke"), std::string::npos) << output;
    }
    EXPECT_EQ(Run("--help", false), 0);
}

} // namespace
