/* The GPU profiler: named timestamp queries over frames in flight give averages without
 * the CPU waiting for them; misuse (queries outside a frame, too many, unbalanced) is
 * absorbed with one warning and keeps the pairs straight. */
#include <gtest/gtest.h>

#include <functional>

#include "platform/forge/internal.h"
#include "tests/platform/forge/kit_fixture.h"

namespace {

const char *const kPassNames[] = {"Depth Pre-Pass", "SSAO Depth to Z", "SSAO Minify Z", "SSAO Sample AO",
                                  "SSAO Blur",      "Main Geometry Pass", "Resolve",     "UI"};

class KitProfiler : public KitTest {
protected:
    struct FrameContext {
        CmdPool *pool = nullptr;
        Cmd *cmd = nullptr;
        Fence *fence = nullptr;
    };

    void SetUp() override
    {
        KitTest::SetUp();
        initGpuProfilers();
        profiler = addGpuProfiler(renderer, queue, "GPU Profiler");
        ASSERT_NE(profiler, PROFILE_TOKEN_INVALID);
        for (FrameContext &f : frames) {
            CmdPoolDesc pd{queue, false};
            addCmdPool(renderer, &pd, &f.pool);
            CmdDesc cd{f.pool, false, "frame"};
            addCmd(renderer, &cd, &f.cmd);
            addFence(renderer, &f.fence);
        }
        RenderTargetDesc rd{};
        rd.pName = "Main Render Target";
        rd.mWidth = 512;
        rd.mHeight = 512;
        rd.mSampleCount = 1;
        rd.mFormat = Format::R8G8B8A8_UNORM;
        rd.mStartState = RESOURCE_STATE_RENDER_TARGET;
        rd.mDescriptors = DESCRIPTOR_TYPE_TEXTURE;
        addRenderTarget(renderer, &rd, &target);
        ASSERT_NE(target, nullptr);
    }
    void TearDown() override
    {
        waitQueueIdle(queue);
        removeRenderTarget(renderer, target);
        for (FrameContext &f : frames) {
            removeFence(renderer, f.fence);
            removeCmd(renderer, f.cmd);
            removeCmdPool(renderer, f.pool);
        }
        removeGpuProfiler(profiler);
        exitGpuProfilers();
        KitTest::TearDown();
    }

    void Clear(Cmd *cmd)
    {
        BindRenderTargetsDesc bd{};
        bd.mRenderTargetCount = 1;
        bd.mRenderTargets[0].pRenderTarget = target;
        bd.mRenderTargets[0].mLoadAction = LOAD_ACTION_CLEAR;
        cmdBindRenderTargets(cmd, &bd);
        cmdBindRenderTargets(cmd, nullptr);
    }

    /* One frame of the render context's protocol: wait for this context's last fence,
     * reset, record the passes under their names, submit. */
    void Frame(const std::function<void(Cmd *)> &passes)
    {
        FrameContext &f = frames[frameIndex];
        FenceStatus status;
        getFenceStatus(renderer, f.fence, &status);
        if (status == FENCE_STATUS_INCOMPLETE)
            waitForFences(renderer, 1, &f.fence);
        for (const char *name : kPassNames)
            averages.push_back(getGpuProfileAvgTime(profiler, name));
        resetCmdPool(renderer, f.pool);
        beginCmd(f.cmd);
        cmdBeginGpuFrameProfile(f.cmd, profiler);
        passes(f.cmd);
        cmdEndGpuFrameProfile(f.cmd, profiler);
        endCmd(f.cmd);
        QueueSubmitDesc sd{};
        sd.ppCmds = &f.cmd;
        sd.mCmdCount = 1;
        sd.pSignalFence = f.fence;
        queueSubmit(queue, &sd);
        frameIndex = (frameIndex + 1) % 2;
    }

    void AllPasses(Cmd *cmd)
    {
        for (const char *name : kPassNames) {
            cmdBeginGpuTimestampQuery(cmd, profiler, name);
            Clear(cmd);
            cmdEndGpuTimestampQuery(cmd, profiler);
        }
    }

