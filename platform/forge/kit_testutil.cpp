/*
 * kit_testutil.cpp -- image comparison for tests (see kit_testutil.h).
 */
#include "platform/forge/kit_testutil.h"

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>

#include "platform/forge/kit.h"

KitImageCompare kitCompareImages(const std::vector<uint8_t> &actual, const std::vector<uint8_t> &expected,
                                 uint32_t width, uint32_t height, uint32_t tolerance, double maxFraction,
                                 const char *dumpPrefix)
{
    KitImageCompare result;
    size_t pixels = static_cast<size_t>(width) * height;
    if (actual.size() != pixels * 4 || expected.size() != pixels * 4) {
        char text[160];
        snprintf(text, sizeof text, "sizes differ: actual %zu bytes, expected %zu, %ux%u RGBA needs %zu",
                 actual.size(), expected.size(), width, height, pixels * 4);
        result.message = text;
        return result;
    }
    std::vector<uint8_t> diff(pixels * 4);
    for (size_t p = 0; p < pixels; ++p) {
        uint32_t worst = 0;
        for (int c = 0; c < 4; ++c)
            worst = std::max<uint32_t>(worst, static_cast<uint32_t>(abs(actual[p * 4 + c] - expected[p * 4 + c])));
        result.worst = std::max(result.worst, worst);
        bool over = worst > tolerance;
        result.differing += over;
        /* Red where over the tolerance, grey by how far otherwise. */
        diff[p * 4 + 0] = over ? 255 : static_cast<uint8_t>(worst);
        diff[p * 4 + 1] = over ? 0 : static_cast<uint8_t>(worst);
        diff[p * 4 + 2] = over ? 0 : static_cast<uint8_t>(worst);
        diff[p * 4 + 3] = 255;
    }
    result.match = pixels == 0 || static_cast<double>(result.differing) <= maxFraction * static_cast<double>(pixels);
    if (!result.match) {
        char text[200];
        snprintf(text, sizeof text, "%llu of %zu pixels differ by more than %u (worst %u)",
                 static_cast<unsigned long long>(result.differing), pixels, tolerance, result.worst);
        result.message = text;
        if (dumpPrefix && *dumpPrefix) {
            std::string prefix = dumpPrefix;
            kitWritePng((prefix + "_actual.png").c_str(), width, height, actual.data());
            kitWritePng((prefix + "_expected.png").c_str(), width, height, expected.data());
            kitWritePng((prefix + "_diff.png").c_str(), width, height, diff.data());
            result.message += "; images written to " + prefix + "_{actual,expected,diff}.png";
        }
    }
    return result;
}
