/*
 * collcamera.cpp -- the legacy camera kept out of walls: its six points against the
 * camera model set and the camera's copy of the map, and the floor under it.
 *
 * The camera's block sits 512 below its eye. A point that leaves its floor across a
 * wall edge is pushed back inside by a 256th of its overshoot; a point on a floor more
 * than 256 above the block is pushed off it, or back into the floor it came from.
 */
#include "source/csource/world/collision.h"

#include "source/csource/world/camera.h"
#include "source/csource/world/collision_internal.h"

/* ---- the legacy camera ---- */

#define CAMERA_COLL_DROP 512    /* the camera's block sits this far below its eye */
#define CAMERA_COLL_STEP 256    /* floors more than this above the block are walls */

static const vx_int16 kCameraPoints[6][3] = {{384, 0, 192},  {-384, 0, 192},  {0, 0, 192},
                                             {256, 0, -128}, {-256, 0, -128}, {0, 0, -128}};

static MATH_PosBlock cameraBlock(void)
{
    MATH_PosBlock b = {{CameraState.pitch, CameraState.yaw, CameraState.roll},
                       {CameraState.x, CameraState.y - CAMERA_COLL_DROP, CameraState.z}};
    return b;
}

/* Floor and ceiling at the centre with the camera's own hint; x and z back into the
 * pose; the floor height or 0. */
static vx_int32 cameraCentre(const ModelSet *set, const LevelMap *map, const MATH_PosBlock *centre)
{
    CollHint *hint = &CameraRig.probeCache[0];
    CollHit hit;
    COLL_FindFloorPoly(&hit, centre, set, map, hint);
    COLL_FindCeilingPoly(&hit, centre, set, map, hint);
    hint->floorPiece = hit.floor.piece;
    hint->floorPoly = hit.floor.poly;
    hint->ceilingPiece = hit.ceiling.piece;
    hint->ceilingPoly = hit.ceiling.poly;
    CameraState.x = centre->pos[0];
    CameraState.z = centre->pos[2];
    return hit.floor.piece != -1 ? hit.floor.height : 0;
}

vx_int32 COLL_CameraVsWalls(const ModelSet *set, const LevelMap *map, vx_uint32 *mask)
{
    MATH_PosBlock centre = cameraBlock();
    const vx_uint16 turn[3] = {0, CameraState.yaw, 0};
    MATH_Matrix m;
    MATH_RotMatrixXYZ(turn, &m);
    vx_uint32 out = 0;

    for (int e = 0; e < 6; e++) {
        CollHint *hint = &CameraRig.probeCache[1 + e];
        vx_int32 offset[3];
        MATH_ApplyMatrixShort(&m, kCameraPoints[e], offset);
        MATH_PosBlock p = centre;
        p.pos[0] += offset[0];
        p.pos[2] += offset[2];

        CollHit hit;
        COLL_FindFloorPoly(&hit, &p, set, map, hint);
        const CollisionPoly *prev = COLL_FloorPoly(set, map, hint->floorPiece, hint->floorPoly);
        const MapPiece *prevPiece = prev ? &map->pieces[hint->floorPiece] : NULL;

        if (hit.floor.piece == -1 && prev) {
            /* Left the floor across a wall edge: back inside by a 256th. */
            vx_int32 lx, lz;
            COLL_PieceLocal(prevPiece, &p, &lx, &lz);
            CollPush push = {0, 0};
            for (int k = 0; k < COLL_EdgeCount(prev); k++) {
                if (!(prev->edgeBits & COLL_EDGE_WALL(k)))
                    continue;
                vx_int32 v = COLL_EdgeValue(prev, k, lx, lz);
                if (v < 0) {
                    out |= 1u << e;
                    COLL_AddPush(&push, &prev->edge[k], v + (v >> 8));
                }
            }
            COLL_ApplyPush(&push, prevPiece->angle[1], &centre, &p);
            hit.floor.piece = hint->floorPiece;
            hit.floor.poly = hint->floorPoly;
        } else if (hit.floor.piece != -1 && hit.floor.height > centre.pos[1] + CAMERA_COLL_STEP) {
            out |= 1u << e;
            const CollisionPoly *found = COLL_FloorPoly(set, map, hit.floor.piece, hit.floor.poly);
            const MapPiece *foundPiece = &map->pieces[hit.floor.piece];
            vx_int32 lx, lz;
            COLL_PieceLocal(foundPiece, &p, &lx, &lz);
            if (!prev || hit.floor.insideHinted) {
                /* Out of the too-high floor through its solid and special edges. */
                CollPush push = {0, 0};
                for (int k = 0; k < COLL_EdgeCount(found); k++) {
                    if (!(found->edgeBits & (COLL_EDGE_SOLID(k) | COLL_EDGE_SPECIAL(k))))
                        continue;
                    vx_int32 v = COLL_EdgeValue(found, k, lx, lz);
                    if (v <= 0)
                        COLL_AddPush(&push, &found->edge[k], v + (v >> 6));
                }
                COLL_ApplyPush(&push, foundPiece->angle[1], &centre, &p);
                COLL_FindFloorPoly(&hit, &p, set, map, hint);
            } else {
                /* One wall edge of the too-high floor at a time, kept when it clears it. */
                int helped = 0;
                const CollHit before = hit;
                for (int k = 0; k < COLL_EdgeCount(found) && !helped; k++) {
                    if (!(found->edgeBits & COLL_EDGE_WALL(k)))
                        continue;
                    vx_int32 v = COLL_EdgeValue(found, k, lx, lz);
                    if (v > 0)
                        continue;
                    const MATH_PosBlock keepCentre = centre, keepP = p;
                    CollPush push = {0, 0};
                    COLL_AddPush(&push, &found->edge[k], v + (v >> 6));
                    COLL_ApplyPush(&push, foundPiece->angle[1], &centre, &p);
                    COLL_FindFloorPoly(&hit, &p, set, map, hint);
                    if (hit.floor.piece == -1 || hit.floor.height <= centre.pos[1] + CAMERA_COLL_STEP) {
                        helped = 1;
                    } else {
                        centre = keepCentre;
                        p = keepP;
                        hit = before;
                    }
                }
                if (!helped) {
                    /* Back into the previous floor through every edge it is outside of. */
                    vx_int32 plx, plz;
                    COLL_PieceLocal(prevPiece, &p, &plx, &plz);
                    CollPush push = {0, 0};
                    for (int k = 0; k < COLL_EdgeCount(prev); k++) {
                        vx_int32 v = COLL_EdgeValue(prev, k, plx, plz);
                        if (v <= 0)
                            COLL_AddPush(&push, &prev->edge[k], v + (v >> 2));
                    }
                    COLL_ApplyPush(&push, prevPiece->angle[1], &centre, &p);
                    COLL_FindFloorPoly(&hit, &p, set, map, hint);
                }
            }
        }
        hint->floorPiece = hit.floor.piece;
        hint->floorPoly = hit.floor.poly;
    }

    if (mask)
        *mask = out;
    return cameraCentre(set, map, &centre);
}

vx_int32 COLL_CameraFloor(const ModelSet *set, const LevelMap *map, vx_uint32 *mask)
{
    const MATH_PosBlock centre = cameraBlock();
    vx_int32 height = cameraCentre(set, map, &centre);
    if (mask)
        *mask = 0;
    for (int e = 1; e < CAMERA_PROBES; e++)
        CameraRig.probeCache[e].floorPiece = -1;
    return height;
}
