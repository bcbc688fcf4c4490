/*
 * test_drawlist.cpp -- the draw list's CPU half without a GPU: the camera's view and
 * billboard matrices, part transforms, flipbook offsets, the eye squash, the blend factor,
 * items of a part with their materials, the frustum and the box test, and the draw order
 * (opaque grouping, blended far to near, ties by list place).
 */
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <algorithm>
#include <array>
#include <tuple>
#include <vector>

#include "render/drawlist.h"
#include "render/frameconst.h"
#include "render/hdmaterial.h"
#include "render/hdmodel.h"
#include "tests/support/test_support.h"

namespace {

const float kPi = 3.14159265358979323846f;

void Apply(float out[3], const float m[16], float x, float y, float z)
{
    for (int r = 0; r < 3; r++)
        out[r] = m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r];
}

void ExpectVec(const float v[3], float x, float y, float z, float tol = 1e-5f)
{
    EXPECT_NEAR(v[0], x, tol);
    EXPECT_NEAR(v[1], y, tol);
    EXPECT_NEAR(v[2], z, tol);
}

/* A plain part with one sub-mesh per box. */
HDModelPart MakePart(std::vector<std::array<float, 6>> boxes)
{
    HDModelPart p;
    for (const auto &b : boxes) {
        SubMeshRecord r{};
        memcpy(r.boundsMin, &b[0], 3 * sizeof(float));
        memcpy(r.boundsMax, &b[3], 3 * sizeof(float));
        p.subMeshes.push_back(r);
    }
    return p;
}

DrawItem Item(HDModelPart *part, float x, float y, float z, uint32_t blend = 0, Pipeline *pipeline = nullptr,
              DescriptorSet *set = nullptr)
{
    DrawItem d{};
    DrawTranslation(d.world, x, y, z);
    d.part = part;
    d.blendMode = blend;
    d.pipeline = pipeline;
    d.atlasSet = set;
    return d;
}

/* A camera at the origin looking along +z with a 90 degree field of view on a square. */
Frustum TestFrustum(float vp[16])
{
    float view[16], proj[16];
    const float eye[3] = {0, 0, 0};
    /* Yaw pi turns the mirrored x back, so +z is ahead and +x to the right. */
    RendererViewMatrix(view, 0.0f, 0.0f, eye);
    FrameViewport port = {0, 0, 100, 100};
    RendererProjection(proj, kPi / 2.0f, port);
    DrawMul(vp, proj, view);
    return RendererExtractFrustum(vp);
}

} // namespace

TEST(DrawCamera, ViewMatrixMovesTheEyeToTheOriginAndMirrorsX)
{
    struct Case {
        float pitch, yaw;
        float point[3]; /* relative to the eye */
        float expect[3];
    } cases[] = {
        {0, 0, {0, 0, 1}, {0, 0, 1}},
        {0, 0, {1, 0, 0}, {-1, 0, 0}},           /* x mirrored */
        {0, 0, {0, 1, 0}, {0, 1, 0}},
        {0, kPi / 2, {1, 0, 0}, {0, 0, 1}},      /* yaw turns +x ahead */
        {kPi / 2, 0, {0, 0, 1}, {0, 1, 0}},      /* a quarter pitch: ahead becomes up */
        {kPi / 2, 0, {0, 1, 0}, {0, 0, -1}},
    };
    const float eye[3] = {3, -2, 7};
    for (const Case &c : cases) {
        float view[16], out[3];
        RendererViewMatrix(view, c.pitch, c.yaw, eye);
        Apply(out, view, eye[0] + c.point[0], eye[1] + c.point[1], eye[2] + c.point[2]);
        SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " yaw " << c.yaw);
        ExpectVec(out, c.expect[0], c.expect[1], c.expect[2]);
        Apply(out, view, eye[0], eye[1], eye[2]);
        ExpectVec(out, 0, 0, 0, 1e-5f);
    }
}

