/*
 * Model, material and actor files: round trips in both encodings, names resolved through
 * the registries and their hooks, checked counts and indices, obsolete chunks, the
 * refusal to save a stripped model.
 */
#include <string>
#include <vector>

#include "tests/vorlex/core/v1db/v1db_test.h"
#include "vorlex/core/fw/vxdatafile.h"
#include "vorlex/core/fw/vxres.h"
#include "vorlex/core/math/vxmath.h"
#include "vorlex/core/pixelmap/vxpixelmap.h"

namespace {

/* Runs each test once per encoding. */
class DbFiles : public V1dbFileTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        V1dbFileTest::SetUp();
        VxWriteModeSet(GetParam());
    }
    bool text() const { return GetParam() == VX_FS_MODE_TEXT; }

    vx_material *registered_material(const char *name)
    {
        vx_material *m = VxMaterialAllocate(name);
        VxMaterialAdd(m);
        return m;
    }
    vx_pixelmap *pixelmap(const char *name)
    {
        vx_pixelmap *pm = VxMemPixelmapAllocate(VX_PMT_RGBA_8888, 2, 2, NULL, 0);
        pm->identifier = VxResStrDup(pm, name);
        return pm;
    }
    /* A quad with two materials, UVs, colours, its own normals, face colours and planes. */
    vx_model *rich_quad(vx_material *a, vx_material *b)
    {
        vx_model *m = VxModelAllocate("rich", 4, 2);
        const float p[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i = 0; i < 4; i++) {
            vx_vertex *v = &m->vertices[i];
            v->p.x = p[i][0] * 2.5f;
            v->p.y = p[i][1] - 0.5f;
            v->p.z = 0.25f * i;
            v->map.x = p[i][0] * 0.5f;
            v->map.y = 1.0f - p[i][1];
            v->index = (vx_uint8)i;
            v->red = 200;
            v->grn = (vx_uint8)(10 * i);
            v->blu = 7;
            v->n.z = i == 2 ? -1.0f : 1.0f;
        }
        const vx_uint16 f[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (int j = 0; j < 2; j++) {
            memcpy(m->faces[j].vertices, f[j], sizeof f[j]);
            m->faces[j].smoothing = (vx_uint16)(j + 1);
            m->faces[j].flags = (vx_uint8)(j ? 1 : 4);
            m->faces[j].red = (vx_uint8)(j ? 255 : 0);
            m->faces[j].n.z = 1.0f;
            m->faces[j].d = 0.5f * j;
        }
        m->faces[0].material = a;
        m->faces[1].material = b;
        m->flags = VX_MODF_UPDATEABLE | VX_MODF_CUSTOM_NORMALS | VX_MODF_CUSTOM_EQUATIONS | VX_MODF_CREASE;
        m->crease_angle = 16384;
        m->pivot.y = 0.5f;
        m->radius = 3.0f;
        m->bounds.min.x = -1.0f;
        m->bounds.max.x = 2.5f;
        return m;
    }
};

INSTANTIATE_TEST_SUITE_P(Encodings, DbFiles, ::testing::Values(VX_FS_MODE_BINARY, VX_FS_MODE_TEXT),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return info.param == VX_FS_MODE_TEXT ? "Text" : "Binary";
                         });

