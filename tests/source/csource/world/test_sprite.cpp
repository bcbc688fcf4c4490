/*
 * Sprites: the quad, material and actor a picture sprite is made of; a missing picture
 * shown as an untextured quad; containers, instances and the alpha box; easing that
 * snaps within its tolerances and reaches its targets alike at any frame rate; destroying
 * a sprite with sprites hanging below it.
 */
#include <math.h>

#include "tests/source/csource/world/scene_test_support.h"

namespace {

using namespace scenetest;

class SpriteTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        SCENE_CreateRoot();
    }
    /* Picture names resolve under folder instead of the game folder. */
    static void PicturesFrom(const std::string &folder)
    {
        static std::string base;
        base = folder;
        WorldServices sv = *WORLD_GetServices();
        sv.gamePath = [](const char *name) -> const char * {
            static std::string p;
            p = base + "/" + name;
            return p.c_str();
        };
        WORLD_SetServices(&sv);
    }
};

const char *kTitle = "gdata/frontend/tarqtitf.pix";

TEST_F(SpriteTest, PictureSpriteIsAQuadUnderTheOverlay)
{
    g_materialQuality.mipInterpolation = 0;
    Sprite *s = SPRITE_Create(kTitle, 148, 88, 0.0f, 0.042f, 0.0f, 1.0f);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SpriteList, s);
    vx_actor *a = s->actor;
    EXPECT_EQ(a->parent, OverlayRoot);
    EXPECT_STREQ(a->identifier, kTitle);
    ASSERT_NE(a->model, nullptr);
    EXPECT_EQ(a->model->nvertices, 4);
    EXPECT_FLOAT_EQ(a->model->vertices[0].p.x, -148 * 0.00028f);
    EXPECT_FLOAT_EQ(a->model->vertices[0].p.y, 88 * 0.00028f);
    EXPECT_FLOAT_EQ(a->model->vertices[2].p.z, -(0.1f + 0.01f));
    EXPECT_FLOAT_EQ(a->model->vertices[2].map.x, 0.99999988f);
    EXPECT_STREQ(a->material->identifier, "Sprite");
    EXPECT_EQ(a->material->flags, VX_MATF_MAP_INTERPOLATION);
    ASSERT_NE(a->material->colour_map, nullptr);
    EXPECT_EQ(a->material->colour_map->width, 296);
    EXPECT_EQ(User(a->material)->game, (vx_uint32)MATERIAL_GAME_BLENDED);
    EXPECT_EQ(VxMapFind("tarqtitf"), a->material->colour_map) << "the picture is a registered map";
    EXPECT_FLOAT_EQ(a->t.t.mat.m[3][1], 0.042f);

    /* With mip interpolation on, the mapping is inset by one texel. */
    g_materialQuality.mipInterpolation = 1;
    Sprite *inset = SPRITE_Create(kTitle, 148, 88, 0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(inset->actor->model->vertices[0].map.x, 1.0f / 296.0f + 1.1920929e-07f);
    EXPECT_FLOAT_EQ(inset->actor->model->vertices[2].map.y, 175.0f / 176.0f - 1.1920929e-07f);

    SPRITE_Destroy(s);
    SPRITE_Destroy(inset);
    EXPECT_EQ(SpriteList, nullptr);
    EXPECT_EQ(VxMapCount(NULL), 0u);
    EXPECT_EQ(VxModelCount(NULL), 0u);
    EXPECT_EQ(VxMaterialCount("Sprite"), 0u);
}

TEST_F(SpriteTest, MissingPictureIsAnUntexturedQuad)
{
    Sprite *s = SPRITE_Create("gdata/frontend/nothere.pix", 100, 100, 0, 0, 0, 1.0f);
    ASSERT_NE(s, nullptr);
    auto errors = ErrorsOf(SPRITE_CATEGORY);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Missing sprite 'gdata/frontend/nothere.pix'");
    EXPECT_EQ(s->actor->material->colour_map, nullptr);
    EXPECT_FLOAT_EQ(s->actor->model->vertices[3].p.x, 0.00896f) << "32 pixels";

    /* A corrupt picture too: logged, and the game goes on. */
    std::string good = ReadBytes(GameDir() + "/" + kTitle);
    std::string bad = good.substr(0, 64);
    WriteBytes(dir_ + "/bad.pix", bad);
    PicturesFrom(dir_);
    Sprite *b = SPRITE_Create("bad.pix", 10, 10, 0, 0, 0, 1.0f);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->actor->material->colour_map, nullptr);
    EXPECT_EQ(OpenCount(VX_MEMORY_DATAFILE), 0);
    EXPECT_EQ(OpenCount(VX_MEMORY_FILE), 0);
}

