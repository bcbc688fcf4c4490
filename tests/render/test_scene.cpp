/*
 * test_scene.cpp -- the scene between the game and the GPU frame, on a render feed and
 * in-memory models through a scripted game link: which fed items draw (the feed asked
 * once a build at the leftover time, its lights once a prepared frame), models short of
 * parts (logged once), the morph part's blend after a teleport, animated and billboard
 * models, the prepared frame (cut-scene letter box, the 2,048 cap logged once per level,
 * lights only with a map, the sky block), the modes and the pre-fade stack.
 */
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "formats/animset.h"
#include "formats/levelmap.h"
#include "formats/modelset.h"
#include "render/hdassetlink.h"
#include "render/hdmaterial.h"
#include "render/hdmodel.h"
#include "render/hdshadow.h"
#include "render/renderer.h"
#include "render/scene.h"
#include "tests/render/linked_model.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"

namespace {

RendererFrameView g_view;

void FrameView(RendererFrameView *v)
{
    *v = g_view;
}

/* The feed as the test lays it out, and what the renderer asked of it. */
RenderFeed g_feed;
int g_feedCalls = 0;
float g_feedTime = -1.0f;
const RenderFeed *Feed(float t)
{
    g_feedCalls++;
    g_feedTime = t;
    return &g_feed;
}
std::vector<RenderFeedLight> g_lights;
int g_lightCalls = 0;
uint32_t Lights(RenderFeedLight out[RENDER_FEED_MAX_LIGHTS])
{
    g_lightCalls++;
    size_t n = std::min<size_t>(g_lights.size(), RENDER_FEED_MAX_LIGHTS);
    std::copy(g_lights.begin(), g_lights.begin() + (ptrdiff_t)n, out);
    return (uint32_t)n;
}

float g_leftover = 0.0f;
float Leftover(void)
{
    return g_leftover;
}

/* A model of n parts, each one sub-mesh of a unit box. */
HDModel MakeModel(int n)
{
    return UnitBoxModel(n, "stone");
}

class SceneTest : public VxLibraryTest {
protected:
    void SetUp() override
    {
        VxLibraryTest::SetUp();
        CaptureLogs();
        MaterialDestroyAll();
        RendererSceneReset();
        memset(&g_view, 0, sizeof g_view);
        g_leftover = 0.0f;
        g_feed = RenderFeed{nullptr, 0};
        g_feedCalls = g_lightCalls = 0;
        g_feedTime = -1.0f;
        g_lights.clear();
        RendererGameLink link = {};
        link.frameView = FrameView;
        link.frameFeed = Feed;
        link.frameLights = Lights;
        link.leftoverTime = Leftover;
        RendererSetGameLink(&link);
        memset(models_, 0, sizeof models_);
        set_.modelCount = 2;
        set_.models = models_;
        set_.hdModel = link_.handle;
    }
    void TearDown() override
    {
        RendererSetGameLink(nullptr);
        RendererSceneReset();
        MaterialDestroyAll();
        ReleaseLogs();
        VxLibraryTest::TearDown();
    }
    /* An item at (x, 0, z) with the test's model set. */
    RenderFeedItem &Add(float x, float z)
    {
        items_.emplace_back();
        RenderFeedItem &s = items_.back();
        memset(&s, 0, sizeof s);
        s.modelSet = &set_;
        for (int k = 0; k < 3; k++)
            s.body.scale[k] = 1.0f;
        s.body.position[0] = x;
        s.body.position[2] = z;
        return s;
    }
    /* The items added so far become the feed. */
    void Link()
    {
        g_feed.items = items_.data();
        g_feed.count = (uint32_t)items_.size();
    }
    int Warnings(const char *needle)
    {
        int n = 0;
        for (const CapturedLine &l : CapturedLog())
            if (l.text.find(needle) != std::string::npos)
                n++;
        return n;
    }

    HDModel model_ = MakeModel(2);
    LinkedObjectModel link_{&model_};
    SetModel models_[2];
    ModelSet set_{};
    std::vector<RenderFeedItem> items_ = std::vector<RenderFeedItem>();
};

} // namespace

