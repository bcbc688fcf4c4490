/*
 * tarqmain.cpp -- the game's main function: start-up, main loop, shutdown.
 */
#include "source/csource/app/tarqmain.h"
#include "source/csource/app/virtualpad.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "audio/sound.h"
#include "render/debugui.h"
#include "render/hdassets.h"
#include "source/csource/app/appwiring.h"
#include "source/csource/app/config.h"
#include "source/csource/app/eventqueue.h"
#include "source/csource/app/options.h"
#include "source/csource/app/gameinput.h"
#include "source/csource/app/gameproc.h"
#include "source/csource/sound/gamesound.h"
#include "source/csource/app/gamestate.h"
#include "source/csource/world/worldcalls.h"
#include "source/csource/world/material.h"
#include "source/csource/app/platformlayer.h"
#include "source/csource/app/save.h"
#include "source/csource/app/scriptrun.h"
#include "source/csource/app/tarqlog.h"
#include "source/csource/app/wadfile.h"
#include "formats/worldservices.h"
#include "ui/tarqui.h"
#include "video/fmv.h"
#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxfile.h"
#include "vorlex/core/fw/vxfw.h"
#include "vorlex/core/fw/vxres.h"
#include "vorlex/core/pixelmap/vxpixelmap.h"
#include "vorlex/core/v1db/vxv1db.h"
#include "source/csource/app/worldwiring.h"

SDL_Window *g_window;
NativeWindowHandle g_nativeWindow;
TarqUI *g_tarqUI;
DebugUI *g_debugUI;
vx_pixelmap *ScreenPixelmap;
vx_pixelmap *BackPixelmap;
float g_rawFrameTime;
float g_frameTime;
vx_uint32 g_frameCounter;
vx_int32 g_activeController = -1;

static const char *const window_title = "Tarq! - Mirewood";

void MAIN_Reset(void)
{
    if (g_tarqUI)
        DestroyTarqUI(g_tarqUI);
    g_tarqUI = NULL;
    if (g_debugUI)
        DebugUIDestroy(g_debugUI);
    g_debugUI = NULL;
    g_window = NULL;
    g_nativeWindow = NativeWindowHandle{};
    ScreenPixelmap = BackPixelmap = NULL;
    g_rawFrameTime = g_frameTime = 0.0f;
    g_frameCounter = 0;
    g_activeController = -1;
}

void RequestQuit(void)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_QUIT;
    e.quit.timestamp = SDL_GetTicks();
    SDL_PushEvent(&e);
}

float ClampFrameTime(float raw)
{
    return raw < MAX_FRAME_TIME ? raw : MAX_FRAME_TIME;
}

vx_uint32 GetTimeMs(void)
{
    return SDL_GetTicks();
}

int IsLowResolutionWindow(void)
{
    return g_GameConfig.windowedX < 480;
}

int SaveConfigFile(void)
{
    return APP_SaveConfig();
}

void LoadGamepadMappings(void)
{
    const char *path = PLATFORM_GetPath(g_platform, PLATFORM_PATH_GAMECONTROLLERDB);
    vx_filesystem *previous = VxFilesystemSet(NULL);
    size_t size = 0;
    void *data = path ? VxFileLoad(NULL, path, &size) : NULL;
    if (data) {
        SDL_RWops *rw = SDL_RWFromConstMem(data, (int)size);
        int added = SDL_GameControllerAddMappingsFromRW(rw, 1);
        if (added < 0)
            VxLogWarning("TARQ", "Failed to load gamepad mappings: %s", SDL_GetError());
        else
            VxLogInfo("TARQ", "Loaded %d gamepad mappings...", added);
        VxResFree(data);
        VxFilesystemSet(previous);
    } else {
        VxFilesystemSet(previous);
        VxLogWarning("TARQ", "Unable to load gamepad mappings from %s.", path ? path : "(none)");
    }
}

