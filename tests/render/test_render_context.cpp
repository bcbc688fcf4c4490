/*
 * test_render_context.cpp -- the render context and the Blitter on the Vulkan device
 * (offscreen swap chains, validation on): targets at the swap chain's size, the default
 * textures' bytes, frames in flight wrapping, the swap chain rebuilt on a resize and on
 * an acquire without an image, the Blitter's shader choice and parameters, and the
 * texture loaders; and the renderer on a real X11 window when there is a display.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/forge/kit.h"
#include "render/forgeos.h"
#include "render/render_context.h"
#include "render/hdmodel.h"
#include "render/renderer.h"
#include "render/scene.h"
#include "formats/levelmap.h"
#include "formats/modelset.h"
#include "tests/render/linked_model.h"
#include "tests/render/render_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"
#include "tools/mkdds/ddswrite.h"
#include "tools/mkhdmesh/hdmeshwrite.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

/* Last: Xlib's macros (None, Bool, Status ...) would clash with the kit's names. */
#include <SDL_syswm.h>

namespace {

int g_presents = 0;
void CountPresent(void *)
{
    g_presents++;
}

int g_noImageAcquires = 0;
/* An acquire that finds the swap chain out of date the given number of times. */
void OutOfDateAcquire(Renderer *r, SwapChain *sc, Semaphore *s, Fence *f, uint32_t *index)
{
    if (g_noImageAcquires > 0) {
        g_noImageAcquires--;
        *index = RENDER_CONTEXT_NO_IMAGE;
        return;
    }
    acquireNextImage(r, sc, s, f, index);
}

class RenderContextTest : public TempDirTest, protected RenderTestGameFolder {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        BeginGameFolder();
        g_presents = 0;
        g_noImageAcquires = 0;
        BeginGpuChecks(CountPresent);
        g_renderContext = &ctx;
    }
    void TearDown() override
    {
        ctx.Shutdown();
        g_renderContext = nullptr;
        EndGpuChecks();
        TempDirTest::TearDown();
    }
    void Start(uint32_t w, uint32_t h, uint32_t samples)
    {
        WindowHandle none{};
        ASSERT_TRUE(ctx.Init(none, w, h, 2, samples, true));
    }
    /* Clears the main target to a colour in the current frame. */
    void ClearMain(float r, float g, float b, float a)
    {
        BindRenderTargetsDesc bind{};
        bind.mRenderTargetCount = 1;
        bind.mRenderTargets[0].pRenderTarget = ctx.mainTarget;
        bind.mRenderTargets[0].mLoadAction = LOAD_ACTION_CLEAR;
        bind.mRenderTargets[0].mOverrideClearValue = true;
        bind.mRenderTargets[0].mClearValue.r = r;
        bind.mRenderTargets[0].mClearValue.g = g;
        bind.mRenderTargets[0].mClearValue.b = b;
        bind.mRenderTargets[0].mClearValue.a = a;
        cmdBindRenderTargets(ctx.CurrentFrame().cmd, &bind);
        cmdBindRenderTargets(ctx.CurrentFrame().cmd, nullptr);
    }
    /* One frame: clear, resolve, present; returns the image presented. */
    uint32_t Frame(float r, float g, float b, float a)
    {
        ctx.BeginFrame();
        uint32_t image = ctx.CurrentFrame().imageIndex;
        ClearMain(r, g, b, a);
        ctx.ResolveToPost();
        ctx.EndFrame();
        return image;
    }
    std::vector<uint8_t> Presented(uint32_t image)
    {
        waitQueueIdle(ctx.queue);
        std::vector<uint8_t> out;
        EXPECT_TRUE(readbackRenderTarget(ctx.renderer, ctx.swapChain->ppRenderTargets[image],
                                         RESOURCE_STATE_PRESENT, &out));
        return out;
    }
    static bool AllPixels(const std::vector<uint8_t> &rgba, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
    {
        if (rgba.empty())
            return false;
        for (size_t i = 0; i + 3 < rgba.size(); i += 4)
            if (abs(rgba[i] - r) > 1 || abs(rgba[i + 1] - g) > 1 || abs(rgba[i + 2] - b) > 1 ||
                abs(rgba[i + 3] - a) > 1)
                return false;
        return true;
    }

    KelvoRenderContext ctx;
};

TEST_F(RenderContextTest, TargetsFollowTheSwapChainAndDefaultsAreAsNamed)
{
    Start(64, 48, 4);
    ASSERT_NE(ctx.swapChain, nullptr);
    EXPECT_TRUE(ctx.swapChain->mOffscreen);
    ASSERT_EQ(ctx.FramesInFlight(), 2u);
    for (uint32_t i = 0; i < 2; i++)
        EXPECT_EQ(ctx.frames[i].index, (int32_t)i);

    struct Want {
        RenderTarget *target;
        const char *name;
        uint32_t samples;
        Format format;
    } const wants[] = {
        {ctx.mainTarget, "Main Render Target", 4, Format::R8G8B8A8_UNORM},
        {ctx.depthTarget, "Main Depth Target", 4, Format::D32_SFLOAT},
        {ctx.postTarget, "Post Render Target ", 1, Format::R8G8B8A8_UNORM},
    };
    for (const Want &w : wants) {
        ASSERT_NE(w.target, nullptr) << w.name;
        EXPECT_STREQ(w.target->mName, w.name);
        EXPECT_EQ(w.target->mWidth, ctx.swapChain->ppRenderTargets[0]->mWidth) << w.name;
        EXPECT_EQ(w.target->mHeight, ctx.swapChain->ppRenderTargets[0]->mHeight) << w.name;
        EXPECT_EQ(w.target->mSampleCount, w.samples) << w.name;
        EXPECT_EQ(w.target->mFormat, w.format) << w.name;
    }
    EXPECT_EQ(ctx.mainTarget->mWidth, 64u);
    EXPECT_EQ(ctx.depthTarget->mClearValue.depth, 1.0f);

    /* Black is transparent, white opaque: every byte 0x00 and 0xFF. */
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(readbackTexture(ctx.renderer, ctx.blackTexture, RESOURCE_STATE_SHADER_RESOURCE, &bytes));
    EXPECT_EQ(bytes, std::vector<uint8_t>(16, 0x00));
    ASSERT_TRUE(readbackTexture(ctx.renderer, ctx.whiteTexture, RESOURCE_STATE_SHADER_RESOURCE, &bytes));
    EXPECT_EQ(bytes, std::vector<uint8_t>(16, 0xFF));
    EXPECT_EQ(ctx.blackTexture->mWidth, 2u);
    EXPECT_EQ(ctx.whiteTexture->mFormat, Format::R8G8B8A8_UNORM);

    /* The resolve reads four samples; the present writes the UNORM swap chain. */
    EXPECT_STREQ(ctx.resolveBlitter->FragmentShaderName(), "blit_4.frag");
    EXPECT_STREQ(ctx.presentBlitter->FragmentShaderName(), "blit_1.frag");
    EXPECT_EQ(ctx.resolveBlitter->ParamBuffers().size(), 2u);
    EXPECT_EQ(ctx.resolveBlitter->ParamBufferSize(),
              PerFrameUniformBufferSize(ctx.renderer->pActiveGpuSettings->mUniformBufferAlignment, 16));
}

TEST_F(RenderContextTest, FramesPresentTheResolvedMainTargetAndTheIndexWraps)
{
    Start(64, 48, 4);
    const float colours[5][4] = {
        {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}, {0, 1, 1, 1},
    };
    const uint32_t wantIndex[6] = {0, 1, 0, 1, 0, 1};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(ctx.frameIndex, wantIndex[i]) << i;
        uint32_t image = Frame(colours[i][0], colours[i][1], colours[i][2], colours[i][3]);
        EXPECT_EQ(ctx.frameIndex, wantIndex[i + 1]) << i;
        ASSERT_LT(image, ctx.swapChain->mImageCount);
        EXPECT_TRUE(AllPixels(Presented(image), (uint8_t)(colours[i][0] * 255), (uint8_t)(colours[i][1] * 255),
                              (uint8_t)(colours[i][2] * 255), 255))
            << "frame " << i;
    }
    EXPECT_EQ(g_presents, 5);
    EXPECT_EQ(ctx.swapChainBuilds, 1u);
}

