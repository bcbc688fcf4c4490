/*
 * Style sheets and the cascade: selectors, specificity and order, inheritance, pseudo-
 * classes, the sheet cache, value parsers, bad sheets, and font requests.
 */
#include "tests/platform/rml/support/rml_test_support.h"

#include <functional>
#include <random>

#include "platform/rml/src/StyleSheet.h"

using namespace RmlTest;

class RmlStyleTest : public RmlTest {
protected:
    /* A document with a sheet of its own (as ui/style.rcss) and a body. */
    Rml::ElementDocument *WithSheet(const std::string &rcss, const std::string &body, const std::string &name = "s")
    {
        files.files["ui/" + name + ".rcss"] = rcss;
        return Load("ui/" + name + ".rml", "<rml><head><link type=\"text/rcss\" href=\"" + name +
                                               ".rcss\"/></head><body>" + body + "</body></rml>");
    }
    std::string Colour(Rml::Element *e)
    {
        const Rml::Colourb c = e->GetComputedValues().color;
        char b[32];
        snprintf(b, sizeof(b), "%d,%d,%d", c.red, c.green, c.blue);
        return b;
    }
    int Warnings() { return int(system.Messages(Rml::Log::LT_WARNING).size()); }
};

TEST_F(RmlStyleTest, SpecificityThenSourceOrderDecide)
{
    /* Each case: the rules (later ones come later in the sheet), the colour that wins on
     * <div id="d" class="a b"><p id="p" class="c">. */
    const struct {
        const char *rules;
        const char *expected;
    } cases[] = {
        {"p { color: #010101; } p { color: #020202; }", "2,2,2"},                      /* order */
        {".c { color: #010101; } p { color: #020202; }", "1,1,1"},                     /* class over tag */
        {"#p { color: #010101; } .c.c.c { color: #020202; }", "1,1,1"},                /* id over classes */
        {"div p { color: #010101; } p { color: #020202; }", "1,1,1"},                  /* two tags over one */
        {"div > p { color: #010101; } body p { color: #020202; }", "2,2,2"},           /* equal: order */
        {".a > .c { color: #010101; } .b .c { color: #020202; }", "2,2,2"},
        {"p.c { color: #010101; } .c { color: #020202; }", "1,1,1"},
        {"* { color: #010101; } p { color: #020202; } * { color: #030303; }", "2,2,2"},
        {".zz p { color: #010101; } p { color: #020202; }", "2,2,2"},                   /* no match */
        {"body > p { color: #010101; } p { color: #020202; }", "2,2,2"},               /* not a child */
        {"#d.a.b p.c { color: #010101; } #p { color: #020202; }", "1,1,1"},
        {"p:first-child { color: #010101; } p { color: #020202; }", "1,1,1"},
        {"p:last-child { color: #010101; } p { color: #020202; }", "2,2,2"},
    };
    int n = 0;
    for (const auto &c : cases) {
        auto *doc = WithSheet(c.rules, R"(<div id="d" class="a b"><p id="p" class="c">x</p><span>y</span></div>)",
                              "s" + std::to_string(n++));
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(Colour(doc->GetElementById("p")), c.expected) << c.rules;
    }
    /* Inline style beats every rule. */
    auto *doc = WithSheet("#p { color: #010101; }", R"(<p id="p" style="color: #050505">x</p>)", "inline");
    EXPECT_EQ(Colour(doc->GetElementById("p")), "5,5,5");
}

TEST_F(RmlStyleTest, RegisteredPropertyInheritsFromListRuleToItems)
{
    Rml::PropertyId nav = Rml::StyleSheetSpecification::RegisterProperty("x-tarq-sound-nav", "none", true, false)
                              .AddParser("keyword", "none, select, start, reject, life, crystal")
                              .GetId();
    auto *doc = WithSheet("ul.menuitems { x-tarq-sound-nav: life; } li.quiet { x-tarq-sound-nav: none; }",
                          R"(<ul class="menuitems"><li id="a">A</li><li id="b" class="quiet">B</li></ul><li id="c">C</li>)");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetElementById("a")->GetProperty<int>("x-tarq-sound-nav"), 4);
    EXPECT_EQ(doc->GetElementById("b")->GetProperty(nav)->Get<int>(), 0);
    EXPECT_EQ(doc->GetElementById("c")->GetProperty(nav)->Get<int>(), 0);
    /* A class change moves the value with it at once. */
    doc->GetElementById("b")->SetClass("quiet", false);
    EXPECT_EQ(doc->GetElementById("b")->GetProperty(nav)->Get<int>(), 4);
}

