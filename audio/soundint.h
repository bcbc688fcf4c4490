/*
 * soundint.h -- the sound module's records and its miniaudio-level calls: the
 * SoundContext with its groups and slots, the music cache, and the loaders that fill
 * slots from WAV images and Ogg Vorbis files. For the module itself, its tests, and
 * the few callers that make sounds of their own (the bonus-content music player opens
 * its tracks with SOUND_OpenOggStream).
 */
#pragma once

#include <SDL.h>

#include "miniaudio.h"
#include "audio/reverb.h"
#include "audio/sound.h"

#define SOUND_LOG "SOUND"
#define SOUND_WAD_CONTEXT 34  /* the sound archive */
#define SOUND_NAME_SIZE 64    /* file names of effects, with their terminating zero */
#define SOUND_WET_GAIN_DB (-8.53f)
#define SOUND_CHANNELS 2
#define SOUND_SAMPLE_BYTES 4 /* 32-bit float */

/* An Ogg Vorbis stream: miniaudio's decoder over the libvorbisfile backend, on the heap. */
typedef struct SoundOggStream SoundOggStream;

/* One playable sound. In use exactly when `live` is non-null. */
typedef struct SoundSlot {
    vx_int32 index;         /* 0..63 in its group (0..15 in the music cache) */
    ma_sound *live;         /* &sound while in use, else null */
    ma_sound sound;
    ma_audio_buffer *decoded; /* a decoded WAV file, or null */
    SoundOggStream *stream;   /* a streamed Ogg file, or null */
} SoundSlot;

typedef struct SoundGroup {
    ma_sound_group *group; /* &soundGroup, or null while the group is disabled */
    ma_sound_group soundGroup;
    SoundSlot slots[SOUND_SLOT_COUNT];
} SoundGroup;

typedef struct MusicCacheEntry {
    vx_int32 fileTrack;      /* track id of the open file; -1 = free */
    vx_int32 requestedTrack; /* the number asked for when the entry was filled */
    SoundSlot slot;
} MusicCacheEntry;

struct SoundContext {
    struct PlatformContext *platform;
    struct TarqDatabase *database;
    vx_uint32 flags;
    SDL_AudioSpec obtained;
    SDL_AudioDeviceID device;
    ma_log log;
    ma_engine engine;
    vx_int32 musicAvailable;
    MusicCacheEntry musicCache[SOUND_MUSIC_CACHE_SIZE];
    vx_int32 musicMode;
    vx_int32 playingEntry; /* -1 = none */
    ma_sound_group musicGroup;
    SoundGroup ambience, cutscenes, uiSounds, effects;
    ReverbNode reverb;
    /* 1: the reverb is bypassed (set by the ambience). The callback copies it into the
     * node: it is changed only under the device's lock, which SDL holds around each call. */
    vx_uint8 reverbOff;
    SDL_mutex *clockLock;
    vx_uint64 framesLastMixed;
    vx_uint64 callbackTime;
};

/* Creation without starting the device: the callback runs only when called. For tests
 * that drive SOUND_DeviceCallback themselves; SOUND_Create is this and the start. */
struct SoundContext *SOUND_CreateStopped(struct PlatformContext *platform, struct TarqDatabase *database,
                                         vx_uint32 flags, int frequency, vx_uint16 bufferFrames);
/* The group of an id; null for an unknown id (a disabled group is returned). */
SoundGroup *SOUND_SelectGroup(struct SoundContext *ctx, int group);
/* The link in force (never null). */
const SoundGameLink *SOUND_GetGameLink(void);

/* Groups. */
void SOUND_CreateGroup(SoundGroup *group, ma_engine *engine, const char *name);
void SOUND_DestroyGroup(SoundGroup *group);
void SOUND_UnloadGroup(SoundGroup *group);
void SOUND_UnloadSlot(SoundGroup *group, int slot);
int SOUND_PlaySlot2D(SoundGroup *group, int slot, float volume);
int SOUND_PlaySlot3D(SoundGroup *group, int slot, float volume, float x, float y, float z);
void SOUND_StopAllSlots(SoundGroup *group);
void SOUND_StopGroupSlot(SoundGroup *group, int slot);
void SOUND_StartGroupSlot(SoundGroup *group, int slot); /* without rewinding */
float SOUND_GetSlotVolume(SoundGroup *group, int slot); /* 0 for a free slot */
void SOUND_SetSlotVolume(SoundGroup *group, int slot, float volume); /* clamped to 0..1 */
/* miniaudio's log callback: forwards to the game log under "SOUND". */
void SOUND_ForwardLog(void *user, ma_uint32 level, const char *message);
/* miniaudio level to game log level. */
int SOUND_LogLevel(ma_uint32 level);
/* Frees a slot's sound, decoded buffer and stream (the slot's group is not consulted). */
void SOUND_ReleaseSlot(SoundSlot *slot);

/* Samples and streams. */
int SOUND_LoadWav(SoundGroup *group, const char *name);
int SOUND_ReadWav(ma_engine *engine, SoundGroup *group, const char *fileName, ma_sound *sound,
                  ma_audio_buffer **buffer);
int SOUND_DecodeWav(ma_engine *engine, SoundGroup *group, const void *bytes, size_t byteCount,
                    const char *fileName, ma_sound *sound, ma_audio_buffer **buffer);
int SOUND_OpenOggStream(ma_engine *engine, ma_sound_group *group, const char *path, ma_sound *sound,
                        SoundOggStream **stream);
void SOUND_CloseOggStream(SoundOggStream *stream);
int SOUND_LoadStreamSlot(SoundGroup *group, const char *path);

/* Music. */
void SOUND_CreateMusicGroup(struct SoundContext *ctx);
void SOUND_ClearMusic(struct SoundContext *ctx);
MusicCacheEntry *SOUND_CacheMusicTrack(struct SoundContext *ctx, int number, int mode, vx_int32 *trackId);
