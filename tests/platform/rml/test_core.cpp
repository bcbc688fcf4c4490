/*
 * Core types and interfaces: variants, UTF-8, streams, path joining, the texture store,
 * geometry, key numbers.
 */
#include "tests/platform/rml/support/rml_test_support.h"

#include <cmath>
#include <limits>

using namespace RmlTest;

TEST(RmlKeys, NumbersMatchTheFixedTable)
{
    using namespace Rml::Input;
    const struct {
        int key, number;
    } table[] = {{KI_SPACE, 1},   {KI_0, 2},        {KI_9, 11},       {KI_A, 12},          {KI_D, 15},
                 {KI_E, 16},      {KI_J, 21},       {KI_K, 22},       {KI_S, 30},          {KI_W, 34},
                 {KI_X, 35},      {KI_Z, 37},       {KI_OEM_1, 38},   {KI_OEM_7, 48},      {KI_NUMPAD0, 51},
                 {KI_NUMPADENTER, 61}, {KI_SUBTRACT, 65}, {KI_OEM_NEC_EQUAL, 68}, {KI_BACK, 69}, {KI_TAB, 70},
                 {KI_RETURN, 72}, {KI_CAPITAL, 74}, {KI_ESCAPE, 81},  {KI_MODECHANGE, 85}, {KI_PRIOR, 86},
                 {KI_HOME, 89},   {KI_LEFT, 90},    {KI_UP, 91},      {KI_RIGHT, 92},      {KI_DOWN, 93},
                 {KI_INSERT, 98}, {KI_DELETE, 99},  {KI_HELP, 100},   {KI_F1, 107},        {KI_F15, 121},
                 {KI_NUMLOCK, 131}, {KI_SCROLL, 132}, {KI_LSHIFT, 138}, {KI_RCONTROL, 141}, {KI_RMENU, 143},
                 {KI_LMETA, 175}, {KI_RMETA, 176}};
    for (auto &row : table)
        EXPECT_EQ(row.key, row.number);
    EXPECT_EQ(KM_CTRL | KM_SHIFT | KM_ALT | KM_CAPSLOCK | KM_NUMLOCK, 1 | 2 | 4 | 16 | 32);
}

