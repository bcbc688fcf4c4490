#include <gmock/gmock.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "vorlex/core/fw/vxres.h"
#include "vorlex/core/pixelmap/vxpixelmap.h"
#include "vorlex/core/pixelmap/vxpmfile.h"

using ::testing::HasSubstr;

namespace {

class VxData : public VxLibraryFileTest {
protected:
    /* Runs the tool with arguments; its exit status, with its output in out and err. */
    int run(const std::string &args, std::string *out = nullptr, std::string *err = nullptr)
    {
        std::string command = std::string(VXDATA_EXE) + " " + args + " >tool.out 2>tool.err";
        int status = system(command.c_str());
        if (out)
            *out = readFile("tool.out");
        if (err)
            *err = readFile("tool.err");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    struct Image {
        int w = 0, h = 0;
        std::vector<uint8_t> rgba;
        uint32_t at(int x, int y) const
        {
            const uint8_t *p = &rgba[((size_t)y * w + x) * 4];
            return (uint32_t)p[3] << 24 | (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
        }
    };

    Image readPng(const std::string &name)
    {
        Image img;
        int n;
        uint8_t *data = stbi_load(path(name).c_str(), &img.w, &img.h, &n, 4);
        EXPECT_NE(data, nullptr) << name;
        if (data) {
            img.rgba.assign(data, data + (size_t)img.w * img.h * 4);
            stbi_image_free(data);
        }
        return img;
    }

    void writePng(const std::string &name, int w, int h, const std::vector<uint32_t> &argb)
    {
        std::vector<uint8_t> rgba;
        for (uint32_t c : argb) {
            rgba.push_back((uint8_t)(c >> 16));
            rgba.push_back((uint8_t)(c >> 8));
            rgba.push_back((uint8_t)c);
            rgba.push_back((uint8_t)(c >> 24));
        }
        ASSERT_NE(stbi_write_png(path(name).c_str(), w, h, 4, rgba.data(), w * 4), 0);
    }
};

const uint32_t BLACK = 0xFF000000, WHITE = 0xFFFFFFFF, GREEN = 0xFF00FF00, BLUE = 0xFF0000FF, YELLOW = 0xFFFFFF00;

TEST_F(VxData, PngShowsTheLinesAndTextOfAGeneratedPixelmap)
{
    const int W = 64, H = 24;
    vx_pixelmap *pm = VxMemPixelmapAllocate(VX_PMT_RGBA_8888, W, H, nullptr, 0);
    pm->identifier = VxResStrDup(pm, "drawing");
    VxPixelmapFill(pm, BLACK);
    VxPixelmapLine(pm, 0, 23, 23, 0, GREEN);
    VxPixelmapLine(pm, 0, 0, 63, 0, BLUE);
    VxPixelmapRectangle(pm, 40, 12, 20, 10, YELLOW);
    VxPixelmapText(pm, 26, 2, WHITE, nullptr, "Hi!");
    ASSERT_EQ(VxPixelmapSave("drawing.pix", pm), 1u);
    ASSERT_EQ(run("png drawing.pix drawing.png"), 0);
    Image img = readPng("drawing.png");
    ASSERT_EQ(img.w, W);
    ASSERT_EQ(img.h, H);

    /* What the picture should show, worked out from the shapes and the font's bitmaps. */
    std::vector<uint32_t> expected((size_t)W * H, BLACK);
    auto set = [&](int x, int y, uint32_t c) { expected[(size_t)y * W + x] = c; };
    for (int i = 0; i <= 23; i++)
        set(i, 23 - i, GREEN);
    for (int x = 0; x < W; x++)
        set(x, 0, BLUE);
    for (int x = 40; x < 60; x++)
        set(x, 12, YELLOW), set(x, 21, YELLOW);
    for (int y = 12; y < 22; y++)
        set(40, y, YELLOW), set(59, y, YELLOW);
    const vx_font *f = &_VxFontDefault;
    int pen = 26;
    for (const char *c = "Hi!"; *c; c++) {
        for (int j = 0; j < f->height; j++)
            for (int i = 0; i < f->widths[(int)*c]; i++)
                if (f->glyphs[f->encoding[(int)*c] + j] & (0x80 >> i))
                    set(pen + i, 2 + j, WHITE);
        pen += f->widths[(int)*c] + 1;
    }
    int text_pixels = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            EXPECT_EQ(img.at(x, y), expected[(size_t)y * W + x]) << x << "," << y;
            text_pixels += expected[(size_t)y * W + x] == WHITE;
        }
    EXPECT_GT(text_pixels, 20);
}

TEST_F(VxData, PngOfPalettesAndSixteenBitPixels)
{
    vx_pixelmap *pm = VxMemPixelmapAllocate(VX_PMT_INDEX_8, 2, 1, nullptr, 0);
    vx_pixelmap *pal = VxMemPixelmapAllocate(VX_PMT_RGBX_888, 1, 256, nullptr, 0);
    VxPixelmapPixelSet(pal, 0, 5, 0x123456);
    VxPixelmapPixelSet(pal, 0, 200, 0xFEDCBA);
    pm->map = pal;
    VxPixelmapPixelSet(pm, 0, 0, 5);
    VxPixelmapPixelSet(pm, 1, 0, 200);
    vx_pixelmap *wide = VxMemPixelmapAllocate(VX_PMT_RGB_565, 2, 1, nullptr, 0);
    VxPixelmapPixelSet(wide, 0, 0, 0xF800);
    VxPixelmapPixelSet(wide, 1, 0, 0x07E0 | 0x0010);
    vx_pixelmap *both[2] = {pm, wide};
    ASSERT_EQ(VxPixelmapSaveMany("two.pix", both, 2), 2u);

    ASSERT_EQ(run("png two.pix first.png"), 0);
    Image img = readPng("first.png");
    EXPECT_EQ(img.at(0, 0), 0xFF123456u);
    EXPECT_EQ(img.at(1, 0), 0xFFFEDCBAu);
    ASSERT_EQ(run("png two.pix second.png --index 1"), 0);
    img = readPng("second.png");
    EXPECT_EQ(img.at(0, 0), 0xFFFF0000u);
    EXPECT_EQ(img.at(1, 0), 0xFF00FF84u); /* blue 0x10 expands to 0x84 */
    std::string err;
    EXPECT_EQ(run("png two.pix third.png --index 2", nullptr, &err), 1);
    EXPECT_THAT(err, HasSubstr("it holds 2 pixelmaps; there is no pixelmap 2"));
}

TEST_F(VxData, PixFromPngsInEveryType)
{
    std::vector<uint32_t> argb;
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++)
            argb.push_back((uint32_t)(x * 60) << 24 | (uint32_t)(x * 80) << 16 | (uint32_t)(y * 80) << 8 | 0x40);
    argb[0] = 0xFFFFFFFF;
    writePng("tile.png", 4, 4, argb);

