#include <string.h>

#include <string>
#include <vector>

#include "render/renderer.h"
#include "source/csource/app/appwiring.h"
#include "source/csource/app/config.h"
#include "source/csource/app/gameproc.h"
#include "source/csource/app/gamestate.h"
#include "source/csource/app/save.h"
#include "source/csource/world/worldcalls.h"
#include "source/csource/world/levelstate.h"
#include "source/csource/app/tarqmain.h"
#include "source/csource/strat/strat.h"
#include "tests/source/csource/game_test_support.h"
#include "ui/tarqui.h"
#include "video/fmv.h"
#include "vorlex/core/v1db/vxv1db.h"

namespace {

/* The state machine from its start, with a recording UI root. */
class GameStates : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        /* The level start builds the scene's group actors, as in the game. */
        VxV1dbBegin();
        FMV_StopPlayer();
        APP_InstallLayerLinks();
        g_tarqUI = CreateTarqUI(nullptr);
    }
    void TearDown() override
    {
        GAME_ResetAll();
        VxV1dbEnd();
        GameTest::TearDown();
    }
    /* Runs main-loop passes: frame driver, then the switch at the end of the pass. */
    std::vector<int> run(int passes, float dt = 1.0f / 30.0f)
    {
        std::vector<int> states;
        float accumulator = 0.0f;
        for (int i = 0; i < passes; i++) {
            accumulator += dt;
            GameFrame(1, dt, &accumulator);
            UpdateGameState();
            if (states.empty() || states.back() != GetGameState())
                states.push_back(GetGameState());
        }
        return states;
    }
    /* Enters a state directly, as after the start-up preload. */
    void enter(int state)
    {
        SetStartupPreloadDone();
        SetGameStateDirect(state);
        UpdateGameState();
        ASSERT_EQ(GetGameState(), state);
    }
};

TEST_F(GameStates, StartUpRunsLogosFilmsLoadingIntroAndMainMenu)
{
    ASSERT_EQ(g_OptionBlock.canSkipPublisher, 0);
    std::vector<int> states = run(12);
    EXPECT_EQ(states, (std::vector<int>{GS_FMV, GS_LOADING, GS_INTRO, GS_LOADING, GS_MAIN_MENU}));
    EXPECT_EQ(g_tarqUI->ScreenSwitches(), (std::vector<int>{1, 11, 0, 7, 11, 0, 3}));
    EXPECT_TRUE(IsStartupPreloadDone());
    EXPECT_EQ(GetRequestedGameState(), GS_MAX);
    EXPECT_EQ(g_OptionBlock.canSkipPublisher, 1) << "the end of the logo films lets them be skipped";
    /* The loading screen builds the remaining screens once, at the first loading only. */
    int created = 0;
    for (const TarqUI::Call &c : g_tarqUI->Calls())
        created += c.name == "CreateScreens";
    EXPECT_EQ(created, 1);
}

TEST_F(GameStates, LoadingDetourBeforeAndAfterTheStartUpPreload)
{
    struct {
        int asked;
        bool preloadDone;
        int requested;
        int deferred;
    } table[] = {
        {GS_FMV, false, GS_FMV, GS_MAX},
        {GS_CONTINUE, false, GS_LOADING, GS_CONTINUE},
        {GS_BONUS_CONTENT, false, GS_LOADING, GS_BONUS_CONTENT},
        {GS_CONTINUE, true, GS_CONTINUE, GS_MAX},
        {GS_DEAD, true, GS_DEAD, GS_MAX},
        {GS_GAME, true, GS_LOADING, GS_GAME},
        {GS_ISLAND, true, GS_LOADING, GS_ISLAND},
        {GS_MAIN_MENU, true, GS_LOADING, GS_MAIN_MENU},
        {GS_DEMO, true, GS_LOADING, GS_DEMO},
        {GS_CREDITS, true, GS_LOADING, GS_CREDITS},
        {GS_INTRO, true, GS_LOADING, GS_INTRO},
        {GS_LOADING, true, GS_LOADING, GS_MAX},
    };
    for (auto &row : table) {
        GameStateReset();
        if (row.preloadDone)
            SetStartupPreloadDone();
        SetGameState(row.asked);
        EXPECT_EQ(GetRequestedGameState(), row.requested) << row.asked;
        EXPECT_EQ(GetDeferredGameState(), row.deferred) << row.asked;
        EXPECT_EQ(GetPrevGameState(), GS_MIN);
    }
    /* A state without a row is refused: nothing changes. */
    GameStateReset();
    SetGameState(GS_MAX);
    SetGameState(-1);
    EXPECT_EQ(GetRequestedGameState(), GS_MAX);
}

TEST_F(GameStates, AskingForTheCurrentStateLeavesAndReentersIt)
{
    enter(GS_BONUS_CONTENT);
    SetGameState(GS_BONUS_CONTENT);
    EXPECT_EQ(GetRequestedGameState(), GS_BONUS_CONTENT); /* no detour for the same state */
    UpdateGameState();
    EXPECT_EQ(g_tarqUI->ScreenSwitches(), (std::vector<int>{4, 4}));
    /* The same even for a state that would take the detour. */
    enter(GS_ISLAND);
    SetGameState(GS_ISLAND);
    EXPECT_EQ(GetRequestedGameState(), GS_ISLAND);
}

