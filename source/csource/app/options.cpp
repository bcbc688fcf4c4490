/*
 * options.cpp -- display, graphics and material-quality options.
 */
#include "source/csource/app/options.h"

#include <SDL.h>
#include <math.h>
#include <string.h>

#include "render/renderer.h"
#include "source/csource/app/config.h"
#include "source/csource/app/gameinput.h"
#include "source/csource/app/save.h"
#include "source/csource/app/tarqmain.h"
#include "source/csource/strat/gameplay.h"
#include "source/csource/world/material.h"
#include "source/csource/world/prelight.h"
#include "source/csource/world/scene.h"
#include "vorlex/core/pixelmap/vxpixelmap.h"

MaterialQuality g_materialQuality = {3, 1, 1, 1};

/* ---- SDL's display and window ---- */

static int sdl_current(int display, SDL_DisplayMode *mode) { return SDL_GetCurrentDisplayMode(display, mode); }
static int sdl_desktop(int display, SDL_DisplayMode *mode) { return SDL_GetDesktopDisplayMode(display, mode); }
static int sdl_count(int display) { return SDL_GetNumDisplayModes(display); }
static int sdl_mode(int display, int index, SDL_DisplayMode *mode) { return SDL_GetDisplayMode(display, index, mode); }

static int sdl_window_display(void)
{
    int d = g_window ? SDL_GetWindowDisplayIndex(g_window) : 0;
    return d < 0 ? 0 : d;
}

static int sdl_fullscreen(int fullscreen)
{
    return g_window ? SDL_SetWindowFullscreen(g_window, fullscreen ? SDL_WINDOW_FULLSCREEN : 0) : 0;
}

static void sdl_set_size(int w, int h)
{
    if (g_window)
        SDL_SetWindowSize(g_window, w, h);
}

static void sdl_get_size(int *w, int *h)
{
    *w = *h = 0;
    if (g_window)
        SDL_GetWindowSize(g_window, w, h);
}

static int sdl_display_mode(const SDL_DisplayMode *mode)
{
    return g_window ? SDL_SetWindowDisplayMode(g_window, mode) : 0;
}

static void sdl_bordered(int bordered)
{
    if (g_window)
        SDL_SetWindowBordered(g_window, bordered ? SDL_TRUE : SDL_FALSE);
}

static void sdl_resizable(int resizable)
{
    if (g_window)
        SDL_SetWindowResizable(g_window, resizable ? SDL_TRUE : SDL_FALSE);
}

