#include "tests/platform/rml/support/rml_test_support.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace RmlTest {

/* ---- RecordingRenderInterface ---- */

void RecordingRenderInterface::RenderGeometry(Rml::Vertex *vertices, int num_vertices, int *, int, Rml::TextureHandle texture,
                                              const Rml::Vector2f &translation)
{
    calls++;
    Draw d = state;
    d.texture = texture;
    d.translation = translation;
    d.num_vertices = num_vertices;
    d.vertices.assign(vertices, vertices + num_vertices);
    draws.push_back(d);
}

Rml::CompiledGeometryHandle RecordingRenderInterface::CompileGeometry(Rml::Vertex *vertices, int num_vertices, int *, int,
                                                                      Rml::TextureHandle texture)
{
    calls++;
    if (!support_compile)
        return 0;
    compiled++;
    Rml::CompiledGeometryHandle h = next_geometry++;
    live_geometry[h] = num_vertices;
    compiled_vertices[h].assign(vertices, vertices + num_vertices);
    compiled_textures[h] = texture;
    return h;
}

void RecordingRenderInterface::RenderCompiledGeometry(Rml::CompiledGeometryHandle geometry,
                                                      const Rml::Vector2f &translation)
{
    calls++;
    Draw d = state;
    d.geometry = geometry;
    d.translation = translation;
    d.num_vertices = live_geometry.count(geometry) ? live_geometry[geometry] : -1;
    if (auto it = compiled_vertices.find(geometry); it != compiled_vertices.end())
        d.vertices = it->second;
    if (auto it = compiled_textures.find(geometry); it != compiled_textures.end())
        d.texture = it->second;
    draws.push_back(d);
}

void RecordingRenderInterface::ReleaseCompiledGeometry(Rml::CompiledGeometryHandle geometry)
{
    calls++;
    released_geometry++;
    live_geometry.erase(geometry);
    compiled_vertices.erase(geometry);
    compiled_textures.erase(geometry);
}

void RecordingRenderInterface::EnableScissorRegion(bool enable)
{
    calls++;
    state.scissor_enabled = enable;
}

void RecordingRenderInterface::SetScissorRegion(int x, int y, int width, int height)
{
    calls++;
    state.scissor[0] = x;
    state.scissor[1] = y;
    state.scissor[2] = width;
    state.scissor[3] = height;
}

bool RecordingRenderInterface::LoadTexture(Rml::TextureHandle &handle, Rml::Vector2i &dimensions,
                                           const Rml::String &source)
{
    calls++;
    loads.push_back(source);
    auto it = texture_files.find(source);
    if (it == texture_files.end())
        return false;
    handle = next_texture++;
    dimensions = it->second;
    textures_made++;
    live_textures[handle] = source;
    return true;
}

bool RecordingRenderInterface::GenerateTexture(Rml::TextureHandle &handle, const Rml::byte *,
                                               const Rml::Vector2i &dimensions)
{
    calls++;
    handle = next_texture++;
    generated++;
    textures_made++;
    live_textures[handle] = "generated " + std::to_string(dimensions.x) + "x" + std::to_string(dimensions.y);
    return true;
}

void RecordingRenderInterface::ReleaseTexture(Rml::TextureHandle texture)
{
    calls++;
    textures_released++;
    live_textures.erase(texture);
}

void RecordingRenderInterface::SetTransform(const Rml::Matrix4f *transform)
{
    calls++;
    state.transformed = transform != nullptr;
    state.transform = transform ? *transform : Rml::Matrix4f();
}

/* ---- CellFontEngine ---- */

bool CellFontEngine::LoadFontFace(const Rml::String &file_name, bool, Rml::Style::FontWeight)
{
    loaded_files.push_back(file_name);
    return true;
}

Rml::FontFaceHandle CellFontEngine::GetFontFaceHandle(const Rml::String &family, Rml::Style::FontStyle style,
                                                      Rml::Style::FontWeight weight, int size)
{
    requests.push_back(family + "/" + std::to_string(size));
    for (auto &f : faces)
        if (f->family == family && f->style == int(style) && f->weight == int(weight) && f->size == size)
            return Rml::FontFaceHandle(f.get());
    auto face = std::make_unique<Face>();
    face->family = family;
    face->style = int(style);
    face->weight = int(weight);
    face->size = size;
    face->metrics.size = size;
    face->metrics.ascent = float(size) * 0.75f;
    face->metrics.descent = float(size) * 0.25f;
    face->metrics.line_spacing = float(size);
    face->metrics.x_height = float(size) * 0.5f;
    face->metrics.underline_position = 1.f;
    face->metrics.underline_thickness = 1.f;
    faces.push_back(std::move(face));
    return Rml::FontFaceHandle(faces.back().get());
}

