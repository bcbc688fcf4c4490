/*
 * The UI's TGA decoder: orientations, bit depths, refusals with the library's texts, and
 * damaged files (cut, flipped, lying headers) that give no image and a log line.
 */
#include "tests/platform/rml/support/rml_test_support.h"
#include "tests/support/corrupt_cases.h"
#include "tools/mktga/tgawrite.h"
#include "ui/tgaimage.h"

namespace {

/* A 3 x 2 picture whose every pixel differs: top row red, green, blue; bottom row
 * white, half-transparent grey, black. */
std::vector<uint8_t> Picture()
{
    return {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255, 128, 128, 128, 128, 0, 0, 0, 255};
}

} // namespace

class UiTgaTest : public ::RmlTest::RmlTest {
protected:
    bool Decode(const std::string &bytes)
    {
        rgba.clear();
        width = height = -7;
        return UI_DecodeTGA(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), "t.tga", rgba, width,
                            height);
    }
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
};

TEST_F(UiTgaTest, OrientationsAndDepths)
{
    const std::vector<uint8_t> picture = Picture();
    for (bool top_down : {false, true}) {
        ASSERT_TRUE(Decode(TGA_Encode(3, 2, picture, 32, top_down))) << top_down;
        EXPECT_EQ(width, 3);
        EXPECT_EQ(height, 2);
        EXPECT_EQ(rgba, picture) << "upright whichever row the file stores first: " << top_down;
    }
    /* 24 bits: the same colours, alpha 255, rows of width x 4 bytes. */
    std::vector<uint8_t> opaque = picture;
    for (size_t i = 3; i < opaque.size(); i += 4)
        opaque[i] = 255;
    ASSERT_TRUE(Decode(TGA_Encode(3, 2, picture, 24, false)));
    EXPECT_EQ(rgba, opaque);
    ASSERT_TRUE(Decode(TGA_Encode(3, 2, picture, 24, true)));
    EXPECT_EQ(rgba, opaque);

    /* The bottom-up file stores the bottom row first. */
    const std::string file = TGA_Encode(3, 2, picture, 32, false);
    EXPECT_EQ(uint8_t(file[18]), 255); /* white's blue */
    EXPECT_EQ(uint8_t(file[18 + 12 + 2]), 255); /* then red's red */
    EXPECT_TRUE(system.log.empty());
}

TEST_F(UiTgaTest, AnIdentificationFieldIsSkipped)
{
    std::string file = TGA_Encode(3, 2, Picture(), 32, true);
    file[0] = 4;
    file.insert(18, "tarq");
    ASSERT_TRUE(Decode(file));
    EXPECT_EQ(rgba, Picture());
}

TEST_F(UiTgaTest, RefusalsWithTheLibrarysTexts)
{
    const std::string good = TGA_Encode(3, 2, Picture(), 32, false);
    const struct {
        size_t offset;
        uint8_t value;
        const char *text;
    } table[] = {
        {2, 10, "Only 24/32bit uncompressed TGAs are supported."}, /* run-length coded */
        {2, 1, "Only 24/32bit uncompressed TGAs are supported."},  /* colour-mapped */
        {16, 16, "Only 24 and 32bit textures are supported"},
        {16, 8, "Only 24 and 32bit textures are supported"},
        {16, 23, "Only 24 and 32bit textures are supported"},
        {16, 0xf0, "Only 24 and 32bit textures are supported"}, /* a negative count */
        {12, 0, "has no pixels"},                                  /* width 0 */
        {15, 0x80, "has no pixels"},                               /* height negative */
        {13, 0x7f, "is cut short"},                                /* width 32515 */
        {16, 64, "is cut short"},                                  /* 8 bytes a pixel */
    };
    for (const auto &row : table) {
        std::string file = good;
        file[row.offset] = char(row.value);
        system.log.clear();
        EXPECT_FALSE(Decode(file)) << row.offset << "=" << int(row.value);
        EXPECT_TRUE(rgba.empty());
        EXPECT_EQ(width, -7); /* outputs untouched */
        ASSERT_EQ(system.Messages(Rml::Log::LT_ERROR).size(), 1u) << row.offset;
        EXPECT_NE(system.Messages(Rml::Log::LT_ERROR)[0].find(row.text), std::string::npos)
            << system.Messages(Rml::Log::LT_ERROR)[0];
    }
    /* Bits 33 to 39 count as 32 with alpha, four bytes a pixel. */
    std::string file = good;
    file[16] = 39;
    ASSERT_TRUE(Decode(file));
    EXPECT_EQ(rgba, Picture());
}

TEST_F(UiTgaTest, DamagedFilesGiveNoImageAndALogLine)
{
    const std::string good = TGA_Encode(5, 4, std::vector<uint8_t>(5 * 4 * 4, 200), 32, false);
    /* Every cut. */
    for (size_t n = 0; n < good.size(); n++) {
        system.log.clear();
        EXPECT_FALSE(Decode(good.substr(0, n))) << n;
        EXPECT_EQ(system.Messages(Rml::Log::LT_ERROR).size(), 1u) << n;
    }
    EXPECT_FALSE(UI_DecodeTGA(nullptr, 100, "null", rgba, width, height));

    /* Flips, huge header fields and slices: decoded whole or refused with a line. */
    CorruptPlan plan;
    plan.truncate_up_to = 0;
    plan.fields = 0;
    plan.le_fields_from = 0;
    plan.le_fields_to = 18;
    int refused = 0;
    for (const CorruptCase &c : CorruptCasesOf(good, 31)) {
        system.log.clear();
        if (Decode(c.bytes)) {
            EXPECT_EQ(rgba.size(), size_t(width) * size_t(height) * 4) << c.what;
            EXPECT_LE(size_t(width) * size_t(height) * 3, c.bytes.size()) << c.what;
        } else {
            refused++;
            EXPECT_EQ(system.Messages(Rml::Log::LT_ERROR).size(), 1u) << c.what;
        }
    }
    EXPECT_GT(refused, 0);
}
