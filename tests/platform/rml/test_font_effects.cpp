/*
 * Font effects: what each effect does to a glyph's box and bitmap, its layer and
 * fingerprint, and the "font-effect" values that build them.
 */
#include "tests/platform/rml/support/rml_test_support.h"

#include <functional>
#include <memory>

using namespace RmlTest;

namespace {

using Make = std::function<std::shared_ptr<Rml::FontEffect>(int variant)>;

/* A solid 2 x 2 glyph in A8. */
struct SolidGlyph {
    Rml::byte coverage[4] = {255, 255, 255, 255};
    Rml::FontGlyph glyph;
    SolidGlyph()
    {
        glyph.dimensions = glyph.bitmap_dimensions = Rml::Vector2i(2, 2);
        glyph.bitmap_data = coverage;
        glyph.color_format = Rml::ColorFormat::A8;
        glyph.advance = 3;
    }
};

} // namespace

TEST(RmlFontEffects, EachEffectsBoxBitmapLayerAndFingerprint)
{
    /* variant 0 is the effect of the row; 1 an equal twin; 2 another parameter. */
    const struct {
        const char *name;
        Make make;
        bool unique_texture;
        Rml::Vector2i origin, size; /* of the 2 x 2 glyph's bitmap at origin (0, 0) */
    } cases[] = {
        {"shadow",
         [](int v) {
             auto e = std::make_shared<Rml::FontEffectShadow>();
             e->Initialise(v == 2 ? Rml::Vector2i(2, 4) : Rml::Vector2i(2, 3));
             return e;
         },
         false, {2, 3}, {2, 2}},
        {"outline",
         [](int v) {
             auto e = std::make_shared<Rml::FontEffectOutline>();
             e->Initialise(v == 2 ? 2 : 1);
             return e;
         },
         true, {-1, -1}, {4, 4}},
        {"glow",
         [](int v) {
             auto e = std::make_shared<Rml::FontEffectGlow>();
             e->Initialise(1, v == 2 ? 3 : 2, Rml::Vector2i(1, 1));
             return e;
         },
         true, {-2, -2}, {8, 8}}, /* grown by outline + blur, then moved by the offset */
        {"blur",
         [](int v) {
             auto e = std::make_shared<Rml::FontEffectBlur>();
             e->Initialise(v == 2 ? 3 : 2);
             return e;
         },
         true, {-2, -2}, {6, 6}},
    };
    SolidGlyph solid;
    std::vector<size_t> fingerprints;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto effect = c.make(0), twin = c.make(1), other = c.make(2);
        EXPECT_EQ(effect->HasUniqueTexture(), c.unique_texture);
        EXPECT_EQ(effect->GetLayer(), Rml::FontEffect::Layer::Back);
        EXPECT_EQ(effect->GetFingerprint(), twin->GetFingerprint());
        EXPECT_NE(effect->GetFingerprint(), other->GetFingerprint());
        twin->SetColour(Rml::Colourb(255, 0, 0));
        EXPECT_NE(effect->GetFingerprint(), twin->GetFingerprint());
        fingerprints.push_back(effect->GetFingerprint());

        Rml::Vector2i origin(0, 0), size(2, 2);
        ASSERT_TRUE(effect->GetGlyphMetrics(origin, size, solid.glyph));
        EXPECT_EQ(origin, c.origin);
        EXPECT_EQ(size, c.size);
        if (!c.unique_texture)
            continue;
        /* An empty glyph (a space) gets no bitmap of the effect. */
        Rml::Vector2i empty_origin(0, 0), empty_size(0, 0);
        EXPECT_FALSE(effect->GetGlyphMetrics(empty_origin, empty_size, solid.glyph));

        /* White pixels, coverage in alpha, written within the rows' stride only. */
        const int stride = size.x * 4 + 8;
        std::vector<Rml::byte> pixels(size_t(stride * size.y), 7);
        effect->GenerateGlyphTexture(pixels.data(), size, stride, solid.glyph);
        auto alpha = [&](int x, int y) { return int(pixels[size_t(y * stride + x * 4 + 3)]); };
        int covered = 0;
        for (int y = 0; y < size.y; y++) {
            for (int x = 0; x < size.x; x++) {
                EXPECT_EQ(pixels[size_t(y * stride + x * 4)], 255);
                covered += alpha(x, y) > 0;
            }
            EXPECT_EQ(pixels[size_t(y * stride + size.x * 4)], 7) << "row " << y;
        }
        /* The glyph's own pixels are covered, and the effect reaches beyond them. */
        const Rml::Vector2i glyph_at = Rml::Vector2i(0, 0) - c.origin;
        if (std::string(c.name) != "glow") {
            EXPECT_GT(alpha(glyph_at.x, glyph_at.y), 0);
        }
        EXPECT_GT(covered, 4);
        EXPECT_EQ(alpha(0, 0) <= alpha(size.x / 2, size.y / 2), true);
    }
    /* Different effects never share a fingerprint. */
    for (size_t i = 0; i < fingerprints.size(); i++)
        for (size_t j = i + 1; j < fingerprints.size(); j++)
            EXPECT_NE(fingerprints[i], fingerprints[j]) << cases[i].name << " " << cases[j].name;
}

