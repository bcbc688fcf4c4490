/*
 * test_hdmaterial.cpp -- material strings and pipeline selection without a GPU: the
 * parser's field table and its rules (alpha cut-off, two-sided, unlit, kinds, bad
 * numbers), the shader program table's shape, the first-match selection and the depth
 * selection with the rows the renderer must reach, and the shared material map with
 * its atlas references.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "render/hdmaterial.h"
#include "render/hdmodel.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"

namespace {

class HDMaterialTest : public VxLibraryTest {
protected:
    void SetUp() override
    {
        VxLibraryTest::SetUp();
        CaptureLogs();
        MaterialDestroyAll();
        MaterialSetAtlasLoader(nullptr);
    }
    void TearDown() override
    {
        MaterialDestroyAll();
        MaterialSetAtlasLoader(nullptr);
        MaterialSetModes(MaterialModes{});
        ReleaseLogs();
        VxLibraryTest::TearDown();
    }
};

TEST_F(HDMaterialTest, StringsParseByTheFieldTable)
{
    struct Case {
        const char *text;
        const char *atlas;
        uint32_t blend;
        int unlit, twoSided;
        int32_t frames, ticks;
        float width, height;
        uint32_t kind;
        float alpha;
    } const cases[] = {
        {"012|a|||0|0|0|0|detail", "atlas012", 1, 0, 0, 0, 0, 0.0f, 0.0f, 64, 0.5f},
        {"012|a|||0|0|0|0|blend", "atlas012", 1, 0, 0, 0, 0, 0.0f, 0.0f, 1, 1.0f},
        {"012|a||t|0|0|0|0|blend", "atlas012", 1, 0, 1, 0, 0, 0.0f, 0.0f, 1, 1.0f},
        {"012|a||t|0|0|0|0|lava", "atlas012", 1, 0, 0, 0, 0, 0.0f, 0.0f, 2, 0.5f},
        {"007|+|u|t|4|2|256|512|lava", "atlas007", 2, 1, 1, 4, 2, 0.25f, 0.5f, 2, 1.0f},
        {"3|-|uu|tt|0|0|0|0|smd", "atlas3", 3, 0, 0, 0, 0, 0.0f, 0.0f, 32, 1.0f},
        {"001|x|U|T|-1|0|1024|0|goo", "atlas001", 0, 0, 0, -1, 0, 1.0f, 0.0f, 4, 1.0f},
        {"000||||0|0|0|0|icla", "atlas000", 0, 0, 0, 0, 0, 0.0f, 0.0f, 8, 1.0f},
        {"000||||0|0|0|0|slph", "atlas000", 0, 0, 0, 0, 0, 0.0f, 0.0f, 16, 1.0f},
        {"000||||0|0|0|0|", "atlas000", 0, 0, 0, 0, 0, 0.0f, 0.0f, 1, 1.0f},
        {"000||||0|0|0|0|Lava", "atlas000", 0, 0, 0, 0, 0, 0.0f, 0.0f, 1, 1.0f},
        {"0a1||||0|0|0|0|lava|more", "atlas0a1", 0, 0, 0, 0, 0, 0.0f, 0.0f, 2, 1.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        HDMaterial m = MaterialParse(c.text);
        EXPECT_EQ(m.name, c.text);
        EXPECT_EQ(m.atlasName, c.atlas);
        EXPECT_EQ(m.blendMode, c.blend);
        EXPECT_EQ(m.unlit, c.unlit);
        EXPECT_EQ(m.twoSided, c.twoSided);
        EXPECT_EQ(m.flipbookFrames, c.frames);
        EXPECT_EQ(m.ticksPerFrame, c.ticks);
        EXPECT_FLOAT_EQ(m.frameWidth, c.width);
        EXPECT_FLOAT_EQ(m.frameHeight, c.height);
        EXPECT_EQ(m.kind, c.kind);
        EXPECT_FLOAT_EQ(m.tint[3], c.alpha);
        EXPECT_FLOAT_EQ(m.tint[0], 1.0f);
    }
    EXPECT_EQ(CountLog("", 2, "RENDER"), 0);
    EXPECT_EQ(BlendModeFromChar('a'), 1u);
    EXPECT_EQ(BlendModeFromChar('+'), 2u);
    EXPECT_EQ(BlendModeFromChar('-'), 3u);
    EXPECT_EQ(BlendModeFromChar('\0'), 0u);
    EXPECT_EQ(MaterialKindFromKeyword("detail"), 64u);
    EXPECT_EQ(MaterialKindFromKeyword("blend"), 1u);
    EXPECT_EQ(MaterialKindFromKeyword(""), 1u);
}

TEST_F(HDMaterialTest, BadNumbersReadAsZeroWithAWarningAndLongStringsStopAt31Bytes)
{
    struct Case {
        const char *text;
        int warnings;
        int32_t frames;
    } const cases[] = {
        {"012", 4, 0},                         /* fields 5-8 missing */
        {"012|||||2|0|0|", 1, 0},              /* field 5 empty */
        {"012||||x4|2|0|0|", 1, 0},            /* not a number */
        {"012||||4x|2|0|0|", 1, 0},            /* trailing text */
        {"012|||| 4|2|0|0|", 1, 0},            /* leading blank */
        {"012||||2147483648|0|0|0|", 1, 0},    /* past 32 bits */
        {"012||||-2147483648|0|0|0|", 0, INT32_MIN},
        {"012||||+7|0|0|0|", 0, 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        CapturedLog().clear();
        HDMaterial m = MaterialParse(c.text);
        EXPECT_EQ(m.flipbookFrames, c.frames);
        EXPECT_EQ(CountLog("is not a number; 0 used", 2, "RENDER"), c.warnings);
    }
    /* 40 bytes: only the first 31 count, as in a sub-mesh record. */
    HDMaterial m = MaterialParse("001||||0|0|0|0|detailxxxxxxxxxxxxxxxxxxxx");
    EXPECT_EQ(m.name.size(), 31u);
    EXPECT_EQ(m.kind, 1u);
}