TEST_F(RmlStyleTest, PseudoClassRulesFollowFocusAndHover)
{
    auto *doc = WithSheet("li { color: #101010; tab-index: auto; } li:focus { color: #202020; }"
                          " li:focus-visible { color: #303030; } li:hover { cursor: pointer; }",
                          R"(<ul><li id="a" style="width: 100px; height: 20px; display: block;">A</li>
<li id="b" style="display: block; height: 20px;">B</li></ul>)");
    ASSERT_NE(doc, nullptr);
    doc->Show();
    Rml::Element *a = doc->GetElementById("a");
    Rml::Element *b = doc->GetElementById("b");
    EXPECT_EQ(Colour(a), "16,16,16");
    ASSERT_TRUE(a->Focus());
    context->Update();
    EXPECT_EQ(Colour(a), "32,32,32");
    EXPECT_EQ(Colour(b), "16,16,16");
    ASSERT_TRUE(b->Focus(true));
    a->UpdateStyle();
    b->UpdateStyle();
    EXPECT_EQ(Colour(a), "16,16,16");
    EXPECT_EQ(Colour(b), "48,48,48");
    /* Hover sets the cursor from a :hover rule. */
    context->ProcessMouseMove(10, 5, 0);
    context->Update();
    EXPECT_EQ(context->GetHoverElement(), a);
    ASSERT_FALSE(system.cursors.empty());
    EXPECT_EQ(system.cursors.back(), "pointer");
}

TEST_F(RmlStyleTest, ClearStyleSheetCacheLetsAReloadSeeAnEditedSheet)
{
    files.files["ui/menu.rcss"] = "p { color: #010101; }";
    const std::string rml = R"(<rml><head><link type="text/rcss" href="menu.rcss"/></head><body><p id="p">x</p></body></rml>)";
    auto *first = Load("ui/menu.rml", rml);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Colour(first->GetElementById("p")), "1,1,1");

    files.files["ui/menu.rcss"] = "p { color: #020202; }";
    auto *cached = Load("ui/menu.rml", "");
    EXPECT_EQ(Colour(cached->GetElementById("p")), "1,1,1"); /* the cache still holds the old sheet */

    Rml::Factory::ClearStyleSheetCache();
    auto *reloaded = Load("ui/menu.rml", "");
    EXPECT_EQ(Colour(reloaded->GetElementById("p")), "2,2,2");
    /* Documents already loaded keep the sheet they were built with. */
    EXPECT_EQ(Colour(first->GetElementById("p")), "1,1,1");
}

TEST_F(RmlStyleTest, StyleBlocksFollowLinkedSheetsAndKeepTheirLines)
{
    files.files["ui/base.rcss"] = "p { color: #010101; }";
    auto *doc = Load("ui/doc.rml", "<rml><head>\n<link type=\"text/rcss\" href=\"base.rcss\"/>\n<style>\n"
                                   "p { color: #020202; }\n"
                                   "p { colr: red; }\n"
                                   "</style></head><body><p id=\"p\">x</p></body></rml>");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(Colour(doc->GetElementById("p")), "2,2,2");
    EXPECT_TRUE(system.Logged("ui/doc.rml:5: Unknown property 'colr' skipped.")) << ::testing::PrintToString(system.log);
}

