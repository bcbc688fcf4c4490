/*
 * vxpmops.cpp -- pixelmap operations: argument checks, packing of coordinates into
 * points and rectangles, and the call of the pixelmap's device method. The copies
 * between two pixelmaps choose which of the two devices does the work.
 */
#include <stdarg.h>

#include "vorlex/core/fw/vxdev.h"
#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxobject.h"
#include "vorlex/core/fw/vxres.h"
#include "vorlex/core/fw/vxtoken.h"
#include "vorlex/core/fw/vxtv.h"
#include "vorlex/core/pixelmap/vxpmdev.h"

/* Records built by hand have no device yet: they belong to the memory device. */
static inline const vx_device_pixelmap *dev(vx_pixelmap *pm)
{
    if (!pm->dispatch)
        pm->dispatch = &_VxDevicePixelmapMem;
    return pm->dispatch;
}

vx_pixelmap *VxPixelmapAllocateSub(vx_pixelmap *pm, vx_int32 x, vx_int32 y, vx_int32 w, vx_int32 h)
{
    VX_ASSERT_MSG(pm != NULL, "pm");
    vx_rectangle r = {x, y, w, h};
    vx_pixelmap *sub = NULL;
    if (dev(pm)->allocateSub(pm, &sub, &r) != 0)
        return NULL;
    return sub;
}

void VxPixelmapFree(vx_pixelmap *pm)
{
    VX_ASSERT_MSG(pm != NULL, "src");
    const vx_device_pixelmap *d = dev(pm);
    if (VxDevLastBeginQuery() == pm)
        VxDevLastBeginSet(NULL);
    if (pm->buffer) {
        VxObjectFree(pm->buffer);
        pm->buffer = NULL;
    }
    d->free(pm);
}

/* ---- Matching ---- */

/* The request of each match type: its USE_T value and PIXEL_BITS_I32 (-1: none). */
static const struct {
    const char *use;
    vx_int32 bits;
} match_requests[VX_PMMATCH_MAX] = {
    {"OFFSCREEN", -1}, {"DEPTH", 16},    {"DEPTH", -1},    {"HIDDEN", -1},
    {"HIDDEN_BUFFER", -1}, {"NO_RENDER", -1}, {"DEPTH", 8}, {"DEPTH", 32},
    {"DEPTH_15", 16},  {"DEPTH_31", 32}, {"DEPTH_FP15", 16}, {"DEPTH_FP16", 16},
};

static void request_add(vx_token_value *tv, int *n, const char *token, vx_int32 value)
{
    tv[*n].t = VxTokenFind(token);
    tv[*n].v.u64 = 0;
    tv[*n].v.i32 = value;
    (*n)++;
    tv[*n].t = 0;
    tv[*n].v.u64 = 0;
}

/* Fills tv with the request of match_type (room for 6 pairs); the number of pairs. */
static int match_request(vx_token_value *tv, vx_uint8 match_type)
{
    VX_ASSERT_MSG(match_type < VX_PMMATCH_MAX, "Invalid match type : match_type < VX_PMMATCH_MAX");
    int n = 0;
    tv[0].t = 0;
    tv[0].v.u64 = 0;
    request_add(tv, &n, "USE_T", (vx_int32)VxTokenFind(match_requests[match_type].use));
    if (match_requests[match_type].bits >= 0)
        request_add(tv, &n, "PIXEL_BITS_I32", match_requests[match_type].bits);
    return n;
}

vx_pixelmap *VxPixelmapMatchTV(vx_pixelmap *pm, vx_token_value *tv)
{
    VX_ASSERT_MSG(pm != NULL, "pm");
    vx_token use_t = VxTokenFind("USE_T"), use = 0;
    for (vx_token_value *p = tv; p && p->t; p++)
        if (p->t == use_t)
            use = p->v.t;
    if (!_VxPixelmapMatchUseAccepted(use))
        return NULL;
    vx_pixelmap *result = NULL;
    if (dev(pm)->match(pm, &result, tv) != 0)
        return NULL;
    return result;
}

vx_pixelmap *VxPixelmapMatch(vx_pixelmap *pm, vx_uint8 match_type)
{
    vx_token_value tv[8];
    match_request(tv, match_type);
    return VxPixelmapMatchTV(pm, tv);
}

