/*
 * profiler.cpp -- GPU timestamp queries with running averages.
 *
 * Not built yet: no profiler is made, and every query reads 0.
 */
#include "platform/forge/internal.h"

void initGpuProfilers(void)
{
}

void exitGpuProfilers(void)
{
}

ProfileToken addGpuProfiler(Renderer *, Queue *, const char *)
{
    return PROFILE_TOKEN_INVALID;
}

void removeGpuProfiler(ProfileToken)
{
}

void cmdBeginGpuFrameProfile(Cmd *, ProfileToken)
{
}

void cmdEndGpuFrameProfile(Cmd *, ProfileToken)
{
}

void cmdBeginGpuTimestampQuery(Cmd *, ProfileToken, const char *)
{
}

void cmdEndGpuTimestampQuery(Cmd *, ProfileToken)
{
}

float getGpuProfileAvgTime(ProfileToken, const char *)
{
    return 0.0f;
}
