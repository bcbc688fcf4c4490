/*
 * stratproc.cpp -- the strat system's per-tick processing: the tick counters, freeing
 * the killed strats, and each strat's commands until it yields.
 *
 * This is the core of the tick; the physics, triggers, collision, matrices and render
 * nodes join it in their order as their modules land.
 */
#include "source/csource/strat/stratglobals.h"
#include "source/csource/strat/stratvm.h"

vx_uint64 GameTickCount;
vx_uint32 FrameTickCount;

void STRAT_ResetTickCounts(void)
{
    GameTickCount = 0;
    FrameTickCount = 0;
}

void stProcessStrategies(void)
{
    GameTickCount++;
    FrameTickCount++;
    if (PlayerStrat && STRAT_SecretModeOn(SECRET_MODE_NO_COLLISION))
        PlayerStrat->flags |= STRAT_F_NO_PLAYER_COLLISION;
    if (DarknessCounter)
        DarknessCounter--;
    /* The next strat is taken after a strat's own steps: strats created during the pass
     * go in at the head of the list and wait for the next tick. */
    for (Strat *s = StratActiveList; s;) {
        if (s->flags & STRAT_F_KILLED) {
            s = stFreeStrat(s);
            continue;
        }
        s->flags &= ~(STRAT_F_YIELD | STRAT_F_LANDED | STRAT_F_TOP_REACHED);
        stRunCommands(s);
        s = s->next;
    }
}
