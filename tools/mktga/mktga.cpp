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
 */
#include <stdio.h>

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
          "         \"cells\": [[\"RRGGBBAA\", ...], ...], \"border\": {\"width\", \"colour\"}}\n",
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

int main(int argc, char **argv)
{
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
