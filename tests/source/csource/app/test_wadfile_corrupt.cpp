/*
 * WAD archives from mutated copies of a good pair made by the archive tool's encoder:
 * garbage index lines, cut and flipped data, packed runs cut and flipped. Opening is
 * either refused with a logged error or gives an archive whose every entry loads inside
 * its buffers; the decoders never write past their capacity nor read past their input.
 */
#include <errno.h>
#include <string.h>

#include <string>
#include <vector>

#include "source/csource/app/platformlayer.h"
#include "source/csource/app/wadfile.h"
#include "tests/support/corrupt_cases.h"
#include "tests/source/csource/game_test_support.h"
#include "tools/wadpack/wadencode.h"
#include "vorlex/core/fw/vxfile.h"
#include "vorlex/core/fw/vxfw.h"
#include "vorlex/core/fw/vxres.h"

namespace {

using Case = CorruptCase;

/* Sample contents: runs and literals mixed, so both codes use both kinds of record. */
std::vector<uint8_t> SampleData(uint64_t seed, size_t size)
{
    std::mt19937 rng = CorruptRng(seed);
    std::vector<uint8_t> out;
    while (out.size() < size) {
        if (rng() & 1)
            out.insert(out.end(), 1 + CorruptPick(rng, 300), (uint8_t)rng());
        else
            for (size_t n = 1 + CorruptPick(rng, 200); n-- > 0;)
                out.push_back((uint8_t)rng());
    }
    out.resize(size);
    return out;
}

std::string Str(const std::vector<uint8_t> &v)
{
    return std::string(v.begin(), v.end());
}

class WadCorruptTest : public GameFileTest {
protected:
    void SetUp() override
    {
        GameFileTest::SetUp();
        VxLogLevelSet(0);
    }
    /* The good pair: a stored, a byte-coded and a word-coded entry. */
    void MakeGood(std::string &index, std::string &data)
    {
        const struct {
            const char *name;
            char type;
            size_t size;
        } entries[] = {{"STORED.BIN", 'u', 700}, {"bytes.rle", 'b', 2000}, {"words.rle", 'w', 1500}};
        index.clear();
        data.clear();
        uint64_t seed = 1;
        for (auto &e : entries) {
            wadencode::Packed p = wadencode::Pack(SampleData(seed++, e.size), e.type);
            ASSERT_EQ(p.type, e.type);
            index += wadencode::IndexLine(e.name, (uint32_t)data.size(), (uint32_t)p.bytes.size(), (uint32_t)e.size,
                                          p.type) +
                     "\n";
            data += Str(p.bytes);
        }
    }
    /* Opens the pair; when it opens, loads each entry (and one missing name). */
    void OpenAndLoadAll(const std::string &index, const std::string &data)
    {
        writeFile("w.idx", index);
        writeFile("w.wad", data);
        WadArchive *a = WAD_Open(nullptr, path("w").c_str());
        if (!a)
            return;
        for (vx_uint32 i = 0; i < a->count; i++) {
            WadEntry *e = nullptr;
            void *bytes = WAD_LoadEntry(a, a->sorted[i]->name, nullptr, &e);
            if (bytes) {
                EXPECT_GE(VxResSize(bytes), (size_t)e->unpacked + 2);
                VxResFree(bytes);
            }
        }
        EXPECT_EQ(WAD_LoadEntry(a, "not there", nullptr, nullptr), nullptr);
        WAD_Close(a);
    }
};

TEST_F(WadCorruptTest, GoodPairOpensWithEveryEntry)
{
    std::string index, data;
    MakeGood(index, data);
    writeFile("w.idx", index);
    writeFile("w.wad", data);
    WadArchive *a = WAD_Open(nullptr, path("w").c_str());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->count, 3u);
    uint64_t seed = 1;
    for (const char *name : {"STORED.BIN", "bytes.rle", "words.rle"}) {
        WadEntry *e = nullptr;
        errno = 0;
        vx_uint8 *bytes = (vx_uint8 *)WAD_LoadEntry(a, name, nullptr, &e);
        ASSERT_NE(bytes, nullptr) << name;
        EXPECT_NE(errno, ERANGE) << name;
        std::vector<uint8_t> expected = SampleData(seed++, e->unpacked);
        EXPECT_EQ(memcmp(bytes, expected.data(), e->unpacked), 0) << name;
        VxResFree(bytes);
    }
    WAD_Close(a);
}

TEST_F(WadCorruptTest, MutatedIndexLinesOpenOrAreRefused)
{
    std::string index, data;
    MakeGood(index, data);
    std::vector<Case> cases;
    CorruptCasesInto(cases, index, 0x1D7,
                     {.truncate_up_to = SIZE_MAX, .flips = 300, .flip_bytes = 4, .fields = 0, .slices = 0,
                      .garbage_lines = 500});
    for (size_t i = 0; i < cases.size(); i++) {
        SCOPED_TRACE("case " + std::to_string(i) + ": " + cases[i].what);
        OpenAndLoadAll(cases[i].bytes, data);
        if (HasFailure())
            return;
    }
}

