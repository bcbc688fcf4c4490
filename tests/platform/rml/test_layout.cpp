/*
 * Layout: the box model, block and inline flow with the cell font, positioning, images,
 * scrolling, and hit-testing on the laid-out boxes.
 */
#include "tests/platform/rml/support/rml_test_support.h"
#include "tests/support/test_support.h"

#include <fstream>
#include <iterator>

using namespace RmlTest;

class RmlLayoutTest : public RmlTest {
protected:
    Rml::ElementDocument *Doc(const std::string &style, const std::string &body)
    {
        /* As in every document of ours: nothing is a block unless a sheet says so. */
        auto *doc = Load("ui/l.rml", "<rml><head><style>div, p { display: block; }\n" + style +
                                         "</style></head><body>" + body + "</body></rml>");
        if (doc) {
            doc->Show();
            context->Update();
        }
        return doc;
    }
    /* Border box in context pixels: x, y, width, height. */
    static std::vector<float> Rect(Rml::Element *e)
    {
        const Rml::Vector2f p = e->GetAbsoluteOffset(Rml::BoxArea::Border);
        const Rml::Vector2f s = e->GetBox().GetSize(Rml::BoxArea::Border);
        return {p.x, p.y, s.x, s.y};
    }
};

TEST_F(RmlLayoutTest, PositionedBoxesAtFullHd)
{
    auto *doc = Doc("body { padding: 0; }"
                    "#hud { position: absolute; right: 10%; width: 40%; top: 5%; height: 20%; }"
                    "#menu { width: 800px; height: 100px; margin: 0 auto; }"
                    "#modal { position: absolute; left: 0; right: 0; top: 0; bottom: 0; width: 600px; height: 400px;"
                    "  margin: auto; }"
                    "#corner { position: absolute; right: 20px; bottom: 10px; width: 50px; height: 30px;"
                    "  padding: 5px; border-width: 1px; }"
                    "#stretch { position: absolute; left: 100px; right: 100px; top: 10px; height: 10px; }"
                    "#rel { position: relative; top: 10px; left: -5px; height: 20px; }"
                    "#sized { width: 50%; padding: 10px; border-width: 2px; margin-left: 5%; height: 10px; }"
                    "#boxed { box-sizing: border-box; width: 200px; padding: 20px; border-width: 5px; height: 100px; }",
                    R"(<div id="hud"/><div id="menu"/><div id="modal"/><div id="corner"/><div id="stretch"/>
<div id="rel"/><div id="sized"/><div id="boxed"/>)");
    ASSERT_NE(doc, nullptr);
    const struct {
        const char *id;
        std::vector<float> rect;
    } cases[] = {
        {"hud", {960, 54, 768, 216}},     /* 1920 - 10% - 40% */
        {"menu", {560, 0, 800, 100}},     /* centred by auto margins */
        {"modal", {660, 340, 600, 400}},  /* centred between four zero offsets */
        {"corner", {1838, 1028, 62, 42}}, /* from the bottom-right corner, edges included */
        {"stretch", {100, 10, 1720, 10}},
        {"rel", {-5, 110, 1920, 20}},     /* after #menu, moved by its own offsets */
        {"sized", {96, 120, 984, 34}},    /* 50% + padding + border; 5% margin of 1920 */
        {"boxed", {0, 154, 200, 100}},    /* border-box: the size holds the edges */
    };
    for (const auto &c : cases)
        EXPECT_EQ(Rect(doc->GetElementById(c.id)), c.rect) << c.id;
    EXPECT_FLOAT_EQ(doc->GetElementById("boxed")->GetBox().GetSize().x, 150.f);
}

TEST_F(RmlLayoutTest, DpRatioScalesDpLengths)
{
    auto *doc = Doc("#a { width: 100dp; height: 20dp; margin-left: 10dp; } #b { width: 100px; height: 1em; font-size: 10dp; }",
                    R"(<div id="a"/><div id="b"/>)");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(Rect(doc->GetElementById("a")), (std::vector<float>{10, 0, 100, 20}));
    context->SetDensityIndependentPixelRatio(2.f);
    context->Update();
    EXPECT_EQ(Rect(doc->GetElementById("a")), (std::vector<float>{20, 0, 200, 40}));
    EXPECT_EQ(Rect(doc->GetElementById("b")), (std::vector<float>{0, 40, 100, 20}));
}

TEST_F(RmlLayoutTest, TextWrapsAtWordsWithTheCellFont)
{
    /* The cell font advances size / 2 per glyph: 10px at 20px. Line height 1.2 x 20 = 24. */
    const struct {
        const char *style;
        const char *text;
        std::vector<std::string> lines;
        std::vector<float> xs;
    } cases[] = {
        {"", "aaaa bbbb cccc dddd eeee", {"aaaa bbbb", "cccc dddd", "eeee"}, {0, 0, 0}},
        {"white-space: nowrap;", "aaaa bbbb cccc dddd", {"aaaa bbbb cccc dddd"}, {0}},
        {"", "  aaaa    bbbb\n cc  ", {"aaaa bbbb", "cc"}, {0, 0}},
        {"white-space: pre;", "a  b\n\nccccccccccccccc", {"a  b", "", "ccccccccccccccc"}, {0, 0, 0}},
        {"white-space: pre-line;", "a   b\ncc", {"a b", "cc"}, {0, 0}},
        {"text-align: right;", "aaaa bbbb cc", {"aaaa bbbb", "cc"}, {10, 80}},
        {"text-align: center;", "aaaa bbbb cc", {"aaaa bbbb", "cc"}, {5, 40}},
        {"text-transform: uppercase;", "ab cd", {"AB CD"}, {0}},
        {"", "abcdefghijklmnop qq", {"abcdefghijklmnop", "qq"}, {0, 0}}, /* a long word stays whole */
    };
    for (const auto &c : cases) {
        auto *doc = Doc(std::string("#t { width: 100px; font-family: cell; font-size: 20px; ") + c.style + " }",
                        std::string("<div id=\"t\">") + c.text + "</div>");
        ASSERT_NE(doc, nullptr);
        Rml::Element *t = doc->GetElementById("t");
        auto *text = dynamic_cast<Rml::ElementText *>(t->GetFirstChild());
        ASSERT_NE(text, nullptr);
        std::vector<std::string> lines;
        std::vector<float> xs;
        for (const auto &line : text->GetLines()) {
            lines.push_back(line.text);
            xs.push_back(text->GetRelativeOffset().x + line.position.x);
        }
        EXPECT_EQ(lines, c.lines) << c.style << " " << c.text;
        EXPECT_EQ(xs, c.xs) << c.style << " " << c.text;
        EXPECT_FLOAT_EQ(t->GetBox().GetSize().y, 24.f * float(c.lines.size())) << c.text;
        doc->Close();
    }
}

TEST_F(RmlLayoutTest, BaselineAndInlineBlocksShareLines)
{
    auto *doc = Doc(".pip { display: inline-block; width: 50px; height: 20px; margin-right: 5px; }"
                    "#row { width: 120px; font-family: cell; font-size: 20px; line-height: 30px; }",
                    R"(<div id="row"><span class="pip" id="p1"/><span class="pip" id="p2"/><span class="pip" id="p3"/></div>
<div id="label" style="font-family: cell; font-size: 20px; line-height: 30px;">Ab</div>)");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(Rect(doc->GetElementById("p1")), (std::vector<float>{0, 0, 50, 20}));
    EXPECT_EQ(Rect(doc->GetElementById("p2")), (std::vector<float>{55, 0, 50, 20}));
    /* Each line starts with a strut of the row's font: 20 above the baseline (half the
     * leading and the ascent) and 10 below it, so a line of 20 px pips is 30 tall. */
    EXPECT_EQ(Rect(doc->GetElementById("p3")), (std::vector<float>{0, 30, 50, 20}));
    EXPECT_FLOAT_EQ(doc->GetElementById("row")->GetBox().GetSize().y, 60.f);
    /* Text sits on the baseline: half the leading (30 - 20) / 2 above the ascent of 15. */
    auto *label = doc->GetElementById("label");
    auto *text = dynamic_cast<Rml::ElementText *>(label->GetFirstChild());
    ASSERT_EQ(text->GetLines().size(), 1u);
    EXPECT_FLOAT_EQ(text->GetRelativeOffset().y + text->GetLines()[0].position.y, 5.f);
    EXPECT_EQ(text->GetLines()[0].width, 20);
    EXPECT_FLOAT_EQ(label->GetBox().GetSize().y, 30.f);
}

TEST_F(RmlLayoutTest, ImagesTakeTheirTextureSizeTimesTheScale)
{
    render.texture_files["ui/icon.tga"] = Rml::Vector2i(32, 16);
    context->SetDensityIndependentPixelRatio(2.f);
    auto *doc = Doc("img { display: block; }",
                    R"(<img id="a" src="icon.tga"/><img id="b" src="icon.tga" width="10"/>
<img id="c" src="icon.tga" style="width: 100px;"/><img id="missing" src="nothing.tga"/>)");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(Rect(doc->GetElementById("a")), (std::vector<float>{0, 0, 64, 32}));
    EXPECT_EQ(Rect(doc->GetElementById("b")), (std::vector<float>{0, 32, 20, 10}));
    EXPECT_EQ(Rect(doc->GetElementById("c")), (std::vector<float>{0, 42, 100, 50}));
    EXPECT_EQ(Rect(doc->GetElementById("missing")), (std::vector<float>{0, 92, 0, 0}));
}

TEST_F(RmlLayoutTest, ScrollBoxMetricsAndClamping)
{
    auto *doc = Doc("#box { height: 100px; width: 300px; overflow-y: auto; padding: 10px; }"
                    " #box p { display: block; height: 30px; } #empty { height: 50px; overflow: hidden; }",
                    R"(<div id="box"><p/><p/><p/><p/><p/><p/><p/><p/><p/><p id="last"/></div><div id="empty"/>)");
    ASSERT_NE(doc, nullptr);
    Rml::Element *box = doc->GetElementById("box");
    EXPECT_FLOAT_EQ(box->GetClientHeight(), 120.f);
    EXPECT_FLOAT_EQ(box->GetScrollHeight(), 320.f);
    EXPECT_GT(box->GetScrollHeight(), box->GetClientHeight());
    box->ScrollTo(Rml::Vector2f(0, 1000), Rml::ScrollBehavior::Instant);
    EXPECT_FLOAT_EQ(box->GetScrollTop(), 200.f);
    /* The content moves with the scroll. */
    EXPECT_FLOAT_EQ(doc->GetElementById("last")->GetAbsoluteOffset(Rml::BoxArea::Border).y, 10.f + 270.f - 200.f);
    box->SetScrollTop(-40.f);
    EXPECT_FLOAT_EQ(box->GetScrollTop(), 0.f);
    box->SetScrollTop(75.f);
    EXPECT_FLOAT_EQ(box->GetScrollTop(), 75.f);
    Rml::Element *empty = doc->GetElementById("empty");
    EXPECT_FLOAT_EQ(empty->GetScrollHeight(), empty->GetClientHeight());
    empty->ScrollTo(Rml::Vector2f(0, 10));
    EXPECT_FLOAT_EQ(empty->GetScrollTop(), 0.f);
    /* A shorter content clamps the offset at the next layout. */
    box->SetInnerRML("<p/><p/><p/><p/>");
    context->Update();
    EXPECT_FLOAT_EQ(box->GetScrollHeight(), 140.f);
    EXPECT_FLOAT_EQ(box->GetScrollTop(), 20.f);
}

