/*
 * The save file read from mutated copies of a good one: flipped and cut files (the hash
 * no longer matches), and content mutated under a recomputed hash (the reader parses
 * it). Loading and then saving must never crash nor read outside the file, and a file
 * the game cannot use must survive whole beside the fresh one the save writes.
 */
#include <string.h>

#include <algorithm>

#include <filesystem>
#include <string>
#include <vector>

#include "source/csource/app/config.h"
#include "source/csource/app/save.h"
#include "source/csource/app/savemanager.h"
#include "source/csource/app/tarqdb.h"
#include "tests/support/log_capture.h"
#include "tests/support/corrupt_cases.h"
#include "tests/source/csource/game_test_support.h"

namespace {

using Case = CorruptCase;

uint8_t g_saveProgress[SAVE_PROGRESS_SIZE];
int32_t g_saveWorld, g_saveSubLevel, g_saveIndex, g_saveLives, g_saveControl[32], g_saveCodes[SAVE_CODE_FLAGS];

class SaveCorrupt : public GameFileTest {
protected:
    void SetUp() override
    {
        GameFileTest::SetUp();
        CaptureLogs();
        VxLogLevelSet(0);
        folder_ = path("home/.local/share/TarqRemaster/SaveData/");
        ASSERT_EQ(SAVE_Init(), 0);
        SAVE_SetPaths((folder_ + "game.sav").c_str(), path("config.ini").c_str());
        CONFIG_SetDefaults(&g_GameConfig);
        SaveGameLink link = {g_saveProgress, &g_saveWorld, &g_saveSubLevel, &g_saveIndex, &g_saveLives, g_saveControl, g_saveCodes, nullptr, nullptr};
        SAVE_SetGameLink(&link);
    }
    void TearDown() override
    {
        SAVE_SetGameLink(nullptr);
        SAVE_Shutdown();
        GameFileTest::TearDown();
    }
    static std::string Hashed(const std::string &content)
    {
        std::vector<uint8_t> blob = MakeHashedBlob((const uint8_t *)content.data(), content.size());
        return std::string(blob.begin(), blob.end());
    }
    /* A save with some progress in every slot and options away from their defaults. */
    static std::string GoodContent()
    {
        uint8_t payload[SAVE_PAYLOAD_SIZE];
        SAVE_DefaultPayload(payload);
        for (int slot = 0; slot < SAVE_SLOTS; slot++) {
            uint8_t *p = payload + SAVE_SLOT_PROGRESS_OFFSET(slot);
            p[PROGRESS_WORLD] = (uint8_t)(10 + slot);
            p[PROGRESS_LIVES] = 3;
            p[PROGRESS_JIGSAW] = 0x5A;
            p[PROGRESS_LEVEL_WORDS + 1] = 0x80;
            memcpy(payload + SAVE_SLOT_OFFSET(slot), "A slot", 7);
        }
        payload[SAVE_OPTIONS_OFFSET + 0] = 1; /* current slot */
        payload[SAVE_OPTIONS_OFFSET + 4] = 7; /* music volume */
        return SAVE_VERSION + std::string((const char *)payload, sizeof payload);
    }
    /* Every regular file of the save folder with its bytes. */
    std::vector<std::pair<std::string, std::string>> Folder()
    {
        std::vector<std::pair<std::string, std::string>> out;
        for (auto &entry : std::filesystem::directory_iterator(folder_))
            if (entry.is_regular_file())
                out.push_back({entry.path().filename().string(),
                               readFile("home/.local/share/TarqRemaster/SaveData/" + entry.path().filename().string())});
        return out;
    }
    /* Puts bytes as the player's file, loads the options and a slot, saves; a file the
     * reader could not use must still be in the folder, byte for byte. */
    void LoadAndSave(const std::string &bytes)
    {
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        writeFile("home/.local/share/TarqRemaster/SaveData/game.sav", bytes);
        std::vector<uint8_t> content = CheckHashedBlob((const uint8_t *)bytes.data(), bytes.size());
        bool usable = content.size() == SAVE_CONTENT_SIZE && memcmp(content.data(), SAVE_VERSION, 4) == 0;

        g_OptionBlock = OptionBlockDefaults;
        int loaded = SAVE_LoadGlobalData();
        EXPECT_EQ(loaded == 0, !content.empty()) << "a file whose hash fails was read, or a good one refused";
        SAVE_LoadSlot();
        EXPECT_EQ(SAVE_SaveGlobalData(), 0);
        EXPECT_EQ(SAVE_SaveSlot(g_OptionBlock.currentSlot % SAVE_SLOTS), 0);
        std::string now = readFile("home/.local/share/TarqRemaster/SaveData/game.sav");
        EXPECT_EQ(now.size(), (size_t)SAVE_FILE_SIZE);
        if (!usable) {
            bool kept = false;
            for (auto &file : Folder())
                if (file.first != "game.sav" && file.second == bytes)
                    kept = true;
            EXPECT_TRUE(kept) << "the player's unusable file was lost";
        }
    }
    std::string folder_;
};

TEST_F(SaveCorrupt, FlippedAndCutFilesAreKeptAside)
{
    const std::string good = Hashed(GoodContent());
    ASSERT_EQ(good.size(), (size_t)SAVE_FILE_SIZE);
    std::vector<Case> cases;
    CorruptCasesInto(cases, good, 0x5A7E,
                     {.truncate_up_to = 12, .truncate_stride = 61, .flips = 100, .flip_bytes = 4, .fields = 0,
                      .slices = 0});
    cases.push_back({"one byte more", good + std::string(1, '\0')});
    cases.push_back({"twice", good + good});
    for (size_t i = 0; i < cases.size(); i++) {
        SCOPED_TRACE("case " + std::to_string(i) + ": " + cases[i].what);
        LoadAndSave(cases[i].bytes);
        if (HasFailure())
            return;
    }
}

/* Content mutated under a matching hash: the version, sizes and every option and slot
 * field take odd values; the reader parses them without leaving its buffers. */
TEST_F(SaveCorrupt, RehashedMutatedContentLoads)
{
    const std::string content = GoodContent();
    std::vector<Case> cases;
    /* The option block's bytes and words up to the first score list, and the version. */
    CorruptCasesInto(cases, content, 0x5A7F,
                     {.truncate_up_to = 0, .flips = 100, .flip_bytes = 4, .fields = 0, .slices = 0,
                      .le_fields_from = 4 + SAVE_OPTIONS_OFFSET, .le_fields_to = 4 + SAVE_OPTIONS_OFFSET + 32});
    CorruptCasesInto(cases, content, 0,
                     {.truncate_up_to = 0, .flips = 0, .fields = 0, .slices = 0, .le_fields_from = 0, .le_fields_to = 8});
    for (size_t cut : {0u, 3u, 4u, 5u, 100u, 901u, 903u})
        cases.push_back({"content of " + std::to_string(cut),
                         content.substr(0, cut) + std::string(cut > content.size() ? cut - content.size() : 0, 'x')});
    for (size_t i = 0; i < cases.size(); i++) {
        SCOPED_TRACE("case " + std::to_string(i) + ": " + cases[i].what);
        LoadAndSave(Hashed(cases[i].bytes));
        if (HasFailure())
            return;
    }
}

/* When every kept-aside name is taken by something that is not removed (folders) the
 * corrupt file cannot be moved: it must then stay in its place, byte for byte, through
 * every save of the run. */
TEST_F(SaveCorrupt, AFileThatCannotBeKeptAsideIsNeverOverwritten)
{
    std::string bad = Hashed(GoodContent());
    bad[300] ^= 0x01;
    writeFile("home/.local/share/TarqRemaster/SaveData/game.sav", bad);
    writeFile("home/.local/share/TarqRemaster/SaveData/game.sav.bad/inner", "taken");
    for (int n = 2; n <= SAVE_KEPT_ASIDE_MAX; n++)
        writeFile("home/.local/share/TarqRemaster/SaveData/game.sav.bad-" + std::to_string(n) + "/inner", "taken");
    EXPECT_EQ(SAVE_LoadGlobalData(), -1);
    EXPECT_NE(SAVE_SaveGlobalData(), 0);
    EXPECT_NE(SAVE_SaveSlot(0), 0);
    EXPECT_EQ(SAVE_LoadSlot(), -1);
    EXPECT_EQ(readFile("home/.local/share/TarqRemaster/SaveData/game.sav"), bad);
    EXPECT_FALSE(std::filesystem::exists(folder_ + "game.sav.bad-" + std::to_string(SAVE_KEPT_ASIDE_MAX + 1)));
    EXPECT_GE(CountLog("could not be kept aside"), 1);
}

/* Damaged saves kept aside are capped: the newest few stay, the oldest go first, and
 * copies past the cap left by earlier runs are removed too. */
TEST_F(SaveCorrupt, KeptAsideSavesAreCapped)
{
    std::string bad = Hashed(GoodContent());
    bad[300] ^= 0x01;
    writeFile("home/.local/share/TarqRemaster/SaveData/game.sav.bad-9", "from an older run");
    std::vector<std::string> kept;
    for (int run = 0; run < SAVE_KEPT_ASIDE_MAX + 3; run++) {
        std::string damaged = bad;
        damaged[400] = (char)run; /* each one its own */
        writeFile("home/.local/share/TarqRemaster/SaveData/game.sav", damaged);
        kept.push_back(damaged);
        EXPECT_EQ(SAVE_LoadGlobalData(), -1);
        EXPECT_FALSE(std::filesystem::exists(folder_ + "game.sav"));
    }
    std::vector<std::string> left;
    for (const auto &entry : std::filesystem::directory_iterator(folder_))
        left.push_back(readFile("home/.local/share/TarqRemaster/SaveData/" + entry.path().filename().string()));
    std::sort(left.begin(), left.end());
    std::vector<std::string> newest(kept.end() - SAVE_KEPT_ASIDE_MAX, kept.end());
    std::sort(newest.begin(), newest.end());
    EXPECT_EQ(left, newest);
}

} // namespace
