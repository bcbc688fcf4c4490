#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "source/csource/app/savemanager.h"
#include "source/csource/app/tarqdb.h"
#include "tests/support/log_capture.h"
#include "tests/source/csource/game_test_support.h"
#include "tools/mkdb/dbbuild.h"

namespace {

std::string schemaSql()
{
    std::ifstream in(TestSourceDir() + "/data/db/schema.sql");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

/* A small database on the game's own schema. */
const char *const kFixtureData = R"SQL(
INSERT INTO LangTokens (token, lang, value) VALUES
    ('Common',  NULL, 'for everyone'),
    ('Hello',   'en', 'Hello'),
    ('Hello',   'de', 'Hallo'),
    ('Hello',   NULL, 'Hi'),
    ('OnlyEn',  'en', 'English only'),
    ('Pseudo',  'en', 'Ab cd'),
    ('Accent',  'en', 'é' || char(9) || 'x' || char(10) || 'y'),
    ('Format',  'en', '%s%n%p'),
    ('CredA',   'en', 'credit en'),
    ('CredB',   'de', 'credit de'),
    ('ModeA',   'de', 'Modus A');
INSERT INTO Tracks (track_id, file, start_sample, end_sample) VALUES
    (3, 'three.ogg', 100, 200), (7, 'seven.ogg', 0, 999);
INSERT INTO TrackRemapModes (mode_id, token) VALUES (0, 'ModeA'), (1, 'Nothing');
INSERT INTO TrackRemap (track_id, map_id, mode_id) VALUES (3, 10, 0), (7, 10, 1);
INSERT INTO StratDirectory (filename) VALUES ('ALPHA'), ('BETA'), ('GAMMA');
INSERT INTO StratIndex (name, file_name, pc, dummy, var_size) VALUES
    ('ABCDEFGHIJKLMNOPQRSTUVWX', 'FILENAME', -2, 200, 255),
    ('Short', 'S', 40000, 1, 2);
INSERT INTO MapInfo (entry_id, name, `count`) VALUES (10, 'Mossy Hollow', 2), (0, 'Front', 1);
INSERT INTO BackgroundClear (`index`, screen_red, screen_green, screen_blue, sky_red, sky_green, sky_blue,
                             clear_screen) VALUES (4, 1, 2, 3, 255, 128, 0, 0);
INSERT INTO `Intro` (`index`, file, number, map, submap) VALUES (2, 'intro', 5, 10, 1);
)SQL";

class Database : public GameFileTest {
protected:
    void SetUp() override
    {
        GameFileTest::SetUp();
        CaptureLogs();
        unsetenv("LANGUAGE");
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        setenv("LANG", "en_GB.UTF-8", 1);
    }
    void TearDown() override
    {
        TARQDB_Close(db_);
        GameFileTest::TearDown();
    }
    void build(const std::string &data, const char *name = "fixture.db")
    {
        std::string error;
        ASSERT_TRUE(DBBUILD_FromText(path(name), schemaSql() + data, &error)) << error;
    }
    TarqDatabase *open(const char *name = "fixture.db")
    {
        TARQDB_Close(db_);
        db_ = TARQDB_Open(path(name).c_str());
        return db_;
    }
    TarqDatabase *db_ = nullptr;
};

TEST_F(Database, LanguageFallback)
{
    build(kFixtureData);
    ASSERT_NE(open(), nullptr);
    struct {
        int language;
        const char *token;
        const char *text; /* null: no text */
    } rows[] = {
        {0, "Hello", "Hello"},       {1, "Hello", "Hallo"},          {2, "Hello", "Hi"},
        {0, "Common", "for everyone"}, {1, "Common", "for everyone"}, {4, "Common", "for everyone"},
        {0, "OnlyEn", "English only"}, {1, "OnlyEn", nullptr},       {0, "Missing", nullptr},
    };
    for (auto &row : rows) {
        SCOPED_TRACE(std::string(row.token) + " in " + SupportedLanguages[row.language]);
        g_LanguageIndex = row.language;
        const char *text = TARQDB_LookupToken(db_, row.token, strlen(row.token));
        if (row.text)
            EXPECT_STREQ(text, row.text);
        else
            EXPECT_EQ(text, nullptr);
        EXPECT_STREQ(TARQDB_GetText(db_, row.token), row.text ? row.text : row.token);
    }
    EXPECT_EQ(CountLog("Unknown language token 'Missing'.", VX_LOG_DEBUG, "TARQDB"), 2);
    /* Every query logs its expanded SQL at level 5. */
    EXPECT_GE(CountLog("SELECT value FROM LangTokens WHERE token = 'Hello' AND (lang = 'de' OR lang IS NULL)",
                       VX_LOG_VERBOSE, "TARQDB"),
              1);
    /* A token is a bound value, never SQL. */
    const char *hostile = "x' OR '1'='1";
    EXPECT_EQ(TARQDB_LookupToken(db_, hostile, strlen(hostile)), nullptr);
    /* Only the given length of the token counts. */
    EXPECT_STREQ(TARQDB_LookupToken(db_, "CommonXYZ", 6), "for everyone");
    EXPECT_EQ(TARQDB_LookupToken(db_, "Common", 0), nullptr);
}

TEST_F(Database, SystemLanguage)
{
    build(kFixtureData);
    struct {
        const char *lang; /* null: unset */
        const char *code;
        int index;
    } rows[] = {
        {"de_DE.UTF-8", "de", 1}, {"fr_FR", "fr", 2}, {"pt_BR.UTF-8", "pt", 0}, {nullptr, "en", 0}, {"", "en", 0},
    };
    for (auto &row : rows) {
        SCOPED_TRACE(row.lang ? row.lang : "(unset)");
        if (row.lang)
            setenv("LANG", row.lang, 1);
        else
            unsetenv("LANG");
        g_LanguageIndex = -1;
        ASSERT_NE(open(), nullptr);
        EXPECT_EQ(TARQDB_GetLanguage(db_), row.code);
        EXPECT_EQ(TARQDB_GetLanguageIndex(db_), row.index);
    }
    /* No locale at all: the texts are the English ones. */
    unsetenv("LANG");
    CapturedLog().clear();
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(CountLog("No system language reported, using \"en\".", VX_LOG_INFO, "TARQDB"), 1);
    g_LanguageIndex = TARQDB_GetLanguageIndex(db_);
    EXPECT_STREQ(TARQDB_GetText(db_, "Hello"), "Hello");
    /* The index chosen later wins over the system language. */
    g_LanguageIndex = 1;
    EXPECT_EQ(TARQDB_GetLanguage(db_), "de");
}

TEST_F(Database, PseudoLocalisation)
{
    build(kFixtureData);
    ASSERT_NE(open(), nullptr);
    g_LanguageIndex = 0;
    g_PseudoLocalisation = 1;
    EXPECT_STREQ(TARQDB_GetText(db_, "Pseudo"), "AAbb ccdd");
    EXPECT_STREQ(TARQDB_GetText(db_, "Accent"), "éé\t\txx\nyy");
    g_PseudoLocalisation = 0;
    EXPECT_STREQ(TARQDB_GetText(db_, "Pseudo"), "Ab cd");
}

TEST_F(Database, FindTokensCoversEveryLanguage)
{
    build(kFixtureData);
    ASSERT_NE(open(), nullptr);
    g_LanguageIndex = 0;
    std::vector<std::string> found = TARQDB_FindTokens(db_, "Cred", 4);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], "credit en");
    EXPECT_EQ(found[1], "credit de");
    EXPECT_TRUE(TARQDB_FindTokens(db_, "", 0).empty());
    EXPECT_TRUE(TARQDB_FindTokens(nullptr, "Cred", 4).empty());
    EXPECT_TRUE(TARQDB_FindTokens(db_, "zzz", 3).empty());
}

