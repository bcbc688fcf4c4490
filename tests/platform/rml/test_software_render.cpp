/*
 * The software render interface on its own: coverage at pixel centres with shared edges
 * filled once, straight-alpha blending, scissor and transform, texture sampling and
 * textures read through the file interface.
 */
#include "tests/platform/rml/support/rml_test_support.h"
#include "tests/platform/rml/support/software_render_interface.h"

#include <cmath>

using namespace RmlTest;

namespace {

/* Quads and triangles to draw, in one list. */
struct Mesh {
    std::vector<Rml::Vertex> vertices;
    std::vector<int> indices;

    Mesh &Quad(Rml::Vector2f origin, Rml::Vector2f size, Rml::Colourb colour, Rml::Vector2f uv0 = {0, 0},
               Rml::Vector2f uv1 = {1, 1})
    {
        const int base = int(vertices.size());
        vertices.resize(vertices.size() + 4);
        indices.resize(indices.size() + 6);
        Rml::GeometryUtilities::GenerateQuad(&vertices[size_t(base)], &indices[indices.size() - 6], origin, size,
                                             colour, uv0, uv1, base);
        return *this;
    }
    Mesh &Triangle(Rml::Vector2f a, Rml::Vector2f b, Rml::Vector2f c, Rml::Colourb colour)
    {
        const int base = int(vertices.size());
        for (Rml::Vector2f p : {a, b, c}) {
            Rml::Vertex v;
            v.position = p;
            v.colour = colour;
            vertices.push_back(v);
        }
        indices.insert(indices.end(), {base, base + 1, base + 2});
        return *this;
    }
    void Draw(SoftwareRenderInterface &ri, Rml::TextureHandle texture = 0, Rml::Vector2f translation = {0, 0})
    {
        ri.RenderGeometry(vertices.data(), int(vertices.size()), indices.data(), int(indices.size()), texture,
                          translation);
    }
};

/* Pixels whose alpha is neither 0 nor the expected value (a pixel blended twice). */
int OtherAlpha(const SoftwareRenderInterface &ri, uint8_t alpha)
{
    int n = 0;
    for (int y = 0; y < ri.Height(); y++)
        for (int x = 0; x < ri.Width(); x++) {
            const uint8_t a = ri.Pixel(x, y).alpha;
            n += a != 0 && a != alpha;
        }
    return n;
}

const Rml::Colourb kHalfWhite(255, 255, 255, 128);

} // namespace

