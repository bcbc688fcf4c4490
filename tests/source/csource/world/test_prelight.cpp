/*
 * Prelighting: vertices and faces start at the ambient sum and gain each light facing
 * them by the cosine, with no falloff; sums of 1 or more are written as 255; vertices at
 * one position share a smoothed normal; a spot light is skipped with a warning; a model
 * without its arrays, or without room for the work arrays, is left as it was.
 */
#include "tests/source/csource/world/scene_test_support.h"

namespace {

using namespace scenetest;

class PrelightTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        SCENE_CreateRoot();
        SCENE_CreateHandles();
    }
    void TearDown() override
    {
        SCENE_DestroyHandles();
        SceneTest::TearDown();
    }
    /* A light actor of kind and colour at a place, in the scene's light slots. */
    vx_actor *Light(vx_uint8 kind, vx_colour colour, float x = 0, float y = 0, float z = 0)
    {
        vx_actor *a = VxActorAllocate(VX_ACTOR_LIGHT, NULL);
        vx_light *l = (vx_light *)a->type_data;
        l->type = kind;
        l->colour = colour;
        VxMatrix34Translate(&a->t.t.mat, x, y, z);
        EXPECT_EQ(SCENE_AddLight(a), 1);
        return a;
    }
    /* A floor quad facing up (two triangles) under MapHandle at the origin, and a wall
     * triangle facing +z along its far edge, with a vertex of its own (5) where the
     * floor's corner 2 is. */
    vx_model *Piece()
    {
        vx_model *m = VxModelAllocate("piece", 6, 3);
        const float p[6][3] = {{-1, 0, -1}, {-1, 0, 1}, {1, 0, 1}, {1, 0, -1}, {1, 1, 1}, {1, 0, 1}};
        for (int i = 0; i < 6; i++)
            m->vertices[i].p = vx_vector3{{{p[i][0], p[i][1], p[i][2]}}};
        const vx_uint16 f[3][3] = {{0, 1, 2}, {0, 2, 3}, {1, 5, 4}};
        for (int i = 0; i < 3; i++)
            memcpy(m->faces[i].vertices, f[i], sizeof f[i]);
        m->flags |= VX_MODF_UPDATEABLE;
        vx_actor *a = VxActorAdd(MapHandle, VxActorAllocate(VX_ACTOR_MODEL, NULL));
        a->model = m;
        return m;
    }
};

TEST_F(PrelightTest, AmbientPointAndDirectionalLight)
{
    vx_model *m = Piece();
    Light(VX_LIGHT_AMBIENT, 0x404040);
    PRELIGHT_Level(nullptr);
    EXPECT_FLOAT_EQ(PrelightAmbient[0], 0.25f);
    EXPECT_FLOAT_EQ(PrelightAmbient[3], 0.25f);
    EXPECT_EQ(m->vertices[0].red, 63) << "int(0.25 x 255)";
    EXPECT_EQ(m->faces[0].index, 63);

    /* A point light straight above the first corner, far away: no falloff. */
    Light(VX_LIGHT_POINT, 0x800000, -1, 100, -1);
    PRELIGHT_Level(nullptr);
    EXPECT_EQ(m->vertices[3].red, (int)((0.25f + 0.5f) * 255)) << "the floor's up normal faces it";
    EXPECT_EQ(m->vertices[3].grn, 63);
    EXPECT_EQ(m->vertices[3].index, 255) << "intensity 0.25 + 1";
    EXPECT_EQ(m->faces[1].red, (int)((0.25f + 0.5f) * 255));

    /* Two head-on red point lights: red saturates at 255. */
    Light(VX_LIGHT_POINT, 0xFF0000, 5, 100, 5);
    PRELIGHT_Level(nullptr);
    EXPECT_EQ(m->vertices[3].red, 255);
    EXPECT_EQ(m->vertices[3].blu, 63);
}

