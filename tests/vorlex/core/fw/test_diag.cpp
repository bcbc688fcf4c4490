#include <SDL.h>

#include <functional>
#include <string>
#include <string.h>
#include <vector>

#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"
#include "vorlex/core/fw/vxfw.h"

namespace {

/* SDL's log captured: the library's own Stdio log handler writes there. */
class Log : public VxLibraryTest {
protected:
    void SetUp() override
    {
        VxLibraryTest::SetUp();
        CapturedLog().clear();
        CaptureSdlLog();
    }
    void TearDown() override
    {
        ReleaseLogs();
        VxLibraryTest::TearDown();
    }
};

std::vector<CapturedLine> &captured = CapturedLog();

TEST_F(Log, LevelFilters)
{
    EXPECT_EQ(VxLogLevelSet(9), 3);
    EXPECT_EQ(VxLogLevelGet(), 5);
    VxLogDebug("CAT", "passes %d", 4);
    EXPECT_EQ(captured.size(), 1u);

    VxLogLevelSet(3);
    EXPECT_EQ(VxLog(4, "CAT", "dropped"), 4);
    VxLogVerbose("CAT", "dropped");
    VxLogInfo("CAT", "kept");
    EXPECT_EQ(captured.size(), 2u);
    EXPECT_EQ(captured.back().text, "kept");

    VxLogLevelSet(0);
    VxLogError("CAT", "silenced");
    EXPECT_EQ(captured.size(), 2u);
}

TEST_F(Log, StdioHandlerMapsLevelsToSdlPriorities)
{
    VxLogLevelSet(5);
    struct {
        int level;
        SDL_LogPriority priority;
    } table[] = {{1, SDL_LOG_PRIORITY_ERROR}, {2, SDL_LOG_PRIORITY_WARN}, {3, SDL_LOG_PRIORITY_INFO},
                 {4, SDL_LOG_PRIORITY_DEBUG}, {5, SDL_LOG_PRIORITY_DEBUG}, {0, SDL_LOG_PRIORITY_ERROR}};
    for (auto &row : table) {
        captured.clear();
        VxLog(row.level, "TAGTEXT", "message %d", row.level);
        ASSERT_EQ(captured.size(), 1u) << row.level;
        EXPECT_EQ(captured[0].level, -(int)row.priority) << row.level;
        EXPECT_EQ(captured[0].category, "SDL:19");
        EXPECT_EQ(captured[0].text, "message " + std::to_string(row.level));
        EXPECT_EQ(captured[0].text.find("TAGTEXT"), std::string::npos);
    }
}

TEST(Format, BoundedFormattingCutsAndTerminates)
{
    char buf[8];
    memset(buf, 'z', sizeof buf);
    EXPECT_EQ(VxSprintfN(buf, 4, "%d", 123456), 3);
    EXPECT_STREQ(buf, "123");
    EXPECT_EQ(buf[4], 'z');
    EXPECT_EQ(VxSprintfN(buf, 8, "%s", "ab"), 2);
    EXPECT_STREQ(buf, "ab");
    EXPECT_EQ(VxSprintfN(buf, 1, "%s", "ab"), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(VxSprintf(buf, "%03d", 7), 3);
    EXPECT_STREQ(buf, "007");
    int a = 0, b = 0;
    EXPECT_EQ(VxSScanf("12 34", "%d %d", &a, &b), 2);
    EXPECT_EQ(a + b, 46);
}

class Diagnostics : public VxLibraryTest {};

TEST_F(Diagnostics, TextsHandedToTheHandler)
{
    VxWarning("low %s", "fuel");
    ASSERT_EQ(VxTestWarnings().size(), 1u);
    EXPECT_EQ(VxTestWarnings()[0], "Warning: low fuel");

    struct {
        std::function<void()> raise;
        std::string text;
    } cases[] = {
        {[] { VxFailure("bad %d", 3); }, "Failure: bad 3"},
        {[] { VxFatal("file.c", 12, "oops %s", "x"); }, "FATAL file.c:12\noops x"},
        {[] { _VxAssert("a == b", "mod.c", 7); }, "ASSERTION FAILED mod.c:7: \"a == b\"\n"},
        {[] { _VxUAssert("c", "m.c", 1); }, "ASSERTION FAILED m.c:1: \"c\"\n"},
    };
    for (auto &c : cases) {
        try {
            c.raise();
            FAIL() << c.text;
        } catch (const VxDiagFailure &e) {
            EXPECT_EQ(std::string(e.what()), c.text);
        }
    }
}

TEST_F(Diagnostics, OverlongTextIsCutNotOverflowed)
{
    std::string longtext(5000, 'q');
    try {
        VxFailure("%s", longtext.c_str());
        FAIL();
    } catch (const VxDiagFailure &e) {
        std::string text = e.what();
        EXPECT_EQ(text.size(), (size_t)VX_DIAG_BUFFER_SIZE - 1);
        EXPECT_EQ(text.rfind("Failure: qqq", 0), 0u);
    }
    /* The log printer is bounded by the 512-byte scratch string. */
    EXPECT_EQ(VxLogPrintf("%s", longtext.c_str()), 511);
}

TEST_F(Diagnostics, LastErrorAndFloats)
{
    VxLastErrorSet(5, 9);
    EXPECT_EQ(VxLastErrorGet(), 5);
    EXPECT_EQ(VxFloatFloor(-1.5f), -2.0f);
    EXPECT_EQ(VxFloatCeil(1.25f), 2.0f);
    EXPECT_EQ(VxFloatSqrt(9.0f), 3.0f);
    EXPECT_EQ(VxFloatPow(2.0f, 10.0f), 1024.0f);
}

TEST(DiagnosticsDeathTest, StdioFailureEndsTheCoreAndExitsTen)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            VxTestEndLibrary();
            VxCoreBegin();
            VxFailure("gone %d", 1);
        },
        ::testing::ExitedWithCode(10), "Failure: gone 1");
}

TEST(DiagnosticsDeathTest, NoHandlerAborts)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            VxTestEndLibrary();
            VxWarning("nobody listens");
        },
        "");
}

} // namespace
