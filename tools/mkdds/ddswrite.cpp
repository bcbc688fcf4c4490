/*
 * ddswrite.cpp -- DDS encoding, generated pictures and damaged twins.
 */
#include "tools/mkdds/ddswrite.h"

#include <math.h>
#include <string.h>

#include <algorithm>

#include <stb/stb_dxt.h>

namespace {

constexpr uint32_t kMagic = 0x20534444; /* "DDS " */
constexpr uint32_t kHeaderBytes = 124;
constexpr uint32_t kPixelFormatBytes = 32;

/* Header flags. */
constexpr uint32_t DDSD_CAPS = 0x1;
constexpr uint32_t DDSD_HEIGHT = 0x2;
constexpr uint32_t DDSD_WIDTH = 0x4;
constexpr uint32_t DDSD_PITCH = 0x8;
constexpr uint32_t DDSD_PIXELFORMAT = 0x1000;
constexpr uint32_t DDSD_MIPMAPCOUNT = 0x20000;
constexpr uint32_t DDSD_LINEARSIZE = 0x80000;
constexpr uint32_t DDSD_DEPTH = 0x800000;
constexpr uint32_t DDSCAPS_COMPLEX = 0x8;
constexpr uint32_t DDSCAPS_TEXTURE = 0x1000;
constexpr uint32_t DDSCAPS_MIPMAP = 0x400000;
constexpr uint32_t DDSCAPS2_CUBEMAP_ALL = 0xFE00; /* the cube flag and its six faces */
constexpr uint32_t DDSCAPS2_VOLUME = 0x200000;
/* Pixel-format flags. */
constexpr uint32_t DDPF_ALPHAPIXELS = 0x1;
constexpr uint32_t DDPF_FOURCC = 0x4;
constexpr uint32_t DDPF_RGB = 0x40;
constexpr uint32_t DDPF_LUMINANCE = 0x20000;
/* DX10 header. */
constexpr uint32_t DDS_DIMENSION_TEXTURE2D = 3;
constexpr uint32_t DDS_DIMENSION_TEXTURE3D = 4;
constexpr uint32_t DDS_RESOURCE_MISC_TEXTURECUBE = 0x4;
constexpr uint32_t DXGI_FORMAT_R32G32B32_FLOAT = 6; /* a real format the readers do not take */

/* Header offsets from the start of the file. */
constexpr size_t kOffFlags = 8, kOffHeight = 12, kOffWidth = 16, kOffDepth = 24, kOffMips = 28;
constexpr size_t kOffPfFlags = 80, kOffFourCC = 84, kOffCaps2 = 112, kOffDx10 = 128;

struct FormatInfo {
    DdsFormat format;
    const char *name;
    uint32_t blockBytes; /* per texel, or per 4x4 block */
    bool compressed;
    uint32_t dxgi;       /* 0: no DX10 form */
    uint32_t fourCC;     /* legacy FourCC, 0 for none */
    uint32_t legacyBits; /* legacy uncompressed: bits per pixel, 0 for none */
    uint32_t pfFlags;
    uint32_t masks[4];
};

constexpr uint32_t FourCC(const char *s)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) | static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(s[3])) << 24;
}

