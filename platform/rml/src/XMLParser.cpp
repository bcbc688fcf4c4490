/*
 * XMLParser.cpp -- the markup tokenizer and the font-size rewrite.
 *
 * The tokenizer reads the whole source into memory and walks it once, without recursion,
 * so hostile input can neither exhaust the stack nor loop: every step consumes at least
 * one byte or ends the parse.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "CoreState.h"

namespace Rml {

BaseXMLParser::BaseXMLParser(bool rewrite_font_sizes_) : rewrite_font_sizes(rewrite_font_sizes_) {}

BaseXMLParser::~BaseXMLParser() = default;

void BaseXMLParser::RegisterCDATATag(const String &tag)
{
    cdata_tags.insert(StringUtilities::ToLower(tag));
}

int BaseXMLParser::GetLineNumber() const
{
    return line_number;
}

int BaseXMLParser::GetLineNumberOpenTag() const
{
    return line_number_open_tag;
}

void BaseXMLParser::HandleElementStart(const String &, const XMLAttributes &) {}
void BaseXMLParser::HandleElementEnd(const String &) {}
void BaseXMLParser::HandleData(const String &, XMLDataType) {}

/* Reads a stream from its start to its end. */
static bool ReadAll(Stream *stream, String &out)
{
    out.clear();
    if (!stream->Seek(0, 0))
        return false;
    const size_t length = stream->Length();
    out.resize(length);
    size_t total = 0;
    while (total < length) {
        size_t n = stream->Read(out.data() + total, length - total);
        if (n == 0)
            break;
        total += n;
    }
    out.resize(total);
    return true;
}

bool BaseXMLParser::Parse(Stream *stream)
{
    line_number = 1;
    line_number_open_tag = 1;
    if (!stream) {
        Log::Message(Log::LT_ERROR, "Cannot parse markup: no stream.");
        return false;
    }
    source_url = stream->GetSourceURL();
    String text;
    if (rewrite_font_sizes) {
        StreamMemory rewritten;
        if (ReplaceFontsWithRelative(stream, &rewritten))
            ReadAll(&rewritten, text);
        else
            ReadAll(stream, text);
    } else {
        ReadAll(stream, text);
    }
    return ParseText(text);
}

/* ---- Font-size rewrite ---- */

static bool IsEcmaSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool BaseXMLParser::ReplaceFontsWithRelative(Stream *in, StreamMemory *out)
{
    if (!in || !out) {
        Log::Message(Log::LT_WARNING, "BaseXMLParser::ReplaceFontsWithRelative failed: Invalid arguments.");
        return false;
    }
    const size_t n = in->Length();
    String buffer(n, '\0');
    in->Seek(0, 0);
    size_t read = n ? in->Read(buffer.data(), n) : 0;
    if (read == 0) {
        Log::Message(Log::LT_WARNING, "BaseXMLParser::ReplaceFontsWithRelative failed: Invalid input stream.");
        return false;
    }
    buffer.resize(read);

    /* Every non-overlapping match of font-size:\s*(\d+)([^;]*); from left to right, the
     * output built piece by piece (the same as replacing in place with later text
     * shifted). */
    static const char key[] = "font-size:";
    const size_t key_length = sizeof(key) - 1;
    String output;
    output.reserve(buffer.size() + 64);
    size_t copied = 0;
    size_t search = 0;
    while (true) {
        size_t start = buffer.find(key, search);
        if (start == String::npos)
            break;
        size_t p = start + key_length;
        while (p < buffer.size() && IsEcmaSpace(buffer[p]))
            p++;
        const size_t digits_begin = p;
        while (p < buffer.size() && buffer[p] >= '0' && buffer[p] <= '9')
            p++;
        const size_t digits_end = p;
        const size_t semicolon = digits_end > digits_begin ? buffer.find(';', digits_end) : String::npos;
        if (semicolon == String::npos) {
            /* No match here; the next one may start further on. */
            search = start + 1;
            continue;
        }
        const String digits = buffer.substr(digits_begin, digits_end - digits_begin);
        const String unit = buffer.substr(digits_end, semicolon - digits_end);
        search = semicolon + 1;
        if (unit.size() != 2)
            continue;
        static const struct {
            const char *unit;
            float factor;
        } table[] = {{"px", 0.f}, {"in", 96.f}, {"cm", 37.795277f}, {"mm", 3.7795277f}, {"pt", 1.f}, {"pc", 16.f}};
        String number;
        bool known = false;
        for (auto &row : table) {
            if (unit != row.unit)
                continue;
            known = true;
            if (row.factor == 0.f) {
                number = digits;
            } else {
                const float value = strtof(digits.c_str(), nullptr);
                const float product = value * row.factor;
                if (!std::isfinite(value) || !std::isfinite(product)) {
                    known = false; /* too long for a float: left as written */
                    break;
                }
                char formatted[64];
                snprintf(formatted, sizeof(formatted), "%f", double(product));
                number = formatted;
            }
            break;
        }
        if (!known)
            continue;
        output.append(buffer, copied, digits_begin - copied);
        output += number;
        output += "dp";
        copied = semicolon;
    }
    output.append(buffer, copied, String::npos);

    in->Seek(0, 0);
    out->Seek(0, 0);
    out->Truncate(0);
    if (out->Write(output.data(), output.size()) != output.size()) {
        Log::Message(Log::LT_WARNING, "BaseXMLParser::ReplaceFontsWithRelative failed: Unable to update RML stream.");
        return false;
    }
    out->Seek(0, 0);
    return true;
}

