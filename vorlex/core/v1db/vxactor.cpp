/*
 * vxactor.cpp -- actors: allocation, the tree, path search, matrices between actors,
 * bounds, camera matrices and the enable tables.
 */
#include "vorlex/core/v1db/vxactor.h"

#include <float.h>
#include <string.h>

#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxreg.h"
#include "vorlex/core/fw/vxres.h"
#include "vorlex/core/fw/vxtoken.h"
#include "vorlex/core/math/vxmath.h"
#include "vorlex/core/v1db/vxv1db.h"

/* ---- Allocation ---- */

static void *type_data_default(vx_actor *a, vx_uint8 type)
{
    switch (type) {
    case VX_ACTOR_LIGHT: {
        vx_light *l = (vx_light *)VxResAllocate(a, sizeof *l, VX_MEMORY_LIGHT);
        if (l) {
            l->type = VX_LIGHT_DIRECT;
            l->colour = 0xFFFFFF;
            l->attenuation_c = 1.0f;
            l->cone_outer = 2730;
            l->cone_inner = 1820;
        }
        return l;
    }
    case VX_ACTOR_CAMERA: {
        vx_camera *c = (vx_camera *)VxResAllocate(a, sizeof *c, VX_MEMORY_CAMERA);
        if (c) {
            c->type = VX_CAMERA_PERSPECTIVE;
            c->field_of_view = 8190;
            c->hither_z = 1.0f;
            c->yon_z = 10.0f;
            c->aspect = 1.0f;
        }
        return c;
    }
    case VX_ACTOR_BOUNDS:
    case VX_ACTOR_BOUNDS_CORRECT:
        return VxResAllocate(a, sizeof(vx_bounds3), VX_MEMORY_BOUNDS);
    case VX_ACTOR_CLIP_PLANE: {
        vx_vector4 *p = (vx_vector4 *)VxResAllocate(a, sizeof *p, VX_MEMORY_BOUNDS);
        if (p)
            p->z = 1.0f;
        return p;
    }
    default:
        return NULL;
    }
}

vx_actor *VxActorAllocate(vx_uint8 type, void *type_data)
{
    VX_ASSERT_MSG(type < VX_ACTOR_MAX, "type < VX_ACTOR_MAX");
    VX_ASSERT_MSG(v1db.active, "v1db.active");
    vx_actor *a = (vx_actor *)VxResAllocate(v1db.res, sizeof *a, VX_MEMORY_ACTOR);
    if (!a)
        return NULL;
    a->type = type;
    a->depth = 0;
    a->render_style = VX_RSTYLE_DEFAULT;
    a->t.type = VX_TRANSFORM_MATRIX34;
    VxMatrix34Identity(&a->t.t.mat);
    a->type_data = type_data ? type_data : type_data_default(a, type);
    return a;
}

/* Clears a from one enable table. */
static void enable_forget(vx_enable_table *table, vx_actor *a)
{
    if (!table->enabled)
        return;
    for (int i = 0; i < table->max; i++)
        if (table->enabled[i] == a) {
            table->enabled[i] = NULL;
            table->count--;
        }
}

static void actor_free(vx_actor *a)
{
    while (a->children) {
        vx_actor *c = a->children;
        VxActorRemove(c);
        actor_free(c);
    }
    /* Every table, not only the one of the actor's type: the enables do not look at the
     * type, so any actor may sit in any table, and none may stay there once freed. */
    enable_forget(&v1db.enabled_lights, a);
    enable_forget(&v1db.enabled_clip_planes, a);
    enable_forget(&v1db.enabled_horizon_planes, a);
    if (v1db.environment == a)
        v1db.environment = NULL;
    VxResFree(a);
}

void VxActorFree(vx_actor *a)
{
    VX_ASSERT_MSG(a != NULL, "NULL actor pointer : a != NULL");
    VX_ASSERT_MSG(a->prev == NULL, "Actor still in hierarchy, call VxActorRemove. : a->prev == NULL");
    actor_free(a);
}

