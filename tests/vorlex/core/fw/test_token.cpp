#include <string.h>

#include <set>
#include <string>

#include "tests/support/test_support.h"
#include "vorlex/core/fw/vxfw.h"
#include "vorlex/core/fw/vxtoken.h"

namespace {

class Tokens : public VxLibraryTest {};

TEST_F(Tokens, AllPredefinedTokensKnownAndTyped)
{
    EXPECT_EQ(VxTokenCount(nullptr), 548);
    EXPECT_EQ(fw.next_free_token, 549u);
    std::set<std::string> names;
    for (vx_token id = 1; id <= 548; id++) {
        const char *name = VxTokenIdentifier(id);
        ASSERT_NE(name, nullptr) << id;
        names.insert(name);
        EXPECT_EQ(VxTokenFind(name), id) << name;
        EXPECT_NE(VxTokenType(id), 0u) << name;
    }
    EXPECT_EQ(names.size(), 548u);
    EXPECT_STREQ(VxTokenIdentifier(1), "NONE");
    EXPECT_STREQ(VxTokenIdentifier(121), "SYCHRONISE_I32"); /* spelt as the library spells it */
    EXPECT_STREQ(VxTokenIdentifier(548), "FOG_B");
    EXPECT_EQ(VxTokenIdentifier(549), nullptr);
    /* The list starts with the last row. */
    EXPECT_EQ(((vx_token_entry *)fw.tokens.head)->token, 548u);

    struct {
        vx_token id;
        const char *name;
    } named[] = {{VXT_WIDTH_I32, "WIDTH_I32"},           {VXT_HEIGHT_I32, "HEIGHT_I32"},
                 {VXT_IDENTIFIER_CSTR, "IDENTIFIER_CSTR"}, {VXT_VORLEX_PATH_STR, "VORLEX_PATH_STR"},
                 {VXT_DEFAULT_DEVICE_STR, "DEFAULT_DEVICE_STR"}, {VXT_OUTPUT_FACILITY_O, "OUTPUT_FACILITY_O"},
                 {VXT_INTEL_PENTIUM_PRO, "INTEL_PENTIUM_PRO"}, {VXT_RENDERER_FACILITY_OL, "RENDERER_FACILITY_OL"},
                 {VXT_VORLEX_USE_CMOV_B, "VORLEX_USE_CMOV_B"}, {VXT_PRIMITIVE_LIBRARY, "PRIMITIVE_LIBRARY"}};
    for (auto &n : named)
        EXPECT_STREQ(VxTokenIdentifier(n.id), n.name);
}

TEST_F(Tokens, SuffixTyping)
{
    struct {
        const char *name;
        vx_token type;
        int base;
    } table[] = {
        {"WIDTH_I32", VX_TOKEN_INT_32, 5},
        {"COLOUR_RGB", VX_TOKEN_NONE, 10}, /* exceptions to the suffix rule */
        {"GEOMETRY_X", VX_TOKEN_NONE, 10},
        {"MODEL_TO_VIEW_M34_F", VX_TOKEN_MATRIX34_FLOAT, 13},
        {"IDENTIFIER_CSTR", VX_TOKEN_CONSTANT_STRING, 10},
        {"FOG_RGB", VX_TOKEN_COLOUR_RGB, 3},
        {"CLUT_O", VX_TOKEN_OBJECT, 4},
        {"PIXEL_TYPE_U8", VX_TOKEN_UINT_8, 10},
        {"MIP_MODIFIER_I8", VX_TOKEN_INT_8, 12},
        {"ANGLE_OUTER_A", VX_TOKEN_ANGLE, 11},
        {"WINDOW_HANDLE_H", VX_TOKEN_HANDLE, 13},
        {"ORIGIN_V2_I", VX_TOKEN_VECTOR2_INTEGER, 6},
        {"NONE", VX_TOKEN_NONE, 4},
    };
    for (auto &row : table) {
        vx_token id = VxTokenFind(row.name);
        ASSERT_NE(id, 0u) << row.name;
        EXPECT_EQ(VxTokenType(id), row.type) << row.name;
        EXPECT_EQ(_VxPredefinedTokens[id - 1].base_length, row.base) << row.name;
    }
    EXPECT_EQ(VxTokenSize(VX_TOKEN_INT_16), 2);
    EXPECT_EQ(VxTokenSize(VX_TOKEN_MATRIX4_FLOAT), 8);
    EXPECT_EQ(VxTokenSize(VX_TOKEN_INT_8), 1);
    EXPECT_EQ(VxTokenSize(VX_TOKEN_NONE), 0);
    EXPECT_EQ(VxTokenSize(0), 0);
}

TEST_F(Tokens, Creation)
{
    EXPECT_EQ(VxTokenCreate("NONE", 0), 1u);
    vx_token v = VxTokenCreate("MY_POINT_V3_F", 0);
    EXPECT_EQ(v, 549u);
    EXPECT_EQ(VxTokenType(v), (vx_token)VX_TOKEN_VECTOR3_FLOAT);
    EXPECT_EQ(VxTokenCreate("MY_POINT_V3_F", 0), v);
    EXPECT_EQ(VxTokenCreate("my_point_v3_f", 0), 550u); /* exact names are case-sensitive */

    EXPECT_EQ(VxTokenCreate("NOT_AN_INT", VX_TOKEN_INT_32), 0u);
    EXPECT_EQ(VxTokenCreate("_I32", VX_TOKEN_INT_32), 0u);
    EXPECT_EQ(VxTokenCount(nullptr), 550);
    EXPECT_EQ(VxTokenCreate("COUNT_I32", VX_TOKEN_INT_32), 551u);
    EXPECT_EQ(VxTokenCreate("PLAIN", 0), 552u);
    EXPECT_EQ(VxTokenType(552), (vx_token)VX_TOKEN_NONE);
    vx_token f = VxTokenCreate("_F", 0);
    EXPECT_EQ(VxTokenType(f), (vx_token)VX_TOKEN_NONE); /* the suffix must be shorter than the name */
    EXPECT_STREQ(VxTokenIdentifier(f), "_F");

    /* Created tokens vanish with the framework. */
    VxTestBeginLibrary();
    EXPECT_EQ(VxTokenFind("MY_POINT_V3_F"), 0u);
}

TEST_F(Tokens, FindManyAndFindType)
{
    vx_token out[8];
    int n = VxTokenFindMany("WIDTH_*", out, 8);
    EXPECT_EQ(n, VxTokenCount("WIDTH_*"));
    EXPECT_GE(n, 4);
    vx_token types[] = {VX_TOKEN_INT_32, VX_TOKEN_FLOAT};
    vx_token type = 0;
    EXPECT_EQ(VxTokenFindType(&type, "width", types, 2), (vx_token)VXT_WIDTH_I32);
    EXPECT_EQ(type, (vx_token)VX_TOKEN_INT_32);
    vx_token fixed[] = {VX_TOKEN_FIXED};
    EXPECT_EQ(VxTokenFindType(&type, "FOG_MIN", fixed, 1), VxTokenFind("FOG_MIN_X"));
    EXPECT_EQ(VxTokenFindType(nullptr, "WIDTH", fixed, 1), 0u);
}

} // namespace
