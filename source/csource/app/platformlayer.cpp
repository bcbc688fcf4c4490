/*
 * platformlayer.cpp -- the platform layer: paths, folders, WAD archives, arenas.
 */
#include "source/csource/app/platformlayer.h"

#include "platform/storekit/storekit.h"
#include "source/csource/app/achievements.h"

#include <SDL.h>
#include <errno.h>
#include <inttypes.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include "platform/win/winfolders.h"
#include "render/forgeos.h"
#include "render/renderer.h"
#include "source/csource/app/pathlib.h"
#include "source/csource/app/tarqlog.h"
#include "source/csource/app/wadfile.h"
#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxfw.h"
#include "vorlex/core/fw/vxfile.h"
#include "vorlex/core/fw/vxres.h"
#include "vorlex/core/pixelmap/vxpixelmap.h"
#include "vorlex/core/pixelmap/vxpmfile.h"

PlatformContext *g_platform;

/* The pixel type code of the one window-icon form taken: 32-bit pixels handed to SDL as
 * ARGB8888 (the library's header gives the code no name). */
#define PLATFORM_ICON_PIXEL_TYPE 23

const char *const PlatformWadNames[PLATFORM_WAD_COUNT + 1] = {
    NULL,               "material",         "material/ice",     "material/desert",   "material/water",
    "material/castle",  "material/cave",    "material/forest",  "material/icecave",  "material/dungeon",
    "material/island1", "material/island2", "material/island3", "material/island4",  "material/island5",
    "material/boss1",   "material/boss2",   "material/boss3",   "material/boss4",    "material/boss5",
    "material/boss6",   "material/boss7",   "material/boss8",   "material/boss9",    "material/intro",
    "material/introjig", "material/outro",  "textures",         "palettes",          "maps",
    "anims",            "strats",           "objects",          "fonts",             "sound",
    "shaders",
};

/* Joins a list of parts (ended by null) into a new resource under parent. */
static char *join_alloc_list(void *parent, const char **parts)
{
    size_t n = PATH_JoinMultiple(parts, NULL, 0);
    char *text = (char *)VxResAllocate(parent, n + 1, VX_MEMORY_APPLICATION);
    if (!text)
        return NULL;
    PATH_JoinMultiple(parts, text, n + 1);
    return text;
}

static char *join_alloc(void *parent, const char *a, const char *b)
{
    const char *parts[] = {a, b, NULL};
    return join_alloc_list(parent, parts);
}

static char *known_folder(void *parent, WinKnownFolder folder)
{
    std::string path = WinKnownFolderPath(folder);
    return path.empty() ? NULL : VxResStrDup(parent, path.c_str());
}

char *PLATFORM_GetRoamingAppDataFolder(void *parent)
{
    return known_folder(parent, WIN_FOLDER_ROAMING_APP_DATA);
}

char *PLATFORM_GetSavedGamesFolder(void *parent)
{
    return known_folder(parent, WIN_FOLDER_SAVED_GAMES);
}

int PLATFORM_CreateDirectory(void *parent, const char *path)
{
    (void)parent;
    std::string p(path);
    for (size_t i = 1; i <= p.size(); i++) {
        if (i == p.size() || p[i] == '/') {
            std::string part = p.substr(0, i);
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
                return -1;
        }
    }
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode) ? 0 : -1;
}

void PLATFORM_SaveFileName(int signed_in, vx_uint64 user_id, char *buffer, size_t size)
{
    if (signed_in)
        SDL_snprintf(buffer, size, "g%016llX_game.sav", (unsigned long long)(user_id & 0x00FFFFFFFFFFFFFFull));
    else
        SDL_snprintf(buffer, size, "game.sav");
}

static bool allocate_arena(PlatformContext *p, vx_uint8 **begin, vx_uint8 **end, vx_uint8 **pos)
{
    vx_uint8 *block = (vx_uint8 *)VxResAllocate(p, PLATFORM_ARENA_SIZE, VX_MEMORY_APPLICATION);
    if (!block)
        return false;
    *begin = *pos = block;
    *end = block + PLATFORM_ARENA_SIZE;
    return true;
}

static void close_archives(PlatformContext *p)
{
    for (int i = 1; i <= PLATFORM_WAD_COUNT; i++) {
        WAD_Close(p->wads[i]);
        p->wads[i] = NULL;
    }
}