TEST_F(RmlStyleTest, BadSheetsAreSkippedWithTheSheetAndLine)
{
    const std::string sheet = "p { color: #010101; width: banana; }\n"   /* 1: bad value */
                              "p { frobnicate: 2px; height: 10px; }\n"    /* 2: unknown property */
                              "p[lang] { color: red; }\n"                 /* 3: unsupported selector */
                              "@media screen { p { color: red; } }\n"     /* 4: unsupported at-rule */
                              "p { color }\n"                             /* 5: no value */
                              "} ; p { margin-left: 3px; }\n"            /* 6: stray characters */
                              "p:not(.x) { color: blue; }\n"              /* 7: functional pseudo-class */
                              "p { padding-left: 4px; ";                   /* 8: not closed */
    auto *doc = WithSheet(sheet, R"(<p id="p">x</p>)");
    ASSERT_NE(doc, nullptr);
    Rml::Element *p = doc->GetElementById("p");
    EXPECT_EQ(Colour(p), "1,1,1");
    /* The good declarations beside the bad ones stay. */
    EXPECT_EQ(p->GetProperty("height")->ToString(), "10px");
    EXPECT_EQ(p->GetProperty("margin-left")->ToString(), "3px");
    EXPECT_EQ(p->GetProperty("padding-left")->ToString(), "4px");
    EXPECT_EQ(p->GetProperty("width")->ToString(), "auto");
    const char *expected[] = {
        "ui/s.rcss:1: Invalid value 'banana' for property 'width' skipped.",
        "ui/s.rcss:2: Unknown property 'frobnicate' skipped.",
        "ui/s.rcss:3: Selector 'p[lang]'",
        "ui/s.rcss:4: Unsupported rule '@media screen' skipped.",
        "ui/s.rcss:5: Declaration 'color' has no value; skipped.",
        "ui/s.rcss:6: Stray '}'",
        "ui/s.rcss:7: Selector 'p:not(.x)'",
        "ui/s.rcss:8: Block of 'p' is not closed.",
    };
    for (const char *text : expected)
        EXPECT_TRUE(system.Logged(text)) << text << "\n" << ::testing::PrintToString(system.log);
    for (auto &entry : system.log)
        EXPECT_NE(entry.first, Rml::Log::LT_ERROR) << entry.second;
}

TEST_F(RmlStyleTest, KeyframesAreKeptByName)
{
    Rml::StyleSheet sheet;
    sheet.Parse("@keyframes pulse { from { opacity: 0; } 50%, 75% { opacity: 0.5; } to { opacity: 1; } }\n"
                "@keyframes { to { opacity: 1; } }\n"
                "@keyframes bad { 150% { opacity: 1; } }\n"
                ".x { animation: 1s cubic-in-out infinite alternate pulse; }",
                "k.rcss");
    const Rml::Keyframes *pulse = sheet.GetKeyframes("pulse");
    ASSERT_NE(pulse, nullptr);
    ASSERT_EQ(pulse->blocks.size(), 4u);
    EXPECT_FLOAT_EQ(pulse->blocks[1].position, 0.5f);
    EXPECT_FLOAT_EQ(pulse->blocks[2].position, 0.75f);
    EXPECT_FLOAT_EQ(pulse->blocks[3].properties.GetProperty(Rml::PropertyId::Opacity)->Get<float>(), 1.f);
    ASSERT_NE(sheet.GetKeyframes("bad"), nullptr);
    EXPECT_TRUE(sheet.GetKeyframes("bad")->blocks.empty());
    EXPECT_TRUE(system.Logged("k.rcss:2: @keyframes without a single name skipped."));
    EXPECT_TRUE(system.Logged("k.rcss:3: Keyframe selector '150%' skipped."));
    ASSERT_EQ(sheet.GetRules().size(), 1u);
    const Rml::Property *animation = sheet.GetRules()[0].properties.GetProperty(Rml::PropertyId::Animation);
    ASSERT_NE(animation, nullptr);
    auto list = animation->Get<Rml::AnimationList>();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "pulse");
    EXPECT_FLOAT_EQ(list[0].duration, 1.f);
    EXPECT_EQ(list[0].num_iterations, -1);
    EXPECT_TRUE(list[0].alternate);
    EXPECT_EQ(list[0].tween, Rml::Tween(Rml::Tween::Cubic, Rml::Tween::InOut));
}

