/*
 * glyphatlas.cpp -- the shelf packer of the bitmap-font layers.
 */
#include "ui/glyphatlas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Rml {
namespace BMFont {

int GlyphAtlasRow::Generate(GlyphAtlas &atlas, int page_width, int y)
{
    height = 0;
    rects.clear();
    if (page_width < 2)
        return 0;
    const int page = atlas.GetNumPages();
    int x = 1;
    int i = 0;
    const int n = atlas.GetNumRects();
    while (x < page_width) {
        /* Rectangles passed over wait for a later row. */
        while (i < n) {
            const GlyphAtlasRect &r = atlas.GetRect(i);
            if (!r.IsPlaced() && int64_t(x) + r.GetSize().x < page_width)
                break;
            ++i;
        }
        if (i >= n)
            break;
        GlyphAtlasRect &r = atlas.GetRect(i);
        r.Place(page, Vector2i(x, y));
        height = std::max(height, r.GetSize().y);
        if (r.GetSize().x > 0)
            x += r.GetSize().x + 1;
        rects.push_back(i);
        ++i;
    }
    return int(rects.size());
}

void GlyphAtlasRow::Attach(GlyphAtlas &atlas, byte *start, int stride) const
{
    for (int i : rects)
        atlas.GetRect(i).Attach(start, stride);
}

void GlyphAtlasRow::Unplace(GlyphAtlas &atlas) const
{
    for (int i : rects)
        atlas.GetRect(i).Unplace();
}

void GlyphAtlasPage::UnplaceRows(GlyphAtlas &atlas)
{
    for (const GlyphAtlasRow &row : rows)
        row.Unplace(atlas);
    rows.clear();
}

int GlyphAtlasPage::Generate(GlyphAtlas &atlas, int max_side)
{
    rows.clear();
    int to_place = 0;
    int64_t area = 0;
    for (int i = 0; i < atlas.GetNumRects(); ++i) {
        const GlyphAtlasRect &r = atlas.GetRect(i);
        if (r.IsPlaced())
            continue;
        ++to_place;
        area += (int64_t(r.GetSize().x) + 1) * (int64_t(r.GetSize().y) + 1);
    }
    const int64_t root = area > 0 ? int64_t(std::sqrt(double(area))) : 0;
    int64_t side = 0;
    if (root > 0) {
        side = 1;
        while (side < root)
            side *= 2;
    }
    int width = int(std::min<int64_t>(side / 2, max_side));
    int height = int(std::min<int64_t>(side, max_side));

    int placed = 0;
    int y = 1;
    for (;;) {
        if (placed == to_place) {
            size = Vector2i(width, height);
            return placed;
        }
        GlyphAtlasRow row;
        const int n = row.Generate(atlas, width, y);
        bool grow = n == 0;
        if (!grow) {
            const int64_t next_y = int64_t(y) + row.GetHeight() + 1;
            if (next_y > height) {
                row.Unplace(atlas);
                grow = true;
            } else {
                y = int(next_y);
                placed += n;
                rows.push_back(std::move(row));
            }
        }
        if (!grow)
            continue;
        if (width < height) {
            width = height;
        } else if (int64_t(height) * 2 > max_side) {
            /* Full: what is placed stays here, the rest goes to the next page. */
            size = Vector2i(width, height);
            return placed;
        } else {
            height *= 2;
        }
        UnplaceRows(atlas);
        placed = 0;
        y = 1;
    }
}

UniquePtr<byte[]> GlyphAtlasPage::AllocatePixels(GlyphAtlas &atlas) const
{
    if (size.x <= 0 || size.y <= 0)
        return nullptr;
    const size_t count = size_t(size.x) * size_t(size.y);
    UniquePtr<byte[]> pixels(new byte[count * 4]);
    for (size_t i = 0; i < count; ++i) {
        pixels[i * 4 + 0] = 255;
        pixels[i * 4 + 1] = 255;
        pixels[i * 4 + 2] = 255;
        pixels[i * 4 + 3] = 0;
    }
    for (const GlyphAtlasRow &row : rows)
        row.Attach(atlas, pixels.get(), size.x * 4);
    return pixels;
}

bool GlyphAtlas::GenerateLayout(int max_side)
{
    pages.clear();
    for (GlyphAtlasRect &r : rects)
        r.Unplace();
    if (rects.empty())
        return true;
    std::stable_sort(rects.begin(), rects.end(),
                     [](const GlyphAtlasRect &a, const GlyphAtlasRect &b) { return a.GetSize().y > b.GetSize().y; });
    int placed = 0;
    while (placed < int(rects.size())) {
        GlyphAtlasPage page;
        const int n = page.Generate(*this, max_side);
        if (n == 0)
            return false;
        pages.push_back(std::move(page));
        placed += n;
    }
    return true;
}

} // namespace BMFont
} // namespace Rml
