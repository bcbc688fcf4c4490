/*
 * Bitmap-font descriptors: the registration scan of a descriptor's first 200 bytes (what
 * lies past them, short files, unreadable numbers) and the full parse into metrics and
 * characters.
 */
#include "tests/platform/rml/support/rml_test_support.h"
#include "ui/fontprovider.h"

#include <RmlUi/Core/StreamMemory.h>

using Rml::BMFont::BMFontRegistration;
using Rml::BMFont::FontParser;
using Rml::BMFont::FontProvider;

namespace {

std::string Info(const std::string &face, const std::string &size, const std::string &italic,
                 const std::string &bold)
{
    return "<?xml version=\"1.0\"?>\n<font>\n  <info face=\"" + face + "\" size=\"" + size + "\" bold=\"" + bold +
           "\" italic=\"" + italic + "\" charset=\"\" unicode=\"1\"/>\n";
}

} // namespace

class BMFontDescriptorTest : public ::RmlTest::RmlTest {
protected:
    bool Parse(FontParser &parser, const std::string &text)
    {
        Rml::StreamMemory stream(reinterpret_cast<const Rml::byte *>(text.data()), text.size());
        stream.SetSourceURL("test.fnt");
        return parser.Parse(&stream);
    }
};

TEST_F(BMFontDescriptorTest, RegistrationScan)
{
    const std::string tail = "  <common lineHeight=\"20\" base=\"16\" scaleW=\"64\" scaleH=\"64\"/>\n</font>\n";
    struct Case {
        const char *what;
        std::string file;
        bool registers;
        BMFontRegistration expect; /* path filled in below */
    };
    const std::string padding(220, ' ');
    const Case cases[] = {
        {"plain", Info("Roboto", "24", "0", "0") + tail, true, {"", "roboto", 24, 0, 400}},
        {"italic bold", Info("Lithos Pro", "7", "1", "1") + tail, true, {"", "lithos pro", 7, 1, 700}},
        /* Any non-zero bold counts at registration. */
        {"bold 2", Info("A", "9", "0", "2") + tail, true, {"", "a", 9, 0, 700}},
        {"letters outside A-Z stay", Info("\xc3\x89tude-X_2", "12", "0", "0") + tail, true,
         {"", "\xc3\x89tude-x_2", 12, 0, 400}},
        {"leading integer", Info("f", " +12px", "0", "0") + tail, true, {"", "f", 12, 0, 400}},
        {"italic kept in one byte", Info("f", "8", "257", "0") + tail, true, {"", "f", 8, 1, 400}},
        /* The header is the first 200 bytes: bold pushed past them is not seen. */
        {"past byte 200", "<font>" + padding + Info("f", "8", "0", "0") + tail, false, {}},
        {"missing bold", "<font><info face=\"f\" size=\"8\" italic=\"0\"/></font>", false, {}},
        /* Shorter than 200 bytes: scanned as far as it goes. */
        {"short file", "<info face=\"S\" size=\"3\" italic=\"0\" bold=\"0\"/>", true, {"", "s", 3, 0, 400}},
        {"cut in a value", "<info face=\"S\" size=\"3\" italic=\"0\" bold=\"0", false, {}},
        {"empty file", "", false, {}},
    };
    int n = 0;
    for (const Case &c : cases) {
        const std::string path = "fonts/case" + std::to_string(n++) + ".fnt";
        files.files[path] = c.file;
        FontProvider provider;
        EXPECT_EQ(provider.RegisterFontFace(path), c.registers) << c.what;
        if (!c.registers) {
            EXPECT_TRUE(provider.GetRegistrations().empty()) << c.what;
            continue;
        }
        ASSERT_EQ(provider.GetRegistrations().size(), 1u) << c.what;
        BMFontRegistration expect = c.expect;
        expect.path = path;
        const BMFontRegistration &got = provider.GetRegistrations()[0];
        EXPECT_EQ(got.path, expect.path) << c.what;
        EXPECT_EQ(got.family, expect.family) << c.what;
        EXPECT_EQ(got.size, expect.size) << c.what;
        EXPECT_EQ(int(got.style), int(expect.style)) << c.what;
        EXPECT_EQ(got.weight, expect.weight) << c.what;
    }
    /* Missing attributes refuse silently. */
    EXPECT_TRUE(system.log.empty());
}