TEST(RmlFontEffects, ShadowAndOutlineBuiltInCode)
{
    Rml::FontEffectShadow shadow;
    ASSERT_TRUE(shadow.Initialise(Rml::Vector2i(2, 3)));
    shadow.SetColour(Rml::Colourb(0, 0, 0, 128));
    EXPECT_FALSE(shadow.HasUniqueTexture());
    EXPECT_EQ(shadow.GetLayer(), Rml::FontEffect::Layer::Back);
    Rml::FontGlyph glyph;
    Rml::Vector2i origin(1, 1), size(4, 4);
    EXPECT_TRUE(shadow.GetGlyphMetrics(origin, size, glyph));
    EXPECT_EQ(origin, Rml::Vector2i(3, 4));
    EXPECT_EQ(size, Rml::Vector2i(4, 4));

    /* Equal parameters and colour give equal fingerprints; any difference another one. */
    Rml::FontEffectShadow same, other;
    same.Initialise(Rml::Vector2i(2, 3));
    same.SetColour(Rml::Colourb(0, 0, 0, 128));
    other.Initialise(Rml::Vector2i(2, 4));
    other.SetColour(Rml::Colourb(0, 0, 0, 128));
    EXPECT_EQ(shadow.GetFingerprint(), same.GetFingerprint());
    EXPECT_NE(shadow.GetFingerprint(), other.GetFingerprint());

    /* Outline: the glyph's 2x2 coverage grown by one pixel on every side. */
    Rml::FontEffectOutline outline;
    EXPECT_FALSE(outline.Initialise(0));
    ASSERT_TRUE(outline.Initialise(1));
    EXPECT_TRUE(outline.HasUniqueTexture());
    Rml::FontEffectOutline outline2;
    outline2.Initialise(1);
    EXPECT_EQ(outline.GetFingerprint(), outline2.GetFingerprint());
    EXPECT_NE(outline.GetFingerprint(), shadow.GetFingerprint());
    const Rml::byte coverage[4] = {255, 255, 255, 255};
    glyph.bitmap_data = coverage;
    glyph.bitmap_dimensions = Rml::Vector2i(2, 2);
    glyph.dimensions = Rml::Vector2i(2, 2);
    glyph.color_format = Rml::ColorFormat::A8;
    origin = Rml::Vector2i(0, 0);
    size = Rml::Vector2i(2, 2);
    ASSERT_TRUE(outline.GetGlyphMetrics(origin, size, glyph));
    EXPECT_EQ(origin, Rml::Vector2i(-1, -1));
    EXPECT_EQ(size, Rml::Vector2i(4, 4));
    std::vector<Rml::byte> pixels(size_t(size.x * size.y * 4), 0);
    outline.GenerateGlyphTexture(pixels.data(), size, size.x * 4, glyph);
    auto alpha = [&](int x, int y) { return pixels[size_t((y * size.x + x) * 4 + 3)]; };
    EXPECT_EQ(alpha(1, 0), 255); /* above the glyph */
    EXPECT_EQ(alpha(0, 1), 255); /* left of it */
    EXPECT_EQ(alpha(0, 0), 0);   /* the corner is outside the round brush */
    EXPECT_EQ(alpha(2, 2), 255);

    Rml::FontEffectList list = {std::make_shared<Rml::FontEffectShadow>(shadow)};
    auto effects = std::make_shared<Rml::FontEffects>();
    effects->list = list;
    Rml::Property p(Rml::FontEffectsPtr(effects), Rml::Unit::FONTEFFECT);
    EXPECT_EQ(p.Get<Rml::FontEffectsPtr>()->list.size(), 1u);
}

TEST(RmlVariant, Conversions)
{
    using Rml::Variant;
    EXPECT_EQ(Variant(3.7).Get<int>(), 3);
    EXPECT_EQ(Variant(-3.7f).Get<int>(), -3);
    EXPECT_EQ(Variant(1e300).Get<int>(), std::numeric_limits<int>::max());
    EXPECT_EQ(Variant(std::nan("")).Get<int>(5), 5);
    EXPECT_FLOAT_EQ(Variant(1e300).Get<float>(), std::numeric_limits<float>::max());
    EXPECT_EQ(Variant(7).Get<double>(), 7.0);
    EXPECT_EQ(Variant("42").Get<int>(), 42);
    EXPECT_EQ(Variant(" 2.5 ").Get<float>(), 2.5f);
    EXPECT_EQ(Variant("2.5").Get<int>(), 2);
    EXPECT_EQ(Variant("x").Get<int>(9), 9);
    EXPECT_EQ(Variant("").Get<int>(9), 9);
    EXPECT_EQ(Variant(3.0).Get<Rml::String>(), "3");
    EXPECT_EQ(Variant(0.25f).Get<Rml::String>(), "0.25");
    EXPECT_EQ(Variant(-12).Get<Rml::String>(), "-12");
    EXPECT_EQ(Variant(true).Get<Rml::String>(), "1");
    EXPECT_TRUE(Variant("true").Get<bool>());
    EXPECT_FALSE(Variant("0").Get<bool>());
    EXPECT_TRUE(Variant(2).Get<bool>());
    EXPECT_EQ(Variant(true).Get<int>(), 1);
    EXPECT_EQ(Variant("play").GetType(), Variant::STRING);
    EXPECT_EQ(Variant(1.0).GetType(), Variant::DOUBLE);
    EXPECT_EQ(Variant().GetType(), Variant::NONE);
    EXPECT_EQ(Variant().Get<Rml::String>("d"), "d");
    EXPECT_EQ(Variant(Rml::Colourb(1, 2, 3, 4)).Get<Rml::Colourb>(), Rml::Colourb(1, 2, 3, 4));
    EXPECT_EQ(Variant(Rml::Vector2f(1, 2)).Get<Rml::String>(), "1, 2");
    EXPECT_TRUE(Variant(5) == Variant(5));
    EXPECT_FALSE(Variant(5) == Variant(5.0));
}

