/*
 * options.h -- the display, graphics and material-quality options: the setters that
 * the option screens, the debug panel and the main loop call.
 *
 * The setters keep the window, the GameConfig (config.ini) and the option block of the
 * save file consistent. They never rebuild the swap chain themselves: those that need
 * a new one push a synthetic window size-changed event (the window's id and current
 * size) that the main loop's resize handles. Invalid arguments are logged as SDL error
 * lines and ignored.
 *
 * The material-quality settings (lighting complexity 1..3, map and mip interpolation,
 * texel-centre mapping) are live here, copied from GameConfig at start-up and back into
 * it whenever one changes; every registered material is re-flagged from its base flags
 * whenever one changes, and each new material when it is registered.
 *
 * Window modes: 0 windowed, 1 fullscreen, 2 borderless (a frameless window over the
 * whole desktop of display 0).
 *
 * Main thread only.
 *
 * Platform services, all in one place: the display and the window, through an
 * OptionsDisplay table (SDL's own by default; tests install one with mode tables of
 * their own), SDL's event queue (the size-changed event), the renderer (ambient
 * occlusion, level ambient), the scene (camera aspect, lights, prelighting), the
 * heads-up panel's extents, the Vorlex material and map registries, the levelled log.
 */
#pragma once

#include <SDL.h>
#include <stdint.h>

#include "vorlex/core/v1db/vxv1db.h"

/* Window modes (GameConfig WindowMode). */
#define OPTIONS_WINDOWED 0
#define OPTIONS_FULLSCREEN 1
#define OPTIONS_BORDERLESS 2

/* What the options ask of the display and the window. Display calls return 0, or a
 * negative value when the mode cannot be read; window calls act on the game window. */
typedef struct OptionsDisplay {
    int (*currentMode)(int display, SDL_DisplayMode *mode);
    int (*desktopMode)(int display, SDL_DisplayMode *mode);
    int (*modeCount)(int display);
    int (*mode)(int display, int index, SDL_DisplayMode *mode);
    int (*windowDisplay)(void); /* the display of the window (0 without one) */
    int (*setFullscreen)(int fullscreen);
    void (*setSize)(int width, int height);
    void (*getSize)(int *width, int *height);
    int (*setDisplayMode)(const SDL_DisplayMode *mode);
    void (*setBordered)(int bordered);
    void (*setResizable)(int resizable);
    void (*centre)(void);
    void (*toDisplayOrigin)(void); /* the window's corner to its display's */
    void (*showCursor)(int show);
    vx_uint32 (*windowId)(void);
} OptionsDisplay;

/* Installs a display table (copied); null puts SDL's back (acting on g_window). */
void OPTIONS_SetDisplay(const OptionsDisplay *display);

/* ---- Display ---- */

/* Whether the configured mode fits the display of the window. */
int OptionsAreDisplaySettingsSupported(void);
/* Chooses a size the display can show when the configured one does not fit, with a
 * line saying what the stored settings held and what is used instead. */
void OptionsAutoConfigureDisplay(void);
/* Fullscreen gives the window the configured fullscreen size and its display's top-left
 * corner first, so the window has the size and place shown even where nothing resizes or
 * moves a fullscreen window (no window manager); the other modes centre the window. */
void OptionsSetWindowMode(int mode);
/* Outside fullscreen the window is centred for its new size. */
void OptionsSetResolution(int width, int height);
void OptionsSetRefreshRate(int rate);
/* In fullscreen, a mode of another size than the window's is set out of fullscreen, the
 * window resized to it and put at its display's corner, and fullscreen entered again;
 * outside fullscreen the window is centred for the mode's size. */
void OptionsSetDisplayMode(const SDL_DisplayMode *mode);
void OptionsSetVSync(int value);
void OptionsSetMSAA(int count);
void OptionsSetAO(int mode);
void OptionsSetMeshQuality(int quality);
/* The stored ambient-occlusion level, lighting mode and display mode (1 CRT, 2 VGA, any
 * other value off) handed to the renderer, so a start shows what the player chose. */
void OptionsApplyStoredDisplayModes(void);
/* After start-up and every resize: the camera's aspect, the panel's extents. */
void OptionsUpdateAspect(int width, int height);
/* Pushes the synthetic size-changed event of the window. */
void OptionsPushSizeEvent(void);

/* ---- Material quality ---- */

typedef struct MaterialQuality {
    int32_t lightingComplexity; /* 1..3 */
    int32_t mapInterpolation;   /* 0, 1 */
    int32_t mipInterpolation;   /* 0, 1 */
    int32_t texelCentreMapping; /* 0, 1 */
} MaterialQuality;

/* The live settings. */
extern MaterialQuality g_materialQuality;
/* Copies the settings from GameConfig (start-up, after config.ini). */
void OPTIONS_LoadMaterialQuality(void);
int GetLightingComplexity(void);
/* Clamps to 1..3 and stores. */
void SetLightingComplexity(int n);

void OptionsSetLightingComplexity(int n);
void OptionsSetMapInterpolation(int flag);
void OptionsSetMipInterpolation(int flag);
/* Re-flags material from its base flags by the settings (and the dark-level effect). */
void ApplyMaterialQuality(vx_material *material);
void ApplyMaterialQualityAll(void);

/* Back to the defaults, SDL's display table (tests). */
void OPTIONS_Reset(void);