Rml::FontEffectsHandle CellFontEngine::PrepareFontEffects(Rml::FontFaceHandle handle, const Rml::FontEffectList &font_effects)
{
    effect_preparations++;
    if (!handle || font_effects.empty())
        return 0;
    /* As a layered engine does: one configuration per list of effect objects, kept. */
    Face *face = reinterpret_cast<Face *>(handle);
    for (size_t i = 0; i < face->configurations.size(); i++)
        if (face->configurations[i] == font_effects)
            return Rml::FontEffectsHandle(i + 1);
    face->configurations.push_back(font_effects);
    return Rml::FontEffectsHandle(face->configurations.size());
}

int CellFontEngine::PreloadGlyphs(Rml::FontFaceHandle, const Rml::String &utf8)
{
    return Rml::StringUtilities::LengthUTF8(utf8);
}

const Rml::FontMetrics &CellFontEngine::GetFontMetrics(Rml::FontFaceHandle handle)
{
    static const Rml::FontMetrics empty;
    return handle ? reinterpret_cast<Face *>(handle)->metrics : empty;
}

int CellFontEngine::GetStringWidth(Rml::FontFaceHandle handle, const Rml::String &string, float letter_spacing,
                                   Rml::Character)
{
    if (!handle)
        return 0;
    const int advance = reinterpret_cast<Face *>(handle)->size / 2;
    const int n = Rml::StringUtilities::LengthUTF8(string);
    return std::max(0, n * (advance + int(letter_spacing)));
}

int CellFontEngine::GenerateString(Rml::FontFaceHandle face_handle, Rml::FontEffectsHandle font_effects_handle,
                                   const Rml::String &string, const Rml::Vector2f &position, const Rml::Colourb &colour,
                                   float opacity, float letter_spacing, Rml::GeometryList &geometry)
{
    generate_calls++;
    if (!face_handle)
        return 0;
    Face *face = reinterpret_cast<Face *>(face_handle);
    /* One entry per layer: the effects behind the text, the text (null), those in front. */
    std::vector<const Rml::FontEffect *> layers;
    const Rml::FontEffectList *effects = nullptr;
    if (font_effects_handle > 0 && font_effects_handle <= face->configurations.size())
        effects = &face->configurations[font_effects_handle - 1];
    for (Rml::FontEffect::Layer side : {Rml::FontEffect::Layer::Back, Rml::FontEffect::Layer::Front}) {
        if (side == Rml::FontEffect::Layer::Front)
            layers.push_back(nullptr);
        if (effects)
            for (const auto &effect : *effects)
                if (effect->GetLayer() == side)
                    layers.push_back(effect.get());
    }
    if (geometry.size() < layers.size())
        geometry.resize(layers.size());
    const int advance = face->size / 2;
    float x = position.x;
    for (size_t l = 0; l < layers.size(); l++) {
        const Rml::FontEffect *effect = layers[l];
        Rml::Colourb layer_colour = colour;
        if (effect) {
            layer_colour = effect->GetColour();
            if (opacity < 1.f)
                layer_colour.alpha = Rml::byte(float(layer_colour.alpha) * opacity);
        }
        Rml::Geometry &g = geometry[l];
        x = position.x;
        for (Rml::StringIteratorU8 it(string); it; ++it) {
            /* The cell, or the effect's box for it. */
            Rml::Vector2i origin(0, 0), size(advance, face->size);
            Rml::FontGlyph glyph;
            glyph.dimensions = glyph.bitmap_dimensions = size;
            glyph.advance = advance;
            if (!effect || effect->GetGlyphMetrics(origin, size, glyph)) {
                auto &vertices = g.GetVertices();
                auto &indices = g.GetIndices();
                const int base = int(vertices.size());
                vertices.resize(vertices.size() + 4);
                indices.resize(indices.size() + 6);
                Rml::GeometryUtilities::GenerateQuad(
                    &vertices[size_t(base)], &indices[indices.size() - 6],
                    Rml::Vector2f(x + float(origin.x), position.y - face->metrics.ascent + float(origin.y)),
                    Rml::Vector2f(float(size.x), float(size.y)), layer_colour, base);
            }
            x += float(advance) + float(int(letter_spacing));
        }
    }
    geometry.resize(layers.size());
    return int(x - position.x);
}

int CellFontEngine::GetVersion(Rml::FontFaceHandle handle)
{
    return handle ? reinterpret_cast<Face *>(handle)->version : 0;
}

