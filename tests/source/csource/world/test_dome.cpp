/*
 * The sky dome atlas: tile names to atlas places (both naming schemes), the atlas built
 * from registered tiles and from the sample level's sky tiles (equal to the panorama
 * pixart cut them from), missing tiles left in the fill colour, and a dome model
 * remapped onto one shared material.
 */
#include <string>

#include "source/csource/world/dome.h"
#include "tests/source/csource/world/scene_test_support.h"

namespace {

using namespace scenetest;

class DomeTest : public SceneTest {};

TEST_F(DomeTest, TileNamesAndPlaces)
{
    struct {
        int n;
        const char *name;
        int position;
    } cases[] = {
        {7, "07BACKGROUND_01", 0},   {7, "07BACKGROUND_33", 32},  {7, "07BACKGROUND_64", 63},
        {42, "42LBCKGROUND_05", 20}, {42, "42BACKGROUND_20", 35}, {42, "42BACKGROUND_01", 0},
        {42, "42LBCKGROUND_32", 63}, {7, "07BACKGROUND_65", -1},  {7, "07BACKGROUND_00", -1},
        {42, "42BACKGROUND_33", -1}, {7, "SKYCOLOURS", -1},       {7, "", -1},
    };
    for (auto &c : cases) {
        EXPECT_EQ(DOME_TilePosition(c.n, c.name), c.position) << c.name;
        if (c.position >= 0) {
            char name[32];
            DOME_TileName(c.n, c.position, name, sizeof name);
            EXPECT_STREQ(name, c.name);
        }
    }
    EXPECT_EQ(ErrorsOf(DOME_CATEGORY).size(), 5u) << "each bad name logged, none fatal";
}

/* Registers tile materials of index n with 64 x 64 RGB_565 textures of one colour each
 * (the tile number), except the tiles in skip. */
void RegisterTiles(int n, std::initializer_list<int> skip = {})
{
    for (int p = 0; p < DOME_TILES; p++) {
        bool skipped = false;
        for (int s : skip)
            skipped = skipped || s == p;
        char name[32];
        DOME_TileName(n, p, name, sizeof name);
        vx_material *m = VxMaterialAllocate(name);
        if (!skipped) {
            vx_pixelmap *t = VxPixelmapAllocate(VX_PMT_RGB_565, 64, 64, NULL, 0);
            t->identifier = VxResStrDup(t, name);
            VxPixelmapFill(t, (vx_uint32)(p + 1));
            m->colour_map = VxMapAdd(t);
        }
        VxMaterialAdd(m);
    }
}

TEST_F(DomeTest, AtlasPlacesEveryTile)
{
    RegisterTiles(7, {5});
    vx_pixelmap *atlas = DOME_BuildAtlas(7, 0xFFFF);
    ASSERT_NE(atlas, nullptr);
    EXPECT_STREQ(atlas->identifier, "DOMEATLAS07");
    EXPECT_EQ(atlas->type, VX_PMT_RGB_565) << "the first tile's type";
    EXPECT_EQ(atlas->width, 2048);
    EXPECT_EQ(atlas->height, 128);
    struct {
        int x, y;
        vx_uint32 pixel;
    } probes[] = {
        {0, 0, 1},       /* tile 1 */
        {63, 63, 1},
        {0, 64, 33},     /* tile 33 */
        {1984, 64, 64},  /* tile 64 */
        {2047, 127, 64},
        {64 * 5 + 10, 10, 0xFFFF}, /* tile 6 has no texture: the fill */
        {64 * 6, 0, 7},
    };
    for (auto &p : probes)
        EXPECT_EQ(VxPixelmapPixelQuery(atlas, p.x, p.y), p.pixel) << p.x << "," << p.y;
    VxPixelmapFree(atlas);

    /* No tile with a texture: RGB_888 of the fill. */
    vx_pixelmap *empty = DOME_BuildAtlas(9, 0x123456);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->type, VX_PMT_RGB_888);
    EXPECT_EQ(VxPixelmapPixelQuery(empty, 1000, 100), 0x123456u);
    VxPixelmapFree(empty);
}

TEST_F(DomeTest, SampleSkyTilesMakeThePanorama)
{
    Wad().overrides[MATERIAL_WAD_TEXTURES] = SkyDir() + "/tiles";
    vx_pixelmap *atlas = DOME_BuildAtlas(1, 0);
    ASSERT_NE(atlas, nullptr);
    vx_pixelmap *expected = VxPixelmapLoad((SkyDir() + "/DOMEATLAS01.pix").c_str());
    ASSERT_NE(expected, nullptr) << "build the sky_data target";
    ASSERT_EQ(atlas->type, expected->type);
    int differ = 0;
    for (int y = 0; y < 128; y += 3)
        for (int x = 0; x < 2048; x += 7)
            differ += VxPixelmapPixelQuery(atlas, x, y) != VxPixelmapPixelQuery(expected, x, y);
    EXPECT_EQ(differ, 0);
    EXPECT_TRUE(Errors().empty());
    VxPixelmapFree(atlas);
    VxPixelmapFree(expected);
}

