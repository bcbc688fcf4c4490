/*
 * Texture.h -- a texture as elements and font layers hold it: loaded from a file through
 * the render interface, or made by a callback, at the first GetHandle. Textures of the
 * same source share one entry of the library's texture store; ReleaseTexture(source)
 * drops it, and every Texture of that source loads again at its next GetHandle.
 */
#pragma once

#include "Types.h"
#include "Vector2.h"

namespace Rml {

class TextureResource;

/* Makes a texture's pixels through the render interface (usually GenerateTexture). */
using TextureCallback =
    Function<bool(RenderInterface *render_interface, const String &name, TextureHandle &handle, Vector2i &dimensions)>;

class Texture {
public:
    Texture() = default;

    /* A file texture: source joined to the folder of source_path through the system
     * interface's JoinPath (source_path is usually the document's URL). */
    void Set(const String &source, const String &source_path = "");
    /* A callback texture: the callback runs once, at the first GetHandle. On failure the
     * warning "Failed to generate texture from callback function <name>." is logged and
     * the texture stays empty (handle 0). */
    void Set(const String &name, const TextureCallback &callback);

    /* The joined source (or the callback's name). */
    const String &GetSource() const;
    /* The render interface's handle, loading on first use; 0 when empty or failed. */
    TextureHandle GetHandle(RenderInterface *render_interface = nullptr) const;
    /* The size, loading on first use; (0, 0) when empty or failed. */
    Vector2i GetDimensions(RenderInterface *render_interface = nullptr) const;

    explicit operator bool() const { return resource != nullptr; }
    bool operator==(const Texture &o) const { return resource == o.resource; }
    bool operator!=(const Texture &o) const { return resource != o.resource; }

private:
    SharedPtr<TextureResource> resource;
};

} // namespace Rml
