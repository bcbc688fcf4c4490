/*
 * tgawrite.h -- uncompressed true-colour TGA images (the UI's image format) written from
 * RGBA pixels: 24 or 32 bits per pixel, rows stored top-down or bottom-up. Used by mktga
 * and by the tests that need TGA fixtures.
 */
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

/* Size of a TGA header; the pixels follow it directly (no identification field or
 * colour map). */
#define TGA_HEADER_BYTES 18
#define TGA_TYPE_TRUECOLOUR 2    /* uncompressed true colour */
#define TGA_TYPE_TRUECOLOUR_RLE 10
#define TGA_DESC_TOP_DOWN 0x20   /* image descriptor bit: the first stored row is the top */

/* The file bytes of a width x height image from top-down RGBA pixels (width x height x 4
 * bytes); bits 24 drops alpha. Empty for sizes outside 1..65535 or other bit counts. */
std::string TGA_Encode(int width, int height, const std::vector<uint8_t> &rgba, int bits, bool top_down);
