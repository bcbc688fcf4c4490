/*
 * test_material_pipelines.cpp -- the material programs and pipelines on the Vulkan device
 * (lavapipe, validation on, offscreen): all 86 pipelines made and remade for another
 * sample count with the shared root signature's names where the renderer looks for them;
 * a plain .kmod drawn through its selected pipeline into the main target, read back (and
 * written as a PNG for a look); a subdivision part drawn from its morph frames, with
 * "StencilParams" written once per frame in flight.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/forge/kit.h"
#include "render/forgeos.h"
#include "render/frameconst.h"
#include "render/hdmaterial.h"
#include "render/hdmodel.h"
#include "render/render_context.h"
#include "tests/render/render_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"
#include "tools/mkhdmesh/hdmeshwrite.h"

namespace {

/* What the renderer's level set-up binds for the material programs, made here: the
 * frame set (set 0) with its "Lights" buffer and atlas sampler, an atlas set (set 1) and
 * one "Model_rootcbv" buffer bound as a root constant buffer (set 2). */
struct MaterialBindings {
    Sampler *sampler = nullptr;
    Buffer *lights = nullptr;
    Buffer *model = nullptr;
    Texture *atlas = nullptr;
    DescriptorSet *frameSet = nullptr;
    DescriptorSet *atlasSet = nullptr;
    DescriptorSet *modelSet = nullptr;
    uint32_t modelIndex = KIT_INVALID_INDEX;
};

Buffer *UniformBuffer(uint32_t size, const char *name)
{
    Buffer *b = nullptr;
    BufferLoadDesc load{};
    load.ppBuffer = &b;
    load.mDesc.mSize = size;
    load.mDesc.mMemoryUsage = RESOURCE_MEMORY_USAGE_CPU_TO_GPU;
    load.mDesc.mFlags = BUFFER_CREATION_FLAG_PERSISTENT_MAP_BIT;
    load.mDesc.mDescriptors = DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    load.mDesc.pName = name;
    load.mForceReset = true;
    addResource(&load, nullptr);
    return b;
}

/* The per-item block: view-projection x world, world, normal matrix (all identity but
 * the first), tint. The projection maps x and y as they are and z 0..1 to depth. */
void WriteModelConstants(Buffer *b, const float tint[4])
{
    float block[MATERIAL_MODEL_CONSTANTS_BYTES / 4] = {};
    for (int m = 0; m < 3; m++)
        for (int i = 0; i < 4; i++)
            block[m * 16 + i * 5] = 1.0f;
    memcpy(&block[48], tint, 16);
    ASSERT_NE(b->pCpuMappedAddress, nullptr);
    memcpy(b->pCpuMappedAddress, block, sizeof block);
}