const FormatInfo kFormats[] = {
    {DdsFormat::R8, "R8", 1, false, 61, 0, 0, 0, {}},
    {DdsFormat::R8G8, "R8G8", 2, false, 49, 0, 0, 0, {}},
    {DdsFormat::RGBA8, "RGBA8", 4, false, 28, 0, 32, DDPF_RGB | DDPF_ALPHAPIXELS,
     {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000}},
    {DdsFormat::RGBA8_SRGB, "RGBA8_SRGB", 4, false, 29, 0, 0, 0, {}},
    {DdsFormat::BGRA8, "BGRA8", 4, false, 87, 0, 32, DDPF_RGB | DDPF_ALPHAPIXELS,
     {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}},
    {DdsFormat::BGRA8_SRGB, "BGRA8_SRGB", 4, false, 91, 0, 0, 0, {}},
    {DdsFormat::RGBA16F, "RGBA16F", 8, false, 10, 0, 0, 0, {}},
    {DdsFormat::R32F, "R32F", 4, false, 41, 0, 0, 0, {}},
    {DdsFormat::L8, "L8", 1, false, 0, 0, 8, DDPF_LUMINANCE, {0xFF, 0, 0, 0}},
    {DdsFormat::A8L8, "A8L8", 2, false, 0, 0, 16, DDPF_LUMINANCE | DDPF_ALPHAPIXELS, {0x00FF, 0, 0, 0xFF00}},
    {DdsFormat::BC1, "BC1", 8, true, 71, FourCC("DXT1"), 0, 0, {}},
    {DdsFormat::BC1_SRGB, "BC1_SRGB", 8, true, 72, 0, 0, 0, {}},
    {DdsFormat::BC2, "BC2", 16, true, 74, FourCC("DXT3"), 0, 0, {}},
    {DdsFormat::BC2_SRGB, "BC2_SRGB", 16, true, 75, 0, 0, 0, {}},
    {DdsFormat::BC3, "BC3", 16, true, 77, FourCC("DXT5"), 0, 0, {}},
    {DdsFormat::BC3_SRGB, "BC3_SRGB", 16, true, 78, 0, 0, 0, {}},
    {DdsFormat::BC4, "BC4", 8, true, 80, FourCC("ATI1"), 0, 0, {}},
    {DdsFormat::BC5, "BC5", 16, true, 83, FourCC("ATI2"), 0, 0, {}},
    {DdsFormat::BC7, "BC7", 16, true, 98, 0, 0, 0, {}},
    {DdsFormat::BC7_SRGB, "BC7_SRGB", 16, true, 99, 0, 0, 0, {}},
};

const FormatInfo &Info(DdsFormat format)
{
    for (const FormatInfo &f : kFormats)
        if (f.format == format)
            return f;
    return kFormats[0];
}

void PutU32(std::string &s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

uint32_t GetU32(const std::string &s, size_t at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(static_cast<uint8_t>(s[at + i])) << (8 * i);
    return v;
}

uint16_t FloatToHalf(float f)
{
    uint32_t x;
    memcpy(&x, &f, 4);
    uint32_t sign = (x >> 16) & 0x8000;
    int32_t exponent = static_cast<int32_t>((x >> 23) & 0xFF) - 127 + 15;
    uint32_t mantissa = x & 0x7FFFFF;
    if (exponent <= 0) {
        if (exponent < -10)
            return static_cast<uint16_t>(sign);
        mantissa |= 0x800000;
        uint32_t shift = static_cast<uint32_t>(14 - exponent);
        uint32_t half = mantissa >> shift;
        if ((mantissa >> (shift - 1)) & 1)
            half++;
        return static_cast<uint16_t>(sign | half);
    }
    if (exponent >= 31)
        return static_cast<uint16_t>(sign | 0x7C00);
    uint32_t half = sign | static_cast<uint32_t>(exponent) << 10 | (mantissa >> 13);
    if (mantissa & 0x1000)
        half++; /* round half up; carries into the exponent correctly */
    return static_cast<uint16_t>(half);
}

/* The 4x4 block at (bx, by) of slice z, edges repeated. */
void FetchBlock(const DdsPicture &p, uint32_t bx, uint32_t by, uint32_t z, uint8_t out[64])
{
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x) {
            uint32_t sx = std::min(bx * 4 + x, p.width - 1);
            uint32_t sy = std::min(by * 4 + y, p.height - 1);
            const uint8_t *src = &p.rgba[((static_cast<size_t>(z) * p.height + sy) * p.width + sx) * 4];
            memcpy(out + (y * 4 + x) * 4, src, 4);
        }
}

/* A BC7 mode-6 block (one subset, RGBA endpoints of 7 bits plus a p-bit, 4-bit
 * indices): endpoints span the block's per-channel range, texels are projected on it. */
