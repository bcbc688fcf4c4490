/*
 * collwall.cpp -- the wall pass of a game object.
 *
 * Each collision point is placed in the world at the height of the object's position
 * and its floor found. A point that left its floor across a wall edge (every edge on
 * level style 1) is pushed back inside; a point on a floor more than a step above the
 * feet slides down a slope, is pushed back into the floor it came from, or is pushed
 * off the high one, where a special edge within reach makes a ledge. Then a ceiling too
 * low and a platform's side push it. Every push moves the whole object. Last, the
 * floor, ceiling and platform at the object's centre settle what it stands on, hangs
 * from or is stuck against.
 */
#include "source/csource/world/collision.h"

#include "source/csource/world/collision_internal.h"
#include "source/csource/world/stratfields.h"

#define STEP_LOW 256           /* the step an object climbs */
#define STEP_HIGH 512          /* on floors of types 13 and 14 */
#define PLATFORM_MARGIN 256    /* a platform floor higher than this above the feet is a side */
#define LEDGE_REACH 1023       /* a special edge this close above the feet is a ledge */
#define HEAD_ROOM 1024         /* an object stands this far below a ceiling */
#define BLOCK_CLIMB 32         /* a pushed block does not climb onto a platform above this */

/* Collision flags. */
#define CF_POINT(h) (1u << (h))
#define CF_CEILING 0x100u
#define CF_LEDGE 0x200u
#define CF_SLOPED_SEVEN 0x400u
#define CF_SPECIAL 0x800u
#define CF_UNDER_PLATFORM 0x1000u
#define CF_STUCK 0x201u

/* On-what bits of a wall pass, and its two stuck values. */
#define ON_MAP 1
#define ON_PLATFORM 2
#define ON_WALL 4
#define ON_PLATFORM_SIDE 8
#define ON_STUCK_WALL 5
#define ON_STUCK_PLATFORM 10

typedef struct WallPass {
    Strat *s;
    const ModelSet *set;
    const LevelMap *map;
    int style;
    const CollPlatforms *platforms; /* the platforms the pass's searches look at */
} WallPass;

/* Moves the object and the point by a world displacement. */
static void moveBy(WallPass *w, MATH_PosBlock *p, vx_int32 wx, vx_int32 wz)
{
    w->s->pose.pos[0] += wx;
    w->s->pose.pos[2] += wz;
    p->pos[0] += wx;
    p->pos[2] += wz;
}

/* A local push of a frame turned by yaw, applied when it moves anything; 1 then. */
static int applyLocal(WallPass *w, MATH_PosBlock *p, const CollPush *push, vx_int32 yaw)
{
    vx_int32 wx, wz;
    MATH_FromPieceLocal(push->lx, push->lz, yaw, &wx, &wz);
    if (wx == 0 && wz == 0)
        return 0;
    moveBy(w, p, wx, wz);
    return 1;
}

/* Back into a polygon the point left, from its local point (lx, lz): the scan takes wall
 * edges (every edge with allEdges) whose value is at most 0 (at least 0 for a ceiling).
 * The first pushes the point inside by a quarter of its overshoot and the scan restarts
 * without it; every further one moves the point to the corner, on both lines and inside
 * by a quarter of this edge's overshoot. Each sets the wall angle; a special edge sets
 * 0x800. Returns the local displacement. */