TEST(RmlSoftwareRender, PixelsAreCoveredWhereTheirCentresLieAndSharedEdgesOnlyOnce)
{
    const float pi = 3.14159265f;
    Mesh octagon; /* a fan of eight triangles around (50, 50) */
    for (int k = 0; k < 8; k++) {
        const float a0 = float(k) * pi / 4, a1 = float(k + 1) * pi / 4;
        octagon.Triangle({50, 50}, {50 + 30 * std::cos(a0), 50 + 30 * std::sin(a0)},
                         {50 + 30 * std::cos(a1), 50 + 30 * std::sin(a1)}, kHalfWhite);
    }
    Mesh reversed; /* a quad with both triangles wound the other way */
    reversed.Quad({10, 10}, {10, 20}, kHalfWhite);
    std::swap(reversed.indices[1], reversed.indices[2]);
    std::swap(reversed.indices[4], reversed.indices[5]);
    const struct {
        const char *name;
        Mesh mesh;
        int covered; /* -1: only checked for double blending */
        int box[4];  /* the covered pixels lie inside this rectangle */
    } cases[] = {
        {"whole pixels", Mesh().Quad({10, 10}, {10, 20}, kHalfWhite), 200, {10, 10, 10, 20}},
        {"half-pixel edges: left and top in, right and bottom out", Mesh().Quad({10.5f, 10.5f}, {10, 10}, kHalfWhite),
         100, {10, 10, 10, 10}},
        {"two quads sharing an edge", Mesh().Quad({0, 0}, {10, 10}, kHalfWhite).Quad({10, 0}, {10, 10}, kHalfWhite), 200,
         {0, 0, 20, 10}},
        {"overlap inside one draw blends twice", Mesh().Quad({0, 0}, {10, 10}, kHalfWhite).Quad({5, 0}, {10, 10}, kHalfWhite),
         150, {0, 0, 15, 10}},
        {"triangles in a fan", octagon, -1, {20, 20, 60, 60}},
        {"either winding", reversed, 200, {10, 10, 10, 20}},
        {"degenerate", Mesh().Triangle({0, 0}, {10, 10}, {20, 20}, kHalfWhite), 0, {0, 0, 0, 0}},
        {"thinner than a pixel between centres", Mesh().Quad({3.6f, 0}, {0.8f, 10}, kHalfWhite), 0, {0, 0, 0, 0}},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        SoftwareRenderInterface ri(100, 100);
        c.mesh.Draw(ri);
        const int inside = ri.CountCovered(c.box[0], c.box[1], c.box[2], c.box[3]);
        EXPECT_EQ(ri.CountCovered(0, 0, 100, 100), inside);
        if (c.covered >= 0) {
            EXPECT_EQ(inside, c.covered);
        }
        if (std::string(c.name).find("twice") == std::string::npos) {
            EXPECT_EQ(OtherAlpha(ri, 128), 0);
        } else {
            EXPECT_EQ(ri.CountColour(5, 0, 5, 10, Rml::Colourb(255, 255, 255, 192)), 50);
        }
    }
    /* The octagon's area within a pixel per edge. */
    SoftwareRenderInterface ri(100, 100);
    octagon.Draw(ri);
    const float area = 2.f * std::sqrt(2.f) * 30.f * 30.f;
    EXPECT_NEAR(float(ri.CountCovered(0, 0, 100, 100)), area, 8 * 30.f * 0.77f);
}

