/*
 * The UI root without a window or renderer, on the sample game's documents and bitmap
 * fonts: the viewport, screen switching and the input settle, UI-action dispatch and key
 * injection, the pad flag, window size changes and reloads, menu navigation by actions
 * with its sounds, and glyph preloading that leaves no late glyph loads.
 */
#include <SDL.h>

#include <RmlUi/Core.h>
#include <RmlUi/Core/ElementDocument.h>

#include <filesystem>
#include <set>

#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"
#include "tests/ui/screens/option_fixture.h"
#include "tests/ui/ui_fake_game.h"
#include "ui/fontface.h"
#include "ui/screens/fmvcontroller.h"
#include "ui/screens/frontendcontroller.h"
#include "ui/screens/ingamecontroller.h"
#include "ui/screens/optioncontrollers.h"
#include "ui/tarqui.h"
#include "ui/tarquiroot.h"
#include "ui/uicontroller.h"

namespace {

TEST(UiViewport, SixteenByNineBoxCentredAndCapped)
{
    struct Case {
        int w, h;
        UIViewport vp;
    } cases[] = {
        {1920, 1080, {0, 0, 1920, 1080, 1.f}},
        {1920, 1200, {0, 60, 1920, 1080, 1.f}},
        {2560, 1080, {320, 0, 1920, 1080, 1.f}},
        {1280, 720, {0, 0, 1280, 720, 1.f}},
        {7680, 4320, {0, 0, 3840, 2160, 2.f}},
        {1000, 1000, {0, 219, 1000, 562, 1.f}},
        {0, 0, {0, 0, 0, 0, 1.f}},
    };
    for (const Case &c : cases) {
        UIViewport vp = TarqUIRoot::ComputeViewport(c.w, c.h);
        EXPECT_EQ(vp.x, c.vp.x) << c.w << "x" << c.h;
        EXPECT_EQ(vp.y, c.vp.y) << c.w << "x" << c.h;
        EXPECT_EQ(vp.width, c.vp.width) << c.w << "x" << c.h;
        EXPECT_EQ(vp.height, c.vp.height) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(vp.scale, c.vp.scale) << c.w << "x" << c.h;
    }
}

/* A screen that takes the actions it is told to and records what it was offered. */
class TakingScreen : public UIController {
public:
    explicit TakingScreen(Rml::Context *context) : UIController(context, "none.rml", {}) {}
    bool HandleAction(int action) override
    {
        offered.push_back(action);
        return takes.count(action) != 0;
    }
    std::set<int> takes;
    std::vector<int> offered;
};

/* Records the key identifiers that reach a document. */
class KeyListener : public Rml::EventListener {
public:
    void ProcessEvent(Rml::Event &event) override
    {
        keys.push_back((event.GetId() == Rml::EventId::Keydown ? "down " : "up ") +
                       std::to_string(event.GetParameter<int>("key_identifier", 0)));
    }
    std::vector<std::string> keys;
};

class UiRoot : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string remaster = TestGameDir() + "/remaster";
        if (!std::filesystem::exists(remaster + "/ui/frontend.rml"))
            GTEST_SKIP() << "the game folder is not built";
        game = &FakeGame::Install(remaster);
        UIPadInputActive = 0;
        ui = std::make_unique<TarqUI>(nullptr);
        root = ui->GetRoot();
        ASSERT_NE(root->GetContext(), nullptr);
    }
    void TearDown() override
    {
        ui.reset();
        DisplayOptionsController::SetModeSource(nullptr);
        while (RendererPreFadeDepth() > 0)
            RendererPopPreFadeColour();
        UI_SetGameLink(nullptr);
    }
    SDL_Event Event(Uint32 type)
    {
        SDL_Event e = {};
        e.type = type;
        return e;
    }
    SDL_Event Resize(int w, int h)
    {
        SDL_Event e = Event(SDL_WINDOWEVENT);
        e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
        e.window.data1 = w;
        e.window.data2 = h;
        return e;
    }
    /* Builds the screens and shows the title screen with its input settled. */
    void AtTitle()
    {
        root->CreateScreens();
        root->SwitchScreen(UI_SCREEN_MAIN_MENU);
        for (int i = 0; i < UI_INPUT_SETTLE_FRAMES; i++)
            root->Render(1.f / 60.f);
        ASSERT_EQ(root->GetInputSettleCounter(), 0);
    }
    /* A UI action pressed and released in one frame, then the frame; the id of the
     * title document's focused element. */
    std::string Press(int action)
    {
        game->down[action] = true;
        ui->OnSDLEvent(Event(SDL_KEYDOWN));
        game->down[action] = false;
        ui->OnSDLEvent(Event(SDL_KEYUP));
        root->Render(0.016f);
        return TitleFocus();
    }
    /* The option block, config record and saves of a fake of their own (before the
     * root is asked for the screens). */
    void WithOptions() { options = &FakeOptions::Install(); }
    std::string TitleFocus()
    {
        Rml::Element *focus = root->GetContext()->GetFocusElement();
        if (!focus || focus->GetOwnerDocument() != root->GetFrontend()->GetDocument())
            return "(not the title)";
        return focus->GetId();
    }
    FakeGame *game = nullptr;
    FakeOptions *options = nullptr;
    std::unique_ptr<TarqUI> ui;
    TarqUIRoot *root = nullptr;
};

