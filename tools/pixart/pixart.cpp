/*
 * pixart -- the sample game's pictures from readable text: the letter sets of the
 * legacy bitmap fonts from glyph art, banner pictures (the title) drawn with such a
 * font, and the 64 tiles of a sky dome from a short description.
 *
 *   pixart font GLYPHS.txt OUT.pix [--scale N] [--top RRGGBB] [--bottom RRGGBB]
 *                                  [--outline RRGGBB|none] [--type T]
 *   pixart banner DESC.json OUT.pix [--shrink N] [--type T]
 *   pixart sky DESC.json OUTDIR [--atlas ATLAS.pix] [--type T]
 *   pixart pictures ART.txt OUTDIR [--type T]
 *
 * Glyph art: "glyph NAME" starts a glyph (NAME may be quoted, so that it can begin with
 * a space); the rows after it draw the glyph, '#' for ink and '.' for none, every row
 * of one glyph as wide as the first; lines starting with "//" are comments and blank
 * lines are skipped. Each ink cell becomes scale x scale
 * pixels shaded from the top colour to the bottom colour down the glyph, with a
 * one-pixel outline around the ink and black elsewhere; the game matches a character to
 * the first glyph whose name begins with it, so the names' first characters matter.
 *
 * Everything is written through the Vorlex library's own pixelmap writer, so what this
 * program writes is what the game reads.
 */
#include <ctype.h>
#include <math.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "tools/jsonread/jsonread.h"
#include "tools/vxdata/pixconv.h"
#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxfw.h"
#include "vorlex/core/fw/vxres.h"
#include "vorlex/core/pixelmap/vxpixelmap.h"
#include "vorlex/core/pixelmap/vxpmfile.h"

