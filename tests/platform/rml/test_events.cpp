/*
 * The tree, events, focus and keyboard navigation.
 */
#include "tests/platform/rml/support/rml_test_support.h"

#include <deque>

#include "platform/rml/src/ElementInternal.h"

using namespace RmlTest;

class RmlDomTest : public RmlTest {};

TEST_F(RmlDomTest, QueriesAndClassStrings)
{
    auto *doc = Load("ui/d.rml", R"(<rml><body>
<div id="panel" class="menu big"><ul class="menuitems"><li id="a" class="x">A</li><li id="b">B</li></ul></div>
<ul class="other"><li id="c" class="x y">C</li></ul></body></rml>)");
    ASSERT_NE(doc, nullptr);
    Rml::ElementList list;
    doc->GetElementsByClassName(list, "x");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->GetId(), "a");
    EXPECT_EQ(list[1]->GetId(), "c");
    list.clear();
    doc->GetElementsByTagName(list, "li");
    EXPECT_EQ(list.size(), 3u);
    list.clear();
    doc->GetElementsByClassName(list, "menuitems");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->GetTagName(), "ul");

    Rml::Element *panel = doc->GetElementById("panel");
    EXPECT_EQ(panel->GetElementById("c"), nullptr); /* itself and descendants only */
    EXPECT_EQ(panel->GetElementById("panel"), panel);
    EXPECT_EQ(panel->GetElementById(""), nullptr);
    EXPECT_EQ(panel->GetElementById("a")->GetParentNode()->GetParentNode(), panel);
    EXPECT_EQ(panel->GetOwnerDocument(), doc);
    EXPECT_EQ(panel->GetContext(), context);
    EXPECT_EQ(panel->GetFirstChild()->GetNumChildren(), 2);

    EXPECT_EQ(panel->GetClassNames(), "menu big");
    panel->SetClass("onscreen", true);
    panel->SetClass("menu", false);
    panel->SetClass("big", true);
    EXPECT_EQ(panel->GetClassNames(), "big onscreen");
    EXPECT_TRUE(panel->IsClassSet("onscreen"));
    panel->SetClassNames("deselected  selected idle");
    EXPECT_EQ(panel->GetClassNames(), "deselected selected idle");
    EXPECT_FALSE(panel->IsClassSet("onscreen"));
    /* The class string is the attribute as well. */
    EXPECT_EQ(panel->GetAttribute<Rml::String>("class", ""), "deselected  selected idle");

    panel->SetAttribute("glyph-preloaders", "numbers spacers");
    EXPECT_TRUE(panel->HasAttribute("glyph-preloaders"));
    EXPECT_EQ(panel->GetAttribute("glyph-preloaders")->Get<Rml::String>(), "numbers spacers");
    EXPECT_EQ(panel->GetAttribute<int>("missing", 7), 7);
    panel->SetId("renamed");
    EXPECT_EQ(doc->GetElementById("renamed"), panel);

    /* Removing a child frees it; the tree no longer finds it. */
    Rml::Element *ul = doc->GetElementById("c")->GetParentNode();
    EXPECT_TRUE(doc->RemoveChild(ul));
    EXPECT_EQ(doc->GetElementById("c"), nullptr);
}

