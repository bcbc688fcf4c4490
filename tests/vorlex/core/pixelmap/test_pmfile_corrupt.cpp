/*
 * Corrupt ".pix" files in both encodings: good files from the pixelmap savers (an indexed
 * map with its palette, a mip chain, several maps in one file) damaged in many seeded
 * ways and loaded back one and many at a time. A failure diagnostic is a handled
 * outcome; a crash, a sanitizer report or a hang is not.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"
#include "tests/support/corrupt_cases.h"
#include "vorlex/core/fw/vxdatafile.h"
#include "vorlex/core/fw/vxres.h"
#include "vorlex/core/pixelmap/vxpixelmap.h"
#include "vorlex/core/pixelmap/vxpmfile.h"

namespace {

class PixelmapFileCorrupt : public VxLibraryFileTest {
protected:
    /* Saves a small family of pixelmaps: an indexed one with a palette, a mipped one, a
     * true-colour one; the file's bytes. */
    std::string goodFile(int mode)
    {
        VxWriteModeSet(mode);
        vx_pixelmap *indexed = VxMemPixelmapAllocate(VX_PMT_INDEX_8, 7, 3, nullptr, 0);
        indexed->identifier = VxResStrDup(indexed, "checker");
        indexed->origin_x = 3;
        for (int y = 0; y < 3; y++)
            for (int x = 0; x < 7; x++)
                VxPixelmapPixelSet(indexed, x, y, (vx_uint32)(x * 37 + y * 11));
        vx_pixelmap *pal = VxMemPixelmapAllocate(VX_PMT_RGBX_888, 1, 16, nullptr, 0);
        pal->identifier = VxResStrDup(pal, "palette");
        for (int i = 0; i < 16; i++)
            VxPixelmapPixelSet(pal, 0, i, (vx_uint32)(i << 16 | (255 - i) << 8));
        indexed->map = pal;
        VxResAdd(indexed, pal);

        size_t bytes = (size_t)VxPixelmapFileDataSize(VX_PMT_RGB_565, 4, 4, 1);
        vx_pixelmap *mipped = VxMemPixelmapAllocate(VX_PMT_RGB_565, 4, 4, nullptr, VX_PMAF_NO_PIXELS);
        mipped->pixels = VxResAllocate(mipped, bytes, VX_MEMORY_PIXELS);
        mipped->mip_offset = 1;
        mipped->identifier = VxResStrDup(mipped, "mipped");
        for (size_t i = 0; i < bytes; i++)
            ((vx_uint8 *)mipped->pixels)[i] = (vx_uint8)(i * 13);

        vx_pixelmap *rgb = VxMemPixelmapAllocate(VX_PMT_RGBA_8888, 3, 2, nullptr, 0);
        rgb->identifier = VxResStrDup(rgb, "rgba");
        for (int y = 0; y < 2; y++)
            for (int x = 0; x < 3; x++)
                VxPixelmapPixelSet(rgb, x, y, (vx_uint32)(0x01020304 * (x + 3 * y + 1)));

        vx_pixelmap *all[3] = {indexed, mipped, rgb};
        EXPECT_EQ(VxPixelmapSaveMany("good.pix", all, 3), 3u);
        for (vx_pixelmap *pm : all)
            VxPixelmapFree(pm);
        return readFile("good.pix");
    }

    /* Every pixel of a small pixelmap, in coordinates from its origin. */
    static void queryPixels(vx_pixelmap *pm)
    {
        if ((vx_int64)pm->width * pm->height > 4096)
            return;
        for (int y = 0; y < pm->height; y++)
            for (int x = 0; x < pm->width; x++)
                VxPixelmapPixelQuery(pm, x - pm->origin_x, y - pm->origin_y);
    }

    void loadBoth(const std::string &bytes)
    {
        writeFile("bad.pix", bytes);
        try {
            vx_pixelmap *pm[4] = {};
            vx_uint32 n = VxPixelmapLoadMany("bad.pix", pm, 4);
            /* what was loaded is whole: every pixel reads, and it saves again */
            for (vx_uint32 i = 0; i < n && i < 4; i++)
                for (vx_pixelmap *p = pm[i]; p; p = p->map)
                    queryPixels(p);
            if (n)
                VxPixelmapSaveMany("again.pix", pm, (vx_uint16)(n < 4 ? n : 4));
            for (vx_uint32 i = 0; i < n && i < 4; i++)
                VxPixelmapFree(pm[i]);
            vx_pixelmap *one = VxPixelmapLoad("bad.pix");
            if (one)
                VxPixelmapFree(one);
        } catch (const VxDiagFailure &) {
            VxTestBeginLibrary();
        }
    }

    void runAll(const std::string &good, uint32_t seed, const CorruptPlan &plan)
    {
        ASSERT_FALSE(good.empty());
        for (const CorruptCase &c : CorruptCasesOf(good, seed, plan)) {
            SCOPED_TRACE(c.what);
            loadBoth(c.bytes);
        }
    }
};

TEST_F(PixelmapFileCorrupt, BinaryFilesLoadOrFailCleanly)
{
    std::string good = goodFile(VX_FS_MODE_BINARY);
    CorruptPlan plan;
    plan.truncate_up_to = good.size();
    plan.flips = 500;
    plan.fields = 500;
    plan.slices = 200;
    plan.chunks = 300;
    runAll(good, 11, plan);
}

TEST_F(PixelmapFileCorrupt, TextFilesLoadOrFailCleanly)
{
    std::string good = goodFile(VX_FS_MODE_TEXT);
    CorruptPlan plan;
    plan.truncate_up_to = 300;
    plan.flips = 400;
    plan.fields = 100;
    plan.slices = 200;
    plan.lines = 500;
    runAll(good, 12, plan);
}

} // namespace
