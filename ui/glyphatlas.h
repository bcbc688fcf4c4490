/*
 * glyphatlas.h -- packs the glyph rectangles of a bitmap-font layer into pages of at most
 * a given side (the layers use 1024). A shelf packer: rectangles sorted tallest first,
 * rows filled left to right with a one-pixel gap before and between rectangles, each page
 * sized from the area still to place (a power of two, half as wide as tall to start) and
 * grown in powers of two until what is left fits or the page reaches the maximum side;
 * the rest go to further pages. A rectangle that fits no page makes the layout fail.
 *
 * Platform services: none.
 */
#pragma once

#include <RmlUi/Core/Types.h>
#include <RmlUi/Core/Vector2.h>

#include <vector>

namespace Rml {
namespace BMFont {

class GlyphAtlas;

class GlyphAtlasRect {
public:
    GlyphAtlasRect(int id, Vector2i size) : id(id), size(size) {}

    int GetId() const { return id; }
    Vector2i GetSize() const { return size; }
    Vector2i GetPosition() const { return position; }
    int GetPageIndex() const { return page_index; }

    void Place(int page, Vector2i at)
    {
        page_index = page;
        position = at;
    }
    void Unplace() { page_index = -1; }
    bool IsPlaced() const { return page_index >= 0; }

    /* Points the rectangle at its top-left pixel of a page buffer of 4-byte pixels. */
    void Attach(byte *start, int stride)
    {
        pixels = start + position.y * stride + position.x * 4;
        row_stride = stride;
    }
    byte *GetPixels() const { return pixels; }
    int GetStride() const { return row_stride; }

private:
    int id = 0;
    Vector2i size;
    int page_index = -1;
    Vector2i position;
    byte *pixels = nullptr;
    int row_stride = 0;
};

class GlyphAtlasRow {
public:
    /* Places what fits of the unplaced rectangles in a row at top y of a page of the given
     * width; the number placed. */
    int Generate(GlyphAtlas &atlas, int page_width, int y);
    int GetHeight() const { return height; }
    void Attach(GlyphAtlas &atlas, byte *start, int stride) const;
    void Unplace(GlyphAtlas &atlas) const;
    /* Indices into the atlas's rectangle list. */
    const std::vector<int> &GetRects() const { return rects; }

private:
    int height = 0;
    std::vector<int> rects;
};

class GlyphAtlasPage {
public:
    /* Sizes the page for the unplaced rectangles and places what fits; the number placed. */
    int Generate(GlyphAtlas &atlas, int max_side);
    Vector2i GetSize() const { return size; }
    const std::vector<GlyphAtlasRow> &GetRows() const { return rows; }
    /* width x height RGBA pixels, all white with alpha 0, with every rectangle on the page
     * attached; null for a page without area. */
    UniquePtr<byte[]> AllocatePixels(GlyphAtlas &atlas) const;

private:
    void UnplaceRows(GlyphAtlas &atlas);

    Vector2i size;
    std::vector<GlyphAtlasRow> rows;
};

class GlyphAtlas {
public:
    /* Adds an unplaced rectangle; call before GenerateLayout. */
    void AddRect(int id, Vector2i size) { rects.emplace_back(id, size); }
    /* Places every rectangle on pages of at most max_side a side; false when some
     * rectangle fits no page (those placed stay placed). A second call starts afresh. */
    bool GenerateLayout(int max_side);

    /* After the layout, rectangles are in packing order (tallest first). */
    int GetNumRects() const { return int(rects.size()); }
    GlyphAtlasRect &GetRect(int index) { return rects[size_t(index)]; }
    const GlyphAtlasRect &GetRect(int index) const { return rects[size_t(index)]; }
    int GetNumPages() const { return int(pages.size()); }
    const GlyphAtlasPage &GetPage(int index) const { return pages[size_t(index)]; }

private:
    std::vector<GlyphAtlasRect> rects;
    std::vector<GlyphAtlasPage> pages;
};

} // namespace BMFont
} // namespace Rml
