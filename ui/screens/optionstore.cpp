/*
 * optionstore.cpp -- what the option sub-screens share.
 */
#include "ui/screens/optionstore.h"

#include <SDL.h>

#include "render/renderer.h"
#include "ui/uilink.h"

namespace UI {

OptionBlock &LiveOptionBlock()
{
    static OptionBlock own;
    const UIGameLink &link = UI_GetGameLink();
    OptionBlock *block = link.optionBlock ? link.optionBlock() : nullptr;
    return block ? *block : own;
}

GameConfig &LiveGameConfig()
{
    static GameConfig own;
    const UIGameLink &link = UI_GetGameLink();
    GameConfig *config = link.gameConfig ? link.gameConfig() : nullptr;
    return config ? *config : own;
}

int EventKey(const Rml::Event &event)
{
    return event.GetParameter<int>("key_identifier", 0);
}

int EventStep(const Rml::Event &event)
{
    switch (EventKey(event)) {
    case OPTION_KEY_LEFT:
        return -1;
    case OPTION_KEY_RIGHT:
        return 1;
    default:
        return 0;
    }
}

bool SaveGlobalData()
{
    const UIGameLink &link = UI_GetGameLink();
    return link.saveGlobalData && link.saveGlobalData() == 0;
}

bool SaveSettings(UITemplateController &screen)
{
    const UIGameLink &link = UI_GetGameLink();
    if (!link.saveGlobalData)
        return true;
    const bool saved = link.saveGlobalData() == 0;
    if (!saved && !screen.SettingsNotSavedShown())
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Settings could not be saved: the %s panel says so.",
                     screen.GetModelName().c_str());
    screen.ShowSettingsNotSaved(!saved);
    return saved;
}

bool SaveSettingsOnLeaving(UITemplateController &screen)
{
    const bool told = screen.SettingsNotSavedShown();
    if (SaveSettings(screen) || told) {
        screen.ShowSettingsNotSaved(false);
        return true;
    }
    return false;
}

void PushDialogFade()
{
    const float dim[4] = {0.f, 0.f, 0.f, 0.75f};
    RendererPushPreFadeColour(dim);
}

void PopDialogFade()
{
    RendererPopPreFadeColour();
}

} // namespace UI
