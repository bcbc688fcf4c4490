#include <gmock/gmock.h>
#include <string.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "vorlex/core/fw/vxdev.h"
#include "vorlex/core/fw/vxres.h"
#include "vorlex/core/fw/vxtoken.h"
#include "vorlex/core/fw/vxtv.h"
#include "vorlex/core/pixelmap/vxpixelmap.h"
#include "vorlex/core/pixelmap/vxpmdev.h"

using ::testing::HasSubstr;

namespace {

class PixelmapOps : public VxLibraryTest {
protected:
    void SetUp() override
    {
        VxLibraryTest::SetUp();
        _VxPmMemStats = {};
    }
};

vx_uint8 *at(vx_pixelmap *pm, int x, int y)
{
    return (vx_uint8 *)pm->pixels + (pm->base_y + y) * pm->row_bytes + (pm->base_x + x) * (_VxPmTypeInfo[pm->type].bits / 8);
}

/* Fills every pixel with a value made from its position. */
void pattern(vx_pixelmap *pm, vx_uint32 seed)
{
    for (int y = 0; y < pm->height; y++)
        for (int x = 0; x < pm->width; x++)
            VxPixelmapPixelSet(pm, x - pm->origin_x, y - pm->origin_y, seed + (vx_uint32)(y * 1000 + x));
}

vx_uint32 px(vx_pixelmap *pm, int x, int y)
{
    return VxPixelmapPixelQuery(pm, x - pm->origin_x, y - pm->origin_y);
}

TEST_F(PixelmapOps, MatchTable)
{
    vx_pixelmap *pm = VxMemPixelmapAllocate(VX_PMT_RGB_888, 3, 5, nullptr, VX_PMAF_BOTTOM_UP);
    pm->origin_x = 1;
    pm->origin_y = 2;
    struct {
        vx_uint8 match;
        int type; /* -1: no pixelmap */
        vx_int16 row_bytes;
        vx_uint16 flags;
    } table[] = {
        {VX_PMMATCH_OFFSCREEN, VX_PMT_RGB_888, -12, 0x6},
        {VX_PMMATCH_DEPTH_16, VX_PMT_DEPTH_16, -8, 0x4}, /* rows of 4 pixels: not linear */
        {VX_PMMATCH_DEPTH, _VX_PMT_DEPTH_8, -4, 0x4},
        {VX_PMMATCH_HIDDEN, VX_PMT_RGB_888, -12, 0x6},
        {VX_PMMATCH_HIDDEN_BUFFER, VX_PMT_RGB_888, -12, 0x6},
        {VX_PMMATCH_NO_RENDER, VX_PMT_RGB_888, -12, 0x6},
        {VX_PMMATCH_DEPTH_8, _VX_PMT_DEPTH_8, -4, 0x4},
        {VX_PMMATCH_DEPTH_32, VX_PMT_DEPTH_32, -16, 0x4},
        {VX_PMMATCH_DEPTH_15, -1, 0, 0},
        {VX_PMMATCH_DEPTH_31, -1, 0, 0},
        {VX_PMMATCH_DEPTH_FP15, -1, 0, 0},
        {VX_PMMATCH_DEPTH_FP16, -1, 0, 0},
    };
    for (auto &row : table) {
        SCOPED_TRACE((int)row.match);
        vx_pixelmap *m = VxPixelmapMatch(pm, row.match);
        if (row.type < 0) {
            EXPECT_EQ(m, nullptr);
            continue;
        }
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->type, row.type);
        EXPECT_EQ(m->width, 3);
        EXPECT_EQ(m->height, 5);
        EXPECT_EQ(m->row_bytes, row.row_bytes);
        EXPECT_EQ(m->flags, row.flags);
        EXPECT_EQ(m->origin_x, 1);
        EXPECT_EQ(m->origin_y, 2);
        /* Every row can be written. */
        VxPixelmapFill(m, 0xFFFFFFFF);
        VxPixelmapFree(m);
    }

    /* A linear depth match of a pixelmap whose rows have no padding. */
    vx_pixelmap *wide = VxMemPixelmapAllocate(VX_PMT_RGBA_8888, 8, 2, nullptr, 0);
    vx_pixelmap *depth = VxPixelmapMatch(wide, VX_PMMATCH_DEPTH_16);
    EXPECT_EQ(depth->row_bytes, 16);
    EXPECT_EQ(depth->flags, 0x6);

