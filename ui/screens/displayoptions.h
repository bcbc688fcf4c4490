/*
 * displayoptions.h -- the display sub-screen: window mode, resolution, refresh rate, sync,
 * anti-aliasing, occlusion and mesh quality, applied and then kept or reverted.
 *
 * Platform services: the UI library.
 */
#pragma once

#include "ui/uitemplatecontroller.h"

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
