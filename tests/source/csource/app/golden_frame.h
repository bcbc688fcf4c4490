/* Captured frames against their golden pictures, shared by the game-run tests and the
 * screen tests (defined in test_tarqrun.cpp). */
#pragma once

#include <stddef.h>

#include <string>

/* Pixels of a frame left out of its golden comparison: x0 <= x < x1, y0 <= y < y1. */
struct GoldenSkip {
    int x0, y0, x1, y1;
};

/* A render-smoke frame against its golden: the per-channel difference above tolerance 8
 * on at most 0.5 % of the pixels, the rows above skipTop and the pixels of skip left out
 * (they count as within). TARQ_UPDATE_GOLDEN=1 copies the frame over the golden first
 * (look at it). Returns the frame's number of distinct colours (0 when a file is
 * missing). */
size_t ExpectMatchesGolden(const std::string &frame, const std::string &golden, int width, int height, int skipTop,
                           GoldenSkip skip = {0, 0, 0, 0});
