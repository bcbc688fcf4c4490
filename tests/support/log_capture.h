/*
 * log_capture.h -- the one log capturer of the tests: it records the Vorlex levelled
 * log (through a log handler) and SDL's log (through SDL's output function) as lines
 * that tests assert on. The Vorlex capture ends with the library; ReleaseLogs gives SDL
 * its previous output function back.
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
    int level;            /* Vorlex level 1..5, or minus the SDL priority */
    std::string category; /* the Vorlex category, or "SDL:<category number>" */
    std::string text;
};

inline std::vector<CapturedLine> &CapturedLog()
{
    static std::vector<CapturedLine> lines;
    return lines;
}

namespace logcapture_detail {

inline int vx_line(int level, const char *category, const char *format, va_list args)
{
    char text[2048];
    vsnprintf(text, sizeof text, format, args);
    CapturedLog().push_back({level, category ? category : "", text});
    return level;
}

inline void sdl_line(void *, int category, SDL_LogPriority priority, const char *message)
{
    CapturedLog().push_back({-(int)priority, "SDL:" + std::to_string(category), message ? message : ""});
}

struct SdlOutput {
    bool held = false;
    SDL_LogOutputFunction function = nullptr;
    void *data = nullptr;
};

inline SdlOutput &previous()
{
    static SdlOutput p;
    return p;
}

} // namespace logcapture_detail

/* The Vorlex log handler that records (install it after the library has begun). */
inline vx_loghandler &CaptureLogHandler()
{
    static vx_loghandler handler = {"Test LogHandler", logcapture_detail::vx_line};
    return handler;
}

/* SDL's log into the captured lines, keeping the output function it had. */
inline void CaptureSdlLog()
{
    logcapture_detail::SdlOutput &p = logcapture_detail::previous();
    if (!p.held) {
        SDL_LogGetOutputFunction(&p.function, &p.data);
        p.held = true;
    }
    SDL_LogSetOutputFunction(logcapture_detail::sdl_line, nullptr);
}

/* Both captures, emptied, with the Vorlex log level at 5 (after the library has begun). */
inline void CaptureLogs()
{
    CapturedLog().clear();
    VxLogHandlerSet(&CaptureLogHandler());
    VxLogLevelSet(5);
    CaptureSdlLog();
}

/* SDL's output function as it was before the capture. */
inline void ReleaseLogs()
{
    logcapture_detail::SdlOutput &p = logcapture_detail::previous();
    if (p.held)
        SDL_LogSetOutputFunction(p.function, p.data);
    p.held = false;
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

/* The texts of the lines logged at a level under a category. */
inline std::vector<std::string> CapturedTexts(int level, const char *category)
{
    std::vector<std::string> out;
    for (const CapturedLine &line : CapturedLog())
        if (line.level == level && line.category == category)
            out.push_back(line.text);
    return out;
}
