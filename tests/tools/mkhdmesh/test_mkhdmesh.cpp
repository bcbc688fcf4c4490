/*
 * test_mkhdmesh.cpp -- the HD mesh writer: the bytes of a model, a morph and a sparse
 * morph as the renderer's readers expect them (checked field by field here; the readers'
 * own tests load them), the legacy model-set conversion on the sample level's gate, the
 * damaged twins, and the program's arguments and exit codes.
 */
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>

#include <string>

#include "tests/support/test_support.h"
#include "tools/mkhdmesh/hdmeshwrite.h"

namespace {

uint32_t U32(const std::string &s, size_t at)
{
    uint32_t v;
    memcpy(&v, s.data() + at, 4);
    return v;
}

float F32(const std::string &s, size_t at)
{
    float v;
    memcpy(&v, s.data() + at, 4);
    return v;
}

class MkHdMeshTest : public TempDirTest {
protected:
    int Run(const std::string &args)
    {
        std::string command = std::string(MKHDMESH_EXE) + " " + args + " >/dev/null 2>&1";
        int status = system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(MkHdMeshTest, ModelBytesFollowTheFileLayout)
{
    HdmModel m;
    m.parts.push_back(HDMESH_Grid(2.0f, 2.0f, 1, 1, "005|a|||0|0|0|0|"));
    m.parts[0].vertices[3].colour[0] = 0.0f;
    m.parts.push_back(HDMESH_SubdivisionGrid(1, 1, "006||||0|0|0|0|"));
    std::string f, error;
    ASSERT_TRUE(HDMESH_BuildKmod(m, &f, &error)) << error;
    ASSERT_EQ(f.substr(0, 4), "KMOD");
    EXPECT_EQ(U32(f, 4), 2u);
    /* Part 0: one record, 4 x 24 vertex bytes, 6 indices, no stencils. */
    EXPECT_EQ(U32(f, 8), 1u);
    EXPECT_EQ(f.substr(12, 17), std::string("005|a|||0|0|0|0|\0", 17));
    EXPECT_EQ(U32(f, 12 + 32), 6u);
    EXPECT_EQ(U32(f, 12 + 36), 0u);
    EXPECT_FLOAT_EQ(F32(f, 12 + 40), -1.0f); /* bounds */
    EXPECT_FLOAT_EQ(F32(f, 12 + 52 + 4), 1.0f);
    size_t v = 12 + 64;
    ASSERT_EQ(U32(f, v), 96u);
    EXPECT_FLOAT_EQ(F32(f, v + 4), -1.0f); /* vertex 0 at the top-left */
    EXPECT_FLOAT_EQ(F32(f, v + 8), 1.0f);
    /* Normal (0, 0, -1) as 10:10:10:2: x and y 0.5, z 0, w 1. */
    uint32_t n = U32(f, v + 4 + 12);
    EXPECT_EQ(n & 1023, 512u);
    EXPECT_EQ((n >> 10) & 1023, 512u);
    EXPECT_EQ((n >> 20) & 1023, 0u);
    EXPECT_EQ(n >> 30, 3u);
    EXPECT_EQ(U32(f, v + 4 + 24 + 16), 0xFFFFu); /* vertex 1: uv (1, 0) */
    EXPECT_EQ(U32(f, v + 4 + 3 * 24 + 20) & 1023, 0u); /* vertex 3's red */
    size_t idx = v + 4 + 96;
    ASSERT_EQ(U32(f, idx), 24u);
    EXPECT_EQ(U32(f, idx + 4 + 8), 3u); /* the first triangle: 0, 1, 3 */
    EXPECT_EQ(U32(f, idx + 4 + 24), 0u); /* no stencils */
    /* Part 1: 4-byte vertices and 4 stencils of 5 weights. */
    size_t p1 = idx + 4 + 24 + 4;
    EXPECT_EQ(U32(f, p1), 1u);
    size_t vb = p1 + 4 + 64;
    ASSERT_EQ(U32(f, vb), 16u);
    size_t ib = vb + 4 + 16;
    size_t st = ib + 4 + U32(f, ib);
    EXPECT_EQ(U32(f, st), 4u);
    EXPECT_EQ(U32(f, st + 4), 20u);
    EXPECT_EQ(U32(f, st + 8 + 8), 5u); /* stencil 1's first weight */
    EXPECT_EQ(f.size(), st + 8 + 4 * 8 + 20 * 16);

    /* Bad input is refused with a message. */
    HdmModel bad = m;
    bad.parts[0].indices[0] = 9;
    EXPECT_FALSE(HDMESH_BuildKmod(bad, &f, &error));
    EXPECT_NE(error.find("index 9 past the vertices"), std::string::npos);
    bad = m;
    bad.parts[0].subMeshes[0].material = std::string(32, 'x');
    EXPECT_FALSE(HDMESH_BuildKmod(bad, &f, &error));
    bad = m;
    bad.parts[0].subMeshes[0].indexCount = 7;
    EXPECT_FALSE(HDMESH_BuildKmod(bad, &f, &error));
}

TEST_F(MkHdMeshTest, MorphFilesHoldTheirFramesAndRuns)
{
    std::string f, error;
    ASSERT_TRUE(HDMESH_BuildKmor({HDMESH_GridPoints(2, 2, 1, 1, 0), HDMESH_GridPoints(2, 2, 1, 1, 1)}, &f, &error));
    EXPECT_EQ(U32(f, 4), 2u);
    EXPECT_EQ(U32(f, 8), 4u);
    EXPECT_EQ(f.size(), 12u + 8 * 16);
    EXPECT_FLOAT_EQ(F32(f, 12 + 4 * 16), -1.0f);
    EXPECT_FLOAT_EQ(F32(f, 12 + 4 * 16 + 12), 0.0f);
    EXPECT_FALSE(HDMESH_BuildKmor({}, &f, &error));
    EXPECT_FALSE(HDMESH_BuildKmor({HDMESH_GridPoints(2, 2, 1, 1, 0), HDMESH_GridPoints(2, 2, 2, 1, 0)}, &f, &error));

    std::vector<std::vector<HdmSparseRun>> meshes(2);
    meshes[0].push_back({5, HDMESH_GridPoints(1, 1, 1, 1, 0)});
    meshes[1].push_back({6, HDMESH_GridPoints(1, 1, 2, 1, 0)});
    ASSERT_TRUE(HDMESH_BuildKmos(meshes, &f, &error));
    EXPECT_EQ(U32(f, 4), 2u);
    EXPECT_EQ(U32(f, 8), 1u);
    EXPECT_EQ(U32(f, 12), 5u);
    EXPECT_EQ(U32(f, 16), 0u);
    EXPECT_EQ(U32(f, 20), 4u);
    EXPECT_EQ(U32(f, 28), 6u);
    EXPECT_EQ(U32(f, 32), 4u); /* the second mesh's run follows the first */
    EXPECT_EQ(U32(f, 36), 6u);
    EXPECT_EQ(f.size(), 40u + 10 * 16);
}

/* A swelling grid's runs: one per frame, the grid's points standing on the base, the
 * middle column of the top row raised by swell x sin(pi f / period), the edge columns
 * and the bottom row never. A legacy set's model named to be subdivided becomes the
 * subdivision grid, with the material of its first face; the others stay as they were. */
TEST_F(MkHdMeshTest, SwellingGridRunsAndSubdividedLegacyModels)
{
    const std::vector<HdmSparseRun> runs = HDMESH_SwellingGridRuns(2.0f, 1.0f, 2, 1, 0.5f, 0.4f, 6, 4);
    ASSERT_EQ(runs.size(), 6u);
    for (uint32_t f = 0; f < 6; f++) {
        SCOPED_TRACE(f);
        EXPECT_EQ(runs[f].key, f);
        ASSERT_EQ(runs[f].points.size(), 6u) << "(2 + 1) x (1 + 1) control points";
        const float grow = 0.4f * sinf(3.14159265f * (float)(f % 4) / 4.0f);
        EXPECT_FLOAT_EQ(runs[f].points[1][1], 0.5f + 1.0f + grow) << "top middle";
        EXPECT_FLOAT_EQ(runs[f].points[0][1], 1.5f) << "top left";
        EXPECT_FLOAT_EQ(runs[f].points[0][0], -1.0f);
        EXPECT_FLOAT_EQ(runs[f].points[4][1], 0.5f) << "bottom middle";
    }
    writeFile("swell.json", R"({"unit": 2, "meshes": [{"grid": {"size": [4, 2], "cellsX": 2, "cellsY": 1,
                                   "base": 1, "swell": 0.8, "frames": 6, "period": 4}}]})");
    ASSERT_EQ(Run("kmos " + path("swell.json") + " " + path("swell.kmos")), 0);
    std::string f = readFile("swell.kmos"), built, error;
    ASSERT_TRUE(HDMESH_BuildKmos({runs}, &built, &error));
    EXPECT_EQ(f, built) << "the description's units halve every length";

    HdmLegacyOptions options;
    options.materials.push_back({"gate01", "001|||t|0|0|0|0|"});
    options.subdivided.push_back({2, 4, 2});
    HdmModel model;
    ASSERT_TRUE(HDMESH_FromLegacyModelSet(TestSourceDir() + "/data/cutscene/figures.json", options, &model, &error))
        << error;
    ASSERT_EQ(model.parts.size(), 3u);
    EXPECT_FALSE(model.parts[0].subdivision);
    EXPECT_FALSE(model.parts[1].subdivision);
    const HdmPart &block = model.parts[2];
    EXPECT_TRUE(block.subdivision);
    EXPECT_EQ(block.vertices.size(), 15u) << "5 x 3 control points";
    EXPECT_EQ(block.stencils.size(), 15u);
    ASSERT_EQ(block.subMeshes.size(), 1u);
    EXPECT_EQ(block.subMeshes[0].material, "001|||t|0|0|0|0|");
    options.subdivided[0].model = 3;
    EXPECT_FALSE(HDMESH_FromLegacyModelSet(TestSourceDir() + "/data/cutscene/figures.json", options, &model, &error));
    EXPECT_NE(error.find("model 3"), std::string::npos) << error;
}

