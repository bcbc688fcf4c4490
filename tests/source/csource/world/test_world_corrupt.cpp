/*
 * Level maps, model sets and animation sets read from mutated copies of the generated
 * sample files: every cut, seeded byte flips and huge counts and sizes. Each reader must
 * come back (with the set or with a recorded error) without reading outside the bytes,
 * and a refused file must leave the arena rolled back.
 */
#include <string>
#include <vector>

#include "formats/animset.h"
#include "formats/levelmap.h"
#include "formats/modelset.h"
#include "source/csource/app/platformlayer.h"
#include "source/csource/app/wadfile.h"
#include "tests/support/corrupt_cases.h"
#include "tests/source/csource/world/world_test_support.h"
#include "tools/wadpack/wadencode.h"

namespace {

using namespace worldtest;
using Case = CorruptCase;

class WorldCorruptTest : public WorldTest {
protected:
    /* The mutations of one good file: all cuts up to bound then every stride bytes,
     * flips, and huge values over the first header bytes. */
    /* Cuts, flips, and huge values at every position: the header and the counts and sizes
     * further in. */
    std::vector<Case> Mutations(const std::string &good, uint32_t seed)
    {
        std::vector<Case> cases;
        CorruptCasesInto(cases, good, seed,
                         {.truncate_up_to = 512, .truncate_stride = 7, .flips = 1000, .flip_bytes = 4, .fields = 0,
                          .slices = 0, .le_fields_from = 0, .le_fields_to = good.size()});
        return cases;
    }
    /* The bytes are copied to a buffer of their exact size, so that the sanitizer sees
     * any read past the end. */
    template <typename Read> void RunAll(const std::vector<Case> &cases, Read read)
    {
        size_t accepted = 0, refused = 0;
        for (size_t i = 0; i < cases.size(); i++) {
            SCOPED_TRACE("case " + std::to_string(i) + ": " + cases[i].what);
            std::vector<char> exact(cases[i].bytes.begin(), cases[i].bytes.end());
            GameArena().pos = 0;
            WORLD_ClearError();
            bool ok = read(exact.empty() ? nullptr : exact.data(), exact.size());
            (ok ? accepted : refused)++;
            if (!ok) {
                EXPECT_NE(WORLD_LastError(), WORLD_OK);
                EXPECT_EQ(GameArena().pos, 0u) << "arena not rolled back";
            }
            if (HasFatalFailure() || HasFailure())
                return;
        }
        /* The mutations reach both outcomes: the loop is not stopped at one check. */
        EXPECT_GT(accepted, 0u);
        EXPECT_GT(refused, 0u);
        CapturedLog().clear();
    }
};

TEST_F(WorldCorruptTest, MutatedMapsReturn)
{
    for (const char *sample : {"maps/MP010_00.MAP", "maps/MP010_01.MAP"}) {
        SCOPED_TRACE(sample);
        std::string good = ReadBytes(Sample(sample));
        ASSERT_FALSE(good.empty());
        ASSERT_NE(MAP_ReadBuffer("MP010_00.MAP", good.data(), good.size(), 0), nullptr) << WORLD_LastErrorText();
        RunAll(Mutations(good, 0x4D4150), [](const void *data, size_t size) {
            return MAP_ReadBuffer("MP010_00.MAP", data, size, 5) != nullptr;
        });
    }
}

/* The map names with built-in lights take another path for the lighting block. */
TEST_F(WorldCorruptTest, MutatedMapsWithBuiltinLightsReturn)
{
    std::string good = ReadBytes(Sample("maps/MP010_00.MAP"));
    ASSERT_FALSE(good.empty());
    std::vector<Case> cases;
    CorruptCasesInto(cases, good, 0x4C494748,
                     {.truncate_up_to = SIZE_MAX, .flips = 300, .flip_bytes = 4, .fields = 0, .slices = 0});
    RunAll(cases, [](const void *data, size_t size) {
        return MAP_ReadBuffer("MP010_03.MAP", data, size, 63) != nullptr;
    });
}

TEST_F(WorldCorruptTest, MutatedModelSetsReturn)
{
    struct {
        const char *sample;
        int form;
    } samples[] = {{"objects/gate.mod", MODEL_FACES_FULL}, {"track/tk03_trk.mod", MODEL_FACES_FULL},
                   {"objects/gate.mod", MODEL_FACES_SHORT}};
    for (auto &s : samples) {
        SCOPED_TRACE(s.sample);
        std::string good = ReadBytes(Sample(s.sample));
        ASSERT_FALSE(good.empty());
        int form = s.form;
        RunAll(Mutations(good, 0x4D4F44 + (uint32_t)form), [form](const void *data, size_t size) {
            static ModelSet set;
            return MODEL_ReadSetBuffer("fuzz.mod", data, size, &set, form, nullptr, nullptr, nullptr) != nullptr;
        });
    }
}

TEST_F(WorldCorruptTest, MutatedAnimationSetsReturn)
{
    std::string good = ReadBytes(Sample("anims/gate.ANI"));
    ASSERT_FALSE(good.empty());
    RunAll(Mutations(good, 0x414E49), [](const void *data, size_t size) {
        static AnimSet set;
        return ANIM_ReadBuffer("fuzz.ANI", data, size, &set) != 0;
    });
}

/* The three loaders of the game over archives of the test's own, read through the
 * game's wad file system: the sample packed stored, byte- and word-coded, with its
 * packed bytes cut and flipped (so entries decode in part). */
class WorldCorruptWadTest : public WorldCorruptTest {
protected:
    void SetUp() override
    {
        WorldCorruptTest::SetUp();
        saved_ = g_platform;
        g_platform = &platform_;
        WorldServices services = *WORLD_GetServices();
        services.wadFilesystem = &WadFilesystem;
        services.selectWad = [](int context) { WAD_SetContext(context); };
        WORLD_SetServices(&services);
    }
    void TearDown() override
    {
        WAD_SetContext(0);
        g_platform = saved_;
        WorldCorruptTest::TearDown();
    }
    template <typename Load>
    void EachPacking(const std::string &good, int context, const std::string &file, uint64_t seed, Load load)
    {
        std::string base = dir_ + "/wad" + std::to_string(context);
        platform_.wadFolders[context] = (char *)base.c_str();
        std::vector<uint8_t> plain(good.begin(), good.end());
        for (char type : {'u', 'b', 'w'}) {
            wadencode::Packed packed = wadencode::Pack(plain, type);
            std::string bytes(packed.bytes.begin(), packed.bytes.end());
            std::vector<Case> cases = {{"good", bytes}};
            CorruptCasesInto(cases, bytes, seed + (uint32_t)type,
                             {.truncate_up_to = 64, .truncate_stride = 9, .flips = 100, .flip_bytes = 4, .fields = 0,
                              .slices = 0});
            for (size_t i = 0; i < cases.size(); i++) {
                SCOPED_TRACE(std::string("type ") + packed.type + ", case " + std::to_string(i) + ": " +
                             cases[i].what);
                WriteFile(base + ".idx", wadencode::IndexLine(file, 0, (uint32_t)cases[i].bytes.size(),
                                                              (uint32_t)plain.size(), packed.type) +
                                             "\n");
                WriteFile(base + ".wad", cases[i].bytes);
                WadArchive *archive = WAD_Open(nullptr, base.c_str());
                if (!archive)
                    continue; /* sizes no packing can have: refused at open */
                platform_.wads[context] = archive;
                GameArena().pos = 0;
                WORLD_ClearError();
                bool ok = load();
                if (i == 0) {
                    EXPECT_TRUE(ok) << "the good entry loads: " << WORLD_LastErrorText();
                }
                WAD_SetContext(0);
                WAD_Close(archive);
                platform_.wads[context] = nullptr;
                if (HasFailure())
                    return;
            }
        }
        platform_.wadFolders[context] = nullptr;
    }
    static void WriteFile(const std::string &path, const std::string &bytes)
    {
        FILE *f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr) << path;
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    PlatformContext platform_ = {};
    PlatformContext *saved_ = nullptr;
};

TEST_F(WorldCorruptWadTest, MapsModelsAndAnimationsFromDamagedEntries)
{
    EachPacking(ReadBytes(Sample("maps/MP010_00.MAP")), WORLD_WAD_MAPS, "MP010_00.MAP", 0x3A9,
                [] { return MAP_Load(10, 0, 7) != nullptr; });
    EachPacking(ReadBytes(Sample("objects/gate.mod")), WORLD_WAD_OBJECTS, "gate.mod", 0x30D, [] {
        static ModelSet set;
        return MODEL_LoadSetFromWad("gate.mod", &set, 4) != nullptr && WORLD_LastError() == WORLD_OK;
    });
    EachPacking(ReadBytes(Sample("anims/gate.ANI")), WORLD_WAD_ANIMS, "gate.ANI", 0xA41, [] {
        static AnimSet set;
        return ANIM_LoadFile("gate.ANI", &set, 0) != 0;
    });
}

} // namespace
