/*
 * The bitmap-font layers' shelf packer: page sizing and growth, row filling with its
 * one-pixel gaps, zero-width glyphs, rectangles that can never fit, overflow onto further
 * pages, and the page buffer the layers fill.
 */
#include "ui/glyphatlas.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using Rml::Vector2i;
using Rml::BMFont::GlyphAtlas;
using Rml::BMFont::GlyphAtlasRect;

namespace {

const GlyphAtlasRect *ById(const GlyphAtlas &atlas, int id)
{
    for (int i = 0; i < atlas.GetNumRects(); ++i)
        if (atlas.GetRect(i).GetId() == id)
            return &atlas.GetRect(i);
    return nullptr;
}

/* No two rectangles of a page overlap (gaps included), and each lies inside its page with
 * the one-pixel border at the top and left. */
void ExpectSoundLayout(const GlyphAtlas &atlas)
{
    for (int i = 0; i < atlas.GetNumRects(); ++i) {
        const GlyphAtlasRect &a = atlas.GetRect(i);
        ASSERT_TRUE(a.IsPlaced()) << a.GetId();
        ASSERT_LT(a.GetPageIndex(), atlas.GetNumPages());
        const Vector2i page = atlas.GetPage(a.GetPageIndex()).GetSize();
        EXPECT_GE(a.GetPosition().x, 1);
        EXPECT_GE(a.GetPosition().y, 1);
        EXPECT_LT(a.GetPosition().x + a.GetSize().x, page.x) << a.GetId();
        EXPECT_LE(a.GetPosition().y + a.GetSize().y, page.y) << a.GetId();
        for (int j = i + 1; j < atlas.GetNumRects(); ++j) {
            const GlyphAtlasRect &b = atlas.GetRect(j);
            if (b.GetPageIndex() != a.GetPageIndex() || a.GetSize().x == 0 || b.GetSize().x == 0)
                continue;
            const bool apart = a.GetPosition().x + a.GetSize().x < b.GetPosition().x ||
                               b.GetPosition().x + b.GetSize().x < a.GetPosition().x ||
                               a.GetPosition().y + a.GetSize().y < b.GetPosition().y ||
                               b.GetPosition().y + b.GetSize().y < a.GetPosition().y;
            EXPECT_TRUE(apart) << a.GetId() << " overlaps " << b.GetId();
        }
    }
}

} // namespace

TEST(GlyphAtlas, Examples)
{
    struct Case {
        const char *what;
        std::vector<Vector2i> sizes;
        Vector2i page;                          /* first page's size */
        std::map<int, Vector2i> positions;      /* id (index of sizes) -> position */
    };
    const Case cases[] = {
        /* Area 121, root 11, 16 high and 8 wide: no room in 8, so it grows to 16 x 16. */
        {"one 10x10", {{10, 10}}, {16, 16}, {{0, {1, 1}}}},
        /* Area 4 -> S 2 -> 1 x 2; grows to 2 x 2, 2 x 4, 4 x 4 before 1 + 1 < 4 fits. */
        {"one 1x1", {{1, 1}}, {4, 4}, {{0, {1, 1}}}},
        /* Tallest first; the second row starts one pixel below the tallest of the first. */
        {"rows",
         {{6, 4}, {6, 8}, {6, 8}, {6, 2}},
         {16, 16},
         {{1, {1, 1}}, {2, {8, 1}}, {0, {1, 10}}, {3, {8, 10}}}},
        /* A zero-width glyph takes the x of the next rectangle in its row. */
        {"zero width", {{0, 5}, {4, 4}}, {8, 8}, {{0, {1, 1}}, {1, {1, 1}}}},
    };
    for (const Case &c : cases) {
        GlyphAtlas atlas;
        for (size_t i = 0; i < c.sizes.size(); ++i)
            atlas.AddRect(int(i), c.sizes[i]);
        ASSERT_TRUE(atlas.GenerateLayout(1024)) << c.what;
        ASSERT_EQ(atlas.GetNumPages(), 1) << c.what;
        EXPECT_EQ(atlas.GetPage(0).GetSize(), c.page) << c.what;
        for (const auto &[id, position] : c.positions) {
            const GlyphAtlasRect *r = ById(atlas, id);
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->GetPosition(), position) << c.what << " id " << id;
            EXPECT_EQ(r->GetPageIndex(), 0);
        }
        ExpectSoundLayout(atlas);
    }
}

