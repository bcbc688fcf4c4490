/*
 * pixconv.h -- conversions between Vorlex pixelmaps and 8-bit RGBA images (the form
 * PNG files are read into and written from), for the vxdata tool.
 *
 * Colour types map as the library holds them: RGBA_8888 is 0xAARRGGBB, RGBX_888 and
 * RGB_888 0x00RRGGBB, RGB_565 and RGB_555 red in the high bits (expanded by repeating
 * their top bits), ALPHA_8 is white with that alpha, INDEX_8 goes through its palette
 * (grey without one), INDEXA_88 holds the index in its low byte and the alpha in its
 * high byte, DEPTH_16 and DEPTH_32 show as grey.
 */
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "vorlex/core/pixelmap/vxpixelmap.h"

/* The pixel types PixelmapFromRGBA can make, by their names without "VX_PMT_". */
int PixelTypeByName(const std::string &name); /* -1 when unknown */
const char *PixelTypeName(int type);           /* "RGB_565", or null */

/* The colour of pixel (x, y) of pm (pixel coordinates, origin ignored) as R, G, B, A. */
bool PixelToRGBA(const vx_pixelmap *pm, int x, int y, uint8_t rgba[4], std::string *error);

/* pm's base level as rows of R, G, B, A bytes. */
bool PixelmapToRGBA(const vx_pixelmap *pm, std::vector<uint8_t> *rgba, std::string *error);

/* A new memory pixelmap of the given type from an RGBA image; with mips (square images
 * with power-of-two sides) its pixel memory holds the whole chain, each level the box
 * filter of the one above. INDEX_8 gets a palette (1 x 256, RGBX_888, or RGBA_8888 when
 * some colour is not opaque) of the image's colours, at most 256 of them. Null with an
 * error text when the image cannot be held. */
vx_pixelmap *PixelmapFromRGBA(const uint8_t *rgba, int width, int height, int type, bool mips, std::string *error);
