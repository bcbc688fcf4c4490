/*
 * continuecontroller.h -- the continue screen (screen 9), after the last life is lost:
 * yes restores the lives and returns to the island map, no ends the game through the
 * game-over state; the back action counts as yes and also releases the pause the screen
 * set when it was shown.
 *
 * Data model "continue": the event "continue" (true for yes), sent by the buttons
 * "continue-yes-button" and "continue-no-button" of "continue-screen".
 *
 * Platform services: the UI library; the game link (game state, pause, world restart,
 * new-game flag, fades).
 */
#pragma once

#include "ui/screens/screencontroller.h"
#include "ui/uitemplatecontroller.h"

class ContinueUIController : public ScreenController {
public:
    /* Builds the model and loads "continue.rml". */
    explicit ContinueUIController(Rml::Context *context);

    void ProcessEvent(Rml::Event &event) override;
    void Update(float seconds) override;
    void SetVisible(bool visible) override;
    bool HandleAction(int action) override;
    void OnReload() override;
    /* The handler of "continue". */
    void OnContinue(Rml::DataModelHandle handle, Rml::Event &event, const Rml::VariantList &arguments);

    Rml::Element *GetScreenElement() const { return screenEntry.element; }

private:
    UI::MenuElement screenEntry;
};
