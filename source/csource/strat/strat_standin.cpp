/*
 * strat_standin.cpp -- the gameplay services until they land: the progress codes,
 * panel, tally, effects and boss trackers have nothing to do.
 */
#include "source/csource/strat/gameplay.h"
#include "source/csource/strat/strat.h"

int PROGRESS_CheckSecretLevels(void) { return 0; }
void PLAYER_ResetControl(void) {}
void SPECFX_Init(struct LevelMap *) {}
void BOSS_OnLevelStart(int, int) {}

void SPECFX_Update(void) {}
void BOSS_Update(float) {}
void BOSS_OnStratRemoved(struct Strat *) {}
void PANEL_Init(void) {}
void PANEL_Free(void) {}
void PANEL_Update(void) {}
void PANEL_ShowAll(void) {}
void PANEL_HideAll(void) {}
void PANEL_SetExtents(float) {}
void TALLY_Update(void) {}
void TALLY_Stop(void) {}
int TALLY_IsIdle(void) { return 1; }
void TALLY_ClearOverlay(void) {}
