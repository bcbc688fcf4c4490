/*
 * tarquiroot.h -- the UI root behind TarqUI (tarqui.h): it starts the UI library with
 * the game's system, file, render and bitmap-font interfaces, registers the game's style
 * properties, elements and fonts, owns every screen controller and option sub-screen,
 * switches the shown screen by game state (screen ids are the game-state numbers), turns
 * input into UI actions (uicommon.h), and updates and draws the active screen once per
 * frame from the renderer's overlay step.
 *
 * Without a renderer (tests, a headless run) everything runs but the drawing, which
 * reaches the kit only through a render interface that was initialised.
 *
 * Platform services: SDL (window size, events, log); the renderer's render context; the
 * game link (uilink.h).
 */
#pragma once

#include <RmlUi/Core.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/fileinterface_tarq.h"
#include "ui/renderinterface_forge.h"
#include "ui/systeminterface_tarq.h"
#include "ui/uicommon.h"
#include "ui/uilink.h"

union SDL_Event;
struct SDL_Window;

namespace Rml {
namespace BMFont {
class FontEngineInterfaceBitmap;
}
} // namespace Rml

class UIController;
class UITemplateController;
class InGameUIController;
class LoadingUIController;
class FMVUIController;
class IntroUIController;
class LevelSelectUIController;
class DemoUIController;
class CreditsUIController;
class ContinueUIController;
class DeadUIController;
class BonusContentUIController;
class FrontendUIController;
class ShowControlsController;
class AudioOptionsController;
class DisplayOptionsController;
class GraphicsOptionsController;
class DebugOptionsController;
class ScrollReaderController;
class ActionBtnElement;
class DataElement;

/* Frames of UI actions swallowed after a switch to loading or to an id without a screen. */
#define UI_INPUT_SETTLE_FRAMES 2
/* The layout's reference height (dp ratio 1) and its largest size. */
#define UI_REFERENCE_HEIGHT 1080
#define UI_MAX_LAYOUT_WIDTH 3840
#define UI_MAX_LAYOUT_HEIGHT 2160

/* The UI area of a window: a 16:9 box centred in it, laid out at most at 3840 by 2160
 * and scaled up by the render interface beyond. */
struct UIViewport {
    int x, y, width, height;
    float scale;
};

class TarqUIRoot : public Rml::EventListener {
public:
    explicit TarqUIRoot(SDL_Window *window);
    ~TarqUIRoot() override;
    void ProcessEvent(Rml::Event &event) override;

    /* The UI area for a window of w by h pixels. */
    static UIViewport ComputeViewport(int w, int h);
    /* A document's own backdrop (its body's background colour and gradients, at its
     * opacity) over the whole window of w by h pixels whose UI area is vp, as a page's
     * backdrop covers its whole canvas: quads in context units, each gradient held at its
     * end colours beyond the body's box, appended to vertices and indices. Nothing when
     * the body does not cover the UI area or paints no backdrop. The render interface
     * draws them in the bars around the UI area, where the library cannot reach. */
    static void WindowBackdrop(Rml::Element *document, const UIViewport &vp, int w, int h,
                               std::vector<Rml::Vertex> &vertices, std::vector<int> &indices);

    /* Builds every screen but the loading and film screens; called once by the first
     * completed loading. */
    void CreateScreens();
    /* Reloads every UI document (screens not built yet are skipped). */
    void Reload();
    /* The overlay step: the active screen's Update with dt (seconds), the context's
     * update, its drawing into the renderer's frame, and the input settle countdown. */
    void Render(float dt);
    /* Every SDL event the main loop drains. */
    void OnSDLEvent(const SDL_Event &event);
    /* Hides the active screen and shows the screen of that id. */
    void SwitchScreen(int screen);
    void SetFrontendMenuState(int state);
    void OnPanelInit();
    void OnPanelShow();
    void OnPanelHide();
    void OnTallyStart();
    void ShowIngameOverlay();
    /* True on the logos and loading screens, and on the in-game screen while it holds
     * the input. */
    bool IsHoldingInput();

    /* At shutdown, before the settings are written: a display change the player has not
     * kept gives way to the settings in force before it. */
    void DiscardUnkeptDisplayChange();