vx_pixelmap *VxPixelmapClone(vx_pixelmap *pm)
{
    vx_token_value tv[2];
    tv[0].t = VxTokenFind("USE_T");
    tv[0].v.u64 = 0;
    tv[0].v.t = VxTokenFind("CLONE");
    tv[1].t = 0;
    tv[1].v.u64 = 0;
    return VxPixelmapMatchTV(pm, tv);
}

/* The checks of the typed forms. */
static void check_typed(vx_uint8 match_type, vx_uint8 pixelmap_type)
{
    VX_ASSERT_MSG(pixelmap_type < VX_PMT_MAX, "Invalid pixelmap type : pixelmap_type < VX_PMT_MAX");
    if (match_type == VX_PMMATCH_DEPTH_16)
        VX_ASSERT_MSG(pixelmap_type == VX_PMT_DEPTH_16,
                      "Pixelmap type incompatible with match type : pixelmap_type == VX_PMT_DEPTH_16");
    if (match_type == VX_PMMATCH_DEPTH)
        VX_ASSERT_MSG((pixelmap_type == VX_PMT_DEPTH_16) || (pixelmap_type == VX_PMT_DEPTH_32),
                      "Pixelmap type incompatible with match type : (pixelmap_type == VX_PMT_DEPTH_16) || "
                      "(pixelmap_type == VX_PMT_DEPTH_32)");
}

/* A typed request without bits of its own asks for the bits of the type, so that a
 * depth match gives a depth buffer of that type. */
static void add_typed(vx_token_value *tv, int *n, vx_uint8 match_type, vx_uint8 pixelmap_type)
{
    request_add(tv, n, "PIXEL_TYPE_U8", pixelmap_type);
    if (match_requests[match_type].bits < 0)
        request_add(tv, n, "PIXEL_BITS_I32", _VxPmTypeInfo[pixelmap_type].bits);
}

/* The result when it has the wanted type and size (-1: any), else it is freed. */
static vx_pixelmap *keep_if(vx_pixelmap *result, vx_int32 type, vx_int32 width, vx_int32 height)
{
    if (!result)
        return NULL;
    if ((type >= 0 && result->type != type) || (width >= 0 && (result->width != width || result->height != height))) {
        VxPixelmapFree(result);
        return NULL;
    }
    return result;
}

vx_pixelmap *VxPixelmapMatchSized(vx_pixelmap *pm, vx_uint8 match_type, vx_int32 width, vx_int32 height)
{
    vx_token_value tv[8];
    int n = match_request(tv, match_type);
    request_add(tv, &n, "WIDTH_I32", width);
    request_add(tv, &n, "HEIGHT_I32", height);
    return keep_if(VxPixelmapMatchTV(pm, tv), -1, width, height);
}

vx_pixelmap *VxPixelmapMatchTyped(vx_pixelmap *pm, vx_uint8 match_type, vx_uint8 pixelmap_type)
{
    vx_token_value tv[8];
    int n = match_request(tv, match_type);
    check_typed(match_type, pixelmap_type);
    add_typed(tv, &n, match_type, pixelmap_type);
    return keep_if(VxPixelmapMatchTV(pm, tv), pixelmap_type, -1, -1);
}

vx_pixelmap *VxPixelmapMatchTypedSized(vx_pixelmap *pm, vx_uint8 match_type, vx_uint8 pixelmap_type,
                                       vx_int32 width, vx_int32 height)
{
    vx_token_value tv[8];
    int n = match_request(tv, match_type);
    check_typed(match_type, pixelmap_type);
    add_typed(tv, &n, match_type, pixelmap_type);
    request_add(tv, &n, "WIDTH_I32", width);
    request_add(tv, &n, "HEIGHT_I32", height);
    return keep_if(VxPixelmapMatchTV(pm, tv), pixelmap_type, width, height);
}

vx_pixelmap *VxPixelmapResize(vx_pixelmap *pm, vx_int32 width, vx_int32 height)
{
    VX_ASSERT_MSG(pm != NULL, "src");
    return dev(pm)->resize(pm, width, height) == 0 ? pm : NULL;
}

void VxPixelmapFill(vx_pixelmap *pm, vx_uint32 colour)
{
    VX_ASSERT_MSG(pm != NULL, "pm");
    dev(pm)->fill(pm, colour);
}

