/*
 * stratcmd_motion.cpp -- the motion commands: moving, turning, tilting and scaling the
 * strat, stomping and floating, turning towards a linked strat, the current waypoint,
 * the player or a point, and moving the player relative to the strat.
 *
 * Every command reads all of its operands first, so that the program counter ends past
 * them whatever happens. A turn towards an empty link slot, a missing waypoint or an
 * absent player is logged and changes nothing.
 */
#include "formats/gamemath.h"
#include "formats/levelmap.h"
#include "source/csource/strat/stratvm.h"
#include "vorlex/core/fw/vxdiag.h"

#define STRAT_ANGLE_MASK 0xfffu
#define STRAT_QUARTER_TURN 1024
#define STRAT_HALF_TURN 2048
#define STRAT_FULL_TURN 4096
#define STRAT_STOMP_SPEED 384 /* the fall's starting speed of a stomp */

/* A script distance in position units. */
static vx_int32 distance_operand(Strat *s)
{
    return stEvaluate(s) >> 4;
}

static vx_int32 integer_operand(Strat *s)
{
    return stEvaluate(s) >> 16;
}

static vx_uint16 wrap_angle(vx_int32 a)
{
    return (vx_uint16)((vx_uint32)a & STRAT_ANGLE_MASK);
}

/* The vector (0, 0, d) turned by a rotation (y, then x, then z). */
static void forward_vector(const vx_uint16 angle[3], vx_int32 d, vx_int32 out[3])
{
    MATH_ForwardYXZ(angle, d, out);
}

/* ---- straight moves ---- */

static void move_along(Strat *s, int sign)
{
    s->pc++;
    vx_int32 d = distance_operand(s);
    if (s->flags & STRAT_F_KILLED)
        return;
    vx_int32 v[3];
    forward_vector(s->pose.angle, d, v);
    for (int i = 0; i < 3; i++)
        s->pose.pos[i] += sign * v[i];
}

static void stMoveForward(Strat *s)
{
    move_along(s, 1);
}

static void stMoveBackward(Strat *s)
{
    move_along(s, -1);
}

static void move_side(Strat *s, int sign)
{
    s->pc++;
    vx_int32 d = distance_operand(s);
    if (s->flags & STRAT_F_KILLED)
        return;
    vx_int32 a = (s->pose.angle[1] + STRAT_QUARTER_TURN) & STRAT_ANGLE_MASK;
    s->pose.pos[0] += sign * ((d * MATH_Sin(a)) >> 12);
    s->pose.pos[2] += sign * ((d * MATH_Cos(a)) >> 12);
}

static void stMoveLeft(Strat *s)
{
    move_side(s, 1);
}

static void stMoveRight(Strat *s)
{
    move_side(s, -1);
}

static void move_vertical(Strat *s, int sign)
{
    s->pc++;
    vx_int32 d = distance_operand(s);
    if (!(s->flags & STRAT_F_KILLED))
        s->pose.pos[1] += sign * d;
}

static void stMoveUp(Strat *s)
{
    move_vertical(s, 1);
}

static void stMoveDown(Strat *s)
{
    move_vertical(s, -1);
}

static void stMoveForwardAngle(Strat *s)
{
    s->pc++;
    vx_int32 d = distance_operand(s);
    vx_int32 a = integer_operand(s) & STRAT_ANGLE_MASK;
    if (s->flags & STRAT_F_KILLED)
        return;
    s->pose.pos[0] += (d * MATH_Sin(a)) >> 12;
    s->pose.pos[2] += (d * MATH_Cos(a)) >> 12;
}

/* ---- turning, tilting and scaling ---- */

static void turn_axis(Strat *s, int axis, int sign)
{
    s->pc++;
    vx_int32 n = integer_operand(s);
    if (!(s->flags & STRAT_F_KILLED))
        s->pose.angle[axis] = wrap_angle(s->pose.angle[axis] + sign * n);
}

static void stTurnLeft(Strat *s)
{
    turn_axis(s, 1, 1);
}

static void stTurnRight(Strat *s)
{
    turn_axis(s, 1, -1);
}

static void stTiltForward(Strat *s)
{
    turn_axis(s, 0, 1);
}

static void stTiltBackward(Strat *s)
{
    turn_axis(s, 0, -1);
}

static void stTiltRight(Strat *s)
{
    turn_axis(s, 2, 1);
}

static void stTiltLeft(Strat *s)
{
    turn_axis(s, 2, -1);
}

/* The 16.16 value shifted right by 4: 1.0 becomes 4096. */
static void scale_axes(Strat *s, int first, int last)
{
    s->pc++;
    vx_int32 v = stEvaluate(s) >> 4;
    if (s->flags & STRAT_F_KILLED)
        return;
    for (int i = first; i <= last; i++)
        s->scale[i] = (vx_int16)v;
}

static void stScale(Strat *s)
{
    scale_axes(s, 0, 2);
}

