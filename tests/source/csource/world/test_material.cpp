/*
 * Materials, textures and blend tables found on demand: the sample game's materials
 * through the find hooks (scripts, a material file, the general archive after the
 * style's, a missing texture shown magenta, alpha conversions, the shadows), the first
 * level's faces through the game folder's archives, the archive order by style and
 * cut-scene, names that load nothing, corrupt twins of every file kind refused with
 * their errors and everything they opened closed, the conversion rules, and the unload
 * at level stop.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "source/csource/app/gamestate.h"
#include "formats/levelmap.h"
#include "formats/modelset.h"
#include "source/csource/app/platformlayer.h"
#include "source/csource/app/wadfile.h"
#include "tests/source/csource/world/material_test_support.h"
#include "vorlex/core/fw/vxdatafile.h"
#include "source/csource/app/worldwiring.h"

namespace {

using namespace mattest;

/* The flags the quality options give a material of base flags at their start-up
 * settings (lighting complexity 3, map and mip interpolation on) when it keeps its
 * lighting: the base with both interpolation flags. */
vx_uint32 WithInterpolation(vx_uint32 base)
{
    return base | VX_MATF_MAP_INTERPOLATION | VX_MATF_MIP_INTERPOLATION;
}

vx_uint32 Pixel(vx_pixelmap *pm, int x, int y)
{
    return VxPixelmapPixelQuery(pm, x, y);
}

/* ---- The sample materials ---- */

TEST_F(MaterialTest, ScriptFromTheStyleArchiveWithItsTexture)
{
    MaterialSample("material/desert/sand01.scr");
    vx_material *m = VxMaterialFind("sand01");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(Wad().selections, (std::vector<int>{3, 27})) << "desert archive, then the texture archive";
    EXPECT_EQ(VxMaterialFind("SAND01"), m) << "registered: found again without loading";
    EXPECT_EQ(Wad().selections.size(), 2u);

    EXPECT_STREQ(m->identifier, "sand01");
    ASSERT_NE(m->colour_map, nullptr);
    EXPECT_STREQ(m->colour_map->identifier, "sand01");
    EXPECT_EQ(m->colour_map->type, VX_PMT_RGB_565);
    EXPECT_EQ(m->colour_map->width, 8);
    EXPECT_EQ(m->colour_map->flags & MATERIAL_PMF_FRESH, 0) << "given to a material";
    EXPECT_EQ(VxMapFind("sand01"), m->colour_map);
    EXPECT_EQ(m->ka, 1.0f);
    EXPECT_EQ(m->kd, 1.0f);
    EXPECT_EQ(m->ks, 0.0f);
    EXPECT_EQ(m->colour, 0xFFFFFFu);
    vx_uint32 flags = VX_MATF_LIGHT | VX_MATF_SMOOTH | VX_MATF_PERSPECTIVE | VX_MATF_MAP_INTERPOLATION;
    EXPECT_EQ(m->flags, WithInterpolation(flags));
    ASSERT_NE(m->user, nullptr);
    EXPECT_EQ(User(m)->flags, flags);
    EXPECT_EQ(User(m)->game, 0u);
    EXPECT_EQ(TexAnimCount, 0);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(MaterialTest, MaterialFileWithAMissingTextureIsMagenta)
{
    MaterialSample("material/desert/sand02.mat");
    int pixelmaps = PixelmapCount();
    vx_material *m = VxMaterialFind("sand02");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(Wad().selections, (std::vector<int>{3, 3, 27})) << "no script, then the material file";
    EXPECT_EQ(m->colour, 0xFF00FFu);
    EXPECT_EQ(m->colour_map, nullptr);
    EXPECT_EQ(m->ka, 1.0f) << "the file's 0.2 replaced";
    EXPECT_EQ(m->kd, 1.0f);
    EXPECT_EQ(VxMapCount("sand02"), 0u) << "the dummy is never registered";
    vx_pixelmap *dummy = MATERIAL_DummyMap();
    ASSERT_NE(dummy, nullptr);
    EXPECT_STREQ(dummy->identifier, "dummy");
    EXPECT_EQ(dummy->type, VX_PMT_INDEX_8);
    EXPECT_EQ(dummy->width, 1);
    EXPECT_EQ(PixelmapCount(), pixelmaps + 1) << "only the dummy was made";
    EXPECT_EQ(VxMapFind("nothing_here"), dummy) << "one dummy for every missing texture";
    EXPECT_TRUE(Errors().empty()) << "a missing texture is not an error";
}

TEST_F(MaterialTest, StainedBlendTableConvertsTheTexture)
{
    MaterialSample("material/desert/brick02.scr");
    vx_material *m = VxMaterialFind("brick02");
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->colour_map, nullptr);
    ASSERT_NE(m->index_blend, nullptr);
    EXPECT_STREQ(m->index_blend->identifier, "transstained");
    EXPECT_EQ(m->colour_map->type, VX_PMT_RGBA_8888);
    EXPECT_STREQ(m->colour_map->identifier, "brick02");
    EXPECT_EQ(VxMapFind("brick02"), m->colour_map) << "the converted map took the name's place";
    EXPECT_EQ(VxMapCount("brick02"), 1u);
    EXPECT_EQ(Pixel(m->colour_map, 0, 0), 0xFF000010u) << "black mortar: solid dark blue";
    vx_uint32 brick = Pixel(m->colour_map, 1, 0);
    EXPECT_EQ(brick >> 24, 127u) << "bricks half see-through";
    EXPECT_EQ((brick >> 16) & 0xFF, 255u) << "red doubled and limited";
    EXPECT_EQ(User(m)->game, (vx_uint32)MATERIAL_GAME_BLENDED);
    EXPECT_EQ(User(m)->gameCreated, (vx_uint32)MATERIAL_GAME_BLENDED);
    EXPECT_EQ(m->flags & VX_MATF_LIGHT, 0u);
    EXPECT_NE(m->flags & VX_MATF_TWO_SIDED, 0u);
    EXPECT_EQ(m->flags & VX_MATF_COLOUR_KEY_OFF, 0u) << "only the subtractive table sets it";
    EXPECT_EQ(WithInterpolation(User(m)->flags), m->flags);
}