    try {
        VxPixelmapMatch(pm, VX_PMMATCH_MAX);
        ADD_FAILURE();
    } catch (const VxDiagFailure &e) {
        EXPECT_THAT(e.what(), HasSubstr("Invalid match type : match_type < VX_PMMATCH_MAX"));
    }
}

TEST_F(PixelmapOps, MatchForms)
{
    vx_pixelmap *pm = VxMemPixelmapAllocate(VX_PMT_RGB_565, 16, 8, nullptr, 0);
    vx_pixelmap *m = VxPixelmapMatchSized(pm, VX_PMMATCH_OFFSCREEN, 16, 8);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->width, 16);
    m = VxPixelmapMatchSized(pm, VX_PMMATCH_OFFSCREEN, 40, 2);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->width, 40);
    EXPECT_EQ(m->height, 2);

    m = VxPixelmapMatchTyped(pm, VX_PMMATCH_DEPTH, VX_PMT_DEPTH_32);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->type, VX_PMT_DEPTH_32);
    EXPECT_EQ(m->width, 16);
    m = VxPixelmapMatchTypedSized(pm, VX_PMMATCH_DEPTH_16, VX_PMT_DEPTH_16, 4, 4);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->type, VX_PMT_DEPTH_16);
    EXPECT_EQ(m->width, 4);
    m = VxPixelmapMatchTyped(pm, VX_PMMATCH_OFFSCREEN, VX_PMT_RGBA_8888);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->type, VX_PMT_RGBA_8888);
    m = VxPixelmapClone(pm);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->type, VX_PMT_RGB_565);
    EXPECT_EQ(m->width, 16);

    struct {
        vx_uint8 match, type;
        const char *message;
    } bad[] = {
        {VX_PMMATCH_DEPTH_16, VX_PMT_DEPTH_32, "Pixelmap type incompatible with match type : pixelmap_type == VX_PMT_DEPTH_16"},
        {VX_PMMATCH_DEPTH, VX_PMT_RGB_565, "(pixelmap_type == VX_PMT_DEPTH_16) || (pixelmap_type == VX_PMT_DEPTH_32)"},
        {VX_PMMATCH_OFFSCREEN, VX_PMT_MAX, "Invalid pixelmap type : pixelmap_type < VX_PMT_MAX"},
    };
    for (auto &row : bad) {
        try {
            VxPixelmapMatchTyped(pm, row.match, row.type);
            ADD_FAILURE() << row.message;
        } catch (const VxDiagFailure &e) {
            EXPECT_THAT(e.what(), HasSubstr(row.message));
        }
    }

    /* Requests by list: only the known uses reach the device; a depth of 24 bits fails. */
    vx_token_value tv[3] = {{VxTokenFind("USE_T"), {}}, {VxTokenFind("PIXEL_BITS_I32"), {}}, {0, {}}};
    tv[0].v.t = VxTokenFind("DEPTH");
    tv[1].v.i32 = 24;
    EXPECT_EQ(VxPixelmapMatchTV(pm, tv), nullptr);
    vx_pixelmap *out = nullptr;
    EXPECT_EQ(pm->dispatch->match(pm, &out, tv), VX_ERR_FAIL);
    tv[0].v.t = VxTokenFind("BUFFER");
    EXPECT_EQ(VxPixelmapMatchTV(pm, tv), nullptr);
    EXPECT_EQ(pm->dispatch->match(pm, &out, tv), VX_ERR_FAIL);
}

