/*
 * Core types and interfaces: variants, UTF-8, streams, path joining, the texture store,
 * geometry, key numbers.
 */
#include "tests/platform/rml/support/rml_test_support.h"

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