TEST_F(RmlLayoutTest, MouseReachesThePositionedButtonUnderIt)
{
    auto *doc = Doc("#panel { position: absolute; left: 0; top: 0; width: 100%; height: 100%; }"
                    "#button { position: absolute; right: 100px; bottom: 100px; width: 200px; height: 50px;"
                    "  z-index: 2; cursor: pointer; }"
                    "#under { position: absolute; right: 100px; bottom: 100px; width: 200px; height: 50px; z-index: 1; }"
                    ".hidden { display: none; }",
                    R"(<div id="panel"><div id="button"/></div><div id="under"/><div id="gone" class="hidden"
style="position: absolute; left: 0; top: 0; width: 100%; height: 100%; z-index: 5;"/>)");
    ASSERT_NE(doc, nullptr);
    Rml::Element *button = doc->GetElementById("button");
    EXPECT_EQ(Rect(button), (std::vector<float>{1620, 930, 200, 50}));
    std::vector<std::string> log;
    RecordingListener listener(&log, "button");
    button->AddEventListener(Rml::EventId::Click, &listener);
    context->ProcessMouseMove(1700, 950, 0);
    EXPECT_EQ(context->GetHoverElement(), button);
    EXPECT_EQ(system.cursors.back(), "pointer");
    context->ProcessMouseButtonDown(0, 0);
    context->ProcessMouseButtonUp(0, 0);
    ASSERT_EQ(log.size(), 1u);
    /* Elsewhere the panel is under the mouse, and the cursor goes back. */
    context->ProcessMouseMove(10, 10, 0);
    EXPECT_EQ(context->GetHoverElement(), doc->GetElementById("panel"));
    EXPECT_EQ(system.cursors.back(), "");
    /* Shown again above everything, the cover takes the mouse. */
    doc->GetElementById("gone")->SetClass("hidden", false);
    context->Update();
    context->ProcessMouseMove(1700, 950, 0);
    EXPECT_EQ(context->GetHoverElement(), doc->GetElementById("gone"));
    /* The document goes before the listener does. */
    doc->Close();
    context->ReleaseUnloadedDocuments();
}

/* Small documents and the border boxes they must give, one row per rule of block and
 * inline formatting. The cell font at 20px: glyphs and spaces 10 wide, ascent 15,
 * descent 5; lines are 24 tall, so the baseline sits 17 below a line's top. An inline
 * element's content area is 1.2 x its font size tall, centred on its ascent and descent:
 * 24 at 20px, from 2 above the ascent. The context is 1920 x 1080; an empty id means the
 * document's own box. */
TEST_F(RmlLayoutTest, BoxesFollowTheFormattingRules)
{
    const struct {
        const char *rule;
        const char *style;
        const char *body;
        const char *id;
        std::vector<float> rect;
    } cases[] = {
        /* Limits on the height apply before the children resolve their percentages. */
        {"max-height before children", "#o { height: 300px; max-height: 100px; } #i { height: 100%; }",
         R"(<div id="o"><div id="i"/></div>)", "i", {0, 0, 1920, 100}},
        {"min-height before children", "#o { height: 50px; min-height: 150px; } #i { height: 100%; }",
         R"(<div id="o"><div id="i"/></div>)", "i", {0, 0, 1920, 150}},
        {"max-height of an auto-height parent's percentage is no limit", "#o { height: 80px; max-height: 50%; }",
         R"(<div><div id="o"/></div>)", "o", {0, 0, 1920, 80}},
        /* Vertical margins of adjacent blocks collapse, across white space between them. */
        {"margins collapse", "#a { height: 20px; margin-bottom: 20px; } #b { height: 20px; margin-top: 30px; }",
         "<div id=\"a\"/>\n  <div id=\"b\"/>", "b", {0, 50, 1920, 20}},
        {"a negative margin collapses with a positive one",
         "#a { height: 20px; margin-bottom: 20px; } #b { height: 20px; margin-top: -5px; }",
         R"(<div id="a"/><div id="b"/>)", "b", {0, 35, 1920, 20}},
        {"two negative margins collapse to the most negative",
         "#a { height: 20px; margin-bottom: -10px; } #b { height: 20px; margin-top: -5px; }",
         R"(<div id="a"/><div id="b"/>)", "b", {0, 10, 1920, 20}},
        {"a line of text keeps the margins apart",
         "#a { height: 20px; margin-bottom: 20px; } #b { height: 20px; margin-top: 30px; }",
         R"(<div id="a"/>x<div id="b"/>)", "b", {0, 94, 1920, 20}},
        {"the last child's bottom margin stays inside its parent",
         "#a { height: 20px; margin-bottom: 20px; } #next { height: 5px; }",
         R"(<div><div id="a"/></div><div id="next"/>)", "next", {0, 40, 1920, 5}},
        /* The document's own box: size, auto margins and offsets against the context. */
        {"the document's size centred by auto margins", "body { width: 300px; height: 226px; margin: auto; }", "",
         "", {810, 427, 300, 226}},
        {"the document's offsets", "body { left: 80px; top: 50px; right: 80px; bottom: 50px; }", "", "",
         {80, 50, 1760, 980}},
        {"the document's margins", "body { margin: 10px 20px; }", "", "", {20, 10, 1880, 1060}},
        {"an absolutely positioned document shrinks to its content",
         "body { position: absolute; } #c { width: 100px; height: 40px; }", R"(<div id="c"/>)", "",
         {0, 0, 100, 40}},
        {"an absolutely positioned document against its far offsets",
         "body { position: absolute; right: 10px; bottom: 20px; } #c { width: 100px; height: 40px; }",
         R"(<div id="c"/>)", "", {1810, 1020, 100, 40}},
        /* Padding, borders and margins of inline elements take room on the line. */
        {"an inline element's edges", "#s { padding: 0 40px; border-width: 2px; }",
         R"(<p>ab <span id="s">cd</span> ef</p>)", "s", {30, -2, 104, 28}},
        {"text after an inline element's edges", "#s { padding: 0 40px; border-width: 2px; }",
         R"(<p>ab <span id="s">cd</span><span id="t">ef</span></p>)", "t", {134, 0, 20, 24}},
        {"an inline element's margin", "#s { margin-left: 15px; }", R"(<p>a<span id="s">b</span>c</p>)", "s",
         {25, 0, 10, 24}},
        {"the space before an inline element is not its own", "", R"(<p>ab <span id="s">cd</span></p>)", "s",
         {30, 0, 20, 24}},
        {"an empty inline element with edges", "#s { padding: 0 5px; }", R"(<p>a<span id="s"/>b</p>)", "s",
         {10, 0, 10, 24}},
        /* An inline element's content area is 1.2 x its font size: at 10px (ascent 7.5,
         * descent 2.5) 12 tall, its top 1 above the ascent, on the line's baseline at 17. */
        {"a small inline element's content area", "#s { font-size: 10px; }", R"(<p>ab <span id="s">cd</span></p>)",
         "s", {30, 8.5, 10, 12}},
        /* Broken over lines, an inline element reports its first fragment. */
        {"an inline element broken over lines", "#p { width: 100px; }",
         R"(<p id="p">aaaa <span id="s">bbbb cccc dddd</span></p>)", "s", {50, 0, 40, 24}},
        /* Its own line height counts on the line it goes to: the 48 px line of its 40 px
         * font, baseline at 34; the line it left keeps the strut's 24. */
        {"a wrapped inline element's line takes its line height",
         "#p { width: 100px; } #s { font-size: 40px; line-height: 48px; }",
         R"(<p id="p">aaaa bbb <span id="s">cccc</span></p>)", "p", {0, 0, 100, 72}},
        {"an inline element of a large font wrapped whole", "#p { width: 100px; } #s { font-size: 40px; line-height: 48px; }",
         R"(<p id="p">aaaa bbb <span id="s">cccc</span></p>)", "s", {0, 24, 80, 48}},
        /* An inline-block sits on the baseline of its last line box: two lines of 24 put
         * it 41 above the baseline and 7 below, as the strut does. */
        {"an inline-block on its last line's baseline", "#ib { display: inline-block; width: 30px; }",
         R"(<p id="p">ab <span id="ib">cd ef</span></p>)", "p", {0, 0, 1920, 48}},
        {"text beside an inline-block of a larger font", "#ib { display: inline-block; font-size: 40px; line-height: 40px; }",
         R"(<p><span id="t">ab</span> <span id="ib">X</span></p>)", "t", {0, 13, 20, 24}},
        {"an inline-block's margin and padding above its baseline",
         "#ib { display: inline-block; padding: 5px; margin-top: 10px; }",
         R"(<p>ab <span id="ib">cd</span></p>)", "ib", {30, 10, 30, 34}},
        {"an inline-block's last line box may be in a block inside it",
         "#ib { display: inline-block; width: 50px; } #ib div { height: 30px; }",
         R"(<p id="p">ab <span id="ib"><p>cd</p><div/></span></p>)", "p", {0, 0, 1920, 54}},
        {"an inline-block that clips its overflow sits on its bottom margin edge",
         "#ib { display: inline-block; width: 30px; overflow: hidden; }",
         R"(<p id="p">ab <span id="ib">cd ef</span></p>)", "p", {0, 0, 1920, 55}},
        /* A block inside an inline element takes lines of its own, as wide as the container. */
        {"a block inside an inline element", "",
         R"(<p id="p">ab <span id="s">cd<div id="d">ef</div>gh</span> ij</p>)", "d", {0, 24, 1920, 24}},
        {"the lines around a block inside an inline element", "",
         R"(<p id="p">ab <span id="s">cd<div id="d">ef</div>gh</span> ij</p>)", "p", {0, 0, 1920, 72}},
        {"an inline element around a block reports the fragment before it", "",
         R"(<p id="p">ab <span id="s">cd<div id="d">ef</div>gh</span> ij</p>)", "s", {30, 0, 20, 24}},
        /* Inline-blocks on the baseline leave the strut's descent below them. */
        {"the strut below inline-blocks", ".ib { display: inline-block; width: 40px; height: 40px; }",
         R"(<div id="r"><span class="ib"/><span class="ib"/></div>)", "r", {0, 0, 1920, 47}},
        {"a line of nothing but white space has no height", "#a { height: 10px; }", "<div>  \n </div><div id=\"a\"/>",
         "a", {0, 0, 1920, 10}},
        /* Fixed boxes are placed against the window, past a positioned ancestor and
         * wherever the document is placed. */
        {"a fixed box inside a positioned ancestor",
         "body { left: 100px; top: 50px; width: 400px; height: 300px; }"
         " #f { position: fixed; right: 0; bottom: 0; width: 10px; height: 10px; }",
         R"(<div style="position: relative; margin: 20px;"><div id="f"/></div>)", "f", {1910, 1070, 10, 10}},
        {"a fixed box in a placed document",
         "body { left: 100px; top: 50px; width: 400px; height: 300px; }"
         " #f { position: fixed; right: 0; bottom: 0; width: 10px; height: 10px; }",
         R"(<div style="margin: 20px;"><div id="f"/></div>)", "f", {1910, 1070, 10, 10}},
        {"a fixed box from the window's corner",
         "body { left: 100px; top: 50px; width: 400px; height: 300px; border-width: 3px; }"
         " #f { position: fixed; left: 5%; top: 10px; width: 10px; height: 10px; }",
         R"(<div style="position: relative; margin: 20px;"><div id="f"/></div>)", "f", {96, 10, 10, 10}},
        /* Auto margins of an absolutely positioned box between its offsets. */
        {"auto margins centre an absolute box vertically",
         "#m { position: absolute; top: 0; bottom: 0; left: 0; width: 100px; height: 80px; margin: auto 0; }",
         R"(<div id="m"/>)", "m", {0, 500, 100, 80}},
        {"auto margins centre an absolute box below its top",
         "#m { position: absolute; top: 100px; left: 0; width: 100px; height: 80px; margin: auto 0; }",
         R"(<div id="m"/>)", "m", {0, 550, 100, 80}},
        {"auto margins of an absolute box without a height", "#m { position: absolute; top: 100px; margin: auto; }",
         R"(<div id="m">ab</div>)", "m", {0, 100, 20, 24}},
        /* In flow, auto margins centre a block of definite height in a container of definite height. */
        {"auto margins centre a block vertically", "#o { height: 200px; } #i { width: 100px; height: 50px; margin: auto; }",
         R"(<div id="o"><div id="i"/></div>)", "i", {910, 75, 100, 50}},
        {"one auto vertical margin takes what is left", "#o { height: 200px; } #i { height: 50px; margin-top: auto; }",
         R"(<div id="o"><div id="i"/></div>)", "i", {0, 150, 1920, 50}},
        {"no vertical centring in a container of auto height", "#i { height: 50px; margin: auto 0; }",
         R"(<div><div id="i"/></div>)", "i", {0, 0, 1920, 50}},
        /* The shorthands inset and border. */
        {"inset", "#m { position: absolute; inset: 10px 20px; }", R"(<div id="m"/>)", "m", {20, 10, 1880, 1060}},
        {"border", "#b { border: 3px #ff0000; width: 10px; height: 10px; }", R"(<div id="b"/>)", "b", {0, 0, 16, 16}},
        {"one auto margin of an absolute box takes what is left",
         "#m { position: absolute; top: 0; bottom: 0; left: 0; right: 0; width: 100px; height: 80px;"
         " margin: auto 10px 0 auto; }",
         R"(<div id="m"/>)", "m", {1810, 1000, 100, 80}},
    };
    for (const auto &c : cases) {
        auto *doc = Doc(std::string("body { font-family: cell; font-size: 20px; line-height: 24px; }\n") + c.style,
                        c.body);
        ASSERT_NE(doc, nullptr) << c.rule;
        Rml::Element *e = *c.id ? doc->GetElementById(c.id) : doc;
        ASSERT_NE(e, nullptr) << c.rule;
        EXPECT_EQ(Rect(e), c.rect) << c.rule;
        doc->Close();
        context->Update();
    }
}

