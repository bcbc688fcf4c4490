/*
 * Transforms: parsing and the text they serialise to, the matrix an element's transform
 * resolves to (units, percentages and transform-origin), the blend between two lists, and
 * the transform the render interface receives while an element and its children draw.
 */
#include "tests/platform/rml/support/rml_test_support.h"

#include "platform/rml/src/TransformUtilities.h"

#include <cmath>

using namespace RmlTest;

namespace {

/* Where a point of the box's drawing shows: the draw's transform over translation + p. */
Rml::Vector2f Shown(const RecordingRenderInterface::Draw &draw, Rml::Vector2f p)
{
    const Rml::Vector2f at(draw.translation.x + p.x, draw.translation.y + p.y);
    return draw.transformed ? draw.transform.TransformPoint(at) : at;
}

void ExpectNear(Rml::Vector2f actual, Rml::Vector2f expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
}

} // namespace

class RmlTransformTest : public RmlTest {
protected:
    Rml::ElementDocument *Doc(const std::string &style, const std::string &body)
    {
        return LoadShown("ui/t.rml", style, body);
    }
};

TEST_F(RmlTransformTest, ValuesParseIntoPrimitivesAndSerialiseBack)
{
    auto *doc = Doc("", "<div id='d'/>");
    ASSERT_NE(doc, nullptr);
    Rml::Element *d = doc->GetElementById("d");
    const struct {
        const char *value;
        const char *text; /* serialised; null: the value is refused */
        std::vector<Rml::TransformPrimitive::Type> types;
    } cases[] = {
        {"scale(2)", "scale(2, 2)", {Rml::TransformPrimitive::SCALE2D}},
        {"scaleX(1.5) scaleY(0.5) translateX(10px) translateY(-20%)",
         "scaleX(1.5) scaleY(0.5) translateX(10px) translateY(-20%)",
         {Rml::TransformPrimitive::SCALEX, Rml::TransformPrimitive::SCALEY, Rml::TransformPrimitive::TRANSLATEX,
          Rml::TransformPrimitive::TRANSLATEY}},
        {"translate(5dp)", "translate(5dp, 0px)", {Rml::TransformPrimitive::TRANSLATE2D}},
        {"rotate(45deg) skew(10deg, 0.5rad)", "rotate(45deg) skewX(10deg) skewY(0.5rad)",
         {Rml::TransformPrimitive::ROTATE2D, Rml::TransformPrimitive::SKEWX, Rml::TransformPrimitive::SKEWY}},
        {"matrix(1, 0, 0, 1, 30, 40)", "matrix(1, 0, 0, 1, 30, 40)", {Rml::TransformPrimitive::MATRIX2D}},
        {"scale(2px)", nullptr, {}},
        {"translateX(10deg)", nullptr, {}},
        {"rotate(", nullptr, {}},
        {"perspective(10px)", nullptr, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        d->RemoveProperty("transform");
        const bool parsed = d->SetProperty("transform", c.value);
        EXPECT_EQ(parsed, c.text != nullptr);
        if (!c.text)
            continue;
        const Rml::Property *p = d->GetProperty("transform");
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->unit, Rml::Unit::TRANSFORM);
        Rml::TransformPtr t = p->Get<Rml::TransformPtr>();
        ASSERT_TRUE(t);
        ASSERT_EQ(t->GetPrimitives().size(), c.types.size());
        for (size_t i = 0; i < c.types.size(); i++)
            EXPECT_EQ(t->GetPrimitives()[i].type, c.types[i]);
        EXPECT_EQ(p->ToString(), c.text);
        /* The text parses back to the same list. */
        ASSERT_TRUE(d->SetProperty("transform", p->ToString()));
        EXPECT_EQ(*d->GetProperty("transform")->Get<Rml::TransformPtr>(), *t);
    }
}

