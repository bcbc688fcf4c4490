/*
 * creditscontroller.cpp -- the credits screen.
 */
#include "ui/screens/creditscontroller.h"

#include <SDL.h>
#include <math.h>

#include <algorithm>

#include <RmlUi/Core/ElementDocument.h>

#include "render/renderer.h"
#include "ui/uilink.h"

namespace {

/* The title screen's menus the credits return to. */
const int kFrontendMainMenu = 0;
const int kFrontendOptionsMenu = 2;
/* Credits return modes: after the first ending, after the second. */
const int kReturnTitle = 0;
const int kReturnIsland = 1;

int return_mode()
{
    const UIGameLink &link = UI_GetGameLink();
    return link.creditsReturnMode ? link.creditsReturnMode() : 2;
}

void set_game_speed(float factor)
{
    if (UI_GetGameLink().setGameSpeed)
        UI_GetGameLink().setGameSpeed(factor);
}

} // namespace

CreditsUIController::CreditsUIController(Rml::Context *context_, std::string credits_file)
    : ScreenController(context_, "credits.rml", {}, "credits"), creditsFile(std::move(credits_file))
{
    screenEntry.elementId = "credits-screen";
    screenEntry.escapeAction = UI_ACTION_BACK;
    glyphPreloaders["credits"] = [](Rml::FontFaceHandle face) { return UI::PreloadFoundTokenGlyphs(face, "Cred"); };
    if (model) {
        model.BindFunc("is_zudoz", [](Rml::Variant &v) { v = return_mode() == kReturnIsland; });
        model.BindFunc("is_crystal", [](Rml::Variant &v) { v = return_mode() == kReturnTitle; });
        model.BindEventCallback("update_velocity", &CreditsUIController::UpdateVelocity, this);
    }
    Reload();
}

void CreditsUIController::ResetScroll()
{
    scrollPos = 0.f;
    scrollEnd = 0.f;
    scrollVelocity =
        scrollBox ? (float)((double)scrollBox->GetClientHeight() * CREDITS_SPEED_PER_1080 / 1080.0) : 0.f;
    if (scrollBox)
        scrollBox->ScrollTo(Rml::Vector2f(0.f, scrollPos), Rml::ScrollBehavior::Instant);
}

void CreditsUIController::OnReload()
{
    screenEntry.elementId = "credits-screen";
    screenEntry.element = document ? document->GetElementById(screenEntry.elementId) : nullptr;
    screenEntry.focusId.clear();
    screenEntry.onEscape = [this] {
        UI::PlaySound(UI_SOUND_SELECT);
        FinishCredits();
    };
    screenEntry.onEntry = [this] {
        ResetScroll();
        if (screenEntry.element)
            screenEntry.element->SetClass("onscreen", true);
        if (modelHandle) {
            modelHandle.DirtyVariable("is_zudoz");
            modelHandle.DirtyVariable("is_crystal");
        }
        startTimer = 0.f;
        scrollStarted = false;
        set_game_speed(CREDITS_GAME_SPEED);
    };
    if (screenEntry.element)
        screenEntry.element->AddEventListener(Rml::EventId::Animationend, this);
    scrollBox = screenEntry.element ? screenEntry.element->GetElementById("scroll-box") : nullptr;
    if (!scrollBox)
        SDL_LogError(SDL_LOG_CATEGORY_ERROR, "CreditsUIController::OnReload: No scroll-box in %s; the credits end at once.",
                     documentPath.c_str());
    ResetScroll();

    std::string text;
    if (UI::ReadUIFile(creditsFile, text, "CreditsUIController") && text.empty())
        SDL_LogError(SDL_LOG_CATEGORY_ERROR, "CreditsUIController: File %s is empty.", creditsFile.c_str());
    if (scrollBox)
        scrollBox->SetInnerRML(text);
    if (modelHandle) {
        modelHandle.DirtyVariable("is_zudoz");
        modelHandle.DirtyVariable("is_crystal");
    }
    /* The new markup is laid out now. Only this document: during a reload of every
     * document the others still hold the faces released for the reload. */
    if (document)
        document->UpdateDocument();
    UIController::OnReload();
}

void CreditsUIController::SetVisible(bool visible)
{
    RendererSetAspectOverride(visible ? CREDITS_ASPECT : -1.f);
    UIController::SetVisible(visible);
    if (visible) {
        UI::FocusElement(screenEntry.element, screenEntry.focusId, true);
        screenEntry.onEntry();
    }
}

void CreditsUIController::Update(float seconds)
{
    if (startTimer > CREDITS_START_DELAY)
        scrollStarted = true;
    startTimer += seconds;
    if (!scrollStarted)
        return;
    if (!scrollBox) {
        /* Without a box there is nothing to roll: the credits are over. */
        FinishCredits();
        return;
    }
    /* A text shorter than its box has nothing to scroll before the end margin: without the
     * floor at 0 its end would come at once, or even be negative. */
    if (scrollEnd == 0.f)
        scrollEnd = std::max(0.f, roundf(scrollBox->GetScrollHeight() - scrollBox->GetClientHeight())) +
                    CREDITS_END_MARGIN;
    if (scrollPos >= scrollEnd && scrollVelocity > 0.f) {
        FinishCredits();
        return;
    }
    scrollPos = std::max(0.f, scrollPos + scrollVelocity * seconds);
    scrollBox->ScrollTo(Rml::Vector2f(0.f, scrollPos), Rml::ScrollBehavior::Instant);
}

void CreditsUIController::UpdateVelocity(Rml::DataModelHandle, Rml::Event &event, const Rml::VariantList &arguments)
{
    if (arguments.empty())
        return;
    double factor;
    if (arguments[0].Get<int>() == 0) {
        factor = CREDITS_SPEED_PER_1080;
    } else {
        const int key = event.GetParameter<int>("key_identifier", 0);
        if (key == Rml::Input::KI_UP)
            factor = -CREDITS_FAST_SPEED_PER_1080;
        else if (key == Rml::Input::KI_DOWN)
            factor = CREDITS_FAST_SPEED_PER_1080;
        else
            return;
    }
    scrollVelocity = scrollBox ? (float)((double)scrollBox->GetClientHeight() * factor / 1080.0) : 0.f;
}

void CreditsUIController::FinishCredits()
{
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "CreditsUIController::FinishCredits: at %.0f of %.0f, return mode %d.",
                scrollPos, scrollEnd, return_mode());
    set_game_speed(1.f);
    RendererSetAspectOverride(-1.f);
    UIController::SetVisible(false);
    ResetScroll();
    const UIGameLink &link = UI_GetGameLink();
    const int mode = return_mode();
    if (mode == kReturnIsland) {
        if (link.setGameState)
            link.setGameState(UI_SCREEN_ISLAND);
        return;
    }
    if (setFrontendMenuState)
        setFrontendMenuState(mode == kReturnTitle ? kFrontendMainMenu : kFrontendOptionsMenu);
    if (link.setGameState)
        link.setGameState(UI_SCREEN_MAIN_MENU);
}

bool CreditsUIController::HandleAction(int action)
{
    if (action == screenEntry.escapeAction) {
        screenEntry.onEscape();
        return true;
    }
    return false;
}

void CreditsUIController::ProcessEvent(Rml::Event &event)
{
    UIController::ProcessEvent(event);
    if (event.GetId() == Rml::EventId::Animationend && screenEntry.element)
        screenEntry.element->SetClass("onscreen", false);
}
