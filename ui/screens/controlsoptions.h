/*
 * controlsoptions.h -- the controls sub-screen: the control layout (drawn by the owner's
 * document) and the two camera-invert settings, stepped by Left and Right. A change
 * takes effect at once through the game link; leaving the sub-screen writes the option
 * block. While shown, the 3D view behind the menu is darkened by a pre-fade colour.
 *
 * The layout is every control the game reads, as the game has them now (the keys
 * config.ini gave, the pad's buttons and sticks, and the menus' own keys), read again at
 * each entry.
 *
 * Data model (named by the owner, "controls"): "invert_x" and "invert_y" (0 normal, 1
 * inverted), "bindings" and "menu_bindings" (the play's rows and the menus' rows, each
 * of "action", "key" and "pad": texts to show, a "#" token where the input has a name in
 * the database) and the events "update_invert_x" and
 * "update_invert_y", which read the event's "key_identifier". The glyph preloader
 * "controls-bindings" loads the glyphs of the rows' texts.
 *
 * Platform services: the UI library; the renderer's pre-fade stack; the game link.
 */
#pragma once

#include <string>
#include <vector>

#include "ui/uitemplatecontroller.h"

/* The colour that darkens the 3D view behind the controls sub-screen. */
extern const float kControlsPreFadeColour[4];

/* The text shown for an input, by its name as config.ini writes it ("KEY_LSHIFT",
 * "GP1_BTN_A", "AXIS_GP1_LT"): the database token of a named key or pad input
 * ("#KeyLeftShift"), the character itself for letters and digits, the name made
 * readable for the rest; "-" for none (an empty name or "KEY_NONE"). */
std::string UI_InputLabel(const std::string &name);
/* The text shown for a list of inputs separated by spaces (keys pressed together joined
 * by '+'): each as UI_InputLabel gives it, a whole group as one (the four arrow keys,
 * the four d-pad buttons), each text once; several are translated and joined by ", ".
 * "-" for none. */
std::string UI_InputListLabel(const std::string &names);

class ShowControlsController : public UITemplateController {
public:
    /* One row of the control layout, as shown. */
    struct Binding {
        std::string action;
        std::string key;
        std::string pad;
    };

    ShowControlsController(Rml::Context *context, std::string model_name);

    /* animationend on the entry's element takes "onscreen" off it. */
    void ProcessEvent(Rml::Event &event) override;
    /* Writes the option block and lets the owner leave, taking the pre-fade colour off the
     * view (UI::SaveSettingsOnLeaving: a failed save keeps the player there once, with
     * its line). */
    bool HandleEscape(int escape_action) override;
    void AddGlyphPreloaders(GlyphPreloaderMap &preloaders) override;
    /* The base's set-up; then both settings are read again from the game and the view
     * behind darkened. The colour is pushed once however often the owner enters without
     * leaving, so each leave takes off exactly what the entries put on. */
    bool Initialize(UIController *owner, UI::MenuElement *entry) override;

    int GetInvertX() const { return invert_x; }
    const std::vector<Binding> &GetBindings() const { return bindings; }
    const std::vector<Binding> &GetMenuBindings() const { return menuBindings; }
    int GetInvertY() const { return invert_y; }
    bool IsPreFadePushed() const { return preFadePushed; }

private:
    /* The step of "update_invert_x" / "update_invert_y" on one axis. */
    void StepInvert(Rml::Event &event, int axis);
    /* The rows from the game's bindings now. */
    void RefreshBindings();

    int invert_x = 0;
    int invert_y = 0;
    std::vector<Binding> bindings;
    std::vector<Binding> menuBindings;
    bool preFadePushed = false;
};