TEST_F(Database, TracksAndModes)
{
    build(kFixtureData);
    ASSERT_NE(open(), nullptr);
    int32_t id = -1, start = -1, end = -1;
    EXPECT_STREQ(TARQDB_GetTrack(db_, 0, 10, &id, &start, &end), "three.ogg");
    EXPECT_EQ(id, 3);
    EXPECT_EQ(start, 100);
    EXPECT_EQ(end, 200);
    EXPECT_STREQ(TARQDB_GetTrack(db_, 1, 10, &id, nullptr, nullptr), "seven.ogg");
    EXPECT_EQ(id, 7);
    EXPECT_STREQ(TARQDB_GetTrack(db_, -1, 3, nullptr, nullptr, nullptr), "three.ogg");
    EXPECT_EQ(TARQDB_GetTrack(db_, 0, 99, &id, nullptr, nullptr), nullptr);
    EXPECT_EQ(CountLog("Unknown track for mode(0, 99)", VX_LOG_WARNING, "TARQDB"), 1);
    EXPECT_EQ(TARQDB_GetTrackRemapModeCount(db_), 2);
    g_LanguageIndex = 1;
    EXPECT_STREQ(TARQDB_GetTrackRemapModeName(db_, 0), "Modus A");
    EXPECT_EQ(TARQDB_GetTrackRemapModeName(db_, 1), nullptr);
    EXPECT_EQ(CountLog("Invalid remap mode.", VX_LOG_WARNING), 1);
}

