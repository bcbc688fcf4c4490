/*
 * vxorder.cpp -- order tables, map and table updates, projections and depth
 * conversions.
 */
#include "vorlex/core/v1db/vxorder.h"

#include <float.h>
#include <string.h>

#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxres.h"
#include "vorlex/core/fw/vxtoken.h"
#include "vorlex/core/math/vxmath.h"
#include "vorlex/core/pixelmap/vxpixelmap.h"
#include "vorlex/core/v1db/vxv1db.h"

/* ---- Order tables ---- */

vx_order_table *VxZsOrderTableAllocate(vx_uint16 size, vx_uint32 flags, vx_uint16 type)
{
    VX_ASSERT_MSG(size > 0, "Number of buckets are <= 0 : size > 0");
    VX_ASSERT_MSG(v1db.active, "v1db.active");
    vx_order_table *t = (vx_order_table *)VxResAllocate(v1db.res, sizeof *t, VX_MEMORY_ORDER_TABLE);
    if (!t)
        return NULL;
    t->buckets = (vx_order_table_primitive **)VxResAllocate(t, sizeof(vx_order_table_primitive *) * size,
                                                            VX_MEMORY_ORDER_TABLE);
    if (!t->buckets) {
        VxResFree(t);
        return NULL;
    }
    t->size = size;
    t->flags = flags;
    t->type = type;
    return t;
}

void VxZsOrderTableFree(vx_order_table *order_table)
{
    VX_ASSERT_MSG(order_table != NULL, "VxZsOrderTableFree NULL pointer to an order table : order_table != NULL");
    if (v1db.primary_order_table == order_table)
        v1db.primary_order_table = NULL;
    if (v1db.default_order_table == order_table)
        v1db.default_order_table = NULL;
    /* A table freed in the middle of a frame leaves that frame's list. */
    for (vx_order_table **link = &v1db.order_table_list; *link; link = &(*link)->next)
        if (*link == order_table) {
            *link = order_table->next;
            break;
        }
    VxResFree(order_table);
}

vx_order_table *VxZsActorOrderTableSet(vx_actor *actor, vx_order_table *order_table)
{
    VX_ASSERT_MSG(actor != NULL, "actor != NULL");
    actor->render_data = order_table;
    return order_table;
}

vx_order_table *VxZsActorOrderTableGet(vx_actor *actor)
{
    VX_ASSERT_MSG(actor != NULL, "actor != NULL");
    return actor->render_data;
}

void VxZsOrderTableClear(vx_order_table *order_table)
{
    VX_ASSERT_MSG(order_table != NULL, "order_table != NULL");
    memset(order_table->buckets, 0, sizeof(vx_order_table_primitive *) * order_table->size);
}

void VxZsOrderTablePrimitiveInsert(vx_order_table *order_table, vx_order_table_primitive *primitive,
                                   vx_uint16 bucket)
{
    VX_ASSERT_MSG(primitive != NULL, "primitive != NULL");
    VX_ASSERT_MSG(order_table != NULL, "order_table != NULL");
    VX_ASSERT_MSG(bucket < order_table->size, "bucket < order_table->size");
    vx_order_table_primitive **link = &order_table->buckets[bucket];
    if (order_table->flags & VX_OTF_SORTED)
        while (*link && (*link)->z < primitive->z)
            link = &(*link)->next;
    primitive->next = *link;
    *link = primitive;
}

static vx_token token_id(const char *name)
{
    return VxTokenFind(name);
}

static vx_scalar depth_combine(const vx_scalar *z, int n, vx_uint16 type)
{
    vx_scalar d = z[0];
    switch (type) {
    case VX_SORT_AVERAGE:
        d = 0.0f;
        for (int i = 0; i < n; i++)
            d += z[i];
        return d / (vx_scalar)n;
    case VX_SORT_MIN:
        for (int i = 1; i < n; i++)
            if (z[i] < d)
                d = z[i];
        return d;
    case VX_SORT_MAX:
        for (int i = 1; i < n; i++)
            if (z[i] > d)
                d = z[i];
        return d;
    default:
        return d;
    }
}

