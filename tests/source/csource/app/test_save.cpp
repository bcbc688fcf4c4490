#include <stddef.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "source/csource/app/config.h"
#include "source/csource/app/gameproc.h"
#include "source/csource/app/save.h"
#include "source/csource/app/savemanager.h"
#include "source/csource/app/tarqdb.h"
#include "tests/support/log_capture.h"
#include "tests/source/csource/game_test_support.h"
#include "tools/mkdb/dbbuild.h"

namespace {

static_assert(offsetof(OptionBlock, refreshRate) == 7, "option block layout");
static_assert(offsetof(OptionBlock, msaaSamples) == 9, "option block layout");
static_assert(offsetof(OptionBlock, invertY) == 20, "option block layout");
static_assert(offsetof(OptionBlock, noHit) == 21, "option block layout");
static_assert(offsetof(OptionBlock, noKill) == 30, "option block layout");
static_assert(offsetof(OptionBlock, noCollect) == 50, "option block layout");
static_assert(offsetof(OptionBlock, desertChallenge) == 70, "option block layout");

TEST(SaveHash, Fnv1Of64Bits)
{
    EXPECT_EQ(HashFnv1_64("", 0), 0xcbf29ce484222325ull);
    EXPECT_EQ(HashFnv1_64("a", 1), 0xaf63bd4c8601b7beull);
    EXPECT_EQ(HashFnv1_64("foobar", 6), 0x340d8765a4dda9c2ull);
    EXPECT_EQ(HashFnv1_64(nullptr, 5), 0u);

    const uint8_t payload[] = {1, 2, 3};
    std::vector<uint8_t> blob = MakeHashedBlob(payload, 3);
    ASSERT_EQ(blob.size(), 11u);
    uint64_t hash = HashFnv1_64(payload, 3);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(blob[(size_t)i], (uint8_t)(hash >> (8 * i)));
    EXPECT_EQ(CheckHashedBlob(blob.data(), blob.size()), std::vector<uint8_t>(payload, payload + 3));
    blob[9] ^= 1;
    EXPECT_TRUE(CheckHashedBlob(blob.data(), blob.size()).empty());
    EXPECT_TRUE(CheckHashedBlob(blob.data(), 7).empty());
    /* An empty payload under a valid hash reads as nothing. */
    std::vector<uint8_t> empty = MakeHashedBlob(payload, 0);
    EXPECT_EQ(empty.size(), 8u);
    EXPECT_TRUE(CheckHashedBlob(empty.data(), empty.size()).empty());
}

/* The progress of the game, as the save layer reaches it. */
struct Game {
    uint8_t progress[SAVE_PROGRESS_SIZE] = {};
    int32_t world = 0, subLevel = 0, progressIndex = 0, lives = 0;
    int32_t control[32] = {};
    int32_t codes[SAVE_CODE_FLAGS] = {};
    int newGames = 0;
} g_game;

/* The game's new-game reset, as far as the save layer sees it. */
void newGame()
{
    g_game.world = 10;
    g_game.subLevel = 0;
    g_game.progressIndex = 0;
    g_game.lives = 3;
    memset(g_game.control, 0, sizeof g_game.control);
    memset(g_game.progress + PROGRESS_LEVEL_WORDS, 0, 2 * SAVE_LEVEL_WORDS);
    g_game.newGames++;
}

const char *levelLabel(int level)
{
    static char label[16];
    snprintf(label, sizeof label, "%d:L%d", level / 10, level % 10);
    return label;
}

class SaveFile : public GameFileTest {
protected:
    void SetUp() override
    {
        GameFileTest::SetUp();
        CaptureLogs();
        folder_ = path("home/.local/share/TarqRemaster/SaveData/");
        ASSERT_EQ(SAVE_Init(), 0);
        ASSERT_TRUE(SaveManager::IsInitialized());
        EXPECT_EQ(SaveManager::BlobPath("game.sav"), folder_ + "game.sav");
        SAVE_SetPaths((folder_ + "game.sav").c_str(), path("config.ini").c_str());
        CONFIG_SetDefaults(&g_GameConfig);
        g_game = Game();
        g_game.progress[PROGRESS_ACHIEVEMENTS] = 1;
        SaveGameLink link = {g_game.progress, &g_game.world,   &g_game.subLevel, &g_game.progressIndex,
                             &g_game.lives,   g_game.control,  g_game.codes,     levelLabel,
                             newGame};
        SAVE_SetGameLink(&link);
    }
    void TearDown() override
    {
        SAVE_Shutdown();
        GameFileTest::TearDown();
    }
    std::string saveBytes() { return readFile("home/.local/share/TarqRemaster/SaveData/game.sav"); }
    void putSave(const std::string &bytes) { writeFile("home/.local/share/TarqRemaster/SaveData/game.sav", bytes); }
    static std::string hashed(const std::string &content)
    {
        std::vector<uint8_t> blob = MakeHashedBlob((const uint8_t *)content.data(), content.size());
        return std::string(blob.begin(), blob.end());
    }
    std::string folder_;
};

TEST_F(SaveFile, FirstStartWritesTheDefaults)
{
    EXPECT_EQ(SAVE_LoadGlobalData(), -1);
    EXPECT_FALSE(std::filesystem::exists(folder_ + "game.sav"));
    /* A first start is not a fault: one line says what stands in, and the save that
     * writes the file adds none. */
    EXPECT_EQ(CountLog("Error loading save file.", VX_LOG_ERROR, "SAVE"), 0);
    EXPECT_EQ(CountLog("No save file yet: the defaults stand in until the first save writes game.sav.", VX_LOG_INFO,
                       "SAVE"),
              1);
    EXPECT_EQ(memcmp(&g_OptionBlock, &OptionBlockDefaults, sizeof g_OptionBlock), 0);

    EXPECT_EQ(SAVE_SaveGlobalData(), 0);
    EXPECT_EQ(CountLog("Save file not found.", VX_LOG_ERROR, "SAVE"), 0);
    EXPECT_EQ(CountLog("No save file yet"), 1);
    std::string file = saveBytes();
    ASSERT_EQ(file.size(), (size_t)SAVE_FILE_SIZE);
    EXPECT_EQ(file.substr(8, 4), "0.11");
    EXPECT_EQ(CheckHashedBlob((const uint8_t *)file.data(), file.size()).size(), (size_t)SAVE_CONTENT_SIZE);
    uint8_t payload[SAVE_PAYLOAD_SIZE];
    SAVE_DefaultPayload(payload);
    EXPECT_EQ(memcmp(file.data() + 12, payload, SAVE_PAYLOAD_SIZE), 0);
    for (int slot = 0; slot < 3; slot++)
        EXPECT_EQ(file[(size_t)(16 + 270 * slot + 68 + 24)], 1) << slot;
    EXPECT_EQ((uint8_t)file[834 + 2], 11);
    EXPECT_EQ((uint8_t)file[834 + 7], 60);
    EXPECT_EQ((uint8_t)file[834 + 30], 100);
    /* config.ini goes with the global data. */
    EXPECT_EQ(readFile("config.ini").substr(0, 9), "[Display]");
    EXPECT_FALSE(std::filesystem::exists(folder_ + "game.sav.tmp"));
}

/* While writes are held (start-up), the save file and config.ini are not touched; a
 * read of the save file gives what the held write will put there; the release writes
 * each file once with the last of what was asked, and nothing when nothing was asked. */
TEST_F(SaveFile, HeldWritesAreMadeOnceAtTheirRelease)
{
    SAVE_HoldWrites();
    EXPECT_EQ(SAVE_ReleaseWrites(), 0);
    EXPECT_FALSE(std::filesystem::exists(folder_ + "game.sav"));
    EXPECT_FALSE(std::filesystem::exists(path("config.ini")));

    EXPECT_EQ(SAVE_SaveGlobalData(), 0); /* the first file, written at once */
    const std::string before = saveBytes(), config = readFile("config.ini");
    SAVE_HoldWrites();
    EXPECT_TRUE(SAVE_WritesHeld());
    EXPECT_EQ(SAVE_LoadGlobalData(), 0);
    g_OptionBlock.musicVolume = 4;
    EXPECT_EQ(SAVE_SaveGlobalData(), 0);
    g_OptionBlock.musicVolume = 5;
    g_GameConfig.windowedX = 1111;
    EXPECT_EQ(SAVE_SaveGlobalData(), 0);
    EXPECT_EQ(SAVE_WriteConfig(path("config.ini").c_str()), 0);
    EXPECT_EQ(saveBytes(), before);
    EXPECT_EQ(readFile("config.ini"), config);
    uint8_t payload[SAVE_PAYLOAD_SIZE];
    ASSERT_NE(SAVE_ReadFile((folder_ + "game.sav").c_str(), nullptr, payload), nullptr);
    EXPECT_EQ(payload[SAVE_OPTIONS_OFFSET + offsetof(OptionBlock, musicVolume)], 5) << "what the file will hold";

    EXPECT_EQ(SAVE_ReleaseWrites(), 0);
    EXPECT_FALSE(SAVE_WritesHeld());
    const std::string after = saveBytes();
    EXPECT_EQ((uint8_t)after[12 + SAVE_OPTIONS_OFFSET + offsetof(OptionBlock, musicVolume)], 5);
    EXPECT_NE(readFile("config.ini").find("WindowedX=1111"), std::string::npos) << readFile("config.ini");
    EXPECT_EQ(SAVE_ReleaseWrites(), 0);
    EXPECT_EQ(saveBytes(), after) << "a second release writes nothing";
}

/* config.ini that cannot be written is reported to the caller and logged; the save file
 * is written all the same. A held write that fails is reported at its release. */
TEST_F(SaveFile, AFailedConfigWriteIsReported)
{
    const std::string config = path("no/such/folder/config.ini");
    SAVE_SetPaths((folder_ + "game.sav").c_str(), config.c_str());
    g_OptionBlock.musicVolume = 6;
    EXPECT_EQ(SAVE_SaveGlobalData(), -1);
    EXPECT_EQ(CountLog("Settings could not be saved: " + config + " was not written.", VX_LOG_ERROR, "SAVE"), 1);
    EXPECT_EQ(CountLog("Error writing " + config + ".tmp: No such file or directory", VX_LOG_ERROR, "CONFIG"), 1)
        << "the file that failed, with its cause";
    EXPECT_EQ((uint8_t)saveBytes()[12 + SAVE_OPTIONS_OFFSET + offsetof(OptionBlock, musicVolume)], 6);

    SAVE_HoldWrites();
    EXPECT_EQ(SAVE_SaveGlobalData(), 0); /* only noted */
    EXPECT_EQ(SAVE_ReleaseWrites(), -1);

    SAVE_SetPaths((folder_ + "game.sav").c_str(), path("config.ini").c_str());
    EXPECT_EQ(SAVE_SaveGlobalData(), 0);
}

/* The global save's two files refused apart and together (a folder stands where each one's
 * temporary file is written): each file is said as what it holds, config.ini as settings
 * and the save file as the global data, and the other is written all the same. To the
 * option panels both are settings; to the save after a level, which stands for the
 * progress, only the save file counts: a refused config.ini loses no progress. */
TEST_F(SaveFile, EachFileOfTheGlobalSaveIsSaidAsWhatItHolds)
{
    const std::string config = path("config.ini"), save = folder_ + "game.sav";
    const struct {
        const char *what;
        bool configRefused, saveRefused;
        int failed;
    } cases[] = {
        {"only config.ini refused", true, false, SAVE_GLOBAL_CONFIG_FAILED},
        {"only the save file refused", false, true, SAVE_GLOBAL_FILE_FAILED},
        {"both refused", true, true, SAVE_GLOBAL_CONFIG_FAILED | SAVE_GLOBAL_FILE_FAILED},
        {"neither refused", false, false, 0},
    };
    const size_t volume = 12 + SAVE_OPTIONS_OFFSET + offsetof(OptionBlock, musicVolume);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(SAVE_SaveGlobalData(), 0);
        if (c.configRefused)
            std::filesystem::create_directories(config + ".tmp/inner");
        if (c.saveRefused)
            std::filesystem::create_directories(save + ".tmp/inner");
        const std::string saveBefore = saveBytes(), configBefore = readFile("config.ini");
        g_OptionBlock.musicVolume = (uint8_t)(g_OptionBlock.musicVolume % 16 + 1);
        g_GameConfig.windowedX++;
        CapturedLog().clear();
        EXPECT_EQ(SAVE_SaveGlobalDataParts(), c.failed);
        EXPECT_EQ(CountLog("Settings could not be saved: " + config + " was not written.", VX_LOG_ERROR, "SAVE"),
                  c.configRefused ? 1 : 0);
        EXPECT_EQ(CountLog("Error saving global data.", VX_LOG_ERROR, "SAVE"), c.saveRefused ? 1 : 0);
        EXPECT_EQ(CountLog("progress"), 0);
        if (c.saveRefused) {
            EXPECT_EQ(saveBytes(), saveBefore);
        } else {
            EXPECT_EQ((uint8_t)saveBytes()[volume], g_OptionBlock.musicVolume) << "the save file is written";
        }
        if (c.configRefused) {
            EXPECT_EQ(readFile("config.ini"), configBefore);
        } else {
            EXPECT_NE(readFile("config.ini").find("WindowedX=" + std::to_string(g_GameConfig.windowedX)),
                      std::string::npos)
                << "config.ini is written";
        }
        /* The game's callers: an option panel's save, then the save after a level with no
         * slot save due. */
        EXPECT_EQ(SaveGlobalData(), c.failed ? -1 : 0);
        g_slotSaveDue = 0;
        EXPECT_EQ(SaveProgress(), c.saveRefused ? -1 : 0);
        EXPECT_FALSE(ProgressNotSaved());
        std::filesystem::remove_all(config + ".tmp");
        std::filesystem::remove_all(save + ".tmp");
    }
}

