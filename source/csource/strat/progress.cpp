/*
 * progress.cpp -- the player's live progress record. The password, code-flag and
 * secret-level operations on it join this file when they land.
 */
#include <string.h>

#include "source/csource/strat/strat.h"

ProgressBlock g_progress;

void PROGRESS_Reset(void)
{
    memset(&g_progress, 0, sizeof g_progress);
}