/* The panel notices come every tick of a pause or standstill and at every level stop:
 * only a change is kept and logged, whatever other calls come between. */
TEST_F(UiRoot, PanelNoticesAreKeptOnlyWhenTheyChange)
{
    ui->OnPanelShow();
    ui->OnPanelShow();
    ui->SwitchScreen(UI_SCREEN_GAME);
    ui->OnPanelShow();
    ui->OnPanelHide();
    ui->SwitchScreen(UI_SCREEN_LOADING);
    ui->OnPanelHide();
    ui->OnPanelShow();
    std::vector<std::string> names;
    for (const TarqUI::Call &c : ui->Calls())
        names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<std::string>{"OnPanelShow", "SwitchScreen", "OnPanelHide", "SwitchScreen",
                                               "OnPanelShow"}));
}

TEST_F(UiRoot, ScreensSwitchByGameStateAndTheSettleCounter)
{
    /* Before the screens exist only the film and loading screens can be shown. */
    EXPECT_EQ(root->GetCurrentScreenId(), UI_SCREEN_NONE);
    ASSERT_NE(root->GetScreen(UI_SCREEN_LOADING), nullptr);
    ASSERT_NE(root->GetScreen(UI_SCREEN_FMV), nullptr);
    EXPECT_EQ(root->GetScreen(UI_SCREEN_MAIN_MENU), nullptr);
    root->SwitchScreen(UI_SCREEN_LOGOS);
    EXPECT_EQ(root->GetInputSettleCounter(), 2);
    EXPECT_EQ(root->GetActiveScreen(), nullptr);
    for (int i = 0; i < 5; i++)
        root->Render(0.016f);
    EXPECT_EQ(root->GetInputSettleCounter(), 2); /* held on the logos */
    EXPECT_TRUE(root->IsHoldingInput());
    root->SwitchScreen(UI_SCREEN_DEMO); /* no screen yet: nothing shown */
    EXPECT_EQ(root->GetActiveScreen(), nullptr);

    root->CreateScreens();
    for (int id = UI_SCREEN_FMV; id <= UI_SCREEN_LOADING; id++) {
        UIController *screen = root->GetScreen(id);
        ASSERT_NE(screen, nullptr) << id;
        ASSERT_NE(screen->GetDocument(), nullptr) << id;
        EXPECT_FALSE(screen->IsVisible()) << id;
    }
    for (int id : {UI_SCREEN_MAIN_MENU, UI_SCREEN_GAME, UI_SCREEN_LOADING, UI_SCREEN_ISLAND, UI_SCREEN_FMV}) {
        root->SwitchScreen(id);
        EXPECT_EQ(root->GetActiveScreen(), root->GetScreen(id));
        for (int other = UI_SCREEN_FMV; other <= UI_SCREEN_LOADING; other++)
            EXPECT_EQ(root->GetScreen(other)->IsVisible(), other == id) << id << " " << other;
    }
    /* Loading arms the settle, which holds there and counts down on the next screen. */
    root->SwitchScreen(UI_SCREEN_LOADING);
    EXPECT_EQ(root->GetInputSettleCounter(), 2);
    root->Render(0.016f);
    EXPECT_EQ(root->GetInputSettleCounter(), 2);
    root->SwitchScreen(UI_SCREEN_MAIN_MENU);
    root->SwitchScreen(UI_SCREEN_MAIN_MENU); /* the same id again changes nothing */
    /* The settle's end is logged once, on the frame that ends it: automated players
     * press their keys on that line. */
    CaptureLogs();
    const SDL_LogPriority appPriority = SDL_LogGetPriority(SDL_LOG_CATEGORY_APPLICATION);
    SDL_LogSetPriority(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_DEBUG);
    const std::string settled = "UI: input settled on screen " + std::to_string(UI_SCREEN_MAIN_MENU);
    root->Render(0.016f);
    EXPECT_EQ(root->GetInputSettleCounter(), 1);
    EXPECT_EQ(CountLog("UI: input settled"), 0);
    root->Render(0.016f);
    EXPECT_EQ(root->GetInputSettleCounter(), 0);
    EXPECT_EQ(CountLog(settled), 1);
    root->Render(0.016f);
    EXPECT_EQ(CountLog("UI: input settled"), 1);
    SDL_LogSetPriority(SDL_LOG_CATEGORY_APPLICATION, appPriority);
    ReleaseLogs();
    root->SwitchScreen(UI_SCREEN_MAIN_MENU);
    EXPECT_EQ(root->GetInputSettleCounter(), 0);
    /* An id without a screen keeps the last screen shown. */
    root->SwitchScreen(UI_SCREEN_LOGOS);
    EXPECT_EQ(root->GetActiveScreen(), root->GetScreen(UI_SCREEN_MAIN_MENU));
    EXPECT_TRUE(root->GetActiveScreen()->IsVisible());
    /* In play the settle does not count down while the in-game screen holds the input. */
    root->SwitchScreen(UI_SCREEN_GAME);
    root->ShowIngameOverlay();
    root->Render(0.016f);
    EXPECT_EQ(root->GetInputSettleCounter(), 2);
    EXPECT_TRUE(root->IsHoldingInput());
    root->GetInGame()->SetInputHeld(false);
    root->Render(0.016f);
    EXPECT_EQ(root->GetInputSettleCounter(), 1);
    EXPECT_FALSE(root->IsHoldingInput());
}

