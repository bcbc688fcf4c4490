/*
 * mktga -- the UI's TGA images from a short description.
 *
 *   mktga DESC.json OUT.tga
 *
 * The description: {"width": W, "height": H, "bits": 24 | 32 (default 32),
 * "origin": "bottom" (default) | "top", "cells": [["RRGGBBAA", ...], ...],
 * "border": {"width": N, "colour": "RRGGBBAA"}}. The cells split the picture into an even
 * grid, rows from the top, each filled with its colour; the optional border is drawn
 * over the edge, N pixels wide. "origin" says which row the file stores first.
 *
 *   mktga --scene SEED SKY GROUND WIDTH HEIGHT OUT.tga
 *
 * A small landscape picture for the sample bonus galleries: a sky shaded from SKY
 * (RRGGBB) down to a pale horizon, a sun, and three rows of hills shaded from GROUND,
 * placed by SEED (any integer; the same seed draws the same picture), in a gold frame.
 */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "tools/jsonread/jsonread.h"
#include "tools/mktga/tgawrite.h"

using namespace jsonread;

static void Usage(FILE *to)
{
    fputs("usage: mktga DESC.json OUT.tga\n"
          "  DESC: {\"width\", \"height\", \"bits\": 24|32, \"origin\": \"bottom\"|\"top\",\n"
          "         \"cells\": [[\"RRGGBBAA\", ...], ...], \"border\": {\"width\", \"colour\"}}\n"
          "       mktga --scene SEED SKY GROUND WIDTH HEIGHT OUT.tga   (SKY, GROUND: RRGGBB)\n",
          to);
}

/* A member that must be there. */
static const Value &Need(const Value &object, const char *key, const std::string &path)
{
    const Value *v = Find(object, key);
    if (!v)
        throw Error(At(path, key) + ": missing");
    return *v;
}

static void Colour(const Value &v, const std::string &path, uint8_t out[4])
{
    const std::string text = Text(v, path);
    if (text.size() != 8 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        throw Error(path + ": expected a colour \"RRGGBBAA\"");
    for (int i = 0; i < 4; i++)
        out[i] = uint8_t(std::stoul(text.substr(size_t(i) * 2, 2), nullptr, 16));
}

/* An RRGGBB colour of the command line; false when it is not one. */
static bool HexColour(const char *text, float out[3])
{
    const std::string t = text;
    if (t.size() != 6 || t.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    for (int i = 0; i < 3; i++)
        out[i] = float(std::stoul(t.substr(size_t(i) * 2, 2), nullptr, 16));
    return true;
}

static int Scene(char **argv)
{
    float sky[3], ground[3];
    char *end = nullptr;
    const long seed = strtol(argv[2], &end, 10);
    const int width = atoi(argv[5]), height = atoi(argv[6]);
    if (*end != '\0' || !HexColour(argv[3], sky) || !HexColour(argv[4], ground) || width < 8 || height < 8 ||
        width > 4096 || height > 4096) {
        Usage(stderr);
        return 2;
    }
    /* Deterministic phases and heights from the seed. */
    unsigned int state = (unsigned int)seed * 2654435761u + 12345u;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return float((state >> 8) & 0xffff) / 65535.f;
    };
    const float sun_x = 0.15f + 0.7f * next(), sun_y = 0.12f + 0.25f * next(), sun_r = 0.05f + 0.05f * next();
    float phase[3][2], amp[3], base[3];
    for (int h = 0; h < 3; h++) {
        phase[h][0] = 6.2832f * next();
        phase[h][1] = 6.2832f * next();
        amp[h] = 0.04f + 0.06f * next();
        base[h] = 0.55f + 0.13f * float(h);
    }
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    const int frame = width / 48 + 1;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const float u = float(x) / float(width), v = float(y) / float(height);
            float c[3];
            for (int i = 0; i < 3; i++)
                c[i] = sky[i] + (235.f - sky[i]) * v * 0.8f;
            const float dx = (u - sun_x) * float(width) / float(height), dy = v - sun_y;
            if (dx * dx + dy * dy < sun_r * sun_r)
                c[0] = 255.f, c[1] = 236.f, c[2] = 160.f;
            for (int h = 0; h < 3; h++) {
                const float top = base[h] + amp[h] * sinf(u * 6.2832f * float(h + 1) + phase[h][0]) +
                                  amp[h] * 0.5f * sinf(u * 17.f + phase[h][1]);
                if (v >= top) {
                    const float shade = 1.f - 0.22f * float(2 - h) - 0.25f * (v - top);
                    for (int i = 0; i < 3; i++)
                        c[i] = ground[i] * shade;
                }
            }
            if (x < frame || y < frame || x >= width - frame || y >= height - frame)
                c[0] = 240.f, c[1] = 192.f, c[2] = 32.f;
            uint8_t *p = &rgba[(size_t(y) * width + x) * 4];
            for (int i = 0; i < 3; i++)
                p[i] = uint8_t(std::min(255.f, std::max(0.f, c[i])));
            p[3] = 255;
        }
    const std::string bytes = TGA_Encode(width, height, rgba, 24, false);
    FILE *f = fopen(argv[7], "wb");
    if (!f || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || fclose(f) != 0) {
        fprintf(stderr, "mktga: cannot write %s\n", argv[7]);
        return 1;
    }
    return 0;
}

