/*
 * test_ssao.cpp -- the ambient-occlusion pass: target sizes, the scaled viewport, the
 * two constant blocks' packing and the depth shader's choice (a sample count without a
 * shader refused); and on the Vulkan device (validation on) each stage over a synthetic
 * scene: the linear depth against the traced depth, every chain level against the rule
 * that makes it from the level above, the raw and the blurred occlusion against goldens
 * and against where occlusion must and must not gather, and the targets' rest states.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/ssao.h"
#include "tests/render/pass_test_support.h"

namespace {

TEST(SSAOMaths, TargetsAreTheMainSizeOrHalfOfItAndTheChainHasFiveLevelsWhereItCan)
{
    struct Case {
        uint32_t w, h;
        bool full;
        uint32_t tw, th, mips;
    } const cases[] = {
        {1920, 1080, true, 1920, 1080, 5},
        {1920, 1080, false, 960, 540, 5},
        {1279, 719, false, 639, 359, 5}, /* odd sizes round down */
        {20, 12, false, 10, 6, 4},        /* 10 x 6 halves only three times */
        {1, 1, true, 1, 1, 1},
    };
    for (const Case &c : cases) {
        uint32_t w = 0, h = 0;
        SSAOTargetSize(c.w, c.h, c.full, &w, &h);
        EXPECT_EQ(w, c.tw) << c.w << "x" << c.h << " full " << c.full;
        EXPECT_EQ(h, c.th) << c.w << "x" << c.h << " full " << c.full;
        EXPECT_EQ(SSAOChainMips(w, h), c.mips) << w << "x" << h;
    }
}

TEST(SSAOMaths, TheViewportIsHalvedAndThenTruncated)
{
    struct Case {
        int32_t in[4];
        bool full;
        int32_t out[4];
    } const cases[] = {
        {{0, 60, 1920, 960}, true, {0, 60, 1920, 960}},
        {{0, 60, 1920, 960}, false, {0, 30, 960, 480}},
        {{3, 7, 1279, 719}, false, {1, 3, 639, 359}},
    };
    for (const Case &c : cases) {
        SSAOCamera cam{};
        cam.x = c.in[0];
        cam.y = c.in[1];
        cam.width = c.in[2];
        cam.height = c.in[3];
        int32_t out[4];
        SSAOScaledViewport(cam, c.full, out);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(out[i], c.out[i]) << "value " << i << " full " << c.full;
    }
}

TEST(SSAOMaths, TheConstantBlocksCarryTheirFieldsInOrder)
{
    SSAOCamera cam{};
    cam.x = 3;
    cam.y = 7;
    cam.width = 1279;
    cam.height = 719;
    for (int i = 0; i < 16; i++) {
        cam.projection[i] = 100.0f + (float)i; /* P[c][r] = 100 + 4c + r */
        cam.inverseProjection[i] = (float)i;   /* Q[c][r] = 4c + r */
    }
    cam.projection[0] = 2.0f;
    cam.projection[5] = 3.0f;

    float z[4];
    SSAOPackDepthToZParams(cam, z);
    EXPECT_EQ(z[0], 14.0f) << "Q[3][2]";
    EXPECT_EQ(z[1], 11.0f) << "Q[2][3]";
    EXPECT_EQ(z[2], 15.0f) << "Q[3][3]";
    EXPECT_EQ(z[3], 0.0f);

    float p[SSAO_PARAMS_FLOATS];
    SSAOPackParams(cam, false, 640, 360, p);
    const float want[SSAO_PARAMS_FLOATS] = {
        0.0f, 5.0f,                      /* Q[0][0], Q[1][1] */
        1.0f / 640.0f, 1.0f / 360.0f,    /* the chain */
        1.0f, 3.0f,                      /* the viewport's origin, halved and truncated */
        1.0f / 639.0f, 1.0f / 359.0f,    /* its size, halved and truncated */
        std::min(0.5f * 2.0f * 639.0f, 0.5f * 3.0f * 359.0f),
        SSAO_K0_RADIUS, SSAO_K1_BIAS, SSAO_K2_EPSILON, SSAO_K4_INTENSITY, SSAO_K5_CONTRAST,
        0.0f,                            /* sin^2 of a zero rotation */
    };
    for (int i = 0; i < SSAO_PARAMS_FLOATS; i++)
        EXPECT_FLOAT_EQ(p[i], want[i]) << "field " << i;
    EXPECT_EQ(sizeof p, (size_t)SSAO_PARAMS_SIZE);
}