TEST_F(WadCorruptTest, MutatedDataOpensOrIsRefused)
{
    std::string index, data;
    MakeGood(index, data);
    std::vector<Case> cases;
    CorruptCasesInto(cases, data, 0xDA7A,
                     {.truncate_up_to = 64, .truncate_stride = 97, .flips = 400, .flip_bytes = 4, .fields = 0,
                      .slices = 0});
    for (size_t i = 0; i < cases.size(); i++) {
        SCOPED_TRACE("case " + std::to_string(i) + ": " + cases[i].what);
        OpenAndLoadAll(index, cases[i].bytes);
        if (HasFailure())
            return;
    }
}

/* Index lines parsed from buffers of their exact length: valid or refused, never read
 * past their terminator. */
TEST_F(WadCorruptTest, MutatedIndexLinesParse)
{
    std::vector<Case> cases;
    CorruptCasesInto(cases, "a.rle,100,2,5,b", 0x11E,
                     {.truncate_up_to = 0, .flips = 0, .fields = 0, .slices = 0, .garbage_lines = 600});
    CorruptCasesInto(cases, "words.rle,4294967295,4294967295,4294967295,w", 0x11F,
                     {.truncate_up_to = 0, .flips = 400, .flip_bytes = 4, .fields = 0, .slices = 0});
    CorruptCasesInto(cases, "bytes.rle,2147483647,4294967295,0,u,extra", 0,
                     {.truncate_up_to = SIZE_MAX, .flips = 0, .fields = 0, .slices = 0});
    for (size_t i = 0; i < cases.size(); i++) {
        SCOPED_TRACE("case " + std::to_string(i) + ": " + cases[i].what);
        std::string line = cases[i].bytes;
        size_t nl = line.find('\n');
        if (nl != std::string::npos)
            line.resize(nl);
        std::vector<char> exact(line.begin(), line.end());
        exact.push_back('\0');
        WadEntry e;
        memset(&e, 0, sizeof e);
        if (WAD_ParseIndexLine(exact.data(), &e)) {
            EXPECT_TRUE(e.type == 'u' || e.type == 'b' || e.type == 'w');
            ASSERT_NE(e.name, nullptr);
            EXPECT_NE(e.name[0], '\0');
        }
    }
}

/* Packed runs cut and flipped, decoded into buffers of the exact capacity. */
TEST_F(WadCorruptTest, MutatedRunsDecodeInsideTheirBuffers)
{
    std::vector<uint8_t> plain = SampleData(77, 1200);
    struct {
        const char *what;
        std::string packed;
        int (*decode)(vx_uint8 *, const vx_uint8 *, size_t, size_t);
    } codes[] = {{"byte code", Str(wadencode::EncodeByteRle(plain)), WAD_DecodeByteRle},
                 {"word code", Str(wadencode::EncodeWordRle(plain)), WAD_DecodeWordRle}};
    for (auto &code : codes) {
        SCOPED_TRACE(code.what);
        /* The good runs decode to the plain bytes. */
        std::vector<vx_uint8> out(plain.size());
        ASSERT_EQ(code.decode(out.data(), (const vx_uint8 *)code.packed.data(), code.packed.size(), out.size()), 0);
        EXPECT_EQ(out, plain);

        std::vector<Case> cases;
        CorruptCasesInto(cases, code.packed, 0x8E,
                         {.truncate_up_to = 300, .truncate_stride = 13, .flips = 600, .flip_bytes = 4, .fields = 0,
                          .slices = 0});
        for (size_t i = 0; i < cases.size(); i++) {
            SCOPED_TRACE("case " + std::to_string(i) + ": " + cases[i].what);
            const std::string &p = cases[i].bytes;
            std::vector<vx_uint8> in(p.begin(), p.end());
            /* Capacities below, at and above the plain size, odd ones too. */
            for (size_t capacity : {(size_t)0, (size_t)1, (size_t)129, plain.size() - 1, plain.size(), plain.size() + 3}) {
                std::vector<vx_uint8> buffer(capacity);
                errno = 0;
                int r = code.decode(buffer.data(), in.empty() ? nullptr : in.data(), in.size(), capacity);
                EXPECT_TRUE(r == 0 || (r == -1 && errno == ERANGE));
            }
        }
    }
}

/* Packed bytes that end before the entry's unpacked size is made: the entry is damaged
 * and said so, and the bytes never decoded read as zeros, not as whatever the heap held
 * (two bytes past the entry too). */
