/*
 * collfloor.cpp -- the floor and ceiling searches over the level's map pieces.
 *
 * Every search walks every piece; the x and z window of 2175 (half a piece and 127)
 * rejects all but the neighbours before a point is turned into a piece's frame. A hint
 * (the polygon found last time at the same point) is tried first: a standing object on
 * a piece without a second polygon group needs nothing more.
 */
#include "source/csource/world/collision.h"

#include "formats/levelmap.h"
#include "formats/modelset.h"

const SetModel *COLL_PieceModel(const ModelSet *set, const LevelMap *map, int piece)
{
    if (!set || !map || !map->pieces || !map->pieceModels || piece < 0 || piece >= map->pieceCount)
        return NULL;
    vx_uint32 model = map->pieceModels[piece];
    if (!set->models || model >= set->modelCount)
        return NULL;
    const SetModel *m = &set->models[model];
    if (!m->polys && m->floorCount + m->wallCount != 0)
        return NULL;
    return m;
}

const CollisionPoly *COLL_FloorPoly(const ModelSet *set, const LevelMap *map, int piece, int poly)
{
    const SetModel *m = COLL_PieceModel(set, map, piece);
    if (!m || poly < 0 || poly >= m->floorCount)
        return NULL;
    return &m->polys[poly];
}

const CollisionPoly *COLL_AnyPoly(const ModelSet *set, const LevelMap *map, int piece, int poly)
{
    const SetModel *m = COLL_PieceModel(set, map, piece);
    if (!m || poly < 0 || poly >= m->floorCount + m->wallCount)
        return NULL;
    return &m->polys[poly];
}

vx_int32 COLL_EdgeValue(const CollisionPoly *poly, int k, vx_int32 lx, vx_int32 lz)
{
    const CollisionEdge *e = &poly->edge[k];
    return ((lx * e->a - lz * e->b) >> 12) + e->d;
}

int COLL_EdgeCount(const CollisionPoly *poly)
{
    return (poly->flags & COLL_POLY_QUAD) ? 4 : 3;
}

int COLL_InsideFloor(const CollisionPoly *poly, vx_int32 lx, vx_int32 lz)
{
    for (int k = 0; k < COLL_EdgeCount(poly); k++)
        if (COLL_EdgeValue(poly, k, lx, lz) < 0)
            return 0;
    return 1;
}

int COLL_InsidePlatformCeiling(const CollisionPoly *poly, vx_int32 lx, vx_int32 lz)
{
    for (int k = 0; k < COLL_EdgeCount(poly); k++)
        if (COLL_EdgeValue(poly, k, lx, lz) > 0)
            return 0;
    return 1;
}

int COLL_InsideMapCeiling(const CollisionPoly *poly, vx_int32 lx, vx_int32 lz)
{
    for (int k = 0; k < COLL_EdgeCount(poly); k++)
        if (COLL_EdgeValue(poly, k, lx, lz) >= 0)
            return 0;
    return 1;
}

vx_int32 COLL_PolyHeight(const CollisionPoly *poly, vx_int32 baseY, vx_int32 lx, vx_int32 lz)
{
    vx_int32 h = baseY + poly->height;
    if (poly->flags & COLL_POLY_SLOPED)
        h += (lx * poly->slopeX + lz * poly->slopeZ) >> 8;
    return h;
}

static int inWindow(const MapPiece *piece, const MATH_PosBlock *point)
{
    vx_int32 dx = point->pos[0] - piece->x, dz = point->pos[2] - piece->z;
    return dx <= COLL_PIECE_WINDOW && dx >= -COLL_PIECE_WINDOW && dz <= COLL_PIECE_WINDOW &&
           dz >= -COLL_PIECE_WINDOW;
}

static void toLocal(const MapPiece *piece, const MATH_PosBlock *point, vx_int32 *lx, vx_int32 *lz)
{
    MATH_ToPieceLocal(point->pos[0] - piece->x, point->pos[2] - piece->z, piece->angle[1], lx, lz);
}

static void take(CollHitPart *part, int piece, int poly, const CollisionPoly *p, vx_int32 height)
{
    part->piece = (vx_int16)piece;
    part->poly = (vx_uint16)poly;
    part->type = p->type;
    part->height = height;
}