TEST_F(MkHdMeshTest, TheProgramWritesDescriptionsLegacyModelsAndTwins)
{
    writeFile("grid.json", R"({"parts": [{"grid": {"size": [2, 1], "cellsX": 2, "cellsY": 1,
                               "material": "001||||0|0|0|0|"}},
                              {"grid": {"cellsX": 1, "cellsY": 1, "subdivision": true, "material": "002||||0|0|0|0|"}},
                              {"vertices": [{"p": [0, 0, 0]}, {"p": [1, 0, 0]}, {"p": [0, -1, 0]}],
                               "indices": [0, 1, 2], "subMeshes": [{"material": "003|+|||0|0|0|0|"}]}]})");
    ASSERT_EQ(Run("kmod " + path("grid.json") + " " + path("grid.kmod")), 0);
    std::string f = readFile("grid.kmod");
    ASSERT_GE(f.size(), 8u);
    EXPECT_EQ(U32(f, 4), 3u);
    for (const std::string &kind : HDMESH_KmodCorruptionKinds()) {
        ASSERT_EQ(Run("kmod " + path("grid.json") + " " + path("bad.kmod") + " --corrupt " + kind), 0) << kind;
        EXPECT_NE(readFile("bad.kmod"), f) << kind;
    }

    writeFile("wave.json", R"({"grid": {"size": [1, 1], "cellsX": 1, "cellsY": 1, "frames": 3, "wave": 0.5}})");
    ASSERT_EQ(Run("kmor " + path("wave.json") + " " + path("wave.kmor")), 0);
    EXPECT_EQ(readFile("wave.kmor").size(), 12u + 3 * 4 * 16);
    writeFile("sparse.json", R"({"meshes": [[{"key": 1, "points": [[0, 0, 0], [1, 1, 1]]}]]})");
    ASSERT_EQ(Run("kmos " + path("sparse.json") + " " + path("s.kmos")), 0);
    EXPECT_EQ(readFile("s.kmos").size(), 8u + 4 + 12 + 2 * 16);

    /* The sample level's gate: two quads of material gate01, one sub-mesh. */
    std::string gate = TestSourceDir() + "/data/world/models/gate.json";
    ASSERT_EQ(Run("legacy " + gate + " " + path("gate.kmod") + " --material 'gate01=011|||t|0|0|0|0|' --scale 0.5"), 0);
    f = readFile("gate.kmod");
    ASSERT_GE(f.size(), 12u + 64);
    EXPECT_EQ(U32(f, 4), 1u);
    EXPECT_EQ(U32(f, 8), 1u);
    EXPECT_EQ(f.substr(12, 15), "011|||t|0|0|0|0");
    EXPECT_EQ(U32(f, 12 + 32), 12u);
    EXPECT_FLOAT_EQ(F32(f, 12 + 40), -512.0f);
    EXPECT_FLOAT_EQ(F32(f, 12 + 52 + 4), 1024.0f);
    EXPECT_EQ(U32(f, 12 + 64), 8u * 24);

    struct Case {
        const char *args;
        int status;
    } const cases[] = {
        {"", 2},
        {"kmod", 2},
        {"mesh in.json out.kmod", 2},
        {"kmor IN out.kmor --corrupt magic", 2},
        {"kmod IN out.kmod --scale 2", 2},
        {"kmod missing.json out.kmod", 1},
        {"kmod IN out.kmod --corrupt nonsense", 1},
        {"kmod IN /nonexistent/dir/out.kmod", 1},
    };
    for (const Case &c : cases) {
        std::string args = c.args;
        size_t at = args.find("IN");
        if (at != std::string::npos)
            args.replace(at, 2, path("grid.json"));
        EXPECT_EQ(Run(args), c.status) << c.args;
    }
    writeFile("broken.json", R"({"parts": [{"vertices": [{"p": [0, 0]}], "indices": [], "subMeshes": []}]})");
    EXPECT_EQ(Run("kmod " + path("broken.json") + " " + path("x.kmod")), 1);
    EXPECT_EQ(Run("--help"), 0);
}

