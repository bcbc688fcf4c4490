/*
 * renderfeed.h -- the render feed: what one frame draws of the game's objects and the
 * lights they carry, described by the game in the renderer's own terms. The renderer
 * reads the game only through this and the frame view (renderer.h); it never walks the
 * game's records.
 *
 * The game hands the feed through its link (RendererGameLink):
 *   - frameFeed, once a frame when the draw list is built: one item per object shown with
 *     a model set, in the game's list order (the draw order's ties fall back on it).
 *     Objects hidden, not drawable or without a model set are left out by the game.
 *   - frameLights, once a frame when the frame's constants are prepared: the objects'
 *     point lights, in list order. The two come at different moments of the game's frame,
 *     each read where the renderer uses it.
 * What the game returns stays valid until its next call; the renderer copies nothing of it.
 *
 * Units are the renderer's: positions in render units, angles in radians.
 *
 * Platform services: none.
 */
#pragma once

#include <stdint.h>

struct ModelSet;
struct AnimSet;

/* The bits of RenderFeedItem::flags. */
#define RENDER_FEED_SHADOW 0x1u /* a blob shadow under the object, at its shadow pose */
#define RENDER_FEED_SPRITE 0x2u /* every model faces the camera */
#define RENDER_FEED_BLINK 0x4u  /* the eye models squash while the eyes blink */
/* The most lights a frame takes (the lights block's point lights). */
#define RENDER_FEED_MAX_LIGHTS 64

/* A pose at the frame's time (the game's interpolation done). */
typedef struct RenderFeedPose {
    float scale[3];
    float rotation[3]; /* x, y, z (radians) */
    float position[3]; /* render units */
    int32_t teleported; /* 1: the last tick's move was a jump (no blend from the last frame) */
} RenderFeedPose;

/* One object to draw. */
typedef struct RenderFeedItem {
    const struct ModelSet *modelSet; /* never null */
    const struct AnimSet *anim;      /* the animation shown; null: the models' rest pose */
    const struct AnimSet *prevAnim;  /* the one it blends from; null: none */
    uint32_t animFrame, prevAnimFrame;
    uint32_t flags;                  /* RENDER_FEED_* */
    uint32_t squareShadow;           /* 1: the square blob, 0: the round one */
    int32_t eyeState;                /* 0 open, 2 closed, 1..3 while blinking */
    int32_t eyeFrameCount;           /* models that are eyes: 0, 1 or 2 */
    int32_t eyeFrames[2];            /* their model indices */
    RenderFeedPose body;
    RenderFeedPose shadow;           /* scale, tilt (x, z) to the floor, yaw, position; only with RENDER_FEED_SHADOW */
} RenderFeedItem;

/* The frame's items. */
typedef struct RenderFeed {
    const RenderFeedItem *items;
    uint32_t count;
} RenderFeed;

/* A point light an object carries. */
typedef struct RenderFeedLight {
    float position[3]; /* render units */
    float colour[3];   /* 0..1 */
    float radius;      /* render units: the light's reach */
} RenderFeedLight;