static CollPush pushBack(WallPass *w, const CollisionPoly *poly, vx_int32 yaw, vx_int32 lx, vx_int32 lz, int allEdges,
                         int ceiling)
{
    vx_int32 cx = lx, cz = lz;
    int first = -1;
    const int n = COLL_EdgeCount(poly);
    for (int k = 0; k < n; k++) {
        if (k == first || (!allEdges && !(poly->edgeBits & COLL_EDGE_WALL(k))))
            continue;
        const vx_int32 v = COLL_EdgeValue(poly, k, cx, cz);
        if (ceiling ? v < 0 : v > 0)
            continue;
        const CollisionEdge *e = &poly->edge[k];
        if (poly->edgeBits & COLL_EDGE_SPECIAL(k))
            w->s->collFlags |= CF_SPECIAL;
        w->s->wallAngle = COLL_WallAngle(yaw, e->a, e->b, 0);
        if (first == -1) {
            CollPush push = {0, 0};
            COLL_AddPush(&push, e, ceiling ? v + v / 4 : v + (v >> 2));
            cx += push.lx;
            cz += push.lz;
            first = k;
            k = -1; /* again from the first edge, without this one */
            continue;
        }
        const CollisionEdge *f = &poly->edge[first];
        const vx_int32 q = v >> 2;
        vx_int32 det = f->a * e->b - f->b * e->a;
        if ((vx_uint32)det >= 4096) {
            det >>= 12;
            cx = (f->b * (e->d + q) - e->b * (f->d + q)) / det;
            cz = (f->a * (e->d + q) - e->a * (f->d + q)) / det;
        }
    }
    CollPush out = {cx - lx, cz - lz};
    return out;
}

/* The floor under a point with its hint, and the step it allows. */
static vx_int32 findFloor(WallPass *w, CollHit *hit, const MATH_PosBlock *p, const CollHint *hint)
{
    COLL_FindFloorPoly(hit, p, w->set, w->map, hint);
    if (hit->floor.piece != -1 && (hit->floor.type == COLL_TYPE_STEP_HIGH_A || hit->floor.type == COLL_TYPE_STEP_HIGH_B))
        return STEP_HIGH;
    return STEP_LOW;
}

/* A point on a floor too high: slide down its slope, back into the previous floor, or
 * off the high one. */
static void tooHigh(WallPass *w, int h, MATH_PosBlock *p, CollHit *hit, const CollHint *hint, vx_int32 step)
{
    Strat *s = w->s;
    const vx_int32 y = s->pose.pos[1];
    const vx_int32 F = hit->floor.height;
    const CollisionPoly *found = COLL_FloorPoly(w->set, w->map, hit->floor.piece, hit->floor.poly);
    const MapPiece *piece = &w->map->pieces[hit->floor.piece];
    const vx_int32 yaw = piece->angle[1];
    const int seven = found->type == COLL_TYPE_BLOCKS_FIRST;

    /* 1. Down the slope. */
    if (found->flags & COLL_POLY_SLOPED) {
        const vx_int32 sx = found->slopeX * 4, sz = found->slopeZ * 4;
        const vx_int32 sv[3] = {sx, 0, sz};
        vx_int32 sq[3];
        MATH_SquareVector(sv, sq);
        const vx_int32 R = sq[0] + sq[2];
        if (R > 0) {
            vx_int32 e = y + step - F;
            e += e >> 8;
            s->wallAngle = COLL_WallAngle(yaw, sx, sz, 0);
            const CollPush slide = {sx * e / R, sz * e / R};
            vx_int32 lx, lz;
            COLL_PieceLocal(piece, p, &lx, &lz);
            if (COLL_InsideFloor(found, lx + slide.lx, lz + slide.lz) || (h == 0 && seven)) {
                applyLocal(w, p, &slide, yaw);
                if (h == 0 && seven)
                    s->collFlags |= CF_SLOPED_SEVEN;
                return;
            }
            if (sx != 0 && sz != 0)
                COLL_ApplyPush(&slide, yaw, p, NULL);
        }
        if (h == 0 && seven) {
            s->collFlags |= CF_SLOPED_SEVEN;
            return;
        }
    }

    /* 2. Back into the floor it came from, through its wall edges. */
    const CollisionPoly *prev = COLL_FloorPoly(w->set, w->map, hint->floorPiece, hint->floorPoly);
    if (prev && !hit->floor.insideHinted && s->floorAttr != COLL_TYPE_BLOCKS_FIRST &&
        (prev->edgeBits & COLL_EDGE_SPECIAL_1_AND_3) != COLL_EDGE_SPECIAL_1_AND_3) {
        const MapPiece *prevPiece = &w->map->pieces[hint->floorPiece];
        vx_int32 lx, lz;
        COLL_PieceLocal(prevPiece, p, &lx, &lz);
        const CollPush back = pushBack(w, prev, prevPiece->angle[1], lx, lz, 0, 0);
        if (applyLocal(w, p, &back, prevPiece->angle[1])) {
            hit->floor.piece = hint->floorPiece;
            hit->floor.poly = hint->floorPoly;
            return;
        }
    }

    /* 3. Off the high floor through every edge but the plain wall edges. */
    vx_int32 lx, lz;
    COLL_PieceLocal(piece, p, &lx, &lz);
    CollPush push = {0, 0};
    int pushing = 0;
    for (int k = 0; k < COLL_EdgeCount(found); k++) {
        const int special = (found->edgeBits & COLL_EDGE_SPECIAL(k)) != 0;
        if ((found->edgeBits & COLL_EDGE_WALL(k)) && !special)
            continue;
        const vx_int32 v = COLL_EdgeValue(found, k, lx, lz);
        if (v > 0)
            continue;
        if (special && F - y <= LEDGE_REACH) {
            if (!(found->flags & COLL_POLY_SLOPED))
                s->collFlags |= CF_LEDGE;
            s->wallAngle = COLL_WallAngle(yaw, found->edge[k].a, found->edge[k].b, 1);
            s->ledgeHeight = F;
        }
        COLL_AddPush(&push, &found->edge[k], v + (v >> 4));
        pushing++;
    }
    if (pushing != 1)
        s->collFlags &= ~CF_LEDGE;
    applyLocal(w, p, &push, yaw);
    if (!(s->collFlags & CF_LEDGE))
        findFloor(w, hit, p, hint);
}