static void sdl_centre(void)
{
    if (g_window)
        SDL_SetWindowPosition(g_window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

/* The top-left corner of the window's display: where a fullscreen window belongs. Set
 * while the window is not fullscreen, as SDL moves a fullscreen window only through a
 * window manager, and an X server without one leaves it where it was. */
static void sdl_to_display_origin(void)
{
    SDL_Rect bounds;
    if (g_window && SDL_GetDisplayBounds(sdl_window_display(), &bounds) == 0)
        SDL_SetWindowPosition(g_window, bounds.x, bounds.y);
}

static void sdl_cursor(int show)
{
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

static vx_uint32 sdl_window_id(void)
{
    return g_window ? SDL_GetWindowID(g_window) : 0;
}

static const OptionsDisplay sdl_display = {sdl_current,        sdl_desktop,    sdl_count,     sdl_mode,
                                           sdl_window_display, sdl_fullscreen, sdl_set_size,  sdl_get_size,
                                           sdl_display_mode,   sdl_bordered,   sdl_resizable, sdl_centre,
                                           sdl_to_display_origin, sdl_cursor,  sdl_window_id};
static OptionsDisplay s_display = sdl_display;

void OPTIONS_SetDisplay(const OptionsDisplay *display)
{
    s_display = display ? *display : sdl_display;
}

void OPTIONS_Reset(void)
{
    s_display = sdl_display;
    g_materialQuality = MaterialQuality{3, 1, 1, 1};
}

/* ---- Display ---- */

void OptionsPushSizeEvent(void)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_WINDOWEVENT;
    e.window.timestamp = SDL_GetTicks();
    e.window.windowID = s_display.windowId();
    e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    s_display.getSize(&e.window.data1, &e.window.data2);
    SDL_PushEvent(&e);
}

int OptionsAreDisplaySettingsSupported(void)
{
    const GameConfig *c = &g_GameConfig;
    int display = s_display.windowDisplay();
    if (c->windowMode == OPTIONS_WINDOWED || c->windowMode == OPTIONS_BORDERLESS) {
        SDL_DisplayMode current;
        if (s_display.currentMode(display, &current) != 0) {
            SDL_LogError(SDL_LOG_CATEGORY_ERROR, "OptionsAreDisplaySettingsSupported: Unable to find default display mode.");
            return 0;
        }
        if (c->windowMode == OPTIONS_WINDOWED)
            return c->windowedX > 0 && c->windowedY > 0 && current.w >= c->windowedX && current.h >= c->windowedY;
        return c->windowedX == current.w && c->windowedY == current.h;
    }
    for (int i = s_display.modeCount(display) - 1; i >= 0; i--) {
        SDL_DisplayMode m;
        if (s_display.mode(display, i, &m) != 0) {
            SDL_LogError(SDL_LOG_CATEGORY_ERROR, "OptionsAreDisplaySettingsSupported: SDL reporting invalid display mode.");
            continue;
        }
        if (m.w == c->fullscreenX && m.h == c->fullscreenY && m.refresh_rate == g_OptionBlock.refreshRate)
            return 1;
    }
    return 0;
}

/* One side of a size without the other (0: never set, or a value that was not used) is
 * no size, and is replaced with the rest: the side the player set is named, so that its
 * value does not vanish unsaid. False when neither side or both were set. */
static bool sayHalfSize(const char *xKey, int x, const char *yKey, int y, int usedX, int usedY)
{
    if ((x > 0) == (y > 0))
        return false;
    SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "%s=%d is not used without %s: %dx%d is used.", x > 0 ? xKey : yKey,
                x > 0 ? x : y, x > 0 ? yKey : xKey, usedX, usedY);
    return true;
}

void OptionsAutoConfigureDisplay(void)
{
    GameConfig *c = &g_GameConfig;
    if (c->forceOverrideResolution)
        return;
    SDL_DisplayMode current;
    if (s_display.currentMode(s_display.windowDisplay(), &current) != 0) {
        SDL_LogError(SDL_LOG_CATEGORY_ERROR, "OptionsAutoConfigureDisplay: Unable to find default display mode.");
        return;
    }
    if (OptionsAreDisplaySettingsSupported())
        return;
    /* What the player's files held is replaced: said, so that a setting that does not
     * stay is never a mystery. A size never set (0, as at the first start) is only a
     * choice made. */
    if (c->windowMode == OPTIONS_BORDERLESS) {
        if (c->windowedX > 0 && c->windowedY > 0)
            SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "Borderless %dx%d is not the display's size: %dx%d is used.",
                        c->windowedX, c->windowedY, current.w, current.h);
        else
            sayHalfSize("WindowedX", c->windowedX, "WindowedY", c->windowedY, current.w, current.h);
        c->windowedX = current.w;
        c->windowedY = current.h;
        c->defaultWindowIsBorderless = 1;
    } else if (c->windowMode == OPTIONS_FULLSCREEN) {
        if (c->fullscreenX > 0 && c->fullscreenY > 0)
            SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION,
                        "Fullscreen %dx%d at %d Hz is not a mode of the display: %dx%d at %d Hz is used.",
                        c->fullscreenX, c->fullscreenY, (int)g_OptionBlock.refreshRate, current.w, current.h,
                        current.refresh_rate);
        else if (!sayHalfSize("FullscreenX", c->fullscreenX, "FullscreenY", c->fullscreenY, current.w, current.h))
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "No fullscreen size is set: the display's %dx%d at %d Hz is used.",
                        current.w, current.h, current.refresh_rate);
        c->fullscreenX = current.w;
        c->fullscreenY = current.h;
        g_OptionBlock.refreshRate = (uint16_t)current.refresh_rate;
    } else {
        const int wasX = c->windowedX, wasY = c->windowedY;
        c->windowedX = current.w;
        c->windowedY = current.h;
        c->defaultWindowIsBorderless = 0;
        /* The largest default size strictly inside the display: from the smallest up,
         * each that fits is taken, stopping at the first that does not. */
        const std::vector<SDL_DisplayMode> &sizes = GetDefaultDisplayModes();
        for (size_t i = sizes.size(); i-- > 0;) {
            if (sizes[i].w >= current.w || sizes[i].h >= current.h)
                break;
            c->windowedX = sizes[i].w;
            c->windowedY = sizes[i].h;
        }
        if (wasX > 0 && wasY > 0)
            SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "The window %dx%d does not fit the display (%dx%d): %dx%d is used.",
                        wasX, wasY, current.w, current.h, c->windowedX, c->windowedY);
        else
            sayHalfSize("WindowedX", wasX, "WindowedY", wasY, c->windowedX, c->windowedY);
    }
}

