/*
 * dds.cpp -- the DDS texture reader.
 *
 * Takes what our data and the usual DDS writers make of 2-D textures (with their mips)
 * and 3-D volumes:
 *  - legacy headers: 32-bit RGBA and BGRA by their bit masks, 8-bit luminance (as R8),
 *    8+8-bit luminance and alpha (as R8G8: luminance in red, alpha in green), and the
 *    FourCC codes DXT1, DXT3, DXT5, ATI1/BC4U and ATI2/BC5U;
 *  - DX10 headers: R8, R8G8, R8G8B8A8 and B8G8R8A8 (with their sRGB forms),
 *    R16G16B16A16_FLOAT, R32_FLOAT, BC1-BC5 and BC7.
 * Cube maps, arrays, 1-D textures and every other format are refused with one log line.
 * Every size is checked against the file's length before anything is copied, so a cut
 * or lying file gives no texture instead of a read past its end.
 */
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "platform/forge/internal.h"

namespace {

constexpr uint32_t kMagic = 0x20534444;       /* "DDS " */
constexpr size_t kHeaderBytes = 124;          /* DDS_HEADER, after the magic */
constexpr size_t kPixelFormatBytes = 32;      /* DDS_PIXELFORMAT inside it */
constexpr size_t kDx10HeaderBytes = 20;       /* DDS_HEADER_DXT10, after the header */

/* Header flags and capabilities. */
constexpr uint32_t DDSD_MIPMAPCOUNT = 0x20000;
constexpr uint32_t DDSD_DEPTH = 0x800000;
constexpr uint32_t DDSCAPS2_CUBEMAP = 0x200;
constexpr uint32_t DDSCAPS2_VOLUME = 0x200000;

/* Pixel-format flags. */
constexpr uint32_t DDPF_ALPHAPIXELS = 0x1;
constexpr uint32_t DDPF_FOURCC = 0x4;
constexpr uint32_t DDPF_RGB = 0x40;
constexpr uint32_t DDPF_LUMINANCE = 0x20000;

/* DX10 header fields. */
constexpr uint32_t DDS_DIMENSION_TEXTURE2D = 3;
constexpr uint32_t DDS_DIMENSION_TEXTURE3D = 4;
constexpr uint32_t DDS_RESOURCE_MISC_TEXTURECUBE = 0x4;

/* Sizes no texture of ours comes near; larger values are a damaged header. */
constexpr uint32_t kMaxSide = 16384;
constexpr uint32_t kMaxDepth = 2048;

constexpr uint32_t FourCC(char a, char b, char c, char d)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) | static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}

