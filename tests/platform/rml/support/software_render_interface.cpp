#include "tests/platform/rml/support/software_render_interface.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace RmlTest {

namespace {

constexpr int kSubpixelBits = 8; /* vertex positions snap to 1/256 pixel */
constexpr int64_t kSubpixel = int64_t(1) << kSubpixelBits;
/* Positions beyond this many pixels are clamped, so that edge products stay in 64 bits. */
constexpr float kMaxCoordinate = 4.0e6f;

struct Fixed {
    int64_t x, y;
};

Fixed Snap(Rml::Vector2f p)
{
    const float x = std::clamp(p.x, -kMaxCoordinate, kMaxCoordinate);
    const float y = std::clamp(p.y, -kMaxCoordinate, kMaxCoordinate);
    return {int64_t(std::llround(double(x) * double(kSubpixel))), int64_t(std::llround(double(y) * double(kSubpixel)))};
}

/* Twice the signed area of (a, b, p): positive when p lies right of a->b on a y-down target. */
int64_t Edge(const Fixed &a, const Fixed &b, const Fixed &p)
{
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

/* Pixels exactly on an edge belong to the triangle only for top and left edges. */
bool TopLeft(const Fixed &a, const Fixed &b)
{
    const int64_t dx = b.x - a.x, dy = b.y - a.y;
    return dy < 0 || (dy == 0 && dx > 0);
}

/* Ceiling and floor of a / b for b > 0. */
int64_t CeilDiv(int64_t a, int64_t b)
{
    return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}
int64_t FloorDiv(int64_t a, int64_t b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

uint8_t ToByte(float v)
{
    return uint8_t(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
}

} // namespace

SoftwareRenderInterface::SoftwareRenderInterface(int width_, int height_)
    : width(std::max(1, width_)), height(std::max(1, height_)), pixels(size_t(width) * size_t(height) * 4, 0)
{
}

void SoftwareRenderInterface::Clear(Rml::Colourb colour)
{
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = colour.red;
        pixels[i + 1] = colour.green;
        pixels[i + 2] = colour.blue;
        pixels[i + 3] = colour.alpha;
    }
}

Rml::Colourb SoftwareRenderInterface::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return Rml::Colourb(0, 0, 0, 0);
    const uint8_t *p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
    return Rml::Colourb(p[0], p[1], p[2], p[3]);
}

int SoftwareRenderInterface::CountColour(int x, int y, int w, int h, Rml::Colourb colour) const
{
    int n = 0;
    for (int py = std::max(0, y); py < std::min(height, y + h); py++)
        for (int px = std::max(0, x); px < std::min(width, x + w); px++)
            n += Pixel(px, py) == colour;
    return n;
}

int SoftwareRenderInterface::CountCovered(int x, int y, int w, int h) const
{
    int n = 0;
    for (int py = std::max(0, y); py < std::min(height, y + h); py++)
        for (int px = std::max(0, x); px < std::min(width, x + w); px++)
            n += Pixel(px, py).alpha != 0;
    return n;
}

bool SoftwareRenderInterface::WritePng(const std::string &path) const
{
    if (!stbi_write_png(path.c_str(), width, height, 4, pixels.data(), width * 4)) {
        fprintf(stderr, "software render interface: cannot write \"%s\"\n", path.c_str());
        return false;
    }
    return true;
}

/* ---- geometry ---- */

void SoftwareRenderInterface::RenderGeometry(Rml::Vertex *vertices, int num_vertices, int *indices, int num_indices,
                                             Rml::TextureHandle texture, const Rml::Vector2f &translation)
{
    Draw(vertices, num_vertices, indices, num_indices, texture, translation);
}

Rml::CompiledGeometryHandle SoftwareRenderInterface::CompileGeometry(Rml::Vertex *vertices, int num_vertices,
                                                                     int *indices, int num_indices,
                                                                     Rml::TextureHandle texture)
{
    Mesh mesh;
    if (vertices && num_vertices > 0)
        mesh.vertices.assign(vertices, vertices + num_vertices);
    if (indices && num_indices > 0)
        mesh.indices.assign(indices, indices + num_indices);
    mesh.texture = texture;
    const Rml::CompiledGeometryHandle handle = next_handle++;
    geometry.emplace(handle, std::move(mesh));
    compiled++;
    return handle;
}

void SoftwareRenderInterface::RenderCompiledGeometry(Rml::CompiledGeometryHandle handle,
                                                     const Rml::Vector2f &translation)
{
    auto it = geometry.find(handle);
    if (it == geometry.end()) {
        unknown_handles++;
        return;
    }
    const Mesh &m = it->second;
    Draw(m.vertices.data(), int(m.vertices.size()), m.indices.data(), int(m.indices.size()), m.texture, translation);
}

void SoftwareRenderInterface::ReleaseCompiledGeometry(Rml::CompiledGeometryHandle handle)
{
    if (!geometry.erase(handle)) {
        unknown_handles++;
        return;
    }
    released_geometry++;
}

void SoftwareRenderInterface::EnableScissorRegion(bool enable)
{
    scissor_enabled = enable;
}

void SoftwareRenderInterface::SetScissorRegion(int x, int y, int w, int h)
{
    scissor[0] = x;
    scissor[1] = y;
    scissor[2] = std::max(0, w);
    scissor[3] = std::max(0, h);
}

void SoftwareRenderInterface::SetTransform(const Rml::Matrix4f *t)
{
    transformed = t != nullptr;
    transform = t ? *t : Rml::Matrix4f();
}

/* ---- textures ---- */

bool SoftwareRenderInterface::LoadTexture(Rml::TextureHandle &handle, Rml::Vector2i &dimensions,
                                          const Rml::String &source)
{
    loads.push_back(source);
    Rml::String bytes;
    Rml::FileInterface *files = Rml::GetFileInterface();
    if (!files || !files->LoadFile(source, bytes) || bytes.empty() || bytes.size() > size_t(INT32_MAX))
        return false;
    int w = 0, h = 0, channels = 0;
    stbi_uc *data = stbi_load_from_memory(reinterpret_cast<const stbi_uc *>(bytes.data()), int(bytes.size()), &w, &h,
                                          &channels, 4);
    if (!data)
        return false;
    Image image;
    image.width = w;
    image.height = h;
    image.rgba.assign(data, data + size_t(w) * size_t(h) * 4);
    stbi_image_free(data);
    handle = next_handle++;
    dimensions = Rml::Vector2i(w, h);
    textures.emplace(handle, std::move(image));
    textures_made++;
    return true;
}

bool SoftwareRenderInterface::GenerateTexture(Rml::TextureHandle &handle, const Rml::byte *source,
                                              const Rml::Vector2i &dimensions)
{
    if (!source || dimensions.x <= 0 || dimensions.y <= 0)
        return false;
    Image image;
    image.width = dimensions.x;
    image.height = dimensions.y;
    image.rgba.assign(source, source + size_t(dimensions.x) * size_t(dimensions.y) * 4);
    handle = next_handle++;
    textures.emplace(handle, std::move(image));
    textures_made++;
    return true;
}

void SoftwareRenderInterface::ReleaseTexture(Rml::TextureHandle texture)
{
    if (!textures.erase(texture)) {
        unknown_handles++;
        return;
    }
    textures_released++;
}

/* ---- rasterising ---- */

void SoftwareRenderInterface::Draw(const Rml::Vertex *vertices, int num_vertices, const int *indices, int num_indices,
                                   Rml::TextureHandle texture, const Rml::Vector2f &translation)
{
    const Image *image = nullptr;
    if (texture) {
        auto it = textures.find(texture);
        if (it == textures.end())
            unknown_handles++; /* drawn untextured, and counted so that tests see it */
        else
            image = &it->second;
    }
    if (!vertices || !indices)
        return;
    for (int t = 0; t + 2 < num_indices; t += 3) {
        const Rml::Vertex *v[3];
        Rml::Vector2f p[3];
        bool ok = true;
        for (int k = 0; k < 3 && ok; k++) {
            const int i = indices[t + k];
            if (i < 0 || i >= num_vertices) {
                ok = false;
                break;
            }
            v[k] = &vertices[i];
            p[k] = v[k]->position + translation;
            if (transformed) {
                /* The full 4x4 product with the divide by w (z = 0, w = 1 in). */
                const float x = p[k].x, y = p[k].y;
                const float tx = transform(0, 0) * x + transform(0, 1) * y + transform(0, 3);
                const float ty = transform(1, 0) * x + transform(1, 1) * y + transform(1, 3);
                const float tw = transform(3, 0) * x + transform(3, 1) * y + transform(3, 3);
                if (!(tw > 0.f)) {
                    ok = false; /* behind the viewer or degenerate: nothing to draw */
                    break;
                }
                p[k] = Rml::Vector2f(tx / tw, ty / tw);
            }
            if (!std::isfinite(p[k].x) || !std::isfinite(p[k].y))
                ok = false;
        }
        if (!ok) {
            bad_triangles++;
            continue;
        }
        Triangle(v, p, image);
    }
}

void SoftwareRenderInterface::Triangle(const Rml::Vertex *v[3], const Rml::Vector2f p[3], const Image *image)
{
    Fixed f[3] = {Snap(p[0]), Snap(p[1]), Snap(p[2])};
    int64_t area = Edge(f[0], f[1], f[2]);
    if (area == 0)
        return;
    int order[3] = {0, 1, 2};
    if (area < 0) { /* either winding fills: turn it round */
        std::swap(f[1], f[2]);
        std::swap(order[1], order[2]);
        area = -area;
    }

    /* Pixel centres inside the bounds, the target and the scissor. */
    int64_t min_x = std::min({f[0].x, f[1].x, f[2].x}), max_x = std::max({f[0].x, f[1].x, f[2].x});
    int64_t min_y = std::min({f[0].y, f[1].y, f[2].y}), max_y = std::max({f[0].y, f[1].y, f[2].y});
    int64_t x0 = CeilDiv(min_x - kSubpixel / 2, kSubpixel), x1 = FloorDiv(max_x - kSubpixel / 2, kSubpixel);
    int64_t y0 = CeilDiv(min_y - kSubpixel / 2, kSubpixel), y1 = FloorDiv(max_y - kSubpixel / 2, kSubpixel);
    int64_t clip_x0 = 0, clip_y0 = 0, clip_x1 = width - 1, clip_y1 = height - 1;
    if (scissor_enabled) {
        clip_x0 = std::max<int64_t>(clip_x0, scissor[0]);
        clip_y0 = std::max<int64_t>(clip_y0, scissor[1]);
        clip_x1 = std::min<int64_t>(clip_x1, int64_t(scissor[0]) + scissor[2] - 1);
        clip_y1 = std::min<int64_t>(clip_y1, int64_t(scissor[1]) + scissor[3] - 1);
    }
    x0 = std::max(x0, clip_x0), y0 = std::max(y0, clip_y0);
    x1 = std::min(x1, clip_x1), y1 = std::min(y1, clip_y1);
    if (x0 > x1 || y0 > y1)
        return;
    triangles++;

    const bool tl[3] = {TopLeft(f[1], f[2]), TopLeft(f[2], f[0]), TopLeft(f[0], f[1])};
    float colour[3][4], uv[3][2];
    for (int k = 0; k < 3; k++) {
        const Rml::Vertex &vx = *v[order[k]];
        colour[k][0] = vx.colour.red / 255.f;
        colour[k][1] = vx.colour.green / 255.f;
        colour[k][2] = vx.colour.blue / 255.f;
        colour[k][3] = vx.colour.alpha / 255.f;
        uv[k][0] = vx.tex_coord.x;
        uv[k][1] = vx.tex_coord.y;
    }
    const double inv_area = 1.0 / double(area);
    for (int64_t y = y0; y <= y1; y++) {
        for (int64_t x = x0; x <= x1; x++) {
            const Fixed c = {x * kSubpixel + kSubpixel / 2, y * kSubpixel + kSubpixel / 2};
            const int64_t e[3] = {Edge(f[1], f[2], c), Edge(f[2], f[0], c), Edge(f[0], f[1], c)};
            bool inside = true;
            for (int k = 0; k < 3; k++)
                if (e[k] < 0 || (e[k] == 0 && !tl[k]))
                    inside = false;
            if (!inside)
                continue;
            /* Weights in screen space: 2D transforms keep them exact. */
            const float w[3] = {float(double(e[0]) * inv_area), float(double(e[1]) * inv_area),
                                float(double(e[2]) * inv_area)};
            float src[4];
            for (int ch = 0; ch < 4; ch++)
                src[ch] = w[0] * colour[0][ch] + w[1] * colour[1][ch] + w[2] * colour[2][ch];
            if (image) {
                float texel[4];
                Sample(*image, w[0] * uv[0][0] + w[1] * uv[1][0] + w[2] * uv[2][0],
                       w[0] * uv[0][1] + w[1] * uv[1][1] + w[2] * uv[2][1], texel);
                for (int ch = 0; ch < 4; ch++)
                    src[ch] *= texel[ch];
            }
            Blend(int(x), int(y), src);
        }
    }
}

void SoftwareRenderInterface::Sample(const Image &image, float u, float v, float out[4]) const
{
    auto texel = [&image](int x, int y, int ch) {
        x = std::clamp(x, 0, image.width - 1);
        y = std::clamp(y, 0, image.height - 1);
        return image.rgba[(size_t(y) * size_t(image.width) + size_t(x)) * 4 + size_t(ch)] / 255.f;
    };
    if (!std::isfinite(u) || !std::isfinite(v))
        u = v = 0.f;
    const float fx = std::clamp(u, -1.f, 2.f) * float(image.width), fy = std::clamp(v, -1.f, 2.f) * float(image.height);
    if (filter == Filter::Nearest) {
        const int x = int(std::floor(fx)), y = int(std::floor(fy));
        for (int ch = 0; ch < 4; ch++)
            out[ch] = texel(x, y, ch);
        return;
    }
    /* Bilinear between the four nearest texel centres, weighted in premultiplied form so
     * that the colour of a transparent texel does not bleed into its neighbours. */
    const float sx = fx - 0.5f, sy = fy - 0.5f;
    const int x = int(std::floor(sx)), y = int(std::floor(sy));
    const float tx = sx - float(x), ty = sy - float(y);
    const float weight[4] = {(1 - tx) * (1 - ty), tx * (1 - ty), (1 - tx) * ty, tx * ty};
    const int at[4][2] = {{x, y}, {x + 1, y}, {x, y + 1}, {x + 1, y + 1}};
    float sum[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4; k++) {
        const float a = texel(at[k][0], at[k][1], 3);
        for (int ch = 0; ch < 3; ch++)
            sum[ch] += weight[k] * a * texel(at[k][0], at[k][1], ch);
        sum[3] += weight[k] * a;
    }
    for (int ch = 0; ch < 3; ch++)
        out[ch] = sum[3] > 0.f ? sum[ch] / sum[3] : 0.f;
    out[3] = sum[3];
}

void SoftwareRenderInterface::Blend(int x, int y, const float src[4])
{
    uint8_t *d = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
    const float sa = std::clamp(src[3], 0.f, 1.f);
    const float da = d[3] / 255.f;
    const float out_a = sa + da * (1.f - sa);
    if (out_a <= 0.f) {
        d[0] = d[1] = d[2] = d[3] = 0;
        return;
    }
    for (int ch = 0; ch < 3; ch++)
        d[ch] = ToByte((src[ch] * sa + d[ch] / 255.f * da * (1.f - sa)) / out_a);
    d[3] = ToByte(out_a);
}

} // namespace RmlTest

void Rml::PrintTo(const Colourb &colour, std::ostream *out)
{
    char text[16];
    snprintf(text, sizeof(text), "%02x%02x%02x/%d", colour.red, colour.green, colour.blue, colour.alpha);
    *out << text;
}
