/*
 * kit.cpp -- the kit's start and end, its log function and its table of formats.
 */
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include "platform/filmkit/theoraplayer/theoraplayer.h"

namespace theoraplayer {

Manager *manager = nullptr;

namespace {

LogFunction g_logFunction = nullptr;

/* Extensions the kit has a decoder for, and the format name each gets. */
const struct {
    const char *extension;
    const char *format;
} kFormats[] = {
    {".ogv", "Theora"},
};

} // namespace

void init(int workerThreadCount)
{
    destroy();
    manager = new Manager(workerThreadCount < 1 ? 1 : workerThreadCount);
}

void destroy()
{
    delete manager;
    manager = nullptr;
}

void setLogFunction(LogFunction function)
{
    g_logFunction = function;
}

void log(const char *format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    /* The text goes on as an argument, never as a format of its own. */
    if (g_logFunction) {
        g_logFunction("%s", text);
    } else {
        size_t n = strlen(text);
        fprintf(stderr, "theoraplayer: %s%s", text, n && text[n - 1] == '\n' ? "" : "\n");
    }
}

std::string formatNameForFile(const std::string &filename)
{
    size_t dot = filename.rfind('.');
    size_t slash = filename.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    for (const auto &f : kFormats)
        if (strcasecmp(filename.c_str() + dot, f.extension) == 0)
            return f.format;
    return "";
}

} // namespace theoraplayer
