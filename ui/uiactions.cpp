/*
 * uiactions.cpp -- the UI actions: predicates and consumes through the game link.
 */
#include "ui/uicommon.h"

#include "ui/uilink.h"

const unsigned char UIActionKeyTable[UI_ACTION_COUNT] = {
    Rml::Input::KI_UP,     Rml::Input::KI_DOWN,   Rml::Input::KI_LEFT, Rml::Input::KI_RIGHT,
    Rml::Input::KI_RETURN, Rml::Input::KI_ESCAPE, Rml::Input::KI_BACK, Rml::Input::KI_DELETE,
    Rml::Input::KI_E,      Rml::Input::KI_Z,      Rml::Input::KI_X,    Rml::Input::KI_W,
    Rml::Input::KI_S,      Rml::Input::KI_A,      Rml::Input::KI_D,    Rml::Input::KI_J,
    Rml::Input::KI_K,      Rml::Input::KI_MODECHANGE,
};

int UIPadInputActive = 0;

bool UI::IsDirectionAction(int action)
{
    return action >= UI_ACTION_UP && action <= UI_ACTION_RIGHT;
}

bool UI::IsActionDown(int action)
{
    const UIGameLink &link = UI_GetGameLink();
    if (action < 0 || action >= UI_ACTION_COUNT || !link.uiActionDown)
        return false;
    return link.uiActionDown(action) != 0;
}

void UI::ConsumeAction(int action)
{
    const UIGameLink &link = UI_GetGameLink();
    if (action < 0 || action >= UI_ACTION_COUNT || !link.uiActionConsume)
        return;
    /* The look and trigger actions have no consume: the game keeps reading them. */
    if (action >= UI_ACTION_LOOK_UP && action <= UI_ACTION_RIGHT_TRIGGER)
        return;
    link.uiActionConsume(action);
}

void UI::ConsumeButtonActions()
{
    for (int action = UI_ACTION_ACCEPT; action <= UI_ACTION_TAB_NEXT; action++)
        ConsumeAction(action);
}
