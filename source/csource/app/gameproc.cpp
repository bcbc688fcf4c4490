/*
 * gameproc.cpp -- the game-state procedures and the level requests.
 *
 * The procedures of the start-up road (logos, films, loading, intro, main menu) run in
 * full; the others enter their screen and wait for the play, island and front-end
 * modules that drive them.
 */
#include "source/csource/app/gameproc.h"

#include <SDL.h>
#include <stdlib.h>
#include <string.h>

#include "audio/sound.h"
#include "source/csource/app/appwiring.h"
#include "source/csource/app/gameinput.h"
#include "render/renderer.h"
#include "source/csource/strat/gameplay.h"
#include "source/csource/sound/gamesound.h"
#include "source/csource/app/gamestate.h"
#include "source/csource/world/worldcalls.h"
#include "source/csource/world/levelstate.h"
#include "source/csource/world/modelset.h"
#include "source/csource/app/platformlayer.h"
#include "source/csource/strat/strat.h"
#include "source/csource/app/tarqmain.h"
#include "ui/tarqui.h"
#include "video/fmv.h"
#include "vorlex/core/fw/vxdiag.h"

int g_levelNumber;
int g_subLevel;
int g_worldReload;
int g_resetProgress;
int g_bossIntroSeen;
char g_namedMap[64];
void *g_startupArenaMark;
vx_int32 IslandLevelSteps;
ModelSet g_frontendHeroSet;
ModelSet g_frontendRockSet;

static const char *const logo_films[] = {
    "logo_anims/VelmoranRoom/VelmoranRoom",
    "logo_anims/MorvanelLogo/MorvanelLogo",
    "logo_anims/OlvLogo/OlvLogo",
};

void GameProcReset(void)
{
    g_levelNumber = 0;
    g_subLevel = 0;
    g_worldReload = 0;
    g_resetProgress = 0;
    g_bossIntroSeen = 0;
    g_namedMap[0] = '\0';
    g_startupArenaMark = NULL;
    g_frontendHeroSet = ModelSet{};
    g_frontendRockSet = ModelSet{};
    IslandLevelSteps = 0;
}

static void switch_screen(int screen)
{
    if (g_tarqUI)
        g_tarqUI->SwitchScreen(screen);
}

static void play_refusal(void)
{
    AUDIO_PlayUI(g_audioSlotBonBeep, 50, 0);
}

void NullFrameProc(int state, float frameTime)
{
    (void)state;
    (void)frameTime;
}

void LogoProc(int state, int phase)
{
    (void)state;
    if (phase == GAME_PHASE_TICK && GetFinalRequestedState() != GS_GAME)
        StartFMVPlayback(logo_films, 3, GS_INTRO);
}

void DemoProc(int state, int phase)
{
    if (phase == GAME_PHASE_ENTER)
        switch_screen(state);
}

void MainMenuProc(int state, int phase)
{
    (void)state;
    if (phase == GAME_PHASE_ENTER) {
        g_resetProgress = 1;
        if (FADE_IsRunning())
            FADE_Start(1);
        srand(GetTimeMs());
        switch_screen(0);
        SCENE_RenderMenuFrame();
        LEVEL_Start(rand() & 3, 2048);
        switch_screen(GS_MAIN_MENU);
        SOUND_PlayMusic(g_soundContext, 11);
        LevelTickCount = 0;
    } else if (phase == GAME_PHASE_LEAVE) {
        int next = GetFinalRequestedState();
        if (next == GS_INTRO || next == GS_ISLAND)
            SOUND_StopMusic(g_soundContext);
    }
}

void BonusContentProc(int state, int phase)
{
    if (phase == GAME_PHASE_ENTER)
        switch_screen(state);
}

void GameProc(int state, int phase)
{
    if (phase == GAME_PHASE_ENTER) {
        CUTSCENE_Reset();
        LEVEL_Start(g_levelNumber, g_subLevel);
        switch_screen(state);
    } else if (phase == GAME_PHASE_TICK) {
        if (GamePaused) {
            PANEL_ShowAll();
            return;
        }
        ReadPad(LevelTickCount);
        stProcessStrategies();
        CAMERA_Update();
    } else if (phase == GAME_PHASE_LEAVE) {
        SOUND_StopAmbient(g_soundContext);
        SOUND_StopStream(g_soundContext);
        PANEL_Free();
    }
}

void CreditsProc(int state, int phase)
{
    if (phase == GAME_PHASE_ENTER)
        switch_screen(state);
    else if (phase == GAME_PHASE_LEAVE)
        FADE_Start(1);
}

