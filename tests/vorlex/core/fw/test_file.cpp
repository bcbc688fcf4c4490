#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

#include <filesystem>
#include <string>

#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"
#include "vorlex/core/fw/vxfile.h"
#include "vorlex/core/fw/vxfw.h"
#include "vorlex/core/fw/vxsysconf.h"
#include "vorlex/core/fw/vxtoken.h"

namespace {

class StandardIO : public VxLibraryFileTest {};

TEST_F(StandardIO, BareNamesAreFoundAlongTheSearchPath)
{
    writeFile("dat/found.txt", "in dat\n");
    vx_file *f = VxFileOpenRead("found.txt", 0, nullptr, nullptr);
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->name, "found.txt");
    EXPECT_EQ(f->writing, 0);
    char line[32];
    EXPECT_EQ(VxFileGetLine(line, sizeof line, f), 6);
    EXPECT_STREQ(line, "in dat");
    VxFileClose(f);

    /* A name with a folder separator or a drive colon is tried only as given. */
    EXPECT_EQ(VxFileOpenRead("./found.txt", 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(VxFileOpenRead("c:found.txt", 0, nullptr, nullptr), nullptr);
    EXPECT_NE(VxFileOpenRead("dat/found.txt", 0, nullptr, nullptr), nullptr);

    /* The current folder wins over the search path. */
    writeFile("found.txt", "here\n");
    f = VxFileOpenRead("found.txt", 0, nullptr, nullptr);
    EXPECT_EQ(VxFileGetLine(line, sizeof line, f), 4);

    /* A custom path, elements with and without a trailing separator. */
    writeFile("a/b/deep.bin", "x");
    VxSystemConfigSetString(VXT_VORLEX_PATH_STR, "nowhere;a/b/");
    EXPECT_NE(VxFileOpenRead("deep.bin", 0, nullptr, nullptr), nullptr);
    VxSystemConfigSetString(VXT_VORLEX_PATH_STR, ";a/b");
    EXPECT_NE(VxFileOpenRead("deep.bin", 0, nullptr, nullptr), nullptr);
}

TEST_F(StandardIO, NamesMissingInTheirCaseAreFoundWithoutCase)
{
    writeFile("GData/Level1/Map.BIN", "m");
    vx_file *f = VxFileOpenRead("gdata/LEVEL1/map.bin", 0, nullptr, nullptr);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(VxFileGetChar(f), 'm');
    EXPECT_EQ(VxFileGetChar(f), -1);
    VxFileClose(f);
    EXPECT_EQ(VxFileOpenRead("gdata/level2/map.bin", 0, nullptr, nullptr), nullptr);
}

/* Only the components after the longest part that exists as given are looked up without
 * case: whichever components are in the wrong case, however the name is spelled. */
TEST_F(StandardIO, EveryComponentInTheWrongCaseIsFoundWhereverItStands)
{
    writeFile("GData/Level1/Map.BIN", "m");
    writeFile("GData/Flat.bin", "f");
    const std::string abs = dir_ + "/gdata/level1/map.bin";
    const struct {
        std::string name;
        int want; /* the first byte, or -1 when nothing opens */
    } rows[] = {
        {"GData/Level1/map.bin", 'm'},           /* the file's own case only */
        {"GData/LEVEL1/Map.BIN", 'm'},           /* a middle folder */
        {"gdata/Level1/Map.BIN", 'm'},           /* the first folder */
        {"gdata/level1/map.bin", 'm'},           /* all of them */
        {"GData//level1///Map.BIN", 'm'},        /* repeated separators */
        {"GData/level1/../LEVEL1/map.bin", 'm'}, /* a parent step */
        {"GData\\LEVEL1\\map.bin", 'm'},         /* backslashes */
        {abs, 'm'},                              /* an absolute name */
        {"gdata/flat.BIN", 'f'},
        {"GData/Level1/missing.bin", -1},
        {"GData/Level2/map.bin", -1},
        {"GData/Flat.bin/map.bin", -1},          /* through a file */
        {"gdata/flat.bin/Map.BIN", -1},
    };
    for (const auto &row : rows) {
        vx_file *f = VxFileOpenRead(row.name.c_str(), 0, nullptr, nullptr);
        if (row.want < 0) {
            EXPECT_EQ(f, nullptr) << row.name;
            if (f)
                VxFileClose(f);
            continue;
        }
        ASSERT_NE(f, nullptr) << row.name;
        EXPECT_EQ(VxFileGetChar(f), row.want) << row.name;
        VxFileClose(f);
    }
}

/* Folders searched without case are listed once while they stay unchanged; a file added
 * or removed since is seen at once, also in a folder whose listing was kept. */
TEST_F(StandardIO, CaseSearchesSeeFilesAddedAndRemovedSinceTheFolderWasListed)
{
    writeFile("Old/Present.bin", "p");
    auto age = [this](const char *folder, time_t seconds_ago) {
        struct timespec times[2];
        clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec -= seconds_ago;
        times[1] = times[0];
        ASSERT_EQ(utimensat(AT_FDCWD, (dir_ + "/" + folder).c_str(), times, 0), 0);
    };
    auto opens = [](const char *name) {
        vx_file *f = VxFileOpenRead(name, 0, nullptr, nullptr);
        if (f)
            VxFileClose(f);
        return f != nullptr;
    };
    age("Old", 60);
    EXPECT_TRUE(opens("old/present.BIN"));
    EXPECT_FALSE(opens("old/added.bin"));
    EXPECT_TRUE(opens("old/present.bin")) << "from the kept listing";

    writeFile("Old/Added.bin", "a");
    EXPECT_TRUE(opens("old/added.bin"));
    age("Old", 50);
    EXPECT_TRUE(opens("OLD/ADDED.BIN"));

    std::filesystem::remove(dir_ + "/Old/Present.bin");
    age("Old", 40);
    EXPECT_FALSE(opens("old/present.bin"));
    EXPECT_TRUE(opens("old/added.bin"));
}

int sniff_text(const vx_uint8 *bytes, int count)
{
    return (count >= 4 && memcmp(bytes, "*FIL", 4) == 0) ? VX_FS_MODE_TEXT
           : bytes[0] == 0                              ? VX_FS_MODE_BINARY
                                                        : VX_FS_MODE_UNKNOWN;
}

TEST_F(StandardIO, IdentifyChoosesTheMode)
{
    writeFile("text.dat", "*FILE_IN\n");
    writeFile("bin.dat", std::string("\0\0\0\x12\0\0\0\x08", 8));
    writeFile("odd.dat", "????????");
    writeFile("short.dat", "*FILE");

    struct {
        const char *name;
        int mode;
        bool opens;
    } table[] = {{"text.dat", VX_FS_MODE_TEXT, true},
                 {"bin.dat", VX_FS_MODE_BINARY, true},
                 {"odd.dat", VX_FS_MODE_UNKNOWN, false},
                 {"short.dat", -1, false}};
    for (auto &row : table) {
        int mode = VX_FS_MODE_BINARY;
        vx_file *f = VxFileOpenRead(row.name, 8, sniff_text, &mode);
        EXPECT_EQ(f != nullptr, row.opens) << row.name;
        if (row.mode >= 0) {
            EXPECT_EQ(mode, row.mode) << row.name;
        }
        if (f) {
            EXPECT_EQ(f->mode, row.mode);
            long pos = -1;
            EXPECT_EQ(VxFileTell(f, &pos), 0);
            EXPECT_EQ(pos, 0); /* the file is reopened at its start */
            VxFileClose(f);
        }
    }
}

TEST_F(StandardIO, ReadWriteSeekSizeAndLoad)
{
    vx_file *w = VxFileOpenWrite("out.txt", VX_FS_MODE_BINARY);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->writing, 1);
    VxFilePutLine("abc", w);
    VxFilePutChar('Z', w);
    EXPECT_EQ(VxFilePrintf(w, "%d-%s", 12, "x"), 4);
    EXPECT_EQ(VxFileWrite("\n", 1, 1, w), 1u);
    VxFileClose(w);
    EXPECT_EQ(readFile("out.txt"), "abc\nZ12-x\n");

    vx_file *f = VxFileOpenRead("out.txt", 0, nullptr, nullptr);
    size_t size = 0;
    EXPECT_EQ(VxFileSize(f, &size), 0);
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(VxFileAdvance(4, f), 0);
    char buf[4] = {};
    EXPECT_EQ(VxFileRead(buf, 1, 3, f), 3u);
    EXPECT_STREQ(buf, "Z12");
    EXPECT_EQ(VxFileSeek(f, -1, 2), 0);
    EXPECT_EQ(VxFileGetChar(f), '\n');
    EXPECT_EQ(VxFileSeek(f, 0, 3), VX_ERR_FAIL);
    char line[8];
    EXPECT_EQ(VxFileGetLine(line, sizeof line, f), 0); /* at the end */
    EXPECT_NE(VxFileEof(f), 0);
    VxFileClose(f);

    size_t loaded = 0;
    char *block = (char *)VxFileLoad(fw.res, "out.txt", &loaded);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(loaded, 10u);
    EXPECT_EQ(std::string(block, loaded), "abc\nZ12-x\n");
    EXPECT_EQ(VxResClass(block), VX_MEMORY_APPLICATION);

    writeFile("empty.txt", "");
    EXPECT_EQ(VxFileLoad(fw.res, "empty.txt", &loaded), nullptr);
    EXPECT_EQ(VxFileLoad(fw.res, "missing.txt", &loaded), nullptr);
    EXPECT_EQ(VxFileAttributes(), 31u);
}

/* Only plain files open: a folder, a FIFO or a device in a file's place is refused at
 * once, for reading and for writing (a FIFO would wait in open() for a writer, and
 * /dev/zero never ends). */
TEST_F(StandardIO, OnlyPlainFilesOpen)
{
    std::filesystem::create_directories(path("folder.txt/inner"));
    ASSERT_EQ(mkfifo(path("fifo.txt").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", path("zero.txt"));
    for (const char *name : {"folder.txt", "fifo.txt", "zero.txt"}) {
        EXPECT_EQ(VxFileOpenRead(name, 0, nullptr, nullptr), nullptr) << name;
        EXPECT_EQ(VxFileOpenWrite(name, VX_FS_MODE_BINARY), nullptr) << name;
        EXPECT_EQ(VxFileLoad(fw.res, name, nullptr), nullptr) << name;
    }
    EXPECT_TRUE(std::filesystem::is_fifo(path("fifo.txt")));
    EXPECT_TRUE(std::filesystem::is_directory(path("folder.txt/inner")));
}

/* A read error ends the file as its end does, with one log line, so that no read loop
 * spins on it. A handle of the standard table on a folder gives one: every read of it
 * fails. */
TEST_F(StandardIO, AReadErrorEndsTheFileWithOneLogLine)
{
    CaptureLogs();
    std::filesystem::create_directories(path("folder"));
    int fd = open(path("folder").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    FILE *fp = fdopen(fd, "r");
    ASSERT_NE(fp, nullptr);
    const vx_filesystem &io = _VxStdioFilesystem;
    char line[16];
    int reads = 0;
    while (!io.eof(fp) && reads < 100) {
        EXPECT_EQ(io.getline(line, sizeof line, fp), 0);
        reads++;
    }
    EXPECT_EQ(reads, 1) << "the loop went on past the error";
    EXPECT_EQ(io.getchar(fp), -1);
    char bytes[4];
    EXPECT_EQ(io.read(bytes, 1, sizeof bytes, fp), 0u);
    EXPECT_EQ(CountLog("Read error", VX_LOG_ERROR, "FILE"), 1);
    fclose(fp);
    ReleaseLogs();
}

TEST_F(StandardIO, LongLinesAreSplitByTheBuffer)
{
    writeFile("long.txt", "abcdefgh\n");
    vx_file *f = VxFileOpenRead("long.txt", 0, nullptr, nullptr);
    char line[5];
    EXPECT_EQ(VxFileGetLine(line, sizeof line, f), 4);
    EXPECT_STREQ(line, "abcd");
    EXPECT_EQ(VxFileGetLine(line, sizeof line, f), 4);
    EXPECT_STREQ(line, "efgh");
    VxFileClose(f);
}

TEST_F(StandardIO, FrontEndsAssertOnBadArguments)
{
    try {
        VxFileOpenWrite("x", 2);
        FAIL();
    } catch (const VxDiagFailure &e) {
        EXPECT_NE(std::string(e.what()).find("Invalid mode passed to VxFileOpenWrite."), std::string::npos);
    }
    try {
        VxFileGetChar(nullptr);
        FAIL();
    } catch (const VxDiagFailure &e) {
        EXPECT_NE(std::string(e.what()).find("In VxFileGetChar : f != NULL"), std::string::npos);
    }
    writeFile("f", "x");
    vx_file *f = VxFileOpenRead("f", 0, nullptr, nullptr);
    EXPECT_THROW(VxFileRead(nullptr, 1, 1, f), VxDiagFailure);
}

/* A file system that counts the closes it is asked for. */
int closes_a, closes_b;
vx_filesystem counting_a, counting_b;

TEST_F(StandardIO, FilesCloseThroughTheTableInstalledAtFreeTime)
{
    counting_a = _VxStdioFilesystem;
    counting_a.identifier = "A";
    counting_a.close = [](void *h) {
        closes_a++;
        fclose((FILE *)h);
    };
    counting_b = counting_a;
    counting_b.identifier = "B";
    counting_b.close = [](void *h) {
        closes_b++;
        fclose((FILE *)h);
    };
    closes_a = closes_b = 0;
    writeFile("one", "1");

    EXPECT_EQ(VxFilesystemSet(&counting_a), &_VxStdioFilesystem);
    void *owner = VxResAllocate(fw.res, 4, VX_MEMORY_APPLICATION);
    vx_file *f = VxFileOpenRead("one", 0, nullptr, nullptr);
    VxResAdd(owner, f);
    VxFilesystemSet(&counting_b);
    VxResFree(owner); /* freeing the owner closes the file, through B */
    EXPECT_EQ(closes_a, 0);
    EXPECT_EQ(closes_b, 1);

    /* Without its own callback, a FILE resource stays open; its children still close. */
    vx_file *outer = VxFileOpenRead("one", 0, nullptr, nullptr);
    vx_file *inner = VxFileOpenRead("one", 0, nullptr, nullptr);
    VxResAdd(outer, inner);
    FILE *outer_handle = (FILE *)outer->handle;
    VxResFreeNoCallback(outer);
    EXPECT_EQ(closes_b, 2);
    fclose(outer_handle);
    VxFilesystemSet(nullptr);
}

} // namespace