TEST_F(HDMaterialTest, TheTableHas86RowsInPairsWithTheMorphShaderFiles)
{
    for (int i = 0; i < 66; i += 2) {
        const ShaderProgramDesc &a = ShaderProgramTable[i], &b = ShaderProgramTable[i + 1];
        EXPECT_STREQ(a.vertexShader, b.vertexShader) << i;
        EXPECT_STREQ(a.fragmentShader, b.fragmentShader) << i;
        EXPECT_EQ(a.kindMask, b.kindMask) << i;
        EXPECT_EQ(a.twoSided, 0u) << i;
        EXPECT_EQ(b.twoSided, 1u) << i;
    }
    int morphRows = 0;
    for (int i = 0; i < MATERIAL_PROGRAM_COUNT; i++) {
        const ShaderProgramDesc &r = ShaderProgramTable[i];
        const char *file = MaterialVertexShaderFile(r);
        if (r.morph) {
            morphRows++;
            EXPECT_TRUE(strcmp(file, "morph_gpu.vert") == 0 || strcmp(file, "morph_gpu_hd_obj.vert") == 0) << i;
            EXPECT_EQ(strcmp(file, "morph_gpu_hd_obj.vert") == 0, strcmp(r.vertexShader, "morph_hd_obj.vert") == 0);
        } else {
            EXPECT_STREQ(file, r.vertexShader) << i;
        }
    }
    EXPECT_EQ(morphRows, 24);
    EXPECT_STREQ(ShaderProgramTable[71].fragmentShader, "material_hd_lava_retro.frag");
    EXPECT_STREQ(ShaderProgramTable[85].fragmentShader, "material_orig_smd_retro.frag");
    EXPECT_EQ(ShaderProgramTable[85].textureModeMask, 3u);
}

MaterialModes Modes(uint32_t lighting, uint32_t texture, int32_t style)
{
    MaterialModes m;
    m.lightingMode = lighting;
    m.textureMode = texture;
    m.levelStyle = style;
    return m;
}

