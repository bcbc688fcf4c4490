/*
 * worldcalls_standin.cpp -- the game-world services until their modules land: nothing
 * is loaded, cut-scenes end at once.
 */
#include "source/csource/world/worldcalls.h"

#include "source/csource/world/levelstate.h"

void LEVEL_Start(int, int) { LevelTickCount = 0; }
void LEVEL_Stop(void) {}
void LEVEL_RestartWorld(void) {}
int LEVEL_IsMapLoaded(void) { return 0; }
void LEVEL_ForgetMap(void) {}

void CUTSCENE_Reset(void) {}
int CUTSCENE_Update(int) { return 1; }
