#include <gmock/gmock.h>
#include <limits.h>

#include <set>
#include <string>
#include <utility>

#include "tests/support/test_support.h"
#include "vorlex/core/pixelmap/vxpixelmap.h"
#include "vorlex/core/pixelmap/vxpmdev.h"

namespace {

class PixelmapDraw : public VxLibraryTest {};

typedef std::set<std::pair<int, int>> Pixels;

/* The pixels of an 8-bit pixelmap that hold colour. */
Pixels lit(vx_pixelmap *pm, vx_uint32 colour = 1)
{
    Pixels set;
    for (int y = 0; y < pm->height; y++)
        for (int x = 0; x < pm->width; x++)
            if (VxPixelmapPixelQuery(pm, x - pm->origin_x, y - pm->origin_y) == colour)
                set.insert({x, y});
    return set;
}

vx_pixelmap *canvas(int w = 8, int h = 8)
{
    vx_pixelmap *pm = VxMemPixelmapAllocate(VX_PMT_INDEX_8, (vx_uint16)w, (vx_uint16)h, nullptr, 0);
    VxPixelmapFill(pm, 0);
    return pm;
}

TEST_F(PixelmapDraw, PointAndRectangleClips)
{
    vx_pixelmap *pm = canvas(4, 4);
    pm->origin_x = 1;
    vx_point p;
    vx_point in = {-1, 0};
    EXPECT_EQ(_PixelmapPointClip(&p, &in, pm), 2);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    in = {3, 0};
    EXPECT_EQ(_PixelmapPointClip(&p, &in, pm), 0);
    in = {-2, 0};
    EXPECT_EQ(_PixelmapPointClip(&p, &in, pm), 0);
    pm->origin_x = 0;

    struct {
        vx_rectangle in;
        int result;
        vx_rectangle out;
    } table[] = {
        {{-5, -5, 10, 10}, 1, {0, 0, 4, 4}},
        {{4, 0, 2, 2}, 0, {}},
        {{0, 4, 2, 2}, 0, {}},
        {{1, 1, 2, 2}, 1, {1, 1, 2, 2}},
        {{3, 3, 5, 5}, 1, {3, 3, 1, 1}},
        {{-2, 0, 2, 2}, 0, {}},  /* ends at 0 */
        {{-2, 0, 3, 2}, 1, {0, 0, 1, 2}},
        {{2, 0, -1, 2}, 0, {}},  /* a negative size is nothing to draw */
        {{1, 1, 0, 2}, 0, {}},
        {{INT_MAX, 0, INT_MAX, 1}, 0, {}},
        {{INT_MIN, 0, INT_MAX, 1}, 0, {}},
        {{-INT_MAX, -INT_MAX, INT_MAX, INT_MAX}, 0, {}},
        {{-10, 0, INT_MAX, 4}, 1, {0, 0, 4, 4}},
    };
    for (auto &row : table) {
        vx_rectangle out = {9, 9, 9, 9};
        int r = _PixelmapRectangleClip(&out, &row.in, pm);
        EXPECT_EQ(r, row.result) << row.in.x << "," << row.in.y << "," << row.in.w << "," << row.in.h;
        if (r) {
            EXPECT_EQ(out.x, row.out.x);
            EXPECT_EQ(out.y, row.out.y);
            EXPECT_EQ(out.w, row.out.w);
            EXPECT_EQ(out.h, row.out.h);
        }
    }
    /* A rectangle fill wholly outside changes nothing and succeeds. */
    vx_rectangle outside = {10, 10, 4, 4};
    EXPECT_EQ(pm->dispatch->rectangleFill(pm, &outside, 1), 0);
    EXPECT_TRUE(lit(pm).empty());
}

TEST_F(PixelmapDraw, CopyClips)
{
    vx_pixelmap *dst = canvas(4, 4), *src = canvas(4, 4);
    struct {
        vx_rectangle r;
        vx_point p;
        int result;
        vx_rectangle r_out;
        vx_point p_out;
    } table[] = {
        {{0, 0, 4, 4}, {-2, 0}, 1, {2, 0, 2, 4}, {0, 0}},
        {{-1, -1, 3, 3}, {0, 0}, 1, {0, 0, 2, 2}, {1, 1}},
        {{0, 0, 4, 4}, {3, 3}, 1, {0, 0, 1, 1}, {3, 3}},
        {{2, 2, 4, 4}, {0, 0}, 1, {2, 2, 2, 2}, {0, 0}},
        {{0, 0, 4, 4}, {4, 0}, 0, {}, {}},
        {{4, 0, 4, 4}, {0, 0}, 0, {}, {}},
        {{0, 0, 2, 2}, {-2, -2}, 0, {}, {}},
        {{-3, 0, 3, 1}, {0, 0}, 0, {}, {}},
    };
    for (auto &row : table) {
        vx_rectangle r;
        vx_point p;
        int result = _PixelmapRectangleClipTwo(&r, &p, &row.r, &row.p, dst, src);
        EXPECT_EQ(result, row.result) << row.r.x << "," << row.p.x;
        if (result) {
            EXPECT_EQ(r.x, row.r_out.x);
            EXPECT_EQ(r.y, row.r_out.y);
            EXPECT_EQ(r.w, row.r_out.w);
            EXPECT_EQ(r.h, row.r_out.h);
            EXPECT_EQ(p.x, row.p_out.x);
            EXPECT_EQ(p.y, row.p_out.y);
        }
    }

    /* Bit masks keep their own coordinates: the cut moves the mask rectangle. */
    vx_rectangle bits = {0, 0, 8, 9}, b;
    vx_point at = {-3, -2}, p;
    EXPECT_EQ(_PixelmapCopyBitsClip(&b, &p, &bits, &at, dst), 1);
    EXPECT_EQ(b.x, 3);
    EXPECT_EQ(b.y, 2);
    EXPECT_EQ(b.w, 4);
    EXPECT_EQ(b.h, 4);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    at = {4, 0};
    EXPECT_EQ(_PixelmapCopyBitsClip(&b, &p, &bits, &at, dst), 0);

    /* Stretch clip: cutting one side shrinks the other in proportion. */
    vx_pixelmap *big = canvas(8, 8);
    vx_rectangle first = {0, 0, 8, 8}, second = {-2, 0, 4, 4}, f, s;
    EXPECT_EQ(_PixelmapStretchClip(&f, &s, &first, &second, dst, big), 1);
    EXPECT_EQ(s.x, 0);
    EXPECT_EQ(s.w, 2);
    EXPECT_EQ(f.x, 4);
    EXPECT_EQ(f.w, 4);
}

TEST_F(PixelmapDraw, LineClips)
{
    vx_pixelmap *pm = canvas(8, 8);
    struct {
        vx_point s, e;
        int result;
        vx_point s_out, e_out;
    } table[] = {
        {{-10, 2}, {10, 2}, 1, {0, 2}, {7, 2}},
        {{10, 2}, {-10, 2}, 1, {0, 2}, {7, 2}}, /* the left end comes first */
        {{3, -5}, {3, 20}, 1, {3, 0}, {3, 7}},
        {{3, 20}, {3, -5}, 1, {3, 20 - 13}, {3, 0}},
        {{-2, -2}, {9, 9}, 1, {0, 0}, {7, 7}},
        {{-4, 11}, {11, -4}, 1, {0, 7}, {7, 0}},
        {{1, 1}, {6, 4}, 1, {1, 1}, {6, 4}},
        {{-5, -5}, {-1, 10}, 0, {}, {}},
        {{8, 0}, {20, 5}, 0, {}, {}},
        {{0, -5}, {7, -1}, 0, {}, {}},
        {{0, 8}, {7, 12}, 0, {}, {}},
        {{-20, 0}, {0, -20}, 0, {}, {}},
        {{INT_MIN, 0}, {INT_MAX, 0}, 1, {0, 0}, {7, 0}},
    };
    for (auto &row : table) {
        vx_point s, e;
        int r = _PixelmapLineClip(&s, &e, &row.s, &row.e, pm);
        EXPECT_EQ(r, row.result) << row.s.x << "," << row.s.y << " " << row.e.x << "," << row.e.y;
        if (r) {
            EXPECT_EQ(s.x, row.s_out.x);
            EXPECT_EQ(s.y, row.s_out.y);
            EXPECT_EQ(e.x, row.e_out.x);
            EXPECT_EQ(e.y, row.e_out.y);
        }
    }
}

Pixels line_pixels(int x0, int y0, int x1, int y1, bool generic = false)
{
    vx_pixelmap *pm = canvas(8, 8);
    vx_point s = {x0, y0}, e = {x1, y1};
    if (generic)
        _M_vx_device_pixelmap_gen_line(pm, &s, &e, 1);
    else
        VxPixelmapLine(pm, x0, y0, x1, y1, 1);
    Pixels p = lit(pm);
    VxPixelmapFree(pm);
    return p;
}

TEST_F(PixelmapDraw, LineEndPointsAndFortyFiveDegrees)
{
    Pixels diagonal, anti, row, column;
    for (int i = 0; i < 8; i++) {
        diagonal.insert({i, i});
        anti.insert({7 - i, i});
        row.insert({i, 2});
        column.insert({5, i});
    }
    EXPECT_EQ(line_pixels(0, 0, 7, 7), diagonal);
    EXPECT_EQ(line_pixels(7, 7, 0, 0), diagonal);
    EXPECT_EQ(line_pixels(7, 0, 0, 7), anti);
    EXPECT_EQ(line_pixels(0, 2, 7, 2), row);
    EXPECT_EQ(line_pixels(-10, 2, 10, 2), row);
    EXPECT_EQ(line_pixels(5, 7, 5, 0), column);
    EXPECT_EQ(line_pixels(3, 3, 3, 3), (Pixels{{3, 3}}));
    EXPECT_EQ(line_pixels(2, 5, 3, 5), (Pixels{{2, 5}, {3, 5}}));
    EXPECT_EQ(line_pixels(2, 5, 3, 4), (Pixels{{2, 5}, {3, 4}}));
    EXPECT_TRUE(line_pixels(-5, -5, -1, -1).empty());

    /* Any line: both ends drawn, one pixel per step of the major axis, each pixel
     * within half a pixel of the true line, the same drawn from either end, and the same
     * through the generic method. */
    for (int x0 = 0; x0 < 8; x0 += 3)
        for (int y0 = 0; y0 < 8; y0 += 2)
            for (int x1 = 0; x1 < 8; x1++)
                for (int y1 = 0; y1 < 8; y1++) {
                    SCOPED_TRACE(testing::Message() << x0 << "," << y0 << " " << x1 << "," << y1);
                    Pixels p = line_pixels(x0, y0, x1, y1);
                    EXPECT_EQ(p.count({x0, y0}), 1u);
                    EXPECT_EQ(p.count({x1, y1}), 1u);
                    int dx = abs(x1 - x0), dy = abs(y1 - y0);
                    EXPECT_EQ((int)p.size(), (dx > dy ? dx : dy) + 1);
                    for (auto &q : p) {
                        /* distance along the minor axis from the ideal line, times the major extent */
                        long long cross = (long long)(q.first - x0) * (y1 - y0) - (long long)(q.second - y0) * (x1 - x0);
                        EXPECT_LE(2 * llabs(cross), (long long)(dx > dy ? dx : dy)) << q.first << "," << q.second;
                    }
                    EXPECT_EQ(line_pixels(x1, y1, x0, y0), p);
                    EXPECT_EQ(line_pixels(x0, y0, x1, y1, true), p);
                }
}

TEST_F(PixelmapDraw, RectangleOutlines)
{
    vx_pixelmap *pm = canvas(8, 8);
    VxPixelmapRectangle(pm, 1, 1, 4, 3, 1);
    EXPECT_EQ(lit(pm), (Pixels{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {1, 2}, {4, 2}, {1, 3}, {2, 3}, {3, 3}, {4, 3}}));
    VxPixelmapFill(pm, 0);
    VxPixelmapRectangle(pm, 6, 6, 1, 1, 1);
    EXPECT_EQ(lit(pm), (Pixels{{6, 6}}));
    VxPixelmapFill(pm, 0);
    VxPixelmapRectangle2(pm, 0, 0, 3, 3, 1, 2);
    EXPECT_EQ(lit(pm, 1), (Pixels{{0, 0}, {1, 0}, {0, 1}}));
    EXPECT_EQ(lit(pm, 2), (Pixels{{2, 0}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}));
}

TEST_F(PixelmapDraw, BitMasks)
{
    const vx_uint8 mask[2] = {0xB0, 0x80}; /* 1011 0000, 1000 0000 */
    vx_pixelmap *pm = canvas(8, 8);
    /* The memory device puts the rectangle's first bit at the point ... */
    VxPixelmapCopyBits(pm, 0, 0, mask, 1, 2, 5, 1, 1);
    EXPECT_EQ(lit(pm), (Pixels{{0, 0}, {1, 0}}));
    /* ... the generic method keeps the mask's own corner at the point. */
    VxPixelmapFill(pm, 0);
    vx_point at = {0, 0};
    vx_rectangle r = {2, 0, 3, 1};
    _M_vx_device_pixelmap_gen_copyBits(pm, &at, mask, 1, &r, 1);
    EXPECT_EQ(lit(pm), (Pixels{{2, 0}, {3, 0}}));
    /* Two rows, clipped at the top-left corner. */
    VxPixelmapFill(pm, 0);
    VxPixelmapCopyBits(pm, -1, -1, mask, 1, 0, 4, 2, 1);
    EXPECT_TRUE(lit(pm).empty()); /* row 1 of the mask has only its first bit, cut away */
    VxPixelmapCopyBits(pm, -1, 0, mask, 1, 0, 4, 1, 1);
    EXPECT_EQ(lit(pm), (Pixels{{1, 0}, {2, 0}}));
}

TEST_F(PixelmapDraw, TextWidthAndBounds)
{
    static const vx_uint16 encoding[256] = {};
    static const vx_uint8 glyphs[16] = {};
    const vx_font fixed = {0, 8, 10, nullptr, encoding, glyphs};
    vx_pixelmap *pm = canvas();
    EXPECT_EQ(VxPixelmapTextWidth(pm, &fixed, "ab"), 17);
    EXPECT_EQ(VxPixelmapTextWidth(pm, &fixed, "a"), 8);
    EXPECT_EQ(VxPixelmapTextWidth(pm, &fixed, ""), 0);
    EXPECT_EQ(VxPixelmapTextWidth(pm, &fixed, nullptr), 8);
    EXPECT_EQ(VxPixelmapTextHeight(pm, &fixed), 10);

    const vx_font *font = &_VxFontDefault;
    EXPECT_EQ(font->flags & VX_FONTF_PROPORTIONAL, (vx_uint32)VX_FONTF_PROPORTIONAL);
    EXPECT_EQ(font->width, 7);
    EXPECT_EQ(font->height, 9);
    EXPECT_EQ(font->widths[' '], 3);
    EXPECT_EQ(font->encoding[' '], 0);
    EXPECT_EQ(VxPixelmapTextWidth(pm, nullptr, "A"), font->widths['A']);
    EXPECT_EQ(VxPixelmapTextWidth(pm, nullptr, "AB"), font->widths['A'] + 1 + font->widths['B']);
    EXPECT_EQ(VxPixelmapTextWidth(pm, nullptr, "i i"), 1 + 1 + 3 + 1 + 1);
    EXPECT_EQ(VxPixelmapTextHeight(pm, nullptr), 9);
    /* Every code with a glyph has one of its own; the rest share the blank. */
    std::set<int> with_glyph;
    for (int c = 0; c < 256; c++)
        if (font->encoding[c])
            with_glyph.insert(c);
    std::set<int> expected = {7, 24, 25, 26, 27, 179, 219, 251};
    for (int c = 33; c <= 126; c++)
        expected.insert(c);
    EXPECT_EQ(with_glyph, expected);

    struct {
        const vx_font *font;
        const char *text;
        vx_int32 w;
    } bounds[] = {{font, "", -1}, {font, nullptr, 0}, {font, "AB", font->widths['A'] + font->widths['B'] + 1},
                  {&fixed, "abc", 26}, {&fixed, "", -1}};
    for (auto &row : bounds) {
        vx_rectangle r = {9, 9, 9, 9};
        EXPECT_EQ(pm->dispatch->textBounds(pm, &r, row.font, row.text), 0);
        EXPECT_EQ(r.x, 0);
        EXPECT_EQ(r.y, 0);
        EXPECT_EQ(r.w, row.w) << (row.text ? row.text : "(null)");
        EXPECT_EQ(r.h, row.font->height);
    }
}

/* The pixels glyph c of the default font sets when drawn at (x, y). */
Pixels glyph_pixels(unsigned char c, int x, int y)
{
    Pixels p;
    const vx_font *f = &_VxFontDefault;
    for (int j = 0; j < f->height; j++)
        for (int i = 0; i < f->widths[c]; i++)
            if (f->glyphs[f->encoding[c] + j] & (0x80 >> i))
                p.insert({x + i, y + j});
    return p;
}

Pixels shifted(Pixels p, int dx, int dy, int w, int h)
{
    Pixels out;
    for (auto &q : p)
        if (q.first + dx >= 0 && q.first + dx < w && q.second + dy >= 0 && q.second + dy < h)
            out.insert({q.first + dx, q.second + dy});
    return out;
}

TEST_F(PixelmapDraw, TextDrawsGlyphsAndClips)
{
    vx_pixelmap *pm = canvas(24, 12);
    VxPixelmapText(pm, 1, 1, 1, nullptr, "AB");
    Pixels expected = glyph_pixels('A', 1, 1);
    for (auto &q : glyph_pixels('B', 1 + _VxFontDefault.widths['A'] + 1, 1))
        expected.insert(q);
    EXPECT_EQ(lit(pm), expected);
    EXPECT_FALSE(expected.empty());

    /* A glyph wholly left of the pixelmap is passed over; one cut by the edge is drawn in part. */
    VxPixelmapFill(pm, 0);
    VxPixelmapText(pm, -6, 0, 1, nullptr, "AB");
    EXPECT_EQ(lit(pm), glyph_pixels('B', 0, 0));
    VxPixelmapFill(pm, 0);
    VxPixelmapText(pm, -2, -3, 1, nullptr, "W");
    EXPECT_EQ(lit(pm), shifted(glyph_pixels('W', 0, 0), -2, -3, 24, 12));

    /* Wholly outside: nothing. */
    VxPixelmapFill(pm, 0);
    VxPixelmapText(pm, 24, 0, 1, nullptr, "A");
    VxPixelmapText(pm, 0, -9, 1, nullptr, "A");
    VxPixelmapText(pm, 0, 12, 1, nullptr, "A");
    VxPixelmapText(pm, 0, 0, 1, nullptr, nullptr);
    EXPECT_TRUE(lit(pm).empty());

    /* Formatted text, relative to the origin. */
    pm->origin_x = 5;
    pm->origin_y = 2;
    VxPixelmapTextF(pm, -4, -1, 1, nullptr, "%d", 7);
    EXPECT_EQ(lit(pm), glyph_pixels('7', 1, 1));
}

}  // namespace