TEST(GlyphAtlas, EmptyAndImpossibleLayouts)
{
    GlyphAtlas empty;
    EXPECT_TRUE(empty.GenerateLayout(1024));
    EXPECT_EQ(empty.GetNumPages(), 0);

    /* x starts at 1 and must stay below the width, and a row at y = 1 must end within the
     * height: 1022 is the most a 1024 page holds. */
    for (Vector2i size : {Vector2i(1023, 5), Vector2i(5, 1023)}) {
        GlyphAtlas atlas;
        atlas.AddRect(7, size);
        EXPECT_FALSE(atlas.GenerateLayout(1024)) << size.x << "x" << size.y;
    }
    GlyphAtlas biggest;
    biggest.AddRect(7, {1022, 1022});
    ASSERT_TRUE(biggest.GenerateLayout(1024));
    EXPECT_EQ(biggest.GetPage(0).GetSize(), Vector2i(1024, 1024));
    EXPECT_EQ(biggest.GetRect(0).GetPosition(), Vector2i(1, 1));

    /* Those that fit stay placed; the one that never fits fails the layout. */
    GlyphAtlas mixed;
    mixed.AddRect(1, {2000, 3});
    mixed.AddRect(2, {8, 8});
    EXPECT_FALSE(mixed.GenerateLayout(1024));
}

TEST(GlyphAtlas, OverflowGoesToFurtherPagesSizedAfresh)
{
    /* 1500 glyphs of 30 x 30: 31 x 31 cells from x and y = 1, 33 rows of 33 on a 1024
     * page, so 1089 on the first page and 411 on the second, which is sized from those
     * alone: 512 wide (16 a row) and 1024 high. */
    GlyphAtlas atlas;
    for (int i = 0; i < 1500; ++i)
        atlas.AddRect(i, {30, 30});
    ASSERT_TRUE(atlas.GenerateLayout(1024));
    ASSERT_EQ(atlas.GetNumPages(), 2);
    EXPECT_EQ(atlas.GetPage(0).GetSize(), Vector2i(1024, 1024));
    std::map<int, int> per_page;
    for (int i = 0; i < atlas.GetNumRects(); ++i)
        ++per_page[atlas.GetRect(i).GetPageIndex()];
    EXPECT_EQ(per_page[0], 1089);
    EXPECT_EQ(per_page[1], 411);
    EXPECT_EQ(atlas.GetPage(1).GetSize(), Vector2i(512, 1024));
    ExpectSoundLayout(atlas);

    /* Deterministic: the same input gives the same layout. */
    GlyphAtlas again;
    for (int i = 0; i < 1500; ++i)
        again.AddRect(i, {30, 30});
    ASSERT_TRUE(again.GenerateLayout(1024));
    for (int i = 0; i < atlas.GetNumRects(); ++i) {
        EXPECT_EQ(again.GetRect(i).GetId(), atlas.GetRect(i).GetId());
        EXPECT_EQ(again.GetRect(i).GetPosition(), atlas.GetRect(i).GetPosition());
        EXPECT_EQ(again.GetRect(i).GetPageIndex(), atlas.GetRect(i).GetPageIndex());
    }
}

TEST(GlyphAtlas, MixedSizesPackSoundly)
{
    GlyphAtlas atlas;
    for (int i = 0; i < 200; ++i)
        atlas.AddRect(i, {(i * 7) % 23, 3 + (i * 13) % 29});
    ASSERT_TRUE(atlas.GenerateLayout(1024));
    ASSERT_EQ(atlas.GetNumPages(), 1);
    std::set<int> ids;
    for (int i = 0; i < atlas.GetNumRects(); ++i)
        ids.insert(atlas.GetRect(i).GetId());
    EXPECT_EQ(ids.size(), 200u);
    ExpectSoundLayout(atlas);
}

TEST(GlyphAtlas, PagePixelsAreClearWhiteWithRectanglesAttached)
{
    GlyphAtlas atlas;
    atlas.AddRect(65, {10, 10});
    atlas.AddRect(66, {3, 4});
    ASSERT_TRUE(atlas.GenerateLayout(1024));
    ASSERT_EQ(atlas.GetNumPages(), 1);
    const Vector2i size = atlas.GetPage(0).GetSize();
    Rml::UniquePtr<Rml::byte[]> pixels = atlas.GetPage(0).AllocatePixels(atlas);
    ASSERT_NE(pixels, nullptr);
    for (int i = 0; i < size.x * size.y; ++i) {
        ASSERT_EQ(pixels[size_t(i) * 4 + 0], 255);
        ASSERT_EQ(pixels[size_t(i) * 4 + 1], 255);
        ASSERT_EQ(pixels[size_t(i) * 4 + 2], 255);
        ASSERT_EQ(pixels[size_t(i) * 4 + 3], 0);
    }
    for (int id : {65, 66}) {
        const GlyphAtlasRect *r = ById(atlas, id);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->GetStride(), size.x * 4);
        EXPECT_EQ(r->GetPixels(), pixels.get() + r->GetPosition().y * size.x * 4 + r->GetPosition().x * 4);
    }
    EXPECT_EQ(ById(atlas, 65)->GetPosition(), Vector2i(1, 1));
    EXPECT_EQ(ById(atlas, 66)->GetPosition(), Vector2i(12, 1));
}
