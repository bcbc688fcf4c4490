/*
 * tarquiroot.cpp -- the UI root: start-up and shutdown of the UI library, the screens, their
 * switching, the UI actions, window events and the per-frame step.
 */
#include "ui/tarquiroot.h"

#include <SDL.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <RmlUi/Core/ElementDocument.h>
#include <RmlUi/Core/Factory.h>
#include <RmlUi/Core/StyleSheetSpecification.h>

#include "render/render_context.h"
#include "ui/fontengine_bitmap.h"
#include "ui/fontface.h"
#include "ui/screens/bonuscontentcontroller.h"
#include "ui/screens/continuecontroller.h"
#include "ui/screens/creditscontroller.h"
#include "ui/screens/deadcontroller.h"
#include "ui/screens/democontroller.h"
#include "ui/screens/fmvcontroller.h"
#include "ui/screens/frontendcontroller.h"
#include "ui/screens/ingamecontroller.h"
#include "ui/screens/introcontroller.h"
#include "ui/screens/levelselectcontroller.h"
#include "ui/screens/loadingcontroller.h"
#include "ui/screens/optioncontrollers.h"
#include "ui/uielements.h"
#include "ui/uilink.h"

namespace {

/* Bitmap-font files registered at start-up: sizes 1..256 of the title face and 1..150
 * of the text face; the engine registers each file that exists and loads a face when a
 * document first asks for it. */
const int kTitleFontSizes = 256;
const int kTextFontSizes = 150;

const char *const kSoundKeywords = "none, select, start, reject, life, crystal";

struct CustomProperty {
    const char *name;
    const char *defaultValue;
    const char *parser;
    const char *parameters;
};
const CustomProperty kCustomProperties[] = {
    {"x-tarq-sound-nav", "none", "keyword", kSoundKeywords},
    {"x-tarq-sound-select", "none", "keyword", kSoundKeywords},
    {"x-tarq-ingame-left-onscreen", "271dp", "number_length_percent", ""},
    {"x-tarq-ingame-left-offscreen", "-200%", "number_length_percent", ""},
    {"x-tarq-ingame-right-onscreen", "240dp", "number_length_percent", ""},
    {"x-tarq-ingame-right-offscreen", "-200%", "number_length_percent", ""},
};

/* Window size used when there is no window (a headless root). */
const int kHeadlessWidth = 1920, kHeadlessHeight = 1080;

} // namespace

UIViewport TarqUIRoot::ComputeViewport(int w, int h)
{
    UIViewport vp = {0, 0, 0, 0, 1.f};
    if (w <= 0 || h <= 0)
        return vp;
    const float wide = 1.7777778f;
    const float aspect = float(w) / float(h);
    int bw = w, bh = h;
    if (aspect > wide) {
        bw = int((long long)h * 16 / 9);
    } else if (aspect < wide) {
        bh = int((long long)w * 9 / 16);
    }
    vp.x = abs(bw - w) / 2;
    vp.y = abs(bh - h) / 2;
    if (bh > UI_MAX_LAYOUT_HEIGHT) {
        vp.scale = float(bh) / float(UI_MAX_LAYOUT_HEIGHT);
        bw = UI_MAX_LAYOUT_WIDTH;
        bh = UI_MAX_LAYOUT_HEIGHT;
    }
    vp.width = bw;
    vp.height = bh;
    return vp;
}