void EncodeBc7Block(const uint8_t rgba[64], uint8_t out[16])
{
    int lo[4] = {255, 255, 255, 255}, hi[4] = {0, 0, 0, 0};
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 4; ++c) {
            lo[c] = std::min<int>(lo[c], rgba[i * 4 + c]);
            hi[c] = std::max<int>(hi[c], rgba[i * 4 + c]);
        }
    /* Endpoint 0 rounds down (p-bit 0), endpoint 1 up (p-bit 1), so they cover the range. */
    int e7[2][4], p[2] = {0, 1}, e[2][4];
    for (int c = 0; c < 4; ++c) {
        e7[0][c] = lo[c] >> 1;
        e7[1][c] = hi[c] >> 1;
        e[0][c] = e7[0][c] << 1 | p[0];
        e[1][c] = e7[1][c] << 1 | p[1];
    }
    static const int kWeights[16] = {0, 4, 9, 13, 17, 21, 26, 30, 34, 38, 43, 47, 51, 55, 60, 64};
    int index[16];
    for (int i = 0; i < 16; ++i) {
        int best = 0;
        long bestErr = -1;
        for (int k = 0; k < 16; ++k) {
            long err = 0;
            for (int c = 0; c < 4; ++c) {
                int v = ((64 - kWeights[k]) * e[0][c] + kWeights[k] * e[1][c] + 32) >> 6;
                err += static_cast<long>(v - rgba[i * 4 + c]) * (v - rgba[i * 4 + c]);
            }
            if (bestErr < 0 || err < bestErr) {
                bestErr = err;
                best = k;
            }
        }
        index[i] = best;
    }
    /* The first texel's index has an implied top bit of 0: swap the ends if needed. */
    if (index[0] >= 8) {
        std::swap(e7[0], e7[1]);
        std::swap(p[0], p[1]);
        for (int &i : index)
            i = 15 - i;
    }
    memset(out, 0, 16);
    uint32_t bit = 0;
    auto put = [&](uint32_t value, uint32_t bits) {
        for (uint32_t b = 0; b < bits; ++b, ++bit)
            if (value >> b & 1)
                out[bit >> 3] |= static_cast<uint8_t>(1u << (bit & 7));
    };
    put(1u << 6, 7); /* mode 6 */
    for (int c = 0; c < 4; ++c) {
        put(static_cast<uint32_t>(e7[0][c]), 7);
        put(static_cast<uint32_t>(e7[1][c]), 7);
    }
    put(static_cast<uint32_t>(p[0]), 1);
    put(static_cast<uint32_t>(p[1]), 1);
    put(static_cast<uint32_t>(index[0]), 3);
    for (int i = 1; i < 16; ++i)
        put(static_cast<uint32_t>(index[i]), 4);
}

void EncodeBlock(DdsFormat format, const uint8_t rgba[64], uint8_t *out)
{
    switch (format) {
    case DdsFormat::BC1:
    case DdsFormat::BC1_SRGB:
        stb_compress_dxt_block(out, rgba, 0, STB_DXT_HIGHQUAL);
        break;
    case DdsFormat::BC2:
    case DdsFormat::BC2_SRGB:
        /* Explicit 4-bit alpha, then a colour block. */
        for (int i = 0; i < 16; i += 2) {
            uint32_t a0 = (rgba[i * 4 + 3] * 15u + 127) / 255, a1 = (rgba[(i + 1) * 4 + 3] * 15u + 127) / 255;
            out[i / 2] = static_cast<uint8_t>(a0 | a1 << 4);
        }
        stb_compress_dxt_block(out + 8, rgba, 0, STB_DXT_HIGHQUAL);
        break;
    case DdsFormat::BC3:
    case DdsFormat::BC3_SRGB:
        stb_compress_dxt_block(out, rgba, 1, STB_DXT_HIGHQUAL);
        break;
    case DdsFormat::BC4: {
        uint8_t r[16];
        for (int i = 0; i < 16; ++i)
            r[i] = rgba[i * 4];
        stb_compress_bc4_block(out, r);
        break;
    }
    case DdsFormat::BC5: {
        uint8_t rg[32];
        for (int i = 0; i < 16; ++i) {
            rg[i * 2] = rgba[i * 4];
            rg[i * 2 + 1] = rgba[i * 4 + 1];
        }
        stb_compress_bc5_block(out, rg);
        break;
    }
    case DdsFormat::BC7:
    case DdsFormat::BC7_SRGB:
        EncodeBc7Block(rgba, out);
        break;
    default:
        break;
    }
}

