/*
 * test_debugui.cpp -- the debug overlay over a fake game (no GPU): the F1 and F2 switches,
 * the free-camera rule and the paused free-look toggle with its pre-fade colour, the
 * deferred music, warp and code-flag actions, the level select, the camera clamps, the
 * GPU-timing sums, the debug lines, and whole frames of panels built through ImGui.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "render/debugui.h"
#include "render/frameconst.h"
#include "render/renderer.h"
#include "render/scene.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"
#include "vorlex/core/v1db/vxv1dbtypes.h"

namespace {

/* The fake game the overlay's link points at. */
struct FakeGame {
    int paused = 0;
    int resetDown = 0;
    int freeCamera = 0;
    int freeCameraCalls = 0;
    int32_t lives = 3, plimm = 0, crystals = 0;
    int32_t codeFlags[DEBUGUI_CODE_FLAGS] = {};
    int32_t hasKey = 0, hasKey2 = 0;
    int playingTrack = 0;
    int tickClears = 0;
    vx_camera camera = {};
    std::vector<std::string> calls;
};

FakeGame *g_game;

void Call(const std::string &what)
{
    g_game->calls.push_back(what);
}

DebugUIGameLink FakeLink()
{
    DebugUIGameLink link = {};
    link.gamePaused = [] { return g_game->paused; };
    link.cameraResetDown = [] { return g_game->resetDown; };
    link.setFreeCamera = [](int on) {
        g_game->freeCamera = on;
        g_game->freeCameraCalls++;
    };
    link.clearFrameTickCount = [] { g_game->tickClears++; };
    link.lives = &g_game->lives;
    link.plimmCount = &g_game->plimm;
    link.crystalCount = &g_game->crystals;
    link.codeFlags = g_game->codeFlags;
    link.hasKey = &g_game->hasKey;
    link.hasKey2 = &g_game->hasKey2;
    link.applyCodeFlags = [] { Call("apply code flags"); };
    link.codeFlagsChanged = [] { Call("code flags changed"); };
    link.playUISound = [](const char *name, int volume) { Call("ui " + std::string(name) + " " + std::to_string(volume)); };
    link.warpToLevel = [](int level, int sub, int flag) {
        Call("warp " + std::to_string(level) + " " + std::to_string(sub) + " " + std::to_string(flag));
    };
    link.playingTrack = [] { return g_game->playingTrack; };
    link.rewindMusic = [] { Call("rewind"); };
    link.playMusicTrack = [](int track, int mode) {
        Call("play " + std::to_string(track) + " " + std::to_string(mode));
    };
    link.stopMusic = [] { Call("stop"); };
    link.sceneCamera = [] { return &g_game->camera; };
    link.gameState = [] { return DEBUGUI_STATE_MAIN_MENU; };
    return link;
}

SDL_Event KeyDown(SDL_Keycode key)
{
    SDL_Event e = {};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    return e;
}

SDL_Event Motion()
{
    SDL_Event e = {};
    e.type = SDL_MOUSEMOTION;
    return e;
}

class DebugUITest : public VxLibraryTest {
protected:
    void SetUp() override
    {
        VxLibraryTest::SetUp();
        CaptureLogs();
        DebugUIReset();
        g_game = &game;
        DebugUIGameLink link = FakeLink();
        DebugUISetGameLink(&link);
        ui = DebugUICreate(nullptr);
        ASSERT_NE(ui, nullptr);
        preFadeBefore = RendererPreFadeDepth();
    }
    void TearDown() override
    {
        while (RendererPreFadeDepth() > preFadeBefore)
            RendererPopPreFadeColour();
        DebugUIReset();
        g_game = nullptr;
        ReleaseLogs();
        VxLibraryTest::TearDown();
    }
    void Send(const SDL_Event &e)
    {
        int mouse = 0, keyboard = 0;
        DebugUIProcessEvent(ui, &e, &mouse, &keyboard);
    }

    FakeGame game;
    DebugUI *ui = nullptr;
    int preFadeBefore = 0;
};

