/*
 * appwiring.cpp -- the main function's calls into settings, database, input, save file
 * and achievements.
 */
#include "source/csource/app/appwiring.h"

#include <SDL.h>
#include <stdio.h>
#include <sys/stat.h>

#include <map>
#include <memory>
#include <vector>

#include "audio/sound.h"
#include "render/debugui.h"
#include "render/hdassets.h"
#include "render/renderer.h"
#include "source/csource/app/tarqmain.h"
#include "source/csource/sound/gamesound.h"
#include "ui/tarqui.h"
#include "ui/screens/bonuslink.h"
#include "ui/screens/frontendlink.h"
#include "ui/screens/ingamelink.h"
#include "ui/uilink.h"
#include "video/fmv.h"

#include "source/csource/app/achievements.h"
#include "source/csource/app/config.h"
#include "source/csource/app/gameinput.h"
#include "source/csource/app/gamestate.h"
#include "source/csource/world/camera.h"
#include "source/csource/world/fade.h"
#include "formats/levelmap.h"
#include "source/csource/world/worldcalls.h"
#include "source/csource/world/level.h"
#include "source/csource/world/levelstate.h"
#include "source/csource/world/scene.h"
#include "source/csource/world/scenefeed.h"
#include "source/csource/world/followcamera.h"
#include "source/csource/world/interp.h"
#include "formats/modelset.h"
#include "formats/worldservices.h"
#include "source/csource/app/input2.h"
#include "source/csource/app/menulink.h"
#include "source/csource/app/platformlayer.h"
#include "source/csource/app/save.h"
#include "source/csource/app/options.h"
#include "source/csource/strat/progress.h"
#include "source/csource/app/gameproc.h"
#include "source/csource/strat/boss.h"
#include "source/csource/strat/gameplay.h"
#include "source/csource/strat/player.h"
#include "source/csource/strat/specfx.h"
#include "source/csource/strat/strat.h"
#include "source/csource/strat/stratglobals.h"
#include "source/csource/strat/stratvm.h"
#include "source/csource/app/tarqdb.h"
#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxfile.h"
#include "vorlex/core/pixelmap/vxpixelmap.h"

Input2Context *g_input;

/* The UI keeps its own copies of the game's numbers it passes through its links; they
 * must stay the game's. */
static constexpr bool same_number(int ui, int game) { return ui == game; }
static_assert(same_number(UI_SCREEN_LOGOS, GS_MIN) &&
                  same_number(UI_SCREEN_FMV, GS_FMV) &&
                  same_number(UI_SCREEN_DEMO, GS_DEMO) &&
                  same_number(UI_SCREEN_MAIN_MENU, GS_MAIN_MENU) &&
                  same_number(UI_SCREEN_BONUS_CONTENT, GS_BONUS_CONTENT) &&
                  same_number(UI_SCREEN_GAME, GS_GAME) &&
                  same_number(UI_SCREEN_CREDITS, GS_CREDITS) &&
                  same_number(UI_SCREEN_INTRO, GS_INTRO) &&
                  same_number(UI_SCREEN_ISLAND, GS_ISLAND) &&
                  same_number(UI_SCREEN_CONTINUE, GS_CONTINUE) &&
                  same_number(UI_SCREEN_DEAD, GS_DEAD) &&
                  same_number(UI_SCREEN_LOADING, GS_LOADING) &&
                  same_number(UI_SCREEN_NONE, GS_MAX),
              "the UI's screen ids are the game-state numbers");
static_assert(same_number(UI_PATH_GAMEDIR, PLATFORM_PATH_GAMEDIR) && same_number(UI_PATH_REMASTER, PLATFORM_PATH_REMASTER),
              "the UI's path names are the platform's");
static_assert(same_number(UI_FADE_OUT_BLACK, FADE_OUT_BLACK), "the UI's fade is the game's fade out to black");

void APP_ResetWiring(void)
{
    APP_DestroyInput();
    /* The lower layers' links that APP_InstallLayerLinks installed: a layer left linked
     * would go on calling into the game (the menus consuming the input's keys among it)
     * after the game's state it reads was reset. The world's own links go with its reset. */
    MENULINK_Set(nullptr);
    RendererSetGameLink(nullptr);
    HDAssetsSetGameLink(nullptr);
    DebugUISetGameLink(nullptr);
    BONUS_SetGameLink(nullptr);
    FMV_SetGameLink(nullptr);
    UI_SetGameLink(nullptr);
    FRONTEND_SetGameLink(nullptr);
    UI_SetIngameLink(nullptr);
}

