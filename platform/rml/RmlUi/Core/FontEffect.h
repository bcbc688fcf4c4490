/*
 * FontEffect.h -- effects drawn with text: a layer behind or in front of the glyphs,
 * a colour, and (for effects with textures of their own) a bitmap per glyph. Equal
 * parameters give equal fingerprints, so font engines can share layers.
 */
#pragma once

#include "Colour.h"
#include "FontMetrics.h"
#include "Types.h"
#include "Vector2.h"

namespace Rml {

class FontEffect {
public:
    enum class Layer : uint8_t { Back = 0, Front = 1 };

    FontEffect();
    virtual ~FontEffect();

    /* Whether the effect needs glyph bitmaps of its own (false: it only moves the glyphs). */
    virtual bool HasUniqueTexture() const;
    /* Origin (relative to the glyph's) and size of the effect's bitmap for a glyph; false
     * when the effect draws nothing for it. The default keeps the glyph's own. */
    virtual bool GetGlyphMetrics(Vector2i &origin, Vector2i &dimensions, const FontGlyph &glyph) const;
    /* Draws the effect's bitmap of a glyph into RGBA pixels. Default: nothing. */
    virtual void GenerateGlyphTexture(byte *destination_data, Vector2i destination_dimensions, int destination_stride,
                                      const FontGlyph &glyph) const;

    Layer GetLayer() const { return layer; }
    void SetLayer(Layer layer);
    Colourb GetColour() const { return colour; }
    void SetColour(const Colourb &colour);
    size_t GetFingerprint() const { return fingerprint; }
    void SetFingerprint(size_t fingerprint);

protected:
    /* Recomputes the fingerprint from the kind, parameters, colour and layer. */
    void UpdateFingerprint(const char *kind, std::initializer_list<int> parameters);

private:
    Layer layer = Layer::Back;
    Colourb colour = Colourb(255, 255, 255, 255);
    size_t fingerprint = 0;
    const char *kind = "";
    Vector<int> parameters;
};

/* Draws the glyphs again, offset, in the effect's colour; no texture of its own. */
class FontEffectShadow : public FontEffect {
public:
    FontEffectShadow();
    bool Initialise(const Vector2i &offset);
    bool HasUniqueTexture() const override { return false; }
    bool GetGlyphMetrics(Vector2i &origin, Vector2i &dimensions, const FontGlyph &glyph) const override;

private:
    Vector2i offset;
};

/* The glyph's coverage dilated by width pixels. */
class FontEffectOutline : public FontEffect {
public:
    FontEffectOutline();
    bool Initialise(int width);
    bool HasUniqueTexture() const override { return true; }
    bool GetGlyphMetrics(Vector2i &origin, Vector2i &dimensions, const FontGlyph &glyph) const override;
    void GenerateGlyphTexture(byte *destination_data, Vector2i destination_dimensions, int destination_stride,
                              const FontGlyph &glyph) const override;

private:
    int width = 0;
};

/* An outline blurred by a box blur, offset. */
class FontEffectGlow : public FontEffect {
public:
    FontEffectGlow();
    bool Initialise(int width_outline, int width_blur, Vector2i offset);
    bool HasUniqueTexture() const override { return true; }
    bool GetGlyphMetrics(Vector2i &origin, Vector2i &dimensions, const FontGlyph &glyph) const override;
    void GenerateGlyphTexture(byte *destination_data, Vector2i destination_dimensions, int destination_stride,
                              const FontGlyph &glyph) const override;

private:
    int width_outline = 0;
    int width_blur = 0;
    Vector2i offset;
};

/* The glyph's coverage blurred (three box-blur passes). */
class FontEffectBlur : public FontEffect {
public:
    FontEffectBlur();
    bool Initialise(int width);
    bool HasUniqueTexture() const override { return true; }
    bool GetGlyphMetrics(Vector2i &origin, Vector2i &dimensions, const FontGlyph &glyph) const override;
    void GenerateGlyphTexture(byte *destination_data, Vector2i destination_dimensions, int destination_stride,
                              const FontGlyph &glyph) const override;

private:
    int width = 0;
};

} // namespace Rml
