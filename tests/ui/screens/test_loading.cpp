/*
 * The loading screen on the sample game's loading.rml: the icon after one second of
 * showing, the start-up preload latch, the back action offered directly, and the
 * entrance classes.
 */
#include "tests/ui/screens/film_island_fake.h"
#include "ui/screens/loadingcontroller.h"

namespace {

int g_startupPending;
int StartupPending(void)
{
    return g_startupPending;
}

class LoadingScreen : public FilmIslandScreens {
protected:
    void SetUp() override
    {
        FilmIslandScreens::SetUp();
        if (IsSkipped())
            return;
        g_startupPending = 0;
        savedQuery = LoadingUIController::startupPreloadQuery;
        LoadingUIController::startupPreloadQuery = StartupPending;
        loading = dynamic_cast<LoadingUIController *>(root->GetScreen(UI_SCREEN_LOADING));
        ASSERT_NE(loading, nullptr);
        panel = Element(loading, "loading-screen");
        icon = Element(loading, "loading-icon");
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(icon, nullptr);
    }
    void TearDown() override
    {
        if (savedQuery)
            LoadingUIController::startupPreloadQuery = savedQuery;
        FilmIslandScreens::TearDown();
    }
    /* Hides the loading screen the way the game leaves it: a switch to a screen that is
     * not built yet. */
    void Leave() { root->SwitchScreen(UI_SCREEN_GAME); }
    int (*savedQuery)(void) = nullptr;
    LoadingUIController *loading = nullptr;
    Rml::Element *panel = nullptr, *icon = nullptr;
};

TEST_F(LoadingScreen, TheIconShowsOnTheFrameThatReachesOneSecond)
{
    struct Case {
        std::vector<float> frames;
        int shownAt; /* 1-based frame, 0: not shown */
    } cases[] = {
        {{0.5f, 0.5f, 0.5f}, 2},
        {{0.25f, 0.25f, 0.25f, 0.25f}, 4},
        {{1.0f}, 1},
        {{3.5f}, 1},
        {{0.75f, 0.125f, 0.0625f}, 0},
        {{0.f, 0.9375f, 0.0625f}, 3},
    };
    for (const Case &c : cases) {
        root->SwitchScreen(UI_SCREEN_LOADING);
        ASSERT_TRUE(panel->IsClassSet("onscreen"));
        int shownAt = 0;
        for (size_t f = 0; f < c.frames.size(); f++) {
            root->Render(c.frames[f]);
            if (loading->IsIconShown() && !shownAt)
                shownAt = int(f) + 1;
        }
        EXPECT_EQ(shownAt, c.shownAt) << "case shown at " << c.shownAt;
        EXPECT_EQ(icon->IsClassSet("onscreen"), c.shownAt != 0);
        /* The document follows "show_icon" after the context's update. */
        EXPECT_EQ(icon->IsVisible(), c.shownAt != 0);
        Leave();
        EXPECT_FALSE(loading->IsIconShown());
        EXPECT_FALSE(panel->IsClassSet("onscreen"));
        EXPECT_FALSE(icon->IsClassSet("onscreen"));
        EXPECT_FLOAT_EQ(loading->GetIconTimer(), 0.f);
    }
}

TEST_F(LoadingScreen, AShortLoadShowsNoIconAndTheNextShowingStartsAgain)
{
    root->SwitchScreen(UI_SCREEN_LOADING);
    root->Render(0.75f);
    Leave();
    EXPECT_FALSE(loading->IsVisible());
    root->SwitchScreen(UI_SCREEN_LOADING);
    root->Render(0.5f);
    EXPECT_FALSE(loading->IsIconShown()) << "the time of the earlier showing does not count";
    root->Render(0.5f);
    EXPECT_TRUE(loading->IsIconShown());
}

TEST_F(LoadingScreen, TheStartupPreloadLatchesForTheRestOfAShowing)
{
    Rml::Element *startup = Element(loading, "loading-startup");
    root->SwitchScreen(UI_SCREEN_LOADING);
    root->Render(0.1f);
    EXPECT_FALSE(loading->IsStartupPreloadSeen());
    g_startupPending = 1;
    root->Render(0.1f);
    EXPECT_TRUE(loading->IsStartupPreloadSeen());
    EXPECT_TRUE(panel->IsClassSet("startup")) << "the document reads \"is_startup_preload\"";
    startup = Element(loading, "loading-startup");
    ASSERT_NE(startup, nullptr);
    EXPECT_TRUE(startup->IsVisible());
    g_startupPending = 0; /* the preload finished */
    root->Render(0.1f);
    EXPECT_TRUE(loading->IsStartupPreloadSeen()) << "it stays for the rest of the showing";

    Leave();
    EXPECT_FALSE(loading->IsStartupPreloadSeen());
    root->SwitchScreen(UI_SCREEN_LOADING);
    root->Render(0.1f);
    EXPECT_FALSE(loading->IsStartupPreloadSeen());
    EXPECT_FALSE(panel->IsClassSet("startup"));
}

TEST_F(LoadingScreen, OnlyTheBackActionOfferedDirectlyIsTakenAndClearsBoth)
{
    root->SwitchScreen(UI_SCREEN_LOADING);
    g_startupPending = 1;
    root->Render(1.5f);
    ASSERT_TRUE(loading->IsIconShown());
    for (int action = 0; action < UI_ACTION_COUNT; action++) {
        if (action != UI_ACTION_BACK) {
            EXPECT_FALSE(loading->HandleAction(action)) << action;
        }
    }
    EXPECT_TRUE(loading->IsIconShown());

    EXPECT_TRUE(loading->HandleAction(UI_ACTION_BACK));
    EXPECT_FALSE(loading->IsIconShown());
    EXPECT_FALSE(loading->IsStartupPreloadSeen());
    EXPECT_FALSE(panel->IsClassSet("onscreen"));
    EXPECT_FALSE(icon->IsClassSet("onscreen"));

    /* While the screen is active the root offers it nothing. */
    FakeGame::Get().down[UI_ACTION_BACK] = true;
    EXPECT_FALSE(root->DispatchUIActions());
}

TEST_F(LoadingScreen, AnEntranceAnimationsEndTakesItsClassOff)
{
    root->SwitchScreen(UI_SCREEN_LOADING);
    root->Render(1.f);
    ASSERT_TRUE(icon->IsClassSet("onscreen"));
    icon->DispatchEvent(Rml::EventId::Animationend, {});
    EXPECT_FALSE(icon->IsClassSet("onscreen"));
    EXPECT_TRUE(loading->IsIconShown()) << "the icon stays shown";
    panel->DispatchEvent(Rml::EventId::Animationend, {});
    EXPECT_FALSE(panel->IsClassSet("onscreen"));
}

} // namespace