    ASSERT_EQ(run("pix rgba.pix tile.png"), 0);
    vx_pixelmap *pm = VxPixelmapLoad("rgba.pix");
    ASSERT_NE(pm, nullptr);
    EXPECT_EQ(pm->type, VX_PMT_RGBA_8888);
    EXPECT_STREQ(pm->identifier, "tile");
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++)
            EXPECT_EQ(VxPixelmapPixelQuery(pm, x, y), argb[(size_t)y * 4 + x]);

    ASSERT_EQ(run("pix rgb565.pix tile.png=named --type RGB_565 --origin -2,3 --text"), 0);
    EXPECT_EQ(readFile("rgb565.pix").substr(0, 8), "*FILE_IN");
    pm = VxPixelmapLoad("rgb565.pix");
    ASSERT_NE(pm, nullptr);
    EXPECT_EQ(pm->type, VX_PMT_RGB_565);
    EXPECT_STREQ(pm->identifier, "named");
    EXPECT_EQ(pm->origin_x, -2);
    EXPECT_EQ(pm->origin_y, 3);
    /* Pixel (2, 1) is point (4, -2) from the origin. */
    EXPECT_EQ(VxPixelmapPixelQuery(pm, 4, -2), (uint32_t)((160 >> 3) << 11 | (80 >> 2) << 5 | (0x40 >> 3)));

    ASSERT_EQ(run("pix indexed.pix tile.png --type INDEX_8"), 0);
    pm = VxPixelmapLoad("indexed.pix");
    ASSERT_NE(pm, nullptr);
    ASSERT_NE(pm->map, nullptr);
    EXPECT_EQ(pm->map->type, VX_PMT_RGBA_8888); /* the colours are not all opaque */
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++)
            EXPECT_EQ(VxPixelmapPixelQuery(pm->map, 0, (vx_int32)VxPixelmapPixelQuery(pm, x, y)), argb[(size_t)y * 4 + x]);

    /* A mip chain: each level the box filter of the one above. */
    ASSERT_EQ(run("pix mips.pix tile.png --mips --type RGBX_888"), 0);
    pm = VxPixelmapLoad("mips.pix");
    ASSERT_NE(pm, nullptr);
    EXPECT_NE(pm->mip_offset, 0);
    const uint8_t *level1 = (const uint8_t *)pm->pixels + 4 * 4 * 4;
    EXPECT_EQ(level1[2], (0xFF + 80 + 0 + 80 + 2) / 4); /* red of the top-left 2 x 2 */
    EXPECT_EQ(VxPixelmapFileDataSize(VX_PMT_RGBX_888, 4, 4, 1), 4 * (16 + 4 + 1));

    /* A sheet cut into named cells. */
    ASSERT_EQ(run("pix cells.pix tile.png --cells 2x2 --names A.bmp,B.bmp"), 0);
    vx_pixelmap *cells[8] = {};
    ASSERT_EQ(VxPixelmapLoadMany("cells.pix", cells, 8), 4u);
    EXPECT_STREQ(cells[0]->identifier, "A.bmp");
    EXPECT_STREQ(cells[1]->identifier, "B.bmp");
    EXPECT_STREQ(cells[2]->identifier, "tile_2");
    EXPECT_EQ(cells[3]->width, 2);
    EXPECT_EQ(VxPixelmapPixelQuery(cells[3], 1, 1), argb[3 * 4 + 3]);

    std::string err;
    EXPECT_EQ(run("pix bad.pix tile.png --mips --type INDEX_8", nullptr, &err), 1);
    EXPECT_THAT(err, HasSubstr("without mips"));
    EXPECT_EQ(run("pix bad.pix tile.png --cells 3x3", nullptr, &err), 1);
    EXPECT_THAT(err, HasSubstr("does not divide into cells of 3 x 3"));
    EXPECT_EQ(run("pix bad.pix missing.png", nullptr, &err), 1);
    EXPECT_THAT(err, HasSubstr("missing.png: cannot read the image"));
    EXPECT_EQ(run("pix bad.pix tile.png --type RGB_999", nullptr, &err), 2);
}