void TarqUIRoot::WindowBackdrop(Rml::Element *document, const UIViewport &vp, int w, int h,
                                std::vector<Rml::Vertex> &vertices, std::vector<int> &indices)
{
    if (!document || vp.width <= 0 || vp.height <= 0 || w <= 0 || h <= 0 || !(vp.scale > 0.f))
        return;
    const Rml::ComputedValues &cv = document->GetComputedValues();
    const float opacity = cv.opacity;
    if (!(opacity > 0.f))
        return;
    /* The body's box, as the library paints backgrounds and decorators into it; it must
     * reach every edge of the UI area to be carried on beyond them. */
    const Rml::Vector2f at = document->GetAbsoluteOffset(Rml::BoxArea::Padding);
    const Rml::Vector2f size = document->GetBox().GetSize(Rml::BoxArea::Padding);
    const float slack = 0.5f;
    if (at.x > slack || at.y > slack || at.x + size.x < float(vp.width) - slack ||
        at.y + size.y < float(vp.height) - slack)
        return;
    /* The window in context units: the UI area is drawn from its corner at the scale. */
    const float left = -float(vp.x), top = -float(vp.y);
    const float right = float(w) / vp.scale - float(vp.x), bottom = float(h) / vp.scale - float(vp.y);
    auto faded = [opacity](Rml::Colourb c) {
        c.alpha = uint8_t(lroundf(float(c.alpha) * opacity));
        return c;
    };
    /* A quad whose corners top-left, top-right, bottom-right, bottom-left take the colours. */
    auto quad = [&](float x0, float y0, float x1, float y1, Rml::Colourb tl, Rml::Colourb tr, Rml::Colourb br,
                    Rml::Colourb bl) {
        if (x1 <= x0 || y1 <= y0 || (tl.alpha == 0 && tr.alpha == 0 && br.alpha == 0 && bl.alpha == 0))
            return;
        const int first = int(vertices.size());
        const Rml::Vector2f corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        const Rml::Colourb colours[4] = {tl, tr, br, bl};
        for (int i = 0; i < 4; i++) {
            Rml::Vertex v;
            v.position = corners[i];
            v.colour = colours[i];
            v.tex_coord = Rml::Vector2f(0.f, 0.f);
            vertices.push_back(v);
        }
        for (int i : {0, 3, 1, 1, 3, 2})
            indices.push_back(first + i);
    };
    const Rml::Colourb background = faded(cv.background_color);
    quad(left, top, right, bottom, background, background, background, background);
    if (!cv.decorator)
        return;
    /* The first declaration is on top, as the library paints them; a picture has no colour
     * to carry on and is left to its box. */
    const auto &list = cv.decorator->list;
    for (size_t i = list.size(); i-- > 0;) {
        const Rml::DecoratorDeclaration &d = list[i];
        if (d.type != Rml::DecoratorDeclaration::Type::Gradient)
            continue;
        const Rml::Colourb a = faded(d.gradient_start), b = faded(d.gradient_stop);
        if (d.gradient_vertical) {
            const float y0 = at.y, y1 = at.y + size.y;
            quad(left, top, right, y0, a, a, a, a);
            quad(left, y0, right, y1, a, a, b, b);
            quad(left, y1, right, bottom, b, b, b, b);
        } else {
            const float x0 = at.x, x1 = at.x + size.x;
            quad(left, top, x0, bottom, a, a, a, a);
            quad(x0, top, x1, bottom, a, b, b, a);
            quad(x1, top, right, bottom, b, b, b, b);
        }
    }
}

/* The database the system interface translates texts with. */
static TarqDatabase *GameDatabase()
{
    const UIGameLink &link = UI_GetGameLink();
    return link.database ? link.database() : nullptr;
}

