/*
 * level.cpp -- level start and stop, new game, restart and the entered-code flags.
 */
#include "source/csource/world/level.h"

#include <stdio.h>
#include <string.h>

#include "render/hdassets.h"
#include "render/hdsweep.h"
#include "render/renderer.h"
#include "source/csource/app/appwiring.h"
#include "source/csource/app/gameproc.h"
#include "source/csource/app/gamestate.h"
#include "source/csource/app/menulink.h"
#include "source/csource/app/tarqdb.h"
#include "source/csource/app/tarqmain.h"
#include "source/csource/sound/gamesound.h"
#include "source/csource/strat/gameplay.h"
#include "source/csource/strat/strat.h"
#include "source/csource/strat/stratglobals.h"
#include "source/csource/strat/strattick.h"
#include "formats/animset.h"
#include "source/csource/world/camera.h"
#include "source/csource/world/door.h"
#include "source/csource/world/fade.h"
#include "formats/levelmap.h"
#include "source/csource/world/levelstate.h"
#include "source/csource/world/material.h"
#include "formats/modelset.h"
#include "source/csource/world/prelight.h"
#include "source/csource/world/scene.h"
#include "source/csource/world/sprite.h"
#include "source/csource/world/texanim.h"
#include "source/csource/world/text.h"
#include "source/csource/world/worldcalls.h"
#include "formats/worldservices.h"
#include "audio/sound.h"
#include "vorlex/core/fw/vxdiag.h"

#define LEVEL_CATEGORY "LEVEL"
#define LEVEL_ISLAND_MAPS 100        /* the island maps are "MP100_%02d.MAP" by island */
#define LEVEL_FRONTEND_MAPS 90       /* the front-end scenes are worlds 90 and up */
#define LEVEL_WARMUP_TICKS 10        /* strat ticks run before the first frame */
#define LEVEL_TITLE_COUNTDOWN 50.0f
#define LEVEL_START_LIVES 3
#define LEVEL_NEW_GAME_WORLD 10
#define LEVEL_MAP_MUSIC 1            /* LevelMap.value: music track */
#define LEVEL_MAP_AMBIENT 5          /* LevelMap.value: ambient loop */

void LEVEL_ResetArena(void)
{
    const WorldServices *s = WORLD_GetServices();
    if (s->levelReset)
        s->levelReset();
}

void *LEVEL_Alloc(size_t size)
{
    return WORLD_LevelAlloc(size);
}

vx_uint32 LEVEL_GetTickCount(void)
{
    return LevelTickCount;
}

int LEVEL_IsMapLoaded(void)
{
    return CurrentLevelMap != NULL;
}

void LEVEL_ForgetMap(void)
{
    CurrentLevelMap = NULL;
}

void LEVEL_Reset(void)
{
    DOOR_Reset();
}

void LEVEL_ResetScene(void)
{
    g_gameFlags |= LOADING_SCENE_RESET;
    SCENE_Hide();
    FADE_Suspend();
    FADE_Resume();
    TEXT_DestroyAll();
    SCENE_Show();
    g_gameFlags &= ~LOADING_SCENE_RESET;
}

static void empty_load_lists(void)
{
    ANIM_ClearList(0);
    ANIM_ClearList(1);
    MODEL_ClearScope(MODEL_SCOPE_SUBLEVEL);
    MODEL_ClearScope(MODEL_SCOPE_WORLD);
}

static void clear_map_slots(void)
{
    memset(LevelMaps, 0, sizeof LevelMaps);
}

static vx_int32 map_value(const LevelMap *map, int index)
{
    return map ? (vx_int32)map->value[index] : 0;
}

static void set_current_map(LevelMap *map)
{
    CurrentLevelMap = map;
    CurrentStyle = map ? map->style : LEVEL_STYLE_NONE;
    /* The follow camera sweeps against the map's own high-definition model. */
    RendererSetLevelMapModel(HDAssetsGetMapSweepPart(map));
}

int LEVEL_IslandMapExists(int world)
{
    return world >= 10 && MAP_Exists(LEVEL_ISLAND_MAPS, world / 10);
}

int LEVEL_IsPlayable(int level)
{
    if (!g_TarqDatabase || TARQDB_GetSublevelCount(g_TarqDatabase, level) <= 0 || !MAP_Exists(level, 0))
        return 0;
    return !TARQDB_IsDemoRoom(g_TarqDatabase, level);
}

