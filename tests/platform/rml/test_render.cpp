/*
 * Rendering of element boxes: background and border geometry, opacity, compile-once
 * across frames, and scissor clipping by the ancestors that clip their overflow.
 */
#include "tests/platform/rml/support/rml_test_support.h"

#include <algorithm>

using namespace RmlTest;

namespace {

/* The quads of a draw in one colour: their bounds and their summed area. */
struct Coverage {
    int quads = 0;
    float area = 0;
    Rml::Vector2f min{1e9f, 1e9f}, max{-1e9f, -1e9f};
};

Coverage Cover(const RecordingRenderInterface::Draw &draw, Rml::Colourb colour)
{
    Coverage c;
    for (size_t q = 0; q + 3 < draw.vertices.size(); q += 4) {
        if (draw.vertices[q].colour != colour)
            continue;
        const Rml::Vector2f a = draw.vertices[q].position, b = draw.vertices[q + 2].position;
        c.quads++;
        c.area += (b.x - a.x) * (b.y - a.y);
        c.min = Rml::Vector2f(std::min(c.min.x, a.x), std::min(c.min.y, a.y));
        c.max = Rml::Vector2f(std::max(c.max.x, b.x), std::max(c.max.y, b.y));
    }
    return c;
}

} // namespace

class RmlRenderTest : public RmlTest {
protected:
    Rml::ElementDocument *Doc(const std::string &style, const std::string &body)
    {
        return LoadShown("ui/r.rml", style, body);
    }
};

TEST_F(RmlRenderTest, BackgroundFillsThePaddingBoxAndBordersFrameItWithoutOverlap)
{
    auto *doc = Doc("#box { position: absolute; left: 10px; top: 20px; width: 100px; height: 50px; padding: 5px;"
                    "  border-width: 2px 3px 4px 1px; border-color: #0000ff; background-color: #ff0000; }",
                    "<div id='box'/>");
    ASSERT_NE(doc, nullptr);
    context->Render();
    auto draws = DrawsOf(doc->GetElementById("box"));
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_NE(draws[0]->geometry, 0u);
    EXPECT_FALSE(draws[0]->scissor_enabled);

    const Coverage red = Cover(*draws[0], Rml::Colourb(255, 0, 0));
    EXPECT_EQ(red.quads, 1);
    EXPECT_EQ(red.min, Rml::Vector2f(1, 2));
    EXPECT_EQ(red.max, Rml::Vector2f(111, 62)); /* 100 + 2 * 5 by 50 + 2 * 5 */
    const Coverage blue = Cover(*draws[0], Rml::Colourb(0, 0, 255));
    EXPECT_EQ(blue.quads, 4);
    EXPECT_EQ(blue.min, Rml::Vector2f(0, 0));
    EXPECT_EQ(blue.max, Rml::Vector2f(114, 66));
    /* The frame exactly: the border box less the padding box, corners counted once. */
    EXPECT_FLOAT_EQ(blue.area, 114.f * 66.f - 110.f * 60.f);
}

TEST_F(RmlRenderTest, OpacityScalesTheAlphaOfBackgroundsAndBordersAndEmptyBoxesDrawNothing)
{
    auto *doc = Doc("div { width: 10px; height: 10px; }"
                    "#half { opacity: 0.5; background-color: #ff000080; }"
                    "#parent { opacity: 0.5; height: auto; }"
                    "#inherits { background-color: #00ff00; }"
                    "#overrides { opacity: 0.25; background-color: #00ff00; border-width: 1px; border-color: #ffffff; }"
                    "#bare { }"
                    "#clear { background-color: transparent; border-width: 2px; border-color: #00000000; }"
                    "#hidden { opacity: 0; background-color: #ff0000; }",
                    "<div id='half'/><div id='parent'><div id='inherits'/><div id='overrides'/></div>"
                    "<div id='bare'/><div id='clear'/><div id='hidden'/>");
    ASSERT_NE(doc, nullptr);
    context->Render();
    const struct {
        const char *id;
        Rml::Colourb colour; /* of the background; alpha 0: no draw at all */
    } cases[] = {
        {"half", {255, 0, 0, 64}},     /* 128 * 0.5 */
        {"inherits", {0, 255, 0, 128}}, /* the parent's opacity is inherited */
        {"overrides", {0, 255, 0, 64}},
        {"bare", {0, 0, 0, 0}},
        {"clear", {0, 0, 0, 0}},
        {"hidden", {0, 0, 0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        auto draws = DrawsOf(doc->GetElementById(c.id));
        if (c.colour.alpha == 0) {
            EXPECT_TRUE(draws.empty());
            continue;
        }
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(Cover(*draws[0], c.colour).quads, 1);
    }
    auto borders = DrawsOf(doc->GetElementById("overrides"));
    ASSERT_EQ(borders.size(), 1u);
    EXPECT_EQ(Cover(*borders[0], Rml::Colourb(255, 255, 255, 64)).quads, 4);
}

TEST_F(RmlRenderTest, BoxGeometryCompilesOnceAcrossFramesAndOnceMorePerChange)
{
    auto *doc = Doc("#box { width: 40px; height: 30px; background-color: #102030; border-width: 1px; }",
                    "<div id='box'/>");
    ASSERT_NE(doc, nullptr);
    Rml::Element *box = doc->GetElementById("box");
    for (int frame = 0; frame < 3; frame++) {
        context->Update();
        context->Render();
    }
    const int compiled = render.compiled, released = render.released_geometry;
    auto draws = DrawsOf(box);
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0]->geometry, draws[2]->geometry);

    const struct {
        const char *property, *value;
        Rml::Colourb background;
        float width; /* of the border box */
    } changes[] = {
        {"background-color", "#405060", {64, 80, 96}, 42},
        {"width", "60px", {64, 80, 96}, 62},
        {"opacity", "0.5", {64, 80, 96, 128}, 62},
    };
    int expected_compiles = compiled, expected_releases = released;
    for (const auto &c : changes) {
        SCOPED_TRACE(c.property);
        box->SetProperty(c.property, c.value);
        const size_t from = render.draws.size();
        for (int frame = 0; frame < 2; frame++) {
            context->Update();
            context->Render();
        }
        expected_compiles++, expected_releases++;
        EXPECT_EQ(render.compiled, expected_compiles);
        EXPECT_EQ(render.released_geometry, expected_releases);
        auto now = DrawsOf(box, from);
        ASSERT_EQ(now.size(), 2u);
        const Coverage background = Cover(*now[1], c.background);
        EXPECT_EQ(background.quads, 1);
        EXPECT_EQ(background.max.x, c.width - 1);
    }

    Rml::Shutdown();
    EXPECT_EQ(render.compiled, render.released_geometry);
    EXPECT_TRUE(render.live_geometry.empty());
}

