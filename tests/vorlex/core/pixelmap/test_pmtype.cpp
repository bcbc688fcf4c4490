#include <gmock/gmock.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "tests/support/test_support.h"
#include "vorlex/core/fw/vxfw.h"
#include "vorlex/core/fw/vximage.h"
#include "vorlex/core/fw/vxres.h"
#include "vorlex/core/fw/vxtoken.h"
#include "vorlex/core/fw/vxtv.h"
#include "vorlex/core/pixelmap/vxpixelmap.h"
#include "vorlex/core/pixelmap/vxpmdev.h"

using ::testing::HasSubstr;

namespace {

class PixelmapTypes : public VxLibraryTest {};

TEST_F(PixelmapTypes, TypeTable)
{
    struct {
        vx_uint8 type;
        vx_uint8 bits, file_size, align, channels;
    } table[] = {
        {VX_PMT_INDEX_1, 1, 1, 32, 1},   {VX_PMT_INDEX_2, 2, 1, 16, 1},    {VX_PMT_INDEX_4, 4, 1, 8, 1},
        {VX_PMT_INDEX_8, 8, 1, 4, 1},    {VX_PMT_RGB_555, 16, 2, 2, 2},    {VX_PMT_RGB_565, 16, 2, 2, 2},
        {VX_PMT_RGB_888, 24, 3, 4, 2},   {VX_PMT_RGBX_888, 32, 4, 1, 2},   {VX_PMT_RGBA_8888, 32, 4, 1, 10},
        {VX_PMT_YUYV_8888, 16, 1, 2, 16}, {VX_PMT_YUV_888, 32, 1, 1, 16},  {VX_PMT_DEPTH_16, 16, 2, 4, 4},
        {VX_PMT_DEPTH_32, 32, 4, 4, 4},  {VX_PMT_ALPHA_8, 8, 1, 4, 8},     {VX_PMT_INDEXA_88, 16, 2, 2, 9},
        {15, 16, 2, 2, 9},               {20, 16, 2, 2, 9},                {21, 8, 1, 4, 2},
        {_VX_PMT_DEPTH_8, 8, 1, 4, 4},   {23, 32, 4, 1, 10},               {24, 4, 1, 8, 8},
        {25, 8, 1, 4, 9},                {26, 16, 2, 2, 4},                {27, 32, 4, 1, 4},
        {28, 16, 2, 2, 4},               {29, 16, 2, 2, 4},                {30, 16, 2, 2, 9},
        {32, 16, 2, 2, 9},               {33, 32, 4, 1, 10},               {35, 32, 4, 1, 10},
        {VX_PMT_YUV_I420, 0, 0, 1, 16},  {VX_PMT_NV12, 0, 0, 1, 16},       {VX_PMT_NV21, 0, 0, 1, 16},
    };
    for (auto &row : table) {
        const vx_pm_type_info &info = _VxPmTypeInfo[row.type];
        EXPECT_EQ(info.bits, row.bits) << (int)row.type;
        EXPECT_EQ(info.file_size, row.file_size) << (int)row.type;
        EXPECT_EQ(info.align, row.align) << (int)row.type;
        EXPECT_EQ(info.channels, row.channels) << (int)row.type;
    }
    vx_pixelmap *pm = VxMemPixelmapAllocate(VX_PMT_INDEXA_88, 2, 2, nullptr, 0);
    EXPECT_EQ(VxPixelmapPixelBits(pm), 16);
    EXPECT_EQ(VxPixelmapFileSize(pm), 2);
    EXPECT_EQ(VxPixelmapChannels(pm), 9);
}

TEST_F(PixelmapTypes, RowBytesAndFlagsPerType)
{
    struct {
        vx_uint8 type;
        vx_uint16 width, height;
        int alloc_flags;
        vx_int16 row_bytes;
        vx_uint16 flags;
        vx_int64 pixels_offset; /* of pixels from the start of the pixel block */
    } table[] = {
        {VX_PMT_RGBA_8888, 640, 480, 0, 2560, 0x6, 0},
        {VX_PMT_RGB_565, 1, 1, 0, 2, 0x6, 0},
        {VX_PMT_RGB_888, 3, 2, 0, 12, 0x6, 0},
        {VX_PMT_RGB_888, 5, 2, 0, 24, 0x6, 0},
        {VX_PMT_RGB_888, 1, 1, 0, 3, 0x6, 0},
        {VX_PMT_INDEX_1, 1, 4, 0, 0, 0x6, 0},
        {VX_PMT_INDEX_1, 33, 1, 0, 8, 0x6, 0},
        {VX_PMT_INDEX_2, 3, 1, 0, 4, 0x6, 0},
        {VX_PMT_INDEX_4, 3, 1, 0, 4, 0x6, 0},
        {VX_PMT_INDEX_4, 1, 1, 0, 0, 0x6, 0},
        {VX_PMT_INDEX_8, 3, 1, 0, 4, 0x6, 0},
        {VX_PMT_RGB_555, 3, 1, 0, 8, 0x6, 0},
        {VX_PMT_YUYV_8888, 3, 1, 0, 8, 0x6, 0},
        {VX_PMT_DEPTH_16, 3, 1, 0, 8, 0x6, 0},
        {VX_PMT_DEPTH_32, 3, 1, 0, 16, 0x6, 0},
        {VX_PMT_ALPHA_8, 5, 1, 0, 8, 0x6, 0},
        {24, 3, 1, 0, 4, 0x6, 0},
        /* Bottom-up: pixels point at the last row in memory, rows run backwards. */
        {VX_PMT_INDEX_8, 8, 4, VX_PMAF_BOTTOM_UP, -8, 0x6, 24},
        {VX_PMT_RGBA_8888, 2, 3, VX_PMAF_BOTTOM_UP, -8, 0x6, 16},
        /* Planar video frames have no pixel memory and cannot be reached. */
        {VX_PMT_NV12, 320, 240, 0, 0, 0x3, -1},
        {VX_PMT_YUV_I420, 320, 240, 0, 0, 0x3, -1},
        {VX_PMT_NV21, 2, 2, VX_PMAF_BOTTOM_UP, 0, 0x3, -1},
    };
    for (auto &row : table) {
        SCOPED_TRACE(testing::Message() << "type " << (int)row.type << " width " << row.width);
        vx_pixelmap *pm = VxMemPixelmapAllocate(row.type, row.width, row.height, nullptr, row.alloc_flags);
        ASSERT_NE(pm, nullptr);
        EXPECT_EQ(pm->row_bytes, row.row_bytes);
        EXPECT_EQ(pm->flags, row.flags);
        EXPECT_EQ(pm->dispatch, &_VxDevicePixelmapMem);
        EXPECT_EQ(pm->identifier, nullptr);
        EXPECT_EQ(pm->map, nullptr);
        EXPECT_EQ(pm->base_x + pm->base_y + pm->origin_x + pm->origin_y + pm->copy_flags, 0);
        EXPECT_EQ(VxResClass(pm), VX_MEMORY_PIXELMAP);
        if (row.pixels_offset < 0) {
            EXPECT_EQ(pm->pixels, nullptr);
            continue;
        }
        /* The pixel block is the pixelmap's only child: class PIXELS, 32-byte aligned. */
        struct Find {
            void *block = nullptr;
            static vx_uint32 cb(void *res, void *arg)
            {
                ((Find *)arg)->block = res;
                return 0;
            }
        } find;
        VxResChildEnum(pm, Find::cb, &find);
        ASSERT_NE(find.block, nullptr);
        EXPECT_EQ(VxResClass(find.block), VX_MEMORY_PIXELS);
        EXPECT_EQ((uintptr_t)find.block % 32, 0u);
        EXPECT_EQ(VxResSize(find.block), (vx_uint64)((std::abs(row.row_bytes) * row.height + 3) / 4 * 4));
        EXPECT_EQ((vx_uint8 *)pm->pixels - (vx_uint8 *)find.block, row.pixels_offset);
    }
}

TEST_F(PixelmapTypes, CallerPixelsAndNoPixels)
{
    vx_uint8 mine[64];
    vx_pixelmap *pm = VxPixelmapAllocate(VX_PMT_INDEX_8, 8, 8, mine, 0);
    EXPECT_EQ(pm->pixels, mine);
    VxPixelmapFill(pm, 0x5A);
    EXPECT_EQ(mine[63], 0x5A);
    VxPixelmapFree(pm); /* the caller's memory stays */
    EXPECT_EQ(mine[0], 0x5A);

    pm = VxPixelmapAllocate(VX_PMT_RGBA_8888, 2, 2, nullptr, VX_PMAF_NO_PIXELS);
    EXPECT_EQ(pm->pixels, nullptr);
    EXPECT_EQ(pm->row_bytes, 8);
    /* Drawing on a pixelmap without pixel memory touches nothing. */
    VxPixelmapFill(pm, 1);
    VxPixelmapLine(pm, 0, 0, 1, 1, 1);
    EXPECT_EQ(VxPixelmapPixelQuery(pm, 0, 0), 0u);

    try {
        VxMemPixelmapAllocate(VX_PMT_MAX, 1, 1, nullptr, 0);
        ADD_FAILURE();
    } catch (const VxDiagFailure &e) {
        EXPECT_THAT(e.what(), HasSubstr("type < VX_ASIZE(pmTypeInfo)"));
    }
    /* Rows that do not fit the 16-bit row offset are refused. */
    EXPECT_EQ(VxPixelmapRowBytes(VX_PMT_RGBA_8888, 8191), 32764);
    EXPECT_NE(VxMemPixelmapAllocate(VX_PMT_RGBA_8888, 8191, 1, nullptr, 0), nullptr);
    EXPECT_THROW(VxMemPixelmapAllocate(VX_PMT_RGBA_8888, 8192, 1, nullptr, 0), VxDiagFailure);
}

TEST_F(PixelmapTypes, EndingSupportFreesEveryPixelmap)
{
    VxPixelmapEnd();
    vx_uint64 before = VxResSizeTotal(fw.res);
    VxPixelmapBegin();
    EXPECT_EQ(VxResClassIdentifier(VX_MEMORY_PIXELMAP), std::string("PIXELMAP"));
    EXPECT_EQ(VxResClassIdentifier(VX_MEMORY_PIXELS), std::string("PIXELS"));
    vx_pixelmap *pm = VxMemPixelmapAllocate(VX_PMT_RGBA_8888, 64, 64, nullptr, 0);
    VxPixelmapAllocateSub(pm, 1, 1, 8, 8);
    VxPixelmapMatch(pm, VX_PMMATCH_DEPTH_16);
    VxPixelmapTextWidth(pm, nullptr, "x");
    EXPECT_GT(VxResSizeTotal(fw.res), before + 64 * 64 * 4);
    VxPixelmapEnd();
    EXPECT_EQ(VxResSizeTotal(fw.res), before);
    EXPECT_EQ(VxPixelmapStateQuery()->res, nullptr);
    VxPixelmapBegin();
    EXPECT_NE(VxPixelmapStateQuery()->res, nullptr);
}

TEST_F(PixelmapTypes, TheImagePublishesItsEntryPointsInOrder)
{
    vx_image *image = nullptr;
    for (vx_node *n = fw.images.head; n->next; n = n->next)
        if (strcmp(((vx_image *)n)->identifier, "VXPMAP1") == 0)
            image = (vx_image *)n;
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->type, VX_IMAGE_BUILTIN);
    ASSERT_EQ(image->function_count, 77);
    int clips = 0, gen = 0, null = 0, mem = 0;
    for (int i = 0; i < image->function_count; i++) {
        const char *name = image->names[i].name;
        EXPECT_NE(image->names[i].function, nullptr) << name;
        if (i > 0) {
            EXPECT_LT(strcmp(image->names[i - 1].name, name), 0) << name;
        }
        std::string s = name;
        clips += s.rfind("_Pixelmap", 0) == 0;
        gen += s.rfind("__M_vx_device_pixelmap_gen_", 0) == 0;
        null += s.rfind("__M_vx_device_pixelmap_null_", 0) == 0;
        mem += s.rfind("__M_vx_device_pixelmap_mem_", 0) == 0;
    }
    EXPECT_EQ(clips, 5);
    EXPECT_EQ(gen, 20);
    EXPECT_EQ(null, 20);
    EXPECT_EQ(mem, 32);
}

