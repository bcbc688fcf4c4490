/*
 * collision_builder.h -- hand-built collision geometry for the collision and camera
 * tests: polygons from half-planes and rectangles, models holding two polygon groups,
 * and a level of pieces placing them, wired into the ModelSet and LevelMap records the
 * game reads.
 *
 * Edges follow the data's rule: a point (lx, lz) of a piece gives edge {a, b, d} the
 * value ((lx a - lz b) >> 12) + d. A half-plane nx lx + nz lz + c >= 0 (n in 4096ths)
 * is the edge {nx, -nz, c}; floors contain points with every value at least 0, map
 * ceilings (built with the half-planes reversed) points with every value below 0.
 */
#pragma once

#include <deque>
#include <vector>

#include "formats/levelmap.h"
#include "formats/modelset.h"
#include "source/csource/world/collision.h"

namespace collbuild {

/* The half-plane nx lx + nz lz + c >= 0. */
inline CollisionEdge HalfPlane(int nx, int nz, int c)
{
    return CollisionEdge{(vx_int16)nx, (vx_int16)-nz, c};
}

/* Edge order of a rectangle: 0 the low-x side, 1 the high-x side, 2 low z, 3 high z. */
enum { SIDE_LOW_X, SIDE_HIGH_X, SIDE_LOW_Z, SIDE_HIGH_Z };

struct PolySpec {
    int type = 0;
    vx_uint16 edgeBits = 0;
    vx_int32 height = 0;
    vx_int16 slopeX = 0, slopeZ = 0;
};

/* A floor over x0 <= lx <= x1, z0 <= lz <= z1. */
inline CollisionPoly FloorRect(int x0, int x1, int z0, int z1, const PolySpec &s = PolySpec())
{
    CollisionPoly p = {};
    p.flags = COLL_POLY_QUAD | ((s.slopeX || s.slopeZ) ? COLL_POLY_SLOPED : 0);
    p.type = (vx_uint8)s.type;
    p.edgeBits = s.edgeBits;
    p.edge[SIDE_LOW_X] = HalfPlane(4096, 0, -x0);
    p.edge[SIDE_HIGH_X] = HalfPlane(-4096, 0, x1);
    p.edge[SIDE_LOW_Z] = HalfPlane(0, 4096, -z0);
    p.edge[SIDE_HIGH_Z] = HalfPlane(0, -4096, z1);
    p.slopeX = s.slopeX;
    p.slopeZ = s.slopeZ;
    p.height = s.height;
    return p;
}

/* A map ceiling over x0 < lx < x1, z0 < lz < z1 (edge values below 0 inside). */
inline CollisionPoly CeilingRect(int x0, int x1, int z0, int z1, const PolySpec &s = PolySpec())
{
    CollisionPoly p = FloorRect(x0, x1, z0, z1, s);
    p.flags |= COLL_POLY_CEILING;
    for (auto &e : p.edge) {
        e.a = (vx_int16)-e.a;
        e.b = (vx_int16)-e.b;
        e.d = -e.d;
    }
    return p;
}

/* A floor triangle from three half-planes. */
inline CollisionPoly FloorTriangle(CollisionEdge e0, CollisionEdge e1, CollisionEdge e2, const PolySpec &s = PolySpec())
{
    CollisionPoly p = {};
    p.flags = (s.slopeX || s.slopeZ) ? COLL_POLY_SLOPED : 0;
    p.type = (vx_uint8)s.type;
    p.edgeBits = s.edgeBits;
    p.edge[0] = e0;
    p.edge[1] = e1;
    p.edge[2] = e2;
    p.slopeX = s.slopeX;
    p.slopeZ = s.slopeZ;
    p.height = s.height;
    return p;
}

/* Edge bits of every side of a rectangle at once. */
inline vx_uint16 AllWalls() { return 0xF00; }
inline vx_uint16 AllSolid() { return 0x00F; }

/* Models and pieces, wired into a ModelSet and a LevelMap once Finish is called (and
 * again after any change). */
struct Level {
    struct Model {
        std::vector<CollisionPoly> floors, walls;
        vx_uint32 radius = 0;
    };
    std::deque<Model> models;
    std::vector<std::vector<CollisionPoly>> polys;
    std::vector<SetModel> setModels;
    std::vector<MapPiece> pieces;
    std::vector<vx_uint16> pieceModels;
    ModelSet set = {};
    LevelMap map = {};

    int AddModel(std::vector<CollisionPoly> floors, std::vector<CollisionPoly> walls = {})
    {
        models.push_back(Model{std::move(floors), std::move(walls), 0});
        return (int)models.size() - 1;
    }
    int AddPiece(int model, vx_int32 x, vx_int32 y, vx_int32 z, vx_uint16 yaw = 0)
    {
        MapPiece p = {};
        p.angle[1] = yaw;
        p.x = x;
        p.y = y;
        p.z = z;
        pieces.push_back(p);
        pieceModels.push_back((vx_uint16)model);
        return (int)pieces.size() - 1;
    }
    LevelMap *Finish(int style = 3)
    {
        polys.clear();
        setModels.assign(models.size(), SetModel{});
        for (size_t i = 0; i < models.size(); i++) {
            std::vector<CollisionPoly> all = models[i].floors;
            all.insert(all.end(), models[i].walls.begin(), models[i].walls.end());
            polys.push_back(all);
        }
        for (size_t i = 0; i < models.size(); i++) {
            SetModel &m = setModels[i];
            m.radius = models[i].radius;
            m.floorCount = (vx_uint16)models[i].floors.size();
            m.wallCount = (vx_uint16)models[i].walls.size();
            m.polys = polys[i].empty() ? nullptr : polys[i].data();
        }
        set = ModelSet{};
        set.modelCount = (vx_uint16)setModels.size();
        set.flags = MODEL_SET_COLLISION;
        set.models = setModels.data();
        map = LevelMap{};
        map.pieceCount = (vx_uint16)pieces.size();
        map.pieces = pieces.data();
        map.pieceModels = pieceModels.data();
        map.style = (vx_uint16)style;
        return &map;
    }
};

/* A query point at (x, y, z). */
inline MATH_PosBlock At(vx_int32 x, vx_int32 y, vx_int32 z)
{
    MATH_PosBlock b = {};
    b.pos[0] = x;
    b.pos[1] = y;
    b.pos[2] = z;
    return b;
}

inline CollHint NoHint()
{
    return CollHint{-1, 0, -1, 0};
}

inline CollHint FloorHint(int piece, int poly)
{
    return CollHint{(vx_int16)piece, (vx_uint16)poly, -1, 0};
}

} // namespace collbuild
