/* DDS textures: every header and format the kit takes parses to its format, size and
 * mips and uploads byte-exact; cut, lying and unsupported files give no texture, one log
 * line and no read past their end (the sanitizer build watches that). */
#include <gtest/gtest.h>

#include <stdio.h>

#include "platform/forge/internal.h"
#include "platform/forge/kit_testutil.h"
#include "tests/platform/forge/kit_fixture.h"
#include "tests/support/corrupt_cases.h"
#include "tools/mkdds/ddswrite.h"

namespace {

struct DdsCase {
    const char *file;
    DdsFormat format;
    DdsHeader header;
    uint32_t width, height, depth, mips;
    Format expected;
};

/* Each format with each header it has, 2-D with mips (odd sizes for the block edges) and
 * volumes. */
const DdsCase kCases[] = {
    {"rgba8_legacy.dds", DdsFormat::RGBA8, DdsHeader::Legacy, 16, 8, 1, 0, Format::R8G8B8A8_UNORM},
    {"bgra8_legacy.dds", DdsFormat::BGRA8, DdsHeader::Legacy, 16, 16, 1, 3, Format::B8G8R8A8_UNORM},
    {"l8.dds", DdsFormat::L8, DdsHeader::Legacy, 13, 7, 1, 0, Format::R8_UNORM},
    {"a8l8.dds", DdsFormat::A8L8, DdsHeader::Legacy, 8, 8, 1, 2, Format::R8G8_UNORM},
    {"dxt1.dds", DdsFormat::BC1, DdsHeader::Legacy, 32, 32, 1, 0, Format::BC1_RGBA_UNORM},
    {"dxt3.dds", DdsFormat::BC2, DdsHeader::Legacy, 16, 12, 1, 2, Format::BC2_UNORM},
    {"dxt5.dds", DdsFormat::BC3, DdsHeader::Legacy, 20, 20, 1, 0, Format::BC3_UNORM},
    {"ati1.dds", DdsFormat::BC4, DdsHeader::Legacy, 8, 8, 1, 0, Format::BC4_UNORM},
    {"ati2.dds", DdsFormat::BC5, DdsHeader::Legacy, 8, 4, 1, 0, Format::BC5_UNORM},
    {"r8.dds", DdsFormat::R8, DdsHeader::Dx10, 9, 5, 1, 0, Format::R8_UNORM},
    {"r8g8.dds", DdsFormat::R8G8, DdsHeader::Dx10, 16, 16, 1, 0, Format::R8G8_UNORM},
    {"rgba8.dds", DdsFormat::RGBA8, DdsHeader::Dx10, 16, 16, 1, 0, Format::R8G8B8A8_UNORM},
    {"rgba8_srgb.dds", DdsFormat::RGBA8_SRGB, DdsHeader::Dx10, 8, 8, 1, 1, Format::R8G8B8A8_SRGB},
    {"bgra8.dds", DdsFormat::BGRA8, DdsHeader::Dx10, 8, 8, 1, 1, Format::B8G8R8A8_UNORM},
    {"bgra8_srgb.dds", DdsFormat::BGRA8_SRGB, DdsHeader::Dx10, 8, 8, 1, 1, Format::B8G8R8A8_SRGB},
    {"rgba16f.dds", DdsFormat::RGBA16F, DdsHeader::Dx10, 8, 8, 1, 0, Format::R16G16B16A16_SFLOAT},
    {"r32f.dds", DdsFormat::R32F, DdsHeader::Dx10, 8, 8, 1, 0, Format::R32_SFLOAT},
    {"bc1.dds", DdsFormat::BC1, DdsHeader::Dx10, 16, 16, 1, 0, Format::BC1_RGBA_UNORM},
    {"bc1_srgb.dds", DdsFormat::BC1_SRGB, DdsHeader::Dx10, 16, 16, 1, 1, Format::BC1_RGBA_SRGB},
    {"bc2.dds", DdsFormat::BC2, DdsHeader::Dx10, 16, 16, 1, 1, Format::BC2_UNORM},
    {"bc3.dds", DdsFormat::BC3, DdsHeader::Dx10, 16, 16, 1, 0, Format::BC3_UNORM},
    {"bc3_srgb.dds", DdsFormat::BC3_SRGB, DdsHeader::Dx10, 16, 16, 1, 1, Format::BC3_SRGB},
    {"bc4.dds", DdsFormat::BC4, DdsHeader::Dx10, 16, 16, 1, 0, Format::BC4_UNORM},
    {"bc5.dds", DdsFormat::BC5, DdsHeader::Dx10, 16, 16, 1, 0, Format::BC5_UNORM},
    {"bc7.dds", DdsFormat::BC7, DdsHeader::Dx10, 12, 12, 1, 0, Format::BC7_UNORM},
    {"bc7_srgb.dds", DdsFormat::BC7_SRGB, DdsHeader::Dx10, 16, 16, 1, 1, Format::BC7_SRGB},
    {"volume_legacy.dds", DdsFormat::RGBA8, DdsHeader::Legacy, 8, 4, 6, 0, Format::R8G8B8A8_UNORM},
    {"volume_r8.dds", DdsFormat::R8, DdsHeader::Dx10, 4, 4, 4, 1, Format::R8_UNORM},
    {"volume_bc1.dds", DdsFormat::BC1, DdsHeader::Dx10, 8, 8, 3, 0, Format::BC1_RGBA_UNORM},
};

uint32_t FullChain(uint32_t w, uint32_t h, uint32_t d)
{
    uint32_t n = 1;
    while ((std::max({w, h, d}) >> n) > 0)
        n++;
    return n;
}

std::string Build(const DdsCase &c, std::vector<std::string> *payloads)
{
    DdsWriteOptions options;
    options.format = c.format;
    options.header = c.header;
    options.mips = c.mips;
    std::string file, error;
    DdsPicture picture = DDSWRITE_Pattern("gradient", c.width, c.height, c.depth, 1);
    EXPECT_TRUE(DDSWRITE_Build(picture, options, &file, payloads, &error)) << error;
    return file;
}

std::string WriteFixture(const std::string &path, const std::string &bytes)
{
    FILE *f = fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f) {
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    return path;
}

Texture *LoadFile(const std::string &path)
{
    Texture *texture = nullptr;
    TextureLoadDesc ld{};
    ld.ppTexture = &texture;
    ld.pFileName = path.c_str();
    ld.mContainer = TEXTURE_CONTAINER_DDS;
    SyncToken token = 0;
    addResource(&ld, &token);
    waitForToken(&token);
    return texture;
}

int ErrorLines()
{
    return static_cast<int>(KitTestLog().size());
}

/* Without a GPU: the parser's view of every case, and of every damaged twin. */
class DdsParse : public ::testing::Test {
protected:
    void SetUp() override
    {
        KitTestEnvironment();
        KitTestLog().clear();
    }
};

TEST_F(DdsParse, EveryFormatGivesItsSizeMipsAndBytes)
{
    for (const DdsCase &c : kCases) {
        SCOPED_TRACE(c.file);
        std::vector<std::string> payloads;
        std::string file = Build(c, &payloads);
        KitImageData image;
        ASSERT_TRUE(kitParseDds(reinterpret_cast<const uint8_t *>(file.data()), file.size(), c.file, &image));
        uint32_t mips = c.mips ? c.mips : FullChain(c.width, c.height, c.depth);
        EXPECT_EQ(image.desc.mFormat, c.expected);
        EXPECT_EQ(image.desc.mWidth, c.width);
        EXPECT_EQ(image.desc.mHeight, c.height);
        EXPECT_EQ(image.desc.mDepth, c.depth);
        EXPECT_EQ(image.desc.mMipLevels, mips);
        EXPECT_EQ(image.desc.mArraySize, 1u);
        ASSERT_EQ(image.mips.size(), payloads.size());
        for (size_t m = 0; m < payloads.size(); ++m)
            EXPECT_EQ(std::string(image.mips[m].begin(), image.mips[m].end()), payloads[m]) << "mip " << m;
    }
    EXPECT_EQ(ErrorLines(), 0);
}

TEST_F(DdsParse, RefusedFilesLogOneLineWhy)
{
    std::string legacy = Build(kCases[4], nullptr);  /* DXT1 with mips */
    std::string dx10 = Build(kCases[20], nullptr);   /* BC3 with a DX10 header */
    std::string volume = Build(kCases[26], nullptr); /* a legacy volume */
    struct Case {
        const char *what;
        const std::string *good;
        const char *kind;
        const char *logged;
    } cases[] = {
        {"bad magic", &legacy, "magic", "not a DDS file"},
        {"header cut", &dx10, "cut-header", "header is cut short"},
        {"data cut (legacy)", &legacy, "cut-data", "cut short"},
        {"data cut (DX10)", &dx10, "cut-data", "cut short"},
        {"volume cut", &volume, "cut-data", "cut short"},
        {"cube map (legacy)", &legacy, "cube", "cube maps"},
        {"cube map (DX10)", &dx10, "cube", "cube maps"},
        {"array", &dx10, "array", "arrays"},
        {"more mips than the size has", &legacy, "mips", "mips"},
        {"unknown FourCC", &legacy, "format", "FourCC \"ABCD\""},
        {"unknown DXGI format", &dx10, "format", "DXGI format 6"},
        {"nonsense size", &dx10, "size", "beyond"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string bad, error;
        ASSERT_TRUE(DDSWRITE_Corrupt(*c.good, c.kind, &bad, &error)) << error;
        KitTestLog().clear();
        KitImageData image;
        EXPECT_FALSE(kitParseDds(reinterpret_cast<const uint8_t *>(bad.data()), bad.size(), "atlas007.DDS", &image));
        ASSERT_EQ(ErrorLines(), 1);
        EXPECT_NE(KitTestLog()[0].find("atlas007.DDS"), std::string::npos) << KitTestLog()[0];
        EXPECT_NE(KitTestLog()[0].find(c.logged), std::string::npos) << KitTestLog()[0];
    }
    /* Formats with no place in the kit, written by hand as they come in other tools' files. */
    std::string rgb565 = legacy;
    const uint32_t flags = 0x40, bits = 16, masks[4] = {0xF800, 0x07E0, 0x001F, 0};
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            rgb565[at + i] = static_cast<char>(v >> (8 * i));
    };
    put(80, flags);
    put(84, 0);
    put(88, bits);
    for (int i = 0; i < 4; ++i)
        put(92 + 4 * i, masks[i]);
    KitTestLog().clear();
    KitImageData image;
    EXPECT_FALSE(kitParseDds(reinterpret_cast<const uint8_t *>(rgb565.data()), rgb565.size(), "x.dds", &image));
    EXPECT_EQ(ErrorLines(), 1);
    EXPECT_EQ(KitTestLogCount("16-bit pixels"), 1);
}

/* Every cut, flip and huge field of good files parses to a consistent image or is refused
 * with exactly one line; never a read past the bytes given (checked by the sanitizer). */
TEST_F(DdsParse, DamagedFilesNeverReadPastTheirEnd)
{
    const DdsCase *goods[] = {&kCases[4], &kCases[20], &kCases[26], &kCases[16], &kCases[24]};
    uint32_t seed = 24;
    size_t refused = 0, taken = 0;
    for (const DdsCase *good : goods) {
        SCOPED_TRACE(good->file);
        std::string file = Build(*good, nullptr);
        CorruptPlan plan;
        plan.truncate_up_to = 4 + 124 + 20 + 16;
        plan.truncate_stride = 7;
        plan.flips = 200;
        plan.flip_bytes = 3;
        plan.fields = 60;
        plan.slices = 40;
        plan.le_fields_from = 4;
        plan.le_fields_to = 4 + 124 + 20;
        for (const CorruptCase &c : CorruptCasesOf(file, seed++, plan)) {
            /* An exact-size copy, so the sanitizer sees any read past the end. */
            std::vector<uint8_t> bytes(c.bytes.begin(), c.bytes.end());
            KitTestLog().clear();
            KitImageData image;
            bool ok = kitParseDds(bytes.data(), bytes.size(), "damaged.dds", &image);
            if (!ok) {
                refused++;
                ASSERT_EQ(ErrorLines(), 1) << c.what;
                continue;
            }
            taken++;
            ASSERT_EQ(ErrorLines(), 0) << c.what;
            /* What is taken is self-consistent: the mips hold exactly their sizes. */
            const TextureDesc &d = image.desc;
            ASSERT_EQ(image.mips.size(), d.mMipLevels) << c.what;
            uint64_t total = 0;
            for (uint32_t m = 0; m < d.mMipLevels; ++m) {
                uint32_t bw = getFormatBlockWidth(d.mFormat), bh = getFormatBlockHeight(d.mFormat);
                uint64_t expect = uint64_t((kitMipSize(d.mWidth, m) + bw - 1) / bw) *
                                  ((kitMipSize(d.mHeight, m) + bh - 1) / bh) * getFormatBlockBytes(d.mFormat) *
                                  kitMipSize(d.mDepth, m);
                ASSERT_EQ(image.mips[m].size(), expect) << c.what << " mip " << m;
                total += expect;
            }
            ASSERT_LE(total, bytes.size()) << c.what;
        }
    }
    EXPECT_GT(refused, 0u);
    EXPECT_GT(taken, 0u); /* flips inside the pixels leave a valid file */
}

/* On the device: files through the loader, read back mip by mip. */
class DdsLoad : public KitTest {};

TEST_F(DdsLoad, EveryFormatUploadsAndReadsBack)
{
    for (const DdsCase &c : kCases) {
        SCOPED_TRACE(c.file);
        std::vector<std::string> payloads;
        std::string path = WriteFixture(this->path(c.file), Build(c, &payloads));
        Texture *texture = LoadFile(path);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->mFormat, c.expected);
        EXPECT_EQ(texture->mWidth, c.width);
        EXPECT_EQ(texture->mHeight, c.height);
        EXPECT_EQ(texture->mDepth, c.depth);
        EXPECT_EQ(texture->mMipLevels, static_cast<uint32_t>(payloads.size()));
        for (uint32_t m = 0; m < payloads.size(); ++m) {
            std::vector<uint8_t> back;
            ASSERT_TRUE(readbackTexture(renderer, texture, RESOURCE_STATE_SHADER_RESOURCE, &back, m));
            EXPECT_EQ(std::string(back.begin(), back.end()), payloads[m]) << "mip " << m;
        }
        removeResource(texture);
    }
    EXPECT_EQ(ErrorLines(), 0);
}