TEST_F(SaveFile, OptionsRoundTrip)
{
    g_OptionBlock.musicVolume = 3;
    g_OptionBlock.refreshRate = 144;
    g_OptionBlock.noKill[4] = 17;
    g_OptionBlock.desertChallenge[5] = 1;
    ASSERT_EQ(SAVE_SaveGlobalData(), 0);
    std::string first = saveBytes();
    g_OptionBlock = OptionBlockDefaults;
    ASSERT_EQ(SAVE_LoadGlobalData(), 0);
    EXPECT_EQ(g_OptionBlock.musicVolume, 3);
    EXPECT_EQ((int)g_OptionBlock.refreshRate, 144); /* packed: compared by value */
    EXPECT_EQ((uint32_t)g_OptionBlock.noKill[4], 17u);
    EXPECT_EQ(g_OptionBlock.desertChallenge[5], 1);
    /* Loading writes the same file back. */
    EXPECT_EQ(saveBytes(), first);
}

/* A file whose hash is valid may still hold option values the game cannot use (a current
 * slot past the last locks the save panel): each is replaced by its default with a line,
 * the rest is used as stored, and the file written back holds what the game uses. */
TEST_F(SaveFile, ImpossibleOptionValuesGiveTheirDefaults)
{
    auto load = [&](const OptionBlock &block) {
        uint8_t payload[SAVE_PAYLOAD_SIZE];
        SAVE_DefaultPayload(payload);
        memcpy(payload + SAVE_OPTIONS_OFFSET, &block, sizeof block);
        putSave(hashed("0.11" + std::string((const char *)payload, sizeof payload)));
        CapturedLog().clear();
        g_OptionBlock = OptionBlockDefaults;
        EXPECT_EQ(SAVE_LoadGlobalData(), 0);
    };
    /* Every field at the top of its range is used as it stands. */
    OptionBlock top = OptionBlockDefaults;
    top.currentSlot = 2;
    top.canSkipPublisher = top.vsync = top.meshQuality = top.debugUnlocked = top.invertX = top.invertY = 1;
    top.effectsVolume = top.musicVolume = top.ambienceVolume = 16;
    top.msaaSamples = 16;
    top.aoLevel = top.renderMode = top.textureMode = top.displayMode = 2;
    top.modelMode = top.lightingMode = 1;
    top.refreshRate = 240;
    top.noHit[8] = top.desertChallenge[5] = 1;
    top.noKill[0] = 44;
    load(top);
    EXPECT_EQ(memcmp(&g_OptionBlock, &top, sizeof top), 0);
    EXPECT_EQ(CountLog("impossible"), 0);

    OptionBlock odd = top;
    odd.currentSlot = 3;
    odd.musicVolume = 17;
    odd.msaaSamples = 3;
    odd.displayMode = 9;
    odd.vsync = 255;
    odd.noHit[4] = 7;
    odd.desertChallenge[2] = 2;
    load(odd);
    OptionBlock used = top;
    used.msaaSamples = OptionBlockDefaults.msaaSamples;
    used.currentSlot = 0;
    used.musicVolume = 11;
    used.displayMode = 0;
    used.vsync = 1;
    EXPECT_EQ(memcmp(&g_OptionBlock, &used, sizeof used), 0);
    EXPECT_EQ(CountLog("The save file's current slot 4 is impossible: 1 is used.", VX_LOG_WARNING, "SAVE"), 1);
    EXPECT_EQ(CountLog("music volume 17 is impossible: 11 is used.", VX_LOG_WARNING, "SAVE"), 1);
    EXPECT_EQ(CountLog("MSAA sample count 3 is impossible: 2 is used.", VX_LOG_WARNING, "SAVE"), 1);
    EXPECT_EQ(CountLog("is impossible", VX_LOG_WARNING, "SAVE"), 7);
    const std::string file = saveBytes();
    EXPECT_EQ(memcmp(file.data() + 12 + SAVE_OPTIONS_OFFSET, &used, sizeof used), 0) << "written back as used";
    CapturedLog().clear();
    g_OptionBlock = OptionBlockDefaults;
    EXPECT_EQ(SAVE_LoadGlobalData(), 0);
    EXPECT_EQ(CountLog("impossible"), 0) << "the file now holds what is used";
}