TEST_F(SceneTest, WhichFedItemsDraw)
{
    /* An empty feed: nothing drawn. */
    RendererBuildDrawList();
    EXPECT_TRUE(RendererGetDrawList().empty());
    EXPECT_EQ(g_feedCalls, 1);

    items_.reserve(8);
    Add(0, 5);                  /* drawn: two parts */
    Add(3, 5).modelSet = nullptr; /* a feed that breaks its word: skipped, not read */
    Link();
    g_leftover = 0.02f;
    RendererBuildDrawList();
    EXPECT_EQ(g_feedCalls, 2) << "asked once a build";
    EXPECT_EQ(g_feedTime, 0.02f) << "at the time since the last tick";
    const std::vector<DrawItem> &list = RendererGetDrawList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].part, &model_.parts[0]);
    EXPECT_EQ(list[1].part, &model_.parts[1]);
    EXPECT_EQ(list[0].world[12], 0.0f);
    EXPECT_EQ(list[0].world[14], 5.0f);
    /* A second build starts from an empty list. */
    RendererBuildDrawList();
    EXPECT_EQ(RendererGetDrawList().size(), 2u);
    /* Zero models: nothing but a shadow would draw. */
    set_.modelCount = 0;
    RendererBuildDrawList();
    EXPECT_TRUE(RendererGetDrawList().empty());
}

/* The draw list's questions go through the handles the links stored: a live handle
 * answers its asset, and a record never linked, a slot past the table, a variant the
 * table does not hold or a handle into a flushed generation answers null (nothing drawn,
 * nothing read past the tables). */
TEST_F(SceneTest, LinkedHandlesAnswerTheirAssetsAndStaleOnesNull)
{
    ASSERT_NE(g_hdAssets, nullptr);
    EXPECT_EQ(HDAssetsObjectModel(&set_, 0), &model_);
    EXPECT_EQ(HDAssetsObjectModel(&set_, 1), &model_);
    HDModel mapModel = MakeModel(1);
    MorphAnim morph;
    AtlasAsset atlas{nullptr, reinterpret_cast<DescriptorSet *>(&morph)};
    g_hdAssets->maps.generations[ASSET_GENERATION_LEVEL].variants[0].push_back(&mapModel);
    g_hdAssets->maps.generations[ASSET_GENERATION_LEVEL].variants[1].push_back(nullptr);
    g_hdAssets->morphs.generations[ASSET_GENERATION_LEVEL].variants[0].push_back(&morph);
    g_hdAssets->atlases.generations[ASSET_GENERATION_LEVEL].variants[0].push_back(atlas);
    g_hdAssets->atlases.generations[ASSET_GENERATION_LEVEL].variants[1].push_back(AtlasAsset{});
    LevelMap map{};
    map.hdMapModel = AssetHandleMake(ASSET_GENERATION_LEVEL, 0);
    AnimSet anim{};
    anim.hdMorph = AssetHandleMake(ASSET_GENERATION_LEVEL, 0);
    EXPECT_EQ(HDAssetsMapModel(&map, 0), &mapModel);
    EXPECT_EQ(HDAssetsMapModel(&map, 1), nullptr) << "a variant that did not load";
    EXPECT_EQ(HDAssetsMorphOf(&anim), &morph);
    EXPECT_EQ(HDAssetsAtlasSet(ASSET_GENERATION_LEVEL, 0, 0), atlas.set);
    EXPECT_EQ(HDAssetsAtlasSet(ASSET_GENERATION_LEVEL, 0, 1), nullptr);

    const struct {
        AssetHandle handle;
        int variant;
        const char *what;
    } stale[] = {
        {ASSET_HANDLE_NONE, 0, "never linked"},
        {AssetHandleMake(ASSET_GENERATION_LEVEL, 7), 0, "slot past the table"},
        {AssetHandleMake(ASSET_GENERATION_STARTUP, 0), 0, "empty generation"},
        {AssetHandleMake(ASSET_GENERATIONS, 0), 0, "generation out of range"},
        {AssetHandleMake(ASSET_GENERATION_LEVEL, 0), 2, "variant out of range"},
        {AssetHandleMake(ASSET_GENERATION_LEVEL, 0), -1, "negative variant"},
    };
    for (const auto &c : stale) {
        ModelSet set{};
        set.hdModel = c.handle;
        LevelMap m{};
        m.hdMapModel = c.handle;
        AnimSet a{};
        a.hdMorph = c.handle;
        EXPECT_EQ(HDAssetsObjectModel(&set, c.variant), nullptr) << c.what;
        EXPECT_EQ(HDAssetsMapModel(&m, c.variant), nullptr) << c.what;
        if (c.variant == 0) {
            EXPECT_EQ(HDAssetsMorphOf(&a), nullptr) << c.what;
        }
        EXPECT_EQ(HDAssetsAtlasSet(AssetHandleGeneration(c.handle), AssetHandleSlot(c.handle), c.variant), nullptr)
            << c.what;
    }
    EXPECT_EQ(HDAssetsObjectModel(nullptr, 0), nullptr);
    EXPECT_EQ(HDAssetsMapModel(nullptr, 0), nullptr);
    EXPECT_EQ(HDAssetsMorphOf(nullptr), nullptr);

    /* The level's generation flushed: every handle into it is stale and the strat that
     * used it draws nothing. */
    g_hdAssets->ForEachTable([](auto &table) { table.unload = [](auto &) {}; });
    g_hdAssets->FlushGenerations(ASSET_GENERATION_LEVEL);
    EXPECT_EQ(HDAssetsObjectModel(&set_, 0), nullptr);
    EXPECT_EQ(HDAssetsMapModel(&map, 0), nullptr);
    EXPECT_EQ(HDAssetsMorphOf(&anim), nullptr);
    EXPECT_EQ(HDAssetsAtlasSet(ASSET_GENERATION_LEVEL, 0, 0), nullptr);
    Add(0, 5);
    Link();
    RendererBuildDrawList();
    EXPECT_TRUE(RendererGetDrawList().empty());
}

