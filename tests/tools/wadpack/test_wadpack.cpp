/* The writer against the game's reader: every code round-trips through the decoders,
 * and a pair built by the wadpack program opens and reads back in the game. */
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>

#include <random>
#include <filesystem>
#include <string>
#include <vector>

#include "source/csource/app/wadfile.h"
#include "tests/support/test_support.h"
#include "tools/wadpack/wadencode.h"
#include "vorlex/core/fw/vxres.h"

namespace {

std::vector<uint8_t> sample(int kind, size_t n)
{
    std::mt19937 rng(1234 + kind);
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; i++) {
        switch (kind) {
        case 0: v[i] = (uint8_t)rng(); break;                  /* noise */
        case 1: v[i] = (uint8_t)((i / 37) % 3); break;         /* long byte runs */
        case 2: v[i] = (uint8_t)(i % 2 ? 0x12 : 0x34); break;  /* one repeated word */
        default: v[i] = (uint8_t)(rng() % 4 == 0 ? rng() : 7); /* mixed */
        }
    }
    return v;
}

TEST(WadPack, EveryCodeRoundTripsThroughTheGamesDecoders)
{
    for (int kind = 0; kind < 4; kind++) {
        for (size_t n : {0u, 1u, 2u, 3u, 129u, 130u, 131u, 258u, 260u, 1000u, 4096u}) {
            std::vector<uint8_t> data = sample(kind, n);
            std::vector<uint8_t> out(n + 2, 0xEE);

            std::vector<uint8_t> b = wadencode::EncodeByteRle(data);
            ASSERT_EQ(WAD_DecodeByteRle(out.data(), b.data(), b.size(), n), 0) << kind << " " << n;
            EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + n), data) << kind << " " << n;

            if (n % 2 == 0) {
                std::vector<uint8_t> w = wadencode::EncodeWordRle(data);
                ASSERT_EQ(WAD_DecodeWordRle(out.data(), w.data(), w.size(), n), 0) << kind << " " << n;
                EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + n), data) << kind << " " << n;
            }
            wadencode::Packed p = wadencode::Pack(data, 'a');
            EXPECT_LE(p.bytes.size(), data.size());
        }
    }
    /* Runs are coded as runs: 130 equal bytes take two bytes, 129 equal words three. */
    EXPECT_EQ(wadencode::EncodeByteRle(std::vector<uint8_t>(130, 5)).size(), 2u);
    EXPECT_EQ(wadencode::EncodeWordRle(sample(2, 258)).size(), 3u);
    EXPECT_EQ(wadencode::Pack(sample(2, 258), 'a').type, 'w');
    EXPECT_EQ(wadencode::Pack(sample(1, 1000), 'a').type, 'b');
    EXPECT_EQ(wadencode::Pack(sample(0, 1000), 'a').type, 'u');
    EXPECT_EQ(wadencode::Pack(sample(2, 3), 'w').type, 'u'); /* odd lengths are never word-coded */
}

class WadPackProgram : public VxLibraryFileTest {
protected:
    int pack(const std::string &args)
    {
        std::string command = std::string(WADPACK_EXE) + " " + args + " >/dev/null 2>&1";
        int status = system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(WadPackProgram, BuildsAPairTheGameReads)
{
    EXPECT_EQ(pack("--help"), 0);
    EXPECT_NE(pack("--type q out src"), 0);
    EXPECT_NE(pack(""), 0);

    writeFile("src/Level.MAP", std::string(300, '\0') + "tail");
    writeFile("src/words.bin", std::string(512, '\x34'));
    writeFile("src/noise.bin", "no runs here at all");
    writeFile("more/NOISE.BIN", "the later folder wins");
    ASSERT_EQ(pack(path("out/maps") + " " + path("src") + " " + path("missing") + " " + path("more")), 0);

    WadArchive *a = WAD_Open(nullptr, path("out/maps").c_str());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->count, 3u);
    struct {
        const char *name;
        std::string bytes;
    } expect[] = {{"level.map", std::string(300, '\0') + "tail"},
                  {"WORDS.BIN", std::string(512, '\x34')},
                  {"noise.bin", "the later folder wins"}};
    for (auto &e : expect) {
        WadEntry *entry = nullptr;
        void *data = WAD_LoadEntry(a, e.name, nullptr, &entry);
        ASSERT_NE(data, nullptr) << e.name;
        EXPECT_EQ(std::string((char *)data, entry->unpacked), e.bytes) << e.name;
        VxResFree(data);
    }
    WAD_Close(a);
}

/* A name the index cannot hold as one line of comma-separated text is refused. */
TEST_F(WadPackProgram, RefusesNamesTheIndexCannotHold)
{
    for (const char *name : {"two\nlines.bin", "a,b.bin", "tab\there.bin", "bell\a.bin"}) {
        std::filesystem::remove_all(path("odd"));
        writeFile(std::string("odd/") + name, "data");
        EXPECT_NE(pack(path("out/odd") + " " + path("odd")), 0) << name;
    }
}

} // namespace
