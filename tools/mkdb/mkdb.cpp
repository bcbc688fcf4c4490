/*
 * mkdb.cpp -- builds the game database `tarq.db` from readable SQL files.
 */
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "tools/mkdb/dbbuild.h"

static void usage(FILE *to)
{
    fprintf(to,
            "usage: mkdb --out FILE.db SQL-FILE...\n"
            "\n"
            "Builds the game database from SQL files, run in the order given inside one\n"
            "transaction (schema first, then the data). The output is replaced only when\n"
            "every statement succeeded.\n"
            "\n"
            "  --out FILE   the database to write\n"
            "  --help       this text\n");
}

int main(int argc, char **argv)
{
    std::string out;
    std::vector<std::string> files;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
            usage(stdout);
            return 0;
        }
        if (strcmp(argv[i], "--out") == 0 && i + 1 < argc)
            out = argv[++i];
        else if (argv[i][0] == '-') {
            fprintf(stderr, "mkdb: unknown option %s\n", argv[i]);
            usage(stderr);
            return 2;
        } else
            files.push_back(argv[i]);
    }
    if (out.empty() || files.empty()) {
        usage(stderr);
        return 2;
    }
    std::string error;
    if (!DBBUILD_FromFiles(out, files, &error)) {
        fprintf(stderr, "mkdb: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
