/*
 * gameproc.cpp -- the game-state procedures and the level requests.
 *
 * The procedures decide the flow: logo films, attract-mode demos, the title scene under
 * the front end, play with its boss cut-scenes and level endings, the island map between
 * levels, continue and game over, credits, and the loading state between most of them.
 */
#include "source/csource/app/gameproc.h"

#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "audio/sound.h"
#include "formats/levelmap.h"
#include "formats/modelset.h"
#include "formats/worldservices.h"
#include "render/renderer.h"
#include "source/csource/app/appwiring.h"
#include "source/csource/app/gameinput.h"
#include "source/csource/app/gamestate.h"
#include "source/csource/app/menulink.h"
#include "source/csource/app/platformlayer.h"
#include "source/csource/app/save.h"
#include "source/csource/app/tarqdb.h"
#include "source/csource/app/tarqmain.h"
#include "source/csource/sound/gamesound.h"
#include "source/csource/strat/gameplay.h"
#include "source/csource/strat/strat.h"
#include "source/csource/strat/stratglobals.h"
#include "source/csource/strat/strattick.h"
#include "source/csource/world/camera.h"
#include "source/csource/world/level.h"
#include "source/csource/world/levelstate.h"
#include "source/csource/world/scene.h"
#include "source/csource/world/sprite.h"
#include "source/csource/world/text.h"
#include "source/csource/world/worldcalls.h"
#include "video/fmv.h"
#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/pixelmap/vxpixelmap.h"

vx_int32 &g_levelNumber = CurrentWorld;
vx_int32 &g_subLevel = CurrentSubLevel;
vx_int32 &g_worldReload = WorldReload;
void *&g_startupArenaMark = WorldMark;
int g_resetProgress;
int g_bossIntroSeen;
char g_namedMap[64];
vx_int32 IslandLevelSteps;
ModelSet g_frontendHeroSet;
ModelSet g_frontendRockSet;
int g_cutsceneId = CUTSCENE_NONE;
int LevelIntroStarted;
int g_pendingEndCutscene;
int g_slotSaveDue;
/* The last slot save failed and is still due. */
static int s_progressNotSaved;
/* What the slot save that failed was to write: its slot and progress block. The try at
 * quit writes these, not the live block, which by then may hold another slot's progress
 * (the title's slot panel puts each slot's there as it is chosen). */
static struct {
    int slot;
    uint8_t progress[SAVE_PROGRESS_SIZE];
} s_unsaved;
/* A new game whose first save failed: the island says so until a save writes the file. */
static int s_newGameNotSaved;
int g_endingVariant;
int g_lastDemo = -1;

static Sprite *s_titleSprite;
static TextObject *s_demoPrompt;
/* The start-up preload (the GPU set-up and the start-up assets) was asked of the preload
 * thread: the logo films ask for it as they start, so that it runs while they play, and
 * the first loading screen then only waits for what is left of it. */
static int s_startupPreloadRequested;
/* The films were started on the first frame and the preload waits for that frame to be on
 * screen: the switch to the films comes after its presentation, and the preload's
 * pipeline builds would otherwise take the processors the first picture is drawn with. */
static int s_startupPreloadDue;
/* The film state: the state stored with the queued list (GS_MIN: none), and whether
 * entering it made the scene's actor handles (leaving then destroys them). */
static int s_filmNextState;
static int s_filmHandlesMade;

const vx_uint16 LevelOrder[LEVEL_ORDER_COUNT] = {
    10, 11, 12, 13, 18, 14, 15, 16, 17, 19, 20, 21, 22, 23, 28, 24, 25, 26, 27, 29, 30, 31, 32,
    33, 38, 34, 35, 36, 37, 39, 40, 41, 42, 43, 48, 44, 45, 46, 47, 49, 50, 51, 52, 53, 54,
};

const int DemoLevels[DEMO_COUNT][2] = {{15, 0}, {16, 0}, {20, 0}, {30, 1}, {41, 0}};

/* Level number, intro cut-scene (-1 none), end cut-scene. */
static const int boss_levels[][3] = {
    {13, 8, 17}, {17, 1, 10}, {23, 9, 18}, {27, 2, 11}, {33, 5, 14},
    {37, 3, 12}, {43, 4, 13}, {47, 6, 15}, {54, -1, 16},
};

