/*
 * introcontroller.h -- the intro screen (screen 7) over the opening cut-scene, and the
 * base it shares with the game-over screen: the element "intro-screen", a skip prompt
 * (the class "showprompt") shown on the document's request through "display_prompt" and
 * hidden once it has shown for more than three seconds, and the delete action, which
 * skips. The intro skips on the first delete.
 *
 * Platform services: the UI library; the game link (the cut-scene skip).
 */
#pragma once

#include "ui/screens/screencontroller.h"
#include "ui/uitemplatecontroller.h"

/* Seconds a skip prompt shows. */
#define CUTSCENE_PROMPT_SECONDS 3.0f

class CutsceneScreenController : public ScreenController {
public:
    CutsceneScreenController(Rml::Context *context, std::string document_path, const std::string &model_name);

    /* Counts the prompt's time; hides it once shown for more than three seconds. */
    void Update(float seconds) override;
    /* Shown: the screen element is focused. */
    void SetVisible(bool visible) override;
    /* The delete action skips (or on the game-over screen first asks); every other
     * action goes to the document. */
    bool HandleAction(int action) override;
    void OnReload() override;

    void SetPromptVisible(bool visible);
    bool IsPromptVisible() const { return promptVisible; }
    float GetPromptTimer() const { return promptTimer; }
    Rml::Element *GetScreenElement() const { return screenEntry.element; }

protected:
    /* The screen's onEscape. */
    virtual void Skip() = 0;
    /* Raises the game's cut-scene skip request. */
    static void RequestSkip();

    UI::MenuElement screenEntry;
    bool promptVisible = false;
    float promptTimer = 0.f;
};

class IntroUIController : public CutsceneScreenController {
public:
    /* Builds the model and loads "intro.rml". */
    explicit IntroUIController(Rml::Context *context);

protected:
    void Skip() override;
};
