/*
 * The title screen on the sample game's "frontend.rml", headless, with a recording game
 * behind its link: the save rows and their labels, the save file made when there is
 * none, a new game, a continue and a delete, the idle demo, the back action with the quit
 * dialog and the dialog veil, and the events' argument checks. Every scenario ends with
 * the renderer's pre-fade stack checked.
 */
#include <SDL.h>

#include <RmlUi/Core.h>
#include <RmlUi/Core/ElementDocument.h>

#include <string.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "render/renderer.h"
#include "source/csource/app/save.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"
#include "tests/ui/ui_fake_game.h"
#include "ui/screens/frontendcontroller.h"
#include "ui/screens/frontendlink.h"
#include "ui/screens/optioncontrollers.h"
#include "ui/tarqui.h"
#include "ui/tarquiroot.h"

namespace {

/* Game states the screen asks for. */
const int kStateDemo = 2, kStateBonus = 4, kStateCredits = 6, kStateIsland = 8;
/* Key identifiers of the UI library. */
/* E is used where a key must reach no default action (Return would click the focus). */
const int kKeyLeft = 90, kKeyE = 16, kKeyDelete = 99;

/* The game behind the title screen's link: the live blocks, the save file as bytes (or
 * none), and what was asked of it. */
struct FakeFrontend {
    uint8_t progress[SAVE_PROGRESS_SIZE] = {};
    OptionBlock options = {};
    std::optional<std::vector<uint8_t>> file; /* the 898-byte payload */
    int writes = 0, globalSaves = 0, slotLoads = 0, quits = 0;
    std::vector<int> states;
    int newGamePending = 0;
    int32_t lives = 0, pickupTotal = 0;
    int creditsMode = 0;

    static FakeFrontend &Get()
    {
        static FakeFrontend fake;
        return fake;
    }
    static void Defaults(uint8_t *payload)
    {
        memset(payload, 0, SAVE_PAYLOAD_SIZE);
        for (int slot = 0; slot < SAVE_SLOTS; slot++)
            payload[SAVE_SLOT_PROGRESS_OFFSET(slot) + PROGRESS_ACHIEVEMENTS] = 1;
    }
    static FakeFrontend &Install()
    {
        Get() = FakeFrontend();
        FrontendGameLink link = {};
        link.setGameState = [](int s) { Get().states.push_back(s); };
        link.requestQuit = [] { Get().quits++; };
        link.progress = Get().progress;
        link.options = (uint8_t *)&Get().options;
        link.readSaveFile = [](uint8_t *payload) {
            if (!Get().file)
                return 0;
            memcpy(payload, Get().file->data(), SAVE_PAYLOAD_SIZE);
            return 1;
        };
        link.writeSaveFile = [](const uint8_t *payload) {
            Get().file = std::vector<uint8_t>(payload, payload + SAVE_PAYLOAD_SIZE);
            Get().writes++;
            return 0;
        };
        link.defaultPayload = Defaults;
        link.saveGlobalData = [] {
            Get().globalSaves++;
            return 0;
        };
        link.loadSlot = [] {
            Get().slotLoads++;
            if (!Get().file)
                return -1;
            memcpy(Get().progress, Get().file->data() + SAVE_SLOT_PROGRESS_OFFSET(Get().options.currentSlot),
                   SAVE_PROGRESS_SIZE);
            return 0;
        };
        link.dbText = [](const char *token) { return strcmp(token, "Empty") == 0 ? "Vide" : token; };
        link.newGamePending = &Get().newGamePending;
        link.playerLives = &Get().lives;
        link.pickupTotal = &Get().pickupTotal;
        link.creditsReturnMode = &Get().creditsMode;
        FRONTEND_SetGameLink(&link);
        return Get();
    }
    /* A save file whose slot holds a progress block with these values. */
    void PutSlot(int slot, uint32_t code, int32_t lives_, uint32_t jigsaw, int32_t completion, uint8_t achievements)
    {
        if (!file) {
            file = std::vector<uint8_t>(SAVE_PAYLOAD_SIZE);
            Defaults(file->data());
        }
        uint8_t *p = file->data() + SAVE_SLOT_PROGRESS_OFFSET(slot);
        memcpy(p + PROGRESS_WORLD, &code, 4);
        memcpy(p + PROGRESS_LIVES, &lives_, 4);
        memcpy(p + PROGRESS_JIGSAW, &jigsaw, 4);
        memcpy(p + PROGRESS_PERCENT, &completion, 4);
        p[PROGRESS_ACHIEVEMENTS] = achievements;
        snprintf((char *)file->data() + SAVE_SLOT_OFFSET(slot), SAVE_DESCRIPTION_SIZE, "slot %d", slot);
    }
};

int32_t Read32(const uint8_t *p)
{
    int32_t v;
    memcpy(&v, p, 4);
    return v;
}

class FrontendScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string remaster = TestGameDir() + "/remaster";
        if (!std::filesystem::exists(remaster + "/ui/frontend.rml"))
            GTEST_SKIP() << "the game folder is not built";
        game = &FakeGame::Install(remaster);
        fake = &FakeFrontend::Install();
        /* A colour left by an earlier failure would read as this test's. */
        while (RendererPreFadeDepth() > 0)
            RendererPopPreFadeColour();
        FrontendUIController::ResetIdleTime();
        ui = std::make_unique<TarqUI>(nullptr);
        root = ui->GetRoot();
        root->CreateScreens();
        root->SwitchScreen(UI_SCREEN_MAIN_MENU);
        for (int i = 0; i < UI_INPUT_SETTLE_FRAMES; i++)
            root->Render(0.f);
        fe = root->GetFrontend();
        ASSERT_NE(fe, nullptr);
        doc = fe->GetDocument();
        ASSERT_NE(doc, nullptr);
        game->sounds.clear();
    }
    void TearDown() override
    {
        if (ui) {
            EXPECT_EQ(RendererPreFadeDepth(), 0) << "a dialog's veil was left on the stack";
        }
        ui.reset();
        FRONTEND_SetGameLink(nullptr);
        UI_SetGameLink(nullptr);
    }
    /* One press and release of a UI action through the root, then a frame. */
    void Press(int action)
    {
        SDL_Event e = {};
        e.type = SDL_KEYDOWN;
        game->down[action] = true;
        ui->OnSDLEvent(e);
        game->down[action] = false;
        e.type = SDL_KEYUP;
        ui->OnSDLEvent(e);
        root->Render(0.f);
    }
    std::string Focused()
    {
        Rml::Element *e = doc->GetFocusLeafNode();
        return e ? e->GetId() : std::string();
    }
    /* Runs call as the document would on an event of that type with that key; whether
     * the event went on past the element. */
    bool Fire(const std::string &call, const char *type = "click", int key = 0)
    {
        Rml::Element *probe = doc->GetElementById("probe");
        if (probe)
            doc->RemoveChild(probe);
        Rml::ElementPtr made = doc->CreateElement("div");
        made->SetId("probe");
        made->SetAttribute(std::string("data-event-") + type, call);
        probe = doc->AppendChild(std::move(made));
        Rml::Dictionary parameters;
        if (key)
            parameters["key_identifier"] = key;
        return probe->DispatchEvent(type, parameters);
    }
    /* Enters the save panel as the main menu's "New Game" does. */
    void EnterSaves()
    {
        ASSERT_EQ(fe->GetMenuState(), FRONTEND_MENU_MAIN);
        Press(UI_ACTION_ACCEPT);
        ASSERT_EQ(fe->GetMenuState(), FRONTEND_MENU_SAVES);
    }
    std::string SlotPlace(int slot)
    {
        Rml::ElementList places;
        doc->GetElementById("save-" + std::to_string(slot))->GetElementsByClassName(places, "slot-place");
        for (Rml::Element *e : places)
            if (e->IsVisible(false))
                return e->GetInnerRML();
        return std::string();
    }

    FakeGame *game = nullptr;
    FakeFrontend *fake = nullptr;
    std::unique_ptr<TarqUI> ui;
    TarqUIRoot *root = nullptr;
    FrontendUIController *fe = nullptr;
    Rml::ElementDocument *doc = nullptr;
};