/* A start that cannot go on (no map for the running sub-level): the level stays
 * stopped and the game goes back to the main menu. */
static void abandon_start(void)
{
    if (WorldMark)
        WORLD_GameRelease(WorldMark);
    LevelTransition = LEVEL_TRANSITION_NONE;
    CurrentLevelMap = NULL;
    LEVEL_Stop();
    SetGameState(GS_MAIN_MENU);
    g_gameFlags &= ~LOADING_LEVEL;
}

/* The island start opens the secret level of a just-completed group once. */
static void open_secret_levels(void)
{
    SecretLevelStates[0] = SecretLevelStates[1] = 0;
    int mask = PROGRESS_CheckSecretLevels();
    if (mask > 0)
        ACHIEVEMENTS_IncrementAchievement("firstSecret", 1.0);
    for (int bit = 0; bit < 2; bit++) {
        if (!(mask & (1 << bit)))
            continue;
        int group = CurrentLevelIndex / 5;
        int position = CurrentLevelIndex % 10;
        vx_int32 *flag = PLAYER_CONTROL_ISLAND + group < PLAYER_CONTROL_COUNT
                             ? &PlayerControl[PLAYER_CONTROL_ISLAND + group]
                             : NULL;
        int wrongHalf = bit == 0 ? position > 4 : position < 5;
        if (!flag || *flag || wrongHalf) {
            SecretLevelStates[bit] = 2;
        } else {
            SecretLevelStates[bit] = 1;
            *flag = 1;
            CurrentLevelIndex = group * 5 + 4;
        }
    }
}

/* The map named on the command line, from the maps archive: the name as given, or with
 * ".MAP" added when it has no extension. */
static LevelMap *read_named_map(const char *name)
{
    WorldFsScope fs;
    WORLD_EnterWad(&fs, WORLD_WAD_MAPS);
    char found[80];
    snprintf(found, sizeof found, "%s", name);
    LevelMap *map = MAP_Read(found, 0);
    if (!map && !strchr(name, '.')) {
        snprintf(found, sizeof found, "%s.MAP", name);
        map = MAP_Read(found, 0);
    }
    /* Linked to its high-definition model, volume and palette as a world's maps are. */
    if (map && WORLD_GetServices()->linkMap)
        WORLD_GetServices()->linkMap(found, map, 1);
    WORLD_LeaveFs(&fs);
    if (!map)
        VxLogWarning(LEVEL_CATEGORY, "The map \"%s\" could not be read; back to the main menu.", name);
    return map;
}

/* The maps of a world: every sub-level the database lists, bounded by the slots. */
static void read_world_maps(int world)
{
    int count = g_TarqDatabase ? TARQDB_GetSublevelCount(g_TarqDatabase, world) : 0;
    if (count > LEVEL_MAP_SLOTS) {
        VxLogWarning(LEVEL_CATEGORY, "World %d lists %d sub-levels; only the first %d are read.", world, count,
                     LEVEL_MAP_SLOTS);
        count = LEVEL_MAP_SLOTS;
    }
    if (count < 0)
        count = 0;
    if (CurrentSubLevel >= count)
        CurrentSubLevel = 0;
    clear_map_slots();
    for (int i = 0; i < count; i++)
        LevelMaps[i] = MAP_Load(world, i, i);
    for (int i = 0; i < count; i++)
        if (LevelMaps[i])
            SOUND_PreloadMusic(g_soundContext, map_value(LevelMaps[i], LEVEL_MAP_MUSIC));
    MapsMark = WORLD_GameMark();
}

