/*
 * mkfont and its writer: glyph coverage lands in the page at the rectangles the descriptor
 * names (grey and RGBA pages), pages that cannot hold the glyphs are refused, and the tool
 * writes a descriptor whose head the engine's registration scan can read (and the faulty
 * twins their faults).
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>

#include "tests/support/test_support.h"
#include "tools/mkfont/fontwrite.h"
#include "tools/mktga/tgawrite.h"

namespace {

struct Rect {
    int id = 0, x = 0, y = 0, w = 0, h = 0;
};

std::vector<Rect> Chars(const std::string &descriptor)
{
    const std::regex pattern("<char id=\"(\\d+)\" x=\"(\\d+)\" y=\"(\\d+)\" width=\"(\\d+)\" height=\"(\\d+)\"");
    std::vector<Rect> out;
    for (std::sregex_iterator it(descriptor.begin(), descriptor.end(), pattern), end; it != end; ++it)
        out.push_back({std::stoi((*it)[1]), std::stoi((*it)[2]), std::stoi((*it)[3]), std::stoi((*it)[4]),
                       std::stoi((*it)[5])});
    return out;
}

int Attribute(const std::string &text, const std::string &name)
{
    std::smatch m;
    const std::regex pattern(name + "=\"(-?\\d+)\"");
    return std::regex_search(text, m, pattern) ? std::stoi(m[1]) : -1;
}

int RunMkfont(const std::string &args)
{
    const std::string command = std::string(MKFONT_EXE) + " " + args + " >/dev/null 2>&1";
    const int status = system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(FontWrite, CoverageLandsAtTheNamedRectangles)
{
    FontWriteFace face;
    face.face = "Probe";
    face.size = 12;
    face.line_height = 14;
    face.base = 11;
    /* Glyphs of different sizes, each pixel a value that names glyph and position; given
     * out of order, with an empty one. */
    for (uint32_t id : {90u, 65u, 32u, 77u}) {
        FontWriteGlyph g;
        g.id = id;
        g.width = id == 32 ? 0 : int(id % 7) + 3;
        g.height = id == 32 ? 0 : int(id % 5) + 4;
        for (int i = 0; i < g.width * g.height; i++)
            g.coverage.push_back(uint8_t(id + i));
        face.glyphs.push_back(g);
    }
    for (FontWritePage kind : {FONT_PAGE_GREY, FONT_PAGE_RGBA}) {
        std::string descriptor, page;
        ASSERT_TRUE(FONT_Write(face, "probe.tga", kind, descriptor, page));
        /* The head the registration scan reads, within the first 200 bytes. */
        const std::string head = descriptor.substr(0, 200);
        EXPECT_NE(head.find("face=\"Probe\""), std::string::npos);
        EXPECT_EQ(Attribute(head, "size"), 12);
        EXPECT_EQ(Attribute(head, "bold"), 0);
        EXPECT_EQ(Attribute(head, "italic"), 0);
        EXPECT_NE(descriptor.find("<page id=\"0\" file=\"probe.tga\"/>"), std::string::npos);
        const int width = Attribute(descriptor, "scaleW"), height = Attribute(descriptor, "scaleH");
        ASSERT_EQ(uint8_t(page[2]), kind == FONT_PAGE_GREY ? TGA_TYPE_GREY : TGA_TYPE_TRUECOLOUR);
        ASSERT_EQ(uint8_t(page[12]) | uint8_t(page[13]) << 8, width);
        ASSERT_EQ(uint8_t(page[14]) | uint8_t(page[15]) << 8, height);
        const int bytes = kind == FONT_PAGE_GREY ? 1 : 4;
        ASSERT_EQ(page.size(), size_t(TGA_HEADER_BYTES + width * height * bytes));
        const bool top_down = (uint8_t(page[17]) & TGA_DESC_TOP_DOWN) != 0;
        auto coverage = [&](int x, int y) {
            const int row = top_down ? y : height - 1 - y;
            const size_t at = TGA_HEADER_BYTES + (size_t(row) * width + x) * bytes;
            return uint8_t(page[at + (bytes == 4 ? 3 : 0)]);
        };
        const std::vector<Rect> rects = Chars(descriptor);
        ASSERT_EQ(rects.size(), 4u);
        EXPECT_EQ(rects[0].id, 32); /* code-point order */
        /* No empty rows below the glyphs' gap: the large faces' pages would be up to twice
         * the bytes they need. */
        int bottom = 0;
        for (const Rect &r : rects)
            bottom = std::max(bottom, r.y + r.h);
        EXPECT_EQ(height, bottom + 1);
        for (const Rect &r : rects) {
            ASSERT_LE(r.x + r.w, width);
            ASSERT_LE(r.y + r.h, height);
            for (int y = 0; y < r.h; y++)
                for (int x = 0; x < r.w; x++)
                    ASSERT_EQ(coverage(r.x + x, r.y + y), uint8_t(r.id + y * r.w + x)) << r.id;
            /* The one-pixel gap around each glyph stays empty. */
            if (r.w) {
                EXPECT_EQ(coverage(r.x - 1, r.y), 0) << r.id;
            }
        }
    }
    /* Glyphs wider than any page: refused. */
    FontWriteGlyph huge;
    huge.id = 66;
    huge.width = 3000;
    huge.height = 1;
    huge.coverage.assign(3000, 1);
    face.glyphs.push_back(huge);
    std::string descriptor, page;
    EXPECT_FALSE(FONT_Write(face, "probe.tga", FONT_PAGE_GREY, descriptor, page));
    EXPECT_EQ(FONT_EncodeGreyTGA(0, 4, {}), "");
    EXPECT_EQ(FONT_EncodeGreyTGA(2, 2, {1, 2, 3}), "");
}

