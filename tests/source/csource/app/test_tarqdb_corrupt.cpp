/*
 * The game database from damaged files and from odd values: the sample database built
 * from the game's SQL, then cut and with flipped bytes; and tables whose rows hold
 * nulls, wrong types and oversized values. Opening is refused with a logged error or
 * every look-up comes back, with bounded copies, without reading past what SQLite gives.
 */
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include <sqlite3.h>

#include "source/csource/app/tarqdb.h"
#include "tests/support/log_capture.h"
#include "tests/support/corrupt_cases.h"
#include "tests/source/csource/game_test_support.h"
#include "tools/mkdb/dbbuild.h"

namespace {

using Case = CorruptCase;

class DatabaseCorrupt : public GameFileTest {
protected:
    void SetUp() override
    {
        GameFileTest::SetUp();
        CaptureLogs();
        VxLogLevelSet(0);
        g_LanguageIndex = 0;
    }
    static void CountEntry(TarqDatabase *, void *user, int, const char *file_name)
    {
        if (file_name)
            *(size_t *)user += strlen(file_name);
    }
    /* Every look-up of the game on an open handle, in both text modes. */
    void LookUpEverything(TarqDatabase *db)
    {
        for (uint8_t pseudo : {0, 1}) {
            g_PseudoLocalisation = pseudo;
            for (const char *token : {"Hello", "Lives", "HitAKey", "GameName", ""}) {
                const char *text = TARQDB_GetText(db, token);
                ASSERT_NE(text, nullptr);
                (void)strlen(text);
            }
            (void)TARQDB_FindTokens(db, "e", 1);
        }
        g_PseudoLocalisation = 0;
        (void)TARQDB_GetLanguage(db);
        (void)TARQDB_GetLanguageIndex(db);
        for (int mode = -1; mode < 3; mode++)
            for (uint32_t n : {0u, 3u, 7u, 10u, 11u}) {
                int32_t id, start, end;
                const char *file = TARQDB_GetTrack(db, mode, n, &id, &start, &end);
                if (file)
                    (void)strlen(file);
            }
        int modes = TARQDB_GetTrackRemapModeCount(db);
        for (int m = -1; m <= modes + 1 && m < 64; m++) {
            const char *name = TARQDB_GetTrackRemapModeName(db, m);
            if (name)
                (void)strlen(name);
        }
        (void)TARQDB_GetStratDirectoryCount(db);
        size_t total = 0;
        (void)TARQDB_ForEachStratDirectoryEntry(db, CountEntry, &total);
        for (int level : {0, 10, 11, -1}) {
            const char *name = TARQDB_GetMapName(db, level);
            if (name)
                (void)strlen(name);
            (void)TARQDB_GetSublevelCount(db, level);
            int32_t a, b, c, d;
            (void)TARQDB_GetBackgroundClear(db, level, &a, &b, &c);
            const char *intro = nullptr;
            if (TARQDB_GetIntro(db, level, &intro, &a, &b, &d) == 0 && intro)
                (void)strlen(intro);
        }
        for (const char *strat : {"Hero", "ABCDEFGHIJKLMNOPQRSTUVWX", "Short", "Nobody"}) {
            StratIndexEntry entry;
            (void)TARQDB_GetStratIndex(db, strat, &entry);
        }
        (void)TARQDB_CheckAchievementHash(db, std::vector<uint8_t>{1, 2, 3});
    }
    /* Opens name; when it opens, looks everything up and closes it. */
    void OpenAndLookUp(const std::string &name)
    {
        TarqDatabase *db = TARQDB_Open(path(name).c_str());
        if (!db)
            return;
        LookUpEverything(db);
        TARQDB_Close(db);
    }
};

std::vector<std::string> GameSql()
{
    std::vector<std::string> files = {TestSourceDir() + "/data/db/schema.sql"};
    for (const char *f : {"data_10_texts.sql", "data_20_music.sql", "data_30_strats.sql", "data_40_maps.sql"})
        files.push_back(TestSourceDir() + "/data/db/" + f);
    return files;
}

TEST_F(DatabaseCorrupt, DamagedDatabaseFilesOpenOrAreRefused)
{
    std::string error;
    ASSERT_TRUE(DBBUILD_FromFiles(path("tarq.db"), GameSql(), &error)) << error;
    std::string good = readFile("tarq.db");
    ASSERT_FALSE(good.empty());
    OpenAndLookUp("tarq.db");
    std::vector<Case> cases;
    /* Cut inside the header, then at every page boundary and between. */
    /* The header's page size, counts, cookies and encoding get huge values. */
    CorruptCasesInto(cases, good, 0xDB,
                     {.truncate_up_to = 100, .truncate_stride = 1024, .flips = 100, .flip_bytes = 4, .fields = 0,
                      .slices = 0, .le_fields_from = 16, .le_fields_to = 48});
    for (size_t i = 0; i < cases.size(); i++) {
        SCOPED_TRACE("case " + std::to_string(i) + ": " + cases[i].what);
        writeFile("fuzz.db", cases[i].bytes);
        OpenAndLookUp("fuzz.db");
        if (HasFailure())
            return;
    }
}

/* Rows the build accepts (SQLite keeps any value in any column) but the game never
 * writes: nulls, blobs, negative and huge numbers, texts longer than their fields. */
TEST_F(DatabaseCorrupt, OddValuesInEveryTableAreReadSafely)
{
    const std::string longText = std::string(5000, 'L');
    /* One row a statement: the schema refuses some (its constraints), the rest go in. */
    const std::string rows[] = {
        "INSERT INTO LangTokens (token, lang, value) VALUES ('Hello', 'en', NULL)",
        "INSERT INTO LangTokens (token, lang, value) VALUES ('Lives', 'en', x'00ff00')",
        "INSERT INTO LangTokens (token, lang, value) VALUES ('GameName', 'en', '%s%s%n%99999d')",
        "INSERT INTO LangTokens (token, lang, value) VALUES ('HitAKey', NULL, 12345)",
        "INSERT INTO LangTokens (token, lang, value) VALUES (x'48656c6c6f', 'en', x'')",
        "INSERT INTO LangTokens (token, lang, value) VALUES ('Long', 'en', '" + longText + "')",
        "INSERT INTO LangTokens (token, lang, value) VALUES ('" + longText + "', 'en', 'x')",
        "INSERT INTO Tracks (track_id, file, start_sample, end_sample) VALUES (3, NULL, -1, 99999999999)",
        "INSERT INTO Tracks (track_id, file, start_sample, end_sample) VALUES (7, x'', NULL, 'text')",
        "INSERT INTO Tracks (track_id, file, start_sample, end_sample) VALUES (11, '" + longText + "', 0, 1)",
        "INSERT INTO TrackRemapModes (mode_id, token) VALUES (0, NULL)",
        "INSERT INTO TrackRemapModes (mode_id, token) VALUES (1, 'Nothing')",
        "INSERT INTO TrackRemapModes (mode_id, token) VALUES (-5, x'41')",
        "INSERT INTO TrackRemapModes (mode_id, token) VALUES (99999, 'x')",
        "INSERT INTO TrackRemap (track_id, map_id, mode_id) VALUES (NULL, 10, 0)",
        "INSERT INTO TrackRemap (track_id, map_id, mode_id) VALUES (7, 10, 1)",
        "INSERT INTO TrackRemap (track_id, map_id, mode_id) VALUES (3, 11, NULL)",
        "INSERT INTO StratDirectory (filename) VALUES (NULL)",
        "INSERT INTO StratDirectory (filename) VALUES ('')",
        "INSERT INTO StratDirectory (filename) VALUES (x'00')",
        "INSERT INTO StratDirectory (filename) VALUES ('" + longText + "')",
        "INSERT INTO StratIndex (name, file_name, pc, dummy, var_size) VALUES ('Hero', NULL, 99999999, -7, 70000)",
        "INSERT INTO StratIndex (name, file_name, pc, dummy, var_size) VALUES ('ABCDEFGHIJKLMNOPQRSTUVWX',"
        " x'4142434445464748494a', NULL, NULL, NULL)",
        "INSERT INTO StratIndex (name, file_name, pc, dummy, var_size) VALUES ('Short', 'LONGLONGNAME', 'pc', 1.5,"
        " x'ff')",
        "INSERT INTO StratIndex (name, file_name, pc, dummy, var_size) VALUES ('Nobody', '" + longText +
            "', 1, 1, 1)",
        "INSERT INTO MapInfo (entry_id, name, `count`) VALUES (10, NULL, -3)",
        "INSERT INTO MapInfo (entry_id, name, `count`) VALUES (0, x'00', 99999999999)",
        "INSERT INTO MapInfo (entry_id, name, `count`) VALUES (11, '" + longText + "', 'many')",
        "INSERT INTO BackgroundClear (`index`, screen_red, screen_green, screen_blue, sky_red, sky_green, sky_blue,"
        " clear_screen) VALUES (0, NULL, -1, 300, 'red', x'ff', 1e300, NULL)",
        "INSERT INTO BackgroundClear (`index`, screen_red, screen_green, screen_blue, sky_red, sky_green, sky_blue,"
        " clear_screen) VALUES (10, 99999999999, -99999999999, 0, 0, 0, 0, 7)",
        "INSERT INTO `Intro` (`index`, file, number, map, submap) VALUES (0, NULL, NULL, NULL, NULL)",
        "INSERT INTO `Intro` (`index`, file, number, map, submap) VALUES (10, x'', -1, 99999999999, 'x')",
        "INSERT INTO `Intro` (`index`, file, number, map, submap) VALUES (11, '" + longText + "', 1, 1, 1)",
        "INSERT INTO AchievementHash (hash, salt) VALUES (x'0102', x'')",
        "INSERT INTO AchievementHash (hash, salt) VALUES ('0123456789', NULL)",
    };
    std::string error;
    ASSERT_TRUE(DBBUILD_FromFiles(path("schema.db"), {GameSql()[0]}, &error)) << error;
    std::string schemaOnly = readFile("schema.db");
    /* Each row alone, then all of them together. */
    for (size_t i = 0; i <= sizeof rows / sizeof rows[0]; i++) {
        SCOPED_TRACE(i < sizeof rows / sizeof rows[0] ? rows[i].substr(0, 120) : std::string("every row"));
        writeFile("odd.db", schemaOnly);
        sqlite3 *raw = nullptr;
        ASSERT_EQ(sqlite3_open(path("odd.db").c_str(), &raw), SQLITE_OK);
        for (size_t k = 0; k < sizeof rows / sizeof rows[0]; k++)
            if (k == i || i == sizeof rows / sizeof rows[0])
                sqlite3_exec(raw, rows[k].c_str(), nullptr, nullptr, nullptr);
        sqlite3_close(raw);
        TarqDatabase *handle = TARQDB_Open(path("odd.db").c_str());
        ASSERT_NE(handle, nullptr) << "every table is there";
        LookUpEverything(handle);
        TARQDB_Close(handle);
        if (HasFailure())
            return;
    }
}

} // namespace
