/*
 * vxpmdev.h -- the pixelmap device interface: the method table every pixelmap's
 * `dispatch` points to, the memory device that owns every pixelmap in this system, the
 * generic methods a device may borrow (an operation expressed through its other
 * methods), the null device, and the clip functions that keep every method inside its
 * pixelmap.
 *
 * The table begins with the common object methods (vxobject.h), so a pixelmap is an
 * object like any other. Methods take their own pixelmap first and return 0, VX_ERR_FAIL or
 * VX_ERR_UNSUPPORTED unless said otherwise. Points and rectangles are relative to the
 * pixelmap's origin; the clip functions turn them into pixel positions.
 *
 * Platform services: none.
 */
#pragma once

#include "vorlex/core/fw/vxobject.h"
#include "vorlex/core/pixelmap/vxpixelmap.h"

struct vx_device_pixelmap {
    VX_OBJECT_METHODS(vx_pixelmap)

    /* Device pixelmap methods. */
    vx_error (*validSource)(vx_pixelmap *self, vx_boolean *bp, struct vx_object *h);
    vx_error (*resize)(vx_pixelmap *self, vx_int32 width, vx_int32 height);
    vx_error (*match)(vx_pixelmap *self, vx_pixelmap **newpm, struct vx_token_value *tv);
    vx_error (*allocateSub)(vx_pixelmap *self, vx_pixelmap **newpm, vx_rectangle *rect);
    vx_error (*copy)(vx_pixelmap *self, vx_pixelmap *src);
    vx_error (*copyTo)(vx_pixelmap *self, vx_pixelmap *src);
    vx_error (*copyFrom)(vx_pixelmap *self, vx_pixelmap *dest);
    vx_error (*fill)(vx_pixelmap *self, vx_uint32 colour);
    vx_error (*doubleBuffer)(vx_pixelmap *self, vx_pixelmap *src);
    vx_error (*copyDirty)(vx_pixelmap *self, vx_pixelmap *src, vx_rectangle *dirty, vx_int32 count);
    vx_error (*copyToDirty)(vx_pixelmap *self, vx_pixelmap *src, vx_rectangle *dirty, vx_int32 count);
    vx_error (*copyFromDirty)(vx_pixelmap *self, vx_pixelmap *dest, vx_rectangle *dirty, vx_int32 count);
    vx_error (*fillDirty)(vx_pixelmap *self, vx_uint32 colour, vx_rectangle *dirty, vx_int32 count);
    vx_error (*doubleBufferDirty)(vx_pixelmap *self, vx_pixelmap *src, vx_rectangle *dirty, vx_int32 count);
    vx_error (*rectangle)(vx_pixelmap *self, vx_rectangle *rect, vx_uint32 colour);
    vx_error (*rectangle2)(vx_pixelmap *self, vx_rectangle *rect, vx_uint32 colour_tl, vx_uint32 colour_br);
    vx_error (*rectangleCopy)(vx_pixelmap *self, vx_point *p, vx_pixelmap *src, vx_rectangle *r);
    vx_error (*rectangleCopyTo)(vx_pixelmap *self, vx_point *p, vx_pixelmap *src, vx_rectangle *r);
    vx_error (*rectangleCopyFrom)(vx_pixelmap *self, vx_point *p, vx_pixelmap *dest, vx_rectangle *r);
    vx_error (*rectangleStretchCopy)(vx_pixelmap *self, vx_rectangle *d, vx_pixelmap *src, vx_rectangle *s);
    vx_error (*rectangleStretchCopyTo)(vx_pixelmap *self, vx_rectangle *d, vx_pixelmap *src, vx_rectangle *s);
    vx_error (*rectangleStretchCopyFrom)(vx_pixelmap *self, vx_rectangle *s, vx_pixelmap *dest, vx_rectangle *d);
    vx_error (*rectangleFill)(vx_pixelmap *self, vx_rectangle *rect, vx_uint32 colour);
    vx_error (*pixelSet)(vx_pixelmap *self, vx_point *p, vx_uint32 colour);
    vx_error (*line)(vx_pixelmap *self, vx_point *s, vx_point *e, vx_uint32 colour);
    vx_error (*copyBits)(vx_pixelmap *self, vx_point *point, const vx_uint8 *src, vx_uint16 s_stride,
                         vx_rectangle *bit_rect, vx_uint32 colour);
    vx_error (*text)(vx_pixelmap *self, vx_point *point, const vx_font *font, const char *text, vx_uint32 colour);
    vx_error (*textBounds)(vx_pixelmap *self, vx_rectangle *rect, const vx_font *font, const char *text);
    vx_error (*rowSize)(vx_pixelmap *self, vx_uint32 *sizep);
    vx_error (*rowSet)(vx_pixelmap *self, void *buffer, vx_uint32 size);
    vx_error (*rowQuery)(vx_pixelmap *self, void *buffer, vx_uint32 size);
    vx_error (*pixelQuery)(vx_pixelmap *self, vx_uint32 *pcolour, vx_point *p);
    vx_error (*pixelAddressQuery)(vx_pixelmap *self, void **paddress, vx_point *p);
    vx_error (*pixelAddressSet)(vx_pixelmap *self, void *address);
    vx_error (*originSet)(vx_pixelmap *self, vx_point *p);
    vx_error (*flush)(vx_pixelmap *self);
    vx_error (*synchronise)(vx_pixelmap *self);
    vx_error (*directLock)(vx_pixelmap *self, vx_boolean block);
    vx_error (*directUnlock)(vx_pixelmap *self);
    vx_error (*auxiliary1)(vx_pixelmap *self, void *arg);
    vx_error (*auxiliary2)(vx_pixelmap *self, void *arg);
    vx_error (*handleWindowEvent)(vx_pixelmap *self, void *event);
};

