/*
 * prelight.h -- static lighting of the level's map pieces: once per level start (and
 * when the lighting option changes) the colours of every map-piece model's vertices
 * and faces are written from the scene's light actors.
 *
 * Each vertex and face starts at the level's ambient colour (the sum of the ambient
 * lights) and gains, for every point light and directional light facing it, the light's
 * colour times the cosine between its smoothed normal and the direction to the light;
 * point lights have no falloff with distance. Colours are written as bytes (index the
 * intensity, red, grn, blu), 255 when the sum reaches 1.
 *
 * A light the prelighting has no rule for (a spot light) is skipped with a warning.
 * The work arrays come from the process heap; when they cannot be had the model stays
 * as it was (logged).
 *
 * Main thread only.
 *
 * Platform services: the scene's light slots and map group (scene.h), the dark-level
 * flag, the process heap, the levelled log (category "PRELIGHT").
 */
#pragma once

#include <stddef.h>

#include "vorlex/core/v1db/vxv1db.h"

struct LevelMap;

#define PRELIGHT_CATEGORY "PRELIGHT"

/* The ambient sums of the last PRELIGHT_Level: red, green, blue and their mean. */
extern float PrelightAmbient[4];

/* Ambient sums, then every model actor under MapHandle. */
void PRELIGHT_Level(const struct LevelMap *map);
/* The enumeration step: prelights the actor's model when it has one; 0. */
vx_uint32 PRELIGHT_ActorModel(vx_actor *actor, void *arg);
/* Prelights model as placed by actor; 1, or 0 when its work arrays could not be had. */
int PRELIGHT_Model(vx_model *model, vx_actor *actor);

/* The work arrays' allocation (calloc's contract); tests install one that fails. Null
 * puts calloc back. */
typedef void *PrelightCallocFn(size_t count, size_t size);
void PRELIGHT_SetCalloc(PrelightCallocFn *fn);
/* calloc back, the ambient sums at 0 (tests). */
void PRELIGHT_Reset(void);
