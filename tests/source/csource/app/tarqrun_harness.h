/*
 * tarqrun_harness.h -- runs of the real game executable for the game-level tests: the
 * build's game folder started in a temporary HOME with dummy audio, offscreen video or
 * an X display of the test's own, a scripted run when asked, captured frames; waits on
 * the lines the game logs, its window and its exit. Each wait has a bound of its own, set
 * from what it waits for with room for a loaded machine (kStartBound, kStepBound,
 * kKeyBound), and a wait that runs out says what it waited for and how the log ended.
 */
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/source/csource/game_test_support.h"
#include "tests/support/test_support.h"

#include <stb/stb_image.h>

/* Last: Xlib's macros (None, Bool, Status ...) would clash with names above. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace tarqrun {

namespace fs = std::filesystem;

/* Bounds of the waits on a game, in seconds: many times what a quiet machine needs. */
constexpr int kStartBound = 240; /* a start-up to the title, or a level's load */
constexpr int kStepBound = 120;  /* one step of a scripted route, a state switch among them */
constexpr int kKeyBound = 60;    /* what a key, a quit or a window change brings */

/* The exit code of a child that was to run as a user but could not shed root's rights. */
constexpr int kCannotRunAsUser = 125;
/* The exit code of a child that could not open its "tarq.err" (the game is not started). */
constexpr int kNoErrorFile = 124;

/* How much of a game's standard error a failed test prints: its end. */
constexpr size_t kErrorTail = 8000;

/* The overall limit of one game-run test, in seconds, from the test's environment (the
 * build sets it below ctest's own limit for these tests, so the test ends the game and
 * shows its log first). */
inline int GameRunLimitSeconds()
{
    const char *text = getenv("TARQ_GAME_RUN_LIMIT");
    const int seconds = text ? atoi(text) : 0;
    return seconds > 0 ? seconds : 1800;
}

/* The run in progress: when the test's overall limit falls and the game's process last
 * started, whose end also ends every wait for it. */
struct GameRunClock {
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now();
    pid_t child = 0;
};
inline GameRunClock g_run;

