/*
 * Corrupt system configuration text: good blocks of name=value strings (every value type,
 * quoted and bare strings) damaged in many seeded ways and loaded as blocks, as
 * environment variables and as an ".ini" section; the table is stored back into blocks
 * of every size up to a bound. Entries that do not parse are skipped with a report; what
 * must never happen is a crash, a sanitizer report or a write past a block.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/support/corrupt_cases.h"
#include "vorlex/core/fw/vxfw.h"
#include "vorlex/core/fw/vxsysconf.h"
#include "vorlex/core/fw/vxtoken.h"

namespace {

const char *const good_entries[] = {
    "VORLEX_PATH= a;b ", "vorlex_drivers:\"x,y\"", "CFG_COUNT_I32=-12", "CFG_SMALL_U8=300", "CFG_SCALE_X=1.5",
    "CFG_WHOLE_X=-2", "CFG_RATIO_F=3", "CFG_TURN_A=0.25", "CFG_ON_B=tRUE", "CFG_KIND_T=INTEL_PENTIUM_PRO",
    "CFG_TINT_RGB=0x00ff8000", "CFG_BARE_B", "CFG_BIG_I64=-5000000000", "CFG_HUGE_U64=9000000000000000000",
    "CFG_WORD_U16=60000", "VORLEX_DEVICES=softrend,w=1",
};

class SysConfigCorrupt : public VxLibraryFileTest {
protected:
    /* Stores the table into blocks of every size up to a bound, each fenced. */
    void storeAll()
    {
        for (size_t size = 1; size < 600; size += 37) {
            std::vector<char> b(size + 16, '\x5A');
            _VxSysConfigStoreBlock(b.data(), size);
            for (size_t k = size; k < b.size(); k++)
                ASSERT_EQ(b[k], '\x5A') << "written past a block of " << size;
        }
        char out[64];
        VxSystemConfigQueryString(VXT_VORLEX_PATH_STR, out, sizeof out);
        VxSystemConfigQueryString(VXT_VORLEX_DEVICES_STR, out, sizeof out);
    }
};

TEST_F(SysConfigCorrupt, DamagedBlocksEntriesAndSectionsLoadOrAreSkipped)
{
    std::string good; /* entries one a line: a case then becomes a block by its lines */
    for (const char *e : good_entries) {
        good += e;
        good += '\n';
    }
    CorruptPlan plan;
    plan.truncate_up_to = 120;
    plan.flips = 300;
    plan.fields = 60;
    plan.slices = 120;
    plan.lines = 200;
    std::vector<CorruptCase> cases = CorruptCasesOf(good, 51, plan);
    for (size_t i = 0; i < cases.size(); i++) {
        SCOPED_TRACE(cases[i].what);
        std::string text = cases[i].bytes;
        std::string block;
        for (char c : text)
            block += c == '\n' ? '\0' : c;
        block += std::string(2, '\0'); /* the block's end, as every source delivers it */
        if (i % 7 == 0)
            VxTestBeginLibrary(); /* keep the table small */
        _VxSysConfigLoadBlock(block.data());

        /* the first entry as an environment variable */
        std::string first(block.c_str());
        size_t eq = first.find('=');
        if (eq != std::string::npos && eq > 0) {
            std::string name = first.substr(0, eq);
            /* whatever the damaged name, the variable is put back as it was */
            const char *was = getenv(name.c_str());
            std::string old_value = was ? was : "";
            if (name.find_first_of(" \t") == std::string::npos && setenv(name.c_str(), first.c_str() + eq + 1, 1) == 0) {
                _VxSysConfigLoadEnvironment(name.c_str());
                if (was)
                    setenv(name.c_str(), old_value.c_str(), 1);
                else
                    unsetenv(name.c_str());
            }
        }

        if (i % 5 == 0) {
            writeFile("Vorlex.ini", "[Vorlex]\n" + text);
            VxSystemConfigLoad(VXT_INI_STR, path("Vorlex.ini").c_str(), "Vorlex");
        }
        storeAll();
        if (HasFatalFailure())
            return;
    }
}

TEST_F(SysConfigCorrupt, OverlongNamesAndValues)
{
    const std::string cases[] = {
        "CFG_" + std::string(300, 'N') + "_I32=1",
        "VORLEX_PATH=" + std::string(5000, 'p'),
        "VORLEX_PATH=\"" + std::string(400, 'q') + "\"",
        "VORLEX_PATH=\"" + std::string(400, 'q'),
        "CFG_LONG_I32=" + std::string(400, '9'),
        "CFG_LONG_X=" + std::string(60, '9') + ".5",
        "CFG_LONG_A=-" + std::string(60, '9') + ".5",
        "CFG_LONG_X=1e38",
        "CFG_LONG_A=3e9",
        "CFG_LONG_F=1e999",
        "CFG_LONG_T=" + std::string(300, 'T'),
        std::string(300, '='),
        "=",
        ":",
    };
    for (const std::string &c : cases) {
        SCOPED_TRACE(c.substr(0, 30));
        std::string block = c + std::string(2, '\0');
        _VxSysConfigLoadBlock(block.data());
        storeAll();
        if (HasFatalFailure())
            return;
    }
}

} // namespace

namespace {

/* Reals beyond the fixed range once converted out of range (undefined; found by the
 * damaged-text loop as "CFG_LONG_X=999...9.5"): fixed values now saturate, angles wrap by
 * whole turns, and infinities give 0. */
TEST_F(SysConfigCorrupt, OutOfRangeRealsForFixedAndAngleSettings)
{
    struct {
        const char *entry;
        const char *name;
        vx_uint32 bits;
    } cases[] = {
        {"CFG_OK_X=1.5", "CFG_OK_X", 98304},
        {"CFG_BIG_X=99999999999999999999.5", "CFG_BIG_X", 0x7FFFFFFFu},
        {"CFG_LOW_X=-99999999999.5", "CFG_LOW_X", 0x80000000u},
        {"CFG_INF_X=999999999999999999999999999999999999999999999999999.5", "CFG_INF_X", 0x7FFFFFFFu},
        {"CFG_OK_A=0.25", "CFG_OK_A", 16384},
        {"CFG_TURNS_A=3.25", "CFG_TURNS_A", 16384},
        {"CFG_NEG_A=-0.25", "CFG_NEG_A", 49152},
        {"CFG_BIG_A=3000000000.0", "CFG_BIG_A", 0},
        {"CFG_INF_A=999999999999999999999999999999999999999999999999999.5", "CFG_INF_A", 0},
    };
    for (auto &c : cases) {
        std::string block = std::string(c.entry) + std::string(2, '\0');
        _VxSysConfigLoadBlock(block.data());
        vx_token t = VxTokenFind(c.name);
        ASSERT_NE(t, 0u) << c.entry;
        vx_uintptr v = 0;
        ASSERT_EQ(VxSystemConfigQuery(t, &v), 0) << c.entry;
        vx_uint32 mask = VxTokenType(t) == VX_TOKEN_ANGLE ? 0xFFFFu : 0xFFFFFFFFu;
        EXPECT_EQ((vx_uint32)v & mask, c.bits) << c.entry;
    }
}

} // namespace
