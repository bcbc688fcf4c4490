/*
 * null_sound.cpp -- the sound module until it lands: no device is opened, so the
 * context is always null and every call is the null context's "do nothing".
 */
#include "audio/sound.h"

#include "vorlex/core/fw/vxdiag.h"

SoundContext *SOUND_Create(const SoundConfig *config)
{
    (void)config;
    VxLogInfo("AUDIO", "No sound module: the game runs silently.");
    return nullptr;
}

void SOUND_Destroy(SoundContext *) {}
void SOUND_SetMasterVolume(SoundContext *, float) {}
float SOUND_GetGroupVolume(SoundContext *, int) { return 0.0f; }
void SOUND_SetGroupVolume(SoundContext *, int, float) {}
void SOUND_StopGroup(SoundContext *, int) {}
void SOUND_StopAmbient(SoundContext *) {}
void SOUND_StopStream(SoundContext *) {}
void SOUND_PlayMusic(SoundContext *, int) {}
void SOUND_StopMusic(SoundContext *) {}
void SOUND_PauseMusic(SoundContext *) {}
void SOUND_ResumeMusic(SoundContext *) {}
int SOUND_PreloadMusic(SoundContext *, int) { return -1; }
void SOUND_PlayAmbient(SoundContext *, int) {}
void SOUND_PlayStream(SoundContext *, int) {}
