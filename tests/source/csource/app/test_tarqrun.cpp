/* Runs the real game executable of the build's game folder headless: a temporary HOME,
 * offscreen video, dummy audio, no display, and TARQ_QUIT_AFTER_FRAMES for the quit. */
#include <fcntl.h>
#include <linux/capability.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "source/csource/app/savemanager.h"
#include "tests/source/csource/game_test_support.h"
#include "tests/support/test_support.h"
#include "vorlex/core/fw/vxfw.h"
#include "vorlex/core/fw/vxres.h"
#include "vorlex/core/pixelmap/vxpixelmap.h"
#include "vorlex/core/pixelmap/vxpmfile.h"

#include <stb/stb_image.h>

/* Last: Xlib's macros (None, Bool, Status ...) would clash with names above. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace fs = std::filesystem;

namespace {

/* The exit code of a child that was to run as a user but could not shed root's rights. */
constexpr int kCannotRunAsUser = 125;

/* Root passes every permission check: a run that must meet a read-only folder drops the
 * rights that bypass them (for itself and what it executes) and keeps uid 0, the owner
 * of the test's folders. False when the rights cannot be dropped. */
bool DropRootFileRights()
{
    if (geteuid() != 0)
        return true;
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
        if (prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0)
            return false;
    /* Nothing inherited across exec gives them back. */
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    data[0].inheritable = data[1].inheritable = 0;
    return syscall(SYS_capset, &header, data) == 0;
}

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

/* Whether a capture of w x h is in the folder within `seconds`. */
bool WaitForCapture(const std::string &folder, int w, int h, int seconds)
{
    for (int i = 0; i < seconds * 20; i++) {
        std::error_code ec;
        for (const fs::directory_entry &e : fs::directory_iterator(folder, ec)) {
            int fw = 0, fh = 0;
            if (PngSize(e.path().string(), &fw, &fh) && fw == w && fh == h)
                return true;
        }
        usleep(50 * 1000);
    }
    return false;
}

/* The top-level window that process `pid` made (its _NET_WM_PID), waited for up to
 * `seconds`; 0 when none appeared. */
Window WindowOfProcess(Display *x, pid_t pid, int seconds)
{
    Atom pidAtom = XInternAtom(x, "_NET_WM_PID", False);
    for (int i = 0; i < seconds * 20; i++) {
        Window root = DefaultRootWindow(x), parent = 0, *children = nullptr;
        unsigned int count = 0;
        Window found = 0;
        if (XQueryTree(x, root, &root, &parent, &children, &count)) {
            for (unsigned int c = 0; c < count && !found; c++) {
                Atom type = 0;
                int format = 0;
                unsigned long items = 0, after = 0;
                unsigned char *data = nullptr;
                if (XGetWindowProperty(x, children[c], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                       &after, &data) == Success &&
                    data && items == 1 && format == 32 && *reinterpret_cast<unsigned long *>(data) == (unsigned long)pid)
                    found = children[c];
                if (data)
                    XFree(data);
            }
            if (children)
                XFree(children);
        }
        if (found)
            return found;
        usleep(50 * 1000);
    }
    return 0;
}

/* One key event of a sequence sent to a window. */
struct KeyEvent {
    KeySym sym;
    unsigned int state;
    int type;
};

/* Sends the window the key events in order, as the keyboard would. */
void SendKeys(Display *x, Window window, const std::vector<KeyEvent> &keys)
{
    for (const KeyEvent &k : keys) {
        XKeyEvent e{};
        e.type = k.type;
        e.display = x;
        e.window = window;
        e.root = DefaultRootWindow(x);
        e.time = CurrentTime;
        e.same_screen = True;
        e.keycode = XKeysymToKeycode(x, k.sym);
        e.state = k.state;
        XSendEvent(x, window, True, k.type == KeyPress ? KeyPressMask : KeyReleaseMask, reinterpret_cast<XEvent *>(&e));
        XSync(x, False);
        usleep(50 * 1000);
    }
}

