/*
 * test_retro.cpp -- the retro pass: the low-resolution width for the main target's
 * aspect; and on the Vulkan device (validation on) over a synthetic scene: the targets and
 * Blitters it builds, the low-resolution corner the frame drew into copied out, the CRT variant's
 * 15-bit colours, the VGA variant's line-doubled palette colours, both outputs over the
 * post target (VGA against its own source, each against a golden), the white stand-in
 * palette until one is set, and a palette set early or late kept through rebuilds.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "render/retro.h"
#include "tests/render/pass_test_support.h"

namespace {

TEST(RetroMaths, TheLowResolutionWidthFollowsTheAspectAt240Lines)
{
    struct Case {
        uint32_t w, h, want;
    } const cases[] = {
        {1920, 1080, 426}, {1280, 1024, 300}, {640, 480, 320}, {1280, 720, 426},
        {2560, 1080, 568}, {3, 1000, 1}, /* never 0 wide */ {640, 0, 1}, /* no height: not a division by 0 */
    };
    for (const Case &c : cases)
        EXPECT_EQ(RetroLowResWidth(c.w, c.h), c.want) << c.w << "x" << c.h;
}

/* Four palette entries, written as a 4 x 1 picture. */
const uint8_t kPalette[4][4] = {{20, 40, 20, 255}, {90, 170, 60, 255}, {80, 110, 200, 255}, {230, 130, 30, 255}};

class RetroGpu : public PassGpuTest {
protected:
    void TearDown() override
    {
        pass.Destroy();
        if (palette)
            removeResource(palette);
        palette = nullptr;
        PassGpuTest::TearDown();
    }
    Texture *LoadPalette()
    {
        std::string png = path("palette.png");
        EXPECT_TRUE(kitWritePng(png.c_str(), 4, 1, &kPalette[0][0]));
        palette = ctx.LoadTextureFromImage(png.c_str());
        EXPECT_NE(palette, nullptr);
        return palette;
    }
    /* One frame as the renderer draws it under a retro display: the scene at the
     * low-resolution size in the main target's corner, then the pass in place of the
     * resolve. */
    void Frame(bool vga, RetroPass *which = nullptr)
    {
        RetroPass &p = which ? *which : pass;
        ctx.BeginFrame();
        Cmd *cmd = ctx.CurrentFrame().cmd;
        DrawScene(cmd, p.LowResWidth(), RETRO_LINES);
        p.Execute(cmd, vga);
        ctx.EndFrame();
    }
    static std::vector<uint8_t> Rows(const std::vector<uint8_t> &rgba, uint32_t w, uint32_t rows)
    {
        return std::vector<uint8_t>(rgba.begin(), rgba.begin() + (size_t)w * rows * 4);
    }
    static bool IsPaletteColour(const uint8_t *p)
    {
        for (const auto &e : kPalette)
            if (p[0] == e[0] && p[1] == e[1] && p[2] == e[2])
                return true;
        return false;
    }

    RetroPass pass;
    Texture *palette = nullptr;
};

