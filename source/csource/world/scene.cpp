/*
 * scene.cpp -- the level's legacy scene.
 */
#include "source/csource/world/scene.h"

#include <math.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include <unordered_set>
#include <vector>

#include "formats/levelmap.h"
#include "formats/modelset.h"
#include "formats/worldservices.h"
#include "render/renderer.h"
#include "source/csource/app/gameproc.h"
#include "source/csource/app/gamestate.h"
#include "source/csource/app/options.h"
#include "source/csource/app/tarqdb.h"
#include "source/csource/app/tarqmain.h"
#include "source/csource/world/camera.h"
#include "source/csource/world/dome.h"
#include "source/csource/world/fade.h"
#include "source/csource/world/material.h"
#include "source/csource/world/texanim.h"
#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxres.h"
#include "vorlex/core/math/fixed.h"
#include "vorlex/core/math/matrix34.h"
#include "vorlex/core/math/transfrm.h"
#include "vorlex/core/pixelmap/vxpixelmap.h"

vx_actor *SceneRoot;
vx_order_table *SceneOrderTable;
vx_actor *CameraActor;
vx_actor *OverlayRoot;
vx_actor *CharacterHandle, *MapHandle, *ShadowHandle;
vx_actor *SceneLights[SCENE_LIGHT_SLOTS];
int SceneLightCount;
int SceneHidden;
int SceneBackgroundClear;
vx_uint32 SceneBackgroundColour[2];
int MaterialMode;

vx_model *MapPieceModels[SCENE_MAP_MODELS];
vx_actor *CharacterActors[SCENE_CHARACTERS];
vx_model *CharacterModels[SCENE_CHARACTERS];
vx_actor *ShadowActors[SCENE_CHARACTERS];
int ScenePieceActorCount;
vx_model *DuplicatedPieceModels[SCENE_MAP_MODELS];
int DuplicatedPieceCount;
vx_actor *SkyActor;
vx_model *SkyModel;

int SceneDarkLevel;
SceneDarkLight SceneDarkLevelLight;

/* The rest of the scene's state. */
static struct {
    SceneLightsHook *lightsHook;
    LevelMap *map;          /* the map the pieces were made from */
    int overlayLinked;      /* wanted before the root exists */
    ModelSet skySet;        /* the dome's model set */
} s_scene = {NULL, NULL, 1, {}};

/* The pools' models kept from the last level as made (see pool_model). */
static std::vector<vx_model *> s_spareMapModels, s_spareCharacterModels;

/* A vanishingly short vector: no direction can be taken from it. */
static const float kTinyLength = 2.3841858e-07f;

void SCENE_Reset(void)
{
    SceneRoot = NULL;
    SceneOrderTable = NULL;
    CameraActor = OverlayRoot = NULL;
    CharacterHandle = MapHandle = ShadowHandle = NULL;
    memset(SceneLights, 0, sizeof SceneLights);
    SceneLightCount = 0;
    SceneHidden = 0;
    SceneBackgroundClear = 0;
    SceneBackgroundColour[0] = SceneBackgroundColour[1] = 0;
    MaterialMode = 0;
    memset(MapPieceModels, 0, sizeof MapPieceModels);
    memset(CharacterActors, 0, sizeof CharacterActors);
    memset(CharacterModels, 0, sizeof CharacterModels);
    memset(ShadowActors, 0, sizeof ShadowActors);
    /* Forgotten, not freed: the scene database that owned them has been ended. */
    s_spareMapModels.clear();
    s_spareCharacterModels.clear();
    ScenePieceActorCount = 0;
    memset(DuplicatedPieceModels, 0, sizeof DuplicatedPieceModels);
    DuplicatedPieceCount = 0;
    SkyActor = NULL;
    SkyModel = NULL;
    SceneDarkLevel = 0;
    memset(&SceneDarkLevelLight, 0, sizeof SceneDarkLevelLight);
    s_scene.lightsHook = NULL;
    s_scene.map = NULL;
    s_scene.overlayLinked = 1;
    memset(&s_scene.skySet, 0, sizeof s_scene.skySet);
    SCENE_ResetSyncModels();
}

void SCENE_SetDarkLevel(int on, const SceneDarkLight *light)
{
    SceneDarkLevel = on ? 1 : 0;
    if (light)
        SceneDarkLevelLight = *light;
}

void SCENE_SetLightsHook(SceneLightsHook *hook)
{
    s_scene.lightsHook = hook;
}

static vx_camera *scene_camera(void)
{
    return CameraActor ? (vx_camera *)CameraActor->type_data : NULL;
}

static void set_matrix(vx_actor *a, const vx_matrix34 *m)
{
    a->t.type = VX_TRANSFORM_MATRIX34;
    VxMatrix34Copy(&a->t.t.mat, m);
}

/* ---- Life cycle ---- */

