/*
 * test_data_views.cpp -- data models driving documents: data-for items, data-if and
 * data-visible, class / attribute / style views, translated "{{ }}" text, data-event
 * callbacks with their arguments, binding on attach, nested model roots, bad
 * expressions, and removing a model while its document lives.
 */
#include "tests/platform/rml/support/rml_test_support.h"

#include <gtest/gtest.h>

#include <random>

using namespace RmlTest;

namespace {

struct VolumeItem {
    Rml::String id;
    Rml::String label;
    int level = 0;
    std::vector<int> volume;
};

/* The "data" shorthand: its handle becomes a "{{handle}}" text while it is not yet attached. */
class DataElement : public Rml::Element {
public:
    using Rml::Element::Element;

protected:
    void OnAttributeChange(const Rml::ElementAttributes &changed) override
    {
        Rml::Element::OnAttributeChange(changed);
        auto it = changed.find("handle");
        if (it != changed.end() && !it->second.Get<Rml::String>().empty())
            SetInnerRML("{{" + it->second.Get<Rml::String>() + "}}");
    }
};

class RmlDataViewTest : public RmlTest {
protected:
    /* The text of an element's children, concatenated. */
    static std::string Text(Rml::Element *e)
    {
        std::string out;
        if (!e)
            return "<null>";
        if (auto *t = dynamic_cast<Rml::ElementText *>(e))
            return t->GetText();
        for (int i = 0; i < e->GetNumChildren(); i++)
            out += Text(e->GetChild(i));
        return out;
    }
    /* The displayed "li" children of a list: their ids, or their text when they have none. */
    static std::vector<std::string> Items(Rml::Element *list)
    {
        std::vector<std::string> out;
        for (int i = 0; list && i < list->GetNumChildren(); i++) {
            Rml::Element *c = list->GetChild(i);
            if (c->GetTagName() == "li" && c->GetComputedValues().display != Rml::Style::Display::None)
                out.push_back(c->GetId().empty() ? Text(c) : c->GetId());
        }
        return out;
    }
};

TEST_F(RmlDataViewTest, ListOfStructsFollowsDirtyMarksAtUpdate)
{
    system.translations["#CDMusic"] = "Music";
    system.translations["#CDSound"] = "Sound";
    system.translations["#CDVoice"] = "Voice";

    std::vector<VolumeItem> items{{"music-volume", "#CDMusic", 3, {}}, {"sound-volume", "#CDSound", 16, {}}};
    int selected = 0;
    int getter_calls = 0;
    int live_value = 10;
    Rml::DataModelConstructor c = context->CreateDataModel("audio-options");
    ASSERT_TRUE(c);
    ASSERT_TRUE(c.RegisterArray<std::vector<int>>());
    if (auto s = c.RegisterStruct<VolumeItem>()) {
        s.RegisterMember("id", &VolumeItem::id);
        s.RegisterMember("label", &VolumeItem::label);
        s.RegisterMember("level", &VolumeItem::level);
        s.RegisterMember("volume", &VolumeItem::volume);
    }
    ASSERT_TRUE(c.RegisterArray<std::vector<VolumeItem>>());
    ASSERT_TRUE(c.Bind("volume_settings", &items));
    ASSERT_TRUE(c.Bind("selected", &selected));
    ASSERT_TRUE(c.BindFunc("live", [&](Rml::Variant &v) {
        getter_calls++;
        v = live_value;
    }));
    Rml::DataModelHandle h = c.GetModelHandle();

    auto *doc = Load("ui/audio.rml", R"RML(<rml><body data-model="audio-options">
<ul id="list" class="menuitems">
  <li data-for="it : volume_settings" data-attr-id="it.id" data-class-selected="it_index == selected"
      data-style-width="it.level * 10 + 'px'">{{it.label}} {{it.level}}/16</li>
  <li id="back">Back</li>
</ul>
<p id="live">{{live}}</p>
</body></rml>)RML");
    ASSERT_NE(doc, nullptr);
    Rml::Element *list = doc->GetElementById("list");

    /* Views do not run while the document loads, only at the next update. */
    EXPECT_EQ(Items(list), (std::vector<std::string>{"back"}));
    EXPECT_EQ(getter_calls, 0);
    context->Update();
    EXPECT_EQ(Items(list), (std::vector<std::string>{"music-volume", "sound-volume", "back"}));
    EXPECT_EQ(Text(doc->GetElementById("music-volume")), "Music 3/16");
    EXPECT_TRUE(doc->GetElementById("music-volume")->IsClassSet("selected"));
    EXPECT_FALSE(doc->GetElementById("sound-volume")->IsClassSet("selected"));
    EXPECT_FLOAT_EQ(doc->GetElementById("sound-volume")->GetProperty("width")->Get<float>(), 160.f);
    EXPECT_EQ(Text(doc->GetElementById("live")), "10");
    EXPECT_EQ(getter_calls, 1);

    /* push_back + DirtyVariable + Update gives one more item; the mark lasts until Update. */
    items.push_back({"voice-volume", "#CDVoice", 8, {}});
    h.DirtyVariable("volume_settings");
    EXPECT_TRUE(h.IsVariableDirty("volume_settings"));
    EXPECT_EQ(Items(list).size(), 3u);
    context->Update();
    EXPECT_FALSE(h.IsVariableDirty("volume_settings"));
    EXPECT_EQ(Items(list), (std::vector<std::string>{"music-volume", "sound-volume", "voice-volume", "back"}));
    EXPECT_EQ(Text(doc->GetElementById("voice-volume")), "Voice 8/16");

    /* Unmarked changes stay unseen; a getter runs again at each update that concerns it. */
    selected = 2;
    live_value = 11;
    context->Update();
    EXPECT_TRUE(doc->GetElementById("music-volume")->IsClassSet("selected"));
    EXPECT_EQ(Text(doc->GetElementById("live")), "10");
    EXPECT_EQ(getter_calls, 1);
    h.DirtyAllVariables();
    EXPECT_TRUE(h.IsVariableDirty("selected"));
    EXPECT_TRUE(h.IsVariableDirty("live"));
    context->Update();
    EXPECT_FALSE(h.IsVariableDirty("selected"));
    EXPECT_FALSE(doc->GetElementById("music-volume")->IsClassSet("selected"));
    EXPECT_TRUE(doc->GetElementById("voice-volume")->IsClassSet("selected"));
    EXPECT_EQ(Text(doc->GetElementById("live")), "11");
    EXPECT_EQ(getter_calls, 2);
    live_value = 12;
    h.DirtyVariable("live");
    context->Update();
    EXPECT_EQ(Text(doc->GetElementById("live")), "12");
    EXPECT_EQ(getter_calls, 3);

    /* Shrinking removes items from the end; :first-child / :last-child ignore the template. */
    items.erase(items.begin());
    h.DirtyVariable("volume_settings");
    context->Update();
    EXPECT_EQ(Items(list), (std::vector<std::string>{"sound-volume", "voice-volume", "back"}));
    EXPECT_EQ(Text(doc->GetElementById("sound-volume")), "Sound 16/16");
    items.clear();
    h.DirtyVariable("volume_settings");
    context->Update();
    EXPECT_EQ(Items(list), (std::vector<std::string>{"back"}));
}

TEST_F(RmlDataViewTest, DuplicateRegistrationInASecondModelStillBinds)
{
    std::vector<int> pips{1, 2, 3};
    Rml::DataModelConstructor audio = context->CreateDataModel("audio");
    ASSERT_TRUE(audio.RegisterArray<std::vector<int>>());
    ASSERT_TRUE(audio.Bind("pips", &pips));
    ASSERT_TRUE(audio.RegisterStruct<VolumeItem>());

    std::vector<int> rates{50, 60};
    Rml::DataModelConstructor display = context->CreateDataModel("display");
    system.log.clear();
    EXPECT_FALSE(display.RegisterArray<std::vector<int>>());
    EXPECT_FALSE(display.RegisterStruct<VolumeItem>());
    EXPECT_EQ(system.Messages(Rml::Log::LT_ERROR).size(), 2u);
    ASSERT_TRUE(display.Bind("refresh_rates", &rates));

    auto *doc = Load("ui/two.rml", R"RML(<rml><body>
<ul id="a" data-model="audio"><li data-for="p : pips">{{p}}</li></ul>
<ul id="d" data-model="display"><li data-for="rate, i : refresh_rates">{{i}}:{{rate}}Hz</li></ul>
</body></rml>)RML");
    ASSERT_NE(doc, nullptr);
    context->Update();
    EXPECT_EQ(Items(doc->GetElementById("a")), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(Items(doc->GetElementById("d")), (std::vector<std::string>{"0:50Hz", "1:60Hz"}));
}

TEST_F(RmlDataViewTest, IfVisibleAndEventsWithArguments)
{
    struct Row {
        Rml::String id;
    };
    std::vector<Row> rows{{"music"}, {"sound"}};
    int menu_state = 1;
    bool shown = true;
    std::vector<std::string> calls;
    bool stop = true;

    Rml::DataModelConstructor c = context->CreateDataModel("frontend");
    if (auto s = c.RegisterStruct<Row>())
        s.RegisterMember("id", &Row::id);
    c.RegisterArray<std::vector<Row>>();
    c.Bind("rows", &rows);
    c.Bind("menu_state", &menu_state);
    c.Bind("shown", &shown);
    c.BindEventCallback("update_volume", [&](Rml::DataModelHandle handle, Rml::Event &event,
                                             const Rml::VariantList &args) {
        ASSERT_TRUE(handle);
        ASSERT_EQ(args.size(), 1u);
        EXPECT_EQ(args[0].GetType(), Rml::Variant::STRING);
        calls.push_back("update_volume(" + args[0].Get<Rml::String>() + ") key " +
                        std::to_string(event.GetParameter<int>("key_identifier", 0)));
        if (stop)
            event.StopPropagation();
    });
    c.BindEventCallback("set_state", [&](Rml::DataModelHandle handle, Rml::Event &, const Rml::VariantList &args) {
        calls.push_back("set_state(" + std::to_string(args.at(0).Get<int>()) + "," +
                        std::to_string(args.at(1).Get<int>()) + ")");
        menu_state = args.at(0).Get<int>();
        handle.DirtyVariable("menu_state");
    });
    Rml::DataModelHandle h = c.GetModelHandle();

    auto *doc = Load("ui/frontend.rml", R"RML(<rml><body data-model="frontend">
<div id="main-menu" data-if="menu_state == 1">
  <ul class="menuitems">
    <li data-for="rows" data-attr-id="it.id + '-volume'" style="nav-down: #tail"
        data-event-keydown="update_volume(it.id)" data-event-keyup="set_state(1, ev.key_identifier)"
        data-event-click="set_state(2, 0); update_volume('x')">{{it.id}}</li>
    <li id="tail">tail</li>
  </ul>
</div>
<div id="options" data-if="menu_state == 2">options</div>
<p id="kept" style="display: inline-block" data-if="menu_state == 1">kept</p>
<div id="banner" data-visible="shown">banner</div>
</body></rml>)RML");
    ASSERT_NE(doc, nullptr);
    doc->Show();
    context->Update();
    Rml::Element *main_menu = doc->GetElementById("main-menu");
    Rml::Element *options = doc->GetElementById("options");
    EXPECT_TRUE(main_menu->IsVisible());
    EXPECT_FALSE(options->IsVisible());
    EXPECT_TRUE(doc->GetElementById("banner")->IsVisible());

    /* A keydown on an item calls back with the item's string and the key; stopping it
     * also stops the document's navigation. */
    Rml::Element *music = doc->GetElementById("music-volume");
    ASSERT_NE(music, nullptr);
    ASSERT_TRUE(music->Focus(true));
    EXPECT_FALSE(context->ProcessKeyDown(Rml::Input::KI_DOWN, 0));
    EXPECT_EQ(calls, (std::vector<std::string>{"update_volume(music) key 93"}));
    EXPECT_EQ(context->GetFocusElement(), music);
    stop = false;
    EXPECT_TRUE(context->ProcessKeyDown(Rml::Input::KI_DOWN, 0));
    EXPECT_EQ(context->GetFocusElement(), doc->GetElementById("tail"));

    /* An event parameter as an argument; several calls in one attribute; the state change
     * shows after the next update. */
    calls.clear();
    ASSERT_TRUE(music->Focus(true));
    context->ProcessKeyUp(Rml::Input::KI_UP, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"set_state(1,91)"}));
    calls.clear();
    doc->GetElementById("sound-volume")->Click();
    EXPECT_EQ(calls, (std::vector<std::string>{"set_state(2,0)", "update_volume(x) key 0"}));
    EXPECT_TRUE(h.IsVariableDirty("menu_state"));
    EXPECT_TRUE(main_menu->IsVisible());
    context->Update();
    EXPECT_FALSE(main_menu->IsVisible());
    EXPECT_FALSE(music->IsVisible(true));
    EXPECT_TRUE(options->IsVisible());
    /* Shown again, an element gets back the inline display it had. */
    Rml::Element *kept = doc->GetElementById("kept");
    EXPECT_EQ(kept->GetComputedValues().display, Rml::Style::Display::None);
    menu_state = 1;
    h.DirtyVariable("menu_state");
    context->Update();
    EXPECT_EQ(kept->GetComputedValues().display, Rml::Style::Display::InlineBlock);
    EXPECT_FALSE(options->IsVisible());
    shown = false;
    h.DirtyVariable("shown");
    context->Update();
    EXPECT_FALSE(doc->GetElementById("banner")->IsVisible());
    EXPECT_NE(doc->GetElementById("banner")->GetComputedValues().display, Rml::Style::Display::None);
}