PlatformContext *PLATFORM_Init(void)
{
    PlatformContext *p = (PlatformContext *)VxResAllocate(NULL, sizeof(PlatformContext), VX_MEMORY_APPLICATION);
    if (!p)
        return NULL;
    if (!allocate_arena(p, &p->gameBegin, &p->gameEnd, &p->gamePos) ||
        !allocate_arena(p, &p->levelBegin, &p->levelEnd, &p->levelPos)) {
        VxResFree(p);
        return NULL;
    }
    void *temp = VxResAllocate(p, 0, VX_MEMORY_ANCHOR);

    char *base = SDL_GetBasePath();
    char *gamedir = base ? VxResStrDup(temp, base) : NULL;
    SDL_free(base);
    if (!gamedir) {
        VxLogError("PLAT", "Error retrieving executable directory.");
        VxResFree(p);
        return NULL;
    }
    VxResAdd(p, gamedir);
    char **path = p->paths;
    path[PLATFORM_PATH_GAMEDIR] = gamedir;
    path[PLATFORM_PATH_DB] = join_alloc(p, gamedir, "tarq.db");
    path[PLATFORM_PATH_GDATA] = join_alloc(p, gamedir, "gdata");
    path[PLATFORM_PATH_GAMECONTROLLERDB] = join_alloc(p, gamedir, "gamecontrollerdb.txt");
    path[PLATFORM_PATH_REMASTER] = join_alloc(p, gamedir, "remaster");
    static const char *const remaster_names[] = {"textures", "models", "maps", "anims",
                                                 "skies",    "atlases", "lighting", "palettes"};
    for (int i = 0; i < 8; i++)
        path[PLATFORM_PATH_TEXTURES + i] = join_alloc(p, path[PLATFORM_PATH_REMASTER], remaster_names[i]);
    path[PLATFORM_PATH_MEDIA] = join_alloc(p, gamedir, "media");

    /* The known folders are the game's own folder here already, so the configuration
     * lies in it directly and the save file in its "SaveData" sub-folder. */
    char *roaming = PLATFORM_GetRoamingAppDataFolder(temp);
    char *saved = PLATFORM_GetSavedGamesFolder(temp);
    if (!roaming || !saved) {
        VxResFree(p);
        VxLogError("PLAT", "Error retrieving game directories.");
        return NULL;
    }
    path[PLATFORM_PATH_CONFDIR] = join_alloc(p, roaming, ".");
    path[PLATFORM_PATH_DATADIR] = join_alloc(p, saved, "SaveData");
    path[PLATFORM_PATH_CONFIG_INI] = join_alloc(p, path[PLATFORM_PATH_CONFDIR], "config.ini");
    path[PLATFORM_PATH_IMGUI_INI] = join_alloc(p, path[PLATFORM_PATH_CONFDIR], "imgui.ini");

    char save_name[64];
    StoreKitSetDataFolder(path[PLATFORM_PATH_CONFDIR] ? path[PLATFORM_PATH_CONFDIR] : "");
    /* The store's credentials and the achievements' configuration are the game's files. */
    ACHIEVEMENTS_SetGameFolder(gamedir);
    int signed_in = LoadGOGConfig();
    PLATFORM_SaveFileName(signed_in, ACHIEVEMENTS_UserId(), save_name, sizeof save_name);
    path[PLATFORM_PATH_SAVE] = join_alloc(p, path[PLATFORM_PATH_DATADIR], save_name);

    for (int i = 0; i < PLATFORM_PATH_COUNT; i++) {
        if (!path[i]) {
            VxResFree(p);
            VxLogError("PLAT", "Error retrieving game directories.");
            return NULL;
        }
    }

    VxLogInfo("PLAT", "PLATFORM_PATH_GAMEDIR:          %s", path[PLATFORM_PATH_GAMEDIR]);
    VxLogInfo("PLAT", "PLATFORM_PATH_DB:               %s", path[PLATFORM_PATH_DB]);
    VxLogInfo("PLAT", "PLATFORM_PATH_GDATA:            %s", path[PLATFORM_PATH_GDATA]);
    VxLogInfo("PLAT", "PLATFORM_PATH_GAMECONTROLLERDB: %s", path[PLATFORM_PATH_GAMECONTROLLERDB]);
    VxLogInfo("PLAT", "PLATFORM_PATH_CONFDIR:          %s", path[PLATFORM_PATH_CONFDIR]);
    VxLogInfo("PLAT", "PLATFORM_PATH_DATADIR:          %s", path[PLATFORM_PATH_DATADIR]);
    VxLogInfo("PLAT", "PLATFORM_PATH_CONFIG_INI:       %s", path[PLATFORM_PATH_CONFIG_INI]);
    VxLogInfo("PLAT", "PLATFORM_PATH_IMGUI_INI:        %s", path[PLATFORM_PATH_IMGUI_INI]);
    VxLogInfo("PLAT", "PLATFORM_PATH_SAVE:             %s", path[PLATFORM_PATH_SAVE]);

    PLATFORM_CreateDirectory(temp, path[PLATFORM_PATH_CONFDIR]);
    PLATFORM_CreateDirectory(temp, path[PLATFORM_PATH_DATADIR]);

    p->wadFolders[0] = path[PLATFORM_PATH_GDATA];
    for (int i = 1; i <= PLATFORM_WAD_COUNT; i++) {
        p->wadFolders[i] = join_alloc(p, path[PLATFORM_PATH_GDATA], PlatformWadNames[i]);
        if (!p->wadFolders[i]) {
            VxResFree(p);
            return NULL;
        }
    }
    for (int i = 1; i <= PLATFORM_WAD_COUNT; i++) {
        p->wads[i] = WAD_Open(NULL, p->wadFolders[i]);
        if (!p->wads[i]) {
            VxLogError("PLAT", "Error opening %s WAD.", p->wadFolders[i]);
            /* The archives opened so far are closed here rather than left to the
             * ending process, so a failed start leaks no open files. */
            close_archives(p);
            VxResFree(p);
            return NULL;
        }
    }

    VxResFree(temp);
    ForgeOSFileSystemInfo info = {"Tarq! - Mirewood", PLATFORM_KitFolder, p};
    ForgeOSInitFileSystem(&info);
    return p;
}

