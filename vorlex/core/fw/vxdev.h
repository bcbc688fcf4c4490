/*
 * vxdev.h -- the device table and the object interface shared by devices, facilities
 * and pixelmaps. No driver is loaded in this system; the table stays empty, and the
 * core end still walks it.
 */
#pragma once

#include "vorlex/core/fw/vxtypes.h"

typedef struct vx_object vx_object;
typedef struct vx_device vx_device;
struct vx_image;

/* One entry of the device table; a free entry has a null device. */
typedef struct vx_device_entry {
    vx_device *device;
    struct vx_image *image; /* null for a static device */
} vx_device_entry;

#define VX_DEVICE_TABLE_STEP 16

vx_error VxDevFind(vx_device **out, const char *pattern); /* first device in table order */
vx_error VxDevRemove(vx_device *device);

/* Framework begin: allocates the table with room for 16 devices. */
void _VxDevTableBegin(void);
/* The "OBJECT" class's free callback: calls the object's free operation. */
void _VxObjectFreeCallback(void *res, vx_uint8 res_class, vx_uint64 size);
