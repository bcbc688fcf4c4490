/*
 * The screen framework on the UI library's fakes: UI actions and their consumes, the
 * interface sounds and the common bindings, focusing by id, menu rings, the screen
 * base's document handling and menu-item class cycle, sub-screens and state entries,
 * the prompt and data elements, and glyph preloading.
 */
#include <SDL.h>

#include <RmlUi/Core.h>
#include <RmlUi/Core/ElementDocument.h>
#include <RmlUi/Core/ElementText.h>
#include <RmlUi/Core/Factory.h>
#include <RmlUi/Core/StyleSheetSpecification.h>

#include "tests/platform/rml/support/rml_test_support.h"
#include "tests/ui/ui_fake_game.h"
#include "ui/uicommon.h"
#include "ui/uicontroller.h"
#include "ui/uielements.h"
#include "ui/uitemplatecontroller.h"

namespace {

class UiFramework : public RmlTest::RmlTest {
protected:
    void SetUp() override
    {
        RmlTest::RmlTest::SetUp();
        game = &FakeGame::Install();
        UIPadInputActive = 0;
        UI::TouchedFontFaces().clear();
        Rml::Factory::RegisterElementInstancer("actionbtn", &actionbtns);
        Rml::Factory::RegisterElementInstancer("data", &datas);
        /* The sound property as the UI root registers it. */
        Rml::PropertyDefinition &def =
            Rml::StyleSheetSpecification::RegisterProperty("x-tarq-sound-nav", "none", true, false);
        def.AddParser("keyword", "none, select, start, reject, life, crystal");
        g_soundNavPropertyId = def.GetId();
    }
    void TearDown() override
    {
        RmlTest::RmlTest::TearDown();
        UI_SetGameLink(nullptr);
        g_soundNavPropertyId = Rml::PropertyId::Invalid;
    }
    /* A menu of three items (the last one "reject") in a document at path. */
    void AddMenu(const std::string &path, const std::string &extra = "")
    {
        files.files[path] = "<rml><head><style>"
                            "div, ul, li { display: block; } li { tab-index: auto; x-tarq-sound-nav: select; }"
                            "</style></head><body>"
                            "<ul class='menuitems' id='menu'><li id='a'>A</li><li id='b'>B</li>"
                            "<li id='c' style='x-tarq-sound-nav: reject;'>C</li></ul>"
                            "<ul id='plain'><li id='p1'>P</li><li id='p2'>Q</li></ul>" +
                            extra + "</body></rml>";
    }
    FakeGame *game = nullptr;
    Rml::ElementInstancerGeneric<ActionBtnElement> actionbtns;
    Rml::ElementInstancerGeneric<DataElement> datas;
};

/* A screen whose document loads in its constructor, as the screens do. */
class TestScreen : public UIController {
public:
    TestScreen(Rml::Context *context, const std::string &path) : UIController(context, path, {}) { Reload(); }
    void OnReload() override
    {
        UIController::OnReload();
        reloads++;
    }
    int reloads = 0;
};

TEST_F(UiFramework, ActionKeysConsumesAndButtonConsume)
{
    const unsigned char keys[UI_ACTION_COUNT] = {91, 93, 90, 92, 72, 81, 69, 99, 16, 37, 35, 34, 30, 12, 15, 21, 22, 85};
    for (int a = 0; a < UI_ACTION_COUNT; a++) {
        EXPECT_EQ(UIActionKeyTable[a], keys[a]) << a;
        EXPECT_EQ(UI::IsDirectionAction(a), a <= UI_ACTION_RIGHT) << a;
    }
    /* The look and trigger actions and values outside the table consume nothing. */
    for (int a : {-1, 11, 12, 13, 14, 15, 16, 18, 99})
        UI::ConsumeAction(a);
    EXPECT_TRUE(game->consumed.empty());
    game->down[UI_ACTION_SELECT] = true;
    UI::ConsumeButtonActions();
    EXPECT_EQ(game->consumed, (std::vector<int>{4, 5, 6, 7, 8, 9, 10}));
    EXPECT_TRUE(UI::IsActionDown(UI_ACTION_SELECT)); /* tab next's consume leaves select */
    EXPECT_FALSE(UI::IsActionDown(-1));
    EXPECT_FALSE(UI::IsActionDown(UI_ACTION_COUNT));
}

TEST_F(UiFramework, InterfaceSoundsAndThePlaySoundEvent)
{
    const std::vector<std::pair<std::string, int>> table = {
        {"SELECT", 75}, {"START", 75}, {"BON_BEEP", 50}, {"SEEDRED", 50}, {"CRYS", 50}};
    for (int sound = -1; sound <= 7; sound++)
        UI::PlaySound(sound);
    EXPECT_EQ(game->sounds, table); /* 0 and values outside 1..5 play nothing */

    Rml::DataModelConstructor model = context->CreateDataModel("sounds");
    UI::BindCommon(model);
    Rml::ElementDocument *doc = LoadShown("sounds.rml", "", R"X(<div data-model="sounds">
        <div id="none" data-event-click="play_sound()"/>
        <div id="life" data-event-click="play_sound('life')"/>
        <div id="crystal" data-event-click="play_sound('crystal')"/>
        <div id="other" data-event-click="play_sound('jump')"/>
        <div id="number" data-event-click="play_sound(3)"/>
        <div id="flags">{{ is_desktop }} {{ is_console }} {{ platform }}</div></div>)X");
    ASSERT_NE(doc, nullptr);
    context->Update();
    game->sounds.clear();
    for (const char *id : {"none", "life", "crystal", "other", "number"})
        doc->GetElementById(id)->Click();
    EXPECT_EQ(game->sounds, (std::vector<std::pair<std::string, int>>{{"BON_BEEP", 50}, {"SEEDRED", 50}, {"CRYS", 50}}));
    EXPECT_EQ(doc->GetElementById("flags")->GetInnerRML(), "true false pc");
}

TEST_F(UiFramework, FocusElementByIdBelowARoot)
{
    Rml::ElementDocument *doc = LoadShown("focus.rml", "div { tab-index: auto; }",
                                          "<div id='root'><div id='inner'/></div><div id='none' style='focus: none;'/>");
    ASSERT_NE(doc, nullptr);
    Rml::Element *root = doc->GetElementById("root");
    EXPECT_FALSE(UI::FocusElement(nullptr, "inner", false));
    EXPECT_FALSE(UI::FocusElement(root, "missing", false));
    EXPECT_TRUE(UI::FocusElement(root, "inner", true));
    EXPECT_EQ(doc->GetFocusLeafNode(), doc->GetElementById("inner"));
    EXPECT_TRUE(UI::FocusElement(root, "", false));
    EXPECT_EQ(doc->GetFocusLeafNode(), root);
    EXPECT_FALSE(UI::FocusElement(doc, "none", false));
    EXPECT_EQ(doc->GetFocusLeafNode(), root);
}

TEST_F(UiFramework, MenuRingsSkipDisabledAndHiddenItems)
{
    struct Case {
        const char *items;
        std::vector<std::pair<std::string, std::string>> nav; /* id -> "up down" */
    } cases[] = {
        /* The middle item is disabled: the first and the third name each other both ways. */
        {"<li id='a'/><li id='b' class='buttondisabled'/><li id='c'/>",
         {{"a", "#c #c"}, {"b", "- -"}, {"c", "#a #a"}}},
        {"<li id='a'/><li id='b' style='display: none;'/><li id='c'/><li id='d'/>",
         {{"a", "#d #c"}, {"c", "#a #d"}, {"d", "#c #a"}, {"b", "- -"}}},
        /* One enabled item, a first item without an id, a horizontal list: untouched. */
        {"<li id='a'/><li id='b' class='buttondisabled'/>", {{"a", "- -"}}},
        {"<li/><li id='b'/><li id='c'/>", {{"b", "- -"}, {"c", "- -"}}},
        {"<li id='a' style='nav-left: horizontal;'/><li id='b'/>", {{"a", "- -"}, {"b", "- -"}}},
    };
    int n = 0;
    for (const Case &c : cases) {
        Rml::ElementDocument *doc = LoadShown("ring" + std::to_string(n++) + ".rml", "ul, li { display: block; }",
                                              std::string("<ul id='list'>") + c.items + "</ul>");
        ASSERT_NE(doc, nullptr);
        UI::SetupMenuNavigation(doc->GetElementById("list"));
        for (const auto &entry : c.nav) {
            Rml::Element *item = doc->GetElementById(entry.first);
            const Rml::Property *up = item->GetLocalProperty("nav-up");
            const Rml::Property *down = item->GetLocalProperty("nav-down");
            const std::string got = (up ? up->ToString() : "-") + " " + (down ? down->ToString() : "-");
            EXPECT_EQ(got, entry.second) << c.items << " item " << entry.first;
        }
        doc->Close();
    }
}

TEST_F(UiFramework, ShowingIsSilentThenMovingPlaysTheItemsSound)
{
    AddMenu("menu.rml");
    TestScreen screen(context, "menu.rml");
    ASSERT_NE(screen.GetDocument(), nullptr);
    EXPECT_FALSE(screen.IsVisible());
    screen.SetVisible(true);
    EXPECT_TRUE(screen.IsVisible());
    EXPECT_TRUE(screen.suppressNavSound);
    Rml::ElementDocument *doc = screen.GetDocument();
    doc->GetElementById("a")->Focus();
    EXPECT_TRUE(game->sounds.empty()); /* the first focus after showing is silent */
    EXPECT_FALSE(screen.suppressNavSound);
    /* Showing a shown screen does not arm the silence again. */
    screen.SetVisible(true);
    EXPECT_FALSE(screen.suppressNavSound);
    /* Down from the first item moves along the ring the base set up. */
    context->ProcessKeyDown(Rml::Input::KI_DOWN, 0);
    EXPECT_EQ(doc->GetFocusLeafNode()->GetId(), "b");

    context->ProcessKeyDown(Rml::Input::KI_DOWN, 0);
    context->ProcessKeyDown(Rml::Input::KI_DOWN, 0);
    EXPECT_EQ(doc->GetFocusLeafNode()->GetId(), "a");
    EXPECT_EQ(game->sounds, (std::vector<std::pair<std::string, int>>{{"SELECT", 75}, {"BON_BEEP", 50}, {"SELECT", 75}}));
    /* A list without the class gets no ring, no sound and no classes. */
    game->sounds.clear();
    Rml::Element *p1 = doc->GetElementById("p1");
    p1->SetProperty("tab-index", "auto");
    p1->Focus();
    EXPECT_TRUE(game->sounds.empty());
    EXPECT_EQ(p1->GetClassNames(), "");
    EXPECT_EQ(p1->GetLocalProperty("nav-down"), nullptr);
}

TEST_F(UiFramework, MenuItemClassCycle)
{
    AddMenu("menu.rml");
    TestScreen screen(context, "menu.rml");
    screen.SetVisible(true);
    Rml::ElementDocument *doc = screen.GetDocument();
    Rml::Element *a = doc->GetElementById("a");
    Rml::Element *b = doc->GetElementById("b");
    a->Focus();
    EXPECT_EQ(a->GetClassNames(), "selected");
    /* The highlight's transition ends while the item keeps focus: it idles. */
    a->DispatchEvent(Rml::EventId::Transitionend, Rml::Dictionary());
    EXPECT_EQ(a->GetClassNames(), "idle");
    a->DispatchEvent(Rml::EventId::Animationend, Rml::Dictionary());
    EXPECT_TRUE(a->IsClassSet("idle"));
    b->Focus();
    EXPECT_FALSE(a->IsClassSet("idle"));
    EXPECT_TRUE(a->IsClassSet("deselected"));
    EXPECT_TRUE(b->IsClassSet("selected"));
    /* Fading back ends: nothing is left on the item that lost focus. */
    a->DispatchEvent(Rml::EventId::Transitionend, Rml::Dictionary());
    EXPECT_EQ(a->GetClassNames(), "");
    /* An animation end on an item without focus takes "idle" away. */
    a->SetClass("idle", true);
    a->DispatchEvent(Rml::EventId::Animationend, Rml::Dictionary());
    EXPECT_FALSE(a->IsClassSet("idle"));
    /* With both names set, a transition end removes only "deselected". */
    a->SetClassNames("deselected selected");
    a->DispatchEvent(Rml::EventId::Transitionend, Rml::Dictionary());
    EXPECT_TRUE(a->IsClassSet("selected"));
    EXPECT_FALSE(a->IsClassSet("deselected"));
}

TEST_F(UiFramework, ReloadKeepsVisibilityAndSurvivesABrokenDocument)
{
    AddMenu("menu.rml");
    TestScreen screen(context, "menu.rml");
    EXPECT_EQ(screen.reloads, 1);
    screen.Reload();
    EXPECT_FALSE(screen.IsVisible());
    screen.SetVisible(true);
    Rml::ElementDocument *first = screen.GetDocument();
    screen.Reload();
    EXPECT_NE(screen.GetDocument(), first);
    EXPECT_TRUE(screen.IsVisible());
    EXPECT_TRUE(screen.suppressNavSound);
    /* The file no longer parses, then goes: the screen keeps what it shows, and says so. */
    Rml::ElementDocument *kept = screen.GetDocument();
    for (bool truncated : {true, false}) {
        system.log.clear();
        if (truncated)
            files.files["menu.rml"] = "<rml><body><ul class='menuitems'><li id='a'>A";
        else
            files.files.erase("menu.rml");
        screen.Reload();
        EXPECT_EQ(screen.GetDocument(), kept) << truncated;
        EXPECT_TRUE(screen.IsVisible()) << truncated;
        EXPECT_TRUE(system.Logged("could not load menu.rml")) << truncated;
    }
    context->Update();
    context->Render();
    /* A screen whose document never loaded is an empty screen. */
    TestScreen empty(context, "missing.rml");
    EXPECT_EQ(empty.GetDocument(), nullptr);
    EXPECT_EQ(empty.reloads, 0);
    empty.SetVisible(true);
    EXPECT_FALSE(empty.IsVisible());
}

TEST_F(UiFramework, SubScreenModelsAndInitialize)
{
    SDL_LogSetAllPriority(SDL_LOG_PRIORITY_CRITICAL); /* the expected errors stay out of the output */
    UI::MenuElement entry;
    EXPECT_EQ(entry.escapeAction, UI_ACTION_BACK);
    EXPECT_EQ(entry.element, nullptr);
    EXPECT_EQ(entry.subController, nullptr);
    EXPECT_TRUE(entry.elementId.empty() && entry.focusId.empty());
    entry.onEntry();
    entry.onEscape();
    int entered = 0;
    entry.onEntry = [&] { entered++; };
    UI::MenuElement copy = entry;
    copy.onEntry();
    EXPECT_EQ(entered, 1);

    {
        UITemplateController first(context, "audio-options");
        EXPECT_TRUE(bool(first.GetModelHandle()));
        {
            /* The name is taken: refused, and the refused one's end leaves the model alone. */
            UITemplateController second(context, "audio-options");
            EXPECT_FALSE(bool(second.GetModelHandle()));
        }
        EXPECT_TRUE(bool(context->GetDataModel("audio-options")));
        AddMenu("menu.rml");
        TestScreen screen(context, "menu.rml");
        EXPECT_FALSE(first.Initialize(nullptr, &entry));
        EXPECT_FALSE(first.Initialize(&screen, nullptr));
        EXPECT_EQ(first.GetOwner(), nullptr);
        entry.element = screen.GetDocument()->GetElementById("menu");
        EXPECT_TRUE(first.Initialize(&screen, &entry));
        EXPECT_EQ(first.GetOwner(), &screen);
        EXPECT_EQ(first.GetEntry(), &entry);
        EXPECT_TRUE(first.HandleEscape(UI_ACTION_BACK));
    }
    /* The model went with its maker: the name can be made again. */
    EXPECT_FALSE(bool(context->GetDataModel("audio-options")));
    UITemplateController again(context, "audio-options");
    EXPECT_TRUE(bool(again.GetModelHandle()));
    SDL_LogSetAllPriority(SDL_LOG_PRIORITY_INFO);
}

TEST_F(UiFramework, ActionPromptsFollowTheDeviceAndRefusePaths)
{
    AddMenu("prompts.rml", "<actionbtn id='jump' action='jump'/><actionbtn id='up' action='up'/>"
                           "<actionbtn id='ps' action='jump' platform='ps'/><actionbtn id='dirs' action='all_dirs' platform='ps'/>"
                           "<actionbtn id='none'/><actionbtn id='climb' action='../../secret'/>"
                           "<data id='lives' handle='player_lives'/><data id='bad' handle='x}}<b>'/><data id='empty' handle=''/>");
    Rml::ElementDocument *doc = context->LoadDocument("prompts.rml");
    ASSERT_NE(doc, nullptr);
    doc->Show();
    context->Update();
    auto source = [&](const char *id) {
        return static_cast<ActionBtnElement *>(doc->GetElementById(id))->GetImageSource();
    };
    struct Row {
        const char *id, *keyboard, *pad;
    } rows[] = {
        {"jump", "controller/pc/ui_prompt_pc_jump.tga", "controller/xbox/ui_prompt_xbox_jump.tga"},
        {"up", "controller/common/ui_prompt_common_up.tga", "controller/common/ui_prompt_common_up.tga"},
        {"ps", "controller/ps/ui_prompt_ps_jump.tga", "controller/ps/ui_prompt_ps_jump.tga"},
        {"dirs", "controller/common/ui_prompt_common_all_dirs.tga", "controller/common/ui_prompt_common_all_dirs.tga"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(source(r.id), r.keyboard) << r.id;
    UIPadInputActive = 1;
    context->Update();
    for (const Row &r : rows)
        EXPECT_EQ(source(r.id), r.pad) << r.id;
    UIPadInputActive = 0;

    EXPECT_EQ(doc->GetElementById("none")->GetInnerRML(), UI_ACTIONBTN_INVALID_RML);
    /* A name that would climb out of the prompt folder is refused like a missing one. */
    EXPECT_EQ(doc->GetElementById("climb")->GetInnerRML(), UI_ACTIONBTN_INVALID_RML);
    EXPECT_EQ(source("climb").find(".."), std::string::npos);
    EXPECT_TRUE(system.Logged("../../secret"));
    for (const std::string &loaded : render.loads)
        EXPECT_EQ(loaded.find(".."), std::string::npos) << loaded;
    /* Only "platform" in a change: the image loads again, the content says it is wrong. */
    Rml::Element *jump = doc->GetElementById("jump");
    jump->SetAttribute("platform", "ps");
    EXPECT_EQ(source("jump"), "controller/ps/ui_prompt_ps_jump.tga");
    EXPECT_EQ(jump->GetInnerRML(), UI_ACTIONBTN_INVALID_RML);

    EXPECT_EQ(doc->GetElementById("lives")->GetInnerRML(), "{{player_lives}}");
    EXPECT_EQ(doc->GetElementById("bad")->GetInnerRML(), "");
    EXPECT_EQ(doc->GetElementById("empty")->GetInnerRML(), "");
    EXPECT_TRUE(system.Logged("x}}<b>"));
}

TEST_F(UiFramework, GlyphPreloadCountsPreloadersOnceAndCommitsEachFaceOnce)
{
    GlyphPreloaderMap map;
    std::vector<std::string> asked;
    map["numbers"] = [&](Rml::FontFaceHandle) { asked.push_back("numbers"); return 10; };
    map["spacers"] = [&](Rml::FontFaceHandle) { asked.push_back("spacers"); return 7; };
    Rml::ElementDocument *doc =
        LoadShown("glyphs.rml", "p { font-family: tarq; font-size: 16px; }",
                  "<p id='a' glyph-preloaders='numbers unknown'>Lives</p><p id='b'>More</p><p id='c'>x</p>");
    ASSERT_NE(doc, nullptr);
    std::vector<uint64_t> touched;
    UI::PreloadGlyphs(doc, &map, &touched);
    EXPECT_EQ(asked, (std::vector<std::string>{"numbers"})); /* "unknown" is ignored */
    EXPECT_EQ(touched.size(), 1u);                           /* one face, listed once */
    UI::PreloadGlyphs(nullptr, &map, &touched);

    /* Commit updates every listed face once and empties the list; twice does nothing more. */
    UI::TouchedFontFaces() = touched;
    UI::CommitPreloadedGlyphs();
    EXPECT_TRUE(UI::TouchedFontFaces().empty());
    UI::CommitPreloadedGlyphs();

    system.translations["#Lives"] = "Vies";
    EXPECT_EQ(UI::PreloadTranslatedGlyphs(Rml::FontFaceHandle(touched[0]), {"#Lives", "abc"}), 4 + 3);
    EXPECT_EQ(UI::PreloadTranslatedGlyphs(Rml::FontFaceHandle(touched[0]), {}), 0);
}

} // namespace