TEST_P(DbFiles, ModelRoundTrip)
{
    vx_material *a = registered_material("stone"), *b = registered_material("moss");
    vx_model *m = rich_quad(a, b);
    ASSERT_EQ(VxModelSave("quad.dat", m), 1u);
    EXPECT_EQ(readFile("quad.dat").substr(0, 8), text() ? std::string("*FILE_IN") : std::string("\0\0\0\x12\0\0\0\x08", 8));

    vx_model *r = VxModelLoad("quad.dat");
    ASSERT_NE(r, nullptr);
    EXPECT_NE(r, m);
    EXPECT_STREQ(r->identifier, "rich");
    EXPECT_EQ(r->flags, m->flags);
    EXPECT_EQ(r->crease_angle, 16384);
    EXPECT_EQ(r->pivot.y, 0.5f);
    EXPECT_EQ(r->radius, 3.0f);
    EXPECT_EQ(r->bounds.min.x, -1.0f);
    EXPECT_EQ(r->bounds.max.x, 2.5f);
    ASSERT_EQ(r->nvertices, 4);
    ASSERT_EQ(r->nfaces, 2);
    for (int i = 0; i < 4; i++) {
        const vx_vertex &x = m->vertices[i], &y = r->vertices[i];
        EXPECT_EQ(y.p.x, x.p.x) << i;
        EXPECT_EQ(y.p.y, x.p.y) << i;
        EXPECT_EQ(y.p.z, x.p.z) << i;
        EXPECT_EQ(y.map.x, x.map.x) << i;
        EXPECT_EQ(y.map.y, x.map.y) << i;
        EXPECT_EQ(y.index, x.index);
        EXPECT_EQ(y.red, x.red);
        EXPECT_EQ(y.grn, x.grn);
        EXPECT_EQ(y.blu, x.blu);
        EXPECT_EQ(y.n.z, x.n.z) << i;
    }
    for (int j = 0; j < 2; j++) {
        const vx_face &x = m->faces[j], &y = r->faces[j];
        EXPECT_EQ(memcmp(x.vertices, y.vertices, sizeof x.vertices), 0);
        EXPECT_EQ(y.smoothing, x.smoothing);
        EXPECT_EQ(y.flags, x.flags);
        EXPECT_EQ(y.red, x.red);
        EXPECT_EQ(y.n.z, x.n.z);
        EXPECT_EQ(y.d, x.d);
    }
    EXPECT_EQ(r->faces[0].material, a) << "materials found again by name";
    EXPECT_EQ(r->faces[1].material, b);
    EXPECT_EQ(VxModelCount(nullptr), 0u) << "handed out unregistered";
    VxModelAdd(r); /* and it prepares */
    EXPECT_EQ(r->prepared->ngroups, 2);
}

TEST_P(DbFiles, ModelWithoutMaterialsAndMany)
{
    vx_model *m = rich_quad(nullptr, nullptr);
    m->flags = VX_MODF_UPDATEABLE;
    for (int i = 0; i < 4; i++) {
        m->vertices[i].map.x = m->vertices[i].map.y = 0.0f;
        m->vertices[i].index = m->vertices[i].red = m->vertices[i].grn = m->vertices[i].blu = 0;
    }
    m->faces[1].red = 0;
    vx_model *two[] = {m, m};
    ASSERT_EQ(VxModelSaveMany("plain.dat", two, 2), 2u);
    if (text()) {
        std::string body = readFile("plain.dat");
        for (const char *absent : {"*MATERIAL_INDEX", "*FACE_MATERIAL", "*VERTEX_UV", "*VERTEX_COLOUR",
                                   "*VERTEX_NORMAL", "*FACE_COLOUR", "*FACE_EQUATION"})
            EXPECT_EQ(body.find(absent), std::string::npos) << absent;
    }
    vx_model *r[3] = {};
    EXPECT_EQ(VxModelLoadMany("plain.dat", r, 3), 2u);
    EXPECT_EQ(r[0]->faces[0].material, nullptr);
    EXPECT_EQ(r[1]->faces[1].material, nullptr);
    vx_uint32 count = 0;
    EXPECT_EQ(VxModelFileCount("plain.dat", &count), 0);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(VxModelFileCount("absent.dat", &count), VX_ERR_FAIL);
    EXPECT_EQ(VxModelLoad("absent.dat"), nullptr);

    /* With no array: every registered model. */
    VxModelAdd(m);
    EXPECT_EQ(VxModelSaveMany("registered.dat", nullptr, 0), 1u);
    EXPECT_EQ(VxModelFileCount("registered.dat", nullptr), 0);
}

static vx_material *make_on_demand(const char *name)
{
    return VxMaterialAllocate(name);
}