/* ---- Tree ---- */

static void depth_renumber(vx_actor *a)
{
    for (vx_actor *c = a->children; c; c = c->next) {
        c->depth = (vx_uint16)(a->depth + 1);
        depth_renumber(c);
    }
}

vx_actor *VxActorAdd(vx_actor *parent, vx_actor *a)
{
    VX_ASSERT_MSG(a != NULL, "NULL pointer to the parent's new child : a != NULL");
    VX_ASSERT_MSG(parent != NULL, "NULL pointer to the parental actor : parent != NULL");
    VX_ASSERT_MSG(a->prev == NULL, "a->prev == NULL");
    /* Linking an actor under itself or its own descendant would close a loop that every
     * walk of the tree would follow for ever. */
    for (vx_actor *p = parent; p; p = p->parent)
        VX_ASSERT_MSG(p != a, "Actor added below itself : parent not in the subtree of a");
    a->next = parent->children;
    if (a->next)
        a->next->prev = &a->next;
    parent->children = a;
    a->prev = &parent->children;
    a->parent = parent;
    a->depth = (vx_uint16)(parent->depth + 1);
    depth_renumber(a);
    return a;
}

vx_actor *VxActorRemove(vx_actor *a)
{
    VX_ASSERT_MSG(a != NULL, "NULL pointer to the hierrachy to remove : a != NULL");
    VX_ASSERT_MSG(a->prev != NULL, "a->prev != NULL");
    *a->prev = a->next;
    if (a->next)
        a->next->prev = a->prev;
    a->next = NULL;
    a->prev = NULL;
    a->parent = NULL;
    a->depth = 0;
    depth_renumber(a);
    return a;
}

void VxActorRelink(vx_actor *parent, vx_actor *a)
{
    VX_ASSERT_MSG(parent != NULL, "NULL pointer to the new parent : parent != NULL");
    VX_ASSERT_MSG(a != NULL, "NULL pointer to the actor to move : a != NULL");
    if (a->parent == parent)
        return;
    vx_matrix34 m;
    VxActorToActorMatrix34(&m, a, parent);
    VxMatrix34ToTransform(&a->t, &m);
    if (a->prev)
        VxActorRemove(a);
    VxActorAdd(parent, a);
}

vx_uint32 VxActorEnum(vx_actor *parent, vx_actor_enum_cbfn *callback, void *arg)
{
    VX_ASSERT_MSG(parent != NULL,
                  "NULL pointer to the actor whose children are to be enumerated : parent != NULL");
    VX_ASSERT_MSG(callback != NULL, "NULL pointer to the callback function to be called for each child actor : "
                                    "callback != NULL");
    for (vx_actor *c = parent->children, *next; c; c = next) {
        next = c->next; /* the callback may unlink c */
        vx_uint32 r = callback(c, arg);
        if (r)
            return r;
    }
    return 0;
}

static const char *skip_slashes(const char *p)
{
    while (*p == '/')
        p++;
    return p;
}

static int search(vx_actor *root, const char *path, vx_actor **actors, int max, int n)
{
    const char *rest = NULL;
    if (path) {
        path = skip_slashes(path);
        const char *slash = strchr(path, '/');
        rest = slash ? skip_slashes(slash) : path + strlen(path);
    }
    vx_boolean last = rest == NULL || *rest == '\0';
    for (vx_actor *c = root->children; c && n < max; c = c->next) {
        /* The name pattern ends at its '/' of its own accord. */
        if (!VxNamePatternMatch(path, c->identifier))
            continue;
        if (last)
            actors[n++] = c;
        else
            n = search(c, rest, actors, max, n);
    }
    return n;
}

