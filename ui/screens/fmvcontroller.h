/*
 * fmvcontroller.h -- the film screen (screen 1), laid over the films the film player
 * draws: a prompt that shows for three seconds on every showing, on every key during a
 * bonus-content film and when the window gains the focus; skipping (the back action,
 * and any key during the opening films), allowed only once the logo films have played
 * to their end; and, during a bonus-content film, the accept key toggling the pause.
 * Focus loss pauses the film.
 *
 * The two kinds of film are told apart by the film player's next state: the opening
 * films lead to the intro, the bonus-content films back to the bonus content.
 *
 * Data model "fmv": "is_pausable" (the film is a bonus-content one, evaluated when the
 * screen is shown), the event "update_on_keydown" for the document's key-downs, and
 * "gdc_demo" (always false).
 *
 * Platform services: the UI library; the film player through the game link (uilink.h).
 */
#pragma once

#include "ui/screens/screencontroller.h"
#include "ui/uitemplatecontroller.h"

/* Seconds the prompt stays; it goes on the first frame past them. */
#define FMV_PROMPT_SECONDS 3.0f

class FMVUIController : public ScreenController {
public:
    /* Builds the model and loads "fmv.rml". */
    explicit FMVUIController(Rml::Context *context);

    /* Shown: "is_pausable" from the film's next state, the prompt up, the screen element
     * focused. */
    void SetVisible(bool show) override;
    /* Counts the prompt's time while it shows and hides it past three seconds. */
    void Update(float dt) override;
    /* The back action attempts the skip and is taken; others go on to the document. */
    bool HandleAction(int action) override;
    void OnReload() override;

    /* The document's key-down: an opening film attempts the skip; a bonus-content film
     * shows the prompt, and Return toggles the pause with the start sound. */
    void UpdateOnKeyDown(Rml::DataModelHandle handle, Rml::Event &event, const Rml::VariantList &args);
    /* The window was hidden or lost the focus while the film played: pauses it. */
    void OnFocusLost();
    /* Sets or clears "showprompt" on the screen element and restarts the prompt's timer. */
    void SetPromptVisible(bool visible);

    bool IsPromptVisible() const { return promptVisible; }
    bool IsPaused() const { return paused; }
    bool IsPausable() const { return isPausable; }
    float GetPromptTimer() const { return promptTimer; }

private:
    /* The skip: asked of the film player only once the logo films were seen. */
    void Skip();

    UI::MenuElement screenEntry;
    bool isPausable = false;
    bool paused = false;
    bool promptVisible = true;
    float promptTimer = 0.f;
};
