/*
 * debugwiring.cpp -- the debug overlay's link into the game: what its panels show and
 * change of the play state, the sound module, the options and the cameras.
 */
#include "source/csource/app/appwiring.h"

#include <string.h>

#include "audio/sound.h"
#include "render/debugui.h"
#include "render/renderer.h"
#include "source/csource/app/config.h"
#include "source/csource/app/gameinput.h"
#include "source/csource/app/gameproc.h"
#include "source/csource/app/gamestate.h"
#include "source/csource/app/options.h"
#include "source/csource/app/platformlayer.h"
#include "source/csource/app/tarqdb.h"
#include "source/csource/app/tarqmain.h"
#include "source/csource/sound/gamesound.h"
#include "source/csource/strat/progress.h"
#include "source/csource/strat/strat.h"
#include "source/csource/strat/stratglobals.h"
#include "source/csource/world/camera.h"
#include "source/csource/world/followcamera.h"
#include "source/csource/world/interp.h"
#include "source/csource/world/level.h"
#include "source/csource/world/levelstate.h"
#include "source/csource/world/scene.h"
#include "source/csource/world/worldcalls.h"
#include "ui/tarqui.h"

/* The build's version text; the source revision is not recorded in the build. */
#define DEBUGUI_VERSION_TEXT "1.0"
#define DEBUGUI_REVISION_TEXT "unknown"

static int game_paused(void) { return GamePaused; }
static int camera_reset_down(void) { return g_LogicalKeys[LKEY_CAMERA_RESET] != 0; }
static void set_free_camera(int on) { g_debugFreeCamera = on ? 1 : 0; }
static void clear_frame_tick_count(void) { FrameTickCount = 0; }
static void current_level(int *level, int *sub_level)
{
    *level = CurrentWorld;
    *sub_level = CurrentSubLevel;
}
static void play_ui_sound(const char *name, int volume)
{
    int slot = strcmp(name, "START") == 0      ? g_audioSlotStart
               : strcmp(name, "SELECT") == 0   ? g_audioSlotSelect
               : strcmp(name, "BON_BEEP") == 0 ? g_audioSlotBonBeep
                                               : -1;
    if (slot >= 0)
        AUDIO_PlayUI(slot, volume, 0);
}
static float music_volume(void) { return SOUND_GetMusicVolume(g_soundContext); }
static void set_music_volume(float v) { SOUND_SetMusicVolume(g_soundContext, v); }
static float group_volume(int group) { return SOUND_GetGroupVolume(g_soundContext, group); }
static void set_group_volume(int group, float v) { SOUND_SetGroupVolume(g_soundContext, group, v); }
static int playing_track(void) { return SOUND_GetPlayingFileTrack(g_soundContext); }
static void rewind_music(void) { SOUND_RewindMusicCache(g_soundContext); }
static void play_music_track(int track, int mode) { SOUND_PlayMusicTrack(g_soundContext, track, mode); }
static void stop_music(void) { SOUND_StopMusic(g_soundContext); }
static vx_int32 *camera_position(void) { return &CameraState.x; }
static vx_camera *scene_camera(void)
{
    return CameraActor ? (vx_camera *)CameraActor->type_data : NULL;
}
static vx_int32 *hero_position(void) { return PlayerStrat ? PlayerStrat->pose.pos : NULL; }
static void hero_angles(int32_t angles[3])
{
    for (int i = 0; i < 3; i++)
        angles[i] = PlayerStrat ? PlayerStrat->pose.angle[i] : 0;
}
static void pad_axes(float axes[4])
{
    axes[0] = g_LogicalAxes[LAXIS_LX];
    axes[1] = g_LogicalAxes[LAXIS_LY];
    axes[2] = g_LogicalAxes[LAXIS_RX];
    axes[3] = g_LogicalAxes[LAXIS_RY];
}
static void pad_magnitudes(int32_t mag_ang[4])
{
    mag_ang[0] = g_LeftStickMagnitude;
    mag_ang[1] = g_LeftStickAngle;
    mag_ang[2] = g_RightStickMagnitude;
    mag_ang[3] = g_RightStickAngle;
}
static void pad_directions(float lrud[4])
{
    lrud[0] = (float)g_LogicalKeys[LKEY_ROTATE_LEFT];
    lrud[1] = (float)g_LogicalKeys[LKEY_ROTATE_RIGHT];
    lrud[2] = (float)g_LogicalKeys[LKEY_MOVE_FORWARDS];
    lrud[3] = (float)g_LogicalKeys[LKEY_MOVE_BACKWARDS];
}
static int light_actor(int slot, vx_light **light, float **position)
{
    if (slot < 0 || slot >= SCENE_LIGHT_SLOTS || !SceneLights[slot] || !SceneLights[slot]->type_data)
        return 0;
    *light = (vx_light *)SceneLights[slot]->type_data;
    *position = SceneLights[slot]->t.t.mat.m[3]; /* the translation row */
    return 1;
}
static void set_music_steps(int steps) { AUDIO_SetMusicVolume(steps); }
static void set_ambient_steps(int steps) { AUDIO_SetAmbientVolume(steps); }
static void set_effects_steps(int steps) { AUDIO_SetEffectsVolume(steps); }
static void reload_ui(void)
{
    if (g_tarqUI)
        g_tarqUI->Reload();
}
static int map_interpolation(void) { return g_materialQuality.mapInterpolation; }
static int mip_interpolation(void) { return g_materialQuality.mipInterpolation; }

