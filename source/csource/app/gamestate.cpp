/*
 * gamestate.cpp -- the game-state table, the state switch and the frame driver.
 */
#include "source/csource/app/gamestate.h"

#include <SDL.h>
#include <stdio.h>

#include "render/renderer.h"
#include "source/csource/app/appwiring.h"
#include "source/csource/strat/filelist.h"
#include "source/csource/strat/boss.h"
#include "source/csource/strat/gameplay.h"
#include "source/csource/strat/player.h"
#include "source/csource/app/gameinput.h"
#include "source/csource/app/gameproc.h"
#include "source/csource/sound/gamesound.h"
#include "source/csource/strat/strattick.h"
#include "formats/animset.h"
#include "source/csource/world/cutscene.h"
#include "source/csource/world/door.h"
#include "source/csource/world/worldcalls.h"
#include "source/csource/world/levelstate.h"
#include "source/csource/world/material.h"
#include "source/csource/world/scenefeed.h"
#include "formats/modelset.h"
#include "source/csource/strat/strat.h"
#include "source/csource/app/tarqlog.h"
#include "source/csource/app/tarqmain.h"
#include "source/csource/world/texanim.h"
#include "video/fmv.h"

const GameStateEntry GameStateTable[GS_MAX] = {
    {LogoProc, NullFrameProc},         {FMVProc, FMVUpdate},          {DemoProc, NullFrameProc},
    {MainMenuProc, NullFrameProc},     {BonusContentProc, NullFrameProc}, {GameProc, NullFrameProc},
    {CreditsProc, NullFrameProc},      {IntroProc, NullFrameProc},    {IslandProc, NullFrameProc},
    {ContinueProc, NullFrameProc},     {DeadProc, NullFrameProc},     {LoadingProc, NullFrameProc},
};

static const char *const state_names[GS_MAX] = {
    "GS_MIN",  "GS_FMV",   "GS_DEMO",   "GS_MAIN_MENU", "GS_BONUS_CONTENT", "GS_GAME",
    "GS_CREDITS", "GS_INTRO", "GS_ISLAND", "GS_CONTINUE", "GS_DEAD",       "GS_LOADING",
};

vx_uint32 g_gameFlags;
int g_islandWorldShown;

static int current_state = GS_MIN;
static int requested_state = GS_MAX;
static int deferred_state = GS_MAX;
static int previous_state = GS_MIN;
static int startup_preload_done;
static int start_latch;
static float leftover_time;
static double play_time;
static int island_change_pending;
static int demo_ending;
static vx_uint32 morph_update_counter;
static vx_uint32 state_entries;

static const char *state_name(int state)
{
    return state >= 0 && state < GS_MAX ? state_names[state] : "none";
}

void GameStateReset(void)
{
    current_state = GS_MIN;
    requested_state = deferred_state = GS_MAX;
    previous_state = GS_MIN;
    startup_preload_done = 0;
    start_latch = 0;
    leftover_time = 0.0f;
    play_time = 0.0;
    island_change_pending = 0;
    demo_ending = 0;
    morph_update_counter = 0;
    state_entries = 0;
    g_gameFlags = 0;
    g_islandWorldShown = 0;
}

int GetGameState(void) { return current_state; }
vx_uint32 GetGameStateEntries(void) { return state_entries; }
int GetPrevGameState(void) { return previous_state; }
int GetRequestedGameState(void) { return requested_state; }
int GetDeferredGameState(void) { return deferred_state; }
void SetDeferredGameState(int state) { deferred_state = state; }
int IsStartupPreloadDone(void) { return startup_preload_done; }
void SetStartupPreloadDone(void) { startup_preload_done = 1; }
float GetLeftoverTime(void) { return leftover_time; }
double GetPlayTime(void) { return play_time; }

int GetFinalRequestedState(void)
{
    return requested_state == GS_LOADING ? deferred_state : requested_state;
}

int IsDemoState(void) { return current_state == GS_DEMO; }
int IsTitleSceneState(void) { return current_state == GS_MAIN_MENU || current_state == GS_CREDITS; }
int IsIslandState(void) { return current_state == GS_ISLAND; }

int IsCutsceneActive(void)
{
    return current_state == GS_INTRO || current_state == GS_DEAD || g_cutsceneId != CUTSCENE_NONE;
}

int AnyKeyPressed(void)
{
    return APP_InputAnyPlainKey();
}

static void play_refusal(void)
{
    AUDIO_PlayUI(g_audioSlotBonBeep, 50, 0);
}

void SetGameStateDirect(int state)
{
    previous_state = current_state;
    requested_state = state;
}

void SetGameState(int state)
{
    if (state < 0 || state >= GS_MAX || !GameStateTable[state].proc) {
        play_refusal();
        return;
    }
    if (state != current_state) {
        bool detour = (state != GS_FMV && !startup_preload_done) || state == GS_DEMO || state == GS_MAIN_MENU ||
                      state == GS_GAME || state == GS_CREDITS || state == GS_INTRO || state == GS_ISLAND;
        if (detour) {
            deferred_state = state;
            state = GS_LOADING;
        }
    }
    SetGameStateDirect(state);
}

void UpdateGameState(void)
{
    if (requested_state == GS_MAX)
        return;
    if (!FADE_IsDone())
        return;
    GameStateTable[current_state].proc(current_state, GAME_PHASE_LEAVE);
    TEXT_DestroyAll();
    SPRITE_DestroyAll();
    TALLY_ClearOverlay();
    int from = current_state;
    current_state = requested_state;
    requested_state = GS_MAX;
    /* SDL's own log: the flow of states shows in output.log whatever the log level. */
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Game state %s -> %s (%.3f s after the start)", state_name(from),
                state_name(current_state), LOG_SecondsSinceStart());
    state_entries++;
    GameStateTable[current_state].proc(current_state, GAME_PHASE_ENTER);
    MENU_ResetRepeat();
}