TEST_F(PixelmapOps, WholeCopiesAreOneBlockWhenBothAreOneRun)
{
    vx_pixelmap *a = VxMemPixelmapAllocate(VX_PMT_RGBA_8888, 640, 480, nullptr, 0);
    vx_pixelmap *b = VxMemPixelmapAllocate(VX_PMT_RGBA_8888, 640, 480, nullptr, 0);
    VxPixelmapFill(b, 0x11223344);
    _VxPmMemStats = {};
    EXPECT_EQ(VxPixelmapCopy(a, b), 0);
    EXPECT_EQ(_VxPmMemStats.operations, 1u);
    EXPECT_EQ(_VxPmMemStats.bytes, 1228800u);
    EXPECT_EQ(px(a, 639, 479), 0x11223344u);

    struct {
        vx_uint8 type;
        vx_uint16 w, h;
        int flags_a, flags_b;
        vx_uint32 operations;
    } table[] = {
        {VX_PMT_RGB_565, 8, 4, 0, 0, 1},
        {VX_PMT_RGB_565, 8, 4, VX_PMAF_BOTTOM_UP, VX_PMAF_BOTTOM_UP, 1},
        {VX_PMT_RGB_565, 8, 4, VX_PMAF_BOTTOM_UP, 0, 4}, /* rows run opposite ways */
        {VX_PMT_RGB_888, 3, 3, 0, 0, 3},                 /* padded rows go one by one */
        {VX_PMT_INDEX_8, 4, 3, 0, 0, 1},
    };
    for (auto &row : table) {
        SCOPED_TRACE(testing::Message() << (int)row.type << " " << row.flags_a << row.flags_b);
        vx_pixelmap *dst = VxMemPixelmapAllocate(row.type, row.w, row.h, nullptr, row.flags_a);
        vx_pixelmap *src = VxMemPixelmapAllocate(row.type, row.w, row.h, nullptr, row.flags_b);
        pattern(src, 0x10000);
        _VxPmMemStats = {};
        EXPECT_EQ(VxPixelmapCopy(dst, src), 0);
        EXPECT_EQ(_VxPmMemStats.operations, row.operations);
        for (int y = 0; y < row.h; y++)
            for (int x = 0; x < row.w; x++)
                EXPECT_EQ(px(dst, x, y), px(src, x, y)) << x << "," << y;
    }
}

TEST_F(PixelmapOps, SubPixelmapsCopyOnlyTheirRectangle)
{
    vx_pixelmap *parent = VxMemPixelmapAllocate(VX_PMT_RGB_565, 16, 8, nullptr, 0);
    VxPixelmapFill(parent, 0x1111);

    /* Narrower than the parent: not linear, copied row by row. */
    vx_pixelmap *sub = VxPixelmapAllocateSub(parent, 4, 2, 5, 3);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->base_x, 4);
    EXPECT_EQ(sub->base_y, 2);
    EXPECT_EQ(sub->width, 5);
    EXPECT_EQ(sub->height, 3);
    EXPECT_EQ(sub->pixels, parent->pixels);
    EXPECT_EQ(sub->flags, VX_PMF_WHOLE_PIXEL_ROWS);
    vx_pixelmap *src = VxMemPixelmapAllocate(VX_PMT_RGB_565, 5, 3, nullptr, 0);
    pattern(src, 0x100);
    _VxPmMemStats = {};
    EXPECT_EQ(VxPixelmapCopy(sub, src), 0);
    EXPECT_EQ(_VxPmMemStats.operations, 3u);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 16; x++) {
            bool inside = x >= 4 && x < 9 && y >= 2 && y < 5;
            EXPECT_EQ(px(parent, x, y), inside ? px(src, x - 4, y - 2) : 0x1111u) << x << "," << y;
        }

    /* As wide as the parent: still one run over its rows. */
    vx_pixelmap *band = VxPixelmapAllocateSub(parent, 0, 3, 16, 2);
    EXPECT_EQ(band->flags, 0x6);
    vx_pixelmap *band_src = VxMemPixelmapAllocate(VX_PMT_RGB_565, 16, 2, nullptr, 0);
    VxPixelmapFill(band_src, 0x2222);
    _VxPmMemStats = {};
    VxPixelmapCopy(band, band_src);
    EXPECT_EQ(_VxPmMemStats.operations, 1u);
    EXPECT_EQ(_VxPmMemStats.bytes, 64u);
    EXPECT_EQ(px(parent, 4, 2), px(src, 0, 0));
    EXPECT_EQ(px(parent, 15, 3), 0x2222u);
    EXPECT_EQ(px(parent, 15, 5), 0x1111u);

    /* Fills of a sub-pixelmap and of a full-width rectangle. */
    _VxPmMemStats = {};
    VxPixelmapFill(sub, 0x3333);
    EXPECT_EQ(_VxPmMemStats.operations, 3u);
    _VxPmMemStats = {};
    VxPixelmapRectangleFill(parent, 0, 6, 16, 2, 0x4444);
    EXPECT_EQ(_VxPmMemStats.operations, 1u);
    VxPixelmapRectangleFill(parent, 1, 6, 15, 2, 0x4444);
    EXPECT_EQ(_VxPmMemStats.operations, 3u);

    /* A sub of a rectangle wholly outside is refused. */
    EXPECT_EQ(VxPixelmapAllocateSub(parent, 16, 0, 4, 4), nullptr);
    vx_pixelmap *out = nullptr;
    vx_rectangle r = {-10, -10, 5, 5};
    EXPECT_EQ(parent->dispatch->allocateSub(parent, &out, &r), VX_ERR_FAIL);
    /* A clipped sub keeps the part inside and has its origin at 0. */
    parent->origin_x = 2;
    vx_pixelmap *clipped = VxPixelmapAllocateSub(parent, -4, -1, 4, 3);
    EXPECT_EQ(clipped->base_x, 0);
    EXPECT_EQ(clipped->width, 2);
    EXPECT_EQ(clipped->height, 2);
    EXPECT_EQ(clipped->origin_x, 0);
}

