/* Threads: a second thread (the game's preload thread) loads textures, buffers and DDS
 * files, makes shaders, pipelines and descriptor sets, waits for its tokens and for the
 * queue to go idle, while the main thread records and presents 50 frames with two in
 * flight. Validation stays clean, and what the second thread made draws on the main one.
 * A ThreadSanitizer build of this test watches the kit's locks. */
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <atomic>
#include <thread>

#include "platform/forge/internal.h"
#include "tests/platform/forge/kit_fixture.h"
#include "tools/mkdds/ddswrite.h"

namespace {

constexpr uint32_t kFrames = 50;
constexpr uint32_t kSize = 64;

/* What one round of the preload thread makes. */
struct Made {
    Texture *texture = nullptr;
    Texture *dds = nullptr;
    Buffer *buffer = nullptr;
    Sampler *sampler = nullptr;
    Shader *shader = nullptr;
    RootSignature *rootSignature = nullptr;
    DescriptorSet *set = nullptr;
    Pipeline *pipeline = nullptr;
};

class KitThreads : public KitTest {
protected:
    Shader *Load(const char *vert, const char *frag)
    {
        return KitLoadShader(renderer, vert, frag);
    }
    Pipeline *MakePipeline(Shader *shader, RootSignature *rs, Format format)
    {
        PipelineDesc d{};
        d.mType = PIPELINE_TYPE_GRAPHICS;
        d.pName = "threads";
        GraphicsPipelineDesc &g = d.mGraphicsDesc;
        g.pShaderProgram = shader;
        g.pRootSignature = rs;
        g.pColorFormats = &format;
        g.mRenderTargetCount = 1;
        g.mSampleCount = 1;
        g.mPrimitiveTopo = PRIMITIVE_TOPO_TRI_LIST;
        Pipeline *p = nullptr;
        addPipeline(renderer, &d, &p);
        return p;
    }

    /* One round of the preload thread; every wait is its own. */
    Made MakeRound(uint32_t round, const std::string &ddsPath)
    {
        Made m;
        TextureDesc td{};
        td.mWidth = td.mHeight = kSize;
        td.mFormat = Format::R8G8B8A8_UNORM;
        td.mDescriptors = DESCRIPTOR_TYPE_TEXTURE;
        td.pName = "preload texture";
        TextureLoadDesc tl{};
        tl.ppTexture = &m.texture;
        tl.pDesc = &td;
        addResource(&tl, nullptr);
        TextureUpdateDesc up{};
        up.pTexture = m.texture;
        beginUpdateResource(&up);
        for (uint32_t y = 0; y < kSize; ++y)
            for (uint32_t x = 0; x < kSize; ++x) {
                uint8_t *p = up.pMappedData + y * up.mDstRowStride + x * 4;
                p[0] = static_cast<uint8_t>(round * 10);
                p[1] = 200;
                p[2] = static_cast<uint8_t>(x * 4);
                p[3] = 255;
            }
        SyncToken token = 0;
        endUpdateResource(&up, &token);

        TextureLoadDesc dl{};
        dl.ppTexture = &m.dds;
        dl.pFileName = ddsPath.c_str();
        dl.mContainer = TEXTURE_CONTAINER_DDS;
        SyncToken ddsToken = 0;
        addResource(&dl, &ddsToken);

        std::vector<uint8_t> bytes(4096, static_cast<uint8_t>(round));
        BufferLoadDesc bl{};
        bl.ppBuffer = &m.buffer;
        bl.pData = bytes.data();
        bl.mDesc.mSize = bytes.size();
        bl.mDesc.mDescriptors = DESCRIPTOR_TYPE_BUFFER;
        bl.mDesc.mMemoryUsage = RESOURCE_MEMORY_USAGE_GPU_ONLY;
        SyncToken bufferToken = 0;
        addResource(&bl, &bufferToken);

        SamplerDesc sd{};
        sd.mAddressU = sd.mAddressV = sd.mAddressW = ADDRESS_MODE_CLAMP_TO_EDGE;
        addSampler(renderer, &sd, &m.sampler);
        m.shader = Load("fullscreen.vert", "sample.frag");
        if (m.shader && m.sampler) {
            const char *name = "sampler0";
            RootSignatureDesc rd{};
            rd.ppShaders = &m.shader;
            rd.mShaderCount = 1;
            rd.ppStaticSamplerNames = &name;
            rd.ppStaticSamplers = &m.sampler;
            rd.mStaticSamplerCount = 1;
            addRootSignature(renderer, &rd, &m.rootSignature);
        }
        if (m.rootSignature) {
            DescriptorSetDesc dd{m.rootSignature, DESCRIPTOR_UPDATE_FREQ_NONE, 3};
            addDescriptorSet(renderer, &dd, &m.set);
            m.pipeline = MakePipeline(m.shader, m.rootSignature, Format::R8G8B8A8_UNORM);
        }
        waitForToken(&token);
        waitForToken(&ddsToken);
        waitForToken(&bufferToken);
        if (m.set) {
            for (uint32_t i = 0; i < 3; ++i) {
                DescriptorData d{};
                d.pName = "texture0";
                d.ppTextures = i == 1 && m.dds ? &m.dds : &m.texture;
                updateDescriptorSet(renderer, i, m.set, 1, &d);
            }
        }
        /* As the level set-up does on the preload thread. */
        waitQueueIdle(queue);
        return m;
    }

