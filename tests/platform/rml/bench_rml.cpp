/* Speed of the UI library on five documents: the sample menu, generated lists of 1,200
 * and 4,800 elements (rows of text with inline-block pips, as the options and track
 * lists are built), the game's title document (frontend.rml with its two sheets, over a
 * stand-in of its data model at the main menu) and its loading screen (loading.rml, the
 * spinner turning). For each: loading the document, showing it with its first update
 * and frame, and one more frame (update and render) of the shown document; the loading
 * screen's frame is taken once its slide-in has ended, with only the spinner moving.
 * Drawing goes to a render interface that does nothing, text to the cell font engine of
 * the tests, so the figures are the library's own. Run by hand, not a test. */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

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

/* What the title document reads of its model, at the main menu with no dialog open. */
struct SaveSlot {
    int level = 0, sublevel = 0, completion = 0, lives = 0, jigsaw_no = 0;
    bool achievements = true;
};
struct TitleModel {
    int menu_state = 0;
    int modal_state = -1;
    bool debug_unlocked = false;
    std::vector<SaveSlot> save_slots{SaveSlot{1, 2, 40, 3, 5, true}, SaveSlot{}, SaveSlot{}};
    std::vector<int> password = std::vector<int>(15, 0);

    void Bind(Rml::Context *context)
    {
        Rml::DataModelConstructor model = context->CreateDataModel("frontend");
        if (auto slot = model.RegisterStruct<SaveSlot>()) {
            slot.RegisterMember("level", &SaveSlot::level);
            slot.RegisterMember("sublevel", &SaveSlot::sublevel);
            slot.RegisterMember("completion", &SaveSlot::completion);
            slot.RegisterMember("lives", &SaveSlot::lives);
            slot.RegisterMember("jigsaw_no", &SaveSlot::jigsaw_no);
            slot.RegisterMember("achievements", &SaveSlot::achievements);
        }
        model.RegisterArray<std::vector<SaveSlot>>();
        model.RegisterArray<std::vector<int>>();
        model.Bind("menu_state", &menu_state);
        model.Bind("modal_state", &modal_state);
        model.Bind("debug_unlocked", &debug_unlocked);
        model.Bind("save_slots", &save_slots);
        model.Bind("password", &password);
    }
};

/* The loading screen's model while a level loads: the icon shown. */
struct LoadingModel {
    bool is_startup_preload = false;
    bool show_icon = true;

    void Bind(Rml::Context *context)
    {
        Rml::DataModelConstructor model = context->CreateDataModel("loading");
        model.Bind("is_startup_preload", &is_startup_preload);
        model.Bind("show_icon", &show_icon);
    }
};

enum Document { SampleMenu, List1200, List4800, Title, Loading, DocumentCount };

struct Library {
    NullRenderInterface render;
    RmlTest::FakeSystemInterface system;
    RmlTest::MemoryFileInterface files;
    BenchFontEngine fonts;
    Rml::Context *context = nullptr;
    TitleModel title;
    LoadingModel loading;

    Library()
    {
        Rml::SetRenderInterface(&render);
        Rml::SetSystemInterface(&system);
        Rml::SetFontEngineInterface(&fonts);
        files.files["bench/list-1200.rml"] = GeneratedList(1200);
        files.files["bench/list-4800.rml"] = GeneratedList(4800);
        Rml::SetFileInterface(&files);
        Rml::Initialise();
        /* The game's own properties, which its sheets set. */
        for (const char *name : {"x-tarq-sound-nav", "x-tarq-sound-select"})
            Rml::StyleSheetSpecification::RegisterProperty(name, "none", true, false)
                .AddParser("keyword", "none, select, start, reject, life, crystal");
        for (const char *name : {"x-tarq-ingame-left-onscreen", "x-tarq-ingame-left-offscreen",
                                 "x-tarq-ingame-right-onscreen", "x-tarq-ingame-right-offscreen"})
            Rml::StyleSheetSpecification::RegisterProperty(name, "0px", true, false).AddParser("number_length_percent");
        context = Rml::CreateContext("main", Rml::Vector2i(1280, 720));
        context->SetDensityIndependentPixelRatio(720.f / 1080.f);
        title.Bind(context);
        loading.Bind(context);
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
        if (which == List1200 || which == List4800)
            return context->LoadDocument(which == List1200 ? "bench/list-1200.rml" : "bench/list-4800.rml");
        /* The other documents and their sheets are read from the source tree. */
        const char *const paths[] = {"/data/ui/sample/menu.rml", "", "", "/data/ui/frontend.rml", "/data/ui/loading.rml"};
        Rml::SetFileInterface(nullptr);
        auto *doc = context->LoadDocument(std::string(TARQ_BENCH_SOURCE_DIR) + paths[which]);
        Rml::SetFileInterface(&files);
        return doc;
    }
    /* Shows the document as its screen does, with its first update and frame. */
    void Show(int which, Rml::ElementDocument *doc)
    {
        doc->Show();
        if (which == Loading)
            if (Rml::Element *screen = doc->GetElementById("loading-screen"))
                screen->SetClass("onscreen", true);
        context->Update();
        context->Render();
    }
    void Unload(Rml::ElementDocument *doc)
    {
        doc->Close();
        context->Update(); /* releases the closed document */
    }
};

const char *const names[] = {"sample menu", "list of 1200", "list of 4800", "title document", "loading screen"};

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
        lib.Show(int(state.range(0)), doc);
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
    lib.Show(int(state.range(0)), doc);
    double time = 0.0;
    /* Three seconds on, what a screen starts when it shows has ended. */
    for (int i = 0; i < 180; i++) {
        time += 1.0 / 60.0;
        lib.system.time = time;
        lib.context->Update();
        lib.context->Render();
    }
    for (auto _ : state) {
        time += 1.0 / 60.0;
        lib.system.time = time;
        lib.context->Update();
        lib.context->Render();
    }
    state.SetLabel(names[state.range(0)]);
}

BENCHMARK(BM_Load)->DenseRange(0, DocumentCount - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowAndFirstFrame)->DenseRange(0, DocumentCount - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame)->DenseRange(0, DocumentCount - 1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