TEST_F(RmlRenderTest, ClippingAncestorsIntersectTheirPaddingBoxesIntoTheScissor)
{
    auto *doc = Doc("body { background-color: #010101; }"
                    "#outer { position: absolute; left: 100px; top: 100px; width: 200px; height: 100px; padding: 10px;"
                    "  border-width: 5px; overflow: hidden; background-color: #020202; }"
                    "#inner { position: relative; left: 150px; width: 400px; height: 50px; overflow: hidden; }"
                    "#leaf { height: 10px; background-color: #030303; }"
                    "#far { position: relative; left: 400px; width: 50px; height: 20px; overflow: hidden; }"
                    "#gone { height: 10px; background-color: #040404; }"
                    "#after { position: absolute; left: 1px; top: 1px; width: 5px; height: 5px; background-color: #050505; }",
                    "<div id='outer'><div id='inner'><div id='leaf'/></div><div id='far'><div id='gone'/></div></div>"
                    "<div id='after'/>");
    ASSERT_NE(doc, nullptr);
    context->Render();
    context->Render();
    const size_t frame = render.draws.size() / 2;
    ASSERT_EQ(frame * 2, render.draws.size());

    /* The body, then the outer box itself: its own overflow does not clip its box. */
    EXPECT_FALSE(render.draws[frame].scissor_enabled);
    auto outer = DrawsOf(doc->GetElementById("outer"), frame);
    ASSERT_EQ(outer.size(), 1u);
    EXPECT_FALSE(outer[0]->scissor_enabled);

    /* #outer's padding box is (105, 105) to (325, 225); #inner's (265, 115) to (665, 165). */
    auto leaf = DrawsOf(doc->GetElementById("leaf"), frame);
    ASSERT_EQ(leaf.size(), 1u);
    EXPECT_TRUE(leaf[0]->scissor_enabled);
    EXPECT_EQ(std::vector<int>(leaf[0]->scissor, leaf[0]->scissor + 4), (std::vector<int>{265, 115, 60, 50}));

    /* #far lies wholly outside #outer: nothing inside it is drawn. */
    EXPECT_TRUE(DrawsOf(doc->GetElementById("gone"), frame).empty());
    auto after = DrawsOf(doc->GetElementById("after"), frame);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_FALSE(after[0]->scissor_enabled);
}

/* A fixed box is placed against the window, past the boxes around it: none of those that
 * clip their overflow clips it, and none that scrolls moves it, while what is in their
 * flow stays clipped and scrolled. Its own overflow clips what it holds, and the mouse
 * reaches what it shows. */