TarqUIRoot::TarqUIRoot(SDL_Window *window) : systemInterface(GameDatabase())
{
    systemInterface.SetWindow(window);
    int w = kHeadlessWidth, h = kHeadlessHeight;
    if (window)
        SDL_GetWindowSizeInPixels(window, &w, &h);
    const UIViewport vp = ComputeViewport(w, h);
    viewport = vp;
    laidOutWidth = w;
    laidOutHeight = h;
    InitialiseRenderInterface();

    Rml::SetSystemInterface(&systemInterface);
    Rml::SetRenderInterface(&renderInterface);
    Rml::SetFileInterface(&fileInterface);
    fontEngine = std::make_unique<Rml::BMFont::FontEngineInterfaceBitmap>();
    Rml::SetFontEngineInterface(fontEngine.get());
    libraryStarted = Rml::Initialise();
    if (!libraryStarted) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "UI: the UI library did not start; the menus stay empty.");
        return;
    }

    for (const CustomProperty &p : kCustomProperties) {
        Rml::PropertyDefinition &def = Rml::StyleSheetSpecification::RegisterProperty(p.name, p.defaultValue, true, false);
        def.AddParser(p.parser, p.parameters);
        if (p.name == kCustomProperties[0].name)
            g_soundNavPropertyId = def.GetId();
    }

    actionBtnInstancer = std::make_unique<Rml::ElementInstancerGeneric<ActionBtnElement>>();
    dataInstancer = std::make_unique<Rml::ElementInstancerGeneric<DataElement>>();
    Rml::Factory::RegisterElementInstancer("actionbtn", actionBtnInstancer.get());
    Rml::Factory::RegisterElementInstancer("data", dataInstancer.get());

    /* Only the sizes the game folder has: a missing size is not an error to report. */
    auto register_font = [this](const char *path) {
        Rml::FileHandle file = fileInterface.Open(path);
        if (!file)
            return;
        fileInterface.Close(file);
        Rml::LoadFontFace(path, false, Rml::Style::FontWeight::Auto);
    };
    char path[64];
    for (int n = 1; n <= kTitleFontSizes; n++) {
        snprintf(path, sizeof path, "fonts/lithos/lithospro_black_%d.fnt", n);
        register_font(path);
        if (n <= kTextFontSizes) {
            snprintf(path, sizeof path, "fonts/roboto/roboto_%d.fnt", n);
            register_font(path);
        }
    }

    context = Rml::CreateContext("main", Rml::Vector2i(vp.width, vp.height));
    if (!context) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "UI: the context \"main\" could not be made; the menus stay empty.");
        return;
    }
    context->SetDensityIndependentPixelRatio(float(vp.height) / float(UI_REFERENCE_HEIGHT));

    Rml::BMFont::GlyphLoadLogEnabled = false;
    loading = std::make_unique<LoadingUIController>(context);
    loading->SetVisible(false);
    fmv = std::make_unique<FMVUIController>(context);
    fmv->SetVisible(false);
    UI::CommitPreloadedGlyphs();
}

void TarqUIRoot::DestroyBuiltScreens()
{
    if (activeScreen && activeScreen != loading.get() && activeScreen != fmv.get())
        activeScreen = nullptr;
    inGame.reset();
    intro.reset();
    levelSelect.reset();
    frontend.reset();
    demo.reset();
    credits.reset();
    continueScreen.reset();
    dead.reset();
    bonusContent.reset();
}

void TarqUIRoot::DestroySubScreens()
{
    showControls.reset();
    audioOptions.reset();
    displayOptions.reset();
    graphicsOptions.reset();
    debugOptions.reset();
    scrollReader.reset();
}

TarqUIRoot::~TarqUIRoot()
{
    DestroyBuiltScreens();
    fmv.reset();
    loading.reset();
    activeScreen = nullptr;
    /* Faces still waiting for their glyph textures die with the font engine: a later
     * root must not commit them. */
    UI::TouchedFontFaces().clear();
    if (fontEngine)
        fontEngine->ReleaseFontResources();
    actionBtnInstancer.reset();
    DestroySubScreens();
    if (libraryStarted)
        Rml::Shutdown();
    renderInterface.Shutdown();
    dataInstancer.reset();
    fontEngine.reset();
    Rml::SetSystemInterface(nullptr);
    Rml::SetRenderInterface(nullptr);
    Rml::SetFileInterface(nullptr);
    Rml::SetFontEngineInterface(nullptr);
    g_soundNavPropertyId = Rml::PropertyId::Invalid;
}

void TarqUIRoot::ProcessEvent(Rml::Event &)
{
}

