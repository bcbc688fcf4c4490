/*
 * Corrupt material scripts: a good script naming every member, maps and tables,
 * damaged in many seeded ways (cuts, byte flips, dropped and doubled lines, odd numbers,
 * stray tokens) and loaded one and many at a time. A failure diagnostic is a handled
 * outcome; a crash, a sanitizer report or a hang is not.
 */
#include <random>
#include <string>
#include <vector>

#include "tests/support/corrupt_cases.h"
#include "tests/vorlex/core/v1db/v1db_test.h"
#include "vorlex/core/fw/vxres.h"
#include "vorlex/core/pixelmap/vxpixelmap.h"
#include "vorlex/core/v1db/vxdbfile.h"
#include "vorlex/core/v1db/vxmatscr.h"

namespace {

const char good_script[] = R"(# two full materials
material = [
    identifier = "full";
    flags = [prelit, gouraud, environment_l, two_sided, force_front, map_interpolation, inhibit_depth_write];
    colour = [255, 128, 1.9];
    opacity = 128;
    ambient = 0.25; diffuse = 0.5; ks = 0.75; power = 4;
    map_transform = [[2, 0], [0, 3], [0.5, -1]];
    index_base = 16; index_range = 31;
    fog_min = 10; fog_max = 100.5; fog_colour = [1, 2, 3];
    subdivide_tolerance = -7;
    colour_map = "floor"; index_shade = "shade"; index_blend = "shade"; screen_door = "shade"; index_fog = "shade";
    map_width_limit = clamp; map_height_limit = mirror; blend_mode = premultiplied; depth_test = ne;
];
material = [
    name = "second"; flags = []; colour = [1, 2, 3]; specular = 1; kd = 0.1; ka = 0.2;
    depth_test = always; blend_mode = summed; map_width_limit = wrap;
];
)";

/* Tokens a damaged script might hold where it should not. */
const char *const stray[] = {"[", "]", "=", ";", ",", "\"", "material", "flags", "colour", "map_transform", "-",
                             "1e999", "99999999999999999999", "0x", "\"unterminated", "#", "\n", "identifier",
                             "[[[[[[[[", "]]]]]]]]"};

class MatScrCorrupt : public V1dbFileTest {
protected:
    void registerNamed()
    {
        vx_pixelmap *floor = VxMemPixelmapAllocate(VX_PMT_RGBA_8888, 2, 2, NULL, 0);
        floor->identifier = VxResStrDup(floor, "floor");
        VxMapAdd(floor);
        vx_pixelmap *shade = VxMemPixelmapAllocate(VX_PMT_INDEX_8, 2, 2, NULL, 0);
        shade->identifier = VxResStrDup(shade, "shade");
        VxTableAdd(shade);
    }

    void loadBoth(const std::string &text)
    {
        writeFile("bad.scr", text);
        try {
            vx_material *m[4] = {};
            vx_uint32 n = VxMaterialScriptLoadMany("bad.scr", m, 4);
            if (n)
                VxMaterialSaveMany("again.mat", m, n < 4 ? n : 4);
            for (vx_uint32 i = 0; i < n && i < 4; i++)
                VxMaterialAdd(m[i]);
            for (vx_uint32 i = 0; i < n && i < 4; i++)
                VxMaterialFree(m[i]);
            vx_material *one = VxMaterialScriptLoad("bad.scr");
            if (one)
                VxMaterialFree(one);
        } catch (const VxDiagFailure &) {
            V1dbTestEnd();
            V1dbTestBegin();
            registerNamed();
        }
    }
};

TEST_F(MatScrCorrupt, DamagedScriptsLoadOrFailCleanly)
{
    registerNamed();
    std::string good = good_script;
    {
        vx_material *m[4] = {};
        ASSERT_EQ(VxMaterialScriptLoadMany((writeFile("good.scr", good), "good.scr"), m, 4), 2u);
    }
    CorruptPlan plan;
    plan.truncate_up_to = good.size();
    plan.flips = 400;
    plan.fields = 50;
    plan.slices = 200;
    plan.lines = 300;
    std::vector<CorruptCase> cases = CorruptCasesOf(good, 31, plan);

    /* stray tokens dropped between the script's own */
    std::mt19937 rng = CorruptRng(32);
    for (int i = 0; i < 300; i++) {
        std::string b = good;
        size_t at = rng() % (b.size() + 1);
        const char *t = stray[rng() % (sizeof stray / sizeof stray[0])];
        b.insert(at, std::string(" ") + t + " ");
        cases.push_back({"stray " + std::string(t) + " at " + std::to_string(at), b});
    }
    for (const CorruptCase &c : cases) {
        SCOPED_TRACE(c.what);
        loadBoth(c.bytes);
    }
}

} // namespace
