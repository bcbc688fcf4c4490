/* Pipelines and command recording, drawn on the device and read back: a textured
 * triangle through root constant buffers, face culling, blending, a multisampled target
 * resolved by a shader, and a mip chain built one level from the last. */
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>

#include "platform/forge/internal.h"
#include "platform/forge/kit_testutil.h"
#include "tests/platform/forge/kit_fixture.h"

namespace {

struct Rgba {
    float r, g, b, a;
};

class KitDraw : public KitTest {
public:
    Shader *Load(const char *vert, const char *frag)
    {
        Shader *s = KitLoadShader(renderer, vert, frag);
        EXPECT_NE(s, nullptr) << vert << " + " << frag;
        return s;
    }
    RootSignature *Root(Shader *shader, const char *staticName = nullptr, Sampler *staticSampler = nullptr)
    {
        RootSignatureDesc d{};
        d.ppShaders = &shader;
        d.mShaderCount = 1;
        if (staticName) {
            d.ppStaticSamplerNames = &staticName;
            d.ppStaticSamplers = &staticSampler;
            d.mStaticSamplerCount = 1;
        }
        RootSignature *rs = nullptr;
        addRootSignature(renderer, &d, &rs);
        EXPECT_NE(rs, nullptr);
        return rs;
    }
    DescriptorSet *Set(RootSignature *rs, DescriptorUpdateFrequency f, uint32_t count)
    {
        DescriptorSetDesc d{rs, f, count};
        DescriptorSet *s = nullptr;
        addDescriptorSet(renderer, &d, &s);
        EXPECT_NE(s, nullptr);
        return s;
    }
    Pipeline *MakePipeline(Shader *shader, RootSignature *rs, Format format, uint32_t samples,
                           const VertexLayout *layout = nullptr, const RasterizerStateDesc *raster = nullptr,
                           const BlendStateDesc *blend = nullptr)
    {
        PipelineDesc d{};
        d.mType = PIPELINE_TYPE_GRAPHICS;
        d.pName = "test";
        GraphicsPipelineDesc &g = d.mGraphicsDesc;
        g.pShaderProgram = shader;
        g.pRootSignature = rs;
        g.pVertexLayout = layout;
        g.pRasterizerState = raster;
        g.pBlendState = blend;
        g.pColorFormats = &format;
        g.mRenderTargetCount = 1;
        g.mSampleCount = samples;
        g.mPrimitiveTopo = PRIMITIVE_TOPO_TRI_LIST;
        Pipeline *p = nullptr;
        addPipeline(renderer, &d, &p);
        EXPECT_NE(p, nullptr);
        return p;
    }
    RenderTarget *Target(uint32_t w, uint32_t h, Format format, uint32_t samples = 1, uint32_t mips = 1,
                         ResourceState start = RESOURCE_STATE_RENDER_TARGET, uint32_t descriptors = 0)
    {
        RenderTargetDesc d{};
        d.pName = "test target";
        d.mWidth = w;
        d.mHeight = h;
        d.mFormat = format;
        d.mSampleCount = samples;
        d.mMipLevels = mips;
        d.mStartState = start;
        d.mDescriptors = DESCRIPTOR_TYPE_TEXTURE | descriptors;
        RenderTarget *rt = nullptr;
        addRenderTarget(renderer, &d, &rt);
        EXPECT_NE(rt, nullptr);
        return rt;
    }
    Buffer *MakeBuffer(uint64_t size, uint32_t descriptors, ResourceMemoryUsage usage, const void *data)
    {
        BufferLoadDesc d{};
        Buffer *b = nullptr;
        d.ppBuffer = &b;
        d.pData = data;
        d.mDesc.mSize = size;
        d.mDesc.mDescriptors = descriptors;
        d.mDesc.mMemoryUsage = usage;
        d.mDesc.mFlags = usage == RESOURCE_MEMORY_USAGE_CPU_TO_GPU ? BUFFER_CREATION_FLAG_PERSISTENT_MAP_BIT : 0;
        SyncToken token = 0;
        addResource(&d, &token);
        waitForToken(&token);
        EXPECT_NE(b, nullptr);
        return b;
    }
    /* Records into a fresh command list, submits it and waits. */
    void Run(const std::function<void(Cmd *)> &record)
    {
        CmdPoolDesc pd{queue, false};
        CmdPool *pool = nullptr;
        addCmdPool(renderer, &pd, &pool);
        CmdDesc cd{pool, false, "test"};
        Cmd *cmd = nullptr;
        addCmd(renderer, &cd, &cmd);
        Fence *fence = nullptr;
        addFence(renderer, &fence);
        beginCmd(cmd);
        record(cmd);
        endCmd(cmd);
        QueueSubmitDesc sd{};
        sd.ppCmds = &cmd;
        sd.mCmdCount = 1;
        sd.pSignalFence = fence;
        queueSubmit(queue, &sd);
        waitForFences(renderer, 1, &fence);
        removeFence(renderer, fence);
        removeCmd(renderer, cmd);
        removeCmdPool(renderer, pool);
    }
    static void BindTarget(Cmd *cmd, RenderTarget *rt, LoadActionType load, Rgba clear = {0, 0, 0, 0}, int mip = -1)
    {
        BindRenderTargetsDesc b{};
        b.mRenderTargetCount = 1;
        b.mRenderTargets[0].pRenderTarget = rt;
        b.mRenderTargets[0].mLoadAction = load;
        b.mRenderTargets[0].mOverrideClearValue = true;
        b.mRenderTargets[0].mClearValue.r = clear.r;
        b.mRenderTargets[0].mClearValue.g = clear.g;
        b.mRenderTargets[0].mClearValue.b = clear.b;
        b.mRenderTargets[0].mClearValue.a = clear.a;
        if (mip >= 0) {
            b.mRenderTargets[0].mUseMipSlice = true;
            b.mRenderTargets[0].mMipSlice = static_cast<uint32_t>(mip);
        }
        cmdBindRenderTargets(cmd, &b);
    }
    static void Barrier(Cmd *cmd, RenderTarget *rt, ResourceState from, ResourceState to, int mip = -1)
    {
        RenderTargetBarrier b{rt, from, to, mip >= 0, mip >= 0 ? static_cast<uint32_t>(mip) : 0, 0};
        cmdResourceBarrier(cmd, 0, nullptr, 0, nullptr, 1, &b);
    }
};

uint8_t Unorm(float v)
{
    return static_cast<uint8_t>(lroundf(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

const uint8_t *Pixel(const std::vector<uint8_t> &rgba, uint32_t width, uint32_t x, uint32_t y)
{
    return &rgba[(static_cast<size_t>(y) * width + x) * 4];
}

::testing::AssertionResult PixelNear(const std::vector<uint8_t> &rgba, uint32_t width, uint32_t x, uint32_t y,
                                     const uint8_t want[4], int tolerance)
{
    const uint8_t *p = Pixel(rgba, width, x, y);
    for (int c = 0; c < 4; ++c)
        if (abs(p[c] - want[c]) > tolerance)
            return ::testing::AssertionFailure()
                   << "pixel (" << x << "," << y << ") is " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]) << ","
                   << int(p[3]) << "; want " << int(want[0]) << "," << int(want[1]) << "," << int(want[2]) << ","
                   << int(want[3]);
    return ::testing::AssertionSuccess();
}

/* ---------------------------------------------------------------------------------- */
/* The textured triangle                                                               */

/* The standard 24-byte vertex: position, normal and tangent as R10G10B10A2 (red low),
 * uv as R16G16 unorm. */
struct StdVertex {
    float x, y, z;
    uint32_t normal;
    uint32_t uv;
    uint32_t tangent;
};
static_assert(sizeof(StdVertex) == 24);

uint32_t PackUv(float u, float v)
{
    return static_cast<uint32_t>(lroundf(u * 65535.0f)) | (static_cast<uint32_t>(lroundf(v * 65535.0f)) << 16);
}

/* The per-item constants as the renderer declares them. */
struct ModelConstants {
    float viewProjWorld[16];
    float world[16];
    float normalMatrix[16];
    float tint[4];
    float flipbook[2];
    uint32_t lightCount;
    uint32_t pad;
    uint32_t lights[16][4];
};
static_assert(sizeof(ModelConstants) == 480);

const uint8_t kTexels[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
const Rgba kClear = {0.1f, 0.2f, 0.3f, 1.0f};

/* Everything the triangle draws need: a 2x2 texture of four colours in a per-frame set,
 * a nearest static sampler, one triangle (top, bottom-left, bottom-right) in the standard
 * layout, both windings of 32-bit indices, and a page of per-item constants. */
struct TriangleScene {
    KitDraw *t = nullptr;
    Shader *shader = nullptr;
    Sampler *sampler = nullptr;
    RootSignature *rs = nullptr;
    DescriptorSet *none = nullptr, *perFrame = nullptr, *perBatch = nullptr;
    Texture *texture = nullptr;
    Buffer *vertices = nullptr, *indices = nullptr, *indices16 = nullptr, *constants = nullptr;
    uint32_t stride = 0;
    uint32_t cbvIndex = 0;
    VertexLayout layout{};

    static constexpr uint32_t kClockwise = 0;         /* first index: 0, 2, 1 */
    static constexpr uint32_t kCounterClockwise = 3;  /* 0, 1, 2 */

    void Create(KitDraw *test, Renderer *renderer, const std::vector<Rgba> &tints)
    {
        t = test;
        shader = test->Load("tri.vert", "tri.frag");
        SamplerDesc sd{};
        sd.mAddressU = sd.mAddressV = sd.mAddressW = ADDRESS_MODE_CLAMP_TO_EDGE;
        addSampler(renderer, &sd, &sampler);
        rs = test->Root(shader, "samplerAtlas", sampler);
        none = test->Set(rs, DESCRIPTOR_UPDATE_FREQ_NONE, 1);
        perFrame = test->Set(rs, DESCRIPTOR_UPDATE_FREQ_PER_FRAME, 2);
        perBatch = test->Set(rs, DESCRIPTOR_UPDATE_FREQ_PER_BATCH, 1);
        cbvIndex = getDescriptorIndexFromName(rs, "Model_rootcbv");

        TextureDesc td{};
        td.mWidth = td.mHeight = 2;
        td.mFormat = Format::R8G8B8A8_UNORM;
        td.mDescriptors = DESCRIPTOR_TYPE_TEXTURE;
        td.pName = "four colours";
        TextureLoadDesc tl{};
        tl.ppTexture = &texture;
        tl.pDesc = &td;
        addResource(&tl, nullptr);
        TextureUpdateDesc up{};
        up.pTexture = texture;
        beginUpdateResource(&up);
        for (uint32_t row = 0; row < 2; ++row)
            memcpy(up.pMappedData + row * up.mDstRowStride, kTexels[row * 2], 8);
        SyncToken token = 0;
        endUpdateResource(&up, &token);
        waitForToken(&token);
        for (uint32_t frame = 0; frame < 2; ++frame) {
            DescriptorData d{};
            d.pName = "atlas";
            d.ppTextures = &texture;
            updateDescriptorSet(renderer, frame, perFrame, 1, &d);
        }

        const uint32_t up010 = 0x000FFC00; /* (0, 1, 0) */
        StdVertex v[3] = {{0.0f, 0.9f, 0.5f, up010, PackUv(0.5f, 0.0f), up010},
                          {-0.9f, -0.9f, 0.5f, up010, PackUv(0.0f, 1.0f), up010},
                          {0.9f, -0.9f, 0.5f, up010, PackUv(1.0f, 1.0f), up010}};
        vertices = test->MakeBuffer(sizeof v, DESCRIPTOR_TYPE_VERTEX_BUFFER, RESOURCE_MEMORY_USAGE_GPU_ONLY, v);
        const uint32_t idx[6] = {0, 2, 1, 0, 1, 2};
        indices = test->MakeBuffer(sizeof idx, DESCRIPTOR_TYPE_INDEX_BUFFER, RESOURCE_MEMORY_USAGE_GPU_ONLY, idx);
        const uint16_t idx16[6] = {0, 2, 1, 0, 1, 2}; /* as the debug overlay's lists are */
        indices16 = test->MakeBuffer(sizeof idx16, DESCRIPTOR_TYPE_INDEX_BUFFER, RESOURCE_MEMORY_USAGE_GPU_ONLY, idx16);

        /* Item i: half as wide, centred at x = -0.5 + i, with its own tint. */
        uint32_t align = renderer->pActiveGpuSettings->mUniformBufferAlignment;
        stride = (sizeof(ModelConstants) + align - 1) / align * align;
        std::vector<uint8_t> page(stride * tints.size());
        for (size_t i = 0; i < tints.size(); ++i) {
            ModelConstants m{};
            float *mvp = m.viewProjWorld;
            mvp[0] = 0.5f;
            mvp[5] = mvp[10] = mvp[15] = 1.0f;
            mvp[12] = -0.5f + static_cast<float>(i); /* column 3: the translation */
            m.tint[0] = tints[i].r;
            m.tint[1] = tints[i].g;
            m.tint[2] = tints[i].b;
            m.tint[3] = tints[i].a;
            memcpy(&page[stride * i], &m, sizeof m);
        }
        constants = test->MakeBuffer(page.size(), DESCRIPTOR_TYPE_UNIFORM_BUFFER, RESOURCE_MEMORY_USAGE_CPU_TO_GPU,
                                     page.data());
        DescriptorData d{};
        d.pName = "Model_rootcbv";
        d.ppBuffers = &constants;
        uint64_t range = stride;
        d.pRanges = &range;
        updateDescriptorSet(renderer, 0, perBatch, 1, &d);

        layout.mBindingCount = 1;
        layout.mBindings[0].mStride = sizeof(StdVertex);
        layout.mAttribCount = 4;
        layout.mAttribs[0] = {Format::R32G32B32_SFLOAT, 0, 0, 0, VERTEX_ATTRIB_RATE_VERTEX};
        layout.mAttribs[1] = {Format::R10G10B10A2_UNORM, 0, 1, 12, VERTEX_ATTRIB_RATE_VERTEX};
        layout.mAttribs[2] = {Format::R16G16_UNORM, 0, 2, 16, VERTEX_ATTRIB_RATE_VERTEX};
        layout.mAttribs[3] = {Format::R10G10B10A2_UNORM, 0, 3, 20, VERTEX_ATTRIB_RATE_VERTEX};
    }

    /* Draws items [0, count) with the pipeline, each at its root-CBV entry. */
    void Draw(Cmd *cmd, Pipeline *pipeline, uint32_t firstIndex, uint32_t count, IndexType type = INDEX_TYPE_UINT32)
    {
        cmdBindPipeline(cmd, pipeline);
        cmdBindDescriptorSet(cmd, 0, none);
        cmdBindDescriptorSet(cmd, 1, perFrame);
        Buffer *vb = vertices;
        uint32_t vstride = sizeof(StdVertex);
        cmdBindVertexBuffer(cmd, 1, &vb, &vstride, nullptr);
        cmdBindIndexBuffer(cmd, type == INDEX_TYPE_UINT16 ? indices16 : indices, type, 0);
        for (uint32_t i = 0; i < count; ++i) {
            DescriptorDataRange r{cbvIndex, i * stride, stride};
            cmdBindDescriptorSetWithRootCbvs(cmd, 0, perBatch, 1, &r);
            cmdDrawIndexed(cmd, 3, firstIndex, 0);
        }
    }

    void Destroy(Renderer *renderer)
    {
        removeResource(constants);
        removeResource(indices16);
        removeResource(indices);
        removeResource(vertices);
        removeResource(texture);
        removeDescriptorSet(renderer, perBatch);
        removeDescriptorSet(renderer, perFrame);
        removeDescriptorSet(renderer, none);
        removeRootSignature(renderer, rs);
        removeSampler(renderer, sampler);
        removeShader(renderer, shader);
    }
};

TEST_F(KitDraw, TexturedTriangleDrawsUprightWithEachItemsTint)
{
    TriangleScene scene;
    const std::vector<Rgba> tints = {{1, 1, 1, 1}, {0.5f, 1.0f, 0.25f, 1.0f}};
    scene.Create(this, renderer, tints);
    RasterizerStateDesc raster{};
    raster.mCullMode = CULL_MODE_BACK;
    raster.mFrontFace = FRONT_FACE_CW;
    Pipeline *pipeline = MakePipeline(scene.shader, scene.rs, Format::R8G8B8A8_UNORM, 1, &scene.layout, &raster);
    RenderTarget *rt = Target(64, 64, Format::R8G8B8A8_UNORM);
    ASSERT_TRUE(pipeline && rt);
    Run([&](Cmd *cmd) {
        BindTarget(cmd, rt, LOAD_ACTION_CLEAR, kClear);
        cmdBeginDebugMarker(cmd, 1, 0, 0, "triangles");
        scene.Draw(cmd, pipeline, TriangleScene::kClockwise, 2);
        cmdEndDebugMarker(cmd);
        cmdBindRenderTargets(cmd, nullptr);
    });
    /* KIT_TEST_OUTPUT_DIR keeps the picture for a look; it goes to the test's folder otherwise. */
    const char *keep = getenv("KIT_TEST_OUTPUT_DIR");
    std::string png = keep && keep[0] ? std::string(keep) + "/triangles.png" : path("triangles.png");
    ASSERT_TRUE(captureRenderTargetPng(renderer, rt, RESOURCE_STATE_RENDER_TARGET, png.c_str()));
    struct stat st;
    EXPECT_EQ(stat(png.c_str(), &st), 0);
    std::vector<uint8_t> px;
    ASSERT_TRUE(readbackRenderTarget(renderer, rt, RESOURCE_STATE_RENDER_TARGET, &px));

    const uint8_t clear[4] = {Unorm(kClear.r), Unorm(kClear.g), Unorm(kClear.b), 255};
    for (uint32_t item = 0; item < 2; ++item) {
        SCOPED_TRACE(item);
        uint32_t cx = 16 + 32 * item; /* the apex's column */
        auto tinted = [&](int texel, uint8_t out[4]) {
            const float tint[4] = {tints[item].r, tints[item].g, tints[item].b, tints[item].a};
            for (int c = 0; c < 4; ++c)
                out[c] = Unorm(kTexels[texel][c] / 255.0f * tint[c]);
        };
        uint8_t want[4];
        /* The apex is at the top: clear above it, the top texels just below it. */
        EXPECT_TRUE(PixelNear(px, 64, cx, 1, clear, 1));
        tinted(0, want);
        EXPECT_TRUE(PixelNear(px, 64, cx - 2, 12, want, 2));
        tinted(1, want);
        EXPECT_TRUE(PixelNear(px, 64, cx + 1, 12, want, 2));
        /* The wide bottom takes the bottom texels. */
        tinted(2, want);
        EXPECT_TRUE(PixelNear(px, 64, cx - 6, 50, want, 2));
        tinted(3, want);
        EXPECT_TRUE(PixelNear(px, 64, cx + 5, 50, want, 2));
        /* Outside: below the base and beside the slanted sides. */
        EXPECT_TRUE(PixelNear(px, 64, cx, 62, clear, 1));
        EXPECT_TRUE(PixelNear(px, 64, cx - 14, 30, clear, 1));
        EXPECT_TRUE(PixelNear(px, 64, cx + 14, 30, clear, 1));
    }
    removeRenderTarget(renderer, rt);
    removePipeline(renderer, pipeline);
    scene.Destroy(renderer);
}

/* A set nobody wrote samples the white default, and a root-CBV offset past the page is
 * refused (and logged) rather than handed to the device. */
TEST_F(KitDraw, UnwrittenSlotsHoldDefaultsAndBadOffsetsAreRefused)
{
    TriangleScene scene;
    const Rgba tint = {0.25f, 0.5f, 0.75f, 1.0f};
    scene.Create(this, renderer, {tint});
    DescriptorSet *blank = Set(scene.rs, DESCRIPTOR_UPDATE_FREQ_PER_FRAME, 2);
    Pipeline *pipeline = MakePipeline(scene.shader, scene.rs, Format::R8G8B8A8_UNORM, 1, &scene.layout);
    RenderTarget *rt = Target(64, 64, Format::R8G8B8A8_UNORM);
    ASSERT_TRUE(blank && pipeline && rt);
    std::swap(scene.perFrame, blank);
    KitTestLog().clear();
    Run([&](Cmd *cmd) {
        BindTarget(cmd, rt, LOAD_ACTION_CLEAR, kClear);
        scene.Draw(cmd, pipeline, TriangleScene::kClockwise, 1);
        DescriptorDataRange past{scene.cbvIndex, 4 * scene.stride, scene.stride};
        cmdBindDescriptorSetWithRootCbvs(cmd, 0, scene.perBatch, 1, &past);
        DescriptorDataRange misaligned{scene.cbvIndex, 4, scene.stride};
        cmdBindDescriptorSetWithRootCbvs(cmd, 0, scene.perBatch, 1, &misaligned);
        cmdBindRenderTargets(cmd, nullptr);
    });
    std::swap(scene.perFrame, blank);
    EXPECT_EQ(KitTestLogCount("bind refused"), 2);
    std::vector<uint8_t> px;
    ASSERT_TRUE(readbackRenderTarget(renderer, rt, RESOURCE_STATE_RENDER_TARGET, &px));
    const uint8_t white[4] = {Unorm(tint.r), Unorm(tint.g), Unorm(tint.b), 255};
    EXPECT_TRUE(PixelNear(px, 64, 16, 40, white, 1));
    removeRenderTarget(renderer, rt);
    removePipeline(renderer, pipeline);
    removeDescriptorSet(renderer, blank);
    scene.Destroy(renderer);
}

TEST_F(KitDraw, CullingFollowsWindingFrontFaceAndCullMode)
{
    TriangleScene scene;
    scene.Create(this, renderer, {{1, 1, 1, 1}});
    struct Case {
        const char *what;
        uint32_t firstIndex;
        FrontFace front;
        CullMode cull;
        bool drawn;
        IndexType indexType = INDEX_TYPE_UINT32;
    } cases[] = {
        {"clockwise, clockwise front, back culled", TriangleScene::kClockwise, FRONT_FACE_CW, CULL_MODE_BACK, true},
        {"clockwise, default front, back culled", TriangleScene::kClockwise, FRONT_FACE_CCW, CULL_MODE_BACK, false},
        {"counter-clockwise, clockwise front, back culled", TriangleScene::kCounterClockwise, FRONT_FACE_CW,
         CULL_MODE_BACK, false},
        {"counter-clockwise, default front, back culled", TriangleScene::kCounterClockwise, FRONT_FACE_CCW,
         CULL_MODE_BACK, true},
        {"clockwise, front culled", TriangleScene::kClockwise, FRONT_FACE_CW, CULL_MODE_FRONT, false},
        {"clockwise, two-sided", TriangleScene::kClockwise, FRONT_FACE_CW, CULL_MODE_NONE, true},
        {"counter-clockwise, two-sided", TriangleScene::kCounterClockwise, FRONT_FACE_CW, CULL_MODE_NONE, true},
        {"clockwise, 16-bit indices", TriangleScene::kClockwise, FRONT_FACE_CW, CULL_MODE_BACK, true, INDEX_TYPE_UINT16},
        {"counter-clockwise, 16-bit indices", TriangleScene::kCounterClockwise, FRONT_FACE_CW, CULL_MODE_BACK, false,
         INDEX_TYPE_UINT16},
    };
    RenderTarget *rt = Target(64, 64, Format::R8G8B8A8_UNORM);
    ASSERT_NE(rt, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RasterizerStateDesc raster{};
        raster.mCullMode = c.cull;
        raster.mFrontFace = c.front;
        Pipeline *pipeline = MakePipeline(scene.shader, scene.rs, Format::R8G8B8A8_UNORM, 1, &scene.layout, &raster);
        ASSERT_NE(pipeline, nullptr);
        Run([&](Cmd *cmd) {
            BindTarget(cmd, rt, LOAD_ACTION_CLEAR, kClear);
            scene.Draw(cmd, pipeline, c.firstIndex, 1, c.indexType);
            cmdBindRenderTargets(cmd, nullptr);
        });
        std::vector<uint8_t> px;
        ASSERT_TRUE(readbackRenderTarget(renderer, rt, RESOURCE_STATE_RENDER_TARGET, &px));
        const uint8_t clear[4] = {Unorm(kClear.r), Unorm(kClear.g), Unorm(kClear.b), 255};
        EXPECT_EQ(!PixelNear(px, 64, 16, 40, clear, 1), c.drawn);
        removePipeline(renderer, pipeline);
    }
    removeRenderTarget(renderer, rt);
    scene.Destroy(renderer);
}

/* ---------------------------------------------------------------------------------- */
/* Blending                                                                            */

float Factor(BlendConstant f, const Rgba &s, const Rgba &d, int channel)
{
    const float sc[4] = {s.r, s.g, s.b, s.a}, dc[4] = {d.r, d.g, d.b, d.a};
    switch (f) {
    case BC_ZERO: return 0.0f;
    case BC_ONE: return 1.0f;
    case BC_SRC_COLOR: return sc[channel];
    case BC_ONE_MINUS_SRC_COLOR: return 1.0f - sc[channel];
    case BC_DST_COLOR: return dc[channel];
    case BC_ONE_MINUS_DST_COLOR: return 1.0f - dc[channel];
    case BC_SRC_ALPHA: return s.a;
    case BC_ONE_MINUS_SRC_ALPHA: return 1.0f - s.a;
    case BC_DST_ALPHA: return d.a;
    case BC_ONE_MINUS_DST_ALPHA: return 1.0f - d.a;
    default: ADD_FAILURE() << "factor " << f << " not modelled"; return 0.0f;
    }
}

float Blend(BlendMode op, float s, float fs, float d, float fd)
{
    switch (op) {
    case BM_ADD: return s * fs + d * fd;
    case BM_SUBTRACT: return s * fs - d * fd;
    case BM_REVERSE_SUBTRACT: return d * fd - s * fs;
    case BM_MIN: return std::min(s, d);
    case BM_MAX: return std::max(s, d);
    }
    return 0.0f;
}

TEST_F(KitDraw, BlendStatesGiveTheComputedColours)
{
    const Rgba source = {0.1f, 0.25f, 0.5f, 0.5f};
    const Rgba dest = {0.2f, 0.4f, 0.6f, 0.2f};
    struct Case {
        const char *what;
        BlendConstant src, dst;
        BlendMode op;
        BlendConstant srcA, dstA;
        BlendMode opA;
        uint32_t mask;
    } cases[] = {
        {"material 0: opaque", BC_ONE, BC_ZERO, BM_ADD, BC_ONE, BC_ZERO, BM_ADD, COLOR_MASK_ALL},
        {"material 1: alpha", BC_SRC_ALPHA, BC_ONE_MINUS_SRC_ALPHA, BM_ADD, BC_ONE, BC_ZERO, BM_ADD, COLOR_MASK_ALL},
        {"material 2: add", BC_ONE, BC_ONE, BM_ADD, BC_ZERO, BC_ZERO, BM_ADD, COLOR_MASK_ALL},
        {"material 3: reverse subtract", BC_ONE, BC_ONE, BM_REVERSE_SUBTRACT, BC_ZERO, BC_ZERO, BM_REVERSE_SUBTRACT,
         COLOR_MASK_ALL},
        {"UI: alpha subtract", BC_SRC_ALPHA, BC_ONE_MINUS_SRC_ALPHA, BM_ADD, BC_SRC_ALPHA, BC_ONE_MINUS_SRC_ALPHA,
         BM_SUBTRACT, COLOR_MASK_ALL},
        {"subtract", BC_ONE, BC_DST_ALPHA, BM_SUBTRACT, BC_ONE, BC_ONE, BM_ADD, COLOR_MASK_ALL},
        {"min and max", BC_ONE, BC_ONE, BM_MIN, BC_ONE, BC_ONE, BM_MAX, COLOR_MASK_ALL},
        {"nothing written", BC_ONE, BC_ZERO, BM_ADD, BC_ONE, BC_ZERO, BM_ADD, COLOR_MASK_NONE},
        {"red and alpha written", BC_ONE, BC_ONE, BM_ADD, BC_ONE, BC_ONE, BM_ADD, COLOR_MASK_RED | COLOR_MASK_ALPHA},
    };
    Shader *shader = Load("fullscreen.vert", "colour.frag");
    RootSignature *rs = Root(shader);
    DescriptorSet *set = Set(rs, DESCRIPTOR_UPDATE_FREQ_NONE, 1);
    Buffer *colour = MakeBuffer(16, DESCRIPTOR_TYPE_UNIFORM_BUFFER, RESOURCE_MEMORY_USAGE_CPU_TO_GPU, &source);
    DescriptorData d{};
    d.pName = "Colour";
    d.ppBuffers = &colour;
    updateDescriptorSet(renderer, 0, set, 1, &d);
    RenderTarget *rt = Target(8, 8, Format::R8G8B8A8_UNORM);
    ASSERT_TRUE(shader && rs && set && colour && rt);
    /* The destination as stored: 8-bit. */
    const Rgba stored = {Unorm(dest.r) / 255.0f, Unorm(dest.g) / 255.0f, Unorm(dest.b) / 255.0f,
                         Unorm(dest.a) / 255.0f};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        BlendStateDesc blend{};
        blend.mSrcFactors[0] = c.src;
        blend.mDstFactors[0] = c.dst;
        blend.mBlendModes[0] = c.op;
        blend.mSrcAlphaFactors[0] = c.srcA;
        blend.mDstAlphaFactors[0] = c.dstA;
        blend.mBlendAlphaModes[0] = c.opA;
        blend.mColorWriteMasks[0] = c.mask;
        blend.mRenderTargetMask = BLEND_STATE_TARGET_ALL;
        Pipeline *pipeline = MakePipeline(shader, rs, Format::R8G8B8A8_UNORM, 1, nullptr, nullptr, &blend);
        ASSERT_NE(pipeline, nullptr);
        Run([&](Cmd *cmd) {
            BindTarget(cmd, rt, LOAD_ACTION_CLEAR, dest);
            cmdBindPipeline(cmd, pipeline);
            cmdBindDescriptorSet(cmd, 0, set);
            cmdDraw(cmd, 3, 0);
            cmdBindRenderTargets(cmd, nullptr);
        });
        std::vector<uint8_t> px;
        ASSERT_TRUE(readbackRenderTarget(renderer, rt, RESOURCE_STATE_RENDER_TARGET, &px));
        const float s[4] = {source.r, source.g, source.b, source.a};
        const float dd[4] = {stored.r, stored.g, stored.b, stored.a};
        uint8_t want[4];
        for (int ch = 0; ch < 4; ++ch) {
            bool alpha = ch == 3;
            float v = Blend(alpha ? c.opA : c.op, s[ch], Factor(alpha ? c.srcA : c.src, source, stored, ch), dd[ch],
                            Factor(alpha ? c.dstA : c.dst, source, stored, ch));
            want[ch] = (c.mask & (1u << ch)) ? Unorm(v) : Unorm(dd[ch]);
        }
        EXPECT_TRUE(PixelNear(px, 8, 4, 4, want, 1));
        removePipeline(renderer, pipeline);
    }
    removeRenderTarget(renderer, rt);
    removeResource(colour);
    removeDescriptorSet(renderer, set);
    removeRootSignature(renderer, rs);
    removeShader(renderer, shader);
}

/* ---------------------------------------------------------------------------------- */
/* Multisampling                                                                       */

TEST_F(KitDraw, SampleCountsClampToTheDeviceWithOneWarning)
{
    uint32_t mask = renderer->pActiveGpuSettings->mSampleCountMask;
    auto expect = [&](uint32_t requested) {
        uint32_t best = 1;
        for (uint32_t c = 1; c <= requested; c <<= 1)
            if (mask & c)
                best = c;
        return best;
    };
    Shader *shader = Load("fullscreen.vert", "colour.frag");
    RootSignature *rs = Root(shader);
    KitTestLog().clear();
    for (uint32_t requested : {0u, 2u, 6u, 8u, 16u}) {
        SCOPED_TRACE(requested);
        RenderTarget *rt = Target(16, 16, Format::R8G8B8A8_UNORM, requested);
        ASSERT_NE(rt, nullptr);
        EXPECT_EQ(rt->mSampleCount, expect(requested));
        Pipeline *pipeline = MakePipeline(shader, rs, Format::R8G8B8A8_UNORM, requested);
        ASSERT_NE(pipeline, nullptr);
        EXPECT_EQ(pipeline->sampleCount, rt->mSampleCount) << "the pipeline matches a target of the same request";
        removePipeline(renderer, pipeline);
        removeRenderTarget(renderer, rt);
    }
    EXPECT_EQ(KitTestLogCount("samples requested"), 1);
    removeRootSignature(renderer, rs);
    removeShader(renderer, shader);
}

TEST_F(KitDraw, MultisampledTargetResolvedByAShaderMatchesTheDevicesResolve)
{
    if (!(renderer->pActiveGpuSettings->mSampleCountMask & 4))
        GTEST_SKIP() << "no 4-sample targets on this device";
    const uint32_t size = 32;
    const Rgba colour = {1.0f, 0.5f, 0.25f, 1.0f};
    Shader *solid = Load("partial.vert", "colour.frag");
    RootSignature *solidRs = Root(solid);
    DescriptorSet *solidSet = Set(solidRs, DESCRIPTOR_UPDATE_FREQ_NONE, 1);
    Buffer *ubo = MakeBuffer(16, DESCRIPTOR_TYPE_UNIFORM_BUFFER, RESOURCE_MEMORY_USAGE_CPU_TO_GPU, &colour);
    DescriptorData d{};
    d.pName = "Colour";
    d.ppBuffers = &ubo;
    updateDescriptorSet(renderer, 0, solidSet, 1, &d);
    Pipeline *solidPipeline = MakePipeline(solid, solidRs, Format::R8G8B8A8_UNORM, 4);

    Shader *resolve = Load("fullscreen.vert", "resolve_4.frag");
    RootSignature *resolveRs = Root(resolve);
    DescriptorSet *resolveSet = Set(resolveRs, DESCRIPTOR_UPDATE_FREQ_NONE, 1);
    RasterizerStateDesc backCulled{};
    backCulled.mCullMode = CULL_MODE_BACK; /* the full-screen triangle faces the viewer */
    Pipeline *resolvePipeline = MakePipeline(resolve, resolveRs, Format::R8G8B8A8_UNORM, 1, nullptr, &backCulled);

    RenderTarget *ms = Target(size, size, Format::R8G8B8A8_UNORM, 4);
    RenderTarget *single = Target(size, size, Format::R8G8B8A8_UNORM, 1);
    ASSERT_TRUE(solidPipeline && resolvePipeline && ms && single);
    ASSERT_EQ(ms->mSampleCount, 4u);
    d = DescriptorData{};
    d.pName = "texture0";
    d.ppTextures = &ms->pTexture;
    updateDescriptorSet(renderer, 0, resolveSet, 1, &d);

    Run([&](Cmd *cmd) {
        BindTarget(cmd, ms, LOAD_ACTION_CLEAR, {0, 0, 0, 1});
        cmdBindPipeline(cmd, solidPipeline);
        cmdBindDescriptorSet(cmd, 0, solidSet);
        cmdDraw(cmd, 3, 0);
        cmdBindRenderTargets(cmd, nullptr);
        Barrier(cmd, ms, RESOURCE_STATE_RENDER_TARGET, RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
        BindTarget(cmd, single, LOAD_ACTION_DONTCARE);
        cmdBindPipeline(cmd, resolvePipeline);
        cmdBindDescriptorSet(cmd, 0, resolveSet);
        cmdDraw(cmd, 3, 0);
        cmdBindRenderTargets(cmd, nullptr);
    });
    std::vector<uint8_t> byShader, byDevice;
    ASSERT_TRUE(readbackRenderTarget(renderer, single, RESOURCE_STATE_RENDER_TARGET, &byShader));
    ASSERT_TRUE(readbackRenderTarget(renderer, ms, RESOURCE_STATE_PIXEL_SHADER_RESOURCE, &byDevice));
    KitImageCompare cmp = kitCompareImages(byShader, byDevice, size, size, 2, 0.0, path("msaa").c_str());
    EXPECT_TRUE(cmp.match) << cmp.message;
    /* Edges are partly covered: some pixels lie strictly between the clear and the colour. */
    int partial = 0, full = 0;
    for (uint32_t i = 0; i < size * size; ++i) {
        uint8_t r = byShader[i * 4];
        partial += r > 8 && r < 247;
        full += r >= 254;
    }
    EXPECT_GE(partial, 8);
    EXPECT_GE(full, 100);
    const uint8_t black[4] = {0, 0, 0, 255};
    EXPECT_TRUE(PixelNear(byShader, size, 31, 31, black, 0));

    removeRenderTarget(renderer, single);
    removeRenderTarget(renderer, ms);
    removePipeline(renderer, resolvePipeline);
    removeDescriptorSet(renderer, resolveSet);
    removeRootSignature(renderer, resolveRs);
    removeShader(renderer, resolve);
    removePipeline(renderer, solidPipeline);
    removeResource(ubo);
    removeDescriptorSet(renderer, solidSet);
    removeRootSignature(renderer, solidRs);
    removeShader(renderer, solid);
}

/* ---------------------------------------------------------------------------------- */
/* A mip chain built level by level                                                    */

TEST_F(KitDraw, MipSlicePassReadsTheLevelAboveAsAStorageImage)
{
    const uint32_t size = 32, mips = 5;
    RenderTarget *chain = Target(size, size, Format::R32_SFLOAT, 1, mips, RESOURCE_STATE_SHADER_RESOURCE,
                                 DESCRIPTOR_TYPE_RW_TEXTURE);
    Shader *fill = Load("fullscreen.vert", "mip_fill.frag");
    Shader *reduce = Load("fullscreen.vert", "mip_reduce.frag");
    RootSignature *fillRs = Root(fill);
    RootSignature *reduceRs = Root(reduce);
    RasterizerStateDesc backCulled{};
    backCulled.mCullMode = CULL_MODE_BACK;
    Pipeline *fillPipeline = MakePipeline(fill, fillRs, Format::R32_SFLOAT, 1, nullptr, &backCulled);
    Pipeline *reducePipeline = MakePipeline(reduce, reduceRs, Format::R32_SFLOAT, 1, nullptr, &backCulled);
    DescriptorSet *perMip = Set(reduceRs, DESCRIPTOR_UPDATE_FREQ_NONE, mips);
    ASSERT_TRUE(chain && fillPipeline && reducePipeline && perMip);
    for (uint32_t m = 0; m < mips; ++m) {
        DescriptorData d{};
        d.pName = "linearDepth";
        d.ppTextures = &chain->pTexture;
        d.mUAVMipSlice = m;
        updateDescriptorSet(renderer, m, perMip, 1, &d);
    }
    Run([&](Cmd *cmd) {
        Barrier(cmd, chain, RESOURCE_STATE_SHADER_RESOURCE, RESOURCE_STATE_RENDER_TARGET);
        BindTarget(cmd, chain, LOAD_ACTION_CLEAR, {0, 0, 0, 0}, 0);
        cmdBindPipeline(cmd, fillPipeline);
        cmdDraw(cmd, 3, 0);
        cmdBindRenderTargets(cmd, nullptr);
        for (uint32_t level = 1; level < mips; ++level) {
            Barrier(cmd, chain, RESOURCE_STATE_RENDER_TARGET, RESOURCE_STATE_UNORDERED_ACCESS, int(level - 1));
            BindTarget(cmd, chain, LOAD_ACTION_CLEAR, {0, 0, 0, 0}, int(level));
            uint32_t w = std::max(1u, size >> level);
            cmdSetViewport(cmd, 0, 0, float(w), float(w), 0, 1);
            cmdSetScissor(cmd, 0, 0, w, w);
            cmdBindPipeline(cmd, reducePipeline);
            cmdBindDescriptorSet(cmd, level - 1, perMip);
            cmdDraw(cmd, 3, 0);
            cmdBindRenderTargets(cmd, nullptr);
        }
        Barrier(cmd, chain, RESOURCE_STATE_RENDER_TARGET, RESOURCE_STATE_UNORDERED_ACCESS, int(mips - 1));
        Barrier(cmd, chain, RESOURCE_STATE_UNORDERED_ACCESS, RESOURCE_STATE_SHADER_RESOURCE);
    });
    /* Level L pixel (x, y) is the largest of its 2^L square of level 0: its far corner. */
    for (uint32_t level : {1u, 4u}) {
        SCOPED_TRACE(level);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(readbackRenderTarget(renderer, chain, RESOURCE_STATE_SHADER_RESOURCE, &bytes, level));
        uint32_t w = size >> level, span = 1u << level;
        ASSERT_EQ(bytes.size(), size_t{w} * w * 4);
        for (uint32_t y = 0; y < w; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                float v;
                memcpy(&v, &bytes[(y * w + x) * 4], 4);
                float want = float((x * span + span - 1) + 32 * (y * span + span - 1));
                EXPECT_EQ(v, want) << x << "," << y;
            }
    }
    removeDescriptorSet(renderer, perMip);
    removePipeline(renderer, reducePipeline);
    removePipeline(renderer, fillPipeline);
    removeRootSignature(renderer, reduceRs);
    removeRootSignature(renderer, fillRs);
    removeShader(renderer, reduce);
    removeShader(renderer, fill);
    removeRenderTarget(renderer, chain);
}

/* ---------------------------------------------------------------------------------- */
/* Depth                                                                               */

/* One layer's entry in the "Layer_rootcbv" page. */
struct LayerConstants {
    float colour[4];
    float depth;
    float pad[3];
};

enum DepthUse { DEPTH_OFF, LEQUAL_WRITE, LEQUAL_TEST_ONLY, LESS_WRITE };

/* Two full-screen layers drawn in order over a cleared depth target, each with its own
 * depth and depth state: the first in a pass that clears depth to 1.0 (the pre-pass),
 * the second in a pass that loads it (the main pass), with the depth target moved to a
 * shader resource and back between them. The table gives which layer's colour is left. */
TEST_F(KitDraw, DepthStatesTestAndWriteAsAsked)
{
    struct Layer {
        float depth;
        DepthUse use;
    };
    struct Case {
        const char *what;
        Layer first, second;
        int expect; /* -1 the clear colour, else the layer left on top */
    } cases[] = {
        {"nearer second layer wins", {0.6f, LEQUAL_WRITE}, {0.3f, LEQUAL_WRITE}, 1},
        {"farther second layer is hidden", {0.3f, LEQUAL_WRITE}, {0.6f, LEQUAL_WRITE}, 0},
        {"equal depth passes less-or-equal", {0.5f, LEQUAL_WRITE}, {0.5f, LEQUAL_WRITE}, 1},
        {"equal depth fails less", {0.5f, LEQUAL_WRITE}, {0.5f, LESS_WRITE}, 0},
        {"a layer that does not write leaves nothing to hide behind", {0.3f, LEQUAL_TEST_ONLY}, {0.6f, LEQUAL_WRITE}, 1},
        {"the sky at 1.0 passes the cleared depth", {1.0f, LEQUAL_TEST_ONLY}, {1.0f, LEQUAL_TEST_ONLY}, 1},
        {"the sky at 1.0 stays behind the pre-pass", {0.5f, LEQUAL_WRITE}, {1.0f, LEQUAL_TEST_ONLY}, 0},
        {"no depth state draws over everything", {0.2f, LEQUAL_WRITE}, {0.9f, DEPTH_OFF}, 1},
        {"beyond the far plane is clipped", {1.5f, LEQUAL_WRITE}, {2.0f, DEPTH_OFF}, -1},
    };
    const Rgba colours[2] = {{1, 0, 0, 1}, {0, 1, 0, 1}};
    const Rgba clear = {0, 0, 1, 1};
    Shader *shader = Load("layer.vert", "layer.frag");
    RootSignature *rs = Root(shader);
    DescriptorSet *set = Set(rs, DESCRIPTOR_UPDATE_FREQ_PER_BATCH, 1);
    ASSERT_TRUE(shader && rs && set);
    const uint32_t index = getDescriptorIndexFromName(rs, "Layer_rootcbv");
    const uint32_t align = renderer->pActiveGpuSettings->mUniformBufferAlignment;
    const uint32_t stride = (sizeof(LayerConstants) + align - 1) / align * align;

    for (Format depthFormat : {Format::D32_SFLOAT, Format::D32_SFLOAT_S8_UINT}) {
        SCOPED_TRACE(getFormatName(depthFormat));
        RenderTarget *colour = Target(16, 16, Format::R8G8B8A8_UNORM);
        RenderTargetDesc dd{};
        dd.pName = "Main Depth Target";
        dd.mWidth = dd.mHeight = 16;
        dd.mFormat = depthFormat;
        dd.mStartState = RESOURCE_STATE_DEPTH_WRITE;
        dd.mClearValue.depth = 1.0f;
        dd.mDescriptors = DESCRIPTOR_TYPE_TEXTURE;
        RenderTarget *depth = nullptr;
        addRenderTarget(renderer, &dd, &depth);
        ASSERT_TRUE(colour && depth);
        Pipeline *pipelines[4] = {};
        for (int use = 0; use < 4; ++use) {
            DepthStateDesc ds{};
            ds.mDepthTest = use != DEPTH_OFF;
            ds.mDepthWrite = use == LEQUAL_WRITE || use == LESS_WRITE;
            ds.mDepthFunc = use == LESS_WRITE ? CMP_LESS : CMP_LEQUAL;
            PipelineDesc d{};
            d.mType = PIPELINE_TYPE_GRAPHICS;
            d.pName = "layer";
            GraphicsPipelineDesc &g = d.mGraphicsDesc;
            Format format = Format::R8G8B8A8_UNORM;
            g.pShaderProgram = shader;
            g.pRootSignature = rs;
            g.pDepthState = use == DEPTH_OFF ? nullptr : &ds;
            g.pColorFormats = &format;
            g.mRenderTargetCount = 1;
            g.mSampleCount = 1;
            g.mDepthStencilFormat = depthFormat;
            g.mPrimitiveTopo = PRIMITIVE_TOPO_TRI_LIST;
            addPipeline(renderer, &d, &pipelines[use]);
            ASSERT_NE(pipelines[use], nullptr);
        }
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            std::vector<uint8_t> page(stride * 2);
            const Layer layers[2] = {c.first, c.second};
            for (int i = 0; i < 2; ++i) {
                LayerConstants lc{{colours[i].r, colours[i].g, colours[i].b, colours[i].a}, layers[i].depth, {}};
                memcpy(&page[stride * i], &lc, sizeof lc);
            }
            Buffer *constants = MakeBuffer(page.size(), DESCRIPTOR_TYPE_UNIFORM_BUFFER,
                                           RESOURCE_MEMORY_USAGE_CPU_TO_GPU, page.data());
            DescriptorData data{};
            data.pName = "Layer_rootcbv";
            data.ppBuffers = &constants;
            uint64_t range = stride;
            data.pRanges = &range;
            updateDescriptorSet(renderer, 0, set, 1, &data);
            Run([&](Cmd *cmd) {
                for (int i = 0; i < 2; ++i) {
                    BindRenderTargetsDesc b{};
                    b.mRenderTargetCount = 1;
                    b.mRenderTargets[0].pRenderTarget = colour;
                    b.mRenderTargets[0].mLoadAction = i == 0 ? LOAD_ACTION_CLEAR : LOAD_ACTION_LOAD;
                    b.mRenderTargets[0].mOverrideClearValue = true;
                    b.mRenderTargets[0].mClearValue.r = clear.r;
                    b.mRenderTargets[0].mClearValue.g = clear.g;
                    b.mRenderTargets[0].mClearValue.b = clear.b;
                    b.mRenderTargets[0].mClearValue.a = clear.a;
                    b.mDepthStencil.pDepthStencil = depth;
                    b.mDepthStencil.mLoadAction = i == 0 ? LOAD_ACTION_CLEAR : LOAD_ACTION_LOAD;
                    b.mDepthStencil.mLoadActionStencil = b.mDepthStencil.mLoadAction;
                    cmdBindRenderTargets(cmd, &b);
                    cmdBindPipeline(cmd, pipelines[layers[i].use]);
                    DescriptorDataRange r{index, static_cast<uint32_t>(i) * stride, stride};
                    cmdBindDescriptorSetWithRootCbvs(cmd, 0, set, 1, &r);
                    cmdDraw(cmd, 3, 0);
                    cmdBindRenderTargets(cmd, nullptr);
                    if (i == 0) {
                        /* As the depth-to-Z step reads the pre-pass depth, and the main pass
                         * takes it back. */
                        RenderTargetBarrier toRead{depth, RESOURCE_STATE_DEPTH_WRITE, RESOURCE_STATE_SHADER_RESOURCE};
                        cmdResourceBarrier(cmd, 0, nullptr, 0, nullptr, 1, &toRead);
                        RenderTargetBarrier toWrite{depth, RESOURCE_STATE_SHADER_RESOURCE, RESOURCE_STATE_DEPTH_WRITE};
                        cmdResourceBarrier(cmd, 0, nullptr, 0, nullptr, 1, &toWrite);
                    }
                }
            });
            std::vector<uint8_t> px;
            ASSERT_TRUE(readbackRenderTarget(renderer, colour, RESOURCE_STATE_RENDER_TARGET, &px));
            const Rgba &w = c.expect < 0 ? clear : colours[c.expect];
            const uint8_t want[4] = {Unorm(w.r), Unorm(w.g), Unorm(w.b), Unorm(w.a)};
            EXPECT_TRUE(PixelNear(px, 16, 8, 8, want, 0));
            removeResource(constants);
        }
        for (Pipeline *p : pipelines)
            removePipeline(renderer, p);
        removeRenderTarget(renderer, depth);
        removeRenderTarget(renderer, colour);
    }
    removeDescriptorSet(renderer, set);
    removeRootSignature(renderer, rs);
    removeShader(renderer, shader);
}

/* ---------------------------------------------------------------------------------- */
/* Viewports and scissors                                                              */

/* Viewports and scissors are in pixels from the top-left; a zero-sized viewport becomes
 * 1x1 with a log line, and scissors wrapped from negative numbers or too large are
 * clamped to what the device takes (validation stays clean). */
TEST_F(KitDraw, ViewportsAndScissorsPlaceAndClampTheDraw)
{
    const uint32_t kSize = 32;
    struct Rect {
        uint32_t x, y, w, h;
    };
    struct Case {
        const char *what;
        float vx, vy, vw, vh;
        uint32_t sx, sy, sw, sh;
        Rect drawn; /* pixels expected coloured; empty: none */
        const char *log;
    } cases[] = {
        {"whole target", 0, 0, 32, 32, 0, 0, 32, 32, {0, 0, 32, 32}, nullptr},
        {"viewport in the top-right quarter", 16, 0, 16, 16, 0, 0, 32, 32, {16, 0, 16, 16}, nullptr},
        {"viewport in the bottom-left quarter", 0, 16, 16, 16, 0, 0, 32, 32, {0, 16, 16, 16}, nullptr},
        {"scissor cuts a band", 0, 0, 32, 32, 4, 20, 8, 6, {4, 20, 8, 6}, nullptr},
        {"zero viewport is one pixel", 5, 7, 0, 0, 0, 0, 32, 32, {5, 7, 1, 1}, "made 1x1"},
        {"scissor from a negative corner", 0, 0, 32, 32, static_cast<uint32_t>(-3), static_cast<uint32_t>(-3), 40, 40,
         {0, 0, 0, 0}, nullptr},
        {"scissor wider than anything", 0, 0, 32, 32, 0, 0, UINT32_MAX, UINT32_MAX, {0, 0, 32, 32}, nullptr},
        {"scissor of absolute values past the edge", 0, 0, 32, 32, 24, 24, 0x7FFFFFF0u, 100, {24, 24, 8, 8}, nullptr},
    };
    const Rgba colour = {1.0f, 1.0f, 0.0f, 1.0f};
    Shader *shader = Load("fullscreen.vert", "colour.frag");
    RootSignature *rs = Root(shader);
    DescriptorSet *set = Set(rs, DESCRIPTOR_UPDATE_FREQ_NONE, 1);
    Buffer *ubo = MakeBuffer(16, DESCRIPTOR_TYPE_UNIFORM_BUFFER, RESOURCE_MEMORY_USAGE_CPU_TO_GPU, &colour);
    DescriptorData d{};
    d.pName = "Colour";
    d.ppBuffers = &ubo;
    updateDescriptorSet(renderer, 0, set, 1, &d);
    Pipeline *pipeline = MakePipeline(shader, rs, Format::R8G8B8A8_UNORM, 1);
    RenderTarget *rt = Target(kSize, kSize, Format::R8G8B8A8_UNORM);
    ASSERT_TRUE(shader && rs && set && ubo && pipeline && rt);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        KitTestLog().clear();
        Run([&](Cmd *cmd) {
            BindTarget(cmd, rt, LOAD_ACTION_CLEAR, {0, 0, 0, 1});
            cmdSetViewport(cmd, c.vx, c.vy, c.vw, c.vh, 0, 1);
            cmdSetScissor(cmd, c.sx, c.sy, c.sw, c.sh);
            cmdBindPipeline(cmd, pipeline);
            cmdBindDescriptorSet(cmd, 0, set);
            cmdDraw(cmd, 3, 0);
            cmdBindRenderTargets(cmd, nullptr);
        });
        EXPECT_EQ(KitTestLogCount(c.log ? c.log : "kit:"), c.log ? 1 : 0);
        std::vector<uint8_t> px;
        ASSERT_TRUE(readbackRenderTarget(renderer, rt, RESOURCE_STATE_RENDER_TARGET, &px));
        int wrong = 0;
        for (uint32_t y = 0; y < kSize; ++y)
            for (uint32_t x = 0; x < kSize; ++x) {
                bool inside = x >= c.drawn.x && x < c.drawn.x + c.drawn.w && y >= c.drawn.y && y < c.drawn.y + c.drawn.h;
                const uint8_t *p = Pixel(px, kSize, x, y);
                wrong += (p[0] == 255 && p[1] == 255) != inside;
            }
        EXPECT_EQ(wrong, 0);
    }
    /* A barrier while a target is bound ends the scope first, with an error logged. */
    KitTestLog().clear();
    Run([&](Cmd *cmd) {
        BindTarget(cmd, rt, LOAD_ACTION_CLEAR, {0, 0, 0, 1});
        Barrier(cmd, rt, RESOURCE_STATE_RENDER_TARGET, RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
        Barrier(cmd, rt, RESOURCE_STATE_PIXEL_SHADER_RESOURCE, RESOURCE_STATE_RENDER_TARGET);
        cmdBindRenderTargets(cmd, nullptr);
    });
    EXPECT_EQ(KitTestLogCount("barrier inside a render-target scope"), 1);
    removeRenderTarget(renderer, rt);
    removePipeline(renderer, pipeline);
    removeResource(ubo);
    removeDescriptorSet(renderer, set);
    removeRootSignature(renderer, rs);
    removeShader(renderer, shader);
}

} // namespace