void VxPixelmapRectangle(vx_pixelmap *pm, vx_int32 x, vx_int32 y, vx_int32 w, vx_int32 h, vx_uint32 colour)
{
    VX_ASSERT_MSG(pm != NULL, "pm");
    vx_rectangle r = {x, y, w, h};
    dev(pm)->rectangle(pm, &r, colour);
}

void VxPixelmapRectangle2(vx_pixelmap *pm, vx_int32 x, vx_int32 y, vx_int32 w, vx_int32 h, vx_uint32 colour_tl,
                          vx_uint32 colour_br)
{
    VX_ASSERT_MSG(pm != NULL, "pm");
    vx_rectangle r = {x, y, w, h};
    dev(pm)->rectangle2(pm, &r, colour_tl, colour_br);
}

/* Which device carries out a copy from src into dst (see the header of vxpixelmap.h):
 * 0 dst's plain method, 1 src's From method, 2 dst's To method, -1 not possible. */
static int copy_route(vx_pixelmap *dst, vx_pixelmap *src)
{
    const vx_device_pixelmap *dd = dev(dst), *sd = dev(src);
    struct vx_device *ddev = dd->device(dst), *sdev = sd->device(src);
    if (ddev == sdev)
        return 0;
    if (src->flags & VX_PMF_NO_ACCESS) {
        if (!(dst->flags & VX_PMF_NO_ACCESS))
            return 1;
        /* Both out of reach: only through a buffer of src on dst's device. */
        if (!src->buffer)
            return -1;
        if (VxObjectDispatch(src->buffer)->device(src->buffer) != ddev)
            return -1;
    }
    return 2;
}

vx_error VxPixelmapCopy(vx_pixelmap *dst, vx_pixelmap *src)
{
    VX_ASSERT_MSG(dst != NULL, "dst");
    VX_ASSERT_MSG(src != NULL, "src");
    switch (copy_route(dst, src)) {
    case 0: return dst->dispatch->copy(dst, src);
    case 1: return src->dispatch->copyFrom(src, dst);
    case 2: return dst->dispatch->copyTo(dst, src);
    default: return VX_ERR_UNSUPPORTED;
    }
}

vx_error VxPixelmapRectangleCopy(vx_pixelmap *dst, vx_int32 dx, vx_int32 dy, vx_pixelmap *src, vx_int32 sx,
                                 vx_int32 sy, vx_int32 w, vx_int32 h)
{
    VX_ASSERT_MSG(dst != NULL, "dst");
    VX_ASSERT_MSG(src != NULL, "src");
    vx_point p = {dx, dy};
    vx_rectangle r = {sx, sy, w, h};
    switch (copy_route(dst, src)) {
    case 0: return dst->dispatch->rectangleCopy(dst, &p, src, &r);
    case 1: return src->dispatch->rectangleCopyFrom(src, &p, dst, &r);
    case 2: return dst->dispatch->rectangleCopyTo(dst, &p, src, &r);
    default: return VX_ERR_UNSUPPORTED;
    }
}

vx_error VxPixelmapRectangleStretchCopy(vx_pixelmap *dst, vx_int32 dx, vx_int32 dy, vx_int32 dw, vx_int32 dh,
                                        vx_pixelmap *src, vx_int32 sx, vx_int32 sy, vx_int32 sw, vx_int32 sh)
{
    VX_ASSERT_MSG(dst != NULL, "dst");
    VX_ASSERT_MSG(src != NULL, "src");
    vx_rectangle d = {dx, dy, dw, dh};
    vx_rectangle s = {sx, sy, sw, sh};
    switch (copy_route(dst, src)) {
    case 0: return dst->dispatch->rectangleStretchCopy(dst, &d, src, &s);
    case 1: return src->dispatch->rectangleStretchCopyFrom(src, &s, dst, &d);
    case 2: return dst->dispatch->rectangleStretchCopyTo(dst, &d, src, &s);
    default: return VX_ERR_UNSUPPORTED;
    }
}

void VxPixelmapRectangleFill(vx_pixelmap *pm, vx_int32 x, vx_int32 y, vx_int32 w, vx_int32 h, vx_uint32 colour)
{
    VX_ASSERT_MSG(pm != NULL, "pm");
    vx_rectangle r = {x, y, w, h};
    dev(pm)->rectangleFill(pm, &r, colour);
}

