/*
 * texanim.h -- animated textures: crystals, bonus items, lava, slime, water and the
 * like change the texture of their material every few ticks.
 *
 * A fixed table (TexAnimTable) lists each animated texture name with the file names of
 * its frames. When a material gets a texture named in the table (material.h), a live
 * animation is registered for it; its frames are looked up by name through the map
 * registry, so the texture hook loads them on demand, and converted to alpha like the
 * material's own texture when the material names a blend table. Every frame the frame
 * driver steps all live animations by the time that passed (30 ticks a second); the
 * level stop frees them. Frames step backwards on the island map and in cut-scenes.
 *
 * At most TEXANIM_MAX animations live at once; a registration beyond that is refused
 * with a warning under "TEXANIM" (the material keeps its first texture). A frame that
 * no file provides is skipped when its turn comes (the previous texture stays).
 *
 * Main thread only.
 *
 * Platform services, all in one place: the map registry (vxv1db.h), the game state and
 * the pause (gamestate.h, worldcalls.h), the process heap for the frame arrays.
 */
#pragma once

#include "vorlex/core/fw/vxtypes.h"
#include "vorlex/core/v1db/vxv1db.h"

#define TEXANIM_CATEGORY "TEXANIM"
#define TEXANIM_MAX 64
#define TEXANIM_ROWS 77
#define TEXANIM_NAME_SIZE 16 /* frame names are cut to 15 characters */

/* One row of the table. */
typedef struct TexAnimDef {
    const char *texture;     /* compared without regard to case */
    const char *frameFormat; /* one integer conversion */
    vx_int32 frameCount;
    vx_int32 delay;          /* ticks a frame stays, less one */
    vx_int32 startFrame;
    vx_int32 firstNumber;    /* the number formatted for frame 0 */
} TexAnimDef;

/* A live animation. */
typedef struct TexAnim {
    vx_material *material;
    vx_int32 frameCount;
    vx_int32 frame;       /* shown last */
    vx_int32 delayReload; /* the row's delay + 1 */
    float timer;          /* ticks until the next frame; below 0 steps */
    vx_pixelmap **frames; /* frameCount maps (process heap); an entry may be null */
} TexAnim;

extern const TexAnimDef TexAnimTable[TEXANIM_ROWS];

/* The live animations and their count. */
extern TexAnim TexAnims[TEXANIM_MAX];
extern int TexAnimCount;

/* Registers an animation for material when its colour map's name is in the table. */
void TEXANIM_Register(vx_material *material);
/* Steps every live animation by dt seconds (nothing while the game is paused). */
void TEXANIM_Update(float dt);
/* Frees every live animation (level stop). */
void TEXANIM_FreeAll(void);
/* The first row whose texture is name (any case), its index in *index (-1 when none). */
const TexAnimDef *TEXANIM_FindRow(const char *name, int *index);
/* 1 when a live animation holds map among its frames. */
int TEXANIM_UsesMap(const vx_pixelmap *map);