TEST_F(MaterialTest, GeneralArchiveAfterTheStyleAndAnAnimatedTexture)
{
    MaterialSample("material/gate01.scr");
    vx_material *m = VxMaterialFind("gate01");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(Wad().selections, (std::vector<int>{3, 3, 1, 27, 27, 27, 27, 27}))
        << "desert (script, file), general, its texture and four frames";
    ASSERT_NE(m->colour_map, nullptr);
    EXPECT_STREQ(m->colour_map->identifier, "LAVADOOR");
    ASSERT_EQ(TexAnimCount, 1);
    const TexAnim &anim = TexAnims[0];
    EXPECT_EQ(anim.material, m);
    EXPECT_EQ(anim.frameCount, 4);
    EXPECT_EQ(anim.delayReload, 5);
    const char *names[] = {"lvdoor0", "lvdoor1", "lvdoor2", "lvdoor3"};
    for (int i = 0; i < 4; i++) {
        ASSERT_NE(anim.frames[i], nullptr) << i;
        EXPECT_STREQ(anim.frames[i]->identifier, names[i]);
    }
    vx_pixelmap *first = m->colour_map;
    TEXANIM_Update(GAME_TICK_SECONDS);
    EXPECT_EQ(m->colour_map, anim.frames[1]) << "the first update already steps";
    for (int tick = 0; tick < 4; tick++)
        TEXANIM_Update(GAME_TICK_SECONDS);
    EXPECT_EQ(m->colour_map, anim.frames[1]) << "a frame stays five ticks";
    TEXANIM_Update(GAME_TICK_SECONDS);
    EXPECT_EQ(m->colour_map, anim.frames[2]);
    EXPECT_NE(first, anim.frames[2]);
}

TEST_F(MaterialTest, ShadowsModelAndSubtractiveTextures)
{
    MaterialSample("material/CIRCLE_BLACK.scr");
    MATERIAL_InitHooks();
    vx_model *shadow = VxModelFind("shadowModel");
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->flags & VX_MODF_UPDATEABLE, VX_MODF_UPDATEABLE);
    ASSERT_EQ(shadow->nvertices, 4);
    ASSERT_EQ(shadow->nfaces, 2);
    EXPECT_EQ(shadow->vertices[1].p.z, 1.0f);
    EXPECT_EQ(shadow->vertices[1].map.y, 0.99999988f);
    EXPECT_EQ(shadow->vertices[3].map.y, 1.1920929e-07f);
    EXPECT_EQ(shadow->faces[1].vertices[0], 2);
    EXPECT_EQ(shadow->faces[1].flags, 0x20);

    vx_material *circle = MATERIAL_ShadowCircle(), *square = MATERIAL_ShadowSquare();
    ASSERT_NE(circle, nullptr);
    ASSERT_NE(square, nullptr);
    EXPECT_STREQ(circle->identifier, "CIRCLE_BLACK");
    EXPECT_STREQ(square->identifier, "SQUARE_BLACK");
    for (vx_material *m : {circle, square}) {
        ASSERT_NE(m->colour_map, nullptr);
        EXPECT_EQ(m->colour_map->type, VX_PMT_RGBA_8888);
        EXPECT_NE(m->flags & VX_MATF_COLOUR_KEY_OFF, 0u);
        EXPECT_EQ(m->flags & VX_MATF_LIGHT, 0u);
        EXPECT_EQ(Pixel(m->colour_map, 3, 3), 0xFF000000u) << "white: full shadow";
        EXPECT_EQ(Pixel(m->colour_map, 0, 0) & 0x00FFFFFF, 0u) << "black everywhere";
    }
    EXPECT_EQ(Pixel(circle->colour_map, 0, 0), 0u) << "outside the circle: no shadow";
    EXPECT_EQ(VxModelCount("shadowModel"), 1u);
    MATERIAL_InitHooks();
    EXPECT_EQ(VxModelCount("shadowModel"), 1u) << "built once";
}

/* ---- Where materials are looked for ---- */

TEST_F(MaterialTest, ArchivesByStyleAndCutscene)
{
    Own(1, "general");
    Own(3, "desert");
    Own(27, "textures");
    struct Case {
        int style, cutscene;
        std::vector<int> wads;
    } cases[] = {
        {0, 0, {2, 1}},   {3, 0, {3, 1}},   {15, 0, {23, 1}}, {16, 0, {1}},    {17, 0, {10, 1}},
        {22, 0, {1}},     {23, 0, {1}},     {24, 0, {8, 1}},  {25, 0, {1}},    {-1, 0, {1}},
        {3, 2, {25, 3, 1}}, {16, 1, {24, 1}}, {3, 4, {3, 1}},
    };
    int n = 0;
    for (const Case &c : cases) {
        CurrentStyle = c.style;
        MATERIAL_SetCutsceneSet(c.cutscene);
        Wad().selections.clear();
        std::string name = "nowhere" + std::to_string(n++);
        vx_material *m = VxMaterialFind(name.c_str());
        ASSERT_NE(m, nullptr);
        std::vector<int> expected;
        for (int w : c.wads) {
            expected.push_back(w); /* the script */
            expected.push_back(w); /* the material file */
        }
        expected.push_back(27); /* the texture of a default material */
        EXPECT_EQ(Wad().selections, expected) << "style " << c.style << ", cut-scene " << c.cutscene;
        EXPECT_EQ(m->flags, WithInterpolation(0)) << "a default material: a zeroed base";
    }
    MATERIAL_SetCutsceneSet(0);
}

