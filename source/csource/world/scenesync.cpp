/*
 * scenesync.cpp -- the strats and the snow flakes placed on the scene's character and
 * shadow actors, and the option and title models under the camera. The renderer draws the
 * game from the render feed made of the strat records (scenefeed.h) and the effects' own
 * lists, so nothing in the game's own flow calls these; they keep the legacy scene complete.
 */
#include <string.h>

#include "formats/modelset.h"
#include "source/csource/strat/specfx.h"
#include "source/csource/strat/strat.h"
#include "source/csource/world/material.h"
#include "source/csource/world/scene.h"
#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/math/matrix34.h"

#define ANGLE12_TO_16 16                /* 12-bit strat angles to the library's 16-bit ones */
#define POSITION_ONE 4096.0f           /* 20.12 positions and 4.12 scales */
#define SHADOW_RADIUS_PART 0.375f       /* the shadow spans three eighths of the radius */
#define SHADOW_LIFT (1.0f / 256.0f)     /* just above the floor, clear of its faces */
#define STRAT_NO_FLOOR (-65536)         /* a strat's floor height without a floor */
#define STRAT_NO_GROUND (-40960)        /* the same, left by the walls' pass over a pit */

#define SNOW_SIZE_ONE 4096.0f          /* a flake's size: 4096 = 1.0 */

#define TITLE_SCALE_X 0.35f             /* the title hero models' size and place */
#define TITLE_SCALE_YZ 0.32f
#define TITLE_LIFT 0.02f
#define TITLE_DEPTH (-0.02f)

#define OPTION_GROUP_COUNT 16
#define OPTION_GROUP_SIZE 5
#define OPTION_LIFT 0.06f               /* the option set's place in front of the camera */
#define OPTION_DEPTH (-0.5f)

vx_actor *OptionGroup;
vx_actor *OptionActors[SCENE_OPTION_MODELS];
vx_model *OptionModels[SCENE_OPTION_MODELS];
vx_uint16 SceneOptionSpin;
static vx_uint32 s_optionSlotCounter;
vx_model *SnowModel;
vx_actor *SnowActors[SCENE_SNOW_ACTORS];
int SnowActorCount;
vx_model *TitleModels[SCENE_TITLE_MODELS];
vx_actor *TitleActors[SCENE_TITLE_MODELS];
static int s_snowOverflowLogged; /* the pool's limit is logged once per set of actors */

static const char *const kTitleModelNames[SCENE_TITLE_MODELS] = {"tarqcmod", "tarqrocmod"};

static void set_matrix(vx_actor *a, const vx_matrix34 *m)
{
    a->t.type = VX_TRANSFORM_MATRIX34;
    VxMatrix34Copy(&a->t.t.mat, m);
}

static vx_model *new_model(const char *name, vx_uint16 flags)
{
    vx_model *m = VxModelAllocate(name, 0, 0);
    m->flags = flags;
    return m;
}

static vx_actor *add_model_actor(vx_actor *parent, vx_model *model)
{
    vx_actor *a = VxActorAdd(parent, VxActorAllocate(VX_ACTOR_MODEL, NULL));
    a->model = model;
    return a;
}

/* The strat's orientation (roll, then pitch, then yaw) scaled by its scale, at its
 * position. */
static void strat_matrix(const Strat *s, vx_matrix34 *out)
{
    vx_matrix34 r, p, y, rp, rpy, scale;
    VxMatrix34RotateZ(&r, (vx_angle)(s->pose.angle[2] * ANGLE12_TO_16));
    VxMatrix34RotateX(&p, (vx_angle)(s->pose.angle[0] * ANGLE12_TO_16));
    VxMatrix34RotateY(&y, (vx_angle)(s->pose.angle[1] * ANGLE12_TO_16));
    VxMatrix34Mul(&rp, &r, &p);
    VxMatrix34Mul(&rpy, &rp, &y);
    VxMatrix34Scale(&scale, s->scale[0] / POSITION_ONE, s->scale[1] / POSITION_ONE, s->scale[2] / POSITION_ONE);
    VxMatrix34Mul(out, &scale, &rpy);
    out->m[3][0] = s->pose.pos[0] / POSITION_ONE;
    out->m[3][1] = s->pose.pos[1] / POSITION_ONE;
    out->m[3][2] = s->pose.pos[2] / POSITION_ONE;
}

/* A flat shadow under the strat: three eighths of its first model's radius times its
 * scale, shrinking as the strat rises above its floor. */
