/*
 * The bitmap-font engine: choosing and building faces (scores, loading on demand, the
 * faulty descriptors and pages), glyph activation and the version, string widths and
 * text quads, layers and their configurations, page pixels, and the engine interface the
 * UI library calls.
 */
#include <RmlUi/Core.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <iterator>
#include <functional>
#include <set>

#include "tests/platform/rml/support/rml_test_support.h"
#include "tools/mkfont/fontwrite.h"
#include "tools/mktga/tgawrite.h"
#include "ui/fontengine_bitmap.h"

using Rml::Colourb;
using Rml::Vector2f;
using Rml::Vector2i;
using Rml::BMFont::FontEngineInterfaceBitmap;
using Rml::BMFont::FontFaceHandleBitmap;
using Rml::BMFont::FontFaceLayer;
using Rml::BMFont::FontProvider;

namespace {

/* The synthetic glyphs of a test face: every printable ASCII letter a 4 x 6 block of
 * coverage 200 standing on the baseline, advance 6; '#' a 10 x 10 block; the space empty
 * with advance 4. */
const int kGlyphW = 4, kGlyphH = 6, kAdvance = 6;

FontWriteFace TestFace(const std::string &face, int size, bool bold = false, bool italic = false)
{
    FontWriteFace f;
    f.face = face;
    f.size = size;
    f.bold = bold;
    f.italic = italic;
    f.line_height = 20;
    f.base = 16;
    for (uint32_t c = 32; c < 127; c++) {
        FontWriteGlyph g;
        g.id = c;
        g.xadvance = c == ' ' ? 4 : kAdvance;
        if (c == '#') {
            g.width = g.height = 10;
        } else if (c != ' ') {
            g.width = kGlyphW;
            g.height = kGlyphH;
        }
        g.xoffset = c == ' ' ? 0 : 1;
        g.yoffset = f.base - g.height;
        g.coverage.assign(size_t(g.width * g.height), 200);
        f.glyphs.push_back(g);
    }
    return f;
}

std::string ReadFixture(const std::string &name)
{
    std::ifstream in(std::string(UI_FONT_FIXTURE_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/* An effect drawn in front of the text, to see where configurations put such layers. */
class FrontEffect : public Rml::FontEffect {
public:
    FrontEffect()
    {
        SetLayer(Layer::Front);
        UpdateFingerprint("front", {1});
    }
};

std::shared_ptr<const Rml::FontEffect> Shadow(int dx, int dy)
{
    auto e = std::make_shared<Rml::FontEffectShadow>();
    e->Initialise(Vector2i(dx, dy));
    e->SetColour(Colourb(0, 0, 0, 200));
    return e;
}

std::shared_ptr<const Rml::FontEffect> Outline(int width)
{
    auto e = std::make_shared<Rml::FontEffectOutline>();
    e->Initialise(width);
    e->SetColour(Colourb(255, 0, 0, 255));
    return e;
}

} // namespace

class BMFontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Rml::BMFont::GlyphLoadLogEnabled = false;
        Rml::SetRenderInterface(&render);
        Rml::SetSystemInterface(&system);
        Rml::SetFileInterface(&files);
        Rml::SetFontEngineInterface(&engine);
        ASSERT_TRUE(Rml::Initialise());
        context = Rml::CreateContext("main", Vector2i(1920, 1080));
        ASSERT_NE(context, nullptr);
    }
    void TearDown() override
    {
        Rml::Shutdown();
        Rml::SetFontEngineInterface(nullptr);
        Rml::BMFont::GlyphLoadLogEnabled = false;
    }

    /* Writes a face's descriptor at path (its page beside it) into the fake files. */
    void AddFont(const std::string &path, const FontWriteFace &face, FontWritePage kind = FONT_PAGE_GREY)
    {
        const std::string page_path = path.substr(0, path.rfind('.')) + ".tga";
        const std::string page_file = page_path.substr(page_path.rfind('/') + 1);
        std::string descriptor, page;
        ASSERT_TRUE(FONT_Write(face, page_file, kind, descriptor, page));
        files.files[path] = descriptor;
        files.files[page_path] = page;
    }
    /* A registered face of family "test" (descriptor face "Test"). */
    FontFaceHandleBitmap *LoadTestFace(FontWritePage kind = FONT_PAGE_GREY)
    {
        AddFont("fonts/test_16.fnt", TestFace("Test", 16), kind);
        EXPECT_TRUE(provider().RegisterFontFace("fonts/test_16.fnt"));
        FontFaceHandleBitmap *face = provider().GetFontFaceHandle("test", 0, 400, 16);
        EXPECT_NE(face, nullptr);
        return face;
    }
    FontProvider &provider() { return engine.GetProvider(); }
    int Opened(const std::string &path) const
    {
        return int(std::count(files.opened.begin(), files.opened.end(), path));
    }

    RmlTest::RecordingRenderInterface render;
    RmlTest::FakeSystemInterface system;
    RmlTest::MemoryFileInterface files;
    FontEngineInterfaceBitmap engine;
    Rml::Context *context = nullptr;
};

TEST_F(BMFontTest, FaceChoice)
{
    AddFont("fonts/f_32.fnt", TestFace("F", 32));
    AddFont("fonts/f_31.fnt", TestFace("F", 31));
    AddFont("fonts/f_30.fnt", TestFace("F", 30));
    AddFont("fonts/f_34.fnt", TestFace("F", 34));
    AddFont("fonts/g_20.fnt", TestFace("G", 20));
    AddFont("fonts/lithos.fnt", TestFace("Lithos Pro Regular", 18));
    for (const char *p : {"fonts/f_32.fnt", "fonts/f_31.fnt", "fonts/f_30.fnt", "fonts/f_34.fnt", "fonts/g_20.fnt",
                          "fonts/lithos.fnt"})
        ASSERT_TRUE(engine.LoadFontFace(p, false, Rml::Style::FontWeight::Auto));

    /* Nothing loaded: the registration is built; the same request again loads nothing. */
    FontFaceHandleBitmap *f32 = provider().GetFontFaceHandle("f", 0, 400, 32);
    ASSERT_NE(f32, nullptr);
    EXPECT_EQ(f32->GetMetrics().size, 32);
    EXPECT_EQ(provider().GetFontFaceHandle("f", 0, 400, 32), f32);
    EXPECT_EQ(Opened("fonts/f_32.fnt"), 2); /* the registration scan and one build */
    EXPECT_EQ(provider().GetNumFaces(), 1);

    /* Size 31 at the same weight: the size-32 face scores 113, nothing loads. */
    EXPECT_EQ(provider().GetFontFaceHandle("f", 0, 400, 31), f32);
    EXPECT_EQ(Opened("fonts/f_31.fnt"), 1);
    /* At another weight it scores only 112: the size-31 descriptor loads. */
    FontFaceHandleBitmap *f31 = provider().GetFontFaceHandle("f", 0, 700, 31);
    ASSERT_NE(f31, nullptr);
    EXPECT_EQ(f31->GetMetrics().size, 31);
    EXPECT_EQ(provider().GetNumFaces(), 2);

    struct Case {
        const char *what;
        const char *family;
        int style, weight, size;
        int expect_size; /* of the face returned */
        const char *expect_family;
    };
    const Case cases[] = {
        {"size 30 at weight 400: the size-31 face is one off", "f", 0, 400, 30, 31, "f"},
        {"size 30 at weight 700 loads its descriptor", "f", 0, 700, 30, 30, "f"},
        {"italic asked, none registered: the best loaded", "f", 1, 400, 33, 32, "f"},
        {"unknown family: the best of another family", "nope", 0, 400, 31, 31, "f"},
        {"mixed case never matches by name", "F", 0, 400, 32, 32, "f"},
        {"the debugger's font is served by lithos pro regular", "rmlui-debugger-font", 0, 400, 18, 18,
         "lithos pro regular"},
    };
    for (const Case &c : cases) {
        FontFaceHandleBitmap *face =
            provider().GetFontFaceHandle(c.family, uint8_t(c.style), uint16_t(c.weight), c.size);
        ASSERT_NE(face, nullptr) << c.what;
        EXPECT_EQ(face->GetMetrics().size, c.expect_size) << c.what;
        EXPECT_EQ(face->GetFamily(), c.expect_family) << c.what;
    }
    EXPECT_EQ(provider().GetNumFaces(), 4);
    /* Equal scores: the earlier-loaded face wins. Fresh provider: 30 then 34 loaded, 32 asked
     * with no size-32 registration. */
    FontProvider fresh;
    ASSERT_TRUE(fresh.RegisterFontFace("fonts/f_30.fnt"));
    ASSERT_TRUE(fresh.RegisterFontFace("fonts/f_34.fnt"));
    FontFaceHandleBitmap *a = fresh.GetFontFaceHandle("f", 0, 400, 30);
    FontFaceHandleBitmap *b = fresh.GetFontFaceHandle("f", 0, 400, 34);
    ASSERT_TRUE(a && b && a != b);
    EXPECT_EQ(fresh.GetFontFaceHandle("f", 0, 400, 32), a);
    EXPECT_EQ(fresh.GetNumFaces(), 2);

    /* Nothing registered and nothing loaded: none. */
    FontProvider empty;
    EXPECT_EQ(empty.GetFontFaceHandle("f", 0, 400, 32), nullptr);
}

TEST_F(BMFontTest, ReleaseRebuildsFacesWithNoActiveGlyph)
{
    FontFaceHandleBitmap *face = LoadTestFace();
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->PreloadGlyphs("abc"), 3);
    engine.ReleaseFontResources();
    EXPECT_EQ(provider().GetNumFaces(), 0);
    EXPECT_EQ(provider().GetRegistrations().size(), 1u);
    FontFaceHandleBitmap *again = provider().GetFontFaceHandle("test", 0, 400, 16);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->GetActiveGlyphs().empty());
    EXPECT_EQ(Opened("fonts/test_16.fnt"), 3);
}