TEST_F(SpriteTest, EasingStepsAndSnaps)
{
    g_frameTime = 1.0f / 30.0f;
    Sprite *s = SPRITE_Create(nullptr, 0, 0, 0, 0, 0, 1.0f);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->actor->type, VX_ACTOR_NONE) << "a container";
    SPRITE_SetTargetScale(s, 2.0f);
    SPRITE_UpdateAll();
    EXPECT_FLOAT_EQ(s->scale, 1.125f);
    EXPECT_FLOAT_EQ(s->actor->t.t.mat.m[0][0], 1.125f);
    EXPECT_FALSE(SPRITE_IsSettled(s));
    int frames = 1;
    while (!SPRITE_IsSettled(s) && frames < 100) {
        float gap = 2.0f - s->scale;
        SPRITE_UpdateAll();
        frames++;
        if (gap < 0.1f) {
            EXPECT_EQ(s->scale, 2.0f) << "within 0.1 it snaps";
        }
    }
    EXPECT_EQ(s->scale, 2.0f);

    SPRITE_SetTargetPosition(s, 0.05f, -0.02f, 0.0f);
    for (int i = 0; i < 200 && !SPRITE_IsSettled(s); i++) {
        float gap = fabsf(0.05f - s->x);
        SPRITE_UpdateAll();
        if (gap < 0.001f) {
            EXPECT_EQ(s->x, 0.05f);
        }
    }
    EXPECT_EQ(s->x, 0.05f) << "exactly on the target";
    EXPECT_EQ(s->y, -0.02f);
    EXPECT_EQ(s->actor->t.t.mat.m[3][0], 0.05f);

    /* Setting the place applies at once: one easing step from there. */
    SPRITE_SetPosition(s, 0.1f, 0.1f, 0.0f);
    float x = 0.1f + (0.05f - 0.1f) / 8.0f;
    EXPECT_NEAR(s->x, x, 1e-6);
    EXPECT_FALSE(SPRITE_IsSettled(s)) << "moved away from its target";
    SPRITE_SetEasing(s, 2.0f);
    SPRITE_UpdateAll();
    EXPECT_NEAR(s->x, x + (0.05f - x) / 2.0f, 1e-6);
}

TEST_F(SpriteTest, TemplatesInstancesBoxesAndChildren)
{
    Sprite *tmpl = SPRITE_Create(kTitle, 148, 88, 0, 0, 0, 1.0f);
    Sprite *inst = SPRITE_CreateInstance(tmpl, 0.01f, 0.0f, 0.0f);
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(inst->instance, 1);
    EXPECT_EQ(inst->actor->parent, CameraActor);
    EXPECT_EQ(inst->actor->model, tmpl->actor->model);
    SPRITE_Destroy(inst);
    EXPECT_EQ(VxModelCount(NULL), 1u) << "the template keeps its model";
    EXPECT_EQ(VxMaterialCount("Sprite"), 1u);
    EXPECT_EQ(VxMapCount("tarqtitf"), 1u);

    Sprite *box = SPRITE_CreateAlphaBox(0.1f, 0.05f, 0, 0, 0);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->actor->material->opacity, 128);
    EXPECT_EQ(box->actor->material->colour, 0x010101u) << "outside the title scene";
    EXPECT_FLOAT_EQ(box->actor->model->vertices[0].p.z, -(0.1f + 0.001f));

    /* A container with a picture hanging from it: destroying the container first takes
     * the picture's record with it instead of leaving it on a freed actor. */
    Sprite *container = SPRITE_Create(nullptr, 0, 0, 0.02f, 0, 0, 1.0f);
    Sprite *child = SPRITE_Create(kTitle, 10, 10, 0.01f, 0, 0, 1.0f);
    SPRITE_AttachTo(child, container);
    EXPECT_EQ(child->actor->parent, container->actor);
    EXPECT_FLOAT_EQ(child->actor->t.t.mat.m[3][0], 0.01f) << "its place is now relative";
    SPRITE_Hide(container);
    EXPECT_EQ(container->actor->render_style, VX_RSTYLE_NONE);
    SPRITE_Show(container);
    SPRITE_Destroy(container);
    int left = 0;
    for (Sprite *s = SpriteList; s; s = s->next)
        left++;
    EXPECT_EQ(left, 2) << "the template and the box";
    SPRITE_DestroyAll();
    EXPECT_EQ(SpriteList, nullptr);
    EXPECT_EQ(VxModelCount(NULL), 0u);
    EXPECT_EQ(VxMapCount(NULL), 0u);
}

TEST_F(SpriteTest, ChangeImageKeepsTheOldOneWhenTheNewIsMissing)
{
    Sprite *s = SPRITE_Create(kTitle, 148, 88, 0, 0, 0, 1.0f);
    vx_pixelmap *old = s->actor->material->colour_map;
    SPRITE_ChangeImage(s, "gdata/frontend/nothere.pix");
    EXPECT_EQ(s->actor->material->colour_map, old);
    EXPECT_EQ(ErrorsOf(SPRITE_CATEGORY).size(), 1u);
    SPRITE_ChangeImage(s, "gdata/frontend/tarqtitl.pix");
    ASSERT_NE(s->actor->material->colour_map, nullptr);
    EXPECT_EQ(s->actor->material->colour_map->width, 148);
    EXPECT_EQ(VxMapCount(NULL), 1u) << "the old picture is gone";
    SPRITE_SetForceFront(s);
    EXPECT_NE(s->actor->material->flags & VX_MATF_FORCE_FRONT, 0u);
}