TEST_P(DbFiles, ModelMaterialsThroughTheHook)
{
    vx_material *a = VxMaterialAllocate("wood"), *b = VxMaterialAllocate("iron");
    ASSERT_EQ(VxModelSave("hooked.dat", rich_quad(a, b)), 1u);
    /* Nothing registered and no hook: the names resolve to nothing. */
    vx_model *r = VxModelLoad("hooked.dat");
    EXPECT_EQ(r->faces[0].material, nullptr);
    VxMaterialFindHook(make_on_demand);
    r = VxModelLoad("hooked.dat");
    ASSERT_NE(r->faces[0].material, nullptr);
    EXPECT_STREQ(r->faces[0].material->identifier, "wood");
    EXPECT_STREQ(r->faces[1].material->identifier, "iron");
}

TEST_P(DbFiles, StrippedModelIsRefused)
{
    vx_model *m = rich_quad(nullptr, nullptr);
    m->flags = 0;
    VxModelAdd(m); /* drops the arrays */
    VxTestWarnings().clear();
    EXPECT_VX_FAILURE(VxModelSave("stripped.dat", m), "flag before adding the model to the registry.");
    std::vector<std::string> expect = {
        "Warning: rich", "Warning: Model must have vertex and face information to save.",
        "Warning: This information may have neem stripped on addition to",
        "Warning: the registry. To prevent this, set the VX_MODF_UPDATEABLE"};
    EXPECT_EQ(VxTestWarnings(), expect);
    EXPECT_EQ(readFile("stripped.dat"), "") << "no chunks written";
}

TEST_P(DbFiles, MaterialRoundTripWithMapsAndTables)
{
    vx_pixelmap *floor = pixelmap("floor"), *shade = pixelmap("shade"), *blend = pixelmap("blend");
    vx_pixelmap *door = pixelmap("door"), *fog = pixelmap("fog");
    VxMapAdd(floor);
    VxTableAdd(shade);
    VxTableAdd(blend);
    VxTableAdd(door);
    VxTableAdd(fog);

    vx_material *m = VxMaterialAllocate("tiles");
    m->colour = 0x804020;
    m->opacity = 200;
    m->ka = 0.25f;
    m->kd = 0.5f;
    m->ks = 0.75f;
    m->power = 12.0f;
    m->flags = VX_MATF_LIGHT | VX_MATF_SMOOTH | VX_MATF_MAP_INTERPOLATION | VX_MATF_SMOOTH_OPACITY;
    m->map_transform.m[0][0] = 2.0f;
    m->map_transform.m[2][1] = -0.5f;
    m->mode = 5 | (1 << 3) | (2 << 7);
    m->index_base = 3;
    m->index_range = 60;
    m->fog_min = 1.5f;
    m->fog_max = 99.0f;
    m->fog_colour = 0x010203;
    m->subdivide_tolerance = -4;
    m->colour_map = floor;
    m->index_shade = shade;
    m->index_blend = blend;
    m->screen_door = door;
    m->index_fog = fog;
    ASSERT_EQ(VxMaterialSave("tiles.mat", m), 1u);
    if (text()) {
        std::string body = readFile("tiles.mat");
        size_t c = body.find("*COLOUR_MAP_REF"), s = body.find("*INDEX_SHADE_REF"), b = body.find("*INDEX_BLEND_REF"),
               d = body.find("*SCREENDOOR_REF"), f = body.find("*INDEX_FOG_REF");
        EXPECT_TRUE(c < s && s < b && b < d && d < f) << body;
        EXPECT_NE(body.find("name \"floor\""), std::string::npos);
    }

    vx_material *r = VxMaterialLoad("tiles.mat");
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->identifier, "tiles");
    EXPECT_EQ(r->colour, m->colour);
    EXPECT_EQ(r->opacity, 200);
    EXPECT_EQ(r->ka, 0.25f);
    EXPECT_EQ(r->kd, 0.5f);
    EXPECT_EQ(r->ks, 0.75f);
    EXPECT_EQ(r->power, 12.0f);
    EXPECT_EQ(r->flags, m->flags);
    EXPECT_EQ(r->map_transform.m[0][0], 2.0f);
    EXPECT_EQ(r->map_transform.m[1][1], 1.0f);
    EXPECT_EQ(r->map_transform.m[2][1], -0.5f);
    EXPECT_EQ(r->mode, m->mode);
    EXPECT_EQ(r->index_base, 3);
    EXPECT_EQ(r->index_range, 60);
    EXPECT_EQ(r->fog_min, 1.5f);
    EXPECT_EQ(r->fog_max, 99.0f);
    EXPECT_EQ(r->fog_colour, 0x010203u);
    EXPECT_EQ(r->subdivide_tolerance, -4);
    EXPECT_EQ(r->colour_map, floor);
    EXPECT_EQ(r->index_shade, shade);
    EXPECT_EQ(r->index_blend, blend);
    EXPECT_EQ(r->screen_door, door);
    EXPECT_EQ(r->index_fog, fog);
}

