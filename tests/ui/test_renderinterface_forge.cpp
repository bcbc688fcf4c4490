/*
 * The UI's render interface on the kit (lavapipe, validation on): deferred release by
 * frame slot, projection and viewport, scissor rules, TGA textures through the file
 * interface, and a document drawn into an offscreen target and read back.
 */
#include <SDL.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <functional>

#include "platform/forge/kit.h"
#include "platform/rml/src/ElementInternal.h"
#include "tests/platform/forge/kit_fixture.h"
#include "tests/platform/rml/support/rml_test_support.h"
#include "tools/mktga/tgawrite.h"
#include "ui/fileinterface_tarq.h"
#include "ui/fontengine_bitmap.h"
#include "ui/renderinterface_forge.h"
#include "ui/systeminterface_tarq.h"
#include "ui/uilink.h"

namespace {

const int kWidth = 320, kHeight = 180;

/* A quad of one colour at (x, y), w by h, for geometry the tests draw themselves. */
struct Quad {
    Rml::Vertex v[4];
    int i[6] = {0, 1, 2, 0, 2, 3};
    Quad(float x, float y, float w, float h, Rml::Colourb c)
    {
        const float px[4] = {x, x + w, x + w, x};
        const float py[4] = {y, y, y + h, y + h};
        const float u[4] = {0, 1, 1, 0};
        const float t[4] = {0, 0, 1, 1};
        for (int k = 0; k < 4; k++)
            v[k] = {Rml::Vector2f(px[k], py[k]), c, Rml::Vector2f(u[k], t[k])};
    }
};

std::string g_uiFolder;

char *UiFolderPath(int, const char *part1, const char *part2)
{
    static std::string path;
    path = g_uiFolder + "/" + part1 + "/" + part2;
    return path.data();
}

const char *Translate(TarqDatabase *, const char *token, size_t length)
{
    return std::string(token, length) == "Loading" ? "Loading..." : nullptr;
}

/* The game's system interface on a clock the test sets. Animations run on this clock, so
 * a screen with a turning element looks the same however long the test took to reach
 * its frame (a slow build would otherwise catch the element further round). */
class SteppedSystemInterface : public SystemInterface_Tarq {
public:
    SteppedSystemInterface() : SystemInterface_Tarq(nullptr) {}
    double GetElapsedTime() override { return time; }
    double time = 0.0;
};

} // namespace

class UiRenderTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        if (HasFatalFailure())
            return;
        ri.Initialise(renderer, queue, Format::R8G8B8A8_UNORM, Format::UNDEFINED);
        ri.SetViewport(0, 0, kWidth, kHeight, 1.f);
        ASSERT_TRUE(ri.IsReady());
        RenderTargetDesc rd = {};
        rd.pName = "UI test target";
        rd.mWidth = kWidth;
        rd.mHeight = kHeight;
        rd.mSampleCount = 1;
        rd.mFormat = Format::R8G8B8A8_UNORM;
        rd.mStartState = RESOURCE_STATE_RENDER_TARGET;
        rd.mDescriptors = DESCRIPTOR_TYPE_TEXTURE;
        addRenderTarget(renderer, &rd, &target);
        ASSERT_NE(target, nullptr);
        CmdPoolDesc pd = {queue, false};
        addCmdPool(renderer, &pd, &pool);
        CmdDesc cd = {pool, false, "UI test"};
        addCmd(renderer, &cd, &cmd);
        addFence(renderer, &fence);
    }
    void TearDown() override
    {
        if (renderer) {
            ri.Shutdown();
            if (fence)
                removeFence(renderer, fence);
            if (cmd)
                removeCmd(renderer, cmd);
            if (pool)
                removeCmdPool(renderer, pool);
            if (target)
                removeRenderTarget(renderer, target);
        }
        KitTest::TearDown();
    }
    /* Records one frame of slot f into the target (cleared to black first) and waits. */
    void Frame(int f, const std::function<void()> &draw)
    {
        resetCmdPool(renderer, pool);
        beginCmd(cmd);
        BindRenderTargetsDesc bind = {};
        bind.mRenderTargetCount = 1;
        bind.mRenderTargets[0].pRenderTarget = target;
        bind.mRenderTargets[0].mLoadAction = LOAD_ACTION_CLEAR;
        bind.mRenderTargets[0].mOverrideClearValue = true;
        bind.mRenderTargets[0].mClearValue.a = 1.f;
        cmdBindRenderTargets(cmd, &bind);
        ri.BeginFrame(cmd, f);
        draw();
        ri.EndFrame();
        cmdBindRenderTargets(cmd, nullptr);
        endCmd(cmd);
        QueueSubmitDesc sd = {};
        sd.ppCmds = &cmd;
        sd.mCmdCount = 1;
        sd.pSignalFence = fence;
        queueSubmit(queue, &sd);
        waitForFences(renderer, 1, &fence);
    }
    std::vector<uint8_t> Pixels()
    {
        std::vector<uint8_t> out;
        EXPECT_TRUE(readbackRenderTarget(renderer, target, RESOURCE_STATE_RENDER_TARGET, &out));
        return out;
    }
    static const uint8_t *At(const std::vector<uint8_t> &pixels, int x, int y)
    {
        return &pixels[(size_t(y) * kWidth + size_t(x)) * 4];
    }
    static std::string Rgb(const uint8_t *p)
    {
        char text[16];
        snprintf(text, sizeof text, "%02x%02x%02x", p[0], p[1], p[2]);
        return text;
    }
    Rml::CompiledGeometryHandle Compile(const Quad &q, Rml::TextureHandle texture = 0)
    {
        return ri.CompileGeometry(const_cast<Rml::Vertex *>(q.v), 4, const_cast<int *>(q.i), 6, texture);
    }

    RenderInterface_TheForge ri;
    RenderTarget *target = nullptr;
    CmdPool *pool = nullptr;
    Cmd *cmd = nullptr;
    Fence *fence = nullptr;
};

