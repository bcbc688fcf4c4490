/*
 * The option panels' cursor, played by UI actions through the UI root on the game's own
 * documents, from the title and from the pause menu: the cursor is on a row that is shown
 * in the open panel (or on its open question) at every frame, whatever hid the row it was
 * on, and Up and Down walk the rows shown then. Alt+Return is played as the game carries
 * it out: the window's mode switched through the option setters, then the window's
 * size-changed event for the new size, which loads every document again.
 */
#include <SDL.h>

#include <RmlUi/Core.h>
#include <RmlUi/Core/ElementDocument.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "render/debugui.h"
#include "render/renderer.h"
#include "tests/support/test_support.h"
#include "tests/ui/screens/option_fixture.h"
#include "tests/ui/ui_fake_game.h"
#include "ui/screens/debugoptions.h"
#include "ui/screens/frontendcontroller.h"
#include "ui/screens/ingamecontroller.h"
#include "ui/screens/optioncontrollers.h"
#include "ui/tarqui.h"
#include "ui/tarquiroot.h"

namespace {

/* The UI's clock, moved by the tests: milliseconds. */
uint64_t g_clock = 0;

enum Owner { TITLE, PAUSE };

/* An option panel: its state in each owner and its element. */
struct Panel {
    const char *name;
    int titleState, pauseState;
    const char *element;
};

const Panel kPanels[] = {
    {"controls", FRONTEND_MENU_CONTROLS, INGAME_MENU_CONTROLS, "controls-screen"},
    {"audio", FRONTEND_MENU_AUDIO, INGAME_MENU_AUDIO, "audio-settings"},
    {"display", FRONTEND_MENU_DISPLAY, INGAME_MENU_DISPLAY, "display-settings"},
    {"graphics", FRONTEND_MENU_GRAPHICS, INGAME_MENU_GRAPHICS, "graphics-settings"},
    {"debug", FRONTEND_MENU_DEBUG, INGAME_MENU_DEBUG, "debug-settings"},
};

/* The questions over the panels, by element id. */
const char *const kQuestions[] = {"audio-modal", "apply-modal", "keep-modal", "cancel-modal", "back-modal"};

class PanelCursor : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string remaster = TestGameDir() + "/remaster";
        if (!std::filesystem::exists(remaster + "/ui/frontend.rml"))
            GTEST_SKIP() << "the game folder is not built";
        /* The debug panel's rows step these (the walks keep off the crash). */
        DebugForceCrash = 0;
        g_debugUIEnabled = 0;
        g_debugShowSafeAreas = 0;
        game = &FakeGame::Install(remaster);
        game->cheats = 1; /* the debug panel is offered */
        options = &FakeOptions::Install();
        options->config.windowMode = 0;
        options->modes = {SDL_DisplayMode{SDL_PIXELFORMAT_RGB888, 1920, 1080, 60, nullptr},
                          SDL_DisplayMode{SDL_PIXELFORMAT_RGB888, 1920, 1080, 50, nullptr},
                          SDL_DisplayMode{SDL_PIXELFORMAT_RGB888, 1280, 720, 60, nullptr}};
        UIPadInputActive = 0;
        while (RendererPreFadeDepth() > 0)
            RendererPopPreFadeColour();
        ui = std::make_unique<TarqUI>(nullptr);
        root = ui->GetRoot();
        g_clock = 0;
        root->GetSystemInterface().SetCounter([] { return g_clock; }, [] { return uint64_t(1000); });
        ui->OnSDLEvent(Resize(1280, 720));
        root->CreateScreens();
    }
    void TearDown() override
    {
        ui.reset();
        DisplayOptionsController::SetModeSource(nullptr);
        while (RendererPreFadeDepth() > 0)
            RendererPopPreFadeColour();
        UI_SetGameLink(nullptr);
        g_debugUIEnabled = 0;
        g_debugShowSafeAreas = 0;
    }
    static SDL_Event Event(Uint32 type)
    {
        SDL_Event e = {};
        e.type = type;
        return e;
    }
    static SDL_Event Resize(int w, int h)
    {
        SDL_Event e = Event(SDL_WINDOWEVENT);
        e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
        e.window.data1 = w;
        e.window.data2 = h;
        return e;
    }
    UIController *Screen() const
    {
        return owner == TITLE ? static_cast<UIController *>(root->GetFrontend()) : root->GetInGame();
    }
    /* One frame of the UI, `seconds` on its clock. */
    void Frame(float seconds = 0.016f)
    {
        g_clock += uint64_t(seconds * 1000.f + 0.5f);
        root->Render(seconds);
    }
    /* The owner's screen shown with its input settled, on the panel. */
    void Open(Owner which, const Panel &panel)
    {
        owner = which;
        if (owner == TITLE) {
            game->state = UI_SCREEN_MAIN_MENU;
            game->paused = 0;
            root->SwitchScreen(UI_SCREEN_MAIN_MENU);
            root->SetFrontendMenuState(FRONTEND_MENU_OPTIONS);
        } else {
            game->state = UI_SCREEN_GAME;
            game->paused = 1;
            root->SwitchScreen(UI_SCREEN_GAME);
            root->GetInGame()->SetActiveMenu(INGAME_MENU_PAUSE);
            root->GetInGame()->SetActiveMenu(INGAME_MENU_OPTIONS);
        }
        Enter(panel);
        for (int i = 0; i < UI_INPUT_SETTLE_FRAMES + 1; i++)
            Frame();
        ASSERT_EQ(root->GetInputSettleCounter(), 0);
    }
    void Enter(const Panel &panel)
    {
        if (owner == TITLE)
            root->SetFrontendMenuState(panel.titleState);
        else
            root->GetInGame()->SetActiveMenu(panel.pauseState);
    }
    bool InPanel(const Panel &panel) const
    {
        return owner == TITLE ? root->GetFrontend()->GetMenuState() == panel.titleState
                              : root->GetInGame()->GetActiveMenu() == panel.pauseState;
    }
    /* A UI action pressed and released, then a frame. */
    void Press(int action)
    {
        game->down[action] = true;
        ui->OnSDLEvent(Event(SDL_KEYDOWN));
        game->down[action] = false;
        ui->OnSDLEvent(Event(SDL_KEYUP));
        Frame();
    }
    /* Alt+Return as the game carries it out (a window to fullscreen at the configured size,
     * fullscreen back to a window), its size-changed event, and a frame. */
    void AltReturn()
    {
        const UIGameLink &link = UI_GetGameLink();
        GameConfig &c = options->config;
        if (c.windowMode != 1) {
            link.setWindowMode(1);
            SDL_DisplayMode mode = {SDL_PIXELFORMAT_RGB888, c.fullscreenX, c.fullscreenY, options->options.refreshRate, nullptr};
            link.setDisplayMode(&mode);
        } else {
            link.setWindowMode(0);
            link.setResolution(c.windowedX, c.windowedY);
        }
        const bool full = c.windowMode == 1;
        ui->OnSDLEvent(Resize(full ? c.fullscreenX : c.windowedX, full ? c.fullscreenY : c.windowedY));
        Frame();
    }
    /* The id of the focused element, "(none)" without one, "(elsewhere)" outside the
     * owner's document. */
    std::string Focused() const
    {
        Rml::Element *focus = root->GetContext()->GetFocusElement();
        if (!focus)
            return "(none)";
        if (focus->GetOwnerDocument() != Screen()->GetDocument())
            return "(elsewhere)";
        return focus->GetId();
    }
    /* Empty when the focused element is a shown row of the open panel, or of its open
     * question; else what is wrong. */
    std::string CursorFault(const Panel &panel) const
    {
        Rml::Element *focus = root->GetContext()->GetFocusElement();
        Rml::ElementDocument *document = Screen()->GetDocument();
        if (!focus || focus->GetOwnerDocument() != document)
            return "the focus is not in the owner's document: " + Focused();
        if (!focus->IsVisible(true))
            return "the focused element " + Focused() + " is not shown";
        if (focus->GetTagName() != "li")
            return "the focused element " + Focused() + " is no row";
        Rml::Element *open = document->GetElementById(panel.element);
        for (const char *id : kQuestions)
            if (Rml::Element *q = document->GetElementById(id); q && q->IsVisible(true))
                open = q;
        for (Rml::Element *e = focus; e; e = e->GetParentNode())
            if (e == open)
                return std::string();
        return "the focused row " + Focused() + " is outside the open panel or question";
    }
    /* The rows of the open panel that take keys, when no question is open over it; -1
     * while one is. */
    int RowsTakingKeys(const Panel &panel) const
    {
        Rml::ElementDocument *document = Screen()->GetDocument();
        for (const char *id : kQuestions)
            if (Rml::Element *q = document->GetElementById(id); q && q->IsVisible(true))
                return -1;
        Rml::Element *open = document->GetElementById(panel.element);
        if (!open || !open->IsVisible(true))
            return -1;
        Rml::ElementList rows;
        open->GetElementsByTagName(rows, "li");
        int n = 0;
        for (Rml::Element *row : rows)
            n += row->IsVisible(true) && !row->IsClassSet("buttondisabled");
        return n;
    }

    FakeGame *game = nullptr;
    FakeOptions *options = nullptr;
    std::unique_ptr<TarqUI> ui;
    TarqUIRoot *root = nullptr;
    Owner owner = TITLE;
};

