/*
 * format.cpp -- the kit's format table: code, Vulkan format, name, block size, planes.
 */
#include <string.h>

#include "platform/forge/internal.h"

namespace {

struct FormatInfo {
    Format format;
    VkFormat vk;
    const char *name;
    uint8_t blockBytes;  /* per texel, or per 4x4 block */
    uint8_t blockWidth;
    uint8_t blockHeight;
    uint8_t planes;
    uint8_t flags;
};

constexpr uint8_t F_DEPTH = 1, F_STENCIL = 2, F_COMPRESSED = 4;

#define ROW(code, vkf, bytes, bw, bh, planes, flags) {Format::code, vkf, #code, bytes, bw, bh, planes, flags}

const FormatInfo kFormats[] = {
    ROW(R8_UNORM, VK_FORMAT_R8_UNORM, 1, 1, 1, 1, 0),
    ROW(R8G8_UNORM, VK_FORMAT_R8G8_UNORM, 2, 1, 1, 1, 0),
    ROW(R8G8B8A8_UNORM, VK_FORMAT_R8G8B8A8_UNORM, 4, 1, 1, 1, 0),
    ROW(R8G8B8A8_SRGB, VK_FORMAT_R8G8B8A8_SRGB, 4, 1, 1, 1, 0),
    ROW(B8G8R8A8_UNORM, VK_FORMAT_B8G8R8A8_UNORM, 4, 1, 1, 1, 0),
    ROW(B8G8R8A8_SRGB, VK_FORMAT_B8G8R8A8_SRGB, 4, 1, 1, 1, 0),
    ROW(R8G8B8A8_UINT, VK_FORMAT_R8G8B8A8_UINT, 4, 1, 1, 1, 0),
    ROW(R16_UNORM, VK_FORMAT_R16_UNORM, 2, 1, 1, 1, 0),
    ROW(R16G16_UNORM, VK_FORMAT_R16G16_UNORM, 4, 1, 1, 1, 0),
    ROW(R16G16B16A16_UNORM, VK_FORMAT_R16G16B16A16_UNORM, 8, 1, 1, 1, 0),
    ROW(R16_SFLOAT, VK_FORMAT_R16_SFLOAT, 2, 1, 1, 1, 0),
    ROW(R16G16_SFLOAT, VK_FORMAT_R16G16_SFLOAT, 4, 1, 1, 1, 0),
    ROW(R16G16B16A16_SFLOAT, VK_FORMAT_R16G16B16A16_SFLOAT, 8, 1, 1, 1, 0),
    ROW(R32_UINT, VK_FORMAT_R32_UINT, 4, 1, 1, 1, 0),
    ROW(R32_SFLOAT, VK_FORMAT_R32_SFLOAT, 4, 1, 1, 1, 0),
    ROW(R32G32_SFLOAT, VK_FORMAT_R32G32_SFLOAT, 8, 1, 1, 1, 0),
    ROW(R32G32B32_SFLOAT, VK_FORMAT_R32G32B32_SFLOAT, 12, 1, 1, 1, 0),
    ROW(R32G32B32A32_SFLOAT, VK_FORMAT_R32G32B32A32_SFLOAT, 16, 1, 1, 1, 0),
    /* Red in the low bits, as the packed vertex words are written. */
    ROW(R10G10B10A2_UNORM, VK_FORMAT_A2B10G10R10_UNORM_PACK32, 4, 1, 1, 1, 0),
    ROW(B10G11R11_UFLOAT, VK_FORMAT_B10G11R11_UFLOAT_PACK32, 4, 1, 1, 1, 0),
    ROW(D16_UNORM, VK_FORMAT_D16_UNORM, 2, 1, 1, 1, F_DEPTH),
    ROW(D32_SFLOAT, VK_FORMAT_D32_SFLOAT, 4, 1, 1, 1, F_DEPTH),
    ROW(D24_UNORM_S8_UINT, VK_FORMAT_D24_UNORM_S8_UINT, 4, 1, 1, 1, F_DEPTH | F_STENCIL),
    ROW(D32_SFLOAT_S8_UINT, VK_FORMAT_D32_SFLOAT_S8_UINT, 8, 1, 1, 1, F_DEPTH | F_STENCIL),
    ROW(BC1_RGBA_UNORM, VK_FORMAT_BC1_RGBA_UNORM_BLOCK, 8, 4, 4, 1, F_COMPRESSED),
    ROW(BC1_RGBA_SRGB, VK_FORMAT_BC1_RGBA_SRGB_BLOCK, 8, 4, 4, 1, F_COMPRESSED),
    ROW(BC2_UNORM, VK_FORMAT_BC2_UNORM_BLOCK, 16, 4, 4, 1, F_COMPRESSED),
    ROW(BC2_SRGB, VK_FORMAT_BC2_SRGB_BLOCK, 16, 4, 4, 1, F_COMPRESSED),
    ROW(BC3_UNORM, VK_FORMAT_BC3_UNORM_BLOCK, 16, 4, 4, 1, F_COMPRESSED),
    ROW(BC3_SRGB, VK_FORMAT_BC3_SRGB_BLOCK, 16, 4, 4, 1, F_COMPRESSED),
    ROW(BC4_UNORM, VK_FORMAT_BC4_UNORM_BLOCK, 8, 4, 4, 1, F_COMPRESSED),
    ROW(BC5_UNORM, VK_FORMAT_BC5_UNORM_BLOCK, 16, 4, 4, 1, F_COMPRESSED),
    ROW(BC7_UNORM, VK_FORMAT_BC7_UNORM_BLOCK, 16, 4, 4, 1, F_COMPRESSED),
    ROW(BC7_SRGB, VK_FORMAT_BC7_SRGB_BLOCK, 16, 4, 4, 1, F_COMPRESSED),
    /* Planar layouts: named and counted only; the kit never makes planar images. */
    ROW(G8_B8_R8_3PLANE_420_UNORM, VK_FORMAT_G8_B8_R8_3PLANE_420_UNORM, 0, 1, 1, 3, 0),
    ROW(G8_B8R8_2PLANE_420_UNORM, VK_FORMAT_G8_B8R8_2PLANE_420_UNORM, 0, 1, 1, 2, 0),
    ROW(G8_B8_R8_3PLANE_422_UNORM, VK_FORMAT_G8_B8_R8_3PLANE_422_UNORM, 0, 1, 1, 3, 0),
    ROW(G8_B8R8_2PLANE_422_UNORM, VK_FORMAT_G8_B8R8_2PLANE_422_UNORM, 0, 1, 1, 2, 0),
    ROW(G8_B8_R8_3PLANE_444_UNORM, VK_FORMAT_G8_B8_R8_3PLANE_444_UNORM, 0, 1, 1, 3, 0),
    ROW(G10X6_B10X6_R10X6_3PLANE_420_UNORM, VK_FORMAT_G10X6_B10X6_R10X6_3PLANE_420_UNORM_3PACK16, 0, 1, 1, 3, 0),
    ROW(G10X6_B10X6_R10X6_3PLANE_422_UNORM, VK_FORMAT_G10X6_B10X6_R10X6_3PLANE_422_UNORM_3PACK16, 0, 1, 1, 3, 0),
    ROW(G10X6_B10X6_R10X6_3PLANE_444_UNORM, VK_FORMAT_G10X6_B10X6_R10X6_3PLANE_444_UNORM_3PACK16, 0, 1, 1, 3, 0),
    ROW(G10X6_B10X6R10X6_2PLANE_420_UNORM, VK_FORMAT_G10X6_B10X6R10X6_2PLANE_420_UNORM_3PACK16, 0, 1, 1, 2, 0),
    ROW(G10X6_B10X6R10X6_2PLANE_422_UNORM, VK_FORMAT_G10X6_B10X6R10X6_2PLANE_422_UNORM_3PACK16, 0, 1, 1, 2, 0),
    ROW(G12X4_B12X4_R12X4_3PLANE_420_UNORM, VK_FORMAT_G12X4_B12X4_R12X4_3PLANE_420_UNORM_3PACK16, 0, 1, 1, 3, 0),
    ROW(G12X4_B12X4_R12X4_3PLANE_422_UNORM, VK_FORMAT_G12X4_B12X4_R12X4_3PLANE_422_UNORM_3PACK16, 0, 1, 1, 3, 0),
    ROW(G12X4_B12X4_R12X4_3PLANE_444_UNORM, VK_FORMAT_G12X4_B12X4_R12X4_3PLANE_444_UNORM_3PACK16, 0, 1, 1, 3, 0),
    ROW(G12X4_B12X4R12X4_2PLANE_420_UNORM, VK_FORMAT_G12X4_B12X4R12X4_2PLANE_420_UNORM_3PACK16, 0, 1, 1, 2, 0),
    ROW(G12X4_B12X4R12X4_2PLANE_422_UNORM, VK_FORMAT_G12X4_B12X4R12X4_2PLANE_422_UNORM_3PACK16, 0, 1, 1, 2, 0),
    ROW(G16_B16_R16_3PLANE_420_UNORM, VK_FORMAT_G16_B16_R16_3PLANE_420_UNORM, 0, 1, 1, 3, 0),
    ROW(G16_B16_R16_3PLANE_422_UNORM, VK_FORMAT_G16_B16_R16_3PLANE_422_UNORM, 0, 1, 1, 3, 0),
    ROW(G16_B16_R16_3PLANE_444_UNORM, VK_FORMAT_G16_B16_R16_3PLANE_444_UNORM, 0, 1, 1, 3, 0),
    ROW(G16_B16R16_2PLANE_420_UNORM, VK_FORMAT_G16_B16R16_2PLANE_420_UNORM, 0, 1, 1, 2, 0),
    ROW(G16_B16R16_2PLANE_422_UNORM, VK_FORMAT_G16_B16R16_2PLANE_422_UNORM, 0, 1, 1, 2, 0),
};

#undef ROW

const FormatInfo *Find(Format format)
{
    for (const FormatInfo &info : kFormats)
        if (info.format == format)
            return &info;
    return nullptr;
}

} // namespace