static void clearPart(CollHitPart *part)
{
    part->piece = -1;
    part->poly = 0;
    part->type = 0;
    part->insideHinted = 0;
    part->height = 0;
}

void COLL_FindFloorPoly(CollHit *hit, const MATH_PosBlock *point, const ModelSet *set, const LevelMap *map,
                        const CollHint *hint)
{
    CollHitPart *floor = &hit->floor;
    clearPart(floor);

    int validHint = 0, hintedKeep = 0;
    if (hint) {
        const CollisionPoly *poly = COLL_FloorPoly(set, map, hint->floorPiece, hint->floorPoly);
        if (poly) {
            validHint = 1;
            hintedKeep = poly->type == COLL_TYPE_KEEP;
            const MapPiece *piece = &map->pieces[hint->floorPiece];
            if (inWindow(piece, point)) {
                vx_int32 lx, lz;
                toLocal(piece, point, &lx, &lz);
                if (COLL_InsideFloor(poly, lx, lz)) {
                    take(floor, hint->floorPiece, hint->floorPoly, poly, COLL_PolyHeight(poly, piece->y, lx, lz));
                    floor->insideHinted = 1;
                    if (COLL_PieceModel(set, map, hint->floorPiece)->wallCount == 0)
                        return;
                }
            }
        }
    }

    if (!set || !map)
        return;
    const vx_int32 reach = point->pos[1] + COLL_FLOOR_REACH;
    int found = floor->piece != -1;
    for (int p = 0; p < map->pieceCount; p++) {
        const SetModel *model = COLL_PieceModel(set, map, p);
        const MapPiece *piece = &map->pieces[p];
        if (!model || !inWindow(piece, point))
            continue;
        vx_int32 lx, lz;
        toLocal(piece, point, &lx, &lz);
        for (int i = 0; i < model->floorCount; i++) {
            const CollisionPoly *poly = &model->polys[i];
            if (poly->flags & COLL_POLY_CEILING)
                continue;
            if (poly->type == COLL_TYPE_KEEP && validHint && !hintedKeep)
                continue;
            if (!COLL_InsideFloor(poly, lx, lz))
                continue;
            vx_int32 t = COLL_PolyHeight(poly, piece->y, lx, lz), u = floor->height;
            int better = !found || (u > reach ? t < u : (t > u && t <= reach));
            if (better) {
                take(floor, p, i, poly, t);
                found = 1;
            }
        }
    }
}

void COLL_FindCeilingPoly(CollHit *hit, const MATH_PosBlock *point, const ModelSet *set, const LevelMap *map,
                          const CollHint *hint)
{
    CollHitPart *ceiling = &hit->ceiling;
    clearPart(ceiling);

    if (hint) {
        const CollisionPoly *poly = COLL_AnyPoly(set, map, hint->ceilingPiece, hint->ceilingPoly);
        if (poly) {
            const MapPiece *piece = &map->pieces[hint->ceilingPiece];
            if (inWindow(piece, point)) {
                vx_int32 lx, lz;
                toLocal(piece, point, &lx, &lz);
                if (COLL_InsideMapCeiling(poly, lx, lz))
                    ceiling->insideHinted = 1;
            }
        }
    }

    if (!set || !map)
        return;
    const vx_int32 v = point->pos[1];
    int found = 0;
    for (int p = 0; p < map->pieceCount; p++) {
        const SetModel *model = COLL_PieceModel(set, map, p);
        const MapPiece *piece = &map->pieces[p];
        if (!model || !inWindow(piece, point))
            continue;
        vx_int32 lx, lz;
        toLocal(piece, point, &lx, &lz);
        for (int i = model->floorCount; i < model->floorCount + model->wallCount; i++) {
            const CollisionPoly *poly = &model->polys[i];
            if (!(poly->flags & COLL_POLY_CEILING) || !COLL_InsideMapCeiling(poly, lx, lz))
                continue;
            vx_int32 t = COLL_PolyHeight(poly, piece->y, lx, lz), u = ceiling->height;
            int better = !found || (u > v ? (t > v && t < u) : t > u);
            if (better) {
                take(ceiling, p, i, poly, t);
                found = 1;
            }
        }
    }
}
