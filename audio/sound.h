/*
 * sound.h -- the sound module: one SoundContext that owns the audio output of the game.
 *
 * SOUND_Create opens one SDL audio device (32-bit float stereo) and runs a miniaudio
 * engine without a device of its own; all mixing happens in the device callback on
 * SDL's audio thread. Sounds live in five groups: the music group (reached only through
 * the music calls below) and four slot groups of 64 slots each, named by bit ids:
 *
 *   1 effects ("sfx")              -> reverb -> output
 *   2 interface sounds ("ui sounds")          -> output
 *   4 ambience ("ambience")        -> reverb -> output
 *   8 cut-scene streams and film sound ("cutscenes") -> output
 *
 * Any other id selects no group: slot calls return -1, volume calls 0, the rest do
 * nothing. A null context (no device, no engine) is accepted everywhere the same way,
 * so the game runs silently when sound could not start. Failures are logged under
 * "SOUND" and reported by -1 or 0, never by exceptions. Volumes are floats 0..1.
 *
 * Slots are numbered 0..63 inside their group; the game's 1-based handles belong to
 * the game's sound interface. Effects are WAV files (".WAV") of the sound archive,
 * decoded whole at load; music, ambience and cut-scene sound are Ogg Vorbis files
 * under the game-data folder ("music", "ambient", "anisound"), streamed.
 *
 * The film player plays its own sounds in the cut-scene group: it attaches them to
 * SOUND_GetGroupNode(ctx, SOUND_GROUP_CUTSCENE) of SOUND_GetEngine(ctx), starts and
 * stops the group with SOUND_ResumeGroup / SOUND_PauseGroup, and keeps pictures in
 * step with SOUND_GetClock. SOUND_PlayStream and SOUND_StopStream touch only slots,
 * never those sounds.
 *
 * Threads: everything runs on the main thread except SOUND_DeviceCallback (SDL's audio
 * thread) and SOUND_GetClock (any thread).
 *
 * Platform services, all in one place: SDL's audio device, mutex and performance
 * counter; miniaudio (engine, groups, sounds, WAV decoder, node graph); libvorbisfile
 * (the Ogg Vorbis streams, a decoding backend of miniaudio's decoder); and the game,
 * through the SoundGameLink it installs: the game-data folder, the "wad filesystem" with
 * its archive selection, and the music look-ups of the game database. Without a link the module finds no files and no music.
 */
#pragma once

#include <stddef.h>

#include "vorlex/core/fw/vxfile.h"
#include "vorlex/core/fw/vxtypes.h"

struct SoundContext;
struct PlatformContext;
struct TarqDatabase;
struct ma_engine;
struct ma_sound;

/* Group ids. */
#define SOUND_GROUP_EFFECTS 1
#define SOUND_GROUP_UI 2
#define SOUND_GROUP_AMBIENT 4
#define SOUND_GROUP_CUTSCENE 8

/* Creation flags. */
#define SOUND_FLAG_MUSIC_DISABLED 0x1u /* no music group is made */

#define SOUND_SLOT_COUNT 64     /* slots per group */
#define SOUND_AMBIENT_COUNT 23  /* rows of the ambience table; row 0 is silence */
#define SOUND_STREAM_COUNT 22   /* cut-scene streams */
#define SOUND_MUSIC_CACHE_SIZE 16

/* What the module needs of the game; every entry may be null. Installed once before
 * SOUND_Create (copied). */
typedef struct SoundGameLink {
    /* folder and name joined under the game-data folder, in a string valid until the
     * next call; null when there is none */
    const char *(*dataPath)(struct PlatformContext *platform, const char *folder, const char *name);
    vx_filesystem *wadFilesystem; /* the "wad filesystem" table */
    void (*selectWad)(int context);  /* selects a WAD archive context */
    /* The music file of (mode, number) with its track id and loop samples (out
     * arguments may be null); null when there is none. Mode >= 0: number is a map id
     * remapped for that mode; mode < 0: number is a track id. */
    const char *(*getTrack)(struct TarqDatabase *db, int mode, vx_uint32 number, vx_int32 *trackId,
                            vx_int32 *startSample, vx_int32 *endSample);
    /* Number of music modes; -1 when it cannot be read. */
    int (*getTrackRemapModeCount)(struct TarqDatabase *db);
} SoundGameLink;

void SOUND_SetGameLink(const SoundGameLink *link);

/* Core. */
/* Opens the device and starts mixing; the context, or null (logged) when memory, the
 * device, the engine or the reverb cannot be had. frequency and bufferFrames are wishes:
 * SDL may grant others, and every later use takes what it granted. */
struct SoundContext *SOUND_Create(struct PlatformContext *platform, struct TarqDatabase *database,
                                  vx_uint32 flags, int frequency, vx_uint16 bufferFrames);
