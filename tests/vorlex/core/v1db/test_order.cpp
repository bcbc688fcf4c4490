/*
 * Order tables, bucket choice, the frame's table list, projections and depth
 * conversions.
 */
#include <math.h>

#include <vector>

#include "tests/vorlex/core/v1db/v1db_test.h"
#include "vorlex/core/fw/vxres.h"
#include "vorlex/core/fw/vxtoken.h"
#include "vorlex/core/math/vxmath.h"
#include "vorlex/core/pixelmap/vxpixelmap.h"

namespace {

class Order : public V1dbTest {
protected:
    static std::vector<float> bucket(const vx_order_table *t, int b)
    {
        std::vector<float> z;
        for (const vx_order_table_primitive *p = t->buckets[b]; p; p = p->next)
            z.push_back(p->z);
        return z;
    }
};

TEST_F(Order, AllocateAndAttach)
{
    vx_order_table *t = VxZsOrderTableAllocate(1024, VX_OTF_SORTED, VX_SORT_AVERAGE);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(VxResClass(t), VX_MEMORY_ORDER_TABLE);
    EXPECT_EQ((vx_uintptr)t % 32, 0u);
    EXPECT_EQ(t->size, 1024);
    EXPECT_EQ(t->flags, 0x40u);
    EXPECT_EQ(t->type, 1);
    EXPECT_EQ(t->next, nullptr);
    EXPECT_EQ(t->visits, 0);
    for (int i = 0; i < 1024; i++)
        ASSERT_EQ(t->buckets[i], nullptr);

    vx_actor *root = VxActorAllocate(VX_ACTOR_NONE, nullptr);
    EXPECT_EQ(VxZsActorOrderTableSet(root, t), t);
    EXPECT_EQ(VxZsActorOrderTableGet(root), t);
    VxZsOrderTableFree(t);
    EXPECT_VX_FAILURE(VxZsOrderTableAllocate(0, 0, 1), "Number of buckets are <= 0 : size > 0");
    EXPECT_VX_FAILURE(VxZsOrderTableFree(nullptr), "VxZsOrderTableFree NULL pointer to an order table");
}

TEST_F(Order, InsertionWithAndWithoutSorting)
{
    struct {
        vx_uint32 flags;
        std::vector<float> expect;
    } rows[] = {
        {VX_OTF_SORTED, {3, 4, 5, 5}},
        {0, {4, 5, 3, 5}},
    };
    for (auto &row : rows) {
        vx_order_table *t = VxZsOrderTableAllocate(8, row.flags, VX_SORT_AVERAGE);
        vx_order_table_primitive p[4] = {{nullptr, 5}, {nullptr, 3}, {nullptr, 5}, {nullptr, 4}};
        for (auto &prim : p)
            VxZsOrderTablePrimitiveInsert(t, &prim, 2);
        EXPECT_EQ(bucket(t, 2), row.expect) << row.flags;
        if (row.flags) {
            /* the later 5 goes before the earlier one */
            EXPECT_EQ(t->buckets[2]->next->next, &p[2]);
            EXPECT_EQ(t->buckets[2]->next->next->next, &p[0]);
        }
        EXPECT_TRUE(bucket(t, 1).empty());
        VxZsOrderTableClear(t);
        EXPECT_TRUE(bucket(t, 2).empty());
        EXPECT_VX_FAILURE(VxZsOrderTablePrimitiveInsert(t, &p[0], 8), "bucket < order_table->size");
    }
}

TEST_F(Order, BucketChoice)
{
    vx_token point = VxTokenFind("POINT"), line = VxTokenFind("LINE"), tri = VxTokenFind("TRIANGLE");
    vx_token other = VxTokenFind("SPRITE");
    float z[3] = {2.0f, 6.0f, 4.0f};
    struct {
        vx_token prim;
        vx_uint16 type;
        float min_z, max_z;
        vx_uint16 size;
        vx_uint16 expect;
    } rows[] = {
        {point, 1, 0, 10, 10, 2},     {line, 1, 0, 10, 10, 4},     {tri, 1, 0, 12, 12, 4},
        {tri, 2, 0, 10, 10, 2},       {tri, 3, 0, 10, 10, 6},      {tri, 0, 0, 10, 10, 2},
        {other, 3, 0, 10, 10, 0},     {point, 1, 3, 10, 10, 0},    {point, 1, 0, 2, 10, 9},
        {point, 1, -1, 1, 1024, 1023}, {point, 1, 0, 0.0005f, 8, 7},
    };
    for (auto &r : rows)
        EXPECT_EQ(VxZsPrimitiveBucketSelect(z, r.prim, r.min_z, r.max_z, r.size, r.type), r.expect)
            << VxTokenIdentifier(r.prim) << " type " << r.type << " range " << r.min_z << ".." << r.max_z;

    /* Past the range by 65541 buckets: still the last bucket, never wrapped round in 16
     * bits into bucket 5. */
    float wrap_z = 640.05f;
    EXPECT_EQ(VxZsPrimitiveBucketSelect(&wrap_z, point, 0, 10, 1024, 1), 1023);
    float far_z = 1.0e9f, nan_z = NAN;
    EXPECT_EQ(VxZsPrimitiveBucketSelect(&far_z, point, 0, 10, 1024, 1), 1023);
    EXPECT_EQ(VxZsPrimitiveBucketSelect(&nan_z, point, 0, 10, 1024, 1), 0);
    float at_max = 10.0f;
    EXPECT_EQ(VxZsPrimitiveBucketSelect(&at_max, point, 0, 10, 16, 1), 15);
    EXPECT_VX_FAILURE(VxZsPrimitiveBucketSelect(z, point, 1, 1, 8, 1), "max_z - min_z = 0 : range != 0");
    EXPECT_VX_FAILURE(VxZsPrimitiveBucketSelect(nullptr, point, 0, 1, 8, 1), "NULL pointer : z != NULL");
}

TEST_F(Order, FrameListInDescendingSortDepth)
{
    vx_order_table *primary = VxZsOrderTableAllocate(16, 0, 1);
    EXPECT_EQ(VxZsPrimaryOrderTableSet(primary), primary);
    float depths[] = {5, 9, 1, 5};
    vx_order_table *t[4];
    for (int i = 0; i < 4; i++) {
        t[i] = VxZsOrderTableAllocate(4, VX_OTF_SORT_MIN, 1);
        t[i]->min_z = depths[i];
        t[i]->max_z = depths[i] + 1;
        VxZsOrderTableMet(t[i], nullptr);
        EXPECT_EQ(t[i]->sort_z, depths[i]);
        EXPECT_FLOAT_EQ(t[i]->scale, 4.0f);
    }
    VxZsOrderTableMet(primary, nullptr);
    VxZsOrderTableMet(t[0], nullptr); /* a second visit does not add it again */
    std::vector<vx_order_table *> list;
    for (vx_order_table *p = VxZsOrderTableListQuery(); p; p = p->next)
        list.push_back(p);
    EXPECT_EQ(list, (std::vector<vx_order_table *>{t[1], t[0], t[3], t[2]}));
    EXPECT_EQ(t[0]->visits, 2);
    VxZsOrderTableListReset();
    EXPECT_EQ(VxZsOrderTableListQuery(), nullptr);
    EXPECT_EQ(t[0]->visits, 0);
    EXPECT_EQ(primary->visits, 0);
    VxZsOrderTableFree(primary);
    EXPECT_EQ(VxZsPrimaryOrderTableGet(), nullptr);
}

TEST_F(Order, DepthConversions)
{
    vx_camera cam = {};
    cam.hither_z = 1.0f;
    cam.yon_z = 9.0f;
    EXPECT_EQ(VxZbScreenZToDepth(0.0f, &cam), 0x80000000u);
    EXPECT_EQ(VxZbDepthToScreenZ(0x80000000u, &cam), 0.0f);
    EXPECT_EQ(VxZbScreenZToDepth(-32768.0f, &cam), 0u);
    EXPECT_EQ(VxZbScreenZToDepth(40000.0f, &cam), 0xFFFFFFFFu);
    EXPECT_EQ(VxZbScreenZToDepth(1.5f, &cam), 0x80018000u);
    EXPECT_EQ(VxZbDepthToScreenZ(0x80018000u, &cam), 1.5f);
    EXPECT_EQ(VxZbDepthToScreenZ(0u, &cam), -32768.0f);
    EXPECT_VX_FAILURE(VxZbScreenZToDepth(0, nullptr), "VxZbScreenZToDepth NULL pointer to camera");

    EXPECT_EQ(VxZsDepthToScreenZ(0.5f, &cam), -32768.0f);
    EXPECT_EQ(VxZsDepthToScreenZ(9.0f, &cam), 32768.0f);
    EXPECT_EQ(VxZsDepthToScreenZ(5.0f, &cam), 0.0f);
    EXPECT_EQ(VxZsDepthToScreenZ(3.0f, &cam), -16384.0f);
    EXPECT_EQ(VxZsScreenZToDepth(-16384.0f, &cam), 3.0f);
    EXPECT_EQ(VxZsScreenZToDepth(-40000.0f, &cam), 1.0f);
    EXPECT_EQ(VxZsScreenZToDepth(32768.0f, &cam), 9.0f);

    vx_actor *c = VxActorAllocate(VX_ACTOR_CAMERA, nullptr);
    vx_camera *cd = (vx_camera *)c->type_data;
    cd->hither_z = 1.0f;
    cd->yon_z = 9.0f;
    EXPECT_EQ(VxScreenZToCamera(c, -32768.0f), -1.0f);
    EXPECT_EQ(VxScreenZToCamera(c, 32768.0f), -9.0f);
    EXPECT_FLOAT_EQ(VxScreenZToCamera(c, 0.0f), -1.8f) << "perspective: 2 h y / -(h + y)";
    cd->type = VX_CAMERA_PARALLEL;
    EXPECT_EQ(VxScreenZToCamera(c, 0.0f), -5.0f);
    EXPECT_EQ(VxScreenZToCamera(c, 16384.0f), -7.0f);
}

TEST_F(Order, ScreenPointsBackToTheCamera)
{
    vx_pixelmap *screen = VxMemPixelmapAllocate(VX_PMT_RGBA_8888, 200, 100, NULL, VX_PMAF_NO_PIXELS);
    vx_actor *c = VxActorAllocate(VX_ACTOR_CAMERA, nullptr);
    vx_camera *cd = (vx_camera *)c->type_data;
    cd->field_of_view = 16384; /* 90 degrees: cot(45) = 1 */
    cd->aspect = 2.0f;
    vx_vector3 p;
    /* The middle of the screen lies on the axis; the left edge at x = aspect * z. */
    EXPECT_EQ(VxScreenXYZToCamera(&p, c, screen, 100, 50, -32768.0f), &p);
    EXPECT_EQ(p.z, -1.0f);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 0.0f);
    VxScreenXYZToCamera(&p, c, screen, 0, 0, -32768.0f);
    EXPECT_NEAR(p.x, -2.0f, 1e-6f);
    EXPECT_NEAR(p.y, 1.0f, 1e-6f);
    cd->type = VX_CAMERA_PARALLEL;
    cd->width = 8.0f;
    cd->height = 4.0f;
    VxScreenXYZToCamera(&p, c, screen, 0, 100, 0.0f);
    EXPECT_EQ(p.x, -8.0f);
    EXPECT_EQ(p.y, -2.0f);
    EXPECT_EQ(p.z, -5.5f);
}

