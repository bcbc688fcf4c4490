/*
 * pass_test_support.h -- what the full-screen passes' tests share: a render context on
 * the Vulkan device (offscreen, validation on) whose shader folder holds the game's
 * programs and the tests' own, a synthetic scene ("test_scene.frag": floor, back wall and
 * a box, traced per pixel) drawn into the main colour and depth targets, readbacks, and
 * golden pictures compared at a tolerance (TARQ_UPDATE_GOLDEN=1 rewrites them; look at
 * the new picture before committing it).
 */
#pragma once

#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/forge/kit.h"
#include "platform/forge/kit_testutil.h"
#include "render/frameconst.h"
#include "render/render_context.h"
#include "tests/render/render_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

class PassGpuTest : public TempDirTest, protected RenderTestGameFolder {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        BeginGameFolder();
        LayShaderFolder();
        BeginGpuChecks();
        g_renderContext = &ctx;
    }
    void TearDown() override
    {
        DestroyScene();
        ctx.Shutdown();
        g_renderContext = nullptr;
        EndGpuChecks();
        TempDirTest::TearDown();
    }

    /* The game folder's gdata with a shader folder of links to the game's programs and
     * the tests' own. */
    void LayShaderFolder()
    {
        namespace fs = std::filesystem;
        std::string shaders = path("gdata/shaders");
        fs::create_directories(shaders);
        for (const std::string &from : {gdata + "/shaders", std::string(RENDER_TEST_SHADER_DIR)})
            for (const fs::directory_entry &e : fs::directory_iterator(from))
                fs::create_symlink(e.path(), shaders + "/" + e.path().filename().string());
        gdata = path("gdata");
        BeginFiles();
    }

    /* The context at w x h with the scene's pipeline for its sample count. */
    void Start(uint32_t w, uint32_t h, uint32_t samples)
    {
        WindowHandle none{};
        ASSERT_TRUE(ctx.Init(none, w, h, 2, samples, true));
        FrameViewport vp = {0, 0, (int32_t)w, (int32_t)h};
        RendererProjection(projection, 60.0f * 3.14159265f / 180.0f, vp);
        /* The inverse of that projection (Q[2][2] = 0, Q[3][2] = 1). */
        memset(inverse, 0, sizeof inverse);
        inverse[0] = 1.0f / projection[0];
        inverse[5] = 1.0f / projection[5];
        inverse[14] = 1.0f;
        inverse[11] = 1.0f / projection[14];
        inverse[15] = -projection[10] / projection[14];
        MakeScene();
    }

    void MakeScene()
    {
        Renderer *r = ctx.renderer;
        ShaderLoadDesc sl{};
        sl.mStages[SHADER_STAGE_VERT].pFileName = "fullscreen.vert";
        sl.mStages[SHADER_STAGE_FRAG].pFileName = "test_scene.frag";
        addShader(r, &sl, &sceneShader);
        ASSERT_NE(sceneShader, nullptr);
        RootSignatureDesc rs{};
        rs.ppShaders = &sceneShader;
        rs.mShaderCount = 1;
        addRootSignature(r, &rs, &sceneRoot);
        ASSERT_NE(sceneRoot, nullptr);
        DepthStateDesc depth{};
        depth.mDepthTest = true;
        depth.mDepthWrite = true;
        depth.mDepthFunc = CMP_ALWAYS;
        Format colour = ctx.mainTarget->mFormat;
        PipelineDesc pd{};
        pd.mType = PIPELINE_TYPE_GRAPHICS;
        pd.pName = "test scene";
        pd.mGraphicsDesc.pShaderProgram = sceneShader;
        pd.mGraphicsDesc.pRootSignature = sceneRoot;
        pd.mGraphicsDesc.pDepthState = &depth;
        pd.mGraphicsDesc.pColorFormats = &colour;
        pd.mGraphicsDesc.mRenderTargetCount = 1;
        pd.mGraphicsDesc.mSampleCount = ctx.mainTarget->mSampleCount;
        pd.mGraphicsDesc.mDepthStencilFormat = ctx.depthTarget->mFormat;
        pd.mGraphicsDesc.mPrimitiveTopo = PRIMITIVE_TOPO_TRI_LIST;
        addPipeline(r, &pd, &scenePipeline);
        ASSERT_NE(scenePipeline, nullptr);
        DescriptorSetDesc sd{sceneRoot, DESCRIPTOR_UPDATE_FREQ_NONE, 1};
        addDescriptorSet(r, &sd, &sceneSet);
        ASSERT_NE(sceneSet, nullptr);
        const float params[4] = {projection[0], projection[5], projection[10], projection[14]};
        BufferLoadDesc load{};
        load.ppBuffer = &sceneBuffer;
        load.pData = params;
        load.mDesc.mSize = sizeof params;
        load.mDesc.mMemoryUsage = RESOURCE_MEMORY_USAGE_CPU_TO_GPU;
        load.mDesc.mDescriptors = DESCRIPTOR_TYPE_UNIFORM_BUFFER;
        load.mDesc.pName = "SceneParams";
        SyncToken token = 0;
        addResource(&load, &token);
        waitForToken(&token);
        ASSERT_NE(sceneBuffer, nullptr);
        DescriptorData d{};
        d.pName = "SceneParams";
        d.ppBuffers = &sceneBuffer;
        updateDescriptorSet(r, 0, sceneSet, 1, &d);
    }
    void DestroyScene()
    {
        if (!ctx.renderer)
            return;
        if (sceneBuffer)
            removeResource(sceneBuffer);
        removeDescriptorSet(ctx.renderer, sceneSet);
        removePipeline(ctx.renderer, scenePipeline);
        removeRootSignature(ctx.renderer, sceneRoot);
        removeShader(ctx.renderer, sceneShader);
        sceneBuffer = nullptr;
        sceneSet = nullptr;
        scenePipeline = nullptr;
        sceneRoot = nullptr;
        sceneShader = nullptr;
    }
    /* The scene into the main colour and depth targets (left in render-target and
     * depth-write state), over the whole targets or a top-left w x h corner of them. */
    void DrawScene(Cmd *cmd, uint32_t w = 0, uint32_t h = 0)
    {
        BindRenderTargetsDesc bind{};
        bind.mRenderTargetCount = 1;
        bind.mRenderTargets[0].pRenderTarget = ctx.mainTarget;
        bind.mRenderTargets[0].mLoadAction = LOAD_ACTION_CLEAR;
        bind.mDepthStencil.pDepthStencil = ctx.depthTarget;
        bind.mDepthStencil.mLoadAction = LOAD_ACTION_CLEAR;
        bind.mDepthStencil.mLoadActionStencil = LOAD_ACTION_CLEAR;
        cmdBindRenderTargets(cmd, &bind);
        if (w && h)
            cmdSetViewport(cmd, 0.0f, 0.0f, (float)w, (float)h, 0.0f, 1.0f);
        cmdBindPipeline(cmd, scenePipeline);
        cmdBindDescriptorSet(cmd, 0, sceneSet);
        cmdDraw(cmd, 3, 0);
        cmdBindRenderTargets(cmd, nullptr);
    }
    /* The view depth the scene shader traces at the centre of pixel (x, y) of a
     * w x h image covering the main target. */
    float SceneZ(float u, float v) const
    {
        float nx = u * 2.0f - 1.0f, ny = 1.0f - v * 2.0f;
        float dx = nx / projection[0], dy = ny / projection[5];
        float z = 8.0f;
        if (dy < 0.0f && -1.0f / dy < z)
            z = -1.0f / dy;
        const float lo[3] = {-1.0f, -1.0f, 3.0f}, hi[3] = {1.0f, 0.5f, 4.5f};
        const float dir[3] = {dx, dy, 1.0f};
        float enter = -1e30f, leave = 1e30f;
        for (int k = 0; k < 3; k++) {
            float t0 = lo[k] / dir[k], t1 = hi[k] / dir[k];
            enter = fmaxf(enter, fminf(t0, t1));
            leave = fminf(leave, fmaxf(t0, t1));
        }
        if (enter <= leave && enter > 0.0f && enter < z)
            z = enter;
        return z;
    }

    std::vector<uint8_t> Read(RenderTarget *target, ResourceState state, uint32_t mip = 0)
    {
        waitQueueIdle(ctx.queue);
        std::vector<uint8_t> out;
        EXPECT_TRUE(readbackRenderTarget(ctx.renderer, target, state, &out, mip));
        return out;
    }
    static std::vector<float> AsFloats(const std::vector<uint8_t> &bytes)
    {
        std::vector<float> f(bytes.size() / 4);
        memcpy(f.data(), bytes.data(), f.size() * 4);
        return f;
    }
    /* Writes the picture beside the test's build folder, for a look. */
    static void Dump(const char *name, uint32_t w, uint32_t h, const std::vector<uint8_t> &rgba)
    {
        std::string png = std::string(RENDER_TEST_OUTPUT_DIR) + "/" + name + ".png";
        EXPECT_TRUE(kitWritePng(png.c_str(), w, h, rgba.data())) << png;
    }
    /* Grey picture of linear depth (0 .. 8 view units to white .. black). */
    static std::vector<uint8_t> DepthPicture(const std::vector<float> &z)
    {
        std::vector<uint8_t> rgba(z.size() * 4);
        for (size_t i = 0; i < z.size(); i++) {
            float g = 1.0f - fminf(fmaxf(z[i] / 8.0f, 0.0f), 1.0f);
            rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = (uint8_t)(g * 255.0f + 0.5f);
            rgba[i * 4 + 3] = 255;
        }
        return rgba;
    }
    /* Compares with golden/<name>.png at a per-channel tolerance over at most maxFraction
     * of the pixels; TARQ_UPDATE_GOLDEN=1 rewrites the golden instead. */
    void ExpectGolden(const char *name, uint32_t w, uint32_t h, const std::vector<uint8_t> &rgba, uint32_t tolerance,
                      double maxFraction)
    {
        Dump(name, w, h, rgba);
        std::string golden = std::string(RENDER_TEST_GOLDEN_DIR) + "/" + name + ".png";
        if (getenv("TARQ_UPDATE_GOLDEN")) {
            std::filesystem::create_directories(RENDER_TEST_GOLDEN_DIR);
            EXPECT_TRUE(kitWritePng(golden.c_str(), w, h, rgba.data())) << golden;
            return;
        }
        int gw = 0, gh = 0, n = 0;
        stbi_uc *pixels = stbi_load(golden.c_str(), &gw, &gh, &n, 4);
        ASSERT_NE(pixels, nullptr) << golden << " is missing";
        std::vector<uint8_t> expected(pixels, pixels + (size_t)gw * gh * 4);
        stbi_image_free(pixels);
        ASSERT_EQ((uint32_t)gw, w) << golden;
        ASSERT_EQ((uint32_t)gh, h) << golden;
        std::string prefix = std::string(RENDER_TEST_OUTPUT_DIR) + "/" + name;
        KitImageCompare c = kitCompareImages(rgba, expected, w, h, tolerance, maxFraction, prefix.c_str());
        EXPECT_TRUE(c.match) << name << ": " << c.message;
    }

    KelvoRenderContext ctx;
    float projection[16] = {};
    float inverse[16] = {};
    Shader *sceneShader = nullptr;
    RootSignature *sceneRoot = nullptr;
    Pipeline *scenePipeline = nullptr;
    DescriptorSet *sceneSet = nullptr;
    Buffer *sceneBuffer = nullptr;
};