TEST_F(SaveFile, UnreadableFilesAreKeptAside)
{
    uint8_t payload[SAVE_PAYLOAD_SIZE];
    SAVE_DefaultPayload(payload);
    payload[SAVE_OPTIONS_OFFSET + 4] = 5; /* music volume */
    const std::string good = hashed("0.11" + std::string((const char *)payload, sizeof payload));
    std::string flipped = good;
    flipped[500] ^= 0x10;
    struct {
        const char *name;
        std::string bytes;
        const char *log;
        bool readable; /* the reader returns the defaults instead of failing */
    } rows[] = {
        {"corrupt checksum", flipped, "SaveManager::ReadBlob: File data is corrupted.", false},
        {"wrong version", hashed("0.10" + std::string((const char *)payload, sizeof payload)),
         "Error loading save file, invalid save version.", true},
        {"content of 901 bytes", hashed("0.11" + std::string((const char *)payload, sizeof payload - 1)),
         "Error loading save file, invalid save version.", true},
        {"short file", good.substr(0, 5), "SaveManager::ReadBlob: File data is corrupted.", false},
        {"empty file", "", "SaveManager::ReadBlob: Blob read failed.", false},
    };
    for (auto &row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        CapturedLog().clear();
        putSave(row.bytes);
        uint8_t out[SAVE_PAYLOAD_SIZE];
        memset(out, 0xAB, sizeof out);
        uint8_t *got = SAVE_ReadFile((folder_ + "game.sav").c_str(), nullptr, out);
        EXPECT_EQ(got != nullptr, row.readable);
        if (got) {
            uint8_t defaults[SAVE_PAYLOAD_SIZE];
            SAVE_DefaultPayload(defaults);
            EXPECT_EQ(memcmp(out, defaults, sizeof out), 0);
        }
        EXPECT_EQ(CountLog(row.log), 1);
        /* The player's bytes are kept whole under a new name, and logged. */
        EXPECT_FALSE(std::filesystem::exists(folder_ + "game.sav"));
        EXPECT_EQ(readFile("home/.local/share/TarqRemaster/SaveData/game.sav.bad"), row.bytes);
        EXPECT_EQ(CountLog("The unreadable save file was kept as game.sav.bad.", VX_LOG_ERROR, "SAVE"), 1);
        /* The next save starts a fresh file beside it. */
        EXPECT_EQ(SAVE_SaveGlobalData(), 0);
        EXPECT_EQ(saveBytes().size(), (size_t)SAVE_FILE_SIZE);
        EXPECT_EQ(readFile("home/.local/share/TarqRemaster/SaveData/game.sav.bad"), row.bytes);
    }

    /* A folder in the file's place is not read, and kept aside too. */
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_ + "game.sav/inner");
    uint8_t out[SAVE_PAYLOAD_SIZE];
    EXPECT_EQ(SAVE_ReadFile((folder_ + "game.sav").c_str(), nullptr, out), nullptr);
    EXPECT_TRUE(std::filesystem::is_directory(folder_ + "game.sav.bad/inner"));

    /* A second bad file does not replace the first one kept. */
    putSave(flipped);
    EXPECT_EQ(SAVE_LoadGlobalData(), -1);
    EXPECT_EQ(readFile("home/.local/share/TarqRemaster/SaveData/game.sav.bad-2"), flipped);
    EXPECT_EQ(memcmp(&g_OptionBlock, &OptionBlockDefaults, sizeof g_OptionBlock), 0);
}

TEST_F(SaveFile, BlobNames)
{
    struct {
        const char *path;
        const char *name; /* null: invalid */
    } rows[] = {
        {"/home/me/.local/share/TarqRemaster/SaveData/game.sav", "game.sav"},
        {"game.sav", "game.sav"},
        {"C:\\Users\\me\\Saved Games\\TarqRemaster\\g00ABCDEF01234567_game.sav", "g00ABCDEF01234567_game.sav"},
        {"saves/gamesav", nullptr},
        {"saves.d/", nullptr},
    };
    for (auto &row : rows) {
        char name[64];
        EXPECT_EQ(SAVE_BlobName(row.path, name, sizeof name), row.name != nullptr) << row.path;
        if (row.name) {
            EXPECT_STREQ(name, row.name);
        }
    }
    EXPECT_EQ(CountLog("Invalid file path.", VX_LOG_ERROR, "SAVE"), 2);
    uint8_t payload[SAVE_PAYLOAD_SIZE] = {};
    EXPECT_EQ(SAVE_WriteFile("saves/gamesav", nullptr, payload), -1);
    EXPECT_EQ(SAVE_ReadFile("saves/gamesav", nullptr, payload), nullptr);
    EXPECT_EQ(SAVE_ReadFile(nullptr, nullptr, payload), nullptr);
}

