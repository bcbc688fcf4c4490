/*
 * Achievements over the store kit: the scripted store outcomes (success, failure, lost
 * sign-in, no answer, no credentials), the threshold unlock and its store, the scrambled
 * configuration file checked against the database digest, and the level-end table.
 */
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/storekit/storekit.h"
#include "source/csource/app/achievements.h"
#include "source/csource/app/save.h"
#include "source/csource/app/savemanager.h"
#include "source/csource/app/tarqdb.h"
#include "source/csource/strat/strat.h"
#include "tests/source/csource/game_test_support.h"
#include "tools/mkdb/dbbuild.h"

namespace {

const char *const kConfig = R"({"collectSix": {"threshold": 3}, "noKill": {"threshold": 5.0},
 "beatGrubbin": {"threshold": 1}, "noHit": {"threshold": 9}, "allPlimms": {"threshold": 300},
 "noCollect": {"threshold": 5}})";

class Achievements : public GameFileTest {
protected:
    void SetUp() override
    {
        GameFileTest::SetUp();
        CaptureLogs();
        ACHIEVEMENTS_SetWaitLimit(200000000ull); /* a fifth of a second is enough here */
        g_progress.bytes[PROGRESSBLOCK_ACHIEVEMENTS] = 1;
    }
    void write(const std::string &name, const std::string &bytes)
    {
        std::ofstream out(path(name), std::ios::binary);
        out << bytes;
    }
    std::string scrambled(const std::string &text)
    {
        std::vector<uint8_t> bytes(text.begin(), text.end());
        AchievementManager::ScrambleBytes(bytes.data(), bytes.size());
        return std::string(bytes.begin(), bytes.end());
    }
    void credentials() { write("GalaxyConfig.json", "\xEF\xBB\xBF{\"client_id\": \"4242\", \"client_secret\": \"s3cr3t-value\"}"); }
    int errors(const std::string &text) { return CountLog(text); }
    bool called(const std::string &line)
    {
        const auto &calls = StoreKitCalls();
        return std::find(calls.begin(), calls.end(), line) != calls.end();
    }
    /* A database whose digest matches bytes. */
    TarqDatabase *database_for(const std::string &bytes)
    {
        std::ifstream in(TestSourceDir() + "/data/db/schema.sql");
        std::stringstream schema;
        schema << in.rdbuf();
        std::string salted = "salt" + bytes;
        uint64_t hash = HashFnv1_64(salted.data(), salted.size());
        char hex[17];
        snprintf(hex, sizeof hex, "%016llx", (unsigned long long)__builtin_bswap64(hash));
        std::string error;
        EXPECT_TRUE(DBBUILD_FromText(path("a.db"), schema.str() +
                                                       "INSERT INTO AchievementHash (hash, salt) VALUES (x'" + hex +
                                                       "', CAST('salt' AS BLOB));",
                                     &error))
            << error;
        return TARQDB_Open(path("a.db").c_str());
    }
};

