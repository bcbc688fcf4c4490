/*
 * forgeos.h -- ForgeOS, the game's host for the GPU rendering kit: the operating-system
 * services the kit asks of its host (os.h), written over SDL2.
 *
 * Files: resource directory 0 (shader binaries) opens "<gdata>/shaders/<name>", resource
 * directory 2 (textures) opens the name as given (callers pass full paths); both live on
 * mount 0, the game folder. Mode 1 reads, mode 2 writes; anything else is refused.
 * Threads, mutexes and conditions are SDL's; the kit's log goes to SDL's log in the
 * application category, its failed assertions to SDL's assert category; the timer is
 * SDL's performance counter.
 *
 * The app starts the file system once its paths exist, handing a callback that names its
 * folders (the game folder, gdata), and ends it at its shutdown; ForgeOSGetHooks gives
 * the table that the render context installs before it starts the kit.
 *
 * Platform services: SDL2.
 */
#pragma once

#include <stdint.h>

#include "platform/forge/os.h"

/* The app's folders the kit's files live in. */
#define FORGEOS_FOLDER_GAME 0  /* the game folder: mounts 0 and 1 */
#define FORGEOS_FOLDER_GDATA 1 /* gdata: shader binaries come from its "shaders" */

/* The app's folder of a kind (FORGEOS_FOLDER_*), null when it has none. */
typedef const char *ForgeOSFolderFn(void *user, int folder);

typedef struct ForgeOSFileSystemInfo {
    const char *appName;
    ForgeOSFolderFn *folder; /* asked once per folder when the file system starts */
    void *user;              /* handed back to folder */
} ForgeOSFileSystemInfo;

/* Starts the kit's file system from the app's game and gdata folders (a null info or
 * callback, or a folder it does not name, leaves that folder empty: shaders then come
 * from "shaders/"); 1 on success. */
int ForgeOSInitFileSystem(const ForgeOSFileSystemInfo *info);
/* Nothing to release; kept for the platform layer's shutdown. */
void ForgeOSExitFileSystem(void);

/* The host table (one per process) with every service filled. */
const KitOsHooks *ForgeOSGetHooks(void);
/* The file-operation table inside it. */
IFileSystem *ForgeOSGetFileSystem(void);

/* Opens a file of a resource directory; false for other directories, other modes
 * ("Unknown file type" logged) or a file that cannot be opened. */
bool ForgeOSFileOpen(IFileSystem *io, ResourceDirectory dir, const char *fileName, FileMode mode,
                     FileStream *out);
/* The path ForgeOSFileOpen would open, or "" for a directory it does not serve. */
const char *ForgeOSResolvePath(ResourceDirectory dir, const char *fileName, char *buffer, size_t size);
/* Creating a folder for a resource directory is not supported: always false. */
bool ForgeOSHasResourceDirOverride(ResourceDirectory dir);

/* The SDL log priority for a kit log level (1 verbose, 2 debug, 8 warning, 16 error,
 * anything else information). */
int ForgeOSLogPriority(uint32_t level);

/* The timer's conversion from counts to microseconds: m = 1 000 000 / g and
 * d = frequency / g with g = gcd(1 000 000, frequency); exact when d or m is 1. */
typedef struct ForgeOSTimerScale {
    int64_t frequency;
    int64_t multiplier;
    int64_t divisor;
    bool exact;
} ForgeOSTimerScale;

ForgeOSTimerScale ForgeOSComputeTimerScale(int64_t frequency);
/* Microseconds of `counts`; a precise query on an inexact scale splits the division so
 * that long runs do not overflow. */
int64_t ForgeOSCountsToMicroseconds(const ForgeOSTimerScale *scale, int64_t counts, bool precise);

int64_t ForgeOSTimerInit(void);
int64_t ForgeOSGetMicroseconds(bool precise);
uint32_t ForgeOSGetMilliseconds(void);

/* The present notification: does nothing. */
void ForgeOSStub(void *data);