TEST_F(BMFontTest, ADescriptorThatDisagreesWithItsHeaderLoadsOnce)
{
    /* The head says size 31 (a comment inside the first 200 bytes), the info element 30. */
    std::string descriptor, page;
    ASSERT_TRUE(FONT_Write(TestFace("Liar", 30), "liar.tga", FONT_PAGE_GREY, descriptor, page));
    descriptor.insert(descriptor.find("<font>") + 6, "<!-- face=\"Liar\" size=\"31\" italic=\"0\" bold=\"0\" -->");
    files.files["fonts/liar.fnt"] = descriptor;
    files.files["fonts/liar.tga"] = page;
    ASSERT_TRUE(provider().RegisterFontFace("fonts/liar.fnt"));
    EXPECT_EQ(provider().GetRegistrations()[0].size, 31);
    for (int i = 0; i < 3; i++) {
        FontFaceHandleBitmap *face = provider().GetFontFaceHandle("liar", 0, 400, 31);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->GetMetrics().size, 30);
    }
    EXPECT_EQ(provider().GetNumFaces(), 1);
    EXPECT_EQ(Opened("fonts/liar.fnt"), 2);
    /* After a release it may be tried once more. */
    engine.ReleaseFontResources();
    provider().GetFontFaceHandle("liar", 0, 400, 31);
    provider().GetFontFaceHandle("liar", 0, 400, 31);
    EXPECT_EQ(provider().GetNumFaces(), 1);
    EXPECT_EQ(Opened("fonts/liar.fnt"), 3);
}