void LEVEL_Start(int world, int subLevel)
{
    int state = GetGameState();
    g_gameFlags |= LOADING_LEVEL;
    if (state != LastStartState) {
        WorldReload = 1;
        LastStartState = state;
        LEVEL_ResetScene();
    } else if (WorldReload) {
        LEVEL_ResetScene();
    }
    LEVEL_ResetArena();
    GamePaused = 0;
    int island = subLevel == LEVEL_SUB_ISLAND;
    int frontEnd = subLevel == LEVEL_SUB_FRONTEND;
    LevelKind = island || frontEnd ? LEVEL_KIND_SPECIAL : LEVEL_KIND_NORMAL;

    LEVEL_Stop();
    SCENE_CreateHandles();
    HandlesCreated = 1;

    int tailA = 0;
    if (world == LEVEL_WORLD_NAMED && !island && !frontEnd) {
        MENULINK_PanelHide();
        WorldReload = 1;
        LEVEL_ResetArena();
        CurrentWorld = LEVEL_WORLD_NAMED;
        CurrentSubLevel = subLevel;
        AUDIO_ResetLevel(1);
        empty_load_lists();
        HDAssetsUnloadLevel(1);
        if (WorldMark)
            WORLD_GameRelease(WorldMark);
        DOOR_ForgetCurrent();
        clear_map_slots();
        LevelMaps[0] = read_named_map(g_namedMap);
        if (!LevelMaps[0]) {
            abandon_start();
            return;
        }
        MapsMark = WORLD_GameMark();
        stInitStrategies(0);
        tailA = 1;
    } else if (island || frontEnd) {
        empty_load_lists();
        HDAssetsUnloadLevel(1);
        if (island) {
            open_secret_levels();
        } else {
            CurrentSubLevel = 0;
        }
        if (WorldMark)
            WORLD_GameRelease(WorldMark);
        stInitStrategies(0);
        AUDIO_ResetLevel(1);
        clear_map_slots();
        LevelMaps[0] = island ? MAP_Load(LEVEL_ISLAND_MAPS, world / 10, 0) : MAP_Load(world + LEVEL_FRONTEND_MAPS, 0, 0);
        set_current_map(LevelMaps[0]);
        if (!CurrentLevelMap) {
            if (island) {
                VxLogError(LEVEL_CATEGORY, "The island map of world %d is missing; back to the main menu.", world);
                abandon_start();
                return;
            }
            /* The menu works without its scene behind it. */
            VxLogError(LEVEL_CATEGORY, "The front-end scene %d is missing; the menu runs without it.", world);
        }
        RendererSetupLevelEnvironment(CurrentLevelMap);
        if (frontEnd)
            TitleCountdown = LEVEL_TITLE_COUNTDOWN;
    } else {
        LEVEL_ResetArena();
        CurrentWorld = world;
        CurrentSubLevel = subLevel;
        AUDIO_ResetLevel(WorldReload);
        if (WorldReload) {
            empty_load_lists();
            if (LevelTransition == LEVEL_TRANSITION_STYLE) {
                if (MapsMark)
                    WORLD_GameRelease(MapsMark);
            } else {
                if (WorldMark)
                    WORLD_GameRelease(WorldMark);
                DOOR_ForgetCurrent();
                read_world_maps(world);
            }
            stInitStrategies(0);
        } else {
            stInitStrategies(1);
            ANIM_ClearList(0);
            MODEL_ClearScope(MODEL_SCOPE_SUBLEVEL);
            HDAssetsUnloadLevel(2);
        }
        tailA = 1;
    }

    if (tailA) {
        LevelMap *map = CurrentSubLevel >= 0 && CurrentSubLevel < LEVEL_MAP_SLOTS ? LevelMaps[CurrentSubLevel] : NULL;
        if (!map) {
            VxLogError(LEVEL_CATEGORY, "World %d has no map for sub-level %d; back to the main menu.", CurrentWorld,
                       CurrentSubLevel);
            abandon_start();
            return;
        }
        set_current_map(map);
        RendererSetupLevelEnvironment(CurrentLevelMap);
        PANEL_Init();
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Level %d, sub-level %d starts.", (int)CurrentWorld, (int)CurrentSubLevel);
    }

    /* Common tail: the theme of the level's map picks the themed high-definition models. */
    LevelTheme = CurrentLevelMap ? (vx_int32)CurrentLevelMap->style : -1;
    HDAssetsRelinkModels();
    PLAYER_ResetControl();
    CAMERA_RequestReset();

    LevelMap *map = CurrentLevelMap;
    if (map) {
        if ((LevelTransition != LEVEL_TRANSITION_STYLE && WorldReload) || state == GS_DEMO)
            DOOR_FindFirst(map);
        else
            DOOR_FindLinked(map);
    }

    if (island) {
        stSetupLevel(map, 0, 1);
        CAMERA_ResetToPlayer();
        DOOR_ForgetCurrent();
    } else if (frontEnd) {
        stSetupLevel(map, 0, 1);
        CAMERA_ClearTargets();
    } else {
        stSetupLevel(map, 1, WorldReload);
        CAMERA_LoadLevel(map);
    }

    if (map) {
        char name[32];
        snprintf(name, sizeof name, "track/tk%02d_trk.mod", CurrentStyle);
        MODEL_LoadTrackSet(name, &LevelTrackSet, map);
    }

    SPECFX_Init(map);
    MATERIAL_SetLevelMode();
    SCENE_CreatePieceActors(map);
    SCENE_CreateLights(map);
    RendererSetLevelAmbient(map);
    PRELIGHT_Level(map);
    stResolveLinks();

    if (!frontEnd) {
        if (!island)
            SOUND_PlayAmbient(g_soundContext, map_value(map, LEVEL_MAP_AMBIENT));
        FADE_Start(FADE_IN_BLACK);
    }

    TransitionFadeWait = 0;
    WorldReload = 0;
    LevelTransition = LEVEL_TRANSITION_NONE;
    LevelTickCount = 0;

    ANIM_UnpackAll();
    if (state != GS_DEMO)
        for (int i = 0; i < LEVEL_WARMUP_TICKS; i++)
            stProcessStrategies();

    if (!frontEnd) {
        if (state == GS_DEMO)
            SOUND_StopMusic(g_soundContext);
        else
            SOUND_PlayMusic(g_soundContext, map_value(map, LEVEL_MAP_MUSIC));
    }

    g_gameFlags &= ~LOADING_LEVEL;
    BOSS_OnLevelStart(world, subLevel);
}