namespace {

struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct BadArguments : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void usage(FILE *to)
{
    fputs("usage: pixart COMMAND ARGUMENTS...\n"
          "\n"
          "Makes the sample game's pictures from readable text, as pixelmap files.\n"
          "\n"
          "commands:\n"
          "  font GLYPHS.txt OUT.pix [--scale N] [--top RRGGBB] [--bottom RRGGBB]\n"
          "                          [--outline RRGGBB|none]\n"
          "      A letter set: one pixelmap per glyph of the glyph art, named as the glyph.\n"
          "      Glyph art: \"glyph NAME\" (NAME may be quoted), then rows of '#' (ink) and\n"
          "      '.' (none). Each ink cell becomes N x N pixels (default 4) shaded from the\n"
          "      top colour to the bottom colour, with a one-pixel outline (default 201000)\n"
          "      and black around it. Lines starting with \"//\" are comments.\n"
          "  banner DESC.json OUT.pix [--shrink N]\n"
          "      A picture of text lines over a shaded background, drawn with a glyph-art font:\n"
          "      {\"size\": [w, h], \"background\": {\"top\", \"bottom\"}, \"border\": {\"colour\",\n"
          "      \"width\"}, \"font\": GLYPHS.txt (relative to DESC), \"lines\": [{\"text\",\n"
          "      \"scale\", \"y\", \"top\", \"bottom\", \"outline\"}...]} (colours \"RRGGBB\"). With\n"
          "      --shrink the picture is box-filtered down by N. Named after OUT's file name.\n"
          "  sky DESC.json OUTDIR [--atlas ATLAS.pix]\n"
          "      The 64 tiles (64 x 64) of a sky dome, one file each, named as the game names the\n"
          "      tile materials: \"%02uBACKGROUND_%02u.pix\" by background index and tile, or for\n"
          "      index 42 \"42BACKGROUND_%02u\" and \"42LBCKGROUND_%02u\" (tiles 1..32 each).\n"
          "      {\"index\", \"zenith\", \"horizon\", \"low\" (colours), \"clouds\": {\"seed\",\n"
          "      \"count\", \"colour\"}, \"sun\": {\"x\", \"y\", \"radius\", \"colour\"}}. The tiles\n"
          "      cut a 2048 x 128 panorama: tile position p at x = (p mod 32) x 64, y = 0 for\n"
          "      p < 32 and 64 above. --atlas also writes the whole panorama.\n"
          "  pictures ART.txt OUTDIR\n"
          "      Small pictures from character art, one file \"NAME.pix\" each: \"colour C RRGGBB\"\n"
          "      gives character C a colour ('.' is black, which the game's sprites leave\n"
          "      out); \"picture NAME W H\" starts a picture of W x H pixels, and the rows after\n"
          "      it (all as wide as the first) are stretched to that size, nearest cell.\n"
          "      Lines starting with \"//\" are comments.\n"
          "\n"
          "  Every command takes --type T for the pixel type (default RGB_565, as the game's\n"
          "  legacy pictures are).\n"
          "\n"
          "Exit status: 0 done, 1 a file could not be read or written, 2 bad arguments.\n",
          to);
}

/* ---- colours and images ---- */

struct Rgb {
    int r = 0, g = 0, b = 0;
};

Rgb parseColour(const std::string &text)
{
    if (text.size() != 6)
        throw BadArguments("colour \"" + text + "\" is not RRGGBB");
    for (char c : text)
        if (!isxdigit((unsigned char)c))
            throw BadArguments("colour \"" + text + "\" is not RRGGBB");
    unsigned long v = strtoul(text.c_str(), nullptr, 16);
    return Rgb{(int)(v >> 16 & 0xff), (int)(v >> 8 & 0xff), (int)(v & 0xff)};
}

Rgb mix(Rgb a, Rgb b, double t)
{
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return Rgb{(int)lround(a.r + (b.r - a.r) * t), (int)lround(a.g + (b.g - a.g) * t),
               (int)lround(a.b + (b.b - a.b) * t)};
}

struct Image {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    Image() = default;
    Image(int width, int height) : w(width), h(height), rgba((size_t)width * height * 4, 0)
    {
        for (size_t i = 3; i < rgba.size(); i += 4)
            rgba[i] = 255;
    }
    void set(int x, int y, Rgb c)
    {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return;
        uint8_t *p = &rgba[((size_t)y * w + x) * 4];
        p[0] = (uint8_t)c.r;
        p[1] = (uint8_t)c.g;
        p[2] = (uint8_t)c.b;
        p[3] = 255;
    }
    Rgb get(int x, int y) const
    {
        const uint8_t *p = &rgba[((size_t)y * w + x) * 4];
        return Rgb{p[0], p[1], p[2]};
    }
};

/* Box filter by n in both directions (the size rounded down). */
Image shrink(const Image &in, int n)
{
    Image out(in.w / n, in.h / n);
    for (int y = 0; y < out.h; y++)
        for (int x = 0; x < out.w; x++) {
            int r = 0, g = 0, b = 0;
            for (int j = 0; j < n; j++)
                for (int i = 0; i < n; i++) {
                    Rgb c = in.get(x * n + i, y * n + j);
                    r += c.r;
                    g += c.g;
                    b += c.b;
                }
            out.set(x, y, Rgb{r / (n * n), g / (n * n), b / (n * n)});
        }
    return out;
}

vx_pixelmap *toPixelmap(const Image &image, int type, const std::string &name)
{
    std::string error;
    vx_pixelmap *pm = PixelmapFromRGBA(image.rgba.data(), image.w, image.h, type, false, &error);
    if (!pm)
        throw Error(name + ": " + error);
    pm->identifier = VxResStrDup(pm, name.c_str());
    return pm;
}

void save(const std::string &path, std::vector<vx_pixelmap *> &pms)
{
    VxWriteModeSet(VX_FS_MODE_BINARY);
    if (VxPixelmapSaveMany(path.c_str(), pms.data(), (vx_uint16)pms.size()) != pms.size())
        throw Error(path + ": cannot write it");
    for (vx_pixelmap *pm : pms)
        VxPixelmapFree(pm);
    pms.clear();
}

std::string baseName(const std::string &path)
{
    size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string readText(const std::string &path)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        throw Error(path + ": does not open");
    std::string content;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        content.append(buffer, n);
    fclose(f);
    return content;
}

/* ---- glyph art ---- */

struct Glyph {
    std::string name;
    std::vector<std::string> rows; /* '#' ink, '.' none */
    int cols() const { return rows.empty() ? 0 : (int)rows[0].size(); }
};

std::string trim(const std::string &s)
{
    size_t a = 0, b = s.size();
    while (a < b && isspace((unsigned char)s[a]))
        a++;
    while (b > a && isspace((unsigned char)s[b - 1]))
        b--;
    return s.substr(a, b - a);
}

/* The lines of an art file that say something (trimmed; blank and "//" lines dropped),
 * each with its "path:N: " for messages. */
struct ArtLine {
    std::string where, text;
};

std::vector<ArtLine> readArtLines(const std::string &path)
{
    std::string text = readText(path);
    std::vector<ArtLine> lines;
    size_t pos = 0;
    int lineNo = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        std::string t = trim(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
        pos = end == std::string::npos ? text.size() + 1 : end + 1;
        lineNo++;
        if (!t.empty() && t.rfind("//", 0) != 0)
            lines.push_back(ArtLine{path + ":" + std::to_string(lineNo) + ": ", t});
    }
    return lines;
}

std::vector<Glyph> readGlyphs(const std::string &path)
{
    std::vector<Glyph> glyphs;
    bool inGlyph = false;
    for (const ArtLine &line : readArtLines(path)) {
        const std::string &where = line.where, &t = line.text;
        if (t.rfind("glyph", 0) == 0 && t.size() > 5 && isspace((unsigned char)t[5])) {
            std::string name = trim(t.substr(5));
            if (name.size() >= 2 && name.front() == '"') {
                if (name.back() != '"')
                    throw Error(where + "the quoted glyph name is not closed");
                name = name.substr(1, name.size() - 2);
            }
            if (name.empty())
                throw Error(where + "the glyph has no name");
            if (name.size() > 63)
                throw Error(where + "the glyph name is longer than 63 characters");
            glyphs.push_back(Glyph{name, {}});
            inGlyph = true;
            continue;
        }
        if (!inGlyph)
            throw Error(where + "a row outside a glyph (\"glyph NAME\" starts one)");
        for (char c : t)
            if (c != '#' && c != '.')
                throw Error(where + "a glyph row holds only '#' and '.'");
        Glyph &g = glyphs.back();
        if (!g.rows.empty() && t.size() != g.rows[0].size())
            throw Error(where + "the row is " + std::to_string(t.size()) + " wide, the glyph's first " +
                        std::to_string(g.rows[0].size()));
        if (g.rows.size() >= 64)
            throw Error(where + "a glyph has at most 64 rows");
        g.rows.push_back(t);
    }
    if (glyphs.empty())
        throw Error(path + ": no glyph in it");
    for (const Glyph &g : glyphs)
        if (g.rows.empty())
            throw Error(path + ": glyph \"" + g.name + "\" has no rows");
    if (glyphs.size() > 256)
        throw Error(path + ": a letter set holds at most 256 glyphs");
    return glyphs;
}

struct GlyphStyle {
    int scale = 4;
    Rgb top{255, 224, 128};
    Rgb bottom{192, 80, 16};
    bool outline = true;
    Rgb outlineColour{32, 16, 0};
};

/* A glyph's picture: ink cells of scale x scale pixels, shaded down the glyph, in a
 * one-pixel margin that holds the outline. */
Image drawGlyph(const Glyph &g, const GlyphStyle &s)
{
    const int m = 1;
    int rows = (int)g.rows.size(), cols = g.cols();
    Image img(cols * s.scale + 2 * m, rows * s.scale + 2 * m);
    std::vector<uint8_t> ink((size_t)img.w * img.h, 0);
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < cols; c++)
            if (g.rows[r][c] == '#')
                for (int y = 0; y < s.scale; y++)
                    for (int x = 0; x < s.scale; x++)
                        ink[(size_t)(m + r * s.scale + y) * img.w + m + c * s.scale + x] = 1;
    int inkHeight = rows * s.scale;
    for (int y = 0; y < img.h; y++)
        for (int x = 0; x < img.w; x++) {
            if (ink[(size_t)y * img.w + x]) {
                double t = inkHeight > 1 ? (double)(y - m) / (inkHeight - 1) : 0.0;
                img.set(x, y, mix(s.top, s.bottom, t));
                continue;
            }
            if (!s.outline)
                continue;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; dy++)
                for (int dx = -1; dx <= 1 && !near; dx++) {
                    int nx = x + dx, ny = y + dy;
                    near = nx >= 0 && ny >= 0 && nx < img.w && ny < img.h && ink[(size_t)ny * img.w + nx];
                }
            if (near)
                img.set(x, y, s.outlineColour);
        }
    return img;
}

