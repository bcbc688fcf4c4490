/*
 * specfx.cpp -- the level's special effect.
 */
#include "source/csource/strat/specfx.h"

#include <math.h>
#include <string.h>

#include "formats/levelmap.h"
#include "formats/worldservices.h"
#include "render/renderer.h"
#include "source/csource/app/gamestate.h"
#include "source/csource/sound/gamesound.h"
#include "source/csource/strat/strat.h"
#include "source/csource/strat/stratglobals.h"
#include "source/csource/world/levelstate.h"
#include "source/csource/world/scene.h"
#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/math/matrix34.h"
#include "vorlex/core/v1db/vxactor.h"
#include "vorlex/core/v1db/vxv1db.h"

const vx_uint32 SpecfxFlicker[16] = {256, 264, 268, 270, 273, 271, 264, 262, 256, 252, 244, 242, 240, 241, 246, 250};

static int play_sfx(int slot, int volume, int unused)
{
    return AUDIO_PlaySfx(slot, volume, unused);
}

static const SpecfxCalls kRealCalls = {AUDIO_LoadLevelSample, play_sfx};
SpecfxCalls Specfx = kRealCalls;

static SpecfxState s_fx;

/* The light values of the torches, by player-light mode (1 small, else big). */
static const SpecfxLight kSmallTorch = {256, 256, 128, 3072, 7168};
static const SpecfxLight kBigTorch = {384, 384, 256, 4096, 8192};
static const SpecfxLight kFog = {256, 256, 256, 10240, 16384};
static const SpecfxLight kEvenBiggerTorch = {256, 256, 384, 6144, 12288};

#define FLASH_INTENSITY 768
#define DARK_CHANNEL_MAX 511 /* the scene's dark-level light holds channels 0..511 */

void SPECFX_Reset(void)
{
    memset(&s_fx, 0, sizeof s_fx);
    s_fx.thunderSlot = -1;
    Specfx = kRealCalls;
}

static const struct SpecfxStart {
    SpecfxStart() { SPECFX_Reset(); }
} s_specfxStart;

const SpecfxState *SPECFX_GetState(void)
{
    return &s_fx;
}

static int is_snow(vx_uint32 kind)
{
    return kind == SPECFX_SNOW || kind == SPECFX_SNOW_SMALL || kind == SPECFX_ISLAND_SNOW;
}

/* ---- the hero's light ---- */

static vx_uint32 clamp_channel(vx_uint32 v, vx_uint32 max)
{
    return v > max ? max : v;
}

static void dark_light_of(const SpecfxLight &l, SceneDarkLight *out)
{
    /* Values above the dark light's range would spill into the next colour channel. */
    out->red = (vx_int32)clamp_channel(l.red, DARK_CHANNEL_MAX);
    out->green = (vx_int32)clamp_channel(l.green, DARK_CHANNEL_MAX);
    out->blue = (vx_int32)clamp_channel(l.blue, DARK_CHANNEL_MAX);
    out->innerRadius = (vx_int32)l.nearRadius;
    out->outerRadius = (vx_int32)l.farRadius;
}

/* The light actor's values from the effect's: channels as bytes (the renderer reads the
 * full values from the effect), radii in world units, at the hero. */
static void apply_light(vx_actor *a)
{
    vx_light *l = a ? (vx_light *)a->type_data : NULL;
    if (!l)
        return;
    const SpecfxLight &v = s_fx.light;
    if (SceneDarkLevel) {
        SceneDarkLight d;
        dark_light_of(v, &d);
        l->colour = (vx_colour)(((d.red & ~1) << 15) | ((d.green & ~1) << 7) | (d.blue >> 1)) & 0xFFFFFF;
    } else {
        l->colour = (vx_colour)(clamp_channel(v.red, 255) << 16 | clamp_channel(v.green, 255) << 8 |
                                clamp_channel(v.blue, 255));
    }
    l->attenuation_c = v.nearRadius / 4096.0f;
    l->attenuation_q = v.farRadius / 4096.0f;
    l->attenuation_l = l->attenuation_q != l->attenuation_c ? 1.0f / (l->attenuation_q - l->attenuation_c) : 0.0f;
    a->t.type = VX_TRANSFORM_MATRIX34;
    VxMatrix34Identity(&a->t.t.mat);
    if (PlayerStrat)
        VxMatrix34Translate(&a->t.t.mat, PlayerStrat->pose.pos[0] / 4096.0f, PlayerStrat->pose.pos[1] / 4096.0f,
                            PlayerStrat->pose.pos[2] / 4096.0f);
}

