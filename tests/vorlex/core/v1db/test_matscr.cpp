/*
 * Material scripts: defaults, members, flags, mode bits, maps and tables through the
 * registries and their hooks, unknown members, value errors.
 */
#include <string>
#include <vector>

#include "tests/vorlex/core/v1db/v1db_test.h"
#include "vorlex/core/fw/vxres.h"
#include "vorlex/core/pixelmap/vxpixelmap.h"

namespace {

static vx_pixelmap *named_pixelmap(const char *name)
{
    vx_pixelmap *pm = VxMemPixelmapAllocate(VX_PMT_RGBA_8888, 2, 2, NULL, 0);
    pm->identifier = VxResStrDup(pm, name);
    return pm;
}

class MaterialScripts : public V1dbFileTest {
protected:
    /* Reads a script written to a file; the count read. */
    vx_uint32 load(const std::string &text, vx_material **out, vx_uint32 n)
    {
        writeFile("m.scr", text);
        return VxMaterialScriptLoadMany("m.scr", out, n);
    }
    vx_material *one(const std::string &text)
    {
        writeFile("m.scr", text);
        return VxMaterialScriptLoad("m.scr");
    }
};

TEST_F(MaterialScripts, EmptyAndMissing)
{
    EXPECT_EQ(one(""), nullptr);
    EXPECT_EQ(one("# only a comment\n\n"), nullptr);
    vx_material *m[2];
    EXPECT_EQ(VxMaterialScriptLoadMany("absent.scr", m, 2), 0u);
    EXPECT_EQ(VxMaterialScriptLoad("absent.scr"), nullptr);
}

TEST_F(MaterialScripts, DefaultsFromAnIdentifierAlone)
{
    vx_material *m = one("material = [ identifier = \"plain\"; ];\n");
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->identifier, "plain");
    EXPECT_EQ(m->colour, 0xFFFFFFu);
    EXPECT_EQ(m->opacity, 255);
    EXPECT_FLOAT_EQ(m->ka, 0.1f);
    EXPECT_FLOAT_EQ(m->kd, 0.7f);
    EXPECT_EQ(m->ks, 0.0f);
    EXPECT_EQ(m->power, 20.0f);
    EXPECT_EQ(m->flags, VX_MATF_LIGHT);
    EXPECT_EQ(m->mode, 4) << "depth test le, standard blend, wrap";
    EXPECT_EQ(m->index_base, 0);
    EXPECT_EQ(m->index_range, 63);
    EXPECT_EQ(m->map_transform.m[0][0], 1.0f);
    EXPECT_EQ(m->map_transform.m[1][1], 1.0f);
    EXPECT_EQ(m->colour_map, nullptr);
    EXPECT_EQ(VxMaterialCount(nullptr), 0u) << "handed out unregistered";

    vx_material *anon = one("material = [ ];");
    ASSERT_NE(anon, nullptr);
    EXPECT_EQ(anon->identifier, nullptr);
}

TEST_F(MaterialScripts, EveryMember)
{
    vx_material *m = one(R"(# a full material
material = [
    name = "full";
    flags = [prelit, gouraud, environment_l, two_sided, force_front, map_interpolation, inhibit_depth_write];
    colour = [255, 128, 1.9];
    opacity = 128;
    ambient = 0.25; diffuse = 0.5; ks = 0.75; power = 4;
    map_transform = [[2, 0], [0, 3], [0.5, -1]];
    index_base = 16; index_range = 31;
    fog_min = 10; fog_max = 100.5; fog_colour = [1, 2, 3];
    subdivide_tolerance = -7;
    map_width_limit = clamp; map_height_limit = mirror; blend_mode = premultiplied; depth_test = ne;
];
)");
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->identifier, "full");
    EXPECT_EQ(m->flags, VX_MATF_PRELIT | VX_MATF_SMOOTH | VX_MATF_ENVIRONMENT_L | VX_MATF_TWO_SIDED |
                            VX_MATF_FORCE_FRONT | VX_MATF_MAP_INTERPOLATION | VX_MATF_INHIBIT_DEPTH_WRITE);
    EXPECT_EQ(m->colour, 0xFF8001u) << "components are truncated";
    EXPECT_EQ(m->opacity, 128);
    EXPECT_EQ(m->ka, 0.25f);
    EXPECT_EQ(m->kd, 0.5f);
    EXPECT_EQ(m->ks, 0.75f);
    EXPECT_EQ(m->power, 4.0f);
    EXPECT_EQ(m->map_transform.m[0][0], 2.0f);
    EXPECT_EQ(m->map_transform.m[1][1], 3.0f);
    EXPECT_EQ(m->map_transform.m[2][0], 0.5f);
    EXPECT_EQ(m->map_transform.m[2][1], -1.0f);
    EXPECT_EQ(m->index_base, 16);
    EXPECT_EQ(m->index_range, 31);
    EXPECT_EQ(m->fog_min, 10.0f);
    EXPECT_EQ(m->fog_max, 100.5f);
    EXPECT_EQ(m->fog_colour, 0x010203u);
    EXPECT_EQ(m->subdivide_tolerance, -7);
    EXPECT_EQ(m->mode, 3 | (3 << 3) | (1 << 5) | (2 << 7));
}

