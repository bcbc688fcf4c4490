#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "platform/win/winregistry.h"
#include "tests/support/test_support.h"
#include "vorlex/core/fw/vxfw.h"
#include "vorlex/core/fw/vxsysconf.h"
#include "vorlex/core/fw/vxtoken.h"

namespace {

class SysConfig : public VxLibraryTest {};

/* A block of name=value strings from a list. */
std::string block_of(const std::vector<std::string> &strings)
{
    std::string b;
    for (auto &s : strings) {
        b += s;
        b += '\0';
    }
    b += '\0';
    return b;
}

std::vector<std::string> strings_of(const char *block)
{
    std::vector<std::string> out;
    for (const char *s = block; *s; s += strlen(s) + 1)
        out.emplace_back(s);
    return out;
}

std::string query_string(vx_token t, vx_error *r = nullptr)
{
    char buf[512];
    memset(buf, 'x', sizeof buf);
    vx_error e = VxSystemConfigQueryString(t, buf, sizeof buf);
    if (r)
        *r = e;
    return buf;
}

TEST_F(SysConfig, DefaultsWithoutAnySource)
{
    vx_error r;
    EXPECT_EQ(query_string(VXT_VORLEX_PATH_STR, &r), VX_DEFAULT_SEARCH_PATH);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(query_string(VXT_DEFAULT_DEVICE_STR, &r), "DDRAW");
    EXPECT_EQ(r, 0);
    EXPECT_EQ(query_string(VXT_VORLEX_DRIVERS_STR, &r), "");
    EXPECT_EQ(r, VX_ERR_FAIL);
    vx_uintptr v;
    EXPECT_EQ(VxSystemConfigQuery(VXT_VORLEX_USE_MMX_B, &v), VX_ERR_FAIL);
    EXPECT_EQ(((vx_sysconfig *)fw.sys_config)->count, 2);
}

TEST_F(SysConfig, QueryStringAlwaysTerminates)
{
    struct {
        size_t size;
        const char *expected;
    } cases[] = {{1, ""}, {2, "D"}, {5, "DDRA"}, {6, "DDRAW"}, {64, "DDRAW"}};
    for (auto &c : cases) {
        char buf[80];
        memset(buf, 'x', sizeof buf);
        EXPECT_EQ(VxSystemConfigQueryString(VXT_DEFAULT_DEVICE_STR, buf, c.size), 0);
        EXPECT_STREQ(buf, c.expected) << c.size;
        EXPECT_EQ(buf[c.size], 'x') << "wrote past the buffer at size " << c.size;
    }
    VxSystemConfigSetString(VXT_VORLEX_DEVICES_STR, nullptr);
    EXPECT_EQ(query_string(VXT_VORLEX_DEVICES_STR), "");
}

TEST_F(SysConfig, EnvironmentOverridesDefaults)
{
    struct Case {
        const char *variable;
        const char *value;
        vx_token token;
        const char *expected; /* the string value, or null for a numeric check */
        vx_uint64 number;
    } cases[] = {
        {"VORLEX_PATH", "c:/data", VXT_VORLEX_PATH_STR, "c:/data", 0},
        {"VORLEX_PATH", "\"quoted;path\"", VXT_VORLEX_PATH_STR, "quoted;path", 0},
        {"VORLEX_DEFAULT_DEVICE", "SDL2, w=640", VXT_DEFAULT_DEVICE_STR, "SDL2, w=640", 0},
        {"VORLEX_DOS_GFX", "VGA", VXT_DEFAULT_DEVICE_STR, "VGA", 0},
        {"VORLEX_DEVICES", "softrend,w=1", VXT_VORLEX_DEVICES_STR, "softrend,w=1", 0},
        {"VORLEX_USE_MMX", "false", VXT_VORLEX_USE_MMX_B, nullptr, 0},
        {"VORLEX_USE_MMX_B", "T", VXT_VORLEX_USE_MMX_B, nullptr, 1},
        {"VORLEX_DEVELOPER_B", "7", VXT_VORLEX_DEVELOPER_B, nullptr, 1},
    };
    for (auto &c : cases) {
        setenv(c.variable, c.value, 1);
        VxTestBeginLibrary();
        unsetenv(c.variable);
        if (c.expected) {
            EXPECT_EQ(query_string(c.token), c.expected) << c.variable << "=" << c.value;
        } else {
            vx_uintptr v = 99;
            ASSERT_EQ(VxSystemConfigQuery(c.token, &v), 0) << c.variable;
            EXPECT_EQ((vx_uint32)v != 0, c.number != 0) << c.variable << "=" << c.value;
        }
    }
    /* A variable that names no typed setting changes nothing. */
    setenv("VX_DRIVERS", "mydrv", 1);
    VxTestBeginLibrary();
    unsetenv("VX_DRIVERS");
    EXPECT_EQ(query_string(VXT_VORLEX_DRIVERS_STR), "");
    EXPECT_EQ(((vx_sysconfig *)fw.sys_config)->count, 2);
    EXPECT_EQ(_VxSysConfigLoadEnvironment("TARQ_SURELY_UNSET_VARIABLE"), VX_ERR_FAIL);
}

TEST_F(SysConfig, SettingAStringTwiceKeepsOneEntryAndOneCopy)
{
    vx_sysconfig *a = (vx_sysconfig *)fw.sys_config;
    char value[] = "first";
    VxSystemConfigSetString(VXT_VORLEX_DRIVERS_STR, value);
    value[0] = 'F'; /* the table keeps its own copy */
    EXPECT_EQ(query_string(VXT_VORLEX_DRIVERS_STR), "first");
    vx_uint64 before = VxResSizeTotal(a);
    VxSystemConfigSetString(VXT_VORLEX_DRIVERS_STR, "other");
    EXPECT_EQ(query_string(VXT_VORLEX_DRIVERS_STR), "other");
    EXPECT_EQ(VxResSizeTotal(a), before); /* the first copy was freed */
    EXPECT_EQ(a->count, 3);
    EXPECT_EQ(VxSystemConfigRemove(VXT_VORLEX_DRIVERS_STR), 0);
    EXPECT_EQ(VxSystemConfigRemove(VXT_VORLEX_DRIVERS_STR), VX_ERR_FAIL);
    EXPECT_EQ(a->count, 2);
    EXPECT_EQ(query_string(VXT_DEFAULT_DEVICE_STR), "DDRAW");
}

TEST_F(SysConfig, GrowsPastThirtyTwoEntries)
{
    vx_sysconfig *a = (vx_sysconfig *)fw.sys_config;
    EXPECT_EQ(a->capacity, 32);
    std::vector<vx_token> tokens;
    for (int i = 0; a->count < 33; i++) {
        std::string name = "SETTING_" + std::to_string(i) + "_I32";
        vx_token t = VxTokenCreate(name.c_str(), 0);
        tokens.push_back(t);
        EXPECT_EQ(VxSystemConfigSet(t, (vx_uintptr)(1000 + i)), 0);
        EXPECT_EQ(a->capacity, a->count <= 32 ? 32 : 64) << a->count;
    }
    EXPECT_EQ(a->count, 33);
    for (size_t i = 0; i < tokens.size(); i++) {
        vx_uintptr v;
        ASSERT_EQ(VxSystemConfigQuery(tokens[i], &v), 0);
        EXPECT_EQ(v, 1000 + i);
    }
    EXPECT_EQ(query_string(VXT_VORLEX_PATH_STR), VX_DEFAULT_SEARCH_PATH);
}

TEST_F(SysConfig, LoadsBlocksByTokenType)
{
    std::string block = block_of({
        "VORLEX_PATH= a;b ",            /* unquoted: the text after '=', leading space skipped */
        "vorlex_drivers:\"x,y\"",        /* prefixes match without regard to case */
        "CFG_COUNT_I32=-12",
        "CFG_SMALL_U8=300",               /* kept to its 8 bits */
        "CFG_SCALE_X=1.5",
        "CFG_WHOLE_X=-2",
        "CFG_RATIO_F=3",
        "CFG_TURN_A=0.25",
        "CFG_ON_B=tRUE",
        "CFG_OFF_B=0",
        "CFG_KIND_T=INTEL_PENTIUM_PRO",
        "CFG_TINT_RGB=0x00ff8000",
        "CFG_BARE_B",
        "CFG_TAIL_I32=5 junk",            /* stored; the junk is only reported */
        "CFG_BAD_I32=hello",              /* does not parse: skipped */
        "CFG_NEG_I32=-x",                 /* '-' without a number: skipped */
        "=5",                             /* no name: skipped */
        "CFG_NONE=5",                     /* a name without a type takes no value */
    });
    ASSERT_EQ(_VxSysConfigLoadBlock(block.data()), 0);

    EXPECT_EQ(query_string(VXT_VORLEX_PATH_STR), "a;b ");
    EXPECT_EQ(query_string(VXT_VORLEX_DRIVERS_STR), "x,y");
    struct {
        const char *name;
        vx_uint64 bits; /* the stored value, by its type's width */
        int width;
    } cases[] = {
        {"CFG_COUNT_I32", (vx_uint32)-12, 4},   {"CFG_SMALL_U8", 44, 1},       {"CFG_SCALE_X", 98304, 4},
        {"CFG_WHOLE_X", (vx_uint32)-131072, 4}, {"CFG_RATIO_F", 0x40400000, 4}, {"CFG_TURN_A", 16384, 2},
        {"CFG_ON_B", 1, 4},                     {"CFG_OFF_B", 0, 4},           {"CFG_KIND_T", VXT_INTEL_PENTIUM_PRO, 4},
        {"CFG_TINT_RGB", 0x00ff8000, 4},        {"CFG_BARE_B", 0, 4},          {"CFG_TAIL_I32", 5, 4},
    };
    for (auto &c : cases) {
        vx_token t = VxTokenFind(c.name);
        ASSERT_NE(t, 0u) << c.name;
        vx_uintptr v;
        ASSERT_EQ(VxSystemConfigQuery(t, &v), 0) << c.name;
        vx_uint64 mask = c.width == 8 ? ~0ull : ((1ull << (8 * c.width)) - 1);
        EXPECT_EQ(v & mask, c.bits) << c.name;
    }
    vx_uintptr v;
    for (const char *skipped : {"CFG_BAD_I32", "CFG_NEG_I32", "CFG_NONE"}) {
        vx_token t = VxTokenFind(skipped);
        EXPECT_TRUE(t == 0 || VxSystemConfigQuery(t, &v) == VX_ERR_FAIL) << skipped;
    }
}

TEST_F(SysConfig, StoresEveryTypeInItsFormat)
{
    std::string block = block_of({
        "CFG_ON_B=TRUE", "CFG_BIG_I64=-5000000000", "CFG_HUGE_U64=9000000000000000000", "CFG_KIND_T=INTEL",
        "CFG_TINY_I8=-3", "CFG_BYTE_U8=250", "CFG_SHORT_I16=-300", "CFG_WORD_U16=60000", "CFG_INT_I32=-7",
        "CFG_UINT_U32=4000000000", "CFG_SCALE_X=1.5", "CFG_RATIO_F=-0.5", "CFG_TURN_A=0.25",
        "CFG_TINT_RGB=0xff8000",
    });
    ASSERT_EQ(_VxSysConfigLoadBlock(block.data()), 0);
    VxSystemConfigSetString(VXT_VORLEX_DEVICES_STR, std::string(300, 'd').c_str()); /* too long to quote */

    char out[4096];
    ASSERT_EQ(_VxSysConfigStoreBlock(out, sizeof out), 0);
    std::vector<std::string> expected = {
        "VORLEX_PATH_STR=\"" VX_DEFAULT_SEARCH_PATH "\"",
        "DEFAULT_DEVICE_STR=\"DDRAW\"",
        "CFG_ON_B=TRUE",
        "CFG_BIG_I64=-5000000000",
        "CFG_HUGE_U64=9000000000000000000",
        "CFG_KIND_T=INTEL",
        "CFG_TINY_I8=-3",
        "CFG_BYTE_U8=250",
        "CFG_SHORT_I16=-300",
        "CFG_WORD_U16=60000",
        "CFG_INT_I32=-7",
        "CFG_UINT_U32=4000000000",
        "CFG_SCALE_X=1.500000",
        "CFG_RATIO_F=-0.500000",
        "CFG_TURN_A=0.250000",
        "CFG_TINT_RGB=0x00ff8000",
        "VORLEX_DEVICES_STR",
    };
    EXPECT_EQ(strings_of(out), expected);

    /* What is stored loads back to the same table. */
    VxSystemConfigRemove(VXT_VORLEX_DEVICES_STR);
    ASSERT_EQ(_VxSysConfigStoreBlock(out, sizeof out), 0);
    VxTestBeginLibrary();
    ASSERT_EQ(_VxSysConfigLoadBlock(out), 0);
    char again[4096];
    ASSERT_EQ(_VxSysConfigStoreBlock(again, sizeof again), 0);
    EXPECT_EQ(strings_of(again), strings_of(out));

    /* A block too small for the table fails. */
    EXPECT_EQ(_VxSysConfigStoreBlock(out, 64), VX_ERR_FAIL);
}

TEST_F(SysConfig, RegistryValuesBecomeNameValueStrings)
{
    char block[64];
    size_t used = 0;
    const vx_uint8 le[4] = {0x2a, 0, 0, 0}, be[4] = {0, 0, 1, 0}, bin[3] = {1, 2, 3};
    struct {
        const char *name;
        int kind;
        const void *data;
        size_t size;
    } values[] = {
        {"PATH", WIN_REGISTRY_STRING, "c:\\dat", 7},
        {"COUNT", WIN_REGISTRY_UINT32, le, 4},
        {"SWAPPED", WIN_REGISTRY_UINT32_BIG_ENDIAN, be, 4},
        {"FLAG", WIN_REGISTRY_STRING, "", 0},
        {"BLOB", WIN_REGISTRY_BINARY, bin, 3},
        {"UNENDED", WIN_REGISTRY_STRING, "abcdef", 3}, /* data without its terminator */
    };
    for (auto &v : values)
        ASSERT_EQ(_VxSysConfigAppendRegistryValue(block, sizeof block, &used, v.name, v.kind, v.data, v.size), 0);
    EXPECT_EQ(strings_of(block),
              (std::vector<std::string>{"PATH=c:\\dat", "COUNT=42", "SWAPPED=256", "FLAG", "UNENDED=abc"}));
    EXPECT_EQ(_VxSysConfigAppendRegistryValue(block, sizeof block, &used, "LONGER_THAN_THE_REST", WIN_REGISTRY_STRING,
                                              "0123456789012345678901234567890", 32),
              VX_ERR_OVERFLOW);
    EXPECT_EQ(strings_of(block).size(), 5u);
}

TEST_F(SysConfig, HostSourcesFindNothing)
{
    EXPECT_EQ(VxSystemConfigLoad(VXT_INI_STR, "Vorlex.ini", "Vorlex"), 0); /* an empty section */
    EXPECT_EQ(VxSystemConfigLoad(VXT_REGISTRY_STR, "SOFTWARE\\Velmoran\\Vorlex\\1.3.0", nullptr), VX_ERR_FAIL);
    EXPECT_EQ(VxSystemConfigStore(VXT_INI_STR, "Vorlex.ini", "Vorlex"), VX_ERR_FAIL);
    EXPECT_EQ(VxSystemConfigStore(VXT_REGISTRY_STR, "SOFTWARE\\Velmoran\\Vorlex\\1.3.0", nullptr), VX_ERR_FAIL);
    EXPECT_FALSE(_VxHostProfileSectionExists("Vorlex.ini", "Vorlex"));
    char out[8] = "xxxxxxx";
    EXPECT_EQ(_VxHostProfileString("Vorlex.ini", "Vorlex", "key", out, sizeof out), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(_VxHostRegistryString("SOFTWARE\\Velmoran", "key", out, sizeof out), VX_ERR_FAIL);
    EXPECT_EQ(query_string(VXT_VORLEX_PATH_STR), VX_DEFAULT_SEARCH_PATH);
}

TEST_F(SysConfig, LoadAndStoreRejectOtherSources)
{
    try {
        VxSystemConfigLoad(VXT_VORLEX_PATH_STR, "x", "y");
        FAIL() << "no failure raised";
    } catch (const VxDiagFailure &f) {
        EXPECT_NE(std::string(f.what()).find("Invalid system config load token. Must be REGISTRY or INI"),
                  std::string::npos);
    }
    EXPECT_THROW(VxSystemConfigStore(0, "x", "y"), VxDiagFailure);
}

} // namespace