TEST_F(SceneTest, ModelsShortOfPartsDrawWhatExistsAndLogOnce)
{
    items_.reserve(4);
    Add(0, 5);
    Add(1, 5);
    Link();
    set_.modelCount = 2;
    model_.parts.pop_back();
    RendererBuildDrawList();
    RendererBuildDrawList();
    EXPECT_EQ(RendererGetDrawList().size(), 2u); /* one part for each strat */
    EXPECT_EQ(Warnings("fewer parts"), 1);
    set_.hdModel = ASSET_HANDLE_NONE;
    RendererBuildDrawList();
    EXPECT_TRUE(RendererGetDrawList().empty());
    /* A new level reports again. */
    LevelMap map{};
    RendererSetupLevelEnvironment(&map);
    RendererBuildDrawList();
    EXPECT_EQ(Warnings("has no high-definition model"), 1);
    /* The cut-scene's and effects' calls: a part past the model is refused. */
    set_.hdModel = link_.handle;
    float w[16];
    DrawIdentity(w);
    RendererDrawModelPart(&set_, 5, w, 0);
    RendererDrawModelPart(&set_, 0, w, 1);
    EXPECT_EQ(RendererDrawItemCount(), 2);
    ASSERT_EQ(RendererGetDrawList().size(), 1u);
    EXPECT_EQ(RendererGetDrawList()[0].noMorphBlend, 1);
}

/* The blob shadow is laid in the plane its node's tilt names (about x, then z), under
 * its yaw and scale: on a ramp each corner of the quad sits on the floor's plane, at the
 * x and z the yaw and scale give it, and level ground keeps the flat quad. */