/* Sends the window a press and release of Alt+Return. */
void PressAltReturn(Display *x, Window window)
{
    SendKeys(x, window, {{XK_Alt_L, 0, KeyPress}, {XK_Return, Mod1Mask, KeyPress},
                         {XK_Return, Mod1Mask, KeyRelease}, {XK_Alt_L, Mod1Mask, KeyRelease}});
}

/* The game folder: from the test environment, else the build's game folder found from
 * this executable's place in the build tree (tests/source/csource/). */
std::string GameFolder()
{
    std::string dir = TestGameDir();
    if (dir != "." && fs::exists(dir + "/tarq"))
        return dir;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return dir;
    return (exe.parent_path() / "../../../game").lexically_normal().string();
}

class TarqRun : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        game_ = GameFolder();
        while (game_.size() > 1 && game_.back() == '/')
            game_.pop_back();
        if (!fs::exists(game_ + "/tarq") || !fs::exists(game_ + "/gdata/maps.idx"))
            GTEST_SKIP() << "the game folder is not built: " << game_;
    }
    void TearDown() override
    {
        if (displayLock_ >= 0)
            close(displayLock_);
        displayLock_ = -1;
        TempDirTest::TearDown();
    }
    /* The X display, held for this test alone until it ends: with no window manager the
     * keyboard focus follows the pointer, so another test's window opening over the
     * game's takes the focus away and the game pauses, as it should for a player. Null
     * without a display. */
    const char *ownDisplay()
    {
        const char *display = getenv("DISPLAY");
        if (!display || !*display)
            return nullptr;
        if (displayLock_ < 0) {
            displayLock_ = open("/tmp/tarq-test-display.lock", O_CREAT | O_RDWR | O_CLOEXEC, 0666);
            if (displayLock_ >= 0)
                flock(displayLock_, LOCK_EX);
        }
        return display;
    }
    /* Runs tarq (from folder) with args, its standard output and error going to
     * "tarq.err"; returns its exit code, or -1 when it had not ended after the time limit
     * (it is then killed). With asUser_, root's rights over files are dropped first. */
    int run(const std::string &folder, std::vector<std::string> args, int frames = 90, int seconds = 180)
    {
        return finish(start(folder, std::move(args), frames), seconds);
    }
    /* Starts tarq as run() does, with the extra environment `env`; a DISPLAY among it
     * gives the game that X display and its window instead of offscreen video. Returns
     * the child's id for finish(). */
    pid_t start(const std::string &folder, std::vector<std::string> args, int frames,
                const std::vector<std::pair<std::string, std::string>> &env = {})
    {
        pid_t pid = fork();
        if (pid == 0) {
            setenv("HOME", path("home").c_str(), 1);
            setenv("XDG_DATA_HOME", path("home/.local/share").c_str(), 1);
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("TARQ_QUIT_AFTER_FRAMES", std::to_string(frames).c_str(), 1);
            setenv("I_VALUE_MY_PRIVACY", "1", 1);
            LeaveLeaksToTheInProcessTests();
            unsetenv("DISPLAY"); /* no error box may wait for a click */
            unsetenv("WAYLAND_DISPLAY");
            for (const auto &[name, value] : env) {
                setenv(name.c_str(), value.c_str(), 1);
                if (name == "DISPLAY")
                    unsetenv("SDL_VIDEODRIVER");
            }
            if (asUser_ && !DropRootFileRights())
                _exit(kCannotRunAsUser);
            if (!workDir_.empty() && chdir(workDir_.c_str()) != 0)
                _exit(126);
            int out = open(path("tarq.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out >= 0) {
                dup2(out, 1);
                dup2(out, 2);
                close(out);
            }
            std::string exe = folder + "/tarq";
            std::vector<char *> argv{(char *)exe.c_str()};
            for (std::string &a : args)
                argv.push_back((char *)a.c_str());
            argv.push_back(nullptr);
            execv(exe.c_str(), argv.data());
            _exit(127);
        }
        return pid;
    }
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
        return pid > 0 ? finish(pid, 240) : -1;
    }
    /* Waits for the child started by start(): its exit code, or -1 when it had not ended
     * after `seconds` (it is then killed). */
    int finish(pid_t pid, int seconds)
    {
        if (pid <= 0)
            return -1;
        int status = 0;
        for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; waited++) {
            if (waited >= seconds * 20) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                return -1;
            }
            usleep(50 * 1000);
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    /* A copy of the game folder to damage. */
    std::string copyGame()
    {
        std::string copy = path("game");
        fs::create_directories(copy);
        fs::copy(game_ + "/tarq", copy + "/tarq");
        fs::copy(game_ + "/tarq.db", copy + "/tarq.db");
        fs::copy(game_ + "/gdata", copy + "/gdata", fs::copy_options::recursive);
        return copy;
    }
    /* Whether the log holds `text` within `seconds`. */
    bool waitForLog(const std::string &text, int seconds)
    {
        for (int i = 0; i < seconds * 20; i++) {
            if (log().find(text) != std::string::npos)
                return true;
            usleep(50 * 1000);
        }
        return false;
    }
    std::string pref(const std::string &name = "") { return path("home/.local/share/TarqRemaster/" + name); }
    std::string log() { return readFile("home/.local/share/TarqRemaster/output.log"); }
    /* Positions of the texts in the log, in order; fails when one is missing or early. */
    void expectInOrder(const std::string &text, const std::vector<std::string> &parts)
    {
        size_t pos = 0;
        for (const std::string &p : parts) {
            size_t at = text.find(p, pos);
            ASSERT_NE(at, std::string::npos) << "missing after position " << pos << ": " << p << "\n" << text;
            pos = at + p.size();
        }
    }
    std::string game_;
    bool asUser_ = false;
    int displayLock_ = -1;
    std::string workDir_; /* the child's working folder when set (as scripts/play runs it) */
};

