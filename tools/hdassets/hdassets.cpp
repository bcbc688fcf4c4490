/*
 * hdassets.cpp -- preloads a level's high-definition assets from a game folder, as the
 * game's loading does (the start-up preload, then the level's, on the preload thread),
 * and prints each asset table with what is missing. Textures need a Vulkan device; the
 * render context runs offscreen (--no-gpu reads the models and volumes only).
 */
#include <SDL.h>
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "render/forgeos.h"
#include "render/hdassets.h"
#include "render/hdmaterial.h"
#include "render/render_context.h"
#include "render/renderer.h"
#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxfw.h"

#ifndef HDASSETS_GAME_DIR
#define HDASSETS_GAME_DIR "."
#endif

static const char *const usage =
    "usage: hdassets [--game DIR] [--level N] [--background B] [--mesh-quality Q] [--no-gpu]\n"
    "\n"
    "Preloads level 0 (the start-up assets) and level N (default 10) of the game folder's\n"
    "remaster/preload.json through the asset manager's preload thread, then prints each\n"
    "table: generation.slot, name, and each variant \"ok\" or \"missing\"; also the \"TARQ\"\n"
    "palette, the maps' own palettes and the sky \"TBbb_sky\" that a map of background B\n"
    "(its header's third value; default 1) asks for at its start, the blob shadows' atlases\n"
    "and the detail texture. Without a GPU (--no-gpu) textures are not loaded and read as\n"
    "missing. Files refused (not files, damaged) are named on standard error.\n"
    "\n"
    "Exit status: 0 nothing missing, 1 something missing, 2 bad arguments.\n";

int main(int argc, char **argv)
{
    std::string game = HDASSETS_GAME_DIR;
    int level = 10, quality = 1, background = 1;
    bool gpu = true;
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        const char *v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!strcmp(a, "--help") || !strcmp(a, "-h")) {
            fputs(usage, stdout);
            return 0;
        } else if (!strcmp(a, "--game") && v) {
            game = v;
            i++;
        } else if (!strcmp(a, "--level") && v) {
            level = atoi(v);
            i++;
        } else if (!strcmp(a, "--background") && v) {
            background = atoi(v);
            i++;
        } else if (!strcmp(a, "--mesh-quality") && v) {
            quality = atoi(v);
            i++;
        } else if (!strcmp(a, "--no-gpu")) {
            gpu = false;
        } else {
            fputs(usage, stderr);
            return 2;
        }
    }
    VxFwBegin();
    SDL_Init(0);
    /* The library's errors and warnings (a file refused, a table it could not read) on
     * standard error: SDL shows the library's own category only when asked. */
    SDL_LogSetPriority(VX_LOG_SDL_CATEGORY, SDL_LOG_PRIORITY_WARN);
    KelvoRenderContext ctx;
    /* The kit finds its shaders under the game folder's gdata, as in the game. */
    std::string folders[2] = {game, game + "/gdata"};
    ForgeOSFolderFn *folder = [](void *user, int which) -> const char * {
        const std::string *f = (const std::string *)user;
        return which == FORGEOS_FOLDER_GAME ? f[0].c_str() : which == FORGEOS_FOLDER_GDATA ? f[1].c_str() : nullptr;
    };
    ForgeOSFileSystemInfo files = {"hdassets", folder, folders};
    if (gpu)
        ForgeOSInitFileSystem(&files);
    if (gpu) {
        g_renderContext = &ctx;
        WindowHandle none{};
        if (!ctx.Init(none, 64, 64, 2, 1, false)) {
            fprintf(stderr, "hdassets: no Vulkan device; textures are not loaded.\n");
            ctx.Shutdown();
            g_renderContext = nullptr;
        }
    }
    std::string remaster = game + "/remaster";
    HDAssetsUseRemasterFolder(remaster.c_str());
    HDAssetManagerCreate();
    g_hdAssets->meshQuality = quality;
    for (int l : {0, level}) {
        HDAssetsRequestPreload(l);
        while (!HDAssetsIsPreloadDone())
            SDL_Delay(1);
    }
    /* What the level's start asks for besides its preload: the renderer's "TARQ" palette,
     * each map's own palette (its link) and the sky of the map's background. */
    g_hdAssets->palettes.GetOrLoad("TARQ", ASSET_GENERATION_STARTUP);
    for (const std::string &map : g_hdAssets->levels[level].maps) {
        std::string upper = map;
        for (char &c : upper)
            c = (char)toupper((unsigned char)c);
        g_hdAssets->palettes.GetOrLoad(upper.c_str(), ASSET_GENERATION_LEVEL);
    }
    char sky[16];
    snprintf(sky, sizeof sky, "TB%02d_sky", background % 100);
    g_hdAssets->skies.GetOrLoad(sky, ASSET_GENERATION_LEVEL);
    /* And what the renderer's set-up asks for: the blob shadows' atlases. */
    for (const char *shadow : {"shadow_circle", "shadow_square"})
        g_hdAssets->atlases.GetOrLoad(shadow, ASSET_GENERATION_STARTUP);
    printf("remaster folder %s, level %d, mesh quality %d\n", remaster.c_str(), level, quality);
    int missing = HDAssetsPrintTables(stdout);
    HDAssetManagerDestroy();
    if (g_renderContext) {
        ctx.Shutdown();
        g_renderContext = nullptr;
    }
    if (gpu)
        ForgeOSInitFileSystem(nullptr);
    SDL_Quit();
    VxFwEnd();
    return missing ? 1 : 0;
}
