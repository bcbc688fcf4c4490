/*
 * soundmusic.cpp -- music: tracks named by the game database under the current music
 * mode, streamed from "music" under the game-data folder through a cache of 16 open
 * tracks, one of which plays. A track plays from its first frame once and then
 * repeats its loop section.
 */
#include <string.h>

#include "audio/soundint.h"
#include "vorlex/core/fw/vxdiag.h"

static void empty_entry(MusicCacheEntry *entry)
{
    entry->fileTrack = -1;
    entry->requestedTrack = -1;
    SOUND_ReleaseSlot(&entry->slot);
}

void SOUND_CreateMusicGroup(SoundContext *ctx)
{
    ctx->musicAvailable = 0;
    if (ctx->flags & SOUND_FLAG_MUSIC_DISABLED)
        return;
    for (int i = 0; i < SOUND_MUSIC_CACHE_SIZE; i++) {
        ctx->musicCache[i].slot.index = i;
        empty_entry(&ctx->musicCache[i]);
    }
    ctx->musicMode = 0;
    ctx->playingEntry = -1;
    ma_sound_group_config config = ma_sound_group_config_init_2(&ctx->engine);
    config.flags = MA_SOUND_FLAG_NO_SPATIALIZATION;
    if (ma_sound_group_init_ex(&ctx->engine, &config, &ctx->musicGroup) != MA_SUCCESS) {
        VxLogWarning(SOUND_LOG, "Unable to create sound group, music will be disabled.");
        return;
    }
    /* Silent until the game's sound interface applies the saved music volume. */
    ma_sound_group_set_volume(&ctx->musicGroup, 0.0f);
    ma_sound_group_start(&ctx->musicGroup);
    ctx->musicAvailable = 1;
}

static MusicCacheEntry *playing_entry(SoundContext *ctx)
{
    if (ctx->playingEntry < 0 || ctx->playingEntry >= SOUND_MUSIC_CACHE_SIZE)
        return NULL;
    return &ctx->musicCache[ctx->playingEntry];
}

void SOUND_ClearMusic(SoundContext *ctx)
{
    if (!ctx || !ctx->musicAvailable)
        return;
    MusicCacheEntry *playing = playing_entry(ctx);
    if (playing && playing->slot.live)
        ma_sound_stop(playing->slot.live);
    ctx->playingEntry = -1;
    for (int i = 0; i < SOUND_MUSIC_CACHE_SIZE; i++)
        empty_entry(&ctx->musicCache[i]);
    ma_sound_group_uninit(&ctx->musicGroup);
    ctx->musicAvailable = 0;
}

MusicCacheEntry *SOUND_CacheMusicTrack(SoundContext *ctx, int number, int mode, vx_int32 *trackId)
{
    if (!ctx || !ctx->musicAvailable || number == -1)
        return NULL;
    const SoundGameLink *link = SOUND_GetGameLink();
    vx_int32 id = -1, start = 0, end = -1;
    const char *file =
        link->getTrack ? link->getTrack(ctx->database, mode, (vx_uint32)number, &id, &start, &end) : NULL;
    if (!file || id < 0) {
        VxLogWarning(SOUND_LOG, "Request for invalid music track %u, mode %d.", (unsigned)number, mode);
        return NULL;
    }
    const char *path = link->dataPath ? link->dataPath(ctx->platform, "music", file) : NULL;
    VxLogDebug(SOUND_LOG, "Music track %u => %u == %s", (unsigned)number, (unsigned)id, path ? path : "(none)");
    if (trackId)
        *trackId = id;

    for (int i = 0; i < SOUND_MUSIC_CACHE_SIZE; i++)
        if (ctx->musicCache[i].fileTrack == id)
            return &ctx->musicCache[i];
    MusicCacheEntry *entry = NULL;
    for (int i = 0; i < SOUND_MUSIC_CACHE_SIZE && !entry; i++)
        if (ctx->musicCache[i].fileTrack == -1)
            entry = &ctx->musicCache[i];
    if (!entry) {
        int victim = ctx->playingEntry >= 0 ? (ctx->playingEntry + 1) & (SOUND_MUSIC_CACHE_SIZE - 1) : 0;
        entry = &ctx->musicCache[victim];
        VxLogWarning(SOUND_LOG, "Cache full, evicting track %u.", (unsigned)entry->fileTrack);
        empty_entry(entry);
    }

    if (SOUND_OpenOggStream(&ctx->engine, &ctx->musicGroup, path, &entry->slot.sound, &entry->slot.stream) != 0) {
        empty_entry(entry);
        return NULL;
    }
    entry->slot.live = &entry->slot.sound;
    entry->fileTrack = id;
    entry->requestedTrack = number;

    ma_data_source *source = ma_sound_get_data_source(entry->slot.live);
    ma_format format;
    ma_uint32 channels, rate;
    ma_result result = ma_data_source_get_data_format(source, &format, &channels, &rate, NULL, 0);
    if (result != MA_SUCCESS) {
        VxLogWarning(SOUND_LOG, "Error retrieving data format: %s", ma_result_description(result));
        return entry;
    }
    ma_uint64 loopBegin = start < 1 ? 0 : (ma_uint64)start;
    ma_uint64 loopEnd = end < 0 ? ~(ma_uint64)0 : (ma_uint64)end;
    result = ma_data_source_set_loop_point_in_pcm_frames(source, loopBegin, loopEnd);
    if (result != MA_SUCCESS) {
        VxLogWarning(SOUND_LOG, "Error setting loop points: %s", ma_result_description(result));
        ma_sound_set_looping(entry->slot.live, MA_FALSE);
    } else {
        ma_sound_set_looping(entry->slot.live, MA_TRUE);
    }
    return entry;
}