void SCENE_CreateRoot(void)
{
    if (!SceneRoot)
        SceneRoot = VxActorAllocate(VX_ACTOR_NONE, NULL);
    if (!SceneRoot)
        return;
    if (!SceneOrderTable)
        SceneOrderTable =
            VxZsOrderTableAllocate(SCENE_ORDER_TABLE_SIZE, SCENE_ORDER_TABLE_FLAGS, SCENE_ORDER_TABLE_TYPE);
    VxZsActorOrderTableSet(SceneRoot, SceneOrderTable);
    if (!CameraActor) {
        CameraActor = VxActorAdd(SceneRoot, VxActorAllocate(VX_ACTOR_CAMERA, NULL));
        vx_camera *c = scene_camera();
        c->field_of_view = SCENE_FIELD_OF_VIEW;
        c->hither_z = SCENE_HITHER;
        c->aspect = ScreenPixelmap && ScreenPixelmap->height
                        ? (float)ScreenPixelmap->width / (float)ScreenPixelmap->height
                        : 1.0f;
        if (SceneOrderTable) {
            SceneOrderTable->min_z = SCENE_HITHER;
            SceneOrderTable->max_z = c->yon_z;
        }
        vx_matrix34 m;
        VxMatrix34Translate(&m, 3.0f, 0.5f, 3.0f);
        VxMatrix34PostRotateY(&m, 0);
        set_matrix(CameraActor, &m);
    }
    if (!OverlayRoot) {
        OverlayRoot = VxActorAllocate(VX_ACTOR_NONE, NULL);
        if (OverlayRoot && s_scene.overlayLinked)
            VxActorAdd(CameraActor, OverlayRoot);
    }
}

/* ---- The pools' models, kept from one level to the next ----
 *
 * Every level start makes 512 "map1" and 180 "char1" models and every stop frees them:
 * allocating and freeing them was a third of a level start. The stop keeps those that
 * are still exactly as made (unregistered, nothing but their name under them, their
 * flags as set here), and the next start hands them out again in place of new ones:
 * no one can tell them from new ones. */

static vx_uint32 count_child(void *res, void *arg)
{
    (void)res;
    (*(int *)arg)++;
    return 0;
}

static vx_uint32 note_registered(vx_model *m, void *arg)
{
    ((std::unordered_set<const vx_model *> *)arg)->insert(m);
    return 0;
}

/* 1 when m is as pool_model made it: its name, the pool's flags, nothing else set, no
 * resource under it but its name, and not registered. */
static int model_as_made(vx_model *m, const char *name, const std::unordered_set<const vx_model *> &registered)
{
    if (!m->identifier || strcmp(m->identifier, name) != 0)
        return 0;
    vx_model made;
    memset(&made, 0, sizeof made);
    made.identifier = m->identifier;
    made.flags = VX_MODF_GENERATE_TAGS;
    int children = 0;
    VxResChildEnum(m, count_child, &children);
    return memcmp(m, &made, sizeof made) == 0 && children == 1 && !registered.count(m);
}

static vx_model *pool_model(std::vector<vx_model *> &spare, const char *name)
{
    if (!spare.empty()) {
        vx_model *m = spare.back();
        spare.pop_back();
        return m;
    }
    vx_model *m = VxModelAllocate(name, 0, 0);
    m->flags = VX_MODF_GENERATE_TAGS;
    return m;
}

/* Keeps a pool's model as made for the next start, else frees it. */
static void release_pool_model(vx_model **m, std::vector<vx_model *> &spare, const char *name,
                               const std::unordered_set<const vx_model *> &registered)
{
    if (!*m)
        return;
    if (model_as_made(*m, name, registered))
        spare.push_back(*m);
    else {
        VxModelRemove(*m);
        VxModelFree(*m);
    }
    *m = NULL;
}

static vx_actor *add_group(const char *name)
{
    vx_actor *a = VxActorAllocate(VX_ACTOR_NONE, NULL);
    a->identifier = VxResStrDup(a, name);
    a->t.type = VX_TRANSFORM_IDENTITY;
    return VxActorAdd(SceneRoot, a);
}

void SCENE_CreateHandles(void)
{
    if (!SceneRoot)
        SCENE_CreateRoot();
    if (!SceneRoot || CharacterHandle)
        return;
    CharacterHandle = add_group("CharacterHandle");
    MapHandle = add_group("MapHandle");
    ShadowHandle = add_group("ShadowHandle");
    /* The camera first among the root's children again. */
    VxActorRemove(CameraActor);
    VxActorAdd(SceneRoot, CameraActor);
    for (int i = 0; i < SCENE_MAP_MODELS; i++)
        MapPieceModels[i] = pool_model(s_spareMapModels, SCENE_MAP_MODEL_NAME);
    for (int i = 0; i < SCENE_CHARACTERS; i++) {
        ShadowActors[i] = VxActorAdd(ShadowHandle, VxActorAllocate(VX_ACTOR_MODEL, NULL));
        ShadowActors[i]->render_style = VX_RSTYLE_NONE;
    }
    for (int i = 0; i < SCENE_CHARACTERS; i++) {
        CharacterActors[i] = VxActorAdd(CharacterHandle, VxActorAllocate(VX_ACTOR_MODEL, NULL));
        CharacterActors[i]->render_style = VX_RSTYLE_NONE;
    }
    for (int i = 0; i < SCENE_CHARACTERS; i++)
        CharacterModels[i] = pool_model(s_spareCharacterModels, SCENE_CHARACTER_MODEL_NAME);
    MODEL_ResetSlotCounter();
}