TEST_F(UiRenderTest, ReleasesWaitForTheirFrameSlot)
{
    EXPECT_EQ(ri.GetReleaseIndex(), 0);
    const struct {
        int frame, release;
    } slots[] = {{0, 2}, {1, 0}, {2, 1}};
    for (const auto &s : slots) {
        Frame(s.frame, [&] { EXPECT_EQ(ri.GetReleaseIndex(), s.release) << s.frame; });
        EXPECT_EQ(ri.GetFrameIndex(), -1);
    }

    /* Compiled geometry is kept in memory: only a frame's stream (its buffers and
     * blocks, made once for the slot and kept) takes GPU memory. */
    const uint64_t before = getMemoryStats(renderer).liveAllocations;
    Quad q(0, 0, 10, 10, Rml::Colourb(255, 0, 0, 255));
    Rml::CompiledGeometryHandle g = Compile(q);
    ASSERT_NE(g, 0u);
    EXPECT_EQ(getMemoryStats(renderer).liveAllocations, before);
    Frame(0, [&] {
        ri.RenderCompiledGeometry(g, Rml::Vector2f(0, 0));
        ri.ReleaseCompiledGeometry(g);
        ri.ReleaseCompiledGeometry(0); /* ignored */
    });
    const uint64_t streamed = getMemoryStats(renderer).liveAllocations;
    EXPECT_GT(streamed, before);
    EXPECT_EQ(ri.GetPendingGeometry(2), 1u);
    Frame(1, [] {});
    EXPECT_EQ(ri.GetPendingGeometry(2), 1u) << "frame 1 must not free what frame 0 released";
    Frame(0, [] {});
    EXPECT_EQ(ri.GetPendingGeometry(2), 0u);
    EXPECT_EQ(getMemoryStats(renderer).liveAllocations, streamed);

    /* Between frames a release joins the last frame's list. */
    g = Compile(q);
    ri.ReleaseCompiledGeometry(g);
    EXPECT_EQ(ri.GetPendingGeometry(2), 1u);
    Frame(0, [] {});
    EXPECT_EQ(ri.GetPendingGeometry(2), 0u);
    EXPECT_EQ(getMemoryStats(renderer).liveAllocations, streamed);
}

TEST_F(UiRenderTest, ATextureInUseOutlivesItsRelease)
{
    const uint8_t white[4 * 4] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    Rml::TextureHandle t = 0;
    ASSERT_TRUE(ri.GenerateTexture(t, white, Rml::Vector2i(2, 2)));
    Quad q(0, 0, 10, 10, Rml::Colourb(0, 255, 0, 255));
    Rml::CompiledGeometryHandle g = Compile(q, t);
    ASSERT_NE(g, 0u);
    Frame(0, [&] { ri.ReleaseTexture(t); });
    Frame(1, [] {});
    Frame(0, [] {}); /* the texture's slot came round: kept for the geometry */
    EXPECT_EQ(ri.GetPendingTextures(2), 0u);
    Frame(1, [&] { ri.RenderCompiledGeometry(g, Rml::Vector2f(0, 0)); });
    EXPECT_EQ(Rgb(At(Pixels(), 5, 5)), "00ff00");
    const uint64_t with_texture = getMemoryStats(renderer).liveAllocations;
    Frame(1, [&] { ri.ReleaseCompiledGeometry(g); });
    Frame(1, [] {});
    EXPECT_LT(getMemoryStats(renderer).liveAllocations, with_texture);
}