    /* Whether the active screen took an action (lowest newly pressed first). */
    bool DispatchUIActions();
    /* Injects new presses and releases as key events; whether any action changed. */
    bool InjectUIActionKeys();

    Rml::Context *GetContext() const { return context; }
    int GetCurrentScreenId() const { return currentScreen; }
    int GetInputSettleCounter() const { return inputSettle; }
    UIController *GetActiveScreen() const { return activeScreen; }
    /* The controller of a screen id (null when it has none or it is not built). */
    UIController *GetScreen(int screen) const;
    bool AreScreensBuilt() const { return screensBuilt; }
    bool IsActionLatched(int action) const
    {
        return action >= 0 && action < UI_ACTION_COUNT && actionLatch[action] != 0;
    }
    GraphicsOptionsController *GetGraphicsOptions() const { return graphicsOptions.get(); }
    DisplayOptionsController *GetDisplayOptions() const { return displayOptions.get(); }
    InGameUIController *GetInGame() const { return inGame.get(); }
    FMVUIController *GetFMV() const { return fmv.get(); }
    FrontendUIController *GetFrontend() const { return frontend.get(); }
    /* Makes screen the active one (shown as it is) and gives back the one before: tests
     * offer actions to a screen of their own. */
    UIController *ReplaceActiveScreen(UIController *screen)
    {
        UIController *before = activeScreen;
        activeScreen = screen;
        return before;
    }
    /* How many times every document was loaded again after a window change. */
    int GetResizeReloads() const { return resizeReloads; }
    /* The clock the UI's animations run on (SDL's counter unless a test sets its own). */
    SystemInterface_Tarq &GetSystemInterface() { return systemInterface; }

private:
    void SettleActions();
    void OnWindowEvent(const SDL_Event &event);
    /* Lays the UI out for a drawn area of w by h pixels: a new box moves the viewport and
     * reloads every document. */
    void LayOutFor(int w, int h);
    /* The size of the frame the UI draws into, when the renderer has one. */
    bool DrawnSize(int *w, int *h) const;
    void ReloadDocuments();
    void InitialiseRenderInterface();
    /* Every screen but the loading and film screens, and the option sub-screens; the
     * screens go before the sub-screens their documents listen to. */
    void DestroyBuiltScreens();
    void DestroySubScreens();

    SystemInterface_Tarq systemInterface;
    RenderInterface_TheForge renderInterface;
    FileInterface_Tarq fileInterface;
    Rml::Context *context = nullptr;
    std::unique_ptr<Rml::BMFont::FontEngineInterfaceBitmap> fontEngine;
    std::unique_ptr<Rml::ElementInstancerGeneric<ActionBtnElement>> actionBtnInstancer;
    std::unique_ptr<Rml::ElementInstancerGeneric<DataElement>> dataInstancer;
    unsigned char actionLatch[UI_ACTION_COUNT] = {};
    int currentScreen = UI_SCREEN_NONE;
    int inputSettle = 0;
    UIController *activeScreen = nullptr;
    bool screensBuilt = false;
    bool libraryStarted = false;
    bool renderReady = false;
    UIViewport viewport = {0, 0, 0, 0, 1.f};
    /* The pixel size the viewport was computed for. */
    int laidOutWidth = 0, laidOutHeight = 0;

    std::unique_ptr<InGameUIController> inGame;
    std::unique_ptr<LoadingUIController> loading;
    std::unique_ptr<FMVUIController> fmv;
    std::unique_ptr<IntroUIController> intro;
    std::unique_ptr<LevelSelectUIController> levelSelect;
    std::unique_ptr<DemoUIController> demo;
    std::unique_ptr<CreditsUIController> credits;
    std::unique_ptr<ContinueUIController> continueScreen;
    std::unique_ptr<DeadUIController> dead;
    std::unique_ptr<BonusContentUIController> bonusContent;
    std::unique_ptr<FrontendUIController> frontend;

    std::unique_ptr<ShowControlsController> showControls;
    std::unique_ptr<AudioOptionsController> audioOptions;
    std::unique_ptr<DisplayOptionsController> displayOptions;
    std::unique_ptr<GraphicsOptionsController> graphicsOptions;
    std::unique_ptr<DebugOptionsController> debugOptions;
    std::unique_ptr<ScrollReaderController> scrollReader;

    int resizeReloads = 0;
};