TEST_F(RmlDataViewTest, ThreeDeepNestedForAndNestedModelRoots)
{
    std::vector<std::vector<std::vector<int>>> grid{{{1, 2}, {3}}, {{4, 5, 6}}};
    Rml::DataModelConstructor c = context->CreateDataModel("bonus");
    c.RegisterArray<std::vector<int>>();
    c.RegisterArray<std::vector<std::vector<int>>>();
    c.RegisterArray<std::vector<std::vector<std::vector<int>>>>();
    c.Bind("active_thumb_grid", &grid);
    Rml::String outer_title = "outer", inner_title = "inner";
    c.Bind("title", &outer_title);
    Rml::DataModelConstructor inner = context->CreateDataModel("music");
    inner.Bind("title", &inner_title);

    auto *doc = Load("ui/bonus.rml", R"RML(<rml><body data-model="bonus">
<div id="grid">
  <div data-for="page, p : active_thumb_grid" data-attr-id="'page-' + p">
    <div data-for="row, r : page" class="row">
      <span data-for="thumb, t : row" data-attr-id="'t' + p + r + t">{{thumb * 10}}@{{p}}{{r}}{{t}}/{{row.size}}</span>
    </div>
  </div>
</div>
<p id="outer">{{title}}</p>
<div data-model="music"><p id="inner">{{title}}</p><p id="cross">{{active_thumb_grid.size}}</p></div>
<div data-model="nosuch"><p id="unbound">{{title}}</p></div>
</body></rml>)RML");
    ASSERT_NE(doc, nullptr);
    context->Update();
    ASSERT_NE(doc->GetElementById("page-0"), nullptr);
    ASSERT_NE(doc->GetElementById("page-1"), nullptr);
    EXPECT_EQ(Text(doc->GetElementById("t000")), "10@000/2");
    EXPECT_EQ(Text(doc->GetElementById("t001")), "20@001/2");
    EXPECT_EQ(Text(doc->GetElementById("t010")), "30@010/1");
    EXPECT_EQ(Text(doc->GetElementById("t102")), "60@102/3");
    EXPECT_EQ(doc->GetElementById("t011"), nullptr);

    /* An inner model root stops the outer model; an unknown one binds nothing, logged. */
    EXPECT_EQ(Text(doc->GetElementById("outer")), "outer");
    EXPECT_EQ(Text(doc->GetElementById("inner")), "inner");
    EXPECT_EQ(Text(doc->GetElementById("cross")), "");
    EXPECT_TRUE(system.Logged("unknown variable 'active_thumb_grid'"));
    EXPECT_EQ(Text(doc->GetElementById("unbound")), "{{title}}");
    EXPECT_TRUE(system.Logged("'nosuch'"));

    /* A change deep inside rebuilds only what it must; the items follow. */
    grid[1][0].pop_back();
    grid[0].push_back({7});
    c.GetModelHandle().DirtyVariable("active_thumb_grid");
    context->Update();
    EXPECT_EQ(doc->GetElementById("t102"), nullptr);
    EXPECT_EQ(Text(doc->GetElementById("t101")), "50@101/2");
    EXPECT_EQ(Text(doc->GetElementById("t020")), "70@020/1");
}

