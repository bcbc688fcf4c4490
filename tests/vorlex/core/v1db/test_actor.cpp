/*
 * Actors: defaults, the tree and its depths, enumeration, path search, matrices between
 * actors, bounds, cameras and the enable tables.
 */
#include <float.h>

#include <string>
#include <vector>

#include "tests/vorlex/core/v1db/v1db_test.h"
#include "vorlex/core/fw/vxres.h"
#include "vorlex/core/fw/vxtoken.h"
#include "vorlex/core/math/vxmath.h"

namespace {

class Actors : public V1dbTest {
protected:
    vx_actor *named(const char *name, vx_uint8 type = VX_ACTOR_NONE)
    {
        vx_actor *a = VxActorAllocate(type, nullptr);
        a->identifier = VxResStrDup(a, name);
        return a;
    }
    static void translate(vx_actor *a, float x, float y, float z)
    {
        a->t.type = VX_TRANSFORM_TRANSLATION;
        VxMatrix34Translate(&a->t.t.mat, x, y, z);
    }
};

TEST_F(Actors, AllocationDefaults)
{
    vx_actor *l = VxActorAllocate(VX_ACTOR_LIGHT, nullptr);
    ASSERT_NE(l->type_data, nullptr);
    const vx_light *ld = (const vx_light *)l->type_data;
    EXPECT_EQ(ld->type, VX_LIGHT_DIRECT);
    EXPECT_EQ(ld->colour, 0xFFFFFFu);
    EXPECT_EQ(ld->attenuation_c, 1.0f);
    EXPECT_EQ(ld->cone_outer, 2730);
    EXPECT_EQ(ld->cone_inner, 1820);
    EXPECT_EQ(VxResClass(l->type_data), VX_MEMORY_LIGHT);
    EXPECT_TRUE(VxResIsChild(l, l->type_data));

    vx_actor *c = VxActorAllocate(VX_ACTOR_CAMERA, nullptr);
    const vx_camera *cd = (const vx_camera *)c->type_data;
    EXPECT_EQ(cd->type, VX_CAMERA_PERSPECTIVE);
    EXPECT_EQ(cd->field_of_view, 8190);
    EXPECT_EQ(cd->hither_z, 1.0f);
    EXPECT_EQ(cd->yon_z, 10.0f);
    EXPECT_EQ(cd->aspect, 1.0f);

    vx_actor *p = VxActorAllocate(VX_ACTOR_CLIP_PLANE, nullptr);
    const vx_vector4 *eq = (const vx_vector4 *)p->type_data;
    EXPECT_EQ(eq->x, 0.0f);
    EXPECT_EQ(eq->z, 1.0f);
    EXPECT_EQ(VxResClass(p->type_data), VX_MEMORY_BOUNDS);
    vx_actor *b = VxActorAllocate(VX_ACTOR_BOUNDS_CORRECT, nullptr);
    EXPECT_EQ(VxResClass(b->type_data), VX_MEMORY_BOUNDS);

    vx_actor *m = VxActorAllocate(VX_ACTOR_MODEL, nullptr);
    EXPECT_EQ(m->type_data, nullptr);
    EXPECT_EQ(m->t.type, VX_TRANSFORM_MATRIX34);
    EXPECT_EQ(m->t.t.mat.m[0][0], 1.0f);
    EXPECT_EQ(m->t.t.mat.m[3][0], 0.0f);
    EXPECT_EQ(m->depth, 0);
    EXPECT_EQ(m->identifier, nullptr);

    vx_camera own = {};
    EXPECT_EQ(VxActorAllocate(VX_ACTOR_CAMERA, &own)->type_data, &own);
    EXPECT_VX_FAILURE(VxActorAllocate(VX_ACTOR_MAX, nullptr), "type < VX_ACTOR_MAX");
}

TEST_F(Actors, DepthsFollowAddAndRemove)
{
    vx_actor *root = named("root"), *mid = named("mid"), *deep = named("deep");
    VxActorAdd(root, mid);
    VxActorAdd(mid, deep);
    ASSERT_EQ(deep->depth, 2);

    vx_actor *a = named("a"), *b = named("b"), *c = named("c");
    VxActorAdd(a, b);
    VxActorAdd(b, c);
    EXPECT_EQ(a->depth, 0);
    EXPECT_EQ(c->depth, 2);
    VxActorAdd(deep, a);
    EXPECT_EQ(a->depth, 3);
    EXPECT_EQ(b->depth, 4);
    EXPECT_EQ(c->depth, 5);
    EXPECT_EQ(VxActorRemove(a), a);
    EXPECT_EQ(a->depth, 0);
    EXPECT_EQ(b->depth, 1);
    EXPECT_EQ(c->depth, 2);
    EXPECT_EQ(a->parent, nullptr);
    EXPECT_EQ(a->prev, nullptr);
    EXPECT_EQ(deep->children, nullptr);
}

TEST_F(Actors, ChildrenNewestFirstAndUnlinkInTheMiddle)
{
    vx_actor *p = named("p"), *x = named("x"), *y = named("y"), *z = named("z");
    VxActorAdd(p, x);
    VxActorAdd(p, y);
    VxActorAdd(p, z);
    EXPECT_EQ(p->children, z);
    EXPECT_EQ(z->next, y);
    EXPECT_EQ(y->next, x);
    VxActorRemove(y);
    EXPECT_EQ(z->next, x);
    EXPECT_EQ(x->prev, &z->next);
    VxActorRemove(z);
    EXPECT_EQ(p->children, x);
    EXPECT_EQ(x->prev, &p->children);
}

TEST_F(Actors, TreeMisuseIsRefused)
{
    vx_actor *p = named("p"), *c = named("c"), *g = named("g");
    VxActorAdd(p, c);
    VxActorAdd(c, g);
    EXPECT_VX_FAILURE(VxActorAdd(p, c), "a->prev == NULL");
    EXPECT_VX_FAILURE(VxActorFree(c), "Actor still in hierarchy, call VxActorRemove.");
    EXPECT_VX_FAILURE(VxActorRemove(p), "a->prev != NULL");
    /* p is a root, but g lies below it: linking p there would close a loop. */
    EXPECT_VX_FAILURE(VxActorAdd(g, p), "Actor added below itself");
    EXPECT_VX_FAILURE(VxActorAdd(p, p), "Actor added below itself");
}

static vx_uint32 unlink_each(vx_actor *a, void *arg)
{
    ((std::vector<std::string> *)arg)->push_back(a->identifier);
    VxActorRemove(a);
    return 0;
}

static vx_uint32 stop_at_b(vx_actor *a, void *)
{
    return std::string(a->identifier) == "b" ? 42 : 0;
}

TEST_F(Actors, EnumerationWithUnlinking)
{
    vx_actor *p = named("p");
    for (const char *n : {"a", "b", "c", "d"})
        VxActorAdd(p, named(n));
    EXPECT_EQ(VxActorEnum(p, stop_at_b, nullptr), 42u);
    std::vector<std::string> seen;
    EXPECT_EQ(VxActorEnum(p, unlink_each, &seen), 0u);
    EXPECT_EQ(seen, (std::vector<std::string>{"d", "c", "b", "a"}));
    EXPECT_EQ(p->children, nullptr);
}

TEST_F(Actors, PathSearch)
{
    /* root: apple(x, b), b, avocado(b, b) -- newest first, so the child list runs
     * avocado, b, apple. */
    vx_actor *root = named("root");
    vx_actor *apple = named("apple"), *b_top = named("b"), *avocado = named("avocado");
    VxActorAdd(root, apple);
    VxActorAdd(root, b_top);
    VxActorAdd(root, avocado);
    vx_actor *apple_b = named("b");
    VxActorAdd(apple, named("x"));
    VxActorAdd(apple, apple_b);
    vx_actor *avo_b1 = named("b"), *avo_b2 = named("B");
    VxActorAdd(avocado, avo_b1);
    VxActorAdd(avocado, avo_b2);

    EXPECT_EQ(VxActorSearch(root, "//a*///b/"), avo_b2) << "first match in list order, depth first";
    vx_actor *found[8];
    ASSERT_EQ(VxActorSearchMany(root, "a*/b", found, 8), 3u);
    EXPECT_EQ(found[0], avo_b2);
    EXPECT_EQ(found[1], avo_b1);
    EXPECT_EQ(found[2], apple_b);
    EXPECT_EQ(VxActorSearchMany(root, "a*/b", found, 2), 2u);
    EXPECT_EQ(VxActorSearch(root, "b"), b_top);
    EXPECT_EQ(VxActorSearch(root, "apple/x"), apple->children->next);
    EXPECT_EQ(VxActorSearch(root, "pear"), nullptr);
    EXPECT_EQ(VxActorSearch(root, "apple/b/deeper"), nullptr);
    EXPECT_EQ(VxActorSearchMany(root, nullptr, found, 8), 3u) << "a null path matches every child";
}

TEST_F(Actors, ActorToActorMatrices)
{
    vx_actor *root = named("root"), *s1 = named("s1"), *s2 = named("s2");
    VxActorAdd(root, s1);
    VxActorAdd(root, s2);
    translate(s1, 1, 2, 3);
    translate(s2, 10, 20, 30);

    vx_matrix34 m;
    EXPECT_EQ(VxActorToActorMatrix34(&m, s1, s1), VX_TRANSFORM_IDENTITY);
    EXPECT_EQ(m.m[0][0], 1.0f);
    EXPECT_EQ(m.m[3][1], 0.0f);

    EXPECT_EQ(VxActorToActorMatrix34(&m, s1, s2), VX_TRANSFORM_TRANSLATION);
    EXPECT_EQ(m.m[3][0], -9.0f);
    EXPECT_EQ(m.m[3][1], -18.0f);
    EXPECT_EQ(m.m[3][2], -27.0f);
    EXPECT_EQ(m.m[0][0], 1.0f);

    EXPECT_EQ(VxActorToActorMatrix34(&m, s1, root), VX_TRANSFORM_TRANSLATION);
    EXPECT_EQ(m.m[3][2], 3.0f);
    EXPECT_EQ(VxActorToActorMatrix34(&m, root, s1), VX_TRANSFORM_TRANSLATION);
    EXPECT_EQ(m.m[3][2], -3.0f);

    /* A rotated grandchild: a point of its space lands where the two transforms put it. */
    vx_actor *g = named("g");
    VxActorAdd(s1, g);
    g->t.type = VX_TRANSFORM_EULER;
    g->t.t.euler.e.a = 16384; /* a quarter turn */
    g->t.t.euler.e.order = VX_EULER_ZYX_S;
    g->t.t.euler.t.x = 5.0f;
    /* Euler with translations stays Euler (translation with T gives T). */
    EXPECT_EQ(VxActorToActorMatrix34(&m, g, s2), VX_TRANSFORM_EULER);
    vx_matrix34 mg, ms1, ms2inv, tmp, expect;
    VxTransformToMatrix34(&mg, &g->t);
    VxTransformToMatrix34(&ms1, &s1->t);
    VxTransformToMatrix34(&tmp, &s2->t);
    VxMatrix34LPInverse(&ms2inv, &tmp);
    VxMatrix34Mul(&tmp, &mg, &ms1);
    VxMatrix34Mul(&expect, &tmp, &ms2inv);
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 3; c++)
            EXPECT_FLOAT_EQ(m.m[r][c], expect.m[r][c]) << r << "," << c;

