/*
 * mkachieve.cpp -- writes the scrambled achievements configuration and its digest row.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "tools/mkachieve/achievewrite.h"

static void usage(FILE *to)
{
    fprintf(to,
            "usage: mkachieve [--key HEX8] [--salt TEXT] SOURCE.json OUT_FILE OUT.sql\n"
            "\n"
            "Writes the achievements configuration file (a JSON object of achievement ids,\n"
            "each with a number \"threshold\") scrambled with the four-byte key (eight\n"
            "hexadecimal digits, first key byte first; default 4B656C76, the game's\n"
            "default AchievementsKey), and the SQL statement of the game database's row\n"
            "holding its digest under the salt (default \"tarq\").\n");
}

int main(int argc, char **argv)
{
    uint32_t key = ACHIEVEWRITE_DEFAULT_KEY;
    std::string salt = "tarq";
    int i = 1;
    for (; i < argc && strncmp(argv[i], "--", 2) == 0; i++) {
        if (strcmp(argv[i], "--help") == 0) {
            usage(stdout);
            return 0;
        }
        if (i + 1 >= argc) {
            usage(stderr);
            return 2;
        }
        if (strcmp(argv[i], "--key") == 0) {
            char *end = nullptr;
            unsigned long v = strtoul(argv[++i], &end, 16);
            if (strlen(argv[i]) != 8 || !end || *end) {
                fprintf(stderr, "mkachieve: the key is eight hexadecimal digits\n");
                return 2;
            }
            key = (uint32_t)v;
        } else if (strcmp(argv[i], "--salt") == 0) {
            salt = argv[++i];
        } else {
            usage(stderr);
            return 2;
        }
    }
    if (argc - i != 3) {
        usage(stderr);
        return 2;
    }
    std::string json, error;
    if (!ACHIEVEWRITE_Text(argv[i], &json, &error)) {
        fprintf(stderr, "mkachieve: %s: %s\n", argv[i], error.c_str());
        return 1;
    }
    std::vector<uint8_t> stored = ACHIEVEWRITE_Scramble(json, key);
    std::string sql = ACHIEVEWRITE_DigestSql(salt, stored);
    if (!ACHIEVEWRITE_WriteFile(argv[i + 1], stored.data(), stored.size(), &error) ||
        !ACHIEVEWRITE_WriteFile(argv[i + 2], sql.data(), sql.size(), &error)) {
        fprintf(stderr, "mkachieve: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