vx_uint16 VxZsPrimitiveBucketSelect(const vx_scalar *z, vx_token primitive_type, vx_scalar min_z, vx_scalar max_z,
                                    vx_uint16 size, vx_uint16 type)
{
    VX_ASSERT_MSG(size > 0, "size > 0");
    VX_ASSERT_MSG(z != NULL, "VxZsPrimitiveBucketSelect NULL pointer : z != NULL");
    vx_scalar range = max_z - min_z;
    VX_ASSERT_MSG(range != 0.0f, "Divide by zero error, max_z - min_z = 0 : range != 0");
    vx_scalar d;
    if (primitive_type == token_id("POINT"))
        d = z[0];
    else if (primitive_type == token_id("LINE"))
        d = depth_combine(z, 2, type);
    else if (primitive_type == token_id("TRIANGLE"))
        d = depth_combine(z, 3, type);
    else
        d = 0.0f;
    vx_scalar scale = range > 0.001f ? (vx_scalar)size / range : 999.99994f;
    vx_scalar offset = d - min_z;
    if (!(offset > 0.0f)) /* below the range, and NaN */
        offset = 0.0f;
    vx_scalar b = offset * scale;
    /* Depths past the range belong in the last bucket, however far past: the value is
     * clamped before it is made an integer, never wrapped into a near bucket. */
    if (!(b < (vx_scalar)size))
        return (vx_uint16)(size - 1);
    return (vx_uint16)(vx_int32)b;
}

vx_order_table *VxZsPrimaryOrderTableSet(vx_order_table *order_table)
{
    v1db.primary_order_table = order_table ? order_table : v1db.default_order_table;
    return v1db.primary_order_table;
}

vx_order_table *VxZsPrimaryOrderTableGet(void)
{
    return v1db.primary_order_table;
}

void VxZsPrimaryOrderTableClear(void)
{
    if (v1db.primary_order_table)
        VxZsOrderTableClear(v1db.primary_order_table);
}

/* min_z and max_z: the smallest and largest w of the owner's box in screen space. */
static void range_from_bounds(vx_order_table *t, vx_actor *owner)
{
    vx_bounds3 b;
    VxActorToBounds(&b, owner);
    const vx_matrix4 *m = &v1db.model_to_screen;
    vx_scalar lo = m->m[3][3], hi = m->m[3][3];
    for (int i = 0; i < 3; i++) {
        vx_scalar a = b.min.v[i] * m->m[i][3], c = b.max.v[i] * m->m[i][3];
        lo += a < c ? a : c;
        hi += a < c ? c : a;
    }
    t->min_z = lo;
    t->max_z = hi;
}

void VxZsOrderTableMet(vx_order_table *order_table, vx_actor *owner)
{
    VX_ASSERT_MSG(order_table != NULL, "order_table != NULL");
    order_table->visits++;
    if (owner && ((order_table->flags & VX_OTF_BOUNDS_ALWAYS) ||
                  ((order_table->flags & VX_OTF_BOUNDS_FIRST) && order_table->visits == 1)))
        range_from_bounds(order_table, owner);
    vx_scalar range = order_table->max_z - order_table->min_z;
    order_table->scale = range > 0.001f ? (vx_scalar)order_table->size / range : 999.99994f;
    if (order_table->flags & VX_OTF_SORT_MIN)
        order_table->sort_z = order_table->min_z;
    else if (order_table->flags & VX_OTF_SORT_MAX)
        order_table->sort_z = order_table->max_z;
    else if (order_table->flags & VX_OTF_SORT_MIDDLE)
        order_table->sort_z = (order_table->min_z + order_table->max_z) / 2.0f;

    if (order_table == v1db.primary_order_table || order_table->visits > 1)
        return;
    vx_order_table *head = v1db.order_table_list;
    if (!head || order_table->sort_z > head->sort_z) {
        order_table->next = head;
        v1db.order_table_list = order_table;
        return;
    }
    vx_order_table *after = head;
    while (after->next && after->next->sort_z >= order_table->sort_z)
        after = after->next;
    order_table->next = after->next;
    after->next = order_table;
}

vx_order_table *VxZsOrderTableListQuery(void)
{
    return v1db.order_table_list;
}

void VxZsOrderTableListReset(void)
{
    vx_order_table *t = v1db.order_table_list;
    while (t) {
        vx_order_table *next = t->next;
        t->visits = 0;
        t->next = NULL;
        t = next;
    }
    v1db.order_table_list = NULL;
    if (v1db.primary_order_table)
        v1db.primary_order_table->visits = 0;
}

/* ---- Map and table updates ---- */

