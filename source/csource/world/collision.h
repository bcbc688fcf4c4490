/*
 * collision.h -- collision of game objects and the legacy camera with the level: the
 * floor and ceiling under and over a point, walls, ledges and step-ups, platforms and
 * pushable blocks, and once per tick the player's distances and touches.
 *
 * There are no wall polygons as such. A map piece's model carries two groups of
 * collision polygons: floors first, then a second group holding ceilings (flag 8) and
 * the sides that only platforms use. A polygon holds three or four edges {a, b, d}; a
 * point (lx, lz) in the piece's frame gives edge k the value ((lx a - lz b) >> 12) + d.
 * Floors contain points whose every edge value is at least 0, map ceilings points
 * whose every value is below 0. A wall is a floor edge marked as one, the rim of a
 * floor more than a step above the feet, a ceiling too low, or a platform's side:
 * a point that crosses one is pushed back along the edge's normal, and every push
 * moves the whole object.
 *
 * Everything is the integer arithmetic of gamemath.h: 20.12 positions with y up,
 * 12-bit angles, products rounded toward minus infinity. The searches only read the
 * level; the object passes write the object's floor, wall and hint fields, the camera
 * pass the camera's pose and hints.
 *
 * Indices read from the level data (a piece's model number, a hint's polygon) are
 * checked against the model set's counts before use: a bad one counts as no polygon.
 *
 * Platform services: the strat pool and its active list and the player (strat.h) for
 * platforms, distances and touches; the legacy camera's pose and hints (camera.h).
 * Game thread only.
 */
#pragma once

#include "formats/gamemath.h"
#include "vorlex/core/fw/vxtypes.h"

struct LevelMap;
struct ModelSet;
struct SetModel;
struct CollisionPoly;
struct Strat;

/* CollisionPoly flags. */
#define COLL_POLY_SLOPED 0x02   /* height follows the slope */
#define COLL_POLY_QUAD 0x04     /* four edges, else three */
#define COLL_POLY_CEILING 0x08  /* faces down */

/* CollisionPoly edge bits for edge k (0..3). */
#define COLL_EDGE_SOLID(k) (1u << (k))         /* pushes ceilings, platform sides, the camera out */
#define COLL_EDGE_SPECIAL(k) (0x10u << (k))    /* makes ledges, pushed even as a wall edge */
#define COLL_EDGE_WALL(k) (0x100u << (k))      /* crossing it pushes back into the polygon */
#define COLL_EDGE_SPECIAL_1_AND_3 0xA0u        /* no push-back into such a polygon from a too-high floor */

/* Polygon types with a meaning to collision. */
#define COLL_TYPE_HANDLE 5       /* a platform ceiling the object hangs from */
#define COLL_TYPE_BLOCKS_FIRST 7 /* blocks the first point as soon as it is above the feet */
#define COLL_TYPE_BLOCK_SLIDE 10 /* pushable blocks may slide over it */
#define COLL_TYPE_STEP_HIGH_A 13 /* allows a step of 512 */
#define COLL_TYPE_STEP_HIGH_B 14
#define COLL_TYPE_KEEP 17        /* entered only by an object already on one or from nowhere */

/* The x and z window of a piece search: half a piece and 127. */
#define COLL_PIECE_WINDOW 2175
/* Floors up to this far above a point count as under it. */
#define COLL_FLOOR_REACH 1024
/* Ground heights with nothing under an object: the floor pass, the wall pass. */
#define COLL_NO_FLOOR_HEIGHT (-65536)
#define COLL_NO_GROUND_HEIGHT (-40960)
/* The centre ceiling height when no ceiling is over the object: the top of the world. */
#define COLL_NO_CEILING_HEIGHT 0x7fffffff

/* One part of a search result. For platforms the piece is the object's pool index. */
typedef struct CollHitPart {
    vx_int16 piece;        /* -1 none */
    vx_uint16 poly;        /* index into the model's polygons (floors first) */
    vx_uint8 type;
    vx_uint8 insideHinted; /* the point lay inside the hinted polygon */
    vx_int32 height;
} CollHitPart;

typedef struct CollHit {
    CollHitPart floor;
    CollHitPart ceiling;
} CollHit;

/* The memory of the last search at one point. */
typedef struct CollHint {
    vx_int16 floorPiece;   /* -1 none; -2 (object centre) turns the keep-previous rule off */
    vx_uint16 floorPoly;
    vx_int16 ceilingPiece; /* -1 none */
    vx_uint16 ceilingPoly;
} CollHint;

static_assert(sizeof(CollHitPart) == 12, "a hit part is 12 bytes");
static_assert(sizeof(CollHint) == 8, "a hint is 8 bytes");

