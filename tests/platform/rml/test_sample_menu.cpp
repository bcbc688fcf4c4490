/*
 * The sample menu (data/ui/sample) drawn by the library through the software render
 * interface into a picture, checked by probes at the boxes the library laid out: the
 * panel's colours, the title's glyphs, the news ticker cut at the edge of the box that
 * clips it, the badge drawn at twice its size and the dimmed prompt at half its alpha.
 * Text is drawn by the test support's cell font engine: each glyph a solid cell.
 * The picture is written to the build tree as rml_sample_menu.png, to look at.
 */
#include "tests/platform/rml/support/rml_test_support.h"
#include "tests/platform/rml/support/software_render_interface.h"
#include "tests/support/test_support.h"

#include <stb/stb_image.h>

#include <cmath>

using namespace RmlTest;

namespace {

constexpr int kWidth = 1280, kHeight = 720;

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    int Right() const { return x + w; }
    int Bottom() const { return y + h; }
    int MidY() const { return y + h / 2; }
    bool operator==(const Rect &o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

std::ostream &operator<<(std::ostream &out, const Rect &r)
{
    return out << "{" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << "}";
}

Rect BoxOf(Rml::Element *e, Rml::BoxArea area)
{
    const Rml::Vector2f at = e->GetAbsoluteOffset(area), size = e->GetBox().GetSize(area);
    return {int(std::lround(at.x)), int(std::lround(at.y)), int(std::lround(size.x)), int(std::lround(size.y))};
}

constexpr Rml::Colourb kPanel(0x1e, 0x3a, 0x5a), kGold(0xf0, 0xc0, 0x20), kCream(0xf0, 0xe6, 0xc8),
    kTicker(0xe0, 0x3c, 0x28), kNews(0x10, 0x20, 0x30), kBadge(0x2a, 0xa0, 0x5a), kClear(0, 0, 0, 0);

} // namespace

class RmlSampleMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        system.translations = {{"#SampleMenuTitle", "MIREWOOD"}, {"#NewGame", "New game"}, {"#Options", "Options"},
                               {"#Quit", "Quit"},   {"#SampleNews", "Tarq is back"}, {"#Select", "Select"},
                               {"#Back", "Back"}};
        Rml::SetRenderInterface(&ri);
        Rml::SetSystemInterface(&system);
        Rml::SetFileInterface(nullptr); /* the library's own, over the disk */
        Rml::SetFontEngineInterface(&fonts);
        ASSERT_TRUE(Rml::Initialise());
        context = Rml::CreateContext("main", Rml::Vector2i(kWidth, kHeight));
        ASSERT_NE(context, nullptr);
        doc = context->LoadDocument(TestSourceDir() + "/data/ui/sample/menu.rml");
        ASSERT_NE(doc, nullptr);
        doc->Show();
        context->Update();
    }
    void TearDown() override
    {
        Rml::Shutdown();
        Rml::SetRenderInterface(nullptr);
        Rml::SetSystemInterface(nullptr);
        Rml::SetFontEngineInterface(nullptr);
    }
    Rml::Element *Get(const char *id)
    {
        Rml::Element *e = doc->GetElementById(id);
        EXPECT_NE(e, nullptr) << id;
        return e;
    }

    SoftwareRenderInterface ri{kWidth, kHeight};
    CellFontEngine fonts;
    FakeSystemInterface system;
    Rml::Context *context = nullptr;
    Rml::ElementDocument *doc = nullptr;
};