TEST_F(UiRenderTest, ProjectionAndViewport)
{
    ri.SetViewport(10, 20, 200, 100, 1.f);
    const Rml::Matrix4f &c = ri.GetCombinedTransform();
    /* Context point (0, 0) is the viewport's top-left corner, (200, 100) its bottom-right;
     * z lands in the middle of the kit's 0..1. */
    /* Clip coordinates rounded to 1/1000. */
    auto clip = [&c](float x, float y) {
        auto r = [](float v) { return std::round(v * 1000.f) / 1000.f + 0.f; };
        return std::array<float, 3>{r(c(0, 0) * x + c(0, 1) * y + c(0, 3)), r(c(1, 0) * x + c(1, 1) * y + c(1, 3)),
                                    r(c(2, 3))};
    };
    EXPECT_EQ(clip(0, 0), (std::array<float, 3>{-1.f, 1.f, 0.5f}));
    EXPECT_EQ(clip(200, 100), (std::array<float, 3>{1.f, -1.f, 0.5f}));
    EXPECT_FLOAT_EQ(ri.GetProjection()(2, 2), 0.00005f);

    /* A transform goes between the base and the projection. */
    const Rml::Matrix4f shift = Rml::Matrix4f::Translate(100, 50);
    ri.SetTransform(&shift);
    EXPECT_EQ(clip(0, 0), (std::array<float, 3>{0.f, 0.f, 0.5f}));
    ri.SetTransform(nullptr);
    EXPECT_EQ(clip(0, 0), (std::array<float, 3>{-1.f, 1.f, 0.5f}));

    /* A size of zero keeps the stored viewport. */
    ri.SetViewport(0, 0, 0, 500, 2.f);
    EXPECT_EQ(clip(200, 100), (std::array<float, 3>{1.f, -1.f, 0.5f}));
    ASSERT_TRUE(ri.IsReady());

    /* Drawn: the viewport places the UI; a quad over the whole context fills exactly it. */
    ri.SetViewport(10, 20, 200, 100, 1.f);
    Quad q(0, 0, 200, 100, Rml::Colourb(255, 0, 0, 255));
    Frame(0, [&] { ri.RenderGeometry(q.v, 4, q.i, 6, 0, Rml::Vector2f(0, 0)); });
    std::vector<uint8_t> px = Pixels();
    EXPECT_EQ(Rgb(At(px, 10, 20)), "ff0000");
    EXPECT_EQ(Rgb(At(px, 209, 119)), "ff0000");
    EXPECT_EQ(Rgb(At(px, 9, 20)), "000000");
    EXPECT_EQ(Rgb(At(px, 10, 19)), "000000");
    EXPECT_EQ(Rgb(At(px, 210, 119)), "000000");
}

TEST_F(UiRenderTest, ScissorRules)
{
    ri.SetViewport(10, 20, 200, 100, 1.f);
    /* Outside a frame nothing is recorded or changed. */
    ri.EnableScissorRegion(true);
    ri.SetScissorRegion(1, 2, 3, 4);
    EXPECT_FALSE(ri.IsClipMode());
    Frame(0, [&] {
        EXPECT_EQ(std::vector<int>(ri.GetKitScissor(), ri.GetKitScissor() + 4), (std::vector<int>{10, 20, 200, 100}));
        ri.SetScissorRegion(1, 2, 3, 4); /* not enabled yet: ignored */
        EXPECT_EQ(ri.GetKitScissor()[0], 10);
        ri.EnableScissorRegion(true);
        EXPECT_TRUE(ri.IsClipMode()); /* the projection set a transform */
        ri.SetScissorRegion(-5, 7, 30, 40);
        EXPECT_EQ(std::vector<int>(ri.GetKitScissor(), ri.GetKitScissor() + 4), (std::vector<int>{15, 27, 30, 40}));
        ri.EnableScissorRegion(false);
        EXPECT_FALSE(ri.IsClipMode());
        EXPECT_EQ(std::vector<int>(ri.GetKitScissor(), ri.GetKitScissor() + 4), (std::vector<int>{10, 20, 200, 100}));
    });
    /* A scaled viewport scales the scissor with it. */
    ri.SetViewport(4, 6, 100, 50, 2.f);
    Frame(1, [&] {
        EXPECT_EQ(std::vector<int>(ri.GetKitScissor(), ri.GetKitScissor() + 4), (std::vector<int>{8, 12, 200, 100}));
        ri.EnableScissorRegion(true);
        ri.SetScissorRegion(10, 5, 20, 10);
        EXPECT_EQ(std::vector<int>(ri.GetKitScissor(), ri.GetKitScissor() + 4), (std::vector<int>{28, 22, 40, 20}));
        Quad q(0, 0, 100, 50, Rml::Colourb(0, 0, 255, 255));
        ri.RenderGeometry(q.v, 4, q.i, 6, 0, Rml::Vector2f(0, 0));
        ri.EnableScissorRegion(false);
    });
    std::vector<uint8_t> px = Pixels();
    EXPECT_EQ(Rgb(At(px, 28, 22)), "0000ff");
    EXPECT_EQ(Rgb(At(px, 67, 41)), "0000ff");
    EXPECT_EQ(Rgb(At(px, 27, 22)), "000000");
    EXPECT_EQ(Rgb(At(px, 68, 41)), "000000");
    EXPECT_EQ(Rgb(At(px, 28, 42)), "000000");
}

/* Geometry drawn outside the viewport reaches only the bars around it, in context units
 * (so at the viewport's scale), and leaves the frame's viewport, scissor and transform as
 * they were: the library's drawing after it is placed and cut as before. The library
 * draws over the viewport's left half only, so its right half shows whether the bars'
 * geometry reached inside: it must still be the cleared black. */
