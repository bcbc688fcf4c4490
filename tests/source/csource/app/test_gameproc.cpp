/*
 * The game-state procedures' rules: the next level after a boss level, the level-end
 * states of play, the boss intro before the level loads, the demo choice, the warp
 * refusals, the island's next and previous level with the level-select screen's arrows
 * over them, the level labels, and what each code flag does in play.
 */
#include <set>
#include <string>
#include <vector>

#include <SDL.h>

#include "render/debugui.h"
#include "render/renderer.h"
#include "source/csource/app/appwiring.h"
#include "source/csource/app/gameinput.h"
#include "source/csource/app/gameproc.h"
#include "source/csource/app/gamestate.h"
#include "source/csource/app/tarqdb.h"
#include "source/csource/app/tarqmain.h"
#include "source/csource/strat/progress.h"
#include "source/csource/strat/strat.h"
#include "source/csource/strat/stratglobals.h"
#include "source/csource/world/camera.h"
#include "source/csource/world/fade.h"
#include "source/csource/world/followcamera.h"
#include "source/csource/world/level.h"
#include "source/csource/world/levelstate.h"
#include "source/csource/world/scene.h"
#include "source/csource/world/worldcalls.h"
#include "tests/source/csource/game_test_support.h"
#include "tests/source/csource/world/world_test_support.h"
#include "ui/screens/levelselectcontroller.h"
#include "ui/tarqui.h"
#include "ui/tarquiroot.h"
#include "video/fmv.h"
#include "vorlex/core/v1db/vxv1db.h"

namespace {

class GameProcs : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        VxV1dbBegin();
        SCENE_CreateRoot(); /* as the game's start-up does: the fades hang under its camera */
        FMV_StopPlayer();
        APP_InstallLayerLinks();
        g_tarqUI = CreateTarqUI(nullptr);
        SetStartupPreloadDone();
    }
    void TearDown() override
    {
        GAME_ResetAll();
        VxV1dbEnd();
        GameTest::TearDown();
    }
    void open_database()
    {
        std::string db = worldtest::GameDir() + "/tarq.db";
        if (!worldtest::Exists(db))
            GTEST_SKIP() << db << " is not built";
        g_TarqDatabase = TARQDB_Open(db.c_str());
        ASSERT_NE(g_TarqDatabase, nullptr);
    }
    void set_words(std::initializer_list<std::pair<int, vx_uint16>> words)
    {
        PROGRESS_Reset();
        for (auto [index, word] : words)
            ProgressSetLevelWord(&g_progress, index, word);
    }
    void tick() { GameProc(GS_GAME, GAME_PHASE_TICK); }
};

TEST_F(GameProcs, TheNextLevelAfterABossLevel)
{
    struct Case {
        int index;
        std::vector<std::pair<int, vx_uint16>> words;
        int next;
    } cases[] = {
        {1, {}, 10},                                        /* below 3: the next island */
        {8, {{5, 6}, {6, 6}, {7, 6}}, 9},                   /* 18 creatures: on to the next index */
        {8, {{5, 6}, {6, 6}, {7, 0x8005}}, 10},             /* 17 (bit 15 does not count) */
        {28, {}, 30},
        {38, {}, 38},                                       /* world 5 closed */
        {38, {{40, 0x4000}}, 40},                           /* world 5 open */
        {38, {{35, 6}, {36, 6}, {37, 6}}, 39},
    };
    for (const Case &c : cases) {
        PROGRESS_Reset();
        for (auto [index, word] : c.words)
            ProgressSetLevelWord(&g_progress, index, word);
        EXPECT_EQ(NextLevelAfterBoss(c.index), c.next) << "index " << c.index;
    }
}

