/*
 * Scene-database begin and end, the defaults it makes, and the four registries.
 */
#include <string>
#include <vector>

#include "tests/vorlex/core/v1db/v1db_test.h"
#include "vorlex/core/fw/vxres.h"
#include "vorlex/core/pixelmap/vxpixelmap.h"

namespace {

TEST(V1dbLifeCycle, BeginAndEndCodes)
{
    VxTestBeginLibrary();
    EXPECT_EQ(VxV1dbEnd(), VX_ERR_NOT_BEGUN);
    EXPECT_EQ(VxV1dbBegin(), 0);
    void *anchor = v1db.res;
    vx_model *first_default = v1db.default_model;
    EXPECT_EQ(VxV1dbBegin(), VX_ERR_ALREADY_BEGUN);
    EXPECT_EQ(v1db.res, anchor) << "a second begin changes nothing";
    EXPECT_EQ(VxV1dbEnd(), 0);
    EXPECT_EQ(v1db.active, 0);
    EXPECT_EQ(v1db.default_model, nullptr) << "the state record is cleared";
    EXPECT_EQ(VxV1dbEnd(), VX_ERR_NOT_BEGUN);

    /* Again after an end: empty registries, fresh defaults, the classes still in place. */
    ASSERT_EQ(VxV1dbBegin(), 0);
    EXPECT_EQ(VxModelCount(nullptr), 0u);
    EXPECT_EQ(VxMaterialCount(nullptr), 0u);
    ASSERT_NE(v1db.default_model, nullptr);
    EXPECT_STREQ(v1db.default_model->identifier, "default_model");
    (void)first_default;
    EXPECT_EQ(VxV1dbEnd(), 0);
    VxTestEndLibrary();
}

TEST(V1dbLifeCycle, VxBeginAndVxEnd)
{
    VxTestEndLibrary();
    VxTestInstallDiagHandler();
    ASSERT_EQ(VxBegin(), 0);
    EXPECT_TRUE(VxCoreIsBegun());
    EXPECT_TRUE(VxV1dbIsBegun());
    EXPECT_EQ(VxEnd(), 0);
    EXPECT_FALSE(VxCoreIsBegun());
    EXPECT_FALSE(VxV1dbIsBegun());

    /* The core alone: VxEnd still ends it and says the database was not begun. */
    VxTestInstallDiagHandler();
    ASSERT_EQ(VxCoreBegin(), 0);
    EXPECT_EQ(VxEnd(), VX_ERR_NOT_BEGUN);
    EXPECT_FALSE(VxCoreIsBegun());
}

TEST(V1dbLifeCycle, BeginWithoutFramework)
{
    VxTestEndLibrary();
    EXPECT_EQ(VxV1dbBegin(), VX_ERR_NOT_BEGUN);
    EXPECT_FALSE(VxV1dbIsBegun());
}

class V1dbDefaults : public V1dbTest {};

TEST_F(V1dbDefaults, ResourceClasses)
{
    struct {
        vx_uint8 id;
        const char *name;
    } rows[] = {{4, "VERTICES"},       {5, "FACES"},      {7, "MODEL"},      {8, "MATERIAL"},
                {9, "MATERIAL_INDEX"}, {10, "ACTOR"},     {13, "LIGHT"},     {14, "CAMERA"},
                {15, "BOUNDS"},        {16, "CLIP_PLANE"}, {19, "TRANSFORM"}, {40, "ENABLED_ACTORS"},
                {42, "PREPARED_MODEL"}, {43, "ORDER_TABLE"}};
    for (auto &r : rows)
        EXPECT_STREQ(VxResClassIdentifier(r.id), r.name) << int(r.id);
    EXPECT_EQ(VxResClass(v1db.res), VX_MEMORY_ANCHOR);
    EXPECT_EQ(VxRendererQuery(), nullptr);
}

TEST_F(V1dbDefaults, DefaultModel)
{
    vx_model *m = v1db.default_model;
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(VxResClass(m), VX_MEMORY_MODEL);
    EXPECT_EQ(m->nvertices, 8);
    EXPECT_EQ(m->nfaces, 12);
    EXPECT_EQ(m->flags, VX_MODF_UPDATEABLE);
    EXPECT_EQ(m->crease_angle, 16380);
    EXPECT_FLOAT_EQ(m->radius, 1.7320508f);
    EXPECT_EQ(m->bounds.min.x, -1.0f);
    EXPECT_EQ(m->bounds.max.z, 1.0f);
    EXPECT_EQ(m->vertices[1].p.x, 1.0f);
    EXPECT_EQ(m->vertices[1].map.x, 0.99f);
    EXPECT_EQ(m->vertices[6].p.z, -1.0f);
    EXPECT_EQ(m->faces[4].vertices[0], 1);
    EXPECT_EQ(m->faces[4].vertices[1], 5);
    EXPECT_EQ(m->faces[4].vertices[2], 6);
    for (int i = 0; i < 12; i++) {
        EXPECT_EQ(m->faces[i].flags, (i & 1) ? 1 : 4);
        EXPECT_EQ(m->faces[i].smoothing, 1);
        EXPECT_EQ(m->faces[i].material, nullptr);
    }
    EXPECT_EQ(m->prepared, nullptr);
    EXPECT_EQ(VxModelCount(nullptr), 0u) << "the default model is not registered";
}

TEST_F(V1dbDefaults, DefaultMaterialAndCopies)
{
    vx_material *d = v1db.default_material;
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->identifier, "default_mat");
    EXPECT_EQ(d->colour, 0xFFFFFFu);
    EXPECT_EQ(d->opacity, 255);
    EXPECT_FLOAT_EQ(d->ka, 0.1f);
    EXPECT_FLOAT_EQ(d->kd, 0.7f);
    EXPECT_EQ(d->ks, 0.0f);
    EXPECT_EQ(d->power, 20.0f);
    EXPECT_EQ(d->flags, VX_MATF_LIGHT);
    EXPECT_EQ(d->mode, 4);
    EXPECT_EQ(d->index_base, 10);
    EXPECT_EQ(d->index_range, 31);
    EXPECT_EQ(d->map_transform.m[0][0], 1.0f);
    EXPECT_EQ(d->map_transform.m[1][1], 1.0f);
    EXPECT_EQ(d->map_transform.m[2][0], 0.0f);