TEST_F(BMFontTest, FaultyDescriptorsAndPages)
{
    std::string good, good_page;
    ASSERT_TRUE(FONT_Write(TestFace("Good", 16), "p.tga", FONT_PAGE_GREY, good, good_page));
    auto with = [](std::string text, const std::string &from, const std::string &to) {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    auto header = [&](int type, int bits, int width = 4, int height = 4) {
        std::string t(18, '\0');
        t[2] = char(type);
        t[12] = char(width);
        t[14] = char(height);
        t[16] = char(bits);
        return t;
    };
    std::string type10 = header(10, 32) + std::string(64, '\0');
    std::string grey24 = header(3, 24) + std::string(48, '\0');
    std::string rgb8 = header(2, 8) + std::string(16, '\0');
    std::string tiny = header(3, 8).substr(0, 18);
    std::string short_grey = header(3, 8, 100, 100) + std::string(100, '\0');
    std::string negative = header(3, 8, 0xf0, 4) + std::string(64, '\0');
    negative[13] = char(0xff); /* width -16 */

    struct Case {
        const char *what;
        std::string descriptor;
        std::string page; /* at p.tga */
        const char *logged; /* null: nothing logged */
    };
    const Case cases[] = {
        {"the good one builds", good, good_page, nullptr},
        {"no page file", with(good, "file=\"p.tga\"", "file=\"\""), good_page, nullptr},
        {"only a page without id", with(good, "id=\"0\" file", "file"), good_page,
         "Only single font textures are supported in Bitmap Font Engine"},
        {"no family", with(good, "face=\"Good\"", "face=\"\""), good_page, nullptr},
        {"size 0", with(good, "size=\"16\"", "size=\"0\""), good_page, nullptr},
        {"no characters", good.substr(0, good.find("<chars")) + "</font>", good_page, nullptr},
        {"page missing", with(good, "p.tga", "q.tga"), good_page, nullptr},
        {"page of another size", with(good, "scaleW=\"", "scaleW=\"1"), good_page, "Texture dimension mismatch."},
        {"compressed page", good, type10, "Only 24/32bit, or B&W uncompressed TGAs are supported."},
        {"grey page of 24 bits", good, grey24, "Unsupported colour mode"},
        {"true-colour page of 8 bits", good, rgb8, "Unsupported colour mode"},
        {"page of 18 bytes", good, tiny, nullptr},
        {"page shorter than its pixels", good, short_grey, "shorter than"},
        {"page of negative width", good, negative, "no pixels"},
    };
    for (const Case &c : cases) {
        system.log.clear();
        files.files["p.tga"] = c.page;
        FontProvider local;
        const bool built = local.BuildFontFace(reinterpret_cast<const Rml::byte *>(c.descriptor.data()),
                                               c.descriptor.size(), "desc.fnt", "");
        EXPECT_EQ(built, &c == &cases[0]) << c.what;
        EXPECT_EQ(local.GetNumFaces(), built ? 1 : 0) << c.what;
        if (c.logged)
            EXPECT_TRUE(system.Logged(c.logged)) << c.what;
        else
            EXPECT_TRUE(system.log.empty()) << c.what << ": " << system.log[0].second;
    }

    /* Characters outside the page or beyond any page's reach are left out; the rest stay. */
    std::string partly = with(good, "<char id=\"33\" x=\"", "<char id=\"33\" x=\"9999");
    const size_t quote = partly.find("<char id=\"34\"");
    partly = partly.substr(0, quote) + with(partly.substr(quote), "xadvance=\"6\"", "xadvance=\"2147483647\"");
    files.files["p.tga"] = good_page;
    system.log.clear();
    FontProvider local;
    ASSERT_TRUE(local.BuildFontFace(reinterpret_cast<const Rml::byte *>(partly.data()), partly.size(), "desc.fnt", ""));
    EXPECT_TRUE(system.Logged("desc.fnt: 2 characters lie outside their"));
    FontFaceHandleBitmap *face = local.GetFace(0);
    EXPECT_EQ(face->GetAllGlyphs().size(), 95u - 2u);
    EXPECT_EQ(face->GetGlyph('!'), nullptr);
    EXPECT_EQ(face->GetGlyph('"'), nullptr);
    EXPECT_NE(face->GetGlyph('#'), nullptr);
}

TEST_F(BMFontTest, FaultyTwinsFromTheFontWriter)
{
    for (const char *name : {"grey_16", "rgba_16", "truncated_16", "lateheader_16", "lyingrects_16"}) {
        files.files[std::string("fonts/") + name + ".fnt"] = ReadFixture(std::string(name) + ".fnt");
        files.files[std::string("fonts/") + name + ".tga"] = ReadFixture(std::string(name) + ".tga");
        ASSERT_FALSE(files.files[std::string("fonts/") + name + ".fnt"].empty()) << name;
    }
    /* The info element past byte 200: never registered. */
    EXPECT_TRUE(provider().RegisterFontFace("fonts/grey_16.fnt"));
    EXPECT_FALSE(provider().RegisterFontFace("fonts/lateheader_16.fnt"));
    EXPECT_TRUE(provider().RegisterFontFace("fonts/truncated_16.fnt"));
    EXPECT_TRUE(provider().RegisterFontFace("fonts/lyingrects_16.fnt"));
    ASSERT_EQ(provider().GetRegistrations().size(), 3u);

    /* A cut page builds nothing; the request then gets the best face loaded. */
    system.log.clear();
    FontFaceHandleBitmap *grey = provider().GetFontFaceHandle("fixture", 0, 400, 16);
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(provider().GetFontFaceHandle("fixture truncated", 0, 400, 16), grey);
    EXPECT_TRUE(system.Logged("fonts/truncated_16.tga is shorter than"));
    /* Rectangles outside the page are left out; with none left there is no face. */
    EXPECT_EQ(provider().GetFontFaceHandle("fixture lying", 0, 400, 16), grey);
    EXPECT_TRUE(system.Logged("lie outside their"));
    EXPECT_EQ(provider().GetNumFaces(), 1);

    /* The good face draws text from its generated glyphs. */
    EXPECT_GT(grey->GetStringWidth("Tarq", 0.f, 0), 20);
    EXPECT_FLOAT_EQ(grey->GetMetrics().underline_position, 3.f);
    EXPECT_FLOAT_EQ(grey->GetMetrics().underline_thickness, 1.f);
    EXPECT_GT(grey->GetMetrics().x_height, 0.f);
}

TEST_F(BMFontTest, PagesGreyAndTrueColour)
{
    /* Rows: grey pages keep the file's order whatever the origin bit; true-colour pages
     * with the bit clear are stored bottom-up and turned. */
    const std::vector<uint8_t> grey = {1, 2, 3, 4, 5, 6}; /* 3 x 2 */
    std::string g = FONT_EncodeGreyTGA(3, 2, grey);
    g[17] = 0; /* origin bit clear: still file order */
    files.files["g.tga"] = g;
    Rml::BMFont::TGAPage page;
    ASSERT_TRUE(Rml::BMFont::LoadTGA("g.tga", page));
    EXPECT_EQ(page.format, Rml::ColorFormat::A8);
    EXPECT_EQ(page.pixels, std::vector<Rml::byte>(grey.begin(), grey.end()));

    const std::vector<uint8_t> rgba = {10, 20, 30, 40, 50, 60, 70, 80}; /* 1 x 2, top row first */
    for (bool top_down : {false, true})
        for (int bits : {24, 32}) {
            files.files["c.tga"] = TGA_Encode(1, 2, rgba, bits, top_down);
            ASSERT_TRUE(Rml::BMFont::LoadTGA("c.tga", page));
            EXPECT_EQ(page.format, Rml::ColorFormat::RGBA8);
            const std::vector<Rml::byte> expect = {10, 20, 30, Rml::byte(bits == 32 ? 40 : 255),
                                                   50, 60, 70, Rml::byte(bits == 32 ? 80 : 255)};
            EXPECT_EQ(page.pixels, expect) << bits << " bits, top_down " << top_down;
        }
}

TEST_F(BMFontTest, GlyphActivationAndTheVersion)
{
    FontFaceHandleBitmap *face = LoadTestFace();
    ASSERT_NE(face, nullptr);
    EXPECT_TRUE(face->GetActiveGlyphs().empty());
    /* Below 32 nothing activates; a code point the face lacks is none. */
    for (uint32_t c : {0u, 9u, 31u, 0x263au})
        EXPECT_EQ(face->GetGlyph(c), nullptr) << c;
    EXPECT_FALSE(face->IsDirty());

    /* The report only while the switch is on, and only at the first use. */
    EXPECT_NE(face->GetGlyph('A'), nullptr);
    EXPECT_TRUE(system.log.empty());
    Rml::BMFont::GlyphLoadLogEnabled = true;
    EXPECT_NE(face->GetGlyph('B'), nullptr);
    EXPECT_NE(face->GetGlyph('B'), nullptr);
    /* A glyph loaded late is normal: a debug line, no error. */
    EXPECT_TRUE(system.Messages(Rml::Log::LT_ERROR).empty());
    ASSERT_EQ(system.Messages(Rml::Log::LT_DEBUG).size(), 1u);
    EXPECT_EQ(system.Messages(Rml::Log::LT_DEBUG)[0], "New glyph loaded, Font: test, 16, Char: B");
    Rml::BMFont::GlyphLoadLogEnabled = false;

    /* Three new letters and one known: 3. All known: 0. */
    EXPECT_EQ(face->PreloadGlyphs("xyzA"), 3);
    EXPECT_EQ(engine.PreloadGlyphs(Rml::FontFaceHandle(face), "xyzAB"), 0);
    /* The active copy shares the bitmap of the descriptor's glyph. */
    EXPECT_EQ(face->GetActiveGlyphs().at('x').bitmap_data, face->GetAllGlyphs().at('x').bitmap_data);
    EXPECT_EQ(face->GetActiveGlyphs().at('x').bitmap_owned_data, nullptr);

    /* However many glyphs arrived, the next generation raises the version by exactly one;
     * a generation without new glyphs leaves it. */
    EXPECT_EQ(face->GetVersion(), 0);
    Rml::GeometryList geometry;
    face->GenerateString(geometry, "AB", Vector2f(0, 0), Colourb(255, 255, 255, 255), 1.f, 0.f, 0);
    EXPECT_EQ(face->GetVersion(), 1);
    face->GenerateString(geometry, "AB", Vector2f(0, 0), Colourb(255, 255, 255, 255), 1.f, 0.f, 0);
    EXPECT_EQ(face->GetVersion(), 1);

    /* A glyph first met during a generation gets no quad in it; the next generation
     * raises the version and draws it. */
    geometry.clear();
    face->GenerateString(geometry, "AQ", Vector2f(0, 0), Colourb(255, 255, 255, 255), 1.f, 0.f, 0);
    ASSERT_EQ(geometry.size(), 1u);
    EXPECT_EQ(geometry[0].GetVertices().size(), 4u);
    EXPECT_EQ(face->GetVersion(), 1);
    geometry.clear();
    face->GenerateString(geometry, "AQ", Vector2f(0, 0), Colourb(255, 255, 255, 255), 1.f, 0.f, 0);
    EXPECT_EQ(face->GetVersion(), 2);
    EXPECT_EQ(geometry[0].GetVertices().size(), 8u);
}

TEST_F(BMFontTest, StringWidthAndLetterSpacing)
{
    FontFaceHandleBitmap *face = LoadTestFace();
    ASSERT_NE(face, nullptr);
    struct Case {
        const char *text;
        float spacing;
        int width;
    };
    const Case cases[] = {
        {"", 0.f, 0},
        {"abc", 0.f, 3 * kAdvance},
        {"a b", 0.f, 2 * kAdvance + 4},
        {"abc", 1.9f, 3 * (kAdvance + 1)},
        {"abc", -0.5f, 3 * kAdvance},
        {"abc", -2.f, 3 * (kAdvance - 2)},
        {"abc", -10.f, 0},                       /* a negative total is 0 */
        {"a\tb\x01" "c", 0.f, 3 * kAdvance},     /* control characters add nothing */
        {"a\xe2\x98\xba" "b", 0.f, 2 * kAdvance}, /* nor a character the face lacks */
    };
    for (const Case &c : cases) {
        EXPECT_EQ(face->GetStringWidth(c.text, c.spacing, 0), c.width) << c.text << " " << c.spacing;
        EXPECT_EQ(engine.GetStringWidth(Rml::FontFaceHandle(face), c.text, c.spacing, Rml::Character('a')), c.width);
        Rml::GeometryList geometry;
        EXPECT_EQ(face->GenerateString(geometry, c.text, Vector2f(0, 0), Colourb(), 1.f, c.spacing, 0), c.width)
            << c.text << " " << c.spacing;
    }    /* A long run of wide spacing saturates instead of wrapping round. */
    const std::string run(1000, 'a');
    EXPECT_EQ(face->GetStringWidth(run, 3e6f, 0), INT_MAX);
    Rml::GeometryList geometry;
    EXPECT_EQ(face->GenerateString(geometry, run, Vector2f(0, 0), Colourb(), 1.f, 3e6f, 0), INT_MAX);
    EXPECT_EQ(face->GetStringWidth(run, -3e6f, 0), 0);
}

TEST_F(BMFontTest, QuadsRoundToWholePixelsWithTheirIndices)
{
    FontFaceHandleBitmap *face = LoadTestFace();
    ASSERT_NE(face, nullptr);
    face->PreloadGlyphs("ab");
    struct Case {
        float pen_x, pen_y;
        float left, top; /* of the first quad */
    };
    /* Box origin: x offset 1, y offset from the baseline -6. */
    const Case cases[] = {
        {10.5f, 20.f, 12.f, 14.f}, {10.4f, 20.f, 11.f, 14.f}, {9.5f, 20.5f, 11.f, 15.f}, {-2.5f, 0.f, -2.f, -6.f},
    };
    for (const Case &c : cases) {
        Rml::GeometryList geometry;
        const Colourb colour(10, 20, 30, 128);
        EXPECT_EQ(face->GenerateString(geometry, "ab", Vector2f(c.pen_x, c.pen_y), colour, 1.f, 0.f, 0), 12);
        ASSERT_EQ(geometry.size(), 1u);
        const auto &v = geometry[0].GetVertices();
        const auto &i = geometry[0].GetIndices();
        ASSERT_EQ(v.size(), 8u);
        /* Top-left, top-right, bottom-right, bottom-left. */
        EXPECT_EQ(v[0].position, Vector2f(c.left, c.top)) << c.pen_x;
        EXPECT_EQ(v[1].position, Vector2f(c.left + kGlyphW, c.top));
        EXPECT_EQ(v[2].position, Vector2f(c.left + kGlyphW, c.top + kGlyphH));
        EXPECT_EQ(v[3].position, Vector2f(c.left, c.top + kGlyphH));
        /* The second glyph one advance on, rounded on its own (halves away from zero). */
        EXPECT_EQ(v[4].position.x, std::round(c.pen_x + float(kAdvance) + 1.f));
        EXPECT_EQ(i, (std::vector<int>{0, 3, 1, 1, 3, 2, 4, 7, 5, 5, 7, 6}));
        EXPECT_TRUE(v[0].colour == colour);
        EXPECT_EQ(geometry[0].GetTexture(), face->GetBaseLayer()->GetTexture(0));
    }

    /* Lines of one element append to the same entries. */
    Rml::GeometryList geometry;
    face->GenerateString(geometry, "ab", Vector2f(0, 0), Colourb(), 1.f, 0.f, 0);
    face->GenerateString(geometry, "a", Vector2f(0, 20), Colourb(), 1.f, 0.f, 0);
    ASSERT_EQ(geometry.size(), 1u);
    EXPECT_EQ(geometry[0].GetVertices().size(), 12u);
    EXPECT_EQ(geometry[0].GetIndices()[12], 8);

    /* A configuration index the face never gave out draws nothing. */
    for (Rml::FontEffectsHandle bad : {Rml::FontEffectsHandle(7), Rml::FontEffectsHandle(-1),
                                       Rml::FontEffectsHandle(uint64_t(1) << 40)}) {
        Rml::GeometryList none;
        EXPECT_EQ(engine.GenerateString(Rml::FontFaceHandle(face), bad, "ab", Vector2f(0, 0), Colourb(), 1.f, 0.f,
                                        none),
                  0);
        EXPECT_TRUE(none.empty());
    }
}

TEST_F(BMFontTest, OneTenByTenGlyphMakesOneSixteenPixelPage)
{
    FontFaceHandleBitmap *face = LoadTestFace();
    ASSERT_NE(face, nullptr);
    /* No active glyph: no rectangles, no pages, and the layout succeeds. */
    EXPECT_EQ(face->GetBaseLayer()->GetNumTextures(), 0);
    face->PreloadGlyphs("#");
    EXPECT_TRUE(face->RegenerateIfDirty());
    EXPECT_FALSE(face->RegenerateIfDirty());
    const FontFaceLayer *base = face->GetBaseLayer();
    ASSERT_EQ(base->GetNumTextures(), 1);
    ASSERT_EQ(base->GetAtlas().GetNumPages(), 1);
    EXPECT_EQ(base->GetAtlas().GetPage(0).GetSize(), Vector2i(16, 16));
    EXPECT_EQ(base->GetAtlas().GetRect(0).GetPosition(), Vector2i(1, 1));
    const FontFaceLayer::Box *box = base->GetBox('#');
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->page, 0);
    EXPECT_EQ(box->texcoords[0], Vector2f(1.f / 16, 1.f / 16));
    EXPECT_EQ(box->texcoords[1], Vector2f(11.f / 16, 11.f / 16));
    EXPECT_EQ(box->origin, Vector2f(1.f, -10.f));
    EXPECT_EQ(base->GetTexture(0)->GetDimensions(), Vector2i(16, 16));
}

