/*
 * vxdata's model, material and actor commands: files made from JSON descriptions read
 * back through the library, conversion between encodings, refusals of bad descriptions.
 */
#include <gmock/gmock.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "vorlex/core/fw/vxdatafile.h"
#include "vorlex/core/fw/vxres.h"
#include "vorlex/core/pixelmap/vxpixelmap.h"
#include "vorlex/core/v1db/vxv1db.h"

using ::testing::HasSubstr;

namespace {

class VxDataScene : public VxLibraryFileTest {
protected:
    void SetUp() override
    {
        VxLibraryFileTest::SetUp();
        ASSERT_EQ(VxV1dbBegin(), 0);
    }
    void TearDown() override
    {
        VxV1dbEnd();
        VxLibraryFileTest::TearDown();
    }
    int run(const std::string &args, std::string *err = nullptr)
    {
        std::string command = std::string(VXDATA_EXE) + " " + args + " >tool.out 2>tool.err";
        int status = system(command.c_str());
        if (err)
            *err = readFile("tool.err");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    vx_pixelmap *named_pixelmap(const char *name)
    {
        vx_pixelmap *pm = VxMemPixelmapAllocate(VX_PMT_RGBA_8888, 1, 1, NULL, 0);
        pm->identifier = VxResStrDup(pm, name);
        return pm;
    }
};

const char *quad_json = R"({"models": [
  {"name": "glyph", "flags": ["updateable", "custom_normals"], "crease_angle": 90, "pivot": [0.5, 0.5, 0],
   "vertices": [{"p": [0, 0, 0], "uv": [0, 1], "n": [0, 0, 1]}, {"p": [1, 0, 0], "uv": [1, 1], "n": [0, 0, 1]},
                {"p": [1, 1, 0], "uv": [1, 0], "colour": [255, 0, 0], "n": [0, 0, 1]},
                {"p": [0, 1, 0], "uv": [0, 0], "n": [0, 0, 1]}],
   "quads": [{"v": [0, 1, 2, 3], "material": "font"}]},
  {"name": "tri", "vertices": [[0, 0, 0], [2, 0, 0], [0, 2, 0]], "faces": [[0, 1, 2]]}]})";

TEST_F(VxDataScene, ModelFromJsonInBothEncodings)
{
    writeFile("quad.json", quad_json);
    for (const char *mode : {"", "--text"}) {
        ASSERT_EQ(run(std::string("model quad.dat quad.json ") + mode), 0) << readFile("tool.err");
        vx_material *font = VxMaterialAllocate("font");
        VxMaterialAdd(font);
        vx_model *m[3] = {};
        ASSERT_EQ(VxModelLoadMany("quad.dat", m, 3), 2u) << mode;
        EXPECT_STREQ(m[0]->identifier, "glyph");
        EXPECT_EQ(m[0]->flags, VX_MODF_UPDATEABLE | VX_MODF_CUSTOM_NORMALS);
        EXPECT_EQ(m[0]->crease_angle, 16384);
        EXPECT_EQ(m[0]->pivot.x, 0.5f);
        ASSERT_EQ(m[0]->nvertices, 4);
        ASSERT_EQ(m[0]->nfaces, 2);
        EXPECT_EQ(m[0]->vertices[0].map.y, 1.0f);
        EXPECT_EQ(m[0]->vertices[2].red, 255);
        EXPECT_EQ(m[0]->vertices[3].n.z, 1.0f);
        EXPECT_NEAR(m[0]->radius, 1.4142135f, 1e-5f) << "measured (the text form keeps six digits)";
        EXPECT_EQ(m[0]->bounds.max.y, 1.0f);
        /* The quad as two triangles whose shared diagonal is inside. */
        EXPECT_EQ(m[0]->faces[0].vertices[2], 2);
        EXPECT_EQ(m[0]->faces[0].flags, VX_FACEF_COPLANAR_2);
        EXPECT_EQ(m[0]->faces[1].vertices[1], 2);
        EXPECT_EQ(m[0]->faces[1].vertices[2], 3);
        EXPECT_EQ(m[0]->faces[1].flags, VX_FACEF_COPLANAR_0);
        EXPECT_EQ(m[0]->faces[1].material, font);
        VxModelAdd(m[0]);
        EXPECT_EQ(m[0]->prepared->groups[0].nedges, 5) << "four outer edges";
        EXPECT_EQ(m[1]->flags, VX_MODF_UPDATEABLE) << "the default flags";
        EXPECT_EQ(m[1]->faces[0].smoothing, 1);
        VxModelRemove(m[0]);
        VxMaterialRemove(font);
    }
    EXPECT_EQ(readFile("quad.dat").substr(0, 8), "*FILE_IN");
}