TEST_F(RetroGpu, TargetsBlittersAndBuffersFollowTheMainTarget)
{
    struct Case {
        uint32_t w, h, samples;
        const char *downscale;
        uint32_t lowRes;
    } const cases[] = {{480, 270, 1, "blit_1.frag", 426}, {300, 240, 4, "blit_4.frag", 300}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        Start(c.w, c.h, c.samples);
        ASSERT_TRUE(pass.Create());
        EXPECT_EQ(pass.LowResWidth(), c.lowRes);
        EXPECT_EQ(pass.LowResTarget()->mWidth, c.lowRes);
        EXPECT_EQ(pass.LowResTarget()->mHeight, 240u);
        EXPECT_EQ(pass.PalettisedTarget()->mWidth, c.lowRes);
        EXPECT_EQ(pass.PalettisedTarget()->mHeight, 480u);
        EXPECT_STREQ(pass.Downscale().FragmentShaderName(), c.downscale);
        EXPECT_STREQ(pass.Palettise(false).FragmentShaderName(), "palettize_crt.frag");
        EXPECT_STREQ(pass.Palettise(true).FragmentShaderName(), "palettize_vga.frag");
        EXPECT_STREQ(pass.Output(false).FragmentShaderName(), "retro_crt.frag");
        EXPECT_STREQ(pass.Output(true).FragmentShaderName(), "retro_vga.frag");
        EXPECT_EQ(pass.ParamBuffers(false).size(), 2u);
        EXPECT_EQ(pass.ParamBuffers(true).size(), 2u);
        EXPECT_EQ(pass.LookupTarget()->mWidth, 1024u);
        EXPECT_EQ(pass.LookupTarget()->mHeight, 32u);

        /* Switching variants needs no rebuild; each frame writes RetroParams into both
         * variants' buffers of the frame. */
        Frame(false);
        Frame(true);
        waitQueueIdle(ctx.queue);
        for (bool vga : {false, true}) {
            uint32_t params[2] = {};
            ASSERT_TRUE(readbackBuffer(ctx.renderer, pass.ParamBuffers(vga)[1], 0, sizeof params, params));
            EXPECT_EQ(params[0], c.w);
            EXPECT_EQ(params[1], c.h);
        }
        float blit[4];
        pass.Downscale().GetParams(blit);
        EXPECT_FLOAT_EQ(blit[2], (float)c.lowRes / (float)c.w);
        EXPECT_FLOAT_EQ(blit[3], 240.0f / (float)c.h);
        pass.Output(false).GetParams(blit);
        EXPECT_FLOAT_EQ(blit[3], 0.5f) << "CRT reads the upper 240 lines";
        pass.Output(true).GetParams(blit);
        EXPECT_FLOAT_EQ(blit[3], 1.0f) << "VGA reads all 480";

        pass.Destroy();
        DestroyScene();
        ctx.Shutdown();
    }
}

TEST_F(RetroGpu, EachStageOfTheSyntheticSceneIsWhatItShouldBe)
{
    const uint32_t W = 480, H = 270, LW = 426;
    Start(W, H, 1);
    ASSERT_TRUE(pass.Create());
    pass.SetPalette(LoadPalette());

    Frame(false);
    std::vector<uint8_t> main = Read(ctx.mainTarget, RESOURCE_STATE_RENDER_TARGET);
    std::vector<uint8_t> lowRes = Read(pass.LowResTarget(), RESOURCE_STATE_RENDER_TARGET);
    std::vector<uint8_t> crt = Rows(Read(pass.PalettisedTarget(), RESOURCE_STATE_RENDER_TARGET), LW, 240);
    std::vector<uint8_t> crtOut = Read(ctx.postTarget, RESOURCE_STATE_RENDER_TARGET);

    /* The low-resolution corner of the main target is copied out as it is. */
    for (uint32_t y = 0; y < 240; y++)
        ASSERT_EQ(memcmp(&lowRes[(size_t)y * LW * 4], &main[(size_t)y * W * 4], LW * 4), 0) << "row " << y;

    /* CRT: 15-bit colour, each channel within a dither step of the low-res value. */
    for (size_t i = 0; i < crt.size(); i++) {
        if (i % 4 == 3)
            continue;
        int level = (int)(crt[i] * 31.0f / 255.0f + 0.5f);
        ASSERT_LE(abs((int)crt[i] - (int)(level * 255.0f / 31.0f + 0.5f)), 1) << "byte " << i;
        ASSERT_LE(abs((int)crt[i] - (int)lowRes[i]), 17) << "byte " << i;
    }

    Frame(true);
    std::vector<uint8_t> vga = Read(pass.PalettisedTarget(), RESOURCE_STATE_RENDER_TARGET);
    std::vector<uint8_t> vgaOut = Read(ctx.postTarget, RESOURCE_STATE_RENDER_TARGET);
    /* VGA: palette colours only, every low-res line drawn twice. */
    std::set<uint32_t> used;
    for (uint32_t y = 0; y < 480; y++)
        for (uint32_t x = 0; x < LW; x++) {
            const uint8_t *p = &vga[(y * LW + x) * 4];
            ASSERT_TRUE(IsPaletteColour(p)) << x << "," << y;
            used.insert((uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2]);
            if (y & 1) {
                ASSERT_EQ(memcmp(p, &vga[((y - 1) * LW + x) * 4], 4), 0) << x << "," << y;
            }
        }
    EXPECT_GE(used.size(), 3u) << "the scene's floor, wall and box map to different entries";
    /* The VGA output draws each palettised texel as a sharp block over the post target
     * (pixels whose centre falls on a texel border may take either side). */
    auto onBorder = [](float v) { return fabsf(v - roundf(v)) < 0.01f; };
    for (uint32_t y = 0; y < H; y++)
        for (uint32_t x = 0; x < W; x++) {
            float fx = ((float)x + 0.5f) / W * LW, fy = ((float)y + 0.5f) / H * 480;
            if (onBorder(fx) || onBorder(fy))
                continue;
            uint32_t sx = (uint32_t)fx, sy = (uint32_t)fy;
            ASSERT_EQ(memcmp(&vgaOut[(y * W + x) * 4], &vga[(sy * LW + sx) * 4], 3), 0) << x << "," << y;
        }

    Dump("retro_main", W, H, main);
    Dump("retro_lowres", LW, 240, lowRes);
    Dump("retro_palettised_crt", LW, 240, crt);
    Dump("retro_palettised_vga", LW, 480, vga);
    ExpectGolden("retro_output_vga", W, H, vgaOut, 8, 0.02);
    ExpectGolden("retro_output_crt", W, H, crtOut, 8, 0.02);
}

