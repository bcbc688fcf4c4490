/*
 * loadingcontroller.h -- the loading screen (screen 11): the loading panel with its
 * entrance animation, and the loading icon once the screen has been up for a second, so
 * that a short load shows no icon at all. The data model "loading" tells the document
 * whether the start-up preload of the high-definition assets was pending during this
 * showing ("is_startup_preload": it stays true until the screen is shown or hidden
 * again) and whether the icon is up ("show_icon").
 *
 * The screen takes no input: while it is active the UI root offers none, and an action
 * offered directly takes only the back action, which hides both elements' classes.
 *
 * Platform services: the UI library; the renderer's high-definition asset manager.
 */
#pragma once

#include "ui/screens/screencontroller.h"
#include "ui/uitemplatecontroller.h"

/* Seconds the screen is up before the loading icon shows. */
#define LOADING_ICON_DELAY 1.0f

class LoadingUIController : public ScreenController {
public:
    /* Builds the model and loads "loading.rml". */
    explicit LoadingUIController(Rml::Context *context);

    /* Takes the "onscreen" class off the panel or the icon when its animation ends. */
    void ProcessEvent(Rml::Event &event) override;
    /* Latches the start-up preload flag; shows the icon once a second has passed. */
    void Update(float dt) override;
    /* Every showing and hiding starts again with both flags false and the timer at 0. */
    void SetVisible(bool show) override;
    /* The back action clears both flags and classes and is taken; others are not. */
    bool HandleAction(int action) override;
    void OnReload() override;

    bool IsStartupPreloadSeen() const { return isStartupPreload; }
    bool IsIconShown() const { return showIcon; }
    float GetIconTimer() const { return iconTimer; }

    /* Whether the start-up preload is pending (HDAssetsIsStartupPreload; tests replace it). */
    static int (*startupPreloadQuery)(void);

private:
    /* Both flags false, the timer 0, both variables dirty. */
    void ClearFlags();

    UI::MenuElement screenEntry;
    UI::MenuElement iconEntry;
    bool isStartupPreload = false;
    bool showIcon = false;
    float iconTimer = 0.f;
};