    /* A general matrix anywhere makes the product general. */
    s2->t.type = VX_TRANSFORM_MATRIX34;
    VxMatrix34Scale(&s2->t.t.mat, 2, 2, 2);
    EXPECT_EQ(VxActorToActorMatrix34(&m, s1, s2), VX_TRANSFORM_MATRIX34);
    EXPECT_FLOAT_EQ(m.m[3][0], 0.5f);
    EXPECT_FLOAT_EQ(m.m[0][0], 0.5f);

    /* Actors of two separate trees meet as if their roots were one (a new actor's
     * transform is a general identity matrix, so the product is general). */
    vx_actor *other = named("other"), *oc = named("oc");
    VxActorAdd(other, oc);
    translate(oc, 0, 0, 7);
    EXPECT_EQ(VxActorToActorMatrix34(&m, s1, oc), VX_TRANSFORM_MATRIX34);
    EXPECT_EQ(m.m[3][2], -4.0f);
}

TEST_F(Actors, CombinedTypes)
{
    struct {
        vx_uint16 a, b, r;
    } rows[] = {{6, 3, 3}, {5, 6, 5}, {5, 2, 2}, {0, 5, 0}, {1, 4, 1}, {2, 3, 1}, {0, 6, 0}, {5, 5, 5}, {6, 6, 6}};
    for (auto &r : rows)
        EXPECT_EQ(VxTransformCombineTypes(r.a, r.b), r.r) << r.a << "," << r.b;
}

