/*
 * The game's link of the menu interface: UI files under the platform's "remaster/ui" and
 * "#" tokens translated from the sample game's database.
 */
#include <filesystem>

#include "source/csource/app/appwiring.h"
#include "source/csource/app/platformlayer.h"
#include "source/csource/app/save.h"
#include "source/csource/app/tarqdb.h"
#include "source/csource/world/levelstate.h"
#include "tests/source/csource/game_test_support.h"
#include "ui/fileinterface_tarq.h"
#include "ui/systeminterface_tarq.h"
#include "ui/uilink.h"

class UiLink : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        game_ = TestGameDir();
        if (!std::filesystem::exists(game_ + "/tarq.db"))
            GTEST_SKIP() << "the game folder is not built: " << game_;
        remaster_ = game_ + "/remaster";
        platform_.paths[PLATFORM_PATH_REMASTER] = remaster_.data();
        g_platform = &platform_;
        g_TarqDatabase = TARQDB_Open((game_ + "/tarq.db").c_str());
        ASSERT_NE(g_TarqDatabase, nullptr);
        APP_InstallLayerLinks();
    }
    void TearDown() override
    {
        UI_SetGameLink(nullptr);
        GameTest::TearDown(); /* closes the database and forgets the platform context */
    }
    std::string game_, remaster_;
    PlatformContext platform_ = {};
};

TEST_F(UiLink, AssetPathsAndTranslationsComeFromTheGame)
{
    EXPECT_EQ(UI::GetAssetPath("frontend.rml"), game_ + "/remaster/ui/frontend.rml");

    SystemInterface_Tarq system(g_TarqDatabase);
    Rml::String out;
    EXPECT_EQ(system.TranslateString(out, "#HitAKey!"), 1);
    EXPECT_EQ(out, "Press any key!");
    EXPECT_EQ(system.TranslateString(out, "#NoSuchToken"), 1);
    EXPECT_EQ(out, "#NoSuchToken");

    /* The sample game's loading screen and its text. */
    FileInterface_Tarq files;
    Rml::String document;
    ASSERT_TRUE(files.LoadFile("loading.rml", document));
    EXPECT_NE(document.find("#Loading"), std::string::npos);
    EXPECT_EQ(system.TranslateString(out, "#Loading"), 1);
    EXPECT_EQ(out, "Loading...");

    /* Without a platform context there is no UI folder. */
    g_platform = NULL;
    EXPECT_EQ(UI::GetAssetPath("frontend.rml"), "");
}

/* What the screens set through the link: the camera-invert bytes of the option block,
 * the pause and the cut-scene skip. */
class UiScreenLink : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        APP_InstallLayerLinks();
    }
    void TearDown() override
    {
        UI_SetGameLink(nullptr);
        GameTest::TearDown();
    }
};

TEST_F(UiScreenLink, ScreensSetTheInvertBytesThePauseAndTheSkip)
{
    const UIGameLink &link = UI_GetGameLink();
    ASSERT_TRUE(link.cameraInvert && link.setCameraInvert && link.setGamePaused && link.requestCutsceneSkip);
    link.setCameraInvert(UI_CAMERA_AXIS_Y, 7);
    EXPECT_EQ(g_OptionBlock.invertY, 1) << "stored as a byte of 0 or 1";
    EXPECT_EQ(g_OptionBlock.invertX, 0);
    EXPECT_EQ(link.cameraInvert(UI_CAMERA_AXIS_Y), 1);
    link.setCameraInvert(UI_CAMERA_AXIS_X, 1);
    link.setCameraInvert(UI_CAMERA_AXIS_Y, 0);
    EXPECT_EQ(g_OptionBlock.invertX, 1);
    EXPECT_EQ(g_OptionBlock.invertY, 0);
    link.setCameraInvert(5, 1); /* no such axis: nothing else in the block changes */
    EXPECT_EQ(link.cameraInvert(5), 0);
    EXPECT_EQ(g_OptionBlock.invertY, 0);

    link.setGamePaused(1);
    EXPECT_EQ(GamePaused, 1);
    link.setGamePaused(0);
    EXPECT_EQ(GamePaused, 0);
    EXPECT_EQ(CutsceneSkipRequested, 0);
    link.requestCutsceneSkip();
    EXPECT_EQ(CutsceneSkipRequested, 1);
}
