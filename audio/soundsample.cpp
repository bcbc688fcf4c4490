/*
 * soundsample.cpp -- what fills the slots: effects decoded whole from the WAV files of
 * the sound archive, and Ogg Vorbis streams (ambience, cut-scene sound, and the music
 * cache's tracks) read from files under the game-data folder.
 */
#include <stdio.h>
#include <string.h>

#include "audio/soundint.h"
#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxfile.h"
#include "vorlex/core/fw/vxfw.h"
#include "vorlex/core/fw/vxres.h"

#define SOUND_WAV_SUFFIX ".WAV" /* effects are the WAV files of their names */

/* The ambience table: file "ambi<name>.ogg" under "ambient"; a reverb value of 0 or
 * below plays the effects and the ambience dry. */
static const struct {
    const char *name;
    int reverb;
} ambient_tracks[SOUND_AMBIENT_COUNT] = {
    {NULL, 0},    {"bird", 0},  {"drip", 12}, {"nght", 0},  {"watr", 8},  {"crwd", 0},
    {"lava", 12}, {"tunl", 12}, {"ice1", 0},  {"tomb", 12}, {"des1", 0},  {"dcav", 12},
    {"slde", 0},  {"cast", 8},  {"dngn", 8},  {"ice2", 0},  {"clwd", 0},  {"whal", 12},
    {"moat", 0},  {"dusk", 0},  {"wind", 12}, {"cica", 0},  {"dant", 0},
};

/* The cut-scene streams: file "<name>.ogg" under "anisound"; 21 is the tally jingle. */
static const char *const stream_names[SOUND_STREAM_COUNT] = {
    "intro",   "vededoa", "icea",    "cactusa", "balloona", "raruzeva", "drevoa", "jigsaw",
    "wobbula", "ridozova", "vededob", "iceb",   "cactusb",  "balloonb", "raruzevb", "drevob",
    "crystal", "wobbulb", "ridozovb", "gameover", "outro",  "jcomp2",
};

const char *SOUND_GetAmbientName(vx_uint32 row)
{
    return row < SOUND_AMBIENT_COUNT ? ambient_tracks[row].name : NULL;
}

int SOUND_GetAmbientReverb(vx_uint32 row)
{
    return row < SOUND_AMBIENT_COUNT ? ambient_tracks[row].reverb : 0;
}

const char *SOUND_GetStreamName(vx_uint32 index)
{
    return index < SOUND_STREAM_COUNT ? stream_names[index] : NULL;
}

static int first_free_slot(SoundGroup *group)
{
    for (int i = 0; i < SOUND_SLOT_COUNT; i++)
        if (!group->slots[i].live)
            return i;
    return -1;
}

/* ---- effects ------------------------------------------------------------------- */

int SOUND_LoadWav(SoundGroup *group, const char *name)
{
    if (!group || !name || !group->group)
        return -1;
    /* The formatter cuts what does not fit, so the length is checked before: a cut
     * name would load another file. */
    char fileName[SOUND_NAME_SIZE];
    int n = strlen(name) + sizeof SOUND_WAV_SUFFIX - 1 < SOUND_NAME_SIZE
                ? VxSprintfN(fileName, sizeof fileName, "%s" SOUND_WAV_SUFFIX, name)
                : -1;
    if (n < 0 || n > SOUND_NAME_SIZE - 1) {
        VxLogError(SOUND_LOG, "Error loading %s, name too long.", name);
        return -1;
    }
    int slot = first_free_slot(group);
    if (slot < 0) {
        VxLogWarning(SOUND_LOG, "Can't load %s, out of slots.", fileName);
        return -1;
    }
    SoundSlot *s = &group->slots[slot];
    if (SOUND_ReadWav(ma_sound_get_engine(group->group), group, fileName, &s->sound, &s->decoded) != 0)
        return -1;
    s->live = &s->sound;
    return slot;
}

