#include <string.h>

#include <string>
#include <vector>

#include "source/csource/app/platformlayer.h"
#include "tests/source/csource/game_test_support.h"
#include "vorlex/core/fw/vxres.h"

namespace {

/* A context with both arenas over buffers of the test's choosing. */
class Arenas : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        memset(&p_, 0, sizeof p_);
        /* Start the arena one byte past an 8-byte boundary to see the rounding. */
        game_.assign(256 + 16, 0xAB);
        vx_uint8 *base = game_.data();
        while ((vx_uintptr)base % 8 != 1)
            base++;
        p_.gameBegin = p_.gamePos = base;
        p_.gameEnd = base + 64;
        level_.assign(64, 0xCD);
        p_.levelBegin = p_.levelPos = level_.data();
        p_.levelEnd = level_.data() + level_.size();
    }
    PlatformContext p_;
    std::vector<vx_uint8> game_, level_;
};

TEST_F(Arenas, BlocksAreAlignedZeroedAndBounded)
{
    vx_uint8 *a = (vx_uint8 *)PLATFORM_ArenaAlloc(&p_, 3);
    vx_uint8 *b = (vx_uint8 *)PLATFORM_ArenaAlloc(&p_, 5);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ((vx_uintptr)a % 8, 0u);
    EXPECT_EQ(b - a, 8); /* 3 and 5 bytes: the second starts at the next multiple of 8 */
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(b[i], 0);
    EXPECT_EQ(b[5], 0xAB); /* nothing past the block is touched */

    /* A block that does not fit is refused, and the position stays. */
    void *mark = PLATFORM_ArenaGetMark(&p_);
    EXPECT_EQ(PLATFORM_ArenaAlloc(&p_, 1000), nullptr);
    EXPECT_EQ(PLATFORM_ArenaAlloc(&p_, (size_t)-8), nullptr);
    EXPECT_EQ(PLATFORM_ArenaGetMark(&p_), mark);
    /* The rest fits exactly. */
    size_t left = (size_t)(p_.gameEnd - (vx_uint8 *)(((vx_uintptr)mark + 7) & ~(vx_uintptr)7));
    EXPECT_NE(PLATFORM_ArenaAlloc(&p_, left), nullptr);
    EXPECT_EQ(PLATFORM_ArenaGetMark(&p_), p_.gameEnd);
    EXPECT_EQ(PLATFORM_ArenaAlloc(&p_, 1), nullptr);

    EXPECT_EQ(PLATFORM_ArenaAlloc(nullptr, 4), nullptr);
    EXPECT_NE(PLATFORM_LevelArenaAlloc(&p_, 10), nullptr);
    PLATFORM_LevelArenaReset(&p_);
    EXPECT_EQ(p_.levelPos, p_.levelBegin);
}

TEST_F(Arenas, MarksRollBackOnlyInsideTheArena)
{
    PLATFORM_ArenaAlloc(&p_, 8);
    void *mark = PLATFORM_ArenaGetMark(&p_);
    PLATFORM_ArenaAlloc(&p_, 16);
    PLATFORM_ArenaRelease(&p_, mark);
    EXPECT_EQ(PLATFORM_ArenaGetMark(&p_), mark);

    vx_uint8 *here = (vx_uint8 *)PLATFORM_ArenaGetMark(&p_);
    PLATFORM_ArenaRelease(&p_, p_.gameEnd + 1);
    PLATFORM_ArenaRelease(&p_, p_.gameBegin - 1);
    PLATFORM_ArenaRelease(&p_, nullptr);
    EXPECT_EQ(PLATFORM_ArenaGetMark(&p_), here);
    PLATFORM_ArenaRelease(&p_, p_.gameEnd);
    EXPECT_EQ(PLATFORM_ArenaGetMark(&p_), p_.gameEnd);
    PLATFORM_ArenaReset(&p_);
    EXPECT_EQ(PLATFORM_ArenaGetMark(&p_), p_.gameBegin);
    EXPECT_EQ(PLATFORM_ArenaGetMark(nullptr), nullptr);
}

TEST_F(Arenas, PathsAndJoins)
{
    char gamedir[] = "/games/tarq/";
    p_.paths[PLATFORM_PATH_GAMEDIR] = gamedir;
    EXPECT_STREQ(PLATFORM_GetPath(&p_, PLATFORM_PATH_GAMEDIR), "/games/tarq/");
    EXPECT_EQ(PLATFORM_GetPath(&p_, 19), nullptr);
    EXPECT_EQ(PLATFORM_GetPath(&p_, -1), nullptr);
    EXPECT_EQ(PLATFORM_GetPath(nullptr, 0), nullptr);
    EXPECT_STREQ(PLATFORM_MakePath(&p_, PLATFORM_PATH_GAMEDIR, "gdata/./frontend/../icon.pix"),
                 "/games/tarq/gdata/icon.pix");
    EXPECT_STREQ(PLATFORM_MakePath2(&p_, PLATFORM_PATH_GAMEDIR, "media", "fmv/x.ogv"), "/games/tarq/media/fmv/x.ogv");
    EXPECT_EQ(PLATFORM_MakePath(&p_, 19, "x"), nullptr);

    /* Joined copies hang under the context, so they need a context that is a resource. */
    PlatformContext *owned = (PlatformContext *)VxResAllocate(nullptr, sizeof(PlatformContext), VX_MEMORY_APPLICATION);
    char *joined = PLATFORM_JoinPathAlloc(owned, "/a", "b", "../c", "d", (const char *)nullptr);
    ASSERT_NE(joined, nullptr);
    EXPECT_STREQ(joined, "/a/c/d");
    EXPECT_TRUE(VxResIsChild(owned, joined));
    VxResFree(owned);
    EXPECT_EQ(PLATFORM_GetWad(&p_, 0), nullptr);
    EXPECT_EQ(PLATFORM_GetWad(&p_, 36), nullptr);
}

TEST(SaveFileName, OfflineAndSignedIn)
{
    char name[64];
    PLATFORM_SaveFileName(0, 0x1234, name, sizeof name);
    EXPECT_STREQ(name, "game.sav");
    PLATFORM_SaveFileName(1, 0xAB0000000000BEEFull, name, sizeof name);
    EXPECT_STREQ(name, "g000000000000BEEF_game.sav");
}

} // namespace
