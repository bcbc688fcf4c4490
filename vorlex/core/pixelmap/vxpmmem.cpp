/*
 * vxpmmem.cpp -- the memory pixelmap device: pixelmaps whose pixels are plain memory.
 *
 * Copies and fills are single block operations when both sides are laid out as one run
 * (contiguous rows of exactly the pixelmap's width) and identically, and row by row
 * otherwise; nothing here allocates memory except resize, match and allocateSub.
 * Types under 8 bits per pixel have 0 bytes per pixel, and the pixel operations leave
 * them alone; so do all operations on a pixelmap without pixel memory.
 */
#include <string.h>

#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxres.h"
#include "vorlex/core/fw/vxtoken.h"
#include "vorlex/core/pixelmap/vxpmdev.h"

typedef vx_int64 i64;

vx_pm_mem_stats _VxPmMemStats;

/* ---- Pixel access ---- */

static inline int bpp(const vx_pixelmap *pm)
{
    return _VxPmTypeInfo[pm->type].bits / 8;
}

/* Address of pixel (x, y), origin already applied. */
static inline vx_uint8 *pixel_at(const vx_pixelmap *pm, i64 x, i64 y)
{
    return (vx_uint8 *)pm->pixels + ((i64)pm->base_y + y) * pm->row_bytes + ((i64)pm->base_x + x) * bpp(pm);
}

static inline bool contiguous(const vx_pixelmap *pm)
{
    return (pm->flags & (VX_PMF_LINEAR | VX_PMF_WHOLE_PIXEL_ROWS)) == (VX_PMF_LINEAR | VX_PMF_WHOLE_PIXEL_ROWS);
}

/* The rows form one run with no padding between them, so whole-width work on several
 * rows is one block. (Rows rounded up to the type's alignment leave padding, and then
 * a run of width x height pixels would not land on the rows.) */
static inline bool one_run(const vx_pixelmap *pm)
{
    i64 rb = pm->row_bytes < 0 ? -(i64)pm->row_bytes : pm->row_bytes;
    return contiguous(pm) && rb == (i64)pm->width * bpp(pm);
}

static inline bool accessible(const vx_pixelmap *pm)
{
    return pm->pixels != NULL && bpp(pm) > 0;
}

static inline void put_pixel(vx_uint8 *p, int b, vx_uint32 colour)
{
    switch (b) {
    case 4: p[3] = (vx_uint8)(colour >> 24); [[fallthrough]];
    case 3: p[2] = (vx_uint8)(colour >> 16); [[fallthrough]];
    case 2: p[1] = (vx_uint8)(colour >> 8); [[fallthrough]];
    case 1: p[0] = (vx_uint8)colour; break;
    default: break;
    }
}

static inline vx_uint32 get_pixel(const vx_uint8 *p, int b)
{
    switch (b) {
    case 1: return p[0];
    case 2: return (vx_uint32)p[0] | (vx_uint32)p[1] << 8;
    case 3: return (vx_uint32)p[0] | (vx_uint32)p[1] << 8 | (vx_uint32)p[2] << 16;
    case 4: return (vx_uint32)p[0] | (vx_uint32)p[1] << 8 | (vx_uint32)p[2] << 16 | (vx_uint32)p[3] << 24;
    default: return 0;
    }
}

static void block_copy(vx_uint8 *dst, const vx_uint8 *src, size_t bytes)
{
    /* A sub-pixelmap may share its pixels with the other side. */
    memmove(dst, src, bytes);
    _VxPmMemStats.operations++;
    _VxPmMemStats.bytes += bytes;
}

