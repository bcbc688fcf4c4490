/*
 * sound.cpp -- the sound module's core: the context, the SDL device and its callback,
 * the slot groups, the audio clock and the forwarding of miniaudio's log.
 */
#include <string.h>

#include "audio/soundint.h"
#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxres.h"

static SoundGameLink g_soundLink;

void SOUND_SetGameLink(const SoundGameLink *link)
{
    if (link)
        g_soundLink = *link;
    else
        memset(&g_soundLink, 0, sizeof g_soundLink);
}

const SoundGameLink *SOUND_GetGameLink(void)
{
    return &g_soundLink;
}

/* ---- log ---------------------------------------------------------------------- */

int SOUND_LogLevel(ma_uint32 level)
{
    switch (level) {
    case 0:
    case MA_LOG_LEVEL_ERROR:
        return VX_LOG_ERROR;
    case MA_LOG_LEVEL_WARNING:
        return VX_LOG_WARNING;
    case MA_LOG_LEVEL_INFO:
        return VX_LOG_INFO;
    case MA_LOG_LEVEL_DEBUG:
        return VX_LOG_DEBUG;
    default:
        return VX_LOG_ERROR;
    }
}

void SOUND_ForwardLog(void *user, ma_uint32 level, const char *message)
{
    (void)user;
    if (!message)
        return;
    int vxLevel = SOUND_LogLevel(level);
    /* miniaudio ends its lines with a line feed: log the text before the last one. The
     * copy is on the stack: this may run on the audio thread while the main thread
     * holds the shared scratch block. */
    const char *end = strrchr(message, '\n');
    if (!end) {
        VxLog(vxLevel, SOUND_LOG, "%s", message);
        return;
    }
    char text[VX_DIAG_BUFFER_SIZE];
    size_t n = (size_t)(end - message);
    if (n >= sizeof text)
        n = sizeof text - 1;
    memcpy(text, message, n);
    text[n] = '\0';
    VxLog(vxLevel, SOUND_LOG, "%s", text);
}

/* ---- groups and slots ----------------------------------------------------------- */

SoundGroup *SOUND_SelectGroup(SoundContext *ctx, int group)
{
    if (!ctx)
        return NULL;
    switch (group) {
    case SOUND_GROUP_EFFECTS:
        return &ctx->effects;
    case SOUND_GROUP_UI:
        return &ctx->uiSounds;
    case SOUND_GROUP_AMBIENT:
        return &ctx->ambience;
    case SOUND_GROUP_CUTSCENE:
        return &ctx->cutscenes;
    default:
        return NULL;
    }
}

static SoundSlot *live_slot(SoundGroup *group, int slot)
{
    if (!group || !group->group || slot < 0 || slot >= SOUND_SLOT_COUNT)
        return NULL;
    SoundSlot *s = &group->slots[slot];
    return s->live ? s : NULL;
}

static float clamp01(float v)
{
    /* NaN is taken as silence. */
    if (!(v > 0.0f))
        return 0.0f;
    return v < 1.0f ? v : 1.0f;
}

void SOUND_CreateGroup(SoundGroup *group, ma_engine *engine, const char *name)
{
    memset(group, 0, sizeof *group);
    for (int i = 0; i < SOUND_SLOT_COUNT; i++)
        group->slots[i].index = i;
    ma_sound_group_config config = ma_sound_group_config_init_2(engine);
    config.flags = MA_SOUND_FLAG_NO_SPATIALIZATION;
    ma_result result = ma_sound_group_init_ex(engine, &config, &group->soundGroup);
    if (result != MA_SUCCESS) {
        VxLogWarning(SOUND_LOG, "Unable to create group, %s will be disabled: %s", name, ma_result_description(result));
        return;
    }
    group->group = &group->soundGroup;
    ma_sound_group_set_volume(group->group, 1.0f);
    ma_sound_group_start(group->group);
}