TEST_F(UiRoot, DispatchOffersTheLowestNewPressAndInjectionSendsTheRest)
{
    AtTitle();
    TakingScreen screen(root->GetContext());
    UIController *title = root->ReplaceActiveScreen(&screen);
    KeyListener keys;
    Rml::ElementDocument *doc = title->GetDocument();
    doc->AddEventListener(Rml::EventId::Keydown, &keys);
    doc->AddEventListener(Rml::EventId::Keyup, &keys);
    const SDL_Event motion = Event(SDL_MOUSEMOTION);

    /* Accept and back newly down: accept is taken and consumed, back waits. */
    screen.takes = {UI_ACTION_ACCEPT, UI_ACTION_BACK};
    game->down[UI_ACTION_ACCEPT] = game->down[UI_ACTION_BACK] = true;
    ui->OnSDLEvent(motion);
    EXPECT_EQ(screen.offered, (std::vector<int>{UI_ACTION_ACCEPT}));
    EXPECT_EQ(game->consumed, (std::vector<int>{UI_ACTION_ACCEPT}));
    EXPECT_TRUE(root->IsActionLatched(UI_ACTION_ACCEPT));
    ui->OnSDLEvent(motion);
    EXPECT_EQ(screen.offered, (std::vector<int>{UI_ACTION_ACCEPT, UI_ACTION_BACK}));
    EXPECT_TRUE(keys.keys.empty()); /* taken presses never become keys */
    /* Both up: the next pass injects their releases and reports the change. */
    EXPECT_TRUE(root->InjectUIActionKeys());
    EXPECT_EQ(keys.keys, (std::vector<std::string>{"up 72", "up 69"}));
    EXPECT_FALSE(root->InjectUIActionKeys());

    /* Refused presses all become keys in one event, consumed except the direction. */
    keys.keys.clear();
    game->consumed.clear();
    screen.takes.clear();
    screen.offered.clear();
    game->down[UI_ACTION_ACCEPT] = game->down[UI_ACTION_BACK] = game->down[UI_ACTION_DOWN] = true;
    ui->OnSDLEvent(motion);
    EXPECT_EQ(screen.offered, (std::vector<int>{UI_ACTION_DOWN, UI_ACTION_ACCEPT, UI_ACTION_BACK}));
    EXPECT_EQ(keys.keys, (std::vector<std::string>{"down 93", "down 72", "down 69"}));
    EXPECT_EQ(game->consumed, (std::vector<int>{UI_ACTION_ACCEPT, UI_ACTION_BACK}));
    EXPECT_TRUE(game->down[UI_ACTION_DOWN]);
    root->ReplaceActiveScreen(title);
    doc->RemoveEventListener(Rml::EventId::Keydown, &keys);
    doc->RemoveEventListener(Rml::EventId::Keyup, &keys);
}