TEST_F(MaterialTest, NamesThatAreNotPlainLoadNoMaterialFile)
{
    for (const char *name : {"a.b", "with space", "(NON MAP)WATER", "../sand01", "", "a*"})
        EXPECT_EQ(MATERIAL_IsPlainName(name), 0) << name;
    for (const char *name : {"sand01", "A-b_9", "x"})
        EXPECT_EQ(MATERIAL_IsPlainName(name), 1) << name;
    EXPECT_EQ(MATERIAL_IsPlainName(nullptr), 0);

    for (const char *name : {"sand01.scr", "with space", "(NON MAP)WATER"}) {
        Wad().selections.clear();
        vx_material *m = VxMaterialFind(name);
        ASSERT_NE(m, nullptr) << name;
        EXPECT_STREQ(m->identifier, name);
        EXPECT_EQ(Wad().selections, (std::vector<int>{27})) << name << ": only its texture is looked for";
        EXPECT_EQ(m->colour_map, MATERIAL_DummyMap());
        EXPECT_EQ(m->flags, WithInterpolation(0)) << "a default material: a zeroed base";
        EXPECT_EQ(m->map_transform.m[0][0], 1.0f);
        EXPECT_EQ(m->map_transform.m[1][1], 1.0f);
        EXPECT_EQ(m->map_transform.m[2][0], 0.0f);
        ASSERT_NE(m->user, nullptr);
        EXPECT_EQ(User(m)->flags, 0u);
    }
    /* A texture name that would step out of the archive's folder opens nothing. */
    Wad().selections.clear();
    EXPECT_EQ(VxMapFind("../textures/sand01"), MATERIAL_DummyMap());
    EXPECT_TRUE(Wad().selections.empty());
    EXPECT_EQ(MATERIAL_FindHook(nullptr), nullptr);
    EXPECT_EQ(MATERIAL_FindPixelmapHook(nullptr), nullptr);
    EXPECT_EQ(MATERIAL_LoadFile(-1, "sand01"), nullptr);
    EXPECT_EQ(MATERIAL_LoadFile(3, std::string(300, 'a').c_str()), nullptr);
    EXPECT_EQ(Errors().size(), 1u) << "the over-long name";
}

TEST_F(MaterialTest, DefaultMaterialTakesTheTextureOfItsName)
{
    vx_material *m = VxMaterialFind("LAVADOOR");
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->colour_map, nullptr);
    EXPECT_STREQ(m->colour_map->identifier, "LAVADOOR");
    EXPECT_EQ(m->colour_map->type, VX_PMT_RGB_565);
    EXPECT_EQ(TexAnimCount, 1) << "its texture animates";
    EXPECT_EQ(m->colour, 0xFFFFFFu);
}

/* ---- Corrupt twins ---- */

/* Patches big-endian 16- and 32-bit values into a copy of bytes. */
std::string Patch16(std::string b, size_t at, unsigned v)
{
    b[at] = (char)(v >> 8);
    b[at + 1] = (char)v;
    return b;
}

std::string Patch32(std::string b, size_t at, unsigned v)
{
    return Patch16(Patch16(b, at, v >> 16), at + 2, v & 0xFFFF);
}

struct Twin {
    const char *what;
    std::string bytes;
    const char *error; /* part of the logged line */
};

/* The library's failure handler stays the test's own after every load. */
void ExpectHandlerRestored()
{
    vx_diaghandler *now = VxDiagHandlerSet(nullptr);
    VxDiagHandlerSet(now);
    EXPECT_STRNE(now->identifier, "material loader");
}

TEST_F(MaterialTest, CorruptTexturesAreRefusedAndShownAsTheDummy)
{
    std::string good = ReadBytes(MaterialSample("textures/sand01.pix"));
    ASSERT_EQ(good.size(), 0xC4u) << "the layout the patches below expect";
    ASSERT_EQ(good[0x13], 0x3D) << "PIXELMAP chunk";
    ASSERT_EQ(good[0x2F], 0x21) << "PIXELS chunk";
    std::vector<Twin> twins = {
        {"truncated", good.substr(0, 0x50), "runs past the end"},
        {"width", Patch16(good, 0x1C, 16), "does not fit pixelmap"},
        {"count", Patch32(good, 0x34, 0x4000), "runs past the end"},
        {"type", std::string(good).replace(0x18, 1, 1, (char)0x40), ""},
        {"pixels cut off", good.substr(0, 0x2C), "holds no whole pixelmap"},
        {"not a data file", "P3 8 8 255\n", "holds no pixelmap"},
    };
    std::string textures = Own(27, "textures");
    int pixelmaps = -1;
    for (const Twin &t : twins) {
        SCOPED_TRACE(t.what);
        CapturedLog().clear();
        WriteBytes(textures + "/broken.pix", t.bytes);
        if (pixelmaps < 0) {
            MATERIAL_DummyMap();
            pixelmaps = PixelmapCount();
        }
        EXPECT_EQ(VxMapFind("broken"), MATERIAL_DummyMap());
        std::vector<std::string> errors = Errors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("broken.pix"), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(t.error), std::string::npos) << errors[0];
        EXPECT_EQ(OpenCount(VX_MEMORY_FILE), 0) << "every file closed";
        EXPECT_EQ(OpenCount(VX_MEMORY_DATAFILE), 0);
        EXPECT_EQ(DfTopType(), 0) << "the data-file object stack is empty again";
        EXPECT_EQ(PixelmapCount(), pixelmaps) << "the half-read pixelmap freed";
        ExpectHandlerRestored();
    }
    /* The game goes on: the good file loads, and a material naming the broken one is
     * magenta. */
    WriteBytes(textures + "/sand01.pix", good);
    vx_pixelmap *ok = VxMapFind("sand01");
    ASSERT_NE(ok, MATERIAL_DummyMap());
    EXPECT_EQ(ok->width, 8);
    std::string desert = Own(3, "desert");
    WriteBytes(desert + "/wall.scr", "material = [ colour_map = \"broken\"; ];\n");
    vx_material *m = VxMaterialFind("wall");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->colour, 0xFF00FFu);
    EXPECT_EQ(m->colour_map, nullptr);
}

