/*
 * Animations and transitions under a fake clock: keyframe runs started and restarted by
 * class changes, their timing (delay, iterations, alternate, tweens), the values they
 * blend, transitions of changed values, and the animationend / transitionend events.
 */
#include "tests/platform/rml/support/rml_test_support.h"

#include "platform/rml/src/ElementAnimation.h"
#include "platform/rml/src/TransformUtilities.h"

#include <cmath>

using namespace RmlTest;

class RmlAnimationTest : public RmlTest {
protected:
    Rml::ElementDocument *Doc(const std::string &style, const std::string &body)
    {
        /* A new path each time: every document reads its own sheet. */
        return LoadShown("ui/a" + std::to_string(documents++) + ".rml", style, body);
    }
    /* Moves the clock to t and runs a context update. */
    void At(double t)
    {
        system.time = t;
        context->Update();
    }
    /* Events recorded since the last call. */
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        out.swap(events);
        return out;
    }
    std::vector<std::string> events;
    RecordingListener listener{&events};
    int documents = 0;
};

using Strings = std::vector<std::string>;

TEST_F(RmlAnimationTest, OnscreenAnimationEndsAfterItsDurationAndRestartsAfterAStyleUpdate)
{
    auto *doc = Doc("@keyframes slide-in { from { left: -100px; } to { left: 0px; } }"
                    "#panel { position: absolute; width: 50px; height: 50px; }"
                    "#panel.onscreen { animation: 0.3s linear slide-in; }",
                    "<div id='holder'><div id='panel'/></div>");
    ASSERT_NE(doc, nullptr);
    Rml::Element *panel = doc->GetElementById("panel");
    /* The event bubbles to a listener on the parent, as screens listen on their panels. */
    doc->GetElementById("holder")->AddEventListener(Rml::EventId::Animationend, &listener);

    At(1.0);
    panel->SetClass("onscreen", true);
    At(1.0);
    EXPECT_FLOAT_EQ(panel->GetComputedValues().left.value, -100.f);
    At(1.15);
    EXPECT_FLOAT_EQ(panel->GetComputedValues().left.value, -50.f);
    EXPECT_FLOAT_EQ(panel->GetAbsoluteOffset(Rml::BoxArea::Border).x, -50.f) << "the box moves with the value";
    At(1.29);
    EXPECT_TRUE(Take().empty());
    At(1.3);
    EXPECT_EQ(Take(), Strings{"animationend:holder"});
    EXPECT_FLOAT_EQ(panel->GetComputedValues().left.value, 0.f);
    At(2.0);
    EXPECT_TRUE(Take().empty()) << "an ended animation fires once";

    /* Remove, bring the style up to date, add again: the animation plays from the start. */
    panel->SetClass("onscreen", false);
    panel->UpdateStyle();
    panel->SetClass("onscreen", true);
    At(2.0);
    EXPECT_FLOAT_EQ(panel->GetComputedValues().left.value, -100.f);
    At(2.29);
    EXPECT_TRUE(Take().empty());
    At(2.3);
    EXPECT_EQ(Take(), Strings{"animationend:holder"});

    /* Without the style update between, the class never left as far as the style knows. */
    panel->SetClass("onscreen", false);
    panel->SetClass("onscreen", true);
    At(3.0);
    EXPECT_FLOAT_EQ(panel->GetComputedValues().left.value, 0.f);
    At(4.0);
    EXPECT_TRUE(Take().empty());

    /* Removing the class gives the element its own value back. */
    panel->SetClass("onscreen", false);
    At(4.0);
    EXPECT_EQ(panel->GetComputedValues().left.type, Rml::LengthPercentageAuto::Auto);
}

/* An animation named in a sheet starts with the first update after the document shows,
 * whenever it was loaded and however many updates ran while it was hidden: the first value
 * read after Show is its first key. So does one that UpdateStyle brings in, at the next
 * update. */
