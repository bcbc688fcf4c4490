/*
 * fontparser.h -- the readers of the bitmap-font descriptors (the XML form of the BMFont
 * ".fnt" files, one per typeface and size, each with one TGA page beside it):
 *  - ScanFontDescriptorHeader reads only the first 200 bytes of a descriptor for its
 *    face, size, italic and bold (the registration, FontProvider::RegisterFontFace);
 *    faces are built only when the UI asks for that family, style and size;
 *  - FontParser reads the whole descriptor when its face is built.
 * Descriptors are outside data: a file shorter than 200 bytes is scanned as far as it
 * goes, a size, italic or bold that is no 32-bit decimal number refuses the registration
 * with a warning, and a malformed number in the full parse leaves its default.
 *
 * Platform services: the UI library's file interface and log.
 */
#pragma once

#include <RmlUi/Core/BaseXMLParser.h>
#include <RmlUi/Core/FontMetrics.h>
#include <RmlUi/Core/Types.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Rml {
namespace BMFont {

struct BMFontRegistration {
    String path;
    String family; /* lower-cased */
    int size = 0;
    uint8_t style = 0;    /* 0 normal, 1 italic */
    uint16_t weight = 400; /* 700 when bold is non-zero */
};

inline bool operator==(const BMFontRegistration &a, const BMFontRegistration &b)
{
    return a.path == b.path && a.family == b.family && a.size == b.size && a.style == b.style &&
           a.weight == b.weight;
}

struct BMFontChar {
    int advance = 0;
    int x_offset = 0;
    int y_offset = 0; /* from the baseline: yoffset minus base, truncated toward zero */
    int x = 0, y = 0;
    int width = 0, height = 0;
};

struct CodepointPairHash {
    size_t operator()(const std::pair<uint32_t, uint32_t> &p) const
    {
        return std::hash<uint64_t>()((uint64_t(p.first) << 32) | p.second);
    }
};
using BMFontKerning = std::unordered_map<std::pair<uint32_t, uint32_t>, int16_t, CodepointPairHash>;

/* ASCII A-Z to a-z; every other byte unchanged. */
String LowerCaseAscii(const String &text);

/* The head scan of a registration: family, size, style and weight from the first 200 bytes
 * (or all the bytes there are). False, without a message, when an attribute is missing
 * there; false with a warning naming path when a number is unreadable. */
bool ScanFontDescriptorHeader(const char *bytes, size_t length, const String &path, BMFontRegistration &out);

class FontParser : public BaseXMLParser {
public:
    FontParser() : BaseXMLParser(false) {}

    void HandleElementStart(const String &name, const XMLAttributes &attributes) override;
    void HandleElementEnd(const String &) override {}
    void HandleData(const String &, XMLDataType) override {}

    String family;
    uint8_t style = 0;
    uint16_t weight = 400;
    String page_file;
    int scale_width = 0, scale_height = 0;
    FontMetrics metrics;
    std::unordered_map<uint32_t, BMFontChar> chars;
    BMFontKerning kerning; /* never filled: descriptor kerning pairs are not used */

private:
    double base = 0.0; /* the ascent as read, so glyph offsets are not rounded through float */
};

} // namespace BMFont
} // namespace Rml
