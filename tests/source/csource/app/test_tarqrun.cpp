/* Runs the real game executable of the build's game folder headless: a temporary HOME,
 * offscreen video, dummy audio, no display, and TARQ_QUIT_AFTER_FRAMES for the quit.
 *
 * Every wait of these tests is on the game itself: the states and lines it logs, the
 * frames it presents and its exit. Each has a bound set from what it waits for, with
 * room for a loaded machine (the harness's bounds, or four times what a quiet machine
 * needs), so a game that gets nowhere fails at the wait that did not end, with its log;
 * the test's overall limit (TARQ_GAME_RUN_LIMIT) stays as a last resort. */
#include <fcntl.h>
#include <math.h>
#include <stddef.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "source/csource/app/save.h"
#include "source/csource/app/savemanager.h"
#include "tests/source/csource/app/golden_frame.h"
#include "tests/source/csource/app/tarqrun_harness.h"
#include "tests/source/csource/game_test_support.h"
#include "tests/support/test_support.h"
#include "vorlex/core/fw/vxfw.h"
#include "vorlex/core/fw/vxres.h"
#include "vorlex/core/pixelmap/vxpixelmap.h"
#include "vorlex/core/pixelmap/vxpmfile.h"

#include <X11/keysym.h>

namespace fs = std::filesystem;

