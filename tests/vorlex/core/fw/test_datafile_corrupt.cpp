/*
 * Corrupt data files in both encodings: a good file with a record of many member kinds,
 * an array of records, counted blocks (into a buffer and into a new block) and names is
 * damaged in many seeded ways and read back. A failure diagnostic is a handled outcome;
 * a crash, a sanitizer report or a hang is not.
 */
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/support/corrupt_cases.h"
#include "vorlex/core/fw/vxdatafile.h"
#include "vorlex/core/fw/vxfw.h"
#include "vorlex/core/fw/vxres.h"

namespace {

struct Inner {
    vx_uint16 a;
    char *name;
};

struct Rec {
    vx_int8 i8;
    vx_uint16 u16;
    vx_int32 i32;
    vx_fixed fixed;
    vx_uint16 angle;
    float f;
    double d;
    float scalar;
    float fraction;
    vx_uint8 e8;
    vx_int32 e32;
    Inner inner;
    char *name;
    vx_uint32 colour;
    float v3[3];
    float fv4[4];
    vx_int16 ffrac;
    vx_fixed xv2[2];
    vx_int16 xfv3[3];
};

const vx_file_enum_member kinds[] = {{0, "K_ZERO"}, {3, "K_THREE"}, {-2, "K_NEG"}, {7, "K_A | K_B"}};
const vx_file_enum corrupt_kind_enum = DF_ENUM(kinds);

const vx_file_struct_member inner_members[] = {
    {DF_TYPE_UINT_16, offsetof(Inner, a), "a", NULL},
    {DF_TYPE_ASCIZ, offsetof(Inner, name), "name", NULL},
};
const vx_file_struct inner_struct = DF_STRUCT("inner", Inner, inner_members);

const vx_file_struct_member rec_members[] = {
    DF_MEMBER(DF_TYPE_INT_8, Rec, i8),
    DF_MEMBER(DF_TYPE_UINT_16, Rec, u16),
    DF_MEMBER(DF_TYPE_INT_32, Rec, i32),
    DF_MEMBER(DF_TYPE_FIXED, Rec, fixed),
    DF_MEMBER(DF_TYPE_ANGLE, Rec, angle),
    DF_MEMBER(DF_TYPE_FLOAT, Rec, f),
    DF_MEMBER(DF_TYPE_DOUBLE, Rec, d),
    DF_MEMBER(DF_TYPE_SCALAR, Rec, scalar),
    DF_MEMBER(DF_TYPE_FRACTION, Rec, fraction),
    DF_MEMBER_EXTRA(DF_TYPE_ENUM_8, Rec, e8, &corrupt_kind_enum),
    DF_MEMBER_EXTRA(DF_TYPE_ENUM_32, Rec, e32, &corrupt_kind_enum),
    DF_MEMBER_EXTRA(DF_TYPE_STRUCT, Rec, inner, &inner_struct),
    DF_MEMBER(DF_TYPE_ASCIZ, Rec, name),
    DF_MEMBER(DF_TYPE_COLOUR, Rec, colour),
    DF_MEMBER(DF_TYPE_VECTOR3, Rec, v3),
    DF_MEMBER(DF_TYPE_FLOAT_VECTOR4, Rec, fv4),
    DF_MEMBER(DF_TYPE_FIXED_FRACTION, Rec, ffrac),
    DF_MEMBER(DF_TYPE_FIXED_VECTOR2, Rec, xv2),
    DF_MEMBER(DF_TYPE_FIXED_FVECTOR3, Rec, xfv3),
};
const vx_file_struct rec_struct = DF_STRUCT("rec", Rec, rec_members);

Rec sample(int k)
{
    static char inner_name[] = "inner";
    static char name[] = "a name";
    Rec r{};
    r.i8 = (vx_int8)(-5 - k);
    r.u16 = (vx_uint16)(65000 + k);
    r.i32 = -2000000 * (k + 1);
    r.fixed = 0x18000;
    r.angle = 16384;
    r.f = 0.25f;
    r.d = -12.5;
    r.scalar = 3.75f;
    r.fraction = -0.5f;
    r.e8 = 3;
    r.e32 = -2;
    r.inner.a = 77;
    r.inner.name = inner_name;
    r.name = k ? nullptr : name;
    r.colour = 0xFF8000;
    r.v3[0] = 0.5f, r.v3[1] = 0.25f, r.v3[2] = 8;
    r.fv4[3] = 1;
    r.ffrac = -16384;
    r.xv2[0] = -0x28000;
    r.xfv3[1] = -32768;
    return r;
}

/* Chunk ids of the sample, picked from the named range so the text form names them. */
const vx_uint32 ID_REC = DF_CHUNK_PIXELMAP, ID_ARRAY = DF_CHUNK_FACES, ID_BLOCK = DF_CHUNK_VERTICES,
                ID_NEW_BLOCK = DF_CHUNK_PIXELS, ID_NAME = DF_CHUNK_MATERIAL_INDEX;

void write_sample(int mode)
{
    VxWriteModeSet(mode);
    vx_datafile *df = DfOpen("good.dat", 1, DF_SCALAR_FLOAT);
    EXPECT_NE(df, nullptr);
    if (!df)
        return;
    DfFileInfoWrite(df, DF_FILE_TYPE_MODEL);
    Rec one = sample(0);
    df->prims->chunk_write(df, ID_REC, df->prims->struct_size(df, &rec_struct, &one));
    df->prims->struct_write(df, &rec_struct, &one);

    Rec three[3] = {sample(0), sample(1), sample(2)};
    vx_uint32 size = df->prims->count_size(df);
    for (auto &r : three)
        size += df->prims->struct_size(df, &rec_struct, &r);
    df->prims->chunk_write(df, ID_ARRAY, size);
    df->prims->count_write(df, 3);
    DfStructWriteArray(df, &rec_struct, three, 3);

    vx_uint16 words[6] = {1, 2, 3, 0xA0B0, 0xFFFF, 7};
    df->prims->chunk_write(df, ID_BLOCK, df->prims->count_size(df) + df->prims->block_size(df, words, 6, 12, 1, 2));
    df->prims->count_write(df, 6);
    df->prims->block_write(df, words, 6, 12, 1, 2);

    vx_uint32 longs[4] = {0x01020304, 0xDEADBEEF, 0, 9};
    df->prims->chunk_write(df, ID_NEW_BLOCK, df->prims->block_size(df, longs, 2, 8, 2, 4));
    df->prims->block_write(df, longs, 2, 8, 2, 4);

    df->prims->chunk_write(df, ID_NAME, df->prims->name_size(df, "mat"));
    df->prims->name_write(df, "mat");
    DfEndWrite(df);
    DfClose(df);
}

int corrupt_on_info(vx_datafile *df, vx_uint32, vx_uint32, vx_uint32)
{
    vx_file_info info;
    df->prims->struct_read(df, &DfFileInfoStruct, &info);
    return 0;
}

int on_rec(vx_datafile *df, vx_uint32, vx_uint32, vx_uint32)
{
    Rec r{};
    df->prims->struct_read(df, &rec_struct, &r);
    return 0;
}

int on_array(vx_datafile *df, vx_uint32, vx_uint32, vx_uint32 count)
{
    Rec r[3] = {};
    DfStructReadArray(df, &rec_struct, r, count < 3 ? count : 3);
    return 0;
}

int corrupt_on_block(vx_datafile *df, vx_uint32, vx_uint32, vx_uint32)
{
    vx_uint16 words[6];
    vx_uint32 n = 6;
    df->prims->block_read(df, words, &n, 2, VX_MEMORY_SCRATCH);
    return 0;
}

int on_new_block(vx_datafile *df, vx_uint32, vx_uint32, vx_uint32)
{
    vx_uint32 n = 0;
    void *block = df->prims->block_read(df, nullptr, &n, 4, VX_MEMORY_SCRATCH);
    if (block)
        VxResFree(block);
    return 0;
}

int corrupt_on_name(vx_datafile *df, vx_uint32, vx_uint32, vx_uint32)
{
    char name[DF_NAME_SIZE];
    df->prims->name_read(df, name);
    return 0;
}

int corrupt_on_end(vx_datafile *, vx_uint32, vx_uint32, vx_uint32) { return 1; }

const vx_chunks_table_entry corrupt_entries[] = {
    {DF_CHUNK_FILE_INFO, 0, corrupt_on_info}, {ID_REC, 0, on_rec},         {ID_ARRAY, 1, on_array}, {ID_BLOCK, 1, corrupt_on_block},
    {ID_NEW_BLOCK, 0, on_new_block},  {ID_NAME, 0, corrupt_on_name},       {DF_CHUNK_END, 0, corrupt_on_end}};
const vx_chunks_table table = {sizeof corrupt_entries / sizeof corrupt_entries[0], corrupt_entries};

} // namespace