static vx_uint32 frame_tick_count(void) { return FrameTickCount; }
static void clear_frame_tick_count(void) { FrameTickCount = 0; }
static float frame_time(void) { return g_frameTime; }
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
/* The option sub-screens and the password panel. */
static OptionBlock *ui_option_block(void) { return &g_OptionBlock; }
static GameConfig *ui_game_config(void) { return &g_GameConfig; }
static int ui_window_display(void)
{
    const int display = g_window ? SDL_GetWindowDisplayIndex(g_window) : 0;
    return display < 0 ? 0 : display;
}
static const SDL_DisplayMode *ui_standard_window_sizes(int *count)
{
    const std::vector<SDL_DisplayMode> &sizes = GetDefaultDisplayModes();
    *count = (int)sizes.size();
    return sizes.data();
}
/* The password panel's answer is logged: the player sees it only as a sound or a dialog. */
static int ui_decode_password(const unsigned char *code)
{
    const int result = PROGRESS_DecodePassword(code);
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Password %s.", result == PASSWORD_REJECTED ? "refused" : "accepted");
    return result;
}
static void ui_disable_achievements(void) { g_progress.bytes[PROGRESS_ACHIEVEMENTS] = 0; }
static int ui_load_slot(void) { return SAVE_LoadSlot(); }
static void set_game_paused(int paused)
{
    if ((GamePaused != 0) != (paused != 0))
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, paused ? "Play paused." : "Play resumed.");
    GamePaused = paused ? 1 : 0;
}
static void request_cutscene_skip(void) { CutsceneSkipRequested = 1; }
static void skip_film(void) { SkipFMVPlayback(); }
static int logo_films_seen(void) { return g_OptionBlock.canSkipPublisher; }
static int island_index(void) { return CurrentLevelIndex; }
static int island_level_number(int index)
{
    return index >= 0 && index < LEVEL_ORDER_COUNT ? LevelOrder[index] : -1;
}
static void set_current_level(int level) { g_levelNumber = level; }
static unsigned level_progress_word(int index)
{
    return index >= 0 && index < PROGRESSBLOCK_LEVEL_WORD_COUNT ? ProgressGetLevelWord(&g_progress, index) : 0;
}
static int jigsaw_piece(int piece)
{
    return piece >= 0 && piece < PLAYER_CONTROL_ISLAND - PLAYER_CONTROL_JIGSAW ? PlayerControl[PLAYER_CONTROL_JIGSAW + piece] : 0;
}
static const char *map_name(int level) { return TARQDB_GetMapName(g_TarqDatabase, level); }
/* The UI actions' predicates and consumes of the input context, by UI action. */
typedef int (*NavPredicate)(const Input2Context *);
typedef void (*NavConsume)(Input2Context *);
static const struct {
    NavPredicate down;
    NavConsume consume;
} kUIActions[] = {
    {INPUT2_NavUp, INPUT2_ClearNavUp},
    {INPUT2_NavDown, INPUT2_ClearNavDown},
    {INPUT2_NavLeft, INPUT2_ClearNavLeft},
    {INPUT2_NavRight, INPUT2_ClearNavRight},
    {INPUT2_NavAccept, INPUT2_ClearNavAccept},
    {INPUT2_NavStart, INPUT2_ClearNavStart},
    {INPUT2_NavBack, INPUT2_ClearNavBack},
    {INPUT2_NavDelete, INPUT2_ClearNavDelete},
    {INPUT2_NavAlt, INPUT2_ClearNavAlt},
    {INPUT2_NavTabPrev, INPUT2_ClearNavTabPrev},
    {INPUT2_NavTabNext, INPUT2_ClearNavTabNext},
    {INPUT2_NavLookUp, NULL},
    {INPUT2_NavLookDown, NULL},
    {INPUT2_NavLookLeft, NULL},
    {INPUT2_NavLookRight, NULL},
    {INPUT2_NavLeftTrigger, NULL},
    {INPUT2_NavRightTrigger, NULL},
    {INPUT2_NavSelect, INPUT2_ClearNavSelect},
};
static const int kUIActionCount = (int)(sizeof kUIActions / sizeof kUIActions[0]);
static int ui_action_down(int action)
{
    if (!g_input || action < 0 || action >= kUIActionCount)
        return 0;
    return kUIActions[action].down(g_input);
}
static void ui_action_consume(int action)
{
    if (g_input && action >= 0 && action < kUIActionCount && kUIActions[action].consume)
        kUIActions[action].consume(g_input);
}
static int game_paused(void) { return GamePaused; }
/* The interface sounds the sound start-up preloaded, by name. */
static void play_ui_sound(const char *name, int volume)
{
    static const struct {
        const char *name;
        const int *slot;
    } sounds[] = {
        {"SELECT", &g_audioSlotSelect}, {"START", &g_audioSlotStart},     {"BON_BEEP", &g_audioSlotBonBeep},
        {"CRYS", &g_audioSlotCrys},     {"SEEDRED", &g_audioSlotSeedRed},
    };
    for (const auto &s : sounds)
        if (name && SDL_strcmp(name, s.name) == 0) {
            AUDIO_PlayUI(*s.slot, volume, 0);
            return;
        }
}
static struct TarqDatabase *game_database(void) { return g_TarqDatabase; }
/* The debug overlay's F2 switch hides the menus; the menus set the overlay's master
 * switch from the configuration's EnableCheats. */