TEST(FrontendSlotLabel, WorldsAndTheLastIsland)
{
    const char *worlds[10] = {"1", "2", "3", "B1", "4", "5", "6", "B2", "S1", "S2"};
    const char *last[10] = {"1", "2", "3", "4", "B", "6", "7", "8", "9", "10"};
    for (uint32_t n = 0; n < 10; n++) {
        EXPECT_EQ(FRONTEND_SlotLabel(10 + n), worlds[n]) << 10 + n;
        EXPECT_EQ(FRONTEND_SlotLabel(40 + n), worlds[n]) << 40 + n;
        EXPECT_EQ(FRONTEND_SlotLabel(50 + n), last[n]) << 50 + n;
    }
    EXPECT_EQ(FRONTEND_SlotLabel(0), "1"); /* a cleared slot */
    EXPECT_EQ(FRONTEND_SlotLabel(60), "1");
}

TEST_F(FrontendScreen, SaveRowsShowEachSlotsProgress)
{
    struct Case {
        uint32_t code;
        const char *place; /* as the document holds it, before translation */
    } cases[] = {{10, "#LevelIsland 1 - 1"}, {12, "#LevelIsland 1 - 3"}, {13, "#LevelIsland 1 - B1"}, {17, "#LevelIsland 1 - B2"},
                 {19, "#LevelIsland 1 - S2"}, {28, "#LevelIsland 2 - S1"}, {53, "#LevelIsland 5 - 4"}, {54, "#LevelIsland 5 - B"},
                 {59, "#LevelIsland 5 - 10"}, {0, "#Empty"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        fake->PutSlot(1, c.code, 7, 0x1FF, 42, 0);
        fe->SetMenuState(FRONTEND_MENU_SAVES); /* reads the file again */
        root->Render(0.f);
        const FrontendUIModel::SaveSlotData &row = fe->GetModel()->GetSaveSlots()[1];
        EXPECT_EQ(row.level, int(c.code / 10));
        EXPECT_EQ(row.sublevel, FRONTEND_SlotLabel(c.code));
        EXPECT_EQ(SlotPlace(1), c.place);
    }
    const FrontendUIModel::SaveSlotData &row = fe->GetModel()->GetSaveSlots()[1];
    EXPECT_EQ(row.lives, 7);
    EXPECT_EQ(row.jigsaw_no, 8); /* only the low eight bits are pieces */
    EXPECT_EQ(row.completion, 42);
    EXPECT_FALSE(row.achievements);
    /* The other slots hold the file's defaults: a cleared progress. */
    EXPECT_EQ(fe->GetModel()->GetSaveSlots()[0].level, 0);
    EXPECT_EQ(fe->GetModel()->GetSaveSlots()[0].lives, 0);
    EXPECT_TRUE(fe->GetModel()->GetSaveSlots()[0].achievements);
    EXPECT_EQ(fake->writes, 0); /* a readable file is only read */
}

/* A slot counts its lives as the heads-up display counts the lives in play ("player_lives",
 * the spare lives: the one being played left out), so a slot stored with 3 lives reads
 * as the game shows them once it continues. */
TEST_F(FrontendScreen, ASlotsLivesReadAsTheHeadsUpDisplayCountsThem)
{
    const struct {
        int32_t lives;
        const char *shown; /* as the document holds it, before translation */
    } cases[] = {{3, "#SlotLives 2"}, {1, "#SlotLives 0"}, {0, "#SlotLives 0"}, {12, "#SlotLives 11"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lives);
        fake->PutSlot(2, 21, c.lives, 0, 10, 1);
        fe->SetMenuState(FRONTEND_MENU_SAVES);
        root->Render(0.f);
        Rml::ElementList details;
        doc->GetElementById("save-2")->GetElementsByClassName(details, "slot-details");
        ASSERT_EQ(details.size(), 1u);
        ASSERT_GT(details[0]->GetNumChildren(), 0);
        EXPECT_EQ(details[0]->GetChild(0)->GetInnerRML(), c.shown);
    }
}

TEST_F(FrontendScreen, WithoutASaveFileThePanelWritesThreeEmptySlots)
{
    fake->options.currentSlot = 2;
    EnterSaves();
    EXPECT_EQ(Focused(), "save-2"); /* the current slot */
    ASSERT_EQ(fake->writes, 1);
    for (int slot = 0; slot < SAVE_SLOTS; slot++) {
        SCOPED_TRACE(slot);
        const FrontendUIModel::SaveSlotData &row = fe->GetModel()->GetSaveSlots()[size_t(slot)];
        EXPECT_EQ(row.level, 1);
        EXPECT_EQ(row.sublevel, "1");
        EXPECT_EQ(row.lives, 3);
        EXPECT_EQ(row.jigsaw_no, 0);
        EXPECT_EQ(row.completion, 0);
        EXPECT_TRUE(row.achievements);
        const uint8_t *stored = fake->file->data();
        EXPECT_STREQ((const char *)stored + SAVE_SLOT_OFFSET(slot), "Vide");
        EXPECT_EQ(Read32(stored + SAVE_SLOT_PROGRESS_OFFSET(slot) + PROGRESS_WORLD), 10);
        EXPECT_EQ(Read32(stored + SAVE_SLOT_PROGRESS_OFFSET(slot) + PROGRESS_LIVES), 3);
        EXPECT_EQ(SlotPlace(slot), "#LevelIsland 1 - 1");
    }
    /* BACK leaves for the main menu. */
    Press(UI_ACTION_BACK);
    EXPECT_EQ(fe->GetMenuState(), FRONTEND_MENU_MAIN);
    EXPECT_EQ(Focused(), "new-game-button");
}

TEST_F(FrontendScreen, NewGameInAnEmptySlotAndContinueInAPlayedOne)
{
    fake->PutSlot(0, 23, 5, 0x3, 30, 1);
    const std::vector<uint8_t> before = *fake->file;
    memset(fake->progress, 0x5A, sizeof fake->progress);
    fake->lives = 1;
    fake->pickupTotal = 50;
    EnterSaves();
    EXPECT_EQ(Focused(), "save-0");
    Press(UI_ACTION_DOWN); /* slot 1 (empty) becomes current, with its stored progress */
    EXPECT_EQ(Focused(), "save-1");
    EXPECT_EQ(fake->options.currentSlot, 1);
    EXPECT_EQ(Read32(fake->progress + PROGRESS_WORLD), 0);
    game->sounds.clear();

    Press(UI_ACTION_ACCEPT);
    EXPECT_EQ(fake->states, std::vector<int>{kStateIsland});
    EXPECT_EQ(fake->newGamePending, 1);
    EXPECT_EQ(fake->lives, 3);
    EXPECT_EQ(fake->pickupTotal, 0);
    EXPECT_EQ(fake->globalSaves, 1);
    EXPECT_EQ(fake->slotLoads, 0);
    uint8_t cleared[SAVE_PROGRESS_SIZE] = {};
    cleared[PROGRESS_ACHIEVEMENTS] = 1;
    EXPECT_EQ(memcmp(fake->progress, cleared, sizeof cleared), 0);
    EXPECT_EQ(*fake->file, before); /* the slot's record waits for the game's own save */
    EXPECT_EQ(game->sounds.back().first, "START");

    /* Slot 0 holds a game: Return continues it. */
    fake->states.clear();
    Press(UI_ACTION_UP);
    EXPECT_EQ(fake->options.currentSlot, 0);
    Press(UI_ACTION_ACCEPT);
    EXPECT_EQ(fake->states, std::vector<int>{kStateIsland});
    EXPECT_EQ(fake->slotLoads, 1);
    EXPECT_EQ(fake->newGamePending, 0);
    EXPECT_EQ(Read32(fake->progress + PROGRESS_WORLD), 23);
    EXPECT_EQ(fake->globalSaves, 1);
}

TEST_F(FrontendScreen, DeleteAsksFirstAndRewritesOnlyItsSlot)
{
    fake->PutSlot(0, 12, 4, 0x1, 10, 1);
    fake->PutSlot(1, 31, 9, 0xFF, 55, 1);
    fake->PutSlot(2, 44, 2, 0x7, 80, 0);
    fake->file->at(SAVE_OPTIONS_OFFSET + 4) = 9; /* an option in the file */
    const std::vector<uint8_t> before = *fake->file;
    EnterSaves();
    Press(UI_ACTION_DOWN);
    ASSERT_EQ(Focused(), "save-1");

    /* Delete asks; BACK declines and nothing is written. */
    Press(UI_ACTION_DELETE);
    EXPECT_EQ(fe->GetModalState(), FRONTEND_MODAL_DELETE);
    EXPECT_EQ(RendererPreFadeDepth(), 1);
    EXPECT_EQ(Focused(), "delete-no-button");
    Press(UI_ACTION_BACK);
    EXPECT_EQ(fe->GetModalState(), FRONTEND_MODAL_NONE);
    EXPECT_EQ(fe->GetMenuState(), FRONTEND_MENU_SAVES);
    EXPECT_EQ(RendererPreFadeDepth(), 0);
    EXPECT_EQ(Focused(), "save-1");
    EXPECT_EQ(*fake->file, before);

    Press(UI_ACTION_DELETE);
    EXPECT_EQ(RendererPreFadeDepth(), 1);
    game->sounds.clear();
    doc->GetElementById("delete-yes-button")->Click();
    root->Render(0.f);
    EXPECT_EQ(fe->GetModalState(), FRONTEND_MODAL_NONE);
    EXPECT_EQ(RendererPreFadeDepth(), 0);
    EXPECT_EQ(Focused(), "save-1");
    EXPECT_EQ(game->sounds.back().first, "START");
    ASSERT_EQ(fake->writes, 1);
    const std::vector<uint8_t> &after = *fake->file;
    const size_t start = SAVE_SLOT_PROGRESS_OFFSET(1), end = start + SAVE_PROGRESS_SIZE;
    for (size_t i = 0; i < SAVE_PAYLOAD_SIZE; i++) {
        if (i >= start && i < end)
            EXPECT_EQ(after[i], i == start + PROGRESS_ACHIEVEMENTS ? 1 : 0) << "byte " << i;
        else
            EXPECT_EQ(after[i], before[i]) << "byte " << i; /* descriptions and options too */
    }
    const FrontendUIModel::SaveSlotData &row = fe->GetModel()->GetSaveSlots()[1];
    EXPECT_EQ(row.level, 0);
    EXPECT_EQ(row.sublevel, "1");
    EXPECT_EQ(row.lives, 0);
    EXPECT_TRUE(row.achievements);
    EXPECT_EQ(fake->newGamePending, 1);

    /* A slot with nothing to lose is not offered for deletion by key. */
    Press(UI_ACTION_DELETE);
    EXPECT_EQ(fe->GetModalState(), FRONTEND_MODAL_NONE);
    EXPECT_EQ(RendererPreFadeDepth(), 0);
}

TEST_F(FrontendScreen, BackOnTheMainMenuOpensTheQuitDialogAndBackClosesIt)
{
    Rml::Element *menu = doc->GetElementById("main-menu");
    Press(UI_ACTION_BACK);
    EXPECT_EQ(fe->GetModalState(), FRONTEND_MODAL_QUIT);
    EXPECT_EQ(RendererPreFadeDepth(), 1);
    float veil[4];
    ASSERT_EQ(RendererGetPreFadeColour(veil), 1);
    EXPECT_FLOAT_EQ(veil[3], 0.75f);
    EXPECT_TRUE(menu->IsClassSet("disabled"));
    ASSERT_NE(menu->GetLocalProperty("display"), nullptr);
    EXPECT_EQ(menu->GetLocalProperty("display")->ToString(), "none");
    EXPECT_TRUE(doc->GetElementById("quit-modal")->IsVisible(false));
    EXPECT_EQ(Focused(), "quit-no-button");

    Press(UI_ACTION_BACK);
    EXPECT_EQ(fe->GetModalState(), FRONTEND_MODAL_NONE);
    EXPECT_EQ(RendererPreFadeDepth(), 0);
    EXPECT_FALSE(menu->IsClassSet("disabled"));
    EXPECT_EQ(menu->GetLocalProperty("display"), nullptr);
    EXPECT_EQ(Focused(), "new-game-button");
    EXPECT_EQ(fake->quits, 0);

    /* Yes quits. */
    Press(UI_ACTION_BACK);
    doc->GetElementById("quit-yes-button")->Click();
    EXPECT_EQ(fake->quits, 1);
    Press(UI_ACTION_BACK);
    EXPECT_EQ(RendererPreFadeDepth(), 0);
}

TEST_F(FrontendScreen, ClosingTakesOffOnlyTheVeilsTheScreenPushed)
{
    /* Another owner's colour stays under a close with no dialog open. */
    const float other[4] = {1.f, 0.f, 0.f, 0.5f};
    RendererPushPreFadeColour(other);
    fe->CloseModal();
    EXPECT_EQ(RendererPreFadeDepth(), 1);
    /* A dialog opened over another: one close takes both veils. */
    fe->OpenModal(FRONTEND_MODAL_QUIT);
    fe->OpenModal(FRONTEND_MODAL_SECRET);
    EXPECT_EQ(RendererPreFadeDepth(), 3);
    EXPECT_EQ(Focused(), "secret-close-button");
    Press(UI_ACTION_BACK);
    EXPECT_EQ(fe->GetModalState(), FRONTEND_MODAL_NONE);
    EXPECT_EQ(RendererPreFadeDepth(), 1);
    float top[4];
    ASSERT_EQ(RendererGetPreFadeColour(top), 1);
    EXPECT_FLOAT_EQ(top[0], 1.f);
    RendererPopPreFadeColour();
    EXPECT_EQ(RendererPreFadeDepth(), 0);
}

TEST_F(FrontendScreen, ThirtyIdleSecondsOnTheMainMenuStartTheDemoOnce)
{
    for (int i = 0; i < 30; i++)
        root->Render(1.f);
    EXPECT_TRUE(fake->states.empty()); /* 30 s is not more than 30 s */
    root->Render(0.5f);
    EXPECT_EQ(fake->states, std::vector<int>{kStateDemo});
    EXPECT_FLOAT_EQ(FrontendUIController::GetIdleTime(), 0.f);
    root->Render(1.f);
    EXPECT_EQ(fake->states, std::vector<int>{kStateDemo});

    /* 29.9 s, then a key: no demo, the count starts again. */
    fake->states.clear();
    FrontendUIController::ResetIdleTime();
    root->Render(29.9f);
    Press(UI_ACTION_DOWN);
    EXPECT_FLOAT_EQ(FrontendUIController::GetIdleTime(), 0.f);
    root->Render(0.2f);
    EXPECT_TRUE(fake->states.empty());

    /* Time on another panel does not count; coming back does not reset the count. */
    fe->SetMenuState(FRONTEND_MENU_OPTIONS);
    root->Render(100.f);
    EXPECT_TRUE(fake->states.empty());
    fe->SetMenuState(FRONTEND_MENU_MAIN);
    EXPECT_FLOAT_EQ(FrontendUIController::GetIdleTime(), 0.2f);
    EXPECT_EQ(RendererPreFadeDepth(), 0);
}

TEST_F(FrontendScreen, TheDemoClosesAQuitDialogLeftOpen)
{
    Press(UI_ACTION_BACK);
    ASSERT_EQ(RendererPreFadeDepth(), 1);
    root->Render(31.f);
    EXPECT_EQ(fake->states, std::vector<int>{kStateDemo});
    EXPECT_EQ(fe->GetModalState(), FRONTEND_MODAL_NONE);
    EXPECT_EQ(RendererPreFadeDepth(), 0);
    EXPECT_FALSE(doc->GetElementById("main-menu")->IsClassSet("disabled"));
    /* The screen comes back from the demo with its menu usable. */
    root->SwitchScreen(UI_SCREEN_DEMO);
    root->SwitchScreen(UI_SCREEN_MAIN_MENU);
    EXPECT_EQ(RendererPreFadeDepth(), 0);
    EXPECT_EQ(Focused(), "new-game-button");
}

TEST_F(FrontendScreen, EventsWithMissingOrOutOfRangeArgumentsDoNothing)
{
    struct Case {
        const char *call;
        const char *type;
        int key;
    } cases[] = {
        {"set_menu_state(10)", "click", 0},       {"set_menu_state(-1)", "click", 0},
        {"set_menu_state()", "click", 0},         {"open_modal(3)", "click", 0},
        {"open_modal(-1)", "click", 0},           {"open_modal()", "click", 0},
        {"set_game_state(0)", "click", 0},        {"set_game_state(12)", "click", 0},
        {"set_game_state()", "click", 0},         {"set_selected_save(3)", "click", 0},
        {"set_selected_save(-1)", "click", 0},    {"set_selected_save()", "click", 0},
        {"play_game(-1)", "click", 0},            {"play_game()", "click", 0},
        {"set_menu_state('x')", "click", 0},      {"keydown_to_set_menu_state(16)", "keydown", kKeyE},
        {"keydown_to_set_menu_state(16, 10)", "keydown", kKeyE},
        {"keydown_to_set_menu_state(16, 2)", "keydown", kKeyDelete}, /* another key */
        {"keydown_to_open_modal(16)", "keydown", kKeyE},
        {"keydown_to_open_modal(16, 3)", "keydown", kKeyE},
        {"keydown_to_open_modal(99, 0)", "keydown", kKeyDelete}, /* nothing to lose */
        {"keydown_to_close_modal()", "keydown", kKeyE},
    };
    fake->options.currentSlot = 1;
    fake->progress[PROGRESS_ACHIEVEMENTS] = 1; /* a fresh game: nothing a delete would lose */
    for (const Case &c : cases) {
        SCOPED_TRACE(c.call);
        game->sounds.clear();
        EXPECT_TRUE(Fire(c.call, c.type, c.key)) << "the event was stopped";
        EXPECT_EQ(fe->GetMenuState(), FRONTEND_MENU_MAIN);
        EXPECT_EQ(fe->GetModalState(), FRONTEND_MODAL_NONE);
        EXPECT_EQ(RendererPreFadeDepth(), 0);
        EXPECT_TRUE(fake->states.empty());
        EXPECT_TRUE(game->sounds.empty());
        EXPECT_EQ(fake->options.currentSlot, 1);
        EXPECT_EQ(fake->writes + fake->globalSaves + fake->slotLoads, 0);
    }

    /* The same events in range act and stop. */
    EXPECT_FALSE(Fire("keydown_to_set_menu_state(16, 2)", "keydown", kKeyE));
    EXPECT_EQ(fe->GetMenuState(), FRONTEND_MENU_OPTIONS);
    EXPECT_EQ(Focused(), "controls-button");
    EXPECT_FALSE(Fire("open_modal(2)"));
    EXPECT_EQ(RendererPreFadeDepth(), 1);
    /* A close on another key closes nothing but still stops the event. */
    EXPECT_FALSE(Fire("keydown_to_close_modal(16)", "keydown", kKeyLeft));
    EXPECT_EQ(fe->GetModalState(), FRONTEND_MODAL_QUIT);
    EXPECT_FALSE(Fire("keydown_to_close_modal(16)", "keydown", kKeyE));
    EXPECT_EQ(fe->GetModalState(), FRONTEND_MODAL_NONE);
    EXPECT_EQ(RendererPreFadeDepth(), 0);
    EXPECT_FALSE(Fire("set_menu_state(0)"));
    EXPECT_EQ(Focused(), "new-game-button");

    /* "set_game_state" acts but lets the event go on; the credits come back to the
     * options menu. */
    EXPECT_TRUE(Fire("set_game_state(6)"));
    EXPECT_EQ(fake->states, std::vector<int>{kStateCredits});
    EXPECT_EQ(fake->creditsMode, 2);
    EXPECT_TRUE(Fire("set_game_state(4)"));
    EXPECT_EQ(fake->states, (std::vector<int>{kStateCredits, kStateBonus}));
    EXPECT_EQ(fake->creditsMode, 2);
    EXPECT_EQ(RendererPreFadeDepth(), 0);
}

TEST_F(FrontendScreen, OptionPanelsReturnToTheOptionsMenu)
{
    Press(UI_ACTION_DOWN);
    Press(UI_ACTION_DOWN);
    ASSERT_EQ(Focused(), "options-button");
    Press(UI_ACTION_ACCEPT);
    ASSERT_EQ(fe->GetMenuState(), FRONTEND_MENU_OPTIONS);
    EXPECT_EQ(Focused(), "controls-button");
    EXPECT_FALSE(doc->GetElementById("debug-button")->IsVisible(false)); /* not unlocked */
    struct Case {
        int state;
        const char *focus;
    } cases[] = {{FRONTEND_MENU_CONTROLS, "invert-y"},       {FRONTEND_MENU_AUDIO, "music-volume"},
                 {FRONTEND_MENU_DISPLAY, "window-setting"},  {FRONTEND_MENU_GRAPHICS, "render-setting"},
                 {FRONTEND_MENU_LICENSES, "license-viewer"}, {FRONTEND_MENU_DEBUG, "first-option"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.state);
        fe->SetMenuState(c.state);
        EXPECT_EQ(Focused(), c.focus);
        EXPECT_NE(fe->GetStateEntry(c.state).subController, nullptr);
        EXPECT_EQ(fe->GetStateEntry(c.state).subController->GetOwner(), fe);
        Press(UI_ACTION_BACK);
        EXPECT_EQ(fe->GetMenuState(), FRONTEND_MENU_OPTIONS);
        EXPECT_EQ(Focused(), "controls-button");
    }
    /* The debug item appears once the option block says so. */
    fake->options.debugUnlocked = 1;
    fe->SetMenuState(FRONTEND_MENU_OPTIONS);
    EXPECT_TRUE(doc->GetElementById("debug-button")->IsVisible(false));
    Press(UI_ACTION_UP);
    EXPECT_EQ(Focused(), "debug-button");
    Press(UI_ACTION_BACK);
    EXPECT_EQ(fe->GetMenuState(), FRONTEND_MENU_MAIN);
    EXPECT_EQ(RendererPreFadeDepth(), 0);
}

/* The credits, chosen in the options menu and left with the back action, come back to
 * the options menu with the cursor on Credits; the options menu entered afresh from the
 * main menu starts on its first item again. */
TEST_F(FrontendScreen, BackingOutOfTheCreditsPutsTheCursorOnCredits)
{
    fe->SetMenuState(FRONTEND_MENU_OPTIONS);
    for (int i = 0; i < 4; i++)
        Press(UI_ACTION_DOWN);
    ASSERT_EQ(Focused(), "credits-button");
    Press(UI_ACTION_ACCEPT);
    ASSERT_EQ(fake->states, std::vector<int>{kStateCredits});
    root->SwitchScreen(UI_SCREEN_CREDITS);
    UIController *credits = root->GetScreen(UI_SCREEN_CREDITS);
    ASSERT_NE(credits, nullptr);
    EXPECT_TRUE(credits->HandleAction(UI_ACTION_BACK));
    root->SwitchScreen(UI_SCREEN_MAIN_MENU);
    EXPECT_EQ(fe->GetMenuState(), FRONTEND_MENU_OPTIONS);
    EXPECT_EQ(Focused(), "credits-button");

    Press(UI_ACTION_BACK);
    ASSERT_EQ(fe->GetMenuState(), FRONTEND_MENU_MAIN);
    fe->SetMenuState(FRONTEND_MENU_OPTIONS);
    EXPECT_EQ(Focused(), "controls-button");
}

/* Each main-menu entry, chosen and then backed out of, whether it opened a panel, a
 * dialog or another screen, leaves the cursor on itself; and leaving for another screen
 * does not move the cursor on the way out. */
TEST_F(FrontendScreen, BackingOutOfAnyTitleEntryPutsTheCursorBackOnIt)
{
    struct Case {
        const char *entry;
        int downs;
        std::function<void()> backOut;
    } cases[] = {
        {"new-game-button", 0, [&] { Press(UI_ACTION_BACK); }},
        {"continue-button", 1, [&] { Press(UI_ACTION_BACK); }},
        {"options-button", 2, [&] { Press(UI_ACTION_BACK); }},
        {"bonus-button", 3,
         [&] {
             ASSERT_EQ(fake->states, std::vector<int>{kStateBonus});
             EXPECT_EQ(Focused(), "bonus-button") << "the cursor moved as the screen was left";
             root->SwitchScreen(UI_SCREEN_BONUS_CONTENT);
             root->SwitchScreen(UI_SCREEN_MAIN_MENU);
         }},
        {"quit-button", 4,
         [&] {
             ASSERT_EQ(fe->GetModalState(), FRONTEND_MODAL_QUIT);
             Press(UI_ACTION_BACK);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        fe->SetMenuState(FRONTEND_MENU_MAIN);
        fe->FocusCurrentEntry();
        fake->states.clear();
        for (int i = 0; i < c.downs; i++)
            Press(UI_ACTION_DOWN);
        ASSERT_EQ(Focused(), c.entry);
        Press(UI_ACTION_ACCEPT);
        c.backOut();
        EXPECT_EQ(fe->GetMenuState(), FRONTEND_MENU_MAIN);
        EXPECT_EQ(fe->GetModalState(), FRONTEND_MODAL_NONE);
        EXPECT_EQ(Focused(), c.entry);
        EXPECT_EQ(RendererPreFadeDepth(), 0);
    }

    /* A dialog the back action opened elsewhere on the menu gives the cursor back there. */
    Press(UI_ACTION_UP);
    ASSERT_EQ(Focused(), "bonus-button");
    Press(UI_ACTION_BACK);
    ASSERT_EQ(fe->GetModalState(), FRONTEND_MODAL_QUIT);
    Press(UI_ACTION_BACK);
    EXPECT_EQ(Focused(), "bonus-button");
    /* A panel entered afresh still starts on its first item. */
    fe->SetMenuState(FRONTEND_MENU_OPTIONS);
    EXPECT_EQ(Focused(), "controls-button");
}

} // namespace

namespace {

/* The model alone in a context of its own. */
TEST(FrontendModel, StartValuesAndWhatEachSetterMarksDirty)
{
    const std::string remaster = TestGameDir() + "/remaster";
    if (!std::filesystem::exists(remaster + "/ui/frontend.rml"))
        GTEST_SKIP() << "the game folder is not built";
    FakeGame::Install(remaster);
    FakeFrontend &fake = FakeFrontend::Install();
    auto ui = std::make_unique<TarqUI>(nullptr);
    Rml::Context *context = ui->GetRoot()->GetContext();
    {
        FrontendUIModel model(context, "frontend-probe");
        Rml::DataModelHandle handle = model.GetModelHandle();
        ASSERT_TRUE(handle);
        EXPECT_EQ(model.GetMenuState(), 0);
        EXPECT_EQ(model.GetModalState(), FRONTEND_MODAL_NONE);
        EXPECT_EQ(model.GetPassword(), FrontendUIModel::Password{});
        ASSERT_EQ(model.GetSaveSlots().size(), 3u);
        EXPECT_EQ(model.GetSaveSlots()[2].sublevel, "");
        EXPECT_FALSE(model.GetSaveSlots()[2].achievements);

        context->Update(); /* clean */
        model.SetMenuState(0);
        EXPECT_FALSE(handle.IsVariableDirty("menu_state"));
        model.SetMenuState(2);
        EXPECT_TRUE(handle.IsVariableDirty("menu_state"));
        model.SetModalState(FRONTEND_MODAL_NONE);
        EXPECT_TRUE(handle.IsVariableDirty("modal_state"));
        context->Update();
        model.SetPasswordSymbol(15, 2);
        model.SetPasswordSymbol(-1, 0);
        EXPECT_TRUE(handle.IsVariableDirty("password"));
        EXPECT_EQ(model.GetPassword(), FrontendUIModel::Password{});
        model.SetPasswordSymbol(14, 3);
        EXPECT_EQ(model.GetPassword()[14], 3);
        model.ClearPassword();
        for (int v : model.GetPassword())
            EXPECT_EQ(v, FRONTEND_PASSWORD_CLEARED);

        /* "show_delete_prompt" reads the live progress. */
        fake.progress[PROGRESS_ACHIEVEMENTS] = 1;
        EXPECT_FALSE(FrontendUIModel::ShowDeletePrompt()); /* a fresh game */
        fake.progress[PROGRESS_PERCENT] = 1;
        EXPECT_TRUE(FrontendUIModel::ShowDeletePrompt());
        fake.progress[PROGRESS_PERCENT] = 0;
        fake.progress[PROGRESS_ACHIEVEMENTS] = 0; /* achievements given up by a password */
        EXPECT_TRUE(FrontendUIModel::ShowDeletePrompt());

        /* A second model of the same name is refused and leaves the first alone. */
        FrontendUIModel twin(context, "frontend-probe");
        EXPECT_FALSE(twin.GetModelHandle());
    }
    EXPECT_FALSE(context->GetDataModel("frontend-probe")); /* removed with its owner */
    ui.reset();
    FRONTEND_SetGameLink(nullptr);
    UI_SetGameLink(nullptr);
}

TEST_F(FrontendScreen, MenuStateAndDialogSurviveAnotherScreen)
{
    /* The credits ask for the options menu before the title screen shows again. */
    root->SwitchScreen(UI_SCREEN_CREDITS);
    ui->SetFrontendMenuState(FRONTEND_MENU_OPTIONS);
    root->SwitchScreen(UI_SCREEN_MAIN_MENU);
    EXPECT_EQ(fe->GetMenuState(), FRONTEND_MENU_OPTIONS);
    EXPECT_EQ(Focused(), "controls-button");

    /* A dialog open when another screen shows is open and focused again after it. */
    Press(UI_ACTION_BACK);
    Press(UI_ACTION_BACK);
    ASSERT_EQ(fe->GetModalState(), FRONTEND_MODAL_QUIT);
    root->SwitchScreen(UI_SCREEN_BONUS_CONTENT);
    root->SwitchScreen(UI_SCREEN_MAIN_MENU);
    EXPECT_EQ(fe->GetModalState(), FRONTEND_MODAL_QUIT);
    EXPECT_EQ(Focused(), "quit-no-button");
    EXPECT_EQ(RendererPreFadeDepth(), 1);
    Press(UI_ACTION_BACK);
    EXPECT_EQ(RendererPreFadeDepth(), 0);
}

} // namespace

namespace {

/* An audio sub-screen that lets the player leave only when told to. */
class GatedAudio : public AudioOptionsController {
public:
    GatedAudio(Rml::Context *context, std::string name) : AudioOptionsController(context, std::move(name)) {}
    bool HandleEscape(int) override { return mayLeave; }
    bool mayLeave = false;
};

/* A title screen built by hand with only an audio sub-screen: the others are reported
 * missing, their panels are left at once, and the audio panel stays while its
 * sub-screen declines. */
TEST(FrontendSubScreens, MissingOnesAreReportedAndADecliningOneKeepsItsPanel)
{
    const std::string remaster = TestGameDir() + "/remaster";
    if (!std::filesystem::exists(remaster + "/ui/frontend.rml"))
        GTEST_SKIP() << "the game folder is not built";
    FakeGame::Install(remaster);
    FakeFrontend::Install();
    CapturedLog().clear();
    SDL_LogSetAllPriority(SDL_LOG_PRIORITY_VERBOSE);
    CaptureSdlLog();
    auto ui = std::make_unique<TarqUI>(nullptr);
    Rml::Context *context = ui->GetRoot()->GetContext();
    {
        GatedAudio audio(context, "audio-options");
        FrontendUIController fe(context, {&audio});
        for (const char *name : {"Controls", "Display", "Graphics", "Lincese", "Debug"})
            EXPECT_EQ(CountLog(std::string("FrontendUIController::SetupStateTable: ") + name + " subcontroller not found."),
                      1)
                << name;
        EXPECT_EQ(CountLog("subcontroller not found."), 5);
        EXPECT_EQ(CountLog("not found."), 5); /* every element of the document is there */
        fe.SetVisible(true);

        fe.SetMenuState(FRONTEND_MENU_AUDIO);
        EXPECT_EQ(audio.GetOwner(), &fe);
        EXPECT_EQ(audio.GetEntry()->elementId, "audio-settings");
        EXPECT_TRUE(fe.HandleAction(UI_ACTION_BACK));
        EXPECT_EQ(fe.GetMenuState(), FRONTEND_MENU_AUDIO);
        EXPECT_FALSE(fe.HandleAction(UI_ACTION_ACCEPT)); /* the document's */
        audio.mayLeave = true;
        EXPECT_TRUE(fe.HandleAction(UI_ACTION_BACK));
        EXPECT_EQ(fe.GetMenuState(), FRONTEND_MENU_OPTIONS);
        Rml::Element *focus = fe.GetDocument()->GetFocusLeafNode();
        EXPECT_EQ(focus ? focus->GetId() : "", "controls-button");

        /* A panel without its sub-screen: nothing to ask, BACK leaves it. */
        fe.SetMenuState(FRONTEND_MENU_GRAPHICS);
        fe.Update(1.f);
        EXPECT_TRUE(fe.HandleAction(UI_ACTION_BACK));
        EXPECT_EQ(fe.GetMenuState(), FRONTEND_MENU_OPTIONS);
    }
    ui.reset();
    ReleaseLogs();
    FRONTEND_SetGameLink(nullptr);
    UI_SetGameLink(nullptr);
}

} // namespace
