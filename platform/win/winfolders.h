/*
 * winfolders.h -- the user's known folders (roaming application data, saved games).
 *
 * Both are SDL's preference folder for the organisation "TarqRemaster" here, created
 * when missing; the game puts its own sub-folders under them.
 *
 * Platform services: SDL2's preference path.
 */
#pragma once

#include <string>

enum WinKnownFolder { WIN_FOLDER_ROAMING_APP_DATA, WIN_FOLDER_SAVED_GAMES };

/* The folder's path with '/' separators and no trailing separator; empty when the
 * platform gives none. */
std::string WinKnownFolderPath(WinKnownFolder folder);
