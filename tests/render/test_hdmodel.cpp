/*
 * test_hdmodel.cpp -- the .kmod, .kmor and .kmos readers without a GPU (CPU copies and
 * records only), on files mkhdmesh's encoder writes: good files of each kind, the damaged
 * twins (each a logged error and no asset), every truncation and a sweep of byte
 * corruptions (never a read past the data, never a record that would draw past a buffer),
 * the edge cases of empty models, parts and animations, and the morph bindings.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "render/hdmodel.h"
#include "render/hdsweep.h"
#include "tests/support/corrupt_cases.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"
#include "tools/mkhdmesh/hdmeshwrite.h"

namespace {

std::string Encode(const HdmModel &m)
{
    std::string file, error;
    EXPECT_TRUE(HDMESH_BuildKmod(m, &file, &error)) << error;
    return file;
}

/* A plain 2x1 grid (two sub-meshes), then a subdivision grid of 2x2 cells. */
HdmModel TwoPartModel()
{
    HdmModel m;
    HdmPart plain = HDMESH_Grid(4.0f, 2.0f, 2, 1, "012|a|||0|0|0|0|detail");
    plain.subMeshes[0].indexCount = 6;
    HdmSubMesh second;
    second.material = "007||u|t|4|2|256|512|lava";
    second.firstIndex = 6;
    second.indexCount = 6;
    plain.subMeshes.push_back(second);
    m.parts.push_back(plain);
    m.parts.push_back(HDMESH_SubdivisionGrid(2, 2, "003|||||||"));
    return m;
}

/* Every record of a loaded model lies inside its buffers. */
void ExpectSound(const HDModel *model)
{
    for (const HDModelPart &part : model->parts) {
        for (const SubMeshRecord &r : part.subMeshes) {
            EXPECT_LE((uint64_t)r.firstIndex + r.indexCount, part.indexCount);
            EXPECT_NE(memchr(r.material, 0, sizeof r.material), nullptr);
        }
        for (uint32_t i : part.cpuIndices)
            EXPECT_LT(i, part.vertexCount);
        if (const SubdivisionStencils *s = part.stencils) {
            EXPECT_GE(s->vertexStencils.size(), part.vertexCount);
            for (const VertexStencil &vs : s->vertexStencils)
                EXPECT_LE((uint64_t)vs.firstWeight + vs.weightCount, s->weights.size());
        }
    }
}

class HDModelReaderTest : public VxLibraryFileTest {
protected:
    void SetUp() override
    {
        VxLibraryFileTest::SetUp();
        CaptureLogs();
    }
    void TearDown() override
    {
        ReleaseLogs();
        VxLibraryFileTest::TearDown();
    }
    HDModel *Load(const std::string &bytes, bool cpuCopy = true)
    {
        writeFile("m.kmod", bytes);
        return HDModelLoad(nullptr, path("m.kmod").c_str(), cpuCopy);
    }
};