void GetNativeWindowHandle(SDL_Window *window, NativeWindowHandle *handle)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    /* A window made without Vulkan (a video driver that offers none, such as offscreen)
     * has no native handle to give: the renderer draws offscreen, as planned. */
    if (window && !(SDL_GetWindowFlags(window) & SDL_WINDOW_VULKAN)) {
        SDL_zerop(handle);
        VxLogDebug("SDL", "No native window handle on the %s video driver: the renderer draws offscreen.",
                   SDL_GetCurrentVideoDriver());
        return;
    }
    if (!SDL_GetWindowWMInfo(window, &info)) {
        VxLogError("SDL", "Error getting native window handle: %s", SDL_GetError());
        return;
    }
    SDL_zerop(handle);
    switch (info.subsystem) {
#if defined(SDL_VIDEO_DRIVER_X11)
    case SDL_SYSWM_X11:
        handle->kind = NATIVE_WINDOW_X11;
        handle->x11Display = info.info.x11.display;
        handle->x11Window = (uint64_t)info.info.x11.window;
        handle->sdlWindow = window;
        break;
#endif
    default: VxLogError("FORGE", "Error getting native window handle: Unsupported subsystem."); break;
    }
}

/* ---- window modes: 0 windowed, 1 fullscreen, 2 borderless ---- */

/* Alt+Return: windowed or borderless to fullscreen at the configured size and rate;
 * fullscreen back to borderless when that was the window's kind, else to windowed at a
 * size the display can show. */
static void cycle_window_mode(void)
{
    GameConfig *c = &g_GameConfig;
    if (c->windowMode == OPTIONS_WINDOWED || c->windowMode == OPTIONS_BORDERLESS) {
        OptionsSetWindowMode(OPTIONS_FULLSCREEN);
        SDL_DisplayMode mode;
        SDL_zero(mode);
        mode.w = c->fullscreenX;
        mode.h = c->fullscreenY;
        mode.refresh_rate = g_OptionBlock.refreshRate;
        OptionsSetDisplayMode(&mode);
    } else if (c->defaultWindowIsBorderless) {
        OptionsSetWindowMode(OPTIONS_BORDERLESS);
    } else {
        OptionsSetWindowMode(OPTIONS_WINDOWED);
        OptionsAutoConfigureDisplay();
        OptionsSetResolution(c->windowedX, c->windowedY);
    }
    APP_SaveGlobalData();
}

static void handle_resize(int w, int h)
{
    GameConfig *c = &g_GameConfig;
    RendererSwapChainState chain = RendererGetSwapChainState();
    if (!ScreenPixelmap || w <= 0 || h <= 0)
        return;
    int vsync = g_OptionBlock.vsync != 0;
    if (w == chain.width && h == chain.height && vsync == chain.vsync && g_OptionBlock.msaaSamples == chain.sampleCount &&
        !RendererAOSettingChanged())
        return;
    if (c->windowMode == 1) {
        c->fullscreenX = w;
        c->fullscreenY = h;
    } else {
        c->windowedX = w;
        c->windowedY = h;
    }
    GetNativeWindowHandle(g_window, &g_nativeWindow);
    RendererSetWindowHandle(&g_nativeWindow);
    RendererResize(w, h, g_OptionBlock.msaaSamples, vsync);
    ScreenPixelmap->origin_x = (vx_int16)(ScreenPixelmap->width / 2);
    ScreenPixelmap->origin_y = (vx_int16)(ScreenPixelmap->height / 2);
    SDL_SetWindowPosition(g_window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    OptionsUpdateAspect(w, h);
}

/* ---- events ---- */

static void to_input_and_ui(const SDL_Event &e)
{
    APP_InputHandleEvent(&e);
    if (g_tarqUI)
        g_tarqUI->OnSDLEvent(e);
}

static void to_ui(const SDL_Event &e)
{
    if (g_tarqUI)
        g_tarqUI->OnSDLEvent(e);
}

/* Routes one event; false when the loop must end. */
static bool route_event(const SDL_Event &e)
{
    int wants_mouse = 0, wants_keyboard = 0;
    DebugUIProcessEvent(g_debugUI, &e, &wants_mouse, &wants_keyboard);
    switch (e.type) {
    case SDL_QUIT: return false;
    case SDL_WINDOWEVENT:
        if (ScreenPixelmap && VxPixelmapHandleWindowEvent(ScreenPixelmap, (void *)&e) != 0) {
            VxLogError("APP", "Error handling window event");
            return false;
        }
        switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED: handle_resize(e.window.data1, e.window.data2); break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (!g_GameConfig.keepVolumeOnFocus)
                SOUND_SetMasterVolume(g_soundContext, 0.0f);
            break;
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            if (!g_GameConfig.keepVolumeOnFocus)
                SOUND_SetMasterVolume(g_soundContext, 1.0f);
            break;
        default: break;
        }
        to_ui(e);
        return true;
    case SDL_KEYDOWN:
        if (e.key.state == SDL_PRESSED && !e.key.repeat && (e.key.keysym.mod & KMOD_ALT) &&
            e.key.keysym.scancode == SDL_SCANCODE_RETURN) {
            cycle_window_mode();
            to_ui(e);
            return true;
        }
        if (e.key.keysym.sym == SDLK_SEMICOLON)
            SCENE_SetOverlayLinked(!SCENE_IsOverlayLinked());
        [[fallthrough]]; /* then as a key release */
    case SDL_KEYUP:
    case SDL_TEXTEDITING:
    case SDL_TEXTINPUT:
    case SDL_KEYMAPCHANGED:
        if (wants_keyboard)
            to_ui(e);
        else
            to_input_and_ui(e);
        return true;
    case SDL_CONTROLLERAXISMOTION:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        SDL_JoystickID id = e.type == SDL_CONTROLLERAXISMOTION ? e.caxis.which : e.cbutton.which;
        if (id == g_activeController)
            to_input_and_ui(e);
        else
            to_ui(e);
        return true;
    }
    case SDL_CONTROLLERDEVICEADDED:
        if (e.cdevice.which == 0)
            g_activeController = SDL_JoystickGetDeviceInstanceID(0);
        to_input_and_ui(e);
        return true;
    case SDL_CONTROLLERDEVICEREMOVED:
        if (SDL_NumJoysticks() == 0)
            g_activeController = -1;
        else if (e.cdevice.which == g_activeController)
            g_activeController = SDL_JoystickGetDeviceInstanceID(0);
        to_input_and_ui(e);
        return true;
    default: to_ui(e); return true;
    }
}

