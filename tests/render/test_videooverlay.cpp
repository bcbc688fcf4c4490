/*
 * test_videooverlay.cpp -- the video overlay: the letter-box maths, the plane tables,
 * the row copy (padded sources never run past a texture row), and on the Vulkan device
 * (offscreen, validation on) a YUV 4:2:0 picture converted to RGB for each plane layout
 * and the slot ring cycling with its fence waits.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/forge/kit.h"
#include "render/forgeos.h"
#include "render/render_context.h"
#include "render/videooverlay.h"
#include "tests/render/render_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"

namespace {

TEST(VideoOverlayMaths, LetterboxKeepsTheClipAspectCentred)
{
    struct Case {
        uint32_t w, h;
        float aspect;
        VideoOverlayViewport want;
    } const cases[] = {
        {640, 480, 16.0f / 9.0f, {0, 60, 640, 360}},     /* wide clip: bars above and below */
        {1280, 720, 4.0f / 3.0f, {160, 0, 960, 720}},    /* narrow clip: bars left and right */
        {1920, 1080, 16.0f / 9.0f, {0, 0, 1920, 1080}},  /* same aspect: the whole target */
        {1280, 1024, 2.35f, {0, 240, 1280, 544}},        /* a fractional bar height is cut */
        {800, 600, 0.5f, {250, 0, 300, 600}},            /* portrait clip */
    };
    for (const Case &c : cases) {
        VideoOverlayViewport v = VideoOverlay::Letterbox(c.w, c.h, c.aspect);
        EXPECT_EQ(v.x, c.want.x) << c.w << "x" << c.h << " @" << c.aspect;
        EXPECT_EQ(v.y, c.want.y) << c.w << "x" << c.h << " @" << c.aspect;
        EXPECT_EQ(v.width, c.want.width) << c.w << "x" << c.h << " @" << c.aspect;
        EXPECT_EQ(v.height, c.want.height) << c.w << "x" << c.h << " @" << c.aspect;
    }
}

TEST(VideoOverlayMaths, PlaneCountsShadersAndTheSlotRing)
{
    const uint32_t counts[] = {3, 2, 3, 2, 3, 3, 3, 3, 2, 2, 3, 3, 3, 2, 2, 3, 3, 3, 2, 2};
    for (uint32_t i = 0; i < 20; i++)
        EXPECT_EQ(VideoOverlay::PlaneCount(219 + i), counts[i]) << 219 + i;
    EXPECT_EQ(VideoOverlay::PlaneCount(218), 1u);
    EXPECT_EQ(VideoOverlay::PlaneCount(239), 1u);
    EXPECT_EQ(VideoOverlay::PlaneCount((uint32_t)Format::R8G8B8A8_UNORM), 1u);

    EXPECT_STREQ(VideoOverlay::ConversionShader(219, false), "convert_y_u_v.frag");
    EXPECT_STREQ(VideoOverlay::ConversionShader(219, true), "convert_y_u_v.frag");
    EXPECT_STREQ(VideoOverlay::ConversionShader(220, false), "convert_y_uv.frag");
    EXPECT_STREQ(VideoOverlay::ConversionShader(220, true), "convert_y_vu.frag");
    EXPECT_EQ(VideoOverlay::ConversionShader(221, false), nullptr);

    EXPECT_EQ(VideoOverlay::NextSlot(-1, 3), 0);
    EXPECT_EQ(VideoOverlay::NextSlot(0, 3), 1);
    EXPECT_EQ(VideoOverlay::NextSlot(2, 3), 0);
    EXPECT_EQ(VideoOverlay::NextSlot(0, 1), 0);
}

TEST(VideoOverlayMaths, RowCopyNeverRunsPastTheDestinationRow)
{
    /* Destination of 3 rows of pitch 8, with guard bytes after it. */
    struct Case {
        uint32_t srcStride, dstStride;
    } const cases[] = {{8, 8}, {12, 8}, {5, 8}};
    for (const Case &c : cases) {
        const uint32_t rows = 3, guard = 16;
        std::vector<uint8_t> src(c.srcStride * rows);
        for (size_t i = 0; i < src.size(); i++)
            src[i] = (uint8_t)(i + 1);
        std::vector<uint8_t> dst(c.dstStride * rows + guard, 0xEE);
        VideoOverlay::CopyPlaneRows(dst.data(), c.dstStride, src.data(), c.srcStride, rows);
        uint32_t copied = c.srcStride < c.dstStride ? c.srcStride : c.dstStride;
        for (uint32_t r = 0; r < rows; r++)
            for (uint32_t x = 0; x < c.dstStride; x++) {
                uint8_t want = x < copied ? src[r * c.srcStride + x] : 0xEE;
                EXPECT_EQ(dst[r * c.dstStride + x], want) << c.srcStride << " row " << r << " x " << x;
            }
        for (uint32_t i = 0; i < guard; i++)
            EXPECT_EQ(dst[c.dstStride * rows + i], 0xEE) << "guard byte " << i << " stride " << c.srcStride;
    }
}