TEST_F(DebugUITest, OneOverlayAtATimeAndNullIsSafe)
{
    EXPECT_EQ(DebugUIGet(), ui);
    EXPECT_EQ(DebugUICreate(nullptr), nullptr) << "a second overlay";

    /* Every call takes a null overlay; the event flags then stay as the caller set them. */
    float t = 0.5f;
    DebugUIScaleFrameTime(nullptr, &t);
    EXPECT_EQ(t, 0.5f);
    SDL_Event e = KeyDown(SDLK_F1);
    int mouse = 7, keyboard = 9;
    DebugUIProcessEvent(nullptr, &e, &mouse, &keyboard);
    EXPECT_EQ(mouse, 7);
    EXPECT_EQ(keyboard, 9);
    EXPECT_EQ(g_debugOverlayHidden, 0);
    DebugPanelsDraw(nullptr);
    DebugUISetTimeScale(nullptr, 2.0f);
    DebugUIDestroy(nullptr);

    DebugUISetTimeScale(ui, 0.5f);
    t = 0.1f;
    DebugUIScaleFrameTime(ui, &t);
    EXPECT_FLOAT_EQ(t, 0.05f);

    DebugUIDestroy(ui);
    EXPECT_EQ(DebugUIGet(), nullptr);
    ui = DebugUICreate(nullptr);
    ASSERT_NE(ui, nullptr) << "a new overlay once the old one is gone";
    t = 0.1f;
    DebugUIScaleFrameTime(ui, &t);
    EXPECT_FLOAT_EQ(t, 0.1f) << "game speed starts at 1";
}

TEST_F(DebugUITest, F1HidesTheOverlayAndF2TheGameUIUnlessTheFreeCameraIsOn)
{
    Send(KeyDown(SDLK_F1));
    EXPECT_EQ(g_debugOverlayHidden, 1);
    Send(KeyDown(SDLK_F2));
    EXPECT_EQ(g_debugGameUIHidden, 1);
    Send(KeyDown(SDLK_F1));
    Send(KeyDown(SDLK_F2));
    EXPECT_EQ(g_debugOverlayHidden, 0);
    EXPECT_EQ(g_debugGameUIHidden, 0);

    /* With "Tick" off the free camera is on, and F2 is refused; F1 still works. */
    g_debugTick = 0;
    Send(KeyDown(SDLK_F2));
    EXPECT_EQ(game.freeCamera, 1);
    EXPECT_EQ(g_debugUIFreeCamera, 1);
    EXPECT_EQ(g_debugGameUIHidden, 0);
    Send(KeyDown(SDLK_F1));
    EXPECT_EQ(g_debugOverlayHidden, 1);

    /* A key-up of F1 toggles nothing. */
    SDL_Event up = KeyDown(SDLK_F1);
    up.type = SDL_KEYUP;
    Send(up);
    EXPECT_EQ(g_debugOverlayHidden, 1);
}

TEST_F(DebugUITest, OutsidePauseTheFreeCameraIsOnExactlyWhenTickIsOff)
{
    const struct {
        int paused, freeLook, tick, expect;
    } cases[] = {
        {0, 0, 1, 0}, {0, 0, 0, 1}, {0, 1, 0, 1}, {0, 1, 1, 0},
        {1, 0, 0, 1}, /* paused without free look: still the tick rule */
        {1, 0, 1, 0},
    };
    for (const auto &c : cases) {
        game.paused = c.paused;
        game.codeFlags[DEBUGUI_CODE_FLAG_FREELOOK] = c.freeLook;
        g_debugTick = c.tick;
        Send(Motion());
        EXPECT_EQ(game.freeCamera, c.expect) << c.paused << c.freeLook << c.tick;
        EXPECT_EQ(g_debugUIFreeCamera, c.expect);
    }
}

