/*
 * The graphics sub-screen: the presets and the custom mix, the custom bytes of the option
 * block, the quick toggle, what reaches the renderer, and the save on leaving.
 */
#include "tests/ui/screens/option_fixture.h"
#include "ui/screens/graphicsoptions.h"

namespace {

class GraphicsOptions : public OptionScreens {
protected:
    void Build()
    {
        graphics = std::make_unique<GraphicsOptionsController>(context, "graphics-options");
        Document("<div data-model='graphics-options'><div id='graphics-settings'>"
                 "<div id='preset' data-event-keydown='update_render_mode()'/>"
                 "<div id='model' data-event-keydown='update_model_mode()'/>"
                 "<div id='texture' data-event-keydown='update_texture_mode()'/>"
                 "<div id='lighting' data-event-keydown='update_lighting_mode()'/>"
                 "<div id='display' data-event-keydown='update_display_mode()'/></div></div>",
                 "graphics-settings");
        ASSERT_TRUE(graphics->Initialize(owner.get(), &entry));
        Sounds();
    }
    void TearDown() override
    {
        CloseDocument();
        graphics.reset();
        OptionScreens::TearDown();
    }
    void Stored(int preset, int m, int t, int l, int d)
    {
        fake->options.renderMode = uint8_t(preset);
        fake->options.modelMode = uint8_t(m);
        fake->options.textureMode = uint8_t(t);
        fake->options.lightingMode = uint8_t(l);
        fake->options.displayMode = uint8_t(d);
    }
    /* Preset, the four modes shown, and the four custom bytes. */
    std::vector<int> State()
    {
        const OptionBlock &o = fake->options;
        return {graphics->GetRenderPreset(), graphics->GetMode(0), graphics->GetMode(1), graphics->GetMode(2),
                graphics->GetMode(3),        o.modelMode,          o.textureMode,        o.lightingMode,
                o.displayMode};
    }
    /* What the renderer was last given. */
    std::vector<int> Renderer()
    {
        return {RendererGetModelMode(), RendererGetTextureMode(), RendererGetLightingMode(), RendererGetRetroShader()};
    }
    std::unique_ptr<GraphicsOptionsController> graphics;
};

TEST_F(GraphicsOptions, TheQuickToggleWalksThePresetsThatExist)
{
    struct Case {
        int preset, m, t, l, d;
        std::vector<int> walk; /* presets after each press */
        std::vector<int> second; /* the renderer's modes after the second press */
    } cases[] = {
        /* The defaults hold a custom mix (1, 1, 1, 0): three presets. */
        {1, 1, 1, 1, 0, {2, 0, 1}, {0, 0, 0, 0}},
        /* Custom bytes equal to a preset: two presets. */
        {1, 1, 2, 1, 0, {0, 1, 0}, {1, 2, 1, 0}},
        {0, 0, 0, 0, 0, {1, 0, 1}, {0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        Stored(c.preset, c.m, c.t, c.l, c.d);
        Build();
        std::vector<int> walk;
        for (int press = 0; press < 3; press++) {
            graphics->CycleRenderMode();
            walk.push_back(fake->options.renderMode);
            EXPECT_EQ(graphics->GetRenderPreset(), fake->options.renderMode);
            if (press == 1) {
                EXPECT_EQ(Renderer(), c.second) << c.preset;
            }
        }
        EXPECT_EQ(walk, c.walk) << c.preset << c.m << c.t << c.l << c.d;
        EXPECT_EQ(fake->saves, 0);
        EXPECT_TRUE(Sounds().empty());
        CloseDocument();
        graphics.reset();
    }
    /* From the defaults, preset 2 shows HD meshes, smooth retro textures, HD lighting. */
    Stored(1, 1, 1, 1, 0);
    Build();
    graphics->CycleRenderMode();
    EXPECT_EQ(Renderer(), (std::vector<int>{1, 1, 1, 0}));
}

TEST_F(GraphicsOptions, RowStepsMakeAndUnmakeTheCustomPreset)
{
    struct Step {
        const char *row;
        int key;
        std::vector<int> state; /* preset, modes, custom bytes */
        bool custom;
        std::string sound;
    };
    struct Case {
        int preset, m, t, l, d;
        std::vector<Step> steps;
    } cases[] = {
        /* Remastered, texture Left: a mix of its own. */
        {1, 1, 2, 1, 0, {{"texture", 90, {2, 1, 1, 1, 0, 1, 1, 1, 0}, true, kSelect}}},
        /* Classic, display Right: CRT in a custom preset; Left returns to classic. */
        {0, 0, 0, 0, 0,
         {{"display", 92, {2, 0, 0, 0, 1, 0, 0, 0, 1}, true, kSelect},
          {"display", 90, {0, 0, 0, 0, 0, 0, 0, 0, 0}, false, kSelect}}},
        /* Texture at its top: clamped with the reject sound, the bookkeeping still runs. */
        {2, 1, 2, 0, 0, {{"texture", 92, {2, 1, 2, 0, 0, 1, 2, 0, 0}, true, kReject}}},
        /* Preset row: Right at the top without a custom mix is refused. */
        {1, 1, 2, 1, 0,
         {{"preset", 92, {1, 1, 2, 1, 0, 1, 2, 1, 0}, false, kReject},
          {"preset", 90, {0, 0, 0, 0, 0, 1, 2, 1, 0}, false, kSelect},
          {"preset", 90, {0, 0, 0, 0, 0, 1, 2, 1, 0}, false, kReject},
          {"preset", 72, {0, 0, 0, 0, 0, 1, 2, 1, 0}, false, ""}}},
        /* With a custom mix the preset row reaches 2 and loads the custom bytes. */
        {1, 0, 1, 0, 2, {{"preset", 92, {2, 0, 1, 0, 2, 0, 1, 0, 2}, true, kSelect}}},
        /* Lighting stepped back into the remastered triple: the mix becomes that preset. */
        {2, 1, 2, 0, 0, {{"lighting", 92, {1, 1, 2, 1, 0, 1, 2, 1, 0}, false, kSelect}}},
    };
    for (const Case &c : cases) {
        Stored(c.preset, c.m, c.t, c.l, c.d);
        Build();
        for (const Step &s : c.steps) {
            Fire(s.row, s.key);
            EXPECT_EQ(State(), s.state) << c.preset << " " << s.row << " " << s.key;
            EXPECT_EQ(graphics->IsCustomActive(), s.custom) << s.row;
            EXPECT_EQ(fake->options.renderMode, s.state[0]) << s.row;
            EXPECT_EQ(Sounds(), s.sound.empty() ? std::vector<std::string>{} : std::vector<std::string>{s.sound});
            EXPECT_EQ(Renderer(), std::vector<int>(s.state.begin() + 1, s.state.begin() + 5)) << s.row;
        }
        CloseDocument();
        graphics.reset();
    }
}

TEST_F(GraphicsOptions, LeavingAlwaysSavesAndEntryReloadsTheStoredModes)
{
    Stored(1, 1, 1, 1, 0);
    Build();
    EXPECT_TRUE(graphics->HandleEscape(UI_ACTION_BACK));
    EXPECT_EQ(fake->saves, 1);
    /* Changed elsewhere (the pause menu, a loaded save): the next entry shows and applies it. */
    Stored(2, 0, 2, 1, 2);
    ASSERT_TRUE(graphics->Initialize(owner.get(), &entry));
    EXPECT_EQ(State(), (std::vector<int>{2, 0, 2, 1, 2, 0, 2, 1, 2}));
    EXPECT_EQ(Renderer(), (std::vector<int>{0, 2, 1, 2}));
}

} // namespace