static vx_pixelmap *on_demand_map;
static std::vector<std::string> maps_asked;

static vx_pixelmap *map_hook(const char *name)
{
    maps_asked.push_back(name);
    return on_demand_map;
}

TEST_P(DbFiles, MaterialMapThroughTheHook)
{
    vx_material *m = VxMaterialAllocate("grass");
    m->colour_map = pixelmap("grass_tex");
    vx_material *plain = VxMaterialAllocate(nullptr);
    vx_material *both[] = {m, plain};
    ASSERT_EQ(VxMaterialSaveMany("grass.mat", both, 2), 2u);

    maps_asked.clear();
    on_demand_map = pixelmap("grass_tex");
    VxMapFindHook(map_hook);
    vx_material *r[2] = {};
    ASSERT_EQ(VxMaterialLoadMany("grass.mat", r, 2), 2u);
    EXPECT_EQ(r[0]->colour_map, on_demand_map);
    EXPECT_EQ(maps_asked, std::vector<std::string>{"grass_tex"});
    EXPECT_EQ(r[1]->colour_map, nullptr);
    vx_uint32 count = 0;
    EXPECT_EQ(VxMaterialFileCount("grass.mat", &count), 0);
    EXPECT_EQ(count, 2u);
}

TEST_P(DbFiles, ActorTreeRoundTrip)
{
    vx_model *ship = VxModelAllocate("ship", 0, 0);
    VxModelAdd(rich_quad(nullptr, nullptr)); /* a model that is not the one named */
    vx_model *named_ship = rich_quad(nullptr, nullptr);
    named_ship->identifier = VxResStrDup(named_ship, "ship");
    VxModelAdd(named_ship);
    (void)ship;
    vx_material *paint = registered_material("paint");

    vx_actor *root = VxActorAllocate(VX_ACTOR_NONE, nullptr);
    root->identifier = VxResStrDup(root, "root");
    root->t.type = VX_TRANSFORM_IDENTITY;
    const char *names[] = {"first", "second", "third"};
    for (const char *n : names) {
        vx_actor *c = VxActorAllocate(VX_ACTOR_MODEL, nullptr);
        c->identifier = VxResStrDup(c, n);
        VxActorAdd(root, c);
    }
    vx_actor *model_actor = VxActorSearch(root, "second");
    model_actor->model = named_ship;
    model_actor->material = paint;
    model_actor->render_style = VX_RSTYLE_NONE;
    model_actor->t.type = VX_TRANSFORM_EULER;
    model_actor->t.t.euler.e.a = 16384;
    model_actor->t.t.euler.e.order = VX_EULER_ZYX_R;
    model_actor->t.t.euler.t.x = 4.0f;

    vx_actor *lamp = VxActorAllocate(VX_ACTOR_LIGHT, nullptr);
    lamp->identifier = VxResStrDup(lamp, "lamp");
    vx_light *ld = (vx_light *)lamp->type_data;
    ld->type = VX_LIGHT_SPOT;
    ld->colour = 0x10FF80;
    ld->attenuation_l = 0.5f;
    ld->cone_outer = 16384;
    ld->radius_outer = 8.0f;
    ld->volume.falloff_distance = 2.0f;
    static vx_vector4 planes[3] = {{{{1, 0, 0, 1}}}, {{{0, 1, 0, 2}}}, {{{0, 0, 1, 3}}}};
    static vx_convex_region regions[2] = {{planes, 2}, {planes + 2, 1}};
    ld->volume.regions = regions;
    ld->volume.nregions = 2;
    lamp->t.type = VX_TRANSFORM_TRANSLATION;
    VxMatrix34Translate(&lamp->t.t.mat, 1, 2, 3);
    VxActorAdd(VxActorSearch(root, "first"), lamp);

    vx_actor *cam = VxActorAllocate(VX_ACTOR_CAMERA, nullptr);
    cam->identifier = VxResStrDup(cam, "eye");
    vx_camera *cd = (vx_camera *)cam->type_data;
    cd->field_of_view = 16384;
    cd->hither_z = 0.5f;
    cd->yon_z = 500.0f;
    cd->aspect = 1.5f;
    cam->t.type = VX_TRANSFORM_QUAT;
    cam->t.t.quat.q.w = 1.0f;
    cam->t.t.quat.t.z = -10.0f;
    VxActorAdd(root, cam);

    vx_actor *box = VxActorAllocate(VX_ACTOR_BOUNDS, nullptr);
    ((vx_bounds3 *)box->type_data)->max.y = 5.0f;
    box->t.type = VX_TRANSFORM_LOOK_UP;
    box->t.t.look_up.look.z = -1.0f;
    box->t.t.look_up.up.y = 1.0f;
    VxActorAdd(cam, box);
    vx_actor *clip = VxActorAllocate(VX_ACTOR_CLIP_PLANE, nullptr);
    ((vx_vector4 *)clip->type_data)->w = 7.0f;
    clip->t.type = VX_TRANSFORM_MATRIX34;
    VxMatrix34Scale(&clip->t.t.mat, 2, 2, 2);
    VxActorAdd(cam, clip);

    ASSERT_EQ(VxActorSave("tree.act", root), 1u);
    vx_actor *r = VxActorLoad("tree.act");
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->identifier, "root");
    EXPECT_EQ(r->t.type, VX_TRANSFORM_IDENTITY) << "no transform chunk: the identity";
    EXPECT_EQ(VxActorSearch(r, "third")->t.type, VX_TRANSFORM_MATRIX34) << "a new actor's identity matrix";
    EXPECT_EQ(VxActorSearch(r, "third")->t.t.mat.m[2][2], 1.0f);

    /* Child order kept: eye, third, second, first (newest first, as built). */
    std::vector<std::string> order;
    for (vx_actor *c = r->children; c; c = c->next)
        order.push_back(c->identifier);
    EXPECT_EQ(order, (std::vector<std::string>{"eye", "third", "second", "first"}));

    vx_actor *rs = VxActorSearch(r, "second");
    EXPECT_EQ(rs->type, VX_ACTOR_MODEL);
    EXPECT_EQ(rs->model, named_ship);
    EXPECT_EQ(rs->material, paint);
    EXPECT_EQ(rs->render_style, VX_RSTYLE_NONE);
    EXPECT_EQ(rs->t.type, VX_TRANSFORM_EULER);
    EXPECT_EQ(rs->t.t.euler.e.a, 16384);
    EXPECT_EQ(rs->t.t.euler.e.order, VX_EULER_ZYX_R);
    EXPECT_EQ(rs->t.t.euler.t.x, 4.0f);
    EXPECT_EQ(rs->depth, 1);

    vx_actor *rl = VxActorSearch(r, "first/lamp");
    ASSERT_NE(rl, nullptr);
    EXPECT_EQ(rl->depth, 2);
    EXPECT_EQ(rl->type, VX_ACTOR_LIGHT);
    EXPECT_EQ(rl->t.type, VX_TRANSFORM_TRANSLATION);
    EXPECT_EQ(rl->t.t.mat.m[3][2], 3.0f);
    const vx_light *rld = (const vx_light *)rl->type_data;
    ASSERT_NE(rld, nullptr);
    EXPECT_TRUE(VxResIsChild(rl, (void *)rld)) << "freed with its actor";
    EXPECT_EQ(rld->type, VX_LIGHT_SPOT);
    EXPECT_EQ(rld->colour, 0x10FF80u);
    EXPECT_EQ(rld->attenuation_c, 1.0f);
    EXPECT_EQ(rld->attenuation_l, 0.5f);
    EXPECT_EQ(rld->cone_outer, 16384);
    EXPECT_EQ(rld->cone_inner, 1820);
    EXPECT_EQ(rld->radius_outer, 8.0f);
    EXPECT_EQ(rld->volume.falloff_distance, 2.0f);
    ASSERT_EQ(rld->volume.nregions, 2u);
    ASSERT_EQ(rld->volume.regions[0].nplanes, 2u);
    ASSERT_EQ(rld->volume.regions[1].nplanes, 1u);
    EXPECT_EQ(rld->volume.regions[0].planes[1].w, 2.0f);
    EXPECT_EQ(rld->volume.regions[1].planes[0].z, 1.0f);

    vx_actor *rc = VxActorSearch(r, "eye");
    EXPECT_EQ(rc->type, VX_ACTOR_CAMERA);
    EXPECT_EQ(rc->t.type, VX_TRANSFORM_QUAT);
    EXPECT_EQ(rc->t.t.quat.q.w, 1.0f);
    EXPECT_EQ(rc->t.t.quat.t.z, -10.0f);
    const vx_camera *rcd = (const vx_camera *)rc->type_data;
    EXPECT_EQ(rcd->type, VX_CAMERA_PERSPECTIVE);
    EXPECT_EQ(rcd->field_of_view, 16384);
    EXPECT_EQ(rcd->hither_z, 0.5f);
    EXPECT_EQ(rcd->yon_z, 500.0f);
    EXPECT_EQ(rcd->aspect, 1.5f);
    ASSERT_NE(rc->children, nullptr);
    const vx_actor *rclip = rc->children, *rbox = rc->children->next;
    EXPECT_EQ(rclip->type, VX_ACTOR_CLIP_PLANE);
    EXPECT_EQ(((const vx_vector4 *)rclip->type_data)->w, 7.0f);
    EXPECT_EQ(rclip->t.type, VX_TRANSFORM_MATRIX34);
    EXPECT_EQ(rclip->t.t.mat.m[1][1], 2.0f);
    EXPECT_EQ(rbox->type, VX_ACTOR_BOUNDS);
    EXPECT_EQ(((const vx_bounds3 *)rbox->type_data)->max.y, 5.0f);
    EXPECT_EQ(rbox->t.type, VX_TRANSFORM_LOOK_UP);
    EXPECT_EQ(rbox->t.t.look_up.look.z, -1.0f);

    vx_uint32 count = 0;
    EXPECT_EQ(VxActorFileCount("tree.act", &count), 0);
    EXPECT_EQ(count, 1u);
    VxActorFree(r);
}

