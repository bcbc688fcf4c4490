/*
 * cutscene.cpp -- the in-engine cut-scene player.
 */
#include "source/csource/world/cutscene.h"

#include <SDL.h>
#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "audio/sound.h"
#include "formats/animset.h"
#include "formats/gamemath.h"
#include "formats/levelmap.h"
#include "formats/modelset.h"
#include "formats/worldservices.h"
#include "render/hdassetlink.h"
#include "render/hdassets.h"
#include "render/hdmodel.h"
#include "render/renderer.h"
#include "source/csource/app/gameproc.h"
#include "source/csource/app/onefile.h"
#include "source/csource/app/options.h"
#include "source/csource/app/tarqdb.h"
#include "source/csource/sound/gamesound.h"
#include "source/csource/strat/strat.h"
#include "source/csource/world/camera.h"
#include "source/csource/world/cutframes.h"
#include "source/csource/world/fade.h"
#include "source/csource/world/followcamera.h"
#include "source/csource/world/level.h"
#include "source/csource/world/levelstate.h"
#include "source/csource/world/material.h"
#include "source/csource/world/prelight.h"
#include "source/csource/world/scene.h"
#include "source/csource/world/texanim.h"
#include "source/csource/world/worldcalls.h"
#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxfile.h"
#include "vorlex/core/math/matrix34.h"

#define CUTSCENE_POOL_MODEL_NAME "intro1"
#define CUTSCENE_MAP_RENDER_STYLE 6       /* the map handle while a cut-scene plays */
#define CUTSCENE_SKY_BLACK 0xFF000000u
#define CUTSCENE_FOV_TO_ANGLE 10430.378f  /* radians to a 16-bit angle */
#define CUTSCENE_LIGHT_COLOUR 0x808080u   /* the extra light of one scene on simple lighting */
#define CUTSCENE_HD_GENERATION 1
#define CUTSCENE_TICK 0.033333335f
#define CUTSCENE_INTRO_STYLE 5            /* material style of the intro */
#define CUTSCENE_INTRO_COPIES 14          /* the intro fills records 2..13 from record 1 */
#define CUTSCENE_OUTRO_COPIES 7
#define CUTSCENE_JIGSAW_COPIES 6
#define CUTSCENE_FINAL_BOSS_COPIES 2

CutscenePlayer g_cutscenePlayer;
/* The frame being shown (a copy: the ring's slot moves on while it is drawn). */
static CutsceneFrame s_frame;

/* ---- Tables ---- */

int CUTSCENE_TrackSetRecords(int kind, int count)
{
    int need = count + 1;
    int copies = 0;
    switch (kind) {
    case CUTSCENE_KIND_INTRO: copies = CUTSCENE_INTRO_COPIES; break;
    case CUTSCENE_KIND_OUTRO: copies = CUTSCENE_OUTRO_COPIES; break;
    case CUTSCENE_KIND_JIGSAW: copies = CUTSCENE_JIGSAW_COPIES; break;
    case CUTSCENE_KIND_FINAL_BOSS_INTRO: copies = CUTSCENE_FINAL_BOSS_COPIES; break;
    default: break;
    }
    return need > copies ? need : copies;
}

int CUTSCENE_GameOverSubLevel(int world)
{
    static const int late[4] = {1, 0, 3, 3}; /* worlds 51..54 */
    if (world >= 20 && world <= 29)
        return 1;
    if (world >= 30 && world <= 39)
        return 0;
    if (world >= 40 && world <= 49)
        return 3;
    if (world >= 51 && world <= 54)
        return late[world - 51];
    return 0;
}

/* ---- Pools ---- */

static vx_camera *scene_camera(void)
{
    return CameraActor ? (vx_camera *)CameraActor->type_data : NULL;
}