/* In a context with no data model at all, a document naming one is told so as when other
 * models exist: the views under it stay unbound. */
TEST_F(RmlDataViewTest, AModelMissingFromAContextWithoutModelsIsLogged)
{
    for (bool other_model : {false, true}) {
        if (other_model)
            context->CreateDataModel("other");
        system.log.clear();
        auto *doc = Load("ui/m.rml", R"(<rml><body><div data-model="options"><p id="p">{{title}}</p></div></body></rml>)");
        ASSERT_NE(doc, nullptr);
        context->Update();
        EXPECT_TRUE(system.Logged("Data model 'options' named in ui/m.rml does not exist")) << other_model;
        EXPECT_EQ(Text(doc->GetElementById("p")), "{{title}}");
        doc->Close();
        context->Update();
    }
}

TEST_F(RmlDataViewTest, ViewsBindWhenAnElementAttaches)
{
    Rml::ElementInstancerGeneric<DataElement> data_instancer;
    Rml::Factory::RegisterElementInstancer("data", &data_instancer);
    system.translations["#Lives"] = "Lives";
    int player_lives = 2;
    Rml::String label = "#Lives";
    Rml::DataModelConstructor c = context->CreateDataModel("pickups");
    c.Bind("player_lives", &player_lives);
    c.Bind("label", &label);

    auto *doc = Load("ui/ingame.rml", R"RML(<rml><body data-model="pickups">
<div id="lives"><data handle="label"/> x <data handle="player_lives"/></div><div id="later"/>
</body></rml>)RML");
    ASSERT_NE(doc, nullptr);
    context->Update();
    /* The "data" element's inner RML was set before it was attached; the text translates. */
    EXPECT_EQ(Text(doc->GetElementById("lives")), "Lives x 2");

    /* Inner RML set on a live element binds at once, and follows dirty marks. */
    doc->GetElementById("later")->SetInnerRML("<span id=\"s\" data-class-many=\"player_lives > 2\">{{player_lives + 1}}</span>");
    context->Update();
    EXPECT_EQ(Text(doc->GetElementById("s")), "3");
    player_lives = 5;
    c.GetModelHandle().DirtyVariable("player_lives");
    context->Update();
    EXPECT_EQ(Text(doc->GetElementById("lives")), "Lives x 5");
    EXPECT_TRUE(doc->GetElementById("s")->IsClassSet("many"));

    /* An element taken out of the tree is no longer driven; put back, it binds again. */
    Rml::Element *later = doc->GetElementById("later");
    Rml::ElementPtr span = later->RemoveChild(doc->GetElementById("s"));
    player_lives = 6;
    c.GetModelHandle().DirtyVariable("player_lives");
    context->Update();
    EXPECT_EQ(Text(span.get()), "6");
    later->AppendChild(std::move(span));
    context->Update();
    EXPECT_EQ(Text(doc->GetElementById("s")), "7");

    doc->Close();
    context->ReleaseUnloadedDocuments();
}