TEST_F(BMFontTest, LayerConfigurationsOrderAndSharing)
{
    FontFaceHandleBitmap *face = LoadTestFace();
    ASSERT_NE(face, nullptr);
    face->PreloadGlyphs("ab");
    face->RegenerateIfDirty();
    auto shadow = Shadow(2, 3);
    auto outline = Outline(1);
    auto outline_twin = Outline(1); /* another object, the same fingerprint */
    auto front = std::make_shared<FrontEffect>();
    const FontFaceLayer *base = face->GetBaseLayer();

    EXPECT_EQ(engine.PrepareFontEffects(Rml::FontFaceHandle(face), {}), 0u);
    EXPECT_EQ(face->GetNumLayerConfigurations(), 1);

    struct Case {
        const char *what;
        Rml::FontEffectList effects;
        int index;
        std::vector<const Rml::FontEffect *> order; /* null = the base layer */
    };
    const Case cases[] = {
        {"shadow", {shadow}, 1, {shadow.get(), nullptr}},
        {"behind before the base, in front after", {shadow, front}, 2, {shadow.get(), nullptr, front.get()}},
        {"outline then shadow", {outline, shadow}, 3, {outline.get(), shadow.get(), nullptr}},
        {"the same again", {outline, shadow}, 3, {outline.get(), shadow.get(), nullptr}},
        {"another order", {shadow, outline}, 4, {shadow.get(), outline.get(), nullptr}},
        {"the first again", {shadow}, 1, {shadow.get(), nullptr}},
        {"twin outline", {outline_twin}, 5, {outline_twin.get(), nullptr}},
    };
    for (const Case &c : cases) {
        const int index = face->PrepareLayerConfiguration(c.effects);
        EXPECT_EQ(index, c.index) << c.what;
        std::vector<const Rml::FontEffect *> got;
        for (const FontFaceLayer *layer : face->GetLayerConfiguration(index))
            got.push_back(layer->GetFontEffect());
        EXPECT_EQ(got, c.order) << c.what;
    }
    auto layer_of = [&](int index, size_t at) { return face->GetLayerConfiguration(index)[at]; };
    const FontFaceLayer *shadow_layer = layer_of(1, 0);
    const FontFaceLayer *outline_layer = layer_of(3, 0);
    const FontFaceLayer *twin_layer = layer_of(5, 0);
    /* One layer per effect object. */
    EXPECT_EQ(layer_of(4, 0), shadow_layer);
    EXPECT_NE(twin_layer, outline_layer);
    /* The shadow shares the base layer's pages and moves the origins. */
    ASSERT_EQ(shadow_layer->GetNumTextures(), 1);
    EXPECT_TRUE(*shadow_layer->GetTexture(0) == *base->GetTexture(0));
    EXPECT_EQ(shadow_layer->GetBox('a')->origin, base->GetBox('a')->origin + Vector2f(2, 3));
    EXPECT_EQ(shadow_layer->GetBox('a')->texcoords[0], base->GetBox('a')->texcoords[0]);
    /* Outlines have pages of their own, shared by equal fingerprints. */
    ASSERT_EQ(outline_layer->GetNumTextures(), 1);
    EXPECT_FALSE(*outline_layer->GetTexture(0) == *base->GetTexture(0));
    EXPECT_TRUE(*twin_layer->GetTexture(0) == *outline_layer->GetTexture(0));
    EXPECT_EQ(outline_layer->GetBox('a')->dimensions, Vector2f(kGlyphW + 2, kGlyphH + 2));
    EXPECT_EQ(outline_layer->GetBox('a')->origin, base->GetBox('a')->origin - Vector2f(1, 1));

    /* Geometry: the shadow's pages first, then the base layer's; the same width; effect
     * colours take the opacity, the base colour keeps its own alpha. */
    Rml::GeometryList geometry;
    const Colourb colour(255, 255, 255, 100);
    EXPECT_EQ(face->GenerateString(geometry, "ab", Vector2f(0, 0), colour, 0.5f, 0.f, 1), 2 * kAdvance);
    ASSERT_EQ(geometry.size(), 2u);
    EXPECT_EQ(geometry[0].GetTexture(), shadow_layer->GetTexture(0));
    EXPECT_EQ(geometry[1].GetTexture(), base->GetTexture(0));
    EXPECT_TRUE(geometry[0].GetVertices()[0].colour == Colourb(0, 0, 0, 100));
    EXPECT_TRUE(geometry[1].GetVertices()[0].colour == colour);
    EXPECT_EQ(geometry[0].GetVertices()[0].position, geometry[1].GetVertices()[0].position + Vector2f(2, 3));
    /* An empty text: still one entry per page of each textured layer, with no quads. */
    Rml::GeometryList empty;
    EXPECT_EQ(face->GenerateString(empty, "", Vector2f(0, 0), colour, 1.f, 0.f, 3), 0);
    ASSERT_EQ(empty.size(), 3u);
    for (const auto &g : empty)
        EXPECT_TRUE(g.GetVertices().empty());
    /* A longer earlier result is cut to the configuration's entries. */
    EXPECT_EQ(face->GenerateString(empty, "a", Vector2f(0, 0), colour, 1.f, 0.f, 0), kAdvance);
    EXPECT_EQ(empty.size(), 1u);
}

