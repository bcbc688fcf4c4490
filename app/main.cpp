/*
 * main.cpp -- the game's entry point.
 */
#include <SDL.h>

#include "vorlex/core/fw/vxfw.h"

int main(int argc, char **argv)
{
    (void)argc;
    (void)argv;
    SDL_LogSetAllPriority(SDL_LOG_PRIORITY_VERBOSE);
    VxLogLevelSet(5);
    if (VxCoreBegin() != 0)
        return 1;
    VxLogInfo("MAIN", "Vorlex library begun");
    VxCoreEnd();
    return 0;
}
