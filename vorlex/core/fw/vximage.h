/*
 * vximage.h -- images: named tables of entry points, either built in (the framework
 * image VXCORE1, the host image VXHOST1, the pixelmap image) or loaded from driver
 * libraries through the host's loader, and the host information entry of VXHOST1.
 *
 * A built-in image's names are sorted in byte order and searched by binary search. The
 * names of driver libraries come from the configuration, that is from outside input:
 * the host loader of this platform refuses every load (and logs it), so only the
 * built-in images are ever found.
 *
 * Platform services: the library loader (platform/win).
 */
#pragma once

#include "vorlex/core/fw/vxlist.h"
#include "vorlex/core/fw/vxtypes.h"

typedef struct vx_image_name {
    const char *name;
    void *function;
} vx_image_name;

#define VX_IMAGE_BUILTIN 2 /* never unloaded */
#define VX_IMAGE_LOADED 3  /* brought in through the host loader */

typedef struct vx_image {
    vx_node node; /* in the framework's image list, newest first */
    const char *identifier;
    vx_int32 type;
    vx_int32 ref_count;
    vx_int32 function_count;
    const vx_image_name *names; /* sorted by name in byte order */
    void *host_handle;          /* of a loaded image */
} vx_image;

static_assert(sizeof(vx_image) == 56, "image record is 56 bytes");

extern vx_image _VxCoreImage; /* VXCORE1 */
extern vx_image _VxHostImage; /* VXHOST1 */

/* The entry points of VXCORE1, sorted in byte order. */
#define VX_CORE_IMAGE_FUNCTIONS 198
extern const vx_image_name _VxCoreImageNames[VX_CORE_IMAGE_FUNCTIONS];

vx_int32 VxImageAdd(vx_image *image);    /* at the head of the image list; returns 1 */
vx_int32 VxImageRemove(vx_image *image); /* unlinks it; returns 1 */
/* The image in the list matching name (".dll", ".vdd" or ".ved" dropped), with one more
 * reference; else the library loaded through the host loader (name + ".VDD", then
 * name + ".DLL", for a name without a '.') and added with one reference; null when
 * nothing can be loaded. */
vx_image *VxImageReference(const char *name);
/* One reference less; a loaded image without references is unloaded and freed. */
void VxImageDereference(vx_image *image);
/* Loads a host library as an image, not added to the list; null when refused. */
vx_image *VxImageLoad(const char *name);
/* The entry point called name (hint: the table index to try first); failing that, the
 * name without its leading '_', then with a '_' put in front. Null when none. */
void *VxImageLookupName(vx_image *image, const char *name, vx_uint32 hint);
/* The function at table index ordinal of a built-in image; null beyond the table. */
void *VxImageLookupOrdinal(vx_image *image, vx_uint32 ordinal);

/* The host information record of VXHOST1's "_HostInfo". */
typedef struct vx_host_info {
    vx_uint32 size; /* 56 */
    char identifier[40];
    vx_uint32 capabilities;
    vx_token processor_family;
    vx_token processor_type;
} vx_host_info;

static_assert(sizeof(vx_host_info) == 56, "host information is 56 bytes");

#define VX_HOST_CAPS_MMX 0x400   /* cleared when VORLEX_USE_MMX_B is set false */
#define VX_HOST_CAPS_0800 0x800
#define VX_HOST_CAPS_CMOV 0x1000 /* cleared when VORLEX_USE_CMOV_B is set false */

/* Copies the host record into buffer: size bytes and VX_ERR_OVERFLOW when size is
 * below 56, else all 56 with the configured processor switches applied, and 0. */
vx_error _HostInfo(void *buffer, size_t size);
