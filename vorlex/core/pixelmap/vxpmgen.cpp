/*
 * vxpmgen.cpp -- generic device methods: operations expressed through a device's other
 * methods (a whole copy as a rectangle copy, an outline as four lines, text as bit-mask
 * copies), so that a device need only provide its primitives. And the null device,
 * whose operations do nothing and succeed.
 */
#include "vorlex/core/pixelmap/vxpmdev.h"

/* The whole of pm as a rectangle in its own coordinates. */
static vx_rectangle whole(const vx_pixelmap *pm)
{
    return {-pm->origin_x, -pm->origin_y, pm->width, pm->height};
}

static vx_point top_left(const vx_pixelmap *pm)
{
    return {-pm->origin_x, -pm->origin_y};
}

vx_error _M_vx_device_pixelmap_gen_copy(vx_pixelmap *self, vx_pixelmap *src)
{
    vx_rectangle r = whole(src);
    vx_point p = top_left(self);
    return self->dispatch->rectangleCopy(self, &p, src, &r);
}

vx_error _M_vx_device_pixelmap_gen_copyTo(vx_pixelmap *self, vx_pixelmap *src)
{
    vx_rectangle r = whole(src);
    vx_point p = top_left(self);
    return self->dispatch->rectangleCopyTo(self, &p, src, &r);
}

vx_error _M_vx_device_pixelmap_gen_copyFrom(vx_pixelmap *self, vx_pixelmap *dest)
{
    vx_rectangle r = whole(self);
    vx_point p = top_left(dest);
    return self->dispatch->rectangleCopyFrom(self, &p, dest, &r);
}

vx_error _M_vx_device_pixelmap_gen_fill(vx_pixelmap *self, vx_uint32 colour)
{
    vx_rectangle r = whole(self);
    return self->dispatch->rectangleFill(self, &r, colour);
}

vx_error _M_vx_device_pixelmap_gen_doubleBuffer(vx_pixelmap *self, vx_pixelmap *src)
{
    if (self->width == src->width && self->height == src->height)
        return VxPixelmapCopy(self, src);
    return VxPixelmapRectangleStretchCopy(self, -self->origin_x, -self->origin_y, self->width, self->height, src,
                                          -src->origin_x, -src->origin_y, src->width, src->height);
}

typedef vx_error rect_copy_fn(vx_pixelmap *self, vx_point *p, vx_pixelmap *other, vx_rectangle *r);

/* Each dirty rectangle copied to the same place. */
static vx_error dirty_copies(vx_pixelmap *self, vx_pixelmap *other, vx_rectangle *dirty, vx_int32 n,
                             rect_copy_fn *copy)
{
    for (vx_int32 i = 0; i < n; i++) {
        vx_point p = {dirty[i].x, dirty[i].y};
        vx_error r = copy(self, &p, other, &dirty[i]);
        if (r)
            return r;
    }
    return 0;
}

static bool same_size(const vx_pixelmap *a, const vx_pixelmap *b)
{
    return a->width == b->width && a->height == b->height;
}

vx_error _M_vx_device_pixelmap_gen_copyDirty(vx_pixelmap *self, vx_pixelmap *src, vx_rectangle *dirty, vx_int32 n)
{
    if (!same_size(self, src))
        return self->dispatch->copy(self, src);
    return dirty_copies(self, src, dirty, n, self->dispatch->rectangleCopy);
}

vx_error _M_vx_device_pixelmap_gen_copyToDirty(vx_pixelmap *self, vx_pixelmap *src, vx_rectangle *dirty, vx_int32 n)
{
    if (!same_size(self, src))
        return self->dispatch->copyTo(self, src);
    return dirty_copies(self, src, dirty, n, self->dispatch->rectangleCopyTo);
}

vx_error _M_vx_device_pixelmap_gen_copyFromDirty(vx_pixelmap *self, vx_pixelmap *dest, vx_rectangle *dirty,
                                                 vx_int32 n)
{
    if (!same_size(self, dest))
        return self->dispatch->copyFrom(self, dest);
    return dirty_copies(self, dest, dirty, n, self->dispatch->rectangleCopyFrom);
}

vx_error _M_vx_device_pixelmap_gen_fillDirty(vx_pixelmap *self, vx_uint32 colour, vx_rectangle *dirty, vx_int32 n)
{
    for (vx_int32 i = 0; i < n; i++) {
        vx_error r = self->dispatch->rectangleFill(self, &dirty[i], colour);
        if (r)
            return r;
    }
    return 0;
}

vx_error _M_vx_device_pixelmap_gen_doubleBufferDirty(vx_pixelmap *self, vx_pixelmap *src, vx_rectangle *dirty,
                                                     vx_int32 n)
{
    if (!same_size(self, src))
        return self->dispatch->doubleBuffer(self, src);
    return dirty_copies(self, src, dirty, n, self->dispatch->rectangleCopy);
}