TEST_F(MaterialTest, CorruptScriptsAreRefusedAndTheNextPlaceTried)
{
    std::string desert = Own(3, "desert");
    std::string general = Own(1, "general");
    Wad().overrides[27] = MaterialsDir() + "/textures";
    std::vector<Twin> twins = {
        {"colour too short", "material = [\n  colour = [255, 255];\n];\n", "sand01.scr:2"},
        {"unknown flag", "material = [\n  flags = [light, sparkle];\n];\n", "Unknown material flag"},
        {"open string", "material = [\n  colour_map = \"sand01;\n];\n", "sand01.scr"},
        {"bad depth test", "material = [\n  depth_test = sideways;\n];\n", "Unknown depth test mode"},
        {"empty", "", "holds no material"},
    };
    int n = 0;
    for (const Twin &t : twins) {
        SCOPED_TRACE(t.what);
        CapturedLog().clear();
        WriteBytes(desert + "/sand01.scr", t.bytes);
        /* The general archive holds a good one under the same name. */
        WriteBytes(general + "/sand01.scr", "material = [ colour = [1, 2, 3]; colour_map = \"sand01\"; ];\n");
        vx_material *m = VxMaterialFind("sand01");
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->colour, 0x010203u) << "the general archive's";
        ASSERT_NE(m->colour_map, nullptr);
        EXPECT_STREQ(m->colour_map->identifier, "sand01");
        std::vector<std::string> errors = Errors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("sand01.scr"), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(t.error), std::string::npos) << errors[0];
        EXPECT_EQ(OpenCount(VX_MEMORY_FILE), 0);
        EXPECT_EQ(OpenCount(VX_MEMORY_LEXER), 0) << "the lexer freed";
        EXPECT_EQ(VxMaterialCount(nullptr), 1u) << "the half-read material freed, not registered";
        ExpectHandlerRestored();
        VxMaterialRemove(m);
        VxMaterialFree(m);
        n++;
    }
    /* Nowhere good: a default material of that name. */
    CapturedLog().clear();
    WriteBytes(general + "/sand01.scr", "material = [ colour = [1]; ];\n");
    vx_material *m = VxMaterialFind("sand01");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->flags, WithInterpolation(0)) << "a default material: a zeroed base";
    EXPECT_EQ(Errors().size(), 2u);
}

TEST_F(MaterialTest, CorruptMaterialFilesAreRefused)
{
    std::string good = ReadBytes(MaterialSample("material/desert/sand02.mat"));
    ASSERT_EQ(good[0x13], 0x3E) << "MATERIAL chunk";
    std::vector<Twin> twins = {
        {"truncated", good.substr(0, 0x40), "runs past the end"},
        {"chunk length", Patch32(good, 0x14, 0x7FFFFFF0), "runs past the end"},
        {"reference length", Patch32(good, 0x66, 0x400), "runs past the end"},
    };
    std::string desert = Own(3, "desert");
    for (const Twin &t : twins) {
        SCOPED_TRACE(t.what);
        CapturedLog().clear();
        WriteBytes(desert + "/sand02.mat", t.bytes);
        vx_material *m = VxMaterialFind("sand02");
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->flags, WithInterpolation(0)) << "a default material: a zeroed base";
        std::vector<std::string> errors = Errors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("sand02.mat"), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(t.error), std::string::npos) << errors[0];
        EXPECT_EQ(OpenCount(VX_MEMORY_FILE), 0);
        EXPECT_EQ(OpenCount(VX_MEMORY_DATAFILE), 0);
        EXPECT_EQ(DfTopType(), 0);
        EXPECT_EQ(VxMaterialCount(nullptr), 1u);
        ExpectHandlerRestored();
        VxMaterialRemove(m);
        VxMaterialFree(m);
    }
    WriteBytes(desert + "/sand02.mat", good);
    vx_material *m = VxMaterialFind("sand02");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->colour, 0xFF00FFu) << "the good file again";
}

/* ---- Conversions ---- */

TEST_F(MaterialTest, PixelExpansions)
{
    struct {
        vx_uint32 pixel, rgb565, rgb555;
    } cases[] = {
        {0x0000, 0x000000, 0x000000}, {0xFFFF, 0xFFFFFF, 0xFFFFFF}, {0x001F, 0x0000FF, 0x0000FF},
        {0xF800, 0xFF0000, 0xF70000}, {0x07E0, 0x00FF00, 0x08FF00}, {0x7C00, 0x7B8200, 0xFF0000},
    };
    for (auto &c : cases) {
        EXPECT_EQ(PIXEL_Expand565(c.pixel), c.rgb565) << std::hex << c.pixel;
        EXPECT_EQ(PIXEL_Expand555(c.pixel), c.rgb555) << std::hex << c.pixel;
    }
    EXPECT_EQ(PIXEL_Zero(0x1234), 0u);
    EXPECT_EQ(PIXEL_Same(0x1234), 0x1234u);
}

