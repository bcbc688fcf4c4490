/*
 * winfolders.cpp -- known folders over SDL's preference path.
 */
#include "platform/win/winfolders.h"

#include <SDL.h>

std::string WinKnownFolderPath(WinKnownFolder folder)
{
    (void)folder; /* every known folder is the same preference folder on this platform */
    char *pref = SDL_GetPrefPath("TarqRemaster", "");
    if (!pref)
        return std::string();
    std::string path(pref);
    SDL_free(pref);
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}
