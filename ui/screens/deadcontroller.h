/*
 * deadcontroller.h -- the game-over screen (screen 10) over the game-over cut-scene. Its
 * document uses the intro's element id "intro-screen". Skipping wants two deletes: the
 * first shows the prompt, a second while the prompt shows skips. The screen element
 * gets "onscreen" on every showing and loses it at the end of its animation.
 *
 * Platform services: the UI library; the game link (the cut-scene skip).
 */
#pragma once

#include "ui/screens/introcontroller.h"

class DeadUIController : public CutsceneScreenController {
public:
    /* Builds the model and loads "dead.rml". */
    explicit DeadUIController(Rml::Context *context);

    void ProcessEvent(Rml::Event &event) override;
    void SetVisible(bool visible) override;
    void OnReload() override;

protected:
    void Skip() override;
};
