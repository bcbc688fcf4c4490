/* The format table: codes the film player relies on, names, Vulkan mapping. */
#include <gtest/gtest.h>

#include <string.h>

#include "platform/forge/internal.h"

namespace {

TEST(KitFormat, PlanarCodesKeepTheirPlaneCounts)
{
    EXPECT_EQ(static_cast<uint32_t>(Format::G8_B8_R8_3PLANE_420_UNORM), 219u);
    EXPECT_EQ(static_cast<uint32_t>(Format::G8_B8R8_2PLANE_420_UNORM), 220u);
    EXPECT_EQ(getFormatPlaneCount(static_cast<Format>(219)), 3u);
    EXPECT_EQ(getFormatPlaneCount(static_cast<Format>(220)), 2u);
    const uint32_t expected[20] = {3, 2, 3, 2, 3, 3, 3, 3, 2, 2, 3, 3, 3, 2, 2, 3, 3, 3, 2, 2};
    for (uint32_t i = 0; i < 20; ++i)
        EXPECT_EQ(getFormatPlaneCount(static_cast<Format>(219 + i)), expected[i]) << "code " << 219 + i;
    for (uint32_t code : {0u, 3u, 22u, 218u, 239u, 5000u})
        EXPECT_EQ(getFormatPlaneCount(static_cast<Format>(code)), 1u) << "code " << code;
    /* Planar layouts only name a layout: no image is ever made of one. */
    EXPECT_EQ(getFormatBlockBytes(static_cast<Format>(219)), 0u);
}

TEST(KitFormat, SrgbIsTheNameEnding)
{
    struct Case {
        Format format;
        const char *name;
        bool srgb;
    } cases[] = {
        {Format::R8G8B8A8_UNORM, "R8G8B8A8_UNORM", false}, {Format::R8G8B8A8_SRGB, "R8G8B8A8_SRGB", true},
        {Format::B8G8R8A8_UNORM, "B8G8R8A8_UNORM", false}, {Format::B8G8R8A8_SRGB, "B8G8R8A8_SRGB", true},
        {Format::BC1_RGBA_SRGB, "BC1_RGBA_SRGB", true},    {Format::BC7_SRGB, "BC7_SRGB", true},
        {Format::D32_SFLOAT, "D32_SFLOAT", false},         {Format::UNDEFINED, "UNDEFINED", false},
        {static_cast<Format>(777), "UNDEFINED", false},
    };
    for (const Case &c : cases) {
        EXPECT_STREQ(getFormatName(c.format), c.name);
        EXPECT_EQ(isFormatSrgb(c.format), c.srgb) << c.name;
    }
}

TEST(KitFormat, VulkanFormatsAndBlockSizes)
{
    struct Case {
        Format format;
        VkFormat vk;
        uint32_t bytes, blockWidth;
    } cases[] = {
        {Format::R10G10B10A2_UNORM, VK_FORMAT_A2B10G10R10_UNORM_PACK32, 4, 1},
        {Format::R16G16_UNORM, VK_FORMAT_R16G16_UNORM, 4, 1},
        {Format::R8_UNORM, VK_FORMAT_R8_UNORM, 1, 1},
        {Format::R8G8_UNORM, VK_FORMAT_R8G8_UNORM, 2, 1},
        {Format::R32_SFLOAT, VK_FORMAT_R32_SFLOAT, 4, 1},
        {Format::R32G32B32_SFLOAT, VK_FORMAT_R32G32B32_SFLOAT, 12, 1},
        {Format::D32_SFLOAT, VK_FORMAT_D32_SFLOAT, 4, 1},
        {Format::BC1_RGBA_UNORM, VK_FORMAT_BC1_RGBA_UNORM_BLOCK, 8, 4},
        {Format::BC3_UNORM, VK_FORMAT_BC3_UNORM_BLOCK, 16, 4},
        {Format::BC7_UNORM, VK_FORMAT_BC7_UNORM_BLOCK, 16, 4},
        {Format::UNDEFINED, VK_FORMAT_UNDEFINED, 0, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(kitToVkFormat(c.format), c.vk) << getFormatName(c.format);
        EXPECT_EQ(getFormatBlockBytes(c.format), c.bytes) << getFormatName(c.format);
        EXPECT_EQ(getFormatBlockWidth(c.format), c.blockWidth) << getFormatName(c.format);
    }
    EXPECT_TRUE(isFormatDepth(Format::D32_SFLOAT));
    EXPECT_FALSE(isFormatDepth(Format::R32_SFLOAT));
    EXPECT_TRUE(isFormatCompressed(Format::BC5_UNORM));
    EXPECT_FALSE(isFormatKnown(static_cast<Format>(100)));
}

} // namespace