static int ticks_stop_frame(int state)
{
    return state == GS_INTRO || state == GS_DEAD || state == GS_LOADING || IsCutsceneActive();
}

int GameFrame(int runTicks, float frameTime, float *accumulator)
{
    int state = current_state;
    if (state < 0 || state >= GS_MAX || !GameStateTable[state].proc) {
        fputs("Indeterminate game state\n", stderr);
        RequestQuit();
        return 0;
    }
    const GameStateEntry &row = GameStateTable[state];

    /* Releasing Start (or Escape) skips the start-up films. */
    if (APP_InputNavStart()) {
        start_latch = 1;
    } else if (start_latch) {
        start_latch = 0;
        if (state == GS_FMV)
            SetGameState(GS_INTRO);
    }

    if (state == GS_MIN) {
        row.proc(state, GAME_PHASE_TICK);
        if (current_state == GS_MIN)
            return 0;
    }

    if (state == GS_ISLAND) {
        int world = g_levelNumber / 10;
        bool requested = false;
        if ((world != g_islandWorldShown || island_change_pending) && FADE_IsDone()) {
            if (island_change_pending) {
                g_gameFlags |= 8u;
                g_islandWorldShown = world;
                island_change_pending = 0;
                TEXT_DestroyAll();
                SPRITE_DestroyAll();
                SetGameState(GS_ISLAND);
                requested = true;
            } else {
                FADE_Start(8);
                island_change_pending = 1;
            }
        }
        if (!requested)
            g_gameFlags &= ~8u;
    }

    if (row.frame)
        row.frame(state, frameTime);

    int ticks = 0;
    if (runTicks && *accumulator >= GAME_TICK_SECONDS) {
        while (*accumulator >= GAME_TICK_SECONDS) {
            row.proc(state, GAME_PHASE_TICK);
            if (state == GS_DEMO && !GamePaused) {
                if (LevelTickCount < g_DemoLength)
                    ReadPad(LevelTickCount);
                stProcessStrategies();
                CAMERA_Update();
                if (LevelTickCount + 10 >= g_DemoLength && FADE_IsDone() && !demo_ending) {
                    FADE_Start(8);
                    demo_ending = 1;
                } else if (FADE_IsDone() && demo_ending) {
                    demo_ending = 0;
                    SetGameState(GS_MAIN_MENU);
                }
            } else if (state == GS_MAIN_MENU || state == GS_CREDITS) {
                stProcessStrategies();
                CAMERA_UpdateTitleOrbit();
            } else if (state == GS_ISLAND) {
                stProcessStrategies();
                CAMERA_UpdateOrbit();
            }
            if (!(state == GS_INTRO || state == GS_CONTINUE || state == GS_DEAD || state == GS_LOADING ||
                  IsCutsceneActive()))
                SPECFX_Update();
            FollowCameraStoreTickState();
            BOSS_Update(1.0f / 30.0f);
            *accumulator -= GAME_TICK_SECONDS;
            LevelTickCount++;
            ticks++;
        }
    }

    if (runTicks && !GamePaused) {
        leftover_time = *accumulator;
        play_time += frameTime;
        if (play_time > 3600.0)
            play_time = 0.0;
    }

    if (ticks_stop_frame(state)) {
        /* While a scene plays, the cut-scene player builds the list in its tick (the map,
         * then the figures it places); before and after, the current map still shows. */
        if (state != GS_LOADING && IsCutsceneActive() && !CUTSCENE_DrawsScene())
            RendererBuildDrawList();
        return 0;
    }

    if (ticks > 0) {
        SCENEFEED_UpdateMorphFrames(StratActiveList);
        morph_update_counter++;
    }
    CAMERA_LookAt();
    bool draws = state == GS_DEMO || state == GS_MAIN_MENU || state == GS_CREDITS || state == GS_INTRO ||
                 state == GS_ISLAND || state == GS_CONTINUE || state == GS_DEAD ||
                 (state == GS_GAME && LEVEL_IsMapLoaded());
    if (draws)
        RendererBuildDrawList();
    else
        RendererClearDrawList();
    SCENE_SetCameraActor();
    SCENE_UpdateSkyPosition();
    SCENE_SetCameraActor();
    vx_int32 position[3], lookAt[3];
    CAMERA_GetListener(position, lookAt);
    AUDIO_SetListener(position, lookAt);
    TEXT_UpdateAll();
    if (SCENE_IsOverlayLinked())
        MENU_Update(frameTime);
    SPRITE_UpdateAll();
    PANEL_Update();
    TALLY_Update();
    TEXANIM_Update(frameTime);
    return 1;
}

void GameInstallStratCalls(void)
{
    StratWorld.doorCheck = DOOR_CheckPlayerOnDoor;
    StratWorld.clearCurrentDoor = DOOR_ClearCurrent;
    STRAT_InstallWorldCalls();
    StratWorld.swimSteering = PLAYER_UpdateSwimSteering;
    StratWorld.onStratHit = BOSS_OnStratHit;
}

void GameInit(void)
{
    GameInstallStratCalls();
    SCENE_CreateRoot();
    MATERIAL_InitHooks();
    FILELIST_Load();
    FILELIST_BuildIndex();
    MODEL_ClearScope(MODEL_SCOPE_SUBLEVEL);
    MODEL_ClearScope(MODEL_SCOPE_WORLD);
    MODEL_ClearScope(MODEL_SCOPE_PERMANENT);
    ANIM_ClearList(0);
    ANIM_ClearList(1);
}