void SCENE_FreeModel(vx_model **m)
{
    if (!*m)
        return;
    VxModelRemove(*m);
    VxModelFree(*m);
    *m = NULL;
}

void SCENE_FreeActor(vx_actor **a)
{
    if (!*a)
        return;
    VxActorRemove(*a);
    VxActorFree(*a);
    *a = NULL;
}

static void free_duplicates(void)
{
    for (int i = 0; i < DuplicatedPieceCount; i++)
        SCENE_FreeModel(&DuplicatedPieceModels[i]);
    DuplicatedPieceCount = 0;
}

static void free_sky(void)
{
    SCENE_FreeActor(&SkyActor);
    SCENE_FreeModel(&SkyModel);
}

void SCENE_DestroyHandles(void)
{
    free_sky();
    SCENE_FreeSnow();
    /* The pools' models are never registered here; one that someone did register is
     * not as made. Looked up once for all of them. */
    std::unordered_set<const vx_model *> registered;
    VxModelEnum(NULL, note_registered, &registered);
    for (int i = 0; i < SCENE_CHARACTERS; i++)
        release_pool_model(&CharacterModels[i], s_spareCharacterModels, SCENE_CHARACTER_MODEL_NAME, registered);
    for (int i = 0; i < SCENE_MAP_MODELS; i++)
        release_pool_model(&MapPieceModels[i], s_spareMapModels, SCENE_MAP_MODEL_NAME, registered);
    /* The copies belong to the piece actors freed with the map group below. */
    free_duplicates();
    SCENE_FreeActor(&MapHandle);
    SCENE_FreeActor(&CharacterHandle);
    SCENE_FreeActor(&ShadowHandle);
    memset(CharacterActors, 0, sizeof CharacterActors);
    memset(ShadowActors, 0, sizeof ShadowActors);
    ScenePieceActorCount = 0;
    s_scene.map = NULL;
}

int SCENE_HandlesExist(void)
{
    return CharacterHandle != NULL;
}

static void set_style(vx_actor *a, vx_uint8 style)
{
    if (a)
        a->render_style = style;
}

void SCENE_Show(void)
{
    set_style(ShadowHandle, VX_RSTYLE_DEFAULT);
    set_style(CharacterHandle, VX_RSTYLE_DEFAULT);
    set_style(MapHandle, VX_RSTYLE_DEFAULT);
    set_style(SkyActor, VX_RSTYLE_DEFAULT);
    SceneHidden = 0;
}

void SCENE_Hide(void)
{
    SceneBackgroundClear = 1;
    SceneBackgroundColour[0] = 0;
    SceneHidden = 1;
    set_style(ShadowHandle, VX_RSTYLE_NONE);
    set_style(CharacterHandle, VX_RSTYLE_NONE);
    set_style(MapHandle, VX_RSTYLE_NONE);
    set_style(SkyActor, VX_RSTYLE_NONE);
}

void SCENE_HideCharacters(void)
{
    set_style(ShadowHandle, VX_RSTYLE_NONE);
    set_style(CharacterHandle, VX_RSTYLE_NONE);
}

/* ---- Lights ---- */

static int free_light_slot(int ambient)
{
    if (ambient)
        return SceneLights[SCENE_AMBIENT_SLOT] ? -1 : SCENE_AMBIENT_SLOT;
    for (int i = 0; i < SCENE_AMBIENT_SLOT; i++)
        if (!SceneLights[i])
            return i;
    return -1;
}

int SCENE_AddLight(vx_actor *light)
{
    if (!light)
        return 0;
    const vx_light *l = (const vx_light *)light->type_data;
    int ambient = l && (l->type & VX_LIGHT_TYPE_MASK) == VX_LIGHT_AMBIENT;
    int slot = free_light_slot(ambient);
    const vx_enable_table &table = v1db.enabled_lights;
    if (slot < 0 || !SceneRoot || table.count >= table.max) {
        VxLogWarning(SCENE_CATEGORY, "No light slot left for %s light %d: skipped.", ambient ? "the ambient" : "a",
                     SceneLightCount + 1);
        VxActorFree(light);
        return 0;
    }
    VxActorAdd(SceneRoot, light);
    VxLightEnable(light);
    SceneLights[slot] = light;
    SceneLightCount++;
    return 1;
}

static vx_actor *new_light(vx_uint8 type, vx_colour colour)
{
    vx_actor *a = VxActorAllocate(VX_ACTOR_LIGHT, NULL);
    vx_light *l = (vx_light *)a->type_data;
    l->type = type;
    l->colour = colour;
    return a;
}

static float band(float inner, float outer)
{
    /* The falloff across the band between the radii; a band of no width has none
     * (rather than an infinite slope). */
    return outer != inner ? 1.0f / (outer - inner) : 0.0f;
}

