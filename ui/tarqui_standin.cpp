/*
 * tarqui_standin.cpp -- the UI root until the UI framework lands: no documents, no
 * drawing; every call is recorded and logged so the game's flow shows in output.log.
 */
#include <SDL.h>

#include "ui/tarqui.h"

TarqUI::TarqUI(SDL_Window *window) : window_(window)
{
}

TarqUI::~TarqUI() = default;

void TarqUI::Record(const char *name, int value)
{
    calls_.push_back({name, value});
    /* SDL's own log: the lines reach output.log whatever the game's log level. */
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "UI: %s %d", name, value);
}

void TarqUI::PostInit()
{
    Record("PostInit", 0);
}

void TarqUI::OnSDLEvent(const SDL_Event &event)
{
    (void)event;
    events_++;
}

void TarqUI::SwitchScreen(int screen)
{
    active_ = screen;
    Record("SwitchScreen", screen);
}

void TarqUI::CreateScreens()
{
    Record("CreateScreens", 0);
}

void TarqUI::ShowIngameOverlay()
{
    Record("ShowIngameOverlay", 0);
}

void TarqUI::OnPanelInit()
{
    Record("OnPanelInit", 0);
}

void TarqUI::OnPanelShow()
{
    Record("OnPanelShow", 0);
}

void TarqUI::OnPanelHide()
{
    Record("OnPanelHide", 0);
}

void TarqUI::OnTallyStart()
{
    Record("OnTallyStart", 0);
}

std::vector<int> TarqUI::ScreenSwitches() const
{
    std::vector<int> list;
    for (const Call &c : calls_)
        if (c.name == "SwitchScreen")
            list.push_back(c.value);
    return list;
}

TarqUI *CreateTarqUI(SDL_Window *window)
{
    return new TarqUI(window);
}

void DestroyTarqUI(TarqUI *ui)
{
    delete ui;
}
