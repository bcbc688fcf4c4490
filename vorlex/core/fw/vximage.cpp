/*
 * vximage.cpp -- the image list and the built-in images.
 */
#include "vorlex/core/fw/vximage.h"

#include "vorlex/core/fw/vxfw.h"

vx_image _VxCoreImage = {{NULL, NULL}, "VXCORE1", VX_IMAGE_BUILTIN, 0, 0, NULL, NULL};
vx_image _VxHostImage = {{NULL, NULL}, "VXHOST1", VX_IMAGE_BUILTIN, 0, 0, NULL, NULL};

vx_int32 VxImageAdd(vx_image *image)
{
    VxAddHead(&fw.images, &image->node);
    return 1;
}

vx_int32 VxImageRemove(vx_image *image)
{
    if (image->node.next)
        VxRemove(&image->node);
    image->node.next = NULL;
    image->node.prev = NULL;
    return 1;
}