TEST_F(UiRoot, StartInRunningPlayStaysForTheGameAndSelectCyclesThePreset)
{
    AtTitle();
    struct Case {
        int state, paused;
        bool consumed;
    } cases[] = {{5, 0, false}, {5, 1, true}, {4, 1, false}, {3, 0, true}};
    for (const Case &c : cases) {
        game->state = c.state;
        game->paused = c.paused;
        game->consumed.clear();
        game->down[UI_ACTION_START] = true;
        EXPECT_TRUE(root->InjectUIActionKeys());
        EXPECT_EQ(!game->consumed.empty(), c.consumed) << c.state << " " << c.paused;
        game->down[UI_ACTION_START] = false;
        root->InjectUIActionKeys();
    }
    /* Select cycles the graphics preset on any screen: two presets, then three. */
    game->state = 3;
    GraphicsOptionsController *graphics = root->GetGraphicsOptions();
    ASSERT_NE(graphics, nullptr);
    std::vector<int> presets;
    for (int press = 0; press < 4; press++) {
        if (press == 2)
            graphics->SetCustomPresetExists(true);
        game->down[UI_ACTION_SELECT] = true;
        root->InjectUIActionKeys();
        root->InjectUIActionKeys(); /* held: no new press */
        presets.push_back(graphics->GetRenderPreset());
        game->down[UI_ACTION_SELECT] = false;
        root->InjectUIActionKeys();
    }
    EXPECT_EQ(presets, (std::vector<int>{1, 0, 1, 2}));
}

TEST_F(UiRoot, SettlingSwallowsEveryActionAndThePadFlagFollowsTheDevice)
{
    AtTitle();
    root->SwitchScreen(UI_SCREEN_LOADING);
    game->down[UI_ACTION_ACCEPT] = game->down[UI_ACTION_LOOK_UP] = true;
    ui->OnSDLEvent(Event(SDL_CONTROLLERBUTTONDOWN));
    EXPECT_FALSE(root->IsActionLatched(UI_ACTION_ACCEPT));
    EXPECT_FALSE(game->down[UI_ACTION_ACCEPT]);
    EXPECT_TRUE(game->down[UI_ACTION_LOOK_UP]); /* the look actions have no consume */
    EXPECT_EQ(UIPadInputActive, 1);

    struct Case {
        Uint32 type;
        bool action;
        int pad_before, pad_after;
    } cases[] = {
        {SDL_KEYDOWN, true, 1, 0},  {SDL_KEYDOWN, false, 1, 0},
        {SDL_CONTROLLERAXISMOTION, false, 0, 1}, {SDL_CONTROLLERDEVICEREMOVED, false, 1, 0},
        {SDL_CONTROLLERBUTTONDOWN, true, 0, 0},  {SDL_MOUSEMOTION, false, 1, 1},
    };
    root->SwitchScreen(UI_SCREEN_MAIN_MENU);
    for (int i = 0; i < UI_INPUT_SETTLE_FRAMES; i++)
        root->Render(0.016f);
    for (const Case &c : cases) {
        UIPadInputActive = c.pad_before;
        game->down[UI_ACTION_TAB_NEXT] = c.action;
        ui->OnSDLEvent(Event(c.type));
        EXPECT_EQ(UIPadInputActive, c.pad_after) << c.type;
        game->down[UI_ACTION_TAB_NEXT] = false;
        root->InjectUIActionKeys();
    }
}