void SOUND_PlayMusicTrack(SoundContext *ctx, int number, int mode)
{
    if (!ctx || !ctx->musicAvailable)
        return;
    MusicCacheEntry *entry = number != -1 ? SOUND_CacheMusicTrack(ctx, number, mode, NULL) : NULL;
    MusicCacheEntry *playing = playing_entry(ctx);
    if (entry) {
        if (entry == playing)
            return;
        if (playing && playing->slot.live)
            ma_sound_stop(playing->slot.live);
        ma_sound_set_volume(entry->slot.live, 1.0f);
        ma_sound_start(entry->slot.live);
        ctx->playingEntry = (int)(entry - ctx->musicCache);
        return;
    }
    if (playing && playing->slot.live)
        ma_sound_stop(playing->slot.live);
    ctx->playingEntry = -1;
}

void SOUND_PlayMusic(SoundContext *ctx, int number)
{
    if (ctx)
        SOUND_PlayMusicTrack(ctx, number, ctx->musicMode);
}

int SOUND_PreloadMusic(SoundContext *ctx, int number)
{
    if (!ctx || !ctx->musicAvailable)
        return 0;
    return SOUND_CacheMusicTrack(ctx, number, ctx->musicMode, NULL) ? 0 : -1;
}

void SOUND_StopMusic(SoundContext *ctx)
{
    if (!ctx || !ctx->musicAvailable)
        return;
    MusicCacheEntry *playing = playing_entry(ctx);
    if (playing && playing->slot.live)
        ma_sound_stop(playing->slot.live);
    ctx->playingEntry = -1;
}

void SOUND_PauseMusic(SoundContext *ctx)
{
    if (ctx && ctx->musicAvailable)
        ma_sound_group_stop(&ctx->musicGroup);
}

void SOUND_ResumeMusic(SoundContext *ctx)
{
    if (ctx && ctx->musicAvailable)
        ma_sound_group_start(&ctx->musicGroup);
}

float SOUND_GetMusicVolume(SoundContext *ctx)
{
    return ctx && ctx->musicAvailable ? ma_sound_group_get_volume(&ctx->musicGroup) : 0.0f;
}

float SOUND_SetMusicVolume(SoundContext *ctx, float volume)
{
    if (!(volume > 0.0f))
        volume = 0.0f;
    if (volume > 1.0f)
        volume = 1.0f;
    if (ctx && ctx->musicAvailable)
        ma_sound_group_set_volume(&ctx->musicGroup, volume);
    return volume;
}

int SOUND_GetMusicMode(SoundContext *ctx)
{
    return ctx && ctx->musicAvailable ? ctx->musicMode : -1;
}

int SOUND_SetMusicMode(SoundContext *ctx, int mode)
{
    if (!ctx || !ctx->musicAvailable)
        return -1;
    const SoundGameLink *link = SOUND_GetGameLink();
    int count = link->getTrackRemapModeCount ? link->getTrackRemapModeCount(ctx->database) : -1;
    if (mode < 0 || mode >= count)
        return -1;
    MusicCacheEntry *playing = playing_entry(ctx);
    if (playing && playing->slot.live)
        ma_sound_stop(playing->slot.live);
    ctx->playingEntry = -1;
    for (int i = 0; i < SOUND_MUSIC_CACHE_SIZE; i++)
        empty_entry(&ctx->musicCache[i]);
    ctx->musicMode = mode;
    return 0;
}

int SOUND_GetPlayingFileTrack(SoundContext *ctx)
{
    MusicCacheEntry *playing = ctx && ctx->musicAvailable ? playing_entry(ctx) : NULL;
    return playing ? playing->fileTrack : -1;
}

int SOUND_GetPlayingTrack(SoundContext *ctx)
{
    MusicCacheEntry *playing = ctx && ctx->musicAvailable ? playing_entry(ctx) : NULL;
    return playing ? playing->requestedTrack : -1;
}

void SOUND_RewindMusicCache(SoundContext *ctx)
{
    if (!ctx || !ctx->musicAvailable)
        return;
    for (int i = 0; i < SOUND_MUSIC_CACHE_SIZE; i++)
        if (ctx->musicCache[i].slot.live)
            ma_sound_seek_to_pcm_frame(ctx->musicCache[i].slot.live, 0);
}