const char *PLATFORM_KitFolder(void *platform, int folder)
{
    PlatformContext *p = (PlatformContext *)platform;
    if (!p)
        return NULL;
    if (folder == FORGEOS_FOLDER_GAME)
        return p->paths[PLATFORM_PATH_GAMEDIR];
    if (folder == FORGEOS_FOLDER_GDATA)
        return p->paths[PLATFORM_PATH_GDATA];
    return NULL;
}

void PLATFORM_Reset(void)
{
    g_platform = NULL;
}

void PLATFORM_Shutdown(PlatformContext *platform)
{
    if (!platform)
        return;
    ForgeOSExitFileSystem();
    close_archives(platform);
    VxResFree(platform);
    /* What read the paths, the archives or the kit's file system ended before this line. */
    VxLogDebug("PLAT", "The platform layer is shut down: its paths and archives are gone.");
}

const char *PLATFORM_GetPath(PlatformContext *platform, int index)
{
    if (!platform || index < 0 || index >= PLATFORM_PATH_COUNT)
        return NULL;
    return platform->paths[index];
}

char *PLATFORM_MakePath(PlatformContext *platform, int index, const char *name)
{
    const char *base = PLATFORM_GetPath(platform, index);
    if (!base)
        return NULL;
    char *out = VxScratchString();
    PATH_Join(base, name, out, VX_SCRATCH_STRING_SIZE);
    return out;
}

char *PLATFORM_MakePath2(PlatformContext *platform, int index, const char *part1, const char *part2)
{
    const char *base = PLATFORM_GetPath(platform, index);
    if (!base)
        return NULL;
    const char *parts[] = {base, part1, part2, NULL};
    char *out = VxScratchString();
    PATH_JoinMultiple(parts, out, VX_SCRATCH_STRING_SIZE);
    return out;
}

char *PLATFORM_JoinPathAlloc(PlatformContext *platform, const char *base, ...)
{
    if (!platform)
        return NULL;
    const char *parts[64];
    size_t n = 0;
    parts[n++] = base;
    va_list args;
    va_start(args, base);
    const char *part;
    while ((part = va_arg(args, const char *)) != NULL && n < 63)
        parts[n++] = part;
    va_end(args);
    parts[n] = NULL;
    return join_alloc_list(platform, parts);
}

WadArchive *PLATFORM_GetWad(PlatformContext *platform, int context)
{
    if (!platform || context <= 0 || context > PLATFORM_WAD_COUNT)
        return NULL;
    return platform->wads[context];
}

const char *PLATFORM_GetWadFolder(PlatformContext *platform, int context)
{
    if (!platform || context < 0 || context > PLATFORM_WAD_COUNT)
        return NULL;
    return platform->wadFolders[context];
}

/* One bump allocation: the start rounded up to 8, the block zeroed. A block that does
 * not fit is refused rather than written past the arena's end. */