/* Where inline boxes break and how atomic boxes sit on their lines, as CSS has them. Same
 * cell font as above: 20px, glyphs 10 wide, lines 24 tall with the baseline at 17,
 * ascent 15, descent 5, x-height 10. */
TEST_F(RmlLayoutTest, InlineBoxesBreakAndAlignAsCssDoes)
{
    const struct {
        const char *rule;
        const char *style;
        const char *body;
        const char *id;
        std::vector<float> rect;
    } cases[] = {
        /* A line breaks before an inline element whose first word does not fit: the
         * element starts on the next line with all it holds, its opening edge too. */
        {"an inline element whose first word does not fit starts on the next line", "#p { width: 100px; }",
         R"(<p id="p">aaaa bbb <span id="s">cccc dddd</span></p>)", "s", {0, 24, 90, 24}},
        {"its opening edge goes along", "#p { width: 100px; } #s { padding-left: 10px; }",
         R"(<p id="p">aaaa bbb <span id="s">cc</span></p>)", "s", {0, 24, 30, 24}},
        {"the opening edge alone may not fit", "#p { width: 100px; } #s { padding-left: 15px; }",
         R"(<p id="p">aaaa bbb <span id="s">c</span></p>)", "s", {0, 24, 25, 24}},
        {"nested inline elements start together", "#p { width: 100px; }",
         R"(<p id="p">aaaa bbb <span id="o"><span id="i">cccc</span></span></p>)", "o", {0, 24, 40, 24}},
        {"the space before it stays on the line before", "#p { width: 100px; text-align: right; }",
         R"(<p id="p">aaaa bbb <span id="s">cccc</span></p>)", "s", {60, 24, 40, 24}},
        {"an inline element that fits stays", "#p { width: 100px; }",
         R"(<p id="p">aaaa bb <span id="s">c</span></p>)", "s", {80, 0, 10, 24}},
        /* Broken over lines, the first fragment has the opening edge and not the closing. */
        {"the first fragment has no closing edge", "#p { width: 100px; } #s { padding: 0 10px; border-width: 2px; }",
         R"(<p id="p">aa <span id="s">bbb ccc ddd</span></p>)", "s", {30, -2, 42, 28}},
        {"a fragment that ends where it starts has both", "#p { width: 200px; } #s { padding: 0 10px; border-width: 2px; }",
         R"(<p id="p">aa <span id="s">bbb</span></p>)", "s", {30, -2, 54, 28}},
        /* vertical-align of atomic boxes; top and bottom ones do not set the baseline. */
        {"a tall top-aligned box leaves the baseline", ".ib { display: inline-block; width: 20px; height: 60px; }",
         R"(<div id="r">ab <span class="ib" style="vertical-align: top;"/><span id="t">cd</span></div>)", "t",
         {50, 0, 20, 24}},
        {"a tall top-aligned box hangs from the line's top", ".ib { display: inline-block; width: 20px; height: 60px; }",
         R"(<div id="r">ab <span id="ib" class="ib" style="vertical-align: top;"/> cd</div>)", "ib", {30, 0, 20, 60}},
        {"and makes the line as tall as itself", ".ib { display: inline-block; width: 20px; height: 60px; }",
         R"(<div id="r">ab <span class="ib" style="vertical-align: top;"/> cd</div>)", "r", {0, 0, 1920, 60}},
        /* The rest of the line (17 above the baseline, 7 below) sits on its bottom. */
        {"a tall bottom-aligned box grows the line above the baseline",
         ".ib { display: inline-block; width: 20px; height: 60px; }",
         R"(<div id="r">ab <span class="ib" style="vertical-align: bottom;"/><span id="t">cd</span></div>)", "t",
         {50, 36, 20, 24}},
        {"a bottom-aligned box sits on the line's bottom", ".ib { display: inline-block; width: 20px; height: 10px; }",
         R"(<div id="r">ab <span id="ib" class="ib" style="vertical-align: bottom;"/></div>)", "ib", {30, 14, 20, 10}},
        {"a middle-aligned box centred half an x-height above the baseline",
         ".ib { display: inline-block; width: 20px; height: 20px; }",
         R"(<div id="r">ab <span id="ib" class="ib" style="vertical-align: middle;"/></div>)", "ib", {30, 2, 20, 20}},
        {"text-top", ".ib { display: inline-block; width: 20px; height: 10px; }",
         R"(<div id="r">ab <span id="ib" class="ib" style="vertical-align: text-top;"/></div>)", "ib", {30, 2, 20, 10}},
        {"text-bottom", ".ib { display: inline-block; width: 20px; height: 10px; }",
         R"(<div id="r">ab <span id="ib" class="ib" style="vertical-align: text-bottom;"/></div>)", "ib",
         {30, 12, 20, 10}},
        {"baseline", ".ib { display: inline-block; width: 20px; height: 10px; }",
         R"(<div id="r">ab <span id="ib" class="ib" style="vertical-align: baseline;"/></div>)", "ib", {30, 7, 20, 10}},
    };
    for (const auto &c : cases) {
        auto *doc = Doc(std::string("body { font-family: cell; font-size: 20px; line-height: 24px; }\n") + c.style,
                        c.body);
        ASSERT_NE(doc, nullptr) << c.rule;
        Rml::Element *e = doc->GetElementById(c.id);
        ASSERT_NE(e, nullptr) << c.rule;
        EXPECT_EQ(Rect(e), c.rect) << c.rule;
        doc->Close();
        context->Update();
    }
    EXPECT_FALSE(system.Logged("vertical-align")) << "the property is known";
}

/* Text at 16px with lines as tall as the font, as in the game's option rows. The cell
 * font: glyphs and spaces 8 wide, ascent 12, descent 4, x-height 8; an inline element's
 * content area is 19.2 tall, from 1.6 above its ascent. */
