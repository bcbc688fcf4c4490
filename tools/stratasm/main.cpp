/*
 * main.cpp -- stratasm: assembles strat program text into ".BIN" programs, and prints
 * programs back as text.
 */
#include <stdio.h>
#include <string.h>

#include <fstream>
#include <sstream>

#include "tools/stratasm/stratasm.h"

static void usage(FILE *to)
{
    fprintf(to,
            "usage: stratasm asm SOURCE.strat OUT.BIN [--index OUT.sql]\n"
            "       stratasm dis PROGRAM.BIN [--index INDEX.sql] [--file NAME]\n"
            "\n"
            "asm assembles a strat program from its text; --index also writes the StratIndex\n"
            "rows of its entry points (name, file name, start address, variable class).\n"
            "dis prints a program as text; --index marks the entry points listed in such rows.\n"
            "The text is described in tools/stratasm/stratasm.h.\n");
}

static bool readFile(const char *path, std::string *out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream s;
    s << in.rdbuf();
    *out = s.str();
    return true;
}

static bool writeFile(const std::string &path, const std::string &bytes)
{
    std::string temporary = path + ".tmp";
    FILE *f = fopen(temporary.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = fclose(f) == 0 && ok;
    if (!ok || rename(temporary.c_str(), path.c_str()) != 0) {
        remove(temporary.c_str());
        return false;
    }
    return true;
}

/* The rows IndexSql writes: VALUES ('name', 'file', pc, dummy, class). */
static std::vector<stratasm::Entry> readIndex(const std::string &text)
{
    std::vector<stratasm::Entry> entries;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        size_t v = line.find("VALUES ('");
        if (v == std::string::npos)
            continue;
        size_t start = v + 9, end = line.find('\'', start);
        if (end == std::string::npos)
            continue;
        stratasm::Entry e;
        e.name = line.substr(start, end - start);
        size_t file = line.find('\'', end + 1);
        file = file == std::string::npos ? file : line.find('\'', file + 1);
        int pc = 0, dummy = 0, cls = 0;
        if (file == std::string::npos || sscanf(line.c_str() + file + 1, ", %d, %d, %d", &pc, &dummy, &cls) != 3)
            continue;
        e.address = (uint16_t)pc;
        e.varClass = (uint8_t)cls;
        entries.push_back(e);
    }
    return entries;
}

int main(int argc, char **argv)
{
    if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
        usage(stdout);
        return 0;
    }
    if (argc >= 4 && strcmp(argv[1], "asm") == 0) {
        const char *index = nullptr;
        if (argc == 6 && strcmp(argv[4], "--index") == 0)
            index = argv[5];
        else if (argc != 4) {
            usage(stderr);
            return 2;
        }
        std::string text, error;
        if (!readFile(argv[2], &text)) {
            fprintf(stderr, "stratasm: cannot read %s\n", argv[2]);
            return 1;
        }
        stratasm::Program program;
        if (!stratasm::Assemble(text, &program, &error)) {
            fprintf(stderr, "%s: %s\n", argv[2], error.c_str());
            return 1;
        }
        std::string stem = argv[3];
        size_t slash = stem.find_last_of('/');
        stem = stem.substr(slash == std::string::npos ? 0 : slash + 1);
        stem = stem.substr(0, stem.find('.'));
        if (!writeFile(argv[3], std::string(program.bytes.begin(), program.bytes.end())) ||
            (index && !writeFile(index, stratasm::IndexSql(program, stem)))) {
            fprintf(stderr, "stratasm: cannot write %s\n", index ? index : argv[3]);
            return 1;
        }
        return 0;
    }
    if (argc >= 3 && strcmp(argv[1], "dis") == 0) {
        std::vector<stratasm::Entry> entries;
        std::string fileName;
        for (int k = 3; k < argc; k += 2) {
            std::string text;
            if (k + 1 >= argc) {
                usage(stderr);
                return 2;
            }
            if (strcmp(argv[k], "--index") == 0) {
                if (!readFile(argv[k + 1], &text)) {
                    fprintf(stderr, "stratasm: cannot read %s\n", argv[k + 1]);
                    return 1;
                }
                std::vector<stratasm::Entry> more = readIndex(text);
                entries.insert(entries.end(), more.begin(), more.end());
            } else if (strcmp(argv[k], "--file") == 0) {
                fileName = argv[k + 1];
            } else {
                usage(stderr);
                return 2;
            }
        }
        std::string bytes, text, error;
        if (!readFile(argv[2], &bytes)) {
            fprintf(stderr, "stratasm: cannot read %s\n", argv[2]);
            return 1;
        }
        if (!stratasm::Disassemble(std::vector<uint8_t>(bytes.begin(), bytes.end()), entries, fileName, &text,
                                   &error)) {
            fprintf(stderr, "%s: %s\n", argv[2], error.c_str());
            return 1;
        }
        fputs(text.c_str(), stdout);
        return 0;
    }
    usage(stderr);
    return 2;
}
