/*
 * sprite.cpp -- 2-D sprites.
 */
#include "source/csource/world/sprite.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "formats/worldservices.h"
#include "source/csource/app/gamestate.h"
#include "source/csource/app/options.h"
#include "source/csource/app/tarqmain.h"
#include "source/csource/strat/gameplay.h"
#include "source/csource/world/material.h"
#include "source/csource/world/scene.h"
#include "source/csource/world/worldguard.h"
#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxres.h"
#include "vorlex/core/math/matrix23.h"
#include "vorlex/core/math/matrix34.h"
#include "vorlex/core/pixelmap/vxpixelmap.h"
#include "vorlex/core/pixelmap/vxpmfile.h"

Sprite *SpriteList;

/* Just beyond the camera's near plane: pictures, and the box a little nearer. */
static const float kSpriteDepth = 0.01f;
static const float kBoxDepth = 0.001f;
static const float kMaxU = 0.99999988f;
static const float kInset = 1.1920929e-07f; /* 2^-23 */

static void forget_kept_pictures(void);

void SPRITE_Reset(void)
{
    /* The records are the process heap's; their actors and the kept pictures are the
     * library's (only forgotten). */
    while (SpriteList) {
        Sprite *next = SpriteList->next;
        free(SpriteList);
        SpriteList = next;
    }
    forget_kept_pictures();
}

static float hither(void)
{
    const vx_camera *c = CameraActor ? (const vx_camera *)CameraActor->type_data : NULL;
    return c ? c->hither_z : SCENE_HITHER;
}

struct PictureLoad {
    const char *path;
    vx_pixelmap *pm;
};

static void load_picture(void *arg)
{
    PictureLoad *p = (PictureLoad *)arg;
    p->pm = VxPixelmapLoad(p->path);
}

/* Pictures read once and kept for the rest of the run: every level start makes the
 * panel's sprites again from the same files, and a copy in memory costs a fraction of
 * a file's open and parse. The kept pictures hang under an anchor of their own below
 * the pixelmap state, so a failed load's roll-back (which frees the pixelmaps that
 * appeared during it) never takes one, and the library's end frees them. Only plain
 * pictures are kept: one with a palette or mip levels is read from its file each time. */
#define PICTURE_CACHE_SIZE 64

struct KeptPicture {
    char path[256]; /* the file's path in the game folder of the time */
    vx_pixelmap *pm;
};

static void *s_keptAnchor;
static KeptPicture s_kept[PICTURE_CACHE_SIZE];
static int s_keptCount;

static void forget_kept_pictures(void)
{
    s_keptAnchor = NULL;
    s_keptCount = 0;
}

static vx_pixelmap *kept_picture(const char *path)
{
    for (int i = 0; i < s_keptCount; i++)
        if (strcmp(s_kept[i].path, path) == 0)
            return s_kept[i].pm;
    return NULL;
}

static vx_pixelmap *copy_picture(vx_pixelmap *from)
{
    vx_pixelmap *pm = VxPixelmapAllocate(from->type, from->width, from->height, NULL, 0);
    if (!pm)
        return NULL;
    if (VxPixelmapCopy(pm, from) != 0) {
        VxPixelmapFree(pm);
        return NULL;
    }
    pm->origin_x = from->origin_x;
    pm->origin_y = from->origin_y;
    if (from->identifier)
        pm->identifier = VxResStrDup(pm, from->identifier);
    return pm;
}

static void keep_picture(const char *path, vx_pixelmap *loaded)
{
    if (s_keptCount == PICTURE_CACHE_SIZE || strlen(path) >= sizeof s_kept[0].path || loaded->map ||
        loaded->mip_offset)
        return;
    if (!s_keptAnchor)
        s_keptAnchor = VxResAllocate(VxPixelmapStateQuery()->res, 0, VX_MEMORY_APPLICATION);
    vx_pixelmap *kept = s_keptAnchor ? copy_picture(loaded) : NULL;
    if (!kept)
        return;
    VxResAdd(s_keptAnchor, kept);
    KeptPicture *k = &s_kept[s_keptCount++];
    snprintf(k->path, sizeof k->path, "%s", path);
    k->pm = kept;
}