TEST_F(VxDataScene, MaterialFromJson)
{
    writeFile("mat.json", R"({"materials": [
      {"name": "font", "flags": ["prelit", "map_interpolation"], "colour": [255, 200, 0], "opacity": 128,
       "colour_map": "font_tex", "index_shade": "shade", "depth_test": "always", "blend_mode": "summed",
       "map_width_limit": "clamp", "map_transform": [[1, 0], [0, -1], [0, 1]], "power": 8},
      {"name": "plain"}]})");
    ASSERT_EQ(run("material font.mat mat.json"), 0) << readFile("tool.err");
    vx_pixelmap *tex = named_pixelmap("font_tex"), *shade = named_pixelmap("shade");
    VxMapAdd(tex);
    VxTableAdd(shade);
    vx_material *m[2] = {};
    ASSERT_EQ(VxMaterialLoadMany("font.mat", m, 2), 2u);
    EXPECT_STREQ(m[0]->identifier, "font");
    EXPECT_EQ(m[0]->flags, VX_MATF_PRELIT | VX_MATF_MAP_INTERPOLATION);
    EXPECT_EQ(m[0]->colour, 0xFFC800u);
    EXPECT_EQ(m[0]->opacity, 128);
    EXPECT_EQ(m[0]->colour_map, tex);
    EXPECT_EQ(m[0]->index_shade, shade);
    EXPECT_EQ(m[0]->mode, 7 | (1 << 3) | (1 << 5));
    EXPECT_EQ(m[0]->map_transform.m[1][1], -1.0f);
    EXPECT_EQ(m[0]->power, 8.0f);
    /* Unnamed members take the material scripts' defaults. */
    EXPECT_EQ(m[1]->flags, VX_MATF_LIGHT);
    EXPECT_EQ(m[1]->index_range, 63);
    EXPECT_EQ(m[1]->mode, 4);
    EXPECT_EQ(m[1]->colour_map, nullptr);
}