/* Writes the pixel value n times from p. */
static void block_fill(vx_uint8 *p, size_t n, int b, vx_uint32 colour)
{
    size_t bytes = n * (size_t)b;
    _VxPmMemStats.operations++;
    _VxPmMemStats.bytes += bytes;
    vx_uint8 v[4];
    put_pixel(v, 4, colour);
    bool same = true;
    for (int k = 1; k < b; k++)
        same = same && v[k] == v[0];
    if (same) {
        memset(p, v[0], bytes);
        return;
    }
    if (n == 0)
        return;
    /* One pixel, then doubling copies of what is written so far. */
    memcpy(p, v, (size_t)b);
    size_t done = (size_t)b;
    while (done < bytes) {
        size_t chunk = done < bytes - done ? done : bytes - done;
        memcpy(p + done, p, chunk);
        done += chunk;
    }
}

/* ---- Whole and rectangle copies and fills (pixel coordinates) ---- */

static void copy_area(vx_pixelmap *dst, i64 dx, i64 dy, const vx_pixelmap *src, i64 sx, i64 sy, i64 w, i64 h)
{
    if (!accessible(dst) || !accessible(src) || w <= 0 || h <= 0)
        return;
    int b = bpp(dst);
    if (w == dst->width && w == src->width && dst->row_bytes == src->row_bytes && one_run(dst) && one_run(src)) {
        i64 last = dst->row_bytes < 0 ? h - 1 : 0; /* the lowest-addressed row */
        i64 rb = dst->row_bytes < 0 ? -(i64)dst->row_bytes : dst->row_bytes;
        block_copy(pixel_at(dst, dx, dy + last), pixel_at(src, sx, sy + last), (size_t)(rb * h));
        return;
    }
    for (i64 y = 0; y < h; y++)
        block_copy(pixel_at(dst, dx, dy + y), pixel_at(src, sx, sy + y), (size_t)(w * b));
}

static void fill_area(vx_pixelmap *pm, i64 x, i64 y, i64 w, i64 h, vx_uint32 colour)
{
    if (!accessible(pm) || w <= 0 || h <= 0)
        return;
    int b = bpp(pm);
    if (w == pm->width && one_run(pm)) {
        i64 last = pm->row_bytes < 0 ? h - 1 : 0;
        block_fill(pixel_at(pm, x, y + last), (size_t)(w * h), b, colour);
        return;
    }
    for (i64 r = 0; r < h; r++)
        block_fill(pixel_at(pm, x, y + r), (size_t)w, b, colour);
}

/* ---- Object methods ---- */

void _M_vx_device_pixelmap_mem_free(vx_pixelmap *self)
{
    VxResFree(self);
}

const char *_M_vx_device_pixelmap_mem_identifier(vx_pixelmap *self)
{
    return self->identifier;
}

vx_token _M_vx_device_pixelmap_mem_type(vx_pixelmap *)
{
    return VXT_DEVICE_PIXELMAP;
}

vx_boolean _M_vx_device_pixelmap_mem_isType(vx_pixelmap *, vx_token t)
{
    return t == VXT_DEVICE_PIXELMAP || t == VX_TOKEN_OBJECT;
}

struct vx_device *_M_vx_device_pixelmap_mem_device(vx_pixelmap *)
{
    return NULL;
}

vx_int32 _M_vx_device_pixelmap_mem_space(vx_pixelmap *self)
{
    return (vx_int32)VxResSizeTotal(self);
}

/* ---- Device methods ---- */

vx_error _M_vx_device_pixelmap_mem_validSource(vx_pixelmap *, vx_boolean *bp, struct vx_object *)
{
    *bp = 0;
    return 0;
}

struct find_block_arg {
    void *block;
    bool found;
};

static vx_uint32 find_block(void *res, void *varg)
{
    find_block_arg *arg = (find_block_arg *)varg;
    if (res == arg->block)
        arg->found = true;
    return 0;
}