TEST_F(Achievements, ScriptedStoreOutcomes)
{
    write(ACHIEVEMENTS_CONFIG_FILE, scrambled(kConfig));
    struct Case {
        const char *what;
        bool creds;
        StoreKitOutcome signIn, request;
        bool ready;
        const char *message;
    } cases[] = {
        {"offline (the default)", true, STOREKIT_OFFLINE, STOREKIT_SUCCESS, false,
         "Store: offline (sign-in answered 1); achievements are off for this run."},
        {"sign-in fails", true, STOREKIT_FAILURE, STOREKIT_SUCCESS, false,
         "Store: the sign-in failed with 3; achievements are off for this run."},
        {"sign-in lost", true, STOREKIT_LOST, STOREKIT_SUCCESS, false, "AchievementManager: GOG Auth lost."},
        {"no answer to the sign-in", true, STOREKIT_NO_ANSWER, STOREKIT_SUCCESS, false, nullptr},
        {"statistics request fails", true, STOREKIT_SUCCESS, STOREKIT_FAILURE, false,
         "GOGListener::OnUserStatsAndAchievementsRetrieveFailure Failed with 0."},
        {"no answer to the request", true, STOREKIT_SUCCESS, STOREKIT_NO_ANSWER, false, nullptr},
        {"no credentials", false, STOREKIT_SUCCESS, STOREKIT_SUCCESS, false, "LoadGOGConfig: Failed to open GalaxyConfig.json."},
        {"all well", true, STOREKIT_SUCCESS, STOREKIT_SUCCESS, true, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ACHIEVEMENTS_Reset();
        ACHIEVEMENTS_SetWaitLimit(200000000ull);
        CapturedLog().clear();
        remove(path("GalaxyConfig.json").c_str());
        if (c.creds)
            credentials();
        StoreKitScript(c.signIn, c.request, STOREKIT_SUCCESS);
        EXPECT_EQ(AchievementManager::Initialize(), c.ready);
        EXPECT_EQ(AchievementManager::IsInitialized(), c.ready);
        if (c.message) {
            EXPECT_EQ(errors(c.message), 1);
        }
        /* A report while not ready is refused and changes nothing; the cause was said
         * once, so the refusal is no error line of its own. */
        const size_t before = CapturedLog().size();
        ACHIEVEMENTS_IncrementAchievement("collectSix", 1.0);
        ACHIEVEMENTS_WriteAchievements();
        for (size_t i = before; i < CapturedLog().size(); i++)
            EXPECT_NE(CapturedLog()[i].level, -(int)SDL_LOG_PRIORITY_ERROR) << CapturedLog()[i].text;
        /* The secret is never written to the log or the call log. */
        for (const CapturedLine &line : CapturedLog())
            EXPECT_EQ(line.text.find("s3cr3t"), std::string::npos) << line.text;
        for (const std::string &line : StoreKitCalls())
            EXPECT_EQ(line.find("s3cr3t"), std::string::npos) << line;
    }
    EXPECT_EQ(ACHIEVEMENTS_UserId(), STOREKIT_USER_ID);
}

TEST_F(Achievements, ThresholdsUnlockAndStore)
{
    write(ACHIEVEMENTS_CONFIG_FILE, scrambled(kConfig));
    credentials();
    StoreKitSetDataFolder(dir_);
    StoreKitScript(STOREKIT_SUCCESS, STOREKIT_SUCCESS, STOREKIT_SUCCESS);
    ASSERT_TRUE(AchievementManager::Initialize());
    ACHIEVEMENTS_IncrementAchievement("collectSix", 1.0);
    ACHIEVEMENTS_IncrementAchievement("collectSix", 1.0);
    EXPECT_EQ(AchievementManager::GetAchievementValue("collectSix"), 2.0);
    EXPECT_FALSE(StoreKitIsUnlocked("collectSix"));
    ACHIEVEMENTS_IncrementAchievement("collectSix", 1.0); /* exactly the threshold */
    EXPECT_TRUE(StoreKitIsUnlocked("collectSix"));
    EXPECT_TRUE(called("SetStatFloat collectSixStat 3"));
    EXPECT_TRUE(called("StoreStatsAndAchievements"));

    /* An id without a threshold: the statistic is set, the report refused, not stored. */
    size_t stores = std::count(StoreKitCalls().begin(), StoreKitCalls().end(), "StoreStatsAndAchievements");
    EXPECT_FALSE(AchievementManager::SetAchievementValue("unknownThing", 4.0));
    EXPECT_TRUE(called("SetStatFloat unknownThingStat 4"));
    EXPECT_EQ((size_t)std::count(StoreKitCalls().begin(), StoreKitCalls().end(), "StoreStatsAndAchievements"),
              stores);

    /* Disabled in the progress: nothing is reported. */
    g_progress.bytes[PROGRESSBLOCK_ACHIEVEMENTS] = 0;
    ACHIEVEMENTS_IncrementAchievement("collectSix", 1.0);
    EXPECT_EQ(AchievementManager::GetAchievementValue("collectSix"), 3.0);

    /* The local file keeps what was stored for the next session. */
    ACHIEVEMENTS_Shutdown();
    StoreKitScript(STOREKIT_SUCCESS, STOREKIT_SUCCESS, STOREKIT_SUCCESS);
    ASSERT_TRUE(LoadGOGConfig());
    EXPECT_EQ(galaxy::api::Stats()->GetStatFloat("collectSixStat", ACHIEVEMENTS_UserId()), 3.0f);
    EXPECT_TRUE(StoreKitIsUnlocked("collectSix"));
}

TEST_F(Achievements, TheConfigurationFileAgainstTheDigest)
{
    std::string good = scrambled(kConfig);
    credentials();
    StoreKitScript(STOREKIT_SUCCESS, STOREKIT_SUCCESS, STOREKIT_SUCCESS);
    TarqDatabase *db = database_for(good);
    ASSERT_NE(db, nullptr);

    struct Case {
        const char *what;
        bool present;
        std::string bytes;
        const char *message;
        bool ready;
    } cases[] = {
        {"missing", false, "", "AchievementManager::Initialize: Failed to open config file.", false},
        {"one byte changed", true, std::string(good).replace(3, 1, "x"),
         "Error initializing AchievementManager: Invalid achievements file.", false},
        {"empty", true, "", "Error initializing AchievementManager: Invalid achievements file.", false},
        {"matching", true, good, nullptr, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ACHIEVEMENTS_Reset();
        ACHIEVEMENTS_SetWaitLimit(200000000ull);
        StoreKitScript(STOREKIT_SUCCESS, STOREKIT_SUCCESS, STOREKIT_SUCCESS);
        CapturedLog().clear();
        remove(path(ACHIEVEMENTS_CONFIG_FILE).c_str());
        if (c.present)
            write(ACHIEVEMENTS_CONFIG_FILE, c.bytes);
        ACHIEVEMENTS_Init(db);
        if (c.message) {
            EXPECT_EQ(errors(c.message), 1);
        }
        EXPECT_EQ(AchievementManager::IsInitialized(), c.ready);
    }
    TARQDB_Close(db);

    /* A matching digest over text that is not JSON once unscrambled. */
    std::string broken = scrambled("{not json");
    db = database_for(broken);
    ACHIEVEMENTS_Reset();
    ACHIEVEMENTS_SetWaitLimit(200000000ull);
    CapturedLog().clear();
    write(ACHIEVEMENTS_CONFIG_FILE, broken);
    ACHIEVEMENTS_Init(db);
    EXPECT_EQ(errors("AchievementManager::Initialize: Config JSON parse failed."), 1);
    EXPECT_EQ(errors("Error initializing AchievementManager."), 1);
    TARQDB_Close(db);

    /* The key is a setting: another key unscrambles differently. */
    ACHIEVEMENTS_Reset();
    ACHIEVEMENTS_SetKey(0x01020304u);
    std::vector<uint8_t> bytes = {0, 0, 0, 0, 0};
    AchievementManager::ScrambleBytes(bytes.data(), bytes.size());
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3, 4, 1}));
}

