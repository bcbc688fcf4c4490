/*
 * vxpmmemtab.cpp -- the memory device's method table, its object queries over the
 * pixelmap query template, and matching (a new pixelmap like this one, or a depth
 * buffer for it) read through the match request template.
 */
#include <stddef.h>

#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxobject.h"
#include "vorlex/core/fw/vxres.h"
#include "vorlex/core/fw/vxtoken.h"
#include "vorlex/core/fw/vxtv.h"
#include "vorlex/core/pixelmap/vxpmdev.h"

/* ---- The query template ---- */

static vx_tv_template_entry query_entries[] = {
    {0, "IDENTIFIER_CSTR", offsetof(vx_pixelmap, identifier), VX_TV_QUERY | VX_TV_ALL, VX_TVC_DIRECT, 0, 0},
    {0, "WIDTH_I32", offsetof(vx_pixelmap, width), VX_TV_QUERY | VX_TV_ALL, VX_TVC_UINT_16, 0, 0},
    {0, "HEIGHT_I32", offsetof(vx_pixelmap, height), VX_TV_QUERY | VX_TV_ALL, VX_TVC_UINT_16, 0, 0},
    {0, "PIXEL_TYPE_U8", offsetof(vx_pixelmap, type), VX_TV_QUERY | VX_TV_ALL, VX_TVC_UINT_8, 0, 0},
};

vx_tv_template *_M_vx_device_pixelmap_mem_templateQuery(vx_pixelmap *)
{
    if (!_VxPixelmapState.device_pixelmap_template)
        _VxPixelmapState.device_pixelmap_template = VxTVTemplateAllocate(
            _VxPixelmapState.res, query_entries, (vx_int32)(sizeof query_entries / sizeof query_entries[0]));
    return _VxPixelmapState.device_pixelmap_template;
}

/* The common object queries, typed for the table. */
static vx_error object_query(vx_pixelmap *self, vx_value *pvalue, vx_token t)
{
    return __M_vx_object_query((vx_object *)self, pvalue, t);
}

static vx_error object_queryBuffer(vx_pixelmap *self, vx_value *pvalue, void *buffer, size_t buffer_size, vx_token t)
{
    return __M_vx_object_queryBuffer((vx_object *)self, pvalue, buffer, buffer_size, t);
}

static vx_error object_queryMany(vx_pixelmap *self, vx_token_value *tv, void *extra, size_t extra_size,
                                 vx_int32 *pcount)
{
    return __M_vx_object_queryMany((vx_object *)self, tv, extra, extra_size, pcount);
}

static vx_error object_queryManySize(vx_pixelmap *self, size_t *psize, vx_token_value *tv)
{
    return __M_vx_object_queryManySize((vx_object *)self, psize, tv);
}

static vx_error object_queryAll(vx_pixelmap *self, vx_token_value *buffer, size_t buffer_size)
{
    return __M_vx_object_queryAll((vx_object *)self, buffer, buffer_size);
}

static vx_error object_queryAllSize(vx_pixelmap *self, size_t *psize)
{
    return __M_vx_object_queryAllSize((vx_object *)self, psize);
}

vx_error _VxPixelmapClutQuery(vx_pixelmap *pm, struct vx_object **clut)
{
    vx_value v;
    v.u64 = 0;
    vx_error r = VxObjectQuery(pm, &v, VxTokenFind("CLUT_O"));
    if (clut)
        *clut = r == 0 ? v.o : NULL;
    return r;
}

/* ---- Matching ---- */

typedef struct match_request {
    vx_token use;
    vx_uint8 pixel_type;
    vx_int32 pixel_bits;
    void *renderer; /* accepted and ignored */
    vx_int32 width;
    vx_int32 height;
} match_request;

