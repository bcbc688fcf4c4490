#include <string.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_support.h"
#include "vorlex/core/fw/vxfw.h"

namespace {

class Framework : public VxLibraryTest {};

TEST_F(Framework, BeginAndEndCodes)
{
    EXPECT_EQ(VxFwBegin(), VX_ERR_ALREADY_BEGUN);
    EXPECT_EQ(VxCoreBegin(), VX_ERR_ALREADY_BEGUN);
    EXPECT_EQ(VxCoreEnd(), 0);
    EXPECT_EQ(VxCoreEnd(), VX_ERR_NOT_BEGUN);
    EXPECT_EQ(VxFwEnd(), VX_ERR_NOT_BEGUN);
    EXPECT_EQ(fw.diag, nullptr); /* the end clears the installed records */

    /* A begin after an end installs the defaults again. */
    EXPECT_EQ(VxFwBegin(), 0);
    EXPECT_EQ(fw.diag, &_VxStdioDiagHandler);
    EXPECT_STREQ(fw.mem->identifier, "malloc");
    EXPECT_STREQ(fw.log->identifier, "Stdio LogHandler");
    EXPECT_EQ(fw.log_level, 3);
    EXPECT_EQ(VxFwEnd(), 0);
    VxTestInstallDiagHandler();
    EXPECT_EQ(VxCoreBegin(), 0);
}

TEST_F(Framework, RegistersTheTwentyFiveClasses)
{
    /* The framework's 25, and the two that the core begin adds with pixelmap support. */
    EXPECT_EQ(VxResClassCount(nullptr), 25u + 2u);
    struct {
        vx_uint8 id;
        const char *name;
    } expected[] = {{1, "SCRATCH,"}, {17, "STRING"}, {18, "REGISTRY"}, {21, "FILE"}, {22, "ANCHOR"},
                    {34, "OBJECT"},  {45, "TOKEN_TEMPLATE"}, {128, "APPLICATION"}};
    for (auto &e : expected)
        EXPECT_STREQ(VxResClassIdentifier(e.id), e.name);
    EXPECT_STREQ(VxResClassIdentifier(2), "PIXELMAP");
    EXPECT_STREQ(VxResClassIdentifier(3), "PIXELS");
    EXPECT_STREQ(VxResClassIdentifier(4), "<NULL>");
    EXPECT_EQ(VxResClassFind("token_*")->res_class, 45); /* newest first */
}

TEST_F(Framework, ResourceHeaderSizesAndAlignment)
{
    static vx_resource_class a32 = {nullptr, "ALIGN32", 200, nullptr, 32};
    VxResClassAdd(&a32);
    struct Case {
        size_t size;
        vx_uint8 cls;
        uintptr_t align;
        vx_uint64 reported;
    } cases[] = {
        {0, VX_MEMORY_APPLICATION, 8, 0}, {1, VX_MEMORY_APPLICATION, 8, 4}, {4, VX_MEMORY_APPLICATION, 8, 4},
        {5, VX_MEMORY_APPLICATION, 8, 8}, {100, VX_MEMORY_SCRATCH, 16, 100}, {3, VX_MEMORY_STRING, 1, 4},
        {7, VX_MEMORY_POOL, 16, 8},       {33, 200, 32, 36},
    };
    for (auto &c : cases) {
        void *r = VxResAllocate(fw.res, c.size, c.cls);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ((uintptr_t)r % c.align, 0u) << c.size;
        EXPECT_EQ(VxResSize(r), c.reported) << c.size;
        EXPECT_EQ(VxResClass(r), c.cls);
        EXPECT_EQ(VxResCheck(r), 1);
        for (size_t i = 0; i < c.size; i++)
            ASSERT_EQ(((uint8_t *)r)[i], 0);
        memset(r, 0xAB, c.size); /* a full user block must not disturb the header scan */
        EXPECT_TRUE(VxResIsChild(fw.res, r));
        VxResFree(r);
    }
    VxResClassRemove(&a32);
}

std::vector<std::string> events;

void logging_free(void *res, vx_uint8, vx_uint64)
{
    events.push_back((const char *)res);
}

/* Frees its own resource again from inside the callback: must be harmless. */
void refree(void *res, vx_uint8, vx_uint64)
{
    events.push_back((const char *)res);
    VxResFree(res);
}

TEST_F(Framework, FreeOrderAndCallbacksOnce)
{
    static vx_resource_class logged = {nullptr, "LOGGED", 201, logging_free, 0};
    static vx_resource_class again = {nullptr, "AGAIN", 202, refree, 0};
    VxResClassAdd(&logged);
    VxResClassAdd(&again);
    events.clear();

    auto make = [](void *parent, const char *name, vx_uint8 cls) {
        char *r = (char *)VxResAllocate(parent, 8, cls);
        strcpy(r, name);
        return r;
    };
    char *root = make(nullptr, "root", 201);
    char *a = make(root, "a", 201);
    make(a, "a1", 201);
    make(a, "a2", 202);
    make(root, "b", 201);
    EXPECT_EQ(VxResSizeTotal(root), 40u);

    VxResFree(root);
    /* The resource's own callback first, then children newest first, depth first. */
    EXPECT_EQ(events, (std::vector<std::string>{"root", "b", "a", "a2", "a1"}));

    events.clear();
    root = make(nullptr, "root", 201);
    make(root, "child", 201);
    VxResFreeNoCallback(root);
    EXPECT_EQ(events, (std::vector<std::string>{"child"}));
    VxResClassRemove(&logged);
    VxResClassRemove(&again);
}

TEST_F(Framework, MovingAndEnumeratingChildren)
{
    void *p = VxResAllocate(nullptr, 4, VX_MEMORY_APPLICATION);
    void *q = VxResAllocate(nullptr, 4, VX_MEMORY_APPLICATION);
    void *c1 = VxResAllocate(p, 4, VX_MEMORY_APPLICATION);
    void *c2 = VxResAllocate(p, 4, VX_MEMORY_APPLICATION);
    std::vector<void *> seen;
    VxResChildEnum(p, [](void *r, void *arg) -> vx_uint32 {
        ((std::vector<void *> *)arg)->push_back(r);
        return 0;
    }, &seen);
    EXPECT_EQ(seen, (std::vector<void *>{c2, c1}));

    VxResAdd(q, c1);
    EXPECT_FALSE(VxResIsChild(p, c1));
    EXPECT_TRUE(VxResIsChild(q, c1));
    VxResRemove(c2);
    EXPECT_FALSE(VxResIsChild(p, c2));
    VxResFree(p);
    VxResFree(q);
    VxResFree(c2);
}

TEST_F(Framework, StringsAndFormatting)
{
    char *s = VxResStrDup(fw.res, "hello");
    EXPECT_STREQ(s, "hello");
    EXPECT_EQ(VxResClass(s), VX_MEMORY_STRING);
    char *f = VxResSprintf(fw.res, "%s-%d", "x", 42);
    EXPECT_STREQ(f, "x-42");
    EXPECT_EQ(VxResSize(f), 8u);
    char *m = VxMemStrDup("abc");
    EXPECT_STREQ(m, "abc");
    VxMemFree(m);
}

TEST_F(Framework, ScratchpadLendsOneBlockAtATime)
{
    void *a = VxScratchAllocate(100);
    EXPECT_EQ(VxScratchInquire(), 100u);
    EXPECT_EQ((uintptr_t)a % 16, 0u);
    try {
        VxScratchAllocate(10);
        FAIL();
    } catch (const VxDiagFailure &e) {
        EXPECT_STREQ(e.what(), "Failure: Scratchpad not available");
    }
    EXPECT_THROW(VxScratchFlush(), VxDiagFailure);
    VxScratchFree(a);
    EXPECT_EQ(VxScratchAllocate(50), a); /* a smaller request reuses the block */
    VxScratchFree(a);
    void *b = VxScratchAllocate(200);
    EXPECT_EQ(VxScratchInquire(), 200u);
    VxScratchFree(b);
    VxScratchFlush();
    EXPECT_EQ(VxScratchInquire(), 0u);
}

TEST_F(Framework, BadPointerFailsTheHeaderCheck)
{
    alignas(16) uint8_t fake[128] = {};
    fake[51] = 0xDE; /* looks like the end of a magic number, but nothing else fits */
    try {
        VxResSize(fake + 64);
        FAIL();
    } catch (const VxDiagFailure &e) {
        EXPECT_NE(std::string(e.what()).find("res->magic_ptr == res"), std::string::npos) << e.what();
    }
}

/* Each resource argument is checked in turn: null first (its header cannot be read),
 * then its header's address and magic number; the first failed check names itself. */
TEST_F(Framework, ResourceArgumentsAreCheckedInOrder)
{
    void *good = VxResAllocate(NULL, 8, VX_MEMORY_APPLICATION);
    alignas(16) uint8_t wrongPtr[128] = {};
    wrongPtr[51] = 0xDE;
    alignas(16) uint8_t wrongNum[128] = {};
    vx_res_header *h = (vx_res_header *)wrongNum;
    h->magic_ptr = h;
    h->magic_num = 0xDE000000u;
    void *badPtr = wrongPtr + 64, *badNum = wrongNum + 64;
    struct {
        const char *what;
        std::function<void()> call;
        const char *failure;
    } table[] = {
        {"free null", [] { VxResFree(NULL); }, "vres != NULL"},
        {"free bad address", [&] { VxResFree(badPtr); }, "res->magic_ptr == res"},
        {"size bad magic", [&] { VxResSize(badNum); }, "res->magic_num == VX_RES_MAGIC"},
        {"add to null", [&] { VxResAdd(NULL, good); }, "vparent != NULL"},
        {"add null", [&] { VxResAdd(good, NULL); }, "vres != NULL"},
        {"add under bad parent", [&] { VxResAdd(badNum, good); }, "res->magic_num == VX_RES_MAGIC"},
        {"child of null", [&] { VxResIsChild(NULL, good); }, "vparent != NULL"},
        {"null child", [&] { VxResIsChild(good, NULL); }, "vchild != NULL"},
        {"bad child", [&] { VxResIsChild(good, badPtr); }, "res->magic_ptr == res"},
    };
    for (auto &row : table) {
        try {
            row.call();
            ADD_FAILURE() << row.what << ": no failure";
        } catch (const VxDiagFailure &e) {
            EXPECT_NE(std::string(e.what()).find(std::string("\"") + row.failure + "\""), std::string::npos)
                << row.what << ": " << e.what();
        }
    }
    VxResFree(good);
}

TEST(ScratchString, EachThreadHasItsOwn)
{
    char *mine = VxScratchString();
    char *theirs = nullptr;
    std::thread t([&] { theirs = VxScratchString(); });
    t.join();
    EXPECT_NE(mine, theirs);
    EXPECT_EQ(VxScratchStringSize(), 512);
}

} // namespace