TEST_F(PixelmapTypes, QueriesThroughTheTemplate)
{
    vx_pixelmap *pm = VxMemPixelmapAllocate(VX_PMT_RGB_565, 17, 9, nullptr, 0);
    pm->identifier = VxResStrDup(pm, "sky");
    const vx_device_pixelmap *d = pm->dispatch;
    EXPECT_EQ(d->type(pm), (vx_token)VXT_DEVICE_PIXELMAP);
    EXPECT_TRUE(d->isType(pm, VXT_DEVICE_PIXELMAP));
    EXPECT_TRUE(d->isType(pm, VX_TOKEN_OBJECT));
    EXPECT_FALSE(d->isType(pm, VXT_DEVICE));
    EXPECT_EQ(d->device(pm), nullptr);
    EXPECT_STREQ(d->identifier(pm), "sky");
    EXPECT_EQ((vx_uint64)d->space(pm), VxResSizeTotal(pm));
    EXPECT_EQ(d->templateQuery(pm), d->templateQuery(pm)); /* built once */

    union vx_value v;
    v.u64 = 0;
    EXPECT_EQ(d->query(pm, &v, VXT_WIDTH_I32), 0);
    EXPECT_EQ(v.i32, 17);
    EXPECT_EQ(d->query(pm, &v, VXT_HEIGHT_I32), 0);
    EXPECT_EQ(v.i32, 9);
    EXPECT_EQ(d->query(pm, &v, VXT_PIXEL_TYPE_U8), 0);
    EXPECT_EQ(v.u8, VX_PMT_RGB_565);
    EXPECT_EQ(d->query(pm, &v, VXT_IDENTIFIER_CSTR), 0);
    EXPECT_STREQ(v.cstr, "sky");
    EXPECT_EQ(d->query(pm, &v, VxTokenFind("CLUT_O")), VX_ERR_UNKNOWN_TOKEN);
    size_t size = 0;
    EXPECT_EQ(d->queryAllSize(pm, &size), 0);
    EXPECT_EQ(size, 16u * 5);
    /* No colour table: the palette front ends set nothing. */
    vx_colour entry = 0xFF0000;
    EXPECT_EQ(VxPixelmapPaletteEntrySetMany(pm, 0, 1, &entry), VX_ERR_UNKNOWN_TOKEN);
}

}  // namespace
