/*
 * The bonus-content browser on its real document, in a game folder of its own whose
 * bonus folders each test fills: the data model's range rules, the catalogue's tree
 * walked from every row and back, the "set_state" event, the top menu and submenu focus
 * memory and paging, the counts of an empty or partly filled bonus folder, and the menu
 * items' listeners staying single however often a submenu is entered.
 */
#include <SDL.h>

#include <RmlUi/Core.h>
#include <RmlUi/Core/ElementDocument.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "tests/support/test_support.h"
#include "tests/ui/screens/bonus_fixture.h"
#include "tests/ui/ui_fake_game.h"
#include "ui/screens/bonuscontentcontroller.h"
#include "ui/screens/bonuslink.h"
#include "ui/tarqui.h"
#include "ui/tarquiroot.h"

namespace fs = std::filesystem;

namespace {

/* What the browser asked of the game. */
struct FakeBonusGame {
    std::vector<int> states;
    std::vector<int> music;
    std::vector<std::vector<std::string>> films;
    std::string filmFolder;
    static FakeBonusGame &Get()
    {
        static FakeBonusGame game;
        return game;
    }
};

class BonusContentTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        const std::string real = TestGameDir() + "/remaster/ui";
        if (!fs::exists(real + "/bonus_content.rml"))
            GTEST_SKIP() << "the game folder is not built";
        /* The real UI folder without its bonus folder, which each test makes itself. */
        LinkUiFolderWithoutBonus(real, path("remaster/ui"));
        game = &FakeGame::Install(path("remaster"));
        UIPadInputActive = 0;
        FakeBonusGame::Get() = FakeBonusGame();
        FakeBonusGame::Get().filmFolder = path("films");
        BonusGameLink link = {};
        link.setGameState = [](int s) { FakeBonusGame::Get().states.push_back(s); };
        link.stopMusic = [] { FakeBonusGame::Get().music.push_back(-1); };
        link.playMusic = [](int t) { FakeBonusGame::Get().music.push_back(t); };
        link.filmFolder = [] { return FakeBonusGame::Get().filmFolder; };
        link.startFilms = [](const std::vector<std::string> &names, int next) {
            FakeBonusGame::Get().films.push_back(names);
            FakeBonusGame::Get().states.push_back(next);
            return true;
        };
        BONUS_SetGameLink(&link);
        ui = std::make_unique<TarqUI>(nullptr);
        root = ui->GetRoot();
    }
    void TearDown() override
    {
        ui.reset();
        BONUS_SetGameLink(nullptr);
        UI_SetGameLink(nullptr);
        TempDirTest::TearDown();
    }
    /* Builds the screens and shows the browser. */
    BonusContentUIController *Open()
    {
        root->CreateScreens();
        bc = dynamic_cast<BonusContentUIController *>(root->GetScreen(UI_SCREEN_BONUS_CONTENT));
        EXPECT_NE(bc, nullptr);
        root->SwitchScreen(UI_SCREEN_BONUS_CONTENT);
        Frame();
        return bc;
    }
    void Frame() { root->Render(1.f / 60.f); }
    /* An empty file in the bonus picture folder (the scan only asks whether it exists). */
    void Touch(const std::string &relative)
    {
        fs::create_directories(fs::path(path(relative)).parent_path());
        std::ofstream(path(relative)).put('\0');
    }
    /* A UI action pressed and released as the game's input would report it. */
    void Press(int action)
    {
        SDL_Event e = {};
        e.type = SDL_MOUSEMOTION;
        game->down[action] = true;
        ui->OnSDLEvent(e);
        game->down[action] = false;
        ui->OnSDLEvent(e);
        Frame();
    }
    Rml::Element *Focused() { return root->GetContext()->GetFocusElement(); }
    std::string FocusedId() { return Focused() ? Focused()->GetId() : std::string(); }
    int State() { return bc->GetModel()->GetState(); }
    std::vector<std::string> SoundNames()
    {
        std::vector<std::string> names;
        for (auto &s : game->sounds)
            names.push_back(s.first);
        return names;
    }

    FakeGame *game = nullptr;
    std::unique_ptr<TarqUI> ui;
    TarqUIRoot *root = nullptr;
    BonusContentUIController *bc = nullptr;
};