TEST(RmlStrings, Utf8AndSplitting)
{
    const Rml::String text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    std::vector<char32_t> seen;
    for (Rml::StringIteratorU8 it(text); it; ++it)
        seen.push_back(char32_t(*it));
    EXPECT_EQ(seen, (std::vector<char32_t>{U'a', 0xE9, 0x20AC, 0x1F600}));
    EXPECT_EQ(Rml::StringUtilities::LengthUTF8(text), 4);
    EXPECT_EQ(Rml::StringUtilities::ToUTF8(Rml::Character(0x20AC)), "\xE2\x82\xAC");
    EXPECT_EQ(Rml::StringUtilities::ToUTF8(Rml::Character(0xD800)), "\xEF\xBF\xBD");
    /* Broken sequences read as the replacement character and never run past the end. */
    const Rml::String broken = "\xE2\x82";
    Rml::StringIteratorU8 it(broken);
    EXPECT_EQ(*it, Rml::Character::Replacement);
    Rml::StringList parts;
    Rml::StringUtilities::ExpandString(parts, " none, select ,start,, crystal ", ',');
    EXPECT_EQ(parts, (Rml::StringList{"none", "select", "start", "crystal"}));
    parts.clear();
    Rml::StringUtilities::ExpandString(parts, "a: f(1; 2); b: c", ';', '(', ')');
    EXPECT_EQ(parts, (Rml::StringList{"a: f(1; 2)", "b: c"}));
    EXPECT_EQ(Rml::StringUtilities::DecodeRml(Rml::StringUtilities::EncodeRml("<a & 'b'>")), "<a & 'b'>");
}

TEST(RmlInterfaces, DefaultJoinPath)
{
    Rml::SystemInterface system;
    const struct {
        const char *document, *path, *joined;
    } cases[] = {
        {"ui/frontend.rml", "menu.rcss", "ui/menu.rcss"},
        {"fonts/lithos/x.fnt", "x_0.tga", "fonts/lithos/x_0.tga"},
        {"ui/a/b.rml", "../c/./d.tga", "ui/c/d.tga"},
        {"ui/b.rml", "../../../../etc/passwd", "etc/passwd"},
        {"ui/b.rml", "/abs/file.tga", "/abs/file.tga"},
        {"b.rml", "c.tga", "c.tga"},
        {"", "controller/pc/x.tga", "controller/pc/x.tga"},
        {"ui\\win\\doc.rml", "img.tga", "ui/win/img.tga"},
        {"/root/doc.rml", "../../x", "/x"},
    };
    for (auto &c : cases) {
        Rml::String out;
        system.JoinPath(out, c.document, c.path);
        EXPECT_EQ(out, c.joined) << c.document << " + " << c.path;
    }
    Rml::String translated;
    EXPECT_EQ(system.TranslateString(translated, "#Token"), 0);
    EXPECT_EQ(translated, "#Token");
}

TEST(RmlStreams, MemoryStreamReadsSeeksAndWrites)
{
    Rml::StreamMemory s;
    EXPECT_EQ(s.Write("hello world"), 11u);
    EXPECT_TRUE(s.Seek(0, 0));
    char buffer[6] = {};
    EXPECT_EQ(s.Read(buffer, 5), 5u);
    EXPECT_STREQ(buffer, "hello");
    EXPECT_TRUE(s.Seek(-5, 2));
    Rml::String rest;
    EXPECT_EQ(s.Read(rest, 100), 5u);
    EXPECT_EQ(rest, "world");
    EXPECT_FALSE(s.Seek(1, 2));
    EXPECT_FALSE(s.Seek(-1, 0));
    EXPECT_FALSE(s.Seek(0, 3));
    EXPECT_EQ(s.Tell(), 11u);
    EXPECT_TRUE(s.IsEOS());
}