TEST_F(GameStates, TicksComeOutOfTheAccumulator)
{
    enter(GS_BONUS_CONTENT);
    /* 0.03 s left over, then a frame of 1/15 s: two ticks, 0.0299.. s left. */
    float accumulator = 0.03f + 0.06666667f;
    vx_uint32 before = LevelTickCount;
    EXPECT_EQ(GameFrame(1, 0.06666667f, &accumulator), 1);
    EXPECT_EQ(LevelTickCount - before, 2u);
    EXPECT_NEAR(accumulator, 0.03f, 1e-6);
    EXPECT_LT(accumulator, GAME_TICK_SECONDS);
    EXPECT_EQ(GetLeftoverTime(), accumulator);
    EXPECT_NEAR(GetPlayTime(), 0.06666667, 1e-7);

    /* Without the run-ticks flag nothing is taken, and the leftover and play time stay. */
    float held = 1.0f;
    EXPECT_EQ(GameFrame(0, 0.5f, &held), 1);
    EXPECT_EQ(held, 1.0f);
    EXPECT_EQ(LevelTickCount - before, 2u);
    EXPECT_NEAR(GetPlayTime(), 0.06666667, 1e-7);

    /* Passes of any length: the main loop's clamp keeps it to two ticks a pass. */
    accumulator = 0.0f;
    for (float raw : {0.5f, 0.001f, 3.0f, 0.0667f, 0.2f, 0.034f}) {
        float dt = ClampFrameTime(raw);
        EXPECT_LE(dt, MAX_FRAME_TIME);
        accumulator += dt;
        vx_uint32 start = LevelTickCount;
        GameFrame(1, dt, &accumulator);
        EXPECT_LE(LevelTickCount - start, 2u) << raw;
        EXPECT_LT(accumulator, GAME_TICK_SECONDS) << raw;
    }
    EXPECT_EQ(ClampFrameTime(0.01f), 0.01f);
}

TEST_F(GameStates, NamedMapSkipsFilmsAndIntro)
{
    StartNamedMap("MP010_00", 0);
    EXPECT_EQ(GetRequestedGameState(), GS_LOADING);
    EXPECT_EQ(GetDeferredGameState(), GS_GAME);
    std::vector<int> states = run(6);
    ASSERT_GE(states.size(), 2u);
    EXPECT_EQ(std::vector<int>(states.begin(), states.begin() + 2), (std::vector<int>{GS_LOADING, GS_GAME}));
    EXPECT_EQ(g_levelNumber, 1024);
    EXPECT_STREQ(g_namedMap, "MP010_00");
    /* No maps archive here: the map does not open and the game goes back to the menu. */
    EXPECT_EQ(states.back(), GS_MAIN_MENU);

    StartNamedMap(nullptr, 0); /* refused: nothing requested */
    EXPECT_EQ(GetRequestedGameState(), GS_MAX);
}

/* The renderer and the film player reach the game only through the links it installs:
 * with them the frame's ticks are used up and a film is read from the folder for the
 * configured display; without them the same calls neither change nor read the game. */
TEST_F(GameStates, LowerLayersReachTheGameThroughItsLinks)
{
    g_GameConfig.windowMode = 1; /* full screen at 3840 x 2160: the 4K films */
    g_GameConfig.fullscreenX = 3840;
    g_GameConfig.fullscreenY = 2160;
    for (bool linked : {true, false}) {
        if (!linked) {
            RendererSetGameLink(nullptr);
            FMV_SetGameLink(nullptr);
        }
        FMV_StopPlayer();
        FrameTickCount = 3;
        RendererRenderFrame();
        EXPECT_EQ(FrameTickCount, linked ? 0u : 3u) << linked;
        RendererBuildDrawList();
        std::string film = GetFMVClipPath("logo.ogv");
        EXPECT_NE(film.find(linked ? "fmv/ogv_4k/logo.ogv" : "fmv/ogv_1080/logo.ogv"), std::string::npos) << film;
    }
}

TEST(MapNames, OnlyBareFileNamesAreAccepted)
{
    struct {
        const char *name;
        bool ok;
    } table[] = {
        {"MP010_00", true}, {"MP010_00.MAP", true}, {"a b", true},
        {"../etc/passwd", false}, {"..", false}, {"x..y", false}, {"maps/MP010", false},
        {"maps\\MP010", false}, {"/abs", false}, {"C:x", false}, {"", false}, {nullptr, false},
        {"tab\tname", false}, {"0123456789012345678901234567890123456789012345678901234567890123", false},
    };
    for (auto &row : table)
        EXPECT_EQ(IsSafeMapName(row.name), row.ok ? 1 : 0) << (row.name ? row.name : "(null)");
}

} // namespace
