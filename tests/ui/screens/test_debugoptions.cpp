/*
 * The debug options on the title screen's markup: the five rows over their settings, the
 * steps clamped with their sounds, indices out of range, a language change that reloads
 * every document and swallows its key, rows that follow settings changed elsewhere, and
 * the forced crash, which the crash kit records.
 */
#include <signal.h>
#include <stdio.h>

#include "platform/crashkit/crashkit.h"
#include "render/debugui.h"
#include "tests/ui/screens/screen_fixture.h"
#include "ui/screens/debugoptions.h"
#include "ui/screens/frontendcontroller.h"

namespace {

class DebugOptions : public SubScreenTest<DebugOptionsController> {
protected:
    void SetUp() override
    {
        DebugForceCrash = 0;
        g_debugUIEnabled = 0;
        g_debugShowSafeAreas = 0;
        SubScreenTest::SetUp();
    }
    void TearDown() override
    {
        SubScreenTest::TearDown();
        DebugForceCrash = 0;
        g_debugUIEnabled = 0;
        g_debugShowSafeAreas = 0;
    }
    /* The sub-screen of its own, entered from a title screen showing its panel. */
    void EnterOptions()
    {
        Enter("debug-options", "debug-settings");
        options = sub.get();
        ASSERT_TRUE(options->Initialize(owner.get(), &entry));
        Context()->Update();
    }
    Rml::Element *Row(int index)
    {
        return doc->GetElementById(index == 0 ? "first-option" : "option-" + std::to_string(index));
    }
    /* Every screen built, and the title's own debug sub-screen entered on its panel. */
    void OnTheBuiltTitle(FrontendUIController **title, DebugOptionsController **debug)
    {
        root->CreateScreens();
        *title = root->GetFrontend();
        *debug = (*title)->FindSubScreen<DebugOptionsController>();
        ASSERT_NE(*debug, nullptr);
        titleEntry.elementId = "debug-settings";
        titleEntry.element = (*title)->GetDocument()->GetElementById("debug-settings");
        ASSERT_TRUE((*debug)->Initialize(*title, &titleEntry));
    }
    DebugOptionsController *options = nullptr;
    UI::MenuElement titleEntry;
};

TEST_F(DebugOptions, FiveRowsOverTheirSettingsAndRebuiltOnEveryEntry)
{
    game->language = 2;
    EnterOptions();
    ASSERT_TRUE(options->Initialize(owner.get(), &entry));
    const auto &rows = options->GetOptions();
    ASSERT_EQ(rows.size(), 5u) << "entering again does not add rows";
    const char *names[] = {"#DebugUIDrawTweekN", "#DebugUIDrawSafeN", "#DebugUILangDebugN", "#DebugUILangOverrideN",
                           "#DebugUIForceCrashN"};
    const uint8_t *targets[] = {&g_debugUIEnabled, &g_debugShowSafeAreas, &game->pseudo, &game->language,
                                &DebugForceCrash};
    const size_t labels[] = {2, 2, 2, 5, 2};
    for (size_t i = 0; i < 5; i++) {
        EXPECT_EQ(rows[i].name, names[i]);
        EXPECT_EQ(rows[i].target, targets[i]);
        EXPECT_EQ(rows[i].options.size(), labels[i]);
        EXPECT_EQ(rows[i].reload_ui, i == 2 || i == 3);
    }
    EXPECT_EQ(rows[3].value, 2);
    EXPECT_EQ(rows[3].options[2], "fr");
    Context()->Update();
    ASSERT_NE(Row(4), nullptr) << "one item per row, the first with the id the owners focus";
    EXPECT_NE(Row(3)->GetInnerRML().find("fr"), std::string::npos) << Row(3)->GetInnerRML();

    /* A setting the game does not give is logged and left out. */
    UIGameLink link = UI_GetGameLink();
    link.pseudoLocalisation = nullptr;
    UI_SetGameLink(&link);
    ASSERT_TRUE(options->Initialize(owner.get(), &entry));
    EXPECT_EQ(options->GetOptions().size(), 4u);
    EXPECT_EQ(CountLog("DebugOptionsController::AddOption: Parameter must be valid and cast to int pointer.",
                       -SDL_LOG_PRIORITY_ERROR),
              1);
}

TEST_F(DebugOptions, StepsClampAtBothEndsWithTheirSoundsAndWriteTheByte)
{
    game->language = 0;
    EnterOptions();
    struct Case {
        int row, key;
        const uint8_t *target;
        int value;
        std::vector<std::string> sounds;
    } cases[] = {
        {0, Rml::Input::KI_RIGHT, &g_debugUIEnabled, 1, {"SELECT"}},
        {0, Rml::Input::KI_RIGHT, &g_debugUIEnabled, 1, {"BON_BEEP"}},
        {1, Rml::Input::KI_LEFT, &g_debugShowSafeAreas, 0, {"BON_BEEP"}},
        {1, Rml::Input::KI_UP, &g_debugShowSafeAreas, 0, {}},
        {4, Rml::Input::KI_LEFT, &DebugForceCrash, 0, {"BON_BEEP"}},
    };
    int i = 0;
    for (const Case &c : cases) {
        TakeSounds();
        Key(Row(c.row), c.key);
        EXPECT_EQ(*c.target, c.value) << i;
        EXPECT_EQ(options->GetOptions()[(size_t)c.row].value, c.value) << i;
        EXPECT_EQ(TakeSounds(), c.sounds) << i;
        i++;
    }

    /* The language row at both ends, through the handler (its reload is the next test's). */
    Rml::Dictionary left = {{"key_identifier", Rml::Variant((int)Rml::Input::KI_LEFT)}};
    Rml::Dictionary right = {{"key_identifier", Rml::Variant((int)Rml::Input::KI_RIGHT)}};
    TakeSounds();
    Row(3)->DispatchEvent(Rml::EventId::Keydown, left);
    EXPECT_EQ(game->language, 0);
    EXPECT_EQ(TakeSounds(), std::vector<std::string>{"BON_BEEP"});
    game->language = 4;
    options->Update(0.f);
    Row(3)->DispatchEvent(Rml::EventId::Keydown, right);
    EXPECT_EQ(game->language, 4);
    EXPECT_EQ(TakeSounds(), std::vector<std::string>{"BON_BEEP"});
}

TEST_F(DebugOptions, IndicesOutOfRangeDoNothingAtAll)
{
    EnterOptions();
    Context()->Update();
    Rml::DataModelHandle handle = options->GetModelHandle();
    for (int index : {-1, 5}) {
        TakeSounds();
        Rml::Dictionary right = {{"key_identifier", Rml::Variant((int)Rml::Input::KI_RIGHT)}};
        /* The handler is reached as the document reaches it: through an event on a row. */
        struct Call : Rml::EventListener {
            DebugOptionsController *options;
            int index;
            void ProcessEvent(Rml::Event &event) override { options->UpdateOption({}, event, {Rml::Variant(index)}); }
        } call;
        call.options = options;
        call.index = index;
        Row(0)->AddEventListener(Rml::EventId::Mousedown, &call);
        Row(0)->DispatchEvent(Rml::EventId::Mousedown, right);
        Row(0)->RemoveEventListener(Rml::EventId::Mousedown, &call);
        EXPECT_FALSE(handle.IsVariableDirty("debug_options")) << index;
        EXPECT_TRUE(TakeSounds().empty()) << index;
        EXPECT_EQ(g_debugUIEnabled, 0) << index;
    }
}

/* Changing the language reloads every document in the same event, and nothing else
 * sees the key: no later listener, and no UI action on the new documents. */
TEST_F(DebugOptions, ALanguageChangeReloadsEveryDocumentAndSwallowsTheKey)
{
    FrontendUIController *title = nullptr;
    DebugOptionsController *sub = nullptr;
    ASSERT_NO_FATAL_FAILURE(OnTheBuiltTitle(&title, &sub));
    Context()->Update();
    Rml::Element *language = title->GetDocument()->GetElementById("option-3");
    ASSERT_NE(language, nullptr);

    struct Seen : Rml::EventListener {
        int keys = 0;
        void ProcessEvent(Rml::Event &) override { keys++; }
    } seen;
    title->GetDocument()->AddEventListener(Rml::EventId::Keydown, &seen);
    Rml::ElementDocument *credits_before = root->GetScreen(UI_SCREEN_CREDITS)->GetDocument();
    Rml::ElementDocument *title_before = title->GetDocument();
    fake->consumed.clear();
    fake->down[UI_ACTION_ACCEPT] = true;

    Key(language, Rml::Input::KI_RIGHT);
    EXPECT_EQ(game->language, 1);
    EXPECT_EQ(seen.keys, 0) << "the key went on to another listener";
    EXPECT_NE(root->GetScreen(UI_SCREEN_CREDITS)->GetDocument(), credits_before);
    EXPECT_NE(title->GetDocument(), title_before);
    EXPECT_FALSE(fake->down[UI_ACTION_ACCEPT]) << "the button actions are consumed";

    /* The pseudo-localisation row reloads too; the safe-area row does not. */
    titleEntry.element = title->GetDocument()->GetElementById("debug-settings");
    ASSERT_TRUE(sub->Initialize(title, &titleEntry));
    Context()->Update();
    Rml::ElementDocument *now = title->GetDocument();
    Key(now->GetElementById("option-1"), Rml::Input::KI_RIGHT);
    EXPECT_EQ(title->GetDocument(), now);
    Key(now->GetElementById("option-2"), Rml::Input::KI_RIGHT);
    EXPECT_EQ(game->pseudo, 1);
    EXPECT_NE(title->GetDocument(), now);
}

/* A document that cannot be loaded again (here an empty credits page) when the language
 * row reloads every document: the shown credits keep their document, which asks the
 * font engine for its faces again, so laying it out and drawing it after the reload
 * uses no face the reload released (the address sanitizer's build catches a use). */
TEST_F(DebugOptions, ADocumentThatFailsToReloadKeepsOnlyLiveFaces)
{
    FrontendUIController *title = nullptr;
    DebugOptionsController *sub = nullptr;
    ASSERT_NO_FATAL_FAILURE(OnTheBuiltTitle(&title, &sub));
    root->SwitchScreen(UI_SCREEN_CREDITS);
    for (int frame = 0; frame < 3; frame++)
        root->Render(0.016f);
    Rml::ElementDocument *credits = root->GetScreen(UI_SCREEN_CREDITS)->GetDocument();
    ASSERT_NE(credits, nullptr);
    UIFolderWith("credits.rml", "");

    Key(title->GetDocument()->GetElementById("option-3"), Rml::Input::KI_RIGHT);
    EXPECT_EQ(game->language, 1);
    EXPECT_EQ(root->GetScreen(UI_SCREEN_CREDITS)->GetDocument(), credits) << "the credits kept their document";
    EXPECT_TRUE(root->GetScreen(UI_SCREEN_CREDITS)->IsVisible());
    /* Its texts' geometry, drawn from the released faces' pages, is built anew. */
    Rml::ElementList texts;
    credits->GetElementsByTagName(texts, "#text");
    int stale = 0;
    for (Rml::Element *e : texts)
        if (auto *text = dynamic_cast<Rml::ElementText *>(e); text && !text->GetText().empty())
            stale += !text->IsGeometryDirty();
    EXPECT_EQ(stale, 0);
    for (int frame = 0; frame < 3; frame++)
        root->Render(0.016f);
    /* Its text is drawn with the faces loaded after the reload. */
    int drawn = 0;
    for (Rml::Element *e : texts)
        if (auto *text = dynamic_cast<Rml::ElementText *>(e); text && !text->GetText().empty() && text->IsVisible(true))
            drawn += text->GetFontFaceHandle() != 0 && !text->IsGeometryDirty();
    EXPECT_GT(drawn, 0);
}

TEST_F(DebugOptions, UpdateShowsSettingsChangedElsewhere)
{
    EnterOptions();
    Rml::DataModelHandle handle = options->GetModelHandle();
    Context()->Update();
    options->Update(0.016f);
    EXPECT_FALSE(handle.IsVariableDirty("debug_options")) << "nothing changed";
    g_debugShowSafeAreas = 1;
    game->language = 3;
    options->Update(0.016f);
    EXPECT_TRUE(handle.IsVariableDirty("debug_options"));
    EXPECT_EQ(options->GetOptions()[1].value, 1);
    EXPECT_EQ(options->GetOptions()[3].value, 3);
    Context()->Update();
    EXPECT_NE(Row(1)->GetInnerRML().find("On"), std::string::npos) << Row(1)->GetInnerRML();
    EXPECT_NE(Row(3)->GetInnerRML().find("it"), std::string::npos) << Row(3)->GetInnerRML();
}

/* The forced crash ends the program through a fatal signal, which the crash kit's
 * handler writes into its cache as a report. */
TEST_F(DebugOptions, TheForcedCrashEndsTheProgramAndLeavesACrashReport)
{
    EnterOptions();
    const std::string cache = (std::filesystem::temp_directory_path() /
                               ("tarq-forced-crash-" + std::to_string(getpid())))
                                  .string();
    std::filesystem::remove_all(cache);
    EXPECT_DEATH(
        {
            /* The fatal line goes to the standard error the test reads. Giving SDL back
             * the output function the fixture found is not enough: a GPU-kit test earlier
             * in the same process leaves its own quiet capture installed. */
            ReleaseLogs();
            SDL_LogSetOutputFunction(
                [](void *, int, SDL_LogPriority, const char *message) { fprintf(stderr, "%s\n", message); }, nullptr);
            crashkit::Options kit;
            kit.dsn = "https://key@reports.invalid/1";
            kit.databasePath = cache;
            kit.crashHandler = true;
            if (!crashkit::Init(kit))
                _exit(3);
            Key(Row(4), Rml::Input::KI_RIGHT);
            options->Update(0.016f);
            _exit(0); /* not reached */
        },
        "Forced crash");
    std::string reports;
    if (std::filesystem::exists(cache + "/envelopes"))
        for (const auto &e : std::filesystem::directory_iterator(cache + "/envelopes")) {
            reports += ReadAll(e.path().string());
        }
    EXPECT_NE(reports.find("Fatal signal 0x6"), std::string::npos) << reports;
    std::filesystem::remove_all(cache);
    EXPECT_EQ(DebugForceCrash, 0) << "only the child crashed";
}

} // namespace