static vx_error outline(vx_pixelmap *self, vx_rectangle *rect, vx_uint32 colour_tl, vx_uint32 colour_br)
{
    vx_int32 x0 = rect->x, y0 = rect->y, x1 = rect->x + rect->w - 1, y1 = rect->y + rect->h - 1;
    vx_point lines[4][2] = {{{x0, y0}, {x1, y0}}, {{x0, y0}, {x0, y1}}, {{x0, y1}, {x1, y1}}, {{x1, y0}, {x1, y1}}};
    for (int i = 0; i < 4; i++) {
        vx_error r = self->dispatch->line(self, &lines[i][0], &lines[i][1], i < 2 ? colour_tl : colour_br);
        if (r)
            return r;
    }
    return 0;
}

vx_error _M_vx_device_pixelmap_gen_rectangle(vx_pixelmap *self, vx_rectangle *rect, vx_uint32 colour)
{
    return outline(self, rect, colour, colour);
}

vx_error _M_vx_device_pixelmap_gen_rectangle2(vx_pixelmap *self, vx_rectangle *rect, vx_uint32 colour_tl,
                                              vx_uint32 colour_br)
{
    return outline(self, rect, colour_tl, colour_br);
}

struct gen_plot_arg {
    vx_pixelmap *pm;
    vx_uint32 colour;
    vx_error result;
};

static void plot_through_pixel_set(vx_int32 x, vx_int32 y, void *varg)
{
    gen_plot_arg *arg = (gen_plot_arg *)varg;
    if (arg->result)
        return;
    /* pixelSet adds the origin again. */
    vx_point p = {x - arg->pm->origin_x, y - arg->pm->origin_y};
    arg->result = arg->pm->dispatch->pixelSet(arg->pm, &p, arg->colour);
}

vx_error _M_vx_device_pixelmap_gen_line(vx_pixelmap *self, vx_point *s, vx_point *e, vx_uint32 colour)
{
    vx_point cs, ce;
    if (!_PixelmapLineClip(&cs, &ce, s, e, self))
        return 0;
    gen_plot_arg arg = {self, colour, 0};
    _VxPixelmapLineTrace(cs.x, cs.y, ce.x, ce.y, plot_through_pixel_set, &arg);
    return arg.result;
}

static vx_int32 glyph_width(const vx_font *font, vx_uint8 code)
{
    return (font->flags & VX_FONTF_PROPORTIONAL) ? font->widths[code] : font->width;
}

vx_error _M_vx_device_pixelmap_gen_text(vx_pixelmap *self, vx_point *point, const vx_font *font, const char *text,
                                        vx_uint32 colour)
{
    if (!text)
        return 0;
    vx_int64 x = point->x, y = point->y;
    if (y + self->origin_y <= -(vx_int64)font->height || y + self->origin_y >= self->height ||
        x + self->origin_x >= self->width)
        return 0;
    for (const vx_uint8 *c = (const vx_uint8 *)text; *c && x + self->origin_x < self->width; c++) {
        vx_int32 w = glyph_width(font, *c);
        if (w > 0 && x + self->origin_x + w > 0) {
            vx_point p = {(vx_int32)x, (vx_int32)y};
            vx_rectangle bits = {0, 0, w, font->height};
            vx_error r = self->dispatch->copyBits(self, &p, font->glyphs + font->encoding[*c],
                                                  (vx_uint16)((w + 7) / 8), &bits, colour);
            if (r)
                return r;
        }
        x += w + 1;
    }
    return 0;
}

vx_error _M_vx_device_pixelmap_gen_textBounds(vx_pixelmap *, vx_rectangle *rect, const vx_font *font,
                                              const char *text)
{
    rect->x = 0;
    rect->y = 0;
    rect->h = font->height;
    if (!text) {
        rect->w = 0;
        return 0;
    }
    vx_int32 w = -1;
    for (const vx_uint8 *c = (const vx_uint8 *)text; *c; c++)
        w += glyph_width(font, *c) + 1;
    rect->w = w;
    return 0;
}

vx_error _M_vx_device_pixelmap_gen_copyBits(vx_pixelmap *self, vx_point *point, const vx_uint8 *src,
                                            vx_uint16 s_stride, vx_rectangle *bit_rect, vx_uint32 colour)
{
    for (vx_int32 j = bit_rect->y; j < bit_rect->y + bit_rect->h; j++) {
        const vx_uint8 *row = src + (vx_int64)j * s_stride;
        for (vx_int32 i = bit_rect->x; i < bit_rect->x + bit_rect->w; i++) {
            if (!(row[i >> 3] & (0x80 >> (i & 7))))
                continue;
            vx_point p = {point->x + i, point->y + j};
            vx_error r = self->dispatch->pixelSet(self, &p, colour);
            if (r)
                return r;
        }
    }
    return 0;
}