namespace {

using namespace tarqrun;

/* The width and height a PNG file's header gives; false when it is not one. */
bool PngSize(const std::string &file, int *w, int *h)
{
    unsigned char b[24] = {};
    FILE *f = fopen(file.c_str(), "rb");
    if (!f)
        return false;
    size_t got = fread(b, 1, sizeof b, f);
    fclose(f);
    if (got != sizeof b || memcmp(b, "\x89PNG\r\n\x1a\n", 8) != 0)
        return false;
    *w = (b[16] << 24) | (b[17] << 16) | (b[18] << 8) | b[19];
    *h = (b[20] << 24) | (b[21] << 16) | (b[22] << 8) | b[23];
    return true;
}

/* Whether a captured frame has been written whole: it ends with the PNG's end chunk. */
bool CaptureComplete(const std::string &file)
{
    static const unsigned char kEnd[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    FILE *f = fopen(file.c_str(), "rb");
    if (!f)
        return false;
    unsigned char tail[12] = {};
    const bool whole = fseek(f, -12, SEEK_END) == 0 && fread(tail, 1, sizeof tail, f) == sizeof tail &&
                       memcmp(tail, kEnd, sizeof tail) == 0;
    fclose(f);
    return whole;
}

/* The frame number of a capture "frame_NNNNN.png"; 0 for any other name. */
int CaptureNumber(const std::string &file)
{
    const size_t at = file.rfind("frame_");
    return at == std::string::npos ? 0 : atoi(file.c_str() + at + 6);
}

/* One search through the captures of a folder as the game writes them: each whole
 * capture is looked at once, in frame order. */
struct CaptureSearch {
    std::string folder;
    std::function<bool(const std::string &)> shows;
    std::set<std::string> judged;
    int newest = 0; /* the newest whole capture looked at */
    /* The first capture numbered above `after`, not looked at before, that shows what is
     * searched for; 0 when none has come yet. */
    int next(int after)
    {
        std::vector<std::pair<int, std::string>> fresh;
        std::error_code ec;
        for (const fs::directory_entry &e : fs::directory_iterator(folder, ec)) {
            const std::string file = e.path().string();
            const int number = CaptureNumber(file);
            if (number > after && !judged.count(file))
                fresh.push_back({number, file});
        }
        std::sort(fresh.begin(), fresh.end());
        for (const auto &[number, file] : fresh) {
            if (!CaptureComplete(file))
                break; /* still being written: looked at on a later poll */
            judged.insert(file);
            newest = std::max(newest, number);
            if (shows(file))
                return number;
        }
        return 0;
    }
};

/* Waits while the game runs for a whole capture in folder, numbered above `after`, that
 * shows what `shows` looks for, at most `bound` seconds; its frame number, 0 when none
 * came. */
int AwaitCapture(const std::string &folder, int after, const std::function<bool(const std::string &)> &shows,
                 int bound = kStepBound)
{
    CaptureSearch search{folder, shows, {}, 0};
    int found = 0;
    Await([&] { return (found = search.next(after)) != 0; }, bound);
    return found;
}

/* Whether a capture of w x h comes into the folder while the game runs, within the room
 * for what a quiet machine needs (`seconds`). */
bool WaitForCapture(const std::string &folder, int w, int h, int seconds)
{
    return Await([&] {
        std::error_code ec;
        for (const fs::directory_entry &e : fs::directory_iterator(folder, ec)) {
            int fw = 0, fh = 0;
            if (PngSize(e.path().string(), &fw, &fh) && fw == w && fh == h)
                return true;
        }
        return false;
    }, RoomFor(seconds));
}

/* One key event of a sequence sent to a window. */
struct KeyEvent {
    KeySym sym;
    unsigned int state;
    int type;
};

/* Sends the window one key event of the given time. */
void SendKey(Display *x, Window window, const KeyEvent &k, Time at)
{
    XKeyEvent e{};
    e.type = k.type;
    e.display = x;
    e.window = window;
    e.root = DefaultRootWindow(x);
    e.time = at;
    e.same_screen = True;
    e.keycode = XKeysymToKeycode(x, k.sym);
    e.state = k.state;
    XSendEvent(x, window, True, k.type == KeyPress ? KeyPressMask : KeyReleaseMask, reinterpret_cast<XEvent *>(&e));
}

/* The time of the next key event sent: each has a time of its own, as a keyboard's events
 * do. A release and a press of the same key queued at the same time read as the
 * keyboard's auto-repeat, and the release would be lost. */
Time NextKeyTime()
{
    static Time last = 0;
    const Time now = (Time)std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now().time_since_epoch())
                         .count();
    last = std::max(now, last + 10);
    return last;
}

/* Sends the window the key events in order, as the keyboard would. */
void SendKeys(Display *x, Window window, const std::vector<KeyEvent> &keys)
{
    for (const KeyEvent &k : keys) {
        SendKey(x, window, k, NextKeyTime());
        XSync(x, False);
        usleep(50 * 1000);
    }
}

/* Sends the window the key events in order at once, for a game that is not reading them
 * yet. */
void QueueKeys(Display *x, Window window, const std::vector<KeyEvent> &keys)
{
    for (const KeyEvent &k : keys)
        SendKey(x, window, k, NextKeyTime());
    XSync(x, False);
}

/* Sends the window a press and release of Alt+Return. */
void PressAltReturn(Display *x, Window window)
{
    SendKeys(x, window, {{XK_Alt_L, 0, KeyPress}, {XK_Return, Mod1Mask, KeyPress},
                         {XK_Return, Mod1Mask, KeyRelease}, {XK_Alt_L, Mod1Mask, KeyRelease}});
}

/* The game runs of this file: the harness's fixture, and the first level played by a
 * script on a window. */
class TarqRun : public GameRun {
protected:
    /* The first level on the window of `display`, driven by the script "flow.txt", for at
     * most `frames` frames, one tick per frame however slow the machine (so a run's
     * frames cover the same ground); every second frame, enough to see each step at half
     * the cost, is captured into `captures`. The game's exit code, or -1 when it hung. */
    int playFirstLevelScripted(const char *display, const std::string &captures, int frames)
    {
        fs::create_directories(captures);
        workDir_ = game_;
        std::string listed = "1";
        for (int frame = 3; frame <= frames; frame += 2)
            listed += "," + std::to_string(frame);
        pid_t pid = start(game_, {"-map", "MP010_00.MAP"}, frames,
                          {{"DISPLAY", display}, {"TARQ_RUN_SCRIPT", path("flow.txt")}, {"KIT_CAPTURE_DIR", captures},
                           {"KIT_CAPTURE_FRAMES", listed}, {"TARQ_FIXED_FRAME_TIME", "0.0333333"}});
        return pid > 0 ? finish(pid, RoomFor(240)) : -1;
    }
};

TEST_F(TarqRun, StartsRunsTheStartUpStatesAndQuits)
{
    writeFile("home/.local/share/TarqRemaster/config.ini", "[Display]\nLogLevel=5\n");
    /* The intro cut-scene plays its frames at 30 a second before the main menu. */
    ASSERT_EQ(run(game_, {}, 240), 0) << log();
    std::string text = log();
    /* The start-up preload's pipeline builds wait until the first picture is on screen. */
    const size_t presented = text.find("First frame presented"), preload = text.find("Preload of level 0 started.");
    ASSERT_NE(presented, std::string::npos);
    ASSERT_NE(preload, std::string::npos);
    EXPECT_GT(preload, presented) << text;
    expectInOrder(text, {"INFO: Starting the game...\n", "INFO: PLATFORM_PATH_GAMEDIR:          " + game_ + "/\n",
                         "INFO: PLATFORM_PATH_DB:               " + game_ + "/tarq.db\n",
                         "INFO: PLATFORM_PATH_SAVE:             " + path("home/.local/share/TarqRemaster/SaveData/game.sav") + "\n"});
    expectInOrder(text, {"Game state GS_MIN -> GS_FMV", "UI: SwitchScreen 1\n", "Game state GS_FMV -> GS_LOADING",
                         "UI: SwitchScreen 11\n", "Game state GS_LOADING -> GS_INTRO", "UI: SwitchScreen 0\n",
                         "UI: SwitchScreen 7\n", "INFO: Cut-scene 0 \"intro\" started",
                         "INFO: Cut-scene 0 \"intro\" ended", "Game state GS_INTRO -> GS_LOADING", "UI: SwitchScreen 11\n",
                         "Game state GS_LOADING -> GS_MAIN_MENU", "UI: SwitchScreen 0\n", "UI: SwitchScreen 3\n"});
    EXPECT_TRUE(fs::exists(path("home/.local/share/TarqRemaster/config.ini")));
    EXPECT_FALSE(fs::exists(path(".sentry-cache"))) << "reports were opted out";
}

TEST_F(TarqRun, NamedMapGoesToPlayAndOutsideNamesAreRefused)
{
    ASSERT_EQ(run(game_, {"-map", "MP010_00"}, 30), 0);
    expectInOrder(log(), {"Game state GS_MIN -> GS_LOADING", "Game state GS_LOADING -> GS_GAME", "UI: SwitchScreen 5\n"});

    ASSERT_EQ(run(game_, {"-map", "../../etc/passwd"}, 30), 0);
    std::string text = log();
    EXPECT_NE(text.find("ERROR: Refusing the map name \"../../etc/passwd\""), std::string::npos) << text;
    EXPECT_NE(text.find("Game state GS_MIN -> GS_FMV"), std::string::npos);
}

TEST_F(TarqRun, AMissingIndexEndsStartUpWithItsMessage)
{
    /* A copy of the game folder without the index of the second archive. */
    std::string copy = path("game");
    fs::create_directories(copy);
    fs::copy(game_ + "/tarq", copy + "/tarq");
    fs::copy(game_ + "/gdata", copy + "/gdata", fs::copy_options::recursive);
    fs::remove(copy + "/gdata/material/ice.idx");
    EXPECT_EQ(run(copy, {}), 1);
    expectInOrder(log(), {"ERROR: Unable to open index: " + copy + "/gdata/material/ice.idx\n",
                          "ERROR: Error opening " + copy + "/gdata/material/ice WAD.\n",
                          "ERROR: Error initialising platform.\n"});

    /* A damaged index line pointing past the data file: that entry is refused alone,
     * and the game starts. */
    fs::copy(game_ + "/gdata/material/ice.idx", copy + "/gdata/material/ice.idx");
    fs::copy(game_ + "/tarq.db", copy + "/tarq.db");
    std::string maps = readFile("game/gdata/maps.idx");
    writeFile("game/gdata/maps.idx", "about.txt,0,99999999,99999999,u\n" + maps);
    EXPECT_EQ(run(copy, {}), 0) << log();
    expectInOrder(log(), {"ERROR: Index entry about.txt lies outside " + copy + "/gdata/maps.wad; it is refused.\n",
                          "Game state GS_MIN -> GS_FMV"});
}

/* A start that fails ends with its error and exit code 1, every time, however many start
 * at once: the database missing or a FIFO (which nothing may wait on), an archive's index
 * missing (the platform fails), SDL's start failing (an audio driver that does not
 * exist), or no Vulkan driver (the renderer fails, after the window). The error is in the
 * log and, as no box can be shown without a display, on standard error ("title: text").
 * The driver warm-up, begun before these failures, must not be left running into the
 * exit, which tears the driver down under its thread: a start then hangs for good or
 * aborts, about one in five with six at once (under the sanitizers, half report a use
 * after free), and the kit says on standard error that it was not ended. What the start
 * had started is stopped as at a quit, in the quit's order, each part saying so in the
 * log (crash reporting is on, and the log at its most detailed level): the film player's
 * worker, the renderer (where it began), the platform layer, crash reporting last, before
 * SDL goes. Six start side by side, twice per failure; each has the room of a failed
 * start-up as a hang guard. */
TEST_F(TarqRun, FailedStartsSideBySideAllEndWithTheirErrorAndCodeOne)
{
    struct Failure {
        const char *name;
        std::function<void(const std::string &game)> damage;
        std::vector<std::pair<std::string, std::string>> env;
        const char *title, *error;
        std::vector<std::string> stopped; /* the shutdown's lines, in order */
    };
    const std::string noDriver = path("no-such-icd.json");
    const std::string film = "The film player is stopped", renderer = "The renderer is shut down",
                      platform = "The platform layer is shut down", crashes = "crashkit: closed";
    const std::vector<Failure> failures = {
        {"no-database", [](const std::string &game) { fs::remove(game + "/tarq.db"); }, {}, "ERROR",
         "Error loading game database.", {film, platform, crashes}},
        {"fifo-database",
         [](const std::string &game) {
             fs::remove(game + "/tarq.db");
             ASSERT_EQ(mkfifo((game + "/tarq.db").c_str(), 0600), 0);
         },
         {}, "ERROR", "Error loading game database.", {film, platform, crashes}},
        {"no-index", [](const std::string &game) { fs::remove(game + "/gdata/maps.idx"); }, {}, "ERROR",
         "Error initialising platform.", {crashes}},
        {"no-sdl", [](const std::string &) {}, {{"SDL_AUDIODRIVER", "no-such-driver"}}, "Message from Tarq! Mirewood",
         "The game could not start its video, sound and controller support.", {film, platform, crashes}},
        {"no-vulkan", [](const std::string &) {}, {{"VK_ICD_FILENAMES", noDriver}, {"VK_DRIVER_FILES", noDriver}},
         "ERROR", "Error initialising the renderer: no usable Vulkan device.", {renderer, film, platform, crashes}},
    };
    constexpr int kSideBySide = 6, kRounds = 2;
    reportCrashes_ = true;
    for (const Failure &f : failures) {
        const std::string game = copyGame(f.name);
        f.damage(game);
        for (int round = 0; round < kRounds; round++) {
            std::vector<std::pair<pid_t, std::string>> runs;
            for (int i = 0; i < kSideBySide; i++) {
                runPlace_ = std::string(f.name) + "-" + std::to_string(round) + "-" + std::to_string(i) + "/";
                writeFile(runPlace_ + "home/.local/share/TarqRemaster/config.ini", "[Display]\nLogLevel=5\n");
                runs.push_back({start(game, {}, 30, f.env), runPlace_});
            }
            runPlace_.clear();
            for (const auto &[pid, place] : runs) {
                const int code = finish(pid, RoomFor(15));
                const std::string said = readFile(place + "tarq.err");
                const std::string logged = readFile(place + "home/.local/share/TarqRemaster/output.log");
                EXPECT_EQ(code, 1) << f.name << " " << place << " (-1: still running at the bound; 134: aborted)\n"
                                   << said << logged;
                EXPECT_NE(logged.find(std::string("ERROR: ") + f.error + "\n"), std::string::npos)
                    << f.name << " " << place << "\n" << logged;
                EXPECT_NE(said.find(std::string(f.title) + ": " + f.error + "\n"), std::string::npos)
                    << f.name << " " << place << ": standard error\n" << said;
                {
                    SCOPED_TRACE(std::string(f.name) + " " + place);
                    expectInOrder(logged, f.stopped);
                }
                /* Under the sanitizers the driver's use of its torn-down state is a report
                 * that leaves the exit code as it was. */
                for (const char *fault : {"warm-up was not ended", "Sanitizer"})
                    EXPECT_EQ(said.find(fault), std::string::npos) << f.name << " " << place << "\n" << said;
            }
        }
    }
}

/* The lines of level ERROR or WARNING in the log that a first run of the sample game,
 * offline, does not explain. */
std::vector<std::string> UnexplainedProblems(const std::string &log)
{
    static const char *const explained[] = {
        "SaveManager::ReadBlob: Failed to open file.",  /* no save file yet */
        "Error loading save file.",
        "Save file not found.",
        "GOGAuthListener::OnAuthFailure Failed with 1.", /* the store is offline */
        "Error initializing AchievementManager.",
        "Error getting native window handle",            /* offscreen video */
        "kit: 2 samples requested",                      /* the software device */
    };
    std::vector<std::string> out;
    size_t at = 0;
    while (at < log.size()) {
        size_t end = log.find('\n', at);
        std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? log.size() : end + 1;
        if (line.rfind("ERROR:", 0) != 0 && line.rfind("WARNING:", 0) != 0)
            continue;
        bool known = false;
        for (const char *e : explained)
            known = known || line.find(e) != std::string::npos;
        if (!known)
            out.push_back(line);
    }
    return out;
}

/* The whole flow of the sample game, driven by a scripted run (TARQ_RUN_SCRIPT) from the
 * game folder as scripts/play runs it: the start-up states; the main menu's idle
 * time-out starts a recorded demo, which replays and fades back to the main menu by
 * itself; a new game enters the island, whose screen starts its level (world 10); the
 * debug panel's warp takes it to the level's second map, where the hero, dropped onto the
 * door tile, goes through the door back to the first map at the linked door; a level end
 * returns to the island and writes the save slot. The log has no problem a first
 * offline run does not explain: every file the flow reads is in the sample game. */
TEST_F(TarqRun, AScriptedRunGoesThroughTheDemoTheIslandALevelItsDoorAndItsEnd)
{
    writeFile("home/.local/share/TarqRemaster/config.ini", "[Display]\nLogLevel=5\n");
    writeFile("flow.txt", "# the main menu's idle time-out\n"
                          "GS_MAIN_MENU 10 state GS_DEMO\n"
                          "# a new game, after the demo came back by itself\n"
                          "GS_MAIN_MENU 10 state GS_ISLAND\n"
                          "# the island screen starts its level\n"
                          "GS_ISLAND 10 state GS_GAME\n"
                          "GS_GAME 30 warp 10 1\n"
                          "GS_GAME 30 drop 4 4 1.5\n"
                          "GS_GAME 30 levelend 3\n"
                          "GS_ISLAND 10 quit\n");
    workDir_ = game_;
    pid_t pid = start(game_, {}, 20000, {{"TARQ_RUN_SCRIPT", path("flow.txt")}});
    ASSERT_EQ(finish(pid, RoomFor(120)), 0) << log();
    std::string text = log();
    expectInOrder(text, {"Script: " + path("flow.txt") + ", 7 steps.",
                         "Game state GS_MIN -> GS_FMV", "Game state GS_FMV -> GS_LOADING",
                         "Game state GS_LOADING -> GS_INTRO", "UI: SwitchScreen 7\n", "Game state GS_INTRO -> GS_LOADING",
                         "Game state GS_LOADING -> GS_MAIN_MENU", "UI: SwitchScreen 3\n",
                         /* the demo, and back */
                         "Script: step 1: GS_MAIN_MENU 10 state GS_DEMO", "Game state GS_MAIN_MENU -> GS_LOADING",
                         "Game state GS_LOADING -> GS_DEMO", "$Finding First Door", "UI: SwitchScreen 2\n",
                         "Game state GS_DEMO -> GS_LOADING", "Game state GS_LOADING -> GS_MAIN_MENU",
                         /* the island and its level */
                         "Script: step 2: GS_MAIN_MENU 10 state GS_ISLAND", "Game state GS_LOADING -> GS_ISLAND",
                         "UI: SwitchScreen 8\n", "Script: step 3: GS_ISLAND 10 state GS_GAME",
                         "Game state GS_LOADING -> GS_GAME", "Tarq => STRATS\\HERO.BIN", "UI: SwitchScreen 5\n",
                         "Script: step 4: GS_GAME 30 warp 10 1 (the hero at 9.50 0.00 8.00, facing 1024, tick ",
                         "Game state GS_GAME -> GS_GAME",
                         /* the door of the second map back to the first, at the linked door */
                         "Script: step 5: GS_GAME 30 drop 4 4 1.5", "Game state GS_GAME -> GS_GAME",
                         "$Finding Linked Door", "Script: step 6: GS_GAME 30 levelend 3 (the hero at 11.00",
                         /* the level end: the island, with the slot saved */
                         "Game state GS_GAME -> GS_LOADING", "Game state GS_LOADING -> GS_ISLAND",
                         "Script: step 7: GS_ISLAND 10 quit"});
    EXPECT_EQ(text.find("is missing"), std::string::npos) << text;
    EXPECT_EQ(UnexplainedProblems(text), std::vector<std::string>{}) << text;
    /* The UI library writes its complaints to the terminal: every screen and model the
     * flow builds is made without one. */
    const std::string terminal = readFile("tarq.err");
    EXPECT_EQ(terminal.find("[rml] Error"), std::string::npos) << terminal;
    EXPECT_EQ(terminal.find("[rml] Warning"), std::string::npos) << terminal;

    /* Slot 0 describes the finished level: "1:1", world 1's first level. */
    std::string save = readFile("home/.local/share/TarqRemaster/SaveData/game.sav");
    ASSERT_EQ(save.size(), 910u);
    EXPECT_EQ(save.substr(16, 4), "1:1 ") << save.substr(16, 68);
}

/* "-map" with a sample map (the first level's and the second's): loading, then play on
 * that map with its strats, the hero at its start door; no intro, no menu, and every
 * file the level reads is in the sample game. */
TEST_F(TarqRun, NamedSampleMapIsPlayedWithItsHeroAtTheStartDoor)
{
    const struct {
        const char *map;
        const char *hero;
    } maps[] = {
        {"MP010_00.MAP", "(the hero at 9.50 0.00 8.00, facing 1024, tick "},
        {"MP011_00.MAP", "(the hero at 13.50 0.00 6.00, facing 1024, tick "},
    };
    for (const auto &m : maps) {
        SCOPED_TRACE(m.map);
        fs::remove(path("home/.local/share/TarqRemaster/output.log")); /* each run's own log */
        writeFile("home/.local/share/TarqRemaster/config.ini", "[Display]\nLogLevel=5\n");
        writeFile("flow.txt", "GS_GAME 30 quit\n");
        workDir_ = game_;
        pid_t pid = start(game_, {"-map", m.map}, 20000, {{"TARQ_RUN_SCRIPT", path("flow.txt")}});
        ASSERT_EQ(finish(pid, RoomFor(60)), 0) << log();
        std::string text = log();
        expectInOrder(text, {"Game state GS_MIN -> GS_LOADING", "Game state GS_LOADING -> GS_GAME",
                             "$Finding First Door", "Tarq => STRATS\\HERO.BIN", "UI: SwitchScreen 5\n",
                             std::string("Script: step 1: GS_GAME 30 quit ") + m.hero});
        EXPECT_EQ(text.find("GS_INTRO"), std::string::npos);
        EXPECT_EQ(text.find("GS_MAIN_MENU"), std::string::npos);
        EXPECT_EQ(text.find("is missing"), std::string::npos) << text;
        EXPECT_EQ(UnexplainedProblems(text), std::vector<std::string>{}) << text;
    }
}

/* Files that are not what they should be end in a normal run or a clear start-up
 * error within seconds: nothing blocks on a FIFO, no read loop spins on a folder, and
 * a log file that cannot be written never stops the game. */
TEST_F(TarqRun, OddFilesInThePreferenceAndGameFoldersNeitherHangNorCrash)
{
    /* config.ini a folder: refused, kept aside, and a new file written. */
    fs::create_directories(pref("config.ini/inner"));
    EXPECT_EQ(run(game_, {}, 30, 60), 0) << log();
    EXPECT_TRUE(fs::is_regular_file(pref("config.ini")));
    EXPECT_TRUE(fs::is_directory(pref("config.ini.bad/inner")));

    /* game.sav a FIFO: not opened (it would wait for a writer), kept aside. */
    fs::create_directories(pref("SaveData"));
    fs::remove(pref("SaveData/game.sav"));
    ASSERT_EQ(mkfifo(pref("SaveData/game.sav").c_str(), 0600), 0);
    EXPECT_EQ(run(game_, {}, 30, 60), 0) << log();
    EXPECT_TRUE(fs::is_fifo(pref("SaveData/game.sav.bad")));
    EXPECT_TRUE(fs::is_regular_file(pref("SaveData/game.sav")));

    /* output.log a folder: the log goes to standard error and the game goes on. */
    fs::remove(pref("output.log"));
    fs::create_directories(pref("output.log/inner"));
    EXPECT_EQ(run(game_, {}, 30, 60), 0);
    fs::remove_all(pref("output.log"));

    /* The preference path a file: there is no preference folder, so start-up ends with
     * its error, and standard error says why and what failed, once. The log goes there
     * too, never to a file in the working folder, which the next start there would empty. */
    fs::remove_all(path("home/.local/share"));
    writeFile("home/.local/share", "not a folder");
    EXPECT_EQ(run(game_, {}, 30, 60), 1);
    const std::string said = readFile("tarq.err");
    expectInOrder(said, {"ERROR: No preference folder (Couldn't create directory '" + path("home/.local/share"),
                         "): the log goes to standard error, and nothing can be kept.\n",
                         "INFO: Starting the game...\n", "ERROR: Error initialising platform.\n"});
    EXPECT_EQ(said.find("Error initialising platform."), said.rfind("Error initialising platform.")) << said;
    EXPECT_FALSE(fs::exists(path("output.log")));
    fs::remove(path("home/.local/share"));

    /* A folder in place of a WAD index: refused before it is read, a clear start-up
     * error. */
    std::string copy = copyGame();
    fs::remove(copy + "/gdata/maps.idx");
    fs::create_directories(copy + "/gdata/maps.idx/inner");
    EXPECT_EQ(run(copy, {}, 30, 60), 1);
    expectInOrder(log(), {"ERROR: Unable to open index: " + copy + "/gdata/maps.idx\n",
                          "ERROR: Error initialising platform.\n"});
}

/* A quit at any point of a preload ends the game cleanly. The preload thread builds its
 * paths from the platform layer's strings and loads through the GPU kit's file system,
 * so it must stop before they go; under the sanitizers a path built from a freed string
 * is a report on standard error (two runs in twenty of a start quit during the logo
 * films had one). The quit comes at a spread of frames: of the start-up preload, which
 * runs over the logo films (the renderer's level set-up first) or over a named map's
 * loading, and of a level's own preload, entered from the island. The runs go four side
 * by side, so their timing varies too. A quit must come during each kind of preload. */
TEST_F(TarqRun, AQuitAtAnyPointOfAPreloadEndsCleanly)
{
    struct Quit {
        std::string name;
        std::vector<std::string> args;
        int frames;         /* TARQ_QUIT_AFTER_FRAMES */
        std::string script; /* a scripted quit at frame N of a loading, before those frames */
    };
    /* A loading shorter than its quit's frame ends the run some frames into the level. */
    constexpr int kAfterTheLoad = 150;
    std::vector<Quit> quits;
    for (int frames : {2, 6, 15, 40})
        quits.push_back({"films-" + std::to_string(frames), {}, frames, ""});
    for (int frames : {1, 4, 12})
        quits.push_back({"startup-" + std::to_string(frames), {"-map", "MP010_00"}, kAfterTheLoad,
                         "GS_LOADING " + std::to_string(frames) + " quit\n"});
    for (int frames : {1, 3, 8, 20, 45})
        quits.push_back({"level-" + std::to_string(frames), {"-map", "MP010_00"}, kAfterTheLoad,
                         "GS_GAME 1 state GS_ISLAND\nGS_ISLAND 1 state GS_GAME\nGS_LOADING " + std::to_string(frames) +
                             " quit\n"});
    constexpr size_t kSideBySide = 4;
    std::set<std::string> stopped; /* the preloads a quit cut short */
    for (size_t first = 0; first < quits.size(); first += kSideBySide) {
        std::vector<std::pair<pid_t, const Quit *>> runs;
        for (size_t i = first; i < std::min(first + kSideBySide, quits.size()); i++) {
            const Quit &q = quits[i];
            runPlace_ = q.name + "/";
            writeFile(runPlace_ + "home/.local/share/TarqRemaster/config.ini", "[Display]\nLogLevel=5\n");
            std::vector<std::pair<std::string, std::string>> env;
            if (!q.script.empty()) {
                writeFile(runPlace_ + "quit.txt", q.script);
                env.push_back({"TARQ_RUN_SCRIPT", path(runPlace_ + "quit.txt")});
            }
            runs.push_back({start(game_, q.args, q.frames, env), &q});
        }
        runPlace_.clear();
        for (const auto &[pid, q] : runs) {
            const int code = finish(pid, RoomFor(90));
            const std::string said = readFile(q->name + "/tarq.err");
            const std::string logged = readFile(q->name + "/home/.local/share/TarqRemaster/output.log");
            EXPECT_EQ(code, 0) << q->name << " (-1: still running at the bound)\n" << logged;
            EXPECT_NE(logged.find("INFO: Shutting down after "), std::string::npos) << q->name << "\n" << logged;
            for (const char *fault : {"Sanitizer", "runtime error", "warm-up was not ended"})
                EXPECT_EQ(said.find(fault), std::string::npos) << q->name << "\n" << said;
            /* Every preload begun has ended, cut short or whole, before the platform layer
             * goes: the order that the sanitizers catch only when a path is built in the
             * moment of the free. */
            const size_t platformGone = logged.find("The platform layer is shut down");
            EXPECT_NE(platformGone, std::string::npos) << q->name << "\n" << logged;
            EXPECT_LT(logged.find("The renderer is shut down"), platformGone)
                << q->name << ": the renderer, with its preload and loader threads, goes first\n" << logged;
            const std::string started = "Preload of level ";
            for (size_t at = logged.find(started); at != std::string::npos; at = logged.find(started, at + 1)) {
                const size_t number = at + started.size(), blank = logged.find(' ', number);
                const std::string level = logged.substr(number, blank - number);
                if (logged.compare(blank, 9, " started.") != 0)
                    continue;
                const size_t took = logged.find(started + level + " took ", at),
                             cut = logged.find(started + level + " stopped before its end", at);
                EXPECT_LT(std::min(took, cut), platformGone)
                    << q->name << ": the preload of level " << level << " was still running\n" << logged;
            }
            for (const char *level : {"0", "10"})
                if (logged.find(std::string("Preload of level ") + level + " stopped before its end") != std::string::npos)
                    stopped.insert(level);
        }
    }
    EXPECT_EQ(stopped, (std::set<std::string>{"0", "10"}))
        << "a quit came during the start-up preload (0) and a level's own (10): else the test tried too little";
}

/* A quit stops the game's parts in an order in which nothing outlives what it reads, and
 * each says so in the log: the film player with its decoding worker; the renderer with
 * its preload thread and the GPU kit's loader thread, which build paths from the platform
 * layer's strings and log through the library; the platform layer; crash reporting, whose
 * sender logs through SDL's log, before SDL goes (SDL_Quit sets the log's levels back, so
 * a line logged after it at the debug level is lost). The quit comes during the logo
 * films, with the start-up preload under way. */
TEST_F(TarqRun, AQuitStopsEachPartBeforeWhatItReads)
{
    writeFile("home/.local/share/TarqRemaster/config.ini", "[Display]\nLogLevel=5\n");
    reportCrashes_ = true;
    ASSERT_EQ(run(game_, {}, 4, 30), 0) << readFile("tarq.err") << log();
    const std::string text = log();
    expectInOrder(text, {"crashkit: reports go to ", "Game state GS_MIN -> GS_FMV", "INFO: Shutting down after ",
                         "The film player is stopped", "The renderer is shut down",
                         "The platform layer is shut down", "crashkit: closed"});
}

/* A quit while a level loads stops the preload first, before anything else of the
 * shutdown: the quit waits for the asset in hand, not for the level, and nothing the
 * shutdown takes down is read by that thread any more. The level's own preload (level 10,
 * entered from the island) is held in its load by the script until its thread is told to
 * stop, and the quit comes during its loading screen: the preload's line that it stopped
 * comes straight after the shutdown's first line, before the frame times it logs next.
 * Left to the renderer's shutdown, the stop would come only after the settings, the menus,
 * the sound and the films had gone. */
TEST_F(TarqRun, AQuitWhileALevelLoadsStopsItsPreloadBeforeTheRestOfTheShutdown)
{
    writeFile("home/.local/share/TarqRemaster/config.ini", "[Display]\nLogLevel=5\n");
    writeFile("quit.txt", "GS_GAME 1 state GS_ISLAND\nGS_ISLAND 1 holdpreload\n* 1 state GS_GAME\nGS_LOADING 1 quit\n");
    const pid_t pid = start(game_, {"-map", "MP010_00"}, 100000, {{"TARQ_RUN_SCRIPT", path("quit.txt")}});
    ASSERT_EQ(finish(pid, RoomFor(30)), 0) << readFile("tarq.err") << logTail(20);
    const std::string text = log();
    expectInOrder(text, {"Preload of level 10 started.", "Preload of level 10 held before its first asset"});
    expectInOrder(text, {"Preload of level 10 started.", "Script: step 4: GS_LOADING 1 quit",
                         "INFO: Shutting down after ", "Preload of level 10 stopped before its end",
                         "Frame CPU parts over", "The film player is stopped", "The renderer is shut down"});
}

/* The game folder damaged as a release game was, every file the game reads whole or
 * parses at start-up or a level start: preload.json and a level's volume_info.json of
 * 200,000 nested brackets, and 64 GB sparse UI files (the licence text, the credits page,
 * a document, the shared style sheet and a font descriptor). Each is refused with its
 * line and the game reaches the title screen, and plays the level, as before. */
TEST_F(TarqRun, OversizedAndDeeplyNestedFilesAreRefusedAndTheGameGoesOn)
{
    /* The game folder as hard links: a damaged file is a new file in the copy. */
    const std::string copy = path("game");
    fs::copy(game_, copy, fs::copy_options::recursive | fs::copy_options::create_hard_links);
    auto replace = [&](const std::string &name, const std::string &bytes, long long size) {
        const std::string file = copy + "/" + name;
        ASSERT_TRUE(fs::remove(file)) << file;
        writeFile("game/" + name, bytes);
        if (size > 0) {
            ASSERT_EQ(truncate(file.c_str(), size), 0) << file;
        }
    };
    const std::string deep(200000, '[');
    replace("remaster/preload.json", deep, 0);
    replace("remaster/lighting/mp010_00/volume_info.json", deep, 0);
    const char *const huge[] = {"frontend/licenses.txt", "frontend/credits-html.html", "intro.rml", "tarq.rcss",
                                "fonts/lithos/lithospro_black_48.fnt"};
    for (const char *name : huge)
        replace(std::string("remaster/ui/") + name, "", 64ll << 30);

    ASSERT_EQ(run(copy, {}, 240), 0) << readFile("tarq.err") << log();
    std::string text = log();
    expectInOrder(text, {"preload.json\" does not parse (nested deeper than 256 at byte 256); ignored.",
                         "Game state GS_LOADING -> GS_MAIN_MENU", "UI: SwitchScreen 3\n"});
    for (const char *name : huge)
        EXPECT_NE(text.find(std::string("UI: refused the file \"") + name + "\" (68719476736 bytes"), std::string::npos)
            << name << "\n" << text;

    ASSERT_EQ(run(copy, {"-map", "MP010_00"}, 60), 0) << readFile("tarq.err") << log();
    expectInOrder(log(), {"Game state GS_LOADING -> GS_GAME",
                          "volume_info.json\" does not parse (nested deeper than 256 at byte 256); ignored.",
                          "UI: SwitchScreen 5\n"});
}

/* A start-up to the title screen writes config.ini and game.sav once each, on a first
 * start (no files yet) and on the next; the quit then writes config.ini once more. The
 * writes are counted as the files are renamed into place (each is written under a
 * temporary name first). */
TEST_F(TarqRun, AStartUpToTheTitleWritesTheSettingsAndTheSaveOnceEach)
{
    fs::create_directories(pref("SaveData"));
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    /* The temporary files' creations keep two renames of one file from being merged
     * into one event. */
    ASSERT_GE(inotify_add_watch(watch, pref().c_str(), IN_MOVED_TO | IN_CREATE), 0);
    ASSERT_GE(inotify_add_watch(watch, pref("SaveData").c_str(), IN_MOVED_TO | IN_CREATE), 0);
    /* The run quits once the title has been up a moment, however long a loaded machine
     * takes to get there. */
    writeFile("title.txt", "GS_MAIN_MENU 30 quit\n");
    for (const char *which : {"first", "second"}) {
        SCOPED_TRACE(std::string("the ") + which + " start");
        ASSERT_EQ(finish(start(game_, {}, 100000, {{"TARQ_RUN_SCRIPT", path("title.txt")}}), RoomFor(240)), 0) << log();
        expectInOrder(log(), {"Game state GS_LOADING -> GS_MAIN_MENU", "UI: SwitchScreen 3\n"});
        std::map<std::string, int> written;
        alignas(struct inotify_event) char buffer[4096];
        ssize_t n;
        while ((n = read(watch, buffer, sizeof buffer)) > 0) {
            for (char *p = buffer; p < buffer + n;) {
                const struct inotify_event *e = reinterpret_cast<const struct inotify_event *>(p);
                if (e->len && (e->mask & IN_MOVED_TO))
                    written[e->name]++;
                p += sizeof(struct inotify_event) + e->len;
            }
        }
        EXPECT_EQ(written["config.ini"], 2) << "once at start-up, once at the quit";
        EXPECT_EQ(written["game.sav"], 1);
    }
    close(watch);
}

/* A preference folder that cannot be written (made read-only for a user; root's rights
 * are dropped for the run): the log goes to standard error, with the reason, and the
 * game runs and quits normally without having written anything there. */
TEST_F(TarqRun, AReadOnlyPreferenceFolderStillStartsAndQuits)
{
    fs::create_directories(pref());
    fs::permissions(pref(), fs::perms::owner_read | fs::perms::owner_exec);
    asUser_ = true;
    int code = run(game_, {}, 240, 120);
    fs::permissions(pref(), fs::perms::owner_all);
    if (code == kCannotRunAsUser)
        GTEST_SKIP() << "root's rights over files cannot be dropped here";
    std::string err = readFile("tarq.err");
    EXPECT_EQ(code, 0) << err;
    EXPECT_TRUE(fs::is_empty(pref())) << "the folder was written after all";
    EXPECT_NE(err.find("output.log cannot be written"), std::string::npos) << err;
    EXPECT_NE(err.find("Game state GS_LOADING -> GS_MAIN_MENU"), std::string::npos) << err;
}

/* Data files cut short end their load with what was read and a log line: a window icon
 * cut by 12 bytes no longer stops the start. */
TEST_F(TarqRun, ACutWindowIconIsALogLineNotTheEnd)
{
    std::string copy = copyGame();
    VxTestBeginLibrary();
    vx_pixelmap *icon = VxMemPixelmapAllocate(VX_PMT_RGBA_8888, 16, 16, nullptr, 0);
    ASSERT_NE(icon, nullptr);
    icon->identifier = VxResStrDup(icon, "icon3");
    fs::create_directories(copy + "/gdata/frontend");
    ASSERT_EQ(VxPixelmapSave((copy + "/gdata/frontend/icon3.pix").c_str(), icon), 1u);
    VxTestEndLibrary();
    std::string whole = readFile("game/gdata/frontend/icon3.pix");
    writeFile("game/gdata/frontend/icon3.pix", whole.substr(0, whole.size() - 12));
    EXPECT_EQ(run(copy, {}, 30, 60), 0) << log();
    EXPECT_NE(log().find("icon3.pix ends early"), std::string::npos) << log();
}

/* Under an X server (the tests' virtual one): the game's window presents frames on its
 * own swap chain with validation on; the window resized from outside rebuilds the swap
 * chain at the new size and the presented frames follow it; Alt+Return's window-mode
 * change rebuilds it again; a quit request (SIGTERM, which SDL turns into a quit event)
 * ends the run normally with 0. */
TEST_F(TarqRun, OnAWindowFramesPresentAndAResizeRebuildsTheSwapChainCleanly)
{
    const char *display = ownDisplay();
    if (!display)
        GTEST_SKIP() << "no X display";
    Display *x = XOpenDisplay(nullptr);
    if (!x)
        GTEST_SKIP() << "the X display cannot be opened";
    std::string captures = path("captures");
    fs::create_directories(captures);
    std::string listed = "1";
    for (int frame = 10; frame <= 3000; frame += 10)
        listed += "," + std::to_string(frame);
    pid_t pid = start(game_, {}, 3000,
                      {{"DISPLAY", display}, {"KIT_VALIDATION", "1"}, {"KIT_CAPTURE_DIR", captures},
                       {"KIT_CAPTURE_FRAMES", listed}});
    ASSERT_GT(pid, 0);
    Window window = WindowOfProcess(x, pid, kStartBound);
    /* The main loop runs (start-up has set the window's mode and size) once frames are
     * presented: the resize comes after. */
    int w = 0, h = 0;
    bool presented = Await([&] { return PngSize(captures + "/frame_00010.png", &w, &h); }, kStartBound);
    bool resized = window && presented;
    if (resized) {
        XResizeWindow(x, window, 640, 360);
        XSync(x, False);
        resized = waitForLog("kit: window swap chain 640x360", RoomFor(30));
        /* Some frames at the new size. */
        resized = resized && WaitForCapture(captures, 640, 360, 30);
    }
    /* Alt+Return: the window mode cycles to fullscreen at the configured fullscreen size,
     * and the swap chain follows the window again. */
    bool fullscreen = false;
    if (resized) {
        size_t before = log().size();
        PressAltReturn(x, window);
        fullscreen = Await([&] { return log().find("kit: window swap chain", before) != std::string::npos; }, kKeyBound);
    }
    kill(pid, SIGTERM);
    int code = finish(pid, RoomFor(60));
    XCloseDisplay(x);
    std::string text = log();
    ASSERT_NE(window, 0u) << "the game's window never appeared\n" << text;
    ASSERT_TRUE(presented) << "no frame was presented\n" << text;
    EXPECT_TRUE(resized) << text;
    EXPECT_TRUE(fullscreen) << text;
    EXPECT_EQ(code, 0) << text;
    EXPECT_EQ(text.find("offscreen"), std::string::npos) << text;
    EXPECT_EQ(text.find("kit: validation"), std::string::npos) << text;
    expectInOrder(text, {"kit: window swap chain", "kit: window swap chain 640x360"});
    ASSERT_TRUE(PngSize(captures + "/frame_00001.png", &w, &h));
    EXPECT_GT(w, 0);
    EXPECT_NE(w, 640) << "the first frame is at the window's first size";
}

/* Asks the window to close as a window manager does when its close box is clicked: a
 * WM_DELETE_WINDOW message, after which SDL sends its quit (the window is the last). */
void CloseWindow(Display *x, Window window)
{
    XClientMessageEvent e{};
    e.type = ClientMessage;
    e.window = window;
    e.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    e.format = 32;
    e.data.l[0] = (long)XInternAtom(x, "WM_DELETE_WINDOW", False);
    e.data.l[1] = CurrentTime;
    XSendEvent(x, window, False, NoEventMask, reinterpret_cast<XEvent *>(&e));
    XSync(x, False);
}

/* How many times `text` holds `what` before position `end`. */
int CountBefore(const std::string &text, const std::string &what, size_t end)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos && at < end; at = text.find(what, at + what.size()))
        n++;
    return n;
}