TEST_F(BMFontTest, PageTexturesA8AndRGBA8)
{
    for (FontWritePage kind : {FONT_PAGE_GREY, FONT_PAGE_RGBA}) {
        SCOPED_TRACE(kind == FONT_PAGE_GREY ? "grey" : "rgba");
        FontFaceHandleBitmap *face = LoadTestFace(kind);
        ASSERT_NE(face, nullptr);
        face->PreloadGlyphs("#");
        face->RegenerateIfDirty();
        Rml::UniquePtr<Rml::byte[]> pixels;
        Vector2i size;
        ASSERT_TRUE(face->FillLayerTexture(pixels, size, nullptr, 0, face->GetVersion()));
        ASSERT_EQ(size, Vector2i(16, 16));
        auto at = [&](int x, int y) { return &pixels[(size_t(y) * 16 + size_t(x)) * 4]; };
        /* Outside the glyph: white, transparent. */
        EXPECT_EQ(at(0, 0)[3], 0);
        EXPECT_EQ(at(0, 0)[0], 255);
        EXPECT_EQ(at(11, 11)[3], 0);
        /* Inside: the coverage in alpha; A8 keeps white, RGBA8 the page's own colours. */
        const Rml::byte *p = at(1, 1);
        EXPECT_EQ(p[3], 200);
        if (kind == FONT_PAGE_GREY) {
            EXPECT_EQ(p[0], 255);
            EXPECT_EQ(p[1], 255);
            EXPECT_EQ(p[2], 255);
            EXPECT_EQ(face->GetActiveGlyphs().at('#').color_format, Rml::ColorFormat::A8);
        } else {
            EXPECT_EQ(p[0], 255);
            EXPECT_LT(p[1], 224);
            EXPECT_EQ(p[2], 64);
            EXPECT_EQ(face->GetActiveGlyphs().at('#').color_format, Rml::ColorFormat::RGBA8);
            /* Coloured glyphs keep their colours: the base layer's vertices are white. */
            Rml::GeometryList geometry;
            face->GenerateString(geometry, "#", Vector2f(0, 0), Colourb(10, 20, 30, 90), 1.f, 0.f, 0);
            EXPECT_TRUE(geometry[0].GetVertices()[0].colour == Colourb(255, 255, 255, 90));
        }
        /* Pages the layer does not have, a stale version or an unknown effect: nothing. */
        EXPECT_FALSE(face->FillLayerTexture(pixels, size, nullptr, 1, face->GetVersion()));
        EXPECT_FALSE(face->FillLayerTexture(pixels, size, nullptr, -1, face->GetVersion()));
        EXPECT_FALSE(face->FillLayerTexture(pixels, size, nullptr, 0, face->GetVersion() - 1));
        FrontEffect stranger;
        EXPECT_FALSE(face->FillLayerTexture(pixels, size, &stranger, 0, face->GetVersion()));
        engine.ReleaseFontResources();
    }
}