TEST_F(HDModelReaderTest, GoodModelGivesItsPartsRecordsCopiesAndStencils)
{
    HDModel *model = Load(Encode(TwoPartModel()));
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->parts.size(), 2u);
    EXPECT_EQ(CountLog("", 1), 0);

    const HDModelPart &plain = model->parts[0];
    ASSERT_EQ(plain.subMeshes.size(), 2u);
    EXPECT_STREQ(plain.subMeshes[0].material, "012|a|||0|0|0|0|detail");
    EXPECT_STREQ(plain.subMeshes[1].material, "007||u|t|4|2|256|512|lava");
    EXPECT_EQ(plain.subMeshes[1].firstIndex, 6u);
    EXPECT_EQ(plain.subMeshes[1].indexCount, 6u);
    /* The first cell spans x -2..0, the second 0..2; both y -1..1, z 0. */
    EXPECT_FLOAT_EQ(plain.subMeshes[0].boundsMin[0], -2.0f);
    EXPECT_FLOAT_EQ(plain.subMeshes[0].boundsMax[0], 0.0f);
    EXPECT_FLOAT_EQ(plain.subMeshes[1].boundsMax[0], 2.0f);
    EXPECT_FLOAT_EQ(plain.subMeshes[1].boundsMin[1], -1.0f);
    EXPECT_FLOAT_EQ(plain.subMeshes[1].boundsMax[1], 1.0f);
    EXPECT_EQ(plain.vertexCount, 6u);
    EXPECT_EQ(plain.indexCount, 12u);
    EXPECT_EQ(plain.stencils, nullptr);
    ASSERT_EQ(plain.cpuPositions.size(), 18u);
    EXPECT_FLOAT_EQ(plain.cpuPositions[0], -2.0f); /* top-left */
    EXPECT_FLOAT_EQ(plain.cpuPositions[1], 1.0f);
    EXPECT_FLOAT_EQ(plain.cpuPositions[5 * 3 + 0], 2.0f); /* bottom-right */
    EXPECT_FLOAT_EQ(plain.cpuPositions[5 * 3 + 1], -1.0f);
    EXPECT_EQ(plain.cpuIndices, (std::vector<uint32_t>{0, 1, 4, 0, 4, 3, 1, 2, 5, 1, 5, 4}));
    EXPECT_TRUE(plain.materials.empty());
    EXPECT_EQ(plain.vertexBuffer, nullptr); /* no device */

    /* A subdivision part keeps no CPU positions even when asked, and its tables. */
    const HDModelPart &sub = model->parts[1];
    ASSERT_NE(sub.stencils, nullptr);
    EXPECT_TRUE(sub.cpuPositions.empty());
    EXPECT_TRUE(sub.cpuIndices.empty());
    EXPECT_EQ(sub.vertexCount, 9u);
    const SubdivisionStencils &s = *sub.stencils;
    ASSERT_EQ(s.vertexStencils.size(), 9u);
    EXPECT_EQ(s.vertexStencils[1].firstWeight, 5u);
    EXPECT_EQ(s.vertexStencils[1].weightCount, 5u);
    EXPECT_EQ(s.stencilIndices[5], 1u);
    EXPECT_FLOAT_EQ(s.weights[5], 1.0f);
    EXPECT_EQ(s.weights.size(), 45u);
    EXPECT_EQ(s.duWeights.size(), 45u);
    EXPECT_EQ(s.dvWeights.size(), 45u);
    EXPECT_EQ(s.controlPoints, 9u);
    EXPECT_EQ(s.descriptorSet, nullptr);
    EXPECT_EQ(s.lastFrameWritten, HDMODEL_NO_FRAME);
    EXPECT_EQ(s.morph.currentBuffer, nullptr);
    ExpectSound(model);
    HDModelFree(model);

    /* Without the CPU-copy flag nothing is kept of a plain part. */
    model = Load(Encode(TwoPartModel()), false);
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->parts[0].cpuPositions.empty());
    EXPECT_TRUE(model->parts[0].cpuIndices.empty());
    HDModelFree(model);
}

TEST_F(HDModelReaderTest, EmptyModelsPartsAndSubMeshesLoad)
{
    /* No parts at all. */
    HDModel *model = Load(Encode(HdmModel{}));
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->parts.empty());
    HDModelFree(model);

    /* A part with no sub-meshes and no data, one with a sub-mesh of zero faces, then a
     * normal part: the fields after an empty part are still read in order. */
    HdmModel m;
    m.parts.push_back(HdmPart{});
    HdmPart noFaces = HDMESH_Grid(1, 1, 1, 1, "001||||||||");
    noFaces.subMeshes[0].indexCount = 0;
    m.parts.push_back(noFaces);
    m.parts.push_back(HDMESH_Grid(2, 2, 1, 1, "002||||||||"));
    model = Load(Encode(m));
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->parts.size(), 3u);
    EXPECT_TRUE(model->parts[0].subMeshes.empty());
    EXPECT_EQ(model->parts[0].vertexCount, 0u);
    EXPECT_EQ(model->parts[1].subMeshes[0].indexCount, 0u);
    EXPECT_STREQ(model->parts[2].subMeshes[0].material, "002||||||||");
    EXPECT_EQ(model->parts[2].vertexCount, 4u);
    /* Drawing a part without buffers does nothing. */
    HDModelDrawSubMesh(nullptr, &model->parts[0], 0);
    HDModelFree(model);
    EXPECT_EQ(CountLog("", 1), 0);
}

TEST_F(HDModelReaderTest, TheSampleGameModelsLoad)
{
    std::string models = TestGameDir() + "/remaster/models/";
    for (const char *variant : {"original/", "hd/"}) {
        HDModel *door = HDModelLoad(nullptr, (models + variant + "doorcol.kmod").c_str(), true);
        ASSERT_NE(door, nullptr) << variant;
        ASSERT_EQ(door->parts.size(), 1u);
        EXPECT_EQ(door->parts[0].cpuPositions.size(), 8u * 3);
        EXPECT_EQ(door->parts[0].cpuIndices.size(), 36u);
        ExpectSound(door);
        HDModelFree(door);
        HDModel *gate = HDModelLoad(nullptr, (models + variant + "gate.kmod").c_str(), false);
        ASSERT_NE(gate, nullptr) << variant;
        ASSERT_EQ(gate->parts.size(), 1u);
        EXPECT_STREQ(gate->parts[0].subMeshes[0].material, "001|||t|0|0|0|0|");
        HDModelFree(gate);
    }
    EXPECT_EQ(CountLog("", 1), 0);
}