/* Shapes are solid from every side: each triangle is wound as the map pieces' faces are
 * for the side the renderer draws (its edge product points into the shape, away from the
 * viewer outside), its normals are unit length and on the outer side, and a closed
 * shape's triangles add up to no net area, so none is missing or doubled. Materials group
 * the triangles. */
TEST_F(MkHdMeshTest, ShapesAreClosedAndFaceOutwards)
{
    struct Case {
        const char *what;
        HdmShape shape;
        float centre[3]; /* a point inside */
        size_t triangles;
    };
    auto make = [](HdmShape::Kind kind, std::initializer_list<float> at, std::initializer_list<float> size,
                   bool flat) {
        HdmShape s;
        s.kind = kind;
        std::copy(at.begin(), at.end(), s.at);
        std::copy(size.begin(), size.end(), s.size);
        s.flat = flat;
        s.material = "002||||0|0|0|0|";
        return s;
    };
    Case cases[] = {
        {"a box off the origin", make(HdmShape::BOX, {1, 2, 3}, {2, 1, 0.5f}, false), {1, 2, 3}, 12},
        /* Pole rows collapse to one triangle per segment: 12 x 8 quads less 2 x 12. */
        {"a smooth ellipsoid", make(HdmShape::ELLIPSOID, {0, 1, 0}, {1.5f, 0.5f, 1}, false), {0, 1, 0}, 168},
        {"a cut stone", make(HdmShape::ELLIPSOID, {0, 0, 0}, {1, 1, 1}, true), {0, 0, 0}, 168},
        {"a thorn leaning sideways", make(HdmShape::CONE, {0, 0, 0}, {1, 2, -1}, false), {0.25f, 0.5f, -0.25f}, 12},
    };
    cases[3].shape.segments = 6;
    cases[3].shape.radius = 0.3f;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        HdmPart part = HDMESH_Shapes({c.shape});
        ASSERT_EQ(part.subMeshes.size(), 1u);
        EXPECT_EQ(part.subMeshes[0].material, "002||||0|0|0|0|");
        ASSERT_EQ(part.indices.size(), c.triangles * 3);
        EXPECT_EQ(part.subMeshes[0].indexCount, part.indices.size());
        double net[3] = {0, 0, 0};
        for (size_t t = 0; t < part.indices.size(); t += 3) {
            const float *a = part.vertices[part.indices[t]].position, *b = part.vertices[part.indices[t + 1]].position,
                        *d = part.vertices[part.indices[t + 2]].position;
            float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e2[3] = {d[0] - a[0], d[1] - a[1], d[2] - a[2]};
            float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
            float out[3];
            for (int k = 0; k < 3; k++) {
                out[k] = (a[k] + b[k] + d[k]) / 3.0f - c.centre[k];
                net[k] += n[k];
            }
            EXPECT_LT(n[0] * out[0] + n[1] * out[1] + n[2] * out[2], 0.0f) << "triangle " << t / 3;
            for (int corner = 0; corner < 3; corner++) {
                const float *vn = part.vertices[part.indices[t + corner]].normal;
                EXPECT_NEAR(vn[0] * vn[0] + vn[1] * vn[1] + vn[2] * vn[2], 1.0f, 1e-4f);
                EXPECT_GT(vn[0] * out[0] + vn[1] * out[1] + vn[2] * out[2], 0.0f) << "triangle " << t / 3;
            }
        }
        for (double v : net)
            EXPECT_NEAR(v, 0.0, 1e-3);
    }

    /* The convention is the sample floor tile's, which every level shows from above: a
     * box's top is wound as the floor is. */
    HdmModel track;
    std::string trackError;
    ASSERT_TRUE(HDMESH_FromLegacyModelSet(TestSourceDir() + "/data/world/models/tk03_trk.json", HdmLegacyOptions(),
                                          &track, &trackError))
        << trackError;
    auto crossY = [](const HdmPart &p, size_t t) {
        const float *a = p.vertices[p.indices[t]].position, *b = p.vertices[p.indices[t + 1]].position,
                    *d = p.vertices[p.indices[t + 2]].position;
        return (d[0] - a[0]) * (b[2] - a[2]) - (b[0] - a[0]) * (d[2] - a[2]);
    };
    const float floorWinding = crossY(track.parts[0], 0);
    ASSERT_NE(floorWinding, 0.0f);
    HdmPart box = HDMESH_Shapes({cases[0].shape});
    int tops = 0;
    for (size_t t = 0; t < box.indices.size(); t += 3)
        if (box.vertices[box.indices[t]].normal[1] > 0.5f) {
            EXPECT_GT(crossY(box, t) * floorWinding, 0.0f) << "triangle " << t / 3;
            tops++;
        }
    EXPECT_EQ(tops, 2);

    /* Two materials, a tint: a sub-mesh each in order of first use, the tint on every
     * vertex of its shape. */
    HdmShape body = make(HdmShape::ELLIPSOID, {0, 0, 0}, {1, 1, 1}, false);
    body.material = "007||||0|0|0|0|";
    body.colour[1] = 0.5f;
    HdmShape horn = make(HdmShape::CONE, {0, 1, 0}, {0, 2, 0}, false);
    HdmShape eye = make(HdmShape::BOX, {0.5f, 0.5f, 0.8f}, {0.1f, 0.1f, 0.1f}, false);
    eye.material = body.material;
    HdmPart part = HDMESH_Shapes({body, horn, eye});
    ASSERT_EQ(part.subMeshes.size(), 2u);
    EXPECT_EQ(part.subMeshes[0].material, "007||||0|0|0|0|");
    EXPECT_EQ(part.subMeshes[0].indexCount, (168u + 12u) * 3);
    EXPECT_EQ(part.subMeshes[1].material, "002||||0|0|0|0|");
    EXPECT_EQ(part.subMeshes[1].firstIndex, (168u + 12u) * 3);
    EXPECT_FLOAT_EQ(part.vertices[part.indices[0]].colour[1], 0.5f);
    EXPECT_FLOAT_EQ(part.vertices[part.indices.back()].colour[1], 1.0f);

    /* The same from a description, in legacy units; a shape of no known kind is refused
     * with its path. */
    writeFile("shapes.json", R"({"unit": 4096, "parts": [{"shapes": [
        {"ellipsoid": {"centre": [0, 4096, 0], "radii": [4096, 2048, 4096], "material": "007||||0|0|0|0|",
                       "colour": [0.4, 0.8, 0.3]}},
        {"cone": {"base": [0, 6144, 0], "tip": [0, 8192, 0], "radius": 1024, "segments": 5}}]}]})");
    std::string f, error;
    ASSERT_TRUE(HDMESH_FromJson("kmod", path("shapes.json"), &f, &error)) << error;
    EXPECT_EQ(U32(f, 4), 1u);
    EXPECT_EQ(U32(f, 8), 2u);
    EXPECT_FLOAT_EQ(F32(f, 12 + 40 + 4), 0.5f); /* the first sub-mesh's lowest y: 1 - 0.5 */
    writeFile("shapes.json", R"({"parts": [{"shapes": [{"pyramid": {"base": [0, 0, 0]}}]}]})");
    EXPECT_FALSE(HDMESH_FromJson("kmod", path("shapes.json"), &f, &error));
    EXPECT_NE(error.find("parts[0].shapes[0]"), std::string::npos) << error;
}

