/*
 * Interfaces.cpp -- the default behaviour of the four interfaces.
 */
#include <cstdio>

#include "CoreState.h"

namespace Rml {

/* ---- SystemInterface ---- */

SystemInterface::SystemInterface() = default;
SystemInterface::~SystemInterface() = default;

double SystemInterface::GetElapsedTime()
{
    return 0.0;
}

int SystemInterface::TranslateString(String &translated, const String &input)
{
    translated = input;
    return 0;
}

void SystemInterface::JoinPath(String &translated_path, const String &document_path, const String &path)
{
    String joined;
    const bool absolute = !path.empty() && (path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':'));
    if (absolute) {
        translated_path = path;
        return;
    }
    /* The folder of the document: everything up to its last separator. */
    String folder = StringUtilities::Replace(document_path, '\\', '/');
    size_t slash = folder.rfind('/');
    folder = slash == String::npos ? String() : folder.substr(0, slash + 1);
    joined = folder + StringUtilities::Replace(path, '\\', '/');

    /* Resolve "." and ".."; climbing above the root stays at the root. */
    const bool rooted = !joined.empty() && joined[0] == '/';
    StringList parts;
    size_t start = 0;
    while (start <= joined.size()) {
        size_t end = joined.find('/', start);
        if (end == String::npos)
            end = joined.size();
        String part = joined.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    String out = rooted ? "/" : "";
    for (size_t i = 0; i < parts.size(); i++) {
        if (i)
            out += '/';
        out += parts[i];
    }
    translated_path = out;
}

bool SystemInterface::LogMessage(Log::Type type, const String &message)
{
    const char *prefix = "";
    switch (type) {
    case Log::LT_ERROR: prefix = "Error"; break;
    case Log::LT_ASSERT: prefix = "Assert"; break;
    case Log::LT_WARNING: prefix = "Warning"; break;
    case Log::LT_INFO: prefix = "Info"; break;
    case Log::LT_DEBUG: prefix = "Debug"; break;
    default: prefix = "Message"; break;
    }
    fprintf(stderr, "[rml] %s: %s\n", prefix, message.c_str());
    return true;
}

void SystemInterface::SetMouseCursor(const String &) {}
void SystemInterface::SetClipboardText(const String &) {}
void SystemInterface::GetClipboardText(String &) {}
void SystemInterface::ActivateKeyboard(Vector2f, float) {}
void SystemInterface::DeactivateKeyboard() {}

/* ---- FileInterface ---- */

FileInterface::FileInterface() = default;
FileInterface::~FileInterface() = default;

size_t FileInterface::Length(FileHandle file)
{
    size_t current = Tell(file);
    if (!Seek(file, 0, SEEK_END))
        return 0;
    size_t length = Tell(file);
    Seek(file, long(current), SEEK_SET);
    return length;
}

bool FileInterface::LoadFile(const String &path, String &out_data)
{
    FileHandle handle = Open(path);
    if (!handle)
        return false;
    const size_t length = Length(handle);
    out_data.assign(length, '\0');
    size_t total = 0;
    while (total < length) {
        size_t n = Read(out_data.data() + total, length - total, handle);
        if (n == 0)
            break;
        total += n;
    }
    Close(handle);
    if (total != length) {
        out_data.resize(total);
        return false;
    }
    return true;
}

/* ---- RenderInterface ---- */

RenderInterface::RenderInterface() = default;
RenderInterface::~RenderInterface() = default;

CompiledGeometryHandle RenderInterface::CompileGeometry(Vertex *, int, int *, int, TextureHandle)
{
    return 0;
}
void RenderInterface::RenderCompiledGeometry(CompiledGeometryHandle, const Vector2f &) {}
void RenderInterface::ReleaseCompiledGeometry(CompiledGeometryHandle) {}
bool RenderInterface::LoadTexture(TextureHandle &, Vector2i &, const String &)
{
    return false;
}
bool RenderInterface::GenerateTexture(TextureHandle &, const byte *, const Vector2i &)
{
    return false;
}
void RenderInterface::ReleaseTexture(TextureHandle) {}
void RenderInterface::SetTransform(const Matrix4f *) {}

/* ---- FontEngineInterface ---- */

FontEngineInterface::FontEngineInterface() = default;
FontEngineInterface::~FontEngineInterface() = default;

bool FontEngineInterface::LoadFontFace(const byte *, int, const String &, Style::FontStyle, Style::FontWeight, bool)
{
    return false;
}
bool FontEngineInterface::LoadFontFace(const String &, bool, Style::FontWeight)
{
    return false;
}
FontFaceHandle FontEngineInterface::GetFontFaceHandle(const String &, Style::FontStyle, Style::FontWeight, int)
{
    return 0;
}
FontEffectsHandle FontEngineInterface::PrepareFontEffects(FontFaceHandle, const FontEffectList &)
{
    return 0;
}
void FontEngineInterface::UpdateGlyphTextures(FontFaceHandle) {}
int FontEngineInterface::PreloadGlyphs(FontFaceHandle, const String &)
{
    return 0;
}
const FontMetrics &FontEngineInterface::GetFontMetrics(FontFaceHandle)
{
    static const FontMetrics empty;
    return empty;
}
int FontEngineInterface::GetStringWidth(FontFaceHandle, const String &, float, Character)
{
    return 0;
}
int FontEngineInterface::GenerateString(FontFaceHandle, FontEffectsHandle, const String &, const Vector2f &,
                                        const Colourb &, float, float, GeometryList &)
{
    return 0;
}
int FontEngineInterface::GetVersion(FontFaceHandle)
{
    return 0;
}
void FontEngineInterface::ReleaseFontResources() {}

} // namespace Rml