static int hide_game_ui(void)
{
    return g_debugGameUIHidden;
}

static void set_debug_ui_enabled(int enabled)
{
    g_debugUIEnabled = enabled ? 1 : 0;
}

static int cheats_enabled(void) { return g_GameConfig.cheatsEnabled; }
/* The simple screens' calls: the credits' return mode is the ending that led to them
 * (the title menu sets its own), and a "no" on the continue screen starts a new game at
 * the next island map. */
static int credits_return_mode(void) { return g_endingVariant; }
static int save_global_data(void) { return SaveGlobalData(); }
static void set_new_game_pending(int pending) { g_resetProgress = pending; }
static void set_game_speed(float factor) { DebugUISetTimeScale(DebugUIGet(), factor); }
/* The debug options edit these as one byte each: for the language index, its low-order
 * byte. */
static unsigned char *pseudo_localisation(void) { return &g_PseudoLocalisation; }
static unsigned char *language_index(void)
{
    return (unsigned char *)&g_LanguageIndex + (SDL_BYTEORDER == SDL_BIG_ENDIAN ? sizeof(g_LanguageIndex) - 1 : 0);
}
static std::vector<std::string> find_tokens(const char *text)
{
    return TARQDB_FindTokens(g_TarqDatabase, text, text ? SDL_strlen(text) : 0);
}
/* The controls screen's list. Play: the logical keys in their order, with the inputs
 * that act as well where the keys have none of their own (the triggers for the camera up
 * and down) or where no key stands for them (the two sticks). Menus: Start, which pauses
 * play as the menus' start action does, the look change, and every key and button the
 * menus and screens read, found through the menu predicates themselves, so that the list
 * names each key the game answers to. */
