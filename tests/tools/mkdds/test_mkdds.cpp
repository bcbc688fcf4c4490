/* mkdds: the program writes what the writer library builds for its options (generated
 * pictures and PNG input), the damaged twins on request, and refuses bad arguments;
 * the library's float, mip and header choices hold the values they stand for. */
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>

#include <stb/stb_image_write.h>

#include <string>

#include "tests/support/test_support.h"
#include "tools/mkdds/ddswrite.h"

namespace {

class MkDds : public TempDirTest {
protected:
    int Run(const std::string &args)
    {
        std::string command = std::string(MKDDS_EXE) + " " + args + " >/dev/null 2>&1";
        int status = system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    static std::string Built(const DdsPicture &picture, DdsFormat format, uint32_t mips, DdsHeader header)
    {
        DdsWriteOptions o;
        o.format = format;
        o.mips = mips;
        o.header = header;
        std::string file, error;
        EXPECT_TRUE(DDSWRITE_Build(picture, o, &file, nullptr, &error)) << error;
        return file;
    }
};

TEST_F(MkDds, WritesWhatTheLibraryBuilds)
{
    struct Case {
        const char *args;
        const char *pattern;
        uint32_t w, h, d;
        DdsFormat format;
        uint32_t mips;
        DdsHeader header;
    } cases[] = {
        {"--format BC1 --size 32x16 --mips full", "gradient", 32, 16, 1, DdsFormat::BC1, 0, DdsHeader::Auto},
        {"--format BC3 --header dx10 --pattern blocks --mips 2", "blocks", 64, 64, 1, DdsFormat::BC3, 2,
         DdsHeader::Dx10},
        {"--format R8 --size 8x8 --depth 4 --mips full", "gradient", 8, 8, 4, DdsFormat::R8, 0, DdsHeader::Auto},
        {"--format RGBA16F --size 4x4 --pattern checker --variant 1", "checker", 4, 4, 1, DdsFormat::RGBA16F, 1,
         DdsHeader::Auto},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        ASSERT_EQ(Run(path("out.dds") + " " + c.args), 0);
        DdsPicture picture = DDSWRITE_Pattern(c.pattern, c.w, c.h, c.d, strstr(c.args, "--variant 1") ? 1 : 0);
        EXPECT_EQ(readFile("out.dds"), Built(picture, c.format, c.mips, c.header));
    }

    /* A PNG picture. */
    DdsPicture picture = DDSWRITE_Pattern("blocks", 12, 8, 1, 3);
    ASSERT_TRUE(stbi_write_png(path("in.png").c_str(), 12, 8, 4, picture.rgba.data(), 12 * 4));
    ASSERT_EQ(Run(path("out.dds") + " --format BGRA8 --from " + path("in.png")), 0);
    EXPECT_EQ(readFile("out.dds"), Built(picture, DdsFormat::BGRA8, 1, DdsHeader::Auto));

    /* Every damaged twin differs from the good file. */
    std::string good = Built(DDSWRITE_Pattern("gradient", 64, 64, 1, 0), DdsFormat::BC3, 1, DdsHeader::Dx10);
    for (const std::string &kind : DDSWRITE_CorruptionKinds()) {
        ASSERT_EQ(Run(path("bad.dds") + " --format BC3 --header dx10 --corrupt " + kind), 0) << kind;
        std::string bad = readFile("bad.dds");
        EXPECT_NE(bad, good) << kind;
        EXPECT_EQ(bad.substr(0, 4) == "DDS ", kind != "magic") << kind;
    }
}

TEST_F(MkDds, BadArgumentsAndImpossibleRequests)
{
    struct Case {
        const char *args;
        int status;
    } cases[] = {
        {"", 2},
        {"--format", 2},
        {"OUT --format BC9", 2},
        {"OUT --size 0x4", 2},
        {"OUT --size 20000x4", 2},
        {"OUT --mips many", 2},
        {"OUT --pattern plaid", 2},
        {"OUT --header sideways", 2},
        {"OUT --bogus 1", 2},
        {"OUT --size 4x4 --mips 4", 1},         /* a 4x4 picture has 3 mips */
        {"OUT --format L8 --header dx10", 1},   /* luminance has only a legacy header */
        {"OUT --format BC7 --header legacy", 1}, /* BC7 has only a DX10 header */
        {"OUT --format RGBA8 --corrupt array", 1}, /* a legacy header has no array size */
        {"OUT --corrupt bent", 1},
        {"OUT --from missing.png", 1},
        {"/no/such/folder/out.dds", 1},
    };
    for (const Case &c : cases) {
        std::string args = c.args;
        if (args.rfind("OUT", 0) == 0)
            args = path("out.dds") + args.substr(3);
        EXPECT_EQ(Run(args), c.status) << c.args;
    }
    EXPECT_EQ(Run("--help"), 0);
}

TEST_F(MkDds, ValuesKeepTheirMeaning)
{
    /* Half floats of 0, 1 and 128/255; the float format holds r / 255. */
    DdsPicture p;
    p.width = 1;
    p.height = 1;
    p.rgba = {0, 255, 128, 255};
    std::vector<std::string> payloads;
    std::string file, error;
    DdsWriteOptions o;
    o.format = DdsFormat::RGBA16F;
    ASSERT_TRUE(DDSWRITE_Build(p, o, &file, &payloads, &error));
    const uint16_t expected[4] = {0x0000, 0x3C00, 0x3804 /* 0.50196 */, 0x3C00};
    ASSERT_EQ(payloads[0].size(), 8u);
    EXPECT_EQ(memcmp(payloads[0].data(), expected, 8), 0);
    o.format = DdsFormat::R32F;
    p.rgba = {51, 0, 0, 0};
    ASSERT_TRUE(DDSWRITE_Build(p, o, &file, &payloads, &error));
    float f = 0;
    memcpy(&f, payloads[0].data(), 4);
    EXPECT_FLOAT_EQ(f, 0.2f);

    /* Mips: each level halves every axis down to 1 and averages its 2x2x2 texels. */
    DdsPicture v = DDSWRITE_Pattern("checker", 16, 16, 4, 0);
    DdsPicture half = DDSWRITE_Downsample(v);
    EXPECT_EQ(half.width, 8u);
    EXPECT_EQ(half.depth, 2u);
    DdsPicture last = v;
    while (last.width > 1 || last.depth > 1)
        last = DDSWRITE_Downsample(last);
    EXPECT_EQ(last.height, 1u);
    EXPECT_EQ(last.rgba[0], 128u) << "half the checker's texels are white";
    EXPECT_EQ(last.rgba[3], 255u);

    /* The header's kind: legacy where the format has one (volumes too), else DX10. */
    std::string legacy = Built(v, DdsFormat::RGBA8, 0, DdsHeader::Auto);
    EXPECT_EQ(legacy.substr(84, 4), std::string("\0\0\0\0", 4)) << "no FourCC: masks";
    EXPECT_EQ(legacy.size(), 128u + (16 * 16 * 4 + 8 * 8 * 2 + 4 * 4 * 1 + 2 * 2 + 1) * 4u);
    std::string dx10 = Built(v, DdsFormat::BC7, 1, DdsHeader::Auto);
    EXPECT_EQ(dx10.substr(84, 4), "DX10");
}

} // namespace
