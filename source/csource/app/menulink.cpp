/*
 * menulink.cpp -- the table through which the game tells the menus what it does.
 */
#include "source/csource/app/menulink.h"

static MenuLink s_link;

void MENULINK_Set(const MenuLink *link)
{
    s_link = link ? *link : MenuLink{};
}

const MenuLink *MENULINK_Get(void)
{
    return &s_link;
}

void MENULINK_Reset(void)
{
    MENULINK_Set(nullptr);
}

void MENULINK_SwitchScreen(int screen)
{
    if (s_link.switchScreen)
        s_link.switchScreen(screen);
}

void MENULINK_CreateScreens(void)
{
    if (s_link.createScreens)
        s_link.createScreens();
}

void MENULINK_ShowIngameOverlay(void)
{
    if (s_link.showIngameOverlay)
        s_link.showIngameOverlay();
}

void MENULINK_PanelInit(void)
{
    if (s_link.panelInit)
        s_link.panelInit();
}

void MENULINK_PanelShow(void)
{
    if (s_link.panelShow)
        s_link.panelShow();
}

void MENULINK_PanelHide(void)
{
    if (s_link.panelHide)
        s_link.panelHide();
}

void MENULINK_TallyStart(void)
{
    if (s_link.tallyStart)
        s_link.tallyStart();
}
