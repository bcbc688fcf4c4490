/*
 * pixconv.cpp -- pixelmaps to and from 8-bit RGBA images.
 */
#include "tools/vxdata/pixconv.h"

#include <string.h>

#include <map>

#include "vorlex/core/fw/vxres.h"
#include "vorlex/core/pixelmap/vxpmfile.h"

static const struct {
    const char *name;
    int type;
} type_names[] = {
    {"INDEX_8", VX_PMT_INDEX_8},     {"RGB_555", VX_PMT_RGB_555},     {"RGB_565", VX_PMT_RGB_565},
    {"RGB_888", VX_PMT_RGB_888},     {"RGBX_888", VX_PMT_RGBX_888},   {"RGBA_8888", VX_PMT_RGBA_8888},
    {"ALPHA_8", VX_PMT_ALPHA_8},     {"INDEXA_88", VX_PMT_INDEXA_88}, {"DEPTH_16", VX_PMT_DEPTH_16},
    {"DEPTH_32", VX_PMT_DEPTH_32},   {"INDEX_1", VX_PMT_INDEX_1},     {"INDEX_2", VX_PMT_INDEX_2},
    {"INDEX_4", VX_PMT_INDEX_4},     {"YUYV_8888", VX_PMT_YUYV_8888}, {"YUV_888", VX_PMT_YUV_888},
};

int PixelTypeByName(const std::string &name)
{
    std::string n = name.rfind("VX_PMT_", 0) == 0 ? name.substr(7) : name;
    for (auto &t : type_names)
        if (n == t.name)
            return t.type;
    return -1;
}

const char *PixelTypeName(int type)
{
    for (auto &t : type_names)
        if (t.type == type)
            return t.name;
    return nullptr;
}

static uint32_t raw_pixel(const vx_pixelmap *pm, int x, int y)
{
    int b = _VxPmTypeInfo[pm->type].bits / 8;
    const uint8_t *p = (const uint8_t *)pm->pixels + (int64_t)(pm->base_y + y) * pm->row_bytes + (int64_t)(pm->base_x + x) * b;
    uint32_t v = 0;
    for (int k = b - 1; k >= 0; k--)
        v = v << 8 | p[k];
    return v;
}

static void expand_16(uint32_t p, bool is565, uint8_t rgba[4])
{
    rgba[2] = (uint8_t)((p << 3) | ((p >> 2) & 7));
    if (is565) {
        rgba[1] = (uint8_t)(((p >> 3) & 0xFC) | ((p >> 9) & 3));
        rgba[0] = (uint8_t)(((p >> 8) & 0xF8) | ((p >> 13) & 7));
    } else {
        rgba[1] = (uint8_t)(((p >> 2) & 0xF8) | ((p >> 7) & 7));
        rgba[0] = (uint8_t)(((p >> 7) & 0xF8) | ((p >> 12) & 7));
    }
    rgba[3] = 255;
}

static bool index_to_rgba(const vx_pixelmap *pm, uint32_t index, uint8_t rgba[4], std::string *error)
{
    if (!pm->map) {
        rgba[0] = rgba[1] = rgba[2] = (uint8_t)index;
        rgba[3] = 255;
        return true;
    }
    if (index >= pm->map->height) {
        *error = "index " + std::to_string(index) + " is beyond the palette";
        return false;
    }
    return PixelToRGBA(pm->map, 0, (int)index, rgba, error);
}

