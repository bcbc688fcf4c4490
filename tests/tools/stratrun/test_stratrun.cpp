/* The headless level runner on the built game folder: the active list of the first level
 * after every tick with the hero first, the figures of --bench, the sample levels played
 * to their ends by held keys, and a clear refusal of a folder that is not a game folder
 * and of a bad argument. */
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <algorithm>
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
        /* The hero first, after the lift it may stand on (colliders move before riders). */
        EXPECT_NE(l.find(": MovingPlatform(12.00,"), std::string::npos) << l;
        EXPECT_NE(l.find(") Tarq("), std::string::npos) << "the hero next: " << l;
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
 * held key, holds all its crystals; keys that lead elsewhere never end it (on the second
 * level Up walks it off the far end of the ledge until its lives are gone). --until-end
 * waits long enough for a level without --ticks, and a run without an end says how many
 * of its own ticks it waited. */
TEST_F(StratRun, TheSampleLevelsEndWhenHeldKeysWalkTheHeroOverTheirCrystals)
{
    const struct {
        int level;
        const char *hold;
        const char *said;
    } rows[] = {
        {10, "down", " 3 crystals"},
        {11, "down", " 4 crystals"},
        {11, "up", "no lives left"},
        {11, "left", "no level end"},
        /* The third level's hero arrives facing its trail; behind it the path ends over the
         * drop. */
        {12, "up", " 6 crystals"},
        {12, "down", "no lives left"},
    };
    for (auto &row : rows) {
        const std::string args = "--game " + TestGameDir() + " --level " + std::to_string(row.level) +
                                 " --until-end --hold " + row.hold;
        ToolRun r = RunTool(args);
        const bool ends = std::string(row.said).rfind("no ", 0) != 0;
        const bool dies = std::string(row.said) == "no lives left";
        EXPECT_EQ(r.status, ends ? 0 : dies ? 3 : 2) << args;
        ASSERT_FALSE(r.lines.empty()) << args;
        const std::string &said = dies ? r.lines.back() : r.lines.front();
        EXPECT_EQ(said.rfind(ends ? "level end after " : row.said, 0), 0u) << said;
        EXPECT_NE(said.find(row.said), std::string::npos) << said;
        if (!ends && !dies) {
            EXPECT_EQ(said.rfind("no level end in 3000 ticks (the game's tick ", 0), 0u) << said;
        }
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
        /* The lift, which carries the hero, ticks before it. */
        {11, 0, " Tarq(13.50,0.00,6.00 player)", 4, {" LevelEnd(", " MovingPlatform(", " Bird("}},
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

/* The hero's place on an active-list line: false when the line has no hero. */
bool HeroAt(const std::string &line, float *x, float *y)
{
    const size_t at = line.find("Tarq(");
    return at != std::string::npos && sscanf(line.c_str() + at, "Tarq(%f,%f,", x, y) == 2;
}

/* The first level's hazard played by a script of keys: up the ramp, a jump onto the lift,
 * off it onto the crawler (stomped), then off the sunken floor's open side into the drop.
 * The fall kills the hero, a life goes, and the level starts again at its door with the
 * crawler back; the tick of each is printed. */
TEST_F(StratRun, AScriptedPadPlaysTheHazardLevelToADeathAndARestart)
{
    const std::string play = "--game " + TestGameDir() + " --level 10 --pad up*100,up+jump*15,up*200 ";
    ToolRun r = RunTool(play + "--ticks 400 --until-end");
    EXPECT_EQ(r.status, 2) << "a life lost does not end the level";
    ASSERT_GE(r.lines.size(), 3u);
    int died = 0, lives = 0, restarted = 0;
    ASSERT_EQ(sscanf(r.lines[0].c_str(), "death at tick %d, %d lives left", &died, &lives), 2) << r.lines[0];
    ASSERT_EQ(sscanf(r.lines[1].c_str(), "restart at tick %d", &restarted), 1) << r.lines[1];
    EXPECT_EQ(lives, 2) << "three at a new game, one taken";
    EXPECT_EQ(restarted, died) << "the restart follows the death's tick at once";
    EXPECT_GT(died, 115) << "not before the jump";
    EXPECT_EQ(r.lines[2].rfind("no level end", 0), 0u) << "one death only: " << r.lines[2];

    /* Tick by tick, one more tick, the keys let go after the death: where the hero was
     * just before it died, and the level made again after the restart (the hero back by
     * its door, the crawler back). */
    ToolRun ticks = RunTool("--game " + TestGameDir() + " --level 10 --pad up*100,up+jump*15,up*" +
                            std::to_string(died - 115) + ",none --ticks " + std::to_string(died + 1));
    ASSERT_EQ(ticks.status, 0);
    size_t death = 0;
    while (death < ticks.lines.size() && ticks.lines[death].rfind("death at", 0) != 0)
        death++;
    ASSERT_LT(death + 2, ticks.lines.size()) << "the same death on the same tick";
    ASSERT_EQ(ticks.lines[death], r.lines[0]);
    ASSERT_EQ(ticks.lines[death + 1], r.lines[1]);
    float x = 0, y = 0, peak = 0;
    for (size_t i = 0; i < death; i++)
        if (HeroAt(ticks.lines[i], &x, &y))
            peak = std::max(peak, y);
    EXPECT_GT(peak, 1.25f) << "the jump rose above the ledge";
    ASSERT_TRUE(HeroAt(ticks.lines[death - 1], &x, &y)) << ticks.lines[death - 1];
    EXPECT_LT(y, -0.5f) << "below every floor: " << ticks.lines[death - 1];
    EXPECT_GT(x, 13.5f) << "past the sunken floor's open side";
    EXPECT_EQ(ticks.lines[death - 1].find("MarshCrawler("), std::string::npos) << "stomped on the way";
    const std::string &again = ticks.lines[death + 2];
    ASSERT_TRUE(HeroAt(again, &x, &y)) << again;
    EXPECT_LT(x, 10.0f) << again;
    EXPECT_NEAR(y, 0.0f, 0.05f) << again;
    EXPECT_NE(again.find("MarshCrawler("), std::string::npos) << again;
}

/* The hazard level's death again, each time with other keys held through the restart.
 * As in the game, where keys held through the death's fade act on the hero in the
 * restart's settling ticks, a turn held turns the hero standing at its door (left and
 * right by about as much), Up walks it from the door and nothing leaves it as the level
 * made it. */
TEST_F(StratRun, KeysHeldThroughARestartActInItsSettlingTicks)
{
    struct Restart {
        int tick = 0, facing = -1;
        float x = 0, y = 0; /* the hero's place on the first tick after it */
    };
    auto restart = [](const char *keys) {
        Restart got;
        ToolRun r = RunTool("--game " + TestGameDir() + " --level 10 --pad up*100,up+jump*15,up*92," + keys +
                            "*20 --ticks 208");
        EXPECT_EQ(r.status, 0) << keys;
        for (size_t i = 0; i + 1 < r.lines.size(); i++)
            if (sscanf(r.lines[i].c_str(), "restart at tick %d, the hero facing %d", &got.tick, &got.facing) == 2) {
                EXPECT_TRUE(HeroAt(r.lines[i + 1], &got.x, &got.y)) << r.lines[i + 1];
                break;
            }
        return got;
    };
    const Restart none = restart("none"), up = restart("up"), left = restart("left"), right = restart("right");
    ASSERT_EQ(none.tick, 207) << "the death of the hazard level's script";
    for (const Restart *r : {&up, &left, &right})
        EXPECT_EQ(r->tick, none.tick) << "the same death";
    EXPECT_EQ(none.facing, 1024) << "as the door faces";
    EXPECT_EQ(up.facing, none.facing) << "Up turns nothing";
    const int turnedLeft = left.facing - none.facing, turnedRight = none.facing - right.facing;
    EXPECT_GT(turnedLeft, 256) << "more than a sixteenth of a turn in the settling ticks";
    EXPECT_GT(turnedRight, 256);
    EXPECT_NEAR(turnedLeft, turnedRight, 16) << "as far each way";
    EXPECT_GT(up.x, none.x + 0.1f) << "walked from the door";
    for (const Restart *r : {&left, &right}) {
        EXPECT_FLOAT_EQ(r->x, none.x) << "turned where it stands";
        EXPECT_FLOAT_EQ(r->y, none.y);
    }
}

/* Jump control: letting go of the button cuts the rise only over the jump's last third
 * (the rise's last 1400 position units), so a tap gives a jump about a quarter lower
 * than a held one. Standing on the level's flat start, nothing else moves the hero. */
TEST_F(StratRun, AShortPressGivesAShortJump)
{
    const struct {
        const char *pad;
        float low, high; /* the peak's bounds above the floor */
    } rows[] = {
        {"none*5", -0.01f, 0.01f},
        {"none*5,jump*2", 0.6f, 0.85f},
        {"none*5,jump*40", 0.95f, 1.1f},
    };
    float peaks[3] = {};
    for (size_t k = 0; k < 3; k++) {
        ToolRun r = RunTool("--game " + TestGameDir() + " --level 10 --ticks 60 --pad " + rows[k].pad);
        ASSERT_EQ(r.status, 0) << rows[k].pad;
        float x = 0, y = 0;
        for (const std::string &l : r.lines)
            if (HeroAt(l, &x, &y))
                peaks[k] = std::max(peaks[k], y);
        ASSERT_TRUE(HeroAt(r.lines.back(), &x, &y));
        EXPECT_NEAR(y, 0.0f, 0.01f) << rows[k].pad << ": landed again";
        EXPECT_GE(peaks[k], rows[k].low) << rows[k].pad;
        EXPECT_LE(peaks[k], rows[k].high) << rows[k].pad;
    }
    EXPECT_GT(peaks[2] - peaks[1], 0.15f) << "a tap is well short of a full jump";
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
        {"--game " + TestGameDir() + " --hold none", "bad argument"},
        {"--game " + TestGameDir() + " --pad up*0", "bad argument"},
        {"--game " + TestGameDir() + " --pad up*", "bad argument"},
        {"--game " + TestGameDir() + " --pad up*2x", "bad argument"},
        {"--game " + TestGameDir() + " --pad up,,down", "bad argument"},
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