TEST_F(HDModelReaderTest, DamagedTwinsAreLoggedErrorsAndNoModel)
{
    std::string good = Encode(TwoPartModel());
    struct Case {
        const char *kind;
        const char *logged; /* part of the error line */
    } const cases[] = {
        {"magic", "does not begin with \"KMOD\""},
        {"truncate", "part 1: "},
        {"part-count", "part 2: the sub-mesh count needs 4 bytes"},
        {"submesh-count", "part 0: the sub-mesh records need"},
        {"vertex-bytes", "part 0: the vertex data needs"},
        {"index-bytes", "index bytes are not whole u32 indices"},
        {"index-range", "index 0 names vertex 6 of 6"},
        {"submesh-range", "sub-mesh 0 draws indices 12..18 of 12"},
        {"material-unterminated", "sub-mesh 0: its material string has no end"},
        {"stencil-range", "part 1: stencil 0 reads weights 45..50 of 45"},
    };
    ASSERT_EQ(std::size(cases), HDMESH_KmodCorruptionKinds().size());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        std::string bad, error;
        ASSERT_TRUE(HDMESH_CorruptKmod(good, c.kind, &bad, &error)) << error;
        CapturedLog().clear();
        EXPECT_EQ(Load(bad), nullptr);
        EXPECT_EQ(CountLog("not loaded", 1, "RENDER"), 1);
        EXPECT_EQ(CountLog(c.logged, 1, "RENDER"), 1) << (CapturedLog().empty() ? "" : CapturedLog()[0].text);
    }
    /* A file that does not open is no model and no message. */
    CapturedLog().clear();
    EXPECT_EQ(HDModelLoad(nullptr, path("missing.kmod").c_str(), false), nullptr);
    EXPECT_EQ(CapturedLog().size(), 0u);
}

TEST_F(HDModelReaderTest, CutsAndCorruptionsNeverYieldAModelThatDrawsPastItsData)
{
    /* One small part of each kind; huge values over the header and the first part's
     * counts and record, every cut, random flips and slices everywhere. */
    HdmModel m;
    m.parts.push_back(HDMESH_Grid(1.0f, 1.0f, 1, 1, "001||||0|0|0|0|"));
    m.parts.push_back(HDMESH_SubdivisionGrid(1, 1, "002||||0|0|0|0|"));
    std::string good = Encode(m);
    CorruptPlan plan;
    plan.truncate_up_to = good.size();
    plan.flips = 300;
    plan.fields = 0;
    plan.slices = 60;
    plan.le_fields_from = 0;
    plan.le_fields_to = 8 + 4 + 64 + 4;
    int loaded = 0, refused = 0, n = 0;
    for (const CorruptCase &c : CorruptCasesOf(good, 26, plan)) {
        SCOPED_TRACE(c.what);
        HDModel *model = Load(c.bytes, (n++ & 1) != 0);
        if (model) {
            loaded++;
            ExpectSound(model);
            HDModelFree(model);
        } else {
            refused++;
        }
    }
    /* Every cut short of the whole file is refused; flips of floats load. */
    EXPECT_GT(refused, (int)good.size());
    EXPECT_GT(loaded, 0);
}