TEST_F(MaterialTest, ConversionRules)
{
    struct {
        vx_uint32 rgb;
        int kind;
        float factor;
        vx_uint32 argb;
    } cases[] = {
        {0xFFFFFF, MATERIAL_CONVERT_SUB, 1.0f, 0xFF000000},
        {0x0000FF, MATERIAL_CONVERT_SUB, 1.0f, 0x12000000},      /* m = 18.3855 */
        {0xFF0000, MATERIAL_CONVERT_ADD, 1.0f, 0x36FF0000},      /* m = 54.1875, t = 255 / m */
        {0x080400, MATERIAL_CONVERT_ADD, 1.0f, 0x04FFDF00},      /* colours past 255 limited */
        {0x6496C8, MATERIAL_CONVERT_ADD, 1.0f, 0x8EB2FFFF},
        {0x0000FF, MATERIAL_CONVERT_ADD, 2.0f, 0x440000FF},      /* m = sqrt(m) sqrt(255) = 68.47 */
        {0x080400, MATERIAL_CONVERT_ADD, 2.0f, 0x223B1D00},
        {0x0000FF, MATERIAL_CONVERT_ADD, 3.0f, 0x6A0000FF},      /* m = 106.13 */
        {0xFFFFFF, MATERIAL_CONVERT_ADD, 3.0f, 0xFEFFFFFF},
        {0x000000, MATERIAL_CONVERT_ADD, 1.0f, 0x00000000},      /* t = 0 for m = 0 */
        {0x000000, MATERIAL_CONVERT_STAINED, 1.0f, 0xFF000010},
        {0x010000, MATERIAL_CONVERT_STAINED, 1.0f, 0xFF000010},  /* m = 0.2125 is still dark */
        {0x000300, MATERIAL_CONVERT_STAINED, 1.0f, 0x7F000600},  /* m = 2.1462 */
        {0x6496C8, MATERIAL_CONVERT_STAINED, 1.0f, 0x7FC8FFFF},
        {0x6496C8, 0, 1.0f, 0xFF6496C8},
        {0x6496C8, 7, 1.0f, 0xFF6496C8},
        {0xFFFFFF, MATERIAL_CONVERT_ADD, 0.0f, 0x00000000},      /* a zero factor: nothing, safely */
    };
    for (auto &c : cases)
        EXPECT_EQ(MATERIAL_ConvertPixel(c.rgb, c.kind, c.factor), c.argb)
            << std::hex << c.rgb << " kind " << c.kind << " factor " << c.factor;
}

TEST_F(MaterialTest, ConvertTransparentReplacesTheRegisteredMap)
{
    vx_pixelmap *old565 = VxMapAdd(Map16("glow", VX_PMT_RGB_565, 2, 2, {0xFFFF, 0x001F, 0xF800, 0x0000}));
    int pixelmaps = PixelmapCount();
    vx_pixelmap *out = MATERIAL_ConvertTransparent(old565, MATERIAL_CONVERT_SUB, 1.0f);
    ASSERT_NE(out, old565);
    EXPECT_EQ(out->type, VX_PMT_RGBA_8888);
    EXPECT_EQ(out->width, 2);
    EXPECT_STREQ(out->identifier, "glow");
    EXPECT_EQ(VxMapFind("glow"), out);
    EXPECT_EQ(VxMapCount(nullptr), 1u);
    EXPECT_EQ(PixelmapCount(), pixelmaps) << "the old map freed";
    EXPECT_EQ(Pixel(out, 0, 0), 0xFF000000u);
    EXPECT_EQ(Pixel(out, 1, 0), 0x12000000u);
    EXPECT_EQ(Pixel(out, 0, 1), 0x36000000u);
    EXPECT_EQ(Pixel(out, 1, 1), 0x00000000u);
    EXPECT_EQ(MATERIAL_ConvertTransparent(out, MATERIAL_CONVERT_SUB, 1.0f), out) << "32-bit maps stay";

    vx_pixelmap *old555 = VxMapAdd(Map16("glow555", VX_PMT_RGB_555, 1, 1, {0x7C00}));
    vx_pixelmap *red = MATERIAL_ConvertTransparent(old555, MATERIAL_CONVERT_ADD, 1.0f);
    EXPECT_EQ(Pixel(red, 0, 0), 0x36FF0000u);

    vx_pixelmap *index = VxMapAdd(VxPixelmapAllocate(VX_PMT_INDEX_8, 2, 2, NULL, 0));
    EXPECT_EQ(MATERIAL_ConvertTransparent(index, MATERIAL_CONVERT_ADD, 1.0f), index);
    EXPECT_EQ(MATERIAL_ConvertTransparent(nullptr, MATERIAL_CONVERT_ADD, 1.0f), nullptr);
}

TEST_F(MaterialTest, ConvertingAMapStillShownKeepsItAside)
{
    /* An opaque material and a blended one share a 16-bit texture: the opaque one goes
     * on showing the pixels it had. */
    std::string desert = Own(3, "desert");
    std::string textures = Own(27, "textures");
    WriteBytes(textures + "/shared.pix", ReadBytes(MaterialSample("textures/sand01.pix")));
    WriteBytes(desert + "/plain.scr", "material = [ colour_map = \"shared\"; ];\n");
    WriteBytes(desert + "/glass.scr", "material = [ colour_map = \"shared\"; index_blend = \"transadd\"; ];\n");
    vx_material *plain = VxMaterialFind("plain");
    vx_material *glass = VxMaterialFind("glass");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(glass, nullptr);
    EXPECT_EQ(plain->colour_map->type, VX_PMT_RGB_565);
    EXPECT_EQ(glass->colour_map->type, VX_PMT_RGBA_8888);
    EXPECT_NE(plain->colour_map, glass->colour_map);
    EXPECT_EQ(VxMapFind("shared"), glass->colour_map);
    EXPECT_EQ(MATERIAL_KeptAsideCount(), 1);
    EXPECT_EQ(Pixel(plain->colour_map, 0, 0), 0xD590u) << "still readable";
    MATERIAL_DummyMap(); /* the shadows looked up again are magenta here */
    int pixelmaps = PixelmapCount();
    MATERIAL_UnloadAll();
    EXPECT_EQ(MATERIAL_KeptAsideCount(), 0);
    EXPECT_EQ(PixelmapCount(), pixelmaps - 2) << "the converted map and the one kept aside";
}