class RmlInlineLayoutTest : public RmlLayoutTest {
protected:
    Rml::ElementDocument *Doc16(const std::string &style, const std::string &body)
    {
        return Doc("body { font-family: cell; font-size: 16px; line-height: 16px; } p { width: 400px; }\n" + style, body);
    }
    /* The top of the first line of glyphs an element's first text child draws, in
     * context pixels. */
    static float GlyphTop(Rml::Element *e)
    {
        for (int i = 0; i < e->GetNumChildren(); i++)
            if (auto *text = dynamic_cast<Rml::ElementText *>(e->GetChild(i)); text && !text->GetLines().empty())
                return text->GetAbsoluteOffset(Rml::BoxArea::Border).y + text->GetLines()[0].position.y;
        ADD_FAILURE() << e->GetAddress() << " draws no text";
        return -1000.f;
    }
};

/* A collapsible space inside an inline element is the element's own, at its start as at
 * its end: the arrows "< " and " >" around a value take their spaces inside their boxes.
 * The space before or after an element stays outside it, and the first of two spaces
 * that meet across an element's edge is the one kept. */
TEST_F(RmlInlineLayoutTest, AnInlineElementHoldsItsOwnSpaces)
{
    const struct {
        const char *rule;
        const char *style;
        const char *body;
        const char *id;
        float x, width;
    } cases[] = {
        {"a trailing space", "", R"(<p>x<span id="a">&lt; </span>yy<span id="b"> &gt;</span>z</p>)", "a", 8, 16},
        {"a leading space", "", R"(<p>x<span id="a">&lt; </span>yy<span id="b"> &gt;</span>z</p>)", "b", 40, 16},
        {"the text between them", "", R"(<p>x<span id="a">&lt; </span><span id="y">yy</span><span id="b"> &gt;</span>z</p>)",
         "y", 24, 16},
        {"the text after them", "", R"(<p>x<span id="a">&lt; </span>yy<span id="b"> &gt;</span><span id="z">z</span></p>)",
         "z", 56, 8},
        {"nested elements end with it", "", R"(<p>x<span id="o"><span id="i">ab </span></span>y</p>)", "o", 8, 24},
        {"the inner one too", "", R"(<p>x<span id="o"><span id="i">ab </span></span>y</p>)", "i", 8, 24},
        {"an outer element starts with its inner one's space", "", R"(<p>x<span id="o"><span id="i"> ab</span></span></p>)",
         "o", 8, 24},
        {"inside its opening edge", "#b { padding-left: 4px; }", R"(<p>yy<span id="b"> &gt;</span></p>)", "b", 16, 20},
        {"inside its closing edge", "#a { padding-right: 4px; }", R"(<p>x<span id="a">&lt; </span>yy</p>)", "a", 8, 20},
        {"the space before an element is not its own", "", R"(<p>x <span id="b">&gt;</span></p>)", "b", 16, 8},
        {"the space after an element is not its own", "", R"(<p><span id="a">&lt;</span> x</p>)", "a", 0, 8},
        {"two spaces meet: the first is kept, outside", "", R"(<p>x <span id="b"> &gt;</span></p>)", "b", 16, 8},
        {"two spaces meet: the first is kept, inside", "", R"(<p><span id="a">&lt; </span> x</p>)", "a", 0, 16},
        {"a trailing space at a line's end is dropped", "#p { width: 40px; }",
         R"(<p id="p">x<span id="a">aa </span>bbbb</p>)", "a", 8, 16},
        {"centred, the spaces count in the line", "#p { text-align: center; }",
         R"(<p id="p">x<span id="a">&lt; </span>yy<span id="b"> &gt;</span>z</p>)", "b", 208, 16},
    };
    for (const auto &c : cases) {
        auto *doc = Doc16(c.style, c.body);
        ASSERT_NE(doc, nullptr) << c.rule;
        Rml::Element *e = doc->GetElementById(c.id);
        ASSERT_NE(e, nullptr) << c.rule;
        EXPECT_FLOAT_EQ(e->GetAbsoluteOffset(Rml::BoxArea::Border).x, c.x) << c.rule;
        EXPECT_FLOAT_EQ(e->GetBox().GetSize(Rml::BoxArea::Border).x, c.width) << c.rule;
        doc->Close();
        context->Update();
    }
}

/* vertical-align on inline elements: top and bottom take the element, with all it
 * holds, out of the line's baseline and hang it from the line's top or bottom; middle
 * puts the middle of its line-height box half the parent's x-height above the parent's
 * baseline. Judged by where glyphs are drawn and how tall the line is. */
TEST_F(RmlInlineLayoutTest, InlineElementsTakeVerticalAlign)
{
    const char *tall = ".ib { display: inline-block; width: 8px; height: 40px; }";
    const struct {
        const char *rule;
        const char *style;
        const char *body;
        std::vector<std::pair<const char *, float>> glyph_tops;
        float line_height;
    } cases[] = {
        /* The top-aligned 32px text's box is its 16px line height, from 8 above its
         * ascent: the line keeps the strut's baseline, and h stays at the top. */
        {"top leaves the baseline", "",
         R"(<p id="p"><span id="big" style="vertical-align: top; font-size: 32px">Big</span>x<span id="h">h</span></p>)",
         {{"h", 0}, {"big", -8}},
         16},
        {"bottom leaves the baseline", "",
         R"(<p id="p"><span id="big" style="vertical-align: bottom; font-size: 32px">Big</span>x<span id="h">h</span></p>)",
         {{"h", 0}, {"big", -8}},
         16},
        /* Beside a 40px inline-block the baseline is 40 down and the line 44 tall. */
        {"top hangs from the line's top", tall,
         R"(<p id="p"><span class="ib"/><span id="big" style="vertical-align: top; font-size: 32px">Big</span><span id="h">h</span></p>)",
         {{"h", 28}, {"big", -8}},
         44},
        {"bottom hangs from the line's bottom", tall,
         R"(<p id="p"><span class="ib"/><span id="big" style="vertical-align: bottom; font-size: 32px">Big</span><span id="h">h</span></p>)",
         {{"h", 28}, {"big", 20}},
         44},
        /* What a top-aligned element holds is aligned with it: a 32px line inside makes
         * its group 24 above its baseline and 8 below. */
        {"what a top-aligned element holds goes with it", "",
         R"(<p id="p"><span id="t" style="vertical-align: top;">a<span id="big" style="font-size: 32px; line-height: 32px;">B</span></span>x<span id="h">h</span></p>)",
         {{"h", 0}, {"t", 12}, {"big", 0}},
         32},
        /* Middle: the 32px box (24 above its baseline, 8 below) centred 4 above the
         * baseline puts its baseline 4 below the line's, which goes to 20. */
        {"middle", "",
         R"(<p id="p"><span id="big" style="vertical-align: middle; font-size: 32px; line-height: 32px;">Big</span>x<span id="h">h</span></p>)",
         {{"h", 8}, {"big", 0}},
         32},
        {"baseline, for comparison", "",
         R"(<p id="p"><span id="big" style="font-size: 32px; line-height: 32px;">Big</span>x<span id="h">h</span></p>)",
         {{"h", 12}, {"big", 0}},
         32},
        /* text-top and text-bottom: the 32px box (24 above its baseline, 8 below) with its
         * top on the parent's ascent (12 above the baseline) or its bottom on the parent's
         * descent (4 below). */
        {"text-top", "",
         R"(<p id="p"><span id="big" style="vertical-align: text-top; font-size: 32px; line-height: 32px;">Big</span>x<span id="h">h</span></p>)",
         {{"h", 0}, {"big", 0}},
         32},
        {"text-bottom", "",
         R"(<p id="p"><span id="big" style="vertical-align: text-bottom; font-size: 32px; line-height: 32px;">Big</span>x<span id="h">h</span></p>)",
         {{"h", 16}, {"big", 0}},
         32},
        /* An 8px box (6 above, 2 below) inside the line. */
        {"small text-top", "",
         R"(<p id="p">x<span id="s" style="vertical-align: text-top; font-size: 8px; line-height: 8px;">s<span id="i">i</span></span></p>)",
         {{"p", 0}, {"s", 0}, {"i", 0}},
         16},
        {"small text-bottom", "",
         R"(<p id="p">x<span id="s" style="vertical-align: text-bottom; font-size: 8px; line-height: 8px;">s<span id="i">i</span></span></p>)",
         {{"p", 0}, {"s", 8}, {"i", 8}},
         16},
        /* Against the parent's font: the 32px element's, whose ascent reaches the line's top. */
        {"text-top of the parent inline element", "",
         R"(<p id="p"><span id="big" style="font-size: 32px; line-height: 32px;">B<span id="s" style="vertical-align: text-top; font-size: 8px; line-height: 8px;">s</span></span></p>)",
         {{"big", 0}, {"s", 0}},
         32},
        {"text-bottom of the parent inline element", "",
         R"(<p id="p"><span id="big" style="font-size: 32px; line-height: 32px;">B<span id="s" style="vertical-align: text-bottom; font-size: 8px; line-height: 8px;">s</span></span></p>)",
         {{"big", 0}, {"s", 24}},
         32},
    };
    for (const auto &c : cases) {
        auto *doc = Doc16(c.style, c.body);
        ASSERT_NE(doc, nullptr) << c.rule;
        for (const auto &[id, top] : c.glyph_tops) {
            Rml::Element *e = doc->GetElementById(id);
            ASSERT_NE(e, nullptr) << c.rule << " " << id;
            EXPECT_NEAR(GlyphTop(e), top, 0.01f) << c.rule << ": " << id;
        }
        EXPECT_FLOAT_EQ(doc->GetElementById("p")->GetBox().GetSize().y, c.line_height) << c.rule;
        doc->Close();
        context->Update();
    }
}

/* A box hung from the line's top or bottom that is taller than the rest of the line
 * makes the line as tall as itself: hung from the bottom, the line grows above its
 * baseline, so that the rest sits on the line's bottom; hung from the top, below it. The
 * numbers at line-height 1.2 are those of CSS engines: the 32px element's box is 38.4 tall,
 * the rest of the line 19.2 (13.6 above the baseline). */