void OptionsSetWindowMode(int mode)
{
    GameConfig *c = &g_GameConfig;
    if (mode == OPTIONS_BORDERLESS) {
        s_display.setFullscreen(0);
        /* Borderless: a frameless window the size of display 0's desktop, centred. */
        s_display.setBordered(0);
        SDL_DisplayMode desktop;
        if (s_display.desktopMode(0, &desktop) == 0)
            s_display.setSize(desktop.w, desktop.h);
        c->defaultWindowIsBorderless = 1;
    } else if (mode == OPTIONS_FULLSCREEN) {
        /* The window is given the fullscreen size before it goes fullscreen: where nothing
         * resizes a fullscreen window (an X server without a window manager) it keeps the
         * size it had, and a window of 640x360 would show a frame laid out for another. */
        if (c->fullscreenX > 0 && c->fullscreenY > 0)
            s_display.setSize(c->fullscreenX, c->fullscreenY);
        /* Likewise its place: a window left at its windowed corner would show the frame's
         * top-left part from there, the rest off the screen. */
        s_display.toDisplayOrigin();
        s_display.setFullscreen(1);
    } else {
        s_display.setFullscreen(0);
        s_display.setBordered(1);
        c->defaultWindowIsBorderless = 0;
    }
    s_display.showCursor(c->cheatsEnabled != 0);
    s_display.setResizable(0);
    if (mode != OPTIONS_FULLSCREEN)
        s_display.centre();
    c->windowMode = mode;
    OptionsPushSizeEvent();
}

void OptionsSetResolution(int width, int height)
{
    GameConfig *c = &g_GameConfig;
    if (c->windowMode == OPTIONS_FULLSCREEN) {
        c->fullscreenX = width;
        c->fullscreenY = height;
    } else {
        c->windowedX = width;
        c->windowedY = height;
    }
    s_display.setSize(width, height);
    /* A window of a new size is centred for that size, not left at the old one's corner. */
    if (c->windowMode != OPTIONS_FULLSCREEN)
        s_display.centre();
}

void OptionsSetRefreshRate(int rate)
{
    GameConfig *c = &g_GameConfig;
    if (c->windowMode != OPTIONS_FULLSCREEN)
        return;
    g_OptionBlock.refreshRate = (uint16_t)rate;
    int display = s_display.windowDisplay();
    for (int i = s_display.modeCount(display) - 1; i >= 0; i--) {
        SDL_DisplayMode m;
        if (s_display.mode(display, i, &m) != 0)
            continue;
        if (m.w == c->fullscreenX && m.h == c->fullscreenY && m.refresh_rate == rate) {
            if (s_display.setDisplayMode(&m) != 0)
                SDL_LogError(SDL_LOG_CATEGORY_ERROR, "%s", SDL_GetError());
            return;
        }
    }
}