/* A quit behind a backlog of key taps ends the game at its next frame. On a machine that
 * draws a frame a second, taps come faster than frames: each tap's release waits for a
 * frame that ran a tick, and a quit behind them waited a frame a tap (minutes, for a
 * player who had skipped the films by key). Here the game is stopped at the title while 40
 * taps and then the quit reach it, so all of them wait in its queue when it goes on; a
 * script logs a line every frame, which counts the frames it runs after that. The quit
 * comes both ways: SIGTERM, and the window's close. */
TEST_F(TarqRun, AQuitBehindManyQueuedKeyTapsEndsTheGameAtTheNextFrame)
{
    const char *display = ownDisplay();
    if (!display)
        GTEST_SKIP() << "no X display";
    Display *x = XOpenDisplay(nullptr);
    if (!x)
        GTEST_SKIP() << "the X display cannot be opened";
    constexpr int kTaps = 40;
    std::string script = "GS_MAIN_MENU 1 where\n";
    for (int i = 0; i < 20000; i++)
        script += "* 1 where\n";
    writeFile("frames.txt", script);
    writeFile("home/.local/share/TarqRemaster/config.ini", "[Display]\nLogLevel=5\n");
    const std::string frameLine = "Script: step ";
    for (const bool byClose : {false, true}) {
        const char *how = byClose ? "the window's close" : "SIGTERM";
        std::error_code ec;
        fs::remove(pref("output.log"), ec);
        const pid_t pid = start(game_, {}, 0, {{"DISPLAY", display}, {"TARQ_RUN_SCRIPT", path("frames.txt")}});
        ASSERT_GT(pid, 0);
        const Window window = WindowOfProcess(x, pid, kStartBound);
        ASSERT_NE(window, 0u) << how << "\n" << logTail(12);
        ASSERT_TRUE(logShows(pid, frameLine + "2:", 0, kStartBound)) << how;

        /* Stopped: what comes now waits in its queue, in the order sent. */
        ASSERT_EQ(kill(pid, SIGSTOP), 0);
        siginfo_t info{};
        ASSERT_EQ(waitid(P_PID, (id_t)pid, &info, WSTOPPED | WEXITED | WNOWAIT), 0);
        ASSERT_EQ(info.si_code, CLD_STOPPED) << how << ": the game ended before the taps\n" << logTail(12);
        const size_t stoppedAt = log().size();
        std::vector<KeyEvent> taps;
        for (int i = 0; i < kTaps; i++) {
            const KeySym key = i % 2 ? XK_z : XK_x;
            taps.push_back({key, 0, KeyPress});
            taps.push_back({key, 0, KeyRelease});
        }
        QueueKeys(x, window, taps);
        if (byClose)
            CloseWindow(x, window);
        else
            kill(pid, SIGTERM);
        kill(pid, SIGCONT);

        const int code = finish(pid, kKeyBound);
        EXPECT_EQ(code, 0) << how << "\n" << logTail(12);
        const std::string text = log();
        const size_t end = text.find("Shutting down after ");
        ASSERT_NE(end, std::string::npos) << how << "\n" << logTail(12);
        /* The frame in hand when it stopped may end; the next one reads the quit. */
        const int frames = CountBefore(text, frameLine, end) - CountBefore(text, frameLine, stoppedAt);
        EXPECT_LE(frames, 1) << how << ": frames run after the quit came behind " << kTaps << " taps";
    }
    XCloseDisplay(x);
}

