/*
 * stratproc.cpp -- the strat system's per-tick processing: the tick counters it keeps.
 * stProcessStrategies and its steps join this file when they land (until then the
 * stand-in's tick only counts itself).
 */
#include "source/csource/strat/strat.h"

vx_uint64 GameTickCount;
vx_uint32 FrameTickCount;

void STRAT_ResetTickCounts(void)
{
    GameTickCount = 0;
    FrameTickCount = 0;
}
