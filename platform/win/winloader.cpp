/*
 * winloader.cpp -- the library loader: every load is refused and logged.
 */
#include "platform/win/winloader.h"

#include <SDL.h>

WinLibrary *WinLibraryLoad(const char *name)
{
    SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION,
                "Library loader: refused to load \"%s\": loading code named by configuration or environment is "
                "disabled",
                name ? name : "(null)");
    return nullptr;
}

void *WinLibrarySymbol(WinLibrary *library, const char *symbol)
{
    (void)library;
    (void)symbol;
    return nullptr;
}

void WinLibraryFree(WinLibrary *library)
{
    (void)library;
}