TEST_F(RmlTransformTest, ElementMatrixResolvesUnitsPercentagesAndOrigin)
{
    context->SetDensityIndependentPixelRatio(2.f);
    auto *doc = Doc("#box { position: absolute; left: 100px; top: 50px; width: 200px; height: 100px; }",
                    "<div id='box'/>");
    ASSERT_NE(doc, nullptr);
    Rml::Element *box = doc->GetElementById("box");
    const struct {
        const char *transform;
        const char *origin;
        Rml::Vector2f corner_tl, corner_br; /* where the box's corners (100,50) and (300,150) go */
    } cases[] = {
        {"scale(2)", "50% 50%", {0, 0}, {400, 200}},
        {"scale(2)", "0 0", {100, 50}, {500, 250}},
        {"scale(2)", "right bottom", {-100, -50}, {300, 150}},
        {"translateX(50%) translateY(-10%)", "50% 50%", {200, 40}, {400, 140}},
        {"translate(10dp, 1em)", "0 0", {120, 62}, {320, 162}}, /* dp ratio 2, font 12px */
        {"rotate(90deg)", "0 0", {100, 50}, {0, 250}},
        {"rotate(3.14159265rad)", "left top", {100, 50}, {-100, -50}},
        {"scaleX(0.5) translateX(100px)", "0 0", {150, 50}, {250, 150}}, /* the later primitive applies first */
        {"matrix(1, 0, 0, 2, 10, 20)", "0 0", {110, 70}, {310, 270}},
        {"skewX(45deg)", "0 0", {100, 50}, {400, 150}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.transform) + " about " + c.origin);
        ASSERT_TRUE(box->SetProperty("transform", c.transform));
        ASSERT_TRUE(box->SetProperty("transform-origin", c.origin));
        context->Update();
        Rml::Matrix4f m;
        ASSERT_TRUE(Rml::GetElementLocalTransform(box, m));
        ExpectNear(m.TransformPoint(Rml::Vector2f(100, 50)), c.corner_tl);
        ExpectNear(m.TransformPoint(Rml::Vector2f(300, 150)), c.corner_br);
    }
    box->SetProperty("transform", "none");
    context->Update();
    Rml::Matrix4f m;
    EXPECT_FALSE(Rml::GetElementLocalTransform(box, m));
}

