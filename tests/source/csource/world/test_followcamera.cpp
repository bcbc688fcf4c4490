/*
 * The follow camera's frame step and the sweep's scene gathered from the level: the
 * renderer's map model, door colliders placed by their pose, camera blockers' model sets;
 * orbit widening, style floors, the minimum distance, the field of view, the wobble, the
 * paused and cut-scene frames.
 */
#include <math.h>

#include "render/hdassets.h"
#include "render/hdmodel.h"
#include "render/hdsweep.h"
#include "render/renderer.h"
#include "source/csource/strat/strattick.h"
#include "tests/source/csource/world/camera_test_support.h"

namespace {

using namespace camtest;

/* A square wall of half-size 3 across z = z in model space, facing +z or -z, as a
 * high-definition part of one sub-mesh. */
struct HDWall {
    float positions[12];
    uint32_t indices[6];
    HDSweepSubMesh subMesh;
    HDSweepPart part;
    HDSweepModel model;

    HDWall(float z, bool facingPlusZ)
    {
        const float corners[4][2] = {{-3, -3}, {3, -3}, {-3, 3}, {3, 3}};
        for (int i = 0; i < 4; ++i) {
            positions[3 * i] = corners[i][0];
            positions[3 * i + 1] = corners[i][1];
            positions[3 * i + 2] = z;
        }
        /* U V W and W V Z face -z with these corners; the swapped order faces +z. */
        const uint32_t minus[6] = {0, 1, 2, 2, 1, 3}, plus[6] = {0, 2, 1, 1, 2, 3};
        for (int i = 0; i < 6; ++i)
            indices[i] = facingPlusZ ? plus[i] : minus[i];
        subMesh = HDSweepSubMesh{6, 0, {-3, -3, z}, {3, 3, z}};
        part = HDSweepPart{positions, 4, indices, 6, &subMesh, 1};
        model = HDSweepModel{&part, 1};
    }
};

/* A cube of half-size h (world units) around the origin as a model set of one model,
 * twelve triangles facing out. */
struct CubeSet {
    ModelVertex vertices[8];
    ModelFace faces[12];
    SetModel model;
    ModelSet set;

    explicit CubeSet(vx_int16 h)
    {
        memset((void *)this, 0, sizeof *this);
        for (int i = 0; i < 8; ++i)
            vertices[i] = ModelVertex{(vx_int16)(i & 1 ? h : -h), (vx_int16)(i & 2 ? h : -h), (vx_int16)(i & 4 ? h : -h), 0};
        /* Each side: the four corners with one coordinate fixed, as two triangles. */
        int f = 0;
        for (int axis = 0; axis < 3; ++axis)
            for (int side = 0; side < 2; ++side) {
                int c[4], n = 0;
                for (int i = 0; i < 8; ++i)
                    if (((i >> axis) & 1) == side)
                        c[n++] = i;
                const int tris[2][3] = {{c[0], c[1], c[2]}, {c[2], c[1], c[3]}};
                for (const auto &t : tris) {
                    auto at = [&](int i) { return glm::vec3(vertices[i].x, vertices[i].y, vertices[i].z); };
                    const SweepTriangle tri = COLL_MakeSweepTriangle(at(t[0]), at(t[1]), at(t[2]));
                    const bool out = tri.n[axis] * (side ? 1.0f : -1.0f) > 0.0f;
                    faces[f].index[0] = (vx_uint16)t[0];
                    faces[f].index[1] = (vx_uint16)(out ? t[1] : t[2]);
                    faces[f].index[2] = (vx_uint16)(out ? t[2] : t[1]);
                    ++f;
                }
            }
        model.vertexCount = 8;
        model.vertices = vertices;
        model.faceCount = 12;
        model.faces = faces;
        set.modelCount = 1;
        set.models = &model;
    }
};

const SweepRay kAlongMinusZ = {glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, -1.0f)};

class FollowCameraTest : public CameraTest {
protected:
    LevelMap map = {};

