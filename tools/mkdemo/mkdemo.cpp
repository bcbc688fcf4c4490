/*
 * mkdemo.cpp -- writes a demo recording (".DEM") from a pad script.
 */
#include <stdio.h>
#include <string.h>

#include <fstream>
#include <sstream>

#include "tools/mkdemo/demowrite.h"

static void usage(FILE *to)
{
    fprintf(to,
            "usage: mkdemo SCRIPT OUT.DEM\n"
            "\n"
            "Writes the pad word of every tick of a demo recording. Each script line is\n"
            "\"TICKS BUTTON...\": the number of 30 Hz ticks and the buttons held for them\n"
            "(FORWARD BACKWARD LEFT RIGHT JUMP SWIM SIDESTEP_LEFT SIDESTEP_RIGHT START\n"
            "SELECT TAIL_SWIPE CHANGE_DIRECTION NONE END, or a number); '#' starts a comment.\n"
            "At most 2400 ticks.\n");
}

int main(int argc, char **argv)
{
    if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
        usage(stdout);
        return 0;
    }
    if (argc != 3) {
        usage(stderr);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        fprintf(stderr, "mkdemo: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<uint32_t> words;
    std::string error;
    if (!DEMOWRITE_Parse(text.str(), &words, &error) || !DEMOWRITE_Write(argv[2], words, &error)) {
        fprintf(stderr, "mkdemo: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    return 0;
}
