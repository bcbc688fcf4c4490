/*
 * controlsoptions.h -- the controls sub-screen: the control layout (drawn by the owner's
 * document) and the two camera-invert settings, stepped by Left and Right. A change
 * takes effect at once through the game link; leaving the sub-screen writes the option
 * block. While shown, the 3D view behind the menu is darkened by a pre-fade colour.
 *
 * Data model (named by the owner, "controls"): "invert_x" and "invert_y" (0 normal, 1
 * inverted) and the events "update_invert_x" and "update_invert_y", which read the
 * event's "key_identifier".
 *
 * Platform services: the UI library; the renderer's pre-fade stack; the game link.
 */
#pragma once

#include "ui/uitemplatecontroller.h"

/* The colour that darkens the 3D view behind the controls sub-screen. */
extern const float kControlsPreFadeColour[4];

class ShowControlsController : public UITemplateController {
public:
    ShowControlsController(Rml::Context *context, std::string model_name);

    /* animationend on the entry's element takes "onscreen" off it. */
    void ProcessEvent(Rml::Event &event) override;
    /* Writes the option block, takes the pre-fade colour off the view; always true. */
    bool HandleEscape(int escape_action) override;
    void AddGlyphPreloaders(GlyphPreloaderMap &preloaders) override;
    /* The base's set-up; then both settings are read again from the game and the view
     * behind darkened. The colour is pushed once however often the owner enters without
     * leaving, so each leave takes off exactly what the entries put on. */
    bool Initialize(UIController *owner, UI::MenuElement *entry) override;

    int GetInvertX() const { return invert_x; }
    int GetInvertY() const { return invert_y; }
    bool IsPreFadePushed() const { return preFadePushed; }

private:
    /* The step of "update_invert_x" / "update_invert_y" on one axis. */
    void StepInvert(Rml::Event &event, int axis);

    int invert_x = 0;
    int invert_y = 0;
    bool preFadePushed = false;
};