/* ---- floors and ceilings ---- */

/* The floor under a point: the highest floor at most 1024 above it, else the lowest
 * one above that; the hinted polygon first. Fills hit->floor (piece -1 when none).
 * hint may be null. */
void COLL_FindFloorPoly(CollHit *hit, const MATH_PosBlock *point, const struct ModelSet *set,
                        const struct LevelMap *map, const CollHint *hint);
/* The ceiling over a point: the lowest one above it, else the highest. Fills
 * hit->ceiling; the hint only decides insideHinted. */
void COLL_FindCeilingPoly(CollHit *hit, const MATH_PosBlock *point, const struct ModelSet *set,
                          const struct LevelMap *map, const CollHint *hint);

/* The model and polygon a hint or hit names, or null when an index is out of range
 * (floor: the first group only; any: both groups). */
const struct SetModel *COLL_PieceModel(const struct ModelSet *set, const struct LevelMap *map, int piece);
const struct CollisionPoly *COLL_FloorPoly(const struct ModelSet *set, const struct LevelMap *map, int piece,
                                           int poly);
const struct CollisionPoly *COLL_AnyPoly(const struct ModelSet *set, const struct LevelMap *map, int piece,
                                         int poly);
/* Edge count (3 or 4), edge value of edge k at a piece-local point, and the height of
 * a polygon there over a base height. */
int COLL_EdgeCount(const struct CollisionPoly *poly);
vx_int32 COLL_EdgeValue(const struct CollisionPoly *poly, int k, vx_int32 lx, vx_int32 lz);
vx_int32 COLL_PolyHeight(const struct CollisionPoly *poly, vx_int32 baseY, vx_int32 lx, vx_int32 lz);
/* Every edge value at least 0 (a floor contains the point); every value at most 0 (a
 * platform ceiling does); every value below 0 (a map ceiling does). */
int COLL_InsideFloor(const struct CollisionPoly *poly, vx_int32 lx, vx_int32 lz);
int COLL_InsidePlatformCeiling(const struct CollisionPoly *poly, vx_int32 lx, vx_int32 lz);
int COLL_InsideMapCeiling(const struct CollisionPoly *poly, vx_int32 lx, vx_int32 lz);

/* ---- the legacy camera ---- */

/* One wall pass of the legacy camera against the camera model set and the camera's
 * copy of the map: moves CameraState's x and z, sets bit e of *mask for each of its
 * six points that touched a wall, returns the floor height under its centre (0 when
 * none). */
vx_int32 COLL_CameraVsWalls(const struct ModelSet *set, const struct LevelMap *map, vx_uint32 *mask);
/* The floor under the camera without wall tests: returns its height (0 when none),
 * writes 0 through mask, forgets the six points' floors. */
vx_int32 COLL_CameraFloor(const struct ModelSet *set, const struct LevelMap *map, vx_uint32 *mask);

/* ---- game objects ---- */

/* The platform objects under and over a point: the active strats with the platform
 * bit and a non-zero x and z scale, except self. Fills both parts of hit (piece = the
 * platform's pool index). */
void COLL_FindPlatform(CollHit *hit, const struct Strat *self, const MATH_PosBlock *point);
/* The floor of an object: map floor (with its centre hint) or platform, written into
 * its on-what, standing-on, ground type and height; refined by its collision points
 * when it uses them for the floor. COLL_UpdateFloor is the per-tick form; it also marks
 * an object that is neither rising nor falling and rests on the floor found as stood. */
void COLL_FindFloor(struct Strat *s, const struct ModelSet *set, const struct LevelMap *map);
void COLL_UpdateFloor(struct Strat *s, const struct ModelSet *set, const struct LevelMap *map);
/* One wall pass of an object: every collision point kept out of walls, too-high floors,
 * low ceilings and platform sides; ledges, pushable blocks, then the floor, ceiling and
 * platform at its centre. COLL_MoveObject is the per-tick form. */
void COLL_ObjectVsWalls(struct Strat *s, const struct ModelSet *set, const struct LevelMap *map);
void COLL_MoveObject(struct Strat *s, const struct ModelSet *set, const struct LevelMap *map);
/* COLL_UpdateFloor then COLL_MoveObject, as the tick runs them for an object that takes
 * both: the platforms the two passes may meet are gathered once. */
void COLL_UpdateFloorAndMove(struct Strat *s, const struct ModelSet *set, const struct LevelMap *map);

/* ---- the player ---- */

/* Every active object's distance to the player (0 with flag 0x800 or no player). */
void COLL_UpdatePlayerDistances(void);
/* The player against every active object with a collision class: sets the collided
 * flag on the player, the object or both. */
void COLL_PlayerVsObjects(void);
