/*
 * mkfilm.cpp -- writes a film (".ogv") of a moving test pattern and a tone, or its
 * broken twin.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "tools/mkfilm/filmwrite.h"

static void usage(FILE *to)
{
    fprintf(to,
            "usage: mkfilm OUT.ogv [options]\n"
            "\n"
            "Writes an Ogg film: a Theora picture stream of scrolling colour bars with a\n"
            "square crossing the picture, and a Vorbis stream of a steady tone as long as\n"
            "the pictures.\n"
            "\n"
            "  --size WxH        picture size (default 320x180; at most %d a side)\n"
            "  --fps N[/D]       frame rate (default 24)\n"
            "  --frames N        number of pictures (default 48)\n"
            "  --seconds S       or the length in seconds\n"
            "  --channels N      sound channels 1..8 (default 2)\n"
            "  --silent          no sound stream\n"
            "  --rate HZ         sample rate (default 44100)\n"
            "  --tone HZ         tone of the first channel (default 440; channel c plays\n"
            "                    HZ * (1 + c / 2))\n"
            "  --variant N       bar order and square colour (default 0)\n"
            "  --quality Q       Theora quality 0..63 (default 48)\n"
            "  --corrupt KIND    write the broken twin instead:",
            FILMWRITE_MAX_SIDE);
    for (const std::string &k : FILMWRITE_CorruptionKinds())
        fprintf(to, " %s", k.c_str());
    fprintf(to,
            "\n"
            "\n"
            "Exit status: 0 done, 1 the film could not be made or written, 2 bad arguments.\n");
}

static bool parse_int(const char *s, int *out)
{
    char *end;
    long v = strtol(s, &end, 10);
    if (end == s || *end || v < -1000000000L || v > 1000000000L)
        return false;
    *out = (int)v;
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
    FilmSpec spec;
    std::string corrupt;
    double seconds = -1.0;
    for (int i = 2; i < argc; i++) {
        const char *opt = argv[i];
        if (strcmp(opt, "--silent") == 0) {
            spec.channels = 0;
            continue;
        }
        if (i + 1 >= argc) {
            fprintf(stderr, "mkfilm: %s needs a value\n", opt);
            return 2;
        }
        const char *val = argv[++i];
        bool ok = true;
        if (strcmp(opt, "--size") == 0) {
            ok = sscanf(val, "%dx%d", &spec.width, &spec.height) == 2;
        } else if (strcmp(opt, "--fps") == 0) {
            spec.fpsDenominator = 1;
            ok = sscanf(val, "%d/%d", &spec.fpsNumerator, &spec.fpsDenominator) >= 1;
        } else if (strcmp(opt, "--frames") == 0) {
            ok = parse_int(val, &spec.frames);
        } else if (strcmp(opt, "--seconds") == 0) {
            char *end;
            seconds = strtod(val, &end);
            ok = end != val && !*end && seconds > 0 && seconds < 3600;
        } else if (strcmp(opt, "--channels") == 0) {
            ok = parse_int(val, &spec.channels) && spec.channels > 0;
        } else if (strcmp(opt, "--rate") == 0) {
            ok = parse_int(val, &spec.sampleRate);
        } else if (strcmp(opt, "--tone") == 0) {
            char *end;
            spec.toneHz = strtod(val, &end);
            ok = end != val && !*end && spec.toneHz > 0 && spec.toneHz < 100000;
        } else if (strcmp(opt, "--variant") == 0) {
            ok = parse_int(val, &spec.variant);
        } else if (strcmp(opt, "--quality") == 0) {
            ok = parse_int(val, &spec.quality);
        } else if (strcmp(opt, "--corrupt") == 0) {
            corrupt = val;
        } else {
            fprintf(stderr, "mkfilm: unknown option %s\n", opt);
            return 2;
        }
        if (!ok) {
            fprintf(stderr, "mkfilm: bad value for %s: %s\n", opt, val);
            return 2;
        }
    }
    if (seconds > 0 && spec.fpsNumerator > 0 && spec.fpsDenominator > 0)
        spec.frames = (int)(seconds * spec.fpsNumerator / spec.fpsDenominator + 0.5);

    std::string bytes, error;
    if (!FILMWRITE_Encode(spec, &bytes, &error)) {
        fprintf(stderr, "mkfilm: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!corrupt.empty()) {
        std::string twin;
        if (!FILMWRITE_Corrupt(bytes, corrupt, &twin, &error)) {
            fprintf(stderr, "mkfilm: %s: %s\n", argv[1], error.c_str());
            return 1;
        }
        bytes.swap(twin);
    }
    if (!FILMWRITE_WriteFile(argv[1], bytes, &error)) {
        fprintf(stderr, "mkfilm: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