void TarqUIRoot::CreateScreens()
{
    if (!context)
        return;
    /* A reload before this (a window change) has turned the late-glyph report on: the
     * preloads of the new screens are not late. */
    Rml::BMFont::GlyphLoadLogEnabled = false;
    /* Built a second time: the screens go first, as at shutdown, since their documents
     * hold listeners of the sub-screens and bind to the sub-screens' models. */
    if (screensBuilt) {
        DestroyBuiltScreens();
        /* Then the sub-screens, whose models' names the new ones take. */
        DestroySubScreens();
        screensBuilt = false;
    }
    showControls = std::make_unique<ShowControlsController>(context, "controls");
    audioOptions = std::make_unique<AudioOptionsController>(context, "audio-options");
    displayOptions = std::make_unique<DisplayOptionsController>(context, "display-options");
    graphicsOptions = std::make_unique<GraphicsOptionsController>(context, "graphics-options");
    debugOptions = std::make_unique<DebugOptionsController>(context, "debug-options");
    scrollReader = std::make_unique<ScrollReaderController>(context, "licenses", "frontend/licenses.txt");
    debugOptions->SetReloadAll([this] { Reload(); });

    /* A screen replaced here may be the active one: it goes before the pointer dangles. */
    auto build = [this](auto &member, auto made) {
        if (activeScreen && activeScreen == member.get())
            activeScreen = nullptr;
        member = std::move(made);
        member->SetVisible(false);
    };
    build(frontend, std::make_unique<FrontendUIController>(
                        context, std::vector<UITemplateController *>{showControls.get(), audioOptions.get(),
                                                                     displayOptions.get(), graphicsOptions.get(),
                                                                     debugOptions.get(), scrollReader.get()}));
    build(intro, std::make_unique<IntroUIController>(context));
    build(levelSelect, std::make_unique<LevelSelectUIController>(context));
    levelSelect->SetFrontendMenuStateCall([this](int state) { SetFrontendMenuState(state); });
    build(demo, std::make_unique<DemoUIController>(context));
    build(credits, std::make_unique<CreditsUIController>(context, "frontend/credits-html.html"));
    credits->SetFrontendMenuStateCall([this](int state) {
        if (frontend)
            frontend->ReturnToMenuState(state);
    });
    build(continueScreen, std::make_unique<ContinueUIController>(context));
    build(dead, std::make_unique<DeadUIController>(context));
    build(bonusContent, std::make_unique<BonusContentUIController>(context));
    build(inGame, std::make_unique<InGameUIController>(
                      context, std::vector<UITemplateController *>{showControls.get(), audioOptions.get(),
                                                                   displayOptions.get(), graphicsOptions.get(),
                                                                   debugOptions.get()}));
    UI::CommitPreloadedGlyphs();
    Rml::BMFont::GlyphLoadLogEnabled = true;
    screensBuilt = true;
}

UIController *TarqUIRoot::GetScreen(int screen) const
{
    switch (screen) {
    case UI_SCREEN_FMV: return fmv.get();
    case UI_SCREEN_DEMO: return demo.get();
    case UI_SCREEN_MAIN_MENU: return frontend.get();
    case UI_SCREEN_BONUS_CONTENT: return bonusContent.get();
    case UI_SCREEN_GAME: return inGame.get();
    case UI_SCREEN_CREDITS: return credits.get();
    case UI_SCREEN_INTRO: return intro.get();
    case UI_SCREEN_ISLAND: return levelSelect.get();
    case UI_SCREEN_CONTINUE: return continueScreen.get();
    case UI_SCREEN_DEAD: return dead.get();
    case UI_SCREEN_LOADING: return loading.get();
    default: return nullptr;
    }
}

void TarqUIRoot::SwitchScreen(int screen)
{
    if (screen == currentScreen)
        return;
    currentScreen = screen;
    if (activeScreen)
        activeScreen->SetVisible(false);
    if (screen >= UI_SCREEN_FMV && screen <= UI_SCREEN_DEAD) {
        activeScreen = GetScreen(screen);
    } else if (screen == UI_SCREEN_LOADING) {
        activeScreen = loading.get();
        inputSettle = UI_INPUT_SETTLE_FRAMES;
    } else {
        /* The logos and unknown ids keep the previous screen. */
        inputSettle = UI_INPUT_SETTLE_FRAMES;
    }
    if (activeScreen)
        activeScreen->SetVisible(true);
}

