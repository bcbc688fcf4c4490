/*
 * mkdds.cpp -- writes a DDS texture from a generated picture or a PNG file, or the
 * damaged twin of one.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include <stb/stb_image.h>

#include "tools/mkdds/ddswrite.h"

static void usage(FILE *to)
{
    fprintf(to,
            "usage: mkdds OUT.dds [options]\n"
            "\n"
            "Writes a DDS texture: 2-D with mips, or a 3-D volume.\n"
            "\n"
            "  --format NAME     pixel format (default RGBA8):");
    for (DdsFormat f : DDSWRITE_Formats())
        fprintf(to, " %s", DDSWRITE_FormatName(f));
    fprintf(to,
            "\n"
            "  --header KIND     legacy or dx10 (default: legacy where the format has one)\n"
            "  --size WxH        picture size (default 64x64; at most 16384 a side)\n"
            "  --depth D         depth slices: more than 1 makes a volume (default 1)\n"
            "  --mips N|full     mip levels, box-filtered (default 1)\n"
            "  --pattern NAME    generated picture (default gradient):");
    for (const std::string &p : DDSWRITE_PatternNames())
        fprintf(to, " %s", p.c_str());
    fprintf(to,
            "\n"
            "  --variant N       pattern variant (default 0)\n"
            "  --from IN.png     the picture from an image file instead (2-D)\n"
            "  --corrupt KIND    write the damaged twin instead:");
    for (const std::string &k : DDSWRITE_CorruptionKinds())
        fprintf(to, " %s", k.c_str());
    fprintf(to,
            "\n"
            "\n"
            "Exit status: 0 done, 1 the texture could not be made or written, 2 bad arguments.\n");
}

static bool parse_uint(const char *s, uint32_t max, uint32_t *out)
{
    char *end;
    unsigned long v = strtoul(s, &end, 10);
    if (end == s || *end || s[0] == '-' || v > max)
        return false;
    *out = static_cast<uint32_t>(v);
    return true;
}

int main(int argc, char **argv)
{
    if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
        usage(stdout);
        return 0;
    }
    if (argc < 2 || argv[1][0] == '-') {
        usage(stderr);
        return 2;
    }
    const char *outPath = argv[1];
    DdsWriteOptions options;
    uint32_t width = 64, height = 64, depth = 1, variant = 0;
    std::string pattern = "gradient", from, corrupt;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        const char *v = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = v != nullptr;
        if (a == "--format")
            ok = ok && DDSWRITE_FormatByName(v, &options.format);
        else if (a == "--header") {
            ok = ok && (strcmp(v, "legacy") == 0 || strcmp(v, "dx10") == 0);
            if (ok)
                options.header = strcmp(v, "legacy") == 0 ? DdsHeader::Legacy : DdsHeader::Dx10;
        } else if (a == "--size") {
            const char *x = ok ? strchr(v, 'x') : nullptr;
            ok = x != nullptr;
            if (ok) {
                std::string w(v, x);
                ok = parse_uint(w.c_str(), 16384, &width) && parse_uint(x + 1, 16384, &height) && width && height;
            }
        } else if (a == "--depth")
            ok = ok && parse_uint(v, 2048, &depth) && depth;
        else if (a == "--mips") {
            if (ok && strcmp(v, "full") == 0)
                options.mips = 0;
            else
                ok = ok && parse_uint(v, 32, &options.mips) && options.mips;
        } else if (a == "--pattern")
            pattern = ok ? v : "";
        else if (a == "--variant")
            ok = ok && parse_uint(v, 1000000, &variant);
        else if (a == "--from")
            from = ok ? v : "";
        else if (a == "--corrupt")
            corrupt = ok ? v : "";
        else {
            fprintf(stderr, "mkdds: unknown option %s\n", a.c_str());
            return 2;
        }
        if (!ok) {
            fprintf(stderr, "mkdds: bad or missing value for %s\n", a.c_str());
            return 2;
        }
        ++i;
    }

    DdsPicture picture;
    if (!from.empty()) {
        int w = 0, h = 0, n = 0;
        unsigned char *pixels = stbi_load(from.c_str(), &w, &h, &n, 4);
        if (!pixels) {
            fprintf(stderr, "mkdds: cannot read %s: %s\n", from.c_str(), stbi_failure_reason());
            return 1;
        }
        picture.width = static_cast<uint32_t>(w);
        picture.height = static_cast<uint32_t>(h);
        picture.rgba.assign(pixels, pixels + static_cast<size_t>(w) * h * 4);
        stbi_image_free(pixels);
    } else {
        picture = DDSWRITE_Pattern(pattern, width, height, depth, variant);
        if (picture.rgba.empty()) {
            fprintf(stderr, "mkdds: unknown pattern \"%s\"\n", pattern.c_str());
            return 2;
        }
    }

    std::string file, error;
    if (!DDSWRITE_Build(picture, options, &file, nullptr, &error)) {
        fprintf(stderr, "mkdds: %s\n", error.c_str());
        return 1;
    }
    if (!corrupt.empty()) {
        std::string bad;
        if (!DDSWRITE_Corrupt(file, corrupt, &bad, &error)) {
            fprintf(stderr, "mkdds: %s\n", error.c_str());
            return 1;
        }
        file = std::move(bad);
    }
    FILE *f = fopen(outPath, "wb");
    if (!f || fwrite(file.data(), 1, file.size(), f) != file.size()) {
        fprintf(stderr, "mkdds: cannot write %s\n", outPath);
        if (f)
            fclose(f);
        return 1;
    }
    if (fclose(f) != 0) {
        fprintf(stderr, "mkdds: cannot write %s\n", outPath);
        return 1;
    }
    return 0;
}
