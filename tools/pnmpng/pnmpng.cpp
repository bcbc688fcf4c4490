/*
 * pnmpng.cpp -- text images to PNG.
 *
 * The sample game's textures are written by hand as plain-text PPM ("P3", colour) or
 * PGM ("P2", grey) images, so that they can be read and changed in any editor and no
 * binary file needs to be kept in the sources. This program turns one into an 8-bit
 * RGBA PNG, which `vxdata pix` then packs into a pixelmap file.
 *
 * Every number is checked: the size must be given and small, each sample must lie
 * within the maximum, and the file must hold exactly the samples its size asks for.
 */
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <stb/stb_image_write.h>

#include <string>
#include <vector>

namespace {

void usage(FILE *to)
{
    fputs("usage: pnmpng IN.ppm|IN.pgm OUT.png\n"
          "\n"
          "Turns a plain-text PPM (P3) or PGM (P2) image into an 8-bit RGBA PNG. Comments\n"
          "start with '#' and run to the end of the line. Samples are scaled from the file's\n"
          "maximum to 0..255; every pixel is opaque.\n"
          "\n"
          "Exit status: 0 done, 1 the image could not be read or written, 2 bad arguments.\n",
          to);
}

/* Reads whitespace-separated numbers, skipping comments; the magic word first. */
struct Reader {
    std::string text;
    size_t pos = 0;
    std::string error;

    void skip()
    {
        while (pos < text.size()) {
            if (text[pos] == '#') {
                while (pos < text.size() && text[pos] != '\n')
                    pos++;
            } else if (isspace((unsigned char)text[pos])) {
                pos++;
            } else {
                break;
            }
        }
    }
    std::string word()
    {
        skip();
        size_t start = pos;
        while (pos < text.size() && !isspace((unsigned char)text[pos]) && text[pos] != '#')
            pos++;
        return text.substr(start, pos - start);
    }
    /* A number 0..limit; false with an error text otherwise. */
    bool number(const char *what, long limit, long *out)
    {
        std::string w = word();
        if (w.empty()) {
            error = std::string("the file ends before ") + what;
            return false;
        }
        char *end = nullptr;
        long v = strtol(w.c_str(), &end, 10);
        if (*end || w[0] == '-' || w[0] == '+' || v < 0 || v > limit) {
            error = std::string("bad ") + what + " \"" + w + "\" (0.." + std::to_string(limit) + ")";
            return false;
        }
        *out = v;
        return true;
    }
};

bool read_file(const char *path, std::string *out)
{
    FILE *f = fopen(path, "rb");
    if (!f)
        return false;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        out->append(buffer, n);
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 2 && (!strcmp(argv[1], "--help") || !strcmp(argv[1], "-h") || !strcmp(argv[1], "help"))) {
        usage(stdout);
        return 0;
    }
    if (argc != 3) {
        usage(stderr);
        return 2;
    }

    Reader r;
    if (!read_file(argv[1], &r.text)) {
        fprintf(stderr, "pnmpng: %s: cannot read it\n", argv[1]);
        return 1;
    }
    std::string magic = r.word();
    int channels = magic == "P3" ? 3 : magic == "P2" ? 1 : 0;
    if (!channels) {
        fprintf(stderr, "pnmpng: %s: not a plain PPM (P3) or PGM (P2) image\n", argv[1]);
        return 1;
    }
    long width = 0, height = 0, maxval = 0;
    if (!r.number("width", 4096, &width) || !r.number("height", 4096, &height) ||
        !r.number("maximum", 65535, &maxval) || width == 0 || height == 0 || maxval == 0) {
        fprintf(stderr, "pnmpng: %s: %s\n", argv[1], r.error.empty() ? "empty image or zero maximum" : r.error.c_str());
        return 1;
    }
    std::vector<unsigned char> rgba((size_t)width * (size_t)height * 4);
    for (long i = 0; i < width * height; i++) {
        long s[3];
        for (int c = 0; c < channels; c++) {
            if (!r.number("sample", maxval, &s[c])) {
                fprintf(stderr, "pnmpng: %s: pixel %ld: %s\n", argv[1], i, r.error.c_str());
                return 1;
            }
        }
        unsigned char *p = &rgba[(size_t)i * 4];
        for (int c = 0; c < 3; c++)
            p[c] = (unsigned char)((s[channels == 3 ? c : 0] * 255 + maxval / 2) / maxval);
        p[3] = 255;
    }
    if (!r.word().empty()) {
        fprintf(stderr, "pnmpng: %s: more samples than %ld x %ld\n", argv[1], width, height);
        return 1;
    }
    if (!stbi_write_png(argv[2], (int)width, (int)height, 4, rgba.data(), (int)width * 4)) {
        fprintf(stderr, "pnmpng: %s: cannot write it\n", argv[2]);
        return 1;
    }
    return 0;
}