TEST_F(RmlStyleTest, StructuredValueParsers)
{
    /* Property, value, whether it parses. */
    const struct {
        const char *name, *value;
        bool ok;
    } cases[] = {
        {"transform", "translateX(10px) scale(1.5) rotate(45deg)", true},
        {"transform", "translate(10%, 5dp) skew(10deg, 5deg) matrix(1, 0, 0, 1, 4, 5)", true},
        {"transform", "none", true},
        {"transform", "rotate(45px)", false},
        {"transform", "scale(1.5", false},
        {"transform", "explode(3)", false},
        {"animation", "0.5s linear 200ms 3 slide-in, 2s bounce-out idle", true},
        {"animation", "1s", false},                 /* no name */
        {"animation", "1s 2s 3s spin", false},      /* three times */
        {"animation", "1s 0 spin", false},          /* count below one */
        {"transition", "all 0.5s cubic-out", true},
        {"transition", "opacity transform 1s linear-in 0.2s, margin 1s", true},
        {"transition", "none", true},
        {"transition", "opacity", false},           /* no duration */
        {"transition", "nosuchproperty 1s", false},
        {"decorator", "image(panel.tga)", true},
        {"decorator", "image(panel.tga contain), gradient(vertical #ff0000 rgba(0, 0, 255, 128))", true},
        {"decorator", "gradient(diagonal red blue)", false},
        {"decorator", "image()", false},
        {"font-effect", "shadow(2px 2px black)", true},
        {"font-effect", "outline(1px #fff), glow(2px 4px 1px 1px red), blur(3px)", true},
        {"font-effect", "outline(0px red)", false},
        {"font-effect", "shadow(2px black)", false},
        {"font-effect", "sparkle(1px)", false},
    };
    for (const auto &c : cases) {
        Rml::PropertyDictionary d;
        EXPECT_EQ(Rml::StyleSheetSpecification::ParsePropertyDeclaration(d, c.name, c.value), c.ok)
            << c.name << ": " << c.value;
    }
    Rml::PropertyDictionary d;
    ASSERT_TRUE(Rml::StyleSheetSpecification::ParsePropertyDeclaration(
        d, "transition", "opacity transform 1s linear-in 0.2s"));
    auto transitions = d.GetProperty(Rml::PropertyId::Transition)->Get<Rml::TransitionList>();
    ASSERT_EQ(transitions.transitions.size(), 2u);
    EXPECT_EQ(transitions.transitions[1].id, Rml::PropertyId::Transform);
    EXPECT_FLOAT_EQ(transitions.transitions[1].delay, 0.2f);
    ASSERT_TRUE(Rml::StyleSheetSpecification::ParsePropertyDeclaration(d, "transform", "translateY(-20dp) scaleX(2)"));
    auto transform = d.GetProperty(Rml::PropertyId::Transform)->Get<Rml::TransformPtr>();
    ASSERT_TRUE(transform);
    ASSERT_EQ(transform->GetNumPrimitives(), 2);
    EXPECT_EQ(transform->GetPrimitive(0).type, Rml::TransformPrimitive::TRANSLATEY);
    EXPECT_EQ(transform->GetPrimitive(0).translate_y.values[0], Rml::NumericValue(-20.f, Rml::Unit::DP));
    EXPECT_FLOAT_EQ(transform->GetPrimitive(1).scale_x.values[0], 2.f);
}

TEST_F(RmlStyleTest, DecoratorImagesAreRelativeToTheirSheet)
{
    files.files["ui/skins/panel.rcss"] = "div { decorator: image(frame.tga fill); }";
    auto *doc = Load("ui/d.rml", R"(<rml><head><link type="text/rcss" href="skins/panel.rcss"/></head>
<body><div id="d"/></body></rml>)");
    ASSERT_NE(doc, nullptr);
    const auto &decorator = doc->GetElementById("d")->GetComputedValues().decorator;
    ASSERT_TRUE(decorator);
    ASSERT_EQ(decorator->list.size(), 1u);
    EXPECT_EQ(decorator->list[0].image_source, "frame.tga");
    EXPECT_EQ(decorator->list[0].image_source_url, "ui/skins/panel.rcss");
    EXPECT_EQ(decorator->list[0].image_fit, "fill");
}

