/*
 * creditscontroller.h -- the credits screen (screen 6). The credits text, a markup
 * fragment beside the UI documents, fills the box "scroll-box" of "credits-screen" each
 * time the document loads. After a start delay the box scrolls up at 210 / 1080 of its
 * client height per second; holding up or down scrolls five times as fast backwards or
 * forwards. At the end (the box's greatest offset plus 200 pixels) or on the back action
 * the game goes where the credits return mode says: the title menu (0), the island map
 * (1) or the title screen's options (any other). While shown, the 3D view is held at
 * 16:9 and the game runs at half speed.
 *
 * Data model "credits": the getters "is_zudoz" (mode 1) and "is_crystal" (mode 0) and the
 * event "update_velocity" (true on key down, false on key up).
 *
 * Platform services: the UI library and its file interface; the renderer's aspect
 * override; the game link; SDL's log.
 */
#pragma once

#include <functional>

#include "ui/screens/screencontroller.h"
#include "ui/uitemplatecontroller.h"

/* Scroll speeds per 1080 pixels of the box's client height, the seconds of scaled time
 * before the credits move, and the pixels scrolled past the box's greatest offset. */
#define CREDITS_SPEED_PER_1080 210.0
#define CREDITS_FAST_SPEED_PER_1080 1050.0
#define CREDITS_START_DELAY 1.0f
#define CREDITS_END_MARGIN 200.f
/* The 3D view's aspect while the credits show, and the game speed while they roll. */
#define CREDITS_ASPECT 1.7777778f
#define CREDITS_GAME_SPEED 0.5f

class CreditsUIController : public ScreenController {
public:
    /* Builds the model and loads "credits.rml"; credits_file is under the UI folder. */
    CreditsUIController(Rml::Context *context, std::string credits_file);

    void ProcessEvent(Rml::Event &event) override;
    void Update(float seconds) override;
    /* The aspect override first; then shown, focused and the credits started. */
    void SetVisible(bool visible) override;
    /* The back action leaves (select sound); every other action goes to the document. */
    bool HandleAction(int action) override;
    /* The screen entry, the credits text into the box, then the base's set-up. */
    void OnReload() override;

    /* The handler of "update_velocity". */
    void UpdateVelocity(Rml::DataModelHandle handle, Rml::Event &event, const Rml::VariantList &arguments);
    /* Normal speed and aspect, hidden, and on to the next game state. */
    void FinishCredits();
    /* What sets the title screen's menu state (the UI root sets it). */
    void SetFrontendMenuStateCall(std::function<void(int)> call) { setFrontendMenuState = std::move(call); }

    const std::string &GetCreditsFile() const { return creditsFile; }
    float GetScrollPos() const { return scrollPos; }
    float GetScrollVelocity() const { return scrollVelocity; }
    float GetScrollEnd() const { return scrollEnd; }
    bool IsScrollStarted() const { return scrollStarted; }
    Rml::Element *GetScrollBox() const { return scrollBox; }

private:
    void ResetScroll();

    UI::MenuElement screenEntry;
    Rml::Element *scrollBox = nullptr;
    std::string creditsFile;
    float scrollPos = 0.f;
    float scrollVelocity = 0.f;
    float scrollEnd = 0.f;
    bool scrollStarted = false;
    float startTimer = 0.f;
    std::function<void(int)> setFrontendMenuState;
};
