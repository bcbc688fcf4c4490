/*
 * dome.h -- the sky dome's atlas: the 64 background tiles (64 x 64 pixels each) of a
 * background index folded into one 2048 x 128 texture, and a dome model remapped so
 * that all its tile faces share one material.
 *
 * Tile materials are named "%02uBACKGROUND_%02u" by background index n and tile t
 * (1..64); index 42 has "42BACKGROUND_%02u" and "42LBCKGROUND_%02u" (t = 1..32 each).
 * Tile position p (0..63) sits in the atlas at x = (p mod 32) x 64 and y = 0 for
 * p < 32, 64 above.
 *
 * Main thread only.
 *
 * Platform services: the material and map registries (with their find hooks, which
 * load what is missing), the levelled log (category "DOME").
 */
#pragma once

#include "vorlex/core/fw/vxtypes.h"
#include "vorlex/core/v1db/vxv1db.h"

#define DOME_CATEGORY "DOME"
#define DOME_TILES 64
#define DOME_TILE_SIZE 64
#define DOME_ATLAS_WIDTH 2048
#define DOME_ATLAS_HEIGHT 128

/* The material name of atlas position p (0..63) of background index n, into name. */
void DOME_TileName(int n, int p, char *name, size_t size);
/* The atlas position (0..63) of a tile material's name for index n, or -1 when the
 * name does not name a tile ("%*2u%c%cCKGROUND_%2u" with 1..64, 1..32 for index 42). */
int DOME_TilePosition(int n, const char *name);
/* The atlas of index n, named "DOMEATLAS%02u": each tile's texture copied to its place,
 * the fill colour (a pixel of the atlas's type) where a tile has none. Its type is the
 * first textured tile's, RGB_888 when none is. Null when it cannot be allocated. */
vx_pixelmap *DOME_BuildAtlas(int n, vx_uint32 fill);
/* Gives every tile face of model one shared material, textured by the map "SKY%02u"
 * (else coloured sky colour), with texture coordinates in its tile's place; frees the
 * other tile materials and their textures. */
void DOME_RemapSkyModel(vx_model *model, int n, vx_colour skyColour);