TEST_F(RenderContextTest, TheMultisampledResolveAveragesSamples)
{
    Start(32, 32, 4);
    /* The four-sample resolve keeps a mid-range colour: the average of equal samples is
     * that colour, with no sRGB or rounding drift on the way to the swap chain. */
    uint32_t image = Frame(0.5f, 0.25f, 0.75f, 1.0f);
    EXPECT_TRUE(AllPixels(Presented(image), 128, 64, 191, 255));
}

TEST_F(RenderContextTest, AResizeAndAnAcquireWithoutAnImageRebuildTheSwapChain)
{
    Start(64, 48, 4);
    Frame(1, 0, 0, 1);
    Blitter *resolve = ctx.resolveBlitter;

    /* The resize path: idle, then rebuilt at the new size. */
    waitQueueIdle(ctx.queue);
    ASSERT_TRUE(ctx.CreateSwapChain(80, 60, 4, true));
    EXPECT_EQ(ctx.swapChainBuilds, 2u);
    EXPECT_EQ(ctx.mainTarget->mWidth, 80u);
    EXPECT_EQ(ctx.postTarget->mHeight, 60u);
    EXPECT_EQ(ctx.resolveBlitter, resolve) << "the Blitter objects stay";
    EXPECT_EQ(ctx.resolveBlitter->ParamBuffers().size(), 2u);
    uint32_t image = Frame(0, 1, 0, 1);
    std::vector<uint8_t> pixels = Presented(image);
    EXPECT_EQ(pixels.size(), 80u * 60u * 4u);
    EXPECT_TRUE(AllPixels(pixels, 0, 255, 0, 255));

    /* Out of date: rebuilt at the same size with the configured samples, then the second
     * acquire gives an image and the frame is presented. */
    ctx.acquire = OutOfDateAcquire;
    g_noImageAcquires = 1;
    int presents = g_presents;
    image = Frame(0, 0, 1, 1);
    EXPECT_EQ(ctx.swapChainBuilds, 3u);
    EXPECT_EQ(ctx.mainTarget->mWidth, 80u);
    EXPECT_EQ(ctx.mainTarget->mSampleCount, 4u);
    EXPECT_STREQ(ctx.resolveBlitter->FragmentShaderName(), "blit_4.frag");
    EXPECT_EQ(g_presents, presents + 1);
    EXPECT_TRUE(AllPixels(Presented(image), 0, 0, 255, 255));

    /* Twice without an image: the frame is submitted but nothing is presented, and the
     * next frame goes on as usual. */
    g_noImageAcquires = 2;
    presents = g_presents;
    Frame(1, 1, 1, 1);
    EXPECT_EQ(g_presents, presents);
    image = Frame(1, 0, 1, 1);
    EXPECT_EQ(g_presents, presents + 1);
    EXPECT_TRUE(AllPixels(Presented(image), 255, 0, 255, 255));
}

TEST_F(RenderContextTest, BlitterParametersFollowTheSourceRectangle)
{
    Start(64, 32, 1);
    EXPECT_STREQ(ctx.resolveBlitter->FragmentShaderName(), "blit_1.frag");
    float p[4];
    ctx.resolveBlitter->GetParams(p);
    EXPECT_EQ(p[0], 0.0f);
    EXPECT_EQ(p[1], 0.0f);
    EXPECT_EQ(p[2], 1.0f);
    EXPECT_EQ(p[3], 1.0f);

    ctx.resolveBlitter->SetSourceRect(16, 8, 32, 8);
    Frame(0, 0, 0, 1);
    Frame(0, 0, 0, 1); /* both frames' buffers written, the rectangle kept */
    waitQueueIdle(ctx.queue);
    for (Buffer *b : ctx.resolveBlitter->ParamBuffers()) {
        float got[4] = {};
        ASSERT_TRUE(readbackBuffer(ctx.renderer, b, 0, sizeof got, got));
        EXPECT_EQ(got[0], 0.25f);
        EXPECT_EQ(got[1], 0.25f);
        EXPECT_EQ(got[2], 0.5f);
        EXPECT_EQ(got[3], 0.25f);
    }
}

