/*
 * option_fixture.h -- the option sub-screens over a small document of their own: the fake
 * game link with a live option block and config record, the setters and saves recorded,
 * and a display-mode source with a table of modes (SDL's dummy and offscreen drivers list
 * none).
 */
#pragma once

#include <SDL.h>

#include <RmlUi/Core.h>
#include <RmlUi/Core/ElementDocument.h>

#include <string>
#include <vector>

#include "render/renderer.h"
#include "tests/platform/rml/support/rml_test_support.h"
#include "tests/ui/ui_fake_game.h"
#include "ui/screens/displayoptions.h"
#include "ui/uicontroller.h"

struct FakeOptions {
    OptionBlock options = {};
    GameConfig config = {};
    int saves = 0;
    int saveResult = 0; /* what the game's save answers: -1 when the disk refuses the write */
    std::vector<std::string> calls; /* setter calls, "name value" */
    std::vector<SDL_DisplayMode> modes; /* the display's modes, largest first */
    SDL_DisplayMode desktop = {};
    bool desktopReadable = true;
    std::vector<SDL_DisplayMode> standard;

    static FakeOptions &Get()
    {
        static FakeOptions fake;
        return fake;
    }
    /* Installs the fake over the fake game's link (FakeGame::Install first). */
    static FakeOptions &Install()
    {
        FakeOptions &f = Get();
        f = FakeOptions();
        f.options.effectsVolume = f.options.musicVolume = f.options.ambienceVolume = 11;
        f.options.vsync = 1;
        f.options.refreshRate = 60;
        f.options.msaaSamples = 2;
        f.options.aoLevel = 2;
        f.options.meshQuality = 1;
        f.options.renderMode = 1;
        f.options.modelMode = f.options.textureMode = f.options.lightingMode = 1;
        f.config.windowedX = 1280;
        f.config.windowedY = 720;
        f.config.fullscreenX = 1920;
        f.config.fullscreenY = 1080;
        const int sizes[14][2] = {{7680, 4320}, {5120, 2880}, {3840, 2160}, {3200, 1800}, {2160, 1440},
                                  {2048, 1152}, {1920, 1080}, {1600, 900},   {1366, 768},  {1280, 720},
                                  {1024, 576},  {960, 540},   {854, 480},    {640, 360}};
        for (const auto &s : sizes)
            f.standard.push_back(SDL_DisplayMode{0, s[0], s[1], 0, nullptr});
        f.desktop = SDL_DisplayMode{SDL_PIXELFORMAT_RGB888, 1920, 1080, 60, nullptr};

        UIGameLink link = UI_GetGameLink();
        link.optionBlock = [] { return &Get().options; };
        link.gameConfig = [] { return &Get().config; };
        link.saveGlobalData = [] {
            Get().saves++;
            return Get().saveResult;
        };
        link.setMusicVolume = [](int v) { Get().Set("music", v, &OptionBlock::musicVolume); };
        link.setEffectsVolume = [](int v) { Get().Set("effects", v, &OptionBlock::effectsVolume); };
        link.setAmbientVolume = [](int v) { Get().Set("ambient", v, &OptionBlock::ambienceVolume); };
        /* The display setters store as the game's do; the window itself is not there. */
        link.setWindowMode = [](int m) {
            Get().Call("window", m);
            Get().config.windowMode = m;
        };
        link.setResolution = [](int w, int h) {
            Get().Call("resolution", w * 10000 + h);
            GameConfig &c = Get().config;
            (c.windowMode == 1 ? c.fullscreenX : c.windowedX) = w;
            (c.windowMode == 1 ? c.fullscreenY : c.windowedY) = h;
        };
        link.setDisplayMode = [](const SDL_DisplayMode *m) {
            Get().Call("displaymode", m->w * 10000 + m->h);
            Get().config.fullscreenX = m->w;
            Get().config.fullscreenY = m->h;
            Get().options.refreshRate = uint16_t(m->refresh_rate);
        };
        link.setVSync = [](int v) { Get().Set("vsync", v, &OptionBlock::vsync); };
        link.setMSAA = [](int v) { Get().Set("msaa", v, &OptionBlock::msaaSamples); };
        link.setAO = [](int v) { Get().Set("ao", v, &OptionBlock::aoLevel); };
        link.setMeshQuality = [](int v) { Get().Set("mesh", v, &OptionBlock::meshQuality); };
        link.standardWindowSizes = [](int *count) {
            *count = int(Get().standard.size());
            return (const SDL_DisplayMode *)Get().standard.data();
        };
        UI_SetGameLink(&link);

        DisplayModeSource source = {
            [] { return 0; },
            [](int, SDL_DisplayMode *m) {
                if (!Get().desktopReadable)
                    return -1;
                *m = Get().desktop;
                return 0;
            },
            [](int) { return int(Get().modes.size()); },
            [](int, int i, SDL_DisplayMode *m) {
                *m = Get().modes[size_t(i)];
                return 0;
            },
        };
        DisplayOptionsController::SetModeSource(&source);
        DisplayOptionsController::ResetCustomWindowSize();
        return f;
    }
    void Call(const char *name, int value) { calls.push_back(std::string(name) + " " + std::to_string(value)); }
    void Set(const char *name, int value, uint8_t OptionBlock::*field)
    {
        Call(name, value);
        options.*field = uint8_t(value);
    }
};