#define MUSIC_MAIN_MENU 11
#define MUSIC_CREDITS 21
#define CUTSCENE_JIGSAW 7
#define CUTSCENE_OUTRO 20
#define CUTSCENE_GAME_OVER 19
#define CUTSCENE_FINAL_BOSS_END 16
#define CUTSCENE_FINAL_CHAIN 15   /* followed by the outro */
#define CUTSCENE_LAIR1_END 17     /* the end cut-scene of level 13 */
#define CUTSCENE_LAIR2_END 18     /* the end cut-scene of level 23 */
#define DEMO_PROMPT_TICK 64
#define JIGSAW_PIECES 8
#define START_LIVES 3
#define PROGRESS_FLAG_WORD 40     /* the level word whose bit 14 opens world 5 */

int BossCutscenes(int level, int *intro, int *end)
{
    for (const auto &row : boss_levels)
        if (row[0] == level) {
            *intro = row[1];
            *end = row[2];
            return 1;
        }
    *intro = -1;
    *end = 0;
    return 0;
}

void GameProcReset(void)
{
    LevelIntroStarted = 0;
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
    g_cutsceneId = CUTSCENE_NONE;
    g_pendingEndCutscene = 0;
    g_slotSaveDue = 0;
    s_progressNotSaved = 0;
    s_unsaved = {};
    s_newGameNotSaved = 0;
    g_endingVariant = 0;
    g_lastDemo = -1;
    s_titleSprite = NULL;
    s_demoPrompt = NULL;
    s_startupPreloadRequested = 0;
    s_startupPreloadDue = 0;
    s_filmNextState = GS_MIN;
    s_filmHandlesMade = 0;
}

/* Asks the preload thread for the start-up preload once per run. */
static void request_startup_preload(void)
{
    if (s_startupPreloadRequested || IsStartupPreloadDone())
        return;
    s_startupPreloadRequested = 1;
    HDAssetsRequestPreload(0);
}

static void switch_screen(int screen)
{
    MENULINK_SwitchScreen(screen);
}

static void play_refusal(void)
{
    AUDIO_PlayUI(g_audioSlotBonBeep, 50, 0);
}

static void play_confirm(void)
{
    AUDIO_PlayUI(g_audioSlotSelect, 75, 0);
}

static int world5_open(void)
{
    return (ProgressGetLevelWord(&g_progress, PROGRESS_FLAG_WORD) & PROGRESS_WORD_WORLD5) != 0;
}

static void set_world5_open(int open)
{
    vx_uint16 w = ProgressGetLevelWord(&g_progress, PROGRESS_FLAG_WORD);
    ProgressSetLevelWord(&g_progress, PROGRESS_FLAG_WORD,
                         (vx_uint16)(open ? w | PROGRESS_WORD_WORLD5 : w & ~PROGRESS_WORD_WORLD5));
}

static int all_jigsaw_pieces(void)
{
    for (int i = 0; i < JIGSAW_PIECES; i++)
        if (!PlayerControl[PLAYER_CONTROL_JIGSAW + i])
            return 0;
    return 1;
}

static void clear_player_counters(void)
{
    crystalCount = crystalTotal = plimmCount = 0;
}

static const char *const logo_films[] = {
    "logo_anims/VelmoranRoom/VelmoranRoom",
    "logo_anims/MorvanelLogo/MorvanelLogo",
    "logo_anims/OlvLogo/OlvLogo",
};

void NullFrameProc(int state, float frameTime)
{
    (void)state;
    (void)frameTime;
}

void LogoProc(int state, int phase)
{
    (void)state;
    if (phase == GAME_PHASE_TICK && GetFinalRequestedState() != GS_GAME) {
        StartFMVPlayback(logo_films, 3, GS_INTRO);
        s_startupPreloadDue = 1;
    } else if (phase == GAME_PHASE_LEAVE && s_startupPreloadDue) {
        s_startupPreloadDue = 0;
        request_startup_preload();
    }
}

/* Films may play before any level was loaded: the scene then lacks its actor handles. */
static int film_create_scene_handles(void)
{
    if (SCENE_HandlesExist())
        return 0;
    SCENE_CreateHandles();
    return 1;
}

/* Films look through a parallel 1 x 1 camera; afterwards the game's perspective comes
 * back with the screen's aspect. */
static void film_camera(int parallel)
{
    vx_camera *camera = CameraActor ? (vx_camera *)CameraActor->type_data : NULL;
    if (!camera)
        return;
    if (parallel) {
        camera->type = VX_CAMERA_PARALLEL;
        camera->aspect = 1.0f;
        camera->width = 1.0f;
        camera->height = 1.0f;
    } else {
        camera->type = VX_CAMERA_PERSPECTIVE;
        if (ScreenPixelmap && ScreenPixelmap->height)
            camera->aspect = (vx_scalar)ScreenPixelmap->width / (vx_scalar)ScreenPixelmap->height;
    }
}

