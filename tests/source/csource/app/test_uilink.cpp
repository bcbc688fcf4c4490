/*
 * The game's link of the menu interface: UI files under the platform's "remaster/ui" and
 * "#" tokens translated from the sample game's database.
 */
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "source/csource/app/appwiring.h"
#include "source/csource/app/config.h"
#include "source/csource/app/gameinput.h"
#include "source/csource/app/input2.h"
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

/* The controls screen's list names every key the game answers to: each key a logical
 * key is bound to and each key a menu action reads, on the keyboard, and the pad's
 * buttons of the menus; Start, which pauses play, lists Escape beside its own key. A key
 * whose effect no player can see is not listed. */
TEST_F(UiScreenLink, TheControlsListNamesEveryKeyTheGameReads)
{
    CONFIG_SetDefaults(&g_GameConfig);
    const UIGameLink &link = UI_GetGameLink();
    ASSERT_TRUE(link.controlBindings);
    const std::vector<UIControlBinding> rows = link.controlBindings();
    auto listed = [&rows](const std::string &name, bool pad) {
        for (const UIControlBinding &row : rows) {
            std::string names = " " + (pad ? row.pad : row.key) + " ";
            for (char &c : names)
                c = c == '+' ? ' ' : c;
            if (names.find(" " + name + " ") != std::string::npos)
                return true;
        }
        return false;
    };
    int (*const menus[])(int) = {INPUT2_IsNavDownKey, INPUT2_IsNavUpKey,     INPUT2_IsNavLeftKey,
                                 INPUT2_IsNavRightKey, INPUT2_IsNavAcceptKey, INPUT2_IsNavStartKey,
                                 INPUT2_IsNavBackKey, INPUT2_IsNavDeleteKey, INPUT2_IsNavAltKey,
                                 INPUT2_IsNavTabPrevKey, INPUT2_IsNavTabNextKey, INPUT2_IsNavSelectKey};
    std::vector<int> bound;
    for (int k = 0; k < LKEY_COUNT; k++) {
        int key = 0, button = 0;
        GetLogicalKeyBinding(k, &key, &button);
        bound.push_back(key);
        bound.push_back(button);
    }
    int keys = 0;
    for (int id = 1; id < INPUT2_FIRST_PAD_BUTTON + INPUT2_PAD_BUTTONS; id++) {
        bool read = std::find(bound.begin(), bound.end(), id) != bound.end();
        for (auto menu : menus)
            read = read || menu(id);
        if (!read)
            continue;
        keys++;
        EXPECT_TRUE(listed(INPUT2_KeyShortName(id), id >= INPUT2_FIRST_PAD_BUTTON)) << INPUT2_KeyShortName(id);
    }
    EXPECT_GT(keys, 30);
    /* The keys the menus read without a key test of their own, and the window's. */
    for (const char *name : {"KEY_W", "KEY_A", "KEY_S", "KEY_D", "KEY_ALT", "KEY_ENTER"})
        EXPECT_TRUE(listed(name, false)) << name;
    /* Not the semicolon: the legacy overlay it toggles is drawn by nothing, so the list
     * would promise a change no player sees. */
    EXPECT_FALSE(listed("KEY_SEMICOLON", false));
    const auto start = std::find_if(rows.begin(), rows.end(), [](const UIControlBinding &r) {
        return r.action == "ControlsStart";
    });
    ASSERT_NE(start, rows.end());
    EXPECT_TRUE(start->menu);
    EXPECT_EQ(start->key, "KEY_ENTER KEY_ESCAPE");
    EXPECT_EQ(start->pad, "GP1_BTN_START");
}