TEST_F(HDMaterialTest, SelectionTakesTheFirstRowThatFits)
{
    const HDMaterial plain = MaterialParse("001||||0|0|0|0|");
    const HDMaterial plainTwo = MaterialParse("001|||t|0|0|0|0|");
    const HDMaterial alphaBlend = MaterialParse("001|a|||0|0|0|0|blend");
    const HDMaterial alphaBlendTwo = MaterialParse("001|a||t|0|0|0|0|blend");
    const HDMaterial lava = MaterialParse("001||||0|0|0|0|lava");
    const HDMaterial lavaTwo = MaterialParse("001|||t|0|0|0|0|lava");
    const HDMaterial addTwo = MaterialParse("001|+||t|0|0|0|0|");
    const HDMaterial sub = MaterialParse("001|-|||0|0|0|0|");
    const HDMaterial unlitAlpha = MaterialParse("001|a|u||0|0|0|0|blend");
    const HDMaterial detail = MaterialParse("001||||0|0|0|0|detail");
    const HDMaterial alphaDetail = MaterialParse("012|a|||0|0|0|0|detail");
    const uint32_t MAP = MATERIAL_LAYOUT_MAP, OBJ = MATERIAL_LAYOUT_OBJECT;
    struct Case {
        const char *what;
        const HDMaterial *m;
        uint32_t layout;
        bool morph;
        MaterialModes modes;
        int row;
    } const cases[] = {
        /* Level styles 1 and 11 turn plain into caustics under HD lighting... */
        {"plain map, style 1, HD", &plain, MAP, false, Modes(1, 2, 1), 14},
        {"plain object, style 11, HD", &plainTwo, OBJ, false, Modes(1, 2, 11), 17},
        {"plain object morph, style 1, HD", &plain, OBJ, true, Modes(1, 2, 1), 18},
        {"alpha map, style 1, HD", &alphaBlend, MAP, false, Modes(1, 2, 1), 20},
        {"alpha map two-sided, style 1, HD", &alphaBlendTwo, MAP, false, Modes(1, 2, 1), 21},
        {"alpha map, style 3, HD", &alphaBlend, MAP, false, Modes(1, 2, 3), 32},
        {"alpha map two-sided, no map, HD", &alphaBlendTwo, MAP, false, Modes(1, 0, -1), 33},
        /* ...but the original rows' kind mask 193 takes it. */
        {"plain map, style 1, original", &plain, MAP, false, Modes(0, 2, 1), 6},
        {"plain two-sided, style 1, original", &plainTwo, OBJ, false, Modes(0, 1, 1), 7},
        {"alpha, style 1, original", &alphaBlend, MAP, false, Modes(0, 2, 1), 10},
        {"alpha two-sided, style 11, original", &alphaBlendTwo, OBJ, false, Modes(0, 0, 11), 11},
        {"plain morph, original", &plain, OBJ, true, Modes(0, 2, 3), 8},
        {"plain map, style 3, HD", &plain, MAP, false, Modes(1, 2, 3), 26},
        {"plain object, style 3, HD", &plain, OBJ, false, Modes(1, 2, 3), 28},
        {"plain object morph, HD", &plainTwo, OBJ, true, Modes(1, 2, 3), 31},
        /* Special surfaces: by texture mode; map parts only; one-sided only. */
        {"lava map, HD, Retro Smooth", &lava, MAP, false, Modes(1, 1, 3), 71},
        {"lava map, HD, Retro", &lava, MAP, false, Modes(1, 0, 3), 71},
        {"lava map, HD, Remastered", &lava, MAP, false, Modes(1, 2, 3), 66},
        {"lava object, HD, Retro Smooth", &lava, OBJ, false, Modes(1, 1, 3), 28},
        {"lava two-sided map, HD", &lavaTwo, MAP, false, Modes(1, 1, 3), -1},
        {"lava map, original, Remastered", &lava, MAP, false, Modes(0, 2, 3), 76},
        {"lava map, original, Retro", &lava, MAP, false, Modes(0, 0, 3), 81},
        {"lava object, original", &lava, OBJ, false, Modes(0, 2, 3), -1},
        /* Unlit, additive and subtractive leave the lighting mode aside. */
        {"two-sided additive", &addTwo, OBJ, false, Modes(1, 2, 3), 59},
        {"two-sided additive morph", &addTwo, OBJ, true, Modes(0, 2, 3), 61},
        {"subtractive", &sub, MAP, false, Modes(1, 0, 1), 62},
        {"unlit alpha", &unlitAlpha, MAP, false, Modes(1, 2, 3), 54},
        /* Detail rows exist for Remastered only. */
        {"detail map, HD", &detail, MAP, false, Modes(1, 2, 3), 0},
        {"detail object, original", &detail, OBJ, false, Modes(0, 2, 3), 2},
        {"detail object, HD", &detail, OBJ, false, Modes(1, 2, 3), 4},
        {"detail map, HD, Retro", &detail, MAP, false, Modes(1, 0, 3), 26},
        {"alpha detail, HD", &alphaDetail, OBJ, false, Modes(1, 2, 3), 34},
        {"texture mode past the table", &plain, MAP, false, Modes(1, 40, 3), -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MaterialSelectRow(*c.m, c.layout, c.morph, c.modes), c.row);
    }

    /* Depth: class 3 for opaque, class 4 otherwise; masked for detail; caustics ignored. */
    struct DepthCase {
        const char *what;
        const HDMaterial *m;
        bool morph;
        int row;
    } const depth[] = {
        {"opaque", &plain, false, 40},       {"opaque two-sided", &plainTwo, false, 41},
        {"opaque morph", &plain, true, 42},  {"detail", &detail, false, 38},
        {"alpha", &alphaBlend, false, 46},   {"alpha two-sided morph", &alphaBlendTwo, true, 49},
        {"additive", &addTwo, false, 47},    {"subtractive", &sub, false, 46},
        {"alpha detail", &alphaDetail, false, 44}, {"lava two-sided", &lavaTwo, false, 41},
    };
    for (const DepthCase &c : depth) {
        SCOPED_TRACE(c.what);
        int row = MaterialSelectDepthRow(*c.m, c.morph);
        EXPECT_EQ(row, c.row);
        ASSERT_GE(row, 0);
        EXPECT_EQ(ShaderProgramTable[row].lightingClass, c.m->blendMode == 0 ? 3u : 4u);
    }
}