const char *getFormatName(Format format)
{
    const FormatInfo *info = Find(format);
    return info ? info->name : "UNDEFINED";
}

bool isFormatKnown(Format format)
{
    return Find(format) != nullptr;
}

bool isFormatSrgb(Format format)
{
    const char *name = getFormatName(format);
    size_t n = strlen(name);
    return n >= 5 && strcmp(name + n - 5, "_SRGB") == 0;
}

bool isFormatDepth(Format format)
{
    const FormatInfo *info = Find(format);
    return info && (info->flags & F_DEPTH);
}

bool isFormatCompressed(Format format)
{
    const FormatInfo *info = Find(format);
    return info && (info->flags & F_COMPRESSED);
}

uint32_t getFormatBlockBytes(Format format)
{
    const FormatInfo *info = Find(format);
    return info ? info->blockBytes : 0;
}

uint32_t getFormatBlockWidth(Format format)
{
    const FormatInfo *info = Find(format);
    return info && info->blockBytes ? info->blockWidth : 0;
}

uint32_t getFormatBlockHeight(Format format)
{
    const FormatInfo *info = Find(format);
    return info && info->blockBytes ? info->blockHeight : 0;
}

uint32_t getFormatPlaneCount(Format format)
{
    const FormatInfo *info = Find(format);
    return info ? info->planes : 1;
}

VkFormat kitToVkFormat(Format format)
{
    const FormatInfo *info = Find(format);
    return info ? info->vk : VK_FORMAT_UNDEFINED;
}

bool kitFormatHasStencil(Format format)
{
    const FormatInfo *info = Find(format);
    return info && (info->flags & F_STENCIL);
}

bool kitIsImageFormat(Format format)
{
    const FormatInfo *info = Find(format);
    return info && info->blockBytes != 0;
}