TEST_F(RmlDomTest, RegisteredPropertiesReadBackAsIntegers)
{
    Rml::PropertyId nav_sound = Rml::StyleSheetSpecification::RegisterProperty("x-tarq-sound-nav", "none", true, false)
                                    .AddParser("keyword", "none, select, start, reject, life, crystal")
                                    .GetId();
    Rml::PropertyId left = Rml::StyleSheetSpecification::RegisterProperty("x-tarq-ingame-left-onscreen", "271dp", true, false)
                               .AddParser("number_length_percent")
                               .GetId();
    EXPECT_GE(int(nav_sound), int(Rml::PropertyId::FirstCustomId));
    EXPECT_NE(nav_sound, left);
    auto *doc = Load("ui/p.rml", R"(<rml><body><ul id="u" style="x-tarq-sound-nav: reject"><li id="i">x</li></ul>
<li id="plain">y</li></body></rml>)");
    ASSERT_NE(doc, nullptr);
    /* Inherited from the list to its item; the default elsewhere. */
    EXPECT_EQ(doc->GetElementById("i")->GetProperty<int>("x-tarq-sound-nav"), 3);
    EXPECT_EQ(doc->GetElementById("plain")->GetProperty(nav_sound)->Get<int>(), 0);
    doc->GetElementById("i")->SetProperty("x-tarq-sound-nav", "crystal");
    EXPECT_EQ(doc->GetElementById("i")->GetProperty<int>("x-tarq-sound-nav"), 5);
    EXPECT_FALSE(doc->GetElementById("i")->SetProperty("x-tarq-sound-nav", "loud"));
    const Rml::Property *l = doc->GetProperty(left);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->unit, Rml::Unit::DP);
    EXPECT_FLOAT_EQ(l->Get<float>(), 271.f);
    EXPECT_EQ(l->ToString(), "271dp");

    /* nav-* keywords and "#id" strings. */
    Rml::Element *i = doc->GetElementById("i");
    ASSERT_TRUE(i->SetProperty("nav-left", "horizontal"));
    EXPECT_EQ(i->GetProperty<int>("nav-left"), int(Rml::Style::Nav::Horizontal));
    ASSERT_TRUE(i->SetProperty("nav-down", "#plain"));
    EXPECT_EQ(i->GetProperty("nav-down")->unit, Rml::Unit::STRING);
    EXPECT_EQ(i->GetProperty<Rml::String>("nav-down"), "#plain");
    i->RemoveProperty("nav-down");
    EXPECT_EQ(i->GetProperty("nav-down")->unit, Rml::Unit::KEYWORD);
    ASSERT_TRUE(i->SetProperty("display", "none"));
    EXPECT_FALSE(i->IsVisible());
    i->RemoveProperty("display");
    EXPECT_TRUE(i->GetProperty<int>("display") != int(Rml::Style::Display::None));
}

class RmlEventTest : public RmlTest {
protected:
    void SetUp() override
    {
        RmlTest::SetUp();
        doc = Load("ui/e.rml", R"(<rml><body id="doc"><div id="outer"><p id="inner">x</p><p id="other">y</p></div></body></rml>)");
        ASSERT_NE(doc, nullptr);
        outer = doc->GetElementById("outer");
        inner = doc->GetElementById("inner");
    }
    /* Listeners live as long as the fixture, past the documents they are added to. */
    RecordingListener &Listener(const std::string &name = "")
    {
        listeners.emplace_back(&log, name);
        return listeners.back();
    }
    std::vector<std::string> log;
    std::deque<RecordingListener> listeners;
    Rml::ElementDocument *doc = nullptr;
    Rml::Element *outer = nullptr;
    Rml::Element *inner = nullptr;
};

TEST_F(RmlEventTest, CaptureTargetAndBubbleInOrder)
{
    RecordingListener &capture = Listener("capture");
    RecordingListener &bubble = Listener("bubble");
    RecordingListener &target = Listener("target");
    doc->AddEventListener("click", &capture, true);
    outer->AddEventListener("click", &capture, true);
    inner->AddEventListener("click", &target);
    outer->AddEventListener("click", &bubble);
    doc->AddEventListener("click", &bubble);
    inner->Click();
    EXPECT_EQ(log, (std::vector<std::string>{"capture:click:doc", "capture:click:outer", "target:click:inner",
                                             "bubble:click:outer", "bubble:click:doc"}));

    /* Events that do not bubble reach only the target (after the capture phase). */
    log.clear();
    doc->AddEventListener(Rml::EventId::Show, &bubble);
    outer->AddEventListener(Rml::EventId::Show, &bubble);
    outer->AddEventListener(Rml::EventId::Show, &capture, true);
    inner->AddEventListener(Rml::EventId::Show, &target);
    inner->DispatchEvent(Rml::EventId::Show, Rml::Dictionary());
    EXPECT_EQ(log, (std::vector<std::string>{"capture:show:outer", "target:show:inner"}));
}

