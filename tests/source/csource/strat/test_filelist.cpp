#include <string.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "source/csource/strat/filelist.h"
#include "source/csource/app/platformlayer.h"
#include "source/csource/app/tarqdb.h"
#include "tests/source/csource/game_test_support.h"
#include "tools/mkdb/dbbuild.h"

namespace {

class FileListTest : public GameFileTest {
protected:
    void SetUp() override
    {
        GameFileTest::SetUp();
        setenv("LANG", "en_GB.UTF-8", 1);
        memset(&platform_, 0, sizeof platform_);
        arena_.assign(4096, 0xEE);
        platform_.gameBegin = platform_.gamePos = arena_.data();
        platform_.gameEnd = arena_.data() + arena_.size();
        saved_ = g_platform;
        g_platform = &platform_;
    }
    void TearDown() override
    {
        TARQDB_Close(g_TarqDatabase);
        g_TarqDatabase = nullptr;
        g_platform = saved_;
        FileList = nullptr;
        FileListCount = 0;
        GameFileTest::TearDown();
    }
    void open(const std::string &directory_rows)
    {
        std::ifstream in(TestSourceDir() + "/data/db/schema.sql");
        std::stringstream schema;
        schema << in.rdbuf();
        std::string error;
        std::string rows = directory_rows.empty()
                               ? ""
                               : "INSERT INTO StratDirectory (filename) VALUES " + directory_rows + ";";
        ASSERT_TRUE(DBBUILD_FromText(path("t.db"), schema.str() + rows, &error)) << error;
        g_TarqDatabase = TARQDB_Open(path("t.db").c_str());
        ASSERT_NE(g_TarqDatabase, nullptr);
    }
    PlatformContext platform_;
    PlatformContext *saved_ = nullptr;
    std::vector<vx_uint8> arena_;
};

TEST_F(FileListTest, LoadsTheDirectoryAndFindsByName)
{
    open("('BIRD.BIN'), ('CRYSTAL1.MOD'), ('CRYSTAL2.MOD'), ('LONGNAME1234.ANI'), ('TARQ.ANI')");
    FILELIST_Load();
    FILELIST_BuildIndex();
    ASSERT_EQ(FileListCount, 5);
    EXPECT_GE((vx_uint8 *)FileList, arena_.data()); /* in the game arena */
    EXPECT_EQ(std::string(FileList[3].name, FILELIST_NAME_LEN), "LONGNAME1234"); /* cut, not terminated */
    EXPECT_EQ(FileList[1].state, 0u);
    EXPECT_EQ(FileList[1].data, nullptr);

    struct {
        const char *sought;
        vx_int32 found;
    } table[] = {
        {"CRYSTAL1.MOD", 1},
        {"STRATS\\MODELS\\CRYSTAL2.MOD", 2}, /* any folder in front */
        {"CRYSTAL", 1},                     /* matching stops at the end of the sought text */
        {"LONGNAME1234XYZ", 3},             /* or after twelve characters */
        {"TARQ.ANI", 4},
        {"DOG", -1},                        /* no D: the search runs on to the end */
        {"ZEBRA", -1},                      /* past every entry */
        {"", 0},                            /* the empty text matches the start entry */
    };
    for (auto &row : table)
        EXPECT_EQ(FILELIST_Find(row.sought), row.found) << row.sought;
    EXPECT_EQ(FileListIndex[(unsigned char)'C'], 1u);
    EXPECT_EQ(FileListIndex[(unsigned char)'D'], 1u);
    EXPECT_EQ(FileListIndex[(unsigned char)'T'], 4u);
}

TEST_F(FileListTest, EmptyOrMissingDirectoryGivesAnEmptyList)
{
    open("");
    FILELIST_Load();
    FILELIST_BuildIndex();
    EXPECT_EQ(FileListCount, 0);
    EXPECT_EQ(FILELIST_Find("ANY.BIN"), -1);

    TARQDB_Close(g_TarqDatabase);
    g_TarqDatabase = nullptr;
    FILELIST_Load();
    EXPECT_EQ(FileListCount, 0);
}

TEST_F(FileListTest, AFullArenaLeavesTheListEmpty)
{
    open("('A.BIN'), ('B.BIN')");
    platform_.gameEnd = platform_.gameBegin + 8; /* no room for two entries */
    FILELIST_Load();
    EXPECT_EQ(FileListCount, 0);
    EXPECT_EQ(FileList, nullptr);
}

} // namespace