TEST_F(PixelmapOps, RectangleCopies)
{
    vx_pixelmap *dst = VxMemPixelmapAllocate(VX_PMT_INDEX_8, 8, 8, nullptr, 0);
    vx_pixelmap *src = VxMemPixelmapAllocate(VX_PMT_INDEX_8, 4, 4, nullptr, 0);
    VxPixelmapFill(dst, 0);
    pattern(src, 1); /* 1 + y * 1000 + x, low byte */
    /* Clipped at the destination's left edge: destination point (-2, 0). */
    EXPECT_EQ(VxPixelmapRectangleCopy(dst, -2, 0, src, 0, 0, 4, 4), 0);
    EXPECT_EQ(px(dst, 0, 0), px(src, 2, 0));
    EXPECT_EQ(px(dst, 1, 3), px(src, 3, 3));
    EXPECT_EQ(px(dst, 2, 0), 0u);
    /* Wholly outside: nothing, and success. */
    EXPECT_EQ(VxPixelmapRectangleCopy(dst, 8, 0, src, 0, 0, 4, 4), 0);

    /* copyFrom sends this pixelmap's pixels into the other. */
    vx_point p = {4, 4};
    vx_rectangle r = {1, 1, 2, 2};
    EXPECT_EQ(src->dispatch->rectangleCopyFrom(src, &p, dst, &r), 0);
    EXPECT_EQ(px(dst, 4, 4), px(src, 1, 1));
    EXPECT_EQ(px(dst, 5, 5), px(src, 2, 2));
    vx_pixelmap *same = VxMemPixelmapAllocate(VX_PMT_INDEX_8, 4, 4, nullptr, 0);
    EXPECT_EQ(src->dispatch->copyFrom(src, same), 0);
    EXPECT_EQ(px(same, 3, 3), px(src, 3, 3));

    /* Refusals: a source marked unreadable, stretching, sizes and types that differ. */
    src->copy_flags = VX_PMCF_NO_READ;
    EXPECT_EQ(VxPixelmapRectangleCopy(dst, 0, 0, src, 0, 0, 2, 2), VX_ERR_UNSUPPORTED);
    EXPECT_EQ(VxPixelmapCopy(same, src), VX_ERR_UNSUPPORTED);
    src->copy_flags = 0;
    EXPECT_EQ(VxPixelmapStretchCopy(dst, src), VX_ERR_FAIL);
    EXPECT_EQ(VxPixelmapStretchCopy(same, src), 0);
    try {
        VxPixelmapCopy(dst, src);
        ADD_FAILURE();
    } catch (const VxDiagFailure &e) {
        EXPECT_THAT(e.what(), HasSubstr("(self->pm_width == src->pm_width)"));
    }
    vx_pixelmap *other_type = VxMemPixelmapAllocate(VX_PMT_ALPHA_8, 4, 4, nullptr, 0);
    EXPECT_THROW(VxPixelmapCopy(other_type, src), VxDiagFailure);
    try {
        VxPixelmapRectangleCopy(other_type, 0, 0, src, 0, 0, 1, 1);
        ADD_FAILURE();
    } catch (const VxDiagFailure &e) {
        EXPECT_THAT(e.what(), HasSubstr("self->pm_type == src->pm_type"));
    }
}