vx_uint32 VxActorSearchMany(vx_actor *root, const char *path, vx_actor **actors, int max)
{
    VX_ASSERT_MSG(root != NULL, "NULL pointer to an actor : root != NULL");
    VX_ASSERT_MSG(actors != NULL, "NULL pointer to a series of actor pointers : actors != NULL");
    if (max <= 0)
        return 0;
    return (vx_uint32)search(root, path, actors, max, 0);
}

vx_actor *VxActorSearch(vx_actor *root, const char *path)
{
    vx_actor *a = NULL;
    return VxActorSearchMany(root, path, &a, 1) ? a : NULL;
}

/* ---- Matrices ---- */

vx_uint16 VxTransformCombineTypes(vx_uint16 a, vx_uint16 b)
{
    if (a == VX_TRANSFORM_IDENTITY)
        return b;
    if (b == VX_TRANSFORM_IDENTITY)
        return a;
    if (a == VX_TRANSFORM_TRANSLATION)
        return b;
    if (b == VX_TRANSFORM_TRANSLATION)
        return a;
    if (a == VX_TRANSFORM_MATRIX34 || b == VX_TRANSFORM_MATRIX34)
        return VX_TRANSFORM_MATRIX34;
    return VX_TRANSFORM_MATRIX34_LP;
}

/* dest = inverse of src, the length-preserving way unless type is general. A singular
 * matrix gives the identity rather than whatever dest held. */
static void inverse_typed(vx_matrix34 *dest, const vx_matrix34 *src, vx_uint16 type)
{
    if (type != VX_TRANSFORM_MATRIX34) {
        VxMatrix34LPInverse(dest, src);
        return;
    }
    VxMatrix34Identity(dest);
    VxMatrix34Inverse(dest, src);
}

vx_uint16 VxActorToActorMatrix34(vx_matrix34 *m, vx_actor *a, vx_actor *b)
{
    VX_ASSERT_MSG(m != NULL, "NULL pointer to the destination matrix for the transform : m != NULL");
    VX_ASSERT_MSG(a != NULL, "NULL pointer to actor from whose co-ordinate space, co-ordinates are to be "
                             "transformed : a != NULL");
    VX_ASSERT_MSG(b != NULL, "NULL pointer to actor into whose co-ordinate space, co-ordinates are to be "
                             "transformed : b != NULL");
    if (a == b) {
        VxMatrix34Identity(m);
        return VX_TRANSFORM_IDENTITY;
    }
    if (a->parent == b) {
        VxTransformToMatrix34(m, &a->t);
        return a->t.type;
    }
    if (b->parent == a) {
        vx_matrix34 mb;
        VxTransformToMatrix34(&mb, &b->t);
        inverse_typed(m, &mb, b->t.type);
        return b->t.type;
    }

    vx_matrix34 ma, mb, tmp, step;
    vx_uint16 ta = VX_TRANSFORM_IDENTITY, tb = VX_TRANSFORM_IDENTITY;
    VxMatrix34Identity(&ma);
    VxMatrix34Identity(&mb);
    while (a && b && a != b) {
        vx_uint16 da = a->depth, db = b->depth;
        if (da >= db) {
            if (a->t.type != VX_TRANSFORM_IDENTITY) {
                VxTransformToMatrix34(&step, &a->t);
                VxMatrix34Mul(&tmp, &ma, &step);
                ma = tmp;
                ta = VxTransformCombineTypes(ta, a->t.type);
            }
            a = a->parent;
        }
        if (db >= da) {
            if (b->t.type != VX_TRANSFORM_IDENTITY) {
                VxTransformToMatrix34(&step, &b->t);
                VxMatrix34Mul(&tmp, &mb, &step);
                mb = tmp;
                tb = VxTransformCombineTypes(tb, b->t.type);
            }
            b = b->parent;
        }
    }
    if (tb == VX_TRANSFORM_IDENTITY) {
        *m = ma;
        return ta;
    }
    if (ta == VX_TRANSFORM_IDENTITY) {
        inverse_typed(m, &mb, tb);
        return tb;
    }
    vx_matrix34 inv;
    inverse_typed(&inv, &mb, tb);
    VxMatrix34Mul(m, &ma, &inv);
    return VxTransformCombineTypes(ta, tb);
}

