#include <math.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "source/csource/app/appwiring.h"
#include "source/csource/app/config.h"
#include "source/csource/app/gameinput.h"
#include "source/csource/app/platformlayer.h"
#include "source/csource/app/input2.h"
#include "tests/source/csource/app/config_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/source/csource/game_test_support.h"
#include "vorlex/core/fw/vxfile.h"

namespace {

class Config : public ConfigFileTest {};

const char *const kDefaultFile =
    "[Display]\r\n"
    "# WindowMode: Windowed=0, Fullscreen=1, Borderless Windowed=2.\r\n"
    "WindowMode=1\r\n"
    "# Resolution: Stores separate  settings for fullscreen and windowed modes.\r\n"
    "# If given resolution not supported will reset to default (unless ForceOverrideResolution=1).\r\n"
    "FullscreenX=0\r\n"
    "FullscreenY=0\r\n"
    "WindowedX=0\r\n"
    "WindowedY=0\r\n"
    "# Force Override: \r\n"
    "#      Windowed: Will add this resolution to list of allowed.\r\n"
    "#      Fullscreen: Will find nearest supported.\r\n"
    "#      Borderless Windowed: Does nothing.\r\n"
    "ForceOverrideResolution=0\r\n"
    "# Default to Borderless: ALT-ENTER switches between fullscreen and borderless.\r\n"
    "DefaultWindowIsBorderless=0\r\n"
    "[Config]\r\n"
    "DeadZone=0.20000\r\n"
    "LogLevel=2\r\n"
    "\r\n";

TEST_F(Config, DefaultsAreWrittenByteExact)
{
    GameConfig cfg;
    CONFIG_SetDefaults(&cfg);
    EXPECT_EQ(cfg.windowMode, 1);
    EXPECT_EQ(cfg.lightingComplexity, 3);
    EXPECT_FLOAT_EQ(cfg.deadZone, 0.2f);
    EXPECT_EQ(cfg.padType, 3);
    EXPECT_EQ(cfg.sampleRate, 48000);
    EXPECT_EQ(cfg.frameSize, 2048);
    EXPECT_EQ(cfg.inputKeys[0], (uint32_t)INPUT2_KEY_UP);
    EXPECT_EQ(cfg.inputKeys[14], (uint32_t)INPUT2_KEY_TAB);
    EXPECT_EQ(write(cfg), kDefaultFile);

    /* A null file writes nothing and does not fail. */
    CONFIG_Write(nullptr, &cfg);
}

struct LoadCase {
    const char *name;
    std::string text;
    int result;
    std::function<void(const GameConfig &)> check;
};

TEST_F(Config, LoadValidatesAndStopsAtTheFirstError)
{
    const std::string longComment = "#" + std::string(230, 'x') + "WindowMode=0";
    const std::string longValue = "WindowedX=800" + std::string(250, ' ') + "; tail WindowedY=5";
    const std::string exact199 = "#" + std::string(198, 'y');
    const LoadCase cases[] = {
        {"window mode 7 reads as 1", "[Display]\nWindowMode=7\n", 0,
         [](const GameConfig &c) { EXPECT_EQ(c.windowMode, 1); }},
        {"dead zone 1.5 reads as 1.0", "[Config]\nDeadZone=1.5\n", 0,
         [](const GameConfig &c) { EXPECT_EQ(c.deadZone, 1.0f); }},
        {"dead zone below 0", "[Config]\nDeadZone=-3\n", 0,
         [](const GameConfig &c) { EXPECT_EQ(c.deadZone, 0.0f); }},
        {"dead zone that is not a number", "[Config]\nDeadZone=nan\n", 0,
         [](const GameConfig &c) { EXPECT_FLOAT_EQ(c.deadZone, 0.2f); }},
        {"log level clamps", "[Config]\nLogLevel=9\n", 0, [](const GameConfig &c) { EXPECT_EQ(c.logLevel, 5); }},
        {"negative log level", "[Config]\nLogLevel=-2\n", 0,
         [](const GameConfig &c) { EXPECT_EQ(c.logLevel, 0); }},
        {"sample rate and frame size", "[Audio]\nSampleRate=8000\nFrameSize=100\n", 0,
         [](const GameConfig &c) {
             EXPECT_EQ(c.sampleRate, 11025);
             EXPECT_EQ(c.frameSize, 512);
         }},
        {"zero frame size and high rate", "[Audio]\nFrameSize=0\nSampleRate=400000\n", 0,
         [](const GameConfig &c) {
             EXPECT_EQ(c.frameSize, 2048);
             EXPECT_EQ(c.sampleRate, 192000);
         }},
        {"force override without a windowed size", "[Display]\nWindowMode=0\nWindowedX=0\nWindowedY=600\n"
                                                   "ForceOverrideResolution=1\n",
         0, [](const GameConfig &c) { EXPECT_EQ(c.forceOverrideResolution, 0); }},
        {"force override kept with its sizes", "[Display]\nWindowMode=1\nFullscreenX=1920\nFullscreenY=1080\n"
                                               "ForceOverrideResolution=1\n",
         0, [](const GameConfig &c) { EXPECT_EQ(c.forceOverrideResolution, 1); }},
        {"borderless read as a flag", "[Display]\nDefaultWindowIsBorderless=5\n", 0,
         [](const GameConfig &c) { EXPECT_EQ(c.defaultWindowIsBorderless, 1); }},
        {"keys in either section, any case", "[config]\nwindowmode=0\n[DISPLAY]\nLOGLEVEL=4\n", 0,
         [](const GameConfig &c) {
             EXPECT_EQ(c.windowMode, 0);
             EXPECT_EQ(c.logLevel, 4);
         }},
        {"unknown keys are ignored", "[Display]\nColourDepth=16\nWindowMode=2\n[Audio]\nReverb=1\n", 0,
         [](const GameConfig &c) { EXPECT_EQ(c.windowMode, 2); }},
        {"CR LF, comments and inline comments",
         "\xEF\xBB\xBF[Display]\r\n; a comment\r\n# another = 3\r\nWindowMode = 2 ; inline\r\n"
         "WindowedX: 640\r\n\r\nWindowedY=480;not a comment\r\n",
         0,
         [](const GameConfig &c) {
             EXPECT_EQ(c.windowMode, 2);
             EXPECT_EQ(c.windowedX, 640);
             EXPECT_EQ(c.windowedY, 0); /* a ';' after no blank is text: 480;... is no number */
         }},
        {"a continuation line is a further value", "[Config]\nLogLevel=1\n   4\n", 0,
         [](const GameConfig &c) { EXPECT_EQ(c.logLevel, 4); }},
        {"a section named Graphics is skipped and what follows it read",
         "[Display]\nWindowMode=0\n[Graphics]\nWindowMode=2\n[Display]\nWindowedX=800\n", 0,
         [](const GameConfig &c) {
             EXPECT_EQ(c.windowMode, 0);
             EXPECT_EQ(c.windowedX, 800);
         }},
        {"a key before the first section stops the reading", "WindowMode=0\n[Display]\nWindowedX=800\n", -1,
         [](const GameConfig &c) {
             EXPECT_EQ(c.windowMode, 1);
             EXPECT_EQ(c.windowedX, 0);
         }},
        {"a line without '=' stops the reading", "[Display]\nWindowedX=800\njust words\nWindowedY=600\n", -1,
         [](const GameConfig &c) {
             EXPECT_EQ(c.windowedX, 800);
             EXPECT_EQ(c.windowedY, 0);
         }},
        {"a '[' without ']' stops the reading", "[Display]\nWindowedX=800\n[Config\nWindowedY=600\n", -1,
         [](const GameConfig &c) {
             EXPECT_EQ(c.windowedX, 800);
             EXPECT_EQ(c.windowedY, 0);
         }},
        {"values read before an error are still validated", "[Display]\nWindowMode=9\njust words\n", -1,
         [](const GameConfig &c) { EXPECT_EQ(c.windowMode, 1); }},
        {"the tail of a comment over 200 characters is no line of its own", "[Display]\n" + longComment + "\n", 0,
         [](const GameConfig &c) { EXPECT_EQ(c.windowMode, 1); }},
        {"the value of a key line longer than the parser reads is not used",
         "[Display]\n" + longValue + "\nWindowMode=2\n", 0,
         [](const GameConfig &c) {
             EXPECT_EQ(c.windowedX, 0);
             EXPECT_EQ(c.windowedY, 0);
             EXPECT_EQ(c.windowMode, 2);
         }},
        {"a line of exactly 199 characters", "[Display]\n" + exact199 + "\nWindowMode=0\n", 0,
         [](const GameConfig &c) { EXPECT_EQ(c.windowMode, 0); }},
        {"input keys by short name, any case", "[Input]\nJump=key_w\nSelect=KEY_F5\n", 0,
         [](const GameConfig &c) {
             EXPECT_EQ(c.inputKeys[7], (uint32_t)INPUT2_KEY_W);
             EXPECT_EQ(c.inputKeys[14], (uint32_t)INPUT2_KEY_F5);
             EXPECT_EQ(c.inputKeys[0], (uint32_t)INPUT2_KEY_UP);
         }},
        {"a pad button name leaves the key unbound", "[Input]\nJump=GP1_BTN_A\n", 0,
         [](const GameConfig &c) { EXPECT_EQ(c.inputKeys[7], 0u); }},
        {"an unknown key name leaves the key unbound", "[Input]\nJump=KEY_BOGUS\n", 0,
         [](const GameConfig &c) { EXPECT_EQ(c.inputKeys[7], 0u); }},
        {"the full name with its prefix is unknown", "[Input]\nStart=INPUT2_KEY_ESCAPE\n", 0,
         [](const GameConfig &c) { EXPECT_EQ(c.inputKeys[13], 0u); }},
        {"cheats", "[Config]\nEnableCheats=3\n", 0, [](const GameConfig &c) { EXPECT_EQ(c.cheatsEnabled, 1); }},
        {"an empty file", "", 0, [](const GameConfig &c) { EXPECT_EQ(c.windowMode, 1); }},
    };
    for (const LoadCase &row : cases) {
        SCOPED_TRACE(row.name);
        GameConfig cfg;
        memset(&cfg, 0x5A, sizeof cfg);
        EXPECT_EQ(load(row.text, cfg), row.result);
        row.check(cfg);
    }
}

TEST_F(Config, UnknownKeyNamesAreLogged)
{
    GameConfig cfg;
    load("[Input]\nJump=KEY_BOGUS\nTailSwipe=GP2_BTN_X\n", cfg);
    EXPECT_EQ(CountLog("Unknown key \"KEY_BOGUS\" for Jump: left unbound.", VX_LOG_WARNING, "CONFIG"), 1);
    EXPECT_EQ(CountLog("Key \"GP2_BTN_X\" for TailSwipe is not a keyboard key", VX_LOG_WARNING, "CONFIG"), 1);
    EXPECT_EQ(CountLog("cut"), 0);
    CapturedLog().clear();
    load("[Display]\n#" + std::string(300, 'z') + "\n", cfg);
    EXPECT_EQ(CapturedLog().size(), 0u) << "a long comment is a comment, nothing to say";
}

TEST_F(Config, WrittenValuesReadBackUnchanged)
{
    GameConfig cfg;
    CONFIG_SetDefaults(&cfg);
    cfg.windowMode = 2;
    cfg.fullscreenX = 2560;
    cfg.fullscreenY = 1440;
    cfg.windowedX = 1280;
    cfg.windowedY = 720;
    cfg.forceOverrideResolution = 1;
    cfg.defaultWindowIsBorderless = 1;
    cfg.deadZone = 0.35f;
    cfg.logLevel = 4;
    std::string first = write(cfg);

    GameConfig back;
    ASSERT_EQ(load(first, back), 0);
    EXPECT_EQ(back.windowMode, 2);
    EXPECT_EQ(back.fullscreenX, 2560);
    EXPECT_EQ(back.fullscreenY, 1440);
    EXPECT_EQ(back.windowedX, 1280);
    EXPECT_EQ(back.windowedY, 720);
    EXPECT_EQ(back.forceOverrideResolution, 1);
    EXPECT_EQ(back.defaultWindowIsBorderless, 1);
    EXPECT_EQ(back.deadZone, 0.35f);
    EXPECT_EQ(back.logLevel, 4);
    EXPECT_EQ(write(back), first);
    EXPECT_EQ(first.find("[Audio]"), std::string::npos);
    EXPECT_EQ(first.find("[Input]"), std::string::npos);
}

TEST_F(Config, ThePlayersAudioInputAndCheatsSurviveTheRewrite)
{
    const std::string player =
        "[Display]\r\nWindowMode=2\r\n[Config]\r\nDeadZone=1.5\r\nEnableCheats=0\r\n"
        "[Audio]\r\nSampleRate=44100\r\n"
        "[Input]\r\nMoveForwards=KEY_W\r\nJump=KEY_UP\r\nSelect=KEY_NOPE\r\nStart=KEY_ENTER\r\n";
    GameConfig cfg;
    ASSERT_EQ(load(player, cfg), 0);
    std::string written = write(cfg);
    /* The player's lines as they stand, the dead zone as it is used, the keys the file
     * lacks at the end of their sections. */
    EXPECT_EQ(written, "[Display]\r\nWindowMode=2\r\nFullscreenX=0\r\nFullscreenY=0\r\nWindowedX=0\r\nWindowedY=0\r\n"
                       "ForceOverrideResolution=0\r\nDefaultWindowIsBorderless=1\r\n"
                       "[Config]\r\nDeadZone=1.00000\r\nEnableCheats=0\r\nLogLevel=2\r\n"
                       "[Audio]\r\nSampleRate=44100\r\n"
                       "[Input]\r\nMoveForwards=KEY_W\r\nJump=KEY_UP\r\nSelect=KEY_NOPE\r\nStart=KEY_ENTER\r\n");

    GameConfig back;
    ASSERT_EQ(load(written, back), 0);
    EXPECT_EQ(back.sampleRate, 44100);
    EXPECT_EQ(back.inputKeys[0], (uint32_t)INPUT2_KEY_W);
    EXPECT_EQ(back.inputKeys[7], (uint32_t)INPUT2_KEY_UP);
    EXPECT_EQ(back.inputKeys[14], 0u);
    EXPECT_EQ(write(back), written);

    /* What the run made of the bindings is not the player's, and a key the file did not
     * have is not added. */
    back.inputKeys[5] = INPUT2_KEY_C;
    back.inputKeys[7] = INPUT2_KEY_NONE;
    back.frameSize = 1024;
    EXPECT_EQ(write(back), written);
}

/* A section or key this game does not know (another version's, or mistyped) is skipped
 * with one line and kept: every setting after it is read, and the rewrite leaves it in
 * its place as it stands. A rewrite of the rewrite changes nothing. */
TEST_F(Config, UnknownSectionsAndKeysAreKeptAndSkipped)
{
    const std::string player = "[Display]\r\nWindowMode=0\r\nColourDepth=16\r\n"
                               "[Graphics]\r\nQuality = high ; the best\r\nWindowMode=2\r\n   continued\r\n"
                               "[Config]\r\nLogLevel=4\r\nDeadZone=0.5\r\nFuture=1\r\n"
                               "[Audio]\r\nReverb=1\r\n"
                               "[Input]\r\nJmup=KEY_W\r\nJump=KEY_Q\r\n"
                               "[graphics]\r\nShadows=0\r\n"
                               "[Display]\r\nWindowedX=800\r\n";
    GameConfig cfg;
    ASSERT_EQ(load(player, cfg), 0);
    EXPECT_EQ(cfg.windowMode, 0) << "a known key under an unknown section is not applied";
    EXPECT_EQ(cfg.logLevel, 4);
    EXPECT_EQ(cfg.deadZone, 0.5f);
    EXPECT_EQ(cfg.inputKeys[7], (uint32_t)INPUT2_KEY_Q);
    EXPECT_EQ(cfg.windowedX, 800);
    EXPECT_FALSE(cfg.fileFlags & CONFIG_FILE_DAMAGED);
    EXPECT_EQ(CountLog("config.ini line 4: [Graphics] is not a section of this game", VX_LOG_WARNING, "CONFIG"), 1);
    EXPECT_EQ(CountLog("config.ini line 17: [graphics] is not a section", VX_LOG_WARNING, "CONFIG"), 1);
    EXPECT_EQ(CountLog("config.ini line 3: ColourDepth is not a key of [Display]", VX_LOG_WARNING, "CONFIG"), 1);
    EXPECT_EQ(CountLog("Future is not a key of [Config]"), 1);
    EXPECT_EQ(CountLog("Reverb is not a key of [Audio]"), 1);
    EXPECT_EQ(CountLog("Jmup is not a key of [Input]"), 1);
    EXPECT_EQ(CountLog("not a ", VX_LOG_WARNING, "CONFIG"), 6) << "one line each, nothing else";
    EXPECT_EQ(CountLog("ignored"), 0);

    /* The Display keys the file lacks go at the end of its last [Display]. */
    const std::string written = write(cfg);
    EXPECT_EQ(written, player + "FullscreenX=0\r\nFullscreenY=0\r\nWindowedY=0\r\nForceOverrideResolution=0\r\n"
                                "DefaultWindowIsBorderless=0\r\n");

    GameConfig back;
    ASSERT_EQ(load(written, back), 0);
    EXPECT_EQ(back.windowMode, 0);
    EXPECT_EQ(write(back), written);
}

/* A value out of range is used clamped (or as its default), said once, and written as
 * it is used: the file never keeps a value the game does not play with. */
TEST_F(Config, ClampedValuesAreWrittenAsUsed)
{
    const std::string player = "[Display]\r\nWindowMode=0\r\nWindowedX=2147483647\r\nWindowedY=600\r\n"
                               "ForceOverrideResolution=1\r\nFullscreenY=-40\r\n"
                               "[Config]\r\nEnableCheats=7\r\nAchievementsKey=zz\r\n"
                               "[Audio]\r\nSampleRate=-5\r\nFrameSize=100000\r\n";
    GameConfig cfg;
    ASSERT_EQ(load(player, cfg), 0);
    EXPECT_EQ(cfg.windowedX, 0);
    EXPECT_EQ(cfg.fullscreenY, 0);
    EXPECT_EQ(cfg.forceOverrideResolution, 0) << "no size to force";
    EXPECT_EQ(cfg.cheatsEnabled, 1);
    EXPECT_EQ(cfg.sampleRate, 11025);
    EXPECT_EQ(cfg.frameSize, CONFIG_FRAME_SIZE_MAX);
    EXPECT_EQ(CountLog("config.ini: WindowedX=2147483647 is out of range; 0 is used.", VX_LOG_WARNING, "CONFIG"), 1);
    EXPECT_EQ(CountLog("config.ini: SampleRate=-5 is out of range; 11025 is used.", VX_LOG_WARNING, "CONFIG"), 1);
    EXPECT_EQ(CountLog("config.ini: EnableCheats=7 is out of range; 1 is used.", VX_LOG_WARNING, "CONFIG"), 1);
    EXPECT_EQ(CountLog("config.ini: ForceOverrideResolution=1 has no windowed size to force (WindowedX=0, WindowedY=600); 0 is used.",
                       VX_LOG_WARNING, "CONFIG"),
              1);
    EXPECT_EQ(CountLog("out of range"), 5);

    const std::string written = write(cfg);
    for (const char *line : {"\r\nWindowedX=0\r\n", "\r\nFullscreenY=0\r\n", "\r\nForceOverrideResolution=0\r\n",
                             "\r\nEnableCheats=1\r\n", "\r\nAchievementsKey=zz\r\n", "\r\nSampleRate=11025\r\n",
                             "\r\nFrameSize=65535\r\n"})
        EXPECT_NE(written.find(line), std::string::npos) << line << " in\n" << written;
    /* What is written reads back as what was used, with nothing more to say. */
    CapturedLog().clear();
    GameConfig back;
    ASSERT_EQ(load(written, back), 0);
    EXPECT_EQ(CountLog("out of range"), 0);
    EXPECT_EQ(write(back), written);
}

/* A binding that start-up resolves differently (the player's Jump takes the key that
 * was MoveForwards' default, which leaves MoveForwards without one) is written back as
 * the player wrote it: no "MoveForwards=KEY_NONE" is added to stay for good. */
TEST_F(Config, StartUpBindingsDoNotRewriteThePlayersKeys)
{
    const std::string player = "[Input]\r\nJump=KEY_UP\r\nStart=key_enter\r\n";
    writeFile("config.ini", player);
    std::string ini = path("config.ini");
    PlatformContext platform = {};
    platform.paths[PLATFORM_PATH_CONFIG_INI] = ini.data();
    g_platform = &platform;
    APP_LoadConfig();
    ASSERT_EQ(APP_CreateInput(), 1);
    EXPECT_EQ(INPUT2_GetActionKey(g_LogicalKeyActions[LKEY_MOVE_FORWARDS], 0), INPUT2_KEY_NONE);
    APP_SaveConfig();
    std::string written = readFile("config.ini");
    EXPECT_EQ(written.rfind(player, 0), 0u) << written;
    EXPECT_EQ(written.find("MoveForwards"), std::string::npos) << written;
    EXPECT_EQ(written.find("[Audio]"), std::string::npos) << written;
    EXPECT_EQ(written.find("EnableCheats"), std::string::npos) << written;
}

/* Lines may end with LF, CR LF or a lone CR: a file saved with CR line ends is read
 * line by line, not as one line cut at the buffer. */
TEST_F(Config, LoneCarriageReturnsEndLines)
{
    GameConfig cfg;
    ASSERT_EQ(load("[Display]\rWindowMode=2\r\rFullscreenX=800\r\n[Config]\rLogLevel=4\r", cfg), 0);
    EXPECT_EQ(cfg.windowMode, 2);
    EXPECT_EQ(cfg.fullscreenX, 800);
    EXPECT_EQ(cfg.logLevel, 4);
    EXPECT_EQ(CountLog("was cut"), 0);
}

/* A config.ini with a line in error keeps every line, those past the error too (they
 * are not read, and the player may mend the line): the keys the file lacks go where
 * they are read, before it, and nothing is kept aside, however often the game starts.
 * A file that cannot be read at all is kept aside before the game writes over it. */
TEST_F(Config, AFileInErrorKeepsItsLinesAndOneThatCannotBeReadIsKeptAside)
{
    useConfigIni();
    const std::string damaged = "[Display]\r\nWindowMode=2\r\njust words\r\n[Input]\r\nJump=KEY_W\r\n";
    writeFile("config.ini", damaged);
    for (int start = 1; start <= 3; start++) {
        CapturedLog().clear();
        APP_LoadConfig();
        EXPECT_EQ(g_GameConfig.windowMode, 2);
        EXPECT_EQ(g_GameConfig.inputKeys[7], (uint32_t)INPUT2_KEY_SPACE) << "keys past the error are not read";
        EXPECT_EQ(CountLog("config.ini: error on line ", VX_LOG_WARNING, "CONFIG"), 1);
        ASSERT_EQ(APP_SaveConfig(), 0);
        EXPECT_EQ(readFile("config.ini"), "[Display]\r\nWindowMode=2\r\nFullscreenX=0\r\nFullscreenY=0\r\nWindowedX=0\r\n"
                                          "WindowedY=0\r\nForceOverrideResolution=0\r\nDefaultWindowIsBorderless=1\r\n"
                                          "[Config]\r\nDeadZone=0.20000\r\nLogLevel=5\r\n"
                                          "just words\r\n[Input]\r\nJump=KEY_W\r\n");
    }
    EXPECT_FALSE(std::filesystem::exists(path("config.ini.bad")));

    /* A folder in the file's place cannot be read: kept aside. */
    std::filesystem::remove(path("config.ini"));
    std::filesystem::create_directories(path("config.ini/inner"));
    APP_LoadConfig();
    APP_SaveConfig();
    EXPECT_TRUE(std::filesystem::is_directory(path("config.ini.bad/inner")));
    EXPECT_TRUE(std::filesystem::is_regular_file(path("config.ini")));

    /* A whole file is rewritten in place, nothing kept. */
    APP_LoadConfig();
    APP_SaveConfig();
    EXPECT_FALSE(std::filesystem::exists(path("config.ini.bad-2")));
}

TEST_F(Config, WriteFileReplacesTheFileWhole)
{
    GameConfig cfg;
    CONFIG_SetDefaults(&cfg);
    writeFile("config.ini", "old text");
    writeFile("config.ini.tmp", "stale");
    ASSERT_EQ(CONFIG_WriteFile(path("config.ini").c_str(), &cfg), 0);
    EXPECT_EQ(readFile("config.ini"), kDefaultFile);
    EXPECT_FALSE(std::ifstream(path("config.ini.tmp")).good());
    EXPECT_EQ(CONFIG_WriteFile(path("no/such/folder/config.ini").c_str(), &cfg), -1);
    EXPECT_EQ(CountLog("Error writing " + path("no/such/folder/config.ini"), VX_LOG_ERROR, "CONFIG"), 1);
}

TEST_F(Config, ValidateClampsFieldsWithoutKeys)
{
    GameConfig cfg;
    CONFIG_SetDefaults(&cfg);
    cfg.lightingComplexity = 7;
    cfg.mapInterpolation = 5;
    cfg.padType = -1;
    cfg.soundFlag = 2;
    cfg.inputKeys[3] = 130;
    CONFIG_Validate(&cfg);
    EXPECT_EQ(cfg.lightingComplexity, 3);
    EXPECT_EQ(cfg.mapInterpolation, 1);
    EXPECT_EQ(cfg.padType, 3);
    EXPECT_EQ(cfg.soundFlag, 1);
    EXPECT_EQ(cfg.inputKeys[3], 0u);
    cfg.lightingComplexity = 0;
    CONFIG_Validate(&cfg);
    EXPECT_EQ(cfg.lightingComplexity, 1);
}

} // namespace