TEST(BlitterChoice, ShaderBySampleCountAndDestinationSrgb)
{
    struct Case {
        uint32_t samples;
        Format destination;
        const char *shader;
    } const cases[] = {
        {1, Format::R8G8B8A8_UNORM, "blit_1.frag"},       {2, Format::R8G8B8A8_UNORM, "blit_2.frag"},
        {4, Format::B8G8R8A8_UNORM, "blit_4.frag"},       {8, Format::R8G8B8A8_UNORM, "blit_8.frag"},
        {16, Format::R8G8B8A8_UNORM, "blit_16.frag"},     {1, Format::B8G8R8A8_SRGB, "blit_1_srgb.frag"},
        {2, Format::R8G8B8A8_SRGB, "blit_2_srgb.frag"},   {4, Format::B8G8R8A8_SRGB, "blit_4_srgb.frag"},
        {8, Format::BC1_RGBA_SRGB, "blit_8_srgb.frag"},   {16, Format::B8G8R8A8_SRGB, "blit_16_srgb.frag"},
        /* outside the table: the largest listed count below */
        {0, Format::R8G8B8A8_UNORM, "blit_1.frag"},       {3, Format::R8G8B8A8_UNORM, "blit_2.frag"},
        {32, Format::B8G8R8A8_SRGB, "blit_16_srgb.frag"},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(Blitter::ShaderName(c.samples, c.destination), c.shader) << c.samples;
}

TEST(PerFrameUniformBuffers, SizeIsTheBlockRoundedToTheAlignment)
{
    struct Case {
        uint32_t alignment, block, size;
    } const cases[] = {
        {16, 16, 16}, {16, 60, 64}, {16, 8, 16}, {256, 16, 256}, {64, 60, 64},
        {4, 60, 60},  {2, 5, 8},    {0, 8, 8},   {1, 1, 4},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PerFrameUniformBufferSize(c.alignment, c.block), c.size) << c.alignment << " " << c.block;
}

TEST_F(RenderContextTest, TextureLoadersReadDdsAndImageFilesAndRefuseBadOnes)
{
    Start(16, 16, 1);
    /* A PNG of six known pixels. */
    const uint8_t rgba[3 * 2 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,
                                     10, 20, 30, 40,  50, 60, 70, 80,  90, 100, 110, 120};
    std::string png = path("six.png");
    ASSERT_TRUE(kitWritePng(png.c_str(), 3, 2, rgba));
    Texture *t = ctx.LoadTextureFromImage(png.c_str());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->mWidth, 3u);
    EXPECT_EQ(t->mFormat, Format::R8G8B8A8_UNORM);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(readbackTexture(ctx.renderer, t, RESOURCE_STATE_SHADER_RESOURCE, &bytes));
    EXPECT_EQ(bytes, std::vector<uint8_t>(rgba, rgba + sizeof rgba));
    removeResource(t);

    /* Not an image, and no file at all: null with a logged line. */
    writeFile("bad.png", "\x89PNG\r\n\x1a\nnot really");
    EXPECT_EQ(ctx.LoadTextureFromImage(path("bad.png").c_str()), nullptr);
    EXPECT_EQ(ctx.LoadTextureFromImage(path("none.png").c_str()), nullptr);
    EXPECT_EQ(CountLog("could not be decoded"), 2);

    /* A DDS from the project's writer. */
    DdsPicture picture = DDSWRITE_Pattern(DDSWRITE_PatternNames()[0], 8, 4, 1, 0);
    DdsWriteOptions options;
    std::string file, error;
    ASSERT_TRUE(DDSWRITE_Build(picture, options, &file, nullptr, &error)) << error;
    writeFile("tex.dds", file);
    t = ctx.LoadTexture(path("tex.dds").c_str());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->mWidth, 8u);
    EXPECT_EQ(t->mHeight, 4u);
    ASSERT_TRUE(readbackTexture(ctx.renderer, t, RESOURCE_STATE_SHADER_RESOURCE, &bytes));
    EXPECT_EQ(bytes, picture.rgba);
    removeResource(t);
    writeFile("short.dds", file.substr(0, file.size() / 2));
    EXPECT_EQ(ctx.LoadTexture(path("short.dds").c_str()), nullptr);

    /* A picture wider or taller than the device takes makes no texture: null with a
     * logged line, and no image of a size the device never offered. */
    const uint32_t beyond = ctx.renderer->pActiveGpuSettings->mMaxTextureSize + 1;
    ASSERT_GT(beyond, 1u);
    std::vector<uint8_t> strip((size_t)beyond * 4, 0x80);
    ASSERT_TRUE(kitWritePng(path("wide.png").c_str(), (int)beyond, 1, strip.data()));
    ASSERT_TRUE(kitWritePng(path("tall.png").c_str(), 1, (int)beyond, strip.data()));
    EXPECT_EQ(ctx.LoadTextureFromImage(path("wide.png").c_str()), nullptr);
    EXPECT_EQ(ctx.LoadTextureFromImage(path("tall.png").c_str()), nullptr);
    EXPECT_EQ(CountLog("beyond the device's"), 2);
}

TEST_F(RenderContextTest, NoDeviceIsAFailureAndShutdownReleasesWhatWasStarted)
{
    const char *icd = getenv("VK_ICD_FILENAMES");
    std::string saved = icd ? icd : "";
    setenv("VK_ICD_FILENAMES", path("no_such_icd.json").c_str(), 1);
    WindowHandle none{};
    EXPECT_FALSE(ctx.Init(none, 64, 48, 2, 1, true));
    /* The loader's complaints about the missing driver are what this test makes. */
    errorsBefore = kitValidationErrorCount();
    if (icd)
        setenv("VK_ICD_FILENAMES", saved.c_str(), 1);
    else
        unsetenv("VK_ICD_FILENAMES");
    EXPECT_EQ(ctx.renderer, nullptr);
    EXPECT_GE(CountLog("No Vulkan device"), 1);
    ctx.Shutdown();
    ctx.BeginFrame(); /* nothing started: every call does nothing */
    ctx.EndFrame();
}

} // namespace