TEST_F(Database, StratDirectoryAndIndex)
{
    build(kFixtureData);
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(TARQDB_GetStratDirectoryCount(db_), 3);
    std::vector<std::string> names;
    auto collect = [](TarqDatabase *, void *user, int index, const char *name) {
        auto *out = (std::vector<std::string> *)user;
        EXPECT_EQ(index, (int)out->size());
        out->push_back(name);
    };
    EXPECT_EQ(TARQDB_ForEachStratDirectoryEntry(db_, collect, &names), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"ALPHA", "BETA", "GAMMA"}));
    EXPECT_EQ(TARQDB_ForEachStratDirectoryEntry(db_, nullptr, nullptr), -1);

    StratIndexEntry entry;
    memset(&entry, 0x77, sizeof entry);
    EXPECT_EQ(TARQDB_GetStratIndex(db_, "ABCDEFGHIJKLMNOPQRSTUVWX", &entry), 1);
    EXPECT_EQ(memcmp(entry.name, "ABCDEFGHIJKLMNOPQRSTUVWX", 24), 0); /* no terminator */
    EXPECT_EQ(memcmp(entry.file_name, "FILENAME", 8), 0);
    EXPECT_EQ(entry.pc, -2);
    EXPECT_EQ(entry.dummy, 200);
    EXPECT_EQ(entry.var_size, 255);
    memset(&entry, 0x77, sizeof entry);
    EXPECT_EQ(TARQDB_GetStratIndex(db_, "Short", &entry), 1);
    EXPECT_STREQ(entry.name, "Short");
    EXPECT_EQ(entry.name[23], 0);
    EXPECT_STREQ(entry.file_name, "S");
    EXPECT_EQ(entry.pc, (int16_t)40000);
    EXPECT_EQ(TARQDB_GetStratIndex(db_, "Nobody", &entry), -1);
    EXPECT_EQ(CountLog("Unknown strat 'Nobody'.", VX_LOG_WARNING), 1);
    EXPECT_EQ(TARQDB_GetStratIndex(db_, nullptr, &entry), -1);
    EXPECT_EQ(TARQDB_GetStratIndex(db_, "Short", nullptr), -1);
}

TEST_F(Database, EmptyStratDirectory)
{
    build("");
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(TARQDB_GetStratDirectoryCount(db_), 0);
    int calls = 0;
    auto count = [](TarqDatabase *, void *user, int, const char *) { ++*(int *)user; };
    EXPECT_EQ(TARQDB_ForEachStratDirectoryEntry(db_, count, &calls), 0);
    EXPECT_EQ(calls, 0);
}

