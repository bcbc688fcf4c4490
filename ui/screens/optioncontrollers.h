/*
 * optioncontrollers.h -- the option sub-screens the title and in-game screens embed:
 * controls, audio, display, graphics and debug options, and the licence reader (the
 * controls and debug options and the reader have their own headers, included here). Each
 * owns its data model; for now they hold only what the UI root asks of them (the
 * graphics preset that the select action cycles, the display keep timer).
 *
 * Platform services: the UI library.
 */
#pragma once

#include "ui/screens/controlsoptions.h"
#include "ui/screens/debugoptions.h"
#include "ui/screens/scrollreader.h"
#include "ui/uitemplatecontroller.h"

class AudioOptionsController : public UITemplateController {
public:
    AudioOptionsController(Rml::Context *context, std::string model_name);
};

/* Seconds the player has to keep a new display mode. */
#define DISPLAY_KEEP_SECONDS 15.f

class DisplayOptionsController : public UITemplateController {
public:
    DisplayOptionsController(Rml::Context *context, std::string model_name);
    /* While a display change waits for the player's word, the keep countdown starts
     * again at 15 seconds; otherwise nothing. */
    void RestartKeepTimer();
    /* A display change now waits for the player's word. */
    void BeginKeepCountdown();
    float GetKeepTimer() const { return keepTimer; }
    bool IsKeepPending() const { return keepPending; }

private:
    bool keepPending = false;
    float keepTimer = 0.f;
};

class GraphicsOptionsController : public UITemplateController {
public:
    GraphicsOptionsController(Rml::Context *context, std::string model_name);
    /* The next render preset: after two presets it wraps, after three when a custom
     * preset exists. Stored in the model as "render_preset". */
    void CycleRenderMode();
    int GetRenderPreset() const { return renderPreset; }
    void SetCustomPresetExists(bool exists) { customExists = exists; }

private:
    int renderPreset = 0;
    bool customExists = false;
};