TEST_F(RmlRenderTest, AFixedBoxInAScrollBoxIsDrawnAgainstTheWindow)
{
    const Rml::Colourb in_flow(10, 10, 10), fixed(11, 11, 11), held(12, 12, 12);
    auto *doc = Doc("#box { position: absolute; left: 100px; top: 40px; width: 200px; height: 50px; overflow: auto; }"
                    "#in { height: 300px; background-color: #0a0a0a; }"
                    "#f { position: fixed; left: 400px; top: 300px; width: 30px; height: 20px; background-color: #0b0b0b; }"
                    "#clip { height: 10px; overflow: hidden; }"
                    "#g { position: fixed; left: 400px; top: 350px; width: 30px; height: 20px; overflow: hidden; }"
                    "#h { position: relative; left: 20px; height: 20px; background-color: #0c0c0c; }",
                    "<div id='box'><div id='in'/><div id='f'/><div id='clip'><div id='g'><div id='h'/></div></div></div>");
    ASSERT_NE(doc, nullptr);
    const struct {
        Rml::Colourb colour;
        const char *id;
        Rml::Vector2f at;         /* before the box scrolls */
        bool scrolls;             /* with the box */
        std::vector<int> scissor; /* none when empty */
    } cases[] = {
        {in_flow, "in", {100, 40}, true, {100, 40, 200, 50}},
        {fixed, "f", {400, 300}, false, {}},
        {held, "h", {420, 350}, false, {400, 350, 30, 20}}, /* #g's padding box */
    };
    for (const float scroll : {0.f, 100.f}) {
        SCOPED_TRACE(scroll);
        doc->GetElementById("box")->SetScrollTop(scroll);
        context->Update();
        render.draws.clear();
        context->Render();
        for (const auto &c : cases) {
            std::vector<const RecordingRenderInterface::Draw *> draws;
            for (const auto &draw : render.draws)
                if (Cover(draw, c.colour).quads > 0)
                    draws.push_back(&draw);
            EXPECT_EQ(draws.size(), 1u) << c.id;
            if (draws.empty())
                continue;
            auto xy = [](Rml::Vector2f v) { return std::vector<float>{v.x, v.y}; };
            const std::vector<float> at{c.at.x, c.at.y - (c.scrolls ? scroll : 0.f)};
            EXPECT_EQ(xy(draws[0]->translation), at) << c.id;
            EXPECT_EQ(xy(doc->GetElementById(c.id)->GetAbsoluteOffset(Rml::BoxArea::Border)), at) << c.id;
            EXPECT_EQ(draws[0]->scissor_enabled, !c.scissor.empty()) << c.id;
            if (draws[0]->scissor_enabled) {
                EXPECT_EQ(std::vector<int>(draws[0]->scissor, draws[0]->scissor + 4), c.scissor) << c.id;
            }
        }
        Rml::Element *hit = context->GetElementAtPoint(Rml::Vector2f(410, 310));
        EXPECT_EQ(hit ? hit->GetId() : "", "f");
        hit = context->GetElementAtPoint(Rml::Vector2f(425, 355));
        EXPECT_EQ(hit ? hit->GetId() : "", "h");
        hit = context->GetElementAtPoint(Rml::Vector2f(435, 355)); /* past #g, which clips #h */
        EXPECT_NE(hit ? hit->GetId() : "", "h");
    }
    EXPECT_FLOAT_EQ(doc->GetElementById("box")->GetScrollTop(), 100.f);
}

/* A box that clips its overflow and is wider than any int screen: its scissor is held
 * to a range that converts, and its content is still drawn (an unchecked conversion is
 * undefined and left a scissor of no width, so nothing inside was drawn). */
TEST_F(RmlRenderTest, AHugeClippingBoxKeepsAScissorThatConverts)
{
    int n = 0;
    for (const char *width : {"2147483647px", "1e30px"}) {
        SCOPED_TRACE(width);
        render.draws.clear();
        auto *doc = LoadShown("ui/huge" + std::to_string(n++) + ".rml", std::string("#huge { position: absolute; left: 10px; top: 20px; width: ") + width +
                            "; height: 40px; overflow: hidden; }"
                            "#leaf { height: 10px; background-color: #030303; }",
                        "<div id='huge'><div id='leaf'/></div>");
        ASSERT_NE(doc, nullptr);
        context->Render();
        auto leaf = DrawsOf(doc->GetElementById("leaf"), 0);
        ASSERT_EQ(leaf.size(), 1u);
        EXPECT_TRUE(leaf[0]->scissor_enabled);
        EXPECT_EQ(leaf[0]->scissor[0], 10);
        EXPECT_EQ(leaf[0]->scissor[1], 20);
        EXPECT_EQ(leaf[0]->scissor[2], (1 << 30) - 10);
        EXPECT_EQ(leaf[0]->scissor[3], 40);
        doc->Close();
        context->Update();
    }
}

namespace {

/* The one quad of a decorator draw: its corners and texture coordinates. */
struct Quad {
    Rml::Vector2f top_left, bottom_right, uv_top_left, uv_bottom_right;
};

Quad QuadOf(const RecordingRenderInterface::Draw &draw)
{
    Quad q;
    if (draw.vertices.size() == 4) {
        q.top_left = draw.vertices[0].position;
        q.bottom_right = draw.vertices[2].position;
        q.uv_top_left = draw.vertices[0].tex_coord;
        q.uv_bottom_right = draw.vertices[2].tex_coord;
    }
    return q;
}

} // namespace