/* ---- JSON ---- */

using rapidjson::Value;

rapidjson::Document readJson(const std::string &path)
{
    try {
        rapidjson::Document doc = jsonread::ReadFile(path);
        if (!doc.IsObject())
            throw Error(path + ": an object is expected at the top");
        return doc;
    } catch (const jsonread::Error &e) {
        throw Error(path + ": " + e.what());
    }
}

const Value *member(const Value &obj, const char *key)
{
    if (!obj.IsObject())
        return nullptr;
    auto it = obj.FindMember(key);
    return it == obj.MemberEnd() ? nullptr : &it->value;
}

long intMember(const Value &obj, const char *key, const std::string &where, long lo, long hi, long fallback)
{
    const Value *v = member(obj, key);
    if (!v)
        return fallback;
    if (!v->IsInt64() || v->GetInt64() < lo || v->GetInt64() > hi)
        throw Error(where + "." + key + ": a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                    " is expected");
    return (long)v->GetInt64();
}

Rgb colourMember(const Value &obj, const char *key, const std::string &where, Rgb fallback)
{
    const Value *v = member(obj, key);
    if (!v)
        return fallback;
    if (!v->IsString())
        throw Error(where + "." + key + ": a colour \"RRGGBB\" is expected");
    try {
        return parseColour(v->GetString());
    } catch (const BadArguments &e) {
        throw Error(where + "." + key + ": " + e.what());
    }
}

/* ---- banner ---- */

Image drawBanner(const std::string &descPath)
{
    rapidjson::Document doc = readJson(descPath);
    const Value *size = member(doc, "size");
    if (!size || !size->IsArray() || size->Size() != 2 || !(*size)[0].IsInt() || !(*size)[1].IsInt() ||
        (*size)[0].GetInt() < 1 || (*size)[1].GetInt() < 1 || (*size)[0].GetInt() > 4096 ||
        (*size)[1].GetInt() > 4096)
        throw Error(descPath + ": size: [w, h] of 1 to 4096 is expected");
    Image img((*size)[0].GetInt(), (*size)[1].GetInt());
    const Value empty(rapidjson::kObjectType);
    const Value *bg = member(doc, "background");
    Rgb top = colourMember(bg ? *bg : empty, "top", "background", Rgb{0, 0, 0});
    Rgb bottom = colourMember(bg ? *bg : empty, "bottom", "background", top);
    for (int y = 0; y < img.h; y++)
        for (int x = 0; x < img.w; x++)
            img.set(x, y, mix(top, bottom, img.h > 1 ? (double)y / (img.h - 1) : 0.0));
    if (const Value *border = member(doc, "border")) {
        Rgb c = colourMember(*border, "colour", "border", Rgb{0, 0, 0});
        int width = (int)intMember(*border, "width", "border", 0, 64, 2);
        for (int y = 0; y < img.h; y++)
            for (int x = 0; x < img.w; x++)
                if (x < width || y < width || x >= img.w - width || y >= img.h - width)
                    img.set(x, y, c);
    }
    const Value *font = member(doc, "font");
    if (!font || !font->IsString())
        throw Error(descPath + ": font: the glyph-art file is expected");
    std::string fontPath = font->GetString();
    size_t slash = descPath.find_last_of('/');
    if (fontPath[0] != '/' && slash != std::string::npos)
        fontPath = descPath.substr(0, slash + 1) + fontPath;
    std::vector<Glyph> glyphs = readGlyphs(fontPath);
    const Value *lines = member(doc, "lines");
    if (!lines || !lines->IsArray())
        throw Error(descPath + ": lines: an array is expected");
    for (rapidjson::SizeType i = 0; i < lines->Size(); i++) {
        const Value &line = (*lines)[i];
        std::string where = "lines[" + std::to_string(i) + "]";
        const Value *text = member(line, "text");
        if (!text || !text->IsString())
            throw Error(descPath + ": " + where + ".text: a text is expected");
        GlyphStyle s;
        s.scale = (int)intMember(line, "scale", where, 1, 32, 4);
        s.top = colourMember(line, "top", where, s.top);
        s.bottom = colourMember(line, "bottom", where, s.bottom);
        s.outlineColour = colourMember(line, "outline", where, s.outlineColour);
        int y0 = (int)intMember(line, "y", where, -4096, 4096, 0);
        std::vector<Image> pics;
        int width = 0;
        for (const char *c = text->GetString(); *c; c++) {
            const Glyph *found = &glyphs[0];
            for (const Glyph &g : glyphs)
                if (toupper((unsigned char)g.name[0]) == toupper((unsigned char)*c)) {
                    found = &g;
                    break;
                }
            pics.push_back(drawGlyph(*found, s));
            width += pics.back().w;
        }
        int x0 = (img.w - width) / 2;
        for (const Image &p : pics) {
            for (int y = 0; y < p.h; y++)
                for (int x = 0; x < p.w; x++) {
                    Rgb c = p.get(x, y);
                    if (c.r || c.g || c.b) /* the glyph's black stays see-through */
                        img.set(x0 + x, y0 + y, c);
                }
            x0 += p.w;
        }
    }
    return img;
}

/* ---- sky ---- */

/* A small deterministic generator, so that the same description gives the same sky. */
struct Lcg {
    uint32_t s;
    explicit Lcg(uint32_t seed) : s(seed * 2654435761u + 1u) {}
    double next()
    {
        s = s * 1664525u + 1013904223u;
        return (s >> 8) / 16777216.0;
    }
};

const int kSkyWidth = 2048, kSkyHeight = 128, kTile = 64;

Image drawSky(const Value &doc, const std::string &where)
{
    Rgb zenith = colourMember(doc, "zenith", where, Rgb{24, 48, 120});
    Rgb horizon = colourMember(doc, "horizon", where, Rgb{168, 200, 232});
    Rgb low = colourMember(doc, "low", where, Rgb{224, 208, 176});
    Image img(kSkyWidth, kSkyHeight);
    const int horizonRow = 96;
    for (int y = 0; y < kSkyHeight; y++) {
        Rgb c = y <= horizonRow ? mix(zenith, horizon, (double)y / horizonRow)
                                : mix(horizon, low, (double)(y - horizonRow) / (kSkyHeight - 1 - horizonRow));
        for (int x = 0; x < kSkyWidth; x++)
            img.set(x, y, c);
    }
    if (const Value *sun = member(doc, "sun")) {
        int sx = (int)intMember(*sun, "x", "sun", 0, kSkyWidth - 1, 300);
        int sy = (int)intMember(*sun, "y", "sun", 0, kSkyHeight - 1, 40);
        int radius = (int)intMember(*sun, "radius", "sun", 1, 60, 10);
        Rgb colour = colourMember(*sun, "colour", "sun", Rgb{255, 240, 192});
        for (int y = sy - 3 * radius; y <= sy + 3 * radius; y++)
            for (int dx = -3 * radius; dx <= 3 * radius; dx++) {
                if (y < 0 || y >= kSkyHeight)
                    continue;
                int x = ((sx + dx) % kSkyWidth + kSkyWidth) % kSkyWidth;
                double d = sqrt((double)dx * dx + (double)(y - sy) * (y - sy)) / radius;
                double t = d <= 1 ? 1.0 : d < 3 ? 0.35 * (3 - d) / 2 : 0.0;
                if (t > 0)
                    img.set(x, y, mix(img.get(x, y), colour, t));
            }
    }
    if (const Value *clouds = member(doc, "clouds")) {
        Lcg rng((uint32_t)intMember(*clouds, "seed", "clouds", 0, 0x7fffffff, 1));
        int count = (int)intMember(*clouds, "count", "clouds", 0, 400, 24);
        Rgb colour = colourMember(*clouds, "colour", "clouds", Rgb{255, 255, 255});
        for (int i = 0; i < count; i++) {
            double cx = rng.next() * kSkyWidth;
            double cy = 24 + rng.next() * 64;
            double rx = 24 + rng.next() * 72, ry = 4 + rng.next() * 8;
            double strength = 0.45 + rng.next() * 0.45;
            for (int y = (int)(cy - ry) - 1; y <= (int)(cy + ry) + 1; y++)
                for (int dx = -(int)rx - 1; dx <= (int)rx + 1; dx++) {
                    if (y < 0 || y >= kSkyHeight)
                        continue;
                    double u = dx / rx, v = (y - cy) / ry;
                    double d = u * u + v * v;
                    if (d >= 1)
                        continue;
                    int x = (((int)cx + dx) % kSkyWidth + kSkyWidth) % kSkyWidth;
                    img.set(x, y, mix(img.get(x, y), colour, strength * (1 - d)));
                }
        }
    }
    return img;
}

/* The file and pixelmap name of atlas position p (0..63) for background index n. */
std::string tileName(int n, int p)
{
    char name[32];
    if (n == 42) {
        /* 0-15 "BA" 1-16, 16-31 "LB" 1-16, 32-47 "BA" 17-32, 48-63 "LB" 17-32 */
        const char *pair = (p / 16) % 2 ? "LB" : "BA";
        int t = (p % 16) + 1 + (p >= 32 ? 16 : 0);
        snprintf(name, sizeof name, "%02u%sCKGROUND_%02u", 42u, pair, (unsigned)t);
    } else {
        snprintf(name, sizeof name, "%02uBACKGROUND_%02u", (unsigned)n, (unsigned)(p + 1));
    }
    return name;
}

/* ---- character-art pictures ---- */

struct ArtPicture {
    std::string name;
    int w = 0, h = 0;
    std::vector<std::string> rows;
};

struct Art {
    Rgb palette[256];
    bool known[256] = {};
    std::vector<ArtPicture> pictures;
};

Art readArt(const std::string &path)
{
    Art art;
    art.known[(unsigned char)'.'] = true;
    for (const ArtLine &line : readArtLines(path)) {
        const std::string &where = line.where, &t = line.text;
        if (t.rfind("colour ", 0) == 0) {
            char c = 0, hex[16] = {0};
            if (sscanf(t.c_str() + 7, " %c %15s", &c, hex) != 2 || c == '.')
                throw Error(where + "expected \"colour C RRGGBB\" with C not '.'");
            try {
                art.palette[(unsigned char)c] = parseColour(hex);
            } catch (const BadArguments &e) {
                throw Error(where + e.what());
            }
            art.known[(unsigned char)c] = true;
            continue;
        }
        if (t.rfind("picture ", 0) == 0) {
            char name[64] = {0};
            int w = 0, h = 0;
            if (sscanf(t.c_str() + 8, " %63s %d %d", name, &w, &h) != 3 || w < 1 || h < 1 || w > 1024 || h > 1024)
                throw Error(where + "expected \"picture NAME W H\" with sizes 1 to 1024");
            art.pictures.push_back(ArtPicture{name, w, h, {}});
            continue;
        }
        if (art.pictures.empty())
            throw Error(where + "a row outside a picture (\"picture NAME W H\" starts one)");
        ArtPicture &p = art.pictures.back();
        for (char c : t)
            if (!art.known[(unsigned char)c])
                throw Error(where + "character '" + std::string(1, c) + "' has no colour");
        if (!p.rows.empty() && t.size() != p.rows[0].size())
            throw Error(where + "the row is " + std::to_string(t.size()) + " wide, the picture's first " +
                        std::to_string(p.rows[0].size()));
        p.rows.push_back(t);
    }
    if (art.pictures.empty())
        throw Error(path + ": no picture in it");
    for (const ArtPicture &p : art.pictures)
        if (p.rows.empty())
            throw Error(path + ": picture \"" + p.name + "\" has no rows");
    return art;
}

Image drawArt(const Art &art, const ArtPicture &p)
{
    Image img(p.w, p.h);
    int rows = (int)p.rows.size(), cols = (int)p.rows[0].size();
    for (int y = 0; y < p.h; y++)
        for (int x = 0; x < p.w; x++) {
            char c = p.rows[(size_t)(y * rows / p.h)][(size_t)(x * cols / p.w)];
            if (c != '.')
                img.set(x, y, art.palette[(unsigned char)c]);
        }
    return img;
}

/* ---- commands ---- */

int pixelType(const std::string &name)
{
    int t = PixelTypeByName(name);
    if (t < 0)
        throw BadArguments("unknown pixel type " + name);
    return t;
}

int runFont(const std::vector<std::string> &args)
{
    std::vector<std::string> files;
    GlyphStyle style;
    int type = VX_PMT_RGB_565;
    for (size_t i = 0; i < args.size(); i++) {
        const std::string &a = args[i];
        bool hasValue = i + 1 < args.size();
        if (a == "--scale" && hasValue) {
            style.scale = atoi(args[++i].c_str());
            if (style.scale < 1 || style.scale > 16)
                throw BadArguments("--scale takes 1 to 16");
        } else if (a == "--top" && hasValue) {
            style.top = parseColour(args[++i]);
        } else if (a == "--bottom" && hasValue) {
            style.bottom = parseColour(args[++i]);
        } else if (a == "--outline" && hasValue) {
            std::string v = args[++i];
            style.outline = v != "none";
            if (style.outline)
                style.outlineColour = parseColour(v);
        } else if (a == "--type" && hasValue) {
            type = pixelType(args[++i]);
        } else if (a.rfind("--", 0) == 0) {
            throw BadArguments("font: unknown option or missing value: " + a);
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 2)
        throw BadArguments("font takes GLYPHS.txt OUT.pix");
    std::vector<Glyph> glyphs = readGlyphs(files[0]);
    std::vector<vx_pixelmap *> pms;
    for (const Glyph &g : glyphs)
        pms.push_back(toPixelmap(drawGlyph(g, style), type, g.name));
    save(files[1], pms);
    return 0;
}

int runBanner(const std::vector<std::string> &args)
{
    std::vector<std::string> files;
    int shrinkBy = 1, type = VX_PMT_RGB_565;
    for (size_t i = 0; i < args.size(); i++) {
        const std::string &a = args[i];
        bool hasValue = i + 1 < args.size();
        if (a == "--shrink" && hasValue) {
            shrinkBy = atoi(args[++i].c_str());
            if (shrinkBy < 1 || shrinkBy > 16)
                throw BadArguments("--shrink takes 1 to 16");
        } else if (a == "--type" && hasValue) {
            type = pixelType(args[++i]);
        } else if (a.rfind("--", 0) == 0) {
            throw BadArguments("banner: unknown option or missing value: " + a);
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 2)
        throw BadArguments("banner takes DESC.json OUT.pix");
    Image img = drawBanner(files[0]);
    if (shrinkBy > 1)
        img = shrink(img, shrinkBy);
    if (img.w < 1 || img.h < 1)
        throw Error(files[0] + ": nothing is left after shrinking");
    std::vector<vx_pixelmap *> pms{toPixelmap(img, type, baseName(files[1]))};
    save(files[1], pms);
    return 0;
}

int runSky(const std::vector<std::string> &args)
{
    std::vector<std::string> files;
    std::string atlas;
    int type = VX_PMT_RGB_565;
    for (size_t i = 0; i < args.size(); i++) {
        const std::string &a = args[i];
        bool hasValue = i + 1 < args.size();
        if (a == "--atlas" && hasValue)
            atlas = args[++i];
        else if (a == "--type" && hasValue)
            type = pixelType(args[++i]);
        else if (a.rfind("--", 0) == 0)
            throw BadArguments("sky: unknown option or missing value: " + a);
        else
            files.push_back(a);
    }
    if (files.size() != 2)
        throw BadArguments("sky takes DESC.json OUTDIR");
    rapidjson::Document doc = readJson(files[0]);
    int index = (int)intMember(doc, "index", "", 0, 99, 1);
    Image sky = drawSky(doc, files[0]);
    for (int p = 0; p < 64; p++) {
        Image tile(kTile, kTile);
        int x0 = (p % 32) * kTile, y0 = p < 32 ? 0 : kTile;
        for (int y = 0; y < kTile; y++)
            for (int x = 0; x < kTile; x++)
                tile.set(x, y, sky.get(x0 + x, y0 + y));
        std::string name = tileName(index, p);
        std::vector<vx_pixelmap *> pms{toPixelmap(tile, type, name)};
        save(files[1] + "/" + name + ".pix", pms);
    }
    if (!atlas.empty()) {
        char name[32];
        snprintf(name, sizeof name, "DOMEATLAS%02u", (unsigned)index);
        std::vector<vx_pixelmap *> pms{toPixelmap(sky, type, name)};
        save(atlas, pms);
    }
    return 0;
}

int runPictures(const std::vector<std::string> &args)
{
    std::vector<std::string> files;
    int type = VX_PMT_RGB_565;
    for (size_t i = 0; i < args.size(); i++) {
        const std::string &a = args[i];
        if (a == "--type" && i + 1 < args.size())
            type = pixelType(args[++i]);
        else if (a.rfind("--", 0) == 0)
            throw BadArguments("pictures: unknown option or missing value: " + a);
        else
            files.push_back(a);
    }
    if (files.size() != 2)
        throw BadArguments("pictures takes ART.txt OUTDIR");
    Art art = readArt(files[0]);
    for (const ArtPicture &p : art.pictures) {
        std::vector<vx_pixelmap *> pms{toPixelmap(drawArt(art, p), type, p.name)};
        save(files[1] + "/" + p.name + ".pix", pms);
    }
    return 0;
}

void onWarning(const char *message)
{
    fprintf(stderr, "pixart: warning: %s\n", message);
}

void onFailure(const char *message)
{
    fprintf(stderr, "pixart: %s\n", message);
    exit(1);
}

vx_diaghandler toolDiag = {"pixart", onWarning, onFailure};

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        usage(stderr);
        return 2;
    }
    std::string command = argv[1];
    std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "--help" || command == "-h" || command == "help") {
        usage(stdout);
        return 0;
    }
    for (const std::string &a : args)
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        }
    VxDiagHandlerSet(&toolDiag);
    if (VxCoreBegin() != 0) {
        fputs("pixart: cannot start the library\n", stderr);
        return 1;
    }
    int result = 0;
    try {
        if (command == "font")
            result = runFont(args);
        else if (command == "banner")
            result = runBanner(args);
        else if (command == "sky")
            result = runSky(args);
        else if (command == "pictures")
            result = runPictures(args);
        else
            throw BadArguments("unknown command " + command);
    } catch (const BadArguments &e) {
        fprintf(stderr, "pixart: %s\n(pixart --help lists the commands)\n", e.what());
        result = 2;
    } catch (const Error &e) {
        fprintf(stderr, "pixart: %s\n", e.what());
        result = 1;
    }
    VxCoreEnd();
    return result;
}
