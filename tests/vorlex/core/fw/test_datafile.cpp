#include <gmock/gmock.h>
#include <string.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "vorlex/core/fw/vxdatafile.h"
#include "vorlex/core/fw/vxfw.h"
#include "vorlex/core/fw/vxres.h"

using ::testing::HasSubstr;

namespace {

/* A record with a member of every concrete kind, held as a float build holds them. */
struct AllKinds {
    vx_int8 i8;
    vx_uint8 u8;
    vx_int16 i16;
    vx_uint16 u16;
    vx_int32 i32;
    vx_uint32 u32;
    vx_fixed fixed;
    vx_uint16 angle;
    float f;
    double d;
    float scalar;
    float fraction;
    float ufraction;
    vx_uint8 e8;
    vx_uint16 e16;
    vx_int32 e32;
    struct {
        vx_uint16 a;
        char *name;
    } nested;
    char *name;
    vx_uint32 colour;
    float v2[2];
    float v3[3];
    float v4[4];
    float fv3[3];
    vx_int16 ffrac;
    vx_uint16 fufrac;
    vx_fixed xv2[2];
    vx_int16 xfv3[3];
    vx_uint32 colour_alpha;
};

const vx_file_enum_member kind_members[] = {
    {0, "KIND_ZERO"}, {3, "KIND_THREE"}, {300, "KIND_LARGE"}, {-2, "KIND_NEGATIVE"}, {7, "KIND_A | KIND_B"}};
const vx_file_enum kind_enum = DF_ENUM(kind_members);

const vx_file_struct_member nested_members[] = {
    DF_MEMBER_NAMED(DF_TYPE_UINT_16, AllKinds, nested.a, "a", NULL),
    DF_MEMBER_NAMED(DF_TYPE_ASCIZ, AllKinds, nested.name, "name", NULL),
};
struct Nested {
    vx_uint16 a;
    char *name;
};
const vx_file_struct_member nested_only[] = {
    {DF_TYPE_UINT_16, offsetof(Nested, a), "a", NULL},
    {DF_TYPE_ASCIZ, offsetof(Nested, name), "name", NULL},
};
const vx_file_struct nested_struct = DF_STRUCT("nested_kind", Nested, nested_only);

const vx_file_struct_member all_members[] = {
    DF_MEMBER(DF_TYPE_INT_8, AllKinds, i8),
    DF_MEMBER(DF_TYPE_UINT_8, AllKinds, u8),
    DF_MEMBER(DF_TYPE_INT_16, AllKinds, i16),
    DF_MEMBER(DF_TYPE_UINT_16, AllKinds, u16),
    DF_MEMBER(DF_TYPE_INT_32, AllKinds, i32),
    DF_MEMBER(DF_TYPE_UINT_32, AllKinds, u32),
    DF_MEMBER(DF_TYPE_FIXED, AllKinds, fixed),
    DF_MEMBER(DF_TYPE_ANGLE, AllKinds, angle),
    DF_MEMBER(DF_TYPE_FLOAT, AllKinds, f),
    DF_MEMBER(DF_TYPE_DOUBLE, AllKinds, d),
    DF_MEMBER(DF_TYPE_SCALAR, AllKinds, scalar),
    DF_MEMBER(DF_TYPE_FRACTION, AllKinds, fraction),
    DF_MEMBER(DF_TYPE_UFRACTION, AllKinds, ufraction),
    DF_MEMBER_EXTRA(DF_TYPE_ENUM_8, AllKinds, e8, &kind_enum),
    DF_MEMBER_EXTRA(DF_TYPE_ENUM_16, AllKinds, e16, &kind_enum),
    DF_MEMBER_EXTRA(DF_TYPE_ENUM_32, AllKinds, e32, &kind_enum),
    DF_MEMBER_EXTRA(DF_TYPE_STRUCT, AllKinds, nested, &nested_struct),
    DF_MEMBER(DF_TYPE_ASCIZ, AllKinds, name),
    DF_MEMBER(DF_TYPE_COLOUR, AllKinds, colour),
    DF_MEMBER(DF_TYPE_VECTOR2, AllKinds, v2),
    DF_MEMBER(DF_TYPE_VECTOR3, AllKinds, v3),
    DF_MEMBER(DF_TYPE_VECTOR4, AllKinds, v4),
    DF_MEMBER(DF_TYPE_FVECTOR3, AllKinds, fv3),
    DF_MEMBER(DF_TYPE_FIXED_FRACTION, AllKinds, ffrac),
    DF_MEMBER(DF_TYPE_FIXED_UFRACTION, AllKinds, fufrac),
    DF_MEMBER(DF_TYPE_FIXED_VECTOR2, AllKinds, xv2),
    DF_MEMBER(DF_TYPE_FIXED_FVECTOR3, AllKinds, xfv3),
    DF_MEMBER(DF_TYPE_COLOUR_ALPHA, AllKinds, colour_alpha),
};
const vx_file_struct all_struct = DF_STRUCT("all_kinds", AllKinds, all_members);

/* Values that survive the text form's six significant digits exactly. */
AllKinds sample()
{
    static char nested_name[] = "inner";
    static char name[] = "a name with blanks";
    AllKinds k{};
    k.i8 = -5;
    k.u8 = 250;
    k.i16 = -30000;
    k.u16 = 65000;
    k.i32 = -2000000000;
    k.u32 = 4000000000u;
    k.fixed = 0x18000; /* 1.5 */
    k.angle = 16384;   /* 90 degrees */
    k.f = 0.25f;
    k.d = -12.5;
    k.scalar = 3.75f;
    k.fraction = -0.5f;
    k.ufraction = 0.75f;
    k.e8 = 3;
    k.e16 = 300;
    k.e32 = -2;
    k.nested.a = 77;
    k.nested.name = nested_name;
    k.name = name;
    k.colour = 0xFF8000;
    k.v2[0] = 1, k.v2[1] = -2;
    k.v3[0] = 0.5f, k.v3[1] = 0.25f, k.v3[2] = 8;
    k.v4[0] = 1, k.v4[1] = 2, k.v4[2] = 3, k.v4[3] = 4;
    k.fv3[0] = 0, k.fv3[1] = 1, k.fv3[2] = -1;
    k.ffrac = -16384; /* -0.5 */
    k.fufrac = 49152; /* 0.75 */
    k.xv2[0] = -0x28000, k.xv2[1] = 0x4000;
    k.xfv3[0] = 8192, k.xfv3[1] = -32768, k.xfv3[2] = 0;
    k.colour_alpha = 0x80102030;
    return k;
}

void expect_same(const AllKinds &a, const AllKinds &b)
{
    EXPECT_EQ(a.i8, b.i8);
    EXPECT_EQ(a.u8, b.u8);
    EXPECT_EQ(a.i16, b.i16);
    EXPECT_EQ(a.u16, b.u16);
    EXPECT_EQ(a.i32, b.i32);
    EXPECT_EQ(a.u32, b.u32);
    EXPECT_EQ(a.fixed, b.fixed);
    EXPECT_EQ(a.angle, b.angle);
    EXPECT_EQ(a.f, b.f);
    EXPECT_EQ(a.d, b.d);
    EXPECT_EQ(a.scalar, b.scalar);
    EXPECT_EQ(a.fraction, b.fraction);
    EXPECT_EQ(a.ufraction, b.ufraction);
    EXPECT_EQ(a.e8, b.e8);
    EXPECT_EQ(a.e16, b.e16);
    EXPECT_EQ(a.e32, b.e32);
    EXPECT_EQ(a.nested.a, b.nested.a);
    EXPECT_STREQ(a.nested.name, b.nested.name);
    EXPECT_STREQ(a.name, b.name);
    EXPECT_EQ(a.colour, b.colour);
    EXPECT_EQ(0, memcmp(a.v2, b.v2, sizeof a.v2));
    EXPECT_EQ(0, memcmp(a.v3, b.v3, sizeof a.v3));
    EXPECT_EQ(0, memcmp(a.v4, b.v4, sizeof a.v4));
    EXPECT_EQ(0, memcmp(a.fv3, b.fv3, sizeof a.fv3));
    EXPECT_EQ(a.ffrac, b.ffrac);
    EXPECT_EQ(a.fufrac, b.fufrac);
    EXPECT_EQ(0, memcmp(a.xv2, b.xv2, sizeof a.xv2));
    EXPECT_EQ(0, memcmp(a.xfv3, b.xfv3, sizeof a.xfv3));
    EXPECT_EQ(a.colour_alpha, b.colour_alpha);
}

class DataFile : public VxLibraryFileTest {
protected:
    /* Writes FILE_INFO, one chunk 61 holding rec, a block, a name and END. */
    void writeSample(const char *name, int mode, const AllKinds &rec)
    {
        VxWriteModeSet(mode);
        vx_datafile *df = DfOpen(name, 1, DF_SCALAR_FLOAT);
        ASSERT_NE(df, nullptr);
        DfFileInfoWrite(df, DF_FILE_TYPE_MODEL);
        df->prims->chunk_write(df, 61, df->prims->struct_size(df, &all_struct, &rec));
        df->prims->struct_write(df, &all_struct, &rec);
        vx_uint16 words[3] = {0x0102, 0xA0B0, 0xFFFF};
        df->prims->chunk_write(df, 23, df->prims->count_size(df) + df->prims->block_size(df, words, 3, 6, 1, 2));
        df->prims->count_write(df, 3);
        df->prims->block_write(df, words, 3, 6, 1, 2);
        df->prims->chunk_write(df, 22, df->prims->name_size(df, "mat"));
        df->prims->name_write(df, "mat");
        DfEndWrite(df);
        DfClose(df);
    }
};

/* What the reading side of the sample sees. */
struct Seen {
    AllKinds rec{};
    vx_uint16 words[3] = {0, 0, 0};
    vx_uint32 nwords = 0, count = 0;
    char name[DF_NAME_SIZE] = "";
    std::vector<vx_uint32> ids;
    vx_file_info info{99, 99};
};
Seen *seen;

int on_struct(vx_datafile *df, vx_uint32 id, vx_uint32, vx_uint32)
{
    seen->ids.push_back(id);
    df->prims->struct_read(df, &all_struct, &seen->rec);
    return 0;
}

int on_block(vx_datafile *df, vx_uint32 id, vx_uint32, vx_uint32 count)
{
    seen->ids.push_back(id);
    seen->count = count;
    seen->nwords = 3;
    df->prims->block_read(df, seen->words, &seen->nwords, 2, VX_MEMORY_SCRATCH);
    return 0;
}

int on_name(vx_datafile *df, vx_uint32 id, vx_uint32, vx_uint32)
{
    seen->ids.push_back(id);
    df->prims->name_read(df, seen->name);
    return 0;
}

int on_end(vx_datafile *, vx_uint32 id, vx_uint32, vx_uint32)
{
    seen->ids.push_back(id);
    return 1;
}

int on_info(vx_datafile *df, vx_uint32 id, vx_uint32, vx_uint32)
{
    seen->ids.push_back(id);
    df->prims->struct_read(df, &DfFileInfoStruct, &seen->info);
    return 0;
}

const vx_chunks_table_entry sample_entries[] = {
    {DF_CHUNK_FILE_INFO, 0, on_info}, {61, 0, on_struct}, {23, 1, on_block}, {22, 0, on_name}, {0, 0, on_end}};
const vx_chunks_table sample_table = {5, sample_entries};
/* The same without FILE_INFO, which is then skipped by its length. */
const vx_chunks_table sample_table_no_info = {4, sample_entries + 1};

Seen readSample(const char *name)
{
    Seen s;
    seen = &s;
    vx_datafile *df = DfOpen(name, 0, DF_SCALAR_FLOAT);
    EXPECT_NE(df, nullptr);
    if (!df)
        return s;
    EXPECT_EQ(DfChunksInterpret(df, &sample_table), 1);
    EXPECT_EQ(DfChunksInterpret(df, &sample_table), 0);
    DfClose(df);
    seen = nullptr;
    return s;
}

TEST_F(DataFile, EveryMemberKindRoundTripsInBothEncodings)
{
    AllKinds rec = sample();
    for (int mode : {VX_FS_MODE_BINARY, VX_FS_MODE_TEXT}) {
        SCOPED_TRACE(mode);
        writeSample("all.dat", mode, rec);
        Seen s = readSample("all.dat");
        expect_same(rec, s.rec);
        EXPECT_EQ(s.count, 3u);
        EXPECT_EQ(s.nwords, 3u);
        EXPECT_EQ(s.words[0], 0x0102);
        EXPECT_EQ(s.words[1], 0xA0B0);
        EXPECT_EQ(s.words[2], 0xFFFF);
        EXPECT_STREQ(s.name, "mat");
        EXPECT_EQ(s.ids, (std::vector<vx_uint32>{18, 61, 23, 22, 0}));
        EXPECT_EQ(s.info.type, (vx_uint32)DF_FILE_TYPE_MODEL);
        EXPECT_EQ(s.info.version, 2u);
    }
}

TEST_F(DataFile, BinaryLayoutIsBigEndianAndPacked)
{
    AllKinds rec = sample();
    writeSample("all.bin", VX_FS_MODE_BINARY, rec);
    std::string bytes = readFile("all.bin");
    /* FILE_INFO: id 18, length 8, type 0xFACE, version 2. */
    EXPECT_EQ(bytes.substr(0, 16), std::string("\0\0\0\x12\0\0\0\x08\0\0\xFA\xCE\0\0\0\x02", 16));
    /* Chunk 61 and its first members: -5, 250, -30000, 65000, ... */
    EXPECT_EQ(bytes.substr(16, 4), std::string("\0\0\0\x3D", 4));
    EXPECT_EQ(bytes.substr(24, 6), std::string("\xFB\xFA\x8A\xD0\xFD\xE8", 6));
    /* The fixed 1.5 as the IEEE single 0x3FC00000, the angle raw. */
    EXPECT_EQ(bytes.substr(38, 6), std::string("\x3F\xC0\0\0\x40\0", 6));
    /* The whole struct: 4+4+... as the table of binary sizes gives. */
    vx_uint32 length = (vx_uint8)bytes[20] << 24 | (vx_uint8)bytes[21] << 16 | (vx_uint8)bytes[22] << 8 |
                       (vx_uint8)bytes[23];
    EXPECT_EQ(length, 1u + 1 + 2 + 2 + 4 + 4 + 4 + 2 + 4 + 8 + 4 + 4 + 4 + 1 + 2 + 4 + (2 + 6) + 19 + 3 + 8 + 12 +
                          16 + 12 + 4 + 4 + 8 + 12 + 4);
    /* The colours: R, G, B and A, R, G, B. */
    EXPECT_NE(bytes.find(std::string("\xFF\x80\x00", 3)), std::string::npos);
    EXPECT_NE(bytes.find(std::string("\x80\x10\x20\x30", 4)), std::string::npos);
    /* The block: count, size, big-endian words; then END. */
    EXPECT_NE(bytes.find(std::string("\0\0\0\x03\0\0\0\x03\0\0\0\x02\x01\x02\xA0\xB0\xFF\xFF", 18)),
              std::string::npos);
    EXPECT_EQ(bytes.substr(bytes.size() - 8), std::string(8, '\0'));
}

TEST_F(DataFile, TextLayout)
{
    AllKinds rec = sample();
    writeSample("all.txt", VX_FS_MODE_TEXT, rec);
    std::string text = readFile("all.txt");
    EXPECT_EQ(text.substr(0, 8), "*FILE_IN");
    auto member = [](int level, const char *type, const std::string &value, const char *name) {
        std::string line = std::string(4 + 2 * level, ' ') + type;
        line += std::string(line.size() < 14u + 2 * level ? 14 + 2 * level - line.size() : 1, ' ');
        return line + value + std::string(value.size() < 40 ? 40 - value.size() : 0, ' ') + " # " + name + "\n";
    };
    const std::string lines[] = {
        "*FILE_INFO        3\n",
        "  struct    file_info\n",
        member(0, "enum_32", "FILE_TYPE_MODEL", "type"),
        member(0, "uint_32", "2", "version"),
        "*PIXELMAP         31\n",
        "  struct    all_kinds\n",
        member(0, "int_8", "-5", "i8"),
        member(0, "uint_32", "4000000000", "u32"),
        member(0, "fixed", "1.5", "fixed"),
        member(0, "angle", "90", "angle"),
        member(0, "double", "-12.5", "d"),
        member(0, "scalar", "3.75", "scalar"),
        member(0, "fraction", "-0.5", "fraction"),
        member(0, "enum_16", "KIND_LARGE", "e16"),
        member(0, "enum_32", "KIND_NEGATIVE", "e32"),
        member(0, "struct", "nested_kind", "nested"),
        member(1, "uint_16", "77", "a"),
        member(1, "asciz", "\"inner\"", "name"),
        member(0, "asciz", "\"a name with blanks\"", "name"),
        member(0, "colour", "255,128,0", "colour"),
        member(0, "vector3", "0.5,0.25,8", "v3"),
        member(0, "fvector3", "0,1,-1", "fv3"),
        member(0, "fixed_fraction", "-0.5", "ffrac"),
        member(0, "fixed_vector2", "-2.5,0.25", "xv2"),
        member(0, "colour_alpha", "16,32,48,128", "colour_alpha"),
        "*VERTICES         4\n count 3\n  block 3\n  size 2\n    00000000: 0102a0b0ffff\n",
        "*MATERIAL_INDEX   1\n  name \"mat\"\n",
        "*END              0\n",
    };
    for (const std::string &line : lines)
        EXPECT_THAT(text, HasSubstr(line));
}

TEST_F(DataFile, TextReaderIgnoresBlanksCommentsAndKeepsALastLineWithoutEnd)
{
    /* Blank lines, CR LF ends, text after the second token; the last line has no end. */
    writeFile("loose.txt",
              "*FILE_INFO 3\r\n"
              "\r\n"
              "   struct file_info   anything after is ignored\r\n"
              "\tenum_32\tFILE_TYPE_MODEL # type\r\n"
              "    \t  \r\n"
              "    uint_32 0x2\r\n"
              "*MATERIAL_INDEX 1\n"
              "  name \"last line\" trailing");
    Seen s;
    seen = &s;
    vx_datafile *df = DfOpen("loose.txt", 0, DF_SCALAR_FLOAT);
    ASSERT_NE(df, nullptr);
    EXPECT_EQ(DfChunksInterpret(df, &sample_table), 0);
    DfClose(df);
    EXPECT_EQ(s.ids, (std::vector<vx_uint32>{18, 22}));
    EXPECT_STREQ(s.name, "last line");
}

TEST_F(DataFile, AnglesKeepSixDigitsOfDegrees)
{
    struct {
        vx_uint16 angle;
        const char *text;
        vx_uint16 back;
    } table[] = {{16384, "90", 16384}, {100, "0.549316", 99}, {0, "0", 0}, {32768, "180", 32768}, {65535, "359.995", 65535}};
    for (auto &row : table) {
        struct R {
            vx_uint16 a;
        } r{row.angle};
        const vx_file_struct_member m[] = {{DF_TYPE_ANGLE, 0, "a", NULL}};
        const vx_file_struct s = {"one", 1, m, sizeof(R)};
        VxWriteModeSet(VX_FS_MODE_TEXT);
        vx_datafile *df = DfOpen("angle.txt", 1, DF_SCALAR_FLOAT);
        DfFileInfoWrite(df, 0);
        df->prims->struct_write(df, &s, &r);
        DfClose(df);
        EXPECT_THAT(readFile("angle.txt"), HasSubstr(std::string("    angle     ") + row.text + " "));
        df = DfOpen("angle.txt", 0, DF_SCALAR_FLOAT);
        vx_uint32 length;
        vx_file_info info;
        df->prims->chunk_read(df, &length);
        df->prims->struct_read(df, &DfFileInfoStruct, &info);
        R back{};
        df->prims->struct_read(df, &s, &back);
        DfClose(df);
        EXPECT_EQ(back.a, row.back) << row.text;
    }
}

/* Reads a text file of one chunk 61 with the given member lines into an AllKinds-like
 * record of one member; returns the failure text or "". */
std::string read_text_member(DataFile *, const std::string &file, const vx_file_struct *s, void *record)
{
    vx_datafile *df = DfOpen(file.c_str(), 0, DF_SCALAR_FLOAT);
    EXPECT_NE(df, nullptr);
    try {
        vx_uint32 length;
        vx_file_info info;
        df->prims->chunk_read(df, &length);
        df->prims->struct_read(df, &DfFileInfoStruct, &info);
        df->prims->struct_read(df, s, record);
    } catch (const VxDiagFailure &e) {
        DfClose(df);
        return e.what();
    }
    DfClose(df);
    return "";
}

TEST_F(DataFile, TextValueErrors)
{
    struct V {
        float v[3];
        vx_uint32 colour;
        vx_uint8 e;
    };
    const vx_file_struct_member m[] = {{DF_TYPE_VECTOR3, offsetof(V, v), "v", NULL},
                                       {DF_TYPE_COLOUR, offsetof(V, colour), "colour", NULL},
                                       {DF_TYPE_ENUM_8, offsetof(V, e), "e", &kind_enum}};
    const vx_file_struct s = {"v", 3, m, sizeof(V)};
    const std::string head = "*FILE_INFO 3\n  struct file_info\n    enum_32 FILE_TYPE_NONE\n    uint_32 2\n";
    struct {
        const char *body;
        const char *message;
    } table[] = {
        {"  struct v\n    vector3 1,2,3\n    colour 1,2,3\n    enum_8 KIND_A | KIND_B   # e\n", ""},
        {"  struct v\n    vector3 1, 2,3\n", "Incorrect vector"},
        {"  struct v\n    vector3 1,2\n", "Incorrect vector"},
        {"  struct v\n    vector3 1,2,3\n    colour 1;2;3\n", "Incorrect colour"},
        {"  struct v\n    vector3 1,2,3\n    colour 1,2,3\n    enum_8 KIND_NONE\n", "Unknown enum string: KIND_NONE"},
        {"  struct v\n    float 1,2,3\n", "Unknown member identifer \"float\""},
        {"  struct w\n", "Incorrect structure name \"w\""},
        {"  strict v\n", "Unknown text identifer \"strict\""},
        {"  struct v\n    vector3 1,2,3\n", "Unexpected EOF in strructure"},
        {"  struct v\n    # vector3 1,2,3\n", "Unknown member identifer \"#\""},
    };
    for (auto &row : table) {
        writeFile("v.txt", head + row.body);
        V v{};
        std::string failure = read_text_member(this, "v.txt", &s, &v);
        if (row.message[0])
            EXPECT_THAT(failure, HasSubstr(row.message)) << row.body;
        else
            EXPECT_EQ(failure, "") << row.body;
        if (!row.message[0]) {
            EXPECT_EQ(v.v[2], 3.0f);
            EXPECT_EQ(v.colour, 0x010203u);
            EXPECT_EQ(v.e, 7); /* a symbol with blanks reads back */
        }
    }
}

TEST_F(DataFile, TextChunkHeaders)
{
    /* A number after the star: 0x22 is ADD_MAP; an unknown name fails. */
    writeFile("ids.txt", "*FILE_INFO 0\n*0x22 0\n*0x00001234 0\n*ADD_MAPP 0\n");
    vx_datafile *df = DfOpen("ids.txt", 0, DF_SCALAR_FLOAT);
    ASSERT_NE(df, nullptr);
    vx_uint32 length;
    EXPECT_EQ(df->prims->chunk_read(df, &length), DF_CHUNK_FILE_INFO);
    EXPECT_EQ(df->prims->chunk_read(df, &length), DF_CHUNK_ADD_MAP);
    EXPECT_EQ(df->prims->chunk_read(df, &length), 0x1234);
    try {
        df->prims->chunk_read(df, &length);
        ADD_FAILURE() << "an unknown chunk name was accepted";
    } catch (const VxDiagFailure &e) {
        EXPECT_THAT(e.what(), HasSubstr("Chunk ID not known: ADD_MAPP"));
    }
    DfClose(df);

    /* Ids without a name are written in hexadecimal. */
    VxWriteModeSet(VX_FS_MODE_TEXT);
    df = DfOpen("hex.txt", 1, DF_SCALAR_FLOAT);
    DfFileInfoWrite(df, 0);
    df->prims->chunk_write(df, 69, 0);
    df->prims->name_write(df, NULL);
    DfClose(df);
    EXPECT_THAT(readFile("hex.txt"), HasSubstr("*0x00000045 0\n  name \"NULL\"\n"));

    writeFile("noid.txt", "*FILE_INFO 0\nFILE_INFO 0\n");
    df = DfOpen("noid.txt", 0, DF_SCALAR_FLOAT);
    df->prims->chunk_read(df, &length);
    EXPECT_THROW(df->prims->chunk_read(df, &length), VxDiagFailure);
    DfClose(df);
}

TEST_F(DataFile, NullNamesReadBackAsTheTextNull)
{
    for (int mode : {VX_FS_MODE_BINARY, VX_FS_MODE_TEXT}) {
        VxWriteModeSet(mode);
        vx_datafile *df = DfOpen("n.dat", 1, DF_SCALAR_FLOAT);
        DfFileInfoWrite(df, 0);
        df->prims->chunk_write(df, 22, df->prims->name_size(df, NULL));
        df->prims->name_write(df, NULL);
        DfClose(df);
        Seen s;
        seen = &s;
        df = DfOpen("n.dat", 0, DF_SCALAR_FLOAT);
        DfChunksInterpret(df, &sample_table);
        DfClose(df);
        EXPECT_STREQ(s.name, mode == VX_FS_MODE_TEXT ? "NULL" : "");
    }
}

TEST_F(DataFile, UnknownChunksAreSkippedByTheirLength)
{
    /* Binary: an unlisted chunk 57 of 5 bytes between FILE_INFO and a name. */
    writeFile("skip.bin", std::string("\0\0\0\x12\0\0\0\x08\0\0\0\x02\0\0\0\x02"
                                      "\0\0\0\x39\0\0\0\x05"
                                      "ABCDE"
                                      "\0\0\0\x16\0\0\0\x03"
                                      "hi\0"
                                      "\0\0\0\0\0\0\0\0",
                                      16 + 8 + 5 + 8 + 3 + 8));
    /* Text: its lines are skipped by count; the body here looks like chunks on purpose. */
    writeFile("skip.txt", "*FILE_INFO 3\n  struct file_info\n    enum_32 FILE_TYPE_MODEL\n    uint_32 2\n"
                          "*SATURN_MODEL 2\n*END 0\n  name \"hidden\"\n"
                          "*MATERIAL_INDEX 1\n  name \"hi\"\n*END 0\n");
    for (const char *name : {"skip.bin", "skip.txt"}) {
        Seen s;
        seen = &s;
        vx_datafile *df = DfOpen(name, 0, DF_SCALAR_FLOAT);
        ASSERT_NE(df, nullptr);
        EXPECT_EQ(DfChunksInterpret(df, &sample_table), 1);
        DfClose(df);
        EXPECT_STREQ(s.name, "hi") << name;
        EXPECT_EQ(s.ids.back(), 0u) << name;
    }
}

std::string with_name(size_t n)
{
    return std::string("\0\0\0\x12\0\0\0\x08\0\0\0\x02\0\0\0\x02", 16) + std::string("\0\0\0\x16", 4) +
           std::string("\0\0", 2) + std::string(1, (char)((n + 1) >> 8)) + std::string(1, (char)((n + 1) & 255)) +
           std::string(n, 'x') + std::string(1, '\0') + std::string("\0\0\0\x16\0\0\0\x05next\0", 13);
}

TEST_F(DataFile, LongBinaryNamesKeep255AndLeaveNothingBehind)
{
    writeFile("long.bin", with_name(300));
    vx_datafile *df = DfOpen("long.bin", 0, DF_SCALAR_FLOAT);
    ASSERT_NE(df, nullptr);
    vx_uint32 length;
    vx_file_info info;
    df->prims->chunk_read(df, &length);
    df->prims->struct_read(df, &DfFileInfoStruct, &info);
    char name[DF_NAME_SIZE];
    EXPECT_EQ(df->prims->chunk_read(df, &length), 22);
    EXPECT_EQ(strlen(df->prims->name_read(df, name)), 255u);
    /* The next chunk starts where it should. */
    EXPECT_EQ(df->prims->chunk_read(df, &length), 22);
    EXPECT_STREQ(df->prims->name_read(df, name), "next");
    DfClose(df);

    /* The same for an asciz member of 300 characters. */
    struct R {
        char *s;
        vx_uint16 after;
    };
    const vx_file_struct_member m[] = {{DF_TYPE_ASCIZ, offsetof(R, s), "s", NULL},
                                       {DF_TYPE_UINT_16, offsetof(R, after), "after", NULL}};
    const vx_file_struct str = {"r", 2, m, sizeof(R)};
    std::string bytes = std::string("\0\0\0\x12\0\0\0\x08\0\0\0\x02\0\0\0\x02", 16) +
                        std::string("\0\0\x01\x2F\0\0\x01\x2F", 8) + std::string(300, 'y') + std::string("\0\x12\x34", 3);
    writeFile("asciz.bin", bytes);
    df = DfOpen("asciz.bin", 0, DF_SCALAR_FLOAT);
    df->prims->chunk_read(df, &length);
    df->prims->struct_read(df, &DfFileInfoStruct, &info);
    df->prims->chunk_read(df, &length);
    R r{};
    df->prims->struct_read(df, &str, &r);
    EXPECT_EQ(strlen(r.s), 255u);
    EXPECT_EQ(r.after, 0x1234);
    DfClose(df);
}

/* Opens name, reads FILE_INFO, and reads on with the sample table; the failure text,
 * or for a short read "short: " and the warning that reported it. */
std::string failure_of(const char *name)
{
    Seen s;
    seen = &s;
    vx_datafile *df = DfOpen(name, 0, DF_SCALAR_FLOAT);
    if (!df)
        return "does not open";
    VxTestWarnings().clear();
    try {
        while (DfChunksInterpret(df, &sample_table_no_info) != 0) {
        }
    } catch (const VxDiagFailure &e) {
        DfClose(df);
        return e.what();
    }
    std::string result;
    if (DfIsShort(df))
        result = "short: " + (VxTestWarnings().empty() ? std::string("(no warning)") : VxTestWarnings().back());
    DfClose(df);
    return result;
}

/* A length, count or block that runs past the end of the file is a short read: the
 * interpreter ends the file there with a warning (the loader keeps what it completed);
 * what is malformed rather than cut still fails. */
TEST_F(DataFile, CountsLengthsAndBlocksAreCheckedAgainstTheFile)
{
    const std::string info("\0\0\0\x12\0\0\0\x08\0\0\0\x02\0\0\0\x02", 16);
    struct {
        const char *name;
        std::string bytes;
        const char *message;
    } table[] = {
        {"good.bin", info + std::string("\0\0\0\x17\0\0\0\x0E\0\0\0\x01\0\0\0\x01\0\0\0\x02\xAB\xCD", 22), ""},
        {"length.bin", info + std::string("\0\0\0\x39\x7F\0\0\0xx", 10), "short: Warning: length.bin ends early (Chunk SATURN_FACES of 2130706432 bytes runs past the end"},
        {"count.bin", info + std::string("\0\0\0\x17\0\0\0\x04\xFF\xFF\xFF\xFF", 12), "short: Warning: count.bin ends early (Element count 4294967295 is more than"},
        {"block.bin", info + std::string("\0\0\0\x17\0\0\0\x0C\0\0\0\x01\x40\0\0\0\0\0\0\x02", 20),
         "short: Warning: block.bin ends early (Block of 1073741824 elements of 2 bytes runs past the end"},
        {"toolong.bin", info + std::string("\0\0\0\x17\0\0\0\x14\0\0\0\x01\0\0\0\x04\0\0\0\x02\xAB\xCD\1\2\3\4\5\6", 28),
         "DfBlockReadBinary: block too long: 4"},
        {"size.bin", info + std::string("\0\0\0\x17\0\0\0\x10\0\0\0\x01\0\0\0\x01\0\0\0\x04\xAB\xCD\0\0", 24),
         "block size mismatch"},
        {"short.bin", info + std::string("\0\0\0\x3D\0\0\0\x02\xFF", 9), "short: Warning: short.bin ends early (Chunk PIXELMAP of 2 bytes runs past the end"},
    };
    for (auto &row : table) {
        writeFile(row.name, row.bytes);
        std::string failure = failure_of(row.name);
        if (row.message[0])
            EXPECT_THAT(failure, HasSubstr(row.message)) << row.name;
        else
            EXPECT_EQ(failure, "") << row.name;
    }

    struct {
        const char *name;
        std::string text;
        const char *message;
    } text_table[] = {
        {"good.txt", "*FILE_INFO 0\n*VERTICES 4\n count 1\n  block 1\n  size 2\n    00000000: abcd\n", ""},
        {"length.txt", "*FILE_INFO 0\n*VERTICES 9999\n count 1\n", "short: Warning: length.txt ends early (Chunk VERTICES of 9999 lines runs past the end"},
        {"count.txt", "*FILE_INFO 0\n*VERTICES 2\n count 100000\n", "short: Warning: count.txt ends early (Element count 100000 is more than"},
        {"nocount.txt", "*FILE_INFO 0\n*VERTICES 2\n cont 1\n", "no element count for chunk"},
        {"block.txt", "*FILE_INFO 0\n*VERTICES 4\n count 1\n  block 1000\n  size 2\n", "short: Warning: block.txt ends early (Block of 1000 elements of 2 bytes runs past"},
        {"noblock.txt", "*FILE_INFO 0\n*VERTICES 4\n count 1\n  blok 1\n", "no block"},
        {"nosize.txt", "*FILE_INFO 0\n*VERTICES 4\n count 1\n  block 1\n  sise 2\n", "no size"},
        {"size.txt", "*FILE_INFO 0\n*VERTICES 4\n count 1\n  block 1\n  size 4\n    00000000: abcd0000\n", "block size mismatch"},
        {"address.txt", "*FILE_INFO 0\n*VERTICES 4\n count 1\n  block 2\n  size 2\n    00000002: abcd0000\n", "block address mismatch"},
        {"hex.txt", "*FILE_INFO 0\n*VERTICES 4\n count 1\n  block 1\n  size 2\n    00000000: abcg\n", "block data not hexadecimal"},
        {"over.txt", "*FILE_INFO 0\n*VERTICES 4\n count 1\n  block 1\n  size 2\n    00000000: abcdef\n", "block data longer than its count"},
        {"eof.txt", "*FILE_INFO 0\n*VERTICES 4\n count 1\n  block 2\n  size 2\n    00000000: abcd\n", "short: Warning: eof.txt ends early (Unexpected EOF in block"},
        {"noname.txt", "*FILE_INFO 0\n*MATERIAL_INDEX 1\n  nom \"x\"\n", "no name"},
        {"nostring.txt", "*FILE_INFO 0\n*MATERIAL_INDEX 1\n  name x\n", "no name string"},
    };
    for (auto &row : text_table) {
        writeFile(row.name, row.text);
        std::string failure = failure_of(row.name);
        if (row.message[0])
            EXPECT_THAT(failure, HasSubstr(row.message)) << row.name;
        else
            EXPECT_EQ(failure, "") << row.name;
    }
}

TEST_F(DataFile, TruncatedHeadersEndTheFileQuietly)
{
    const std::string info("\0\0\0\x12\0\0\0\x08\0\0\0\x02\0\0\0\x02", 16);
    for (size_t extra : {0, 2, 4, 6}) {
        writeFile("cut.bin", info + std::string("\0\0\0\x3D\0\0\0\x01", extra));
        vx_datafile *df = DfOpen("cut.bin", 0, DF_SCALAR_FLOAT);
        vx_uint32 length;
        EXPECT_EQ(df->prims->chunk_read(df, &length), DF_CHUNK_FILE_INFO);
        df->prims->skip(df, length);
        EXPECT_EQ(df->prims->chunk_read(df, &length), -1) << extra;
        EXPECT_EQ(DfIsShort(df), extra != 0) << "a cut header marks the file short";
        DfClose(df);
    }
}

TEST_F(DataFile, IdentifyAndOpen)
{
    struct {
        const char *bytes;
        int n;
        int mode;
    } table[] = {{"*FILE_IN", 8, VX_FS_MODE_TEXT},
                 {"\0\0\0\x12\0\0\0\x08", 8, VX_FS_MODE_BINARY},
                 {"\0\0\0\x12\0\0\0\x09", 8, VX_FS_MODE_UNKNOWN},
                 {"*FILE_OUT", 8, VX_FS_MODE_UNKNOWN},
                 {"*FILE_I", 7, VX_FS_MODE_UNKNOWN}};
    for (auto &row : table)
        EXPECT_EQ(DfIdentify((const vx_uint8 *)row.bytes, row.n), row.mode) << row.bytes;

    writeFile("plain.txt", "not a data file\n");
    EXPECT_EQ(DfOpen("plain.txt", 0, DF_SCALAR_FLOAT), nullptr);
    EXPECT_EQ(DfOpen("missing.dat", 0, DF_SCALAR_FLOAT), nullptr);
    EXPECT_EQ(DfTopType(), 0);

    /* The open file is pushed, of class DATAFILE, under the anchor; close pops it. */
    writeFile("t.txt", "*FILE_INFO 0\n");
    vx_datafile *df = DfOpen("t.txt", 0, DF_SCALAR_FLOAT);
    ASSERT_NE(df, nullptr);
    EXPECT_EQ(VxResClass(df), VX_MEMORY_DATAFILE);
    EXPECT_TRUE(VxResIsChild(fw.res, df));
    EXPECT_EQ(DfTopType(), DFST_DATAFILE);
    EXPECT_STREQ(df->prims->identifier, "Read Text");
    DfClose(df);
    EXPECT_EQ(DfTopType(), 0);
}

TEST_F(DataFile, WriteModeAndPrimitiveTables)
{
    EXPECT_EQ(fw.open_mode, VX_FS_MODE_BINARY);
    EXPECT_EQ(VxWriteModeSet(VX_FS_MODE_TEXT), VX_FS_MODE_BINARY);
    EXPECT_EQ(VxWriteModeSet(VX_FS_MODE_BINARY), VX_FS_MODE_TEXT);
    try {
        VxWriteModeSet(2);
        ADD_FAILURE();
    } catch (const VxDiagFailure &e) {
        EXPECT_THAT(e.what(), HasSubstr("Invalid mode passed to VxWriteModeSet."));
    }

    struct {
        const vx_file_primitives *prims;
        const char *name;
        vx_uint32 count_size, block_size, name_size;
    } table[] = {{&_DfPrimitivesWriteBinary, "Write Binary", 4, 100 * 3 + 8, 4},
                 {&_DfPrimitivesReadBinary, "Read Binary", 4, 100 * 3 + 8, 4},
                 {&_DfPrimitivesWriteText, "Write Text", 1, (300 + 31) / 32 + 2, 1},
                 {&_DfPrimitivesReadText, "Read Text", 1, (300 + 31) / 32 + 2, 1}};
    for (auto &row : table) {
        EXPECT_STREQ(row.prims->identifier, row.name);
        EXPECT_EQ(row.prims->count_size(nullptr), row.count_size);
        EXPECT_EQ(row.prims->block_size(nullptr, nullptr, 10, 30, 10, 3), row.block_size);
        EXPECT_EQ(row.prims->name_size(nullptr, "abc"), row.name_size);
    }
    EXPECT_STREQ(_DfPrimitivesNull.identifier, "NULL");

    /* A read primitive of a file opened for writing is a fault. */
    vx_datafile *df = DfOpen("w.bin", 1, DF_SCALAR_FLOAT);
    vx_uint32 length;
    try {
        df->prims->chunk_read(df, &length);
        ADD_FAILURE();
    } catch (const VxDiagFailure &e) {
        EXPECT_THAT(e.what(), HasSubstr("Invald file primitive call"));
    }
    DfClose(df);
}

TEST_F(DataFile, ObjectStack)
{
    int a, b;
    EXPECT_EQ(DfTopType(), 0);
    DfPush(DFST_MODEL, &a, 1);
    DfPush(DFST_VERTICES, &b, 12);
    int count = 0;
    EXPECT_EQ(DfTop(DFST_VERTICES, &count), &b);
    EXPECT_EQ(count, 12);
    EXPECT_EQ(DfTopType(), DFST_VERTICES);
    try {
        DfPop(DFST_FACES, NULL);
        ADD_FAILURE();
    } catch (const VxDiagFailure &e) {
        EXPECT_THAT(e.what(), HasSubstr("DatafileStack type mismatch, wanted 7, got 6"));
    }
    EXPECT_EQ(DfPop(DFST_VERTICES, NULL), &b);
    EXPECT_EQ(DfPop(DFST_MODEL, &count), &a);
    EXPECT_EQ(count, 1);
    EXPECT_THROW(DfPop(DFST_MODEL, NULL), VxDiagFailure);
    try {
        DfTop(DFST_MODEL, NULL);
    } catch (const VxDiagFailure &e) {
        EXPECT_THAT(e.what(), HasSubstr("DatafileStack Underflow"));
    }

    for (int i = 0; i < DF_STACK_SIZE; i++)
        DfPush(DFST_PLANE, &a, 1);
    try {
        DfPush(DFST_PLANE, &a, 1);
        ADD_FAILURE();
    } catch (const VxDiagFailure &e) {
        EXPECT_THAT(e.what(), HasSubstr("DatafileStack Overflow"));
    }
    _DfStackReset();

    /* Closing drops what a file left above its own entry, and only that. */
    DfPush(DFST_MODEL, &a, 1);
    writeFile("t.txt", "*FILE_INFO 0\n");
    vx_datafile *df = DfOpen("t.txt", 0, DF_SCALAR_FLOAT);
    DfPush(DFST_ACTOR, &b, 1);
    DfPush(DFST_ACTOR, &b, 1);
    DfClose(df);
    EXPECT_EQ(DfTopType(), DFST_MODEL);
    EXPECT_EQ(DfPop(DFST_MODEL, NULL), &a);
}

TEST_F(DataFile, ScalarsAreSinglesOnDiskWhateverTheBuild)
{
    /* Written by a fixed-point build, read by a float build, and back. */
    struct X {
        vx_fixed s;
        vx_fixed v[3];
        vx_int16 frac;
    } x{0x30000, {0x8000, -0x10000, 0x40000}, -8192};
    struct F {
        float s;
        float v[3];
        float frac;
    } f{};
    const vx_file_struct_member xm[] = {{DF_TYPE_SCALAR, offsetof(X, s), "s", NULL},
                                        {DF_TYPE_VECTOR3, offsetof(X, v), "v", NULL},
                                        {DF_TYPE_FRACTION, offsetof(X, frac), "frac", NULL}};
    const vx_file_struct_member fm[] = {{DF_TYPE_SCALAR, offsetof(F, s), "s", NULL},
                                        {DF_TYPE_VECTOR3, offsetof(F, v), "v", NULL},
                                        {DF_TYPE_FRACTION, offsetof(F, frac), "frac", NULL}};
    const vx_file_struct xs = {"s", 3, xm, sizeof(X)}, fs = {"s", 3, fm, sizeof(F)};
    for (int mode : {VX_FS_MODE_BINARY, VX_FS_MODE_TEXT}) {
        VxWriteModeSet(mode);
        vx_datafile *df = DfOpen("s.dat", 1, DF_SCALAR_FIXED);
        DfFileInfoWrite(df, 0);
        df->prims->chunk_write(df, 61, df->prims->struct_size(df, &xs, &x));
        df->prims->struct_write(df, &xs, &x);
        DfClose(df);
        if (mode == VX_FS_MODE_BINARY) {
            EXPECT_EQ(readFile("s.dat").substr(24, 4), std::string("\x40\x40\0\0", 4)); /* 3.0f */
        }
        df = DfOpen("s.dat", 0, DF_SCALAR_FLOAT);
        vx_uint32 length;
        vx_file_info info;
        df->prims->chunk_read(df, &length);
        df->prims->struct_read(df, &DfFileInfoStruct, &info);
        df->prims->chunk_read(df, &length);
        df->prims->struct_read(df, &fs, &f);
        DfClose(df);
        EXPECT_EQ(f.s, 3.0f);
        EXPECT_EQ(f.v[0], 0.5f);
        EXPECT_EQ(f.v[1], -1.0f);
        EXPECT_EQ(f.v[2], 4.0f);
        EXPECT_EQ(f.frac, -0.25f);
    }

    /* Any other scalar type has no concrete form. */
    VxWriteModeSet(VX_FS_MODE_BINARY);
    vx_datafile *df = DfOpen("bad.dat", 1, 0);
    EXPECT_THROW(df->prims->struct_size(df, &xs, &x), VxDiagFailure);
    DfClose(df);
}

TEST_F(DataFile, ArraysOfRecordsStopAtTheEnd)
{
    struct P {
        vx_int32 a;
        vx_uint8 b;
    } in[3] = {{1, 2}, {3, 4}, {5, 6}}, out[5] = {};
    const vx_file_struct_member m[] = {{DF_TYPE_INT_32, offsetof(P, a), "a", NULL},
                                       {DF_TYPE_UINT_8, offsetof(P, b), "b", NULL}};
    const vx_file_struct s = {"p", 2, m, sizeof(P)};
    for (int mode : {VX_FS_MODE_BINARY, VX_FS_MODE_TEXT}) {
        VxWriteModeSet(mode);
        vx_datafile *df = DfOpen("p.dat", 1, DF_SCALAR_FLOAT);
        DfFileInfoWrite(df, 0);
        EXPECT_EQ(DfStructWriteArray(df, &s, in, 3), 3u);
        DfClose(df);
        df = DfOpen("p.dat", 0, DF_SCALAR_FLOAT);
        vx_uint32 length;
        vx_file_info info;
        df->prims->chunk_read(df, &length);
        df->prims->struct_read(df, &DfFileInfoStruct, &info);
        EXPECT_EQ(DfStructReadArray(df, &s, out, 5), 3u) << mode;
        DfClose(df);
        EXPECT_EQ(out[2].a, 5);
        EXPECT_EQ(out[2].b, 6);
    }
}

}  // namespace