void OptionsSetDisplayMode(const SDL_DisplayMode *mode)
{
    GameConfig *c = &g_GameConfig;
    if (!mode || c->windowMode == OPTIONS_BORDERLESS)
        return;
    SDL_DisplayMode m = *mode;
    int w, h;
    if (c->windowMode == OPTIONS_FULLSCREEN) {
        c->fullscreenX = m.w;
        c->fullscreenY = m.h;
        g_OptionBlock.refreshRate = (uint16_t)m.refresh_rate;
        w = c->fullscreenX;
        h = c->fullscreenY;
        /* A fullscreen window of another size is resized out of fullscreen, as going
         * fullscreen does: only a window manager resizes a fullscreen window. */
        int shownW, shownH;
        s_display.getSize(&shownW, &shownH);
        if (shownW != w || shownH != h) {
            s_display.setFullscreen(0);
            s_display.setSize(w, h);
            s_display.toDisplayOrigin();
            if (s_display.setDisplayMode(&m) != 0)
                SDL_LogError(SDL_LOG_CATEGORY_ERROR, "%s", SDL_GetError());
            s_display.setFullscreen(1);
            return;
        }
    } else {
        c->windowedX = m.w;
        c->windowedY = m.h;
        SDL_DisplayMode current;
        if (s_display.currentMode(s_display.windowDisplay(), &current) == 0)
            m.refresh_rate = current.refresh_rate;
        else
            SDL_LogError(SDL_LOG_CATEGORY_ERROR, "OptionsAutoConfigureDisplay: Unable to find default display mode.");
        w = c->windowedX;
        h = c->windowedY;
    }
    if (s_display.setDisplayMode(&m) != 0)
        SDL_LogError(SDL_LOG_CATEGORY_ERROR, "%s", SDL_GetError());
    s_display.setSize(w, h);
    if (c->windowMode != OPTIONS_FULLSCREEN)
        s_display.centre();
}

void OptionsSetVSync(int value)
{
    g_OptionBlock.vsync = (uint8_t)value;
    OptionsPushSizeEvent();
}

void OptionsSetMSAA(int count)
{
    if (!(count == 1 || (count >= 0 && count <= 16 && count % 2 == 0))) {
        SDL_LogError(SDL_LOG_CATEGORY_ERROR, "OptionsSetMSAA: Invalid MSAA value.");
        return;
    }
    g_OptionBlock.msaaSamples = (uint8_t)count;
    OptionsPushSizeEvent();
}

void OptionsSetAO(int mode)
{
    if (mode < 0 || mode > 2) {
        SDL_LogError(SDL_LOG_CATEGORY_ERROR, "OptionsSetAO: Invalid AO value.");
        return;
    }
    g_OptionBlock.aoLevel = (uint8_t)mode;
    RendererSetAOMode(mode);
    OptionsPushSizeEvent();
}

void OptionsApplyStoredDisplayModes(void)
{
    int display = g_OptionBlock.displayMode;
    RendererSetAOMode(g_OptionBlock.aoLevel);
    RendererSetLightingMode(g_OptionBlock.lightingMode);
    RendererSetRetroShader(display == 1 || display == 2 ? display : 0);
}

void OptionsSetMeshQuality(int quality)
{
    if (quality != 0 && quality != 1) {
        SDL_LogError(SDL_LOG_CATEGORY_ERROR, "OptionsSetMeshQuality: Invalid mesh quality.");
        return;
    }
    g_OptionBlock.meshQuality = (uint8_t)quality;
}

static vx_uint32 update_map(vx_pixelmap *map, void *arg)
{
    (void)arg;
    VxMapUpdate(map, 4095);
    return 0;
}

void OptionsUpdateAspect(int width, int height)
{
    if (CameraActor && CameraActor->type_data && width > 0 && height > 0) {
        vx_camera *c = (vx_camera *)CameraActor->type_data;
        c->aspect = (float)width / (float)height;
        double half = c->field_of_view * 3.14159265358979323846 / 65536.0;
        PANEL_SetExtents((float)(tan(half) * c->hither_z * c->aspect));
    }
    if (v1db.active)
        VxMapEnum(NULL, update_map, NULL);
}

