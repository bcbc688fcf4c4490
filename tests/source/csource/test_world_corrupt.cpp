/*
 * Level maps, model sets and animation sets read from mutated copies of the generated
 * sample files: every cut, seeded byte flips and huge counts and sizes. Each reader must
 * come back (with the set or with a recorded error) without reading outside the bytes,
 * and a refused file must leave the arena rolled back.
 */
#include <string>
#include <vector>

#include "source/csource/animset.h"
#include "source/csource/levelmap.h"
#include "source/csource/modelset.h"
#include "tests/source/csource/corrupt_test_support.h"
#include "tests/source/csource/world_test_support.h"

namespace {

using namespace worldtest;
using corrupttest::Case;

class WorldCorruptTest : public WorldTest {
protected:
    /* The mutations of one good file: all cuts up to bound then every stride bytes,
     * flips, and huge values over the first header bytes. */
    std::vector<Case> Mutations(const std::string &good, uint64_t seed, size_t headerBytes)
    {
        std::vector<Case> cases;
        corrupttest::Truncations(good, 512, 7, cases);
        corrupttest::ByteFlips(good, seed, 1000, cases);
        corrupttest::HugeFields(good, 0, headerBytes, cases);
        /* Counts and sizes further in: every position of the file. */
        corrupttest::HugeFields(good, headerBytes, good.size(), cases);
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
        Logs().clear();
    }
};

TEST_F(WorldCorruptTest, MutatedMapsReturn)
{
    for (const char *sample : {"maps/MP010_00.MAP", "maps/MP010_01.MAP"}) {
        SCOPED_TRACE(sample);
        std::string good = ReadBytes(Sample(sample));
        ASSERT_FALSE(good.empty());
        ASSERT_NE(MAP_ReadBuffer("MP010_00.MAP", good.data(), good.size(), 0), nullptr) << WORLD_LastErrorText();
        RunAll(Mutations(good, 0x4D4150, 64), [](const void *data, size_t size) {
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
    corrupttest::Truncations(good, 0, 0, cases);
    corrupttest::ByteFlips(good, 0x4C494748, 300, cases);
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
        RunAll(Mutations(good, 0x4D4F44 + (uint64_t)form, 48), [form](const void *data, size_t size) {
            static ModelSet set;
            return MODEL_ReadSetBuffer("fuzz.mod", data, size, &set, form, nullptr, nullptr, nullptr) != nullptr;
        });
    }
}

TEST_F(WorldCorruptTest, MutatedAnimationSetsReturn)
{
    std::string good = ReadBytes(Sample("anims/gate.ANI"));
    ASSERT_FALSE(good.empty());
    RunAll(Mutations(good, 0x414E49, 48), [](const void *data, size_t size) {
        static AnimSet set;
        return ANIM_ReadBuffer("fuzz.ANI", data, size, &set) != 0;
    });
}

} // namespace