const char *OwnerName(Owner o)
{
    return o == TITLE ? "title" : "pause menu";
}

/* The display panel in a window at 720 lines, Anti-Aliasing changed, Down to Apply and
 * Return: the question. Then, as the player did:
 * - Alt+Return while it is open, then Escape or No: the switch's new window reloads the
 *   rows once the question is closed, and Apply (and Cancel) go with nothing left to apply;
 * - Yes, the keep question (after the size-changed event the apply's setters send), and
 *   Revert on it, with or without Alt+Return under it first: the settings in force before
 *   come back, and with them Apply and Cancel go.
 * The cursor is on the row above Apply from the answer's frame on, 1 s and 3 s later too
 * (lit at once where the reload after the answer took Apply from under it), and Up and
 * Down walk the rows shown then, round the ends. */
TEST_F(PanelCursor, TheDisplayPanelsAnswerThatTakesApplyAwayLeavesTheRowAboveItLit)
{
    const Panel &display = kPanels[2];
    const struct Case {
        const char *name;
        bool yes;        /* Yes, then Revert on the keep question; else put away */
        bool altReturn;  /* Alt+Return under the open question */
        int answer;      /* the action that puts it away or reverts */
        bool fullscreen; /* the window after the answer */
    } cases[] = {
        {"Alt+Return, Escape", false, true, UI_ACTION_BACK, true},
        {"Alt+Return, No", false, true, UI_ACTION_ACCEPT, true},
        {"Yes, Revert", true, false, UI_ACTION_ACCEPT, false},
        {"Yes, Alt+Return, Revert", true, true, UI_ACTION_ACCEPT, false},
        {"Yes, Alt+Return, Escape", true, true, UI_ACTION_BACK, false},
    };
    DisplayOptionsController *panel = root->GetDisplayOptions();
    for (Owner which : {TITLE, PAUSE})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(OwnerName(which)) + ": " + c.name);
            options->config.windowMode = 0;
            options->options.msaaSamples = 2;
            ui->OnSDLEvent(Resize(1280, 720));
            Open(which, display);
            ASSERT_EQ(Focused(), "window-setting");
            Press(UI_ACTION_DOWN);
            Press(UI_ACTION_DOWN);
            ASSERT_EQ(Focused(), "msaa-setting"); /* refresh rate and sync take no keys in a window */
            Press(UI_ACTION_RIGHT);
            for (const char *row : {"ao-setting", "mesh-setting", "display-apply-button"}) {
                Press(UI_ACTION_DOWN);
                ASSERT_EQ(Focused(), row);
            }
            Press(UI_ACTION_ACCEPT);
            ASSERT_EQ(Focused(), "apply-no-button");
            if (c.yes) {
                Press(UI_ACTION_LEFT);
                ASSERT_EQ(Focused(), "apply-yes-button");
                Press(UI_ACTION_ACCEPT);
                ASSERT_EQ(options->options.msaaSamples, 4);
                ui->OnSDLEvent(Resize(1280, 720));
                Frame();
                ASSERT_EQ(panel->GetModalState(), unsigned(DISPLAY_MODAL_KEEP));
                ASSERT_EQ(Focused(), "keep-no-button");
            }
            if (c.altReturn) {
                AltReturn();
                ASSERT_EQ(options->config.windowMode, 1);
                EXPECT_EQ(Focused(), c.yes ? "keep-no-button" : "apply-no-button")
                    << "the question lost its cursor in the new documents";
            }
            Press(c.answer);
            ASSERT_EQ(panel->GetModalState(), unsigned(DISPLAY_MODAL_NONE));
            if (c.yes) {
                /* Reverted: as before the apply, and the window back as it was. */
                EXPECT_EQ(options->options.msaaSamples, 2);
                ASSERT_EQ(options->config.windowMode, 0);
                if (c.altReturn)
                    ui->OnSDLEvent(Resize(1280, 720));
            }
            EXPECT_FALSE(panel->HasUnsavedChanges());
            /* The answer lights the row as a question's answer does (its highlight comes in
             * as the panel does); where the reload took Apply from under the cursor after
             * that, the row above is lit at once, with no fade in from nothing. */
            Rml::Element *mesh = Screen()->GetDocument()->GetElementById("mesh-setting");
            ASSERT_NE(mesh, nullptr);
            EXPECT_EQ(Focused(), "mesh-setting");
            if (!c.yes) {
                EXPECT_EQ(mesh->GetComputedValues().background_color.alpha, 255) << "Mesh Quality is not lit at once";
            }
            for (float seconds : {0.016f, 1.f, 2.f}) {
                Frame(seconds);
                EXPECT_EQ(CursorFault(display), "");
                EXPECT_EQ(Focused(), "mesh-setting");
            }
            EXPECT_EQ(mesh->GetComputedValues().background_color.alpha, 255) << mesh->GetClassNames();
            /* Apply and Cancel are gone, and so are the rows a window disables. */
            Press(UI_ACTION_DOWN);
            EXPECT_EQ(Focused(), "window-setting");
            Press(UI_ACTION_UP);
            EXPECT_EQ(Focused(), "mesh-setting");
            Press(UI_ACTION_UP);
            EXPECT_EQ(Focused(), "ao-setting");
            Press(UI_ACTION_UP);
            EXPECT_EQ(Focused(), "msaa-setting");
            Press(UI_ACTION_UP);
            EXPECT_EQ(Focused(), c.fullscreen ? "vsync-setting" : "resolution-setting");
            EXPECT_EQ(RendererPreFadeDepth(), 0) << "a question's dim is left";
            /* Back out for the next round, nothing left to ask. */
            Press(UI_ACTION_BACK);
            EXPECT_FALSE(InPanel(display));
        }
}