TEST_F(VxData, ConvertDumpAndErrors)
{
    std::vector<uint32_t> argb(16 * 16, 0xFF102030);
    writePng("flat.png", 16, 16, argb);
    ASSERT_EQ(run("pix flat.pix flat.png --type RGB_565 --mips"), 0);
    ASSERT_EQ(run("convert flat.pix flat.txt"), 0);
    EXPECT_EQ(readFile("flat.txt").substr(0, 8), "*FILE_IN");
    ASSERT_EQ(run("convert flat.txt again.pix"), 0);
    EXPECT_EQ(readFile("again.pix"), readFile("flat.pix"));
    ASSERT_EQ(run("convert flat.pix same.pix --binary"), 0);
    EXPECT_EQ(readFile("same.pix"), readFile("flat.pix"));

    std::string out, err;
    ASSERT_EQ(run("dump flat.txt", &out), 0);
    EXPECT_THAT(out, HasSubstr("flat.txt: text encoding"));
    EXPECT_THAT(out, HasSubstr("FILE_TYPE_PIXELMAP, version 2"));
    EXPECT_THAT(out, HasSubstr("\"flat\" RGB_565 16 x 16, origin 0,0, with mips"));
    EXPECT_THAT(out, HasSubstr("341 elements of 2 bytes"));
    EXPECT_THAT(out, HasSubstr("1 object"));

    /* A corrupt twin: the pixel block cut short. */
    std::string bytes = readFile("flat.pix");
    writeFile("cut.pix", bytes.substr(0, bytes.size() - 20));
    EXPECT_EQ(run("png cut.pix cut.png", nullptr, &err), 1);
    EXPECT_THAT(err, HasSubstr("Chunk PIXELS of 690 bytes runs past the end of cut.pix"));
    EXPECT_EQ(run("dump cut.pix", nullptr, &err), 1);
    EXPECT_THAT(err, HasSubstr("runs past the end"));
    /* Read only in part: a dump or a conversion says so in its exit status, and a
     * conversion writes nothing. */
    struct {
        const char *name;
        std::string bytes;
    } partly[] = {
        {"cut.pix", bytes.substr(0, bytes.size() - 20)},           /* inside the pixel block */
        {"header.pix", bytes.substr(0, bytes.size() - 4)},        /* inside the END header */
        {"noend.pix", bytes.substr(0, bytes.size() - 8)},         /* before END */
    };
    for (auto &row : partly) {
        writeFile(row.name, row.bytes);
        EXPECT_EQ(run(std::string("convert ") + row.name + " out.txt", nullptr, &err), 1) << row.name << err;
        EXPECT_FALSE(std::ifstream(path("out.txt")).good()) << row.name;
    }
    EXPECT_EQ(run("dump header.pix", nullptr, &err), 1);
    EXPECT_THAT(err, HasSubstr("ends inside a chunk"));
    writeFile("note.txt", "not a data file\n");
    EXPECT_EQ(run("dump note.txt", nullptr, &err), 1);
    EXPECT_THAT(err, HasSubstr("not a data file"));

    EXPECT_EQ(run("--help", &out), 0);
    EXPECT_THAT(out, HasSubstr("usage: vxdata COMMAND"));
    EXPECT_EQ(run("png --help", &out), 0);
    EXPECT_EQ(run("", nullptr, &err), 2);
    EXPECT_EQ(run("frobnicate", nullptr, &err), 2);
    EXPECT_THAT(err, HasSubstr("unknown command frobnicate"));
    EXPECT_EQ(run("convert one.pix", nullptr, &err), 2);
}

}  // namespace