bool IsPanelBlue(const unsigned char *p) { return abs(p[0] - 0x1e) < 12 && abs(p[1] - 0x3a) < 12 && abs(p[2] - 0x5a) < 12; }
bool IsLightText(const unsigned char *p) { return p[0] > 180 && p[1] > 170 && p[2] > 140; }
bool IsTitleGold(const unsigned char *p) { return p[0] > 200 && p[1] > 150 && p[1] < 220 && p[2] < 90; }
/* The loading text: thin letters, their light colour blended into the panel. */
bool IsTextOnPanel(const unsigned char *p) { return p[0] > 110 && p[1] > 110 && p[2] > 100 && abs(p[0] - p[1]) < 40; }
/* Small gold figures, their edges blended into the panel. */
bool IsGoldText(const unsigned char *p) { return p[0] > 150 && p[1] > 100 && p[2] < 90 && p[0] > p[1]; }
bool IsSpinnerRed(const unsigned char *p) { return p[0] > 200 && p[1] < 90 && p[2] < 70; }

/* A captured frame read once, for several looks at it. */
struct Capture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    bool load(const std::string &file)
    {
        rgb = ReadFrame(file, &w, &h);
        return !rgb.empty();
    }
    /* Pixels that pass test in the rectangle of fractions (x0, y0)-(x1, y1). */
    int count(float x0, float y0, float x1, float y1, bool (*test)(const unsigned char *)) const
    {
        int n = 0;
        for (int y = int(y0 * h); y < int(y1 * h); y++)
            for (int x = int(x0 * w); x < int(x1 * w); x++)
                n += test(&rgb[(size_t(y) * size_t(w) + size_t(x)) * 3]);
        return n;
    }
    /* The share (0..1) of the rectangle's pixels that pass test. */
    double share(float x0, float y0, float x1, float y1, bool (*test)(const unsigned char *)) const
    {
        const int area = (int(x1 * w) - int(x0 * w)) * (int(y1 * h) - int(y0 * h));
        return area > 0 ? double(count(x0, y0, x1, y1, test)) / area : 0.0;
    }
};

/* The title menu's look: the gold bar behind the chosen entry, the panel's blue (the
 * scene shows through it a little) and the dark letters of the chosen entry. */
bool IsMenuHighlight(const unsigned char *p) { return abs(p[0] - 240) <= 24 && abs(p[1] - 192) <= 24 && p[2] <= 80; }
bool IsMenuPanel(const unsigned char *p)
{
    return p[2] >= 70 && p[2] <= 115 && p[1] >= 40 && p[1] <= 80 && p[0] >= 15 && p[0] <= 60 && p[2] > p[0] + 25;
}
bool IsDarkLetter(const unsigned char *p) { return p[0] + p[1] + p[2] < 400; }

/* The title menu as its document lays it out at 16:9: five entries ("New Game",
 * "Continue", "Options", "Bonus Content", "Quit") one under the other in the panel at the
 * middle, their rows at these heights (fractions of the frame), their text from the
 * left edge of the rows, the chosen row under a gold bar the panel's width. */
constexpr int kTitleEntries = 5;
constexpr float kTitleRowTop = 0.3528f; /* the first row's middle */
constexpr float kTitleRowStep = 0.0481f;
constexpr float kTitleRowHalf = 0.012f; /* half a row's text */

/* The entry of the title menu the frame shows chosen: the one row under the gold bar,
 * with dark letters on it and the panel above and below the bar, while every other row
 * shows light letters on the panel with no bar; -1 when the frame shows no such menu. */
int ChosenTitleEntry(const Capture &f)
{
    int chosen = -1;
    for (int row = 0; row < kTitleEntries; row++) {
        const float mid = kTitleRowTop + row * kTitleRowStep;
        const bool bar = f.share(0.375f, mid - 0.015f, 0.63f, mid + 0.015f, IsMenuHighlight) > 0.75 &&
                         f.count(0.378f, mid - 0.013f, 0.465f, mid + 0.013f, IsDarkLetter) > 200 &&
                         f.share(0.375f, mid - 0.035f, 0.63f, mid - 0.027f, IsMenuPanel) > 0.9 &&
                         f.share(0.375f, mid + 0.027f, 0.63f, mid + 0.035f, IsMenuPanel) > 0.9;
        const bool plain = f.count(0.378f, mid - kTitleRowHalf, 0.52f, mid + kTitleRowHalf, IsLightText) > 100 &&
                           f.share(0.55f, mid - kTitleRowHalf, 0.63f, mid + kTitleRowHalf, IsMenuPanel) > 0.95;
        if (bar && chosen < 0)
            chosen = row;
        else if (!plain)
            return -1;
    }
    return chosen;
}

/* How many of the test films' six saturated bar colours (yellow, cyan, green, magenta,
 * red, blue) each fill a good part of the frame above the films' grey ramp. */
int FilmBarColours(const Capture &f)
{
    static bool (*const bars[])(const unsigned char *) = {
        [](const unsigned char *p) { return p[0] > 200 && p[1] > 200 && p[2] < 60; },
        [](const unsigned char *p) { return p[0] < 60 && p[1] > 200 && p[2] > 200; },
        [](const unsigned char *p) { return p[0] < 60 && p[1] > 200 && p[2] < 60; },
        [](const unsigned char *p) { return p[0] > 200 && p[1] < 60 && p[2] > 200; },
        [](const unsigned char *p) { return p[0] > 200 && p[1] < 60 && p[2] < 60; },
        [](const unsigned char *p) { return p[0] < 60 && p[1] < 60 && p[2] > 200; },
    };
    int shown = 0;
    for (auto bar : bars)
        shown += f.share(0.f, 0.f, 1.f, 0.7f, bar) > 0.03;
    return shown;
}

/* The first film's grey square crossing the bars (nothing else in the pattern is grey). */
bool IsFilmGrey(const unsigned char *p) { return abs(p[0] - 128) < 20 && abs(p[1] - 128) < 20 && abs(p[2] - 128) < 20; }

/* The share (0..1) of one channel's energy at one frequency in `frames` stereo frames of
 * interleaved samples from `first` (Goertzel): near 1 for a pure tone at that frequency. */