/* The ambient components of map, as fractions, by the lighting option and the level. */
static void ambient_of(const LevelMap *map, float rgb[3])
{
    vx_uint8 bytes[3] = {0, 0, 0};
    if (map && map->ambient)
        MAP_GetAmbient(map, bytes);
    float base[3] = {bytes[0] / 256.0f, bytes[1] / 256.0f, bytes[2] / 256.0f};
    for (int i = 0; i < 3; i++)
        rgb[i] = base[i];
    if (GetLightingComplexity() < 2 || IsIslandState() || !map)
        return;
    int world = g_levelNumber, sub = g_subLevel;
    for (int i = 0; i < 3; i++)
        rgb[i] *= 0.5f;
    if (map->style == 4)
        for (int i = 0; i < 3; i++)
            rgb[i] *= 0.0f;
    if (map->style == 24)
        for (int i = 0; i < 3; i++)
            rgb[i] *= 0.5f;
    if ((world == 40 && (sub == 0 || sub == 2)) || (world == 53 && sub == 0))
        for (int i = 0; i < 3; i++)
            rgb[i] = 0.35f;
    if ((world == 50 && sub == 3) || (world == 15 && sub == 2) || world == 32)
        for (int i = 0; i < 3; i++)
            rgb[i] = 0.25f * base[i];
    if (world == 20 && (sub == 1 || sub == 2))
        for (int i = 0; i < 3; i++)
            rgb[i] = 0.35f * base[i];
}

static vx_colour channel(float v)
{
    int c = (int)(v * 255.0f);
    return (vx_colour)(c < 0 ? 0 : c > 255 ? 255 : c);
}

void SCENE_CreateLights(const LevelMap *map)
{
    for (int i = 0; i < SCENE_LIGHT_SLOTS; i++)
        if (SceneLights[i]) {
            VxLightDisable(SceneLights[i]);
            SCENE_FreeActor(&SceneLights[i]);
        }
    SceneLightCount = 0;
    if (!SceneRoot)
        return;

    /* Creation order, for the turn of world 15's last lights. */
    vx_actor *made[SCENE_LIGHT_SLOTS];
    int madeCount = 0;
    auto add = [&](vx_actor *a) {
        if (SCENE_AddLight(a) && madeCount < SCENE_LIGHT_SLOTS)
            made[madeCount++] = a;
    };

    float rgb[3] = {0, 0, 0};
    if (!SceneDarkLevel)
        ambient_of(map, rgb);
    vx_actor *ambient = new_light(VX_LIGHT_AMBIENT, channel(rgb[0]) << 16 | channel(rgb[1]) << 8 | channel(rgb[2]));
    ((vx_light *)ambient->type_data)->attenuation_c = 1.0f;
    add(ambient);

    if (SceneDarkLevel) {
        const SceneDarkLight &d = SceneDarkLevelLight;
        vx_colour colour = (vx_colour)(((d.red & ~1) << 15) | ((d.green & ~1) << 7) | (d.blue >> 1)) & 0xFFFFFF;
        vx_actor *a = new_light(VX_LIGHT_POINT, colour);
        vx_light *l = (vx_light *)a->type_data;
        l->attenuation_c = d.innerRadius / 4096.0f;
        l->attenuation_q = d.outerRadius / 4096.0f;
        l->attenuation_l = band(l->attenuation_c, l->attenuation_q);
        add(a);
    } else if (map) {
        if (GetLightingComplexity() >= 2)
            for (vx_uint32 i = 0; i < map->lightCount; i++) {
                const MapLight &m = map->lights[i];
                vx_actor *a = new_light(VX_LIGHT_POINT, (vx_colour)(m.red << 16 | m.green << 8 | m.blue));
                vx_light *l = (vx_light *)a->type_data;
                VxMatrix34Translate(&a->t.t.mat, m.x / 4096.0f, m.y / 4096.0f, m.z / 4096.0f);
                l->attenuation_c = m.innerRadius / 4096.0f;
                l->attenuation_q = m.outerRadius / 4096.0f;
                l->attenuation_l = band(l->attenuation_c, l->attenuation_q);
                add(a);
            }
        for (int i = 0; i < 3; i++) {
            vx_int16 dir[3];
            vx_uint8 c[3];
            if (!map->dirDirection[i] || !map->dirColour[i])
                continue;
            MAP_GetDirectional(map, i, dir, c);
            if (c[0] * c[0] + c[1] * c[1] + c[2] * c[2] <= 225)
                continue;
            vx_actor *a = new_light(VX_LIGHT_DIRECT, (vx_colour)(c[0] << 16 | c[1] << 8 | c[2]));
            vx_vector3 look = {{{-(float)dir[0], -(float)dir[1], -(float)dir[2]}}};
            float len = sqrtf(look.x * look.x + look.y * look.y + look.z * look.z);
            if (len > kTinyLength) {
                look.x /= len;
                look.y /= len;
                look.z /= len;
            }
            /* up = look x (1, 0, 0) */
            vx_vector3 up = {{{0.0f, look.z, -look.y}}};
            float ulen = sqrtf(up.y * up.y + up.z * up.z);
            if (ulen > kTinyLength) {
                up.y /= ulen;
                up.z /= ulen;
            } else {
                up = vx_vector3{{{1.0f, 0.0f, 0.0f}}};
            }
            a->t.type = VX_TRANSFORM_LOOK_UP;
            a->t.t.look_up.look = look;
            a->t.t.look_up.up = up;
            a->t.t.look_up.t = vx_vector3{{{0.0f, 0.0f, 0.0f}}};
            add(a);
        }
        if (g_levelNumber == 15 && g_subLevel == 3 && madeCount >= 3) {
            vx_matrix34 m;
            VxTransformToMatrix34(&m, &made[madeCount - 2]->t);
            for (vx_actor *a : {made[madeCount - 3], made[madeCount - 1]}) {
                set_matrix(a, &m);
                VxMatrix34PostRotateY(&a->t.t.mat, 0x7FF8);
            }
        }
    }
    if (s_scene.lightsHook)
        s_scene.lightsHook();
}

