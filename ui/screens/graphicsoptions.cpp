/*
 * graphicsoptions.cpp -- the graphics sub-screen and the render preset.
 */
#include "ui/screens/graphicsoptions.h"

#include "render/renderer.h"
#include "ui/screens/optionstore.h"

namespace {

/* Whether the modes are one of the two fixed presets' combinations. */
bool IsPresetTriple(int model, int texture, int lighting)
{
    return (model == 0 && texture == 0 && lighting == 0) || (model == 1 && texture == 2 && lighting == 1);
}

} // namespace

GraphicsOptionsController::GraphicsOptionsController(Rml::Context *context_, std::string model_name)
    : UITemplateController(context_, std::move(model_name))
{
    if (modelConstructor) {
        modelConstructor.Bind("custom_active", &customActive);
        modelConstructor.Bind("render_mode", &renderMode);
        modelConstructor.Bind("model_mode", &modelMode);
        modelConstructor.Bind("texture_mode", &textureMode);
        modelConstructor.Bind("lighting_mode", &lightingMode);
        modelConstructor.Bind("display_mode", &displayMode);
        modelConstructor.BindEventCallback("update_render_mode", &GraphicsOptionsController::UpdateRenderMode, this);
        struct Row {
            const char *event, *name;
            int *mode;
            int highest;
            uint8_t OptionBlock::*custom;
        };
        const Row rows[] = {
            {"update_model_mode", "model_mode", &modelMode, 1, &OptionBlock::modelMode},
            {"update_texture_mode", "texture_mode", &textureMode, 2, &OptionBlock::textureMode},
            {"update_lighting_mode", "lighting_mode", &lightingMode, 1, &OptionBlock::lightingMode},
            {"update_display_mode", "display_mode", &displayMode, 2, &OptionBlock::displayMode},
        };
        for (const Row &row : rows)
            modelConstructor.BindEventCallback(row.event, [this, row](Rml::DataModelHandle, Rml::Event &event, const Rml::VariantList &) {
                StepModeSetting(event, row.mode, row.name, row.highest, row.custom);
            });
    }
    LoadGraphicsFromOptions();
    ApplyToRenderer();
}

int GraphicsOptionsController::GetMode(int which) const
{
    const int modes[4] = {modelMode, textureMode, lightingMode, displayMode};
    return which >= 0 && which < 4 ? modes[which] : 0;
}

void GraphicsOptionsController::Dirty(const char *name)
{
    if (modelHandle)
        modelHandle.DirtyVariable(name);
}

void GraphicsOptionsController::ApplyToRenderer()
{
    RendererSetModelMode(modelMode);
    RendererSetTextureMode(textureMode);
    RendererSetLightingMode(lightingMode);
    RendererSetRetroShader(displayMode == 1 || displayMode == 2 ? displayMode : 0);
}

void GraphicsOptionsController::ApplyRenderPreset()
{
    const OptionBlock &options = UI::LiveOptionBlock();
    const bool custom = renderMode == RENDER_PRESET_CUSTOM;
    Dirty("model_mode");
    modelMode = custom ? options.modelMode : renderMode;
    Dirty("texture_mode");
    textureMode = custom ? options.textureMode : (renderMode != 0 ? 2 : 0);
    Dirty("lighting_mode");
    lightingMode = custom ? options.lightingMode : renderMode;
    Dirty("display_mode");
    displayMode = custom ? options.displayMode : 0;
}

void GraphicsOptionsController::RefreshCustomActive()
{
    Dirty("custom_active");
    if (!IsPresetTriple(modelMode, textureMode, lightingMode)) {
        customActive = true;
        return;
    }
    customActive = displayMode != 0;
    if (displayMode == 0) {
        /* The mix is a preset now: the custom bytes follow it, so no custom preset is left. */
        OptionBlock &options = UI::LiveOptionBlock();
        options.modelMode = uint8_t(modelMode);
        options.textureMode = uint8_t(textureMode);
        options.lightingMode = uint8_t(lightingMode);
        options.displayMode = 0;
    }
}