double ToneShare(const std::vector<float> &stereo, size_t first, size_t frames, int channel, double hz)
{
    const double coeff = 2.0 * cos(2.0 * M_PI * hz / 48000.0);
    double s1 = 0.0, s2 = 0.0, energy = 0.0;
    for (size_t i = first; i < first + frames && 2 * i + 1 < stereo.size(); i++) {
        const double v = stereo[2 * i + channel];
        energy += v * v;
        const double s0 = v + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    if (energy <= 1e-9)
        return 0.0;
    return std::min(1.0, 2.0 * (s1 * s1 + s2 * s2 - coeff * s1 * s2) / (double(frames) * energy));
}

/* The logo films in the running game, seen and heard: the game plays them from its
 * start-up state through its film state, the frame's film overlay shows each film's
 * moving colour bars in the window (the first with its grey square), and the sound
 * device (SDL's disk driver, which writes what the game mixes) carries each sounding
 * film's tone in its turn, the first film's 330 Hz on the left and 495 Hz on the right,
 * then the second's 440 Hz and 660 Hz. */
TEST_F(TarqRun, TheLogoFilmsAreSeenAndHeardInTheRunningGame)
{
    const char *display = ownDisplay();
    if (!display)
        GTEST_SKIP() << "no X display";
    std::string captures = path("captures");
    fs::create_directories(captures);
    /* The run ends as the intro begins, once the films are over. */
    writeFile("flow.txt", "GS_INTRO 1 quit\n");
    pid_t pid = start(game_, {}, 20000,
                      {{"DISPLAY", display}, {"KIT_CAPTURE_DIR", captures}, {"KIT_CAPTURE_FRAMES", "1-2000"},
                       {"TARQ_RUN_SCRIPT", path("flow.txt")}, {"SDL_AUDIODRIVER", "disk"},
                       {"SDL_DISKAUDIOFILE", path("sound.raw")}});
    ASSERT_GT(pid, 0);
    ASSERT_EQ(finish(pid, RoomFor(60)), 0) << log();
    const std::string text = log();
    expectInOrder(text, {"Game state GS_MIN -> GS_FMV", "UI: SwitchScreen 1\n", "Game state GS_FMV -> GS_LOADING",
                         "Game state GS_LOADING -> GS_INTRO"});

    /* The picture: frames showing the moving pattern, the first film's among them. */
    int pattern = 0, grey = 0;
    for (int frame = 1; frame <= 2000; frame++) {
        char name[32];
        snprintf(name, sizeof name, "/frame_%05d.png", frame);
        Capture f;
        if (!f.load(captures + name))
            break;
        if (FilmBarColours(f) >= 4) {
            pattern++;
            grey += f.count(0.f, 0.f, 1.f, 0.7f, IsFilmGrey) > 5000;
        }
    }
    EXPECT_GE(pattern, 2) << "captured frames showing a film's colour bars";
    EXPECT_GE(grey, 1) << "captured frames showing the first film's grey square";

    /* The sound, a quarter of a second at a time: where each tone first sounds. */
    const std::string raw = readFile("sound.raw");
    std::vector<float> stereo(raw.size() / sizeof(float));
    memcpy(stereo.data(), raw.data(), stereo.size() * sizeof(float));
    const size_t window = 48000 / 4, frames = stereo.size() / 2;
    long first330 = -1, first440 = -1;
    for (size_t at = 0; at + window <= frames; at += window / 2) {
        if (first330 < 0 && ToneShare(stereo, at, window, 0, 330) > 0.8 && ToneShare(stereo, at, window, 1, 495) > 0.8)
            first330 = (long)at;
        if (first440 < 0 && ToneShare(stereo, at, window, 0, 440) > 0.8 && ToneShare(stereo, at, window, 1, 660) > 0.8)
            first440 = (long)at;
    }
    EXPECT_GE(first330, 0) << "the first film's tone was not heard in " << frames / 48000.0 << " s of sound";
    EXPECT_GT(first440, first330) << "the second film's tone was not heard after the first's";
}

/* Under an X server: the real UI root draws the loading screen (its panel and the text;
 * the turning icon only once the load has taken a second) while the start-up loads, and
 * then the title screen's document: its gold title and its menu, "New Game" chosen under
 * the gold bar and the other four entries in light letters on the panel below it. */
TEST_F(TarqRun, TheLoadingAndTitleScreensAreDrawn)
{
    const char *display = ownDisplay();
    if (!display)
        GTEST_SKIP() << "no X display";
    std::string captures = path("captures");
    fs::create_directories(captures);
    /* The run ends a second into the title screen, however many frames the loading took. */
    writeFile("flow.txt", "GS_MAIN_MENU 30 quit\n");
    const int frames = 3000;
    /* A frame steps the game by one tick whatever it takes: a loading screen then lasts
     * as many frames on a loaded machine as on a quiet one. Stepped by the clock, a slow
     * machine's frames take two ticks each, and the loading could end on the frame it was
     * first drawn on, while its panel was still outside the window, about to slide in. */
    pid_t pid = start(game_, {}, frames,
                      {{"DISPLAY", display},
                       {"KIT_CAPTURE_DIR", captures},
                       {"KIT_CAPTURE_FRAMES", "1-" + std::to_string(frames)},
                       {"TARQ_RUN_SCRIPT", path("flow.txt")},
                       {"TARQ_FIXED_FRAME_TIME", "0.0333333"}});
    ASSERT_GT(pid, 0);
    /* Each stage of the start is waited for on its own, by the state it ends in, for as
     * long as the game keeps presenting frames: a loaded machine's slow film or capture
     * costs nothing, and a start that hangs fails naming the stage once no frame came
     * for the stage's bound (the start-up's before its first frame). */
    struct Stage {
        const char *name, *line;
        int bound;
    };
    const Stage stages[] = {
        {"the start-up", "Game state GS_MIN -> GS_FMV", kStartBound},
        {"the intro film", "Game state GS_FMV -> GS_LOADING", kStepBound},
        {"the loading of the intro cut-scene", "Game state GS_LOADING -> GS_INTRO", kStepBound},
        {"the intro cut-scene", "Game state GS_INTRO -> GS_LOADING", kStepBound},
        {"the loading of the title", "Game state GS_LOADING -> GS_MAIN_MENU", kStepBound},
        {"the script's wait on the title", "Script: step 1:", kStepBound},
    };
    size_t at = 0;
    for (const Stage &stage : stages) {
        size_t shown = 0;
        auto lastFrame = std::chrono::steady_clock::now();
        auto stalled = [&] {
            size_t now = 0;
            for (auto it = fs::directory_iterator(captures); it != fs::directory_iterator(); ++it)
                now++;
            if (now != shown) {
                shown = now;
                lastFrame = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - lastFrame > std::chrono::seconds(stage.bound);
        };
        Await([&] { return log().find(stage.line, at) != std::string::npos || stalled(); }, 0);
        at = log().find(stage.line, at);
        ASSERT_NE(at, std::string::npos)
            << "the game never got through " << stage.name << " (\"" << stage.line << "\"); "
            << (ProcessEnded(pid) ? "it ended" : "no new frame for " + std::to_string(stage.bound) + " s") << " after "
            << shown << " frames. The log ends:\n"
            << logTail(12);
    }
    EXPECT_EQ(finish(pid, kKeyBound), 0) << "the game did not quit 30 frames into the title\n" << log();
    int loading = 0, title = 0, spinner = 0;
    for (int frame = 1; frame <= frames; frame++) {
        char name[32];
        snprintf(name, sizeof name, "/frame_%05d.png", frame);
        const std::string file = captures + name;
        if (!fs::exists(file))
            break;
        /* The loading panel sits in the lower right corner; the title at the top middle. */
        if (!loading && CountPixels(file, 0.7f, 0.8f, 1.f, 1.f, IsPanelBlue) > 2000 &&
            CountPixels(file, 0.7f, 0.8f, 1.f, 1.f, IsTextOnPanel) > 60)
            loading = frame;
        if (CountPixels(file, 0.7f, 0.8f, 1.f, 1.f, IsSpinnerRed) > 50)
            spinner = frame;
        Capture shown;
        if (!title && shown.load(file) && shown.count(0.3f, 0.1f, 0.7f, 0.25f, IsTitleGold) > 500 && ChosenTitleEntry(shown) == 0)
            title = frame;
    }
    EXPECT_GT(loading, 0) << "no captured frame shows the loading screen\n" << log();
    /* The icon comes only once the loading screen has been up for a second. */
    if (spinner) {
        EXPECT_GT(spinner, loading) << "the icon showed before the panel";
    }
    EXPECT_GT(title, loading) << "no captured frame after it shows the title screen\n" << log();
    EXPECT_NE(log().find("UI: SwitchScreen 3"), std::string::npos) << log();
}

/* Under an X server, played as a person would with real key presses (xdotool through the
 * X server): the title screen shows its menu, Return on "New Game" opens the save slots,
 * Return on the first slot starts a new game, and the game goes through the loading
 * screen to the island. */
TEST_F(TarqRun, TheTitleMenuStartsANewGameByKeysAndReachesTheIsland)
{
    const char *display = ownDisplay();
    if (!display)
        GTEST_SKIP() << "no X display";
    if (system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xdotool is not installed";
    Display *x = XOpenDisplay(nullptr);
    if (!x)
        GTEST_SKIP() << "the X display cannot be opened";
    std::string captures = path("captures");
    fs::create_directories(captures);
    std::string listed = "1";
    for (int frame = 5; frame <= 4000; frame += 5)
        listed += "," + std::to_string(frame);
    pid_t pid = start(game_, {}, 4000, {{"DISPLAY", display}, {"KIT_CAPTURE_DIR", captures},
                                        {"KIT_CAPTURE_FRAMES", listed}});
    ASSERT_GT(pid, 0);
    Window window = WindowOfProcess(x, pid, kStartBound);
    bool island = false;
    auto showsTitle = [](const std::string &file) {
        Capture shown;
        return shown.load(file) && ChosenTitleEntry(shown) == 0;
    };
    auto showsSaves = [](const std::string &file) {
        return CountPixels(file, 0.3f, 0.65f, 0.7f, 0.75f, IsPanelBlue) > 5000;
    };
    /* A key once the screen has shown what it is pressed on for ten frames: its fade
     * and its input settle are over by then, however long the frames take. */
    auto pressOn = [&](const std::function<bool(const std::string &)> &shows, const char *key) {
        const int first = AwaitCapture(captures, 0, shows);
        if (!first || !AwaitCapture(captures, first + 9, shows))
            return false;
        const std::string command =
            "xdotool key --window " + std::to_string((unsigned long)window) + " " + key + " >/dev/null 2>&1";
        EXPECT_EQ(system(command.c_str()), 0) << command;
        return true;
    };
    if (window && waitForLog("UI: SwitchScreen 3", RoomFor(120)) && pressOn(showsTitle, "Return") /* the save slots */ &&
        pressOn(showsSaves, "Return") /* the first slot, empty: a new game */)
        island = waitForLog("Game state GS_LOADING -> GS_ISLAND", RoomFor(120));
    kill(pid, SIGTERM);
    EXPECT_EQ(finish(pid, RoomFor(60)), 0) << log();
    XCloseDisplay(x);
    ASSERT_NE(window, 0u) << "no window of the game";
    EXPECT_TRUE(island) << log();
    expectInOrder(log(), {"Game state GS_LOADING -> GS_MAIN_MENU", "UI: SwitchScreen 3",
                          "Game state GS_MAIN_MENU -> GS_LOADING", "Game state GS_LOADING -> GS_ISLAND",
                          "UI: SwitchScreen 8"});
    /* The captured frames: the title with its menu, then the wider save panel, whose
     * lower part reaches below the main menu's. */
    int title = 0, saves = 0;
    for (int frame = 5; frame <= 4000; frame += 5) {
        char name[32];
        snprintf(name, sizeof name, "/frame_%05d.png", frame);
        const std::string file = captures + name;
        if (!fs::exists(file))
            continue;
        if (!title && showsTitle(file))
            title = frame;
        if (title && !saves && CountPixels(file, 0.3f, 0.65f, 0.7f, 0.75f, IsPanelBlue) > 5000)
            saves = frame;
    }
    EXPECT_GT(title, 0) << "no captured frame shows the title screen";
    EXPECT_GT(saves, title) << "no captured frame after it shows the save slots";
}

/* The pause menu's gold "Resume" bar across the middle of the frame. */
bool ShowsPauseMenu(const Capture &f) { return f.count(0.38f, 0.31f, 0.62f, 0.34f, IsTitleGold) > 3000; }
/* The in-game counters in the upper left. */
bool ShowsCounters(const Capture &f) { return f.count(0.02f, 0.03f, 0.2f, 0.1f, IsTitleGold) > 400; }
/* The level statistics' gold figures down the right of their panel, with no pause menu. */
bool ShowsStatistics(const Capture &f)
{
    return f.count(0.38f, 0.31f, 0.62f, 0.34f, IsTitleGold) < 100 && f.count(0.6f, 0.26f, 0.63f, 0.4f, IsGoldText) > 40;
}
/* The level's lit sand filling the lower half: the level is in view, its fade-in over. */
bool IsLitScene(const unsigned char *p);
bool ShowsLevel(const Capture &f) { return f.count(0.f, 0.5f, 1.f, 1.f, IsLitScene) > 100000; }

/* Under an X server, the first level played by real key presses sent to the game's
 * window, each when the game shows what it is pressed on: Escape opens the pause menu
 * over the veiled level and Escape again closes it; once the counters the pause showed
 * have slid away, Down held backs the hero along the crystal trail until the level's
 * statistics start, the crystal counter sliding in on the way; Return accepts them, and
 * play goes on to the island. A key the game did not take (it was still settling) is
 * pressed again after a couple of seconds of the game's time, as a person would. */
TEST_F(TarqRun, TheFirstLevelPausesResumesAndGoesOnPastItsStatistics)
{
    const char *display = ownDisplay();
    if (!display)
        GTEST_SKIP() << "no X display";
    writeFile("home/.local/share/TarqRemaster/config.ini", "[Display]\nLogLevel=5\n");
    writeFile("flow.txt", "GS_ISLAND 10 quit\n");
    std::string captures = path("captures");
    fs::create_directories(captures);
    workDir_ = game_;
    /* Every second frame is enough to see each step, at half the cost. */
    std::string listed = "1";
    for (int frame = 3; frame <= 20000; frame += 2)
        listed += "," + std::to_string(frame);
    /* One tick per frame however slow the machine: a capture's number tells the game's time. */
    pid_t pid = start(game_, {"-map", "MP010_00.MAP"}, 20000,
                      {{"DISPLAY", display}, {"TARQ_RUN_SCRIPT", path("flow.txt")}, {"KIT_CAPTURE_DIR", captures},
                       {"KIT_CAPTURE_FRAMES", listed}, {"TARQ_FIXED_FRAME_TIME", "0.0333333"}});
    ASSERT_GT(pid, 0);
    Display *x = XOpenDisplay(display);
    ASSERT_NE(x, nullptr);
    const Window window = WindowOfProcess(x, pid, kStartBound);
    ASSERT_NE(window, 0u) << log();

    auto showing = [](bool (*judge)(const Capture &)) {
        return [judge](const std::string &file) {
            Capture f;
            return f.load(file) && judge(f);
        };
    };
    /* Presses key until done (the capture search finds what the key shows, or done()
     * holds): the key is held until then, or let go and pressed again once 60 frames have
     * come without it. The frame that showed it, or 0 when the game ended first. */
    auto pressUntil = [&](KeySym key, int after, const std::function<bool(const std::string &)> &shows,
                          const std::function<bool()> &done) {
        CaptureSearch search{captures, shows, {}, after};
        for (;;) {
            search.next(after); /* the newest frame before the press */
            const int pressedAt = search.newest;
            SendKeys(x, window, {{key, 0, KeyPress}});
            int found = 0;
            const bool came = Await([&] {
                found = search.next(after);
                return found || (done && done()) || search.newest >= pressedAt + 60;
            });
            SendKeys(x, window, {{key, 0, KeyRelease}});
            if (found || (done && done()))
                return std::max(found, 1);
            if (!came)
                return 0;
        }
    };

    int inView = 0, paused = 0, resumed = 0, hidden = 0, stats = 0;
    bool tally = false, accepted = false;
    if (waitForLog("UI: SwitchScreen 5\n", RoomFor(60)))
        inView = AwaitCapture(captures, 0, showing(ShowsLevel));
    if (inView)
        paused = pressUntil(XK_Escape, inView, showing(ShowsPauseMenu), nullptr);
    if (paused)
        resumed = pressUntil(XK_Escape, paused, showing([](const Capture &f) { return !ShowsPauseMenu(f); }), nullptr);
    if (resumed)
        hidden = AwaitCapture(captures, resumed, showing([](const Capture &f) { return !ShowsCounters(f); }));
    if (hidden) {
        SendKeys(x, window, {{XK_Down, 0, KeyPress}});
        tally = waitForLog("UI: OnTallyStart", RoomFor(120));
        SendKeys(x, window, {{XK_Down, 0, KeyRelease}});
    }
    if (tally)
        stats = AwaitCapture(captures, hidden, showing(ShowsStatistics));
    if (stats)
        accepted = pressUntil(XK_Return, stats, [](const std::string &) { return false; },
                              [&] { return log().find("Game state GS_GAME -> GS_LOADING") != std::string::npos; }) != 0;
    XCloseDisplay(x);
    EXPECT_EQ(finish(pid, RoomFor(240)), 0) << log();
    std::string text = log();
    EXPECT_GT(inView, 0) << "no captured frame shows the level\n" << text;
    EXPECT_GT(paused, inView) << "no captured frame shows the pause menu\n" << text;
    EXPECT_GT(resumed, paused) << "the pause menu never closed";
    EXPECT_GT(hidden, resumed) << "the counters stayed after the pause";
    EXPECT_TRUE(tally) << "the statistics never started\n" << text;
    EXPECT_GT(stats, hidden) << "no captured frame shows the level statistics";
    EXPECT_TRUE(accepted) << "Return never left the statistics\n" << text;
    /* A crystal brought the crystal counter back on the way. */
    const int counter = AwaitCapture(captures, hidden, showing(ShowsCounters));
    EXPECT_GT(counter, hidden) << "the crystal counter never showed";
    EXPECT_LT(counter, stats) << "the crystal counter showed only with the statistics";
    expectInOrder(text, {"UI: SwitchScreen 5\n", "UI: OnTallyStart", "Game state GS_GAME -> GS_LOADING",
                         "Game state GS_LOADING -> GS_ISLAND", "Script: step 1: GS_ISLAND 10 quit"});
}

/* The boss panel's pits while whole: the in-game document's red cells. */
bool IsPitRed(const unsigned char *p) { return p[0] > 190 && p[1] > 40 && p[1] < 100 && p[2] < 80; }

/* The first boss's arena on the window: play warped there from the first level; the
 * boss trackers find Zudivu and the in-game screen slides its panel up at the bottom:
 * the gold frame with its three red pits, which stays while the fight goes on (long
 * after the panel's slide has ended) and is not there before the arena. */
TEST_F(TarqRun, TheBossArenaShowsZudivusPanelWithItsPits)
{
    const char *display = ownDisplay();
    if (!display)
        GTEST_SKIP() << "no X display";
    writeFile("home/.local/share/TarqRemaster/config.ini", "[Display]\nLogLevel=5\n");
    writeFile("flow.txt", "GS_GAME 30 warp 13 2\n"
                          "GS_GAME 100 quit\n"); /* before the boss's first charge reaches the hero */
    std::string captures = path("captures");
    const int frames = 600;
    ASSERT_EQ(playFirstLevelScripted(display, captures, frames), 0) << log();
    std::string text = log();
    expectInOrder(text, {"UI: SwitchScreen 5\n", "Script: step 1: GS_GAME 30 warp 13 2", "Zudivu => STRATS\\BOSS.BIN",
                         "BOSS START Zudivu...", "Script: step 2: GS_GAME 100 quit"});
    EXPECT_EQ(text.find("is missing"), std::string::npos) << text;
    /* The pits stand in the panel's lower-left, right of the portrait; the gold frame
     * runs along its top edge. */
    int before = 0, shown = 0, last = 0, lastPits = 0;
    for (int frame = 1; frame <= frames; frame++) {
        char name[32];
        snprintf(name, sizeof name, "/frame_%05d.png", frame);
        const std::string file = captures + name;
        if (!fs::exists(file))
            continue;
        const int pits = CountPixels(file, 0.40f, 0.86f, 0.52f, 0.94f, IsPitRed);
        const int frameTop = CountPixels(file, 0.36f, 0.82f, 0.64f, 0.845f, IsTitleGold);
        const bool panel = pits > 1200 && frameTop > 300;
        if (!shown && !panel)
            before = frame;
        if (!shown && panel)
            shown = frame;
        last = frame;
        lastPits = panel ? pits : 0;
    }
    EXPECT_GT(before, 30) << "the first level's frames come first";
    EXPECT_GT(shown, before) << "no captured frame shows the boss panel\n" << text;
    EXPECT_GT(last, shown + 60) << "the run ended before the fight went on"; /* the slide is 12 */
    EXPECT_GT(lastPits, 1200) << "the panel had gone by frame " << last;
}

/* Gold pixels of the credits' box, counted in eight bands from its top: where the
 * headings of the credits text are in a frame. */
std::vector<int> CreditsHeadings(const std::string &file)
{
    std::vector<int> bands;
    for (int band = 0; band < 8; band++)
        bands.push_back(CountPixels(file, 0.3f, 0.2f + band * 0.075f, 0.7f, 0.275f + band * 0.075f, IsTitleGold));
    return bands;
}

/* The credits on the window: they roll (two captured frames show the text at different
 * heights under the same title), and a real Escape key leaves them for the title screen. */
TEST_F(TarqRun, TheCreditsRollAndTheBackKeyLeavesThem)
{
    const char *display = ownDisplay();
    if (!display)
        GTEST_SKIP() << "no X display";
    std::string captures = path("captures");
    fs::create_directories(captures);
    std::string frames;
    for (int frame = 20; frame <= 4000; frame += 20)
        frames += (frames.empty() ? "" : ",") + std::to_string(frame);
    writeFile("flow.txt", "GS_MAIN_MENU 10 state GS_CREDITS\nGS_MAIN_MENU 10 quit\n");
    workDir_ = game_;
    /* One tick per frame, so a capture's frame number tells the credits' own time. */
    pid_t pid = start(game_, {}, 4000,
                      {{"DISPLAY", display}, {"KIT_CAPTURE_DIR", captures}, {"KIT_CAPTURE_FRAMES", frames},
                       {"TARQ_RUN_SCRIPT", path("flow.txt")}, {"TARQ_FIXED_FRAME_TIME", "0.0333333"}});
    ASSERT_GT(pid, 0);
    Display *x = XOpenDisplay(display);
    ASSERT_NE(x, nullptr);
    Window window = WindowOfProcess(x, pid, kStartBound);
    EXPECT_NE(window, 0u);
    ASSERT_TRUE(waitForLog("UI: SwitchScreen 6\n", RoomFor(60))) << log();

    /* Two captures of the rolling credits whose headings stand at different heights, the
     * later one past the roll's start delay: the credits run the game at half speed, so
     * their one second is 60 frames, and 120 leave room for the panel's entrance. Before
     * that the key below would leave credits that had not begun to roll. */
    std::vector<int> first;
    int firstFrame = -1;
    std::set<std::string> judged; /* captures read whole and looked at */
    const bool moved = Await([&] {
        std::vector<std::string> files;
        for (const auto &e : fs::directory_iterator(captures))
            if (!judged.count(e.path().string()))
                files.push_back(e.path().string());
        std::sort(files.begin(), files.end());
        for (const std::string &file : files) {
            const int title = CountPixels(file, 0.4f, 0.05f, 0.6f, 0.15f, IsTitleGold);
            if (title < 0)
                break; /* still being written: looked at again on the next poll */
            judged.insert(file);
            if (title < 200)
                continue; /* not the credits' title */
            const int frame = atoi(file.c_str() + file.rfind("frame_") + 6);
            std::vector<int> headings = CreditsHeadings(file);
            if (first.empty()) {
                first = headings;
                firstFrame = frame;
            } else if (headings != first && frame >= firstFrame + 120) {
                return true;
            }
        }
        return false;
    });
    EXPECT_TRUE(moved) << "no two captures of the credits differ\n" << log();

    /* The key held, as a finger holds it, until the credits have heard it. */
    SendKeys(x, window, {{XK_Escape, 0, KeyPress}});
    waitForLog("CreditsUIController::FinishCredits", RoomFor(10));
    SendKeys(x, window, {{XK_Escape, 0, KeyRelease}});
    XCloseDisplay(x);
    EXPECT_EQ(finish(pid, RoomFor(120)), 0) << log();
    /* Left by the key, before the roll reached its end. */
    const std::string text = log();
    const size_t at = text.find("CreditsUIController::FinishCredits: at ");
    ASSERT_NE(at, std::string::npos) << text;
    float offset = -1.f, end = -1.f;
    ASSERT_EQ(sscanf(text.c_str() + at, "CreditsUIController::FinishCredits: at %f of %f", &offset, &end), 2);
    EXPECT_LT(offset, end) << text.substr(at, 80);
    expectInOrder(text, {"UI: SwitchScreen 6\n", "CreditsUIController::FinishCredits: at ",
                          "Game state GS_CREDITS -> GS_LOADING", "Game state GS_LOADING -> GS_MAIN_MENU",
                          "Script: step 2: GS_MAIN_MENU 10 quit"});
}

bool IsDark(const unsigned char *p) { return p[0] + p[1] + p[2] < 200; }
bool IsBlack(const unsigned char *p) { return p[0] + p[1] + p[2] < 12; }

/* Distinct colours of a captured frame in the rectangle of fractions (x0, y0)-(x1, y1);
 * -1 when the PNG cannot be read. */
int CountColours(const std::string &file, float x0, float y0, float x1, float y1)
{
    int w = 0, h = 0;
    const std::vector<unsigned char> px = ReadFrame(file, &w, &h);
    if (px.empty())
        return -1;
    std::vector<uint32_t> colours;
    for (int y = int(y0 * h); y < int(y1 * h); y++)
        for (int x = int(x0 * w); x < int(x1 * w); x++) {
            const unsigned char *p = &px[(size_t(y) * size_t(w) + size_t(x)) * 3];
            colours.push_back((uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2]);
        }
    std::sort(colours.begin(), colours.end());
    return (int)(std::unique(colours.begin(), colours.end()) - colours.begin());
}

/* The sample level under an X server in each display mode the saved options can choose,
 * set in the global save file as a player's options would leave it: ambient occlusion
 * darkens the crease the plain frame shows flat (where the wall on the right meets the
 * sand), the CRT look curves the picture away from the black corners, and the VGA
 * look draws the scene with the level's palette only. Validation stays clean throughout. */
TEST_F(TarqRun, TheOcclusionAndRetroModesChangeTheLevelFrame)
{
    const char *display = ownDisplay();
    if (!display)
        GTEST_SKIP() << "no X display";
    /* A first start writes the global save with the default options. */
    ASSERT_EQ(run(game_, {"-map", "MP010_00.MAP"}, 5), 0) << log();
    const std::string save = pref("SaveData/game.sav");
    std::string bytes = readFile("home/.local/share/TarqRemaster/SaveData/game.sav");
    ASSERT_EQ(bytes.size(), 910u) << save;
    const size_t options = 8 + 4 + 822; /* hash, version, the payload's option block */
    struct Mode {
        const char *name;
        uint8_t ao, lighting, display;
    } const modes[] = {{"plain", 0, 1, 0}, {"occlusion", 2, 1, 0}, {"crt", 0, 1, 1}, {"vga", 0, 1, 2}};
    std::map<std::string, std::string> frames;
    for (const Mode &m : modes) {
        std::string payload = bytes.substr(8);
        /* The custom preset, so the stored model, texture, lighting and display modes
         * are the ones the graphics options hand the renderer. */
        payload[options - 8 + 10] = (char)m.ao;
        payload[options - 8 + 13] = 2;
        payload[options - 8 + 14] = 1;
        payload[options - 8 + 15] = 2;
        payload[options - 8 + 16] = (char)m.lighting;
        payload[options - 8 + 17] = (char)m.display;
        std::vector<uint8_t> blob = MakeHashedBlob((const uint8_t *)payload.data(), payload.size());
        writeFile("home/.local/share/TarqRemaster/SaveData/game.sav", std::string(blob.begin(), blob.end()));
        std::string captures = path(std::string("captures_") + m.name);
        fs::create_directories(captures);
        /* One tick per frame: the frame 90 frames into play is the same moment of the level
         * in every mode, however many frames the loading took. */
        writeFile("flow.txt", "GS_GAME 90 capture level\n* 2 quit\n");
        pid_t pid = start(game_, {"-map", "MP010_00.MAP"}, 20000,
                          {{"DISPLAY", display}, {"KIT_VALIDATION", "1"}, {"KIT_CAPTURE_DIR", captures},
                           {"KIT_CAPTURE_FRAMES", "0"}, {"TARQ_FIXED_FRAME_TIME", "0.0333333"},
                           {"TARQ_RUN_SCRIPT", path("flow.txt")}});
        ASSERT_GT(pid, 0);
        ASSERT_EQ(finish(pid, RoomFor(120)), 0) << m.name << "\n" << log();
        EXPECT_EQ(log().find("kit: validation"), std::string::npos) << m.name << "\n" << log();
        frames[m.name] = captures + "/level.png";
        ASSERT_TRUE(fs::exists(frames[m.name])) << m.name << "\n" << log();
    }
    /* The crease where the wall on the right meets the sand, in the lower right. */
    EXPECT_LT(CountPixels(frames["plain"], 0.84f, 0.66f, 0.99f, 0.85f, IsDark), 200);
    EXPECT_GT(CountPixels(frames["occlusion"], 0.84f, 0.66f, 0.99f, 0.85f, IsDark), 2000);
    EXPECT_EQ(CountPixels(frames["plain"], 0.0f, 0.0f, 0.01f, 0.01f, IsBlack), 0);
    EXPECT_GT(CountPixels(frames["crt"], 0.0f, 0.0f, 0.01f, 0.01f, IsBlack), 10) << "the tube's corner";
    /* Colours of the lit sand in front, away from the overlays drawn after the pass. */
    EXPECT_GT(CountColours(frames["plain"], 0.35f, 0.65f, 0.75f, 0.95f), 1000);
    int vga = CountColours(frames["vga"], 0.35f, 0.65f, 0.75f, 0.95f);
    EXPECT_GT(vga, 2);
    EXPECT_LE(vga, 256) << "palette colours only";
}

/* ImGui's dark style: the active title bar and the window background over the scene. */
bool IsTitleBar(const unsigned char *p) { return abs(p[0] - 41) < 10 && abs(p[1] - 74) < 10 && abs(p[2] - 122) < 10; }
bool IsPanelDark(const unsigned char *p) { return p[0] < 40 && p[1] < 40 && p[2] < 40 && abs(p[0] - p[2]) < 8; }

/* With cheats enabled in config.ini the debug panels show over the sample level from the
 * start: the "Show/Hide" switch board at the top left and the "Debug" inspector at the
 * top right, drawn over the frame, validation clean. */
TEST_F(TarqRun, WithCheatsEnabledTheDebugPanelsAreDrawnOverTheLevel)
{
    const char *display = ownDisplay();
    if (!display)
        GTEST_SKIP() << "no X display";
    writeFile("home/.local/share/TarqRemaster/config.ini", "[Config]\nEnableCheats=1\n");
    std::string captures = path("captures");
    fs::create_directories(captures);
    /* A frame some way into play, however many frames the loading took. */
    writeFile("flow.txt", "GS_GAME 70 capture level\n* 2 quit\n");
    pid_t pid = start(game_, {"-map", "MP010_00.MAP"}, 20000,
                      {{"DISPLAY", display}, {"KIT_VALIDATION", "1"}, {"KIT_CAPTURE_DIR", captures},
                       {"KIT_CAPTURE_FRAMES", "0"}, {"TARQ_RUN_SCRIPT", path("flow.txt")}});
    ASSERT_GT(pid, 0);
    ASSERT_EQ(finish(pid, RoomFor(120)), 0) << log();
    const std::string frame = captures + "/level.png";
    ASSERT_TRUE(fs::exists(frame)) << log();
    EXPECT_EQ(log().find("kit: validation"), std::string::npos) << log();
    EXPECT_GT(CountPixels(frame, 0.0f, 0.0f, 0.35f, 0.3f, IsTitleBar) + CountPixels(frame, 0.0f, 0.0f, 0.35f, 0.3f, IsPanelDark), 500)
        << "Show/Hide";
    EXPECT_GT(CountPixels(frame, 0.65f, 0.0f, 1.0f, 0.5f, IsPanelDark), 2000) << "Debug";
}

/* Sand and stone of a drawn stage: clearly lighter than the title screen's dark backdrop. */
bool IsLitScene(const unsigned char *p) { return p[0] + p[1] + p[2] > 200; }
/* The brick of the stages' walled pieces: neither the island's sky nor any UI colour. */
bool IsBrick(const unsigned char *p) { return p[0] > 120 && p[1] < 110 && p[2] < 90 && p[0] > p[1] + 40; }

/* A cut-scene's frame: black bars across the whole width above and below the picture. */
bool LetterBoxed(const std::string &file)
{
    int w = 0, h = 0;
    if (!PngSize(file, &w, &h) || w <= 0 || h <= 0)
        return false;
    const float bar = 0.03f;
    const int band = int(bar * h) * w;
    return CountPixels(file, 0.f, 0.f, 1.f, bar, IsBlack) >= band * 95 / 100 &&
           CountPixels(file, 0.f, 1.f - bar, 1.f, 1.f, IsBlack) >= band * 95 / 100;
}

/* Under an X server, the scenes behind the screens are drawn: the intro cut-scene shows
 * the first level's hollow (its brick and sand, letter-boxed between black bars, before
 * the title); the title screen shows its front-end scene behind the menu (the lit stage
 * fills the lower part of the frame under the orbiting camera, where the menu's backdrop
 * alone is dark); and the island shows its map (the brick of its walled piece) under its
 * sky behind the level panel, though neither scene places a hero for the camera to
 * follow. */
TEST_F(TarqRun, TheIntroTheTitleAndTheIslandShowTheirScenes)
{
    const char *display = ownDisplay();
    if (!display)
        GTEST_SKIP() << "no X display";
    writeFile("scenes.txt", "GS_MAIN_MENU 60 state GS_ISLAND\n"
                            "GS_ISLAND 200 quit\n");
    std::string captures = path("captures");
    fs::create_directories(captures);
    /* Room for a slow start-up's loading frames: the script ends the run. */
    const int frames = 4000;
    std::string listed = "1";
    for (int frame = 4; frame <= frames; frame += 4)
        listed += "," + std::to_string(frame);
    pid_t pid = start(game_, {}, frames,
                      {{"DISPLAY", display}, {"TARQ_RUN_SCRIPT", path("scenes.txt")}, {"KIT_CAPTURE_DIR", captures},
                       {"KIT_CAPTURE_FRAMES", listed}});
    ASSERT_GT(pid, 0);
    ASSERT_EQ(finish(pid, RoomFor(240)), 0) << log();
    std::string text = log();
    expectInOrder(text, {"Game state GS_LOADING -> GS_MAIN_MENU", "Script: step 1: GS_MAIN_MENU 60 state GS_ISLAND",
                         "Game state GS_LOADING -> GS_ISLAND", "Script: step 2: GS_ISLAND 200 quit"});
    int intro = 0, titleScene = 0, island = 0;
    for (int frame = 4; frame <= frames; frame += 4) {
        char name[32];
        snprintf(name, sizeof name, "/frame_%05d.png", frame);
        const std::string file = captures + name;
        if (!fs::exists(file))
            continue;
        /* The title's gold name (about 7,700 pixels); the island's level panel below it
         * has a gold border of its own there (about 1,300). */
        const bool title = CountPixels(file, 0.3f, 0.1f, 0.7f, 0.25f, IsTitleGold) > 3000;
        /* The intro's hollow: the walled piece's brick and its lit floor between the black
         * bars of the cut-scenes' wide letter box (the logo films before it have no brick,
         * the title's stage fills the frame). Its yellow floor can pass for the title's gold,
         * so the title test is not asked here. */
        if (!titleScene && !intro && CountPixels(file, 0.f, 0.f, 1.f, 1.f, IsBrick) > 2000 &&
            CountPixels(file, 0.f, 0.f, 1.f, 1.f, IsLitScene) > 20000 && LetterBoxed(file))
            intro = frame;
        /* Below the menu panel, across the frame but clear of the key hints; not a frame of
         * the letter-boxed intro, whose floor and sky pass for the title's gold and stage. */
        if (title && !titleScene && !LetterBoxed(file) && CountPixels(file, 0.05f, 0.65f, 0.7f, 0.9f, IsLitScene) > 20000)
            titleScene = frame;
        /* After the title: the island's sky lights the upper left corner and its map shows
         * the brick of the walled piece, without the title's gold (the title's stage stands
         * under a sky of its own). */
        if (titleScene && !island && !title && CountPixels(file, 0.f, 0.f, 0.3f, 0.1f, IsLitScene) > 10000 &&
            CountPixels(file, 0.f, 0.25f, 1.f, 0.9f, IsBrick) > 500)
            island = frame;
    }
    EXPECT_GT(intro, 0) << "no captured frame before the title shows the intro's scene\n" << text;
    EXPECT_GT(titleScene, intro) << "no captured title frame shows a scene behind the menu\n" << text;
    EXPECT_GT(island, titleScene) << "no captured island frame shows the island's map\n" << text;
}

} // namespace

size_t ExpectMatchesGolden(const std::string &frame, const std::string &golden, int width, int height, int skipTop,
                           GoldenSkip skip)
{
    const int kTolerance = 8;
    const double kMaxBeyond = 0.005;
    if (getenv("TARQ_UPDATE_GOLDEN") && std::string(getenv("TARQ_UPDATE_GOLDEN")) == "1")
        fs::copy_file(frame, golden, fs::copy_options::overwrite_existing);
    int w = 0, h = 0, gw = 0, gh = 0;
    const std::vector<unsigned char> px = tarqrun::ReadFrame(frame, &w, &h);
    const std::vector<unsigned char> want = tarqrun::ReadFrame(golden, &gw, &gh);
    if (px.empty() || want.empty()) {
        ADD_FAILURE() << "frame or golden " << golden << " missing";
        return 0;
    }
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    EXPECT_EQ(gw, w);
    EXPECT_EQ(gh, h);
    size_t beyond = 0;
    std::vector<int> colours;
    if (w == gw && h == gh) {
        const size_t skipped = size_t(skipTop) * size_t(w);
        for (size_t i = 0; i < size_t(w) * size_t(h); i++) {
            int worst = 0;
            for (int c = 0; c < 3; c++)
                worst = std::max(worst, abs(int(px[i * 3 + c]) - int(want[i * 3 + c])));
            const int x = int(i % size_t(w)), y = int(i / size_t(w));
            const bool skipped_here = x >= skip.x0 && x < skip.x1 && y >= skip.y0 && y < skip.y1;
            beyond += i >= skipped && !skipped_here && worst > kTolerance;
            colours.push_back(px[i * 3] << 16 | px[i * 3 + 1] << 8 | px[i * 3 + 2]);
        }
    }
    EXPECT_LE(double(beyond), kMaxBeyond * w * h) << beyond << " pixels differ from " << golden;
    std::sort(colours.begin(), colours.end());
    return size_t(std::unique(colours.begin(), colours.end()) - colours.begin());
}

/* The render smoke run: the sample game's first level drawn offscreen by
 * scripts/render-smoke in the graphics-mode combinations the options offer, each frame
 * compared with its golden (tests/source/csource/app/golden/render_M_T_L.png) at a
 * per-channel tolerance of 8 with at most 0.5 % of the pixels beyond it, and checked to
 * be a level rather than a cleared frame: many colours, sky above, ground below.
 * TARQ_UPDATE_GOLDEN=1 rewrites the goldens from this run (look at them first). */
TEST_F(TarqRun, RenderSmokeFramesMatchTheirGoldens)
{
    LeaveLeaksToTheInProcessTests(); /* for the games render-smoke starts */
    const std::string golden = TestSourceDir() + "/tests/source/csource/app/golden";
    for (const char *modes : {"1,2,0", "0,0,0", "1,1,1", "0,2,1"}) {
        SCOPED_TRACE(modes);
        std::string out = path(std::string("smoke_") + modes);
        std::string command = "'" + TestSourceDir() + "/scripts/render-smoke' --game '" + game_ + "' --out '" + out +
                              "' --frames 40 --size 384x216 --modes " + modes + " >'" + path("smoke.log") + "' 2>&1";
        ASSERT_EQ(system(command.c_str()), 0) << readFile("smoke.log");
        std::string name = std::string("render_") + modes + ".png";
        for (char &c : name)
            c = c == ',' ? '_' : c;
        const std::string frame = out + "/frame_040.png";
        /* The in-game counters along the top slide by the menus' own clock, which runs on
         * real time: the band they cross is left out of the comparison. */
        EXPECT_GT(ExpectMatchesGolden(frame, golden + "/" + name, 384, 216, 216 * 15 / 100), 200u)
            << "a level, not a cleared frame";
        /* The sky is bluer than it is red at the top middle; the sand floor is redder
         * than it is blue at the bottom middle. */
        auto bluish = [](const unsigned char *p) { return p[2] > p[0]; };
        auto sandy = [](const unsigned char *p) { return p[0] > p[2] + 30; };
        EXPECT_GT(CountPixels(frame, 0.3f, 0.0f, 0.4f, 0.15f, +bluish), 300) << "sky";
        EXPECT_GT(CountPixels(frame, 0.2f, 0.85f, 0.8f, 1.0f, +sandy), 2000) << "ground";
    }
}

/* The wood of the cut-scene figures' panels: browner than the brick, darker than the sand. */
bool IsFigureWood(const unsigned char *p)
{
    const int r = p[0], g = p[1], b = p[2];
    return r >= 90 && r <= 170 && g >= 60 && g <= 110 && b >= 25 && b <= 65 && r - g >= 25 && r - g <= 60 &&
           g - b >= 25;
}

/* Cut-scene frames: render-smoke's frame 15 of the intro shows the hollow with the
 * scene's two figures standing on it (the gate's panel and the hero's stand-in, drawn
 * from the scene's model set); from frame 16 a block stands on the floor's right edge,
 * its high-definition part morphing on the GPU through the frames of the scene's sparse
 * morph (its top swells up and back), so its outline differs from frame 18 to frame 20,
 * where it is mid-swell. Frames 15 and 20 are compared with their goldens
 * (golden/intro_015.png, golden/intro_020.png) at the same tolerance as the level's. */
TEST_F(TarqRun, RenderSmokeIntroFramesShowTheFiguresAndTheMorphingBlockAndMatchTheirGoldens)
{
    LeaveLeaksToTheInProcessTests(); /* for the games render-smoke starts */
    const std::string out = path("smoke_intro");
    const std::string command = "'" + TestSourceDir() + "/scripts/render-smoke' --intro --game '" + game_ +
                                "' --out '" + out + "' --frames 20 --keep 15,18,20 --size 384x216 >'" +
                                path("smoke.log") + "' 2>&1";
    ASSERT_EQ(system(command.c_str()), 0) << readFile("smoke.log");
    const std::string golden = TestSourceDir() + "/tests/source/csource/app/golden";
    const std::string frame = out + "/frame_015.png";
    EXPECT_GT(ExpectMatchesGolden(frame, golden + "/intro_015.png", 384, 216, 0), 100u);
    /* The figures stand on the floor in the middle; the map alone has no wood there. */
    EXPECT_GT(CountPixels(frame, 0.28f, 0.2f, 0.62f, 0.5f, IsFigureWood), 400) << "the figures";

    /* The block, right of the brick: absent before its first frame, there after. */
    const float x0 = 0.62f, y0 = 0.2f, x1 = 0.8f, y1 = 0.55f;
    EXPECT_LT(CountPixels(frame, x0, y0, x1, y1, IsFigureWood), 20) << "no block yet";
    const std::string before = out + "/frame_018.png", mid = out + "/frame_020.png";
    EXPECT_GT(CountPixels(before, x0, y0, x1, y1, IsFigureWood), 200) << "the block";
    const int wood = CountPixels(mid, x0, y0, x1, y1, IsFigureWood);
    EXPECT_GT(wood, 200) << "the block, mid-swell";
    int w = 0, h = 0, bw = 0, bh = 0;
    const std::vector<unsigned char> a = ReadFrame(before, &w, &h), b = ReadFrame(mid, &bw, &bh);
    ASSERT_TRUE(!a.empty() && !b.empty() && bw == w && bh == h);
    int changed = 0;
    for (int y = int(y0 * h); y < int(y1 * h); y++)
        for (int x = int(x0 * w); x < int(x1 * w); x++)
            changed += IsFigureWood(&a[(y * w + x) * 3]) != IsFigureWood(&b[(y * w + x) * 3]);
    EXPECT_GT(changed, 60) << "the block's outline moves with its morph frames";
    EXPECT_GT(ExpectMatchesGolden(mid, golden + "/intro_020.png", 384, 216, 0), 100u);
}

/* Every display (plain, CRT, VGA) with ambient occlusion off and on, under the
 * high-definition lighting occlusion needs, on the sample game's first level and on the
 * title screen's scene, drawn by scripts/render-smoke at 480 x 270 (the retro image's
 * 240 lines fill only a corner of that target). Occlusion darkens creases, not lit
 * surfaces: the share of dark pixels over the scene's lit floor and walls grows by a few
 * hundredths at most (read from the wrong place of its texture, occlusion drew every lit
 * surface black under CRT and VGA). The CRT and VGA frames with occlusion are goldens
 * (golden/{level,title}_{crt,vga}_occlusion.png), the level's compared below its counters'
 * band, the title's around its menu. */
TEST_F(TarqRun, EveryDisplayWithAndWithoutOcclusionKeepsLitSurfacesLit)
{
    LeaveLeaksToTheInProcessTests(); /* for the games render-smoke starts */
    const std::string golden = TestSourceDir() + "/tests/source/csource/app/golden";
    struct Scene {
        const char *name, *option;
        float x0, y0, x1, y1; /* the lit scene, clear of the overlays */
        int skipTop;          /* golden rows left out: the level's counters */
        GoldenSkip skip;      /* and the title menu, whose highlight pulses on real time */
    } const scenes[] = {
        {"level", "", 0.1f, 0.35f, 0.9f, 0.95f, 270 * 15 / 100, {0, 0, 0, 0}},
        {"title", "--title", 0.05f, 0.6f, 0.75f, 0.8f, 0, {160, 78, 320, 165}},
    };
    const char *const displays[] = {"plain", "crt", "vga"};
    for (const Scene &scene : scenes) {
        for (int display = 0; display < 3; display++) {
            SCOPED_TRACE(std::string(scene.name) + " " + displays[display]);
            /* Both runs of a display at once: each steps its own fixed frame time. */
            std::string frames[2], command;
            for (int ao : {0, 2}) {
                const std::string out = path(std::string(scene.name) + "_" + displays[display] + "_" + std::to_string(ao));
                frames[ao / 2] = out + "/frame_040.png";
                command += "'" + TestSourceDir() + "/scripts/render-smoke' " + scene.option + " --game '" + game_ +
                           "' --out '" + out + "' --frames 40 --size 480x270 --modes 1,2,1," + std::to_string(ao) + "," +
                           std::to_string(display) + " >'" + out + ".log' 2>&1 & p" + std::to_string(ao) + "=$!; ";
            }
            command += "wait $p0 && wait $p2";
            ASSERT_EQ(system(command.c_str()), 0)
                << readFile(std::string(scene.name) + "_" + displays[display] + "_0.log")
                << readFile(std::string(scene.name) + "_" + displays[display] + "_2.log");
            const int area = int((scene.x1 - scene.x0) * 480) * int((scene.y1 - scene.y0) * 270);
            const int darkOff = CountPixels(frames[0], scene.x0, scene.y0, scene.x1, scene.y1, IsDark);
            const int darkOn = CountPixels(frames[1], scene.x0, scene.y0, scene.x1, scene.y1, IsDark);
            ASSERT_GE(darkOff, 0);
            EXPECT_LT(darkOff, area / 4) << "the scene is lit without occlusion";
            EXPECT_LT(darkOn, darkOff + area * 5 / 100) << darkOn << " dark pixels with occlusion, " << darkOff
                                                         << " without, of " << area;
            if (display != 0)
                ExpectMatchesGolden(frames[1],
                                    golden + "/" + scene.name + "_" + displays[display] + "_occlusion.png", 480, 270,
                                    scene.skipTop, scene.skip);
        }
    }
}

namespace {

/* A script's key presses: each key pressed after its wait and let go two frames later. */
std::string KeyPresses(const std::vector<std::pair<std::string, std::string>> &steps)
{
    std::string script;
    for (const auto &[wait, key] : steps)
        script += wait + " keydown " + key + "\n* 2 keyup " + key + "\n";
    return script;
}

/* The frames a run through the screens may take: the start-up, the films and the intro
 * need a few hundred, each script a few hundred more; a script that stalls (a screen
 * that never comes) ends here rather than at the test's overall limit. */
constexpr int kScreenRunFrames = 3000;

/* The title's keys to its audio panel: Options (third entry), then Audio (second). */
const std::vector<std::pair<std::string, std::string>> kToAudioPanel = {
    {"GS_MAIN_MENU 60", "Down"}, {"* 10", "Down"}, {"* 10", "Return"}, {"* 20", "Down"}, {"* 10", "Return"}};

/* The byte of the music volume in game.sav: after the file's hash and the version, in
 * the payload's option block. */
size_t MusicVolumeByte()
{
    return 8 + 4 + SAVE_OPTIONS_OFFSET + offsetof(OptionBlock, musicVolume);
}

/* A gold pip of the audio panel's volume rows (#f0c020), not the blended edges. */
bool IsPipGold(const unsigned char *p) { return abs(p[0] - 0xf0) < 24 && abs(p[1] - 0xc0) < 24 && p[2] < 0x50; }

/* The filled pips of the topmost volume row the frame shows (the music row, the focus
 * being on another row): solid gold squares of a pip's size side by side, counted along
 * the first line of the panel that crosses at least three; -1 when none. A pip is 16 of
 * the 1080 lines of the UI's 16:9 area, letterboxed in the window. */
int FilledPipsOfTheFirstRow(const Capture &f)
{
    const int uiHeight = std::min(f.h, f.w * 9 / 16);
    const int pip = std::max(3, int(16.0 * uiHeight / 1080.0 + 0.5));
    auto gold = [&](int x, int y) { return IsPipGold(&f.rgb[(size_t(y) * size_t(f.w) + size_t(x)) * 3]); };
    /* Gold runs of a pip's width along line y whose columns stay gold a pip's height down. */
    auto squares = [&](int y) {
        int n = 0, run = 0;
        for (int x = 0; x <= f.w; x++) {
            if (x < f.w && gold(x, y)) {
                run++;
                continue;
            }
            if (run >= pip - 2 && run <= pip + 2) {
                bool solid = true;
                for (int dy = 0; dy < pip - 2 && solid; dy++)
                    for (int dx = x - run + 1; dx < x - 1 && solid; dx++)
                        solid = gold(dx, y + dy);
                n += solid;
            }
            run = 0;
        }
        return n;
    };
    /* Below the title and its subtitle: the option panels start 260 of the 1080 lines
     * down the UI's area. */
    const int top = (f.h - uiHeight) / 2 + 250 * uiHeight / 1080;
    for (int y = top; y + pip < f.h; y++)
        if (squares(y) >= 3)
            return squares(y);
    return -1;
}

} // namespace

/* The music volume turned down three steps on the title's audio panel and the panel left:
 * the save file holds the new level at once, and the next start's audio panel shows it
 * (eight filled pips of sixteen where a first start shows eleven). */
TEST_F(TarqRun, AVolumeSetOnTheAudioPanelIsKeptAcrossARestart)
{
    std::vector<std::pair<std::string, std::string>> turnDown = kToAudioPanel;
    turnDown.insert(turnDown.end(), {{"* 20", "Left"}, {"* 6", "Left"}, {"* 6", "Left"}, {"* 10", "Escape"}});
    writeFile("turn_down.txt", KeyPresses(turnDown) + "* 20 quit\n");
    std::error_code ec;
    ASSERT_EQ(finish(start(game_, {}, kScreenRunFrames, {{"TARQ_RUN_SCRIPT", path("turn_down.txt")}, {"TARQ_FIXED_FRAME_TIME", "0.0333333"}}), RoomFor(120)), 0)
        << log();
    expectInOrder(log(), {"Game state GS_LOADING -> GS_MAIN_MENU", "Script: step 18: * 2 keyup Escape", "Script: step 19: * 20 quit"});
    const std::string save = readFile("home/.local/share/TarqRemaster/SaveData/game.sav");
    ASSERT_GT(save.size(), MusicVolumeByte());
    EXPECT_EQ(int(uint8_t(save[MusicVolumeByte()])), 8) << "the music volume in the save file";

    /* The next start: the panel, the focus moved down off the music row. */
    const std::string captures = path("captures");
    fs::create_directories(captures);
    std::vector<std::pair<std::string, std::string>> look = kToAudioPanel;
    look.push_back({"* 20", "Down"});
    writeFile("look.txt", KeyPresses(look) + "* 30 capture audio_panel\n* 5 quit\n");
    fs::remove(pref("output.log"), ec);
    ASSERT_EQ(finish(start(game_, {}, kScreenRunFrames,
                           {{"TARQ_RUN_SCRIPT", path("look.txt")}, {"TARQ_FIXED_FRAME_TIME", "0.0333333"},
                            {"KIT_CAPTURE_DIR", captures}, {"KIT_CAPTURE_FRAMES", "0"}}),
                     RoomFor(120)),
              0)
        << log();
    Capture panel;
    ASSERT_TRUE(panel.load(captures + "/audio_panel.png")) << log();
    EXPECT_EQ(FilledPipsOfTheFirstRow(panel), 8) << "the music row of " << captures << "/audio_panel.png";
}

/* The intro cut-scene left to run, then skipped by its key (Delete) once the skip may
 * act: the skipped one ends sooner, and both go on to the title. */
TEST_F(TarqRun, TheIntroIsSkippedByItsKey)
{
    auto framesOfTheIntro = [&](const std::string &script) {
        writeFile("intro.txt", script + "GS_MAIN_MENU 10 quit\n");
        std::error_code ec;
        fs::remove(pref("output.log"), ec);
        EXPECT_EQ(finish(start(game_, {}, kScreenRunFrames, {{"TARQ_RUN_SCRIPT", path("intro.txt")}, {"TARQ_FIXED_FRAME_TIME", "0.0333333"}}), RoomFor(120)), 0)
            << log();
        const std::string text = log();
        expectInOrder(text, {"Game state GS_LOADING -> GS_INTRO", "Cut-scene 0 \"intro\" ended after ",
                             "Game state GS_INTRO -> GS_LOADING", "Game state GS_LOADING -> GS_MAIN_MENU"});
        const size_t at = text.find("\"intro\" ended after ");
        return at == std::string::npos ? -1 : atoi(text.c_str() + at + strlen("\"intro\" ended after "));
    };
    const int whole = framesOfTheIntro("");
    const int skipped = framesOfTheIntro(KeyPresses({{"GS_INTRO 15", "Delete"}}));
    EXPECT_GT(whole, 0);
    EXPECT_GT(skipped, 0);
    EXPECT_LT(skipped, whole) << "the intro ran its " << whole << " frames though its skip key was pressed";
}

namespace {

/* The title's keys to the bonus browser (its fourth entry), which opens on its top menu
 * with the interviews chosen. The last key is let go once the browser is there: a step
 * waiting on a state waits for an entry after the step before it. */
const std::string kToBonus = "GS_MAIN_MENU 60 keydown Down\n* 2 keyup Down\n* 10 keydown Down\n* 2 keyup Down\n"
                             "* 10 keydown Down\n* 2 keyup Down\n* 10 keydown Return\nGS_BONUS_CONTENT 0 keyup Return\n";

/* The gold of a picture's frame in the bonus browser (#f0c020), drawn opaque. */
bool IsFrameGold(const unsigned char *p) { return abs(p[0] - 0xf0) < 10 && abs(p[1] - 0xc0) < 10 && abs(p[2] - 0x20) < 10; }

/* The box of the frame's gold pixels between the heights y0 and y1 (fractions), or an
 * empty box. */
struct GoldBox {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    bool found() const { return x1 > x0 && y1 > y0; }
    double aspect(double border) const { return (x1 - x0 + 1 - 2 * border) / (y1 - y0 + 1 - 2 * border); }
};
GoldBox GoldIn(const Capture &f, float top, float bottom)
{
    GoldBox b;
    for (int y = int(top * f.h); y < int(bottom * f.h); y++)
        for (int x = 0; x < f.w; x++)
            if (IsFrameGold(&f.rgb[(size_t(y) * size_t(f.w) + size_t(x)) * 3])) {
                b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x);
                b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
            }
    return b;
}

/* The windows of a quarter of a second, from the start of the disk driver's sound, in
 * which channel 0 carries hz0 and channel 1 hz1 as nearly all of their sound. */
std::vector<double> SecondsOfTone(const std::vector<float> &stereo, double hz0, double hz1)
{
    std::vector<double> at;
    const size_t window = 48000 / 4, frames = stereo.size() / 2;
    for (size_t first = 0; first + window <= frames; first += window / 2)
        if (ToneShare(stereo, first, window, 0, hz0) > 0.8 && ToneShare(stereo, first, window, 1, hz1) > 0.8)
            at.push_back(double(first) / 48000.0);
    return at;
}

std::vector<float> DiskSound(const std::string &raw)
{
    std::vector<float> stereo(raw.size() / sizeof(float));
    memcpy(stereo.data(), raw.data(), stereo.size() * sizeof(float));
    return stereo;
}

} // namespace

/* The bonus browser's pictures as a player pages and zooms them: the first book of the
 * gallery's first set shows its front page in its gold frame, 4 to 3 as the sample's
 * pictures are, in the middle of the screen, with nothing over it; the next page likewise;
 * zoomed, the picture is larger and keeps its shape. */
TEST_F(TarqRun, TheBonusPicturesArePagedAndZoomedKeepingTheirShape)
{
    const std::string captures = path("captures");
    fs::create_directories(captures);
    /* The gallery (third on the top menu), its first set (the epic), and that set's first
     * book of pictures. */
    const std::string page = kToBonus +
                             KeyPresses({{"* 30", "Down"}, {"* 10", "Down"}, {"* 10", "Return"}, {"* 30", "Return"},
                                         {"* 30", "Return"}}) +
                             "* 40 capture pictures\n";
    const std::string next = KeyPresses({{"* 5", "Right"}}) + "* 40 capture next_picture\n";
    const std::string zoom = KeyPresses({{"* 5", "Return"}}) + "* 40 capture zoomed\n* 5 quit\n";
    writeFile("bonus.txt", page + next + zoom);
    ASSERT_EQ(finish(start(game_, {}, kScreenRunFrames,
                           {{"TARQ_RUN_SCRIPT", path("bonus.txt")}, {"TARQ_FIXED_FRAME_TIME", "0.0333333"},
                            {"KIT_CAPTURE_DIR", captures}, {"KIT_CAPTURE_FRAMES", "0"}}),
                     RoomFor(120)),
              0)
        << log();
    expectInOrder(log(), {"Game state GS_MAIN_MENU -> GS_BONUS_CONTENT", "capture pictures", "capture next_picture",
                          "capture zoomed", "quit"});

    double heights[3] = {};
    const char *const shots[] = {"pictures", "next_picture", "zoomed"};
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(captures + "/" + shots[i] + ".png");
        Capture f;
        ASSERT_TRUE(f.load(captures + "/" + shots[i] + ".png"));
        /* Below the page's gold title and its picture's name (200 of the 1080 lines of
         * the UI's 16:9 area, letterboxed in the window), above the picture's notes. */
        const float uiHeight = float(std::min(f.h, f.w * 9 / 16)), uiTop = (f.h - uiHeight) / 2.f;
        const GoldBox b = GoldIn(f, (uiTop + 200.f * uiHeight / 1080.f) / f.h, (uiTop + 870.f * uiHeight / 1080.f) / f.h);
        ASSERT_TRUE(b.found());
        const double border = 4.0 * uiHeight / 1080.0;
        EXPECT_NEAR(b.aspect(border), 640.0 / 480.0, 0.04)
            << "frame (" << b.x0 << "," << b.y0 << ")-(" << b.x1 << "," << b.y1 << ")";
        EXPECT_NEAR((b.x0 + b.x1) / 2.0, f.w / 2.0, f.w * 0.03) << "the front picture stands in the middle";
        /* Nothing drawn over it: its frame is whole gold on every side (a neighbour laid
         * over the front picture dims the part it covers). */
        int whole = 0, edge = 0;
        for (int y = b.y0 + 1; y < b.y1; y++, edge += 2)
            whole += IsFrameGold(&f.rgb[(size_t(y) * size_t(f.w) + size_t(b.x0 + 1)) * 3]) +
                     IsFrameGold(&f.rgb[(size_t(y) * size_t(f.w) + size_t(b.x1 - 1)) * 3]);
        for (int x = b.x0 + 1; x < b.x1; x++, edge += 2)
            whole += IsFrameGold(&f.rgb[(size_t(b.y0 + 1) * size_t(f.w) + size_t(x)) * 3]) +
                     IsFrameGold(&f.rgb[(size_t(b.y1 - 1) * size_t(f.w) + size_t(x)) * 3]);
        EXPECT_GT(whole, edge * 97 / 100) << "the front picture's frame is covered in part";
        heights[i] = b.y1 - b.y0;
    }
    EXPECT_NEAR(heights[1], heights[0], 2.0) << "the next picture is framed as the first";
    EXPECT_GT(heights[2], heights[0] * 1.2) << "the zoomed picture is larger";
}