/* Reads a file through the sample table to its end; false when a failure stopped it. */
class DataFileCorrupt : public VxLibraryFileTest {
protected:
    bool readAll(const std::string &bytes)
    {
        writeFile("bad.dat", bytes);
        vx_datafile *df = nullptr;
        try {
            df = DfOpen("bad.dat", 0, DF_SCALAR_FLOAT);
            if (!df)
                return true;
            for (int guard = 0; guard < 64 && DfChunksInterpret(df, &table) != 0; guard++) {
            }
            DfClose(df);
            return true;
        } catch (const VxDiagFailure &) {
            /* a failure may leave the file open and the stack part-filled: start afresh */
            VxTestBeginLibrary();
            return false;
        }
    }

    void runAll(const std::string &good, uint32_t seed, const CorruptPlan &plan)
    {
        ASSERT_FALSE(good.empty());
        ASSERT_TRUE(readAll(good)) << "the good file reads";
        for (const CorruptCase &c : CorruptCasesOf(good, seed, plan)) {
            SCOPED_TRACE(c.what);
            readAll(c.bytes);
            if (HasFatalFailure())
                return;
        }
    }
};

TEST_F(DataFileCorrupt, BinaryFilesNeverReadPastTheirEnd)
{
    write_sample(VX_FS_MODE_BINARY);
    std::string good = readFile("good.dat");
    CorruptPlan plan;
    plan.truncate_up_to = good.size();
    plan.flips = 600;
    plan.fields = 600;
    plan.slices = 300;
    plan.chunks = 400;
    runAll(good, 1, plan);
}