TEST_F(WadCorruptTest, EntriesDecodedShortAreDamagedAndZeroFilled)
{
    struct {
        const char *what;
        std::string index;
        std::string data;
        std::string decoded; /* what the packed bytes make */
    } rows[] = {
        {"byte code ends early", "short.rle,0,2,20,b\n", std::string("\x05" "Z", 2), std::string(8, 'Z')},
        {"word code ends early", "short.rle,0,3,20,w\n", std::string("\x00\x34\x12", 3), "\x34\x12\x34\x12"},
        {"byte run past the end", "short.rle,0,2,5,b\n", std::string("\x7f" "Q", 2), ""},
        {"empty packing", "short.rle,0,0,0,b\n", "", ""},
    };
    for (auto &row : rows) {
        SCOPED_TRACE(row.what);
        writeFile("s.idx", row.index);
        writeFile("s.wad", row.data);
        WadArchive *a = WAD_Open(nullptr, path("s").c_str());
        ASSERT_NE(a, nullptr);
        WadEntry *e = nullptr;
        errno = 0;
        vx_uint8 *bytes = (vx_uint8 *)WAD_LoadEntry(a, "short.rle", nullptr, &e);
        ASSERT_NE(bytes, nullptr);
        if (e->unpacked > 0) {
            EXPECT_EQ(errno, ERANGE) << "a short entry is damaged";
        }
        EXPECT_EQ(std::string((char *)bytes, row.decoded.size()), row.decoded);
        for (size_t i = row.decoded.size(); i < (size_t)e->unpacked + 2; i++)
            EXPECT_EQ(bytes[i], 0) << "byte " << i;
        VxResFree(bytes);
        WAD_Close(a);
    }
}

/* The data-file reader opens its files with an 8-byte sniff. Through the table, an
 * entry or a loose file shorter than the sniff must be refused as the stdio table
 * refuses it, never identified from bytes past its buffer. */
class WadSniffTest : public WadCorruptTest {
protected:
    void SetUp() override
    {
        WadCorruptTest::SetUp();
        memset(&platform_, 0, sizeof platform_);
        saved_ = g_platform;
        g_platform = &platform_;
    }
    void TearDown() override
    {
        VxFilesystemSet(previous_);
        WAD_SetContext(0);
        WAD_Close(platform_.wads[29]);
        g_platform = saved_;
        WadCorruptTest::TearDown();
    }
    static int Identify(const vx_uint8 *bytes, int count)
    {
        int sum = 0;
        for (int i = 0; i < count; i++)
            sum += bytes[i];
        return sum >= 0 ? VX_FS_MODE_BINARY : VX_FS_MODE_UNKNOWN;
    }
    PlatformContext platform_;
    PlatformContext *saved_ = nullptr;
    vx_filesystem *previous_ = nullptr;
    std::string folder_;
};

TEST_F(WadSniffTest, EntriesShorterThanTheSniffAreRefused)
{
    /* Entries of 0..9 bytes, stored. */
    std::string index, data;
    for (int n = 0; n < 10; n++) {
        index += wadencode::IndexLine("e" + std::to_string(n), (uint32_t)data.size(), (uint32_t)n, (uint32_t)n, 'u') +
                 "\n";
        data += std::string((size_t)n, (char)('a' + n));
    }
    writeFile("w.idx", index);
    writeFile("w.wad", data);
    WadArchive *a = WAD_Open(nullptr, path("w").c_str());
    ASSERT_NE(a, nullptr);
    platform_.wads[29] = a;
    folder_ = path("w");
    platform_.wadFolders[29] = (char *)folder_.c_str();
    previous_ = VxFilesystemSet(&WadFilesystem);
    WAD_SetContext(29);
    for (int sniff : {1, 8, 16, 40}) {
        for (int n = 0; n < 10; n++) {
            SCOPED_TRACE("entry of " + std::to_string(n) + " bytes, sniff " + std::to_string(sniff));
            int mode = -1;
            vx_file *f = VxFileOpenRead(("e" + std::to_string(n)).c_str(), sniff, Identify, &mode);
            int needed = sniff < 16 ? sniff : 16;
            if (n < needed) {
                EXPECT_EQ(f, nullptr);
            } else {
                ASSERT_NE(f, nullptr);
                EXPECT_EQ(mode, VX_FS_MODE_BINARY);
                EXPECT_EQ(VxFileGetChar(f), 'a' + n) << "the sniff does not move the position";
            }
            if (f)
                VxFileClose(f);
        }
    }
    /* A loose file beside the archive, just as short. */
    writeFile("w/loose.pix", "abc");
    int mode = -1;
    EXPECT_EQ(VxFileOpenRead("loose.pix", 8, Identify, &mode), nullptr);
    vx_file *f = VxFileOpenRead("loose.pix", 3, Identify, &mode);
    ASSERT_NE(f, nullptr);
    VxFileClose(f);
}

} // namespace