TEST_F(BMFontTest, ACallbackMadeBeforeARegenerationFails)
{
    FontFaceHandleBitmap *face = LoadTestFace();
    ASSERT_NE(face, nullptr);
    face->PreloadGlyphs("a");
    face->RegenerateIfDirty();
    const Rml::Texture old = *face->GetBaseLayer()->GetTexture(0);
    face->PreloadGlyphs("b");
    face->RegenerateIfDirty();
    render.generated = 0;
    system.log.clear();
    EXPECT_EQ(old.GetHandle(), 0u);
    EXPECT_EQ(render.generated, 0);
    EXPECT_TRUE(system.Logged("Failed to generate texture from callback function font-face-layer."));
    EXPECT_NE(face->GetBaseLayer()->GetTexture(0)->GetHandle(), 0u);
    EXPECT_EQ(render.generated, 1);
}

TEST_F(BMFontTest, EngineInterface)
{
    AddFont("fonts/e_16.fnt", TestFace("E", 16, true));
    /* Slot 2: the fallback flag and weight change nothing; the weight is the descriptor's. */
    EXPECT_TRUE(engine.LoadFontFace("fonts/e_16.fnt", true, Rml::Style::FontWeight::Normal));
    EXPECT_TRUE(engine.LoadFontFace("fonts/e_16.fnt", false, Rml::Style::FontWeight::Auto));
    ASSERT_EQ(provider().GetRegistrations().size(), 2u);
    EXPECT_EQ(provider().GetRegistrations()[0], provider().GetRegistrations()[1]);
    EXPECT_EQ(provider().GetRegistrations()[0].weight, 700);

    const Rml::FontFaceHandle handle =
        engine.GetFontFaceHandle("e", Rml::Style::FontStyle::Normal, Rml::Style::FontWeight::Bold, 16);
    ASSERT_NE(handle, 0u);
    auto *face = reinterpret_cast<FontFaceHandleBitmap *>(handle);
    EXPECT_EQ(face->GetWeight(), 700);
    EXPECT_EQ(engine.GetFontMetrics(handle).size, 16);
    EXPECT_FLOAT_EQ(engine.GetFontMetrics(handle).line_spacing, 20.f);
    EXPECT_FLOAT_EQ(engine.GetFontMetrics(handle).ascent, 16.f);
    EXPECT_FLOAT_EQ(engine.GetFontMetrics(handle).descent, 4.f);
    EXPECT_FLOAT_EQ(engine.GetFontMetrics(handle).x_height, float(kGlyphH));

    /* Slot 1 with the debugger's family: true, nothing loaded. Other bytes build a face. */
    const std::string bytes = files.files["fonts/e_16.fnt"];
    EXPECT_TRUE(engine.LoadFontFace(reinterpret_cast<const Rml::byte *>(bytes.data()), int(bytes.size()),
                                    "rmlui-debugger-font", Rml::Style::FontStyle::Normal,
                                    Rml::Style::FontWeight::Normal, false));
    EXPECT_EQ(provider().GetNumFaces(), 1);

    /* Slot 5 without new glyphs keeps the version but makes every current page. */
    EXPECT_EQ(engine.PreloadGlyphs(handle, "abc"), 3);
    engine.UpdateGlyphTextures(handle);
    EXPECT_EQ(engine.GetVersion(handle), 1);
    const int made = render.generated;
    EXPECT_EQ(made, 1);
    engine.UpdateGlyphTextures(handle);
    EXPECT_EQ(engine.GetVersion(handle), 1);
    EXPECT_EQ(render.generated, made);
    EXPECT_EQ(engine.PreloadGlyphs(handle, "cab"), 0);

    /* Handle 0 is answered with nothing. */
    EXPECT_EQ(engine.GetStringWidth(0, "abc", 0.f), 0);
    EXPECT_EQ(engine.GetVersion(0), 0);
    EXPECT_EQ(engine.PreloadGlyphs(0, "abc"), 0);
    EXPECT_EQ(engine.GetFontMetrics(0).size, 0);
}