TEST_F(RmlInlineLayoutTest, ATallHungBoxGrowsTheLineAwayFromItsEdge)
{
    const std::string tall = ".ib { display: inline-block; width: 8px; height: 40px; }";
    const struct {
        const char *rule;
        std::string style;
        const char *body;
        float h_top, line_height; /* the border box top of #h, the height of #p */
    } cases[] = {
        {"an inline element hung from the bottom", "#p { line-height: 1.2; }",
         R"(<p id="p"><span style="vertical-align: bottom; font-size: 32px">Big</span>x<span id="h">h</span></p>)", 19.2f,
         38.4f},
        {"an inline element hung from the top", "#p { line-height: 1.2; }",
         R"(<p id="p"><span style="vertical-align: top; font-size: 32px">Big</span>x<span id="h">h</span></p>)", 0.f,
         38.4f},
        /* At line-height 16px: the baseline 12 down, 24 lower beside a 40px box at the bottom. */
        {"an inline-block hung from the bottom", tall,
         R"(<p id="p"><span class="ib" style="vertical-align: bottom;"/>x<span id="h">h</span></p>)", 22.4f, 40.f},
        {"an inline-block hung from the top", tall,
         R"(<p id="p"><span class="ib" style="vertical-align: top;"/>x<span id="h">h</span></p>)", -1.6f, 40.f},
        {"the baseline at the line's bottom", tall,
         R"(<p id="p"><span class="ib"/>x<span id="h">h</span></p>)", 26.4f, 44.f},
        /* A hung inline element holding a tall box is as tall as what it holds. */
        {"an inline element hung from the bottom holding a tall box", tall,
         R"(<p id="p"><span style="vertical-align: bottom;">a<span class="ib"/></span>x<span id="h">h</span></p>)", 26.4f,
         44.f},
        {"only on the line it is on", std::string(tall) + " #p { width: 24px; }",
         R"(<p id="p"><span id="h">h</span> a <span class="ib" style="vertical-align: bottom;"/></p>)", -1.6f, 56.f},
    };
    for (const auto &c : cases) {
        auto *doc = Doc16(c.style, c.body);
        ASSERT_NE(doc, nullptr) << c.rule;
        EXPECT_NEAR(Rect(doc->GetElementById("h"))[1], c.h_top, 0.001f) << c.rule;
        EXPECT_NEAR(doc->GetElementById("p")->GetBox().GetSize().y, c.line_height, 0.001f) << c.rule;
        doc->Close();
        context->Update();
    }
}

/* A scroll box makes room for its vertical scrollbar (as wide as the document makes
 * "scrollbarvertical") inside its padding box: what it holds is laid out that much
 * narrower, always with overflow-y: scroll, with auto only once it overflows. */
TEST_F(RmlLayoutTest, AScrollbarTakesItsWidthFromTheContent)
{
    const char *sheet = "body { font-family: cell; font-size: 20px; line-height: 24px; }"
                        " #box { width: 100px; height: 40px; padding: 5px; overflow-y: auto; }"
                        " scrollbarvertical { width: 10px; } #box > scrollbarvertical { width: 20px; }"
                        " #c { height: 30px; }";
    const struct {
        const char *what;
        const char *box_style;
        const char *content;
        float child_width, client_width;
        size_t lines; /* of the text, when there is one */
    } cases[] = {
        {"auto, content that fits: no scrollbar", "", R"(<div id="c"/>)", 100, 110, 0},
        {"auto, content that overflows", "", R"(<div id="c"/><div id="c2" style="height: 30px;"/>)", 80, 90, 0},
        {"scroll: always", "overflow-y: scroll;", R"(<div id="c"/>)", 80, 90, 0},
        {"hidden: never", "overflow-y: hidden;", R"(<div id="c"/><div style="height: 30px;"/>)", 100, 110, 0},
        /* Two lines at 100 overflow 40; at 80 the text takes three. */
        {"text wraps in what the scrollbar leaves", "", R"(<p id="c" style="height: auto;">aaaa bbbb cccc</p>)", 80,
         90, 3},
        {"max-height limits as height does", "height: auto; max-height: 40px;", R"(<p id="c" style="height: auto;">aaaa bbbb cccc</p>)",
         80, 90, 3},
        {"percentages of the content width", "", R"(<div id="c" style="width: 50%;"/><div style="height: 30px;"/>)", 40,
         90, 0},
    };
    for (const auto &c : cases) {
        auto *doc = Doc(sheet, std::string("<div id=\"box\" style=\"") + c.box_style + "\">" + c.content + "</div>");
        ASSERT_NE(doc, nullptr) << c.what;
        Rml::Element *box = doc->GetElementById("box");
        Rml::Element *child = doc->GetElementById("c");
        EXPECT_FLOAT_EQ(child->GetBox().GetSize(Rml::BoxArea::Border).x, c.child_width) << c.what;
        EXPECT_FLOAT_EQ(box->GetClientWidth(), c.client_width) << c.what;
        /* The box itself keeps its size. */
        EXPECT_FLOAT_EQ(box->GetBox().GetSize(Rml::BoxArea::Border).x, 110.f) << c.what;
        if (c.lines) {
            auto *text = dynamic_cast<Rml::ElementText *>(child->GetFirstChild());
            ASSERT_NE(text, nullptr) << c.what;
            EXPECT_EQ(text->GetLines().size(), c.lines) << c.what;
        }
        doc->Close();
        context->Update();
    }
    /* Only a scrollbar of this box's own is selected; without a rule there is none. */
    auto *doc = Doc("body { font-family: cell; font-size: 20px; } #box { width: 100px; height: 40px; overflow-y: scroll; }"
                    " .other > scrollbarvertical { width: 20px; } #c { height: 10px; }",
                    R"(<div class="other"><div id="box"><div id="c"/></div></div>)");
    ASSERT_NE(doc, nullptr);
    EXPECT_FLOAT_EQ(doc->GetElementById("c")->GetBox().GetSize().x, 100.f);
    EXPECT_FLOAT_EQ(doc->GetElementById("box")->GetClientWidth(), 100.f);
}

TEST_F(RmlLayoutTest, InlineEdgesAreDrawn)
{
    /* The span's background and border come at its border box, as wide as its edges;
     * broken over lines, its first fragment ends at what it holds there, with no
     * closing padding or border. */
    const struct {
        const char *body;
        float right;
    } cases[] = {
        {R"(<p>ab <span id="s">cd</span> ef</p>)", 104.f},
        {R"(<p style="width: 100px;">ab <span id="s">cd efgh</span></p>)", 62.f},
    };
    for (const auto &c : cases) {
        auto *doc = Doc("body { font-family: cell; font-size: 20px; line-height: 24px; }"
                        "#s { padding: 0 40px; border-width: 2px; border-color: #ff0000; background-color: #0000ff; }",
                        c.body);
        ASSERT_NE(doc, nullptr);
        render.draws.clear();
        context->Render();
        Rml::Element *span = doc->GetElementById("s");
        const auto draws = DrawsOf(span);
        ASSERT_FALSE(draws.empty()) << c.body;
        float right = 0.f;
        for (const auto *draw : draws)
            for (const Rml::Vertex &v : draw->vertices)
                right = std::max(right, v.position.x);
        EXPECT_FLOAT_EQ(right, c.right) << c.body;
        doc->Close();
        context->Update();
    }
}

/* Text that no font-family reaches is not drawn; each document says so once, and only
 * for text that has something to draw. */
TEST_F(RmlLayoutTest, TextWithoutAFontFamilyWarnsOncePerDocument)
{
    auto warnings = [this]() {
        size_t n = 0;
        for (const std::string &message : system.Messages(Rml::Log::LT_WARNING))
            n += message.find("No font-family") != std::string::npos;
        return n;
    };
    const struct {
        const char *style;
        const char *body;
        size_t warned;
    } cases[] = {
        {"", "<p>one</p><p>two</p>", 1},
        {"body { font-family: cell; }", "<p>one</p>", 0},
        {"", "<p>  \n </p><div/>", 0},
    };
    for (const auto &c : cases) {
        const size_t before = warnings();
        auto *doc = Doc(c.style, c.body);
        ASSERT_NE(doc, nullptr);
        context->SetDimensions(Rml::Vector2i(800, 600)); /* a second layout says nothing more */
        context->Update();
        EXPECT_EQ(warnings() - before, c.warned) << c.style << c.body;
        doc->Close();
        context->Update();
    }
}

/* An engine that takes handle 0 as the bug it is: every per-face call with it is counted
 * (an engine may assert or crash there). */
class StrictFontEngine : public CellFontEngine {
public:
    int null_calls = 0;
    const Rml::FontMetrics &GetFontMetrics(Rml::FontFaceHandle handle) override
    {
        null_calls += handle == 0;
        return CellFontEngine::GetFontMetrics(handle);
    }
    int GetStringWidth(Rml::FontFaceHandle handle, const Rml::String &string, float letter_spacing,
                       Rml::Character prior) override
    {
        null_calls += handle == 0;
        return CellFontEngine::GetStringWidth(handle, string, letter_spacing, prior);
    }
    int GenerateString(Rml::FontFaceHandle handle, Rml::FontEffectsHandle effects, const Rml::String &string,
                       const Rml::Vector2f &position, const Rml::Colourb &colour, float opacity, float letter_spacing,
                       Rml::GeometryList &geometry) override
    {
        null_calls += handle == 0;
        return CellFontEngine::GenerateString(handle, effects, string, position, colour, opacity, letter_spacing,
                                              geometry);
    }
    int GetVersion(Rml::FontFaceHandle handle) override
    {
        null_calls += handle == 0;
        return CellFontEngine::GetVersion(handle);
    }
    Rml::FontEffectsHandle PrepareFontEffects(Rml::FontFaceHandle handle, const Rml::FontEffectList &list) override
    {
        null_calls += handle == 0;
        return CellFontEngine::PrepareFontEffects(handle, list);
    }
};

/* Text that no font-family reaches is laid out with a height guessed from its size and
 * never hands the engine a null face, whatever white space, wrapping or edges it has. */
TEST_F(RmlLayoutTest, TextWithoutAFontFamilyNeverAsksTheEngineAboutHandleZero)
{
    StrictFontEngine strict;
    Rml::SetFontEngineInterface(&strict);
    const char *bodies[] = {
        "<p id=\"t\">one two</p>",
        "<p id=\"t\" style=\"white-space: pre; font-effect: shadow(1px 1px black);\">a\n\nb</p>",
        "<p id=\"t\" style=\"width: 10px;\">aa <span style=\"padding: 0 4px;\">bb cc</span><br/>dd</p>",
    };
    for (const char *body : bodies) {
        auto *doc = Doc("p { font-size: 20px; line-height: 30px; }", body);
        ASSERT_NE(doc, nullptr) << body;
        context->Render();
        EXPECT_EQ(strict.null_calls, 0) << body;
        EXPECT_GT(doc->GetElementById("t")->GetBox().GetSize().y, 0.f) << body;
        doc->Close();
        context->Update();
    }
    Rml::SetFontEngineInterface(&fonts);
}

/* The title document as the game ships it, at 1920 x 1080 (dp ratio 1) with the cell
 * font, and without its data model, so that every panel and dialog is laid out: the
 * dialogs, their rows of buttons (inline-blocks of one line of text) and the save slots'
 * detail rows (inline-blocks whose text may wrap) stand as tall as their last lines'
 * baselines make them. */
