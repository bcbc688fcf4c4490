/* DDS textures: every header and format the kit takes parses to its format, size and
 * mips and uploads byte-exact; cut, lying and unsupported files give no texture, one log
 * line and no read past their end (the sanitizer build watches that). */
#include <gtest/gtest.h>

#include <stdio.h>

#include "platform/forge/internal.h"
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