/* A ceiling at the point. */
static void ceilingAt(WallPass *w, int h, MATH_PosBlock *p, CollHit *hit, const CollHint *hint, vx_int32 step)
{
    Strat *s = w->s;
    const vx_int32 y = s->pose.pos[1];
    COLL_FindCeilingPoly(hit, p, w->set, w->map, hint);
    const CollisionPoly *prev = COLL_AnyPoly(w->set, w->map, hint->ceilingPiece, hint->ceilingPoly);
    const MapPiece *prevPiece = prev ? &w->map->pieces[hint->ceilingPiece] : NULL;

    if (hit->floor.piece == -1 && w->style == 1 && prev) {
        vx_int32 lx, lz;
        COLL_PieceLocal(prevPiece, p, &lx, &lz);
        const CollPush back = pushBack(w, prev, prevPiece->angle[1], lx, lz, 1, 1);
        if (applyLocal(w, p, &back, prevPiece->angle[1])) {
            s->collFlags |= CF_POINT(h);
            s->contact |= ON_WALL;
            hit->ceiling.piece = hint->ceilingPiece;
            hit->ceiling.poly = hint->ceilingPoly;
        }
        return;
    }

    const vx_int32 C = hit->ceiling.height;
    if (hit->ceiling.piece == -1 || !(C < y + HEAD_ROOM) || (hit->floor.piece != -1 && !(C > hit->floor.height + step)))
        return;
    s->collFlags |= CF_POINT(h);
    s->contact |= ON_WALL;
    const CollisionPoly *found = COLL_AnyPoly(w->set, w->map, hit->ceiling.piece, hit->ceiling.poly);
    const MapPiece *piece = &w->map->pieces[hit->ceiling.piece];

    if (found->flags & COLL_POLY_SLOPED) {
        const vx_int32 sx = found->slopeX * 16, sz = found->slopeZ * 16;
        const vx_int32 sv[3] = {sx, 0, sz};
        vx_int32 sq[3];
        MATH_SquareVector(sv, sq);
        const vx_int32 R = sq[0] + sq[2];
        if (R > 0) {
            vx_int32 e = y - C + HEAD_ROOM;
            e += e >> 8;
            const CollPush slide = {sx * e / R, sz * e / R};
            vx_int32 lx, lz;
            COLL_PieceLocal(piece, p, &lx, &lz);
            if (COLL_InsidePlatformCeiling(found, lx + slide.lx, lz + slide.lz)) {
                applyLocal(w, p, &slide, piece->angle[1]);
                return;
            }
            if (sx != 0 && sz != 0)
                COLL_ApplyPush(&slide, piece->angle[1], p, NULL);
        }
    }

    int moved = 0;
    if (prev && !hit->ceiling.insideHinted) {
        vx_int32 lx, lz;
        COLL_PieceLocal(prevPiece, p, &lx, &lz);
        CollPush push = {0, 0};
        for (int k = 0; k < COLL_EdgeCount(prev); k++) {
            if (!(prev->edgeBits & COLL_EDGE_WALL(k)))
                continue;
            const vx_int32 v = COLL_EdgeValue(prev, k, lx, lz);
            if (v < 0)
                continue;
            s->wallAngle = COLL_WallAngle(prevPiece->angle[1], prev->edge[k].a, prev->edge[k].b, 1);
            COLL_AddPush(&push, &prev->edge[k], v + (v >> 2));
        }
        moved = applyLocal(w, p, &push, prevPiece->angle[1]);
        if (moved)
            COLL_FindCeilingPoly(hit, p, w->set, w->map, hint);
    }
    if (!moved) {
        vx_int32 lx, lz;
        COLL_PieceLocal(piece, p, &lx, &lz);
        CollPush push = {0, 0};
        for (int k = 0; k < COLL_EdgeCount(found); k++) {
            if (!(found->edgeBits & (COLL_EDGE_SOLID(k) | COLL_EDGE_SPECIAL(k))))
                continue;
            const vx_int32 v = COLL_EdgeValue(found, k, lx, lz);
            if (v >= 0)
                COLL_AddPush(&push, &found->edge[k], v + (v >> 2));
        }
        if (applyLocal(w, p, &push, piece->angle[1]))
            COLL_FindCeilingPoly(hit, p, w->set, w->map, hint);
    }
}