TEST_F(BMFontDescriptorTest, RegistrationFailures)
{
    FontProvider provider;
    EXPECT_FALSE(provider.RegisterFontFace("fonts/none.fnt"));
    EXPECT_TRUE(system.Logged("Failed to load font face from fonts/none.fnt, could not open file."));

    /* A size, italic or bold that is no number, or beyond 32 bits, refuses with a warning
     * instead of ending the program. */
    const std::string tail = "</font>";
    const std::string bad[][3] = {{"big", "0", "0"}, {"8", "x", "0"}, {"8", "0", ""}, {"99999999999", "0", "0"}};
    int n = 0;
    for (const auto &b : bad) {
        const std::string path = "fonts/bad" + std::to_string(n++) + ".fnt";
        files.files[path] = Info("f", b[0], b[1], b[2]) + tail;
        system.log.clear();
        EXPECT_FALSE(provider.RegisterFontFace(path)) << path;
        EXPECT_TRUE(system.Logged(path)) << path;
    }
    EXPECT_TRUE(provider.GetRegistrations().empty());

    /* Never searched for duplicates: the same file twice gives two equal records. */
    files.files["fonts/twice.fnt"] = Info("Twice", "10", "0", "0") + tail;
    EXPECT_TRUE(provider.RegisterFontFace("fonts/twice.fnt"));
    EXPECT_TRUE(provider.RegisterFontFace("fonts/twice.fnt"));
    ASSERT_EQ(provider.GetRegistrations().size(), 2u);
    EXPECT_EQ(provider.GetRegistrations()[0], provider.GetRegistrations()[1]);
}

TEST_F(BMFontDescriptorTest, FullParse)
{
    const std::string text = Info("Roboto Black", "32", "1", "2") +
                             "  <common lineHeight=\"38.5\" base=\"3\" scaleW=\"256\" scaleH=\"128\" pages=\"2\"/>\n"
                             "  <pages>\n"
                             "    <page id=\"1\" file=\"other.tga\"/>\n"
                             "    <page file=\"noid.tga\"/>\n"
                             "    <page id=\"0\" file=\"first.tga\"/>\n"
                             "    <page id=\"0\" file=\"roboto_32.tga\"/>\n"
                             "  </pages>\n"
                             "  <chars count=\"5\">\n"
                             "    <char id=\"65\" x=\"1\" y=\"2\" width=\"10\" height=\"12\" xoffset=\"-1\""
                             " yoffset=\"10.7\" xadvance=\"11\" page=\"0\"/>\n"
                             "    <char id=\"120\" x=\"13\" y=\"2\" width=\"8\" height=\"9\" xoffset=\"0\""
                             " yoffset=\"1.5\" xadvance=\"9\"/>\n"
                             "    <char id=\"0\" x=\"99\" width=\"5\" height=\"5\" xadvance=\"5\"/>\n"
                             "    <char x=\"98\" width=\"5\" height=\"5\" xadvance=\"5\"/>\n"
                             "    <char id=\"66\" x=\"junk\" y=\"7q\" width=\"\" height=\"4\" xadvance=\"6\"/>\n"
                             "    <char id=\"66\" x=\"30\" y=\"7\" width=\"5\" height=\"4\" xadvance=\"6\"/>\n"
                             "    <char id=\"67\" x=\"junk\" y=\"7q\" width=\"\" height=\"4\" xadvance=\"6\"/>\n"
                             "  </chars>\n"
                             "  <kernings count=\"1\"><kerning first=\"65\" second=\"66\" amount=\"-2\"/></kernings>\n"
                             "</font>\n";
    FontParser parser;
    ASSERT_TRUE(Parse(parser, text));
    EXPECT_EQ(parser.family, "roboto black");
    EXPECT_EQ(parser.style, 1);
    /* Only a bold of exactly 1 makes the face bold. */
    EXPECT_EQ(parser.weight, 400);
    EXPECT_EQ(parser.metrics.size, 32);
    EXPECT_FLOAT_EQ(parser.metrics.line_spacing, 38.5f);
    EXPECT_FLOAT_EQ(parser.metrics.ascent, 3.f);
    EXPECT_FLOAT_EQ(parser.metrics.descent, 35.5f);
    EXPECT_FLOAT_EQ(parser.metrics.x_height, 9.f);
    EXPECT_EQ(parser.scale_width, 256);
    EXPECT_EQ(parser.scale_height, 128);
    /* A later page 0 replaces an earlier one; the others warn once each. */
    EXPECT_EQ(parser.page_file, "roboto_32.tga");
    EXPECT_EQ(system.Messages(Rml::Log::LT_WARNING).size(), 2u);
    EXPECT_TRUE(system.Logged("Only single font textures are supported in Bitmap Font Engine"));

    ASSERT_EQ(parser.chars.size(), 4u); /* 65, 66, 67, 120: ids 0 and absent skipped */
    const Rml::BMFont::BMFontChar &a = parser.chars.at(65);
    EXPECT_EQ(a.advance, 11);
    EXPECT_EQ(a.x_offset, -1);
    EXPECT_EQ(a.y_offset, 7); /* 10.7 - 3, toward zero */
    EXPECT_EQ(a.x, 1);
    EXPECT_EQ(a.y, 2);
    EXPECT_EQ(a.width, 10);
    EXPECT_EQ(a.height, 12);
    EXPECT_EQ(parser.chars.at(120).y_offset, -1); /* -1.5 toward zero */
    /* A repeated id overwrites every field. */
    EXPECT_EQ(parser.chars.at(66).x, 30);
    EXPECT_EQ(parser.chars.at(66).width, 5);
    /* Malformed numbers keep the default, and "7q" reads as 7. */
    EXPECT_EQ(parser.chars.at(67).x, 0);
    EXPECT_EQ(parser.chars.at(67).y, 7);
    EXPECT_EQ(parser.chars.at(67).width, 0);
    EXPECT_TRUE(parser.kerning.empty());
}