vx_boolean VxActorToRootTypedMatrix34(vx_actor *a, vx_actor *world, vx_matrix34 *m, vx_uint16 *type)
{
    VX_ASSERT_MSG(a != NULL, "a != NULL");
    VX_ASSERT_MSG(world != NULL, "world != NULL");
    VX_ASSERT_MSG(m != NULL, "m != NULL");
    vx_uint16 t = VX_TRANSFORM_IDENTITY;
    VxMatrix34Identity(m);
    for (; a && a != world; a = a->parent) {
        if (a->t.type == VX_TRANSFORM_IDENTITY)
            continue;
        vx_matrix34 step, tmp;
        VxTransformToMatrix34(&step, &a->t);
        VxMatrix34Mul(&tmp, m, &step);
        *m = tmp;
        t = VxTransformCombineTypes(t, a->t.type);
    }
    if (type)
        *type = t;
    return a == world;
}

vx_boolean VxActorToRootMatrix34(vx_actor *a, vx_actor *world, vx_matrix34 *m)
{
    return VxActorToRootTypedMatrix34(a, world, m, NULL);
}

static void bounds_union(vx_bounds3 *b, const vx_bounds3 *add)
{
    for (int i = 0; i < 3; i++) {
        if (add->min.v[i] < b->min.v[i])
            b->min.v[i] = add->min.v[i];
        if (add->max.v[i] > b->max.v[i])
            b->max.v[i] = add->max.v[i];
    }
}

/* Adds the model actors below a, whose points reach ap's space through m. */
static void bounds_walk(vx_bounds3 *b, vx_actor *a, const vx_matrix34 *m, vx_model *effective)
{
    for (vx_actor *c = a->children; c; c = c->next) {
        vx_matrix34 mc, step;
        VxTransformToMatrix34(&step, &c->t);
        VxMatrix34Mul(&mc, &step, m);
        vx_model *model = c->model ? c->model : effective;
        if (c->type == VX_ACTOR_MODEL && model) {
            vx_bounds3 carried;
            VxMatrix34ApplyBounds(&carried, &model->bounds, &mc);
            bounds_union(b, &carried);
        }
        bounds_walk(b, c, &mc, model);
    }
}

vx_bounds3 *VxActorToBounds(vx_bounds3 *b, vx_actor *ap)
{
    VX_ASSERT_MSG(b != NULL, "NULL pointer to the resulting bounding box : b != NULL");
    VX_ASSERT_MSG(ap != NULL, "NULL pointer to actor whose bounding box is required : ap != NULL");
    vx_model *effective = ap->model ? ap->model : v1db.default_model;
    if (ap->type == VX_ACTOR_MODEL && effective) {
        *b = effective->bounds;
    } else {
        b->min.x = b->min.y = b->min.z = FLT_MAX;
        b->max.x = b->max.y = b->max.z = -FLT_MAX;
    }
    vx_matrix34 m;
    VxMatrix34Identity(&m);
    bounds_walk(b, ap, &m, effective);
    return b;
}

/* ---- Cameras ---- */