/* Called at the end of every SCENE_CreateLights. */
static void add_lights(void)
{
    s_fx.lightActor = NULL;
    if (s_fx.lightMode == SPECFX_LIGHT_NONE)
        return;
    if (SceneDarkLevel) {
        /* The scene made the dark level's one point light from our values: it is ours. */
        for (int i = 0; i < SCENE_AMBIENT_SLOT && !s_fx.lightActor; i++) {
            vx_actor *a = SceneLights[i];
            const vx_light *l = a ? (const vx_light *)a->type_data : NULL;
            if (l && (l->type & VX_LIGHT_TYPE_MASK) == VX_LIGHT_POINT)
                s_fx.lightActor = a;
        }
        apply_light(s_fx.lightActor);
        return;
    }
    vx_actor *a = VxActorAllocate(VX_ACTOR_LIGHT, NULL);
    ((vx_light *)a->type_data)->type = VX_LIGHT_POINT;
    apply_light(a);
    if (SCENE_AddLight(a))
        s_fx.lightActor = a;
}

/* The changed values into the scene: the light is disabled, changed and enabled again. */
static void refresh_light(void)
{
    if (SceneDarkLevel) {
        SceneDarkLight d;
        dark_light_of(s_fx.light, &d);
        SCENE_SetDarkLevel(1, &d);
    }
    vx_actor *a = s_fx.lightActor;
    if (!a)
        return;
    VxLightDisable(a);
    apply_light(a);
    VxLightEnable(a);
}

/* ---- start ---- */

static void set_far_plane(float f)
{
    vx_camera *c = CameraActor ? (vx_camera *)CameraActor->type_data : NULL;
    if (!c)
        return;
    c->yon_z = f > c->hither_z ? f : c->hither_z + 0.5f;
}

static void set_light(int mode, const SpecfxLight &l)
{
    s_fx.lightMode = mode;
    s_fx.light = l;
}

static void load_thunder(void)
{
    s_fx.thunderSlot = Specfx.loadSample ? Specfx.loadSample(SPECFX_THUNDER) : -1;
}

static void start_snow(vx_uint32 kind, vx_uint32 count)
{
    s_fx.kind = kind;
    s_fx.flakeCount = count;
    SPECFX_InitSnow();
}

void SPECFX_Init(struct LevelMap *map)
{
    SCENE_SetLightsHook(add_lights);
    s_fx.kind = SPECFX_NONE;
    s_fx.lightMode = SPECFX_LIGHT_NONE;
    s_fx.lightningPhase = 0;
    s_fx.flakes = NULL;
    s_fx.flakeCount = 0;
    s_fx.lightActor = NULL;
    SCENE_SetDarkLevel(0, NULL);
    if (!map)
        return;
    static const char *const kNames[16] = {
        NULL, "EFFECT_SNOW", NULL, "EFFECT_FOG", NULL, NULL, NULL, "EFFECT_TORCH", "EFFECT_TORCHLIGHTNING",
        "EFFECT_BIGTORCH", "EFFECT_BIGTORCHLIGHTNING", "EFFECT_DARK", "EFFECT_SNOW_SMALL", NULL,
        "EFFECT_ISLAND_SNOW", "EFFECT_EVENBIGGERTORCH"};
    vx_uint32 id = map->value[3];
    if (id >= 16 || !kNames[id])
        return;
    VxLogInfo(SPECFX_CATEGORY, "Initialising %s.", kNames[id]);
    switch (id) {
    case EFFECT_SNOW: start_snow(SPECFX_SNOW, 100); break;
    case EFFECT_SNOW_SMALL: start_snow(SPECFX_SNOW_SMALL, 25); break;
    case EFFECT_ISLAND_SNOW: start_snow(SPECFX_ISLAND_SNOW, 75); break;
    case EFFECT_FOG:
        set_light(SPECFX_LIGHT_FOG, kFog);
        set_far_plane(5.4f);
        break;
    case EFFECT_TORCH:
        set_light(SPECFX_LIGHT_SMALL_TORCH, kSmallTorch);
        set_far_plane(2.7f);
        break;
    case EFFECT_TORCHLIGHTNING:
        s_fx.kind = SPECFX_LIGHTNING;
        s_fx.lightMode = SPECFX_LIGHT_SMALL_TORCH;
        load_thunder();
        set_far_plane(2.7f);
        break;
    case EFFECT_BIGTORCH:
        set_light(SPECFX_LIGHT_BIG_TORCH, kBigTorch);
        set_far_plane(3.0375f);
        break;
    case EFFECT_BIGTORCHLIGHTNING:
        s_fx.kind = SPECFX_LIGHTNING;
        s_fx.lightMode = SPECFX_LIGHT_BIG_TORCH;
        load_thunder();
        set_far_plane(3.0375f);
        break;
    case EFFECT_DARK: {
        s_fx.kind = SPECFX_DARK;
        s_fx.lightMode = SPECFX_LIGHT_SMALL_TORCH;
        DarknessCounter = 0;
        SceneDarkLight d;
        dark_light_of(s_fx.light, &d);
        SCENE_SetDarkLevel(1, &d);
        break;
    }
    case EFFECT_EVENBIGGERTORCH:
        set_light(SPECFX_LIGHT_BIG_TORCH, kEvenBiggerTorch);
        set_far_plane(4.55625f);
        break;
    default: break;
    }
}