TEST_F(SaveFile, ManagerMessagesAndWrites)
{
    SaveManager::Shutdown();
    EXPECT_FALSE(SaveManager::WriteBlob("x.bin", (const uint8_t *)"ab", 2));
    EXPECT_TRUE(SaveManager::ReadBlob("x.bin").empty());
    EXPECT_FALSE(SaveManager::DeleteBlob("x.bin"));
    EXPECT_EQ(CountLog("SaveManager::WriteBlob: SaveManager uninitialized."), 1);
    EXPECT_EQ(CountLog("SaveManager::ReadBlob: SaveManager uninitialized."), 1);
    EXPECT_EQ(CountLog("SaveManager::DeleteBlob: SaveManager uninitialized."), 1);
    ASSERT_TRUE(SaveManager::Initialize(path("blobs").c_str()));
    ASSERT_TRUE(SaveManager::Initialize()); /* a second call does nothing */
    EXPECT_EQ(SaveManager::BlobPath("x.bin"), path("blobs/x.bin"));
    std::filesystem::create_directories(path("blobs"));
    writeFile("blobs/x.bin.tmp", "stale");
    ASSERT_TRUE(SaveManager::WriteBlob("x.bin", (const uint8_t *)"ab", 2));
    EXPECT_EQ(readFile("blobs/x.bin").size(), 10u);
    EXPECT_FALSE(std::filesystem::exists(path("blobs/x.bin.tmp")));
    BlobStatus status;
    EXPECT_EQ(SaveManager::ReadBlob("x.bin", &status), (std::vector<uint8_t>{'a', 'b'}));
    EXPECT_EQ(status, BlobStatus::Ok);
    SaveManager::ReadBlob("y.bin", &status);
    EXPECT_EQ(status, BlobStatus::Missing);
    EXPECT_EQ(CountLog("SaveManager::ReadBlob: Failed to open file."), 0) << "a blob not written yet is no fault";
    EXPECT_FALSE(SaveManager::WriteBlob("x.bin", nullptr, 0));
    EXPECT_TRUE(SaveManager::DeleteBlob("x.bin"));
    EXPECT_FALSE(SaveManager::DeleteBlob("x.bin"));
    EXPECT_EQ(CountLog("SaveManager::DeleteBlob: Failed to remove file."), 1);
    /* A folder that does not exist cannot be written into. */
    SaveManager::Shutdown();
    ASSERT_TRUE(SaveManager::Initialize(path("nowhere").c_str()));
    EXPECT_FALSE(SaveManager::WriteBlob("x.bin", (const uint8_t *)"ab", 2));
    EXPECT_EQ(CountLog("SaveManager::WriteBlob: Failed to open file."), 1);
    EXPECT_EQ(CountLog("(" + path("nowhere") + "/x.bin.tmp: No such file or directory)"), 1)
        << "the file that failed, and why";
}

int32_t get32(const uint8_t *p)
{
    int32_t v;
    memcpy(&v, p, sizeof v);
    return v;
}

void setLevelWord(int i, uint16_t w)
{
    g_game.progress[PROGRESS_LEVEL_WORDS + 2 * i] = (uint8_t)w;
    g_game.progress[PROGRESS_LEVEL_WORDS + 2 * i + 1] = (uint8_t)(w >> 8);
}

TEST_F(SaveFile, ProgressPercentAndReachedLevel)
{
    EXPECT_EQ(SAVE_GetProgressPercent(), 0);
    setLevelWord(2, 0x8006); /* 1 + 6 x 55/144 */
    EXPECT_EQ(SAVE_GetProgressPercent(), 3);
    setLevelWord(2, 0);
    setLevelWord(8, 0x8006); /* the secret position: only the creatures */
    EXPECT_EQ(SAVE_GetProgressPercent(), 2);
    g_game.control[0] = g_game.control[5] = 1;
    EXPECT_EQ(SAVE_GetProgressPercent(), 4);
    setLevelWord(8, 0x0007); /* more than 6 creatures counts nothing */
    EXPECT_EQ(SAVE_GetProgressPercent(), 2);

    uint8_t p[SAVE_PROGRESS_SIZE] = {};
    auto word = [&](int i, uint16_t w) {
        p[PROGRESS_LEVEL_WORDS + 2 * i] = (uint8_t)w;
        p[PROGRESS_LEVEL_WORDS + 2 * i + 1] = (uint8_t)(w >> 8);
    };
    EXPECT_EQ(SAVE_ReachedLevel(p), 10);
    word(0, 0x8000);
    EXPECT_EQ(SAVE_ReachedLevel(p), 11);
    word(3, 0x8000); /* index 4 is the secret level 18 */
    EXPECT_EQ(SAVE_ReachedLevel(p), 18);
    word(38, 0x8000);
    EXPECT_EQ(SAVE_ReachedLevel(p), 49);
    word(39, 0x8000); /* not counted while world 5 is closed */
    EXPECT_EQ(SAVE_ReachedLevel(p), 49);
    word(40, 0x4000);
    EXPECT_EQ(SAVE_ReachedLevel(p), 50);
    word(43, 0x8000);
    EXPECT_EQ(SAVE_ReachedLevel(p), 54);
    word(44, 0x8000); /* the scan ends at 43 */
    EXPECT_EQ(SAVE_ReachedLevel(p), 54);
}

TEST_F(SaveFile, SlotsAndTheirDescriptions)
{
    std::string error;
    ASSERT_TRUE(DBBUILD_FromFiles(path("tarq.db"),
                                  {TestSourceDir() + "/data/db/schema.sql",
                                   TestSourceDir() + "/data/db/data_10_texts.sql"},
                                  &error))
        << error;
    setenv("LANG", "en_GB.UTF-8", 1);
    g_TarqDatabase = TARQDB_Open(path("tarq.db").c_str());
    ASSERT_NE(g_TarqDatabase, nullptr);
    g_LanguageIndex = 0;
    ASSERT_EQ(SAVE_SaveGlobalData(), 0);

    g_game.world = 12;
    g_game.subLevel = 1;
    g_game.progressIndex = 2;
    g_game.lives = 2;
    g_game.control[3] = 1;  /* one jigsaw piece */
    g_game.control[9] = 1;  /* an open secret level */
    g_game.codes[4] = 1; /* the fifth flag: secret 3 */
    g_game.progress[PROGRESS_SECRETS_UNLOCKED] = 0x08; /* unlocked by its code */
    setLevelWord(0, 0x8003);
    setLevelWord(1, 0x8000);
    ASSERT_EQ(SAVE_SaveSlot(1), 0);
    std::string file = saveBytes();
    ASSERT_EQ(file.size(), (size_t)SAVE_FILE_SIZE);
    const char *description = file.data() + 16 + 270;
    EXPECT_STREQ(description, "1:L2  1 life  1 piece  4%");
    const uint8_t *slot = (const uint8_t *)file.data() + 16 + 270 + 68;
    EXPECT_EQ(slot[0], 12);
    EXPECT_EQ(slot[PROGRESS_JIGSAW], 0x10); /* flag 3 in bit 4 */
    EXPECT_EQ(slot[PROGRESS_PERCENT], 4);
    EXPECT_EQ(slot[PROGRESS_OPEN_FLAGS + 1], 1);
    EXPECT_EQ(slot[PROGRESS_CODE_FLAGS], 0x08);
    /* The other slots keep their defaults. */
    EXPECT_EQ(file[16], 0);
    EXPECT_EQ(file[16 + 68 + 24], 1);

    g_game.lives = 4;
    g_game.control[4] = 1;
    ASSERT_EQ(SAVE_SaveSlot(2), 0);
    EXPECT_STREQ(saveBytes().data() + 16 + 540, "1:L2  3 lives  2 pieces  5%");
    EXPECT_EQ(SAVE_SaveSlot(3), -1);

    /* Loading puts slot 1 back into the game. */
    Game saved = g_game;
    g_game = Game();
    g_OptionBlock.currentSlot = 1;
    ASSERT_EQ(SAVE_LoadSlot(), 0);
    EXPECT_EQ(g_game.world, 12);
    EXPECT_EQ(g_game.subLevel, 1);
    EXPECT_EQ(g_game.progressIndex, 2);
    EXPECT_EQ(g_game.lives, 2);
    EXPECT_EQ(g_game.control[3], 1);
    EXPECT_EQ(g_game.control[4], 0);
    EXPECT_EQ(g_game.control[9], 1);
    EXPECT_EQ(g_game.codes[4], 1);
    EXPECT_EQ(memcmp(g_game.progress, file.data() + 16 + 270 + 68, SAVE_PROGRESS_SIZE), 0);
    (void)saved;
}

