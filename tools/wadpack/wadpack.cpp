/*
 * wadpack.cpp -- builds a WAD pair from folders of files.
 *
 *   wadpack [--type auto|u|b|w] OUTPUT_BASE FOLDER...
 *
 * Every regular file directly inside the folders becomes one entry named by its file
 * name; a later folder's file replaces an earlier one of the same name (without regard
 * to case, as the game finds them). Folders that do not exist are skipped, so a build
 * may name a staging folder that another step fills only sometimes. Entries are written
 * in name order, each coded with the smallest of the stored form and the run-length
 * codes unless --type fixes it. OUTPUT_BASE.idx and OUTPUT_BASE.wad are rewritten only
 * when their contents change.
 */
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tools/wadpack/wadencode.h"

namespace fs = std::filesystem;

static void usage(FILE *out)
{
    fprintf(out,
            "usage: wadpack [--type auto|u|b|w] OUTPUT_BASE FOLDER...\n"
            "Builds OUTPUT_BASE.idx (text index: name,offset,packed,unpacked,type per line)\n"
            "and OUTPUT_BASE.wad (the packed entries) from the files directly inside the\n"
            "folders. Missing folders are skipped; a later folder's file replaces an earlier\n"
            "one of the same name. Types: u stored, b byte run-length, w word run-length;\n"
            "auto (the default) picks the smallest.\n");
}

struct NoCase {
    bool operator()(const std::string &a, const std::string &b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};

static bool read_file(const fs::path &path, std::vector<uint8_t> &bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

static bool write_if_changed(const std::string &path, const std::string &bytes)
{
    std::vector<uint8_t> old;
    if (read_file(path, old) && old.size() == bytes.size() && memcmp(old.data(), bytes.data(), bytes.size()) == 0)
        return true;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return (bool)out.flush();
}

int main(int argc, char **argv)
{
    char type = 'a';
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; i++) {
        if (!strcmp(argv[i], "--help") || !strcmp(argv[i], "-h")) {
            usage(stdout);
            return 0;
        }
        if (!strcmp(argv[i], "--type") && i + 1 < argc) {
            const char *t = argv[++i];
            if (!strcmp(t, "auto"))
                type = 'a';
            else if (strlen(t) == 1 && strchr("ubw", t[0]))
                type = t[0];
            else {
                fprintf(stderr, "wadpack: unknown type %s\n", t);
                return 2;
            }
            continue;
        }
        fprintf(stderr, "wadpack: unknown option %s\n", argv[i]);
        usage(stderr);
        return 2;
    }
    if (argc - i < 2) {
        usage(stderr);
        return 2;
    }
    std::string base = argv[i++];

    std::map<std::string, fs::path, NoCase> files;
    for (; i < argc; i++) {
        std::error_code ec;
        if (!fs::is_directory(argv[i], ec))
            continue;
        for (const auto &entry : fs::directory_iterator(argv[i], ec)) {
            if (!entry.is_regular_file())
                continue;
            std::string name = entry.path().filename().string();
            /* An index line is one line of text split at commas: a name with a comma,
             * a line break or another control character would not read back as itself. */
            bool control = false;
            for (unsigned char c : name)
                control = control || c < 0x20 || c == 0x7F;
            if (name.find(',') != std::string::npos || control || name.size() > 200) {
                std::string shown;
                for (unsigned char c : name)
                    shown += (c < 0x20 || c == 0x7F) ? '?' : (char)c;
                fprintf(stderr, "wadpack: %s cannot be an entry name (comma, control character or too long)\n",
                        shown.c_str());
                return 1;
            }
            files.erase(name);
            files[name] = entry.path();
        }
    }

    std::string index, data;
    for (const auto &[name, path] : files) {
        std::vector<uint8_t> bytes;
        if (!read_file(path, bytes)) {
            fprintf(stderr, "wadpack: cannot read %s\n", path.c_str());
            return 1;
        }
        if (data.size() + bytes.size() * 2 + 16 > 0x7FFFFFFF) {
            fprintf(stderr, "wadpack: %s makes the archive too large\n", path.c_str());
            return 1;
        }
        wadencode::Packed p = wadencode::Pack(bytes, type);
        index += wadencode::IndexLine(name, (uint32_t)data.size(), (uint32_t)p.bytes.size(), (uint32_t)bytes.size(),
                                      p.type) +
                 "\n";
        data.append(p.bytes.begin(), p.bytes.end());
    }
    fs::path parent = fs::path(base).parent_path();
    if (!parent.empty())
        fs::create_directories(parent);
    if (!write_if_changed(base + ".idx", index) || !write_if_changed(base + ".wad", data)) {
        fprintf(stderr, "wadpack: cannot write %s.idx/.wad\n", base.c_str());
        return 1;
    }
    return 0;
}
