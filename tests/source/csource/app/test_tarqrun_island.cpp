/* The real game after its first boss, as a player meets it: a new game taken by a
 * password to the lair, Start (Enter) pausing there and Escape resuming, the boss's fall
 * ending the level (the scripted shortcut sets the level end its program sets), and the
 * island after it, which offers play only where there is a level to play: the rooms the
 * recorded demos replay in are never started from it. Each wait is on the game's log
 * lines and its exit, with one generous limit. */
#include <gtest/gtest.h>
#include <stddef.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "source/csource/app/save.h"
#include "source/csource/app/savemanager.h"
#include "tests/source/csource/app/tarqrun_harness.h"

namespace {

using namespace tarqrun;

constexpr int kLimit = 600;

/* A game's password that has done the first island's first three levels and resumes at
 * its boss's lair, Thornback Lair (the encoder's scramble of last done 2, resume 3). */
const char kLairPassword[] = "312421344132324";

/* Pixels of the "could not be saved" line where the island's panel ends under the level,
 * above the scene's brick wall (whose red would count too). -1 when the frame cannot be
 * read. */
long NotSavedLinePixels(const std::string &file)
{
    return CountPixels(file, 0.3f, 0.12f, 0.7f, 0.34f, IsNotSavedPixel);
}

class TarqRunIsland : public GameRun {
protected:
    static std::string typed(const std::string &first, const std::string &symbols)
    {
        static const char *const keys[] = {"", "Up", "Right", "Down", "Left"};
        std::vector<std::pair<std::string, std::string>> steps;
        for (char c : symbols)
            steps.push_back({steps.empty() ? first : "* 6", keys[c - '0']});
        return keySteps(steps);
    }
    /* Plays the route to its last step, the quit, the frames its "capture" steps name
     * written to captures/: the log, and the quit step's line. */
    void playToQuit(const std::string &route, std::string *text, std::string *quit)
    {
        const std::string captures = path("captures");
        fs::create_directories(captures);
        writeFile("route.txt", route);
        const pid_t pid = start({}, 20000,
                                {{"TARQ_RUN_SCRIPT", path("route.txt")}, {"KIT_CAPTURE_DIR", captures},
                                 {"KIT_CAPTURE_FRAMES", "1"}, {"TARQ_FIXED_FRAME_TIME", "0.0333333"}});
        ASSERT_EQ(finish(pid, kLimit), 0) << log();
        *text = log();
        *quit = "Script: step " + std::to_string(std::count(route.begin(), route.end(), '\n')) + ":";
        ASSERT_NE(text->find(*quit), std::string::npos) << *text;
    }
};

TEST_F(TarqRunIsland, AfterTheBossTheIslandOffersOnlyLevelsThatCanBePlayed)
{
    const std::string captures = path("captures");
    fs::create_directories(captures);
    /* A new game into the first slot, then E on the island: the title's password panel. */
    std::string route = "GS_MAIN_MENU 60 keydown Return\n* 2 keyup Return\n"
                        "* 20 keydown Return\nGS_LOADING 0 keyup Return\n"
                        "GS_ISLAND 60 capture island_new_game\n"
                        "* 5 keydown E\n* 2 keyup E\n";
    /* The lair's password; its question (achievements go off) answered Yes, left of No. */
    route += typed("GS_MAIN_MENU 30", kLairPassword) + keySteps({{"* 40", "Left"}, {"* 10", "Return"}});
    /* Play on the lair; the entrance cut-scene skipped; Start (Enter) pauses, Escape
     * resumes; then the boss's fall ends the level. */
    route += "GS_ISLAND 60 capture island_lair\n* 2 keydown Return\nGS_LOADING 0 keyup Return\n"
             "GS_GAME 60 keydown Delete\n* 2 keyup Delete\n" +
             keySteps({{"* 90", "Return"}, {"* 30", "Escape"}}) + "* 30 levelend 4\n";
    /* The island after the boss: at the lair (it can be played again); Left to the level
     * before it, which Return plays. */
    route += "GS_ISLAND 90 capture island_after_boss\n" + keySteps({{"* 5", "Left"}}) +
             "* 30 capture island_before_lair\n" + keySteps({{"* 5", "Return"}}) + "GS_GAME 30 quit\n";
    writeFile("route.txt", route);
    std::string listed = "1";
    for (int frame = 10; frame <= 20000; frame += 10)
        listed += "," + std::to_string(frame);
    const pid_t pid = start({}, 20000,
                            {{"TARQ_RUN_SCRIPT", path("route.txt")}, {"KIT_CAPTURE_DIR", captures},
                             {"KIT_CAPTURE_FRAMES", listed}, {"TARQ_FIXED_FRAME_TIME", "0.0333333"}});
    ASSERT_EQ(finish(pid, kLimit), 0) << log();
    const std::string text = log();
    const std::string quit = "Script: step " + std::to_string(std::count(route.begin(), route.end(), '\n')) + ":";
    ASSERT_NE(text.find(quit), std::string::npos) << text;

    expectInOrder(text, {"Password accepted.", "Game state GS_LOADING -> GS_ISLAND", "keydown Return",
                               "Game state GS_LOADING -> GS_GAME", "keydown Delete",
                               /* Start pauses play, the menus' back resumes it. */
                               "keydown Return", "Play paused.", "keydown Escape", "Play resumed.",
                               "levelend 4", "Game state GS_LOADING -> GS_ISLAND",
                               /* The boss's island-2 successor is not in this game: play goes
                                * on on the first island at the lair, the last level before it
                                * a player can play, not at a demo's room. */
                               "The island of level 20 is not in this game; play goes on on the island of level 13.",
                               "capture island_after_boss", "keydown Return", "Game state GS_LOADING -> GS_GAME",
                               "Level 12, sub-level 0 starts."});
    /* Play never went back to the title, and the levels played were the lair and the
     * one before it: never a room of the demos. */
    const size_t after = text.find("Password accepted.");
    ASSERT_NE(after, std::string::npos);
    EXPECT_EQ(text.find("-> GS_MAIN_MENU", text.find("capture island_after_boss")), std::string::npos) << text;
    expectInOrder(text, {"Password accepted.", "Level 13, sub-level 0 starts.", "levelend 4"});
    for (const char *room : {"Level 15,", "Level 16,", "Level 20,", "Level 30,", "Level 41,"})
        EXPECT_EQ(text.find(room, after), std::string::npos) << room << "\n" << text.substr(after);
    /* The frames the script asked for were written. */
    for (const char *frame : {"island_new_game", "island_lair", "island_after_boss", "island_before_lair"})
        EXPECT_TRUE(fs::exists(captures + "/" + frame + ".png")) << frame;
    /* Every save was written: no island says otherwise. */
    const long line = NotSavedLinePixels(captures + "/island_new_game.png");
    EXPECT_TRUE(line >= 0 && line < 20) << line << " in island_new_game.png";
}

/* A new game and its first level played while the disk refuses every save (a folder
 * stands where the save file's temporary copy is written; the save file of an earlier
 * run is there): the new game's island says "Progress could not be saved" under the level
 * at once, as the island after the level does, and the log names the slot as the panel
 * numbers it, the save file and the cause. The quit tries the slot's save once more and
 * says that the slot keeps what it held. */
TEST_F(TarqRunIsland, ALevelsProgressThatCouldNotBeSavedIsSaidOnTheIsland)
{
    uint8_t content[SAVE_CONTENT_SIZE];
    memcpy(content, SAVE_VERSION, 4);
    SAVE_DefaultPayload(content + 4);
    const std::vector<uint8_t> blob = MakeHashedBlob(content, sizeof content);
    writeFile("home/.local/share/TarqRemaster/SaveData/game.sav", std::string(blob.begin(), blob.end()));
    fs::create_directories(pref("SaveData/game.sav.tmp/inner"));
    /* A new game into the first slot; its first level played and ended. */
    std::string text, quit;
    ASSERT_NO_FATAL_FAILURE(
        playToQuit("GS_MAIN_MENU 60 keydown Return\n* 2 keyup Return\n"
                   "* 20 keydown Return\nGS_LOADING 0 keyup Return\n"
                   "GS_ISLAND 60 capture island_before\n* 2 keydown Return\nGS_LOADING 0 keyup Return\n"
                   "GS_GAME 60 levelend 3\nGS_ISLAND 60 capture island_not_saved\n* 10 quit\n",
                   &text, &quit));
    const std::string captures = path("captures");
    expectInOrder(text, {"The new game's first save failed", "capture island_before", "levelend 3",
                         "Error saving slot 1: " + pref("SaveData/game.sav") + " was not written: " +
                             pref("SaveData/game.sav.tmp") + ": Is a directory.",
                         "The progress could not be saved to slot 1", "capture island_not_saved", quit,
                         "At quit: the progress could not be saved to slot 1 either"});
    /* The start's own saves of the options fail as well and say so; the slot's does not
     * call itself one of them. */
    EXPECT_EQ(text.find("Error saving global data.", text.find("levelend 3")), std::string::npos) << text;
    const long before = NotSavedLinePixels(captures + "/island_before.png");
    const long told = NotSavedLinePixels(captures + "/island_not_saved.png");
    EXPECT_GT(before, 100) << "no line under the level in island_before.png";
    EXPECT_GT(told, 100) << "no line under the level in island_not_saved.png";
}

/* A new game while only config.ini is refused (a folder stands where its temporary file
 * is written) and the save folder takes the save file: the new game, in the second slot,
 * writes the save file, and nothing speaks of its progress: no first save failed, no
 * "Progress could not be saved" on its island, nothing tried again at the quit before its
 * first level's end. The settings not written are said as settings, in the option panels'
 * words. */
TEST_F(TarqRunIsland, ANewGameWithOnlyItsSettingsRefusedSaysNothingOfProgress)
{
    fs::create_directories(pref("config.ini.tmp/inner"));
    /* The slot panel, Down to the second slot, New Game there; the island; quit. */
    std::string text, quit;
    ASSERT_NO_FATAL_FAILURE(playToQuit("GS_MAIN_MENU 60 keydown Return\n* 2 keyup Return\n"
                                       "* 20 keydown Down\n* 2 keyup Down\n"
                                       "* 10 keydown Return\nGS_LOADING 0 keyup Return\n"
                                       "GS_ISLAND 60 capture island_new_game\n* 10 quit\n",
                                       &text, &quit));
    expectInOrder(text, {"Script: step 5:", "Settings could not be saved: " + pref("config.ini") + " was not written.",
                         "Game state GS_LOADING -> GS_ISLAND", "capture island_new_game", quit});
    for (const char *progress : {"first save failed", "progress could not be saved", "Progress could not be saved",
                                 "At quit", "Error saving global data."})
        EXPECT_EQ(text.find(progress), std::string::npos) << progress << "\n" << text;
    const long line = NotSavedLinePixels(path("captures/island_new_game.png"));
    EXPECT_TRUE(line >= 0 && line < 20) << line << " in island_new_game.png";
    /* The save file holds the new game's slot. */
    const std::string file = readFile("home/.local/share/TarqRemaster/SaveData/game.sav");
    const std::vector<uint8_t> content = CheckHashedBlob((const uint8_t *)file.data(), file.size());
    ASSERT_EQ(content.size(), (size_t)SAVE_CONTENT_SIZE);
    EXPECT_EQ(content[4 + SAVE_OPTIONS_OFFSET + offsetof(OptionBlock, currentSlot)], 1);
}

/* A new game in the second slot while the disk refuses both files of the global save (a
 * folder stands where each one's temporary file is written): its island says that the
 * progress is not saved. The save folder mended while config.ini stays refused, Alt+Return
 * on the island, as a player presses it on the window, writes the new game's save: the
 * island's line goes, play stays on the island, and the quit finds nothing left to try. */
TEST_F(TarqRunIsland, AltReturnWritesTheNewGamesSaveOnceTheSaveFolderTakesIt)
{
    const char *display = ownDisplay();
    if (!display)
        GTEST_SKIP() << "no X display to press Alt+Return on";
    Display *x = XOpenDisplay(display);
    if (!x)
        GTEST_SKIP() << "the X display cannot be opened";
    fs::create_directories(pref("config.ini.tmp/inner"));
    fs::create_directories(pref("SaveData/game.sav.tmp/inner"));
    const std::string captures = path("captures");
    fs::create_directories(captures);
    std::string listed = "1";
    for (int frame = 10; frame <= 20000; frame += 10)
        listed += "," + std::to_string(frame);
    /* The slot panel, Down to the second slot, New Game there; the island. */
    const std::string route = "GS_MAIN_MENU 60 keydown Return\n* 2 keyup Return\n"
                              "* 20 keydown Down\n* 2 keyup Down\n"
                              "* 10 keydown Return\nGS_LOADING 0 keyup Return\nGS_ISLAND 60 where\n";
    writeFile("route.txt", route);
    const pid_t pid = start({}, 20000,
                            {{"DISPLAY", display}, {"TARQ_RUN_SCRIPT", path("route.txt")},
                             {"KIT_CAPTURE_DIR", captures}, {"KIT_CAPTURE_FRAMES", listed}});
    const Window window = WindowOfProcess(x, pid, kStartBound);
    ASSERT_NE(window, 0u) << logTail(12);
    ASSERT_TRUE(stepsRun(pid, 1, int(std::count(route.begin(), route.end(), '\n'))));
    ASSERT_TRUE(logShows(pid, "The new game's first save failed", 0, kKeyBound));
    auto framesOn = [&](size_t more) {
        const size_t then = CapturedFrames(captures).size();
        return Await([&] { return CapturedFrames(captures).size() >= then + more; }, kKeyBound);
    };
    ASSERT_TRUE(framesOn(3));
    const std::string notSaved = CapturedFrames(captures).back();

    fs::remove_all(pref("SaveData/game.sav.tmp"));
    const size_t from = log().size();
    tapKeys(window, "alt+Return");
    ASSERT_TRUE(logShows(pid, "Settings could not be saved: " + pref("config.ini") + " was not written.", from,
                         kKeyBound));
    ASSERT_TRUE(framesOn(6));
    const std::string saved = CapturedFrames(captures).back();
    kill(pid, SIGTERM);
    EXPECT_EQ(finish(pid, kKeyBound), 0) << logTail(12);
    XCloseDisplay(x);

    const std::string text = log();
    for (const char *after : {"Game state GS_ISLAND ->", "At quit", "Error saving global data."})
        EXPECT_EQ(text.find(after, from), std::string::npos)
            << after << " (play stays on the island, Alt+Return's save alone writes the save file, and the quit "
            << "finds nothing left to try)\n" << text;
    EXPECT_GT(NotSavedLinePixels(notSaved), 100) << "no line under the level in " << notSaved;
    const long line = NotSavedLinePixels(saved);
    EXPECT_TRUE(line >= 0 && line < 20) << line << " in " << saved;
    const std::string file = readFile("home/.local/share/TarqRemaster/SaveData/game.sav");
    const std::vector<uint8_t> content = CheckHashedBlob((const uint8_t *)file.data(), file.size());
    ASSERT_EQ(content.size(), (size_t)SAVE_CONTENT_SIZE);
    EXPECT_EQ(content[4 + SAVE_OPTIONS_OFFSET + offsetof(OptionBlock, currentSlot)], 1);
}

} // namespace
