/*
 * Texture.cpp -- the texture store: file textures shared by source, callback textures,
 * and their release.
 */
#include "CoreState.h"

namespace Rml {

TextureResource::TextureResource(const String &source_) : source(source_) {}

TextureResource::TextureResource(const String &name, const TextureCallback &callback_)
    : source(name), callback(callback_)
{
}

TextureResource::~TextureResource()
{
    Release();
}

void TextureResource::Load(RenderInterface *render_interface)
{
    attempted = true;
    handle = 0;
    dimensions = Vector2i(0, 0);
    if (!render_interface)
        return;
    if (callback) {
        TextureHandle h = 0;
        Vector2i d;
        if (!callback(render_interface, source, h, d)) {
            Log::Message(Log::LT_WARNING, "Failed to generate texture from callback function %s.", source.c_str());
            return;
        }
        handle = h;
        dimensions = d;
    } else {
        TextureHandle h = 0;
        Vector2i d;
        if (!render_interface->LoadTexture(h, d, source)) {
            Log::Message(Log::LT_WARNING, "Failed to load texture from %s.", source.c_str());
            return;
        }
        handle = h;
        dimensions = d;
    }
    loaded_with = render_interface;
}

TextureHandle TextureResource::GetHandle(RenderInterface *render_interface)
{
    if (!attempted)
        Load(render_interface);
    return handle;
}

Vector2i TextureResource::GetDimensions(RenderInterface *render_interface)
{
    if (!attempted)
        Load(render_interface);
    return dimensions;
}

void TextureResource::Release()
{
    /* Only handles made by the render interface still in force go back to it; after
     * Shutdown nothing is called. */
    if (handle && loaded_with && loaded_with == ActiveRenderInterface())
        loaded_with->ReleaseTexture(handle);
    handle = 0;
    dimensions = Vector2i(0, 0);
    loaded_with = nullptr;
    attempted = false;
}

void Texture::Set(const String &source, const String &source_path)
{
    String joined = source;
    if (!source_path.empty())
        GetSystemInterface()->JoinPath(joined, source_path, source);
    CoreState &s = GetCoreState();
    auto it = s.textures.find(joined);
    if (it != s.textures.end()) {
        resource = it->second;
        return;
    }
    resource = MakeShared<TextureResource>(joined);
    s.textures[joined] = resource;
}

void Texture::Set(const String &name, const TextureCallback &callback)
{
    resource = MakeShared<TextureResource>(name, callback);
    auto &list = GetCoreState().callback_textures;
    if (list.size() >= 64 && (list.size() & (list.size() - 1)) == 0) {
        Vector<WeakPtr<TextureResource>> alive;
        for (auto &w : list)
            if (!w.expired())
                alive.push_back(w);
        list.swap(alive);
    }
    list.push_back(resource);
}

const String &Texture::GetSource() const
{
    static const String empty;
    return resource ? resource->GetSource() : empty;
}

TextureHandle Texture::GetHandle(RenderInterface *render_interface) const
{
    if (!resource)
        return 0;
    return resource->GetHandle(render_interface ? render_interface : ActiveRenderInterface());
}

Vector2i Texture::GetDimensions(RenderInterface *render_interface) const
{
    if (!resource)
        return Vector2i(0, 0);
    return resource->GetDimensions(render_interface ? render_interface : ActiveRenderInterface());
}

void ReleaseTexture(const String &source)
{
    CoreState &s = GetCoreState();
    auto it = s.textures.find(source);
    if (it == s.textures.end())
        return;
    /* Every texture of that source loads again at its next use. */
    it->second->Release();
}

void ReleaseTextures()
{
    CoreState &s = GetCoreState();
    for (auto &entry : s.textures)
        entry.second->Release();
    s.textures.clear();
    for (auto &weak : s.callback_textures)
        if (auto r = weak.lock())
            r->Release();
    s.callback_textures.clear();
}

} // namespace Rml
