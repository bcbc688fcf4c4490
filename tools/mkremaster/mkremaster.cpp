/*
 * mkremaster.cpp -- writes the game folder's "remaster" tree (high-definition models, map
 * models, morphs, atlases, skies, palettes, lighting volumes, the detail texture and
 * preload.json) from one readable description, driving the mesh and DDS writers.
 *
 * Textures are procedural pictures (grass, rock, water, wood, crystal and the rest, see
 * --help) made here, so the description stays a few readable lines per file. Map models
 * are built from the legacy map's own pieces and track models, placed with the game's own
 * piece transforms, so what is drawn is what the hero collides with.
 */
#include <errno.h>
#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include "formats/gamemath.h"
#include "formats/levelmap.h"
#include "tools/jsonread/jsonread.h"
#include "tools/mkdds/ddswrite.h"
#include "tools/mkhdmesh/hdmeshwrite.h"

using jsonread::Value;
namespace fs = std::filesystem;

#define PALETTE_ENTRIES 256     /* colours of a retro palette */
#define PALETTE_KMEANS_ROUNDS 8 /* refinements of the median cut */
#define PICTURE_EXTENSION ".DDS" /* of the files atlases, skies and palettes are written to */

namespace {

void usage(FILE *to)
{
    fprintf(to,
            "usage: mkremaster DESCRIPTION.json SOURCE_ROOT OUT_DIR\n"
            "\n"
            "Writes the remaster tree under OUT_DIR from DESCRIPTION (see data/remaster/README.md).\n"
            "Paths in the description are relative to SOURCE_ROOT (inputs) or OUT_DIR (outputs)\n"
            "and must stay inside them. No two entries may write one file, nor two files whose\n"
            "names differ only in case, in any alphabet, or in the dots and spaces ending a part\n"
            "(one on a disk that ignores case or drops those), nor a file where another needs a\n"
            "folder, nor a folder named two ways that differ in those dots and spaces; no part is\n"
            "only dots and spaces, nor a name a Windows disk reads as another or refuses (one\n"
            "holding a backslash, a colon, <>\"|?* or a control character, or a device's name\n"
            "such as CON, NUL.txt or com1), and no atlas and sky share a name (palettes name\n"
            "their pictures by it); all is checked before writing.\n"
            "\n"
            "  \"copy\":     [{\"from\": IN, \"to\": OUT}]                       files copied as they are\n"
            "  \"textures\": [{\"file\": OUT, \"pattern\": P, \"size\": [w, h(, d)], \"format\": F,\n"
            "                \"seed\": n, \"mips\": n}]\n"
            "     patterns: grass rock water wood crystal sand brick stone skin metal feather\n"
            "               sky night circle square palette detail light\n"
            "     formats: the DDS writer's names (RGBA8, BC1, BC3, R8G8, ...); d > 1 makes a volume\n"
            "  \"atlases\", \"skies\": [{\"name\": N, \"pattern\": P, \"size\": side, \"seed\": n}]\n"
            "               both variants: original/N.DDS at side, hd/N.DDS at twice it (BC3, mips)\n"
            "  \"palettes\": [{\"name\": N, \"lit\": [PICTURE], \"unlit\": [PICTURE], \"lights\": [[r, g, b]]}]\n"
            "               palettes/N.DDS: 256 colours by median cut over the named atlases and skies,\n"
            "               the lit ones under each light (a colour they are multiplied by)\n"
            "  \"models\":   [{\"file\": OUT, \"json\": IN}]                   a model description\n"
            "               [{\"file\": OUT, \"legacy\": IN, \"materials\": {LEGACY: STRING},\n"
            "                 \"default\": STRING,                           from a legacy model set,\n"
            "                 \"subdivided\": [{\"model\": i, \"cellsX\": n, \"cellsY\": n}]}]\n"
            "                                   its model i a subdivision grid for morphing\n"
            "  \"maps\":     [{\"file\": OUT, \"map\": IN, \"track\": IN, \"materials\": {...}}]\n"
            "  \"morphs\":   [{\"file\": OUT, \"json\": IN, \"kind\": \"kmor\"|\"kmos\"}]\n"
            "\n"
            "Exit status: 0 done, 1 a file could not be made or written, 2 bad arguments.\n");
}

std::string g_sourceRoot, g_outRoot;

/* v itself, when it is an object; an Error naming its path otherwise. */
const Value &Object(const Value &v, const std::string &path)
{
    if (!v.IsObject())
        throw jsonread::Error(path + ": an object is expected");
    return v;
}

/* A required member of an object; an Error naming its path when missing. */
const Value &Req(const Value &object, const char *key, const std::string &path)
{
    const Value *v = jsonread::Find(Object(object, path), key);
    if (!v)
        throw jsonread::Error(jsonread::At(path, key) + ": missing");
    return *v;
}

/* The place of `name` (a path relative to root, as the description gives it) under
 * root. Descriptions are data: a name that is empty, absolute, climbs above root or
 * leads out of it through a link is an Error naming where it was given, and so is a name
 * the file system cannot hold (a part longer than a file name may be), with that reason. */
fs::path Inside(const std::string &root, const std::string &name, const std::string &path, const char *folder)
{
    const fs::path given(name);
    const fs::path normal = given.lexically_normal();
    bool inside = !name.empty() && name.find('\0') == std::string::npos && given.is_relative() &&
                  !given.has_root_name() && !normal.empty() && *normal.begin() != ".." && normal != ".";
    const fs::path full = fs::path(root) / normal;
    if (inside) {
        for (const fs::path &part : normal)
            if (part.native().size() > NAME_MAX)
                throw jsonread::Error(path + ": " + jsonread::Quote(name) + " holds a file name of " +
                                      std::to_string(part.native().size()) + " bytes, longer than the " +
                                      std::to_string(NAME_MAX) + " a file name may have");
        /* Links inside root count by where they lead. */
        std::error_code rootError, fullError;
        const fs::path realRoot = fs::weakly_canonical(root, rootError);
        const fs::path resolved = fs::weakly_canonical(full, fullError);
        if (rootError || fullError)
            throw jsonread::Error(path + ": " + jsonread::Quote(name) + " cannot be placed in the " + folder +
                                  " folder: " + (rootError ? rootError : fullError).message());
        const fs::path within = resolved.lexically_relative(realRoot);
        inside = !within.empty() && *within.begin() != ".." && within != ".";
    }
    if (!inside)
        throw jsonread::Error(path + ": " + jsonread::Quote(name) + " is not inside the " + folder + " folder");
    return full;
}

/* A source file named by the member key of object, inside the data folder. */
std::string Source(const Value &object, const char *key, const std::string &path)
{
    const std::string at = jsonread::At(path, key);
    return Inside(g_sourceRoot, jsonread::Text(Req(object, key, path), at), at, "data").string();
}

/* Writes bytes to `name` inside the output folder (path: where the name was given),
 * making its folders. */
void WriteFile(const std::string &name, const std::string &bytes, const std::string &path)
{
    const fs::path file = Inside(g_outRoot, name, path, "output");
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    if (error)
        throw jsonread::Error(path + ": cannot make the folder " + file.parent_path().string() + ": " + error.message());
    errno = 0;
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), (std::streamsize)bytes.size());
    out.close();
    if (!out)
        throw jsonread::Error(path + ": cannot write " + file.string() + (errno ? ": " + std::string(strerror(errno)) : ""));
}