TEST(DrawCamera, BillboardUndoesTheViewRotation)
{
    float view[16], b[16], prod[16];
    const float eye[3] = {1, 2, 3};
    RendererViewMatrix(view, 0.3f, 1.1f, eye);
    RendererBillboardMatrix(b, view);
    EXPECT_EQ(b[12], 0.0f);
    EXPECT_EQ(b[13], 0.0f);
    EXPECT_EQ(b[14], 0.0f);
    DrawMul(prod, view, b);
    for (int c = 0; c < 3; c++)
        for (int r = 0; r < 3; r++)
            EXPECT_NEAR(prod[c * 4 + r], r == c ? 1.0f : 0.0f, 1e-5f) << r << "," << c;
}

TEST(DrawCamera, AnimFrameMatrixReadsRowsAndTranslation)
{
    const int16_t rows[12] = {0, -4096, 0, 4096, 0, 0, 0, 0, 2048, 4096, -8192, 1024};
    float m[16];
    RendererAnimFrameMatrix(m, rows);
    /* Row 0 is (0, -1, 0): column 1's x entry is -1. */
    EXPECT_EQ(m[4], -1.0f);
    EXPECT_EQ(m[1], 1.0f);
    EXPECT_EQ(m[10], 0.5f);
    EXPECT_EQ(m[12], 1.0f);
    EXPECT_EQ(m[13], -2.0f);
    EXPECT_EQ(m[14], 0.25f);
    EXPECT_EQ(m[15], 1.0f);
    /* A collapsed first column still scales x by one. */
    const int16_t flat[12] = {0, 0, 0, 0, 4096, 0, 0, 0, 4096, 0, 0, 0};
    RendererAnimFrameMatrix(m, flat);
    EXPECT_EQ(m[0], 1.0f);
    EXPECT_EQ(m[1], 0.0f);
}

TEST(DrawValues, FlipbookOffsets)
{
    struct Case {
        int32_t frames, ticks;
        uint64_t counter;
        bool reversed;
        float x, y; /* in frames */
    } cases[] = {
        {20, 1, 17, false, 1, -1},  /* 17 on 16 columns: second row, second column */
        {20, 1, 17, true, 2, 0},    /* a cut-scene plays it backwards: frame 2 */
        {20, 2, 34, false, 1, -1},
        {4, 3, 13, false, 0, 0},    /* 13 / 3 = 4, mod 4 = 0 */
        {4, 3, 11, false, 3, 0},
        {1, 1, 5, false, 0, 0},     /* one frame is no flipbook */
        {20, 0, 17, false, 0, 0},   /* a frame lasting no ticks stays still */
        {20, -3, 17, false, 0, 0},
        {8, 1, UINT64_MAX, false, 7, 0},
    };
    for (const Case &c : cases) {
        float off[2];
        RendererFlipbookOffset(off, c.frames, c.ticks, c.counter, c.reversed, 0.0625f, 0.125f);
        SCOPED_TRACE(testing::Message() << c.frames << " frames, " << c.ticks << " ticks, tick " << c.counter);
        EXPECT_FLOAT_EQ(off[0], c.x * 0.0625f);
        EXPECT_FLOAT_EQ(off[1], c.y * 0.125f);
    }
}