vx_pixelmap *SPRITE_LoadPicture(const char *name)
{
    if (!name)
        return NULL;
    const char *path = WORLD_GamePath(name);
    if (!path)
        return NULL;
    if (vx_pixelmap *kept = kept_picture(path))
        return copy_picture(kept);
    PictureLoad load = {path, NULL};
    WorldFsScope fs;
    WORLD_EnterStdio(&fs);
    WORLD_GuardedLoad(SPRITE_CATEGORY, name, load_picture, &load);
    WORLD_LeaveFs(&fs);
    if (load.pm)
        keep_picture(path, load.pm);
    return load.pm;
}

/* The game's 48-byte block on a material of its own: the translucent mark. */
static void mark_translucent(vx_material *m)
{
    MaterialUser *user = (MaterialUser *)VxResAllocate(m, sizeof(MaterialUser), VX_MEMORY_APPLICATION);
    if (user)
        user->game = MATERIAL_GAME_BLENDED;
    m->user = user;
}

static Sprite *new_record(vx_actor *actor, float x, float y, float z, float scale, int instance)
{
    Sprite *s = (Sprite *)calloc(1, sizeof(Sprite));
    if (!s)
        return NULL;
    s->actor = actor;
    s->scale = s->target_scale = scale;
    s->x = s->target_x = x;
    s->y = s->target_y = y;
    s->z = s->target_z = z;
    s->easing = SPRITE_EASING;
    s->instance = instance;
    s->next = SpriteList;
    if (SpriteList)
        SpriteList->prev = s;
    SpriteList = s;
    SPRITE_Apply(s);
    return s;
}

static void write_matrix(Sprite *s)
{
    if (!s->actor)
        return;
    vx_actor *a = s->actor;
    a->t.type = VX_TRANSFORM_MATRIX34;
    VxMatrix34Identity(&a->t.t.mat);
    a->t.t.mat.m[0][0] = s->scale;
    a->t.t.mat.m[1][1] = s->scale;
    a->t.t.mat.m[3][0] = s->x;
    a->t.t.mat.m[3][1] = s->y;
    a->t.t.mat.m[3][2] = s->z;
}

static void quad(vx_model *m, float hw, float hh, float z)
{
    const float corners[4][2] = {{-hw, hh}, {-hw, -hh}, {hw, -hh}, {hw, hh}};
    for (int i = 0; i < 4; i++) {
        m->vertices[i].p.x = corners[i][0];
        m->vertices[i].p.y = corners[i][1];
        m->vertices[i].p.z = z;
    }
    const vx_uint16 faces[2][3] = {{0, 1, 3}, {1, 2, 3}};
    for (int f = 0; f < 2; f++)
        memcpy(m->faces[f].vertices, faces[f], sizeof faces[f]);
    m->flags |= VX_MODF_UPDATEABLE;
}

static void map_quad(vx_model *m, const vx_pixelmap *picture)
{
    float ua = 0.0f, va = 0.0f, ub = kMaxU, vb = kMaxU;
    if (g_materialQuality.mipInterpolation && picture && picture->width > 0 && picture->height > 0) {
        float W = picture->width, H = picture->height;
        ua = 1.0f / W + kInset;
        ub = (W - 1.0f) / W - kInset;
        va = 1.0f / H + kInset;
        vb = (H - 1.0f) / H - kInset;
    }
    const float uv[4][2] = {{ua, va}, {ua, vb}, {ub, vb}, {ub, va}};
    for (int i = 0; i < 4; i++) {
        m->vertices[i].map.x = uv[i][0];
        m->vertices[i].map.y = uv[i][1];
    }
}