void SOUND_ReleaseSlot(SoundSlot *slot)
{
    if (slot->live) {
        /* Uninitialising detaches the sound from the graph and waits until the audio
         * thread has left it, so what it reads can be freed below. */
        ma_sound_uninit(&slot->sound);
        slot->live = NULL;
    }
    if (slot->decoded) {
        ma_audio_buffer_uninit_and_free(slot->decoded);
        slot->decoded = NULL;
    }
    if (slot->stream) {
        SOUND_CloseOggStream(slot->stream);
        slot->stream = NULL;
    }
}

void SOUND_UnloadSlot(SoundGroup *group, int slot)
{
    if (!group || !group->group || slot < 0 || slot >= SOUND_SLOT_COUNT)
        return;
    SOUND_ReleaseSlot(&group->slots[slot]);
}

void SOUND_UnloadGroup(SoundGroup *group)
{
    if (!group || !group->group)
        return;
    ma_sound_group_stop(group->group);
    for (int i = 0; i < SOUND_SLOT_COUNT; i++)
        SOUND_UnloadSlot(group, i);
    ma_sound_group_start(group->group);
}

void SOUND_DestroyGroup(SoundGroup *group)
{
    if (!group || !group->group)
        return;
    SOUND_UnloadGroup(group);
    ma_sound_group_uninit(group->group);
    group->group = NULL;
}

int SOUND_PlaySlot2D(SoundGroup *group, int slot, float volume)
{
    SoundSlot *s = live_slot(group, slot);
    if (!s)
        return -1;
    ma_sound_set_spatialization_enabled(s->live, MA_FALSE);
    ma_sound_set_volume(s->live, clamp01(volume));
    ma_sound_seek_to_pcm_frame(s->live, 0);
    ma_sound_start(s->live);
    return slot;
}

int SOUND_PlaySlot3D(SoundGroup *group, int slot, float volume, float x, float y, float z)
{
    SoundSlot *s = live_slot(group, slot);
    if (!s)
        return -1;
    ma_sound_set_spatialization_enabled(s->live, MA_TRUE);
    ma_sound_set_positioning(s->live, ma_positioning_absolute);
    ma_sound_set_position(s->live, x, y, z);
    ma_sound_set_volume(s->live, clamp01(volume));
    ma_sound_set_velocity(s->live, 0.0f, 0.0f, 0.0f);
    ma_sound_set_direction(s->live, 0.0f, 0.0f, 0.0f);
    ma_sound_seek_to_pcm_frame(s->live, 0);
    ma_sound_start(s->live);
    return slot;
}

void SOUND_StopAllSlots(SoundGroup *group)
{
    if (!group || !group->group)
        return;
    for (int i = 0; i < SOUND_SLOT_COUNT; i++)
        if (group->slots[i].live)
            ma_sound_stop(group->slots[i].live);
}

void SOUND_StopGroupSlot(SoundGroup *group, int slot)
{
    SoundSlot *s = live_slot(group, slot);
    if (s)
        ma_sound_stop(s->live);
}

void SOUND_StartGroupSlot(SoundGroup *group, int slot)
{
    SoundSlot *s = live_slot(group, slot);
    if (s)
        ma_sound_start(s->live);
}

float SOUND_GetSlotVolume(SoundGroup *group, int slot)
{
    SoundSlot *s = live_slot(group, slot);
    return s ? ma_sound_get_volume(s->live) : 0.0f;
}

void SOUND_SetSlotVolume(SoundGroup *group, int slot, float volume)
{
    SoundSlot *s = live_slot(group, slot);
    if (s)
        ma_sound_set_volume(s->live, clamp01(volume));
}

/* ---- creation and shutdown ------------------------------------------------------- */

static void free_context(SoundContext *ctx)
{
    if (ctx->clockLock)
        SDL_DestroyMutex(ctx->clockLock);
    VxResFree(ctx);
}

