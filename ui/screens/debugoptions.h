/*
 * debugoptions.h -- the debug options sub-screen: five developer settings, each a row
 * with its current value, stepped by Left and Right without wrap-around. The rows edit
 * the settings in place as one byte each and mirror them every frame, so a change made
 * elsewhere (the debug overlay's own switches, a reload) shows at once. A change of the
 * language or of the pseudo-localisation reloads every UI document.
 *
 * Data model (named by the owner, "debug-options"): "debug_options", the rows (each with
 * "value", "options" and "name"), and the event "update_option" with the row index.
 *
 * DebugForceCrash, the last row's setting, ends the program at the next Update with a
 * fatal error that the crash reporting records like any crash.
 *
 * Platform services: the UI library; the debug overlay's switches; the game link; SDL's
 * log.
 */
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/uitemplatecontroller.h"

/* Non-zero: the next Update of the debug options ends the program. */
extern uint8_t DebugForceCrash;

class DebugOptionsController : public UITemplateController {
public:
    struct DebugOption {
        int value = 0;
        uint8_t *target = nullptr;
        std::string name;
        std::vector<std::string> options;
        bool reload_ui = false;
    };

    DebugOptionsController(Rml::Context *context, std::string model_name);

    void ProcessEvent(Rml::Event &event) override;
    /* Adds "debug-options": the glyphs of every "DebugUI" text in every language. */
    void AddGlyphPreloaders(GlyphPreloaderMap &preloaders) override;
    /* The base's set-up; then the rows are built again from the settings. */
    bool Initialize(UIController *owner, UI::MenuElement *entry) override;
    /* Mirrors the settings into the rows; then a set DebugForceCrash ends the program. */
    void Update(float dt) override;

    /* A row over setting (null: logged and nothing added). */
    void AddOption(uint8_t *setting, const std::string &name, const std::vector<std::string> &labels, bool reload_ui);
    void ClearOptions();
    /* The step of "update_option" on the row of index (the event's key decides). */
    void UpdateOption(Rml::DataModelHandle handle, Rml::Event &event, const Rml::VariantList &arguments);
    /* What reloads every UI document (the UI root sets it). */
    void SetReloadAll(std::function<void()> reload) { reloadAll = std::move(reload); }

    const std::vector<DebugOption> &GetOptions() const { return options; }

private:
    std::vector<DebugOption> options;
    std::function<void()> reloadAll;
};
