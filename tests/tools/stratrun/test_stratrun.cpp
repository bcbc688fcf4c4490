/* The headless level runner on the built game folder: the active list of the first level
 * after every tick with the hero first, the figures of --bench, and a clear refusal of a
 * folder that is not a game folder and of a bad argument. */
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
