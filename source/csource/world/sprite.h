/*
 * sprite.h -- flat 2-D pictures in front of the scene: the heads-up panel's digits and
 * keys, the title picture, the demo's pictures.
 *
 * A sprite is a textured quad model on an actor below the camera (under the 2-D overlay
 * OverlayRoot), so it moves with the camera and stays in front of the scene. Its scale
 * and position ease toward targets every rendered frame by the frame time, the same at
 * any frame rate. All sprites sit in one list, newest first.
 *
 * Sizes are pixel counts: a w x h picture spans (-w k, -h k) .. (w k, h k) with
 * k = 0.00028, just beyond the camera's near plane; positions of a few hundredths of a
 * unit place it on screen.
 *
 * A sprite attached under another (SPRITE_AttachTo) goes with it: destroying the one it
 * hangs from destroys it first.
 *
 * Main thread only.
 *
 * Platform services, all in one place: the game folder (pictures named relative to it,
 * worldservices.h), the scene's camera and overlay (scene.h), the frame time of the
 * main loop and the game state, the mip-interpolation option, the panel's sprites
 * (PANEL_Free), the debugger break and the levelled log (category "SPRITE").
 */
#pragma once

#include "vorlex/core/v1db/vxv1db.h"

#define SPRITE_CATEGORY "SPRITE"
#define SPRITE_PIXEL 0.00028f   /* units per picture pixel */
#define SPRITE_MISSING_SIZE 32  /* pixels, of the quad shown for a missing picture */
#define SPRITE_EASING 8.0f

typedef struct Sprite {
    struct Sprite *next, *prev;
    vx_actor *actor;
    float scale;
    float x, y, z;
    float target_scale;
    float target_x, target_y, target_z;
    float easing;
    vx_int32 instance; /* 1: model and material belong to another sprite */
} Sprite;

/* The newest sprite. */
extern Sprite *SpriteList;

/* A picture sprite from the game folder's file name (w x h pixels), or with no name an
 * empty container other sprites can hang from. A missing picture is logged and shown
 * as an untextured 32 x 32 quad. Null only when the scene has no overlay. */
Sprite *SPRITE_Create(const char *name, int w, int h, float x, float y, float z, float scale);
/* A sprite sharing another's model and material, under the camera. */
Sprite *SPRITE_CreateInstance(Sprite *tmpl, float x, float y, float z);
/* A half-transparent box (w, h in units), under the camera. */
Sprite *SPRITE_CreateAlphaBox(float w, float h, float x, float y, float z);
void SPRITE_Destroy(Sprite *sprite);
/* The panel's sprites, then every sprite. */
void SPRITE_DestroyAll(void);
/* One easing step of every sprite not yet at its targets (per rendered frame). */
void SPRITE_UpdateAll(void);
/* One easing step by the frame time, then the actor's matrix. */
void SPRITE_Apply(Sprite *sprite);
void SPRITE_SetTargetPosition(Sprite *sprite, float x, float y, float z);
void SPRITE_SetTargetScale(Sprite *sprite, float s);
void SPRITE_SetPosition(Sprite *sprite, float x, float y, float z);
void SPRITE_SetScale(Sprite *sprite, float s);
void SPRITE_SetEasing(Sprite *sprite, float divisor);
int SPRITE_IsSettled(const Sprite *sprite);
void SPRITE_SetForceFront(Sprite *sprite);
/* Hangs sprite under parent, keeping its local transform. */
void SPRITE_AttachTo(Sprite *sprite, Sprite *parent);
void SPRITE_Hide(Sprite *sprite);
void SPRITE_Show(Sprite *sprite);
/* Shows another picture; a missing one is logged and the old one stays. */
void SPRITE_ChangeImage(Sprite *sprite, const char *name);

/* Loads a picture relative to the game folder (guarded; null when missing or bad). The
 * caller owns what it gets. A name read once is kept in memory for the rest of the run
 * and later calls return a copy of it without reading the file again. */
vx_pixelmap *SPRITE_LoadPicture(const char *name);

/* Frees the records and forgets the list (the actors are left to the library). */
void SPRITE_Reset(void);