uint32_t ReadU32(const uint8_t *p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

struct DxgiFormat {
    uint32_t code;
    Format format;
};

/* The DXGI codes the kit takes. */
const DxgiFormat kDxgiFormats[] = {
    {61, Format::R8_UNORM},
    {49, Format::R8G8_UNORM},
    {28, Format::R8G8B8A8_UNORM},
    {29, Format::R8G8B8A8_SRGB},
    {87, Format::B8G8R8A8_UNORM},
    {91, Format::B8G8R8A8_SRGB},
    {10, Format::R16G16B16A16_SFLOAT},
    {41, Format::R32_SFLOAT},
    {71, Format::BC1_RGBA_UNORM},
    {72, Format::BC1_RGBA_SRGB},
    {74, Format::BC2_UNORM},
    {75, Format::BC2_SRGB},
    {77, Format::BC3_UNORM},
    {78, Format::BC3_SRGB},
    {80, Format::BC4_UNORM},
    {83, Format::BC5_UNORM},
    {98, Format::BC7_UNORM},
    {99, Format::BC7_SRGB},
};

struct LegacyFourCC {
    uint32_t code;
    Format format;
};

const LegacyFourCC kFourCCs[] = {
    {FourCC('D', 'X', 'T', '1'), Format::BC1_RGBA_UNORM}, {FourCC('D', 'X', 'T', '3'), Format::BC2_UNORM},
    {FourCC('D', 'X', 'T', '5'), Format::BC3_UNORM},      {FourCC('A', 'T', 'I', '1'), Format::BC4_UNORM},
    {FourCC('B', 'C', '4', 'U'), Format::BC4_UNORM},      {FourCC('A', 'T', 'I', '2'), Format::BC5_UNORM},
    {FourCC('B', 'C', '5', 'U'), Format::BC5_UNORM},
};

/* The format a legacy pixel-format block describes; UNDEFINED when the kit takes none. */
Format LegacyFormat(const uint8_t *pf, char *why, size_t whySize)
{
    uint32_t flags = ReadU32(pf + 4);
    uint32_t fourCC = ReadU32(pf + 8);
    uint32_t bits = ReadU32(pf + 12);
    uint32_t r = ReadU32(pf + 16), g = ReadU32(pf + 20), b = ReadU32(pf + 24), a = ReadU32(pf + 28);
    if (flags & DDPF_FOURCC) {
        for (const LegacyFourCC &f : kFourCCs)
            if (f.code == fourCC)
                return f.format;
        char text[5] = {};
        for (int i = 0; i < 4; ++i) {
            char c = static_cast<char>((fourCC >> (8 * i)) & 0xFF);
            text[i] = c >= 32 && c < 127 ? c : '?';
        }
        snprintf(why, whySize, "FourCC \"%s\" (0x%08X)", text, fourCC);
        return Format::UNDEFINED;
    }
    bool alpha = (flags & DDPF_ALPHAPIXELS) != 0;
    if ((flags & DDPF_RGB) && bits == 32 && alpha) {
        if (r == 0x000000FF && g == 0x0000FF00 && b == 0x00FF0000 && a == 0xFF000000)
            return Format::R8G8B8A8_UNORM;
        if (r == 0x00FF0000 && g == 0x0000FF00 && b == 0x000000FF && a == 0xFF000000)
            return Format::B8G8R8A8_UNORM;
    }
    if ((flags & DDPF_LUMINANCE) && bits == 8 && !alpha && r == 0xFF)
        return Format::R8_UNORM;
    if ((flags & DDPF_LUMINANCE) && bits == 16 && alpha && r == 0x00FF && a == 0xFF00)
        return Format::R8G8_UNORM;
    snprintf(why, whySize, "%u-bit pixels, flags 0x%X, masks %08X %08X %08X %08X", bits, flags, r, g, b, a);
    return Format::UNDEFINED;
}

/* Bytes of one depth slice of a mip, rows (block rows) tightly packed. */
uint64_t SliceBytes(Format format, uint32_t width, uint32_t height)
{
    uint64_t bw = getFormatBlockWidth(format), bh = getFormatBlockHeight(format);
    return ((width + bw - 1) / bw) * ((height + bh - 1) / bh) * static_cast<uint64_t>(getFormatBlockBytes(format));
}

/* Logs why a file is refused, as one line; returns false. */
__attribute__((format(printf, 2, 3))) bool Refuse(const char *name, const char *fmt, ...)
{
    char why[256];
    va_list args;
    va_start(args, fmt);
    vsnprintf(why, sizeof why, fmt, args);
    va_end(args);
    kitLog(LL_ERROR, "kit: texture \"%s\" not loaded: %s", name, why);
    return false;
}

} // namespace

