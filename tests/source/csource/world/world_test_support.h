/*
 * world_test_support.h -- what the game world's tests share: the data formats' stand-ins
 * (arenas, log recorder, wad stand-in, sample data paths), the sample database, and a
 * fixture with the whole game reset and the stand-ins installed.
 */
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "source/csource/app/tarqdb.h"
#include "tests/formats/formats_test_support.h"
#include "tests/source/csource/game_test_support.h"

namespace worldtest {

/* The built sample game's database as the game's own (g_TarqDatabase); a fatal failure
 * when it is not built, so call it under ASSERT_NO_FATAL_FAILURE. */
inline void OpenSampleDatabase()
{
    std::string db = GameDir() + "/tarq.db";
    ASSERT_TRUE(Exists(db)) << db << " is missing: build the game_data target";
    g_TarqDatabase = TARQDB_Open(db.c_str());
    ASSERT_NE(g_TarqDatabase, nullptr);
}

/* The sample database copied to copy with the statement sql run on it, and opened in
 * place of the one open (the game folder's own stays as built). */
inline void OpenSampleDatabaseCopy(const std::string &copy, const std::string &sql)
{
    TARQDB_Close(g_TarqDatabase);
    g_TarqDatabase = nullptr;
    std::filesystem::copy_file(GameDir() + "/tarq.db", copy, std::filesystem::copy_options::overwrite_existing);
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(copy.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(db);
    g_TarqDatabase = TARQDB_Open(copy.c_str());
    ASSERT_NE(g_TarqDatabase, nullptr);
}

/* The library begun in a fresh folder (dir_), the whole game reset, the stand-ins installed. */
class WorldTest : public GameFileTest {
protected:
    void SetUp() override
    {
        GameFileTest::SetUp();
        InstallWorldStandIns();
    }
    void TearDown() override
    {
        WORLD_SetServices(nullptr);
        GameFileTest::TearDown();
    }
    std::string Sample(const std::string &relative) { return SampleFile(relative); }
};

} // namespace worldtest
