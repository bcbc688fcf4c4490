/*
 * StringUtilities.h -- string helpers: UTF-8 encoding and iteration, splitting, joining,
 * case, trimming, and the RML entity encoding.
 */
#pragma once

#include "Types.h"

namespace Rml {

/* printf into a String. */
String CreateString(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

namespace StringUtilities {

/* Splits string at delimiter, trims each piece and drops empty ones. With quote
 * characters, delimiters inside quotes do not split. */
void ExpandString(StringList &string_list, const String &string, char delimiter = ',');
void ExpandString(StringList &string_list, const String &string, char delimiter, char quote_character,
                  char unquote_character, bool ignore_repeated_delimiters = false);
void JoinString(String &string, const StringList &string_list, char delimiter = ',');

/* ASCII case conversion. */
String ToLower(String string);
String ToUpper(String string);
/* Leading and trailing white space removed. */
String StripWhitespace(const String &string);
bool IsWhitespace(char c);
bool StartsWith(const String &string, const String &start);
bool EndsWith(const String &string, const String &end);
String Replace(String subject, const String &search, const String &replace);
String Replace(String subject, char search, char replace);
bool StringCompareCaseInsensitive(const String &lhs, const String &rhs);

/* RML entities: &lt; &gt; &amp; &quot; &apos; and back. */
String EncodeRml(const String &string);
String DecodeRml(const String &string);

/* UTF-8 encoding of one code point (invalid ones become U+FFFD). */
String ToUTF8(Character character);
String ToUTF8(const Character *characters, int num_characters);
/* The code point at p (U+FFFD for a malformed sequence). */
Character ToCharacter(const char *p, const char *p_end);
/* Number of code points. */
int LengthUTF8(const String &string);
/* Byte offset of the character boundary at or before p. */
inline bool IsUTF8ContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

} // namespace StringUtilities

/* Walks a UTF-8 string code point by code point, forward or back.
 *   for (StringIteratorU8 it(text); it; ++it) { Character c = *it; ... } */
class StringIteratorU8 {
public:
    StringIteratorU8(const char *p_begin, const char *p, const char *p_end);
    StringIteratorU8(const String &string);
    StringIteratorU8(const String &string, size_t offset);
    StringIteratorU8(const String &string, size_t offset, size_t count);

    StringIteratorU8 &operator++();
    StringIteratorU8 &operator--();
    /* The code point at the position (Character::Null at the end). */
    Character operator*() const;
    explicit operator bool() const { return p != view_begin - 1 && p != view_end; }
    bool operator==(const StringIteratorU8 &o) const { return p == o.p; }
    bool operator!=(const StringIteratorU8 &o) const { return p != o.p; }
    /* Byte offset from the start of the string. */
    size_t offset() const { return size_t(p - view_begin); }
    const char *get() const { return p; }
    const char *end() const { return view_end; }

private:
    const char *view_begin;
    const char *p;
    const char *view_end;
    void SeekForward();
    void SeekBack();
};

} // namespace Rml