TEST_F(RmlLayoutTest, TheTitleDocumentsDialogsAndRowsAtFullHd)
{
    const std::string folder = TestSourceDir() + "/data/ui/";
    for (const char *name : {"frontend.rml", "tarq.rcss", "options.rcss"}) {
        std::ifstream in(folder + name, std::ios::binary);
        ASSERT_TRUE(in) << folder + name;
        files.files[std::string("ui/") + name] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    Rml::ElementDocument *doc = context->LoadDocument("ui/frontend.rml");
    ASSERT_NE(doc, nullptr);
    doc->Show();
    context->Update();
    /* 24 padding and 4 border above and below; a 36 line and its 24 margin; the row. */
    for (const char *id : {"quit-modal", "save-modal", "disable-achievements-modal", "secret-modal"}) {
        Rml::Element *modal = doc->GetElementById(id);
        ASSERT_NE(modal, nullptr) << id;
        EXPECT_EQ(Rect(modal), (std::vector<float>{636, 380, 656, 160})) << id;
        /* A button row: each button's baseline 6 + 24 below its top, 14 above its
         * bottom, against the row's strut of 20.4 and 8.4. */
        Rml::Element *row = modal->GetChild(1);
        ASSERT_NE(row, nullptr) << id;
        EXPECT_EQ(row->GetTagName(), "ul") << id;
        EXPECT_EQ(Rect(row), (std::vector<float>{664, 468, 600, 44})) << id;
        EXPECT_EQ(Rect(row->GetChild(0)), (std::vector<float>{row->GetNumChildren() == 1 ? 864.f : 752.f, 468, 200, 44}))
            << id;
    }
    /* A save slot's details: a line of 32 holding inline-blocks 170 wide, so as tall as
     * their text's lines of 32 when the last one sits on the row's baseline (21.5 below
     * the line's top, as the row's own strut has it) and nothing of a strut hangs below.
     * The template text as written wraps to several lines; the game's texts take one or
     * two. */
    Rml::ElementList details;
    doc->GetElementsByClassName(details, "slot-details");
    ASSERT_EQ(details.size(), 3u);
    const auto height = [](Rml::Element *e) { return e->GetBox().GetSize(Rml::BoxArea::Border).y; };
    const auto top = [](Rml::Element *e) { return e->GetAbsoluteOffset(Rml::BoxArea::Border).y; };
    for (Rml::Element *row : details) {
        float tallest = 0;
        for (int i = 0; i < row->GetNumChildren(); i++)
            tallest = std::max(tallest, height(row->GetChild(i)));
        EXPECT_GE(tallest, 64.f) << row->GetAddress();
        EXPECT_FLOAT_EQ(height(row), tallest) << row->GetAddress();
    }
    const struct {
        const char *text;
        float height;
    } texts[] = {{"Lives 2", 32}, {"Jigsaw pieces 3/8", 64}, {"Jigsaw pieces found 3 of 8 so far", 96}};
    for (const auto &t : texts) {
        for (Rml::Element *row : details)
            for (int i = 0; i < row->GetNumChildren(); i++)
                row->GetChild(i)->SetInnerRML(t.text);
        context->Update();
        for (Rml::Element *row : details) {
            EXPECT_FLOAT_EQ(height(row), t.height) << t.text << " in " << row->GetAddress();
            for (int i = 0; i < row->GetNumChildren(); i++) {
                EXPECT_FLOAT_EQ(height(row->GetChild(i)), t.height) << t.text;
                EXPECT_FLOAT_EQ(top(row->GetChild(i)), top(row)) << t.text;
            }
        }
    }
}

/* A scrollbar takes its margin box out of the content box: a vertical one ("scrollbar
 * vertical") its width with its horizontal padding, borders and margins, which may be
 * negative; a horizontal one ("scrollbarhorizontal") its height and vertical edges, once
 * the content is wider than the box (always with overflow-x: scroll). What a box holds is
 * laid out in what the scrollbars leave; its client size is what they leave of the
 * padding box. */
TEST_F(RmlLayoutTest, ScrollbarsTakeTheirMarginBoxesFromTheContent)
{
    const char *vertical = "#box { width: 200px; height: 40px; overflow: auto; } #c { height: 100px; }";
    const char *horizontal = "#box { width: 200px; height: 80px; overflow: auto; } scrollbarhorizontal { height: 15px; }";
    const struct {
        const char *what;
        std::string sheet;
        const char *body;
        float client_width, client_height;
        float child_width, child_height; /* the border box of #c */
        float box_height;                /* the border box of #box (its width is 200) */
    } cases[] = {
        {"a negative margin gives back room", std::string(vertical) + " scrollbarvertical { width: 27px; margin-right: -11px; }",
         R"(<div id="box"><div id="c"/></div>)", 184, 40, 184, 100, 40},
        {"the margin shorthand", std::string(vertical) + " scrollbarvertical { width: 20px; margin: 0 2px 0 3px; }",
         R"(<div id="box"><div id="c"/></div>)", 175, 40, 175, 100, 40},
        {"padding and borders", std::string(vertical) + " scrollbarvertical { width: 20px; padding: 0 2px; border-width: 1px; }",
         R"(<div id="box"><div id="c"/></div>)", 174, 40, 174, 100, 40},
        {"a border-box width holds them",
         std::string(vertical) + " scrollbarvertical { box-sizing: border-box; width: 20px; padding: 0 2px; }",
         R"(<div id="box"><div id="c"/></div>)", 180, 40, 180, 100, 40},
        {"each property from its own rule",
         std::string(vertical) + " scrollbarvertical { width: 20px; } #box > scrollbarvertical { margin-left: 5px; }",
         R"(<div id="box"><div id="c"/></div>)", 175, 40, 175, 100, 40},
        {"margins take no more than the scrollbar gives",
         std::string(vertical) + " scrollbarvertical { width: 10px; margin-left: -20px; }",
         R"(<div id="box"><div id="c"/></div>)", 200, 40, 200, 100, 40},
        {"content wider than the box", horizontal, R"(<div id="box"><div id="c" style="width: 400px; height: 100%;"/></div>)",
         200, 65, 400, 65, 80},
        {"wide text", horizontal,
         R"(<div id="box"><span id="c" style="white-space: nowrap;">aaaaaaaaaa bbbbbbbbbb</span></div>)", 200, 65, 210, 24,
         80},
        {"content that fits", horizontal, R"(<div id="box"><div id="c" style="width: 100px; height: 100%;"/></div>)", 200,
         80, 100, 80, 80},
        {"overflow-x: hidden", std::string(horizontal) + " #box { overflow-x: hidden; }",
         R"(<div id="box"><div id="c" style="width: 400px; height: 100%;"/></div>)", 200, 80, 400, 80, 80},
        {"overflow-x: scroll", std::string(horizontal) + " #box { overflow-x: scroll; }",
         R"(<div id="box"><div id="c" style="width: 100px; height: 100%;"/></div>)", 200, 65, 100, 65, 80},
        {"the horizontal one calls for the vertical one",
         std::string(horizontal) + " scrollbarvertical { width: 10px; }",
         R"(<div id="box"><div id="c" style="width: 400px; height: 70px;"/></div>)", 190, 65, 400, 70, 80},
        {"of auto height, the box holds its content and the scrollbar",
         std::string(horizontal) + " #box { height: auto; }",
         R"(<div id="box"><div id="c" style="width: 400px; height: 30px;"/></div>)", 200, 30, 400, 30, 45},
    };
    for (const auto &c : cases) {
        auto *doc = Doc("body { font-family: cell; font-size: 20px; line-height: 24px; }" + c.sheet, c.body);
        ASSERT_NE(doc, nullptr) << c.what;
        Rml::Element *box = doc->GetElementById("box");
        Rml::Element *child = doc->GetElementById("c");
        EXPECT_FLOAT_EQ(box->GetClientWidth(), c.client_width) << c.what;
        EXPECT_FLOAT_EQ(box->GetClientHeight(), c.client_height) << c.what;
        EXPECT_FLOAT_EQ(child->GetBox().GetSize(Rml::BoxArea::Border).x, c.child_width) << c.what;
        EXPECT_FLOAT_EQ(child->GetBox().GetSize(Rml::BoxArea::Border).y, c.child_height) << c.what;
        EXPECT_FLOAT_EQ(box->GetBox().GetSize(Rml::BoxArea::Border).x, 200.f) << c.what;
        EXPECT_FLOAT_EQ(box->GetBox().GetSize(Rml::BoxArea::Border).y, c.box_height) << c.what;
        /* What overflows is reached by scrolling as far as the content goes. */
        box->ScrollTo(Rml::Vector2f(1e6f, 1e6f));
        EXPECT_FLOAT_EQ(box->GetScrollLeft(), std::max(0.f, c.child_width - c.client_width)) << c.what;
        doc->Close();
        context->Update();
    }
}

/* A scroll box scrolls over all its content: the boxes of its descendants count where
 * they overflow a child of theirs, and text where it overflows its box, both in the
 * scrollable size and in whether an auto scrollbar shows. A descendant that clips or
 * scrolls holds its own overflow; an inline element's content area, reaching a little
 * past its line, calls for no scrollbar. */
TEST_F(RmlLayoutTest, ScrollingReachesWhatOverflowsTheChildren)
{
    const char *sheet = "body { font-family: cell; font-size: 16px; line-height: 16px; }"
                        " #box { width: 200px; height: 50px; overflow: auto; }"
                        " scrollbarvertical { width: 10px; } scrollbarhorizontal { height: 10px; }"
                        " #c { height: 20px; } #g { height: 200px; }";
    const char *word = "aaaaaaaaaaaaaaaaaaaa "; /* 160 wide: a line each */
    const struct {
        const char *what;
        std::string body;
        float client_width, client_height, scroll_width, scroll_height;
    } cases[] = {
        {"a child taller than the box: no horizontal scrollbar with the vertical one",
         R"(<div id="c" style="height: 100px;"/>)", 190, 50, 190, 100},
        {"a grandchild taller than its parent", R"(<div id="c"><div id="g"/></div>)", 190, 50, 190, 200},
        {"text taller than its parent", std::string(R"(<div id="c">)") + word + word + word + word + word + "</div>",
         190, 50, 190, 80},
        {"deeper down", R"(<div id="c"><div><p><span><span class="ib" style="display: inline-block; height: 90px;"/></span></p></div></div>)",
         190, 50, 190, 94},
        {"a grandchild wider than its parent", R"(<div id="c" style="width: 20px;"><div id="g" style="width: 300px; height: 10px;"/></div>)",
         200, 40, 300, 40},
        {"a child that clips holds it", R"(<div id="c" style="overflow: hidden;"><div id="g"/></div>)", 200, 50, 200, 50},
        {"a child that scrolls holds it", R"(<div id="c" style="overflow: auto;"><div id="g"/></div>)", 200, 50, 200, 50},
        {"an inline element's content area", R"(<div style="height: 34px;"/><p><span>a</span></p>)", 200, 50, 200, 50},
    };
    for (const auto &c : cases) {
        auto *doc = Doc(sheet, R"(<div id="box">)" + c.body + "</div>");
        ASSERT_NE(doc, nullptr) << c.what;
        Rml::Element *box = doc->GetElementById("box");
        EXPECT_FLOAT_EQ(box->GetClientWidth(), c.client_width) << c.what;
        EXPECT_FLOAT_EQ(box->GetClientHeight(), c.client_height) << c.what;
        EXPECT_FLOAT_EQ(box->GetScrollWidth(), c.scroll_width) << c.what;
        EXPECT_FLOAT_EQ(box->GetScrollHeight(), c.scroll_height) << c.what;
        doc->Close();
        context->Update();
    }
    /* The grandchild's lower part is reached. */
    auto *doc = Doc(sheet, R"(<div id="box"><div id="c"><div id="g"/></div></div>)");
    ASSERT_NE(doc, nullptr);
    Rml::Element *box = doc->GetElementById("box");
    box->ScrollTo(Rml::Vector2f(0, 1000), Rml::ScrollBehavior::Instant);
    EXPECT_FLOAT_EQ(box->GetScrollTop(), 150.f);
    Rml::Element *g = doc->GetElementById("g");
    EXPECT_FLOAT_EQ(g->GetAbsoluteOffset(Rml::BoxArea::Border).y + g->GetBox().GetSize().y,
                    box->GetAbsoluteOffset(Rml::BoxArea::Border).y + 50.f);
}

/* A scroll box with 10 px scrollbars, as the scroll-size tables below take it. */
static const char *const scroll_box_sheet = "#box { width: 200px; height: 50px; overflow: auto; }"
                                            " scrollbarvertical { width: 10px; } scrollbarhorizontal { height: 10px; }";

/* Scroll metrics of a scroll box: client width and height, scroll width and height. */
static std::vector<float> ScrollMetrics(Rml::Element *box)
{
    return {box->GetClientWidth(), box->GetClientHeight(), box->GetScrollWidth(), box->GetScrollHeight()};
}

/* An out-of-flow box scrolls with the box it is placed against: a scroll box counts it
 * when that is the box itself or a box inside it (through one that clips, too: the
 * clipping box is not what it is placed against), and then shows an auto scrollbar for it
 * as for its flow, placing it again in what the scrollbar leaves. One placed against a
 * box above the scroll box is not the scroll box's to scroll. */
TEST_F(RmlLayoutTest, OutOfFlowBoxesScrollWithTheBoxTheyArePlacedAgainst)
{
    const std::string sheet = std::string(scroll_box_sheet) +
                              " #c { height: 20px; } #a { position: absolute; top: 0; width: 10px; height: 150px; }";
    const struct {
        const char *what;
        const char *box_style, *child_style, *absolute_style;
        std::vector<float> metrics; /* client width, client height, scroll width, scroll height */
        float absolute_width;
    } cases[] = {
        {"placed against a box above", "", "", "", {200, 50, 200, 50}, 10},
        {"placed against the scroll box", "position: relative;", "", "", {190, 50, 190, 150}, 10},
        {"placed against a child", "", "position: relative;", "", {190, 50, 190, 150}, 10},
        {"placed against the scroll box through a child that clips", "position: relative;", "overflow: hidden;", "",
         {190, 50, 190, 150}, 10},
        {"stretched across what the scrollbar leaves", "position: relative;", "", "left: 0; right: 0; width: auto;",
         {190, 50, 190, 150}, 190},
        {"short enough", "position: relative;", "", "height: 40px;", {200, 50, 200, 50}, 10},
    };
    for (const auto &c : cases) {
        auto *doc = Doc(sheet, std::string(R"(<div id="box" style=")") + c.box_style + R"("><div id="c" style=")" +
                                   c.child_style + R"("><div id="a" style=")" + c.absolute_style +
                                   R"("/></div></div>)");
        ASSERT_NE(doc, nullptr) << c.what;
        Rml::Element *box = doc->GetElementById("box");
        EXPECT_EQ(ScrollMetrics(box), c.metrics) << c.what;
        EXPECT_FLOAT_EQ(doc->GetElementById("a")->GetBox().GetSize(Rml::BoxArea::Border).x, c.absolute_width) << c.what;
        doc->Close();
        context->Update();
    }
}

/* A scroll box's end padding follows its flow (its children's margin boxes and its
 * lines), not what its descendants reach past that, nor the out-of-flow boxes it holds;
 * only what reaches past the client box calls for an auto scrollbar. */
TEST_F(RmlLayoutTest, EndPaddingFollowsTheFlowAlone)
{
    const char *down = "padding: 5px 0 25px;";
    const char *across = "padding: 0 25px 0 5px;";
    const struct {
        const char *what;
        std::string box_style;
        const char *content;
        std::vector<float> metrics; /* client width, client height, scroll width, scroll height */
    } cases[] = {
        {"a grandchild past a short child", down, R"(<div style="height: 20px;"><div style="height: 100px;"/></div>)",
         {190, 80, 190, 105}},
        {"a tall child", down, R"(<div style="height: 100px;"/>)", {190, 80, 190, 130}},
        {"a grandchild reaching into the end padding", down,
         R"(<div style="height: 20px;"><div style="height: 60px;"/></div>)", {200, 80, 200, 80}},
        {"of auto height up to its max-height", std::string(down) + " height: auto; max-height: 50px;",
         R"(<div style="height: 20px;"><div style="height: 100px;"/></div>)", {190, 50, 190, 105}},
        {"an absolutely positioned box", std::string(down) + " position: relative;",
         R"(<div style="position: absolute; top: 0; width: 10px; height: 100px;"/>)", {190, 80, 190, 100}},
        {"a grandchild past a narrow child", across,
         R"(<div style="width: 20px; height: 10px;"><div style="width: 300px; height: 10px;"/></div>)",
         {230, 40, 305, 40}},
        {"a wide child", across, R"(<div style="width: 300px; height: 10px;"/>)", {230, 40, 330, 40}},
    };
    for (const auto &c : cases) {
        auto *doc = Doc(scroll_box_sheet, R"(<div id="box" style=")" + c.box_style + R"(">)" + c.content + "</div>");
        ASSERT_NE(doc, nullptr) << c.what;
        Rml::Element *box = doc->GetElementById("box");
        EXPECT_EQ(ScrollMetrics(box), c.metrics) << c.what;
        /* Scrolled to the end, the last of it shows at the client box's far edge. */
        box->ScrollTo(Rml::Vector2f(1e6f, 1e6f), Rml::ScrollBehavior::Instant);
        EXPECT_FLOAT_EQ(box->GetScrollTop(), c.metrics[3] - c.metrics[1]) << c.what;
        EXPECT_FLOAT_EQ(box->GetScrollLeft(), c.metrics[2] - c.metrics[0]) << c.what;
        doc->Close();
        context->Update();
    }
}

/* Scroll sizes as CSS has them, each table row a small document whose figures a browser
 * gives for the same markup (with a 20 px scrollbar and a font of the cell font's
 * metrics): the client and scroll sizes of #box, 200 x 50 with overflow: auto, and so
 * whether a scrollbar shows (a client size under 200 across or 50 down), and where #a
 * lies in #box's border box when a row gives it. The figures hold from the first layout
 * on: on it, on a frame after it, and once a change elsewhere in the document has it
 * laid out again. */
class RmlScrollSizeTest : public RmlLayoutTest {
protected:
    struct Case {
        const char *what;
        std::string box_style, content;
        std::vector<float> metrics; /* client width, client height, scroll width, scroll height */
        std::vector<float> a = {};  /* #a's border box from #box's: x, y, width, height */
    };
    void Check(const std::vector<Case> &cases)
    {
        for (const Case &c : cases)
            Check(c);
    }
    void Check(const Case &c)
    {
        auto *doc = Doc("body { font-family: cell; font-size: 16px; }"
                        " #box { width: 200px; height: 50px; overflow: auto; }"
                        " scrollbarvertical { width: 20px; } scrollbarhorizontal { height: 20px; }",
                        R"(<div id="box" style=")" + c.box_style + R"(">)" + c.content + R"(</div><div id="elsewhere"/>)");
        ASSERT_NE(doc, nullptr) << c.what;
        Rml::Element *box = doc->GetElementById("box");
        const char *const layouts[] = {"the first layout", "a frame after it", "laid out again"};
        for (const char *layout : layouts) {
            if (layout == layouts[1]) {
                context->Update();
            } else if (layout == layouts[2]) {
                doc->GetElementById("elsewhere")->SetProperty("height", "1px");
                context->Update();
            }
            const std::vector<float> metrics = ScrollMetrics(box);
            for (size_t i = 0; i < metrics.size(); i++)
                EXPECT_NEAR(metrics[i], c.metrics[i], 0.01f) << c.what << ", " << layout << ": metric " << i;
            if (!c.a.empty()) {
                Rml::Element *a = doc->GetElementById("a");
                ASSERT_NE(a, nullptr) << c.what;
                std::vector<float> rect = Rect(a);
                const std::vector<float> origin = Rect(box);
                rect[0] -= origin[0];
                rect[1] -= origin[1];
                for (size_t i = 0; i < rect.size(); i++)
                    EXPECT_NEAR(rect[i], c.a[i], 0.01f) << c.what << ", " << layout << ": #a " << i;
            }
        }
        EXPECT_FLOAT_EQ(doc->GetElementById("elsewhere")->GetBox().GetSize().y, 1.f) << c.what;
        doc->Close();
        context->Update();
    }
};

/* A positioned inline element is the containing block of the absolutely positioned boxes
 * inside it: they are placed against its padding box (from its first fragment's start to
 * its last fragment's end when it is broken over lines), and so inside the scroll box
 * around it, whose content they are: they call for its scrollbars as its flow does. The
 * browser's figures down are a pixel or two more where the span's box counts: its content
 * area is its font's 16 px, a pixel below the line's top, ours 1.2 times the font size,
 * from the line's top (the far edges row: 77 there, 79.2 here). */
TEST_F(RmlScrollSizeTest, APositionedInlineElementHoldsTheBoxesPlacedAgainstIt)
{
    const std::string relative_span = R"(<span id="s" style="position: relative;)";
    const std::string tall = R"(<div id="a" style="position: absolute; top: 30px; left: 0; width: 10px; height: 100px;"/>)";
    Check({
        {"a tall box placed against a span: a vertical scrollbar, the content narrowed", "",
         "ab " + relative_span + R"(">cd)" + tall + "</span>", {180, 50, 180, 130}, {24, 30, 10, 100}},
        {"a wide box placed against a span: a horizontal scrollbar", "",
         relative_span + R"(">ab<div id="a" style="position: absolute; top: 0; left: 90px; width: 200px; height: 10px;"/></span>)",
         {200, 30, 290, 30}, {90, 0, 200, 10}},
        {"against the far edges of the span's padding box", "",
         "ab " + relative_span +
             R"( padding: 0 4px;">cd<div id="a" style="position: absolute; right: 0; bottom: -60px; width: 10px; height: 10px;"/></span>)",
         {180, 50, 180, 79.2f}, {38, 69.2f, 10, 10}},
        {"a span broken over lines: from its first fragment's start to its last one's end", "",
         "aaaa " + relative_span +
             R"(">bbbb ccccccccccccccccc dd<div id="a" style="position: absolute; left: 0; right: 0; top: 0; height: 100px;"/></span>)",
         {180, 50, 180, 100}, {40, 0, 120, 100}},
        {"a span that ends left of where it starts: no width", "",
         "aaaaaaaaaaaaaaaa " + relative_span +
             R"(">bbbb cccccccccc dd<div id="a" style="position: absolute; right: 0; top: 0; width: 10px; height: 100px;"/></span>)",
         {180, 50, 180, 100}, {126, 0, 10, 100}},
        {"in a positioned scroll box, still against the span", "position: relative;",
         "ab " + relative_span + R"(">cd)" + tall + "</span>", {180, 50, 180, 130}, {24, 30, 10, 100}},
        {"against an inline-block", "", "ab " + relative_span + R"( display: inline-block;">cd)" + tall + "</span>",
         {180, 50, 180, 130}, {24, 30, 10, 100}},
    });
}

