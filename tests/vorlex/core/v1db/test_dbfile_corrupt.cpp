/*
 * Corrupt model, material and actor files in both encodings: good files from the savers
 * damaged in many seeded ways (chunks doubled, dropped, moved and retagged among the
 * named ids, including the obsolete ones; counts and lengths made huge; cuts and byte
 * flips) and loaded back. A failure diagnostic is a handled outcome; a crash, a
 * sanitizer report or a hang is not.
 */
#include <string>
#include <vector>

#include "tests/support/corrupt_cases.h"
#include "tests/vorlex/core/v1db/v1db_test.h"
#include "vorlex/core/fw/vxdatafile.h"
#include "vorlex/core/fw/vxres.h"
#include "vorlex/core/math/vxmath.h"
#include "vorlex/core/pixelmap/vxpixelmap.h"
#include "vorlex/core/v1db/vxdbfile.h"

namespace {

enum Kind { MODELS, MATERIALS, ACTORS };

class DbFileCorrupt : public V1dbFileTest, public ::testing::WithParamInterface<int> {
protected:
    /* The registered names the good files refer to, made again after each re-begin. */
    void registerNamed()
    {
        for (const char *n : {"stone", "moss", "paint"})
            VxMaterialAdd(VxMaterialAllocate(n));
        vx_pixelmap *floor = VxMemPixelmapAllocate(VX_PMT_RGBA_8888, 2, 2, NULL, 0);
        floor->identifier = VxResStrDup(floor, "floor");
        VxMapAdd(floor);
        vx_pixelmap *shade = VxMemPixelmapAllocate(VX_PMT_INDEX_8, 2, 2, NULL, 0);
        shade->identifier = VxResStrDup(shade, "shade");
        VxTableAdd(shade);
    }

