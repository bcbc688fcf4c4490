/*
 * graphicsoptions.h -- the graphics sub-screen and the render preset of the whole game: the
 * classic look (0), the remastered look (1), or a custom mix (2) of the renderer's four
 * modes (meshes 0..1, textures 0..2, lighting 0..1, retro display shader 0..2). A mix that
 * equals a preset's modes is that preset; the custom preset exists only while the custom
 * bytes of the option block hold a mix that is not a preset.
 *
 * Built once at start-up, it applies the stored settings to the renderer; the UI root runs
 * CycleRenderMode on every new press of the select action, on any screen. Every change
 * takes effect at once and is stored in the option block; the save file is written when
 * the player leaves the sub-screen.
 *
 * Platform services: the UI library; the renderer's mode setters; the game link (option
 * block, global save).
 */
#pragma once

#include "source/csource/app/save.h"
#include "ui/uitemplatecontroller.h"

#define RENDER_PRESET_CLASSIC 0
#define RENDER_PRESET_REMASTERED 1
#define RENDER_PRESET_CUSTOM 2

class GraphicsOptionsController : public UITemplateController {
public:
    GraphicsOptionsController(Rml::Context *context, std::string model_name);

    void ProcessEvent(Rml::Event &event) override;
    /* Saves the options, then lets the owner leave (UI::SaveSettingsOnLeaving: a failed
     * save keeps the player there once, with its line). */
    bool HandleEscape(int escape_action) override;
    void AddGlyphPreloaders(GlyphPreloaderMap &preloaders) override;
    /* The base's, then the modes reloaded from the option block and applied. */
    bool Initialize(UIController *owner, UI::MenuElement *entry) override;

    /* The next preset (wrapping after the last one that exists), applied; nothing saved. */
    void CycleRenderMode();

    int GetRenderPreset() const { return renderMode; }
    bool IsCustomActive() const { return customActive; }
    /* Model, texture, lighting and display modes as shown. */
    int GetMode(int which) const;
    /* For tests of the UI root's toggle: pretend a custom mix exists. */
    void SetCustomPresetExists(bool exists) { customActive = exists; }

private:
    void UpdateRenderMode(Rml::DataModelHandle, Rml::Event &event, const Rml::VariantList &);
    void StepModeSetting(Rml::Event &event, int *mode, const char *name, int highest, uint8_t OptionBlock::*custom);
    void ApplyToRenderer();
    void ApplyRenderPreset();
    void RefreshCustomActive();
    void LoadGraphicsFromOptions();
    void Dirty(const char *name);

    int renderMode = RENDER_PRESET_REMASTERED;
    int modelMode = 1;
    int textureMode = 1;
    int lightingMode = 1;
    int displayMode = 0;
    bool customActive = false;
};