namespace {

RendererFrameView g_sceneView;
void SceneView(RendererFrameView *v)
{
    *v = g_sceneView;
}

/* The renderer's frame on the context: start-up without a window, the fade colour over
 * the presented frame, a resize, shutdown. */
class RendererFrameTest : public RenderContextTest {
protected:
    void SetUp() override
    {
        RenderContextTest::SetUp();
        g_renderContext = nullptr;
    }
    void TearDown() override
    {
        RendererShutdown();
        EXPECT_EQ(g_renderContext, nullptr);
        RenderContextTest::TearDown();
    }
    std::vector<uint8_t> PresentedNow()
    {
        KelvoRenderContext *c = g_renderContext;
        uint32_t last = (c->frameIndex + c->FramesInFlight() - 1) % c->FramesInFlight();
        waitQueueIdle(c->queue);
        std::vector<uint8_t> out;
        EXPECT_TRUE(readbackRenderTarget(c->renderer, c->swapChain->ppRenderTargets[c->frames[last].imageIndex],
                                         RESOURCE_STATE_PRESENT, &out));
        return out;
    }
    /* One frame of a 2 x 2 quad of one sub-mesh of the material, two units ahead of a
     * camera at the origin, turned by yaw (pi faces the camera), on a level of white
     * ambient light and level number 0 (no sky); the presented pixels, also written as
     * RENDER_TEST_OUTPUT_DIR/<picture>.png for a look. The level set-up must have run. */
    std::vector<uint8_t> DrawQuadFacingTheCamera(const char *material, const std::string &picture,
                                                 float yaw = 3.14159265f)
    {
        HdmModel desc;
        desc.parts.push_back(HDMESH_Grid(2.0f, 2.0f, 1, 1, material));
        std::string file, error;
        EXPECT_TRUE(HDMESH_BuildKmod(desc, &file, &error)) << error;
        writeFile("quad.kmod", file);
        HDModel *model = HDModelLoad(g_renderContext, path("quad.kmod").c_str(), false);
        EXPECT_NE(model, nullptr);
        if (!model)
            return {};
        ModelSet set{};
        set.modelCount = 1;
        LinkedObjectModel linked(model);
        set.hdModel = linked.handle;
        LevelMap map{};
        const vx_uint8 ambient[3] = {255, 255, 255};
        map.ambient = ambient;
        map.style = 2;
        memset(&g_sceneView, 0, sizeof g_sceneView);
        g_sceneView.map = &map;
        g_sceneView.verticalFov = 1.2f;
        RendererGameLink link = {};
        link.frameView = SceneView;
        RendererSetGameLink(&link);
        RendererSetLevelAmbient(&map);
        RendererSetupLevelEnvironment(&map);
        RendererBuildDrawList();
        float world[16], t[16], ry[16];
        DrawTranslation(t, 0, 0, 2);
        DrawRotationY(ry, yaw);
        DrawMul(world, t, ry);
        RendererDrawModelPart(&set, 0, world, 0);
        RendererBeginFrame();
        RendererRenderFrame();
        RendererEndFrame();
        std::vector<uint8_t> px = PresentedNow();
        const std::string png = std::string(RENDER_TEST_OUTPUT_DIR) + "/" + picture + ".png";
        const RendererSwapChainState size = RendererGetSwapChainState();
        EXPECT_TRUE(kitWritePng(png.c_str(), size.width, size.height, px.data()));
        RendererSetGameLink(nullptr);
        RendererClearDrawList();
        waitQueueIdle(g_renderContext->queue);
        HDModelFree(model);
        return px;
    }
};

TEST_F(RendererFrameTest, FramesAreClearedAndTheFadeColourIsDrawnOverThem)
{
    NativeWindowHandle none{};
    ASSERT_EQ(RendererInit(&none, 64, 48, 2, 4, 1), 1);
    ASSERT_NE(g_renderContext, nullptr);
    RendererSwapChainState state = RendererGetSwapChainState();
    EXPECT_EQ(state.width, 64);
    EXPECT_EQ(state.height, 48);
    EXPECT_EQ(state.sampleCount, 4);
    EXPECT_EQ(state.vsync, 1);

    RendererSetFadeColour(0.0f, 0.0f, 0.0f, 0.0f);
    RendererBeginFrame();
    RendererRenderFrame();
    RendererEndFrame();
    EXPECT_TRUE(AllPixels(PresentedNow(), 0, 0, 0, 0)) << "no fade: the cleared frame";

    RendererSetFadeColour(1.0f, 0.0f, 0.0f, 0.5f);
    RendererBeginFrame();
    RendererRenderFrame();
    RendererEndFrame();
    EXPECT_TRUE(AllPixels(PresentedNow(), 128, 0, 0, 128)) << "half red over the frame";

    RendererSetFadeColour(0.0f, 0.0f, 1.0f, 1.0f);
    RendererBeginFrame();
    RendererRenderFrame();
    RendererEndFrame();
    EXPECT_TRUE(AllPixels(PresentedNow(), 0, 0, 255, 255)) << "a full fade covers the frame";
    EXPECT_EQ(RendererFrameCount(), 3u);

    RendererResize(96, 40, 1, 0);
    state = RendererGetSwapChainState();
    EXPECT_EQ(state.width, 96);
    EXPECT_EQ(state.height, 40);
    EXPECT_EQ(state.sampleCount, 1);
    EXPECT_EQ(state.vsync, 0);
    EXPECT_STREQ(g_renderContext->resolveBlitter->FragmentShaderName(), "blit_1.frag");
    RendererBeginFrame();
    RendererRenderFrame();
    RendererEndFrame();
    std::vector<uint8_t> pixels = PresentedNow();
    EXPECT_EQ(pixels.size(), 96u * 40u * 4u);
    EXPECT_TRUE(AllPixels(pixels, 0, 0, 255, 255));
}

TEST_F(RendererFrameTest, WithoutADeviceStartUpFailsAndEveryCallStaysSafe)
{
    const char *icd = getenv("VK_ICD_FILENAMES");
    std::string saved = icd ? icd : "";
    setenv("VK_ICD_FILENAMES", path("no_such_icd.json").c_str(), 1);
    NativeWindowHandle none{};
    EXPECT_EQ(RendererInit(&none, 64, 48, 2, 1, 1), 0);
    if (icd)
        setenv("VK_ICD_FILENAMES", saved.c_str(), 1);
    else
        unsetenv("VK_ICD_FILENAMES");
    errorsBefore = kitValidationErrorCount();
    EXPECT_EQ(g_renderContext, nullptr);
    EXPECT_GE(CountLog("could not start"), 1);
    RendererBeginFrame();
    RendererRenderFrame();
    RendererEndFrame();
    RendererResize(32, 32, 1, 1);
    RendererShutdown();
}



/* The level set-up before and after resizes, a model drawn by the scene passes through
 * its material pipeline (white where its atlas is not loaded), the pre-fade colour under
 * the fade, and only the stack's last entry drawn; validation clean throughout. */
TEST_F(RendererFrameTest, TheLevelSetUpDrawsTheSceneUnderThePreFadeAndFade)
{
    NativeWindowHandle none{};
    ASSERT_EQ(RendererInit(&none, 64, 48, 2, 1, 1), 1);
    RendererSceneReset();
    RendererSetFadeColour(0, 0, 0, 0);
    /* Before the set-up: a cleared frame and the overlays. */
    const float green[4] = {0, 1, 0, 0.5f}, clear[4] = {1, 0, 0, 0};
    RendererPushPreFadeColour(green);
    RendererBeginFrame();
    RendererRenderFrame();
    RendererEndFrame();
    EXPECT_TRUE(AllPixels(PresentedNow(), 0, 128, 0, 128)) << "pre-fade over a cleared frame";
    RendererPushPreFadeColour(clear); /* the last entry has no alpha: nothing drawn */
    RendererBeginFrame();
    RendererRenderFrame();
    RendererEndFrame();
    EXPECT_TRUE(AllPixels(PresentedNow(), 0, 0, 0, 0));
    RendererPopPreFadeColour();
    RendererPopPreFadeColour();

    EXPECT_NE(RendererGetLinearSampler(), nullptr);
    EXPECT_NE(RendererGetPointSampler(), RendererGetLinearSampler());
    RendererResize(80, 60, 1, 1); /* before the set-up: the swap chain only */
    EXPECT_EQ(RendererIsGPUReady(), 0);
    ASSERT_EQ(RendererSetupLevelGPU(), 1);
    EXPECT_EQ(RendererSetupLevelGPU(), 1); /* once */
    RendererResize(64, 48, 4, 1); /* a new sample count remakes the pipelines */

    for (float yaw : {0.0f, 3.14159265f}) {
        std::vector<uint8_t> px =
            DrawQuadFacingTheCamera("001||||0|0|0|0|", "scene_quad_" + std::to_string((int)yaw), yaw);
        ASSERT_EQ(px.size(), 64u * 48u * 4u);
        EXPECT_EQ(RendererGetFrameState().drawCount, 1u);
        /* Turned away, its back faces are culled; facing the camera it covers the middle,
         * lit white by the level's white ambient, and leaves the corners clear. */
        const uint8_t *centre = &px[(24 * 64 + 32) * 4], *corner = &px[(2 * 64 + 2) * 4];
        EXPECT_EQ(centre[0], yaw == 0.0f ? 0 : 255) << yaw;
        EXPECT_EQ(centre[2], yaw == 0.0f ? 0 : 255) << yaw;
        EXPECT_EQ(corner[0], 0) << yaw;
    }
    EXPECT_EQ(CountLog("update skipped"), 0) << "every binding the set-up writes fits its shader";
    RendererSceneReset();
}

/* The level set-up binds the asset manager's detail texture under "detail": a quad of a
 * detail material (on a white atlas, original lighting) shows the detail's factor
 * mix(1, 2 red, green), so a detail of red 64 darkens it to half and one of red 96 to
 * three quarters (with white bound both would be washed out to 255); without a detail
 * texture the quad keeps its own colour. */
TEST_F(RendererFrameTest, DetailMaterialsDrawWithTheAssetManagersDetailTexture)
{
    struct Case {
        int red; /* -1: no detail texture */
        int expected;
    } const cases[] = {{64, 128}, {96, 191}, {-1, 255}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.red);
        const std::string remaster = path("remaster_" + std::to_string(c.red));
        std::filesystem::create_directories(remaster + "/textures");
        if (c.red >= 0) {
            DdsPicture detail;
            detail.width = detail.height = 8;
            for (int i = 0; i < 64; i++)
                detail.rgba.insert(detail.rgba.end(), {(uint8_t)c.red, 255, 0, 255});
            DdsWriteOptions options;
            options.format = DdsFormat::R8G8;
            std::string file, error;
            ASSERT_TRUE(DDSWRITE_Build(detail, options, &file, nullptr, &error)) << error;
            writeFile("remaster_" + std::to_string(c.red) + "/textures/DetailScale120_RG.DDS", file);
        }
        HDAssetsUseRemasterFolder(remaster.c_str());
        NativeWindowHandle none{};
        ASSERT_EQ(RendererInit(&none, 64, 48, 2, 1, 1), 1);
        EXPECT_EQ(g_hdAssets->detailTexture != nullptr, c.red >= 0);
        RendererSceneReset();
        RendererSetFadeColour(0, 0, 0, 0);
        ASSERT_EQ(RendererSetupLevelGPU(), 1);
        std::vector<uint8_t> px = DrawQuadFacingTheCamera("001||||0|0|0|0|detail", "detail_quad_" + std::to_string(c.red));
        ASSERT_EQ(px.size(), 64u * 48u * 4u);
        const uint8_t *centre = &px[(24 * 64 + 32) * 4];
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(centre[k], c.expected, 2) << k;
        RendererSceneReset();
        RendererShutdown();
        HDAssetsSetGameLink(nullptr);
    }
    EXPECT_EQ(CountLog("update skipped"), 0);
}

