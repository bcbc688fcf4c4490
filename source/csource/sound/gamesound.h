/*
 * gamesound.h -- the game's sound interface: the AUDIO_ layer that owns the one
 * SoundContext and turns the game's units (fixed-point positions, volumes 0..127 and
 * 0..16, 1-based handles) into the sound module's. Without a context every call does
 * nothing and AUDIO_PlayUI returns -1.
 *
 * Platform services: the sound module (audio/sound.h).
 */
#pragma once

#include "vorlex/core/fw/vxtypes.h"

struct SoundContext;

/* The one sound context; null until AUDIO_Init succeeds. */
extern struct SoundContext *g_soundContext;

/* Interface-group slots of the preloaded interface sounds ("SELECT", "START",
 * "BON_BEEP", "CRYS", "SEEDRED") and the effect "DEATHFX"; -1 when not loaded. */
extern int g_audioSlotSelect, g_audioSlotStart, g_audioSlotBonBeep, g_audioSlotCrys, g_audioSlotSeedRed;
extern int g_audioSlotDeathFx;

/* Creates the context from the game's settings and preloads the interface sounds;
 * 1 when started (also when already started), 0 when creation failed. */
int AUDIO_Init(void);
void AUDIO_Shutdown(void);
/* Each clamps, keeps the value in the option block and applies it. */
void AUDIO_SetMusicMode(int mode);
void AUDIO_SetEffectsVolume(int volume); /* 0..16 */
void AUDIO_SetMusicVolume(int volume);   /* 0..16 */
void AUDIO_SetAmbientVolume(int volume); /* 0..16 */
/* Plays an interface slot at volume / 127; slot + 1, or -1 without a context. */
int AUDIO_PlayUI(int slot, int volume, int unused);
/* The listener from two 20.12 fixed-point points. */
void AUDIO_SetListener(const vx_int32 position[3], const vx_int32 lookAt[3]);
void AUDIO_FadeIn(int level);
void AUDIO_FadeOut(int level);
/* Stops ambience, streams and effects; with a non-zero flag also the music and the
 * level's effect slots. */
void AUDIO_ResetLevel(int flag);