    d->stored = (void *)0x1234; /* as if a renderer had made one */
    vx_material *m = VxMaterialAllocate("floor");
    d->stored = nullptr;
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->identifier, "floor");
    EXPECT_NE(m->identifier, d->identifier);
    EXPECT_EQ(m->stored, nullptr) << "every field but the renderer object is copied";
    EXPECT_EQ(m->index_range, 31);
    EXPECT_FLOAT_EQ(m->kd, 0.7f);
    EXPECT_EQ(VxMaterialAllocate(nullptr)->identifier, nullptr);
}

TEST_F(V1dbDefaults, EndFreesEverythingUnderTheAnchor)
{
    vx_uint64 before = VxResSizeTotal(v1db.res);
    vx_model *m = VxModelAllocate("cube", 8, 12);
    VxActorAllocate(VX_ACTOR_LIGHT, nullptr);
    VxZsOrderTableAllocate(16, 0, 1);
    EXPECT_GT(VxResSizeTotal(v1db.res), before);
    EXPECT_TRUE(VxResIsChild(v1db.res, m));
    EXPECT_EQ(VxV1dbEnd(), 0); /* the anchor and all of that go at once */
}

/* ---- Registries ---- */

class V1dbRegistry : public V1dbTest {
protected:
    /* A model with one triangle, ready to be registered. */
    vx_model *tri(const char *name)
    {
        vx_model *m = VxModelAllocate(name, 3, 1);
        m->vertices[1].p.x = 1.0f;
        m->vertices[2].p.y = 1.0f;
        m->faces[0].vertices[0] = 0;
        m->faces[0].vertices[1] = 1;
        m->faces[0].vertices[2] = 2;
        m->flags = VX_MODF_UPDATEABLE;
        return m;
    }
};

TEST_F(V1dbRegistry, SameNameNewestFirstThenEarlier)
{
    vx_model *a = tri("ship"), *b = tri("ship"), *c = tri("rock");
    EXPECT_EQ(VxModelAdd(a), a);
    EXPECT_EQ(VxModelAdd(b), b);
    EXPECT_EQ(VxModelAdd(c), c);
    EXPECT_NE(a->prepared, nullptr) << "adding prepares the model";
    EXPECT_EQ(VxModelFind("SHIP"), b);
    EXPECT_EQ(VxModelRemove(b), b);
    EXPECT_EQ(VxModelFind("ship"), a);
    EXPECT_EQ(VxModelRemove(b), nullptr) << "not registered any more";
    EXPECT_EQ(VxModelCount(nullptr), 2u);
    EXPECT_EQ(VxModelCount("s*"), 1u);
    EXPECT_EQ(VxModelCount("?o*"), 1u);

    vx_model *out[4] = {};
    EXPECT_EQ(VxModelFindMany("*", out, 4), 2u);
    EXPECT_EQ(out[0], c);
    EXPECT_EQ(out[1], a);
    EXPECT_EQ(VxModelFindMany(nullptr, out, 1), 1u);
}