/* How many pixels of the middle fifth of two W x H frames match within a few shades. */
int AlikeInTheMiddle(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b, uint32_t W, uint32_t H, int *count)
{
    int same = 0, n = 0;
    for (uint32_t y = H * 2 / 5; y < H * 3 / 5; y++)
        for (uint32_t x = W * 2 / 5; x < W * 3 / 5; x++, n++) {
            const uint8_t *p = &a[(y * W + x) * 4], *q = &b[(y * W + x) * 4];
            same += abs(p[0] - q[0]) <= 24 && abs(p[1] - q[1]) <= 24 && abs(p[2] - q[2]) <= 24;
        }
    *count = n;
    return same;
}

/* The renderer on no window at W x H, with the sample level's GPU set-up and
 * high-definition lighting, as the occlusion tests draw their quad; and its end, every
 * mode they change put back. */
void StartLitRenderer(uint32_t W, uint32_t H)
{
    HDAssetsUseRemasterFolder((TestGameDir() + "/remaster").c_str());
    NativeWindowHandle none{};
    ASSERT_EQ(RendererInit(&none, W, H, 2, 1, 1), 1);
    RendererSetFadeColour(0, 0, 0, 0);
    ASSERT_EQ(RendererSetupLevelGPU(), 1);
    RendererSetLightingMode(1);
}

