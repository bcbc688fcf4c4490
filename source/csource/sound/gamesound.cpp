/*
 * gamesound.cpp -- the game's sound interface over the sound module.
 */
#include "source/csource/sound/gamesound.h"

#include "audio/sound.h"
#include "source/csource/app/config.h"
#include "source/csource/app/platformlayer.h"
#include "source/csource/app/save.h"
#include "source/csource/app/tarqdb.h"
#include "source/csource/app/wadfile.h"
#include "source/csource/strat/strat.h"
#include "vorlex/core/fw/vxdiag.h"

#define AUDIO_EFFECT_VOLUME_MAX 127 /* volumes of effects and interface sounds */
#define AUDIO_OPTION_VOLUME_MAX SAVE_OPTION_VOLUME_MAX
#define AUDIO_FRAME_SIZE_MAX CONFIG_FRAME_SIZE_MAX

SoundContext *g_soundContext;
static int g_audioStarted;
int g_audioSlotSelect = -1, g_audioSlotStart = -1, g_audioSlotBonBeep = -1, g_audioSlotCrys = -1,
    g_audioSlotSeedRed = -1;
int g_audioSlotDeathFx = -1, g_audioSlotSfxCrys = -1;
int g_audioPreloadMark, g_audioHeroMark, g_audioTop;
/* The highest effects slot loaded by AUDIO_Init: a level reset never unloads it. */
static int g_audioStartupTop = -1;

/* ---- the sound module's link to the game ------------------------------------------ */

static const char *data_path(PlatformContext *platform, const char *folder, const char *name)
{
    return PLATFORM_MakePath2(platform, PLATFORM_PATH_GDATA, folder, name);
}

static void select_wad(int context)
{
    WAD_SetContext(context);
}

static const char *get_track(TarqDatabase *db, int mode, vx_uint32 number, vx_int32 *trackId, vx_int32 *start,
                             vx_int32 *end)
{
    return TARQDB_GetTrack(db, mode, number, trackId, start, end);
}

static int mode_count(TarqDatabase *db)
{
    return TARQDB_GetTrackRemapModeCount(db);
}

void AUDIO_BuildGameLink(SoundGameLink *link)
{
    *link = SoundGameLink{};
    link->dataPath = data_path;
    link->wadFilesystem = &WadFilesystem;
    link->selectWad = select_wad;
    link->getTrack = get_track;
    link->getTrackRemapModeCount = mode_count;
}

static void install_link(void)
{
    SoundGameLink link;
    AUDIO_BuildGameLink(&link);
    SOUND_SetGameLink(&link);
}

/* ---- start and stop ----------------------------------------------------------------- */

int AUDIO_Init(void)
{
    if (g_audioStarted)
        return 1;
    install_link();
    vx_uint32 flags = g_GameConfig.musicEnabled == 0 ? SOUND_FLAG_MUSIC_DISABLED : 0;
    int frames = g_GameConfig.frameSize;
    if (frames > AUDIO_FRAME_SIZE_MAX)
        frames = AUDIO_FRAME_SIZE_MAX;
    g_soundContext = SOUND_Create(g_platform, g_TarqDatabase, flags, g_GameConfig.sampleRate, (vx_uint16)frames);
    g_audioStarted = g_soundContext != NULL;
    if (!g_audioStarted)
        return 0;
    g_audioSlotSelect = SOUND_LoadSample(g_soundContext, SOUND_GROUP_UI, "SELECT");
    g_audioSlotStart = SOUND_LoadSample(g_soundContext, SOUND_GROUP_UI, "START");
    g_audioSlotBonBeep = SOUND_LoadSample(g_soundContext, SOUND_GROUP_UI, "BON_BEEP");
    g_audioSlotCrys = SOUND_LoadSample(g_soundContext, SOUND_GROUP_UI, "CRYS");
    g_audioSlotSeedRed = SOUND_LoadSample(g_soundContext, SOUND_GROUP_UI, "SEEDRED");
    g_audioSlotDeathFx = SOUND_LoadSample(g_soundContext, SOUND_GROUP_EFFECTS, "DEATHFX");
    g_audioSlotSfxCrys = SOUND_LoadSample(g_soundContext, SOUND_GROUP_EFFECTS, "CRYS");
    g_audioStartupTop = g_audioSlotDeathFx > g_audioSlotSfxCrys ? g_audioSlotDeathFx : g_audioSlotSfxCrys;
    return 1;
}