/* A fixed box is placed against the window, not against a positioned ancestor, and so
 * is no scroll box's content: it calls for no scrollbar and narrows nothing. The window
 * is the context's 1920 x 1080 here (the browser's own for its figures). */
TEST_F(RmlScrollSizeTest, AFixedBoxIsPlacedAgainstTheWindowAndScrollsWithNoBox)
{
    const char *placed = "position: relative; margin: 40px 0 0 100px;";
    Check({
        {"in the scroll box", placed,
         R"(<div id="c" style="height: 20px;"/><div id="a" style="position: fixed; top: 30px; left: 0; width: 10px; height: 100px;"/>)",
         {200, 50, 200, 50}, {-100, -10, 10, 100}},
        {"in a child of it, against the window's far corner", placed,
         R"(<div id="c" style="height: 20px;"><div id="a" style="position: fixed; right: 0; bottom: 0; width: 300px; height: 100px;"/></div>)",
         {200, 50, 200, 50}, {1520, 940, 300, 100}},
    });
}

/* An absolutely positioned box counts by its border box: its margins reach no further. */
TEST_F(RmlScrollSizeTest, AnAbsolutelyPositionedBoxCountsWithoutItsMargins)
{
    const char *box = "position: relative;";
    const char *margins = "width: 150px; height: 40px; margin: 20px 30px 30px 20px;";
    Check({
        {"placed against the scroll box", box,
         std::string(R"(<div id="a" style="position: absolute; top: 60px; left: 0; )") + margins + R"("/>)",
         {180, 50, 180, 120}, {20, 80, 150, 40}},
        {"placed against a child", "",
         std::string(R"(<div style="position: relative; height: 10px;"><div id="a" style="position: absolute; top: 60px; left: 0; )") +
             margins + R"("/></div>)",
         {180, 50, 180, 120}, {20, 80, 150, 40}},
    });
}