void EncodeTexel(DdsFormat format, const uint8_t *px, std::string &out)
{
    auto push = [&](const void *p, size_t n) { out.append(static_cast<const char *>(p), n); };
    switch (format) {
    case DdsFormat::R8:
    case DdsFormat::L8:
        push(px, 1);
        break;
    case DdsFormat::R8G8:
        push(px, 2);
        break;
    case DdsFormat::A8L8: {
        uint8_t la[2] = {px[0], px[3]};
        push(la, 2);
        break;
    }
    case DdsFormat::RGBA8:
    case DdsFormat::RGBA8_SRGB:
        push(px, 4);
        break;
    case DdsFormat::BGRA8:
    case DdsFormat::BGRA8_SRGB: {
        uint8_t bgra[4] = {px[2], px[1], px[0], px[3]};
        push(bgra, 4);
        break;
    }
    case DdsFormat::RGBA16F: {
        uint16_t h[4];
        for (int c = 0; c < 4; ++c)
            h[c] = FloatToHalf(px[c] / 255.0f);
        push(h, 8);
        break;
    }
    case DdsFormat::R32F: {
        float f = px[0] / 255.0f;
        push(&f, 4);
        break;
    }
    default:
        break;
    }
}

std::string EncodeMip(const DdsPicture &p, DdsFormat format)
{
    std::string out;
    const FormatInfo &info = Info(format);
    if (info.compressed) {
        uint32_t bw = (p.width + 3) / 4, bh = (p.height + 3) / 4;
        uint8_t block[64], encoded[16];
        for (uint32_t z = 0; z < p.depth; ++z)
            for (uint32_t by = 0; by < bh; ++by)
                for (uint32_t bx = 0; bx < bw; ++bx) {
                    FetchBlock(p, bx, by, z, block);
                    EncodeBlock(format, block, encoded);
                    out.append(reinterpret_cast<const char *>(encoded), info.blockBytes);
                }
        return out;
    }
    size_t texels = static_cast<size_t>(p.width) * p.height * p.depth;
    out.reserve(texels * info.blockBytes);
    for (size_t i = 0; i < texels; ++i)
        EncodeTexel(format, &p.rgba[i * 4], out);
    return out;
}

const uint8_t kPalette[8][4] = {
    {255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},   {255, 255, 255, 255},
    {0, 0, 0, 255},     {255, 255, 0, 255}, {255, 0, 255, 136}, {0, 255, 255, 0},
};

} // namespace

const char *DDSWRITE_FormatName(DdsFormat format)
{
    return Info(format).name;
}

bool DDSWRITE_FormatByName(const std::string &name, DdsFormat *format)
{
    for (const FormatInfo &f : kFormats)
        if (name == f.name) {
            *format = f.format;
            return true;
        }
    return false;
}

std::vector<DdsFormat> DDSWRITE_Formats()
{
    std::vector<DdsFormat> out;
    for (const FormatInfo &f : kFormats)
        out.push_back(f.format);
    return out;
}

bool DDSWRITE_IsCompressed(DdsFormat format)
{
    return Info(format).compressed;
}

bool DDSWRITE_HasLegacyHeader(DdsFormat format)
{
    const FormatInfo &f = Info(format);
    return f.fourCC != 0 || f.legacyBits != 0;
}

bool DDSWRITE_HasDx10Header(DdsFormat format)
{
    return Info(format).dxgi != 0;
}

std::vector<std::string> DDSWRITE_PatternNames()
{
    return {"gradient", "blocks", "checker"};
}

DdsPicture DDSWRITE_Pattern(const std::string &name, uint32_t width, uint32_t height, uint32_t depth,
                            uint32_t variant)
{
    DdsPicture p;
    if (width == 0 || height == 0 || depth == 0)
        return p;
    p.width = width;
    p.height = height;
    p.depth = depth;
    p.rgba.resize(static_cast<size_t>(width) * height * depth * 4);
    for (uint32_t z = 0; z < depth; ++z)
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) {
                uint8_t *px = &p.rgba[((static_cast<size_t>(z) * height + y) * width + x) * 4];
                if (name == "gradient") {
                    px[0] = static_cast<uint8_t>(width > 1 ? x * 255 / (width - 1) : 0);
                    px[1] = static_cast<uint8_t>(height > 1 ? y * 255 / (height - 1) : 0);
                    px[2] = static_cast<uint8_t>(depth > 1 ? z * 255 / (depth - 1) : (variant * 64) & 0xFF);
                    px[3] = static_cast<uint8_t>(255 - ((x + y) * 4 & 0x7F));
                } else if (name == "blocks") {
                    memcpy(px, kPalette[(x / 4 + (y / 4) * 3 + z + variant) % 8], 4);
                } else if (name == "checker") {
                    bool on = ((x / 8) + (y / 8) + z + variant) & 1;
                    px[0] = px[1] = px[2] = on ? 255 : 0;
                    px[3] = 255;
                } else {
                    return DdsPicture{};
                }
            }
    return p;
}