TEST_F(Database, LevelsBackgroundsAndIntros)
{
    build(kFixtureData);
    ASSERT_NE(open(), nullptr);
    EXPECT_STREQ(TARQDB_GetMapName(db_, 10), "Mossy Hollow");
    EXPECT_EQ(TARQDB_GetSublevelCount(db_, 10), 2);
    EXPECT_EQ(TARQDB_GetMapName(db_, 55), nullptr);
    EXPECT_EQ(TARQDB_GetSublevelCount(db_, 55), 0);
    EXPECT_EQ(CountLog("Unknown level number 55.", VX_LOG_WARNING), 2);

    int32_t screen = -1, sky = -1, clear = -1;
    EXPECT_EQ(TARQDB_GetBackgroundClear(db_, 4, &screen, &sky, &clear), 0);
    EXPECT_EQ(screen, 0x010203);
    EXPECT_EQ(sky, 0xFF8000);
    EXPECT_EQ(clear, 0);
    /* Unknown index and no database: the defaults. */
    EXPECT_EQ(TARQDB_GetBackgroundClear(db_, 5, &screen, &sky, &clear), -1);
    EXPECT_EQ(screen, 0);
    EXPECT_EQ(sky, 0);
    EXPECT_EQ(clear, 1);
    EXPECT_EQ(CountLog("Unknown background 5.", VX_LOG_WARNING), 1);
    screen = sky = clear = 9;
    EXPECT_EQ(TARQDB_GetBackgroundClear(nullptr, 4, &screen, &sky, &clear), -1);
    EXPECT_EQ(screen, 0);
    EXPECT_EQ(sky, 0);
    EXPECT_EQ(clear, 1);

    const char *file = nullptr;
    int32_t number = 0, map = 0, submap = 0;
    EXPECT_EQ(TARQDB_GetIntro(db_, 2, &file, &number, &map, &submap), 0);
    EXPECT_STREQ(file, "intro");
    EXPECT_EQ(number, 5);
    EXPECT_EQ(map, 10);
    EXPECT_EQ(submap, 1);
    EXPECT_EQ(TARQDB_GetIntro(db_, 3, &file, &number, &map, &submap), -1);
    EXPECT_EQ(CountLog("Unknown intro 3.", VX_LOG_WARNING), 1);
}

TEST_F(Database, AchievementHash)
{
    const std::string salt = "pepper", body = "{\"a\":1}";
    std::string salted = salt + body;
    uint64_t hash = HashFnv1_64(salted.data(), salted.size());
    char hex[17];
    snprintf(hex, sizeof hex, "%016llx", (unsigned long long)__builtin_bswap64(hash));
    build(std::string("INSERT INTO AchievementHash (hash, salt) VALUES (x'") + hex + "', CAST('pepper' AS BLOB));");
    ASSERT_NE(open(), nullptr);
    std::vector<uint8_t> file(body.begin(), body.end());
    EXPECT_EQ(TARQDB_CheckAchievementHash(db_, std::move(file)), 1);
    EXPECT_TRUE(file.empty());
    std::vector<uint8_t> other = {'{', '}'};
    EXPECT_EQ(TARQDB_CheckAchievementHash(db_, std::move(other)), 0);
    EXPECT_EQ(TARQDB_CheckAchievementHash(db_, std::vector<uint8_t>()), 0);

    build("", "empty.db");
    ASSERT_NE(open("empty.db"), nullptr);
    EXPECT_EQ(TARQDB_CheckAchievementHash(db_, std::vector<uint8_t>{1, 2}), 0);
    EXPECT_EQ(CountLog("No entries in AchievementHash.", VX_LOG_WARNING), 1);
}

