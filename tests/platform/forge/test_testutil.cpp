/* Image comparison: tolerance, fraction, and the pictures left behind on a mismatch. */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/forge/kit_testutil.h"
#include "tests/platform/forge/kit_fixture.h"

namespace {

class KitCompare : public TempDirTest {};

TEST_F(KitCompare, ToleranceAndFractionDecide)
{
    const uint32_t w = 10, h = 10;
    std::vector<uint8_t> expected(w * h * 4, 100);
    std::vector<uint8_t> actual = expected;
    actual[0] = 103;       /* pixel 0: within a tolerance of 3 */
    actual[4 * 5 + 2] = 90; /* pixel 5: 10 off */
    struct Case {
        uint32_t tolerance;
        double fraction;
        bool match;
        uint64_t differing;
    } cases[] = {
        {10, 0.0, true, 0},
        {3, 0.0, false, 1},
        {3, 0.01, true, 1},
        {2, 0.01, false, 2},
        {2, 0.02, true, 2},
    };
    for (const Case &c : cases) {
        KitImageCompare r = kitCompareImages(actual, expected, w, h, c.tolerance, c.fraction, nullptr);
        EXPECT_EQ(r.match, c.match) << c.tolerance << " " << c.fraction << ": " << r.message;
        EXPECT_EQ(r.differing, c.differing);
        EXPECT_EQ(r.worst, 10u);
    }
    EXPECT_FALSE(kitCompareImages(actual, std::vector<uint8_t>(12), w, h, 255, 1.0, nullptr).match)
        << "images of different sizes never match";
}

TEST_F(KitCompare, AMismatchLeavesThreePictures)
{
    std::vector<uint8_t> a(4 * 4 * 4, 0), b(4 * 4 * 4, 255);
    std::string prefix = path("blit");
    KitImageCompare r = kitCompareImages(a, b, 4, 4, 0, 0.0, prefix.c_str());
    EXPECT_FALSE(r.match);
    for (const char *suffix : {"_actual.png", "_expected.png", "_diff.png"})
        EXPECT_TRUE(std::filesystem::exists(prefix + suffix)) << suffix;
    EXPECT_NE(r.message.find("blit_"), std::string::npos);
    /* A match writes nothing. */
    std::string quiet = path("same");
    EXPECT_TRUE(kitCompareImages(a, a, 4, 4, 0, 0.0, quiet.c_str()).match);
    EXPECT_FALSE(std::filesystem::exists(quiet + "_diff.png"));
}

} // namespace