/* ForceOverrideResolution has two values, 0 and 1; anything else used to count as set
 * and forced the file's window size, however small, at every start. A window smaller
 * than the menus are laid out for is no size either. Each is replaced by its default
 * with a line, and written back as it is used, so the next start does not meet it. */
TEST_F(Config, AForceOverrideOtherThanZeroOrOneAndATooSmallWindowFallBack)
{
    for (const char *force : {"2", "-3"}) {
        SCOPED_TRACE(force);
        CapturedLog().clear();
        const std::string player = std::string("[Display]\r\nWindowMode=0\r\nWindowedX=320\r\nWindowedY=200\r\n"
                                               "FullscreenX=639\r\nFullscreenY=360\r\nForceOverrideResolution=") +
                                   force + "\r\n";
        GameConfig cfg;
        ASSERT_EQ(load(player, cfg), 0);
        EXPECT_EQ(cfg.forceOverrideResolution, 0);
        EXPECT_EQ(cfg.windowedX, 0);
        EXPECT_EQ(cfg.windowedY, 0);
        EXPECT_EQ(cfg.fullscreenX, 0);
        EXPECT_EQ(cfg.fullscreenY, 360) << "the smallest height the menus fit";
        EXPECT_EQ(CountLog(std::string("config.ini: ForceOverrideResolution=") + force + " is out of range; 0 is used.",
                           VX_LOG_WARNING, "CONFIG"),
                  1);
        EXPECT_EQ(CountLog("config.ini: WindowedX=320 is out of range; 0 is used."), 1);
        EXPECT_EQ(CountLog("config.ini: WindowedY=200 is out of range; 0 is used."), 1);
        EXPECT_EQ(CountLog("config.ini: FullscreenX=639 is out of range; 0 is used."), 1);
        EXPECT_EQ(CountLog("out of range"), 4);

        const std::string written = write(cfg);
        for (const char *line : {"\r\nForceOverrideResolution=0\r\n", "\r\nWindowedX=0\r\n", "\r\nWindowedY=0\r\n",
                                 "\r\nFullscreenX=0\r\n", "\r\nFullscreenY=360\r\n"})
            EXPECT_NE(written.find(line), std::string::npos) << line << " in\n" << written;
    }

    /* The smallest size the display panel offers is kept as it is; a smaller one only
     * when the player forces it (as the tools that render small do). */
    GameConfig cfg;
    ASSERT_EQ(load("[Display]\r\nWindowMode=0\r\nWindowedX=640\r\nWindowedY=360\r\n", cfg), 0);
    EXPECT_EQ(cfg.windowedX, 640);
    EXPECT_EQ(cfg.windowedY, 360);
    ASSERT_EQ(load("[Display]\r\nWindowMode=0\r\nWindowedX=384\r\nWindowedY=216\r\nForceOverrideResolution=1\r\n", cfg), 0);
    EXPECT_EQ(cfg.windowedX, 384);
    EXPECT_EQ(cfg.windowedY, 216);
    EXPECT_EQ(cfg.forceOverrideResolution, 1);
}