TEST_F(TarqRun, StartsRunsTheStartUpStatesAndQuits)
{
    /* The intro cut-scene plays its frames at 30 a second before the main menu. */
    ASSERT_EQ(run(game_, {}, 240), 0) << log();
    std::string text = log();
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
    ASSERT_EQ(finish(pid, 120), 0) << log();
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
                         "Script: step 4: GS_GAME 30 warp 10 1 (the hero at 9.50 0.00 8.00, facing 1024)",
                         "Game state GS_GAME -> GS_GAME",
                         /* the door of the second map back to the first, at the linked door */
                         "Script: step 5: GS_GAME 30 drop 4 4 1.5", "Game state GS_GAME -> GS_GAME",
                         "$Finding Linked Door", "Script: step 6: GS_GAME 30 levelend 3 (the hero at 11.00",
                         /* the level end: the island, with the slot saved */
                         "Game state GS_GAME -> GS_LOADING", "Game state GS_LOADING -> GS_ISLAND",
                         "Script: step 7: GS_ISLAND 10 quit"});
    EXPECT_EQ(text.find("is missing"), std::string::npos) << text;
    EXPECT_EQ(UnexplainedProblems(text), std::vector<std::string>{}) << text;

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
        {"MP010_00.MAP", "(the hero at 9.50 0.00 8.00, facing 1024)"},
        {"MP011_00.MAP", "(the hero at 13.50 0.00 6.00, facing 1024)"},
    };
    for (const auto &m : maps) {
        SCOPED_TRACE(m.map);
        fs::remove(path("home/.local/share/TarqRemaster/output.log")); /* each run's own log */
        writeFile("home/.local/share/TarqRemaster/config.ini", "[Display]\nLogLevel=5\n");
        writeFile("flow.txt", "GS_GAME 30 quit\n");
        workDir_ = game_;
        pid_t pid = start(game_, {"-map", m.map}, 20000, {{"TARQ_RUN_SCRIPT", path("flow.txt")}});
        ASSERT_EQ(finish(pid, 60), 0) << log();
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

    /* The preference path a file: start-up ends with its error, or the game runs.
     * Without a preference folder the log is "output.log" in the working folder. */
    fs::remove_all(path("home/.local/share"));
    writeFile("home/.local/share", "not a folder");
    int code = run(game_, {}, 30, 60);
    std::string said = readFile("tarq.err") + readFile("output.log");
    EXPECT_TRUE(code == 0 || code == 1) << code << "\n" << said;
    if (code == 1) {
        EXPECT_NE(said.find("ERROR: Error initialising platform."), std::string::npos)
            << "an end without its reason:\n" << said;
    }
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
    Window window = WindowOfProcess(x, pid, 30);
    /* The main loop runs (start-up has set the window's mode and size) once frames are
     * presented: the resize comes after. */
    int w = 0, h = 0;
    bool presented = false;
    for (int i = 0; i < 600 && !presented; i++, usleep(50 * 1000))
        presented = PngSize(captures + "/frame_00010.png", &w, &h);
    bool resized = window && presented;
    if (resized) {
        XResizeWindow(x, window, 640, 360);
        XSync(x, False);
        resized = waitForLog("kit: window swap chain 640x360", 30);
        /* Some frames at the new size. */
        resized = resized && WaitForCapture(captures, 640, 360, 30);
    }
    /* Alt+Return: the window mode cycles to fullscreen at the configured fullscreen size,
     * and the swap chain follows the window again. */
    bool fullscreen = false;
    if (resized) {
        size_t before = log().size();
        PressAltReturn(x, window);
        for (int i = 0; i < 600 && !fullscreen; i++, usleep(50 * 1000))
            fullscreen = log().find("kit: window swap chain", before) != std::string::npos;
    }
    kill(pid, SIGTERM);
    int code = finish(pid, 60);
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

/* Pixels of a captured frame that pass test, counted in the rectangle of fractions
 * (x0, y0)-(x1, y1) of the frame; -1 when the PNG cannot be read. */
int CountPixels(const std::string &file, float x0, float y0, float x1, float y1,
                bool (*test)(const unsigned char *rgb))
{
    int w = 0, h = 0, n = 0;
    unsigned char *px = stbi_load(file.c_str(), &w, &h, &n, 3);
    if (!px)
        return -1;
    int count = 0;
    for (int y = int(y0 * h); y < int(y1 * h); y++)
        for (int x = int(x0 * w); x < int(x1 * w); x++)
            count += test(px + (size_t(y) * size_t(w) + size_t(x)) * 3);
    stbi_image_free(px);
    return count;
}

bool IsPanelBlue(const unsigned char *p) { return abs(p[0] - 0x1e) < 12 && abs(p[1] - 0x3a) < 12 && abs(p[2] - 0x5a) < 12; }
bool IsLightText(const unsigned char *p) { return p[0] > 180 && p[1] > 170 && p[2] > 140; }
bool IsTitleGold(const unsigned char *p) { return p[0] > 200 && p[1] > 150 && p[1] < 220 && p[2] < 90; }
/* The loading text: thin letters, their light colour blended into the panel. */
bool IsTextOnPanel(const unsigned char *p) { return p[0] > 110 && p[1] > 110 && p[2] > 100 && abs(p[0] - p[1]) < 40; }
/* Small gold figures, their edges blended into the panel. */
bool IsGoldText(const unsigned char *p) { return p[0] > 150 && p[1] > 100 && p[2] < 90 && p[0] > p[1]; }
bool IsSpinnerRed(const unsigned char *p) { return p[0] > 200 && p[1] < 90 && p[2] < 70; }

/* Under an X server: the real UI root draws the loading screen (its panel and the text;
 * the turning icon only once the load has taken a second) while the start-up loads, and
 * then the title screen's document (its gold title and the light menu texts on the
 * panel). */
TEST_F(TarqRun, TheLoadingAndTitleScreensAreDrawn)
{
    const char *display = ownDisplay();
    if (!display)
        GTEST_SKIP() << "no X display";
    std::string captures = path("captures");
    fs::create_directories(captures);
    const int frames = 120;
    pid_t pid = start(game_, {}, frames, {{"DISPLAY", display}, {"KIT_CAPTURE_DIR", captures},
                                          {"KIT_CAPTURE_FRAMES", "1-" + std::to_string(frames)}});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(finish(pid, 120), 0) << log();
    int loading = 0, title = 0, spinner = 0;
    for (int frame = 1; frame <= frames; frame++) {
        char name[32];
        snprintf(name, sizeof name, "/frame_%05d.png", frame);
        const std::string file = captures + name;
        if (!fs::exists(file))
            continue;
        /* The loading panel sits in the lower right corner; the title at the top middle. */
        if (!loading && CountPixels(file, 0.7f, 0.8f, 1.f, 1.f, IsPanelBlue) > 2000 &&
            CountPixels(file, 0.7f, 0.8f, 1.f, 1.f, IsTextOnPanel) > 60)
            loading = frame;
        if (CountPixels(file, 0.7f, 0.8f, 1.f, 1.f, IsSpinnerRed) > 50)
            spinner = frame;
        if (!title && CountPixels(file, 0.3f, 0.1f, 0.7f, 0.25f, IsTitleGold) > 500 &&
            CountPixels(file, 0.35f, 0.28f, 0.65f, 0.6f, IsLightText) > 500)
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
    Window window = WindowOfProcess(x, pid, 30);
    bool island = false;
    if (window && waitForLog("UI: SwitchScreen 3", 120)) {
        /* The screen's fade and input settle are over well within this. */
        auto press = [&](const char *key) {
            usleep(1500 * 1000);
            const std::string command =
                "xdotool key --window " + std::to_string((unsigned long)window) + " " + key + " >/dev/null 2>&1";
            EXPECT_EQ(system(command.c_str()), 0) << command;
        };
        press("Return"); /* "New Game": the save slots */
        press("Return"); /* the first slot, empty: a new game */
        island = waitForLog("Game state GS_LOADING -> GS_ISLAND", 120);
    }
    kill(pid, SIGTERM);
    EXPECT_EQ(finish(pid, 60), 0) << log();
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
        if (!title && CountPixels(file, 0.3f, 0.1f, 0.7f, 0.25f, IsTitleGold) > 500 &&
            CountPixels(file, 0.35f, 0.28f, 0.65f, 0.6f, IsLightText) > 500)
            title = frame;
        if (title && !saves && CountPixels(file, 0.3f, 0.65f, 0.7f, 0.75f, IsPanelBlue) > 5000)
            saves = frame;
    }
    EXPECT_GT(title, 0) << "no captured frame shows the title screen";
    EXPECT_GT(saves, title) << "no captured frame after it shows the save slots";
}

/* Under an X server, the first level played by key presses (SDL key events, as the
 * keyboard sends them, from the scripted run): Escape opens the pause menu over the
 * veiled level and Escape again closes it; the hero backs along the crystal trail, the
 * crystal counter slides in, the level statistics show once the third
 * crystal is held, and Return accepts them, so play goes on to the island. */
TEST_F(TarqRun, TheFirstLevelPausesResumesAndGoesOnPastItsStatistics)
{
    const char *display = ownDisplay();
    if (!display)
        GTEST_SKIP() << "no X display";
    writeFile("home/.local/share/TarqRemaster/config.ini", "[Display]\nLogLevel=5\n");
    writeFile("flow.txt", "GS_GAME 40 keydown Escape\n"
                          "* 2 keyup Escape\n"
                          "* 30 keydown Escape\n"
                          "* 2 keyup Escape\n"
                          "* 20 keydown Down\n"
                          "* 100 keyup Down\n"
                          "* 60 keydown Return\n"
                          "* 2 keyup Return\n"
                          "GS_ISLAND 10 quit\n");
    std::string captures = path("captures");
    const int frames = 420;
    ASSERT_EQ(playFirstLevelScripted(display, captures, frames), 0) << log();
    std::string text = log();
    expectInOrder(text, {"UI: SwitchScreen 5\n", "Script: step 1: GS_GAME 40 keydown Escape",
                         "Script: step 3: * 30 keydown Escape", "UI: OnTallyStart", "Script: step 7: * 60 keydown Return",
                         "Game state GS_GAME -> GS_LOADING", "Game state GS_LOADING -> GS_ISLAND"});
    /* The frames: the pause menu's gold "Resume" bar in the middle; later none (resumed);
     * the crystal counter in the upper left; then the statistics' gold figures. */
    int paused = 0, resumed = 0, hidden = 0, counter = 0, stats = 0;
    for (int frame = 1; frame <= frames; frame++) {
        char name[32];
        snprintf(name, sizeof name, "/frame_%05d.png", frame);
        const std::string file = captures + name;
        if (!fs::exists(file))
            continue;
        const int bar = CountPixels(file, 0.38f, 0.31f, 0.62f, 0.34f, IsTitleGold);
        if (!paused && bar > 3000)
            paused = frame;
        else if (paused && !resumed && bar < 100)
            resumed = frame;
        /* The counters shown by the pause slide away after it; a crystal brings the
         * crystal counter back. */
        const bool counterShown = CountPixels(file, 0.02f, 0.03f, 0.2f, 0.1f, IsTitleGold) > 400;
        if (resumed && !hidden && !counterShown)
            hidden = frame;
        if (hidden && !counter && counterShown)
            counter = frame;
        if (counter && !stats && bar < 100 && CountPixels(file, 0.6f, 0.26f, 0.63f, 0.4f, IsGoldText) > 40)
            stats = frame;
    }
    EXPECT_GT(paused, 0) << "no captured frame shows the pause menu\n" << text;
    EXPECT_GT(resumed, paused) << "the pause menu never closed";
    EXPECT_GT(hidden, resumed) << "the counters stayed after the pause";
    EXPECT_GT(counter, hidden) << "the crystal counter never showed";
    EXPECT_GT(stats, counter) << "the level statistics never showed";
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
                          "GS_GAME 150 quit\n");
    std::string captures = path("captures");
    const int frames = 600;
    ASSERT_EQ(playFirstLevelScripted(display, captures, frames), 0) << log();
    std::string text = log();
    expectInOrder(text, {"UI: SwitchScreen 5\n", "Script: step 1: GS_GAME 30 warp 13 2", "Zudivu => STRATS\\BOSS.BIN",
                         "BOSS START Zudivu...", "Script: step 2: GS_GAME 150 quit"});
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
    EXPECT_GT(last, shown + 100) << "the run ended before the fight went on";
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
    Window window = WindowOfProcess(x, pid, 60);
    EXPECT_NE(window, 0u);
    ASSERT_TRUE(waitForLog("UI: SwitchScreen 6\n", 60)) << log();

    /* Two captures of the rolling credits whose headings stand at different heights, the
     * later one past the roll's start delay: the credits run the game at half speed, so
     * their one second is 60 frames, and 120 leave room for the panel's entrance. Before
     * that the key below would leave credits that had not begun to roll. */
    std::vector<int> first;
    int firstFrame = -1;
    bool moved = false;
    for (int polls = 0; polls < 1200 && !moved; polls++) {
        std::vector<std::string> files;
        for (const auto &e : fs::directory_iterator(captures))
            files.push_back(e.path().string());
        std::sort(files.begin(), files.end());
        for (const std::string &file : files) {
            if (CountPixels(file, 0.4f, 0.05f, 0.6f, 0.15f, IsTitleGold) < 200)
                continue; /* not the credits' title */
            const int frame = atoi(file.c_str() + file.rfind("frame_") + 6);
            std::vector<int> headings = CreditsHeadings(file);
            if (first.empty()) {
                first = headings;
                firstFrame = frame;
            } else if (headings != first && frame >= firstFrame + 120) {
                moved = true;
            }
        }
        if (!moved)
            usleep(50 * 1000);
    }
    EXPECT_TRUE(moved) << "no two captures of the credits differ\n" << log();

    SendKeys(x, window, {{XK_Escape, 0, KeyPress}});
    usleep(200 * 1000); /* held over a few frames, as a finger would */
    SendKeys(x, window, {{XK_Escape, 0, KeyRelease}});
    XCloseDisplay(x);
    EXPECT_EQ(finish(pid, 120), 0) << log();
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
    int w = 0, h = 0, n = 0;
    unsigned char *px = stbi_load(file.c_str(), &w, &h, &n, 3);
    if (!px)
        return -1;
    std::vector<uint32_t> colours;
    for (int y = int(y0 * h); y < int(y1 * h); y++)
        for (int x = int(x0 * w); x < int(x1 * w); x++) {
            const unsigned char *p = px + (size_t(y) * size_t(w) + size_t(x)) * 3;
            colours.push_back((uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2]);
        }
    stbi_image_free(px);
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
        /* The level is in view well before frame 100 (a slow machine may still be loading
         * at 50). */
        /* One tick per frame: frame 100 is the same moment of the level in every mode. */
        pid_t pid = start(game_, {"-map", "MP010_00.MAP"}, 101,
                          {{"DISPLAY", display}, {"KIT_VALIDATION", "1"}, {"KIT_CAPTURE_DIR", captures},
                           {"KIT_CAPTURE_FRAMES", "100"}, {"TARQ_FIXED_FRAME_TIME", "0.0333333"}});
        ASSERT_GT(pid, 0);
        ASSERT_EQ(finish(pid, 120), 0) << m.name << "\n" << log();
        EXPECT_EQ(log().find("kit: validation"), std::string::npos) << m.name << "\n" << log();
        frames[m.name] = captures + "/frame_00100.png";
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
    pid_t pid = start(game_, {"-map", "MP010_00.MAP"}, 101,
                      {{"DISPLAY", display}, {"KIT_VALIDATION", "1"}, {"KIT_CAPTURE_DIR", captures},
                       {"KIT_CAPTURE_FRAMES", "100"}});
    ASSERT_GT(pid, 0);
    ASSERT_EQ(finish(pid, 120), 0) << log();
    const std::string frame = captures + "/frame_00100.png";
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

/* Under an X server, the scenes behind the screens are drawn: the intro cut-scene shows
 * the first level's hollow (its sand floor fills a good part of a frame before the
 * title); the title screen shows its front-end scene behind the menu (the lit stage fills
 * the lower part of the frame under the orbiting camera, where the menu's backdrop alone
 * is dark); and the island shows its map (the brick of its walled piece) behind the
 * level panel, though neither scene places a hero for the camera to follow. */
TEST_F(TarqRun, TheIntroTheTitleAndTheIslandShowTheirScenes)
{
    const char *display = ownDisplay();
    if (!display)
        GTEST_SKIP() << "no X display";
    writeFile("scenes.txt", "GS_MAIN_MENU 60 state GS_ISLAND\n"
                            "GS_ISLAND 200 quit\n");
    std::string captures = path("captures");
    fs::create_directories(captures);
    const int frames = 1500;
    std::string listed = "1";
    for (int frame = 4; frame <= frames; frame += 4)
        listed += "," + std::to_string(frame);
    pid_t pid = start(game_, {}, frames,
                      {{"DISPLAY", display}, {"TARQ_RUN_SCRIPT", path("scenes.txt")}, {"KIT_CAPTURE_DIR", captures},
                       {"KIT_CAPTURE_FRAMES", listed}});
    ASSERT_GT(pid, 0);
    ASSERT_EQ(finish(pid, 240), 0) << log();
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
        const bool title = CountPixels(file, 0.3f, 0.1f, 0.7f, 0.25f, IsTitleGold) > 500;
        /* The intro's hollow: the walled piece's brick and its lit floor over a dark lower half
         * (the logo films before it fill the whole frame, the title's stage is lit below). Its
         * yellow floor can pass for the title's gold, so the title test is not asked here. */
        if (!titleScene && !intro && CountPixels(file, 0.f, 0.f, 1.f, 1.f, IsBrick) > 2000 &&
            CountPixels(file, 0.f, 0.f, 1.f, 1.f, IsLitScene) > 20000 &&
            CountPixels(file, 0.f, 0.5f, 1.f, 1.f, IsBlack) > 100000)
            intro = frame;
        /* Below the menu panel, across the frame but clear of the key hints. */
        if (title && !titleScene && CountPixels(file, 0.05f, 0.65f, 0.7f, 0.9f, IsLitScene) > 20000)
            titleScene = frame;
        /* The island's sky lights the upper left corner, dark on the title screen (its scene
         * has no sky), and its map shows the brick of the walled piece. */
        if (titleScene && !island && CountPixels(file, 0.f, 0.f, 0.3f, 0.1f, IsLitScene) > 10000 &&
            CountPixels(file, 0.f, 0.25f, 1.f, 0.9f, IsBrick) > 500)
            island = frame;
    }
    EXPECT_GT(intro, 0) << "no captured frame before the title shows the intro's scene\n" << text;
    EXPECT_GT(titleScene, intro) << "no captured title frame shows a scene behind the menu\n" << text;
    EXPECT_GT(island, titleScene) << "no captured island frame shows the island's map\n" << text;
}

} // namespace

