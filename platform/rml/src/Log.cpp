/*
 * Log.cpp -- messages to the installed system interface.
 */
#include <cstdarg>
#include <cstdio>

#include "CoreState.h"

namespace Rml {

static String FormatV(const char *format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    int n = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0)
        return String();
    String out(size_t(n) + 1, '\0');
    vsnprintf(out.data(), out.size(), format, args);
    out.resize(size_t(n));
    return out;
}

void Log::Message(Type type, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    String message = FormatV(format, args);
    va_end(args);
    GetSystemInterface()->LogMessage(type, message);
}

void Log::ParseError(const String &filename, int line_number, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    String message = FormatV(format, args);
    va_end(args);
    if (line_number >= 0)
        Message(LT_ERROR, "%s:%d: %s", filename.c_str(), line_number, message.c_str());
    else
        Message(LT_ERROR, "%s: %s", filename.c_str(), message.c_str());
}

String CreateString(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    String s = FormatV(format, args);
    va_end(args);
    return s;
}

} // namespace Rml
