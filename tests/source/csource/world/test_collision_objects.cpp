/*
 * Platforms and the floor pass of a game object, and the player's distances and
 * touches: the platform's frame and scale, its ceilings, which floor an object stands
 * on, its collision points, and the sphere, cylinder, capsule and model-sphere tests
 * with their distance gates and collision classes.
 */
#include <gtest/gtest.h>

#include "tests/source/csource/game_test_support.h"
#include "source/csource/world/collision_internal.h"
#include "tests/source/csource/world/collision_builder.h"
#include "tests/source/csource/world/strat_pool.h"

namespace {

using namespace collbuild;

/* A platform model: a top over local -1024..1024 at height h, optionally a ceiling. */
struct PlatformModel {
    Level geometry;
    PlatformModel(vx_int32 h, vx_uint32 radius = 8192, std::vector<CollisionPoly> walls = {})
    {
        PolySpec s;
        s.height = h;
        s.type = 3;
        geometry.AddModel({FloorRect(-1024, 1024, -1024, 1024, s)}, walls);
        geometry.Finish();
        geometry.setModels[0].radius = radius;
    }
    ModelSet *Set() { return &geometry.set; }
};

Strat *Platform(TestPool &pool, int i, PlatformModel &model, vx_int32 x, vx_int32 y, vx_int32 z, vx_uint16 yaw = 0)
{
    Strat *p = pool.Add(i, x, y, z, yaw);
    p->modelSet = model.Set();
    p->flags2 = STRAT_F2_POLY_COLLIDER;
    return p;
}

CollHit PlatformAt(const Strat *self, vx_int32 x, vx_int32 y, vx_int32 z)
{
    CollHit hit;
    const MATH_PosBlock p = At(x, y, z);
    COLL_FindPlatform(&hit, self, &p);
    return hit;
}

class CollisionPlatform : public GameTest {};

TEST_F(CollisionPlatform, FrameScaleRadiusAndWhichFloorIsKept)
{
    TestPool pool;
    PlatformModel top(0), higher(100), small(0, 1000);
    Strat *a = Platform(pool, 2, top, 0, 1000, 0);
    const struct {
        vx_int32 x, z;
        int piece;
        vx_int32 height;
        const char *what;
    } rows[] = {
        {0, 0, 2, 1000, "on it"},
        {1024, 0, 2, 1000, "on its edge (value 0)"},
        {1025, 0, -1, 0, "just off"},
    };
    for (auto &r : rows) {
        CollHit hit = PlatformAt(nullptr, r.x, 900, r.z);
        EXPECT_EQ(hit.floor.piece, r.piece) << r.what;
        if (r.piece != -1) {
            EXPECT_EQ(hit.floor.height, r.height) << r.what;
        }
    }
    EXPECT_EQ(PlatformAt(a, 0, 900, 0).floor.piece, -1) << "the querying object is skipped";

    /* Turned a quarter and stretched: x scale 8192 halves the local x. */
    Strat *b = Platform(pool, 3, higher, 8192, 0, 0, 1024);
    b->scale[0] = 8192;
    b->scale[1] = 8192;
    /* World dz -2000 turns to local x 2000 x 4096 / 8192 = 1000: inside; the top's
     * height 100 is doubled by the y scale. */
    CollHit hit = PlatformAt(nullptr, 8192, 0, -2000);
    EXPECT_EQ(hit.floor.piece, 3);
    EXPECT_EQ(hit.floor.height, 200);
    b->scale[0] = 4096;
    EXPECT_EQ(PlatformAt(nullptr, 8192, 0, -2000).floor.piece, -1) << "unstretched it is outside";
    b->scale[0] = 8192;
    b->scale[2] = 0;
    EXPECT_EQ(PlatformAt(nullptr, 8192, 0, -2000).floor.piece, -1) << "a zero scale on x or z is skipped";

    /* The radius gate: the first model's radius, compared squared. */
    Strat *c = Platform(pool, 4, small, 0, 0, 20000);
    EXPECT_EQ(PlatformAt(nullptr, 999, 0, 20000).floor.piece, 4);
    EXPECT_EQ(PlatformAt(nullptr, 0, 0, 20000 + 1000).floor.piece, -1) << "at the radius: not below it";
    c->flags2 = 0;
    EXPECT_EQ(PlatformAt(nullptr, 0, 0, 20000).floor.piece, -1) << "no platform bit";

    /* Two platforms over one point: the later one in the list replaces the earlier only
     * when more than 256 higher. The list runs from the head, the last added: 7, 6. */
    PlatformModel p0(0), p200(200), p300(300);
    pool.Add(5, 0, 30000, 0);
    Strat *d = Platform(pool, 6, p200, 0, 30000, 50000);
    Platform(pool, 7, p0, 0, 30000, 50000);
    EXPECT_EQ(PlatformAt(nullptr, 0, 30000, 50000).floor.piece, 7) << "200 above is not enough";
    d->modelSet = p300.Set();
    EXPECT_EQ(PlatformAt(nullptr, 0, 30000, 50000).floor.piece, 6) << "300 above is";
}

TEST_F(CollisionPlatform, CeilingsOfPlatforms)
{
    TestPool pool;
    /* A ceiling (flag 8) over -1024..1024, contained with no edge above 0. */
    CollisionPoly under = CeilingRect(-1024, 1024, -1024, 1024);
    under.type = COLL_TYPE_HANDLE;
    under.height = 2000;
    PlatformModel roof(3000, 8192, {under});
    Platform(pool, 1, roof, 0, 0, 0);

    CollHit hit = PlatformAt(nullptr, 1024, 1500, 0);
    EXPECT_EQ(hit.ceiling.piece, 1) << "on the edge is inside a platform's ceiling";
    EXPECT_EQ(hit.ceiling.height, 2000);
    EXPECT_EQ(hit.ceiling.type, COLL_TYPE_HANDLE);
    EXPECT_EQ(hit.floor.piece, 1);
    hit = PlatformAt(nullptr, 0, 2500, 0);
    EXPECT_EQ(hit.ceiling.piece, -1) << "a ceiling below the point is not taken";
    EXPECT_EQ(hit.floor.piece, 1);
    hit = PlatformAt(nullptr, 0, 900, 0);
    EXPECT_EQ(hit.ceiling.piece, -1) << "a ceiling more than 1024 above drops the whole object";
    EXPECT_EQ(hit.floor.piece, -1);
}

class FloorPass : public GameTest {
protected:
    Level level;
    TestPool pool;
    void MapFloor(vx_int32 height)
    {
        PolySpec s;
        s.height = height;
        s.type = 1;
        level.AddPiece(level.AddModel({FloorRect(-2048, 2048, -2048, 2048, s)}), 0, 0, 0);
        level.Finish();
    }
};

TEST_F(FloorPass, MapFloorPlatformOrNothing)
{
    MapFloor(1000);
    PlatformModel top(0);
    Strat *plat = Platform(pool, 2, top, 0, 1100, 0);
    Strat *o = pool.Add(0, 0, 1100, 0);

    const struct {
        vx_int32 platformY, objectY;
        int onWhat;
        vx_int32 ground;
        const char *what;
    } rows[] = {
        {1100, 1100, 2, 1100, "a platform 100 above the map floor wins"},
        {700, 1000, 1, 1000, "300 below, the object on the map floor: the map floor"},
        {700, 700, 2, 700, "300 below, the object more than 256 below the map floor: the platform"},
        {700, 745, 1, 1000, "only 255 below: the map floor"},
    };
    for (auto &r : rows) {
        plat->pose.pos[1] = r.platformY;
        o->pose.pos[1] = r.objectY;
        COLL_UpdateFloor(o, &level.set, &level.map);
        EXPECT_EQ(o->contact, r.onWhat) << r.what;
        EXPECT_EQ(o->floorHeight, r.ground) << r.what;
        EXPECT_EQ(o->standingOn, r.onWhat == 2 ? 2 : 0) << r.what;
        EXPECT_EQ(o->floorAttr, r.onWhat == 2 ? 3 : 1) << r.what;
    }
    EXPECT_EQ(CentreProbe(o).floorPiece, 0) << "the map floor found is the new hint";

    /* Nothing under it at all. */
    o->pose.pos[0] = 90000;
    COLL_UpdateFloor(o, &level.set, &level.map);
    EXPECT_EQ(o->contact, 0);
    EXPECT_EQ(o->floorHeight, COLL_NO_FLOOR_HEIGHT);
    EXPECT_EQ(o->floorAttr, 0);
    EXPECT_EQ(CentreProbe(o).floorPiece, -1);
}

TEST_F(FloorPass, EveryPlatformInTheListIsSearchedHoweverManyThereAre)
{
    /* Platforms stacked over the object, each 300 above the one before it in the list,
     * so the last in the list is the floor found: with more platforms than a pass
     * gathers at once, the ones past them must still be searched, in the list's order. */
    MapFloor(0);
    PlatformModel top(0);
    for (int count : {1, 2, COLL_PLATFORMS_MAX - 1, COLL_PLATFORMS_MAX, COLL_PLATFORMS_MAX + 1, 100}) {
        TestPool many(count + 1);
        /* The list runs from the last added: the first added is its tail, the highest. */
        for (int k = 0; k < count; k++)
            Platform(many, k + 1, top, 0, (count - k) * 300, 0);
        Strat *o = many.Add(0, 0, (count + 1) * 300, 0);
        COLL_UpdateFloor(o, &level.set, &level.map);
        EXPECT_EQ(o->contact, 2) << count << " platforms";
        EXPECT_EQ(o->standingOn, 1) << count << " platforms";
        EXPECT_EQ(o->floorHeight, count * 300) << count << " platforms";
    }
}

TEST_F(FloorPass, AnObjectRestingOnItsFloorIsStood)
{
    MapFloor(1000);
    Strat *o = pool.Add(0, 0, 1000, 0);
    const struct {
        vx_int32 x, y;
        vx_uint32 flags, flags2;
        bool stood;
        const char *what;
    } rows[] = {
        {0, 1000, 0, 0, true, "put on its floor"},
        {0, 1001, 0, 0, false, "one unit above it"},
        {0, 999, 0, 0, false, "below it (the wall pass lifts it)"},
        {0, 1000, STRAT_F_RISING, 0, false, "rising off it"},
        {0, 1000, STRAT_F_FALLING, 0, false, "falling: the tick lands it"},
        {0, 1001, 0, STRAT_F2_STOOD, true, "stood by a command is kept above the floor"},
        {90000, COLL_NO_FLOOR_HEIGHT, 0, 0, false, "no floor at all"},
    };
    for (auto &r : rows) {
        o->pose.pos[0] = r.x;
        o->pose.pos[1] = r.y;
        o->flags = r.flags;
        o->flags2 = r.flags2 | STRAT_F2_SLIDING;
        COLL_UpdateFloor(o, &level.set, &level.map);
        EXPECT_EQ((o->flags2 & STRAT_F2_STOOD) != 0, r.stood) << r.what;
        EXPECT_EQ(o->flags2 & STRAT_F2_SLIDING, STRAT_F2_SLIDING) << r.what << ": other bits kept";
        EXPECT_EQ(o->flags, r.flags) << r.what;
    }
}

TEST_F(FloorPass, CollisionPointsRaiseTheGroundToTheHighestFloorUnderThem)
{
    /* The map floor at 0 under the centre; a step at 500 under x > 1000. A far ceiling
     * in the second group makes every search look past the hinted floor. */
    PolySpec low, step;
    step.height = 500;
    level.AddPiece(level.AddModel({FloorRect(-2048, 2048, -2048, 2048, low), FloorRect(1000, 2048, -2048, 2048, step)},
                                  {CeilingRect(-1, 1, -1, 1)}),
                   0, 0, 0);
    level.Finish();
    Strat *o = pool.Add(0, 0, 100, 0);
    TestPool::Points(o, {{600, 0, 0}, {-600, 0, 0}});
    o->flags = STRAT_F_PUSHABLE;

    COLL_UpdateFloor(o, &level.set, &level.map);
    EXPECT_EQ(o->floorHeight, 0) << "600 out, neither point is over the step";
    o->scale[0] = 8192;
    COLL_UpdateFloor(o, &level.set, &level.map);
    EXPECT_EQ(o->floorHeight, 500) << "scaled twice as wide, point 0 is";
    EXPECT_EQ(o->contact, 1);
    EXPECT_EQ(PointProbe(o, 0).floorPolygon, 1);
    /* Turned half round, the point over the step is the second. */
    o->pose.angle[1] = 2048;
    COLL_UpdateFloor(o, &level.set, &level.map);
    EXPECT_EQ(o->floorHeight, 500);
    EXPECT_EQ(PointProbe(o, 1).floorPolygon, 1);
    /* Once the ground is level with the object the points are not searched. */
    o->pose.pos[1] = 0;
    PointProbe(o, 0).floorPiece = -1;
    COLL_UpdateFloor(o, &level.set, &level.map);
    EXPECT_EQ(o->floorHeight, 0);
    EXPECT_EQ(PointProbe(o, 0).floorPiece, -1);
}

/* ---- the player ---- */

struct Body {
    Level geometry;
    explicit Body(std::vector<std::pair<vx_uint32, std::array<vx_int16, 3>>> spheres)
    {
        for (size_t i = 0; i < spheres.size(); i++)
            geometry.AddModel({});
        geometry.Finish();
        for (size_t i = 0; i < spheres.size(); i++) {
            geometry.setModels[i].radius = spheres[i].first;
            for (int k = 0; k < 3; k++)
                geometry.setModels[i].block.centre[k] = spheres[i].second[k];
        }
    }
    ModelSet *Set() { return &geometry.set; }
};

class Touches : public GameTest {
protected:
    TestPool pool;
    Body playerBody{{{1024, {0, 0, 0}}}};
    Strat *player = nullptr;
    void SetUp() override
    {
        GameTest::SetUp();
        player = pool.Add(0, 0, 0, 0);
        player->modelSet = playerBody.Set();
        pool.Player(player);
    }
    Strat *Thing(int i, vx_int32 x, vx_int32 y, vx_int32 z, vx_uint32 flags, vx_uint32 flags2, vx_int32 radius,
                 ModelSet *set)
    {
        Strat *s = pool.Add(i, x, y, z);
        s->flags = flags;
        s->flags2 = flags2;
        s->collRadius = radius;
        s->modelSet = set;
        return s;
    }
    void Tick()
    {
        for (auto &r : pool.records)
            (&r)->flags &= ~STRAT_F_HIT;
        COLL_UpdatePlayerDistances();
        COLL_PlayerVsObjects();
    }
    bool Hit(const Strat *s) const { return (s->flags & STRAT_F_HIT) != 0; }
};

TEST_F(Touches, DistancesAndTheSphereTest)
{
    Body tiny{{{10, {0, 0, 0}}}};
    /* Distances are whole multiples of 64 here, whose squares in 20.12 are exact. A
     * sphere of radius 512 against half the player's 1024: touching below 1024. */
    Strat *near = Thing(1, 960, 0, 0, STRAT_F_TOUCHABLE, STRAT_F2_SPHERE, 512, tiny.Set());
    Strat *edge = Thing(2, 0, 0, -1024, STRAT_F_TOUCHABLE, STRAT_F2_SPHERE, 512, tiny.Set());
    Strat *far = Thing(3, 0, 4160, 0, STRAT_F_TOUCHABLE, STRAT_F2_SPHERE, 9000, tiny.Set());
    Strat *gate = Thing(6, 0, -4096, 0, STRAT_F_TOUCHABLE, STRAT_F2_SPHERE, 9000, tiny.Set());
    Strat *excluded = Thing(4, 10, 0, 0, STRAT_F_TOUCHABLE | STRAT_F_PLAYER, STRAT_F2_SPHERE, 500, tiny.Set());
    Strat *modelless = Thing(5, 10, 0, 0, STRAT_F_TOUCHABLE, STRAT_F2_SPHERE, 500, nullptr);
    Tick();
    EXPECT_EQ(near->playerDistance, 960);
    EXPECT_EQ(far->playerDistance, 4160);
    EXPECT_EQ(excluded->playerDistance, 0);
    EXPECT_EQ(player->playerDistance, 0);
    EXPECT_TRUE(Hit(near));
    EXPECT_FALSE(Hit(edge)) << "1024 is not below 512 + 512";
    EXPECT_FALSE(Hit(far)) << "more than 4096 away: not tested although the radii overlap";
    EXPECT_TRUE(Hit(gate)) << "4096 away is tested";
    EXPECT_FALSE(Hit(excluded));
    EXPECT_FALSE(Hit(modelless));
    EXPECT_FALSE(Hit(player)) << "touchable things flag only themselves";

    /* Without a player every distance is 0 and nothing is touched. */
    PlayerStrat = nullptr;
    Tick();
    EXPECT_EQ(near->playerDistance, 0);
    EXPECT_FALSE(Hit(near));
}

TEST_F(Touches, CollisionClassesDecideWhoIsFlagged)
{
    Body tiny{{{10, {0, 0, 0}}}};
    const struct {
        vx_uint32 playerFlags, objectFlags;
        bool playerHit, objectHit;
        const char *what;
    } rows[] = {
        {0, STRAT_F_TOUCH_HARMFUL, true, false, "harmful: the player is hurt"},
        {STRAT_F_ATTACKING, STRAT_F_TOUCH_HARMFUL, false, true, "harmful while attacking: the object is"},
        {STRAT_F_NO_PLAYER_COLLISION, STRAT_F_TOUCH_HARMFUL, false, false, "harmful, player cannot be hurt: neither"},
        {0, STRAT_F_TOUCH_MUTUAL, true, true, "mutual: both"},
        {STRAT_F_NO_PLAYER_COLLISION, STRAT_F_TOUCH_MUTUAL, false, true, "mutual, player cannot be hurt: the object"},
        {STRAT_F_ATTACKING, STRAT_F_TOUCH_HARMFUL | STRAT_F_TOUCHABLE, false, true, "harmful and touchable"},
    };
    for (auto &r : rows) {
        player->flags = STRAT_F_PLAYER | r.playerFlags;
        Strat *o = Thing(1, 512, 0, 0, r.objectFlags, STRAT_F2_SPHERE, 128, tiny.Set());
        Tick();
        EXPECT_EQ(Hit(player), r.playerHit) << r.what;
        EXPECT_EQ(Hit(o), r.objectHit) << r.what;
    }

    /* Attacking a harmful object, the player's whole radius counts: 1408 < 512 + 1024. */
    player->flags = STRAT_F_PLAYER | STRAT_F_ATTACKING;
    Strat *o = Thing(1, 1408, 0, 0, STRAT_F_TOUCH_HARMFUL, STRAT_F2_SPHERE, 512, tiny.Set());
    Tick();
    EXPECT_TRUE(Hit(o));
    o->flags = STRAT_F_TOUCHABLE;
    Tick();
    EXPECT_FALSE(Hit(o)) << "not harmful: half the radius, 1408 is not below 1024";
}

TEST_F(Touches, PlatformsCylindersCapsulesAndModelSpheres)
{
    Body tiny{{{10, {0, 0, 0}}}};
    /* A platform counts as touched in each tick its touched bit was set, and loses it. */
    Strat *plat = Thing(1, 90000, 0, 0, STRAT_F_TOUCHABLE, STRAT_F2_POLY_COLLIDER | STRAT_F2_WALL_RIDER, 0, tiny.Set());
    Tick();
    EXPECT_TRUE(Hit(plat));
    EXPECT_FALSE(plat->flags2 & STRAT_F2_WALL_RIDER);
    Tick();
    EXPECT_FALSE(Hit(plat));
    plat->flags2 = 0;

    /* An upright cylinder 2048 high (scaled by its y scale) at y -1024: the player's
     * centre at y 0 must lie less than its height above its foot. */
    Strat *cyl = Thing(2, 896, -1024, 0, STRAT_F_TOUCHABLE, STRAT_F2_CYLINDER, 512, tiny.Set());
    cyl->collHeight = 2048;
    Tick();
    EXPECT_TRUE(Hit(cyl)) << "896 across, below 512 + 512";
    cyl->scale[1] = 2048;
    Tick();
    EXPECT_FALSE(Hit(cyl)) << "half as high: the centre is 1024 up, not below 1024";
    cyl->flags = 0;

    /* A capsule along its x axis from -2048 to +1024 (scaled), turned a quarter: the
     * player 1536 along world -z from it is 1536 along its local x. */
    Strat *cap = Thing(3, 0, 320, 1536, STRAT_F_TOUCHABLE, STRAT_F2_BOX, 640, tiny.Set());
    cap->pose.angle[1] = 1024;
    SetExtents(cap, 2048, 1024);
    Tick();
    EXPECT_FALSE(Hit(cap)) << "local x 1536 is past the +x extent 1024";
    cap->scale[0] = 8192;
    Tick();
    EXPECT_TRUE(Hit(cap)) << "doubled to 2048 it is inside; 320 away in (y, z)";
    cap->pose.pos[1] = 1216;
    cap->matrix.t[1] = 1216;
    Tick();
    EXPECT_FALSE(Hit(cap)) << "1216 away is not below 640 + 512";
    cap->flags = 0;

    /* Model spheres: the sum of both radii, halved. */
    Body body{{{1024, {0, 0, 0}}, {1024, {0, 4096, 0}}}};
    Strat *m = Thing(4, 0, -3072, 0, STRAT_F_TOUCHABLE, 0, 0, body.Set());
    Tick();
    EXPECT_FALSE(Hit(m)) << "sphere 1 at -3072 + 4096: 1024 away, not below 1024";
    m->pose.pos[1] = -3136;
    m->matrix.t[1] = -3136;
    Tick();
    EXPECT_TRUE(Hit(m)) << "960 away";
    m->scale[1] = 2048;
    Tick();
    EXPECT_FALSE(Hit(m)) << "halved in y: sphere 1 at 1088 away and its radius 512";
}

} // namespace
