/*
 * test_frameconst.cpp -- what a frame hands the shaders, without a GPU: the lights block
 * from map, player and the fed objects' lights (radii, the 64-light cap, dark levels) read back as bytes at the shader's offsets, item light lists, per-item
 * constants, the level environment and theme tables, the sky's height offset, the
 * letter-boxed viewport, the projection and the per-item pool's layout.
 */
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <vector>

#include "formats/levelmap.h"
#include "render/drawlist.h"
#include "render/frameconst.h"
#include "render/hdmodel.h"

namespace {

float F32At(const void *block, size_t offset)
{
    float v;
    memcpy(&v, (const uint8_t *)block + offset, sizeof v);
    return v;
}

uint32_t U32At(const void *block, size_t offset)
{
    uint32_t v;
    memcpy(&v, (const uint8_t *)block + offset, sizeof v);
    return v;
}

MapLight Light(int32_t x, int32_t inner, int32_t outer)
{
    MapLight l{};
    l.x = x;
    l.red = 255;
    l.green = 51;
    l.innerRadius = inner;
    l.outerRadius = outer;
    return l;
}

/* A map with its point lights, one directional light and an ambient colour. */
struct MapFixture {
    LevelMap map{};
    std::vector<MapLight> lights;
    int16_t direction[4] = {0, -8192, 0, 0};
    uint8_t colour[4] = {255, 0, 51, 0};
    uint8_t ambient[3] = {51, 102, 255};

    explicit MapFixture(std::vector<MapLight> l) : lights(std::move(l))
    {
        map.lights = lights.data();
        map.lightCount = (vx_uint32)lights.size();
        map.dirDirection[1] = (const vx_uint8 *)direction;
        map.dirColour[1] = colour;
        map.dirDirection[2] = (const vx_uint8 *)direction; /* no colour: not taken */
        map.ambient = ambient;
    }
};

RenderFeedLight Torch(float radius)
{
    RenderFeedLight l{};
    l.colour[0] = 0.5f;
    l.radius = radius;
    l.position[0] = 3.0f;
    return l;
}

} // namespace

TEST(FrameLights, MapLightsRadiiAndTheBlockBytes)
{
    MapFixture m({Light(0, 0, 4096), Light(4096, 8192, 4096)});
    LightsConstants lc;
    memset(&lc, 0xAB, sizeof lc);
    RendererBuildLights(lc, &m.map, PlayerLight{}, nullptr, 0);
    /* Read back as the shader does: by offset. */
    EXPECT_EQ(U32At(&lc, 3248), 2u);
    EXPECT_EQ(U32At(&lc, 3252), 1u); /* the light without a colour is not taken */
    EXPECT_EQ(U32At(&lc, 3256), 0u);
    EXPECT_FLOAT_EQ(F32At(&lc, 80 + 4), -1.0f); /* normalised direction */
    EXPECT_FLOAT_EQ(F32At(&lc, 80 + 12), 1.0f);
    EXPECT_FLOAT_EQ(F32At(&lc, 80 + 16), 1.0f);
    EXPECT_FLOAT_EQ(F32At(&lc, 80 + 24), 0.2f);
    struct Want {
        float x, inner, outer;
    } want[] = {{0.0f, 0.0f, 1.25f}, {1.0f, 1.75f, 2.01f}};
    for (int i = 0; i < 2; i++) {
        size_t at = 176 + 48 * (size_t)i;
        EXPECT_FLOAT_EQ(F32At(&lc, at), want[i].x);
        EXPECT_FLOAT_EQ(F32At(&lc, at + 12), 1.0f);
        EXPECT_FLOAT_EQ(F32At(&lc, at + 16), 1.0f);
        EXPECT_FLOAT_EQ(F32At(&lc, at + 20), 0.2f);
        EXPECT_FLOAT_EQ(F32At(&lc, at + 28), 1.0f);
        EXPECT_FLOAT_EQ(F32At(&lc, at + 32), want[i].inner);
        EXPECT_FLOAT_EQ(F32At(&lc, at + 36), want[i].outer);
    }
    /* Everything past the lights is zeroed, not left from an earlier frame. */
    EXPECT_EQ(U32At(&lc, 176 + 48 * 2), 0u);
    EXPECT_EQ(U32At(&lc, 3436), 0u);
}

