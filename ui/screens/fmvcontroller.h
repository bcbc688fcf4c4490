/*
 * fmvcontroller.h -- the film screen (screen 1): the skip prompt over a playing film.
 * For now it shows its document with the data model "fmv", sets the class "showprompt"
 * on request, and remembers a pause by focus loss.
 *
 * Platform services: the UI library.
 */
#pragma once

#include "ui/screens/screencontroller.h"

class FMVUIController : public ScreenController {
public:
    explicit FMVUIController(Rml::Context *context);
    /* The window was hidden or lost focus while the film played. */
    void OnFocusLost();
    /* Sets or clears "showprompt" on the document and restarts the prompt's timer. */
    void SetPromptVisible(bool visible);
    bool IsPromptVisible() const { return promptVisible; }
    bool IsPausedByFocusLoss() const { return pausedByFocusLoss; }

private:
    bool promptVisible = false;
    bool pausedByFocusLoss = false;
    float promptTimer = 0.f;
};