int COLL_BlockMayMove(const Strat *block, const ModelSet *set, const LevelMap *map, vx_int32 wx, vx_int32 wz)
{
    const vx_int32 *pos = block->pose.pos;
    const vx_uint16 *rot = block->pose.angle;
    MATH_Matrix m;
    MATH_RotMatrixYXZ(rot, &m);
    const int count = block->collPointCount < STRAT_COLL_POINTS ? block->collPointCount : STRAT_COLL_POINTS;
    CollPlatforms platforms;
    COLL_GatherPlatforms(&platforms, block);
    for (int i = 0; i < count; i++) {
        vx_int32 offset[3];
        const vx_int16 point[3] = {block->collPoints[i].x, block->collPoints[i].y, block->collPoints[i].z};
        MATH_ApplyMatrixShort(&m, point, offset);
        MATH_PosBlock at = {{rot[0], rot[1], rot[2]}, {pos[0], pos[1], pos[2]}};
        for (int k = 0; k < 3; k++)
            at.pos[k] += (offset[k] * block->scale[k]) >> 12;
        at.pos[0] -= wx;
        at.pos[2] -= wz;
        CollHit hit;
        COLL_FindFloorPoly(&hit, &at, set, map, NULL);
        if (hit.floor.piece != -1 && (hit.floor.height > pos[1] || hit.floor.type != COLL_TYPE_BLOCK_SLIDE))
            return 0;
        COLL_FindPlatformAmong(&hit, &platforms, &at);
        if (hit.floor.piece != -1 && hit.floor.height > pos[1] + BLOCK_CLIMB)
            return 0;
    }
    return 1;
}