TEST_F(MaterialTest, BlendTablesOnMaterials)
{
    std::string desert = Own(3, "desert");
    std::string textures = Own(27, "textures");
    WriteBytes(textures + "/glow.pix", ReadBytes(MaterialSample("textures/sand01.pix")));
    vx_uint32 first565 = 0xD590; /* pixel (0, 0) of sand01 */
    struct {
        const char *name, *script;
        vx_uint32 pixel; /* of the texture (0, 0), or the colour when untextured */
        vx_uint8 opacity;
        vx_uint16 blend;
    } cases[] = {
        {"bright", "colour_map = \"glow\"; index_blend = \"TransBright\";",
         MATERIAL_ConvertPixel(PIXEL_Expand565(first565), 1, 2.0f), 255, 0},
        {"plainglow", "colour_map = \"glow\"; index_blend = \"transparent\";", first565, 255, 0},
        {"seethrough", "colour_map = \"glow\"; opacity = 128; index_blend = \"transadd\";", first565, 128, 0},
        {"LAVFALL2", "colour_map = \"glow\"; index_blend = \"transparent\";", first565, 192, 3},
        {"lavfall9", "colour_map = \"glow\"; index_blend = \"transparent\";", first565, 255, 0},
        {"flat", "colour = [255, 0, 0]; index_blend = \"transadd\";", 0xFF0000, 54, 0},
        {"flatsub", "colour = [0, 0, 255]; index_blend = \"transsub\";", 0x000000, 18, 0},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = desert + "/" + c.name + ".scr";
        WriteBytes(file, std::string("material = [ flags = [light, force_back, quad_mapping]; ") + c.script + " ];\n");
        vx_material *m = VxMaterialFind(c.name);
        ASSERT_NE(m, nullptr);
        if (m->colour_map)
            EXPECT_EQ(Pixel(m->colour_map, 0, 0), c.pixel);
        else
            EXPECT_EQ(m->colour, c.pixel);
        EXPECT_EQ(m->opacity, c.opacity);
        EXPECT_EQ((m->mode & VX_MATM_BLEND_MASK) >> VX_MATM_BLEND_SHIFT, c.blend);
        bool blended = c.opacity != 128;
        EXPECT_EQ(User(m)->game, blended ? (vx_uint32)MATERIAL_GAME_BLENDED : 0u);
        EXPECT_EQ((m->flags & VX_MATF_LIGHT) != 0, !blended);
        EXPECT_NE(m->flags & VX_MATF_INHIBIT_DEPTH_WRITE, 0u) << "force_back";
        EXPECT_EQ(m->flags & VX_MATF_QUAD_MAPPING, 0u);
        EXPECT_NE(m->flags & VX_MATF_SMOOTH, 0u);
        EXPECT_EQ(WithInterpolation(User(m)->flags), m->flags);
        /* Each case loads the texture afresh. */
        VxMaterialRemove(m);
        VxMaterialFree(m);
        vx_pixelmap *pm;
        while (VxMapFindMany("glow", &pm, 1) == 1) {
            VxMapRemove(pm);
            VxPixelmapFree(pm);
        }
    }
}

TEST_F(MaterialTest, OtherConversions)
{
    vx_material *m = VxMaterialAllocate("flat");
    m->colour = 0x0000FF;
    MATERIAL_ConvertColour(m, MATERIAL_CONVERT_ADD, 2.0f);
    EXPECT_EQ(m->colour, 0x0000FFu);
    EXPECT_EQ(m->opacity, 0x44);

    vx_pixelmap *keyed = VxMapAdd(Map16("keyed", VX_PMT_RGB_565, 2, 1, {0xF81F, 0x07E0}));
    vx_pixelmap *out = MATERIAL_ConvertColourKey(keyed, 0xF81F);
    ASSERT_NE(out, keyed);
    EXPECT_EQ(out->type, VX_PMT_RGBA_8888);
    EXPECT_STREQ(out->identifier, "keyed");
    EXPECT_EQ(Pixel(out, 0, 0), 0x00FF00FFu);
    EXPECT_EQ(Pixel(out, 1, 0), 0xFF00FF00u);
    EXPECT_EQ(VxMapFind("keyed"), out) << "the registry points at the new map";
    EXPECT_EQ(VxMapCount(nullptr), 1u);

    vx_pixelmap *p555 = Map16("p555", VX_PMT_RGB_555, 3, 1, {0x7C00, 0x03E0, 0x0210});
    EXPECT_EQ(MATERIAL_ConvertRGB555To565(p555), p555);
    EXPECT_EQ(p555->type, VX_PMT_RGB_565);
    EXPECT_EQ(Pixel(p555, 0, 0), 0xF800u);
    EXPECT_EQ(Pixel(p555, 1, 0), 0x07E0u);
    EXPECT_EQ(Pixel(p555, 2, 0), 0x0430u) << "green 16 of 31 becomes 33 of 63";
    EXPECT_EQ(MATERIAL_ConvertRGB555To565(p555), p555) << "565 as it is";
    vx_pixelmap *rgba = VxPixelmapAllocate(VX_PMT_RGBA_8888, 1, 1, NULL, 0);
    EXPECT_EQ(MATERIAL_ConvertRGB555To565(rgba), nullptr);
}

/* ---- Level stop ---- */

TEST_F(MaterialTest, UnloadAllKeepsTheBlendTablesAndFindsTheShadowsAgain)
{
    MATERIAL_InitHooks();
    ASSERT_NE(VxMaterialFind("gate01"), nullptr);
    ASSERT_NE(VxMaterialFind("brick02"), nullptr);
    EXPECT_EQ(TexAnimCount, 1);
    EXPECT_GT(VxMapCount(nullptr), 5u);
    vx_material *circle = MATERIAL_ShadowCircle();
    MATERIAL_UnloadAll();
    EXPECT_EQ(TexAnimCount, 0) << "no animation left pointing at a freed material";
    EXPECT_EQ(VxTableCount(nullptr), 5u);
    for (const char *name : {"transparent", "transadd", "transsub", "transstained", "transbright"})
        EXPECT_NE(VxTableFind(name), nullptr) << name;
    EXPECT_EQ(VxMaterialCount(nullptr), 2u) << "only the two shadows, loaded again";
    EXPECT_NE(MATERIAL_ShadowCircle(), nullptr);
    EXPECT_STREQ(MATERIAL_ShadowCircle()->identifier, "CIRCLE_BLACK");
    (void)circle;
    EXPECT_EQ(VxMapCount(nullptr), 2u) << "the shadows' textures";
    EXPECT_NE(MATERIAL_DummyMap(), nullptr);
    MATERIAL_RegisterBlendTables();
    EXPECT_EQ(VxTableCount(nullptr), 5u) << "tables that exist are not made again";
}