void IntroProc(int state, int phase)
{
    (void)state;
    if (phase == GAME_PHASE_ENTER) {
        SOUND_StopMusic(g_soundContext);
        CUTSCENE_Reset();
        LEVEL_Stop();
        switch_screen(0);
        g_gameFlags |= 1u;
        SCENE_Hide();
        FADE_Suspend();
        FADE_Resume();
        TEXT_DestroyAll();
        SCENE_Show();
        g_gameFlags &= ~1u;
        switch_screen(GS_INTRO);
    } else if (phase == GAME_PHASE_TICK) {
        if (CUTSCENE_Update(0))
            SetGameState(GS_MAIN_MENU);
    }
}

void IslandProc(int state, int phase)
{
    if (phase == GAME_PHASE_ENTER) {
        g_islandWorldShown = g_levelNumber / 10;
        switch_screen(state);
    } else if (phase == GAME_PHASE_LEAVE) {
        PANEL_Free();
        SOUND_StopMusic(g_soundContext);
    }
}

void ContinueProc(int state, int phase)
{
    if (phase == GAME_PHASE_ENTER) {
        switch_screen(state);
        SCENE_Hide();
        SOUND_StopGroup(g_soundContext, SOUND_GROUP_EFFECTS);
        FADE_Start(1);
    } else if (phase == GAME_PHASE_LEAVE) {
        SCENE_Show();
    }
}

void DeadProc(int state, int phase)
{
    if (phase == GAME_PHASE_ENTER) {
        switch_screen(state);
        LEVEL_Stop();
        CUTSCENE_Reset();
    } else if (phase == GAME_PHASE_TICK) {
        if (CUTSCENE_Update(19))
            SetGameState(GS_MAIN_MENU);
    } else {
        LEVEL_Stop();
        CUTSCENE_Reset();
    }
}

static int preload_level(void)
{
    return g_levelNumber + (GetDeferredGameState() == GS_INTRO ? 1000 : 0);
}

void LoadingProc(int state, int phase)
{
    (void)state;
    if (phase == GAME_PHASE_ENTER) {
        LEVEL_ForgetMap();
        RendererClearDrawList();
        LEVEL_Stop();
        CUTSCENE_Reset();
        switch_screen(GS_LOADING);
        if (!IsStartupPreloadDone()) {
            if (g_tarqUI)
                g_tarqUI->CreateScreens();
            HDAssetsRequestPreload(0);
        } else {
            HDAssetsUnloadLevel(1);
            HDAssetsRequestPreload(preload_level());
        }
    } else if (phase == GAME_PHASE_TICK) {
        if (!HDAssetsIsPreloadDone())
            return;
        if (IsStartupPreloadDone()) {
            int deferred = GetDeferredGameState();
            if (deferred != GS_MAX) {
                SetGameStateDirect(deferred);
                SetDeferredGameState(GS_MAX);
            }
            return;
        }
        stPreload();
        PROGRESS_ClearCodeFlags();
        VxLogInfo("SPEED", "{\"name\": \"is_loading\", \"address\": \"%p\", \"size\": %d}", (void *)&g_gameFlags, 4);
        /* Kept out of the per-level lists: they stay loaded for the whole run. */
        MODEL_LoadSet("frontend/tarqc.mod", &g_frontendHeroSet, MODEL_SCOPE_NONE);
        MODEL_LoadSet("frontend/tarqroc.mod", &g_frontendRockSet, MODEL_SCOPE_NONE);
        g_startupArenaMark = GameMemGetMark();
        SetStartupPreloadDone();
        HDAssetsUnloadLevel(1);
        HDAssetsRequestPreload(preload_level());
    } else {
        LEVEL_Stop();
        CUTSCENE_Reset();
    }
}

int IsSafeMapName(const char *name)
{
    if (!name || !*name || strlen(name) >= sizeof g_namedMap)
        return 0;
    if (strstr(name, ".."))
        return 0;
    for (const char *p = name; *p; p++) {
        unsigned char c = (unsigned char)*p;
        if (c == '/' || c == '\\' || c == ':' || c < 0x20 || c == 0x7F)
            return 0;
    }
    return 1;
}

void StartNamedMap(const char *name, int flag)
{
    if (!name || GetGameState() == GS_INTRO) {
        play_refusal();
        return;
    }
    /* The name comes from outside (the command line): only a bare file name is used, so
     * it cannot reach a file outside the maps archive's folder. */
    if (!IsSafeMapName(name)) {
        VxLogError("TARQ", "Refusing the map name \"%s\": a map is named by its file name alone.", name);
        play_refusal();
        return;
    }
    g_worldReload = 1;
    LEVEL_RestartWorld();
    g_levelNumber = 1024;
    g_subLevel = 0;
    g_bossIntroSeen = (flag == 0);
    g_resetProgress = 1;
    SetGameState(GS_GAME);
    SDL_strlcpy(g_namedMap, name, sizeof g_namedMap);
}
