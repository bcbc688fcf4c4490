/*
 * fontwrite.cpp -- descriptor text, page layout and TGA pages of bitmap fonts.
 */
#include "tools/mkfont/fontwrite.h"

#include <algorithm>
#include <cstdio>

#include "tools/mktga/tgawrite.h"

namespace {

/* Widest page the writer makes; the engine's own pages are at most 1024. */
const int kMaxPageSide = 2048;

std::string Escape(const std::string &text)
{
    std::string out;
    for (char c : text) {
        if (c == '"')
            out += "&quot;";
        else if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else
            out += c;
    }
    return out;
}

struct Placed {
    int x = 0, y = 0;
};

/* Rows left to right with a one-pixel gap; false when the glyphs overflow the height. */
bool Layout(const std::vector<FontWriteGlyph> &glyphs, int width, int height, std::vector<Placed> &at)
{
    at.assign(glyphs.size(), Placed());
    int x = 1, y = 1, row = 0;
    for (size_t i = 0; i < glyphs.size(); i++) {
        const FontWriteGlyph &g = glyphs[i];
        if (g.width + 2 > width)
            return false;
        if (x + g.width + 1 > width) {
            x = 1;
            y += row + 1;
            row = 0;
        }
        at[i] = {x, y};
        x += g.width + 1;
        row = std::max(row, g.height);
        if (y + row + 1 > height)
            return false;
    }
    return true;
}

} // namespace

std::string FONT_EncodeGreyTGA(int width, int height, const std::vector<uint8_t> &grey)
{
    if (width < 1 || height < 1 || width > 32767 || height > 32767 || grey.size() != size_t(width) * size_t(height))
        return std::string();
    std::string out(TGA_HEADER_BYTES, '\0');
    out[2] = char(TGA_TYPE_GREY);
    out[12] = char(width & 0xff);
    out[13] = char(width >> 8);
    out[14] = char(height & 0xff);
    out[15] = char(height >> 8);
    out[16] = 8;
    out[17] = char(TGA_DESC_TOP_DOWN);
    out.append(reinterpret_cast<const char *>(grey.data()), grey.size());
    return out;
}

bool FONT_Write(const FontWriteFace &face, const std::string &page_file, FontWritePage kind, std::string &descriptor,
                std::string &page)
{
    std::vector<FontWriteGlyph> glyphs = face.glyphs;
    std::sort(glyphs.begin(), glyphs.end(),
              [](const FontWriteGlyph &a, const FontWriteGlyph &b) { return a.id < b.id; });
    std::vector<Placed> at;
    int width = 64, height = 64;
    while (!Layout(glyphs, width, height, at)) {
        if (width <= height)
            width *= 2;
        else
            height *= 2;
        if (width > kMaxPageSide || height > kMaxPageSide)
            return false;
    }

    /* The page ends a gap below its lowest glyph: the rows the doubling added beyond are
     * empty, and the engine copies each glyph out of the page, so its height need not be
     * a power of two. */
    int used = 1;
    for (size_t i = 0; i < glyphs.size(); i++)
        used = std::max(used, at[i].y + glyphs[i].height + 1);
    height = std::min(height, used);

    std::vector<uint8_t> coverage(size_t(width) * size_t(height), 0);
    for (size_t i = 0; i < glyphs.size(); i++) {
        const FontWriteGlyph &g = glyphs[i];
        for (int y = 0; y < g.height; y++)
            for (int x = 0; x < g.width; x++)
                coverage[size_t(at[i].y + y) * size_t(width) + size_t(at[i].x + x)] =
                    g.coverage[size_t(y) * size_t(g.width) + size_t(x)];
    }
    if (kind == FONT_PAGE_GREY) {
        page = FONT_EncodeGreyTGA(width, height, coverage);
    } else {
        std::vector<uint8_t> rgba(coverage.size() * 4);
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++) {
                uint8_t *p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
                p[0] = 255;
                p[1] = uint8_t(224 - 160 * y / height);
                p[2] = 64;
                p[3] = coverage[size_t(y) * size_t(width) + size_t(x)];
            }
        /* Bottom-up, as most TGA writers store it: the reader must turn it. */
        page = TGA_Encode(width, height, rgba, 32, false);
    }
    if (page.empty())
        return false;

    char line[512];
    descriptor = "<?xml version=\"1.0\"?>\n<font>\n";
    snprintf(line, sizeof line,
             "  <info face=\"%s\" size=\"%d\" bold=\"%d\" italic=\"%d\" charset=\"\" unicode=\"1\" stretchH=\"100\""
             " smooth=\"1\" aa=\"1\" padding=\"0,0,0,0\" spacing=\"1,1\" outline=\"0\"/>\n",
             Escape(face.face).c_str(), face.size, face.bold ? 1 : 0, face.italic ? 1 : 0);
    descriptor += line;
    snprintf(line, sizeof line,
             "  <common lineHeight=\"%d\" base=\"%d\" scaleW=\"%d\" scaleH=\"%d\" pages=\"1\" packed=\"0\"/>\n",
             face.line_height, face.base, width, height);
    descriptor += line;
    descriptor += "  <pages>\n    <page id=\"0\" file=\"" + Escape(page_file) + "\"/>\n  </pages>\n";
    snprintf(line, sizeof line, "  <chars count=\"%zu\">\n", glyphs.size());
    descriptor += line;
    for (size_t i = 0; i < glyphs.size(); i++) {
        const FontWriteGlyph &g = glyphs[i];
        snprintf(line, sizeof line,
                 "    <char id=\"%u\" x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" xoffset=\"%d\" yoffset=\"%d\""
                 " xadvance=\"%d\" page=\"0\" chnl=\"15\"/>\n",
                 g.id, at[i].x, at[i].y, g.width, g.height, g.xoffset, g.yoffset, g.xadvance);
        descriptor += line;
    }
    descriptor += "  </chars>\n</font>\n";
    return true;
}