DdsPicture DDSWRITE_Downsample(const DdsPicture &src)
{
    DdsPicture dst;
    dst.width = std::max<uint32_t>(1, src.width / 2);
    dst.height = std::max<uint32_t>(1, src.height / 2);
    dst.depth = std::max<uint32_t>(1, src.depth / 2);
    dst.rgba.resize(static_cast<size_t>(dst.width) * dst.height * dst.depth * 4);
    uint32_t fx = src.width > 1 ? 2 : 1, fy = src.height > 1 ? 2 : 1, fz = src.depth > 1 ? 2 : 1;
    for (uint32_t z = 0; z < dst.depth; ++z)
        for (uint32_t y = 0; y < dst.height; ++y)
            for (uint32_t x = 0; x < dst.width; ++x)
                for (int c = 0; c < 4; ++c) {
                    uint32_t sum = 0;
                    for (uint32_t dz = 0; dz < fz; ++dz)
                        for (uint32_t dy = 0; dy < fy; ++dy)
                            for (uint32_t dx = 0; dx < fx; ++dx) {
                                size_t at = ((static_cast<size_t>(z * fz + dz) * src.height + y * fy + dy) * src.width +
                                             x * fx + dx) * 4 + c;
                                sum += src.rgba[at];
                            }
                    uint32_t n = fx * fy * fz;
                    dst.rgba[((static_cast<size_t>(z) * dst.height + y) * dst.width + x) * 4 + c] =
                        static_cast<uint8_t>((sum + n / 2) / n);
                }
    return dst;
}

bool DDSWRITE_Build(const DdsPicture &top, const DdsWriteOptions &options, std::string *file,
                    std::vector<std::string> *mipPayloads, std::string *error)
{
    const FormatInfo &info = Info(options.format);
    if (top.width == 0 || top.height == 0 || top.depth == 0 ||
        top.rgba.size() != static_cast<size_t>(top.width) * top.height * top.depth * 4) {
        *error = "the picture is empty or its pixels do not match its size";
        return false;
    }
    bool legacy = options.header == DdsHeader::Legacy ||
                  (options.header == DdsHeader::Auto && DDSWRITE_HasLegacyHeader(options.format));
    if (legacy && !DDSWRITE_HasLegacyHeader(options.format)) {
        *error = std::string(info.name) + " has no legacy header";
        return false;
    }
    if (!legacy && !DDSWRITE_HasDx10Header(options.format)) {
        *error = std::string(info.name) + " has no DX10 header";
        return false;
    }
    uint32_t maxMips = 1;
    while ((std::max({top.width, top.height, top.depth}) >> maxMips) > 0)
        maxMips++;
    uint32_t mips = options.mips == 0 ? maxMips : options.mips;
    if (mips > maxMips) {
        *error = "a " + std::to_string(top.width) + "x" + std::to_string(top.height) + "x" + std::to_string(top.depth) +
                 " picture has at most " + std::to_string(maxMips) + " mips";
        return false;
    }
    bool volume = top.depth > 1;

    std::string out(4 + kHeaderBytes + (legacy ? 0 : 20), '\0');
    PutU32(out, 0, kMagic);
    PutU32(out, 4, kHeaderBytes);
    uint32_t flags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    flags |= info.compressed ? DDSD_LINEARSIZE : DDSD_PITCH;
    if (mips > 1)
        flags |= DDSD_MIPMAPCOUNT;
    if (volume)
        flags |= DDSD_DEPTH;
    PutU32(out, kOffFlags, flags);
    PutU32(out, kOffHeight, top.height);
    PutU32(out, kOffWidth, top.width);
    uint32_t pitch = info.compressed ? ((top.width + 3) / 4) * ((top.height + 3) / 4) * info.blockBytes
                                     : top.width * info.blockBytes;
    PutU32(out, 20, pitch);
    PutU32(out, kOffDepth, volume ? top.depth : 0);
    PutU32(out, kOffMips, mips);
    PutU32(out, 76, kPixelFormatBytes);
    if (!legacy) {
        PutU32(out, kOffPfFlags, DDPF_FOURCC);
        PutU32(out, kOffFourCC, FourCC("DX10"));
    } else if (info.fourCC) {
        PutU32(out, kOffPfFlags, DDPF_FOURCC);
        PutU32(out, kOffFourCC, info.fourCC);
    } else {
        PutU32(out, kOffPfFlags, info.pfFlags);
        PutU32(out, 88, info.legacyBits);
        for (int i = 0; i < 4; ++i)
            PutU32(out, 92 + 4 * i, info.masks[i]);
    }
    uint32_t caps = DDSCAPS_TEXTURE;
    if (mips > 1)
        caps |= DDSCAPS_COMPLEX | DDSCAPS_MIPMAP;
    if (volume)
        caps |= DDSCAPS_COMPLEX;
    PutU32(out, 108, caps);
    PutU32(out, kOffCaps2, volume ? DDSCAPS2_VOLUME : 0);
    if (!legacy) {
        PutU32(out, kOffDx10, info.dxgi);
        PutU32(out, kOffDx10 + 4, volume ? DDS_DIMENSION_TEXTURE3D : DDS_DIMENSION_TEXTURE2D);
        PutU32(out, kOffDx10 + 8, 0);
        PutU32(out, kOffDx10 + 12, 1);
        PutU32(out, kOffDx10 + 16, 0);
    }

    if (mipPayloads)
        mipPayloads->clear();
    DdsPicture level = top;
    for (uint32_t m = 0; m < mips; ++m) {
        if (m > 0)
            level = DDSWRITE_Downsample(level);
        std::string payload = EncodeMip(level, options.format);
        out += payload;
        if (mipPayloads)
            mipPayloads->push_back(std::move(payload));
    }
    *file = std::move(out);
    return true;
}

