/*
 * rml_test_support.h -- fakes for testing the Rml library and UI code built on it:
 *  - RecordingRenderInterface: counts compiles and releases, keeps every draw call with
 *    its translation, scissor, transform and texture; textures "load" from a map of
 *    sources to sizes;
 *  - CellFontEngine: a font engine with fixed metrics (every glyph an advance of
 *    size / 2, solid A8 cells), so text tests need no real font; font effects are drawn
 *    as layers of cells (one geometry each, behind or in front of the text) placed and
 *    sized by the effect's glyph metrics;
 *  - FakeSystemInterface: a controllable clock, a captured log, optional translations;
 *  - MemoryFileInterface: files from an in-memory map;
 *  - RmlTest: a fixture that installs all four, initialises the library and makes a
 *    context "main" of 1920 x 1080, and shuts down after each test.
 */
#pragma once

#include <gtest/gtest.h>

#include <RmlUi/Core.h>

#include <map>
#include <string>
#include <vector>

namespace RmlTest {

class RecordingRenderInterface : public Rml::RenderInterface {
public:
    struct Draw {
        Rml::CompiledGeometryHandle geometry = 0; /* 0 for immediate draws */
        Rml::TextureHandle texture = 0; /* of the draw, or the one the geometry was compiled with */
        Rml::Vector2f translation;
        bool scissor_enabled = false;
        int scissor[4] = {0, 0, 0, 0};
        bool transformed = false;
        Rml::Matrix4f transform;
        int num_vertices = 0;
        std::vector<Rml::Vertex> vertices; /* as given to the draw or the compile */
    };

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

    /* Sources that load, with their sizes; any other source fails. */
    std::map<std::string, Rml::Vector2i> texture_files;
    /* Every LoadTexture source asked for, in order. */
    std::vector<std::string> loads;
    int generated = 0;
    int compiled = 0, released_geometry = 0;
    int textures_made = 0, textures_released = 0;
    /* Calls of any kind; tests check none arrives after Shutdown. */
    int calls = 0;
    bool support_compile = true;
    std::vector<Draw> draws;
    std::map<Rml::CompiledGeometryHandle, int> live_geometry; /* handle -> vertices */
    std::map<Rml::TextureHandle, std::string> live_textures;

private:
    std::map<Rml::CompiledGeometryHandle, std::vector<Rml::Vertex>> compiled_vertices;
    std::map<Rml::CompiledGeometryHandle, Rml::TextureHandle> compiled_textures;
    Draw state;
    Rml::CompiledGeometryHandle next_geometry = 1;
    Rml::TextureHandle next_texture = 1;
};

class CellFontEngine : public Rml::FontEngineInterface {
public:
    /* Every family in families loads; faces are keyed by family, style, weight and size. */
    bool LoadFontFace(const Rml::String &file_name, bool fallback_face, Rml::Style::FontWeight weight) override;
    Rml::FontFaceHandle GetFontFaceHandle(const Rml::String &family, Rml::Style::FontStyle style,
                                          Rml::Style::FontWeight weight, int size) override;
    Rml::FontEffectsHandle PrepareFontEffects(Rml::FontFaceHandle handle,
                                              const Rml::FontEffectList &font_effects) override;
    int PreloadGlyphs(Rml::FontFaceHandle handle, const Rml::String &utf8) override;
    const Rml::FontMetrics &GetFontMetrics(Rml::FontFaceHandle handle) override;
    int GetStringWidth(Rml::FontFaceHandle handle, const Rml::String &string, float letter_spacing,
                       Rml::Character prior_character) override;
    int GenerateString(Rml::FontFaceHandle face_handle, Rml::FontEffectsHandle font_effects_handle,
                       const Rml::String &string, const Rml::Vector2f &position, const Rml::Colourb &colour,
                       float opacity, float letter_spacing, Rml::GeometryList &geometry) override;
    int GetVersion(Rml::FontFaceHandle handle) override;
    void ReleaseFontResources() override;

    struct Face {
        std::string family;
        int style = 0, weight = 0, size = 0;
        Rml::FontMetrics metrics;
        int version = 0;
        /* Lists of effects prepared for the face; an effects handle is an index + 1. */
        std::vector<Rml::FontEffectList> configurations;
    };
    std::vector<std::string> loaded_files;
    /* Every GetFontFaceHandle request as "family/size". */
    std::vector<std::string> requests;
    std::vector<std::unique_ptr<Face>> faces;
    int effect_preparations = 0;
    int generate_calls = 0;
    int releases = 0;
};

class FakeSystemInterface : public Rml::SystemInterface {
public:
    double GetElapsedTime() override { return time; }
    int TranslateString(Rml::String &translated, const Rml::String &input) override;
    bool LogMessage(Rml::Log::Type type, const Rml::String &message) override;
    void SetMouseCursor(const Rml::String &cursor_name) override { cursors.push_back(cursor_name); }

    /* Messages at a level, and whether any message holds text. */
    std::vector<std::string> Messages(Rml::Log::Type type) const;
    bool Logged(const std::string &text) const;

    double time = 0.0;
    std::map<std::string, std::string> translations; /* token -> text, replaced where found */
    std::vector<std::pair<Rml::Log::Type, std::string>> log;
    std::vector<std::string> cursors;
};

class MemoryFileInterface : public Rml::FileInterface {
public:
    Rml::FileHandle Open(const Rml::String &path) override;
    void Close(Rml::FileHandle file) override;
    size_t Read(void *buffer, size_t size, Rml::FileHandle file) override;
    bool Seek(Rml::FileHandle file, long offset, int origin) override;
    size_t Tell(Rml::FileHandle file) override;

    std::map<std::string, std::string> files;
    std::vector<std::string> opened;

private:
    struct Open_ {
        std::string data;
        size_t position = 0;
    };
    std::map<Rml::FileHandle, Open_> open_files;
    Rml::FileHandle next = 1;
};

/* Installs the fakes, initialises the library, creates "main" at 1920 x 1080. */
class RmlTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /* Loads a document from the fake files (added under path first when rml is given). */
    Rml::ElementDocument *Load(const std::string &path, const std::string &rml, bool rewrite = false);
    /* A document of the style (after "div { display: block; }") and body at path,
     * loaded, shown and updated once. */
    Rml::ElementDocument *LoadShown(const std::string &path, const std::string &style, const std::string &body);
    /* The recorded draws from index from on whose translation is the element's border box. */
    std::vector<const RecordingRenderInterface::Draw *> DrawsOf(Rml::Element *e, size_t from = 0) const;

    RecordingRenderInterface render;
    CellFontEngine fonts;
    FakeSystemInterface system;
    MemoryFileInterface files;
    Rml::Context *context = nullptr;
};

/* A listener that records "event:element-id" strings into a shared log. */
class RecordingListener : public Rml::EventListener {
public:
    explicit RecordingListener(std::vector<std::string> *log_, std::string name_ = "")
        : log(log_), name(std::move(name_))
    {
    }
    void ProcessEvent(Rml::Event &event) override;
    std::function<void(Rml::Event &)> on_event;

private:
    std::vector<std::string> *log;
    std::string name;
};

} // namespace RmlTest
