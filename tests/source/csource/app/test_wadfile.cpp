#include <errno.h>
#include <string.h>

#include <string>
#include <vector>

#include "source/csource/app/platformlayer.h"
#include "source/csource/app/wadfile.h"
#include "tests/source/csource/game_test_support.h"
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
    struct {
        const char *line;
        bool valid;
        char type;
    } table[] = {
        {"MAP.BIN,0,10,10,u", true, 'u'},
        {"a,5,2,5,bz", true, 'b'},
        {"a,5,2,5,w,extra", true, 'w'},
        {"a,-4,2,5,b", true, 'b'}, /* parses; the archive check refuses it */
        {"a,5,2,5,x", false, 0},
        {"a,5,2,5", false, 0},
        {"a,five,2,5,u", false, 0},
        {"a,5,2x,5,u", false, 0},
        {"a,5,-2,5,u", false, 0},
        {"a,99999999999,2,5,u", false, 0},
        {"a,5,2,4294967296,u", false, 0},
        {",5,2,5,u", false, 0},
        {"a,5,,5,u", false, 0},
        {"", false, 0},
    };
    for (auto &row : table) {
        char line[64];
        strcpy(line, row.line);
        WadEntry e;
        EXPECT_EQ(WAD_ParseIndexLine(line, &e), row.valid ? 1 : 0) << row.line;
        if (row.valid) {
            EXPECT_EQ(e.type, row.type) << row.line;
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

TEST_F(WadArchiveTest, DamagedArchivesAreRefused)
{
    struct {
        const char *what;
        std::string index;
        std::string data;
        bool write_data;
    } table[] = {
        {"entry past the end of the data", "a,0,10,10,u\n", std::string(9, 'x'), true},
        {"negative offset", "a,-1,1,1,u\n", std::string(9, 'x'), true},
        {"offset plus size overflowing", "a,2147483647,4294967295,4294967295,u\n", std::string(9, 'x'), true},
        {"stored sizes differ", "a,0,4,9,u\n", std::string(9, 'x'), true},
        {"unpacked size no code can make", "a,0,2,1000,b\n", std::string(9, 'x'), true},
        {"no data file", "a,0,1,1,u\n", "", false},
    };
    for (auto &row : table) {
        writeFile("bad/x.idx", row.index);
        std::remove(path("bad/x.wad").c_str());
        if (row.write_data)
            writeFile("bad/x.wad", row.data);
        EXPECT_EQ(open("bad/x"), nullptr) << row.what;
    }
    EXPECT_EQ(open("nothing/here"), nullptr);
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
