/*
 * The camera sweep: walls met head-on and edge-on, back faces skipped, an origin on an
 * edge, parts skipped by their boxes, and the pairing of camera blockers' entries and
 * exits (passing through, ending inside, starting inside, equal distances).
 */
#include <gtest/gtest.h>

#include "render/debugui.h"
#include "source/csource/world/camsweep.h"

#include <glm/gtc/matrix_transform.hpp>

namespace {

const SweepRay kRay = {glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, 1.0f)};

/* A square in the plane z = at, facing -z (toward the origin) or +z. */
struct Wall {
    glm::vec3 pos[4];
    uint32_t idx[6];
    SweepMeshPart part;
    SweepMesh mesh;
    Wall(float at, bool facingOrigin, float half = 1.0f)
    {
        pos[0] = {-half, -half, at};
        pos[1] = {half, -half, at};
        pos[2] = {half, half, at};
        pos[3] = {-half, half, at};
        const uint32_t a[6] = {0, 1, 2, 0, 2, 3}, b[6] = {0, 2, 1, 0, 3, 2};
        for (int i = 0; i < 6; ++i)
            idx[i] = facingOrigin ? a[i] : b[i];
        part = {pos, 4, idx, 6, glm::vec3(-half, -half, at), glm::vec3(half, half, at)};
        mesh = {&part, 1};
    }
};

TEST(CameraSweep, WallsAndFacesTable)
{
    Wall facing(2.0f, true), away(2.0f, false);
    /* The winding gives the normal we mean: check it so the table means what it says. */
    EXPECT_LT(COLL_MakeSweepTriangle(facing.pos[0], facing.pos[1], facing.pos[2]).n.z, 0.0f);

    const struct {
        const char *name;
        const SweepMesh *mesh;
        SweepRay ray;
        float maxDistance, radius;
        bool hits;
        float distance;
    } rows[] = {
        {"head-on wall at 2", &facing.mesh, kRay, 5.0f, 0.04f, true, 1.96f},
        {"zero radius", &facing.mesh, kRay, 5.0f, 0.0f, true, 2.0f},
        {"back face ignored", &away.mesh, kRay, 5.0f, 0.04f, false, 5.0f},
        {"out of reach", &facing.mesh, kRay, 1.5f, 0.04f, false, 1.5f},
        /* 60 degrees off the normal, the ray meets the plane at x = 3.46, past the wall's side. */
        {"slanted past the side", &facing.mesh, {glm::vec3(0.0f), glm::vec3(0.8660254f, 0.0f, 0.5f)}, 10.0f, 0.04f,
         false, 10.0f},
        /* Past the wall's side by less than the radius: the capsule round its edge stops it. */
        {"grazing the edge", &facing.mesh, {glm::vec3(1.03f, 0.0f, 0.0f), glm::vec3(0.0f, 0.0f, 1.0f)}, 5.0f, 0.04f,
         true, 2.0f - 0.0264575f},
        {"clear of the edge", &facing.mesh, {glm::vec3(1.05f, 0.0f, 0.0f), glm::vec3(0.0f, 0.0f, 1.0f)}, 5.0f,
         0.04f, false, 5.0f},
    };
    for (auto &row : rows) {
        SCOPED_TRACE(row.name);
        CameraSweepScene scene = {};
        scene.levelModel = row.mesh;
        SweepHit hit = {};
        EXPECT_EQ(CAMSWEEP_Sweep(scene, row.ray, row.maxDistance, row.radius, 0.06f, &hit, false), row.hits);
        EXPECT_NEAR(hit.distance, row.distance, 1e-5f);
        if (row.hits) {
            EXPECT_EQ(hit.frontFacing, 0);
        }
    }
}

TEST(CameraSweep, SlantedRayStopsItsRadiusFromThePlane)
{
    Wall wide(2.0f, true, 10.0f);
    CameraSweepScene scene = {};
    scene.levelModel = &wide.mesh;
    const SweepRay ray = {glm::vec3(0.0f), glm::vec3(0.8660254f, 0.0f, 0.5f)};
    SweepHit hit = {};
    ASSERT_TRUE(CAMSWEEP_Sweep(scene, ray, 10.0f, 0.04f, -1.0f, &hit, false));
    EXPECT_NEAR(hit.distance, (2.0f - 0.04f) / 0.5f, 1e-4f);
}