TEST_F(RmlStyleTest, ComputedLengthsAndInheritance)
{
    context->SetDensityIndependentPixelRatio(2.f);
    auto *doc = WithSheet("body { font-size: 10px; } #outer { font-size: 2em; line-height: 1.5; padding: 5dp 10% 1em 2vw; }"
                          " #inner { font-size: 50%; width: 25vh; margin: auto; letter-spacing: 1dp; }",
                          R"(<div id="outer"><div id="inner"><span id="leaf">t</span></div></div>)");
    ASSERT_NE(doc, nullptr);
    const auto &outer = doc->GetElementById("outer")->GetComputedValues();
    const auto &inner = doc->GetElementById("inner")->GetComputedValues();
    const auto &leaf = doc->GetElementById("leaf")->GetComputedValues();
    EXPECT_FLOAT_EQ(outer.font_size, 20.f);
    EXPECT_FLOAT_EQ(outer.line_height, 30.f);
    EXPECT_FLOAT_EQ(outer.padding_top.value, 10.f);
    EXPECT_EQ(outer.padding_right.type, Rml::LengthPercentage::Percentage);
    EXPECT_FLOAT_EQ(outer.padding_bottom.value, 20.f);
    EXPECT_FLOAT_EQ(outer.padding_left.value, 38.4f);
    EXPECT_FLOAT_EQ(inner.font_size, 10.f);
    EXPECT_FLOAT_EQ(inner.line_height, 15.f); /* a number line-height follows the font size */
    EXPECT_FLOAT_EQ(inner.width.value, 270.f);
    EXPECT_EQ(inner.margin_left.type, Rml::LengthPercentageAuto::Auto);
    EXPECT_FLOAT_EQ(leaf.letter_spacing, 2.f);
    EXPECT_FLOAT_EQ(leaf.font_size, 10.f);
}

TEST_F(RmlStyleTest, FontRequestsReachTheEngineDuringStyleResolution)
{
    files.files["ui/f.rcss"] = "p { font-family: Lithos Pro; } .fx { font-effect: outline(2px black); }";
    const std::string rml = R"(<rml><head><link type="text/rcss" href="f.rcss"/></head>
<body><p id="p" style="font-size: 12pt;">Hello</p><p class="fx" style="font-size: 10px;">Fx</p></body></rml>)";
    context->SetDensityIndependentPixelRatio(2.f);
    fonts.requests.clear();
    auto *doc = Load("ui/f.rml", rml, true);
    ASSERT_NE(doc, nullptr);
    /* Lower-cased, 12pt rewritten to 12dp and doubled, rounded to whole pixels. */
    EXPECT_NE(std::find(fonts.requests.begin(), fonts.requests.end(), "lithos pro/24"), fonts.requests.end())
        << ::testing::PrintToString(fonts.requests);
    /* 10px is rewritten to 10dp as well. */
    EXPECT_NE(std::find(fonts.requests.begin(), fonts.requests.end(), "lithos pro/20"), fonts.requests.end());
    EXPECT_GE(fonts.effect_preparations, 1);
    /* The text element's font-effect property carries the list 7.105-style code reads. */
    Rml::ElementList fx;
    doc->GetElementsByClassName(fx, "fx");
    ASSERT_EQ(fx.size(), 1u);
    auto *text = dynamic_cast<Rml::ElementText *>(fx[0]->GetFirstChild());
    ASSERT_NE(text, nullptr);
    const Rml::Property *effect = text->GetProperty(Rml::PropertyId::FontEffect);
    ASSERT_NE(effect, nullptr);
    auto effects = effect->Get<Rml::FontEffectsPtr>();
    ASSERT_TRUE(effects);
    ASSERT_EQ(effects->list.size(), 1u);
    EXPECT_TRUE(effects->list[0]->HasUniqueTexture());
    EXPECT_NE(text->GetFontFaceHandle(), 0u);
    /* A restyle without a font change asks nothing more. */
    const size_t asked = fonts.requests.size();
    const int prepared = fonts.effect_preparations;
    doc->GetElementById("p")->SetClass("other", true);
    context->Update();
    EXPECT_EQ(fonts.requests.size(), asked);
    EXPECT_EQ(fonts.effect_preparations, prepared);
    /* Once the engine has let its faces go, every element whose face is in use asks
     * again: the two texts, and their two paragraphs, whose lines need their font. */
    Rml::ReleaseFontResources();
    context->Update();
    EXPECT_EQ(fonts.requests.size(), asked + 4);
    EXPECT_EQ(fonts.effect_preparations, prepared + 1);
    EXPECT_EQ(fonts.requests.back().substr(0, 11), "lithos pro/");
}