static std::string input_short_name(const char *name)
{
    const char *prefix = "INPUT2_";
    return name && SDL_strncmp(name, prefix, SDL_strlen(prefix)) == 0 ? name + SDL_strlen(prefix) : "";
}
static std::string axis_short_name(int axis) { return input_short_name(INPUT2_AxisName(axis)); }
/* Appends a name to a list of names separated by spaces, once. */
static void add_input_name(std::string &list, const std::string &name)
{
    if (name.empty() || (" " + list + " ").find(" " + name + " ") != std::string::npos)
        return;
    list += (list.empty() ? "" : " ") + name;
}
/* The keyboard keys and the first pad's buttons a menu predicate answers to. */
static void add_menu_inputs(UIControlBinding &row, int (*isKey)(int))
{
    for (int id = 1; id < INPUT2_FIRST_PAD_BUTTON; id++)
        if (isKey(id))
            add_input_name(row.key, INPUT2_KeyShortName(id));
    for (int id = INPUT2_FIRST_PAD_BUTTON; id < INPUT2_FIRST_PAD_BUTTON + INPUT2_PAD_BUTTONS; id++)
        if (isKey(id))
            add_input_name(row.pad, INPUT2_KeyShortName(id));
}
static int is_menu_direction_key(int key)
{
    return INPUT2_IsNavUpKey(key) || INPUT2_IsNavDownKey(key) || INPUT2_IsNavLeftKey(key) || INPUT2_IsNavRightKey(key);
}
static int is_menu_tab_key(int key) { return INPUT2_IsNavTabPrevKey(key) || INPUT2_IsNavTabNextKey(key); }
/* The look keys of the pictures (the look predicates have no key test of their own). */
static int is_menu_look_key(int key)
{
    return key == INPUT2_KEY_W || key == INPUT2_KEY_A || key == INPUT2_KEY_S || key == INPUT2_KEY_D;
}
static std::vector<UIControlBinding> control_bindings(void)
{
    std::vector<UIControlBinding> rows;
    std::vector<UIControlBinding> menus;
    for (int k = 0; k < LKEY_COUNT; k++) {
        int key = 0, button = 0;
        GetLogicalKeyBinding(k, &key, &button);
        UIControlBinding row;
        row.action = std::string("Controls") + CONFIG_InputKeyNames[k];
        row.key = key ? INPUT2_KeyShortName(key) : "";
        if (button)
            row.pad = INPUT2_KeyShortName(button);
        else if (k == LKEY_CAMERA_UP)
            row.pad = axis_short_name(INPUT2_AXIS_GP1_LT);
        else if (k == LKEY_CAMERA_DOWN)
            row.pad = axis_short_name(INPUT2_AXIS_GP1_RT);
        if (k == LKEY_START || k == LKEY_SELECT) {
            add_menu_inputs(row, k == LKEY_START ? INPUT2_IsNavStartKey : INPUT2_IsNavSelectKey);
            row.menu = true;
            menus.push_back(row);
            continue;
        }
        rows.push_back(row);
        if (k == LKEY_ROTATE_RIGHT)
            rows.push_back({"ControlsSteer", "", axis_short_name(INPUT2_AXIS_GP1_LX)});
        if (k == LKEY_CAMERA_DOWN)
            rows.push_back({"ControlsLook", "", axis_short_name(INPUT2_AXIS_GP1_RX)});
    }
    static const struct {
        const char *action;
        int (*isKey)(int);
        int axes[2];
    } kMenuRows[] = {
        {"ControlsMenuMove", is_menu_direction_key, {INPUT2_AXIS_GP1_LX, 0}},
        {"ControlsMenuChoose", INPUT2_IsNavAcceptKey, {0, 0}},
        {"ControlsMenuBack", INPUT2_IsNavBackKey, {0, 0}},
        {"ControlsMenuPassword", INPUT2_IsNavAltKey, {0, 0}},
        {"ControlsMenuErase", INPUT2_IsNavDeleteKey, {0, 0}},
        {"ControlsMenuZoom", is_menu_tab_key, {INPUT2_AXIS_GP1_LT, INPUT2_AXIS_GP1_RT}},
        {"ControlsMenuPan", is_menu_look_key, {INPUT2_AXIS_GP1_RX, 0}},
    };
    for (const auto &m : kMenuRows) {
        UIControlBinding row;
        row.action = m.action;
        row.menu = true;
        add_menu_inputs(row, m.isKey);
        for (int axis : m.axes)
            if (axis)
                add_input_name(row.pad, axis_short_name(axis));
        menus.push_back(row);
    }
    /* The window's own key: Alt with Enter changes the window mode (the main loop). The
     * semicolon, which links and unlinks the legacy 2-D overlay actor, is not offered: no
     * renderer pass draws that actor's tree, so the key changes nothing a player sees. */
    menus.push_back({"ControlsWindowMode", "KEY_ALT+KEY_ENTER", "", true});
    rows.insert(rows.end(), menus.begin(), menus.end());
    return rows;
}
static void render_ui(float frameTime)
{
    if (g_tarqUI)
        g_tarqUI->Render(frameTime);
}
static SoundContext *film_sound_context(void) { return g_soundContext; }
static void film_display_size(int *windowMode, int fullscreen[2], int windowed[2])
{
    *windowMode = g_GameConfig.windowMode;
    fullscreen[0] = g_GameConfig.fullscreenX;
    fullscreen[1] = g_GameConfig.fullscreenY;
    windowed[0] = g_GameConfig.windowedX;
    windowed[1] = g_GameConfig.windowedY;
}
static const char *film_media_path(const char *part1, const char *part2)
{
    return PLATFORM_MakePath2(g_platform, PLATFORM_PATH_MEDIA, part1, part2);
}
static void film_reset_listener(void)
{
    static const vx_int32 origin[3] = {0, 0, 0};
    AUDIO_SetListener(origin, origin);
}
static const char *hd_path(int index) { return PLATFORM_GetPath(g_platform, index); }
static int32_t hd_level_theme(void) { return LevelTheme; }
static uint32_t hd_permanent_count(void) { return ModelScopeCount[MODEL_SCOPE_PERMANENT]; }
static ModelSet *hd_permanent_set(uint32_t i)
{
    return i < MODEL_SCOPE_MAX ? ModelScopes[MODEL_SCOPE_PERMANENT][i] : NULL;
}

/* What one frame of the scene reads: the camera the game is looking through (the follow
 * camera, or the legacy camera's pose in cut-scenes and scripted views), the clocks, the
 * map, the strats and the light the special effects give a dark level's hero. */
