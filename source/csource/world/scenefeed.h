/*
 * scenefeed.h -- the render feed from the strats: what the renderer draws of the active
 * strats each frame and the lights they carry (render/renderfeed.h), and the morph
 * frames of their high-definition models.
 *
 * The renderer never walks the strat list: the game's render link hands it the feed
 * (SCENEFEED_Items once a frame when the draw list is built, SCENEFEED_Lights when the
 * frame's constants are prepared), and the frame loop steps the morph targets after its
 * ticks (SCENEFEED_UpdateMorphFrames).
 *
 * A strat is fed when it is drawable, not hidden and has a model set, in list order; its
 * poses are its interpolation nodes' at the frame's time (interp.h), its shadow's only
 * when it casts one. A strat's light is fed when it is on and its name is not one that
 * never lights ("ElecLight").
 *
 * The items live in one fixed table of STRAT_POOL_SIZE records, overwritten by every
 * SCENEFEED_Items (a list longer than the pool feeds its first STRAT_POOL_SIZE shown
 * strats).
 *
 * Main thread only. Platform services: the renderer's morph step (render/renderer.h).
 */
#pragma once

#include "render/renderfeed.h"
#include "vorlex/core/fw/vxtypes.h"

struct Strat;

/* The items of the strats from head along `next` at t seconds after the last tick; valid
 * until the next call or SCENEFEED_Reset. */
const RenderFeed *SCENEFEED_Items(const struct Strat *head, float t);
/* The lights of the strats from head, at most RENDER_FEED_MAX_LIGHTS, into out; returns
 * their count. */
vx_uint32 SCENEFEED_Lights(const struct Strat *head, RenderFeedLight out[RENDER_FEED_MAX_LIGHTS]);
/* 1 for a strat name whose light is never drawn; exact and case-sensitive. */
int SCENEFEED_IsUnlitName(const char *name);
/* Steps the morph targets of every fed strat's models to its animation frame. */
void SCENEFEED_UpdateMorphFrames(const struct Strat *head);
/* Empties the feed. */
void SCENEFEED_Reset(void);