void CUTSCENE_CreatePools(void)
{
    CutscenePlayer *p = &g_cutscenePlayer;
    if (!SceneRoot)
        SCENE_CreateRoot();
    for (int i = 0; i < CUTSCENE_ACTORS; i++) {
        if (p->actors[i])
            continue;
        p->actors[i] = VxActorAdd(SceneRoot, VxActorAllocate(VX_ACTOR_MODEL, NULL));
        p->actors[i]->render_style = VX_RSTYLE_NONE;
    }
    for (int i = 0; i < CUTSCENE_POOL_MODELS; i++) {
        if (p->modelPool[i])
            continue;
        p->modelPool[i] = VxModelAllocate(CUTSCENE_POOL_MODEL_NAME, 0, 0);
        /* Registered only once converted: the library refuses an empty model. */
        p->modelPool[i]->flags |= VX_MODF_GENERATE_TAGS;
    }
}

void CUTSCENE_HidePool(void)
{
    for (vx_actor *a : g_cutscenePlayer.actors)
        if (a)
            a->render_style = VX_RSTYLE_NONE;
}

void CUTSCENE_FreePools(void)
{
    CutscenePlayer *p = &g_cutscenePlayer;
    for (vx_actor *&a : p->actors) {
        if (!a)
            continue;
        VxActorRemove(a);
        VxActorFree(a);
        a = NULL;
    }
    for (vx_model *&m : p->modelPool) {
        if (!m)
            continue;
        VxModelRemove(m);
        VxModelFree(m);
        m = NULL;
    }
}

static void *convert_alloc(size_t size)
{
    return WORLD_LevelAlloc(size);
}

void CUTSCENE_ConvertModels(void)
{
    CutscenePlayer *p = &g_cutscenePlayer;
    int next = 0;
    MaterialMode = SCENE_MATERIAL_LEVEL;
    for (int i = 0; i < p->count && i < CUTSCENE_MAX_SUBLEVELS; i++) {
        p->modelBase[i] = next;
        const ModelSet *set = p->modelSets ? &p->modelSets[i] : NULL;
        for (int m = 0; set && m < set->modelCount && next < CUTSCENE_POOL_MODELS; m++, next++) {
            vx_model *model = p->modelPool[next];
            if (model && MODEL_ConvertSetModel(&set->models[m], model, 0, convert_alloc, MATERIAL_FindConverted)) {
                VxModelRemove(model);
                VxModelAdd(model);
            }
        }
    }
}

void CUTSCENE_ResetPlayer(void)
{
    /* The animation belongs to the asset manager's table, which frees it with its
     * generation. */
    memset(&g_cutscenePlayer, 0, sizeof g_cutscenePlayer);
    g_cutscenePlayer.morphAnimation = ASSET_HANDLE_NONE;
    s_frame = CutsceneFrame();
}

void CUTSCENE_Reset(void)
{
    g_cutscenePlayer.state = CUTSCENE_STATE_UNLOADED;
    g_cutscenePlayer.cutsceneDelay = CUTSCENE_SKIP_DELAY;
}

/* ---- Loading ---- */

static int load_failed(CutscenePlayer *p)
{
    p->state = CUTSCENE_STATE_DONE;
    return CUTSCENE_LOAD_FAILED;
}

static int map_style(const LevelMap *map)
{
    return map ? map->style : 0;
}

static ModelSet *alloc_sets(int n)
{
    return (ModelSet *)WORLD_GameAlloc(sizeof(ModelSet) * (size_t)n);
}

static void read_track_set(CutscenePlayer *p, int record, int style)
{
    char name[32];
    snprintf(name, sizeof name, "track/tk%02d_trk.mod", style);
    if (!MODEL_LoadCutsceneSets(name, &p->trackSets[record], p->maps, p->count, style))
        VxLogWarning(CUTSCENE_CATEGORY, "Cut-scene \"%s\": no track set \"%s\".", p->name, name);
}

static void copy_track_set(CutscenePlayer *p, int from, int first, int last)
{
    for (int i = first; i <= last && i < p->trackSetCount; i++)
        p->trackSets[i] = p->trackSets[from];
}

