#include <errno.h>
#include <string.h>

#include <filesystem>
#include <string>
#include <vector>

#include "source/csource/app/platformlayer.h"
#include "source/csource/app/wadfile.h"
#include "tests/source/csource/game_test_support.h"
#include "tests/support/log_capture.h"
#include "vorlex/core/fw/vxfile.h"
#include "vorlex/core/fw/vxfw.h"
#include "vorlex/core/fw/vxres.h"

namespace {

std::vector<vx_uint8> bytes(std::initializer_list<int> list)
{
    std::vector<vx_uint8> v;
    for (int b : list)
        v.push_back((vx_uint8)b);
    return v;
}

struct DecodeCase {
    const char *what;
    bool word;
    std::vector<vx_uint8> packed;
    size_t capacity;
    int result;
    std::vector<vx_uint8> expected; /* the bytes written */
};

TEST(WadDecode, RunLengthCodesAndTheirRangeErrors)
{
    const DecodeCase table[] = {
        {"byte repeat", false, bytes({0x02, 0x41}), 5, 0, bytes({0x41, 0x41, 0x41, 0x41, 0x41})},
        {"byte literal", false, bytes({0xFE, 0x10, 0x20}), 2, 0, bytes({0x10, 0x20})},
        {"byte longest repeat", false, bytes({0x7F, 0x09}), 130, 0, std::vector<vx_uint8>(130, 0x09)},
        {"byte repeat past capacity", false, bytes({0xFF, 0x01, 0x02, 0x07}), 3, -1, bytes({0x01})},
        {"byte literal past capacity", false, bytes({0xFD, 1, 2, 3}), 2, -1, {}},
        {"byte literal past the packed end", false, bytes({0xFC, 1, 2}), 10, -1, {}},
        {"byte repeat without its byte", false, bytes({0x00}), 10, -1, {}},
        {"word repeat", true, bytes({0x00, 0x34, 0x12}), 4, 0, bytes({0x34, 0x12, 0x34, 0x12})},
        {"word literal", true, bytes({0xFF, 0x01, 0x00}), 2, 0, bytes({0x01, 0x00})},
        {"word repeat past capacity", true, bytes({0x01, 0x34, 0x12}), 4, -1, {}},
        {"word capacity cut to even", true, bytes({0x00, 0x34, 0x12}), 3, -1, {}},
        {"word literal past the packed end", true, bytes({0xFE, 0x01, 0x00, 0x02}), 8, -1, {}},
        {"word repeat with half a word", true, bytes({0x00, 0x34}), 8, -1, {}},
    };
    for (const DecodeCase &c : table) {
        std::vector<vx_uint8> out(c.capacity + 8, 0xEE);
        errno = 0;
        int r = c.word ? WAD_DecodeWordRle(out.data(), c.packed.data(), c.packed.size(), c.capacity)
                       : WAD_DecodeByteRle(out.data(), c.packed.data(), c.packed.size(), c.capacity);
        EXPECT_EQ(r, c.result) << c.what;
        if (r != 0) {
            EXPECT_EQ(errno, ERANGE) << c.what;
        }
        EXPECT_EQ(std::vector<vx_uint8>(out.begin(), out.begin() + c.expected.size()), c.expected) << c.what;
        /* Nothing is ever written past the capacity. */
        for (size_t i = c.capacity; i < out.size(); i++)
            EXPECT_EQ(out[i], 0xEE) << c.what << " wrote past the capacity at " << i;
    }
}

TEST(WadIndex, LineValidity)
{
    /* Numbers are read as strtol reads them (no digits: 0, text after them ignored);
     * only a range error on a result of 0 or less refuses a line. What the values mean
     * is checked when the archive opens. */
    struct {
        const char *line;
        bool valid;
        char type;
        long long offset, packed, unpacked;
    } table[] = {
        {"MAP.BIN,0,10,10,u", true, 'u', 0, 10, 10},
        {"a,5,2,5,bz", true, 'b', 5, 2, 5},
        {"a,5,2,5,w,extra", true, 'w', 5, 2, 5},
        {"a,-4,2,5,b", true, 'b', -4, 2, 5},
        {"a,five,2,5,u", true, 'u', 0, 2, 5},
        {"a,5,2x,5,u", true, 'u', 5, 2, 5},
        {"a,5,,5,u", true, 'u', 5, 0, 5},
        {",5,2,5,u", true, 'u', 5, 2, 5},
        {"a,5,-2,5,u", true, 'u', 5, 0xFFFFFFFE, 5},
        {"a,99999999999999999999,2,5,u", true, 'u', -1, 2, 5}, /* too large: the largest value */
        {"a,-99999999999999999999,2,5,u", false, 0, 0, 0, 0}, /* a range error below 0 */
        {"a,5,2,5,x", false, 0, 0, 0, 0},
        {"a,5,2,5", false, 0, 0, 0, 0},
        {"", false, 0, 0, 0, 0},
    };
    for (auto &row : table) {
        char line[64];
        strcpy(line, row.line);
        WadEntry e;
        EXPECT_EQ(WAD_ParseIndexLine(line, &e), row.valid ? 1 : 0) << row.line;
        if (row.valid) {
            EXPECT_EQ(e.type, row.type) << row.line;
            EXPECT_EQ(e.offset, (vx_int32)row.offset) << row.line;
            EXPECT_EQ(e.packed, (vx_uint32)row.packed) << row.line;
            EXPECT_EQ(e.unpacked, (vx_uint32)row.unpacked) << row.line;
        }
    }
}

/* A fresh folder with the library begun and a stand-in platform context, so archives
 * can be selected by context number. */
class WadArchiveTest : public GameFileTest {
protected:
    void SetUp() override
    {
        GameFileTest::SetUp();
        memset(&platform_, 0, sizeof platform_);
        saved_ = g_platform;
        g_platform = &platform_;
        platform_.wadFolders[0] = gdata_;
        strcpy(gdata_, path("gdata").c_str());
    }
    void TearDown() override
    {
        WAD_SetContext(0);
        for (WadArchive *&a : platform_.wads) {
            WAD_Close(a);
            a = nullptr;
        }
        g_platform = saved_;
        VxFilesystemSet(nullptr);
        GameFileTest::TearDown();
    }
    /* Writes base.idx and base.wad. */
    void writePair(const std::string &base, const std::string &index, const std::string &data)
    {
        writeFile(base + ".idx", index);
        writeFile(base + ".wad", data);
    }
    WadArchive *open(const std::string &base) { return WAD_Open(nullptr, path(base).c_str()); }
    /* Installs an opened archive as context n. */
    void install(int n, WadArchive *a, const std::string &base)
    {
        platform_.wads[n] = a;
        folders_[n] = path(base);
        platform_.wadFolders[n] = (char *)folders_[n].c_str();
    }