vx_error _M_vx_device_pixelmap_mem_resize(vx_pixelmap *self, vx_int32 width, vx_int32 height)
{
    if (width < 0 || width > 0xFFFF || height < 0 || height > 0xFFFF)
        return VX_ERR_FAIL;
    const vx_pm_type_info *info = &_VxPmTypeInfo[self->type];
    vx_int32 row_bytes = VxPixelmapRowBytes(self->type, (vx_uint32)width);
    if (row_bytes > INT16_MAX)
        return VX_ERR_FAIL;

    /* Pixel memory of our own goes; the caller's and a parent's stay. */
    if (self->pixels) {
        vx_uint8 *block = (vx_uint8 *)self->pixels;
        if (self->row_bytes < 0 && self->height > 0)
            block -= (i64)-self->row_bytes * (self->height - 1);
        find_block_arg arg = {block, false};
        VxResChildEnum(self, find_block, &arg);
        if (arg.found)
            VxResFree(block);
    }
    bool bottom_up = self->row_bytes < 0;
    self->width = (vx_uint16)width;
    self->height = (vx_uint16)height;
    self->row_bytes = (vx_int16)row_bytes;
    /* The new memory is this pixelmap's own, from its first byte: no parent offsets. */
    self->base_x = 0;
    self->base_y = 0;
    self->pixels = NULL;
    if (info->bits == 0)
        return 0;
    self->flags = (vx_uint16)((self->flags & ~VX_PMF_WHOLE_PIXEL_ROWS) | VX_PMF_LINEAR);
    if ((row_bytes * 8) % info->bits == 0)
        self->flags |= VX_PMF_WHOLE_PIXEL_ROWS;
    self->pixels = VxResAllocate(self, (size_t)row_bytes * (size_t)height, VX_MEMORY_PIXELS);
    if (!self->pixels)
        return VX_ERR_FAIL;
    if (bottom_up) {
        if (height > 0)
            self->pixels = (vx_uint8 *)self->pixels + (size_t)row_bytes * (size_t)(height - 1);
        self->row_bytes = (vx_int16)-row_bytes;
    }
    return 0;
}

vx_error _M_vx_device_pixelmap_mem_allocateSub(vx_pixelmap *self, vx_pixelmap **newpm, vx_rectangle *rect)
{
    vx_rectangle r;
    if (!_PixelmapRectangleClip(&r, rect, self))
        return VX_ERR_FAIL;
    vx_pixelmap *pm = (vx_pixelmap *)VxResAllocate(_VxPixelmapState.res, sizeof(vx_pixelmap), VX_MEMORY_PIXELMAP);
    if (!pm)
        return VX_ERR_FAIL;
    *pm = *self;
    pm->base_x = (vx_uint16)(pm->base_x + r.x);
    pm->base_y = (vx_uint16)(pm->base_y + r.y);
    pm->width = (vx_uint16)r.w;
    pm->height = (vx_uint16)r.h;
    pm->origin_x = 0;
    pm->origin_y = 0;
    pm->buffer = NULL;
    pm->dispatch = &_VxDevicePixelmapMem;
    if (r.w != self->width)
        pm->flags &= (vx_uint16)~VX_PMF_LINEAR;
    *newpm = pm;
    return 0;
}

vx_error _M_vx_device_pixelmap_mem_copyTo(vx_pixelmap *self, vx_pixelmap *src)
{
    VX_ASSERT_MSG((self->type == src->type) && (self->width == src->width) && (self->height == src->height),
                  "(self->pm_type == src->pm_type) && (self->pm_width == src->pm_width) && "
                  "(self->pm_height == src->pm_height)");
    if (src->copy_flags & VX_PMCF_NO_READ)
        return VX_ERR_UNSUPPORTED;
    copy_area(self, 0, 0, src, 0, 0, self->width, self->height);
    return 0;
}

vx_error _M_vx_device_pixelmap_mem_copyFrom(vx_pixelmap *self, vx_pixelmap *dest)
{
    VX_ASSERT_MSG((self->type == dest->type) && (self->width == dest->width) && (self->height == dest->height),
                  "(self->pm_type == dest->pm_type) && (self->pm_width == dest->pm_width) && "
                  "(self->pm_height == dest->pm_height)");
    if (self->copy_flags & VX_PMCF_NO_READ)
        return VX_ERR_UNSUPPORTED;
    copy_area(dest, 0, 0, self, 0, 0, self->width, self->height);
    return 0;
}