static void load_track_sets(CutscenePlayer *p, int kind)
{
    p->trackSetCount = CUTSCENE_TrackSetRecords(kind, p->count);
    p->trackSets = alloc_sets(p->trackSetCount);
    if (!p->trackSets) {
        VxLogError(CUTSCENE_CATEGORY, "Cut-scene \"%s\": no room for %d track sets.", p->name, p->trackSetCount);
        p->trackSetCount = 0;
        return;
    }
    read_track_set(p, 0, map_style(p->maps[0]));
    switch (kind) {
    case CUTSCENE_KIND_INTRO:
        /* The intro's later maps share a second style; with one map the first set serves. */
        if (p->count > 1 && p->maps[1])
            read_track_set(p, 1, map_style(p->maps[1]));
        else
            p->trackSets[1] = p->trackSets[0];
        copy_track_set(p, 1, 2, CUTSCENE_INTRO_COPIES - 1);
        break;
    case CUTSCENE_KIND_OUTRO: copy_track_set(p, 0, 1, CUTSCENE_OUTRO_COPIES - 1); break;
    case CUTSCENE_KIND_JIGSAW: copy_track_set(p, 0, 1, CUTSCENE_JIGSAW_COPIES - 1); break;
    case CUTSCENE_KIND_FINAL_BOSS_INTRO: copy_track_set(p, 0, 1, CUTSCENE_FINAL_BOSS_COPIES - 1); break;
    default: break;
    }
}

/* The scene's sparse morph animation, by the Intro row's name, in the asset manager's
 * table with the level's generation like every other asset of the scene: loaded with
 * the device, so its frames can be bound for the GPU morph path. */
static void load_morph_animation(CutscenePlayer *p, const char *path)
{
    p->morphAnimation = g_hdAssets ? g_hdAssets->sparseMorphs.GetOrLoad(p->name, CUTSCENE_HD_GENERATION)
                                   : ASSET_HANDLE_NONE;
    SparseMorphAnim *const *anim = g_hdAssets ? g_hdAssets->sparseMorphs.Get(p->morphAnimation) : NULL;
    if (!anim || !*anim)
        VxLogWarning(CUTSCENE_CATEGORY, "Cut-scene \"%s\": \"%s\" did not load; no morphing.", p->name, path);
}

