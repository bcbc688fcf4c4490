/*
 * Geometry.h -- a batch of triangles with one texture, compiled through the render
 * interface at its first Render and drawn with a translation afterwards. Changing the
 * vertices after that needs Release() to compile again. Copies share nothing compiled.
 */
#pragma once

#include "Types.h"
#include "Vector2.h"
#include "Vertex.h"

namespace Rml {

class Geometry {
public:
    Geometry();
    Geometry(const Geometry &other);
    Geometry(Geometry &&other) noexcept;
    Geometry &operator=(const Geometry &other);
    Geometry &operator=(Geometry &&other) noexcept;
    ~Geometry();

    /* Draws at translation: compiled once (immediate drawing when the render interface
     * does not compile). */
    void Render(Vector2f translation);

    Vector<Vertex> &GetVertices() { return vertices; }
    Vector<int> &GetIndices() { return indices; }
    const Vector<Vertex> &GetVertices() const { return vertices; }
    const Vector<int> &GetIndices() const { return indices; }

    /* The texture is held by pointer: its owner must outlive this geometry's use. */
    const Texture *GetTexture() const { return texture; }
    void SetTexture(const Texture *texture);

    /* Releases the compiled form; with clear_buffers the vertices and indices too. */
    void Release(bool clear_buffers = false);

    explicit operator bool() const { return !indices.empty(); }

private:
    friend class GeometryDatabase;
    Vector<Vertex> vertices;
    Vector<int> indices;
    const Texture *texture = nullptr;
    CompiledGeometryHandle compiled_geometry = 0;
    TextureHandle compiled_texture = 0; /* the texture handle compiled_geometry was made with */
    bool compile_attempted = false;
    int database_index = -1;
};

using GeometryList = Vector<Geometry>;

namespace GeometryUtilities {

/* One quad: vertices top-left, top-right, bottom-right, bottom-left; indices (0, 3, 1)
 * and (1, 3, 2) plus index_offset. Writes 4 vertices and 6 indices. */
void GenerateQuad(Vertex *vertices, int *indices, Vector2f origin, Vector2f dimensions, Colourb colour,
                  Vector2f top_left_texcoord, Vector2f bottom_right_texcoord, int index_offset = 0);
/* The same with texture coordinates (0, 0) and (1, 1). */
void GenerateQuad(Vertex *vertices, int *indices, Vector2f origin, Vector2f dimensions, Colourb colour,
                  int index_offset = 0);

} // namespace GeometryUtilities

} // namespace Rml