std::vector<std::string> DDSWRITE_CorruptionKinds()
{
    return {"magic", "cut-header", "cut-data", "cube", "array", "mips", "format", "size"};
}

bool DDSWRITE_Corrupt(const std::string &good, const std::string &kind, std::string *out, std::string *error)
{
    if (good.size() < 4 + kHeaderBytes || GetU32(good, 0) != kMagic) {
        *error = "the good file is not a DDS file";
        return false;
    }
    bool dx10 = (GetU32(good, kOffPfFlags) & DDPF_FOURCC) && GetU32(good, kOffFourCC) == FourCC("DX10");
    std::string s = good;
    if (kind == "magic") {
        s[0] = 'P';
        s[1] = 'N';
        s[2] = 'G';
    } else if (kind == "cut-header") {
        s.resize(4 + kHeaderBytes / 2);
    } else if (kind == "cut-data") {
        size_t header = 4 + kHeaderBytes + (dx10 ? 20 : 0);
        if (s.size() <= header + 1) {
            *error = "the good file has no data to cut";
            return false;
        }
        s.resize(header + (s.size() - header) / 2);
    } else if (kind == "cube") {
        PutU32(s, kOffCaps2, GetU32(s, kOffCaps2) | DDSCAPS2_CUBEMAP_ALL);
        if (dx10)
            PutU32(s, kOffDx10 + 8, DDS_RESOURCE_MISC_TEXTURECUBE);
    } else if (kind == "array") {
        if (!dx10) {
            *error = "only a DX10 header carries an array size";
            return false;
        }
        PutU32(s, kOffDx10 + 12, 6);
    } else if (kind == "mips") {
        PutU32(s, kOffFlags, GetU32(s, kOffFlags) | DDSD_MIPMAPCOUNT);
        PutU32(s, kOffMips, 40);
    } else if (kind == "format") {
        if (dx10)
            PutU32(s, kOffDx10, DXGI_FORMAT_R32G32B32_FLOAT);
        else {
            PutU32(s, kOffPfFlags, DDPF_FOURCC);
            PutU32(s, kOffFourCC, FourCC("ABCD"));
        }
    } else if (kind == "size") {
        PutU32(s, kOffWidth, 0x7FFFFFFF);
        PutU32(s, kOffHeight, 0x7FFFFFFF);
    } else {
        *error = "unknown damage \"" + kind + "\"";
        return false;
    }
    *out = std::move(s);
    return true;
}