    void TearDown() override
    {
        RendererResize(0, 0, 0, 0);
        CameraTest::TearDown();
    }
    /* A level: camera mode 2 on a map with its camera ceiling. */
    void OnLevel(int style, float ceiling)
    {
        map.topHeight = ceiling;
        CurrentLevelMap = &map;
        CurrentStyle = style;
        CameraRig.mode = CAMERA_MODE_LEVEL;
    }
    /* The goal given per tick and stored for the frames. */
    static void Tick(const glm::vec3 &target)
    {
        g_followCamera.SetTarget(target);
        g_followCamera.StoreTickState();
    }
    static void Frames(int count, float dt)
    {
        for (int i = 0; i < count; ++i)
            g_followCamera.Update(dt, 1.0f);
    }
    static SweepHit Sweep(float maxDistance, bool *hit)
    {
        SweepHit h = {};
        *hit = g_followCamera.Sweep(kAlongMinusZ, maxDistance, FOLLOW_SWEEP_RADIUS, FOLLOW_SWEEP_BLOCKER_RADIUS, &h,
                                    false);
        return h;
    }
};

TEST_F(FollowCameraTest, SweepMeetsTheRenderersMapModelFaceOnAndIgnoresItsBack)
{
    bool hit;
    EXPECT_FLOAT_EQ(Sweep(5.0f, &hit).distance, 5.0f);
    EXPECT_FALSE(hit) << "no map model: nothing in reach";

    HDWall wall(-2.0f, true);
    RendererSetLevelMapModel(&wall.part);
    EXPECT_NEAR(Sweep(5.0f, &hit).distance, 1.96f, 1e-5f);
    EXPECT_TRUE(hit);

    HDWall back(-2.0f, false);
    RendererSetLevelMapModel(&back.part);
    Sweep(5.0f, &hit);
    EXPECT_FALSE(hit) << "a wall facing away from the look point lets the eye through";

    /* A sub-mesh whose index range leaves the part's indices is left out, not read. */
    wall.subMesh.firstIndex = 4;
    RendererSetLevelMapModel(&wall.part);
    Sweep(5.0f, &hit);
    EXPECT_FALSE(hit);
    wall.subMesh.firstIndex = 0;
    wall.subMesh.indexCount = 0xFFFFFFFFu;
    Sweep(5.0f, &hit);
    EXPECT_FALSE(hit);
}

TEST_F(FollowCameraTest, DoorCollidersArePlacedByTheirPoseAndScale)
{
    /* Facing -z at z = +0.5 in its own space: turned half round, doubled and moved to
     * z = -1 it faces the look point at z = -2. */
    HDWall wall(0.5f, false);
    /* The door's model comes from the asset manager's object table through the set's
     * link: the wall stands in as the loaded "original" variant with its CPU copy. */
    ASSERT_NE(HDAssetManagerCreate(), nullptr);
    g_hdAssets->objects.load = [&wall](const char *, uint32_t variant) -> HDModel * {
        if (variant != 0)
            return nullptr;
        HDModel *m = new HDModel();
        m->parts.resize(1);
        HDModelPart &p = m->parts[0];
        p.cpuPositions.assign(wall.positions, wall.positions + 12);
        p.cpuIndices.assign(wall.indices, wall.indices + 6);
        p.vertexCount = 4;
        p.indexCount = 6;
        SubMeshRecord rec = {};
        rec.indexCount = 6;
        for (int i = 0; i < 3; ++i) {
            rec.boundsMin[i] = wall.subMesh.boxMin[i];
            rec.boundsMax[i] = wall.subMesh.boxMax[i];
        }
        p.subMeshes.push_back(rec);
        return m;
    };
    ModelSet set = {};
    HDAssetsLinkModel("DOORCOL.MOD", &set, 1);
    Strat *door = pool.Add(2, 0, 0, -4096, 2048);
    door->scale[2] = 8192;
    door->modelSet = &set;
    StratDoorColliders.push_back(door);
    bool hit;
    EXPECT_NEAR(Sweep(5.0f, &hit).distance, 1.96f, 1e-5f);
    EXPECT_TRUE(hit);

    door->pose.angle[1] = 0; /* unturned it sits at z = 0 facing away */
    Sweep(5.0f, &hit);
    EXPECT_FALSE(hit);

    HDAssetsUnloadLevel(1); /* the level's models are gone: nothing to test */
    door->pose.angle[1] = 2048;
    Sweep(5.0f, &hit);
    EXPECT_FALSE(hit);
    HDAssetManagerDestroy();
}