static void stScaleX(Strat *s)
{
    scale_axes(s, 0, 0);
}

static void stScaleY(Strat *s)
{
    scale_axes(s, 1, 1);
}

static void stScaleZ(Strat *s)
{
    scale_axes(s, 2, 2);
}

/* ---- turning towards a target ---- */

#define TURN_PITCH 0x1
#define TURN_YAW 0x2

/* Moves one angle towards the desired one by at most step, never past it; a difference
 * of exactly half a turn goes up. */
static vx_uint16 turn_towards(vx_uint16 current, vx_int32 desired, vx_int32 step)
{
    vx_int32 diff = (desired - current) & STRAT_ANGLE_MASK;
    if (diff > STRAT_HALF_TURN)
        diff -= STRAT_FULL_TURN;
    vx_int32 size = diff < 0 ? -diff : diff;
    if (step < size)
        size = step;
    return wrap_angle(diff > 0 ? current + size : current - size);
}

/* Turns the strat's yaw and/or pitch towards a target position. */
static void turn_to(Strat *s, const vx_int32 target[3], int axes, vx_int32 yawStep, vx_int32 pitchStep)
{
    MATH_PosBlock to = {}, from = {};
    for (int i = 0; i < 3; i++) {
        to.pos[i] = target[i];
        from.pos[i] = s->pose.pos[i];
    }
    vx_int32 yaw = 0, pitch = 0;
    MATH_AnglesTo(&to, &from, &yaw, &pitch);
    if (axes & TURN_YAW)
        s->pose.angle[1] = turn_towards(s->pose.angle[1], yaw, yawStep);
    if (axes & TURN_PITCH)
        s->pose.angle[0] = turn_towards(s->pose.angle[0], -pitch, pitchStep);
}

/* The steps of a turn: one expression for one axis, yaw then pitch for both. */
static void read_steps(Strat *s, int axes, vx_int32 *yawStep, vx_int32 *pitchStep)
{
    if (axes == (TURN_YAW | TURN_PITCH)) {
        *yawStep = integer_operand(s);
        *pitchStep = integer_operand(s);
    } else {
        *yawStep = *pitchStep = integer_operand(s);
    }
}

static void turn_toward_link(Strat *s, int axes)
{
    const char *command = stCommandNames[s->program[s->pc]];
    s->pc++;
    int slot = (int)stReadU16(s);
    vx_int32 yawStep, pitchStep;
    read_steps(s, axes, &yawStep, &pitchStep);
    if (s->flags & STRAT_F_KILLED)
        return;
    Strat *target = stLinkSlot(s, slot);
    if (!target) {
        if (!(s->flags & STRAT_F_KILLED))
            VxLog(2, STRAT_CATEGORY, "%s: %s through an empty link slot %d.", s->name, command, slot);
        return;
    }
    turn_to(s, target->pose.pos, axes, yawStep, pitchStep);
}

static void stTurnTowardX(Strat *s)
{
    turn_toward_link(s, TURN_PITCH);
}

static void stTurnTowardY(Strat *s)
{
    turn_toward_link(s, TURN_YAW);
}

static void stTurnTowardXY(Strat *s)
{
    turn_toward_link(s, TURN_YAW | TURN_PITCH);
}

static void turn_toward_waypoint(Strat *s, int axes)
{
    s->pc++;
    vx_int32 yawStep, pitchStep;
    read_steps(s, axes, &yawStep, &pitchStep);
    if (s->flags & STRAT_F_KILLED)
        return;
    const MapWaypoint *w = s->waypoint;
    if (!w) {
        VxLog(2, STRAT_CATEGORY, "%s: Turn toward a waypoint without a current waypoint.", s->name);
        return;
    }
    const vx_int32 target[3] = {w->state.x, w->state.y, w->state.z};
    turn_to(s, target, axes, yawStep, pitchStep);
}

static void stTurnTowardWaypointX(Strat *s)
{
    turn_toward_waypoint(s, TURN_PITCH);
}

static void stTurnTowardWaypointY(Strat *s)
{
    turn_toward_waypoint(s, TURN_YAW);
}

static void stTurnTowardWaypointXY(Strat *s)
{
    turn_toward_waypoint(s, TURN_YAW | TURN_PITCH);
}

static void turn_toward_player(Strat *s, int axes)
{
    s->pc++;
    vx_int32 yawStep, pitchStep;
    read_steps(s, axes, &yawStep, &pitchStep);
    if (s->flags & STRAT_F_KILLED)
        return;
    if (!PlayerStrat) {
        VxLog(2, STRAT_CATEGORY, "%s: Turn toward the player without a player strat.", s->name);
        return;
    }
    turn_to(s, PlayerStrat->pose.pos, axes, yawStep, pitchStep);
}

static void stTurnTowardPlayerX(Strat *s)
{
    turn_toward_player(s, TURN_PITCH);
}