TEST_F(RmlAnimationTest, AnAnimationStartsAtTheFirstUpdateAfterShow)
{
    system.time = 5.0;
    auto *doc = Load("ui/show.rml", R"(<rml><head><style>
@keyframes fade { from { opacity: 0; } to { opacity: 1; } }
div { display: block; } #box { animation: 1s linear fade; } #late.on { animation: 1s linear fade; }
</style></head><body><div id="box"/><div id="late"/></body></rml>)");
    ASSERT_NE(doc, nullptr);
    Rml::Element *box = doc->GetElementById("box");
    doc->GetElementById("box")->AddEventListener(Rml::EventId::Animationend, &listener);
    At(6.0);
    At(8.0); /* hidden: nothing runs */
    system.time = 10.0;
    doc->Show();
    EXPECT_FLOAT_EQ(box->GetComputedValues().opacity, 0.f);
    At(10.5);
    EXPECT_FLOAT_EQ(box->GetComputedValues().opacity, 0.f) << "the first update after Show starts the clock";
    At(11.0);
    EXPECT_FLOAT_EQ(box->GetComputedValues().opacity, 0.5f);
    EXPECT_TRUE(Take().empty());
    At(11.5);
    EXPECT_EQ(Take(), Strings{"animationend:box"});
    EXPECT_FLOAT_EQ(box->GetComputedValues().opacity, 1.f);

    Rml::Element *late = doc->GetElementById("late");
    late->SetClass("on", true);
    system.time = 12.0;
    late->UpdateStyle();
    EXPECT_FLOAT_EQ(late->GetComputedValues().opacity, 0.f);
    At(13.0);
    EXPECT_FLOAT_EQ(late->GetComputedValues().opacity, 0.f);
    At(13.25);
    EXPECT_FLOAT_EQ(late->GetComputedValues().opacity, 0.25f);
}

TEST_F(RmlAnimationTest, TimingFollowsDelayIterationsAlternateAndTween)
{
    const std::string sheet = "@keyframes fade { from { opacity: 0; } to { opacity: 1; } }"
                              "@keyframes steps { 0% { opacity: 0; } 50% { opacity: 1; } 100% { opacity: 0.5; } }"
                              "@keyframes dip { 50% { opacity: 0; } }";
    const struct {
        const char *animation;
        double time;       /* after the start */
        float opacity;     /* shown then */
        double ends;       /* when animationend fires; 0: never within 20 s */
    } cases[] = {
        {"1s linear fade", 0.25, 0.25f, 1.0},
        {"1s linear 0.5s fade", 0.25, 0.f, 1.5}, /* the first key holds through the delay */
        {"1s linear 0.5s fade", 0.75, 0.25f, 1.5},
        {"1s linear 2 fade", 1.25, 0.25f, 2.0},
        {"1s linear 2 alternate fade", 1.25, 0.75f, 2.0},
        {"1s linear 2 alternate fade", 2.5, 0.f, 2.0}, /* an even count ends where it began */
        {"1s linear 3 alternate fade", 3.5, 1.f, 3.0},
        {"1s quadratic-in fade", 0.5, 0.25f, 1.0},
        {"1s quadratic-out fade", 0.5, 0.75f, 1.0},
        {"1s linear steps", 0.75, 0.75f, 1.0},
        {"1s linear dip", 0.25, 0.5f, 1.0}, /* missing ends run from and to the own value, 1 */
        {"1s linear dip", 1.5, 1.f, 1.0},
        {"2s linear infinite fade", 7.5, 0.75f, 0.0},
        {"2s linear infinite alternate fade", 7.5, 0.25f, 0.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.animation) + " at " + std::to_string(c.time));
        Rml::ElementDocument *doc = Doc(sheet + "#box { animation: " + c.animation + "; }", "<div id='box'/>");
        ASSERT_NE(doc, nullptr);
        Rml::Element *box = doc->GetElementById("box");
        box->AddEventListener(Rml::EventId::Animationend, &listener);
        /* The document's first update (at 0) started the run. */
        int fired = 0;
        double fired_at = -1;
        for (int step = 1; step <= 400; step++) {
            const double t = step * 0.05;
            At(t);
            if (!Take().empty()) {
                fired++;
                fired_at = t;
            }
            if (std::fabs(t - c.time) < 1e-9) {
                EXPECT_NEAR(box->GetComputedValues().opacity, c.opacity, 1e-4f);
            }
        }
        if (c.ends > 0.0) {
            EXPECT_EQ(fired, 1);
            EXPECT_NEAR(fired_at, c.ends, 1e-9);
        } else {
            EXPECT_EQ(fired, 0) << "infinite animations never end";
        }
        doc->Close();
        context->Update();
        system.time = 0.0;
    }
}