void TarqUIRoot::DiscardUnkeptDisplayChange()
{
    if (displayOptions)
        displayOptions->DiscardUnkeptChange();
}

void TarqUIRoot::SetFrontendMenuState(int state)
{
    if (frontend)
        frontend->SetMenuState(state);
}

void TarqUIRoot::OnPanelInit()
{
    if (inGame)
        inGame->UpdateHudVisibility();
}

void TarqUIRoot::OnPanelShow()
{
    if (inGame)
        inGame->UpdateHudVisibility();
}

void TarqUIRoot::OnPanelHide()
{
    if (inGame)
        inGame->HideHud();
}

void TarqUIRoot::OnTallyStart()
{
    if (inGame)
        inGame->ShowLevelStats();
}

void TarqUIRoot::ShowIngameOverlay()
{
    if (inGame)
        inGame->EnterPlay();
}

bool TarqUIRoot::IsHoldingInput()
{
    if (currentScreen == UI_SCREEN_LOGOS || currentScreen == UI_SCREEN_LOADING)
        return true;
    if (currentScreen == UI_SCREEN_GAME)
        return inGame && inGame->IsInputHeld();
    return false;
}

void TarqUIRoot::Reload()
{
    ReloadDocuments();
}

void TarqUIRoot::ReloadDocuments()
{
    const UIGameLink &link = UI_GetGameLink();
    UI::TouchedFontFaces().clear();
    Rml::Factory::ClearStyleSheetCache();
    Rml::Factory::ClearTemplateCache();
    if (link.setDebugUIEnabled)
        link.setDebugUIEnabled(link.cheatsEnabled ? link.cheatsEnabled() : 0);
    Rml::BMFont::GlyphLoadLogEnabled = false;
    /* Through the library, which makes every element of the context ask for its face
     * again: a document kept because its new one failed to load, and those not reloaded
     * yet when a shown screen lays the context out, use no released face. */
    if (fontEngine && libraryStarted)
        Rml::ReleaseFontResources();
    UIController *first[] = {fmv.get(), loading.get()};
    for (UIController *screen : first)
        if (screen)
            screen->UIController::Reload();
    if (screensBuilt) {
        /* The in-game screen last: its menu states update the context, which lays out
         * every document, and none may still hold the released font resources. */
        UIController *rest[] = {intro.get(),         frontend.get(), levelSelect.get(),  demo.get(), credits.get(),
                                continueScreen.get(), dead.get(),     bonusContent.get(), inGame.get()};
        for (UIController *screen : rest)
            if (screen)
                screen->UIController::Reload();
    }
    UI::CommitPreloadedGlyphs();
    Rml::BMFont::GlyphLoadLogEnabled = true;
}

void TarqUIRoot::LayOutFor(int w, int h)
{
    laidOutWidth = w;
    laidOutHeight = h;
    const UIViewport vp = ComputeViewport(w, h);
    if (context && (vp.width < 1 || vp.height < 1 || context->GetDimensions() != Rml::Vector2i(vp.width, vp.height))) {
        viewport = vp;
        renderInterface.SetViewport(vp.x, vp.y, vp.width, vp.height, vp.scale);
        context->SetDimensions(Rml::Vector2i(vp.width, vp.height));
        context->SetDensityIndependentPixelRatio(float(vp.height) / float(UI_REFERENCE_HEIGHT));
        resizeReloads++;
        ReloadDocuments();
    } else if (vp.x != viewport.x || vp.y != viewport.y) {
        /* The same box in a window of another shape: only the bars around it change. */
        viewport = vp;
        renderInterface.SetViewport(vp.x, vp.y, vp.width, vp.height, vp.scale);
    }
}

