/*
 * fontfacelayer.h -- one layer of a bitmap-font face: the face's active glyphs as drawn
 * by one font effect (or, in the base layer, as they are), packed into atlas pages that
 * become the layer's textures. Page pixels are made on demand by a texture callback,
 * which refuses once the face's glyph set (its version) has moved on. A layer whose
 * effect needs no bitmaps of its own (a shadow) shares the base layer's pages and only
 * moves the glyph origins.
 *
 * Platform services: the UI library's textures (the render interface makes the pages).
 */
#pragma once

#include <RmlUi/Core/Colour.h>
#include <RmlUi/Core/FontEffect.h>
#include <RmlUi/Core/FontMetrics.h>
#include <RmlUi/Core/Geometry.h>
#include <RmlUi/Core/Texture.h>
#include <RmlUi/Core/Types.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "ui/glyphatlas.h"

namespace Rml {
namespace BMFont {

class FontFaceHandleBitmap;

using FontGlyphMap = std::unordered_map<uint32_t, FontGlyph>;

/* Layers pack their pages up to this side. */
constexpr int LayerMaxPageSide = 1024;

class FontFaceLayer {
public:
    /* Where one glyph of the layer is drawn: origin is the quad's top-left corner from the
     * pen on the baseline (y down); page -1 = not drawn. */
    struct Box {
        Vector2f origin;
        Vector2f dimensions;
        Vector2f texcoords[2];
        int page = -1;
    };

    /* effect null for a base layer (colour white); otherwise the layer takes its colour. */
    explicit FontFaceLayer(SharedPtr<const FontEffect> effect);

    /* Boxes and pages for the face's active glyphs. With share: that layer's boxes and
     * pages are taken, and the origins recomputed by this layer's effect unless
     * keep_origins. False when the glyphs fit no page (the layer then draws nothing). */
    bool Generate(const FontFaceHandleBitmap &face, const FontFaceLayer *share, bool keep_origins);
    /* The pixels of page index: white, with the glyphs (or the effect's bitmaps) drawn in.
     * False for a page the layer does not have. */
    bool FillTexture(UniquePtr<byte[]> &pixels, Vector2i &size, int page, const FontGlyphMap &glyphs);
    /* Appends the quad of a glyph to entries[box page] (entries = this layer's first
     * entry of a geometry list); nothing for a glyph without a drawn box. */
    void AddGlyphQuad(Geometry *entries, uint32_t code_point, Vector2f pen, Colourb colour) const;

    const FontEffect *GetFontEffect() const { return effect.get(); }
    Colourb GetColour() const { return colour; }
    int GetNumTextures() const { return int(textures.size()); }
    const Texture *GetTexture(int index) const { return &textures[size_t(index)]; }
    const Box *GetBox(uint32_t code_point) const;
    const GlyphAtlas &GetAtlas() const { return atlas; }

private:
    SharedPtr<const FontEffect> effect;
    GlyphAtlas atlas;
    std::unordered_map<uint32_t, Box> boxes;
    std::vector<Texture> textures;
    Colourb colour;
};

} // namespace BMFont
} // namespace Rml