vx_error _M_vx_device_pixelmap_gen_flush(vx_pixelmap *)
{
    return 0;
}

vx_error _M_vx_device_pixelmap_gen_synchronise(vx_pixelmap *)
{
    return 0;
}

vx_error _M_vx_device_pixelmap_gen_directLock(vx_pixelmap *, vx_boolean)
{
    return 0;
}

vx_error _M_vx_device_pixelmap_gen_directUnlock(vx_pixelmap *)
{
    return 0;
}

vx_error _M_vx_device_pixelmap_gen_auxiliary1(vx_pixelmap *, void *)
{
    return VX_ERR_FAIL;
}

vx_error _M_vx_device_pixelmap_gen_auxiliary2(vx_pixelmap *, void *)
{
    return VX_ERR_FAIL;
}

vx_error _M_vx_device_pixelmap_gen_handleWindowEvent(vx_pixelmap *, void *)
{
    return 0;
}

vx_error _M_vx_device_pixelmap_gen_originSet(vx_pixelmap *self, vx_point *p)
{
    self->origin_x = (vx_int16)p->x;
    self->origin_y = (vx_int16)p->y;
    return 0;
}

vx_error _M_vx_device_pixelmap_gen_unused(vx_pixelmap *)
{
    return 0;
}

/* ---- The null device ---- */

vx_error _M_vx_device_pixelmap_null_resize(vx_pixelmap *, vx_int32, vx_int32)
{
    return 0;
}
vx_error _M_vx_device_pixelmap_null_copyTo(vx_pixelmap *, vx_pixelmap *)
{
    return 0;
}
vx_error _M_vx_device_pixelmap_null_copyFrom(vx_pixelmap *, vx_pixelmap *)
{
    return 0;
}
vx_error _M_vx_device_pixelmap_null_fill(vx_pixelmap *, vx_uint32)
{
    return 0;
}
vx_error _M_vx_device_pixelmap_null_doubleBuffer(vx_pixelmap *, vx_pixelmap *)
{
    return 0;
}
vx_error _M_vx_device_pixelmap_null_copyDirty(vx_pixelmap *, vx_pixelmap *, vx_rectangle *, vx_int32)
{
    return 0;
}
vx_error _M_vx_device_pixelmap_null_copyToDirty(vx_pixelmap *, vx_pixelmap *, vx_rectangle *, vx_int32)
{
    return 0;
}
vx_error _M_vx_device_pixelmap_null_copyFromDirty(vx_pixelmap *, vx_pixelmap *, vx_rectangle *, vx_int32)
{
    return 0;
}
vx_error _M_vx_device_pixelmap_null_fillDirty(vx_pixelmap *, vx_uint32, vx_rectangle *, vx_int32)
{
    return 0;
}
vx_error _M_vx_device_pixelmap_null_doubleBufferDirty(vx_pixelmap *, vx_pixelmap *, vx_rectangle *, vx_int32)
{
    return 0;
}
vx_error _M_vx_device_pixelmap_null_rectangleCopyTo(vx_pixelmap *, vx_point *, vx_pixelmap *, vx_rectangle *)
{
    return 0;
}
vx_error _M_vx_device_pixelmap_null_rectangleCopyFrom(vx_pixelmap *, vx_point *, vx_pixelmap *, vx_rectangle *)
{
    return 0;
}
vx_error _M_vx_device_pixelmap_null_rectangleStretchCopyTo(vx_pixelmap *, vx_rectangle *, vx_pixelmap *,
                                                           vx_rectangle *)
{
    return 0;
}
vx_error _M_vx_device_pixelmap_null_rectangleStretchCopyFrom(vx_pixelmap *, vx_rectangle *, vx_pixelmap *,
                                                             vx_rectangle *)
{
    return 0;
}
vx_error _M_vx_device_pixelmap_null_rectangleFill(vx_pixelmap *, vx_rectangle *, vx_uint32)
{
    return 0;
}
vx_error _M_vx_device_pixelmap_null_pixelSet(vx_pixelmap *, vx_point *, vx_uint32)
{
    return 0;
}
vx_error _M_vx_device_pixelmap_null_copyBits(vx_pixelmap *, vx_point *, const vx_uint8 *, vx_uint16, vx_rectangle *,
                                             vx_uint32)
{
    return 0;
}
vx_error _M_vx_device_pixelmap_null_pixelQuery(vx_pixelmap *, vx_uint32 *, vx_point *)
{
    return 0;
}
vx_error _M_vx_device_pixelmap_null_pixelAddressQuery(vx_pixelmap *, void **, vx_point *)
{
    return 0;
}
vx_error _M_vx_device_pixelmap_null_pixelAddressSet(vx_pixelmap *, void *)
{
    return 0;
}
vx_error _M_vx_device_pixelmap_null_unused(vx_pixelmap *)
{
    return 0;
}
