/*
 * cutscene.h -- the in-engine cut-scene player: the intro, the boss introductions and
 * defeats, the jigsaw and crystal scenes, game over and the outro, re-created in the
 * engine from their maps and played frame by frame from a ".an2" stream (cutframes.h),
 * one frame per 30 Hz tick.
 *
 * A cut-scene kind (0..21) is the index of a row of the game database's `Intro` table
 * (file, number of sub-levels, world and first sub-level of its maps) and of its sound
 * stream. The state procedures arm it with CUTSCENE_Reset (worldcalls.h) and call
 * CUTSCENE_Update(kind) once per tick until it returns non-zero:
 *
 *   0 not loaded -> loading: the Intro row, the sparse morph animation "NAME.kmos" of
 *                   the high-definition animations folder, the maps (world, first + i),
 *                   the cut-scene track sets, the model sets "ani2/NAME%02d.mod", the
 *                   256 actors and 620 "intro1" models; opens "ani2/NAME.an2"
 *   1 set-up      -> the sub-level's map made current (map handle, lights, pieces,
 *                   prelighting); the ring filled with its run of frames
 *   2 playing     -> one frame per tick: the camera placed by the sub-level's origin
 *                   piece, one actor per object and block
 *   3 sub-level finished -> the next sub-level (1) or the end (4)
 *   4 finished or failed: everything made by the load freed, the scene camera and the
 *                   sub-level number restored; every call returns 1 until the next reset
 *
 * A skip (CutsceneSkipRequested, set by the screens) is taken once ten ticks have run
 * since loading: it fades out to black and ends after the fade. On the last sub-level
 * the fade out starts by itself at the first frame whose tag is below 10.
 *
 * The game log shows "Cut-scene <kind> \"<file>\" started" when a cut-scene has loaded
 * and "Cut-scene <kind> \"<file>\" ended" when it is over (SDL's own log, as the game
 * states' flow, whatever the log level); a load that fails logs an error and the
 * caller's state moves on.
 *
 * Platform services, all in one place: the game database (the Intro row), the world
 * services (game and level arenas, the game-folder path of the morph animation, the
 * model link), the maps, model sets and scene of the game world, the renderer (level
 * environment and ambient, asset generations, draw list), the follow camera's pose
 * mode, the fades, the sound module (music, ambience, the cut-scene stream and group
 * volumes), the strat system's reset, the current world and sub-level (gameproc.h).
 * Main thread only.
 */
#pragma once

#include "vorlex/core/fw/vxtypes.h"
#include "vorlex/core/v1db/vxv1db.h"

struct ModelSet;
struct LevelMap;
struct SparseMorphAnim;

#define CUTSCENE_CATEGORY "CUTSCENE"
#define CUTSCENE_KINDS 22
#define CUTSCENE_ACTORS 256
#define CUTSCENE_POOL_MODELS 620
#define CUTSCENE_MAX_SUBLEVELS 16   /* per-sub-level model bases */
#define CUTSCENE_SKIP_DELAY 10      /* ticks after loading in which a skip waits */
#define CUTSCENE_END_TAG 10         /* on the last sub-level, a tag below it starts the end */
#define CUTSCENE_YON 50.0f          /* the scene camera's far plane while playing */
#define CUTSCENE_NAME_SIZE 64

/* Kinds the player treats specially. */
#define CUTSCENE_KIND_INTRO 0
#define CUTSCENE_KIND_JIGSAW 7
#define CUTSCENE_KIND_FINAL_BOSS_INTRO 15
#define CUTSCENE_KIND_CRYSTAL 16
#define CUTSCENE_KIND_WOBBULB 17
#define CUTSCENE_KIND_GAME_OVER 19
#define CUTSCENE_KIND_OUTRO 20
#define CUTSCENE_GAME_OVER_MAP 84   /* game over with this map picks its sub-level by world */

/* Player states. */
#define CUTSCENE_STATE_UNLOADED 0
#define CUTSCENE_STATE_SETUP 1
#define CUTSCENE_STATE_PLAYING 2
#define CUTSCENE_STATE_SUB_DONE 3
#define CUTSCENE_STATE_DONE 4

/* CUTSCENE_Update's results. */
#define CUTSCENE_RUNNING 0
#define CUTSCENE_ENDED 1
#define CUTSCENE_LOAD_FAILED 4

typedef struct CutscenePlayer {
    vx_int32 state;
    vx_int32 modelBase[CUTSCENE_MAX_SUBLEVELS];
    vx_int32 kind;
    vx_int32 subIndex;
    char name[CUTSCENE_NAME_SIZE];
    vx_int32 count;
    vx_int32 world, firstSub;
    struct ModelSet *modelSets;     /* count records, game arena */
    struct ModelSet *trackSets;     /* trackSetCount records, game arena */
    vx_int32 trackSetCount;
    struct LevelMap *maps[CUTSCENE_MAX_SUBLEVELS];
    vx_actor *actors[CUTSCENE_ACTORS];
    vx_model *modelPool[CUTSCENE_POOL_MODELS];
    vx_camera cameraSaved;
    vx_uint8 cameraWasSaved;
    vx_int32 savedSubLevel;
    struct LevelMap *savedMap;      /* the running level's map and style, put back at the end */
    vx_int32 savedStyle;
    vx_uint64 morphAnimation;       /* AssetHandle in the sparse-morph table, none when not loaded */
    vx_int32 morphFrame;
    vx_uint8 endFade;
    vx_uint8 soundStarted;
    void *levelMark, *frameMark;
    vx_int32 cutsceneDelay;
    vx_uint32 framesShown;          /* frames shown since loading (the log line) */
} CutscenePlayer;

extern CutscenePlayer g_cutscenePlayer;

/* Non-zero while a scene is loaded and playing: each tick then rebuilds the renderer's
 * draw list and appends the figures, so the frame driver leaves the list alone. */
int CUTSCENE_DrawsScene(void);

struct CutsceneFrame;
/* The frame shown by the last tick. */
const struct CutsceneFrame &CUTSCENE_ShownFrame(void);

/* The number of track-set records a kind needs for count sub-levels: count + 1, and
 * at least as many as the kind's copies of its first sets reach (14 for the intro,
 * 7 for the outro, 6 for the jigsaw, 2 for the final boss's introduction). */
int CUTSCENE_TrackSetRecords(int kind, int count);
/* The first sub-level of the game-over scene on its own map by the world played. */
int CUTSCENE_GameOverSubLevel(int world);

/* Operations no flow of the game calls: the pools made, hidden and freed on their own,
 * and the cut-scene sets' models converted into the pool. */
void CUTSCENE_CreatePools(void);
void CUTSCENE_HidePool(void);
void CUTSCENE_FreePools(void);
void CUTSCENE_ConvertModels(void);

/* Forgets everything, as at program start (the actors and models are the library's). */
void CUTSCENE_ResetPlayer(void);