TEST_F(BonusContentTest, ModelRangeRulesAndDirtyMarks)
{
    BonusContentUIModel m(root->GetContext(), "bc_model_test");
    Rml::DataModelHandle h = m.GetModelHandle();
    ASSERT_TRUE(h);
    /* One empty entry until the first clear. */
    ASSERT_EQ(m.GetSubmenuCount(), 1u);
    EXPECT_EQ(m.GetSubmenu()[0].name, "");
    EXPECT_EQ(m.GetSubmenu()[0].item_count, 0u);
    m.ClearSubmenu();
    EXPECT_EQ(m.GetSubmenuCount(), 0u);

    std::vector<BCImageData> five(5);
    for (int i = 0; i < 5; i++)
        five[(size_t)i].path = "p" + std::to_string(i);
    m.SetCarousel(five);
    root->GetContext()->Update();
    m.SetActiveCarouselIndex(5);
    EXPECT_FALSE(h.IsVariableDirty("active_carousel_index"));
    EXPECT_EQ(m.GetActiveCarouselIndex(), 0u);
    m.SetActiveCarouselIndex(4);
    EXPECT_TRUE(h.IsVariableDirty("active_carousel_index"));
    EXPECT_EQ(m.GetActiveCarouselIndex(), 4u);
    /* A shorter list does not move the index; clearing a list sets it to 0, clearing an
     * empty list leaves it. */
    m.SetCarousel(std::vector<BCImageData>(five.begin(), five.begin() + 2));
    EXPECT_EQ(m.GetActiveCarouselIndex(), 4u);
    m.ClearCarousel();
    EXPECT_EQ(m.GetActiveCarouselIndex(), 0u);
    m.SetCarousel(five);
    m.SetActiveCarouselIndex(3);
    m.SetCarousel({});
    m.ClearCarousel();
    EXPECT_EQ(m.GetActiveCarouselIndex(), 3u);

    m.SetCarousel(five);
    BCImageData marked;
    marked.path = "x";
    for (int index : {-1, 5}) {
        m.SetCarouselItem(marked, index);
        EXPECT_EQ(m.GetCarouselItem(index).path, "") << index;
    }
    for (const BCImageData &item : m.GetCarousel())
        EXPECT_NE(item.path, "x");
    m.SetCarouselItem(marked, 4);
    EXPECT_EQ(m.GetCarouselItem(4).path, "x");

    /* The page only when it exists; row and column always. */
    m.SetThumbGrid(BCThumbGrid(2));
    m.SetActiveThumb(3, 1, 2);
    EXPECT_EQ(m.GetActiveThumbPage(), 0);
    EXPECT_EQ(m.GetActiveThumbRow(), 1);
    EXPECT_EQ(m.GetActiveThumbCol(), 2);

    root->GetContext()->Update();
    m.SetState(BC_STATE_OGS);
    EXPECT_TRUE(h.IsVariableDirty("is_music"));
    m.SetScreenType(BC_SCREEN_CAROUSEL_ZOOMED, BC_SCREEN_CAROUSEL);
    EXPECT_TRUE(h.IsVariableDirty("is_carousel"));
    EXPECT_TRUE(h.IsVariableDirty("is_zoomed"));
    EXPECT_EQ(m.GetReturnScreenType(), BC_SCREEN_CAROUSEL);
    for (int i = 0; i < 2; i++) {
        root->GetContext()->Update();
        m.SetTitle("same");
        EXPECT_TRUE(h.IsVariableDirty("title")) << i;
    }
}

/* The parent of every state, and which states no catalogue row reaches. */
const std::map<int, int> kParents = {
    {BC_STATE_GALLERY, 0},     {BC_STATE_DESIGN, 0},          {BC_STATE_MARKETING, 1},      {BC_STATE_AUDIO, 0},
    {BC_STATE_CONCEPT_ART, 2}, {BC_STATE_MEDIA, 3},           {BC_STATE_GUIDEBOOK, 32},     {BC_STATE_COMPANY_GALLERY, 1},
    {BC_STATE_GDD, 2},         {BC_STATE_BIBLE, 31},          {BC_STATE_OS, 4},             {BC_STATE_REMIXES, 4},
    {BC_STATE_OGS, 13},        {BC_STATE_WIP, 13},            {BC_STATE_CHARACTER_SHEETS, 2},
    {BC_STATE_CHARACTER_DESIGNS, 2}, {BC_STATE_CHARACTER_ANIMS, 2}, {BC_STATE_COMMERCIAL, 32},
    {BC_STATE_BIBLE_NOTES, 31}, {BC_STATE_INTERVIEWS, 0},     {BC_STATE_TEST_LEVELS, 2},
    {BC_STATE_CHARACTER_RENDERS, 3}, {BC_STATE_PERSON_GALLERY, 3}, {BC_STATE_CRAFT_BOOK, 1},
    {BC_STATE_MERCH, 3},       {BC_STATE_EPIC, 1},            {BC_STATE_JAPAN, 1}};

