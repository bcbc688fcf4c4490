/*
 * collplatform.cpp -- platforms (game objects whose model carries collision polygons)
 * and the floor pass of a game object.
 *
 * A platform's polygons are those of the first model of its model set, in its own
 * frame: a point is turned by minus the platform's yaw and divided by its x and z
 * scale; heights are scaled by its y scale and raised by its y.
 */
#include "source/csource/world/collision.h"

#include "source/csource/world/collision_internal.h"
#include "source/csource/world/stratfields.h"

#define PLATFORM_OVER_MAP 256 /* a platform floor wins this far above another floor */

/* A point's coordinates in a platform's frame, its scale undone. */
static void platformLocal(const Strat *o, const MATH_PosBlock *point, vx_int32 *lx, vx_int32 *lz)
{
    const vx_int32 dx = point->pos[0] - o->pose.pos[0], dz = point->pos[2] - o->pose.pos[2];
    const vx_int32 yaw = o->pose.angle[1];
    const vx_int32 s = MATH_Sin(-yaw), c = MATH_Cos(-yaw);
    const vx_int32 sx = o->scale[0], sz = o->scale[2];
    const vx_int32 x = dz * s + dx * c, z = dz * c - dx * s;
    *lx = sx == 4096 ? x >> 12 : x / sx;
    *lz = sz == 4096 ? z >> 12 : z / sz;
}

void COLL_PlatformLocal(const Strat *o, const MATH_PosBlock *point, vx_int32 *lx, vx_int32 *lz)
{
    platformLocal(o, point, lx, lz);
}

/* The polygons of a platform's first model, or null. */
const SetModel *COLL_PlatformModel(const Strat *o)
{
    const ModelSet *set = o->modelSet;
    if (!set || !set->models || set->modelCount == 0)
        return NULL;
    const SetModel *m = &set->models[0];
    if (!m->polys && m->floorCount + m->wallCount != 0)
        return NULL;
    return m;
}

static vx_int32 squareXZ(vx_int32 dx, vx_int32 dz)
{
    const vx_int32 v[3] = {dx, 0, dz};
    vx_int32 sq[3];
    MATH_SquareVector(v, sq);
    return sq[0] + sq[2];
}

/* Can o be a platform of a search for self? Nothing here depends on where o is, so the
 * answer holds through a collision pass, which moves strats but changes none of this. */
static int isPlatformFor(const Strat *o, const Strat *self)
{
    if (o == self || !(o->flags2 & STRAT_F2_POLY_COLLIDER) || o->scale[0] == 0 || o->scale[2] == 0)
        return 0;
    return COLL_PlatformModel(o) != NULL;
}

void COLL_GatherPlatforms(CollPlatforms *out, const Strat *self)
{
    out->count = 0;
    out->overflow = 0;
    out->self = self;
    for (const Strat *o = StratActiveList; o; o = o->next) {
        if (!isPlatformFor(o, self))
            continue;
        if (out->count == COLL_PLATFORMS_MAX) {
            out->overflow = 1;
            return;
        }
        out->list[out->count++] = o;
    }
}

/* One platform's floor and ceiling at the point, kept in hit where they beat those of
 * the platforms before it. */
static void searchPlatform(CollHit *hit, const Strat *o, const MATH_PosBlock *point)
{
    const SetModel *model = COLL_PlatformModel(o);
    const vx_int32 *pos = o->pose.pos;
    const vx_int32 r[3] = {(vx_int32)model->radius, 0, 0};
    vx_int32 rr[3];
    MATH_SquareVector(r, rr);
    if (!(squareXZ(point->pos[0] - pos[0], point->pos[2] - pos[2]) < rr[0]))
        return;

    vx_int32 lx, lz;
    platformLocal(o, point, &lx, &lz);
    const vx_int32 scaleY = o->scale[1];
    int ceiling = -1, floor = -1;
    vx_int32 ceilingHeight = 0, floorHeight = 0;
    for (int i = 0; i < model->floorCount + model->wallCount; i++) {
        const CollisionPoly *poly = &model->polys[i];
        const int isCeiling = (poly->flags & COLL_POLY_CEILING) != 0;
        if (isCeiling ? !COLL_InsidePlatformCeiling(poly, lx, lz) : !COLL_InsideFloor(poly, lx, lz))
            continue;
        const vx_int32 h = ((COLL_PolyHeight(poly, 0, lx, lz) * scaleY) >> 12) + pos[1];
        if (isCeiling) {
            if (h > point->pos[1] + COLL_FLOOR_REACH)
                return; /* a ceiling out of reach above drops the whole platform */
            ceiling = i;
            ceilingHeight = h;
        } else {
            floor = i;
            floorHeight = h;
        }
    }

    const vx_int16 index = (vx_int16)stPoolIndex(o);
    if (ceiling != -1 && (hit->ceiling.piece == -1 || ceilingHeight < hit->ceiling.height) &&
        (hit->floor.piece == -1 || hit->floor.height < ceilingHeight) && ceilingHeight > point->pos[1]) {
        hit->ceiling.piece = index;
        hit->ceiling.poly = (vx_uint16)ceiling;
        hit->ceiling.type = model->polys[ceiling].type;
        hit->ceiling.height = ceilingHeight;
    }
    if (floor != -1 && (hit->floor.piece == -1 || floorHeight > hit->floor.height + PLATFORM_OVER_MAP)) {
        hit->floor.piece = index;
        hit->floor.poly = (vx_uint16)floor;
        hit->floor.type = model->polys[floor].type;
        hit->floor.height = floorHeight;
    }
}