TEST_F(SceneTest, ABlobShadowLiesInTheTiltedPlaneOfItsNode)
{
    HDModel blob = MakeModel(1);
    HDModel *const circle = g_blobShadows.circle;
    g_blobShadows.circle = &blob;
    struct Case {
        float gx, gz, yaw;
    } cases[] = {{0.0f, 0.0f, 0.7f}, {0.5f, 0.0f, 0.0f}, {0.0f, -0.5f, 1.2f}, {0.25f, 0.4f, -2.0f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "slope " << c.gx << ", " << c.gz << ", yaw " << c.yaw);
        items_.clear();
        RenderFeedItem &s = Add(0, 0);
        s.flags |= RENDER_FEED_SHADOW;
        set_.modelCount = 0; /* the shadow alone */
        const float roll = atanf(c.gx), pitch = -atanf(c.gz * cosf(roll));
        const float position[3] = {3.0f, 1.5f, -2.0f}, rotation[3] = {pitch, c.yaw, roll};
        for (int k = 0; k < 3; k++) {
            s.shadow.position[k] = position[k];
            s.shadow.rotation[k] = rotation[k];
            s.shadow.scale[k] = 0.2f;
        }
        Link();
        RendererBuildDrawList();
        const std::vector<DrawItem> &list = RendererGetDrawList();
        ASSERT_EQ(list.size(), 1u);
        const float *w = list[0].world;
        const float corners[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
        for (const float *corner : corners) {
            const float x = w[0] * corner[0] + w[8] * corner[1] + w[12];
            const float y = w[1] * corner[0] + w[9] * corner[1] + w[13];
            const float z = w[2] * corner[0] + w[10] * corner[1] + w[14];
            EXPECT_NEAR(y, 1.5f + c.gx * (x - 3.0f) + c.gz * (z + 2.0f), 1e-5f);
            if (c.gx == 0.0f && c.gz == 0.0f) {
                /* Flat: the yawed, scaled quad as before. */
                EXPECT_NEAR(x - 3.0f, 0.2f * (cosf(c.yaw) * corner[0] + sinf(c.yaw) * corner[1]), 1e-5f);
                EXPECT_NEAR(z + 2.0f, 0.2f * (-sinf(c.yaw) * corner[0] + cosf(c.yaw) * corner[1]), 1e-5f);
            }
        }
    }
    set_.modelCount = 2;
    g_blobShadows.circle = circle;
}

TEST_F(SceneTest, AnimationPosesMorphBlendAndBillboards)
{
    /* One animation frame whose part transform 0 lifts by 1 and 1 by 2. */
    int16_t transforms[2][12] = {{4096, 0, 0, 0, 4096, 0, 0, 0, 4096, 0, 4096, 0},
                                 {4096, 0, 0, 0, 4096, 0, 0, 0, 4096, 0, 8192, 0}};
    AnimExtra *frame0 = (AnimExtra *)transforms;
    AnimExtra *frames[1] = {frame0};
    AnimSet anim{};
    anim.frameCount = 1;
    anim.extraPerFrame = 2;
    anim.extra = frames;
    items_.reserve(4);
    RenderFeedItem &s = Add(0, 5);
    s.anim = &anim;
    Link();

    struct Case {
        const char *what;
        uint32_t offsets;   /* non-zero: part 0 morphs */
        bool teleported;
        bool previous;
        float leftover;
        float y0, y1;       /* heights of the two parts */
        uint8_t noMorph0;
    } cases[] = {
        {"bone animation", 0, false, false, 0.0f, 1.0f, 2.0f, 0},
        {"morph: part 0 stays, part 1 takes transform 0", 1, false, true, 0.0f, 0.0f, 1.0f, 0},
        {"morph after a teleport shows only the current frame", 1, true, true, 0.0f, 0.0f, 1.0f, 1},
        {"morph without a previous animation", 1, false, false, 0.01f, 0.0f, 1.0f, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        anim.offsetsPerFrame = c.offsets;
        s.body.teleported = c.teleported;
        s.prevAnim = c.previous ? &anim : nullptr;
        g_leftover = c.leftover;
        RendererBuildDrawList();
        const std::vector<DrawItem> &list = RendererGetDrawList();
        ASSERT_EQ(list.size(), 2u);
        EXPECT_FLOAT_EQ(list[0].world[13], c.y0);
        EXPECT_FLOAT_EQ(list[1].world[13], c.y1);
        EXPECT_EQ(list[0].noMorphBlend, c.noMorph0);
    }

    /* A billboard without an animation faces the camera whatever the strat's yaw. */
    s.anim = nullptr;
    s.flags |= RENDER_FEED_SPRITE;
    g_view.yaw = 0.7f;
    s.body.rotation[0] = s.body.rotation[1] = 0.0f;
    RendererBuildDrawList();
    std::vector<DrawItem> first = RendererGetDrawList();
    s.body.rotation[0] = 0.3f;
    s.body.rotation[1] = 1.9f;
    RendererBuildDrawList();
    for (int i = 0; i < 16; i++)
        EXPECT_FLOAT_EQ(RendererGetDrawList()[0].world[i], first[0].world[i]) << i;
}

/* Under a retro display the scene is drawn at the low-resolution size into the corner of
 * the main render target, whose size the lights block names at offset 0 and whose
 * occlusion texture the screen map addresses: the viewport's far corner lands at the low
 * size's share of the target, not at the target's far corner (which would read the
 * occlusion of pixels the scene never drew, black). A cut-scene's letter box stays
 * inside the corner. */
TEST_F(SceneTest, ARetroFramesBlocksAddressTheMainTargetAroundItsLowResolutionCorner)
{
    LevelMap map{};
    g_view.map = &map;
    RendererSetupLevelEnvironment(&map);
    struct Case {
        const char *what;
        int cutscene;
        uint32_t w, h, targetW, targetH;
    } const cases[] = {
        {"CRT/VGA of 1920 x 1080", 0, 426, 240, 1920, 1080},
        {"cut-scene under a retro display", 1, 426, 240, 1920, 1080},
        {"CRT/VGA of 1280 x 1024", 0, 300, 240, 1280, 1024},
        {"no retro display", 0, 1280, 720, 1280, 720},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        g_view.cutsceneActive = c.cutscene;
        RendererPrepareFrame(c.w, c.h, c.targetW, c.targetH, 0.0f);
        const RendererFrameState &f = RendererGetFrameState();
        EXPECT_EQ(f.lights.target[0], (float)c.targetW);
        EXPECT_EQ(f.lights.target[1], (float)c.targetH);
        EXPECT_EQ(f.lights.target[2], (float)(1.0 / c.targetW));
        EXPECT_EQ(f.lights.target[3], (float)(1.0 / c.targetH));
        const FrameViewport &vp = f.viewport;
        EXPECT_LE(vp.x + vp.width, (int32_t)c.w) << "the viewport is the render size's";
        EXPECT_LE(vp.y + vp.height, (int32_t)c.h);
        const float *m = f.screen.viewportToTarget;
        /* Viewport (0, 0) and (1, 1) in target coordinates (0 to 1). */
        EXPECT_FLOAT_EQ(m[2], (float)vp.x / (float)c.targetW);
        EXPECT_FLOAT_EQ(m[3], (float)vp.y / (float)c.targetH);
        EXPECT_FLOAT_EQ(m[0] + m[2], (float)(vp.x + vp.width) / (float)c.targetW);
        EXPECT_FLOAT_EQ(m[1] + m[3], (float)(vp.y + vp.height) / (float)c.targetH);
    }
    g_view.cutsceneActive = 0;
}

TEST_F(SceneTest, PreparedFrameLetterBoxCapLightsAndSky)
{
    LevelMap map{};
    MapLight light{};
    light.outerRadius = 4096;
    map.lights = &light;
    map.lightCount = 1;
    map.style = 1;
    map.value[MAP_VALUE_BACKGROUND] = 42;
    RendererSetLightingMode(1);
    RendererSetupLevelEnvironment(&map);

    /* No map: the lights block is not written, and the fed lights are not asked for. */
    RenderFeedLight torch{};
    torch.position[0] = 2.0f;
    torch.radius = 1.0f;
    g_lights.push_back(torch);
    RendererPrepareFrame(1920, 1080, 0.5f);
    const RendererFrameState &f = RendererGetFrameState();
    EXPECT_FALSE(f.lightsWritten);
    EXPECT_EQ(f.viewport.height, 1080);
    EXPECT_EQ(g_lightCalls, 0);

    g_view.map = &map;
    g_view.cutsceneActive = 1;
    g_view.eye[2] = -3.0f;
    RendererPrepareFrame(1920, 1080, 2.0f);
    EXPECT_EQ(f.viewport.y, 60);
    EXPECT_EQ(f.viewport.height, 960);
    EXPECT_TRUE(f.lightsWritten);
    EXPECT_EQ(g_lightCalls, 1) << "asked once a prepared frame";
    ASSERT_EQ(f.lights.pointCount, 2u) << "the map's light, then the fed one";
    EXPECT_EQ(f.lights.points[1].position[0], 2.0f);
    EXPECT_EQ(f.lights.tickFraction, 1.0f);
    EXPECT_FLOAT_EQ(f.lights.levelColourA[0], 0.247f);
    EXPECT_FLOAT_EQ(f.lights.target[2], 1.0f / 1920.0f);
    EXPECT_EQ(f.sky.isLevel42, 1u);
    EXPECT_FLOAT_EQ(f.sky.tint[2], 0.541f);
    EXPECT_FLOAT_EQ(f.sky.tintStrength, 0.718f);
    EXPECT_FLOAT_EQ(f.sky.eye[2], -3.0f);

    /* Original lighting: white level colours, no sky tint. */
    RendererSetLightingMode(0);
    RendererPrepareFrame(1920, 1080, 0.0f);
    EXPECT_EQ(f.lights.levelColourA[0], 1.0f);
    EXPECT_EQ(f.lights.levelColourA[3], 0.0f);
    EXPECT_EQ(f.sky.tintStrength, 0.0f);
    g_view.cutsceneActive = 0;

    /* 2,100 strats in view: 2,048 drawn, one warning per level. */
    set_.modelCount = 1;
    items_.reserve(2100);
    for (int i = 0; i < 2100; i++)
        Add((float)(i % 10) - 5.0f, 10.0f + (float)(i / 10) * 0.1f);
    Link();
    RendererBuildDrawList();
    RendererPrepareFrame(640, 480, 0.0f);
    EXPECT_EQ(f.culled.size(), 2100u);
    EXPECT_EQ(f.drawCount, (uint32_t)DRAW_MAX_ITEMS);
    EXPECT_EQ(f.constants.size(), (size_t)DRAW_MAX_ITEMS);
    RendererPrepareFrame(640, 480, 0.0f);
    EXPECT_EQ(Warnings("only the first 2048"), 1);
    RendererSetupLevelEnvironment(&map);
    RendererPrepareFrame(640, 480, 0.0f);
    EXPECT_EQ(Warnings("only the first 2048"), 2);
    /* Each record is its item's: the first drawn item's world. */
    EXPECT_EQ(memcmp(f.constants[0].world, f.culled[0]->world, sizeof f.constants[0].world), 0);
}

/* The level's lighting volume reaches the lights block: its corner (centre - size / 2),
 * inverse size, top under high-definition lighting and brightness pair; style 0 mixes
 * the level brightness by them. A map without a volume_info.json (the sample game's
 * second room) has the zeroed record: a brightness scale of 0 at offset 3408 and, on a
 * style-0 map, the bright end of the mix, 0.880 (a = |0 - 1| x 10 clamped to 1); a
 * volume that did not load at all reads the same. */
TEST_F(SceneTest, TheLevelsLightingVolumeReachesTheLightsBlock)
{
    HDModel unused;
    LinkedObjectModel manager(&unused); /* an asset manager for the volume's table */
    VolumeInfo volume;
    const float centre[3] = {9.5f, 1.0f, 8.5f}, size[3] = {6.0f, 4.0f, 2.0f};
    memcpy(volume.center, centre, sizeof centre);
    memcpy(volume.size, size, sizeof size);
    volume.brightnessOffset = 0.05f;
    volume.brightnessScale = 1.25f;
    AssetTable<VolumeInfo *, 1>::Generation &g = g_hdAssets->volumes.generations[ASSET_GENERATION_LEVEL];
    g.variants[0].push_back(&volume);
    LevelMap map{};
    map.style = 0;
    map.hdVolume = AssetHandleMake(ASSET_GENERATION_LEVEL, (uint32_t)g.variants[0].size() - 1);
    g_view.map = &map;
    RendererSetLightingMode(1);
    RendererSetupLevelEnvironment(&map);
    RendererPrepareFrame(640, 480, 0.0f);
    const LightsConstants &l = RendererGetFrameState().lights;
    for (int k = 0; k < 3; k++) {
        EXPECT_FLOAT_EQ(l.volumeMin[k], centre[k] - size[k] / 2.0f) << k;
        EXPECT_FLOAT_EQ(l.volumeInvSize[k], 1.0f / size[k]) << k;
    }
    EXPECT_FLOAT_EQ(l.volumeTop[0], 3.0f);
    EXPECT_FLOAT_EQ(l.volumeTop[1], 3.0f);
    EXPECT_FLOAT_EQ(l.volumeBrightnessOffset, 0.05f);
    EXPECT_FLOAT_EQ(l.volumeBrightnessScale, 1.25f);
    /* a = (0.05 + 0.25) x 10 clamped to 1: the brightness is the bright end. */
    EXPECT_FLOAT_EQ(l.brightness, 0.88f);
    RendererSetLightingMode(0);
    RendererPrepareFrame(640, 480, 0.0f);
    EXPECT_EQ(RendererGetFrameState().lights.volumeTop[0], 0.0f) << "the top is high-definition lighting's";

    g.variants[0].back() = nullptr; /* the test's volume is not the manager's to free */

    HDAssetsUseRemasterFolder((TestGameDir() + "/remaster").c_str());
    g.variants[0].push_back(HDAssetsLoadVolume("mp010_01", 0));
    HDAssetsSetGameLink(nullptr);
    ASSERT_NE(g.variants[0].back(), nullptr) << "a zeroed record, not a missing one";
    const AssetHandle zeroed = AssetHandleMake(ASSET_GENERATION_LEVEL, (uint32_t)g.variants[0].size() - 1);
    for (AssetHandle handle : {zeroed, (AssetHandle)ASSET_HANDLE_NONE}) {
        SCOPED_TRACE(handle == zeroed ? "no volume_info.json" : "no volume loaded");
        map.hdVolume = handle;
        RendererSetupLevelEnvironment(&map);
        RendererPrepareFrame(640, 480, 0.0f);
        EXPECT_EQ(l.volumeMin[0], 0.0f);
        EXPECT_EQ(l.volumeInvSize[1], 0.0f);
        float bytes[2];
        memcpy(bytes, (const uint8_t *)&l + 3404, sizeof bytes);
        EXPECT_EQ(bytes[0], 0.0f) << "brightness offset, 3404";
        EXPECT_EQ(bytes[1], 0.0f) << "brightness scale, 3408";
        EXPECT_EQ(l.brightness, 0.88f);
        EXPECT_EQ(RendererGetLevelEnvironment().brightness, 0.88f);
    }
    HDAssetsFreeVolume(g.variants[0].back());
}

/* A model's materials load their atlases into the generation of the model's own handle:
 * a start-up model (generation 0), the level's (1), a level map's and a cut-scene
 * figure's, so an atlas is not dropped with a level while a model that stays names it. */
std::vector<std::pair<std::string, uint32_t>> g_atlasRequests;
uint64_t RecordAtlas(const char *name, uint32_t generation)
{
    g_atlasRequests.push_back({name, generation});
    return AssetHandleMake(generation, 0);
}

TEST_F(SceneTest, MaterialsLoadTheirAtlasesIntoTheirModelsGeneration)
{
    MaterialSetAtlasLoader(RecordAtlas);
    HDModel startup = MakeModel(1), figure = MakeModel(1), map = MakeModel(1);
    LinkedObjectModel startupLink(&startup, ASSET_GENERATION_STARTUP), figureLink(&figure, ASSET_GENERATION_LEVEL);
    ModelSet startupSet{}, figureSet{};
    startupSet.modelCount = figureSet.modelCount = 1;
    startupSet.hdModel = startupLink.handle;
    figureSet.hdModel = figureLink.handle;
    AssetTable<HDModel *, 2>::Generation &maps = g_hdAssets->maps.generations[ASSET_GENERATION_LEVEL];
    for (auto &v : maps.variants)
        v.push_back(&map);
    LevelMap level{};
    level.hdMapModel = AssetHandleMake(ASSET_GENERATION_LEVEL, (uint32_t)maps.variants[0].size() - 1);
    g_view.map = &level;
    items_.reserve(2);
    Add(0, 5).modelSet = &startupSet;
    Link();
    g_atlasRequests.clear();
    RendererBuildDrawList();
    const float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1};
    RendererDrawModelPart(&figureSet, 0, world, 1);
    EXPECT_EQ(g_atlasRequests, (std::vector<std::pair<std::string, uint32_t>>{
                                   {"atlasstone", ASSET_GENERATION_STARTUP}, /* the strat's start-up model */
                                   {"atlasstone", ASSET_GENERATION_LEVEL},   /* the level map */
                                   {"atlasstone", ASSET_GENERATION_LEVEL},   /* the cut-scene figure */
                               }));
    for (auto &v : maps.variants)
        v.back() = nullptr;
    MaterialSetAtlasLoader(nullptr);
    RendererClearDrawList();
}

TEST_F(SceneTest, ModesAndOverlayState)
{
    RendererSetTextureMode(1);
    EXPECT_EQ(RendererRemasteredTextures(), 0);
    EXPECT_EQ(MaterialGetModes().textureMode, 1u);
    RendererSetTextureMode(2);
    EXPECT_EQ(RendererRemasteredTextures(), 1);
    RendererSetTextureMode(7); /* stored as given */
    EXPECT_EQ(RendererGetTextureMode(), 7);
    EXPECT_EQ(RendererRemasteredTextures(), 0);
    RendererSetLightingMode(1);
    EXPECT_EQ(MaterialGetModes().lightingMode, 1u);
    RendererSetRetroShader(2);
    EXPECT_EQ(RendererGetRetroShader(), 2);
    EXPECT_EQ(RendererGetModelMode(), 1);
    EXPECT_EQ(RendererGetAspectOverride(), -1.0f);

    /* The ambient: the map's bytes, or black while the hero carries the only light. */
    LevelMap map{};
    const vx_uint8 ambient[3] = {255, 0, 51};
    map.ambient = ambient;
    RendererSetLevelAmbient(&map);
    EXPECT_FLOAT_EQ(RendererGetAmbient()[2], 0.2f);
    g_view.playerLightMode = 1;
    RendererSetLevelAmbient(&map);
    EXPECT_EQ(RendererGetAmbient()[0], 0.0f);

    /* Pre-fade stack: only the last colour counts; popping an empty stack is harmless. */
    while (RendererPreFadeDepth() > 0)
        RendererPopPreFadeColour();
    RendererPopPreFadeColour();
    const float a[4] = {1, 0, 0, 0.5f}, b[4] = {0, 1, 0, 0.25f};
    RendererPushPreFadeColour(a);
    RendererPushPreFadeColour(b);
    RendererPopPreFadeColour();
    float got[4];
    ASSERT_EQ(RendererGetPreFadeColour(got), 1);
    EXPECT_EQ(got[0], 1.0f);
    RendererPopPreFadeColour();
    EXPECT_EQ(RendererGetPreFadeColour(got), 0);
}