TEST_F(RmlAnimationTest, SelectedTransitionBlendsOpacityAndEndsWithTransitionend)
{
    auto *doc = Doc("li { display: block; opacity: 0.5; }"
                    "li.selected { opacity: 1; transition: opacity 0.2s; }",
                    "<ul><li id='item'>Item</li></ul>");
    ASSERT_NE(doc, nullptr);
    Rml::Element *item = doc->GetElementById("item");
    item->AddEventListener(Rml::EventId::Transitionend, &listener);
    EXPECT_FLOAT_EQ(item->GetComputedValues().opacity, 0.5f) << "a document's first style does not transition";

    At(5.0);
    item->SetClass("selected", true);
    At(5.0);
    EXPECT_FLOAT_EQ(item->GetComputedValues().opacity, 0.5f);
    At(5.1);
    EXPECT_NEAR(item->GetComputedValues().opacity, 0.75f, 1e-5f);
    EXPECT_NEAR(item->GetProperty("opacity")->Get<float>(), 0.75f, 1e-5f) << "the property reads what shows";
    EXPECT_TRUE(Take().empty());
    At(5.2);
    EXPECT_EQ(Take(), Strings{"transitionend:item"});
    EXPECT_FLOAT_EQ(item->GetComputedValues().opacity, 1.f);
    At(6.0);
    EXPECT_TRUE(Take().empty());

    /* Only the new style's list counts: leaving "selected" drops the transition, so it snaps. */
    item->SetClass("selected", false);
    At(6.0);
    EXPECT_FLOAT_EQ(item->GetComputedValues().opacity, 0.5f);
    At(7.0);
    EXPECT_TRUE(Take().empty());
}

TEST_F(RmlAnimationTest, InterruptedTransitionRunsBackFromTheShownValue)
{
    auto *doc = Doc("li { display: block; opacity: 0.5; transition: opacity 0.2s linear; }"
                    "li.selected { opacity: 1; }"
                    "#moving { position: absolute; left: 10px; transition: left transform 1s; }"
                    "#moving.right { left: 110px; transform: translateX(10px); }",
                    "<ul><li id='item'>Item</li></ul><div id='moving'/>");
    ASSERT_NE(doc, nullptr);
    Rml::Element *item = doc->GetElementById("item");
    doc->AddEventListener(Rml::EventId::Transitionend, &listener);
    item->SetClass("selected", true);
    At(0.0);
    At(0.1);
    EXPECT_NEAR(item->GetComputedValues().opacity, 0.75f, 1e-5f);
    item->SetClass("selected", false);
    At(0.1);
    EXPECT_NEAR(item->GetComputedValues().opacity, 0.75f, 1e-5f);
    At(0.2);
    EXPECT_NEAR(item->GetComputedValues().opacity, 0.625f, 1e-5f);
    EXPECT_TRUE(Take().empty()) << "the replaced transition does not end";
    At(0.3);
    EXPECT_EQ(Take(), Strings{"transitionend:body"});
    EXPECT_FLOAT_EQ(item->GetComputedValues().opacity, 0.5f);

    /* Two properties of one list, a length and a transform from none. */
    Rml::Element *moving = doc->GetElementById("moving");
    moving->SetClass("right", true);
    At(1.0);
    At(1.5);
    EXPECT_NEAR(moving->GetComputedValues().left.value, 60.f, 1e-4f);
    ASSERT_TRUE(moving->GetComputedValues().transform);
    EXPECT_EQ(Rml::TransformToString(*moving->GetComputedValues().transform), "translateX(5px)");
    At(2.0);
    EXPECT_EQ(Take(), (Strings{"transitionend:body", "transitionend:body"}));
    EXPECT_FLOAT_EQ(moving->GetComputedValues().left.value, 110.f);
}