TEST_F(Order, ProjectionsOnlyWhileRendering)
{
    vx_vector2 s2;
    vx_vector3 s3, p = {{{1, 2, -4}}};
    EXPECT_VX_FAILURE(VxPointToScreenXY(&s2, &p), "v1db.rendering");
    EXPECT_VX_FAILURE(VxOriginToScreenXY(&s2), "v1db.rendering");

    /* A view-to-screen matrix that divides by -z: the camera looks down -z. */
    vx_matrix4 v2s;
    VxMatrix4Identity(&v2s);
    v2s.m[2][3] = -1.0f;
    v2s.m[3][3] = 0.0f;
    VxV1dbRenderBegin(&v2s, 100.0f, 50.0f, 320.0f, 240.0f);
    vx_matrix34 m2v;
    VxMatrix34Translate(&m2v, 0, 0, -2);
    VxV1dbModelToViewSet(&m2v);

    VxPointToScreenXY(&s2, &p);
    EXPECT_FLOAT_EQ(s2.x, 100.0f * 1 / 6 + 320.0f);
    EXPECT_FLOAT_EQ(s2.y, 50.0f * 2 / 6 + 240.0f);
    vx_matrix4 got;
    VxModelToScreenQuery(&got);
    EXPECT_EQ(got.m[3][3], 2.0f);
    vx_matrix34 got34;
    VxModelToViewQuery(&got34);
    EXPECT_EQ(got34.m[3][2], -2.0f);

    EXPECT_TRUE(VxOriginToScreenXY(&s2) == 0) << "z of the origin is -2: not ahead by this test";
    EXPECT_FLOAT_EQ(s2.x, 320.0f);

    /* Outcodes: inside sets none of the low bits; a point off to the right sets 0x2 and
     * clears its complement. */
    vx_uint32 oc = VxPointToScreenXYZO(&s3, &p);
    EXPECT_EQ(oc & VX_OUTCODE_OUTSIDE_MASK, 0u) << std::hex << oc;
    vx_vector3 right = {{{50, 0, -4}}};
    oc = VxPointToScreenXYZO(&s3, &right);
    EXPECT_EQ(oc & VX_OUTCODE_OUTSIDE_MASK, (vx_uint32)VX_OUTCODE_RIGHT);
    EXPECT_EQ(oc & (VX_OUTCODE_RIGHT << 16), 0u);
    EXPECT_EQ(oc & (VX_OUTCODE_LEFT << 16), (vx_uint32)VX_OUTCODE_LEFT << 16);

    vx_vector3 pts[2] = {p, right};
    vx_vector3 screens[2];
    vx_uint32 codes[2];
    VxPointToScreenXYZOMany(screens, codes, pts, 2);
    EXPECT_EQ(codes[1], oc);
    EXPECT_FLOAT_EQ(screens[0].x, s2.x + 100.0f / 6);
    VxV1dbRenderEnd();
    EXPECT_VX_FAILURE(VxModelToScreenQuery(&got), "v1db.rendering");
}

} // namespace