/* ---- Tokenizer ---- */

namespace {

bool IsNameStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || (unsigned char)c >= 0x80;
}

bool IsXmlNameChar(char c)
{
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

/* Decodes the five named entities and numeric ones; anything else stays as written. */
String DecodeEntities(const String &text)
{
    if (text.find('&') == String::npos)
        return text;
    String out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        size_t semicolon = String::npos;
        for (size_t j = i + 1; j < text.size() && j - i <= 12; j++)
            if (text[j] == ';') {
                semicolon = j;
                break;
            }
        if (semicolon == String::npos) {
            out += '&';
            continue;
        }
        const String name = text.substr(i + 1, semicolon - i - 1);
        String replacement;
        if (name == "lt")
            replacement = "<";
        else if (name == "gt")
            replacement = ">";
        else if (name == "amp")
            replacement = "&";
        else if (name == "quot")
            replacement = "\"";
        else if (name == "apos")
            replacement = "'";
        else if (name.size() >= 2 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const String digits = name.substr(hex ? 2 : 1);
            bool valid = !digits.empty() && digits.size() <= 8;
            for (char c : digits)
                if (!(hex ? std::isxdigit((unsigned char)c) : std::isdigit((unsigned char)c)))
                    valid = false;
            if (valid) {
                const unsigned long code = strtoul(digits.c_str(), nullptr, hex ? 16 : 10);
                if (code != 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF))
                    replacement = StringUtilities::ToUTF8(Character(char32_t(code)));
            }
        }
        if (replacement.empty()) {
            out += '&';
            continue;
        }
        out += replacement;
        i = semicolon;
    }
    return out;
}

/* Case-insensitive search of needle from pos. */
size_t FindNoCase(const String &haystack, const String &needle, size_t pos)
{
    const String lower = StringUtilities::ToLower(haystack.substr(pos));
    size_t found = lower.find(StringUtilities::ToLower(needle));
    return found == String::npos ? String::npos : found + pos;
}

} // namespace