bool kitParseDds(const uint8_t *data, size_t size, const char *name, KitImageData *out)
{
    if (!name)
        name = "";
#define refuse(...) Refuse(name, __VA_ARGS__)
    if (!data || size < 4 || ReadU32(data) != kMagic)
        return refuse("not a DDS file (no \"DDS \" at its start)");
    if (size < 4 + kHeaderBytes)
        return refuse("the DDS header is cut short (%zu bytes)", size);
    const uint8_t *h = data + 4;
    if (ReadU32(h) != kHeaderBytes || ReadU32(h + 72) != kPixelFormatBytes)
        return refuse("the DDS header sizes are %u and %u, not %zu and %zu", ReadU32(h), ReadU32(h + 72),
                      kHeaderBytes, kPixelFormatBytes);
    uint32_t flags = ReadU32(h + 4);
    uint32_t height = ReadU32(h + 8);
    uint32_t width = ReadU32(h + 12);
    uint32_t depth = ReadU32(h + 20);
    uint32_t mips = (flags & DDSD_MIPMAPCOUNT) ? ReadU32(h + 24) : 1;
    const uint8_t *pf = h + 72;
    uint32_t caps2 = ReadU32(h + 108);
    size_t offset = 4 + kHeaderBytes;

    bool volume = (caps2 & DDSCAPS2_VOLUME) != 0 && (flags & DDSD_DEPTH) != 0;
    Format format = Format::UNDEFINED;
    if ((ReadU32(pf + 4) & DDPF_FOURCC) && ReadU32(pf + 8) == FourCC('D', 'X', '1', '0')) {
        if (size < offset + kDx10HeaderBytes)
            return refuse("the DX10 header is cut short (%zu bytes)", size);
        const uint8_t *x = data + offset;
        offset += kDx10HeaderBytes;
        uint32_t dxgi = ReadU32(x);
        uint32_t dimension = ReadU32(x + 4);
        uint32_t misc = ReadU32(x + 8);
        uint32_t arraySize = ReadU32(x + 12);
        if (misc & DDS_RESOURCE_MISC_TEXTURECUBE)
            return refuse("cube maps are not taken");
        if (arraySize > 1)
            return refuse("texture arrays (%u layers) are not taken", arraySize);
        if (dimension == DDS_DIMENSION_TEXTURE3D)
            volume = true;
        else if (dimension == DDS_DIMENSION_TEXTURE2D)
            volume = false;
        else
            return refuse("resource dimension %u is not a 2-D or 3-D texture", dimension);
        for (const DxgiFormat &f : kDxgiFormats)
            if (f.code == dxgi)
                format = f.format;
        if (format == Format::UNDEFINED)
            return refuse("DXGI format %u is not one the kit takes", dxgi);
    } else {
        if (caps2 & DDSCAPS2_CUBEMAP)
            return refuse("cube maps are not taken");
        char why[160] = "";
        format = LegacyFormat(pf, why, sizeof why);
        if (format == Format::UNDEFINED)
            return refuse("its pixel format (%s) is not one the kit takes", why);
    }
    if (!volume)
        depth = 1;

    if (width == 0 || height == 0 || depth == 0)
        return refuse("its size is %ux%ux%u", width, height, depth);
    if (width > kMaxSide || height > kMaxSide || depth > kMaxDepth)
        return refuse("its size %ux%ux%u is beyond %u a side and %u deep", width, height, depth, kMaxSide, kMaxDepth);
    if (mips == 0)
        mips = 1;
    uint32_t maxMips = 1;
    while ((std::max({width, height, depth}) >> maxMips) > 0)
        maxMips++;
    if (mips > maxMips)
        return refuse("it claims %u mips; a %ux%ux%u texture has at most %u", mips, width, height, depth, maxMips);

    /* The whole payload must be there before anything is copied. */
    uint64_t need = 0;
    for (uint32_t m = 0; m < mips; ++m)
        need += SliceBytes(format, kitMipSize(width, m), kitMipSize(height, m)) * kitMipSize(depth, m);
    if (need > size - offset)
        return refuse("the file is cut short: its %u mip(s) need %llu bytes after the header, it holds %zu", mips,
                      static_cast<unsigned long long>(need), size - offset);

    out->desc = TextureDesc{};
    out->desc.mWidth = width;
    out->desc.mHeight = height;
    out->desc.mDepth = depth;
    out->desc.mArraySize = 1;
    out->desc.mMipLevels = mips;
    out->desc.mSampleCount = 1;
    out->desc.mFormat = format;
    out->desc.mStartState = RESOURCE_STATE_SHADER_RESOURCE;
    out->desc.mDescriptors = DESCRIPTOR_TYPE_TEXTURE;
    out->mips.assign(mips, {});
    for (uint32_t m = 0; m < mips; ++m) {
        uint64_t bytes = SliceBytes(format, kitMipSize(width, m), kitMipSize(height, m)) * kitMipSize(depth, m);
        out->mips[m].assign(data + offset, data + offset + bytes);
        offset += static_cast<size_t>(bytes);
    }
    return true;
#undef refuse
}