int MainLoopHandleEvent(const SDL_Event *event)
{
    return event ? route_event(*event) : 1;
}

/* ---- shutdown and start-up failures ---- */

/* Stops what the start-up started, each part only where it was, so that every way out (a
 * failed start's too) takes this one order, in which no thread outlives what it reads:
 * the film kit's decoding worker goes with the film kit; the renderer's preload thread
 * and the kit's loader thread, which build paths from the platform layer's strings, load
 * through the kit's file system and log through the library, go with the renderer, before
 * those; the crash-report sender, which logs through SDL's log, goes before SDL_Quit takes
 * that down. The sound thread has gone with AUDIO_Shutdown, the driver warm-up's with
 * RendererInit or a failure box. */
static void shutdown_started(void)
{
    APP_ShutdownAchievements();
    APP_SaveShutdown();
    APP_CloseDatabase();
    FMV_StopPlayer();
    RendererShutdown();
    PLATFORM_Shutdown(g_platform);
    g_platform = NULL;
    VxEnd();
    CRASHREPORT_Shutdown();
    SDL_Quit();
}

/* A failed start: its box, then what was started is stopped; returns the exit code. */
static int fail_start(const char *title, const char *text, int code)
{
    PLATFORM_FatalError(NULL, title, text);
    shutdown_started();
    return code;
}

/* The same for a failure after the database opened: the title and text are the
 * database's. */
static int fail_start_from_database(const char *token, int code)
{
    char title[64];
    const char *t = APP_DatabaseText("TarqMes");
    if (!t || SDL_strcmp(t, "TarqMes") == 0)
        t = "Message from Tarq! Mirewood";
    SDL_strlcpy(title, t, sizeof title);
    const char *text = APP_DatabaseText(token);
    return fail_start(title, text ? text : token, code);
}

static bool driver_offers_vulkan(void)
{
    const char *driver = SDL_GetCurrentVideoDriver();
    return driver && (SDL_strcmp(driver, "x11") == 0 || SDL_strcmp(driver, "wayland") == 0);
}

/* Whether the state is one where the player acts: past the logo films, the loading and
 * the intro. */
static bool startup_over(int state)
{
    return state != GS_MIN && state != GS_FMV && state != GS_LOADING && state != GS_INTRO;
}

static vx_uint32 quit_after_frames(void)
{
    const char *text = getenv("TARQ_QUIT_AFTER_FRAMES");
    if (!text || !*text)
        return 0;
    long n = strtol(text, NULL, 10);
    return n > 0 ? (vx_uint32)n : 0;
}