TEST_F(MaterialScripts, FlagLists)
{
    vx_material *m = one("material = [ flags = []; ];");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->flags, 0u) << "an empty list clears the default";
    struct {
        const char *list;
        vx_uint32 flags;
    } rows[] = {
        {"[light]", VX_MATF_LIGHT},
        {"[smooth, smooth]", VX_MATF_SMOOTH},
        {"[environment, environment_local, perspective, decal]",
         VX_MATF_ENVIRONMENT_I | VX_MATF_ENVIRONMENT_L | VX_MATF_PERSPECTIVE | VX_MATF_DECAL},
        {"[always_visible, force_z_0, force_back, dither]",
         VX_MATF_ALWAYS_VISIBLE | VX_MATF_FORCE_FRONT | VX_MATF_FORCE_BACK | VX_MATF_DITHER},
        {"[map_antialiasing, mip_interpolation, fog_local, subdivide, quad_mapping]",
         VX_MATF_MAP_ANTIALIASING | VX_MATF_MIP_INTERPOLATION | VX_MATF_FOG_LOCAL | VX_MATF_SUBDIVIDE |
             VX_MATF_QUAD_MAPPING},
        {"[environment_i, lIGHT]", VX_MATF_ENVIRONMENT_I | VX_MATF_LIGHT}, /* the lexer folds all but the first letter */
    };
    for (auto &r : rows) {
        vx_material *x = one(std::string("material = [ flags = ") + r.list + "; ];");
        ASSERT_NE(x, nullptr) << r.list;
        EXPECT_EQ(x->flags, r.flags) << r.list;
    }
    EXPECT_VX_FAILURE(one("material = [ flags = [light, extra_surface]; ];"), "m.scr:1 Unknown material flag");
    EXPECT_VX_FAILURE(one("material = [ flags = [wrap]; ];"), "Unknown material flag");
    EXPECT_VX_FAILURE(one("material = [ flags = [light smooth]; ];"), "expected ','");
}

TEST_F(MaterialScripts, ModeBits)
{
    struct {
        const char *members;
        vx_uint16 mode;
    } rows[] = {
        {"depth_test = less;", 5},
        {"depth_test = always; blend_mode = summed;", 0x0F},
        {"depth_test = gt;", 0},
        {"depth_test = greater_or_equal;", 1},
        {"depth_test = eq;", 2},
        {"depth_test = not_equal;", 3},
        {"depth_test = nv;", 6},
        {"blend_mode = dimmed;", 4 | (2 << 3)},
        {"map_width_limit = mirror;", 4 | (2 << 5)},
        {"map_height_limit = clamp; map_height_limit = wrap;", 4},
        {"blend_mode = premultiplied; depth_test = less;", 5 | (3 << 3)},
    };
    for (auto &r : rows) {
        vx_material *m = one(std::string("material = [ ") + r.members + " ];");
        ASSERT_NE(m, nullptr) << r.members;
        EXPECT_EQ(m->mode, r.mode) << r.members;
    }
    EXPECT_VX_FAILURE(one("material = [ depth_test = summed; ];"), "Unknown depth test mode");
    EXPECT_VX_FAILURE(one("material = [ blend_mode = le; ];"), "Unknown blend mode");
    EXPECT_VX_FAILURE(one("material = [ map_height_limit = sideways; ];"), "Unknown width limit mode");
}

