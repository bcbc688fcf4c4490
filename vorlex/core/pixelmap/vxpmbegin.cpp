/*
 * vxpmbegin.cpp -- pixelmap support begin and end.
 */
#include "vorlex/core/pixelmap/vxpixelmap.h"

vx_error VxPixelmapBegin(void)
{
    return 0;
}

vx_error VxPixelmapEnd(void)
{
    return 0;
}