TEST_F(RmlRenderTest, ImageDecoratorsFitThePictureIntoThePaddingBox)
{
    render.texture_files["ui/wide.tga"] = Rml::Vector2i(20, 10);
    render.texture_files["ui/huge.tga"] = Rml::Vector2i(400, 100);
    /* 100 x 100 padding boxes (80 + 2 * 10) behind a 3px border. */
    auto *doc = Doc("div { position: absolute; top: 0; width: 80px; height: 80px; padding: 10px; border-width: 3px; }"
                    "#fill { left: 0; decorator: image(wide.tga); image-color: #ff8040; }"
                    "#named { left: 200px; decorator: image(wide.tga fill); }"
                    "#contain { left: 400px; decorator: image(wide.tga contain); }"
                    "#cover { left: 600px; decorator: image(wide.tga cover); }"
                    "#none { left: 800px; decorator: image(wide.tga scale-none); }"
                    "#down-small { left: 1000px; decorator: image(wide.tga scale-down); }"
                    "#down-huge { left: 1200px; decorator: image(huge.tga scale-down); opacity: 0.5; }",
                    "<div id='fill'/><div id='named'/><div id='contain'/><div id='cover'/><div id='none'/>"
                    "<div id='down-small'/><div id='down-huge'/>");
    ASSERT_NE(doc, nullptr);
    context->Render();
    const struct {
        const char *id;
        Quad quad; /* in the padding box */
        Rml::Colourb colour;
    } cases[] = {
        {"fill", {{0, 0}, {100, 100}, {0, 0}, {1, 1}}, {255, 128, 64}},
        {"named", {{0, 0}, {100, 100}, {0, 0}, {1, 1}}, {255, 255, 255}},
        {"contain", {{0, 25}, {100, 75}, {0, 0}, {1, 1}}, {255, 255, 255}},
        /* 200 x 100, centred: the half that overhangs is cut off through the coordinates. */
        {"cover", {{0, 0}, {100, 100}, {0.25f, 0}, {0.75f, 1}}, {255, 255, 255}},
        {"none", {{40, 45}, {60, 55}, {0, 0}, {1, 1}}, {255, 255, 255}},
        {"down-small", {{40, 45}, {60, 55}, {0, 0}, {1, 1}}, {255, 255, 255}},
        {"down-huge", {{0, 37.5f}, {100, 62.5f}, {0, 0}, {1, 1}}, {255, 255, 255, 128}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        Rml::Element *e = doc->GetElementById(c.id);
        const Rml::Vector2f at = e->GetAbsoluteOffset(Rml::BoxArea::Padding);
        EXPECT_EQ(at, e->GetAbsoluteOffset(Rml::BoxArea::Border) + Rml::Vector2f(3, 3));
        std::vector<const RecordingRenderInterface::Draw *> draws;
        for (auto &d : render.draws)
            if (d.translation == at)
                draws.push_back(&d);
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_NE(draws[0]->texture, 0u);
        const Quad q = QuadOf(*draws[0]);
        EXPECT_EQ(q.top_left, c.quad.top_left);
        EXPECT_EQ(q.bottom_right, c.quad.bottom_right);
        EXPECT_EQ(q.uv_top_left, c.quad.uv_top_left);
        EXPECT_EQ(q.uv_bottom_right, c.quad.uv_bottom_right);
        for (const auto &v : draws[0]->vertices)
            EXPECT_EQ(v.colour, c.colour);
    }
    /* One load per picture, shared by every box that shows it, joined to the document. */
    EXPECT_EQ(render.loads, (std::vector<std::string>{"ui/wide.tga", "ui/huge.tga"}));
}

TEST_F(RmlRenderTest, GradientsRunAcrossThePaddingBoxAndStackOverTheBackground)
{
    render.texture_files["ui/top.tga"] = Rml::Vector2i(8, 8);
    auto *doc = Doc("div { position: absolute; top: 10px; width: 50px; height: 20px; }"
                    "#across { left: 0; decorator: gradient(horizontal #ff0000 #0000ff); }"
                    "#down { left: 100px; opacity: 0.5; decorator: gradient(vertical #00ff00 #00000080); }"
                    "#stack { left: 200px; background-color: #101010;"
                    "  decorator: image(top.tga), gradient(horizontal #ffffff #000000); }"
                    "#missing { left: 300px; decorator: image(nowhere.tga); }",
                    "<div id='across'/><div id='down'/><div id='stack'/><div id='missing'>x</div>");
    ASSERT_NE(doc, nullptr);
    context->Render();
    auto colours = [](const RecordingRenderInterface::Draw &d) {
        std::vector<Rml::Colourb> out;
        for (const auto &v : d.vertices)
            out.push_back(v.colour);
        return out;
    };
    const Rml::Colourb red(255, 0, 0), blue(0, 0, 255), green_half(0, 255, 0, 128), clear_quarter(0, 0, 0, 64);
    /* Corners top-left, top-right, bottom-right, bottom-left. */
    auto across = DrawsOf(doc->GetElementById("across"));
    ASSERT_EQ(across.size(), 1u);
    EXPECT_EQ(across[0]->texture, 0u);
    EXPECT_EQ(colours(*across[0]), (std::vector<Rml::Colourb>{red, blue, blue, red}));
    EXPECT_EQ(QuadOf(*across[0]).bottom_right, Rml::Vector2f(50, 20));
    auto down = DrawsOf(doc->GetElementById("down"));
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(colours(*down[0]), (std::vector<Rml::Colourb>{green_half, green_half, clear_quarter, clear_quarter}));

    /* The background, then the decorators with the first declared on top (drawn last). */
    auto stack = DrawsOf(doc->GetElementById("stack"));
    ASSERT_EQ(stack.size(), 3u);
    EXPECT_EQ(Cover(*stack[0], Rml::Colourb(16, 16, 16)).quads, 1);
    EXPECT_EQ(stack[1]->texture, 0u);
    EXPECT_EQ(stack[1]->vertices[1].colour, Rml::Colourb(0, 0, 0));
    EXPECT_NE(stack[2]->texture, 0u);

    /* A picture that does not load draws nothing; the element and its text stay. */
    Rml::Element *missing = doc->GetElementById("missing");
    EXPECT_TRUE(DrawsOf(missing).empty());
    EXPECT_TRUE(system.Logged("ui/nowhere.tga"));
    EXPECT_EQ(missing->GetNumChildren(), 1);
    EXPECT_GT(missing->GetBox().GetSize().x, 0.f);
}

TEST_F(RmlRenderTest, DecoratorsCompileOnceAndFollowTheirPictureThroughAReload)
{
    render.texture_files["ui/panel.tga"] = Rml::Vector2i(16, 16);
    auto *doc = Doc("#box { width: 40px; height: 30px; decorator: image(panel.tga); }"
                    "#box.wide { width: 60px; }",
                    "<div id='box'/>");
    ASSERT_NE(doc, nullptr);
    Rml::Element *box = doc->GetElementById("box");
    for (int frame = 0; frame < 3; frame++) {
        context->Update();
        context->Render();
    }
    EXPECT_EQ(render.compiled, 1);
    auto first = DrawsOf(box);
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0]->geometry, first[2]->geometry);
    const Rml::TextureHandle old_texture = first[0]->texture;

    /* A new size builds it once more. */
    box->SetClass("wide", true);
    size_t from = render.draws.size();
    for (int frame = 0; frame < 2; frame++) {
        context->Update();
        context->Render();
    }
    EXPECT_EQ(render.compiled, 2);
    EXPECT_EQ(render.released_geometry, 1);
    auto wide = DrawsOf(box, from);
    ASSERT_EQ(wide.size(), 2u);
    EXPECT_EQ(QuadOf(*wide[1]).bottom_right, Rml::Vector2f(60, 30));

    /* The picture dropped from the store loads again at the next draw, and the geometry
     * is compiled again with the new handle instead of drawing with the released one. */
    Rml::ReleaseTexture("ui/panel.tga");
    EXPECT_EQ(render.live_textures.count(old_texture), 0u);
    from = render.draws.size();
    context->Render();
    context->Render();
    EXPECT_EQ(render.loads.size(), 2u);
    auto reloaded = DrawsOf(box, from);
    ASSERT_EQ(reloaded.size(), 2u);
    EXPECT_NE(reloaded[0]->texture, old_texture);
    EXPECT_EQ(render.live_textures.count(reloaded[0]->texture), 1u);
    EXPECT_EQ(reloaded[0]->geometry, reloaded[1]->geometry);
    EXPECT_EQ(render.compiled, 3);

    /* Without decorators nothing of it is drawn or kept. */
    box->SetProperty("decorator", "none");
    from = render.draws.size();
    context->Update();
    context->Render();
    EXPECT_TRUE(DrawsOf(box, from).empty());
    EXPECT_EQ(render.live_geometry.size(), 0u);

    Rml::Shutdown();
    EXPECT_EQ(render.compiled, render.released_geometry);
    EXPECT_EQ(render.textures_made, render.textures_released);
}