TEST(SSAOMaths, TheDepthShaderFollowsTheSampleCountAndRefusesCountsWithoutOne)
{
    CaptureLogs();
    const uint32_t counts[] = {1, 2, 4, 8, 16};
    for (uint32_t n : counts) {
        EXPECT_EQ(std::string(SSAOPass::DepthToZShaderName(n, true)),
                  "ssao_depth_to_z_" + std::to_string(n) + ".frag");
        EXPECT_EQ(std::string(SSAOPass::DepthToZShaderName(n, false)),
                  "ssao_depth_to_z_" + std::to_string(n) + "_half.frag");
    }
    for (uint32_t n : {0u, 3u, 6u, 32u})
        EXPECT_EQ(SSAOPass::DepthToZShaderName(n, true), nullptr) << n;
    EXPECT_EQ(CountLog("no depth shader", VX_LOG_ERROR), 4);
    ReleaseLogs();
}

class SSAOGpu : public PassGpuTest {
protected:
    void TearDown() override
    {
        pass.Destroy();
        PassGpuTest::TearDown();
    }
    SSAOCamera Camera() const
    {
        SSAOCamera cam{};
        cam.width = (int32_t)ctx.mainTarget->mWidth;
        cam.height = (int32_t)ctx.mainTarget->mHeight;
        memcpy(cam.projection, projection, sizeof projection);
        memcpy(cam.inverseProjection, inverse, sizeof inverse);
        return cam;
    }
    /* Scene, depth to Z, minify and sample in one frame; the blur in the next, so the raw
     * occlusion can be read in between. */
    void RunUpToSample()
    {
        ctx.BeginFrame();
        Cmd *cmd = ctx.CurrentFrame().cmd;
        DrawScene(cmd);
        pass.DepthToZ(cmd, Camera());
        pass.MinifyZ(cmd);
        pass.SampleAO(cmd, Camera());
        ctx.EndFrame();
    }
    void RunBlur()
    {
        ctx.BeginFrame();
        pass.Blur(ctx.CurrentFrame().cmd);
        ctx.EndFrame();
    }
    /* Occlusion (red) of the AO picture at a point given in the main target's [0,1]. */
    static float AOAt(const std::vector<uint8_t> &rgba, uint32_t w, uint32_t h, float u, float v)
    {
        uint32_t x = (uint32_t)(u * (float)w), y = (uint32_t)(v * (float)h);
        return rgba[(y * w + x) * 4] / 255.0f;
    }
    static std::vector<uint8_t> RedAsGrey(std::vector<uint8_t> rgba)
    {
        for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
            rgba[i + 1] = rgba[i + 2] = rgba[i];
            rgba[i + 3] = 255;
        }
        return rgba;
    }

    SSAOPass pass;
};