    PlatformContext platform_;
    PlatformContext *saved_ = nullptr;
    char gdata_[512];
    std::string folders_[PLATFORM_WAD_COUNT + 1];
};

/* Entries "B.TXT" stored (100 bytes), "a.rle" byte-coded (5 x 'A'), "w.rle" word-coded. */
const std::string kData = std::string(100, 'x') + std::string("\x02" "A", 2) + std::string("\x00\x34\x12", 3);
const std::string kIndex = "B.TXT,0,100,100,u\r\n"
                           "a.rle,100,2,5,b\n"
                           "junk line\n"
                           "w.rle,102,3,4,w\n";

TEST_F(WadArchiveTest, OpensSortsAndFindsWithoutCase)
{
    writePair("gdata/maps", kIndex, kData);
    WadArchive *a = open("gdata/maps");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->count, 3u);
    EXPECT_STREQ(a->sorted[0]->name, "a.rle");
    EXPECT_STREQ(a->sorted[1]->name, "B.TXT");
    EXPECT_NE(WAD_FindEntry(a, "b.txt"), nullptr);
    EXPECT_NE(WAD_FindEntry(a, "W.RLE"), nullptr);
    EXPECT_EQ(WAD_FindEntry(a, "missing"), nullptr);

    WadEntry *e = nullptr;
    vx_uint8 *data = (vx_uint8 *)WAD_LoadEntry(a, "A.RLE", nullptr, &e);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(e->unpacked, 5u);
    EXPECT_EQ(std::string((char *)data, 5), "AAAAA");
    EXPECT_EQ(VxResSize(data), 8u); /* unpacked size + 2, rounded up by the library */
    data = (vx_uint8 *)WAD_LoadEntry(a, "w.rle", nullptr, &e);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string((char *)data, 4), std::string("\x34\x12\x34\x12", 4));
    WAD_Close(a);
}