TEST_F(DataFileCorrupt, TextFilesNeverReadPastTheirEnd)
{
    write_sample(VX_FS_MODE_TEXT);
    std::string good = readFile("good.dat");
    CorruptPlan plan;
    plan.truncate_up_to = 400;
    plan.flips = 500;
    plan.fields = 100;
    plan.slices = 200;
    plan.lines = 600;
    runAll(good, 2, plan);
}

/* Lines, names and block rows far past the text reader's line buffer, and names past
 * the binary reader's name buffer. */
TEST_F(DataFileCorrupt, OverlongLinesNamesAndRows)
{
    write_sample(VX_FS_MODE_TEXT);
    const std::string text = readFile("good.dat");
    auto replaced = [&](const std::string &from, const std::string &to) {
        std::string t = text;
        size_t at = t.find(from);
        if (at != std::string::npos)
            t.replace(at, from.size(), to);
        return t;
    };
    const std::string cases[] = {
        replaced("\"mat\"", "\"" + std::string(5000, 'n') + "\""),
        replaced("\"mat\"", "\"" + std::string(5000, 'n')),
        replaced("\"a name\"", "\"" + std::string(300, 'a') + "\""),
        replaced("*END", std::string(5000, ' ') + "x\n*END"),
        replaced("*END", "*" + std::string(5000, 'E')),
        replaced("00000000: ", "00000000: " + std::string(5000, 'a')),
        replaced("00000000: ", std::string(5000, '0') + ": "),
        text + std::string(10000, '*'),
    };
    for (const std::string &c : cases)
        readAll(c);

    write_sample(VX_FS_MODE_BINARY);
    std::string binary = readFile("good.dat");
    size_t at = binary.find(std::string("mat\0", 4));
    ASSERT_NE(at, std::string::npos);
    for (size_t n : {255, 256, 257, 1000, 70000}) {
        std::string b = binary;
        b.replace(at, 3, std::string(n, 'm'));
        readAll(b);
        b.erase(b.size() - 8); /* no END: the name runs to the end of the file */
        readAll(b);
    }
}