TEST_F(HDModelReaderTest, MorphAnimationsReadTheirFramesAndRefuseBadFiles)
{
    std::vector<HdmFrame> frames = {HDMESH_GridPoints(1, 1, 1, 1, 0.0f), HDMESH_GridPoints(1, 1, 1, 1, 0.5f)};
    std::string file, error;
    ASSERT_TRUE(HDMESH_BuildKmor(frames, &file, &error)) << error;
    writeFile("a.kmor", file);
    MorphAnim *anim = MorphAnimLoad(nullptr, path("a.kmor").c_str());
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->frameCount, 2u);
    EXPECT_EQ(anim->vertexCount, 4u);
    ASSERT_EQ(anim->entries.size(), 8u);
    EXPECT_FLOAT_EQ(anim->entries[4].v[0], -0.5f); /* frame 1, point 0 */
    EXPECT_FLOAT_EQ(anim->entries[4].v[1], 0.5f);
    EXPECT_FLOAT_EQ(anim->entries[4].v[3], 0.0f);
    EXPECT_EQ(anim->buffer, nullptr);
    MorphAnimFree(anim);

    struct Case {
        const char *what;
        std::string bytes;
        const char *logged;
    } const cases[] = {
        {"no frames", file.substr(0, 4) + std::string("\0\0\0\0\4\0\0\0", 8), "0 frames of 4 vertices"},
        {"cut in the tag", file.substr(0, 3), "the tag needs 4 bytes"},
        {"cut in the counts", file.substr(0, 10), "the vertex count needs 4 bytes"},
        {"cut in the frames", file.substr(0, file.size() - 1), "the frames needs 128 bytes, 127 remain"},
        {"huge counts", file.substr(0, 4) + std::string("\xff\xff\xff\xff\xff\xff\xff\x7f", 8) + file.substr(12),
         "the frames needs"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CapturedLog().clear();
        writeFile("b.kmor", c.bytes);
        EXPECT_EQ(MorphAnimLoad(nullptr, path("b.kmor").c_str()), nullptr);
        EXPECT_EQ(CountLog(c.logged, 1, "RENDER"), 1) << (CapturedLog().empty() ? "" : CapturedLog()[0].text);
    }
    EXPECT_EQ(MorphAnimLoad(nullptr, path("missing.kmor").c_str()), nullptr);
}

TEST_F(HDModelReaderTest, SparseMorphAnimationsReadRunsAndRefuseRunsOutsideTheirEntries)
{
    std::vector<std::vector<HdmSparseRun>> meshes(2);
    meshes[0].push_back({7, HDMESH_GridPoints(1, 1, 1, 1, 0.0f)});
    meshes[0].push_back({9, HDMESH_GridPoints(1, 1, 1, 1, 1.0f)});
    meshes[1].push_back({3, HDMESH_GridPoints(2, 2, 1, 1, 0.0f)});
    std::string file, error;
    ASSERT_TRUE(HDMESH_BuildKmos(meshes, &file, &error)) << error;
    writeFile("a.kmos", file);
    SparseMorphAnim *anim = SparseMorphAnimLoad(nullptr, path("a.kmos").c_str());
    ASSERT_NE(anim, nullptr);
    ASSERT_EQ(anim->meshes.size(), 2u);
    ASSERT_EQ(anim->meshes[0].size(), 2u);
    EXPECT_EQ(anim->meshes[0][1].key, 9u);
    EXPECT_EQ(anim->meshes[0][1].offset, 4u);
    EXPECT_EQ(anim->meshes[1][0].offset, 8u);
    EXPECT_EQ(anim->meshes[1][0].count, 4u);
    ASSERT_EQ(anim->entries.size(), 12u);
    EXPECT_FLOAT_EQ(anim->entries[8].v[0], -1.0f);
    SparseMorphAnimFree(anim);

    /* No meshes: an empty record without a buffer. */
    std::string empty;
    ASSERT_TRUE(HDMESH_BuildKmos({}, &empty, &error));
    writeFile("e.kmos", empty);
    anim = SparseMorphAnimLoad(nullptr, path("e.kmos").c_str());
    ASSERT_NE(anim, nullptr);
    EXPECT_TRUE(anim->meshes.empty());
    EXPECT_EQ(anim->buffer, nullptr);
    SparseMorphAnimFree(anim);

    /* The first run's offset (byte 16) moved past the entries; a huge mesh count; cuts. */
    std::string moved = file;
    moved[16] = 10;
    std::string huge = file;
    huge.replace(4, 4, std::string("\xff\xff\xff\x0f", 4));
    struct Case {
        const char *what;
        std::string bytes;
        const char *logged;
    } const cases[] = {
        {"run past the entries", moved, "mesh 0 frame 0 holds entries 10..14 of 12"},
        {"huge mesh count", huge, "the meshes needs"},
        {"cut in the runs", file.substr(0, 20), "the runs needs 24 bytes, 8 remain"},
        {"cut in the entries", file.substr(0, file.size() - 16), "the entries needs 192 bytes, 176 remain"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CapturedLog().clear();
        writeFile("b.kmos", c.bytes);
        EXPECT_EQ(SparseMorphAnimLoad(nullptr, path("b.kmos").c_str()), nullptr);
        EXPECT_EQ(CountLog(c.logged, 1, "RENDER"), 1) << (CapturedLog().empty() ? "" : CapturedLog()[0].text);
    }
    for (size_t cut = 0; cut < file.size(); cut++) {
        writeFile("c.kmos", file.substr(0, cut));
        EXPECT_EQ(SparseMorphAnimLoad(nullptr, path("c.kmos").c_str()), nullptr) << cut;
    }
}

TEST_F(HDModelReaderTest, MorphFramesKeepTheLastTwoAndRefuseFramesTheyCannotHold)
{
    HdmModel m;
    m.parts.push_back(HDMESH_SubdivisionGrid(1, 1, "001||||||||"));
    HDModel *model = Load(Encode(m));
    ASSERT_NE(model, nullptr);
    SubdivisionStencils *s = model->parts[0].stencils;
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->controlPoints, 4u);

    Buffer *fake = reinterpret_cast<Buffer *>(0x10); /* never dereferenced without a device */
    MorphAnim anim;
    anim.frameCount = 3;
    anim.vertexCount = 4;
    anim.buffer = fake;
    MorphState::SetFrame(s, &anim, 2);
    EXPECT_EQ(s->morph.currentBuffer, fake);
    EXPECT_EQ(s->morph.currentOffset, 8u);
    EXPECT_EQ(s->morph.previousBuffer, nullptr);
    s->lastFrameWritten = 1;
    MorphState::SetFrame(s, &anim, 1);
    EXPECT_EQ(s->morph.currentOffset, 4u);
    EXPECT_EQ(s->morph.previousOffset, 8u);
    EXPECT_EQ(s->morph.previousBuffer, fake);
    EXPECT_EQ(s->lastFrameWritten, HDMODEL_NO_FRAME) << "a new frame is written at the next bind";

    /* A frame past the end, or frames with fewer points than the stencils read. */
    MorphState::SetFrame(s, &anim, 3);
    MorphAnim small = anim;
    small.vertexCount = 3;
    MorphState::SetFrame(s, &small, 0);
    EXPECT_EQ(s->morph.currentOffset, 4u);
    EXPECT_EQ(CountLog("left unbound", 2, "RENDER"), 2);

    SparseMorphAnim sparse;
    sparse.meshes = {{{0, 0, 4}, {0, 4, 4}}};
    sparse.entries.resize(8);
    sparse.buffer = fake;
    MorphState::SetSparseFrame(s, &sparse, 0, 1);
    EXPECT_EQ(s->morph.currentOffset, 4u);
    EXPECT_EQ(s->morph.previousOffset, 4u);
    MorphState::SetSparseFrame(s, &sparse, 1, 0);
    MorphState::SetSparseFrame(s, &sparse, 0, 2);
    EXPECT_EQ(CountLog("left unbound", 2, "RENDER"), 4);

    MorphStateReset(s);
    EXPECT_EQ(s->morph.currentBuffer, nullptr);
    EXPECT_EQ(s->morph.previousBuffer, nullptr);
    EXPECT_EQ(s->lastFrameWritten, HDMODEL_NO_FRAME);
    HDModelFree(model);
}