TEST_F(RmlDataViewTest, BadExpressionsLogOnceAndShowNothing)
{
    std::vector<int> list{1, 2};
    int n = 1;
    Rml::DataModelConstructor c = context->CreateDataModel("m");
    c.RegisterArray<std::vector<int>>();
    c.Bind("list", &list);
    c.Bind("n", &n);
    c.BindEventCallback("ok", [](Rml::DataModelHandle, Rml::Event &, const Rml::VariantList &) {});

    auto *doc = Load("ui/bad.rml", R"RML(<rml><body data-model="m">
<p id="parse" data-if="n ==">x</p>
<p id="unknown" data-visible="missing">x</p>
<p id="past">{{list[n + 1]}}</p>
<p id="open"></p>
<p id="attr" title="keep" data-attr-title="list[9]">x</p>
<ul id="notalist"><li data-for="n">x</li><li data-for="a b : list">x</li></ul>
<p id="event" data-event-click="nosuch(1); ok(missing)">x</p>
<p id="fine">{{n}}</p>
</body></rml>)RML");
    ASSERT_NE(doc, nullptr);
    /* (The markup tokenizer reads on to the end after an unclosed "{{", so this text is made here.) */
    ASSERT_TRUE(Rml::Factory::InstanceElementText(doc->GetElementById("open"), "a {{n"));
    system.log.clear();
    for (int i = 0; i < 3; i++) {
        context->Update();
        c.GetModelHandle().DirtyAllVariables();
    }
    EXPECT_FALSE(doc->GetElementById("parse")->IsVisible());
    EXPECT_FALSE(doc->GetElementById("unknown")->IsVisible());
    EXPECT_EQ(Text(doc->GetElementById("past")), "");
    EXPECT_EQ(Text(doc->GetElementById("open")), "");
    EXPECT_FALSE(doc->GetElementById("attr")->HasAttribute("title"));
    EXPECT_EQ(Items(doc->GetElementById("notalist")).size(), 0u);
    EXPECT_EQ(Text(doc->GetElementById("fine")), "1");
    const auto warnings = system.Messages(Rml::Log::LT_WARNING);
    EXPECT_EQ(warnings.size(), 7u);
    EXPECT_TRUE(system.Logged("data-if=\"n ==\" in ui/bad.rml"));
    EXPECT_TRUE(system.Logged("index 2 is past the end of 'list'"));
    EXPECT_TRUE(system.Logged("'{{' without '}}'"));

    /* The event controller logs its faults once too, and runs nothing it cannot. */
    system.log.clear();
    doc->GetElementById("event")->Click();
    doc->GetElementById("event")->Click();
    EXPECT_EQ(system.Messages(Rml::Log::LT_WARNING).size(), 1u);
    EXPECT_TRUE(system.Logged("data-event-click=\"nosuch(1); ok(missing)\" in ui/bad.rml"));
    EXPECT_TRUE(system.Logged("no event callback 'nosuch'"));
}