TEST_F(BonusContentTest, EveryCatalogueRowEntersItsStateAndBackGoesToItsParent)
{
    Open();
    ASSERT_EQ(State(), BC_STATE_TOP);
    /* The top menu's items name the four sections. */
    std::vector<int> queue = {BC_STATE_INTERVIEWS, BC_STATE_DESIGN, BC_STATE_GALLERY, BC_STATE_AUDIO};
    std::set<int> reached = {BC_STATE_TOP};
    while (!queue.empty()) {
        const int s = queue.front();
        queue.erase(queue.begin());
        if (!reached.insert(s).second)
            continue;
        bc->SetState(s);
        Frame();
        const UI::MenuElement &entry = bc->GetStateEntry(s);
        const int type = bc->GetModel()->GetScreenType();
        if (s == BC_STATE_COMMERCIAL) {
            /* The single film plays at once and the browser comes back on its parent. */
            EXPECT_EQ(State(), BC_STATE_JAPAN);
            bc->SetVisible(true);
            continue;
        }
        ASSERT_EQ(State(), s);
        ASSERT_NE(entry.element, nullptr) << s;
        if (type == BC_SCREEN_SUBMENU) {
            EXPECT_EQ(entry.elementId, "bc-submenu-screen") << s;
            for (const BCSubmenuData &row : bc->GetModel()->GetSubmenu())
                queue.push_back((int)row.linked_state);
        } else if (type == BC_SCREEN_MUSIC) {
            EXPECT_EQ(entry.elementId, "bc-audio-screen") << s;
        } else if (type == BC_SCREEN_VIDEO_DETAILED) {
            EXPECT_EQ(entry.elementId, "bc-vid-detailed-screen") << s;
        } else {
            EXPECT_TRUE(type == BC_SCREEN_CAROUSEL || type == BC_SCREEN_VIDEO_SIMPLE) << s << " type " << type;
            EXPECT_EQ(entry.elementId, "bc-carousel-screen") << s;
        }
        EXPECT_TRUE(bc->HandleAction(UI_ACTION_BACK));
        Frame();
        EXPECT_EQ(State(), kParents.at(s)) << "back from " << s;
    }
    std::set<int> expected = {BC_STATE_TOP};
    for (auto &p : kParents)
        expected.insert(p.first);
    EXPECT_EQ(reached, expected);
    for (int slot : {10, 11, 17, 24, 26}) {
        const UI::MenuElement &entry = bc->GetStateEntry(slot);
        EXPECT_EQ(entry.element, nullptr) << slot;
        EXPECT_EQ(entry.elementId, "") << slot;
        EXPECT_EQ(entry.escapeAction, UI_ACTION_BACK) << slot;
    }
    /* Back at the top leaves for the title screen. */
    bc->SetState(BC_STATE_TOP);
    FakeBonusGame::Get().states.clear();
    EXPECT_TRUE(bc->HandleAction(UI_ACTION_BACK));
    EXPECT_EQ(FakeBonusGame::Get().states, std::vector<int>{3});
    EXPECT_FALSE(bc->HandleAction(UI_ACTION_ACCEPT));
}