/* A bonus film chosen in the browser (the first interview) plays on the film screen, seen
 * (its moving colour bars in the frames) and heard (its tone, 392 Hz on the left and
 * 588 Hz on the right, in what SDL's disk driver writes), and the browser comes back. */
TEST_F(TarqRun, ABonusFilmIsSeenAndHeard)
{
    const std::string captures = path("captures");
    fs::create_directories(captures);
    /* The interviews, and the first one's film; its key let go once the film is on. */
    std::string script = kToBonus + KeyPresses({{"* 30", "Return"}}) + "* 30 keydown Return\nGS_FMV 0 keyup Return\n";
    /* Early in the film, which plays on the clock however slow the frames come. */
    for (int shot = 1; shot <= 4; shot++)
        script += "* 2 capture film_" + std::to_string(shot) + "\n";
    script += "* 300 quit\n";
    writeFile("film.txt", script);
    ASSERT_EQ(finish(start(game_, {}, kScreenRunFrames,
                           {{"TARQ_RUN_SCRIPT", path("film.txt")}, {"TARQ_FIXED_FRAME_TIME", "0.0333333"},
                            {"KIT_CAPTURE_DIR", captures}, {"KIT_CAPTURE_FRAMES", "0"}, {"SDL_AUDIODRIVER", "disk"},
                            {"SDL_DISKAUDIOFILE", path("sound.raw")}}),
                     RoomFor(120)),
              0)
        << log();
    expectInOrder(log(), {"Game state GS_MAIN_MENU -> GS_BONUS_CONTENT", "Game state GS_BONUS_CONTENT -> GS_FMV",
                          "Game state GS_FMV -> GS_BONUS_CONTENT", "quit"});
    int shown = 0;
    for (int shot = 1; shot <= 4; shot++) {
        Capture f;
        if (f.load(captures + "/film_" + std::to_string(shot) + ".png"))
            shown += FilmBarColours(f) >= 4;
    }
    EXPECT_GE(shown, 2) << "captured frames of " << captures << " showing the film's colour bars";
    EXPECT_FALSE(SecondsOfTone(DiskSound(readFile("sound.raw")), 392, 588).empty()) << "the film's tone was not heard";
}