TEST_F(DebugUITest, PausedFreeLookTogglesOnTheCameraResetPressWithThePreFade)
{
    game.paused = 1;
    game.codeFlags[DEBUGUI_CODE_FLAG_FREELOOK] = 1;
    const int base = RendererPreFadeDepth();

    game.resetDown = 1;
    Send(Motion());
    EXPECT_EQ(game.freeCamera, 1);
    EXPECT_EQ(g_debugOverlayHidden, 1);
    EXPECT_EQ(g_debugGameUIHidden, 1);
    ASSERT_EQ(RendererPreFadeDepth(), base + 1);
    float rgba[4] = {1, 1, 1, 1};
    ASSERT_TRUE(RendererGetPreFadeColour(rgba));
    EXPECT_EQ(rgba[0] + rgba[1] + rgba[2] + rgba[3], 0.0f) << "the dimming is lifted by a clear colour";

    /* Held: no second toggle. */
    Send(Motion());
    Send(Motion());
    EXPECT_EQ(game.freeCamera, 1);
    EXPECT_EQ(RendererPreFadeDepth(), base + 1);

    /* F2 is refused while the free camera is on. */
    Send(KeyDown(SDLK_F2));
    EXPECT_EQ(g_debugGameUIHidden, 1);

    game.resetDown = 0;
    Send(Motion());
    game.resetDown = 1;
    Send(Motion());
    EXPECT_EQ(game.freeCamera, 0);
    EXPECT_EQ(g_debugOverlayHidden, 0);
    EXPECT_EQ(g_debugGameUIHidden, 0);
    EXPECT_EQ(RendererPreFadeDepth(), base) << "the pushed colour is popped again";
}

TEST_F(DebugUITest, MusicButtonsActAtTheEndOfTheFrame)
{
    const struct {
        uint32_t action;
        int playing;
        int storedTrack;
        std::vector<std::string> calls;
        int trackAfter;
    } cases[] = {
        {DEBUGUI_ACTION_MUSIC_PREV, 4, 9, {"rewind", "play 3 -1"}, 3},
        {DEBUGUI_ACTION_MUSIC_PREV, 0, 9, {"ui BON_BEEP 50"}, 9},
        {DEBUGUI_ACTION_MUSIC_NEXT, 4, 9, {"rewind", "play 5 -1"}, 5},
        {DEBUGUI_ACTION_MUSIC_PLAY, 4, 9, {"rewind", "play 9 -1"}, 9},
        {DEBUGUI_ACTION_MUSIC_STOP, 4, 9, {"stop"}, 9},
    };
    for (const auto &c : cases) {
        game.calls.clear();
        game.playingTrack = c.playing;
        DebugUISelectMusicTrack(ui, c.storedTrack);
        DebugUIQueueActions(ui, c.action);
        EXPECT_TRUE(game.calls.empty()) << "nothing happens before the frame's end";
        DebugUIRunDeferredActions(ui);
        EXPECT_EQ(game.calls, c.calls) << c.action << " at track " << c.playing;
        int track = -1;
        DebugUIGetSelection(ui, nullptr, nullptr, &track);
        EXPECT_EQ(track, c.trackAfter);
        game.calls.clear();
        DebugUIRunDeferredActions(ui);
        EXPECT_TRUE(game.calls.empty()) << "an action runs once";
    }
}

TEST_F(DebugUITest, ANewLevelResetsTheSubLevelAndGoWarpsThere)
{
    DebugUISelectLevel(ui, 2);
    DebugUISelectSubLevel(ui, 5);
    DebugUISelectLevel(ui, 2); /* the same level: the sub-level stays */
    int level = -1, sub = -1;
    DebugUIGetSelection(ui, &level, &sub, nullptr);
    EXPECT_EQ(sub, 5);
    DebugUISelectLevel(ui, 4);
    DebugUIGetSelection(ui, &level, &sub, nullptr);
    EXPECT_EQ(level, 4);
    EXPECT_EQ(sub, 0);
    DebugUISelectSubLevel(ui, 1);
    DebugUIQueueActions(ui, DEBUGUI_ACTION_WARP);
    DebugUIRunDeferredActions(ui);
    EXPECT_EQ(game.calls, std::vector<std::string>{"warp 4 1 1"});
}

