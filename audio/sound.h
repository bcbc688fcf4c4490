/*
 * sound.h -- the sound module as the game sees it: one SoundContext with four groups
 * (bit 1 effects, 2 interface sounds, 4 ambience, 8 cut-scene streams), music by track
 * id, ambience loops and cut-scene streams. A context that failed to start is null, and
 * every operation then does nothing (getters return 0, loaders -1).
 *
 * Platform services: the audio device (mixing runs on the audio thread).
 */
#pragma once

struct SoundContext;

#define SOUND_GROUP_EFFECTS 1
#define SOUND_GROUP_UI 2
#define SOUND_GROUP_AMBIENT 4
#define SOUND_GROUP_CUTSCENE 8

/* Settings the context is created with. */
typedef struct SoundConfig {
    int musicDisabled;
    int soundEnabled;
    int sampleRate;
    int frameSize;
} SoundConfig;

/* The context, or null when no device could be opened. */
struct SoundContext *SOUND_Create(const SoundConfig *config);
void SOUND_Destroy(struct SoundContext *ctx);

/* Master volume 0..1 (clamped). */
void SOUND_SetMasterVolume(struct SoundContext *ctx, float volume);
float SOUND_GetGroupVolume(struct SoundContext *ctx, int group);
void SOUND_SetGroupVolume(struct SoundContext *ctx, int group, float volume);
void SOUND_StopGroup(struct SoundContext *ctx, int group);
void SOUND_StopAmbient(struct SoundContext *ctx);
void SOUND_StopStream(struct SoundContext *ctx);
void SOUND_PlayMusic(struct SoundContext *ctx, int track);
void SOUND_StopMusic(struct SoundContext *ctx);
void SOUND_PauseMusic(struct SoundContext *ctx);
void SOUND_ResumeMusic(struct SoundContext *ctx);
/* Loads a track of the current music mode without playing it; -1 on failure. */
int SOUND_PreloadMusic(struct SoundContext *ctx, int track);
void SOUND_PlayAmbient(struct SoundContext *ctx, int index);
void SOUND_PlayStream(struct SoundContext *ctx, int index);