/* BT.601 studio range, as the films are encoded. */
void YuvToRgb(int y, int u, int v, int rgb[3])
{
    int c = y - 16, d = u - 128, e = v - 128;
    auto clamp = [](int x) { return x < 0 ? 0 : x > 255 ? 255 : x; };
    rgb[0] = clamp((298 * c + 409 * e + 128) >> 8);
    rgb[1] = clamp((298 * c - 100 * d - 208 * e + 128) >> 8);
    rgb[2] = clamp((298 * c + 516 * d + 128) >> 8);
}

/* Four quadrants of the frame with their own (Y, U, V). */
const int kQuadrants[4][3] = {{81, 90, 240}, {145, 54, 34}, {41, 240, 110}, {210, 16, 146}};

class VideoOverlayGpu : public TempDirTest, protected RenderTestGameFolder {
protected:
    static constexpr uint32_t W = 64, H = 48;
    static constexpr uint32_t kPad = 24; /* source rows longer than the texture's */

    void SetUp() override
    {
        TempDirTest::SetUp();
        BeginGameFolder();
        BeginGpuChecks();
        g_renderContext = &ctx;
        WindowHandle none{};
        ASSERT_TRUE(ctx.Init(none, W, H, 2, 1, true));
    }
    void TearDown() override
    {
        RendererSetVideoOverlay(nullptr);
        VideoOverlay::Release(&overlay);
        ctx.Shutdown();
        g_renderContext = nullptr;
        EndGpuChecks();
        TempDirTest::TearDown();
    }

    /* The test picture's planes in the given layout (1, 3 or 4), every row padded. */
    void MakePlanes(int layout)
    {
        uint32_t cw = W / 2, ch = H / 2;
        yPlane.assign((W + kPad) * H, 0);
        for (uint32_t y = 0; y < H; y++)
            for (uint32_t x = 0; x < W; x++)
                yPlane[y * (W + kPad) + x] = (uint8_t)kQuadrants[(y >= H / 2) * 2 + (x >= W / 2)][0];
        uint32_t sample = layout == 1 ? 1 : 2;
        uint32_t cStride = cw * sample + kPad;
        cPlane[0].assign(cStride * ch, 0);
        cPlane[1].assign(cStride * ch, 0);
        for (uint32_t y = 0; y < ch; y++)
            for (uint32_t x = 0; x < cw; x++) {
                const int *q = kQuadrants[(y >= ch / 2) * 2 + (x >= cw / 2)];
                if (layout == 1) {
                    cPlane[0][y * cStride + x] = (uint8_t)q[1];
                    cPlane[1][y * cStride + x] = (uint8_t)q[2];
                } else {
                    cPlane[0][y * cStride + 2 * x] = (uint8_t)(layout == 3 ? q[1] : q[2]);
                    cPlane[0][y * cStride + 2 * x + 1] = (uint8_t)(layout == 3 ? q[2] : q[1]);
                }
            }
        sizes[0][0] = W + kPad;
        sizes[0][1] = H;
        sizes[1][0] = sizes[2][0] = cStride;
        sizes[1][1] = sizes[2][1] = ch;
    }
    void UploadPlanes(int layout)
    {
        const uint8_t *data[3] = {yPlane.data(), cPlane[0].data(), cPlane[1].data()};
        const void *recs[3] = {sizes[0], sizes[1], sizes[2]};
        VideoOverlay::Upload(&overlay, data, recs, layout == 1 ? 3 : 2);
    }
    /* One frame with the overlay step; returns the post target's pixels. */
    std::vector<uint8_t> DrawFrame()
    {
        ctx.BeginFrame();
        RendererDrawVideoOverlay();
        std::vector<uint8_t> out;
        ctx.EndFrame();
        waitQueueIdle(ctx.queue);
        EXPECT_TRUE(readbackRenderTarget(ctx.renderer, ctx.postTarget, RESOURCE_STATE_RENDER_TARGET, &out));
        return out;
    }

    KelvoRenderContext ctx;
    VideoOverlay overlay;
    std::vector<uint8_t> yPlane, cPlane[2];
    uint32_t sizes[3][2] = {};
};