std::string ReadWhole(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw jsonread::Error("cannot read " + path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

/* A small deterministic hash noise in 0..1. */
float Hash(uint32_t x, uint32_t y, uint32_t z, uint32_t seed)
{
    uint32_t h = x * 374761393u + y * 668265263u + z * 2147483647u + seed * 144665u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (float)(h & 0xFFFF) / 65535.0f;
}

/* Smooth value noise over a tiling period (in cells). */
float Noise(float x, float y, uint32_t period, uint32_t seed)
{
    int ix = (int)floorf(x), iy = (int)floorf(y);
    float fx = x - (float)ix, fy = y - (float)iy;
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    auto at = [&](int a, int b) {
        return Hash((uint32_t)((a % (int)period + (int)period) % (int)period),
                    (uint32_t)((b % (int)period + (int)period) % (int)period), 0, seed);
    };
    float a = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * fx;
    float b = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * fx;
    return a + (b - a) * fy;
}

/* Three octaves of tiling noise at u, v in 0..1. */
float Fractal(float u, float v, uint32_t seed)
{
    float sum = 0, amp = 0.5f;
    uint32_t period = 4;
    for (int o = 0; o < 3; ++o, amp *= 0.5f, period *= 2)
        sum += amp * Noise(u * (float)period, v * (float)period, period, seed + (uint32_t)o);
    return sum / 0.875f;
}

uint8_t Byte(float v)
{
    return (uint8_t)(v <= 0 ? 0 : v >= 1 ? 255 : v * 255.0f + 0.5f);
}

void Mix(const float a[3], const float b[3], float t, float out[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] + (b[i] - a[i]) * t;
}

/* One texel of a pattern: u, v, w in 0..1; rgba in 0..1. */
void Texel(const std::string &pattern, float u, float v, float w, uint32_t seed, float rgba[4])
{
    float n = Fractal(u, v, seed);
    rgba[3] = 1.0f;
    auto set = [&](const float lo[3], const float hi[3], float t) { Mix(lo, hi, t, rgba); };
    if (pattern == "grass") {
        static const float lo[3] = {0.16f, 0.34f, 0.08f}, hi[3] = {0.45f, 0.70f, 0.22f};
        float blade = Hash((uint32_t)(u * 256), (uint32_t)(v * 64), 0, seed) * 0.25f;
        set(lo, hi, n * 0.8f + blade);
    } else if (pattern == "rock" || pattern == "stone") {
        static const float lo[3] = {0.30f, 0.29f, 0.28f}, hi[3] = {0.66f, 0.63f, 0.58f};
        float crack = fabsf(Noise(u * 8, v * 8, 8, seed + 9) - 0.5f) < 0.03f ? -0.3f : 0.0f;
        set(lo, hi, n + crack);
    } else if (pattern == "sand") {
        static const float lo[3] = {0.72f, 0.58f, 0.36f}, hi[3] = {0.93f, 0.82f, 0.56f};
        set(lo, hi, n * 0.7f + 0.3f * sinf((u * 6 + n) * 6.2831853f) * 0.5f + 0.15f);
    } else if (pattern == "brick") {
        static const float mortar[3] = {0.78f, 0.74f, 0.66f}, lo[3] = {0.50f, 0.22f, 0.14f}, hi[3] = {0.72f, 0.36f,
                                                                                                        0.22f};
        float row = v * 8;
        float col = u * 4 + ((int)row % 2 ? 0.5f : 0.0f);
        bool joint = row - floorf(row) < 0.1f || col - floorf(col) < 0.05f;
        if (joint)
            Mix(mortar, mortar, 0, rgba);
        else
            set(lo, hi, n);
    } else if (pattern == "water") {
        static const float lo[3] = {0.05f, 0.22f, 0.42f}, hi[3] = {0.30f, 0.60f, 0.80f};
        float ripple = 0.5f + 0.5f * sinf((u + n * 0.3f) * 6.2831853f * 4) * sinf((v + n * 0.2f) * 6.2831853f * 3);
        set(lo, hi, 0.6f * ripple + 0.4f * n);
        rgba[3] = 0.8f;
    } else if (pattern == "wood") {
        static const float lo[3] = {0.36f, 0.22f, 0.10f}, hi[3] = {0.66f, 0.45f, 0.24f};
        float grain = 0.5f + 0.5f * sinf((v * 12 + n * 3) * 6.2831853f);
        set(lo, hi, grain * 0.7f + n * 0.3f);
    } else if (pattern == "crystal") {
        static const float lo[3] = {0.20f, 0.45f, 0.85f}, hi[3] = {0.80f, 0.95f, 1.00f};
        float facet = fabsf(fmodf(u * 3 + v * 2 + n, 1.0f) - 0.5f) * 2;
        set(lo, hi, facet);
        rgba[3] = 0.85f;
    } else if (pattern == "skin" || pattern == "metal" || pattern == "feather") {
        static const float skin[2][3] = {{0.70f, 0.45f, 0.20f}, {0.95f, 0.70f, 0.35f}};
        static const float metal[2][3] = {{0.35f, 0.38f, 0.42f}, {0.75f, 0.78f, 0.82f}};
        static const float feather[2][3] = {{0.55f, 0.12f, 0.10f}, {0.95f, 0.55f, 0.20f}};
        const float(*c)[3] = pattern == "skin" ? skin : pattern == "metal" ? metal : feather;
        set(c[0], c[1], n);
    } else if (pattern == "sky" || pattern == "night") {
        static const float day[2][3] = {{0.85f, 0.75f, 0.60f}, {0.25f, 0.50f, 0.85f}};
        static const float dark[2][3] = {{0.10f, 0.08f, 0.20f}, {0.01f, 0.01f, 0.05f}};
        const float(*c)[3] = pattern == "sky" ? day : dark;
        set(c[0], c[1], 1.0f - v);
        float cloud = Fractal(u, v * 0.5f, seed + 3);
        if (pattern == "sky" && cloud > 0.55f && v < 0.7f)
            for (int i = 0; i < 3; ++i)
                rgba[i] += (1.0f - rgba[i]) * (cloud - 0.55f) * 2.0f;
    } else if (pattern == "circle" || pattern == "square") {
        /* Blob shadows subtract this: strongest in the middle, nothing at the rim. */
        float dx = u * 2 - 1, dy = v * 2 - 1;
        float d = pattern == "circle" ? sqrtf(dx * dx + dy * dy) : fmaxf(fabsf(dx), fabsf(dy));
        float s = d >= 1 ? 0.0f : 1.0f - d * d;
        rgba[0] = rgba[1] = rgba[2] = rgba[3] = s;
    } else if (pattern == "palette") {
        /* 256 entries: a warm ramp, varied by the seed. */
        float t = u;
        rgba[0] = 0.5f + 0.5f * sinf(6.2831853f * (t + 0.00f + 0.07f * (float)seed));
        rgba[1] = 0.5f + 0.5f * sinf(6.2831853f * (t + 0.33f));
        rgba[2] = 0.5f + 0.5f * sinf(6.2831853f * (t + 0.67f - 0.05f * (float)seed));
    } else if (pattern == "detail") {
        rgba[0] = Fractal(u, v, seed);
        rgba[1] = Fractal(u, v, seed + 17);
        rgba[2] = 0;
    } else if (pattern == "light") {
        /* A lighting volume: warm from below, cool from above, brighter to one side. */
        rgba[0] = 0.4f + 0.5f * u;
        rgba[1] = 0.4f + 0.3f * (1.0f - w);
        rgba[2] = 0.4f + 0.5f * v;
    } else {
        throw jsonread::Error("unknown pattern " + jsonread::Quote(pattern));
    }
}

/* The member "pattern" of a texture description, one Texel draws. */
std::string Pattern(const Value &t, const std::string &path)
{
    static const char *const known[] = {"grass", "rock",   "stone",  "sand",    "brick",  "water",
                                        "wood",  "crystal", "skin",  "metal",   "feather", "sky",
                                        "night", "circle", "square", "palette", "detail", "light"};
    std::string pattern = jsonread::Text(Req(t, "pattern", path), path + ".pattern");
    for (const char *k : known)
        if (pattern == k)
            return pattern;
    throw jsonread::Error(path + ".pattern: unknown pattern " + jsonread::Quote(pattern));
}

/* The name of an atlas or a sky, which becomes a file name in each variant's folder.
 * The rules are the game's for the names it loads: one plain name, never a path, so both
 * variants land in their own folders and the game finds them there. */
std::string PlainName(const Value &t, const std::string &path)
{
    const std::string at = path + ".name";
    const std::string name = jsonread::Text(Req(t, "name", path), at);
    const char *why = nullptr;
    const std::string longer = "with " PICTURE_EXTENSION " it is " + std::to_string(name.size() + strlen(PICTURE_EXTENSION)) +
                               " bytes, longer than the " + std::to_string(NAME_MAX) + " a file name may have";
    if (name.empty())
        why = "it is empty";
    else if (name.size() + strlen(PICTURE_EXTENSION) > NAME_MAX)
        why = longer.c_str();
    else if (name == ".")
        why = "it names the folder itself";
    else if (name.find("..") != std::string::npos)
        why = "it holds \"..\"";
    else if (name.find_first_of("/\\") != std::string::npos)
        why = "it holds a path separator";
    else if (name.find(':') != std::string::npos)
        why = "it names a drive";
    else
        for (unsigned char c : name)
            if (c < 0x20 || c == 0x7F)
                why = "it holds a control character";
    if (why)
        throw jsonread::Error(at + ": " + jsonread::Quote(name) + " is not a plain file name (" + why + ")");
    return name;
}

/* Writes the texture to file, a name inside the output folder given at filePath. */
void MakeTextureFile(const std::string &file, const std::string &filePath, const std::string &pattern, DdsPicture pic,
                     const std::string &format, uint32_t seed, uint32_t mips, const std::string &path)
{
    DdsWriteOptions options;
    if (!DDSWRITE_FormatByName(format, &options.format))
        throw jsonread::Error(path + ".format: unknown format " + jsonread::Quote(format));
    options.mips = mips;
    pic.rgba.resize((size_t)pic.width * pic.height * pic.depth * 4);
    for (uint32_t z = 0; z < pic.depth; ++z)
        for (uint32_t y = 0; y < pic.height; ++y)
            for (uint32_t x = 0; x < pic.width; ++x) {
                float rgba[4];
                Texel(pattern, ((float)x + 0.5f) / (float)pic.width, ((float)y + 0.5f) / (float)pic.height,
                      ((float)z + 0.5f) / (float)pic.depth, seed, rgba);
                uint8_t *p = &pic.rgba[(((size_t)z * pic.height + y) * pic.width + x) * 4];
                for (int i = 0; i < 4; ++i)
                    p[i] = Byte(rgba[i]);
            }
    std::string bytes, error;
    if (!DDSWRITE_Build(pic, options, &bytes, nullptr, &error))
        throw jsonread::Error(path + ": " + error);
    WriteFile(file, bytes, filePath);
}

void MakeTexture(const Value &t, const std::string &path)
{
    std::string file = jsonread::Text(Req(t, "file", path), path + ".file");
    std::string pattern = Pattern(t, path);
    const Value &size = jsonread::Array(t, "size", path);
    if (size.Size() < 2 || size.Size() > 3)
        throw jsonread::Error(path + ".size: two or three numbers expected");
    DdsPicture pic;
    pic.width = (uint32_t)jsonread::Integer(size[0], path + ".size[0]", 1, 1024);
    pic.height = (uint32_t)jsonread::Integer(size[1], path + ".size[1]", 1, 1024);
    pic.depth = size.Size() == 3 ? (uint32_t)jsonread::Integer(size[2], path + ".size[2]", 1, 64) : 1;
    uint32_t seed = (uint32_t)jsonread::IntegerOr(t, "seed", path, 0, 1000000, 1);
    std::string format = jsonread::Find(t, "format") ? jsonread::Text(Req(t, "format", path), path + ".format") : "RGBA8";
    uint32_t mips = (uint32_t)jsonread::IntegerOr(t, "mips", path, 0, 16, 1);
    MakeTextureFile(file, path + ".file", pattern, pic, format, seed, mips, path);
}

/* The files of an atlas or a sky named `name`: each variant's in its folder. */
std::vector<std::string> VariantFiles(const char *folder, const std::string &name)
{
    static const char *const variants[2] = {"original", "hd"};
    std::vector<std::string> files;
    for (const char *variant : variants)
        files.push_back(std::string(folder) + "/" + variant + "/" + name + PICTURE_EXTENSION);
    return files;
}

/* An atlas or a sky: both variants, "original" at the small size and "hd" at twice it,
 * block-compressed with their mip chains. */
void MakeVariantTexture(const Value &t, const char *folder, const std::string &path)
{
    std::string name = PlainName(t, path);
    std::string pattern = Pattern(t, path);
    uint32_t seed = (uint32_t)jsonread::IntegerOr(t, "seed", path, 0, 1000000, 1);
    uint32_t side = (uint32_t)jsonread::IntegerOr(t, "size", path, 4, 512, 64);
    const std::vector<std::string> files = VariantFiles(folder, name);
    for (size_t v = 0; v < files.size(); ++v) {
        DdsPicture pic;
        pic.width = pic.height = side << v;
        MakeTextureFile(files[v], path + ".name", pattern, pic, "BC3", seed, 0, path);
    }
}

/* One colour of the pictures a palette is made from, with the share of the level's
 * picture it stands for. */
struct PaletteSample {
    double rgb[3];
    double weight;
};

/* A description entry of "atlases" or "skies" by name; null when there is none. */
const Value *PictureByName(const Value &doc, const std::string &name)
{
    for (const char *list : {"atlases", "skies"}) {
        const Value &entries = jsonread::Array(doc, list, "", false);
        for (rapidjson::SizeType i = 0; i < entries.Size(); ++i) {
            const Value *n = jsonread::Find(entries[i], "name");
            if (n && n->IsString() && std::string(n->GetString(), n->GetStringLength()) == name)
                return &entries[i];
        }
    }
    return nullptr;
}

/* Median cut of the samples into at most `count` colours, then a few rounds of k-means
 * (each colour moved to the mean of the samples nearest to it), so the palette follows
 * where the pictures' colours lie rather than where the boxes happened to split. */
std::vector<std::array<double, 3>> MedianCut(std::vector<PaletteSample> samples, size_t count)
{
    struct Box {
        size_t begin, end;
        double error; /* weighted squared distance of its samples from their mean */
        int axis;     /* the channel of largest spread */
    };
    auto measure = [&](size_t begin, size_t end) {
        double w = 0, mean[3] = {0, 0, 0};
        for (size_t i = begin; i < end; ++i) {
            w += samples[i].weight;
            for (int k = 0; k < 3; ++k)
                mean[k] += samples[i].weight * samples[i].rgb[k];
        }
        double spread[3] = {0, 0, 0};
        for (size_t i = begin; i < end && w > 0; ++i)
            for (int k = 0; k < 3; ++k) {
                double d = samples[i].rgb[k] - mean[k] / w;
                spread[k] += samples[i].weight * d * d;
            }
        int axis = spread[1] > spread[0] ? 1 : 0;
        axis = spread[2] > spread[axis] ? 2 : axis;
        return Box{begin, end, end - begin > 1 ? spread[0] + spread[1] + spread[2] : 0.0, axis};
    };
    std::vector<Box> boxes;
    if (!samples.empty())
        boxes.push_back(measure(0, samples.size()));
    while (boxes.size() < count) {
        size_t worst = 0;
        for (size_t b = 1; b < boxes.size(); ++b)
            if (boxes[b].error > boxes[worst].error)
                worst = b;
        Box box = boxes[worst];
        if (box.error <= 0)
            break;
        const int axis = box.axis;
        std::sort(samples.begin() + (long)box.begin, samples.begin() + (long)box.end,
                  [axis](const PaletteSample &a, const PaletteSample &b) {
                      return a.rgb[axis] != b.rgb[axis] ? a.rgb[axis] < b.rgb[axis] : a.weight < b.weight;
                  });
        double total = 0, half = 0;
        for (size_t i = box.begin; i < box.end; ++i)
            total += samples[i].weight;
        size_t cut = box.begin + 1;
        for (size_t i = box.begin; i + 1 < box.end; ++i) {
            half += samples[i].weight;
            cut = i + 1;
            if (half >= total / 2)
                break;
        }
        boxes[worst] = measure(box.begin, cut);
        boxes.push_back(measure(cut, box.end));
    }
    std::vector<std::array<double, 3>> colours;
    for (const Box &box : boxes) {
        double w = 0, mean[3] = {0, 0, 0};
        for (size_t i = box.begin; i < box.end; ++i) {
            w += samples[i].weight;
            for (int k = 0; k < 3; ++k)
                mean[k] += samples[i].weight * samples[i].rgb[k];
        }
        colours.push_back({mean[0] / w, mean[1] / w, mean[2] / w});
    }
    for (int round = 0; round < PALETTE_KMEANS_ROUNDS; ++round) {
        std::vector<std::array<double, 4>> sums(colours.size(), {0, 0, 0, 0});
        for (const PaletteSample &s : samples) {
            size_t best = 0;
            double bestDistance = 1e30;
            for (size_t c = 0; c < colours.size(); ++c) {
                double d = 0;
                for (int k = 0; k < 3; ++k)
                    d += (s.rgb[k] - colours[c][k]) * (s.rgb[k] - colours[c][k]);
                if (d < bestDistance) {
                    bestDistance = d;
                    best = c;
                }
            }
            for (int k = 0; k < 3; ++k)
                sums[best][k] += s.weight * s.rgb[k];
            sums[best][3] += s.weight;
        }
        for (size_t c = 0; c < colours.size(); ++c)
            if (sums[c][3] > 0)
                for (int k = 0; k < 3; ++k)
                    colours[c][k] = sums[c][k] / sums[c][3];
    }
    return colours;
}

/* A palette of 256 colours made from the pictures the level shows: "lit" pictures (the
 * atlases of its surfaces) under each of its "lights" (a colour the light of the level
 * multiplies them by, 1 neutral), "unlit" ones (its sky) as they are. Each picture
 * under each light counts the same, however large. */
void MakePalette(const Value &doc, const Value &p, const std::string &path)
{
    const std::string name = PlainName(p, path);
    std::vector<std::array<double, 3>> lights;
    const Value &lightList = jsonread::Array(p, "lights", path, false);
    for (rapidjson::SizeType i = 0; i < lightList.Size(); ++i) {
        const std::string lp = jsonread::At(path + ".lights", i);
        if (!lightList[i].IsArray() || lightList[i].Size() != 3)
            throw jsonread::Error(lp + ": three numbers are expected");
        std::array<double, 3> l;
        for (rapidjson::SizeType k = 0; k < 3; ++k) {
            l[k] = jsonread::Number(lightList[i][k], jsonread::At(lp, k));
            if (!(l[k] >= 0 && l[k] <= 4))
                throw jsonread::Error(jsonread::At(lp, k) + ": outside 0..4");
        }
        lights.push_back(l);
    }
    if (lights.empty())
        lights.push_back({1, 1, 1});
    /* Colours binned at 6 bits a channel: a picture's texels collapse to the few thousand
     * colours they hold, each the mean of its bin. */
    std::map<uint32_t, PaletteSample> bins;
    size_t pictures = 0;
    for (const char *kind : {"lit", "unlit"}) {
        const Value &names = jsonread::Array(p, kind, path, false);
        for (rapidjson::SizeType i = 0; i < names.Size(); ++i) {
            const std::string at = jsonread::At(path + "." + kind, i);
            const std::string picture = jsonread::Text(names[i], at);
            const Value *t = PictureByName(doc, picture);
            if (!t)
                throw jsonread::Error(at + ": no atlas or sky is named " + jsonread::Quote(picture));
            const std::string pattern = Pattern(*t, at);
            const uint32_t seed = (uint32_t)jsonread::IntegerOr(*t, "seed", at, 0, 1000000, 1);
            const uint32_t side = (uint32_t)jsonread::IntegerOr(*t, "size", at, 4, 512, 64);
            const bool lit = kind[0] == 'l';
            const size_t under = lit ? lights.size() : 1;
            const double weight = 1.0 / ((double)side * side * (double)under);
            for (uint32_t y = 0; y < side; ++y)
                for (uint32_t x = 0; x < side; ++x) {
                    float rgba[4];
                    Texel(pattern, ((float)x + 0.5f) / (float)side, ((float)y + 0.5f) / (float)side, 0.5f, seed, rgba);
                    for (size_t l = 0; l < under; ++l) {
                        double c[3];
                        uint32_t key = 0;
                        for (int k = 0; k < 3; ++k) {
                            c[k] = std::clamp((double)rgba[k] * (lit ? lights[l][k] : 1.0), 0.0, 1.0);
                            key = key << 6 | (uint32_t)std::min(63.0, c[k] * 64.0);
                        }
                        PaletteSample &bin = bins[key];
                        for (int k = 0; k < 3; ++k)
                            bin.rgb[k] += c[k] * weight;
                        bin.weight += weight;
                    }
                }
            ++pictures;
        }
    }
    if (pictures == 0)
        throw jsonread::Error(path + ": no pictures (\"lit\", \"unlit\") to make it from");
    std::vector<PaletteSample> samples;
    for (auto &[key, bin] : bins) {
        for (int k = 0; k < 3; ++k)
            bin.rgb[k] /= bin.weight;
        samples.push_back(bin);
    }
    std::vector<std::array<double, 3>> colours = MedianCut(samples, PALETTE_ENTRIES);
    /* Dark to light, so the file reads as the ramps it holds; fewer colours than entries
     * repeat the last. */
    std::sort(colours.begin(), colours.end(), [](const auto &a, const auto &b) {
        return 0.299 * a[0] + 0.587 * a[1] + 0.114 * a[2] < 0.299 * b[0] + 0.587 * b[1] + 0.114 * b[2];
    });
    DdsPicture pic;
    pic.width = PALETTE_ENTRIES;
    pic.height = pic.depth = 1;
    pic.rgba.resize(PALETTE_ENTRIES * 4);
    for (size_t e = 0; e < PALETTE_ENTRIES; ++e) {
        const std::array<double, 3> &c = colours[std::min(e, colours.size() - 1)];
        for (int k = 0; k < 3; ++k)
            pic.rgba[e * 4 + k] = Byte((float)c[k]);
        pic.rgba[e * 4 + 3] = 255;
    }
    DdsWriteOptions options;
    DDSWRITE_FormatByName("RGBA8", &options.format);
    options.mips = 1;
    std::string bytes, error;
    if (!DDSWRITE_Build(pic, options, &bytes, nullptr, &error))
        throw jsonread::Error(path + ": " + error);
    WriteFile("palettes/" + name + PICTURE_EXTENSION, bytes, path + ".name");
}

HdmLegacyOptions LegacyOptions(const Value &m, const std::string &path)
{
    HdmLegacyOptions options;
    if (const Value *mats = jsonread::Find(m, "materials"))
        for (auto it = Object(*mats, path + ".materials").MemberBegin(); it != mats->MemberEnd(); ++it)
            options.materials.push_back(
                {it->name.GetString(),
                 jsonread::Text(it->value, jsonread::At(path + ".materials",
                                                        std::string(it->name.GetString(), it->name.GetStringLength())))});
    if (jsonread::Find(m, "default"))
        options.defaultMaterial = jsonread::Text(Req(m, "default", path), path + ".default");
    const Value &sub = jsonread::Array(m, "subdivided", path, false);
    for (rapidjson::SizeType i = 0; i < sub.Size(); i++) {
        const std::string sp = jsonread::At(path + ".subdivided", i);
        options.subdivided.push_back({(uint32_t)jsonread::Integer(Req(sub[i], "model", sp), sp + ".model", 0, 65535),
                                      (uint32_t)jsonread::IntegerOr(sub[i], "cellsX", sp, 1, 256, 1),
                                      (uint32_t)jsonread::IntegerOr(sub[i], "cellsY", sp, 1, 256, 1)});
    }
    return options;
}

void MakeModel(const Value &m, const std::string &path)
{
    std::string file = jsonread::Text(Req(m, "file", path), path + ".file");
    std::string bytes, error;
    if (jsonread::Find(m, "json")) {
        if (!HDMESH_FromJson("kmod", Source(m, "json", path), &bytes, &error))
            throw jsonread::Error(path + ": " + error);
    } else {
        HdmModel model;
        HdmLegacyOptions options = LegacyOptions(m, path);
        options.scale = 1.0f / 4096.0f; /* legacy model units (20.12) to render units */
        if (!HDMESH_FromLegacyModelSet(Source(m, "legacy", path), options, &model, &error) ||
            !HDMESH_BuildKmod(model, &bytes, &error))
            throw jsonread::Error(path + ": " + error);
    }
    WriteFile(file, bytes, path + ".file");
}

/* The map's pieces, each its track model turned and moved as the game places it (the
 * same fixed-point transform), merged into one part with a sub-mesh per material. */
void MakeMap(const Value &m, const std::string &path)
{
    std::string file = jsonread::Text(Req(m, "file", path), path + ".file");
    std::string error;
    HdmModel track;
    if (!HDMESH_FromLegacyModelSet(Source(m, "track", path), LegacyOptions(m, path), &track, &error))
        throw jsonread::Error(path + ": " + error);
    const std::string mapFile = Source(m, "map", path);
    rapidjson::Document map;
    try {
        map = jsonread::ReadFile(mapFile);
    } catch (const jsonread::Error &e) {
        throw jsonread::Error(path + ".map: " + mapFile + ": " + e.what());
    }
    long long style = jsonread::Integer(Req(map, "style", "map"), "map.style", 0, MAP_STYLE_COUNT - 1);
    const Value &pieces = jsonread::Array(map, "pieces", "map");
    std::vector<std::string> materials;
    std::vector<std::vector<uint32_t>> byMaterial;
    HdmPart out;
    for (rapidjson::SizeType i = 0; i < pieces.Size(); ++i) {
        std::string p = jsonread::At("map.pieces", i);
        const Value &cell = jsonread::Array(Object(pieces[i], p), "cell", p);
        if (cell.Size() != 2)
            throw jsonread::Error(p + ".cell: two numbers are expected");
        long long model = jsonread::Integer(Req(pieces[i], "model", p), p + ".model", 0, (long long)track.parts.size() - 1);
        MATH_Transform t;
        vx_uint16 angles[3] = {0, (vx_uint16)jsonread::IntegerOr(pieces[i], "angle", p, -32768, 65535, 0), 0};
        MATH_RotMatrixYXZ(angles, &t.m);
        t.t[0] = (vx_int32)jsonread::Integer(cell[0], p + ".cell[0]", 0, 65535) << 12;
        t.t[1] = (vx_int32)jsonread::IntegerOr(pieces[i], "step", p, 0, 65535, 0) * MapHeightScale[style];
        t.t[2] = (vx_int32)jsonread::Integer(cell[1], p + ".cell[1]", 0, 65535) << 12;
        const HdmPart &src = track.parts[(size_t)model];
        uint32_t base = (uint32_t)out.vertices.size();
        for (const HdmVertex &v : src.vertices) {
            HdmVertex w = v;
            vx_int16 point[3] = {(vx_int16)lrintf(v.position[0]), (vx_int16)lrintf(v.position[1]),
                                 (vx_int16)lrintf(v.position[2])};
            vx_int32 placed[3];
            MATH_TransformPoint(&t, point, placed);
            for (int k = 0; k < 3; ++k) {
                w.position[k] = (float)placed[k] / 4096.0f; /* 20.12 to render units */
                w.normal[k] = 0;
                for (int j = 0; j < 3; ++j)
                    w.normal[k] += (float)t.m.m[k][j] / 4096.0f * v.normal[j];
            }
            out.vertices.push_back(w);
        }
        for (const HdmSubMesh &s : src.subMeshes) {
            size_t k = 0;
            while (k < materials.size() && materials[k] != s.material)
                ++k;
            if (k == materials.size()) {
                materials.push_back(s.material);
                byMaterial.emplace_back();
            }
            for (uint32_t x = 0; x < s.indexCount; ++x)
                byMaterial[k].push_back(base + src.indices[s.firstIndex + x]);
        }
    }
    for (size_t k = 0; k < materials.size(); ++k) {
        HdmSubMesh s;
        s.material = materials[k];
        s.firstIndex = (uint32_t)out.indices.size();
        s.indexCount = (uint32_t)byMaterial[k].size();
        out.indices.insert(out.indices.end(), byMaterial[k].begin(), byMaterial[k].end());
        out.subMeshes.push_back(s);
    }
    HdmModel model;
    model.parts.push_back(out);
    std::string bytes;
    if (!HDMESH_BuildKmod(model, &bytes, &error))
        throw jsonread::Error(path + ": " + error);
    WriteFile(file, bytes, path + ".file");
}

void MakeMorph(const Value &m, const std::string &path)
{
    std::string file = jsonread::Text(Req(m, "file", path), path + ".file");
    std::string kind = jsonread::Text(Req(m, "kind", path), path + ".kind");
    std::string bytes, error;
    if (!HDMESH_FromJson(kind, Source(m, "json", path), &bytes, &error))
        throw jsonread::Error(path + ": " + error);
    WriteFile(file, bytes, path + ".file");
}

/* A name as a disk that ignores case may see it, in each reading such a disk can take:
 * each character folded alone ("É" is "é"), each character in upper case alone (the
 * one-for-one table NTFS compares by, where the dotless "ı" is "I" too), and folded in
 * full ("ß" is also "ss"). Bytes that are not UTF-8 stand for themselves, apart from
 * every character. */
#define CASE_READINGS 3         /* simple fold, simple upper case, full fold */
#define NOT_UTF8_BYTE 0x110000u /* added to a byte that is not UTF-8: past every character */
#define FOLDED_MAX 8            /* UTF-16 units one character folds to, with room to spare */
using CaseReadings = std::array<std::u32string, CASE_READINGS>;
CaseReadings FoldCase(const std::string &name)
{
    CaseReadings folded;
    auto &[simple, upper, full] = folded;
    const uint8_t *bytes = (const uint8_t *)name.data();
    const int32_t length = (int32_t)name.size();
    for (int32_t i = 0; i < length;) {
        const int32_t at = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) {
            for (int32_t b = at; b < i; ++b)
                for (std::u32string &reading : folded)
                    reading.push_back(NOT_UTF8_BYTE + bytes[b]);
            continue;
        }
        simple.push_back((char32_t)u_foldCase(c, U_FOLD_CASE_DEFAULT));
        upper.push_back((char32_t)u_toupper(c));
        UChar one[U16_MAX_LENGTH], fullFold[FOLDED_MAX];
        int32_t oneLength = 0;
        U16_APPEND_UNSAFE(one, oneLength, c);
        UErrorCode error = U_ZERO_ERROR;
        const int32_t fullLength = u_strFoldCase(fullFold, FOLDED_MAX, one, oneLength, U_FOLD_CASE_DEFAULT, &error);
        if (U_FAILURE(error)) { /* never for one character; its simple fold is the safe reading */
            full.push_back(simple.back());
            continue;
        }
        for (int32_t k = 0; k < fullLength;) {
            UChar32 f;
            U16_NEXT_UNSAFE(fullFold, k, f);
            full.push_back((char32_t)f);
        }
    }
    return folded;
}

/* A place as a disk that drops the dots and spaces ending each part of a path sees it
 * (those of Windows do: "name.txt." and "dir /a" are "name.txt" and "dir/a" there). */
std::string Trimmed(const fs::path &place)
{
    fs::path trimmed;
    for (const fs::path &part : place) {
        const std::string name = part.string();
        trimmed /= name.substr(0, name.find_last_not_of(". ") + 1);
    }
    return trimmed.string();
}

/* Why a disk of Windows cannot hold `part` (one part of a path, as given) under its name,
 * as the end of a message; empty when it can. There a backslash separates folders as "/"
 * does ("a\b.txt" is "b.txt" in the folder "a") and a colon names a stream of a file
 * ("a:b" is the stream "b" of "a"), so the name is another; <>"|?* and the control
 * characters are refused in every name; and CON, PRN, AUX, NUL, COM1 to COM9 and LPT1 to
 * LPT9 (also with the digits ¹ ² ³, which Windows counts as digits there), and the
 * console's and the clock's CONIN$, CONOUT$ and CLOCK$, are devices in every folder, in
 * any case, with or without an extension ("nul.tar.gz" is NUL, and so is "nul. " once its
 * trailing dots and spaces are dropped, and "nul .tar", whose blanks before the extension
 * go too). A backslash is refused rather than read as a separator here: read so, the name
 * would still be written on this system as one file whose name no Windows disk holds, in
 * another tree than there. */
std::string WindowsRefuses(const std::string &part)
{
    for (unsigned char c : part) {
        const std::string shown = jsonread::Quote(std::string(1, (char)c));
        if (c == '\\')
            return "whose " + shown + " separates folders on Windows: a disk there reads it as another name";
        if (c == ':')
            return "whose " + shown + " names a stream of a file on Windows: a disk there reads it as another name";
        if (c < 0x20 || strchr("<>\"|?*", c))
            return "whose " + shown + " Windows refuses in a name";
    }
    static const char *const devices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
    static const char *const numbered[] = {"COM", "LPT"};
    static const char *const digits[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "\u00B9", "\u00B2", "\u00B3"};
    std::string stem = Trimmed(part);
    stem = stem.substr(0, stem.find('.'));
    stem = stem.substr(0, stem.find_last_not_of(' ') + 1); /* "con .txt" is CON too */
    for (char &c : stem)
        c = (char)toupper((unsigned char)c);
    bool device = false;
    for (const char *d : devices)
        device = device || stem == d;
    for (const char *n : numbered)
        for (const char *digit : digits)
            device = device || stem == std::string(n) + digit;
    if (device)
        return "the name of the device " + jsonread::Quote(stem) +
               " on Windows, with or without an extension: a disk there holds no file of that name";
    return std::string();
}

/* A place's keys: each reading of its case, with the trailing dots and spaces of every
 * part dropped. Two places of one key are one place on some disk the game is made for. */
CaseReadings PlaceKeys(const std::string &place)
{
    return FoldCase(Trimmed(place));
}

/* How two different places of one key differ, in reading r of the case: what a message
 * says of their names, and of the disk that takes them as one. */
struct Likeness {
    const char *differ, *disk;
};
Likeness HowAlike(const std::string &a, const std::string &b, int r)
{
    if (Trimmed(a) == Trimmed(b))
        return {"in trailing dots and spaces", "drops trailing dots and spaces"};
    if (FoldCase(a)[r] == FoldCase(b)[r])
        return {"in case", "ignores case"};
    return {"in case and trailing dots and spaces", "ignores case and drops trailing dots and spaces"};
}

/* Every file the description writes, checked before any is written: each must be a
 * place inside the output folder, and no two entries may write one file (the second
 * would replace the first without a word), nor two files whose places differ only in
 * case or in the dots and spaces ending a part (the game's data is made for disks that
 * ignore case, where one is the other, letters of every alphabet compared in each
 * reading of FoldCase, and that drop those dots and spaces), nor a file where another
 * entry needs a folder (the one could not be made beside the other). A folder named two
 * ways that differ in those dots and spaces is one folder there and two here, so it is
 * refused as well; folders whose names differ in case alone are left as they were. A
 * part of only dots and spaces, which those disks leave nothing of, and a name that ends
 * in a folder, which no file can be written to, are refused as they are, and so is a part
 * a disk of Windows reads as another name or refuses (WindowsRefuses says why).
 * Atlases and skies are also named by their plain names in the palettes, which look in
 * both lists, so no two of them share one.
 * Entries that are not objects, or whose names are not texts, are left to the entry's
 * own reading, which says so with its place. */
void CheckOutputs(const Value &doc)
{
    struct Claim {
        std::string place, file, at; /* the place below the output folder, the name as given, where given */
    };
    /* Files by their keys, and folders by theirs (with the first file that needs each),
     * in each reading of the case. */
    std::map<std::u32string, Claim> files[CASE_READINGS], folders[CASE_READINGS];
    auto claim = [&](const std::string &file, const std::string &at) {
        Inside(g_outRoot, file, at, "output");
        const fs::path normal = fs::path(file).lexically_normal(); /* as Inside places it below the folder */
        if (!normal.has_filename()) /* "a/", "a/." */
            throw jsonread::Error(at + ": " + jsonread::Quote(file) + " names a folder, not a file");
        for (const fs::path &part : normal) {
            if (part.native().find_first_not_of(". ") == std::string::npos)
                throw jsonread::Error(at + ": " + jsonread::Quote(file) + " holds the name " +
                                      jsonread::Quote(part.string()) +
                                      ", only dots and spaces: a disk that drops trailing dots and spaces leaves "
                                      "nothing of it");
            if (const std::string why = WindowsRefuses(part.string()); !why.empty())
                throw jsonread::Error(at + ": " + jsonread::Quote(file) + " holds the name " +
                                      jsonread::Quote(part.string()) + ", " + why);
        }
        const Claim mine{normal.string(), file, at};
        const CaseReadings fileKeys = PlaceKeys(mine.place);
        std::vector<std::pair<std::string, CaseReadings>> needs; /* the folders it is in */
        fs::path folder;
        for (auto part = normal.begin(); std::next(part) != normal.end(); ++part) {
            folder /= *part;
            needs.emplace_back(folder.string(), PlaceKeys(folder.string()));
        }
        /* ": one place cannot be both", with how the names differ when they do. */
        auto oneFor = [](const std::string &a, const std::string &b, int r) {
            if (a == b)
                return std::string(": one place cannot be both");
            const Likeness l = HowAlike(a, b, r);
            return std::string(", whose name differs only ") + l.differ + ": on a disk that " + l.disk +
                   " one place cannot be both";
        };
        for (int r = 0; r < CASE_READINGS; ++r) {
            if (auto it = files[r].find(fileKeys[r]); it != files[r].end()) {
                if (it->second.place == mine.place)
                    throw jsonread::Error(at + ": writes " + jsonread::Quote(file) + ", as " + it->second.at +
                                          " does already: the second would replace the first");
                const Likeness l = HowAlike(it->second.place, mine.place, r);
                throw jsonread::Error(at + ": writes " + jsonread::Quote(file) + ", whose name differs only " + l.differ +
                                      " from " + jsonread::Quote(it->second.file) + " of " + it->second.at +
                                      ": on a disk that " + l.disk + " the second would replace the first");
            }
            if (auto it = folders[r].find(fileKeys[r]); it != folders[r].end())
                throw jsonread::Error(at + ": writes the file " + jsonread::Quote(file) + ", where " +
                                      jsonread::Quote(it->second.file) + " of " + it->second.at + " needs the folder " +
                                      jsonread::Quote(it->second.place) + oneFor(it->second.place, mine.place, r));
            for (const auto &[place, folderKeys] : needs) {
                if (auto it = files[r].find(folderKeys[r]); it != files[r].end())
                    throw jsonread::Error(at + ": writes " + jsonread::Quote(file) + ", which needs the folder " +
                                          jsonread::Quote(place) + " where " + it->second.at + " writes the file " +
                                          jsonread::Quote(it->second.file) + oneFor(it->second.place, place, r));
                if (auto it = folders[r].find(folderKeys[r]);
                    it != folders[r].end() && FoldCase(it->second.place)[r] != FoldCase(place)[r]) {
                    const Likeness l = HowAlike(it->second.place, place, r);
                    throw jsonread::Error(at + ": writes " + jsonread::Quote(file) + ", which needs the folder " +
                                          jsonread::Quote(place) + " where " + jsonread::Quote(it->second.file) + " of " +
                                          it->second.at + " needs the folder " + jsonread::Quote(it->second.place) +
                                          ", whose name differs only " + l.differ + ": on a disk that " + l.disk +
                                          " both are one folder");
                }
            }
        }
        for (int r = 0; r < CASE_READINGS; ++r) {
            files[r].emplace(fileKeys[r], mine);
            for (const auto &[place, folderKeys] : needs)
                folders[r].emplace(folderKeys[r], Claim{place, file, at});
        }
    };
    /* The member key of an entry when it is a text; null otherwise. */
    auto text = [](const Value &entry, const char *key) -> const Value * {
        const Value *v = entry.IsObject() ? jsonread::Find(entry, key) : nullptr;
        return v && v->IsString() ? v : nullptr;
    };
    auto textOf = [](const Value &v) { return std::string(v.GetString(), v.GetStringLength()); };
    const struct {
        const char *list, *key;
    } plain[] = {{"copy", "to"}, {"textures", "file"}, {"models", "file"}, {"maps", "file"}, {"morphs", "file"}};
    for (const auto &l : plain) {
        const Value &entries = jsonread::Array(doc, l.list, "", false);
        for (rapidjson::SizeType i = 0; i < entries.Size(); ++i)
            if (const Value *file = text(entries[i], l.key))
                claim(textOf(*file), jsonread::At(jsonread::At(l.list, i), l.key));
    }
    std::map<std::string, std::string> pictures; /* atlas and sky names: where given */
    for (const char *list : {"atlases", "skies"}) {
        const Value &entries = jsonread::Array(doc, list, "", false);
        for (rapidjson::SizeType i = 0; i < entries.Size(); ++i) {
            const std::string at = jsonread::At(list, i);
            if (!text(entries[i], "name"))
                continue;
            const std::string name = PlainName(entries[i], at);
            for (const std::string &file : VariantFiles(list, name))
                claim(file, at + ".name");
            auto [it, fresh] = pictures.emplace(name, at + ".name");
            if (!fresh)
                throw jsonread::Error(at + ".name: " + jsonread::Quote(name) + " is the name of " + it->second +
                                      " already: a palette naming it could mean either");
        }
    }
    const Value &palettes = jsonread::Array(doc, "palettes", "", false);
    for (rapidjson::SizeType i = 0; i < palettes.Size(); ++i) {
        const std::string at = jsonread::At("palettes", i);
        if (text(palettes[i], "name"))
            claim("palettes/" + PlainName(palettes[i], at) + PICTURE_EXTENSION, at + ".name");
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
        usage(stdout);
        return 0;
    }
    if (argc != 4) {
        usage(stderr);
        return 2;
    }
    g_sourceRoot = argv[2];
    g_outRoot = argv[3];
    try {
        rapidjson::Document doc = jsonread::ReadFile(argv[1]);
        Object(doc, "the description");
        CheckOutputs(doc);
        const Value &copies = jsonread::Array(doc, "copy", "", false);
        for (rapidjson::SizeType i = 0; i < copies.Size(); ++i) {
            std::string p = jsonread::At("copy", i);
            std::string bytes = ReadWhole(Source(copies[i], "from", p));
            WriteFile(jsonread::Text(Req(copies[i], "to", p), p + ".to"), bytes, p + ".to");
        }
        const Value &textures = jsonread::Array(doc, "textures", "", false);
        for (rapidjson::SizeType i = 0; i < textures.Size(); ++i)
            MakeTexture(textures[i], jsonread::At("textures", i));
        const Value &atlases = jsonread::Array(doc, "atlases", "", false);
        for (rapidjson::SizeType i = 0; i < atlases.Size(); ++i)
            MakeVariantTexture(atlases[i], "atlases", jsonread::At("atlases", i));
        const Value &skies = jsonread::Array(doc, "skies", "", false);
        for (rapidjson::SizeType i = 0; i < skies.Size(); ++i)
            MakeVariantTexture(skies[i], "skies", jsonread::At("skies", i));
        const Value &palettes = jsonread::Array(doc, "palettes", "", false);
        for (rapidjson::SizeType i = 0; i < palettes.Size(); ++i)
            MakePalette(doc, Object(palettes[i], jsonread::At("palettes", i)), jsonread::At("palettes", i));
        const Value &models = jsonread::Array(doc, "models", "", false);
        for (rapidjson::SizeType i = 0; i < models.Size(); ++i)
            MakeModel(models[i], jsonread::At("models", i));
        const Value &maps = jsonread::Array(doc, "maps", "", false);
        for (rapidjson::SizeType i = 0; i < maps.Size(); ++i)
            MakeMap(maps[i], jsonread::At("maps", i));
        const Value &morphs = jsonread::Array(doc, "morphs", "", false);
        for (rapidjson::SizeType i = 0; i < morphs.Size(); ++i)
            MakeMorph(morphs[i], jsonread::At("morphs", i));
    } catch (const std::exception &e) {
        /* Every fault is met while following the description: its file leads the place. */
        fprintf(stderr, "mkremaster: %s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}