/* Every numeric key reads a number past its field's range as out of range (atoi used to
 * wrap it into another value, some of them in range), and every value replaced is said
 * with the text the file gave. A value that is no number is said too, and not used; so
 * is a number with text after it (atoi read its leading digits and said nothing). */
TEST_F(Config, NumbersPastTheirRangeAndValuesThatAreNoNumbersAreReported)
{
    struct Row {
        const char *line;    /* under its section */
        size_t offset;       /* the field */
        int32_t used;
        const char *said;
    };
    const Row rows[] = {
        {"[Audio]\nSampleRate=99999999999999\n", offsetof(GameConfig, sampleRate), 192000,
         "config.ini: SampleRate=99999999999999 is out of range; 192000 is used."},
        {"[Audio]\nSampleRate=-99999999999999999999999\n", offsetof(GameConfig, sampleRate), 11025,
         "config.ini: SampleRate=-99999999999999999999999 is out of range; 11025 is used."},
        {"[Audio]\nFrameSize=4294969344\n", offsetof(GameConfig, frameSize), CONFIG_FRAME_SIZE_MAX,
         "config.ini: FrameSize=4294969344 is out of range; 65535 is used."},
        {"[Display]\nWindowMode=4294967297\n", offsetof(GameConfig, windowMode), 1,
         "config.ini: WindowMode=4294967297 is out of range; 1 is used."},
        {"[Display]\nFullscreenX=4294968576\n", offsetof(GameConfig, fullscreenX), 0,
         "config.ini: FullscreenX=4294968576 is out of range; 0 is used."},
        {"[Display]\nWindowedY=-4294966576\n", offsetof(GameConfig, windowedY), 0,
         "config.ini: WindowedY=-4294966576 is out of range; 0 is used."},
        {"[Display]\nForceOverrideResolution=4294967297\n", offsetof(GameConfig, forceOverrideResolution), 0,
         "config.ini: ForceOverrideResolution=4294967297 is out of range; 0 is used."},
        {"[Display]\nDefaultWindowIsBorderless=2\n", offsetof(GameConfig, defaultWindowIsBorderless), 1,
         "config.ini: DefaultWindowIsBorderless=2 is out of range; 1 is used."},
        {"[Config]\nLogLevel=4294967298\n", offsetof(GameConfig, logLevel), 5,
         "config.ini: LogLevel=4294967298 is out of range; 5 is used."},
        {"[Config]\nEnableCheats=4294967296\n", offsetof(GameConfig, cheatsEnabled), 1,
         "config.ini: EnableCheats=4294967296 is out of range; 1 is used."},
        {"[Display]\nWindowMode=full\n", offsetof(GameConfig, windowMode), 1,
         "config.ini line 2: WindowMode=full is not a number; it is not used."},
        {"[Audio]\nSampleRate=\n", offsetof(GameConfig, sampleRate), 48000,
         "config.ini line 2: SampleRate= is not a number; it is not used."},
        {"[Config]\nAchievementsKey=-1\n", offsetof(GameConfig, achievementsKey), (int32_t)CONFIG_DEFAULT_ACHIEVEMENTS_KEY,
         "config.ini line 2: AchievementsKey=-1 is not a hexadecimal key"},
        /* Text after the digits. */
        {"[Display]\nFullscreenX=1280\nFullscreenY=720\nForceOverrideResolution=1e9\n",
         offsetof(GameConfig, forceOverrideResolution), 0,
         "config.ini line 4: ForceOverrideResolution=1e9 is not a number; it is not used."},
        {"[Audio]\nSampleRate=44100abc\n", offsetof(GameConfig, sampleRate), 48000,
         "config.ini line 2: SampleRate=44100abc is not a number; it is not used."},
        {"[Audio]\nFrameSize=1024 512\n", offsetof(GameConfig, frameSize), 2048,
         "config.ini line 2: FrameSize=1024 512 is not a number; it is not used."},
        {"[Display]\nWindowedX=1280px\n", offsetof(GameConfig, windowedX), 0,
         "config.ini line 2: WindowedX=1280px is not a number; it is not used."},
        {"[Display]\nWindowMode=0x2\n", offsetof(GameConfig, windowMode), 1,
         "config.ini line 2: WindowMode=0x2 is not a number; it is not used."},
        {"[Config]\nLogLevel=4;5\n", offsetof(GameConfig, logLevel), 2,
         "config.ini line 2: LogLevel=4;5 is not a number; it is not used."},
        {"[Config]\nEnableCheats=1.0\n", offsetof(GameConfig, cheatsEnabled), 0,
         "config.ini line 2: EnableCheats=1.0 is not a number; it is not used."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.line);
        CapturedLog().clear();
        GameConfig cfg;
        ASSERT_EQ(load(row.line, cfg), 0);
        int32_t field;
        memcpy(&field, (const char *)&cfg + row.offset, sizeof field);
        EXPECT_EQ(field, row.used);
        EXPECT_EQ(CountLog(row.said, VX_LOG_WARNING, "CONFIG"), 1);
        EXPECT_EQ(CapturedLog().size(), 1u) << "one line, nothing else";
        /* Written as used: a number out of range reads back with nothing more to say; a
         * value that is no number gave nothing, stays as the player wrote it, and is said
         * again. */
        const std::string written = write(cfg);
        const bool noNumber = strstr(row.said, " is not a") != nullptr;
        CapturedLog().clear();
        GameConfig back;
        ASSERT_EQ(load(written, back), 0);
        memcpy(&field, (const char *)&back + row.offset, sizeof field);
        EXPECT_EQ(field, row.used);
        EXPECT_EQ(CapturedLog().size(), noNumber ? 1u : 0u) << written;
        if (noNumber) {
            EXPECT_EQ(CountLog(row.said, VX_LOG_WARNING, "CONFIG"), 1) << written;
        }
    }

    /* The dead zone, a fraction: too large for a float is out of range too. */
    CapturedLog().clear();
    GameConfig cfg;
    ASSERT_EQ(load("[Config]\nDeadZone=1e999\n", cfg), 0);
    EXPECT_EQ(cfg.deadZone, 1.0f);
    EXPECT_EQ(CountLog("config.ini: DeadZone=1e999 is out of range; 1 is used.", VX_LOG_WARNING, "CONFIG"), 1);
    ASSERT_EQ(load("[Config]\nDeadZone=half\n", cfg), 0);
    EXPECT_FLOAT_EQ(cfg.deadZone, 0.2f);
    EXPECT_EQ(CountLog("config.ini line 2: DeadZone=half is not a number; it is not used."), 1);
    ASSERT_EQ(load("[Config]\nDeadZone=0.5x\n", cfg), 0);
    EXPECT_FLOAT_EQ(cfg.deadZone, 0.2f);
    EXPECT_EQ(CountLog("config.ini line 2: DeadZone=0.5x is not a number; it is not used."), 1);
}

/* A write that fails names the file it failed on: the temporary file written first, or
 * the settings file it was to replace. The player's file stays as it was. */