TEST_F(PixelmapOps, FillByteOrder)
{
    struct {
        vx_uint8 type;
        vx_uint32 colour;
        std::vector<vx_uint8> bytes; /* of one pixel in memory order */
    } table[] = {
        {VX_PMT_INDEX_8, 0x123456AB, {0xAB}},
        {VX_PMT_RGB_565, 0x1234ABCD, {0xCD, 0xAB}},
        {VX_PMT_RGB_888, 0x00112233, {0x33, 0x22, 0x11}},
        {VX_PMT_RGB_888, 0x00777777, {0x77, 0x77, 0x77}},
        {VX_PMT_RGBA_8888, 0x11223344, {0x44, 0x33, 0x22, 0x11}},
        {VX_PMT_DEPTH_32, 0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (auto &row : table) {
        SCOPED_TRACE((int)row.type);
        for (int flags : {0, VX_PMAF_BOTTOM_UP}) {
            vx_pixelmap *pm = VxMemPixelmapAllocate(row.type, 5, 3, nullptr, flags);
            VxPixelmapFill(pm, row.colour);
            for (int y = 0; y < 3; y++)
                for (int x = 0; x < 5; x++)
                    EXPECT_EQ(std::vector<vx_uint8>(at(pm, x, y), at(pm, x, y) + row.bytes.size()), row.bytes);
        }
    }
    /* Types under 8 bits have no bytes per pixel: a fill changes nothing. */
    vx_pixelmap *nibbles = VxMemPixelmapAllocate(VX_PMT_INDEX_4, 8, 2, nullptr, 0);
    memset(nibbles->pixels, 0x5A, 8);
    VxPixelmapFill(nibbles, 0xF);
    VxPixelmapPixelSet(nibbles, 0, 0, 0xF);
    EXPECT_EQ(((vx_uint8 *)nibbles->pixels)[0], 0x5A);
    EXPECT_EQ(VxPixelmapPixelQuery(nibbles, 0, 0), 0u);
}

TEST_F(PixelmapOps, PixelQueries)
{
    vx_pixelmap *pm = VxMemPixelmapAllocate(VX_PMT_RGB_888, 4, 4, nullptr, 0);
    VxPixelmapFill(pm, 0);
    vx_uint8 *p = at(pm, 1, 2);
    p[0] = 0x80, p[1] = 0xFF, p[2] = 0x00;
    EXPECT_EQ(VxPixelmapPixelQuery(pm, 1, 2), 0x00FF80u);

    /* Coordinates are relative to the origin. */
    pm->origin_x = 1;
    pm->origin_y = 2;
    EXPECT_EQ(VxPixelmapPixelQuery(pm, 0, 0), 0x00FF80u);
    VxPixelmapPixelSet(pm, -1, -2, 0xABCDEF);
    EXPECT_EQ(px(pm, 0, 0), 0xABCDEFu);

    struct {
        int x, y;
        vx_error status;
    } table[] = {{-1, -2, 0}, {2, 1, 0}, {-2, 0, VX_ERR_FAIL}, {3, 0, VX_ERR_FAIL}, {0, 2, VX_ERR_FAIL}, {0, -3, VX_ERR_FAIL}};
    for (auto &row : table) {
        vx_point pt = {row.x, row.y};
        vx_uint32 colour = 0x12345678;
        EXPECT_EQ(pm->dispatch->pixelQuery(pm, &colour, &pt), row.status) << row.x << "," << row.y;
        if (row.status) {
            EXPECT_EQ(colour, 0x12345678u); /* nothing stored outside */
        }
        void *address = nullptr;
        EXPECT_EQ(pm->dispatch->pixelAddressQuery(pm, &address, &pt), row.status);
        if (!row.status) {
            EXPECT_EQ(address, at(pm, row.x + 1, row.y + 2));
        }
        EXPECT_EQ(pm->dispatch->pixelAddressQuery(pm, nullptr, &pt), row.status);
    }
    /* Outside the front end gives 0, and a set there writes nothing. */
    EXPECT_EQ(VxPixelmapPixelQuery(pm, 10, 10), 0u);
    VxPixelmapPixelSet(pm, 3, 2, 0xFFFFFF);

    vx_pixelmap *wide = VxMemPixelmapAllocate(VX_PMT_RGBA_8888, 1, 1, nullptr, 0);
    VxPixelmapPixelSet(wide, 0, 0, 0x80FF0001);
    EXPECT_EQ(VxPixelmapPixelQuery(wide, 0, 0), 0x80FF0001u);
}

TEST_F(PixelmapOps, ResizeKeepsOrientationAndDropsOnlyItsOwnPixels)
{
    vx_pixelmap *pm = VxMemPixelmapAllocate(VX_PMT_RGB_565, 2, 2, nullptr, VX_PMAF_BOTTOM_UP);
    EXPECT_EQ(VxPixelmapResize(pm, 640, 480), pm);
    EXPECT_EQ(pm->width, 640);
    EXPECT_EQ(pm->row_bytes, -1280);
    EXPECT_EQ(pm->flags & VX_PMF_WHOLE_PIXEL_ROWS, VX_PMF_WHOLE_PIXEL_ROWS);
    VxPixelmapFill(pm, 0x1234);
    VxPixelmapPixelSet(pm, 639, 479, 0x4321);
    EXPECT_EQ(px(pm, 639, 479), 0x4321u);
    EXPECT_LT(VxResSizeTotal(pm), 640u * 480 * 2 + 1024);

    /* A resized sub-pixelmap gets memory of its own, addressed from its start. */
    vx_pixelmap *parent = VxMemPixelmapAllocate(VX_PMT_INDEX_8, 8, 8, nullptr, 0);
    VxPixelmapFill(parent, 7);
    vx_pixelmap *sub = VxPixelmapAllocateSub(parent, 6, 6, 2, 2);
    EXPECT_EQ(VxPixelmapResize(sub, 16, 16), sub);
    EXPECT_EQ(sub->base_x, 0);
    EXPECT_EQ(sub->base_y, 0);
    EXPECT_NE(sub->pixels, parent->pixels);
    VxPixelmapFill(sub, 9);
    EXPECT_EQ(px(parent, 7, 7), 7u);
    EXPECT_EQ(px(sub, 15, 15), 9u);
    EXPECT_EQ(VxPixelmapResize(sub, 70000, 1), nullptr);
}

/* ---- The device choice of the copies ---- */

std::vector<std::string> calls;
vx_device_pixelmap table_a, table_b;
struct vx_device *device_a = (struct vx_device *)&table_a, *device_b = (struct vx_device *)&table_b;

const char *who(vx_pixelmap *pm)
{
    return pm->identifier;
}
struct vx_device *dev_a(vx_pixelmap *)
{
    return device_a;
}
struct vx_device *dev_b(vx_pixelmap *)
{
    return device_b;
}
vx_error rec_copy(vx_pixelmap *self, vx_pixelmap *)
{
    calls.push_back(std::string(who(self)) + ".copy");
    return 0;
}
vx_error rec_copy_to(vx_pixelmap *self, vx_pixelmap *)
{
    calls.push_back(std::string(who(self)) + ".copyTo");
    return 0;
}
vx_error rec_copy_from(vx_pixelmap *self, vx_pixelmap *)
{
    calls.push_back(std::string(who(self)) + ".copyFrom");
    return 0;
}
vx_error rec_rect(vx_pixelmap *self, vx_point *, vx_pixelmap *, vx_rectangle *)
{
    calls.push_back(std::string(who(self)) + ".rectangleCopy*");
    return 0;
}
vx_error rec_stretch(vx_pixelmap *self, vx_rectangle *, vx_pixelmap *, vx_rectangle *)
{
    calls.push_back(std::string(who(self)) + ".stretch*");
    return 0;
}
vx_error rec_dirty(vx_pixelmap *self, vx_pixelmap *, vx_rectangle *, vx_int32)
{
    calls.push_back(std::string(who(self)) + ".dirty*");
    return 0;
}
void rec_free(vx_pixelmap *self)
{
    calls.push_back(std::string(who(self)) + ".free");
    VxResFree(self);
}

TEST_F(PixelmapOps, CopyDeviceChoice)
{
    for (vx_device_pixelmap *t : {&table_a, &table_b}) {
        *t = _VxDevicePixelmapMem;
        t->device = t == &table_a ? dev_a : dev_b;
        t->copy = rec_copy;
        t->copyTo = rec_copy_to;
        t->copyFrom = rec_copy_from;
        t->rectangleCopy = t->rectangleCopyTo = t->rectangleCopyFrom = rec_rect;
        t->rectangleStretchCopy = t->rectangleStretchCopyTo = t->rectangleStretchCopyFrom = rec_stretch;
        t->copyDirty = t->copyToDirty = t->copyFromDirty = rec_dirty;
        t->free = rec_free;
    }
    auto make = [](const char *name, vx_device_pixelmap *table, vx_uint16 flags) {
        vx_pixelmap *pm = VxMemPixelmapAllocate(VX_PMT_RGB_565, 4, 4, nullptr, 0);
        pm->identifier = VxResStrDup(pm, name);
        pm->dispatch = table;
        pm->flags |= flags;
        return pm;
    };
    struct {
        vx_device_pixelmap *dst_table;
        vx_uint16 dst_flags;
        vx_device_pixelmap *src_table;
        vx_uint16 src_flags;
        vx_device_pixelmap *buffer_table; /* of a buffer on src, or none */
        vx_error status;
        const char *call;
    } table[] = {
        {&table_a, 0, &table_a, 0, nullptr, 0, "dst.copy"},
        {&table_a, VX_PMF_NO_ACCESS, &table_a, VX_PMF_NO_ACCESS, nullptr, 0, "dst.copy"},
        {&table_a, 0, &table_b, 0, nullptr, 0, "dst.copyTo"},
        {&table_a, VX_PMF_NO_ACCESS, &table_b, 0, nullptr, 0, "dst.copyTo"},
        {&table_a, 0, &table_b, VX_PMF_NO_ACCESS, nullptr, 0, "src.copyFrom"},
        {&table_a, VX_PMF_NO_ACCESS, &table_b, VX_PMF_NO_ACCESS, nullptr, VX_ERR_UNSUPPORTED, ""},
        {&table_a, VX_PMF_NO_ACCESS, &table_b, VX_PMF_NO_ACCESS, &table_a, 0, "dst.copyTo"},
        {&table_a, VX_PMF_NO_ACCESS, &table_b, VX_PMF_NO_ACCESS, &table_b, VX_ERR_UNSUPPORTED, ""},
    };
    for (auto &row : table) {
        vx_pixelmap *dst = make("dst", row.dst_table, row.dst_flags);
        vx_pixelmap *src = make("src", row.src_table, row.src_flags);
        if (row.buffer_table)
            src->buffer = (struct vx_object *)make("buffer", row.buffer_table, 0);
        calls.clear();
        EXPECT_EQ(VxPixelmapCopy(dst, src), row.status) << row.call;
        EXPECT_EQ(calls, row.call[0] ? std::vector<std::string>{row.call} : std::vector<std::string>{});
        /* The rectangle, stretch and dirty copies choose the same side. */
        std::string side = row.call[0] ? std::string(row.call).substr(0, 3) : "";
        calls.clear();
        EXPECT_EQ(VxPixelmapRectangleCopy(dst, 0, 0, src, 0, 0, 2, 2), row.status);
        EXPECT_EQ(VxPixelmapRectangleStretchCopy(dst, 0, 0, 2, 2, src, 0, 0, 4, 4), row.status);
        VxPixelmapDirtyRectangleCopy(dst, src, 0, 0, 1, 1);
        if (side.empty()) {
            EXPECT_TRUE(calls.empty());
        } else {
            EXPECT_EQ(calls, (std::vector<std::string>{side + ".rectangleCopy*", side + ".stretch*", side + ".dirty*"}));
        }
    }

    /* Freeing releases the renderer buffer first. */
    vx_pixelmap *pm = make("pm", &table_a, 0);
    pm->buffer = (struct vx_object *)make("buffer", &table_b, 0);
    calls.clear();
    VxPixelmapFree(pm);
    EXPECT_EQ(calls, (std::vector<std::string>{"buffer.free", "pm.free"}));

    /* Freeing the screen pixelmap last begun forgets it. */
    vx_pixelmap *screen = VxMemPixelmapAllocate(VX_PMT_RGBA_8888, 2, 2, nullptr, 0);
    VxDevLastBeginSet(screen);
    VxPixelmapFree(screen);
    EXPECT_EQ(VxDevLastBeginQuery(), nullptr);

    /* Two memory pixelmaps always take the plain method. */
    vx_pixelmap *a = VxMemPixelmapAllocate(VX_PMT_RGB_565, 2, 2, nullptr, 0);
    vx_pixelmap *b = VxMemPixelmapAllocate(VX_PMT_RGB_565, 2, 2, nullptr, 0);
    b->flags |= VX_PMF_NO_ACCESS;
    VxPixelmapFill(a, 0x1234);
    EXPECT_EQ(VxPixelmapCopy(b, a), 0);
    EXPECT_EQ(px(b, 1, 1), 0x1234u);
}

TEST_F(PixelmapOps, HandBuiltRecordsGetTheMemoryDevice)
{
    vx_uint16 pixels[2 * 3];
    vx_pixelmap pm = {};
    pm.pixels = pixels;
    pm.type = VX_PMT_RGB_565;
    pm.width = 2;
    pm.height = 3;
    pm.row_bytes = 4;
    pm.flags = VX_PMF_LINEAR | VX_PMF_WHOLE_PIXEL_ROWS;
    VxPixelmapFill(&pm, 0xBEEF);
    EXPECT_EQ(pm.dispatch, &_VxDevicePixelmapMem);
    EXPECT_EQ(pixels[5], 0xBEEF);

    vx_uint16 more[2 * 3] = {};
    vx_pixelmap copy = pm;
    copy.dispatch = NULL;
    copy.pixels = more;
    EXPECT_EQ(VxPixelmapCopy(&copy, &pm), 0);
    EXPECT_EQ(more[0], 0xBEEF);
}

TEST_F(PixelmapOps, DirtyRectangles)
{
    vx_pixelmap *a = VxMemPixelmapAllocate(VX_PMT_INDEX_8, 8, 8, nullptr, 0);
    vx_pixelmap *b = VxMemPixelmapAllocate(VX_PMT_INDEX_8, 8, 8, nullptr, 0);
    VxPixelmapFill(a, 1);
    VxPixelmapFill(b, 2);
    VxPixelmapDirtyRectangleCopy(a, b, 2, 2, 2, 2);
    EXPECT_EQ(px(a, 2, 2), 2u);
    EXPECT_EQ(px(a, 3, 3), 2u);
    EXPECT_EQ(px(a, 4, 4), 1u);
    VxPixelmapDirtyRectangleClear(a, 0, 0, 1, 8, 5);
    EXPECT_EQ(px(a, 0, 7), 5u);
    EXPECT_EQ(px(a, 1, 7), 1u);
    VxPixelmapDirtyRectangleDoubleBuffer(a, b, 7, 7, 1, 1);
    EXPECT_EQ(px(a, 7, 7), 2u);
    VxPixelmapDoubleBuffer(a, b);
    EXPECT_EQ(px(a, 0, 0), 2u);

    /* Between pixelmaps of different sizes the whole pixelmap is copied once. */
    vx_pixelmap *small = VxMemPixelmapAllocate(VX_PMT_INDEX_8, 4, 4, nullptr, 0);
    VxPixelmapFill(small, 3);
    vx_rectangle rects[2] = {{0, 0, 1, 1}, {3, 3, 1, 1}};
    vx_device_pixelmap recording = _VxDevicePixelmapMem;
    recording.copy = rec_copy;
    vx_pixelmap *named = VxMemPixelmapAllocate(VX_PMT_INDEX_8, 8, 8, nullptr, 0);
    named->identifier = VxResStrDup(named, "dst");
    named->dispatch = &recording;
    calls.clear();
    EXPECT_EQ(_M_vx_device_pixelmap_gen_copyDirty(named, small, rects, 2), 0);
    EXPECT_EQ(calls, std::vector<std::string>{"dst.copy"});
    /* Of the same size, each rectangle to its own place. */
    calls.clear();
    VxPixelmapFill(named, 0);
    EXPECT_EQ(_M_vx_device_pixelmap_gen_copyDirty(named, b, rects, 2), 0);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(px(named, 0, 0), 2u);
    EXPECT_EQ(px(named, 3, 3), 2u);
    EXPECT_EQ(px(named, 1, 1), 0u);
    EXPECT_EQ(_M_vx_device_pixelmap_mem_copyDirty(a, b, rects, 2), VX_ERR_UNSUPPORTED);
    EXPECT_EQ(_M_vx_device_pixelmap_mem_doubleBuffer(a, b), VX_ERR_UNSUPPORTED);
    EXPECT_EQ(VxPixelmapAuxiliary1(a, nullptr), VX_ERR_FAIL);
    EXPECT_EQ(VxPixelmapAuxiliary2(a, nullptr), VX_ERR_FAIL);
    EXPECT_EQ(VxPixelmapHandleWindowEvent(a, nullptr), 0);
    EXPECT_EQ(VxPixelmapDirectLock(a, 1), a);
    EXPECT_EQ(VxPixelmapDirectUnlock(a), a);
    try {
        VxPixelmapDirtyRectangleCopy(a, small, 0, 0, 1, 1);
        ADD_FAILURE();
    } catch (const VxDiagFailure &e) {
        EXPECT_THAT(e.what(), HasSubstr("(src->width == dst->width) && (src->height == dst->height)"));
    }
    try {
        VxPixelmapFree(nullptr);
        ADD_FAILURE();
    } catch (const VxDiagFailure &e) {
        EXPECT_THAT(e.what(), HasSubstr("\"src\""));
    }
}

}  // namespace