/* A music page of the bonus browser (Music, its soundtrack set, the original tracks)
 * plays its first track as it opens:
 * its notes, 261.63 Hz and then the long 523.25 Hz, are heard in what the disk driver
 * writes. */
TEST_F(TarqRun, ABonusMusicPageIsHeard)
{
    writeFile("music.txt", kToBonus +
                               KeyPresses({{"* 30", "Down"}, {"* 10", "Down"}, {"* 10", "Down"}, {"* 10", "Return"}, {"* 30", "Return"},
                                           {"* 30", "Return"}}) +
                               "* 120 quit\n");
    ASSERT_EQ(finish(start(game_, {}, kScreenRunFrames,
                           {{"TARQ_RUN_SCRIPT", path("music.txt")}, {"TARQ_FIXED_FRAME_TIME", "0.0333333"},
                            {"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", path("sound.raw")}}),
                     RoomFor(120)),
              0)
        << log();
    expectInOrder(log(), {"Game state GS_MAIN_MENU -> GS_BONUS_CONTENT", "Bonus music: playing ", "om01", "quit"});
    const std::vector<float> sound = DiskSound(readFile("sound.raw"));
    const std::vector<double> low = SecondsOfTone(sound, 261.63, 261.63), high = SecondsOfTone(sound, 523.25, 523.25);
    ASSERT_FALSE(low.empty()) << "the track's first note was not heard";
    ASSERT_FALSE(high.empty()) << "the track's last note was not heard";
    EXPECT_GT(high.back(), low.front()) << "the last note came before the first";
}