TEST_F(RmlTransformTest, ListsOfTheSamePrimitivesBlendValueByValueAndOthersSnapHalfWay)
{
    auto parse = [](const char *text) {
        Rml::PropertyDictionary d;
        EXPECT_TRUE(Rml::StyleSheetSpecification::ParsePropertyDeclaration(d, "transform", text)) << text;
        const Rml::Property *p = d.GetProperty(Rml::PropertyId::Transform);
        return p && p->unit == Rml::Unit::TRANSFORM ? *p->Get<Rml::TransformPtr>() : Rml::Transform();
    };
    /* Lengths of other units resolve as if 1em were 10px. */
    auto length = [](Rml::NumericValue v, float) { return v.unit == Rml::Unit::EM ? v.number * 10.f : v.number; };
    const struct {
        const char *from, *to;
        float alpha;
        const char *expected;
        bool blended;
    } cases[] = {
        {"scale(1)", "scale(3)", 0.5f, "scale(2, 2)", true},
        {"scaleX(1) translateX(0px)", "scaleX(2) translateX(100px)", 0.25f, "scaleX(1.25) translateX(25px)", true},
        {"none", "translateX(100px) scale(3)", 0.25f, "translateX(25px) scale(1.5, 1.5)", true},
        {"rotate(90deg)", "none", 0.5f, "rotate(45deg)", true},
        {"translateX(2em)", "translateX(40px)", 0.5f, "translateX(30px)", true},
        {"translateX(10%)", "translateX(30%)", 0.5f, "translateX(20%)", true},
        {"translateX(10%)", "translateX(40px)", 0.4f, "translateX(10%)", false},
        {"translateX(10%)", "translateX(40px)", 0.6f, "translateX(40px)", false},
        {"scale(2)", "translateX(10px)", 0.49f, "scale(2, 2)", false},
        {"scale(2)", "translateX(10px)", 0.5f, "translateX(10px)", false},
        {"scale(2) rotate(10deg)", "scale(4)", 0.9f, "scale(4, 4)", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        Rml::Transform out;
        const Rml::Transform from = std::string(c.from) == "none" ? Rml::Transform() : parse(c.from);
        const Rml::Transform to = std::string(c.to) == "none" ? Rml::Transform() : parse(c.to);
        EXPECT_EQ(Rml::InterpolateTransform(from, to, c.alpha, out, length), c.blended);
        EXPECT_EQ(Rml::TransformToString(out), c.expected);
    }
    /* Degrees and radians blend as angles. */
    Rml::Transform out;
    Rml::InterpolateTransform(parse("rotate(0deg)"), parse("rotate(3.14159265rad)"), 0.5f, out, length);
    Rml::Matrix4f m = Rml::TransformMatrix(out, Rml::Vector2f(0, 0), length);
    ExpectNear(m.TransformPoint(Rml::Vector2f(1, 0)), Rml::Vector2f(0, 1));
}

TEST_F(RmlTransformTest, DrawsCarryTheAccumulatedTransformAndLeaveItWhenDone)
{
    auto *doc = Doc("div { width: 100px; height: 100px; background-color: #ff0000; }"
                    "#outer { position: absolute; left: 0px; top: 0px; padding: 10px; transform: translateX(50px); transform-origin: 0 0; }"
                    "#inner { transform: scale(2); transform-origin: 0 0; }"
                    "#after { position: absolute; left: 300px; top: 0px; }",
                    "<div id='outer'><div id='inner'/></div><div id='after'/>");
    ASSERT_NE(doc, nullptr);
    render.draws.clear();
    const int calls_before = render.calls;
    context->Render();
    ASSERT_GT(render.calls, calls_before);
    auto outer = DrawsOf(doc->GetElementById("outer"));
    auto inner = DrawsOf(doc->GetElementById("inner"));
    auto after = DrawsOf(doc->GetElementById("after"));
    ASSERT_EQ(outer.size(), 1u);
    ASSERT_EQ(inner.size(), 1u);
    ASSERT_EQ(after.size(), 1u);
    ASSERT_TRUE(outer[0]->transformed);
    ExpectNear(Shown(*outer[0], Rml::Vector2f(0, 0)), Rml::Vector2f(50, 0));
    /* The child at (10, 10): its own scale about its corner, inside the parent's translation. */
    ASSERT_TRUE(inner[0]->transformed);
    ExpectNear(Shown(*inner[0], Rml::Vector2f(100, 100)), Rml::Vector2f(260, 210));
    /* A box outside the transformed subtree draws untransformed. */
    EXPECT_FALSE(after[0]->transformed);
}

TEST_F(RmlTransformTest, ScaleAndTranslatePrimitivesChangedThroughSetPropertyMoveTheDrawnQuad)
{
    auto *doc = Doc("#image { position: absolute; left: 100px; top: 100px; width: 200px; height: 100px;"
                    "  background-color: #00ff00; transform: scaleX(1) scaleY(1) translateX(0px) translateY(0px); }",
                    "<div id='image'/>");
    ASSERT_NE(doc, nullptr);
    Rml::Element *image = doc->GetElementById("image");
    context->Render();
    auto before = DrawsOf(image);
    ASSERT_EQ(before.size(), 1u);
    ExpectNear(Shown(*before[0], Rml::Vector2f(0, 0)), Rml::Vector2f(100, 100));

    /* As a zooming controller does: read the list, change factors and offsets, set it back. */
    const Rml::Property *p = image->GetProperty("transform");
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->unit, Rml::Unit::TRANSFORM);
    Rml::Transform::PrimitiveList list = p->Get<Rml::TransformPtr>()->GetPrimitives();
    ASSERT_EQ(list.size(), 4u);
    for (Rml::TransformPrimitive &primitive : list) {
        switch (primitive.type) {
        case Rml::TransformPrimitive::SCALEX: primitive.scale_x.values[0] = 2.f; break;
        case Rml::TransformPrimitive::SCALEY: primitive.scale_y.values[0] = 2.f; break;
        case Rml::TransformPrimitive::TRANSLATEX:
            primitive.translate_x.values[0] = Rml::NumericValue(15.f, Rml::Unit::PX);
            break;
        case Rml::TransformPrimitive::TRANSLATEY:
            primitive.translate_y.values[0] = Rml::NumericValue(-5.f, Rml::Unit::PX);
            break;
        default: FAIL() << "unexpected primitive";
        }
    }
    image->SetProperty(Rml::PropertyId::Transform,
                       Rml::Property(Rml::Transform::MakeProperty(list), Rml::Unit::TRANSFORM));
    context->Update();
    const size_t from = render.draws.size();
    context->Render();
    auto after = DrawsOf(image, from);
    ASSERT_EQ(after.size(), 1u);
    ASSERT_TRUE(after[0]->transformed);
    /* Scale 2 about the centre (200, 150), then the offsets scaled with it. */
    ExpectNear(Shown(*after[0], Rml::Vector2f(0, 0)), Rml::Vector2f(0 + 30, 50 - 10));
    ExpectNear(Shown(*after[0], Rml::Vector2f(200, 100)), Rml::Vector2f(400 + 30, 250 - 10));
    /* The string form reads back what was set. */
    EXPECT_EQ(image->GetProperty("transform")->ToString(), "scaleX(2) scaleY(2) translateX(15px) translateY(-5px)");
}
