/*
 * vxdev.h -- devices: the objects that driver images create, kept in the framework's
 * device table, and the searches over them (devices, the facilities they contain, the
 * screen device begun from a set-up string).
 *
 * Driver images are named by the setting VORLEX_DRIVERS_STR, read once per framework
 * begin before the first search. Those names come from outside input, and the host
 * loader refuses them (logging each), so no driver device ever joins the table here;
 * a device made by the program itself is added with VxDevAddStatic. The core end
 * removes every device.
 *
 * Platform services: the library loader, through images (vximage.h).
 */
#pragma once

#include <stdarg.h>

#include "vorlex/core/fw/vxobject.h"
#include "vorlex/core/fw/vxtv.h"
#include "vorlex/core/fw/vxtypes.h"

struct vx_image;
struct vx_pixelmap;

typedef struct vx_device vx_device;
typedef struct vx_output_facility vx_output_facility;

/* A device is a container of facilities. */
typedef struct vx_device_dispatch {
    VX_OBJECT_METHODS(vx_device)
    VX_OBJECT_CONTAINER_METHODS(vx_device)
} vx_device_dispatch;

struct vx_device {
    const vx_device_dispatch *dispatch;
};

/* An output facility makes screen pixelmaps. */
typedef struct vx_output_facility_dispatch {
    VX_OBJECT_METHODS(vx_output_facility)
    VX_OBJECT_CONTAINER_METHODS(vx_output_facility)
    vx_error (*validSource)(vx_output_facility *self, vx_boolean *bp, struct vx_object *h);
    vx_error (*pixelmapNew)(vx_output_facility *self, struct vx_pixelmap **ppmap, struct vx_token_value *tv);
    vx_error (*clutNew)(vx_output_facility *self, struct vx_object **pclut, struct vx_token_value *tv);
} vx_output_facility_dispatch;

struct vx_output_facility {
    const vx_output_facility_dispatch *dispatch;
};

/* A driver's start: makes its device from an argument text (may be null). A driver
 * image exports it as "VxDrv1Begin". */
typedef vx_device *vx_device_begin_cbfn(const char *arguments);

/* One entry of the device table; a free entry has a null device. */
typedef struct vx_device_entry {
    vx_device *device;
    struct vx_image *image; /* null for a static device */
} vx_device_entry;

#define VX_DEVICE_TABLE_STEP 16 /* first capacity, and the growth */
#define VX_DEVICE_SETUP_MAX 512 /* characters of a set-up string */
#define VX_DEVICE_PAIRS_MAX 64  /* token/value pairs of a device begin */

/* Adds the device that image's "VxDrv1Begin" makes from arguments; *out (when given)
 * gets it. VX_ERR_FAIL when the image, entry or device is missing, VX_ERR_NO_MEMORY
 * when the table cannot grow. */
vx_error VxDevAdd(vx_device **out, const char *image, const char *arguments);
/* The same with the program's own begin function and no image. */
vx_error VxDevAddStatic(vx_device **out, vx_device_begin_cbfn *begin, const char *arguments);
/* A device matching name when there is one, else as VxDevAdd. */
vx_error VxDevCheckAdd(vx_device **out, const char *name, const char *arguments);
/* The first device in table order whose identifier matches pattern; VX_ERR_FAIL. */
vx_error VxDevFind(vx_device **out, const char *pattern);
/* The matching devices in table order, at most max stored (*pcount: how many);
 * VX_ERR_OVERFLOW when more match. */
vx_error VxDevFindMany(vx_device **out, vx_int32 *pcount, vx_int32 max, const char *pattern);
vx_error VxDevCount(vx_uint32 *pcount, const char *pattern);
/* Frees the device (its free method), releases its image, frees its table entry;
 * VX_ERR_FAIL when it is not in the table. */
vx_error VxDevRemove(vx_device *device);
/* Searches every device's contents in table order (see the container find methods). */
vx_error VxDevContainedFind(struct vx_object **out, vx_token type, const char *pattern, struct vx_token_value *tv);
vx_error VxDevContainedFindMany(struct vx_object **out, vx_int32 max, vx_int32 *pcount, vx_token type,
                                const char *pattern, struct vx_token_value *tv);
vx_error VxDevContainedCount(vx_uint32 *pcount, vx_token type, const char *pattern, struct vx_token_value *tv);

/* Begins a screen: setup (null: DEFAULT_DEVICE_STR) is a device name ("" or "*" for any
 * device), optionally followed by ",token=value,..."; an output facility matching those
 * values (and tv's, which take precedence) makes the screen pixelmap, stored in *out
 * and remembered as the last begun. */
vx_error VxDevBegin(struct vx_pixelmap **out, const char *setup);
vx_error VxDevBeginTV(struct vx_pixelmap **out, const char *setup, struct vx_token_value *tv);
/* The same with token, value, ..., 0 arguments (at most 63 pairs), each value passed as
 * its type promotes: int for 8-, 16- and 32-bit values, double for FLOAT, a pointer for
 * pointer types, 64 bits otherwise. */
vx_error VxDevBeginVar(struct vx_pixelmap **out, const char *setup, ...);
struct vx_pixelmap *VxDevLastBeginQuery(void);
void VxDevLastBeginSet(struct vx_pixelmap *pixelmap);
/* VxDevBegin that raises "Device already active" while a screen is begun and "Could not
 * start driver" when the begin fails. */
struct vx_pixelmap *VxDevBeginScreen(const char *setup);
/* Frees the screen pixelmap and forgets it. */
void VxDevEndScreen(void);
/* Pass to the screen pixelmap's palette operations; nothing without a screen. */
void VxDevScreenPaletteSet(struct vx_pixelmap *palette);
void VxDevScreenPaletteEntrySet(vx_int32 index, vx_colour colour);

/* Facility search for drawing into destination (may be null) with scalar type FLOAT,
 * FIXED or other: the destination's own facility, then its output facility's, then the
 * default facilities of the devices, adding the software driver images when none is
 * found. 0 or VX_ERR_FAIL. */
vx_error VxRendererFacilityFind(struct vx_object **out, struct vx_object *destination, vx_token scalar_type);
vx_error VxPrimitiveLibraryFind(struct vx_object **out, struct vx_object *destination, vx_token scalar_type);
/* Every candidate facility: the destination's list when it has one, else the default
 * and the alternatives; VX_ERR_OVERFLOW when more than max. */
vx_error VxRendererFacilityListFind(struct vx_object **out, vx_int32 *pcount, vx_int32 max,
                                    struct vx_object *destination, vx_token scalar_type);
vx_error VxPrimitiveLibraryListFind(struct vx_object **out, vx_int32 *pcount, vx_int32 max,
                                    struct vx_object *destination, vx_token scalar_type);

/* The geometry format of class format_type for a renderer and facility (the facility may
 * be null: the renderer's own is taken), typed by FLOAT or FIXED. 0 or VX_ERR_FAIL. */
vx_error VxGeometryFormatFind(struct vx_object **out, struct vx_object *renderer, struct vx_object *facility,
                              vx_token scalar_type, vx_token format_type);

/* Framework begin: allocates the table with room for 16 devices, forgets the screen. */
void _VxDevTableBegin(void);