TEST_F(RmlEventTest, StopSemantics)
{
    RecordingListener &first = Listener("first");
    RecordingListener &second = Listener("second");
    RecordingListener &above = Listener("above");
    inner->AddEventListener("keydown", &first);
    inner->AddEventListener("keydown", &second);
    outer->AddEventListener("keydown", &above);

    first.on_event = [](Rml::Event &e) { e.StopPropagation(); };
    EXPECT_FALSE(inner->DispatchEvent("keydown", Rml::Dictionary()));
    EXPECT_EQ(log, (std::vector<std::string>{"first:keydown:inner", "second:keydown:inner"}));

    log.clear();
    first.on_event = [](Rml::Event &e) { e.StopImmediatePropagation(); };
    inner->DispatchEvent("keydown", Rml::Dictionary());
    EXPECT_EQ(log, (std::vector<std::string>{"first:keydown:inner"}));

    /* animationend bubbles and cannot be stopped. */
    log.clear();
    inner->AddEventListener(Rml::EventId::Animationend, &first);
    outer->AddEventListener(Rml::EventId::Animationend, &above);
    EXPECT_TRUE(inner->DispatchEvent(Rml::EventId::Animationend, Rml::Dictionary()));
    EXPECT_EQ(log, (std::vector<std::string>{"first:animationend:inner", "above:animationend:outer"}));
}

TEST_F(RmlEventTest, ListenersChangedDuringDispatch)
{
    RecordingListener &a = Listener("a");
    RecordingListener &b = Listener("b");
    RecordingListener &late = Listener("late");
    inner->AddEventListener("click", &a);
    inner->AddEventListener("click", &b);
    a.on_event = [&](Rml::Event &) {
        inner->RemoveEventListener("click", &b);
        inner->AddEventListener("click", &late);
        inner->RemoveEventListener("click", &a);
    };
    inner->Click();
    EXPECT_EQ(log, (std::vector<std::string>{"a:click:inner"}));
    log.clear();
    inner->Click();
    EXPECT_EQ(log, (std::vector<std::string>{"late:click:inner"}));

    /* The same listener twice runs twice; removing takes one entry. */
    log.clear();
    outer->AddEventListener("click", &b);
    outer->AddEventListener("click", &b);
    outer->Click();
    EXPECT_EQ(log.size(), 2u);
    outer->RemoveEventListener("click", &b);
    log.clear();
    outer->Click();
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(RmlEventTest, ListenersHearAttachAndDetach)
{
    struct Counting : Rml::EventListener {
        int attached = 0, detached = 0;
        void ProcessEvent(Rml::Event &) override {}
        void OnAttach(Rml::Element *) override { attached++; }
        void OnDetach(Rml::Element *) override { detached++; }
    } l;
    inner->AddEventListener("click", &l);
    outer->AddEventListener("blur", &l);
    EXPECT_EQ(l.attached, 2);
    inner->RemoveEventListener("click", &l);
    EXPECT_EQ(l.detached, 1);
    /* Freeing the element detaches what it still holds. */
    doc->RemoveChild(outer);
    EXPECT_EQ(l.detached, 2);
}

TEST_F(RmlEventTest, FocusAndBlurArriveInOrder)
{
    RecordingListener &l = Listener("");
    Rml::Element *other = doc->GetElementById("other");
    for (Rml::Element *e : {static_cast<Rml::Element *>(doc), outer, inner, other}) {
        e->AddEventListener("focus", &l);
        e->AddEventListener("blur", &l);
    }
    ASSERT_TRUE(inner->Focus());
    EXPECT_EQ(log, (std::vector<std::string>{"focus:inner", "focus:outer", "focus:doc"}));
    EXPECT_EQ(context->GetFocusElement(), inner);
    EXPECT_EQ(doc->GetFocusLeafNode(), inner);
    EXPECT_TRUE(inner->IsPseudoClassSet("focus"));
    EXPECT_TRUE(outer->IsPseudoClassSet("focus"));
    EXPECT_FALSE(inner->IsPseudoClassSet("focus-visible"));

    log.clear();
    ASSERT_TRUE(other->Focus(true));
    EXPECT_EQ(log, (std::vector<std::string>{"blur:inner", "focus:other"}));
    EXPECT_FALSE(inner->IsPseudoClassSet("focus"));
    EXPECT_TRUE(other->IsPseudoClassSet("focus-visible"));

    /* Focus does not need visibility; focus: none refuses. */
    other->SetProperty("visibility", "hidden");
    EXPECT_TRUE(inner->Focus());
    inner->SetProperty("focus", "none");
    EXPECT_FALSE(inner->Focus());
    Rml::ElementPtr detached = doc->CreateElement("p");
    EXPECT_FALSE(detached->Focus());
}

TEST_F(RmlEventTest, ShowFocusesTheAutofocusElementAndHideBlurs)
{
    auto *menu = Load("ui/m.rml", R"(<rml><body id="menu"><p id="a">a</p><p id="b" autofocus>b</p></body></rml>)");
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->IsVisible());
    RecordingListener &l = Listener("");
    Rml::Element *b = menu->GetElementById("b");
    b->AddEventListener("focus", &l);
    b->AddEventListener("blur", &l);
    menu->AddEventListener("show", &l);
    menu->Show();
    EXPECT_TRUE(menu->IsVisible());
    EXPECT_TRUE(b->IsVisible(true));
    EXPECT_EQ(context->GetFocusElement(), b);
    EXPECT_EQ(log, (std::vector<std::string>{"focus:b", "show:menu"}));
    log.clear();
    menu->Hide();
    EXPECT_FALSE(menu->IsVisible());
    EXPECT_FALSE(b->IsVisible(true));
    EXPECT_FALSE(b->IsVisible()); /* visibility is inherited */
    EXPECT_EQ(log, (std::vector<std::string>{"blur:b"}));
    EXPECT_NE(context->GetFocusElement(), b);

    /* Without autofocus the document itself takes focus. */
    doc->Show();
    EXPECT_EQ(context->GetFocusElement(), doc);
}