/* ---- Corrupt files ---- */

class DbFilesCorrupt : public V1dbFileTest {
protected:
    /* The text form of a small model with one material, to be broken line by line. */
    std::string model_text()
    {
        VxWriteModeSet(VX_FS_MODE_TEXT);
        vx_material *mat = VxMaterialAllocate("only");
        VxMaterialAdd(mat);
        vx_model *m = VxModelAllocate("tri", 3, 1);
        m->vertices[1].p.x = 1.0f;
        m->vertices[2].p.y = 1.0f;
        m->vertices[1].map.x = 1.0f;
        m->faces[0].vertices[1] = 1;
        m->faces[0].vertices[2] = 2;
        m->faces[0].material = mat;
        EXPECT_EQ(VxModelSave("good.dat", m), 1u);
        return readFile("good.dat");
    }
    static std::string replace_after(std::string s, const std::string &anchor, const std::string &from,
                                     const std::string &to)
    {
        size_t a = s.find(anchor);
        EXPECT_NE(a, std::string::npos) << anchor;
        size_t p = s.find(from, a);
        EXPECT_NE(p, std::string::npos) << from;
        return s.replace(p, from.size(), to);
    }
};

TEST_F(DbFilesCorrupt, GoodTwinReads)
{
    writeFile("twin.dat", model_text());
    vx_model *m = VxModelLoad("twin.dat");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->nfaces, 1);
    EXPECT_STREQ(m->faces[0].material->identifier, "only");
}

