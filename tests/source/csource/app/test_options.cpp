/*
 * Display, graphics and material-quality options: display modes from a table of the
 * test's own (what is supported, what auto-configuration picks, the refresh rate), the
 * window-mode setter and the Alt+Return cycle, exactly one size-changed event from each
 * setter that asks for a new swap chain and none from the others, the refused values,
 * and the material flags at each lighting complexity.
 */
#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

#include "source/csource/app/config.h"
#include "source/csource/app/options.h"
#include "source/csource/app/save.h"
#include "source/csource/app/tarqmain.h"
#include "source/csource/world/material.h"
#include "source/csource/world/scene.h"
#include "tests/support/log_capture.h"
#include "tests/source/csource/game_test_support.h"
#include "vorlex/core/pixelmap/vxpixelmap.h"
#include "vorlex/core/v1db/vxv1db.h"

namespace {

/* A display of the test's own and a window that only records what it is asked. */
struct FakeDisplay {
    SDL_DisplayMode current = {SDL_PIXELFORMAT_RGB888, 1920, 1080, 144, nullptr};
    SDL_DisplayMode desktop = {SDL_PIXELFORMAT_RGB888, 1920, 1080, 144, nullptr};
    std::vector<SDL_DisplayMode> modes;
    bool currentFails = false;
    int badMode = -1; /* a mode index that cannot be read */
    int fullscreen = 0, width = 1280, height = 720, bordered = 1, resizable = 1, cursor = 1;
    std::vector<SDL_DisplayMode> displayModesSet;
    std::vector<std::string> calls;
};

FakeDisplay &Fake()
{
    static FakeDisplay d;
    return d;
}

const OptionsDisplay kFake = {
    [](int, SDL_DisplayMode *m) { return Fake().currentFails ? -1 : (*m = Fake().current, 0); },
    [](int, SDL_DisplayMode *m) { return (*m = Fake().desktop, 0); },
    [](int) { return (int)Fake().modes.size(); },
    [](int, int i, SDL_DisplayMode *m) {
        if (i == Fake().badMode || i < 0 || i >= (int)Fake().modes.size())
            return -1;
        *m = Fake().modes[(size_t)i];
        return 0;
    },
    [] { return 0; },
    [](int f) {
        Fake().fullscreen = f;
        Fake().calls.push_back(f ? "fullscreen" : "leave fullscreen");
        return 0;
    },
    [](int w, int h) {
        Fake().width = w;
        Fake().height = h;
        Fake().calls.push_back("size " + std::to_string(w) + "x" + std::to_string(h));
    },
    [](int *w, int *h) {
        *w = Fake().width;
        *h = Fake().height;
    },
    [](const SDL_DisplayMode *m) {
        Fake().displayModesSet.push_back(*m);
        return 0;
    },
    [](int b) { Fake().bordered = b; },
    [](int r) { Fake().resizable = r; },
    [] { Fake().calls.push_back("centre"); },
    [] { Fake().calls.push_back("origin"); },
    [](int show) { Fake().cursor = show; },
    [] { return (vx_uint32)7; },
};

class OptionsTest : public GameFileTest {
protected:
    void SetUp() override
    {
        GameFileTest::SetUp();
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        CaptureLogs();
        Fake() = FakeDisplay();
        Fake().modes = {{0, 1920, 1080, 144, nullptr},
                        {0, 1920, 1080, 60, nullptr},
                        {0, 800, 600, 75, nullptr},
                        {0, 800, 600, 60, nullptr},
                        {0, 640, 480, 60, nullptr}};
        OPTIONS_SetDisplay(&kFake);
    }
    void TearDown() override
    {
        ReleaseLogs();
        SDL_Quit();
        GameFileTest::TearDown();
    }
    /* Size-changed events in the queue (taken out), checking what each carries. */
    int SizeEvents()
    {
        SDL_Event e;
        int n = 0;
        while (SDL_PollEvent(&e)) {
            if (e.type != SDL_WINDOWEVENT || e.window.event != SDL_WINDOWEVENT_SIZE_CHANGED)
                continue;
            EXPECT_EQ(e.window.windowID, 7u);
            EXPECT_EQ(e.window.data1, Fake().width);
            EXPECT_EQ(e.window.data2, Fake().height);
            n++;
        }
        return n;
    }
    static int SdlErrors(const char *text) { return CountLog(text, -(int)SDL_LOG_PRIORITY_ERROR); }
};

TEST_F(OptionsTest, WhatTheDisplaySupports)
{
    struct {
        int mode, w, h, rate;
        bool supported;
    } cases[] = {
        {OPTIONS_FULLSCREEN, 1920, 1080, 60, true},
        {OPTIONS_FULLSCREEN, 1920, 1080, 144, true},
        {OPTIONS_FULLSCREEN, 1920, 1080, 120, false}, /* no such mode */
        {OPTIONS_FULLSCREEN, 800, 600, 75, true},
        {OPTIONS_FULLSCREEN, 1024, 768, 60, false},
        {OPTIONS_WINDOWED, 0, 0, 0, false},           /* nothing configured */
        {OPTIONS_WINDOWED, 1920, 1080, 0, true},      /* fits the current mode */
        {OPTIONS_WINDOWED, 2560, 1440, 0, false},
        {OPTIONS_BORDERLESS, 1920, 1080, 0, true},    /* exactly the current mode */
        {OPTIONS_BORDERLESS, 1600, 900, 0, false},
    };
    for (auto &c : cases) {
        g_GameConfig.windowMode = c.mode;
        g_GameConfig.fullscreenX = g_GameConfig.windowedX = c.w;
        g_GameConfig.fullscreenY = g_GameConfig.windowedY = c.h;
        g_OptionBlock.refreshRate = (uint16_t)c.rate;
        EXPECT_EQ(OptionsAreDisplaySettingsSupported() != 0, c.supported)
            << "mode " << c.mode << " " << c.w << "x" << c.h << "@" << c.rate;
    }
    /* An unreadable mode is logged and skipped; an unreadable current mode fails. */
    Fake().badMode = 3; /* walked from the last: 640x480, then the bad one, then 800x600@75 */
    g_GameConfig.windowMode = OPTIONS_FULLSCREEN;
    g_GameConfig.fullscreenX = 800;
    g_GameConfig.fullscreenY = 600;
    g_OptionBlock.refreshRate = 75;
    EXPECT_TRUE(OptionsAreDisplaySettingsSupported());
    EXPECT_EQ(SdlErrors("OptionsAreDisplaySettingsSupported: SDL reporting invalid display mode."), 1);
    Fake().currentFails = true;
    g_GameConfig.windowMode = OPTIONS_WINDOWED;
    EXPECT_FALSE(OptionsAreDisplaySettingsSupported());
    EXPECT_EQ(SdlErrors("OptionsAreDisplaySettingsSupported: Unable to find default display mode."), 1);
}

TEST_F(OptionsTest, AutoConfigurationPicks)
{
    struct {
        int mode, w, h;
        int currentW, currentH, currentRate;
        int wantW, wantH, wantRate, wantBorderless;
    } cases[] = {
        /* Windowed 0 x 0 on 2560 x 1440: the largest default strictly inside. */
        {OPTIONS_WINDOWED, 0, 0, 2560, 1440, 60, 2048, 1152, -1, 0},
        {OPTIONS_WINDOWED, 0, 0, 1920, 1080, 144, 1600, 900, -1, 0},
        {OPTIONS_WINDOWED, 4000, 3000, 800, 600, 60, 640, 360, -1, 0},
        {OPTIONS_WINDOWED, 1280, 720, 1920, 1080, 60, 1280, 720, -1, -1}, /* fits: kept */
        {OPTIONS_FULLSCREEN, 1024, 768, 1920, 1080, 144, 1920, 1080, 144, -1},
        {OPTIONS_BORDERLESS, 800, 600, 1920, 1080, 60, 1920, 1080, -1, 1},
    };
    for (auto &c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
        CONFIG_SetDefaults(&g_GameConfig);
        g_GameConfig.defaultWindowIsBorderless = -1;
        g_GameConfig.windowMode = c.mode;
        g_GameConfig.fullscreenX = g_GameConfig.windowedX = c.w;
        g_GameConfig.fullscreenY = g_GameConfig.windowedY = c.h;
        g_OptionBlock.refreshRate = 1;
        Fake().current = {0, c.currentW, c.currentH, c.currentRate, nullptr};
        OptionsAutoConfigureDisplay();
        int w = c.mode == OPTIONS_FULLSCREEN ? g_GameConfig.fullscreenX : g_GameConfig.windowedX;
        int h = c.mode == OPTIONS_FULLSCREEN ? g_GameConfig.fullscreenY : g_GameConfig.windowedY;
        EXPECT_EQ(w, c.wantW);
        EXPECT_EQ(h, c.wantH);
        if (c.wantRate >= 0) {
            EXPECT_EQ((int)g_OptionBlock.refreshRate, c.wantRate);
        }
        EXPECT_EQ(g_GameConfig.defaultWindowIsBorderless, c.wantBorderless);
    }
    /* The forced resolution is left alone; an unreadable display changes nothing. */
    g_GameConfig.windowMode = OPTIONS_WINDOWED;
    g_GameConfig.windowedX = g_GameConfig.windowedY = 0;
    g_GameConfig.forceOverrideResolution = 1;
    OptionsAutoConfigureDisplay();
    EXPECT_EQ(g_GameConfig.windowedX, 0);
    g_GameConfig.forceOverrideResolution = 0;
    Fake().currentFails = true;
    OptionsAutoConfigureDisplay();
    EXPECT_EQ(g_GameConfig.windowedX, 0);
    EXPECT_EQ(SdlErrors("OptionsAutoConfigureDisplay: Unable to find default display mode."), 1);
}

/* A stored setting the display cannot show is replaced at start, and a line says what
 * was stored and what is used instead: the refresh rate a save file carried among them. */
TEST_F(OptionsTest, ReplacedDisplaySettingsAreSaid)
{
    Fake().current = {0, 1920, 1080, 60, nullptr};
    Fake().modes = {{0, 1920, 1080, 60, nullptr}, {0, 1280, 720, 60, nullptr}};
    struct {
        int mode, w, h, rate;
        const char *said; /* null: nothing replaced, nothing said */
    } cases[] = {
        {OPTIONS_FULLSCREEN, 1920, 1080, 999,
         "Fullscreen 1920x1080 at 999 Hz is not a mode of the display: 1920x1080 at 60 Hz is used."},
        {OPTIONS_FULLSCREEN, 0, 0, 60, "No fullscreen size is set: the display's 1920x1080 at 60 Hz is used."},
        {OPTIONS_FULLSCREEN, 1280, 720, 60, nullptr},
        {OPTIONS_WINDOWED, 4000, 3000, 60, "The window 4000x3000 does not fit the display (1920x1080): 1600x900 is used."},
        {OPTIONS_WINDOWED, 1280, 720, 60, nullptr},
        {OPTIONS_BORDERLESS, 800, 600, 60, "Borderless 800x600 is not the display's size: 1920x1080 is used."},
        /* One side without the other (never set, or not a number in the file). */
        {OPTIONS_WINDOWED, 1024, 0, 60, "WindowedX=1024 is not used without WindowedY: 1600x900 is used."},
        {OPTIONS_WINDOWED, 0, 576, 60, "WindowedY=576 is not used without WindowedX: 1600x900 is used."},
        {OPTIONS_FULLSCREEN, 0, 1080, 60, "FullscreenY=1080 is not used without FullscreenX: 1920x1080 is used."},
        {OPTIONS_BORDERLESS, 1024, 0, 60, "WindowedX=1024 is not used without WindowedY: 1920x1080 is used."},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
        CapturedLog().clear();
        CONFIG_SetDefaults(&g_GameConfig);
        g_GameConfig.windowMode = c.mode;
        g_GameConfig.fullscreenX = g_GameConfig.windowedX = c.w;
        g_GameConfig.fullscreenY = g_GameConfig.windowedY = c.h;
        g_OptionBlock.refreshRate = (uint16_t)c.rate;
        OptionsAutoConfigureDisplay();
        if (c.said) {
            EXPECT_EQ(CountLog(c.said), 1);
            EXPECT_EQ(CapturedLog().size(), 1u);
        } else {
            EXPECT_EQ(CapturedLog().size(), 0u);
        }
    }
}

TEST_F(OptionsTest, RefreshRateAndDisplayMode)
{
    g_GameConfig.windowMode = OPTIONS_FULLSCREEN;
    g_GameConfig.fullscreenX = 800;
    g_GameConfig.fullscreenY = 600;
    OptionsSetRefreshRate(75);
    ASSERT_EQ(Fake().displayModesSet.size(), 1u);
    EXPECT_EQ(Fake().displayModesSet[0].refresh_rate, 75);
    EXPECT_EQ(Fake().displayModesSet[0].w, 800);
    EXPECT_EQ((int)g_OptionBlock.refreshRate, 75);
    OptionsSetRefreshRate(100); /* stored, but no mode has it */
    EXPECT_EQ(Fake().displayModesSet.size(), 1u);
    EXPECT_EQ((int)g_OptionBlock.refreshRate, 100);
    g_GameConfig.windowMode = OPTIONS_WINDOWED;
    OptionsSetRefreshRate(60);
    EXPECT_EQ((int)g_OptionBlock.refreshRate, 100) << "only in fullscreen";

    /* A windowed display mode takes the current mode's rate. */
    SDL_DisplayMode wanted = {0, 1600, 900, 30, nullptr};
    OptionsSetDisplayMode(&wanted);
    EXPECT_EQ(g_GameConfig.windowedX, 1600);
    ASSERT_EQ(Fake().displayModesSet.size(), 2u);
    EXPECT_EQ(Fake().displayModesSet[1].refresh_rate, 144);
    EXPECT_EQ(Fake().width, 1600);
    g_GameConfig.windowMode = OPTIONS_FULLSCREEN;
    wanted = {0, 1920, 1080, 60, nullptr};
    OptionsSetDisplayMode(&wanted);
    EXPECT_EQ(g_GameConfig.fullscreenX, 1920);
    EXPECT_EQ((int)g_OptionBlock.refreshRate, 60);
    g_GameConfig.windowMode = OPTIONS_BORDERLESS;
    OptionsSetDisplayMode(&wanted);
    OptionsSetDisplayMode(nullptr);
    EXPECT_EQ(Fake().displayModesSet.size(), 3u) << "nothing in borderless or for no mode";
    OptionsSetResolution(1366, 768);
    EXPECT_EQ(g_GameConfig.windowedX, 1366);
    EXPECT_EQ(Fake().width, 1366);
}

TEST_F(OptionsTest, EachSetterPushesOneSizeEventOrNone)
{
    struct {
        const char *what;
        void (*set)();
        int events;
    } cases[] = {
        {"window mode 0", [] { OptionsSetWindowMode(0); }, 1},
        {"window mode 1", [] { OptionsSetWindowMode(1); }, 1},
        {"window mode 2", [] { OptionsSetWindowMode(2); }, 1},
        {"vsync", [] { OptionsSetVSync(1); }, 1},
        {"msaa 4", [] { OptionsSetMSAA(4); }, 1},
        {"msaa 0", [] { OptionsSetMSAA(0); }, 1},
        {"msaa 1", [] { OptionsSetMSAA(1); }, 1},
        {"msaa 3", [] { OptionsSetMSAA(3); }, 0},
        {"msaa 18", [] { OptionsSetMSAA(18); }, 0},
        {"ao 2", [] { OptionsSetAO(2); }, 1},
        {"ao 3", [] { OptionsSetAO(3); }, 0},
        {"mesh quality", [] { OptionsSetMeshQuality(1); }, 0},
        {"resolution", [] { OptionsSetResolution(800, 600); }, 0},
        {"refresh rate", [] { OptionsSetRefreshRate(60); }, 0},
        {"map interpolation", [] { OptionsSetMapInterpolation(0); }, 0},
    };
    for (auto &c : cases) {
        c.set();
        EXPECT_EQ(SizeEvents(), c.events) << c.what;
    }
    EXPECT_EQ(g_OptionBlock.msaaSamples, 1) << "3 and 18 kept the last good count";
    EXPECT_EQ(SdlErrors("OptionsSetMSAA: Invalid MSAA value."), 2);
    EXPECT_EQ(SdlErrors("OptionsSetAO: Invalid AO value."), 1);
    EXPECT_EQ(g_OptionBlock.aoLevel, 2);
    OptionsSetMeshQuality(5);
    EXPECT_EQ(SdlErrors("OptionsSetMeshQuality: Invalid mesh quality."), 1);
    EXPECT_EQ(g_OptionBlock.meshQuality, 1);
}

TEST_F(OptionsTest, WindowModes)
{
    g_GameConfig.cheatsEnabled = 0;
    OptionsSetWindowMode(OPTIONS_BORDERLESS);
    EXPECT_EQ(Fake().fullscreen, 0);
    EXPECT_EQ(Fake().bordered, 0) << "borderless: no frame";
    EXPECT_EQ(Fake().width, 1920) << "the desktop's size";
    EXPECT_EQ(g_GameConfig.defaultWindowIsBorderless, 1);
    EXPECT_EQ(Fake().resizable, 0);
    EXPECT_EQ(Fake().cursor, 0);
    EXPECT_EQ(g_GameConfig.windowMode, 2);
    EXPECT_EQ(Fake().calls.back(), "centre");

    g_GameConfig.cheatsEnabled = 1;
    OptionsSetWindowMode(OPTIONS_FULLSCREEN);
    EXPECT_EQ(Fake().fullscreen, 1);
    EXPECT_EQ(Fake().cursor, 1) << "the cursor shows with cheats on";
    OptionsSetWindowMode(OPTIONS_WINDOWED);
    EXPECT_EQ(Fake().fullscreen, 0);
    EXPECT_EQ(Fake().bordered, 1);
    EXPECT_EQ(g_GameConfig.defaultWindowIsBorderless, 0);
}

/* Only a window manager resizes or moves a fullscreen window: with none, the window keeps
 * the size and place it had when it went fullscreen. So each way into fullscreen, and each
 * fullscreen mode of another size, asks for the size and the display's corner while the
 * window is not fullscreen. A window of a new size outside fullscreen is centred after it
 * has the size, not left at the old size's corner. */
TEST_F(OptionsTest, FullscreenAsksForItsSizeAndPlaceOutsideFullscreen)
{
    g_GameConfig.fullscreenX = 1920;
    g_GameConfig.fullscreenY = 1080;
    const SDL_DisplayMode big = {0, 1920, 1080, 60, nullptr}, small = {0, 800, 600, 60, nullptr};
    const struct {
        const char *what;
        int windowMode, width, height;
        std::function<void()> set;
        std::vector<std::string> calls;
    } cases[] = {
        {"a 640x360 window made fullscreen", OPTIONS_WINDOWED, 640, 360, [] { OptionsSetWindowMode(OPTIONS_FULLSCREEN); },
         {"size 1920x1080", "origin", "fullscreen"}},
        {"fullscreen made fullscreen again", OPTIONS_FULLSCREEN, 1920, 1080,
         [] { OptionsSetWindowMode(OPTIONS_FULLSCREEN); }, {"size 1920x1080", "origin", "fullscreen"}},
        {"a fullscreen mode of the window's size", OPTIONS_FULLSCREEN, 1920, 1080, [&] { OptionsSetDisplayMode(&big); },
         {"size 1920x1080"}},
        {"a fullscreen mode of another size", OPTIONS_FULLSCREEN, 1920, 1080, [&] { OptionsSetDisplayMode(&small); },
         {"leave fullscreen", "size 800x600", "origin", "fullscreen"}},
        {"fullscreen made a window", OPTIONS_FULLSCREEN, 1920, 1080, [] { OptionsSetWindowMode(OPTIONS_WINDOWED); },
         {"leave fullscreen", "centre"}},
        {"a new window size", OPTIONS_WINDOWED, 640, 360, [] { OptionsSetResolution(854, 480); },
         {"size 854x480", "centre"}},
        {"a new fullscreen size", OPTIONS_FULLSCREEN, 1920, 1080, [] { OptionsSetResolution(800, 600); },
         {"size 800x600"}},
        {"a windowed mode", OPTIONS_WINDOWED, 640, 360, [&] { OptionsSetDisplayMode(&small); },
         {"size 800x600", "centre"}},
    };
    for (const auto &c : cases) {
        g_GameConfig.windowMode = c.windowMode;
        Fake().width = c.width;
        Fake().height = c.height;
        Fake().fullscreen = c.windowMode == OPTIONS_FULLSCREEN;
        Fake().calls.clear();
        c.set();
        EXPECT_EQ(Fake().calls, c.calls) << c.what;
        SizeEvents();
    }
    EXPECT_EQ(Fake().width, 800);
    EXPECT_EQ(g_GameConfig.windowedX, 800) << "the last, windowed";
    EXPECT_EQ(g_GameConfig.fullscreenX, 800);
}

SDL_Event AltReturn()
{
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.scancode = SDL_SCANCODE_RETURN;
    e.key.keysym.sym = SDLK_RETURN;
    e.key.keysym.mod = KMOD_RALT;
    return e;
}

TEST_F(OptionsTest, AltReturnCycle)
{
    g_GameConfig.fullscreenX = 1920;
    g_GameConfig.fullscreenY = 1080;
    g_GameConfig.windowedX = 1280;
    g_GameConfig.windowedY = 720;
    g_OptionBlock.refreshRate = 60;
    /* The window is put at the display's corner before it goes fullscreen, and centred
     * once it has its size when it leaves. */
    const std::vector<std::string> toFullscreen = {"size 1920x1080", "origin", "fullscreen", "size 1920x1080"};
    struct {
        int from, borderless, to;
        int width;
        std::vector<std::string> calls;
    } cases[] = {
        {OPTIONS_WINDOWED, 0, OPTIONS_FULLSCREEN, 1920, toFullscreen},
        {OPTIONS_FULLSCREEN, 0, OPTIONS_WINDOWED, 1280, {"leave fullscreen", "centre", "size 1280x720", "centre"}},
        {OPTIONS_BORDERLESS, 1, OPTIONS_FULLSCREEN, 1920, toFullscreen},
        {OPTIONS_FULLSCREEN, 1, OPTIONS_BORDERLESS, 1920, {"leave fullscreen", "size 1920x1080", "centre"}},
    };
    for (auto &c : cases) {
        g_GameConfig.windowMode = c.from;
        g_GameConfig.defaultWindowIsBorderless = c.borderless;
        Fake().calls.clear();
        SDL_Event e = AltReturn();
        MainLoopHandleEvent(&e);
        EXPECT_EQ(g_GameConfig.windowMode, c.to) << "from " << c.from;
        EXPECT_EQ(Fake().width, c.width) << "from " << c.from;
        EXPECT_EQ(Fake().calls, c.calls) << "from " << c.from;
    }
    EXPECT_EQ(Fake().displayModesSet.back().refresh_rate, 60) << "fullscreen at the saved rate";

    /* Borderless, then Alt+Return to fullscreen and back to borderless. */
    OptionsSetWindowMode(OPTIONS_BORDERLESS);
    SDL_Event e = AltReturn();
    MainLoopHandleEvent(&e);
    EXPECT_EQ(g_GameConfig.windowMode, OPTIONS_FULLSCREEN);
    MainLoopHandleEvent(&e);
    EXPECT_EQ(g_GameConfig.windowMode, OPTIONS_BORDERLESS);
}

class MaterialQualityTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_EQ(VxV1dbBegin(), 0);
    }
    void TearDown() override
    {
        VxV1dbEnd();
        GameTest::TearDown();
    }
    vx_material *Material(const char *name, vx_uint32 base, vx_uint32 game = 0, const char *map = nullptr)
    {
        vx_material *m = VxMaterialAllocate(name);
        MaterialUser *u = (MaterialUser *)VxResAllocate(m, sizeof(MaterialUser), VX_MEMORY_APPLICATION);
        u->flags = base;
        u->game = game;
        m->user = u;
        if (map) {
            vx_pixelmap *pm = VxPixelmapAllocate(VX_PMT_RGB_565, 1, 1, NULL, 0);
            pm->identifier = VxResStrDup(pm, map);
            m->colour_map = pm;
        }
        return VxMaterialAdd(m);
    }
};