/* A menu screen that owns nothing: the sub-screens' owner. */
class OwnerScreen : public UIController {
public:
    explicit OwnerScreen(Rml::Context *context) : UIController(context, "none.rml", {}) {}
};

class OptionScreens : public RmlTest::RmlTest {
protected:
    void SetUp() override
    {
        RmlTest::RmlTest::SetUp();
        game = &FakeGame::Install();
        fake = &FakeOptions::Install();
        while (RendererPreFadeDepth() > 0)
            RendererPopPreFadeColour();
        owner = std::make_unique<OwnerScreen>(context);
    }
    /* The document goes before the sub-screens that listen on its elements. */
    void CloseDocument()
    {
        if (doc) {
            doc->Close();
            context->ReleaseUnloadedDocuments();
            doc = nullptr;
        }
    }
    void TearDown() override
    {
        CloseDocument();
        owner.reset();
        DisplayOptionsController::SetModeSource(nullptr);
        RmlTest::RmlTest::TearDown();
        UI_SetGameLink(nullptr);
    }
    /* Loads body as the document (the models must exist first) and makes the owner's
     * entry for the element of that id. */
    Rml::ElementDocument *Document(const std::string &body, const std::string &entry_id)
    {
        doc = Load("options.rml", "<rml><head><style>div, li, ul { display: block; } li { tab-index: auto; }</style></head><body>" +
                                      body + "</body></rml>");
        doc->Show();
        context->Update();
        entry = UI::MenuElement();
        entry.elementId = entry_id;
        entry.element = doc->GetElementById(entry_id);
        return doc;
    }
    /* Fires a data event bound on the element of that id, with a key. */
    void Fire(const std::string &id, int key, const char *type = "keydown")
    {
        Rml::Element *e = doc->GetElementById(id);
        ASSERT_NE(e, nullptr) << id;
        Rml::Dictionary params;
        if (key)
            params["key_identifier"] = key;
        e->DispatchEvent(type, params);
    }
    void Click(const std::string &id) { Fire(id, 0, "click"); }
    /* The names of the interface sounds played since the last call. */
    std::vector<std::string> Sounds()
    {
        std::vector<std::string> names;
        for (const auto &s : game->sounds)
            names.push_back(s.first);
        game->sounds.clear();
        return names;
    }

    FakeGame *game = nullptr;
    FakeOptions *fake = nullptr;
    std::unique_ptr<OwnerScreen> owner;
    Rml::ElementDocument *doc = nullptr;
    UI::MenuElement entry;
};

inline const std::string kSelect = "SELECT", kStart = "START", kReject = "BON_BEEP";