/* The memory device's table. */
extern const vx_device_pixelmap _VxDevicePixelmapMem;

/* The pixelmap state (templates, anchor); see VxPixelmapStateQuery. */
extern vx_pixelmap_state _VxPixelmapState;

/* ---- Clip functions: 0 means nothing is left to draw ---- */

int _PixelmapPointClip(vx_point *out, const vx_point *in, const vx_pixelmap *pm); /* 2 inside, else 0 */
int _PixelmapLineClip(vx_point *s_out, vx_point *e_out, const vx_point *s_in, const vx_point *e_in,
                      const vx_pixelmap *pm);
int _PixelmapRectangleClip(vx_rectangle *out, const vx_rectangle *in, const vx_pixelmap *pm);
/* A copy of source rectangle r_in to destination point p_in; both clipped. */
int _PixelmapRectangleClipTwo(vx_rectangle *r_out, vx_point *p_out, const vx_rectangle *r_in, const vx_point *p_in,
                              const vx_pixelmap *pm_dst, const vx_pixelmap *pm_src);
/* A bit mask's rectangle (in mask coordinates, no origin) drawn at point p_in. */
int _PixelmapCopyBitsClip(vx_rectangle *r_out, vx_point *p_out, const vx_rectangle *r_in, const vx_point *p_in,
                          const vx_pixelmap *pm);
int _PixelmapStretchClip(vx_rectangle *first_out, vx_rectangle *second_out, const vx_rectangle *first_in,
                         const vx_rectangle *second_in, const vx_pixelmap *second_pm, const vx_pixelmap *first_pm);

/* The colour lookup table object of pm (token CLUT_O) through its query method; the
 * query's status (a memory pixelmap has none). */
vx_error _VxPixelmapClutQuery(vx_pixelmap *pm, struct vx_object **clut);

/* True for the USE_T values a match request may carry to a device (CLONE, OFFSCREEN,
 * HIDDEN, HIDDEN_BUFFER, NO_RENDER, DEPTH). */
vx_boolean _VxPixelmapMatchUseAccepted(vx_token use);

/* Traces the line between two pixel positions with the symmetric double-step method,
 * from both ends towards the middle, calling plot once for every pixel. */
typedef void vx_pm_plot_cbfn(vx_int32 x, vx_int32 y, void *arg);
void _VxPixelmapLineTrace(vx_int32 x0, vx_int32 y0, vx_int32 x1, vx_int32 y1, vx_pm_plot_cbfn *plot, void *arg);

/* ---- Memory device methods ---- */