TEST_F(DbFilesCorrupt, CountsAboveTheArrays)
{
    std::string good = model_text();
    writeFile("uv.dat", replace_after(good, "*VERTEX_UV", "count 3", "count 4"));
    EXPECT_VX_FAILURE(VxModelLoad("uv.dat"), "Vertex UV: too many entries");
    /* More vertices than a model can number: refused even when the file is long enough
     * to hold the count (blank lines pad it here). */
    writeFile("v.dat", replace_after(good, "*VERTICES", "count 3", "count 70000") + std::string(80000, '\n'));
    EXPECT_VX_FAILURE(VxModelLoad("v.dat"), "Vertices: too many entries");
}

TEST_F(DbFilesCorrupt, FaceNamingAMissingVertex)
{
    std::string bad = replace_after(model_text(), "*FACES", "uint_16   2", "uint_16   9");
    writeFile("face.dat", bad);
    EXPECT_VX_FAILURE(VxModelLoad("face.dat"), "face references invalid vertex f=0 v=2");
    vx_uint32 n;
    EXPECT_VX_FAILURE(VxModelFileCount("face.dat", &n), "face references invalid vertex f=0 v=2");
}

TEST_F(DbFilesCorrupt, MaterialNumbersPastTheIndex)
{
    /* The face's entry is 1 (the first name); 7 names nothing and reads as none. */
    std::string good = model_text();
    ASSERT_NE(good.find("00000000: 0001"), std::string::npos) << good;
    writeFile("mat.dat", replace_after(good, "*FACE_MATERIAL", "00000000: 0001", "00000000: 0007"));
    vx_model *m = VxModelLoad("mat.dat");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->faces[0].material, nullptr);
    std::string many = replace_after(good, "*FACE_MATERIAL", "block 1", "block 2");
    writeFile("many.dat", replace_after(many, "*FACE_MATERIAL", "00000000: 0001", "00000000: 00010001"));
    EXPECT_VX_FAILURE(VxModelLoad("many.dat"), "Face Materials: too many entries");
}

