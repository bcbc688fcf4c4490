/*
 * stratreset.cpp -- the reset list of the strats and gameplay: one call per module with
 * state (see app/gamereset.h for what a reset does and how to add one).
 */
#include "source/csource/app/gamereset.h"
#include "source/csource/strat/filelist.h"
#include "source/csource/strat/gameplaycmd.h"
#include "source/csource/strat/panel.h"
#include "source/csource/strat/specfx.h"
#include "source/csource/strat/tally.h"
#include "source/csource/strat/strat.h"
#include "source/csource/strat/stratglobals.h"
#include "source/csource/strat/strattick.h"
#include "source/csource/strat/stratvm.h"

void GAME_ResetStratModules(void)
{
    STRAT_ResetTickCounts();
    STRATTICK_Reset();
    STRATLEVEL_Reset();
    STRAT_ResetPool();
    STRATGLOBALS_Reset();
    STRATVM_Reset();
    PROGRESS_Reset();
    FILELIST_Reset();
    PANEL_Reset();
    SPECFX_Reset();
    TALLY_Reset();
    GAMEPLAY_ResetModules();
}