void AUDIO_Shutdown(void)
{
    if (!g_audioStarted)
        return;
    SOUND_Destroy(g_soundContext);
    g_soundContext = NULL;
    g_audioStarted = 0;
}

void AUDIO_Reset(void)
{
    g_soundContext = NULL;
    g_audioStarted = 0;
    g_audioSlotSelect = g_audioSlotStart = g_audioSlotBonBeep = g_audioSlotCrys = g_audioSlotSeedRed = -1;
    g_audioSlotDeathFx = g_audioSlotSfxCrys = -1;
    g_audioStartupTop = -1;
    g_audioPreloadMark = g_audioHeroMark = g_audioTop = 0;
    SOUND_SetGameLink(NULL);
}

/* ---- level effects -------------------------------------------------------------------- */

/* Unloads the effects slots above mark up to the top, and makes mark + 1 the top (0
 * for a mark of 0). The start-up effects stay whatever the mark says. */
static void unload_above(int mark)
{
    int floor = mark > g_audioStartupTop ? mark : g_audioStartupTop;
    for (int slot = floor + 1; slot <= g_audioTop; slot++)
        SOUND_UnloadSample(g_soundContext, SOUND_GROUP_EFFECTS, slot);
    g_audioTop = mark ? mark + 1 : 0;
}

void AUDIO_ResetLevel(int full)
{
    if (!g_audioStarted)
        return;
    SOUND_StopAmbient(g_soundContext);
    SOUND_StopStream(g_soundContext);
    SOUND_StopGroup(g_soundContext, SOUND_GROUP_EFFECTS);
    if (full) {
        SOUND_StopMusic(g_soundContext);
        SOUND_SetMusicMode(g_soundContext, SOUND_GetMusicMode(g_soundContext));
        unload_above(g_audioPreloadMark);
        g_audioHeroMark = 0;
    } else {
        unload_above(g_audioHeroMark ? g_audioHeroMark : g_audioPreloadMark);
    }
}

int AUDIO_LoadLevelSample(const char *name)
{
    if (!g_audioStarted)
        return -1;
    int slot = SOUND_LoadSample(g_soundContext, SOUND_GROUP_EFFECTS, name);
    if (slot >= 0)
        g_audioTop = slot;
    return slot;
}

/* ---- playing --------------------------------------------------------------------------- */

float AUDIO_FixedToFloat(vx_int32 value)
{
    /* Shifted into 16.16 in 32 bits, as the legacy code does: beyond +-32768 units the
     * value wraps. */
    return (float)(vx_int32)((vx_uint32)value << 4) * (1.0f / 65536.0f);
}

static float effect_volume(int volume)
{
    return (float)volume / AUDIO_EFFECT_VOLUME_MAX;
}

static int handle_of(int result)
{
    return result < 0 ? 0 : result + 1;
}

int AUDIO_PlaySfx(int slot, int volume, int unused)
{
    (void)unused;
    if (!g_audioStarted)
        return -1;
    return handle_of(SOUND_PlaySlot(g_soundContext, SOUND_GROUP_EFFECTS, slot, effect_volume(volume)));
}

int AUDIO_PlayUI(int slot, int volume, int unused)
{
    (void)unused;
    if (!g_audioStarted)
        return -1;
    return handle_of(SOUND_PlaySlot(g_soundContext, SOUND_GROUP_UI, slot, effect_volume(volume)));
}

/* A strat's position in the sound module's world units. */
static void strat_position(const struct Strat *strat, float out[3])
{
    for (int i = 0; i < 3; i++)
        out[i] = AUDIO_FixedToFloat(strat->pose.pos[i]);
}

int AUDIO_PlaySfxAt(int slot, int volume, int unused, const struct Strat *strat)
{
    (void)unused;
    if (!g_audioStarted)
        return -1;
    if (!strat)
        return AUDIO_PlaySfx(slot, volume, 0);
    float p[3];
    strat_position(strat, p);
    return handle_of(SOUND_PlaySlotAt(g_soundContext, SOUND_GROUP_EFFECTS, slot, effect_volume(volume), p[0], p[1], p[2]));
}

void AUDIO_MoveSfx(int unused, int handle, const struct Strat *strat)
{
    (void)unused;
    if (handle < 1 || !g_audioStarted || !strat)
        return;
    float p[3];
    strat_position(strat, p);
    SOUND_SetSlotPosition(g_soundContext, SOUND_GROUP_EFFECTS, handle - 1, p[0], p[1], p[2]);
}

