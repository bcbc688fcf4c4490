/*
 * tgaimage.h -- the UI's image files: uncompressed true-colour TGA, 24 or 32 bits per
 * pixel, turned into top-down RGBA rows (width x 4 bytes apart). Images are outside data:
 * a file whose header asks for more pixels than it holds, or whose size is not positive,
 * gives no image and an error in the UI library's log.
 *
 * Platform services: none (the UI library's log).
 */
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

/* Decodes a whole TGA file. name is for the log lines only. False (logged) when the file
 * is 18 bytes or fewer, not of type 2 ("Only 24/32bit uncompressed TGAs are supported."),
 * below 24 bits per pixel ("Only 24 and 32bit textures are supported"), of a size that
 * is not positive, or shorter than its header says. Without alpha (a bit count that is
 * not 32 when truncated to whole bytes) alpha is 255. */
bool UI_DecodeTGA(const uint8_t *data, size_t size, const std::string &name, std::vector<uint8_t> &rgba,
                  int &width, int &height);