static void render_frame_view(RendererFrameView *v)
{
    if (CameraRig.useFollowCamera && !IsCutsceneActive()) {
        const glm::vec3 &angles = g_followCamera.GetLookAtPosition();
        const glm::vec3 &eye = g_followCamera.GetEyePosition();
        v->pitch = angles.x;
        v->yaw = angles.y;
        v->eye[0] = eye.x;
        v->eye[1] = eye.y;
        v->eye[2] = eye.z;
    } else {
        const float angle = 6.28318530718f / 4096.0f;
        v->pitch = (float)(vx_int16)CameraState.pitch * angle;
        v->yaw = (float)(vx_int16)CameraState.yaw * angle;
        v->eye[0] = (float)CameraState.x / 4096.0f;
        v->eye[1] = (float)CameraState.y / 4096.0f;
        v->eye[2] = (float)CameraState.z / 4096.0f;
    }
    v->verticalFov = g_followCamera.GetVerticalFov();
    v->cutsceneFov = CameraState.fov;
    v->cutsceneActive = IsCutsceneActive();
    v->islandState = IsIslandState();
    v->stratTicks = GameTickCount;
    v->map = CurrentLevelMap;
    v->world = CurrentWorld;
    v->subLevel = CurrentSubLevel;
    const SpecfxState *fx = SPECFX_GetState();
    v->playerLightMode = (vx_uint32)fx->lightMode;
    v->playerPresent = PlayerStrat != nullptr;
    if (PlayerStrat)
        for (int i = 0; i < 3; i++)
            v->playerPosition[i] = (float)PlayerStrat->pose.pos[i] / 4096.0f;
    v->playerLightColour[0] = fx->light.red;
    v->playerLightColour[1] = fx->light.green;
    v->playerLightColour[2] = fx->light.blue;
    v->playerLightRadius[0] = (vx_int32)fx->light.nearRadius;
    v->playerLightRadius[1] = (vx_int32)fx->light.farRadius;
    v->gameTime = (double)GameTickCount * GAME_TICK_SECONDS + GetLeftoverTime();
}
static const RenderFeed *render_frame_feed(float t)
{
    return SCENEFEED_Items(StratActiveList, t);
}
static uint32_t render_frame_lights(RenderFeedLight out[RENDER_FEED_MAX_LIGHTS])
{
    return SCENEFEED_Lights(StratActiveList, out);
}

static Strat *camera_player(void) { return PlayerStrat; }
static int player_paused(void) { return PlayerPauseCount; }
static int recentre_anim(void) { return HeroAnimState.recentre; }
static int island_level(void) { return CurrentWorld; }

static vx_uint32 level_tick_count(void)
{
    return LevelTickCount;
}

static int level_style(void)
{
    return CurrentLevelMap ? CurrentLevelMap->style : -1;
}

static void *pad_player(void)
{
    return PlayerStrat;
}

static uint32_t player_flags2(void *player)
{
    return ((Strat *)player)->flags2;
}

static int player_yaw(void *player)
{
    return ((Strat *)player)->pose.angle[1];
}

static int camera_yaw(void)
{
    return CameraState.yaw;
}

static void turn_to_stick(void *player, int factor)
{
    PLAYER_TurnToStick((Strat *)player, factor);
}

static void set_player_anim(void *player, int anim)
{
    stSetAnimation((Strat *)player, anim);
}

void APP_BuildGameLinks(AppGameLinks *links)
{
    *links = AppGameLinks{};
    RendererGameLink &render = links->render;
    render.followCameraFrameUpdate = FollowCameraFrameUpdate;
    render.frameTickCount = frame_tick_count;
    render.clearFrameTickCount = clear_frame_tick_count;
    render.frameTime = frame_time;
    render.leftoverTime = GetLeftoverTime;
    render.specialEffectsRender = SPECFX_Render;
    render.frameView = render_frame_view;
    render.frameFeed = render_frame_feed;
    render.frameLights = render_frame_lights;
    render.blendMatrices = INTERP_BlendMatrices;
    render.renderUI = render_ui;

    /* The high-definition assets: the remaster folders, the level theme, the permanent
     * model sets. */
    HDAssetsGameLink &hd = links->hd;
    hd.path = hd_path;
    hd.levelTheme = hd_level_theme;
    hd.permanentModelSetCount = hd_permanent_count;
    hd.permanentModelSet = hd_permanent_set;

    FilmGameLink &film = links->film;
    film.soundContext = film_sound_context;
    film.displaySize = film_display_size;
    film.mediaPath = film_media_path;
    film.resetListener = film_reset_listener;

    CameraGameLink &camera = links->camera;
    camera.player = camera_player;
    camera.playerPaused = player_paused;
    camera.recentreAnim = recentre_anim;
    camera.islandLevel = island_level;
    camera.gameState = GetGameState;

    PadGameLink &pad = links->pad;
    pad.isDemoState = IsDemoState;
    pad.levelStyle = level_style;
    pad.levelTickCount = level_tick_count;
    pad.player = pad_player;
    pad.playerFlags2 = player_flags2;
    pad.playerYaw = player_yaw;
    pad.cameraYaw = camera_yaw;
    pad.turnToStick = turn_to_stick;
    pad.setPlayerAnim = set_player_anim;
    pad.playerState = &HeroAnimState.current;
    pad.swimStrokeFlag = &HeroAnimState.alternatePending;
    pad.turnToStickFlag = &HeroAnimState.groupA;
    pad.fourWayFlag = &HeroAnimState.groupB;
    /* The hang rule: the entry door's jump tick and the holds on the hero. */
    pad.playerMoveFlag = &PlayerPauseCount;
    pad.playerControl = PlayerControl;

    SaveGameLink &save = links->save;
    save.progress = g_progress.bytes;
    save.world = &CurrentWorld;
    save.subLevel = &CurrentSubLevel;
    save.progressIndex = &CurrentLevelIndex;
    save.lives = &lives;
    save.playerControl = PlayerControl;
    save.codeFlags = EnteredCodeFlags;
    save.levelLabel = GetLevelLabel;
    save.newGame = LEVEL_NewGame;
}