class MaterialPipelineTest : public TempDirTest, protected RenderTestGameFolder {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        BeginGameFolder();
        BeginGpuChecks();
        g_renderContext = &ctx;
        MaterialSetModes(MaterialModes{});
    }
    void TearDown() override
    {
        if (ctx.renderer)
            waitQueueIdle(ctx.queue);
        FreeBindings();
        MaterialDestroyAll();
        ctx.Shutdown();
        g_renderContext = nullptr;
        EndGpuChecks();
        TempDirTest::TearDown();
    }
    void Start(uint32_t w, uint32_t h, uint32_t samples)
    {
        WindowHandle none{};
        ASSERT_TRUE(ctx.Init(none, w, h, 2, samples, true));
        ASSERT_TRUE(MaterialCreateShaders());
    }
    /* The bindings, with a 2x2 atlas of red, green, blue and white texels. */
    void MakeBindings()
    {
        Renderer *r = ctx.renderer;
        RootSignature *rs = MaterialGetRootSignature();
        SamplerDesc sd{};
        sd.mAddressU = sd.mAddressV = sd.mAddressW = ADDRESS_MODE_CLAMP_TO_EDGE;
        addSampler(r, &sd, &b.sampler);
        b.lights = UniformBuffer(MATERIAL_LIGHTS_BYTES, "Lights");
        b.model = UniformBuffer(MATERIAL_MODEL_CONSTANTS_BYTES, "Model_rootcbv");
        const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
        ASSERT_TRUE(kitWritePng(path("atlas.png").c_str(), 2, 2, texels));
        b.atlas = ctx.LoadTextureFromImage(path("atlas.png").c_str());
        ASSERT_TRUE(b.sampler && b.lights && b.model && b.atlas);

        DescriptorSetDesc d{rs, DESCRIPTOR_UPDATE_FREQ_NONE, 1};
        addDescriptorSet(r, &d, &b.frameSet);
        d.mUpdateFrequency = DESCRIPTOR_UPDATE_FREQ_PER_FRAME;
        addDescriptorSet(r, &d, &b.atlasSet);
        d.mUpdateFrequency = DESCRIPTOR_UPDATE_FREQ_PER_BATCH;
        addDescriptorSet(r, &d, &b.modelSet);
        ASSERT_TRUE(b.frameSet && b.atlasSet && b.modelSet);
        DescriptorData frame[2] = {};
        frame[0].pName = "Lights";
        frame[0].ppBuffers = &b.lights;
        frame[1].pName = "samplerAtlas";
        frame[1].ppSamplers = &b.sampler;
        updateDescriptorSet(r, 0, b.frameSet, 2, frame);
        DescriptorData atlas{};
        atlas.pName = "atlas";
        atlas.ppTextures = &b.atlas;
        updateDescriptorSet(r, 0, b.atlasSet, 1, &atlas);
        DescriptorData model{};
        model.pName = "Model_rootcbv";
        model.ppBuffers = &b.model;
        updateDescriptorSet(r, 0, b.modelSet, 1, &model);
        b.modelIndex = getDescriptorIndexFromName(rs, "Model_rootcbv");
        ASSERT_NE(b.modelIndex, KIT_INVALID_INDEX);
    }
    void FreeBindings()
    {
        Renderer *r = ctx.renderer;
        if (!r)
            return;
        removeDescriptorSet(r, b.frameSet);
        removeDescriptorSet(r, b.atlasSet);
        removeDescriptorSet(r, b.modelSet);
        if (b.lights)
            removeResource(b.lights);
        if (b.model)
            removeResource(b.model);
        if (b.atlas)
            removeResource(b.atlas);
        removeSampler(r, b.sampler);
        b = MaterialBindings{};
    }
    /* Records one frame drawing every sub-mesh of the model's parts into the cleared main
     * target, resolves and presents it; then reads the main target back. */
    std::vector<uint8_t> DrawFrame(HDModel *model, uint32_t layout, bool noMorphBlend, int bindsPerPart = 1)
    {
        ctx.BeginFrame();
        FrameContext &f = ctx.CurrentFrame();
        BindRenderTargetsDesc bind{};
        bind.mRenderTargetCount = 1;
        bind.mRenderTargets[0].pRenderTarget = ctx.mainTarget;
        bind.mRenderTargets[0].mLoadAction = LOAD_ACTION_CLEAR;
        bind.mRenderTargets[0].mOverrideClearValue = true;
        bind.mDepthStencil.pDepthStencil = ctx.depthTarget;
        bind.mDepthStencil.mLoadAction = LOAD_ACTION_CLEAR;
        cmdBindRenderTargets(f.cmd, &bind);
        for (HDModelPart &part : model->parts) {
            for (uint32_t s = 0; s < part.subMeshes.size(); s++) {
                Pipeline *p = part.SelectPipeline(s, layout);
                EXPECT_NE(p, nullptr) << part.subMeshes[s].material;
                if (!p)
                    continue;
                cmdBindPipeline(f.cmd, p);
                cmdBindDescriptorSet(f.cmd, 0, b.frameSet);
                cmdBindDescriptorSet(f.cmd, 0, b.atlasSet);
                DescriptorDataRange range{b.modelIndex, 0, MATERIAL_MODEL_CONSTANTS_BYTES};
                cmdBindDescriptorSetWithRootCbvs(f.cmd, 0, b.modelSet, 1, &range);
                for (int i = 0; i < bindsPerPart; i++)
                    HDModelBindBuffers(f.cmd, &part, noMorphBlend);
                HDModelDrawSubMesh(f.cmd, &part, s);
            }
        }
        cmdBindRenderTargets(f.cmd, nullptr);
        ctx.ResolveToPost();
        ctx.EndFrame();
        waitQueueIdle(ctx.queue);
        std::vector<uint8_t> out;
        EXPECT_TRUE(readbackRenderTarget(ctx.renderer, ctx.mainTarget, RESOURCE_STATE_RENDER_TARGET, &out));
        return out;
    }
    static const uint8_t *Pixel(const std::vector<uint8_t> &rgba, uint32_t w, uint32_t x, uint32_t y)
    {
        return &rgba[((size_t)y * w + x) * 4];
    }
    static bool Near(const uint8_t *p, int r, int g, int b, int a)
    {
        return abs(p[0] - r) <= 2 && abs(p[1] - g) <= 2 && abs(p[2] - b) <= 2 && abs(p[3] - a) <= 2;
    }

    KelvoRenderContext ctx;
    MaterialBindings b;
};

