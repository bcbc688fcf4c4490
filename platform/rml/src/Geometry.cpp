/*
 * Geometry.cpp -- compile-once geometry and quad generation.
 */
#include "CoreState.h"

namespace Rml {

/* Keeps every geometry that holds a compiled handle, so that Shutdown and
 * ReleaseCompiledGeometry can give the handles back. */
class GeometryDatabase {
public:
    static void Add(Geometry *g)
    {
        auto &list = GetCoreState().compiled_geometry;
        g->database_index = int(list.size());
        list.push_back(g);
    }
    static void Remove(Geometry *g)
    {
        auto &list = GetCoreState().compiled_geometry;
        if (g->database_index < 0)
            return;
        size_t i = size_t(g->database_index);
        list[i] = list.back();
        list[i]->database_index = int(i);
        list.pop_back();
        g->database_index = -1;
    }
    static void Replace(Geometry *from, Geometry *to)
    {
        auto &list = GetCoreState().compiled_geometry;
        to->database_index = from->database_index;
        from->database_index = -1;
        if (to->database_index >= 0)
            list[size_t(to->database_index)] = to;
    }
};

Geometry::Geometry() = default;

Geometry::Geometry(const Geometry &other) : vertices(other.vertices), indices(other.indices), texture(other.texture) {}

Geometry::Geometry(Geometry &&other) noexcept
    : vertices(std::move(other.vertices)), indices(std::move(other.indices)), texture(other.texture),
      compiled_geometry(other.compiled_geometry), compiled_texture(other.compiled_texture),
      compile_attempted(other.compile_attempted)
{
    GeometryDatabase::Replace(&other, this);
    other.compiled_geometry = 0;
    other.compile_attempted = false;
    other.texture = nullptr;
}

Geometry &Geometry::operator=(const Geometry &other)
{
    if (this != &other) {
        Release();
        vertices = other.vertices;
        indices = other.indices;
        texture = other.texture;
    }
    return *this;
}

Geometry &Geometry::operator=(Geometry &&other) noexcept
{
    if (this != &other) {
        Release();
        vertices = std::move(other.vertices);
        indices = std::move(other.indices);
        texture = other.texture;
        compiled_geometry = other.compiled_geometry;
        compiled_texture = other.compiled_texture;
        compile_attempted = other.compile_attempted;
        GeometryDatabase::Replace(&other, this);
        other.compiled_geometry = 0;
        other.compile_attempted = false;
        other.texture = nullptr;
    }
    return *this;
}

Geometry::~Geometry()
{
    Release();
}

void Geometry::SetTexture(const Texture *texture_)
{
    texture = texture_;
    Release();
}

void Geometry::Render(Vector2f translation)
{
    RenderInterface *ri = ActiveRenderInterface();
    if (!ri || indices.empty() || vertices.empty())
        return;
    const TextureHandle texture_handle = texture ? texture->GetHandle(ri) : 0;
    /* Compiled geometry is bound to the texture handle it was compiled with: a texture
     * that loaded again (after ReleaseTexture) has a new one, so compile again. */
    if (compile_attempted && texture_handle != compiled_texture)
        Release();
    if (!compile_attempted) {
        compiled_texture = texture_handle;
        compile_attempted = true;
        compiled_geometry = ri->CompileGeometry(vertices.data(), int(vertices.size()), indices.data(),
                                                int(indices.size()), texture_handle);
        if (compiled_geometry)
            GeometryDatabase::Add(this);
    }
    if (compiled_geometry)
        ri->RenderCompiledGeometry(compiled_geometry, translation);
    else
        ri->RenderGeometry(vertices.data(), int(vertices.size()), indices.data(), int(indices.size()), texture_handle,
                           translation);
}

void Geometry::Release(bool clear_buffers)
{
    if (compiled_geometry) {
        if (RenderInterface *ri = ActiveRenderInterface())
            ri->ReleaseCompiledGeometry(compiled_geometry);
        compiled_geometry = 0;
        GeometryDatabase::Remove(this);
    }
    compile_attempted = false;
    if (clear_buffers) {
        vertices.clear();
        indices.clear();
    }
}

void ReleaseCompiledGeometry()
{
    auto &list = GetCoreState().compiled_geometry;
    while (!list.empty())
        list.back()->Release();
}

namespace GeometryUtilities {

void GenerateQuad(Vertex *vertices, int *indices, Vector2f origin, Vector2f dimensions, Colourb colour,
                  Vector2f top_left_texcoord, Vector2f bottom_right_texcoord, int index_offset)
{
    vertices[0].position = origin;
    vertices[0].tex_coord = top_left_texcoord;
    vertices[1].position = Vector2f(origin.x + dimensions.x, origin.y);
    vertices[1].tex_coord = Vector2f(bottom_right_texcoord.x, top_left_texcoord.y);
    vertices[2].position = origin + dimensions;
    vertices[2].tex_coord = bottom_right_texcoord;
    vertices[3].position = Vector2f(origin.x, origin.y + dimensions.y);
    vertices[3].tex_coord = Vector2f(top_left_texcoord.x, bottom_right_texcoord.y);
    for (int i = 0; i < 4; i++)
        vertices[i].colour = colour;

    indices[0] = index_offset + 0;
    indices[1] = index_offset + 3;
    indices[2] = index_offset + 1;
    indices[3] = index_offset + 1;
    indices[4] = index_offset + 3;
    indices[5] = index_offset + 2;
}

void GenerateQuad(Vertex *vertices, int *indices, Vector2f origin, Vector2f dimensions, Colourb colour,
                  int index_offset)
{
    GenerateQuad(vertices, indices, origin, dimensions, colour, Vector2f(0, 0), Vector2f(1, 1), index_offset);
}

} // namespace GeometryUtilities

} // namespace Rml