TEST_F(PrelightTest, FacingAwayKeepsTheAmbientAndNormalsAreShared)
{
    vx_model *m = Piece();
    Light(VX_LIGHT_AMBIENT, 0x202020);
    Light(VX_LIGHT_POINT, 0xFFFFFF, 0, -50, 0); /* below the floor */
    PRELIGHT_Level(nullptr);
    EXPECT_EQ(m->vertices[0].red, 31) << "the floor turns away from a light below it";
    EXPECT_EQ(m->faces[0].red, 31);
    EXPECT_EQ(m->faces[2].red, 31) << "nor does the wall, facing +z";

    SCENE_CreateLights(nullptr); /* a black ambient light only */
    Light(VX_LIGHT_DIRECT, 0xFF0000); /* identity: direction (0, 0, 1) */
    PRELIGHT_Level(nullptr);
    EXPECT_EQ(m->vertices[0].red, 0) << "the floor's normal is up: no light along z";
    EXPECT_GT(m->vertices[2].red, 0) << "corner 2: smoothed with the wall's +z";
    EXPECT_EQ(m->vertices[5].red, m->vertices[2].red) << "vertices at one place share a normal";
    EXPECT_NE(m->vertices[1].red, m->vertices[2].red) << "corner 1 meets one floor face, corner 2 two";
    EXPECT_EQ(m->faces[2].red, 254) << "the wall faces the light: 255 / 256 of it";
}

TEST_F(PrelightTest, SpotLightsAreSkippedWithAWarning)
{
    vx_model *m = Piece();
    Light(VX_LIGHT_AMBIENT, 0x404040);
    Light(VX_LIGHT_SPOT, 0xFFFFFF, 0, 10, 0);
    PRELIGHT_Level(nullptr);
    EXPECT_EQ(m->vertices[0].red, 63) << "the spot light adds nothing";
    bool warned = false;
    for (auto &l : Logs())
        warned = warned || (l.level == VX_LOG_WARNING && l.category == PRELIGHT_CATEGORY);
    EXPECT_TRUE(warned);
}

TEST_F(PrelightTest, ModelsWithoutArraysAreLeftAlone)
{
    vx_actor *a = VxActorAdd(MapHandle, VxActorAllocate(VX_ACTOR_MODEL, NULL));
    a->model = VxModelAllocate("empty", 0, 0);
    VxActorAdd(MapHandle, VxActorAllocate(VX_ACTOR_NONE, NULL));
    Light(VX_LIGHT_AMBIENT, 0x404040);
    PRELIGHT_Level(nullptr);
    EXPECT_TRUE(ErrorsOf(PRELIGHT_CATEGORY).empty());
    VxModelFree(a->model);
    a->model = nullptr;
}

/* Each of the four work arrays failing in turn: the model keeps the colours it had, the
 * failure is logged once, and the next model (and the next level) is lit as usual. */
int g_allocations, g_failAt;
void *FailingCalloc(size_t count, size_t size)
{
    return ++g_allocations == g_failAt ? nullptr : calloc(count, size);
}

TEST_F(PrelightTest, NoRoomForTheWorkArraysLeavesTheModelUnlit)
{
    vx_model *m = Piece();
    Light(VX_LIGHT_AMBIENT, 0x404040);
    for (int failAt = 1; failAt <= 4; failAt++) {
        SCOPED_TRACE("allocation " + std::to_string(failAt) + " fails");
        for (int v = 0; v < m->nvertices; v++)
            m->vertices[v].red = 7;
        m->faces[0].grn = 9;
        Logs().clear();
        g_allocations = 0;
        g_failAt = failAt;
        PRELIGHT_SetCalloc(FailingCalloc);
        PRELIGHT_Level(nullptr);
        PRELIGHT_SetCalloc(nullptr);
        for (int v = 0; v < m->nvertices; v++)
            EXPECT_EQ(m->vertices[v].red, 7) << "vertex " << v;
        EXPECT_EQ(m->faces[0].grn, 9);
        EXPECT_EQ(ErrorsOf(PRELIGHT_CATEGORY).size(), 1u) << "one line for the model";
        PRELIGHT_Level(nullptr);
        EXPECT_EQ(m->vertices[0].red, 63) << "lit once there is room";
    }
}

} // namespace
