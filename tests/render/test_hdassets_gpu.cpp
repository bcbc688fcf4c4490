/*
 * test_hdassets_gpu.cpp -- the asset manager on the Vulkan device (lavapipe, validation
 * on, offscreen) through the renderer's start-up: the start-up preload runs the level GPU
 * set-up (the blob shadows, their materials selecting the subtractive unlit row), textures
 * of the sample game's remaster tree load (the detail texture, atlases, skies with
 * "TB00_sky" the black default, palettes, the lighting volume's three 3-D textures), and
 * damaged DDS files are logged and missing; everything is released at shutdown.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "formats/levelmap.h"
#include "platform/forge/internal.h"
#include "platform/forge/kit.h"
#include "render/forgeos.h"
#include "render/hdassets.h"
#include "render/hdmaterial.h"
#include "render/hdshadow.h"
#include "render/render_context.h"
#include "render/renderer.h"
#include "tests/render/render_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"
#include "tools/mkdds/ddswrite.h"

namespace {

/* The row of the material table the blob shadows draw with. */
#define SHADOW_PROGRAM_ROW 62

class HDAssetsGpuTest : public TempDirTest, protected RenderTestGameFolder {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        BeginGameFolder();
        BeginGpuChecks();
        remaster = game + "/remaster";
        HDAssetsUseRemasterFolder(remaster.c_str());
        NativeWindowHandle none{};
        ASSERT_EQ(RendererInit(&none, 64, 48, 2, 1, 1), 1);
        ASSERT_NE(g_hdAssets, nullptr);
    }
    void TearDown() override
    {
        RendererShutdown();
        EXPECT_EQ(g_hdAssets, nullptr);
        EXPECT_EQ(g_blobShadows.circle, nullptr);
        EndGpuChecks();
        HDAssetsSetGameLink(nullptr);
        TempDirTest::TearDown();
    }
    void Preload(int level)
    {
        HDAssetsRequestPreload(level);
        for (int i = 0; i < 100000 && !HDAssetsIsPreloadDone(); ++i)
            SDL_Delay(1);
        ASSERT_TRUE(HDAssetsIsPreloadDone());
    }
    std::string remaster;
};

TEST_F(HDAssetsGpuTest, TheStartupPreloadMakesTheBlobShadowsWithTheirAtlasesAndRow)
{
    EXPECT_EQ(g_blobShadows.circle, nullptr) << "made by the level GPU set-up, not before";
    Preload(0);
    for (HDModel *model : {g_blobShadows.circle, g_blobShadows.square}) {
        ASSERT_NE(model, nullptr);
        ASSERT_EQ(model->parts.size(), 1u);
        const HDModelPart &part = model->parts[0];
        EXPECT_NE(part.vertexBuffer, nullptr);
        EXPECT_NE(part.indexBuffer, nullptr);
        ASSERT_EQ(part.subMeshes.size(), 1u);
        EXPECT_EQ(part.subMeshes[0].indexCount, 6u);
        ASSERT_EQ(part.materials.size(), 1u);
        const HDMaterial *m = part.materials[0].material;
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->blendMode, (uint32_t)MATERIAL_BLEND_SUBTRACT) << "found by name, not parsed as '|' fields";
        EXPECT_EQ(m->unlit, 1);
        EXPECT_EQ(m->atlasName, part.subMeshes[0].material);
        for (uint32_t lighting : {0u, 1u}) {
            MaterialModes modes;
            modes.lightingMode = lighting;
            EXPECT_EQ(MaterialSelectRow(*m, MATERIAL_LAYOUT_OBJECT, false, modes), SHADOW_PROGRAM_ROW)
                << "whatever the lighting mode";
        }
        /* The atlas of the shadow's name, in generation 0, loaded. */
        EXPECT_EQ(part.materials[0].atlasGeneration, 0u);
        const AtlasAsset *atlas = g_hdAssets->atlases.Get(
            AssetHandleMake(part.materials[0].atlasGeneration, part.materials[0].atlasSlot), 1);
        ASSERT_NE(atlas, nullptr);
        EXPECT_NE(atlas->texture, nullptr);
    }
    EXPECT_STREQ(g_blobShadows.circle->parts[0].subMeshes[0].material, "shadow_circle");
    EXPECT_STREQ(g_blobShadows.square->parts[0].subMeshes[0].material, "shadow_square");
    EXPECT_EQ(ShadowModelFor(&g_blobShadows, 0), g_blobShadows.circle);
    EXPECT_EQ(ShadowModelFor(&g_blobShadows, 7), g_blobShadows.square);
    EXPECT_FLOAT_EQ(g_blobShadows.opacity, 0.6f);

    /* A level unload keeps generation 0: the shadows' atlases stay. */
    HDModel *circle = g_blobShadows.circle;
    Preload(0);
    EXPECT_EQ(g_blobShadows.circle, circle) << "the set-up runs once";
    HDAssetsUnloadLevel(1);
    EXPECT_NE(g_hdAssets->atlases.Get(AssetHandleMake(0, circle->parts[0].materials[0].atlasSlot), 0), nullptr);
    EXPECT_EQ(CountLog("", 1), 0);
}

