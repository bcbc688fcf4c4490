/*
 * strat_standin.cpp -- the gameplay services until they land: the code flags,
 * tally and effects have nothing to do.
 */
#include "source/csource/strat/gameplay.h"
#include "source/csource/strat/strat.h"

void SPECFX_Init(struct LevelMap *) {}

void SPECFX_Update(void) {}
void TALLY_Update(void) {}
void TALLY_Stop(void) {}
void TALLY_Start(void) {}
int TALLY_IsIdle(void) { return 1; }
void TALLY_ClearOverlay(void) {}
