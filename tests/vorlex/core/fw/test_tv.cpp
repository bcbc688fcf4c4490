#include <stddef.h>
#include <string.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "vorlex/core/fw/vxfw.h"
#include "vorlex/core/fw/vxtoken.h"
#include "vorlex/core/fw/vxtv.h"

namespace {

/* The one record every conversion is tried on. */
struct TvRec {
    vx_int8 s8;
    vx_uint8 u8;
    vx_int16 s16;
    vx_uint16 u16;
    vx_float f;
    vx_fixed x;
    vx_uint32 words[16];
    vx_float fv[16];
    vx_fixed xv[16];
    char *name;
    vx_token *tl;
    vx_int32 notone;
    vx_uint32 bits;
    vx_uint16 angle;
    vx_float fangle;
    vx_int32 direct;
    vx_int32 after_direct;
    vx_int64 big;
    vx_int32 custom;
};

vx_error custom_query(vx_value *value, void **, size_t *, void *record, const vx_tv_template_entry *)
{
    value->i32 = ((TvRec *)record)->custom * 10;
    return 0;
}

vx_error custom_set(void *record, const vx_value *value, const vx_tv_template_entry *)
{
    ((TvRec *)record)->custom = value->i32 / 10;
    return 0;
}

const vx_tv_custom custom = {custom_query, custom_set, nullptr};

#define F(field) (vx_intptr) offsetof(TvRec, field)
#define QS (VX_TV_QUERY | VX_TV_SET)
#define QSA (VX_TV_QUERY | VX_TV_SET | VX_TV_ALL)

vx_tv_template_entry tv_entries[] = {
    {0, "T_S8_I32", F(s8), QSA, VX_TVC_INT_8, 0, 0x1},
    {0, "T_U8_U32", F(u8), QS, VX_TVC_UINT_8, 0, 0x2},
    {0, "T_S16_I32", F(s16), QS, VX_TVC_INT_16, 0, 0x4},
    {0, "T_U16_U32", F(u16), QS, VX_TVC_UINT_16, 0, 0x8},
    {0, "T_FASX_X", F(f), QSA, VX_TVC_FLOAT_AS_FIXED, 0, 0x10},
    {0, "T_XASF_F", F(x), QS, VX_TVC_FIXED_AS_FLOAT, 0, 0x20},
    {0, "T_NOTONE_B", F(notone), QS, VX_TVC_NOT_ONE, 7, 0x40},
    {0, "T_BIT_B", F(bits), QS, VX_TVC_BIT, 0x10, 0x80},
    {0, "T_NOBIT_B", F(bits), QS, VX_TVC_NOT_BIT, 0x10, 0x100},
    {0, "T_ANGLE_A", F(angle), QS, VX_TVC_UINT_16_DIRECT, 0, 0x200},
    {0, "T_FANGLE_A", F(fangle), QS, VX_TVC_FLOAT_AS_ANGLE, 0, 0x400},
    {0, "T_DIRECT_I32", F(direct), QS, VX_TVC_DIRECT, 0, 0x800},
    {0, "T_BIG_I64", F(big), QS, VX_TVC_DIRECT, 0, 0x1000},
    {0, "T_CONST_U32", 0, QS, VX_TVC_CONSTANT, 1234, 0},
    {0, "T_ABS_I32", 77, QS | VX_TV_ABS, VX_TVC_DIRECT, 0, 0},
    {0, "T_SETONLY_I32", F(direct), VX_TV_SET, VX_TVC_DIRECT, 0, 0},
    {0, "T_CUSTOM_I32", 0, QS, VX_TVC_CUSTOM, (vx_intptr)&custom, 0x2000},
    {0, "T_BAD_I32", F(direct), QS, 35, 0, 0},
    {0, "T_W2_V2_I", F(words), QS, VX_TVC_BLOCK_2, 0, 0},
    {0, "T_W3_V3_I", F(words), QSA, VX_TVC_BLOCK_3, 0, 0},
    {0, "T_W4_V4_I", F(words), QS, VX_TVC_BLOCK_4, 0, 0},
    {0, "T_W6_M23_X", F(words), QS, VX_TVC_BLOCK_6, 0, 0},
    {0, "T_W12_M34_X", F(words), QS, VX_TVC_BLOCK_12, 0, 0},
    {0, "T_W16_M4_X", F(words), QS, VX_TVC_BLOCK_16, 0, 0},
    {0, "T_FV2_V2_X", F(fv), QS, VX_TVC_FLOAT_AS_FIXED_2, 0, 0},
    {0, "T_XV2_V2_F", F(xv), QS, VX_TVC_FIXED_AS_FLOAT_2, 0, 0},
    {0, "T_FV3_V3_X", F(fv), QS, VX_TVC_FLOAT_AS_FIXED_3, 0, 0},
    {0, "T_XV3_V3_F", F(xv), QS, VX_TVC_FIXED_AS_FLOAT_3, 0, 0},
    {0, "T_FV4_V4_X", F(fv), QS, VX_TVC_FLOAT_AS_FIXED_4, 0, 0},
    {0, "T_XV4_V4_F", F(xv), QS, VX_TVC_FIXED_AS_FLOAT_4, 0, 0},
    {0, "T_FV6_M23_X", F(fv), QS, VX_TVC_FLOAT_AS_FIXED_6, 0, 0},
    {0, "T_XV6_M23_F", F(xv), QS, VX_TVC_FIXED_AS_FLOAT_6, 0, 0},
    {0, "T_FV12_M34_X", F(fv), QS, VX_TVC_FLOAT_AS_FIXED_12, 0, 0},
    {0, "T_XV12_M34_F", F(xv), QS, VX_TVC_FIXED_AS_FLOAT_12, 0, 0},
    {0, "T_FV16_M4_X", F(fv), QS, VX_TVC_FLOAT_AS_FIXED_16, 0, 0},
    {0, "T_XV16_M4_F", F(xv), QS, VX_TVC_FIXED_AS_FLOAT_16, 0, 0},
    {0, "T_NAME_STR", F(name), QSA, VX_TVC_STRING, 0, 0},
    {0, "T_LIST_TL", F(tl), QSA, VX_TVC_TOKEN_LIST, 0, 0},
    {VXT_WIDTH_I32, nullptr, F(direct), QS, VX_TVC_DIRECT, 0, 0}, /* a predefined token by id */
};
const vx_int32 n_entries = (vx_int32)(sizeof tv_entries / sizeof tv_entries[0]);

class TokenValue : public VxLibraryTest {
protected:
    void SetUp() override
    {
        VxLibraryTest::SetUp();
        tpl = VxTVTemplateAllocate(fw.res, tv_entries, n_entries);
        ASSERT_NE(tpl, nullptr);
        /* The first use creates the tokens the tv_entries name. */
        EXPECT_EQ(VxTokenValueQuery(nullptr, nullptr, 0, 0, &rec, tpl), VX_ERR_UNKNOWN_TOKEN);
        memset(&rec, 0, sizeof rec);
        rec.s8 = -5;
        rec.u8 = 200;
        rec.s16 = -300;
        rec.u16 = 60000;
        rec.f = 1.5f;
        rec.x = -98304;
        for (int i = 0; i < 16; i++) {
            rec.words[i] = 0x100u + (vx_uint32)i;
            rec.fv[i] = 0.5f * (vx_float)i;
            rec.xv[i] = (vx_fixed)(i << 15);
        }
        strcpy(name_buffer, "pixelmap");
        rec.name = name_buffer;
        rec.tl = token_list;
        rec.notone = 1;
        rec.bits = 0x11;
        rec.angle = 0x4000;
        rec.fangle = 0.25f;
        rec.direct = -7;
        rec.after_direct = 0x5a5a5a5a;
        rec.big = -5000000000LL;
        rec.custom = 4;
    }
    vx_token tok(const char *name) { return VxTokenFind(name); }
    vx_uint64 query(const char *name, vx_error *r = nullptr)
    {
        vx_uint64 v = 0;
        vx_error e = VxTokenValueQuery(&v, nullptr, 0, tok(name), &rec, tpl);
        if (r)
            *r = e;
        return v;
    }
    vx_error set(const char *name, vx_uint64 bits, vx_uint32 *mask = nullptr)
    {
        vx_value v;
        v.u64 = bits;
        return VxTokenValueSet(&rec, mask, tok(name), v, tpl);
    }
    vx_tv_template *tpl = nullptr;
    TvRec rec;
    char name_buffer[VX_TV_STRING_SET_MAX];
    vx_token token_list[4] = {VXT_WIDTH_I32, VXT_HEIGHT_I32, VXT_PIXEL_TYPE_U8, 0};
};

vx_uint64 bits_of(vx_float f)
{
    vx_uint32 u;
    memcpy(&u, &f, 4);
    return u;
}

TEST_F(TokenValue, ScalarConversionsBothWays)
{
    struct Case {
        const char *name;
        vx_uint64 queried;  /* the value's bytes, as many as the token's type holds */
        vx_uint64 set_bits; /* what is then set */
        vx_uint64 (*field)(const TvRec &);
        vx_uint64 stored; /* the field after the set */
    } cases[] = {
        {"T_S8_I32", 0xFFFFFFFBu, 0x1FF, [](const TvRec &r) { return (vx_uint64)(vx_int64)r.s8; }, (vx_uint64)-1},
        {"T_U8_U32", 200, 0x101, [](const TvRec &r) { return (vx_uint64)r.u8; }, 1},
        {"T_S16_I32", (vx_uint32)-300, 0x18000, [](const TvRec &r) { return (vx_uint64)(vx_int64)r.s16; },
         (vx_uint64)-32768},
        {"T_U16_U32", 60000, 0x12345, [](const TvRec &r) { return (vx_uint64)r.u16; }, 0x2345},
        {"T_FASX_X", 98304, 0x8000, [](const TvRec &r) { return bits_of(r.f); }, bits_of(0.5f)},
        {"T_XASF_F", bits_of(-1.5f), bits_of(2.25f), [](const TvRec &r) { return (vx_uint64)(vx_uint32)r.x; }, 147456},
        {"T_NOTONE_B", 0, 0, [](const TvRec &r) { return (vx_uint64)r.notone; }, 1},
        {"T_BIT_B", 1, 0, [](const TvRec &r) { return (vx_uint64)r.bits; }, 0x01},
        {"T_NOBIT_B", 1, 0, [](const TvRec &r) { return (vx_uint64)r.bits; }, 0x11}, /* after the row above */
        {"T_ANGLE_A", 0x4000, 0x12345, [](const TvRec &r) { return (vx_uint64)r.angle; }, 0x2345},
        {"T_FANGLE_A", 0x4000, 0x8000, [](const TvRec &r) { return bits_of(r.fangle); }, bits_of(0.5f)},
        {"T_DIRECT_I32", (vx_uint32)-7, 0xAAAAAAAA00000005ull, [](const TvRec &r) { return (vx_uint64)r.direct; }, 5},
        {"T_BIG_I64", (vx_uint64)-5000000000LL, 42, [](const TvRec &r) { return (vx_uint64)r.big; }, 42},
        {"T_CUSTOM_I32", 40, 70, [](const TvRec &r) { return (vx_uint64)r.custom; }, 7},
        {"WIDTH_I32", 5, 9, [](const TvRec &r) { return (vx_uint64)r.direct; }, 9},
    };
    for (auto &c : cases) {
        vx_error r;
        EXPECT_EQ(query(c.name, &r), c.queried) << c.name;
        EXPECT_EQ(r, 0) << c.name;
        EXPECT_EQ(set(c.name, c.set_bits), 0) << c.name;
        EXPECT_EQ(c.field(rec), c.stored) << c.name;
    }
    EXPECT_EQ(rec.after_direct, 0x5a5a5a5a); /* a 4-byte field is written as 4 bytes */

    /* The true sides of the boolean conversions. */
    EXPECT_EQ(set("T_NOTONE_B", 1), 0);
    EXPECT_EQ(rec.notone, 7); /* the conversion argument */
    EXPECT_EQ(query("T_NOTONE_B"), 1u);
    EXPECT_EQ(set("T_BIT_B", 1), 0);
    EXPECT_EQ(rec.bits, 0x11u);
    EXPECT_EQ(set("T_NOBIT_B", 1), 0);
    EXPECT_EQ(rec.bits, 0x01u);
    EXPECT_EQ(query("T_NOBIT_B"), 1u);
}

TEST_F(TokenValue, EntriesThatRefuse)
{
    struct Case {
        const char *name;
        vx_error query_result;
        vx_error set_result;
    } cases[] = {
        {"T_CONST_U32", 0, VX_ERR_UNKNOWN_TOKEN},
        {"T_ABS_I32", 0, VX_ERR_FAIL},
        {"T_SETONLY_I32", VX_ERR_UNKNOWN_TOKEN, 0},
        {"T_BAD_I32", VX_ERR_UNKNOWN_TOKEN, VX_ERR_UNKNOWN_TOKEN},
        {"T_LIST_TL", 0, VX_ERR_UNKNOWN_TOKEN},
        {"HEIGHT_I32", VX_ERR_UNKNOWN_TOKEN, VX_ERR_UNKNOWN_TOKEN}, /* no entry */
    };
    char extra[64];
    for (auto &c : cases) {
        vx_uint64 v = 0;
        EXPECT_EQ(VxTokenValueQuery(&v, extra, sizeof extra, tok(c.name), &rec, tpl), c.query_result) << c.name;
        EXPECT_EQ(set(c.name, 1), c.set_result) << c.name;
    }
    EXPECT_EQ(query("T_CONST_U32"), 1234u);
    EXPECT_EQ(query("T_ABS_I32"), 77u); /* the entry holds the field */
    EXPECT_EQ(VxTokenValueQuery(nullptr, nullptr, 0, 0, &rec, tpl), VX_ERR_UNKNOWN_TOKEN);
    EXPECT_EQ(VxTokenValueQuery(nullptr, nullptr, 0, 100000, &rec, tpl), VX_ERR_UNKNOWN_TOKEN);
}

TEST_F(TokenValue, BlocksAndVectorsGoThroughTheExtraBuffer)
{
    struct Case {
        const char *name;
        int words;
        int kind; /* 0 copy, 1 float to fixed, 2 fixed to float */
    } cases[] = {
        {"T_W2_V2_I", 2, 0},    {"T_W3_V3_I", 3, 0},     {"T_W4_V4_I", 4, 0},     {"T_W6_M23_X", 6, 0},
        {"T_W12_M34_X", 12, 0}, {"T_W16_M4_X", 16, 0},   {"T_FV2_V2_X", 2, 1},    {"T_XV2_V2_F", 2, 2},
        {"T_FV3_V3_X", 3, 1},   {"T_XV3_V3_F", 3, 2},    {"T_FV4_V4_X", 4, 1},    {"T_XV4_V4_F", 4, 2},
        {"T_FV6_M23_X", 6, 1},  {"T_XV6_M23_F", 6, 2},   {"T_FV12_M34_X", 12, 1}, {"T_XV12_M34_F", 12, 2},
        {"T_FV16_M4_X", 16, 1}, {"T_XV16_M4_F", 16, 2},
    };
    for (auto &c : cases) {
        alignas(8) vx_uint32 extra[20];
        memset(extra, 0xee, sizeof extra);
        void *v = nullptr;
        ASSERT_EQ(VxTokenValueQuery(&v, extra, (size_t)c.words * 4, tok(c.name), &rec, tpl), 0) << c.name;
        ASSERT_EQ(v, (void *)extra) << c.name;
        EXPECT_EQ(extra[c.words], 0xeeeeeeeeu) << c.name << ": wrote past its words";
        for (int i = 0; i < c.words; i++) {
            if (c.kind == 0)
                EXPECT_EQ(extra[i], rec.words[i]) << c.name;
            else if (c.kind == 1)
                EXPECT_EQ((vx_fixed)extra[i], (vx_fixed)(i << 15)) << c.name; /* 0.5 i as fixed */
            else
                EXPECT_EQ(((vx_float *)extra)[i], 0.5f * (vx_float)i) << c.name;
        }

        /* One byte short: an overflow and a null value. */
        v = (void *)1;
        EXPECT_EQ(VxTokenValueQuery(&v, extra, (size_t)c.words * 4 - 1, tok(c.name), &rec, tpl), VX_ERR_OVERFLOW);
        EXPECT_EQ(v, nullptr) << c.name;
        EXPECT_EQ(VxTokenValueQuery(&v, nullptr, 64, tok(c.name), &rec, tpl), VX_ERR_OVERFLOW);

        /* Setting from the same kind of data stores it back. */
        vx_uint32 data[16];
        for (int i = 0; i < 16; i++)
            data[i] = c.kind == 2 ? (vx_uint32)bits_of(3.0f) : (c.kind == 1 ? 3u << 16 : 0x900u + (vx_uint32)i);
        vx_value value;
        value.p = data;
        ASSERT_EQ(VxTokenValueSet(&rec, nullptr, tok(c.name), value, tpl), 0) << c.name;
        for (int i = 0; i < 16; i++) {
            bool inside = i < c.words;
            if (c.kind == 0)
                EXPECT_EQ(rec.words[i], inside ? 0x900u + (vx_uint32)i : 0x100u + (vx_uint32)i) << c.name << i;
            else if (c.kind == 1)
                EXPECT_EQ(rec.fv[i], inside ? 3.0f : 0.5f * (vx_float)i) << c.name << i;
            else
                EXPECT_EQ(rec.xv[i], inside ? 3 << 16 : i << 15) << c.name << i;
        }
        SetUp(); /* fresh record and template for the next row */
    }
}

TEST_F(TokenValue, StringsAndTokenLists)
{
    char extra[32];
    const char *s = nullptr;
    ASSERT_EQ(VxTokenValueQuery(&s, extra, sizeof extra, tok("T_NAME_STR"), &rec, tpl), 0);
    EXPECT_STREQ(s, "pixelmap");
    EXPECT_NE(s, rec.name); /* a copy */
    EXPECT_EQ(VxTokenValueQuery(&s, extra, 8, tok("T_NAME_STR"), &rec, tpl), VX_ERR_OVERFLOW);

    vx_token *tl = nullptr;
    ASSERT_EQ(VxTokenValueQuery(&tl, extra, 16, tok("T_LIST_TL"), &rec, tpl), 0);
    EXPECT_EQ(tl[0], (vx_token)VXT_WIDTH_I32);
    EXPECT_EQ(tl[3], 0u);
    EXPECT_EQ(VxTokenValueQuery(&tl, extra, 15, tok("T_LIST_TL"), &rec, tpl), VX_ERR_OVERFLOW);
    rec.tl = nullptr;
    ASSERT_EQ(VxTokenValueQuery(&tl, extra, 4, tok("T_LIST_TL"), &rec, tpl), 0);
    EXPECT_EQ(tl[0], 0u);

    /* A set copies into the field's buffer and always terminates it. */
    std::string longer(100, 'n');
    vx_value v;
    v.cstr = longer.c_str();
    ASSERT_EQ(VxTokenValueSet(&rec, nullptr, tok("T_NAME_STR"), v, tpl), 0);
    EXPECT_EQ(std::string(rec.name), std::string(VX_TV_STRING_SET_MAX - 1, 'n'));
    v.cstr = "short";
    ASSERT_EQ(VxTokenValueSet(&rec, nullptr, tok("T_NAME_STR"), v, tpl), 0);
    EXPECT_STREQ(rec.name, "short");
    rec.name = nullptr;
    EXPECT_EQ(VxTokenValueSet(&rec, nullptr, tok("T_NAME_STR"), v, tpl), VX_ERR_FAIL);
}

TEST_F(TokenValue, ManyAndAll)
{
    vx_token_value list[] = {
        {tok("T_S8_I32"), {}}, {tok("T_W3_V3_I"), {}}, {VXT_HEIGHT_I32, {}}, {tok("T_NAME_STR"), {}}, {0, {}},
    };
    size_t need = 0;
    ASSERT_EQ(VxTokenValueQueryManySize(&need, list, &rec, tpl), 0);
    EXPECT_EQ(need, 12u + 12u); /* three words, then "pixelmap" and its terminator rounded to 12 */
    std::vector<char> extra(need);
    vx_int32 count = -1;
    ASSERT_EQ(VxTokenValueQueryMany(list, extra.data(), extra.size(), &count, &rec, tpl), 0);
    EXPECT_EQ(count, 3); /* HEIGHT_I32 has no entry */
    EXPECT_EQ(list[0].v.i32, -5);
    EXPECT_EQ(list[1].v.vi[2], 0x102);
    EXPECT_STREQ(list[3].v.cstr, "pixelmap");
    ASSERT_EQ(VxTokenValueQueryMany(list, extra.data(), 12, &count, &rec, tpl), 0);
    EXPECT_EQ(count, 2); /* no room left for the string */

    size_t all = 0;
    ASSERT_EQ(VxTokenValueQueryAllSize(&all, &rec, tpl), 0);
    EXPECT_EQ(all, 16u * 6 + 12 + 12 + 16); /* five pairs and the terminator, then the extras */
    std::vector<vx_token_value> buffer(all / 16 + 1);
    ASSERT_EQ(VxTokenValueQueryAll(buffer.data(), all, &rec, tpl), 0);
    std::vector<vx_token> order;
    for (vx_token_value *tv = buffer.data(); tv->t; tv++)
        order.push_back(tv->t);
    EXPECT_EQ(order, (std::vector<vx_token>{tok("T_S8_I32"), tok("T_FASX_X"), tok("T_W3_V3_I"), tok("T_NAME_STR"),
                                            tok("T_LIST_TL")}));
    EXPECT_EQ(buffer[1].v.x, 98304);
    EXPECT_STREQ(buffer[3].v.cstr, "pixelmap");
    EXPECT_EQ(buffer[4].v.tl[1], (vx_token)VXT_HEIGHT_I32);
    EXPECT_EQ(VxTokenValueQueryAll(buffer.data(), 16 * 6 - 1, &rec, tpl), VX_ERR_OVERFLOW);
    EXPECT_EQ(VxTokenValueQueryAll(buffer.data(), 16 * 6 + 12, &rec, tpl), VX_ERR_OVERFLOW); /* the string */

    vx_value three;
    three.i32 = 3;
    vx_token_value sets[] = {{tok("T_S8_I32"), three}, {tok("T_U8_U32"), three}, {tok("T_CONST_U32"), three},
                             {tok("T_ABS_I32"), three}, {tok("T_CUSTOM_I32"), three}, {0, {}}};
    vx_uint32 mask = 0xdead0000;
    ASSERT_EQ(VxTokenValueSetMany(&rec, &count, &mask, sets, tpl), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(mask, 0x1u | 0x2u | 0x2000u);
    EXPECT_EQ(rec.s8, 3);
    EXPECT_EQ(rec.u8, 3);
    EXPECT_EQ(rec.custom, 0);
    vx_uint32 accumulated = 0x10000;
    EXPECT_EQ(set("T_S16_I32", 1, &accumulated), 0);
    EXPECT_EQ(accumulated, 0x10004u);
}

TEST_F(TokenValue, Compare)
{
    vx_fixed va[3] = {1, 2, 3}, vb[3] = {1, 2, 3}, vc[3] = {1, 2, 4};
    vx_token ta[] = {1, 2, 0}, tb[] = {1, 2, 0}, tc[] = {1, 0};
    char sa[] = "abc", sb[] = "abc";
    int o1, o2;
    void *pa[] = {&o1, &o2, nullptr}, *pb[] = {&o1, &o2, nullptr}, *pc[] = {&o1, nullptr};
    vx_token width = VXT_WIDTH_I32, flag = VxTokenCreate("CMP_FLAG_B", 0), small = VxTokenCreate("CMP_SMALL_U8", 0),
             vec = VxTokenCreate("CMP_VEC_V3_X", 0), list = VxTokenCreate("CMP_LIST_TL", 0),
             str = VxTokenCreate("CMP_NAME_STR", 0), ptrs = VxTokenCreate("CMP_PTRS_PL", 0),
             obj = VxTokenCreate("CMP_THING_O", 0), big = VxTokenCreate("CMP_BIG_I64", 0),
             none = VxTokenCreate("CMP_NOTHING", 0);
    auto pair = [](vx_token t, vx_uint64 bits) {
        vx_token_value tv;
        tv.t = t;
        tv.v.u64 = bits;
        return tv;
    };
    auto ptr = [](vx_token t, void *p) {
        vx_token_value tv;
        tv.t = t;
        tv.v.u64 = 0;
        tv.v.p = p;
        return tv;
    };
    struct Case {
        vx_token_value a, b;
        vx_boolean equal;
    } cases[] = {
        {pair(width, 320), pair(width, 320), 1},
        {pair(width, 320), pair(width, 321), 0},
        {pair(width, 320), pair(width, 320 | (1ull << 40)), 1}, /* 32 bits for INT_32 */
        {pair(flag, 1), pair(flag, 5), 1},                      /* booleans by truth */
        {pair(flag, 0), pair(flag, 5), 0},
        {pair(small, 0x101), pair(small, 0x201), 1}, /* 8 bits */
        {pair(big, 1), pair(big, 1 | (1ull << 40)), 0},
        {pair(none, 1), pair(none, 2), 1}, /* NONE compares nothing */
        {ptr(vec, va), ptr(vec, vb), 1},
        {ptr(vec, va), ptr(vec, vc), 0},
        {ptr(vec, va), ptr(vec, nullptr), 0},
        {ptr(list, ta), ptr(list, tb), 1},
        {ptr(list, ta), ptr(list, tc), 0},
        {ptr(str, sa), ptr(str, sb), 1},
        {ptr(str, sa), ptr(str, (void *)"abd"), 0},
        {ptr(ptrs, pa), ptr(ptrs, pb), 1},
        {ptr(ptrs, pa), ptr(ptrs, pc), 0},
        {ptr(obj, &o1), ptr(obj, &o1), 1},
        {pair(obj, 0x100000001ull), pair(obj, 0x200000001ull), 0}, /* pointers in full */
        {pair(width, 1), pair(VXT_HEIGHT_I32, 1), 0},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        vx_token_value a[2] = {cases[i].a, {0, {}}}, b[2] = {cases[i].b, {0, {}}};
        EXPECT_EQ(VxTokenValueCompare(a, b), cases[i].equal) << "row " << i;
        EXPECT_EQ(VxTokenValueCompare(a, a), 1) << "row " << i;
    }

    vx_token_value x[] = {pair(width, 320), pair(VXT_HEIGHT_I32, 200), {0, {}}};
    vx_token_value y[] = {pair(VXT_HEIGHT_I32, 200), pair(width, 320), {0, {}}};
    vx_token_value z[] = {pair(width, 320), {0, {}}};
    vx_token_value w[] = {pair(width, 999), pair(VXT_HEIGHT_I32, 200), {0, {}}};
    EXPECT_EQ(VxTokenValueCompare(x, y), 0); /* another order */
    EXPECT_EQ(VxTokenValueCompare(x, z), 0);
    EXPECT_EQ(VxTokenValueCompare(z, x), 0);
    EXPECT_EQ(VxTokenValueCompare(nullptr, nullptr), 1);
    EXPECT_EQ(VxTokenValueCompare(x, nullptr), 0);
    vx_token ignore[] = {VXT_WIDTH_I32, 0};
    EXPECT_EQ(VxTokenValueComparePartial(x, w, ignore), 1);
    EXPECT_EQ(VxTokenValueComparePartial(x, w, nullptr), 0);
    EXPECT_EQ(VxTokenValueComparePartial(x, y, ignore), 0); /* tokens still in order */
}

/* A parsed list as "NAME=bits" strings. */
std::vector<std::string> describe(const vx_token_value *tv)
{
    std::vector<std::string> out;
    for (; tv->t; tv++) {
        char buf[128];
        vx_token type = VxTokenType(tv->t);
        if (type == VX_TOKEN_STRING || type == VX_TOKEN_CONSTANT_STRING)
            snprintf(buf, sizeof buf, "%s=\"%s\"", VxTokenIdentifier(tv->t), tv->v.cstr);
        else
            snprintf(buf, sizeof buf, "%s=%llx", VxTokenIdentifier(tv->t), (unsigned long long)tv->v.u64);
        out.push_back(buf);
    }
    return out;
}

TEST_F(TokenValue, StringToTokenValue)
{
    using V = std::vector<std::string>;
    char fixed_half[32], float_bits[32];
    snprintf(fixed_half, sizeof fixed_half, "FOG_MIN_X=%x", 0x8000);
    snprintf(float_bits, sizeof float_bits, "COPY_F=%llx", (unsigned long long)bits_of(-2.0f));
    struct Case {
        const char *text;
        size_t pairs; /* buffer size in pairs */
        V expected;
    } cases[] = {
        {"w=320,h=200", 8, V{"WIDTH_I32=140", "HEIGHT_I32=c8"}},
        {"W:320,,H=200,", 8, V{"WIDTH_I32=140", "HEIGHT_I32=c8"}},
        {"b=16,m=3", 8, V{"PIXEL_BITS_I32=10", "MODE_U32=3"}},
        {"w=-5", 8, V{"WIDTH_I32=fffffffb"}},
        {"mode=-5", 8, V{}}, /* no signed type for mode */
        {"title=\"Tarq\"", 8, V{"TITLE_CSTR=\"Tarq\""}},
        {"use=offscreen", 8, V{"USE_T=8b"}},
        {"use=nonesuch", 8, V{}},
        {"indexed", 8, V{"INDEXED_B=1"}},
        {"stereo=true,indexed=f", 8, V{"STEREO_B=1", "INDEXED_B=0"}},
        {"stereo=2", 8, V{"STEREO_B=1"}},
        {"fog_min=0.5", 8, V{fixed_half}},
        {"copy=-2", 8, V{float_bits}},
        {"pixel_type=300", 8, V{"PIXEL_TYPE_U8=2c"}},
        {"unknown=5,w=1", 8, V{"WIDTH_I32=1"}},
        {"w=;h=2", 8, V{"HEIGHT_I32=2"}}, /* a missing value is skipped */
        {"w=1;h=2", 8, V{"WIDTH_I32=1"}}, /* anything but a name ends the list */
        {"w=-x,h=2", 8, V{}},              /* '-' without a number ends it too */
        {"w=1,h=2,b=8", 3, V{"WIDTH_I32=1", "HEIGHT_I32=2"}}, /* room for two and the terminator */
        {"title=\"a string too long for the room left\",w=1", 3, V{"WIDTH_I32=1"}},
        {"", 1, V{}},
    };
    for (auto &c : cases) {
        std::vector<vx_token_value> buffer(c.pairs);
        memset(buffer.data(), 0xcc, buffer.size() * sizeof buffer[0]);
        ASSERT_EQ(VxStringToTokenValue(buffer.data(), buffer.size() * sizeof buffer[0], c.text), 0) << c.text;
        EXPECT_EQ(describe(buffer.data()), c.expected) << c.text;
    }
    vx_token_value one;
    EXPECT_EQ(VxStringToTokenValue(&one, sizeof one - 1, "w=1"), VX_ERR_OVERFLOW);
}

TEST_F(TokenValue, TemplatesCreateTheTokensTheyNameOnFirstUse)
{
    static vx_tv_template_entry named[] = {
        {0, "TPL_FRESH_NAME_I32", 0, VX_TV_QUERY, VX_TVC_CONSTANT, 5, 0},
    };
    vx_tv_template *t = VxTVTemplateAllocate(nullptr, named, 1);
    EXPECT_EQ(VxTokenFind("TPL_FRESH_NAME_I32"), 0u);
    vx_int32 v = 0;
    EXPECT_EQ(VxTokenValueQuery(&v, nullptr, 0, 0, &rec, t), VX_ERR_UNKNOWN_TOKEN);
    ASSERT_NE(VxTokenFind("TPL_FRESH_NAME_I32"), 0u);
    EXPECT_EQ(VxTokenValueQuery(&v, nullptr, 0, VxTokenFind("TPL_FRESH_NAME_I32"), &rec, t), 0);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(named[0].token, VxTokenFind("TPL_FRESH_NAME_I32"));
    VxTVTemplateFree(t);
}

} // namespace
