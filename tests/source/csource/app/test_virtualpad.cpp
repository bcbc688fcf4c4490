/*
 * The pad a test drives from outside: lines written to its FIFO press the virtual
 * controller's buttons and move its axes, and the game sees a pad plugged in and
 * pressed through SDL's events; bad lines and a path that is not a FIFO are refused.
 */
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "source/csource/app/virtualpad.h"
#include "tests/source/csource/app/input_test_sdl.h"

namespace {

class VirtualPad : public SdlInputTest {
protected:
    void SetUp() override
    {
        SdlInputTest::SetUp();
        CaptureLogs();
        char folder[] = "/tmp/tarq-virtualpad-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        dir_ = folder;
        fifo_ = dir_ + "/pad";
        ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
    }
    void TearDown() override
    {
        if (writer_ >= 0)
            close(writer_);
        VIRTUALPAD_End();
        unsetenv("TARQ_VIRTUAL_PAD");
        std::filesystem::remove_all(dir_);
        SdlInputTest::TearDown();
    }
    void write_lines(const std::string &text)
    {
        if (writer_ < 0)
            writer_ = open(fifo_.c_str(), O_WRONLY | O_NONBLOCK);
        ASSERT_GE(writer_, 0);
        ASSERT_EQ(write(writer_, text.data(), text.size()), (ssize_t)text.size());
    }
    /* The events the game reads over some frames, the pad's lines applied one a frame. */
    std::vector<SDL_Event> frame(int frames = 8)
    {
        std::vector<SDL_Event> out;
        for (int i = 0; i < frames; i++) {
            VIRTUALPAD_Poll();
            SDL_JoystickUpdate();
            SDL_GameControllerUpdate();
            SDL_Event e;
            while (SDL_PollEvent(&e))
                out.push_back(e);
        }
        return out;
    }
    std::string dir_, fifo_;
    int writer_ = -1;
};

TEST_F(VirtualPad, LinesPressButtonsAndMoveAxesThroughTheGamesEvents)
{
    setenv("TARQ_VIRTUAL_PAD", fifo_.c_str(), 1);
    ASSERT_EQ(VIRTUALPAD_Begin(), 1);
    ASSERT_EQ(SDL_NumJoysticks(), 1);
    ASSERT_TRUE(SDL_IsGameController(0)) << "the game opens it as a pad";
    SDL_GameController *pad = SDL_GameControllerOpen(0);
    ASSERT_NE(pad, nullptr);
    frame();

    /* A line split over two writes is applied once whole. */
    write_lines("button a 1\nbutton st");
    frame();
    EXPECT_EQ(SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_A), 1);
    EXPECT_EQ(SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_START), 0);
    write_lines("art 1\naxis leftx -32768\naxis righttrigger 32767\n");
    frame();
    EXPECT_EQ(SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_START), 1);
    EXPECT_EQ(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX), -32768);
    EXPECT_EQ(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT), 32767);

    write_lines("button a 0\n");
    bool released = false;
    for (const SDL_Event &e : frame())
        released |= e.type == SDL_CONTROLLERBUTTONUP && e.cbutton.button == SDL_CONTROLLER_BUTTON_A;
    EXPECT_TRUE(released) << "a release arrives as the game's button-up event";

    /* A press and its release written together still reach the game as both, a frame
     * apart: applied in one frame, the state would never change at an update. */
    write_lines("button x 1\nbutton x 0\n");
    int down = 0, up = 0;
    for (const SDL_Event &e : frame()) {
        down += e.type == SDL_CONTROLLERBUTTONDOWN && e.cbutton.button == SDL_CONTROLLER_BUTTON_X;
        up += e.type == SDL_CONTROLLERBUTTONUP && e.cbutton.button == SDL_CONTROLLER_BUTTON_X;
    }
    EXPECT_EQ(down, 1);
    EXPECT_EQ(up, 1);

    /* Lines that are not button or axis lines, or out of range, change nothing. */
    const std::string bad[] = {"button a 2", "button nosuch 1", "axis leftx 40000", "jump", "axis lefty 5 6",
                               std::string(200, 'x')};
    for (const std::string &line : bad)
        write_lines(line + "\n");
    frame();
    EXPECT_EQ(SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_A), 0);
    EXPECT_EQ(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY), 0);
    EXPECT_EQ(CountLog("Virtual pad: skipped", 0, "PAD"), 6) << "each bad line is said once";
    SDL_GameControllerClose(pad);
}

TEST_F(VirtualPad, NothingIsAttachedWithoutAFifo)
{
    EXPECT_EQ(VIRTUALPAD_Begin(), 0) << "no variable";
    EXPECT_EQ(SDL_NumJoysticks(), 0);
    std::string plain = dir_ + "/plain";
    close(open(plain.c_str(), O_CREAT | O_WRONLY, 0600));
    for (const std::string &path : {plain, dir_, dir_ + "/missing"}) {
        setenv("TARQ_VIRTUAL_PAD", path.c_str(), 1);
        EXPECT_EQ(VIRTUALPAD_Begin(), 0) << path;
    }
    EXPECT_EQ(SDL_NumJoysticks(), 0);
    EXPECT_EQ(CountLog("is not a FIFO; no pad attached.", 0, "PAD"), 3);
    VIRTUALPAD_Poll(); /* harmless without a pad */
}

} // namespace
