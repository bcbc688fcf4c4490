/*
 * appwiring.cpp -- the main function's calls into settings, database, input, save file
 * and achievements.
 */
#include "source/csource/app/appwiring.h"

#include <SDL.h>
#include <sys/stat.h>

#include "audio/sound.h"
#include "render/hdassets.h"
#include "render/renderer.h"
#include "source/csource/app/tarqmain.h"
#include "source/csource/sound/gamesound.h"
#include "ui/tarqui.h"
#include "ui/uilink.h"
#include "video/fmv.h"

#include "source/csource/app/config.h"
#include "source/csource/app/gameinput.h"
#include "source/csource/app/gamestate.h"
#include "source/csource/world/worldcalls.h"
#include "source/csource/world/levelstate.h"
#include "source/csource/world/modelset.h"
#include "source/csource/world/worldservices.h"
#include "source/csource/app/input2.h"
#include "source/csource/app/platformlayer.h"
#include "source/csource/app/save.h"
#include "source/csource/app/gameproc.h"
#include "source/csource/strat/specfx.h"
#include "source/csource/strat/strat.h"
#include "source/csource/strat/stratglobals.h"
#include "source/csource/app/tarqdb.h"
#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxfile.h"

Input2Context *g_input;

void APP_ResetWiring(void)
{
    APP_DestroyInput();
}

static vx_uint32 frame_tick_count(void) { return FrameTickCount; }
static void clear_frame_tick_count(void) { FrameTickCount = 0; }
static float frame_time(void) { return g_frameTime; }
static void switch_screen(int screen)
{
    if (g_tarqUI)
        g_tarqUI->SwitchScreen(screen);
}
static char *ui_make_path2(int index, const char *part1, const char *part2)
{
    return PLATFORM_MakePath2(g_platform, index, part1, part2);
}
static int camera_invert(int axis)
{
    return axis == UI_CAMERA_AXIS_X ? g_OptionBlock.invertX : axis == UI_CAMERA_AXIS_Y ? g_OptionBlock.invertY : 0;
}
static void set_camera_invert(int axis, int invert)
{
    if (axis == UI_CAMERA_AXIS_X)
        g_OptionBlock.invertX = invert ? 1 : 0;
    else if (axis == UI_CAMERA_AXIS_Y)
        g_OptionBlock.invertY = invert ? 1 : 0;
}
static void set_game_paused(int paused) { GamePaused = paused ? 1 : 0; }
static void request_cutscene_skip(void) { CutsceneSkipRequested = 1; }
static void pause_music(void) { SOUND_PauseMusic(g_soundContext); }
static void resume_music(void) { SOUND_ResumeMusic(g_soundContext); }
static const char *hd_path(int index) { return PLATFORM_GetPath(g_platform, index); }
static int32_t hd_level_theme(void) { return LevelTheme; }
static uint32_t hd_permanent_count(void) { return ModelScopeCount[MODEL_SCOPE_PERMANENT]; }
static ModelSet *hd_permanent_set(uint32_t i)
{
    return i < MODEL_SCOPE_MAX ? ModelScopes[MODEL_SCOPE_PERMANENT][i] : NULL;
}

void APP_InstallLayerLinks(void)
{
    RendererGameLink render = {};
    render.followCameraFrameUpdate = FollowCameraFrameUpdate;
    render.frameTickCount = frame_tick_count;
    render.clearFrameTickCount = clear_frame_tick_count;
    render.frameTime = frame_time;
    render.leftoverTime = GetLeftoverTime;
    render.specialEffectsRender = SPECFX_Render;
    RendererSetGameLink(&render);

    /* The high-definition assets: the remaster folders, the level theme, the permanent
     * model sets; the world's loaders link what they load. */
    HDAssetsGameLink hd = {};
    hd.path = hd_path;
    hd.levelTheme = hd_level_theme;
    hd.permanentModelSetCount = hd_permanent_count;
    hd.permanentModelSet = hd_permanent_set;
    HDAssetsSetGameLink(&hd);
    WorldServices services = *WORLD_GetServices();
    services.linkMap = HDAssetsLinkMap;
    services.linkModel = HDAssetsLinkModel;
    services.linkMorph = HDAssetsLinkMorph;
    WORLD_SetServices(&services);

    FilmGameLink film = {};
    film.requestGameState = SetGameState;
    film.switchScreen = switch_screen;
    film.pauseMusic = pause_music;
    film.resumeMusic = resume_music;
    FMV_SetGameLink(&film);

    UIGameLink ui = {};
    ui.makePath2 = ui_make_path2;
    ui.lookupToken = TARQDB_LookupToken;
    ui.cameraInvert = camera_invert;
    ui.setCameraInvert = set_camera_invert;
    ui.setGamePaused = set_game_paused;
    ui.requestCutsceneSkip = request_cutscene_skip;
    UI_SetGameLink(&ui);
}