void CellFontEngine::ReleaseFontResources()
{
    releases++;
    faces.clear();
}

/* ---- FakeSystemInterface ---- */

int FakeSystemInterface::TranslateString(Rml::String &translated, const Rml::String &input)
{
    translated = input;
    int changes = 0;
    for (auto &entry : translations) {
        size_t p = translated.find(entry.first);
        if (p != std::string::npos) {
            translated.replace(p, entry.first.size(), entry.second);
            changes++;
        }
    }
    return changes;
}

bool FakeSystemInterface::LogMessage(Rml::Log::Type type, const Rml::String &message)
{
    log.emplace_back(type, message);
    return true;
}

std::vector<std::string> FakeSystemInterface::Messages(Rml::Log::Type type) const
{
    std::vector<std::string> out;
    for (auto &entry : log)
        if (entry.first == type)
            out.push_back(entry.second);
    return out;
}

bool FakeSystemInterface::Logged(const std::string &text) const
{
    for (auto &entry : log)
        if (entry.second.find(text) != std::string::npos)
            return true;
    return false;
}

/* ---- MemoryFileInterface ---- */

Rml::FileHandle MemoryFileInterface::Open(const Rml::String &path)
{
    opened.push_back(path);
    auto it = files.find(path);
    if (it == files.end())
        return 0;
    Rml::FileHandle h = next++;
    open_files[h] = {it->second, 0};
    return h;
}

void MemoryFileInterface::Close(Rml::FileHandle file)
{
    open_files.erase(file);
}

size_t MemoryFileInterface::Read(void *buffer, size_t size, Rml::FileHandle file)
{
    auto it = open_files.find(file);
    if (it == open_files.end())
        return 0;
    Open_ &f = it->second;
    size_t n = std::min(size, f.data.size() - std::min(f.position, f.data.size()));
    memcpy(buffer, f.data.data() + f.position, n);
    f.position += n;
    return n;
}

bool MemoryFileInterface::Seek(Rml::FileHandle file, long offset, int origin)
{
    auto it = open_files.find(file);
    if (it == open_files.end())
        return false;
    Open_ &f = it->second;
    long long base = origin == 0 ? 0 : origin == 1 ? (long long)f.position : origin == 2 ? (long long)f.data.size() : -1;
    if (base < 0)
        return false;
    long long target = base + offset;
    if (target < 0 || target > (long long)f.data.size())
        return false;
    f.position = size_t(target);
    return true;
}

size_t MemoryFileInterface::Tell(Rml::FileHandle file)
{
    auto it = open_files.find(file);
    return it == open_files.end() ? 0 : it->second.position;
}

/* ---- Fixture ---- */

void RmlTest::SetUp()
{
    Rml::SetRenderInterface(&render);
    Rml::SetSystemInterface(&system);
    Rml::SetFileInterface(&files);
    Rml::SetFontEngineInterface(&fonts);
    ASSERT_TRUE(Rml::Initialise());
    context = Rml::CreateContext("main", Rml::Vector2i(1920, 1080));
    ASSERT_NE(context, nullptr);
}

void RmlTest::TearDown()
{
    Rml::Shutdown();
}

Rml::ElementDocument *RmlTest::Load(const std::string &path, const std::string &rml, bool rewrite)
{
    if (!rml.empty())
        files.files[path] = rml;
    return context->LoadDocument(path, rewrite);
}

Rml::ElementDocument *RmlTest::LoadShown(const std::string &path, const std::string &style, const std::string &body)
{
    auto *doc = Load(path, "<rml><head><style>div { display: block; }\n" + style + "</style></head><body>" + body +
                               "</body></rml>");
    if (doc) {
        doc->Show();
        context->Update();
    }
    return doc;
}

std::vector<const RecordingRenderInterface::Draw *> RmlTest::DrawsOf(Rml::Element *e, size_t from) const
{
    std::vector<const RecordingRenderInterface::Draw *> out;
    const Rml::Vector2f at = e->GetAbsoluteOffset(Rml::BoxArea::Border);
    for (size_t i = from; i < render.draws.size(); i++)
        if (render.draws[i].translation == at)
            out.push_back(&render.draws[i]);
    return out;
}

void RecordingListener::ProcessEvent(Rml::Event &event)
{
    std::string id = event.GetCurrentElement() ? event.GetCurrentElement()->GetId() : "";
    if (id.empty() && event.GetCurrentElement())
        id = event.GetCurrentElement()->GetTagName();
    log->push_back((name.empty() ? "" : name + ":") + event.GetType() + ":" + id);
    if (on_event)
        on_event(event);
}

} // namespace RmlTest