TEST_F(Config, AFailedWriteNamesTheFileThatFailed)
{
    GameConfig cfg;
    CONFIG_SetDefaults(&cfg);
    const std::string ini = path("config.ini"), temp = path("config.ini.tmp");
    writeFile("config.ini", "[Display]\r\nWindowMode=2\r\n");
    std::filesystem::create_directories(temp + "/inner");
    EXPECT_EQ(CONFIG_WriteFile(ini.c_str(), &cfg), -1);
    EXPECT_EQ(CountLog("Error writing " + temp + ": Is a directory", VX_LOG_ERROR, "CONFIG"), 1);
    EXPECT_EQ(CountLog("Error writing " + ini + ":"), 0) << "config.ini itself did not fail";
    EXPECT_EQ(readFile("config.ini"), "[Display]\r\nWindowMode=2\r\n");

    /* The temporary file is written, but a folder stands where it is to go. */
    std::filesystem::remove_all(temp);
    std::filesystem::remove(ini);
    std::filesystem::create_directories(ini + "/inner");
    EXPECT_EQ(CONFIG_WriteFile(ini.c_str(), &cfg), -1);
    EXPECT_EQ(CountLog("Error writing " + ini + ": " + temp + " cannot replace it: Is a directory", VX_LOG_ERROR,
                       "CONFIG"),
              1);
    EXPECT_FALSE(std::filesystem::exists(temp)) << "the temporary file is not left behind";
}

/* The sections this game does not know stay where they stand, with their comment and
 * blank lines; a section of nothing but comments is kept as well. The keys the game's
 * sections lack go at each one's end, after its last line that is not blank. The
 * rewrite of the rewrite is the same file. */
TEST_F(Config, UnknownSectionsStayInPlaceWithTheirComments)
{
    const std::string player = "[Mods]\r\n# loaded first\r\nOrder=3\r\n"
                               "[Display]\r\nWindowMode=0\r\n"
                               "[Shaders] ; the player's own\r\n# which ones\r\nBloom=1\r\n\r\n"
                               "; the next one is off\r\nGrain=0\r\n\r\n\r\n"
                               "[Config]\r\nLogLevel=3\r\n"
                               "[Notes]\r\n; only comments here\r\n"
                               "[Audio]\r\nSampleRate=44100\r\n";
    GameConfig cfg;
    ASSERT_EQ(load(player, cfg), 0);
    EXPECT_EQ(cfg.windowMode, 0);
    EXPECT_EQ(cfg.logLevel, 3);
    EXPECT_EQ(cfg.sampleRate, 44100);

    const std::string expected = "[Mods]\r\n# loaded first\r\nOrder=3\r\n"
                                 "[Display]\r\nWindowMode=0\r\nFullscreenX=0\r\nFullscreenY=0\r\nWindowedX=0\r\n"
                                 "WindowedY=0\r\nForceOverrideResolution=0\r\nDefaultWindowIsBorderless=0\r\n"
                                 "[Shaders] ; the player's own\r\n# which ones\r\nBloom=1\r\n\r\n"
                                 "; the next one is off\r\nGrain=0\r\n\r\n\r\n"
                                 "[Config]\r\nLogLevel=3\r\nDeadZone=0.20000\r\n"
                                 "[Notes]\r\n; only comments here\r\n"
                                 "[Audio]\r\nSampleRate=44100\r\n";
    const std::string written = write(cfg);
    EXPECT_EQ(written, expected);

    GameConfig back;
    ASSERT_EQ(load(written, back), 0);
    EXPECT_EQ(write(back), written);
}

/* A line is read whole however long it is, and what the game keeps of it is written back
 * as it stood: a long path in a section the game does not know, a long key of its own
 * sections, a long comment, a long value of an Input key. A line cut short would be
 * written back cut, and the player's text lost. */
TEST_F(Config, LongLinesSurviveTheRewriteByteForByte)
{
    auto long600 = [](const std::string &head) { return head + std::string(600 - head.size() - 4, 'p') + "/end"; };
    const std::string modPath = long600("Path=C:/Mods/"), modNote = long600("; "),
                      displayKey = long600("ShaderCache=/home/player/"), jump = long600("Jump=KEY_");
    ASSERT_EQ(modPath.size(), 600u);
    const std::string player = "[Display]\r\nWindowMode=0\r\n" + displayKey + "\r\nWindowedX=800\r\n"
                               "[Mods]\r\n" + modNote + "\r\n" + modPath + "\r\nOrder=3\r\n"
                               "[Input]\r\n" + jump + "\r\nStart=KEY_ENTER\r\n";
    GameConfig cfg;
    ASSERT_EQ(load(player, cfg), 0);
    EXPECT_EQ(cfg.windowMode, 0);
    EXPECT_EQ(cfg.windowedX, 800) << "the line after a long one is its own";
    EXPECT_EQ(cfg.inputKeys[7], 0u) << "no key has that name";
    EXPECT_EQ(cfg.inputKeys[13], (uint32_t)INPUT2_KEY_ENTER);
    EXPECT_FALSE(cfg.fileFlags & CONFIG_FILE_DAMAGED);
    EXPECT_EQ(CountLog("cut"), 0);

    const std::string written = write(cfg);
    for (const std::string &line : {displayKey, modNote, modPath, jump})
        EXPECT_NE(written.find("\r\n" + line + "\r\n"), std::string::npos) << line.substr(0, 30) << " in\n" << written;
    EXPECT_NE(written.find("[Mods]\r\n" + modNote + "\r\n" + modPath + "\r\nOrder=3\r\n"), std::string::npos);
    GameConfig back;
    ASSERT_EQ(load(written, back), 0);
    EXPECT_EQ(write(back), written);

    /* Given again, the last Input value is used, long or short; both lines stay. */
    for (const std::string &input : {"[Input]\r\n" + jump + "\r\nJump=KEY_W\r\n", "[Input]\r\nJump=KEY_W\r\n" + jump + "\r\n"}) {
        ASSERT_EQ(load(input, cfg), 0);
        EXPECT_EQ(cfg.inputKeys[7], input.rfind("KEY_W\r\n") == input.size() - 7 ? (uint32_t)INPUT2_KEY_W : 0u);
        EXPECT_EQ(write(cfg).rfind(input, 0), 0u) << write(cfg);
    }
}

/* A line of any length stays in config.ini as it stands, start after start: the game
 * keeps the player's file, not a copy of some of it, so nothing is kept aside. */
