/*
 * The wall pass of a game object on hand-built pieces: push-back across wall edges and
 * not across plain ones, level style 1, floors too high and the steps that allow them,
 * type 7, ledges, corners, ceilings, no floor, being stuck, a platform's side, and where
 * a pushable block may slide.
 */
#include <gtest/gtest.h>

#include "tests/source/csource/game_test_support.h"
#include "source/csource/world/collision_internal.h"
#include "tests/source/csource/world/collision_builder.h"
#include "tests/source/csource/world/strat_pool.h"

namespace {

using namespace collbuild;

class Walls : public GameTest {
protected:
    Level level;
    TestPool pool;
    Strat *o = nullptr;

    /* One object with one collision point at its centre. */
    void Object(vx_int32 x, vx_int32 y, vx_int32 z)
    {
        o = pool.Add(0, x, y, z);
        TestPool::Points(o, {{0, 0, 0}});
    }
    void MoveTo(vx_int32 x, vx_int32 y, vx_int32 z)
    {
        o->pose.pos[0] = x;
        o->pose.pos[1] = y;
        o->pose.pos[2] = z;
    }
    /* A wall pass as the tick runs it after a floor pass, which sets on-what anew. */
    void Pass(vx_uint8 onWhat = 0)
    {
        o->contact = onWhat;
        COLL_ObjectVsWalls(o, &level.set, &level.map);
    }
};

TEST_F(Walls, PushedBackAcrossAWallEdgeByAQuarterButNotAcrossAPlainOne)
{
    PolySpec s;
    s.type = 1;
    s.edgeBits = COLL_EDGE_WALL(SIDE_HIGH_X);
    level.AddPiece(level.AddModel({FloorRect(-2048, 2048, -2048, 2048, s)}), 0, 0, 0);
    level.Finish();
    Object(0, 0, 0);
    Pass();
    EXPECT_EQ(PointProbe(o, 0).floorPiece, 0);
    EXPECT_EQ(o->collFlags, 0);
    EXPECT_EQ(o->contact, 1);
    EXPECT_EQ(o->floorAttr, 1);

    /* 100 past the wall line: back by 100 + 25, a quarter inside. */
    MoveTo(2148, 0, 0);
    Pass();
    EXPECT_EQ(o->pose.pos[0], 2023);
    EXPECT_EQ(o->pose.pos[2], 0);
    EXPECT_EQ(o->collFlags, 0x1);
    EXPECT_EQ(o->contact, 4 | 1);
    EXPECT_EQ(o->wallAngle, 1024) << "0 - atan2(-4096, 0)";
    EXPECT_EQ(o->floorHeight, 0);
    EXPECT_EQ(STRAT_CEILING_HEIGHT(o), COLL_NO_CEILING_HEIGHT) << "no ceiling: the top of the world";

    /* Across the plain high-z edge the point simply has no floor. */
    MoveTo(0, 0, 2148);
    Pass();
    EXPECT_EQ(o->pose.pos[2], 2148);
    EXPECT_EQ(o->collFlags, 0);
    EXPECT_EQ(PointProbe(o, 0).floorPiece, -1);
    EXPECT_EQ(o->floorHeight, COLL_NO_GROUND_HEIGHT);
    EXPECT_EQ(o->floorAttr, 0);

    /* On level style 1 every edge of the previous floor is a wall. */
    level.Finish(1);
    MoveTo(0, 0, 0);
    Pass();
    MoveTo(0, 0, 2148);
    Pass();
    EXPECT_EQ(o->pose.pos[2], 2023);
    EXPECT_EQ(o->collFlags, 0x1);
    EXPECT_EQ(o->wallAngle, 0);
}

TEST_F(Walls, AFloorTooHighBlocksUnlessItsTypeAllowsTheHigherStep)
{
    const struct {
        vx_int32 height;
        int type;
        vx_int32 x, ground;
        vx_uint16 flags;
        const char *what;
    } rows[] = {
        {300, 1, 2023, 0, 0x1, "300 above the feet blocks"},
        {200, 1, 2148, 200, 0, "200 is a step"},
        {300, 13, 2148, 300, 0, "type 13 allows 512"},
        {300, 14, 2148, 300, 0, "so does type 14"},
        {600, 13, 2023, 0, 0x1, "but not 600"},
        {100, 7, 2023, 0, 0x1, "type 7 blocks the first point as soon as it is above the feet"},
        {0, 7, 2148, 0, 0, "level with the feet it does not"},
    };
    for (auto &r : rows) {
        Level lv;
        PolySpec low, high;
        low.type = 1;
        low.edgeBits = COLL_EDGE_WALL(SIDE_HIGH_X);
        high.type = r.type;
        high.height = r.height;
        lv.AddPiece(lv.AddModel({FloorRect(-2048, 2048, -2048, 2048, low)}), 0, 0, 0);
        lv.AddPiece(lv.AddModel({FloorRect(-2048, 2048, -2048, 2048, high)}), 4096, 0, 0);
        lv.Finish();
        level = lv;
        level.Finish();
        Object(2000, 0, 0);
        Pass();
        MoveTo(2148, 0, 0);
        Pass();
        EXPECT_EQ(o->pose.pos[0], r.x) << r.what;
        EXPECT_EQ(o->floorHeight, r.ground) << r.what;
        EXPECT_EQ(o->collFlags, r.flags) << r.what;
    }
}

TEST_F(Walls, ASpecialEdgeWithinReachIsALedgeOnlyWhenItAlonePushes)
{
    /* The point stands exactly on the low-x line of a floor 900 up (edge value 0), with
     * no floor of its own before: the high floor is pushed out of through every edge
     * but its plain wall edges whose value is at most 0. */
    const struct {
        vx_uint16 bits;
        vx_int32 height, z;
        vx_uint16 flags;
        const char *what;
    } rows[] = {
        {COLL_EDGE_SPECIAL(SIDE_LOW_X), 900, 0, 0x201, "a special edge alone: a ledge"},
        {COLL_EDGE_SPECIAL(SIDE_LOW_X) | COLL_EDGE_WALL(SIDE_LOW_X), 900, 0, 0x201, "special and wall: still a ledge"},
        {COLL_EDGE_SPECIAL(SIDE_LOW_X), 900, -2048, 0x1, "in the corner a second edge pushes: no ledge"},
        {COLL_EDGE_SPECIAL(SIDE_LOW_X), 1023, 0, 0x201, "1023 above is within reach"},
        {COLL_EDGE_SPECIAL(SIDE_LOW_X), 1024, 0, 0x1, "1024 above is not"},
        {COLL_EDGE_WALL(SIDE_LOW_X), 900, 0, 0x1, "a plain wall edge never pushes out"},
    };
    for (auto &r : rows) {
        Level lv;
        PolySpec high;
        high.height = r.height;
        high.edgeBits = r.bits;
        lv.AddPiece(lv.AddModel({FloorRect(-2048, 2048, -2048, 2048, high)}), 4096, 0, 0);
        level = lv;
        level.Finish();
        Object(2048, 0, r.z);
        o->ledgeHeight = -1;
        Pass();
        EXPECT_EQ(o->collFlags, r.flags) << r.what;
        if (r.flags & 0x200) {
            EXPECT_EQ(o->ledgeHeight, r.height) << r.what;
            EXPECT_EQ(o->wallAngle, 1025) << "0 - atan2(4096, 0) + 2048";
        }
        EXPECT_EQ(o->pose.pos[0], 2048) << "a value of 0 pushes by 0";
    }
}

TEST_F(Walls, ACornerOfTwoWallEdgesLeavesThePointOnBothLines)
{
    PolySpec s;
    s.edgeBits = COLL_EDGE_WALL(SIDE_HIGH_X) | COLL_EDGE_WALL(SIDE_HIGH_Z);
    level.AddPiece(level.AddModel({FloorRect(-2048, 2048, -2048, 2048, s)}), 0, 0, 0);
    level.Finish();
    Object(0, 0, 0);
    Pass();
    /* 100 past x, 60 past z: x back by 125 first, then to the corner inside by 60 / 4. */
    MoveTo(2148, 0, 2108);
    Pass();
    EXPECT_EQ(o->pose.pos[0], 2033);
    EXPECT_EQ(o->pose.pos[2], 2033);
    EXPECT_EQ(o->collFlags, 0x1);
    EXPECT_EQ(o->wallAngle, 0) << "the last edge met: high z";
}

TEST_F(Walls, CeilingsTooLowPutTheObjectUnderThem)
{
    const struct {
        int style;
        vx_int32 ceiling, y;
        vx_uint16 flags;
        const char *what;
    } rows[] = {
        {3, 700, -324, 0x101, "700 above: put 1024 under it"},
        {3, 1100, 0, 0, "1100 above: left alone"},
        {3, 400, 0, 0x1, "400 above: the point is against it, the centre not moved"},
        {1, 300, -724, 0x101, "style 1: anything within 1024"},
    };
    for (auto &r : rows) {
        Level lv;
        PolySpec c;
        c.height = r.ceiling;
        lv.AddPiece(lv.AddModel({FloorRect(-2048, 2048, -2048, 2048)}, {CeilingRect(-2048, 2048, -2048, 2048, c)}), 0, 0,
                    0);
        level = lv;
        level.Finish(r.style);
        Object(0, 0, 0);
        Pass();
        EXPECT_EQ(o->pose.pos[1], r.y) << r.what;
        EXPECT_EQ(o->collFlags, r.flags) << r.what;
        EXPECT_EQ(STRAT_CEILING_HEIGHT(o), r.ceiling) << r.what;
    }
}

TEST_F(Walls, NoFloorAnywhereAndBeingStuck)
{
    PolySpec s;
    level.AddPiece(level.AddModel({FloorRect(-2048, 2048, -2048, 2048, s)}), 0, 0, 0);
    level.Finish();
    Object(50000, 0, 0);
    Pass();
    EXPECT_EQ(o->floorHeight, COLL_NO_GROUND_HEIGHT);
    EXPECT_EQ(o->contact, 0);

    /* May stick, on the same floor as last time, against a wall when it entered: with
     * no collision flag set this tick it is stuck there. */
    MoveTo(0, 0, 0);
    Pass();
    o->flags2 |= STRAT_F2_HANGING;
    Pass(4 | 1);
    EXPECT_EQ(o->contact, 5);
    EXPECT_EQ(o->collFlags, 0x201);
    EXPECT_EQ(o->standingOn, 0);
    Pass(1);
    EXPECT_EQ(o->contact, 1) << "not against a wall on entry: not stuck";
    EXPECT_EQ(o->collFlags, 0);
}

TEST_F(Walls, APlatformsSideIsTouched)
{
    /* A block 1024 high standing on a type-10 floor; the object walks its point onto the
     * block's top. The top contains the point, so no edge of it is below 0 and nothing
     * pushes: the side is only touched and flagged. */
    PolySpec floor10;
    floor10.type = COLL_TYPE_BLOCK_SLIDE;
    level.AddPiece(level.AddModel({FloorRect(-4096, 4096, -4096, 4096, floor10)}), 0, 0, 0);
    level.Finish();

    CollisionPoly top = FloorRect(-1024, 1024, -1024, 1024);
    top.height = 1024;
    top.edgeBits = AllSolid();
    Level blockModel;
    blockModel.AddModel({top});
    blockModel.Finish();
    blockModel.setModels[0].radius = 8192;

    Strat *block = pool.Add(1, 0, 0, 2048);
    block->modelSet = &blockModel.set;
    block->flags2 = STRAT_F2_POLY_COLLIDER;
    block->flags = STRAT_F_PUSHABLE;
    TestPool::Points(block, {{0, 0, 0}});
    Object(0, 0, 1100);
    o->flags = STRAT_F_PUSHING;
    Pass();
    EXPECT_EQ(o->collFlags, 0x801);
    EXPECT_EQ(o->contact & 8, 8);
    EXPECT_TRUE(block->flags2 & STRAT_F2_WALL_RIDER);
    EXPECT_EQ(block->pose.pos[2], 2048);
    EXPECT_EQ(o->pose.pos[2], 1100);

    /* Not a pusher: flagged as a side, no ledge without a pushing edge. */
    o->flags = 0;
    block->flags2 = STRAT_F2_POLY_COLLIDER;
    Pass();
    EXPECT_EQ(o->collFlags, 0x801);

    /* A platform at most 256 above the feet is stood on instead. */
    MoveTo(0, 800, 1100);
    Pass();
    EXPECT_EQ(o->collFlags, 0);
    EXPECT_EQ(o->contact, 2);
    EXPECT_EQ(o->floorHeight, 1024);
    EXPECT_EQ(o->standingOn, 1);
}

TEST_F(Walls, ThePlatformSideTouchedIsFoundAmongAnyNumberOfPlatforms)
{
    /* Platforms stacked over the object's point, each 300 above the one before it in the
     * list: the last in the list is the side the point touches, also past the number of
     * platforms a pass gathers at once. */
    PolySpec plain;
    level.AddPiece(level.AddModel({FloorRect(-4096, 4096, -4096, 4096, plain)}), 0, 0, 0);
    level.Finish();
    Level platformModel;
    platformModel.AddModel({FloorRect(-1024, 1024, -1024, 1024)});
    platformModel.Finish();
    platformModel.setModels[0].radius = 8192;

    for (int count : {1, COLL_PLATFORMS_MAX, COLL_PLATFORMS_MAX + 1, 100}) {
        TestPool many(count + 1);
        for (int k = 0; k < count; k++) {
            Strat *p = many.Add(k + 1, 0, (count - k) * 300, 0);
            p->modelSet = &platformModel.set;
            p->flags2 = STRAT_F2_POLY_COLLIDER;
        }
        o = many.Add(0, 0, 0, 0);
        TestPool::Points(o, {{0, 0, 0}});
        Pass();
        EXPECT_EQ(o->collFlags, 0x801) << count << " platforms";
        for (int k = 0; k < count; k++)
            EXPECT_EQ((many.records[k + 1].flags2 & STRAT_F2_WALL_RIDER) != 0, k == 0)
                << count << " platforms: platform " << k << " touched";
    }
}

TEST_F(Walls, APushableBlockSlidesOnlyOverType10FloorsNoHigherThanItsBase)
{
    /* Map: type 10 around the block's start, type 1 to the east, a type-10 step 100 high
     * to the north, nothing to the west but a second platform whose top is 32 or 33
     * above the block's base. The block moves by minus the push. */
    PolySpec slide, plain, step;
    slide.type = COLL_TYPE_BLOCK_SLIDE;
    plain.type = 1;
    step.type = COLL_TYPE_BLOCK_SLIDE;
    step.height = 100;
    level.AddPiece(level.AddModel({FloorRect(-2048, 2048, -2048, 2048, slide)}), 0, 0, 0);
    level.AddPiece(level.AddModel({FloorRect(-2048, 2048, -2048, 2048, plain)}), 4096, 0, 0);
    level.AddPiece(level.AddModel({FloorRect(-2048, 2048, -2048, 2048, step)}), 0, 0, 4096);
    level.Finish();

    Level other;
    other.AddModel({FloorRect(-1024, 1024, -1024, 1024)});
    other.models[0].radius = 4096;
    other.Finish();
    Strat *block = pool.Add(0, 0, 0, 0);
    block->flags = STRAT_F_PUSHABLE;
    block->flags2 = STRAT_F2_POLY_COLLIDER;
    block->modelSet = &level.set; /* never found: its model's radius is 0 */
    TestPool::Points(block, {{0, 0, 0}});
    Strat *shelf = pool.Add(1, -4096, 0, 0);
    shelf->modelSet = &other.set;
    shelf->flags2 = STRAT_F2_POLY_COLLIDER;

    const struct {
        vx_int32 wx, wz, shelfTop;
        int allowed;
        const char *what;
    } cases[] = {
        {0, 0, 32, 1, "standing still on type 10"},
        {-1000, 0, 32, 1, "further over the same type-10 floor"},
        {-3000, 0, 32, 0, "onto a type-1 floor at the same height"},
        {0, -3000, 32, 0, "onto a type-10 floor 100 above the base"},
        {4096, 0, 32, 1, "off the map onto a platform 32 above the base"},
        {4096, 0, 33, 0, "onto a platform 33 above the base"},
        {4096, 3000, 32, 1, "onto nothing at all"},
    };
    for (const auto &c : cases) {
        other.models[0].floors[0].height = c.shelfTop;
        other.Finish();
        EXPECT_EQ(COLL_BlockMayMove(block, &level.set, &level.map, c.wx, c.wz), c.allowed) << c.what;
    }

    /* A second collision point that would end on the type-1 floor stops the whole block. */
    TestPool::Points(block, {{0, 0, 0}, {1500, 0, 0}});
    EXPECT_EQ(COLL_BlockMayMove(block, &level.set, &level.map, -1000, 0), 0);
    EXPECT_EQ(COLL_BlockMayMove(block, &level.set, &level.map, 0, 0), 1);
}

} // namespace