/* A render-smoke frame against its golden: the per-channel difference above tolerance 8
 * on at most 0.5 % of the pixels, the rows above skipTop left out (they count as within).
 * TARQ_UPDATE_GOLDEN=1 copies the frame over the golden first (look at it). Returns the
 * frame's number of distinct colours (0 when a file is missing). */
size_t ExpectMatchesGolden(const std::string &frame, const std::string &golden, int width, int height, int skipTop)
{
    const int kTolerance = 8;
    const double kMaxBeyond = 0.005;
    if (getenv("TARQ_UPDATE_GOLDEN") && std::string(getenv("TARQ_UPDATE_GOLDEN")) == "1")
        fs::copy_file(frame, golden, fs::copy_options::overwrite_existing);
    int w = 0, h = 0, n = 0, gw = 0, gh = 0;
    unsigned char *px = stbi_load(frame.c_str(), &w, &h, &n, 3);
    unsigned char *want = stbi_load(golden.c_str(), &gw, &gh, &n, 3);
    if (!px || !want) {
        ADD_FAILURE() << "frame or golden " << golden << " missing";
        stbi_image_free(px);
        stbi_image_free(want);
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
            beyond += i >= skipped && worst > kTolerance;
            colours.push_back(px[i * 3] << 16 | px[i * 3 + 1] << 8 | px[i * 3 + 2]);
        }
    }
    stbi_image_free(px);
    stbi_image_free(want);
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

/* A cut-scene frame: render-smoke's frame 15 of the intro shows the hollow with the
 * scene's two figures standing on it (the gate's panel and the hero's stand-in, drawn
 * from the scene's model set), compared with its golden
 * (golden/intro_015.png) at the same tolerance as the level's frames. */
TEST_F(TarqRun, RenderSmokeIntroFrameShowsItsFiguresAndMatchesItsGolden)
{
    const std::string out = path("smoke_intro");
    const std::string command = "'" + TestSourceDir() + "/scripts/render-smoke' --intro --game '" + game_ +
                                "' --out '" + out + "' --frames 15 --size 384x216 >'" + path("smoke.log") + "' 2>&1";
    ASSERT_EQ(system(command.c_str()), 0) << readFile("smoke.log");
    const std::string frame = out + "/frame_015.png";
    EXPECT_GT(ExpectMatchesGolden(frame, TestSourceDir() + "/tests/source/csource/app/golden/intro_015.png", 384, 216, 0),
              100u);
    /* The figures stand on the floor in the middle; the map alone has no wood there. */
    EXPECT_GT(CountPixels(frame, 0.28f, 0.2f, 0.62f, 0.5f, IsFigureWood), 400) << "the figures";
}