/* The films stop (at a skip or the list's end): their sound stops, the music comes back
 * and the stored state is asked for. */
static int film_leave_list(void)
{
    FMV_StopSound();
    SOUND_ResumeMusic(g_soundContext);
    SetGameState(s_filmNextState);
    return s_filmNextState;
}

/* The list played to its end; once the logo films have been seen they may be skipped. */
static void film_list_over(void)
{
    if (film_leave_list() == GS_INTRO) {
        g_OptionBlock.canSkipPublisher = 1;
        SAVE_SaveGlobalData();
    }
}

void StartFMVPlayback(const char *const *clips, int count, int nextState)
{
    if (FMV_IsPlaying()) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "StartFMVPlayback: Configuration failed, playback already started.");
        return;
    }
    SOUND_PauseMusic(g_soundContext);
    FMV_QueueList(clips, count);
    s_filmNextState = nextState;
    SetGameState(GS_FMV);
}

void FMVProc(int state, int phase)
{
    (void)state;
    if (phase == GAME_PHASE_ENTER) {
        if (FMV_GetListLength() == 0 || s_filmNextState == GS_MIN) {
            SDL_LogError(SDL_LOG_CATEGORY_APPLICATION,
                         "FMVProc failed: Must call 'StartFMVPlayback' to transition to FMV game");
            SetGameState(GS_MAIN_MENU);
            return;
        }
        if (film_create_scene_handles())
            s_filmHandlesMade = 1;
        film_camera(1);
        int playing = FMV_PlayList();
        switch_screen(GS_FMV);
        if (!playing) {
            VxLogError("FMV", "No clip of the film list could be played.");
            film_list_over();
        }
    } else if (phase == GAME_PHASE_LEAVE) {
        FMV_CloseList();
        if (s_filmHandlesMade)
            SCENE_DestroyHandles();
        s_filmHandlesMade = 0;
        film_camera(0);
    }
}

void FMVUpdate(int state, float frameTime)
{
    (void)state;
    (void)frameTime;
    int result = FMV_UpdateList();
    if (result == FMV_LIST_ENDED)
        film_list_over();
    else if (result == FMV_LIST_PLAYING)
        film_camera(1);
}

int GetFMVNextState(void)
{
    return s_filmNextState;
}

int SkipFMVPlayback(void)
{
    if (!FMV_IsPlaying())
        return 0;
    return film_leave_list();
}

void PauseFMVPlayback(void)
{
    /* The logo films are never paused: they play on to the intro. */
    if (s_filmNextState == GS_INTRO)
        return;
    FMV_PauseList();
}

void ResumeFMVPlayback(void)
{
    FMV_ResumeList();
}

/* The demo's pad words from "MP%03d_%02d.DEM" in the maps archive (the archive stays
 * selected); a missing file leaves the buffer without input. */
static void load_demo(void)
{
    char name[32];
    snprintf(name, sizeof name, "MP%03d_%02d.DEM", (int)g_levelNumber, (int)g_subLevel);
    WorldFsScope fs;
    WORLD_EnterWad(&fs, WORLD_WAD_MAPS);
    if (PAD_LoadDemo(name) != 0)
        VxLogWarning("TARQ", "The demo %s is missing; the demo runs without input.", name);
    WORLD_LeaveFs(&fs);
}

void DemoProc(int state, int phase)
{
    if (phase == GAME_PHASE_ENTER) {
        g_resetProgress = 1;
        LevelTickCount = 0;
        stSrand(GetTimeMs());
        int demo;
        do
            demo = stRand() % DEMO_COUNT;
        while (demo == g_lastDemo);
        g_lastDemo = demo;
        g_worldReload = 1;
        switch_screen(0);
        LEVEL_Start(DemoLevels[demo][0], DemoLevels[demo][1]);
        switch_screen(state);
        PANEL_HideAll();
        SOUND_StopMusic(g_soundContext);
        clear_player_counters();
        lives = START_LIVES;
        /* The replay depends on the exact random sequence. */
        stSrand(0);
        load_demo();
        if (!s_titleSprite)
            s_titleSprite = SPRITE_Create(IsLowResolutionWindow() ? "gdata/frontend/tarqtitl.pix"
                                                                  : "gdata/frontend/tarqtitf.pix",
                                          148, 88, 0.0f, 0.042f, 0.0f, 1.0f);
    } else if (phase == GAME_PHASE_TICK) {
        if (LevelTickCount == DEMO_PROMPT_TICK && !s_demoPrompt) {
            s_demoPrompt = TEXT_CreateSimple("HitAKey", 0, -30, 0.2f);
            if (s_demoPrompt)
                TEXT_SetTargetScale(s_demoPrompt, 2.0f);
        }
        if (s_demoPrompt) {
            if (LevelTickCount % 64 == 40)
                TEXT_Hide(s_demoPrompt);
            else if (LevelTickCount % 64 == 0)
                TEXT_Show(s_demoPrompt);
        }
    } else {
        /* The state switch destroys every text; only the pointer is left to forget. */
        s_demoPrompt = NULL;
        if (s_titleSprite) {
            SPRITE_Destroy(s_titleSprite);
            s_titleSprite = NULL;
        }
    }
}

