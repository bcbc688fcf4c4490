/*
 * levelstate.cpp -- the running level's state.
 */
#include "source/csource/world/levelstate.h"

vx_uint32 LevelTickCount;
int GamePaused;
int CurrentStyle = LEVEL_STYLE_NONE;

void LEVEL_ResetState(void)
{
    LevelTickCount = 0;
    GamePaused = 0;
    CurrentStyle = LEVEL_STYLE_NONE;
}
