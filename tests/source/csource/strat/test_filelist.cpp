/* The strat file list: read from the game database, indexed by first character, found
 * by name; entries forgotten by keep state. */
#include <string.h>

#include <string>

#include "source/csource/strat/filelist.h"
#include "tests/source/csource/strat/strat_test_support.h"

namespace {

class FileListTest : public strattest::StratTest {
protected:
    /* The database with these directory rows and its file list, as the game reads it. */
    void open(std::initializer_list<const char *> names)
    {
        for (const char *n : names)
            addListed(n);
        start();
    }
};

TEST_F(FileListTest, LoadsTheDirectoryAndFindsByName)
{
    open({"BIRD.BIN", "CRYSTAL1.MOD", "CRYSTAL2.MOD", "LONGNAME1234.ANI", "TARQ.ANI"});
    ASSERT_EQ(FileListCount, 5);
    EXPECT_GE((vx_uint8 *)FileList, worldtest::GameArena().block.data()); /* in the game arena */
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
    open({});
    EXPECT_EQ(FileListCount, 0);
    EXPECT_EQ(FILELIST_Find("ANY.BIN"), -1);

    TARQDB_Close(g_TarqDatabase);
    g_TarqDatabase = nullptr;
    FILELIST_Load();
    EXPECT_EQ(FileListCount, 0);
}

TEST_F(FileListTest, AFullArenaLeavesTheListEmpty)
{
    open({"A.BIN", "B.BIN"});
    worldtest::GameArena().reset(8); /* no room for two entries */
    FILELIST_Load();
    EXPECT_EQ(FileListCount, 0);
    EXPECT_EQ(FileList, nullptr);
}

TEST_F(FileListTest, EntriesAreForgottenByKeepState)
{
    open({"A.BIN", "B.BIN", "C.BIN"});
    int data[3];
    vx_uint32 states[3] = {FILELIST_STATE_LEVEL, FILELIST_STATE_HERO, FILELIST_STATE_KEPT};
    for (int i = 0; i < 3; i++) {
        FileList[i].data = &data[i];
        FileList[i].state = states[i];
    }
    FILELIST_ForgetLevelFiles(); /* a new level's set-up: the level's files only */
    EXPECT_EQ(FileList[0].data, nullptr);
    EXPECT_EQ(FileList[1].data, &data[1]);
    EXPECT_EQ(FileList[2].data, &data[2]);
    FileList[0].data = &data[0];
    FILELIST_ForgetUnkept(); /* a new pool: everything but the run's preload */
    EXPECT_EQ(FileList[0].data, nullptr);
    EXPECT_EQ(FileList[1].data, nullptr);
    EXPECT_EQ(FileList[1].state, (vx_uint32)FILELIST_STATE_LEVEL);
    EXPECT_EQ(FileList[2].data, &data[2]);
    EXPECT_EQ(FILELIST_Entry(2), &FileList[2]);
    EXPECT_EQ(FILELIST_Entry(3), nullptr);
    EXPECT_EQ(FILELIST_Entry(-1), nullptr);
}

} // namespace