/* ---- Material quality ---- */

static void store_material_quality(void)
{
    g_GameConfig.lightingComplexity = g_materialQuality.lightingComplexity;
    g_GameConfig.mapInterpolation = g_materialQuality.mapInterpolation;
    g_GameConfig.mipInterpolation = g_materialQuality.mipInterpolation;
    g_GameConfig.texelCentreMapping = g_materialQuality.texelCentreMapping;
}

void OPTIONS_LoadMaterialQuality(void)
{
    g_materialQuality.lightingComplexity = g_GameConfig.lightingComplexity;
    g_materialQuality.mapInterpolation = g_GameConfig.mapInterpolation;
    g_materialQuality.mipInterpolation = g_GameConfig.mipInterpolation;
    g_materialQuality.texelCentreMapping = g_GameConfig.texelCentreMapping;
}

int GetLightingComplexity(void)
{
    return g_materialQuality.lightingComplexity;
}

void SetLightingComplexity(int n)
{
    g_materialQuality.lightingComplexity = n < 1 ? 1 : n > 3 ? 3 : n;
    store_material_quality();
}

void OptionsSetLightingComplexity(int n)
{
    SetLightingComplexity(n);
    const LevelMap *map = SCENE_Map();
    if (map) {
        SCENE_CreateLights(map);
        RendererSetLevelAmbient(map);
        PRELIGHT_Level(map);
    }
    ApplyMaterialQualityAll();
}

void OptionsSetMapInterpolation(int flag)
{
    g_materialQuality.mapInterpolation = flag & 0xFF;
    store_material_quality();
    ApplyMaterialQualityAll();
}

void OptionsSetMipInterpolation(int flag)
{
    g_materialQuality.mipInterpolation = flag & 0xFF;
    store_material_quality();
    ApplyMaterialQualityAll();
}

void ApplyMaterialQuality(vx_material *material)
{
    if (!material)
        return;
    const MaterialUser *user = (const MaterialUser *)material->user;
    vx_uint32 base = user ? user->flags : material->flags;
    vx_uint32 flags = base & ~(VX_MATF_MAP_INTERPOLATION | VX_MATF_MIP_INTERPOLATION);
    if (g_materialQuality.mapInterpolation)
        flags |= VX_MATF_MAP_INTERPOLATION;
    if (g_materialQuality.mipInterpolation)
        flags |= VX_MATF_MIP_INTERPOLATION;
    int complexity = g_materialQuality.lightingComplexity;
    /* A blended material keeps its own lighting. */
    if (!(user && (user->game & MATERIAL_GAME_BLENDED))) {
        const vx_pixelmap *map = material->colour_map;
        bool transsub = map && map->identifier && strcmp(map->identifier, "transsub") == 0;
        if (complexity == 3 && (base & VX_MATF_PRELIT)) {
            flags = (flags | VX_MATF_LIGHT) & ~VX_MATF_PRELIT;
        } else if (SceneDarkLevel && !transsub) {
            flags = (flags | VX_MATF_LIGHT) & ~VX_MATF_PRELIT;
        } else if (complexity <= 1) {
            if (flags & VX_MATF_PRELIT)
                flags &= ~(VX_MATF_LIGHT | VX_MATF_PRELIT);
        } else if (complexity == 2) {
            if (flags & VX_MATF_PRELIT)
                flags &= ~VX_MATF_LIGHT;
        }
    }
    material->flags = flags;
    VxMaterialUpdate(material, 0x7FFF);
}

static vx_uint32 apply_one(vx_material *material, void *arg)
{
    (void)arg;
    ApplyMaterialQuality(material);
    return 0;
}

void ApplyMaterialQualityAll(void)
{
    if (v1db.active)
        VxMaterialEnum(NULL, apply_one, NULL);
}