int main(int argc, char **argv)
{
    if (argc == 8 && std::string(argv[1]) == "--scene")
        return Scene(argv);
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        Usage(stdout);
        return 0;
    }
    if (argc != 3) {
        Usage(stderr);
        return 2;
    }
    try {
        rapidjson::Document doc = ReadFile(argv[1]);
        if (!doc.IsObject())
            throw Error("the description is not an object");
        const int width = int(Integer(Need(doc, "width", ""), "width", 1, 4096));
        const int height = int(Integer(Need(doc, "height", ""), "height", 1, 4096));
        const int bits = int(IntegerOr(doc, "bits", "", 24, 32, 32));
        if (bits != 24 && bits != 32)
            throw Error("bits: expected 24 or 32");
        std::string origin = "bottom";
        if (const Value *o = Find(doc, "origin"))
            origin = Text(*o, "origin");
        if (origin != "bottom" && origin != "top")
            throw Error("origin: expected \"bottom\" or \"top\"");

        const Value &rows = Array(doc, "cells", "");
        if (rows.Size() == 0)
            throw Error("cells: expected at least one row");
        std::vector<std::vector<std::array<uint8_t, 4>>> cells;
        for (rapidjson::SizeType r = 0; r < rows.Size(); r++) {
            const std::string path = At("cells", r);
            if (!rows[r].IsArray() || rows[r].Size() == 0)
                throw Error(path + ": expected a non-empty array of colours");
            if (r > 0 && rows[r].Size() != rows[0].Size())
                throw Error(path + ": every row needs as many cells as the first");
            cells.emplace_back();
            for (rapidjson::SizeType c = 0; c < rows[r].Size(); c++) {
                std::array<uint8_t, 4> colour;
                Colour(rows[r][c], At(path, c), colour.data());
                cells.back().push_back(colour);
            }
        }
        std::vector<uint8_t> rgba(size_t(width) * height * 4);
        const size_t columns = cells[0].size();
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++) {
                const auto &colour = cells[size_t(y) * cells.size() / height][size_t(x) * columns / width];
                std::copy(colour.begin(), colour.end(), &rgba[(size_t(y) * width + x) * 4]);
            }
        if (const Value *border = Find(doc, "border")) {
            const int n = int(Integer(Need(*border, "width", "border"), "border.width", 1, 4096));
            uint8_t colour[4];
            Colour(Need(*border, "colour", "border"), "border.colour", colour);
            for (int y = 0; y < height; y++)
                for (int x = 0; x < width; x++)
                    if (x < n || y < n || x >= width - n || y >= height - n)
                        std::copy(colour, colour + 4, &rgba[(size_t(y) * width + x) * 4]);
        }

        const std::string bytes = TGA_Encode(width, height, rgba, bits, origin == "top");
        FILE *f = fopen(argv[2], "wb");
        if (!f || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || fclose(f) != 0) {
            fprintf(stderr, "mktga: cannot write %s\n", argv[2]);
            return 1;
        }
    } catch (const std::exception &e) {
        fprintf(stderr, "mktga: %s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}