/* A damaged entry is refused alone, with one log line: the archive opens with its
 * other entries, which load as themselves. Without its data file the archive is
 * refused. */
TEST_F(WadArchiveTest, DamagedEntriesAreRefusedAlone)
{
    CaptureLogs();
    struct {
        const char *what;
        std::string line;
        const char *log;
    } table[] = {
        {"entry past the end of the data", "a,0,10,10,u\n", "lies outside"},
        {"negative offset", "a,-1,1,1,u\n", "lies outside"},
        {"offset plus size overflowing", "a,2147483647,4294967295,4294967295,u\n", "lies outside"},
        {"stored sizes differ", "a,0,4,9,u\n", "sizes its data cannot have"},
        {"unpacked size no code can make", "a,0,2,1000,b\n", "sizes its data cannot have"},
    };
    for (auto &row : table) {
        CapturedLog().clear();
        writeFile("bad/x.idx", row.line + "good,4,5,5,u\n");
        writeFile("bad/x.wad", "....HELLO");
        WadArchive *a = open("bad/x");
        ASSERT_NE(a, nullptr) << row.what;
        EXPECT_EQ(WAD_FindEntry(a, "a"), nullptr) << row.what;
        EXPECT_EQ(WAD_LoadEntry(a, "a", nullptr, nullptr), nullptr) << row.what;
        EXPECT_EQ(CountLog(row.log, VX_LOG_ERROR, "WAD"), 1) << row.what;
        char *good = (char *)WAD_LoadEntry(a, "good", nullptr, nullptr);
        ASSERT_NE(good, nullptr) << row.what;
        EXPECT_EQ(std::string(good, 5), "HELLO") << row.what;
        WAD_Close(a);
    }
    std::remove(path("bad/x.wad").c_str());
    EXPECT_EQ(open("bad/x"), nullptr) << "no data file";
    EXPECT_EQ(open("nothing/here"), nullptr);
}

/* An index line longer than the reader's buffer is skipped whole with one warning (its
 * tail is not a line of its own); an invalid last line without a newline is skipped
 * without one; a folder in the index's place is refused before it is read. */
TEST_F(WadArchiveTest, LongLinesLastLinesAndFoldersInTheIndex)
{
    CaptureLogs();
    std::string padded = "evil,0,5,5,u" + std::string(WAD_INDEX_LINE_MAX, ' ') + "\nhidden,0,5,5,u\n";
    writeFile("w/x.idx", "good,0,5,5,u\n" + std::string(300, 'j') + ",0,5,5,u\n" + padded + "junk-at-the-end");
    writeFile("w/x.wad", "HELLO");
    WadArchive *a = open("w/x");
    ASSERT_NE(a, nullptr);
    EXPECT_NE(WAD_FindEntry(a, "good"), nullptr);
    EXPECT_NE(WAD_FindEntry(a, "hidden"), nullptr);
    EXPECT_EQ(WAD_FindEntry(a, "evil"), nullptr) << "a line padded past the buffer was read";
    EXPECT_EQ(CountLog("longer than", VX_LOG_WARNING, "WAD"), 2);
    EXPECT_EQ(CountLog("Skipping corrupted index entry."), 0) << "the last line is not reported";
    WAD_Close(a);

    std::filesystem::create_directories(path("d/x.idx"));
    writeFile("d/x.wad", "HELLO");
    EXPECT_EQ(open("d/x"), nullptr);
    EXPECT_EQ(CountLog("Unable to open index"), 1);
}

