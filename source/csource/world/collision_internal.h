/*
 * collision_internal.h -- what the collision files share: pushes across edges gathered
 * in a piece's frame, and points turned into it. Included by the library's collision
 * sources only (they are built with wrap-around signed arithmetic).
 */
#pragma once

#include "formats/levelmap.h"
#include "formats/modelset.h"
#include "source/csource/world/collision.h"

/* A local displacement being gathered in one piece's (or platform's) frame. */
typedef struct CollPush {
    vx_int32 lx, lz;
} CollPush;

/* Adds a push of amount p across edge e: the local point moves by (-a p / len, b p / len)
 * with len = a^2/4096 + b^2/4096, which changes the edge's value by -p. Returns 0
 * (nothing added) when the edge has no length. */
static inline int COLL_AddPush(CollPush *push, const CollisionEdge *e, vx_int32 p)
{
    vx_int32 len = ((e->a * e->a) >> 12) + ((e->b * e->b) >> 12);
    if (len == 0)
        return 0;
    push->lx += -e->a * p / len;
    push->lz += e->b * p / len;
    return 1;
}

/* A point's local coordinates in a map piece. */
static inline void COLL_PieceLocal(const MapPiece *piece, const MATH_PosBlock *point, vx_int32 *lx, vx_int32 *lz)
{
    MATH_ToPieceLocal(point->pos[0] - piece->x, point->pos[2] - piece->z, piece->angle[1], lx, lz);
}

/* Moves both blocks by a local push turned through yaw (b may be null); 1 when anything
 * moved. */
static inline int COLL_ApplyPush(const CollPush *push, vx_int32 yaw, MATH_PosBlock *a, MATH_PosBlock *b)
{
    vx_int32 wx, wz;
    MATH_FromPieceLocal(push->lx, push->lz, yaw, &wx, &wz);
    a->pos[0] += wx;
    a->pos[2] += wz;
    if (b) {
        b->pos[0] += wx;
        b->pos[2] += wz;
    }
    return wx != 0 || wz != 0;
}

/* The wall angle of an edge (or slope) (a, b) of a frame turned by yaw; with the 2048,
 * the opposite direction. */
static inline vx_uint16 COLL_WallAngle(vx_int32 yaw, vx_int32 a, vx_int32 b, int opposite)
{
    return (vx_uint16)((yaw - MATH_Atan2(a, b) + (opposite ? 2048 : 0)) & 0xfff);
}

struct Strat;
/* A point's coordinates in a platform's frame (its scale undone), and the platform's
 * polygon model (the first of its set; null without one). */
void COLL_PlatformLocal(const struct Strat *o, const MATH_PosBlock *point, vx_int32 *lx, vx_int32 *lz);
const struct SetModel *COLL_PlatformModel(const struct Strat *o);
/* The strats a platform search for self looks at, gathered once for the searches of one
 * collision pass (each search would otherwise walk the whole active list): in the active
 * list's order, which decides between platforms that tie. Past COLL_PLATFORMS_MAX the
 * searches walk the list as COLL_FindPlatform does. */
#define COLL_PLATFORMS_MAX 64
typedef struct CollPlatforms {
    const struct Strat *list[COLL_PLATFORMS_MAX];
    int count;
    int overflow;
    const struct Strat *self;
} CollPlatforms;
void COLL_GatherPlatforms(CollPlatforms *out, const struct Strat *self);
/* COLL_FindPlatform over the gathered strats, and the floor and wall passes over them. */
void COLL_FindPlatformAmong(CollHit *hit, const CollPlatforms *platforms, const MATH_PosBlock *point);
void COLL_UpdateFloorAmong(struct Strat *s, const struct ModelSet *set, const struct LevelMap *map,
                           const CollPlatforms *platforms);
void COLL_ObjectVsWallsAmong(struct Strat *s, const struct ModelSet *set, const struct LevelMap *map,
                             const CollPlatforms *platforms);
/* May a pushable block move by minus the world push (wx, wz)? Each of its collision
 * points, so moved, must find no map floor above its base or of another type than 10,
 * and no platform floor more than 32 above its base. */
int COLL_BlockMayMove(const struct Strat *block, const ModelSet *set, const LevelMap *map, vx_int32 wx, vx_int32 wz);