uint32_t g_atlasLoads = 0;
std::vector<std::string> g_atlasNames;
uint64_t FakeAtlas(const char *name, uint32_t generation)
{
    g_atlasLoads++;
    g_atlasNames.push_back(name);
    return (uint64_t)(100 + atoi(name + 5)) << 32 | generation;
}

SubMeshRecord Record(const char *material)
{
    SubMeshRecord r{};
    strncpy(r.material, material, sizeof r.material - 1);
    return r;
}

TEST_F(HDMaterialTest, MaterialsAreSharedAndEveryUseGetsItsAtlasInItsGeneration)
{
    MaterialSetAtlasLoader(FakeAtlas);
    g_atlasLoads = 0;
    g_atlasNames.clear();
    HDModel model;
    model.parts.resize(2);
    model.parts[0].subMeshes = {Record("004||||0|0|0|0|"), Record("009|a|||0|0|0|0|")};
    model.parts[1].subMeshes = {Record("004||||0|0|0|0|")};
    HDModelParseMaterials(&model, 1);
    ASSERT_EQ(model.parts[0].materials.size(), 2u);
    ASSERT_EQ(model.parts[1].materials.size(), 1u);
    EXPECT_EQ(MaterialCount(), 2u);
    EXPECT_EQ(model.parts[0].materials[0].material, model.parts[1].materials[0].material);
    EXPECT_EQ(model.parts[0].materials[1].material->blendMode, 1u);
    EXPECT_EQ(model.parts[0].materials[0].atlasSlot, 104u);
    EXPECT_EQ(model.parts[0].materials[1].atlasSlot, 109u);
    EXPECT_EQ(model.parts[1].materials[0].atlasGeneration, 1u);
    EXPECT_EQ(g_atlasNames, (std::vector<std::string>{"atlas004", "atlas009", "atlas004"}));

    /* Parsing again (another generation) keeps the records and asks for the atlases anew. */
    HDMaterial *shared = model.parts[0].materials[0].material;
    HDModelParseMaterials(&model, 0);
    EXPECT_EQ(model.parts[0].materials.size(), 2u);
    EXPECT_EQ(model.parts[0].materials[0].material, shared);
    EXPECT_EQ(model.parts[0].materials[0].atlasGeneration, 0u);
    EXPECT_EQ(g_atlasLoads, 6u);
    EXPECT_EQ(MaterialCount(), 2u);

    /* Registering a name replaces the record under it. */
    HDMaterial *shadow = new HDMaterial(MaterialParse("shadow|-|||0|0|0|0|"));
    shadow->tint[0] = 0.6f;
    MaterialRegister("shadow", shadow);
    EXPECT_EQ(MaterialGet("shadow"), shadow);
    HDMaterial *again = new HDMaterial(*shadow);
    MaterialRegister("shadow", again);
    EXPECT_EQ(MaterialGet("shadow"), again);
    EXPECT_EQ(MaterialCount(), 3u);

    /* Selection on a part without references, or past them, is null. */
    HDModelPart empty;
    EXPECT_EQ(empty.SelectPipeline(0, MATERIAL_LAYOUT_MAP), nullptr);
    EXPECT_EQ(model.parts[1].SelectDepthPipeline(5), nullptr);
}

} // namespace
