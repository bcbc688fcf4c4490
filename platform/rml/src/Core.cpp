/*
 * Core.cpp -- start-up, shutdown, the installed interfaces and contexts.
 */
#include "CoreState.h"
#include "ElementInternal.h"

#include "ContextInternal.h"
#include "PropertySpecification.h"

namespace Rml {

namespace {

/* The default file interface: stdio over the working folder. */
class FileInterfaceDefault final : public FileInterface {
public:
    FileHandle Open(const String &path) override { return FileHandle(fopen(path.c_str(), "rb")); }
    void Close(FileHandle file) override { fclose(reinterpret_cast<FILE *>(file)); }
    size_t Read(void *buffer, size_t size, FileHandle file) override
    {
        return fread(buffer, 1, size, reinterpret_cast<FILE *>(file));
    }
    bool Seek(FileHandle file, long offset, int origin) override
    {
        return fseek(reinterpret_cast<FILE *>(file), offset, origin) == 0;
    }
    size_t Tell(FileHandle file) override
    {
        long p = ftell(reinterpret_cast<FILE *>(file));
        return p < 0 ? 0 : size_t(p);
    }
};

} // namespace

CoreState &GetCoreState()
{
    static CoreState state;
    return state;
}

RenderInterface *ActiveRenderInterface()
{
    return GetCoreState().render_interface;
}

void SetSystemInterface(SystemInterface *system_interface)
{
    GetCoreState().system_interface = system_interface;
}

SystemInterface *GetSystemInterface()
{
    CoreState &s = GetCoreState();
    if (!s.system_interface) {
        if (!s.default_system_interface)
            s.default_system_interface = MakeUnique<SystemInterface>();
        return s.default_system_interface.get();
    }
    return s.system_interface;
}

void SetRenderInterface(RenderInterface *render_interface)
{
    GetCoreState().render_interface = render_interface;
}

RenderInterface *GetRenderInterface()
{
    return GetCoreState().render_interface;
}

void SetFileInterface(FileInterface *file_interface)
{
    GetCoreState().file_interface = file_interface;
}

FileInterface *GetFileInterface()
{
    CoreState &s = GetCoreState();
    if (!s.file_interface) {
        if (!s.default_file_interface)
            s.default_file_interface = MakeUnique<FileInterfaceDefault>();
        return s.default_file_interface.get();
    }
    return s.file_interface;
}

void SetFontEngineInterface(FontEngineInterface *font_interface)
{
    GetCoreState().font_interface = font_interface;
}

FontEngineInterface *GetFontEngineInterface()
{
    CoreState &s = GetCoreState();
    if (!s.font_interface) {
        if (!s.default_font_interface)
            s.default_font_interface = MakeUnique<FontEngineInterface>();
        return s.default_font_interface.get();
    }
    return s.font_interface;
}

bool Initialise()
{
    CoreState &s = GetCoreState();
    if (s.initialised)
        return true;
    PropertySpecification::Get().RegisterDefaults();
    s.initialised = true;
    return true;
}

void Shutdown()
{
    CoreState &s = GetCoreState();
    if (!s.initialised)
        return;
    /* Contexts first (their documents and elements go with them), then what is left in
     * the geometry and texture stores, through the still-installed render interface. */
    s.contexts.clear();
    ReleaseCompiledGeometry();
    ReleaseTextures();
    s.callback_textures.clear();
    ClearElementInstancers();
    ClearStyleSheetCacheInternal();
    PropertySpecification::Get().Reset();
    ResetEventIds();
    s.initialised = false;
    s.unsupported_tags_reported.clear();
    s.system_interface = nullptr;
    s.file_interface = nullptr;
    s.render_interface = nullptr;
    s.font_interface = nullptr;
    s.default_font_interface.reset();
    s.default_file_interface.reset();
    s.default_system_interface.reset();
}

String GetVersion()
{
    return "tarq-rml 1";
}

Context *CreateContext(const String &name, Vector2i dimensions, RenderInterface * /*render_interface*/)
{
    CoreState &s = GetCoreState();
    if (!s.initialised) {
        Log::Message(Log::LT_ERROR, "Cannot create context '%s': the library is not initialised.", name.c_str());
        return nullptr;
    }
    if (GetContext(name)) {
        Log::Message(Log::LT_ERROR, "Cannot create context '%s': the name is already taken.", name.c_str());
        return nullptr;
    }
    auto context = MakeUnique<Context>(name);
    context->SetDimensions(dimensions);
    s.contexts.push_back(std::move(context));
    return s.contexts.back().get();
}

bool RemoveContext(const String &name)
{
    CoreState &s = GetCoreState();
    for (auto it = s.contexts.begin(); it != s.contexts.end(); ++it) {
        if ((*it)->GetName() == name) {
            s.contexts.erase(it);
            return true;
        }
    }
    return false;
}

Context *GetContext(const String &name)
{
    for (auto &c : GetCoreState().contexts)
        if (c->GetName() == name)
            return c.get();
    return nullptr;
}

Context *GetContext(int index)
{
    CoreState &s = GetCoreState();
    if (index < 0 || index >= int(s.contexts.size()))
        return nullptr;
    return s.contexts[size_t(index)].get();
}

int GetNumContexts()
{
    return int(GetCoreState().contexts.size());
}

bool LoadFontFace(const String &file_path, bool fallback_face, Style::FontWeight weight)
{
    return GetFontEngineInterface()->LoadFontFace(file_path, fallback_face, weight);
}

bool LoadFontFace(const byte *data, int data_size, const String &font_family, Style::FontStyle style,
                  Style::FontWeight weight, bool fallback_face)
{
    return GetFontEngineInterface()->LoadFontFace(data, data_size, font_family, style, weight, fallback_face);
}

void ReleaseFontResources()
{
    GetFontEngineInterface()->ReleaseFontResources();
    /* Faces asked for while styling are gone: every element asks again. */
    for (auto &context : GetCoreState().contexts)
        ElementInternal::ForgetFontFaces(context->GetRootElement());
}

void LogFileError(const String &file, int line, const char *message)
{
    Log::Message(Log::LT_ERROR, "%s:%d: %s", file.c_str(), line, message);
}

} // namespace Rml
