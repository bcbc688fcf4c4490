/*
 * debugui.h -- the debug overlay: Dear ImGui windows over the finished frame (the
 * "Show/Hide" switch board, "Cheats", "GPU Timings", "Debug", "Temporary Menu"), the
 * safe-area outline, the game-speed factor the main loop applies to every frame time,
 * the F1 (overlay) and F2 (game UI) hide switches, the free camera used while paused,
 * and a list of debug lines the collision code may append to.
 *
 * The main loop offers every SDL event to DebugUIProcessEvent first and scales its frame
 * time by DebugUIScaleFrameTime; the renderer's "Debug UI" step calls DebugUIRender on the
 * post target after the game UI. Every call accepts a null overlay and then does nothing.
 *
 * The overlay never calls into the game by name: what it shows and changes of the game
 * comes through the DebugUIGameLink the game installs at start-up (every entry may be
 * null; a panel row without its entry is left out or shows nothing).
 *
 * Platform services: SDL2 (events, window), Dear ImGui 1.86, the ImGui back end over the
 * GPU kit (imgui_impl_sdl_theforge.h), the render context's current frame.
 */
#pragma once

#include <stdint.h>

#include "vorlex/core/fw/vxtypes.h"

union SDL_Event;
struct SDL_Window;
struct DebugUI;
struct vx_camera;
struct vx_light;

/* Sound groups the audio controls address (the sound module's group bits). */
#define DEBUGUI_GROUP_EFFECTS 1
#define DEBUGUI_GROUP_INTERFACE 2
#define DEBUGUI_GROUP_AMBIENCE 4
#define DEBUGUI_GROUP_STREAMS 8
/* The code flags the "Cheats" panel shows, in the game's order. */
#define DEBUGUI_CODE_FLAGS 6
#define DEBUGUI_CODE_FLAG_INVULNERABLE 0
#define DEBUGUI_CODE_FLAG_ALL_BONUSES 1
#define DEBUGUI_CODE_FLAG_ALL_ISLANDS 2
#define DEBUGUI_CODE_FLAG_INFINITE_LIVES 3
#define DEBUGUI_CODE_FLAG_ALL_KEYS 4
#define DEBUGUI_CODE_FLAG_FREELOOK 5
/* The renderer's per-pass GPU times (milliseconds), in the order GPU Timings reads them. */
#define DEBUGUI_GPU_DEPTH_PREPASS 0
#define DEBUGUI_GPU_SSAO_DEPTH_TO_Z 1
#define DEBUGUI_GPU_SSAO_MINIFY 2
#define DEBUGUI_GPU_SSAO_SAMPLE 3
#define DEBUGUI_GPU_SSAO_BLUR 4
#define DEBUGUI_GPU_MAIN 5
#define DEBUGUI_GPU_RESOLVE 6
#define DEBUGUI_GPU_UI 7
#define DEBUGUI_GPU_PASSES 8
/* The light slots the "Lights" tree walks. */
#define DEBUGUI_LIGHT_SLOTS 48
/* The smallest hither or yon distance the camera controls leave. */
#define DEBUGUI_MIN_CLIP_DISTANCE 0.001f

/* Game states the "Temporary Menu" acts in. */
#define DEBUGUI_STATE_MAIN_MENU 3
#define DEBUGUI_STATE_INTRO 7
#define DEBUGUI_STATE_ISLAND 8
/* The fade the menu's start and intro buttons run. */
#define DEBUGUI_FADE_KIND_MENU 8

/* One debug line: from, to, colour, then four words the drawing functions fill. */
typedef struct DebugLine {
    float from[3];
    float to[3];
    uint32_t colour;
    uint32_t w[4];
} DebugLine;