void APP_BuildUILink(UIGameLink *link)
{
    *link = UIGameLink{};
    link->makePath2 = ui_make_path2;
    link->lookupToken = TARQDB_LookupToken;
    link->cameraInvert = camera_invert;
    link->setCameraInvert = set_camera_invert;
    link->setGamePaused = set_game_paused;
    link->requestCutsceneSkip = request_cutscene_skip;
    link->setGameState = SetGameState;
    link->saveGlobalData = save_global_data;
    link->filmNextState = GetFMVNextState;
    link->pauseFilm = PauseFMVPlayback;
    link->resumeFilm = ResumeFMVPlayback;
    link->skipFilm = skip_film;
    link->logoFilmsSeen = logo_films_seen;
    link->islandIndex = island_index;
    link->islandLevelNumber = island_level_number;
    link->setCurrentLevel = set_current_level;
    link->levelProgressWord = level_progress_word;
    link->jigsawPiece = jigsaw_piece;
    link->islandPrev = IslandPrevLevel;
    link->islandNext = IslandNextLevel;
    link->islandPrevTarget = IslandPrevTarget;
    link->islandNextTarget = IslandNextTarget;
    link->progressNotSaved = ProgressNotSaved;
    link->saveProgressIfDue = SaveProgressIfDue;
    link->mapName = map_name;
    link->levelPlayable = LEVEL_IsPlayable;

    link->database = game_database;
    link->uiActionDown = ui_action_down;
    link->uiActionConsume = ui_action_consume;
    link->gameState = GetGameState;
    link->gamePaused = game_paused;
    link->playUISound = play_ui_sound;
    link->cheatsEnabled = cheats_enabled;
    link->hideGameUI = hide_game_ui;
    link->setDebugUIEnabled = set_debug_ui_enabled;
    link->creditsReturnMode = credits_return_mode;
    link->restartWorld = LEVEL_RestartWorld;
    link->setNewGamePending = set_new_game_pending;
    link->startFade = FADE_Start;
    link->setGameSpeed = set_game_speed;
    link->pseudoLocalisation = pseudo_localisation;
    link->languageIndex = language_index;
    link->findTokens = find_tokens;
    link->controlBindings = control_bindings;
    link->optionBlock = ui_option_block;
    link->gameConfig = ui_game_config;
    link->setMusicVolume = AUDIO_SetMusicVolume;
    link->setEffectsVolume = AUDIO_SetEffectsVolume;
    link->setAmbientVolume = AUDIO_SetAmbientVolume;
    link->setWindowMode = OptionsSetWindowMode;
    link->setResolution = OptionsSetResolution;
    link->setDisplayMode = OptionsSetDisplayMode;
    link->setVSync = OptionsSetVSync;
    link->setMSAA = OptionsSetMSAA;
    link->setAO = OptionsSetAO;
    link->setMeshQuality = OptionsSetMeshQuality;
    link->windowDisplay = ui_window_display;
    link->standardWindowSizes = ui_standard_window_sizes;
    link->decodePassword = ui_decode_password;
    link->disableAchievements = ui_disable_achievements;
    link->saveSlot = SAVE_SaveSlot;
    link->loadSlot = ui_load_slot;
}