/* Where the main loop's time went, summed over the run, for the benchmark that reads the
 * log: the logic ticks (with the draw list's build and the menus' update), the frame's
 * recording (culling, constants, UI, submission, presentation), the part of that spent
 * blocked on the driver, and the whole frame. */
struct FrameTimes {
    Uint64 tick, render, frame;
    double driverWait;
    vx_uint32 frames;
};

static void log_frame_times(const FrameTimes *t, Uint64 frequency)
{
    if (t->frames == 0 || t->frame == 0)
        return;
    double per = 1000.0 / (double)frequency / (double)t->frames;
    /* The renderer's share of the recording: where the CPU time not spent waiting went. */
    const RendererCpuParts parts = RendererGetCpuParts();
    const double partPer = 1000.0 / (double)t->frames;
    VxLogInfo("TARQ",
              "Frame CPU parts over %u frames: set-up %.3f ms, scene %.3f ms, recording %.3f ms, menus %.3f ms, "
              "submission %.3f ms.",
              t->frames, parts.setup * partPer, parts.scene * partPer, parts.record * partPer, parts.ui * partPer,
              parts.submit * partPer);
    /* The same by the main thread's own processor time: on a machine whose cores the
     * driver's threads fill, the clock above also counts the waits for a core. */
    const RendererCpuParts own = RendererGetThreadCpuParts();
    VxLogInfo("TARQ",
              "Frame CPU parts by the main thread's processor time over %u frames: set-up %.3f ms, scene %.3f ms, "
              "recording %.3f ms, menus %.3f ms, submission %.3f ms (sum %.3f ms).",
              t->frames, own.setup * partPer, own.scene * partPer, own.record * partPer, own.ui * partPer,
              own.submit * partPer, (own.setup + own.scene + own.record + own.ui + own.submit) * partPer);
    VxLogInfo("TARQ",
              "Frame times over %u frames: tick %.3f ms, render %.3f ms (driver wait %.3f ms), whole frame %.3f ms "
              "(%.1f frames/s).",
              t->frames, (double)t->tick * per, (double)t->render * per,
              t->driverWait * 1000.0 / (double)t->frames, (double)t->frame * per,
              (double)t->frames * (double)frequency / (double)t->frame);
}

/* An automated run's fixed frame time (seconds): TARQ_FIXED_FRAME_TIME makes every pass
 * step the game by the same time, so that frame N of a run shows the same moment on any
 * machine (the render smoke run and its goldens); 0 without it. */
static float fixed_frame_time(void)
{
    const char *text = getenv("TARQ_FIXED_FRAME_TIME");
    float t = text && *text ? strtof(text, NULL) : 0.0f;
    return t > 0.0f && t <= 1.0f ? t : 0.0f;
}

/* The graphics modes an automated run asks for, TARQ_RENDER_MODES=model,texture,lighting
 * or model,texture,lighting,occlusion,display (as the renderer's setters and the option
 * block take them: occlusion 0 off, 1 half, 2 full resolution; display 0 plain, 1 CRT,
 * 2 VGA), set as the custom graphics preset; a malformed value is logged and ignored. */
static void apply_render_modes(void)
{
    const char *text = getenv("TARQ_RENDER_MODES");
    if (!text || !*text)
        return;
    int model = 0, texture = 0, lighting = 0, occlusion = g_OptionBlock.aoLevel, display = g_OptionBlock.displayMode;
    char extra = 0;
    const int read = sscanf(text, "%d,%d,%d,%d,%d%c", &model, &texture, &lighting, &occlusion, &display, &extra);
    if ((read != 3 && read != 5) || model < 0 || model > 1 || texture < 0 || texture > 2 || lighting < 0 ||
        lighting > 1 || occlusion < 0 || occlusion > 2 || display < 0 || display > 2) {
        VxLogWarning("TARQ",
                     "TARQ_RENDER_MODES=\"%s\" is not model,texture,lighting[,occlusion,display]; the modes stay.",
                     text);
        return;
    }
    g_OptionBlock.aoLevel = (uint8_t)occlusion;
    g_OptionBlock.displayMode = (uint8_t)display;
    RendererSetAOMode(occlusion);
    RendererSetRetroShader(display);
    /* As a player's custom mix: the graphics options read the live option block whenever
     * they are made or entered, and hand the renderer what it holds. */
    g_OptionBlock.renderMode = 2;
    g_OptionBlock.modelMode = (uint8_t)model;
    g_OptionBlock.textureMode = (uint8_t)texture;
    g_OptionBlock.lightingMode = (uint8_t)lighting;
    RendererSetModelMode(model);
    RendererSetTextureMode(texture);
    RendererSetLightingMode(lighting);
}