static vx_tv_template_entry match_entries[] = {
    {0, "USE_T", offsetof(match_request, use), VX_TV_SET, VX_TVC_DIRECT, 0, 0},
    {0, "PIXEL_TYPE_U8", offsetof(match_request, pixel_type), VX_TV_SET, VX_TVC_DIRECT, 0, 0},
    {0, "PIXEL_BITS_I32", offsetof(match_request, pixel_bits), VX_TV_SET, VX_TVC_DIRECT, 0, 0},
    {0, "RENDERER_O", offsetof(match_request, renderer), VX_TV_SET, VX_TVC_DIRECT, 0, 0},
    {0, "WIDTH_I32", offsetof(match_request, width), VX_TV_SET, VX_TVC_DIRECT, 0, 0},
    {0, "HEIGHT_I32", offsetof(match_request, height), VX_TV_SET, VX_TVC_DIRECT, 0, 0},
};

static vx_tv_template *match_template(void)
{
    if (!_VxPixelmapState.pixelmap_match_template)
        _VxPixelmapState.pixelmap_match_template = VxTVTemplateAllocate(
            _VxPixelmapState.res, match_entries, (vx_int32)(sizeof match_entries / sizeof match_entries[0]));
    return _VxPixelmapState.pixelmap_match_template;
}

vx_boolean _VxPixelmapMatchUseAccepted(vx_token use)
{
    static const char *const accepted[] = {"CLONE", "OFFSCREEN", "HIDDEN", "HIDDEN_BUFFER", "NO_RENDER", "DEPTH"};
    for (const char *name : accepted)
        if (use == VxTokenFind(name))
            return 1;
    return 0;
}

vx_error _M_vx_device_pixelmap_mem_match(vx_pixelmap *self, vx_pixelmap **newpm, vx_token_value *tv)
{
    match_request req = {VX_TOKEN_NONE, self->type, 0, NULL, self->width, self->height};
    VxTokenValueSetMany(&req, NULL, NULL, tv, match_template());
    if (req.width < 0 || req.width > 0xFFFF || req.height < 0 || req.height > 0xFFFF)
        return VX_ERR_FAIL;
    int bottom_up = self->row_bytes < 0;
    vx_pixelmap *pm;

    if (req.use == VxTokenFind("DEPTH")) {
        vx_uint8 type;
        switch (req.pixel_bits) {
        case 0:
        case 8: type = _VX_PMT_DEPTH_8; break;
        case 16: type = VX_PMT_DEPTH_16; break;
        case 32: type = VX_PMT_DEPTH_32; break;
        default: return VX_ERR_FAIL;
        }
        pm = VxMemPixelmapAllocate(type, (vx_uint16)req.width, (vx_uint16)req.height, NULL, VX_PMAF_NO_PIXELS);
        if (!pm)
            return VX_ERR_FAIL;
        /* Rows of as many pixels as this pixelmap's rows hold. */
        vx_int64 rb = self->row_bytes < 0 ? -(vx_int64)self->row_bytes : self->row_bytes;
        vx_int32 bits = _VxPmTypeInfo[self->type].bits;
        vx_int64 row_pixels = bits ? (rb * 8 + bits - 1) / bits : self->width;
        vx_int32 depth_b = _VxPmTypeInfo[type].bits / 8;
        vx_int64 row_bytes = row_pixels * depth_b;
        if (row_bytes > INT16_MAX) {
            VxResFree(pm);
            return VX_ERR_FAIL;
        }
        pm->row_bytes = (vx_int16)row_bytes;
        pm->pixels = VxResAllocate(pm, (size_t)row_bytes * pm->height, VX_MEMORY_PIXELS);
        if (!pm->pixels) {
            VxResFree(pm);
            return VX_ERR_FAIL;
        }
        if ((vx_int64)depth_b * pm->width == row_bytes)
            pm->flags |= VX_PMF_LINEAR;
        else
            pm->flags &= (vx_uint16)~VX_PMF_LINEAR;
        if (bottom_up) {
            if (pm->height > 0)
                pm->pixels = (vx_uint8 *)pm->pixels + (size_t)row_bytes * (pm->height - 1);
            pm->row_bytes = (vx_int16)-row_bytes;
        }
    } else if (req.use != VX_TOKEN_NONE && _VxPixelmapMatchUseAccepted(req.use)) {
        if (req.pixel_type >= VX_PMT_MAX)
            return VX_ERR_FAIL;
        pm = VxMemPixelmapAllocate(req.pixel_type, (vx_uint16)req.width, (vx_uint16)req.height, NULL,
                                   bottom_up ? VX_PMAF_BOTTOM_UP : 0);
        if (!pm)
            return VX_ERR_FAIL;
    } else {
        return VX_ERR_FAIL;
    }
    pm->origin_x = self->origin_x;
    pm->origin_y = self->origin_y;
    *newpm = pm;
    return 0;
}