/* A slot save that the disk refuses (a folder stands where the save's temporary file is
 * written) names the slot and the save file, not the global data; the file stays as it
 * was and the progress in memory as it is. The game's save after a level keeps that
 * save due and says so until a later save writes it: the next save tries again. */
TEST_F(SaveFile, AFailedSlotSaveNamesTheSaveAndTheNextSaveTriesAgain)
{
    ASSERT_EQ(SAVE_SaveGlobalData(), 0);
    const std::string before = saveBytes();
    std::filesystem::create_directories(folder_ + "game.sav.tmp/inner");
    g_game.world = 12;
    g_game.progressIndex = 2;
    g_game.lives = 4;
    setLevelWord(1, 0x8003);
    CapturedLog().clear();
    EXPECT_EQ(SAVE_SaveSlot(1), -1);
    EXPECT_EQ(CountLog("Error saving slot 2: " + folder_ + "game.sav was not written: " + folder_ +
                           "game.sav.tmp: Is a directory.",
                       VX_LOG_ERROR, "SAVE"),
              1);
    EXPECT_EQ(CountLog("Error saving global data."), 0);
    EXPECT_EQ(saveBytes(), before);
    EXPECT_EQ(g_game.world, 12);
    EXPECT_EQ(get32(g_game.progress + PROGRESS_INDEX), 2);

    /* The save after a level: refused twice, then written once the disk takes it. */
    g_OptionBlock.currentSlot = 1;
    g_slotSaveDue = 1;
    for (int attempt = 0; attempt < 2; attempt++) {
        SaveProgress();
        EXPECT_TRUE(ProgressNotSaved()) << attempt;
        EXPECT_EQ(g_slotSaveDue, 1) << attempt;
        EXPECT_EQ(saveBytes(), before) << attempt;
    }
    std::filesystem::remove_all(folder_ + "game.sav.tmp");
    SaveProgress();
    EXPECT_FALSE(ProgressNotSaved());
    EXPECT_EQ(g_slotSaveDue, 0);
    const std::string file = saveBytes();
    const uint8_t *slot = (const uint8_t *)file.data() + 16 + 270 + 68;
    EXPECT_EQ(get32(slot + PROGRESS_WORLD), 12);
    EXPECT_EQ(get32(slot + PROGRESS_INDEX), 2);
    EXPECT_EQ(get32(slot + PROGRESS_LIVES), 4);
    EXPECT_EQ(slot[PROGRESS_LEVEL_WORDS + 3], 0x80);
    /* Nothing due: the next save is the global data's, and the slot stays. */
    SaveProgress();
    EXPECT_EQ(saveBytes(), file);
}

/* The slot panel numbers its slots 1 to 3, and so does every line that names a slot:
 * the file's slot 0 is "slot 1" in the log as on the screen. */
TEST_F(SaveFile, EveryLineNamesASlotAsThePanelNumbersIt)
{
    ASSERT_EQ(SAVE_SaveGlobalData(), 0);
    for (int slot = 0; slot < SAVE_SLOTS; slot++) {
        const std::string shown = "slot " + std::to_string(slot + 1);
        SCOPED_TRACE(shown);
        g_OptionBlock.currentSlot = (uint8_t)slot;
        CapturedLog().clear();
        ASSERT_EQ(SAVE_LoadSlot(), 0);
        EXPECT_EQ(CountLog("Slot " + std::to_string(slot + 1) + " holds no game", VX_LOG_INFO, "SAVE"), 1);
        /* The save after a level, refused by the disk, then written. */
        std::filesystem::create_directories(folder_ + "game.sav.tmp/inner");
        g_slotSaveDue = 1;
        SaveProgress();
        EXPECT_EQ(CountLog("Error saving " + shown + ": ", VX_LOG_ERROR, "SAVE"), 1);
        EXPECT_EQ(CountLog("The progress could not be saved to " + shown + ":"), 1);
        std::filesystem::remove_all(folder_ + "game.sav.tmp");
        SaveProgress();
        EXPECT_EQ(CountLog("The progress is saved to " + shown + " after all."), 1);
    }
    CapturedLog().clear();
    EXPECT_EQ(SAVE_SaveSlot(SAVE_SLOTS), -1);
    EXPECT_EQ(CountLog("Error saving slot 4: the game has slots 1 to 3.", VX_LOG_ERROR, "SAVE"), 1);
}

/* Runs body in a child process that has a player's rights over files, not root's, with
 * the log captured; its lines go to child.log in the test's folder. The child's exit code:
 * 0 when body returned true, kAsPlayerRefused when the rights could not be dropped. */