TEST_F(BMFontTest, AfterItsGlyphsArePreloadedAScreenDrawsWithoutLoadingAGlyph)
{
    AddFont("fonts/test_16.fnt", TestFace("Test", 16));
    ASSERT_TRUE(Rml::LoadFontFace("fonts/test_16.fnt"));
    files.files["screen.rml"] = "<rml><head><style>body { font-family: test; font-size: 16px; color: #ffffff; }"
                                ".fx { font-effect: shadow(2px 2px #000000) outline(1px #ff0000); }</style></head>"
                                "<body><p id='a'>Start game</p><p id='b' class='fx'>Options</p></body></rml>";
    Rml::ElementDocument *doc = context->LoadDocument("screen.rml");
    ASSERT_NE(doc, nullptr);
    doc->Show();
    /* What the screens do while loading: preload their texts, then make the pages. */
    std::set<Rml::FontFaceHandle> faces;
    std::function<void(Rml::Element *)> walk = [&](Rml::Element *e) {
        if (auto *text = dynamic_cast<Rml::ElementText *>(e)) {
            ASSERT_NE(text->GetFontFaceHandle(), 0u);
            engine.PreloadGlyphs(text->GetFontFaceHandle(), text->GetText());
            faces.insert(text->GetFontFaceHandle());
        }
        for (int i = 0; i < e->GetNumChildren(); i++)
            walk(e->GetChild(i));
    };
    walk(doc);
    ASSERT_EQ(faces.size(), 1u);
    const Rml::FontFaceHandle face = *faces.begin();
    for (Rml::FontFaceHandle f : faces)
        engine.UpdateGlyphTextures(f);
    const int version = engine.GetVersion(face);
    const int pages = render.generated;
    EXPECT_GT(pages, 0);

    Rml::BMFont::GlyphLoadLogEnabled = true;
    system.log.clear();
    for (int frame = 0; frame < 3; frame++) {
        context->Update();
        context->Render();
    }
    EXPECT_TRUE(system.log.empty()) << system.log[0].second;
    EXPECT_EQ(engine.GetVersion(face), version);
    EXPECT_FALSE(render.draws.empty());
    /* The shadow shares the base pages; the outline made its own (already at preload). */
    EXPECT_EQ(render.generated, pages);

    /* A text that was not preloaded is reported, once per new glyph. */
    static_cast<Rml::ElementText *>(doc->GetElementById("a")->GetChild(0))->SetText("Quit");
    context->Update();
    context->Render();
    EXPECT_TRUE(system.Logged("New glyph loaded, Font: test, 16, Char: Q"));
    EXPECT_TRUE(system.Logged("New glyph loaded, Font: test, 16, Char: u"));
    EXPECT_EQ(system.Messages(Rml::Log::LT_DEBUG).size(), 2u);
}