void LEVEL_Stop(void)
{
    if (HandlesCreated)
        SCENE_DestroyHandles();
    HandlesCreated = 0;
    SCENE_FreeTitleModels();
    /* The logo sprite's twinkles of the old front end are never made in this game, so
     * there is nothing of them to free here. */
    TEXT_DestroyAll();
    SPRITE_DestroyAll();
    PANEL_Free();
    FADE_Free();
    TEXANIM_FreeAll();
    MATERIAL_UnloadAll();
    TALLY_ClearOverlay();
    MENULINK_PanelHide();
}

void LEVEL_NewGame(void)
{
    CurrentWorld = LEVEL_NEW_GAME_WORLD;
    CurrentSubLevel = 0;
    lives = LEVEL_START_LIVES;
    for (int i = 0; i < PLAYER_CONTROL_WORDS; i++)
        PlayerControl[i] = 0;
    memset(g_progress.bytes + PROGRESSBLOCK_LEVEL_WORDS, 0, 2 * PROGRESSBLOCK_LEVEL_WORD_COUNT);
    CurrentLevelIndex = 0;
    hasKey = hasKey2 = 0;
    colourCrystals = 0;
    crystalCount = crystalTotal = plimmCount = 0;
}

void LEVEL_RestartWorld(void)
{
    lives = LEVEL_START_LIVES;
    hasKey = hasKey2 = 0;
    colourCrystals = 0;
    crystalCount = 0;
    LevelTransition = LEVEL_TRANSITION_SUBLEVEL;
    CurrentSubLevel = 0;
}

void PROGRESS_ClearCodeFlags(void)
{
    memset(EnteredCodeFlags, 0, sizeof EnteredCodeFlags);
}

void PROGRESS_ApplyCodeFlags(void)
{
    if (!EnteredCodeFlags[CODE_FLAG_ALL_LEVELS])
        return;
    for (int i = 0; i < PROGRESS_LEVELS; i++) {
        int m = i % 10;
        vx_uint16 word = (m == 3 || m == 4 || m == 8 || m == 9) ? 0x8000 : 0x8006;
        if (i >= 40)
            word |= PROGRESS_WORD_WORLD5;
        ProgressSetLevelWord(&g_progress, i, word);
    }
    for (int i = 0; i < PLAYER_CONTROL_WORDS; i++)
        PlayerControl[i] = 1;
    for (int i = 0; i < 2; i++)
        if (SecretLevelStates[i] == 0)
            SecretLevelStates[i] = 1;
}
