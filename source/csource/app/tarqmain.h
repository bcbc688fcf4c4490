/*
 * tarqmain.h -- the game's main function: start-up in a fixed order, the main loop
 * (clamped frame time, event routing, the frame driver, rendering, the fade-gated state
 * switch) and shutdown in the reverse order.
 *
 * SDL_main returns the process exit code: 0 after a normal quit, 1 when start-up fails
 * before the window exists (with its message in output.log and an error box), 0 when
 * the window cannot be created.
 *
 * Command line: "-map NAME" as the only two arguments starts play in that map; NAME
 * must be a bare file name (no folder separator, no ".."), anything else is refused
 * with a log line.
 *
 * Environment, for automated runs: TARQ_QUIT_AFTER_FRAMES=N pushes a quit event after
 * N frames of the main loop (a normal quit, exit code 0), not counting the frames that
 * wait for the asset preload thread.
 *
 * Platform services: SDL (window, events, timer, message boxes), the X11 window
 * handle through SDL's window-manager info.
 */
#pragma once

#include "render/renderer.h"
#include "vorlex/core/fw/vxtypes.h"

struct SDL_Window;
struct DebugUI;
struct vx_pixelmap;
union SDL_Event;
class TarqUI;

/* Process-wide values of the main function. */
extern struct SDL_Window *g_window;
extern NativeWindowHandle g_nativeWindow;
extern TarqUI *g_tarqUI;
extern struct DebugUI *g_debugUI;
/* The screen pixelmap (follows the window's size, origin at its centre) and the back
 * pixelmap of the splash screen and the fades; null outside the main loop. */
extern struct vx_pixelmap *ScreenPixelmap;
extern struct vx_pixelmap *BackPixelmap;
/* Unclamped and clamped time of the last pass (seconds). */
extern float g_rawFrameTime;
extern float g_frameTime;
/* Passes of the main loop so far. */
extern vx_uint32 g_frameCounter;
/* Joystick instance id of the controller whose input reaches the input context; -1 none. */
extern vx_int32 g_activeController;

/* Destroys the UI root and the debug overlay if they exist and clears the values above,
 * as at program start; the window and the pixelmaps are only forgotten (the shutdown
 * and the Vorlex library's end release them). */
void MAIN_Reset(void);

/* The longest frame time the game takes from one pass (1/15 s). */
#define MAX_FRAME_TIME 0.06666667f

/* The frame time the game takes from a pass that took raw seconds. */
float ClampFrameTime(float raw);

extern "C" int SDL_main(int argc, char *argv[]);

/* Routes one event as the main loop does (debug overlay first, then the input context
 * and the UI by the event's kind); 0 when the event ends the loop. */
int MainLoopHandleEvent(const union SDL_Event *event);

/* Pushes an SDL quit event; the loop ends when it reaches it. */
void RequestQuit(void);
/* Milliseconds since SDL started. */
vx_uint32 GetTimeMs(void);
/* The windowed width is below 480 (the small title picture). */
int IsLowResolutionWindow(void);
/* Writes config.ini with the live settings; 0, or -1 when it could not be written. */
int SaveConfigFile(void);
/* Adds the controller mappings of gamecontrollerdb.txt in the game folder. */
void LoadGamepadMappings(void);
/* Fills handle from the window: X11 display and window where the window is on X11. */
void GetNativeWindowHandle(struct SDL_Window *window, NativeWindowHandle *handle);
