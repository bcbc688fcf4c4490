/*
 * specfx.h -- the level's special effect, named by the map's effect id: falling snow
 * flakes drawn as models, a light around the hero with its colour and range (torch,
 * fog, darkness with its flicker), occasional lightning with thunder, and a shorter
 * camera far plane.
 *
 * SPECFX_Init starts the effect at level start and when a cut-scene sets up its scene;
 * SPECFX_Update advances it once per logic tick; SPECFX_Render adds the flakes to the
 * renderer's draw list every frame. The darkness counter (DarknessCounter,
 * stratglobals.h) is set by strat programs and lowered by the strat tick. Log category
 * "SPECFX". Main thread only.
 *
 * The hero's light: while the player-light mode is non-zero the scene's light set-up
 * adds a point light at the hero with the effect's values (through the scene's lights
 * hook, which SPECFX_Init installs); the dark level uses the scene's own dark-level
 * light instead. Either way the effect keeps the light actor and refreshes it in place
 * (disabled, changed, enabled) whenever its values change.
 *
 * Platform services, all in one place: the effect sound (SpecfxCalls: loaded and played
 * through the game's sound interface by default), the renderer's draw list
 * (RendererDrawModelPart), the flake model set (formats/modelset.h) in the game arena
 * (GameMemAlloc), the scene's camera and lights (world/scene.h), the interpolation nodes
 * (world/interp.h), the hero strat, the level state and the game's random numbers.
 */
#pragma once

#include "formats/modelset.h"
#include "source/csource/strat/gameplay.h"
#include "source/csource/world/interp.h"
#include "vorlex/core/fw/vxtypes.h"

#define SPECFX_CATEGORY "SPECFX"

/* Effect ids of the level map. */
#define EFFECT_SNOW 1
#define EFFECT_FOG 3
#define EFFECT_TORCH 7
#define EFFECT_TORCHLIGHTNING 8
#define EFFECT_BIGTORCH 9
#define EFFECT_BIGTORCHLIGHTNING 10
#define EFFECT_DARK 11
#define EFFECT_SNOW_SMALL 12
#define EFFECT_ISLAND_SNOW 14
#define EFFECT_EVENBIGGERTORCH 15

/* Active kinds. */
#define SPECFX_NONE 0
#define SPECFX_SNOW 4
#define SPECFX_LIGHTNING 6
#define SPECFX_DARK 7
#define SPECFX_SNOW_SMALL 8
#define SPECFX_ISLAND_SNOW 10

/* Player-light modes. */
#define SPECFX_LIGHT_NONE 0
#define SPECFX_LIGHT_SMALL_TORCH 1
#define SPECFX_LIGHT_BIG_TORCH 2
#define SPECFX_LIGHT_FOG 3

#define SPECFX_FLAKE_MODEL "FLAKE1.MOD"
#define SPECFX_FLAKE_RECORD 160  /* bytes per flake record */
#define SPECFX_THUNDER "TCLD"
#define SPECFX_THUNDER_VOLUME 120
#define SPECFX_LIGHTNING_BYTE 44 /* the random byte that starts a flash (1 in 256) */
#define SPECFX_SNOW_STYLE 18     /* the level style whose snow falls faster from a wider box */

typedef struct SnowFlake {
    vx_uint16 rotation[3]; /* 12-bit angles */
    vx_int32 position[3];  /* 20.12 */
    vx_int32 size;         /* 4096 = 1.0 */
    vx_int32 spawnY;
    InterpNode node;
    vx_uint8 reserved[SPECFX_FLAKE_RECORD - 28 - sizeof(InterpNode)]; /* to the record size */
} SnowFlake;
static_assert(sizeof(SnowFlake) == SPECFX_FLAKE_RECORD, "flake records are 160 bytes");

typedef struct SpecfxLight {
    vx_uint32 red, green, blue; /* 255 = full intensity, more over-brightens */
    vx_uint32 nearRadius, farRadius; /* 1/4096 world units */
} SpecfxLight;

typedef struct SpecfxState {
    vx_uint32 kind;
    vx_int32 lightMode;
    SpecfxLight light;
    vx_uint32 lightningPhase;
    int thunderSlot;          /* effects slot of "TCLD", -1 when not loaded */
    ModelSet flakeSet;
    vx_uint32 flakeCount;
    SnowFlake *flakes;
    struct vx_actor *lightActor; /* the light the scene made for the effect */
} SpecfxState;

/* Sound calls of the lightning (the game's sound interface by default). */
typedef struct SpecfxCalls {
    int (*loadSample)(const char *name);            /* effects slot, or -1 */
    int (*playSfx)(int slot, int volume, int unused); /* without position */
} SpecfxCalls;
extern SpecfxCalls Specfx;

const SpecfxState *SPECFX_GetState(void);
/* Places the flakes of the current count (used by SPECFX_Init). */
void SPECFX_InitSnow(void);
/* A flake's scale: 0 within 40 units of its spawn point or the ground, full from 1064. */
float SPECFX_FlakeScale(const SnowFlake *flake);
/* Adds the flakes to the draw list with the view's base matrix (column-major). */
void SPECFX_Render(const float base[16]);
/* The flicker table of the darkness. */
extern const vx_uint32 SpecfxFlicker[16];

/* No effect, no light, the real calls back (the arena's flakes only forgotten). */
void SPECFX_Reset(void);
