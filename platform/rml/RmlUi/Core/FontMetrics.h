/*
 * FontMetrics.h -- the line metrics of a font face and one glyph's bitmap.
 */
#pragma once

#include "Types.h"
#include "Vector2.h"

namespace Rml {

struct FontMetrics {
    int size = 0;
    float ascent = 0.f;   /* baseline to top, positive */
    float descent = 0.f;  /* baseline to bottom, positive */
    float line_spacing = 0.f;
    float x_height = 0.f;
    float underline_position = 0.f;
    float underline_thickness = 0.f;
};

enum class ColorFormat : uint8_t { RGBA8 = 0, A8 = 1 };

struct FontGlyph {
    FontGlyph() = default;
    /* A copy shares the bitmap bytes of the original and does not own them. */
    FontGlyph(const FontGlyph &o)
        : dimensions(o.dimensions), bearing(o.bearing), advance(o.advance), bitmap_data(o.bitmap_data),
          bitmap_dimensions(o.bitmap_dimensions), color_format(o.color_format)
    {
    }
    FontGlyph &operator=(const FontGlyph &o)
    {
        if (this != &o) {
            dimensions = o.dimensions;
            bearing = o.bearing;
            advance = o.advance;
            bitmap_data = o.bitmap_data;
            bitmap_dimensions = o.bitmap_dimensions;
            color_format = o.color_format;
            bitmap_owned_data.reset();
        }
        return *this;
    }
    FontGlyph(FontGlyph &&) noexcept = default;
    FontGlyph &operator=(FontGlyph &&) noexcept = default;

    Vector2i dimensions;
    Vector2i bearing;  /* x right of the pen, y up from the baseline to the bitmap's top */
    int advance = 0;
    const byte *bitmap_data = nullptr;
    Vector2i bitmap_dimensions;
    ColorFormat color_format = ColorFormat::A8;
    UniquePtr<byte[]> bitmap_owned_data;
};

} // namespace Rml