TEST_F(HDAssetsGpuTest, TexturesOfTheSampleLevelLoadAndTheBlackSkyIsTheDefault)
{
    EXPECT_NE(g_hdAssets->detailTexture, nullptr) << "DetailScale120_RG.DDS";
    Preload(0);
    Preload(10);
    for (auto &g : g_hdAssets->atlases.generations)
        for (uint32_t v = 0; v < 2; ++v)
            for (const AtlasAsset &a : g.variants[v])
                EXPECT_NE(a.texture, nullptr);

    AssetHandle black = g_hdAssets->skies.GetOrLoad("TB00_sky", 1);
    EXPECT_EQ(*g_hdAssets->skies.Get(black, 0), g_renderContext->blackTexture);
    EXPECT_EQ(*g_hdAssets->skies.Get(black, 1), g_renderContext->blackTexture);
    AssetHandle sky = g_hdAssets->skies.GetOrLoad("TB01_sky", 1);
    EXPECT_NE(*g_hdAssets->skies.Get(sky, 1), nullptr);

    LevelMap map = {};
    HDAssetsLinkMap("MP010_00.MAP", &map, 1);
    VolumeInfo *volume = *g_hdAssets->volumes.Get(map.hdVolume);
    ASSERT_NE(volume, nullptr);
    for (Texture *t : volume->textures)
        EXPECT_NE(t, nullptr);
    EXPECT_NE(*g_hdAssets->palettes.Get(map.hdPalette), nullptr);
    LevelMap room = {};
    HDAssetsLinkMap("MP010_01.MAP", &room, 1);
    EXPECT_NE(*g_hdAssets->palettes.Get(room.hdPalette), nullptr) << "falls back to TARQ.DDS";

    /* The black sky is the context's: a flush leaves it. */
    HDAssetsUnloadLevel(1);
    EXPECT_EQ(g_hdAssets->skies.Count(1), 0u);
    EXPECT_NE(g_renderContext->blackTexture, nullptr);
    EXPECT_EQ(CountLog("", 1), 0);
}

/* Whether thread `tid` of this process still runs. */
bool ThreadRuns(pid_t tid)
{
    return std::filesystem::exists("/proc/self/task/" + std::to_string(tid));
}

/* The kit's loader thread, the one thread the kit starts through the host's hooks, is
 * noted once it has been joined. */
std::atomic<bool> g_kitLoaderJoined{false};
void (*g_hostThreadJoin)(ThreadHandle) = nullptr;
void JoinNoting(ThreadHandle thread)
{
    g_hostThreadJoin(thread);
    g_kitLoaderJoined = true;
}

/* What was so when the renderer said it was shut down, and the captured lines before
 * that one. */
struct ShutDownLine {
    bool seen = false;
    bool preloadRan = false;
    bool loaderJoined = false;
    size_t linesBefore = 0;
};
ShutDownLine g_shutDownLine;
std::atomic<pid_t> g_preloadThread{0};

/* The capture's own log handler, which also notes the state at the shut-down line. */
int NoteTheShutDownLine(int level, const char *category, const char *format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    char text[2048];
    vsnprintf(text, sizeof text, format, copy);
    va_end(copy);
    if (strstr(text, "The renderer is shut down")) {
        g_shutDownLine.seen = true;
        g_shutDownLine.preloadRan = ThreadRuns(g_preloadThread.load());
        g_shutDownLine.loaderJoined = g_kitLoaderJoined.load();
        g_shutDownLine.linesBefore = CapturedLog().size();
    }
    return logcapture_detail::vx_line(level, category, format, args);
}

/* The renderer's shutdown stops the preload thread before it waits for the GPU queue: a
 * load in progress submits to the queue and makes what the shutdown then destroys, so the
 * wait must come after its last submission. A preload is held inside a load, and the kit's
 * queue lock, which a wait for the queue takes, is held too, until the stop has been asked
 * for: a shutdown that waits for the queue first never asks (it is let go after 10 s as a
 * hang guard, and fails). Its line that it is shut down comes once the preload thread and
 * the kit's loader thread have ended: what they read may go after it, so the line said
 * early would let the next part go from under them; the preload's own line that it
 * stopped comes before it. */