/* Stops the device and frees everything (nothing for null). */
void SOUND_Destroy(struct SoundContext *ctx);
/* The SDL device callback: mixes byteCount bytes of float stereo into output. */
void SOUND_DeviceCallback(void *ctx, vx_uint8 *output, int byteCount);
/* Clamps to 0..1, sets the engine's master volume and returns the value set. */
float SOUND_SetMasterVolume(struct SoundContext *ctx, float volume);
/* Stop / start the music, ambience and cut-scene groups; their sounds keep their places. */
void SOUND_PauseStreams(struct SoundContext *ctx);
void SOUND_ResumeStreams(struct SoundContext *ctx);
void SOUND_SetListenerPosition(struct SoundContext *ctx, float x, float y, float z);
void SOUND_SetListenerDirection(struct SoundContext *ctx, float dx, float dy, float dz, float upX, float upY,
                                float upZ);
/* The audio clock: frames mixed by the last callback and how far (0..1) playback has
 * moved into them since; returns the engine's sample rate (0 without a context). */
vx_uint32 SOUND_GetClock(struct SoundContext *ctx, vx_uint64 *frames, float *fraction);

/* Slots. Play calls restart the slot from its first frame; slot or -1. */
int SOUND_PlaySlot(struct SoundContext *ctx, int group, int slot, float volume);
int SOUND_PlaySlotAt(struct SoundContext *ctx, int group, int slot, float volume, float x, float y, float z);
void SOUND_SetSlotPosition(struct SoundContext *ctx, int group, int slot, float x, float y, float z);
/* Accepted and ignored: the sounds keep their pitch. */
void SOUND_SetSlotPitch(struct SoundContext *ctx, int group, int slot, float pitch);
/* Stops every loaded slot of the group / one slot. */
void SOUND_StopGroup(struct SoundContext *ctx, int group);
void SOUND_StopSlot(struct SoundContext *ctx, int group, int slot);
float SOUND_GetGroupVolume(struct SoundContext *ctx, int group);
/* Stores the volume as given; returns it (0 when the group is disabled or unknown). */
float SOUND_SetGroupVolume(struct SoundContext *ctx, int group, float volume);
/* Loads "<name>.WAV" of the sound archive into the first free slot; slot or -1. */
int SOUND_LoadSample(struct SoundContext *ctx, int group, const char *name);
/* Frees a slot and what it holds. */
void SOUND_UnloadSample(struct SoundContext *ctx, int group, int slot);

/* Groups as nodes, for sounds of other modules (the film player). */
struct ma_engine *SOUND_GetEngine(struct SoundContext *ctx);
/* The group's miniaudio sound group; null when the id is unknown or the group disabled. */
struct ma_sound *SOUND_GetGroupNode(struct SoundContext *ctx, int group);
/* Stop / start the whole group; its sounds keep their places. */
void SOUND_PauseGroup(struct SoundContext *ctx, int group);
void SOUND_ResumeGroup(struct SoundContext *ctx, int group);

/* Ambience and cut-scene streams. */
/* Replaces the ambience with row `row` of the ambience table (0 = silence) and sets the
 * reverb from it; a row of 23 or more is logged and leaves the group empty. */
void SOUND_PlayAmbient(struct SoundContext *ctx, vx_uint32 row);
void SOUND_StopAmbient(struct SoundContext *ctx);
/* Replaces the cut-scene stream with stream `index` (0..21). */
void SOUND_PlayStream(struct SoundContext *ctx, vx_uint32 index);
void SOUND_StopStream(struct SoundContext *ctx);
/* The tables: name of ambience row (null for row 0 and outside), its reverb value (0
 * outside), and the name of stream index (null outside). */
const char *SOUND_GetAmbientName(vx_uint32 row);
int SOUND_GetAmbientReverb(vx_uint32 row);
const char *SOUND_GetStreamName(vx_uint32 index);

/* Music: tracks by number under the current music mode, through a 16-entry cache. */
/* Plays number under the current mode; -1 or a number without a track stops the music. */
void SOUND_PlayMusic(struct SoundContext *ctx, int number);
void SOUND_PlayMusicTrack(struct SoundContext *ctx, int number, int mode);
/* Opens the track of number in the cache without playing it; 0, or -1 when it has no
 * track or does not open (0 when music is unavailable). */
int SOUND_PreloadMusic(struct SoundContext *ctx, int number);
void SOUND_StopMusic(struct SoundContext *ctx);
void SOUND_PauseMusic(struct SoundContext *ctx);
void SOUND_ResumeMusic(struct SoundContext *ctx);
float SOUND_GetMusicVolume(struct SoundContext *ctx);
/* Clamps to 0..1; returns the value set. */
float SOUND_SetMusicVolume(struct SoundContext *ctx, float volume);
/* The current mode; -1 when music is unavailable. */
int SOUND_GetMusicMode(struct SoundContext *ctx);
/* 0 <= mode < the database's mode count: empties the cache and takes the mode, 0;
 * otherwise -1 and nothing changes. */
int SOUND_SetMusicMode(struct SoundContext *ctx, int mode);
/* Track id of the playing entry / number it was asked for; -1 when none plays. */
int SOUND_GetPlayingFileTrack(struct SoundContext *ctx);
int SOUND_GetPlayingTrack(struct SoundContext *ctx);
/* Seeks every open track back to its start (debug panel). */
void SOUND_RewindMusicCache(struct SoundContext *ctx);