TEST_F(Achievements, TheLevelEndTable)
{
    write(ACHIEVEMENTS_CONFIG_FILE, scrambled(kConfig));
    credentials();
    StoreKitScript(STOREKIT_SUCCESS, STOREKIT_SUCCESS, STOREKIT_SUCCESS);
    ASSERT_TRUE(AchievementManager::Initialize());

    /* A boss level without being hit: noHit flag 2, beatGrubbin, word 14 done. */
    ProgressSetI32(&g_progress, PROGRESSBLOCK_LEVEL_INDEX, 13);
    ProgressSetI32(&g_progress, PROGRESSBLOCK_WORLD, 23);
    ProgressSetLevelWord(&g_progress, 13, 0x0003);
    LevelAchievementFlags = {1, 1, 0, 2};
    EXPECT_EQ(ACHIEVEMENTS_EvaluateLevelEnd(), 13);
    EXPECT_EQ(g_OptionBlock.noHit[2], 1);
    EXPECT_EQ(AchievementManager::GetAchievementValue("noHit"), 1.0);
    EXPECT_EQ(AchievementManager::GetAchievementValue("beatGrubbin"), 1.0);
    EXPECT_EQ(ProgressGetLevelWord(&g_progress, 14), 0x8000);
    EXPECT_EQ(ProgressGetLevelWord(&g_progress, 13), 0x0003) << "word 13 untouched";
    EXPECT_EQ(LevelAchievementFlags.hit | LevelAchievementFlags.killed | LevelAchievementFlags.collected, 0);

    /* The same no-kill level twice counts once; a sixth finds no slot. */
    uint32_t fresh[5] = {100, 100, 100, 100, 100};
    memcpy(g_OptionBlock.noKill, fresh, sizeof fresh);
    for (int index : {1, 1, 2, 4, 5, 6, 7}) {
        ProgressSetI32(&g_progress, PROGRESSBLOCK_LEVEL_INDEX, index);
        ProgressSetI32(&g_progress, PROGRESSBLOCK_WORLD, 10 + index);
        LevelAchievementFlags = {0, 1, 1, 0};
        ACHIEVEMENTS_EvaluateLevelEnd();
    }
    EXPECT_EQ(AchievementManager::GetAchievementValue("noKill"), 5.0);
    uint32_t slots[5];
    memcpy(slots, g_OptionBlock.noKill, sizeof slots);
    EXPECT_EQ(std::vector<uint32_t>(slots, slots + 5), (std::vector<uint32_t>{1, 2, 4, 5, 6}));

    /* All six creatures, counted into allPlimms and the word; a better earlier count stays. */
    ProgressSetI32(&g_progress, PROGRESSBLOCK_LEVEL_INDEX, 40);
    ProgressSetI32(&g_progress, PROGRESSBLOCK_WORLD, 50);
    ProgressSetLevelWord(&g_progress, 40, 0x0002);
    LevelAchievementFlags = {1, 1, 1, 6};
    double before = AchievementManager::GetAchievementValue("collectSix");
    ACHIEVEMENTS_EvaluateLevelEnd();
    EXPECT_EQ(AchievementManager::GetAchievementValue("collectSix"), before + 1.0);
    EXPECT_EQ(ProgressGetLevelWord(&g_progress, 40), 0xC006);

    /* Disabled: only the progress words change. */
    g_progress.bytes[PROGRESSBLOCK_ACHIEVEMENTS] = 0;
    ProgressSetI32(&g_progress, PROGRESSBLOCK_LEVEL_INDEX, 5);
    LevelAchievementFlags = {0, 0, 0, 4};
    size_t calls = StoreKitCalls().size();
    ACHIEVEMENTS_EvaluateLevelEnd();
    EXPECT_EQ(StoreKitCalls().size(), calls);
    EXPECT_EQ(ProgressGetLevelWord(&g_progress, 5), 0x8004);
    EXPECT_EQ(LevelAchievementFlags.creatures, 4);
}