TEST_F(DbFilesCorrupt, TruncatedBinary)
{
    VxWriteModeSet(VX_FS_MODE_BINARY);
    vx_model *m = VxModelAllocate("tri", 3, 1);
    m->faces[0].vertices[1] = 1;
    m->faces[0].vertices[2] = 2;
    ASSERT_EQ(VxModelSave("full.dat", m), 1u);
    std::string full = readFile("full.dat");
    /* Cut inside the faces: a short read; the model being read is not kept. */
    writeFile("cut.dat", full.substr(0, full.size() - 12));
    VxTestWarnings().clear();
    EXPECT_EQ(VxModelLoad("cut.dat"), nullptr);
    ASSERT_EQ(VxTestWarnings().size(), 1u);
    EXPECT_NE(VxTestWarnings()[0].find("cut.dat ends early"), std::string::npos) << VxTestWarnings()[0];
    /* Cut just before END: no model was completed. */
    writeFile("noend.dat", full.substr(0, full.size() - 8));
    VxTestWarnings().clear();
    EXPECT_EQ(VxModelLoad("noend.dat"), nullptr);
    ASSERT_FALSE(VxTestWarnings().empty());
    EXPECT_EQ(VxTestWarnings().back(), "Warning: noend.dat ends inside a model");
}

/* ---- Obsolete chunks, written as bytes ---- */

struct Bytes {
    std::string s;
    Bytes &u8(unsigned v)
    {
        s.push_back((char)v);
        return *this;
    }
    Bytes &u16(unsigned v) { return u8(v >> 8).u8(v); }
    Bytes &u32(unsigned v) { return u16(v >> 16).u16(v); }
    Bytes &f32(float f)
    {
        vx_uint32 u;
        memcpy(&u, &f, 4);
        return u32(u);
    }
    Bytes &str(const std::string &t)
    {
        s += t;
        s.push_back('\0');
        return *this;
    }
    Bytes &chunk(unsigned id, const Bytes &body) { return u32(id).u32((unsigned)body.s.size()).raw(body.s); }
    Bytes &raw(const std::string &t)
    {
        s += t;
        return *this;
    }
};