/* ---- snow ---- */

static void flake_to_node(SnowFlake *f, float scale)
{
    InterpVec3 p = {f->position[0] / 4096.0f, f->position[1] / 4096.0f, f->position[2] / 4096.0f};
    const float k = 6.2831855f / 4096.0f;
    InterpVec3 r = {(vx_int16)f->rotation[0] * k, (vx_int16)f->rotation[1] * k, (vx_int16)f->rotation[2] * k};
    InterpVec3 s = {scale, scale, scale};
    INTERP_SetNode(&f->node, &p, &r, &s, INTERP_TICK);
}

void SPECFX_InitSnow(void)
{
    s_fx.flakes = NULL;
    if (!MODEL_LoadSetFromWad(SPECFX_FLAKE_MODEL, &s_fx.flakeSet, MODEL_SCOPE_SUBLEVEL))
        VxLogError(SPECFX_CATEGORY, "Snow without flakes: '%s' did not load.", SPECFX_FLAKE_MODEL);
    const WorldServices *sv = WORLD_GetServices();
    void *block = sv && sv->gameAlloc ? sv->gameAlloc((size_t)s_fx.flakeCount * SPECFX_FLAKE_RECORD) : NULL;
    if (!block) {
        VxLogError(SPECFX_CATEGORY, "No room in the game arena for %u snow flakes.", s_fx.flakeCount);
        s_fx.flakeCount = 0;
        return;
    }
    s_fx.flakes = (SnowFlake *)block;
    const Strat *hero = PlayerStrat;
    for (vx_uint32 i = 0; i < s_fx.flakeCount; i++) {
        SnowFlake *f = &s_fx.flakes[i];
        if (CurrentStyle != SPECFX_SNOW_STYLE && hero) {
            f->position[0] = hero->pose.pos[0] + (stRand() & 0xfff) - 2048;
            f->position[1] = hero->pose.pos[1] + (stRand() & 0x7ff) + 4096;
            f->position[2] = hero->pose.pos[2] + (stRand() & 0xfff) - 2048;
            f->size = 1365;
        } else {
            f->position[0] = (stRand() & 0x1fff) - 2048;
            f->position[1] = (stRand() & 0xfff) + 2048;
            f->position[2] = (stRand() & 0x1fff) - 2048;
            f->size = 1024;
        }
        f->spawnY = f->position[1];
        INTERP_ResetNode(&f->node);
    }
}

float SPECFX_FlakeScale(const SnowFlake *f)
{
    vx_int32 fallen = f->spawnY - f->position[1];
    vx_int32 m = fallen < f->position[1] ? fallen : f->position[1];
    float t = (m - 40) / 1024.0f;
    if (t < 0.0f)
        t = 0.0f;
    t = t > 1.0f ? 0.0f : 1.0f - t;
    return f->size / 4096.0f * (1.0f - t * t);
}

static void update_snow(void)
{
    if (GamePaused || !CurrentLevelMap)
        return;
    const Strat *hero = PlayerStrat;
    int wide = CurrentStyle == SPECFX_SNOW_STYLE;
    for (vx_uint32 i = 0; i < s_fx.flakeCount; i++) {
        SnowFlake *f = &s_fx.flakes[i];
        f->position[1] -= wide ? 60 : 40;
        f->rotation[2] = (vx_uint16)(f->rotation[2] + 16);
        if (f->position[1] < 0) {
            if (wide) {
                f->position[0] = hero->pose.pos[0] + (stRand() & 0x1fff) - 2048;
                f->position[1] = hero->pose.pos[1] + (stRand() & 0xfff) + 2048;
                f->position[2] = hero->pose.pos[2] + (stRand() & 0x1fff) - 2048;
            } else {
                f->position[0] = hero->pose.pos[0] + (stRand() & 0x3fff) - 8192;
                f->position[1] = hero->pose.pos[1] + (stRand() & 0x7ff) + 4096;
                f->position[2] = hero->pose.pos[2] + (stRand() & 0x3fff) - 8192;
            }
            f->spawnY = f->position[1];
            INTERP_ResetNode(&f->node);
        }
        flake_to_node(f, SPECFX_FlakeScale(f));
    }
}