TEST_F(UiRenderTest, OutsideTheViewportOnlyTheBarsAreDrawn)
{
    const struct {
        int x, y, w, h;
        float scale;
        std::vector<std::pair<std::array<int, 2>, const char *>> pixels;
    } cases[] = {
        /* Bars on every side; the context's own quad in the viewport's top left. */
        {10, 20, 200, 100, 1.f,
         {{{5, 5}, "ff0000"}, {{5, 60}, "ff0000"}, {{215, 60}, "ff0000"}, {{100, 125}, "ff0000"},
          {{10, 20}, "0000ff"}, {{109, 69}, "0000ff"}, {{50, 100}, "00ff00"}, {{109, 119}, "00ff00"},
          {{110, 20}, "000000"}, {{160, 60}, "000000"}, {{209, 119}, "000000"}}},
        /* At twice the scale: the bars' geometry is scaled as the viewport's. */
        {10, 20, 100, 50, 2.f,
         {{{5, 5}, "ff0000"}, {{100, 150}, "ff0000"}, {{300, 60}, "ff0000"}, {{20, 40}, "0000ff"},
          {{119, 89}, "0000ff"}, {{60, 120}, "00ff00"}, {{120, 40}, "000000"}, {{170, 100}, "000000"},
          {{219, 139}, "000000"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scale);
        ri.SetViewport(c.x, c.y, c.w, c.h, c.scale);
        const Rml::Matrix4f before = ri.GetCombinedTransform();
        /* The whole window in context units, red outside the viewport; then, as the
         * library draws, the window's part left of the viewport's middle in green (cut to
         * the viewport again) and the context's top left quarter in blue over it. */
        const float left = -float(c.x), top = -float(c.y), w = float(kWidth) / c.scale, h = float(kHeight) / c.scale;
        const float middle = float(c.w) / 2.f;
        const Quad window(left, top, w, h, Rml::Colourb(255, 0, 0, 255));
        const Quad inside(left, top, middle - left, h, Rml::Colourb(0, 255, 0, 255));
        const Quad context(0, 0, middle, float(c.h) / 2.f, Rml::Colourb(0, 0, 255, 255));
        std::vector<int> kit_scissor;
        bool same_transform = false;
        Frame(0, [&] {
            ri.RenderOutsideViewport(std::vector<Rml::Vertex>(window.v, window.v + 4),
                                     std::vector<int>(window.i, window.i + 6), kWidth, kHeight);
            kit_scissor.assign(ri.GetKitScissor(), ri.GetKitScissor() + 4);
            same_transform = memcmp(before.data(), ri.GetCombinedTransform().data(), 16 * sizeof(float)) == 0;
            ri.RenderGeometry(const_cast<Rml::Vertex *>(inside.v), 4, const_cast<int *>(inside.i), 6, 0,
                              Rml::Vector2f(0, 0));
            ri.RenderGeometry(const_cast<Rml::Vertex *>(context.v), 4, const_cast<int *>(context.i), 6, 0,
                              Rml::Vector2f(0, 0));
        });
        EXPECT_EQ(kit_scissor, (std::vector<int>{int(float(c.x) * c.scale), int(float(c.y) * c.scale),
                                                 int(float(c.w) * c.scale), int(float(c.h) * c.scale)}));
        EXPECT_TRUE(same_transform);
        const std::vector<uint8_t> px = Pixels();
        for (const auto &p : c.pixels)
            EXPECT_EQ(Rgb(At(px, p.first[0], p.first[1])), p.second) << p.first[0] << "," << p.first[1];
    }
}

/* Consecutive geometry that shares a pipeline, a texture, a scissor and a transform is
 * one draw, which must look as the draws one by one did: each piece at its own
 * translation (the same piece may be drawn at several places in one frame), later
 * pieces over earlier ones, and a change of texture, scissor or transform between
 * pieces starting a new draw that keeps the earlier pieces as they were placed. */
TEST_F(UiRenderTest, RunsOfGeometryShareADrawAndLookTheSame)
{
    const uint8_t white[4] = {255, 255, 255, 255};
    Rml::TextureHandle t = 0;
    ASSERT_TRUE(ri.GenerateTexture(t, white, Rml::Vector2i(1, 1)));
    const Quad red(0, 0, 10, 10, Rml::Colourb(255, 0, 0, 255)), blue(0, 0, 10, 10, Rml::Colourb(0, 0, 255, 255));
    const Quad green(0, 0, 10, 10, Rml::Colourb(0, 255, 0, 255));
    Rml::CompiledGeometryHandle r = Compile(red), b = Compile(blue), g = Compile(green, t);
    ASSERT_TRUE(r && b && g);
    const Rml::Matrix4f shift = Rml::Matrix4f::Translate(100, 0);
    struct Case {
        const char *what;
        std::function<void()> draw;
        int draws;
        std::vector<std::pair<std::array<int, 2>, const char *>> pixels;
    } const cases[] = {
        {"one piece at three places",
         [&] {
             for (float x : {0.f, 20.f, 40.f})
                 ri.RenderCompiledGeometry(r, Rml::Vector2f(x, 5));
         },
         1,
         {{{5, 10}, "ff0000"}, {{25, 10}, "ff0000"}, {{45, 10}, "ff0000"}, {{15, 10}, "000000"}, {{5, 2}, "000000"}}},
        {"later over earlier",
         [&] {
             ri.RenderCompiledGeometry(r, Rml::Vector2f(0, 0));
             ri.RenderCompiledGeometry(b, Rml::Vector2f(5, 0));
         },
         1,
         {{{2, 5}, "ff0000"}, {{7, 5}, "0000ff"}, {{12, 5}, "0000ff"}}},
        {"a texture between",
         [&] {
             ri.RenderCompiledGeometry(r, Rml::Vector2f(0, 0));
             ri.RenderCompiledGeometry(g, Rml::Vector2f(5, 0));
             ri.RenderCompiledGeometry(b, Rml::Vector2f(10, 0));
         },
         3,
         {{{2, 5}, "ff0000"}, {{7, 5}, "00ff00"}, {{12, 5}, "0000ff"}, {{17, 5}, "0000ff"}}},
        {"a scissor between",
         [&] {
             ri.RenderCompiledGeometry(r, Rml::Vector2f(0, 0));
             ri.EnableScissorRegion(true);
             ri.SetScissorRegion(20, 0, 5, 10);
             ri.RenderCompiledGeometry(b, Rml::Vector2f(20, 0));
             ri.EnableScissorRegion(false);
             ri.RenderCompiledGeometry(r, Rml::Vector2f(40, 0));
         },
         3,
         {{{5, 5}, "ff0000"}, {{22, 5}, "0000ff"}, {{27, 5}, "000000"}, {{45, 5}, "ff0000"}}},
        {"a transform between, and the same one again",
         [&] {
             ri.RenderCompiledGeometry(r, Rml::Vector2f(0, 0));
             ri.SetTransform(&shift);
             ri.RenderCompiledGeometry(b, Rml::Vector2f(0, 0));
             ri.SetTransform(&shift);
             ri.RenderCompiledGeometry(b, Rml::Vector2f(20, 0));
             ri.SetTransform(nullptr);
         },
         2,
         {{{5, 5}, "ff0000"}, {{105, 5}, "0000ff"}, {{125, 5}, "0000ff"}, {{25, 5}, "000000"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int draws = -1;
        Frame(0, [&] {
            c.draw();
            ri.EndFrame(); /* the last run is recorded at the frame's end */
            draws = ri.GetDrawCount();
        });
        EXPECT_EQ(draws, c.draws);
        const std::vector<uint8_t> px = Pixels();
        for (const auto &p : c.pixels)
            EXPECT_EQ(Rgb(At(px, p.first[0], p.first[1])), p.second) << p.first[0] << "," << p.first[1];
    }
    for (Rml::CompiledGeometryHandle h : {r, b, g})
        ri.ReleaseCompiledGeometry(h);
    ri.ReleaseTexture(t);
}

/* A frame that draws more than the slot's stream holds moves to larger buffers, keeping
 * the outgrown ones until the GPU has read them; the next frames of the slot reuse the
 * larger ones, so memory stops growing. */
TEST_F(UiRenderTest, AFrameLargerThanTheStreamGrowsIt)
{
    const Quad dot(0, 0, 1, 1, Rml::Colourb(255, 255, 0, 255));
    Rml::CompiledGeometryHandle d = Compile(dot);
    ASSERT_NE(d, 0u);
    /* 3,000 one-pixel quads: 12,000 vertices, past the first buffers' 4,096. */
    auto draw = [&] {
        for (int i = 0; i < 3000; i++)
            ri.RenderCompiledGeometry(d, Rml::Vector2f(float(i % 300), float(i / 300)));
    };
    Frame(0, draw);
    std::vector<uint8_t> px = Pixels();
    EXPECT_EQ(Rgb(At(px, 0, 0)), "ffff00") << "the first piece, drawn from the outgrown buffers";
    EXPECT_EQ(Rgb(At(px, 299, 9)), "ffff00") << "the last piece";
    EXPECT_EQ(Rgb(At(px, 0, 10)), "000000");
    Frame(1, [] {});
    Frame(0, draw);
    const uint64_t steady = getMemoryStats(renderer).liveAllocations;
    Frame(0, draw);
    EXPECT_EQ(getMemoryStats(renderer).liveAllocations, steady);
    px = Pixels();
    EXPECT_EQ(Rgb(At(px, 150, 5)), "ffff00");
    ri.ReleaseCompiledGeometry(d);
}

/* Geometry whose indices name a vertex it does not have is refused with a logged error
 * (merged with its neighbours it would draw theirs); a trailing part of a triangle is
 * left out, as a draw of its own would. */
TEST_F(UiRenderTest, GeometryNamingAVertexItLacksIsRefused)
{
    RmlTest::FakeSystemInterface system;
    Rml::SetSystemInterface(&system);
    Quad q(0, 0, 10, 10, Rml::Colourb(255, 0, 0, 255));
    int bad[6] = {0, 1, 2, 0, 2, 4};
    EXPECT_EQ(ri.CompileGeometry(q.v, 4, bad, 6, 0), 0u);
    EXPECT_TRUE(system.Logged("names vertex 4"));
    bad[5] = -1;
    EXPECT_EQ(ri.CompileGeometry(q.v, 4, bad, 6, 0), 0u);
    Rml::SetSystemInterface(nullptr);

    /* Eight indices: two triangles drawn, the two left over would have joined the next
     * piece's first triangle. */
    int ragged[8] = {0, 1, 2, 0, 2, 3, 0, 1};
    Rml::CompiledGeometryHandle g = ri.CompileGeometry(q.v, 4, ragged, 8, 0);
    ASSERT_NE(g, 0u);
    Quad blue(0, 0, 10, 10, Rml::Colourb(0, 0, 255, 255));
    Rml::CompiledGeometryHandle b = Compile(blue);
    Frame(0, [&] {
        ri.RenderCompiledGeometry(g, Rml::Vector2f(0, 0));
        ri.RenderCompiledGeometry(b, Rml::Vector2f(20, 0));
    });
    std::vector<uint8_t> px = Pixels();
    EXPECT_EQ(Rgb(At(px, 5, 5)), "ff0000");
    EXPECT_EQ(Rgb(At(px, 27, 2)), "0000ff"); /* both of the blue quad's triangles */
    EXPECT_EQ(Rgb(At(px, 22, 7)), "0000ff");
    EXPECT_EQ(Rgb(At(px, 15, 5)), "000000");
    ri.ReleaseCompiledGeometry(g);
    ri.ReleaseCompiledGeometry(b);
}

TEST_F(UiRenderTest, TgaTexturesThroughTheFileInterface)
{
    RmlTest::MemoryFileInterface files;
    RmlTest::FakeSystemInterface system;
    Rml::SetFileInterface(&files);
    Rml::SetSystemInterface(&system);
    /* 16 x 16 in four quarters: red, green over blue, yellow (sampled linearly, so the
     * probes stay clear of the quarters' edges). */
    std::vector<uint8_t> quarters;
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) {
            const uint8_t colours[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
            const uint8_t *c = colours[(y / 8) * 2 + x / 8];
            quarters.insert(quarters.end(), c, c + 4);
        }
    files.files["ok.tga"] = TGA_Encode(16, 16, quarters, 32, false);
    files.files["rle.tga"] = files.files["ok.tga"];
    files.files["rle.tga"][2] = 10;
    files.files["cut.tga"] = files.files["ok.tga"].substr(0, 25);

    Rml::TextureHandle t = 0;
    Rml::Vector2i size;
    ASSERT_TRUE(ri.LoadTexture(t, size, "ok.tga"));
    EXPECT_EQ(size, Rml::Vector2i(16, 16));
    for (const char *bad : {"rle.tga", "cut.tga", "missing.tga"}) {
        Rml::TextureHandle none = 0;
        EXPECT_FALSE(ri.LoadTexture(none, size, bad)) << bad;
        EXPECT_EQ(none, 0u);
    }
    EXPECT_TRUE(system.Logged("Only 24/32bit uncompressed TGAs are supported."));
    EXPECT_TRUE(system.Logged("is cut short"));

    /* The quarters land upright. */
    Quad q(0, 0, 100, 100, Rml::Colourb(255, 255, 255, 255));
    Frame(0, [&] { ri.RenderGeometry(q.v, 4, q.i, 6, t, Rml::Vector2f(0, 0)); });
    std::vector<uint8_t> px = Pixels();
    EXPECT_EQ(Rgb(At(px, 20, 20)), "ff0000");
    EXPECT_EQ(Rgb(At(px, 80, 20)), "00ff00");
    EXPECT_EQ(Rgb(At(px, 20, 80)), "0000ff");
    EXPECT_EQ(Rgb(At(px, 80, 80)), "ffff00");
    ri.ReleaseTexture(t);
    Rml::SetFileInterface(nullptr);
    Rml::SetSystemInterface(nullptr);
}

/* The loading screen of the sample game drawn through the kit, laid out and drawn by the
 * UI library from its document and style sheet alone (at half a pixel per dp, so the
 * panel fits the small target): its panel colour, its TGA icon read from remaster/ui,
 * clipped to its frame box, and its translated text in the library's test font. The icon
 * turns once every two seconds of the system interface's clock: held at its start it is
 * upright, an eighth of a turn later its corners are cut by the clipping box, and a
 * quarter of a turn later its quarters have moved round by one. */
TEST_F(UiRenderTest, TheLoadingScreenDrawsIntoAnOffscreenTarget)
{
    g_uiFolder = TestGameDir() + "/remaster";
    if (!std::filesystem::exists(g_uiFolder + "/ui/loading.rml"))
        GTEST_SKIP() << "the game folder is not built";
    UIGameLink link = {};
    link.makePath2 = UiFolderPath;
    link.lookupToken = Translate;
    UI_SetGameLink(&link);
    SteppedSystemInterface system;
    FileInterface_Tarq files;
    RmlTest::CellFontEngine fonts;
    struct Uninstall {
        ~Uninstall()
        {
            Rml::Shutdown();
            Rml::SetSystemInterface(nullptr);
            Rml::SetRenderInterface(nullptr);
            Rml::SetFileInterface(nullptr);
            Rml::SetFontEngineInterface(nullptr);
            UI_SetGameLink(nullptr);
        }
    } uninstall;
    Rml::SetSystemInterface(&system);
    Rml::SetRenderInterface(&ri);
    Rml::SetFileInterface(&files);
    Rml::SetFontEngineInterface(&fonts);
    ASSERT_TRUE(Rml::Initialise());
    Rml::Context *context = Rml::CreateContext("main", Rml::Vector2i(kWidth, kHeight));
    ASSERT_NE(context, nullptr);
    context->SetDensityIndependentPixelRatio(0.5f);
    Rml::ElementDocument *doc = context->LoadDocument("loading.rml", true);
    ASSERT_NE(doc, nullptr);
    doc->Show();
    context->Update();

    /* The style sheet's boxes at 0.5: the panel 180 x 48, 24 from the right and bottom
     * edges; the icon's frame box 32 x 32, 8 into it; the text 52 across, 17 down. */
    const int panel_x = kWidth - 24 - 180, panel_y = kHeight - 24 - 48, panel_w = 180, panel_h = 48;
    const int ix = panel_x + 8, iy = panel_y + 8, cx = ix + 16, cy = iy + 16;
    const Rml::Vector2f panel_at = doc->GetElementById("loading-screen")->GetAbsoluteOffset(Rml::BoxArea::Border);
    EXPECT_EQ(panel_at, Rml::Vector2f(float(panel_x), float(panel_y)));
    Frame(0, [&] { context->Render(); });
    std::vector<uint8_t> px = Pixels();
    const std::string png = std::string(TARQ_TEST_BUILD_DIR) + "/ui_loading_screen.png";
    EXPECT_TRUE(kitWritePng(png.c_str(), kWidth, kHeight, px.data()));

    /* The panel's colour beside the icon and under the text. */
    EXPECT_EQ(Rgb(At(px, panel_x + 2, panel_y + 2)), "1e3a5a");
    EXPECT_EQ(Rgb(At(px, panel_x + panel_w - 2, panel_y + panel_h - 2)), "1e3a5a");
    EXPECT_EQ(Rgb(At(px, panel_x - 2, panel_y - 2)), "000000");
    /* The icon: its four quarters, upright. */
    EXPECT_EQ(Rgb(At(px, cx - 8, cy - 8)), "e03c28");
    EXPECT_EQ(Rgb(At(px, cx + 8, cy - 8)), "f0c020");
    EXPECT_EQ(Rgb(At(px, cx - 8, cy + 8)), "2aa05a");
    EXPECT_EQ(Rgb(At(px, cx + 8, cy + 8)), "3c78dc");
    /* The text: "Loading..." in cells half as wide as the 12-pixel font is high. */
    int text_pixels = 0;
    for (int y = panel_y + 10; y < panel_y + panel_h; y++)
        for (int x = panel_x + 48; x < panel_x + panel_w; x++)
            text_pixels += Rgb(At(px, x, y)) == "f0e6c8";
    EXPECT_EQ(text_pixels, 10 * 6 * 12);

    /* A quarter of a second on, the icon stands an eighth of a turn round: a diamond whose
     * corners reach past its frame box, which cuts them (the panel shows there), while
     * its middle is whole, each quarter moved clockwise by half a place. */
    system.time = 0.25;
    context->Update();
    Frame(1, [&] { context->Render(); });
    px = Pixels();
    const std::string turned_png = std::string(TARQ_TEST_BUILD_DIR) + "/ui_loading_screen_turned.png";
    EXPECT_TRUE(kitWritePng(turned_png.c_str(), kWidth, kHeight, px.data()));
    EXPECT_EQ(Rgb(At(px, cx, cy - 10)), "e03c28");
    EXPECT_EQ(Rgb(At(px, cx + 10, cy)), "f0c020");
    EXPECT_EQ(Rgb(At(px, cx, cy + 10)), "3c78dc");
    EXPECT_EQ(Rgb(At(px, cx - 10, cy)), "2aa05a");
    EXPECT_EQ(Rgb(At(px, ix, iy)), "1e3a5a");          /* the frame box's corner, outside the diamond */
    EXPECT_EQ(Rgb(At(px, cx, iy - 3)), "1e3a5a");      /* the diamond's top corner, cut by the box */
    EXPECT_EQ(Rgb(At(px, ix + 31, cy)), "f0c020");     /* inside the box up to its edge */

    /* Half a second on, a quarter turn: each quarter stands where the one before it
     * (counting clockwise from the top left) was. */
    system.time = 0.5;
    context->Update();
    Frame(0, [&] { context->Render(); });
    px = Pixels();
    EXPECT_EQ(Rgb(At(px, cx - 8, cy - 8)), "2aa05a");
    EXPECT_EQ(Rgb(At(px, cx + 8, cy - 8)), "e03c28");
    EXPECT_EQ(Rgb(At(px, cx + 8, cy + 8)), "f0c020");
    EXPECT_EQ(Rgb(At(px, cx - 8, cy + 8)), "3c78dc");
}

TEST_F(UiRenderTest, TextWithAShadowAndAnOutlineInTheGeneratedBitmapFonts)
{
    g_uiFolder = TestGameDir() + "/remaster";
    if (!std::filesystem::exists(g_uiFolder + "/ui/fonts/roboto/roboto_24.fnt"))
        GTEST_SKIP() << "the game folder is not built";
    UIGameLink link = {};
    link.makePath2 = UiFolderPath;
    UI_SetGameLink(&link);
    SystemInterface_Tarq system(nullptr);
    FileInterface_Tarq files;
    Rml::BMFont::FontEngineInterfaceBitmap fonts;
    struct Uninstall {
        ~Uninstall()
        {
            Rml::Shutdown();
            Rml::SetSystemInterface(nullptr);
            Rml::SetRenderInterface(nullptr);
            Rml::SetFileInterface(nullptr);
            Rml::SetFontEngineInterface(nullptr);
            UI_SetGameLink(nullptr);
        }
    } uninstall;
    Rml::SetSystemInterface(&system);
    Rml::SetRenderInterface(&ri);
    Rml::SetFileInterface(&files);
    Rml::SetFontEngineInterface(&fonts);
    ASSERT_TRUE(Rml::Initialise());
    for (const char *font : {"fonts/roboto/roboto_24.fnt", "fonts/lithos/lithospro_black_24.fnt",
                             "fonts/lithos/lithospro_black_32.fnt"})
        ASSERT_TRUE(Rml::LoadFontFace(font)) << font;
    Rml::Context *context = Rml::CreateContext("main", Rml::Vector2i(kWidth, kHeight));
    ASSERT_NE(context, nullptr);
    Rml::ElementDocument *doc = context->LoadDocumentFromMemory(
        "<rml><head><style>"
        "body { width: 100%; height: 100%; }"
        "p { position: absolute; left: 10px; line-height: 40px; }"
        "#plain { top: 10px; font-family: roboto; font-size: 24px; color: #ffffff; }"
        "#shadow { top: 60px; font-family: lithos pro black; font-size: 32px; color: #ffd040;"
        "  font-effect: shadow(3px 3px #0000ff); }"
        "#outline { top: 120px; font-family: lithos pro black; font-size: 24px; color: #ffffff;"
        "  font-effect: outline(2px #ff0000); }"
        "</style></head><body>"
        "<p id='plain'>Tarq! Mirewood</p><p id='shadow'>Start game</p><p id='outline'>Options</p>"
        "</body></rml>");
    ASSERT_NE(doc, nullptr);
    doc->Show();
    context->Update();
    Frame(0, [&] { context->Render(); });
    std::vector<uint8_t> px = Pixels();
    const std::string png = std::string(TARQ_TEST_BUILD_DIR) + "/ui_bitmap_fonts.png";
    EXPECT_TRUE(kitWritePng(png.c_str(), kWidth, kHeight, px.data()));

    /* Pixels of a kind in a band of rows, with their centre. */
    struct Found {
        int count = 0;
        double x = 0, y = 0;
    };
    auto find = [&](int top, int bottom, const std::function<bool(const uint8_t *)> &match) {
        Found f;
        for (int y = top; y < bottom; y++)
            for (int x = 0; x < kWidth; x++)
                if (match(At(px, x, y))) {
                    f.count++;
                    f.x += x;
                    f.y += y;
                }
        if (f.count) {
            f.x /= f.count;
            f.y /= f.count;
        }
        return f;
    };
    auto white = [](const uint8_t *p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; };
    auto yellow = [](const uint8_t *p) { return p[0] > 200 && p[1] > 150 && p[2] < 110; };
    auto blue = [](const uint8_t *p) { return p[2] > 200 && p[0] < 80 && p[1] < 80; };
    auto red = [](const uint8_t *p) { return p[0] > 200 && p[1] < 80 && p[2] < 80; };
    auto lit = [](const uint8_t *p) { return p[0] + p[1] + p[2] > 0; };

    /* Plain text: white glyph coverage where the first line is, from its left edge on. */
    const Found plain = find(10, 50, white);
    EXPECT_GT(plain.count, 200);
    EXPECT_GT(plain.x, 40);
    EXPECT_EQ(find(0, 10, lit).count, 0);
    /* The shadow: yellow text with blue beside it, down and to the right. */
    const Found text = find(60, 110, yellow), shadow = find(60, 110, blue);
    EXPECT_GT(text.count, 200);
    EXPECT_GT(shadow.count, 60);
    EXPECT_GT(shadow.x, text.x);
    EXPECT_GT(shadow.y, text.y);
    EXPECT_EQ(find(60, 110, white).count, 0);
    /* The outline: white text ringed in red. */
    EXPECT_GT(find(120, 165, white).count, 100);
    EXPECT_GT(find(120, 165, red).count, 100);
    /* Nothing between the lines' boxes or right of the texts. */
    EXPECT_EQ(find(166, kHeight, lit).count, 0);
    int right = 0;
    for (int y = 0; y < kHeight; y++)
        right += lit(At(px, kWidth - 2, y));
    EXPECT_EQ(right, 0);
    /* Every glyph the texts use was made at layout: drawing again loads nothing new. */
    Rml::BMFont::GlyphLoadLogEnabled = true;
    const int version = fonts.GetVersion(fonts.GetFontFaceHandle("roboto", Rml::Style::FontStyle::Normal,
                                                                 Rml::Style::FontWeight::Normal, 24));
    Frame(1, [&] { context->Render(); });
    Rml::BMFont::GlyphLoadLogEnabled = false;
    EXPECT_EQ(fonts.GetVersion(fonts.GetFontFaceHandle("roboto", Rml::Style::FontStyle::Normal,
                                                       Rml::Style::FontWeight::Normal, 24)),
              version);
}