TEST_F(DbFilesCorrupt, ObsoleteModelChunks)
{
    VxMaterialAdd(VxMaterialAllocate("old_a"));
    VxMaterialAdd(VxMaterialAllocate("old_b"));
    Bytes names;
    names.str("old_a").str("old_b");
    Bytes verts;
    for (int i = 0; i < 3; i++)
        verts.f32((float)i).f32(0).f32(0);
    Bytes faces;
    faces.u16(0).u16(1).u16(2).u16(1).u32(0);   /* material 1: old_b; smoothing 0: all */
    faces.u16(2).u16(1).u16(0).u16(9).u32(5);   /* material 9: past the index */
    Bytes model;
    model.u16(0xFFFF).f32(0).f32(0).f32(0).u16(0).f32(2).f32(0).f32(0).f32(0).f32(2).f32(0).f32(0).str("relic");
    Bytes file;
    file.chunk(DF_CHUNK_FILE_INFO, Bytes().u32(DF_FILE_TYPE_MODEL).u32(2))
        .chunk(DF_CHUNK_OLD_MATERIAL_INDEX, names)
        .chunk(DF_CHUNK_OLD_VERTICES, verts)
        .chunk(DF_CHUNK_OLD_FACES, faces)
        .chunk(DF_CHUNK_OLD_MODEL, model)
        .chunk(DF_CHUNK_SATURN_MODEL, Bytes().u32(1).u32(2)) /* skipped by its length */
        .chunk(DF_CHUNK_END, Bytes());
    writeFile("old.dat", file.s);
    vx_model *m = VxModelLoad("old.dat");
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->identifier, "relic");
    EXPECT_EQ(m->flags, 0x17) << "only the flags of the old form";
    ASSERT_EQ(m->nvertices, 3);
    ASSERT_EQ(m->nfaces, 2);
    EXPECT_EQ(m->vertices[2].p.x, 2.0f);
    EXPECT_TRUE(VxResIsChild(m, m->vertices));
    EXPECT_EQ(m->faces[0].material, VxMaterialFind("old_b"));
    EXPECT_EQ(m->faces[0].smoothing, 0xFFFF);
    EXPECT_EQ(m->faces[1].material, nullptr) << "a number past the index names nothing";
    EXPECT_EQ(m->faces[1].smoothing, 5);

    /* The newer obsolete forms: a named model with faces of group numbers. */
    Bytes f1;
    f1.u32(2).u16(0).u16(1).u16(2).u8(3).u8(4).u16(0).u16(2).u16(1).u8(0).u8(0);
    Bytes file2;
    file2.chunk(DF_CHUNK_FILE_INFO, Bytes().u32(DF_FILE_TYPE_MODEL).u32(2))
        .chunk(DF_CHUNK_OLD_MODEL_2, Bytes().u16(0xFFFF).str("second"))
        .chunk(DF_CHUNK_VERTICES, Bytes().u32(3).raw(verts.s))
        .chunk(DF_CHUNK_OLD_FACES_1, f1)
        .chunk(DF_CHUNK_END, Bytes());
    writeFile("old2.dat", file2.s);
    m = VxModelLoad("old2.dat");
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->identifier, "second");
    EXPECT_EQ(m->flags, 0x17) << "only the flags of the old form";
    EXPECT_EQ(m->faces[0].smoothing, 1 << 2);
    EXPECT_EQ(m->faces[0].flags, 4);
    EXPECT_EQ(m->faces[1].smoothing, 0xFFFF);

    /* A material index cut short by the end of the file. */
    Bytes cut;
    cut.chunk(DF_CHUNK_FILE_INFO, Bytes().u32(DF_FILE_TYPE_MODEL).u32(2)).u32(DF_CHUNK_OLD_MATERIAL_INDEX).u32(4).raw("ab");
    writeFile("cut.dat", cut.s);
    VxTestWarnings().clear();
    EXPECT_EQ(VxModelLoad("cut.dat"), nullptr);
    ASSERT_FALSE(VxTestWarnings().empty());
    EXPECT_NE(VxTestWarnings()[0].find("cut.dat ends early"), std::string::npos) << VxTestWarnings()[0];
}

} // namespace