vx_error _M_vx_device_pixelmap_mem_fill(vx_pixelmap *self, vx_uint32 colour)
{
    fill_area(self, 0, 0, self->width, self->height, colour);
    return 0;
}

vx_error _M_vx_device_pixelmap_mem_doubleBuffer(vx_pixelmap *, vx_pixelmap *)
{
    return VX_ERR_UNSUPPORTED;
}

vx_error _M_vx_device_pixelmap_mem_copyDirty(vx_pixelmap *, vx_pixelmap *, vx_rectangle *, vx_int32)
{
    return VX_ERR_UNSUPPORTED;
}

vx_error _M_vx_device_pixelmap_mem_copyToDirty(vx_pixelmap *, vx_pixelmap *, vx_rectangle *, vx_int32)
{
    return VX_ERR_UNSUPPORTED;
}

vx_error _M_vx_device_pixelmap_mem_copyFromDirty(vx_pixelmap *, vx_pixelmap *, vx_rectangle *, vx_int32)
{
    return VX_ERR_UNSUPPORTED;
}

vx_error _M_vx_device_pixelmap_mem_fillDirty(vx_pixelmap *, vx_uint32, vx_rectangle *, vx_int32)
{
    return VX_ERR_UNSUPPORTED;
}

vx_error _M_vx_device_pixelmap_mem_doubleBufferDirty(vx_pixelmap *, vx_pixelmap *, vx_rectangle *, vx_int32)
{
    return VX_ERR_UNSUPPORTED;
}

vx_error _M_vx_device_pixelmap_mem_rectangleCopyTo(vx_pixelmap *self, vx_point *p, vx_pixelmap *src, vx_rectangle *r)
{
    VX_ASSERT_MSG(self->type == src->type, "self->pm_type == src->pm_type");
    vx_rectangle cr;
    vx_point cp;
    if (!_PixelmapRectangleClipTwo(&cr, &cp, r, p, self, src))
        return 0;
    if (src->copy_flags & VX_PMCF_NO_READ)
        return VX_ERR_UNSUPPORTED;
    copy_area(self, cp.x, cp.y, src, cr.x, cr.y, cr.w, cr.h);
    return 0;
}

vx_error _M_vx_device_pixelmap_mem_rectangleCopyFrom(vx_pixelmap *self, vx_point *p, vx_pixelmap *dest,
                                                     vx_rectangle *r)
{
    VX_ASSERT_MSG(self->type == dest->type, "self->pm_type == dest->pm_type");
    vx_rectangle cr;
    vx_point cp;
    if (!_PixelmapRectangleClipTwo(&cr, &cp, r, p, dest, self))
        return 0;
    if (self->copy_flags & VX_PMCF_NO_READ)
        return VX_ERR_UNSUPPORTED;
    copy_area(dest, cp.x, cp.y, self, cr.x, cr.y, cr.w, cr.h);
    return 0;
}

vx_error _M_vx_device_pixelmap_mem_rectangleStretchCopyTo(vx_pixelmap *, vx_rectangle *, vx_pixelmap *,
                                                          vx_rectangle *)
{
    return VX_ERR_FAIL;
}

vx_error _M_vx_device_pixelmap_mem_rectangleStretchCopyFrom(vx_pixelmap *, vx_rectangle *, vx_pixelmap *,
                                                            vx_rectangle *)
{
    return VX_ERR_FAIL;
}

vx_error _M_vx_device_pixelmap_mem_rectangleFill(vx_pixelmap *self, vx_rectangle *rect, vx_uint32 colour)
{
    vx_rectangle r;
    if (!_PixelmapRectangleClip(&r, rect, self))
        return 0;
    fill_area(self, r.x, r.y, r.w, r.h, colour);
    return 0;
}

vx_error _M_vx_device_pixelmap_mem_pixelSet(vx_pixelmap *self, vx_point *p, vx_uint32 colour)
{
    vx_point cp;
    if (_PixelmapPointClip(&cp, p, self) && accessible(self))
        put_pixel(pixel_at(self, cp.x, cp.y), bpp(self), colour);
    return 0;
}