static int load(CutscenePlayer *p, int kind)
{
    for (int scope = 0; scope < 4; scope++)
        MODEL_ClearScope(scope);
    ANIM_ClearList(0);
    ANIM_ClearList(1);
    HDAssetsUnloadLevel(CUTSCENE_HD_GENERATION);
    /* The list may still hold parts of the models just unloaded; a load that fails below
     * builds no new one, and the frame must not draw from the old. */
    RendererClearDrawList();
    stInitStrategies(0);
    AUDIO_ResetLevel(1);

    p->morphFrame = 0;
    p->morphAnimation = ASSET_HANDLE_NONE;
    p->kind = kind;
    p->count = 0;
    p->subIndex = 0;
    p->framesShown = 0;
    s_frame = CutsceneFrame();
    const char *file = NULL;
    vx_int32 number = 0, world = 0, submap = 0;
    if (kind < 0 || kind >= CUTSCENE_KINDS || !g_TarqDatabase ||
        TARQDB_GetIntro(g_TarqDatabase, kind, &file, &number, &world, &submap) != 0 || !file) {
        VxLogError(CUTSCENE_CATEGORY, "Cut-scene %d has no Intro row; it is not played.", kind);
        return load_failed(p);
    }
    snprintf(p->name, sizeof p->name, "%s", file);
    if (number < 1) {
        VxLogError(CUTSCENE_CATEGORY, "Cut-scene %d \"%s\" lists %d sub-levels; it is not played.", kind, p->name,
                   (int)number);
        return load_failed(p);
    }
    if (number > CUTSCENE_MAX_SUBLEVELS) {
        VxLogWarning(CUTSCENE_CATEGORY, "Cut-scene %d \"%s\" lists %d sub-levels; only the first %d are played.", kind,
                     p->name, (int)number, CUTSCENE_MAX_SUBLEVELS);
        number = CUTSCENE_MAX_SUBLEVELS;
    }
    p->count = number;
    p->world = world;
    p->firstSub = submap;

    char morphName[CUTSCENE_NAME_SIZE + 32];
    snprintf(morphName, sizeof morphName, "remaster/anims/%s.kmos", p->name);
    char morphPath[FILENAME_MAX];
    snprintf(morphPath, sizeof morphPath, "%s", WORLD_GamePath(morphName));
    /* The host open takes only a plain file (a FIFO there would hold the load for ever)
     * and finds it in any case, as its reader below does. */
    errno = 0;
    FILE *morph = VxHostFileOpen(morphPath, "rb");
    if (!morph) {
        VxLogError(CUTSCENE_CATEGORY, "Cut-scene %d \"%s\": its morph animation \"%s\" is %s; it is not played.",
                   kind, p->name, morphPath, errno == ENOENT || errno == 0 ? "missing" : "not a readable file");
        return load_failed(p);
    }
    fclose(morph);

    g_followCamera.SetPoseMode(FOLLOW_POSE_DIRECT);
    if (kind == CUTSCENE_KIND_GAME_OVER && p->world == CUTSCENE_GAME_OVER_MAP)
        p->firstSub = CUTSCENE_GameOverSubLevel(g_levelNumber);

    p->soundStarted = 0;
    SOUND_StopMusic(g_soundContext);
    SOUND_StopAmbient(g_soundContext);
    if (FADE_IsRunning())
        FADE_Start(FADE_IN_BLACK);
    p->endFade = 0;

    vx_camera *camera = scene_camera();
    p->cameraWasSaved = camera != NULL;
    if (camera)
        p->cameraSaved = *camera;
    p->savedSubLevel = g_subLevel;
    p->savedMap = CurrentLevelMap;
    p->savedStyle = CurrentStyle;

    MATERIAL_SetCutsceneSet(kind == CUTSCENE_KIND_OUTRO                                   ? 3
                            : kind == CUTSCENE_KIND_JIGSAW || kind == CUTSCENE_KIND_CRYSTAL ? 2
                                                                                            : 1);
    LEVEL_ResetArena();
    p->cutsceneDelay = CUTSCENE_SKIP_DELAY;

    CUTSCENE_CreatePools();
    SCENE_CreateHandles();

    p->modelSets = alloc_sets(p->count);
    load_morph_animation(p, morphPath);
    memset(p->maps, 0, sizeof p->maps);
    for (int i = 0; i < p->count; i++) {
        p->maps[i] = MAP_Load(p->world, p->firstSub + i, i);
        if (!p->maps[i])
            VxLogError(CUTSCENE_CATEGORY, "Cut-scene \"%s\": map %d/%d is missing; its sub-level shows no map.",
                       p->name, (int)p->world, (int)(p->firstSub + i));
    }
    load_track_sets(p, kind);

    for (int i = 0; i < MODEL_KEPT_MAX; i++)
        ModelSlot[i] = (vx_uint32)i;
    CurrentLevelMap = p->maps[0];
    RendererSetupLevelEnvironment(p->maps[0]);
    SCENE_CreateLights(p->maps[0]);
    RendererSetLevelAmbient(p->maps[0]);
    MaterialMode = SCENE_MATERIAL_CUTSCENE;
    /* The material archive of the models: the intro's own style, else the first map's. */
    CurrentStyle = kind == CUTSCENE_KIND_INTRO ? CUTSCENE_INTRO_STYLE : map_style(p->maps[0]);

    for (int i = 0; i < p->count && p->modelSets; i++) {
        char name[CUTSCENE_NAME_SIZE + 32];
        snprintf(name, sizeof name, "ani2/%s%02d.mod", p->name, i);
        MODEL_LoadSet(name, &p->modelSets[i], MODEL_SCOPE_NONE);
        const WorldServices *s = WORLD_GetServices();
        if (s->linkModel) {
            snprintf(name, sizeof name, "%s%02d.mod", p->name, i);
            s->linkModel(name, &p->modelSets[i], CUTSCENE_HD_GENERATION);
        }
    }

    MaterialMode = SCENE_MATERIAL_LEVEL;
    LevelTheme = map_style(p->maps[0]);
    CurrentStyle = map_style(p->maps[0]);
    char an2[CUTSCENE_NAME_SIZE + 32];
    snprintf(an2, sizeof an2, "ani2/%s.an2", p->name);
    if (!CUTSCENE_OpenFile(an2))
        VxLogError(CUTSCENE_CATEGORY, "Cut-scene \"%s\": \"%s\" does not open; it ends at once.", p->name, an2);
    p->levelMark = WORLD_GameMark();
    p->state = CUTSCENE_STATE_SETUP;
    p->subIndex = 0;
    p->framesShown = 0;
    SceneBackgroundColour[0] = SceneBackgroundColour[1] = CUTSCENE_SKY_BLACK;
    MATERIAL_SetCutsceneSet(0);
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Cut-scene %d \"%s\" started (%d sub-levels)", kind, p->name,
                (int)p->count);
    return CUTSCENE_RUNNING;
}