TEST(FrameLights, CarriedLightsDarkLevelsAndTheCap)
{
    const RenderFeedLight torches[3] = {Torch(2.0f), Torch(2.0f), Torch(2.0f)};

    struct Case {
        const char *what;
        size_t mapLights;
        PlayerLight player;
        uint32_t points, directionals;
        float firstY;
    };
    PlayerLight dark;
    dark.mode = 2;
    PlayerLight darkWithHero = dark;
    darkWithHero.playerPresent = true;
    darkWithHero.position[1] = 1.0f;
    darkWithHero.colour[0] = 255;
    darkWithHero.radius[0] = 4096;
    darkWithHero.radius[1] = 8192;
    const Case cases[] = {
        {"lit level: map lights then the torches", 3, PlayerLight{}, 6, 1, 0.0f},
        {"62 map lights leave room for two torches", 62, PlayerLight{}, 64, 1, 0.0f},
        {"64 map lights leave no room for torches", 70, PlayerLight{}, 64, 1, 0.0f},
        {"dark level without the hero: only the torches", 3, dark, 3, 0, 0.0f},
        {"dark level: the hero's light, raised", 3, darkWithHero, 4, 0, 1.5f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MapFixture m(std::vector<MapLight>(c.mapLights, Light(0, 0, 4096)));
        LightsConstants lc;
        RendererBuildLights(lc, &m.map, c.player, torches, 3);
        EXPECT_EQ(lc.pointCount, c.points);
        EXPECT_EQ(lc.directionalCount, c.directionals);
        EXPECT_EQ(lc.playerLightMode, c.player.mode);
        EXPECT_FLOAT_EQ(lc.points[0].position[1], c.firstY);
        const PointLightConstants &last = lc.points[lc.pointCount - 1];
        if (c.mapLights < LIGHTS_MAX_POINT) {
            /* The torch: radius 2 gives inner 1.07, outer 2.25, alpha 0. */
            EXPECT_FLOAT_EQ(last.position[0], 3.0f);
            EXPECT_FLOAT_EQ(last.innerRadius, 2.0f * 0.66f - 0.25f);
            EXPECT_FLOAT_EQ(last.outerRadius, 2.25f);
            EXPECT_EQ(last.colour[3], 0.0f);
        }
    }
}

TEST(FrameLights, ItemLightListsReachTheBoxNotTheCentre)
{
    LightsConstants lc{};
    auto add = [&](float x, float outer) {
        PointLightConstants &p = lc.points[lc.pointCount++];
        p.position[0] = x;
        p.position[3] = 1.0f;
        p.outerRadius = outer;
    };
    add(100.0f, 1.0f); /* 0: far away */
    add(6.5f, 1.01f);  /* 1: 1.0 from the box's face (x 5.5), centre 6.5 away */
    add(7.0f, 1.01f);  /* 2: 1.5 from the face */
    add(-5.0f, 0.5f);  /* 3: inside the box once scaled */
    float world[16], t[16], s[16];
    DrawTranslation(t, 0, 0, 0);
    DrawScale(s, 5.5f, 1, 1);
    DrawMul(world, t, s);
    const float mn[3] = {-1, -1, -1}, mx[3] = {1, 1, 1};
    uint32_t list[LIGHTS_MAX_POINT];
    ASSERT_EQ(RendererItemLightList(lc, mn, mx, world, list), 2u);
    EXPECT_EQ(list[0], 1u);
    EXPECT_EQ(list[1], 3u);

    /* A sheared item: its corner (1, 1, 0) lands 1.95 from its centre, farther than any
     * column's length times the half-diagonal; a small light just past that corner
     * still reaches it. */
    lc = LightsConstants{};
    float sheared[16];
    DrawIdentity(sheared);
    sheared[4] = 0.9f;
    sheared[5] = 0.43589f; /* column 1 of length 1, leaning toward x */
    const float corner[3] = {1.9f, 0.43589f, 0.0f};
    const float along = 1.0f + 0.2f / sqrtf(corner[0] * corner[0] + corner[1] * corner[1]);
    add(corner[0] * along, 0.25f);
    lc.points[0].position[1] = corner[1] * along;
    ASSERT_EQ(RendererItemLightList(lc, mn, mx, sheared, list), 1u) << "0.2 from the sheared corner";
    lc.points[0].outerRadius = 0.15f;
    EXPECT_EQ(RendererItemLightList(lc, mn, mx, sheared, list), 0u);

    /* All 64 lights close by: the list holds 64, in order. */
    lc = LightsConstants{};
    for (int i = 0; i < LIGHTS_MAX_POINT; i++)
        add(0.0f, 1.0f);
    ASSERT_EQ(RendererItemLightList(lc, mn, mx, world, list), 64u);
    EXPECT_EQ(list[63], 63u);

    /* Per-item constants: the light list, the tint, the normal matrix. */
    HDModelPart part;
    SubMeshRecord rec{};
    memcpy(rec.boundsMin, mn, sizeof mn);
    memcpy(rec.boundsMax, mx, sizeof mx);
    part.subMeshes.push_back(rec);
    DrawItem item{};
    memcpy(item.world, world, sizeof world);
    item.part = &part;
    item.tint[3] = 0.5f;
    item.flipbook[1] = -0.25f;
    float vp[16];
    DrawIdentity(vp);
    ModelConstants mc;
    memset(&mc, 0xCD, sizeof mc);
    lc = LightsConstants{};
    add(100.0f, 1.0f);
    add(0.0f, 1.0f);
    RendererFillModelConstants(mc, item, vp, lc);
    EXPECT_EQ(U32At(&mc, 216), 1u);
    EXPECT_EQ(U32At(&mc, 220), 0u);
    EXPECT_EQ(U32At(&mc, 224), 1u);
    EXPECT_EQ(U32At(&mc, 228), 0u);
    EXPECT_EQ(U32At(&mc, 476), 0u);
    EXPECT_FLOAT_EQ(F32At(&mc, 192 + 12), 0.5f);
    EXPECT_FLOAT_EQ(F32At(&mc, 212), -0.25f);
    EXPECT_NEAR(F32At(&mc, 128), 1.0f / 5.5f, 1e-6f); /* inverse-transpose of the scale */
    EXPECT_FLOAT_EQ(F32At(&mc, 64), 5.5f);
}

/* Items filled one after another hand their matrices on when the world is the same: the
 * records must be, byte for byte, those each item gets alone, light lists included
 * (seven lights: a group of four and a part group). */
TEST(FrameLights, ItemsSharingAWorldGetTheRecordsTheyGetAlone)
{
    LightsConstants lc{};
    const float lights[7][2] = {{0.0f, 1.0f}, {2.4f, 0.5f}, {3.0f, 2.0f}, {-9.0f, 1.0f},
                                {1.2f, 0.3f}, {40.0f, 1.0f}, {-2.2f, 1.5f}};
    for (const auto &l : lights) {
        PointLightConstants &p = lc.points[lc.pointCount++];
        p.position[0] = l[0];
        p.position[1] = 0.3f;
        p.position[3] = 1.0f;
        p.outerRadius = l[1];
    }
    HDModelPart part;
    SubMeshRecord small{}, wide{};
    for (int k = 0; k < 3; k++) {
        small.boundsMin[k] = -0.5f;
        small.boundsMax[k] = 0.5f;
        wide.boundsMin[k] = -2.0f;
        wide.boundsMax[k] = 1.0f;
    }
    part.subMeshes = {small, wide};
    float a[16], b[16], r[16], t[16];
    DrawRotationY(r, 0.7f);
    DrawTranslation(t, 0.25f, 0.0f, 0.5f);
    DrawMul(a, t, r);
    DrawScale(b, 1.5f, 0.5f, 2.0f);
    b[12] = -1.0f;
    struct {
        const float *world;
        uint32_t subMesh;
    } items[] = {{a, 0}, {a, 1}, {b, 1}, {b, 0}, {a, 0}};
    float vp[16];
    RendererProjection(vp, 1.0f, FrameViewport{0, 0, 640, 480});
    ModelMatrixCarry carry;
    uint32_t listed = 0;
    for (const auto &it : items) {
        DrawItem item{};
        memcpy(item.world, it.world, sizeof item.world);
        item.part = &part;
        item.subMesh = it.subMesh;
        ModelConstants alone, carried;
        memset(&alone, 0, sizeof alone);
        memset(&carried, 0, sizeof carried);
        RendererFillModelConstants(alone, item, vp, lc);
        RendererFillModelConstants(carried, item, vp, lc, &carry);
        EXPECT_EQ(memcmp(&alone, &carried, sizeof alone), 0) << "sub-mesh " << it.subMesh;
        uint32_t one[LIGHTS_MAX_POINT];
        const SubMeshRecord &rec = part.subMeshes[it.subMesh];
        uint32_t n = 0;
        /* The grouped test against the lights one at a time. */
        for (uint32_t j = 0; j < lc.pointCount; j++) {
            LightsConstants single{};
            single.points[0] = lc.points[j];
            single.pointCount = 1;
            if (RendererItemLightList(single, rec.boundsMin, rec.boundsMax, item.world, one) == 1) {
                EXPECT_EQ(alone.lights[n++], j);
            }
        }
        EXPECT_EQ(alone.lightCount, n);
        listed += n;
    }
    EXPECT_GT(listed, 5u);
    EXPECT_LT(listed, 5u * 7u) << "some lights reach some items, not all";

    /* Kept from frame to frame per list place: frames whose places keep their items, whose
     * places change item (shifted by one), whose lights move, and whose view changes must
     * all give the records each item gets alone. */
    ModelConstantsMemos memos;
    const size_t count = sizeof items / sizeof items[0];
    float otherVp[16];
    RendererProjection(otherVp, 0.8f, FrameViewport{0, 0, 640, 480});
    struct Frame {
        size_t shift;
        float lightX; /* light 1's x */
        const float *viewProjection;
    } frames[] = {{0, 2.4f, vp}, {0, 2.4f, vp}, {1, 2.4f, vp}, {1, 2.4f, otherVp}, {1, 0.6f, otherVp}, {0, 0.6f, vp}};
    for (size_t f = 0; f < sizeof frames / sizeof frames[0]; f++) {
        lc.points[1].position[0] = frames[f].lightX;
        PointLightLanes lanes;
        RendererPointLightLanes(lanes, lc);
        RendererKeepModelConstantsMemos(memos, count, lanes);
        ModelMatrixCarry frameCarry;
        for (size_t place = 0; place < count; place++) {
            const auto &it = items[(place + frames[f].shift) % count];
            DrawItem item{};
            memcpy(item.world, it.world, sizeof item.world);
            item.part = &part;
            item.subMesh = it.subMesh;
            ModelConstants alone, kept;
            memset(&alone, 0, sizeof alone);
            memset(&kept, 0x5a, sizeof kept);
            RendererFillModelConstants(alone, item, frames[f].viewProjection, lc);
            RendererFillModelConstants(kept, item, frames[f].viewProjection, lc, &frameCarry, &lanes,
                                       &memos.places[place]);
            EXPECT_EQ(memcmp(&alone, &kept, sizeof alone), 0) << "frame " << f << ", place " << place;
        }
    }
}

TEST(FrameEnvironment, LevelTablesThemesAndBrightness)
{
    struct Case {
        int32_t style, level;
        float a0, b3, factor, skyFlag, brightness;
    } cases[] = {
        {1, 7, 0.247f, 0.718f, 0.479f, 1.0f, 1.0f},
        {11, 0, 0.247f, 0.718f, 0.479f, 1.0f, 1.0f},
        {6, 1, 0.0f, 0.55f, 0.104f, 0.0f, 1.0f},
        {2, 1, 1.0f, 0.886f, 0.1f, 0.0f, 1.0f},
        {2, 3, 0.373f, 0.804f, 0.083f, 0.0f, 1.0f},
        {17, 40, 0.827f, 0.784f, 0.25f, 0.0f, 0.88f},
        {2, 40, 0.827f, 0.784f, 0.05f, 0.0f, 1.0f},
        {17, 43, 1.0f, 0.706f, 0.15f, 0.0f, 0.88f},
        {2, 41, 0.0f, 0.718f, 0.104f, 0.0f, 1.0f},
        {2, 47, 0.827f, 0.784f, 0.25f, 0.0f, 1.0f},
        {2, 0, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f},  /* unlisted: white, no factor */
        {2, 4, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f},
        {2, -3, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f},
        {2, 48, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f},
        {3, 0, 1.0f, 0.0f, 0.0f, 0.0f, 0.9f},
        {3, 2, 1.0f, 0.494f, 0.1f, 0.0f, 0.8f},
        {5, 2, 1.0f, 0.494f, 0.1f, 0.0f, 0.88f},
        {21, 2, 1.0f, 0.494f, 0.1f, 0.0f, 0.88f},
        {22, 2, 1.0f, 0.494f, 0.1f, 0.0f, 1.0f},
    };
    for (const Case &c : cases) {
        LevelEnvironment e = RendererLevelEnvironment(c.style, c.level, 0.0f, 1.0f);
        SCOPED_TRACE(testing::Message() << "style " << c.style << " level " << c.level);
        EXPECT_FLOAT_EQ(e.colourA[0], c.a0);
        EXPECT_FLOAT_EQ(e.colourB[3], c.b3);
        EXPECT_FLOAT_EQ(e.factor, c.factor);
        EXPECT_FLOAT_EQ(e.skyFlag, c.skyFlag);
        EXPECT_FLOAT_EQ(e.brightness, c.brightness);
    }
    /* Style 0 mixes its brightness by how far the volume's brightness is from neutral. */
    EXPECT_FLOAT_EQ(RendererLevelEnvironment(0, 1, 0.0f, 1.0f).brightness, 0.77f);
    EXPECT_NEAR(RendererLevelEnvironment(0, 1, -0.05f, 1.0f).brightness, 0.825f, 1e-6f);
    EXPECT_FLOAT_EQ(RendererLevelEnvironment(0, 1, 0.05f, 1.2f).brightness, 0.88f);
    LevelEnvironment d = RendererDefaultEnvironment();
    EXPECT_FLOAT_EQ(d.factor, 0.479f);
    EXPECT_EQ(d.skyFlag, 0.0f);

    struct Theme {
        int32_t theme;
        float c2g, v1, v2;
    } themes[] = {{5, 0.48494f, 1.0f, 0.5f}, {17, 0.48494f, 1.0f, 0.5f}, {6, 0.353f, 3.0f, 1.0f},
                  {0, 0.0f, 1.0f, 0.0f}, {18, 0.0f, 1.0f, 0.0f}};
    for (const Theme &t : themes) {
        float colours[5][4], v1, v2;
        RendererThemeColours(t.theme, colours, &v1, &v2);
        EXPECT_FLOAT_EQ(colours[2][1], t.c2g) << t.theme;
        EXPECT_EQ(v1, t.v1) << t.theme;
        EXPECT_EQ(v2, t.v2) << t.theme;
    }
}

TEST(FrameEnvironment, SkyHeightOffsetsAndAmbient)
{
    struct Case {
        int32_t level;
        float eyeY;
        int32_t world, sub;
        float want;
    } cases[] = {
        {3, 5.0f, 38, 0, -0.072f},
        {1, 0.0f, 0, 0, 0.01f},
        {1, 2.0f, 0, 0, -0.242f},
        {25, 0.0f, 38, 0, 0.184f},
        {25, 0.0f, 38, 2, 0.271f},
        {25, 0.0f, 38, 1, 0.01f},
        {25, 0.0f, 37, 0, 0.01f},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(RendererSkyHeightOffset(c.level, c.eyeY, c.world, c.sub), c.want, 1e-6f) << c.level;

    MapFixture m({});
    float amb[4];
    RendererMapAmbient(amb, &m.map, 0);
    EXPECT_FLOAT_EQ(amb[0], 0.2f);
    EXPECT_FLOAT_EQ(amb[2], 1.0f);
    EXPECT_EQ(amb[3], 1.0f);
    RendererMapAmbient(amb, &m.map, 1); /* lit only around the hero */
    EXPECT_EQ(amb[0] + amb[1] + amb[2] + amb[3], 0.0f);
    RendererMapAmbient(amb, nullptr, 0);
    EXPECT_EQ(amb[3], 0.0f);
}

TEST(FrameView, ViewportsLetterAndPillarBoxes)
{
    struct Case {
        const char *what;
        bool cutscene;
        float override_;
        uint32_t w, h;
        FrameViewport want;
    } cases[] = {
        {"plain window", false, -1.0f, 1920, 1080, {0, 0, 1920, 1080}},
        {"cut-scene letter box", true, -1.0f, 1920, 1080, {0, 60, 1920, 960}},
        {"credits override on 16:10", false, 1.7777778f, 1920, 1200, {0, 60, 1920, 1080}},
        {"override 0 means none", false, 0.0f, 1920, 1200, {0, 0, 1920, 1200}},
        {"letter box on a square window", false, 1.7777778f, 1000, 1000, {0, 219, 1000, 562}},
        {"pillar box of a narrow aspect", false, 1.0f, 1600, 900, {350, 0, 900, 900}},
        {"odd remainder rounds toward zero", true, -1.0f, 641, 481, {0, 80, 641, 320}},
    };
    for (const Case &c : cases) {
        float aspect = RendererTargetAspect(c.cutscene, c.override_, c.w, c.h);
        FrameViewport vp = RendererViewport(c.w, c.h, aspect);
        EXPECT_EQ(vp.x, c.want.x) << c.what;
        EXPECT_EQ(vp.y, c.want.y) << c.what;
        EXPECT_EQ(vp.width, c.want.width) << c.what;
        EXPECT_EQ(vp.height, c.want.height) << c.what;
    }
    /* A cut-scene's field of view narrows so the letter box keeps the picture's width. */
    EXPECT_NEAR(tanf(RendererCutsceneFov(1.2f) / 2.0f), tanf(0.6f) * 2.0f / 3.0f, 1e-6f);
}

/* The main pass finds the occlusion under a pixel from its place in the viewport; the
 * screen map must land that on the pixel's place in the whole target, boxed or not. */
TEST(FrameView, ScreenMapPlacesViewportPointsInTheTarget)
{
    struct Case {
        const char *what;
        uint32_t w, h;
        float aspect;
    } cases[] = {
        {"full", 1280, 720, 1280.0f / 720.0f},
        {"letter-boxed cut-scene", 1280, 720, 2.0f},
        {"pillar-boxed 4:3", 1280, 720, 4.0f / 3.0f},
        {"retro corner", 320, 240, 2.0f},
    };
    for (const Case &c : cases) {
        FrameViewport vp = RendererViewport(c.w, c.h, c.aspect);
        ScreenMapConstants m;
        RendererScreenMap(vp, c.w, c.h, m);
        const float corners[][2] = {{0.0f, 0.0f}, {1.0f, 1.0f}, {0.25f, 0.75f}};
        for (const auto &at : corners) {
            float px = (float)vp.x + at[0] * (float)vp.width, py = (float)vp.y + at[1] * (float)vp.height;
            EXPECT_NEAR(at[0] * m.viewportToTarget[0] + m.viewportToTarget[2], px / (float)c.w, 1e-6f) << c.what;
            EXPECT_NEAR(at[1] * m.viewportToTarget[1] + m.viewportToTarget[3], py / (float)c.h, 1e-6f) << c.what;
        }
    }
    /* A zero size (a minimised window) gives numbers, not infinities. */
    ScreenMapConstants m;
    RendererScreenMap(FrameViewport{0, 0, 0, 0}, 0, 0, m);
    for (float v : m.viewportToTarget)
        EXPECT_TRUE(std::isfinite(v));
}

TEST(FrameView, ProjectionEntriesAndDepthRange)
{
    float p[16];
    FrameViewport vp = {0, 60, 1920, 960};
    RendererProjection(p, 3.14159265f / 2.0f, vp);
    EXPECT_NEAR(p[0], 0.5f, 1e-6f);
    EXPECT_NEAR(p[5], 1.0f, 1e-6f);
    EXPECT_EQ(p[11], 1.0f);
    EXPECT_EQ(p[15], 0.0f);
    /* The near plane lands on depth 0 and the far plane on 1. */
    auto depth = [&](float z) { return (p[10] * z + p[14]) / z; };
    EXPECT_NEAR(depth(1.0f / 32.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(depth(64.0f), 1.0f, 1e-6f);
}

TEST(FramePool, LayoutsByAlignment)
{
    struct Case {
        uint64_t alignment;
        bool ok;
        uint64_t stride, perPage;
        uint32_t pages;
    } cases[] = {
        {0, true, 480, 136, 16},
        {16, true, 480, 136, 16},
        {256, true, 512, 128, 16},
        {64, true, 512, 128, 16},
        {65536, true, 65536, 1, 2048},
        {131072, false, 131072, 0, 0}, /* no page could hold one entry */
    };
    for (const Case &c : cases) {
        CbvPoolLayout l;
        EXPECT_EQ(RendererCbvPoolLayout(c.alignment, DRAW_MAX_ITEMS, &l), c.ok) << c.alignment;
        EXPECT_EQ(l.stride, c.stride) << c.alignment;
        EXPECT_EQ(l.entriesPerPage, c.perPage) << c.alignment;
        EXPECT_EQ(l.pages, c.pages) << c.alignment;
    }
}