TEST_F(Actors, RootMatrixAndRelink)
{
    vx_actor *world = named("world"), *a = named("a"), *b = named("b"), *c = named("c");
    VxActorAdd(world, a);
    VxActorAdd(a, b);
    VxActorAdd(world, c);
    translate(a, 1, 0, 0);
    translate(b, 0, 2, 0);
    translate(c, 0, 0, 4);
    vx_matrix34 m;
    vx_uint16 type = 99;
    EXPECT_TRUE(VxActorToRootTypedMatrix34(b, world, &m, &type));
    EXPECT_EQ(type, VX_TRANSFORM_TRANSLATION);
    EXPECT_EQ(m.m[3][0], 1.0f);
    EXPECT_EQ(m.m[3][1], 2.0f);
    EXPECT_TRUE(VxActorToRootMatrix34(world, world, &m));
    EXPECT_FALSE(VxActorToRootMatrix34(b, c, &m)) << "c is not above b";

    VxActorRelink(c, b);
    EXPECT_EQ(b->parent, c);
    EXPECT_EQ(b->depth, 2);
    EXPECT_EQ(b->t.type, VX_TRANSFORM_TRANSLATION) << "the transform keeps its kind";
    EXPECT_TRUE(VxActorToRootMatrix34(b, world, &m));
    EXPECT_EQ(m.m[3][0], 1.0f);
    EXPECT_EQ(m.m[3][1], 2.0f);
    EXPECT_EQ(m.m[3][2], 0.0f) << "b keeps its place in the world";
    vx_transform before = b->t;
    VxActorRelink(c, b); /* already there: nothing changes */
    EXPECT_EQ(memcmp(&before, &b->t, sizeof before), 0);
}