class RmlFontEffectPropertyTest : public RmlTest {};

TEST_F(RmlFontEffectPropertyTest, ValuesBuildTheEffectsTheyName)
{
    auto *doc = Load("ui/e.rml", "<rml><body><p id='p'>x</p></body></rml>");
    ASSERT_NE(doc, nullptr);
    Rml::Element *p = doc->GetElementById("p");
    auto shadow = [](int x, int y, Rml::Colourb colour) {
        auto e = std::make_shared<Rml::FontEffectShadow>();
        e->Initialise(Rml::Vector2i(x, y));
        e->SetColour(colour);
        return std::shared_ptr<Rml::FontEffect>(e);
    };
    auto outline = [](int width, Rml::Colourb colour) {
        auto e = std::make_shared<Rml::FontEffectOutline>();
        e->Initialise(width);
        e->SetColour(colour);
        return std::shared_ptr<Rml::FontEffect>(e);
    };
    auto glow = [](int width, int blur, Rml::Vector2i offset, Rml::Colourb colour) {
        auto e = std::make_shared<Rml::FontEffectGlow>();
        e->Initialise(width, blur, offset);
        e->SetColour(colour);
        return std::shared_ptr<Rml::FontEffect>(e);
    };
    auto blur = [](int width, Rml::Colourb colour) {
        auto e = std::make_shared<Rml::FontEffectBlur>();
        e->Initialise(width);
        e->SetColour(colour);
        return std::shared_ptr<Rml::FontEffect>(e);
    };
    const Rml::Colourb white(255, 255, 255), black(0, 0, 0), red(255, 0, 0);
    const struct {
        const char *value;
        std::vector<std::shared_ptr<Rml::FontEffect>> effects; /* empty with ok false: refused */
        bool ok;
    } cases[] = {
        {"shadow(2px 3px black)", {shadow(2, 3, black)}, true},
        {"shadow(-1px 1px)", {shadow(-1, 1, white)}, true}, /* white unless a colour is given */
        {"outline(1px #ff0000), shadow(2px 2px #000)", {outline(1, red), shadow(2, 2, black)}, true},
        {"glow(2px 4px 1px 1px red)", {glow(2, 4, {1, 1}, red)}, true},
        {"glow(2px 4px rgb(255, 0, 0))", {glow(2, 4, {0, 0}, red)}, true},
        {"blur(3px black)", {blur(3, black)}, true},
        {"shadow(2px)", {}, false},
        {"outline(0px red)", {}, false},
        {"outline(1px red 2px)", {}, false}, /* the colour comes last */
        {"blur(3px red blue)", {}, false},
        {"sparkle(1px)", {}, false},
        {"shadow(2px 2px black", {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        p->RemoveProperty("font-effect");
        const bool set = p->SetProperty("font-effect", c.value);
        EXPECT_EQ(set, c.ok);
        const Rml::Property *property = p->GetProperty("font-effect");
        ASSERT_NE(property, nullptr);
        if (!c.ok) {
            EXPECT_NE(property->unit, Rml::Unit::FONTEFFECT); /* still the default, none */
            continue;
        }
        ASSERT_EQ(property->unit, Rml::Unit::FONTEFFECT);
        const Rml::FontEffectsPtr effects = property->Get<Rml::FontEffectsPtr>();
        ASSERT_TRUE(effects);
        ASSERT_EQ(effects->list.size(), c.effects.size());
        for (size_t i = 0; i < c.effects.size(); i++) {
            EXPECT_EQ(effects->list[i]->GetFingerprint(), c.effects[i]->GetFingerprint()) << i;
            EXPECT_EQ(effects->list[i]->GetColour(), c.effects[i]->GetColour()) << i;
        }
    }
}