/* ---- Pieces ---- */

/* The first word of a model's user block (made when the model has none). */
static vx_uint32 *model_word(vx_model *model)
{
    if (!model->user)
        model->user = VxResAllocate(model, 16, VX_MEMORY_APPLICATION);
    return (vx_uint32 *)model->user;
}

const LevelMap *SCENE_Map(void)
{
    return s_scene.map;
}

vx_model *MODEL_DuplicateMapPiece(vx_model *model)
{
    if (!model || !model->user || !(((vx_uint32 *)model->user)[0] & SCENE_MODEL_PLACED))
        return model;
    if (DuplicatedPieceCount >= SCENE_MAP_MODELS) {
        VxLogWarning(SCENE_CATEGORY, "More than %d map-piece copies: the piece shares model \"%s\".",
                     SCENE_MAP_MODELS, model->identifier ? model->identifier : "");
        return model;
    }
    vx_model *copy = VxModelAllocate(model->identifier, model->nvertices, model->nfaces);
    if (!copy)
        VxFailure("failed to allocate model during duplication");
    if (model->nvertices && model->vertices)
        memcpy(copy->vertices, model->vertices, sizeof(vx_vertex) * model->nvertices);
    if (model->nfaces && model->faces)
        memcpy(copy->faces, model->faces, sizeof(vx_face) * model->nfaces);
    copy->flags = model->flags;
    vx_uint32 *user = (vx_uint32 *)VxResAllocate(copy, 16, VX_MEMORY_APPLICATION);
    if (!user)
        VxFailure("failed to allocate model during duplication");
    user[0] = ((vx_uint32 *)model->user)[0];
    user[1] = 0;
    copy->user = user;
    VxModelAdd(copy);
    DuplicatedPieceModels[DuplicatedPieceCount++] = copy;
    return copy;
}

void SCENE_CreatePieceActors(const LevelMap *map)
{
    free_duplicates();
    ScenePieceActorCount = 0;
    if (!MapHandle || !map)
        return;
    s_scene.map = (LevelMap *)map;
    MapHandle->t.type = VX_TRANSFORM_IDENTITY;
    int slot = g_subLevel >= 0 && g_subLevel < MAP_SLOTS ? g_subLevel : 0;
    vx_int32 scale = MAP_HeightScale(map->style);
    for (vx_uint32 i = 0; i < map->pieceCount && i < MAP_MAX_PIECES; i++) {
        const vx_int16 *raw = MapRawPieces[slot][i];
        vx_int32 y = raw[1] ? raw[1] * scale : 0;
        vx_uint32 number = map->pieceModels ? map->pieceModels[i] : 0;
        if (number >= MODEL_KEPT_MAX || ModelSlot[number] >= SCENE_MAP_MODELS)
            continue;
        vx_model *model = MapPieceModels[ModelSlot[number]];
        if (!model || !model->prepared)
            continue;
        vx_actor *a = VxActorAdd(MapHandle, VxActorAllocate(VX_ACTOR_MODEL, NULL));
        if (map->pieceActors)
            map->pieceActors[i] = a;
        if (!SceneDarkLevel)
            model = MODEL_DuplicateMapPiece(model);
        a->model = model;
        vx_uint32 *word = model_word(model);
        if (word)
            word[0] |= SCENE_MODEL_PLACED;
        vx_matrix34 m;
        VxMatrix34RotateY(&m, (vx_angle)(raw[3] * 16));
        VxMatrix34PostTranslate(&m, (float)raw[0], y / 4096.0f, (float)raw[2]);
        set_matrix(a, &m);
        ScenePieceActorCount++;
    }
    if (!SceneDarkLevel && scene_camera()) {
        vx_bounds3 b;
        VxActorToBounds(&b, MapHandle);
        if (b.min.x <= b.max.x && b.min.y <= b.max.y && b.min.z <= b.max.z) {
            float dx = b.max.x - b.min.x, dy = b.max.y - b.min.y, dz = b.max.z - b.min.z;
            vx_camera *c = scene_camera();
            c->yon_z = 1.1f * sqrtf(dx * dx + dy * dy + dz * dz);
            if (SceneOrderTable) {
                SceneOrderTable->min_z = c->hither_z;
                SceneOrderTable->max_z = c->yon_z;
            }
        }
    }
}

/* ---- Camera and sky ---- */

