/* Pictures from readable text: letter sets whose glyphs have the size, names, shading and
 * outline the glyph art asks for; broken glyph art refused with nothing written; banners
 * of the asked size, halved by --shrink; the 64 sky tiles cut from the panorama at the
 * places the game's atlas puts them, named as the dome's materials (index 42 too). */
#include <stdlib.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/vxdata/pixconv.h"
#include "vorlex/core/fw/vxfw.h"
#include "vorlex/core/pixelmap/vxpixelmap.h"
#include "vorlex/core/pixelmap/vxpmfile.h"

namespace {

class PixArt : public VxLibraryFileTest {
protected:
    int Run(const std::string &args)
    {
        std::string command = std::string(PIXART_EXE) + " " + args + " >/dev/null 2>&1";
        int status = system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::vector<vx_pixelmap *> Load(const std::string &file)
    {
        std::vector<vx_pixelmap *> pms(300);
        pms.resize(VxPixelmapLoadMany(path(file).c_str(), pms.data(), 300));
        return pms;
    }
    static std::vector<int> Rgb(const vx_pixelmap *pm, int x, int y)
    {
        uint8_t rgba[4] = {};
        std::string error;
        EXPECT_TRUE(PixelToRGBA(pm, x, y, rgba, &error)) << error;
        return {rgba[0], rgba[1], rgba[2]};
    }
};

const char *kArt = "// two glyphs and a space\n"
                   "glyph \" .bmp\"\n"
                   "..\n..\n\n"
                   "glyph A.bmp\n"
                   ".#.\n"
                   "#.#\n"
                   "// a comment inside the art\n"
                   "glyph KAT4.bmp\n"
                   "#\n#\n";

TEST_F(PixArt, LetterSetGlyphs)
{
    writeFile("art.txt", kArt);
    ASSERT_EQ(Run("font " + path("art.txt") + " " + path("set.pix") +
                  " --scale 3 --top ff0000 --bottom 0000ff --outline 00ff00"),
              0);
    std::vector<vx_pixelmap *> pms = Load("set.pix");
    ASSERT_EQ(pms.size(), 3u);
    struct {
        const char *name;
        int w, h;
    } expected[] = {{" .bmp", 2 * 3 + 2, 2 * 3 + 2}, {"A.bmp", 3 * 3 + 2, 2 * 3 + 2}, {"KAT4.bmp", 1 * 3 + 2, 2 * 3 + 2}};
    for (int i = 0; i < 3; i++) {
        EXPECT_STREQ(pms[i]->identifier, expected[i].name);
        EXPECT_EQ(pms[i]->width, expected[i].w) << expected[i].name << ": cells x scale + the outline margin";
        EXPECT_EQ(pms[i]->height, expected[i].h) << expected[i].name;
        EXPECT_EQ(pms[i]->type, VX_PMT_RGB_565);
    }
    /* "A": ink at cell (1, 0) covers pixels x 4..6, y 1..3; the outline rings it. */
    const vx_pixelmap *a = pms[1];
    EXPECT_EQ(Rgb(a, 5, 1), (std::vector<int>{255, 0, 0})) << "the top row of ink has the top colour";
    EXPECT_EQ(Rgb(a, 1, 6), (std::vector<int>{0, 0, 255})) << "the bottom row the bottom colour";
    EXPECT_EQ(Rgb(a, 4, 0), (std::vector<int>{0, 255, 0})) << "outline above the ink";
    EXPECT_EQ(Rgb(a, 0, 0), (std::vector<int>{0, 0, 0})) << "nothing near the ink is black";
    EXPECT_EQ(Rgb(pms[0], 3, 3), (std::vector<int>{0, 0, 0})) << "the space is empty";
}

TEST_F(PixArt, BrokenGlyphArtIsRefused)
{
    const char *broken[] = {
        "glyph A\n.#.\n##\n",     /* rows of different widths */
        "glyph A\n.x.\n",         /* not ink or none */
        ".#.\n",                  /* a row before any glyph */
        "glyph \"A\n#\n",         /* unclosed quote */
        "glyph B\n\nglyph C\n#\n", /* a glyph without rows */
        "// nothing\n",           /* no glyph */
    };
    for (const char *art : broken) {
        writeFile("art.txt", art);
        remove(path("set.pix").c_str());
        EXPECT_EQ(Run("font " + path("art.txt") + " " + path("set.pix")), 1) << art;
        EXPECT_TRUE(Load("set.pix").empty()) << art;
    }
    writeFile("art.txt", kArt);
    EXPECT_EQ(Run("font " + path("art.txt") + " " + path("set.pix") + " --top red"), 2);
    EXPECT_EQ(Run("font " + path("art.txt")), 2);
    EXPECT_EQ(Run("paint x y"), 2);
}

TEST_F(PixArt, BannerAndItsHalf)
{
    writeFile("art.txt", kArt);
    writeFile("title.json", "// a banner\n{\"size\": [40, 20], \"background\": {\"top\": \"102084\"},\n"
                            " \"font\": \"art.txt\", \"lines\": [{\"text\": \"AA\", \"scale\": 2, \"y\": 4}]}");
    ASSERT_EQ(Run("banner " + path("title.json") + " " + path("tarqtitf.pix")), 0);
    ASSERT_EQ(Run("banner " + path("title.json") + " " + path("tarqtitl.pix") + " --shrink 2"), 0);
    std::vector<vx_pixelmap *> full = Load("tarqtitf.pix"), half = Load("tarqtitl.pix");
    ASSERT_EQ(full.size(), 1u);
    ASSERT_EQ(half.size(), 1u);
    EXPECT_STREQ(full[0]->identifier, "tarqtitf");
    EXPECT_EQ(full[0]->width, 40);
    EXPECT_EQ(full[0]->height, 20);
    EXPECT_EQ(half[0]->width, 20);
    EXPECT_EQ(half[0]->height, 10);
    EXPECT_EQ(Rgb(full[0], 0, 0), (std::vector<int>{16, 32, 132})) << "the background outside the text";

    writeFile("bad.json", "{\"size\": [0, 20], \"font\": \"art.txt\", \"lines\": []}");
    EXPECT_EQ(Run("banner " + path("bad.json") + " " + path("bad.pix")), 1);
    writeFile("bad.json", "{\"size\": [10, 10], \"font\": \"missing.txt\", \"lines\": []}");
    EXPECT_EQ(Run("banner " + path("bad.json") + " " + path("bad.pix")), 1);
}

TEST_F(PixArt, SkyTilesCutTheAtlas)
{
    writeFile("sky.json", "{\"index\": 7, \"clouds\": {\"seed\": 3, \"count\": 40}, \"sun\": {\"x\": 10, \"y\": 70}}");
    ASSERT_EQ(mkdir(path("tiles").c_str(), 0755), 0);
    ASSERT_EQ(Run("sky " + path("sky.json") + " " + path("tiles") + " --atlas " + path("atlas.pix")), 0);
    std::vector<vx_pixelmap *> atlas = Load("atlas.pix");
    ASSERT_EQ(atlas.size(), 1u);
    EXPECT_STREQ(atlas[0]->identifier, "DOMEATLAS07");
    ASSERT_EQ(atlas[0]->width, 2048);
    ASSERT_EQ(atlas[0]->height, 128);
    /* Tile t of index 7 is atlas position t - 1. */
    struct {
        int tile, x, y;
    } places[] = {{1, 0, 0}, {32, 1984, 0}, {33, 0, 64}, {64, 1984, 64}, {40, 448, 64}};
    for (auto &p : places) {
        char name[40];
        snprintf(name, sizeof name, "tiles/07BACKGROUND_%02d.pix", p.tile);
        std::vector<vx_pixelmap *> tile = Load(name);
        ASSERT_EQ(tile.size(), 1u) << name;
        EXPECT_EQ(tile[0]->width, 64);
        EXPECT_EQ(tile[0]->height, 64);
        for (int y = 0; y < 64; y += 9)
            for (int x = 0; x < 64; x += 7)
                ASSERT_EQ(Rgb(tile[0], x, y), Rgb(atlas[0], p.x + x, p.y + y)) << name << " at " << x << "," << y;
    }

    writeFile("sky42.json", "{\"index\": 42}");
    ASSERT_EQ(mkdir(path("tiles42").c_str(), 0755), 0);
    ASSERT_EQ(Run("sky " + path("sky42.json") + " " + path("tiles42")), 0);
    for (const char *name : {"42BACKGROUND_01", "42BACKGROUND_32", "42LBCKGROUND_01", "42LBCKGROUND_32"}) {
        std::vector<vx_pixelmap *> tile = Load(std::string("tiles42/") + name + ".pix");
        ASSERT_EQ(tile.size(), 1u) << name;
        EXPECT_STREQ(tile[0]->identifier, name);
    }
    EXPECT_TRUE(Load("tiles42/42BACKGROUND_33.pix").empty()) << "index 42 has tiles 1..32 of each pair";
}

} // namespace
