/*
 * fade.cpp -- screen fades and the star wipe.
 */
#include "source/csource/world/fade.h"

#include <string.h>

#include "formats/worldservices.h"
#include "render/renderer.h"
#include "source/csource/app/tarqmain.h"
#include "source/csource/sound/gamesound.h"
#include "source/csource/world/material.h"
#include "source/csource/world/scene.h"
#include "source/csource/world/worldguard.h"
#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxres.h"
#include "vorlex/core/math/matrix34.h"
#include "vorlex/core/pixelmap/vxpixelmap.h"

FadeState g_fade = {FADE_STEP_NONE, 0, 0.0f, 1, 0, NULL, NULL};

static FadeLongBlackFn *s_longBlack;

/* The quad's and the star's depth just beyond the camera's near plane. */
static const float kQuadDepth = 0.001f;
static const float kStarDepth = 0.01f;
static const vx_colour kBlack = 0x010101;
static const vx_colour kWhite = 0xFFFFFF;

void FADE_SetLongBlackCheck(FadeLongBlackFn *check)
{
    s_longBlack = check;
}

void FADE_Reset(void)
{
    g_fade = FadeState{FADE_STEP_NONE, 0, 0.0f, 1, 0, NULL, NULL};
    s_longBlack = NULL;
}

static float hither(void)
{
    const vx_camera *c = CameraActor ? (const vx_camera *)CameraActor->type_data : NULL;
    return c ? c->hither_z : SCENE_HITHER;
}

static void clear_back(void)
{
    if (BackPixelmap)
        VxPixelmapFill(BackPixelmap, 0);
}

static int clearing_kind(int kind)
{
    return kind == 5 || kind == 8 || kind == 10 || kind == 11 || kind == 12;
}

/* When a fade finishes: the back pixelmap is cleared for the clearing kinds, unless held. */
static void clearing_rule(void)
{
    if (clearing_kind(g_fade.kind) && !g_fade.hold)
        clear_back();
}

static void free_actor(vx_actor **slot)
{
    vx_actor *a = *slot;
    if (!a)
        return;
    if (a->model) {
        VxModelRemove(a->model);
        VxModelFree(a->model);
        a->model = NULL;
    }
    if (a->material) {
        VxMaterialRemove(a->material);
        VxMaterialFree(a->material);
        a->material = NULL;
    }
    VxActorRemove(a);
    VxActorFree(a);
    *slot = NULL;
}

void FADE_Free(void)
{
    free_actor(&g_fade.quad);
    free_actor(&g_fade.star);
}

/* A material of the fades: force-front, dark, with the game's user block. */
static vx_material *fade_material(const char *name)
{
    vx_material *m = VxMaterialAllocate(name);
    if (!m)
        return NULL;
    m->user = VxResAllocate(m, sizeof(MaterialUser), VX_MEMORY_APPLICATION);
    m->flags = VX_MATF_FORCE_FRONT;
    m->colour = kBlack;
    return m;
}

static vx_actor *new_overlay_actor(const char *name)
{
    vx_actor *a = VxActorAllocate(VX_ACTOR_MODEL, NULL);
    if (a)
        a->identifier = VxResStrDup(a, name);
    return a;
}

static void build_quad(void)
{
    vx_actor *a = new_overlay_actor("FadePoly");
    vx_model *m = VxModelAllocate("FadeModel", 4, 2);
    vx_material *mat = fade_material("FadeMaterial");
    if (!a || !m || !mat) {
        VxLogError(FADE_CATEGORY, "No room for the fade quad.");
        if (a)
            VxActorFree(a);
        if (m)
            VxModelFree(m);
        if (mat)
            VxMaterialFree(mat);
        return;
    }
    float z = -(hither() + kQuadDepth);
    const float corners[4][2] = {{-1, 1}, {-1, -1}, {1, -1}, {1, 1}};
    for (int i = 0; i < 4; i++) {
        m->vertices[i].p.x = corners[i][0];
        m->vertices[i].p.y = corners[i][1];
        m->vertices[i].p.z = z;
    }
    const vx_uint16 faces[2][3] = {{0, 1, 3}, {1, 2, 3}};
    for (int f = 0; f < 2; f++)
        memcpy(m->faces[f].vertices, faces[f], sizeof faces[f]);
    m->flags |= VX_MODF_UPDATEABLE;
    VxMaterialAdd(mat);
    VxModelAdd(m);
    a->model = m;
    a->material = mat;
    if (g_fade.hold)
        a->render_style = VX_RSTYLE_NONE;
    if (CameraActor)
        VxActorAdd(CameraActor, a);
    g_fade.quad = a;
}