/* The local store: "achievements.dat" read (missing, damaged, whole), merged with the
 * configuration and written back; values below, at and past a threshold; no records to
 * write. A damaged blob is kept aside, not overwritten. */
TEST_F(Achievements, TheLocalStore)
{
    write(ACHIEVEMENTS_CONFIG_FILE, scrambled(R"({"noKill": {"threshold": 5}, "collectSix": {"threshold": 3}})"));
    ASSERT_TRUE(SaveManager::Initialize(dir_.c_str()));
    AchievementRecord kept = {};
    strcpy(kept.name, "noKill");
    kept.value = 2.0;
    std::string whole(reinterpret_cast<const char *>(&kept), sizeof kept);
    struct Case {
        const char *what;
        bool present;
        std::string payload;
        const char *message;
        double noKill; /* the record's value after the start */
        bool keptAside;
    } cases[] = {
        {"missing", false, "", "AchievementManager::ReadAchievements: Failed to load blob.", 0.0, false},
        {"not whole records", true, whole + "x",
         "AchievementManager::ReadAchievements: Blob does not map to specified data type.", 0.0, true},
        {"a record kept from before", true, whole, nullptr, 2.0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ACHIEVEMENTS_Reset();
        ASSERT_TRUE(SaveManager::Initialize(dir_.c_str()));
        CapturedLog().clear();
        SaveManager::DeleteBlob(ACHIEVEMENTS_LOCAL_BLOB);
        remove(path(ACHIEVEMENTS_LOCAL_BLOB ".bad").c_str());
        if (c.present) {
            ASSERT_TRUE(SaveManager::WriteBlob(ACHIEVEMENTS_LOCAL_BLOB, (const uint8_t *)c.payload.data(),
                                               c.payload.size()));
        }
        EXPECT_TRUE(AchievementManager::InitializeLocal());
        if (c.message) {
            EXPECT_EQ(errors(c.message), 1);
        }
        const auto &records = AchievementManager::LocalRecords();
        ASSERT_EQ(records.size(), 2u);
        EXPECT_STREQ(records[0].name, "noKill");
        EXPECT_EQ(records[0].value, c.noKill);
        EXPECT_STREQ(records[1].name, "collectSix");
        EXPECT_EQ(SaveManager::ReadBlob(ACHIEVEMENTS_LOCAL_BLOB).size(), 2 * sizeof(AchievementRecord));
        EXPECT_EQ(std::ifstream(path(ACHIEVEMENTS_LOCAL_BLOB ".bad")).good(), c.keptAside);
    }

    /* Below, at and past the threshold; an unlocked record stays; no record, no report. */
    EXPECT_TRUE(AchievementManager::SetAchievementValueLocal("collectSix", 2.0));
    EXPECT_EQ(AchievementManager::LocalRecords()[1].value, 2.0);
    EXPECT_EQ(AchievementManager::LocalRecords()[1].unlocked, 0);
    EXPECT_TRUE(AchievementManager::SetAchievementValueLocal("collectSix", 7.0));
    EXPECT_EQ(AchievementManager::LocalRecords()[1].value, 3.0);
    EXPECT_EQ(AchievementManager::LocalRecords()[1].unlocked, 1);
    EXPECT_TRUE(AchievementManager::SetAchievementValueLocal("collectSix", 1.0));
    EXPECT_EQ(AchievementManager::LocalRecords()[1].value, 3.0);
    EXPECT_FALSE(AchievementManager::SetAchievementValueLocal("partyGames", 1.0));
    ACHIEVEMENTS_WriteAchievements();
    std::vector<uint8_t> blob = SaveManager::ReadBlob(ACHIEVEMENTS_LOCAL_BLOB);
    ASSERT_EQ(blob.size(), 2 * sizeof(AchievementRecord));
    AchievementRecord second;
    memcpy(&second, blob.data() + sizeof(AchievementRecord), sizeof second);
    EXPECT_EQ(second.unlocked, 1);

    /* A name from the file that fills its whole field is cut, never read past. */
    ACHIEVEMENTS_Reset();
    ASSERT_TRUE(SaveManager::Initialize(dir_.c_str()));
    AchievementRecord full;
    memset(&full, 'a', sizeof full);
    ASSERT_TRUE(SaveManager::WriteBlob(ACHIEVEMENTS_LOCAL_BLOB, (const uint8_t *)&full, sizeof full));
    EXPECT_TRUE(AchievementManager::InitializeLocal());
    ASSERT_EQ(AchievementManager::LocalRecords().size(), 3u);
    EXPECT_EQ(strlen(AchievementManager::LocalRecords()[0].name), (size_t)ACHIEVEMENT_NAME_SIZE - 1);

    /* A configuration with no ids leaves nothing to write. */
    ACHIEVEMENTS_Reset();
    ASSERT_TRUE(SaveManager::Initialize(dir_.c_str()));
    SaveManager::DeleteBlob(ACHIEVEMENTS_LOCAL_BLOB);
    write(ACHIEVEMENTS_CONFIG_FILE, scrambled("{}"));
    CapturedLog().clear();
    EXPECT_FALSE(AchievementManager::InitializeLocal());
    EXPECT_EQ(errors("AchievementManager::WriteBlobDataFromType: Invalid input data."), 1);
    EXPECT_EQ(errors("AchievementManager::Initialize: Failed to update blob."), 1);
    EXPECT_TRUE(AchievementManager::ShutdownLocal());
}

} // namespace