TEST_F(UiRoot, ResizingReloadsOnceForANewBoxAndTheKeepTimerRestarts)
{
    AtTitle();
    Rml::Context *context = root->GetContext();
    EXPECT_EQ(context->GetDimensions(), Rml::Vector2i(1920, 1080));
    DisplayOptionsController *display = root->GetDisplayOptions();
    display->BeginKeepCountdown();
    struct Case {
        int w, h;
        int reloads;
        Rml::Vector2i box;
        float dp;
    } cases[] = {
        {1280, 720, 1, {1280, 720}, 720.f / 1080.f},
        {1280, 720, 1, {1280, 720}, 720.f / 1080.f},
        {1280, 800, 1, {1280, 720}, 720.f / 1080.f}, /* same box, bars above and below */
        {7680, 4320, 2, {3840, 2160}, 2.f},
    };
    for (const Case &c : cases) {
        Rml::ElementDocument *before = root->GetFrontend()->GetDocument();
        const bool visible = root->GetFrontend()->IsVisible();
        ui->OnSDLEvent(Resize(c.w, c.h));
        EXPECT_EQ(root->GetResizeReloads(), c.reloads) << c.w << "x" << c.h;
        EXPECT_EQ(context->GetDimensions(), c.box) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(context->GetDensityIndependentPixelRatio(), c.dp) << c.w << "x" << c.h;
        EXPECT_EQ(root->GetFrontend()->IsVisible(), visible);
        if (c.reloads != (&c == cases ? 0 : (&c)[-1].reloads)) {
            EXPECT_NE(root->GetFrontend()->GetDocument(), before);
        }
        EXPECT_FLOAT_EQ(display->GetKeepTimer(), DISPLAY_KEEP_SECONDS);
    }
}

TEST_F(UiRoot, ReloadBeforeTheScreensExistReloadsOnlyFilmAndLoading)
{
    Rml::ElementDocument *fmv = root->GetScreen(UI_SCREEN_FMV)->GetDocument();
    Rml::ElementDocument *loading = root->GetScreen(UI_SCREEN_LOADING)->GetDocument();
    game->cheats = 1;
    ui->Reload();
    EXPECT_NE(root->GetScreen(UI_SCREEN_FMV)->GetDocument(), fmv);
    EXPECT_NE(root->GetScreen(UI_SCREEN_LOADING)->GetDocument(), loading);
    EXPECT_EQ(game->debugEnabled, 1);
    EXPECT_FALSE(root->AreScreensBuilt());
    root->CreateScreens();
    Rml::ElementDocument *title = root->GetFrontend()->GetDocument();
    ui->Reload();
    EXPECT_NE(root->GetFrontend()->GetDocument(), title);
}

TEST_F(UiRoot, InjectedActionsWalkTheTitleMenuWithItsSounds)
{
    AtTitle();
    Rml::ElementDocument *doc = root->GetFrontend()->GetDocument();
    ASSERT_NE(doc->GetFocusLeafNode(), nullptr);
    EXPECT_EQ(doc->GetFocusLeafNode()->GetId(), "new-game-button");
    EXPECT_TRUE(game->sounds.empty()); /* the menu opened silently on its first item */
    auto press = [&](int action) {
        game->down[action] = true;
        ui->OnSDLEvent(Event(SDL_KEYDOWN));
        game->down[action] = false;
        ui->OnSDLEvent(Event(SDL_KEYUP));
        root->Render(0.016f);
        return doc->GetFocusLeafNode() ? doc->GetFocusLeafNode()->GetId() : std::string();
    };
    EXPECT_EQ(press(UI_ACTION_DOWN), "continue-button");
    EXPECT_EQ(press(UI_ACTION_UP), "new-game-button");
    EXPECT_EQ(press(UI_ACTION_UP), "quit-button"); /* round the ring */
    EXPECT_EQ(game->sounds, (std::vector<std::pair<std::string, int>>{{"SELECT", 75}, {"SELECT", 75}, {"BON_BEEP", 50}}));
    EXPECT_TRUE(doc->GetElementById("quit-button")->IsClassSet("selected"));
    EXPECT_TRUE(doc->GetElementById("new-game-button")->IsClassSet("deselected"));
}