TEST_F(RmlEventTest, CloseAndReleaseWhileAnEventIsInFlight)
{
    doc->Show();
    inner->Focus();
    RecordingListener &first = Listener("first");
    RecordingListener &second = Listener("second");
    inner->AddEventListener("keydown", &first);
    inner->AddEventListener("keydown", &second);
    outer->AddEventListener("keydown", &second);
    Rml::ElementDocument *replacement = nullptr;
    first.on_event = [&](Rml::Event &) {
        /* A reload from inside a key callback: close, load again, release at once. */
        doc->Close();
        EXPECT_FALSE(doc->IsVisible());
        replacement = Load("ui/e.rml", "");
        context->ReleaseUnloadedDocuments();
        inner->SetClass("still-alive", true);
    };
    context->ProcessKeyDown(Rml::Input::KI_DOWN, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"first:keydown:inner", "second:keydown:inner", "second:keydown:outer"}));
    ASSERT_NE(replacement, nullptr);
    EXPECT_EQ(context->GetNumDocuments(), 1);
    EXPECT_EQ(context->GetDocument(0), replacement);
    context->Update();
    EXPECT_EQ(context->GetNumDocuments(), 1);
}

TEST_F(RmlEventTest, KeyAndMouseParameters)
{
    inner->Focus();
    RecordingListener &l = Listener("");
    Rml::Dictionary seen;
    l.on_event = [&seen](Rml::Event &e) { seen = e.GetParameters(); };
    inner->AddEventListener("keyup", &l);
    inner->AddEventListener("mousescroll", &l);
    inner->AddEventListener("textinput", &l);
    context->ProcessKeyUp(Rml::Input::KI_ESCAPE, Rml::Input::KM_SHIFT | Rml::Input::KM_NUMLOCK);
    EXPECT_EQ(seen["key_identifier"].Get<int>(), 81);
    EXPECT_EQ(seen["shift_key"].Get<int>(), 1);
    EXPECT_EQ(seen["ctrl_key"].Get<int>(), 0);
    EXPECT_EQ(seen["num_lock_key"].Get<int>(), 1);
    context->ProcessMouseWheel(-1.f, 0);
    EXPECT_FLOAT_EQ(seen["wheel_delta_y"].Get<float>(), -1.f);
    EXPECT_FLOAT_EQ(seen["wheel_delta_x"].Get<float>(), 0.f);
    context->ProcessTextInput("\n");
    EXPECT_EQ(seen["text"].Get<Rml::String>(), "\n");
}