/* A platform at the point: its side pushes the object (or the object pushes it). */
static void platformAt(WallPass *w, int h, MATH_PosBlock *p, vx_uint8 entryOnWhat, int *stuck)
{
    Strat *s = w->s;
    const vx_int32 y = s->pose.pos[1];
    CollHit hit;
    COLL_FindPlatformAmong(&hit, w->platforms, p);
    if (h == 0 && (s->flags2 & STRAT_F2_HANGING) && hit.floor.piece != -1 &&
        hit.floor.piece == s->pushedIndex && (entryOnWhat & ON_PLATFORM_SIDE)) {
        *stuck = 1;
        return;
    }
    if (hit.floor.piece == -1 || !(hit.floor.height > y + PLATFORM_MARGIN))
        return;
    if (hit.ceiling.piece != -1 && hit.ceiling.type == COLL_TYPE_HANDLE && hit.floor.height >= y + HEAD_ROOM)
        return;

    Strat *platform = StratPool + hit.floor.piece;
    const SetModel *model = COLL_PlatformModel(platform);
    if (!model || hit.floor.poly >= model->floorCount + model->wallCount)
        return;
    s->collFlags |= CF_POINT(h);
    s->contact |= ON_PLATFORM_SIDE;
    platform->flags2 |= STRAT_F2_WALL_RIDER;

    const CollisionPoly *poly = &model->polys[hit.floor.poly];
    const vx_int32 yaw = platform->pose.angle[1];
    vx_int32 lx, lz;
    COLL_PlatformLocal(platform, p, &lx, &lz);
    CollPush push = {0, 0};
    int pushing = 0;
    for (int k = 0; k < COLL_EdgeCount(poly); k++) {
        if (!(poly->edgeBits & (COLL_EDGE_SOLID(k) | COLL_EDGE_SPECIAL(k))))
            continue;
        const vx_int32 v = COLL_EdgeValue(poly, k, lx, lz);
        if (v >= 0)
            continue;
        s->wallAngle = COLL_WallAngle(yaw, poly->edge[k].a, poly->edge[k].b, 1);
        s->ledgeHeight = hit.floor.height;
        COLL_AddPush(&push, &poly->edge[k], v + (v >> 4));
        pushing++;
    }
    /* The push in the world: scaled back up by the platform's scale and turned. */
    const CollPush scaled = {(push.lx * platform->scale[0]) >> 12, (push.lz * platform->scale[2]) >> 12};
    vx_int32 wx, wz;
    MATH_FromPieceLocal(scaled.lx, scaled.lz, yaw, &wx, &wz);

    if ((platform->flags & STRAT_F_PUSHABLE) && (s->flags & STRAT_F_PUSHING)) {
        s->collFlags |= CF_SPECIAL;
        if (COLL_BlockMayMove(platform, w->set, w->map, wx, wz)) {
            platform->pose.pos[0] -= wx;
            platform->pose.pos[2] -= wz;
        } else {
            moveBy(w, p, wx, wz);
        }
        return;
    }
    if (s->ledgeHeight - y < HEAD_ROOM && !(platform->flags2 & STRAT_F2_NO_HANG) && pushing == 1) {
        s->collFlags |= CF_LEDGE;
        s->pushedIndex = (vx_uint8)hit.floor.piece;
    }
    s->collFlags |= CF_SPECIAL;
    moveBy(w, p, wx, wz);
}