TEST_F(GameProcs, LevelEndStatesOfPlay)
{
    /* A door to another sub-level: fade out and play again (leave and re-enter). */
    LevelTransition = LEVEL_TRANSITION_SUBLEVEL;
    tick();
    EXPECT_EQ(g_fade.kind, FADE_OUT_BLACK);
    EXPECT_EQ(GetFinalRequestedState(), GS_GAME);
    EXPECT_EQ(TransitionFadeWait, 1);
    EXPECT_EQ(g_worldReload, 0);
    /* The next tick waits for the fade. */
    SetGameStateDirect(GS_MAX);
    SetDeferredGameState(GS_MAX);
    tick();
    EXPECT_EQ(GetRequestedGameState(), GS_MAX);

    /* A style change raises the world reload. */
    FADE_Start(FADE_CANCEL);
    TransitionFadeWait = 0;
    LevelTransition = LEVEL_TRANSITION_STYLE;
    tick();
    EXPECT_EQ(g_worldReload, 1);
    EXPECT_EQ(GetFinalRequestedState(), GS_GAME);

    /* Back to the island. */
    FADE_Start(FADE_CANCEL);
    TransitionFadeWait = 0;
    LevelTransition = LEVEL_TRANSITION_ISLAND;
    tick();
    EXPECT_EQ(GetFinalRequestedState(), GS_ISLAND);

    /* A life lost with none left and no code: continue screen. */
    FADE_Start(FADE_CANCEL);
    SetGameStateDirect(GS_MAX);
    TransitionFadeWait = 0;
    LevelTransition = LEVEL_TRANSITION_DIED;
    lives = 0;
    tick();
    EXPECT_EQ(GetRequestedGameState(), GS_CONTINUE);

    /* With the infinite-lives code the lives come back and play restarts in place once
     * the fade is done. */
    FADE_Start(FADE_CANCEL);
    SetGameStateDirect(GS_MAX);
    TransitionFadeWait = 0;
    EnteredCodeFlags[CODE_FLAG_INFINITE_LIVES] = 1;
    lives = 0;
    tick();
    EXPECT_EQ(lives, 3);
    EXPECT_EQ(GetRequestedGameState(), GS_MAX);
    EXPECT_EQ(LevelTransition, LEVEL_TRANSITION_DIED) << "waiting for the fade out";
    g_fade.done = 1;
    tick();
    EXPECT_EQ(LevelTransition, LEVEL_TRANSITION_NONE);
    EXPECT_EQ(g_fade.kind, FADE_IN_BLACK);
    EXPECT_EQ(GetRequestedGameState(), GS_MAX);

    /* Level done without an end cut-scene: to the island, the slot save due. */
    FADE_Start(FADE_CANCEL);
    TransitionFadeWait = 0;
    LevelTransition = LEVEL_TRANSITION_NEXT;
    tick();
    EXPECT_EQ(GetFinalRequestedState(), GS_ISLAND);
    EXPECT_EQ(g_slotSaveDue, 1);
    EXPECT_EQ(LevelTransition, LEVEL_TRANSITION_NONE);
}

/* A death's restart says the lives the heads-up display shows after it: the spare ones,
 * the life now in play not counted (the display shows Lives 1 with two lives held). */
TEST_F(GameProcs, ARestartSaysTheLivesTheDisplayShows)
{
    CaptureLogs();
    const struct {
        int lives;
        const char *line;
    } cases[] = {
        {1, "Level restarted at its door, 0 lives left."},
        {2, "Level restarted at its door, 1 life left."},
        {3, "Level restarted at its door, 2 lives left."},
        {9, "Level restarted at its door, 8 lives left."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lives);
        FADE_Start(FADE_CANCEL);
        SetGameStateDirect(GS_MAX);
        SetDeferredGameState(GS_MAX);
        TransitionFadeWait = 0;
        LevelTransition = LEVEL_TRANSITION_DIED;
        lives = c.lives;
        CapturedLog().clear();
        tick();
        g_fade.done = 1;
        tick();
        ASSERT_EQ(LevelTransition, LEVEL_TRANSITION_NONE) << "the level restarted";
        EXPECT_EQ(lives, c.lives) << "the restart takes no life";
        EXPECT_EQ(CountLog("Level restarted at its door"), 1);
        EXPECT_EQ(CountLog(c.line), 1);
    }
}