TEST_F(BMFontDescriptorTest, ParseDefaultsAndOrder)
{
    /* A char before common is offset by an ascent of 0; nothing else set stays default. */
    FontParser parser;
    ASSERT_TRUE(Parse(parser, "<font><chars><char id=\"97\" yoffset=\"4.9\"/></chars>"
                              "<common base=\"2\"/><page id=\"2\" file=\"x.tga\"/></font>"));
    EXPECT_EQ(parser.chars.at(97).y_offset, 4);
    EXPECT_TRUE(parser.family.empty());
    EXPECT_TRUE(parser.page_file.empty());
    EXPECT_EQ(parser.metrics.size, 0);
    EXPECT_EQ(parser.weight, 400);
    EXPECT_FLOAT_EQ(parser.metrics.x_height, 0.f);
    EXPECT_FLOAT_EQ(parser.metrics.descent, -2.f);
}

/* Numbers that are not finite are refused (read as 0, with a warning): a NaN offset would
 * pass every clamp and reach the int cast. */
TEST_F(BMFontDescriptorTest, NumbersThatAreNotFiniteAreReadAsZero)
{
    struct Case {
        const char *common, *yoffset;
        int y_offset;
        float ascent, line_spacing;
        int warnings;
    } cases[] = {
        {"base=\"2\" lineHeight=\"9\"", "nan", -2, 2.f, 9.f, 1},
        {"base=\"2\" lineHeight=\"9\"", "-inf", -2, 2.f, 9.f, 1},
        {"base=\"2\" lineHeight=\"9\"", "1e999", -2, 2.f, 9.f, 1},
        {"base=\"nan\" lineHeight=\"inf\"", "4", 4, 0.f, 0.f, 2},
        {"base=\"2\" lineHeight=\"9\"", "4", 2, 2.f, 9.f, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.common) + " yoffset=" + c.yoffset);
        system.log.clear();
        FontParser parser;
        ASSERT_TRUE(Parse(parser, std::string("<font><common ") + c.common + "/><chars><char id=\"97\" yoffset=\"" +
                                      c.yoffset + "\"/></chars></font>"));
        EXPECT_EQ(parser.chars.at(97).y_offset, c.y_offset);
        EXPECT_FLOAT_EQ(parser.metrics.ascent, c.ascent);
        EXPECT_FLOAT_EQ(parser.metrics.line_spacing, c.line_spacing);
        EXPECT_TRUE(std::isfinite(parser.metrics.descent));
        EXPECT_EQ((int)system.Messages(Rml::Log::LT_WARNING).size(), c.warnings);
    }
}