/* ---- Sub-level set-up ---- */

static void add_scene_light(void)
{
    vx_actor *light = VxActorAllocate(VX_ACTOR_LIGHT, NULL);
    if (!light || !CameraActor)
        return;
    ((vx_light *)light->type_data)->colour = CUTSCENE_LIGHT_COLOUR;
    VxActorAdd(CameraActor, light);
    for (int i = 0; i < SCENE_AMBIENT_SLOT; i++) {
        if (SceneLights[i])
            continue;
        SceneLights[i] = light;
        VxLightEnable(light);
        SceneLightCount++;
        return;
    }
    VxLogWarning(CUTSCENE_CATEGORY, "No light slot for the cut-scene's extra light.");
    VxActorRemove(light);
    VxActorFree(light);
}

static void set_up_sub_level(CutscenePlayer *p)
{
    WORLD_GameRelease(p->levelMark);
    if (MapHandle) {
        VxActorRemove(MapHandle);
        VxActorFree(MapHandle);
        MapHandle = NULL;
    }
    if (SceneRoot) {
        MapHandle = VxActorAdd(SceneRoot, VxActorAllocate(VX_ACTOR_NONE, NULL));
        MapHandle->render_style = CUTSCENE_MAP_RENDER_STYLE;
        MapHandle->t.type = VX_TRANSFORM_IDENTITY;
    }
    LevelMap *map = p->maps[p->subIndex];
    CurrentLevelMap = map;
    CurrentStyle = map ? map->style : CurrentStyle;
    RendererSetupLevelEnvironment(map);
    SCENE_CreateLights(map);
    RendererSetLevelAmbient(map);
    if (p->kind == CUTSCENE_KIND_WOBBULB && GetLightingComplexity() == 1)
        add_scene_light();
    g_subLevel = p->subIndex;
    SCENE_CreatePieceActors(map);
    if (p->kind == CUTSCENE_KIND_GAME_OVER && MapHandle) {
        vx_matrix34 m;
        VxMatrix34Translate(&m, 0.0f, -0.01f, 0.0f);
        MapHandle->render_style = VX_RSTYLE_DEFAULT;
        MapHandle->t.type = VX_TRANSFORM_MATRIX34;
        VxMatrix34Copy(&MapHandle->t.t.mat, &m);
    }
    PRELIGHT_Level(map);
    if (SkyActor && SceneRoot) {
        VxActorRemove(SkyActor);
        VxActorAdd(SceneRoot, SkyActor);
    }
    p->frameMark = WORLD_GameMark();
    p->state = CUTSCENE_STATE_PLAYING;
    if (vx_camera *c = scene_camera()) {
        c->yon_z = CUTSCENE_YON;
        if (SceneOrderTable) {
            SceneOrderTable->min_z = c->hither_z;
            SceneOrderTable->max_z = c->yon_z;
        }
    }
    g_cutsceneRing.Fill();
}

/* ---- Playing ---- */

/* The origin piece of the current map: position (20.12) and 12-bit yaw. */
static void origin_piece(vx_int32 position[3], vx_int32 *yaw)
{
    position[0] = position[1] = position[2] = 0;
    *yaw = 0;
    const LevelMap *map = CurrentLevelMap;
    if (!map || !map->pieces || map->pieceCount == 0)
        return;
    position[0] = map->pieces[0].x;
    position[1] = map->pieces[0].y;
    position[2] = map->pieces[0].z;
    *yaw = map->pieces[0].angle[1];
}

