/*
 * winloader.h -- the dynamic library loader through which Vorlex images (driver
 * libraries) would be brought in.
 *
 * The library names reach the loader from the environment, the profile file or the
 * registry, that is from outside input; loading code chosen that way is not wanted.
 * This loader refuses every load and logs one line saying so; callers go on without
 * the library.
 *
 * Platform services: SDL2's log.
 */
#pragma once

typedef struct WinLibrary WinLibrary;

/* Refuses: logs the name and returns null. */
WinLibrary *WinLibraryLoad(const char *name);
/* The address of an exported symbol; null when missing (always, here). */
void *WinLibrarySymbol(WinLibrary *library, const char *symbol);
/* Unloads a library returned by WinLibraryLoad; null is allowed. */
void WinLibraryFree(WinLibrary *library);