TEST_F(RmlStyleTest, DisplayNoneByClassHidesAndReturns)
{
    auto *doc = WithSheet(".disabled { display: none; } .ghost { visibility: hidden; }",
                          R"(<div id="panel"><p id="item">x</p></div>)");
    ASSERT_NE(doc, nullptr);
    doc->Show();
    Rml::Element *panel = doc->GetElementById("panel");
    Rml::Element *item = doc->GetElementById("item");
    EXPECT_TRUE(item->IsVisible(true));
    panel->SetClass("disabled", true);
    EXPECT_FALSE(panel->IsVisible()); /* at once, before any update */
    context->Update();
    EXPECT_FALSE(panel->IsVisible());
    EXPECT_TRUE(item->IsVisible());
    EXPECT_FALSE(item->IsVisible(true));
    panel->SetClass("disabled", false);
    context->Update();
    EXPECT_TRUE(item->IsVisible(true));
    item->SetClass("ghost", true);
    item->UpdateStyle();
    EXPECT_FALSE(item->IsVisible());
}

/* Sheets are outside data: random damage to a real sheet never crashes, never loops,
 * and only ever warns. */
TEST_F(RmlStyleTest, MutatedSheetsNeverCrash)
{
    const std::string seed = "/* menu */\nul.menuitems > li:focus { color: #ff0; font-effect: outline(1px black); }\n"
                             "@keyframes pulse { from { opacity: 0; } 50% { opacity: .5 } to { opacity: 1; } }\n"
                             "#panel .x, body * { margin: 0 auto; transform: translateX(10px) rotate(5deg); }\n"
                             "div { decorator: image(a.tga fit); animation: 1s pulse infinite; transition: all 1s; }\n";
    const std::string alphabet = "{}();:,.#>*@/\"' \n-%abc0123456789";
    std::mt19937 rng(29);
    for (int round = 0; round < 400; round++) {
        std::string text = seed;
        const int edits = 1 + int(rng() % 8);
        for (int e = 0; e < edits; e++) {
            const size_t at = text.empty() ? 0 : rng() % text.size();
            switch (rng() % 4) {
            case 0: if (!text.empty()) text.erase(at, 1 + rng() % 6); break;
            case 1: text.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
            case 2: if (!text.empty()) text[at] = alphabet[rng() % alphabet.size()]; break;
            case 3: text = text.substr(0, at); break;
            }
        }
        Rml::StyleSheet sheet;
        sheet.Parse(text, "m.rcss");
        for (const auto &rule : sheet.GetRules())
            EXPECT_FALSE(rule.compounds.empty());
    }
    for (auto &entry : system.log)
        ASSERT_EQ(entry.first, Rml::Log::LT_WARNING) << entry.second;
}

/* A restyle reaches only what it can change: a class or pseudo-class that no selector
 * names changes nothing, one named above a descendant's compound restyles descendants
 * (even when the element's own properties were read in between), and a property set on
 * an element reaches what inherits it. */