class RmlNavigationTest : public RmlTest {
protected:
    void SetUp() override
    {
        RmlTest::SetUp();
        doc = Load("ui/n.rml", R"(<rml><body>
<ul class="menuitems">
  <li id="one" autofocus style="tab-index: auto; nav-up: #three; nav-down: #two;">One</li>
  <li id="two" style="tab-index: auto; nav-up: #one; nav-down: #three;">Two</li>
  <li id="three" style="nav-up: #two; nav-down: #one;">Three</li>
</ul></body></rml>)");
        ASSERT_NE(doc, nullptr);
        doc->Show();
        for (const char *id : {"one", "two", "three"}) {
            doc->GetElementById(id)->AddEventListener("focus", &listener);
            doc->GetElementById(id)->AddEventListener("blur", &listener);
            doc->GetElementById(id)->AddEventListener("click", &listener);
        }
    }
    RecordingListener &Listener(const std::string &name = "")
    {
        listeners.emplace_back(&log, name);
        return listeners.back();
    }
    std::vector<std::string> log;
    RecordingListener listener{&log};
    std::deque<RecordingListener> listeners;
    Rml::ElementDocument *doc = nullptr;
};

TEST_F(RmlNavigationTest, DownWalksTheRingAndWraps)
{
    EXPECT_EQ(context->GetFocusElement()->GetId(), "one");
    context->ProcessKeyDown(Rml::Input::KI_DOWN, 0);
    context->ProcessKeyDown(Rml::Input::KI_DOWN, 0);
    EXPECT_EQ(context->GetFocusElement()->GetId(), "three");
    context->ProcessKeyDown(Rml::Input::KI_DOWN, 0);
    EXPECT_EQ(context->GetFocusElement()->GetId(), "one");
    EXPECT_EQ(log, (std::vector<std::string>{"blur:one", "focus:two", "blur:two", "focus:three", "blur:three",
                                             "focus:one"}));
    EXPECT_TRUE(doc->GetElementById("one")->IsPseudoClassSet("focus-visible"));
    context->ProcessKeyDown(Rml::Input::KI_UP, 0);
    EXPECT_EQ(context->GetFocusElement()->GetId(), "three");
}

TEST_F(RmlNavigationTest, EnterClicksOnlyTabIndexAutoItems)
{
    context->ProcessKeyDown(Rml::Input::KI_RETURN, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"click:one"}));
    log.clear();
    doc->GetElementById("three")->Focus();
    log.clear();
    context->ProcessKeyDown(Rml::Input::KI_RETURN, 0);
    EXPECT_TRUE(log.empty());
}

TEST_F(RmlNavigationTest, StoppingTheKeyStopsNavigation)
{
    RecordingListener &stopper = Listener("stop");
    stopper.on_event = [](Rml::Event &e) { e.StopPropagation(); };
    doc->GetElementById("one")->AddEventListener("keydown", &stopper);
    log.clear();
    context->ProcessKeyDown(Rml::Input::KI_DOWN, 0);
    EXPECT_EQ(context->GetFocusElement()->GetId(), "one");
    EXPECT_EQ(log, (std::vector<std::string>{"stop:keydown:one"}));
    /* A capture listener on the list stops it before the item sees it. */
    doc->GetElementById("one")->RemoveEventListener("keydown", &stopper);
    doc->GetElementById("one")->GetParentNode()->AddEventListener("keydown", &stopper, true);
    context->ProcessKeyDown(Rml::Input::KI_RETURN, 0);
    EXPECT_EQ(log.back(), "stop:keydown:ul");
}

TEST_F(RmlNavigationTest, TabFollowsDocumentOrderOverTabIndexAuto)
{
    context->ProcessKeyDown(Rml::Input::KI_TAB, 0);
    EXPECT_EQ(context->GetFocusElement()->GetId(), "two");
    context->ProcessKeyDown(Rml::Input::KI_TAB, 0);
    EXPECT_EQ(context->GetFocusElement()->GetId(), "one"); /* three is not tab-index:auto */
    context->ProcessKeyDown(Rml::Input::KI_TAB, Rml::Input::KM_SHIFT);
    EXPECT_EQ(context->GetFocusElement()->GetId(), "two");
}

TEST_F(RmlNavigationTest, MissingTargetsLogAndStay)
{
    doc->GetElementById("one")->SetProperty("nav-down", "#nowhere");
    context->ProcessKeyDown(Rml::Input::KI_DOWN, 0);
    EXPECT_EQ(context->GetFocusElement()->GetId(), "one");
    EXPECT_TRUE(system.Logged("#nowhere"));
}

