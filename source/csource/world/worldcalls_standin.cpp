/*
 * worldcalls_standin.cpp -- the game-world services until their modules land: nothing
 * is loaded, cut-scenes end at once.
 */
#include "source/csource/world/worldcalls.h"

#include "source/csource/world/levelstate.h"

void CUTSCENE_Reset(void) {}
int CUTSCENE_Update(int) { return 1; }