TEST_F(RmlStyleTest, ClassAndPseudoClassChangesRestyleWhatTheySelect)
{
    auto *doc = WithSheet(".on li { color: #ff0000; } li:hover { color: #00ff00; } ul { color: #0000ff; }",
                          R"(<ul id="u"><li id="l">x</li></ul>)");
    ASSERT_NE(doc, nullptr);
    doc->Show();
    context->Update();
    Rml::Element *u = doc->GetElementById("u"), *l = doc->GetElementById("l");
    EXPECT_EQ(Colour(l), "0,0,255");
    const struct {
        const char *step;
        std::function<void()> change;
        const char *colour;
    } steps[] = {
        {"a class named above li", [&] { u->SetClass("on", true); u->GetProperty("color"); }, "255,0,0"},
        {"a class no selector names", [&] { u->SetClass("unused", true); }, "255,0,0"},
        {"the class taken off", [&] { u->SetClass("on", false); }, "0,0,255"},
        {"a pseudo-class of li's own", [&] { l->SetPseudoClass("hover", true); }, "0,255,0"},
        {"a pseudo-class no selector names", [&] { l->SetPseudoClass("active", true); }, "0,255,0"},
        {"the pseudo-class taken off", [&] { l->SetPseudoClass("hover", false); }, "0,0,255"},
        {"an inherited property on the list", [&] { u->SetProperty("color", "#010203"); }, "1,2,3"},
        {"focus on the document", [&] { doc->Focus(); }, "1,2,3"},
    };
    for (const auto &s : steps) {
        s.change();
        context->Update();
        EXPECT_EQ(Colour(l), s.colour) << s.step;
    }
}

/* A change restyles what it touches and no less: inherited values reach every descendant
 * that does not set its own, through children that set other values; lengths in rem follow
 * the document's font size through an element of its own size; a new first child takes
 * :first-child from the old one. */
TEST_F(RmlStyleTest, ARestyleReachesEveryElementTheChangeTouches)
{
    auto *doc = WithSheet("body { font-size: 10px; } div, p { display: block; } #own { visibility: hidden; }"
                          " .red { color: #ff0000; } #fixed { color: #00ff00; font-size: 20px; } #rem { width: 2rem; }"
                          " .big { font-size: 30px; } li:first-child { color: #0000ff; }",
                          R"(<div id="outer"><div id="own"><p id="under-own">x</p></div>
<div id="mid"><p id="deep">y</p><div id="fixed"><p id="rem">z</p></div></div></div><ul id="list"><li id="one">1</li></ul>)");
    ASSERT_NE(doc, nullptr);
    auto visible = [&](const char *id) {
        return doc->GetElementById(id)->GetComputedValues().visibility == Rml::Style::Visibility::Visible;
    };
    const struct {
        const char *step;
        std::function<void()> change;
        std::function<void()> check;
    } steps[] = {
        {"shown", [&] { doc->Show(); },
         [&] {
             EXPECT_TRUE(visible("deep"));
             EXPECT_FALSE(visible("own"));
             EXPECT_FALSE(visible("under-own"));
         }},
        {"hidden", [&] { doc->Hide(); },
         [&] {
             EXPECT_FALSE(visible("deep"));
             EXPECT_FALSE(visible("rem"));
         }},
        {"shown again", [&] { doc->Show(); },
         [&] {
             EXPECT_TRUE(visible("rem"));
             EXPECT_FALSE(visible("under-own"));
         }},
        {"an inherited colour from above", [&] { doc->GetElementById("outer")->SetClass("red", true); },
         [&] {
             EXPECT_EQ(Colour(doc->GetElementById("deep")), "255,0,0");
             EXPECT_EQ(Colour(doc->GetElementById("deep")->GetFirstChild()), "255,0,0");
             EXPECT_EQ(Colour(doc->GetElementById("rem")), "0,255,0");
         }},
        {"the document's font size", [&] { doc->SetClass("big", true); },
         [&] {
             EXPECT_FLOAT_EQ(doc->GetElementById("rem")->GetComputedValues().width.value, 60.f);
             EXPECT_FLOAT_EQ(doc->GetElementById("rem")->GetComputedValues().font_size, 20.f);
             EXPECT_FLOAT_EQ(doc->GetElementById("deep")->GetComputedValues().font_size, 30.f);
         }},
        {"a new first child",
         [&] {
             Rml::Element *list = doc->GetElementById("list");
             Rml::ElementPtr zero = doc->CreateElement("li");
             zero->SetId("zero");
             list->InsertBefore(std::move(zero), list->GetFirstChild());
         },
         [&] {
             EXPECT_EQ(Colour(doc->GetElementById("zero")), "0,0,255");
             EXPECT_EQ(Colour(doc->GetElementById("one")), "255,255,255");
         }},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        s.change();
        context->Update();
        s.check();
    }
}
