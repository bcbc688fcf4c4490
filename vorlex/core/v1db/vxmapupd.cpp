/*
 * vxmapupd.cpp -- what map updates do with the pixelmap record itself: video-frame
 * updates and the release of a pixelmap's renderer buffer.
 */
#include <stddef.h>

#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxobject.h"
#include "vorlex/core/pixelmap/vxpixelmap.h"
#include "vorlex/core/v1db/vxv1db.h"

void VxMapUpdateYUV(vx_pixelmap *pm, const void *y_data, vx_uint32 y_stride, const void *u_data, vx_uint32 u_stride,
                    const void *v_data, vx_uint32 v_stride)
{
    (void)y_data, (void)y_stride, (void)u_data, (void)u_stride, (void)v_data, (void)v_stride;
    VX_UASSERT(pm != NULL);
    VX_ASSERT_MSG(pm->type == VX_PMT_YUV_I420,
                  "Invalid texture format for VxMapUpdateYUV : pm->type == VX_PMT_YUV_I420");
    if (!v1db.renderer)
        return;
}

void VxMapUpdateNV(vx_pixelmap *pm, const void *y_data, vx_uint32 y_stride, const void *uv_data,
                   vx_uint32 uv_stride)
{
    (void)y_data, (void)y_stride, (void)uv_data, (void)uv_stride;
    VX_UASSERT(pm != NULL);
    VX_ASSERT_MSG(pm->type == VX_PMT_NV12 || pm->type == VX_PMT_NV21,
                  "Invalid texture format for VxMapUpdateNV : pm->type == VX_PMT_NV12 || pm->type == VX_PMT_NV21");
    if (!v1db.renderer)
        return;
}

void _VxPixelmapBufferRelease(vx_pixelmap *pm)
{
    VX_UASSERT(pm != NULL);
    if (pm->buffer) {
        VxObjectFree(pm->buffer);
        pm->buffer = NULL;
    }
}