TEST_F(WadArchiveTest, FileSystemReadsSeeksAndPrefersLooseFiles)
{
    writePair("gdata/maps", kIndex, kData);
    WadArchive *a = open("gdata/maps");
    ASSERT_NE(a, nullptr);
    install(29, a, "gdata/maps");

    vx_filesystem *previous = VxFilesystemSet(&WadFilesystem);
    EXPECT_EQ(WAD_SetContext(29), nullptr);
    EXPECT_EQ(WAD_GetContext(), 29);

    vx_file *f = VxFileOpenRead("b.txt", 0, nullptr, nullptr);
    ASSERT_NE(f, nullptr);
    size_t size = 0;
    EXPECT_EQ(VxFileSize(f, &size), 0);
    EXPECT_EQ(size, 100u);
    long pos = -1;
    EXPECT_EQ(VxFileSeek(f, -10, 2), 0);
    EXPECT_EQ(VxFileTell(f, &pos), 0);
    EXPECT_EQ(pos, 90);
    char buffer[32];
    EXPECT_EQ(VxFileRead(buffer, 4, 8, f), 2u); /* 10 bytes left: two whole records */
    EXPECT_EQ(VxFileEof(f), 0);
    EXPECT_EQ(VxFileGetChar(f), 'x');
    EXPECT_EQ(VxFileGetChar(f), 'x');
    EXPECT_EQ(VxFileGetChar(f), -1);
    EXPECT_NE(VxFileEof(f), 0);
    EXPECT_EQ(VxFileSeek(f, -101, 2), VX_ERR_FAIL);
    EXPECT_EQ(VxFileSeek(f, -1, 0), VX_ERR_FAIL);
    EXPECT_EQ(VxFileSeek(f, 500, 0), 0);
    EXPECT_EQ(VxFileTell(f, &pos), 0);
    EXPECT_EQ(pos, 100);
    EXPECT_EQ(VxFileSeek(f, -30, 1), 0);
    EXPECT_EQ(VxFileSeek(f, -300, 1), 0);
    EXPECT_EQ(VxFileTell(f, &pos), 0);
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(VxFileSeek(f, 0, 3), VX_ERR_FAIL);
    EXPECT_EQ(VxFileOpenWrite("b.txt", VX_FS_MODE_BINARY), nullptr);
    VxFileClose(f);

    /* A loose file beside the archive wins over the entry of the same name. */
    writeFile("gdata/maps/B.TXT", "loose");
    f = VxFileOpenRead("B.TXT", 0, nullptr, nullptr);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(VxFileSize(f, &size), 0);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(VxFileGetChar(f), 'l');
    VxFileClose(f);
    void *loaded = VxFileLoad(nullptr, "B.TXT", &size);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(std::string((char *)loaded, size), "loose");
    VxResFree(loaded);

    /* Entries load whole through the table too; missing names give null. */
    loaded = VxFileLoad(nullptr, "a.rle", &size);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(std::string((char *)loaded, size), "AAAAA");
    VxResFree(loaded);
    EXPECT_EQ(VxFileOpenRead("missing", 0, nullptr, nullptr), nullptr);

    /* Context 0 has no archive: only loose files of gdata open. */
    WAD_SetContext(0);
    EXPECT_EQ(VxFileOpenRead("a.rle", 0, nullptr, nullptr), nullptr);
    writeFile("gdata/top.txt", "t");
    f = VxFileOpenRead("top.txt", 0, nullptr, nullptr);
    ASSERT_NE(f, nullptr);
    VxFileClose(f);
    VxFilesystemSet(previous);
}

TEST_F(WadArchiveTest, SelectingAContextOutsideTheRangeFails)
{
    EXPECT_THROW(WAD_SetContext(36), VxDiagFailure);
    EXPECT_THROW(WAD_SetContext(-1), VxDiagFailure);
}

TEST_F(WadArchiveTest, DamagedEntryDecodesInPart)
{
    /* The index claims 10 bytes, the code makes 130: decoding stops at the capacity. */
    writePair("gdata/maps", "r,0,2,10,b\n", std::string("\x7F" "Z", 2));
    WadArchive *a = open("gdata/maps");
    ASSERT_NE(a, nullptr);
    errno = 0;
    vx_uint8 *data = (vx_uint8 *)WAD_LoadEntry(a, "r", nullptr, nullptr);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(errno, ERANGE);
    WAD_Close(a);
}

} // namespace