TEST_F(UiRoot, PreloadedScreensLoadNoGlyphLate)
{
    /* The report is a debug line of the game's log: every priority is let through. */
    const SDL_LogPriority app = SDL_LogGetPriority(SDL_LOG_CATEGORY_APPLICATION);
    SDL_LogSetPriority(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_VERBOSE);
    CaptureLogs();
    ui->OnSDLEvent(Resize(1280, 720)); /* faces of other sizes than the layout's own */
    root->SwitchScreen(UI_SCREEN_LOADING);
    root->Render(0.016f);
    root->CreateScreens();
    for (int id : {UI_SCREEN_MAIN_MENU, UI_SCREEN_GAME, UI_SCREEN_CONTINUE, UI_SCREEN_BONUS_CONTENT}) {
        root->SwitchScreen(id);
        for (int frame = 0; frame < 3; frame++)
            root->Render(0.016f);
    }
    /* Every panel of the title and every menu of the in-game screen: the items a panel
     * shows only once entered (the debug item, the volume rows) were preloaded too, and
     * preloading them reports nothing. */
    root->SwitchScreen(UI_SCREEN_MAIN_MENU);
    for (int state = 0; state < FRONTEND_MENU_STATES; state++) {
        root->SetFrontendMenuState(state);
        for (int frame = 0; frame < 2; frame++)
            root->Render(0.016f);
    }
    root->SwitchScreen(UI_SCREEN_GAME);
    for (int state = 0; state < INGAME_MENU_STATES; state++) {
        root->GetInGame()->SetActiveMenu(state);
        for (int frame = 0; frame < 2; frame++)
            root->Render(0.016f);
    }
    ReleaseLogs();
    SDL_LogSetPriority(SDL_LOG_CATEGORY_APPLICATION, app);
    EXPECT_TRUE(Rml::BMFont::GlyphLoadLogEnabled);
    EXPECT_EQ(CountLog("New glyph loaded"), 0);
}

/* A reload of every document (a window-size change) changes what the player sees, not
 * where the player is: the hidden screens are not hidden again (the level select's hide
 * saves the settings, the in-game screen's takes the focus), and the title keeps its
 * focused item, from which Down goes on. */
TEST_F(UiRoot, AReloadLeavesTheHiddenScreensAloneAndTheTitleWhereThePlayerWas)
{
    WithOptions();
    AtTitle();
    EXPECT_EQ(Press(UI_ACTION_DOWN), "continue-button");
    EXPECT_EQ(Press(UI_ACTION_DOWN), "options-button");
    const int saves = options->saves;
    for (const auto &size : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
        SCOPED_TRACE(size.first);
        ui->OnSDLEvent(Resize(size.first, size.second));
        EXPECT_EQ(options->saves, saves) << "a reload saved the settings";
        EXPECT_EQ(TitleFocus(), "options-button");
    }
    EXPECT_EQ(root->GetResizeReloads(), 2);
    EXPECT_EQ(Press(UI_ACTION_DOWN), "bonus-button");
    EXPECT_TRUE(game->sounds.size() >= 3u);
}

/* The back action returns to the item a panel was left from: the display sub-screen to
 * "Display" in the options menu, the options menu to "Options" on the main menu. */
TEST_F(UiRoot, TheBackActionReturnsToTheItemThePanelWasLeftFrom)
{
    WithOptions();
    AtTitle();
    Press(UI_ACTION_DOWN);
    Press(UI_ACTION_DOWN);
    EXPECT_EQ(Press(UI_ACTION_ACCEPT), "controls-button");
    Press(UI_ACTION_DOWN);
    EXPECT_EQ(Press(UI_ACTION_DOWN), "display-button");
    EXPECT_EQ(Press(UI_ACTION_ACCEPT), "window-setting");
    EXPECT_EQ(Press(UI_ACTION_DOWN), "resolution-setting");
    EXPECT_EQ(Press(UI_ACTION_BACK), "display-button");
    EXPECT_EQ(Press(UI_ACTION_DOWN), "graphics-button");
    EXPECT_EQ(Press(UI_ACTION_BACK), "options-button");
    /* Going forward again starts a panel at its first item. */
    EXPECT_EQ(Press(UI_ACTION_ACCEPT), "controls-button");
}