TEST(CameraSweep, OriginOnAnEdgeOrAgainstTheFaceHitsAtZero)
{
    const SweepTriangle tri =
        COLL_MakeSweepTriangle(glm::vec3(-1.0f, 0.02f, 1.0f), glm::vec3(1.0f, 0.02f, 1.0f), glm::vec3(0.0f, 0.02f, -1.0f));
    float t = -1.0f;
    /* 0.02 from the edge along x at z = 1... and the origin 0.02 from the triangle's plane. */
    const SweepRay onEdge = {glm::vec3(0.0f, 0.0f, 1.0f), glm::vec3(0.0f, 0.0f, 1.0f)};
    EXPECT_TRUE(COLL_SweepSphereSegment(onEdge, tri.u, tri.v, 0.04f, &t));
    EXPECT_EQ(t, 0.0f);
    SweepHit hit = {};
    hit.distance = -1.0f;
    EXPECT_TRUE(COLL_SweepSphereTriangle(onEdge, tri, 0.04f, true, &hit, false));
    EXPECT_EQ(hit.distance, 0.0f);

    /* The segment's ends are spheres: a ray along its line stops r before the end. */
    const SweepRay along = {glm::vec3(-3.0f, 0.0f, 0.0f), glm::vec3(1.0f, 0.0f, 0.0f)};
    EXPECT_TRUE(COLL_SweepSphereSegment(along, glm::vec3(-1.0f, 0.0f, 0.0f), glm::vec3(1.0f, 0.0f, 0.0f), 0.5f, &t));
    EXPECT_NEAR(t, 1.5f, 1e-6f);
    /* Behind the origin counts for nothing. */
    const SweepRay away = {glm::vec3(-3.0f, 0.0f, 0.0f), glm::vec3(-1.0f, 0.0f, 0.0f)};
    EXPECT_FALSE(COLL_SweepSphereSegment(away, glm::vec3(-1.0f, 0.0f, 0.0f), glm::vec3(1.0f, 0.0f, 0.0f), 0.5f, &t));
    EXPECT_EQ(COLL_ClosestPointOnSegment(glm::vec3(5.0f, 1.0f, 0.0f), glm::vec3(0.0f), glm::vec3(2.0f, 0.0f, 0.0f)),
              glm::vec3(2.0f, 0.0f, 0.0f));
}

TEST(CameraSweep, DoorCollidersArePlacedByTheirWorldMatrixAndTheNearestHitWins)
{
    Wall level(3.0f, true), door(0.0f, true);
    CameraSweepScene scene = {};
    scene.levelModel = &level.mesh;
    scene.doorColliders.push_back({&door.mesh, glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, 1.5f))});
    SweepHit hit = {};
    ASSERT_TRUE(CAMSWEEP_Sweep(scene, kRay, 5.0f, 0.04f, 0.06f, &hit, false));
    EXPECT_NEAR(hit.distance, 1.46f, 1e-5f);
    EXPECT_NEAR(hit.triangle.u.z, 1.5f, 1e-6f);

    /* Moved aside, its box keeps it out and the level's wall stands. */
    scene.doorColliders[0].world = glm::translate(glm::mat4(1.0f), glm::vec3(5.0f, 0.0f, 1.5f));
    hit = {};
    ASSERT_TRUE(CAMSWEEP_Sweep(scene, kRay, 5.0f, 0.04f, 0.06f, &hit, false));
    EXPECT_NEAR(hit.distance, 2.96f, 1e-5f);
}

/* A closed box blocker from z0 to z1 across the ray, faces pointing out. */
SweepBlocker boxBlocker(uint32_t id, float z0, float z1)
{
    const glm::vec3 mn(-1.0f, -1.0f, z0), mx(1.0f, 1.0f, z1);
    glm::vec3 c[8];
    for (int i = 0; i < 8; ++i)
        c[i] = glm::vec3((i & 1) ? mx.x : mn.x, (i & 2) ? mx.y : mn.y, (i & 4) ? mx.z : mn.z);
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    SweepBlockerModel model;
    model.boxMin = mn;
    model.boxMax = mx;
    const glm::vec3 centre = (mn + mx) * 0.5f;
    for (auto &q : quads) {
        SweepTriangle t1 = COLL_MakeSweepTriangle(c[q[0]], c[q[1]], c[q[2]]);
        SweepTriangle t2 = COLL_MakeSweepTriangle(c[q[0]], c[q[2]], c[q[3]]);
        /* Wind each face so its normal points away from the centre. */
        if (glm::dot(t1.n, c[q[0]] - centre) < 0.0f) {
            t1 = COLL_MakeSweepTriangle(c[q[0]], c[q[2]], c[q[1]]);
            t2 = COLL_MakeSweepTriangle(c[q[0]], c[q[3]], c[q[2]]);
        }
        model.triangles.push_back(t1);
        model.triangles.push_back(t2);
    }
    return SweepBlocker{id, glm::mat4(1.0f), {model}};
}

TEST(CameraSweep, BlockersStopTheEyeOnlyWhereItWouldEndInside)
{
    const struct {
        const char *name;
        std::vector<std::pair<float, float>> boxes;
        bool hits;
        float distance;
    } rows[] = {
        {"passed right through", {{1.0f, 2.0f}}, false, 5.0f},
        {"eye ends inside", {{3.0f, 7.0f}}, true, 3.0f - 0.06f},
        /* The origin inside one whose far side lies before the eye: nothing from it. */
        {"starting inside, leaving it", {{-1.0f, 2.0f}}, false, 5.0f},
        {"starting inside, eye in the next", {{-1.0f, 2.0f}, {4.0f, 8.0f}}, true, 4.0f - 0.06f},
        /* Inside one and ending inside it: no entry to stop at. */
        {"starting and ending inside", {{-1.0f, 8.0f}}, false, 5.0f},
        {"through one, ending in the other", {{1.0f, 2.0f}, {4.0f, 8.0f}}, true, 4.0f - 0.06f},
    };
    for (auto &row : rows) {
        SCOPED_TRACE(row.name);
        CameraSweepScene scene = {};
        uint32_t id = 1;
        for (auto &b : row.boxes)
            scene.blockers.push_back(boxBlocker(id++, b.first, b.second));
        SweepHit hit = {};
        EXPECT_EQ(CAMSWEEP_Sweep(scene, kRay, 5.0f, 0.04f, 0.06f, &hit, false), row.hits);
        EXPECT_NEAR(hit.distance, row.distance, 1e-4f);
        /* Without blocker radius the blockers are not looked at. */
        hit = {};
        EXPECT_FALSE(CAMSWEEP_Sweep(scene, kRay, 5.0f, 0.04f, -1.0f, &hit, false));
    }
}