TEST_F(HDModelReaderTest, APartsCpuCopyIsWhatTheCameraSweepReads)
{
    HDModel *model = Load(Encode(TwoPartModel()));
    ASSERT_NE(model, nullptr);
    std::vector<HDSweepSubMesh> subMeshes;
    HDSweepPart view = {};
    ASSERT_TRUE(HDModelSweepView(model->parts[0], &subMeshes, &view));
    const HDModelPart &plain = model->parts[0];
    EXPECT_EQ(view.positions, plain.cpuPositions.data());
    EXPECT_EQ(view.vertexCount, plain.vertexCount);
    EXPECT_EQ(view.indices, plain.cpuIndices.data());
    EXPECT_EQ(view.indexCount, plain.indexCount);
    ASSERT_EQ(view.subMeshCount, 2u);
    EXPECT_EQ(view.subMeshes[1].firstIndex, 6u);
    EXPECT_EQ(view.subMeshes[1].indexCount, 6u);
    EXPECT_EQ(view.subMeshes[0].boxMin[0], plain.subMeshes[0].boundsMin[0]);
    EXPECT_EQ(view.subMeshes[1].boxMax[1], plain.subMeshes[1].boundsMax[1]);
    EXPECT_FALSE(HDModelSweepView(model->parts[1], &subMeshes, &view)) << "a subdivision part has no positions";
    HDModelFree(model);

    model = Load(Encode(TwoPartModel()), false);
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(HDModelSweepView(model->parts[0], &subMeshes, &view)) << "no CPU copy was kept";
    HDModelFree(model);
}

} // namespace
