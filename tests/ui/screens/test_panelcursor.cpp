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

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "render/renderer.h"
#include "tests/support/test_support.h"
#include "tests/ui/screens/option_fixture.h"
#include "tests/ui/ui_fake_game.h"
#include "ui/screens/frontendcontroller.h"
#include "ui/screens/ingamecontroller.h"
#include "ui/screens/optioncontrollers.h"
#include "ui/tarqui.h"
#include "ui/tarquiroot.h"

namespace {

/* The UI's clock, moved by the tests: milliseconds. */
uint64_t g_clock = 0;

enum Owner { TITLE, PAUSE };

/* An option panel: its state in each owner, its element and its first row. */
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
 * Return: the question. Alt+Return while it is open, then Escape or No: the switch's new
 * window reloads the rows once the question is closed, and Apply (and Cancel) go with
 * nothing left to apply. The cursor is on the row above Apply from that frame on, and
 * Down walks the rows shown then, round to the first. */
TEST_F(PanelCursor, TheApplyQuestionPutAwayAfterAltReturnLeavesTheRowAboveApplyLit)
{
    const Panel &display = kPanels[2];
    for (Owner which : {TITLE, PAUSE})
        for (bool byEscape : {true, false}) {
            SCOPED_TRACE(std::string(OwnerName(which)) + (byEscape ? ", Escape" : ", No"));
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
            AltReturn();
            ASSERT_EQ(options->config.windowMode, 1);
            EXPECT_EQ(Focused(), "apply-no-button") << "the question lost its cursor in the new documents";
            if (byEscape)
                Press(UI_ACTION_BACK);
            else
                Press(UI_ACTION_ACCEPT);
            ASSERT_EQ(root->GetDisplayOptions()->GetModalState(), unsigned(DISPLAY_MODAL_NONE));
            EXPECT_EQ(CursorFault(display), "");
            EXPECT_EQ(Focused(), "mesh-setting");
            /* 1 s and 3 s later, as the player saw it. */
            Frame(1.f);
            EXPECT_EQ(CursorFault(display), "");
            Frame(2.f);
            EXPECT_EQ(CursorFault(display), "");
            EXPECT_EQ(Focused(), "mesh-setting");
            /* Fullscreen now: every row takes keys, and Apply and Cancel are gone. */
            Press(UI_ACTION_DOWN);
            EXPECT_EQ(Focused(), "window-setting");
            Press(UI_ACTION_UP);
            EXPECT_EQ(Focused(), "mesh-setting");
            Press(UI_ACTION_UP);
            EXPECT_EQ(Focused(), "ao-setting");
            EXPECT_EQ(RendererPreFadeDepth(), 0) << "a question's dim is left";
            /* Back out for the next round, nothing left to ask. */
            Press(UI_ACTION_BACK);
            EXPECT_FALSE(InPanel(display));
        }
}

} // namespace