TEST_F(Actors, Bounds)
{
    vx_bounds3 b;
    vx_actor *none = named("none");
    VxActorToBounds(&b, none);
    EXPECT_EQ(b.min.x, FLT_MAX);
    EXPECT_EQ(b.max.y, -FLT_MAX);
    EXPECT_GT(b.min.z, b.max.z) << "empty";

    /* A model actor without a model measures as the default cube; its children are
     * carried by their own transforms, the actor's own transform is not applied. */
    vx_actor *ship = named("ship", VX_ACTOR_MODEL);
    translate(ship, 100, 100, 100);
    VxActorToBounds(&b, ship);
    EXPECT_EQ(b.min.x, -1.0f);
    EXPECT_EQ(b.max.z, 1.0f);

    vx_model *big = VxModelAllocate("big", 0, 0);
    big->bounds.min = {{{-2, -2, -2}}};
    big->bounds.max = {{{3, 3, 3}}};
    vx_actor *gun = named("gun", VX_ACTOR_MODEL), *tip = named("tip", VX_ACTOR_MODEL);
    gun->model = big;
    translate(gun, 10, 0, 0);
    translate(tip, 0, 0, -20); /* no model: the parent's */
    VxActorAdd(ship, gun);
    VxActorAdd(gun, tip);
    VxActorAdd(ship, named("marker")); /* not a model actor: adds nothing */
    VxActorToBounds(&b, ship);
    EXPECT_EQ(b.min.x, -1.0f);
    EXPECT_EQ(b.max.x, 13.0f);
    EXPECT_EQ(b.min.z, -22.0f);
    EXPECT_EQ(b.max.z, 3.0f);

    VxActorToBounds(&b, none);
    EXPECT_GT(b.min.x, b.max.x);
}