bool BaseXMLParser::ParseText(const String &text)
{
    const size_t size = text.size();
    size_t pos = 0;
    size_t counted = 0; /* line_number counts newlines before this position */
    auto advance_line = [&](size_t to) {
        for (; counted < to && counted < size; counted++)
            if (text[counted] == '\n')
                line_number++;
    };
    auto fail = [&](size_t at, const char *message) {
        advance_line(at);
        Log::Message(Log::LT_ERROR, "%s:%d: %s", source_url.empty() ? "[markup]" : source_url.c_str(), line_number,
                     message);
        return false;
    };
    StringList open_tags;
    size_t no_close_from = String::npos;
    /* Character data: text runs and the CDATA sections among them make one piece of text,
     * handed on when markup or the end comes. A CDATA section's content is taken as it
     * stands: no entity in it is decoded and nothing in it is markup. */
    String pending_text;
    bool has_text = false;
    auto add_text = [&](size_t at, const String &data) {
        if (!has_text)
            advance_line(at);
        pending_text += data;
        has_text = true;
    };
    auto flush_text = [&]() {
        if (has_text)
            HandleData(pending_text, XMLDataType::Text);
        pending_text.clear();
        has_text = false;
    };

    while (pos < size) {
        if (text[pos] == '<') {
            if (text.compare(pos, 9, "<![CDATA[") == 0) {
                size_t end = text.find("]]>", pos + 9);
                if (end == String::npos)
                    return fail(pos, "Unterminated CDATA section.");
                add_text(pos, text.substr(pos + 9, end - pos - 9));
                pos = end + 3;
                continue;
            }
            const bool markup = text.compare(pos, 2, "<!") == 0 || text.compare(pos, 2, "<?") == 0 ||
                                (pos + 1 < size && (text[pos + 1] == '/' || IsNameStart(text[pos + 1])));
            if (markup)
                flush_text();
            if (text.compare(pos, 4, "<!--") == 0) {
                size_t end = text.find("-->", pos + 4);
                if (end == String::npos)
                    return fail(pos, "Unterminated comment.");
                pos = end + 3;
                continue;
            }
            if (text.compare(pos, 2, "<?") == 0) {
                size_t end = text.find("?>", pos + 2);
                if (end == String::npos)
                    return fail(pos, "Unterminated processing instruction.");
                pos = end + 2;
                continue;
            }
            if (text.compare(pos, 2, "<!") == 0) {
                /* A declaration (DOCTYPE): skipped, internal subset included; nothing in it
                 * is ever read or fetched. */
                size_t end = pos + 2;
                int bracket = 0;
                while (end < size && !(text[end] == '>' && bracket == 0)) {
                    if (text[end] == '[')
                        bracket++;
                    else if (text[end] == ']' && bracket > 0)
                        bracket--;
                    end++;
                }
                if (end >= size)
                    return fail(pos, "Unterminated declaration.");
                pos = end + 1;
                continue;
            }
            if (pos + 1 < size && text[pos + 1] == '/') {
                size_t p = pos + 2;
                const size_t name_begin = p;
                while (p < size && IsXmlNameChar(text[p]))
                    p++;
                const String name = text.substr(name_begin, p - name_begin);
                while (p < size && StringUtilities::IsWhitespace(text[p]))
                    p++;
                if (name.empty() || p >= size || text[p] != '>')
                    return fail(pos, "Malformed end tag.");
                if (std::find(open_tags.begin(), open_tags.end(), name) == open_tags.end()) {
                    /* An end tag that closes nothing is left out, as the markup reads
                     * the same without it. */
                    advance_line(pos);
                    Log::Message(Log::LT_WARNING, "%s:%d: End tag </%s> closes no open element; it is ignored.",
                                 source_url.empty() ? "[markup]" : source_url.c_str(), line_number, name.c_str());
                    pos = p + 1;
                    continue;
                }
                if (open_tags.back() != name) {
                    advance_line(pos);
                    Log::Message(Log::LT_ERROR, "%s:%d: End tag </%s> does not match the open element <%s>.",
                                 source_url.empty() ? "[markup]" : source_url.c_str(), line_number, name.c_str(),
                                 open_tags.empty() ? "" : open_tags.back().c_str());
                    return false;
                }
                advance_line(pos);
                open_tags.pop_back();
                HandleElementEnd(name);
                pos = p + 1;
                continue;
            }
            if (pos + 1 < size && IsNameStart(text[pos + 1])) {
                size_t p = pos + 1;
                const size_t name_begin = p;
                while (p < size && IsXmlNameChar(text[p]))
                    p++;
                const String name = text.substr(name_begin, p - name_begin);
                XMLAttributes attributes;
                bool self_closing = false;
                bool closed = false;
                while (p < size) {
                    while (p < size && StringUtilities::IsWhitespace(text[p]))
                        p++;
                    if (p >= size)
                        break;
                    if (text[p] == '>') {
                        closed = true;
                        p++;
                        break;
                    }
                    if (text[p] == '/' && p + 1 < size && text[p + 1] == '>') {
                        closed = true;
                        self_closing = true;
                        p += 2;
                        break;
                    }
                    if (!IsNameStart(text[p]))
                        return fail(p, "Malformed attribute.");
                    const size_t attribute_begin = p;
                    while (p < size && IsXmlNameChar(text[p]))
                        p++;
                    const String attribute = text.substr(attribute_begin, p - attribute_begin);
                    while (p < size && StringUtilities::IsWhitespace(text[p]))
                        p++;
                    String value;
                    if (p < size && text[p] == '=') {
                        p++;
                        while (p < size && StringUtilities::IsWhitespace(text[p]))
                            p++;
                        if (p >= size)
                            break;
                        if (text[p] == '"' || text[p] == '\'') {
                            const char quote = text[p];
                            const size_t end = text.find(quote, p + 1);
                            if (end == String::npos)
                                return fail(p, "Unterminated attribute value.");
                            value = DecodeEntities(text.substr(p + 1, end - p - 1));
                            p = end + 1;
                        } else {
                            const size_t value_begin = p;
                            while (p < size && !StringUtilities::IsWhitespace(text[p]) && text[p] != '>' &&
                                   !(text[p] == '/' && p + 1 < size && text[p + 1] == '>'))
                                p++;
                            value = DecodeEntities(text.substr(value_begin, p - value_begin));
                        }
                    }
                    attributes[attribute] = Variant(value);
                }
                if (!closed)
                    return fail(pos, "Unterminated tag.");
                if (open_tags.size() >= size_t(MaxDepth))
                    return fail(pos, "Elements are nested too deeply.");
                advance_line(pos);
                line_number_open_tag = line_number;
                HandleElementStart(name, attributes);
                pos = p;
                if (self_closing) {
                    HandleElementEnd(name);
                    continue;
                }
                open_tags.push_back(name);
                if (cdata_tags.count(StringUtilities::ToLower(name))) {
                    /* Raw content up to the matching end tag. */
                    const size_t end = FindNoCase(text, "</" + name, pos);
                    if (end == String::npos)
                        return fail(pos, "Unterminated raw-text element.");
                    HandleData(text.substr(pos, end - pos), XMLDataType::CData);
                    pos = end;
                }
                continue;
            }
            /* A '<' that starts no markup is text. */
        }

        /* Text up to the next markup; inside {{ }} nothing is markup and nothing is decoded. */
        String data;
        size_t p = pos;
        size_t run_begin = p;
        while (p < size) {
            if (text[p] == '<' && p != pos)
                break;
            if (text[p] == '<' && p == pos) {
                p++;
                continue;
            }
            if (text[p] == '{' && p + 1 < size && text[p + 1] == '{' && p + 2 < no_close_from) {
                const size_t end = text.find("}}", p + 2);
                if (end == String::npos)
                    no_close_from = p + 2; /* no later "{{" closes either */
                if (end != String::npos) {
                    data += DecodeEntities(text.substr(run_begin, p - run_begin));
                    data.append(text, p, end + 2 - p);
                    p = end + 2;
                    run_begin = p;
                    continue;
                }
            }
            p++;
        }
        data += DecodeEntities(text.substr(run_begin, p - run_begin));
        add_text(pos, data);
        pos = p;
    }
    flush_text();

    if (!open_tags.empty()) {
        advance_line(size);
        Log::Message(Log::LT_ERROR, "%s:%d: The markup ends with <%s> still open.",
                     source_url.empty() ? "[markup]" : source_url.c_str(), line_number, open_tags.back().c_str());
        return false;
    }
    advance_line(size);
    return true;
}

} // namespace Rml
