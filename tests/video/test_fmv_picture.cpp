/* A generated film played by the film player onto the Vulkan device (offscreen,
 * validation on): the renderer's overlay step draws the frame the player uploaded, and
 * the picture is the film's test pattern. The frame is written as a PNG for a look. */
#include <SDL.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "audio/sound.h"
#include "audio/soundint.h"
#include "platform/filmkit/theoraplayer/theoraplayer.h"
#include "platform/forge/kit.h"
#include "platform/forge/kit_testutil.h"
#include "render/forgeos.h"
#include "render/render_context.h"
#include "render/videooverlay.h"
#include "tests/render/render_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"
#include "tools/mkfilm/filmwrite.h"
#include "video/fmv.h"

namespace {

std::string g_pictureMedia;

class FilmPicture : public VxLibraryFileTest, public KitTestFolders {
protected:
    void SetUp() override
    {
        VxLibraryFileTest::SetUp();
        char tmpl[] = "/tmp/film-runtime-XXXXXX";
        if (mkdtemp(tmpl)) {
            chmod(tmpl, 0700);
            setenv("XDG_RUNTIME_DIR", tmpl, 0);
        }
        setenv("KIT_VALIDATION", "1", 0);
        const char *lvp = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";
        if (access(lvp, R_OK) == 0)
            setenv("VK_ICD_FILENAMES", lvp, 0);
        dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_GLOBAL);
        if (const char *cache = getenv("XDG_CACHE_HOME"))
            std::filesystem::create_directories(cache);
        game = TestGameDir();
        gdata = game + "/gdata";
        BeginFiles();
        hooks = *ForgeOSGetHooks();
        kitSetOsHooks(&hooks);
        CaptureLogs();
        errorsBefore = kitValidationErrorCount();
        g_renderContext = &ctx;
        WindowHandle none{};
        ASSERT_TRUE(ctx.Init(none, W, H, 2, 1, true));

        g_pictureMedia = path("media");
        FilmGameLink link{};
        link.mediaPath = [](const char *a, const char *b) {
            static std::string p;
            p = g_pictureMedia + "/" + a + "/" + b;
            return p.c_str();
        };
        FMV_SetGameLink(&link);
        FMV_StartPlayer(1, nullptr);
    }
    void TearDown() override
    {
        FMV_StopPlayer();
        FMV_SetGameLink(nullptr);
        ctx.Shutdown();
        g_renderContext = nullptr;
        EXPECT_EQ(kitValidationErrorCount(), errorsBefore) << "validation errors";
        EXPECT_EQ(CountLog("not removed before exitRenderer"), 0) << "kit objects leaked";
        ReleaseLogs();
        kitSetOsHooks(nullptr);
        ForgeOSInitFileSystem(nullptr);
        VxLibraryFileTest::TearDown();
    }

    static constexpr uint32_t W = 160, H = 90;
    KelvoRenderContext ctx;
    KitOsHooks hooks{};
    uint32_t errorsBefore = 0;
};

TEST_F(FilmPicture, ThePlayerShowsTheFilmsPictureThroughTheOverlay)
{
    FilmSpec spec;
    spec.width = 160;
    spec.height = 90;
    spec.frames = 24;
    spec.channels = 0;
    std::string bytes, error;
    ASSERT_TRUE(FILMWRITE_Encode(spec, &bytes, &error)) << error;
    writeFile("media/fmv/ogv_1080/pattern.ogv", bytes);
    const char *names[] = {"pattern"};
    ASSERT_EQ(FMV_QueueList(names, 1), 1);
    ASSERT_EQ(FMV_PlayList(), 1);
    ASSERT_NE(FMV_GetCurrentOverlay(), nullptr);
    EXPECT_EQ(RendererGetVideoOverlay(), FMV_GetCurrentOverlay());

    /* Play until a frame in the middle of the film has been drawn. */
    std::vector<uint8_t> rgba;
    for (int i = 0; i < 5000 && FMV_GetLastFrameNumber() < 10; i++) {
        FMV_UpdatePlayer(1.0f / 60.0f);
        FMV_UpdateList();
        ctx.BeginFrame();
        RendererDrawVideoOverlay();
        ctx.EndFrame();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_GE(FMV_GetLastFrameNumber(), 10);
    waitQueueIdle(ctx.queue);
    ASSERT_TRUE(readbackRenderTarget(ctx.renderer, ctx.postTarget, RESOURCE_STATE_RENDER_TARGET, &rgba));
    std::string png = path("film_frame.png");
    kitWritePng(png.c_str(), W, H, rgba.data());
    if (const char *keep = getenv("TARQ_TEST_PICTURE_DIR"))
        kitWritePng((std::string(keep) + "/film_frame.png").c_str(), W, H, rgba.data());

    std::vector<uint8_t> want((size_t)W * H * 4, 255);
    for (uint32_t y = 0; y < H; y++)
        for (uint32_t x = 0; x < W; x++)
            FILMWRITE_PatternPixel(spec, (int)FMV_GetLastFrameNumber(), (int)x, (int)y, &want[(y * W + x) * 4]);
    /* Lossy coding and the chroma upsampling blur the bars' edges: most pixels match. */
    KitImageCompare cmp = kitCompareImages(rgba, want, W, H, 40, 0.08, path("film_frame").c_str());
    EXPECT_TRUE(cmp.match) << cmp.message;

    /* Played on, the list ends, and closing it lets go of the overlay. */
    int result = FMV_LIST_PLAYING;
    for (int i = 0; i < 5000 && result != FMV_LIST_ENDED; i++) {
        FMV_UpdatePlayer(1.0f / 30.0f);
        result = FMV_UpdateList();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_EQ(result, FMV_LIST_ENDED);
    FMV_CloseList();
    EXPECT_EQ(RendererGetVideoOverlay(), nullptr);
}

} // namespace