    vx_model *quad(const char *name, vx_material *a, vx_material *b)
    {
        vx_model *m = VxModelAllocate(name, 4, 2);
        const float p[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i = 0; i < 4; i++) {
            vx_vertex *v = &m->vertices[i];
            v->p.x = p[i][0] * 2.5f;
            v->p.y = p[i][1] - 0.5f;
            v->map.x = p[i][0];
            v->index = (vx_uint8)i;
            v->red = 200;
            v->n.z = 1.0f;
        }
        const vx_uint16 f[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (int j = 0; j < 2; j++) {
            memcpy(m->faces[j].vertices, f[j], sizeof f[j]);
            m->faces[j].smoothing = (vx_uint16)(j + 1);
            m->faces[j].red = 9;
            m->faces[j].n.z = 1.0f;
        }
        m->faces[0].material = a;
        m->faces[1].material = b;
        m->flags = VX_MODF_UPDATEABLE | VX_MODF_CUSTOM_NORMALS | VX_MODF_CUSTOM_EQUATIONS | VX_MODF_CREASE;
        m->crease_angle = 16384;
        m->radius = 3.0f;
        return m;
    }

    std::string goodFile(Kind kind)
    {
        registerNamed();
        switch (kind) {
        case MODELS: {
            vx_model *two[2] = {quad("first", VxMaterialFind("stone"), VxMaterialFind("moss")), quad("second", nullptr, nullptr)};
            EXPECT_EQ(VxModelSaveMany("good.dat", two, 2), 2u);
            break;
        }
        case MATERIALS: {
            vx_material *m = VxMaterialAllocate("tiles");
            m->colour = 0x804020;
            m->flags = VX_MATF_LIGHT | VX_MATF_SMOOTH;
            m->map_transform.m[0][0] = 2.0f;
            m->index_range = 60;
            m->colour_map = VxMapFind("floor");
            m->index_shade = VxTableFind("shade");
            vx_material *plain = VxMaterialAllocate("plain");
            vx_material *both[2] = {m, plain};
            EXPECT_EQ(VxMaterialSaveMany("good.dat", both, 2), 2u);
            break;
        }
        case ACTORS: {
            vx_model *ship = quad("ship", nullptr, nullptr);
            VxModelAdd(ship);
            vx_actor *root = VxActorAllocate(VX_ACTOR_NONE, nullptr);
            root->identifier = VxResStrDup(root, "root");
            root->t.type = VX_TRANSFORM_IDENTITY;
            vx_actor *body = VxActorAllocate(VX_ACTOR_MODEL, nullptr);
            body->identifier = VxResStrDup(body, "body");
            body->model = ship;
            body->material = VxMaterialFind("paint");
            body->t.type = VX_TRANSFORM_EULER;
            body->t.t.euler.e.a = 16384;
            VxActorAdd(root, body);
            vx_actor *lamp = VxActorAllocate(VX_ACTOR_LIGHT, nullptr);
            vx_light *ld = (vx_light *)lamp->type_data;
            ld->type = VX_LIGHT_SPOT;
            static vx_vector4 planes[3] = {{{{1, 0, 0, 1}}}, {{{0, 1, 0, 2}}}, {{{0, 0, 1, 3}}}};
            static vx_convex_region regions[2] = {{planes, 2}, {planes + 2, 1}};
            ld->volume.regions = regions;
            ld->volume.nregions = 2;
            lamp->t.type = VX_TRANSFORM_TRANSLATION;
            VxActorAdd(body, lamp);
            vx_actor *cam = VxActorAllocate(VX_ACTOR_CAMERA, nullptr);
            cam->t.type = VX_TRANSFORM_QUAT;
            cam->t.t.quat.q.w = 1.0f;
            VxActorAdd(root, cam);
            vx_actor *box = VxActorAllocate(VX_ACTOR_BOUNDS, nullptr);
            box->t.type = VX_TRANSFORM_LOOK_UP;
            box->t.t.look_up.up.y = 1.0f;
            VxActorAdd(cam, box);
            vx_actor *clip = VxActorAllocate(VX_ACTOR_CLIP_PLANE, nullptr);
            clip->t.type = VX_TRANSFORM_MATRIX34;
            VxMatrix34Scale(&clip->t.t.mat, 2, 2, 2);
            VxActorAdd(cam, clip);
            EXPECT_EQ(VxActorSave("good.dat", root), 1u);
            break;
        }
        }
        return readFile("good.dat");
    }

    void loadKind(Kind kind, const std::string &bytes)
    {
        writeFile("bad.dat", bytes);
        try {
            vx_uint32 count = 0;
            switch (kind) {
            case MODELS: {
                vx_model *m[4] = {};
                vx_uint32 n = VxModelLoadMany("bad.dat", m, 4);
                /* what was loaded is whole: it saves again (which reads all of it) */
                if (n)
                    VxModelSaveMany("again.dat", m, n < 4 ? n : 4);
                /* and it can be registered and prepared for rendering */
                for (vx_uint32 i = 0; i < n && i < 4; i++)
                    VxModelAdd(m[i]);
                for (vx_uint32 i = 0; i < n && i < 4; i++)
                    VxModelFree(m[i]);
                VxModelFileCount("bad.dat", &count);
                break;
            }
            case MATERIALS: {
                vx_material *m[4] = {};
                vx_uint32 n = VxMaterialLoadMany("bad.dat", m, 4);
                if (n)
                    VxMaterialSaveMany("again.dat", m, n < 4 ? n : 4);
                for (vx_uint32 i = 0; i < n && i < 4; i++)
                    VxMaterialAdd(m[i]);
                for (vx_uint32 i = 0; i < n && i < 4; i++)
                    VxMaterialFree(m[i]);
                VxMaterialFileCount("bad.dat", &count);
                break;
            }
            case ACTORS: {
                vx_actor *a[4] = {};
                vx_uint32 n = VxActorLoadMany("bad.dat", a, 4);
                if (n)
                    VxActorSaveMany("again.dat", a, n < 4 ? n : 4);
                for (vx_uint32 i = 0; i < n && i < 4; i++)
                    VxActorFree(a[i]);
                VxActorFileCount("bad.dat", &count);
                break;
            }
            }
        } catch (const VxDiagFailure &) {
            /* a failure can stop a load half-way: begin both libraries afresh */
            V1dbTestEnd();
            V1dbTestBegin();
            registerNamed();
        }
    }

    void runAll(Kind kind, uint32_t seed)
    {
        const bool text = GetParam() == VX_FS_MODE_TEXT;
        VxWriteModeSet(GetParam());
        std::string good = goodFile(kind);
        ASSERT_FALSE(good.empty());
        CorruptPlan plan;
        plan.truncate_up_to = text ? 300 : good.size();
        plan.flips = 300;
        plan.fields = text ? 60 : 300;
        plan.slices = 150;
        plan.chunks = text ? 0 : 400;
        plan.lines = text ? 500 : 0;
        for (vx_uint32 id = 0; id < DF_CHUNK_NAMED_COUNT; id++)
            plan.tags.push_back(DfChunkName(id));
        for (const CorruptCase &c : CorruptCasesOf(good, seed + (text ? 100 : 0), plan)) {
            SCOPED_TRACE(c.what);
            loadKind(kind, c.bytes);
        }
    }
};

INSTANTIATE_TEST_SUITE_P(Encodings, DbFileCorrupt, ::testing::Values(VX_FS_MODE_BINARY, VX_FS_MODE_TEXT),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return info.param == VX_FS_MODE_TEXT ? "Text" : "Binary";
                         });

/* Every loader given the files of the other kinds, whole and lightly damaged: each
 * reads only its own chunks, and the others' chunks leave it nothing half-built. */
TEST_P(DbFileCorrupt, FilesOfAnotherKindLoadOrFailCleanly)
{
    VxWriteModeSet(GetParam());
    for (Kind made : {MODELS, MATERIALS, ACTORS}) {
        std::string good = goodFile(made);
        ASSERT_FALSE(good.empty());
        CorruptPlan plan;
        plan.truncate_up_to = 0;
        plan.flips = 40;
        plan.fields = 20;
        plan.slices = 20;
        plan.chunks = GetParam() == VX_FS_MODE_TEXT ? 0 : 40;
        std::vector<CorruptCase> cases = CorruptCasesOf(good, 24 + (vx_uint32)made, plan);
        cases.insert(cases.begin(), CorruptCase{"whole", good});
        for (Kind loader : {MODELS, MATERIALS, ACTORS}) {
            if (loader == made)
                continue;
            for (const CorruptCase &c : cases) {
                SCOPED_TRACE(c.what + " of kind " + std::to_string(made) + " as " + std::to_string(loader));
                loadKind(loader, c.bytes);
            }
        }
    }
}

TEST_P(DbFileCorrupt, ModelFilesLoadOrFailCleanly) { runAll(MODELS, 21); }
TEST_P(DbFileCorrupt, MaterialFilesLoadOrFailCleanly) { runAll(MATERIALS, 22); }
TEST_P(DbFileCorrupt, ActorFilesLoadOrFailCleanly) { runAll(ACTORS, 23); }

} // namespace

