/*
 * optionstore.cpp -- what the option sub-screens share.
 */
#include "ui/screens/optionstore.h"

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
