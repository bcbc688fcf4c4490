/*
 * The scripted run's script: steps wait for the state the game is in, and a script with a
 * bad line is refused whole.
 */
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "source/csource/app/gamestate.h"
#include "source/csource/app/scriptrun.h"
#include "source/csource/strat/stratglobals.h"
#include "source/csource/world/door.h"
#include "source/csource/world/levelstate.h"
#include "tests/source/csource/game_test_support.h"

namespace {

class ScriptRun : public GameTest {};
class ScriptFile : public GameFileTest {
protected:
    void TearDown() override
    {
        unsetenv("TARQ_RUN_SCRIPT");
        GameFileTest::TearDown();
    }
};

TEST_F(ScriptRun, BadLinesRefuseTheWholeScript)
{
    struct Case {
        const char *text, *error;
    } cases[] = {
        {"GS_NOWHERE 1 quit\n", "line 1: unknown state"},
        {"# a comment\nGS_GAME x quit\n", "line 2: expected a frame count"},
        {"GS_GAME -5 quit\n", "line 1: expected a frame count"},
        {"GS_GAME 5\n", "line 1: expected an action"},
        {"GS_GAME 5 fly\n", "line 1: unknown action"},
        {"GS_GAME 5 state GS_MAX\n", "line 1: state: expected a state name"},
        {"GS_GAME 5 warp 10\n", "line 1: warp: expected a level and a sub-level"},
        {"GS_GAME 5 drop 4 4 100\n", "line 1: drop: expected a cell"},
        {"GS_GAME 5 drop -1 4 1\n", "line 1: drop: expected a cell"},
        {"GS_GAME 5 keydown NoSuchKey\n", "line 1: keydown, keyup: expected a key name"},
        {"GS_GAME 5 levelend 7\n", "line 1: levelend: expected a level-end state 1..6"},
        {"GS_GAME 5 quit now\n", "line 1: unexpected words after the action"},
        {"GS_GAME 5 where here\n", "line 1: unexpected words after the action"},
        {"GS_ISLAND 5 holdpreload 10\n", "line 1: unexpected words after the action"},
        {"GS_MAIN_MENU 5 code 12341234123412\n", "line 1: code: expected 15 symbols 1..4"},
        {"GS_MAIN_MENU 5 code 123412341234125\n", "line 1: code: expected 15 symbols 1..4"},
        {"GS_GAME 5 quit\nGS_GAME 5 levelend 0\n", "line 2: levelend"},
        /* A capture's name stays in the capture folder. */
        {"GS_GAME 5 capture\n", "line 1: capture: expected a name"},
        {"GS_GAME 5 capture ../frame\n", "line 1: capture: expected a name"},
        {"GS_GAME 5 capture /tmp/frame\n", "line 1: capture: expected a name"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_FALSE(SCRIPTRUN_Parse(c.text, &error));
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        EXPECT_EQ(SCRIPTRUN_StepsLeft(), 0);
    }
    std::string error;
    EXPECT_TRUE(SCRIPTRUN_Parse("\n# only words\n  * 3 levelend 3   # trailing\nGS_ISLAND 0 keyup Up\n"
                                "* 0 code 223311442233114\nGS_GAME 100 capture level_100\nGS_GAME 8 where\n"
                                "GS_ISLAND 1 holdpreload\n",
                                &error))
        << error;
    EXPECT_EQ(SCRIPTRUN_StepsLeft(), 6);
}

/* A state step fires on the state the game is in, entered before the step was reached or
 * after it; frames count from the later of the entry and the step before. A state the
 * game has been asked to leave is waited out: the step fires on its next entry. */
TEST_F(ScriptRun, StepsFireOnTheStateTheGameIsIn)
{
    std::string error;
    ASSERT_TRUE(SCRIPTRUN_Parse("GS_MIN 2 levelend 2\nGS_MIN 1 levelend 6\n* 3 levelend 3\nGS_MIN 3 levelend 4\n",
                                &error))
        << error;
    /* Step 1: two frames after the state was first seen. */
    SCRIPTRUN_Frame();
    SCRIPTRUN_Frame();
    EXPECT_EQ(LevelTransition, LEVEL_TRANSITION_NONE);
    SCRIPTRUN_Frame();
    EXPECT_EQ(LevelTransition, LEVEL_TRANSITION_SUBLEVEL);
    /* Step 2: the game is still in the state it entered before step 1: one frame on. */
    SCRIPTRUN_Frame();
    EXPECT_EQ(LevelTransition, LEVEL_TRANSITION_ISLAND) << "a state entered before the step was reached";
    /* Step 3: three frames later, in whatever state. */
    SCRIPTRUN_Frame();
    SCRIPTRUN_Frame();
    EXPECT_EQ(SCRIPTRUN_StepsLeft(), 2);
    SCRIPTRUN_Frame();
    EXPECT_EQ(LevelTransition, LEVEL_TRANSITION_NEXT);
    /* Step 4: the game has been asked to enter GS_MIN anew (as a warp asks): the step
     * waits for the switch however long the state it is leaving stays. */
    SetGameStateDirect(GS_MIN);
    for (int i = 0; i < 10; i++)
        SCRIPTRUN_Frame();
    EXPECT_EQ(SCRIPTRUN_StepsLeft(), 1) << "fired in a state the game was leaving";
    UpdateGameState(); /* left and entered again */
    SCRIPTRUN_Frame();
    SCRIPTRUN_Frame();
    SCRIPTRUN_Frame();
    EXPECT_EQ(SCRIPTRUN_StepsLeft(), 1);
    SCRIPTRUN_Frame();
    EXPECT_EQ(LevelTransition, LEVEL_TRANSITION_END);
    EXPECT_EQ(SCRIPTRUN_StepsLeft(), 0);

    /* A state the game is not in is waited for. */
    SCRIPTRUN_Reset();
    ASSERT_TRUE(SCRIPTRUN_Parse("GS_GAME 0 levelend 1\n", &error)) << error;
    for (int i = 0; i < 10; i++)
        SCRIPTRUN_Frame();
    EXPECT_EQ(SCRIPTRUN_StepsLeft(), 1);
}

/* "levelend 1" is the hero's death as the game counts one: a life taken, the crystals
 * gone, and the restart at the start door (left at the door last used, the hero was
 * restarted nowhere and fell to a second death). A death already pending takes nothing
 * more. */
TEST_F(ScriptRun, ALevelEndDeathCostsOneLifeAndRestartsAtTheStartDoor)
{
    static const MapDoor start{}, other{};
    lives = 3;
    crystalCount = 7;
    StartDoor = &start;
    CurrentDoor = &other;
    std::string error;
    ASSERT_TRUE(SCRIPTRUN_Parse("* 0 levelend 1\n* 0 levelend 1\n", &error)) << error;
    SCRIPTRUN_Frame();
    EXPECT_EQ(LevelTransition, LEVEL_TRANSITION_DIED);
    EXPECT_EQ(lives, 2);
    EXPECT_EQ(crystalCount, 0);
    EXPECT_EQ(CurrentDoor, &start);
    SCRIPTRUN_Frame();
    EXPECT_EQ(lives, 2) << "one death at a time";
    StartDoor = CurrentDoor = nullptr;
}

TEST_F(ScriptRun, ACodeStepIsTakenAsThePasswordEntryTakesIt)
{
    std::string error;
    ASSERT_TRUE(SCRIPTRUN_Parse("* 0 code 223311442233114\n", &error)) << error;
    EXPECT_EQ(EnteredCodeFlags[1], 0);
    SCRIPTRUN_Frame();
    EXPECT_EQ(SCRIPTRUN_StepsLeft(), 0);
    /* The fourth code unlocks secret 2, the second of the code flags. */
    EXPECT_EQ(EnteredCodeFlags[1], 1) << "the code's secret is on";
    EXPECT_EQ(EnteredCodeFlags[CODE_FLAG_ALL_LEVELS], 0) << "no secret opens every level";
}

/* Only a plain file is read as a script: a folder would read as an empty script taken
 * for a good one, and a pipe (or a device) would hold the start-up forever. */
TEST_F(ScriptFile, ANameThatIsNoReadableFileIsRefusedWithAnError)
{
    writeFile("run.txt", "* 1 quit\n* 2 quit\n");
    ASSERT_EQ(mkdir(path("folder").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
    struct Case {
        const char *name;
        bool loads;
        int steps;
    } cases[] = {
        {"run.txt", true, 2},
        {"folder", false, 0},
        {"pipe", false, 0},
        {"missing.txt", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SCRIPTRUN_Reset();
        CaptureLogs();
        setenv("TARQ_RUN_SCRIPT", path(c.name).c_str(), 1);
        EXPECT_EQ(SCRIPTRUN_Load(), c.loads);
        EXPECT_EQ(SCRIPTRUN_StepsLeft(), c.steps);
        EXPECT_EQ(CountLog("the game runs unscripted", -SDL_LOG_PRIORITY_ERROR), c.loads ? 0 : 1);
    }
}

} // namespace