int SOUND_ReadWav(ma_engine *engine, SoundGroup *group, const char *fileName, ma_sound *sound,
                  ma_audio_buffer **buffer)
{
    const SoundGameLink *link = SOUND_GetGameLink();
    vx_filesystem *previous = link->wadFilesystem ? VxFilesystemSet(link->wadFilesystem) : NULL;
    if (link->selectWad)
        link->selectWad(SOUND_WAD_CONTEXT);
    size_t size = 0;
    void *bytes = VxFileLoad(NULL, fileName, &size);
    if (link->wadFilesystem)
        VxFilesystemSet(previous);
    if (!bytes)
        return -1;
    int result = SOUND_DecodeWav(engine, group, bytes, size, fileName, sound, buffer);
    VxResFree(bytes);
    return result;
}

int SOUND_LoadStreamSlot(SoundGroup *group, const char *path)
{
    if (!group || !path || !group->group)
        return -1;
    int slot = first_free_slot(group);
    if (slot < 0) {
        VxLogWarning(SOUND_LOG, "Can't load %s, out of slots.", path);
        return -1;
    }
    SoundSlot *s = &group->slots[slot];
    if (SOUND_OpenOggStream(ma_sound_get_engine(group->group), group->group, path, &s->sound, &s->stream) != 0)
        return -1;
    s->live = &s->sound;
    ma_sound_start(s->live);
    return slot;
}

static const char *data_path(SoundContext *ctx, const char *folder, const char *name)
{
    const SoundGameLink *link = SOUND_GetGameLink();
    return link->dataPath ? link->dataPath(ctx->platform, folder, name) : NULL;
}

void SOUND_PlayAmbient(SoundContext *ctx, vx_uint32 row)
{
    if (!ctx || !ctx->ambience.group)
        return;
    float volume = ma_sound_group_get_volume(ctx->ambience.group);
    SOUND_UnloadGroup(&ctx->ambience);
    ma_sound_group_set_volume(ctx->ambience.group, volume);
    if (row >= SOUND_AMBIENT_COUNT) {
        VxLogWarning(SOUND_LOG, "Ambient index out of range (%u)", row);
        return;
    }
    /* The device's callback reads the flag on the device's thread, holding the device's
     * lock: it changes under that lock too. */
    SDL_LockAudioDevice(ctx->device);
    ctx->reverbOff = ambient_tracks[row].reverb <= 0;
    SDL_UnlockAudioDevice(ctx->device);
    if (!ambient_tracks[row].name)
        return;
    char fileName[SOUND_NAME_SIZE];
    VxSprintfN(fileName, sizeof fileName, "ambi%s.ogg", ambient_tracks[row].name);
    const char *path = data_path(ctx, "ambient", fileName);
    VxLogDebug(SOUND_LOG, "Ambient track %u => %s", row, path ? path : "(none)");
    SOUND_LoadStreamSlot(&ctx->ambience, path);
}

void SOUND_StopAmbient(SoundContext *ctx)
{
    if (ctx)
        SOUND_StopAllSlots(&ctx->ambience);
}

void SOUND_PlayStream(SoundContext *ctx, vx_uint32 index)
{
    if (!ctx || !ctx->cutscenes.group)
        return;
    SOUND_UnloadGroup(&ctx->cutscenes);
    if (index >= SOUND_STREAM_COUNT) {
        VxLogWarning(SOUND_LOG, "Stream index out of range (%d)", (int)index);
        return;
    }
    char fileName[SOUND_NAME_SIZE];
    VxSprintfN(fileName, sizeof fileName, "%s.ogg", stream_names[index]);
    const char *path = data_path(ctx, "anisound", fileName);
    VxLogDebug(SOUND_LOG, "Stream %d => %s", (int)index, path ? path : "(none)");
    SOUND_LoadStreamSlot(&ctx->cutscenes, path);
}

void SOUND_StopStream(SoundContext *ctx)
{
    if (ctx)
        SOUND_StopAllSlots(&ctx->cutscenes);
}