void _M_vx_device_pixelmap_mem_free(vx_pixelmap *self);
const char *_M_vx_device_pixelmap_mem_identifier(vx_pixelmap *self);
vx_token _M_vx_device_pixelmap_mem_type(vx_pixelmap *self);
vx_boolean _M_vx_device_pixelmap_mem_isType(vx_pixelmap *self, vx_token t);
struct vx_device *_M_vx_device_pixelmap_mem_device(vx_pixelmap *self);
vx_int32 _M_vx_device_pixelmap_mem_space(vx_pixelmap *self);
struct vx_tv_template *_M_vx_device_pixelmap_mem_templateQuery(vx_pixelmap *self);
vx_error _M_vx_device_pixelmap_mem_validSource(vx_pixelmap *self, vx_boolean *bp, struct vx_object *h);
vx_error _M_vx_device_pixelmap_mem_resize(vx_pixelmap *self, vx_int32 width, vx_int32 height);
vx_error _M_vx_device_pixelmap_mem_match(vx_pixelmap *self, vx_pixelmap **newpm, struct vx_token_value *tv);
vx_error _M_vx_device_pixelmap_mem_allocateSub(vx_pixelmap *self, vx_pixelmap **newpm, vx_rectangle *rect);
vx_error _M_vx_device_pixelmap_mem_copyTo(vx_pixelmap *self, vx_pixelmap *src);
vx_error _M_vx_device_pixelmap_mem_copyFrom(vx_pixelmap *self, vx_pixelmap *dest);
vx_error _M_vx_device_pixelmap_mem_fill(vx_pixelmap *self, vx_uint32 colour);
vx_error _M_vx_device_pixelmap_mem_doubleBuffer(vx_pixelmap *self, vx_pixelmap *src);
vx_error _M_vx_device_pixelmap_mem_copyDirty(vx_pixelmap *self, vx_pixelmap *src, vx_rectangle *dirty, vx_int32 n);
vx_error _M_vx_device_pixelmap_mem_copyToDirty(vx_pixelmap *self, vx_pixelmap *src, vx_rectangle *dirty, vx_int32 n);
vx_error _M_vx_device_pixelmap_mem_copyFromDirty(vx_pixelmap *self, vx_pixelmap *dest, vx_rectangle *dirty,
                                                 vx_int32 n);
vx_error _M_vx_device_pixelmap_mem_fillDirty(vx_pixelmap *self, vx_uint32 colour, vx_rectangle *dirty, vx_int32 n);
vx_error _M_vx_device_pixelmap_mem_doubleBufferDirty(vx_pixelmap *self, vx_pixelmap *src, vx_rectangle *dirty,
                                                     vx_int32 n);
vx_error _M_vx_device_pixelmap_mem_rectangleCopyTo(vx_pixelmap *self, vx_point *p, vx_pixelmap *src, vx_rectangle *r);
vx_error _M_vx_device_pixelmap_mem_rectangleCopyFrom(vx_pixelmap *self, vx_point *p, vx_pixelmap *dest,
                                                     vx_rectangle *r);
vx_error _M_vx_device_pixelmap_mem_rectangleStretchCopyTo(vx_pixelmap *self, vx_rectangle *d, vx_pixelmap *src,
                                                          vx_rectangle *s);
vx_error _M_vx_device_pixelmap_mem_rectangleStretchCopyFrom(vx_pixelmap *self, vx_rectangle *s, vx_pixelmap *dest,
                                                            vx_rectangle *d);
vx_error _M_vx_device_pixelmap_mem_rectangleFill(vx_pixelmap *self, vx_rectangle *rect, vx_uint32 colour);
vx_error _M_vx_device_pixelmap_mem_pixelSet(vx_pixelmap *self, vx_point *p, vx_uint32 colour);
vx_error _M_vx_device_pixelmap_mem_line(vx_pixelmap *self, vx_point *s, vx_point *e, vx_uint32 colour);
vx_error _M_vx_device_pixelmap_mem_copyBits(vx_pixelmap *self, vx_point *point, const vx_uint8 *src,
                                            vx_uint16 s_stride, vx_rectangle *bit_rect, vx_uint32 colour);
