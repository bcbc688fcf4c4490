/*
 * Model sets: the sample track set with its collision polygons, the map-piece filter,
 * the WAD set with its scope filing and link, short faces, slot numbering, and the
 * corrupt twins rejected with their errors.
 */
#include <string>

#include "formats/levelmap.h"
#include "formats/modelset.h"
#include "tests/formats/formats_test_support.h"

namespace {

using namespace worldtest;

class ModelSetTest : public FormatsTest {};

void PutModel16(std::string &b, size_t at, unsigned v)
{
    b[at] = (char)(v & 0xff);
    b[at + 1] = (char)((v >> 8) & 0xff);
}

void PutModel32(std::string &b, size_t at, unsigned v)
{
    PutModel16(b, at, v & 0xffff);
    PutModel16(b, at + 2, v >> 16);
}

/* A map record that places the given track models. */
struct FakeMap {
    LevelMap map = {};
    std::vector<vx_uint16> models;
    explicit FakeMap(std::vector<vx_uint16> m, int style = 3) : models(std::move(m))
    {
        map.pieceCount = (vx_uint16)models.size();
        map.pieceModels = models.data();
        map.style = (vx_uint16)style;
    }
};

TEST_F(ModelSetTest, TrackSetWithItsCollisionPolygons)
{
    std::string path = Sample("track/tk03_trk.mod");
    ModelSet set;
    memset(&set, 0x5A, sizeof set);
    ASSERT_EQ(MODEL_ReadSet(path.c_str(), &set, MODEL_FACES_FULL, nullptr, nullptr, nullptr), &set)
        << WORLD_LastErrorText();
    ASSERT_EQ(set.modelCount, 6);
    EXPECT_EQ(set.flags, MODEL_SET_COLLISION);
    EXPECT_EQ(set.firstSlot, 0u) << "the record is zeroed before reading";
    EXPECT_EQ(set.hdModel, 0u);

    const SetModel &floor = set.models[0];
    EXPECT_EQ(floor.radius, 6144u);
    ASSERT_EQ(floor.vertexCount, 4u);
    EXPECT_EQ(floor.vertices[1].x, 2048);
    EXPECT_EQ(floor.vertices[1].z, -2048);
    EXPECT_EQ(floor.normals[3].y, 4096);
    ASSERT_EQ(floor.faceCount, 1u);
    EXPECT_STREQ(floor.faces[0].material, "sand01");
    EXPECT_EQ(floor.faces[0].flags, MODEL_FACE_QUAD);
    EXPECT_EQ(floor.faces[0].index[2], 2);
    EXPECT_EQ(floor.faces[0].index[3], 3);
    ASSERT_EQ(floor.floorCount, 1);
    EXPECT_EQ(floor.wallCount, 0);
    const CollisionPoly &fp = floor.polys[0];
    EXPECT_EQ(fp.flags, 4);
    EXPECT_EQ(fp.type, 1);
    EXPECT_EQ(fp.edge[0].a, 4096);
    EXPECT_EQ(fp.edge[0].d, 2048);
    EXPECT_EQ(fp.edge[2].b, -4096);
    EXPECT_EQ(fp.height, 0);

    const SetModel &walled = set.models[1];
    EXPECT_EQ(walled.radius, 8192u);
    ASSERT_EQ(walled.faceCount, 2u);
    EXPECT_STREQ(walled.faces[1].material, "brick02");
    EXPECT_EQ(walled.faces[1].flags, MODEL_FACE_QUAD | MODEL_FACE_MIRROR);
    EXPECT_EQ(walled.normals[4].z, -4096);
    ASSERT_EQ(walled.floorCount, 1);
    ASSERT_EQ(walled.wallCount, 1);
    EXPECT_EQ(walled.polys[0].edge[3].d, 1792) << "floors come first";
    EXPECT_EQ(walled.polys[1].edgeBits, 257);
    EXPECT_EQ(walled.polys[1].height, 4096);
    EXPECT_EQ(walled.polys[1].edge[2].d, -1792);

    const SetModel &ramp = set.models[2];
    ASSERT_EQ(ramp.floorCount, 1);
    EXPECT_EQ(ramp.polys[0].flags, 2 | 4);
    EXPECT_EQ(ramp.polys[0].slopeX, 0);
    EXPECT_EQ(ramp.polys[0].slopeZ, 128);
    EXPECT_EQ(ramp.polys[0].height, 1024);

    const SetModel &pillar = set.models[3];
    EXPECT_EQ(pillar.faces[0].flags, 0) << "a triangle";
    EXPECT_EQ(pillar.floorCount, 0);
    ASSERT_EQ(pillar.wallCount, 1);
    EXPECT_EQ(pillar.polys[0].flags, 0) << "three edges";
    EXPECT_EQ(pillar.polys[0].edge[3].a, 0);

    /* The raised ground: a floor polygon at its top, no wall polygons, and four sides
     * going down a unit and a half, each with its own corners and outward normal. */
    const SetModel &raised = set.models[5];
    ASSERT_EQ(raised.vertexCount, 20u);
    ASSERT_EQ(raised.faceCount, 5u);
    EXPECT_STREQ(raised.faces[0].material, "sand01");
    EXPECT_STREQ(raised.faces[4].material, "stone01");
    EXPECT_EQ(raised.normals[4].z, -4096);
    EXPECT_EQ(raised.normals[16].x, 4096);
    EXPECT_EQ(raised.vertices[6].y, -6144);
    ASSERT_EQ(raised.floorCount, 1);
    EXPECT_EQ(raised.wallCount, 0);
    EXPECT_EQ(raised.polys[0].height, 0);
}

TEST_F(ModelSetTest, TrackFilterKeepsOnlyWhatTheMapPlaces)
{
    Sample("track/tk03_trk.mod");

    /* A map with pieces of models 2 and 0 keeps those two, in model order. */
    FakeMap map({2, 0, 2});
    ModelSet set;
    ASSERT_EQ(MODEL_LoadTrackSet("track/tk03_trk.mod", &set, &map.map), &set) << WORLD_LastErrorText();
    ASSERT_EQ(KeptModelCount, 2u);
    EXPECT_EQ(KeptModels[0], &set.models[0]);
    EXPECT_EQ(KeptModels[1], &set.models[2]);
    EXPECT_EQ(ModelSlot[0], 0u);
    EXPECT_EQ(ModelSlot[2], 1u);
    EXPECT_EQ(set.models[2].polys[0].slopeZ, 128);
    /* Models 1 and 3 were rolled out again: model 2's data follows model 0's where
     * model 1's was read, and the arena ends with it. */
    auto end8 = [](const void *p, size_t n) { return (unsigned char *)(((uintptr_t)p + n + 7) & ~(uintptr_t)7); };
    const SetModel &m0 = set.models[0], &m2 = set.models[2];
    EXPECT_EQ((unsigned char *)m2.vertices, end8(m0.polys, m0.floorCount * sizeof(CollisionPoly)));
    EXPECT_EQ(GameArena().mark(), (unsigned char *)m2.polys + sizeof(CollisionPoly));
    /* Dropped entries are emptied, so a walk over the set never reaches released memory. */
    for (int dropped : {1, 3}) {
        EXPECT_EQ(set.models[dropped].vertices, nullptr) << dropped;
        EXPECT_EQ(set.models[dropped].faces, nullptr) << dropped;
        EXPECT_EQ(set.models[dropped].faceCount, 0u) << dropped;
        EXPECT_EQ(set.models[dropped].polys, nullptr) << dropped;
    }

    /* The next track set starts a fresh kept list: the sample level uses 0, 1 and 2. */
    Sample("maps/MP010_00.MAP");
    LevelMap *level = MAP_Load(10, 0, 0);
    ASSERT_NE(level, nullptr);
    ModelSet track;
    ASSERT_NE(MODEL_LoadTrackSet("track/tk03_trk.mod", &track, level), nullptr);
    ASSERT_EQ(KeptModelCount, 3u);
    for (vx_uint32 i = 0; i < 3; i++) {
        EXPECT_EQ(ModelSlot[i], i);
        EXPECT_EQ(KeptModels[i], &track.models[i]);
    }
    EXPECT_EQ(track.models[1].polys[1].edgeBits, 257);

    EXPECT_EQ(ModelScopeCount[0] + ModelScopeCount[1] + ModelScopeCount[3], 0u) << "track sets are not filed";
}

TEST_F(ModelSetTest, CutsceneFilterKeepsTheFirstPieceOfTheFirstMapOfTheStyle)
{
    FakeMap otherStyle({1}, 5);
    FakeMap empty({}, 3);
    FakeMap first({2, 0}, 3);
    FakeMap later({1}, 3);
    LevelMap *maps[4] = {&otherStyle.map, &empty.map, &first.map, &later.map};

    KeptModels[0] = nullptr;
    KeptModelCount = 1; /* cut-scene models follow what is kept already */
    ModelSet set;
    vx_uint32 before = (vx_uint32)GameArena().pos;
    ASSERT_NE(MODEL_LoadCutsceneSets("track/tk03_trk.mod", &set, maps, 4, 3), nullptr) << WORLD_LastErrorText();
    ASSERT_EQ(KeptModelCount, 2u);
    EXPECT_EQ(KeptModels[1], &set.models[2]);
    EXPECT_EQ(ModelSlot[2], 1u);
    EXPECT_EQ(set.models[3].wallCount, 1) << "nothing is rolled back";
    EXPECT_GT(GameArena().pos, before);

    /* Among fewer maps, none of the style: nothing kept. */
    KeptModelCount = 0;
    ASSERT_NE(MODEL_LoadCutsceneSets("track/tk03_trk.mod", &set, maps, 2, 3), nullptr);
    EXPECT_EQ(KeptModelCount, 0u);
}

TEST_F(ModelSetTest, WadSetsAreFiledByScopeAndLinked)
{
    Sample("objects/gate.mod");
    static ModelSet sets[6];
    ASSERT_NE(MODEL_LoadSetFromWad("gate.mod", &sets[0], MODEL_SCOPE_WORLD), nullptr) << WORLD_LastErrorText();
    EXPECT_EQ(Wad().selections, std::vector<int>{32});
    ASSERT_EQ(ModelScopeCount[1], 1u);
    EXPECT_EQ(ModelScopes[1][0], &sets[0]);
    ASSERT_EQ(Links().size(), 1u);
    EXPECT_EQ(Links()[0].name, "gate.mod");
    EXPECT_EQ(Links()[0].record, &sets[0]);
    EXPECT_EQ(Links()[0].generation, 1);

    const SetModel &gate = sets[0].models[0];
    EXPECT_EQ(sets[0].flags, 0);
    EXPECT_EQ(gate.block.centre[1], 1024);
    EXPECT_EQ(gate.block.facesCamera, 0);
    EXPECT_EQ(gate.vertexCount, 4u);
    EXPECT_EQ(gate.floorCount + gate.wallCount, 0);
    EXPECT_EQ(gate.polys, nullptr);

    ASSERT_NE(MODEL_LoadSetFromWad("gate.mod", &sets[1], MODEL_SCOPE_PERMANENT), nullptr);
    ASSERT_NE(MODEL_LoadSetFromWad("gate.mod", &sets[2], MODEL_SCOPE_SUBLEVEL), nullptr);
    EXPECT_EQ(Links().back().generation, 1);
    EXPECT_EQ(ModelScopeCount[3], 1u);
    EXPECT_EQ(ModelScopeCount[0], 1u);

    /* Scope 4 and the unknown scopes are logged (verbose) and filed nowhere. */
    CapturedLog().clear();
    ASSERT_NE(MODEL_LoadSetFromWad("gate.mod", &sets[3], MODEL_SCOPE_NONE), nullptr);
    ASSERT_NE(MODEL_LoadSetFromWad("gate.mod", &sets[4], 2), nullptr);
    EXPECT_EQ(sets[3].models[0].faceCount, 2u) << "still readable";
    EXPECT_EQ(Links().back().generation, 0);
    ASSERT_EQ(CapturedLog().size(), 2u);
    EXPECT_EQ(CapturedLog()[0].text, "gate.mod: SCOPE_NONE");
    EXPECT_EQ(CapturedLog()[0].level, VX_LOG_VERBOSE);
    EXPECT_EQ(CapturedLog()[0].category, MODEL_CATEGORY);
    EXPECT_EQ(CapturedLog()[1].text, "gate.mod: poo");
    EXPECT_EQ(ModelScopeCount[0] + ModelScopeCount[1] + ModelScopeCount[3], 3u);

    /* A set missing from the WAD is not filed but still linked, with the record as it was. */
    Links().clear();
    memset(&sets[5], 0, sizeof sets[5]);
    sets[5].modelCount = 9;
    EXPECT_EQ(MODEL_LoadSetFromWad("nothing.mod", &sets[5], MODEL_SCOPE_WORLD), nullptr);
    EXPECT_EQ(sets[5].modelCount, 9);
    EXPECT_EQ(ModelScopeCount[1], 1u);
    ASSERT_EQ(Links().size(), 1u);
    EXPECT_EQ(Links()[0].record, &sets[5]);

    /* A loose set that does not open is filed all the same, as it was. */
    EXPECT_EQ(MODEL_LoadSet("track/nothing.mod", &sets[5], MODEL_SCOPE_WORLD), nullptr);
    EXPECT_EQ(ModelScopeCount[1], 2u);
}

/* The serial of the archives as the wiring gives it. */
vx_uint32 g_openings = 1;

/* A set read again comes from what the first read kept while its archive stays the
 * same opening, as the file gave it; a new opening reads the file again. A loose set
 * through Standard IO is kept while the file is the same one. */
TEST_F(ModelSetTest, SetsReadAgainAreCopiedFromWhatTheArchiveGaveWhileItStaysOpen)
{
    WorldServices s = *WORLD_GetServices();
    s.selectedWad = [] { return Wad().selected; };
    s.wadSerial = [](int) { return g_openings; };
    WORLD_SetServices(&s);
    /* Two openings of the objects archive: the gate's set, then a crystal's under its name. */
    const std::string first = dir_ + "/first", second = dir_ + "/second";
    writeFile("first/gate.mod", ReadBytes(Sample("objects/gate.mod")));
    writeFile("second/gate.mod", ReadBytes(Sample("objects/CRYSTAL1.MOD")));
    Wad().overrides[WORLD_WAD_OBJECTS] = first;
    auto load = [](ModelSet *set) {
        memset(set, 0, sizeof *set);
        return MODEL_LoadSetFromWad("gate.mod", set, MODEL_SCOPE_NONE) != nullptr;
    };
    auto vertices = [](const ModelSet &set) {
        std::string all;
        for (int i = 0; i < set.modelCount; i++)
            all.append((const char *)set.models[i].vertices, set.models[i].vertexCount * 8);
        return all;
    };
    static ModelSet read, again, fresh;
    ASSERT_TRUE(load(&read));
    EXPECT_EQ(WORLD_KeptFileCount(), 1);
    Wad().overrides[WORLD_WAD_OBJECTS] = second; /* what only a new opening may show */
    ASSERT_TRUE(load(&again));
    ASSERT_EQ(again.modelCount, read.modelCount);
    EXPECT_EQ(vertices(again), vertices(read)) << "the kept bytes, not the folder's";
    EXPECT_EQ(again.models[0].faceCount, read.models[0].faceCount);
    g_openings++;
    ASSERT_TRUE(load(&fresh));
    EXPECT_NE(vertices(fresh), vertices(read)) << "a new opening is read";

    /* Standard IO: the sample's camera set, settled long ago, twice alike. */
    ModelSet cam1 = {}, cam2 = {};
    ASSERT_NE(MODEL_LoadCameraSet("track/tk03_cam.mod", &cam1), nullptr);
    const int kept = WORLD_KeptFileCount();
    ASSERT_NE(MODEL_LoadCameraSet("track/tk03_cam.mod", &cam2), nullptr);
    EXPECT_EQ(WORLD_KeptFileCount(), kept);
    ASSERT_EQ(cam1.modelCount, cam2.modelCount);
    EXPECT_EQ(vertices(cam1), vertices(cam2));
}

TEST_F(ModelSetTest, SlotsAreNumberedPermanentThenWorldThenSubLevel)
{
    static ModelSet a, b, c, d;
    a.modelCount = 3;
    b.modelCount = 2;
    c.modelCount = 5;
    d.modelCount = 1;
    MODEL_FileSet("c", &c, MODEL_SCOPE_SUBLEVEL);
    MODEL_FileSet("b", &b, MODEL_SCOPE_WORLD);
    MODEL_FileSet("d", &d, MODEL_SCOPE_WORLD);
    MODEL_FileSet("a", &a, MODEL_SCOPE_PERMANENT);
    MODEL_ResetSlotCounter();
    MODEL_AssignAllSlots();
    EXPECT_EQ(a.firstSlot, 1u);
    EXPECT_EQ(b.firstSlot, 4u);
    EXPECT_EQ(d.firstSlot, 6u);
    EXPECT_EQ(c.firstSlot, 7u);
    static ModelSet e;
    e.modelCount = 4;
    MODEL_AssignSlots(&e);
    EXPECT_EQ(e.firstSlot, 12u);
}

/* One model, no vertices, one face in the 20-byte form, then whatever follows. */
std::string ShortFaceSet(unsigned flags, const std::string &tail)
{
    std::string b;
    auto u16 = [&](unsigned v) { b += (char)(v & 0xff), b += (char)(v >> 8); };
    auto u32 = [&](unsigned v) { u16(v & 0xffff), u16(v >> 16); };
    u16(1);
    u16(flags);
    u32(4096);
    b += std::string(72, '\0');
    u32(0);
    u32(1);
    b += std::string(8, '\x11');
    u16(0), u16(1), u16(2), u16(0);
    b += std::string(3, '\x22');
    b += (char)MODEL_FACE_MIRROR;
    return b + tail;
}

TEST_F(ModelSetTest, ShortFacesAndSetsWithoutCollision)
{
    std::string bytes = ShortFaceSet(0, std::string("\x05\x00\x05\x00", 4) + std::string(440, '\x7f'));
    ModelSet set;
    ASSERT_NE(MODEL_ReadSetBuffer("short.mod", bytes.data(), bytes.size(), &set, MODEL_FACES_SHORT, nullptr,
                                  nullptr, nullptr),
              nullptr)
        << WORLD_LastErrorText();
    const ModelFace &f = set.models[0].faces[0];
    EXPECT_STREQ(f.material, "psx model face");
    EXPECT_EQ(f.material[20], 0);
    EXPECT_EQ(f.extra1[0], 0x11);
    EXPECT_EQ(f.index[2], 2);
    EXPECT_EQ(f.extra2[2], 0x22);
    EXPECT_EQ(f.flags, MODEL_FACE_MIRROR);
    /* Without flag bit 0 the bytes after the faces are not polygons. */
    EXPECT_EQ(set.models[0].floorCount, 0);
    EXPECT_EQ(set.models[0].wallCount, 0);
    EXPECT_EQ(set.models[0].polys, nullptr);

    /* The same bytes with the flag: five floors and five walls are read. */
    bytes = ShortFaceSet(1, std::string("\x05\x00\x05\x00", 4) + std::string(440, '\x7f'));
    ASSERT_NE(MODEL_ReadSetBuffer("short.mod", bytes.data(), bytes.size(), &set, MODEL_FACES_SHORT, nullptr,
                                  nullptr, nullptr),
              nullptr);
    EXPECT_EQ(set.models[0].floorCount, 5);
    EXPECT_EQ(set.models[0].polys[9].height, 0x7f7f7f7f);

    /* A 64-byte material name keeps a terminator inside the face. */
    std::string full = ReadBytes(Sample("objects/gate.mod"));
    for (int i = 0; i < 64; i++)
        full[152 + i] = 'x';
    ASSERT_NE(MODEL_ReadSetBuffer("gate.mod", full.data(), full.size(), &set, MODEL_FACES_FULL, nullptr, nullptr,
                                  nullptr),
              nullptr);
    EXPECT_EQ(strlen(set.models[0].faces[0].material), 63u);
}

/* Each corrupt set is refused with its error and a log line, the arena is rolled back,
 * the record is left as it was, and good sets load afterwards. */
TEST_F(ModelSetTest, CorruptSetsAreRejected)
{
    std::string gate = ReadBytes(Sample("objects/gate.mod"));
    std::string track = ReadBytes(Sample("track/tk03_trk.mod"));
    ASSERT_EQ(gate.size(), 320u);
    auto patched = [](std::string b, size_t at, unsigned v, int width) {
        if (width == 2)
            PutModel16(b, at, v);
        else
            PutModel32(b, at, v);
        return b;
    };
    struct Case {
        const char *what;
        std::string bytes;
        int form;
        int error;
        const char *text;
    } cases[] = {
        {"generated: truncated", ReadBytes(Sample("corrupt/tk03_trk_truncate.mod")), MODEL_FACES_FULL,
         WORLD_ERR_TRUNCATED, "file ends inside model 5"},
        {"generated: face count", ReadBytes(Sample("corrupt/tk03_trk_count.mod")), MODEL_FACES_FULL,
         WORLD_ERR_BAD_COUNT, "model 0: face count 2147483647 needs 180388626348 bytes"},
        {"empty", "", MODEL_FACES_FULL, WORLD_ERR_TRUNCATED, "file of 0 bytes ends inside the header"},
        {"model count", patched(gate, 0, 1000, 2), MODEL_FACES_FULL, WORLD_ERR_BAD_COUNT,
         "model count 1000 needs at least 84000 bytes, 316 left"},
        {"second model missing", patched(gate, 0, 2, 2), MODEL_FACES_FULL, WORLD_ERR_TRUNCATED,
         "file ends inside model 1"},
        {"vertex count", patched(gate, 80, 0x20000000, 4), MODEL_FACES_FULL, WORLD_ERR_BAD_COUNT,
         "model 0: vertex count 536870912"},
        {"faces cut", gate.substr(0, 300), MODEL_FACES_FULL, WORLD_ERR_BAD_COUNT, "model 0: face count 2 needs 168"},
        {"short faces past the end", patched(gate, 148, 9, 4), MODEL_FACES_SHORT, WORLD_ERR_BAD_COUNT,
         "model 0: face count 9 needs 180 bytes, 168 left"},
        {"polygon count", patched(track, 236, 0xffff, 2), MODEL_FACES_FULL, WORLD_ERR_BAD_COUNT,
         "model 0: 65535 floor and 0 wall polygons"},
        {"polygon counts cut", patched(track.substr(0, 237), 0, 1, 2), MODEL_FACES_FULL, WORLD_ERR_TRUNCATED,
         "file ends before the polygon counts of model 0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CapturedLog().clear();
        ModelSet set;
        memset(&set, 0x5A, sizeof set);
        void *mark = GameArena().mark();
        EXPECT_EQ(MODEL_ReadSetBuffer("bad.mod", c.bytes.data(), c.bytes.size(), &set, c.form, nullptr, nullptr,
                                      nullptr),
                  nullptr);
        EXPECT_EQ(WORLD_LastError(), c.error);
        EXPECT_NE(std::string(WORLD_LastErrorText()).find(c.text), std::string::npos) << WORLD_LastErrorText();
        std::vector<std::string> errors = ErrorsOf(MODEL_CATEGORY);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], WORLD_LastErrorText());
        EXPECT_EQ(GameArena().mark(), mark);
        EXPECT_EQ(set.modelCount, 0x5A5A) << "the record is left as it was";
    }

    /* A truncated track set keeps nothing of what it had kept before failing. */
    FakeMap map({0, 1, 2, 3});
    std::string twin = Sample("corrupt/tk03_trk_truncate.mod");
    WorldServices s = *WORLD_GetServices();
    s.dataPath = [](const char *) { static std::string p; p = WorldDir() + "/corrupt/tk03_trk_truncate.mod"; return p.c_str(); };
    WORLD_SetServices(&s);
    ModelSet set;
    EXPECT_EQ(MODEL_LoadTrackSet("track/tk03_trk.mod", &set, &map.map), nullptr);
    EXPECT_EQ(KeptModelCount, 0u);
    s.dataPath = dataPath;
    WORLD_SetServices(&s);
    EXPECT_NE(MODEL_LoadTrackSet("track/tk03_trk.mod", &set, &map.map), nullptr);
    EXPECT_EQ(KeptModelCount, 4u);
}

} // namespace