void MainMenuProc(int state, int phase)
{
    (void)state;
    if (phase == GAME_PHASE_ENTER) {
        g_resetProgress = 1;
        if (FADE_IsRunning())
            FADE_Start(1);
        stSrand(GetTimeMs());
        switch_screen(0);
        SCENE_RenderMenuFrame();
        LEVEL_Start(stRand() & 3, LEVEL_SUB_FRONTEND);
        switch_screen(GS_MAIN_MENU);
        SOUND_PlayMusic(g_soundContext, MUSIC_MAIN_MENU);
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

void RestartLevelInPlace(void)
{
    LevelMap *map = CurrentLevelMap;
    SOUND_StopGroup(g_soundContext, SOUND_GROUP_EFFECTS);
    SCENE_CreateLights(map);
    RendererSetLevelAmbient(map);
    stRestartStrategies(map);
    PLAYER_ResetControl();
    CAMERA_RequestReset();
    if (GetGameState() != GS_DEMO)
        for (int i = 0; i < 10; i++)
            stProcessStrategies();
    BOSS_OnLevelStart(g_levelNumber, g_subLevel);
    FADE_Start(1);
    LevelTransition = LEVEL_TRANSITION_NONE;
    PANEL_ShowAll();
    /* The line counts the lives as the heads-up display shows them: the spare ones, not
     * the one now in play. */
    const int spare = lives > 0 ? (int)lives - 1 : 0;
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Level restarted at its door, %d %s left.", spare,
                spare == 1 ? "life" : "lives");
}

/* All eight jigsaw pieces collected before world 5 opened: the jigsaw cut-scene. */
static void jigsaw_finale(int fromLevelDone)
{
    SOUND_StopGroup(g_soundContext, SOUND_GROUP_EFFECTS);
    SOUND_StopMusic(g_soundContext);
    SOUND_StopAmbient(g_soundContext);
    if (g_startupArenaMark)
        GameMemRelease(g_startupArenaMark);
    CUTSCENE_Reset();
    LEVEL_Stop();
    g_cutsceneId = CUTSCENE_JIGSAW;
    if (fromLevelDone) {
        g_bossIntroSeen = 1;
        switch_screen(0);
        switch_screen(GS_GAME);
        FADE_Start(1);
    }
}

static void play_end_cutscene(void)
{
    SOUND_StopAmbient(g_soundContext);
    CUTSCENE_Reset();
    if (g_pendingEndCutscene == CUTSCENE_FINAL_BOSS_END)
        g_bossIntroSeen = 1;
    switch_screen(0);
    switch_screen(GS_GAME);
    g_cutsceneId = g_pendingEndCutscene;
    g_pendingEndCutscene = 0;
    LEVEL_Stop();
    FADE_Start(1);
}

/* The next level index after a boss level: the next island unless enough creatures were
 * rescued in the three levels before it. */
int NextLevelAfterBoss(int index)
{
    if (index < 3)
        return (index / 10) * 10 + 10;
    int creatures = 0;
    for (int k = index - 3; k < index; k++)
        creatures += ProgressGetLevelWord(&g_progress, k) & PROGRESS_WORD_CREATURES;
    if (creatures > 17)
        return index + 1;
    if (index == 38) {
        if (world5_open())
            return 40;
        return 38;
    }
    return (index / 10) * 10 + 10;
}

/* What a finished cut-scene of play leads to. */
static void cutscene_done(void)
{
    switch (g_cutsceneId) {
    case CUTSCENE_JIGSAW:
        g_cutsceneId = CUTSCENE_FINISHED;
        CurrentLevelIndex = 40;
        g_levelNumber = 50;
        g_subLevel = 0;
        set_world5_open(1);
        FADE_Start(0);
        SetGameState(GS_ISLAND);
        break;
    case 10: case 11: case 12: case 13: case 14:
        g_cutsceneId = CUTSCENE_FINISHED;
        SetGameState(GS_ISLAND);
        break;
    case CUTSCENE_LAIR1_END: case CUTSCENE_LAIR2_END:
        /* The first bosses' falls end their islands' levels as the other bosses' do: on
         * the island. With nothing pending after them, play would stay on the stopped
         * level with nothing to do. */
        g_cutsceneId = CUTSCENE_FINISHED;
        MENULINK_ShowIngameOverlay();
        SetGameState(GS_ISLAND);
        break;
    case CUTSCENE_FINAL_CHAIN:
        CUTSCENE_Reset();
        LEVEL_Stop();
        switch_screen(0);
        switch_screen(GS_GAME);
        g_cutsceneId = CUTSCENE_OUTRO;
        break;
    case CUTSCENE_FINAL_BOSS_END:
        g_cutsceneId = CUTSCENE_FINISHED;
        FADE_Start(0);
        g_endingVariant = 0;
        CurrentLevelIndex = 44;
        g_levelNumber = 54;
        g_subLevel = 0;
        SaveProgress();
        SetGameState(GS_CREDITS);
        break;
    case CUTSCENE_OUTRO:
        g_cutsceneId = CUTSCENE_FINISHED;
        FADE_Start(0);
        g_endingVariant = 1;
        SaveProgress();
        SetGameState(GS_CREDITS);
        break;
    default:
        MENULINK_ShowIngameOverlay();
        g_cutsceneId = CUTSCENE_NONE;
        if (g_pendingEndCutscene)
            LEVEL_Start(g_levelNumber, g_subLevel);
        else
            g_cutsceneId = CUTSCENE_FINISHED;
        break;
    }
}

static void level_end(void)
{
    switch (LevelTransition) {
    case LEVEL_TRANSITION_DIED: {
        int infinite = EnteredCodeFlags[CODE_FLAG_INFINITE_LIVES] != 0;
        if (infinite && lives == 0)
            lives = START_LIVES;
        if (!FADE_IsRunning() && (lives || infinite))
            FADE_Start(8);
        if (!lives && !infinite) {
            FADE_Start(8);
            SetGameState(GS_CONTINUE);
        } else if (FADE_IsDone()) {
            RestartLevelInPlace();
        }
        TransitionFadeWait = 1;
        break;
    }
    case LEVEL_TRANSITION_SUBLEVEL:
    case LEVEL_TRANSITION_STYLE:
        FADE_Start(8);
        if (LevelTransition == LEVEL_TRANSITION_STYLE)
            g_worldReload += 1;
        SetGameState(GS_GAME);
        TransitionFadeWait = 1;
        break;
    case LEVEL_TRANSITION_NEXT:
        if (!TALLY_IsIdle() || g_cutsceneId >= 0)
            break;
        SOUND_StopGroup(g_soundContext, SOUND_GROUP_EFFECTS);
        g_slotSaveDue = 1;
        if (all_jigsaw_pieces() && !world5_open()) {
            jigsaw_finale(1);
        } else if (g_pendingEndCutscene) {
            play_end_cutscene();
        } else {
            LevelTransition = LEVEL_TRANSITION_NONE;
            if (!FADE_IsRunning())
                FADE_Start(8);
            SetGameState(GS_ISLAND);
        }
        break;
    case LEVEL_TRANSITION_END: {
        if (!TALLY_IsIdle() || g_cutsceneId >= 0)
            break;
        if (!FADE_IsRunning())
            FADE_Start(8);
        else if (!FADE_IsDone())
            break;
        SOUND_StopGroup(g_soundContext, SOUND_GROUP_EFFECTS);
        g_slotSaveDue = 1;
        if (all_jigsaw_pieces() && !world5_open()) {
            jigsaw_finale(0);
            break;
        }
        int next = NextLevelAfterBoss((int)CurrentLevelIndex);
        CurrentLevelIndex = next;
        g_levelNumber = LevelOrder[next < LEVEL_ORDER_COUNT ? next : LEVEL_ORDER_COUNT - 1];
        g_subLevel = 0;
        LevelTransition = LEVEL_TRANSITION_NONE;
        TransitionFadeWait = 1;
        if (g_pendingEndCutscene) {
            play_end_cutscene();
        } else if (!LEVEL_IsPlayable(g_levelNumber)) {
            /* A level this game cannot play (no maps, or a demo's room): the island,
             * which shows where play can go on, instead of a level that is none. */
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                        "Level %d after the boss is not playable in this game; play goes on on the island.",
                        (int)g_levelNumber);
            SetGameState(GS_ISLAND);
        } else {
            /* Without an end cut-scene the chosen level is played once the fade is done. */
            g_worldReload = 1;
            SetGameState(GS_GAME);
        }
        break;
    }
    case LEVEL_TRANSITION_ISLAND:
        FADE_Start(8);
        SetGameState(GS_ISLAND);
        TransitionFadeWait = 1;
        break;
    default:
        break;
    }
}