SoundContext *SOUND_CreateStopped(PlatformContext *platform, TarqDatabase *database, vx_uint32 flags, int frequency,
                                  vx_uint16 bufferFrames)
{
    SoundContext *ctx = (SoundContext *)VxResAllocate(NULL, sizeof(SoundContext), VX_MEMORY_APPLICATION);
    if (!ctx) {
        VxLogError(SOUND_LOG, "Memory allocation failed.");
        return NULL;
    }
    ctx->clockLock = SDL_CreateMutex();
    ctx->platform = platform;
    ctx->database = database;
    ctx->flags = flags;

    SDL_AudioSpec wanted;
    SDL_zero(wanted);
    wanted.freq = frequency;
    wanted.format = AUDIO_F32LSB;
    wanted.channels = SOUND_CHANNELS;
    wanted.samples = bufferFrames;
    wanted.callback = SOUND_DeviceCallback;
    wanted.userdata = ctx;
    ctx->device = SDL_OpenAudioDevice(NULL, 0, &wanted, &ctx->obtained,
                                      SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (ctx->device == 0) {
        VxLogError(SOUND_LOG, "Can't open audio device: %s", SDL_GetError());
        free_context(ctx);
        return NULL;
    }

    ma_log_init(NULL, &ctx->log);
    ma_log_register_callback(&ctx->log, ma_log_callback_init(SOUND_ForwardLog, ctx));
    VxLogVerbose(SOUND_LOG, "miniaudio version: %s", ma_version_string());

    ma_engine_config config = ma_engine_config_init();
    config.pLog = &ctx->log;
    config.listenerCount = 1;
    config.channels = ctx->obtained.channels;
    config.sampleRate = (ma_uint32)ctx->obtained.freq;
    config.periodSizeInFrames = ctx->obtained.samples;
    config.noDevice = MA_TRUE;
    if (ma_engine_init(&config, &ctx->engine) != MA_SUCCESS) {
        VxLogError(SOUND_LOG, "Failed to initialise audio engine.");
        SDL_CloseAudioDevice(ctx->device);
        ma_log_uninit(&ctx->log);
        free_context(ctx);
        return NULL;
    }

    SOUND_CreateMusicGroup(ctx);
    SOUND_CreateGroup(&ctx->ambience, &ctx->engine, "ambience");
    SOUND_CreateGroup(&ctx->cutscenes, &ctx->engine, "cutscenes");
    SOUND_CreateGroup(&ctx->uiSounds, &ctx->engine, "ui sounds");
    SOUND_CreateGroup(&ctx->effects, &ctx->engine, "sfx");
    ctx->reverbOff = 0;

    ReverbNodeConfig reverb;
    REVERB_ConfigInit(&reverb, ma_engine_get_sample_rate(&ctx->engine), REVERB_PRESET_HALL, SOUND_WET_GAIN_DB, 0.0f,
                      0.0f);
    int failed = REVERB_Init(ma_engine_get_node_graph(&ctx->engine), &reverb, &ctx->reverb) != 0;
    if (!failed)
        failed = ma_node_attach_output_bus(&ctx->reverb, 0, ma_engine_get_endpoint(&ctx->engine), 0) != MA_SUCCESS;
    if (!failed && ctx->effects.group)
        failed = ma_node_attach_output_bus(ctx->effects.group, 0, &ctx->reverb, 0) != MA_SUCCESS;
    if (!failed && ctx->ambience.group)
        failed = ma_node_attach_output_bus(ctx->ambience.group, 0, &ctx->reverb, 0) != MA_SUCCESS;
    if (failed) {
        VxLogError(SOUND_LOG, "Failed to init reverb node");
        SDL_CloseAudioDevice(ctx->device);
        SOUND_ClearMusic(ctx);
        SOUND_DestroyGroup(&ctx->ambience);
        SOUND_DestroyGroup(&ctx->cutscenes);
        SOUND_DestroyGroup(&ctx->uiSounds);
        SOUND_DestroyGroup(&ctx->effects);
        REVERB_Uninit(&ctx->reverb);
        ma_engine_uninit(&ctx->engine);
        ma_log_uninit(&ctx->log);
        free_context(ctx);
        return NULL;
    }
    ma_engine_set_volume(&ctx->engine, 1.0f);
    return ctx;
}

SoundContext *SOUND_Create(PlatformContext *platform, TarqDatabase *database, vx_uint32 flags, int frequency,
                           vx_uint16 bufferFrames)
{
    SoundContext *ctx = SOUND_CreateStopped(platform, database, flags, frequency, bufferFrames);
    if (ctx)
        SDL_PauseAudioDevice(ctx->device, 0);
    return ctx;
}

void SOUND_Destroy(SoundContext *ctx)
{
    if (!ctx)
        return;
    /* The device goes first: closing it joins the mixing thread, so nothing reads the
     * graph while it is taken apart, and the output ends on what was playing rather
     * than on the silence of voices stopped one by one. */
    SDL_CloseAudioDevice(ctx->device);
    ctx->device = 0;
    SOUND_ClearMusic(ctx);
    SOUND_DestroyGroup(&ctx->ambience);
    SOUND_DestroyGroup(&ctx->cutscenes);
    SOUND_DestroyGroup(&ctx->uiSounds);
    SOUND_DestroyGroup(&ctx->effects);
    REVERB_Uninit(&ctx->reverb);
    ma_engine_uninit(&ctx->engine);
    ma_log_uninit(&ctx->log);
    free_context(ctx);
}

/* ---- the device callback and the clock ------------------------------------------ */

void SOUND_DeviceCallback(void *user, vx_uint8 *output, int byteCount)
{
    SoundContext *ctx = (SoundContext *)user;
    ctx->reverb.bypass = ctx->reverbOff;
    ma_uint32 channels = ma_engine_get_channels(&ctx->engine);
    ma_uint64 frames = byteCount > 0 ? (ma_uint64)byteCount / (channels * SOUND_SAMPLE_BYTES) : 0;
    ma_uint64 read = 0;
    if (frames)
        ma_engine_read_pcm_frames(&ctx->engine, output, frames, &read);
    /* What the engine did not fill is silence, not last period's bytes. */
    size_t filled = (size_t)read * channels * SOUND_SAMPLE_BYTES;
    if (byteCount > 0 && filled < (size_t)byteCount)
        memset(output + filled, 0, (size_t)byteCount - filled);
    Uint64 now = SDL_GetPerformanceCounter();
    SDL_LockMutex(ctx->clockLock);
    ctx->framesLastMixed = read;
    ctx->callbackTime = now;
    SDL_UnlockMutex(ctx->clockLock);
}

vx_uint32 SOUND_GetClock(SoundContext *ctx, vx_uint64 *frames, float *fraction)
{
    if (!ctx) {
        if (frames)
            *frames = 0;
        if (fraction)
            *fraction = 0.0f;
        return 0;
    }
    SDL_LockMutex(ctx->clockLock);
    vx_uint64 n = ctx->framesLastMixed;
    vx_uint64 t = ctx->callbackTime;
    SDL_UnlockMutex(ctx->clockLock);
    Uint64 now = SDL_GetPerformanceCounter();
    float f = (float)SDL_GetPerformanceFrequency();
    float r = (float)ma_engine_get_sample_rate(&ctx->engine);
    float part = 0.0f;
    if (n != 0) {
        part = ((float)(now - t) / f) / ((float)n / r);
        if (part > 1.0f)
            part = 1.0f;
    }
    if (frames)
        *frames = n;
    if (fraction)
        *fraction = part;
    return ma_engine_get_sample_rate(&ctx->engine);
}

/* ---- context operations ----------------------------------------------------------- */

float SOUND_SetMasterVolume(SoundContext *ctx, float volume)
{
    if (!ctx)
        return 0.0f;
    volume = clamp01(volume);
    ma_engine_set_volume(&ctx->engine, volume);
    return volume;
}

void SOUND_PauseStreams(SoundContext *ctx)
{
    if (!ctx)
        return;
    SOUND_PauseMusic(ctx);
    if (ctx->ambience.group)
        ma_sound_group_stop(ctx->ambience.group);
    if (ctx->cutscenes.group)
        ma_sound_group_stop(ctx->cutscenes.group);
}

void SOUND_ResumeStreams(SoundContext *ctx)
{
    if (!ctx)
        return;
    SOUND_ResumeMusic(ctx);
    if (ctx->ambience.group)
        ma_sound_group_start(ctx->ambience.group);
    if (ctx->cutscenes.group)
        ma_sound_group_start(ctx->cutscenes.group);
}

void SOUND_SetListenerPosition(SoundContext *ctx, float x, float y, float z)
{
    if (ctx)
        ma_engine_listener_set_position(&ctx->engine, 0, x, y, z);
}

void SOUND_SetListenerDirection(SoundContext *ctx, float dx, float dy, float dz, float upX, float upY, float upZ)
{
    if (!ctx)
        return;
    /* The direction is one of miniaudio's atomics; the world's up is a plain field that the
     * callback reads to place each positioned sound. It changes only under the device's
     * lock, which SDL holds around each call, and only when it is another (the game's is
     * always the same), so that the frame does not wait on the mixing. */
    ma_vec3f up = ma_engine_listener_get_world_up(&ctx->engine, 0);
    if (up.x != upX || up.y != upY || up.z != upZ) {
        SDL_LockAudioDevice(ctx->device);
        ma_engine_listener_set_world_up(&ctx->engine, 0, upX, upY, upZ);
        SDL_UnlockAudioDevice(ctx->device);
    }
    ma_engine_listener_set_direction(&ctx->engine, 0, dx, dy, dz);
}

int SOUND_PlaySlot(SoundContext *ctx, int group, int slot, float volume)
{
    return SOUND_PlaySlot2D(SOUND_SelectGroup(ctx, group), slot, volume);
}

int SOUND_PlaySlotAt(SoundContext *ctx, int group, int slot, float volume, float x, float y, float z)
{
    return SOUND_PlaySlot3D(SOUND_SelectGroup(ctx, group), slot, volume, x, y, z);
}

void SOUND_SetSlotPosition(SoundContext *ctx, int group, int slot, float x, float y, float z)
{
    SoundSlot *s = live_slot(SOUND_SelectGroup(ctx, group), slot);
    if (!s)
        return;
    ma_sound_set_position(s->live, x, y, z);
    ma_sound_set_velocity(s->live, 0.0f, 0.0f, 0.0f);
    ma_sound_set_direction(s->live, 0.0f, 0.0f, 0.0f);
}

void SOUND_SetSlotPitch(SoundContext *ctx, int group, int slot, float pitch)
{
    (void)ctx;
    (void)group;
    (void)slot;
    (void)pitch;
}

void SOUND_StopGroup(SoundContext *ctx, int group)
{
    SOUND_StopAllSlots(SOUND_SelectGroup(ctx, group));
}

void SOUND_StopSlot(SoundContext *ctx, int group, int slot)
{
    SOUND_StopGroupSlot(SOUND_SelectGroup(ctx, group), slot);
}

float SOUND_GetGroupVolume(SoundContext *ctx, int group)
{
    SoundGroup *g = SOUND_SelectGroup(ctx, group);
    return g && g->group ? ma_sound_group_get_volume(g->group) : 0.0f;
}

float SOUND_SetGroupVolume(SoundContext *ctx, int group, float volume)
{
    SoundGroup *g = SOUND_SelectGroup(ctx, group);
    if (!g || !g->group)
        return 0.0f;
    ma_sound_group_set_volume(g->group, volume);
    return volume;
}

int SOUND_LoadSample(SoundContext *ctx, int group, const char *name)
{
    return SOUND_LoadWav(SOUND_SelectGroup(ctx, group), name);
}

void SOUND_UnloadSample(SoundContext *ctx, int group, int slot)
{
    SOUND_UnloadSlot(SOUND_SelectGroup(ctx, group), slot);
}

ma_engine *SOUND_GetEngine(SoundContext *ctx)
{
    return ctx ? &ctx->engine : NULL;
}

ma_sound *SOUND_GetGroupNode(SoundContext *ctx, int group)
{
    SoundGroup *g = SOUND_SelectGroup(ctx, group);
    return g ? g->group : NULL;
}

void SOUND_PauseGroup(SoundContext *ctx, int group)
{
    ma_sound *node = SOUND_GetGroupNode(ctx, group);
    if (node)
        ma_sound_group_stop(node);
}

void SOUND_ResumeGroup(SoundContext *ctx, int group)
{
    ma_sound *node = SOUND_GetGroupNode(ctx, group);
    if (node)
        ma_sound_group_start(node);
}
