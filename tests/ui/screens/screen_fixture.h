/*
 * screen_fixture.h -- the menu tests' fake game grown by what the simple screens and the
 * option sub-screens call (game states, saves, the credits' return mode, world restarts,
 * the new-game flag, fades, the game speed, cut-scene skips, the settings the debug
 * options edit), and a fixture with the UI root built on the sample game's documents.
 */
#pragma once

#include <RmlUi/Core.h>
#include <RmlUi/Core/ElementDocument.h>

#include <stdio.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "render/renderer.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"
#include "tests/ui/ui_fake_game.h"
#include "ui/tarqui.h"
#include "ui/tarquiroot.h"
#include "ui/uicontroller.h"
#include "ui/uitemplatecontroller.h"

struct ScreenGame {
    std::vector<int> states;
    std::vector<int> fades;
    std::vector<float> speeds;
    /* Game calls in order: "state N", "save", "restart", "newgame N", "fade N", "skip". */
    std::vector<std::string> calls;
    int returnMode = 2;
    int invert[2] = {0, 0};
    unsigned char pseudo = 0;
    unsigned char language = 0;
    std::vector<std::string> found;

    static ScreenGame &Get()
    {
        static ScreenGame game;
        return game;
    }
    static void Note(const std::string &call) { Get().calls.push_back(call); }
    /* FakeGame::Install, then these entries on top. */
    static ScreenGame &Install(const std::string &root)
    {
        FakeGame::Install(root);
        Get() = ScreenGame();
        UIGameLink link = UI_GetGameLink();
        link.setGameState = [](int s) {
            Get().states.push_back(s);
            Note("state " + std::to_string(s));
        };
        link.saveGlobalData = [] {
            Note("save");
            return 0;
        };
        link.creditsReturnMode = [] { return Get().returnMode; };
        link.restartWorld = [] { Note("restart"); };
        link.setNewGamePending = [](int p) { Note("newgame " + std::to_string(p)); };
        link.startFade = [](int k) {
            Get().fades.push_back(k);
            Note("fade " + std::to_string(k));
        };
        link.setGameSpeed = [](float f) { Get().speeds.push_back(f); };
        link.requestCutsceneSkip = [] { Note("skip"); };
        link.cameraInvert = [](int axis) { return Get().invert[axis]; };
        link.setCameraInvert = [](int axis, int v) { Get().invert[axis] = v; };
        link.pseudoLocalisation = [] { return &Get().pseudo; };
        link.languageIndex = [] { return &Get().language; };
        link.findTokens = [](const char *text) {
            Get().found.push_back(text);
            return std::vector<std::string>{"Tarq", "Credits"};
        };
        UI_SetGameLink(&link);
        return Get();
    }
    int Count(const std::string &call) const
    {
        int n = 0;
        for (const std::string &c : calls)
            n += c == call;
        return n;
    }
};

/* The UI root without a window on the built game folder, SDL's log captured; a test builds the screens
 * (CreateScreens) or makes the one it looks at in the root's context. */