/* Each of the six code flags, switched on alone (as the debug overlay's box of that name,
 * a fixed code or a secret switches it), does in play what its name says and nothing
 * else: Invulnerable keeps the hero's player collision off, so no touch hurts it; Has All
 * Bonuses holds the five coloured crystals; All Islands opens every level of a new game;
 * Infinite Lives gives the last life lost back as three; Has All Keys holds both keys;
 * Camera Freelook lets the camera-reset key free the camera in the pause. */
TEST_F(GameProcs, EachCodeFlagDoesWhatItsNameSaysInPlay)
{
    const struct {
        int flag;
        const char *name;
        bool invulnerable, allBonuses, allIslands, infiniteLives, allKeys, freeLook;
    } cases[] = {
        {-1, "none", false, false, false, false, false, false},
        {CODE_FLAG_INVULNERABLE, "Invulnerable", true, false, false, false, false, false},
        {CODE_FLAG_ALL_CRYSTALS, "Has All Bonuses", false, true, false, false, false, false},
        {CODE_FLAG_ALL_LEVELS, "All Islands", false, false, true, false, false, false},
        {CODE_FLAG_INFINITE_LIVES, "Infinite Lives", false, false, false, true, false, false},
        {CODE_FLAG_ALL_KEYS, "Has All Keys", false, false, false, false, true, false},
        {CODE_FLAG_FREELOOK, "Camera Freelook Enabled", false, false, false, false, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PROGRESS_ClearCodeFlags();
        if (c.flag >= 0)
            EnteredCodeFlags[c.flag] = 1;

        /* A tick of play in which the hero loses its last life. */
        Strat hero = {};
        PlayerStrat = &hero;
        colourCrystals = 0;
        hasKey = hasKey2 = 0;
        FADE_Start(FADE_CANCEL);
        SetGameStateDirect(GS_MAX);
        SetDeferredGameState(GS_MAX);
        TransitionFadeWait = 0;
        LevelTransition = LEVEL_TRANSITION_DIED;
        lives = 0;
        tick();
        EXPECT_EQ((hero.flags & STRAT_F_NO_PLAYER_COLLISION) != 0, c.invulnerable);
        EXPECT_EQ(colourCrystals, c.allBonuses ? COLOUR_CRYSTALS_ALL : 0);
        EXPECT_EQ(hasKey, c.allKeys ? 1 : 0);
        EXPECT_EQ(hasKey2, c.allKeys ? 1 : 0);
        EXPECT_EQ(lives, c.infiniteLives ? 3 : 0);
        EXPECT_EQ(GetRequestedGameState() == GS_CONTINUE, !c.infiniteLives) << "the continue screen";
        PlayerStrat = nullptr;

        /* A new game's progress, as the island's entry makes it. */
        PROGRESS_Reset();
        LEVEL_NewGame();
        PROGRESS_ApplyCodeFlags();
        EXPECT_EQ(ProgressGetLevelWord(&g_progress, 30) != 0, c.allIslands) << "a level of the fourth island";

        /* Paused, with the camera-reset key down, through the game's debug wiring. */
        DebugUIReset();
        APP_InstallDebugUILink();
        DebugUI *ui = DebugUICreate(nullptr);
        ASSERT_NE(ui, nullptr);
        GamePaused = 1;
        g_LogicalKeys[LKEY_CAMERA_RESET] = 1;
        SDL_Event motion = {};
        motion.type = SDL_MOUSEMOTION;
        int wantsMouse = 0, wantsKeyboard = 0;
        DebugUIProcessEvent(ui, &motion, &wantsMouse, &wantsKeyboard);
        EXPECT_EQ(g_debugFreeCamera, c.freeLook ? 1 : 0);
        if (g_debugFreeCamera)
            RendererPopPreFadeColour(); /* the pause's dimming, lifted for the free camera */
        g_debugFreeCamera = 0;
        g_LogicalKeys[LKEY_CAMERA_RESET] = 0;
        GamePaused = 0;
        DebugUIReset();
    }
}

/* The sample has no level after a boss that can be played (the one chosen has no map, or
 * is a demo's room): the island, which offers only what can be played, stands in for it. */
TEST_F(GameProcs, ABossLevelEndWithoutACutsceneGoesOnAtTheIslandWhenTheChosenLevelCannotBePlayed)
{
    FADE_Start(FADE_CANCEL);
    CurrentLevelIndex = 8;
    set_words({{5, 6}, {6, 6}, {7, 6}});
    LevelTransition = LEVEL_TRANSITION_END;
    g_pendingEndCutscene = 0;
    tick();
    EXPECT_EQ(CurrentLevelIndex, 9);
    EXPECT_EQ(g_levelNumber, 19);
    EXPECT_EQ(g_subLevel, 0);
    EXPECT_EQ(LevelTransition, LEVEL_TRANSITION_NONE);
    EXPECT_EQ(GetFinalRequestedState(), GS_ISLAND) << "not left waiting after the fade, nor sent to no level";
    EXPECT_EQ(g_slotSaveDue, 1);

    /* With an end cut-scene pending, the cut-scene plays instead. */
    FADE_Start(FADE_CANCEL);
    SetGameStateDirect(GS_MAX);
    SetDeferredGameState(GS_MAX);
    TransitionFadeWait = 0;
    CurrentLevelIndex = 3;
    LevelTransition = LEVEL_TRANSITION_END;
    g_pendingEndCutscene = 17;
    tick();
    EXPECT_EQ(g_cutsceneId, 17);
    EXPECT_EQ(g_pendingEndCutscene, 0);
    EXPECT_EQ(GetRequestedGameState(), GS_MAX);
}

TEST_F(GameProcs, ABossLevelPlaysItsIntroBeforeTheLevelLoads)
{
    g_levelNumber = 13;
    g_subLevel = 0;
    GameProc(GS_GAME, GAME_PHASE_ENTER);
    EXPECT_EQ(g_cutsceneId, 8);
    EXPECT_EQ(g_pendingEndCutscene, 17);
    EXPECT_EQ(g_bossIntroSeen, 1);
    EXPECT_FALSE(HandlesCreated) << "the level waits for the intro";
    EXPECT_TRUE(IsCutsceneActive());

    /* Re-entered after a restart: no intro. */
    GameProc(GS_GAME, GAME_PHASE_LEAVE);
    EXPECT_EQ(g_cutsceneId, CUTSCENE_NONE);
    GameProc(GS_GAME, GAME_PHASE_ENTER);
    EXPECT_EQ(g_cutsceneId, CUTSCENE_NONE);

    /* Other levels have neither. */
    int intro, end;
    EXPECT_EQ(BossCutscenes(54, &intro, &end), 1);
    EXPECT_EQ(intro, -1);
    EXPECT_EQ(end, 16);
    EXPECT_EQ(BossCutscenes(12, &intro, &end), 0);
    EXPECT_EQ(end, 0);
}

TEST_F(GameProcs, TheSameDemoIsNeverChosenTwiceInARow)
{
    std::set<int> seen;
    int last = -1;
    for (int i = 0; i < 12; i++) {
        DemoProc(GS_DEMO, GAME_PHASE_ENTER);
        ASSERT_GE(g_lastDemo, 0);
        ASSERT_LT(g_lastDemo, DEMO_COUNT);
        EXPECT_NE(g_lastDemo, last);
        last = g_lastDemo;
        seen.insert(g_lastDemo);
        EXPECT_EQ(g_resetProgress, 1);
        EXPECT_EQ(lives, 3);
        DemoProc(GS_DEMO, GAME_PHASE_LEAVE);
    }
    EXPECT_GT(seen.size(), 1u);
}

TEST_F(GameProcs, WarpRefusals)
{
    open_database();
    struct Case {
        const char *what;
        int level, sub;
        bool accepted;
    } cases[] = {
        {"level above 999", 1000, 0, false},
        {"sub-level above 99", 10, 100, false},
        {"a level the database does not list", 14, 0, false},
        {"the boss level's arena", 13, 2, true},
        {"a sub-level the level does not have", 10, 2, false},
        {"a listed sub-level", 10, 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        GameStateReset();
        SetStartupPreloadDone();
        g_levelNumber = 77;
        g_subLevel = 7;
        WarpToLevel(c.level, c.sub, 0);
        EXPECT_EQ(GetFinalRequestedState(), c.accepted ? GS_GAME : GS_MAX);
        EXPECT_EQ(g_levelNumber, c.accepted ? c.level : 77);
        EXPECT_EQ(g_subLevel, c.accepted ? c.sub : 7);
    }
    EXPECT_EQ(g_bossIntroSeen, 1);
    EXPECT_EQ(g_worldReload, 1);

    /* Refused while the intro plays. */
    GameStateReset();
    SetStartupPreloadDone();
    SetGameStateDirect(GS_INTRO);
    UpdateGameState();
    SetGameStateDirect(GS_MAX);
    WarpToLevel(10, 0, 1);
    EXPECT_EQ(GetRequestedGameState(), GS_MAX);
}

TEST_F(GameProcs, IslandNextAndPrevious)
{
    struct Case {
        const char *what;
        int index;
        std::vector<std::pair<int, vx_uint16>> words;
        bool next;
        int after;
    } cases[] = {
        {"next over a done level", 2, {{2, 0x8000}}, true, 3},
        {"next stops at the first done word", 2, {{4, 0x8000}, {6, 0x8000}}, true, 5},
        {"next without a done level", 2, {}, true, 2},
        {"next refused at 39 while world 5 is closed", 38, {{39, 0x8000}}, true, 38},
        {"next at 39 with world 5 open", 38, {{39, 0x8000}, {40, 0x4000}}, true, 40},
        {"next past the last level", 43, {{44, 0x8000}, {40, 0x4000}}, true, 43},
        {"next above 43 does nothing", 44, {{44, 0x8000}}, true, 44},
        {"previous to the nearest played", 6, {{2, 1}}, false, 3},
        {"previous without a played one", 6, {}, false, 0},
        {"previous at 0 is refused", 0, {}, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PROGRESS_Reset();
        for (auto [index, word] : c.words)
            ProgressSetLevelWord(&g_progress, index, word);
        CurrentLevelIndex = c.index;
        IslandLevelSteps = 0;
        CameraRig.orbitSettled = 1;
        if (c.next)
            IslandNextLevel();
        else
            IslandPrevLevel();
        EXPECT_EQ(CurrentLevelIndex, c.after);
        bool moved = c.after != c.index;
        EXPECT_EQ(IslandLevelSteps, moved ? 1 : 0);
        EXPECT_EQ(CameraRig.orbitSettled, moved ? 0 : 1);
        if (moved) {
            EXPECT_EQ(g_levelNumber, LevelOrder[c.after]);
            EXPECT_EQ(g_subLevel, 0);
        }
    }
}

/* Progress fixtures for the island: the first island's boss done without its secret
 * level (the level after the boss skipped it), its secret done without the boss (a
 * password), an island played out of order, and the last island open. */
struct IslandFixture {
    const char *what;
    std::vector<std::pair<int, vx_uint16>> words;
};
const IslandFixture kIslandFixtures[] = {
    {"boss done, secret skipped", {{0, 0x8003}, {1, 0x8006}, {2, 0x8004}, {3, 0x8000}, {5, 0x0002}}},
    {"secret done, boss not", {{0, 0x8006}, {1, 0x8006}, {2, 0x8006}, {4, 0x8000}}},
    {"out of order", {{7, 0x8001}, {12, 0x0003}, {20, 0x8000}}},
    {"last island open", {{38, 0x8000}, {39, 0x8000}, {40, 0xc000}, {41, 0x8000}, {43, 0x8000}}},
};

void ApplyIslandFixture(const IslandFixture &f)
{
    PROGRESS_Reset();
    for (auto [index, word] : f.words)
        ProgressSetLevelWord(&g_progress, index, word);
}

TEST_F(GameProcs, IslandTargetsAreWhereTheMovesGo)
{
    for (const IslandFixture &f : kIslandFixtures) {
        for (int i = 0; i < LEVEL_ORDER_COUNT; i++) {
            for (bool next : {false, true}) {
                SCOPED_TRACE(testing::Message() << f.what << ", position " << i << (next ? " next" : " previous"));
                ApplyIslandFixture(f);
                CurrentLevelIndex = i;
                const int target = next ? IslandNextTarget() : IslandPrevTarget();
                if (next)
                    IslandNextLevel();
                else
                    IslandPrevLevel();
                EXPECT_EQ(CurrentLevelIndex, target < 0 ? i : target);
            }
        }
    }
}

/* The level-select screen over the game's own island moves: each arrow is shown exactly
 * when its move goes somewhere, also where the arrows' completion rule alone (the level
 * before, or the secret slot after a boss) would say otherwise. */
TEST_F(GameProcs, LevelSelectArrowsShowWhatTheIslandMovesDo)
{
    g_tarqUI->CreateScreens();
    auto *select = dynamic_cast<LevelSelectUIController *>(g_tarqUI->GetRoot()->GetScreen(UI_SCREEN_ISLAND));
    ASSERT_NE(select, nullptr);
    int disagreements = 0;
    for (const IslandFixture &f : kIslandFixtures) {
        for (int i = 0; i < LEVEL_ORDER_COUNT; i++) {
            SCOPED_TRACE(testing::Message() << f.what << ", position " << i);
            ApplyIslandFixture(f);
            CurrentLevelIndex = i;
            select->RefreshLevelData();
            const LevelSelectData data = select->GetLevelData();
            EXPECT_EQ(g_levelNumber, LevelOrder[i]);
            IslandNextLevel();
            EXPECT_EQ(data.can_go_up, CurrentLevelIndex != i);
            CurrentLevelIndex = i;
            IslandPrevLevel();
            EXPECT_EQ(data.can_go_down, CurrentLevelIndex != i);

            const int after = i % 10 == 3 || i % 10 == 8 ? i + 1 : i; /* a boss slot looks at its secret slot */
            const bool done_rule_up = i <= 43 && (ProgressGetLevelWord(&g_progress, after) & 0x8000);
            const bool done_rule_down = i > 0 && (ProgressGetLevelWord(&g_progress, i - 1) & 0x8000);
            disagreements += (done_rule_up != data.can_go_up) + (done_rule_down != data.can_go_down);
        }
    }
    EXPECT_GT(disagreements, 0) << "the fixtures hold the cases where the two rules part";

    /* The first island's boss done and its secret level skipped: right of the boss goes
     * to the secret slot, left of the level after it goes back there. */
    ApplyIslandFixture(kIslandFixtures[0]);
    CurrentLevelIndex = 3;
    select->RefreshLevelData();
    EXPECT_EQ(select->GetLevelData().sublevel_name, "B1");
    EXPECT_TRUE(select->GetLevelData().can_go_up);
    CurrentLevelIndex = 5;
    select->RefreshLevelData();
    EXPECT_EQ(select->GetLevelData().plimm_count, 2);
    EXPECT_TRUE(select->GetLevelData().can_go_down);
}

TEST_F(GameProcs, LevelLabels)
{
    struct {
        int level;
        const char *label;
    } cases[] = {{10, "1:1"}, {13, "1:B1"}, {14, "1:4"}, {17, "1:B2"}, {18, "1:S1"}, {19, "1:S2"},
                 {23, "2:B1"}, {47, "4:B2"}, {50, "5:1"}, {53, "5:4"}, {54, "5:B"}};
    for (auto c : cases)
        EXPECT_STREQ(GetLevelLabel(c.level), c.label) << c.level;
}

} // namespace
