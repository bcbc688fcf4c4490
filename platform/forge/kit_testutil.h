/*
 * kit_testutil.h -- image comparison for tests that draw through the kit.
 *
 * Two tightly packed RGBA8 images match when at most a given fraction of their pixels
 * has a channel differing by more than the tolerance. On a mismatch the actual, expected
 * and difference images are written as PNGs beside the given prefix, so a failing run
 * leaves pictures to look at.
 *
 * Platform services: the kit's PNG writer.
 */
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

struct KitImageCompare {
    bool match = false;
    uint64_t differing = 0; /* pixels over the tolerance */
    uint32_t worst = 0;     /* largest channel difference seen */
    std::string message;    /* why it failed, for the test's output */
};

/* Compares actual with expected (both width x height RGBA8). tolerance: per channel;
 * maxFraction: of all pixels. dumpPrefix: null or "" writes nothing, else
 * "<prefix>_actual.png", "<prefix>_expected.png" and "<prefix>_diff.png" on a mismatch. */
KitImageCompare kitCompareImages(const std::vector<uint8_t> &actual, const std::vector<uint8_t> &expected,
                                 uint32_t width, uint32_t height, uint32_t tolerance, double maxFraction,
                                 const char *dumpPrefix);