TEST_F(MaterialScripts, UnknownMemberWarnedAndSkipped)
{
    VxTestWarnings().clear();
    vx_material *m = one("material = [\n  identifier = \"w\";\n  shininess = [1, 2] 3;\n  opacity = 7;\n];\n");
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->identifier, "w");
    EXPECT_EQ(m->opacity, 7) << "the members after it are read";
    ASSERT_EQ(VxTestWarnings().size(), 2u);
    EXPECT_EQ(VxTestWarnings()[0], "Warning: In file m.scr:3 ");
    EXPECT_EQ(VxTestWarnings()[1], "Warning: Incorrect material member 'shininess' ignored");

    VxTestWarnings().clear();
    m = one("material = [ light = 1; ];");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(VxTestWarnings().back(), "Warning: Incorrect material member 'light' ignored") << "a flag is no member";
}

TEST_F(MaterialScripts, ValueErrors)
{
    EXPECT_VX_FAILURE(one("material = [ colour = [255, 0]; ];"), "m.scr:1 Colour has too few entries");
    EXPECT_VX_FAILURE(one("material = [ fog_colour = [1]; ];"), "Fog colour has too few entries");
    EXPECT_VX_FAILURE(one("material = [ opacity = \"x\"; ];"), "expecting an integer");
    EXPECT_VX_FAILURE(one("material = [ identifier = 3; ];"), "expected a string");
    EXPECT_VX_FAILURE(one("material = [ identifier = \"open; ];"), "Unterminated string");
    EXPECT_VX_FAILURE(one("material [ ];"), "expected '='");
    EXPECT_VX_FAILURE(one("texture = [ ];"), "expected 'material'");
    EXPECT_VX_FAILURE(one("material = [ opacity = 1 ];"), "expected ';'");
    EXPECT_VX_FAILURE(one("material = [ opacity = 1;"), "expected ']'");
}

TEST_F(MaterialScripts, CapacityAndSeveral)
{
    const char *two = "material = [ name = \"a\"; ];\nmaterial = [ name = \"b\"; colour = [0, 0, 255]; ];\n";
    vx_material *m[3] = {};
    EXPECT_EQ(load(two, m, 3), 2u);
    EXPECT_STREQ(m[0]->identifier, "a");
    EXPECT_STREQ(m[1]->identifier, "b");
    EXPECT_EQ(m[1]->colour, 0x0000FFu);
    vx_material *first = one(two);
    ASSERT_NE(first, nullptr) << "capacity 1 stops after the first";
    EXPECT_STREQ(first->identifier, "a");
}

static std::vector<std::string> asked;
static vx_pixelmap *on_demand;

static vx_pixelmap *matscr_map_hook(const char *name)
{
    asked.push_back(std::string("map:") + name);
    return on_demand;
}

static vx_pixelmap *table_hook(const char *name)
{
    asked.push_back(std::string("table:") + name);
    return nullptr;
}

TEST_F(MaterialScripts, MapsAndTablesThroughTheRegistries)
{
    vx_pixelmap *floor = named_pixelmap("floor"), *shade = named_pixelmap("shade"), *blend = named_pixelmap("blend");
    VxMapAdd(floor);
    VxTableAdd(shade);
    VxTableAdd(blend);
    vx_material *m = one("material = [ colour_map = \"FLOOR\"; index_shade = \"shade\"; index_blend = \"blend\";"
                         " screen_door = \"shade\"; index_fog = \"blend\"; ];");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->colour_map, floor);
    EXPECT_EQ(m->index_shade, shade);
    EXPECT_EQ(m->index_blend, blend);
    EXPECT_EQ(m->screen_door, shade);
    EXPECT_EQ(m->index_fog, blend);

    /* Missing ones come from the hooks, as the game loads textures on demand. */
    asked.clear();
    on_demand = named_pixelmap("loaded");
    VxMapFindHook(matscr_map_hook);
    VxTableFindHook(table_hook);
    m = one("material = [ colour_map = \"rock\"; index_fog = \"mist\"; index_shade = \"shade\"; ];");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->colour_map, on_demand);
    EXPECT_EQ(m->index_fog, nullptr);
    EXPECT_EQ(m->index_shade, shade);
    EXPECT_EQ(asked, (std::vector<std::string>{"map:rock", "table:mist"}));
}

} // namespace