vx_error _M_vx_device_pixelmap_mem_rowSize(vx_pixelmap *self, vx_uint32 *sizep);
vx_error _M_vx_device_pixelmap_mem_rowSet(vx_pixelmap *self, void *buffer, vx_uint32 size);
vx_error _M_vx_device_pixelmap_mem_rowQuery(vx_pixelmap *self, void *buffer, vx_uint32 size);
vx_error _M_vx_device_pixelmap_mem_pixelQuery(vx_pixelmap *self, vx_uint32 *pcolour, vx_point *p);
vx_error _M_vx_device_pixelmap_mem_pixelAddressQuery(vx_pixelmap *self, void **paddress, vx_point *p);
vx_error _M_vx_device_pixelmap_mem_pixelAddressSet(vx_pixelmap *self, void *address);
vx_error _M_vx_device_pixelmap_mem_originSet(vx_pixelmap *self, vx_point *p);
vx_error _M_vx_device_pixelmap_mem_flush(vx_pixelmap *self);
vx_error _M_vx_device_pixelmap_mem_synchronise(vx_pixelmap *self);
vx_error _M_vx_device_pixelmap_mem_directLock(vx_pixelmap *self, vx_boolean block);
vx_error _M_vx_device_pixelmap_mem_directUnlock(vx_pixelmap *self);

/* Work counters of the memory device's block operations (copies and fills): a whole
 * copy of two contiguous pixelmaps is one operation, a row-by-row copy one per row. */
typedef struct vx_pm_mem_stats {
    vx_uint32 operations;
    vx_uint64 bytes;
} vx_pm_mem_stats;

extern vx_pm_mem_stats _VxPmMemStats;

/* ---- Generic methods ---- */

vx_error _M_vx_device_pixelmap_gen_copy(vx_pixelmap *self, vx_pixelmap *src);
vx_error _M_vx_device_pixelmap_gen_copyTo(vx_pixelmap *self, vx_pixelmap *src);
vx_error _M_vx_device_pixelmap_gen_copyFrom(vx_pixelmap *self, vx_pixelmap *dest);
vx_error _M_vx_device_pixelmap_gen_fill(vx_pixelmap *self, vx_uint32 colour);
vx_error _M_vx_device_pixelmap_gen_doubleBuffer(vx_pixelmap *self, vx_pixelmap *src);
vx_error _M_vx_device_pixelmap_gen_copyDirty(vx_pixelmap *self, vx_pixelmap *src, vx_rectangle *dirty, vx_int32 n);
vx_error _M_vx_device_pixelmap_gen_copyToDirty(vx_pixelmap *self, vx_pixelmap *src, vx_rectangle *dirty, vx_int32 n);
vx_error _M_vx_device_pixelmap_gen_copyFromDirty(vx_pixelmap *self, vx_pixelmap *dest, vx_rectangle *dirty,
                                                 vx_int32 n);
vx_error _M_vx_device_pixelmap_gen_fillDirty(vx_pixelmap *self, vx_uint32 colour, vx_rectangle *dirty, vx_int32 n);
vx_error _M_vx_device_pixelmap_gen_doubleBufferDirty(vx_pixelmap *self, vx_pixelmap *src, vx_rectangle *dirty,
                                                     vx_int32 n);
vx_error _M_vx_device_pixelmap_gen_rectangle(vx_pixelmap *self, vx_rectangle *rect, vx_uint32 colour);
vx_error _M_vx_device_pixelmap_gen_rectangle2(vx_pixelmap *self, vx_rectangle *rect, vx_uint32 colour_tl,
                                              vx_uint32 colour_br);
vx_error _M_vx_device_pixelmap_gen_line(vx_pixelmap *self, vx_point *s, vx_point *e, vx_uint32 colour);
vx_error _M_vx_device_pixelmap_gen_text(vx_pixelmap *self, vx_point *point, const vx_font *font, const char *text,
                                        vx_uint32 colour);
vx_error _M_vx_device_pixelmap_gen_textBounds(vx_pixelmap *self, vx_rectangle *rect, const vx_font *font,
                                              const char *text);
vx_error _M_vx_device_pixelmap_gen_copyBits(vx_pixelmap *self, vx_point *point, const vx_uint8 *src,
                                            vx_uint16 s_stride, vx_rectangle *bit_rect, vx_uint32 colour);
