/* The game's log as a first start leaves it: a run from the logos to the title, a new
 * game, a level played to its end and its statistics, the next level's lives lost to the
 * continue screen and game over, all on a fresh preference folder with the store offline
 * and a game folder without a game-over sound. Nothing of that is wrong, so no line of the
 * log is an error; each expected condition is said once, as what happens instead. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/source/csource/app/tarqrun_harness.h"

namespace {

using namespace tarqrun;

/* Seconds the whole run may take before the test gives up on it. */
constexpr int kLimit = 600;

class TarqRunLog : public GameRun {
protected:
    /* The log's lines that begin with `level` ("ERROR:", "WARNING:"). */
    std::vector<std::string> linesOf(const std::string &text, const std::string &level) const
    {
        std::vector<std::string> out;
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos)
                end = text.size();
            const std::string line = text.substr(at, end - at);
            if (line.rfind(level, 0) == 0)
                out.push_back(line);
            at = end + 1;
        }
        return out;
    }
    int count(const std::string &text, const std::string &part) const
    {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
            n++;
        return n;
    }
};

/* The first start of a player's life with the game, by the keys where a player presses
 * them: New Game on the title, Return on the island; the hero held back along the first
 * level's crystal trail to its end, the statistics taken with Return, the island's next
 * level started; there three deaths (the level-end state a fall sets) use up the lives,
 * and No on the continue screen is game over. */
TEST_F(TarqRunLog, AFirstStartToALevelsEndAndGameOverLogsNoError)
{
    writeFile("flow.txt", "GS_MAIN_MENU 60 keydown Return\n* 2 keyup Return\n"
                          "* 20 keydown Return\nGS_LOADING 0 keyup Return\n"
                          "GS_ISLAND 60 keydown Return\nGS_LOADING 0 keyup Return\n"
                          "GS_GAME 60 keydown Down\n* 400 keyup Down\n"
                          "* 10 keydown Return\n* 2 keyup Return\n"
                          "GS_ISLAND 60 keydown Return\nGS_LOADING 0 keyup Return\n"
                          "GS_GAME 60 levelend 1\n* 120 levelend 1\n* 120 levelend 1\n"
                          "GS_CONTINUE 60 keydown Down\n* 2 keyup Down\n* 20 keydown Return\n* 2 keyup Return\n"
                          "GS_DEAD 120 quit\n");
    workDir_ = game_; /* as scripts/play runs it: the store's and the achievements' files are there */
    const pid_t pid = start({}, 100000, {{"TARQ_RUN_SCRIPT", path("flow.txt")}, {"TARQ_FIXED_FRAME_TIME", "0.0333333"}});
    ASSERT_EQ(finish(pid, kLimit), 0) << log();
    const std::string text = log();
    /* The run went where it should: the level's end (its statistics and the island after
     * it, with the slot written), the lives lost and game over. */
    expectInOrder(text, {"Game state GS_LOADING -> GS_MAIN_MENU", "Game state GS_LOADING -> GS_ISLAND",
                         "Game state GS_LOADING -> GS_GAME", "Script: step 7: GS_GAME 60 keydown Down",
                         "UI: OnTallyStart", "Game state GS_GAME -> GS_LOADING", "Game state GS_LOADING -> GS_ISLAND",
                         "Game state GS_LOADING -> GS_GAME", "Game state GS_GAME -> GS_CONTINUE",
                         "Game state GS_CONTINUE -> GS_DEAD", "Script: step 20: GS_DEAD 120 quit"});
    EXPECT_EQ(linesOf(text, "ERROR:"), std::vector<std::string>{}) << text;
    /* What stands in for each expected condition is said once, where it arises. */
    EXPECT_EQ(count(text, "INFO: Store: offline"), 1) << text;
    EXPECT_EQ(count(text, "achievements are off for this run"), 1) << text;
    EXPECT_EQ(count(text, "INFO: No save file yet"), 1) << text;
    EXPECT_EQ(count(text, "WARNING: " + game_ + "/gdata/anisound/gameover.ogg is missing; that sound stays silent."), 1)
        << text;
    /* The warnings left are each of a condition that holds here. */
    for (const std::string &line : linesOf(text, "WARNING:")) {
        const bool known = line.find("config file") != std::string::npos ||  /* a first start has none */
                           line.find("gameover.ogg is missing") != std::string::npos ||
                           line.find("kit: 2 samples requested") != std::string::npos; /* the software device */
        EXPECT_TRUE(known) << line;
    }
}

/* The game started from another folder than its own (as the README runs it, from the
 * checkout's root) finds every file of its own folder: the store's credentials and the
 * achievements' configuration are read there, so the log holds no error and says the
 * store's offline state once, as a start from the game folder does. Nothing is written
 * into the folder it was started from. */
TEST_F(TarqRunLog, StartedFromAnotherFolderItFindsItsAchievementFiles)
{
    fs::create_directories(path("elsewhere"));
    workDir_ = path("elsewhere");
    const pid_t pid = start({}, 120, {{"TARQ_FIXED_FRAME_TIME", "0.0333333"}});
    ASSERT_EQ(finish(pid, RoomFor(120)), 0) << log();
    const std::string text = log();
    ASSERT_NE(text.find("Game state GS_MIN -> "), std::string::npos) << "the start-up went past the achievements" << text;
    EXPECT_EQ(linesOf(text, "ERROR:"), std::vector<std::string>{}) << text;
    EXPECT_EQ(count(text, "GalaxyConfig.json"), 0) << text;
    EXPECT_EQ(count(text, "INFO: Store: offline"), 1) << text;
    EXPECT_EQ(count(text, "achievements are off for this run"), 1) << text;
    EXPECT_TRUE(fs::is_empty(path("elsewhere"))) << "the working folder is left as it was";
}

/* A file a level needs is missing from the game folder (its camera behaviour), and the
 * game was started from another folder: the list of missing files goes beside the log,
 * naming the file where the game looked for it, and nothing is written into the folder
 * the game was started from. */
TEST_F(TarqRunLog, StartedFromAnotherFolderItListsAMissingFileBesideTheLog)
{
    /* The game folder as hard links: the file is taken from the copy alone. */
    const std::string copy = path("game");
    fs::copy(game_, copy, fs::copy_options::recursive | fs::copy_options::create_hard_links);
    const std::string missing = copy + "/gdata/camera/tk03.cam";
    ASSERT_TRUE(fs::remove(missing)) << missing;
    ASSERT_TRUE(fs::exists(game_ + "/gdata/camera/tk03.cam"));
    fs::create_directories(path("elsewhere"));
    workDir_ = path("elsewhere");
    writeFile("flow.txt", "GS_GAME 10 quit\n");
    const pid_t pid = start(copy, {"-map", "MP010_00"}, 100000, {{"TARQ_RUN_SCRIPT", path("flow.txt")}});
    ASSERT_EQ(finish(pid, RoomFor(120)), 0) << log();
    const std::string text = log();
    expectInOrder(text, {"Game state GS_LOADING -> GS_GAME", "Script: step 1: GS_GAME 10 quit"});
    EXPECT_NE(text.find("Couldn't open file: \"" + missing + "\""), std::string::npos) << text;
    ASSERT_TRUE(fs::exists(pref("output.log")));
    EXPECT_EQ(readFile("home/.local/share/TarqRemaster/mistrack.lst"), "1024:0 - " + missing + "\n");
    EXPECT_TRUE(fs::is_empty(path("elsewhere"))) << "the working folder is left as it was";
}

} // namespace