void VxMapUpdate(vx_pixelmap *map, vx_uint16 flags)
{
    (void)flags;
    VX_ASSERT_MSG(map != NULL, "Invalid VxMapUpdate pointer : map != NULL");
    if (!v1db.renderer)
        return;
}

void VxTableUpdate(vx_pixelmap *table, vx_uint16 flags)
{
    (void)flags;
    VX_ASSERT_MSG(table != NULL, "Invalid VxTableUpdate pointer : table != NULL");
    if (!v1db.renderer)
        return;
}

/* ---- Projections ---- */

void VxV1dbRenderBegin(const vx_matrix4 *view_to_screen, vx_scalar scale_x, vx_scalar scale_y, vx_scalar origin_x,
                       vx_scalar origin_y)
{
    VX_UASSERT(view_to_screen != NULL);
    v1db.view_to_screen = *view_to_screen;
    v1db.screen_scale_x = scale_x;
    v1db.screen_scale_y = scale_y;
    v1db.screen_origin_x = origin_x;
    v1db.screen_origin_y = origin_y;
    VxMatrix34Identity(&v1db.model_to_view);
    v1db.model_to_screen_valid = 0;
    v1db.rendering = 1;
}

void VxV1dbModelToViewSet(const vx_matrix34 *model_to_view)
{
    VX_UASSERT(model_to_view != NULL);
    v1db.model_to_view = *model_to_view;
    v1db.model_to_screen_valid = 0;
}

void VxV1dbRenderEnd(void)
{
    v1db.rendering = 0;
    v1db.model_to_screen_valid = 0;
}

static const vx_matrix4 *model_to_screen(void)
{
    if (!v1db.model_to_screen_valid) {
        VxMatrix4Mul34(&v1db.model_to_screen, &v1db.model_to_view, &v1db.view_to_screen);
        v1db.model_to_screen_valid = 1;
    }
    return &v1db.model_to_screen;
}

#define ASSERT_RENDERING() VX_ASSERT_MSG(v1db.rendering, "v1db.rendering")

void VxModelToScreenQuery(vx_matrix4 *dest)
{
    ASSERT_RENDERING();
    VX_UASSERT(dest != NULL);
    *dest = *model_to_screen();
}

void VxModelToViewQuery(vx_matrix34 *dest)
{
    ASSERT_RENDERING();
    VX_UASSERT(dest != NULL);
    *dest = v1db.model_to_view;
}

vx_boolean VxOriginToScreenXY(vx_vector2 *screen)
{
    ASSERT_RENDERING();
    VX_UASSERT(screen != NULL);
    const vx_matrix4 *m = model_to_screen();
    VX_ASSERT_MSG(m->m[3][3] != 0.0f,
                  "VxOriginToScreenXY - Divide by zero error : v1db.model_to_screen.m[3][3] != 0");
    screen->x = v1db.screen_scale_x * m->m[3][0] / m->m[3][3] + v1db.screen_origin_x;
    screen->y = v1db.screen_scale_y * m->m[3][1] / m->m[3][3] + v1db.screen_origin_y;
    return m->m[3][2] > 0.0f;
}

static vx_uint32 outcode(const vx_vector4 *s)
{
    vx_uint32 oc = VX_OUTCODE_START;
    if (s->x >= s->w)
        oc = (oc | VX_OUTCODE_RIGHT) & ~(VX_OUTCODE_RIGHT << 16);
    if (s->x < -s->w)
        oc = (oc | VX_OUTCODE_LEFT) & ~(VX_OUTCODE_LEFT << 16);
    if (s->y >= s->w)
        oc = (oc | VX_OUTCODE_TOP) & ~(VX_OUTCODE_TOP << 16);
    if (s->y < -s->w)
        oc = (oc | VX_OUTCODE_BOTTOM) & ~(VX_OUTCODE_BOTTOM << 16);
    if (s->z >= s->w)
        oc = (oc | VX_OUTCODE_HITHER) & ~(VX_OUTCODE_HITHER << 16);
    if (s->z < -s->w)
        oc = (oc | VX_OUTCODE_YON) & ~(VX_OUTCODE_YON << 16);
    return oc;
}