static std::vector<std::string> hook_calls;
static vx_model *hook_model;

static vx_model *model_hook(const char *name)
{
    hook_calls.push_back(name ? name : "(null)");
    return hook_model;
}

static vx_model *other_model_hook(const char *)
{
    return nullptr;
}

TEST_F(V1dbRegistry, FindFailedHook)
{
    hook_calls.clear();
    hook_model = nullptr;
    EXPECT_EQ(VxModelFind("*"), nullptr);
    EXPECT_EQ(VxModelFindHook(model_hook), nullptr);
    EXPECT_EQ(VxModelFind("*"), nullptr);
    ASSERT_EQ(hook_calls.size(), 1u);
    EXPECT_EQ(hook_calls[0], "*");

    hook_model = tri("made");
    EXPECT_EQ(VxModelFind("wanted"), hook_model);
    vx_model *found[2];
    EXPECT_EQ(VxModelFindMany("wanted", found, 2), 0u) << "find-many never asks the hook";
    EXPECT_EQ(hook_calls.size(), 2u);

    VxModelAdd(tri("there"));
    EXPECT_NE(VxModelFind("there"), nullptr);
    EXPECT_EQ(hook_calls.size(), 2u) << "a match does not ask the hook";
    EXPECT_EQ(VxModelFindHook(other_model_hook), model_hook);
    EXPECT_VX_FAILURE(VxModelFindHook(nullptr), "Invalid VxModelFindHook pointer : hook != NULL");
}

static vx_material *material_hook(const char *)
{
    return v1db.default_material;
}

TEST_F(V1dbRegistry, MaterialHookMayBeRemoved)
{
    EXPECT_EQ(VxMaterialFindHook(material_hook), nullptr);
    EXPECT_EQ(VxMaterialFind("anything"), v1db.default_material);
    EXPECT_EQ(VxMaterialFindHook(nullptr), material_hook);
    EXPECT_EQ(VxMaterialFind("anything"), nullptr);
    EXPECT_EQ(VxMaterialFindHook(nullptr), nullptr);

    /* Hooks do not survive an end of the database. */
    VxMaterialFindHook(material_hook);
    VxV1dbEnd();
    ASSERT_EQ(VxV1dbBegin(), 0);
    EXPECT_EQ(VxMaterialFind("anything"), nullptr);
}

struct EnumLog {
    std::vector<vx_model *> seen;
};

static vx_uint32 enum_stop_second(vx_model *m, void *arg)
{
    auto *log = (EnumLog *)arg;
    log->seen.push_back(m);
    return log->seen.size() == 2 ? 7 : 0;
}

static vx_uint32 enum_remove(vx_model *m, void *)
{
    VxModelRemove(m);
    return 0;
}

TEST_F(V1dbRegistry, EnumerationStopsAndMayRemove)
{
    vx_model *a = tri("a1"), *b = tri("b1"), *c = tri("a2");
    vx_model *all[] = {a, b, c};
    EXPECT_EQ(VxModelAddMany(all, 3), 3u);
    EXPECT_EQ(VxModelAddMany(all, 0), 0u);
    EnumLog log;
    EXPECT_EQ(VxModelEnum(nullptr, enum_stop_second, &log), 7u);
    ASSERT_EQ(log.seen.size(), 2u);
    EXPECT_EQ(log.seen[0], c);
    EXPECT_EQ(log.seen[1], b);

    log.seen.clear();
    EXPECT_EQ(VxModelEnum("a*", enum_stop_second, &log), 7u);
    EXPECT_EQ(log.seen[1], a);

    EXPECT_EQ(VxModelEnum("a*", enum_remove, nullptr), 0u);
    EXPECT_EQ(VxModelCount(nullptr), 1u);
    vx_model *again[] = {a, b, c};
    EXPECT_EQ(VxModelRemoveMany(again, 3), 1u) << "only b was still registered";
}