TEST_F(RmlSampleMenuTest, DrawsIntoAPictureWhoseProbesShowColoursTextClippingAndOpacity)
{
    for (int frame = 0; frame < 2; frame++) { /* the second frame draws the same again */
        ri.Clear();
        context->Update();
        context->Render();
    }
    const std::string png = std::string(TARQ_TEST_BUILD_DIR) + "/rml_sample_menu.png";
    ASSERT_TRUE(ri.WritePng(png));
    EXPECT_EQ(ri.bad_triangles, 0);
    EXPECT_EQ(ri.unknown_handles, 0);
    EXPECT_TRUE(system.Messages(Rml::Log::LT_ERROR).empty());
    EXPECT_TRUE(system.Messages(Rml::Log::LT_WARNING).empty());

    /* The panel: its gold frame and its colour inside, at the place the sheet gives it. */
    const Rect panel = BoxOf(Get("menu-panel"), Rml::BoxArea::Border);
    const Rect panel_inside = BoxOf(Get("menu-panel"), Rml::BoxArea::Padding);
    EXPECT_EQ(panel, (Rect{80, 80, 536, 476}));
    EXPECT_EQ(ri.Pixel(panel.x, panel.y), kGold);
    EXPECT_EQ(ri.Pixel(panel.Right() - 1, panel.Bottom() - 1), kGold);
    EXPECT_EQ(ri.Pixel(panel_inside.x, panel_inside.y), kPanel);
    EXPECT_EQ(ri.Pixel(panel_inside.Right() - 1, panel_inside.y + 100), kPanel);
    EXPECT_EQ(ri.Pixel(panel.x - 1, panel.y), kClear); /* the body is transparent */

    /* The title: "MIREWOOD" in 24 x 48 cells of gold, centred in its box, nothing of it
     * outside. */
    const Rect title = BoxOf(Get("menu-title"), Rml::BoxArea::Content);
    EXPECT_EQ(title, (Rect{108, 108, 480, 48}));
    const int glyphs = 8, cell_w = 24, cell_h = 48;
    EXPECT_EQ(ri.CountColour(title.x, title.y, title.w, title.h, kGold), glyphs * cell_w * cell_h);
    const int text_x = title.x + (title.w - glyphs * cell_w) / 2;
    EXPECT_EQ(ri.Pixel(text_x, title.y), kGold);
    EXPECT_EQ(ri.Pixel(text_x - 1, title.y), kPanel);
    EXPECT_EQ(ri.Pixel(text_x + glyphs * cell_w, title.Bottom() - 1), kPanel);
    EXPECT_EQ(ri.CountColour(title.x, title.Bottom(), title.w, 24, kGold), 0); /* the gap below */

    /* The selected item: gold behind dark text. */
    const Rect item = BoxOf(Get("menu-new-game"), Rml::BoxArea::Padding);
    EXPECT_EQ(ri.Pixel(item.x, item.y), kGold);
    EXPECT_EQ(ri.CountColour(item.x, item.y, item.w, item.h, kPanel), 8 * 12 * 24); /* "New game" */
    const Rect other = BoxOf(Get("menu-options"), Rml::BoxArea::Padding);
    EXPECT_EQ(ri.Pixel(other.x, other.y), kPanel);
    EXPECT_EQ(ri.CountColour(other.x, other.y, other.w, other.h, kCream), 7 * 12 * 24); /* "Options" */

    /* The news ticker runs past the right edge of its box, which cuts it: beyond the edge
     * the panel shows, then its frame, then nothing where the ticker would have been. */
    const Rect news = BoxOf(Get("menu-news"), Rml::BoxArea::Padding);
    const Rect ticker = BoxOf(Get("menu-news-ticker"), Rml::BoxArea::Border);
    EXPECT_EQ(news, (Rect{108, 496, 432, 32}));
    ASSERT_GT(ticker.Right(), panel.Right()); /* the sheet makes it overflow the whole panel */
    const int row = ticker.y + 1; /* above the ticker's glyphs */
    EXPECT_EQ(ri.Pixel(ticker.x, row), kTicker);
    EXPECT_EQ(ri.Pixel(news.Right() - 1, row), kTicker);
    EXPECT_EQ(ri.Pixel(news.x, row), kNews);
    EXPECT_EQ(ri.CountColour(news.Right(), row, panel_inside.Right() - news.Right(), 1, kPanel),
              panel_inside.Right() - news.Right());
    EXPECT_EQ(ri.CountColour(panel_inside.Right(), row, panel.Right() - panel_inside.Right(), 1, kGold),
              panel.Right() - panel_inside.Right());
    EXPECT_EQ(ri.CountCovered(panel.Right(), ticker.y, ticker.Right() - panel.Right(), ticker.h), 0);
    EXPECT_EQ(ri.CountColour(0, 0, kWidth, kHeight, kTicker), (news.Right() - ticker.x) * ticker.h - 12 * 8 * 16);

    /* The badge, scaled twice about its centre, covers the corners of the doubled box
     * beyond its laid-out one, and no more. */
    const Rect badge = BoxOf(Get("menu-badge"), Rml::BoxArea::Border);
    EXPECT_EQ(badge, (Rect{720, 120, 40, 40}));
    const Rect doubled{badge.x - badge.w / 2, badge.y - badge.h / 2, badge.w * 2, badge.h * 2};
    EXPECT_EQ(ri.Pixel(doubled.x, doubled.y), kBadge);
    EXPECT_EQ(ri.Pixel(doubled.Right() - 1, doubled.Bottom() - 1), kBadge);
    EXPECT_EQ(ri.Pixel(doubled.x - 1, doubled.MidY()), kClear);
    EXPECT_EQ(ri.Pixel(doubled.x, doubled.Bottom()), kClear);
    EXPECT_EQ(ri.CountColour(0, 0, kWidth, kHeight, kBadge), doubled.w * doubled.h);

    /* The dimmed prompt: the same colours at half the alpha over the transparent body. */
    const Rect select = BoxOf(Get("prompt-select"), Rml::BoxArea::Border);
    const Rect back = BoxOf(Get("prompt-back"), Rml::BoxArea::Border);
    EXPECT_EQ(select.w, 200);
    EXPECT_EQ(back.w, 200);
    EXPECT_GE(back.x, select.Right() + 16);
    EXPECT_EQ(ri.Pixel(select.x, select.y), kCream);
    EXPECT_EQ(ri.Pixel(back.x, back.y), Rml::Colourb(0xf0, 0xe6, 0xc8, 128));
    EXPECT_EQ(ri.CountColour(select.x, select.y, select.w, select.h, kPanel), 6 * 12 * 24); /* "Select" */
    /* The text blends at half alpha over the half-alpha background: three quarters. */
    EXPECT_EQ(ri.CountCovered(back.x, back.y, back.w, back.h), back.w * back.h);
    int text_pixels = 0;
    for (int y = back.y; y < back.Bottom(); y++)
        for (int x = back.x; x < back.Right(); x++)
            text_pixels += ri.Pixel(x, y).alpha == 192;
    EXPECT_EQ(text_pixels, 4 * 12 * 24); /* "Back" */

    /* The picture on disk holds the same pixels. */
    int w = 0, h = 0, channels = 0;
    stbi_uc *read = stbi_load(png.c_str(), &w, &h, &channels, 4);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);
    EXPECT_TRUE(std::equal(ri.Pixels().begin(), ri.Pixels().end(), read));
    stbi_image_free(read);
}

TEST_F(RmlSampleMenuTest, EveryGeometryIsCompiledOnceAcrossFramesAndReleasedAtShutdown)
{
    for (int frame = 0; frame < 3; frame++) {
        context->Update();
        context->Render();
    }
    EXPECT_GT(ri.compiled, 0);
    /* Each box and each text compiled once for all three frames. */
    const int compiled = ri.compiled;
    context->Update();
    context->Render();
    EXPECT_EQ(ri.compiled, compiled);

    Rml::Shutdown();
    EXPECT_EQ(ri.LiveGeometry(), 0u);
    EXPECT_EQ(ri.LiveTextures(), 0u);
    EXPECT_EQ(ri.released_geometry, ri.compiled);
    EXPECT_EQ(ri.unknown_handles, 0);
    ASSERT_TRUE(Rml::Initialise()); /* for TearDown's Shutdown */
}