TEST_F(MaterialPipelineTest, All86PipelinesAreMadeAndRemadeForAnotherSampleCount)
{
    Start(64, 48, 1);
    RootSignature *rs = MaterialGetRootSignature();
    ASSERT_NE(rs, nullptr);
    for (int i = 0; i < MATERIAL_PROGRAM_COUNT; i++) {
        EXPECT_NE(MaterialGetPipeline(i), nullptr) << i;
        for (int j = 0; j < i; j++)
            EXPECT_NE(MaterialGetPipeline(i), MaterialGetPipeline(j));
    }
    EXPECT_EQ(MaterialGetPipeline(-1), nullptr);
    EXPECT_EQ(MaterialGetPipeline(MATERIAL_PROGRAM_COUNT), nullptr);

    /* Every name the renderer binds, in the set of its update frequency. */
    struct Binding {
        const char *name;
        uint32_t set;
        uint32_t blockSize;
    } const names[] = {
        {"samplerDefault", 0, 0}, {"detail", 0, 0},          {"Lights", 0, MATERIAL_LIGHTS_BYTES},
        {"ao", 0, 0},             {"samplerAtlas", 0, 0},    {"volume0", 0, 0},
        {"volume1", 0, 0},        {"volume2", 0, 0},         {"atlas", 1, 0},
        {"Model_rootcbv", 2, MATERIAL_MODEL_CONSTANTS_BYTES}, {"vertexStencils", 3, 0},
        {"stencilIndices", 3, 0}, {"stencilWeights", 3, 0},  {"stencilDuWeights", 3, 0},
        {"stencilDvWeights", 3, 0}, {"points", 3, 0},        {"prevPoints", 3, 0},
        {"StencilParams", 3, HDMODEL_STENCIL_PARAMS_BYTES},
    };
    for (int row : {0, 8, 30, 40, 85}) {
        const ShaderReflection *refl = getShaderReflection(MaterialGetShader(row));
        ASSERT_NE(refl, nullptr) << row;
        for (const Binding &n : names) {
            EXPECT_NE(getDescriptorIndexFromName(rs, n.name), KIT_INVALID_INDEX) << n.name;
            const ShaderResource *found = nullptr;
            for (uint32_t k = 0; k < refl->mResourceCount; k++)
                if (strcmp(refl->pResources[k].name, n.name) == 0)
                    found = &refl->pResources[k];
            ASSERT_NE(found, nullptr) << row << " " << n.name;
            EXPECT_EQ(found->set, n.set) << n.name;
            EXPECT_EQ(found->blockSize, n.blockSize) << n.name;
        }
    }
    /* A morph row reads the 4-byte uv layout; a standard row all four attributes. */
    EXPECT_EQ(getShaderReflection(MaterialGetShader(8))->mVertexInputCount, 1u);
    EXPECT_EQ(getShaderReflection(MaterialGetShader(6))->mVertexInputCount, 4u);

    /* A new sample count: the swap chain's targets change and the pipelines follow. */
    ASSERT_TRUE(ctx.CreateSwapChain(64, 48, 4, true));
    ASSERT_TRUE(MaterialRebuildPipelines());
    for (int i = 0; i < MATERIAL_PROGRAM_COUNT; i++)
        EXPECT_NE(MaterialGetPipeline(i), nullptr) << i;
    EXPECT_EQ(MaterialGetRootSignature(), rs);
}