void GraphicsOptionsController::LoadGraphicsFromOptions()
{
    Dirty("render_mode");
    const int stored = UI::LiveOptionBlock().renderMode;
    renderMode = RENDER_PRESET_CUSTOM;
    ApplyRenderPreset();
    RefreshCustomActive();
    renderMode = stored;
    ApplyRenderPreset();
}

bool GraphicsOptionsController::Initialize(UIController *owner_, UI::MenuElement *entry_)
{
    if (!UITemplateController::Initialize(owner_, entry_))
        return false;
    LoadGraphicsFromOptions();
    ApplyToRenderer();
    return true;
}

void GraphicsOptionsController::UpdateRenderMode(Rml::DataModelHandle, Rml::Event &event, const Rml::VariantList &)
{
    Dirty("render_mode");
    const int step = UI::EventStep(event);
    if (step == 0)
        return;
    const int highest = customActive ? RENDER_PRESET_CUSTOM : RENDER_PRESET_REMASTERED;
    int next = renderMode + step;
    if (next < 0 || next > highest) {
        next = next < 0 ? 0 : highest;
        UI::PlaySound(UI_SOUND_REJECT);
    } else {
        UI::PlaySound(UI_SOUND_SELECT);
    }
    renderMode = next;
    ApplyRenderPreset();
    UI::LiveOptionBlock().renderMode = uint8_t(renderMode);
    ApplyToRenderer();
}

void GraphicsOptionsController::StepModeSetting(Rml::Event &event, int *mode, const char *name, int highest,
                                                uint8_t OptionBlock::*custom)
{
    Dirty(name);
    const int step = UI::EventStep(event);
    if (step == 0)
        return;
    int next = *mode + step;
    if (next < 0 || next > highest) {
        next = next < 0 ? 0 : highest;
        UI::PlaySound(UI_SOUND_REJECT);
    } else {
        UI::PlaySound(UI_SOUND_SELECT);
    }
    *mode = next;
    RefreshCustomActive();
    Dirty("render_mode");
    OptionBlock &options = UI::LiveOptionBlock();
    if (!IsPresetTriple(modelMode, textureMode, lightingMode) || displayMode != 0) {
        renderMode = RENDER_PRESET_CUSTOM;
        options.modelMode = uint8_t(modelMode);
        options.textureMode = uint8_t(textureMode);
        options.lightingMode = uint8_t(lightingMode);
        options.displayMode = uint8_t(displayMode);
    } else {
        renderMode = modelMode;
    }
    options.*custom = uint8_t(*mode);
    options.renderMode = uint8_t(renderMode);
    ApplyRenderPreset();
    ApplyToRenderer();
}

void GraphicsOptionsController::CycleRenderMode()
{
    OptionBlock &options = UI::LiveOptionBlock();
    const int highest = customActive ? RENDER_PRESET_CUSTOM : RENDER_PRESET_REMASTERED;
    int next = options.renderMode + 1;
    if (next > highest)
        next = 0;
    options.renderMode = uint8_t(next);
    Dirty("render_mode");
    renderMode = next;
    ApplyRenderPreset();
    ApplyToRenderer();
}

bool GraphicsOptionsController::HandleEscape(int)
{
    return UI::SaveSettingsOnLeaving(*this);
}

void GraphicsOptionsController::AddGlyphPreloaders(GlyphPreloaderMap &preloaders)
{
    /* The display sub-screen's preloader: both name the same key. */
    preloaders["display-options"] = [](Rml::FontFaceHandle face) { return UI::PreloadTranslatedGlyphs(face, {""}); };
}

void GraphicsOptionsController::ProcessEvent(Rml::Event &event)
{
    if (event.GetId() == Rml::EventId::Animationend && event.GetCurrentElement())
        event.GetCurrentElement()->SetClass("onscreen", false);
}