/* Whether process pid has ended; it is left for finish() to collect. */
inline bool ProcessEnded(pid_t pid)
{
    if (pid <= 0)
        return true;
    siginfo_t info{};
    if (waitid(P_PID, (id_t)pid, &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return true; /* already collected */
    return info.si_pid == pid;
}

inline bool PastTheRunLimit()
{
    return std::chrono::steady_clock::now() >= g_run.deadline;
}

/* Polls done() until it holds: false when the game last started ended without it, at
 * `bound` seconds (a bound set from what is waited for; 0 for none), or at the test's
 * overall limit. */
inline bool Await(const std::function<bool()> &done, int bound = kStepBound)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(bound > 0 ? bound : 1 << 20);
    for (;;) {
        if (done())
            return true;
        if (ProcessEnded(g_run.child) || PastTheRunLimit() || std::chrono::steady_clock::now() >= end)
            return done();
        usleep(50 * 1000);
    }
}

/* A bound for a wait that a quiet machine gets through in `seconds`: room for a loaded
 * machine (and the sanitizers) on top. */
inline int RoomFor(int seconds)
{
    return std::max(kKeyBound, seconds * 4);
}

/* Root passes every permission check: a run that must meet a read-only folder drops the
 * rights that bypass them (for itself and what it executes) and keeps uid 0, the owner
 * of the test's folders. False when the rights cannot be dropped. */
inline bool DropRootFileRights()
{
    return VxTestDropRootFileRights();
}

/* The game folder: from the test environment, else the build's game folder found from
 * the test executable's place in the build tree (tests/source/csource/). */
inline std::string GameFolder()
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

/* The top-level window that process `pid` made (its _NET_WM_PID), waited for while the
 * process lives, at most `seconds`; 0 when none appeared. */
inline Window WindowOfProcess(Display *x, pid_t pid, int seconds)
{
    Atom pidAtom = XInternAtom(x, "_NET_WM_PID", False);
    for (int i = 0; i < seconds * 20 && kill(pid, 0) == 0; i++) {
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

/* The window's size as the X server has it, "WxH"; empty when it cannot be read. */
inline std::string WindowSize(Display *x, Window window)
{
    XWindowAttributes a{};
    if (!window || !XGetWindowAttributes(x, window, &a))
        return "";
    return std::to_string(a.width) + "x" + std::to_string(a.height);
}

/* The pixels of a captured frame, RGB; empty when the PNG cannot be read. */
inline std::vector<unsigned char> ReadFrame(const std::string &file, int *w, int *h)
{
    int n = 0;
    unsigned char *px = stbi_load(file.c_str(), w, h, &n, 3);
    if (!px)
        return {};
    std::vector<unsigned char> rgb(px, px + size_t(*w) * size_t(*h) * 3);
    stbi_image_free(px);
    return rgb;
}

/* The frames the kit captured in the folder as it numbered them, oldest first. */
inline std::vector<std::string> CapturedFrames(const std::string &folder)
{
    std::vector<std::string> frames;
    for (const fs::directory_entry &e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind("frame_", 0) == 0)
            frames.push_back(e.path().string());
    std::sort(frames.begin(), frames.end());
    return frames;
}

/* Pixels of a captured frame that pass test, counted in the rectangle of fractions
 * (x0, y0)-(x1, y1) of the frame; -1 when the PNG cannot be read. */
inline int CountPixels(const std::string &file, float x0, float y0, float x1, float y1,
                       bool (*test)(const unsigned char *rgb))
{
    int w = 0, h = 0;
    const std::vector<unsigned char> px = ReadFrame(file, &w, &h);
    if (px.empty())
        return -1;
    int count = 0;
    for (int y = int(y0 * h); y < int(y1 * h); y++)
        for (int x = int(x0 * w); x < int(x1 * w); x++)
            count += test(&px[(size_t(y) * size_t(w) + size_t(x)) * 3]);
    return count;
}

/* A pixel of the "could not be saved" lines, drawn in #ffb8a0 (a light warm red) over a
 * panel's dark blue (#1e3a5a at 0.9 over a dark scene). Anti-aliasing mixes the two, which
 * keeps the line's own share of green and of blue to red above the panel's colour whatever
 * the coverage; the line's former #ff8068 (far less green and blue), the cream text (more
 * green) and the gold titles (no blue above the panel's) each have another. */
inline bool IsNotSavedPixel(const unsigned char *p)
{
    const int r = p[0] - 27, g = p[1] - 52, b = p[2] - 81;
    return p[0] >= 150 && g * 100 >= r * 45 && g * 100 <= r * 70 && b * 100 >= r * 18 && b * 100 <= r * 50;
}

/* The fixture of every game run: the build's game folder (the test is skipped when it is
 * not built), a temporary HOME, the games it starts and collects, the X display held for
 * the test alone, the log and the waits on it, and the test's overall limit. */
class GameRun : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        game_ = GameFolder();
        while (game_.size() > 1 && game_.back() == '/')
            game_.pop_back();
        if (!fs::exists(game_ + "/tarq") || !fs::exists(game_ + "/gdata/maps.idx"))
            GTEST_SKIP() << "the game folder is not built: " << game_;
        startTheRunClock();
    }
    void TearDown() override
    {
        /* A game a failed assertion left running goes with the test. */
        for (pid_t pid : running_)
            if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        running_.clear();
        while (!errorFiles_.empty())
            keepStandardError(errorFiles_.front().first);
        /* A failed test shows what its games said on standard error (a sanitizer's report,
         * a line the log never got), each run's as it ended. */
        if (HasFailure() && !standardErrors_.empty())
            printf("The games' standard error:\n%s", standardErrors_.c_str());
        standardErrors_.clear();
        g_run.child = 0;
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
            const auto asked = std::chrono::steady_clock::now();
            displayLock_ = VxTestHoldDisplay(display, true);
            /* The time spent waiting for another test's game is not this test's. */
            const auto waited = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - asked);
            if (waited.count() > 0)
                printf("waited %d s for the X display\n", (int)waited.count());
            startTheRunClock();
        }
        return display;
    }
    /* The test's overall limit counts from now. */
    void startTheRunClock()
    {
        g_run.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(GameRunLimitSeconds());
    }
    /* Starts tarq of the game folder with args, as start(folder, ...) does. */
    pid_t start(std::vector<std::string> args, int frames, const std::vector<std::pair<std::string, std::string>> &env = {})
    {
        return start(game_, std::move(args), frames, env);
    }
    /* Starts tarq of `folder` with args, TARQ_QUIT_AFTER_FRAMES `frames` and the extra
     * environment `env` (a DISPLAY among it gives the game that X display instead of
     * offscreen video) in the working folder workDir_ when set (scripts/play runs it in the
     * game folder); its output goes to runPlace_ + "tarq.err", each run's own (the folder
     * is made first: a start without it fails the test and returns -1). With asUser_,
     * root's rights over files are dropped first; with reportCrashes_, crash reporting is
     * on. Returns the child's id for finish(). */
    pid_t start(const std::string &folder, std::vector<std::string> args, int frames,
                const std::vector<std::pair<std::string, std::string>> &env = {})
    {
        /* The run's own folder, for its HOME and "tarq.err". */
        std::error_code made;
        fs::create_directories(path(runPlace_), made);
        if (!fs::is_directory(path(runPlace_))) {
            ADD_FAILURE() << "the run's folder " << path(runPlace_) << " cannot be made: " << made.message();
            return -1;
        }
        const std::string errorFile = path(runPlace_ + "tarq.err");
        fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            /* A test ended from outside (its ctest limit) takes its game with it. */
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            const std::string home = path(runPlace_ + "home");
            setenv("HOME", home.c_str(), 1);
            setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
            /* The Vulkan driver's shader cache goes under XDG_CACHE_HOME: the run's own. */
            setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
            setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
            setenv("XDG_STATE_HOME", (home + "/.local/state").c_str(), 1);
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("TARQ_QUIT_AFTER_FRAMES", std::to_string(frames).c_str(), 1);
            if (reportCrashes_) {
                /* To the built-in endpoint, which names no reachable host: the reports stay
                 * in the run's own cache. */
                unsetenv("I_VALUE_MY_PRIVACY");
                unsetenv("TARQ_CRASHREPORT_DSN");
            } else {
                setenv("I_VALUE_MY_PRIVACY", "1", 1);
            }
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
            /* Never the test's own output instead: what the game says there is checked. */
            int out = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out < 0)
                _exit(kNoErrorFile);
            dup2(out, 1);
            dup2(out, 2);
            close(out);
            std::string exe = folder + "/tarq";
            std::vector<char *> argv{(char *)exe.c_str()};
            for (std::string &a : args)
                argv.push_back((char *)a.c_str());
            argv.push_back(nullptr);
            execv(exe.c_str(), argv.data());
            _exit(127);
        }
        if (pid > 0) {
            running_.push_back(pid);
            errorFiles_.push_back({pid, errorFile});
            g_run.child = pid;
            started_ = std::chrono::steady_clock::now();
        }
        return pid;
    }
    /* Keeps the end of what the game `pid` said on standard error, once it has ended, for a
     * failed test to print. */
    void keepStandardError(pid_t pid)
    {
        auto it = std::find_if(errorFiles_.begin(), errorFiles_.end(), [pid](const auto &e) { return e.first == pid; });
        if (it == errorFiles_.end())
            return;
        std::ifstream in(it->second, std::ios::binary);
        const std::string said{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        /* A race the game reported fails the test whatever its exit code: without
         * halt_on_error ThreadSanitizer lets the game go on, and a test may end it itself. */
        if (said.find("WARNING: ThreadSanitizer:") != std::string::npos)
            ADD_FAILURE() << "ThreadSanitizer reported on the game's standard error (" << it->second << ")";
        if (!said.empty())
            standardErrors_ += "--- " + it->second + " (process " + std::to_string(pid) + "):\n" +
                               (said.size() > kErrorTail ? "..." + said.substr(said.size() - kErrorTail) : said) +
                               (said.back() == '\n' ? "" : "\n");
        errorFiles_.erase(it);
    }
    /* Runs tarq of `folder` as start() does and returns its exit code, or -1 when it had
     * not ended within the room for `seconds`, what a quiet machine needs (RoomFor). */
    int run(const std::string &folder, std::vector<std::string> args, int frames = 90, int seconds = 180)
    {
        return finish(start(folder, std::move(args), frames), RoomFor(seconds));
    }
    /* The child's exit code once it ends, at most `seconds` or the test's overall limit
     * (then it is killed, the log's end is printed, and the result is -1). */
    int finish(pid_t pid, int seconds)
    {
        if (pid <= 0)
            return -1;
        const auto began = std::chrono::steady_clock::now();
        const auto end = began + std::chrono::seconds(seconds);
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= end || PastTheRunLimit()) {
                printf("the game was still running %d s after its start (a bound of %d s from the wait); it is "
                       "ended. The log ends:\n%s\n",
                       (int)std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started_)
                           .count(),
                       seconds, logTail(20).c_str());
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                running_.erase(std::remove(running_.begin(), running_.end(), pid), running_.end());
                keepStandardError(pid);
                return -1;
            }
            usleep(50 * 1000);
        }
        running_.erase(std::remove(running_.begin(), running_.end(), pid), running_.end());
        keepStandardError(pid);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    /* A copy of the game folder, to damage, under the test's folder as `name`. */
    std::string copyGame(const std::string &name = "game")
    {
        std::string copy = path(name);
        fs::create_directories(copy);
        fs::copy(game_ + "/tarq", copy + "/tarq");
        fs::copy(game_ + "/tarq.db", copy + "/tarq.db");
        fs::copy(game_ + "/gdata", copy + "/gdata", fs::copy_options::recursive);
        return copy;
    }
    /* Whether the log holds `text` anywhere, waited for while the game last started lives,
     * at most `seconds` or the test's overall limit. */
    bool waitForLog(const std::string &text, int seconds)
    {
        return Await([&] { return log().find(text) != std::string::npos; }, seconds);
    }
    /* Whether the log holds `text` after position `from`, waited for while the game
     * lives, at most `seconds`. */
    bool waitForLog(pid_t pid, const std::string &text, size_t from, int seconds)
    {
        for (int i = 0; i < seconds * 20; i++) {
            if (log().find(text, from) != std::string::npos)
                return true;
            if (pid > 0 && waitpid(pid, nullptr, WNOHANG) != 0) {
                running_.erase(std::remove(running_.begin(), running_.end(), pid), running_.end());
                return log().find(text, from) != std::string::npos;
            }
            usleep(50 * 1000);
        }
        return false;
    }
    /* Sends the window keys as xdotool types them: each press and its release at once. */
    void tapKeys(Window window, const std::string &keys)
    {
        const std::string command =
            "xdotool key --window " + std::to_string((unsigned long)window) + " " + keys + " >/dev/null 2>&1";
        EXPECT_EQ(system(command.c_str()), 0) << command;
    }
    /* A script of steps, each key as a press and, two frames later, its release. */
    static std::string keySteps(const std::vector<std::pair<std::string, std::string>> &steps)
    {
        std::string script;
        for (const auto &[wait, key] : steps)
            script += wait + " keydown " + key + "\n* 2 keyup " + key + "\n";
        return script;
    }
    /* Waits as waitForLog() does, at most `seconds`; a failure names the text, whether the
     * game had ended, and the log's last lines. */
    testing::AssertionResult logShows(pid_t pid, const std::string &text, size_t from, int seconds)
    {
        if (waitForLog(pid, text, from, seconds))
            return testing::AssertionSuccess();
        const bool ended = pid > 0 && kill(pid, 0) != 0;
        return testing::AssertionFailure() << "\"" << text << "\" was not logged "
                                           << (ended ? "before the game ended" : "within " + std::to_string(seconds) + " s")
                                           << "; the log ends:\n" << logTail(12);
    }
    /* The log's last `lines` lines. */
    std::string logTail(int lines) const
    {
        const std::string text = log();
        size_t at = text.size();
        /* A log shorter than asked for is given whole: searching on from npos would
         * find its last line break again. */
        for (int n = 0; n <= lines && at > 0 && at != std::string::npos; n++)
            at = text.rfind('\n', at - 1);
        return at == std::string::npos || at == 0 ? text : text.substr(at + 1);
    }
    /* Waits for a scripted run's steps from `first` to `last` in turn, each at most
     * kStepBound seconds after the one before: a step the game never reaches fails naming
     * it, not at the run's end. */
    testing::AssertionResult stepsRun(pid_t pid, int first, int last)
    {
        for (int step = first; step <= last; step++) {
            /* The first step comes after the start-up. */
            testing::AssertionResult r = logShows(pid, "Script: step " + std::to_string(step) + ":", 0,
                                                  step == first ? kStartBound : kStepBound);
            if (!r)
                return testing::AssertionFailure() << "the scripted step " << step << " of " << last
                                                   << " never ran: " << r.message();
        }
        return testing::AssertionSuccess();
    }
    std::string pref(const std::string &name = "") const { return path("home/.local/share/TarqRemaster/" + name); }
    std::string log() const { return readFile("home/.local/share/TarqRemaster/output.log"); }
    /* The texts appear in text in this order; fails naming the first one missing or early. */
    static void expectInOrder(const std::string &text, const std::vector<std::string> &parts)
    {
        size_t pos = 0;
        for (const std::string &p : parts) {
            const size_t at = text.find(p, pos);
            ASSERT_NE(at, std::string::npos) << "missing after position " << pos << ": " << p << "\n" << text;
            pos = at + p.size();
        }
    }
    std::string game_;
    std::string workDir_; /* the child's working folder when set */
    bool asUser_ = false;        /* the next start drops root's rights over files */
    bool reportCrashes_ = false; /* the next start has crash reporting on (else opted out) */
    /* Where the next start's HOME and "tarq.err" lie under the test's folder ("run3/"),
     * for runs side by side; empty: the test's folder itself. */
    std::string runPlace_;
    int displayLock_ = -1;
    std::vector<pid_t> running_;
    /* Each started game's "tarq.err" until it is read, and what was read, by run. */
    std::vector<std::pair<pid_t, std::string>> errorFiles_;
    std::string standardErrors_;
    std::chrono::steady_clock::time_point started_; /* the last start */
};

} // namespace tarqrun
