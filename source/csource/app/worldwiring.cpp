/*
 * worldwiring.cpp -- the world loaders' services taken from the platform layer: the
 * game and level arenas, the WAD contexts with the "wad filesystem", the game-data
 * folder and the game folder. The renderer's links are left to the renderer to add.
 */
#include "source/csource/app/platformlayer.h"
#include "source/csource/app/wadfile.h"
#include "formats/worldservices.h"
#include "source/csource/app/worldwiring.h"

static void *levelAlloc(size_t size)
{
    return PLATFORM_LevelArenaAlloc(g_platform, size);
}

static void levelReset(void)
{
    PLATFORM_LevelArenaReset(g_platform);
}

static void selectWad(int context)
{
    WAD_SetContext(context);
}

static vx_uint32 wadSerial(int context)
{
    const WadArchive *archive = context > 0 ? PLATFORM_GetWad(g_platform, context) : NULL;
    return archive ? archive->serial : 0;
}

static const char *dataPath(const char *name)
{
    return PLATFORM_MakePath(g_platform, PLATFORM_PATH_GDATA, name);
}

static const char *gamePath(const char *name)
{
    return PLATFORM_MakePath(g_platform, PLATFORM_PATH_GAMEDIR, name);
}

void WORLD_UsePlatform(void)
{
    WorldServices s = *WORLD_GetServices();
    s.gameAlloc = GameMemAlloc;
    s.gameMark = GameMemGetMark;
    s.gameRelease = GameMemRelease;
    s.levelAlloc = levelAlloc;
    s.levelReset = levelReset;
    s.wadFilesystem = &WadFilesystem;
    s.selectWad = selectWad;
    s.wadSerial = wadSerial;
    s.selectedWad = WAD_GetContext;
    s.dataPath = dataPath;
    s.gamePath = gamePath;
    WORLD_SetServices(&s);
}