/* The in-game screen's link: the counters it shows and the game calls it makes. */
static uint32_t secrets_unlocked(void)
{
    return (uint32_t)ProgressGetI32(&g_progress, PROGRESSBLOCK_UNLOCKED);
}
static uint32_t secrets_on(void)
{
    return (uint32_t)ProgressGetI32(&g_progress, PROGRESSBLOCK_ACTIVE);
}
/* The mask goes into the progress block and switches the secret modes' code flags, as
 * the save slot folds them back into the mask. */
static void set_secrets_on(uint32_t mask)
{
    ProgressSetI32(&g_progress, PROGRESSBLOCK_ACTIVE, (vx_int32)mask);
    PROGRESS_SetSecretModes(mask);
}
static int save_current_slot(void) { return SAVE_SaveSlot(g_OptionBlock.currentSlot); }
static int current_level(void) { return g_levelNumber; }
static int level_intro_started(void) { return LevelIntroStarted; }
static int start_held(void) { return g_LogicalKeys[LKEY_START] != 0; }
static int player_pause_count(void) { return PlayerPauseCount; }
static void set_cutscene_skip(int skip) { CutsceneSkipRequested = skip ? 1 : 0; }
static void pause_streams(void) { SOUND_PauseStreams(g_soundContext); }
static void resume_streams(void) { SOUND_ResumeStreams(g_soundContext); }

/* The in-game screen hears the boss hub through its own listener: a relay on the hub's
 * list for each screen listener, and one view per tracker, so that the screen sees the
 * same boss object for the same tracker. The hub's trackers live for the whole program,
 * and so do their views. */
namespace {

class BossView final : public IngameBoss {
public:
    explicit BossView(BossTracker *tracker_) : tracker(tracker_) {}
    int GetBossId() const override { return tracker->GetBossId(); }
    const char *GetName(size_t *length) const override { return tracker->GetName(length); }
    int32_t GetValue() const override { return tracker->GetValue(); }
    int32_t GetMaxValue() const override { return tracker->GetMaxValue(); }

private:
    BossTracker *tracker;
};

IngameBoss *boss_view(BossTracker *tracker)
{
    static std::map<BossTracker *, std::unique_ptr<BossView>> views;
    if (!tracker)
        return nullptr;
    std::unique_ptr<BossView> &view = views[tracker];
    if (!view)
        view = std::make_unique<BossView>(tracker);
    return view.get();
}

class BossRelay final : public BossListener {
public:
    explicit BossRelay(IngameBossListener *listener_) : listener(listener_) {}
    void OnBossStart(BossTracker *tracker, int world, int subLevel) override
    {
        listener->OnBossStart(boss_view(tracker), world, subLevel);
    }
    void OnBossHealthChanged(BossTracker *tracker, vx_uint32 from, vx_uint32 to) override
    {
        listener->OnBossHealthChanged(boss_view(tracker), from, to);
    }
    void OnBossDefeated(BossTracker *tracker) override { listener->OnBossDefeated(boss_view(tracker)); }
    void OnBossChanged(BossTracker *tracker) override { listener->OnBossChanged(boss_view(tracker)); }
    IngameBossListener *const listener;
};

std::vector<std::unique_ptr<BossRelay>> s_bossRelays;

} // namespace

static void add_boss_listener(IngameBossListener *listener)
{
    if (!listener)
        return;
    s_bossRelays.push_back(std::make_unique<BossRelay>(listener));
    BOSS_AddListener(s_bossRelays.back().get());
}
static void remove_boss_listener(IngameBossListener *listener)
{
    for (auto it = s_bossRelays.begin(); it != s_bossRelays.end(); ++it)
        if ((*it)->listener == listener) {
            BOSS_RemoveListener(it->get());
            s_bossRelays.erase(it);
            return;
        }
}

void APP_BuildIngameLink(IngameGameLink *link)
{
    *link = IngameGameLink{};
    link->pickupCount = &crystalCount;
    link->pickupTotal = &crystalTotal;
    link->plimmCount = &plimmCount;
    link->playerLives = &lives;
    link->keyCollected = &hasKey;
    link->littleKeyCollected = &hasKey2;
    link->bonusLetters = &colourCrystals;
    link->jigsawPieces = &PlayerControl[PLAYER_CONTROL_JIGSAW];
    link->debugUnlocked = &g_OptionBlock.debugUnlocked;
    link->secretsUnlocked = secrets_unlocked;
    link->secretsOn = secrets_on;
    link->setSecretsOn = set_secrets_on;
    link->saveCurrentSlot = save_current_slot;
    link->saveGlobalData = SaveGlobalData;
    link->currentLevel = current_level;
    link->levelIntroStarted = level_intro_started;
    link->playerPauseCount = player_pause_count;
    link->startHeld = start_held;
    link->fadeRunning = FADE_IsRunning;
    link->fadeStart = FADE_Start;
    link->setCutsceneSkip = set_cutscene_skip;
    link->tallyIdle = TALLY_IsIdle;
    link->tallyStop = TALLY_Stop;
    link->pushPreFade = RendererPushPreFadeColour;
    link->popPreFade = RendererPopPreFadeColour;
    link->pauseStreams = pause_streams;
    link->resumeStreams = resume_streams;
    link->setGameState = SetGameState;
    link->requestQuit = RequestQuit;
    link->addBossListener = add_boss_listener;
    link->removeBossListener = remove_boss_listener;
}