TEST_F(V1dbRegistry, Assertions)
{
    vx_material *mat = VxMaterialAllocate("m");
    EXPECT_VX_FAILURE(VxModelAdd((vx_model *)mat), "VxResClass(model) == VX_MEMORY_MODEL");
    EXPECT_VX_FAILURE(VxModelAdd(nullptr), "VxResCheck(model, 1)");
    EXPECT_VX_FAILURE(VxModelRemove(nullptr), "Invalid VxModelRemove pointer : model != NULL");
    EXPECT_VX_FAILURE(VxMaterialAdd(nullptr), "material != NULL");
    EXPECT_VX_FAILURE(VxMaterialAdd((vx_material *)tri("t")), "VxResClass(material) == VX_MEMORY_MATERIAL");
    vx_model *with_null[] = {tri("x"), nullptr};
    EXPECT_VX_FAILURE(VxModelAddMany(with_null, 2), "Invalid VxModelAddMany pointer : *items != NULL");
    EXPECT_VX_FAILURE(VxModelAddMany(nullptr, 1), "Invalid VxModelAddMany pointer : items != NULL");
    EXPECT_VX_FAILURE(VxModelRemoveMany(nullptr, 1),
                      "Invalid VxModelRemoveMany pointer to an array of pointers : items != NULL");
    vx_material *mats[] = {nullptr};
    EXPECT_VX_FAILURE(VxMaterialRemoveMany(mats, 1), "Invalid VxMaterialRemoveMany pointer : *items != NULL");
    EXPECT_VX_FAILURE(VxMapAdd(nullptr), "Invalid VxMapAdd pointer : pixelmap != NULL");
    EXPECT_VX_FAILURE(VxTableRemove(nullptr), "Invalid VxTableRemove pointer : pixelmap != NULL");
    EXPECT_VX_FAILURE(VxMapFindHook(nullptr), "Invalid VxMapFindHook pointer : hook != NULL");
    EXPECT_VX_FAILURE(VxTableFindHook(nullptr), "Invalid VxTableFindHook pointer : hook != NULL");
}

TEST_F(V1dbRegistry, FreeingARegisteredItemDropsItsEntry)
{
    vx_model *m = tri("gone");
    VxModelAdd(m);
    vx_material *mat = VxMaterialAllocate("gone_mat");
    VxMaterialAdd(mat);
    VxModelFree(m);
    VxMaterialFree(mat);
    EXPECT_EQ(VxModelFind("gone"), nullptr);
    EXPECT_EQ(VxMaterialFind("gone_mat"), nullptr);
    EXPECT_EQ(VxModelCount(nullptr), 0u);
}

static vx_pixelmap *named_pixelmap(vx_uint8 type, const char *name)
{
    vx_pixelmap *pm = VxMemPixelmapAllocate(type, 4, 4, NULL, 0);
    pm->identifier = VxResStrDup(pm, name);
    return pm;
}

TEST_F(V1dbRegistry, MapsAndTablesAreSeparate)
{
    vx_pixelmap *f = named_pixelmap(VX_PMT_RGBA_8888, "floor"), *s = named_pixelmap(VX_PMT_INDEX_8, "shade");
    EXPECT_EQ(VxMapAdd(f), f);
    EXPECT_EQ(VxTableAdd(s), s);
    EXPECT_EQ(VxMapFind("floor"), f);
    EXPECT_EQ(VxMapFind("shade"), nullptr);
    EXPECT_EQ(VxTableFind("sh*"), s);
    VxMapUpdate(f, 0x0FFF); /* nothing to do without a renderer */
    EXPECT_EQ(VxMapRemove(f), f);
    EXPECT_EQ(VxMapCount(nullptr), 0u);
    vx_pixelmap *tables[] = {s, s};
    EXPECT_EQ(VxTableRemoveMany(tables, 2), 1u);
}

TEST_F(V1dbRegistry, VideoFrameUpdatesCheckTheType)
{
    vx_pixelmap *frame = VxMemPixelmapAllocate(VX_PMT_YUV_I420, 16, 16, NULL, VX_PMAF_NO_PIXELS);
    vx_pixelmap *rgb = named_pixelmap(VX_PMT_RGBA_8888, "rgb");
    vx_uint8 plane[256] = {};
    VxMapUpdateYUV(frame, plane, 16, plane, 8, plane, 8); /* nothing to hand over without a renderer */
    EXPECT_VX_FAILURE(VxMapUpdateYUV(rgb, plane, 16, plane, 8, plane, 8),
                      "Invalid texture format for VxMapUpdateYUV : pm->type == VX_PMT_YUV_I420");
    EXPECT_VX_FAILURE(VxMapUpdateNV(frame, plane, 16, plane, 16), "pm->type == VX_PMT_NV12 || pm->type == VX_PMT_NV21");
    EXPECT_VX_FAILURE(VxMapUpdate(nullptr, 0), "Invalid VxMapUpdate pointer : map != NULL");
}

} // namespace
