/*
 * fontprovider.cpp -- registrations, the choice of a face, and the face builder.
 */
#include "ui/fontprovider.h"

#include <RmlUi/Core.h>
#include <RmlUi/Core/FileInterface.h>
#include <RmlUi/Core/Log.h>
#include <RmlUi/Core/StreamMemory.h>
#include <RmlUi/Core/SystemInterface.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace Rml {
namespace BMFont {

namespace {

/* Score of a face for a request: the family dominates (101 against 1), then style (2),
 * weight (1) and the size difference (up to 10). */
constexpr int ScoreFamily = 101;
constexpr int ScoreOtherFamily = 1;
/* Above this a face is the family and style asked for at the size (or, at the same
 * weight, one pixel off): no descriptor needs loading. */
constexpr int ScoreGoodEnough = 112;
/* Largest offset or advance of a character, in pixels (pages are at most 32767 a side). */
constexpr int MaxGlyphOffset = 32767;

int Score(const FontFaceHandleBitmap &face, const String &family, uint8_t style, uint16_t weight, int size)
{
    const long long difference = std::llabs((long long)face.GetMetrics().size - (long long)size);
    return (face.GetFamily() == family ? ScoreFamily : ScoreOtherFamily) + 2 * (face.GetStyle() == style ? 1 : 0) +
           (face.GetWeight() == weight ? 1 : 0) - int(std::min(difference, 10LL)) + 10;
}

} // namespace

FontProvider::FontProvider() = default;
FontProvider::~FontProvider()
{
    registrations.clear();
    faces.clear();
}

FontFaceHandleBitmap *FontProvider::GetFontFaceHandle(const String &family, uint8_t style, uint16_t weight, int size)
{
    if (family == BMFONT_DEBUGGER_FAMILY)
        return GetFontFaceHandle(LowerCaseAscii(BMFONT_DEBUGGER_STANDIN), style, weight, size);
    for (;;) {
        FontFaceHandleBitmap *best = nullptr;
        int best_score = 0;
        for (const auto &face : faces) {
            const int score = Score(*face, family, style, weight, size);
            if (score > best_score) {
                best_score = score;
                best = face.get();
            }
        }
        if (best_score > ScoreGoodEnough)
            return best;
        size_t index = 0;
        while (index < registrations.size() &&
               !(registrations[index].family == family && registrations[index].size == size &&
                 registrations[index].style == style))
            ++index;
        /* A game folder without that size: the registered size nearest to it (the smaller
         * of two as near), so the face a text gets does not hang on which faces some other
         * text happened to load first. */
        if (index == registrations.size()) {
            int nearest = -1;
            int nearest_distance = 0;
            for (size_t i = 0; i < registrations.size(); ++i) {
                const BMFontRegistration &r = registrations[i];
                if (r.family != family || r.style != style)
                    continue;
                const int d = std::abs(r.size - size);
                if (nearest < 0 || d < nearest_distance ||
                    (d == nearest_distance && r.size < registrations[size_t(nearest)].size)) {
                    nearest = int(i);
                    nearest_distance = d;
                }
            }
            if (nearest < 0)
                return best;
            const BMFontRegistration &r = registrations[size_t(nearest)];
            /* Already loaded: that face, whatever the score made of the others. */
            for (const auto &face : faces)
                if (face->GetMetrics().size == r.size && Score(*face, family, style, weight, r.size) > ScoreGoodEnough)
                    return face.get();
            index = size_t(nearest);
        }
        /* Tried once until the next release: a descriptor whose header promises what its
         * contents do not hold (or that fails to build) is not read at every request. */
        if (!loaded_registrations.insert(index).second)
            return best;
        const BMFontRegistration registration = registrations[index];
        if (!LoadFontFace(registration.path, registration.style, registration.weight))
            return best;
    }
}

bool FontProvider::RegisterFontFace(const String &path)
{
    FileInterface *files = GetFileInterface();
    String data;
    if (!files || !files->LoadFile(path, data)) {
        Log::Message(Log::LT_ERROR, "Failed to load font face from %s, could not open file.", path.c_str());
        return false;
    }
    BMFontRegistration registration;
    if (!ScanFontDescriptorHeader(data.data(), data.size(), path, registration))
        return false;
    registrations.push_back(std::move(registration));
    return true;
}

bool FontProvider::LoadFontFace(const String &path, uint8_t, uint16_t)
{
    FileInterface *files = GetFileInterface();
    String data;
    if (!files || !files->LoadFile(path, data)) {
        Log::Message(Log::LT_ERROR, "Failed to load font face from %s, could not open file.", path.c_str());
        return false;
    }
    return BuildFontFace(reinterpret_cast<const byte *>(data.data()), data.size(), path, String());
}

bool FontProvider::LoadFontFaceFromMemory(const byte *data, int length, const String &family, uint8_t, uint16_t,
                                          bool)
{
    if (!data || length < 0)
        return false;
    return BuildFontFace(data, size_t(length), "memory", family);
}

bool FontProvider::BuildFontFace(const byte *data, size_t length, const String &source, const String &family)
{
    if (family == BMFONT_DEBUGGER_FAMILY)
        return true;

    FontParser parser;
    StreamMemory stream(data, length);
    stream.SetSourceURL(source);
    parser.Parse(&stream);
    if (parser.family.empty() || parser.chars.empty() || parser.page_file.empty() || parser.metrics.size == 0)
        return false;
    FontMetrics metrics = parser.metrics;
    metrics.underline_position = 3.f;
    metrics.underline_thickness = 1.f;

    String page_path = parser.page_file;
    if (SystemInterface *system = GetSystemInterface())
        system->JoinPath(page_path, source, parser.page_file);
    TGAPage page;
    if (!LoadTGA(page_path, page))
        return false;
    if (page.width != parser.scale_width || page.height != parser.scale_height) {
        Log::Message(Log::LT_ERROR, "Texture dimension mismatch.");
        return false;
    }

    const size_t pixel = page.format == ColorFormat::RGBA8 ? 4 : 1;
    FontGlyphMap glyphs;
    int outside = 0;
    for (const auto &[code_point, c] : parser.chars) {
        /* A rectangle must lie wholly in the page, and offsets and advance stay within
         * what a page can mean: the descriptor is outside data. */
        if (c.width < 0 || c.height < 0 || c.x < 0 || c.y < 0 || (long long)c.x + c.width > page.width ||
            (long long)c.y + c.height > page.height || std::abs((long long)c.x_offset) > MaxGlyphOffset ||
            std::abs((long long)c.y_offset) > MaxGlyphOffset || std::abs((long long)c.advance) > MaxGlyphOffset) {
            ++outside;
            continue;
        }
        FontGlyph glyph;
        glyph.dimensions = Vector2i(c.width, c.height);
        glyph.bearing = Vector2i(c.x_offset, -c.y_offset);
        glyph.advance = c.advance;
        glyph.bitmap_dimensions = Vector2i(c.width, c.height);
        glyph.color_format = page.format;
        const size_t row = size_t(c.width) * pixel;
        if (row > 0 && c.height > 0) {
            glyph.bitmap_owned_data.reset(new byte[row * size_t(c.height)]);
            for (int r = 0; r < c.height; ++r)
                std::memcpy(&glyph.bitmap_owned_data[size_t(r) * row],
                            &page.pixels[((size_t(c.y) + size_t(r)) * size_t(page.width) + size_t(c.x)) * pixel], row);
            glyph.bitmap_data = glyph.bitmap_owned_data.get();
        }
        glyphs.emplace(code_point, std::move(glyph));
    }
    if (outside)
        Log::Message(Log::LT_WARNING,
                     "Font face %s: %d characters lie outside their %d x %d page or beyond %d pixels and are left out.",
                     source.c_str(), outside, page.width, page.height, MaxGlyphOffset);
    if (glyphs.empty())
        return false;

    faces.push_back(std::make_unique<FontFaceHandleBitmap>(parser.family, parser.style, parser.weight, metrics,
                                                            std::move(glyphs), std::move(parser.kerning)));
    return true;
}

void FontProvider::ReleaseFontResources()
{
    faces.clear();
    loaded_registrations.clear();
}

} // namespace BMFont
} // namespace Rml