TEST_F(Config, ALineOfAnyLengthStaysInPlaceAndNothingIsKeptAside)
{
    useConfigIni();
    const std::string path64k = "Path=" + std::string(65536, 'q');
    const std::string player = "[Display]\r\nWindowMode=0\r\n[Mods]\r\n" + path64k + "\r\n[Config]\r\nLogLevel=4\r\n";
    writeFile("config.ini", player);
    for (int start = 1; start <= 3; start++) {
        APP_LoadConfig();
        EXPECT_EQ(g_GameConfig.windowMode, 0);
        EXPECT_EQ(g_GameConfig.logLevel, 4);
        g_GameConfig.logLevel = 4; /* as the run's log level */
        ASSERT_EQ(CONFIG_WriteFile(ini_.c_str(), &g_GameConfig), 0);
    }
    const std::string written = readFile("config.ini");
    EXPECT_EQ(written.rfind("[Display]\r\nWindowMode=0\r\n", 0), 0u);
    EXPECT_NE(written.find("\r\n[Mods]\r\n" + path64k + "\r\n[Config]\r\nLogLevel=4\r\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(path("config.ini.bad")));
    EXPECT_EQ(CountLog("room"), 0);
}

/* The game holds the player's file to write it back: one past 256 MB is not read (nor
 * held), and is kept aside before a new file is written. */
TEST_F(Config, AFileLargerThanTheGameHoldsIsNotRead)
{
    writeFile("config.ini", "[Display]\r\nWindowMode=0\r\n");
    std::filesystem::resize_file(path("config.ini"), ((size_t)256 << 20) + 1); /* sparse: no disk taken */
    GameConfig cfg;
    vx_file *f = VxFileOpenRead(path("config.ini").c_str(), 0, nullptr, nullptr);
    ASSERT_NE(f, nullptr);
    const int loaded = CONFIG_Load(f, &cfg);
    VxFileClose(f);
    /* A file that was read after all is not written back and shown: the test ends here. */
    ASSERT_EQ(loaded, -1);
    ASSERT_EQ(cfg.windowMode, 1);
    ASSERT_TRUE(cfg.fileFlags & CONFIG_FILE_DAMAGED);
    EXPECT_EQ(CountLog("config.ini is larger than 256 MB; it is not read, and will be kept aside", VX_LOG_WARNING,
                       "CONFIG"),
              1);
    const std::string written = write(cfg);
    ASSERT_TRUE(written == kDefaultFile) << "a file of " << written.size() << " bytes, not the game's new one";
}

/* A value the game replaces because of another one is said, with the reason: the
 * window kind Alt+Return returns to follows the window mode, a forced size needs a size
 * (and a size that stood only by force falls with it), and a key given twice keeps the
 * last value given. What is written back reads again with nothing to say. */
TEST_F(Config, ValuesReplacedBecauseOfOthersAreSaidWithTheirReason)
{
    struct Row {
        const char *text;
        std::function<void(const GameConfig &)> check;
        std::vector<std::string> said;
    };
    const Row rows[] = {
        {"[Display]\nWindowMode=0\nDefaultWindowIsBorderless=1\n",
         [](const GameConfig &c) { EXPECT_EQ(c.defaultWindowIsBorderless, 0); },
         {"config.ini: DefaultWindowIsBorderless=1 does not go with WindowMode=0, a window with a border; 0 is used."}},
        {"[Display]\nDefaultWindowIsBorderless=0\nWindowMode=2\n",
         [](const GameConfig &c) { EXPECT_EQ(c.defaultWindowIsBorderless, 1); },
         {"config.ini: DefaultWindowIsBorderless=0 does not go with WindowMode=2, a window without a border; 1 is "
          "used."}},
        {"[Display]\nWindowMode=2\n", [](const GameConfig &c) { EXPECT_EQ(c.defaultWindowIsBorderless, 1); }, {}},
        {"[Display]\nWindowMode=1\nDefaultWindowIsBorderless=1\n",
         [](const GameConfig &c) { EXPECT_EQ(c.defaultWindowIsBorderless, 1); },
         {}},
        {"[Display]\nWindowMode=0\nWindowedY=600\nForceOverrideResolution=1\n",
         [](const GameConfig &c) { EXPECT_EQ(c.forceOverrideResolution, 0); },
         {"config.ini: ForceOverrideResolution=1 has no windowed size to force (WindowedX=0, WindowedY=600); 0 is "
          "used."}},
        {"[Display]\nFullscreenX=1920\nForceOverrideResolution=1\n",
         [](const GameConfig &c) { EXPECT_EQ(c.forceOverrideResolution, 0); },
         {"config.ini: ForceOverrideResolution=1 has no fullscreen size to force (FullscreenX=1920, FullscreenY=0); 0 "
          "is used."}},
        {"[Display]\nWindowMode=0\nWindowedX=320\nForceOverrideResolution=1\n",
         [](const GameConfig &c) {
             EXPECT_EQ(c.forceOverrideResolution, 0);
             EXPECT_EQ(c.windowedX, 0);
         },
         {"config.ini: ForceOverrideResolution=1 has no windowed size to force (WindowedX=320, WindowedY=0)",
          "config.ini: WindowedX=320 is out of range unless forced; 0 is used."}},
        {"[Display]\nWindowMode=2\nWindowMode=1\n", [](const GameConfig &c) { EXPECT_EQ(c.windowMode, 1); },
         {"config.ini line 3: WindowMode=1 is given after WindowMode=2 of line 2; the last one given is used."}},
        {"[Display]\nLogLevel=4\n[Config]\nlogLevel=1\n", [](const GameConfig &c) { EXPECT_EQ(c.logLevel, 1); },
         {"config.ini line 4: LogLevel=1 is given after LogLevel=4 of line 2; the last one given is used."}},
        {"[Config]\nLogLevel=1\n   4\n", [](const GameConfig &c) { EXPECT_EQ(c.logLevel, 4); },
         {"config.ini line 3: LogLevel=4 is given after LogLevel=1 of line 2; the last one given is used."}},
        {"[Audio]\nSampleRate=44100\nSampleRate=22050\n", [](const GameConfig &c) { EXPECT_EQ(c.sampleRate, 22050); },
         {"config.ini line 3: SampleRate=22050 is given after SampleRate=44100 of line 2"}},
        {"[Config]\nDeadZone=0.3\nDeadZone=0.4\n", [](const GameConfig &c) { EXPECT_FLOAT_EQ(c.deadZone, 0.4f); },
         {"config.ini line 3: DeadZone=0.4 is given after DeadZone=0.3 of line 2"}},
        {"[Input]\nJump=KEY_W\nJump=KEY_Q\n",
         [](const GameConfig &c) { EXPECT_EQ(c.inputKeys[7], (uint32_t)INPUT2_KEY_Q); },
         {"config.ini line 3: Jump=KEY_Q is given after Jump=KEY_W of line 2; the last one given is used."}},
        /* A value not used replaces nothing. */
        {"[Display]\nWindowMode=0\nWindowMode=full\n", [](const GameConfig &c) { EXPECT_EQ(c.windowMode, 0); },
         {"config.ini line 3: WindowMode=full is not a number; it is not used."}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        CapturedLog().clear();
        GameConfig cfg;
        ASSERT_EQ(load(row.text, cfg), 0);
        row.check(cfg);
        for (const std::string &line : row.said)
            EXPECT_EQ(CountLog(line, VX_LOG_WARNING, "CONFIG"), 1) << line;
        EXPECT_EQ(CapturedLog().size(), row.said.size()) << "each replacement said once, nothing else";
        /* The player's lines stay: a key given twice, a value that is no number, is said
         * again, and nothing else. */
        const std::string written = write(cfg);
        CapturedLog().clear();
        GameConfig back;
        ASSERT_EQ(load(written, back), 0);
        EXPECT_EQ(CapturedLog().size(), (size_t)(CountLog("is given after") + CountLog("is not a number"))) << written;
        row.check(back);
    }
}

/* A value of the game's own keys on a line longer than the parser reads is only the start
 * of what the file gives: read, it could make a value that is no number a good one
 * (800 of "800 ... x"), or bind a key the player did not name. It is not used, and said
 * with its line and key; an Input line is kept whole and written back as it stood. */
TEST_F(Config, AValueOnALineLongerThanTheParserReadsIsNotUsed)
{
    const std::string gap(250, ' ');
    struct Row {
        std::string text;
        std::function<void(const GameConfig &)> check;
        std::string said, kept;
    };
    const Row rows[] = {
        {"[Display]\nWindowedX=800" + gap + "x\n", [](const GameConfig &c) { EXPECT_EQ(c.windowedX, 0); },
         "config.ini line 2: WindowedX is longer than a value can be (a line of 264 characters, 199 at most); it is "
         "not used.",
         ""},
        {"[Display]\nWindowedX=800\nWindowedX=640" + gap + "; a note\n",
         [](const GameConfig &c) { EXPECT_EQ(c.windowedX, 800); },
         "config.ini line 3: WindowedX is longer than a value can be", ""},
        {"[Config]\nDeadZone=0.5" + gap + "x\n", [](const GameConfig &c) { EXPECT_FLOAT_EQ(c.deadZone, 0.2f); },
         "config.ini line 2: DeadZone is longer than a value can be", ""},
        {"[Config]\nAchievementsKey=ABCD" + gap + "Z\n",
         [](const GameConfig &c) { EXPECT_EQ(c.achievementsKey, CONFIG_DEFAULT_ACHIEVEMENTS_KEY); },
         "config.ini line 2: AchievementsKey is longer than a value can be", ""},
        {"[Audio]\nSampleRate=44100" + gap + "abc\n", [](const GameConfig &c) { EXPECT_EQ(c.sampleRate, 48000); },
         "config.ini line 2: SampleRate is longer than a value can be", ""},
        {"[Config]\nLogLevel=1\n   4" + gap + "x\n", [](const GameConfig &c) { EXPECT_EQ(c.logLevel, 1); },
         "config.ini line 3: LogLevel is longer than a value can be", ""},
        {"[Input]\nJump=KEY_W" + gap + "x\n", [](const GameConfig &c) { EXPECT_EQ(c.inputKeys[7], 0u); },
         "config.ini line 2: Jump is longer than a value can be (a line of 261 characters, 199 at most): left unbound.",
         "\nJump=KEY_W" + gap + "x\n"},
        /* Given as a further value, it stays as it stands too. */
        {"[Input]\nJump=KEY_Q\n   KEY_W" + gap + "x\n", [](const GameConfig &c) { EXPECT_EQ(c.inputKeys[7], 0u); },
         "config.ini line 3: Jump is longer than a value can be", "\n   KEY_W" + gap + "x\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        CapturedLog().clear();
        GameConfig cfg;
        ASSERT_EQ(load(row.text, cfg), 0);
        row.check(cfg);
        EXPECT_EQ(CountLog(row.said, VX_LOG_WARNING, "CONFIG"), 1) << row.said;
        EXPECT_FALSE(cfg.fileFlags & CONFIG_FILE_DAMAGED);

        const std::string written = write(cfg);
        EXPECT_EQ(written.rfind(row.text, 0), 0u) << "the player's lines as they stand:\n" << written;
        if (!row.kept.empty()) {
            EXPECT_NE(written.find(row.kept), std::string::npos) << written;
        }
        GameConfig back;
        ASSERT_EQ(load(written, back), 0);
        row.check(back);
        EXPECT_EQ(write(back), written);
    }
}

namespace {

/* How many times text stands in file. */
size_t Occurrences(const std::string &file, const std::string &text)
{
    size_t n = 0;
    for (size_t at = file.find(text); at != std::string::npos; at = file.find(text, at + 1))
        n++;
    return n;
}

} // namespace

/* The player's comments stay where the player put them through every rewrite: above a
 * key of the game's, at a section's end, above the first section, after a value. The
 * game's own comments, read back, stay as they stand: a new file has them, a rewrite
 * never adds them again. */
TEST_F(Config, ThePlayersCommentsStayThroughRewrites)
{
    struct Row {
        const char *name;
        std::string player;
        std::vector<std::string> kept; /* each once in the rewritten file */
    };
    const Row rows[] = {
        {"above a key of [Display]", "[Display]\r\n; my monitor is 1024 wide\r\nWindowedX=1024\r\nWindowedY=576\r\n",
         {"\r\n; my monitor is 1024 wide\r\nWindowedX=1024\r\n"}},
        {"above a key of [Input]", "[Input]\r\n# J is jump\r\nJump=KEY_J\r\n", {"[Input]\r\n# J is jump\r\nJump=KEY_J\r\n"}},
        {"above the first section", "; written by hand\r\n# for the big screen\r\n\r\n[Display]\r\nWindowMode=0\r\n",
         {"; written by hand\r\n# for the big screen\r\n\r\n[Display]\r\n"}},
        {"after a value", "[Audio]\r\nFrameSize=1024 ; tuned\r\n", {"\r\nFrameSize=1024 ; tuned\r\n"}},
        {"after a value of [Display], a tab before it", "[Display]\r\nWindowMode=0\t; for streaming\r\n",
         {"\r\nWindowMode=0\t; for streaming\r\n"}},
        {"after a value of [Input]", "[Input]\r\nJump=KEY_J ; the thumb's key\r\nStart=KEY_ENTER\r\n",
         {"\r\nJump=KEY_J ; the thumb's key\r\nStart=KEY_ENTER\r\n"}},
        {"at a section's end", "[Config]\r\nLogLevel=3\r\n; keep it quiet\r\n[Audio]\r\nSampleRate=44100\r\n",
         {"\r\nLogLevel=3\r\n; keep it quiet\r\n"}},
        {"above a key the game does not know", "[Config]\r\n; a mod's\r\nModLevel=2\r\n", {"\r\n; a mod's\r\nModLevel=2\r\n"}},
        {"the game's own, as written", kDefaultFile, {}},
        {"the game's own, trailing blanks stripped by an editor",
         "[Display]\r\n# Force Override:\r\n#      Windowed: Will add this resolution to list of allowed.\r\n"
         "ForceOverrideResolution=0\r\n",
         {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        GameConfig cfg;
        ASSERT_EQ(load(row.player, cfg), 0);
        const std::string first = write(cfg);
        GameConfig again;
        ASSERT_EQ(load(first, again), 0);
        const std::string second = write(again);
        EXPECT_EQ(second, first);
        for (const std::string &kept : row.kept)
            EXPECT_EQ(Occurrences(second, kept), 1u) << kept << " in\n" << second;
        for (const char *own : {"# Force Override:", "# WindowMode: Windowed=0", "#      Windowed: Will add"})
            EXPECT_EQ(Occurrences(second, own), Occurrences(row.player, own)) << second;
    }
    /* What stood above the first section is still first. */
    GameConfig cfg;
    ASSERT_EQ(load(rows[2].player, cfg), 0);
    EXPECT_EQ(write(cfg).rfind(rows[2].kept[0], 0), 0u) << write(cfg);
}

/* A line that begins with white space after a key is more of that key's value, whatever
 * it holds: the text the game keeps is read that way too, so an indented header is kept
 * once, where it stood, and a second start leaves the file as the first wrote it. An
 * indented header read as a value is said. */
TEST_F(Config, AnIndentedLineAfterAKeyIsReadOneWayAndASecondStartChangesNothing)
{
    useConfigIni();
    struct Row {
        const char *name;
        std::string player;
        std::function<void(const GameConfig &)> check;
        std::vector<std::string> once; /* each once in the written file */
        int saidIndented;
    };
    const Row rows[] = {
        {"an indented [Mods] after a key of [Display]",
         "[Display]\r\nWindowedX=1024\r\nWindowedY=576\r\n  [Mods]\r\nOrder=3\r\n[Config]\r\nLogLevel=3\r\n",
         [](const GameConfig &c) {
             EXPECT_EQ(c.windowedY, 576) << "the indented line's value is no number: not used";
             EXPECT_EQ(c.logLevel, 3);
         },
         {"Order=3\r\n"}, 1},
        {"an indented [Config] after a key of [Mods]",
         "[Display]\r\nWindowMode=0\r\n[Mods]\r\nOrder=3\r\n  [Config]\r\nDeadZone=0.5\r\nLogLevel=4\r\n"
         "EnableCheats=1\r\nAchievementsKey=0BADF00D\r\n",
         [](const GameConfig &c) {
             EXPECT_FLOAT_EQ(c.deadZone, 0.2f) << "still in [Mods]";
             EXPECT_EQ(c.cheatsEnabled, 0);
         },
         {"[Mods]\r\nOrder=3\r\n  [Config]\r\nDeadZone=0.5\r\nLogLevel=4\r\nEnableCheats=1\r\nAchievementsKey=0BADF00D\r\n"},
         1},
        {"an indented header right after a header is a header", "[Display]\r\n  [Config]\r\nLogLevel=4\r\n",
         [](const GameConfig &c) { EXPECT_EQ(c.logLevel, 4); }, {}, 0},
        {"an indented key after a key of an unknown section",
         "[Mods]\r\nOrder=3\r\n   Shadows=1\r\n[Display]\r\nWindowMode=0\r\n",
         [](const GameConfig &c) { EXPECT_EQ(c.windowMode, 0); }, {"[Mods]\r\nOrder=3\r\n   Shadows=1\r\n[Display]\r\n"}, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        CapturedLog().clear();
        writeFile("config.ini", row.player);
        APP_LoadConfig();
        row.check(g_GameConfig);
        EXPECT_EQ(CountLog("begins with white space after a key, so it is read as more of that key's value",
                           VX_LOG_WARNING, "CONFIG"),
                  row.saidIndented);
        ASSERT_EQ(APP_SaveConfig(), 0);
        const std::string first = readFile("config.ini");
        for (const std::string &text : row.once)
            EXPECT_EQ(Occurrences(first, text), 1u) << text << " in\n" << first;
        for (int start = 2; start <= 3; start++) {
            APP_LoadConfig();
            ASSERT_EQ(APP_SaveConfig(), 0);
            EXPECT_EQ(readFile("config.ini"), first) << "start " << start;
        }
    }
}

namespace {

/* The step of CONFIG_WriteFile at which the child process is killed. */
const char *g_killStep;

void KillAtStep(const char *step)
{
    if (g_killStep && strcmp(step, g_killStep) == 0)
        raise(SIGKILL);
}

} // namespace

/* A kill at any step of the write (keeping the player's file aside, opening, writing and
 * flushing the new file, renaming it over) leaves config.ini where the game reads it:
 * the player's whole file or the whole new one, never none. A file kept aside (nothing
 * of it could be read: it begins with a key) is kept whole before it is replaced. */
TEST_F(Config, AKillAtAnyStepOfTheWriteLeavesAWholeConfigIni)
{
    useConfigIni();
    struct Row {
        const char *name;
        std::string player;
        bool keptAside;
    };
    const Row rows[] = {
        {"a file that read whole", "[Display]\r\nWindowMode=0\r\n", false},
        {"a file in error", "[Display]\r\nWindowMode=0\r\njust words\r\n[Input]\r\nJump=KEY_W\r\n", false},
        {"a file nothing of which can be read", "WindowMode=0\r\n[Display]\r\nWindowedX=800\r\n", true},
    };
    for (const Row &row : rows) {
        for (const char *step : {"keep aside", "open", "write", "fsync", "rename", (const char *)nullptr}) {
            SCOPED_TRACE(std::string(row.name) + ", killed at " + (step ? step : "no step"));
            for (const auto &entry : std::filesystem::directory_iterator(path(".")))
                std::filesystem::remove_all(entry.path());
            writeFile("config.ini", row.player);
            APP_LoadConfig();
            GameConfig copy = g_GameConfig;
            const std::string written = write(copy);
            std::filesystem::remove(path("out.ini"));

            pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                g_killStep = step;
                CONFIG_SetWriteStepHook(KillAtStep);
                _exit(CONFIG_WriteFile(ini_.c_str(), &g_GameConfig) == 0 ? 0 : 1);
            }
            int status = 0;
            pid_t done = 0;
            /* A hang guard only: the child ends at once. */
            for (int wait = 0; wait < 2000 && (done = waitpid(child, &status, WNOHANG)) == 0; wait++)
                usleep(10000);
            if (done == 0) {
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
                FAIL() << "the write did not end";
            }
            const bool reached = step && (row.keptAside || strcmp(step, "keep aside") != 0);
            if (reached) {
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
            } else {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            }

            ASSERT_TRUE(std::filesystem::is_regular_file(ini_)) << "no config.ini";
            const std::string now = readFile("config.ini");
            EXPECT_TRUE(now == row.player || now == written) << now;
            if (!reached) {
                EXPECT_EQ(now, written);
            }
            if (row.keptAside && now == written) {
                EXPECT_EQ(readFile("config.ini.bad"), row.player);
            }
        }
    }
}

/* A line in error because a section header or key name runs past what the parser reads
 * is said to be too long, with its number; a NUL byte is said; a value that is no number
 * is said with its line. The player's bytes stay in config.ini, those from the line in
 * error on and those after a NUL byte too: nothing is kept aside. */
TEST_F(Config, LongNamesNulBytesAndValuesThatAreNoNumbersAreSaidWithTheirLines)
{
    struct Row {
        const char *name;
        std::string text;
        int result;
        std::vector<std::string> said;
        std::string stays; /* in the written file as it stands */
    };
    const Row rows[] = {
        {"a section header over 199 characters", "[Display]\nWindowMode=0\n[" + std::string(250, 'S') + "]\nWindowMode=2\n",
         -1,
         {"config.ini: error on line 3: the line is too long (252 characters, 199 at most) for its section header or "
          "key name to be read; the lines from there on are ignored."},
         "\n[" + std::string(250, 'S') + "]\nWindowMode=2\n"},
        {"a key name over 199 characters", "[Display]\n" + std::string(230, 'K') + "=1\nWindowMode=2\n", -1,
         {"config.ini: error on line 2: the line is too long (232 characters, 199 at most)"},
         "\n" + std::string(230, 'K') + "=1\nWindowMode=2\n"},
        {"a short line in error is no long one", "[Display]\njust words\n", -1,
         {"config.ini: error on line 2; the lines from there on are ignored."}, "\njust words\n"},
        {"a NUL byte in a value", std::string("[Config]\nLogLevel=4\0junk\n", 25), 0,
         {"config.ini line 2: a NUL byte after 10 characters ends the line's text; what follows it on the line is not "
          "read."},
         std::string("\nLogLevel=5\0junk\n", 17)},
        {"a NUL byte in a key the game does not know", std::string("[Display]\nNote=before\0after\n", 28), 0,
         {"config.ini line 2: a NUL byte after 11 characters ends the line's text",
          "config.ini line 2: Note is not a key of [Display]"},
         std::string("\nNote=before\0after\n", 19)},
        {"a value that is no number, with its line", "[Display]\nWindowMode=0\nWindowedX=1024\nWindowedY=576px\n", 0,
         {"config.ini line 4: WindowedY=576px is not a number; it is not used."}, "\nWindowedY=0\n"},
    };
    useConfigIni();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove(path("config.ini.bad"));
        CapturedLog().clear();
        GameConfig cfg;
        EXPECT_EQ(load(row.text, cfg), row.result);
        for (const std::string &line : row.said)
            EXPECT_EQ(CountLog(line, VX_LOG_WARNING, "CONFIG"), 1) << line;
        EXPECT_EQ(CapturedLog().size(), row.said.size()) << "nothing else";
        /* The run's log level is 5. */
        APP_LoadConfig();
        ASSERT_EQ(APP_SaveConfig(), 0);
        EXPECT_NE(readFile("config.ini").find(row.stays), std::string::npos) << readFile("config.ini");
        EXPECT_FALSE(std::filesystem::exists(path("config.ini.bad")));
    }
    GameConfig cfg;
    ASSERT_EQ(load(std::string("[Config]\nLogLevel=4\0junk\n", 25), cfg), 0);
    EXPECT_EQ(cfg.logLevel, 4);
}

/* A file of one problem over and over (a key given again, keys the game does not know,
 * sections it does not know) says the first few of each kind and then how many more,
 * not a line for each. */
TEST_F(Config, RepeatedProblemsAreSaidABoundedNumberOfTimes)
{
    std::string text = "[Config]\n";
    for (int i = 0; i < 5000; i++)
        text += "LogLevel=3\n";
    text += "[Display]\n";
    for (int i = 0; i < 3000; i++)
        text += "Mod" + std::to_string(i) + "=1\n";
    for (int i = 0; i < 500; i++)
        text += "[Mods" + std::to_string(i) + "]\n";
    GameConfig cfg;
    ASSERT_EQ(load(text, cfg), 0);
    EXPECT_EQ(cfg.logLevel, 3);
    EXPECT_EQ(CountLog("is given after LogLevel=3", VX_LOG_WARNING, "CONFIG"), CONFIG_SAID_PER_KIND);
    EXPECT_EQ(CountLog("config.ini: 4989 more lines of keys given again are not listed.", VX_LOG_WARNING, "CONFIG"), 1);
    EXPECT_EQ(CountLog("is not a key of [Display]"), CONFIG_SAID_PER_KIND);
    EXPECT_EQ(CountLog("config.ini: 2990 more lines of keys that are not keys of their section are not listed."), 1);
    EXPECT_EQ(CountLog("is not a section of this game"), CONFIG_SAID_PER_KIND);
    EXPECT_EQ(CountLog("config.ini: 490 more lines of sections this game does not know are not listed."), 1);
    EXPECT_LE(CapturedLog().size(), 3u * CONFIG_SAID_PER_KIND + 4u);
}

/* The lines where the game's own reading of a line (for the text it keeps) could part from
 * the parser's: each is read by both alike, so the same line is in error and the values
 * after a line the parser takes are used. */
TEST_F(Config, TheKeptTextAndTheValuesReadEveryLineAlike)
{
    struct Row {
        const char *name;
        std::string text;
        int result;
        int windowMode; /* WindowMode after the reading */
    };
    const Row rows[] = {
        {"comments of both kinds", "[Display]\n# no equals sign\n; none here either\nWindowMode=0\n", 0, 0},
        {"an indented comment after a key", "[Display]\nWindowedX=800\n   # more\nWindowMode=0\n", 0, 0},
        {"a header with an inline comment", "[Display] ; the game's\nWindowMode=0\n", 0, 0},
        {"a ';' after a blank inside the brackets", "[Display ;x]\nWindowMode=0\n", -1, 1},
        {"a ';' with no blank before it inside the brackets", "[Mods;x]\n[Display]\nWindowMode=0\n", 0, 0},
        {"a comment before the '='", "[Display]\nWindowMode ;=0\nWindowMode=2\n", -1, 1},
        {"':' as the separator", "[Display]\nWindowMode: 0\n", 0, 0},
        {"an empty name continues nothing", "[Display]\n=5\n  WindowMode=0\n", 0, 0},
        {"a byte-order mark before the first header", "\xEF\xBB\xBF[Display]\nWindowMode=0\n", 0, 0},
        {"blank lines of white space", "[Display]\n \t \nWindowMode=0\n", 0, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        CapturedLog().clear();
        GameConfig cfg;
        EXPECT_EQ(load(row.text, cfg), row.result);
        EXPECT_EQ(cfg.windowMode, row.windowMode);
        EXPECT_EQ(CountLog("read two ways"), 0);
    }
}

/* A line changes only where the reading took the key's value from it and the game now
 * holds another: a line that gave no value (no number, a '#' after it or a ';' right
 * after it, an indented header read as more of a key's value) stays as written, and the
 * value in use goes on the line it was taken from, or where the file lacks the key. What
 * is added never changes how a line of the player's reads: a header of no name opens no
 * section, so what the game adds goes before it. A second start reads the values of the
 * first and writes its bytes. */
TEST_F(Config, AValueIsWrittenOnlyOnTheLineTheReadingTookItFrom)
{
    const std::string display = "FullscreenX=0\r\nFullscreenY=0\r\nWindowedX=0\r\nWindowedY=0\r\n"
                                "ForceOverrideResolution=0\r\n";
    struct Row {
        const char *name;
        std::string player;
        std::function<void(GameConfig &)> change; /* what the run changes */
        std::string written;
    };
    const Row rows[] = {
        {"every key indented under its header",
         "[Display]\r\n\tWindowMode=0\r\n\tWindowedX=800\r\n\tWindowedY=600\r\n[Config]\r\n\tLogLevel=3\r\n"
         "\tDeadZone=0.3\r\n\tEnableCheats=0\r\n",
         nullptr,
         "[Display]\r\n\tWindowMode=0\r\n\tWindowedX=800\r\n\tWindowedY=600\r\n" + display +
             "DefaultWindowIsBorderless=0\r\n[Config]\r\n\tLogLevel=3\r\n\tDeadZone=0.3\r\n\tEnableCheats=0\r\n"
             "DeadZone=0.20000\r\n"},
        {"the same with the dead zone changed", "[Config]\r\nLogLevel=3\r\n\tDeadZone=0.3\r\n\tEnableCheats=0\r\n",
         [](GameConfig &c) { c.deadZone = 0.35f; },
         "[Config]\r\nLogLevel=3\r\n\tDeadZone=0.3\r\n\tEnableCheats=0\r\nDeadZone=0.35000\r\n"
         "[Display]\r\nWindowMode=1\r\n" + display + "DefaultWindowIsBorderless=0\r\n"},
        {"'#' and ';' after values", "[Display]\r\nWindowMode=0 # windowed\r\nWindowedX=960;wide\r\n[Config]\r\n"
                                     "LogLevel=3 # info\r\n",
         nullptr,
         "[Display]\r\nWindowMode=0 # windowed\r\nWindowedX=960;wide\r\nWindowMode=1\r\nFullscreenX=0\r\n"
         "FullscreenY=0\r\nWindowedX=0\r\nWindowedY=0\r\nForceOverrideResolution=0\r\nDefaultWindowIsBorderless=0\r\n"
         "[Config]\r\nLogLevel=3 # info\r\nDeadZone=0.20000\r\nLogLevel=2\r\n"},
        /* The keys added after the indented [Audio] open with the header they are read
         * under. */
        {"indented headers after keys", "[Display]\r\nWindowMode=0\r\n   [Config]\r\nWindowedX=960\r\n\t[Audio]\r\n",
         nullptr,
         "[Display]\r\nWindowMode=0\r\n   [Config]\r\nWindowedX=960\r\n\t[Audio]\r\n[Display]\r\nFullscreenX=0\r\n"
         "FullscreenY=0\r\n"
         "WindowedY=0\r\nForceOverrideResolution=0\r\nDefaultWindowIsBorderless=0\r\n[Config]\r\nDeadZone=0.20000\r\n"
         "LogLevel=2\r\n"},
        {"a size changed in the options goes on the line it was read from",
         "[Display]\r\nWindowMode=0\r\nWindowedX=800\r\n\tjunk\r\n[Config]\r\nDeadZone=0.2\r\nLogLevel=2\r\n",
         [](GameConfig &c) { c.windowedX = 1024; },
         "[Display]\r\nWindowMode=0\r\nWindowedX=1024\r\n\tjunk\r\nFullscreenX=0\r\nFullscreenY=0\r\nWindowedY=0\r\n"
         "ForceOverrideResolution=0\r\nDefaultWindowIsBorderless=0\r\n[Config]\r\nDeadZone=0.2\r\nLogLevel=2\r\n"},
        {"a value clamped on the indented line it was read from", "[Config]\r\nDeadZone=0.2\r\nLogLevel=\r\n   9\r\n",
         nullptr,
         "[Config]\r\nDeadZone=0.2\r\nLogLevel=\r\n   5\r\n[Display]\r\nWindowMode=1\r\n" + display +
             "DefaultWindowIsBorderless=0\r\n"},
        {"a header of no name", "[]Display]\r\nWindowMode=0\r\nWindowedX=800\r\nWindowedY=600\r\n[Config]\r\nLogLevel=9\r\n",
         nullptr,
         "[Display]\r\nWindowMode=1\r\n" + display +
             "DefaultWindowIsBorderless=0\r\n[Config]\r\nDeadZone=0.20000\r\nLogLevel=2\r\n"
             "[]Display]\r\nWindowMode=0\r\nWindowedX=800\r\nWindowedY=600\r\n[Config]\r\nLogLevel=9\r\n"},
        {"a header of no name after a section", "[Display]\r\nWindowMode=0\r\n[]\r\nLogLevel=9\r\n", nullptr,
         "[Display]\r\nWindowMode=0\r\n" + display +
             "DefaultWindowIsBorderless=0\r\n[Config]\r\nDeadZone=0.20000\r\nLogLevel=2\r\n[]\r\nLogLevel=9\r\n"},
        {"an indented line in error after a key of no name",
         "\xEF\xBB\xBF[Display]\r\nWindowMode=2\r\n=x\r\n  junk\r\n", nullptr,
         "\xEF\xBB\xBF[Display]\r\nWindowMode=2\r\n" + display +
             "DefaultWindowIsBorderless=1\r\nDeadZone=0.20000\r\nLogLevel=2\r\n=x\r\n  junk\r\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        GameConfig first;
        const int result = load(row.player, first);
        if (row.change)
            row.change(first);
        EXPECT_FALSE(first.fileFlags & CONFIG_FILE_DAMAGED) << "values were read from it: it is not kept aside";
        const std::string written = write(first);
        EXPECT_EQ(written, row.written);
        for (int start = 2; start <= 3; start++) {
            CapturedLog().clear();
            GameConfig next;
            EXPECT_EQ(load(written, next), result) << "start " << start;
            EXPECT_EQ(next.windowMode, first.windowMode);
            EXPECT_EQ(next.windowedX, first.windowedX);
            EXPECT_EQ(next.windowedY, first.windowedY);
            EXPECT_EQ(next.logLevel, first.logLevel);
            EXPECT_EQ(next.deadZone, first.deadZone);
            EXPECT_EQ(CountLog("given after"), 0);
            EXPECT_EQ(write(next), written) << "start " << start;
        }
    }
}

/* An indented header after a key is more of that key's value, yet to a person the lines
 * under it are in its section. What the game adds where it would stand under such a
 * header of another section opens with the header of the section it is read in (one
 * header for a value moved to a line of its own and the keys added with it); under the
 * section's own header, or under an indented one of the same name, it needs none. The
 * next starts read the same values and write the same bytes; and a player who then takes
 * the indent off that header finds the game's lines read where they were, and nothing
 * added again. */
TEST_F(Config, WhatTheGameAddsUnderAnIndentedHeaderOfAnotherSectionOpensWithItsOwn)
{
    const std::string display = "WindowMode=1\r\nFullscreenX=0\r\nFullscreenY=0\r\nWindowedX=0\r\nWindowedY=0\r\n"
                                "ForceOverrideResolution=0\r\nDefaultWindowIsBorderless=0\r\n";
    const std::string sizes = "FullscreenX=0\r\nFullscreenY=0\r\nWindowedX=0\r\nWindowedY=0\r\n"
                              "ForceOverrideResolution=0\r\nDefaultWindowIsBorderless=0\r\n";
    /* A line of 199 characters, the most the parser reads: a longer value moves the
     * value to a line of its own. */
    const std::string full = "WindowedX=800" + std::string(199 - 13 - 3, ' ') + "; x";
    struct Row {
        const char *name;
        std::string player;
        std::function<void(GameConfig &)> change; /* what the run changes */
        std::string written;
        bool mend; /* taking the indent off the headers leaves every value as it was */
    };
    const Row rows[] = {
        {"keys indented under [Display], a remark after a value, an indented [Audio]",
         "[Display]\r\n\tWindowMode=0 # windowed\r\n\tWindowedX=1280\r\n\tWindowedY=720\r\n\t[Audio]\r\n"
         "\tSampleRate=44100\r\n[Config]\r\n\tLogLevel=3\r\n",
         nullptr,
         "[Display]\r\n\tWindowMode=0 # windowed\r\n\tWindowedX=1280\r\n\tWindowedY=720\r\n\t[Audio]\r\n"
         "\tSampleRate=44100\r\n[Display]\r\n" + display + "[Config]\r\n\tLogLevel=3\r\nDeadZone=0.20000\r\n",
         true},
        {"[Config]'s keys under an indented [Mods], with LF line ends",
         "[Display]\nWindowMode=0\n[Config]\nLogLevel=3\n\t[Mods]\n\tShadows=1\n", nullptr,
         "[Display]\nWindowMode=0\nFullscreenX=0\nFullscreenY=0\nWindowedX=0\nWindowedY=0\nForceOverrideResolution=0\n"
         "DefaultWindowIsBorderless=0\n[Config]\nLogLevel=3\n\t[Mods]\n\tShadows=1\n[Config]\nDeadZone=0.20000\n",
         true},
        {"a key of the section after the indented header",
         "[Display]\r\n\tWindowMode=0\r\n\t[Audio]\r\nWindowedX=1280\r\n", nullptr,
         "[Display]\r\n\tWindowMode=0\r\n\t[Audio]\r\nWindowedX=1280\r\n[Display]\r\nFullscreenX=0\r\nFullscreenY=0\r\n"
         "WindowedY=0\r\nForceOverrideResolution=0\r\nDefaultWindowIsBorderless=0\r\n[Config]\r\nDeadZone=0.20000\r\n"
         "LogLevel=2\r\n",
         false},
        {"a value moved to a line of its own and the keys added with it share one header",
         "[Display]\r\nWindowMode=0\r\n\t[Audio]\r\n" + full + "\r\n[Config]\r\nLogLevel=2\r\nDeadZone=0.2\r\n",
         [](GameConfig &c) { c.windowedX = 1024; },
         "[Display]\r\nWindowMode=0\r\n\t[Audio]\r\n" + full + "\r\n[Display]\r\nWindowedX=1024\r\nFullscreenX=0\r\n"
         "FullscreenY=0\r\nWindowedY=0\r\nForceOverrideResolution=0\r\nDefaultWindowIsBorderless=0\r\n[Config]\r\n"
         "LogLevel=2\r\nDeadZone=0.2\r\n",
         false},
        {"an indented header of the section's own name needs none",
         "[Display]\r\nWindowMode=1\r\n\t[display]\r\n", nullptr,
         "[Display]\r\nWindowMode=1\r\n\t[display]\r\n" + sizes + "[Config]\r\nDeadZone=0.20000\r\nLogLevel=2\r\n",
         true},
        {"nor does one under the section's name again",
         "[Display]\r\nWindowMode=1\r\n  [Audio]\r\n  [DISPLAY] ; back\r\n", nullptr,
         "[Display]\r\nWindowMode=1\r\n  [Audio]\r\n  [DISPLAY] ; back\r\n" + sizes +
             "[Config]\r\nDeadZone=0.20000\r\nLogLevel=2\r\n",
         true},
        /* Nothing can be added under [Display] without making [Audio] more of a key's
         * value: a [Display] of the game's own follows. */
        {"an indented header right under a header is one", "[Display]\r\n\t[Audio]\r\nSampleRate=22050\r\n", nullptr,
         "[Display]\r\n\t[Audio]\r\nSampleRate=22050\r\n[Display]\r\n" + display +
             "[Config]\r\nDeadZone=0.20000\r\nLogLevel=2\r\n",
         true},
    };
    auto same = [](const GameConfig &a, const GameConfig &b) {
        EXPECT_EQ(a.windowMode, b.windowMode);
        EXPECT_EQ(a.fullscreenX, b.fullscreenX);
        EXPECT_EQ(a.windowedX, b.windowedX);
        EXPECT_EQ(a.windowedY, b.windowedY);
        EXPECT_EQ(a.forceOverrideResolution, b.forceOverrideResolution);
        EXPECT_EQ(a.defaultWindowIsBorderless, b.defaultWindowIsBorderless);
        EXPECT_EQ(a.logLevel, b.logLevel);
        EXPECT_EQ(a.deadZone, b.deadZone);
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        GameConfig first;
        ASSERT_EQ(load(row.player, first), 0);
        if (row.change)
            row.change(first);
        const std::string written = write(first);
        EXPECT_EQ(written, row.written);
        for (int start = 2; start <= 3; start++) {
            SCOPED_TRACE("start " + std::to_string(start));
            CapturedLog().clear();
            GameConfig next;
            ASSERT_EQ(load(written, next), 0);
            same(next, first);
            /* A moved value is given again after the line it would not fit. */
            EXPECT_EQ(CountLog("given after"), row.change ? 1 : 0);
            EXPECT_EQ(CountLog("is not a key of"), 0);
            EXPECT_EQ(write(next), written);
        }
        if (!row.mend)
            continue;
        /* The player takes the indent off every header. */
        std::string mended;
        for (size_t at = 0, end; at < written.size(); at = end) {
            end = written.find('\n', at);
            end = end == std::string::npos ? written.size() : end + 1;
            const std::string line = written.substr(at, end - at);
            const size_t first = line.find_first_not_of(" \t");
            mended += first != std::string::npos && line[first] == '[' ? line.substr(first) : line;
        }
        SCOPED_TRACE("mended:\n" + mended);
        CapturedLog().clear();
        GameConfig after;
        ASSERT_EQ(load(mended, after), 0);
        same(after, first);
        EXPECT_EQ(CountLog("is not a key of"), 0);
        EXPECT_EQ(write(after), mended) << "nothing added again";
    }
}

/* Each line the reading takes nothing from says why, in the player's terms, where the
 * way it is written is the cause: a remark after a value begins with ';' after a blank
 * (so a '#' there, or a ';' right after the value, is part of the value); a line that
 * begins with white space after a key is more of that key's value (an indented key is
 * no key, an indented header no section), whatever key it follows. One line each, and a
 * value that is no number without its remark either is said as before. */
TEST_F(Config, EachLineTheReadingTakesNothingFromSaysWhy)
{
    const std::string remark = " A remark after a value begins with ';' after a blank: ";
    const std::string remarkHash = remark + "'#' begins one only at the start of a line.";
    const std::string remarkSemicolon = remark + "this ';' has none before it, so it is read as part of the value.";
    const std::string indented = " begins with white space after a key, so it is read as more of that key's value";
    struct Row {
        const char *name;
        std::string text;
        std::vector<std::string> said; /* every line said, whole */
    };
    const Row rows[] = {
        {"a '#' after a number", "[Display]\nWindowMode=0 # windowed\n",
         {"config.ini line 2: WindowMode=0 # windowed is not a number; it is not used." + remarkHash}},
        {"a '#' after a fraction, after a tab", "[Config]\nDeadZone=0.3\t# stick\n",
         {"config.ini line 2: DeadZone=0.3\t# stick is not a number; it is not used." + remarkHash}},
        {"a ';' right after a number", "[Config]\nLogLevel=4;info\n",
         {"config.ini line 2: LogLevel=4;info is not a number; it is not used." + remarkSemicolon}},
        {"a '#' after a value that is no number either", "[Display]\nWindowMode=full # x\n",
         {"config.ini line 2: WindowMode=full # x is not a number; it is not used."}},
        {"a '#' after a key name", "[Input]\nJump=KEY_J # jump\n",
         {"config.ini line 2: Unknown key \"KEY_J # jump\" for Jump: left unbound." + remarkHash}},
        {"a '#' after the achievements key", "[Config]\nAchievementsKey=0BADF00D # mine\n",
         {"config.ini line 2: AchievementsKey=0BADF00D # mine is not a hexadecimal key of at most eight digits; "
          "4B656C76 is used." + remarkHash}},
        {"an indented key after a key", "[Display]\n\tWindowMode=0\n\tWindowedX=1280\n",
         {"config.ini line 3: WindowedX=1280" + indented + " (WindowMode, line 2), not as a key; it is not used."}},
        {"an indented key after an indented key", "[Audio]\n  SampleRate=44100\n  FrameSize=1024 # small\n",
         {"config.ini line 3: FrameSize=1024 # small" + indented + " (SampleRate, line 2), not as a key; it is not "
                                                                     "used."}},
        {"an indented key after a key the game does not know", "[Display]\nBrightness=1.2\n  WindowMode=0\n",
         {"config.ini line 2: Brightness is not a key of [Display]; it is kept as it stands and not used.",
          "config.ini line 3: WindowMode=0" + indented + " (Brightness, line 2), not as a key; it is not used."}},
        {"an indented key binding", "[Input]\n\tJump=KEY_J\n\tStart=KEY_ENTER\n",
         {"config.ini line 3: Jump=Start=KEY_ENTER is given after Jump=KEY_J of line 2; the last one given is used.",
          "config.ini line 3: Start=KEY_ENTER" + indented + " (Jump, line 2), not as a key; Jump is left unbound."}},
        {"indented text after a key", "[Display]\nWindowedX=800\n\tjunk\n",
         {"config.ini line 3: junk" + indented + " (WindowedX, line 2): WindowedX=junk is not a number; it is not "
                                                 "used."}},
        {"an indented header after a key, said once", "[Display]\nWindowMode=0\n  [Audio]\n",
         {"config.ini line 3: [Audio]" + indented + " (WindowMode, line 2), not as a section."}},
        {"an indented key in a section the game does not know", "[Mods]\nOrder=3\n  Shadows=1\n",
         {"config.ini line 1: [Mods] is not a section of this game; its keys are kept as they stand and not used."}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        CapturedLog().clear();
        GameConfig cfg;
        ASSERT_EQ(load(row.text, cfg), 0);
        EXPECT_EQ(CapturedTexts(VX_LOG_WARNING, "CONFIG"), row.said);
        EXPECT_EQ(CapturedLog().size(), row.said.size()) << "nothing else";
    }

    /* A file of indented keys says the first few, then how many more. */
    std::string many = "[Display]\n\tWindowMode=0\n";
    for (int n = 0; n < CONFIG_SAID_PER_KIND + 5; n++)
        many += "\tWindowedX=" + std::to_string(800 + n) + "\n";
    CapturedLog().clear();
    GameConfig cfg;
    ASSERT_EQ(load(many, cfg), 0);
    EXPECT_EQ(cfg.windowMode, 0);
    EXPECT_EQ(CountLog("not as a key; it is not used."), CONFIG_SAID_PER_KIND);
    EXPECT_EQ(CountLog("config.ini: 5 more lines of indented keys read as values are not listed."), 1);
}

/* The game never writes a config.ini it would not read back. One that what the game adds
 * would push past CONFIG_FILE_SIZE_MAX (50 bytes and one byte under it, and at it) is left
 * as the player has it, with a clear line, and the next start plays with the same values
 * from the same bytes; one that stays within it is written and read back whole. */
TEST_F(Config, AFileTheGameWouldPushPastItsLimitIsLeftAsItStands)
{
    useConfigIni();
    /* The limit the player is told of: a file near it is read. */
    const size_t limit = (size_t)256 << 20;
    const std::string keys = "[Config]\r\nLogLevel=4\r\n; ";
    for (size_t under : {(size_t)50, (size_t)1, (size_t)0, (size_t)4096}) {
        SCOPED_TRACE(std::to_string(under) + " bytes under the limit");
        const bool fits = under == 4096;
        writeFile("config.ini", keys);
        /* The rest a comment of NUL bytes, which takes no disk. */
        std::filesystem::resize_file(ini_, limit - under);
        for (int start = 1; start <= 2; start++) {
            SCOPED_TRACE("start " + std::to_string(start));
            CapturedLog().clear();
            APP_LoadConfig();
            ASSERT_EQ(g_GameConfig.logLevel, 4);
            ASSERT_EQ(CountLog("larger than"), 0);
            ASSERT_EQ(CONFIG_WriteFile(ini_.c_str(), &g_GameConfig), fits ? 0 : -1);
            const size_t size = std::filesystem::file_size(ini_);
            ASSERT_LE(size, limit);
            if (fits) {
                ASSERT_GT(size, limit - under);
                continue;
            }
            ASSERT_EQ(size, limit - under) << "left as it stands";
            EXPECT_EQ(CountLog(ini_ + " is not written: with the settings it lacks it would be ", VX_LOG_ERROR, "CONFIG"),
                      1);
            EXPECT_EQ(CountLog("larger than the 256 MB the game reads; it is left as it stands."), 1);
        }
        std::ifstream in(ini_, std::ios::binary);
        std::string head(keys.size(), '\0');
        in.read(&head[0], (std::streamsize)head.size());
        EXPECT_EQ(head, keys);
        EXPECT_FALSE(std::filesystem::exists(ini_ + ".bad"));
        EXPECT_FALSE(std::filesystem::exists(ini_ + ".tmp"));
        std::filesystem::remove(ini_);
    }
}

/* A file the game would push past its limit says why, and once a run, not at each of the
 * run's writes (start-up, every save of the options, the quit): the settings it lacks,
 * the values the game uses written longer than the file gives them (a clamped dead zone
 * of 1.5 is written 1.00000), or both. A value replaced by one as long is no cause. The
 * next run (the file read again) says it again. */
TEST_F(Config, AFileTheGameWouldPushPastItsLimitSaysWhyOnceARun)
{
    useConfigIni();
    const size_t limit = (size_t)256 << 20;
    const std::string display = "[Display]\r\nWindowMode=1\r\nFullscreenX=0\r\nFullscreenY=0\r\nWindowedX=0\r\n"
                                "WindowedY=0\r\nForceOverrideResolution=0\r\nDefaultWindowIsBorderless=0\r\n";
    struct Row {
        const char *name;
        std::string keys; /* the file's start; the rest is a remark of NUL bytes up to 2 bytes under the limit */
        std::string cause;
    };
    const Row rows[] = {
        {"settings added (a log level clamped to one as long)", "[Config]\r\nLogLevel=9\r\n; ",
         "with the settings it lacks it would be "},
        {"a clamped value grew", display + "[Config]\r\nDeadZone=1.5\r\nLogLevel=4\r\n; ",
         "with the values the game uses in place of the file's (DeadZone=1.5 as 1.00000) it would be "},
        {"both", "[Config]\r\nDeadZone=1.5\r\nLogLevel=4\r\n; ",
         "with the settings it lacks and the values the game uses in place of the file's (DeadZone=1.5 as 1.00000) it "
         "would be "},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        writeFile("config.ini", row.keys);
        std::filesystem::resize_file(ini_, limit - 2);
        for (int run = 1; run <= 2; run++) {
            SCOPED_TRACE("run " + std::to_string(run));
            CapturedLog().clear();
            APP_LoadConfig();
            for (int write = 1; write <= 3; write++)
                ASSERT_EQ(CONFIG_WriteFile(ini_.c_str(), &g_GameConfig), -1) << "write " << write;
            EXPECT_EQ(CountLog(ini_ + " is not written: " + row.cause, VX_LOG_ERROR, "CONFIG"), 1);
            EXPECT_EQ(CountLog("is not written", VX_LOG_ERROR, "CONFIG"), 1) << "once a run";
            EXPECT_EQ(std::filesystem::file_size(ini_), limit - 2) << "left as it stands";
        }
        std::filesystem::remove(ini_);
    }
}

namespace {

/* Where the write-step hook puts a folder in the temporary file's place (the write then
 * fails after the player's file has been kept aside, as a kill there would leave it). */
std::string g_blockedTemp;

void BlockTheTemporaryFile(const char *step)
{
    if (strcmp(step, "open") == 0 && !g_blockedTemp.empty())
        std::filesystem::create_directories(g_blockedTemp + "/inner");
}

} // namespace

/* Each file that cannot be read is kept aside once, as the player wrote it, and every
 * copy stays: three such files in turn leave three copies. A write that fails after the
 * keeping aside leaves the file as it was, and the next start keeps no second copy of
 * it. Two writes in one run keep aside only the player's file, never the game's own. */
TEST_F(Config, EachFileThatCannotBeReadIsKeptAsideOnceAndEveryCopyStays)
{
    useConfigIni();
    const std::string files[] = {"WindowMode=0\r\n[Display]\r\n", "LogLevel=3\r\n[Config]\r\n", "junk\r\n"};
    const char *const kept[] = {"config.ini.bad", "config.ini.bad-2", "config.ini.bad-3"};
    for (int n = 0; n < 3; n++) {
        writeFile("config.ini", files[n]);
        APP_LoadConfig();
        ASSERT_TRUE(g_GameConfig.fileFlags & CONFIG_FILE_DAMAGED);
        ASSERT_EQ(CONFIG_WriteFile(ini_.c_str(), &g_GameConfig), 0);
        ASSERT_EQ(CONFIG_WriteFile(ini_.c_str(), &g_GameConfig), 0) << "a second write in the run";
        for (int k = 0; k <= n; k++)
            EXPECT_EQ(readFile(kept[k]), files[k]) << kept[k];
        EXPECT_FALSE(std::filesystem::exists(path(n < 2 ? kept[n + 1] : "config.ini.bad-4")));
        EXPECT_EQ(readFile("config.ini"), kDefaultFile);
    }

    /* A write that stops after the keeping aside: the next start finds the same file and
     * its copy. */
    const std::string damaged = "Jump=KEY_W\r\n[Input]\r\n";
    writeFile("config.ini", damaged);
    g_blockedTemp = ini_ + ".tmp";
    CONFIG_SetWriteStepHook(BlockTheTemporaryFile);
    APP_LoadConfig();
    EXPECT_EQ(CONFIG_WriteFile(ini_.c_str(), &g_GameConfig), -1);
    CONFIG_SetWriteStepHook(nullptr);
    std::filesystem::remove_all(g_blockedTemp);
    g_blockedTemp.clear();
    EXPECT_EQ(readFile("config.ini"), damaged);
    EXPECT_EQ(readFile("config.ini.bad-4"), damaged);
    APP_LoadConfig();
    ASSERT_EQ(CONFIG_WriteFile(ini_.c_str(), &g_GameConfig), 0);
    EXPECT_EQ(readFile("config.ini"), kDefaultFile);
    EXPECT_FALSE(std::filesystem::exists(path("config.ini.bad-5"))) << "a second copy of the same file";
    EXPECT_EQ(readFile("config.ini.bad-4"), damaged);
    for (int k = 0; k < 3; k++)
        EXPECT_EQ(readFile(kept[k]), files[k]) << kept[k];
}