TEST_F(MaterialPipelineTest, APlainModelDrawsThroughItsSelectedPipeline)
{
    const uint32_t W = 64, H = 48;
    Start(W, H, 1);
    MakeBindings();
    /* A quad over the middle half of the target (clip -0.5..0.5), the atlas's four texels
     * on its four quarters; a second, additive part adds blue over the top band. */
    HdmModel desc;
    desc.parts.push_back(HDMESH_Grid(1.0f, 1.0f, 1, 1, "001||||0|0|0|0|"));
    HdmPart band = HDMESH_Grid(2.0f, 0.25f, 1, 1, "001|+|||0|0|0|0|");
    for (HdmVertex &v : band.vertices) {
        v.position[1] += 0.75f;
        v.position[2] = 0.5f;
        v.uv[0] = v.uv[1] = 0.75f; /* the white texel */
    }
    desc.parts.push_back(band);
    std::string file, error;
    ASSERT_TRUE(HDMESH_BuildKmod(desc, &file, &error)) << error;
    writeFile("quad.kmod", file);
    HDModel *model = HDModelLoad(&ctx, path("quad.kmod").c_str(), false);
    ASSERT_NE(model, nullptr);
    ASSERT_NE(model->parts[0].vertexBuffer, nullptr);
    HDModelParseMaterials(model, 1);
    const float tint[4] = {1.0f, 0.5f, 1.0f, 1.0f};
    WriteModelConstants(b.model, tint);

    std::vector<uint8_t> rgba = DrawFrame(model, MATERIAL_LAYOUT_OBJECT, false);
    ASSERT_EQ(rgba.size(), (size_t)W * H * 4);
    std::string png = std::string(RENDER_TEST_OUTPUT_DIR) + "/hdmodel_quad.png";
    EXPECT_TRUE(kitWritePng(png.c_str(), W, H, rgba.data()));
    /* Quarters of the quad (x 16..47, y 12..35): red, green / blue, white, green halved. */
    EXPECT_TRUE(Near(Pixel(rgba, W, 20, 16), 255, 0, 0, 255));
    EXPECT_TRUE(Near(Pixel(rgba, W, 43, 16), 0, 128, 0, 255));
    EXPECT_TRUE(Near(Pixel(rgba, W, 20, 31), 0, 0, 255, 255));
    EXPECT_TRUE(Near(Pixel(rgba, W, 43, 31), 255, 128, 255, 255));
    /* Outside: the clear colour; the additive band (clip y 0.625..0.875: rows 3..8). */
    EXPECT_TRUE(Near(Pixel(rgba, W, 4, 24), 0, 0, 0, 0));
    EXPECT_TRUE(Near(Pixel(rgba, W, 32, 44), 0, 0, 0, 0));
    EXPECT_TRUE(Near(Pixel(rgba, W, 32, 6), 255, 128, 255, 0));

    /* The same under high-definition lighting with a white ambient light, the neutral
     * brightness 1.0 and nothing else (no volume weight, no level colours, the default
     * white occlusion): the lit colour is the texel's. */
    MaterialModes hd;
    hd.lightingMode = 1;
    MaterialSetModes(hd);
    EXPECT_EQ(model->parts[0].SelectPipeline(0, MATERIAL_LAYOUT_OBJECT), MaterialGetPipeline(28));
    const float ambient[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    ASSERT_NE(b.lights->pCpuMappedAddress, nullptr);
    memcpy((uint8_t *)b.lights->pCpuMappedAddress + 16, ambient, 16);
    const float brightness = 1.0f;
    memcpy((uint8_t *)b.lights->pCpuMappedAddress + offsetof(LightsConstants, brightness), &brightness, 4);
    rgba = DrawFrame(model, MATERIAL_LAYOUT_OBJECT, false);
    ASSERT_EQ(rgba.size(), (size_t)W * H * 4);
    EXPECT_TRUE(Near(Pixel(rgba, W, 20, 16), 255, 0, 0, 255));
    EXPECT_TRUE(Near(Pixel(rgba, W, 43, 31), 255, 128, 255, 255));
    EXPECT_TRUE(Near(Pixel(rgba, W, 4, 24), 0, 0, 0, 0));
    EXPECT_EQ(CountLog("", 1), 0);
    HDModelFree(model);
}

TEST_F(MaterialPipelineTest, ASubdivisionPartDrawsItsMorphFrameAndWritesStencilParamsOncePerFrame)
{
    const uint32_t W = 64, H = 48;
    Start(W, H, 1);
    MakeBindings();
    HdmModel desc;
    desc.parts.push_back(HDMESH_SubdivisionGrid(2, 2, "001|||t|0|0|0|0|"));
    std::string file, error;
    ASSERT_TRUE(HDMESH_BuildKmod(desc, &file, &error)) << error;
    writeFile("sub.kmod", file);
    /* Frame 0 a small grid, frame 1 the grid over the left half of the target. */
    HdmFrame small = HDMESH_GridPoints(0.5f, 0.5f, 2, 2, 0.0f), left = HDMESH_GridPoints(1.0f, 2.0f, 2, 2, 0.0f);
    for (std::vector<float> &p : left)
        p[0] -= 0.5f;
    std::string kmor;
    ASSERT_TRUE(HDMESH_BuildKmor({small, left}, &kmor, &error)) << error;
    writeFile("sub.kmor", kmor);

    HDModel *model = HDModelLoad(&ctx, path("sub.kmod").c_str(), true);
    MorphAnim *anim = MorphAnimLoad(&ctx, path("sub.kmor").c_str());
    ASSERT_NE(model, nullptr);
    ASSERT_NE(anim, nullptr);
    ASSERT_NE(anim->buffer, nullptr);
    HDModelPart &part = model->parts[0];
    ASSERT_NE(part.stencils, nullptr);
    for (Buffer *t : part.stencils->tables)
        EXPECT_NE(t, nullptr);
    HDModelParseMaterials(model, 1);
    const float tint[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    WriteModelConstants(b.model, tint);
    MorphState::SetFrame(part.stencils, anim, 0);
    MorphState::SetFrame(part.stencils, anim, 1);

    /* Bound twice in the frame: written once, with the previous frame blended away by a
     * no-morph-blend draw (both slots frame 1). */
    std::vector<uint8_t> rgba = DrawFrame(model, MATERIAL_LAYOUT_OBJECT, true, 2);
    SubdivisionStencils *s = part.stencils;
    ASSERT_NE(s->descriptorSet, nullptr);
    ASSERT_EQ(s->stencilParams.size(), 2u);
    EXPECT_EQ(s->stencilParamsSize, 16u);
    EXPECT_EQ(s->lastFrameWritten, 0u);
    uint32_t words[2] = {};
    ASSERT_TRUE(readbackBuffer(ctx.renderer, s->stencilParams[0], 0, 8, words));
    EXPECT_EQ(words[0], 9u);
    EXPECT_EQ(words[1], 9u);
    std::string png = std::string(RENDER_TEST_OUTPUT_DIR) + "/hdmodel_morph.png";
    EXPECT_TRUE(kitWritePng(png.c_str(), W, H, rgba.data()));
    /* The left half is the atlas (red top-left, blue bottom-left quarters); the right
     * half is empty. */
    EXPECT_TRUE(Near(Pixel(rgba, W, 4, 4), 255, 0, 0, 255));
    EXPECT_TRUE(Near(Pixel(rgba, W, 4, 43), 0, 0, 255, 255));
    EXPECT_TRUE(Near(Pixel(rgba, W, 40, 24), 0, 0, 0, 0));

    /* A bind that finds its frame written leaves the buffer alone: mark it, bind again in
     * the same frame index without a new morph frame. */
    const uint32_t mark[2] = {0xDEAD, 0xBEEF};
    BufferUpdateDesc update{s->stencilParams[0], 0, 8};
    beginUpdateResource(&update);
    ASSERT_NE(update.pMappedData, nullptr);
    memcpy(update.pMappedData, mark, 8);
    endUpdateResource(&update, nullptr);
    ctx.frameIndex = 0;
    ctx.BeginFrame();
    HDModelBindBuffers(ctx.CurrentFrame().cmd, &part, false);
    ctx.EndFrame();
    waitQueueIdle(ctx.queue);
    ASSERT_TRUE(readbackBuffer(ctx.renderer, s->stencilParams[0], 0, 8, words));
    EXPECT_EQ(words[0], 0xDEADu);

    /* The other frame in flight writes its own buffer; with blending, the previous
     * frame's offset rides in the high word. */
    ctx.frameIndex = 1;
    ctx.BeginFrame();
    HDModelBindBuffers(ctx.CurrentFrame().cmd, &part, false);
    ctx.EndFrame();
    waitQueueIdle(ctx.queue);
    ASSERT_TRUE(readbackBuffer(ctx.renderer, s->stencilParams[1], 0, 8, words));
    EXPECT_EQ(words[0], 9u);
    EXPECT_EQ(words[1], 0u);

    /* A level unload drops the binding; the next frame's bind writes nothing to points. */
    MorphStateReset(s);
    EXPECT_EQ(s->lastFrameWritten, HDMODEL_NO_FRAME);
    MorphAnimFree(anim);
    HDModelFree(model);
    EXPECT_EQ(CountLog("", 1), 0);
}

} // namespace
