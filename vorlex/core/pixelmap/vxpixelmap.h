/*
 * vxpixelmap.h -- pixelmaps: the library's images (textures, palettes, lookup tables,
 * fonts, the screen and back buffers, splash images).
 *
 * A pixelmap is a device object: its first field points to the method table of the
 * device that owns its pixels, and every operation below checks its arguments and
 * calls that table. In this system every pixelmap belongs to the memory device, whose
 * pixels are plain memory (vxpmdev.h). Coordinates passed to the operations are
 * relative to the pixelmap's origin: point (x, y) is pixel (x + origin_x, y + origin_y).
 *
 * Pixel (x, y) after the origin lies at pixels + (base_y + y) * row_bytes +
 * (base_x + x) * (bits / 8). Colours are 32-bit values whose low bytes hold the pixel;
 * 3-byte pixels are stored low byte first. The colour types hold: RGBX_888 and RGB_888
 * 0x00RRGGBB, RGBA_8888 0xAARRGGBB, RGB_565 and RGB_555 red in the high bits. A palette
 * is a pixelmap one pixel wide with one entry per row.
 *
 * Pixelmap files (".pix"): vxpmfile.h.
 *
 * Platform services: none; memory comes from the resource tree (vxres.h).
 */
#pragma once

#include "vorlex/core/fw/vxtypes.h"

struct vx_object;
struct vx_device;
struct vx_token_value;
struct vx_tv_template;
typedef struct vx_device_pixelmap vx_device_pixelmap;

/* Points and rectangles of the operations: 32-bit, relative to the origin. */
typedef struct vx_point {
    vx_int32 x, y;
} vx_point;

typedef struct vx_rectangle {
    vx_int32 x, y, w, h;
} vx_rectangle;

/* Pixel types. */
#define VX_PMT_INDEX_1 0
#define VX_PMT_INDEX_2 1
#define VX_PMT_INDEX_4 2
#define VX_PMT_INDEX_8 3
#define VX_PMT_RGB_555 4
#define VX_PMT_RGB_565 5
#define VX_PMT_RGB_888 6
#define VX_PMT_RGBX_888 7
#define VX_PMT_RGBA_8888 8
#define VX_PMT_YUYV_8888 9
#define VX_PMT_YUV_888 10
#define VX_PMT_DEPTH_16 11
#define VX_PMT_DEPTH_32 12
#define VX_PMT_ALPHA_8 13
#define VX_PMT_INDEXA_88 14
#define _VX_PMT_DEPTH_8 22 /* unnamed in files; what an 8-bit depth match gives */
#define VX_PMT_YUV_I420 36 /* planar video frames: no pixel memory */
#define VX_PMT_NV12 37
#define VX_PMT_NV21 38
#define VX_PMT_MAX 39

/* Channels present in a type (a sum when several). */
#define VX_PM_CHANNEL_INDEX 1
#define VX_PM_CHANNEL_COLOUR 2
#define VX_PM_CHANNEL_DEPTH 4
#define VX_PM_CHANNEL_ALPHA 8
#define VX_PM_CHANNEL_YUV 16

/* One row of the pixel-type table. */
typedef struct vx_pm_type_info {
    vx_uint8 bits;      /* per pixel */
    vx_uint8 file_size; /* element size of the pixel data in files (big-endian) */
    vx_uint8 align;     /* rows are rounded up to a multiple of this many pixels */
    vx_uint8 channels;  /* VX_PM_CHANNEL_* */
} vx_pm_type_info;

extern const vx_pm_type_info _VxPmTypeInfo[VX_PMT_MAX];

/* Pixelmap flags. */
#define VX_PMF_NO_ACCESS 0x1        /* the processor cannot reach the pixels */
#define VX_PMF_LINEAR 0x2           /* rows follow each other with no gap */
#define VX_PMF_WHOLE_PIXEL_ROWS 0x4 /* row_bytes is a whole number of pixels */

/* copy_flags: the memory device refuses copies that read this pixelmap. */
#define VX_PMCF_NO_READ 0x1

/* Allocation flags of VxMemPixelmapAllocate. */
#define VX_PMAF_BOTTOM_UP 1 /* store the rows bottom-up */
#define VX_PMAF_NO_PIXELS 2 /* allocate no pixel memory */

/* Resource classes. */
#define VX_MEMORY_PIXELMAP 2
#define VX_MEMORY_PIXELS 3 /* pixel memory, aligned to 32 bytes */

typedef struct vx_pixelmap {
    const vx_device_pixelmap *dispatch; /* null: the memory device's, given on first use */
    char *identifier;
    void *pixels;            /* row 0 (the last row in memory when bottom-up) */
    struct vx_pixelmap *map; /* palette */
    vx_int16 row_bytes;      /* negative when bottom-up */
    vx_uint16 mip_offset;    /* non-zero: a chain of mip levels follows the base level */
    vx_uint8 type;
    vx_uint16 flags;
    vx_uint16 copy_flags;
    vx_uint16 base_x, base_y; /* of pixel (0, 0) within the pixel memory (sub-pixelmaps) */
    vx_uint16 width, height;
    vx_int16 origin_x, origin_y;
    struct vx_object *buffer; /* the renderer's buffer object, released with the pixelmap */
} vx_pixelmap;

