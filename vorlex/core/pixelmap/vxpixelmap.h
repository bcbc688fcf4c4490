/*
 * vxpixelmap.h -- pixelmaps: the support begun and ended with the library's core.
 */
#pragma once

#include "vorlex/core/fw/vxtypes.h"

vx_error VxPixelmapBegin(void); /* registers the pixelmap classes and the pixelmap image */
vx_error VxPixelmapEnd(void);