/* The game's notices to the menus reach the UI root while there is one. */
static void menu_create_screens(void)
{
    if (g_tarqUI)
        g_tarqUI->CreateScreens();
}
static void menu_show_ingame_overlay(void)
{
    if (g_tarqUI)
        g_tarqUI->ShowIngameOverlay();
}
static void menu_panel_init(void)
{
    if (g_tarqUI)
        g_tarqUI->OnPanelInit();
}
static void menu_panel_show(void)
{
    if (g_tarqUI)
        g_tarqUI->OnPanelShow();
}
static void menu_panel_hide(void)
{
    if (g_tarqUI)
        g_tarqUI->OnPanelHide();
}
static void menu_switch_screen(int screen)
{
    if (g_tarqUI)
        g_tarqUI->SwitchScreen(screen);
}
static void menu_tally_start(void)
{
    if (g_tarqUI)
        g_tarqUI->OnTallyStart();
}

void APP_InstallMenuLink(void)
{
    MenuLink link = {};
    link.switchScreen = menu_switch_screen;
    link.createScreens = menu_create_screens;
    link.showIngameOverlay = menu_show_ingame_overlay;
    link.panelInit = menu_panel_init;
    link.panelShow = menu_panel_show;
    link.panelHide = menu_panel_hide;
    link.tallyStart = menu_tally_start;
    MENULINK_Set(&link);
}

void APP_InstallLayerLinks(void)
{
    APP_InstallMenuLink();
    AppGameLinks links;
    APP_BuildGameLinks(&links);
    RendererSetGameLink(&links.render);
    HDAssetsSetGameLink(&links.hd);
    /* The world's loaders link what they load to its high-definition assets. */
    WorldServices services = *WORLD_GetServices();
    services.linkMap = HDAssetsLinkMap;
    services.linkModel = HDAssetsLinkModel;
    services.linkMorph = HDAssetsLinkMorph;
    WORLD_SetServices(&services);
    APP_InstallDebugUILink();
    APP_InstallBonusLink();
    FMV_SetGameLink(&links.film);
    UIGameLink ui;
    APP_BuildUILink(&ui);
    UI_SetGameLink(&ui);
    APP_InstallFrontendLink();
    IngameGameLink ingame;
    APP_BuildIngameLink(&ingame);
    UI_SetIngameLink(&ingame);
    CAMERA_SetGameLink(&links.camera);
}

void APP_SaveInit(void)
{
    SAVE_SetPaths(PLATFORM_GetPath(g_platform, PLATFORM_PATH_SAVE),
                  PLATFORM_GetPath(g_platform, PLATFORM_PATH_CONFIG_INI));
    AppGameLinks links;
    APP_BuildGameLinks(&links);
    SAVE_SetGameLink(&links.save);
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
    /* Through the game's own global save, so that a save file written here (Alt+Enter on
     * a new game's island) counts as the new game's save. */
    SaveGlobalData();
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
    /* A file that is there but cannot be read is kept aside before the next write. */
    struct stat st;
    if (path && !file && lstat(path, &st) == 0)
        g_GameConfig.fileFlags |= CONFIG_FILE_DAMAGED;
}

int APP_SaveConfig(void)
{
    g_GameConfig.logLevel = VxLogLevelGet() & 0xFF;
    if (g_input) {
        for (int i = 0; i < CONFIG_INPUT_KEYS && i < LKEY_COUNT; i++)
            g_GameConfig.inputKeys[i] =
                g_LogicalKeyActions[i] ? (uint32_t)INPUT2_GetActionKey(g_LogicalKeyActions[i], 0) : 0;
    }
    return SAVE_WriteConfig(PLATFORM_GetPath(g_platform, PLATFORM_PATH_CONFIG_INI));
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


int APP_CreateInput(void)
{
    AppGameLinks links;
    APP_BuildGameLinks(&links);
    PAD_SetGameLink(&links.pad);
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