TEST_F(RmlDataViewTest, RemovingAModelWhileItsDocumentLives)
{
    std::vector<int> pips{1, 2, 3};
    int state = 1;
    auto make_model = [&](std::vector<std::string> *calls) {
        Rml::DataModelConstructor c = context->CreateDataModel("audio-options");
        EXPECT_TRUE(c);
        c.RegisterArray<std::vector<int>>(); // refused, logged and harmless the second time
        c.Bind("pips", &pips);
        c.Bind("state", &state);
        c.BindEventCallback("leave", [this, calls](Rml::DataModelHandle h, Rml::Event &, const Rml::VariantList &) {
            calls->push_back("leave");
            // The model goes from inside its own callback; the handle stays usable meanwhile.
            EXPECT_TRUE(context->RemoveDataModel("audio-options"));
            h.DirtyVariable("state");
            context->Update();
        });
        c.BindEventCallback("after", [calls](Rml::DataModelHandle, Rml::Event &, const Rml::VariantList &) {
            calls->push_back("after");
        });
    };
    std::vector<std::string> calls;
    make_model(&calls);
    const std::string rml = R"RML(<rml><body data-model="audio-options">
<ul id="pips"><li data-for="pips" data-class-on="it <= state">{{it}}</li></ul>
<p id="p" data-event-click="leave(); after()">{{state}}</p>
</body></rml>)RML";
    auto *doc = Load("ui/audio.rml", rml);
    ASSERT_NE(doc, nullptr);
    context->Update();
    ASSERT_EQ(Items(doc->GetElementById("pips")).size(), 3u);

    doc->GetElementById("p")->Click();
    EXPECT_EQ(calls, (std::vector<std::string>{"leave"}));
    /* What the views showed stays; nothing drives the document any more. */
    state = 3;
    pips.push_back(4);
    context->Update();
    EXPECT_EQ(Items(doc->GetElementById("pips")).size(), 3u);
    EXPECT_EQ(Text(doc->GetElementById("p")), "1");
    doc->GetElementById("p")->Click();
    EXPECT_EQ(calls.size(), 1u);
    doc->Close();
    context->Update();

    /* A model of the same name can be made again, and a new document binds to it. */
    make_model(&calls);
    auto *again = Load("ui/audio.rml", "");
    ASSERT_NE(again, nullptr);
    context->Update();
    EXPECT_EQ(Items(again->GetElementById("pips")).size(), 4u);
    EXPECT_EQ(Text(again->GetElementById("p")), "3");

    /* Removing it while the document lives, and then closing and releasing it. */
    EXPECT_TRUE(context->RemoveDataModel("audio-options"));
    context->Update();
    again->Close();
    context->ReleaseUnloadedDocuments();
    context->Update();
}

} // namespace