bool TarqUIRoot::DrawnSize(int *w, int *h) const
{
    const KelvoRenderContext *rc = g_renderContext;
    if (!renderReady || !rc || !rc->postTarget || rc->postTarget->mWidth == 0 || rc->postTarget->mHeight == 0)
        return false;
    *w = int(rc->postTarget->mWidth);
    *h = int(rc->postTarget->mHeight);
    return true;
}

void TarqUIRoot::InitialiseRenderInterface()
{
    /* The render interface draws only once the renderer has a target to draw into: the
     * render context makes its post target with its first swap chain. */
    KelvoRenderContext *rc = g_renderContext;
    if (renderReady || !rc || !rc->renderer || !rc->queue || !rc->postTarget)
        return;
    renderInterface.Initialise(rc->renderer, rc->queue, rc->postTarget->mFormat, Format::UNDEFINED);
    renderInterface.SetViewport(viewport.x, viewport.y, viewport.width, viewport.height, viewport.scale);
    renderReady = renderInterface.IsReady();
}

void TarqUIRoot::Render(float dt)
{
    const UIGameLink &link = UI_GetGameLink();
    if (link.hideGameUI && link.hideGameUI())
        return;
    /* The window's events and the frame the renderer could make for it can disagree (a
     * mode change the window system did not carry out, a swap chain rebuilt later at
     * another size): the layout follows the frame that is drawn. */
    int drawnW = 0, drawnH = 0;
    if (DrawnSize(&drawnW, &drawnH) && (drawnW != laidOutWidth || drawnH != laidOutHeight))
        LayOutFor(drawnW, drawnH);
    if (activeScreen)
        activeScreen->Update(dt);
    if (context) {
        context->Update();
        /* What this frame changed is laid out now: an option panel's row hidden under its
         * cursor gives the cursor to a row it shows, lit in this very frame. */
        if (activeScreen && activeScreen->HoldPanelCursor())
            context->Update();
        InitialiseRenderInterface();
        KelvoRenderContext *rc = g_renderContext;
        if (renderReady && rc && rc->postTarget && rc->CurrentFrame().cmd) {
            FrameContext &frame = rc->CurrentFrame();
            /* The UI draws over the frame's post target, after the fade. */
            BindRenderTargetsDesc bind{};
            bind.mRenderTargetCount = 1;
            bind.mRenderTargets[0].pRenderTarget = rc->postTarget;
            bind.mRenderTargets[0].mLoadAction = LOAD_ACTION_LOAD;
            cmdBindRenderTargets(frame.cmd, &bind);
            renderInterface.BeginFrame(frame.cmd, frame.index);
            /* The shown documents' backdrops carried on into the bars around the UI area
             * (a window of another shape than 16:9). */
            std::vector<Rml::Vertex> vertices;
            std::vector<int> indices;
            for (int i = 0; i < context->GetNumDocuments(); i++) {
                Rml::ElementDocument *document = context->GetDocument(i);
                if (document && document->IsVisible())
                    WindowBackdrop(document, viewport, laidOutWidth, laidOutHeight, vertices, indices);
            }
            renderInterface.RenderOutsideViewport(vertices, indices, laidOutWidth, laidOutHeight);
            context->Render();
            renderInterface.EndFrame();
            cmdBindRenderTargets(frame.cmd, nullptr);
        } else {
            /* No frame to draw into: the geometry is still built (nothing reaches a GPU). */
            context->Render();
        }
    }
    if (inputSettle != 0) {
        const bool holding = currentScreen == UI_SCREEN_LOGOS || currentScreen == UI_SCREEN_LOADING ||
                             (currentScreen == UI_SCREEN_GAME && inGame && inGame->IsInputHeld());
        if (!holding && --inputSettle == 0)
            /* A player's key is taken from here on; automated players wait for this line
             * rather than guess how long the settle lasts. */
            SDL_LogDebug(SDL_LOG_CATEGORY_APPLICATION, "UI: input settled on screen %d", currentScreen);
    }
}

void TarqUIRoot::SettleActions()
{
    for (int action = 0; action < UI_ACTION_COUNT; action++) {
        actionLatch[action] = 0;
        UI::ConsumeAction(action);
    }
}