/* Fonts of the text operations. */
#define VX_FONTF_PROPORTIONAL 1

typedef struct vx_font {
    vx_uint32 flags;
    vx_uint16 width;           /* glyph width (nominal for a proportional font) */
    vx_uint16 height;          /* glyph height */
    const vx_int8 *widths;     /* proportional fonts: width of each of the 256 codes */
    const vx_uint16 *encoding; /* byte offset of each code's glyph in glyphs */
    const vx_uint8 *glyphs;    /* height rows of ceil(width / 8) bytes, MSB leftmost */
} vx_font;

/* The library's default font: proportional, 7 wide nominally, 9 high. */
extern const vx_font _VxFontDefault;

/* Match types of VxPixelmapMatch. */
#define VX_PMMATCH_OFFSCREEN 0
#define VX_PMMATCH_DEPTH_16 1
#define VX_PMMATCH_DEPTH 2
#define VX_PMMATCH_HIDDEN 3
#define VX_PMMATCH_HIDDEN_BUFFER 4
#define VX_PMMATCH_NO_RENDER 5
#define VX_PMMATCH_DEPTH_8 6
#define VX_PMMATCH_DEPTH_32 7
#define VX_PMMATCH_DEPTH_15 8
#define VX_PMMATCH_DEPTH_31 9
#define VX_PMMATCH_DEPTH_FP15 10
#define VX_PMMATCH_DEPTH_FP16 11
#define VX_PMMATCH_MAX 12

/* Pixelmap state: one per library. */
typedef struct vx_pixelmap_state {
    void *res; /* parent of every pixelmap */
    struct vx_tv_template *device_pixelmap_template;
    struct vx_tv_template *pixelmap_match_template;
} vx_pixelmap_state;

/* ---- Set-up ---- */

vx_error VxPixelmapBegin(void); /* registers the pixelmap classes and the image "VXPMAP1" */
vx_error VxPixelmapEnd(void);   /* frees every pixelmap still allocated */
vx_pixelmap_state *VxPixelmapStateQuery(void);

/* A memory pixelmap under the pixelmap anchor; pixels are the caller's when given (and
 * not freed with it), else allocated under it unless VX_PMAF_NO_PIXELS. */
vx_pixelmap *VxMemPixelmapAllocate(vx_uint8 type, vx_uint16 width, vx_uint16 height, void *pixels, int flags);
vx_pixelmap *VxPixelmapAllocate(vx_uint8 type, vx_uint16 width, vx_uint16 height, void *pixels, int flags);

/* Row bytes of a type (below VX_PMT_MAX) at a width: rows rounded up to the type's
 * alignment (0 for types under 8 bits one pixel wide). */
vx_int32 VxPixelmapRowBytes(vx_uint8 type, vx_uint32 width);

/* ---- Operations (front ends over the device) ---- */

vx_pixelmap *VxPixelmapAllocateSub(vx_pixelmap *pm, vx_int32 x, vx_int32 y, vx_int32 w, vx_int32 h); /* shares pm's pixels */
void VxPixelmapFree(vx_pixelmap *pm);      /* with its renderer buffer and the pixels it allocated */
vx_pixelmap *VxPixelmapResize(vx_pixelmap *pm, vx_int32 width, vx_int32 height); /* pm, or null */
vx_pixelmap *VxPixelmapMatch(vx_pixelmap *pm, vx_uint8 match_type);       /* a new pixelmap like pm, or null */
vx_pixelmap *VxPixelmapMatchTV(vx_pixelmap *pm, struct vx_token_value *tv); /* by a USE_T request */
/* Matches of a given size and/or type; a result of another size or type is freed. */
vx_pixelmap *VxPixelmapMatchSized(vx_pixelmap *pm, vx_uint8 match_type, vx_int32 width, vx_int32 height);
vx_pixelmap *VxPixelmapMatchTyped(vx_pixelmap *pm, vx_uint8 match_type, vx_uint8 pixelmap_type);
vx_pixelmap *VxPixelmapMatchTypedSized(vx_pixelmap *pm, vx_uint8 match_type, vx_uint8 pixelmap_type,
                                       vx_int32 width, vx_int32 height);
vx_pixelmap *VxPixelmapClone(vx_pixelmap *pm); /* same type and size; pixels not copied */
void VxPixelmapFill(vx_pixelmap *pm, vx_uint32 colour); /* every pixel */
void VxPixelmapRectangle(vx_pixelmap *pm, vx_int32 x, vx_int32 y, vx_int32 w, vx_int32 h, vx_uint32 colour); /* outline */
/* An outline with its top and left sides in colour_tl, its bottom and right in colour_br. */
void VxPixelmapRectangle2(vx_pixelmap *pm, vx_int32 x, vx_int32 y, vx_int32 w, vx_int32 h, vx_uint32 colour_tl,
                          vx_uint32 colour_br);
