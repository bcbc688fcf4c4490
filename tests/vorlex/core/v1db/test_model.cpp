/*
 * Models and the prepared mesh: groups, welding, smoothing, edges, partial updates, bad
 * indices; texture-coordinate generation.
 */
#include <math.h>

#include <set>
#include <tuple>
#include <vector>

#include "tests/vorlex/core/v1db/v1db_test.h"
#include "vorlex/core/fw/vxres.h"
#include "vorlex/core/math/vxmath.h"

namespace {

class Models : public V1dbTest {
protected:
    /* The unit quad in z = 0 as two triangles sharing the edge 0-2. */
    vx_model *quad(vx_uint16 flags = VX_MODF_UPDATEABLE)
    {
        vx_model *m = VxModelAllocate("quad", 4, 2);
        const float p[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i = 0; i < 4; i++) {
            m->vertices[i].p.x = p[i][0];
            m->vertices[i].p.y = p[i][1];
            m->vertices[i].map.x = p[i][0];
            m->vertices[i].map.y = p[i][1];
        }
        set_face(m, 0, 0, 1, 2);
        set_face(m, 1, 0, 2, 3);
        m->flags = flags;
        return m;
    }
    static void set_face(vx_model *m, int f, vx_uint16 a, vx_uint16 b, vx_uint16 c, vx_uint16 smoothing = 1)
    {
        m->faces[f].vertices[0] = a;
        m->faces[f].vertices[1] = b;
        m->faces[f].vertices[2] = c;
        m->faces[f].smoothing = smoothing;
    }
    /* A copy of the default cube with every face on material mat and smoothing 0. */
    vx_model *cube(vx_material *mat, vx_uint16 flags)
    {
        const vx_model *d = v1db.default_model;
        vx_model *m = VxModelAllocate("cube", d->nvertices, d->nfaces);
        memcpy(m->vertices, d->vertices, sizeof(vx_vertex) * d->nvertices);
        memcpy(m->faces, d->faces, sizeof(vx_face) * d->nfaces);
        for (int f = 0; f < m->nfaces; f++) {
            m->faces[f].smoothing = 0;
            m->faces[f].flags = 0;
            m->faces[f].material = mat;
        }
        m->flags = flags;
        m->crease_angle = 16380;
        return m;
    }
    static int total_vertices(const vx_model *m)
    {
        int n = 0;
        for (int g = 0; g < m->prepared->ngroups; g++)
            n += m->prepared->groups[g].nvertices;
        return n;
    }
};

TEST_F(Models, QuadOneGroup)
{
    vx_material *mat = VxMaterialAllocate("m");
    vx_model *m = quad();
    m->faces[0].material = m->faces[1].material = mat;
    VxModelAdd(m);
    const vx_prepared_model *pm = m->prepared;
    ASSERT_NE(pm, nullptr);
    EXPECT_EQ(VxResClass((void *)pm), VX_MEMORY_PREPARED_MODEL);
    ASSERT_EQ(pm->ngroups, 1);
    const vx_prepared_group &g = pm->groups[0];
    EXPECT_EQ(g.nfaces, 2);
    EXPECT_EQ(g.nvertices, 4);
    EXPECT_EQ(g.nedges, 6) << "five edges, stored as the count + 1";
    EXPECT_EQ(g.material, mat);
    EXPECT_EQ(g.stored, nullptr);
    EXPECT_EQ(m->flags & VX_MODF_HAS_NULL_MATERIAL, 0);

    /* Each face edge numbers one of the five; the shared one appears on both faces. */
    std::multiset<int> used(g.face_edges, g.face_edges + 6);
    EXPECT_EQ(used.size(), 6u);
    std::set<int> distinct(used.begin(), used.end());
    EXPECT_EQ(distinct, (std::set<int>{1, 2, 3, 4, 5}));

    /* Prepared vertices carry their model vertex and normal; corners point at them. */
    for (int k = 0; k < g.nvertices; k++) {
        const vx_vertex &v = m->vertices[g.vertex_numbers[k]];
        EXPECT_EQ(g.positions[k].x, v.p.x);
        EXPECT_EQ(g.maps[k].y, v.map.y);
        EXPECT_EQ(g.normals[k].z, 1.0f);
        EXPECT_EQ(v.n.z, 1.0f) << "written back with VX_MODF_UPDATEABLE";
    }
    for (int j = 0; j < 2; j++) {
        int f = g.face_numbers[j];
        for (int c = 0; c < 3; c++)
            EXPECT_EQ(g.vertex_numbers[g.faces[3 * j + c]], m->faces[f].vertices[c]);
        EXPECT_EQ(g.eqn[j].z, 1.0f);
        EXPECT_EQ(g.eqn[j].w, 0.0f);
    }
    EXPECT_EQ(m->faces[0].n.z, 1.0f) << "face planes computed";

    /* Every array of the block starts on a 32-byte boundary. */
    const void *arrays[] = {g.faces,     g.face_edges, g.eqn,  g.face_colours,   g.face_numbers, g.face_flags,
                            g.positions, g.maps,       g.normals, g.vertex_colours, g.vertex_numbers};
    for (const void *a : arrays)
        EXPECT_EQ((vx_uintptr)a % 32, 0u);
    EXPECT_GE(pm->size, sizeof(vx_prepared_model));
    EXPECT_EQ(pm->radius, m->radius);
    EXPECT_FLOAT_EQ(m->radius, sqrtf(2.0f));
    EXPECT_EQ(m->bounds.max.x, 1.0f);
    EXPECT_FLOAT_EQ(pm->sphere_radius, sqrtf(0.5f)) << "the sphere about the box centre is smaller";
    EXPECT_FLOAT_EQ(pm->centre.x, 0.5f);
}

TEST_F(Models, InternalEdgesGetNoEntry)
{
    vx_model *m = quad();
    m->faces[0].flags = VX_FACEF_COPLANAR_2; /* corner 2 to 0: the diagonal */
    m->faces[1].flags = VX_FACEF_COPLANAR_0; /* corner 0 to 1: the same diagonal */
    VxModelAdd(m);
    const vx_prepared_group &g = m->prepared->groups[0];
    EXPECT_EQ(g.nedges, 5);
    EXPECT_EQ(g.face_edges[2], 0);
    EXPECT_EQ(g.face_edges[3], 0);
    EXPECT_EQ(g.face_flags[0], VX_FACEF_COPLANAR_2);
    EXPECT_EQ(m->flags & VX_MODF_HAS_NULL_MATERIAL, VX_MODF_HAS_NULL_MATERIAL);
}

TEST_F(Models, TwoMaterialsTwoGroups)
{
    vx_material *a = VxMaterialAllocate("a"), *b = VxMaterialAllocate("b");
    vx_model *m = quad();
    m->faces[0].material = a;
    m->faces[1].material = b;
    VxModelAdd(m);
    ASSERT_EQ(m->prepared->ngroups, 2);
    EXPECT_EQ(total_vertices(m), 6);
    /* Order-independent: each group holds one face and its three corners. */
    std::set<const vx_material *> mats;
    for (int g = 0; g < 2; g++) {
        EXPECT_EQ(m->prepared->groups[g].nfaces, 1);
        EXPECT_EQ(m->prepared->groups[g].nvertices, 3);
        EXPECT_EQ(m->prepared->groups[g].nedges, 4);
        mats.insert(m->prepared->groups[g].material);
    }
    EXPECT_EQ(mats, (std::set<const vx_material *>{a, b}));
}

TEST_F(Models, GroupOrderIsFixedByTheModel)
{
    /* Faces on b, none, a, b: the face without material first, then b (first seen at
     * face 0), then a -- whatever the materials' addresses. */
    vx_material *a = VxMaterialAllocate("a"), *b = VxMaterialAllocate("b");
    for (int round = 0; round < 2; round++) {
        vx_model *m = VxModelAllocate("strip", 6, 4);
        for (int i = 0; i < 6; i++) {
            m->vertices[i].p.x = (float)(i / 2);
            m->vertices[i].p.y = (float)(i % 2);
        }
        set_face(m, 0, 0, 1, 2);
        set_face(m, 1, 1, 3, 2);
        set_face(m, 2, 2, 3, 4);
        set_face(m, 3, 3, 5, 4);
        vx_material *first = round ? a : b, *second = round ? b : a;
        m->faces[0].material = first;
        m->faces[2].material = second;
        m->faces[3].material = first;
        m->flags = VX_MODF_UPDATEABLE;
        VxModelUpdate(m, VX_MODU_ALL);
        const vx_prepared_model *pm = m->prepared;
        ASSERT_EQ(pm->ngroups, 3);
        EXPECT_EQ(pm->groups[0].material, nullptr);
        EXPECT_EQ(pm->groups[1].material, first);
        EXPECT_EQ(pm->groups[2].material, second);
        EXPECT_EQ(pm->groups[1].nfaces, 2);
        EXPECT_EQ(pm->groups[1].face_numbers[0], 0) << "faces keep their model order";
        EXPECT_EQ(pm->groups[1].face_numbers[1], 3);
    }
}

TEST_F(Models, WeldingWithAndWithoutItsFlag)
{
    for (vx_uint16 flag : {0, VX_MODF_DONT_WELD}) {
        /* The quad with every face on vertices of its own: 3 and 5 sit where 0 and 2 do. */
        vx_model *m = VxModelAllocate("split", 6, 2);
        const float p[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
        for (int i = 0; i < 6; i++) {
            m->vertices[i].p.x = m->vertices[i].map.x = p[i][0];
            m->vertices[i].p.y = m->vertices[i].map.y = p[i][1];
        }
        set_face(m, 0, 0, 1, 2);
        set_face(m, 1, 3, 4, 5);
        m->flags = VX_MODF_UPDATEABLE | flag;
        VxModelAdd(m);
        const vx_prepared_group &g = m->prepared->groups[0];
        if (flag) {
            EXPECT_EQ(g.nvertices, 6) << "kept apart";
            EXPECT_EQ(g.nedges, 7);
        } else {
            EXPECT_EQ(g.nvertices, 4) << "welded";
            EXPECT_EQ(g.nedges, 6) << "and the diagonal is shared";
        }
    }

    /* A different map keeps two vertices at one place apart. */
    vx_model *m = VxModelAllocate("seam", 6, 2);
    const float p[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 6; i++) {
        m->vertices[i].p.x = p[i][0];
        m->vertices[i].p.y = p[i][1];
    }
    m->vertices[3].map.x = 0.5f;
    set_face(m, 0, 0, 1, 2);
    set_face(m, 1, 3, 4, 5);
    VxModelUpdate(m, VX_MODU_ALL);
    EXPECT_EQ(m->prepared->groups[0].nvertices, 5);
}

TEST_F(Models, CubeSmoothedAndCreased)
{
    vx_material *smooth = VxMaterialAllocate("smooth");
    smooth->flags |= VX_MATF_SMOOTH;

    vx_model *m = cube(smooth, VX_MODF_UPDATEABLE);
    VxModelAdd(m);
    ASSERT_EQ(m->prepared->ngroups, 1);
    const vx_prepared_group &g = m->prepared->groups[0];
    EXPECT_EQ(g.nvertices, 8);
    EXPECT_EQ(g.nfaces, 12);
    EXPECT_EQ(g.nedges, 19) << "18 edges on a closed cube of triangles";
    EXPECT_EQ(m->faces[0].smoothing, 0xFFFF) << "smoothing 0 joins every group";
    for (int k = 0; k < 8; k++) {
        int v = g.vertex_numbers[k];
        vx_vector3 sum = {{{0, 0, 0}}};
        for (int f = 0; f < 12; f++)
            for (int c = 0; c < 3; c++)
                if (m->faces[f].vertices[c] == v) {
                    sum.x += m->faces[f].n.x;
                    sum.y += m->faces[f].n.y;
                    sum.z += m->faces[f].n.z;
                }
        float len = sqrtf(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
        EXPECT_NEAR(g.normals[k].x, sum.x / len, 1e-6f) << k;
        EXPECT_NEAR(g.normals[k].y, sum.y / len, 1e-6f) << k;
        EXPECT_NEAR(g.normals[k].z, sum.z / len, 1e-6f) << k;
        EXPECT_NEAR(m->vertices[v].n.z, sum.z / len, 1e-6f) << "written back";
    }

    /* With the crease: only the triangles of one side meet, so each corner splits into
     * three vertices with the side's own normal. */
    vx_model *c = cube(smooth, VX_MODF_UPDATEABLE | VX_MODF_CREASE);
    VxModelAdd(c);
    const vx_prepared_group &gc = c->prepared->groups[0];
    EXPECT_EQ(gc.nvertices, 24);
    for (int k = 0; k < gc.nvertices; k++) {
        const vx_vector3 &n = gc.normals[k];
        EXPECT_EQ(fabsf(n.x) + fabsf(n.y) + fabsf(n.z), 1.0f) << k;
    }

    /* A material without the smooth flag keeps each face's own normal. */
    vx_material *flat = VxMaterialAllocate("flat");
    vx_model *f = cube(flat, VX_MODF_UPDATEABLE);
    VxModelAdd(f);
    EXPECT_EQ(f->prepared->groups[0].nvertices, 24);
}

TEST_F(Models, CustomNormalsAreKept)
{
    vx_model *m = quad(VX_MODF_UPDATEABLE | VX_MODF_CUSTOM_NORMALS);
    for (int i = 0; i < 4; i++)
        m->vertices[i].n.y = 2.0f; /* normalised on the way */
    VxModelAdd(m);
    const vx_prepared_group &g = m->prepared->groups[0];
    EXPECT_EQ(g.nvertices, 4);
    EXPECT_EQ(g.normals[0].y, 1.0f);
    EXPECT_EQ(g.normals[0].z, 0.0f);

    vx_model *z = quad(VX_MODF_UPDATEABLE | VX_MODF_CUSTOM_NORMALS); /* all-zero normals */
    VxModelAdd(z);
    EXPECT_EQ(z->prepared->groups[0].normals[0].x, 1.0f) << "a vanishing normal becomes (1, 0, 0)";
}

TEST_F(Models, BadIndexFailsBeforeAnyRead)
{
    vx_model *m = cube(nullptr, VX_MODF_UPDATEABLE);
    m->faces[3].vertices[1] = 9;
    EXPECT_VX_FAILURE(VxModelUpdate(m, VX_MODU_ALL), "face references invalid vertex f=3 v=1");
    EXPECT_EQ(m->prepared, nullptr);
    EXPECT_EQ(fw.scratch_inuse, 0) << "nothing left lent";

    m->faces[3].vertices[1] = 8;
    EXPECT_VX_FAILURE(VxModelAdd(m), "face references invalid vertex f=3 v=1");

    vx_model *empty = VxModelAllocate("empty", 0, 0);
    EXPECT_VX_FAILURE(VxModelUpdate(empty, VX_MODU_ALL), "VxModelUpdate: model has no faces or vertices (empty)");
    vx_model *anon = VxModelAllocate(nullptr, 3, 0);
    EXPECT_VX_FAILURE(VxModelUpdate(anon, VX_MODU_ALL), "(<NULL>)");
}

TEST_F(Models, NotUpdateableDropsItsArrays)
{
    vx_model *m = quad(0);
    VxModelAdd(m);
    EXPECT_EQ(m->nvertices, 0);
    EXPECT_EQ(m->nfaces, 0);
    EXPECT_EQ(m->vertices, nullptr);
    EXPECT_EQ(m->faces, nullptr);
    ASSERT_NE(m->prepared, nullptr);
    EXPECT_EQ(m->prepared->groups[0].nvertices, 4);

    vx_model *k = quad(VX_MODF_KEEP_ORIGINAL);
    VxModelAdd(k);
    EXPECT_EQ(k->nvertices, 4) << "implies VX_MODF_UPDATEABLE";
    EXPECT_TRUE(k->flags & VX_MODF_UPDATEABLE);

    vx_model *inhibited = VxModelAllocate("none", 0, 0);
    inhibited->flags = VX_MODF_INHIBIT_UPDATE;
    VxModelUpdate(inhibited, VX_MODU_ALL); /* does nothing at all, not even the check */
    EXPECT_EQ(inhibited->prepared, nullptr);
}

TEST_F(Models, PartialUpdates)
{
    vx_model *m = quad();
    m->pivot.x = 0.5f;
    VxModelAdd(m);
    vx_prepared_model *pm = m->prepared;
    const vx_prepared_group &g = pm->groups[0];
    EXPECT_EQ(g.positions[0].x, m->vertices[g.vertex_numbers[0]].p.x - 0.5f);

    /* Lift vertex 2: positions, bounds and the face planes follow; the block stays. */
    m->vertices[2].p.z = 1.0f;
    m->vertices[2].red = 0x80;
    VxModelUpdate(m, VX_MODU_POSITIONS | VX_MODU_COLOURS);
    EXPECT_EQ(m->prepared, pm);
    EXPECT_EQ(m->bounds.max.z, 1.0f);
    EXPECT_EQ(pm->bounds.max.z, 1.0f);
    bool lifted = false;
    for (int k = 0; k < g.nvertices; k++)
        if (g.vertex_numbers[k] == 2) {
            EXPECT_EQ(g.positions[k].z, 1.0f);
            EXPECT_EQ(g.vertex_colours[k], 0x00800000u);
            lifted = true;
        }
    EXPECT_TRUE(lifted);
    EXPECT_LT(g.eqn[0].z, 1.0f) << "the tilted face's plane is computed again";

    /* Maps only: nothing else moves. */
    m->vertices[0].map.x = 0.25f;
    VxModelUpdate(m, VX_MODU_MAPPING);
    for (int k = 0; k < g.nvertices; k++) {
        if (g.vertex_numbers[k] == 0) {
            EXPECT_EQ(g.maps[k].x, 0.25f);
        }
    }

    /* Only the materials changed: the groups take them again from their first face. */
    vx_material *mat = VxMaterialAllocate("late");
    m->faces[0].material = m->faces[1].material = mat;
    VxModelUpdate(m, VX_MODU_MATERIALS);
    EXPECT_EQ(pm->groups[0].material, mat);
}

TEST_F(Models, ShrunkArraysRebuildInsteadOfReadingPastThem)
{
    vx_model *m = cube(nullptr, VX_MODF_UPDATEABLE);
    VxModelAdd(m);
    /* The owner drops the last faces and vertices, leaving a smaller closed shape: a
     * partial update may no longer read through the old numbers. */
    m->nfaces = 2;
    m->nvertices = 4;
    VxModelUpdate(m, VX_MODU_POSITIONS);
    ASSERT_EQ(m->prepared->ngroups, 1);
    EXPECT_EQ(m->prepared->groups[0].nfaces, 2);
    EXPECT_EQ(m->prepared->groups[0].nvertices, 4);
}

TEST_F(Models, CorruptCoordinatesStillSort)
{
    /* NaN positions compare as equal to each other and after everything else, so the
     * sorts stay well defined and every corner is still accounted for. */
    vx_model *m = cube(nullptr, VX_MODF_UPDATEABLE);
    m->vertices[1].p.x = NAN;
    m->vertices[5].p.y = NAN;
    m->vertices[6].p.z = -0.0f;
    VxModelAdd(m);
    const vx_prepared_group &g = m->prepared->groups[0];
    EXPECT_EQ(g.nfaces, 12);
    for (int i = 0; i < 3 * g.nfaces; i++)
        EXPECT_LT(g.faces[i], g.nvertices);
}

TEST_F(Models, ApplyAndFitMap)
{
    vx_model *m = VxModelAllocate("m", 2, 0);
    m->vertices[0].p = {{{1, -1, 5}}};
    m->vertices[1].p = {{{0, 1, -1}}};
    VxModelApplyMap(m, VX_APPLYMAP_PLANE, nullptr);
    EXPECT_EQ(m->vertices[0].map.x, 1.0f);
    EXPECT_EQ(m->vertices[0].map.y, 0.0f);
    VxModelApplyMap(m, VX_APPLYMAP_CYLINDER, nullptr);
    EXPECT_FLOAT_EQ(m->vertices[1].map.x, 0.25f) << "atan2(1, 0): a quarter turn";
    EXPECT_EQ(m->vertices[1].map.y, 1.0f);
    VxModelApplyMap(m, VX_APPLYMAP_SPHERE, nullptr);
    EXPECT_NEAR(m->vertices[1].map.y, 0.75f, 1e-4f) << "45 degrees down from the pole";
    VxModelApplyMap(m, VX_APPLYMAP_NONE, nullptr);
    EXPECT_EQ(m->vertices[0].map.x, 0.0f);
    vx_matrix34 shift;
    VxMatrix34Translate(&shift, -1, 1, 0);
    VxModelApplyMap(m, VX_APPLYMAP_PLANE, &shift);
    EXPECT_EQ(m->vertices[0].map.x, 0.5f);
    EXPECT_EQ(m->vertices[0].map.y, 0.5f);
    EXPECT_VX_FAILURE(VxModelApplyMap(m, 5, nullptr), "map_type >= 0 && map_type <= VX_APPLYMAP_NONE");

    /* Fitting the box -1..3 in x and 2..2 in y onto +X and -Y. */
    m->bounds.min = {{{-1, 2, 0}}};
    m->bounds.max = {{{3, 2, 4}}};
    vx_matrix34 fit;
    EXPECT_EQ(VxModelFitMap(m, VX_FITMAP_PLUS_X, VX_FITMAP_MINUS_Y, &fit), &fit);
    vx_vector3 corner = {{{3, 2, 4}}}, out;
    VxMatrix34ApplyPoint(&out, &corner, &fit);
    EXPECT_FLOAT_EQ(out.x, 1.0f);
    EXPECT_FLOAT_EQ(out.y, 0.0f);
    EXPECT_FLOAT_EQ(out.z, -1.0f) << "the third axis is +X cross -Y = -Z";
    EXPECT_VX_FAILURE(VxModelFitMap(m, 6, 0, &fit), "axis_0 >= VX_FITMAP_PLUS_X");
}

} // namespace