TEST_F(BonusContentTest, SetStateEventEntersOnlyStatesOfTheTable)
{
    Open();
    Rml::ElementDocument *probe = root->GetContext()->LoadDocumentFromMemory(
        "<rml><body data-model=\"bonus_content\"><div id=\"outer\">"
        "<div id=\"s33\" data-event-click=\"set_state(33)\"/><div id=\"sneg\" data-event-click=\"set_state(-1)\"/>"
        "<div id=\"none\" data-event-click=\"set_state()\"/><div id=\"s2\" data-event-click=\"set_state(2)\"/>"
        "</div></body></rml>");
    ASSERT_NE(probe, nullptr);
    root->GetContext()->Update();
    struct Counter : Rml::EventListener {
        int clicks = 0;
        void ProcessEvent(Rml::Event &) override { clicks++; }
    } outer;
    probe->GetElementById("outer")->AddEventListener(Rml::EventId::Click, &outer);
    for (const char *id : {"s33", "sneg", "none"}) {
        game->sounds.clear();
        probe->GetElementById(id)->Click();
        EXPECT_EQ(State(), BC_STATE_TOP) << id;
        EXPECT_TRUE(game->sounds.empty()) << id;
    }
    EXPECT_EQ(outer.clicks, 3);
    game->sounds.clear();
    probe->GetElementById("s2")->Click();
    EXPECT_EQ(State(), BC_STATE_DESIGN);
    ASSERT_FALSE(game->sounds.empty());
    EXPECT_EQ(SoundNames().back(), "START");
    EXPECT_EQ(outer.clicks, 3); /* stopped at the item */
    probe->GetElementById("outer")->RemoveEventListener(Rml::EventId::Click, &outer);
    probe->Close();
}

TEST_F(BonusContentTest, TopMenuRemembersItsItemAndDescribesIt)
{
    Open();
    EXPECT_EQ(FocusedId(), "bc-interviews-item");
    root->GetContext()->GetRootElement();
    bc->GetDocument()->GetElementById("bc-gallery-item")->Focus(true);
    EXPECT_EQ(bc->GetModel()->GetSelectionInfo(), "#BCMenuDescriptionGallery");
    EXPECT_EQ(bc->GetRememberedFocus().at(BC_STATE_TOP), "bc-gallery-item");
    /* Accept on the item enters its section; back returns to the item. */
    Press(UI_ACTION_ACCEPT);
    ASSERT_EQ(State(), BC_STATE_GALLERY);
    EXPECT_EQ(FocusedId(), "sub-0");
    Press(UI_ACTION_BACK);
    EXPECT_EQ(State(), BC_STATE_TOP);
    EXPECT_EQ(FocusedId(), "bc-gallery-item");
    /* Leaving the browser resets the item. */
    EXPECT_TRUE(bc->HandleAction(UI_ACTION_BACK));
    EXPECT_EQ(bc->GetRememberedFocus().at(BC_STATE_TOP), "bc-interviews-item");
    EXPECT_EQ(FakeBonusGame::Get().states, std::vector<int>{UI_SCREEN_MAIN_MENU});
}

TEST_F(BonusContentTest, SubmenuOpensOnTheRememberedPageAndTurnsPages)
{
    Open();
    struct Case {
        const char *id;
        int page;
    } cases[] = {{"sub-3", 0}, {"sub-4", 1}, {"sub-9", 2}, {"sub", 0}};
    for (const Case &c : cases) {
        bc->RememberFocus(BC_STATE_DESIGN, c.id);
        bc->SetState(BC_STATE_DESIGN);
        EXPECT_EQ(bc->GetModel()->GetActiveSubmenuPage(), c.page) << c.id;
        EXPECT_EQ(bc->GetStateEntry(BC_STATE_DESIGN).focusId, c.id);
    }
    /* Escape resets the remembered item. */
    bc->HandleAction(UI_ACTION_BACK);
    EXPECT_EQ(bc->GetRememberedFocus().at(BC_STATE_DESIGN), "sub-0");

    /* Design has six items: pages of four. */
    bc->SetState(BC_STATE_DESIGN);
    Frame();
    ASSERT_EQ(bc->GetModel()->GetSubmenuCount(), 6u);
    Rml::Context *context = root->GetContext();
    Rml::Element *body = bc->GetRootElement();
    auto key = [&](Rml::Input::KeyIdentifier k) {
        context->ProcessKeyDown(k, 0);
        context->ProcessKeyUp(k, 0);
        Frame();
    };
    ASSERT_EQ(FocusedId(), "sub-0");
    key(Rml::Input::KI_RIGHT);
    EXPECT_EQ(FocusedId(), "sub-1");
    EXPECT_EQ(bc->GetRememberedFocus().at(BC_STATE_DESIGN), "sub-1");
    EXPECT_EQ(bc->GetModel()->GetActiveSubmenuPage(), 0);
    key(Rml::Input::KI_RIGHT);
    key(Rml::Input::KI_RIGHT);
    ASSERT_EQ(FocusedId(), "sub-3");
    body->SetClass("on-right-arrow-select", false);
    key(Rml::Input::KI_RIGHT);
    EXPECT_EQ(FocusedId(), "sub-4");
    EXPECT_EQ(bc->GetModel()->GetActiveSubmenuPage(), 1);
    EXPECT_TRUE(body->IsClassSet("on-right-arrow-select"));
    key(Rml::Input::KI_RIGHT);
    key(Rml::Input::KI_RIGHT);
    EXPECT_EQ(FocusedId(), "sub-5"); /* the last item stays */
    EXPECT_EQ(bc->GetModel()->GetActiveSubmenuPage(), 1);
    key(Rml::Input::KI_LEFT);
    key(Rml::Input::KI_LEFT);
    EXPECT_EQ(FocusedId(), "sub-3");
    EXPECT_EQ(bc->GetModel()->GetActiveSubmenuPage(), 0);
    EXPECT_TRUE(body->IsClassSet("on-left-arrow-select"));
    EXPECT_EQ(bc->GetRememberedFocus().at(BC_STATE_DESIGN), "sub-3");
    /* Back out and in again: the escape reset the remembered item to the first. */
    bc->HandleAction(UI_ACTION_BACK);
    bc->SetState(BC_STATE_DESIGN);
    Frame();
    EXPECT_EQ(FocusedId(), "sub-0");
}