void SCENE_PlaceCamera(vx_uint16 pitch, vx_uint16 yaw, const vx_int32 position[3])
{
    if (!CameraActor)
        return;
    vx_angle p = (vx_angle)(-16 * (vx_int32)pitch);
    vx_angle y = (vx_angle)(16 * (vx_int32)yaw + 32768);
    float sp = VxAngleSin(p), cp = VxAngleCos(p), sy = VxAngleSin(y), cy = VxAngleCos(y);
    vx_matrix34 m;
    m.m[0][0] = cy;
    m.m[0][1] = 0.0f;
    m.m[0][2] = -sy;
    m.m[1][0] = sp * sy;
    m.m[1][1] = cp;
    m.m[1][2] = sp * cy;
    m.m[2][0] = cp * sy;
    m.m[2][1] = -sp;
    m.m[2][2] = cp * cy;
    m.m[3][0] = position[0] / 4096.0f;
    m.m[3][1] = position[1] / 4096.0f;
    m.m[3][2] = position[2] / 4096.0f;
    set_matrix(CameraActor, &m);
}

/* The legacy camera's position as three 20.12 values. */
static const vx_int32 *camera_position(void)
{
    static vx_int32 p[3];
    p[0] = CameraState.x;
    p[1] = CameraState.y;
    p[2] = CameraState.z;
    return p;
}

void SCENE_SetCameraActor(void)
{
    SCENE_PlaceCamera(CameraState.pitch, CameraState.yaw, camera_position());
}

static float sky_height(int kind, const vx_int32 position[3])
{
    float y = position[1] / 4096.0f;
    return kind == 3 ? y - 0.5f : y * 0.625f - 0.25f;
}

static float sky_lift(void)
{
    if (g_levelNumber == 38 && g_subLevel == 0)
        return 0.5f;
    if (g_levelNumber == 38 && g_subLevel == 2)
        return 0.75f;
    return 0.0f;
}

void SCENE_PlaceSky(int kind, const vx_int32 position[3])
{
    if (kind == 0 || !SkyActor)
        return;
    vx_matrix34 m;
    VxMatrix34Translate(&m, position[0] / 4096.0f, sky_lift() + sky_height(kind, position), position[2] / 4096.0f);
    set_matrix(SkyActor, &m);
}

void SCENE_UpdateSkyPosition(void)
{
    int kind = SceneHidden || !s_scene.map ? 0 : (int)s_scene.map->value[2];
    SCENE_PlaceSky(kind, camera_position());
}

void SCENE_UpdateSky(int kind, const vx_int32 position[3], vx_uint16 startAngle)
{
    if (kind == 0) {
        free_sky();
        SceneBackgroundColour[0] = SceneBackgroundColour[1] = 0xFF000000u;
        return;
    }
    if (!SkyActor)
        return;
    vx_matrix34 m;
    VxMatrix34Translate(&m, position[0] / 4096.0f, sky_height(kind, position), position[2] / 4096.0f);
    if (kind == 43)
        VxMatrix34PreRotateY(&m, (vx_angle)(16 * (vx_int32)startAngle));
    set_matrix(SkyActor, &m);
}

static void *sky_alloc(size_t size)
{
    return WORLD_LevelAlloc(size);
}

void SCENE_CreateSky(const LevelMap *map)
{
    free_sky();
    int index = map ? (int)map->value[2] : 0;
    if (index == 0) {
        SceneBackgroundClear = 1;
        SceneBackgroundColour[0] = SceneBackgroundColour[1] = 0;
        return;
    }
    if (!SceneRoot)
        return;
    const char *file = index == 42 ? "track/tb02_dom.mod" : index == 48 ? "track/tb03_dom.mod" : "track/tb01_dom.mod";
    ModelSet *set = &s_scene.skySet;
    memset(set, 0, sizeof *set);
    MODEL_LoadSet(file, set, MODEL_SCOPE_NONE);
    if (!set->models || set->modelCount == 0) {
        VxLogWarning(SCENE_CATEGORY, "%s: no sky dome.", file);
        return;
    }
    SetModel *dome = &set->models[0];
    unsigned two = (unsigned)index % 100u;
    char digits[2] = {(char)('0' + two / 10), (char)('0' + two % 10)};
    for (vx_uint32 f = 0; f < dome->faceCount; f++) {
        char *name = dome->faces[f].material;
        if (strcasecmp(name, "SKYCOLOUR") == 0)
            continue;
        if (name[0] && name[1] == '2' && strlen(name) >= 4) {
            name[2] = 'L';
            name[3] = 'B';
        }
        if (name[0] && name[1]) {
            name[0] = digits[0];
            name[1] = digits[1];
        }
    }
    SkyModel = VxModelAllocate("backmodel", 0, 0);
    int32_t screen = 0, sky = 0, clear = 1;
    TARQDB_GetBackgroundClear(g_TarqDatabase, index, &screen, &sky, &clear);
    SceneBackgroundClear = clear;
    SceneBackgroundColour[0] = (vx_uint32)screen;
    SceneBackgroundColour[1] = (vx_uint32)sky;
    if (!MODEL_ConvertSetModel(dome, SkyModel, 0, sky_alloc, MATERIAL_FindConverted)) {
        SCENE_FreeModel(&SkyModel);
        return;
    }
    DOME_RemapSkyModel(SkyModel, index, (vx_colour)sky);
    vx_material *colour = VxMaterialFind("SKYCOLOUR");
    if (colour) {
        colour->colour = (vx_colour)sky & 0xFFFFFF;
        colour->opacity = 255;
        colour->colour_map = NULL;
        VxMaterialUpdate(colour, 0xFF);
    }
    VxModelAdd(SkyModel);
    SkyActor = VxActorAdd(SceneRoot, VxActorAllocate(VX_ACTOR_MODEL, NULL));
    SkyActor->model = SkyModel;
    SCENE_PlaceSky(index, camera_position());
}

