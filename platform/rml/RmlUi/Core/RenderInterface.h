/*
 * RenderInterface.h -- how the library draws: geometry (compiled once and drawn with a
 * translation, or drawn at once when compiling is not supported), a scissor rectangle in
 * context pixels, textures loaded from files or generated from pixels, and a transform.
 * Colours are straight (not premultiplied) alpha. Every handle handed out is released,
 * at the latest by Shutdown.
 */
#pragma once

#include "Matrix4.h"
#include "Types.h"
#include "Vector2.h"
#include "Vertex.h"

namespace Rml {

class RenderInterface {
public:
    RenderInterface();
    virtual ~RenderInterface();

    virtual void RenderGeometry(Vertex *vertices, int num_vertices, int *indices, int num_indices,
                                TextureHandle texture, const Vector2f &translation) = 0;
    /* 0 when compiling is not supported (then RenderGeometry is used). Default 0. */
    virtual CompiledGeometryHandle CompileGeometry(Vertex *vertices, int num_vertices, int *indices,
                                                   int num_indices, TextureHandle texture);
    virtual void RenderCompiledGeometry(CompiledGeometryHandle geometry, const Vector2f &translation);
    virtual void ReleaseCompiledGeometry(CompiledGeometryHandle geometry);

    virtual void EnableScissorRegion(bool enable) = 0;
    virtual void SetScissorRegion(int x, int y, int width, int height) = 0;

    /* source is already joined to the document's path. Default: false. */
    virtual bool LoadTexture(TextureHandle &texture_handle, Vector2i &texture_dimensions, const String &source);
    /* From RGBA bytes, straight alpha, rows top first. Default: false. */
    virtual bool GenerateTexture(TextureHandle &texture_handle, const byte *source, const Vector2i &source_dimensions);
    virtual void ReleaseTexture(TextureHandle texture);

    /* The transform of what follows; nullptr when leaving transformed content. */
    virtual void SetTransform(const Matrix4f *transform);
};

} // namespace Rml