TEST_F(HDAssetsGpuTest, TheShutdownStopsAPreloadInALoadBeforeItWaitsForTheQueue)
{
    constexpr int kHeldLevel = 4242; /* none of the sample game's */
    SDL_sem *entered = SDL_CreateSemaphore(0), *release = SDL_CreateSemaphore(0), *queueHeld = SDL_CreateSemaphore(0);
    std::atomic<int> loads{0};
    HDAssetManager *m = g_hdAssets;
    m->levels[kHeldLevel].objects = {"held", "after"};
    m->objects.load = [&](const char *name, uint32_t variant) -> HDModel * {
        loads++;
        if (std::string(name) == "held" && variant == 0) {
            g_preloadThread = gettid();
            SDL_SemPost(entered);
            SDL_SemWait(release);
        }
        return nullptr;
    };
    HDAssetsRequestPreload(kHeldLevel);
    SDL_SemWait(entered);
    EXPECT_TRUE(ThreadRuns(g_preloadThread.load())) << "the preload thread is known by its id";
    g_hostThreadJoin = hooks.threadJoin;
    hooks.threadJoin = JoinNoting;
    g_kitLoaderJoined = false;
    vx_loghandler noting = {"Test LogHandler noting the shut-down line", NoteTheShutDownLine};
    g_shutDownLine = ShutDownLine{};
    VxLogHandlerSet(&noting);

    bool stopAskedWhileTheQueueWasHeld = false;
    std::thread holder([&] {
        std::lock_guard<std::mutex> queue(g_renderContext->renderer->pVk->queueMutex);
        SDL_SemPost(queueHeld);
        for (int i = 0; i < 10000 && !m->stopRequested; i++)
            SDL_Delay(1);
        stopAskedWhileTheQueueWasHeld = m->stopRequested;
        SDL_SemPost(release);
    });
    SDL_SemWait(queueHeld);
    RendererShutdown();
    holder.join();
    EXPECT_TRUE(stopAskedWhileTheQueueWasHeld) << "the shutdown waited for the queue before it stopped the preload";
    EXPECT_EQ(loads.load(), 2) << "the asset in hand was finished (both variants) and the rest of the level left";
    EXPECT_EQ(g_hdAssets, nullptr);
    VxLogHandlerSet(&CaptureLogHandler());
    hooks.threadJoin = g_hostThreadJoin;
    SDL_DestroySemaphore(entered);
    SDL_DestroySemaphore(release);
    SDL_DestroySemaphore(queueHeld);
    EXPECT_EQ(CountLog("The renderer is shut down"), 1);
    ASSERT_TRUE(g_shutDownLine.seen);
    EXPECT_FALSE(g_shutDownLine.preloadRan) << "the preload thread still ran when the renderer said it was shut down";
    EXPECT_TRUE(g_shutDownLine.loaderJoined) << "the kit's loader thread still ran when the renderer said it was shut down";
    const std::vector<CapturedLine> &lines = CapturedLog();
    const std::string stoppedLine = "Preload of level " + std::to_string(kHeldLevel) + " stopped before its end";
    const auto stopped = std::find_if(lines.begin(), lines.end(), [&](const CapturedLine &l) {
        return l.text.find(stoppedLine) != std::string::npos;
    });
    ASSERT_NE(stopped, lines.end()) << "the held preload said it stopped";
    EXPECT_LT(size_t(stopped - lines.begin()), g_shutDownLine.linesBefore)
        << "the preload said it stopped after the renderer said it was shut down";
}

TEST_F(HDAssetsGpuTest, DamagedTexturesAreLoggedAndMissing)
{
    /* A remaster folder of damaged twins of a good DDS. */
    std::string dir = path("remaster");
    HDAssetsUseRemasterFolder(dir.c_str());
    DdsPicture pic = DDSWRITE_Pattern("checker", 16, 16, 1, 0);
    DdsWriteOptions options;
    std::string good, error;
    ASSERT_TRUE(DDSWRITE_Build(pic, options, &good, nullptr, &error)) << error;
    for (const char *folder : {"atlases/original", "atlases/hd", "skies/original", "skies/hd", "palettes"})
        std::filesystem::create_directories(dir + "/" + folder);
    int n = 0;
    for (const char *kind : {"magic", "cut-data", "size"}) {
        std::string bad;
        ASSERT_TRUE(DDSWRITE_Corrupt(good, kind, &bad, &error)) << error;
        std::string name = std::string("BAD_") + kind;
        for (const char *folder : {"atlases/original", "atlases/hd", "skies/original", "skies/hd", "palettes"})
            writeFile("remaster/" + std::string(folder) + "/" + name + ".DDS", bad);
        AssetHandle a = g_hdAssets->atlases.GetOrLoad(name.c_str(), 1);
        EXPECT_EQ(g_hdAssets->atlases.Get(a, 0)->texture, nullptr) << kind;
        AssetHandle s = g_hdAssets->skies.GetOrLoad(name.c_str(), 1);
        EXPECT_EQ(*g_hdAssets->skies.Get(s, 1), nullptr) << kind;
        AssetHandle p = g_hdAssets->palettes.GetOrLoad(name.c_str(), 1);
        EXPECT_EQ(*g_hdAssets->palettes.Get(p), nullptr) << kind;
        n += 5;
    }
    EXPECT_GE(CountLog("could not be loaded", 1), n);
    HDAssetsUnloadLevel(1);
}

} // namespace