/* ---- The table ---- */

const vx_device_pixelmap _VxDevicePixelmapMem = {
    {NULL, NULL, NULL, NULL},
    _M_vx_device_pixelmap_mem_free,
    _M_vx_device_pixelmap_mem_identifier,
    _M_vx_device_pixelmap_mem_type,
    _M_vx_device_pixelmap_mem_isType,
    _M_vx_device_pixelmap_mem_device,
    _M_vx_device_pixelmap_mem_space,
    _M_vx_device_pixelmap_mem_templateQuery,
    object_query,
    object_queryBuffer,
    object_queryMany,
    object_queryManySize,
    object_queryAll,
    object_queryAllSize,
    _M_vx_device_pixelmap_mem_validSource,
    _M_vx_device_pixelmap_mem_resize,
    _M_vx_device_pixelmap_mem_match,
    _M_vx_device_pixelmap_mem_allocateSub,
    _M_vx_device_pixelmap_mem_copyTo, /* copy */
    _M_vx_device_pixelmap_mem_copyTo,
    _M_vx_device_pixelmap_mem_copyFrom,
    _M_vx_device_pixelmap_mem_fill,
    _M_vx_device_pixelmap_gen_doubleBuffer,
    _M_vx_device_pixelmap_gen_copyDirty,
    _M_vx_device_pixelmap_gen_copyToDirty,
    _M_vx_device_pixelmap_gen_copyFromDirty,
    _M_vx_device_pixelmap_gen_fillDirty,
    _M_vx_device_pixelmap_gen_doubleBufferDirty,
    _M_vx_device_pixelmap_gen_rectangle,
    _M_vx_device_pixelmap_gen_rectangle2,
    _M_vx_device_pixelmap_mem_rectangleCopyTo, /* rectangleCopy */
    _M_vx_device_pixelmap_mem_rectangleCopyTo,
    _M_vx_device_pixelmap_mem_rectangleCopyFrom,
    _M_vx_device_pixelmap_mem_rectangleStretchCopyTo, /* rectangleStretchCopy */
    _M_vx_device_pixelmap_mem_rectangleStretchCopyTo,
    _M_vx_device_pixelmap_mem_rectangleStretchCopyFrom,
    _M_vx_device_pixelmap_mem_rectangleFill,
    _M_vx_device_pixelmap_mem_pixelSet,
    _M_vx_device_pixelmap_mem_line,
    _M_vx_device_pixelmap_mem_copyBits,
    _M_vx_device_pixelmap_gen_text,
    _M_vx_device_pixelmap_gen_textBounds,
    _M_vx_device_pixelmap_mem_rowSize,
    _M_vx_device_pixelmap_mem_rowSet,
    _M_vx_device_pixelmap_mem_rowQuery,
    _M_vx_device_pixelmap_mem_pixelQuery,
    _M_vx_device_pixelmap_mem_pixelAddressQuery,
    _M_vx_device_pixelmap_mem_pixelAddressSet,
    _M_vx_device_pixelmap_mem_originSet,
    _M_vx_device_pixelmap_mem_flush,
    _M_vx_device_pixelmap_mem_synchronise,
    _M_vx_device_pixelmap_mem_directLock,
    _M_vx_device_pixelmap_mem_directUnlock,
    _M_vx_device_pixelmap_gen_auxiliary1,
    _M_vx_device_pixelmap_gen_auxiliary2,
    _M_vx_device_pixelmap_gen_handleWindowEvent,
};