TEST(CameraSweep, EventsAtEqualDistancesLeaveBeforeTheyEnter)
{
    auto ev = [](uint32_t object, uint8_t kind, float d) {
        SweepEvent e = {object, kind, d, {}};
        e.hit.distance = d;
        return e;
    };
    /* Object 1 ends where object 2 begins, and the eye lies in 2: leaving 1 first brings the
     * count back to its smallest, so 2's entry at 2.0 is the stop (entering first would stop
     * the eye at 1.0, before an object it only passes through). */
    std::vector<SweepEvent> events = {ev(2, SWEEP_EVENT_ENTRY, 2.0f), ev(1, SWEEP_EVENT_EXIT, 2.0f),
                                      ev(1, SWEEP_EVENT_ENTRY, 1.0f)};
    int pick = CAMSWEEP_PickBlockerEntry(events, {});
    ASSERT_GE(pick, 0);
    EXPECT_EQ(events[(size_t)pick].object, 2u);
    EXPECT_EQ(events[(size_t)pick].distance, 2.0f);

    events = {ev(2, SWEEP_EVENT_ENTRY, 2.0f), ev(1, SWEEP_EVENT_EXIT, 2.0f)};
    pick = CAMSWEEP_PickBlockerEntry(events, {1});
    ASSERT_GE(pick, 0);
    EXPECT_EQ(events[(size_t)pick].object, 2u);
    EXPECT_EQ(events[0].kind, SWEEP_EVENT_EXIT);

    /* Two entries at one distance: the lower object first. */
    events = {ev(7, SWEEP_EVENT_ENTRY, 3.0f), ev(4, SWEEP_EVENT_ENTRY, 3.0f)};
    pick = CAMSWEEP_PickBlockerEntry(events, {});
    ASSERT_GE(pick, 0);
    EXPECT_EQ(events[(size_t)pick].object, 4u);

    /* Every entry matched by its exit: the earlier result stands. */
    events = {ev(3, SWEEP_EVENT_ENTRY, 1.0f), ev(3, SWEEP_EVENT_EXIT, 2.0f)};
    EXPECT_EQ(CAMSWEEP_PickBlockerEntry(events, {}), -1);
}

} // namespace

namespace {

/* A sweep asked to draw, with the debug overlay there and its "Collisions" switch on,
 * appends its debug lines: the wall part's tested box (12 edges), the two triangles it
 * hit with a cross at each touching point (3 + 3 lines each), and the ray's two segments,
 * green up to the stop and orange beyond it, ending at the maximum distance. With the
 * switch off, or a sweep not asked to draw, nothing is appended. */
TEST(CameraSweep, ADrawingSweepAppendsItsDebugLinesWhileCollisionsAreShown)
{
    DebugUIReset();
    DebugUI *ui = DebugUICreate(nullptr);
    ASSERT_NE(ui, nullptr);
    Wall facing(2.0f, true);
    CameraSweepScene scene = {};
    scene.levelModel = &facing.mesh;
    struct Case {
        const char *what;
        vx_uint8 collisions;
        bool draw;
        int lines;
    } const cases[] = {
        {"switch off", 0, true, 0},
        {"not drawing", 1, false, 0},
        {"drawing", 1, true, 12 + 2 * (3 + 3) + 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        g_debugShowCollisions = c.collisions;
        SweepHit hit = {};
        EXPECT_TRUE(CAMSWEEP_Sweep(scene, kRay, 5.0f, 0.04f, 0.06f, &hit, c.draw));
        ASSERT_EQ(DebugLineCount(), c.lines);
        if (c.lines) {
            const DebugLine *l = DebugLines();
            const DebugLine &clear = l[c.lines - 2], &blocked = l[c.lines - 1];
            EXPECT_EQ(clear.from[2], 0.0f);
            EXPECT_FLOAT_EQ(clear.to[2], 1.96f);
            EXPECT_FLOAT_EQ(blocked.from[2], 1.96f);
            EXPECT_FLOAT_EQ(blocked.to[2], 5.0f);
            EXPECT_NE(clear.colour, blocked.colour);
        }
        DebugPanelsDraw(ui); /* a drawn frame uses them up */
    }
    DebugUIReset();
}

} // namespace