namespace {

/* The sample game's own files end to end: its "kelvoch" matches the digest in its
 * database, every achievement id the game reports has a threshold, and with a store
 * that answers, a level end's reports unlock, are stored in the kit's local file and
 * are read back by the next session. */
TEST_F(Achievements, TheSampleGamesFilesRunEndToEnd)
{
    std::string game = TestGameDir();
    std::ifstream kelvoch(game + "/" ACHIEVEMENTS_CONFIG_FILE, std::ios::binary);
    std::ifstream galaxy(game + "/" ACHIEVEMENTS_GALAXY_CONFIG, std::ios::binary);
    if (!kelvoch || !galaxy)
        GTEST_SKIP() << "the game folder is not built: " << game;
    std::stringstream k, g;
    k << kelvoch.rdbuf();
    g << galaxy.rdbuf();
    write(ACHIEVEMENTS_CONFIG_FILE, k.str());
    write(ACHIEVEMENTS_GALAXY_CONFIG, g.str());
    TarqDatabase *db = TARQDB_Open((game + "/tarq.db").c_str());
    ASSERT_NE(db, nullptr);

    /* Offline, as the game runs: the file passes its check, the sign-in fails cleanly. */
    ACHIEVEMENTS_Init(db);
    EXPECT_EQ(errors("Error initializing AchievementManager: Invalid achievements file."), 0);
    EXPECT_EQ(errors("Store: offline (sign-in answered 1); achievements are off for this run."), 1);
    EXPECT_EQ(errors("Error initializing AchievementManager."), 0) << "the offline store is said once, not as a fault";
    EXPECT_FALSE(AchievementManager::IsInitialized());

    /* A store that answers: a boss level finished without a hit or a kill. */
    ACHIEVEMENTS_Reset();
    ACHIEVEMENTS_SetWaitLimit(200000000ull);
    StoreKitSetDataFolder(dir_);
    StoreKitScript(STOREKIT_SUCCESS, STOREKIT_SUCCESS, STOREKIT_SUCCESS);
    CapturedLog().clear();
    ACHIEVEMENTS_Init(db);
    ASSERT_TRUE(AchievementManager::IsInitialized());
    ProgressSetI32(&g_progress, PROGRESSBLOCK_LEVEL_INDEX, 3);
    ProgressSetI32(&g_progress, PROGRESSBLOCK_WORLD, 13);
    LevelAchievementFlags = {0, 1, 0, 6};
    EXPECT_EQ(ACHIEVEMENTS_EvaluateLevelEnd(), 3);
    ACHIEVEMENTS_WriteAchievements();
    for (const char *id : {"collectSix", "beatWobbul"})
        EXPECT_TRUE(StoreKitIsUnlocked(id)) << id;
    EXPECT_FALSE(StoreKitIsUnlocked("noHit")) << "one of nine boss levels";
    for (const char *id : {"firstSecret", "crystalCollect", "desertChallenge", "allJiggies", "cagedPlimm", "partyGames",
                           "noCollect", "beatSentinel"}) {
        ACHIEVEMENTS_IncrementAchievement(id, 0.0);
        EXPECT_EQ(errors(std::string("ACHIEVEMENTS_IncrementAchievement: Increment Achievement failed.")), 0) << id;
    }
    EXPECT_TRUE(std::ifstream(path("storekit.dat")).good());

    /* The next session reads the statistics back from the local file. */
    ACHIEVEMENTS_Reset();
    StoreKitReset();
    ACHIEVEMENTS_SetWaitLimit(200000000ull);
    StoreKitSetDataFolder(dir_);
    StoreKitScript(STOREKIT_SUCCESS, STOREKIT_SUCCESS, STOREKIT_SUCCESS);
    ACHIEVEMENTS_Init(db);
    ASSERT_TRUE(AchievementManager::IsInitialized());
    EXPECT_EQ(AchievementManager::GetAchievementValue("beatWobbul"), 1.0);
    EXPECT_EQ(AchievementManager::GetAchievementValue("noHit"), 1.0);
    EXPECT_TRUE(StoreKitIsUnlocked("collectSix"));
    TARQDB_Close(db);
}

/* Both files are read only when they are plain files of a sane size: a FIFO would hold
 * the start-up for ever, /dev/zero would be read without end, and a file of nested
 * brackets must not exhaust the parser's stack (nesting deeper than any real file is
 * refused). Each is refused with a logged error. */
TEST_F(Achievements, OddConfigurationFilesAreRefusedWithAnError)
{
    const std::string deep(200000, '[');
    const std::string closedDeep = "{\"client_id\": \"1\", \"client_secret\": \"2\", \"x\": " + deep +
                                   std::string(200000, ']') + "}";
    enum Kind { FIFO, ZERO, BIG, TEXT };
    struct Case {
        const char *what;
        Kind kind;
        std::string text;
        const char *message;
    } cases[] = {
        {"a FIFO", FIFO, "", "is not a file."},
        {"linked to /dev/zero", ZERO, "", "is not a file."},
        {"over the size bound", BIG, std::string((1u << 20) + 1, ' '), "is larger than 1048576 bytes."},
        {"200,000 open brackets", TEXT, deep, "JSON parse failed."},
        {"200,000 brackets closed in an object", TEXT, closedDeep, "JSON parse failed."},
        {"a value 256 deep", TEXT,
         "{\"client_id\": \"1\", \"client_secret\": \"2\", \"x\": " + std::string(255, '[') + std::string(255, ']') + "}",
         nullptr},
    };
    for (const char *file : {ACHIEVEMENTS_CONFIG_FILE, ACHIEVEMENTS_GALAXY_CONFIG}) {
        const bool galaxy = strcmp(file, ACHIEVEMENTS_GALAXY_CONFIG) == 0;
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(file) + ": " + c.what);
            ACHIEVEMENTS_Reset();
            ACHIEVEMENTS_SetWaitLimit(200000000ull);
            StoreKitScript(STOREKIT_OFFLINE, STOREKIT_SUCCESS, STOREKIT_SUCCESS);
            CapturedLog().clear();
            remove(path(file).c_str());
            if (c.kind == FIFO)
                ASSERT_EQ(mkfifo(path(file).c_str(), 0600), 0);
            else if (c.kind == ZERO)
                ASSERT_EQ(symlink("/dev/zero", path(file).c_str()), 0);
            else
                write(file, galaxy ? c.text : scrambled(c.text));
            if (galaxy) {
                /* The store is offline: a file that reads and parses ends at the sign-in. */
                EXPECT_FALSE(LoadGOGConfig());
            } else {
                EXPECT_EQ(AchievementManager::LoadConfig(), c.message == nullptr);
            }
            if (c.message) {
                EXPECT_EQ(CountLog(c.message, -SDL_LOG_PRIORITY_ERROR), 1);
            }
        }
        remove(path(file).c_str());
    }
}

} // namespace