static void place_camera(const CutsceneCamera &cam, vx_int32 theta, const vx_int32 origin[3], float C[3])
{
    const vx_int32 c = MATH_Cos(theta), s = MATH_Sin(theta);
    CameraState.x = ((c * cam.x + s * cam.z) >> 12) + origin[0];
    CameraState.y = cam.y + origin[1];
    CameraState.z = ((c * cam.z - s * cam.x) >> 12) + origin[2];
    CameraState.w = cam.w;
    CameraState.pitch = (vx_uint16)cam.pitch;
    CameraState.yaw = (vx_uint16)(cam.yaw + theta);
    CameraState.roll = (vx_uint16)cam.roll;
    CameraState.lens = (vx_uint16)cam.lens;
    const float fov = atan2f(1.0f, cam.lens / 256.0f);
    if (vx_camera *camera = scene_camera())
        camera->field_of_view = (vx_angle)(vx_int32)(fov * CUTSCENE_FOV_TO_ANGLE);
    CameraState.fov = fov;
    C[0] = CameraState.x / 4096.0f;
    C[1] = CameraState.y / 4096.0f;
    C[2] = CameraState.z / 4096.0f;
}

/* An object's matrix: its rotation and position, turned by the origin piece's yaw. */
static void object_matrix(const CutsceneObject &e, vx_int32 theta, vx_matrix34 *m)
{
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            m->m[i][j] = e.rotation[i * 3 + j] / 4096.0f;
    m->m[3][0] = e.x / 4096.0f;
    m->m[3][1] = (e.y * 16 + 32) / 65536.0f;
    m->m[3][2] = e.z / 4096.0f;
    VxMatrix34PostRotateY(m, (vx_angle)(theta * 16));
}

static void translate(vx_matrix34 *m, const float C[3])
{
    for (int i = 0; i < 3; i++)
        m->m[3][i] += C[i];
}

static void show(vx_actor *a, vx_model *model, const vx_matrix34 *m)
{
    a->model = model;
    a->t.type = VX_TRANSFORM_MATRIX34;
    VxMatrix34Copy(&a->t.t.mat, m);
    a->render_style = VX_RSTYLE_DEFAULT;
}

/* The renderer draws the high-definition part of a figure, not the library's actor: the
 * same placement as a column-major 4 x 4 matrix (the library's rows are the images of
 * the axes and the translation, the renderer's columns the same). */
static void draw_figure(const ModelSet *set, vx_uint32 number, const vx_matrix34 *m, int noMorphBlend)
{
    if (!set || number >= set->modelCount)
        return;
    float world[16];
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 3; j++)
            world[i * 4 + j] = m->m[i][j];
        world[i * 4 + 3] = i == 3 ? 1.0f : 0.0f;
    }
    RendererDrawModelPart(set, (int)number, world, noMorphBlend);
}

/* A block's part in both variants shows frame morphFrame of the scene's sparse morph
 * animation (mesh = the block's index), where the part morphs. An animation read without
 * a device has no frames to bind; the part then keeps the frame it had. */
static void set_block_morph(const CutscenePlayer *p, const ModelSet *set, vx_uint32 number, vx_uint32 block)
{
    SparseMorphAnim *const *entry = g_hdAssets ? g_hdAssets->sparseMorphs.Get(p->morphAnimation) : NULL;
    const SparseMorphAnim *anim = entry ? *entry : NULL;
    if (!set || !anim || !anim->buffer || number >= set->modelCount)
        return;
    for (int variant = 0; variant < 2; variant++) {
        HDModel *model = HDAssetsObjectModel(set, variant);
        if (model && number < model->parts.size() && model->parts[number].stencils)
            MorphState::SetSparseFrame(model->parts[number].stencils, anim, block, (vx_uint32)p->morphFrame);
    }
}

/* The pool model of a frame's model number on this sub-level; null (logged once per
 * cut-scene) for a number past the pool. */
static vx_model *pool_model(CutscenePlayer *p, vx_uint32 number)
{
    vx_uint64 index = (vx_uint64)p->modelBase[p->subIndex] + number;
    if (index >= CUTSCENE_POOL_MODELS) {
        VxLogVerbose(CUTSCENE_CATEGORY, "Cut-scene \"%s\": model %u is past the pool.", p->name, number);
        return NULL;
    }
    return p->modelPool[index];
}

