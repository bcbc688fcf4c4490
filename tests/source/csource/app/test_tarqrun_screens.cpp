/* The real game played through its screens by key presses, as a player meets them: the
 * display change that only Keep writes, and the lives of a new game whose player backed
 * out of the password panel. Each run waits on the lines the game logs, its frames and
 * its exit, each wait with the harness's bound for what it waits for. */
#include <gtest/gtest.h>
#include <math.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/source/csource/app/tarqrun_harness.h"

namespace {

using namespace tarqrun;

/* A route from the title to the pause menu over the first level: New Game into the first
 * slot, the island, the level, and Escape once it has run a second. */
const std::string kToPauseMenu = "GS_MAIN_MENU 60 keydown Return\n* 2 keyup Return\n"
                                 "* 20 keydown Return\nGS_LOADING 0 keyup Return\n"
                                 "GS_ISLAND 30 keydown Return\nGS_LOADING 0 keyup Return\n"
                                 "GS_GAME 60 keydown Escape\n* 2 keyup Escape\n";

class ScreenRun : public GameRun {
protected:
    /* Runs the game anew: the last run's log is gone, so every line waited for is new. */
    pid_t startFresh(const std::vector<std::pair<std::string, std::string>> &env, int frames = 100000)
    {
        std::error_code ec;
        fs::remove(pref("output.log"), ec);
        return start({}, frames, env);
    }
    std::string config() const { return readFile("home/.local/share/TarqRemaster/config.ini"); }
    /* Runs the game anew in the X display on the route (a script, kept as route.txt), every
     * `every`th frame captured into captures_, and waits for its window (kept in pid_) and
     * for every step of the route to have run; 0 (the test failed, saying why) when either
     * did not come. */
    Window startCapturing(Display *x, const char *display, const std::string &route, int every)
    {
        writeFile("route.txt", route);
        captures_ = path("captures");
        std::error_code ec;
        fs::remove_all(captures_, ec);
        fs::create_directories(captures_);
        std::string listed = "1";
        for (int frame = every; frame <= 100000; frame += every)
            listed += "," + std::to_string(frame);
        pid_ = startFresh({{"DISPLAY", display},
                           {"TARQ_RUN_SCRIPT", path("route.txt")},
                           {"KIT_CAPTURE_DIR", captures_},
                           {"KIT_CAPTURE_FRAMES", listed}});
        const Window window = WindowOfProcess(x, pid_, kStartBound);
        EXPECT_NE(window, 0u) << logTail(12);
        if (!window)
            return 0;
        const testing::AssertionResult steps = stepsRun(pid_, 1, int(std::count(route.begin(), route.end(), '\n')));
        EXPECT_TRUE(steps);
        return steps ? window : 0;
    }
    /* Whether `more` frames more have been captured into captures_, waited for. */
    bool framesOn(size_t more)
    {
        const size_t then = CapturedFrames(captures_).size();
        return Await([&] { return CapturedFrames(captures_).size() >= then + more; }, kKeyBound);
    }
    /* Alt+Return in the window, and its swap chain made for the new size ("1280x720"). */
    testing::AssertionResult altReturnTo(Window window, const std::string &size)
    {
        const size_t from = log().size();
        tapKeys(window, "alt+Return");
        return logShows(pid_, "kit: window swap chain " + size, from, kKeyBound);
    }
    std::string captures_;
    pid_t pid_ = 0;
};

/* Whether config.ini (its lines end in CR LF) holds the windowed size. */
bool HasWindowedSize(std::string config, int w, int h)
{
    config.erase(std::remove(config.begin(), config.end(), '\r'), config.end());
    return config.find("\nWindowedX=" + std::to_string(w) + "\n") != std::string::npos &&
           config.find("\nWindowedY=" + std::to_string(h) + "\n") != std::string::npos;
}

/* The window's size and its place on the screen as the X server has them, "WxH+X+Y";
 * empty when they cannot be read. */
std::string WindowGeometry(Display *x, Window window)
{
    XWindowAttributes a{};
    int rootX = 0, rootY = 0;
    Window child = 0;
    if (!window || !XGetWindowAttributes(x, window, &a) ||
        !XTranslateCoordinates(x, window, DefaultRootWindow(x), 0, 0, &rootX, &rootY, &child))
        return "";
    return std::to_string(a.width) + "x" + std::to_string(a.height) + "+" + std::to_string(rootX) + "+" +
           std::to_string(rootY);
}

/* Waits while the game lives, at most `seconds`, until read() of its window gives want. */
bool WaitForWindow(Display *x, Window window, pid_t pid, const std::string &want, int seconds,
                   std::string (*read)(Display *, Window))
{
    for (int i = 0; i < seconds * 20 && kill(pid, 0) == 0; i++) {
        if (read(x, window) == want)
            return true;
        usleep(50 * 1000);
    }
    return read(x, window) == want;
}

/* Waits while the game lives, at most `seconds`, until its window has the size. */
bool WaitForWindowSize(Display *x, Window window, pid_t pid, const std::string &size, int seconds)
{
    return WaitForWindow(x, window, pid, size, seconds, WindowSize);
}

/* Waits as WaitForWindowSize does for a size and a place, "WxH+X+Y". */
bool WaitForWindowGeometry(Display *x, Window window, pid_t pid, const std::string &geometry, int seconds)
{
    return WaitForWindow(x, window, pid, geometry, seconds, WindowGeometry);
}

/* The X screen's size, "WxH". */
std::string ScreenSize(Display *x)
{
    return std::to_string(DisplayWidth(x, DefaultScreen(x))) + "x" + std::to_string(DisplayHeight(x, DefaultScreen(x)));
}

/* A window of 960x540 changed to 1024x576 in the title's display panel and applied:
 * killed during the keep countdown, config.ini still holds the old size and the next
 * start opens in it; Revert puts the old size back and saves nothing new; Keep writes the
 * new size, and the next start opens in it. */
TEST_F(ScreenRun, ADisplayChangeReachesConfigIniOnlyWhenKept)
{
    const char *display = ownDisplay();
    if (!display)
        GTEST_SKIP() << "no X display";
    if (system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xdotool is not installed";
    Display *x = XOpenDisplay(nullptr);
    if (!x)
        GTEST_SKIP() << "the X display cannot be opened";
    writeFile("home/.local/share/TarqRemaster/config.ini", "[Display]\nWindowMode=0\nWindowedX=960\nWindowedY=540\n");
    /* Options, Display, the resolution one size up, Apply, and Yes (No is offered first). */
    writeFile("apply.txt", keySteps({{"GS_MAIN_MENU 60", "Down"}, {"* 10", "Down"}, {"* 10", "Return"},
                                     {"* 20", "Down"}, {"* 10", "Down"}, {"* 10", "Return"},
                                     {"* 20", "Down"}, {"* 10", "Right"}, {"* 10", "Down"}, {"* 10", "Down"},
                                     {"* 10", "Down"}, {"* 10", "Down"}, {"* 20", "Return"}, {"* 20", "Left"},
                                     {"* 10", "Return"}}));
    const std::vector<std::pair<std::string, std::string>> env = {{"DISPLAY", display},
                                                                   {"TARQ_RUN_SCRIPT", path("apply.txt")}};
    const std::string countdown = "Display settings: keep or revert within";

    /* Killed during the countdown. */
    pid_t pid = startFresh(env);
    Window window = WindowOfProcess(x, pid, kStartBound);
    ASSERT_NE(window, 0u) << logTail(12);
    ASSERT_TRUE(logShows(pid, countdown, 0, kStartBound + kStepBound));
    /* The new size is applied before the countdown starts: a short wait for the server. */
    EXPECT_TRUE(WaitForWindowSize(x, window, pid, "1024x576", kKeyBound)) << WindowSize(x, window);
    EXPECT_TRUE(HasWindowedSize(config(), 960, 540)) << config();
    kill(pid, SIGKILL);
    finish(pid, kKeyBound);
    EXPECT_TRUE(HasWindowedSize(config(), 960, 540)) << config();

    /* The next start opens at the old size; Revert (offered first) keeps it. */
    pid = startFresh(env);
    window = WindowOfProcess(x, pid, kStartBound);
    ASSERT_NE(window, 0u) << logTail(12);
    ASSERT_TRUE(logShows(pid, "Game state GS_LOADING -> GS_MAIN_MENU", 0, kStartBound));
    EXPECT_EQ(WindowSize(x, window), "960x540");
    ASSERT_TRUE(logShows(pid, countdown, 0, kStepBound));
    EXPECT_TRUE(WaitForWindowSize(x, window, pid, "1024x576", kKeyBound)) << WindowSize(x, window);
    tapKeys(window, "Return");
    EXPECT_TRUE(logShows(pid, "Display settings reverted.", 0, kKeyBound));
    EXPECT_TRUE(WaitForWindowSize(x, window, pid, "960x540", kKeyBound)) << WindowSize(x, window);
    kill(pid, SIGTERM);
    EXPECT_EQ(finish(pid, kKeyBound), 0) << logTail(12);
    EXPECT_TRUE(HasWindowedSize(config(), 960, 540)) << config();
    EXPECT_EQ(log().find("Display settings kept"), std::string::npos) << log();

    /* Keep: config.ini takes the new size. */
    pid = startFresh(env);
    window = WindowOfProcess(x, pid, kStartBound);
    ASSERT_NE(window, 0u) << logTail(12);
    ASSERT_TRUE(logShows(pid, countdown, 0, kStartBound + kStepBound));
    tapKeys(window, "Left Return");
    EXPECT_TRUE(logShows(pid, "Display settings kept and saved.", 0, kKeyBound));
    EXPECT_TRUE(HasWindowedSize(config(), 1024, 576)) << config();
    kill(pid, SIGTERM);
    EXPECT_EQ(finish(pid, kKeyBound), 0) << logTail(12);

    /* And the next start opens at it. */
    pid = startFresh({{"DISPLAY", display}});
    window = WindowOfProcess(x, pid, kStartBound);
    ASSERT_NE(window, 0u) << logTail(12);
    ASSERT_TRUE(logShows(pid, "Game state GS_LOADING -> GS_MAIN_MENU", 0, kStartBound));
    EXPECT_EQ(WindowSize(x, window), "1024x576");
    kill(pid, SIGTERM);
    EXPECT_EQ(finish(pid, kKeyBound), 0) << logTail(12);
    EXPECT_TRUE(HasWindowedSize(config(), 1024, 576)) << config();
    XCloseDisplay(x);
}

/* The letters of a panel's rows: the light pixels (the text's cream; the dark blue of a
 * panel, its gold highlight and what shows through are not light). */
bool Letter(const std::vector<unsigned char> &rgb, int w, int x, int y)
{
    const unsigned char *p = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
    return p[0] > 170 && p[1] > 170 && p[2] > 150;
}

struct TextMatch {
    int letters = 0; /* letter pixels of the first frame in the rectangle */
    int moved = 0;   /* pixels a letter in one frame and not in the other */
};

/* Whether the pixel row y of a frame is mostly gold across x0..x1 (pixels): the lit row's
 * bar, whose letters are dark. */
bool LitBarRow(const std::vector<unsigned char> &rgb, int w, int y, int x0, int x1)
{
    int gold = 0;
    for (int x = x0; x < x1; x++) {
        const unsigned char *p = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
        gold += p[0] > 200 && p[1] > 150 && p[2] < 120;
    }
    return gold * 10 > (x1 - x0) * 6;
}

/* The letters of two frames of one size compared in the rectangle of fractions, where
 * the rows are: the lit row of either frame (dark letters on its bar, wherever the cursor
 * stands) is left out. */
TextMatch CompareText(const std::vector<unsigned char> &a, const std::vector<unsigned char> &b, int w, int h, float x0,
                      float y0, float x1, float y1)
{
    TextMatch m;
    const int left = int(x0 * w), right = int(x1 * w);
    for (int y = int(y0 * h); y < int(y1 * h); y++) {
        if (LitBarRow(a, w, y, left, right) || LitBarRow(b, w, y, left, right))
            continue;
        for (int x = left; x < right; x++) {
            const bool inA = Letter(a, w, x, y), inB = Letter(b, w, x, y);
            m.letters += inA;
            m.moved += inA != inB;
        }
    }
    return m;
}

/* A fullscreen window of 1280x720 (the X screen's size) changed in the title's display
 * panel to a 640x360 window and applied, then left to the keep countdown: once it runs
 * out the settings are those of before, and so is the window, whatever honours (or, with
 * no window manager, ignores) the request for fullscreen. */
TEST_F(ScreenRun, ARevertAfterTheCountdownPutsTheWindowBackAtTheSizeThePanelShows)
{
    const char *display = ownDisplay();
    if (!display)
        GTEST_SKIP() << "no X display";
    Display *x = XOpenDisplay(nullptr);
    if (!x)
        GTEST_SKIP() << "the X display cannot be opened";
    const std::string screen = ScreenSize(x);
    if (screen != "1280x720")
        GTEST_SKIP() << "the X screen is " << screen << ", not the 1280x720 this run is written for";
    writeFile("home/.local/share/TarqRemaster/config.ini",
              "[Display]\nWindowMode=1\nFullscreenX=1280\nFullscreenY=720\nWindowedX=640\nWindowedY=360\n");
    /* Options, Display, the window mode two steps left (Windowed, at the configured
     * 640x360), down past the resolution and the three quality rows to Apply, and Yes. */
    writeFile("apply.txt", keySteps({{"GS_MAIN_MENU 60", "Down"}, {"* 10", "Down"}, {"* 10", "Return"},
                                     {"* 20", "Down"}, {"* 10", "Down"}, {"* 10", "Return"}}) +
                               "* 40 capture before_apply\n" +
                               keySteps({{"* 5", "Left"}, {"* 10", "Left"}, {"* 10", "Down"}, {"* 10", "Down"},
                                         {"* 10", "Down"}, {"* 10", "Down"}, {"* 10", "Down"}, {"* 20", "Return"},
                                         {"* 20", "Left"}, {"* 10", "Return"}}));
    const std::string captures = path("captures");
    fs::create_directories(captures);
    std::string listed = "1";
    for (int frame = 10; frame <= 100000; frame += 10)
        listed += "," + std::to_string(frame);
    pid_t pid = startFresh({{"DISPLAY", display},
                            {"TARQ_RUN_SCRIPT", path("apply.txt")},
                            {"KIT_CAPTURE_DIR", captures},
                            {"KIT_CAPTURE_FRAMES", listed}});
    Window window = WindowOfProcess(x, pid, kStartBound);
    ASSERT_NE(window, 0u) << logTail(12);
    ASSERT_TRUE(logShows(pid, "Game state GS_LOADING -> GS_MAIN_MENU", 0, kStartBound));
    EXPECT_TRUE(WaitForWindowGeometry(x, window, pid, "1280x720+0+0", kKeyBound)) << WindowGeometry(x, window);
    ASSERT_TRUE(logShows(pid, "Display settings: keep or revert within", 0, kStepBound));
    /* The window of the new size is centred for it, not left at the screen's corner. */
    EXPECT_TRUE(WaitForWindowGeometry(x, window, pid, "640x360+320+180", kKeyBound)) << WindowGeometry(x, window);
    ASSERT_TRUE(logShows(pid, "Display settings reverted.", 0, kKeyBound));
    const size_t reverted = log().find("Display settings reverted.");
    /* And fullscreen again covers the screen from its corner, not from the window's. */
    EXPECT_TRUE(WaitForWindowGeometry(x, window, pid, "1280x720+0+0", kKeyBound)) << WindowGeometry(x, window);
    /* The frames after it are drawn at that size. */
    EXPECT_TRUE(logShows(pid, "kit: window swap chain 1280x720", reverted, kKeyBound));
    /* A few frames more, so the panel has come to rest after its dialog closed. */
    const size_t framesThen = CapturedFrames(captures).size();
    EXPECT_TRUE(Await([&] { return CapturedFrames(captures).size() >= framesThen + 3; }, kKeyBound));
    kill(pid, SIGTERM);
    EXPECT_EQ(finish(pid, kKeyBound), 0) << logTail(12);
    XCloseDisplay(x);

    /* The panel reads as it did before the apply, row for row: its letters where they were
     * (the cursor is on the row above Apply now, which the timer's revert took away). */
    const std::vector<std::string> frames = CapturedFrames(captures);
    ASSERT_FALSE(frames.empty());
    int w = 0, h = 0, bw = 0, bh = 0;
    const std::vector<unsigned char> after = ReadFrame(frames.back(), &w, &h);
    const std::vector<unsigned char> before = ReadFrame(captures + "/before_apply.png", &bw, &bh);
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(std::to_string(w) + "x" + std::to_string(h), "1280x720") << frames.back();
    ASSERT_EQ(bw, w);
    ASSERT_EQ(bh, h);
    const TextMatch match = CompareText(before, after, w, h, 0.28f, 0.30f, 0.72f, 0.66f);
    EXPECT_GT(match.letters, 2000) << "no rows read in " << captures << "/before_apply.png";
    EXPECT_LT(match.moved, match.letters / 50) << "the rows in " << frames.back() << " are not where they were before the apply";
}

/* A connection to this test's X display, when it has xdotool and a 1280x720 screen (the
 * places these runs expect are worked out for that screen); otherwise null, and *skip says
 * why the test cannot run. */
Display *OpenPlacementDisplay(const char *display, std::string *skip)
{
    if (!display) {
        *skip = "no X display";
        return nullptr;
    }
    if (system("command -v xdotool >/dev/null 2>&1") != 0) {
        *skip = "xdotool is not installed";
        return nullptr;
    }
    Display *x = XOpenDisplay(nullptr);
    if (!x) {
        *skip = "the X display cannot be opened";
        return nullptr;
    }
    if (ScreenSize(x) != "1280x720") {
        *skip = "the X screen is " + ScreenSize(x) + ", not the 1280x720 this run is written for";
        XCloseDisplay(x);
        return nullptr;
    }
    return x;
}

/* A window of 854x480, centred (at 213,120 on the 1280x720 screen, which no window
 * manager looks after), made fullscreen in the title's display panel: the fullscreen
 * window covers the screen from its corner while the keep countdown runs and once kept.
 * Alt+Return then gives the centred window back, and fullscreen at the corner again. */
TEST_F(ScreenRun, FullscreenFromACentredWindowCoversTheScreenFromItsCorner)
{
    const char *display = ownDisplay();
    std::string skip;
    Display *x = OpenPlacementDisplay(display, &skip);
    if (!x)
        GTEST_SKIP() << skip;
    writeFile("home/.local/share/TarqRemaster/config.ini",
              "[Display]\nWindowMode=0\nWindowedX=854\nWindowedY=480\nFullscreenX=1280\nFullscreenY=720\n");
    /* Options, Display, the window mode two steps right (Fullscreen), down past the
     * resolution, refresh rate, vertical sync and the three quality rows to Apply, and Yes
     * (No is offered first). */
    writeFile("apply.txt", keySteps({{"GS_MAIN_MENU 60", "Down"}, {"* 10", "Down"}, {"* 10", "Return"},
                                     {"* 20", "Down"}, {"* 10", "Down"}, {"* 10", "Return"}, {"* 20", "Right"},
                                     {"* 10", "Right"}, {"* 10", "Down"}, {"* 10", "Down"}, {"* 10", "Down"},
                                     {"* 10", "Down"}, {"* 10", "Down"}, {"* 10", "Down"}, {"* 10", "Down"},
                                     {"* 20", "Return"}, {"* 20", "Left"}, {"* 10", "Return"}}));
    const pid_t pid = startFresh({{"DISPLAY", display}, {"TARQ_RUN_SCRIPT", path("apply.txt")}});
    const Window window = WindowOfProcess(x, pid, kStartBound);
    ASSERT_NE(window, 0u) << logTail(12);
    ASSERT_TRUE(logShows(pid, "Game state GS_LOADING -> GS_MAIN_MENU", 0, kStartBound));
    EXPECT_EQ(WindowGeometry(x, window), "854x480+213+120");
    ASSERT_TRUE(logShows(pid, "Display settings: keep or revert within", 0, kStepBound));
    EXPECT_TRUE(WaitForWindowGeometry(x, window, pid, "1280x720+0+0", kKeyBound)) << WindowGeometry(x, window);
    tapKeys(window, "Left Return");
    ASSERT_TRUE(logShows(pid, "Display settings kept and saved.", 0, kKeyBound));
    EXPECT_EQ(WindowGeometry(x, window), "1280x720+0+0");

    /* Alt+Return: the window, centred; again: fullscreen from the corner. */
    size_t from = log().size();
    tapKeys(window, "alt+Return");
    EXPECT_TRUE(logShows(pid, "kit: window swap chain 854x480", from, kKeyBound));
    EXPECT_TRUE(WaitForWindowGeometry(x, window, pid, "854x480+213+120", kKeyBound)) << WindowGeometry(x, window);
    from = log().size();
    tapKeys(window, "alt+Return");
    EXPECT_TRUE(logShows(pid, "kit: window swap chain 1280x720", from, kKeyBound));
    EXPECT_TRUE(WaitForWindowGeometry(x, window, pid, "1280x720+0+0", kKeyBound)) << WindowGeometry(x, window);
    kill(pid, SIGTERM);
    EXPECT_EQ(finish(pid, kKeyBound), 0) << logTail(12);
    XCloseDisplay(x);
}

/* A game started in a window of 640x360 (centred at 320,180) given 854x480 in the
 * title's display panel: the window of the new size is centred for it, at 213,120, while
 * the keep countdown runs and once kept. */
TEST_F(ScreenRun, ANewWindowSizeIsCentredForThatSize)
{
    const char *display = ownDisplay();
    std::string skip;
    Display *x = OpenPlacementDisplay(display, &skip);
    if (!x)
        GTEST_SKIP() << skip;
    writeFile("home/.local/share/TarqRemaster/config.ini",
              "[Display]\nWindowMode=0\nWindowedX=640\nWindowedY=360\nFullscreenX=1280\nFullscreenY=720\n");
    /* Options, Display, the resolution one size up, Apply, and Yes. */
    writeFile("apply.txt", keySteps({{"GS_MAIN_MENU 60", "Down"}, {"* 10", "Down"}, {"* 10", "Return"},
                                     {"* 20", "Down"}, {"* 10", "Down"}, {"* 10", "Return"},
                                     {"* 20", "Down"}, {"* 10", "Right"}, {"* 10", "Down"}, {"* 10", "Down"},
                                     {"* 10", "Down"}, {"* 10", "Down"}, {"* 20", "Return"}, {"* 20", "Left"},
                                     {"* 10", "Return"}}));
    const pid_t pid = startFresh({{"DISPLAY", display}, {"TARQ_RUN_SCRIPT", path("apply.txt")}});
    const Window window = WindowOfProcess(x, pid, kStartBound);
    ASSERT_NE(window, 0u) << logTail(12);
    ASSERT_TRUE(logShows(pid, "Game state GS_LOADING -> GS_MAIN_MENU", 0, kStartBound));
    EXPECT_EQ(WindowGeometry(x, window), "640x360+320+180");
    ASSERT_TRUE(logShows(pid, "Display settings: keep or revert within", 0, kStepBound));
    EXPECT_TRUE(WaitForWindowGeometry(x, window, pid, "854x480+213+120", kKeyBound)) << WindowGeometry(x, window);
    tapKeys(window, "Left Return");
    ASSERT_TRUE(logShows(pid, "Display settings kept and saved.", 0, kKeyBound));
    EXPECT_EQ(WindowGeometry(x, window), "854x480+213+120");
    kill(pid, SIGTERM);
    EXPECT_EQ(finish(pid, kKeyBound), 0) << logTail(12);
    XCloseDisplay(x);
}

/* The title's display panel open over a window of 854x480, and Alt+Return: the panel
 * at once reads as it does when opened anew over the fullscreen window (Fullscreen, its
 * size and rate), row for row, not as the window it was opened over. */
TEST_F(ScreenRun, ThePanelShowsTheWindowRightAfterAltReturn)
{
    const char *display = ownDisplay();
    std::string skip;
    Display *x = OpenPlacementDisplay(display, &skip);
    if (!x)
        GTEST_SKIP() << skip;
    writeFile("home/.local/share/TarqRemaster/config.ini",
              "[Display]\nWindowMode=0\nWindowedX=854\nWindowedY=480\nFullscreenX=1280\nFullscreenY=720\n");
    /* Options, Display. */
    const Window window = startCapturing(x, display,
                                         keySteps({{"GS_MAIN_MENU 60", "Down"}, {"* 10", "Down"}, {"* 10", "Return"},
                                                   {"* 20", "Down"}, {"* 10", "Down"}, {"* 10", "Return"}}),
                                         10);
    ASSERT_NE(window, 0u);
    /* The panel has come up: a few frames on. */
    ASSERT_TRUE(framesOn(6));
    ASSERT_TRUE(altReturnTo(window, "1280x720"));
    ASSERT_TRUE(framesOn(3));
    const std::string switched = CapturedFrames(captures_).back();
    /* Back out of the panel and into it again. */
    tapKeys(window, "Escape");
    ASSERT_TRUE(framesOn(6));
    tapKeys(window, "Return");
    ASSERT_TRUE(framesOn(6));
    const std::string reopened = CapturedFrames(captures_).back();
    kill(pid_, SIGTERM);
    EXPECT_EQ(finish(pid_, kKeyBound), 0) << logTail(12);
    XCloseDisplay(x);

    int w = 0, h = 0, rw = 0, rh = 0;
    const std::vector<unsigned char> after = ReadFrame(switched, &w, &h);
    const std::vector<unsigned char> fresh = ReadFrame(reopened, &rw, &rh);
    ASSERT_EQ(std::to_string(w) + "x" + std::to_string(h), "1280x720") << switched;
    ASSERT_EQ(std::to_string(rw) + "x" + std::to_string(rh), "1280x720") << reopened;
    const TextMatch match = CompareText(fresh, after, w, h, 0.28f, 0.30f, 0.72f, 0.66f);
    EXPECT_GT(match.letters, 2000) << "no rows read in " << reopened;
    EXPECT_LT(match.moved, match.letters / 50) << "the rows in " << switched << " are not those of " << reopened;
}

/* The light pixels of a captured frame in the rectangle of fractions, cut to their
 * bounding box's rightmost glyph (the columns after the last empty one), as rows of '#'
 * and '.'; empty when the frame cannot be read or shows nothing there. */
std::vector<std::string> LastGlyph(const std::string &file, float x0, float y0, float x1, float y1)
{
    int w = 0, h = 0;
    const std::vector<unsigned char> rgb = ReadFrame(file, &w, &h);
    if (rgb.empty())
        return {};
    auto light = [&](int x, int y) {
        const unsigned char *p = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
        return p[0] > 170 && p[1] > 170 && p[2] > 150;
    };
    const int left = int(x0 * w), right = int(x1 * w), top = int(y0 * h), bottom = int(y1 * h);
    std::vector<bool> column(size_t(right - left), false);
    for (int x = left; x < right; x++)
        for (int y = top; y < bottom; y++)
            if (light(x, y))
                column[size_t(x - left)] = true;
    int last = right - 1;
    while (last >= left && !column[size_t(last - left)])
        last--;
    int first = last;
    while (first > left && column[size_t(first - 1 - left)])
        first--;
    if (last < left)
        return {};
    std::vector<std::string> rows;
    for (int y = top; y < bottom; y++) {
        std::string row;
        for (int x = first; x <= last; x++)
            row += light(x, y) ? '#' : '.';
        if (row.find('#') != std::string::npos)
            rows.push_back(row);
    }
    return rows;
}

/* New Game into the first slot, the island, its password panel (E) and Escape back, and
 * the first level: paused there, the heads-up display shows the same lives figure as a
 * new game played straight from the island. */
TEST_F(ScreenRun, BackingOutOfThePasswordPanelStartsTheLevelWithANewGamesLives)
{
    const std::string toIsland = "GS_MAIN_MENU 60 keydown Return\n* 2 keyup Return\n"
                                 "* 20 keydown Return\nGS_LOADING 0 keyup Return\n";
    const std::string detour = "GS_ISLAND 60 keydown E\n* 2 keyup E\n"
                               "GS_MAIN_MENU 30 keydown Escape\n* 2 keyup Escape\n";
    const std::string play = "GS_ISLAND 30 keydown Return\nGS_LOADING 0 keyup Return\n"
                             "GS_GAME 60 keydown Escape\n* 2 keyup Escape\n* 60 quit\n";
    std::vector<std::string> lives;
    for (const std::string &route : {toIsland + play, toIsland + detour + play}) {
        const std::string run = std::to_string(lives.size());
        std::error_code ec;
        fs::remove_all(path("home"), ec);
        const std::string captures = path("captures" + run);
        fs::create_directories(captures);
        writeFile("route" + run + ".txt", route);
        std::string listed = "1";
        for (int frame = 5; frame <= 6000; frame += 5)
            listed += "," + std::to_string(frame);
        const pid_t pid = startFresh({{"TARQ_RUN_SCRIPT", path("route" + run + ".txt")}, {"KIT_CAPTURE_DIR", captures},
                                      {"KIT_CAPTURE_FRAMES", listed}, {"TARQ_FIXED_FRAME_TIME", "0.0333333"}},
                                     6000);
        /* Step by step: a screen that never comes fails at its own step. */
        const int steps = int(std::count(route.begin(), route.end(), '\n'));
        ASSERT_TRUE(stepsRun(pid, 1, steps));
        ASSERT_EQ(finish(pid, kKeyBound), 0) << logTail(12);
        const std::string text = log();
        if (run == "1") {
            /* The password panel is the title's: E leaves the island for it, Escape comes back. */
            expectInOrder(text, {"Script: step 5: GS_ISLAND 60 keydown E", "Game state GS_LOADING -> GS_MAIN_MENU",
                                 "Script: step 7:", "Game state GS_LOADING -> GS_ISLAND"});
        }
        /* The last frame presented: the pause menu over the level, the counters beside it. */
        std::string last;
        for (const fs::directory_entry &e : fs::directory_iterator(captures))
            last = std::max(last, e.path().string());
        ASSERT_FALSE(last.empty());
        const std::vector<std::string> l = LastGlyph(last, 0.82f, 0.155f, 0.98f, 0.2f);
        ASSERT_FALSE(l.empty()) << "no lives figure in " << last;
        lives.push_back(testing::PrintToString(l));
    }
    /* A slot never stored read as progress gives 0 lives: its figure differs from a new game's. */
    EXPECT_EQ(lives[1], lives[0]) << "the lives differ from a new game's";
}


/* The pixels of a captured frame in the colour of the line that says settings were not
 * saved (a light warm red, redder than the cream text and bluer than the gold), where it
 * shows: under the audio panel's rows, across the middle of the frame, on the panel's dark
 * blue; -1 when the frame cannot be read. */
long NotSavedPixels(const std::string &file)
{
    return CountPixels(file, 0.3f, 0.5f, 0.7f, 0.56f, IsNotSavedPixel);
}

/* A disk that refuses config.ini's temporary file (a folder stands in its place): the
 * start-up's write fails and says what it means, naming config.ini.tmp. A volume raised
 * on the title's audio panel stays in use, but Back stays on the panel once with
 * "Settings could not be saved" under the rows; the next Back leaves. The exit says once
 * more that the settings could not be saved. */
TEST_F(ScreenRun, SettingsThatCouldNotBeSavedAreSaidOnThePanel)
{
    fs::create_directories(pref("config.ini.tmp/inner"));
    const std::string captures = path("captures");
    fs::create_directories(captures);
    const std::string route = keySteps({{"GS_MAIN_MENU 60", "Down"}, {"* 10", "Down"}, {"* 10", "Return"},
                                        {"* 20", "Down"}, {"* 10", "Return"}, {"* 20", "Right"}}) +
                              "* 20 capture changed\n" + keySteps({{"* 10", "Escape"}}) + "* 30 capture notsaved\n" +
                              keySteps({{"* 10", "Escape"}}) + "* 30 capture left\n* 10 quit\n";
    writeFile("route.txt", route);
    /* Only the frames the route names are written. */
    const pid_t pid = startFresh({{"TARQ_RUN_SCRIPT", path("route.txt")}, {"KIT_CAPTURE_DIR", captures},
                                  {"KIT_CAPTURE_FRAMES", "1"}, {"TARQ_FIXED_FRAME_TIME", "0.0333333"}},
                                 6000);
    ASSERT_TRUE(stepsRun(pid, 1, int(std::count(route.begin(), route.end(), '\n'))));
    ASSERT_EQ(finish(pid, kKeyBound), 0) << logTail(12);
    const std::string text = log();
    const std::string temp = pref("config.ini.tmp");
    expectInOrder(text, {"Error writing " + temp + ": Is a directory",
                         "The settings chosen at start-up could not be saved: they are used for this run only.",
                         "Script: step 14:", "Error writing " + temp + ": Is a directory",
                         "Settings could not be saved: the audio-options panel says so.", "Script: step 17:",
                         "The settings could not be saved at exit"});
    EXPECT_EQ(text.find("Error writing " + pref("config.ini") + ":"), std::string::npos) << "config.ini did not fail";
    EXPECT_FALSE(fs::exists(pref("config.ini")));
    /* The line shows under the rows only while the player is told. */
    const long changed = NotSavedPixels(captures + "/changed.png");
    const long told = NotSavedPixels(captures + "/notsaved.png");
    const long left = NotSavedPixels(captures + "/left.png");
    EXPECT_GT(told, 100) << "no line under the rows in notsaved.png";
    EXPECT_TRUE(changed >= 0 && changed < 20) << changed << " in changed.png";
    EXPECT_TRUE(left >= 0 && left < 20) << left << " in left.png: the line stayed after leaving";
}

/* The password panel typed by its four direction keys (1 up, 2 right, 3 down, 4 left):
 * fifteen of one symbol are refused and the entry starts again; then the first fixed code
 * of the decoder's table, a secret mode, is accepted. */
TEST_F(ScreenRun, APasswordFromTheCodeTableIsAcceptedAndAWrongOneRefused)
{
    auto typed = [](const std::string &first, const std::string &symbols) {
        static const char *const keys[] = {"", "Up", "Right", "Down", "Left"};
        std::vector<std::pair<std::string, std::string>> steps;
        for (char c : symbols)
            steps.push_back({steps.empty() ? first : "* 6", keys[c - '0']});
        return keySteps(steps);
    };
    const std::string route = "GS_MAIN_MENU 60 keydown Return\n* 2 keyup Return\n* 20 keydown Return\n"
                              "GS_LOADING 0 keyup Return\nGS_ISLAND 60 keydown E\n* 2 keyup E\n" +
                              typed("GS_MAIN_MENU 30", "111111111111111") + typed("* 20", "432114321143211") +
                              "* 30 quit\n";
    writeFile("route.txt", route);
    const pid_t pid = startFresh({{"TARQ_RUN_SCRIPT", path("route.txt")}, {"TARQ_FIXED_FRAME_TIME", "0.0333333"}}, 6000);
    ASSERT_TRUE(stepsRun(pid, 1, int(std::count(route.begin(), route.end(), '\n'))));
    ASSERT_EQ(finish(pid, kKeyBound), 0) << logTail(12);
    const std::string text = log();
    expectInOrder(text, {"Game state GS_ISLAND -> GS_LOADING", "Game state GS_LOADING -> GS_MAIN_MENU", "Password refused.",
                         "Password accepted.", "30 quit"});
    size_t answers = 0;
    for (size_t at = text.find("Password "); at != std::string::npos; at = text.find("Password ", at + 1))
        answers++;
    EXPECT_EQ(answers, 2u) << "one answer for each fifteenth symbol\n" << text;
}

/* The rows a captured frame's menu column (the fractions x0..x1 across, y0..y1 down)
 * shows its gold selection bar on: the first and last row of the tallest run of rows
 * gold across more than `share` of the column (mostly gold by default); {-1, -1} without
 * one (or without the frame). */
std::pair<int, int> SelectionBar(const std::string &file, float x0, float x1, float y0, float y1, float share = 0.6f)
{
    int w = 0, h = 0;
    const std::vector<unsigned char> rgb = ReadFrame(file, &w, &h);
    std::pair<int, int> best = {-1, -1};
    if (rgb.empty())
        return best;
    const int left = int(x0 * w), right = int(x1 * w), last = int(y1 * h);
    int start = -1;
    /* One row past the last closes a run that reaches it. */
    for (int y = int(y0 * h); y <= last; y++) {
        int gold = 0;
        for (int x = left; y < last && x < right; x++) {
            const unsigned char *p = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
            gold += p[0] > 200 && p[1] > 150 && p[2] < 120;
        }
        if (float(gold) > float(right - left) * share) {
            if (start < 0)
                start = y;
        } else if (start >= 0) {
            if (y - start > best.second - best.first + 1)
                best = {start, y - 1};
            start = -1;
        }
    }
    return best;
}

/* Whether a pixel is bright, as text is on the dark screens. */
bool IsBright(const unsigned char *p)
{
    return std::max({p[0], p[1], p[2]}) > 150;
}

/* The leftmost column of a captured frame within the fractions that holds a bright
 * pixel, as a fraction of the width; 2 when none does. */
float LeftmostBright(const std::string &file, float x0, float x1, float y0, float y1)
{
    int w = 0, h = 0;
    const std::vector<unsigned char> rgb = ReadFrame(file, &w, &h);
    for (int x = int(x0 * w); !rgb.empty() && x < int(x1 * w); x++)
        for (int y = int(y0 * h); y < int(y1 * h); y++) {
            const unsigned char *p = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
            if (IsBright(p))
                return float(x) / float(w);
        }
    return 2.f;
}

/* The title, the credits and the bonus browser as a player meets them in the game's
 * window, by keys: the credits, opened from the options menu, show their first lines
 * within two seconds, and backing out leaves the cursor on Credits; Bonus Content chosen
 * and backed out of leaves the title's cursor on Bonus Content, not on New Game; the
 * music page prompts its play and pause key, wider than the browser's Select. */
TEST_F(ScreenRun, TheTitleCursorTheMusicPromptsAndTheCreditsFirstLines)
{
    const char *display = ownDisplay();
    if (!display)
        GTEST_SKIP() << "no X display";
    std::string route = "GS_MAIN_MENU 60 capture title_start\n";
    auto press = [&route](const std::string &wait, const std::string &key) {
        route += wait + " keydown " + key + "\n* 2 keyup " + key + "\n";
    };
    /* Options, down to Credits, two seconds of them and back. */
    press("* 8", "Down");
    press("* 8", "Down");
    press("* 8", "Return");
    for (int i = 0; i < 4; i++)
        press("* 8", "Down");
    route += "* 10 capture options_on_credits\n";
    press("* 2", "Return");
    route += "GS_CREDITS 60 capture credits_2s\n";
    press("* 2", "Escape");
    route += "GS_MAIN_MENU 30 capture options_back\n";
    /* The main menu (back on Options), down to Bonus Content. */
    press("* 8", "Escape");
    press("* 8", "Down");
    route += "* 10 capture title_on_bonus\n";
    press("* 2", "Return");
    /* The browser's top menu: Audio, its soundtrack card, the first album. */
    press("GS_BONUS_CONTENT 30", "Down");
    press("* 8", "Down");
    press("* 8", "Down");
    for (int i = 0; i < 3; i++)
        press("* 20", "Return");
    route += "* 30 capture music\n";
    for (int i = 0; i < 3; i++)
        press("* 20", "Escape");
    route += "* 20 capture bonus_top\n";
    press("* 8", "Escape");
    route += "GS_MAIN_MENU 30 capture title_back\n* 5 quit\n";
    writeFile("route.txt", route);
    const std::string captures = path("captures");
    fs::create_directories(captures);
    const pid_t pid = startFresh({{"DISPLAY", display},
                                  {"TARQ_RUN_SCRIPT", path("route.txt")},
                                  {"KIT_CAPTURE_DIR", captures},
                                  {"KIT_CAPTURE_FRAMES", "0"},
                                  {"TARQ_FIXED_FRAME_TIME", "0.0333333"}},
                                 20000);
    ASSERT_TRUE(stepsRun(pid, 1, int(std::count(route.begin(), route.end(), '\n'))));
    ASSERT_EQ(finish(pid, kKeyBound), 0) << logTail(12);
    expectInOrder(log(), {"-> GS_CREDITS", "GS_CREDITS -> ", "-> GS_MAIN_MENU", "-> GS_BONUS_CONTENT",
                          "GS_BONUS_CONTENT -> ", "-> GS_MAIN_MENU"});
    auto frame = [&](const std::string &name) { return captures + "/" + name + ".png"; };

    /* The menu panel's column, clear of its border. */
    auto bar = [&](const std::string &name) { return SelectionBar(frame(name), 0.38f, 0.62f, 0.28f, 0.72f); };
    const std::pair<int, int> first = bar("title_start"), onBonus = bar("title_on_bonus");
    ASSERT_GT(first.second - first.first, 10) << "no selection bar on the title";
    ASSERT_GT(onBonus.first, first.second) << "the cursor never reached Bonus Content";
    const std::pair<int, int> back = bar("title_back");
    EXPECT_NEAR(back.first, onBonus.first, 2) << "back from Bonus Content the cursor is not on it";
    EXPECT_NEAR(back.second, onBonus.second, 2);
    const std::pair<int, int> onCredits = bar("options_on_credits"), fromCredits = bar("options_back");
    ASSERT_GT(onCredits.second - onCredits.first, 10) << "no selection bar on the options menu";
    EXPECT_NEAR(fromCredits.first, onCredits.first, 2) << "back from the credits the cursor is not on Credits";

    /* The credits' box (below their heading) holds text two seconds in. */
    EXPECT_GT(CountPixels(frame("credits_2s"), 0.25f, 0.2f, 0.75f, 0.83f, IsBright), 500) << "the credits' box is empty";

    /* The prompts' strip: the music page's reaches further left than the browser's. */
    const float music = LeftmostBright(frame("music"), 0.5f, 1.f, 0.92f, 0.98f);
    const float top = LeftmostBright(frame("bonus_top"), 0.5f, 1.f, 0.92f, 0.98f);
    ASSERT_LT(top, 1.f) << "no prompts on the browser's top menu";
    EXPECT_LT(music, top - 0.02f) << "the music page prompts as the other pages do";
}

/* What a captured frame shows of an option panel: whether it is there (its dark blue
 * across the band under its top edge, where every option panel has its title), and the
 * gold bar of its highlighted row, as fractions of the frame's height (-1 without one). */
struct PanelSight {
    int w = 0, h = 0;
    bool panel = false;
    float barTop = -1.f, barBottom = -1.f;
};

PanelSight SeePanel(const std::string &file)
{
    PanelSight s;
    const std::vector<unsigned char> rgb = ReadFrame(file, &s.w, &s.h);
    if (rgb.empty())
        return s;
    int blue = 0, all = 0;
    for (int y = int(0.25f * s.h); y < int(0.30f * s.h); y++)
        for (int x = int(0.30f * s.w); x < int(0.70f * s.w); x++, all++) {
            const unsigned char *p = &rgb[(size_t(y) * size_t(s.w) + size_t(x)) * 3];
            blue += p[2] - p[0] > 40 && p[2] > 70 && p[2] < 130 && p[1] > 35 && p[1] < 95;
        }
    s.panel = blue * 10 > all * 8;
    /* Across the whole width: the bar runs under the row's label, its value or its pips
     * (the lit ones then dark) from one side of the panel to the other; the panel's gold
     * frame is a line a few pixels high. */
    const std::pair<int, int> bar = SelectionBar(file, 0.05f, 0.95f, 0.2f, 0.9f, 0.15f);
    if (bar.first >= 0 && bar.second - bar.first + 1 >= s.h / 50) {
        s.barTop = float(bar.first) / float(s.h);
        s.barBottom = float(bar.second + 1) / float(s.h);
    }
    return s;
}

/* Every option panel open with its second row highlighted, from the title and from the
 * pause menu over a level, and Alt+Return there, to fullscreen and back to the window:
 * every frame from the press on, through the switch and until well after it, shows the
 * panel and the highlight on the row the player was on, as the frame before the press
 * does; the switch reloads the documents under the panel, and the player sees none of it
 * (no frame of the level alone while the panel comes in again, nor the highlight back
 * on the first row). */
TEST_F(ScreenRun, EveryFrameAfterAltReturnShowsTheOpenOptionPanelOnItsRow)
{
    const char *display = ownDisplay();
    std::string skip;
    Display *x = OpenPlacementDisplay(display, &skip);
    if (!x)
        GTEST_SKIP() << skip;
    /* Frames captured after each press: the switch comes within a few, and the rest show
     * the panel long after any entrance of it would have ended. */
    const int kSeries = 30, kAfterSwitch = 20;
    struct Panel {
        const char *name;
        std::vector<std::pair<std::string, std::string>> into; /* from the menu it is chosen in */
        std::vector<std::pair<std::string, std::string>> out;  /* back to the next one's start */
    };
    struct Owner {
        const char *name;
        std::string reach; /* the start to the menu of the first panel */
        std::vector<Panel> panels;
    };
    /* The title's options list: Controls, Audio, Display, Graphics; the pause menu has
     * Controls of its own and Graphics, Display, Audio under its options. Back from a
     * panel, the cursor is on the item that opened it. */
    const Owner owners[] = {
        {"title",
         keySteps({{"GS_MAIN_MENU 60", "Down"}, {"* 10", "Down"}, {"* 10", "Return"}}),
         {{"controls", {{"* 20", "Return"}}, {{"* 5", "Escape"}}},
          {"audio", {{"* 20", "Down"}, {"* 10", "Return"}}, {{"* 5", "Escape"}}},
          {"display", {{"* 20", "Down"}, {"* 10", "Return"}}, {{"* 5", "Escape"}}},
          {"graphics", {{"* 20", "Down"}, {"* 10", "Return"}}, {{"* 5", "Escape"}}}}},
        {"pause",
         kToPauseMenu,
         {{"controls", {{"* 20", "Down"}, {"* 10", "Down"}, {"* 10", "Return"}},
           {{"* 5", "Escape"}, {"* 20", "Up"}, {"* 10", "Return"}}},
          {"graphics", {{"* 20", "Return"}}, {{"* 5", "Escape"}}},
          {"display", {{"* 20", "Down"}, {"* 10", "Return"}}, {{"* 5", "Escape"}}},
          {"audio", {{"* 20", "Down"}, {"* 10", "Return"}}, {{"* 5", "Escape"}}}}},
    };
    auto frameName = [](const std::string &panel, const char *way, int i) {
        return panel + "_" + way + "_" + (i < 10 ? "0" : "") + std::to_string(i);
    };
    const char *const ways[] = {"full", "back"};
    for (const Owner &owner : owners) {
        SCOPED_TRACE(owner.name);
        std::error_code ec;
        fs::remove_all(path("home"), ec);
        writeFile("home/.local/share/TarqRemaster/config.ini",
                  "[Display]\nWindowMode=0\nWindowedX=854\nWindowedY=480\nFullscreenX=1280\nFullscreenY=720\n");
        /* Each panel: entered on its first row, then its second row highlighted and come to
         * rest (the frame then is the one to match), then a frame captured every frame while
         * the test presses Alt+Return at the first of each series. */
        std::string route = owner.reach;
        for (const Panel &panel : owner.panels) {
            route += keySteps(panel.into) + "* 45 capture " + panel.name + "_first\n" +
                     keySteps({{"* 5", "Down"}}) + "* 45 capture " + panel.name + "_before\n";
            for (const char *way : ways)
                for (int i = 0; i < kSeries; i++)
                    route += (i == 0 ? "* 2 capture " : "* 1 capture ") + frameName(panel.name, way, i) + "\n";
            route += keySteps(panel.out);
        }
        route += "* 10 quit\n";
        const std::string run = owner.name;
        writeFile(run + ".txt", route);
        const std::string captures = path("captures_" + run);
        fs::create_directories(captures);
        const pid_t pid = startFresh({{"DISPLAY", display},
                                      {"TARQ_RUN_SCRIPT", path(run + ".txt")},
                                      {"KIT_CAPTURE_DIR", captures},
                                      {"KIT_CAPTURE_FRAMES", "0"}});
        const Window window = WindowOfProcess(x, pid, kStartBound);
        ASSERT_NE(window, 0u) << logTail(12);
        /* The first series comes after the start-up (and the level's load). */
        int bound = 2 * kStartBound;
        for (const Panel &panel : owner.panels)
            for (const char *way : ways) {
                ASSERT_TRUE(logShows(pid, "capture " + frameName(panel.name, way, 0), 0, bound));
                tapKeys(window, "alt+Return");
                bound = kStepBound;
            }
        ASSERT_TRUE(stepsRun(pid, 1, int(std::count(route.begin(), route.end(), '\n'))));
        EXPECT_EQ(finish(pid, kKeyBound), 0) << logTail(12);

        for (const Panel &panel : owner.panels) {
            SCOPED_TRACE(panel.name);
            const std::string before = captures + "/" + panel.name + "_before.png";
            const PanelSight rest = SeePanel(before);
            ASSERT_EQ(std::to_string(rest.w) + "x" + std::to_string(rest.h), "854x480") << before;
            ASSERT_TRUE(rest.panel) << "no panel in " << before;
            ASSERT_GE(rest.barTop, 0.f) << "no highlighted row in " << before;
            /* The player's row is not the one the panel is entered on, where a panel entered
             * anew would put the highlight. */
            const PanelSight first = SeePanel(captures + "/" + panel.name + "_first.png");
            ASSERT_GE(first.barTop, 0.f) << "no highlighted row in " << panel.name << "_first.png";
            ASSERT_GT(rest.barTop, first.barBottom) << "Down did not move the highlight off the first row";
            std::vector<std::string> wrong;
            for (const char *way : ways) {
                const std::string from = std::string(way) == "full" ? "854x480" : "1280x720";
                int switched = -1;
                for (int i = 0; i < kSeries; i++) {
                    const std::string name = frameName(panel.name, way, i);
                    const PanelSight s = SeePanel(captures + "/" + name + ".png");
                    const std::string size = std::to_string(s.w) + "x" + std::to_string(s.h);
                    if (switched < 0 && s.w > 0 && size != from)
                        switched = i;
                    char bar[64];
                    snprintf(bar, sizeof bar, "%.3f-%.3f", s.barTop, s.barBottom);
                    if (s.w == 0)
                        wrong.push_back(name + ": not captured");
                    else if (!s.panel)
                        wrong.push_back(name + " (" + size + "): no panel");
                    else if (s.barTop < 0.f)
                        wrong.push_back(name + " (" + size + "): no highlighted row");
                    else if (fabsf(s.barTop - rest.barTop) > 0.012f || fabsf(s.barBottom - rest.barBottom) > 0.012f)
                        wrong.push_back(name + " (" + size + "): the highlight at " + bar);
                }
                EXPECT_GE(switched, 0) << "the window did not change within the frames after the press (" << way << ")";
                EXPECT_LE(switched, kSeries - kAfterSwitch) << "the window changed too late to see it settle (" << way << ")";
            }
            char at[64];
            snprintf(at, sizeof at, "%.3f-%.3f", rest.barTop, rest.barBottom);
            EXPECT_TRUE(wrong.empty()) << "frames of the " << panel.name << " panel that do not show it with its row "
                                       << "highlighted (at " << at << " of the height before the press):\n"
                                       << testing::PrintToString(wrong) << "\nin " << captures;
        }
    }
    XCloseDisplay(x);
}

/* Whether a captured frame shows a dialog over the option panel: the panel set aside (no
 * dark blue across the band under its top edge) and the dialog's dark blue across the
 * band under its own top edge, lower down. */
bool ShowsDialog(const std::string &file)
{
    int w = 0, h = 0;
    const std::vector<unsigned char> rgb = ReadFrame(file, &w, &h);
    if (rgb.empty())
        return false;
    int blue = 0, all = 0;
    for (int y = int(0.37f * h); y < int(0.40f * h); y++)
        for (int x = int(0.35f * w); x < int(0.65f * w); x++, all++) {
            const unsigned char *p = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
            blue += p[2] - p[0] > 40 && p[2] > 70 && p[2] < 130 && p[1] > 35 && p[1] < 95;
        }
    return blue * 10 > all * 8 && !SeePanel(file).panel;
}

/* The pause menu's audio panel over a level, its Reset to Defaults row lit, and Alt+Return
 * to fullscreen: the panel now lives in the documents loaded for the new window, and its
 * question works there as before. Return asks it, Escape puts it away, Return asks again
 * and Yes answers it; each time the question shows, and once answered the panel is back
 * with the row the player asked from still lit. */
TEST_F(ScreenRun, TheAudioPanelsQuestionIsAskedAndAnsweredAfterAltReturn)
{
    const char *display = ownDisplay();
    std::string skip;
    Display *x = OpenPlacementDisplay(display, &skip);
    if (!x)
        GTEST_SKIP() << skip;
    writeFile("home/.local/share/TarqRemaster/config.ini",
              "[Display]\nWindowMode=0\nWindowedX=854\nWindowedY=480\nFullscreenX=1280\nFullscreenY=720\n");
    /* The island, the first level, its pause menu; Options, Audio, down to Reset to
     * Defaults. */
    const std::string route = kToPauseMenu +
                              keySteps({{"* 20", "Down"}, {"* 10", "Return"}, {"* 20", "Down"}, {"* 10", "Down"},
                                        {"* 10", "Return"}, {"* 20", "Down"}, {"* 10", "Down"}, {"* 10", "Down"}}) +
                              "* 45 capture reset_row\n";
    const Window window = startCapturing(x, display, route, 5);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(framesOn(2));
    ASSERT_TRUE(altReturnTo(window, "1280x720"));
    ASSERT_TRUE(framesOn(6));
    const std::string switched = CapturedFrames(captures_).back();
    /* Each step: its keys, then the frame once the panel or the question has come to rest. */
    std::vector<std::pair<std::string, std::string>> steps = {
        {"Return", ""}, {"Escape", ""}, {"Return", ""}, {"Left Return", ""}};
    for (auto &step : steps) {
        tapKeys(window, step.first);
        ASSERT_TRUE(framesOn(10)) << logTail(12);
        step.second = CapturedFrames(captures_).back();
    }
    kill(pid_, SIGTERM);
    EXPECT_EQ(finish(pid_, kKeyBound), 0) << logTail(12);
    XCloseDisplay(x);

    const PanelSight before = SeePanel(captures_ + "/reset_row.png");
    ASSERT_TRUE(before.panel) << "no panel in reset_row.png";
    ASSERT_GE(before.barTop, 0.f) << "no lit row in reset_row.png";
    const PanelSight after = SeePanel(switched);
    ASSERT_EQ(std::to_string(after.w) + "x" + std::to_string(after.h), "1280x720") << switched;
    ASSERT_TRUE(after.panel) << "no panel in " << switched;
    const char *const what[] = {"asked", "put away", "asked again", "answered Yes"};
    for (size_t i = 0; i < steps.size(); i++) {
        SCOPED_TRACE(std::string(what[i]) + ": " + steps[i].second);
        const bool asked = i % 2 == 0;
        EXPECT_EQ(ShowsDialog(steps[i].second), asked) << (asked ? "the question does not show" : "the question stays");
        if (asked)
            continue;
        const PanelSight s = SeePanel(steps[i].second);
        EXPECT_TRUE(s.panel) << "the panel is not back";
        EXPECT_NEAR(s.barTop, before.barTop, 0.012f) << "the lit row is not the one the question was asked from";
        EXPECT_NEAR(s.barBottom, before.barBottom, 0.012f);
    }
}

/* The relative luminance of a pixel, as the accessibility guideline for text has it. */
double Luminance(const unsigned char *p)
{
    double c[3];
    for (int i = 0; i < 3; i++) {
        const double v = p[i] / 255.0;
        c[i] = v <= 0.03928 ? v / 12.92 : pow((v + 0.055) / 1.055, 2.4);
    }
    return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
}

double ContrastOf(double a, double b)
{
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

/* What a captured frame shows of a lit row lying across the rows top..bottom (fractions
 * of the height) of the panel's middle: its bar (the colour most of it shows), its letters
 * (the pixel farthest from the bar in luminance) and the panel beside it (the colour most
 * of the band above the row shows), as luminances. */
struct LitRow {
    double bar = -1.0, letters = -1.0, panel = -1.0;
};

LitRow SeeLitRow(const std::string &file, float top, float bottom)
{
    LitRow row;
    int w = 0, h = 0;
    const std::vector<unsigned char> rgb = ReadFrame(file, &w, &h);
    if (rgb.empty())
        return row;
    auto commonest = [&](int y0, int y1) {
        std::map<uint32_t, int> colours;
        uint32_t best = 0;
        for (int y = y0; y < y1; y++)
            for (int x = int(0.30f * w); x < int(0.70f * w); x++) {
                const unsigned char *p = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
                const uint32_t c = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
                if (++colours[c] > colours[best])
                    best = c;
            }
        const unsigned char p[3] = {uint8_t(best >> 16), uint8_t(best >> 8), uint8_t(best)};
        return Luminance(p);
    };
    /* A pixel row in from the bar's edges, where the bar ends in a blend. */
    const int y0 = int(top * h) + 1, y1 = int(bottom * h) - 1, height = y1 - y0;
    row.bar = commonest(y0, y1);
    row.panel = commonest(y0 - 2 * height, y0 - height);
    for (int y = y0; y < y1; y++)
        for (int x = int(0.30f * w); x < int(0.70f * w); x++) {
            const double l = Luminance(&rgb[(size_t(y) * size_t(w) + size_t(x)) * 3]);
            if (row.letters < 0.0 || fabs(l - row.bar) > fabs(row.letters - row.bar))
                row.letters = l;
        }
    return row;
}

/* The display panel in fullscreen with its refresh rate row lit (a row that takes keys
 * only in fullscreen), from the title and from the pause menu over a level, and Alt+Return
 * to a window of the screen's size: the row is disabled and stays lit, and in the frames
 * after it reads as both. Its letters stand out from its bar at 4.5 to 1 at least (the
 * accessibility guideline for text), and the bar from the panel at 3 to 1 at least, as the
 * lit row's did before the switch. */
TEST_F(ScreenRun, ARowThatAltReturnDisablesStaysReadableWhileLit)
{
    const char *display = ownDisplay();
    std::string skip;
    Display *x = OpenPlacementDisplay(display, &skip);
    if (!x)
        GTEST_SKIP() << skip;
    const double kReadable = 4.5, kBarStandsOut = 3.0;
    const std::pair<const char *, std::string> owners[] = {
        {"title", keySteps({{"GS_MAIN_MENU 60", "Down"}, {"* 10", "Down"}, {"* 10", "Return"}, {"* 20", "Down"},
                            {"* 10", "Down"}, {"* 10", "Return"}})},
        {"pause", kToPauseMenu + keySteps({{"* 20", "Down"}, {"* 10", "Return"}, {"* 20", "Down"}, {"* 10", "Return"}})},
    };
    for (const auto &[owner, reach] : owners) {
        SCOPED_TRACE(owner);
        std::error_code ec;
        fs::remove_all(path("home"), ec);
        writeFile("home/.local/share/TarqRemaster/config.ini",
                  "[Display]\nWindowMode=1\nFullscreenX=1280\nFullscreenY=720\nWindowedX=1280\nWindowedY=720\n");
        /* Down twice: Refresh Rate. */
        const Window window =
            startCapturing(x, display, reach + keySteps({{"* 20", "Down"}, {"* 10", "Down"}}) + "* 45 capture lit\n", 5);
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(framesOn(2));
        const size_t from = log().size();
        tapKeys(window, "alt+Return");
        ASSERT_TRUE(logShows(pid_, "Display settings changed outside the panel", from, kKeyBound));
        ASSERT_TRUE(framesOn(10));
        const std::string after = CapturedFrames(captures_).back();
        kill(pid_, SIGTERM);
        EXPECT_EQ(finish(pid_, kKeyBound), 0) << logTail(12);

        const PanelSight lit = SeePanel(captures_ + "/lit.png");
        ASSERT_EQ(std::to_string(lit.w) + "x" + std::to_string(lit.h), "1280x720");
        ASSERT_GE(lit.barTop, 0.f) << "no lit row in " << captures_ << "/lit.png";
        const LitRow before = SeeLitRow(captures_ + "/lit.png", lit.barTop, lit.barBottom);
        ASSERT_GE(ContrastOf(before.bar, before.panel), kBarStandsOut) << "no lit row before the switch";
        const LitRow now = SeeLitRow(after, lit.barTop, lit.barBottom);
        EXPECT_GE(ContrastOf(now.letters, now.bar), kReadable) << "the lit disabled row's letters in " << after;
        EXPECT_GE(ContrastOf(now.bar, now.panel), kBarStandsOut) << "the lit disabled row's bar in " << after;
    }
    XCloseDisplay(x);
}

/* The display panel's cursor as the player met it, from the title and from the pause menu
 * over a level, the frames read at 720 lines: Anti-Aliasing changed, Down to Mesh Quality
 * (the frame there kept), Down to Apply and Return, then, each round from the panel
 * entered anew:
 * - Alt+Return to fullscreen at 1280x720 while the question is open, and Escape;
 * - back to the window, the same again, and No;
 * - in fullscreen, Yes, and Revert on the keep question.
 * Each answer takes Apply and Cancel away (nothing is left to apply): from then on every
 * frame shows the panel with Mesh Quality lit, the row above Apply, and Down lights the
 * panel's first row, round the end of the rows shown. */
TEST_F(ScreenRun, TheDisplayPanelsAnswersThatTakeApplyAwayLeaveTheRowAboveItLit)
{
    const char *display = ownDisplay();
    std::string skip;
    Display *x = OpenPlacementDisplay(display, &skip);
    if (!x)
        GTEST_SKIP() << skip;
    /* Captured frames after an answer: every fifth frame, well past 3 s of the slowest. */
    const size_t kAfterAnswer = 24;
    const std::pair<const char *, std::string> owners[] = {
        {"title", keySteps({{"GS_MAIN_MENU 60", "Down"}, {"* 10", "Down"}, {"* 10", "Return"}, {"* 20", "Down"},
                            {"* 10", "Down"}, {"* 10", "Return"}})},
        {"pause", kToPauseMenu + keySteps({{"* 20", "Down"}, {"* 10", "Return"}, {"* 20", "Down"}, {"* 10", "Return"}})},
    };
    /* One game from the owner's menu; a round that fails leaves the rest to be played. */
    auto play = [&](const char *owner, const std::string &reach) {
        std::error_code ec;
        fs::remove_all(path("home"), ec);
        writeFile("home/.local/share/TarqRemaster/config.ini",
                  "[Display]\nWindowMode=0\nWindowedX=854\nWindowedY=480\nFullscreenX=1280\nFullscreenY=720\n");
        const Window window = startCapturing(x, display, reach + "* 45 capture first\n", 5);
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(framesOn(2));
        const PanelSight first = SeePanel(captures_ + "/first.png");
        ASSERT_TRUE(first.panel) << "no panel in " << captures_ << "/first.png";
        ASSERT_GE(first.barTop, 0.f) << "no lit row in " << captures_ << "/first.png";
        /* Each key, and the frames it brings come to rest: the newest frame then. */
        auto press = [&](const std::string &keys) {
            tapKeys(window, keys);
            return framesOn(4) ? CapturedFrames(captures_).back() : std::string();
        };
        const struct Round {
            const char *name;
            bool windowed;      /* the round is played in the window (else in fullscreen) */
            bool backToWindow;  /* Alt+Return first, from the fullscreen the last round left */
            const char *answer; /* the key that answers the question after Alt+Return; none: Yes, then Revert */
        } rounds[] = {{"Escape", true, false, "Escape"}, {"No", true, true, "Return"}, {"Revert", false, false, nullptr}};
        auto playRound = [&](const Round &round) {
            /* Each round from the panel entered anew, on its first row. */
            if (&round != &rounds[0]) {
                press("Escape");
                const std::string entered = press("Return");
                const PanelSight again = SeePanel(entered);
                ASSERT_NEAR(again.barTop, first.barTop, 0.012f) << "the panel is not entered on its first row in " << entered;
            }
            if (round.backToWindow) {
                ASSERT_TRUE(altReturnTo(window, "854x480"));
                ASSERT_TRUE(framesOn(4));
            }
            /* Anti-Aliasing: the third row in a window, the fifth in fullscreen. */
            press(round.windowed ? "Down Down" : "Down Down Down Down");
            press("Right");
            press("Down");
            const std::string onMesh = press("Down");
            const PanelSight mesh = SeePanel(onMesh);
            ASSERT_GT(mesh.barTop, first.barBottom) << "the cursor did not come down to Mesh Quality in " << onMesh;
            press("Down");
            const std::string asked = press("Return");
            ASSERT_TRUE(ShowsDialog(asked)) << "no question in " << asked;
            size_t from = log().size();
            if (round.answer) {
                ASSERT_TRUE(altReturnTo(window, "1280x720"));
                ASSERT_TRUE(framesOn(4));
                const std::string switched = CapturedFrames(captures_).back();
                EXPECT_TRUE(ShowsDialog(switched)) << "the question is gone after the switch in " << switched;
                from = log().size();
                tapKeys(window, round.answer);
                ASSERT_TRUE(logShows(pid_, "Display settings changed outside the panel", from, kKeyBound));
            } else {
                press("Left");
                tapKeys(window, "Return");
                ASSERT_TRUE(logShows(pid_, "Display settings: keep or revert within", from, kKeyBound));
                ASSERT_TRUE(framesOn(4));
                ASSERT_TRUE(ShowsDialog(CapturedFrames(captures_).back())) << "no keep question";
                tapKeys(window, "Return");
                ASSERT_TRUE(logShows(pid_, "Display settings reverted.", from, kKeyBound));
            }
            /* Every frame from the answer's rows on. A reload that takes Apply from under
             * the cursor lights the row above at once; Revert lights it as any answer
             * lights its row, coming in with the panel (0.15 s, a captured frame at most). */
            const size_t answered = CapturedFrames(captures_).size() + (round.answer ? 0 : 1);
            ASSERT_TRUE(framesOn(kAfterAnswer));
            const std::vector<std::string> frames = CapturedFrames(captures_);
            std::vector<std::string> wrong;
            for (size_t i = answered; i < frames.size(); i++) {
                const PanelSight s = SeePanel(frames[i]);
                char bar[64];
                snprintf(bar, sizeof bar, "%.3f-%.3f", s.barTop, s.barBottom);
                if (s.w != 1280 || s.h != 720)
                    wrong.push_back(frames[i] + ": " + std::to_string(s.w) + "x" + std::to_string(s.h));
                else if (!s.panel)
                    wrong.push_back(frames[i] + ": no panel");
                else if (s.barTop < 0.f)
                    wrong.push_back(frames[i] + ": no lit row");
                else if (fabsf(s.barTop - mesh.barTop) > 0.012f || fabsf(s.barBottom - mesh.barBottom) > 0.012f)
                    wrong.push_back(frames[i] + ": the lit row at " + bar);
            }
            EXPECT_TRUE(wrong.empty()) << "frames after the answer without Mesh Quality lit (" << onMesh << "):\n"
                                       << testing::PrintToString(wrong);
            const std::string down = press("Down");
            const PanelSight top = SeePanel(down);
            EXPECT_NEAR(top.barTop, first.barTop, 0.012f) << "Down did not light the first row in " << down;
            EXPECT_NEAR(top.barBottom, first.barBottom, 0.012f) << down;
            /* For a look at the frames: where each part of the round is. */
            printf("%s, %s: on Mesh Quality %s, asked %s, answered %s to %s, Down %s\n", owner, round.name,
                   fs::path(onMesh).filename().c_str(), fs::path(asked).filename().c_str(),
                   answered < frames.size() ? fs::path(frames[answered]).filename().c_str() : "-",
                   fs::path(frames.back()).filename().c_str(), fs::path(down).filename().c_str());
        };
        for (const Round &round : rounds) {
            SCOPED_TRACE(round.name);
            playRound(round);
        }
    };
    for (const auto &[owner, reach] : owners) {
        SCOPED_TRACE(owner);
        play(owner, reach);
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            EXPECT_EQ(finish(pid_, kKeyBound), 0) << logTail(12);
        }
        pid_ = 0;
        /* Each owner's frames kept apart (the next run's capture folder starts empty). */
        std::error_code ec;
        fs::rename(captures_, path(std::string("captures_") + owner), ec);
    }
    XCloseDisplay(x);
}

} // namespace