void GameProc(int state, int phase)
{
    if (phase == GAME_PHASE_ENTER) {
        if (!g_bossIntroSeen) {
            int intro, end;
            g_cutsceneId = CUTSCENE_NONE;
            BossCutscenes(g_levelNumber, &intro, &end);
            g_cutsceneId = intro;
            g_pendingEndCutscene = end;
        }
        CUTSCENE_Reset();
        if (g_cutsceneId != CUTSCENE_NONE) {
            LevelIntroStarted = 1;
            g_bossIntroSeen = 1;
            LEVEL_Stop();
            FADE_Start(1);
        } else {
            LEVEL_Start(g_levelNumber, g_subLevel);
        }
        switch_screen(state);
    } else if (phase == GAME_PHASE_TICK) {
        if (g_cutsceneId >= 0) {
            if (CUTSCENE_Update(g_cutsceneId))
                cutscene_done();
            return;
        }
        if (g_cutsceneId == CUTSCENE_FINISHED)
            FADE_Update();
        if (GamePaused) {
            PANEL_ShowAll();
            return;
        }
        ReadPad(LevelTickCount);
        stProcessStrategies();
        CAMERA_Update();
        if (TransitionFadeWait && LevelTransition != LEVEL_TRANSITION_NONE) {
            if (!FADE_IsDone())
                return;
            TransitionFadeWait = 0;
        }
        if (EnteredCodeFlags[CODE_FLAG_ALL_CRYSTALS])
            colourCrystals = COLOUR_CRYSTALS_ALL;
        if (EnteredCodeFlags[CODE_FLAG_ALL_KEYS])
            hasKey = hasKey2 = 1;
        level_end();
    } else if (phase == GAME_PHASE_LEAVE) {
        /* A restart of play keeps the music going. */
        if (!(GetRequestedGameState() == GS_GAME && LEVEL_IsMapLoaded()))
            SOUND_StopMusic(g_soundContext);
        SOUND_StopAmbient(g_soundContext);
        SOUND_StopStream(g_soundContext);
        PANEL_Free();
        g_cutsceneId = CUTSCENE_NONE;
    }
}