void EndLitRenderer()
{
    RendererSetRetroShader(0);
    RendererSetAOMode(0);
    RendererSetLightingMode(0);
    RendererSceneReset();
    RendererShutdown();
    HDAssetsSetGameLink(nullptr);
}

/* Ambient occlusion under every display: a flat quad facing the camera has nothing to
 * occlude it, so under high-definition lighting the middle of its frame with occlusion on
 * is the frame with it off (the same pixels, give or take a shade), with the plain
 * resolve and under the CRT and VGA displays, whose scene is drawn at the low-resolution
 * size in the main target's corner. Read from the wrong part of the target-sized
 * occlusion texture, the quad's occlusion would be 0: black under CRT, the palette's
 * colour for black under VGA. */
TEST_F(RendererFrameTest, OcclusionLeavesAnUnoccludedSurfaceAsItIsUnderEveryDisplay)
{
    /* A window well above the 240 lines of the retro image, as a player's is; the VGA
     * display maps colours through the sample game's palette "TARQ". */
    const uint32_t W = 1280, H = 720;
    ASSERT_NO_FATAL_FAILURE(StartLitRenderer(W, H));
    const char *const displays[] = {"plain", "crt", "vga"};
    for (int display = 0; display < 3; display++) {
        SCOPED_TRACE(displays[display]);
        RendererSetRetroShader(display);
        std::vector<uint8_t> frames[2];
        for (int ao : {0, 2}) {
            RendererSetAOMode(ao);
            frames[ao / 2] = DrawQuadFacingTheCamera(
                "001||||0|0|0|0|", std::string("occlusion_") + displays[display] + "_" + std::to_string(ao));
            ASSERT_EQ(frames[ao / 2].size(), (size_t)W * H * 4);
        }
        /* The middle fifth of the frame, where the quad stands. */
        int n = 0, lit = 0;
        const int same = AlikeInTheMiddle(frames[0], frames[1], W, H, &n);
        for (uint32_t y = H * 2 / 5; y < H * 3 / 5; y++)
            for (uint32_t x = W * 2 / 5; x < W * 3 / 5; x++) {
                const uint8_t *off = &frames[0][(y * W + x) * 4];
                lit += off[0] + off[1] + off[2] > 60;
            }
        EXPECT_GT(lit, n / 2) << "the quad is lit without occlusion";
        EXPECT_GT(same, n * 9 / 10) << "and looks the same with it";
    }
    EndLitRenderer();
    EXPECT_EQ(CountLog("update skipped"), 0);
}

/* Switching the occlusion between half and full resolution makes its pass again, with a
 * new target that may stand where the freed one stood: every frame slot's set must then
 * read the new target, so an unoccluded quad still looks as it does without occlusion,
 * frame after frame in both slots. */
TEST_F(RendererFrameTest, AnOcclusionPassMadeAgainIsWhatEveryFrameReads)
{
    const uint32_t W = 320, H = 240;
    ASSERT_NO_FATAL_FAILURE(StartLitRenderer(W, H));
    RendererSetAOMode(0);
    const std::vector<uint8_t> plain = DrawQuadFacingTheCamera("001||||0|0|0|0|", "occlusion_remade_off");
    ASSERT_EQ(plain.size(), (size_t)W * H * 4);
    int step = 0;
    for (int ao : {2, 1, 2, 1}) {
        RendererSetAOMode(ao);
        for (int slot = 0; slot < 2; slot++, step++) {
            SCOPED_TRACE("occlusion " + std::to_string(ao) + ", frame " + std::to_string(slot));
            const std::vector<uint8_t> px =
                DrawQuadFacingTheCamera("001||||0|0|0|0|", "occlusion_remade_" + std::to_string(step));
            ASSERT_EQ(px.size(), plain.size());
            int n = 0;
            const int same = AlikeInTheMiddle(plain, px, W, H, &n);
            EXPECT_GT(same, n * 9 / 10);
        }
    }
    EndLitRenderer();
    EXPECT_EQ(CountLog("update skipped"), 0);
}

/* A level's own palette drives the VGA display while its map is current; the level's
 * unload frees that palette and points the retro pass back at the start-up palette
 * "TARQ" at once, so no frame in between can read the freed one. */
TEST_F(RendererFrameTest, ALevelUnloadPointsTheRetroPassBackAtTheStartUpPalette)
{
    HDAssetsUseRemasterFolder((TestGameDir() + "/remaster").c_str());
    NativeWindowHandle none{};
    ASSERT_EQ(RendererInit(&none, 480, 270, 2, 1, 1), 1);
    RendererSetFadeColour(0, 0, 0, 0);
    ASSERT_EQ(RendererSetupLevelGPU(), 1);
    Texture *const *startup = g_hdAssets->palettes.Get(
        g_hdAssets->palettes.GetOrLoad("TARQ", ASSET_GENERATION_STARTUP));
    ASSERT_TRUE(startup && *startup);
    LevelMap map{};
    HDAssetsLinkMap("MP010_00.MAP", &map, ASSET_GENERATION_LEVEL);
    Texture *const *own = g_hdAssets->palettes.Get(map.hdPalette);
    ASSERT_TRUE(own && *own);
    ASSERT_NE(*own, *startup) << "the first level has a palette of its own";
    memset(&g_sceneView, 0, sizeof g_sceneView);
    g_sceneView.map = &map;
    RendererGameLink link = {};
    link.frameView = SceneView;
    RendererSetGameLink(&link);
    RendererSetRetroShader(2);
    RendererBuildDrawList();
    RendererBeginFrame();
    RendererRenderFrame();
    RendererEndFrame();
    EXPECT_EQ(RendererGetRetroPalette(), *own);
    waitQueueIdle(g_renderContext->queue);
    HDAssetsUnloadLevel(ASSET_GENERATION_LEVEL);
    EXPECT_EQ(RendererGetRetroPalette(), *startup);
    /* The next frame, the map gone, keeps the start-up palette. */
    g_sceneView.map = nullptr;
    RendererBuildDrawList();
    RendererBeginFrame();
    RendererRenderFrame();
    RendererEndFrame();
    EXPECT_EQ(RendererGetRetroPalette(), *startup);
    RendererSetRetroShader(0);
    RendererSetGameLink(nullptr);
    RendererSceneReset();
    RendererShutdown();
    HDAssetsSetGameLink(nullptr);
}

