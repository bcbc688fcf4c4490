/*
 * tarqui.cpp -- the game's entry points into the UI root, and their trace.
 */
#include "ui/tarqui.h"

#include <SDL.h>

#include "ui/tarquiroot.h"

TarqUI::TarqUI(SDL_Window *window) : root(std::make_unique<TarqUIRoot>(window))
{
}

TarqUI::~TarqUI() = default;

void TarqUI::Trace(const char *name, int value, bool repeats)
{
    /* The panel notices come on every tick of a pause or a standstill, and a level stop
     * hides a panel already hidden: a notice that repeats the last one tells nothing new. */
    if (!repeats) {
        if (lastNotice == name)
            return;
        lastNotice = name;
    }
    calls.push_back({name, value});
    /* SDL's own log: the lines reach output.log whatever the game's log level. */
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "UI: %s %d", name, value);
}

std::vector<int> TarqUI::ScreenSwitches() const
{
    std::vector<int> list;
    for (const Call &c : calls)
        if (c.name == "SwitchScreen")
            list.push_back(c.value);
    return list;
}

int TarqUI::ActiveScreen() const
{
    return root->GetCurrentScreenId();
}

void TarqUI::PostInit()
{
    Trace("PostInit", 0);
}

void TarqUI::OnSDLEvent(const SDL_Event &event)
{
    events++;
    root->OnSDLEvent(event);
}

void TarqUI::SwitchScreen(int screen)
{
    Trace("SwitchScreen", screen);
    root->SwitchScreen(screen);
}

void TarqUI::CreateScreens()
{
    Trace("CreateScreens", 0);
    root->CreateScreens();
}

void TarqUI::Reload()
{
    Trace("Reload", 0);
    root->Reload();
}

void TarqUI::Render(float dt)
{
    root->Render(dt);
}

void TarqUI::ShowIngameOverlay()
{
    Trace("ShowIngameOverlay", 0);
    root->ShowIngameOverlay();
}

void TarqUI::OnPanelInit()
{
    Trace("OnPanelInit", 0, false);
    root->OnPanelInit();
}

void TarqUI::OnPanelShow()
{
    Trace("OnPanelShow", 0, false);
    root->OnPanelShow();
}

void TarqUI::OnPanelHide()
{
    Trace("OnPanelHide", 0, false);
    root->OnPanelHide();
}

void TarqUI::OnTallyStart()
{
    Trace("OnTallyStart", 0);
    root->OnTallyStart();
}

void TarqUI::SetFrontendMenuState(int state)
{
    Trace("SetFrontendMenuState", state);
    root->SetFrontendMenuState(state);
}

bool TarqUI::IsHoldingInput()
{
    return root->IsHoldingInput();
}

void TarqUI::DiscardUnkeptDisplayChange()
{
    root->DiscardUnkeptDisplayChange();
}

TarqUI *CreateTarqUI(SDL_Window *window)
{
    return new TarqUI(window);
}

void DestroyTarqUI(TarqUI *ui)
{
    delete ui;
}
