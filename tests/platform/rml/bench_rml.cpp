/* Speed of the UI library on three documents: the sample menu, and generated lists of
 * 1,200 and 4,800 elements (rows of text with inline-block pips, as the options and
 * track lists are built). For each: loading the document, showing it with its first
 * update and frame, and one more frame (update and render) of the shown document.
 * Drawing goes to a render interface that does nothing, text to the cell font engine of
 * the tests, so the figures are the library's own. Run by hand, not a test. */
#include <benchmark/benchmark.h>

#include <string>

#include "tests/platform/rml/support/rml_test_support.h"

namespace {

/* Takes everything and draws nothing: compiled handles are counted out and forgotten. */
class NullRenderInterface : public Rml::RenderInterface {
public:
    void RenderGeometry(Rml::Vertex *, int, int *, int, Rml::TextureHandle, const Rml::Vector2f &) override {}
    Rml::CompiledGeometryHandle CompileGeometry(Rml::Vertex *, int, int *, int, Rml::TextureHandle) override
    {
        return ++next;
    }
    void RenderCompiledGeometry(Rml::CompiledGeometryHandle, const Rml::Vector2f &) override {}
    void ReleaseCompiledGeometry(Rml::CompiledGeometryHandle) override {}
    void EnableScissorRegion(bool) override {}
    void SetScissorRegion(int, int, int, int) override {}
    bool LoadTexture(Rml::TextureHandle &handle, Rml::Vector2i &dimensions, const Rml::String &) override
    {
        handle = ++next;
        dimensions = Rml::Vector2i(16, 16);
        return true;
    }
    bool GenerateTexture(Rml::TextureHandle &handle, const Rml::byte *, const Rml::Vector2i &) override
    {
        handle = ++next;
        return true;
    }
    void ReleaseTexture(Rml::TextureHandle) override {}
    void SetTransform(const Rml::Matrix4f *) override {}

private:
    uintptr_t next = 0;
};

/* The cell font without its record of requests, which would grow for ever here. */
class BenchFontEngine : public RmlTest::CellFontEngine {
public:
    Rml::FontFaceHandle GetFontFaceHandle(const Rml::String &family, Rml::Style::FontStyle style,
                                          Rml::Style::FontWeight weight, int size) override
    {
        const Rml::FontFaceHandle face = CellFontEngine::GetFontFaceHandle(family, style, weight, size);
        requests.clear();
        return face;
    }
};

std::string GeneratedList(int elements)
{
    /* Each row: the li, its text, a label span with its text, and three pips: 8 elements. */
    std::string rml = "<rml><head><style>"
                      "body { font-family: cell; font-size: 16px; width: 100%; height: 100%; }"
                      "ul, li { display: block; } li { padding: 2px 8px; margin-bottom: 2px; tab-index: auto; }"
                      "li:hover { background-color: #336; } .label { color: #fc0; }"
                      ".pip { display: inline-block; width: 10px; height: 10px; margin-left: 4px;"
                      "  background-color: #888; } .pip.on { background-color: #fc0; }"
                      "</style></head><body><ul id=\"list\">";
    for (int i = 0; i < elements / 8; i++)
        rml += "<li id=\"row-" + std::to_string(i) + "\">Row " + std::to_string(i) +
               " <span class=\"label\">value</span><span class=\"pip on\"/><span class=\"pip\"/>"
               "<span class=\"pip\"/></li>";
    return rml + "</ul></body></rml>";
}

struct Library {
    NullRenderInterface render;
    RmlTest::FakeSystemInterface system;
    RmlTest::MemoryFileInterface files;
    BenchFontEngine fonts;
    Rml::Context *context = nullptr;

    Library()
    {
        Rml::SetRenderInterface(&render);
        Rml::SetSystemInterface(&system);
        Rml::SetFontEngineInterface(&fonts);
        files.files["bench/list-1200.rml"] = GeneratedList(1200);
        files.files["bench/list-4800.rml"] = GeneratedList(4800);
        Rml::SetFileInterface(&files);
        Rml::Initialise();
        context = Rml::CreateContext("main", Rml::Vector2i(1280, 720));
    }
    ~Library()
    {
        Rml::Shutdown();
        Rml::SetRenderInterface(nullptr);
        Rml::SetSystemInterface(nullptr);
        Rml::SetFontEngineInterface(nullptr);
        Rml::SetFileInterface(nullptr);
    }
    Rml::ElementDocument *Load(int which)
    {
        if (which == 0) {
            /* The sample menu and its sheet are read from the source tree. */
            Rml::SetFileInterface(nullptr);
            auto *doc = context->LoadDocument(std::string(TARQ_BENCH_SOURCE_DIR) + "/data/ui/sample/menu.rml");
            Rml::SetFileInterface(&files);
            return doc;
        }
        return context->LoadDocument(which == 1 ? "bench/list-1200.rml" : "bench/list-4800.rml");
    }
    void Unload(Rml::ElementDocument *doc)
    {
        doc->Close();
        context->Update(); /* releases the closed document */
    }
};

const char *const names[] = {"sample menu", "list of 1200", "list of 4800"};

void BM_Load(benchmark::State &state)
{
    Library lib;
    for (auto _ : state) {
        Rml::ElementDocument *doc = lib.Load(int(state.range(0)));
        state.PauseTiming();
        if (!doc) {
            state.SkipWithError("the document did not load");
            break;
        }
        lib.Unload(doc);
        state.ResumeTiming();
    }
    state.SetLabel(names[state.range(0)]);
}

void BM_ShowAndFirstFrame(benchmark::State &state)
{
    Library lib;
    for (auto _ : state) {
        state.PauseTiming();
        Rml::ElementDocument *doc = lib.Load(int(state.range(0)));
        if (!doc) {
            state.SkipWithError("the document did not load");
            break;
        }
        state.ResumeTiming();
        doc->Show();
        lib.context->Update();
        lib.context->Render();
        state.PauseTiming();
        lib.Unload(doc);
        state.ResumeTiming();
    }
    state.SetLabel(names[state.range(0)]);
}

void BM_Frame(benchmark::State &state)
{
    Library lib;
    Rml::ElementDocument *doc = lib.Load(int(state.range(0)));
    if (!doc) {
        state.SkipWithError("the document did not load");
        return;
    }
    doc->Show();
    lib.context->Update();
    lib.context->Render();
    double time = 0.0;
    for (auto _ : state) {
        time += 1.0 / 60.0;
        lib.system.time = time;
        lib.context->Update();
        lib.context->Render();
    }
    state.SetLabel(names[state.range(0)]);
}

BENCHMARK(BM_Load)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowAndFirstFrame)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
