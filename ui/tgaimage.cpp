/*
 * tgaimage.cpp -- TGA decoding for the UI.
 */
#include "ui/tgaimage.h"

#include <RmlUi/Core.h>

/* Header fields and values of the TGA format. */
#define TGA_HEADER_SIZE 18
#define TGA_ID_LENGTH 0      /* byte: length of the identification field after the header */
#define TGA_CMAP_TYPE 1      /* byte: 1 when a colour map follows */
#define TGA_IMAGE_TYPE 2     /* byte */
#define TGA_CMAP_LENGTH 5    /* u16: colour-map entries */
#define TGA_CMAP_BITS 7      /* byte: bits per colour-map entry */
#define TGA_WIDTH 12         /* s16 */
#define TGA_HEIGHT 14        /* s16 */
#define TGA_BITS 16          /* byte, read as signed */
#define TGA_DESCRIPTOR 17    /* byte */
#define TGA_UNCOMPRESSED_TRUECOLOUR 2
#define TGA_ORIGIN_TOP 0x20  /* descriptor bit: the first stored row is the top row */

static int ReadS16(const uint8_t *p)
{
    return int16_t(uint16_t(p[0] | (p[1] << 8)));
}

bool UI_DecodeTGA(const uint8_t *data, size_t size, const std::string &name, std::vector<uint8_t> &rgba,
                  int &width, int &height)
{
    if (!data || size <= TGA_HEADER_SIZE) {
        Rml::Log::Message(Rml::Log::LT_ERROR, "TGA image '%s' is too short (%zu bytes).", name.c_str(), size);
        return false;
    }
    if (data[TGA_IMAGE_TYPE] != TGA_UNCOMPRESSED_TRUECOLOUR) {
        Rml::Log::Message(Rml::Log::LT_ERROR, "Only 24/32bit uncompressed TGAs are supported.");
        return false;
    }
    const int bits = int8_t(data[TGA_BITS]);
    if (bits <= 23) {
        Rml::Log::Message(Rml::Log::LT_ERROR, "Only 24 and 32bit textures are supported");
        return false;
    }
    const int w = ReadS16(data + TGA_WIDTH);
    const int h = ReadS16(data + TGA_HEIGHT);
    if (w <= 0 || h <= 0) {
        Rml::Log::Message(Rml::Log::LT_ERROR, "TGA image '%s' has no pixels (%d x %d).", name.c_str(), w, h);
        return false;
    }
    /* The pixels follow the identification field and the colour map the header declares
     * (both empty in the images we write). */
    size_t offset = TGA_HEADER_SIZE + data[TGA_ID_LENGTH];
    if (data[TGA_CMAP_TYPE] == 1)
        offset += size_t(data[TGA_CMAP_LENGTH] | (data[TGA_CMAP_LENGTH + 1] << 8)) * ((data[TGA_CMAP_BITS] + 7) / 8);
    const size_t pixel_bytes = size_t(bits / 8);
    const size_t row_bytes = size_t(w) * pixel_bytes;
    if (offset > size || (size - offset) / row_bytes < size_t(h)) {
        Rml::Log::Message(Rml::Log::LT_ERROR, "TGA image '%s' is cut short: %d x %d at %d bits needs %zu bytes, the file has %zu.",
                          name.c_str(), w, h, bits, offset + row_bytes * size_t(h), size);
        return false;
    }
    const bool alpha = (bits & ~7) == 32;
    const bool top_down = (data[TGA_DESCRIPTOR] & TGA_ORIGIN_TOP) != 0;
    rgba.assign(size_t(w) * size_t(h) * 4, 0);
    for (int stored = 0; stored < h; stored++) {
        const uint8_t *src = data + offset + size_t(stored) * row_bytes;
        const int row = top_down ? stored : h - 1 - stored;
        uint8_t *dst = &rgba[size_t(row) * size_t(w) * 4];
        for (int x = 0; x < w; x++, src += pixel_bytes, dst += 4) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
            dst[3] = alpha ? src[3] : 255;
        }
    }
    width = w;
    height = h;
    return true;
}