vx_error VxPixelmapCopy(vx_pixelmap *dst, vx_pixelmap *src); /* whole pixelmaps of one type and size */
/* The rectangle (sx, sy, w, h) of src to (dx, dy) of dst, clipped to both. */
vx_error VxPixelmapRectangleCopy(vx_pixelmap *dst, vx_int32 dx, vx_int32 dy, vx_pixelmap *src, vx_int32 sx,
                                 vx_int32 sy, vx_int32 w, vx_int32 h);
/* Scaled copy between rectangles; the memory device does not stretch (VX_ERR_FAIL). */
vx_error VxPixelmapRectangleStretchCopy(vx_pixelmap *dst, vx_int32 dx, vx_int32 dy, vx_int32 dw, vx_int32 dh,
                                        vx_pixelmap *src, vx_int32 sx, vx_int32 sy, vx_int32 sw, vx_int32 sh);
/* Fills the rectangle, clipped. */
void VxPixelmapRectangleFill(vx_pixelmap *pm, vx_int32 x, vx_int32 y, vx_int32 w, vx_int32 h, vx_uint32 colour);
/* Copies (or clears, or double-buffers) one rectangle of two pixelmaps of one size. */
void VxPixelmapDirtyRectangleCopy(vx_pixelmap *dst, vx_pixelmap *src, vx_int32 x, vx_int32 y, vx_int32 w, vx_int32 h);
void VxPixelmapDirtyRectangleClear(vx_pixelmap *pm, vx_int32 x, vx_int32 y, vx_int32 w, vx_int32 h, vx_uint32 colour);
void VxPixelmapDirtyRectangleDoubleBuffer(vx_pixelmap *dst, vx_pixelmap *src, vx_int32 x, vx_int32 y, vx_int32 w,
                                          vx_int32 h);
void VxPixelmapPixelSet(vx_pixelmap *pm, vx_int32 x, vx_int32 y, vx_uint32 colour); /* nothing outside */
vx_uint32 VxPixelmapPixelQuery(vx_pixelmap *pm, vx_int32 x, vx_int32 y); /* 0 outside the pixelmap */
/* Sets the pixels of the set bits (most significant first) of rows of a bit mask, bits
 * first_bit to end_bit - 1 of each row, the first at (x, y). */
void VxPixelmapCopyBits(vx_pixelmap *pm, vx_int32 x, vx_int32 y, const vx_uint8 *bits, vx_uint16 stride,
                        vx_int32 first_bit, vx_int32 end_bit, vx_int32 rows, vx_uint32 colour);
vx_error VxPixelmapStretchCopy(vx_pixelmap *dst, vx_pixelmap *src); /* a plain copy when the sizes agree */
/* A line with both end points, clipped; the same pixels whichever end comes first. */
void VxPixelmapLine(vx_pixelmap *pm, vx_int32 x1, vx_int32 y1, vx_int32 x2, vx_int32 y2, vx_uint32 colour);
void VxPixelmapDoubleBuffer(vx_pixelmap *dst, vx_pixelmap *src); /* presents src in dst */
void VxPixelmapText(vx_pixelmap *pm, vx_int32 x, vx_int32 y, vx_uint32 colour, const vx_font *font,
                    const char *text); /* font null: the default font */
void VxPixelmapTextF(vx_pixelmap *pm, vx_int32 x, vx_int32 y, vx_uint32 colour, const vx_font *font,
                     const char *format, ...) __attribute__((format(printf, 6, 7)));
/* Width in pixels of text (font null: the default; text null: the font's width). */
vx_uint16 VxPixelmapTextWidth(vx_pixelmap *pm, const vx_font *font, const char *text);
vx_uint16 VxPixelmapTextHeight(vx_pixelmap *pm, const vx_font *font); /* the font's height */
vx_uint16 VxPixelmapFileSize(vx_pixelmap *pm);  /* element size of its pixel data in files */
vx_uint16 VxPixelmapPixelBits(vx_pixelmap *pm); /* bits per pixel of its type */
vx_uint16 VxPixelmapChannels(vx_pixelmap *pm);  /* VX_PM_CHANNEL_* of its type */
/* Palette entries into the device's colour table; memory pixelmaps have none (no effect). */
void VxPixelmapPaletteSet(vx_pixelmap *pm, vx_pixelmap *pal);
vx_error VxPixelmapPaletteEntrySetMany(vx_pixelmap *pm, vx_int32 index, vx_int32 count, const vx_colour *entries);
void VxPixelmapPaletteEntrySet(vx_pixelmap *pm, vx_int32 index, vx_colour colour);
vx_pixelmap *VxPixelmapDirectLock(vx_pixelmap *pm, vx_boolean block); /* pm, or null */
vx_pixelmap *VxPixelmapDirectUnlock(vx_pixelmap *pm);
vx_error VxPixelmapAuxiliary1(vx_pixelmap *pm, void *arg); /* device-specific; VX_ERR_FAIL for memory */
vx_error VxPixelmapAuxiliary2(vx_pixelmap *pm, void *arg);
vx_error VxPixelmapHandleWindowEvent(vx_pixelmap *pm, void *event); /* the screen pixelmap's window events */
