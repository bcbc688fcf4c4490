/*
 * software_render_interface.h -- a render interface that draws into memory, so that tests
 * can look at the pixels the library's calls make:
 *  - triangles filled at pixel centres with a top-left rule (two triangles sharing an
 *    edge cover each pixel on it once, so translucent quads blend once);
 *  - vertex colours interpolated and multiplied by the texture's sample, nearest or
 *    bilinear, clamped at the edges;
 *  - straight-alpha "over" blending into a straight-alpha RGBA target;
 *  - the scissor rectangle in target pixels, and the transform applied to the translated
 *    vertices (divided by w);
 *  - textures loaded through the installed file interface (TGA, PNG: whatever stb_image
 *    reads) or generated from RGBA bytes;
 *  - the target written as a PNG by stb_image_write.
 * Every handle it hands out is counted, so tests can check that all come back.
 */
#pragma once

#include <RmlUi/Core.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace RmlTest {

class SoftwareRenderInterface : public Rml::RenderInterface {
public:
    enum class Filter { Nearest, Bilinear };

    SoftwareRenderInterface(int width, int height);

    void RenderGeometry(Rml::Vertex *vertices, int num_vertices, int *indices, int num_indices,
                        Rml::TextureHandle texture, const Rml::Vector2f &translation) override;
    Rml::CompiledGeometryHandle CompileGeometry(Rml::Vertex *vertices, int num_vertices, int *indices,
                                                int num_indices, Rml::TextureHandle texture) override;
    void RenderCompiledGeometry(Rml::CompiledGeometryHandle geometry, const Rml::Vector2f &translation) override;
    void ReleaseCompiledGeometry(Rml::CompiledGeometryHandle geometry) override;
    void EnableScissorRegion(bool enable) override;
    void SetScissorRegion(int x, int y, int width, int height) override;
    bool LoadTexture(Rml::TextureHandle &handle, Rml::Vector2i &dimensions, const Rml::String &source) override;
    bool GenerateTexture(Rml::TextureHandle &handle, const Rml::byte *source, const Rml::Vector2i &dimensions) override;
    void ReleaseTexture(Rml::TextureHandle texture) override;
    void SetTransform(const Rml::Matrix4f *transform) override;

    /* Fills the whole target (scissor and transform do not apply). */
    void Clear(Rml::Colourb colour = Rml::Colourb(0, 0, 0, 0));
    /* The pixel at (x, y); transparent black outside the target. */
    Rml::Colourb Pixel(int x, int y) const;
    /* Pixels of exactly this colour inside [x, x + w) x [y, y + h), clipped to the target. */
    int CountColour(int x, int y, int w, int h, Rml::Colourb colour) const;
    /* Pixels inside the rectangle whose alpha is not zero. */
    int CountCovered(int x, int y, int w, int h) const;
    /* Writes the target as an RGBA PNG; false (and a message on stderr) on failure. */
    bool WritePng(const std::string &path) const;

    int Width() const { return width; }
    int Height() const { return height; }
    const std::vector<uint8_t> &Pixels() const { return pixels; }

    Filter filter = Filter::Nearest;

    /* Counters for balance checks. */
    int compiled = 0, released_geometry = 0;
    int textures_made = 0, textures_released = 0;
    int triangles = 0;     /* triangles rasterised (after the scissor test of their bounds) */
    int bad_triangles = 0; /* triangles refused for an index outside their vertices */
    int unknown_handles = 0; /* draws or releases of handles never handed out (or gone) */
    std::vector<std::string> loads; /* every LoadTexture source, in order */

    size_t LiveGeometry() const { return geometry.size(); }
    size_t LiveTextures() const { return textures.size(); }

private:
    struct Image {
        int width = 0, height = 0;
        std::vector<uint8_t> rgba; /* straight alpha, rows top first */
    };
    struct Mesh {
        std::vector<Rml::Vertex> vertices;
        std::vector<int> indices;
        Rml::TextureHandle texture = 0;
    };

    void Draw(const Rml::Vertex *vertices, int num_vertices, const int *indices, int num_indices,
              Rml::TextureHandle texture, const Rml::Vector2f &translation);
    void Triangle(const Rml::Vertex *v[3], const Rml::Vector2f p[3], const Image *image);
    void Sample(const Image &image, float u, float v, float out[4]) const;
    void Blend(int x, int y, const float src[4]);

    int width, height;
    std::vector<uint8_t> pixels; /* straight alpha, rows top first */

    bool scissor_enabled = false;
    int scissor[4] = {0, 0, 0, 0};
    bool transformed = false;
    Rml::Matrix4f transform;

    std::map<Rml::CompiledGeometryHandle, Mesh> geometry;
    std::map<Rml::TextureHandle, Image> textures;
    uintptr_t next_handle = 1;
};

} // namespace RmlTest

namespace Rml {
/* Colours in test messages as "rrggbb/alpha". */
void PrintTo(const Colourb &colour, std::ostream *out);
} // namespace Rml
