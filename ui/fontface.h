/*
 * fontface.h -- one loaded bitmap-font face (one descriptor and its TGA page): its
 * metrics, every glyph of the descriptor, the glyphs activated so far (a glyph becomes
 * active when text first uses it or a screen preloads it; only active glyphs are packed
 * into the layers' pages), its layers and layer configurations (one per list of font
 * effects), and string widths and text geometry. The version rises by one each time new
 * glyphs make the layers regenerate; the UI library rebuilds a face's text when it sees
 * another version.
 *
 * Platform services: the UI library's file interface (LoadTGA), log and textures.
 */
#pragma once

#include <RmlUi/Core/FontMetrics.h>
#include <RmlUi/Core/Geometry.h>
#include <RmlUi/Core/Types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "ui/fontfacelayer.h"
#include "ui/fontparser.h"

namespace Rml {
namespace BMFont {

/* The late-glyph report: when on, every glyph activated logs "New glyph loaded, ..." at
 * debug level (a glyph loaded late is normal, only a hint for the preloaders). The UI root
 * turns it off while it builds or reloads its screens and on once their glyphs are
 * preloaded, so what it reports is a glyph no screen preloaded. Off until then. */
extern bool GlyphLoadLogEnabled;

/* A decoded page image: A8 (grey, one byte a pixel, file row order) or RGBA8 (top row
 * first). */
struct TGAPage {
    std::vector<byte> pixels;
    int width = 0, height = 0;
    ColorFormat format = ColorFormat::A8;
};

/* Reads an uncompressed grey (8-bit) or true-colour (24/32-bit) TGA through the UI file
 * interface. False when the file cannot be opened or is 18 bytes or fewer (no message);
 * "Only 24/32bit, or B&W uncompressed TGAs are supported." for other types; "Unsupported
 * colour mode" for other depths or a depth that does not match the type; an error naming
 * path for a size that is not positive or pixels the file does not hold. */
bool LoadTGA(const String &path, TGAPage &page);

class FontFaceHandleBitmap {
public:
    FontFaceHandleBitmap(String family, uint8_t style, uint16_t weight, const FontMetrics &metrics,
                         FontGlyphMap glyphs, BMFontKerning kerning);
    ~FontFaceHandleBitmap();
    FontFaceHandleBitmap(const FontFaceHandleBitmap &) = delete;
    FontFaceHandleBitmap &operator=(const FontFaceHandleBitmap &) = delete;

    const String &GetFamily() const { return family; }
    uint8_t GetStyle() const { return style; }
    uint16_t GetWeight() const { return weight; }
    const FontMetrics &GetMetrics() const { return metrics; }
    int GetVersion() const { return version; }
    bool IsDirty() const { return dirty; }

    /* The active glyph of a code point, activating it on first use (which marks the face
     * dirty and, with GlyphLoadLogEnabled, logs it). Null below 32 or when the face lacks
     * it. */
    const FontGlyph *GetGlyph(uint32_t code_point);
    /* Activates every glyph of a UTF-8 text; the number newly activated. */
    int PreloadGlyphs(const String &utf8);
    int GetKerning(uint32_t previous, uint32_t code_point) const;
    const FontGlyphMap &GetAllGlyphs() const { return all_glyphs; }
    const FontGlyphMap &GetActiveGlyphs() const { return active_glyphs; }

    /* The configuration index (the UI library's font-effects handle) for a list of effects:
     * 0 for none; an earlier configuration with the same effects in the same order is
     * reused. Effects behind the text come before the base layer, those in front after. */
    int PrepareLayerConfiguration(const FontEffectList &effects);
    /* The layer of this very effect object (null: the base layer), made on first use. */
    FontFaceLayer *FindOrCreateLayer(const SharedPtr<const FontEffect> &effect);
    bool RegenerateLayer(FontFaceLayer *layer);
    /* When glyphs were activated since the last time: version + 1 and every layer again;
     * true when it regenerated. */
    bool RegenerateIfDirty();
    /* Makes every page texture of every layer now. */
    void LoadLayerTextures();
    /* The texture callback's work: the pixels of a page of the layer of effect, unless the
     * version moved on since the texture was made or no layer has that effect. */
    bool FillLayerTexture(UniquePtr<byte[]> &pixels, Vector2i &size, const FontEffect *effect, int page,
                          int texture_version);

    int GetNumLayerConfigurations() const { return int(configurations.size()); }
    const std::vector<FontFaceLayer *> &GetLayerConfiguration(int index) const
    {
        return configurations[size_t(index)];
    }
    FontFaceLayer *GetBaseLayer() const { return base_layer; }

    /* Width of a run in whole pixels (never below 0); letter spacing truncated toward zero
     * and added per drawn glyph; activates the glyphs it meets. */
    int GetStringWidth(const String &text, float letter_spacing, uint32_t previous);
    /* Appends the quads of a run to geometry, one entry per page of each layer of the
     * configuration, in its order; the list ends exactly at the last layer's entries. An
     * unknown configuration draws nothing. The run's width. */
    int GenerateString(GeometryList &geometry, const String &text, Vector2f position, Colourb colour, float opacity,
                       float letter_spacing, int configuration);

private:
    String family;
    uint8_t style;
    uint16_t weight;
    FontFaceLayer *base_layer = nullptr;
    std::vector<std::pair<SharedPtr<const FontEffect>, std::unique_ptr<FontFaceLayer>>> layers;
    std::map<size_t, FontFaceLayer *> layer_cache;
    BMFontKerning kerning;
    bool dirty = false;
    int version = 0;
    std::vector<std::vector<FontFaceLayer *>> configurations;
    FontMetrics metrics;
    FontGlyphMap all_glyphs;
    FontGlyphMap active_glyphs;
};

} // namespace BMFont
} // namespace Rml
