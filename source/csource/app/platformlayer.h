/*
 * platformlayer.h -- the platform layer: the game's folders and file paths, the 35 WAD
 * archives, the two 8 MiB bump arenas, the save-file name, fatal error boxes and the
 * window icon.
 *
 * PLATFORM_Init builds one PlatformContext (a Vorlex resource; everything it owns hangs
 * under it) once at start-up. The game folder is the executable's folder. The user's
 * known folders (roaming application data, saved games) are already the game's own
 * "TarqRemaster" preference folder on this platform: config.ini and output.log lie in
 * it and the save file in its "SaveData" sub-folder. Paths use '/'. Log category "PLAT".
 *
 * Platform services, all in this module: SDL's base path, the known folders
 * (platform/win), mkdir, SDL message boxes and window icons.
 */
#pragma once

#include <stddef.h>

#include "vorlex/core/fw/vxtypes.h"

struct SDL_Window;
struct WadArchive;

typedef enum PlatformPath {
    PLATFORM_PATH_GAMEDIR = 0,
    PLATFORM_PATH_DB = 1,
    PLATFORM_PATH_GDATA = 2,
    PLATFORM_PATH_REMASTER = 3,
    PLATFORM_PATH_TEXTURES = 4,
    PLATFORM_PATH_MODELS = 5,
    PLATFORM_PATH_MAPS = 6,
    PLATFORM_PATH_ANIMS = 7,
    PLATFORM_PATH_SKIES = 8,
    PLATFORM_PATH_ATLASES = 9,
    PLATFORM_PATH_LIGHTING = 10,
    PLATFORM_PATH_PALETTES = 11,
    PLATFORM_PATH_GAMECONTROLLERDB = 12,
    PLATFORM_PATH_CONFDIR = 13,
    PLATFORM_PATH_DATADIR = 14,
    PLATFORM_PATH_CONFIG_INI = 15,
    PLATFORM_PATH_IMGUI_INI = 16,
    PLATFORM_PATH_SAVE = 17,
    PLATFORM_PATH_MEDIA = 18,
    PLATFORM_PATH_COUNT = 19
} PlatformPath;

#define PLATFORM_WAD_COUNT 35
#define PLATFORM_ARENA_SIZE 0x800000

/* 97 pointer slots: 19 named paths, 36 WAD folders (0 = gdata), 36 archives (0 = none),
 * then begin, end and position of the game arena and of the level arena. */
typedef struct PlatformContext {
    char *paths[PLATFORM_PATH_COUNT];
    char *wadFolders[PLATFORM_WAD_COUNT + 1];
    struct WadArchive *wads[PLATFORM_WAD_COUNT + 1];
    vx_uint8 *gameBegin, *gameEnd, *gamePos;
    vx_uint8 *levelBegin, *levelEnd, *levelPos;
} PlatformContext;

static_assert(sizeof(PlatformContext) == 97 * sizeof(void *), "97 pointer slots");

/* The process-wide context that SDL_main builds (null before and after). */
extern PlatformContext *g_platform;
/* Forgets the context, as at program start. It is a Vorlex resource: the library's end
 * frees it, so a reset after the end touches nothing. */
void PLATFORM_Reset(void);

/* Names of the WAD folders under gdata, by context 1..35 (index 0 is unused). */
extern const char *const PlatformWadNames[PLATFORM_WAD_COUNT + 1];

/* Builds the context: paths, user folders, archives, arenas. Null on failure (logged). */
PlatformContext *PLATFORM_Init(void);
/* Closes the archives and frees the context (nothing for null). */
void PLATFORM_Shutdown(PlatformContext *platform);

/* The named path; null for a null context or an index outside 0..18. */
const char *PLATFORM_GetPath(PlatformContext *platform, int index);
/* The folders the GPU kit's file layer reads (ForgeOSFolderFn, render/forgeos.h): user is
 * the context; the game folder and gdata, null for a null context or another kind. */
const char *PLATFORM_KitFolder(void *platform, int folder);
/* The named path joined with name (two parts for MakePath2) in the calling thread's
 * scratch string, which the next use overwrites; null as for PLATFORM_GetPath. */
char *PLATFORM_MakePath(PlatformContext *platform, int index, const char *name);
char *PLATFORM_MakePath2(PlatformContext *platform, int index, const char *part1, const char *part2);
/* base joined with the parts up to a null, in a new resource under the context. */
char *PLATFORM_JoinPathAlloc(PlatformContext *platform, const char *base, ...);
/* The archive of WAD context 1..35; null for a null context or context 0. */
struct WadArchive *PLATFORM_GetWad(PlatformContext *platform, int context);
/* The folder of WAD context 0..35 (0 = gdata); null for a null context or a bad number. */
const char *PLATFORM_GetWadFolder(PlatformContext *platform, int context);

/* Arenas: the next block, 8-byte aligned and zeroed; null for a null context or when
 * the block does not fit in what is left (logged). */
void *PLATFORM_ArenaAlloc(PlatformContext *platform, size_t size);
void *PLATFORM_LevelArenaAlloc(PlatformContext *platform, size_t size);
/* The game arena's position; release moves it back to a mark inside the arena only. */
void *PLATFORM_ArenaGetMark(PlatformContext *platform);
void PLATFORM_ArenaRelease(PlatformContext *platform, void *mark);
void PLATFORM_ArenaReset(PlatformContext *platform);
void PLATFORM_LevelArenaReset(PlatformContext *platform);

/* The game arena of the process-wide context. */
void *GameMemAlloc(size_t size);
void *GameMemGetMark(void);
void GameMemRelease(void *mark);
void GameMemReset(void);

/* Logs text at error level, ends the driver warm-up, and shows text in a modal error box
 * over window (may be null); where no box can be shown, "title: text" goes to standard
 * error (unless the log's lines go there already). */
void PLATFORM_FatalError(struct SDL_Window *window, const char *title, const char *text);
/* Sets the window icon from gdata's "frontend/icon3.pix" when that loads. */
void PLATFORM_SetWindowIcon(PlatformContext *platform, struct SDL_Window *window);

/* The user's known folders (on this platform both the "TarqRemaster" preference folder),
 * copied into a new resource under parent; null when the system gives none. */
char *PLATFORM_GetRoamingAppDataFolder(void *parent);
char *PLATFORM_GetSavedGamesFolder(void *parent);
/* Creates path and its missing parents: 0 when it exists afterwards, else -1. */
int PLATFORM_CreateDirectory(void *parent, const char *path);
/* The save-file name: "game.sav", or "g<16 hex digits>_game.sav" for a signed-in user. */
void PLATFORM_SaveFileName(int signed_in, vx_uint64 user_id, char *buffer, size_t size);
