/*
 * The password panel: symbols by key, delete, the check on the fifteenth symbol, the three
 * decoder results, confirming and declining a progress code, and leaving the panel.
 */
#include "tests/ui/screens/option_fixture.h"
#include "ui/screens/passwordentry.h"

#include <array>

namespace {

struct FakeProgress {
    int result = 0;
    std::vector<std::string> codes; /* what the decoder was given, as digits */
    std::vector<std::string> calls;
    static FakeProgress &Get()
    {
        static FakeProgress fake;
        return fake;
    }
};

class Password : public OptionScreens {
protected:
    void SetUp() override
    {
        OptionScreens::SetUp();
        progress = &FakeProgress::Get();
        *progress = FakeProgress();
        fake->options.currentSlot = 2;
        UIGameLink link = UI_GetGameLink();
        link.decodePassword = [](const unsigned char *code) {
            std::string digits;
            for (int i = 0; code[i]; i++)
                digits += char('0' + code[i]);
            FakeProgress::Get().codes.push_back(digits);
            return FakeProgress::Get().result;
        };
        link.disableAchievements = [] { FakeProgress::Get().calls.push_back("achievements off"); };
        link.saveSlot = [](int slot) {
            FakeProgress::Get().calls.push_back("save slot " + std::to_string(slot));
            return 0;
        };
        link.loadSlot = [] {
            FakeProgress::Get().calls.push_back("load slot");
            return 0;
        };
        link.setGameState = [](int state) { FakeProgress::Get().calls.push_back("state " + std::to_string(state)); };
        UI_SetGameLink(&link);

        PasswordEntry::Screen screen;
        screen.openModal = [this](int m) { progress->calls.push_back("open " + std::to_string(m)); };
        screen.closeModal = [this] { progress->calls.push_back("close"); };
        screen.setMenuState = [this](int s) { progress->calls.push_back("menu " + std::to_string(s)); };
        /* A screen whose model holds the places gets every change. */
        screen.setPlace = [this](int i, int v) { mirror[size_t(i)] = v; };
        screen.clearPlaces = [this] { mirror.fill(-1); };
        screen.clearNewGamePending = [this] { progress->calls.push_back("pending 0"); };
        constructor = context->CreateDataModel("frontend");
        entry_.SetScreen(screen);
        entry_.BindPlaces(constructor);
        entry_.BindEvents(constructor);
        Document("<div data-model='frontend'><div id='enter-password-screen' data-event-keydown='keydown_to_set_password_key()'>"
                 "<span data-for='p : password' data-class-set='p > 0'>*</span></div>"
                 "<div id='apply' data-event-click='apply_password()'/><div id='undo' data-event-click='undo_password()'/>"
                 "<div id='clear' data-event-click='clear_password()'/></div>",
                 "enter-password-screen");
        entry_.OnEntry();
    }
    void TearDown() override
    {
        CloseDocument();
        context->RemoveDataModel("frontend");
        OptionScreens::TearDown();
    }
    /* Keys by the symbols' letters: u r d l, x delete, o another key. */
    void Type(const std::string &keys)
    {
        for (char k : keys) {
            const int key = k == 'u' ? 91 : k == 'r' ? 92 : k == 'd' ? 93 : k == 'l' ? 90 : k == 'x' ? 99 : 72;
            Fire("enter-password-screen", key);
        }
    }
    std::vector<int> Places() { return entry_.GetPlaces(); }

    FakeProgress *progress = nullptr;
    std::array<int, 15> mirror = {};
    Rml::DataModelConstructor constructor;
    PasswordEntry entry_;
};

TEST_F(Password, KeysMapToSymbolsAndDeleteEmptiesThePlace)
{
    Type("urd");
    EXPECT_EQ(entry_.GetCursor(), 3);
    Type("x");
    EXPECT_EQ(entry_.GetCursor(), 2);
    std::vector<int> expect(15, -1);
    expect[0] = 1;
    expect[1] = 2;
    expect[2] = 0;
    EXPECT_EQ(Places(), expect);
    Type("l");
    expect[2] = 4;
    EXPECT_EQ(Places(), expect);
    EXPECT_EQ(Sounds(), std::vector<std::string>(5, kSelect));
    /* Another key: nothing at all. Delete at the start: the select sound only. */
    Type("o");
    EXPECT_TRUE(Sounds().empty());
    Type("xxxx");
    EXPECT_EQ(entry_.GetCursor(), 0);
    EXPECT_EQ(Sounds(), std::vector<std::string>(4, kSelect));
    EXPECT_TRUE(progress->codes.empty());
    Type("rd");
    EXPECT_EQ(std::vector<int>(mirror.begin(), mirror.end()), Places());
}

TEST_F(Password, TheFifteenthSymbolIsCheckedAndEachResultRoutes)
{
    struct Case {
        int result;
        std::vector<std::string> sounds_after_last; /* after the fifteenth select */
        std::vector<std::string> calls;
        int cursor;
        bool cleared;
    } cases[] = {
        {1, {kStart}, {"open 1"}, 15, false},
        {2, {kStart}, {"open 3"}, 15, false},
        {0, {kReject}, {"close"}, 0, true},
        {7, {kReject}, {"close"}, 0, true},
    };
    for (const Case &c : cases) {
        entry_.OnEntry();
        progress->result = c.result;
        progress->codes.clear();
        progress->calls.clear();
        Type("urdlurdlurdlurd");
        EXPECT_EQ(progress->codes, std::vector<std::string>{"123412341234123"}) << c.result;
        std::vector<std::string> sounds = Sounds();
        ASSERT_EQ(sounds.size(), 16u);
        EXPECT_EQ(sounds[14], kSelect);
        EXPECT_EQ(std::vector<std::string>(sounds.begin() + 15, sounds.end()), c.sounds_after_last) << c.result;
        EXPECT_EQ(progress->calls, c.calls) << c.result;
        EXPECT_EQ(entry_.GetCursor(), c.cursor) << c.result;
        EXPECT_EQ(Places() == std::vector<int>(15, -1), c.cleared) << c.result;
    }
}

TEST_F(Password, AKeptSecretCodeIsSubmittedAgainByTheNextKey)
{
    progress->result = 2;
    Type("uuuuuuuuuuuuuuu");
    Type("d"); /* the sixteenth stores nothing and submits the same code again */
    EXPECT_EQ(progress->codes, (std::vector<std::string>{"111111111111111", "111111111111111"}));
    EXPECT_EQ(Places(), std::vector<int>(15, 1));
}

TEST_F(Password, ConfirmDeclineAndLeave)
{
    progress->result = 1;
    Type("uuuuuuuuuuuuuuu");
    progress->calls.clear();
    Sounds();
    Click("apply");
    EXPECT_EQ(progress->calls, (std::vector<std::string>{"achievements off", "save slot 2", "close", "menu 1", "pending 0", "state 8"}));
    EXPECT_EQ(Sounds(), std::vector<std::string>{kStart});
    EXPECT_EQ(entry_.GetCursor(), 0);

    Type("uuuuuuuuuuuuuuu");
    progress->calls.clear();
    Click("undo");
    EXPECT_EQ(progress->calls, (std::vector<std::string>{"close", "load slot"}));
    EXPECT_EQ(Places(), std::vector<int>(15, -1));

    progress->calls.clear();
    entry_.OnEscape();
    EXPECT_EQ(progress->calls, (std::vector<std::string>{"menu 1", "load slot", "pending 0", "state 8"}));

    Type("ur");
    Click("clear");
    EXPECT_EQ(entry_.GetCursor(), 0);
    EXPECT_EQ(Places(), std::vector<int>(15, -1));
}

} // namespace