namespace {

/* The glyph cells of a text draw: the top-left corners of its quads, in draw order. */
std::vector<Rml::Vector2f> Cells(const RecordingRenderInterface::Draw &draw)
{
    std::vector<Rml::Vector2f> out;
    for (size_t q = 0; q + 3 < draw.vertices.size(); q += 4)
        out.push_back(draw.vertices[q].position);
    return out;
}

} // namespace

class RmlTextRenderTest : public RmlRenderTest {
protected:
    /* The first text child of the element with the id. */
    Rml::ElementText *TextOf(Rml::ElementDocument *doc, const char *id)
    {
        Rml::Element *e = doc->GetElementById(id);
        return e ? dynamic_cast<Rml::ElementText *>(e->GetFirstChild()) : nullptr;
    }
    std::vector<const RecordingRenderInterface::Draw *> TextDraws(Rml::ElementText *text, size_t from = 0) const
    {
        std::vector<const RecordingRenderInterface::Draw *> out;
        const Rml::Vector2f at = text->GetAbsoluteOffset(Rml::BoxArea::Content);
        for (size_t i = from; i < render.draws.size(); i++)
            if (render.draws[i].translation == at)
                out.push_back(&render.draws[i]);
        return out;
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; i++) {
            context->Update();
            context->Render();
        }
    }
};