/* ---- Frame wrappers ---- */

static void render_frame(void)
{
    RendererBeginFrame();
    FADE_Update();
    RendererRenderFrame();
    RendererEndFrame();
}

void SCENE_RenderFrame(void) { render_frame(); }
void SCENE_RenderCutsceneFrame(void) { render_frame(); }
void SCENE_RenderMenuFrame(void) { render_frame(); }
void SCENE_RenderOtherFrame(void) { render_frame(); }

int SCENE_IsOverlayLinked(void)
{
    return OverlayRoot ? OverlayRoot->parent != NULL : s_scene.overlayLinked;
}

void SCENE_SetOverlayLinked(int linked)
{
    s_scene.overlayLinked = linked ? 1 : 0;
    if (!OverlayRoot || !CameraActor)
        return;
    if (!linked && OverlayRoot->parent)
        VxActorRemove(OverlayRoot);
    else if (linked && !OverlayRoot->parent)
        VxActorAdd(CameraActor, OverlayRoot);
}

/* ---- Materials and models ---- */

void MATERIAL_SetLevelMode(void)
{
    MaterialMode = SCENE_MATERIAL_LEVEL;
}

int MODEL_ConvertNothing(SetModel *setModel, vx_model *model)
{
    (void)setModel;
    (void)model;
    return 0;
}

static vx_uint32 user_word(const vx_material *m, int i)
{
    return m && m->user ? ((const vx_uint32 *)m->user)[i] : 0u;
}

vx_material *MATERIAL_CloneNonMap(vx_material *material, const char *name)
{
    vx_material *copy = VxMaterialAllocate(name);
    if (!copy)
        return material;
    char *identifier = copy->identifier;
    *copy = *material;
    copy->identifier = identifier;
    copy->reserved = NULL;
    copy->stored = NULL;
    MaterialUser *user = (MaterialUser *)VxResAllocate(copy, sizeof(MaterialUser), VX_MEMORY_APPLICATION);
    if (material->user)
        memcpy(user, material->user, sizeof(MaterialUser));
    copy->user = user;
    copy->flags &= ~VX_MATF_PRELIT;
    if (user) {
        if (user->flags & VX_MATF_LIGHT)
            copy->flags |= VX_MATF_LIGHT;
        user->flags &= ~VX_MATF_PRELIT;
        user->game &= ~1u;
        user->gameCreated &= ~1u;
    }
    VxMaterialAdd(copy);
    TEXANIM_Register(copy);
    return copy;
}

vx_material *MATERIAL_FindConverted(const char *name)
{
    vx_material *m = VxMaterialFind(name);
    if (!m)
        return NULL;
    if (strncmp(name, "WATERELEC", 9) == 0) {
        m->flags &= ~VX_MATF_LIGHT;
        VxMaterialUpdate(m, 4);
    }
    if (MaterialMode == SCENE_MATERIAL_CUTSCENE) {
        if (m->user)
            ((MaterialUser *)m->user)->game |= 1u;
        return m;
    }
    if (!(user_word(m, 0) & VX_MATF_PRELIT))
        return m;
    if (!m->identifier)
        VxFailure("Encountered unidentified material");
    char nonMap[96];
    snprintf(nonMap, sizeof nonMap, "(NON MAP)%s", m->identifier);
    vx_material_find_cbfn *hook = VxMaterialFindHook(NULL);
    vx_material *found = VxMaterialFind(nonMap);
    VxMaterialFindHook(hook);
    return found ? found : MATERIAL_CloneNonMap(m, nonMap);
}

