/*
 * The level-select screen on the sample game's level_select.rml: the selected level's
 * data at every island position against a progress fixture, the arrows from the island
 * moves, the keys and clicks, leaving to the title screen, and the save at every hiding.
 * (The arrows against the game's own island moves are tested with the game.)
 */
#include <algorithm>

#include "tests/support/log_capture.h"
#include "tests/ui/screens/film_island_fake.h"
#include "ui/screens/frontendcontroller.h"
#include "ui/screens/levelselectcontroller.h"

namespace {

/* Records the key-downs that reach an element. */
class KeyRecorder : public Rml::EventListener {
public:
    void ProcessEvent(Rml::Event &) override { count++; }
    int count = 0;
};

class LevelSelectScreen : public FilmIslandScreens {
protected:
    void SetUp() override
    {
        FilmIslandScreens::SetUp();
        if (IsSkipped())
            return;
        root->CreateScreens();
        select = dynamic_cast<LevelSelectUIController *>(root->GetScreen(UI_SCREEN_ISLAND));
        ASSERT_NE(select, nullptr);
        screen = Element(select, "level-select-screen");
        ASSERT_NE(screen, nullptr);
    }
    /* Text of an element of the document once the context has updated. */
    std::string Text(const char *id)
    {
        root->GetContext()->Update();
        Rml::Element *e = Element(select, id);
        return e ? e->GetInnerRML() : std::string("(none)");
    }
    bool Shown(const char *id)
    {
        root->GetContext()->Update();
        Rml::Element *e = Element(select, id);
        return e && e->IsVisible();
    }
    LevelSelectUIController *select = nullptr;
    Rml::Element *screen = nullptr;
};

TEST_F(LevelSelectScreen, EveryIslandPositionShowsItsLevel)
{
    for (int i = 0; i < 45; i++)
        fake->words[i] = (i % 2 ? 0x8000u : 0u) | unsigned(i % 7);
    const int pieces[8] = {1, 0, 0, 1, 1, 0, 0, 0};
    std::copy(pieces, pieces + 8, fake->pieces);
    fake->names = {{10, "Mossy Hollow"}, {13, "#BossOne"}, {54, "Last Stand"}};
    struct Row {
        int index, level, island;
        const char *label;
        int count;
        bool jigsaw;
    } rows[] = {
        {0, 10, 1, "1", 0, false}, {1, 11, 1, "2", 1, false}, {2, 12, 1, "3", 2, false}, {3, 13, 1, "B1", -1, false},
        {4, 18, 1, "S1", -1, true}, {5, 14, 1, "4", 5, false}, {6, 15, 1, "5", 6, false}, {7, 16, 1, "6", 0, false},
        {8, 17, 1, "B2", -1, false}, {9, 19, 1, "S2", -1, false}, {10, 20, 2, "1", 3, false},
        {11, 21, 2, "2", 4, false}, {12, 22, 2, "3", 5, false}, {13, 23, 2, "B1", -1, false},
        {14, 28, 2, "S1", -1, false}, {15, 24, 2, "4", 1, false}, {16, 25, 2, "5", 2, false},
        {17, 26, 2, "6", 3, false}, {18, 27, 2, "B2", -1, false}, {19, 29, 2, "S2", -1, false},
        {20, 30, 3, "1", 6, false}, {21, 31, 3, "2", 0, false}, {22, 32, 3, "3", 1, false},
        {23, 33, 3, "B1", -1, false}, {24, 38, 3, "S1", -1, false}, {25, 34, 3, "4", 4, false},
        {26, 35, 3, "5", 5, false}, {27, 36, 3, "6", 6, false}, {28, 37, 3, "B2", -1, false},
        {29, 39, 3, "S2", -1, true}, {30, 40, 4, "1", 2, false}, {31, 41, 4, "2", 3, false},
        {32, 42, 4, "3", 4, false}, {33, 43, 4, "B1", -1, false}, {34, 48, 4, "S1", -1, true},
        {35, 44, 4, "4", 0, false}, {36, 45, 4, "5", 1, false}, {37, 46, 4, "6", 2, false},
        {38, 47, 4, "B2", -1, false}, {39, 49, 4, "S2", -1, true}, {40, 50, 5, "1", -1, false},
        {41, 51, 5, "2", -1, false}, {42, 52, 5, "3", -1, false}, {43, 53, 5, "4", -1, false},
        {44, 54, 5, "B", -1, false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << "position " << r.index);
        fake->islandIndex = r.index;
        fake->prevTarget = r.index % 3 ? r.index - 1 : -1;
        fake->nextTarget = r.index % 4 ? r.index + 1 : -1;
        fake->currentLevel = -1;
        select->RefreshLevelData();
        const LevelSelectData &d = select->GetLevelData();
        EXPECT_EQ(fake->currentLevel, r.level) << "the selection's level becomes the current one";
        EXPECT_EQ(d.level_number, r.island);
        EXPECT_EQ(d.sublevel_name, r.label);
        EXPECT_EQ(d.plimm_count, r.count);
        EXPECT_EQ(d.jigsaw_collected, r.jigsaw);
        EXPECT_EQ(d.can_go_down, r.index % 3 != 0);
        EXPECT_EQ(d.can_go_up, r.index % 4 != 0);
        auto name = fake->names.find(r.level);
        /* A level the database does not name shows an empty name. */
        EXPECT_EQ(d.level_name, name == fake->names.end() ? std::string() : name->second);
    }
}

TEST_F(LevelSelectScreen, TheDocumentShowsTheSelection)
{
    fake->names = {{18, "Hidden Grotto"}};
    fake->islandIndex = 4;
    fake->pieces[0] = 1;
    fake->prevTarget = 3;
    Show(UI_SCREEN_ISLAND);
    EXPECT_TRUE(screen->IsClassSet("onscreen"));
    EXPECT_EQ(root->GetContext()->GetFocusElement(), screen);
    EXPECT_EQ(Text("level-select-name"), "Hidden Grotto");
    EXPECT_TRUE(Shown("level-select-arrow-left"));
    EXPECT_FALSE(Shown("level-select-arrow-right"));
    EXPECT_FALSE(Shown("level-select-counts")) << "a secret level has no creature count";
    EXPECT_TRUE(Shown("level-select-jigsaw"));

    fake->islandIndex = 5;
    fake->words[5] = 4;
    fake->nextTarget = 6;
    select->RefreshLevelData();
    EXPECT_EQ(Text("level-select-name"), "") << "no name in the database: an empty label";
    EXPECT_TRUE(Shown("level-select-counts"));
    EXPECT_NE(Text("level-select-counts").find("4 / 6"), std::string::npos) << Text("level-select-counts");
    EXPECT_FALSE(Shown("level-select-jigsaw"));
    EXPECT_TRUE(Shown("level-select-arrow-right"));

    /* A selection outside the island (a damaged save) shows nothing and moves nothing. */
    fake->islandIndex = 45;
    fake->currentLevel = -1;
    select->RefreshLevelData();
    EXPECT_EQ(select->GetLevelData().sublevel_name, "");
    EXPECT_FALSE(select->GetLevelData().can_go_up || select->GetLevelData().can_go_down);
    EXPECT_EQ(fake->currentLevel, -1);
}

TEST_F(LevelSelectScreen, KeysMoveStartAndLeaveAndAreStoppedThere)
{
    KeyRecorder above;
    select->GetDocument()->AddEventListener(Rml::EventId::Keydown, &above);
    Show(UI_SCREEN_ISLAND);
    FrontendUIController *title = root->GetFrontend();
    ASSERT_NE(title, nullptr);

    /* Left at position 0: the island refuses, the data stays, the arrow still nudges. */
    Key(Rml::Input::KI_LEFT);
    EXPECT_EQ(fake->moves, std::vector<std::string>{"prev"});
    EXPECT_EQ(select->GetLevelData().sublevel_name, "1");
    EXPECT_TRUE(screen->IsClassSet("on-left-arrow-select"));
    Key(Rml::Input::KI_RIGHT);
    EXPECT_TRUE(screen->IsClassSet("on-right-arrow-select"));
    EXPECT_FALSE(screen->IsClassSet("on-left-arrow-select"));
    EXPECT_EQ(fake->moves, (std::vector<std::string>{"prev", "next"}));

    struct Case {
        int key;
        std::vector<int> states;
        int menuState; /* the title screen's, -1 unchanged */
        const char *sound;
    } cases[] = {
        {Rml::Input::KI_RETURN, {UI_SCREEN_GAME}, -1, "START"},
        {Rml::Input::KI_E, {UI_SCREEN_MAIN_MENU}, 3, nullptr},
        {Rml::Input::KI_A, {}, -1, nullptr},
        {Rml::Input::KI_UP, {}, -1, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        fake->states.clear();
        Sounds().clear();
        title->SetMenuState(0);
        Key(c.key);
        EXPECT_EQ(fake->states, c.states);
        EXPECT_EQ(title->GetMenuState(), c.menuState < 0 ? 0 : c.menuState);
        EXPECT_EQ(Sounds().size(), c.sound ? 1u : 0u);
        if (c.sound && !Sounds().empty()) {
            EXPECT_EQ(Sounds()[0].first, c.sound);
        }
    }
    EXPECT_EQ(fake->moves.size(), 2u);
    EXPECT_EQ(above.count, 0) << "every key-down stops at the screen";
    select->GetDocument()->RemoveEventListener(Rml::EventId::Keydown, &above);
}

/* A level whose map the game lacks says so, hides the Play prompt and refuses Return
 * with the reject sound: the player stays on the island instead of being dropped. */
TEST_F(LevelSelectScreen, ALevelWithoutItsMapSaysSoAndRefusesToStart)
{
    static std::vector<int> missing;
    missing = {12};
    UIGameLink link = UI_GetGameLink();
    link.levelPlayable = [](int level) { return std::find(missing.begin(), missing.end(), level) == missing.end() ? 1 : 0; };
    UI_SetGameLink(&link);
    const struct {
        int position, level;
        bool playable;
    } cases[] = {{0, 10, true}, {2, 12, false}, {1, 11, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.level);
        fake->islandIndex = c.position;
        Show(UI_SCREEN_MAIN_MENU);
        Show(UI_SCREEN_ISLAND); /* shown afresh: the selection is read again */
        EXPECT_EQ(fake->currentLevel, c.level);
        EXPECT_EQ(select->GetLevelData().level_playable, c.playable);
        EXPECT_EQ(Shown("level-select-unplayable"), !c.playable);
        Rml::ElementList prompts;
        select->GetDocument()->GetElementsByClassName(prompts, "prompt");
        int prompts_shown = 0, password_shown = 0;
        for (Rml::Element *p : prompts) {
            prompts_shown += p->IsVisible(true);
            /* The password panel, which the alternate action (E, a pad's Y) opens, is
             * offered wherever the player chooses a level. */
            Rml::Element *button = p->GetNumChildren() > 0 ? p->GetChild(0) : nullptr;
            password_shown += p->IsVisible(true) && button && button->GetAttribute<Rml::String>("action", "") == "alt";
        }
        EXPECT_EQ(prompts_shown, c.playable ? 3 : 2) << "Play is offered only where it works";
        EXPECT_EQ(password_shown, 1);
        fake->states.clear();
        Sounds().clear();
        Key(Rml::Input::KI_RETURN);
        EXPECT_EQ(fake->states, c.playable ? std::vector<int>{UI_SCREEN_GAME} : std::vector<int>{});
        ASSERT_EQ(Sounds().size(), 1u);
        EXPECT_EQ(Sounds()[0].first, c.playable ? "START" : "BON_BEEP");
    }
}

TEST_F(LevelSelectScreen, ArrowClicksMoveWithoutClassOrSound)
{
    Show(UI_SCREEN_ISLAND);
    Sounds().clear();
    for (const char *id : {"level-select-arrow-left", "level-select-arrow-right", "level-select-panel"}) {
        Rml::Element *e = Element(select, id);
        ASSERT_NE(e, nullptr) << id;
        e->DispatchEvent(Rml::EventId::Click, {});
    }
    EXPECT_EQ(fake->moves, (std::vector<std::string>{"prev", "next"}));
    EXPECT_TRUE(Sounds().empty());
    EXPECT_FALSE(screen->IsClassSet("on-left-arrow-select") || screen->IsClassSet("on-right-arrow-select"));
}

TEST_F(LevelSelectScreen, BackGoesToTheSaveSlotsAndEveryHidingSaves)
{
    const int made = fake->saves;
    EXPECT_GE(made, 1) << "the root hides the screen right after making it";
    Show(UI_SCREEN_ISLAND);
    EXPECT_EQ(fake->saves, made);
    root->GetFrontend()->SetMenuState(0);
    for (int action = 0; action < UI_ACTION_COUNT; action++) {
        if (action != UI_ACTION_BACK) {
            EXPECT_FALSE(select->HandleAction(action)) << action;
        }
    }
    Sounds().clear();
    FakeGame::Get().down[UI_ACTION_BACK] = true;
    EXPECT_TRUE(root->DispatchUIActions());
    EXPECT_EQ(Sounds(), (std::vector<std::pair<std::string, int>>{{"SELECT", 75}}));
    EXPECT_EQ(fake->states, std::vector<int>{UI_SCREEN_MAIN_MENU});
    EXPECT_EQ(root->GetFrontend()->GetMenuState(), 1);
    EXPECT_FALSE(screen->IsClassSet("onscreen"));

    root->SwitchScreen(UI_SCREEN_MAIN_MENU);
    EXPECT_EQ(fake->saves, made + 1);
    EXPECT_FALSE(select->IsVisible());
}

TEST_F(LevelSelectScreen, EveryLevelNameIsLoadedWithTheDocument)
{
    const char *const words[] = {"Quay", "Jetty", "Vault", "Zephyr", "Wharf", "Knoll", "Grove"};
    for (int level = 10; level <= 54; level++)
        fake->names[level] = std::string(words[level % 7]) + " of " + std::to_string(level);
    for (int i = 0; i < 45; i++)
        fake->words[i] = unsigned(i % 7);
    /* The report is a debug line of the game's log: every priority is let through. */
    const SDL_LogPriority app = SDL_LogGetPriority(SDL_LOG_CATEGORY_APPLICATION);
    SDL_LogSetPriority(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_VERBOSE);
    CapturedLog().clear();
    CaptureSdlLog();
    SDL_Event resize = {};
    resize.type = SDL_WINDOWEVENT;
    resize.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    resize.window.data1 = 1280;
    resize.window.data2 = 720;
    ui->OnSDLEvent(resize); /* reloads every document with the names known */
    Show(UI_SCREEN_ISLAND);
    for (int i = 0; i < 45; i++) {
        fake->islandIndex = i;
        select->RefreshLevelData();
        root->Render(0.016f);
    }
    ReleaseLogs();
    SDL_LogSetPriority(SDL_LOG_CATEGORY_APPLICATION, app);
    EXPECT_EQ(CountLog("New glyph loaded"), 0);
    EXPECT_EQ(Text("level-select-name"), "Knoll of 54");
}

} // namespace