static void stTurnTowardPlayerY(Strat *s)
{
    turn_toward_player(s, TURN_YAW);
}

static void stTurnTowardPlayerXY(Strat *s)
{
    turn_toward_player(s, TURN_YAW | TURN_PITCH);
}

/* The point's three expressions are raw position units. */
static void turn_toward_pos(Strat *s, int axes)
{
    s->pc++;
    vx_int32 target[3];
    for (int i = 0; i < 3; i++)
        target[i] = stEvaluate(s);
    vx_int32 yawStep, pitchStep;
    read_steps(s, axes, &yawStep, &pitchStep);
    if (!(s->flags & STRAT_F_KILLED))
        turn_to(s, target, axes, yawStep, pitchStep);
}

static void stTurnTowardPosX(Strat *s)
{
    turn_toward_pos(s, TURN_PITCH);
}

static void stTurnTowardPosY(Strat *s)
{
    turn_toward_pos(s, TURN_YAW);
}

static void stTurnTowardPosXY(Strat *s)
{
    turn_toward_pos(s, TURN_YAW | TURN_PITCH);
}

/* ---- stomping and floating ---- */

static void stStomp(Strat *s)
{
    s->pc++;
    s->flags = (s->flags & ~STRAT_F_RISING) | STRAT_F_FALLING;
    s->flags2 &= ~STRAT_F2_STOOD;
    s->verticalSpeed = STRAT_STOMP_SPEED;
}

static void stFloat(Strat *s)
{
    s->pc++;
    s->flags &= ~(STRAT_F_RISING | STRAT_F_FALLING);
    s->flags2 &= ~STRAT_F2_STOOD;
}

/* ---- moving the player ---- */

static void move_player(Strat *s, int sign)
{
    s->pc++;
    vx_int32 d = distance_operand(s);
    if (s->flags & STRAT_F_KILLED)
        return;
    if (!PlayerStrat) {
        if (sign > 0)
            VxLog(2, STRAT_CATEGORY, "%s: No player strat initialised for stMovePlayerForward.", s->name);
        return;
    }
    vx_int32 v[3];
    forward_vector(PlayerStrat->pose.angle, d, v);
    for (int i = 0; i < 3; i++)
        PlayerStrat->pose.pos[i] += sign * v[i];
}

static void stMovePlayerForward(Strat *s)
{
    move_player(s, 1);
}

static void stMovePlayerBackward(Strat *s)
{
    move_player(s, -1);
}

static void stSetPlayerPosRel(Strat *s)
{
    s->pc++;
    vx_int32 x = stEvaluate(s), y = stEvaluate(s), z = stEvaluate(s);
    if (s->flags & STRAT_F_KILLED)
        return;
    if (!PlayerStrat) {
        VxLog(2, STRAT_CATEGORY, "%s: No player strat for stSetPlayerPosRel.", s->name);
        return;
    }
    vx_int32 sn = MATH_Sin(s->pose.angle[1]), c = MATH_Cos(s->pose.angle[1]);
    PlayerStrat->pose.pos[0] = s->pose.pos[0] + ((z * sn + x * c) >> 12);
    PlayerStrat->pose.pos[1] = s->pose.pos[1] + y;
    PlayerStrat->pose.pos[2] = s->pose.pos[2] + ((z * c - x * sn) >> 12);
}

void stRegisterMotionCommands(void)
{
    static const struct {
        int opcode;
        StratCommand *handler;
    } commands[] = {
        {0x06, stTurnTowardX},        {0x07, stTurnTowardY},         {0x08, stTurnTowardWaypointX},
        {0x1f, stScaleX},             {0x20, stScaleY},              {0x21, stScaleZ},
        {0x24, stMoveBackward},       {0x25, stMoveForward},         {0x26, stMoveRight},
        {0x27, stMoveDown},           {0x28, stMoveLeft},            {0x29, stMoveUp},
        {0x2a, stTurnRight},          {0x2b, stTurnLeft},            {0x2c, stTiltBackward},
        {0x2d, stTiltForward},        {0x2e, stTiltRight},           {0x2f, stTiltLeft},
        {0x40, stTurnTowardXY},       {0x4d, stSetPlayerPosRel},     {0x5a, stScale},
        {0x5b, stTurnTowardWaypointY}, {0x6d, stTurnTowardPosX},     {0x73, stStomp},
        {0x76, stFloat},              {0x89, stTurnTowardWaypointXY}, {0x8a, stTurnTowardPosXY},
        {0x8f, stMoveForwardAngle},   {0x90, stTurnTowardPosY},      {0x91, stMovePlayerForward},
        {0x92, stMovePlayerBackward}, {0xc2, stTurnTowardPlayerX},   {0xc3, stTurnTowardPlayerY},
        {0xc4, stTurnTowardPlayerXY},
    };
    for (const auto &c : commands)
        stRegisterCommand(c.opcode, c.handler);
}
