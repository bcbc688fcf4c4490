/*
 * mkfont -- the UI's bitmap fonts: rasterises a TrueType font at one pixel size into a
 * descriptor (".fnt", the XML form of BMFont) and its TGA page beside it, named like the
 * descriptor with ".tga". With --bad it writes a faulty twin for the tests.
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

#include "tools/mkfont/fontwrite.h"

namespace {

void Usage(FILE *to)
{
    fprintf(to,
            "usage: mkfont [options] FONT.ttf FACE SIZE OUT.fnt\n"
            "Rasterises FONT.ttf at SIZE pixels (ascent to descent) into OUT.fnt and its page OUT.tga,\n"
            "the descriptor naming the typeface FACE.\n"
            "  --rgba        a 32-bit page whose glyphs carry their own colours (default: 8-bit grey)\n"
            "  --bold        mark the face bold (the TrueType file decides how it looks)\n"
            "  --italic      mark the face italic\n"
            "  --bad KIND    write a faulty twin: 'truncated' (the page cut short), 'late-header'\n"
            "                (the info element past byte 200), 'lying-rects' (characters outside the page)\n"
            "  --help        this text\n");
}

bool ReadFile(const std::string &path, std::vector<unsigned char> &out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool WriteFile(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

/* The code points of the menus: printable ASCII and the Latin-1 letters of the five
 * languages. */
std::vector<uint32_t> CodePoints()
{
    std::vector<uint32_t> out;
    for (uint32_t c = 32; c < 127; c++)
        out.push_back(c);
    for (uint32_t c = 0xa1; c <= 0xff; c++)
        out.push_back(c);
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    FontWritePage kind = FONT_PAGE_GREY;
    bool bold = false, italic = false;
    std::string bad;
    std::vector<std::string> args;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if (a == "--help") {
            Usage(stdout);
            return 0;
        } else if (a == "--rgba") {
            kind = FONT_PAGE_RGBA;
        } else if (a == "--bold") {
            bold = true;
        } else if (a == "--italic") {
            italic = true;
        } else if (a == "--bad" && i + 1 < argc) {
            bad = argv[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            Usage(stderr);
            return 2;
        } else {
            args.push_back(a);
        }
    }
    if (args.size() != 4 || (!bad.empty() && bad != "truncated" && bad != "late-header" && bad != "lying-rects")) {
        Usage(stderr);
        return 2;
    }
    const std::string ttf_path = args[0], out_path = args[3];
    const int size = atoi(args[2].c_str());
    if (size < 1 || size > 512) {
        fprintf(stderr, "mkfont: size %s is not 1..512\n", args[2].c_str());
        return 2;
    }
    std::vector<unsigned char> ttf;
    stbtt_fontinfo info;
    if (!ReadFile(ttf_path, ttf) || !stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) {
        fprintf(stderr, "mkfont: cannot read the TrueType font %s\n", ttf_path.c_str());
        return 1;
    }

    const float scale = stbtt_ScaleForPixelHeight(&info, float(size));
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    FontWriteFace face;
    face.face = args[1];
    face.size = size;
    face.bold = bold;
    face.italic = italic;
    face.base = int(std::lround(ascent * scale));
    face.line_height = int(std::lround((ascent - descent + gap) * scale));
    for (uint32_t c : CodePoints()) {
        const int index = stbtt_FindGlyphIndex(&info, int(c));
        if (index == 0)
            continue;
        int advance = 0, bearing = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetGlyphHMetrics(&info, index, &advance, &bearing);
        stbtt_GetGlyphBitmapBox(&info, index, scale, scale, &x0, &y0, &x1, &y1);
        FontWriteGlyph g;
        g.id = c;
        g.width = std::max(0, x1 - x0);
        g.height = std::max(0, y1 - y0);
        g.xoffset = x0;
        g.yoffset = face.base + y0;
        g.xadvance = int(std::lround(advance * scale));
        g.coverage.assign(size_t(g.width) * size_t(g.height), 0);
        if (g.width > 0 && g.height > 0)
            stbtt_MakeGlyphBitmap(&info, g.coverage.data(), g.width, g.height, g.width, scale, scale, index);
        face.glyphs.push_back(std::move(g));
    }

    std::string page_path = out_path;
    const size_t dot = page_path.rfind('.');
    const size_t slash = page_path.rfind('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        page_path.erase(dot);
    page_path += ".tga";
    const std::string page_file = slash == std::string::npos ? page_path : page_path.substr(page_path.rfind('/') + 1);

    std::string descriptor, page;
    if (!FONT_Write(face, page_file, kind, descriptor, page)) {
        fprintf(stderr, "mkfont: the glyphs of %s at %d do not fit one page\n", ttf_path.c_str(), size);
        return 1;
    }
    if (bad == "truncated") {
        page.resize(page.size() / 2);
    } else if (bad == "late-header") {
        descriptor.insert(descriptor.find("<font>") + 6, "\n<!--" + std::string(200, ' ') + "-->");
    } else if (bad == "lying-rects") {
        /* Every character's rectangle moved past the page's right edge. */
        std::string out;
        size_t from = 0, at;
        while ((at = descriptor.find(" x=\"", from)) != std::string::npos) {
            out += descriptor.substr(from, at - from) + " x=\"40000";
            from = at + 4;
        }
        descriptor = out + descriptor.substr(from);
    }
    if (!WriteFile(out_path, descriptor) || !WriteFile(page_path, page)) {
        fprintf(stderr, "mkfont: cannot write %s or %s\n", out_path.c_str(), page_path.c_str());
        return 1;
    }
    return 0;
}
