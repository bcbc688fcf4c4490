/*
 * bonuslink.cpp -- the bonus-content browser's game link.
 */
#include "ui/screens/bonuslink.h"

static BonusGameLink g_bonusLink = {};

void BONUS_SetGameLink(const BonusGameLink *link)
{
    g_bonusLink = link ? *link : BonusGameLink{};
}

const BonusGameLink &BONUS_GetGameLink(void)
{
    return g_bonusLink;
}
