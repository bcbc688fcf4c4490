/*
 * Vertex animations: the sample animation read through the wad file system, listed,
 * unpacked into the level arena at level start; the packed-offset edge values; and
 * the corrupt twins rejected with their errors.
 */
#include <stdlib.h>

#include <string>

#include "formats/animset.h"
#include "formats/modelset.h"
#include "tests/formats/formats_test_support.h"

namespace {

using namespace worldtest;

class AnimSetTest : public FormatsTest {};

void PutAnim32(std::string &b, size_t at, unsigned v)
{
    for (int i = 0; i < 4; i++)
        b[at + i] = (char)((v >> (8 * i)) & 0xff);
}

TEST_F(AnimSetTest, PackedOffsetsUnpackToTenBitSteps)
{
    const struct {
        vx_uint32 packed;
        float x, y, z;
    } rows[] = {
        {0x000001FF, 0.4990234375f, 0, 0},
        {0x00000200, -0.5f, 0, 0},
        {0x000003FF, -0.0009765625f, 0, 0},
        {0x3FF00000, 0, 0, -0.0009765625f},
        {0x1FF00000, 0, 0, 0.4990234375f},
        {0x0007FC00, 0, 0.4990234375f, 0},
        {0x00080000, 0, -0.5f, 0},
        {0xC0000000, 0, 0, 0}, /* the top two bits are not part of any field */
        {0x3FFFFFFF, -0.0009765625f, -0.0009765625f, -0.0009765625f},
        {(1u << 20) | (2u << 10) | 3u, 3 / 1024.0f, 2 / 1024.0f, 1 / 1024.0f},
    };
    for (auto &row : rows) {
        AnimVector v = ANIM_UnpackOffset(row.packed);
        EXPECT_EQ(v.x, row.x) << std::hex << row.packed;
        EXPECT_EQ(v.y, row.y) << std::hex << row.packed;
        EXPECT_EQ(v.z, row.z) << std::hex << row.packed;
    }
}

/* The reader writes the fields the file gives and leaves the caller's reserved words
 * and morph link alone; a strat without an animation set unpacks nothing. */
TEST_F(AnimSetTest, ReadingKeepsTheFieldsTheFileDoesNotGive)
{
    std::string bytes = ReadBytes(WorldDir() + "/anims/gate.ANI");
    ASSERT_FALSE(bytes.empty());
    AnimSet set = {};
    const vx_uint64 morph = 0x1234567800000001ull;
    set.reserved[0] = 0xAB;
    set.reserved[1] = 0xCD;
    set.hdMorph = morph;
    ASSERT_EQ(ANIM_ReadBuffer("gate.ANI", bytes.data(), bytes.size(), &set), 1) << WORLD_LastErrorText();
    EXPECT_EQ(set.frameCount, 3u);
    EXPECT_EQ(set.reserved[0], 0xABu);
    EXPECT_EQ(set.reserved[1], 0xCDu);
    EXPECT_EQ(set.hdMorph, morph);
}

TEST_F(AnimSetTest, SampleAnimationLoadsListsAndUnpacks)
{
    Sample("anims/gate.ANI");
    static AnimSet gate;
    ASSERT_EQ(ANIM_LoadFile("gate.ANI", &gate, 1), 1) << WORLD_LastErrorText();
    EXPECT_EQ(Wad().selections, std::vector<int>{30});
    ASSERT_EQ(Links().size(), 1u);
    EXPECT_EQ(Links()[0].name, "gate.ANI");
    EXPECT_EQ(Links()[0].record, &gate);
    EXPECT_EQ(Links()[0].generation, 1);
    ASSERT_EQ(AnimListCount[1], 1u);
    EXPECT_EQ(AnimLists[1][0], &gate);
    EXPECT_EQ(AnimListCount[0], 0u);

    EXPECT_EQ(gate.kind, 1);
    ASSERT_EQ(gate.tableCount, 2);
    EXPECT_EQ(gate.table[1], 2);
    ASSERT_EQ(gate.frameCount, 3u);
    EXPECT_EQ(gate.frames[0].m.m[0][0], 4096);
    EXPECT_EQ(gate.frames[2].point[1], 1024);
    ASSERT_EQ(gate.offsetsPerFrame, 4u);
    EXPECT_EQ(gate.packed[1][0], 256u << 10);
    ASSERT_EQ(gate.extraPerFrame, 1u);
    /* Extra records are kept as read: frame 1's matrix starts 0, 0, 4096. */
    EXPECT_EQ(gate.extra[1][0].bytes[4], 0x00);
    EXPECT_EQ(gate.extra[1][0].bytes[5], 0x10);
    EXPECT_EQ(gate.extra[2][0].bytes[18], 7);
    for (vx_uint32 j = 0; j < 3; j++)
        EXPECT_EQ(gate.vectors[j], nullptr) << "nothing unpacked before the level start";

    /* The level start: slots first, then the vectors, in the level arena. */
    static ModelSet world;
    world.modelCount = 2;
    MODEL_FileSet("world", &world, MODEL_SCOPE_WORLD);
    size_t before = LevelArena().pos;
    ANIM_UnpackAll();
    EXPECT_EQ(world.firstSlot, 1u);
    EXPECT_EQ(LevelArena().pos - before, 3 * 4 * sizeof(AnimVector));
    for (vx_uint32 j = 0; j < 3; j++)
        EXPECT_EQ(gate.vectors[j], gate.vectors[0] + j * 4) << "one block, frame after frame";
    EXPECT_EQ(gate.vectors[0][3].y, 0.0f);
    EXPECT_EQ(gate.vectors[1][2].y, 0.25f);
    const AnimVector last[4] = {{-1 / 1024.0f, 511 / 1024.0f, 0},
                                {1 / 1024.0f, 511 / 1024.0f, 0},
                                {0, 511 / 1024.0f, -0.5f},
                                {0, 511 / 1024.0f, 511 / 1024.0f}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(gate.vectors[2][i].x, last[i].x) << i;
        EXPECT_EQ(gate.vectors[2][i].y, last[i].y) << i;
        EXPECT_EQ(gate.vectors[2][i].z, last[i].z) << i;
    }

    /* A sub-level change: list 0 emptied, the world's set unpacked again into the
     * freshly reset level arena. */
    ANIM_ClearList(0);
    LevelArena().reset(8u << 20);
    MODEL_ResetSlotCounter();
    ANIM_UnpackAll();
    EXPECT_EQ(gate.vectors[0], (AnimVector *)LevelArena().block.data());
    EXPECT_EQ(gate.vectors[2][2].z, -0.5f);

    /* A level arena too small: an error, and no vector points at the old block. */
    LevelArena().reset(64);
    CapturedLog().clear();
    ANIM_UnpackAll();
    for (vx_uint32 j = 0; j < 3; j++)
        EXPECT_EQ(gate.vectors[j], nullptr);
    EXPECT_EQ(ErrorsOf(ANIM_CATEGORY).size(), 1u);
}

class TempAnims : public AnimSetTest {
protected:
    void SetUp() override
    {
        AnimSetTest::SetUp();
        Wad().overrides[30] = dir_;
    }
    void Write(const std::string &name, const std::string &bytes)
    {
        FILE *f = fopen((dir_ + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
};

TEST_F(TempAnims, SetsWithoutOffsetsOrWithOtherScopesStayOffTheLists)
{
    /* kind 2, no table, one frame, no offsets, no extra records */
    std::string still = std::string("\x02\x00\x00\x00\x01\x00\x00\x00", 8) + std::string(24, '\0') +
                        std::string(8, '\0');
    Write("still.ANI", still);
    Write("gate.ANI", ReadBytes(Sample("anims/gate.ANI")));

    static AnimSet a, b, c;
    EXPECT_EQ(ANIM_LoadFile("still.ANI", &a, 0), 1) << WORLD_LastErrorText();
    EXPECT_EQ(a.frameCount, 1u);
    EXPECT_EQ(a.packed, nullptr);
    EXPECT_EQ(AnimListCount[0], 0u) << "no offsets, not listed";
    EXPECT_EQ(Links().size(), 1u) << "but linked";

    CapturedLog().clear();
    EXPECT_EQ(ANIM_LoadFile("gate.ANI", &b, 3), 1);
    EXPECT_EQ(AnimListCount[0] + AnimListCount[1], 0u);
    EXPECT_EQ(ErrorsOf(ANIM_CATEGORY), std::vector<std::string>{"poo"});
    EXPECT_EQ(Links().back().generation, 0);

    EXPECT_EQ(ANIM_LoadFile("gate.ANI", &c, 0), 1);
    EXPECT_EQ(AnimListCount[0], 1u);

    /* A missing file is silent and leaves the set as it was. */
    CapturedLog().clear();
    AnimSet untouched;
    memset(&untouched, 0x33, sizeof untouched);
    EXPECT_EQ(ANIM_LoadFile("missing.ANI", &untouched, 0), 0);
    EXPECT_EQ(WORLD_LastError(), WORLD_ERR_OPEN);
    EXPECT_EQ(untouched.frameCount, 0x33333333u);
    EXPECT_TRUE(CapturedLog().empty());
}

/* Each corrupt animation is refused with its error and a log line, the arena rolled
 * back, the set left as it was and unlisted. */
TEST_F(TempAnims, CorruptAnimationsAreRejected)
{
    std::string gate = ReadBytes(Sample("anims/gate.ANI"));
    ASSERT_EQ(gate.size(), 212u);
    auto patched = [](std::string b, size_t at, unsigned v) {
        PutAnim32(b, at, v);
        return b;
    };
    std::string tableCount = gate;
    tableCount[2] = (char)0x60;
    tableCount[3] = (char)0xEA; /* 60000 */
    struct Case {
        const char *what;
        std::string bytes;
        int error;
        const char *text;
    } cases[] = {
        {"generated: truncated", ReadBytes(Sample("corrupt/gate_truncate.ANI")), WORLD_ERR_BAD_COUNT,
         "1 extra records in each of 3 frames need 72 bytes, 1 left"},
        {"generated: frame count", ReadBytes(Sample("corrupt/gate_count.ANI")), WORLD_ERR_BAD_COUNT,
         "frame count 268435456 needs 6442450944 bytes, 200 left"},
        {"header cut", gate.substr(0, 3), WORLD_ERR_TRUNCATED, "file of 3 bytes ends inside the header"},
        {"table count", tableCount, WORLD_ERR_BAD_COUNT, "table count 60000 needs 120000 bytes, 208 left"},
        {"frame count cut", gate.substr(0, 10), WORLD_ERR_TRUNCATED, "file ends before the frame count"},
        {"offsets per frame", patched(gate, 84, 0x40000000), WORLD_ERR_BAD_COUNT,
         "1073741824 offsets in each of 3 frames"},
        {"offsets count cut", gate.substr(0, 86), WORLD_ERR_TRUNCATED, "file ends before the offsets per frame"},
        {"extra per frame", patched(gate, 136, 2), WORLD_ERR_BAD_COUNT,
         "2 extra records in each of 3 frames need 144 bytes, 72 left"},
        {"extra count cut", gate.substr(0, 138), WORLD_ERR_TRUNCATED, "file ends before the extra records per frame"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Write("bad.ANI", c.bytes);
        CapturedLog().clear();
        Links().clear();
        static AnimSet set;
        memset(&set, 0x5A, sizeof set);
        void *mark = GameArena().mark();
        EXPECT_EQ(ANIM_LoadFile("bad.ANI", &set, 0), 0);
        EXPECT_EQ(WORLD_LastError(), c.error);
        EXPECT_NE(std::string(WORLD_LastErrorText()).find(c.text), std::string::npos) << WORLD_LastErrorText();
        std::vector<std::string> errors = ErrorsOf(ANIM_CATEGORY);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].rfind("bad.ANI: ", 0), 0u);
        EXPECT_EQ(GameArena().mark(), mark);
        EXPECT_EQ(set.frameCount, 0x5A5A5A5Au);
        EXPECT_EQ(AnimListCount[0], 0u);
        EXPECT_TRUE(Links().empty());
    }
    /* An empty file is an error too, not a missing one. */
    Write("empty.ANI", "");
    static AnimSet empty;
    EXPECT_EQ(ANIM_LoadFile("empty.ANI", &empty, 0), 0);
    EXPECT_EQ(WORLD_LastError(), WORLD_ERR_TRUNCATED);

    /* The game goes on: the good file loads. */
    Write("gate.ANI", gate);
    static AnimSet good;
    EXPECT_EQ(ANIM_LoadFile("gate.ANI", &good, 0), 1);
    EXPECT_EQ(AnimListCount[0], 1u);
}

} // namespace
