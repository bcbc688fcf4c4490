/*
 * The title screen on the game's own link and save layer: entering the save panel with a
 * good, a wrong-version and a corrupt save file. A file the game cannot use is kept
 * aside whole before anything takes its place; the panel then shows the defaults, or
 * writes three empty slots where the file could not be read at all.
 */
#include <SDL.h>
#include <stddef.h>
#include <string.h>

#include <RmlUi/Core.h>
#include <RmlUi/Core/ElementDocument.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "source/csource/app/appwiring.h"
#include "source/csource/app/gameproc.h"
#include "source/csource/app/gamestate.h"
#include "source/csource/app/platformlayer.h"
#include "source/csource/app/save.h"
#include "source/csource/app/savemanager.h"
#include "source/csource/app/tarqdb.h"
#include "source/csource/strat/strat.h"
#include "source/csource/strat/stratglobals.h"
#include "source/csource/world/levelstate.h"
#include "tests/source/csource/game_test_support.h"
#include "tests/support/log_capture.h"
#include "ui/screens/frontendcontroller.h"
#include "ui/screens/frontendlink.h"
#include "ui/tarqui.h"
#include "ui/tarquiroot.h"
#include "ui/uilink.h"

namespace {

class FrontendWiring : public GameFileTest {
protected:
    void SetUp() override
    {
        GameFileTest::SetUp();
        game_ = TestGameDir();
        if (!std::filesystem::exists(game_ + "/remaster/ui/frontend.rml"))
            GTEST_SKIP() << "the game folder is not built: " << game_;
        CaptureLogs();
        folder_ = path("home/.local/share/TarqRemaster/SaveData/");
        ASSERT_EQ(SAVE_Init(), 0);
        save_ = folder_ + "game.sav";
        remaster_ = game_ + "/remaster";
        SAVE_SetPaths(save_.c_str(), path("config.ini").c_str());
        platform_.paths[PLATFORM_PATH_SAVE] = save_.data();
        platform_.paths[PLATFORM_PATH_REMASTER] = remaster_.data();
        g_platform = &platform_;
        g_TarqDatabase = TARQDB_Open((game_ + "/tarq.db").c_str());
        APP_InstallLayerLinks();
    }
    void TearDown() override
    {
        ui_.reset();
        FRONTEND_SetGameLink(nullptr);
        UI_SetGameLink(nullptr);
        SAVE_SetGameLink(nullptr);
        SAVE_Shutdown();
        GameFileTest::TearDown();
    }
    /* The title screen, with its save panel entered. */
    FrontendUIController *EnterSaves()
    {
        ui_ = std::make_unique<TarqUI>(nullptr);
        ui_->GetRoot()->CreateScreens();
        ui_->SwitchScreen(UI_SCREEN_MAIN_MENU);
        FrontendUIController *fe = ui_->GetRoot()->GetFrontend();
        fe->SetMenuState(FRONTEND_MENU_SAVES);
        return fe;
    }
    static std::string Hashed(const std::string &content)
    {
        std::vector<uint8_t> blob = MakeHashedBlob((const uint8_t *)content.data(), content.size());
        return std::string(blob.begin(), blob.end());
    }
    std::string game_, folder_, save_, remaster_;
    PlatformContext platform_ = {};
    std::unique_ptr<TarqUI> ui_;
};

TEST_F(FrontendWiring, UnusableSaveFilesAreKeptAsideBeforeTheSlotsReplaceThem)
{
    uint8_t payload[SAVE_PAYLOAD_SIZE];
    SAVE_DefaultPayload(payload);
    const int32_t code = 34, index = 25, lives = 6; /* world 34 is level index 25 */
    memcpy(payload + SAVE_SLOT_PROGRESS_OFFSET(2) + PROGRESS_WORLD, &code, 4);
    memcpy(payload + SAVE_SLOT_PROGRESS_OFFSET(2) + PROGRESS_INDEX, &index, 4);
    memcpy(payload + SAVE_SLOT_PROGRESS_OFFSET(2) + PROGRESS_LIVES, &lives, 4);
    const std::string body((const char *)payload, sizeof payload);
    std::string corrupt = Hashed("0.11" + body);
    corrupt[300] ^= 0x20;
    struct Case {
        const char *name;
        std::string bytes;
        bool keptAside;
        int level2, lives2; /* what the third row shows */
        bool written;       /* the panel wrote a new file of empty slots */
    } cases[] = {
        {"good", Hashed("0.11" + body), false, 3, 6, false},
        {"wrong version", Hashed("0.10" + body), true, 0, 0, false},
        {"wrong size", Hashed("0.11" + body + "x"), true, 0, 0, false},
        /* Making the screens hides the level select, which writes the option block:
         * over an unusable file (kept aside first) that is the default payload, so the
         * panel then reads a file of unplayed slots rather than writing its own. */
        {"corrupt", corrupt, true, 0, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ui_.reset();
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        writeFile("home/.local/share/TarqRemaster/SaveData/game.sav", c.bytes);
        FrontendUIController *fe = EnterSaves();
        const FrontendUIModel::SaveSlotData &row = fe->GetModel()->GetSaveSlots()[2];
        EXPECT_EQ(row.level, c.level2);
        EXPECT_EQ(row.lives, c.lives2);
        if (c.keptAside) {
            /* The player's bytes stay whole under another name. */
            EXPECT_EQ(readFile("home/.local/share/TarqRemaster/SaveData/game.sav.bad"), c.bytes);
        } else {
            EXPECT_FALSE(std::filesystem::exists(folder_ + "game.sav.bad"));
            EXPECT_EQ(readFile("home/.local/share/TarqRemaster/SaveData/game.sav"), c.bytes);
        }
        if (c.written) {
            uint8_t stored[SAVE_PAYLOAD_SIZE];
            ASSERT_NE(SAVE_ReadFile(save_.c_str(), nullptr, stored), nullptr);
            for (int slot = 0; slot < SAVE_SLOTS; slot++) {
                EXPECT_STREQ((const char *)stored + SAVE_SLOT_OFFSET(slot), "Empty");
                int32_t stored_code;
                memcpy(&stored_code, stored + SAVE_SLOT_PROGRESS_OFFSET(slot) + PROGRESS_WORLD, 4);
                EXPECT_EQ(stored_code, 10);
            }
        }
    }
}

TEST_F(FrontendWiring, ANewGameFromTheSavePanelSetsUpTheIslandEntry)
{
    FrontendUIController *fe = EnterSaves();
    ASSERT_TRUE(std::filesystem::exists(save_)); /* made with three empty slots */
    lives = 1;
    g_resetProgress = 0;
    g_OptionBlock.musicVolume = 4;
    ui_->GetRoot()->GetContext()->Update();
    fe->SelectSave(1);
    EXPECT_EQ(g_OptionBlock.currentSlot, 1);
    fe->PlayGame(0);
    EXPECT_EQ(g_resetProgress, 1);
    EXPECT_EQ(lives, 3);
    EXPECT_EQ(g_progress.bytes[PROGRESS_ACHIEVEMENTS], 1);
    EXPECT_EQ(GetRequestedGameState(), GS_LOADING); /* the island loads first */
    EXPECT_EQ(GetFinalRequestedState(), GS_ISLAND);
    /* The options went to the file with the new current slot. */
    uint8_t stored[SAVE_PAYLOAD_SIZE];
    ASSERT_NE(SAVE_ReadFile(save_.c_str(), nullptr, stored), nullptr);
    EXPECT_EQ(stored[SAVE_OPTIONS_OFFSET], 1);
    EXPECT_EQ(stored[SAVE_OPTIONS_OFFSET + 4], 4);
}

/* The UI actions held down, in place of the input context the test has not made. */
bool g_actionDown[UI_ACTION_COUNT];

/* A save whose option block names a fourth slot (the hash is valid): the current slot is
 * refused with a line, so "New Game" shows the first slot highlighted and the keys move
 * and take it; continuing a played slot loads it and goes on to the island. */
TEST_F(FrontendWiring, ASaveWithAnImpossibleCurrentSlotLeavesThePanelUsable)
{
    uint8_t payload[SAVE_PAYLOAD_SIZE];
    SAVE_DefaultPayload(payload);
    payload[SAVE_OPTIONS_OFFSET + offsetof(OptionBlock, currentSlot)] = 3;
    const int32_t code = 21, index = 11, played = 4, percent = 12;
    memcpy(payload + SAVE_SLOT_PROGRESS_OFFSET(1) + PROGRESS_PERCENT, &percent, 4);
    memcpy(payload + SAVE_SLOT_PROGRESS_OFFSET(1) + PROGRESS_WORLD, &code, 4);
    memcpy(payload + SAVE_SLOT_PROGRESS_OFFSET(1) + PROGRESS_INDEX, &index, 4);
    memcpy(payload + SAVE_SLOT_PROGRESS_OFFSET(1) + PROGRESS_LIVES, &played, 4);
    writeFile("home/.local/share/TarqRemaster/SaveData/game.sav",
              Hashed("0.11" + std::string((const char *)payload, sizeof payload)));
    memset(g_actionDown, 0, sizeof g_actionDown);
    ASSERT_EQ(SAVE_LoadGlobalData(), 0); /* as start-up reads it */
    EXPECT_EQ(g_OptionBlock.currentSlot, 0);
    EXPECT_EQ(CountLog("current slot 4 is impossible", VX_LOG_WARNING, "SAVE"), 1);

    AppGameLinks links;
    APP_BuildGameLinks(&links);
    SAVE_SetGameLink(&links.save);
    UIGameLink link = UI_GetGameLink();
    link.uiActionDown = [](int action) { return action >= 0 && action < UI_ACTION_COUNT && g_actionDown[action] ? 1 : 0; };
    UI_SetGameLink(&link);
    ui_ = std::make_unique<TarqUI>(nullptr);
    TarqUIRoot *root = ui_->GetRoot();
    root->CreateScreens();
    ui_->SwitchScreen(UI_SCREEN_MAIN_MENU);
    for (int i = 0; i < UI_INPUT_SETTLE_FRAMES; i++)
        root->Render(0.f);
    FrontendUIController *fe = root->GetFrontend();
    auto press = [&](int action) {
        SDL_Event e = {};
        e.type = SDL_KEYDOWN;
        g_actionDown[action] = true;
        ui_->OnSDLEvent(e);
        g_actionDown[action] = false;
        e.type = SDL_KEYUP;
        ui_->OnSDLEvent(e);
        root->Render(0.f);
    };
    auto focused = [&] {
        Rml::Element *e = fe->GetDocument()->GetFocusLeafNode();
        return e ? e->GetId() : std::string();
    };
    ASSERT_EQ(fe->GetMenuState(), FRONTEND_MENU_MAIN);
    press(UI_ACTION_ACCEPT); /* New Game */
    ASSERT_EQ(fe->GetMenuState(), FRONTEND_MENU_SAVES);
    EXPECT_EQ(focused(), "save-0");
    press(UI_ACTION_DOWN);
    EXPECT_EQ(focused(), "save-1");
    EXPECT_EQ(g_OptionBlock.currentSlot, 1);
    press(UI_ACTION_ACCEPT); /* slot 1 holds a game: continued */
    EXPECT_EQ(CurrentWorld, 21);
    EXPECT_EQ(CurrentLevelIndex, 11);
    EXPECT_EQ(lives, 4);
    EXPECT_EQ(g_resetProgress, 0);
    EXPECT_EQ(GetFinalRequestedState(), GS_ISLAND);
}

} // namespace