void VxPixelmapDirtyRectangleCopy(vx_pixelmap *dst, vx_pixelmap *src, vx_int32 x, vx_int32 y, vx_int32 w, vx_int32 h)
{
    VX_ASSERT_MSG(dst != NULL, "dst");
    VX_ASSERT_MSG(src != NULL, "src");
    VX_ASSERT_MSG((src->width == dst->width) && (src->height == dst->height),
                  "(src->width == dst->width) && (src->height == dst->height)");
    vx_rectangle r = {x, y, w, h};
    switch (copy_route(dst, src)) {
    case 0: dst->dispatch->copyDirty(dst, src, &r, 1); break;
    case 1: src->dispatch->copyFromDirty(src, dst, &r, 1); break;
    case 2: dst->dispatch->copyToDirty(dst, src, &r, 1); break;
    default: break;
    }
}

void VxPixelmapDirtyRectangleClear(vx_pixelmap *pm, vx_int32 x, vx_int32 y, vx_int32 w, vx_int32 h, vx_uint32 colour)
{
    VX_ASSERT_MSG(pm != NULL, "pm");
    vx_rectangle r = {x, y, w, h};
    dev(pm)->fillDirty(pm, colour, &r, 1);
}

void VxPixelmapDirtyRectangleDoubleBuffer(vx_pixelmap *dst, vx_pixelmap *src, vx_int32 x, vx_int32 y, vx_int32 w,
                                          vx_int32 h)
{
    VX_ASSERT_MSG(dst != NULL, "dst");
    VX_ASSERT_MSG(src != NULL, "src");
    dev(src);
    vx_rectangle r = {x, y, w, h};
    dev(dst)->doubleBufferDirty(dst, src, &r, 1);
}

void VxPixelmapPixelSet(vx_pixelmap *pm, vx_int32 x, vx_int32 y, vx_uint32 colour)
{
    VX_ASSERT_MSG(pm != NULL, "pm");
    vx_point p = {x, y};
    dev(pm)->pixelSet(pm, &p, colour);
}

vx_uint32 VxPixelmapPixelQuery(vx_pixelmap *pm, vx_int32 x, vx_int32 y)
{
    VX_ASSERT_MSG(pm != NULL, "pm");
    vx_point p = {x, y};
    vx_uint32 colour = 0;
    if (dev(pm)->pixelQuery(pm, &colour, &p) != 0)
        return 0;
    return colour;
}

void VxPixelmapCopyBits(vx_pixelmap *pm, vx_int32 x, vx_int32 y, const vx_uint8 *bits, vx_uint16 stride,
                        vx_int32 first_bit, vx_int32 end_bit, vx_int32 rows, vx_uint32 colour)
{
    VX_ASSERT_MSG(pm != NULL, "pm");
    vx_point p = {x, y};
    vx_rectangle r = {first_bit, 0, end_bit - first_bit, rows};
    dev(pm)->copyBits(pm, &p, bits, stride, &r, colour);
}

vx_error VxPixelmapStretchCopy(vx_pixelmap *dst, vx_pixelmap *src)
{
    VX_ASSERT_MSG(dst != NULL, "dst");
    VX_ASSERT_MSG(src != NULL, "src");
    if (dst->width == src->width && dst->height == src->height)
        return VxPixelmapCopy(dst, src);
    return VxPixelmapRectangleStretchCopy(dst, -dst->origin_x, -dst->origin_y, dst->width, dst->height, src,
                                          -src->origin_x, -src->origin_y, src->width, src->height);
}

void VxPixelmapLine(vx_pixelmap *pm, vx_int32 x1, vx_int32 y1, vx_int32 x2, vx_int32 y2, vx_uint32 colour)
{
    VX_ASSERT_MSG(pm != NULL, "pm");
    vx_point s = {x1, y1}, e = {x2, y2};
    dev(pm)->line(pm, &s, &e, colour);
}

void VxPixelmapDoubleBuffer(vx_pixelmap *dst, vx_pixelmap *src)
{
    VX_ASSERT_MSG(dst != NULL, "dst");
    VX_ASSERT_MSG(src != NULL, "src");
    dev(src);
    dev(dst)->doubleBuffer(dst, src);
}