Sprite *SPRITE_Create(const char *name, int w, int h, float x, float y, float z, float scale)
{
    if (!OverlayRoot)
        return NULL;
    vx_actor *a;
    if (name) {
        vx_pixelmap *picture = SPRITE_LoadPicture(name);
        if (!picture) {
            VxLogError(SPRITE_CATEGORY, "Missing sprite '%s'", name);
            VxDebugBreak();
            w = h = SPRITE_MISSING_SIZE;
        } else {
            VxMapAdd(picture);
        }
        vx_model *m = VxModelAllocate(name, 4, 2);
        quad(m, w * SPRITE_PIXEL, h * SPRITE_PIXEL, -(hither() + kSpriteDepth));
        map_quad(m, picture);
        VxModelAdd(m);
        vx_material *mat = VxMaterialAllocate("Sprite");
        mat->flags = VX_MATF_MAP_INTERPOLATION;
        VxMatrix23Identity(&mat->map_transform);
        mat->colour_map = picture;
        mark_translucent(mat);
        VxMaterialAdd(mat);
        a = VxActorAllocate(VX_ACTOR_MODEL, NULL);
        a->identifier = VxResStrDup(a, name);
        a->model = m;
        a->material = mat;
    } else {
        a = VxActorAllocate(VX_ACTOR_NONE, NULL);
    }
    a->render_style = VX_RSTYLE_DEFAULT;
    a->t.type = VX_TRANSFORM_MATRIX34;
    VxActorAdd(OverlayRoot, a);
    return new_record(a, x, y, z, scale, 0);
}

Sprite *SPRITE_CreateInstance(Sprite *tmpl, float x, float y, float z)
{
    if (!tmpl || !tmpl->actor || !CameraActor)
        return NULL;
    vx_actor *a = VxActorAllocate(VX_ACTOR_MODEL, NULL);
    a->identifier = VxResStrDup(a, "Template instance");
    a->model = tmpl->actor->model;
    a->material = tmpl->actor->material;
    a->t.type = VX_TRANSFORM_MATRIX34;
    VxActorAdd(CameraActor, a);
    return new_record(a, x, y, z, 1.0f, 1);
}

Sprite *SPRITE_CreateAlphaBox(float w, float h, float x, float y, float z)
{
    if (!CameraActor)
        return NULL;
    vx_model *m = VxModelAllocate("AlphaBox", 4, 2);
    quad(m, w, h, -(hither() + kBoxDepth));
    VxModelAdd(m);
    vx_material *mat = VxMaterialAllocate("AlphaBox");
    mat->flags = VX_MATF_SMOOTH;
    mat->opacity = 128;
    mat->colour = IsTitleSceneState() ? 0x787864 : 0x010101;
    mark_translucent(mat);
    VxMaterialAdd(mat);
    vx_actor *a = VxActorAllocate(VX_ACTOR_MODEL, NULL);
    a->identifier = VxResStrDup(a, "Alpha box");
    a->model = m;
    a->material = mat;
    a->t.type = VX_TRANSFORM_MATRIX34;
    VxActorAdd(CameraActor, a);
    return new_record(a, x, y, z, 1.0f, 0);
}

static int descends_from(const vx_actor *a, const vx_actor *ancestor)
{
    for (const vx_actor *p = a ? a->parent : NULL; p; p = p->parent)
        if (p == ancestor)
            return 1;
    return 0;
}

void SPRITE_Destroy(Sprite *sprite)
{
    if (!sprite)
        return;
    /* Sprites hanging below this one go first: freeing its actor frees theirs. */
    for (;;) {
        Sprite *below = NULL;
        for (Sprite *s = SpriteList; s && !below; s = s->next)
            if (s != sprite && descends_from(s->actor, sprite->actor))
                below = s;
        if (!below)
            break;
        SPRITE_Destroy(below);
    }
    if (sprite->prev)
        sprite->prev->next = sprite->next;
    else if (SpriteList == sprite)
        SpriteList = sprite->next;
    if (sprite->next)
        sprite->next->prev = sprite->prev;
    vx_actor *a = sprite->actor;
    if (a && !sprite->instance) {
        if (a->material) {
            vx_pixelmap *picture = a->material->colour_map;
            if (picture) {
                VxMapRemove(picture);
                VxPixelmapFree(picture);
            }
            VxMaterialRemove(a->material);
            VxMaterialFree(a->material);
            a->material = NULL;
        }
        if (a->model) {
            VxModelRemove(a->model);
            VxModelFree(a->model);
            a->model = NULL;
        }
    }
    if (a) {
        VxActorRemove(a);
        VxActorFree(a);
    }
    free(sprite);
}