static void place_shadow(vx_actor *a, const Strat *s)
{
    const float radius = s->modelSet->models[0].radius / POSITION_ONE;
    const float height = (s->pose.pos[1] - s->floorHeight) / POSITION_ONE;
    float size = SHADOW_RADIUS_PART * radius * (s->scale[0] / POSITION_ONE);
    if (height > 0.0f)
        size /= 1.0f + height;
    vx_matrix34 m;
    VxMatrix34Scale(&m, size, 1.0f, size);
    m.m[3][0] = s->pose.pos[0] / POSITION_ONE;
    m.m[3][1] = s->floorHeight / POSITION_ONE + SHADOW_LIFT;
    m.m[3][2] = s->pose.pos[2] / POSITION_ONE;
    set_matrix(a, &m);
    a->model = VxModelFind(SCENE_SHADOW_MODEL);
    a->material = (s->flags2 & STRAT_F2_BOX) ? MATERIAL_ShadowSquare() : MATERIAL_ShadowCircle();
    a->render_style = VX_RSTYLE_DEFAULT;
}

void SCENE_SyncStrats(void)
{
    if (!SCENE_HandlesExist())
        return;
    for (int i = 0; i < SCENE_CHARACTERS; i++) {
        CharacterActors[i]->render_style = VX_RSTYLE_NONE;
        ShadowActors[i]->render_style = VX_RSTYLE_NONE;
    }
    int shadows = 0;
    for (Strat *s = StratActiveList; s; s = s->next) {
        const ModelSet *set = s->modelSet;
        if (!s->visible || !set || !set->models || set->modelCount == 0 || (s->flags & STRAT_F_HIDDEN))
            continue;
        /* Over a pit there is nothing to cast on: a shadow at the marker's height would
         * hang far below the strat. */
        const int onFloor = s->floorHeight != STRAT_NO_FLOOR && s->floorHeight != STRAT_NO_GROUND;
        if (onFloor && shadows < SCENE_CHARACTERS)
            place_shadow(ShadowActors[shadows++], s);
        vx_matrix34 m;
        strat_matrix(s, &m);
        for (vx_uint32 i = 0; i < set->modelCount; i++) {
            /* The set's slots come from the level start's numbering: a set never
             * numbered, or numbered past the pool, has no character actor. */
            const vx_uint32 slot = set->firstSlot + i;
            if (set->firstSlot == 0 || slot > SCENE_CHARACTERS) {
                VxLog(3, SCENE_CATEGORY, "%s: model %u has no character slot (%u).", s->name, i, slot);
                continue;
            }
            vx_actor *a = CharacterActors[slot - 1];
            a->model = CharacterModels[slot - 1];
            set_matrix(a, &m);
            a->render_style = VX_RSTYLE_DEFAULT;
        }
    }
    SCENE_UpdateSnow();
}

/* ---- snow ---- */

void SCENE_UpdateSnow(void)
{
    const SpecfxState *fx = SPECFX_GetState();
    vx_uint32 flakes = fx->flakes ? fx->flakeCount : 0;
    if (!SCENE_HandlesExist() || !CameraActor || (!SnowModel && flakes == 0))
        return;
    if (flakes > SCENE_SNOW_ACTORS) {
        if (!s_snowOverflowLogged)
            VxLogWarning(SCENE_CATEGORY, "%u snow flakes, only %d shown.", flakes, SCENE_SNOW_ACTORS);
        s_snowOverflowLogged = 1;
        flakes = SCENE_SNOW_ACTORS;
    }
    if (!SnowModel)
        SnowModel = new_model("snowmod", VX_MODF_GENERATE_TAGS);
    while ((vx_uint32)SnowActorCount < flakes) {
        vx_actor *a = add_model_actor(CharacterHandle, SnowModel);
        a->render_style = VX_RSTYLE_NONE;
        SnowActors[SnowActorCount++] = a;
    }
    /* Facing the camera: the flake turned as the camera is, so it lies in the view plane. */
    const vx_matrix34 &view = CameraActor->t.t.mat;
    for (int i = 0; i < SnowActorCount; i++) {
        vx_actor *a = SnowActors[i];
        if ((vx_uint32)i >= flakes) {
            a->render_style = VX_RSTYLE_NONE;
            continue;
        }
        const SnowFlake *f = &fx->flakes[i];
        const float size = f->size / SNOW_SIZE_ONE;
        vx_matrix34 m;
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 3; c++)
                m.m[r][c] = view.m[r][c] * size;
        for (int c = 0; c < 3; c++)
            m.m[3][c] = f->position[c] / POSITION_ONE;
        set_matrix(a, &m);
        a->render_style = VX_RSTYLE_DEFAULT;
    }
}

