/*
 * tgawrite.cpp -- TGA encoding.
 */
#include "tools/mktga/tgawrite.h"

std::string TGA_Encode(int width, int height, const std::vector<uint8_t> &rgba, int bits, bool top_down)
{
    if (width < 1 || height < 1 || width > 65535 || height > 65535 || (bits != 24 && bits != 32) ||
        rgba.size() != size_t(width) * size_t(height) * 4)
        return std::string();
    std::string out(TGA_HEADER_BYTES, '\0');
    out[2] = char(TGA_TYPE_TRUECOLOUR);
    out[12] = char(width & 0xff);
    out[13] = char(width >> 8);
    out[14] = char(height & 0xff);
    out[15] = char(height >> 8);
    out[16] = char(bits);
    out[17] = char((bits == 32 ? 8 : 0) | (top_down ? TGA_DESC_TOP_DOWN : 0));
    const int bytes = bits / 8;
    out.reserve(out.size() + size_t(width) * height * bytes);
    for (int stored = 0; stored < height; stored++) {
        const int row = top_down ? stored : height - 1 - stored;
        for (int x = 0; x < width; x++) {
            const uint8_t *p = &rgba[(size_t(row) * width + x) * 4];
            out += char(p[2]); /* blue, green, red, then alpha */
            out += char(p[1]);
            out += char(p[0]);
            if (bytes == 4)
                out += char(p[3]);
        }
    }
    return out;
}