void CreditsProc(int state, int phase)
{
    if (phase == GAME_PHASE_ENTER) {
        g_gameFlags |= LOADING_CREDITS;
        FADE_Start(1);
        switch_screen(0);
        LEVEL_Start(4, LEVEL_SUB_FRONTEND);
        switch_screen(state);
        SOUND_PlayMusic(g_soundContext, MUSIC_CREDITS);
        g_gameFlags &= ~LOADING_CREDITS;
    } else if (phase == GAME_PHASE_LEAVE) {
        FADE_Start(1);
    }
}

void IntroProc(int state, int phase)
{
    (void)state;
    if (phase == GAME_PHASE_ENTER) {
        SOUND_StopMusic(g_soundContext);
        CUTSCENE_Reset();
        LEVEL_Stop();
        switch_screen(0);
        g_gameFlags |= LOADING_SCENE_RESET;
        SCENE_Hide();
        FADE_Suspend();
        FADE_Resume();
        TEXT_DestroyAll();
        SCENE_Show();
        g_gameFlags &= ~LOADING_SCENE_RESET;
        switch_screen(GS_INTRO);
    } else if (phase == GAME_PHASE_TICK) {
        if (CUTSCENE_Update(0))
            SetGameState(GS_MAIN_MENU);
    }
}

/* A boss's fall, or a slot saved after one, may lead to an island whose map this game
 * does not have. Going on to it would only bounce the player to the main menu, and the
 * slot, saved there, would bounce them again at every load: play goes on instead on the
 * last island before it that has its map, at the last level before the missing one that
 * a player can play (as the island's level select judges it; a room made only for the
 * recorded demos is none), and the island's start saves the slot there. */
static int reachable_island_index(int index)
{
    if (LEVEL_IslandMapExists(LevelOrder[index]))
        return index;
    for (int back = index - 1; back >= 0; back--) {
        const int level = LevelOrder[back];
        if (LEVEL_IslandMapExists(level) && LEVEL_IsPlayable(level)) {
            VxLogWarning("TARQ", "The island of level %d is not in this game; play goes on on the island of level %d.",
                         (int)LevelOrder[index], level);
            CurrentLevelIndex = back;
            return back;
        }
    }
    return index; /* no island at all: the level start reports the missing map */
}

