/*
 * FontEffect.cpp -- the effect base and the shadow, outline, glow and blur effects.
 */
#include <algorithm>
#include <cmath>

#include "CoreState.h"

namespace Rml {

FontEffect::FontEffect() = default;
FontEffect::~FontEffect() = default;

bool FontEffect::HasUniqueTexture() const
{
    return false;
}

bool FontEffect::GetGlyphMetrics(Vector2i &, Vector2i &, const FontGlyph &) const
{
    return true;
}

void FontEffect::GenerateGlyphTexture(byte *, Vector2i, int, const FontGlyph &) const {}

void FontEffect::SetLayer(Layer layer_)
{
    layer = layer_;
    UpdateFingerprint(kind, {});
}

void FontEffect::SetColour(const Colourb &colour_)
{
    colour = colour_;
    UpdateFingerprint(kind, {});
}

void FontEffect::SetFingerprint(size_t fingerprint_)
{
    fingerprint = fingerprint_;
}

void FontEffect::UpdateFingerprint(const char *kind_, std::initializer_list<int> parameters_)
{
    kind = kind_;
    if (parameters_.size())
        parameters.assign(parameters_.begin(), parameters_.end());
    /* FNV-1a over the kind, the parameters, the colour and the layer. */
    size_t h = 1469598103934665603ull;
    auto mix = [&h](uint64_t v) {
        for (int i = 0; i < 8; i++) {
            h ^= (v >> (i * 8)) & 0xff;
            h *= 1099511628211ull;
        }
    };
    for (const char *p = kind; *p; p++)
        mix(uint64_t(uint8_t(*p)));
    for (int p : parameters)
        mix(uint64_t(uint32_t(p)));
    mix(uint64_t(colour.red) | uint64_t(colour.green) << 8 | uint64_t(colour.blue) << 16 |
        uint64_t(colour.alpha) << 24);
    mix(uint64_t(layer));
    fingerprint = h;
}

/* Coverage of a glyph's pixel (alpha of RGBA glyphs, the byte of A8 glyphs); 0 outside. */
static int Coverage(const FontGlyph &glyph, int x, int y)
{
    if (!glyph.bitmap_data || x < 0 || y < 0 || x >= glyph.bitmap_dimensions.x || y >= glyph.bitmap_dimensions.y)
        return 0;
    if (glyph.color_format == ColorFormat::RGBA8)
        return glyph.bitmap_data[(size_t(y) * size_t(glyph.bitmap_dimensions.x) + size_t(x)) * 4 + 3];
    return glyph.bitmap_data[size_t(y) * size_t(glyph.bitmap_dimensions.x) + size_t(x)];
}

/* Writes coverage into the alpha of white RGBA pixels. */
static void WriteAlpha(byte *destination, Vector2i size, int stride, const Vector<int> &alpha)
{
    for (int y = 0; y < size.y; y++)
        for (int x = 0; x < size.x; x++) {
            byte *p = destination + size_t(y) * size_t(stride) + size_t(x) * 4;
            p[0] = p[1] = p[2] = 255;
            p[3] = byte(std::clamp(alpha[size_t(y) * size_t(size.x) + size_t(x)], 0, 255));
        }
}

/* The glyph's coverage dilated by radius (round brush), in a buffer grown by radius on
 * each side. */
static Vector<int> Dilate(const FontGlyph &glyph, int radius, Vector2i size)
{
    Vector<int> out(size_t(std::max(0, size.x * size.y)), 0);
    for (int y = 0; y < size.y; y++)
        for (int x = 0; x < size.x; x++) {
            int best = 0;
            for (int dy = -radius; dy <= radius && best < 255; dy++)
                for (int dx = -radius; dx <= radius; dx++) {
                    if (dx * dx + dy * dy > radius * radius)
                        continue;
                    best = std::max(best, Coverage(glyph, x - radius + dx, y - radius + dy));
                }
            out[size_t(y) * size_t(size.x) + size_t(x)] = best;
        }
    return out;
}

static void BoxBlur(Vector<int> &values, Vector2i size, int radius)
{
    if (radius <= 0)
        return;
    Vector<int> tmp(values.size());
    for (int pass = 0; pass < 3; pass++) {
        for (int y = 0; y < size.y; y++)
            for (int x = 0; x < size.x; x++) {
                int sum = 0, n = 0;
                for (int d = -radius; d <= radius; d++) {
                    int xx = x + d;
                    if (xx >= 0 && xx < size.x)
                        sum += values[size_t(y) * size_t(size.x) + size_t(xx)];
                    n++;
                }
                tmp[size_t(y) * size_t(size.x) + size_t(x)] = sum / n;
            }
        for (int y = 0; y < size.y; y++)
            for (int x = 0; x < size.x; x++) {
                int sum = 0, n = 0;
                for (int d = -radius; d <= radius; d++) {
                    int yy = y + d;
                    if (yy >= 0 && yy < size.y)
                        sum += tmp[size_t(yy) * size_t(size.x) + size_t(x)];
                    n++;
                }
                values[size_t(y) * size_t(size.x) + size_t(x)] = sum / n;
            }
    }
}

/* ---- Shadow ---- */

FontEffectShadow::FontEffectShadow()
{
    UpdateFingerprint("shadow", {0, 0});
}

bool FontEffectShadow::Initialise(const Vector2i &offset_)
{
    offset = offset_;
    UpdateFingerprint("shadow", {offset.x, offset.y});
    return true;
}

bool FontEffectShadow::GetGlyphMetrics(Vector2i &origin, Vector2i &, const FontGlyph &) const
{
    origin += offset;
    return true;
}

/* ---- Outline ---- */

FontEffectOutline::FontEffectOutline()
{
    UpdateFingerprint("outline", {0});
}

bool FontEffectOutline::Initialise(int width_)
{
    if (width_ <= 0)
        return false;
    width = width_;
    UpdateFingerprint("outline", {width});
    return true;
}

bool FontEffectOutline::GetGlyphMetrics(Vector2i &origin, Vector2i &dimensions, const FontGlyph &) const
{
    if (dimensions.x * dimensions.y > 0) {
        origin -= Vector2i(width, width);
        dimensions += Vector2i(2 * width, 2 * width);
        return true;
    }
    return false;
}

void FontEffectOutline::GenerateGlyphTexture(byte *destination_data, Vector2i destination_dimensions,
                                             int destination_stride, const FontGlyph &glyph) const
{
    WriteAlpha(destination_data, destination_dimensions, destination_stride,
               Dilate(glyph, width, destination_dimensions));
}

/* ---- Glow ---- */

FontEffectGlow::FontEffectGlow()
{
    UpdateFingerprint("glow", {0, 0, 0, 0});
}

bool FontEffectGlow::Initialise(int width_outline_, int width_blur_, Vector2i offset_)
{
    if (width_outline_ < 0 || width_blur_ < 0)
        return false;
    width_outline = width_outline_;
    width_blur = width_blur_;
    offset = offset_;
    UpdateFingerprint("glow", {width_outline, width_blur, offset.x, offset.y});
    return true;
}

bool FontEffectGlow::GetGlyphMetrics(Vector2i &origin, Vector2i &dimensions, const FontGlyph &) const
{
    if (dimensions.x * dimensions.y > 0) {
        const int margin = width_outline + width_blur;
        origin += offset - Vector2i(margin, margin);
        dimensions += Vector2i(2 * margin, 2 * margin);
        return true;
    }
    return false;
}

void FontEffectGlow::GenerateGlyphTexture(byte *destination_data, Vector2i destination_dimensions,
                                          int destination_stride, const FontGlyph &glyph) const
{
    const int margin = width_outline + width_blur;
    Vector<int> values(size_t(std::max(0, destination_dimensions.x * destination_dimensions.y)), 0);
    for (int y = 0; y < destination_dimensions.y; y++)
        for (int x = 0; x < destination_dimensions.x; x++) {
            int best = 0;
            for (int dy = -width_outline; dy <= width_outline && best < 255; dy++)
                for (int dx = -width_outline; dx <= width_outline; dx++)
                    if (dx * dx + dy * dy <= width_outline * width_outline)
                        best = std::max(best, Coverage(glyph, x - margin + dx, y - margin + dy));
            values[size_t(y) * size_t(destination_dimensions.x) + size_t(x)] = best;
        }
    BoxBlur(values, destination_dimensions, (width_blur + 2) / 3);
    WriteAlpha(destination_data, destination_dimensions, destination_stride, values);
}

/* ---- Blur ---- */

FontEffectBlur::FontEffectBlur()
{
    SetLayer(Layer::Back);
    UpdateFingerprint("blur", {0});
}

bool FontEffectBlur::Initialise(int width_)
{
    if (width_ <= 0)
        return false;
    width = width_;
    UpdateFingerprint("blur", {width});
    return true;
}

bool FontEffectBlur::GetGlyphMetrics(Vector2i &origin, Vector2i &dimensions, const FontGlyph &) const
{
    if (dimensions.x * dimensions.y > 0) {
        origin -= Vector2i(width, width);
        dimensions += Vector2i(2 * width, 2 * width);
        return true;
    }
    return false;
}

void FontEffectBlur::GenerateGlyphTexture(byte *destination_data, Vector2i destination_dimensions,
                                          int destination_stride, const FontGlyph &glyph) const
{
    Vector<int> values(size_t(std::max(0, destination_dimensions.x * destination_dimensions.y)), 0);
    for (int y = 0; y < destination_dimensions.y; y++)
        for (int x = 0; x < destination_dimensions.x; x++)
            values[size_t(y) * size_t(destination_dimensions.x) + size_t(x)] = Coverage(glyph, x - width, y - width);
    BoxBlur(values, destination_dimensions, (width + 2) / 3);
    WriteAlpha(destination_data, destination_dimensions, destination_stride, values);
}

} // namespace Rml