/* What the overlay reads and changes of the game. */
typedef struct DebugUIGameLink {
    /* Pause, the free-look code flag, the camera-reset binding's state. */
    int (*gamePaused)(void);
    int (*cameraResetDown)(void);
    /* The follow camera's free-look switch. */
    void (*setFreeCamera)(int on);
    /* Logic ticks counted since the panels were last drawn (the follow camera reads it). */
    void (*clearFrameTickCount)(void);

    /* "Cheats": counters and flags the panel edits in place. */
    int32_t *lives;
    int32_t *plimmCount;
    int32_t *crystalCount;
    int32_t *codeFlags; /* DEBUGUI_CODE_FLAGS entries */
    int32_t *hasKey;
    int32_t *hasKey2;
    void (*currentLevel)(int *level, int *subLevel);
    void (*applyCodeFlags)(void);
    /* After a code flag was switched: the game brings play in line (the hero's collision). */
    void (*codeFlagsChanged)(void);
    void (*playUISound)(const char *name, int volume);
    void (*warpToLevel)(int level, int subLevel, int flag);
    /* Music and group volumes. */
    float (*musicVolume)(void);
    void (*setMusicVolume)(float volume);
    float (*groupVolume)(int group);
    void (*setGroupVolume)(int group, float volume);
    int (*playingTrack)(void);
    void (*rewindMusic)(void);
    void (*playMusicTrack)(int track, int mode);
    void (*stopMusic)(void);
    /* Version and source revision texts; dirty when built from modified sources. */
    const char *version;
    const char *revision;
    int dirty;

    /* "GPU Timings": the last frame's per-pass times in milliseconds. */
    void (*gpuTimes)(float ms[DEBUGUI_GPU_PASSES]);

    /* "Debug": legacy camera position (12 fractional bits), the scene camera. */
    int32_t *(*cameraPosition)(void);
    struct vx_camera *(*sceneCamera)(void);
    /* The hero's position (12 fractional bits) and its three 12-bit angles; null without
     * a hero. */
    int32_t *(*heroPosition)(void);
    void (*heroAngles)(int32_t angles[3]);
    /* Stick axes as floats (LX, LY, RX, RY), their magnitude and angle (16.16), the
     * rotate-left, rotate-right, forwards, backwards bindings. */
    void (*padAxes)(float axes[4]);
    void (*padMagnitudes)(int32_t magAng[4]);
    void (*padDirections)(float lrud[4]);
    int32_t *padType;
    /* The text lookup's pseudo-localisation flag (a byte) and the reload of every UI
     * document that a change of it needs. */
    vx_uint8 *localeDebug;
    void (*reloadUI)(void);
    /* The light actor in a slot: its light and position; 0 for an empty slot. */
    int (*lightActor)(int slot, struct vx_light **light, float **position);

    /* "Temporary Menu". */
    int (*gameState)(void);
    int (*prevGameState)(void);
    void (*setGameState)(int state);
    void (*startFade)(int kind);
    void (*requestQuit)(void);
    void (*islandPrevLevel)(void);
    void (*islandNextLevel)(void);
    void (*restartLevel)(void);
    int (*musicMode)(void);
    void (*setMusicMode)(int mode);
    /* The option setters take the 0 .. 16 steps of the option block. */
    void (*setMusicSteps)(int steps);
    void (*setAmbientSteps)(int steps);
    void (*setEffectsSteps)(int steps);
    int (*lightingComplexity)(void);
    void (*setLightingComplexity)(int n);
    int (*mapInterpolation)(void);
    void (*setMapInterpolation)(int on);
    int (*mipInterpolation)(void);
    void (*setMipInterpolation)(int on);
    /* "Graphics Options": the renderer's model (1 high definition), texture, lighting (1
     * high definition) and retro-shader modes. */
    int (*modelMode)(void);
    void (*setModelMode)(int mode);
    int (*textureMode)(void);
    void (*setTextureMode)(int mode);
    int (*lightingMode)(void);
    void (*setLightingMode)(int mode);
    int (*retroShader)(void);
    void (*setRetroShader)(int shader);
} DebugUIGameLink;

/* Installs the game link (copied); null removes it. */
void DebugUISetGameLink(const DebugUIGameLink *link);
/* The link in force (empty when none is installed). */
const DebugUIGameLink &DebugUIGetGameLink(void);

/* Process-wide switches (bytes): overlay hidden (F1), game UI hidden (F2), the master
 * switch every window needs (the configuration's EnableCheats), the panels, the
 * overlays, the free camera and the tick switch. */
extern vx_uint8 g_debugOverlayHidden;
extern vx_uint8 g_debugGameUIHidden;
extern vx_uint8 g_debugUIEnabled;
extern vx_uint8 g_debugShowCheats;
extern vx_uint8 g_debugShowDebug;
extern vx_uint8 g_debugShowTemp;
extern vx_uint8 g_debugShowGpuTimings;
extern vx_uint8 g_debugShowOther;
extern vx_uint8 g_debugShowSafeAreas;
extern vx_uint8 g_debugShowCollisions;
extern vx_uint8 g_debugUIFreeCamera;
extern int32_t g_debugTick;

/* The overlay for window, or null when one exists already or ImGui or its back end
 * cannot start. */
struct DebugUI *DebugUICreate(struct SDL_Window *window);
/* Shuts the back end down and frees the overlay; null does nothing. */
void DebugUIDestroy(struct DebugUI *ui);
/* The overlay that exists, or null. */
struct DebugUI *DebugUIGet(void);
/* Stores the game-speed factor. */
void DebugUISetTimeScale(struct DebugUI *ui, float factor);
/* Multiplies *frameTime by the overlay's game-speed factor. */
void DebugUIScaleFrameTime(struct DebugUI *ui, float *frameTime);
/* Forwards the event; reports whether ImGui wants the keyboard in both flags (left as
 * the caller set them without an overlay). */