namespace {

class ActorTypeData : public V1dbFileTest {};

std::string be32(vx_uint32 v)
{
    return std::string{(char)(v >> 24), (char)(v >> 16), (char)(v >> 8), (char)v};
}

/* One actor of the given type named "p" with the given type-data chunk (a zeroed body of
 * its size) attached by the given chunk. */
std::string one_actor(vx_uint8 actor_type, vx_uint32 data_chunk, vx_uint32 data_size, vx_uint32 attach_chunk)
{
    std::string s = be32(DF_CHUNK_FILE_INFO) + be32(8) + be32(DF_FILE_TYPE_ACTORS) + be32(2);
    s += be32(DF_CHUNK_ACTOR) + be32(4) + std::string{(char)actor_type, 0, 'p', 0};
    s += be32(data_chunk) + be32(data_size) + std::string(data_size, '\0');
    s += be32(attach_chunk) + be32(0);
    s += be32(DF_CHUNK_END) + be32(0);
    return s;
}

/* Type data of another kind than the actor's type was once attached as it came, and
 * whatever read it by the actor's type (the saver, a renderer) read past its end: a
 * camera given a 16-byte plane, a light given a 24-byte box. */
TEST_F(ActorTypeData, OnlyTheKindThatGoesWithTheActorsTypeIsTaken)
{
    writeFile("plane.act", one_actor(VX_ACTOR_CLIP_PLANE, DF_CHUNK_PLANE, 16, DF_CHUNK_ACTOR_CLIP_PLANE));
    vx_actor *good = VxActorLoad("plane.act");
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(VxActorSave("again.act", good), 1u);
    VxActorFree(good);

    struct {
        vx_uint8 type;
        vx_uint32 chunk, size, attach;
        const char *failure;
    } mismatched[] = {
        {VX_ACTOR_CAMERA, DF_CHUNK_PLANE, 16, DF_CHUNK_ACTOR_CLIP_PLANE, "Actor p of type 3 cannot take plane data"},
        {VX_ACTOR_LIGHT, DF_CHUNK_BOUNDS, 24, DF_CHUNK_ACTOR_BOUNDS, "Actor p of type 2 cannot take bounds data"},
    };
    for (auto &row : mismatched) {
        writeFile("bad.act", one_actor(row.type, row.chunk, row.size, row.attach));
        EXPECT_VX_FAILURE(VxActorLoad("bad.act"), row.failure);
        V1dbTestEnd(); /* a failure leaves the library to be begun again */
        V1dbTestBegin();
    }
}

} // namespace
