/*
 * fontfacelayer.cpp -- a bitmap-font layer's boxes, pages, page pixels and glyph quads.
 */
#include "ui/fontfacelayer.h"

#include <RmlUi/Core/GeometryUtilities.h>
#include <RmlUi/Core/RenderInterface.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ui/fontface.h"

namespace Rml {
namespace BMFont {

FontFaceLayer::FontFaceLayer(SharedPtr<const FontEffect> effect_) : effect(std::move(effect_))
{
    colour = effect ? effect->GetColour() : Colourb(255, 255, 255, 255);
}

const FontFaceLayer::Box *FontFaceLayer::GetBox(uint32_t code_point) const
{
    auto it = boxes.find(code_point);
    return it == boxes.end() ? nullptr : &it->second;
}

bool FontFaceLayer::Generate(const FontFaceHandleBitmap &face, const FontFaceLayer *share, bool keep_origins)
{
    atlas = GlyphAtlas();
    boxes.clear();
    textures.clear();

    if (share) {
        boxes = share->boxes;
        textures = share->textures;
        if (effect && !keep_origins) {
            for (const auto &[code_point, glyph] : face.GetActiveGlyphs()) {
                auto it = boxes.find(code_point);
                if (it == boxes.end())
                    continue;
                Box &box = it->second;
                Vector2i origin(int(box.origin.x), int(box.origin.y));
                Vector2i size(int(box.dimensions.x), int(box.dimensions.y));
                if (effect->GetGlyphMetrics(origin, size, glyph))
                    box.origin = Vector2f(float(origin.x), float(origin.y));
                else
                    box.page = -1;
            }
        }
        return true;
    }

    for (const auto &[code_point, glyph] : face.GetActiveGlyphs()) {
        Vector2i origin(0, 0);
        Vector2i size = glyph.bitmap_dimensions;
        if (effect && !effect->GetGlyphMetrics(origin, size, glyph))
            continue;
        Box &box = boxes[code_point];
        box.origin = Vector2f(float(origin.x + glyph.bearing.x), float(origin.y - glyph.bearing.y));
        box.dimensions = Vector2f(float(size.x), float(size.y));
        box.page = -1;
        atlas.AddRect(int(code_point), size);
    }

    if (!atlas.GenerateLayout(LayerMaxPageSide))
        return false;

    for (int i = 0; i < atlas.GetNumRects(); ++i) {
        const GlyphAtlasRect &rect = atlas.GetRect(i);
        Box &box = boxes[uint32_t(rect.GetId())];
        box.page = rect.GetPageIndex();
        const Vector2i page = atlas.GetPage(rect.GetPageIndex()).GetSize();
        const Vector2i at = rect.GetPosition(), size = rect.GetSize();
        box.texcoords[0] = Vector2f(float(at.x) / float(page.x), float(at.y) / float(page.y));
        box.texcoords[1] = Vector2f(float(at.x + size.x) / float(page.x), float(at.y + size.y) / float(page.y));
    }

    /* The page pixels are made when the UI library first wants the texture; by then the
     * face may have regenerated, which the captured version detects. */
    FontFaceHandleBitmap *owner = const_cast<FontFaceHandleBitmap *>(&face);
    const FontEffect *identity = effect.get();
    const int version = face.GetVersion();
    for (int page = 0; page < atlas.GetNumPages(); ++page) {
        Texture texture;
        texture.Set("font-face-layer", [owner, identity, page, version](RenderInterface *render_interface,
                                                                        const String &, TextureHandle &handle,
                                                                        Vector2i &dimensions) {
            UniquePtr<byte[]> pixels;
            if (!owner->FillLayerTexture(pixels, dimensions, identity, page, version) || !pixels)
                return false;
            return render_interface->GenerateTexture(handle, pixels.get(), dimensions);
        });
        textures.push_back(texture);
    }
    return true;
}

bool FontFaceLayer::FillTexture(UniquePtr<byte[]> &pixels, Vector2i &size, int page, const FontGlyphMap &glyphs)
{
    if (page < 0 || page >= atlas.GetNumPages())
        return false;
    const GlyphAtlasPage &atlas_page = atlas.GetPage(page);
    pixels = atlas_page.AllocatePixels(atlas);
    size = atlas_page.GetSize();
    if (!pixels)
        return true;

    for (int i = 0; i < atlas.GetNumRects(); ++i) {
        const GlyphAtlasRect &rect = atlas.GetRect(i);
        if (rect.GetPageIndex() != page)
            continue;
        const uint32_t code_point = uint32_t(rect.GetId());
        const Box *box = GetBox(code_point);
        auto glyph_it = glyphs.find(code_point);
        if (!box || glyph_it == glyphs.end())
            continue;
        const FontGlyph &glyph = glyph_it->second;
        if (effect) {
            effect->GenerateGlyphTexture(rect.GetPixels(), rect.GetSize(), rect.GetStride(), glyph);
            continue;
        }
        if (!glyph.bitmap_data)
            continue;
        /* The rectangle was sized from this glyph's bitmap; never copy past either. */
        const int width = std::min(rect.GetSize().x, glyph.bitmap_dimensions.x);
        const int height = std::min(rect.GetSize().y, glyph.bitmap_dimensions.y);
        byte *dst = rect.GetPixels();
        if (glyph.color_format == ColorFormat::RGBA8) {
            const byte *src = glyph.bitmap_data;
            for (int y = 0; y < height; ++y) {
                std::memcpy(dst, src, size_t(width) * 4);
                dst += rect.GetStride();
                src += size_t(glyph.bitmap_dimensions.x) * 4;
            }
        } else {
            const byte *src = glyph.bitmap_data;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x)
                    dst[x * 4 + 3] = src[x];
                dst += rect.GetStride();
                src += glyph.bitmap_dimensions.x;
            }
        }
    }
    return true;
}

void FontFaceLayer::AddGlyphQuad(Geometry *entries, uint32_t code_point, Vector2f pen, Colourb quad_colour) const
{
    const Box *box = GetBox(code_point);
    if (!box || box->page < 0 || box->page >= int(textures.size()))
        return;
    Geometry &target = entries[box->page];
    Vector<Vertex> &vertices = target.GetVertices();
    Vector<int> &indices = target.GetIndices();
    const int first = int(vertices.size());
    vertices.resize(vertices.size() + 4);
    indices.resize(indices.size() + 6);
    /* Whole pixels, halves away from zero, so glyph texels land on screen pixels. */
    const Vector2f top_left(std::round(pen.x + box->origin.x), std::round(pen.y + box->origin.y));
    GeometryUtilities::GenerateQuad(&vertices[size_t(first)], &indices[indices.size() - 6], top_left,
                                    box->dimensions, quad_colour, box->texcoords[0], box->texcoords[1], first);
}

} // namespace BMFont
} // namespace Rml