TEST_F(FollowCameraTest, CameraBlockersStopTheEyeOnlyWhenItWouldEndInsideThem)
{
    CubeSet cube(2048); /* half a unit */
    Strat *block = pool.Add(3, 0, 0, -2 * 4096);
    block->modelSet = &cube.set;
    StratPolygonColliders.push_back(block);
    bool hit;
    Sweep(5.0f, &hit);
    EXPECT_FALSE(hit) << "the ray passes right through the cube";
    EXPECT_NEAR(Sweep(2.0f, &hit).distance, 1.5f - FOLLOW_SWEEP_BLOCKER_RADIUS, 1e-5f);
    EXPECT_TRUE(hit) << "the eye would end inside: it stops at the entry";

    /* A drawn strat is placed where its interpolation node puts it at this frame. */
    block->visible = 1;
    const InterpVec3 at = {0.0f, 0.0f, -4.0f}, turn = {0.0f, 0.0f, 0.0f}, one = {1.0f, 1.0f, 1.0f};
    INTERP_SetNode(&block->bodyNode, &at, &turn, &one, INTERP_TICK);
    INTERP_SetNode(&block->bodyNode, &at, &turn, &one, INTERP_TICK);
    Sweep(2.0f, &hit);
    EXPECT_FALSE(hit) << "now out of reach";
}

TEST_F(FollowCameraTest, BlockerModelsSplitQuadsAndDropFacesNamingMissingVertices)
{
    ModelVertex v[4] = {{0, 0, 0, 0}, {4096, 0, 0, 0}, {0, 4096, 0, 0}, {4096, 4096, 8192, 0}};
    ModelFace faces[2] = {};
    faces[0].flags = MODEL_FACE_QUAD;
    faces[0].index[0] = 0, faces[0].index[1] = 1, faces[0].index[2] = 2, faces[0].index[3] = 3;
    faces[1].index[0] = 0, faces[1].index[1] = 1, faces[1].index[2] = 9;
    SetModel m = {};
    m.vertexCount = 4, m.vertices = v, m.faceCount = 2, m.faces = faces;
    ModelSet set = {};
    set.modelCount = 1, set.models = &m;
    SweepBlockerModel out;
    CAMSWEEP_BlockerModel(set, 0, &out);
    ASSERT_EQ(out.triangles.size(), 2u);
    EXPECT_EQ(out.triangles[0].w, glm::vec3(0, 1, 0));
    EXPECT_EQ(out.triangles[1].u, glm::vec3(0, 1, 0)) << "the second half is W V Z";
    EXPECT_EQ(out.triangles[1].v, glm::vec3(1, 0, 0));
    EXPECT_EQ(out.triangles[1].w, glm::vec3(1, 1, 2));
    EXPECT_EQ(out.boxMin, glm::vec3(0, 0, 0));
    EXPECT_EQ(out.boxMax, glm::vec3(1, 1, 2));
    CAMSWEEP_BlockerModel(set, 1, &out);
    EXPECT_TRUE(out.triangles.empty()) << "a model number past the set";
}

TEST_F(FollowCameraTest, OrbitWidensByUpToAThirdAndAHalfAsTheCameraRises)
{
    struct Case {
        float height, distance, horizontal;
    } cases[] = {{0.0f, 2.0f, 2.0f}, {0.03125f, 2.0f, 2.0f}, {0.515625f, 2.0f, 2.35f}, {1.0f, 2.0f, 2.7f},
                 {3.0f, 2.0f, 2.7f}};
    for (const Case &c : cases) {
        g_followCamera.Reset(glm::vec3(0.0f), c.distance, 0.0f, c.height);
        EXPECT_NEAR(g_followCamera.orbitDistance(), hypotf(c.height, c.horizontal), 1e-5f) << c.height;
        EXPECT_NEAR(g_followCamera.pitch(), atanf(c.height / c.horizontal), 1e-6f) << c.height;
    }
}

TEST_F(FollowCameraTest, TheTargetKeepsAboveTheStyleFloorOnALevel)
{
    struct Case {
        int style;
        bool level;
        float y, floor;
    } cases[] = {{1, true, -1.0f, -0.25f}, {11, true, -1.0f, -0.25f}, {3, true, 0.0f, 0.03125f},
                 {3, true, 0.5f, 0.5f}, {3, false, -1.0f, -1.0f}};
    for (const Case &c : cases) {
        if (c.level)
            OnLevel(c.style, 10.0f);
        else
            CameraRig.mode = CAMERA_MODE_NONE;
        /* Snapped, then smoothed toward a goal below the floor from above it. */
        g_followCamera.Reset(glm::vec3(0.0f, c.y, 0.0f), 1.0f, 0.0f, 0.0f);
        EXPECT_FLOAT_EQ(g_followCamera.GetDampedTarget().y, c.floor) << "style " << c.style;
        g_followCamera.Reset(glm::vec3(0.0f, c.floor + 0.3f, 0.0f), 1.0f, 0.0f, 0.0f);
        Tick(glm::vec3(0.0f, c.y, 0.0f));
        Frames(60, 1.0f / 60.0f);
        EXPECT_NEAR(g_followCamera.GetDampedTarget().y, c.floor, 0.3f * expf(-4.0f) + 1e-5f) << "style " << c.style;
        EXPECT_GE(g_followCamera.GetDampedTarget().y, c.floor - 1e-6f);
    }
}