void VxCameraPerspectiveMatrix4(vx_matrix4 *mat, vx_angle field_of_view, vx_scalar aspect, vx_scalar hither,
                                vx_scalar yon, vx_scalar origin_x, vx_scalar origin_y)
{
    VX_ASSERT_MSG(mat != NULL, "NULL pointer to destination matrix to receive the perspective transform : mat != NULL");
    VX_ASSERT_MSG(field_of_view != 0, "field_of view is zero : field_of_view != 0");
    VX_ASSERT_MSG(hither <= 0.0f, "hither <= VX_SCALAR(0.0)");
    vx_angle half = (vx_angle)(field_of_view / 2);
    VX_ASSERT_MSG(VxAngleSin(half) != 0.0f,
                  "Divide by zero error : VX_SIN((vx_angle)(field_of_view / 2)) != 0");
    VX_ASSERT_MSG(aspect != 0.0f, "Divide by zero error, aspect=0 : aspect != 0");
    VX_ASSERT_MSG(yon - hither != 0.0f, "Divide by zero error, yon-hither=0 : yon - hither != 0");
    vx_scalar cot = VxAngleCos(half) / VxAngleSin(half);
    memset(mat, 0, sizeof *mat);
    mat->m[0][0] = cot / aspect;
    mat->m[1][1] = cot;
    mat->m[2][0] = origin_x;
    mat->m[2][1] = origin_y;
    mat->m[2][2] = (hither + yon) / (yon - hither);
    mat->m[2][3] = -1.0f;
    mat->m[3][2] = -2.0f * hither * yon / (yon - hither);
}

static vx_token token_of(const char *name)
{
    return VxTokenFind(name);
}

vx_token VxCameraToScreenMatrix4(vx_matrix4 *mat, vx_actor *camera)
{
    VX_ASSERT_MSG(camera != NULL, "NULL pointer to the camera : camera != NULL");
    VX_ASSERT_MSG(camera->type == VX_ACTOR_CAMERA, "Invalid camera : camera->type == VX_ACTOR_CAMERA");
    VX_ASSERT_MSG(camera->type_data != NULL, "Invalid camera data : camera->type_data != NULL");
    const vx_camera *ct = (const vx_camera *)camera->type_data;
    VX_ASSERT_MSG(ct->hither_z > 0.0f, "Invalid camera data range : camera_type->hither_z > S0");
    VX_ASSERT_MSG(ct->hither_z < ct->yon_z,
                  "Invalid camera data condition1 : camera_type->hither_z < camera_type->yon_z");
    VX_UASSERT(mat != NULL);
    switch (ct->type) {
    case VX_CAMERA_PARALLEL: {
        if (ct->width == 0.0f)
            VxFailure("Parallel camera has zero width");
        if (ct->height == 0.0f)
            VxFailure("Parallel camera has zero height");
        if (ct->yon_z - ct->hither_z == 0.0f)
            VxFailure("Parallel camera has invalid yon and hither");
        vx_matrix34 m;
        VxMatrix34Translate(&m, 0.0f, 0.0f, (ct->hither_z + ct->yon_z) / 2.0f);
        VxMatrix34PostScale(&m, 2.0f / (ct->width * ct->aspect), 2.0f / ct->height,
                            2.0f / (ct->yon_z - ct->hither_z));
        VxMatrix4Copy34(mat, &m);
        return token_of("PARALLEL");
    }
    case VX_CAMERA_ORTHOGRAPHIC_BOX: {
        if (ct->width == 0.0f)
            VxFailure("Parallel camera has zero width");
        if (ct->height == 0.0f)
            VxFailure("Parallel camera has zero height");
        if (ct->yon_z - ct->hither_z == 0.0f)
            VxFailure("Parallel camera has invalid yon and hither");
        vx_matrix34 m;
        VxMatrix34Translate(&m, 0.0f, 0.0f, ct->hither_z);
        VxMatrix34PostScale(&m, 1.0f / ct->width, 1.0f / ct->height, 1.0f / (ct->yon_z - ct->hither_z));
        VxMatrix4Copy34(mat, &m);
        return token_of("PARALLEL");
    }
    case VX_CAMERA_PERSPECTIVE_4:
        VxMatrix4Perspective(mat, ct->field_of_view, ct->aspect, ct->hither_z, ct->yon_z);
        return token_of("PERSPECTIVE");
    default:
        VxCameraPerspectiveMatrix4(mat, ct->field_of_view, ct->aspect, -ct->hither_z, -ct->yon_z, 0.0f, 0.0f);
        return token_of("PERSPECTIVE");
    }
}

