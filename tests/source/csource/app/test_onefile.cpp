#include <fstream>
#include <string>

#include "source/csource/app/onefile.h"
#include "tests/support/log_capture.h"
#include "tests/source/csource/game_test_support.h"

namespace {

class OneFile : public GameFileTest {
protected:
    void SetUp() override
    {
        GameFileTest::SetUp();
        CaptureLogs();
        level_ = 3;
        subLevel_ = 1;
        writeFile("prefs/.keep", "");
        OneFileServices services = {dataPath, &level_, &subLevel_, listPath};
        FILE_SetServices(&services);
    }
    void TearDown() override
    {
        FILE_Shutdown();
        FILE_SetServices(nullptr);
        GameFileTest::TearDown();
    }
    static const char *dataPath(const char *name)
    {
        static std::string full;
        full = "gdata/" + std::string(name);
        return full.c_str();
    }
    /* The list goes to the preference folder, not the working folder. */
    static const char *listPath() { return "prefs/mistrack.lst"; }
    int32_t level_, subLevel_;
};

TEST_F(OneFile, OpensReadsAndCloses)
{
    writeFile("gdata/cams/four.cam", "ABCD");
    writeFile("gdata/cams/three.cam", "ABC");
    ASSERT_EQ(FILE_Open("cams/four.cam"), 1);
    EXPECT_STREQ(FILE_CurrentName(), "gdata/cams/four.cam");
    EXPECT_EQ(CountLog("Opening: gdata/cams/four.cam", VX_LOG_VERBOSE, "TARQ"), 1);
    char buffer[8] = {};
    FILE_Read(buffer, 2);
    FILE_Read(buffer + 2, 2);
    EXPECT_STREQ(buffer, "ABCD");
    EXPECT_EQ(FILE_Close(), 1);
    EXPECT_STREQ(FILE_CurrentName(), "");
    EXPECT_EQ(FILE_Close(), 1);
    FILE_Read(buffer, 2); /* nothing open: nothing happens */

    EXPECT_EQ(FILE_Open("cams/three.cam"), 0);
    EXPECT_EQ(CountLog("%Zero length file: \"gdata/cams/three.cam\"", VX_LOG_WARNING, "FILE"), 1);
    EXPECT_EQ(CountLog("Couldn't open file: \"gdata/cams/three.cam\"", VX_LOG_ERROR, "FILE"), 1);
    EXPECT_STREQ(FILE_CurrentName(), "");

    /* A second open before the close names both and closes the first. */
    ASSERT_EQ(CUTSCENE_OpenFile("cams/four.cam"), 1);
    ASSERT_EQ(FILE_Open("CAMS/FOUR.CAM"), 1); /* found without regard to case */
    EXPECT_EQ(CountLog("Attempting to open gdata/CAMS/FOUR.CAM, file gdata/cams/four.cam not closed!",
                       VX_LOG_WARNING, "FILE"),
              1);
    EXPECT_EQ(CUTSCENE_CloseFile(), 1);
    EXPECT_FALSE(std::ifstream(path("prefs/mistrack.lst")).good()); /* no miss, no list */
}

TEST_F(OneFile, MissingFilesAreListed)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(FILE_Open("cams/none.cam"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "nothing on standard output";
    EXPECT_EQ(CountLog("we have a file load error man", VX_LOG_DEBUG, "FILE"), 1);
    EXPECT_EQ(readFile("prefs/mistrack.lst"), "3:1 - gdata/cams/none.cam\n");
    EXPECT_EQ(CountLog("Couldn't open file: \"gdata/cams/none.cam\"", VX_LOG_ERROR, "FILE"), 1);
    subLevel_ = 2;
    EXPECT_EQ(FILE_Open("cut/intro.an2"), 0);
    EXPECT_EQ(readFile("prefs/mistrack.lst"), "3:1 - gdata/cams/none.cam\n3:2 - gdata/cut/intro.an2\n");
    /* A new run starts the list empty. */
    FILE_Shutdown();
    EXPECT_EQ(FILE_Open("cams/other.cam"), 0);
    EXPECT_EQ(readFile("prefs/mistrack.lst"), "3:2 - gdata/cams/other.cam\n");
    EXPECT_FALSE(std::ifstream(path("mistrack.lst")).good()) << "nothing in the working folder";
}

} // namespace