void SPRITE_DestroyAll(void)
{
    PANEL_Free();
    while (SpriteList)
        SPRITE_Destroy(SpriteList);
}

static int off_target(const Sprite *s)
{
    return s->scale != s->target_scale || s->x != s->target_x || s->y != s->target_y || s->z != s->target_z;
}

void SPRITE_UpdateAll(void)
{
    for (Sprite *s = SpriteList; s; s = s->next)
        if (off_target(s))
            SPRITE_Apply(s);
}

/* One step of v toward t: onto it within the tolerance, else a share of the gap. */
static float ease(float v, float t, float tolerance, float easing, float dt)
{
    if (fabsf(t - v) < tolerance)
        return t;
    return v + (t - v) / easing * dt * 30.0f;
}

void SPRITE_Apply(Sprite *sprite)
{
    if (!sprite)
        return;
    float dt = g_frameTime;
    float easing = sprite->easing != 0.0f ? sprite->easing : SPRITE_EASING;
    sprite->scale = ease(sprite->scale, sprite->target_scale, 0.1f, easing, dt);
    sprite->x = ease(sprite->x, sprite->target_x, 0.001f, easing, dt);
    sprite->y = ease(sprite->y, sprite->target_y, 0.001f, easing, dt);
    sprite->z = ease(sprite->z, sprite->target_z, 0.001f, easing, dt);
    write_matrix(sprite);
}

void SPRITE_SetTargetPosition(Sprite *sprite, float x, float y, float z)
{
    if (!sprite)
        return;
    sprite->target_x = x;
    sprite->target_y = y;
    sprite->target_z = z;
}

void SPRITE_SetTargetScale(Sprite *sprite, float s)
{
    if (sprite)
        sprite->target_scale = s;
}

void SPRITE_SetPosition(Sprite *sprite, float x, float y, float z)
{
    if (!sprite)
        return;
    sprite->x = x;
    sprite->y = y;
    sprite->z = z;
    SPRITE_Apply(sprite);
}

void SPRITE_SetScale(Sprite *sprite, float s)
{
    if (!sprite)
        return;
    sprite->scale = s;
    SPRITE_Apply(sprite);
}

void SPRITE_SetEasing(Sprite *sprite, float divisor)
{
    if (sprite)
        sprite->easing = divisor;
}

int SPRITE_IsSettled(const Sprite *sprite)
{
    return sprite && !off_target(sprite);
}

void SPRITE_SetForceFront(Sprite *sprite)
{
    if (!sprite || !sprite->actor || !sprite->actor->material)
        return;
    sprite->actor->material->flags |= VX_MATF_FORCE_FRONT;
    VxMaterialUpdate(sprite->actor->material, 0xFF);
}

void SPRITE_AttachTo(Sprite *sprite, Sprite *parent)
{
    if (!sprite || !parent || !sprite->actor || !parent->actor || sprite == parent ||
        descends_from(parent->actor, sprite->actor))
        return;
    VxActorRemove(sprite->actor);
    VxActorAdd(parent->actor, sprite->actor);
}

void SPRITE_Hide(Sprite *sprite)
{
    if (sprite && sprite->actor)
        sprite->actor->render_style = VX_RSTYLE_NONE;
}

void SPRITE_Show(Sprite *sprite)
{
    if (sprite && sprite->actor)
        sprite->actor->render_style = VX_RSTYLE_DEFAULT;
}

void SPRITE_ChangeImage(Sprite *sprite, const char *name)
{
    if (!sprite || !sprite->actor || !sprite->actor->material || sprite->instance)
        return;
    vx_pixelmap *picture = SPRITE_LoadPicture(name);
    if (!picture) {
        /* The old picture stays: better than a sprite showing nothing at all. */
        VxLogError(SPRITE_CATEGORY, "Missing sprite '%s'", name ? name : "");
        VxDebugBreak();
        return;
    }
    vx_material *mat = sprite->actor->material;
    if (mat->colour_map) {
        VxMapRemove(mat->colour_map);
        VxPixelmapFree(mat->colour_map);
    }
    mat->colour_map = VxMapAdd(picture);
    VxMaterialUpdate(mat, 0xFF);
}