vx_token VxActorToScreenMatrix4(vx_matrix4 *mat, vx_actor *actor, vx_actor *camera)
{
    VX_UASSERT(actor != NULL);
    vx_token t = VxCameraToScreenMatrix4(mat, camera);
    if (actor != camera) {
        vx_matrix34 m;
        VxActorToActorMatrix34(&m, actor, camera);
        VxMatrix4Pre34(mat, &m);
    }
    return t;
}

/* ---- Enables ---- */

static void enable_table_set(vx_enable_table *t, vx_int32 max, vx_int32 type, const char *name)
{
    t->max = max;
    t->count = 0;
    t->type = type;
    t->name = name;
    t->enabled = NULL;
}

void _VxEnablesBegin(void)
{
    enable_table_set(&v1db.enabled_lights, 48, VX_ACTOR_LIGHT, "light");
    enable_table_set(&v1db.enabled_clip_planes, 6, VX_ACTOR_CLIP_PLANE, "clip plane");
    enable_table_set(&v1db.enabled_horizon_planes, 6, VX_ACTOR_HORIZON_PLANE, "horizon plane");
    v1db.environment = NULL;
}

static void enable(vx_enable_table *t, vx_actor *a)
{
    VX_ASSERT_MSG(v1db.active, "v1db.active");
    if (!t->enabled) {
        t->enabled = (vx_actor **)VxResAllocate(v1db.res, sizeof(vx_actor *) * (size_t)t->max,
                                                VX_MEMORY_ENABLED_ACTORS);
        if (!t->enabled)
            VxFailure("no memory for the enabled %ss", t->name);
    }
    for (int i = 0; i < t->max; i++)
        if (t->enabled[i] == a)
            return;
    for (int i = 0; i < t->max; i++)
        if (!t->enabled[i]) {
            t->enabled[i] = a;
            t->count++;
            return;
        }
    VxFailure("too many enabled %ss", t->name);
}

static void disable(vx_enable_table *t, vx_actor *a)
{
    if (!t->enabled)
        return;
    for (int i = 0; i < t->max; i++)
        if (t->enabled[i] == a) {
            t->enabled[i] = NULL;
            t->count--;
            return;
        }
}

void VxLightEnable(vx_actor *l)
{
    VX_ASSERT_MSG(l != NULL, "VxLightEnable NULL pointer to a light actor : l != NULL");
    enable(&v1db.enabled_lights, l);
}

void VxLightDisable(vx_actor *l)
{
    VX_ASSERT_MSG(l != NULL, "VxLightDisable NULL pointer to a light actor : l != NULL");
    disable(&v1db.enabled_lights, l);
}

void VxClipPlaneEnable(vx_actor *c)
{
    VX_ASSERT_MSG(c != NULL, "VxClipPlaneEnable NULL pointer to a clip plane actor : c != NULL");
    enable(&v1db.enabled_clip_planes, c);
}

void VxClipPlaneDisable(vx_actor *c)
{
    VX_ASSERT_MSG(c != NULL, "VxClipPlaneDisable NULL pointer to a clip plane actor : c != NULL");
    disable(&v1db.enabled_clip_planes, c);
}

void VxHorizonPlaneEnable(vx_actor *h)
{
    VX_ASSERT_MSG(h != NULL, "VxHorizonPlaneEnable NULL pointer to a horizon plane actor : h != NULL");
    enable(&v1db.enabled_horizon_planes, h);
}

void VxHorizonPlaneDisable(vx_actor *h)
{
    VX_ASSERT_MSG(h != NULL, "VxHorizonPlaneDisable NULL pointer to a horizon plane actor : h != NULL");
    disable(&v1db.enabled_horizon_planes, h);
}

vx_actor *VxEnvironmentActorSet(vx_actor *a)
{
    vx_actor *old = v1db.environment;
    v1db.environment = a;
    return old;
}