struct plot_arg {
    vx_pixelmap *pm;
    int b;
    vx_uint32 colour;
};

static void plot_direct(vx_int32 x, vx_int32 y, void *varg)
{
    plot_arg *arg = (plot_arg *)varg;
    put_pixel(pixel_at(arg->pm, x, y), arg->b, arg->colour);
}

vx_error _M_vx_device_pixelmap_mem_line(vx_pixelmap *self, vx_point *s, vx_point *e, vx_uint32 colour)
{
    vx_point cs, ce;
    if (!_PixelmapLineClip(&cs, &ce, s, e, self) || !accessible(self))
        return 0;
    plot_arg arg = {self, bpp(self), colour};
    _VxPixelmapLineTrace(cs.x, cs.y, ce.x, ce.y, plot_direct, &arg);
    return 0;
}

vx_error _M_vx_device_pixelmap_mem_copyBits(vx_pixelmap *self, vx_point *point, const vx_uint8 *src,
                                            vx_uint16 s_stride, vx_rectangle *bit_rect, vx_uint32 colour)
{
    vx_rectangle r;
    vx_point p;
    if (!_PixelmapCopyBitsClip(&r, &p, bit_rect, point, self) || !accessible(self))
        return 0;
    int b = bpp(self);
    for (i64 j = 0; j < r.h; j++) {
        const vx_uint8 *row = src + (r.y + j) * (i64)s_stride;
        vx_uint8 *out = pixel_at(self, p.x, p.y + j);
        for (i64 i = 0; i < r.w; i++) {
            i64 bit = r.x + i;
            if (row[bit >> 3] & (0x80 >> (bit & 7)))
                put_pixel(out + i * b, b, colour);
        }
    }
    return 0;
}

vx_error _M_vx_device_pixelmap_mem_rowSize(vx_pixelmap *, vx_uint32 *)
{
    return 0;
}

vx_error _M_vx_device_pixelmap_mem_rowSet(vx_pixelmap *, void *, vx_uint32)
{
    return 0;
}

vx_error _M_vx_device_pixelmap_mem_rowQuery(vx_pixelmap *, void *, vx_uint32)
{
    return 0;
}

vx_error _M_vx_device_pixelmap_mem_pixelQuery(vx_pixelmap *self, vx_uint32 *pcolour, vx_point *p)
{
    vx_point cp;
    if (!_PixelmapPointClip(&cp, p, self) || !accessible(self))
        return VX_ERR_FAIL;
    *pcolour = get_pixel(pixel_at(self, cp.x, cp.y), bpp(self));
    return 0;
}

vx_error _M_vx_device_pixelmap_mem_pixelAddressQuery(vx_pixelmap *self, void **paddress, vx_point *p)
{
    vx_point cp;
    if (!_PixelmapPointClip(&cp, p, self))
        return VX_ERR_FAIL;
    if (paddress)
        *paddress = self->pixels ? pixel_at(self, cp.x, cp.y) : NULL;
    return 0;
}

vx_error _M_vx_device_pixelmap_mem_pixelAddressSet(vx_pixelmap *self, void *address)
{
    if (address)
        self->pixels = address;
    return 0;
}

vx_error _M_vx_device_pixelmap_mem_originSet(vx_pixelmap *self, vx_point *p)
{
    self->origin_x = (vx_int16)p->x;
    self->origin_y = (vx_int16)p->y;
    return 0;
}

vx_error _M_vx_device_pixelmap_mem_flush(vx_pixelmap *)
{
    return 0;
}

vx_error _M_vx_device_pixelmap_mem_synchronise(vx_pixelmap *)
{
    return 0;
}

vx_error _M_vx_device_pixelmap_mem_directLock(vx_pixelmap *, vx_boolean)
{
    return 0;
}

vx_error _M_vx_device_pixelmap_mem_directUnlock(vx_pixelmap *)
{
    return 0;
}
