/*
 * hdshadow.h -- blob shadows: a flat textured quad, round or square, laid under an actor
 * and drawn with subtractive blending. The two quads are one-part high-definition models
 * built here; their sub-meshes name materials registered directly under "shadow_circle"
 * and "shadow_square" (not '|'-separated strings), whose atlases of the same names live in
 * generation 0 of the atlas table and survive every level unload.
 *
 * Made once by the renderer's level GPU set-up (on the preload thread, before the start-up
 * preload reports done), freed by the renderer's shutdown. The draw list picks the round
 * model for a strat whose renderer variant is 0 and the square one otherwise, tinting it
 * with the opacity.
 *
 * Platform services: the GPU rendering kit through the render context (without one the
 * models hold their records and no buffers).
 */
#pragma once

#include <stdint.h>

struct HDModel;

#define SHADOW_OPACITY 0.6f
#define SHADOW_VERTEX_COUNT 4
#define SHADOW_INDEX_COUNT 6

struct BlobShadows {
    float opacity = SHADOW_OPACITY;
    HDModel *circle = nullptr; /* "shadow_circle" */
    HDModel *square = nullptr; /* "shadow_square" */
};

/* The one record the draw list reads. */
extern BlobShadows g_blobShadows;

/* Registers the two materials, builds both models and parses their materials in
 * generation 0 (which loads their atlases). */
void ShadowMeshesCreate(BlobShadows *shadows);
/* One 2 x 2 quad in the x-z plane whose sub-mesh material string is name. */
HDModel *ShadowModelCreate(const char *name);
/* Frees the square model, then the round one. */
void ShadowMeshesDestroy(BlobShadows *shadows);
/* The model for a strat's renderer variant: round for 0, square otherwise. */
HDModel *ShadowModelFor(const BlobShadows *shadows, uint8_t rendererVariant);