void VxPixelmapText(vx_pixelmap *pm, vx_int32 x, vx_int32 y, vx_uint32 colour, const vx_font *font, const char *text)
{
    VX_ASSERT_MSG(pm != NULL, "pm");
    vx_point p = {x, y};
    dev(pm)->text(pm, &p, font ? font : &_VxFontDefault, text, colour);
}

void VxPixelmapTextF(vx_pixelmap *pm, vx_int32 x, vx_int32 y, vx_uint32 colour, const vx_font *font,
                     const char *format, ...)
{
    char *text = VxScratchString();
    va_list args;
    va_start(args, format);
    VxVSprintfN(text, (size_t)VxScratchStringSize(), format, args);
    va_end(args);
    VxPixelmapText(pm, x, y, colour, font, text);
}

vx_uint16 VxPixelmapTextWidth(vx_pixelmap *, const vx_font *font, const char *text)
{
    if (!font)
        font = &_VxFontDefault;
    if (!text)
        return font->width;
    if (!*text)
        return 0;
    vx_int32 w = 0;
    if (!(font->flags & VX_FONTF_PROPORTIONAL)) {
        w = (font->width + 1) * (vx_int32)VxStrLen(text) - 1;
    } else {
        for (const vx_uint8 *c = (const vx_uint8 *)text; *c; c++)
            w += font->widths[*c] + 1;
        w -= 1;
    }
    return (vx_uint16)w;
}

vx_uint16 VxPixelmapTextHeight(vx_pixelmap *, const vx_font *font)
{
    return (font ? font : &_VxFontDefault)->height;
}

vx_uint16 VxPixelmapFileSize(vx_pixelmap *pm)
{
    return _VxPmTypeInfo[pm->type].file_size;
}

vx_uint16 VxPixelmapPixelBits(vx_pixelmap *pm)
{
    return _VxPmTypeInfo[pm->type].bits;
}

vx_uint16 VxPixelmapChannels(vx_pixelmap *pm)
{
    return _VxPmTypeInfo[pm->type].channels;
}

/* Palettes live in a device's colour lookup table object (CLUT_O). No device of this
 * system has one, so a memory pixelmap's query fails and nothing is set. */
vx_error VxPixelmapPaletteEntrySetMany(vx_pixelmap *pm, vx_int32 index, vx_int32 count, const vx_colour *entries)
{
    VX_ASSERT_MSG(pm != NULL, "pm");
    (void)index;
    (void)count;
    (void)entries;
    return _VxPixelmapClutQuery(pm, NULL);
}

void VxPixelmapPaletteSet(vx_pixelmap *pm, vx_pixelmap *pal)
{
    VX_ASSERT_MSG(pal != NULL, "pal");
    VX_ASSERT_MSG(pm != NULL, "pm");
    _VxPixelmapClutQuery(pm, NULL);
}

void VxPixelmapPaletteEntrySet(vx_pixelmap *pm, vx_int32 index, vx_colour colour)
{
    VxPixelmapPaletteEntrySetMany(pm, index, 1, &colour);
}

vx_pixelmap *VxPixelmapDirectLock(vx_pixelmap *pm, vx_boolean block)
{
    VX_ASSERT_MSG(pm != NULL, "src");
    return dev(pm)->directLock(pm, block) == 0 ? pm : NULL;
}

vx_pixelmap *VxPixelmapDirectUnlock(vx_pixelmap *pm)
{
    VX_ASSERT_MSG(pm != NULL, "src");
    return dev(pm)->directUnlock(pm) == 0 ? pm : NULL;
}

vx_error VxPixelmapAuxiliary1(vx_pixelmap *pm, void *arg)
{
    VX_ASSERT_MSG(pm != NULL, "src");
    return dev(pm)->auxiliary1(pm, arg);
}

vx_error VxPixelmapAuxiliary2(vx_pixelmap *pm, void *arg)
{
    VX_ASSERT_MSG(pm != NULL, "src");
    return dev(pm)->auxiliary2(pm, arg);
}

vx_error VxPixelmapHandleWindowEvent(vx_pixelmap *pm, void *event)
{
    VX_ASSERT_MSG(pm != NULL, "src");
    return dev(pm)->handleWindowEvent(pm, event);
}
