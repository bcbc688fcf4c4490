/*
 * config.ini and ".DEM" recordings read from mutated copies of good files: garbage lines,
 * long lines, cuts and flipped bytes. The readers must come back with a validated record
 * (config) or a buffer of at most one recording (demo), never reading past what they hold.
 */
#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "source/csource/app/config.h"
#include "source/csource/app/gameinput.h"
#include "source/csource/app/input2.h"
#include "tests/support/log_capture.h"
#include "tests/support/corrupt_cases.h"
#include "tests/source/csource/game_test_support.h"
#include "tools/mkdemo/demowrite.h"
#include "vorlex/core/fw/vxfile.h"

namespace {

using Case = CorruptCase;

class CorruptConfig : public GameFileTest {
protected:
    void SetUp() override
    {
        GameFileTest::SetUp();
        CaptureLogs();
    }
};

/* A file as the game writes it, with every section and the player's own keys. */
std::string GoodConfig()
{
    GameConfig cfg;
    CONFIG_SetDefaults(&cfg);
    cfg.cheatsEnabled = 1;
    return std::string("[Display]\r\nWindowMode=2\r\nFullscreenX=1920\r\nFullscreenY=1080\r\nWindowedX=800\r\n"
                       "WindowedY=600\r\nForceOverrideResolution=1\r\nDefaultWindowIsBorderless=1\r\n"
                       "[Config]\r\nDeadZone=0.25000\r\nLogLevel=3\r\nEnableCheats=1\r\n"
                       "[Audio]\r\nSampleRate=44100\r\nFrameSize=1024\r\n"
                       "[Input]\r\nMoveForwards=KEY_W\r\nMoveBackwards=KEY_S\r\nSelect=KEY_NONE\r\n");
}

/* The record is always one a later run can use: values inside their ranges. */
void ExpectValid(const GameConfig &c)
{
    EXPECT_GE(c.windowMode, 0);
    EXPECT_LE(c.windowMode, 2);
    EXPECT_FALSE(isnan(c.deadZone));
    EXPECT_GE(c.deadZone, 0.0f);
    EXPECT_LE(c.deadZone, 1.0f);
    EXPECT_GE(c.logLevel, 0);
    EXPECT_LE(c.logLevel, 5);
    for (int n = 0; n < CONFIG_INPUT_KEYS; n++)
        EXPECT_LT(c.inputKeys[n], (uint32_t)INPUT2_FIRST_PAD_BUTTON);
}

TEST_F(CorruptConfig, MutatedConfigFilesLoadValidated)
{
    std::string good = GoodConfig();
    std::vector<Case> cases;
    CorruptCasesInto(cases, good, 0xC0F1,
                     {.truncate_up_to = SIZE_MAX, .flips = 600, .flip_bytes = 4, .fields = 0, .slices = 0,
                      .garbage_lines = 900});
    for (size_t i = 0; i < cases.size(); i++) {
        SCOPED_TRACE("case " + std::to_string(i) + ": " + cases[i].what);
        writeFile("config.ini", cases[i].bytes);
        vx_file *f = VxFileOpenRead(path("config.ini").c_str(), 0, nullptr, nullptr);
        ASSERT_NE(f, nullptr);
        GameConfig cfg;
        memset(&cfg, 0x5A, sizeof cfg);
        int r = CONFIG_Load(f, &cfg);
        VxFileClose(f);
        EXPECT_TRUE(r == 0 || r == -1);
        ExpectValid(cfg);
        /* The kept text and the values are read alike: the same line in error. */
        EXPECT_EQ(CountLog("read two ways"), 0);
        if (HasFailure())
            return;
    }
}

class CorruptDemo : public GameFileTest {};

TEST_F(CorruptDemo, MutatedRecordingsStayInsideTheBuffer)
{
    std::vector<uint32_t> words;
    std::string error;
    ASSERT_TRUE(DEMOWRITE_Parse("4 FORWARD\n3 forward jump\n2 0x200\n1 END\n", &words, &error)) << error;
    ASSERT_TRUE(DEMOWRITE_Write(path("good.DEM"), words, &error)) << error;
    std::string good = readFile("good.DEM");
    ASSERT_FALSE(good.empty());
    std::vector<Case> cases;
    CorruptCasesInto(cases, good, 0xDE30,
                     {.truncate_up_to = SIZE_MAX, .flips = 200, .flip_bytes = 4, .fields = 0, .slices = 0});
    /* Longer than a recording, and ragged tails around the limit. */
    for (size_t extra : {1u, 2u, 3u, 4u, 5u, 9600u - 40u, 9600u - 39u, 9600u, 9601u, 9603u, 20000u})
        cases.push_back({"grown by " + std::to_string(extra), good + std::string(extra, '\x7f')});
    for (size_t i = 0; i < cases.size(); i++) {
        SCOPED_TRACE("case " + std::to_string(i) + ": " + cases[i].what);
        writeFile("fuzz.DEM", cases[i].bytes);
        ASSERT_EQ(PAD_LoadDemo(path("fuzz.DEM").c_str()), 0);
        size_t expected = cases[i].bytes.size() / 4;
        EXPECT_EQ(g_DemoLength, expected < DEMO_WORDS ? expected : (size_t)DEMO_WORDS);
        if (g_DemoLength < DEMO_WORDS) {
            EXPECT_EQ(g_DemoBuffer[g_DemoLength], DEMO_END);
        }
        if (HasFailure())
            return;
    }
}

} // namespace