TEST_F(Actors, CameraMatrices)
{
    vx_actor *cam = VxActorAllocate(VX_ACTOR_CAMERA, nullptr);
    vx_matrix4 m;
    EXPECT_EQ(VxCameraToScreenMatrix4(&m, cam), VxTokenFind("PERSPECTIVE"));
    /* The near plane lands on one end of the depth range, the far plane on the other. */
    vx_vector3 near_pt = {{{0, 0, -1}}}, far_pt = {{{0, 0, -10}}};
    vx_vector4 s;
    VxMatrix4ApplyPoint(&s, &near_pt, &m);
    EXPECT_FLOAT_EQ(s.z / s.w, 1.0f);
    VxMatrix4ApplyPoint(&s, &far_pt, &m);
    EXPECT_FLOAT_EQ(s.z / s.w, -1.0f);

    vx_camera *cd = (vx_camera *)cam->type_data;
    cd->type = VX_CAMERA_PARALLEL;
    cd->width = 4;
    cd->height = 2;
    EXPECT_EQ(VxCameraToScreenMatrix4(&m, cam), VxTokenFind("PARALLEL"));
    vx_vector3 corner = {{{2, 1, -1}}};
    VxMatrix4ApplyPoint(&s, &corner, &m);
    EXPECT_FLOAT_EQ(s.x, 1.0f);
    EXPECT_FLOAT_EQ(s.y, 1.0f);
    cd->width = 0;
    EXPECT_VX_FAILURE(VxCameraToScreenMatrix4(&m, cam), "Parallel camera has zero width");
    cd->hither_z = 20.0f;
    EXPECT_VX_FAILURE(VxCameraToScreenMatrix4(&m, cam), "camera_type->hither_z < camera_type->yon_z");
    EXPECT_VX_FAILURE(VxCameraToScreenMatrix4(&m, named("x")), "Invalid camera : camera->type == VX_ACTOR_CAMERA");
}

/* ---- Enables ---- */

TEST_F(Actors, FortyNineLightsFail)
{
    vx_actor *lights[49];
    for (auto &l : lights)
        l = VxActorAllocate(VX_ACTOR_LIGHT, nullptr);
    VxLightEnable(lights[0]);
    VxLightEnable(lights[0]);
    EXPECT_EQ(v1db.enabled_lights.count, 1) << "enabling twice uses one slot";
    for (int i = 1; i < 48; i++)
        VxLightEnable(lights[i]);
    EXPECT_EQ(v1db.enabled_lights.count, 48);
    EXPECT_VX_FAILURE(VxLightEnable(lights[48]), "too many enabled lights");

    /* Freeing an enabled light frees its slot for the next one. */
    VxActorFree(lights[7]);
    EXPECT_EQ(v1db.enabled_lights.count, 47);
    VxLightEnable(lights[48]);
    EXPECT_EQ(v1db.enabled_lights.enabled[7], lights[48]);
    VxLightDisable(lights[48]);
    VxLightDisable(lights[48]);
    EXPECT_EQ(v1db.enabled_lights.count, 47);
}

TEST_F(Actors, FreedActorsLeaveEveryTable)
{
    vx_actor *plane = VxActorAllocate(VX_ACTOR_CLIP_PLANE, nullptr);
    vx_actor *odd = VxActorAllocate(VX_ACTOR_MODEL, nullptr);
    vx_actor *parent = VxActorAllocate(VX_ACTOR_NONE, nullptr);
    VxActorAdd(parent, plane);
    VxClipPlaneEnable(plane);
    VxLightEnable(odd); /* the enables do not look at the type */
    VxHorizonPlaneEnable(odd);
    VxEnvironmentActorSet(odd);
    EXPECT_EQ(VxEnvironmentActorSet(odd), odd);
    VxActorFree(odd);
    VxActorFree(parent); /* and its child, the enabled clip plane */
    EXPECT_EQ(v1db.enabled_lights.count, 0);
    EXPECT_EQ(v1db.enabled_horizon_planes.count, 0);
    EXPECT_EQ(v1db.enabled_clip_planes.count, 0);
    EXPECT_EQ(v1db.enabled_lights.enabled[0], nullptr);
    EXPECT_EQ(v1db.environment, nullptr);

    vx_actor *planes[7];
    for (auto &p : planes)
        p = VxActorAllocate(VX_ACTOR_CLIP_PLANE, nullptr);
    for (int i = 0; i < 6; i++)
        VxClipPlaneEnable(planes[i]);
    EXPECT_VX_FAILURE(VxClipPlaneEnable(planes[6]), "too many enabled clip planes");
    EXPECT_VX_FAILURE(VxLightEnable(nullptr), "VxLightEnable NULL pointer to a light actor : l != NULL");
}

} // namespace