void SCENE_FreeSnow(void)
{
    for (int i = 0; i < SnowActorCount; i++)
        SCENE_FreeActor(&SnowActors[i]);
    SnowActorCount = 0;
    SCENE_FreeModel(&SnowModel);
    s_snowOverflowLogged = 0;
}

/* ---- option models ---- */

void SCENE_CreateOptionModels(void)
{
    if (!CameraActor || OptionGroup)
        return;
    OptionGroup = VxActorAdd(CameraActor, VxActorAllocate(VX_ACTOR_NONE, NULL));
    OptionGroup->t.type = VX_TRANSFORM_IDENTITY;
    for (int i = 0; i < SCENE_OPTION_MODELS; i++) {
        OptionModels[i] = new_model("optmodel1", VX_MODF_GENERATE_TAGS);
        OptionActors[i] = add_model_actor(OptionGroup, OptionModels[i]);
        OptionActors[i]->render_style = VX_RSTYLE_NONE;
    }
    s_optionSlotCounter = 0;
}

void SCENE_FreeOptionModels(void)
{
    for (int i = 0; i < SCENE_OPTION_MODELS; i++) {
        SCENE_FreeModel(&OptionModels[i]);
        OptionActors[i] = NULL; /* freed with the group */
    }
    SCENE_FreeActor(&OptionGroup);
    s_optionSlotCounter = 0;
}

void SCENE_AssignOptionSlots(ModelSet *set)
{
    set->firstSlot = s_optionSlotCounter + 1;
    s_optionSlotCounter += set->modelCount;
}

void SCENE_HideOptionGroups(void)
{
    for (int g = 0; g < OPTION_GROUP_COUNT; g++)
        for (int k = 0; k < OPTION_GROUP_SIZE; k++)
            if (OptionActors[g * OPTION_GROUP_SIZE + k])
                OptionActors[g * OPTION_GROUP_SIZE + k]->render_style = VX_RSTYLE_NONE;
}

void SCENE_ShowOptionSet(const ModelSet *set)
{
    if (!OptionGroup)
        return;
    SCENE_HideOptionGroups();
    vx_matrix34 m;
    VxMatrix34RotateY(&m, (vx_angle)SceneOptionSpin);
    m.m[3][0] = 0.0f;
    m.m[3][1] = OPTION_LIFT;
    m.m[3][2] = OPTION_DEPTH;
    set_matrix(OptionGroup, &m);
    const vx_uint32 count = set && set->modelCount < SCENE_OPTION_MODELS ? set->modelCount : SCENE_OPTION_MODELS;
    for (vx_uint32 i = 0; set && i < count; i++)
        OptionActors[i]->render_style = VX_RSTYLE_DEFAULT;
}

/* ---- title hero models ---- */

void SCENE_CreateTitleModels(void)
{
    if (!CameraActor || TitleModels[0])
        return;
    vx_matrix34 m;
    VxMatrix34Scale(&m, TITLE_SCALE_X, TITLE_SCALE_YZ, TITLE_SCALE_YZ);
    m.m[3][0] = 0.0f;
    m.m[3][1] = TITLE_LIFT;
    m.m[3][2] = TITLE_DEPTH;
    for (int i = 0; i < SCENE_TITLE_MODELS; i++) {
        TitleModels[i] = new_model(kTitleModelNames[i], VX_MODF_UPDATEABLE);
        TitleActors[i] = add_model_actor(CameraActor, TitleModels[i]);
        set_matrix(TitleActors[i], &m);
    }
}

void SCENE_FreeTitleModels(void)
{
    for (int i = 0; i < SCENE_TITLE_MODELS; i++) {
        SCENE_FreeModel(&TitleModels[i]);
        SCENE_FreeActor(&TitleActors[i]);
    }
}

void SCENE_ResetSyncModels(void)
{
    OptionGroup = NULL;
    memset(OptionActors, 0, sizeof OptionActors);
    memset(OptionModels, 0, sizeof OptionModels);
    SceneOptionSpin = 0;
    s_optionSlotCounter = 0;
    SnowModel = NULL;
    memset(SnowActors, 0, sizeof SnowActors);
    SnowActorCount = 0;
    s_snowOverflowLogged = 0;
    memset(TitleModels, 0, sizeof TitleModels);
    memset(TitleActors, 0, sizeof TitleActors);
}
