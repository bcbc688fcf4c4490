/*
 * gamesound_standin.cpp -- the game's sound interface until the sound module lands:
 * the context stays null, so the game runs silently and every call does nothing.
 */
#include "source/csource/sound/gamesound.h"

#include "audio/sound.h"

SoundContext *g_soundContext;
int g_audioSlotSelect = -1, g_audioSlotStart = -1, g_audioSlotBonBeep = -1, g_audioSlotCrys = -1,
    g_audioSlotSeedRed = -1;
int g_audioSlotDeathFx = -1;

int AUDIO_Init(void)
{
    if (g_soundContext)
        return 1;
    g_soundContext = SOUND_Create(NULL, NULL, 0, 48000, 1024);
    return g_soundContext != nullptr;
}

void AUDIO_Shutdown(void)
{
    SOUND_Destroy(g_soundContext);
    g_soundContext = nullptr;
}

void AUDIO_SetMusicMode(int) {}
void AUDIO_SetEffectsVolume(int) {}
void AUDIO_SetMusicVolume(int) {}
void AUDIO_SetAmbientVolume(int) {}

int AUDIO_PlayUI(int slot, int volume, int unused)
{
    (void)volume;
    (void)unused;
    if (!g_soundContext || slot < 0)
        return -1;
    return slot + 1;
}

void AUDIO_SetListener(const vx_int32 *, const vx_int32 *) {}
void AUDIO_FadeIn(int) {}
void AUDIO_FadeOut(int) {}

void AUDIO_ResetLevel(int flag)
{
    SOUND_StopAmbient(g_soundContext);
    SOUND_StopStream(g_soundContext);
    SOUND_StopGroup(g_soundContext, SOUND_GROUP_EFFECTS);
    if (flag)
        SOUND_StopMusic(g_soundContext);
}