/* Mouse input with boxes placed by hand (layout proper comes with the style module). */
TEST_F(RmlEventTest, MouseHoverClickAndCursor)
{
    doc->Show();
    Rml::Element *other = doc->GetElementById("other");
    Rml::Box box(Rml::Vector2f(100, 50));
    Rml::ElementInternal::SetBox(outer, Rml::Box(Rml::Vector2f(400, 400)), Rml::Vector2f(0, 0), Rml::Vector2f(400, 400));
    Rml::ElementInternal::SetBox(inner, box, Rml::Vector2f(10, 10), Rml::Vector2f(0, 0));
    Rml::ElementInternal::SetBox(other, box, Rml::Vector2f(10, 100), Rml::Vector2f(0, 0));
    inner->SetProperty("cursor", "pointer");
    doc->UpdateStyle();

    RecordingListener &l = Listener();
    for (Rml::Element *e : {inner, other})
        for (const char *ev : {"mouseover", "mouseout", "mousedown", "mouseup", "click", "focus"})
            e->AddEventListener(ev, &l);
    Rml::Dictionary seen;
    l.on_event = [&seen](Rml::Event &e) {
        if (e == Rml::EventId::Mousedown)
            seen = e.GetParameters();
    };

    context->ProcessMouseMove(20, 20, 0);
    EXPECT_EQ(context->GetHoverElement(), inner);
    EXPECT_TRUE(inner->IsPseudoClassSet("hover"));
    EXPECT_TRUE(outer->IsPseudoClassSet("hover"));
    ASSERT_FALSE(system.cursors.empty());
    EXPECT_EQ(system.cursors.back(), "pointer");
    context->ProcessMouseButtonDown(0, 0);
    EXPECT_EQ(seen["mouse_x"].Get<int>(), 20);
    EXPECT_EQ(seen["button"].Get<int>(), 0);
    context->ProcessMouseButtonUp(0, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"mouseover:inner", "mousedown:inner", "focus:inner", "mouseup:inner",
                                             "click:inner"}));
    EXPECT_EQ(context->GetFocusElement(), inner);

    /* Pressed on one element, released on another: no click. */
    log.clear();
    context->ProcessMouseButtonDown(0, 0);
    context->ProcessMouseMove(20, 120, 0);
    context->ProcessMouseButtonUp(0, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"mousedown:inner", "mouseout:inner", "mouseover:other", "mouseup:other"}));
    EXPECT_FALSE(inner->IsPseudoClassSet("hover"));
    EXPECT_EQ(system.cursors.back(), "");

    log.clear();
    context->ProcessMouseLeave();
    EXPECT_EQ(context->GetHoverElement(), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"mouseout:other"}));
}