TEST_F(MaterialQualityTest, FlagsByLightingComplexity)
{
    const vx_uint32 LIT = VX_MATF_LIGHT, PRELIT = VX_MATF_PRELIT, MAP = VX_MATF_MAP_INTERPOLATION,
                    MIP = VX_MATF_MIP_INTERPOLATION;
    vx_material *prelit = Material("prelit", LIT | PRELIT | VX_MATF_SMOOTH);
    vx_material *lit = Material("lit", LIT);
    vx_material *blended = Material("blended", LIT | PRELIT, MATERIAL_GAME_BLENDED);
    vx_material *sub = Material("sub", PRELIT, 0, "transsub");
    struct {
        int complexity, dark;
        vx_uint32 prelit, lit, blended, sub;
    } cases[] = {
        {1, 0, VX_MATF_SMOOTH, LIT, LIT | PRELIT, 0},
        {2, 0, PRELIT | VX_MATF_SMOOTH, LIT, LIT | PRELIT, PRELIT},
        {3, 0, LIT | VX_MATF_SMOOTH, LIT, LIT | PRELIT, LIT},
        {2, 1, LIT | VX_MATF_SMOOTH, LIT, LIT | PRELIT, PRELIT},
        {1, 1, LIT | VX_MATF_SMOOTH, LIT, LIT | PRELIT, 0},
    };
    for (auto &c : cases) {
        SCENE_SetDarkLevel(c.dark, nullptr);
        OptionsSetMapInterpolation(0);
        OptionsSetMipInterpolation(0);
        OptionsSetLightingComplexity(c.complexity);
        EXPECT_EQ(prelit->flags, c.prelit) << "complexity " << c.complexity << " dark " << c.dark;
        EXPECT_EQ(lit->flags, c.lit) << "complexity " << c.complexity;
        EXPECT_EQ(blended->flags, c.blended) << "a blended material keeps its lighting";
        EXPECT_EQ(sub->flags, c.sub) << "\"transsub\" goes by the complexity even in the dark";
        EXPECT_EQ(g_GameConfig.lightingComplexity, c.complexity) << "kept for config.ini";
    }
    OptionsSetMapInterpolation(1);
    EXPECT_EQ(lit->flags, LIT | MAP);
    OptionsSetMipInterpolation(0x101);
    EXPECT_EQ(g_materialQuality.mipInterpolation, 1) << "the low byte";
    EXPECT_EQ(lit->flags, LIT | MAP | MIP);
    SetLightingComplexity(9);
    EXPECT_EQ(GetLightingComplexity(), 3);
    SetLightingComplexity(-2);
    EXPECT_EQ(GetLightingComplexity(), 1);
}

} // namespace