/* A relatively positioned child moves with what it holds, but the flow stays where it
 * put it: the end padding follows the flow, and the moved box counts as far as it
 * reaches, by its border box, as a box whose negative margin leaves it overhanging the
 * flow does. */
TEST_F(RmlScrollSizeTest, ARelativeShiftLeavesTheEndPaddingWhereTheFlowPutsIt)
{
    const char *down = "padding: 5px 0 25px;";
    const char *across = "padding: 0 25px 0 5px;";
    Check({
        {"shifted up", down, R"(<div id="c" style="position: relative; top: -30px; height: 100px;"/>)",
         {180, 80, 180, 130}},
        {"shifted down", down, R"(<div id="c" style="position: relative; top: 60px; height: 20px;"/>)",
         {180, 80, 180, 85}},
        {"shifted left", across, R"(<div id="c" style="position: relative; left: -30px; width: 300px; height: 10px;"/>)",
         {230, 30, 330, 30}},
        {"a negative bottom margin", down, R"(<div id="c" style="height: 100px; margin-bottom: -40px;"/>)",
         {180, 80, 180, 105}},
    });
}

/* Percentage offsets of a relatively positioned box are of its containing block as this
 * layout sizes it: the content box of the block it is in (less the scrollbars that block
 * shows), whose height counts only where it does not follow the content; the shift then
 * counts toward the scrollbars at once. */
TEST_F(RmlScrollSizeTest, RelativePercentagesAreOfTheContainingBlockOfThisLayout)
{
    const char *auto_height = "height: auto;";
    const char *above = R"(<div style="height: 40px;"/>)";
    const char *ab = R"(<span style="display: inline-block; width: 24px; height: 10px;"/>)"; /* "ab " */
    Check({
        {"across and down in a padded box: a horizontal scrollbar, which shortens the height", "padding: 5px;",
         R"(<div id="a" style="position: relative; left: 30%; top: 20%; height: 20px;"/>)", {210, 40, 265, 40},
         {65, 11, 200, 20}},
        {"from the right, in the width a vertical scrollbar leaves", "",
         R"(<div id="a" style="position: relative; right: 10%; height: 100px;"/>)", {180, 50, 180, 100},
         {-18, 0, 180, 100}},
        {"in a narrower child, of the child", "",
         R"(<div style="width: 100px;"><div id="a" style="position: relative; left: 30%; height: 20px;"/></div>)",
         {200, 50, 200, 50}, {30, 0, 100, 20}},
        {"of a height that follows the content: none", auto_height,
         std::string(above) + R"(<div id="a" style="position: relative; top: 50%; height: 10px;"/>)",
         {200, 50, 200, 50}, {0, 40, 200, 10}},
        {"of a height that follows the content, with the bottom given: the bottom", auto_height,
         std::string(above) + R"(<div id="a" style="position: relative; top: 50%; bottom: 10px; height: 10px;"/>)",
         {200, 50, 200, 50}, {0, 30, 200, 10}},
        {"an inline-block, of the block its line is in", "",
         std::string(ab) + R"(<span id="a" style="display: inline-block; vertical-align: top; position: relative; left: 50%; width: 10px; height: 10px;"/>)",
         {200, 50, 200, 50}, {124, 0, 10, 10}},
        {"an inline-block pushed past the box: the horizontal scrollbar shortens the height", "",
         std::string(ab) +
             R"(<span id="a" style="display: inline-block; vertical-align: top; position: relative; left: 95%; top: -10%; width: 10px; height: 10px;"/>)",
         {200, 30, 224, 30}, {214, -3, 10, 10}},
    });
}

/* The same of inline elements, whose containing block is the block their line is in, not
 * the inline element or inline-block around them. The browser's figures differ by its
 * font: these are the cell font's, the shift added to where the text lies unshifted. */
TEST_F(RmlLayoutTest, RelativePercentagesOfInlineElementsAreOfTheBlockTheirLineIsIn)
{
    const char *sheet = "body { font-family: cell; font-size: 16px; } #box { width: 200px; height: 50px; }";
    const struct {
        const char *what;
        std::string content;
        float shift;
    } cases[] = {
        {"in the box", R"(ab <span id="a" style="position: relative; left: 25%;">cd</span>)", 50},
        {"in an inline element", R"(ab <span>c<span id="a" style="position: relative; left: 25%;">d</span></span>)", 50},
        {"in an inline-block, of it", R"(ab <span style="display: inline-block; width: 50px;"><span id="a" style="position: relative; left: 30%;">cd</span></span>)",
         15},
    };
    for (const auto &c : cases) {
        std::string unshifted = c.content;
        unshifted.replace(unshifted.find("position: relative"), 18, "position: static");
        auto *plain = Doc(sheet, R"(<div id="box">)" + unshifted + "</div>");
        ASSERT_NE(plain, nullptr) << c.what;
        std::vector<float> expected = Rect(plain->GetElementById("a"));
        expected[0] += c.shift;
        plain->Close();
        context->Update();
        auto *doc = Doc(sheet, R"(<div id="box">)" + c.content + R"(</div><div id="elsewhere"/>)");
        ASSERT_NE(doc, nullptr) << c.what;
        EXPECT_EQ(Rect(doc->GetElementById("a")), expected) << c.what << ", the first layout";
        doc->GetElementById("elsewhere")->SetProperty("height", "1px");
        context->Update();
        EXPECT_EQ(Rect(doc->GetElementById("a")), expected) << c.what << ", laid out again";
        doc->Close();
        context->Update();
    }
}

/* The line boxes of a child count where they reach past its box: an inline-block on a
 * line leaves the strut's descent and half-leading below it, 4 + 1.6 at 16 px with line
 * height 1.2 (the browser, whose scroll sizes are whole pixels, gives 111 and 136). The
 * scroll box's own lines are its flow, and its end padding follows them. */
TEST_F(RmlScrollSizeTest, TheLinesUnderAnInlineBlockCount)
{
    const char *down = "padding: 5px 0 25px;";
    const char *inline_block = R"(<span style="display: inline-block; width: 10px; height: 100px;"/>)";
    Check({
        {"in a shorter child", down, std::string(R"(<div id="c" style="height: 20px;">)") + inline_block + "</div>",
         {180, 80, 180, 110.6f}},
        {"in the scroll box", down, inline_block, {180, 80, 180, 135.6f}},
        {"lines of text in a shorter child", down, R"(<div id="c" style="height: 20px;">a<br/>b<br/>c<br/>d</div>)",
         {180, 80, 180, 81.8f}},
    });
}