/* The interpolation nodes' moves as the overlay's debug lines, while its "Collisions"
 * switch is on: kept for 30 frames, as wide as the node asks (2 for a jump). */
#define DEBUG_INTERP_LINE_FRAMES 30
static void interp_debug_line(const InterpVec3 *from, const InterpVec3 *to, vx_uint32 colour, float width)
{
    if (!g_debugShowCollisions)
        return;
    const float a[3] = {from->x, from->y, from->z}, b[3] = {to->x, to->y, to->z};
    DebugDrawLine(a, b, colour, DEBUG_INTERP_LINE_FRAMES, (uint32_t)width, 0);
}

/* The overlay's boxes edit the game's code flags in place: each label names the flag that
 * play reads. */
static_assert(DEBUGUI_CODE_FLAGS == CODE_FLAG_COUNT && DEBUGUI_CODE_FLAG_INVULNERABLE == CODE_FLAG_INVULNERABLE &&
                  DEBUGUI_CODE_FLAG_ALL_BONUSES == CODE_FLAG_ALL_CRYSTALS &&
                  DEBUGUI_CODE_FLAG_ALL_ISLANDS == CODE_FLAG_ALL_LEVELS &&
                  DEBUGUI_CODE_FLAG_INFINITE_LIVES == CODE_FLAG_INFINITE_LIVES &&
                  DEBUGUI_CODE_FLAG_ALL_KEYS == CODE_FLAG_ALL_KEYS && DEBUGUI_CODE_FLAG_FREELOOK == CODE_FLAG_FREELOOK,
              "the overlay's code flags are the game's");

void APP_InstallDebugUILink(void)
{
    InterpDebugLine = interp_debug_line;
    DebugUIGameLink link = {};
    link.gamePaused = game_paused;
    link.cameraResetDown = camera_reset_down;
    link.setFreeCamera = set_free_camera;
    link.clearFrameTickCount = clear_frame_tick_count;
    link.lives = &lives;
    link.plimmCount = &plimmCount;
    link.crystalCount = &crystalCount;
    link.codeFlags = EnteredCodeFlags;
    link.hasKey = &hasKey;
    link.hasKey2 = &hasKey2;
    link.currentLevel = current_level;
    link.applyCodeFlags = PROGRESS_ApplyCodeFlags;
    link.codeFlagsChanged = PROGRESS_CodeFlagsChanged;
    link.playUISound = play_ui_sound;
    link.warpToLevel = WarpToLevel;
    link.musicVolume = music_volume;
    link.setMusicVolume = set_music_volume;
    link.groupVolume = group_volume;
    link.setGroupVolume = set_group_volume;
    link.playingTrack = playing_track;
    link.rewindMusic = rewind_music;
    link.playMusicTrack = play_music_track;
    link.stopMusic = stop_music;
    link.version = DEBUGUI_VERSION_TEXT;
    link.revision = DEBUGUI_REVISION_TEXT;
    link.cameraPosition = camera_position;
    link.sceneCamera = scene_camera;
    link.heroPosition = hero_position;
    link.heroAngles = hero_angles;
    link.padAxes = pad_axes;
    link.padMagnitudes = pad_magnitudes;
    link.padDirections = pad_directions;
    link.padType = &g_PadType;
    link.lightActor = light_actor;
    link.gameState = GetGameState;
    link.prevGameState = GetPrevGameState;
    link.setGameState = SetGameState;
    link.startFade = FADE_Start;
    link.requestQuit = RequestQuit;
    link.islandPrevLevel = IslandPrevLevel;
    link.islandNextLevel = IslandNextLevel;
    link.restartLevel = RestartLevel;
    link.musicMode = AUDIO_GetMusicMode;
    link.setMusicMode = AUDIO_SetMusicMode;
    link.setMusicSteps = set_music_steps;
    link.setAmbientSteps = set_ambient_steps;
    link.setEffectsSteps = set_effects_steps;
    link.lightingComplexity = GetLightingComplexity;
    link.setLightingComplexity = OptionsSetLightingComplexity;
    link.mapInterpolation = map_interpolation;
    link.setMapInterpolation = OptionsSetMapInterpolation;
    link.mipInterpolation = mip_interpolation;
    link.setMipInterpolation = OptionsSetMipInterpolation;
    link.localeDebug = &g_PseudoLocalisation;
    link.reloadUI = reload_ui;
    link.modelMode = RendererGetModelMode;
    link.setModelMode = RendererSetModelMode;
    link.gpuTimes = RendererGetGpuTimes;
    link.textureMode = RendererGetTextureMode;
    link.setTextureMode = RendererSetTextureMode;
    link.lightingMode = RendererGetLightingMode;
    link.setLightingMode = RendererSetLightingMode;
    link.retroShader = RendererGetRetroShader;
    link.setRetroShader = RendererSetRetroShader;
    DebugUISetGameLink(&link);
}