TEST(DrawValues, EyeSquashAndBlendFactor)
{
    struct Squash {
        int32_t state;
        float beta, y;
    } squash[] = {{0, 0, 1.0f}, {1, 0, 0.625f}, {2, 0, 0.25f}, {1, 1, 0.25f}, {3, 0, 0.625f}, {4, 0.5f, 1.0f}};
    for (const Squash &s : squash)
        EXPECT_NEAR(RendererEyeSquash(s.state, s.beta), s.y, 1e-6f) << s.state << " + " << s.beta;

    EXPECT_EQ(RendererBlendFactor(0.0f, true), 1.0f);
    EXPECT_NEAR(RendererBlendFactor(1.0f / 60.0f, false), 0.5f, 1e-6f);
    EXPECT_EQ(RendererBlendFactor(0.5f, false), 1.0f);
    EXPECT_EQ(RendererBlendFactor(-0.01f, false), 0.0f);

    /* Only the listed eye models squash, the second only with a count of two. */
    DrawStratPose pose{};
    pose.flags = RENDER_FEED_BLINK;
    pose.eyeState = 2;
    pose.eyeFrameCount = 1;
    pose.eyeFrames[0] = 3;
    pose.eyeFrames[1] = 4;
    float q[16];
    RendererEyeMatrix(q, pose, 3);
    EXPECT_NEAR(q[5], 0.25f, 1e-6f);
    RendererEyeMatrix(q, pose, 4);
    EXPECT_EQ(q[5], 1.0f);
    pose.eyeFrameCount = 2;
    RendererEyeMatrix(q, pose, 4);
    EXPECT_NEAR(q[5], 0.25f, 1e-6f);
    pose.flags = 0;
    RendererEyeMatrix(q, pose, 3);
    EXPECT_EQ(q[5], 1.0f);
}

TEST(DrawValues, BillboardModelFacesTheCameraWhateverItsOwnRotation)
{
    DrawStratPose pose{};
    pose.scale[0] = pose.scale[1] = pose.scale[2] = 1.0f;
    pose.position[0] = 5.0f;
    pose.cameraYaw = 0.4f;
    float q[16], m[16], a[16], b[16];
    DrawIdentity(q);
    DrawScale(m, 2.0f, 2.0f, 2.0f);
    pose.rotation[1] = 0.0f;
    RendererBillboardWorld(a, pose, m, q);
    pose.rotation[1] = 1.3f; /* the strat turns; the sprite does not */
    RendererBillboardWorld(b, pose, m, q);
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(a[i], b[i], 1e-5f) << i;
    EXPECT_NEAR(a[12], 5.0f, 1e-6f);
    EXPECT_NEAR(sqrtf(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]), 2.0f, 1e-5f);
}

TEST(DrawItems, PartItemsCarryMaterialValues)
{
    MaterialDestroyAll();
    HDModel model;
    model.parts.push_back(MakePart({{0, 0, 0, 1, 1, 1}, {0, 0, 0, 1, 1, 1}}));
    strcpy(model.parts[0].subMeshes[0].material, "grass");
    strcpy(model.parts[0].subMeshes[1].material, "water_a");
    std::vector<DrawItem> list;
    float w[16];
    DrawTranslation(w, 1, 2, 3);
    DrawPartContext ctx;
    ctx.model = &model;
    RendererAppendPartItems(list, &model.parts[0], w, 1, ctx);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(model.parts[0].materials.size(), 2u); /* parsed before the first item */
    for (uint32_t s = 0; s < 2; s++) {
        EXPECT_EQ(list[s].part, &model.parts[0]);
        EXPECT_EQ(list[s].subMesh, s);
        EXPECT_EQ(list[s].noMorphBlend, 1);
        EXPECT_EQ(list[s].world[13], 2.0f);
        EXPECT_EQ(list[s].blendMode, model.parts[0].materials[s].material->blendMode);
    }
    /* A part with no sub-meshes gives nothing; nor does none. */
    HDModelPart empty;
    RendererAppendPartItems(list, &empty, w, 0, ctx);
    RendererAppendPartItems(list, nullptr, w, 0, ctx);
    EXPECT_EQ(list.size(), 2u);

    /* Through a build's memo, items are those made without one: asked again, for the
     * other layout, for a flipbook's other tick and direction, after a memo cleared. */
    HDMaterial *flip = new HDMaterial;
    flip->flipbookFrames = 8;
    flip->ticksPerFrame = 1;
    flip->frameWidth = 0.125f;
    flip->frameHeight = 0.25f;
    MaterialRegister("flip", flip);
    model.parts[0].materials[1].material = flip;
    DrawItemMemo memo;
    memo.Clear();
    struct Case {
        uint32_t layout;
        uint64_t ticks;
        bool reversed;
        bool clear;
    } cases[] = {{DRAW_LAYOUT_OBJECT, 0, false, false}, {DRAW_LAYOUT_OBJECT, 0, false, false},
                 {DRAW_LAYOUT_OBJECT, 7, false, false}, {DRAW_LAYOUT_OBJECT, 7, true, false},
                 {DRAW_LAYOUT_MAP, 7, true, false},     {DRAW_LAYOUT_OBJECT, 7, true, true}};
    for (const Case &c : cases) {
        if (c.clear)
            memo.Clear();
        DrawPartContext plain = ctx;
        plain.layoutMask = c.layout;
        plain.flipbookTicks = c.ticks;
        plain.flipbookReversed = c.reversed;
        DrawPartContext memoCtx = plain;
        memoCtx.memo = &memo;
        std::vector<DrawItem> without, with;
        RendererAppendPartItems(without, &model.parts[0], w, 0, plain);
        RendererAppendPartItems(with, &model.parts[0], w, 0, memoCtx);
        ASSERT_EQ(with.size(), without.size());
        EXPECT_EQ(without[1].flipbook[0], (float)(c.reversed ? 7 - c.ticks % 8 : c.ticks % 8) * 0.125f);
        for (size_t i = 0; i < with.size(); i++) {
            EXPECT_EQ(with[i].blendMode, without[i].blendMode);
            EXPECT_EQ(with[i].pipeline, without[i].pipeline);
            EXPECT_EQ(with[i].atlasSet, without[i].atlasSet);
            EXPECT_EQ(memcmp(with[i].tint, without[i].tint, sizeof with[i].tint), 0);
            EXPECT_EQ(memcmp(with[i].flipbook, without[i].flipbook, sizeof with[i].flipbook), 0);
        }
    }
    MaterialDestroyAll();
}

