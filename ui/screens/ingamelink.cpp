/*
 * ingamelink.cpp -- the in-game screen's link into the game.
 */
#include "ui/screens/ingamelink.h"

namespace {

IngameGameLink g_ingameLink;

} // namespace

void UI_SetIngameLink(const IngameGameLink *link)
{
    g_ingameLink = link ? *link : IngameGameLink{};
}

const IngameGameLink &UI_GetIngameLink(void)
{
    return g_ingameLink;
}