class MkfontTool : public TempDirTest {};

TEST_F(MkfontTool, WritesDescriptorsPagesAndTwins)
{
    const std::string ttf = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    EXPECT_EQ(RunMkfont("--help"), 0);
    EXPECT_EQ(RunMkfont(""), 2);
    EXPECT_EQ(RunMkfont("--bad nonsense " + ttf + " F 16 " + path("a.fnt")), 2);
    EXPECT_EQ(RunMkfont(ttf + " F 0 " + path("a.fnt")), 2);
    EXPECT_EQ(RunMkfont(path("none.ttf") + " F 16 " + path("a.fnt")), 1);

    ASSERT_EQ(RunMkfont("--bold " + ttf + " \"Big Face\" 20 " + path("big_20.fnt")), 0);
    const std::string descriptor = readFile("big_20.fnt");
    const std::string head = descriptor.substr(0, 200);
    EXPECT_NE(head.find("face=\"Big Face\""), std::string::npos);
    EXPECT_EQ(Attribute(head, "size"), 20);
    EXPECT_EQ(Attribute(head, "bold"), 1);
    EXPECT_NE(descriptor.find("file=\"big_20.tga\""), std::string::npos);
    const std::vector<Rect> rects = Chars(descriptor);
    EXPECT_GT(rects.size(), 180u); /* printable ASCII and Latin-1 letters */
    const std::string page = readFile("big_20.tga");
    ASSERT_GT(page.size(), size_t(TGA_HEADER_BYTES));
    EXPECT_EQ(uint8_t(page[2]), TGA_TYPE_GREY);

    ASSERT_EQ(RunMkfont("--bad late-header " + ttf + " F 16 " + path("late.fnt")), 0);
    EXPECT_EQ(readFile("late.fnt").substr(0, 200).find("size="), std::string::npos);
    ASSERT_EQ(RunMkfont("--bad truncated --rgba " + ttf + " F 16 " + path("cut.fnt")), 0);
    const std::string cut = readFile("cut.tga");
    const int w = Attribute(readFile("cut.fnt"), "scaleW"), h = Attribute(readFile("cut.fnt"), "scaleH");
    EXPECT_LT(cut.size(), size_t(TGA_HEADER_BYTES + w * h * 4));
    ASSERT_EQ(RunMkfont("--bad lying-rects " + ttf + " F 16 " + path("lie.fnt")), 0);
    for (const Rect &r : Chars(readFile("lie.fnt")))
        EXPECT_GT(r.x + r.w, Attribute(readFile("lie.fnt"), "scaleW")) << r.id;
}