void FADE_DrawQuad(int white, float level)
{
    if (!g_fade.quad && v1db.active)
        build_quad();
    if (g_fade.hold)
        level = 0.0f;
    level = level < 0.0f ? 0.0f : level > 255.0f ? 255.0f : level;
    if (g_fade.quad && g_fade.quad->material) {
        vx_material *mat = g_fade.quad->material;
        mat->opacity = (vx_uint8)level;
        mat->colour = white ? kWhite : kBlack;
        VxMaterialUpdate(mat, 255);
    }
    float g = white ? 1.0f : 0.0f;
    RendererSetFadeColour(g, g, g, level / 255.0f);
}

/* ---- The star ---- */

static void load_star(void *arg)
{
    *(vx_model **)arg = VxModelLoad(WORLD_DataPath(FADE_STAR_MODEL));
}

static void build_star(void)
{
    vx_actor *a = new_overlay_actor("WazPoly");
    vx_material *mat = fade_material("WazMaterial");
    if (!a || !mat) {
        VxLogError(FADE_CATEGORY, "No room for the star wipe.");
        if (a)
            VxActorFree(a);
        if (mat)
            VxMaterialFree(mat);
        return;
    }
    mat->index_base = 0;
    mat->index_range = 0;
    vx_model *model = NULL;
    WorldFsScope fs;
    WORLD_EnterStdio(&fs);
    WORLD_GuardedLoad(FADE_CATEGORY, FADE_STAR_MODEL, load_star, &model);
    WORLD_LeaveFs(&fs);
    if (model) {
        float z = -(hither() + kStarDepth);
        for (int i = 0; i < model->nvertices; i++)
            model->vertices[i].p.z = z;
        model->flags |= VX_MODF_UPDATEABLE;
        VxModelAdd(model);
    } else {
        VxLogWarning(FADE_CATEGORY, "%s is missing: the star wipe shows nothing.", FADE_STAR_MODEL);
    }
    VxMaterialAdd(mat);
    a->model = model;
    a->material = mat;
    if (g_fade.hold)
        a->render_style = VX_RSTYLE_NONE;
    if (CameraActor)
        VxActorAdd(CameraActor, a);
    g_fade.star = a;
}

void FADE_DrawStar(float frameTime)
{
    if (!g_fade.star && v1db.active)
        build_star();
    if (g_fade.star) {
        float s = g_fade.level / 110000.0f;
        vx_matrix34 m;
        VxMatrix34Scale(&m, s, s, 1.0f);
        VxMatrix34PostRotateZ(&m, (vx_angle)(int)(g_fade.level * 0.7222222222222222 * 182));
        g_fade.star->t.type = VX_TRANSFORM_MATRIX34;
        g_fade.star->t.t.mat = m;
    }
    if (g_fade.level < 400.0f) {
        g_fade.level += frameTime * 16.0f * 30.0f;
        if (g_fade.level > 400.0f)
            g_fade.level = 400.0f;
    } else {
        clearing_rule();
        g_fade.done = 1;
    }
}

/* ---- Steps ---- */

static void step_out_black(float dt)
{
    FADE_DrawQuad(0, g_fade.level);
    AUDIO_FadeOut((int)g_fade.level);
    if (g_fade.level < 254.0f) {
        g_fade.level += dt * 30.0f * (g_fade.level < 60.0f ? 24.0f : 64.0f);
        if (g_fade.level > 254.0f)
            g_fade.level = 254.0f;
    } else if (g_fade.level < 255.0f) {
        if (!g_fade.hold)
            clear_back();
        g_fade.level = 255.0f;
    } else if (s_longBlack && s_longBlack() && g_fade.level < 275.0f) {
        g_fade.level += dt * 30.0f;
        if (g_fade.level > 275.0f)
            g_fade.level = 275.0f;
    } else {
        g_fade.level = 255.0f;
        clearing_rule();
        g_fade.done = 1;
    }
}

static void finish_in(void)
{
    clearing_rule();
    g_fade.done = 1;
    g_fade.step = FADE_STEP_NONE;
    FADE_Free();
    RendererSetFadeColour(0.0f, 0.0f, 0.0f, 0.0f);
}