void IslandProc(int state, int phase)
{
    if (phase == GAME_PHASE_ENTER) {
        const int newGame = g_resetProgress;
        if (g_resetProgress) {
            /* A new game replaces the game whose progress could not be saved: its slot
             * save is given up, so the new game's start does not overwrite a slot. */
            if (s_progressNotSaved) {
                SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                            "A new game starts: the progress that could not be saved is given up.");
                s_progressNotSaved = 0;
                g_slotSaveDue = 0;
            }
            LEVEL_NewGame();
            PROGRESS_ApplyCodeFlags();
            g_resetProgress = 0;
        }
        LevelIntroStarted = 0;
        crystalCount = plimmCount = 0;
        colourCrystals = 0;
        hasKey = hasKey2 = 0;
        g_bossIntroSeen = 0;
        int index = CurrentLevelIndex >= 0 && CurrentLevelIndex < LEVEL_ORDER_COUNT ? CurrentLevelIndex : 0;
        index = reachable_island_index(index);
        g_levelNumber = LevelOrder[index];
        g_subLevel = 0;
        int world = g_levelNumber / 10;
        switch_screen(0);
        LEVEL_Start(world * 10, LEVEL_SUB_ISLAND);
        switch_screen(state);
        g_islandWorldShown = world;
        TALLY_Stop();
        PANEL_Init();
        FADE_Start(1);
        PANEL_HideAll();
        ACHIEVEMENTS_ResetLevelFlags();
        /* A new game's first save failing is said where the player looks next, on this
         * island, not only once a level is over and its slot save fails too. */
        if (SaveProgress() != 0 && newGame && !s_progressNotSaved) {
            if (!s_newGameNotSaved)
                SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                            "The new game's first save failed: the island says that its progress is not saved.");
            s_newGameNotSaved = 1;
        }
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
        if (CUTSCENE_Update(CUTSCENE_GAME_OVER))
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
            MENULINK_CreateScreens();
            request_startup_preload();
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
        /* An outside tool watches this word: it is non-zero while a level loads. The line's
         * address is what that tool reads. */
        VxLogInfo("SPEED", "{\"name\": \"is_loading\", \"address\": \"%p\", \"size\": %d}", (void *)&g_gameFlags, 4);
        /* Kept out of the per-level lists: they stay loaded for the whole run. */
        static const struct {
            const char *name;
            ModelSet *set;
        } frontend_sets[] = {{"frontend/tarqc.mod", &g_frontendHeroSet}, {"frontend/tarqroc.mod", &g_frontendRockSet}};
        for (const auto &f : frontend_sets)
            if (!MODEL_LoadSet(f.name, f.set, MODEL_SCOPE_NONE))
                VxLogError("TARQ", "The title scene's model set %s did not load; the title shows without it.", f.name);
        g_startupArenaMark = GameMemGetMark();
        SetStartupPreloadDone();
        HDAssetsUnloadLevel(1);
        HDAssetsRequestPreload(preload_level());
    } else {
        LEVEL_Stop();
        CUTSCENE_Reset();
    }
}

/* ---- level requests ---- */

void WarpToLevel(int level, int subLevel, int flag)
{
    int state = GetGameState();
    if (state == GS_INTRO || (state == GS_GAME && IsCutsceneActive()) || level > 999 || subLevel > 99 || level < 0 ||
        subLevel < 0) {
        play_refusal();
        return;
    }
    int count = g_TarqDatabase ? TARQDB_GetSublevelCount(g_TarqDatabase, level) : 0;
    if (count <= 0 || count <= subLevel) {
        play_refusal();
        return;
    }
    play_confirm();
    g_worldReload = 1;
    LEVEL_RestartWorld();
    g_levelNumber = level;
    g_subLevel = subLevel;
    g_bossIntroSeen = (flag == 0);
    g_resetProgress = 1;
    SetGameState(GS_GAME);
}

void RestartLevel(void)
{
    play_confirm();
    FADE_Start(8);
    TEXT_DestroyAll();
    SPRITE_DestroyAll();
    SetGameState(GS_GAME);
}

static void island_moved(int index)
{
    /* Past the last level there is nowhere to move to. */
    if (index < 0 || index >= LEVEL_ORDER_COUNT) {
        play_refusal();
        return;
    }
    IslandLevelSteps += 1;
    CameraRig.orbitSettled = 0;
    play_confirm();
    CurrentLevelIndex = index;
    g_levelNumber = LevelOrder[index];
    g_subLevel = 0;
}

int IslandPrevTarget(void)
{
    int i = CurrentLevelIndex;
    if (i <= 0 || i >= LEVEL_ORDER_COUNT)
        return -1;
    int k = i - 1;
    while (k >= 1 && ProgressGetLevelWord(&g_progress, k - 1) == 0)
        k--;
    return k < 1 ? 0 : k;
}