class RmlCoreTest : public RmlTest {};

TEST_F(RmlCoreTest, FileInterfaceLoadsWholeFilesAndStreamsOpenThroughIt)
{
    files.files["a.txt"] = std::string("abc\0def", 7);
    Rml::String data;
    EXPECT_TRUE(Rml::GetFileInterface()->LoadFile("a.txt", data));
    EXPECT_EQ(data, std::string("abc\0def", 7));
    EXPECT_FALSE(Rml::GetFileInterface()->LoadFile("b.txt", data));
    Rml::StreamFile f;
    EXPECT_TRUE(f.Open("a.txt"));
    EXPECT_EQ(f.Length(), 7u);
    EXPECT_EQ(f.GetSourceURL(), "a.txt");
    EXPECT_FALSE(f.Open("missing.txt"));
    EXPECT_TRUE(system.Logged("missing.txt"));
    EXPECT_EQ(Rml::GetSystemInterface(), &system);
    EXPECT_EQ(Rml::GetRenderInterface(), &render);
    EXPECT_EQ(Rml::GetFontEngineInterface(), &fonts);
    EXPECT_TRUE(Rml::LoadFontFace("fonts/roboto/roboto_12.fnt"));
    EXPECT_EQ(fonts.loaded_files, (std::vector<std::string>{"fonts/roboto/roboto_12.fnt"}));
    EXPECT_EQ(Rml::CreateContext("main", Rml::Vector2i(1, 1)), nullptr);
    EXPECT_EQ(Rml::GetContext("main"), context);
}

TEST_F(RmlCoreTest, CallbackTexturesRunOnceAndWarnExactlyOnFailure)
{
    int runs = 0;
    Rml::Texture good, bad;
    good.Set("font-face-layer", [&runs](Rml::RenderInterface *ri, const Rml::String &, Rml::TextureHandle &h,
                                        Rml::Vector2i &d) {
        runs++;
        Rml::byte pixels[16] = {};
        return ri->GenerateTexture(h, pixels, d = Rml::Vector2i(2, 2));
    });
    EXPECT_EQ(runs, 0);
    const Rml::TextureHandle h = good.GetHandle(&render);
    EXPECT_NE(h, 0u);
    EXPECT_EQ(good.GetHandle(&render), h);
    EXPECT_EQ(good.GetDimensions(&render), Rml::Vector2i(2, 2));
    EXPECT_EQ(runs, 1);

    bad.Set("font-face-layer", [](Rml::RenderInterface *, const Rml::String &, Rml::TextureHandle &, Rml::Vector2i &) {
        return false;
    });
    EXPECT_EQ(bad.GetHandle(), 0u);
    EXPECT_EQ(bad.GetDimensions(), Rml::Vector2i(0, 0));
    const auto warnings = system.Messages(Rml::Log::LT_WARNING);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "Failed to generate texture from callback function font-face-layer.");
}

