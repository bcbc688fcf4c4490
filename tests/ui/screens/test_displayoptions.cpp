/*
 * The display sub-screen over a display of our own: the lists of sizes and refresh rates
 * for each window mode, the choice of refresh rate, edits and the unsaved mark, apply with
 * the size event and the keep countdown, revert to the snapshot, keep saving, the back
 * dialog, and the guards for empty lists and a revert with nothing applied.
 */
#include "tests/ui/screens/option_fixture.h"
#include "ui/screens/displayoptions.h"

namespace {

SDL_DisplayMode Mode(int w, int h, int hz)
{
    return SDL_DisplayMode{SDL_PIXELFORMAT_RGB888, w, h, hz, nullptr};
}

std::vector<std::pair<int, int>> Sizes(const std::vector<SDL_DisplayMode> &modes)
{
    std::vector<std::pair<int, int>> sizes;
    for (const SDL_DisplayMode &m : modes)
        sizes.emplace_back(m.w, m.h);
    return sizes;
}

class DisplayOptions : public OptionScreens {
protected:
    void SetUp() override
    {
        OptionScreens::SetUp();
        /* SDL's order: largest first, rates high to low within a size. */
        fake->modes = {Mode(1920, 1080, 144), Mode(1920, 1080, 60), Mode(800, 600, 75), Mode(800, 600, 60),
                       Mode(800, 599, 60), Mode(640, 480, 60)};
    }
    void Build(bool with_modals = true)
    {
        display = std::make_unique<DisplayOptionsController>(context, "display-options");
        const std::string modals =
            "<div id='apply-modal'><div id='apply-no-button' data-event-click='close_modal()'/>"
            "<div id='apply-yes-button' data-event-click='apply_changes()'/></div>"
            "<div id='keep-modal'><div id='keep-no-button' data-event-click='revert_changes()'/>"
            "<div id='keep-yes-button' data-event-click='keep_changes()'/></div>"
            "<div id='cancel-modal'><div id='cancel-no-button' data-event-click='close_modal()'/>"
            "<div id='cancel-yes-button' data-event-click='cancel_changes()'/></div>"
            "<div id='back-modal'><div id='back-no-button' data-event-click='close_modal()'/></div>";
        Document("<div data-model='display-options'><div id='display-settings'><ul id='display-settings-list'>"
                 "<li id='window' data-event-keydown='update_window_mode()'/>"
                 "<li id='resolution' data-event-keydown='update_window_resolution()'/>"
                 "<li id='refresh' data-event-keydown='update_refresh_rate()'/>"
                 "<li id='vsync' data-event-keydown='update_vsync()'/>"
                 "<li id='msaa' data-event-keydown='update_msaa()'/>"
                 "<li id='ao' data-event-keydown='update_ao()'/>"
                 "<li id='mesh' data-event-keydown='update_mesh()'/></ul>"
                 "<div id='open4' data-event-click='open_modal(4)'/><div id='open0' data-event-click='open_modal(0)'/>"
                 "<div id='open1' data-event-click='open_modal(1)'/></div>" +
                     (with_modals ? modals : std::string()) + "</div>",
                 "display-settings");
        ASSERT_TRUE(display->Initialize(owner.get(), &entry));
        Sounds();
    }
    void TearDown() override
    {
        CloseDocument();
        display.reset();
        OptionScreens::TearDown();
    }
    /* Frames of the sub-screen, dt seconds each on the UI's clock; the game's frame step
     * passed is dt too unless a step is given (a slow machine's step is cut to its
     * limit while the clock goes on). */
    void Run(int frames, float dt, float step = -1.f)
    {
        for (int i = 0; i < frames; i++) {
            system.time += dt;
            display->Update(step < 0.f ? dt : step);
        }
    }
    std::unique_ptr<DisplayOptionsController> display;
};

TEST_F(DisplayOptions, ListsFollowTheWindowMode)
{
    typedef std::vector<std::pair<int, int>> S;
    struct Case {
        int config_mode, wx, wy;
        S sizes;
        int index;
        std::vector<int> rates;
    } cases[] = {
        /* Fullscreen at 1920 x 1080: 800 x 600 and up, first report of each size. */
        {1, 1280, 720, {{800, 600}, {1920, 1080}}, 1, {60, 144}},
        /* Windowed on a 1920 x 1080 desktop: the standard sizes that fit, smallest first. */
        {0, 1280, 720,
         {{640, 360}, {854, 480}, {960, 540}, {1024, 576}, {1280, 720}, {1366, 768}, {1600, 900}, {1920, 1080}},
         4, {60}},
        /* Borderless: the desktop alone. */
        {2, 1280, 720, {{1920, 1080}}, 0, {60}},
    };
    for (const Case &c : cases) {
        fake->config.windowMode = c.config_mode;
        fake->config.windowedX = c.wx;
        fake->config.windowedY = c.wy;
        Build();
        EXPECT_EQ(Sizes(display->GetDisplayModes()), c.sizes) << c.config_mode;
        EXPECT_EQ(display->GetModeIndex(), c.index) << c.config_mode;
        EXPECT_EQ(display->GetRefreshRates(), c.rates) << c.config_mode;
        EXPECT_FALSE(display->HasUnsavedChanges()) << c.config_mode;
        CloseDocument();
        display.reset();
    }
    /* A configured 1000 x 700 comes after the sizes that fit, selected, and stays at the
     * end of the windowed list for the rest of the run. */
    fake->config.windowMode = 0;
    fake->config.windowedX = 1000;
    fake->config.windowedY = 700;
    Build();
    const S custom = {{640, 360}, {854, 480}, {960, 540}, {1024, 576}, {1280, 720},
                      {1366, 768}, {1600, 900}, {1920, 1080}, {1000, 700}};
    EXPECT_EQ(Sizes(display->GetDisplayModes()), custom);
    EXPECT_EQ(display->GetModeIndex(), 8);
    fake->config.windowedX = 1280;
    fake->config.windowedY = 720;
    display->LoadFromOptions();
    EXPECT_EQ(Sizes(display->GetDisplayModes()), custom);
    EXPECT_EQ(display->GetModeIndex(), 4);
}

TEST_F(DisplayOptions, RefreshRateIndexPicksTheRateOrTheOneBelow)
{
    struct Case {
        std::vector<int> rates;
        int target, index;
    } cases[] = {
        {{60, 144}, 75, 0}, {{120, 144}, 75, 0}, {{50, 60}, 75, 1}, {{60, 75, 144}, 75, 1}, {{}, 75, 0}, {{60}, 60, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DisplayOptionsController::FindRefreshRateIndex(c.rates, c.target), c.index) << c.rates.size() << " " << c.target;
}

TEST_F(DisplayOptions, RowEditsMarkUnsavedChangesAndClamp)
{
    fake->config.windowMode = 1;
    Build();
    struct Step {
        const char *row;
        int key;
        bool unsaved;
        std::string sound;
    } steps[] = {
        {"resolution", 92, false, kReject}, /* the last size already: rates still rebuilt */
        {"refresh", 92, true, kSelect},     /* 144 Hz in fullscreen counts */
        {"refresh", 90, false, kSelect},
        {"vsync", 92, false, kReject},      /* on already */
        {"vsync", 90, true, kSelect},
        {"vsync", 92, false, kSelect},
        {"mesh", 92, false, kReject},
        {"mesh", 90, true, kSelect},
        {"mesh", 72, true, ""},             /* other keys change nothing */
        {"mesh", 92, false, kSelect},
        {"ao", 90, true, kSelect},
        {"ao", 92, false, kSelect},
        {"msaa", 92, true, kSelect},        /* 4 samples */
        {"msaa", 90, false, kSelect},
    };
    for (const Step &s : steps) {
        Fire(s.row, s.key);
        EXPECT_EQ(display->HasUnsavedChanges(), s.unsaved) << s.row << " " << s.key;
        EXPECT_EQ(Sounds(), s.sound.empty() ? std::vector<std::string>{} : std::vector<std::string>{s.sound}) << s.row;
    }
    EXPECT_EQ(display->GetRefreshRates(), (std::vector<int>{60, 144}));

    /* Outside fullscreen the refresh rate does not count, and vsync shows on. */
    fake->options.vsync = 0;
    Fire("window", 90); /* fullscreen -> borderless */
    EXPECT_EQ(display->GetWindowMode(), DISPLAY_BORDERLESS);
    EXPECT_EQ(Sizes(display->GetDisplayModes()), (std::vector<std::pair<int, int>>{{1920, 1080}}));
    EXPECT_EQ(display->GetVsync(), 1);
    EXPECT_TRUE(display->HasUnsavedChanges());
    Fire("window", 90); /* windowed: the last size chosen outside borderless */
    EXPECT_EQ(display->GetWindowMode(), DISPLAY_WINDOWED);
    fake->config.windowMode = 0;
    display->LoadFromOptions();
    Fire("refresh", 92);
    EXPECT_FALSE(display->HasUnsavedChanges());
}

TEST_F(DisplayOptions, ApplyThenTheCountdownRevertsEverythingAndSavesNothing)
{
    fake->config.windowMode = 1;
    Build();
    const OptionBlock before = fake->options;
    const GameConfig config_before = fake->config;
    Fire("resolution", 90); /* 800 x 600: its rates are 60, 75; 60 kept */
    Fire("mesh", 90);
    Fire("ao", 90);
    Click("open0");
    ASSERT_EQ(display->GetModalState(), unsigned(DISPLAY_MODAL_APPLY));
    fake->calls.clear();
    Click("apply-yes-button");
    EXPECT_EQ(fake->calls, (std::vector<std::string>{"window 1", "displaymode 8000600", "vsync 1", "msaa 2", "ao 1", "mesh 0"}));
    EXPECT_EQ(fake->config.fullscreenX, 800);
    EXPECT_TRUE(display->IsKeepPending());
    EXPECT_EQ(display->GetModalState(), unsigned(DISPLAY_MODAL_APPLY)); /* stays until the size event */

    /* Buttons are held while the apply waits; the size event starts the countdown. */
    game->down[UI_ACTION_ACCEPT] = true;
    Run(1, 0.1f);
    EXPECT_FALSE(game->down[UI_ACTION_ACCEPT]);
    display->RestartKeepTimer();
    Run(1, 0.5f);
    EXPECT_EQ(display->GetModalState(), unsigned(DISPLAY_MODAL_KEEP));
    EXPECT_FALSE(display->IsKeepPending());
    EXPECT_EQ(display->GetKeepTimerShown(), 14);
    EXPECT_EQ(RendererPreFadeDepth(), 1);
    /* A resize by the player during the countdown does not restart it. */
    display->RestartKeepTimer();
    Run(10, 1.0f);
    EXPECT_EQ(display->GetKeepTimerShown(), 4);
    fake->calls.clear();
    Run(5, 1.0f);
    EXPECT_EQ(display->GetModalState(), unsigned(DISPLAY_MODAL_NONE));
    EXPECT_EQ(RendererPreFadeDepth(), 0);
    EXPECT_EQ(fake->calls, (std::vector<std::string>{"window 1", "displaymode 19201080", "vsync 1", "msaa 2", "ao 2", "mesh 1"}));
    EXPECT_EQ(memcmp(&fake->options, &before, sizeof before), 0);
    EXPECT_EQ(memcmp(&fake->config, &config_before, sizeof config_before), 0);
    EXPECT_EQ(display->GetModeIndex(), 1);
    EXPECT_EQ(display->GetMeshQuality(), 1);
    EXPECT_FALSE(display->HasUnsavedChanges());
    EXPECT_EQ(fake->saves, 0);
}

/* The keep countdown counts the player's seconds: on a slow machine, whose frames of a
 * ninth of a second reach the sub-screen as the game's longest step (a fifteenth), the
 * 15 seconds still end after 15 seconds, and what it shows follows the clock. Frames of
 * uneven length (a stall of two seconds among short ones) count as long as they last. */
TEST_F(DisplayOptions, TheKeepCountdownCountsThePlayersSeconds)
{
    fake->config.windowMode = 0;
    Build();
    const float slowFrame = 1.f / 9.f, gameStep = 1.f / 15.f;
    Fire("resolution", 92); /* 1366 x 768 */
    display->ApplyChanges();
    display->RestartKeepTimer();
    Run(1, slowFrame, gameStep);
    ASSERT_EQ(display->GetModalState(), unsigned(DISPLAY_MODAL_KEEP));
    Run(45, slowFrame, gameStep); /* 5 seconds more */
    EXPECT_EQ(display->GetKeepTimerShown(), 9);
    Run(88, slowFrame, gameStep); /* 14.8 seconds in all */
    EXPECT_EQ(display->GetModalState(), unsigned(DISPLAY_MODAL_KEEP));
    EXPECT_EQ(display->GetKeepTimerShown(), 0);
    Run(2, slowFrame, gameStep); /* past 15 */
    EXPECT_EQ(display->GetModalState(), unsigned(DISPLAY_MODAL_NONE));
    EXPECT_EQ(fake->config.windowedX, 1280);

    Fire("resolution", 92);
    display->ApplyChanges();
    display->RestartKeepTimer();
    Run(1, 0.016f);
    Run(10, 0.1f, 0.016f);
    Run(1, 2.f, gameStep); /* a stall */
    EXPECT_EQ(display->GetKeepTimerShown(), 11);
    Run(110, 0.1f, 0.016f);
    EXPECT_EQ(display->GetModalState(), unsigned(DISPLAY_MODAL_KEEP));
    Run(10, 0.1f, 0.016f);
    EXPECT_EQ(display->GetModalState(), unsigned(DISPLAY_MODAL_NONE));
    EXPECT_EQ(fake->config.windowedX, 1280);
    EXPECT_EQ(fake->saves, 0);
}

TEST_F(DisplayOptions, KeepSavesAndEscapeInTheKeepModalReverts)
{
    fake->config.windowMode = 0;
    Build();
    Fire("resolution", 92); /* 1366 x 768 */
    display->ApplyChanges();
    display->RestartKeepTimer();
    Run(1, 0.016f);
    Run(3, 1.0f);
    Click("keep-yes-button");
    EXPECT_EQ(fake->saves, 1);
    EXPECT_EQ(fake->config.windowedX, 1366);
    EXPECT_FALSE(display->HasUnsavedChanges());
    EXPECT_EQ(display->GetModalState(), unsigned(DISPLAY_MODAL_NONE));
    EXPECT_EQ(Sounds().back(), kStart);
    Run(20, 1.0f); /* no countdown left */
    EXPECT_EQ(fake->config.windowedX, 1366);

    /* Windowed vsync is not stored: only a fullscreen choice is. */
    fake->options.vsync = 0;
    Fire("resolution", 92); /* 1600 x 900 */
    display->ApplyChanges();
    EXPECT_EQ(fake->options.vsync, 0);
    display->RestartKeepTimer();
    Run(1, 0.016f);
    ASSERT_EQ(display->GetModalState(), unsigned(DISPLAY_MODAL_KEEP));
    EXPECT_FALSE(display->HandleEscape(UI_ACTION_BACK));
    EXPECT_EQ(display->GetModalState(), unsigned(DISPLAY_MODAL_NONE));
    EXPECT_EQ(fake->config.windowedX, 1366);
    EXPECT_EQ(fake->saves, 1);
}

/* The game shutting down while an applied change awaits its answer (or before the keep
 * dialog opened): the settings in force before the apply are what config.ini gets. A
 * kept change, or one reverted, is left as it is. */
TEST_F(DisplayOptions, AChangeNotKeptAtShutdownGivesWayToTheSettingsBefore)
{
    fake->config.windowMode = 0;
    Build();
    const GameConfig before = fake->config;
    EXPECT_FALSE(display->DiscardUnkeptChange()) << "nothing applied";
    for (bool keepModalOpen : {false, true}) {
        SCOPED_TRACE(keepModalOpen);
        Fire("resolution", 92); /* 1366 x 768 */
        display->ApplyChanges();
        if (keepModalOpen) {
            display->RestartKeepTimer();
            Run(2, 1.0f);
            ASSERT_EQ(display->GetModalState(), unsigned(DISPLAY_MODAL_KEEP));
        }
        ASSERT_EQ(fake->config.windowedX, 1366);
        EXPECT_TRUE(display->DiscardUnkeptChange());
        EXPECT_EQ(memcmp(&fake->config, &before, sizeof before), 0);
        EXPECT_FALSE(display->DiscardUnkeptChange());
        EXPECT_EQ(fake->saves, 0);
        display->CloseModal();
        display->LoadFromOptions();
    }
    Fire("resolution", 92);
    display->ApplyChanges();
    display->RestartKeepTimer();
    Run(1, 0.016f);
    Click("keep-yes-button");
    EXPECT_FALSE(display->DiscardUnkeptChange());
    EXPECT_EQ(fake->config.windowedX, 1366);
}

TEST_F(DisplayOptions, AnApplyWithoutASizeEventStillReachesTheKeepModal)
{
    /* Mesh quality alone pushes no size event: the wait ends by itself. */
    fake->config.windowMode = 0;
    Build();
    Fire("mesh", 90);
    display->ApplyChanges();
    Run(int(DISPLAY_CONFIRM_WAIT_SECONDS / 0.25f) - 1, 0.25f);
    EXPECT_TRUE(display->IsKeepPending());
    Run(1, 0.25f);
    EXPECT_FALSE(display->IsKeepPending());
    EXPECT_EQ(display->GetModalState(), unsigned(DISPLAY_MODAL_KEEP));
    /* A size event between the apply and the modal sets the countdown back to 15. */
    Click("keep-no-button");
    display->ApplyChanges();
    Run(3, 0.25f);
    display->RestartKeepTimer();
    Run(1, 0.25f);
    EXPECT_EQ(display->GetModalState(), unsigned(DISPLAY_MODAL_KEEP));
    EXPECT_EQ(display->GetKeepTimerShown(), 14);
}

TEST_F(DisplayOptions, EscapeWithEditsAsksAndModalIndexesAreChecked)
{
    fake->config.windowMode = 0;
    Build();
    EXPECT_TRUE(display->HandleEscape(UI_ACTION_BACK)); /* no edits: leave, nothing saved */
    Fire("ao", 90);
    EXPECT_FALSE(display->HandleEscape(UI_ACTION_BACK));
    EXPECT_EQ(display->GetModalState(), unsigned(DISPLAY_MODAL_BACK));
    EXPECT_EQ(context->GetFocusElement(), doc->GetElementById("back-no-button"));
    EXPECT_FALSE(display->HandleEscape(UI_ACTION_BACK));
    EXPECT_EQ(display->GetModalState(), unsigned(DISPLAY_MODAL_NONE));
    EXPECT_EQ(RendererPreFadeDepth(), 0);
    Sounds();
    Click("open4");
    EXPECT_EQ(display->GetModalState(), unsigned(DISPLAY_MODAL_NONE));
    EXPECT_TRUE(Sounds().empty());
    /* Cancel restores every row. */
    display->OpenModal(DISPLAY_MODAL_CANCEL);
    Click("cancel-yes-button");
    EXPECT_EQ(display->GetAoMode(), 2);
    EXPECT_FALSE(display->HasUnsavedChanges());
    EXPECT_EQ(fake->saves, 0);
}

TEST_F(DisplayOptions, EmptyListsAndARevertWithoutApplyLeaveTheSettingsInForce)
{
    fake->config.windowMode = 1;
    fake->desktopReadable = false;
    Build();
    EXPECT_TRUE(display->GetDisplayModes().empty());
    Fire("resolution", 92);
    Fire("refresh", 90);
    EXPECT_EQ(display->GetModeIndex(), 0);
    EXPECT_FALSE(display->HasUnsavedChanges());
    fake->calls.clear();
    display->ApplyChanges();
    /* No size or display mode is handed on from an empty list. */
    for (const std::string &call : fake->calls)
        EXPECT_TRUE(call.rfind("resolution", 0) != 0 && call.rfind("displaymode", 0) != 0) << call;
    EXPECT_EQ(fake->config.fullscreenX, 1920);

    /* The keep modal opened by hand, before any apply: revert keeps what is in force. */
    CloseDocument();
    display.reset();
    fake->desktopReadable = true;
    Build();
    const OptionBlock before = fake->options;
    const GameConfig config_before = fake->config;
    Click("open1");
    ASSERT_EQ(display->GetModalState(), unsigned(DISPLAY_MODAL_KEEP));
    fake->calls.clear();
    EXPECT_FALSE(display->HandleEscape(UI_ACTION_BACK));
    EXPECT_EQ(display->GetModalState(), unsigned(DISPLAY_MODAL_NONE));
    EXPECT_EQ(memcmp(&fake->options, &before, sizeof before), 0);
    EXPECT_EQ(memcmp(&fake->config, &config_before, sizeof config_before), 0);
    EXPECT_TRUE(fake->calls.empty());
    EXPECT_EQ(RendererPreFadeDepth(), 0);
}

TEST_F(DisplayOptions, ADesktopChangeRebuildsTheListsWhileShown)
{
    fake->config.windowMode = 0;
    Build();
    EXPECT_EQ(display->GetDisplayModes().size(), 8u);
    fake->desktop = Mode(1366, 768, 60);
    Run(1, 0.016f);
    EXPECT_EQ(Sizes(display->GetDisplayModes()),
              (std::vector<std::pair<int, int>>{{640, 360}, {854, 480}, {960, 540}, {1024, 576}, {1280, 720}, {1366, 768}}));
    EXPECT_EQ(display->GetModeIndex(), 4);
}

/* The window changed under the open panel (Alt+Return between windowed and fullscreen,
 * a size the window was given): the rows show the window there is at the next frame, the
 * edits made for the one before gone. An open modal waits for its answer; the rows
 * follow once it is closed. */
TEST_F(DisplayOptions, TheRowsFollowAWindowChangedUnderThePanel)
{
    fake->config.windowMode = 1;
    fake->config.fullscreenX = 1920;
    fake->config.fullscreenY = 1080;
    fake->config.windowedX = 854;
    fake->config.windowedY = 480;
    Build();
    ASSERT_EQ(display->GetWindowMode(), DISPLAY_FULLSCREEN);
    Fire("mesh", 90);
    ASSERT_TRUE(display->HasUnsavedChanges());
    auto shown = [&] {
        const SDL_DisplayMode &m = display->GetDisplayModes().at(size_t(display->GetModeIndex()));
        return std::to_string(display->GetWindowMode()) + " " + std::to_string(m.w) + "x" + std::to_string(m.h);
    };
    const struct {
        const char *what;
        int mode, fullscreenX, fullscreenY, windowedX, windowedY;
        std::string rows;
    } cases[] = {
        {"fullscreen to windowed", 0, 1920, 1080, 854, 480, "0 854x480"},
        {"another window size", 0, 1920, 1080, 1024, 576, "0 1024x576"},
        {"windowed to fullscreen", 1, 1920, 1080, 1024, 576, "2 1920x1080"},
        {"another fullscreen size", 1, 800, 600, 1024, 576, "2 800x600"},
        {"to borderless", 2, 800, 600, 1920, 1080, "1 1920x1080"},
    };
    for (const auto &c : cases) {
        fake->config.windowMode = c.mode;
        fake->config.fullscreenX = c.fullscreenX;
        fake->config.fullscreenY = c.fullscreenY;
        fake->config.windowedX = c.windowedX;
        fake->config.windowedY = c.windowedY;
        Run(1, 0.016f);
        EXPECT_EQ(shown(), c.rows) << c.what;
        EXPECT_FALSE(display->HasUnsavedChanges()) << c.what;
        EXPECT_EQ(display->GetMeshQuality(), fake->options.meshQuality) << c.what;
    }
    EXPECT_TRUE(fake->calls.empty()) << "following the window applies nothing";

    Click("open0");
    fake->config.windowMode = 0;
    fake->config.windowedX = 854;
    fake->config.windowedY = 480;
    Run(2, 0.016f);
    EXPECT_EQ(display->GetModalState(), unsigned(DISPLAY_MODAL_APPLY));
    EXPECT_EQ(shown(), "1 1920x1080") << "the apply modal answers for the rows it was opened on";
    Click("apply-no-button");
    Run(1, 0.016f);
    EXPECT_EQ(shown(), "0 854x480");
    EXPECT_TRUE(fake->calls.empty());
}

TEST_F(DisplayOptions, MissingSettingsListFailsAndMissingModalsStillLeave)
{
    display = std::make_unique<DisplayOptionsController>(context, "display-options");
    Document("<div data-model='display-options'><div id='display-settings'/></div>", "display-settings");
    EXPECT_FALSE(display->Initialize(owner.get(), &entry));
    CloseDocument();
    display.reset();

    fake->config.windowMode = 0;
    Build(false);
    Fire("ao", 90);
    EXPECT_FALSE(display->HandleEscape(UI_ACTION_BACK));
    EXPECT_EQ(display->GetModalState(), unsigned(DISPLAY_MODAL_BACK));
    EXPECT_FALSE(display->HandleEscape(UI_ACTION_BACK));
    EXPECT_EQ(display->GetModalState(), unsigned(DISPLAY_MODAL_NONE));
    EXPECT_EQ(RendererPreFadeDepth(), 0);
}

} // namespace
