/*
 * gamesound.h -- the game's sound interface: the AUDIO_ layer that owns the one
 * SoundContext and turns the game's units into the sound module's: fixed-point
 * positions (20.12) into floats, volumes 0..127 (effects and interface sounds) and
 * 0..16 (the player's option volumes) into 0..1, and 0-based slots into 1-based handles
 * (slot + 1; 0 = no sound). It keeps the player's volumes and music mode in the option
 * block of the save file, and the marks that tell a level's effect slots from the ones
 * loaded at start-up, so that a level change unloads only the level's.
 *
 * Until AUDIO_Init has made the context (or when it could not), every call does nothing,
 * play calls return -1 and getters 0. Main thread only.
 *
 * Platform services: the sound module (audio/sound.h), which the game links to the
 * platform layer's paths and WAD archives and to the game database here.
 */
#pragma once

#include "vorlex/core/fw/vxtypes.h"

struct SoundContext;
struct Strat;

/* The one sound context; null until AUDIO_Init succeeds. Shared with the film player
 * and the debug panel. */
extern struct SoundContext *g_soundContext;

/* Interface-group slots of the preloaded interface sounds "SELECT", "START",
 * "BON_BEEP", "CRYS", "SEEDRED", and effects-group slots of the preloaded effects
 * "DEATHFX" and "CRYS"; -1 when not loaded. */
extern int g_audioSlotSelect, g_audioSlotStart, g_audioSlotBonBeep, g_audioSlotCrys, g_audioSlotSeedRed;
extern int g_audioSlotDeathFx, g_audioSlotSfxCrys;

/* Effects-slot marks of the level reset (AUDIO_ResetLevel): the last slot loaded by the
 * strat system's start-up preload, the last one loaded when the hero's strat was
 * resolved for this level (0 = none; both set by the strat system), and the highest one
 * loaded by AUDIO_LoadLevelSample. */
extern int g_audioPreloadMark, g_audioHeroMark, g_audioTop;

struct SoundGameLink;
/* The sound module's link to the game (data paths, WAD archives, music tracks), as
 * AUDIO_Init installs it. */
void AUDIO_BuildGameLink(struct SoundGameLink *link);

/* Creates the context from the game's settings and preloads the seven sounds; 1 when
 * started (also when already started), 0 when creation failed. */
int AUDIO_Init(void);
/* Destroys the context (nothing when not started). */
void AUDIO_Shutdown(void);
/* Forgets the context and the slots and marks, as at program start (tests). */
void AUDIO_Reset(void);

/* Stops ambience, cut-scene stream and effects; a full reset also stops the music,
 * empties the music cache and unloads the level's effect slots above the start-up
 * preload, a partial one those above the hero's. */
void AUDIO_ResetLevel(int full);
/* Loads the name's WAV into the effects group: the slot (the new top), or -1. */
int AUDIO_LoadLevelSample(const char *name);

/* Play calls: volume 0..127, the third value is not used. The handle (slot + 1), 0 when
 * the slot cannot play, -1 when sound has not started. */
int AUDIO_PlaySfx(int slot, int volume, int unused);
int AUDIO_PlayUI(int slot, int volume, int unused);
int AUDIO_PlaySfxAt(int slot, int volume, int unused, const struct Strat *strat);
/* Handle calls (a handle of 0 does nothing). */
void AUDIO_MoveSfx(int unused, int handle, const struct Strat *strat);
void AUDIO_StopSfx(int handle);
void AUDIO_SetSfxPitch(int handle, vx_int16 pitch);
/* The pitch factor of a legacy pitch: 1 for 0, else 0.8 + 0.3 x (pitch + 128) / 256. */
float AUDIO_PitchFactor(vx_int16 pitch);
/* A 20.12 coordinate as a float in world units (within +-32768 units). */
float AUDIO_FixedToFloat(vx_int32 value);

/* The listener at position, looking at lookAt (20.12 triples), world up +y. */
void AUDIO_SetListener(const vx_int32 position[3], const vx_int32 lookAt[3]);
/* Hooks of the screen fades; they do nothing. */
void AUDIO_FadeIn(int level);
void AUDIO_FadeOut(int level);

/* Music mode: keeps playing the current number under the new mode and stores the mode
 * in the option block. */
void AUDIO_SetMusicMode(int mode);
int AUDIO_GetMusicMode(void);
/* Option volumes 0..16: each setter clamps, stores the value in the option block and
 * sets its groups to volume / 16 (effects: the effects, interface and cut-scene
 * groups); each getter gives its group's volume x 16, truncated. */
void AUDIO_SetMusicVolume(int volume);
int AUDIO_GetMusicVolume(void);
void AUDIO_SetAmbientVolume(int volume);
int AUDIO_GetAmbientVolume(void);
void AUDIO_SetEffectsVolume(int volume);
int AUDIO_GetEffectsVolume(void);