/* The v-sync an automated run asks for, TARQ_VSYNC=0 or 1, in the live option block
 * before the swap chain is built (the frame-rate figures are taken without it); any other
 * value is logged and ignored. */
static void apply_vsync_override(void)
{
    const char *text = getenv("TARQ_VSYNC");
    if (!text || !*text)
        return;
    if (strcmp(text, "0") != 0 && strcmp(text, "1") != 0) {
        VxLogWarning("TARQ", "TARQ_VSYNC=\"%s\" is not 0 or 1; v-sync stays as stored.", text);
        return;
    }
    g_OptionBlock.vsync = (uint8_t)(text[0] - '0');
}

/* Where the start-up's time goes: each step's end, in seconds after the process started,
 * at the log's most detailed level. */
static void startup_step(const char *step)
{
    VxLogDebug("TARQ", "Start-up: %s done %.3f s after the start.", step, LOG_SecondsSinceStart());
}

extern "C" int SDL_main(int argc, char *argv[])
{
    SDL_SetMainReady();

    /* 1-3: the log, crash reporting, the library's services. */
    LOG_Begin();
    CRASHREPORT_Init();
    VxDiagHandlerSet(&AppDiagHandler);
    VxAllocatorSet(NULL);
    VxLogLevelSet(5);
    SDL_LogSetAllPriority(SDL_LOG_PRIORITY_VERBOSE);
    /* The library logs in a category of its own, which SDL would drop below critical. */
    SDL_LogSetPriority(VX_LOG_SDL_CATEGORY, SDL_LOG_PRIORITY_VERBOSE);

    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return fail_start("ERROR", "SDL Init failure", 1);
    /* The Vulkan drivers load while the settings, the database and the window are made;
     * not before the video start: without a session bus its D-Bus set-up forks a helper,
     * and a child forked while the warm-up thread allocates can hang on an allocator lock
     * it inherited (the sanitizers' allocator is not fork-safe), taking the start with it.
     * RendererInit ends the warm-up, and so does a failure box before it (a box may fork
     * a helper too): every way out passes one of the two, so no exit tears the drivers
     * down under its thread. */
    RendererBeginDriverWarmUp();

    VxBegin();
    g_platform = PLATFORM_Init();
    if (!g_platform)
        return fail_start("ERROR", "Error initialising platform.", 1);
    /* The world loaders take their arenas and archives from the platform layer; the
     * renderer and the film player reach the game through its links. */
    WORLD_UsePlatform();
    APP_InstallLayerLinks();
    APP_SaveInit();
    FMV_StartPlayer(1, VideoLogOutput);
    /* Until the player can act, the option block and settings are written once, at the
     * end (start-up asks for each several times over). */
    SAVE_HoldWrites();
    APP_LoadGlobalData();

    /* 10-12: settings, log level, database. */
    APP_LoadConfig();
    OPTIONS_LoadMaterialQuality();
    VxLogLevelSet(g_GameConfig.logLevel);
    if (!APP_OpenDatabase(PLATFORM_GetPath(g_platform, PLATFORM_PATH_DB)))
        return fail_start("ERROR", "Error loading game database.", 1);
    APP_InitAchievements();
    startup_step("platform, settings and database");

    SDL_SetHint("SDL_WINDOWS_DPI_AWARENESS", "permonitorv2");
    SDL_SetHint("SDL_WINDOWS_DPI_SCALING", "0");
    if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0)
        return fail_start_from_database("CantInitSDL", 1);
    SDL_LogSetPriority(VX_LOG_SDL_CATEGORY, SDL_LOG_PRIORITY_VERBOSE);
    VIRTUALPAD_Begin(); /* only when a test names its FIFO */
    OptionsAutoConfigureDisplay();
    if (g_OptionBlock.msaaSamples == 0)
        g_OptionBlock.msaaSamples = 2;
    APP_SaveGlobalData();
    SDL_SetHint("SDL_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR", "0");
    startup_step("SDL subsystems");

    /* 18: the window, once more at 640 by 480 if the configured size fails. */
    int width = g_GameConfig.windowMode == 1 ? g_GameConfig.fullscreenX : g_GameConfig.windowedX;
    int height = g_GameConfig.windowMode == 1 ? g_GameConfig.fullscreenY : g_GameConfig.windowedY;
    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | (driver_offers_vulkan() ? SDL_WINDOW_VULKAN : 0);
    g_window = SDL_CreateWindow(window_title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!g_window) {
        width = 640;
        height = 480;
        g_window = SDL_CreateWindow(window_title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    }
    if (!g_window) {
        VxLogError("SDL", "Unable to create the window: %s", SDL_GetError());
        return fail_start_from_database("CantMakeWindow", 0);
    }
    VxLogInfo("TARQ", "Window %dx%d on the %s video driver.", width, height, SDL_GetCurrentVideoDriver());
    startup_step("window");

    /* 19-21: the renderer on the native window, with the WAD tables installed. */
    vx_filesystem *previous = VxFilesystemSet(&WadFilesystem);
    GetNativeWindowHandle(g_window, &g_nativeWindow);
    /* Before the renderer starts, so its occlusion targets are built for the stored level
     * without a rebuild. */
    OptionsApplyStoredDisplayModes();
    apply_vsync_override();
    /* The driver's compiled pipelines are kept beside the settings for the next start. */
    const char *conf_dir = PLATFORM_GetPath(g_platform, PLATFORM_PATH_CONFDIR);
    std::string pipeline_cache = conf_dir && *conf_dir ? std::string(conf_dir) + "/pipeline.cache" : std::string();
    RendererSetPipelineCachePath(pipeline_cache.c_str());
    if (!RendererInit(&g_nativeWindow, width, height, 2, g_OptionBlock.msaaSamples, g_OptionBlock.vsync != 0)) {
        /* No Vulkan device or surface: said in the log (by the renderer) and in a box,
         * then what was started is shut down. */
        VxFilesystemSet(previous);
        PLATFORM_FatalError(g_window, "ERROR", "Error initialising the renderer: no usable Vulkan device.");
        SDL_DestroyWindow(g_window);
        g_window = NULL;
        shutdown_started();
        return 1;
    }
    RendererSetModelMode(1);
    if (g_hdAssets)
        g_hdAssets->meshQuality = g_OptionBlock.meshQuality;
    startup_step("renderer");
    VxFilesystemSet(previous);

    ScreenPixelmap = VxPixelmapAllocate(VX_PMT_RGBA_8888, 2, 2, NULL, 0);
    BackPixelmap = VxPixelmapAllocate(VX_PMT_RGBA_8888, 2, 2, NULL, 0);
    SDL_SetWindowMinimumSize(g_window, 320, 200);
    PLATFORM_SetWindowIcon(g_platform, g_window);
    LoadGamepadMappings();
    APP_CreateInput();
    startup_step("input");
    g_debugUI = DebugUICreate(g_window);
    startup_step("debug overlay");
    /* The overlay's windows need the configuration's EnableCheats. */
    g_debugUIEnabled = g_GameConfig.cheatsEnabled ? 1 : 0;
    previous = VxFilesystemSet(&WadFilesystem);
    g_tarqUI = CreateTarqUI(g_window);
    VxFilesystemSet(previous);
    OptionsSetWindowMode(g_GameConfig.windowMode);
    OptionsSetRefreshRate(g_OptionBlock.refreshRate);
    startup_step("UI and window mode");
    MATERIAL_RegisterBlendTables();

    AUDIO_Init();
    AUDIO_SetMusicMode(g_OptionBlock.musicMode);
    AUDIO_SetEffectsVolume(g_OptionBlock.effectsVolume);
    AUDIO_SetMusicVolume(g_OptionBlock.musicVolume);
    AUDIO_SetAmbientVolume(g_OptionBlock.ambienceVolume);
    startup_step("audio");
    SaveConfigFile();
    g_tarqUI->PostInit();
    startup_step("UI documents");
    GameInit();

    if (argc == 3 && SDL_strcmp(argv[1], "-map") == 0)
        StartNamedMap(argv[2], 0);
    /* A test's scripted run, when one is named. */
    SCRIPTRUN_Load();
    /* After the screens: the graphics options hand the renderer the stored preset when
     * they are made, and an automated run's modes must win over it. */
    apply_render_modes();
    OptionsUpdateAspect(ScreenPixelmap->width, ScreenPixelmap->height);
    startup_step("game");

    Uint64 frequency = SDL_GetPerformanceFrequency();
    Uint64 previous_counter = SDL_GetPerformanceCounter();
    float accumulator = 0.0f;
    SCENE_SetOverlayLinked(0);
    vx_uint32 quit_after = quit_after_frames();
    vx_uint32 counted_frames = 0;
    FrameTimes times = {};
    const float fixed_time = fixed_frame_time();

    /* The main loop. */
    bool running = true;
    while (running) {
        Uint64 now = SDL_GetPerformanceCounter();
        g_rawFrameTime = (float)((double)(now - previous_counter) / (double)frequency);
        if (fixed_time > 0.0f)
            g_rawFrameTime = fixed_time;
        g_frameTime = ClampFrameTime(g_rawFrameTime);
        DebugUIScaleFrameTime(g_debugUI, &g_frameTime);
        accumulator += g_frameTime;

        VIRTUALPAD_Poll();
        SDL_Event e;
        while (EVENTQUEUE_Next(&e)) {
            if (!route_event(e)) {
                running = false;
                break;
            }
        }
        if (!running)
            break;

        APP_InputUpdate();
        FMV_UpdatePlayer(g_rawFrameTime);
        Uint64 tick_start = SDL_GetPerformanceCounter();
        const float before_ticks = accumulator;
        GameFrame(1, g_frameTime, &accumulator);
        if (g_frameCounter == 0)
            startup_step("first frame's logic");
        EVENTQUEUE_EndFrame(accumulator < before_ticks);
        Uint64 render_start = SDL_GetPerformanceCounter();
        double wait_start = RendererDriverWaitSeconds();
        if (IsCutsceneActive())
            SCENE_RenderCutsceneFrame();
        else
            SCENE_RenderFrame();
        Uint64 render_end = SDL_GetPerformanceCounter();
        if (g_frameCounter == 0)
            VxLogInfo("TARQ", "First frame presented %.3f s after the start.", LOG_SecondsSinceStart());
        times.tick += render_start - tick_start;
        times.render += render_end - render_start;
        times.driverWait += RendererDriverWaitSeconds() - wait_start;
        times.frame += render_end - now;
        times.frames++;
        UpdateGameState();
        /* The files are not written while the game starts; a write that fails then is said
         * once more for what it means (each failure has named its file already). */
        if (SAVE_WritesHeld() && startup_over(GetGameState()) && SAVE_ReleaseWrites() != 0)
            VxLogError("TARQ", "The settings chosen at start-up could not be saved: they are used for this run only.");
        SCRIPTRUN_Frame();
        g_frameCounter++;
        previous_counter = now;
        /* Loading frames do not count: how many there are depends on the machine (the
         * preload thread may finish at any point of a frame), and an automated run means
         * N frames past the load. */
        if (GetGameState() != GS_LOADING)
            counted_frames++;
        if (quit_after && counted_frames == quit_after)
            RequestQuit();
    }

    /* Shutdown, in order. */
    VxLogInfo("TARQ", "Shutting down after %u frames.", g_frameCounter);
    /* A preload still running stops first, after the asset in hand: the quit does not wait
     * for the level, and nothing the shutdown takes down is read by that thread any more. */
    HDAssetsStopPreload();
    log_frame_times(&times, frequency);
    if (g_tarqUI)
        g_tarqUI->DiscardUnkeptDisplayChange();
    const int held = SAVE_ReleaseWrites();
    if (SaveConfigFile() != 0 || held != 0)
        VxLogError("TARQ", "The settings could not be saved at exit: the next start reads them as last saved.");
    /* The disk may take now what it refused during play. */
    SaveProgressAtQuit();
    DestroyTarqUI(g_tarqUI);
    g_tarqUI = NULL;
    DebugUIDestroy(g_debugUI);
    g_debugUI = NULL;
    if (BackPixelmap)
        VxPixelmapFree(BackPixelmap);
    if (ScreenPixelmap)
        VxPixelmapFree(ScreenPixelmap);
    BackPixelmap = ScreenPixelmap = NULL;
    /* A film still playing lets go of its sound before the sound module goes. */
    FMV_Reset();
    AUDIO_Shutdown();
    VIRTUALPAD_End();
    APP_DestroyInput();
    shutdown_started();
    g_window = NULL;
    return 0;
}
