/*
 * Variant.cpp -- Variant comparison, type tags and number text conversion.
 */
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "CoreState.h"

namespace Rml {

Variant::Type Variant::GetType() const
{
    static const Type types[] = {NONE,   BOOL,     BYTE,    CHAR,    FLOAT,   DOUBLE,       INT,
                                 INT64,  UINT,     UINT64,  STRING,  VECTOR2F, COLOURF,     COLOURB,
                                 VOIDPTR, TRANSFORMPTR, TRANSITIONLIST, ANIMATIONLIST, DECORATORSPTR, FONTEFFECTSPTR};
    static_assert(sizeof(types) / sizeof(types[0]) == std::variant_size_v<Storage>, "one tag per stored type");
    return types[data.index()];
}

bool Variant::operator==(const Variant &o) const
{
    return data == o.data;
}

namespace VariantDetail {

bool ParseDouble(const String &s, double &out)
{
    const char *begin = s.c_str();
    while (*begin == ' ' || *begin == '\t' || *begin == '\n' || *begin == '\r')
        begin++;
    if (!*begin)
        return false;
    char *end = nullptr;
    errno = 0;
    double d = strtod(begin, &end);
    if (end == begin)
        return false;
    while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r')
        end++;
    if (*end)
        return false;
    out = d;
    return true;
}

bool ParseInt64(const String &s, int64_t &out)
{
    const char *begin = s.c_str();
    while (*begin == ' ' || *begin == '\t')
        begin++;
    if (!*begin)
        return false;
    char *end = nullptr;
    errno = 0;
    long long v = strtoll(begin, &end, 10);
    if (end == begin || errno == ERANGE)
        return false;
    while (*end == ' ' || *end == '\t')
        end++;
    if (*end)
        return false;
    out = v;
    return true;
}

String FormatDouble(double v)
{
    /* Shortest form that reads back: whole numbers without decimals ("3", not "3.000000"). */
    char buffer[64];
    snprintf(buffer, sizeof(buffer), "%.6f", v);
    String s = buffer;
    if (s.find('.') != String::npos) {
        while (!s.empty() && s.back() == '0')
            s.pop_back();
        if (!s.empty() && s.back() == '.')
            s.pop_back();
    }
    if (s == "-0")
        s = "0";
    return s;
}

String FormatInt64(int64_t v)
{
    return std::to_string(v);
}

String FormatUint64(uint64_t v)
{
    return std::to_string(v);
}

} // namespace VariantDetail

} // namespace Rml
