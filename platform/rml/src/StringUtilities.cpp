/*
 * StringUtilities.cpp -- string helpers and UTF-8.
 */
#include <cstring>

#include "CoreState.h"

namespace Rml {
namespace StringUtilities {

bool IsWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

void ExpandString(StringList &string_list, const String &string, char delimiter)
{
    size_t start = 0;
    while (start <= string.size()) {
        size_t end = string.find(delimiter, start);
        if (end == String::npos)
            end = string.size();
        String piece = StripWhitespace(string.substr(start, end - start));
        if (!piece.empty())
            string_list.push_back(piece);
        start = end + 1;
    }
}

void ExpandString(StringList &string_list, const String &string, char delimiter, char quote_character,
                  char unquote_character, bool ignore_repeated_delimiters)
{
    int quote_depth = 0;
    String piece;
    bool last_was_delimiter = false;
    for (char c : string) {
        if (c == quote_character && (quote_character != unquote_character || quote_depth == 0)) {
            quote_depth++;
        } else if (c == unquote_character && quote_depth > 0) {
            quote_depth--;
        }
        if (c == delimiter && quote_depth == 0) {
            if (!(ignore_repeated_delimiters && last_was_delimiter)) {
                String stripped = StripWhitespace(piece);
                if (!stripped.empty())
                    string_list.push_back(stripped);
            }
            piece.clear();
            last_was_delimiter = true;
            continue;
        }
        last_was_delimiter = false;
        piece += c;
    }
    String stripped = StripWhitespace(piece);
    if (!stripped.empty())
        string_list.push_back(stripped);
}

void JoinString(String &string, const StringList &string_list, char delimiter)
{
    string.clear();
    for (size_t i = 0; i < string_list.size(); i++) {
        if (i)
            string += delimiter;
        string += string_list[i];
    }
}

String ToLower(String string)
{
    for (char &c : string)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return string;
}

String ToUpper(String string)
{
    for (char &c : string)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return string;
}

String StripWhitespace(const String &string)
{
    size_t begin = 0, end = string.size();
    while (begin < end && IsWhitespace(string[begin]))
        begin++;
    while (end > begin && IsWhitespace(string[end - 1]))
        end--;
    return string.substr(begin, end - begin);
}

bool StartsWith(const String &string, const String &start)
{
    return string.compare(0, start.size(), start) == 0;
}

bool EndsWith(const String &string, const String &end)
{
    return string.size() >= end.size() && string.compare(string.size() - end.size(), end.size(), end) == 0;
}

String Replace(String subject, const String &search, const String &replace)
{
    if (search.empty())
        return subject;
    size_t pos = 0;
    while ((pos = subject.find(search, pos)) != String::npos) {
        subject.replace(pos, search.size(), replace);
        pos += replace.size();
    }
    return subject;
}

String Replace(String subject, char search, char replace)
{
    for (char &c : subject)
        if (c == search)
            c = replace;
    return subject;
}

bool StringCompareCaseInsensitive(const String &lhs, const String &rhs)
{
    return ToLower(lhs) == ToLower(rhs);
}

String EncodeRml(const String &string)
{
    String out;
    out.reserve(string.size());
    for (char c : string) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c; break;
        }
    }
    return out;
}

String DecodeRml(const String &string)
{
    String out;
    out.reserve(string.size());
    for (size_t i = 0; i < string.size(); i++) {
        if (string[i] == '&') {
            static const struct {
                const char *entity;
                char c;
            } entities[] = {{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
            bool found = false;
            for (auto &e : entities) {
                if (string.compare(i, strlen(e.entity), e.entity) == 0) {
                    out += e.c;
                    i += strlen(e.entity) - 1;
                    found = true;
                    break;
                }
            }
            if (found)
                continue;
        }
        out += string[i];
    }
    return out;
}

String ToUTF8(Character character)
{
    return ToUTF8(&character, 1);
}

String ToUTF8(const Character *characters, int num_characters)
{
    String out;
    for (int i = 0; i < num_characters; i++) {
        char32_t c = char32_t(characters[i]);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

Character ToCharacter(const char *p, const char *p_end)
{
    if (p >= p_end)
        return Character::Null;
    const unsigned char b0 = static_cast<unsigned char>(*p);
    int length;
    char32_t c;
    if (b0 < 0x80)
        return Character(b0);
    else if ((b0 & 0xE0) == 0xC0) {
        length = 2;
        c = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3;
        c = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4;
        c = b0 & 0x07;
    } else
        return Character::Replacement;
    if (p_end - p < length)
        return Character::Replacement;
    for (int i = 1; i < length; i++) {
        const unsigned char b = static_cast<unsigned char>(p[i]);
        if ((b & 0xC0) != 0x80)
            return Character::Replacement;
        c = (c << 6) | (b & 0x3F);
    }
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return Character::Replacement;
    return Character(c);
}

int LengthUTF8(const String &string)
{
    int n = 0;
    for (char c : string)
        if (!IsUTF8ContinuationByte(c))
            n++;
    return n;
}

} // namespace StringUtilities

StringIteratorU8::StringIteratorU8(const char *p_begin, const char *p_, const char *p_end)
    : view_begin(p_begin), p(p_), view_end(p_end)
{
    SeekForward();
}

StringIteratorU8::StringIteratorU8(const String &string)
    : view_begin(string.data()), p(string.data()), view_end(string.data() + string.size())
{
}

StringIteratorU8::StringIteratorU8(const String &string, size_t offset)
    : view_begin(string.data()), p(string.data() + std::min(offset, string.size())),
      view_end(string.data() + string.size())
{
    SeekForward();
}

StringIteratorU8::StringIteratorU8(const String &string, size_t offset, size_t count)
    : view_begin(string.data()), p(string.data() + std::min(offset, string.size())),
      view_end(string.data() + std::min(offset + count, string.size()))
{
    SeekForward();
}

StringIteratorU8 &StringIteratorU8::operator++()
{
    if (p == view_end)
        return *this;
    ++p;
    SeekForward();
    return *this;
}

StringIteratorU8 &StringIteratorU8::operator--()
{
    if (p == view_begin - 1)
        return *this;
    --p;
    SeekBack();
    return *this;
}

Character StringIteratorU8::operator*() const
{
    if (p == view_end || p == view_begin - 1)
        return Character::Null;
    return StringUtilities::ToCharacter(p, view_end);
}

void StringIteratorU8::SeekForward()
{
    while (p != view_end && StringUtilities::IsUTF8ContinuationByte(*p))
        ++p;
}

void StringIteratorU8::SeekBack()
{
    while (p != view_begin - 1 && StringUtilities::IsUTF8ContinuationByte(*p))
        --p;
}

} // namespace Rml
