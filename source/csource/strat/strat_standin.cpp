/*
 * strat_standin.cpp -- the gameplay services until they land: the code flags,
 * panel, tally and effects have nothing to do.
 */
#include "source/csource/strat/gameplay.h"
#include "source/csource/strat/strat.h"

void SPECFX_Init(struct LevelMap *) {}

void SPECFX_Update(void) {}
void PANEL_Init(void) {}
void PANEL_Free(void) {}
void PANEL_Update(void) {}
void PANEL_ShowAll(void) {}
void PANEL_HideAll(void) {}
void PANEL_ShowCrystals(void) {}
void PANEL_ShowPlimms(void) {}
void PANEL_ShowLives(void) {}
void PANEL_ShowKeys(void) {}
void PANEL_ShowColourCrystals(void) {}
void PANEL_HideColourCrystals(void) {}
void PANEL_PlimmsOn(void) {}
void PANEL_PlimmsOff(void) {}
int PANEL_Exists(void) { return 0; }
void PANEL_SetExtents(float) {}
void TALLY_Update(void) {}
void TALLY_Stop(void) {}
void TALLY_Start(void) {}
int TALLY_IsIdle(void) { return 1; }
void TALLY_ClearOverlay(void) {}