TEST_F(RmlTextRenderTest, EveryLineOfATextGoesIntoOneListWithTheOpacityInItsColour)
{
    /* Cells advance 10px at 20px; the ascent is 15, lines 24 apart. */
    auto *doc = Doc("#t { position: absolute; left: 30px; top: 40px; width: 100px; font-family: cell; font-size: 20px;"
                    "  color: #ff000080; opacity: 0.5; }",
                    "<div id='t'>aaaa bbbb cc</div>");
    ASSERT_NE(doc, nullptr);
    Rml::ElementText *text = TextOf(doc, "t");
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->GetLines().size(), 2u);
    const int calls = fonts.generate_calls;
    context->Render();
    EXPECT_EQ(fonts.generate_calls - calls, 2); /* one per line, into the same list */
    auto draws = TextDraws(text);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(text->GetAbsoluteOffset(Rml::BoxArea::Content), Rml::Vector2f(30, 40));
    const std::vector<Rml::Vector2f> cells = Cells(*draws[0]);
    ASSERT_EQ(cells.size(), 11u); /* "aaaa bbbb" and "cc" */
    /* The 20px cells sit 2px down in their 24px lines (the half-leading). */
    EXPECT_EQ(cells[0], Rml::Vector2f(0, 2));
    EXPECT_EQ(cells[8], Rml::Vector2f(80, 2));
    EXPECT_EQ(cells[9], Rml::Vector2f(0, 26));
    EXPECT_EQ(cells[10], Rml::Vector2f(10, 26));
    for (const auto &v : draws[0]->vertices)
        EXPECT_EQ(v.colour, Rml::Colourb(255, 0, 0, 64)); /* 128 x 0.5 */

    /* New text lays out and builds again, once. */
    text->SetText("dd");
    context->Update();
    const size_t from = render.draws.size();
    context->Render();
    context->Render();
    auto now = TextDraws(text, from);
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(Cells(*now[1]).size(), 2u);
    EXPECT_EQ(now[0]->geometry, now[1]->geometry);
}