/* Strat rotations are remembered by their angles: the same angles again, more angles
 * than there are places, and -0 against 0 give, bit for bit, the product of the three
 * rotations with its columns scaled. */
TEST(DrawValues, StratBasesAreTheRotationProducts)
{
    DrawStratPose pose{};
    pose.scale[0] = 1.0f;
    pose.scale[1] = 2.0f;
    pose.scale[2] = 0.5f;
    pose.position[0] = 3.0f;
    const float angles[][3] = {{0.1f, 0.2f, 0.3f}, {0.1f, 0.2f, 0.3f}, {0.0f, 0.0f, 0.0f}, {-0.0f, 0.0f, -0.0f},
                               {0.0f, 1.5f, 0.0f}, {0.1f, 0.2f, 0.3f}};
    /* Rounds of the listed angles, then of many turned about one axis at a time. */
    for (int round = 0; round < 4; round++)
        for (int k = 0; k < 5000; k++) { /* more angles than the memo has places */
            const float *a = angles[k % 6];
            memcpy(pose.rotation, a, sizeof pose.rotation);
            if (round > 0 && k % 6 != 3) /* the negative zeros stay */
                pose.rotation[round - 1] += (float)k * 1e-3f;
            float ry[16], rx[16], rz[16], yx[16], r[16], want[16], got[16];
            DrawRotationY(ry, pose.rotation[1]);
            DrawRotationX(rx, pose.rotation[0]);
            DrawRotationZ(rz, pose.rotation[2]);
            DrawMul(yx, ry, rx);
            DrawMul(r, yx, rz);
            DrawIdentity(want);
            for (int c = 0; c < 3; c++)
                for (int row = 0; row < 3; row++)
                    want[c * 4 + row] = r[c * 4 + row] * pose.scale[c];
            want[12] = pose.position[0];
            want[13] = pose.position[1];
            want[14] = pose.position[2];
            RendererStratBase(got, pose, false, nullptr);
            ASSERT_EQ(memcmp(got, want, sizeof got), 0) << "round " << round << ", angle " << k;
        }
}

