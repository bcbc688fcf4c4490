/*
 * appwiring.h -- the main function's calls into the settings (config.ini), the game
 * database, the input context, the save file and the achievements, gathered in one
 * place, with the process-wide input context that the main function owns.
 *
 * The settings themselves are read where they live: g_GameConfig (config.h) and the
 * option block g_OptionBlock (save.h). Achievements go through achievements.h: without
 * the store, its credentials or a matching configuration file they are refused with a
 * logged line and the game goes on.
 *
 * Platform services: none beyond the modules it calls.
 */
#pragma once

#include "render/hdassets.h"
#include "render/renderer.h"
#include "source/csource/app/gameinput.h"
#include "source/csource/app/save.h"
#include "source/csource/world/camera.h"
#include "video/fmv.h"
#include "vorlex/core/fw/vxtypes.h"

union SDL_Event;
struct Input2Context;
struct IngameGameLink;
struct UIGameLink;

/* The input context of the main loop; null before APP_CreateInput and after destroy. */
extern struct Input2Context *g_input;

/* Destroys the input context if there is one and removes the links of the layers below
 * (program-start state). */
void APP_ResetWiring(void);

/* The tables of calls and records through which the lower layers reach the game, as the
 * game installs them; every entry is filled. */
typedef struct AppGameLinks {
    RendererGameLink render; /* follow camera step, frame ticks and timing, effects */
    FilmGameLink film;       /* film sound, display size, media folder, listener */
    CameraGameLink camera;   /* the hero, its holds and animation, the level, the state */
    PadGameLink pad;         /* the level, the hero and its animation bytes, the camera */
    SaveGameLink save;       /* the progress block and the globals a slot keeps */
    HDAssetsGameLink hd;     /* the remaster folders, the level theme, the permanent sets */
} AppGameLinks;
void APP_BuildGameLinks(AppGameLinks *links);

/* The menus' common link: paths, texts, camera inversion, pause, cut-scene skip, state
 * switch, films, island map, input, sounds, options and the password panel. */
void APP_BuildUILink(struct UIGameLink *link);
/* The in-game screen's link: the game's counters, secrets, tally, veil, streams, fades,
 * state switch, save file and boss events. */
void APP_BuildIngameLink(struct IngameGameLink *link);
/* Installs the game's calls to the menus (menulink.h), which reach the UI root while
 * there is one; part of APP_InstallLayerLinks. */
void APP_InstallMenuLink(void);
/* Installs the menus' link, the renderer's, the asset manager's, the film player's, the
 * UI's and the legacy camera's links, and the world loaders' links to the
 * high-definition assets. Once, after WORLD_UsePlatform and before the renderer and the
 * film player start. */
void APP_InstallLayerLinks(void);
/* The debug overlay's link (debugwiring.cpp); part of APP_InstallLayerLinks. */
void APP_InstallDebugUILink(void);
/* The title screen's link (frontendwiring.cpp); part of APP_InstallLayerLinks. */
void APP_InstallFrontendLink(void);
/* The bonus-content browser's link (bonuswiring.cpp); part of APP_InstallLayerLinks. */
void APP_InstallBonusLink(void);

/* Save manager (save folder, progress link) and the option block. */
void APP_SaveInit(void);
void APP_SaveShutdown(void);
void APP_LoadGlobalData(void);
/* Writes the option block and config.ini (SaveGlobalData); each failure is logged as what
 * the file holds. */
void APP_SaveGlobalData(void);

/* Defaults, then config.ini (a missing or bad file logs the warning and keeps defaults). */
void APP_LoadConfig(void);
/* Writes config.ini with the live settings: the current log level and the first key
 * bound to each logical key; 0, or -1 when it could not be written (logged, naming the
 * file that failed). */
int APP_SaveConfig(void);

/* The game database at path: 1 when open; texts by token (the token itself when none). */
int APP_OpenDatabase(const char *path);
void APP_CloseDatabase(void);
const char *APP_DatabaseText(const char *token);
void APP_InitAchievements(void);
void APP_ShutdownAchievements(void);
/* The reports themselves (ACHIEVEMENTS_IncrementAchievement and its siblings). */
#include "source/csource/app/achievements.h"

/* The input context with the game's bindings and the pad reader's link; 1 when created. */
int APP_CreateInput(void);
void APP_DestroyInput(void);
void APP_InputHandleEvent(const union SDL_Event *event);
void APP_InputUpdate(void);
/* Escape or a pad's Start is down. */
int APP_InputNavStart(void);
/* The first key or button down is a plain (non-modifier) key. */
int APP_InputAnyPlainKey(void);