TEST_F(Database, OpenFailures)
{
    EXPECT_EQ(open("missing.db"), nullptr);
    EXPECT_EQ(CountLog("Error opening database: ", VX_LOG_ERROR, "TARQDB"), 1);

    std::string error;
    ASSERT_TRUE(DBBUILD_FromText(path("partial.db"), "CREATE TABLE LangTokens (token, lang, value);", &error));
    EXPECT_EQ(open("partial.db"), nullptr);
    EXPECT_EQ(CountLog("Error preparing query: no such table", VX_LOG_ERROR, "TARQDB"), 1);
    EXPECT_EQ(CountLog("  SELECT hash, salt FROM AchievementHash;", VX_LOG_VERBOSE, "TARQDB"), 1);

    writeFile("garbage.db", std::string(4096, 'g'));
    EXPECT_EQ(open("garbage.db"), nullptr);

    /* A FIFO or a folder in the database's place is refused before SQLite opens it (its
     * open of a FIFO would wait for a writer for ever). */
    ASSERT_EQ(mkfifo(path("pipe.db").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(path("folder.db").c_str(), 0700), 0);
    for (const char *odd : {"pipe.db", "folder.db"}) {
        SCOPED_TRACE(odd);
        EXPECT_EQ(open(odd), nullptr);
        EXPECT_EQ(CountLog("Error opening database: " + path(odd) + " is not a file", VX_LOG_ERROR, "TARQDB"), 1);
    }

    /* Every look-up accepts a null handle. */
    EXPECT_EQ(TARQDB_LookupToken(nullptr, "Hello", 5), nullptr);
    EXPECT_STREQ(TARQDB_GetText(nullptr, "Hello"), "Hello");
    EXPECT_EQ(TARQDB_GetTrack(nullptr, 0, 1, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(TARQDB_GetTrackRemapModeCount(nullptr), -1);
    EXPECT_EQ(TARQDB_GetStratDirectoryCount(nullptr), -1);
    EXPECT_EQ(TARQDB_GetSublevelCount(nullptr, 10), 0);
    EXPECT_EQ(TARQDB_GetIntro(nullptr, 0, nullptr, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(TARQDB_CheckAchievementHash(nullptr, std::vector<uint8_t>{1}), 0);
    TARQDB_Close(nullptr);
}

TEST_F(Database, TheSampleGameDatabase)
{
    /* The game's own SQL, as the build turns it into tarq.db. */
    std::vector<std::string> files = {TestSourceDir() + "/data/db/schema.sql"};
    for (const char *f : {"data_10_texts.sql", "data_20_music.sql", "data_30_strats.sql", "data_40_maps.sql"})
        files.push_back(TestSourceDir() + "/data/db/" + f);
    /* The strat index rows that stratasm writes from the sample programs. */
    files.push_back(TestGameDir() + "/../strats/stratindex.sql");
    std::string error;
    ASSERT_TRUE(DBBUILD_FromFiles(path("tarq.db"), files, &error)) << error;
    ASSERT_NE(open("tarq.db"), nullptr);
    g_LanguageIndex = 1;
    EXPECT_STREQ(TARQDB_GetText(db_, "HitAKey"), "Beliebige Taste drücken");
    EXPECT_STREQ(TARQDB_GetText(db_, "CantMakeWindow"), "The game could not open its window.");
    EXPECT_STREQ(TARQDB_GetText(db_, "TarqMes"), "Message from Tarq! Mirewood");
    g_LanguageIndex = 0;
    EXPECT_STREQ(TARQDB_GetText(db_, "Lives"), "lives");
    EXPECT_GT(TARQDB_GetStratDirectoryCount(db_), 0);
    EXPECT_EQ(TARQDB_GetTrackRemapModeCount(db_), 2);
    EXPECT_STREQ(TARQDB_GetTrack(db_, -1, 11, nullptr, nullptr, nullptr), "title.ogg");
    EXPECT_GT(TARQDB_GetSublevelCount(db_, 10), 0);
    StratIndexEntry entry;
    EXPECT_EQ(TARQDB_GetStratIndex(db_, "Hero", &entry), 1);
    int32_t screen, sky, clear;
    EXPECT_EQ(TARQDB_GetBackgroundClear(db_, 0, &screen, &sky, &clear), 0);
    EXPECT_EQ(TARQDB_GetIntro(db_, 0, nullptr, nullptr, nullptr, nullptr), 0);
    /* The build would reject SQL that does not run. */
    EXPECT_FALSE(DBBUILD_FromText(path("bad.db"), "CREATE TABLE t (a); INSERT INTO nowhere VALUES (1);", &error));
    EXPECT_NE(error.find("no such table"), std::string::npos);
    EXPECT_FALSE(std::ifstream(path("bad.db")).good());
}

} // namespace