bool TarqUIRoot::DispatchUIActions()
{
    if (inputSettle != 0) {
        SettleActions();
        return false;
    }
    for (int action = 0; action < UI_ACTION_COUNT; action++) {
        if (UI::IsActionDown(action) && !actionLatch[action] && activeScreen && activeScreen->HandleAction(action)) {
            UI::ConsumeAction(action);
            actionLatch[action] = 1;
            return true;
        }
    }
    return false;
}

bool TarqUIRoot::InjectUIActionKeys()
{
    if (inputSettle != 0) {
        SettleActions();
        return false;
    }
    const UIGameLink &link = UI_GetGameLink();
    bool changed = false;
    for (int action = 0; action < UI_ACTION_COUNT; action++) {
        const bool down = UI::IsActionDown(action);
        const Rml::Input::KeyIdentifier key = Rml::Input::KeyIdentifier(UIActionKeyTable[action]);
        if (down && !actionLatch[action]) {
            const int state = link.gameState ? link.gameState() : -1;
            const int paused = link.gamePaused ? link.gamePaused() : 0;
            if (context)
                context->ProcessKeyDown(key, 0);
            /* In running play the game keeps start (it pauses); the directions stay for
             * the game's own reading; the bonus content reads its buttons itself. */
            const bool keep = UI::IsDirectionAction(action) || state == UI_SCREEN_BONUS_CONTENT ||
                              (state == UI_SCREEN_GAME && paused == 0);
            if (!keep)
                UI::ConsumeAction(action);
            if (action == UI_ACTION_SELECT && graphicsOptions)
                graphicsOptions->CycleRenderMode();
        } else if (!down && actionLatch[action]) {
            if (context)
                context->ProcessKeyUp(key, 0);
        }
        if ((actionLatch[action] != 0) != down)
            changed = true;
        actionLatch[action] = down ? 1 : 0;
    }
    return changed;
}

void TarqUIRoot::OnSDLEvent(const SDL_Event &event)
{
    const UIGameLink &link = UI_GetGameLink();
    if (link.hideGameUI && link.hideGameUI())
        return;
    bool handled = DispatchUIActions();
    if (!handled)
        handled = InjectUIActionKeys();
    if (handled) {
        if (event.type == SDL_KEYDOWN)
            UIPadInputActive = 0;
        else if (event.type == SDL_WINDOWEVENT)
            OnWindowEvent(event);
        return;
    }
    if (event.type >= SDL_CONTROLLERAXISMOTION && event.type <= SDL_CONTROLLERSENSORUPDATE) {
        UIPadInputActive = event.type == SDL_CONTROLLERDEVICEREMOVED ? 0 : 1;
        return;
    }
    if (event.type == SDL_KEYDOWN) {
        UIPadInputActive = 0;
        return;
    }
    if (event.type == SDL_WINDOWEVENT) {
        OnWindowEvent(event);
        return;
    }
    if (context)
        UIProcessSDLEvent(context, event);
}

void TarqUIRoot::OnWindowEvent(const SDL_Event &event)
{
    switch (event.window.event) {
    case SDL_WINDOWEVENT_HIDDEN:
    case SDL_WINDOWEVENT_FOCUS_LOST:
        if (currentScreen == UI_SCREEN_FMV && fmv)
            fmv->OnFocusLost();
        else if (currentScreen == UI_SCREEN_GAME && inGame)
            inGame->RequestPause();
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
        /* The renderer has made its frame for the new size by now: what it could make is
         * what the UI is laid out for. */
        int w = event.window.data1, h = event.window.data2;
        DrawnSize(&w, &h);
        LayOutFor(w, h);
        if (displayOptions)
            displayOptions->RestartKeepTimer();
        break;
    }
    case SDL_WINDOWEVENT_ENTER:
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        if (currentScreen == UI_SCREEN_FMV && fmv)
            fmv->SetPromptVisible(true);
        break;
    default:
        break;
    }
}