TEST_F(RmlDomTest, InlineStyleAndShorthands)
{
    auto *doc = Load("ui/s.rml", R"(<rml><body><p id="p" style="margin: 1px 2px; nav: #a #b #c #d; colour: red; width: 10px">x</p></body></rml>)");
    ASSERT_NE(doc, nullptr);
    Rml::Element *p = doc->GetElementById("p");
    EXPECT_TRUE(system.Logged("colour: red")); /* unknown property: skipped with a message */
    EXPECT_FLOAT_EQ(p->GetLocalProperty("margin-left")->Get<float>(), 2.f);
    EXPECT_FLOAT_EQ(p->GetLocalProperty("margin-bottom")->Get<float>(), 1.f);
    EXPECT_EQ(p->GetProperty<Rml::String>("nav-left"), "#d");
    EXPECT_NE(p->GetLocalProperty("width"), nullptr);
    p->RemoveProperty("margin");
    EXPECT_EQ(p->GetLocalProperty("margin-left"), nullptr);
    EXPECT_EQ(p->GetLocalProperty("margin-top"), nullptr);
    /* A new style attribute replaces the local properties. */
    p->SetAttribute("style", "height: 5px;");
    EXPECT_EQ(p->GetLocalProperty("width"), nullptr);
    EXPECT_NE(p->GetLocalProperty("height"), nullptr);
    EXPECT_FALSE(p->SetProperty("width", "wide"));
    EXPECT_FALSE(p->SetProperty("no-such-property", "1"));
    /* border: a width and a colour for every side; inset: the four offsets as margin's. */
    ASSERT_TRUE(p->SetProperty("border", "3px #ff0000"));
    ASSERT_TRUE(p->SetProperty("inset", "1px 2px 3px"));
    for (const char *side : {"top", "right", "bottom", "left"}) {
        EXPECT_FLOAT_EQ(p->GetLocalProperty(std::string("border-") + side + "-width")->Get<float>(), 3.f) << side;
        EXPECT_EQ(p->GetLocalProperty(std::string("border-") + side + "-color")->Get<Rml::Colourb>(),
                  Rml::Colourb(255, 0, 0))
            << side;
    }
    EXPECT_FLOAT_EQ(p->GetLocalProperty("top")->Get<float>(), 1.f);
    EXPECT_FLOAT_EQ(p->GetLocalProperty("left")->Get<float>(), 2.f);
    EXPECT_FLOAT_EQ(p->GetLocalProperty("bottom")->Get<float>(), 3.f);
    EXPECT_FALSE(p->SetProperty("border", "3px wide"));
    p->RemoveProperty("border");
    EXPECT_EQ(p->GetLocalProperty("border-left-color"), nullptr);
    /* A navigation target is "#" and an id: a bare name is refused with a warning, and
     * the element keeps the target it had. */
    ASSERT_TRUE(p->SetProperty("nav-up", "#a1"));
    EXPECT_FALSE(p->SetProperty("nav-up", "a1"));
    EXPECT_TRUE(system.Logged("nav-up: a1"));
    EXPECT_EQ(p->GetProperty<Rml::String>("nav-up"), "#a1");
    EXPECT_FALSE(p->SetProperty("nav-down", "# a1"));
}

/* Spatial navigation with nav: auto, on a 2 x 2 grid of buttons in the middle of the
 * context and one that sticks out past its left edge, first in the document: from the
 * document itself (the first key picks the first button in document order that lies
 * ahead of the edge it comes from) and between the buttons. */
TEST_F(RmlEventTest, SpatialNavigationFromTheDocumentAndBetweenElements)
{
    auto *grid = Load("ui/grid.rml", R"(<rml><head><style>
body { nav: auto; }
.b { display: block; position: absolute; width: 100px; height: 50px; tab-index: auto; nav: auto; }
</style></head><body>
<div class="b" id="z" style="left: -150px; top: 440px;"/>
<div class="b" id="a" style="left: 800px; top: 440px;"/><div class="b" id="b" style="left: 1000px; top: 440px;"/>
<div class="b" id="c" style="left: 800px; top: 600px;"/><div class="b" id="d" style="left: 1000px; top: 600px;"/>
</body></rml>)");
    ASSERT_NE(grid, nullptr);
    grid->Show();
    context->Update();
    const struct {
        const char *from; /* empty: the document */
        Rml::Input::KeyIdentifier key;
        const char *to;
    } cases[] = {
        {"", Rml::Input::KI_RIGHT, "a"}, {"", Rml::Input::KI_DOWN, "z"}, {"", Rml::Input::KI_LEFT, "z"},
        {"", Rml::Input::KI_UP, "z"},    {"a", Rml::Input::KI_RIGHT, "b"}, {"a", Rml::Input::KI_DOWN, "c"},
        {"d", Rml::Input::KI_LEFT, "c"}, {"d", Rml::Input::KI_UP, "b"},    {"b", Rml::Input::KI_RIGHT, "b"},
    };
    for (const auto &c : cases) {
        if (*c.from)
            ASSERT_TRUE(grid->GetElementById(c.from)->Focus());
        else
            ASSERT_TRUE(grid->Focus());
        context->ProcessKeyDown(c.key, 0);
        ASSERT_NE(context->GetFocusElement(), nullptr);
        EXPECT_EQ(context->GetFocusElement()->GetId(), c.to) << "from '" << c.from << "' key " << int(c.key);
    }
    /* nav: vertical on the document lets only up and down move from it. */
    grid->SetProperty("nav", "vertical");
    ASSERT_TRUE(grid->Focus());
    context->ProcessKeyDown(Rml::Input::KI_RIGHT, 0);
    EXPECT_EQ(context->GetFocusElement(), grid);
    context->ProcessKeyDown(Rml::Input::KI_DOWN, 0);
    EXPECT_EQ(context->GetFocusElement()->GetId(), "z");
}