/* Key walks generated from a fixed seed over every option panel, from the title and from
 * the pause menu: the arrows, Return, Escape, Alt+Return, the window's size-changed event
 * (which the game's setters send after an apply), the player's resize of a window (the
 * documents loaded again at the new size) and waits of the UI's clock (the keep
 * question's 15 seconds run out, the apply's wait for the size event ends), so that every
 * question is asked and answered every way: Yes, No, Escape and the clock. After every
 * step the cursor is on a shown row of the open panel or of its open question, and an
 * arrow Up or Down on a panel of two rows or more that take keys has moved it. A step that
 * leaves the panel (Escape with nothing to ask) enters it again, as the owner's menu does. */
TEST_F(PanelCursor, GeneratedKeyWalksKeepTheCursorOnAShownRowOfEveryOptionPanel)
{
    /* The pseudo-localisation row of the debug panel loads every document again when it
     * steps, under the cursor. */
    static uint8_t pseudo = 0;
    pseudo = 0;
    UIGameLink link = UI_GetGameLink();
    link.pseudoLocalisation = [] { return &pseudo; };
    UI_SetGameLink(&link);
    enum Step { UP, DOWN, LEFT, RIGHT, ACCEPT, BACK, ALT_RETURN, SIZE_EVENT, RESIZE, WAIT, LONG_WAIT, STEPS };
    const char *const names[STEPS] = {"Up",         "Down",       "Left",       "Right",         "Return", "Escape",
                                      "Alt+Return", "size event", "resize",     "wait",          "wait 16 s"};
    /* On the rows, and while a question is open (its buttons side by side, its answers
     * more often). */
    const int weights[STEPS] = {3, 5, 3, 3, 4, 1, 1, 1, 1, 1, 0};
    const int questionWeights[STEPS] = {1, 1, 5, 2, 5, 2, 1, 1, 1, 2, 1};
    const int actions[] = {UI_ACTION_UP, UI_ACTION_DOWN, UI_ACTION_LEFT, UI_ACTION_RIGHT, UI_ACTION_ACCEPT, UI_ACTION_BACK};
    /* The display panel asks four questions and follows the window: most walks are its. */
    const int kWalks = 6, kDisplayWalks = 30, kSteps = 60;
    std::mt19937 random(92);
    std::discrete_distribution<int> onRows(std::begin(weights), std::end(weights));
    std::discrete_distribution<int> onQuestion(std::begin(questionWeights), std::end(questionWeights));
    int faults = 0;
    /* How the walks answered each question ("keep-modal: wait 16 s"), and the questions a
     * window switch came over, for the check that they ask what they are for. */
    std::set<std::string> answered, switchedUnder;
    auto openQuestion = [&]() -> std::string {
        for (const char *id : kQuestions)
            if (Rml::Element *q = Screen()->GetDocument()->GetElementById(id); q && q->IsVisible(true))
                return id;
        return std::string();
    };
    for (Owner which : {TITLE, PAUSE})
        for (const Panel &panel : kPanels) {
            options->config.windowMode = 0;
            options->options.msaaSamples = 2;
            ui->OnSDLEvent(Resize(1280, 720));
            Open(which, panel);
            const int walks = panel.titleState == FRONTEND_MENU_DISPLAY ? kDisplayWalks : kWalks;
            for (int walk = 0; walk < walks && faults < 5; walk++) {
                std::string played;
                for (int step = 0; step < kSteps; step++) {
                    const std::string asked = openQuestion();
                    int s = asked.empty() ? onRows(random) : onQuestion(random);
                    /* A player who reaches Apply, or Yes under it, mostly takes it: the keep
                     * question comes often enough to be answered every way. */
                    if ((Focused() == "display-apply-button" || Focused() == "apply-yes-button") && random() % 2)
                        s = ACCEPT;
                    /* The debug panel's last row ends the program when stepped. */
                    if (panel.titleState == FRONTEND_MENU_DEBUG && (s == LEFT || s == RIGHT)) {
                        Rml::ElementList rows;
                        if (Rml::Element *open = Screen()->GetDocument()->GetElementById(panel.element))
                            open->GetElementsByTagName(rows, "li");
                        Rml::Element *last = nullptr;
                        for (Rml::Element *row : rows)
                            if (row->IsVisible(true))
                                last = row;
                        if (last && root->GetContext()->GetFocusElement() == last)
                            s = UP;
                    }
                    const std::string before = Focused();
                    const int taking = RowsTakingKeys(panel);
                    std::string fault;
                    if (s <= BACK) {
                        Press(actions[s]);
                    } else if (s == ALT_RETURN) {
                        AltReturn();
                    } else if (s == SIZE_EVENT) {
                        const GameConfig &c = options->config;
                        const bool full = c.windowMode == 1;
                        ui->OnSDLEvent(Resize(full ? c.fullscreenX : c.windowedX, full ? c.fullscreenY : c.windowedY));
                        Frame();
                    } else if (s == RESIZE) {
                        /* The player's own resize of a window, which the game takes as the
                         * window's size; fullscreen keeps its size. */
                        GameConfig &c = options->config;
                        if (c.windowMode != 1) {
                            c.windowedX = c.windowedX == 1280 ? 1366 : 1280;
                            c.windowedY = c.windowedX == 1280 ? 720 : 768;
                        }
                        const bool full = c.windowMode == 1;
                        ui->OnSDLEvent(Resize(full ? c.fullscreenX : c.windowedX, full ? c.fullscreenY : c.windowedY));
                        Frame();
                    } else {
                        /* The player's wait: frames of a second at most, each held to the rule. */
                        for (float left = s == LONG_WAIT ? 16.f : random() % 2 ? 1.5f : 0.5f; left > 0.f && fault.empty();
                             left -= 1.f) {
                            Frame(std::min(left, 1.f));
                            if (InPanel(panel) && left > 1.f)
                                fault = CursorFault(panel);
                        }
                    }
                    played += std::string(step ? ", " : "") + names[s];
                    /* Yes to the apply question leaves it open until the keep question comes. */
                    if (!asked.empty() && (openQuestion() != asked || s == ACCEPT))
                        answered.insert(asked + ": " + (s == ACCEPT ? before : names[s]));
                    if (!asked.empty() && s == ALT_RETURN)
                        switchedUnder.insert(asked);
                    ASSERT_NE(DebugForceCrash, 1);
                    if (fault.empty() && InPanel(panel)) {
                        fault = CursorFault(panel);
                        if (fault.empty() && (s == UP || s == DOWN) && taking >= 2 && Focused() == before)
                            fault = names[s] + std::string(" left the cursor on ") + before;
                    }
                    if (!fault.empty()) {
                        ADD_FAILURE() << OwnerName(which) << ", " << panel.name << " panel, walk " << walk << ": " << fault
                                      << "\nafter " << played;
                        faults++;
                        break;
                    }
                    if (!InPanel(panel)) {
                        Enter(panel);
                        Frame();
                        ASSERT_TRUE(InPanel(panel));
                        ASSERT_EQ(CursorFault(panel), "") << "entered again after " << played;
                    }
                }
            }
            /* The panel left as the player leaves it: the open question put away, the
             * display's edits dropped, then Escape; every dim it pushed is taken off. */
            DisplayOptionsController *display = root->GetDisplayOptions();
            for (int i = 0; i < 3 && InPanel(panel); i++) {
                if (display->GetModalState() == DISPLAY_MODAL_NONE && display->HasUnsavedChanges())
                    display->LoadFromOptions();
                Press(UI_ACTION_BACK);
            }
            EXPECT_FALSE(InPanel(panel)) << OwnerName(which) << ", " << panel.name;
            EXPECT_EQ(RendererPreFadeDepth(), 0) << OwnerName(which) << ", " << panel.name << ": a dim is left";
        }
    for (const char *way : {"audio-modal: reset-yes-button", "audio-modal: reset-no-button", "audio-modal: Escape",
                            "apply-modal: apply-yes-button", "apply-modal: apply-no-button", "apply-modal: Escape",
                            "keep-modal: keep-yes-button", "keep-modal: keep-no-button", "keep-modal: Escape",
                            "keep-modal: wait 16 s", "cancel-modal: cancel-yes-button", "cancel-modal: cancel-no-button",
                            "cancel-modal: Escape", "back-modal: back-yes-button", "back-modal: back-no-button",
                            "back-modal: Escape"})
        EXPECT_EQ(answered.count(way), 1u) << "no walk answered " << way;
    for (const char *question : {"apply-modal", "keep-modal", "audio-modal"})
        EXPECT_EQ(switchedUnder.count(question), 1u) << "no walk switched the window under " << question;
}


