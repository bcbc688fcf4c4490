/* The headless level runner on the built game folder: the active list of the first level
 * after every tick with the hero first, the figures of --bench, the sample levels played
 * to their ends by held keys, and a clear refusal of a folder that is not a game folder
 * and of a bad argument. */
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

/* Runs the tool with args; stdout as lines, standard error kept in err when given. */
ToolRun RunTool(const std::string &args, bool keepErrors = false)
{
    return RunToolCommand(std::string(STRATRUN_EXE) + " " + args + (keepErrors ? " 2>&1" : " 2>/dev/null"));
}

class StratRun : public TempDirTest {};

TEST_F(StratRun, PrintsTheFirstLevelsActiveListAfterEveryTick)
{
    ToolRun r = RunTool("--game " + TestGameDir() + " --ticks 5");
    ASSERT_EQ(r.status, 0);
    /* The list as the level start left it, then one line per tick. */
    ASSERT_EQ(r.lines.size(), 6u);
    for (size_t i = 0; i < r.lines.size(); i++) {
        const std::string &l = r.lines[i];
        EXPECT_EQ(l.rfind("tick ", 0), 0u) << l;
        EXPECT_NE(l.find(": Tarq("), std::string::npos) << "the hero first: " << l;
        EXPECT_NE(l.find(" player)"), std::string::npos) << l;
        EXPECT_NE(l.find(" MovingPlatform("), std::string::npos) << l;
        EXPECT_EQ(l.find(" killed"), std::string::npos) << l;
    }
    /* The tick count goes up by one a line. */
    unsigned first = 0, last = 0;
    ASSERT_EQ(sscanf(r.lines.front().c_str(), "tick %u:", &first), 1);
    ASSERT_EQ(sscanf(r.lines.back().c_str(), "tick %u:", &last), 1);
    EXPECT_EQ(last, first + 5);
    /* No error logged on the way (the log goes to standard error). */
    ToolRun logged = RunTool("--game " + TestGameDir() + " --ticks 5 --log 1", true);
    EXPECT_EQ(logged.lines.size(), 6u) << logged.lines.front();
}

TEST_F(StratRun, BenchPrintsTheTimesOfATickALevelStartAndARestart)
{
    ToolRun r = RunTool("--game " + TestGameDir() + " --bench");
    ASSERT_EQ(r.status, 0);
    std::string all;
    for (auto &l : r.lines)
        all += l + "\n";
    for (const char *figure : {"one logic tick:", "level start (world):", "restart in place:", " strats"})
        EXPECT_NE(all.find(figure), std::string::npos) << figure << " in\n" << all;
}

/* The digest of the world after the bench's ticks is what tells a faster tick from a
 * different one: it must come out the same in every run of the same build, and the same
 * as a plain run of as many ticks, which shows the bench times the ticks of play. */
TEST_F(StratRun, BenchPrintsTheSameWorldChecksumInEveryRunAsAPlainRunOfAsManyTicks)
{
    auto checksum = [](const ToolRun &r) {
        for (auto &l : r.lines) {
            unsigned ticks = 0;
            char digest[17] = {0};
            if (sscanf(l.c_str(), " world checksum after %u ticks: %16[0-9a-f]", &ticks, digest) == 2 && ticks == 3000)
                return std::string(digest);
        }
        return std::string();
    };
    ToolRun first = RunTool("--game " + TestGameDir() + " --bench");
    ToolRun second = RunTool("--game " + TestGameDir() + " --bench");
    ASSERT_EQ(first.status, 0);
    ASSERT_EQ(second.status, 0);
    const std::string a = checksum(first), b = checksum(second);
    ASSERT_EQ(a.size(), 16u) << "no checksum line";
    EXPECT_EQ(a, b);
    ToolRun plain = RunTool("--game " + TestGameDir() + " --ticks 3000 --checksum");
    ASSERT_EQ(plain.status, 0);
    EXPECT_EQ(checksum(plain), a);
}

/* Each playable level of the sample ends when the hero, walked from the arrival door by a
 * held key, holds all its crystals; keys that lead elsewhere never end it. */