TEST_F(DebugUITest, CodeFlagChangesPlayStartAndApplyIslandsAndKeys)
{
    const struct {
        int allIslands, allKeys;
        std::vector<std::string> calls;
        int keys;
    } cases[] = {
        {0, 0, {"ui START 75", "code flags changed"}, 0},
        {1, 0, {"ui START 75", "apply code flags", "code flags changed"}, 0},
        {0, 1, {"ui START 75", "code flags changed"}, 1},
    };
    for (const auto &c : cases) {
        game.calls.clear();
        game.hasKey = game.hasKey2 = 0;
        game.codeFlags[DEBUGUI_CODE_FLAG_ALL_ISLANDS] = c.allIslands;
        game.codeFlags[DEBUGUI_CODE_FLAG_ALL_KEYS] = c.allKeys;
        DebugUIQueueActions(ui, DEBUGUI_ACTION_CODE_FLAGS);
        DebugUIRunDeferredActions(ui);
        EXPECT_EQ(game.calls, c.calls);
        EXPECT_EQ(game.hasKey, c.keys);
        EXPECT_EQ(game.hasKey2, c.keys);
    }
}

TEST_F(DebugUITest, BreakToDebuggerWithoutADebuggerLogsAndCarriesOn)
{
    DebugUIQueueActions(ui, DEBUGUI_ACTION_BREAK);
    DebugUIRunDeferredActions(ui); /* a SIGTRAP here would end the test run */
    EXPECT_EQ(CountLog("Break to Debugger asked for.", VX_LOG_INFO, "DEBUGUI"), 1);
}

TEST_F(DebugUITest, HitherAndYonNeverStayAtOrBelowZero)
{
    const struct {
        float in[2], out[2];
    } cases[] = {
        {{0.1f, 100.0f}, {0.1f, 100.0f}},
        {{0.0f, 100.0f}, {DEBUGUI_MIN_CLIP_DISTANCE, 100.0f}},
        {{-3.0f, -0.0f}, {DEBUGUI_MIN_CLIP_DISTANCE, DEBUGUI_MIN_CLIP_DISTANCE}},
        {{0.0005f, 2.0f}, {0.0005f, 2.0f}}, /* above 0 is kept */
    };
    for (const auto &c : cases) {
        float v[2] = {c.in[0], c.in[1]};
        DebugUIClampHitherYon(v);
        EXPECT_EQ(v[0], c.out[0]);
        EXPECT_EQ(v[1], c.out[1]);
    }
}

TEST_F(DebugUITest, GpuTimingsSumSsaoAndTotal)
{
    const float ms[DEBUGUI_GPU_PASSES] = {1.0f, 0.5f, 0.25f, 2.0f, 0.125f, 4.0f, 0.0625f, 8.0f};
    float rows[DEBUGUI_GPU_ROWS];
    DebugUIGpuTimingRows(ms, rows);
    const float expect[DEBUGUI_GPU_ROWS] = {1.0f, 2.875f, 0.5f, 0.25f, 2.0f, 0.125f, 4.0f, 0.0625f, 8.0f, 15.9375f};
    for (int i = 0; i < DEBUGUI_GPU_ROWS; i++)
        EXPECT_FLOAT_EQ(rows[i], expect[i]) << "row " << i;
}

TEST_F(DebugUITest, StateNamesCoverTheNamedStatesOnly)
{
    const struct {
        int state;
        const char *name;
    } cases[] = {{0, "GS_MIN"}, {3, "GS_MAIN_MENU"}, {4, "?"}, {5, "GS_GAME"}, {6, "?"}, {8, "GS_ISLAND"},
                 {11, "?"},     {12, "GS_MAX"},      {-1, "?"}, {13, "?"}};
    for (const auto &c : cases)
        EXPECT_STREQ(DebugUIStateName(c.state), c.name) << c.state;
}