namespace {

TEST_F(RmlDataViewTest, ReturnClicksTheFocusedItemAndItsCallbackRuns)
{
    std::vector<int> rows{0, 1, 2};
    std::vector<int> clicked;
    Rml::DataModelConstructor c = context->CreateDataModel("menu");
    c.RegisterArray<std::vector<int>>();
    c.Bind("rows", &rows);
    c.BindEventCallback("choose", [&](Rml::DataModelHandle, Rml::Event &, const Rml::VariantList &args) {
        clicked.push_back(args.at(0).Get<int>());
    });
    auto *doc = Load("ui/menu.rml", R"RML(<rml><head><style>li { tab-index: auto; }</style></head>
<body data-model="menu"><ul><li data-for="rows" data-attr-id="'row-' + it_index" data-event-click="choose(it * 10)">{{it}}</li></ul></body></rml>)RML");
    ASSERT_NE(doc, nullptr);
    doc->Show();
    context->Update();
    ASSERT_TRUE(doc->GetElementById("row-2")->Focus(true));
    context->ProcessKeyDown(Rml::Input::KI_RETURN, 0);
    EXPECT_EQ(clicked, (std::vector<int>{20}));
}

/* Documents are outside input: mutated bindings, with the model changing under them, log
 * and show nothing but never crash (the sanitizer build checks memory as well). */
TEST_F(RmlDataViewTest, MutatedBindingsNeverCrash)
{
    /* The bindings of the document, mutated; the markup around them stays whole. */
    const std::vector<std::string> bindings = {"row, r : grid", "'r' + r", "r == sel", "cell : row",
                                               "cell * 2 + 'px'", "pick(cell, r); drop()", "cell", "row.size",
                                               "sel > 0 && grid[sel].size", "!flag",
                                               " flag ? name | to_upper : 'x' + sel ", "name", "grid[0]", "it_index"};
    auto document = [](const std::vector<std::string> &b) {
        return "<rml><body data-model=\"m\"><ul><li data-for=\"" + b[0] + "\" data-attr-id=\"" + b[1] +
               "\" data-class-sel=\"" + b[2] + "\"><span data-for=\"" + b[3] + "\" data-style-width=\"" + b[4] +
               "\" data-event-click=\"" + b[5] + "\">{{" + b[6] + "}}/{{" + b[7] + "}}</span></li></ul><p data-if=\"" +
               b[8] + "\" data-visible=\"" + b[9] + "\">{{" + b[10] + "}}</p><data handle=\"" + b[11] +
               "\"/><div data-model=\"m\"><i data-for=\"" + b[12] + "\">{{" + b[13] + "}}</i></div></body></rml>";
    };
    const std::string alphabet = "{}()[]:;,.'+-*/%!<>=&|? itrowcelgsz0123456789";
    Rml::ElementInstancerGeneric<DataElement> data_instancer;
    Rml::Factory::RegisterElementInstancer("data", &data_instancer);
    std::mt19937 rng(28);
    int loaded = 0, clicks = 0;
    for (int round = 0; round < 300; round++) {
        std::vector<std::vector<int>> grid{{1, 2}, {3}, {}};
        int sel = int(rng() % 4);
        bool flag = rng() % 2;
        Rml::String name = "Tarq";
        Rml::DataModelConstructor c = context->CreateDataModel("m");
        ASSERT_TRUE(c);
        c.RegisterArray<std::vector<int>>();
        c.RegisterArray<std::vector<std::vector<int>>>();
        c.Bind("grid", &grid);
        c.Bind("sel", &sel);
        c.Bind("flag", &flag);
        c.Bind("name", &name);
        c.BindEventCallback("pick", [&](Rml::DataModelHandle h, Rml::Event &, const Rml::VariantList &) {
            grid.pop_back();
            h.DirtyVariable("grid");
            context->Update();
        });
        c.BindEventCallback("drop", [&](Rml::DataModelHandle, Rml::Event &, const Rml::VariantList &) {
            if (round % 3 == 0)
                context->RemoveDataModel("m");
        });

        std::vector<std::string> mutated = bindings;
        const int edits = 1 + int(rng() % 4);
        for (int e = 0; e < edits; e++) {
            std::string &text = mutated[rng() % mutated.size()];
            const size_t at = text.empty() ? 0 : rng() % text.size();
            switch (rng() % 3) {
            case 0: if (!text.empty()) text.erase(at, 1 + rng() % 4); break;
            case 1: text.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
            case 2: if (!text.empty()) text[at] = alphabet[rng() % alphabet.size()]; break;
            }
        }
        const std::string text = document(mutated);
        Rml::ElementDocument *doc = Load("ui/m.rml", text);
        loaded += doc != nullptr;
        for (int step = 0; doc && step < 4; step++) {
            context->Update();
            switch (step) {
            case 0: grid[0].push_back(7); grid.push_back({8, 9}); break;
            case 1: sel = int(rng() % 5); grid.erase(grid.begin()); break;
            case 2: {
                Rml::ElementList spans;
                doc->GetElementsByTagName(spans, "span");
                if (!spans.empty()) {
                    spans[rng() % spans.size()]->Click();
                    clicks++;
                }
                break;
            }
            default: grid.clear(); break;
            }
            /* (A callback may have removed the model.) */
            if (Rml::DataModelConstructor live = context->GetDataModel("m"))
                live.GetModelHandle().DirtyAllVariables();
        }
        context->RemoveDataModel("m");
        if (doc) {
            context->Update();
            doc->Close();
        }
        context->Update();
    }
    /* Most mutations leave a document that loads and has items to click. */
    EXPECT_GT(loaded, 200);
    EXPECT_GT(clicks, 100);
}

} // namespace