TEST_F(FollowCameraTest, ARisenTargetTrailsItsGoalByAtMostAThirdOfAUnit)
{
    g_followCamera.Reset(glm::vec3(0.0f, 2.0f, 0.0f), 1.0f, 0.0f, 0.0f);
    Tick(glm::vec3(0.0f, 0.0f, 0.0f));
    Frames(1, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(g_followCamera.GetDampedTarget().y, 0.35f);
}

TEST_F(FollowCameraTest, ASweepHitPullsTheEyeInButNeverNearerThanTheMinimum)
{
    g_followCamera.Reset(glm::vec3(0.0f), 3.0f, 0.0f, 0.0f); /* eye along -z */
    g_followCamera.SetSweepEnabled(1);
    Tick(glm::vec3(0.0f));
    struct Case {
        float wallZ, distance;
    } cases[] = {{-2.0f, 1.96f}, {-0.05f, FOLLOW_MIN_DISTANCE}, {-5.0f, 3.0f}};
    for (const Case &c : cases) {
        g_followCamera.Reset(glm::vec3(0.0f), 3.0f, 0.0f, 0.0f);
        HDWall wall(c.wallZ, true);
        RendererSetLevelMapModel(&wall.part);
        Frames(1, 1.0f / 60.0f);
        EXPECT_NEAR(g_followCamera.GetEyePosition().z, -c.distance, 1e-5f) << c.wallZ;
        EXPECT_NEAR(g_followCamera.dampedDistance().current, c.distance, 1e-5f) << c.wallZ;
    }
    RendererSetLevelMapModel(nullptr);
}

TEST_F(FollowCameraTest, FieldOfViewKeepsTheHorizontalFieldOfSixteenByNine)
{
    struct Case {
        int width, height;
        float fov;
    } cases[] = {{1920, 1080, 1.0821041f}, {2560, 1080, 1.0821041f}, {1024, 768, 1.3509f}, {640, 480, 1.3509f},
                 {0, 0, 1.0821041f}};
    for (const Case &c : cases) {
        RendererResize(c.width, c.height, 1, 0);
        EXPECT_NEAR(g_followCamera.GetVerticalFov(), c.fov, 1e-4f) << c.width << "x" << c.height;
    }
    RendererResize(1920, 1080, 1, 0);
    EXPECT_NEAR(2.0f * atanf(1.0681967f / 1.7777778f), 1.0821041f, 1e-6f) << "both rules meet at 16:9";
    g_debugFreeCamera = 1;
    EXPECT_FLOAT_EQ(g_followCamera.GetVerticalFov(), g_followCamera.fovOverride());
}

TEST_F(FollowCameraTest, TheWobbleShakesTheLookPointForEightTenthsOfASecond)
{
    g_followCamera.Reset(glm::vec3(0.0f, 1.0f, 0.0f), 1.0f, 0.0f, 0.0f);
    Tick(glm::vec3(0.0f, 1.0f, 0.0f));
    g_followCamera.StartWobble();
    Frames(1, 0.1f);
    EXPECT_NEAR(g_followCamera.GetEyePosition().y, 1.0f + sinf(-2.2f) * 0.0625f, 1e-6f) << "its first offset";
    EXPECT_EQ(g_followCamera.GetWobbleProgress(), 4);
    Frames(6, 0.1f);
    EXPECT_GT(g_followCamera.GetWobbleTime(), 0.0f);
    Frames(1, 0.1f);
    EXPECT_EQ(g_followCamera.GetWobbleTime(), -1.0f);
    EXPECT_EQ(g_followCamera.GetWobbleProgress(), 0);
    Frames(1, 0.1f);
    EXPECT_NEAR(g_followCamera.GetEyePosition().y, 1.0f, 1e-6f);
}

TEST_F(FollowCameraTest, PausedItOnlyCopiesItsPoseBackAndUnderACutSceneItStaysPut)
{
    g_followCamera.Reset(glm::vec3(1.0f, 0.5f, 0.0f), 2.0f, 0.0f, 0.0f);
    Tick(glm::vec3(1.0f, 0.5f, 0.0f));
    Frames(1, 0.0f);
    const glm::vec3 eye = g_followCamera.GetEyePosition();
    Tick(glm::vec3(9.0f, 9.0f, 9.0f));
    GamePaused = 1;
    CameraState.x = 1;
    Frames(30, 1.0f / 30.0f);
    EXPECT_EQ(g_followCamera.GetDampedTarget(), glm::vec3(1.0f, 0.5f, 0.0f)) << "nothing moves";
    EXPECT_EQ(g_followCamera.GetEyePosition(), eye);
    EXPECT_EQ(CameraState.x, 4096) << "the pose is copied back into the legacy camera";

    GamePaused = 0;
    g_followCamera.SetPoseMode(FOLLOW_POSE_DIRECT);
    g_followCamera.SetEyeAndLookAt(glm::vec3(5.0f, 6.0f, 7.0f), glm::vec3(0.1f, 0.2f, 0.0f));
    CameraState.x = 1;
    Frames(3, 1.0f / 30.0f);
    EXPECT_EQ(g_followCamera.GetEyePosition(), glm::vec3(5.0f, 6.0f, 7.0f));
    EXPECT_EQ(g_followCamera.GetLookAtPosition(), glm::vec3(0.1f, 0.2f, 0.0f));
    EXPECT_EQ(CameraState.x, 1);
    EXPECT_EQ(g_followCamera.GetDampedTarget(), glm::vec3(1.0f, 0.5f, 0.0f));

    g_followCamera.SetPoseMode(0);
    Frames(1, 1.0f / 30.0f);
    EXPECT_GT(g_followCamera.GetDampedTarget().x, 1.0f) << "back to following";
}

TEST_F(FollowCameraTest, ViewAimsAtTheLookPointRaisedTowardThePlayer)
{
    OnLevel(3, 10.0f);
    Strat *player = Subject(0, 0, 0, 0);
    const InterpVec3 high = {0.0f, 1.6f, 0.0f}, none = {0.0f, 0.0f, 0.0f}, one = {1.0f, 1.0f, 1.0f};
    INTERP_SetNode(&player->bodyNode, &high, &none, &one, INTERP_TICK);
    INTERP_SetNode(&player->bodyNode, &high, &none, &one, INTERP_TICK);
    g_followCamera.Reset(glm::vec3(0.0f, 0.5f, 0.0f), 2.0f, 0.0f, 0.0f);
    Tick(glm::vec3(0.0f, 0.5f, 0.0f));
    Frames(1, 1.0f / 60.0f);
    EXPECT_NEAR(g_followCamera.lookOffsetTarget(), 2.0f * (1.1f - 0.6f), 1e-5f);
    Frames(300, 1.0f / 60.0f);
    const glm::vec3 &a = g_followCamera.GetLookAtPosition();
    EXPECT_NEAR(a.x, -atanf(1.0f / 2.0f), 1e-3f) << "looking up at the raised aim point";
    EXPECT_NEAR(a.y, 0.0f, 1e-5f) << "yaw 0 puts the eye on -z, looking along +z";
    EXPECT_EQ(a.z, 0.0f);
}

TEST_F(FollowCameraTest, ARidingSubjectLiftsTheCeilingAndTheDampedCeilingFollows)
{
    OnLevel(3, 0.5f);
    Strat *s = Subject(0, 0, 0, 0);
    s->flags2 |= STRAT_F2_STOOD;
    g_followCamera.Reset(glm::vec3(0.0f, 1.0f, 0.0f), 1.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(g_followCamera.dampedCeiling().current, 0.5f) << "snapped to the map's";
    Tick(glm::vec3(0.0f, 1.0f, 0.0f));
    Frames(1, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(map.topHeight, 1.3f);
    EXPECT_GT(g_followCamera.dampedCeiling().current, 0.5f);
    EXPECT_FLOAT_EQ(g_followCamera.GetCeiling(), g_followCamera.dampedCeiling().current);
    CameraRig.mode = CAMERA_MODE_NONE;
    EXPECT_EQ(g_followCamera.GetCeiling(), FLT_MAX) << "off a level there is no ceiling";
}

} // namespace