TEST_F(VideoOverlayGpu, EachPlaneLayoutConvertsTheTestPictureToItsColours)
{
    struct Case {
        int layout;
        uint32_t format;
        bool swapped;
        const char *name;
    } const cases[] = {
        {1, 219, false, "y_u_v"},
        {3, 220, false, "y_uv"},
        {4, 220, true, "y_vu"},
    };
    for (const Case &c : cases) {
        VideoOverlay::Init(&overlay, c.format, c.swapped, W, H, ctx.postTarget->mFormat);
        ASSERT_NE(overlay.pipeline, nullptr) << c.name;
        ASSERT_EQ(overlay.slots.size(), 2u);
        ASSERT_EQ(overlay.slots[0].planeTextures.size(), c.layout == 1 ? 3u : 2u);
        RendererSetVideoOverlay(&overlay);
        MakePlanes(c.layout);
        UploadPlanes(c.layout);
        std::vector<uint8_t> rgba = DrawFrame();
        ASSERT_EQ(rgba.size(), (size_t)W * H * 4);
        std::string png = std::string(RENDER_TEST_OUTPUT_DIR) + "/video_overlay_" + c.name + ".png";
        kitWritePng(png.c_str(), W, H, rgba.data());

        /* Pixels away from the quadrant edges, where the chroma upsampling blends. */
        const uint32_t tolerance = 3;
        for (uint32_t y = 4; y < H; y += 8)
            for (uint32_t x = 4; x < W; x += 8) {
                if ((x + 4 >= W / 2 && x <= W / 2 + 3) || (y + 4 >= H / 2 && y <= H / 2 + 3))
                    continue;
                const int *q = kQuadrants[(y >= H / 2) * 2 + (x >= W / 2)];
                int want[3];
                YuvToRgb(q[0], q[1], q[2], want);
                const uint8_t *p = &rgba[(y * W + x) * 4];
                for (int ch = 0; ch < 3; ch++)
                    EXPECT_LE((uint32_t)abs(p[ch] - want[ch]), tolerance)
                        << c.name << " at " << x << "," << y << " channel " << ch;
                EXPECT_EQ(p[3], 255);
            }
        RendererSetVideoOverlay(nullptr);
        VideoOverlay::Release(&overlay);
        EXPECT_TRUE(overlay.slots.empty());
        EXPECT_EQ(overlay.pipeline, nullptr);
    }
}

TEST_F(VideoOverlayGpu, BeforeTheFirstUploadTheTargetIsOnlyCleared)
{
    VideoOverlay::Init(&overlay, 219, false, W, H, ctx.postTarget->mFormat);
    EXPECT_EQ(overlay.currentSlot, -1);
    RendererSetVideoOverlay(&overlay);
    std::vector<uint8_t> rgba = DrawFrame();
    ASSERT_FALSE(rgba.empty());
    for (uint8_t b : rgba)
        ASSERT_EQ(b, 0);
    for (const VideoOverlay::FrameSlot &s : overlay.slots)
        EXPECT_EQ(s.tag, -1);
}

TEST_F(VideoOverlayGpu, SlotsCycleAndAreRewrittenOnlyAfterTheirFence)
{
    VideoOverlay::Init(&overlay, 220, false, W, H, ctx.postTarget->mFormat);
    RendererSetVideoOverlay(&overlay);
    MakePlanes(3);

    /* One upload per drawn frame: slots 0, 1, 0, 1 ..., each tagged with its frame. */
    const int32_t wantSlot[5] = {0, 1, 0, 1, 0};
    for (int i = 0; i < 5; i++) {
        UploadPlanes(3);
        EXPECT_EQ(overlay.currentSlot, wantSlot[i]) << i;
        uint32_t frame = ctx.frameIndex;
        ctx.BeginFrame();
        RendererDrawVideoOverlay();
        EXPECT_EQ(overlay.slots[overlay.currentSlot].tag, (int32_t)frame) << i;
        ctx.EndFrame();
    }

    /* Uploads faster than frames: each slot still tagged by a submitted frame is
     * rewritten only once that frame's fence has signalled. */
    ctx.BeginFrame();
    RendererDrawVideoOverlay();
    ctx.EndFrame();
    for (int i = 0; i < 4; i++) {
        int32_t next = VideoOverlay::NextSlot(overlay.currentSlot, (uint32_t)overlay.slots.size());
        int32_t tag = overlay.slots[next].tag;
        UploadPlanes(3);
        EXPECT_EQ(overlay.currentSlot, next);
        if (tag >= 0) {
            FenceStatus status = FENCE_STATUS_INCOMPLETE;
            getFenceStatus(ctx.renderer, ctx.frames[tag].fence, &status);
            EXPECT_NE(status, FENCE_STATUS_INCOMPLETE) << "slot " << next << " rewritten while frame " << tag
                                                       << " may read it";
        }
    }
    EXPECT_LE(overlay.fenceWaits, 4u);

    /* The renderer's step frees the slots its frame in flight drew. */
    overlay.slots[0].tag = 1;
    overlay.slots[1].tag = 0;
    VideoOverlay::ReleaseFrameSlot(&overlay, 1);
    EXPECT_EQ(overlay.slots[0].tag, -1);
    EXPECT_EQ(overlay.slots[1].tag, 0);
    waitQueueIdle(ctx.queue);
}

} // namespace
