/*
 * CoreState.h -- the library's process-wide state, kept together: installed and default
 * interfaces, contexts, the texture store, compiled geometry, instancers, event names.
 * Shutdown resets all of it.
 */
#pragma once

#include <RmlUi/Core.h>

namespace Rml {

class TextureResource {
public:
    /* A file texture (source already joined) or a callback texture. */
    explicit TextureResource(const String &source);
    TextureResource(const String &name, const TextureCallback &callback);
    ~TextureResource();

    const String &GetSource() const { return source; }
    /* Loads on first use; (0, (0,0)) when it fails (a failure is not retried until
     * Release). */
    TextureHandle GetHandle(RenderInterface *render_interface);
    Vector2i GetDimensions(RenderInterface *render_interface);
    /* Gives the render handle back; the next GetHandle loads again. */
    void Release();

private:
    void Load(RenderInterface *render_interface);
    String source;
    TextureCallback callback;
    TextureHandle handle = 0;
    Vector2i dimensions;
    RenderInterface *loaded_with = nullptr;
    bool attempted = false;
};

struct CoreState {
    bool initialised = false;
    SystemInterface *system_interface = nullptr;
    FileInterface *file_interface = nullptr;
    RenderInterface *render_interface = nullptr;
    FontEngineInterface *font_interface = nullptr;
    UniquePtr<SystemInterface> default_system_interface;
    UniquePtr<FileInterface> default_file_interface;
    UniquePtr<FontEngineInterface> default_font_interface;

    Vector<UniquePtr<Context>> contexts;

    /* Texture store: source -> resource, shared by every Texture of that source. */
    UnorderedMap<String, SharedPtr<TextureResource>> textures;
    /* Every callback texture alive, so Shutdown can release them. */
    Vector<WeakPtr<TextureResource>> callback_textures;

    /* Geometry with a compiled handle (index = Geometry::database_index). */
    Vector<Geometry *> compiled_geometry;

    /* Tags of form controls already reported as unsupported: each is reported once. */
    UnorderedSet<String> unsupported_tags_reported;

    /* Moves on whenever an element is attached, detached or freed, or its stacking
     * changes: lists of elements kept between frames are made again. */
    uint64_t tree_generation = 1;
};

CoreState &GetCoreState();

/* The render interface in force (null before one is installed or after Shutdown). */
RenderInterface *ActiveRenderInterface();

/* Logs a parse or load problem of a file. */
void LogFileError(const String &file, int line, const char *message);

} // namespace Rml