    ProfileToken profiler = PROFILE_TOKEN_INVALID;
    FrameContext frames[2];
    uint32_t frameIndex = 0;
    RenderTarget *target = nullptr;
    std::vector<float> averages;
};

TEST_F(KitProfiler, NamedQueriesAverageOverFramesInFlight)
{
    for (int i = 0; i < 3; ++i)
        Frame([this](Cmd *cmd) { AllPasses(cmd); });
    /* Read at the start of each frame: nothing is measured before the first one ends. */
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(averages[i], 0.0f) << kPassNames[i];
    for (float a : averages)
        EXPECT_GE(a, 0.0f);

    waitQueueIdle(queue);
    float total = 0;
    for (const char *name : kPassNames) {
        float ms = getGpuProfileAvgTime(profiler, name);
        EXPECT_GE(ms, 0.0f) << name;
        EXPECT_LT(ms, 10000.0f) << name;
        total += ms;
    }
    EXPECT_GT(total, 0.0f) << "eight 512x512 clears take some time";
    EXPECT_EQ(getGpuProfileAvgTime(profiler, "Never Queried"), 0.0f);
    EXPECT_EQ(getGpuProfileAvgTime(PROFILE_TOKEN_INVALID, "UI"), 0.0f);

    /* Many more frames than there are slots: the averages stay sane. */
    for (int i = 0; i < 12; ++i)
        Frame([this](Cmd *cmd) { AllPasses(cmd); });
    waitQueueIdle(queue);
    for (const char *name : kPassNames) {
        float ms = getGpuProfileAvgTime(profiler, name);
        EXPECT_GE(ms, 0.0f) << name;
        EXPECT_LT(ms, 10000.0f) << name;
    }
    EXPECT_EQ(KitTestLog().size(), 0u);
}

TEST_F(KitProfiler, NestedRepeatedAndUnbalancedQueries)
{
    for (int i = 0; i < 3; ++i)
        Frame([this](Cmd *cmd) {
            cmdBeginGpuTimestampQuery(cmd, profiler, "Main Geometry Pass");
            cmdBeginGpuTimestampQuery(cmd, profiler, "Resolve"); /* nested */
            Clear(cmd);
            cmdEndGpuTimestampQuery(cmd, profiler);
            cmdEndGpuTimestampQuery(cmd, profiler);
            cmdEndGpuTimestampQuery(cmd, profiler); /* one end too many: ignored */
            for (int k = 0; k < 70; ++k) {          /* more than a frame holds: one warning */
                cmdBeginGpuTimestampQuery(cmd, profiler, "SSAO Blur");
                cmdEndGpuTimestampQuery(cmd, profiler);
            }
            cmdBeginGpuTimestampQuery(cmd, profiler, "UI"); /* left open: closed by the frame's end */
            Clear(cmd);
        });
    waitQueueIdle(queue);
    EXPECT_GE(getGpuProfileAvgTime(profiler, "Main Geometry Pass"), getGpuProfileAvgTime(profiler, "Resolve"))
        << "the outer query holds the inner one";
    EXPECT_GE(getGpuProfileAvgTime(profiler, "SSAO Blur"), 0.0f);
    EXPECT_GE(getGpuProfileAvgTime(profiler, "UI"), 0.0f);
    EXPECT_EQ(KitTestLogCount("more than 64 queries"), 1);
    EXPECT_EQ(KitTestLog().size(), 1u);
}

TEST_F(KitProfiler, FrameProfileInsideATargetBindIsRefusedOnce)
{
    for (int i = 0; i < 2; ++i) {
        FrameContext &f = frames[0];
        FenceStatus status;
        getFenceStatus(renderer, f.fence, &status);
        if (status == FENCE_STATUS_INCOMPLETE)
            waitForFences(renderer, 1, &f.fence);
        resetCmdPool(renderer, f.pool);
        beginCmd(f.cmd);
        BindRenderTargetsDesc bd{};
        bd.mRenderTargetCount = 1;
        bd.mRenderTargets[0].pRenderTarget = target;
        bd.mRenderTargets[0].mLoadAction = LOAD_ACTION_CLEAR;
        cmdBindRenderTargets(f.cmd, &bd);
        cmdBeginGpuFrameProfile(f.cmd, profiler);
        cmdBeginGpuTimestampQuery(f.cmd, profiler, "UI");
        cmdEndGpuTimestampQuery(f.cmd, profiler);
        cmdEndGpuFrameProfile(f.cmd, profiler);
        cmdBindRenderTargets(f.cmd, nullptr);
        endCmd(f.cmd);
        QueueSubmitDesc sd{};
        sd.ppCmds = &f.cmd;
        sd.mCmdCount = 1;
        sd.pSignalFence = f.fence;
        queueSubmit(queue, &sd);
    }
    waitQueueIdle(queue);
    EXPECT_EQ(getGpuProfileAvgTime(profiler, "UI"), 0.0f);
    EXPECT_EQ(KitTestLogCount("render targets bound"), 1);
}

} // namespace