int IslandNextTarget(void)
{
    int i = CurrentLevelIndex;
    if (i > 43 || i < 0)
        return -1;
    for (int s = i;; s++) {
        if (s == LEVEL_ORDER_COUNT || (s == 39 && !world5_open()))
            return -1;
        if (ProgressGetLevelWord(&g_progress, s) & PROGRESS_WORD_DONE)
            return s + 1;
    }
}

void IslandPrevLevel(void)
{
    int k = IslandPrevTarget();
    if (k < 0) {
        play_refusal();
        return;
    }
    island_moved(k);
}

void IslandNextLevel(void)
{
    int i = CurrentLevelIndex;
    if (i > 43 || i < 0)
        return;
    int s = IslandNextTarget();
    if (s < 0) {
        play_refusal();
        return;
    }
    island_moved(s);
}

const char *GetLevelLabel(int level)
{
    static char label[16];
    static const char *const world5[] = {"1", "2", "3", "4", "B"};
    static const char *const names[] = {"1", "2", "3", "B1", "4", "5", "6", "B2", "S1", "S2"};
    int m = ((level % 10) + 10) % 10;
    if (level >= 50 && level <= 59) {
        snprintf(label, sizeof label, "%d:%s", 5, m < 5 ? world5[m] : "?");
    } else {
        snprintf(label, sizeof label, "%d:%s", level / 10, names[m]);
    }
    return label;
}

/* The global save, the SAVE_GLOBAL_* bits of the files not written. The save file is
 * the new game's first save: once it is written nothing of the new game is left unsaved,
 * whatever became of config.ini, whose settings the save layer says as settings. */
static int save_global_parts(void)
{
    const int failed = SAVE_SaveGlobalDataParts();
    if (!(failed & SAVE_GLOBAL_FILE_FAILED))
        s_newGameNotSaved = 0;
    return failed;
}

int SaveProgress(void)
{
    /* The progress's part of the global save is the save file: a config.ini refused is
     * no progress lost. */
    if (!g_slotSaveDue)
        return (save_global_parts() & SAVE_GLOBAL_FILE_FAILED) ? -1 : 0;
    const int slot = g_OptionBlock.currentSlot;
    const int result = SAVE_SaveSlot(slot);
    if (result == 0) {
        if (s_progressNotSaved)
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "The progress is saved to slot %d after all.",
                        SAVE_SLOT_SHOWN(slot));
        s_progressNotSaved = 0;
        s_newGameNotSaved = 0;
        g_slotSaveDue = 0;
    } else {
        /* The player has played for it: it stays in play, the island says that it is not
         * kept, and the next save writes it once the disk takes it. */
        if (!s_progressNotSaved)
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                        "The progress could not be saved to slot %d: it stays in play, the island says so, "
                        "and the next save tries again.",
                        SAVE_SLOT_SHOWN(slot));
        s_progressNotSaved = 1;
        /* The slot's save, when written, holds the options too: it is the one to try. */
        s_newGameNotSaved = 0;
        /* The slot save brought the live block up to date before it failed. */
        s_unsaved.slot = slot;
        memcpy(s_unsaved.progress, g_progress.bytes, SAVE_PROGRESS_SIZE);
    }
    ACHIEVEMENTS_WriteAchievements();
    return result;
}

int SaveGlobalData(void)
{
    return save_global_parts() != 0 ? -1 : 0;
}

int ProgressNotSaved(void)
{
    return s_progressNotSaved || s_newGameNotSaved;
}

void SaveProgressAtQuit(void)
{
    if (s_progressNotSaved) {
        const int slot = SAVE_SLOT_SHOWN(s_unsaved.slot);
        if (SAVE_SaveSlotProgress(s_unsaved.slot, s_unsaved.progress) == 0) {
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                        "At quit: the progress that could not be saved is saved to slot %d.", slot);
            s_progressNotSaved = 0;
            g_slotSaveDue = 0;
        } else {
            SDL_LogError(SDL_LOG_CATEGORY_APPLICATION,
                         "At quit: the progress could not be saved to slot %d either; the slot keeps what it held.",
                         slot);
        }
    }
    if (s_newGameNotSaved) {
        if (!(save_global_parts() & SAVE_GLOBAL_FILE_FAILED))
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "At quit: the new game's save is written.");
        else
            SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "At quit: the new game's save could not be written either.");
    }
}

void SaveProgressIfDue(void)
{
    if (g_slotSaveDue)
        SaveProgress();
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