TEST(RmlSoftwareRender, StraightAlphaBlendsOverWhatIsThere)
{
    const struct {
        const char *name;
        Rml::Colourb target, source, result;
    } cases[] = {
        {"over nothing the source stays as it is", {0, 0, 0, 0}, {255, 255, 255, 128}, {255, 255, 255, 128}},
        {"opaque replaces", {10, 20, 30, 40}, {0, 255, 0, 255}, {0, 255, 0, 255}},
        {"transparent leaves", {10, 20, 30, 40}, {255, 0, 0, 0}, {10, 20, 30, 40}},
        {"half over opaque mixes", {0, 0, 255, 255}, {255, 0, 0, 128}, {128, 0, 127, 255}},
        /* alpha 0.5 + 0.5 * 0.5; the colour unpremultiplied: (1 * 0.5 + 0) / 0.75 */
        {"half over half keeps straight colour", {0, 0, 0, 128}, {255, 255, 255, 128}, {170, 170, 170, 192}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SoftwareRenderInterface ri(8, 8);
        ri.Clear(c.target);
        Mesh().Quad({0, 0}, {8, 8}, c.source).Draw(ri);
        EXPECT_EQ(ri.CountColour(0, 0, 8, 8, c.result), 64)
            << int(ri.Pixel(4, 4).red) << " " << int(ri.Pixel(4, 4).green) << " " << int(ri.Pixel(4, 4).blue) << " "
            << int(ri.Pixel(4, 4).alpha);
    }
}

TEST(RmlSoftwareRender, ScissorCutsInTargetPixelsAfterTheTransformAndTranslation)
{
    const Rml::Colourb red(255, 0, 0);
    const Rml::Matrix4f scale2 = Rml::Matrix4f::Scale(2, 2);
    const Rml::Matrix4f shift = Rml::Matrix4f::Translate(100, 50);
    const Rml::Matrix4f turn = Rml::Matrix4f::Translate(60, 60) * Rml::Matrix4f::RotateZ(3.14159265f / 4) *
                               Rml::Matrix4f::Translate(-10, -10);
    const struct {
        const char *name;
        const Rml::Matrix4f *transform;
        Rml::Vector2f translation;
        bool scissor;
        int region[4]; /* the scissor */
        int covered;   /* pixels of the 20 x 20 quad at the origin */
        int box[4];    /* where they are */
    } cases[] = {
        {"plain", nullptr, {0, 0}, false, {}, 400, {0, 0, 20, 20}},
        {"translated", nullptr, {30, 40}, false, {}, 400, {30, 40, 20, 20}},
        {"scissored", nullptr, {0, 0}, true, {5, 6, 10, 8}, 80, {5, 6, 10, 8}},
        {"scissor off the target", nullptr, {0, 0}, true, {-10, -10, 15, 15}, 25, {0, 0, 5, 5}},
        {"empty scissor", nullptr, {0, 0}, true, {5, 5, 0, 10}, 0, {0, 0, 0, 0}},
        {"moved by the transform", &shift, {0, 0}, false, {}, 400, {100, 50, 20, 20}},
        {"translation inside the transform", &scale2, {10, 0}, false, {}, 1600, {20, 0, 40, 40}},
        {"scissor after the transform", &scale2, {0, 0}, true, {0, 0, 30, 100}, 1200, {0, 0, 30, 40}},
        /* a diamond 28.3 pixels across about (60, 60): its area is kept */
        {"turned", &turn, {0, 0}, false, {}, -400, {45, 45, 30, 30}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SoftwareRenderInterface ri(200, 120);
        ri.SetTransform(c.transform);
        ri.EnableScissorRegion(c.scissor);
        ri.SetScissorRegion(c.region[0], c.region[1], c.region[2], c.region[3]);
        Mesh().Quad({0, 0}, {20, 20}, red).Draw(ri, 0, c.translation);
        const int inside = ri.CountColour(c.box[0], c.box[1], c.box[2], c.box[3], red);
        EXPECT_EQ(ri.CountCovered(0, 0, 200, 120), inside);
        if (c.covered >= 0) {
            EXPECT_EQ(inside, c.covered);
        } else {
            EXPECT_NEAR(inside, -c.covered, 20);
        }
    }
    /* Turned off again: the next draw is neither transformed nor cut. */
    SoftwareRenderInterface ri(64, 64);
    ri.SetTransform(&scale2);
    ri.EnableScissorRegion(true);
    ri.SetScissorRegion(0, 0, 1, 1);
    ri.SetTransform(nullptr);
    ri.EnableScissorRegion(false);
    Mesh().Quad({0, 0}, {20, 20}, red).Draw(ri);
    EXPECT_EQ(ri.CountColour(0, 0, 64, 64, red), 400);
}

TEST(RmlSoftwareRender, TexturesAreSampledNearestOrBilinearAndTintedByTheVertexColour)
{
    /* 2 x 2: red, green / blue, and a clear texel whose colour must not bleed. */
    const Rml::byte texels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 0};
    SoftwareRenderInterface ri(40, 40);
    Rml::TextureHandle texture = 0;
    ASSERT_TRUE(ri.GenerateTexture(texture, texels, Rml::Vector2i(2, 2)));
    ASSERT_NE(texture, 0u);

    const struct {
        const char *name;
        SoftwareRenderInterface::Filter filter;
        Rml::Colourb tint;
        struct {
            int x, y;
            Rml::Colourb colour;
        } probes[4];
    } cases[] = {
        {"nearest",
         SoftwareRenderInterface::Filter::Nearest,
         {255, 255, 255},
         {{0, 0, {255, 0, 0}}, {19, 0, {255, 0, 0}}, {20, 0, {0, 255, 0}}, {25, 25, {0, 0, 0, 0}}}},
        {"tinted", SoftwareRenderInterface::Filter::Nearest,
         {255, 255, 255, 128},
         {{0, 0, {255, 0, 0, 128}}, {30, 5, {0, 255, 0, 128}}, {5, 30, {0, 0, 255, 128}}, {30, 30, {0, 0, 0, 0}}}},
        /* Centres of texels at 10 and 30: the corners are pure, the middle of the top edge
         * is half red and half green, and toward the clear texel the colour stays blue. */
        {"bilinear",
         SoftwareRenderInterface::Filter::Bilinear,
         {255, 255, 255},
         {{0, 0, {255, 0, 0}}, {39, 0, {0, 255, 0}}, {0, 39, {0, 0, 255}}, {39, 39, {0, 0, 0, 0}}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ri.Clear();
        ri.filter = c.filter;
        Mesh().Quad({0, 0}, {40, 40}, c.tint).Draw(ri, texture);
        for (const auto &p : c.probes)
            EXPECT_EQ(ri.Pixel(p.x, p.y), p.colour) << p.x << "," << p.y;
    }
    /* Between the texel centres: a blend of the two; beside the clear texel the blue keeps
     * its colour and only its alpha falls. */
    const Rml::Colourb middle = ri.Pixel(20, 0);
    EXPECT_NEAR(middle.red, 128, 10);
    EXPECT_NEAR(middle.green, 128, 10);
    const Rml::Colourb fading = ri.Pixel(20, 39);
    EXPECT_EQ(fading.red, 0);
    EXPECT_EQ(fading.green, 0);
    EXPECT_EQ(fading.blue, 255);
    EXPECT_NEAR(fading.alpha, 128, 10);

    /* A handle never handed out draws untextured and is counted. */
    Mesh().Quad({0, 0}, {4, 4}, Rml::Colourb(9, 9, 9)).Draw(ri, 999);
    EXPECT_EQ(ri.unknown_handles, 1);
    ri.ReleaseTexture(texture);
    EXPECT_EQ(ri.LiveTextures(), 0u);
    EXPECT_EQ(ri.textures_released, 1);
}

TEST(RmlSoftwareRender, TexturesLoadThroughTheInstalledFileInterfaceAndBadFilesFail)
{
    /* A 2 x 1 TGA, true colour with alpha, rows top first: a blue and a half-clear red texel (BGRA). */
    const std::string tga_header("\0\0\x02\0\0\0\0\0\0\0\0\0\x02\0\x01\0\x20\x28", 18);
    const std::string good = tga_header + std::string("\xff\0\0\xff\0\0\xff\x80", 8);
    MemoryFileInterface files;
    files.files["ui/good.tga"] = good;
    files.files["ui/empty.tga"] = "";
    files.files["ui/garbage.tga"] = "this is no picture of any kind";
    files.files["ui/badtype.tga"] = std::string("\0\0\x63", 3) + good.substr(3);
    Rml::SetFileInterface(&files);
    struct Uninstall {
        ~Uninstall() { Rml::SetFileInterface(nullptr); }
    } uninstall;

    SoftwareRenderInterface ri(4, 4);
    Rml::TextureHandle handle = 0;
    Rml::Vector2i size;
    ASSERT_TRUE(ri.LoadTexture(handle, size, "ui/good.tga"));
    EXPECT_EQ(size, Rml::Vector2i(2, 1));
    Mesh().Quad({0, 0}, {4, 4}, Rml::Colourb(255, 255, 255)).Draw(ri, handle);
    EXPECT_EQ(ri.Pixel(0, 0), Rml::Colourb(0, 0, 255, 255));
    EXPECT_EQ(ri.Pixel(3, 3), Rml::Colourb(255, 0, 0, 128));

    for (const char *bad : {"ui/empty.tga", "ui/garbage.tga", "ui/badtype.tga", "ui/missing.tga"}) {
        SCOPED_TRACE(bad);
        Rml::TextureHandle h = 0;
        EXPECT_FALSE(ri.LoadTexture(h, size, bad));
    }
    EXPECT_EQ(ri.LiveTextures(), 1u);
    EXPECT_EQ(ri.loads.size(), 5u);
}
