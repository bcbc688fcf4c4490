/*
 * stratcmd_waypoint.cpp -- walking the strat's waypoint list (first, next, previous,
 * the nearer of the current and the next, push and pull, delete), easing the speed
 * along the yaw, remembering and restoring the placement, and adding or taking one
 * from a variable.
 *
 * A strat placed from the level map carries the map object's waypoints as a doubly
 * linked list (first and last in the record). The return stack holds 32-bit entries,
 * too narrow for a waypoint's address, so a pushed waypoint is its place in the strat's
 * own list counted from the first (STRAT_NO_WAYPOINT for none); a pulled place that no
 * longer lies in the list is refused like any other stack fault.
 */
#include "formats/gamemath.h"
#include "formats/levelmap.h"
#include "source/csource/strat/stratvm.h"
#include "vorlex/core/fw/vxdiag.h"

#define STRAT_NO_WAYPOINT 0xffffffffu /* a pushed "no current waypoint" */
#define STRAT_WAYPOINT_WALK 65536     /* the longest list walked (a damaged one ends here) */
#define STRAT_SPEED_START 256         /* a standing strat's first step of speed */
#define STRAT_SPEED_GROWTH 65792      /* 1.00390625 in 16.16: about 1/256 more per tick */
#define STRAT_ONE 0x10000             /* 1.0 in 16.16 */

/* The current waypoint for the commands that need one; null (logged, strat removed at
 * the end of the tick) without. */
static MapWaypoint *need_waypoint(Strat *s)
{
    if (!s->waypoint) {
        VxLogError(STRAT_CATEGORY, "%s: Does not have any waypoints, killing...", s->name);
        s->flags |= STRAT_F_YIELD | STRAT_F_KILLED;
    }
    return s->waypoint;
}

static void stFirstWaypoint(Strat *s)
{
    s->pc++;
    if (need_waypoint(s))
        s->waypoint = s->firstWaypoint;
}

static void stNextWaypoint(Strat *s)
{
    s->pc++;
    MapWaypoint *w = need_waypoint(s);
    if (w)
        s->waypoint = w->next ? w->next : s->firstWaypoint;
}

static void stPrevWaypoint(Strat *s)
{
    s->pc++;
    MapWaypoint *w = need_waypoint(s);
    if (w)
        s->waypoint = w->prev ? w->prev : s->lastWaypoint;
}

static void waypoint_position(const MapWaypoint *w, vx_int32 out[3])
{
    out[0] = w->state.x;
    out[1] = w->state.y;
    out[2] = w->state.z;
}

/* Moves on to the next waypoint (or the first) when the strat is at least as far from
 * it as from the current one; nothing without a current waypoint. */
static void stNearestWaypointNext(Strat *s)
{
    s->pc++;
    MapWaypoint *w = s->waypoint;
    if (!w)
        return;
    MapWaypoint *n = w->next ? w->next : s->firstWaypoint;
    if (!n)
        return;
    vx_int32 at[3], dn, dw;
    waypoint_position(n, at);
    MATH_VecDistance(s->pose.pos, at, &dn);
    waypoint_position(w, at);
    MATH_VecDistance(s->pose.pos, at, &dw);
    if (dn >= dw)
        s->waypoint = n;
}

static void stNearestWaypointPrev(Strat *s)
{
    s->pc++;
}

/* The place of the current waypoint in the strat's list, or STRAT_NO_WAYPOINT. */
static vx_uint32 waypoint_place(const Strat *s)
{
    vx_uint32 n = 0;
    for (const MapWaypoint *w = s->firstWaypoint; w && n < STRAT_WAYPOINT_WALK; w = w->next, n++)
        if (w == s->waypoint)
            return n;
    return STRAT_NO_WAYPOINT;
}

static void stPushWaypoint(Strat *s)
{
    s->pc++;
    stPush(s, waypoint_place(s));
}

static void stPullWaypoint(Strat *s)
{
    s->pc++;
    vx_uint32 place;
    if (!stPop(s, &place))
        return;
    if (place == STRAT_NO_WAYPOINT) {
        s->waypoint = NULL;
        return;
    }
    MapWaypoint *w = s->firstWaypoint;
    for (vx_uint32 n = 0; w && n < place; n++)
        w = w->next;
    if (!w || place >= STRAT_WAYPOINT_WALK) {
        stKill(s, "@ address 0x%04x pulled waypoint %u is not in the list", s->pc - 1, place);
        return;
    }
    s->waypoint = w;
}

/* Unlinks the current waypoint; the current one becomes its next (or the first). The
 * previous waypoint becomes the last when the last is removed, so that a walk backwards
 * never reaches a removed one. */