TEST(DrawCull, FrustumPlanesAndBoxes)
{
    float vp[16];
    Frustum f = TestFrustum(vp);
    for (const auto &p : f.planes)
        EXPECT_NEAR(sqrtf(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 1.0f, 1e-5f);
    struct Case {
        const char *what;
        float min[3], max[3], at[3];
        bool visible;
    } cases[] = {
        {"ahead", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, {0, 0, 5}, true},
        {"behind the near plane", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, {0, 0, -3}, false},
        {"crossing the near plane", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, {0, 0, 0}, true},
        {"past the far plane", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, {0, 0, 80}, false},
        {"far right", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, {-20, 0, 5}, false},
        {"far left", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, {20, 0, 5}, false},
        {"above", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, {0, 20, 5}, false},
        {"touching the left edge", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, {5.4f, 0, 5}, true},
    };
    for (const Case &c : cases) {
        float w[16];
        DrawTranslation(w, c.at[0], c.at[1], c.at[2]);
        EXPECT_EQ(RendererSphereInFrustum(f, c.min, c.max, w), c.visible) << c.what;
    }
}

TEST(DrawCull, MorphPartsPassAndEmptyListsStayEmpty)
{
    float vp[16];
    Frustum f = TestFrustum(vp);
    const float eye[3] = {0, 0, 0};
    HDModelPart plain = MakePart({{-1, -1, -1, 1, 1, 1}});
    HDModelPart morph = MakePart({{-1, -1, -1, 1, 1, 1}});
    SubdivisionStencils stencils;
    morph.stencils = &stencils;
    std::vector<DrawItem> list = {Item(&plain, 0, 0, -10), Item(&morph, 0, 0, -10), Item(&plain, 0, 0, 10)};
    std::vector<const DrawItem *> culled = {&list[0]};
    RendererCullAndSort(list, f, eye, culled);
    std::vector<const DrawItem *> got = culled, want = {&list[1], &list[2]};
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want); /* the morph behind the eye stays, the plain one goes */
    morph.stencils = nullptr;

    std::vector<DrawItem> none;
    RendererCullAndSort(none, f, eye, culled);
    EXPECT_TRUE(culled.empty());
}

TEST(DrawCull, OrderGroupsOpaqueThenBlendedFarToNear)
{
    float vp[16];
    Frustum f = TestFrustum(vp);
    const float eye[3] = {0, 0, 0};
    HDModelPart a = MakePart({{-1, -1, -1, 1, 1, 1}});
    HDModelPart b = MakePart({{-1, -1, -1, 1, 1, 1}});
    /* Handles are only compared: two addresses in one array give a known order. */
    static int handles[4];
    Pipeline *p0 = (Pipeline *)&handles[0], *p1 = (Pipeline *)&handles[1];
    DescriptorSet *s0 = (DescriptorSet *)&handles[2];
    std::vector<DrawItem> list = {
        Item(&a, 0, 0, 2, MATERIAL_BLEND_ALPHA, p0, s0),  /* 0: blended, near */
        Item(&a, 0, 0, 9, 0, p1, s0),                     /* 1: later pipeline, near-ish */
        Item(&a, 0, 0, 8, 0, p0, s0),                     /* 2: same keys as 3, farther */
        Item(&a, 0, 0, 3, 0, p0, s0),                     /* 3 */
        Item(&a, 0, 0, 10, MATERIAL_BLEND_ALPHA, p0, s0), /* 4: blended, far */
        Item(&b, 0, 0, 4, DRAW_BLEND_SHADOW, p0, s0),     /* 5: shadow, middle */
        Item(&a, 0, 0, 3, 0, p0, s0),                     /* 6: ties with 3 */
        Item(&a, 0, 0, 1, 0, p1, s0),                     /* 7: later pipeline, nearest */
    };
    std::vector<const DrawItem *> culled;
    RendererCullAndSort(list, f, eye, culled);
    std::vector<int> order;
    for (const DrawItem *d : culled)
        order.push_back((int)(d - list.data()));
    /* Opaque: pipeline p0 (3, 6 tie at 3 and keep list order, then 2), then p1 whatever
     * the distance (7 then 1); blended: 4 (10), 5 (4), 0 (2). */
    std::vector<int> want = {3, 6, 2, 7, 1, 4, 5, 0};
    EXPECT_EQ(order, want);
}

