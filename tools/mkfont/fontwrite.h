/*
 * fontwrite.h -- bitmap fonts as the UI's font engine reads them: a descriptor (the XML
 * form of BMFont ".fnt") and one uncompressed TGA page, grey (8 bits) or RGBA (32 bits),
 * from glyph coverage bitmaps. Used by mkfont and by the tests that need font fixtures.
 */
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#define TGA_TYPE_GREY 3 /* uncompressed black and white */

struct FontWriteGlyph {
    uint32_t id = 0;       /* code point */
    int width = 0, height = 0;
    int xoffset = 0;       /* pen to the bitmap's left */
    int yoffset = 0;       /* line top to the bitmap's top */
    int xadvance = 0;
    std::vector<uint8_t> coverage; /* width x height, top row first */
};

struct FontWriteFace {
    std::string face;
    int size = 0;
    bool italic = false, bold = false;
    int line_height = 0;
    int base = 0; /* line top to baseline */
    std::vector<FontWriteGlyph> glyphs;
};

enum FontWritePage {
    FONT_PAGE_GREY, /* coverage as grey levels */
    FONT_PAGE_RGBA  /* coverage in alpha over a warm top-to-bottom gradient: coloured glyphs */
};

/* The bytes of a grey TGA (top row stored first, origin bit set). Empty for sizes outside
 * 1..32767 or a pixel count that does not match. */
std::string FONT_EncodeGreyTGA(int width, int height, const std::vector<uint8_t> &grey);

/* Places the glyphs on one page (rows in code-point order, one pixel apart, the page a
 * power of two wide and as tall as its rows) and writes the descriptor, naming page_file,
 * and the page.
 * False when the glyphs need a page over 2048 pixels a side. */
bool FONT_Write(const FontWriteFace &face, const std::string &page_file, FontWritePage kind, std::string &descriptor,
                std::string &page);