/* The level set-up on its own thread while the main thread resizes: the two take turns,
 * and the set-up's pipelines end up matching the last sample count. */
TEST_F(RendererFrameTest, ResizesWhileTheLevelSetUpRunsAreSerialised)
{
    NativeWindowHandle none{};
    ASSERT_EQ(RendererInit(&none, 64, 48, 2, 1, 1), 1);
    int result = -1;
    std::thread preload([&result] { result = RendererSetupLevelGPU(); });
    for (int i = 0; i < 4; i++)
        RendererResize(48 + 8 * i, 40, (i % 2) ? 4 : 1, 1);
    preload.join();
    EXPECT_EQ(result, 1);
    RendererResize(64, 48, 1, 1);
    RendererBeginFrame();
    RendererRenderFrame();
    RendererEndFrame();
    EXPECT_EQ(RendererFrameCount(), 1u);
}

/* The main pass draws the level's sky behind everything: a map whose level number (its
 * header's background index) names a sky shows its texture (white here) wherever no item
 * stands; a map of level 0 or no map shows the black texture. */
TEST_F(RendererFrameTest, TheSkyFillsTheFrameBehindTheItems)
{
    NativeWindowHandle none{};
    ASSERT_EQ(RendererInit(&none, 64, 48, 2, 1, 1), 1);
    RendererSceneReset();
    RendererSetFadeColour(0, 0, 0, 0);
    ASSERT_EQ(RendererSetupLevelGPU(), 1);
    HDModel unused;
    LinkedObjectModel manager(&unused); /* an asset manager whose sky table the test fills */
    LevelMap map{};
    map.style = 2;
    map.value[MAP_VALUE_BACKGROUND] = 10;
    memset(&g_sceneView, 0, sizeof g_sceneView);
    g_sceneView.map = &map;
    g_sceneView.world = 33; /* not the map's level number */
    g_sceneView.pitch = -0.3f; /* looking a little up */
    RendererGameLink link = {};
    link.frameView = SceneView;
    RendererSetGameLink(&link);
    RendererSetupLevelEnvironment(&map);
    AssetTable<Texture *, 2>::Generation &skies = g_hdAssets->skies.generations[ASSET_GENERATION_LEVEL];
    ASSERT_EQ(skies.names.count("TB10_sky"), 1u) << "the level's sky is asked for by its number";
    const uint32_t slot = AssetHandleSlot(skies.names["TB10_sky"]);
    Texture *loaded[2] = {};
    for (int v = 0; v < 2; v++) {
        loaded[v] = skies.variants[v][slot];
        skies.variants[v][slot] = g_renderContext->whiteTexture;
    }

    struct Case {
        int32_t level;
        const LevelMap *map;
        uint8_t expected;
    } const cases[] = {{10, &map, 255}, {0, &map, 0}, {10, nullptr, 0}};
    for (const Case &c : cases) {
        map.value[MAP_VALUE_BACKGROUND] = (vx_uint32)c.level;
        g_sceneView.map = c.map;
        RendererSetupLevelEnvironment(&map);
        RendererBuildDrawList();
        RendererBeginFrame();
        RendererRenderFrame();
        RendererEndFrame();
        std::vector<uint8_t> px = PresentedNow();
        ASSERT_EQ(px.size(), 64u * 48u * 4u);
        for (int at : {(2 * 64 + 2) * 4, (24 * 64 + 32) * 4, (45 * 64 + 60) * 4})
            EXPECT_EQ(px[size_t(at) + 1], c.expected) << "level " << c.level << (c.map ? "" : " without a map");
    }
    EXPECT_EQ(CountLog("update skipped"), 0);
    for (int v = 0; v < 2; v++)
        skies.variants[v][slot] = loaded[v]; /* the context's texture is not the table's to free */
    RendererSetGameLink(nullptr);
    RendererClearDrawList();
    waitQueueIdle(g_renderContext->queue);
    RendererSceneReset();
}

/* Material programs that cannot be loaded: the set-up is a logged failure, and frames go
 * on drawing their overlays over a cleared frame. */
TEST_F(RendererFrameTest, ALevelSetUpThatCannotLoadItsProgramsLeavesTheOverlays)
{
    NativeWindowHandle none{};
    ASSERT_EQ(RendererInit(&none, 64, 48, 2, 1, 1), 1);
    std::string empty = path("no_shaders");
    std::filesystem::create_directories(empty);
    const std::string kept = gdata;
    gdata = empty;
    BeginFiles();
    EXPECT_EQ(RendererSetupLevelGPU(), 0);
    gdata = kept;
    BeginFiles();
    EXPECT_EQ(RendererIsGPUReady(), 0);
    EXPECT_GE(CountLog("only the overlays will be drawn"), 1);
    RendererSetFadeColour(0, 0, 1, 1);
    RendererBeginFrame();
    RendererRenderFrame();
    RendererEndFrame();
    EXPECT_TRUE(AllPixels(PresentedNow(), 0, 0, 255, 255));
    RendererSetFadeColour(0, 0, 0, 0);
}
} // namespace