vx_uint32 VxOriginToScreenXYZO(vx_vector3 *screen)
{
    ASSERT_RENDERING();
    VX_UASSERT(screen != NULL);
    const vx_matrix4 *m = model_to_screen();
    vx_vector4 s = {{{m->m[3][0], m->m[3][1], m->m[3][2], m->m[3][3]}}};
    vx_uint32 oc = outcode(&s);
    if (!(oc & VX_OUTCODE_OUTSIDE_MASK)) {
        VX_ASSERT_MSG(s.w != 0.0f, "VxOriginToScreenXYZO - Divide by zero error : v1db.model_to_screen.m[3][3] != 0");
        screen->x = v1db.screen_scale_x * s.x / s.w + v1db.screen_origin_x;
        screen->y = v1db.screen_scale_y * s.y / s.w + v1db.screen_origin_y;
        screen->z = -32767.0f * s.z / s.w;
    }
    return oc;
}

void VxPointToScreenXY(vx_vector2 *screen, const vx_vector3 *point)
{
    ASSERT_RENDERING();
    VX_UASSERT(screen != NULL);
    VX_UASSERT(point != NULL);
    vx_vector4 sp;
    VxMatrix4ApplyPoint(&sp, point, model_to_screen());
    VX_ASSERT_MSG(sp.v[3] != 0.0f, "VxPointToScreenXY - Divide by zero error : sp.v[3] != 0");
    screen->x = v1db.screen_scale_x * sp.x / sp.w + v1db.screen_origin_x;
    screen->y = v1db.screen_scale_y * sp.y / sp.w + v1db.screen_origin_y;
}

vx_uint32 VxPointToScreenXYZO(vx_vector3 *screen, const vx_vector3 *point)
{
    ASSERT_RENDERING();
    VX_UASSERT(screen != NULL);
    VX_UASSERT(point != NULL);
    vx_vector4 sp;
    VxMatrix4ApplyPoint(&sp, point, model_to_screen());
    vx_uint32 oc = outcode(&sp);
    if (!(oc & VX_OUTCODE_OUTSIDE_MASK)) {
        VX_ASSERT_MSG(sp.v[3] != 0.0f, "VxPointToScreenXYZO - Divide by zero error : sp.v[3] != 0");
        screen->x = v1db.screen_scale_x * sp.x / sp.w + v1db.screen_origin_x;
        screen->y = v1db.screen_scale_y * sp.y / sp.w + v1db.screen_origin_y;
        screen->z = -32767.0f * sp.z / sp.w;
    }
    return oc;
}

void VxPointToScreenXYMany(vx_vector2 *screens, const vx_vector3 *points, vx_uint32 n)
{
    ASSERT_RENDERING();
    VX_UASSERT(screens != NULL);
    VX_UASSERT(points != NULL);
    const vx_matrix4 *m = model_to_screen();
    for (vx_uint32 i = 0; i < n; i++) {
        vx_vector4 sp;
        VxMatrix4ApplyPoint(&sp, &points[i], m);
        VX_ASSERT_MSG(sp.v[3] != 0.0f, "VxPointToScreenXYMany - Divide by zero error : sp.v[3] != 0");
        screens[i].x = v1db.screen_scale_x * sp.x / sp.w + v1db.screen_origin_x;
        screens[i].y = v1db.screen_scale_y * sp.y / sp.w + v1db.screen_origin_y;
    }
}

void VxPointToScreenXYZOMany(vx_vector3 *screens, vx_uint32 *outcodes, const vx_vector3 *points, vx_uint32 n)
{
    ASSERT_RENDERING();
    VX_UASSERT(screens != NULL);
    VX_UASSERT(outcodes != NULL);
    VX_UASSERT(points != NULL);
    const vx_matrix4 *m = model_to_screen();
    for (vx_uint32 i = 0; i < n; i++) {
        vx_vector4 sp;
        VxMatrix4ApplyPoint(&sp, &points[i], m);
        outcodes[i] = outcode(&sp);
        if (outcodes[i] & VX_OUTCODE_OUTSIDE_MASK)
            continue;
        VX_ASSERT_MSG(sp.v[3] != 0.0f, "VxPointToScreenXYZOMany - Divide by zero error : sp.v[3] != 0");
        screens[i].x = v1db.screen_scale_x * sp.x / sp.w + v1db.screen_origin_x;
        screens[i].y = v1db.screen_scale_y * sp.y / sp.w + v1db.screen_origin_y;
        screens[i].z = -32767.0f * sp.z / sp.w;
    }
}

/* ---- Depth conversions ---- */

vx_scalar VxZbDepthToScreenZ(vx_uint32 depth, const vx_camera *camera)
{
    VX_ASSERT_MSG(camera != NULL,
                  "VxZbDepthToScreenZ NULL pointer to camera being used for rendering : camera != NULL");
    return (vx_scalar)(vx_int32)(depth - 0x80000000u) / 65536.0f;
}