TEST_F(RetroGpu, ThePaletteIsWhiteUntilSetAndKeptThroughRebuilds)
{
    Start(160, 120, 1);
    Texture *pal = LoadPalette();
    /* Before any palette the VGA variant reads the white texture, never an unbound one. */
    ASSERT_TRUE(pass.Create());
    EXPECT_EQ(pass.BoundPalette(), ctx.whiteTexture);
    Frame(true);
    std::vector<uint8_t> white = Read(pass.PalettisedTarget(), RESOURCE_STATE_RENDER_TARGET);
    for (size_t i = 0; i < white.size(); i++)
        ASSERT_EQ(white[i], 255) << "byte " << i;

    /* Set after creation: bound at once, its lookup drawn by the next VGA frame only. */
    EXPECT_FALSE(pass.LookupPending());
    pass.SetPalette(pal);
    EXPECT_EQ(pass.BoundPalette(), pal);
    EXPECT_TRUE(pass.LookupPending());
    Frame(false);
    EXPECT_TRUE(pass.LookupPending()) << "a CRT frame does not need it";
    Frame(true);
    EXPECT_FALSE(pass.LookupPending());
    std::vector<uint8_t> once = Read(pass.PalettisedTarget(), RESOURCE_STATE_RENDER_TARGET);
    for (size_t i = 0; i < once.size(); i += 4)
        ASSERT_TRUE(IsPaletteColour(&once[i])) << "pixel " << i / 4;

    /* A rebuild (a resize) binds the stored palette again, and so does a creation after a
     * palette was set on a pass that did not exist. */
    pass.Destroy();
    EXPECT_EQ(pass.Palette(), pal) << "not released with the pass";
    ASSERT_TRUE(pass.Create());
    Frame(true);
    EXPECT_EQ(Read(pass.PalettisedTarget(), RESOURCE_STATE_RENDER_TARGET), once);

    RetroPass early;
    early.SetPalette(pal);
    ASSERT_TRUE(early.Create());
    Frame(true, &early);
    EXPECT_EQ(Read(early.PalettisedTarget(), RESOURCE_STATE_RENDER_TARGET), once);
    early.Destroy();
}

} // namespace