vx_error _M_vx_device_pixelmap_gen_flush(vx_pixelmap *self);
vx_error _M_vx_device_pixelmap_gen_synchronise(vx_pixelmap *self);
vx_error _M_vx_device_pixelmap_gen_directLock(vx_pixelmap *self, vx_boolean block);
vx_error _M_vx_device_pixelmap_gen_directUnlock(vx_pixelmap *self);
vx_error _M_vx_device_pixelmap_gen_auxiliary1(vx_pixelmap *self, void *arg);
vx_error _M_vx_device_pixelmap_gen_auxiliary2(vx_pixelmap *self, void *arg);
vx_error _M_vx_device_pixelmap_gen_handleWindowEvent(vx_pixelmap *self, void *event);
vx_error _M_vx_device_pixelmap_gen_originSet(vx_pixelmap *self, vx_point *p);
vx_error _M_vx_device_pixelmap_gen_unused(vx_pixelmap *self);

/* ---- The null device: every operation does nothing and succeeds ---- */

vx_error _M_vx_device_pixelmap_null_resize(vx_pixelmap *self, vx_int32 width, vx_int32 height);
vx_error _M_vx_device_pixelmap_null_copyTo(vx_pixelmap *self, vx_pixelmap *src);
vx_error _M_vx_device_pixelmap_null_copyFrom(vx_pixelmap *self, vx_pixelmap *dest);
vx_error _M_vx_device_pixelmap_null_fill(vx_pixelmap *self, vx_uint32 colour);
vx_error _M_vx_device_pixelmap_null_doubleBuffer(vx_pixelmap *self, vx_pixelmap *src);
vx_error _M_vx_device_pixelmap_null_copyDirty(vx_pixelmap *self, vx_pixelmap *src, vx_rectangle *dirty, vx_int32 n);
vx_error _M_vx_device_pixelmap_null_copyToDirty(vx_pixelmap *self, vx_pixelmap *src, vx_rectangle *dirty,
                                                vx_int32 n);
vx_error _M_vx_device_pixelmap_null_copyFromDirty(vx_pixelmap *self, vx_pixelmap *dest, vx_rectangle *dirty,
                                                  vx_int32 n);
vx_error _M_vx_device_pixelmap_null_fillDirty(vx_pixelmap *self, vx_uint32 colour, vx_rectangle *dirty, vx_int32 n);
vx_error _M_vx_device_pixelmap_null_doubleBufferDirty(vx_pixelmap *self, vx_pixelmap *src, vx_rectangle *dirty,
                                                      vx_int32 n);
vx_error _M_vx_device_pixelmap_null_rectangleCopyTo(vx_pixelmap *self, vx_point *p, vx_pixelmap *src,
                                                    vx_rectangle *r);
vx_error _M_vx_device_pixelmap_null_rectangleCopyFrom(vx_pixelmap *self, vx_point *p, vx_pixelmap *dest,
                                                      vx_rectangle *r);
vx_error _M_vx_device_pixelmap_null_rectangleStretchCopyTo(vx_pixelmap *self, vx_rectangle *d, vx_pixelmap *src,
                                                           vx_rectangle *s);
vx_error _M_vx_device_pixelmap_null_rectangleStretchCopyFrom(vx_pixelmap *self, vx_rectangle *s, vx_pixelmap *dest,
                                                             vx_rectangle *d);
vx_error _M_vx_device_pixelmap_null_rectangleFill(vx_pixelmap *self, vx_rectangle *rect, vx_uint32 colour);
vx_error _M_vx_device_pixelmap_null_pixelSet(vx_pixelmap *self, vx_point *p, vx_uint32 colour);
vx_error _M_vx_device_pixelmap_null_copyBits(vx_pixelmap *self, vx_point *point, const vx_uint8 *src,
                                             vx_uint16 s_stride, vx_rectangle *bit_rect, vx_uint32 colour);
vx_error _M_vx_device_pixelmap_null_pixelQuery(vx_pixelmap *self, vx_uint32 *pcolour, vx_point *p);
vx_error _M_vx_device_pixelmap_null_pixelAddressQuery(vx_pixelmap *self, void **paddress, vx_point *p);
vx_error _M_vx_device_pixelmap_null_pixelAddressSet(vx_pixelmap *self, void *address);
vx_error _M_vx_device_pixelmap_null_unused(vx_pixelmap *self);