static const SetModel *set_model(CutscenePlayer *p, vx_uint32 number)
{
    const ModelSet *set = p->modelSets ? &p->modelSets[p->subIndex] : NULL;
    return set && set->models && number < set->modelCount ? &set->models[number] : NULL;
}

static void play_frame(CutscenePlayer *p)
{
    LevelTickCount++;
    const LevelMap *map = CurrentLevelMap;
    vx_int32 cameraPosition[3] = {CameraState.x, CameraState.y, CameraState.z};
    SCENE_UpdateSky(map ? (int)map->value[2] : 0, cameraPosition, map ? map->startAngle : 0);
    WORLD_GameRelease(p->frameMark);

    if (!g_cutsceneRing.Advance())
        p->state = CUTSCENE_STATE_SUB_DONE;
    s_frame = g_cutsceneRing.At(0);
    if (g_cutsceneRing.current >= 0)
        p->framesShown++;

    vx_int32 origin[3], theta;
    origin_piece(origin, &theta);
    float C[3];
    place_camera(s_frame.camera, theta, origin, C);

    CUTSCENE_HidePool();
    /* The frame's list: the map (and the special effects) first, the figures after. */
    RendererBuildDrawList();
    const ModelSet *figures = p->modelSets ? &p->modelSets[p->subIndex] : NULL;
    int next = 0;
    for (vx_uint32 i = 0; i < s_frame.objectCount && i < s_frame.objects.size(); i++) {
        const CutsceneObject &e = s_frame.objects[i];
        if (next >= CUTSCENE_ACTORS)
            break;
        vx_actor *a = p->actors[next++];
        vx_model *model = pool_model(p, e.model);
        if (!a || !model)
            continue;
        vx_matrix34 m;
        object_matrix(e, theta, &m);
        const SetModel *sm = set_model(p, e.model);
        if (sm && sm->block.facesCamera && CameraActor) {
            /* Billboards face the camera at the object's own scale. */
            const float scale = sqrtf(m.m[0][0] * m.m[0][0] + m.m[0][1] * m.m[0][1] + m.m[0][2] * m.m[0][2]);
            for (int r = 0; r < 3; r++)
                for (int c = 0; c < 3; c++)
                    m.m[r][c] = CameraActor->t.t.mat.m[r][c] * scale;
        }
        translate(&m, C);
        show(a, model, &m);
        draw_figure(figures, e.model, &m, 1);
    }
    for (vx_uint32 i = 0; i < s_frame.blockCount && i < s_frame.blocks.size(); i++) {
        const CutsceneBlock &b = s_frame.blocks[i];
        if (next >= CUTSCENE_ACTORS)
            break;
        vx_actor *a = p->actors[next++];
        vx_model *model = pool_model(p, b.object.model);
        if (!a || !model)
            continue;
        /* An empty pool model takes none of the block's vertices. */
        vx_uint32 n = b.vertexCount < b.vertices.size() ? b.vertexCount : (vx_uint32)b.vertices.size();
        if (model->vertices && model->nvertices > 0) {
            if (n > (vx_uint32)model->nvertices)
                n = (vx_uint32)model->nvertices;
            for (vx_uint32 v = 0; v < n; v++) {
                model->vertices[v].p.x = b.vertices[v].x / 4096.0f;
                model->vertices[v].p.y = b.vertices[v].y / 4096.0f;
                model->vertices[v].p.z = b.vertices[v].z / 4096.0f;
            }
        }
        vx_matrix34 m;
        object_matrix(b.object, theta, &m);
        VxMatrix34PostRotateX(&m, (vx_angle)(((vx_int32)CameraState.pitch - s_frame.camera.pitch) * 16));
        VxMatrix34PostRotateY(&m, (vx_angle)(((vx_int32)CameraState.yaw - s_frame.camera.yaw) * 16));
        VxMatrix34PostRotateZ(&m, (vx_angle)(((vx_int32)CameraState.roll - s_frame.camera.roll) * 16));
        translate(&m, C);
        show(a, model, &m);
        set_block_morph(p, figures, b.object.model, i);
        draw_figure(figures, b.object.model, &m, 0);
    }
    p->morphFrame++;
}