/* A dome strip: two faces of tile 1, one of tile 40, one "SKYCOLOUR" face, sharing a
 * vertex between the first two. */
vx_model *Dome(int n)
{
    vx_model *m = VxModelAllocate("dome", 7, 4);
    const float uv[7][2] = {{0.1f, 0.1f}, {0.9f, 0.1f}, {0.9f, 0.9f}, {0.1f, 0.9f}, {0.2f, 0.7f}, {0.8f, 0.2f}, {0.5f, 0.5f}};
    for (int i = 0; i < 7; i++) {
        m->vertices[i].p = vx_vector3{{{(float)i, (float)(i % 2), 1.0f}}};
        m->vertices[i].map = vx_vector2{{{uv[i][0], uv[i][1]}}};
    }
    const vx_uint16 f[4][3] = {{0, 1, 2}, {2, 3, 0}, {4, 5, 3}, {4, 6, 5}};
    char tile1[32], tile40[32];
    DOME_TileName(n, 0, tile1, sizeof tile1);
    DOME_TileName(n, 39, tile40, sizeof tile40);
    for (int i = 0; i < 4; i++)
        memcpy(m->faces[i].vertices, f[i], sizeof f[i]);
    m->faces[0].material = VxMaterialFind(tile1);
    m->faces[1].material = VxMaterialFind(tile1);
    m->faces[2].material = VxMaterialFind(tile40);
    m->faces[3].material = VxMaterialAdd(VxMaterialAllocate("SKYCOLOUR"));
    m->flags |= VX_MODF_UPDATEABLE;
    return m;
}

TEST_F(DomeTest, RemapSharesOneMaterial)
{
    RegisterTiles(7); /* and no "SKY07" map: the hook gives its stand-in for a missing one */
    vx_model *m = Dome(7);
    vx_material *first = m->faces[0].material;
    vx_material *sky = m->faces[3].material;
    vx_uint32 materials = VxMaterialCount(NULL), maps = VxMapCount(NULL);
    DOME_RemapSkyModel(m, 7, 0x3366CC);
    EXPECT_EQ(m->faces[2].material, first) << "every tile face shares the first one's material";
    EXPECT_EQ(m->faces[3].material, sky) << "the sky colour face keeps its own";
    EXPECT_EQ(first->colour_map, nullptr) << "no SKY07 map: coloured, not left on a freed tile";
    EXPECT_EQ(first->colour, 0x3366CCu);
    EXPECT_EQ(first->flags & VX_MATF_LIGHT, 0u);
    EXPECT_EQ(VxMaterialCount(NULL), materials - 1) << "tile 40's material went";
    EXPECT_EQ(VxMapCount(NULL), maps - 2) << "with its texture and the first's old one";

    /* Tile 1 at u 0..1/32, v 0.03..0.5; tile 40 (position 39) at u 7/32.., v 0.5..0.97. */
    EXPECT_FLOAT_EQ(m->vertices[0].map.x, 0.0f);
    EXPECT_FLOAT_EQ(m->vertices[1].map.x, 0.03125f);
    EXPECT_FLOAT_EQ(m->vertices[0].map.y, 0.031250119f);
    EXPECT_FLOAT_EQ(m->vertices[2].map.y, 0.5f);
    EXPECT_FLOAT_EQ(m->vertices[4].map.x, 7 * 0.03125f);
    EXPECT_FLOAT_EQ(m->vertices[4].map.y, 0.96874988f);
    /* Vertex 3 is in a tile-1 face first: it keeps tile 1's place. */
    EXPECT_FLOAT_EQ(m->vertices[3].map.x, 0.0f);
    EXPECT_FLOAT_EQ(m->vertices[3].map.y, 0.5f);
    EXPECT_FLOAT_EQ(m->vertices[6].map.x, 0.5f) << "a vertex only on the sky colour face is not moved";
    VxModelFree(m);
}

TEST_F(DomeTest, RemapWithTheSkyMapAndWithoutTiles)
{
    RegisterTiles(7);
    vx_pixelmap *skyMap = VxPixelmapAllocate(VX_PMT_RGB_565, 4, 4, NULL, 0);
    skyMap->identifier = VxResStrDup(skyMap, "SKY07");
    VxMapAdd(skyMap);
    vx_model *m = Dome(7);
    vx_material *first = m->faces[0].material;
    DOME_RemapSkyModel(m, 7, 0x3366CC);
    EXPECT_EQ(first->colour_map, skyMap);
    VxModelFree(m);

    vx_model *plain = VxModelAllocate("plain", 3, 1);
    plain->faces[0].material = VxMaterialAdd(VxMaterialAllocate("SKYCOLOUR2"));
    plain->faces[0].material->identifier[0] = 'X';
    DOME_RemapSkyModel(plain, 7, 0);
    EXPECT_FALSE(ErrorsOf(DOME_CATEGORY).empty()) << "a face that names no tile is logged and left";
    VxModelFree(plain);
}

} // namespace