/* Many groups taking turns (more than the few the cull keeps at hand), distances with
 * ties: the order is the groups' order (pipeline, atlas set, part), then nearest first,
 * then the list's order, as a stable sort on those keys gives it. */
TEST(DrawCull, ManyInterleavedGroupsSortAsAStableSortOnTheirKeys)
{
    float vp[16];
    Frustum f = TestFrustum(vp);
    const float eye[3] = {0, 0, 0};
    HDModelPart parts[2] = {MakePart({{-1, -1, -1, 1, 1, 1}}), MakePart({{-1, -1, -1, 1, 1, 1}})};
    static int handles[5];
    std::vector<DrawItem> list;
    uint32_t seed = 12345;
    for (int i = 0; i < 400; i++) {
        seed = seed * 1664525u + 1013904223u;
        const uint32_t r = seed >> 8;
        Pipeline *pipeline = (Pipeline *)&handles[r % 3];
        DescriptorSet *set = (DescriptorSet *)&handles[3 + (r / 3) % 2];
        HDModelPart *part = &parts[(r / 6) % 2];
        /* Eight distances only, so that many items tie. */
        const float z = 2.0f + (float)((r / 12) % 8);
        list.push_back(Item(part, 0, 0, z, (r / 96) % 7 == 0 ? MATERIAL_BLEND_ALPHA : 0, pipeline, set));
    }
    std::vector<const DrawItem *> culled;
    RendererCullAndSort(list, f, eye, culled);

    std::vector<const DrawItem *> opaque, blended;
    for (const DrawItem &d : list)
        (d.blendMode == 0 ? opaque : blended).push_back(&d);
    auto key = [](const DrawItem *d) {
        return std::make_tuple((uintptr_t)d->pipeline, (uintptr_t)d->atlasSet, (uintptr_t)d->part, d->world[14]);
    };
    std::stable_sort(opaque.begin(), opaque.end(), [&](const DrawItem *x, const DrawItem *y) { return key(x) < key(y); });
    std::stable_sort(blended.begin(), blended.end(),
                     [](const DrawItem *x, const DrawItem *y) { return x->world[14] > y->world[14]; });
    std::vector<const DrawItem *> want = opaque;
    want.insert(want.end(), blended.begin(), blended.end());
    ASSERT_EQ(culled.size(), want.size());
    for (size_t i = 0; i < want.size(); i++)
        EXPECT_EQ(culled[i] - list.data(), want[i] - list.data()) << "place " << i;
}

TEST(DrawCull, TiesComeOutInListOrderEveryRun)
{
    float vp[16];
    Frustum f = TestFrustum(vp);
    const float eye[3] = {0, 0, 0};
    HDModelPart a = MakePart({{-1, -1, -1, 1, 1, 1}});
    std::vector<DrawItem> list;
    for (int i = 0; i < 300; i++)
        list.push_back(Item(&a, (float)(i % 3) - 1.0f, 0, 5, (uint32_t)(i % 2)));
    std::vector<const DrawItem *> culled;
    RendererCullAndSort(list, f, eye, culled);
    ASSERT_EQ(culled.size(), list.size());
    /* Equal keys keep their places: x -1 and +1 tie on distance, 0 is nearer. */
    for (size_t i = 1; i < culled.size(); i++) {
        const DrawItem *x = culled[i - 1], *y = culled[i];
        if (x->blendMode == y->blendMode && x->world[12] * x->world[12] == y->world[12] * y->world[12]) {
            EXPECT_LT(x, y) << i;
        }
    }
}