/* ---- lightning and darkness ---- */

static void update_lightning(void)
{
    vx_uint32 p = s_fx.lightningPhase;
    int small = s_fx.lightMode == SPECFX_LIGHT_SMALL_TORCH;
    if (p == 0) {
        if ((stRand() & 0xff) == SPECFX_LIGHTNING_BYTE) {
            s_fx.lightningPhase = 1;
            if (Specfx.playSfx && s_fx.thunderSlot >= 0)
                Specfx.playSfx(s_fx.thunderSlot, SPECFX_THUNDER_VOLUME, 0);
        }
        return;
    }
    if (p == 3 || p == 7) {
        s_fx.light = small ? kSmallTorch : kBigTorch;
    } else {
        s_fx.light.red = s_fx.light.green = s_fx.light.blue = FLASH_INTENSITY;
        s_fx.light.nearRadius = small ? 7168 : 8192;
        s_fx.light.farRadius = small ? 7936 : 9216;
    }
    refresh_light();
    if (!GamePaused)
        s_fx.lightningPhase = (p + 1) & 7;
}

static void update_darkness(void)
{
    vx_uint32 a = DarknessCounter;
    SpecfxLight &l = s_fx.light;
    if (a) {
        l.red = l.green = 512;
        l.blue = 256;
        l.farRadius = 8192;
        l.nearRadius = SpecfxFlicker[a & 15] * 5120 / 256;
        if (a <= 31) {
            l.red = l.green = a * 8 + 256;
            l.blue = a * 4 + 128;
            l.nearRadius = l.nearRadius * (a * 4 + 128) / 256;
        }
    } else {
        l.red = l.green = 128;
        l.blue = 64;
        l.nearRadius = 2048;
        l.farRadius = 4096;
    }
    refresh_light();
}

void SPECFX_Update(void)
{
    if (!PlayerStrat)
        return;
    if (is_snow(s_fx.kind))
        update_snow();
    else if (s_fx.kind == SPECFX_LIGHTNING)
        update_lightning();
    else if (s_fx.kind == SPECFX_DARK)
        update_darkness();
}

/* ---- drawing ---- */

/* out = a x b, column-major 4 x 4. */
static void mul(float out[16], const float a[16], const float b[16])
{
    float r[16];
    for (int c = 0; c < 4; c++)
        for (int row = 0; row < 4; row++) {
            float v = 0.0f;
            for (int k = 0; k < 4; k++)
                v += a[k * 4 + row] * b[c * 4 + k];
            r[c * 4 + row] = v;
        }
    memcpy(out, r, sizeof r);
}

void SPECFX_Render(const float base[16])
{
    if (!is_snow(s_fx.kind) || !PlayerStrat || !s_fx.flakes || s_fx.flakeSet.modelCount == 0)
        return;
    float t = GetLeftoverTime(); /* since the last tick */
    for (vx_uint32 i = 0; i < s_fx.flakeCount; i++) {
        const InterpNode *n = &s_fx.flakes[i].node;
        InterpVec3 p = INTERP_GetPosition(n, t), r = INTERP_GetRotation(n, t), s = INTERP_GetScale(n, t);
        float cx = cosf(r.x), sx = sinf(r.x), cy = cosf(r.y), sy = sinf(r.y), cz = cosf(r.z), sz = sinf(r.z);
        const float ry[16] = {cy, 0, -sy, 0, 0, 1, 0, 0, sy, 0, cy, 0, 0, 0, 0, 1};
        const float rx[16] = {1, 0, 0, 0, 0, cx, sx, 0, 0, -sx, cx, 0, 0, 0, 0, 1};
        const float rz[16] = {cz, sz, 0, 0, -sz, cz, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        const float sc[16] = {s.x, 0, 0, 0, 0, s.y, 0, 0, 0, 0, s.z, 0, 0, 0, 0, 1};
        const float tr[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, p.x, p.y, p.z, 1};
        float m[16];
        mul(m, ry, rx);
        mul(m, m, rz);
        mul(m, m, sc);
        mul(m, base, m);
        mul(m, tr, m);
        RendererDrawModelPart(&s_fx.flakeSet, 0, m, 0);
    }
}