TEST_F(VxDataScene, ActorTreeFromJsonAndConverted)
{
    writeFile("tree.json", R"({"name": "root", "children": [
      {"name": "cam", "type": "camera", "camera": {"fov": 90, "hither": 0.5, "yon": 100},
       "transform": {"translation": [0, 0, 10]}},
      {"name": "sun", "type": "light", "light": {"kind": "spot", "colour": [255, 240, 200], "cone": [90, 45],
       "regions": [[[1, 0, 0, 1], [0, 1, 0, 1]]]}, "transform": {"euler": [90, 0, 0], "order": "ZYX_S"}},
      {"name": "star", "type": "model", "model": "glyph", "material": "font", "render_style": "none"}]})");
    ASSERT_EQ(run("actor tree.act tree.json"), 0) << readFile("tool.err");
    ASSERT_EQ(run("convert tree.act tree.txt"), 0) << readFile("tool.err");
    EXPECT_EQ(readFile("tree.txt").substr(0, 8), "*FILE_IN");

    vx_model *glyph = VxModelAllocate("glyph", 3, 1);
    glyph->flags = VX_MODF_UPDATEABLE;
    glyph->faces[0].vertices[1] = 1;
    glyph->faces[0].vertices[2] = 2;
    VxModelAdd(glyph);
    for (const char *file : {"tree.act", "tree.txt"}) {
        vx_actor *root = VxActorLoad(file);
        ASSERT_NE(root, nullptr) << file;
        EXPECT_EQ(root->t.type, VX_TRANSFORM_IDENTITY);
        std::vector<std::string> order;
        for (vx_actor *c = root->children; c; c = c->next)
            order.push_back(c->identifier);
        EXPECT_EQ(order, (std::vector<std::string>{"cam", "sun", "star"})) << file;
        vx_actor *cam = VxActorSearch(root, "cam");
        EXPECT_EQ(cam->t.type, VX_TRANSFORM_TRANSLATION);
        EXPECT_EQ(cam->t.t.mat.m[3][2], 10.0f);
        EXPECT_EQ(((vx_camera *)cam->type_data)->field_of_view, 16384);
        EXPECT_EQ(((vx_camera *)cam->type_data)->yon_z, 100.0f);
        vx_actor *sun = VxActorSearch(root, "sun");
        const vx_light *l = (const vx_light *)sun->type_data;
        EXPECT_EQ(l->type, VX_LIGHT_SPOT);
        EXPECT_EQ(l->cone_outer, 16384);
        EXPECT_EQ(l->cone_inner, 8192);
        ASSERT_EQ(l->volume.nregions, 1u);
        EXPECT_EQ(l->volume.regions[0].nplanes, 2u);
        EXPECT_EQ(sun->t.t.euler.e.a, 16384);
        EXPECT_EQ(sun->t.t.euler.e.order, VX_EULER_ZYX_S);
        vx_actor *star = VxActorSearch(root, "star");
        EXPECT_EQ(star->model, glyph);
        EXPECT_EQ(star->render_style, VX_RSTYLE_NONE);
        EXPECT_EQ(star->material, nullptr) << "no material of that name is registered";
        VxActorFree(root);
    }
}

TEST_F(VxDataScene, BadDescriptionsAndArguments)
{
    struct {
        const char *command, *json, *message;
    } rows[] = {
        {"model", R"({"vertices": [[0, 0, 0]], "faces": [[0, 1, 2]]})", "faces[0][1]: 1 is outside 0..0"},
        {"model", R"({"vertices": [[0, 0]], "faces": [[0, 0, 0]]})", "vertices[0]: 3 numbers are expected"},
        {"model", R"({"vertices": [[0, 0, 0]]})", "no faces or quads"},
        {"model", R"({"vertices": [[0, 0, 0]], "faces": [[0, 0, 0]], "flags": ["shiny"]})", "\"shiny\" is none of"},
        {"material", R"({"depth_test": "sideways"})", "depth_test: \"sideways\" is none of"},
        {"material", R"({"colour": [300, 0, 0]})", "colour[0]: 300 is outside 0..255"},
        {"actor", R"({"type": "model", "light": {}})", "light: only a light actor has one"},
        {"actor", R"({"children": [{"transform": {"euler": [0, 0, 0], "order": "ABC"}}]})",
         "children[0].transform.order"},
        {"actor", "{ not json", "JSON error at byte"},
    };
    for (auto &r : rows) {
        writeFile("bad.json", r.json);
        std::string err;
        EXPECT_EQ(run(std::string(r.command) + " out.dat bad.json", &err), 1) << r.json;
        EXPECT_THAT(err, HasSubstr(r.message)) << r.json;
    }
    std::string err;
    EXPECT_EQ(run("model out.dat", &err), 2);
    EXPECT_THAT(err, HasSubstr("model takes an output file and a JSON description"));
    EXPECT_EQ(run("actor out.dat x.json --shiny", &err), 2);
    EXPECT_EQ(run("model out.dat absent.json", &err), 1);
    EXPECT_THAT(err, HasSubstr("absent.json: cannot read it"));
}

} // namespace