static void step_in_black(float dt)
{
    if (g_fade.level < 0.0f)
        g_fade.level = 0.0f;
    FADE_DrawQuad(0, g_fade.level);
    AUDIO_FadeIn((int)g_fade.level);
    if (g_fade.level > 0.0f) {
        g_fade.level -= dt * 32.0f * 30.0f;
    } else {
        finish_in();
    }
}

static void step_dim(float dt)
{
    FADE_DrawQuad(0, g_fade.level);
    if (g_fade.level > 96.0f)
        g_fade.level = 96.0f;
    if (g_fade.level < 96.0f) {
        g_fade.level += dt * 32.0f * 30.0f;
        if (g_fade.level > 96.0f)
            g_fade.level = 96.0f;
    } else {
        g_fade.level = 96.0f;
        clearing_rule();
        g_fade.done = 1;
    }
}

static void step_out_white(float dt)
{
    FADE_DrawQuad(1, g_fade.level);
    AUDIO_FadeOut((int)g_fade.level);
    if (g_fade.level < 255.0f) {
        g_fade.level += dt * 32.0f * 30.0f;
        if (g_fade.level > 255.0f)
            g_fade.level = 255.0f;
    } else {
        clearing_rule();
        g_fade.done = 1;
    }
}

static void step_in_white(float dt)
{
    FADE_DrawQuad(1, g_fade.level);
    AUDIO_FadeIn((int)g_fade.level);
    if (g_fade.level > 0.0f) {
        g_fade.level -= dt * 32.0f * 30.0f;
    } else {
        finish_in();
    }
}

void FADE_Step(float frameTime)
{
    switch (g_fade.step) {
    case FADE_STEP_OUT_BLACK: step_out_black(frameTime); break;
    case FADE_STEP_IN_BLACK: step_in_black(frameTime); break;
    case FADE_STEP_DIM: step_dim(frameTime); break;
    case FADE_STEP_OUT_WHITE: step_out_white(frameTime); break;
    case FADE_STEP_IN_WHITE: step_in_white(frameTime); break;
    case FADE_STEP_STAR: FADE_DrawStar(frameTime); break;
    default: break;
    }
}

void FADE_Update(void)
{
    FADE_Step(g_frameTime);
}

void FADE_Start(int kind)
{
    g_fade.kind = kind;
    int step = FADE_STEP_NONE;
    float level = g_fade.level;
    switch (kind) {
    case 1: step = FADE_STEP_IN_BLACK; level = 288.0f; break;
    case 2:
    case 6: step = FADE_STEP_OUT_WHITE; level = 0.0f; break;
    case 3: step = FADE_STEP_IN_WHITE; level = 256.0f; break;
    case 5:
    case 10:
    case 11:
    case 12: step = FADE_STEP_STAR; level = 0.0f; break;
    case 7: step = FADE_STEP_IN_BLACK; level = 256.0f; break;
    case 8: step = FADE_STEP_OUT_BLACK; level = 0.0f; break;
    case 9: step = FADE_STEP_DIM; level = 0.0f; break;
    default: break; /* 0, 4, negative and above 12: cancel */
    }
    if (step == FADE_STEP_NONE) {
        g_fade.step = FADE_STEP_NONE;
        FADE_Free();
        g_fade.done = 1;
        /* The cover goes with its quad: the overlay is not left showing the last level. */
        RendererSetFadeColour(0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    g_fade.step = step;
    g_fade.level = level;
    g_fade.done = 0;
    FADE_Step(g_frameTime);
    g_fade.done = g_fade.step == FADE_STEP_NONE;
}

int FADE_IsDone(void)
{
    return g_fade.done;
}

int FADE_IsRunning(void)
{
    return g_fade.step != FADE_STEP_NONE;
}

static void show(vx_actor *a, vx_uint8 style)
{
    if (a)
        a->render_style = style;
}

void FADE_Suspend(void)
{
    show(g_fade.quad, VX_RSTYLE_NONE);
    show(g_fade.star, VX_RSTYLE_NONE);
    g_fade.hold = 1;
}

void FADE_Resume(void)
{
    show(g_fade.quad, VX_RSTYLE_DEFAULT);
    show(g_fade.star, VX_RSTYLE_DEFAULT);
    g_fade.hold = 0;
}