void APP_SaveInit(void)
{
    SAVE_SetPaths(PLATFORM_GetPath(g_platform, PLATFORM_PATH_SAVE),
                  PLATFORM_GetPath(g_platform, PLATFORM_PATH_CONFIG_INI));
    SaveGameLink link = {};
    link.progress = g_progress.bytes;
    link.world = &CurrentWorld;
    link.subLevel = &CurrentSubLevel;
    link.progressIndex = &CurrentLevelIndex;
    link.lives = &lives;
    link.playerControl = PlayerControl;
    link.codeFlags = EnteredCodeFlags;
    link.levelLabel = GetLevelLabel;
    SAVE_SetGameLink(&link);
    SAVE_Init();
}

void APP_SaveShutdown(void)
{
    SAVE_Shutdown();
}

void APP_LoadGlobalData(void)
{
    SAVE_LoadGlobalData();
}

void APP_SaveGlobalData(void)
{
    SAVE_SaveGlobalData();
}

void APP_LoadConfig(void)
{
    CONFIG_SetDefaults(&g_GameConfig);
    const char *path = PLATFORM_GetPath(g_platform, PLATFORM_PATH_CONFIG_INI);
    vx_file *file = path ? VxFileOpenRead(path, 0, NULL, NULL) : NULL;
    int result = -1;
    if (file) {
        result = CONFIG_Load(file, &g_GameConfig);
        VxFileClose(file);
    }
    if (!file || result < 0)
        VxLogWarning("CONFIG", "Error loading config file, using defaults...");
    /* A file that is there but did not read whole is kept aside before the next write. */
    struct stat st;
    if (path && (!file || result < 0) && lstat(path, &st) == 0)
        g_GameConfig.fileKeys |= CONFIG_FILE_DAMAGED;
}

void APP_SaveConfig(void)
{
    g_GameConfig.logLevel = VxLogLevelGet() & 0xFF;
    if (g_input) {
        for (int i = 0; i < CONFIG_INPUT_KEYS && i < LKEY_COUNT; i++)
            g_GameConfig.inputKeys[i] =
                g_LogicalKeyActions[i] ? (uint32_t)INPUT2_GetActionKey(g_LogicalKeyActions[i], 0) : 0;
    }
    const char *path = PLATFORM_GetPath(g_platform, PLATFORM_PATH_CONFIG_INI);
    if (path)
        CONFIG_WriteFile(path, &g_GameConfig);
}

int APP_OpenDatabase(const char *path)
{
    g_TarqDatabase = TARQDB_Open(path);
    if (!g_TarqDatabase)
        return 0;
    g_LanguageIndex = TARQDB_GetLanguageIndex(g_TarqDatabase);
    return 1;
}

void APP_CloseDatabase(void)
{
    TARQDB_Close(g_TarqDatabase);
    g_TarqDatabase = NULL;
}

const char *APP_DatabaseText(const char *token)
{
    const char *text = g_TarqDatabase ? TARQDB_GetText(g_TarqDatabase, token) : NULL;
    return text ? text : token;
}

void APP_InitAchievements(void)
{
    ACHIEVEMENTS_SetKey(g_GameConfig.achievementsKey);
    ACHIEVEMENTS_Init(g_TarqDatabase);
}

void APP_ShutdownAchievements(void)
{
    ACHIEVEMENTS_Shutdown();
}


static vx_uint32 level_tick_count(void)
{
    return LevelTickCount;
}

int APP_CreateInput(void)
{
    /* The pad reader learns of the game through this link; the player's entries join
     * it with the strat system. */
    PadGameLink link = {};
    link.isDemoState = IsDemoState;
    link.levelTickCount = level_tick_count;
    PAD_SetGameLink(&link);
    g_input = INPUT2_Create();
    if (!g_input)
        return 0;
    SetupInputBindings(g_input);
    return 1;
}

void APP_DestroyInput(void)
{
    INPUT2_Destroy(g_input);
    g_input = NULL;
}

void APP_InputHandleEvent(const SDL_Event *event)
{
    if (g_input)
        INPUT2_HandleEvent(g_input, event);
}

void APP_InputUpdate(void)
{
    if (g_input)
        INPUT2_Update(g_input);
}

int APP_InputNavStart(void)
{
    return g_input ? INPUT2_NavStart(g_input) : 0;
}

int APP_InputAnyPlainKey(void)
{
    if (!g_input)
        return 0;
    int key = INPUT2_GetFirstPressedKey(g_input);
    return key != 0 && INPUT2_IsPlainKey(key);
}