static void *arena_alloc(vx_uint8 *end, vx_uint8 **pos, size_t size, const char *which)
{
    vx_uintptr p = (vx_uintptr)*pos;
    vx_uintptr start = (p + 7) & ~(vx_uintptr)7;
    if (start > (vx_uintptr)end || size > (vx_uintptr)end - start) {
        VxLogError("PLAT", "The %s arena has no room for %zu bytes.", which, size);
        return NULL;
    }
    *pos = (vx_uint8 *)(start + size);
    memset((void *)start, 0, size);
    return (void *)start;
}

void *PLATFORM_ArenaAlloc(PlatformContext *platform, size_t size)
{
    if (!platform)
        return NULL;
    return arena_alloc(platform->gameEnd, &platform->gamePos, size, "game");
}

void *PLATFORM_LevelArenaAlloc(PlatformContext *platform, size_t size)
{
    if (!platform)
        return NULL;
    return arena_alloc(platform->levelEnd, &platform->levelPos, size, "level");
}

void *PLATFORM_ArenaGetMark(PlatformContext *platform)
{
    return platform ? platform->gamePos : NULL;
}

void PLATFORM_ArenaRelease(PlatformContext *platform, void *mark)
{
    if (!platform)
        return;
    vx_uint8 *m = (vx_uint8 *)mark;
    if (m >= platform->gameBegin && m <= platform->gameEnd)
        platform->gamePos = m;
}

void PLATFORM_ArenaReset(PlatformContext *platform)
{
    if (platform)
        platform->gamePos = platform->gameBegin;
}

void PLATFORM_LevelArenaReset(PlatformContext *platform)
{
    if (platform)
        platform->levelPos = platform->levelBegin;
}

void *GameMemAlloc(size_t size)
{
    return PLATFORM_ArenaAlloc(g_platform, size);
}

void *GameMemGetMark(void)
{
    return PLATFORM_ArenaGetMark(g_platform);
}

void GameMemRelease(void *mark)
{
    PLATFORM_ArenaRelease(g_platform, mark);
}

void GameMemReset(void)
{
    PLATFORM_ArenaReset(g_platform);
}

void PLATFORM_FatalError(SDL_Window *window, const char *title, const char *text)
{
    /* Before the library begins its log goes nowhere; SDL's log still reaches the file. */
    if (fw.active)
        VxLogError("PLAT", "%s", text);
    else
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "%s", text);
    /* The box may fork a helper (zenity, a D-Bus launcher): a child forked while the
     * driver warm-up's thread holds a lock (the allocator's, a driver's) can wait on it for
     * good, so the warm-up ends first. */
    RendererEndDriverWarmUp();
    /* Without a box (no display) the player who started the game from a shell still reads
     * why it ended, unless the log's lines go there already. */
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, window) != 0 && !LOG_LinesGoToStandardError())
        fprintf(stderr, "%s: %s\n", title ? title : "ERROR", text ? text : "");
}

void PLATFORM_SetWindowIcon(PlatformContext *platform, SDL_Window *window)
{
    const char *gdata = PLATFORM_GetPath(platform, PLATFORM_PATH_GDATA);
    if (!gdata || !window)
        return;
    const char *parts[] = {gdata, "frontend/icon3.pix", NULL};
    char path[VX_SCRATCH_STRING_SIZE];
    PATH_JoinMultiple(parts, path, sizeof path);
    vx_filesystem *previous = VxFilesystemSet(NULL);
    vx_pixelmap *pm = VxPixelmapLoad(path);
    VxFilesystemSet(previous);
    if (!pm)
        return;
    /* A file that ended before its pixel block gives a pixelmap without pixels: no icon. */
    if (pm->type == PLATFORM_ICON_PIXEL_TYPE && pm->origin_x == 0 && pm->origin_y == 0 && pm->pixels) {
        VX_ASSERT_MSG(pm->flags & VX_PMF_LINEAR, "pm->flags & VX_PMF_LINEAR");
        VX_ASSERT_MSG(!(pm->flags & VX_PMF_NO_ACCESS), "!(pm->flags & VX_PMF_NO_ACCESS)");
        SDL_Surface *surface = SDL_CreateRGBSurfaceWithFormatFrom(pm->pixels, pm->width, pm->height, 32,
                                                                  pm->row_bytes, SDL_PIXELFORMAT_ARGB8888);
        if (surface) {
            SDL_SetWindowIcon(window, surface);
            SDL_FreeSurface(surface);
        }
    }
    VxPixelmapFree(pm);
}