TEST_F(RmlCoreTest, FileTexturesShareTheStoreAndReloadAfterRelease)
{
    render.texture_files["ui/img/a.tga"] = Rml::Vector2i(8, 4);
    Rml::Texture a, b, missing;
    a.Set("img/a.tga", "ui/doc.rml");
    b.Set("a.tga", "ui/img/other.rml");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.GetSource(), "ui/img/a.tga");
    const Rml::TextureHandle first = a.GetHandle();
    EXPECT_NE(first, 0u);
    EXPECT_EQ(b.GetHandle(), first);
    EXPECT_EQ(render.loads.size(), 1u);

    Rml::ReleaseTexture("ui/img/a.tga");
    EXPECT_EQ(render.textures_released, 1);
    EXPECT_EQ(render.loads.size(), 1u); /* nothing loads until the next use */
    const Rml::TextureHandle second = b.GetHandle();
    EXPECT_NE(second, 0u);
    EXPECT_NE(second, first);
    EXPECT_EQ(render.loads, (std::vector<std::string>{"ui/img/a.tga", "ui/img/a.tga"}));
    Rml::ReleaseTexture("ui/never/loaded.tga");

    missing.Set("nope.tga", "ui/doc.rml");
    EXPECT_EQ(missing.GetHandle(), 0u);
    EXPECT_EQ(missing.GetDimensions(), Rml::Vector2i(0, 0));
}

TEST_F(RmlCoreTest, GeometryCompilesOnceAndShutdownReleasesEverything)
{
    Rml::Vertex v[4];
    int i[6];
    Rml::GeometryUtilities::GenerateQuad(v, i, Rml::Vector2f(10, 20), Rml::Vector2f(4, 2), Rml::Colourb(1, 2, 3, 4),
                                         Rml::Vector2f(0.1f, 0.2f), Rml::Vector2f(0.3f, 0.4f), 8);
    EXPECT_EQ(v[0].position, Rml::Vector2f(10, 20));
    EXPECT_EQ(v[1].position, Rml::Vector2f(14, 20));
    EXPECT_EQ(v[2].position, Rml::Vector2f(14, 22));
    EXPECT_EQ(v[3].position, Rml::Vector2f(10, 22));
    EXPECT_EQ(v[1].tex_coord, Rml::Vector2f(0.3f, 0.2f));
    EXPECT_EQ(v[3].tex_coord, Rml::Vector2f(0.1f, 0.4f));
    EXPECT_EQ(v[2].colour, Rml::Colourb(1, 2, 3, 4));
    EXPECT_EQ(std::vector<int>(i, i + 6), (std::vector<int>{8, 11, 9, 9, 11, 10}));

    render.texture_files["t.tga"] = Rml::Vector2i(1, 1);
    Rml::Texture texture;
    texture.Set("t.tga");
    auto *kept = new Rml::GeometryList(2);
    for (auto &g : *kept) {
        g.GetVertices().assign(v, v + 4);
        g.GetIndices().assign(i, i + 6);
        g.SetTexture(&texture);
    }
    (*kept)[0].Render(Rml::Vector2f(1, 1));
    (*kept)[0].Render(Rml::Vector2f(2, 2));
    (*kept)[1].Render(Rml::Vector2f(0, 0));
    kept->resize(5); /* entries move; their compiled handles go with them */
    (*kept)[0].Render(Rml::Vector2f(3, 3));
    EXPECT_EQ(render.compiled, 2);
    EXPECT_EQ(render.draws.size(), 4u);
    EXPECT_EQ(render.draws[1].translation, Rml::Vector2f(2, 2));
    EXPECT_EQ(render.draws[3].geometry, render.draws[0].geometry);

    /* Immediate drawing when the render interface does not compile. */
    render.support_compile = false;
    Rml::Geometry immediate;
    immediate.GetVertices().assign(v, v + 4);
    immediate.GetIndices().assign(i, i + 6);
    immediate.Render(Rml::Vector2f(5, 5));
    EXPECT_EQ(render.draws.back().geometry, 0u);
    EXPECT_EQ(render.draws.back().num_vertices, 4);

    Rml::Shutdown();
    EXPECT_EQ(render.compiled, render.released_geometry);
    EXPECT_TRUE(render.live_geometry.empty());
    EXPECT_TRUE(render.live_textures.empty());
    const int calls = render.calls;
    delete kept; /* after Shutdown: nothing reaches the render interface */
    texture = Rml::Texture();
    EXPECT_EQ(render.calls, calls);
}