static void clearHit(CollHit *hit)
{
    hit->floor.piece = hit->ceiling.piece = -1;
    hit->floor.insideHinted = hit->ceiling.insideHinted = 0;
    hit->floor.poly = hit->ceiling.poly = 0;
    hit->floor.type = hit->ceiling.type = 0;
    hit->floor.height = hit->ceiling.height = 0;
}

void COLL_FindPlatform(CollHit *hit, const Strat *self, const MATH_PosBlock *point)
{
    clearHit(hit);
    for (const Strat *o = StratActiveList; o; o = o->next)
        if (isPlatformFor(o, self))
            searchPlatform(hit, o, point);
}

void COLL_FindPlatformAmong(CollHit *hit, const CollPlatforms *platforms, const MATH_PosBlock *point)
{
    if (platforms->overflow) {
        COLL_FindPlatform(hit, platforms->self, point);
        return;
    }
    clearHit(hit);
    for (int i = 0; i < platforms->count; i++)
        searchPlatform(hit, platforms->list[i], point);
}

/* The floor at one point: the map floor (with and then updating the hint's floor part)
 * and the platforms. */
static void floorAt(const CollPlatforms *platforms, const MATH_PosBlock *at, const ModelSet *set, const LevelMap *map,
                    CollHint *hint, CollHit *mapHit, CollHit *platformHit)
{
    COLL_FindFloorPoly(mapHit, at, set, map, hint);
    hint->floorPiece = mapHit->floor.piece;
    hint->floorPoly = mapHit->floor.poly;
    COLL_FindPlatformAmong(platformHit, platforms, at);
}

/* COLL_FindFloor over the gathered platforms. */
static void findFloorAmong(Strat *s, const ModelSet *set, const LevelMap *map, const CollPlatforms *platforms)
{
    const vx_int32 *pos = s->pose.pos;
    const vx_uint16 *rot = s->pose.angle;
    const MATH_PosBlock at = {{rot[0], rot[1], rot[2]}, {pos[0], pos[1], pos[2]}};
    CollHit mapHit, platformHit;
    floorAt(platforms, &at, set, map, &STRAT_CENTRE_HINT(s), &mapHit, &platformHit);

    const CollHitPart *m = &mapHit.floor, *p = &platformHit.floor;
    const CollHitPart *on = NULL;
    if (p->piece == -1) {
        on = m->piece != -1 ? m : NULL;
    } else if (m->piece == -1 || p->height > m->height || (pos[1] < m->height - 256 && p->height < m->height)) {
        on = p;
    } else {
        on = m;
    }
    if (!on) {
        s->contact = 0;
        s->floorAttr = 0;
        s->floorHeight = COLL_NO_FLOOR_HEIGHT;
    } else {
        s->contact = on == p ? 2 : 1;
        s->standingOn = (vx_uint8)(on->piece & 0xff);
        s->standingOnPolygon = on->poly;
        s->floorAttr = on->type;
        s->floorHeight = on->height;
    }

    if (!(s->flags & STRAT_F_PUSHABLE))
        return;
    MATH_Matrix m3;
    MATH_RotMatrixYXZ(rot, &m3);
    const int count = s->collPointCount < STRAT_COLL_POINTS ? s->collPointCount : STRAT_COLL_POINTS;
    vx_int32 ground = s->floorHeight;
    for (int i = 0; i < count && ground != pos[1]; i++) {
        vx_int32 offset[3];
        const vx_int16 point[3] = {s->collPoints[i].x, s->collPoints[i].y, s->collPoints[i].z};
        MATH_ApplyMatrixShort(&m3, point, offset);
        MATH_PosBlock pt = at;
        for (int k = 0; k < 3; k++)
            pt.pos[k] += (offset[k] * s->scale[k]) >> 12;
        floorAt(platforms, &pt, set, map, &STRAT_POINT_HINT(s, i), &mapHit, &platformHit);
        if (mapHit.floor.piece != -1 && mapHit.floor.height > ground)
            ground = mapHit.floor.height;
        if (platformHit.floor.piece != -1 && platformHit.floor.height > ground)
            ground = platformHit.floor.height;
    }
    s->contact = 1;
    s->floorHeight = ground;
}

void COLL_FindFloor(Strat *s, const ModelSet *set, const LevelMap *map)
{
    CollPlatforms platforms;
    COLL_GatherPlatforms(&platforms, s);
    findFloorAmong(s, set, map, &platforms);
}

void COLL_UpdateFloorAmong(Strat *s, const ModelSet *set, const LevelMap *map, const CollPlatforms *platforms)
{
    findFloorAmong(s, set, map, platforms);
    /* An object resting on the floor it found is on the ground, whether it landed there or
     * was put there (a hero placed without an arrival door, a walker on flat ground).
     * Rising and falling objects are left to the tick's vertical step, which lands them. */
    if (s->contact != 0 && s->pose.pos[1] == s->floorHeight && !(s->flags & (STRAT_F_RISING | STRAT_F_FALLING)))
        s->flags2 |= STRAT_F2_STOOD;
}

void COLL_UpdateFloor(Strat *s, const ModelSet *set, const LevelMap *map)
{
    CollPlatforms platforms;
    COLL_GatherPlatforms(&platforms, s);
    COLL_UpdateFloorAmong(s, set, map, &platforms);
}