/* An apply of the display settings, then reloads while its answer is awaited: the keep
 * dialog stays open and focused in the new document, the panel beneath it hidden, and
 * its countdown goes on; the back action then reverts, and the rows are focused (the row
 * the player applied from) and walked by Down. Nothing is saved. */
TEST_F(UiRoot, TheKeepDialogOutlivesAReloadAndItsRevertLeavesTheRowsWalkable)
{
    /* The UI's clock, which the countdown counts: a second a frame below. */
    static uint64_t clock;
    clock = 0;
    root->GetSystemInterface().SetCounter([] { return clock; }, [] { return uint64_t(1000); });
    WithOptions();
    options->config.windowMode = 0;
    AtTitle();
    const int saves = options->saves; /* the level select saves when it is first hidden */
    root->SetFrontendMenuState(6);
    DisplayOptionsController *display = root->GetDisplayOptions();
    ASSERT_EQ(TitleFocus(), "window-setting");
    Press(UI_ACTION_DOWN);
    game->down[UI_ACTION_RIGHT] = true; /* 1366 x 768 */
    ui->OnSDLEvent(Event(SDL_KEYDOWN));
    game->down[UI_ACTION_RIGHT] = false;
    ui->OnSDLEvent(Event(SDL_KEYUP));
    ASSERT_TRUE(display->HasUnsavedChanges());
    display->ApplyChanges();
    EXPECT_EQ(options->config.windowedX, 1366);
    ui->OnSDLEvent(Resize(1366, 768));
    clock += 16;
    root->Render(0.016f);
    ASSERT_EQ(display->GetModalState(), unsigned(DISPLAY_MODAL_KEEP));
    EXPECT_EQ(TitleFocus(), "keep-no-button");

    ui->OnSDLEvent(Resize(1920, 1080)); /* the player's own resize, a new box */
    EXPECT_EQ(root->GetResizeReloads(), 2);
    EXPECT_EQ(display->GetModalState(), unsigned(DISPLAY_MODAL_KEEP));
    EXPECT_EQ(TitleFocus(), "keep-no-button");
    Rml::Element *panel = root->GetFrontend()->GetDocument()->GetElementById("display-settings");
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->IsVisible(true)) << "the panel shows beneath the dialog";
    for (int frame = 0; frame < 3; frame++) {
        clock += 1000;
        root->Render(1.0f);
    }
    EXPECT_EQ(display->GetKeepTimerShown(), 11);

    Press(UI_ACTION_BACK);
    EXPECT_EQ(display->GetModalState(), unsigned(DISPLAY_MODAL_NONE));
    EXPECT_EQ(options->config.windowedX, 1280);
    EXPECT_EQ(options->saves, saves);
    /* Back on the row the apply was made from; Down passes the rows a window disables. */
    EXPECT_EQ(TitleFocus(), "resolution-setting");
    EXPECT_EQ(Press(UI_ACTION_DOWN), "msaa-setting");
}

/* Building the screens a second time (as a second start-up load would) lets the title
 * document go before the sub-screens that listen on its elements, then builds them all
 * anew; the address sanitizer's build catches a listener used after it was freed. */
TEST_F(UiRoot, BuildingTheScreensAgainLetsTheDocumentsGoBeforeTheSubScreens)
{
    WithOptions();
    AtTitle();
    for (int state : {5, 6, 8})
        root->SetFrontendMenuState(state);
    root->CreateScreens();
    ASSERT_NE(root->GetFrontend(), nullptr);
    EXPECT_EQ(root->GetFrontend()->FindSubScreen<DisplayOptionsController>(), root->GetDisplayOptions());
    root->SwitchScreen(UI_SCREEN_ISLAND);
    root->SwitchScreen(UI_SCREEN_MAIN_MENU);
    for (int frame = 0; frame < 3; frame++)
        root->Render(0.016f);
    EXPECT_TRUE(root->GetFrontend()->IsVisible());
    EXPECT_TRUE(bool(root->GetDisplayOptions()->GetModelHandle())) << "the model was refused";
}

} // namespace
