/*
 * appcore_test_log.h -- captures the levelled log and SDL's log for the tests of the
 * application core, so that tests can assert on the messages.
 */
#pragma once

#include <SDL.h>

#include <stdarg.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxfw.h"

struct CapturedLine {
    int level;
    std::string category;
    std::string text;
};

inline std::vector<CapturedLine> &CapturedLog()
{
    static std::vector<CapturedLine> lines;
    return lines;
}

inline int CaptureVxLine(int level, const char *category, const char *format, va_list args)
{
    char text[2048];
    vsnprintf(text, sizeof text, format, args);
    CapturedLog().push_back({level, category ? category : "", text});
    return level;
}

inline void CaptureSdlLine(void *, int category, SDL_LogPriority priority, const char *message)
{
    CapturedLog().push_back({-(int)priority, "SDL:" + std::to_string(category), message ? message : ""});
}

/* Installs both captures (after the library has begun) and sets the log level to 5. */
inline void CaptureLogs()
{
    static vx_loghandler handler = {"Test LogHandler", CaptureVxLine};
    CapturedLog().clear();
    VxLogHandlerSet(&handler);
    VxLogLevelSet(5);
    SDL_LogSetOutputFunction(CaptureSdlLine, nullptr);
}

/* Number of captured lines containing the text (and of that level and category when
 * given; SDL lines have negative levels and categories "SDL:n"). */
inline int CountLog(const std::string &text, int level = 0, const char *category = nullptr)
{
    int n = 0;
    for (const CapturedLine &line : CapturedLog())
        if (line.text.find(text) != std::string::npos && (level == 0 || line.level == level) &&
            (!category || line.category == category))
            n++;
    return n;
}
