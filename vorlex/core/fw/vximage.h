/*
 * vximage.h -- images: named tables of entry points, built in (the framework image
 * VXCORE1, the host image VXHOST1) or loaded through the host's library loader.
 */
#pragma once

#include "vorlex/core/fw/vxlist.h"
#include "vorlex/core/fw/vxtypes.h"

typedef struct vx_image_name {
    const char *name;
    void *function;
} vx_image_name;

#define VX_IMAGE_BUILTIN 2
#define VX_IMAGE_LOADED 3

typedef struct vx_image {
    vx_node node;
    const char *identifier;
    vx_int32 type;
    vx_int32 ref_count;
    vx_int32 function_count;
    const vx_image_name *names; /* sorted by name in byte order */
    void *host_handle;
} vx_image;

extern vx_image _VxCoreImage; /* VXCORE1 */
extern vx_image _VxHostImage; /* VXHOST1 */

vx_int32 VxImageAdd(vx_image *image);    /* at the head of the image list; returns 1 */
vx_int32 VxImageRemove(vx_image *image); /* unlinks it; returns 1 */