void DebugUIProcessEvent(struct DebugUI *ui, const union SDL_Event *event, int *wantsMouse, int *wantsKeyboard);
/* The per-frame step: builds the panels and records them into the current command
 * list, whose colour target is bound. */
void DebugPanelsDraw(struct DebugUI *ui);
/* The renderer's "Debug UI" step: binds the render context's post target, draws the
 * panels of the overlay that exists, unbinds. */
void DebugUIRender(void);
/* The "Graphics Options" controls (inside a window being built). */
void DebugRenderPanelDraw(void);

/* The overlay's level select, sub-level select and music track. */
void DebugUIGetSelection(const struct DebugUI *ui, int *level, int *subLevel, int *musicTrack);
/* A new "Level##Cheats" value: the sub-level starts again at 0. */
void DebugUISelectLevel(struct DebugUI *ui, int level);
void DebugUISelectSubLevel(struct DebugUI *ui, int subLevel);
void DebugUISelectMusicTrack(struct DebugUI *ui, int track);

/* Buttons and checkboxes whose effect waits until the frame's ImGui work is done. */
#define DEBUGUI_ACTION_BREAK 0x01u       /* "Break to Debugger" */
#define DEBUGUI_ACTION_CODE_FLAGS 0x02u  /* a code-flag checkbox changed */
#define DEBUGUI_ACTION_WARP 0x04u        /* "Go" */
#define DEBUGUI_ACTION_MUSIC_PREV 0x08u  /* "Prev" */
#define DEBUGUI_ACTION_MUSIC_STOP 0x10u  /* "Stop" */
#define DEBUGUI_ACTION_MUSIC_PLAY 0x20u  /* "Play" */
#define DEBUGUI_ACTION_MUSIC_NEXT 0x40u  /* "Next" */
/* Remembers actions for the end of the frame; runs the remembered ones (in the order of
 * the bits above) and forgets them. */
void DebugUIQueueActions(struct DebugUI *ui, uint32_t actions);
void DebugUIRunDeferredActions(struct DebugUI *ui);

/* Hither and yon as the camera controls leave them: a value not above 0 becomes
 * DEBUGUI_MIN_CLIP_DISTANCE. */
void DebugUIClampHitherYon(float hitherYon[2]);
/* The "GPU Timings" rows from the eight pass times: depth pre-pass, SSAO (sum of its four
 * steps), its four steps, main geometry, resolve, UI, total. */
#define DEBUGUI_GPU_ROWS 10
void DebugUIGpuTimingRows(const float ms[DEBUGUI_GPU_PASSES], float rows[DEBUGUI_GPU_ROWS]);
/* Names of the game states the "Temporary Menu" shows; "?" for one without a name. */
const char *DebugUIStateName(int state);

/* Debug lines, appended only while an overlay exists and is not hidden; the list is
 * emptied at the end of every drawn frame and when the overlay goes. */
void DebugDrawLine(const float from[3], const float to[3], uint32_t colour, uint32_t a, uint32_t b, uint32_t c);
void DebugDrawCross(const float centre[3], float halfSize, uint32_t colour, uint32_t a, uint32_t b, uint32_t c);
void DebugDrawAABB(const float minCorner[3], const float maxCorner[3], uint32_t colour);
void DebugDrawBox(const float position[3], const float extents[3], const float transform[16], uint32_t colour);
void DebugDrawTriangle(const float a[3], const float b[3], const float c[3], uint32_t colour);
/* The lines added since the list was last emptied. */
int DebugLineCount(void);
const DebugLine *DebugLines(void);
/* With the "Collisions" switch on, each drawn frame shows its lines over the scene: a
 * line's colour is ImGui's packed form (alpha in the top byte, red in the low one) and
 * its third word, 1 to 8, its width in pixels (else 1). DebugUIProjectLine places a
 * line on the display: through the frame's view-projection (column-major), clipped at
 * the near plane, into the viewport (x, y, width, height) of the render size, which
 * fills the display (a retro display's low-resolution image does). False when the whole
 * line lies behind the camera. */
#define DEBUGUI_LINE_MAX_WIDTH 8u
bool DebugUIProjectLine(const float viewProjection[16], const int32_t viewport[4], float renderWidth,
                        float renderHeight, float displayWidth, float displayHeight, const float from[3],
                        const float to[3], float a[2], float b[2]);

/* Puts every switch and the link back to their program-start state (tests). */
void DebugUIReset(void);