bool PixelToRGBA(const vx_pixelmap *pm, int x, int y, uint8_t rgba[4], std::string *error)
{
    if (!pm->pixels) {
        *error = "the pixelmap has no pixels";
        return false;
    }
    uint32_t v = raw_pixel(pm, x, y);
    switch (pm->type) {
    case VX_PMT_INDEX_8: return index_to_rgba(pm, v, rgba, error);
    case VX_PMT_INDEXA_88:
        if (!index_to_rgba(pm, v & 0xFF, rgba, error))
            return false;
        rgba[3] = (uint8_t)(v >> 8);
        return true;
    case VX_PMT_RGB_555: expand_16(v, false, rgba); return true;
    case VX_PMT_RGB_565: expand_16(v, true, rgba); return true;
    case VX_PMT_RGB_888:
    case VX_PMT_RGBX_888:
    case VX_PMT_RGBA_8888:
        rgba[0] = (uint8_t)(v >> 16);
        rgba[1] = (uint8_t)(v >> 8);
        rgba[2] = (uint8_t)v;
        rgba[3] = pm->type == VX_PMT_RGBA_8888 ? (uint8_t)(v >> 24) : 255;
        return true;
    case VX_PMT_ALPHA_8:
        rgba[0] = rgba[1] = rgba[2] = 255;
        rgba[3] = (uint8_t)v;
        return true;
    case VX_PMT_DEPTH_16:
    case VX_PMT_DEPTH_32:
        rgba[0] = rgba[1] = rgba[2] = (uint8_t)(pm->type == VX_PMT_DEPTH_16 ? v >> 8 : v >> 24);
        rgba[3] = 255;
        return true;
    default: {
        const char *name = PixelTypeName(pm->type);
        *error = std::string("pixels of type ") + (name ? name : std::to_string(pm->type)) + " cannot be shown";
        return false;
    }
    }
}

bool PixelmapToRGBA(const vx_pixelmap *pm, std::vector<uint8_t> *rgba, std::string *error)
{
    rgba->assign((size_t)pm->width * pm->height * 4, 0);
    for (int y = 0; y < pm->height; y++)
        for (int x = 0; x < pm->width; x++)
            if (!PixelToRGBA(pm, x, y, &(*rgba)[((size_t)y * pm->width + x) * 4], error))
                return false;
    return true;
}