void AUDIO_StopSfx(int handle)
{
    if (g_audioStarted)
        SOUND_StopSlot(g_soundContext, SOUND_GROUP_EFFECTS, handle - 1);
}

float AUDIO_PitchFactor(vx_int16 pitch)
{
    return pitch == 0 ? 1.0f : 0.8f + 0.3f * (float)(pitch + 128) / 256.0f;
}

void AUDIO_SetSfxPitch(int handle, vx_int16 pitch)
{
    if (handle >= 1 && g_audioStarted)
        SOUND_SetSlotPitch(g_soundContext, SOUND_GROUP_EFFECTS, handle - 1, AUDIO_PitchFactor(pitch));
}

void AUDIO_SetListener(const vx_int32 position[3], const vx_int32 lookAt[3])
{
    if (!g_audioStarted)
        return;
    float from[3], to[3];
    for (int i = 0; i < 3; i++) {
        from[i] = AUDIO_FixedToFloat(position[i]);
        to[i] = AUDIO_FixedToFloat(lookAt[i]);
    }
    SOUND_SetListenerPosition(g_soundContext, from[0], from[1], from[2]);
    SOUND_SetListenerDirection(g_soundContext, to[0] - from[0], to[1] - from[1], to[2] - from[2], 0.0f, 1.0f, 0.0f);
}

void AUDIO_FadeIn(int) {}
void AUDIO_FadeOut(int) {}

/* ---- music mode and volumes -------------------------------------------------------------- */

void AUDIO_SetMusicMode(int mode)
{
    /* A mode the database does not have (a save file's 200) is refused by the sound
     * module: the option block keeps the mode that plays instead (the default when no
     * music plays), so the save file is written back as the game plays, and says so.
     * Without the database's count nothing can be judged, and the mode is kept. */
    int count = g_TarqDatabase ? TARQDB_GetTrackRemapModeCount(g_TarqDatabase) : -1;
    if (mode < 0 || (count > 0 && mode >= count)) {
        int used = SOUND_GetMusicMode(g_soundContext);
        if (used < 0)
            used = OptionBlockDefaults.musicMode;
        VxLogWarning("AUDIO", "Music mode %d is not one of the game's %d; %d is used.", mode, count, used);
        mode = used;
    }
    int track = SOUND_GetPlayingTrack(g_soundContext);
    SOUND_SetMusicMode(g_soundContext, mode);
    SOUND_PlayMusic(g_soundContext, track);
    g_OptionBlock.musicMode = (vx_uint8)mode;
}

int AUDIO_GetMusicMode(void)
{
    return SOUND_GetMusicMode(g_soundContext);
}

static int clamp_option(int volume)
{
    return volume < 0 ? 0 : (volume > AUDIO_OPTION_VOLUME_MAX ? AUDIO_OPTION_VOLUME_MAX : volume);
}

static float option_volume(int volume)
{
    return (float)volume / AUDIO_OPTION_VOLUME_MAX;
}

static int to_option(float volume)
{
    return (int)(volume * AUDIO_OPTION_VOLUME_MAX);
}

void AUDIO_SetMusicVolume(int volume)
{
    volume = clamp_option(volume);
    g_OptionBlock.musicVolume = (vx_uint8)volume;
    SOUND_SetMusicVolume(g_soundContext, option_volume(volume));
}

int AUDIO_GetMusicVolume(void)
{
    return to_option(SOUND_GetMusicVolume(g_soundContext));
}

void AUDIO_SetAmbientVolume(int volume)
{
    volume = clamp_option(volume);
    g_OptionBlock.ambienceVolume = (vx_uint8)volume;
    SOUND_SetGroupVolume(g_soundContext, SOUND_GROUP_AMBIENT, option_volume(volume));
}

int AUDIO_GetAmbientVolume(void)
{
    return to_option(SOUND_GetGroupVolume(g_soundContext, SOUND_GROUP_AMBIENT));
}

void AUDIO_SetEffectsVolume(int volume)
{
    volume = clamp_option(volume);
    g_OptionBlock.effectsVolume = (vx_uint8)volume;
    float v = option_volume(volume);
    SOUND_SetGroupVolume(g_soundContext, SOUND_GROUP_EFFECTS, v);
    SOUND_SetGroupVolume(g_soundContext, SOUND_GROUP_UI, v);
    SOUND_SetGroupVolume(g_soundContext, SOUND_GROUP_CUTSCENE, v);
}

int AUDIO_GetEffectsVolume(void)
{
    return to_option(SOUND_GetGroupVolume(g_soundContext, SOUND_GROUP_EFFECTS));
}