/* A click on an option panel beside its rows (its title) takes the focus off them: from the
 * next frame on the row the cursor was on is lit again, in every panel from both owners,
 * and Down goes on from it. A click on a question beside its buttons gives the cursor to
 * the question's own first choice, No. */
TEST_F(PanelCursor, AClickBesideTheRowsGivesTheCursorBackToItsRow)
{
    auto clickOn = [&](Rml::Element *e) {
        const Rml::Vector2f at = e->GetAbsoluteOffset(Rml::BoxArea::Border);
        root->GetContext()->ProcessMouseMove(int(at.x) + 4, int(at.y) + 4, 0);
        root->GetContext()->ProcessMouseButtonDown(0, 0);
        root->GetContext()->ProcessMouseButtonUp(0, 0);
    };
    for (Owner which : {TITLE, PAUSE})
        for (const Panel &panel : kPanels) {
            SCOPED_TRACE(std::string(OwnerName(which)) + ", " + panel.name);
            Open(which, panel);
            Press(UI_ACTION_DOWN);
            const std::string row = Focused();
            Rml::Element *title = Screen()->GetDocument()->GetElementById(panel.element)->GetFirstChild();
            ASSERT_EQ(title->GetTagName(), "h2");
            clickOn(title);
            ASSERT_NE(Focused(), row) << "the click left the focus on the row";
            Frame();
            EXPECT_EQ(Focused(), row);
            EXPECT_EQ(CursorFault(panel), "");
            Press(UI_ACTION_DOWN);
            EXPECT_NE(Focused(), row) << "Down did not go on from the row";
            EXPECT_EQ(CursorFault(panel), "");
            Press(UI_ACTION_BACK);
        }
    /* The display panel's Apply question, its Yes lit, and a click on its text. */
    const Panel &display = kPanels[2];
    Open(TITLE, display);
    Press(UI_ACTION_DOWN);
    Press(UI_ACTION_RIGHT);
    root->GetDisplayOptions()->OpenModal(DISPLAY_MODAL_APPLY);
    Frame();
    Press(UI_ACTION_LEFT);
    ASSERT_EQ(Focused(), "apply-yes-button");
    clickOn(Screen()->GetDocument()->GetElementById("apply-modal")->GetFirstChild());
    Frame();
    EXPECT_EQ(Focused(), "apply-no-button");
    EXPECT_EQ(CursorFault(display), "");
    Press(UI_ACTION_BACK);
}

