/*
 * frontendlink.cpp -- the title screen's game link.
 */
#include "ui/screens/frontendlink.h"

namespace {

FrontendGameLink g_frontendGameLink;

} // namespace

void FRONTEND_SetGameLink(const FrontendGameLink *link)
{
    g_frontendGameLink = link ? *link : FrontendGameLink{};
}

const FrontendGameLink &FRONTEND_GetGameLink(void)
{
    return g_frontendGameLink;
}