int MODEL_ConvertSetModel(const SetModel *src, vx_model *model, int flags, SceneAllocFn *alloc,
                          SceneMaterialFn *materialFn)
{
    if (!src || !model || !src->vertexCount || !src->faceCount || !src->vertices || !src->normals || !src->faces)
        return 0;
    /* Materials first: a face whose material says so is left out. */
    vx_uint32 nv = 0, nf = 0;
    vx_material **mats = (vx_material **)alloc(sizeof(vx_material *) * src->faceCount);
    if (!mats) {
        VxLogError(SCENE_CATEGORY, "No room to convert a model of %u faces.", src->faceCount);
        return 0;
    }
    for (vx_uint32 f = 0; f < src->faceCount; f++) {
        const ModelFace &face = src->faces[f];
        mats[f] = materialFn ? materialFn(face.material) : NULL;
        if (user_word(mats[f], 1) & 0x2)
            continue;
        int quad = face.flags & MODEL_FACE_QUAD;
        int corners = quad ? 4 : 3;
        bool inside = true;
        for (int k = 0; k < corners; k++)
            inside = inside && face.index[k] < src->vertexCount;
        if (!inside) {
            mats[f] = NULL;
            VxLogWarning(SCENE_CATEGORY, "Face %u names a vertex the model does not have: left out.", f);
            continue;
        }
        nv += quad ? 4 : 3;
        nf += quad ? 2 : 1;
    }
    if (nv > 0xFFFF || nf > 0xFFFF) {
        VxLogError(SCENE_CATEGORY, "A model of %u vertices and %u faces is too large to convert.", nv, nf);
        return 0;
    }
    vx_vertex *vertices = (vx_vertex *)alloc(sizeof(vx_vertex) * (nv ? nv : 1));
    vx_face *faces = (vx_face *)alloc(sizeof(vx_face) * (nf ? nf : 1));
    vx_uint32 *user = (vx_uint32 *)alloc(sizeof(vx_uint32) * (2 + nv));
    if (!vertices || !faces || !user) {
        VxLogError(SCENE_CATEGORY, "No room to convert a model of %u vertices.", nv);
        return 0;
    }
    memset(vertices, 0, sizeof(vx_vertex) * (nv ? nv : 1));
    memset(faces, 0, sizeof(vx_face) * (nf ? nf : 1));
    memset(user, 0, sizeof(vx_uint32) * (2 + nv));
    if (src->block.facesCamera)
        user[0] |= SCENE_MODEL_FACES_CAMERA;
    vx_uint32 v = 0, fo = 0;
    for (vx_uint32 f = 0; f < src->faceCount; f++) {
        const ModelFace &face = src->faces[f];
        vx_material *mat = mats[f];
        if (user_word(mat, 1) & 0x2)
            continue;
        int quad = face.flags & MODEL_FACE_QUAD;
        int corners = quad ? 4 : 3;
        bool inside = true;
        for (int k = 0; k < corners; k++)
            inside = inside && face.index[k] < src->vertexCount;
        if (!inside)
            continue;
        if (user_word(mat, 1) & 0x4) {
            model->flags |= VX_MODF_CREASE;
            model->crease_angle = 10920;
        }
        float umin = 0.0f, umax = 0.99999988f, vmin = 0.0f, vmax = 0.99999988f;
        if ((flags & SCENE_CONVERT_TEXEL) && mat && mat->colour_map && mat->colour_map->width &&
            mat->colour_map->height) {
            float w = mat->colour_map->width, h = mat->colour_map->height;
            umin = 1.0f / w + 1.1920929e-07f;
            umax = (w - 1.0f) / w - 1.1920929e-07f;
            vmin = 1.0f / h + 1.1920929e-07f;
            vmax = (h - 1.0f) / h - 1.1920929e-07f;
        }
        for (int k = 0; k < corners; k++) {
            vx_uint32 i = face.index[k];
            vx_vertex &out = vertices[v + k];
            out.p.x = src->vertices[i].x / 4096.0f;
            out.p.y = src->vertices[i].y / 4096.0f;
            out.p.z = src->vertices[i].z / 4096.0f;
            float nx = src->normals[i].x / 4096.0f, ny = src->normals[i].y / 4096.0f, nz = src->normals[i].z / 4096.0f;
            float len = sqrtf(nx * nx + ny * ny + nz * nz);
            if (len > kTinyLength) {
                out.n.x = nx / len;
                out.n.y = ny / len;
                out.n.z = nz / len;
            } else {
                out.n.x = 1.0f;
            }
            user[2 + v + k] = i;
        }
        if (!quad) {
            vertices[v].map = vx_vector2{{{umin, vmin}}};
            vertices[v + 1].map = vx_vector2{{{umin, vmax}}};
            vertices[v + 2].map = vx_vector2{{{umax, vmax}}};
            faces[fo].vertices[0] = (vx_uint16)(v + 2);
            faces[fo].vertices[1] = (vx_uint16)(v + 1);
            faces[fo].vertices[2] = (vx_uint16)v;
            faces[fo].material = mat;
            fo++;
            v += 3;
        } else {
            float ua = umax, ub = umin;
            if (face.flags & MODEL_FACE_MIRROR) {
                ua = umin;
                ub = umax;
            }
            vertices[v].map = vx_vector2{{{ua, vmax}}};
            vertices[v + 1].map = vx_vector2{{{ub, vmax}}};
            vertices[v + 2].map = vx_vector2{{{ua, vmin}}};
            vertices[v + 3].map = vx_vector2{{{ub, vmin}}};
            faces[fo].vertices[0] = (vx_uint16)(v + 1);
            faces[fo].vertices[1] = (vx_uint16)v;
            faces[fo].vertices[2] = (vx_uint16)(v + 2);
            faces[fo].material = mat;
            faces[fo + 1].vertices[0] = (vx_uint16)(v + 2);
            faces[fo + 1].vertices[1] = (vx_uint16)(v + 3);
            faces[fo + 1].vertices[2] = (vx_uint16)(v + 1);
            faces[fo + 1].material = mat;
            fo += 2;
            v += 4;
        }
    }
    model->vertices = vertices;
    model->faces = faces;
    model->nvertices = (vx_uint16)nv;
    model->nfaces = (vx_uint16)nf;
    model->user = user;
    return 1;
}