void COLL_ObjectVsWallsAmong(Strat *s, const ModelSet *set, const LevelMap *map, const CollPlatforms *platforms)
{
    WallPass w = {s, set, map, map ? map->style : 0, platforms};
    s->collFlags = 0;
    const vx_uint8 entryOnWhat = s->contact;
    const vx_uint16 turn[3] = {0, s->pose.angle[1], 0};
    MATH_Matrix m;
    MATH_RotMatrixYXZ(turn, &m);
    int stuck = 0;

    const int count = s->collPointCount < STRAT_COLL_POINTS ? s->collPointCount : STRAT_COLL_POINTS;
    for (int h = 0; h < count; h++) {
        CollHint *hint = &STRAT_POINT_HINT(s, h);
        vx_int32 offset[3];
        const vx_int16 point[3] = {s->collPoints[h].x, s->collPoints[h].y, s->collPoints[h].z};
        MATH_ApplyMatrixShort(&m, point, offset);
        const vx_int32 *pos = s->pose.pos;
        MATH_PosBlock p = {{0, turn[1], 0}, {pos[0] + offset[0], pos[1], pos[2] + offset[2]}};
        CollHit hit;
        const vx_int32 step = findFloor(&w, &hit, &p, hint);
        const vx_int32 y = pos[1];

        if (h == 0 && (s->flags2 & STRAT_F2_HANGING) && hit.floor.piece == hint->floorPiece &&
            (entryOnWhat & ON_WALL)) {
            stuck = 1;
        } else if (hit.floor.piece == -1) {
            const CollisionPoly *prev = COLL_FloorPoly(set, map, hint->floorPiece, hint->floorPoly);
            if (prev) {
                const MapPiece *piece = &map->pieces[hint->floorPiece];
                vx_int32 lx, lz;
                COLL_PieceLocal(piece, &p, &lx, &lz);
                const CollPush back = pushBack(&w, prev, piece->angle[1], lx, lz, w.style == 1, 0);
                if (applyLocal(&w, &p, &back, piece->angle[1])) {
                    s->collFlags |= CF_POINT(h);
                    s->contact |= ON_WALL;
                    hit.floor.piece = hint->floorPiece;
                    hit.floor.poly = hint->floorPoly;
                }
            }
        } else if (hit.floor.height > y + step ||
                   (h == 0 && hit.floor.height > y && hit.floor.type == COLL_TYPE_BLOCKS_FIRST)) {
            s->collFlags |= CF_POINT(h);
            s->contact |= ON_WALL;
            tooHigh(&w, h, &p, &hit, hint, step);
        }

        ceilingAt(&w, h, &p, &hit, hint, step);
        platformAt(&w, h, &p, entryOnWhat, &stuck);

        hint->floorPiece = hit.floor.piece;
        hint->floorPoly = hit.floor.poly;
        hint->ceilingPiece = hit.ceiling.piece;
        hint->ceilingPoly = hit.ceiling.poly;
    }

    /* The centre. */
    vx_int32 *pos = s->pose.pos;
    const MATH_PosBlock centre = {{s->pose.angle[0], s->pose.angle[1], s->pose.angle[2]}, {pos[0], pos[1], pos[2]}};
    CollHint *hint = &STRAT_CENTRE_HINT(s);
    CollHit mapHit, platformHit;
    COLL_FindFloorPoly(&mapHit, &centre, set, map, hint);
    COLL_FindCeilingPoly(&mapHit, &centre, set, map, hint);
    COLL_FindPlatformAmong(&platformHit, platforms, &centre);
    STRAT_CEILING_HEIGHT(s) = mapHit.ceiling.piece != -1 ? mapHit.ceiling.height : COLL_NO_CEILING_HEIGHT;
    if (hint->floorPiece != -2 && mapHit.floor.piece != -1 && mapHit.floor.height > pos[1] + HEAD_ROOM) {
        mapHit.floor.piece = hint->floorPiece;
        mapHit.floor.poly = hint->floorPoly;
        mapHit.floor.type = s->floorAttr;
        mapHit.floor.height = s->floorHeight;
    }
    hint->floorPiece = mapHit.floor.piece;
    hint->floorPoly = mapHit.floor.poly;
    hint->ceilingPiece = mapHit.ceiling.piece;
    hint->ceilingPoly = mapHit.ceiling.poly;

    /* Ceilings: a platform's overhead, a handle, a map ceiling too low. */
    s->floorAttr2 = 0;
    int hanging = 0;
    if (platformHit.ceiling.piece != -1 && platformHit.ceiling.height > pos[1] + PLATFORM_MARGIN) {
        s->collFlags |= CF_CEILING | CF_UNDER_PLATFORM;
        s->contact |= ON_PLATFORM_SIDE;
        (StratPool + platformHit.ceiling.piece)->flags2 |= STRAT_F2_WALL_RIDER;
        pos[1] = platformHit.ceiling.height - HEAD_ROOM;
        s->floorAttr2 = platformHit.ceiling.type;
        hanging = platformHit.ceiling.type == COLL_TYPE_HANDLE;
    }
    if (mapHit.ceiling.piece != -1) {
        const vx_int32 C = mapHit.ceiling.height;
        if (C - pos[1] > 512 && C - pos[1] < HEAD_ROOM) {
            s->collFlags |= CF_CEILING;
            s->contact |= ON_WALL;
            pos[1] = C - HEAD_ROOM;
        }
        if (w.style == 1 && C > pos[1] - HEAD_ROOM && C < pos[1] + HEAD_ROOM) {
            s->collFlags |= CF_CEILING;
            s->contact |= ON_WALL;
            pos[1] = C - HEAD_ROOM;
        }
    }

    /* Floor: the platform's or the map's. */
    const CollHitPart *P = &platformHit.floor, *M = &mapHit.floor;
    const CollHitPart *on;
    if (P->piece == -1 || P->height - 256 - pos[1] > 768)
        on = M->piece != -1 ? M : NULL;
    else if (M->piece == -1 || P->height >= M->height || M->height - 256 > pos[1])
        on = P;
    else
        on = M;
    if (!on) {
        s->floorAttr = 0;
        s->floorHeight = COLL_NO_GROUND_HEIGHT;
    } else {
        s->contact |= on == P ? ON_PLATFORM : ON_MAP;
        s->standingOn = (vx_uint8)(on->piece & 0xff);
        s->standingOnPolygon = on->poly;
        s->floorAttr = on->type;
        s->floorHeight = on->height;
        if (on == P) {
            hint->floorPiece = -1;
            hint->floorPoly = 0;
        }
    }

    if (hanging) {
        s->contact |= ON_PLATFORM;
        s->standingOn = (vx_uint8)(platformHit.ceiling.piece & 0xff);
        s->standingOnPolygon = platformHit.ceiling.poly;
    }

    if (stuck && s->collFlags == 0) {
        if (entryOnWhat & ON_WALL) {
            s->contact = ON_STUCK_WALL;
            s->standingOn = (vx_uint8)(STRAT_POINT_HINT(s, 0).floorPiece & 0xff);
            s->standingOnPolygon = STRAT_POINT_HINT(s, 0).floorPoly;
        } else {
            s->contact = ON_STUCK_PLATFORM;
            s->standingOn = s->pushedIndex;
            s->standingOnPolygon = 0;
        }
        s->collFlags = CF_STUCK;
    }
}

void COLL_ObjectVsWalls(Strat *s, const ModelSet *set, const LevelMap *map)
{
    CollPlatforms platforms;
    COLL_GatherPlatforms(&platforms, s);
    COLL_ObjectVsWallsAmong(s, set, map, &platforms);
}

void COLL_MoveObject(Strat *s, const ModelSet *set, const LevelMap *map)
{
    COLL_ObjectVsWalls(s, set, map);
}

void COLL_UpdateFloorAndMove(Strat *s, const ModelSet *set, const LevelMap *map)
{
    /* The floor pass changes only the object itself, which no search of its own takes. */
    CollPlatforms platforms;
    COLL_GatherPlatforms(&platforms, s);
    COLL_UpdateFloorAmong(s, set, map, &platforms);
    COLL_ObjectVsWallsAmong(s, set, map, &platforms);
}