class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string remaster = TestGameDir() + "/remaster";
        if (!std::filesystem::exists(remaster + "/ui/credits.rml"))
            GTEST_SKIP() << "the game folder is not built";
        gameRoot = remaster;
        game = &ScreenGame::Install(remaster);
        fake = &FakeGame::Get();
        while (RendererPreFadeDepth() > 0)
            RendererPopPreFadeColour();
        RendererSetAspectOverride(-1.f);
        ui = std::make_unique<TarqUI>(nullptr);
        root = ui->GetRoot();
        ASSERT_NE(root->GetContext(), nullptr);
        CapturedLog().clear();
        SDL_LogSetAllPriority(SDL_LOG_PRIORITY_VERBOSE); /* as the game runs */
        CaptureSdlLog();
    }
    void TearDown() override
    {
        ReleaseLogs();
        SDL_LogResetPriorities();
        /* Faces a test's own screens touched belong to this root's font engine. */
        UI::TouchedFontFaces().clear();
        ui.reset();
        if (!tempRoot.empty())
            std::filesystem::remove_all(tempRoot);
        while (RendererPreFadeDepth() > 0)
            RendererPopPreFadeColour();
        RendererSetAspectOverride(-1.f);
        UI_SetGameLink(nullptr);
    }
    /* From now on the UI folder is a copy of the game's (its files linked) in which the
     * file relative holds bytes. */
    void UIFolderWith(const std::string &relative, const std::string &bytes)
    {
        namespace fs = std::filesystem;
        const fs::path real = gameRoot + "/ui";
        tempRoot = (fs::temp_directory_path() / ("tarq-screens-" + std::to_string(getpid()))).string();
        fs::remove_all(tempRoot);
        const fs::path ui_dir = fs::path(tempRoot) / "ui";
        fs::create_directories(ui_dir);
        for (const fs::directory_entry &e : fs::recursive_directory_iterator(real)) {
            const fs::path to = ui_dir / fs::relative(e.path(), real);
            if (e.is_directory())
                fs::create_directories(to);
            else
                fs::create_symlink(e.path(), to);
        }
        const fs::path file = ui_dir / relative;
        fs::create_directories(file.parent_path());
        fs::remove(file);
        FILE *f = fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        FakeGame::Root() = tempRoot;
    }
    /* The title screen's document with the panel of that id shown (the title screen
     * itself is not built: the sub-screens' models must exist before the load). */
    Rml::ElementDocument *LoadTitleWithPanel(const std::string &panel_id)
    {
        std::string rml = ReadAll(gameRoot + "/ui/frontend.rml");
        /* The panel shows in its own menu state: that state's condition is made true. */
        const size_t at = rml.find("id=\"" + panel_id + "\"");
        if (at == std::string::npos)
            return nullptr;
        const std::string shown_in = "data-if=\"menu_state == ";
        const size_t cond = rml.rfind(shown_in, at);
        if (cond == std::string::npos)
            return nullptr;
        const size_t end = rml.find('"', cond + shown_in.size());
        rml.replace(cond, end + 1 - cond, "data-if=\"true\"");
        Rml::ElementDocument *doc = Context()->LoadDocumentFromMemory(rml, "frontend.rml");
        if (doc) {
            doc->Show(Rml::ModalFlag::None, Rml::FocusFlag::None);
            Context()->Update();
        }
        return doc;
    }
    /* The whole file (empty when it cannot be read). */
    static std::string ReadAll(const std::string &path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    Rml::Context *Context() const { return root->GetContext(); }
    template <typename T> T *Screen(int id) const { return dynamic_cast<T *>(root->GetScreen(id)); }
    /* A key event as the document sends it, on element. */
    static void Key(Rml::Element *element, int key, bool down = true)
    {
        Rml::Dictionary parameters;
        parameters["key_identifier"] = Rml::Variant(key);
        element->DispatchEvent(down ? Rml::EventId::Keydown : Rml::EventId::Keyup, parameters);
    }
    /* Sounds played so far, by name, and forgets them. */
    std::vector<std::string> TakeSounds()
    {
        std::vector<std::string> names;
        for (const auto &s : fake->sounds)
            names.push_back(s.first);
        fake->sounds.clear();
        return names;
    }

    std::string gameRoot;
    std::string tempRoot;
    ScreenGame *game = nullptr;
    FakeGame *fake = nullptr;
    std::unique_ptr<TarqUI> ui;
    TarqUIRoot *root = nullptr;
};

/* An option sub-screen of type T made in the root's context under model, entered from a
 * title screen document that shows its panel. */
template <typename T> class SubScreenTest : public ScreenTest {
protected:
    template <typename... Args> void Enter(const std::string &model, const std::string &panel, Args &&...args)
    {
        Leave();
        sub = std::make_unique<T>(Context(), model, std::forward<Args>(args)...);
        doc = LoadTitleWithPanel(panel);
        ASSERT_NE(doc, nullptr);
        owner = std::make_unique<UIController>(Context(), "none.rml", std::vector<UITemplateController *>{});
        entry.elementId = panel;
        entry.element = doc->GetElementById(panel);
        ASSERT_NE(entry.element, nullptr);
    }
    /* Closes the document, released before the sub-screen it holds as a listener. */
    void Leave()
    {
        if (doc) {
            doc->Close();
            Context()->Update();
        }
        doc = nullptr;
        owner.reset();
        sub.reset();
    }
    void TearDown() override
    {
        Leave();
        ScreenTest::TearDown();
    }
    std::unique_ptr<T> sub;
    std::unique_ptr<UIController> owner;
    UI::MenuElement entry;
    Rml::ElementDocument *doc = nullptr;
};
