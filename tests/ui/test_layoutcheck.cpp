/*
 * The layout judge of the menu tests (layout_check.h) on small documents of its own, in
 * the library's test font (every glyph half as wide as the font is high): each fault it
 * names shows on a panel made to have it, and a panel laid out well shows none.
 */
#include "tests/platform/rml/support/rml_test_support.h"
#include "tests/ui/layout_check.h"

namespace {

class LayoutJudge : public RmlTest::RmlTest {
protected:
    /* A framed panel 400 wide at (100, 100) with rows 40 high; body is its content. */
    std::vector<std::string> FaultsOf(const std::string &style, const std::string &body)
    {
        const std::string base =
            "body { font-family: cell; font-size: 20px; }"
            ".panel { position: absolute; left: 100px; top: 100px; width: 400px; padding: 10px; border-width: 2px; }"
            "ul, li, p, h2 { display: block; }"
            "li { height: 40px; line-height: 40px; font-size: 20px; padding-left: 10px; padding-right: 10px; }"
            ".option-label { display: inline-block; width: 150px; }"
            ".option-value { display: inline-block; width: 200px; text-align: right; }";
        Rml::ElementDocument *doc = LoadShown("judge.rml", base + style, body);
        if (!doc)
            return {"no document"};
        context->Update();
        return LayoutCheck::Faults(doc);
    }
    static bool Says(const std::vector<std::string> &faults, const std::string &text)
    {
        for (const std::string &f : faults)
            if (f.find(text) != std::string::npos)
                return true;
        return false;
    }
};

const char *const kRows = R"(<div class="panel"><ul class="menuitems">
    <li id="one"><span class="option-label">Music</span><span class="option-value">Loud</span></li>
    <li id="two"><span class="option-label">Effects</span><span class="option-value">Soft</span></li>
</ul></div>)";

TEST_F(LayoutJudge, APanelLaidOutWellShowsNoFault)
{
    std::vector<std::string> faults = FaultsOf("", kRows);
    EXPECT_TRUE(faults.empty()) << LayoutCheck::Describe(faults);
    /* A panel on a backdrop behind the whole screen, with prompts clear of it below. */
    faults = FaultsOf(".backdrop { position: absolute; left: 0px; top: 0px; width: 100%; height: 100%; "
                      "background-color: #0a1422; } .prompt { position: absolute; left: 300px; top: 260px; "
                      "background-color: #000000; }",
                      R"(<div class="backdrop"/>)" + std::string(kRows) + R"(<div class="prompt">Select</div>)");
    EXPECT_TRUE(faults.empty()) << LayoutCheck::Describe(faults);
    /* Columns half the font size apart, and single marks (a password's places) a word
     * space apart, each read on its own. */
    faults = FaultsOf(".col { display: inline-block; width: 70px; } .place { display: inline-block; width: 15px; }",
                      R"(<div class="panel"><p><span class="col">Numpad</span><span class="col">Pad</span></p>
                         <p><span class="place">_</span><span class="place">_</span><span class="place">v</span></p></div>)");
    EXPECT_TRUE(faults.empty()) << LayoutCheck::Describe(faults);
}

