#include <SDL.h>
#include <string.h>

#include <set>
#include <string>
#include <vector>

#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"
#include "vorlex/core/fw/vxfw.h"
#include "vorlex/core/fw/vximage.h"
#include "vorlex/core/fw/vxlexer.h"
#include "vorlex/core/fw/vxobject.h"
#include "vorlex/core/fw/vxsysconf.h"
#include "vorlex/core/fw/vxtoken.h"

namespace {

/* Captures SDL's log for the life of the fixture. */
class Images : public VxLibraryTest {
protected:
    void SetUp() override
    {
        CaptureSdlLog();
        CapturedLog().clear();
        VxLibraryTest::SetUp();
    }
    void TearDown() override
    {
        VxLibraryTest::TearDown();
        ReleaseLogs();
    }
};

TEST_F(Images, CoreImageIsCompleteAndSortedForItsBinarySearch)
{
    const vx_image &core = _VxCoreImage;
    EXPECT_STREQ(core.identifier, "VXCORE1");
    ASSERT_EQ(core.function_count, 198);
    std::set<std::string> names;
    std::set<void *> functions;
    for (int i = 0; i < core.function_count; i++) {
        const vx_image_name &e = core.names[i];
        ASSERT_NE(e.function, nullptr) << e.name;
        EXPECT_EQ(e.name[0], '_') << e.name;
        if (i > 0) {
            EXPECT_LT(strcmp(core.names[i - 1].name, e.name), 0) << core.names[i - 1].name << " before " << e.name;
        }
        names.insert(e.name);
        functions.insert(e.function);
        /* Every name is found by the search (a hint that misses), and by its ordinal. */
        EXPECT_EQ(VxImageLookupName(&_VxCoreImage, e.name, (vx_uint32)(i + 1) % 198), e.function) << e.name;
        EXPECT_EQ(VxImageLookupOrdinal(&_VxCoreImage, (vx_uint32)i), e.function);
    }
    EXPECT_EQ(names.size(), 198u);
    EXPECT_EQ(functions.size(), 198u); /* no two names share a function */
    EXPECT_EQ(VxImageLookupOrdinal(&_VxCoreImage, 198), nullptr);

    struct {
        const char *name;
        void *function;
    } known[] = {
        {"_VxAbort", (void *)&VxAbort},
        {"_VxResAllocate", (void *)&VxResAllocate},
        {"_VxLexerAllocate", (void *)&VxLexerAllocate},
        {"_VxTVTemplateAllocate", (void *)&VxTVTemplateAllocate},
        {"__VxAssert", (void *)&_VxAssert},
        {"__EPI", (void *)&_EPI},
        {"__PRO", (void *)&_PRO},
        {"__M_vx_object_query", (void *)&__M_vx_object_query},
        {"__M_vx_object_container_findMany", (void *)&__M_vx_object_container_findMany},
        {"_VxVSprintfN", (void *)&VxVSprintfN},
    };
    for (auto &k : known)
        EXPECT_EQ(VxImageLookupName(&_VxCoreImage, k.name, 0), k.function) << k.name;
    /* The names that printed lists tend to put out of order sort before "__V". */
    EXPECT_STREQ(core.names[174].name, "__EPI");
    EXPECT_STREQ(core.names[197].name, "__VxUAssert");
}

TEST_F(Images, NameLookupFallsBackOnTheLeadingUnderscore)
{
    struct {
        vx_image *image;
        const char *name;
        vx_uint32 hint;
        void *expected;
    } cases[] = {
        {&_VxCoreImage, "VxResAllocate", 0, (void *)&VxResAllocate},    /* '_' put in front */
        {&_VxCoreImage, "_VxResAllocate", 0, (void *)&VxResAllocate},   /* as it stands */
        {&_VxCoreImage, "__VxResAllocate", 0, (void *)&VxResAllocate},  /* '_' removed */
        {&_VxCoreImage, "_VxAssert", 0, (void *)&_VxAssert},            /* '_' removed, then put back twice */
        {&_VxCoreImage, "VxAssert", 0, nullptr},
        {&_VxCoreImage, "_VxAbort", 0, (void *)&VxAbort},               /* the hint is right */
        {&_VxCoreImage, "_VxAbort", 100000, (void *)&VxAbort},          /* a hint past the table */
        {&_VxCoreImage, "VxNothing", 0, nullptr},
        {&_VxHostImage, "HostInfo", 0, (void *)&_HostInfo},
        {&_VxHostImage, "_HostInfo", 0, (void *)&_HostInfo},
        {&_VxHostImage, "VxAbort", 0, nullptr},
    };
    for (auto &c : cases)
        EXPECT_EQ(VxImageLookupName(c.image, c.name, c.hint), c.expected) << c.name;
    std::string longest(600, 'x'); /* too long to prefix in the scratch string */
    EXPECT_EQ(VxImageLookupName(&_VxCoreImage, longest.c_str(), 0), nullptr);
}

TEST_F(Images, ReferenceFindsListedImagesAndLoadsNothing)
{
    bool core_listed = false, host_listed = false;
    for (vx_node *n = fw.images.head; n->next; n = n->next) {
        core_listed |= n == &_VxCoreImage.node;
        host_listed |= n == &_VxHostImage.node;
    }
    EXPECT_TRUE(core_listed);
    EXPECT_TRUE(host_listed);

    vx_int32 before = _VxCoreImage.ref_count;
    for (const char *name : {"VXCORE1", "VXCORE1.VDD", "vxcore1.dll", "VxCore1.Ved"}) {
        EXPECT_EQ(VxImageReference(name), &_VxCoreImage) << name;
    }
    EXPECT_EQ(_VxCoreImage.ref_count, before + 4);
    for (int i = 0; i < 6; i++)
        VxImageDereference(&_VxCoreImage);
    EXPECT_EQ(_VxCoreImage.ref_count, 0);
    EXPECT_NE(_VxCoreImage.node.next, nullptr); /* a built-in image stays listed */
    EXPECT_EQ(VxImageReference("VXHOST1.DLL"), &_VxHostImage);
    VxImageDereference(&_VxHostImage);

    CapturedLog().clear();
    EXPECT_EQ(VxImageReference("softrend"), nullptr);
    EXPECT_EQ(VxImageReference("softrend.dll"), nullptr);
    EXPECT_EQ(VxImageReference("plugin.v2.dll"), nullptr);
    EXPECT_EQ(VxImageLoad("direct.so"), nullptr);
    std::vector<std::string> tried;
    for (const CapturedLine &captured : CapturedLog()) {
        const std::string &line = captured.text;
        size_t q = line.find('"');
        ASSERT_NE(q, std::string::npos) << line;
        tried.push_back(line.substr(q + 1, line.find('"', q + 1) - q - 1));
        EXPECT_NE(line.find("refused"), std::string::npos) << line;
    }
    EXPECT_EQ(tried, (std::vector<std::string>{"softrend.VDD", "softrend.DLL", "softrend.VDD", "softrend.DLL",
                                               "plugin.v2.dll", "direct.so"}));
}

TEST_F(Images, HostInformation)
{
    vx_host_info info;
    memset(&info, 0xcc, sizeof info);
    EXPECT_EQ(_HostInfo(&info, 40), VX_ERR_OVERFLOW);
    EXPECT_EQ(info.size, 56u);
    EXPECT_STREQ(info.identifier, "Microsoft WIN32");
    EXPECT_EQ(info.capabilities, 0xccccccccu); /* only 40 bytes copied */

    ASSERT_EQ(_HostInfo(&info, sizeof info), 0);
    EXPECT_EQ(info.capabilities, 0x1c00u);
    EXPECT_EQ(info.processor_family, (vx_token)VXT_INTEL);
    EXPECT_EQ(info.processor_type, (vx_token)VXT_INTEL_PENTIUM_PRO);

    struct {
        const char *block;
        vx_uint32 capabilities;
    } cases[] = {
        {"VORLEX_USE_MMX_B=FALSE\0", 0x1800},
        {"VORLEX_USE_MMX_B=TRUE\0VORLEX_USE_CMOV_B=F\0", 0x0c00},
        {"VORLEX_USE_MMX_B=0\0VORLEX_USE_CMOV_B=0\0", 0x0800},
    };
    for (auto &c : cases) {
        VxTestBeginLibrary();
        ASSERT_EQ(_VxSysConfigLoadBlock(c.block), 0);
        ASSERT_EQ(_HostInfo(&info, sizeof info), 0);
        EXPECT_EQ(info.capabilities, c.capabilities) << c.block;
    }
}

} // namespace