/* ---- Kept from one level to the next ---- */

/* The serial of each context's archive, as the platform's wiring gives it. */
vx_uint32 g_serials[36];

class MaterialKeptTest : public MaterialTest {
protected:
    void SetUp() override
    {
        MaterialTest::SetUp();
        for (vx_uint32 &serial : g_serials)
            serial = 7;
        WorldServices s = *WORLD_GetServices();
        s.wadSerial = [](int context) -> vx_uint32 { return context >= 0 && context < 36 ? g_serials[context] : 0; };
        WORLD_SetServices(&s);
        /* The shadows are looked up at every unload: found once, before what is watched. */
        MATERIAL_UnloadAll();
    }

    template <typename T> static vx_uint32 collectName(T *item, void *arg)
    {
        ((std::vector<std::string> *)arg)->push_back(item->identifier ? item->identifier : "(none)");
        return 0;
    }
    /* The material of name as a person looking at it (and at the registries) sees it:
     * its fields, user block, texture with every pixel, blend table and animation. */
    static std::string Look(const char *name)
    {
        vx_material *m = VxMaterialFind(name);
        if (!m)
            return "none";
        char line[512];
        snprintf(line, sizeof line, "%s colour %06x opacity %u flags %08x ka %g kd %g ks %g mode %x blend %s",
                 m->identifier, m->colour, m->opacity, m->flags, m->ka, m->kd, m->ks, m->mode,
                 m->index_blend && m->index_blend->identifier ? m->index_blend->identifier : "-");
        std::string out = line;
        if (m->user) {
            snprintf(line, sizeof line, " user %x %x %x", User(m)->flags, User(m)->game, User(m)->gameCreated);
            out += line;
        }
        if (vx_pixelmap *pm = m->colour_map) {
            snprintf(line, sizeof line, " map %s type %u %ux%u flags %x dummy %d pixels", pm->identifier, pm->type,
                     pm->width, pm->height, pm->flags, pm == MATERIAL_DummyMap());
            out += line;
            for (int y = 0; y < pm->height && pm->pixels; y++)
                for (int x = 0; x < pm->width; x++)
                    out += " " + std::to_string(Pixel(pm, x, y));
        }
        out += " anims " + std::to_string(TexAnimCount);
        std::vector<std::string> maps, materials;
        VxMapEnum(nullptr, collectName<vx_pixelmap>, &maps);
        VxMaterialEnum(nullptr, collectName<vx_material>, &materials);
        out += " | maps";
        for (auto &n : maps)
            out += " " + n;
        out += " | materials";
        for (auto &n : materials)
            out += " " + n;
        return out;
    }
};

/* A material the unload set aside comes back, without a file read, exactly as a load of
 * its files makes it: from the style's archive, from the general one with an animated
 * texture, made alpha by a blend table, a default one shown by the dummy; one whose
 * texture was missing (magenta) is read again. */
TEST_F(MaterialKeptTest, AMaterialSetAsideComesBackAsItsFilesMakeIt)
{
    MaterialSample("material/desert/sand01.scr");
    const struct {
        const char *name;
        bool kept;
    } rows[] = {
        {"sand01", true}, {"gate01", true}, {"brick02", true}, {"nosuchmaterial", true}, {"sand02", false},
    };
    for (const auto &row : rows) {
        const std::string loaded = Look(row.name);
        ASSERT_NE(loaded, "none");
        MATERIAL_UnloadAll();
        EXPECT_EQ(MATERIAL_SetAsideCount() > 0, row.kept) << row.name;
        Wad().selections.clear();
        EXPECT_EQ(Look(row.name), loaded) << row.name;
        if (row.kept)
            EXPECT_TRUE(Wad().selections.empty()) << row.name << ": handed back, not read";
        else
            EXPECT_FALSE(Wad().selections.empty()) << row.name << ": read again";
        MATERIAL_UnloadAll();
    }
    EXPECT_TRUE(Errors().empty());
}

/* Handed back only what a load would make the same: not under another archive or
 * another opening of it, not once changed during the level, not under another case of
 * its name (whose load names it so). */
TEST_F(MaterialKeptTest, NothingIsHandedBackThatALoadWouldMakeOtherwise)
{
    MaterialSample("material/desert/sand01.scr");
    const struct {
        const char *what;
        void (*between)(vx_material *m);
        const char *asked;
    } rows[] = {
        {"the style's archive opened anew", [](vx_material *) { g_serials[3] = 8; }, "sand01"},
        {"the texture archive opened anew", [](vx_material *) { g_serials[27] = 9; }, "sand01"},
        {"another style", [](vx_material *) { CurrentStyle = 0; }, "sand01"},
        {"changed during the level", [](vx_material *m) { m->colour = 0x123456; }, "sand01"},
        {"its texture changed", [](vx_material *m) { m->colour_map->origin_x = 3; }, "sand01"},
        {"asked in another case", [](vx_material *) {}, "SAND01"},
    };
    for (const auto &row : rows) {
        CurrentStyle = 3;
        for (vx_uint32 &serial : g_serials)
            serial = 7;
        MATERIAL_UnloadAll();
        vx_material *m = VxMaterialFind("sand01");
        ASSERT_NE(m, nullptr);
        row.between(m);
        MATERIAL_UnloadAll();
        Wad().selections.clear();
        vx_material *again = VxMaterialFind(row.asked);
        ASSERT_NE(again, nullptr) << row.what;
        EXPECT_STREQ(again->identifier, row.asked) << row.what;
        EXPECT_FALSE(Wad().selections.empty()) << row.what << ": read again";
        EXPECT_NE(again->colour, 0x123456u) << row.what << ": as the file says";
        EXPECT_EQ(again->colour_map ? again->colour_map->origin_x : 0, 0) << row.what;
    }
}