static uint32_t pack(int type, const uint8_t *c, const std::map<uint32_t, int> &palette)
{
    uint32_t r = c[0], g = c[1], b = c[2], a = c[3];
    switch (type) {
    case VX_PMT_RGBA_8888: return a << 24 | r << 16 | g << 8 | b;
    case VX_PMT_RGBX_888:
    case VX_PMT_RGB_888: return r << 16 | g << 8 | b;
    case VX_PMT_RGB_565: return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
    case VX_PMT_RGB_555: return (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
    case VX_PMT_ALPHA_8: return a;
    case VX_PMT_INDEX_8: return (uint32_t)palette.at(a << 24 | r << 16 | g << 8 | b);
    case VX_PMT_INDEXA_88: return a << 8 | (uint32_t)palette.at(0xFF000000u | r << 16 | g << 8 | b);
    default: return 0;
    }
}

/* One level of the chain: the 2 x 2 box filter of the level above. */
static std::vector<uint8_t> halve(const std::vector<uint8_t> &in, int side)
{
    int half = side / 2;
    std::vector<uint8_t> out((size_t)half * half * 4);
    for (int y = 0; y < half; y++)
        for (int x = 0; x < half; x++)
            for (int k = 0; k < 4; k++) {
                int sum = in[((size_t)(2 * y) * side + 2 * x) * 4 + k] + in[((size_t)(2 * y) * side + 2 * x + 1) * 4 + k] +
                          in[((size_t)(2 * y + 1) * side + 2 * x) * 4 + k] +
                          in[((size_t)(2 * y + 1) * side + 2 * x + 1) * 4 + k];
                out[((size_t)y * half + x) * 4 + k] = (uint8_t)((sum + 2) / 4);
            }
    return out;
}

vx_pixelmap *PixelmapFromRGBA(const uint8_t *rgba, int width, int height, int type, bool mips, std::string *error)
{
    static const int makeable[] = {VX_PMT_RGBA_8888, VX_PMT_RGBX_888, VX_PMT_RGB_888, VX_PMT_RGB_565,
                                   VX_PMT_RGB_555,   VX_PMT_ALPHA_8,  VX_PMT_INDEX_8, VX_PMT_INDEXA_88};
    bool ok = false;
    for (int t : makeable)
        ok = ok || t == type;
    if (!ok) {
        const char *name = PixelTypeName(type);
        *error = std::string("cannot make pixels of type ") + (name ? name : std::to_string(type));
        return nullptr;
    }
    if (width < 1 || height < 1 || width > 0xFFFF || height > 0xFFFF) {
        *error = "image size " + std::to_string(width) + " x " + std::to_string(height) + " is out of range";
        return nullptr;
    }
    int b = _VxPmTypeInfo[type].bits / 8;
    if ((int64_t)VxPixelmapRowBytes((vx_uint8)type, (vx_uint32)width) > INT16_MAX) {
        *error = "image is too wide for a pixelmap row";
        return nullptr;
    }
    if (mips && (width != height || (width & (width - 1)) != 0)) {
        *error = "a mip chain needs a square image with power-of-two sides, not " + std::to_string(width) + " x " +
                 std::to_string(height);
        return nullptr;
    }

    /* The colours of an indexed image, in order of first use. */
    std::map<uint32_t, int> palette;
    std::vector<uint32_t> colours;
    bool opaque = true;
    if (type == VX_PMT_INDEX_8 || type == VX_PMT_INDEXA_88) {
        for (size_t i = 0; i < (size_t)width * height; i++) {
            const uint8_t *c = rgba + i * 4;
            uint32_t a = type == VX_PMT_INDEX_8 ? c[3] : 255;
            uint32_t key = a << 24 | (uint32_t)c[0] << 16 | (uint32_t)c[1] << 8 | c[2];
            opaque = opaque && a == 255;
            if (palette.emplace(key, (int)colours.size()).second)
                colours.push_back(key);
        }
        if (colours.size() > 256) {
            *error = "the image has " + std::to_string(colours.size()) + " colours; an indexed pixelmap holds 256";
            return nullptr;
        }
        if (mips) {
            *error = "indexed pixelmaps are made without mips";
            return nullptr;
        }
    }

    vx_pixelmap *pm;
    if (mips) {
        pm = VxMemPixelmapAllocate((vx_uint8)type, (vx_uint16)width, (vx_uint16)height, nullptr, VX_PMAF_NO_PIXELS);
        pm->pixels = VxResAllocate(pm, (size_t)VxPixelmapFileDataSize((vx_uint8)type, width, height, 1), VX_MEMORY_PIXELS);
        pm->row_bytes = (vx_int16)(width * b); /* the chain is packed */
        pm->mip_offset = 0;
        for (int side = width; side > 1; side /= 2)
            pm->mip_offset++;
    } else {
        pm = VxMemPixelmapAllocate((vx_uint8)type, (vx_uint16)width, (vx_uint16)height, nullptr, 0);
    }
    if (!pm || !pm->pixels) {
        *error = "out of memory";
        return nullptr;
    }

    uint8_t *out = (uint8_t *)pm->pixels;
    std::vector<uint8_t> level(rgba, rgba + (size_t)width * height * 4);
    for (int side_w = width, side_h = height;;) {
        for (int y = 0; y < side_h; y++) {
            uint8_t *row = mips ? out + (size_t)y * side_w * b : out + (size_t)y * pm->row_bytes;
            for (int x = 0; x < side_w; x++) {
                uint32_t v = pack(type, &level[((size_t)y * side_w + x) * 4], palette);
                for (int k = 0; k < b; k++)
                    row[x * b + k] = (uint8_t)(v >> (8 * k));
            }
        }
        if (!mips || side_w == 1)
            break;
        out += (size_t)side_w * side_h * b;
        level = halve(level, side_w);
        side_w /= 2;
        side_h /= 2;
    }

    if (!colours.empty()) {
        vx_pixelmap *pal = VxMemPixelmapAllocate(opaque ? VX_PMT_RGBX_888 : VX_PMT_RGBA_8888, 1, 256, nullptr, 0);
        for (size_t i = 0; i < colours.size(); i++)
            VxPixelmapPixelSet(pal, 0, (vx_int32)i, opaque ? colours[i] & 0xFFFFFF : colours[i]);
        pm->map = pal;
        VxResAdd(pm, pal);
    }
    return pm;
}