TEST_F(StratRun, TheSampleLevelsEndWhenHeldKeysWalkTheHeroOverTheirCrystals)
{
    const struct {
        int level;
        const char *hold;
        const char *said;
    } rows[] = {
        {10, "down", " 3 crystals"},
        {11, "down", " 4 crystals"},
        {11, "up", "no level end"},
        {11, "left", "no level end"},
        /* The third level's hero arrives facing its trail. */
        {12, "up", " 6 crystals"},
        {12, "down", "no level end"},
    };
    for (auto &row : rows) {
        const std::string args = "--game " + TestGameDir() + " --level " + std::to_string(row.level) +
                                 " --ticks 900 --until-end --hold " + row.hold;
        ToolRun r = RunTool(args);
        const bool ends = std::string(row.said).rfind("no ", 0) != 0;
        EXPECT_EQ(r.status, ends ? 0 : 2) << args;
        ASSERT_FALSE(r.lines.empty()) << args;
        EXPECT_EQ(r.lines.front().rfind(ends ? "level end after " : "no level end", 0), 0u) << r.lines.front();
        EXPECT_NE(r.lines.front().find(row.said), std::string::npos) << r.lines.front();
    }
}

/* Each map of the later levels starts from its own file: the hero first at its arrival
 * door, its crystals, the strats that make the map what it is, and no error on the way. */
TEST_F(StratRun, TheLaterMapsStartWithTheirHeroCrystalsAndStrats)
{
    const struct {
        int level, sub;
        const char *hero;
        size_t crystals;
        std::vector<const char *> names;
    } maps[] = {
        {11, 0, ": Tarq(13.50,0.00,6.00 player)", 4, {" LevelEnd(", " MovingPlatform(", " Bird("}},
        /* Six crystals on the path, four off it, one on each tier of the hill. */
        {12, 0, ": Tarq(14.50,0.00,6.00 player)", 10, {" LevelEnd(2.50,", " Crystal(9.00,1.64,", " Bramble("}},
        {13, 0, ": Tarq(10.50,0.00,6.00 player)", 2, {" Bramble("}},
        {13, 1, ": Tarq(12.50,0.00,6.00 player)", 3, {" Bramble(6.50,1.00,"}},
        /* The arena: the boss between the hero and the far wall. */
        {13, 2, ": Tarq(8.50,0.00,6.00 player)", 4, {" Zudivu(", " Bramble(3.40,0.00,3.40)"}},
    };
    for (const auto &m : maps) {
        const std::string args =
            "--game " + TestGameDir() + " --level " + std::to_string(m.level) + " --sub " + std::to_string(m.sub);
        ToolRun r = RunTool(args + " --ticks 1 --log 1", true);
        ASSERT_EQ(r.status, 0) << args;
        ASSERT_EQ(r.lines.size(), 2u) << args << ": " << r.lines.front();
        const std::string &l = r.lines.back();
        EXPECT_NE(l.find(m.hero), std::string::npos) << l;
        size_t crystals = 0;
        for (size_t at = l.find(" Crystal("); at != std::string::npos; at = l.find(" Crystal(", at + 1))
            crystals++;
        EXPECT_EQ(crystals, m.crystals) << l;
        for (const char *name : m.names)
            EXPECT_NE(l.find(name), std::string::npos) << name << " in " << l;
    }
}

TEST_F(StratRun, RefusesAFolderThatIsNotAGameFolderAndBadArguments)
{
    const struct {
        std::string args;
        const char *said;
    } rows[] = {
        {"--game .", "does not open"},
        {"--game " + TestGameDir() + " --ticks -3", "bad argument"},
        {"--game " + TestGameDir() + " --level", "bad argument"},
        {"--frobnicate", "bad argument"},
        {"--game " + TestGameDir() + " --hold sideways", "bad argument"},
        {"--game " + TestGameDir() + " --hold down+", "bad argument"},
        {"--game " + TestGameDir() + " --level 77", "did not start"},
    };
    for (auto &row : rows) {
        ToolRun r = RunTool(row.args, true);
        EXPECT_EQ(r.status, 1) << row.args;
        std::string all;
        for (auto &l : r.lines)
            all += l + "\n";
        EXPECT_NE(all.find(row.said), std::string::npos) << row.args << ":\n" << all;
    }
    EXPECT_EQ(RunTool("--help").status, 0);
}

} // namespace