vx_uint32 VxZbScreenZToDepth(vx_scalar sz, const vx_camera *camera)
{
    VX_ASSERT_MSG(camera != NULL,
                  "VxZbScreenZToDepth NULL pointer to camera being used for rendering : camera != NULL");
    if (sz <= -32768.0f)
        return 0;
    if (sz >= 32768.0f)
        return 0xFFFFFFFFu;
    if (sz != sz)
        return 0x80000000u; /* no depth at all: the middle */
    vx_int64 v = (vx_int64)(65536.0f * sz);
    return (vx_uint32)(v + 0x80000000LL);
}

vx_scalar VxZsDepthToScreenZ(vx_scalar depth, const vx_camera *camera)
{
    VX_UASSERT(camera != NULL);
    vx_scalar hither = camera->hither_z, yon = camera->yon_z;
    if (depth <= hither)
        return -32768.0f;
    if (depth >= yon)
        return 32768.0f;
    VX_ASSERT_MSG(yon != hither, "VxZsDepthToScreenZ - Divide by zero error : yon != hither");
    return 32768.0f * (2.0f * depth - yon - hither) / (yon - hither);
}

vx_scalar VxZsScreenZToDepth(vx_scalar sz, const vx_camera *camera)
{
    VX_UASSERT(camera != NULL);
    vx_scalar hither = camera->hither_z, yon = camera->yon_z;
    if (sz <= -32768.0f)
        return hither;
    if (sz >= 32768.0f)
        return yon;
    return (hither + yon) / 2.0f + (yon - hither) * sz / 65536.0f;
}

vx_scalar VxScreenZToCamera(vx_actor *camera, vx_scalar sz)
{
    VX_UASSERT(camera != NULL);
    VX_UASSERT(camera->type_data != NULL);
    const vx_camera *c = (const vx_camera *)camera->type_data;
    VX_ASSERT_MSG(c->type == VX_CAMERA_PARALLEL || c->type == VX_CAMERA_PERSPECTIVE,
                  "camera_type->type == VX_CAMERA_PARALLEL || camera_type->type == VX_CAMERA_PERSPECTIVE");
    vx_scalar hither = c->hither_z, yon = c->yon_z;
    if (sz <= -32768.0f)
        return -hither;
    if (sz >= 32768.0f)
        return -yon;
    if (c->type == VX_CAMERA_PERSPECTIVE)
        return 2.0f * hither * yon / ((yon - hither) * sz / 32768.0f - (hither + yon));
    return ((hither - yon) / 2.0f) * (sz / 32768.0f) - (hither + yon) / 2.0f;
}

vx_vector3 *VxScreenXYZToCamera(vx_vector3 *point, vx_actor *camera, vx_pixelmap *screen, vx_int32 x, vx_int32 y,
                                vx_scalar sz)
{
    VX_UASSERT(point != NULL);
    VX_UASSERT(camera != NULL);
    VX_UASSERT(screen != NULL);
    VX_UASSERT(camera->type_data != NULL);
    VX_UASSERT(screen->width != 0);
    VX_UASSERT(screen->height != 0);
    const vx_camera *c = (const vx_camera *)camera->type_data;
    vx_scalar z = VxScreenZToCamera(camera, sz);
    vx_scalar width = (vx_scalar)screen->width, height = (vx_scalar)screen->height;
    vx_scalar nx = (width - 2.0f * (vx_scalar)(x + screen->origin_x)) / width;
    vx_scalar ny = (2.0f * (vx_scalar)(y + screen->origin_y) - height) / height;
    if (c->type == VX_CAMERA_PERSPECTIVE) {
        vx_angle half = (vx_angle)(c->field_of_view / 2);
        VX_ASSERT_MSG(VxAngleSin(half) != 0.0f, "VX_SIN(camera_type->field_of_view / 2) != 0");
        vx_scalar cot = VxAngleCos(half) / VxAngleSin(half);
        VX_ASSERT_MSG(cot != 0.0f, "cot != 0");
        point->x = nx * c->aspect * z / cot;
        point->y = ny * z / cot;
    } else {
        point->x = -nx * c->width * c->aspect / 2.0f;
        point->y = -ny * c->height / 2.0f;
    }
    point->z = z;
    return point;
}