/* ---- The end ---- */

static void finish(CutscenePlayer *p)
{
    p->state = CUTSCENE_STATE_DONE;
    CUTSCENE_CloseFile();
    p->endFade = 1;
    g_subLevel = p->savedSubLevel;
    CurrentLevelMap = p->savedMap;
    CurrentStyle = p->savedStyle;
    CUTSCENE_FreePools();
    SCENE_DestroyHandles();
    vx_camera *camera = scene_camera();
    if (camera && p->cameraWasSaved) {
        const vx_scalar aspect = camera->aspect;
        char *identifier = camera->identifier;
        *camera = p->cameraSaved;
        camera->aspect = aspect;
        camera->identifier = identifier;
    }
    SOUND_StopStream(g_soundContext);
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Cut-scene %d \"%s\" ended after %u frames", (int)p->kind, p->name,
                (unsigned)p->framesShown);
}

int CUTSCENE_DrawsScene(void)
{
    const vx_int32 state = g_cutscenePlayer.state;
    return state == CUTSCENE_STATE_SETUP || state == CUTSCENE_STATE_PLAYING || state == CUTSCENE_STATE_SUB_DONE;
}

const CutsceneFrame &CUTSCENE_ShownFrame(void)
{
    return s_frame;
}

int CUTSCENE_Update(int kind)
{
    CutscenePlayer *p = &g_cutscenePlayer;
    if (p->state == CUTSCENE_STATE_UNLOADED) {
        int result = load(p, kind);
        if (result != CUTSCENE_RUNNING)
            return result;
    }
    if (p->state == CUTSCENE_STATE_SETUP)
        set_up_sub_level(p);
    if (p->state == CUTSCENE_STATE_PLAYING)
        play_frame(p);

    /* A skip once the delay is out, or the last sub-level's closing frames: fade out. */
    if (CutsceneSkipRequested && p->state == CUTSCENE_STATE_PLAYING && p->cutsceneDelay == 0 && !p->endFade) {
        CutsceneSkipRequested = 0;
        p->endFade = 1;
        FADE_Start(FADE_OUT_BLACK);
    }
    if (p->state != CUTSCENE_STATE_DONE && p->subIndex == p->count - 1 && s_frame.tag < CUTSCENE_END_TAG &&
        !p->endFade) {
        p->endFade = 1;
        p->cutsceneDelay = CUTSCENE_SKIP_DELAY;
        FADE_Start(FADE_OUT_BLACK);
    }
    /* Once dark, the scene is over whatever sub-level it was on. */
    if (p->endFade && FADE_IsDone() && p->state != CUTSCENE_STATE_DONE) {
        p->subIndex = p->count - 1;
        p->state = CUTSCENE_STATE_SUB_DONE;
        p->endFade = 0;
    }
    if (p->cutsceneDelay > 0)
        p->cutsceneDelay--;
    if (p->state == CUTSCENE_STATE_SUB_DONE) {
        p->subIndex++;
        if (p->subIndex < p->count)
            p->state = CUTSCENE_STATE_SETUP;
        else
            finish(p);
    }
    if (p->state == CUTSCENE_STATE_DONE) {
        g_followCamera.SetPoseMode(0);
        if (p->morphAnimation != ASSET_HANDLE_NONE) {
            RendererClearDrawList();
            p->morphAnimation = ASSET_HANDLE_NONE;
        }
        return CUTSCENE_ENDED;
    }

    SCENE_SetCameraActor();
    TEXANIM_Update(CUTSCENE_TICK);
    if (!p->soundStarted) {
        SOUND_SetGroupVolume(g_soundContext, SOUND_GROUP_CUTSCENE,
                             SOUND_GetGroupVolume(g_soundContext, SOUND_GROUP_EFFECTS));
        SOUND_PlayStream(g_soundContext, (vx_uint32)kind);
        p->soundStarted = 1;
    }
    return CUTSCENE_RUNNING;
}