TEST_F(DebugUITest, DebugLinesAreAddedWhileShownAndEmptiedEveryFrame)
{
    const float a[3] = {0, 0, 0}, b[3] = {1, 2, 3}, c[3] = {4, 5, 6};
    DebugDrawLine(a, b, 0xFF00FF00u, 7, 8, 9);
    ASSERT_EQ(DebugLineCount(), 1);
    const DebugLine &line = DebugLines()[0];
    EXPECT_EQ(line.to[2], 3.0f);
    EXPECT_EQ(line.colour, 0xFF00FF00u);
    EXPECT_EQ(line.w[0], 7u);
    EXPECT_EQ(line.w[1], 7u);
    EXPECT_EQ(line.w[2], 8u);
    EXPECT_EQ(line.w[3], 9u);

    DebugDrawCross(b, 0.5f, 1, 0, 0, 0);
    EXPECT_EQ(DebugLineCount(), 4);
    EXPECT_EQ(DebugLines()[1].from[0], 0.5f);
    EXPECT_EQ(DebugLines()[3].to[2], 3.5f);
    DebugDrawAABB(a, c, 1);
    EXPECT_EQ(DebugLineCount(), 16);
    /* Every edge of the box runs along one axis, from the min to the max corner. */
    for (int i = 4; i < 16; i++) {
        int along = 0;
        for (int k = 0; k < 3; k++)
            along += DebugLines()[i].from[k] != DebugLines()[i].to[k];
        EXPECT_EQ(along, 1) << "edge " << i;
        EXPECT_EQ(DebugLines()[i].w[0], 1u);
    }
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1};
    DebugDrawBox(a, b, identity, 1);
    EXPECT_EQ(DebugLineCount(), 28);
    EXPECT_EQ(DebugLines()[16].from[0], 9.0f) << "moved by the transform";
    DebugDrawTriangle(a, b, c, 1);
    EXPECT_EQ(DebugLineCount(), 31);

    /* A drawn frame uses them up, so the list cannot grow frame after frame. */
    DebugPanelsDraw(ui);
    EXPECT_EQ(DebugLineCount(), 0);

    /* Hidden: nothing is added; a hidden frame also empties the list. */
    g_debugOverlayHidden = 1;
    DebugDrawLine(a, b, 1, 0, 0, 0);
    EXPECT_EQ(DebugLineCount(), 0);
    g_debugOverlayHidden = 0;
    DebugDrawLine(a, b, 1, 0, 0, 0);
    g_debugOverlayHidden = 1;
    DebugPanelsDraw(ui);
    EXPECT_EQ(DebugLineCount(), 0);

    /* Without an overlay nothing is kept either. */
    g_debugOverlayHidden = 0;
    DebugUIDestroy(ui);
    ui = nullptr;
    DebugDrawLine(a, b, 1, 0, 0, 0);
    EXPECT_EQ(DebugLineCount(), 0);
}

/* Where a debug line lands: a camera at the origin looking down +z with a 90 degree
 * field of view over a 100 x 100 viewport (one unit across at distance 1 fills half of
 * it; clip y up is screen y down); a line running behind the camera ends where it meets
 * the near plane (1/32); one wholly behind is not drawn; a render size smaller than the
 * display (a retro display's) is scaled up to it, a letter box's offset with it. */