TEST_F(BonusContentTest, SubmenuCountsComeFromTheFilesPresent)
{
    Open();
    struct Row {
        int state;
        std::vector<unsigned int> counts;
        std::vector<std::string> tags;
    };
    auto check = [&](const Row &r) {
        bc->SetState(r.state);
        const std::vector<BCSubmenuData> &rows = bc->GetModel()->GetSubmenu();
        ASSERT_EQ(rows.size(), r.counts.size()) << r.state;
        for (size_t i = 0; i < rows.size(); i++) {
            EXPECT_EQ(rows[i].item_count, r.counts[i]) << r.state << " row " << i;
            EXPECT_EQ(rows[i].item_tag, r.tags[i]) << r.state << " row " << i;
        }
    };
    const std::string img = "#BCMenuUIContentTagImages", vid = "#BCMenuUIContentTagVideos",
                      items = "#BCMenuUIContentTagItems", tracks = "#BCMenuUIContentTagTracks";
    /* An empty bonus folder: only the submenu rows count. */
    check({BC_STATE_DESIGN, {0, 0, 0, 0, 0, 0}, {img, img, img, vid, img, vid}});
    check({BC_STATE_GALLERY, {2, 2, 4, 0, 0}, {items, items, items, img, img}});
    check({BC_STATE_AUDIO, {2, 0}, {items, vid}});
    check({BC_STATE_OS, {0, 0}, {tracks, tracks}});
    EXPECT_EQ(bc->GetModel()->GetSubmenu()[0].icon, "bonus_content/submenu_items/TN_OGS.tga");
    EXPECT_EQ(bc->GetModel()->GetSubmenu()[0].name, "#BCMenuTitleOGS");

    /* The scan stops at the first missing number; the file without one is item 1. */
    for (const char *f : {"CA01", "CA02", "CA04", "CS", "CS01", "CD", "CD02"})
        Touch(std::string("remaster/ui/bonus_content/images/") +
              (f[1] == 'A' ? "ConceptArt/" : f[1] == 'S' ? "CharacterSheets/" : "CharacterDesigns/") + f + ".tga");
    Touch("films/bonus_content/TestLevels/TL01.ogv");
    Touch("remaster/media/music/bonus_content/WIP/wm.ogg");
    check({BC_STATE_DESIGN, {2, 1, 2, 0, 0, 1}, {img, img, img, vid, img, vid}});
    check({BC_STATE_OS, {0, 1}, {tracks, tracks}});
}

TEST_F(BonusContentTest, MenuItemListenersStaySingleAcrossSubmenuEntries)
{
    Open();
    for (int i = 0; i < 4; i++) {
        bc->SetState(BC_STATE_GALLERY);
        Frame();
        bc->HandleAction(UI_ACTION_BACK);
        Frame();
    }
    ASSERT_EQ(State(), BC_STATE_TOP);
    game->sounds.clear();
    bc->GetDocument()->GetElementById("bc-design-item")->Focus(true);
    EXPECT_EQ(SoundNames(), std::vector<std::string>{"SELECT"});
}

} // namespace