/* Each fault on a panel made to have it: what the judge must say about it. */
TEST_F(LayoutJudge, EachFaultIsNamed)
{
    const struct {
        const char *name;
        std::string style, body;
        std::vector<const char *> says;
    } cases[] = {
        /* The label and value too wide together for the row: the value wraps below. */
        {"value below its label", ".option-value { width: 300px; }", kRows,
         {"is not on the line of its label", "reaches outside its row li#one"}},
        /* A value placed past the row's right edge, as an absolute setting would be. */
        {"value past the row", ".option-value { position: absolute; left: 390px; width: 60px; }", kRows,
         {"reaches outside its row li#one", "reaches outside its panel div.panel"}},
        /* A box narrower than its one word. */
        {"text past its box", "", R"(<div class="panel"><p style="width: 40px;">Unbreakable</p></div>)",
         {"runs past its box p"}},
        /* A box that clips without scrolling cuts its text off. */
        {"text cut by a box", "",
         R"(<div class="panel"><div style="width: 60px; height: 40px; overflow: hidden;"><p>Longer text</p></div></div>)",
         {"is cut by div"}},
        /* A list in a box that hides its overflow, one row too low for it. */
        {"row cut by a box", "",
         R"(<div class="panel"><div style="height: 60px; overflow: hidden;"><ul class="menuitems">
            <li id="one">One</li><li id="two">Two</li></ul></div></div>)",
         {"the row li#two (112,152)-(512,192) is cut by div"}},
        /* A value set against the row's right edge. */
        {"text touching its row", "li { padding-right: 0px; } .option-value { width: 240px; }", kRows,
         {"touches the edge of its row li#one"}},
        /* Text on a bar of nearly its own colour, and grey on the dark panel. */
        {"text on a bar of its colour", "li { background-color: #f0c020; color: #60e070; }", kRows,
         {"has a contrast of 1.0"}},
        {"grey on a dark panel", ".panel { background-color: #1e3a5ae6; } li { color: #6c7480; }", kRows,
         {"has a contrast of 1.8"}},
        /* Two columns of a line whose texts stand a word space apart (the first fills its
         * box but for 4 px): they read as one text. */
        {"columns running together", ".col { display: inline-block; width: 64px; }",
         R"(<div class="panel"><p><span class="col">Numpad</span><span class="col">Pad</span></p></div>)",
         {"runs into \"Pad\"", "(4.0 px apart, 10.0 needed)"}},
        /* Two marks side by side with no room between them. */
        {"marks touching", ".col { display: inline-block; width: 10px; }",
         R"(<div class="panel"><p><span class="col">_</span><span class="col">_</span></p></div>)",
         {"(0.0 px apart, 2.0 needed)"}},
        /* A panel grown down over the prompts in the window's corner: its frame runs
         * through their backing and their words. */
        {"panel over the prompts", ".prompt { position: absolute; left: 300px; top: 200px; background-color: #000000; }",
         std::string(kRows) + R"(<div class="prompt">Select</div>)",
         {"div.prompt (300,200)-(", "is drawn over the panel div.panel (100,100)-(524,"}},
        /* A panel drawn over the words of a heading beside it. */
        {"panel over a text", "h2 { position: absolute; left: 40px; top: 120px; width: 100px; }",
         R"(<h2>Heading</h2>)" + std::string(kRows), {"\"Heading\" in h2", "lies under the panel div.panel"}},
        /* Two texts in one place. */
        {"texts over texts", "",
         R"(<div class="panel"><p>First</p><p style="position: absolute; left: 10px; top: 10px;">Second</p></div>)",
         {"overlaps"}},
    };
    for (const auto &c : cases) {
        const std::vector<std::string> faults = FaultsOf(c.style, c.body);
        for (const char *text : c.says)
            EXPECT_TRUE(Says(faults, text)) << c.name << ": expected \"" << text << "\" in\n"
                                            << LayoutCheck::Describe(faults);
    }
}

/* Text that stands out enough is not named, and text with no backing of the document's
 * own stands over the game's picture, which only a drawn frame shows. */
TEST_F(LayoutJudge, ReadableTextAndTextOverTheSceneAreNotNamedForContrast)
{
    for (const std::string &style : {std::string(".panel { background-color: #1e3a5ae6; } li { color: #f0e6c8; }"),
                                     std::string("li { background-color: #f0c020; color: #1e3a5a; }"),
                                     std::string("li { color: #f0c020; }")}) {
        const std::vector<std::string> faults = FaultsOf(style, kRows);
        EXPECT_TRUE(faults.empty()) << style << "\n" << LayoutCheck::Describe(faults);
    }
}

/* What is not shown is not judged: a hidden part, a part faded out, lines a scrolling box
 * has out of view (they may run past the box top and bottom, not past its sides), and a
 * card of a strip that a box hiding its overflow keeps wholly out of view (one it cuts in
 * part is named, above). */
TEST_F(LayoutJudge, HiddenPartsAndScrolledLinesAreLeftOut)
{
    std::vector<std::string> faults = FaultsOf(
        ".option-value { width: 300px; }",
        R"(<div class="panel"><ul class="menuitems"><li id="one"><span class="option-label">A</span>
           <span class="option-value" style="display: none;">Hidden</span></li></ul>
           <div style="height: 48px; overflow: auto;"><p style="line-height: 24px;">one<br/>two<br/>three<br/>four</p></div>
           <p style="visibility: hidden; position: absolute; left: 10px; top: 10px;">Unseen</p>
           <p style="opacity: 0; position: absolute; left: 10px; top: 10px;">Faded</p>
           <div style="width: 100px; height: 40px; overflow: hidden;"><p style="margin-left: 120px; width: 100px;">Aside</p></div></div>)");
    EXPECT_TRUE(faults.empty()) << LayoutCheck::Describe(faults);

    faults = FaultsOf("", R"(<div class="panel"><div style="width: 80px; height: 48px; overflow: auto;">
           <p style="line-height: 24px; white-space: pre;">a line far too long</p><p style="line-height: 24px;">x</p>
           <p style="line-height: 24px;">y</p></div></div>)");
    EXPECT_TRUE(Says(faults, "is cut at the side of div")) << LayoutCheck::Describe(faults);
}

} // namespace