TEST_F(RmlTextRenderTest, AVersionBumpOfTheFaceRebuildsItsTextsExactlyOnce)
{
    auto *doc = Doc("div { width: 100px; font-family: cell; font-size: 20px; }"
                    "#other { font-size: 30px; }",
                    "<div id='t'>aaaa bbbb cccc</div><div id='other'>x</div>");
    ASSERT_NE(doc, nullptr);
    Frames(3);
    Rml::ElementText *text = TextOf(doc, "t");
    Rml::ElementText *other = TextOf(doc, "other");
    ASSERT_NE(text, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(text->GetLines().size(), 2u);
    const int calls = fonts.generate_calls, compiled = render.compiled, released = render.released_geometry;
    Frames(3);
    EXPECT_EQ(fonts.generate_calls, calls);
    EXPECT_EQ(render.compiled, compiled);

    /* Only the face of "t" moves on (as when glyphs were added to its pages). */
    auto *face = reinterpret_cast<CellFontEngine::Face *>(text->GetFontFaceHandle());
    ASSERT_NE(face, nullptr);
    ASSERT_NE(text->GetFontFaceHandle(), other->GetFontFaceHandle());
    face->version++;
    const size_t from = render.draws.size();
    Frames(4);
    EXPECT_EQ(fonts.generate_calls - calls, 2); /* its two lines, once */
    EXPECT_EQ(render.compiled - compiled, 1);
    EXPECT_EQ(render.released_geometry - released, 1);
    auto draws = TextDraws(text, from);
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_EQ(draws[0]->geometry, draws[3]->geometry);
    EXPECT_FALSE(text->IsGeometryDirty());

    Rml::Shutdown();
    EXPECT_EQ(render.compiled, render.released_geometry);
}

TEST_F(RmlTextRenderTest, EffectLayersAreDrawnBehindTheText)
{
    auto *doc = Doc("p { display: block; font-family: cell; font-size: 20px; color: #ffffff; }"
                    ".shadow { font-effect: shadow(2px 3px #0000ff); }"
                    ".both { font-effect: outline(1px #00ff00), shadow(2px 2px #000000); }",
                    "<p id='plain'>ab</p><p id='s1' class='shadow'>ab</p><p id='s2' class='shadow'>cd</p>"
                    "<p id='both' class='both'>ab</p>");
    ASSERT_NE(doc, nullptr);
    context->Render();
    const Rml::Colourb white(255, 255, 255), blue(0, 0, 255), green(0, 255, 0), black(0, 0, 0);
    const struct {
        const char *id;
        std::vector<Rml::Colourb> layers; /* in drawing order */
        std::vector<Rml::Vector2f> first_cells;
        std::vector<Rml::Vector2f> cell_sizes;
    } cases[] = {
        {"plain", {white}, {{0, 2}}, {{10, 20}}},
        {"s1", {blue, white}, {{2, 5}, {0, 2}}, {{10, 20}, {10, 20}}},
        {"both", {green, black, white}, {{-1, 1}, {2, 4}, {0, 2}}, {{12, 22}, {10, 20}, {10, 20}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        auto draws = TextDraws(TextOf(doc, c.id));
        ASSERT_EQ(draws.size(), c.layers.size());
        for (size_t l = 0; l < draws.size(); l++) {
            ASSERT_EQ(draws[l]->vertices.size(), 8u);
            EXPECT_EQ(draws[l]->vertices[0].colour, c.layers[l]);
            EXPECT_EQ(Cells(*draws[l])[0], c.first_cells[l]);
            EXPECT_EQ(draws[l]->vertices[2].position - draws[l]->vertices[0].position, c.cell_sizes[l]);
        }
    }
    /* Texts styled by one rule hand the engine the same effect objects: one configuration. */
    auto *face = reinterpret_cast<CellFontEngine::Face *>(TextOf(doc, "s1")->GetFontFaceHandle());
    EXPECT_EQ(face->configurations.size(), 2u); /* the shadow, and outline + shadow */

    /* Taking the effect away builds the text again without its layer. */
    doc->GetElementById("s1")->SetClass("shadow", false);
    context->Update();
    const size_t from = render.draws.size();
    context->Render();
    auto plain = TextDraws(TextOf(doc, "s1"), from);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0]->vertices[0].colour, white);
}

namespace {

/* An image element whose picture comes from a callback, as the game's prompt buttons make
 * theirs. */
class GeneratedImage : public Rml::ElementImage {
public:
    explicit GeneratedImage(const Rml::String &tag) : Rml::ElementImage(tag) {}

protected:
    bool LoadTexture() override
    {
        texture_dirty = false;
        geometry_dirty = true;
        texture.Set("generated-picture", [](Rml::RenderInterface *ri, const Rml::String &, Rml::TextureHandle &handle,
                                            Rml::Vector2i &size) {
            const Rml::byte pixels[4 * 4 * 4] = {};
            size = Rml::Vector2i(4, 4);
            return ri->GenerateTexture(handle, pixels, size);
        });
        return true;
    }
};

} // namespace

TEST_F(RmlRenderTest, ImagesDrawTheirPictureOverTheContentBoxAndNothingWhenItFails)
{
    Rml::ElementInstancerGeneric<GeneratedImage> generated;
    Rml::Factory::RegisterElementInstancer("generated", &generated);
    render.texture_files["ui/icon.tga"] = Rml::Vector2i(32, 16);
    render.texture_files["ui/other.tga"] = Rml::Vector2i(8, 8);
    auto *doc = Doc("img, generated { display: block; padding: 5px; }"
                    "#tinted { image-color: #ff000080; opacity: 0.5; }",
                    "<img id='plain' src='icon.tga'/><img id='tinted' src='icon.tga' width='10' height='10'/>"
                    "<img id='missing' src='nowhere.tga' width='20' height='20'/><generated id='made'/>");
    ASSERT_NE(doc, nullptr);
    context->Render();
    auto draws_at_content = [&](const char *id, size_t from = 0) {
        Rml::Element *e = doc->GetElementById(id);
        std::vector<const RecordingRenderInterface::Draw *> out;
        for (size_t i = from; i < render.draws.size(); i++)
            if (render.draws[i].translation == e->GetAbsoluteOffset(Rml::BoxArea::Content))
                out.push_back(&render.draws[i]);
        return out;
    };
    const struct {
        const char *id;
        Rml::Vector2f size;
        Rml::Colourb colour;
        const char *texture; /* as the render interface knows it; null: nothing drawn */
    } cases[] = {
        {"plain", {32, 16}, {255, 255, 255}, "ui/icon.tga"},
        {"tinted", {10, 10}, {255, 0, 0, 64}, "ui/icon.tga"},
        {"missing", {20, 20}, {}, nullptr},
        {"made", {4, 4}, {255, 255, 255}, "generated 4x4"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        auto draws = draws_at_content(c.id);
        EXPECT_EQ(doc->GetElementById(c.id)->GetBox().GetSize(), c.size);
        if (!c.texture) {
            EXPECT_TRUE(draws.empty());
            continue;
        }
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(render.live_textures[draws[0]->texture], c.texture);
        EXPECT_EQ(QuadOf(*draws[0]).bottom_right, c.size);
        for (const auto &v : draws[0]->vertices)
            EXPECT_EQ(v.colour, c.colour);
    }
    EXPECT_TRUE(system.Logged("ui/nowhere.tga"));

    /* A new source loads and draws; the picture that failed loads once it exists and the
     * store is told to let it go. */
    doc->GetElementById("plain")->SetAttribute("src", "other.tga");
    render.texture_files["ui/nowhere.tga"] = Rml::Vector2i(2, 2);
    Rml::ReleaseTexture("ui/nowhere.tga");
    context->Update();
    const size_t from = render.draws.size();
    context->Render();
    auto plain = draws_at_content("plain", from);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(render.live_textures[plain[0]->texture], "ui/other.tga");
    EXPECT_EQ(QuadOf(*plain[0]).bottom_right, Rml::Vector2f(8, 8));
    auto missing = draws_at_content("missing", from);
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(render.live_textures[missing[0]->texture], "ui/nowhere.tga");

    Rml::Shutdown();
    EXPECT_EQ(render.textures_made, render.textures_released);
    EXPECT_EQ(render.compiled, render.released_geometry);
}

TEST_F(RmlRenderTest, BoxesDrawInDocumentOrderWithZIndexStacking)
{
    /* Each box's background red channel names it. */
    auto *doc = Doc("div { width: 10px; height: 10px; }"
                    "#a { background-color: #010000; }"
                    "#b { position: absolute; z-index: 2; background-color: #020000; }"
                    "#b1 { position: absolute; z-index: 100; background-color: #030000; }"
                    "#c { position: absolute; z-index: -1; background-color: #040000; }"
                    "#d { position: relative; background-color: #050000; }"
                    "#e { background-color: #060000; }"
                    "#e1 { background-color: #070000; }"
                    "#f { position: absolute; z-index: 1; background-color: #080000; }"
                    "#g { position: absolute; z-index: 0; background-color: #090000; }",
                    "<div id='a'/><div id='b'><div id='b1'/></div><div id='c'/><div id='d'/>"
                    "<div id='e'><div id='e1'/></div><div id='f'/><div id='g'/>");
    ASSERT_NE(doc, nullptr);
    context->Render();
    std::vector<int> order;
    for (const auto &d : render.draws)
        if (!d.vertices.empty() && d.vertices[0].colour.green == 0 && d.vertices[0].colour.blue == 0)
            order.push_back(d.vertices[0].colour.red);
    /* Negative z first, then the boxes in flow, then positioned ones at z auto or 0 in
     * document order, then positive z ascending; #b1 stays inside #b's stacking context. */
    EXPECT_EQ(order, (std::vector<int>{4, 1, 6, 7, 5, 9, 8, 2, 3}));

    /* The order is kept between frames until a change moves it: a z-index, a box taken
     * out of the tree, a box hidden by display. */
    auto frame = [&]() {
        context->Update();
        render.draws.clear();
        context->Render();
        std::vector<int> drawn;
        for (const auto &d : render.draws)
            if (!d.vertices.empty() && d.vertices[0].colour.green == 0 && d.vertices[0].colour.blue == 0)
                drawn.push_back(d.vertices[0].colour.red);
        return drawn;
    };
    EXPECT_EQ(frame(), order);
    doc->GetElementById("c")->SetProperty("z-index", "200");
    EXPECT_EQ(frame(), (std::vector<int>{1, 6, 7, 5, 9, 8, 2, 3, 4}));
    doc->RemoveChild(doc->GetElementById("e"));
    EXPECT_EQ(frame(), (std::vector<int>{1, 5, 9, 8, 2, 3, 4}));
    doc->GetElementById("b")->SetProperty("display", "none");
    EXPECT_EQ(frame(), (std::vector<int>{1, 5, 9, 8, 4}));
}

TEST_F(RmlRenderTest, ShutdownReleasesEverythingAndNothingCallsTheRenderInterfaceAfterIt)
{
    render.texture_files["ui/icon.tga"] = Rml::Vector2i(16, 16);
    render.texture_files["ui/back.tga"] = Rml::Vector2i(16, 16);
    auto *doc = Doc("body { font-family: cell; font-size: 20px; }"
                    "#panel { background-color: #203040; border-width: 2px; border-color: #ffffff;"
                    "  decorator: image(back.tga), gradient(vertical #000000 #ffffff); }"
                    "p { display: block; font-effect: shadow(1px 1px #000000); }",
                    "<div id='panel'><p>Start game</p><img src='icon.tga'/><p>Options</p></div>");
    ASSERT_NE(doc, nullptr);
    /* Things the game may hold beyond the library's own: a texture and a geometry. */
    auto held_texture = std::make_unique<Rml::Texture>();
    held_texture->Set("ui/icon.tga");
    auto held_geometry = std::make_unique<Rml::Geometry>();
    held_geometry->GetVertices().resize(4);
    held_geometry->GetIndices().resize(6);
    Rml::GeometryUtilities::GenerateQuad(held_geometry->GetVertices().data(), held_geometry->GetIndices().data(),
                                         Rml::Vector2f(0, 0), Rml::Vector2f(1, 1), Rml::Colourb());
    held_geometry->SetTexture(held_texture.get());
    for (int frame = 0; frame < 3; frame++) {
        context->Update();
        context->Render();
        held_geometry->Render(Rml::Vector2f(0, 0));
    }
    /* Each geometry compiled once across the frames. */
    std::map<Rml::CompiledGeometryHandle, int> renders;
    for (const auto &d : render.draws)
        renders[d.geometry]++;
    EXPECT_EQ(renders.count(0), 0u);
    EXPECT_EQ(int(renders.size()), render.compiled);
    for (const auto &entry : renders)
        EXPECT_EQ(entry.second, 3) << entry.first;
    EXPECT_GE(render.compiled, 7); /* box, two decorators, two texts of two layers, the image, the held one */
    EXPECT_EQ(render.released_geometry, 0);

    Rml::Shutdown();
    EXPECT_EQ(render.compiled, render.released_geometry);
    EXPECT_TRUE(render.live_geometry.empty());
    EXPECT_EQ(render.textures_made, render.textures_released);
    EXPECT_TRUE(render.live_textures.empty());
    const int calls = render.calls;
    held_geometry->Render(Rml::Vector2f(0, 0));
    held_geometry.reset();
    held_texture.reset();
    EXPECT_EQ(render.calls, calls);
}