    void Remove(Made &m)
    {
        removePipeline(renderer, m.pipeline);
        removeDescriptorSet(renderer, m.set);
        removeRootSignature(renderer, m.rootSignature);
        removeShader(renderer, m.shader);
        removeSampler(renderer, m.sampler);
        removeResource(m.buffer);
        removeResource(m.dds);
        removeResource(m.texture);
        m = Made{};
    }
};

TEST_F(KitThreads, APreloadThreadCreatesWhileTheMainThreadPresents)
{
    /* A DDS file for the preload thread to load each round. */
    std::string ddsPath = path("TB01_sky.DDS");
    {
        DdsWriteOptions o;
        o.format = DdsFormat::BC1;
        o.header = DdsHeader::Legacy;
        std::string file, error;
        ASSERT_TRUE(DDSWRITE_Build(DDSWRITE_Pattern("gradient", 32, 32, 1, 1), o, &file, nullptr, &error)) << error;
        FILE *f = fopen(ddsPath.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(file.data(), 1, file.size(), f);
        fclose(f);
    }

    /* The main thread's objects: an offscreen swap chain and a one-colour pass. */
    SwapChainDesc scd{};
    scd.ppPresentQueues = &queue;
    scd.mPresentQueueCount = 1;
    scd.mImageCount = 2;
    scd.mWidth = scd.mHeight = kSize;
    scd.mColorFormat = getRecommendedSwapchainFormat(false, false);
    scd.mEnableVsync = true;
    scd.mSampleCount = 1;
    SwapChain *swapChain = nullptr;
    addSwapChain(renderer, &scd, &swapChain);
    ASSERT_NE(swapChain, nullptr);
    Shader *colourShader = Load("fullscreen.vert", "colour.frag");
    ASSERT_NE(colourShader, nullptr);
    RootSignatureDesc rd{};
    rd.ppShaders = &colourShader;
    rd.mShaderCount = 1;
    RootSignature *colourRoot = nullptr;
    addRootSignature(renderer, &rd, &colourRoot);
    ASSERT_NE(colourRoot, nullptr);
    Pipeline *colourPipeline = MakePipeline(colourShader, colourRoot, swapChain->mFormat);
    ASSERT_NE(colourPipeline, nullptr);
    const float colour[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    Buffer *colourBuffer = nullptr;
    BufferLoadDesc bl{};
    bl.ppBuffer = &colourBuffer;
    bl.pData = colour;
    bl.mDesc.mSize = sizeof colour;
    bl.mDesc.mDescriptors = DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    bl.mDesc.mMemoryUsage = RESOURCE_MEMORY_USAGE_GPU_ONLY;
    SyncToken token = 0;
    addResource(&bl, &token);
    waitForToken(&token);
    DescriptorSetDesc dd{colourRoot, DESCRIPTOR_UPDATE_FREQ_NONE, 1};
    DescriptorSet *colourSet = nullptr;
    addDescriptorSet(renderer, &dd, &colourSet);
    ASSERT_NE(colourSet, nullptr);
    DescriptorData data{};
    data.pName = "Colour";
    data.ppBuffers = &colourBuffer;
    updateDescriptorSet(renderer, 0, colourSet, 1, &data);

    struct FrameContext {
        CmdPool *pool = nullptr;
        Cmd *cmd = nullptr;
        Semaphore *acquired = nullptr;
        Semaphore *rendered = nullptr;
        Fence *fence = nullptr;
    } frames[2];
    for (FrameContext &f : frames) {
        CmdPoolDesc pd{queue, false};
        addCmdPool(renderer, &pd, &f.pool);
        CmdDesc cd{f.pool, false, "main frame"};
        addCmd(renderer, &cd, &f.cmd);
        addSemaphore(renderer, &f.acquired);
        addSemaphore(renderer, &f.rendered);
        addFence(renderer, &f.fence);
    }

    /* The preload thread: rounds until the main thread is done (at least three); the last
     * round's objects are kept for the main thread to draw with. */
    std::atomic<bool> mainDone{false};
    std::atomic<uint32_t> rounds{0};
    Made kept;
    uint32_t incomplete = 0;
    std::thread preload([&] {
        for (uint32_t round = 0;; ++round) {
            Made m = MakeRound(round, ddsPath);
            bool complete = m.texture && m.dds && m.buffer && m.set && m.pipeline;
            incomplete += !complete;
            rounds++;
            if (mainDone && round >= 2) {
                kept = m;
                return;
            }
            Remove(m);
        }
    });

    uint32_t presented = 0;
    for (uint32_t frame = 0; frame < kFrames; ++frame) {
        FrameContext &f = frames[frame % 2];
        FenceStatus status;
        getFenceStatus(renderer, f.fence, &status);
        if (status == FENCE_STATUS_INCOMPLETE)
            waitForFences(renderer, 1, &f.fence);
        uint32_t image = UINT32_MAX;
        acquireNextImage(renderer, swapChain, f.acquired, nullptr, &image);
        ASSERT_NE(image, UINT32_MAX);
        RenderTarget *rt = swapChain->ppRenderTargets[image];
        resetCmdPool(renderer, f.pool);
        beginCmd(f.cmd);
        RenderTargetBarrier toTarget{rt, RESOURCE_STATE_PRESENT, RESOURCE_STATE_RENDER_TARGET, false, 0, 0};
        cmdResourceBarrier(f.cmd, 0, nullptr, 0, nullptr, 1, &toTarget);
        BindRenderTargetsDesc bind{};
        bind.mRenderTargetCount = 1;
        bind.mRenderTargets[0].pRenderTarget = rt;
        bind.mRenderTargets[0].mLoadAction = LOAD_ACTION_CLEAR;
        cmdBindRenderTargets(f.cmd, &bind);
        cmdSetViewport(f.cmd, 0, 0, kSize, kSize, 0, 1);
        cmdSetScissor(f.cmd, 0, 0, kSize, kSize);
        cmdBindPipeline(f.cmd, colourPipeline);
        cmdBindDescriptorSet(f.cmd, 0, colourSet);
        cmdDraw(f.cmd, 3, 0);
        cmdBindRenderTargets(f.cmd, nullptr);
        RenderTargetBarrier toPresent{rt, RESOURCE_STATE_RENDER_TARGET, RESOURCE_STATE_PRESENT, false, 0, 0};
        cmdResourceBarrier(f.cmd, 0, nullptr, 0, nullptr, 1, &toPresent);
        endCmd(f.cmd);
        QueueSubmitDesc sd{};
        sd.ppCmds = &f.cmd;
        sd.mCmdCount = 1;
        sd.ppWaitSemaphores = &f.acquired;
        sd.mWaitSemaphoreCount = 1;
        sd.ppSignalSemaphores = &f.rendered;
        sd.mSignalSemaphoreCount = 1;
        sd.pSignalFence = f.fence;
        queueSubmit(queue, &sd);
        QueuePresentDesc pd{};
        pd.pSwapChain = swapChain;
        pd.ppWaitSemaphores = &f.rendered;
        pd.mWaitSemaphoreCount = 1;
        pd.mIndex = image;
        presented += queuePresent(queue, &pd) == PRESENT_STATUS_SUCCESS;
    }
    mainDone = true;
    preload.join();
    waitQueueIdle(queue);
    EXPECT_EQ(presented, kFrames);
    EXPECT_GE(rounds.load(), 3u);
    EXPECT_EQ(incomplete, 0u);
    /* Nothing went wrong on either thread (the full-screen triangle's unused uv is only a
     * performance note); the fixture checks validation errors at tear-down. */
    for (const std::string &line : KitTestLog())
        EXPECT_NE(line.find("Performance Warning"), std::string::npos) << line;

    /* The last presented image is the main pass's colour. */
    std::vector<uint8_t> back;
    ASSERT_TRUE(readbackRenderTarget(renderer, swapChain->ppRenderTargets[(kFrames - 1) % 2], RESOURCE_STATE_PRESENT,
                                     &back, 0));
    ASSERT_EQ(back.size(), kSize * kSize * 4u);
    EXPECT_EQ(back[0], 0);
    EXPECT_EQ(back[1], 255);
    EXPECT_EQ(back[2], 0);

    /* What the preload thread made draws here: its texture lands texel for texel. */
    ASSERT_NE(kept.pipeline, nullptr);
    RenderTargetDesc td{};
    td.pName = "threads target";
    td.mWidth = td.mHeight = kSize;
    td.mSampleCount = 1;
    td.mFormat = Format::R8G8B8A8_UNORM;
    td.mStartState = RESOURCE_STATE_RENDER_TARGET;
    td.mDescriptors = DESCRIPTOR_TYPE_TEXTURE;
    RenderTarget *target = nullptr;
    addRenderTarget(renderer, &td, &target);
    ASSERT_NE(target, nullptr);
    FrameContext &f = frames[0];
    waitForFences(renderer, 1, &f.fence);
    resetCmdPool(renderer, f.pool);
    beginCmd(f.cmd);
    BindRenderTargetsDesc bind{};
    bind.mRenderTargetCount = 1;
    bind.mRenderTargets[0].pRenderTarget = target;
    bind.mRenderTargets[0].mLoadAction = LOAD_ACTION_CLEAR;
    cmdBindRenderTargets(f.cmd, &bind);
    cmdSetViewport(f.cmd, 0, 0, kSize, kSize, 0, 1);
    cmdSetScissor(f.cmd, 0, 0, kSize, kSize);
    cmdBindPipeline(f.cmd, kept.pipeline);
    cmdBindDescriptorSet(f.cmd, 2, kept.set);
    cmdDraw(f.cmd, 3, 0);
    cmdBindRenderTargets(f.cmd, nullptr);
    endCmd(f.cmd);
    QueueSubmitDesc sd{};
    sd.ppCmds = &f.cmd;
    sd.mCmdCount = 1;
    sd.pSignalFence = f.fence;
    queueSubmit(queue, &sd);
    waitForFences(renderer, 1, &f.fence);
    ASSERT_TRUE(readbackRenderTarget(renderer, target, RESOURCE_STATE_RENDER_TARGET, &back, 0));
    uint32_t round = rounds.load() - 1;
    for (uint32_t x : {0u, 17u, 63u}) {
        const uint8_t *p = &back[(5 * kSize + x) * 4];
        EXPECT_EQ(p[0], static_cast<uint8_t>(round * 10)) << x;
        EXPECT_EQ(p[1], 200) << x;
        EXPECT_EQ(p[2], x * 4) << x;
    }

    removeRenderTarget(renderer, target);
    Remove(kept);
    for (FrameContext &fc : frames) {
        removeFence(renderer, fc.fence);
        removeSemaphore(renderer, fc.rendered);
        removeSemaphore(renderer, fc.acquired);
        removeCmd(renderer, fc.cmd);
        removeCmdPool(renderer, fc.pool);
    }
    removeDescriptorSet(renderer, colourSet);
    removeResource(colourBuffer);
    removePipeline(renderer, colourPipeline);
    removeRootSignature(renderer, colourRoot);
    removeShader(renderer, colourShader);
    removeSwapChain(renderer, swapChain);
}

} // namespace
