/* The real game heard: tarq runs headless under SDL's disk audio driver, which writes
 * what the sound module mixes into a file, and the music the main menu starts through
 * the game's sound interface is found in it. */
#include <math.h>
#include <string.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/source/csource/game_test_support.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

class TarqHeard : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        game_ = TestGameDir();
        while (game_.size() > 1 && game_.back() == '/')
            game_.pop_back();
        if (!fs::exists(game_ + "/tarq") || !fs::exists(game_ + "/gdata/music/title.ogg"))
            GTEST_SKIP() << "the game folder is not built: " << game_;
    }
    /* Runs tarq for a number of frames with the disk driver writing into out.raw. */
    int run(int frames)
    {
        /* Debug lines in the log show which music file the game opened. */
        writeFile("home/.local/share/TarqRemaster/config.ini", "[Display]\nLogLevel=5\n");
        pid_t pid = fork();
        if (pid == 0) {
            setenv("HOME", path("home").c_str(), 1);
            setenv("XDG_DATA_HOME", path("home/.local/share").c_str(), 1);
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            setenv("SDL_AUDIODRIVER", "disk", 1);
            setenv("SDL_DISKAUDIOFILE", path("out.raw").c_str(), 1);
            setenv("TARQ_QUIT_AFTER_FRAMES", std::to_string(frames).c_str(), 1);
            setenv("I_VALUE_MY_PRIVACY", "1", 1);
            LeaveLeaksToTheInProcessTests();
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            std::string exe = game_ + "/tarq";
            execl(exe.c_str(), exe.c_str(), (char *)nullptr);
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::string game_;
};

TEST_F(TarqHeard, TheMainMenuMusicIsInTheMixedOutputFromTheMomentItStarts)
{
    ASSERT_EQ(run(260), 0);
    std::string log = readFile("home/.local/share/TarqRemaster/output.log");
    size_t menu = log.find("Game state GS_LOADING -> GS_MAIN_MENU");
    ASSERT_NE(menu, std::string::npos) << log;
    EXPECT_NE(log.find("Music track 11 => 11 == " + game_ + "/gdata/music/title.ogg", menu), std::string::npos)
        << log;
    /* The device opened and the seven sounds of the start-up preload were all read. */
    EXPECT_EQ(log.find("Can't open audio device"), std::string::npos) << log;
    for (size_t at = log.find(".WAV"); at != std::string::npos; at = log.find(".WAV", at + 1)) {
        size_t line = log.rfind('\n', at);
        ADD_FAILURE() << "a sound file is named in the log: " << log.substr(line + 1, log.find('\n', at) - line - 1);
    }

    /* The device's format: 32-bit float stereo at the configured 48,000 Hz. */
    std::string raw = readFile("out.raw");
    const size_t frames = raw.size() / 8;
    ASSERT_GT(frames, 48000u) << "at least a second of output";
    std::vector<float> left(frames), right(frames);
    for (size_t i = 0; i < frames; i++) {
        memcpy(&left[i], &raw[8 * i], 4);
        memcpy(&right[i], &raw[8 * i + 4], 4);
    }

    /* Before the main menu only the intro cut-scene's stream sounds, and it fades out
     * with the screen: the music starts after the last silent stretch of 1024 frames. */
    EXPECT_NE(log.find("Stream 0 => " + game_ + "/gdata/anisound/intro.ogg"), std::string::npos) << log;
    size_t quiet = frames, run = 0;
    for (size_t i = 0; i < frames; i++) {
        run = fabsf(left[i]) <= 0.01f ? run + 1 : 0;
        if (run >= 1024)
            quiet = i + 1;
    }
    ASSERT_NE(quiet, frames) << "no silence before the music";
    size_t onset = quiet;
    while (onset < frames && fabsf(left[onset]) <= 0.01f)
        onset++;
    ASSERT_LT(onset + 48000 / 2, frames) << "the music starts with at least half a second to run";

    /* From then on no stretch of 1024 frames is silent, up to the end of the run. */
    for (size_t at = onset; at + 1024 <= frames; at += 1024) {
        double sum = 0.0;
        for (size_t i = at; i < at + 1024; i++)
            sum += (double)left[i] * left[i];
        ASSERT_GT(sqrt(sum / 1024), 0.01) << "silent at frame " << at << " (music from " << onset << ")";
    }

    /* It is the title track: mono (both sides alike), its first note C4 (261.63 Hz,
     * counted by zero crossings over half a second after the attack), at the option
     * block's music volume 11/16 of its amplitude 0.5. */
    float peak = 0.0f;
    for (size_t i = onset; i < frames; i++) {
        ASSERT_EQ(left[i], right[i]) << i;
        peak = fmaxf(peak, fabsf(left[i]));
    }
    int crossings = 0;
    for (size_t i = onset + 2400; i < onset + 2400 + 24000; i++)
        crossings += (left[i] < 0.0f) != (left[i + 1] < 0.0f);
    EXPECT_NEAR(crossings / 2.0 / 0.5, 261.63, 261.63 * 0.03);
    EXPECT_NEAR(peak, 0.5f * 11.0f / 16.0f, 0.05f);
}

} // namespace