TEST_F(SSAOGpu, EachStageOfTheSyntheticSceneIsWhatItShouldBe)
{
    const uint32_t W = 128, H = 96;
    struct Case {
        uint32_t samples;
        bool full;
        const char *name;
    } const cases[] = {{1, true, "full"}, {1, false, "half"}, {4, true, "full"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " x" + std::to_string(c.samples));
        Start(W, H, c.samples);
        ASSERT_TRUE(pass.Create(c.full));
        EXPECT_STREQ(pass.DepthToZShader(), SSAOPass::DepthToZShaderName(c.samples, c.full));
        uint32_t cw = 0, ch = 0;
        SSAOTargetSize(W, H, c.full, &cw, &ch);
        RenderTarget *chain = pass.LinearDepthChain();
        ASSERT_EQ(chain->mWidth, cw);
        ASSERT_EQ(chain->mHeight, ch);
        ASSERT_EQ(chain->mMipLevels, 5u);
        for (int i = 0; i < 2; i++) {
            EXPECT_EQ(pass.AOTarget(i)->mWidth, cw);
            EXPECT_EQ(pass.AOTarget(i)->mHeight, ch);
        }
        RunUpToSample();

        /* Level 0: the traced depth at the pixel the depth step reads (the top-left
         * texel of each 2x2 block at half resolution). */
        std::vector<float> z0 = AsFloats(Read(chain, RESOURCE_STATE_SHADER_RESOURCE, 0));
        ASSERT_EQ(z0.size(), (size_t)cw * ch);
        uint32_t step = c.full ? 1 : 2, off = 0;
        for (uint32_t y = 0; y < ch; y++)
            for (uint32_t x = 0; x < cw; x++) {
                float want = SceneZ(((float)(x * step) + 0.5f) / W, ((float)(y * step) + 0.5f) / H);
                if (fabsf(z0[y * cw + x] - want) > 1e-3f * want)
                    off++;
            }
        EXPECT_LE(off, cw * ch / 100) << "pixels off the traced depth";
        /* Levels 1 to 4: each pixel is one texel of its 2x2 block above it. */
        std::vector<float> above = z0;
        uint32_t aw = cw, ah = ch;
        for (uint32_t level = 1; level < 5; level++) {
            uint32_t lw = std::max(1u, cw >> level), lh = std::max(1u, ch >> level);
            std::vector<float> z = AsFloats(Read(chain, RESOURCE_STATE_SHADER_RESOURCE, level));
            ASSERT_EQ(z.size(), (size_t)lw * lh) << "level " << level;
            for (uint32_t y = 0; y < lh; y++)
                for (uint32_t x = 0; x < lw; x++) {
                    uint32_t sx = std::min(aw - 1, 2 * x + (y & 1)), sy = std::min(ah - 1, 2 * y + (x & 1));
                    ASSERT_EQ(z[y * lw + x], above[sy * aw + sx]) << "level " << level << " at " << x << "," << y;
                }
            above = z;
            aw = lw;
            ah = lh;
            if (c.samples == 1 && c.full)
                Dump(("ssao_chain_" + std::to_string(level)).c_str(), lw, lh, DepthPicture(z));
        }

        /* Occlusion gathers in the box's crease with the floor, not on the open floor
         * or the flat wall; blurring keeps that and the picture. */
        std::vector<uint8_t> raw = Read(pass.AOTarget(0), RESOURCE_STATE_RENDER_TARGET);
        RunBlur();
        std::vector<uint8_t> blurred = Read(pass.AOTarget(0), RESOURCE_STATE_SHADER_RESOURCE);
        for (const std::vector<uint8_t> *ao : {&raw, &blurred}) {
            float crease = AOAt(*ao, cw, ch, 0.5f, 0.80f), floor = AOAt(*ao, cw, ch, 0.12f, 0.95f);
            float wall = AOAt(*ao, cw, ch, 0.5f, 0.1f);
            EXPECT_LT(crease, floor - 0.15f) << "crease " << crease << " floor " << floor;
            EXPECT_GT(wall, 0.9f);
        }
        if (c.samples == 1) {
            std::string suffix = c.full ? "_full" : "_half";
            Dump(("ssao_depth" + suffix).c_str(), cw, ch, DepthPicture(z0));
            ExpectGolden(("ssao_raw" + suffix).c_str(), cw, ch, RedAsGrey(raw), 8, 0.02);
            ExpectGolden(("ssao_blurred" + suffix).c_str(), cw, ch, RedAsGrey(blurred), 8, 0.02);
        }

        /* At rest: depth back in depth-write state (the next frame's scene draws into it),
         * the chain and both AO targets in shader-resource state; the debug view shows
         * target 0 over the post target. */
        ctx.BeginFrame();
        Cmd *cmd = ctx.CurrentFrame().cmd;
        DrawScene(cmd);
        BindRenderTargetsDesc bind{};
        bind.mRenderTargetCount = 1;
        bind.mRenderTargets[0].pRenderTarget = ctx.postTarget;
        bind.mRenderTargets[0].mLoadAction = LOAD_ACTION_CLEAR;
        cmdBindRenderTargets(cmd, &bind);
        pass.DrawDebug(cmd);
        cmdBindRenderTargets(cmd, nullptr);
        ctx.EndFrame();
        std::vector<uint8_t> debug = Read(ctx.postTarget, RESOURCE_STATE_RENDER_TARGET);
        EXPECT_LT(AOAt(debug, W, H, 0.5f, 0.80f), AOAt(debug, W, H, 0.12f, 0.95f) - 0.15f);
        EXPECT_EQ(debug[1], debug[0]) << "grey";

        pass.Destroy();
        DestroyScene();
        ctx.Shutdown();
    }
}

TEST_F(SSAOGpu, ATinyTargetGetsAShorterChainAndEveryStepStillRuns)
{
    Start(20, 12, 1);
    ASSERT_TRUE(pass.Create(false));
    EXPECT_EQ(pass.LinearDepthChain()->mMipLevels, 4u);
    RunUpToSample();
    RunBlur();
    EXPECT_EQ(Read(pass.LinearDepthChain(), RESOURCE_STATE_SHADER_RESOURCE, 3).size(), 4u) << "1 x 1 float";
    EXPECT_EQ(CountLog("mips"), 0) << "no level asked for that the kit cannot make";
}

TEST_F(SSAOGpu, ARebuildAtTheOtherResolutionLeavesNothingBehind)
{
    Start(64, 48, 1);
    ASSERT_TRUE(pass.Create(true));
    ASSERT_TRUE(pass.Create(false)); /* destroys the full-size build first */
    EXPECT_EQ(pass.LinearDepthChain()->mWidth, 32u);
    EXPECT_EQ(pass.DepthToZBuffers().size(), 2u);
    EXPECT_EQ(pass.ParamsBuffers().size(), 2u);
    pass.Destroy();
    EXPECT_FALSE(pass.IsCreated());
    EXPECT_EQ(pass.LinearDepthChain(), nullptr);
    pass.Destroy(); /* twice is harmless */
    /* Kit objects left over would be reported by the fixture's shutdown check. */
}

} // namespace