TEST_F(RmlAnimationTest, ValuesBlendByTypeAndOthersSwitchHalfWay)
{
    auto *doc = Doc("", "<div id='d'/>");
    ASSERT_NE(doc, nullptr);
    context->SetDensityIndependentPixelRatio(2.f);
    Rml::Element *d = doc->GetElementById("d");
    auto parse = [](const char *name, const char *value) {
        Rml::PropertyDictionary dictionary;
        EXPECT_TRUE(Rml::StyleSheetSpecification::ParsePropertyDeclaration(dictionary, name, value)) << value;
        const Rml::Property *p = dictionary.GetProperty(Rml::StyleSheetSpecification::GetPropertyId(name));
        return p ? *p : Rml::Property();
    };
    const struct {
        const char *name, *from, *to;
        float alpha;
        const char *expected;
        bool blended;
    } cases[] = {
        {"opacity", "0", "1", 0.3f, "0.3", true},
        {"left", "10px", "30px", 0.5f, "20px", true},
        {"left", "10%", "30%", 0.25f, "15%", true},
        {"left", "10dp", "40px", 0.5f, "30px", true}, /* dp ratio 2 */
        {"left", "10%", "40px", 0.25f, "10%", false},
        {"left", "10%", "40px", 0.75f, "40px", false},
        {"background-color", "#000000", "#ff804080", 0.5f, "rgba(128,64,32,192)", true},
        {"transform", "none", "scale(3)", 0.5f, "scale(2, 2)", true},
        {"transform", "rotate(10deg)", "none", 0.5f, "rotate(5deg)", true},
        {"visibility", "hidden", "visible", 0.49f, "hidden", false},
        {"visibility", "hidden", "visible", 0.5f, "visible", false},
        {"left", "auto", "10px", 0.6f, "10px", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.from + " -> " + c.to);
        Rml::Property out;
        EXPECT_EQ(Rml::InterpolateProperty(d, parse(c.name, c.from), parse(c.name, c.to), c.alpha, out), c.blended);
        out.definition = Rml::StyleSheetSpecification::GetProperty(c.name);
        EXPECT_EQ(out.ToString(), c.expected);
    }
}

TEST_F(RmlAnimationTest, KeyframesOfColourAndTransformDriveWhatIsDrawn)
{
    auto *doc = Doc("@keyframes pulse { from { background-color: #000000; transform: scale(1); }"
                    "                   to { background-color: #ffffff; transform: scale(3); } }"
                    "#box { position: absolute; left: 100px; top: 100px; width: 10px; height: 10px;"
                    "  transform-origin: 0 0; background-color: #ff0000; }"
                    "#box.on { animation: 1s pulse; }",
                    "<div id='box'/>");
    ASSERT_NE(doc, nullptr);
    Rml::Element *box = doc->GetElementById("box");
    box->SetClass("on", true);
    At(0.0);
    At(0.5);
    render.draws.clear();
    context->Render();
    ASSERT_EQ(render.draws.size(), 1u);
    const auto &draw = render.draws[0];
    ASSERT_FALSE(draw.vertices.empty());
    EXPECT_EQ(draw.vertices[0].colour, Rml::Colourb(128, 128, 128, 255));
    ASSERT_TRUE(draw.transformed);
    const Rml::Vector2f corner = draw.transform.TransformPoint(Rml::Vector2f(110, 110));
    EXPECT_NEAR(corner.x, 120.f, 1e-3f);
    EXPECT_NEAR(corner.y, 120.f, 1e-3f);

    /* A name with no @keyframes is reported and runs nothing. */
    box->SetProperty("animation", "1s missing");
    At(0.6);
    EXPECT_TRUE(system.Logged("Animation 'missing'"));
    EXPECT_EQ(box->GetComputedValues().background_color, Rml::Colourb(255, 0, 0));
}
