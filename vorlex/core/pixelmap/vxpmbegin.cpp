/*
 * vxpmbegin.cpp -- the pixel-type table, memory pixelmap allocation, and the start and
 * end of pixelmap support.
 */
#include <string.h>

#include "vorlex/core/fw/vxdatafile.h"
#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxfw.h"
#include "vorlex/core/fw/vximage.h"
#include "vorlex/core/fw/vxres.h"
#include "vorlex/core/pixelmap/vxpixelmap.h"
#include "vorlex/core/pixelmap/vxpmdev.h"

/* bits, element size in files, row alignment in pixels, channels */
const vx_pm_type_info _VxPmTypeInfo[VX_PMT_MAX] = {
    {1, 1, 32, 1},   /* INDEX_1 */
    {2, 1, 16, 1},   /* INDEX_2 */
    {4, 1, 8, 1},    /* INDEX_4 */
    {8, 1, 4, 1},    /* INDEX_8 */
    {16, 2, 2, 2},   /* RGB_555 */
    {16, 2, 2, 2},   /* RGB_565 */
    {24, 3, 4, 2},   /* RGB_888 */
    {32, 4, 1, 2},   /* RGBX_888 */
    {32, 4, 1, 10},  /* RGBA_8888 */
    {16, 1, 2, 16},  /* YUYV_8888 */
    {32, 1, 1, 16},  /* YUV_888 */
    {16, 2, 4, 4},   /* DEPTH_16 */
    {32, 4, 4, 4},   /* DEPTH_32 */
    {8, 1, 4, 8},    /* ALPHA_8 */
    {16, 2, 2, 9},   /* INDEXA_88 */
    {16, 2, 2, 9},   /* 15 */
    {16, 2, 2, 9},   /* 16 */
    {16, 2, 2, 9},   /* 17 */
    {16, 2, 2, 9},   /* 18 */
    {16, 2, 2, 9},   /* 19 */
    {16, 2, 2, 9},   /* 20 */
    {8, 1, 4, 2},    /* 21 */
    {8, 1, 4, 4},    /* 22: 8-bit depth */
    {32, 4, 1, 10},  /* 23 */
    {4, 1, 8, 8},    /* 24 */
    {8, 1, 4, 9},    /* 25 */
    {16, 2, 2, 4},   /* 26 */
    {32, 4, 1, 4},   /* 27 */
    {16, 2, 2, 4},   /* 28 */
    {16, 2, 2, 4},   /* 29 */
    {16, 2, 2, 9},   /* 30 */
    {16, 2, 2, 9},   /* 31 */
    {16, 2, 2, 9},   /* 32 */
    {32, 4, 1, 10},  /* 33 */
    {32, 4, 1, 10},  /* 34 */
    {32, 4, 1, 10},  /* 35 */
    {0, 0, 1, 16},   /* YUV_I420 */
    {0, 0, 1, 16},   /* NV12 */
    {0, 0, 1, 16},   /* NV21 */
};

vx_pixelmap_state _VxPixelmapState;

static vx_resource_class pixelmap_classes[] = {
    {NULL, "PIXELMAP", VX_MEMORY_PIXELMAP, NULL, 0},
    {NULL, "PIXELS", VX_MEMORY_PIXELS, NULL, 32},
};

extern vx_image _VxPixelmapImage; /* vxpmimage.cpp */

vx_error VxPixelmapBegin(void)
{
    memset(&_VxPixelmapState, 0, sizeof _VxPixelmapState);
    _DfStackReset();
    _VxPixelmapState.res = VxResAllocate(fw.res, 0, VX_MEMORY_ANCHOR);
    for (auto &rc : pixelmap_classes)
        VxResClassAdd(&rc);
    return VxImageAdd(&_VxPixelmapImage);
}

vx_error VxPixelmapEnd(void)
{
    VxImageRemove(&_VxPixelmapImage);
    if (_VxPixelmapState.res)
        VxResFree(_VxPixelmapState.res);
    for (auto &rc : pixelmap_classes)
        VxResClassRemove(&rc);
    memset(&_VxPixelmapState, 0, sizeof _VxPixelmapState);
    _DfStackReset();
    return 0;
}

vx_pixelmap_state *VxPixelmapStateQuery(void)
{
    return &_VxPixelmapState;
}

vx_int32 VxPixelmapRowBytes(vx_uint8 type, vx_uint32 width)
{
    const vx_pm_type_info *info = &_VxPmTypeInfo[type];
    if (width == 1)
        return info->bits / 8;
    vx_uint32 align = info->align;
    return (vx_int32)((vx_uint64)info->bits * align * ((width + align - 1) / align) / 8);
}

vx_pixelmap *VxMemPixelmapAllocate(vx_uint8 type, vx_uint16 width, vx_uint16 height, void *pixels, int flags)
{
    VX_ASSERT_MSG(type < VX_PMT_MAX, "type < VX_ASIZE(pmTypeInfo)");
    vx_pixelmap *pm = (vx_pixelmap *)VxResAllocate(_VxPixelmapState.res, sizeof(vx_pixelmap), VX_MEMORY_PIXELMAP);
    if (!pm)
        return NULL;
    pm->dispatch = &_VxDevicePixelmapMem;
    pm->identifier = NULL;
    pm->map = NULL;
    pm->type = type;
    pm->width = width;
    pm->height = height;
    pm->flags = VX_PMF_LINEAR;

    const vx_pm_type_info *info = &_VxPmTypeInfo[type];
    if (info->bits == 0) {
        pm->flags = VX_PMF_NO_ACCESS | VX_PMF_LINEAR;
        pm->pixels = NULL;
        pm->row_bytes = 0;
        return pm;
    }

    vx_int32 row_bytes = VxPixelmapRowBytes(type, width);
    /* Row offsets are 16-bit: a wider row would wrap and send every access astray. */
    if (row_bytes > INT16_MAX)
        VxFailure("Pixelmap rows of %d bytes are too long (width %u, type %u)", row_bytes, width, type);
    pm->row_bytes = (vx_int16)row_bytes;
    if ((row_bytes * 8) % info->bits == 0)
        pm->flags = VX_PMF_LINEAR | VX_PMF_WHOLE_PIXEL_ROWS;

    if (!(flags & VX_PMAF_NO_PIXELS)) {
        if (pixels) {
            pm->pixels = pixels;
        } else {
            pm->pixels = VxResAllocate(pm, (size_t)row_bytes * height, VX_MEMORY_PIXELS);
            if (!pm->pixels) {
                VxResFree(pm);
                return NULL;
            }
        }
    }
    if (flags & VX_PMAF_BOTTOM_UP) {
        if (pm->pixels && height > 0)
            pm->pixels = (vx_uint8 *)pm->pixels + (size_t)row_bytes * (height - 1);
        pm->row_bytes = (vx_int16)-row_bytes;
    }
    return pm;
}

vx_pixelmap *VxPixelmapAllocate(vx_uint8 type, vx_uint16 width, vx_uint16 height, void *pixels, int flags)
{
    return VxMemPixelmapAllocate(type, width, height, pixels, flags);
}