constexpr int kAsPlayerRefused = 125;
template <typename Body>
int runAsPlayer(const std::string &logFile, Body body)
{
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (!VxTestDropRootFileRights())
            _exit(kAsPlayerRefused);
        CapturedLog().clear();
        const bool ok = body();
        std::ofstream out(logFile);
        for (const CapturedLine &line : CapturedLog())
            out << line.text << "\n";
        out.close();
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/* A save folder that takes no new file (read-only for the player): the slot save says
 * that the folder cannot be written, whether the file was not there yet or was read
 * whole, and never that the file could not be read; a file that is there stays as it
 * was. */
TEST_F(SaveFile, AFolderThatCannotBeWrittenIsSaidAsTheCause)
{
    const std::string folder = folder_.substr(0, folder_.size() - 1);
    const std::string said = "Error saving slot 1: " + folder_ + "game.sav was not written: the folder " + folder +
                             " cannot be written.";
    for (const bool fileThere : {false, true}) {
        SCOPED_TRACE(fileThere ? "a save file read whole" : "no save file yet");
        std::filesystem::remove(folder_ + "game.sav");
        if (fileThere) {
            ASSERT_EQ(SAVE_SaveGlobalData(), 0);
        }
        const std::string before = fileThere ? saveBytes() : "";
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        g_game.world = 11;
        g_game.lives = 3;
        const int code = runAsPlayer(path("child.log"), [] { return SAVE_SaveSlot(0) == -1; });
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
        if (code == kAsPlayerRefused)
            GTEST_SKIP() << "root's rights over files cannot be dropped here";
        const std::string logged = readFile("child.log");
        EXPECT_EQ(code, 0) << "the save did not fail\n" << logged;
        EXPECT_NE(logged.find(said), std::string::npos) << logged;
        EXPECT_EQ(logged.find("could not be read"), std::string::npos) << logged;
        EXPECT_EQ(std::filesystem::exists(folder_ + "game.sav"), fileThere);
        if (fileThere) {
            EXPECT_EQ(saveBytes(), before);
        }
    }
}

/* The secrets switched on are folded from the game's six code flags in their own order
 * (secret 0 the first flag, 1 the fourth, 2 the second, 3 the fifth, 4 the sixth) and
 * spread back the same way; the third flag, the all-levels code, is no secret. */
TEST_F(SaveFile, SecretsFoldFromTheirCodeFlagsAndBack)
{
    ASSERT_EQ(SAVE_SaveGlobalData(), 0);
    g_game.world = 10;
    g_game.progress[PROGRESS_SECRETS_UNLOCKED] = 0x1f; /* every secret's code entered */
    const struct {
        int flag;
        uint8_t bit;
    } table[] = {{0, 0x01}, {3, 0x02}, {1, 0x04}, {4, 0x08}, {5, 0x10}, {2, 0x00}};
    for (const auto &row : table) {
        SCOPED_TRACE(row.flag);
        memset(g_game.codes, 0, sizeof g_game.codes);
        g_game.codes[row.flag] = 1;
        ASSERT_EQ(SAVE_SaveSlot(0), 0);
        const std::string file = saveBytes();
        const uint8_t *slot = (const uint8_t *)file.data() + 16 + 68;
        EXPECT_EQ(get32(slot + PROGRESS_CODE_FLAGS), row.bit);
        memset(g_game.codes, 0, sizeof g_game.codes);
        g_OptionBlock.currentSlot = 0;
        ASSERT_EQ(SAVE_LoadSlot(), 0);
        for (int f = 0; f < SAVE_CODE_FLAGS; f++)
            EXPECT_EQ(g_game.codes[f], f == row.flag && row.bit ? 1 : 0) << "flag " << f;
    }
}

/* A slot that never held a game (the default file's slots are zeros) and a deleted one
 * load a new game's progress: a world, three lives, nothing done, achievements allowed,
 * no secret on; a stored game loads as it was. */
TEST_F(SaveFile, ASlotThatHoldsNoGameLoadsANewGame)
{
    ASSERT_EQ(SAVE_SaveGlobalData(), 0);
    g_game.world = 23;
    g_game.progressIndex = 13; /* world 23's place in the level order */
    g_game.lives = 7;
    g_game.control[2] = 1;
    g_game.codes[0] = 1;
    g_game.progress[PROGRESS_SECRETS_UNLOCKED] = 0x01;
    setLevelWord(5, 0x8002);
    g_game.progress[PROGRESS_ACHIEVEMENTS] = 0;
    ASSERT_EQ(SAVE_SaveSlot(1), 0);
    for (int slot : {0, 2}) {
        SCOPED_TRACE(slot);
        g_OptionBlock.currentSlot = (uint8_t)slot;
        ASSERT_EQ(SAVE_LoadSlot(), 0);
        EXPECT_EQ(g_game.world, 10);
        EXPECT_EQ(g_game.lives, 3);
        EXPECT_EQ(g_game.control[2], 0);
        EXPECT_EQ(g_game.codes[0], 0);
        EXPECT_EQ(get32(g_game.progress + PROGRESS_WORLD), 10);
        EXPECT_EQ(get32(g_game.progress + PROGRESS_LIVES), 3);
        EXPECT_EQ(g_game.progress[PROGRESS_ACHIEVEMENTS], 1);
        EXPECT_EQ(g_game.progress[PROGRESS_LEVEL_WORDS + 10], 0);
        EXPECT_EQ(get32(g_game.progress + PROGRESS_CODE_FLAGS), 0);
    }
    EXPECT_EQ(g_game.newGames, 2);
    g_OptionBlock.currentSlot = 1;
    ASSERT_EQ(SAVE_LoadSlot(), 0);
    EXPECT_EQ(g_game.world, 23);
    EXPECT_EQ(g_game.lives, 7);
    EXPECT_EQ(g_game.codes[0], 1);
    EXPECT_EQ(g_game.progress[PROGRESS_ACHIEVEMENTS], 0);
    EXPECT_EQ(g_game.newGames, 2);
}

/* A stored slot's world, sub-level, level index and lives out of the game's ranges are
 * refused with a line: the game gets the default (the level of the slot's index for its
 * world, the sub-level and index 0, a new game's lives) and the other values as stored. */
TEST_F(SaveFile, ImpossibleSlotValuesAreRefusedWithALine)
{
    struct Case {
        const char *name;
        int32_t world, subLevel, index, lives; /* stored */
        int32_t worldUsed, subLevelUsed, indexUsed, livesUsed;
        const char *line; /* null: nothing refused */
    } cases[] = {
        {"lives of -1", 21, 2, 11, -1, 21, 2, 11, 3, "slot 2 lives -1 is impossible: 3 is used."},
        {"no lives", 21, 2, 11, 0, 21, 2, 11, 3, "slot 2 lives 0 is impossible"},
        {"a thousand lives", 21, 2, 11, 1000, 21, 2, 11, 3, "slot 2 lives 1000 is impossible"},
        {"world 99", 99, 2, 10, 4, 20, 2, 10, 4, "slot 2 world 99 is impossible: 20 is used."},
        {"world 19 is a level, 55 is not", 55, 2, 10, 4, 20, 2, 10, 4, "slot 2 world 55"},
        /* An index out of range is taken from the world, the other half of the place. */
        {"index -1000", 21, 2, -1000, 4, 21, 2, 11, 4, "slot 2 level index -1000 is impossible: 11 is used."},
        {"index 45", 21, 2, 45, 4, 21, 2, 11, 4, "slot 2 level index 45"},
        {"sub-level -1", 21, -1, 11, 4, 21, 0, 11, 4, "slot 2 sub-level -1 is impossible: 0 is used."},
        {"sub-level 64", 21, 64, 11, 4, 21, 0, 11, 4, "slot 2 sub-level 64"},
        {"the top of every range", 54, 63, 44, 999, 54, 63, 44, 999, nullptr},
        {"the bottom of every range", 10, 0, 0, 1, 10, 0, 0, 1, nullptr},
        {"world 19", 19, 0, 9, 2, 19, 0, 9, 2, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t payload[SAVE_PAYLOAD_SIZE];
        SAVE_DefaultPayload(payload);
        uint8_t *stored = payload + SAVE_SLOT_PROGRESS_OFFSET(1);
        memcpy(stored + PROGRESS_WORLD, &c.world, 4);
        memcpy(stored + PROGRESS_SUBLEVEL, &c.subLevel, 4);
        memcpy(stored + PROGRESS_INDEX, &c.index, 4);
        memcpy(stored + PROGRESS_LIVES, &c.lives, 4);
        stored[PROGRESS_LEVEL_WORDS + 1] = 0x80; /* level 1 done: kept */
        putSave(hashed("0.11" + std::string((const char *)payload, sizeof payload)));
        g_OptionBlock.currentSlot = 1;
        CapturedLog().clear();
        ASSERT_EQ(SAVE_LoadSlot(), 0);
        EXPECT_EQ(g_game.world, c.worldUsed);
        EXPECT_EQ(g_game.subLevel, c.subLevelUsed);
        EXPECT_EQ(g_game.progressIndex, c.indexUsed);
        EXPECT_EQ(g_game.lives, c.livesUsed);
        int32_t live;
        memcpy(&live, g_game.progress + PROGRESS_LIVES, 4);
        EXPECT_EQ(live, c.livesUsed) << "the live block holds what the game uses";
        EXPECT_EQ(g_game.progress[PROGRESS_LEVEL_WORDS + 1], 0x80);
        EXPECT_EQ(g_game.newGames, 0);
        if (c.line) {
            EXPECT_EQ(CountLog(c.line, VX_LOG_WARNING, "SAVE"), 1);
        }
        EXPECT_EQ(CountLog("impossible"), c.line ? 1 : 0);
        EXPECT_EQ(CountLog("name different levels"), 0);
    }
    /* Both halves of the place out of range: a line for each, and the first level. */
    uint8_t payload[SAVE_PAYLOAD_SIZE];
    SAVE_DefaultPayload(payload);
    const int32_t world = 99, index = 45, lives = 4;
    memcpy(payload + SAVE_SLOT_PROGRESS_OFFSET(1) + PROGRESS_WORLD, &world, 4);
    memcpy(payload + SAVE_SLOT_PROGRESS_OFFSET(1) + PROGRESS_INDEX, &index, 4);
    memcpy(payload + SAVE_SLOT_PROGRESS_OFFSET(1) + PROGRESS_LIVES, &lives, 4);
    putSave(hashed("0.11" + std::string((const char *)payload, sizeof payload)));
    CapturedLog().clear();
    ASSERT_EQ(SAVE_LoadSlot(), 0);
    EXPECT_EQ(g_game.world, 10);
    EXPECT_EQ(g_game.progressIndex, 0);
    EXPECT_EQ(CountLog("slot 2 level index 45 is impossible: 0 is used."), 1);
    EXPECT_EQ(CountLog("slot 2 world 99 is impossible: 10 is used."), 1);
}

/* A slot's world and level index are each in range but name different levels (world 10
 * is level index 0, index 40 is world 50): the panel showed the world while Continue
 * resumed at the index, in another island. Neither half is trusted over the other: the
 * earlier place is used, from which the island walks forward over the levels done, and a
 * line says so. The panel's reading and Continue's loading see the same place, and a
 * read never writes the player's file. */
TEST_F(SaveFile, ASlotWhoseWorldAndIndexDisagreeIsRefusedWithALine)
{
    struct Case {
        const char *name;
        int32_t world, index;
        int32_t worldUsed, indexUsed;
        const char *line; /* null: they agree */
    } cases[] = {
        {"the first world, the last island's index", 10, 40, 10, 0,
         "The save file's slot 2 world 10 and level index 40 name different levels: level index 0 (world 10) is used."},
        {"the last island's world, the first index", 50, 0, 10, 0, "slot 2 world 50 and level index 0"},
        {"the boss's world, an index before it", 54, 40, 50, 40, "slot 2 world 54 and level index 40"},
        {"a world one level on", 24, 13, 23, 13, "slot 2 world 24 and level index 13"},
        {"a secret level, out of the numbers' order", 18, 4, 18, 4, nullptr},
        {"the boss's lair", 54, 44, 54, 44, nullptr},
        {"the first level", 10, 0, 10, 0, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t payload[SAVE_PAYLOAD_SIZE];
        SAVE_DefaultPayload(payload);
        uint8_t *stored = payload + SAVE_SLOT_PROGRESS_OFFSET(1);
        const int32_t lives = 4;
        memcpy(stored + PROGRESS_WORLD, &c.world, 4);
        memcpy(stored + PROGRESS_INDEX, &c.index, 4);
        memcpy(stored + PROGRESS_LIVES, &lives, 4);
        const std::string file = hashed("0.11" + std::string((const char *)payload, sizeof payload));
        putSave(file);
        CapturedLog().clear();

        /* What the slot panel reads. */
        uint8_t read[SAVE_PAYLOAD_SIZE];
        ASSERT_NE(SAVE_ReadFile((folder_ + "game.sav").c_str(), nullptr, read), nullptr);
        int32_t shownWorld, shownIndex;
        memcpy(&shownWorld, read + SAVE_SLOT_PROGRESS_OFFSET(1) + PROGRESS_WORLD, 4);
        memcpy(&shownIndex, read + SAVE_SLOT_PROGRESS_OFFSET(1) + PROGRESS_INDEX, 4);
        EXPECT_EQ(shownWorld, c.worldUsed);
        EXPECT_EQ(shownIndex, c.indexUsed);

        /* What Continue loads. */
        g_OptionBlock.currentSlot = 1;
        ASSERT_EQ(SAVE_LoadSlot(), 0);
        EXPECT_EQ(g_game.world, c.worldUsed);
        EXPECT_EQ(g_game.progressIndex, c.indexUsed);
        EXPECT_EQ(g_game.lives, 4);
        EXPECT_EQ(saveBytes(), file) << "reading never rewrites the player's file";
        if (c.line) {
            EXPECT_EQ(CountLog(c.line, VX_LOG_WARNING, "SAVE"), 2) << "the panel's read and Continue's each say it";
        }
        EXPECT_EQ(CountLog("name different levels"), c.line ? 2 : 0);
        EXPECT_EQ(CountLog("impossible"), 0);
    }
}

/* A slot's completion and its level words' creature counts outside their ranges (the
 * panel showed "12345%" and a level's "Creatures 32767 / 6") are refused with a line:
 * a creature count goes to 0, keeping the word's done bit and, from the fifth island
 * on, its world-open flag; a completion is worked out again from the slot's words and
 * pieces. Values in range are kept as stored. */
TEST_F(SaveFile, ASlotsCompletionAndCreatureCountsOutOfRangeAreRefused)
{
    struct Word {
        int index;
        uint16_t stored, used;
    };
    struct Case {
        const char *name;
        int32_t completion, completionUsed;
        std::vector<Word> words;
        std::vector<const char *> lines;
    } cases[] = {
        {"completion 12345", 12345, 2, {}, {"slot 2 completion 12345 is impossible: 2 is used."}},
        {"completion -1", -1, 2, {}, {"slot 2 completion -1 is impossible: 2 is used."}},
        {"every word at 0xFFFF", 40, 40, {{2, 0xFFFF, 0x8000}, {41, 0xFFFF, 0xC000}},
         {"slot 2 level 2 creature count 32767 is impossible: 0 is used.",
          "slot 2 level 41 creature count 16383 is impossible: 0 is used."}},
        {"seven creatures", 40, 40, {{5, 0x0007, 0x0000}}, {"slot 2 level 5 creature count 7 is impossible"}},
        {"the world-open flag before the fifth island", 40, 40, {{39, 0x4000, 0x0000}},
         {"slot 2 level 39 creature count 16384 is impossible"}},
        {"a word past the counted ones", 40, 40, {{79, 0x0100, 0x0000}}, {"slot 2 level 79 creature count 256"}},
        {"in range", 100, 100, {{0, 0x8006, 0x8006}, {40, 0xC006, 0xC006}, {59, 0xC000, 0xC000}}, {}},
        {"a completion of 0", 0, 0, {{3, 0x8000, 0x8000}}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t payload[SAVE_PAYLOAD_SIZE];
        SAVE_DefaultPayload(payload);
        uint8_t *stored = payload + SAVE_SLOT_PROGRESS_OFFSET(1);
        const int32_t world = 10, lives = 3, pieces = 0x80; /* one piece */
        memcpy(stored + PROGRESS_WORLD, &world, 4);
        memcpy(stored + PROGRESS_LIVES, &lives, 4);
        memcpy(stored + PROGRESS_JIGSAW, &pieces, 4);
        memcpy(stored + PROGRESS_PERCENT, &c.completion, 4);
        stored[PROGRESS_LEVEL_WORDS + 2] = 0x00; /* level 1 done, no creatures: 1 + 1 piece = 2 */
        stored[PROGRESS_LEVEL_WORDS + 3] = 0x80;
        for (const Word &w : c.words) {
            stored[PROGRESS_LEVEL_WORDS + 2 * w.index] = (uint8_t)w.stored;
            stored[PROGRESS_LEVEL_WORDS + 2 * w.index + 1] = (uint8_t)(w.stored >> 8);
        }
        putSave(hashed("0.11" + std::string((const char *)payload, sizeof payload)));
        CapturedLog().clear();
        uint8_t read[SAVE_PAYLOAD_SIZE];
        ASSERT_NE(SAVE_ReadFile((folder_ + "game.sav").c_str(), nullptr, read), nullptr);
        const uint8_t *slot = read + SAVE_SLOT_PROGRESS_OFFSET(1);
        int32_t completion;
        memcpy(&completion, slot + PROGRESS_PERCENT, 4);
        EXPECT_EQ(completion, c.completionUsed);
        for (const Word &w : c.words) {
            const uint16_t used = (uint16_t)(slot[PROGRESS_LEVEL_WORDS + 2 * w.index] |
                                             slot[PROGRESS_LEVEL_WORDS + 2 * w.index + 1] << 8);
            EXPECT_EQ(used, w.used) << "word " << w.index;
        }
        EXPECT_EQ(slot[PROGRESS_LEVEL_WORDS + 3], 0x80) << "level 1 stays done";
        for (const char *line : c.lines)
            EXPECT_EQ(CountLog(line, VX_LOG_WARNING, "SAVE"), 1) << line;
        EXPECT_EQ(CountLog("impossible"), (int)c.lines.size());

        /* Continue loads the same. */
        g_OptionBlock.currentSlot = 1;
        ASSERT_EQ(SAVE_LoadSlot(), 0);
        EXPECT_EQ(memcmp(g_game.progress + PROGRESS_LEVEL_WORDS, slot + PROGRESS_LEVEL_WORDS, 160), 0);
    }
}

/* A slot's secrets switched on are checked against its unlocked ones (bit k: secret k of
 * five): five on with none unlocked played with all five and no Secrets row to turn them
 * off, and unlocks past the five showed a Secrets row with nothing in it. A secret is on
 * only where it is unlocked, unlocks past the five go, each with a line; Continue's code
 * flags follow. A save stores as on only the unlocked secrets of the flags in play. */
TEST_F(SaveFile, ASlotsSecretsAreOnOnlyWhereUnlocked)
{
    struct Case {
        const char *name;
        uint32_t unlocked, on;         /* stored */
        uint32_t unlockedUsed, onUsed;
        std::vector<const char *> lines;
    } cases[] = {
        {"five on, none unlocked", 0x00, 0x1f, 0x00, 0x00,
         {"The save file's slot 2 has secrets 0x1f on that are not unlocked (0x0): 0x0 is used."}},
        {"two on, one of them unlocked", 0x05, 0x06, 0x05, 0x04, {"slot 2 has secrets 0x6 on that are not unlocked (0x5): 0x4"}},
        {"unlocks past the five", 0xffffffe0u, 0x00, 0x00, 0x00,
         {"The save file's slot 2 unlocks secrets 0xffffffe0 that the game does not have: 0x0 is used."}},
        {"both", 0x1e3, 0x1c3, 0x03, 0x03,
         {"slot 2 unlocks secrets 0x1e3 that the game does not have: 0x3", "slot 2 has secrets 0x1c3 on that are not unlocked (0x3): 0x3"}},
        {"all five unlocked and on", 0x1f, 0x1f, 0x1f, 0x1f, {}},
        {"unlocked, none on", 0x1f, 0x00, 0x1f, 0x00, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t payload[SAVE_PAYLOAD_SIZE];
        SAVE_DefaultPayload(payload);
        uint8_t *stored = payload + SAVE_SLOT_PROGRESS_OFFSET(1);
        const int32_t world = 10, lives = 3;
        memcpy(stored + PROGRESS_WORLD, &world, 4);
        memcpy(stored + PROGRESS_LIVES, &lives, 4);
        memcpy(stored + PROGRESS_SECRETS_UNLOCKED, &c.unlocked, 4);
        memcpy(stored + PROGRESS_CODE_FLAGS, &c.on, 4);
        putSave(hashed("0.11" + std::string((const char *)payload, sizeof payload)));
        CapturedLog().clear();
        uint8_t read[SAVE_PAYLOAD_SIZE];
        ASSERT_NE(SAVE_ReadFile((folder_ + "game.sav").c_str(), nullptr, read), nullptr);
        const uint8_t *slot = read + SAVE_SLOT_PROGRESS_OFFSET(1);
        EXPECT_EQ((uint32_t)get32(slot + PROGRESS_SECRETS_UNLOCKED), c.unlockedUsed);
        EXPECT_EQ((uint32_t)get32(slot + PROGRESS_CODE_FLAGS), c.onUsed);
        for (const char *line : c.lines)
            EXPECT_EQ(CountLog(line, VX_LOG_WARNING, "SAVE"), 1) << line;
        EXPECT_EQ(CountLog("The save file's slot 2"), (int)c.lines.size());

        /* Continue plays with the secrets that are on and unlocked, and no other. */
        memset(g_game.codes, 0, sizeof g_game.codes);
        g_OptionBlock.currentSlot = 1;
        ASSERT_EQ(SAVE_LoadSlot(), 0);
        for (int k = 0; k < SAVE_SECRETS; k++)
            EXPECT_EQ(g_game.codes[SaveSecretCodeFlag[k]], (int)(c.onUsed >> k & 1)) << "secret " << k;
        EXPECT_EQ((uint32_t)get32(g_game.progress + PROGRESS_SECRETS_UNLOCKED), c.unlockedUsed);
    }
    /* Every flag in play, two secrets unlocked: the slot stores those two as on. */
    for (int f = 0; f < SAVE_CODE_FLAGS; f++)
        g_game.codes[f] = 1;
    const uint32_t unlocked = 0x12;
    memcpy(g_game.progress + PROGRESS_SECRETS_UNLOCKED, &unlocked, 4);
    ASSERT_EQ(SAVE_SaveSlot(0), 0);
    const std::string file = saveBytes();
    EXPECT_EQ((uint32_t)get32((const uint8_t *)file.data() + 16 + 68 + PROGRESS_CODE_FLAGS), 0x12u);
    CapturedLog().clear();
    g_OptionBlock.currentSlot = 0;
    ASSERT_EQ(SAVE_LoadSlot(), 0);
    EXPECT_EQ(CountLog("The save file's slot"), 0) << "a slot the game wrote reads without a line";
}

TEST_F(SaveFile, DescriptionTemplatesAreNeverFormatStrings)
{
    const SaveTemplateArg args[6] = {{"1:B1", 0}, {nullptr, 2}, {"lives", 0},
                                     {nullptr, 3}, {"s", 0},   {nullptr, 42}};
    struct {
        const char *format, *expected;
    } rows[] = {
        {"%s  %d %s  %d piece%s  %d%%", "1:B1  2 lives  3 pieces  42%"},
        {"%-6s|%03d", "1:B1  |002"},
        {"%n%p%s%*d", "%n%p1:B1%*d"},                /* never a write, pointer or star */
        {"%d %s", "%d 1:B1"},                        /* a number where a text is due: as it stands */
        {"%s%s", "1:B1%s"},
        {"%s %d %s %d %s %d %d %s", "1:B1 2 lives 3 s 42 %d %s"}, /* past the arguments */
        {"%99999d", "%99999d"},
        {"100%", "100%"},
        {"%lld", "%lld"},
    };
    for (auto &row : rows) {
        char out[68];
        SAVE_FormatTemplate(out, sizeof out, row.format, args, 6);
        EXPECT_STREQ(out, row.expected) << row.format;
    }
    char small[8];
    EXPECT_EQ(SAVE_FormatTemplate(small, sizeof small, "%s and more", args, 6), 7);
    EXPECT_STREQ(small, "1:B1 an");
}

} // namespace