/* "unit" n writes every position of a description in 1/n of a render unit: the legacy
 * 20.12 numbers of the sample models come out at the size the game places them. */
TEST_F(MkHdMeshTest, DescriptionUnitsScaleEveryPosition)
{
    struct Case {
        const char *kind;
        const char *json;
        size_t at;    /* a float of the output that the unit divides */
        float value;  /* its value with "unit": 4096 */
    } const cases[] = {
        /* The first vertex's x, and the first part's bounds (its -x corner). */
        {"kmod", R"({"unit": 4096, "parts": [{"vertices": [{"p": [-2048, 0, 4096]}, {"p": [2048, 0, 0]},
                    {"p": [0, 8192, 0]}], "indices": [0, 1, 2], "subMeshes": [{"material": "001||||0|0|0|0|"}]}]})",
         12 + 64 + 4, -0.5f},
        {"kmod", R"({"unit": 4096, "parts": [{"grid": {"size": [8192, 4096], "cellsX": 1, "cellsY": 1}}]})", 12 + 40,
         -1.0f},
        /* The first frame's first point (a grid of 2 x 1 units, its top-left corner). */
        {"kmor", R"({"unit": 4096, "grid": {"size": [8192, 4096], "cellsX": 1, "cellsY": 1, "frames": 1}})", 12,
         -1.0f},
        {"kmor", R"({"unit": 4096, "frames": [[[4096, 2048, 1024]]]})", 12 + 4, 0.5f},
        {"kmos", R"({"unit": 4096, "meshes": [[{"key": 0, "points": [[1024, 0, 0]]}]]})", 8 + 4 + 12, 0.25f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        writeFile("unit.json", c.json);
        std::string f, error;
        ASSERT_TRUE(HDMESH_FromJson(c.kind, path("unit.json"), &f, &error)) << error;
        ASSERT_GE(f.size(), c.at + 4);
        EXPECT_FLOAT_EQ(F32(f, c.at), c.value);
    }
    /* A unit that is not a positive number is refused with a message. */
    for (const char *bad : {R"({"unit": 0, "frames": [[[1, 2, 3]]]})", R"({"unit": -2, "frames": [[[1, 2, 3]]]})",
                            R"({"unit": "big", "frames": [[[1, 2, 3]]]})"}) {
        writeFile("unit.json", bad);
        std::string f, error;
        EXPECT_FALSE(HDMESH_FromJson("kmor", path("unit.json"), &f, &error)) << bad;
        EXPECT_NE(error.find("unit"), std::string::npos) << error;
    }
}

} // namespace