/* Block-compressed files drawn: sampled by a full-screen pass into a target of their
 * size, they give back the picture they were made from (the "blocks" picture, whose
 * colours the encoders keep), so the GPU decodes what the reader uploaded. */
TEST_F(DdsLoad, CompressedFormatsDrawAsTheirPicture)
{
    struct Case {
        DdsFormat format;
        DdsHeader header;
        uint32_t channels; /* kept: R, RG, RGB (opaque: the writer's BC1 has no alpha) or RGBA */
    } cases[] = {
        {DdsFormat::BC1, DdsHeader::Legacy, 3}, {DdsFormat::BC2, DdsHeader::Legacy, 4},
        {DdsFormat::BC3, DdsHeader::Dx10, 4},   {DdsFormat::BC4, DdsHeader::Legacy, 1},
        {DdsFormat::BC5, DdsHeader::Dx10, 2},   {DdsFormat::BC7, DdsHeader::Dx10, 4},
    };
    const uint32_t size = 24;
    Shader *shader = KitLoadShader(renderer, "fullscreen.vert", "sample.frag");
    ASSERT_NE(shader, nullptr);
    SamplerDesc sd{};
    sd.mMinFilter = sd.mMagFilter = FILTER_NEAREST;
    sd.mAddressU = sd.mAddressV = sd.mAddressW = ADDRESS_MODE_CLAMP_TO_EDGE;
    Sampler *sampler = nullptr;
    addSampler(renderer, &sd, &sampler);
    const char *staticName = "sampler0";
    RootSignatureDesc rd{};
    rd.ppShaders = &shader;
    rd.mShaderCount = 1;
    rd.ppStaticSamplerNames = &staticName;
    rd.ppStaticSamplers = &sampler;
    rd.mStaticSamplerCount = 1;
    RootSignature *rs = nullptr;
    addRootSignature(renderer, &rd, &rs);
    ASSERT_NE(rs, nullptr);
    DescriptorSetDesc dd{rs, DESCRIPTOR_UPDATE_FREQ_NONE, 1};
    DescriptorSet *set = nullptr;
    addDescriptorSet(renderer, &dd, &set);
    Format targetFormat = Format::R8G8B8A8_UNORM;
    PipelineDesc pd{};
    pd.mType = PIPELINE_TYPE_GRAPHICS;
    pd.pName = "dds draw";
    pd.mGraphicsDesc.pShaderProgram = shader;
    pd.mGraphicsDesc.pRootSignature = rs;
    pd.mGraphicsDesc.pColorFormats = &targetFormat;
    pd.mGraphicsDesc.mRenderTargetCount = 1;
    pd.mGraphicsDesc.mSampleCount = 1;
    pd.mGraphicsDesc.mPrimitiveTopo = PRIMITIVE_TOPO_TRI_LIST;
    Pipeline *pipeline = nullptr;
    addPipeline(renderer, &pd, &pipeline);
    ASSERT_NE(pipeline, nullptr);
    RenderTargetDesc td{};
    td.pName = "dds draw target";
    td.mWidth = td.mHeight = size;
    td.mSampleCount = 1;
    td.mFormat = targetFormat;
    td.mStartState = RESOURCE_STATE_RENDER_TARGET;
    td.mDescriptors = DESCRIPTOR_TYPE_TEXTURE;
    RenderTarget *target = nullptr;
    addRenderTarget(renderer, &td, &target);
    ASSERT_NE(target, nullptr);
    CmdPoolDesc cpd{queue, false};
    CmdPool *pool = nullptr;
    addCmdPool(renderer, &cpd, &pool);
    CmdDesc cd{pool, false, "dds draw"};
    Cmd *cmd = nullptr;
    addCmd(renderer, &cd, &cmd);
    Fence *fence = nullptr;
    addFence(renderer, &fence);

    DdsPicture picture = DDSWRITE_Pattern("blocks", size, size, 1, 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(DDSWRITE_FormatName(c.format));
        DdsWriteOptions options;
        options.format = c.format;
        options.header = c.header;
        std::string file, error;
        ASSERT_TRUE(DDSWRITE_Build(picture, options, &file, nullptr, &error)) << error;
        Texture *texture = LoadFile(WriteFixture(path("drawn.dds"), file));
        ASSERT_NE(texture, nullptr);
        DescriptorData d{};
        d.pName = "texture0";
        d.ppTextures = &texture;
        updateDescriptorSet(renderer, 0, set, 1, &d);
        resetCmdPool(renderer, pool);
        beginCmd(cmd);
        BindRenderTargetsDesc bind{};
        bind.mRenderTargetCount = 1;
        bind.mRenderTargets[0].pRenderTarget = target;
        bind.mRenderTargets[0].mLoadAction = LOAD_ACTION_CLEAR;
        cmdBindRenderTargets(cmd, &bind);
        cmdSetViewport(cmd, 0, 0, size, size, 0, 1);
        cmdSetScissor(cmd, 0, 0, size, size);
        cmdBindPipeline(cmd, pipeline);
        cmdBindDescriptorSet(cmd, 0, set);
        cmdDraw(cmd, 3, 0);
        cmdBindRenderTargets(cmd, nullptr);
        endCmd(cmd);
        QueueSubmitDesc qs{};
        qs.ppCmds = &cmd;
        qs.mCmdCount = 1;
        qs.pSignalFence = fence;
        queueSubmit(queue, &qs);
        waitForFences(renderer, 1, &fence);
        std::vector<uint8_t> back;
        ASSERT_TRUE(readbackRenderTarget(renderer, target, RESOURCE_STATE_RENDER_TARGET, &back, 0));
        ASSERT_EQ(back.size(), picture.rgba.size());
        /* The channels the format has; the others read as the defaults (0, 0, 1). */
        std::vector<uint8_t> expected(picture.rgba);
        for (size_t i = 0; i < expected.size(); i += 4)
            for (uint32_t ch = c.channels; ch < 4; ++ch)
                expected[i + ch] = ch == 3 ? 255 : 0;
        KitImageCompare cmp = kitCompareImages(back, expected, size, size, 2, 0.0, nullptr);
        EXPECT_TRUE(cmp.match) << cmp.message;
        removeResource(texture);
    }
    EXPECT_EQ(ErrorLines(), 0);
    removeFence(renderer, fence);
    removeCmd(renderer, cmd);
    removeCmdPool(renderer, pool);
    removeRenderTarget(renderer, target);
    removePipeline(renderer, pipeline);
    removeDescriptorSet(renderer, set);
    removeRootSignature(renderer, rs);
    removeSampler(renderer, sampler);
    removeShader(renderer, shader);
}

TEST_F(DdsLoad, RefusedFilesGiveNullAndOneLine)
{
    std::string good = Build(kCases[20], nullptr);
    for (const std::string &kind : DDSWRITE_CorruptionKinds()) {
        SCOPED_TRACE(kind);
        std::string bad, error;
        ASSERT_TRUE(DDSWRITE_Corrupt(good, kind, &bad, &error)) << error;
        std::string path = WriteFixture(this->path("TB03_sky.DDS"), bad);
        KitTestLog().clear();
        EXPECT_EQ(LoadFile(path), nullptr);
        EXPECT_EQ(ErrorLines(), 1);
        EXPECT_EQ(KitTestLogCount("TB03_sky.DDS"), 1);
    }
    EXPECT_EQ(getMemoryStats(renderer).liveAllocations, 0u);
}

} // namespace
