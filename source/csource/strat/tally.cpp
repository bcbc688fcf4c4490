/*
 * tally.cpp -- the end-of-level tally.
 */
#include "source/csource/strat/tally.h"

#include <string.h>

#include "audio/sound.h"
#include "render/renderer.h"
#include "source/csource/app/achievements.h"
#include "source/csource/app/menulink.h"
#include "source/csource/app/tarqmain.h"
#include "source/csource/sound/gamesound.h"
#include "source/csource/strat/stratglobals.h"
#include "source/csource/strat/stratvm.h"
#include "source/csource/world/camera.h"
#include "vorlex/core/fw/vxdiag.h"

static void stop_music(void)
{
    SOUND_StopMusic(g_soundContext);
}

static void stop_ambient(void)
{
    SOUND_StopAmbient(g_soundContext);
}

static void play_jingle(void)
{
    SOUND_SetGroupVolume(g_soundContext, SOUND_GROUP_CUTSCENE,
                         SOUND_GetGroupVolume(g_soundContext, SOUND_GROUP_EFFECTS));
    SOUND_PlayStream(g_soundContext, TALLY_JINGLE_STREAM);
}

static void play_sound(int seed, int volume)
{
    AUDIO_PlayUI(seed ? g_audioSlotSeedRed : g_audioSlotCrys, volume, 0);
}

static const TallyCalls kRealCalls = {RendererPushPreFadeColour, RendererPopPreFadeColour, stop_music,
                                      stop_ambient,              play_jingle,              play_sound,
                                      ACHIEVEMENTS_IncrementAchievement};

TallyCalls Tally = kRealCalls;

static TallyState s_tally;

void TALLY_Reset(void)
{
    memset(&s_tally, 0, sizeof s_tally);
    Tally = kRealCalls;
}

const TallyState *TALLY_GetState(void)
{
    return &s_tally;
}

void TALLY_Start(void)
{
    s_tally.active = 1;
    /* The follow camera takes no player control until the next level's camera loads. */
    CameraRig.frozen = 1;
    if (!s_tally.overlayPushed) {
        static const float kDim[4] = {0.0f, 0.0f, 0.0f, 0.5f};
        Tally.pushPreFade(kDim);
        s_tally.overlayPushed = 1;
    }
    Tally.stopMusic();
    Tally.stopAmbient();
    Tally.playJingle();
    s_tally.started = 0;
    PANEL_HideAll();
    s_tally.delay = TALLY_START_DELAY;
    MENULINK_TallyStart();
}

static void count_one(void)
{
    s_tally.delay = 1;
    /* A count taken below zero (a strat may remove a crystal the hero never had) has
     * nothing to move: counted down, it would run on for billions of frames, a life
     * every hundred. */
    if (crystalCount <= 0)
        return;
    crystalCount--;
    crystalTotal++;
    if (crystalTotal >= TALLY_LIFE_CRYSTALS) {
        crystalTotal -= TALLY_LIFE_CRYSTALS;
        lives++;
        Tally.playSound(TALLY_SOUND_SEEDRED, TALLY_SOUND_VOLUME);
    } else {
        Tally.playSound(TALLY_SOUND_CRYS, TALLY_SOUND_VOLUME);
    }
}

void TALLY_Update(void)
{
    if (s_tally.active != 1)
        return;
    if (!s_tally.started) {
        s_tally.started = 1;
        s_tally.wait = TALLY_WAIT;
        if (crystalCount > 0)
            Tally.incrementAchievement("crystalCollect", (double)crystalCount);
        else if (crystalCount < 0)
            VxLogWarning(STRAT_CATEGORY, "The tally finds %d crystals; none are counted.", (int)crystalCount);
    } else if (s_tally.wait != 0) {
        if (--s_tally.wait == 0) {
            s_tally.delay = TALLY_RESUME_DELAY;
            return;
        }
    }
    if (s_tally.delay-- > 0)
        return;
    count_one();
}

void TALLY_Stop(void)
{
    if (!s_tally.active)
        return;
    Tally.stopMusic();
    s_tally.active = 0;
}

int TALLY_IsIdle(void)
{
    return s_tally.active ? 0 : 1;
}

void TALLY_ClearOverlay(void)
{
    if (!s_tally.overlayPushed)
        return;
    Tally.popPreFade();
    s_tally.overlayPushed = 0;
}
