/* Runs the real game executable of the build's game folder headless: a temporary HOME,
 * offscreen video, dummy audio, no display, and TARQ_QUIT_AFTER_FRAMES for the quit. */
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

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
    /* Runs tarq (from folder) with args; returns its exit code. */
    int run(const std::string &folder, std::vector<std::string> args, int frames = 90)
    {
        pid_t pid = fork();
        if (pid == 0) {
            setenv("HOME", path("home").c_str(), 1);
            setenv("XDG_DATA_HOME", path("home/.local/share").c_str(), 1);
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("TARQ_QUIT_AFTER_FRAMES", std::to_string(frames).c_str(), 1);
            setenv("I_VALUE_MY_PRIVACY", "1", 1);
            unsetenv("DISPLAY"); /* no error box may wait for a click */
            unsetenv("WAYLAND_DISPLAY");
            std::string exe = folder + "/tarq";
            std::vector<char *> argv{(char *)exe.c_str()};
            for (std::string &a : args)
                argv.push_back((char *)a.c_str());
            argv.push_back(nullptr);
            execv(exe.c_str(), argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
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
};

TEST_F(TarqRun, StartsRunsTheStartUpStatesAndQuits)
{
    ASSERT_EQ(run(game_, {}), 0) << log();
    std::string text = log();
    expectInOrder(text, {"INFO: Starting the game...\n", "INFO: PLATFORM_PATH_GAMEDIR:          " + game_ + "/\n",
                         "INFO: PLATFORM_PATH_DB:               " + game_ + "/tarq.db\n",
                         "INFO: PLATFORM_PATH_SAVE:             " + path("home/.local/share/TarqRemaster/SaveData/game.sav") + "\n"});
    expectInOrder(text, {"Game state GS_MIN -> GS_FMV", "UI: SwitchScreen 1\n", "Game state GS_FMV -> GS_LOADING",
                         "UI: SwitchScreen 11\n", "Game state GS_LOADING -> GS_INTRO", "UI: SwitchScreen 0\n",
                         "UI: SwitchScreen 7\n", "Game state GS_INTRO -> GS_LOADING", "UI: SwitchScreen 11\n",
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

    /* A damaged index line pointing past the data file: the same clear failure. */
    fs::copy(game_ + "/gdata/material/ice.idx", copy + "/gdata/material/ice.idx");
    writeFile("game/gdata/maps.idx", "about.txt,0,99999,99999,u\n");
    EXPECT_EQ(run(copy, {}), 1);
    expectInOrder(log(), {"ERROR: Index entry about.txt lies outside " + copy + "/gdata/maps.wad.\n",
                          "ERROR: Error opening " + copy + "/gdata/maps WAD.\n"});
}

} // namespace