static void stDeleteWaypoint(Strat *s)
{
    s->pc++;
    MapWaypoint *p = need_waypoint(s);
    if (!p)
        return;
    if (!s->firstWaypoint || !s->firstWaypoint->next) {
        VxLogError(STRAT_CATEGORY, "%s: Does not have any more waypoints, killing...", s->name);
        s->flags |= STRAT_F_YIELD | STRAT_F_KILLED;
        return;
    }
    if (p->prev)
        p->prev->next = p->next;
    if (p->next)
        p->next->prev = p->prev;
    if (p == s->firstWaypoint)
        s->firstWaypoint = p->next;
    if (p == s->lastWaypoint)
        s->lastWaypoint = p->prev;
    s->waypoint = p->next ? p->next : s->firstWaypoint;
}

/* Eases the speed toward the target and moves along the yaw. From standing the speed
 * takes STRAT_SPEED_START on the first tick and then grows by 1/256 a tick (compared
 * unsigned, as the field is); a target at or below the speed is taken at once. */
static void speed_up(Strat *s)
{
    s->pc++;
    vx_uint32 target = (vx_uint32)stEvaluate(s);
    if (s->flags & STRAT_F_KILLED)
        return;
    vx_uint32 speed = (vx_uint32)s->verticalSpeed;
    if (speed < target) {
        if (speed == 0)
            speed = STRAT_SPEED_START;
        else
            speed = (vx_uint32)MATH_MulFixed16((vx_int32)speed, STRAT_SPEED_GROWTH);
        if (speed > target)
            speed = target;
    } else {
        speed = target;
    }
    s->verticalSpeed = (vx_int32)speed;
    vx_int32 step = s->verticalSpeed >> 4;
    s->pose.pos[0] += (step * MATH_Sin(s->pose.angle[1])) >> 12;
    s->pose.pos[2] += (step * MATH_Cos(s->pose.angle[1])) >> 12;
}

static void stSpeedUp(Strat *s)
{
    speed_up(s);
}

static void stSmoothSpeed(Strat *s)
{
    speed_up(s);
}

static void stSlowDown(Strat *s)
{
    s->pc++;
    stEvaluate(s);
}

/* Remembers the current placement as the start. */
static void stSetPosition(Strat *s)
{
    s->pc++;
    s->startPose = s->pose;
}

/* Back to the remembered start. */
static void stResetPosition(Strat *s)
{
    s->pc++;
    s->pose = s->startPose;
}

static void add_to_variable(Strat *s, vx_int32 delta)
{
    s->pc++;
    int kind, index;
    stReadVarRef(s, &kind, &index);
    if (s->flags & STRAT_F_KILLED)
        return;
    stSetVar(s, kind, index, stGetVar(s, kind, index) + delta);
}

static void stInc(Strat *s)
{
    add_to_variable(s, STRAT_ONE);
}

static void stDec(Strat *s)
{
    add_to_variable(s, -STRAT_ONE);
}

/* Reads three variables and evaluates two expressions, then writes the variables back
 * as they were read: whatever the expressions did to them is undone. */
static void stMovePosition(Strat *s)
{
    s->pc++;
    int kind[3], index[3];
    vx_int32 value[3];
    for (int i = 0; i < 3; i++)
        stReadVarRef(s, &kind[i], &index[i]);
    if (s->flags & STRAT_F_KILLED)
        return;
    for (int i = 0; i < 3; i++)
        value[i] = stGetVar(s, kind[i], index[i]);
    stEvaluate(s);
    stEvaluate(s);
    if (s->flags & STRAT_F_KILLED)
        return;
    for (int i = 0; i < 3; i++)
        stSetVar(s, kind[i], index[i], value[i]);
}

void stRegisterWaypointCommands(void)
{
    static const struct {
        int opcode;
        StratCommand *handler;
    } commands[] = {
        {0x1d, stResetPosition},       {0x44, stInc},           {0x56, stSetPosition},
        {0x84, stPushWaypoint},        {0x85, stPullWaypoint},  {0x87, stNextWaypoint},
        {0x88, stPrevWaypoint},        {0x8b, stNearestWaypointNext}, {0x8c, stNearestWaypointPrev},
        {0x8d, stDeleteWaypoint},      {0x96, stSpeedUp},       {0x97, stSlowDown},
        {0x98, stSmoothSpeed},         {0x9b, stMovePosition},  {0xad, stFirstWaypoint},
        {0xb0, stDec},
    };
    for (const auto &c : commands)
        stRegisterCommand(c.opcode, c.handler);
}