namespace {

/* The renderer on a real X11 window (skipped without a display): frames go to the
 * window's swap chain, the capture hook sees the fade over a presented frame, a window
 * resized under the swap chain and the display options' resizes rebuild it, and a new
 * window handle moves it; validation stays clean throughout (checked by the fixture). */
class RendererWindowTest : public RendererFrameTest {
protected:
    void SetUp() override
    {
        RendererFrameTest::SetUp();
        const char *display = getenv("DISPLAY");
        if (!display || !*display)
            GTEST_SKIP() << "no X display";
        /* Its windows must not open over a game another test runs on the display. */
        displayHold = VxTestHoldDisplay(display, false);
        if (SDL_VideoInit("x11") != 0)
            GTEST_SKIP() << "no X11 video: " << SDL_GetError();
        video = true;
        captures = path("captures");
        std::filesystem::create_directories(captures);
        setenv("KIT_CAPTURE_DIR", captures.c_str(), 1);
        unsetenv("KIT_CAPTURE_FRAMES");
    }
    void TearDown() override
    {
        unsetenv("KIT_CAPTURE_DIR");
        RendererFrameTest::TearDown(); /* the renderer goes before its windows */
        for (SDL_Window *w : windows)
            SDL_DestroyWindow(w);
        if (video)
            SDL_VideoQuit();
        if (displayHold >= 0)
            close(displayHold);
    }
    /* A window as the game makes it, and its handle as the game fetches it. */
    NativeWindowHandle OpenWindow(int w, int h)
    {
        NativeWindowHandle handle{};
        SDL_Window *window = SDL_CreateWindow("render window test", 0, 0, w, h, SDL_WINDOW_VULKAN);
        EXPECT_NE(window, nullptr) << SDL_GetError();
        if (!window)
            return handle;
        windows.push_back(window);
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
            handle.kind = NATIVE_WINDOW_X11;
            handle.x11Display = info.info.x11.display;
            handle.x11Window = (uint64_t)info.info.x11.window;
            handle.sdlWindow = window;
        }
        return handle;
    }
    void Frame()
    {
        RendererBeginFrame();
        RendererRenderFrame();
        RendererEndFrame();
    }
    /* Waits (up to two seconds) for the window system's size event of w x h, as the game
     * receives it. */
    static bool WaitForSizeEvent(int w, int h)
    {
        for (int i = 0; i < 200; i++) {
            SDL_Event e;
            while (SDL_PollEvent(&e))
                if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED &&
                    e.window.data1 == w && e.window.data2 == h)
                    return true;
            SDL_Delay(10);
        }
        return false;
    }
    /* The capture of presented frame n: its size and pixels. */
    std::vector<uint8_t> Captured(uint32_t n, int *w, int *h)
    {
        char name[32];
        snprintf(name, sizeof name, "/frame_%05u.png", n);
        std::vector<uint8_t> out;
        int channels = 0;
        stbi_uc *pixels = stbi_load((captures + name).c_str(), w, h, &channels, 4);
        if (pixels) {
            out.assign(pixels, pixels + (size_t)*w * *h * 4);
            stbi_image_free(pixels);
        }
        return out;
    }
    std::string captures;
    std::vector<SDL_Window *> windows;
    bool video = false;
    int displayHold = -1;
};

TEST_F(RendererWindowTest, FramesPresentOnTheWindowAndItsResizesRebuildTheSwapChain)
{
    NativeWindowHandle handle = OpenWindow(160, 120);
    ASSERT_EQ(handle.kind, (uint32_t)NATIVE_WINDOW_X11);
    ASSERT_EQ(RendererInit(&handle, 160, 120, 2, 4, 1), 1);
    ASSERT_FALSE(g_renderContext->swapChain->mOffscreen) << "the window's own swap chain";
    EXPECT_EQ(g_renderContext->swapChain->ppRenderTargets[0]->mWidth, 160u);
    int w = 0, h = 0;

    /* A presented frame during a fade shows the fade colour over the cleared frame. */
    RendererSetFadeColour(1.0f, 1.0f, 1.0f, 0.5f);
    Frame();
    EXPECT_TRUE(AllPixels(Captured(1, &w, &h), 128, 128, 128, 255)) << "frame 1: half white, seen opaque";
    EXPECT_EQ(w, 160);
    EXPECT_EQ(h, 120);

    /* The window resized under the swap chain: the next acquire has no image, the swap
     * chain and targets are rebuilt at the window's size, and the state the game's
     * resize check compares with follows, so its size event changes nothing more. */
    uint32_t builds = g_renderContext->swapChainBuilds;
    SDL_SetWindowSize(windows[0], 200, 100);
    EXPECT_TRUE(WaitForSizeEvent(200, 100)) << "the X server never resized the window";
    RendererSetFadeColour(0.0f, 0.0f, 1.0f, 1.0f);
    Frame();
    EXPECT_EQ(g_renderContext->swapChainBuilds, builds + 1);
    RendererSwapChainState state = RendererGetSwapChainState();
    EXPECT_EQ(state.width, 200);
    EXPECT_EQ(state.height, 100);
    EXPECT_EQ(state.sampleCount, 4);
    EXPECT_EQ(g_renderContext->mainTarget->mWidth, 200u);
    EXPECT_TRUE(AllPixels(Captured(2, &w, &h), 0, 0, 255, 255)) << "frame 2: blue at the new size";
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 100);

    /* The display options' resize (v-sync off, one sample), then v-sync on with a count
     * the device lacks: the swap chain keeps the requested count, so the game's check
     * does not rebuild it on every size event. */
    RendererResize(200, 100, 1, 0);
    state = RendererGetSwapChainState();
    EXPECT_EQ(state.vsync, 0);
    EXPECT_EQ(state.sampleCount, 1);
    EXPECT_STREQ(g_renderContext->resolveBlitter->FragmentShaderName(), "blit_1.frag");
    EXPECT_GE(CountLog("immediate"), 1) << "no v-sync: the immediate present mode";
    Frame();
    RendererResize(200, 100, 16, 1);
    state = RendererGetSwapChainState();
    EXPECT_EQ(state.vsync, 1);
    EXPECT_EQ(state.sampleCount, 16);
    EXPECT_EQ(g_renderContext->mainTarget->mSampleCount, g_renderContext->renderer->pActiveGpuSettings->mMaxSampleCount);
    RendererSetFadeColour(0.0f, 0.0f, 0.0f, 0.0f);
    Frame();
    EXPECT_TRUE(AllPixels(Captured(4, &w, &h), 0, 0, 0, 255)) << "frame 4: no fade, the cleared frame seen opaque";

    /* Another window handed over before a resize: the swap chain moves to it. */
    NativeWindowHandle other = OpenWindow(96, 64);
    ASSERT_EQ(other.kind, (uint32_t)NATIVE_WINDOW_X11);
    RendererSetWindowHandle(&other);
    RendererResize(96, 64, 1, 1);
    EXPECT_EQ(g_renderContext->mainTarget->mWidth, 96u);
    EXPECT_FALSE(g_renderContext->swapChain->mOffscreen);
    Frame();
    Captured(5, &w, &h);
    EXPECT_EQ(w, 96);
    EXPECT_EQ(h, 64);
    EXPECT_EQ(RendererFrameCount(), 5u);
}

} // namespace