/* The panel's pictures are made again at every level start: a picture is read from its
 * file once, and later sprites get copies of it, alike to the byte and each their own. A
 * failed load in between (which frees the pixelmaps that appeared during it) leaves the
 * kept picture alone. */
TEST_F(SpriteTest, APictureIsReadOnceAndLaterSpritesGetCopies)
{
    std::string good = ReadBytes(GameDir() + "/" + kTitle);
    WriteBytes(dir_ + "/kept.pix", good);
    WriteBytes(dir_ + "/bad.pix", good.substr(0, 64));
    PicturesFrom(dir_);

    Sprite *first = SPRITE_Create("kept.pix", 148, 88, 0, 0, 0, 1.0f);
    ASSERT_NE(first->actor->material->colour_map, nullptr);
    WriteBytes(dir_ + "/kept.pix", good.substr(0, 64)); /* a read now would fail */
    Sprite *bad = SPRITE_Create("bad.pix", 10, 10, 0, 0, 0, 1.0f);
    EXPECT_EQ(bad->actor->material->colour_map, nullptr);
    Sprite *second = SPRITE_Create("kept.pix", 148, 88, 0, 0, 0, 1.0f);
    vx_pixelmap *a = first->actor->material->colour_map;
    vx_pixelmap *b = second->actor->material->colour_map;
    ASSERT_NE(b, nullptr) << "the second sprite did not read the file again";
    EXPECT_NE(a, b);
    EXPECT_EQ(b->type, a->type);
    EXPECT_EQ(b->width, a->width);
    EXPECT_EQ(b->height, a->height);
    EXPECT_STREQ(b->identifier, a->identifier);
    int differing = 0;
    for (int y = 0; y < a->height; y++)
        for (int x = 0; x < a->width; x++)
            differing += VxPixelmapPixelQuery(a, x, y) != VxPixelmapPixelQuery(b, x, y);
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(OpenCount(VX_MEMORY_FILE), 0);

    SPRITE_Destroy(first);
    Sprite *third = SPRITE_Create("kept.pix", 148, 88, 0, 0, 0, 1.0f);
    ASSERT_NE(third->actor->material->colour_map, nullptr);
    EXPECT_EQ(VxPixelmapPixelQuery(third->actor->material->colour_map, 10, 10), VxPixelmapPixelQuery(b, 10, 10));
    SPRITE_Destroy(second);
    SPRITE_Destroy(third);
    SPRITE_Destroy(bad);
    EXPECT_EQ(VxMapCount(NULL), 0u) << "the sprites' copies are gone with them";
}

/* Sprites and texts ease alike at any frame rate: the time to settle differs by at most
 * a frame or so, and midway they are near each other. */
TEST_F(SpriteTest, EasingIsAlikeAtAnyFrameRate)
{
    struct Result {
        float settled;
        float xHalfway;
        float textSettled;
    };
    auto run = [](float fps) {
        Result r = {0, 0, 0};
        g_frameTime = 1.0f / fps;
        Sprite *s = SPRITE_Create(nullptr, 0, 0, 0, 0, 0, 1.0f);
        TextObject *t = TEXT_Create("~EASE", 0, 0, 0.2f, TEXT_CENTRE, 0);
        SPRITE_SetTargetPosition(s, 0.05f, 0, 0);
        SPRITE_SetTargetScale(s, 3.0f);
        TEXT_SetTargetScale(t, 1.0f);
        float time = 0;
        for (int i = 0; i < 2000 && (!SPRITE_IsSettled(s) || !TEXT_IsSettled(t)); i++) {
            SPRITE_UpdateAll();
            TEXT_UpdateAll();
            time += g_frameTime;
            if (r.xHalfway == 0 && time >= 0.25f)
                r.xHalfway = s->x;
            if (r.settled == 0 && SPRITE_IsSettled(s))
                r.settled = time;
            if (r.textSettled == 0 && TEXT_IsSettled(t))
                r.textSettled = time;
        }
        SPRITE_Destroy(s);
        TEXT_Destroy(t);
        return r;
    };
    Result slow = run(30.0f), fast = run(144.0f);
    EXPECT_GT(slow.settled, 0.3f);
    EXPECT_NEAR(fast.settled, slow.settled, 0.1f);
    EXPECT_NEAR(fast.xHalfway, slow.xHalfway, 0.004f);
    EXPECT_NEAR(fast.textSettled, slow.textSettled, 1.0f / 30.0f + 0.01f);
}

} // namespace