/* The pause menu's audio panel, its Reset to Defaults row lit, and Alt+Return: the panel
 * lives in the documents loaded for the new window from then on, and its question works
 * there. Return asks it in the new document (the question shows, the rows beneath it set
 * aside, its No lit), Escape puts it away, Return asks again and Yes answers it; the dim
 * comes and goes with the question, and the row asked from is lit after each answer. */
TEST_F(PanelCursor, ThePauseMenusAudioQuestionWorksInTheDocumentsOfTheNewWindow)
{
    const Panel &audio = kPanels[1];
    Open(PAUSE, audio);
    for (int i = 0; i < 3; i++)
        Press(UI_ACTION_DOWN);
    ASSERT_EQ(Focused(), "audio-reset-button");
    Rml::ElementDocument *before = Screen()->GetDocument();
    AltReturn();
    Rml::ElementDocument *document = Screen()->GetDocument();
    ASSERT_NE(document, before) << "Alt+Return loaded no new document";
    ASSERT_EQ(Focused(), "audio-reset-button");
    auto shown = [&](const char *id) {
        Rml::Element *e = document->GetElementById(id);
        return e && e->IsVisible(true);
    };
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round == 0 ? "put away" : "answered Yes");
        Press(UI_ACTION_ACCEPT);
        EXPECT_TRUE(shown("audio-modal")) << "no question in the new document";
        EXPECT_FALSE(shown("audio-settings")) << "the rows show beneath the question";
        EXPECT_EQ(Focused(), "reset-no-button");
        EXPECT_EQ(RendererPreFadeDepth(), 1);
        if (round == 0) {
            Press(UI_ACTION_BACK);
        } else {
            Press(UI_ACTION_LEFT);
            ASSERT_EQ(Focused(), "reset-yes-button");
            Press(UI_ACTION_ACCEPT);
        }
        EXPECT_FALSE(shown("audio-modal"));
        EXPECT_TRUE(shown("audio-settings"));
        EXPECT_EQ(Focused(), "audio-reset-button");
        EXPECT_EQ(RendererPreFadeDepth(), 0);
    }
}

} // namespace
