/*
 * Floor and ceiling searches on hand-built pieces: stacked floors and the window
 * between them, ties, the 2175 piece window, slopes and turned pieces, the hinted floor
 * and when it stands alone, the type-17 rule, ceilings, and indices out of range.
 */
#include <gtest/gtest.h>

#include "tests/source/csource/world/collision_builder.h"

namespace {

using namespace collbuild;

struct Expect {
    int piece;
    int poly;
    int height;
    int insideHinted;
};

void CheckFloor(const CollHit &hit, const Expect &e, const char *what)
{
    EXPECT_EQ(hit.floor.piece, e.piece) << what;
    if (e.piece != -1) {
        EXPECT_EQ(hit.floor.poly, e.poly) << what;
        EXPECT_EQ(hit.floor.height, e.height) << what;
    }
    EXPECT_EQ(hit.floor.insideHinted, e.insideHinted) << what;
}

void CheckCeiling(const CollHit &hit, const Expect &e, const char *what)
{
    EXPECT_EQ(hit.ceiling.piece, e.piece) << what;
    if (e.piece != -1) {
        EXPECT_EQ(hit.ceiling.poly, e.poly) << what;
        EXPECT_EQ(hit.ceiling.height, e.height) << what;
    }
    EXPECT_EQ(hit.ceiling.insideHinted, e.insideHinted) << what;
}

CollHit Floor(Level &level, const MATH_PosBlock &p, const CollHint *hint = nullptr)
{
    CollHit hit;
    memset(&hit, 0x5A, sizeof hit);
    COLL_FindFloorPoly(&hit, &p, &level.set, &level.map, hint);
    return hit;
}

CollHit Ceiling(Level &level, const MATH_PosBlock &p, const CollHint *hint = nullptr)
{
    CollHit hit;
    memset(&hit, 0x5A, sizeof hit);
    COLL_FindCeilingPoly(&hit, &p, &level.set, &level.map, hint);
    return hit;
}

TEST(CollisionFloor, StackedFloorsAndTheWindowBetweenThem)
{
    /* One piece, two floors over the same area: 1000 (poly 0) and 600 (poly 1). */
    Level level;
    PolySpec upper, lower;
    upper.height = 1000;
    lower.height = 600;
    level.AddPiece(level.AddModel({FloorRect(-2048, 2048, -2048, 2048, upper), FloorRect(-2048, 2048, -2048, 2048, lower)}), 0,
                   0, 0);
    level.Finish();

    const struct {
        vx_int32 y;
        Expect e;
        const char *what;
    } rows[] = {
        {1500, {0, 0, 1000, 0}, "500 and 900 below: the higher one"},
        {800, {0, 0, 1000, 0}, "one 200 above, one 200 below: the higher, within reach"},
        {-24, {0, 0, 1000, 0}, "1024 above is still within reach"},
        {-25, {0, 1, 600, 0}, "1025 above is out of reach: the one below it"},
        {-100, {0, 1, 600, 0}, "only 600 is within 1024"},
        {-1400, {0, 1, 600, 0}, "2000 below the lower one: the lowest above"},
    };
    for (auto &r : rows)
        CheckFloor(Floor(level, At(0, r.y, 0)), r.e, r.what);
}

TEST(CollisionFloor, TiesKeepTheEarlierPolygonAndPieceOrderCounts)
{
    Level level;
    PolySpec s;
    s.height = 300;
    int m = level.AddModel({FloorRect(-2048, 2048, -2048, 2048, s), FloorRect(-2048, 2048, -2048, 2048, s)});
    level.AddPiece(m, 0, 0, 0);
    level.AddPiece(m, 1000, 0, 0);
    level.Finish();
    CheckFloor(Floor(level, At(500, 0, 0)), {0, 0, 300, 0}, "equal heights: piece 0, polygon 0");
}

TEST(CollisionFloor, PiecesFartherThan2175OnXOrZAreNotSearched)
{
    const struct {
        vx_int32 dx, dz;
        bool found;
    } rows[] = {
        {2175, 0, true}, {2176, 0, false}, {-2175, 0, true}, {-2176, 0, false},
        {0, 2175, true}, {0, 2176, false}, {2175, -2175, true}, {2175, 2176, false},
    };
    for (auto &r : rows) {
        Level level;
        PolySpec s;
        s.height = 40;
        level.AddPiece(level.AddModel({FloorRect(-4096, 4096, -4096, 4096, s)}), r.dx, 0, r.dz);
        level.Finish();
        CollHit hit = Floor(level, At(0, 0, 0));
        EXPECT_EQ(hit.floor.piece, r.found ? 0 : -1) << r.dx << ", " << r.dz;
    }
}

TEST(CollisionFloor, EdgeValuesHeightsSlopesAndTurnedPieces)
{
    Level level;
    PolySpec ramp;
    ramp.height = 1024;
    ramp.slopeZ = 128;
    level.AddPiece(level.AddModel({FloorRect(-2048, 2048, -2048, 2048, ramp)}), 0, 4096, 0);
    /* A piece turned a quarter: its floor covers local x 0..2048, i.e. world z -2048..0. */
    PolySpec tilt;
    tilt.height = 0;
    tilt.slopeX = 64;
    level.AddPiece(level.AddModel({FloorRect(0, 2048, -2048, 2048, tilt)}), 16384, 0, 0, 1024);
    level.Finish();

    const struct {
        vx_int32 x, z;
        Expect e;
        const char *what;
    } rows[] = {
        {0, 1000, {0, 0, 4096 + 1024 + 500, 0}, "128000 >> 8"},
        {0, -1001, {0, 0, 4096 + 1024 - 501, 0}, "-128128 >> 8 rounds down"},
        {-2048, 0, {0, 0, 4096 + 1024, 0}, "on the low-x edge (value 0) is inside"},
        {-2049, 0, {-1, 0, 0, 0}, "one past it is outside"},
        {16384, -1000, {1, 0, 250, 0}, "turned: world z -1000 is local x 1000, 64000 >> 8"},
        {16384, 1000, {-1, 0, 0, 0}, "turned: world z 1000 is local x -1000, outside"},
        {16384 + 300, -2048, {1, 0, 512, 0}, "turned: local (2048, 300)"},
    };
    for (auto &r : rows)
        CheckFloor(Floor(level, At(r.x, 0, r.z)), r.e, r.what);
}

TEST(CollisionFloor, TheHintedFloorStandsAloneOnlyOnAPieceWithoutASecondGroup)
{
    /* Piece 0: a low floor; piece 1, overlapping: a floor 500 up. The search alone takes
     * the higher one. Piece 0's model either has no second group or a far ceiling. */
    for (int withSecondGroup = 0; withSecondGroup < 2; withSecondGroup++) {
        Level level;
        PolySpec low, high;
        high.height = 500;
        std::vector<CollisionPoly> walls;
        if (withSecondGroup)
            walls.push_back(CeilingRect(-100, 100, -100, 100));
        level.AddPiece(level.AddModel({FloorRect(-2048, 2048, -2048, 2048, low)}, walls), 0, 0, 0);
        level.AddPiece(level.AddModel({FloorRect(-2048, 2048, -2048, 2048, high)}), 0, 0, 0);
        level.Finish();

        const CollHint onLow = FloorHint(0, 0);
        CheckFloor(Floor(level, At(0, 100, 0)), {1, 0, 500, 0}, "no hint: the higher floor");
        if (withSecondGroup)
            CheckFloor(Floor(level, At(0, 100, 0), &onLow), {1, 0, 500, 1}, "hinted, then searched on");
        else
            CheckFloor(Floor(level, At(0, 100, 0), &onLow), {0, 0, 0, 1}, "the hinted floor stands");
        /* Outside the hinted polygon the search runs whatever the model holds. */
        level.models[0].floors[0] = FloorRect(-2048, -1000, -2048, 2048, low);
        level.Finish();
        CheckFloor(Floor(level, At(0, 100, 0), &onLow), {1, 0, 500, 0}, "outside the hinted floor");
        /* A hinted piece beyond the window is not tried, and the search finds nothing
         * there either. */
        CheckFloor(Floor(level, At(9000, 100, 0), &onLow), {-1, 0, 0, 0}, "hint out of the window");
    }
}

TEST(CollisionFloor, TypeSeventeenIsKeptButNeverEnteredFromAnotherFloor)
{
    /* Piece 0: a type-17 floor at 100 over a plain one at 0; its second group holds a far
     * ceiling so that the full search always runs. Piece 1: a plain floor elsewhere. */
    Level level;
    PolySpec keep, plain;
    keep.type = COLL_TYPE_KEEP;
    keep.height = 100;
    plain.type = 1;
    level.AddPiece(level.AddModel({FloorRect(-2048, 2048, -2048, 2048, keep), FloorRect(-2048, 2048, -2048, 2048, plain)},
                                  {CeilingRect(-10, 10, -10, 10)}),
                   0, 0, 0);
    level.AddPiece(level.AddModel({FloorRect(-2048, 2048, -2048, 2048, plain)}), 8192, 0, 0);
    level.Finish();

    const CollHint none = NoHint(), onKeep = FloorHint(0, 0), onPlain = FloorHint(0, 1), elsewhere = FloorHint(1, 0);
    const CollHint badPoly = FloorHint(0, 9), badPiece = FloorHint(600, 0);
    const struct {
        const CollHint *hint;
        Expect e;
        const char *what;
    } rows[] = {
        {nullptr, {0, 0, 100, 0}, "no previous floor: may enter"},
        {&none, {0, 0, 100, 0}, "previous floor none: may enter"},
        {&onKeep, {0, 0, 100, 1}, "standing on type 17 keeps it"},
        {&onPlain, {0, 1, 0, 1}, "coming from the floor below never enters"},
        {&elsewhere, {0, 1, 0, 0}, "coming from another piece never enters"},
        {&badPoly, {0, 0, 100, 0}, "a hinted polygon out of range is no hint"},
        {&badPiece, {0, 0, 100, 0}, "a hinted piece out of range is no hint"},
    };
    for (auto &r : rows)
        CheckFloor(Floor(level, At(0, 200, 0), r.hint), r.e, r.what);
}

TEST(CollisionFloor, CeilingsLowestAboveElseHighestAndTheHintOnlyMarksInside)
{
    /* Map ceilings in the second group: 3000 (poly 1) and 5000 (poly 2); a floor first. */
    Level level;
    PolySpec c3, c5;
    c3.height = 3000;
    c5.height = 5000;
    level.AddPiece(level.AddModel({FloorRect(-2048, 2048, -2048, 2048)},
                                  {CeilingRect(-2048, 2048, -2048, 2048, c3), CeilingRect(-2048, 2048, -2048, 2048, c5)}),
                   0, 0, 0);
    /* A ceiling-flagged polygon in the floor group is neither floor nor ceiling. */
    PolySpec odd;
    odd.height = 4000;
    CollisionPoly misplaced = CeilingRect(-2048, 2048, -2048, 2048, odd);
    level.AddPiece(level.AddModel({misplaced}), 0, 0, 0);
    level.Finish();

    const CollHint hinted = {-1, 0, 0, 2};
    const struct {
        vx_int32 x, y;
        const CollHint *hint;
        Expect e;
        const char *what;
    } rows[] = {
        {0, 1000, nullptr, {0, 1, 3000, 0}, "the lowest above"},
        {0, 4000, nullptr, {0, 2, 5000, 0}, "only one above"},
        {0, 6000, nullptr, {0, 2, 5000, 0}, "none above: the highest"},
        {0, 1000, &hinted, {0, 1, 3000, 1}, "inside the hinted one, which is not taken"},
        {-2048, 1000, &hinted, {-1, 0, 0, 0}, "on an edge (value 0) is outside a map ceiling"},
        {-2047, 1000, nullptr, {0, 1, 3000, 0}, "one unit in is inside"},
    };
    for (auto &r : rows)
        CheckCeiling(Ceiling(level, At(r.x, r.y, 0), r.hint), r.e, r.what);
    /* The floor search skips the misplaced ceiling: piece 0's floor at 0. */
    CheckFloor(Floor(level, At(0, 3500, 0)), {0, 0, 0, 0}, "a ceiling in the floor group");
}

TEST(CollisionFloor, ModelNumbersOutOfRangeAreSkipped)
{
    Level level;
    PolySpec s;
    s.height = 77;
    level.AddPiece(level.AddModel({FloorRect(-2048, 2048, -2048, 2048, s)}), 0, 0, 0);
    level.AddPiece(0, 0, 0, 0);
    level.Finish();
    level.pieceModels[0] = 40; /* the set has one model */
    CheckFloor(Floor(level, At(0, 0, 0)), {1, 0, 77, 0}, "piece 0 names no model");
    const CollHint onBad = FloorHint(0, 0);
    CheckFloor(Floor(level, At(0, 0, 0), &onBad), {1, 0, 77, 0}, "a hint on it is no hint");
    CollHit hit = Ceiling(level, At(0, 0, 0), &onBad);
    EXPECT_EQ(hit.ceiling.piece, -1);

    /* No model set or map at all: nothing found, nothing read. */
    CollHit none;
    const MATH_PosBlock p = At(0, 0, 0);
    COLL_FindFloorPoly(&none, &p, nullptr, &level.map, &onBad);
    COLL_FindCeilingPoly(&none, &p, &level.set, nullptr, &onBad);
    EXPECT_EQ(none.floor.piece, -1);
    EXPECT_EQ(none.ceiling.piece, -1);
}

} // namespace