/* What no level asked for goes at the next unload, so nothing piles up from level to
 * level; and archives the services cannot tell unchanged keep nothing at all. */
TEST_F(MaterialKeptTest, WhatNoLevelAskedForIsFreedAtTheNextUnload)
{
    VxMaterialFind("sand01");
    VxMaterialFind("gate01");
    const int pixelmaps = PixelmapCount();
    MATERIAL_UnloadAll();
    const int setAside = MATERIAL_SetAsideCount();
    EXPECT_GE(setAside, 4) << "two materials, their textures";
    for (int level = 0; level < 3; level++)
        MATERIAL_UnloadAll();
    EXPECT_LT(MATERIAL_SetAsideCount(), setAside) << "only the shadows, asked for by every unload";
    EXPECT_LT(PixelmapCount(), pixelmaps);
    const int settled = PixelmapCount();
    for (int level = 0; level < 3; level++) {
        VxMaterialFind("sand01");
        MATERIAL_UnloadAll();
    }
    EXPECT_LE(PixelmapCount(), settled + 1) << "a level's texture, not one per level";

    WorldServices s = *WORLD_GetServices();
    s.wadSerial = nullptr;
    WORLD_SetServices(&s);
    MATERIAL_UnloadAll();
    VxMaterialFind("sand01");
    MATERIAL_UnloadAll();
    EXPECT_EQ(MATERIAL_SetAsideCount(), 0);
}

/* ---- The first level through the game folder's archives ---- */

class MaterialOnPlatform : public MaterialTest {
protected:
    void SetUp() override
    {
        MaterialTest::SetUp();
        std::string gdata = GameDir() + "/gdata";
        ASSERT_TRUE(Exists(gdata + "/textures.idx")) << "build the game_data target";
        game_.assign(PLATFORM_ARENA_SIZE, 0);
        level_.assign(PLATFORM_ARENA_SIZE, 0);
        ctx_.gameBegin = ctx_.gamePos = game_.data();
        ctx_.gameEnd = game_.data() + game_.size();
        ctx_.levelBegin = ctx_.levelPos = level_.data();
        ctx_.levelEnd = level_.data() + level_.size();
        gdata_ = gdata;
        ctx_.paths[PLATFORM_PATH_GDATA] = gdata_.data();
        for (int i : {1, 3, 27, 29, 32}) {
            ctx_.wads[i] = WAD_Open(NULL, (gdata + "/" + PlatformWadNames[i]).c_str());
            ASSERT_NE(ctx_.wads[i], nullptr) << PlatformWadNames[i];
        }
        g_platform = &ctx_;
        WORLD_UsePlatform();
        for (int s = 0; s < 4; s++)
            MODEL_ClearScope(s);
    }
    void TearDown() override
    {
        WAD_SetContext(0);
        for (WadArchive *&w : ctx_.wads)
            if (w)
                WAD_Close(w), w = nullptr;
        g_platform = NULL;
        MaterialTest::TearDown();
    }
    std::string gdata_;
    std::vector<vx_uint8> game_, level_;
    PlatformContext ctx_ = {};
};

TEST_F(MaterialOnPlatform, TheFirstLevelFindsItsMaterials)
{
    vx_filesystem *before = VxFilesystemSet(NULL);
    VxFilesystemSet(before);
    LevelMap *map = MAP_Load(10, 0, 0);
    ASSERT_NE(map, nullptr) << WORLD_LastErrorText();
    CurrentStyle = map->style;
    static ModelSet track, gate;
    ASSERT_NE(MODEL_LoadTrackSet("track/tk03_trk.mod", &track, map), nullptr) << WORLD_LastErrorText();
    ASSERT_NE(MODEL_LoadSetFromWad("gate.mod", &gate, MODEL_SCOPE_WORLD), nullptr) << WORLD_LastErrorText();
    MATERIAL_InitHooks();

    /* The track models the map places, and the gate. */
    std::vector<SetModel *> models(KeptModels, KeptModels + KeptModelCount);
    for (int i = 0; i < gate.modelCount; i++)
        models.push_back(&gate.models[i]);
    std::vector<std::string> names;
    for (SetModel *model : models)
        for (unsigned f = 0; f < model->faceCount; f++) {
            const char *name = model->faces[f].material;
            vx_material *m = VxMaterialFind(name);
            ASSERT_NE(m, nullptr) << name;
            EXPECT_STREQ(m->identifier, name);
            if (std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
        }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"brick02", "gate01", "sand01", "sand02"}))
        << "the placed pieces and the gate";
    EXPECT_EQ(VxMaterialCount(nullptr), 6u) << "and the two shadows";

    vx_material *sand = VxMaterialFind("sand01"), *ramp = VxMaterialFind("sand02");
    vx_material *wall = VxMaterialFind("brick02"), *gateMat = VxMaterialFind("gate01");
    EXPECT_EQ(sand->colour_map->type, VX_PMT_RGB_565);
    EXPECT_EQ(ramp->colour, 0xFF00FFu) << "its texture is missing";
    EXPECT_EQ(ramp->colour_map, nullptr);
    EXPECT_EQ(wall->colour_map->type, VX_PMT_RGBA_8888) << "stained glass";
    EXPECT_EQ(Pixel(wall->colour_map, 0, 0), 0xFF000010u);
    ASSERT_EQ(TexAnimCount, 1);
    EXPECT_EQ(TexAnims[0].material, gateMat);
    vx_pixelmap *shown = gateMat->colour_map;
    TEXANIM_Update(GAME_TICK_SECONDS);
    EXPECT_NE(gateMat->colour_map, shown);
    EXPECT_STREQ(gateMat->colour_map->identifier, "lvdoor1");
    EXPECT_EQ(MATERIAL_ShadowCircle()->colour_map->type, VX_PMT_RGBA_8888);
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(VxFilesystemSet(before), before) << "every load puts the file system back";
}

} // namespace
