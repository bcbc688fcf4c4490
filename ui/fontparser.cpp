/*
 * fontparser.cpp -- the registration scan and the full parser of bitmap-font descriptors.
 */
#include "ui/fontparser.h"

#include <RmlUi/Core.h>
#include <RmlUi/Core/FileInterface.h>
#include <RmlUi/Core/Log.h>
#include <RmlUi/Core/StreamMemory.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <regex>

namespace Rml {
namespace BMFont {

namespace {

/* Only the head of a descriptor is scanned at registration: the info element is there. */
constexpr size_t HeaderLength = 200;

/* The leading decimal integer of text (white space, sign, digits), as long as it is one
 * and fits 32 bits. */
bool LeadingInt(const String &text, int &value)
{
    const char *start = text.c_str();
    char *end = nullptr;
    errno = 0;
    const long long v = std::strtoll(start, &end, 10);
    if (end == start || errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return false;
    value = int(v);
    return true;
}

/* An attribute's text, or null when absent. */
const Variant *Find(const XMLAttributes &attributes, const char *name)
{
    auto it = attributes.find(name);
    return it == attributes.end() ? nullptr : &it->second;
}

int IntAttribute(const XMLAttributes &attributes, const char *name, int fallback)
{
    const Variant *v = Find(attributes, name);
    int value = fallback;
    if (v && !LeadingInt(v->Get<String>(), value))
        value = fallback;
    return value;
}

/* A number attribute, 0 when absent. A number that is not finite ("nan", "inf", 1e999)
 * is refused with a warning and read as 0: no clamp or cast after it can hold a NaN. */
double DecimalAttribute(const XMLAttributes &attributes, const char *name)
{
    const Variant *v = Find(attributes, name);
    if (!v)
        return 0.0;
    const String text = v->Get<String>();
    const double value = std::atof(text.c_str());
    if (!std::isfinite(value)) {
        Log::Message(Log::LT_WARNING, "Font descriptor: %s=\"%s\" is not a finite number; 0 is used.", name,
                     text.c_str());
        return 0.0;
    }
    return value;
}

String TextAttribute(const XMLAttributes &attributes, const char *name)
{
    const Variant *v = Find(attributes, name);
    return v ? v->Get<String>() : String();
}

/* The first capture of a quoted attribute anywhere in the header. */
bool FindQuoted(const String &header, const char *name, String &value)
{
    const std::regex pattern(String(name) + "=\"([^\"]*)\"");
    std::smatch match;
    if (!std::regex_search(header, match, pattern))
        return false;
    value = match[1].str();
    return true;
}

} // namespace

String LowerCaseAscii(const String &text)
{
    String out = text;
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

bool ScanFontDescriptorHeader(const char *bytes, size_t length, const String &path, BMFontRegistration &out)
{
    const String header(bytes, std::min(length, HeaderLength));
    String face, size, italic, bold;
    if (!FindQuoted(header, "face", face) || !FindQuoted(header, "size", size) ||
        !FindQuoted(header, "italic", italic) || !FindQuoted(header, "bold", bold))
        return false;
    int size_value = 0, italic_value = 0, bold_value = 0;
    if (!LeadingInt(size, size_value) || !LeadingInt(italic, italic_value) || !LeadingInt(bold, bold_value)) {
        Log::Message(Log::LT_WARNING, "Font face %s has a size, italic or bold that is not a number; not registered.",
                     path.c_str());
        return false;
    }
    out.path = path;
    out.family = LowerCaseAscii(face);
    out.size = size_value;
    out.style = uint8_t(italic_value);
    out.weight = bold_value != 0 ? 700 : 400;
    return true;
}

void FontParser::HandleElementStart(const String &name, const XMLAttributes &attributes)
{
    if (name == "info") {
        family = LowerCaseAscii(TextAttribute(attributes, "face"));
        metrics.size = IntAttribute(attributes, "size", 0);
        style = IntAttribute(attributes, "italic", 0) == 1 ? 1 : 0;
        weight = IntAttribute(attributes, "bold", 0) == 1 ? 700 : 400;
    } else if (name == "common") {
        const double line_height = DecimalAttribute(attributes, "lineHeight");
        base = DecimalAttribute(attributes, "base");
        metrics.line_spacing = float(line_height);
        metrics.ascent = float(base);
        metrics.descent = float(line_height - base);
        scale_width = IntAttribute(attributes, "scaleW", 0);
        scale_height = IntAttribute(attributes, "scaleH", 0);
    } else if (name == "page") {
        if (IntAttribute(attributes, "id", -1) != 0) {
            Log::Message(Log::LT_WARNING, "Only single font textures are supported in Bitmap Font Engine");
            return;
        }
        page_file = TextAttribute(attributes, "file");
    } else if (name == "char") {
        const int id = IntAttribute(attributes, "id", 0);
        if (id == 0)
            return;
        BMFontChar &c = chars[uint32_t(id)];
        c.advance = IntAttribute(attributes, "xadvance", 0);
        c.x_offset = IntAttribute(attributes, "xoffset", 0);
        const double offset = DecimalAttribute(attributes, "yoffset") - base;
        /* Clamped before the cast: a huge yoffset must not be undefined behaviour. */
        c.y_offset = offset >= double(INT_MAX) ? INT_MAX : offset <= double(INT_MIN) ? INT_MIN : int(offset);
        c.x = IntAttribute(attributes, "x", 0);
        c.y = IntAttribute(attributes, "y", 0);
        c.width = IntAttribute(attributes, "width", 0);
        c.height = IntAttribute(attributes, "height", 0);
        if (id == 120)
            metrics.x_height = float(c.height);
    }
    /* "kerning" and every other element: nothing is kept. */
}

} // namespace BMFont
} // namespace Rml