TEST(DebugLineProjection, LinesLandWhereTheFrameDrawsTheirEnds)
{
    const FrameViewport full{0, 0, 100, 100};
    struct Case {
        const char *what;
        FrameViewport vp;
        float render, display;
        float from[3], to[3];
        bool drawn;
        float a[2], b[2];
    } const cases[] = {
        {"ahead", full, 100, 100, {0, 0, 2}, {1, 1, 2}, true, {50, 50}, {75, 25}},
        {"scaled to the display", full, 100, 200, {0, 0, 2}, {1, 1, 2}, true, {100, 100}, {150, 50}},
        {"letter-boxed", {0, 10, 100, 80}, 100, 100, {0, 0, 2}, {0, -1, 2}, true, {50, 50}, {50, 70}},
        {"into the near plane", full, 100, 100, {0.25f, 0, 2}, {0.25f, 0, -2}, true, {56.25f, 50}, {450, 50}},
        {"behind the camera", full, 100, 100, {0, 0, -1}, {1, 0, -3}, false, {0, 0}, {0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        float p[16];
        RendererProjection(p, 3.14159265f / 2.0f, c.vp);
        const int32_t vp[4] = {c.vp.x, c.vp.y, c.vp.width, c.vp.height};
        float a[2] = {-1, -1}, b[2] = {-1, -1};
        ASSERT_EQ(DebugUIProjectLine(p, vp, c.render, c.render, c.display, c.display, c.from, c.to, a, b), c.drawn);
        if (!c.drawn)
            continue;
        EXPECT_NEAR(a[0], c.a[0], 0.01f);
        EXPECT_NEAR(a[1], c.a[1], 0.01f);
        EXPECT_NEAR(b[0], c.b[0], 0.5f);
        EXPECT_NEAR(b[1], c.b[1], 0.01f);
    }
}

/* Vertices ImGui's background list holds in the frame built last: the debug lines. */
int BackgroundVertices()
{
    ImDrawData *data = ImGui::GetDrawData();
    int n = 0;
    for (int i = 0; data && i < data->CmdListsCount; i++)
        if (data->CmdLists[i] == ImGui::GetBackgroundDrawList())
            n += data->CmdLists[i]->VtxBuffer.Size;
    return n;
}

/* With the "Collisions" switch on, the frame's debug lines are drawn over the scene (on
 * ImGui's background list, under the windows) at the places the renderer's prepared
 * frame puts them; with it off, or before the renderer has prepared a frame, nothing is
 * drawn. Either way the list is used up. */
TEST_F(DebugUITest, TheCollisionsSwitchDrawsTheFramesLinesOverTheScene)
{
    ImGui::GetIO().DisplaySize = ImVec2(64, 48);
    const float a[3] = {-0.5f, 0, 2}, b[3] = {0.5f, 0.25f, 2}, behind[3] = {0, 0, -2}, behind2[3] = {1, 0, -3};
    struct Case {
        const char *what;
        bool prepared, collisions, inView;
        bool drawn;
    } const cases[] = {
        {"switch off", true, false, true, false},
        {"no frame prepared", false, true, true, false},
        {"behind the camera", true, true, false, false},
        {"switch on", true, true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RendererSceneReset();
        if (c.prepared)
            RendererPrepareFrame(64, 48, 0.0f);
        g_debugShowCollisions = c.collisions ? 1 : 0;
        DebugDrawLine(c.inView ? a : behind, c.inView ? b : behind2, IM_COL32(255, 0, 64, 255), 30, 2, 0);
        ASSERT_EQ(DebugLineCount(), 1);
        DebugPanelsDraw(ui);
        EXPECT_EQ(BackgroundVertices() > 0, c.drawn);
        EXPECT_EQ(DebugLineCount(), 0);
    }
    g_debugShowCollisions = 0;
    RendererSceneReset();
}

/* The window titles of the frame ImGui built last. */
std::vector<std::string> Windows()
{
    std::vector<std::string> names;
    for (const char *name : {"Show/Hide", "Cheats", "GPU Timings", "Debug", "Temporary Menu"}) {
        ImGuiWindow *w = ImGui::FindWindowByName(name);
        if (w && w->Active)
            names.push_back(name);
    }
    return names;
}

TEST_F(DebugUITest, PanelsFollowTheMasterAndPanelSwitches)
{
    DebugPanelsDraw(ui);
    EXPECT_TRUE(Windows().empty()) << "every window needs the master switch";
    EXPECT_EQ(game.tickClears, 1) << "a drawn frame uses up the frame's ticks";

    g_debugUIEnabled = 1;
    DebugPanelsDraw(ui);
    EXPECT_EQ(Windows(), (std::vector<std::string>{"Show/Hide", "Cheats", "Debug", "Temporary Menu"}));

    g_debugShowCheats = 0;
    g_debugShowGpuTimings = 1;
    DebugPanelsDraw(ui);
    EXPECT_EQ(Windows(), (std::vector<std::string>{"Show/Hide", "GPU Timings", "Debug", "Temporary Menu"}));

    /* F1: no frame at all, and the ticks are left for the follow camera. */
    g_debugOverlayHidden = 1;
    DebugPanelsDraw(ui);
    EXPECT_EQ(game.tickClears, 3);
}

/* With nothing to draw (no master switch, no safe areas, no collision lines) the overlay
 * builds one empty frame, so that the windows of the last drawn one go, and then none at
 * all; each such frame still uses up the frame's ticks and lines and drops what was
 * typed meanwhile. A switch that draws builds frames again. */
TEST_F(DebugUITest, AnOverlayWithNothingToDrawStopsBuildingFrames)
{
    g_debugUIEnabled = 1;
    DebugPanelsDraw(ui);
    ASSERT_FALSE(Windows().empty());
    const int built = ImGui::GetFrameCount();
    g_debugUIEnabled = 0;
    DebugPanelsDraw(ui);
    EXPECT_EQ(ImGui::GetFrameCount(), built + 1) << "the empty frame that takes the windows away";
    EXPECT_TRUE(Windows().empty());

    const float a[3] = {0, 0, 2}, b[3] = {1, 1, 2};
    for (int frame = 0; frame < 3; frame++) {
        ImGui::GetIO().AddInputCharacter('x');
        DebugDrawLine(a, b, IM_COL32(255, 0, 0, 255), 30, 2, 0);
        const int clears = game.tickClears;
        DebugPanelsDraw(ui);
        EXPECT_EQ(ImGui::GetFrameCount(), built + 1) << frame;
        EXPECT_EQ(game.tickClears, clears + 1);
        EXPECT_EQ(DebugLineCount(), 0);
        EXPECT_EQ(ImGui::GetIO().InputQueueCharacters.Size, 0);
    }

    g_debugShowSafeAreas = 1;
    DebugPanelsDraw(ui);
    EXPECT_EQ(ImGui::GetFrameCount(), built + 2);
    g_debugShowSafeAreas = 0;
    g_debugUIEnabled = 1;
    DebugPanelsDraw(ui);
    EXPECT_FALSE(Windows().empty());
}

/* Presses a checkbox of a window as a click would, through ImGui's activation by id: the
 * id is the label hashed under the window's id and the ids pushed inside it (tree nodes).
 * The press is seen by the next built frame. */
void PressItem(const char *window, std::initializer_list<const char *> path)
{
    ImGuiWindow *w = ImGui::FindWindowByName(window);
    ASSERT_NE(w, nullptr) << window;
    ImGuiID id = w->ID;
    for (const char *label : path)
        id = ImHashStr(label, 0, id);
    ImGui::ActivateItem(id);
    /* Held as the navigation item too, so that a control scrolled out of its window's
     * view is still reached (clipped items take no activation otherwise). */
    GImGui->NavId = id;
    GImGui->NavWindow = w;
}

struct FakeModes {
    int model = 0, texture = 0, lighting = 0, retro = 0;
    vx_uint8 localeDebug = 0;
    int reloads = 0;
};
FakeModes g_modes;

TEST_F(DebugUITest, DebugAndGraphicsCheckboxesActOnTheGameAndTheRenderer)
{
    g_modes = FakeModes();
    DebugUIGameLink link = FakeLink();
    link.localeDebug = &g_modes.localeDebug;
    link.reloadUI = [] { g_modes.reloads++; };
    link.modelMode = [] { return g_modes.model; };
    link.setModelMode = [](int m) { g_modes.model = m; };
    link.textureMode = [] { return g_modes.texture; };
    link.setTextureMode = [](int m) { g_modes.texture = m; };
    link.lightingMode = [] { return g_modes.lighting; };
    link.setLightingMode = [](int m) { g_modes.lighting = m; };
    link.retroShader = [] { return g_modes.retro; };
    link.setRetroShader = [](int m) { g_modes.retro = m; };
    DebugUISetGameLink(&link);
    g_debugUIEnabled = 1;
    DebugPanelsDraw(ui);
    /* The graphics controls sit under a header that starts closed: open it. */
    ImGuiWindow *temp = ImGui::FindWindowByName("Temporary Menu");
    ASSERT_NE(temp, nullptr);
    ImGuiID options = ImHashStr("Options##TempMenu", 0, temp->ID);
    temp->StateStorage.SetInt(ImHashStr("Graphics Options##TempMenu", 0, options), 1);
    DebugPanelsDraw(ui);

    /* Each press flips what the getter shows, through the setter; the locale flag also
     * reloads the UI documents, once per change. */
    const struct {
        const char *window;
        std::initializer_list<const char *> path;
        int *value;
        int on;
    } cases[] = {
        {"Temporary Menu", {"Options##TempMenu", "HD Meshes"}, &g_modes.model, 1},
        {"Temporary Menu", {"Options##TempMenu", "HD Lighting"}, &g_modes.lighting, 1},
    };
    for (const auto &c : cases) {
        PressItem(c.window, c.path);
        DebugPanelsDraw(ui);
        EXPECT_EQ(*c.value, c.on) << *(c.path.end() - 1);
        PressItem(c.window, c.path);
        DebugPanelsDraw(ui);
        EXPECT_EQ(*c.value, 0);
    }
    EXPECT_EQ(g_modes.texture, 0) << "untouched";
    EXPECT_EQ(g_modes.retro, 0) << "untouched";

    PressItem("Debug", {"Locale Debug##Debug"});
    DebugPanelsDraw(ui);
    EXPECT_EQ(g_modes.localeDebug, 1);
    EXPECT_EQ(g_modes.reloads, 1);
    DebugPanelsDraw(ui);
    EXPECT_EQ(g_modes.reloads, 1) << "no change, no reload";
    PressItem("Debug", {"Locale Debug##Debug"});
    DebugPanelsDraw(ui);
    EXPECT_EQ(g_modes.localeDebug, 0);
    EXPECT_EQ(g_modes.reloads, 2);
}

} // namespace

namespace {

/* ImGui's ini file is off: window places are not read or saved between runs, and no
 * imgui.ini appears in the working folder when the overlay goes. */
TEST_F(DebugUITest, NoIniFileIsReadOrWritten)
{
    EXPECT_EQ(ImGui::GetIO().IniFilename, nullptr);
    const std::string dir = testing::TempDir() + "debugui_ini";
    std::filesystem::create_directories(dir);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    std::filesystem::remove(dir + "/imgui.ini");
    g_debugUIEnabled = 1;
    DebugPanelsDraw(ui);
    DebugPanelsDraw(ui);
    DebugUIDestroy(ui); /* ImGui would write the file as its context goes */
    ui = nullptr;
    std::filesystem::current_path(before);
    EXPECT_FALSE(std::filesystem::exists(dir + "/imgui.ini"));
    std::filesystem::remove_all(dir);
}

} // namespace

namespace {

TEST_F(DebugUITest, AHiddenOverlayNeitherHoldsTheKeyboardNorTurnsTheCursor)
{
    g_debugUIEnabled = 1;
    DebugPanelsDraw(ui);
    EXPECT_FALSE(ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NoMouseCursorChange);
    /* ImGui holds the keyboard (a text field has focus) ... */
    ImGui::GetIO().WantCaptureKeyboard = true;
    SDL_Event e = Motion();
    int mouse = 0, keyboard = 0;
    DebugUIProcessEvent(ui, &e, &mouse, &keyboard);
    EXPECT_EQ(keyboard, 1);
    EXPECT_EQ(mouse, 1);
    /* ... until F1 hides it. */
    ImGui::GetIO().WantCaptureKeyboard = true;
    e = KeyDown(SDLK_F1);
    DebugUIProcessEvent(ui, &e, &mouse, &keyboard);
    EXPECT_EQ(keyboard, 0);
    EXPECT_EQ(mouse, 0);

    /* Without the master switch the cursor is the game's. */
    g_debugOverlayHidden = 0;
    g_debugUIEnabled = 0;
    DebugPanelsDraw(ui);
    EXPECT_TRUE(ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NoMouseCursorChange);
}

} // namespace
