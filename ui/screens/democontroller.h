/*
 * democontroller.h -- the demo screen (screen 2) over the attract mode's recorded demo:
 * the accept action ends it and returns to the main menu; every other action goes to the
 * document. The screen element "demo-screen" gets "onscreen" on every showing.
 *
 * Platform services: the UI library; the game link (the game state).
 */
#pragma once

#include "ui/screens/screencontroller.h"
#include "ui/uitemplatecontroller.h"

class DemoUIController : public ScreenController {
public:
    /* Builds the model and loads "demo.rml". */
    explicit DemoUIController(Rml::Context *context);

    void ProcessEvent(Rml::Event &event) override;
    void SetVisible(bool visible) override;
    bool HandleAction(int action) override;
    void OnReload() override;

    Rml::Element *GetScreenElement() const { return screenEntry.element; }

private:
    UI::MenuElement screenEntry;
};
