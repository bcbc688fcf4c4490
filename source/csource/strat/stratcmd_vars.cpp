/*
 * stratcmd_vars.cpp -- holds and events, the variable commands (own, parent's, global,
 * parameters and the writable alien variables), collision shapes and switches, the
 * player commands, the map-placement flags and the reseed.
 *
 * The player's start is the arrival door the level start found (door.h); a forced
 * door change asks for a sub-level of the same world as a door would.
 */
#include <string.h>

#include "formats/levelmap.h"
#include "source/csource/app/tarqmain.h"
#include "source/csource/strat/stratglobals.h"
#include "source/csource/strat/strattick.h"
#include "source/csource/strat/stratvm.h"
#include "source/csource/world/camera.h"
#include "source/csource/world/door.h"
#include "source/csource/world/levelstate.h"
#include "vorlex/core/fw/vxdiag.h"

#define STRAT_ANGLE_MASK 0xfffu
#define STRAT_SWIM_START_LIFT 2600 /* the hero starts this far above the floor under water */

/* stWaitEvent events. */
#define WAIT_ANIM_END 0
#define WAIT_STOOD_ON 1
#define WAIT_IN_TRIGGER 2
#define WAIT_PLAYER_ON 3

/* The angle of a script value: bits 16 to 27. */
static vx_uint16 script_angle(vx_int32 v)
{
    return (vx_uint16)(((vx_uint32)v >> 16) & STRAT_ANGLE_MASK);
}

/* ---- holds and events ---- */

static void stHold(Strat *s)
{
    if (s->flags & STRAT_F_RELEASED) {
        s->flags &= ~STRAT_F_RELEASED;
        s->pc++;
    } else {
        s->flags |= STRAT_F_YIELD;
    }
}

static void stRelease(Strat *s)
{
    s->pc++;
    int slot = stReadI16(s);
    if (s->flags & STRAT_F_KILLED)
        return;
    Strat *target = stLinkSlot(s, slot);
    if (target)
        target->flags |= STRAT_F_RELEASED;
    else if (!(s->flags & STRAT_F_KILLED))
        VxLog(2, STRAT_CATEGORY, "%s: stRelease through an empty link slot %d.", s->name, slot);
}

static void stWaitEvent(Strat *s)
{
    const vx_uint16 self = s->pc;
    s->pc++;
    vx_uint32 event = stReadU8(s);
    if (s->flags & STRAT_F_KILLED)
        return;
    int wait;
    switch (event) {
    case WAIT_ANIM_END: wait = (s->flags & STRAT_F_ANIM_PLAYING) != 0; break;
    case WAIT_STOOD_ON: wait = !(s->flags & STRAT_F_STOOD_ON); break;
    case WAIT_IN_TRIGGER: wait = !(s->flags & STRAT_F_IN_TRIGGER); break;
    case WAIT_PLAYER_ON: wait = !(s->flags2 & STRAT_F2_PLAYER_ON); break;
    default:
        /* An event with no meaning would hold the strat in this command for ever. */
        VxLog(2, STRAT_CATEGORY, "%s: WaitEvent with an unknown event %u.", s->name, event);
        return;
    }
    if (wait) {
        s->flags |= STRAT_F_YIELD;
        s->pc = self;
    }
}

/* ---- variables ---- */

static void let_var(Strat *s, int kind)
{
    s->pc++;
    int index = stReadI16(s);
    vx_int32 v = stEvaluate(s);
    if (!(s->flags & STRAT_F_KILLED))
        stSetVar(s, kind, index, v);
}

static void stLetGVar(Strat *s)
{
    let_var(s, STRAT_VAR_OWN);
}

static void stLetPGVar(Strat *s)
{
    let_var(s, STRAT_VAR_PARENT);
}

static void stLetXGVar(Strat *s)
{
    let_var(s, STRAT_VAR_GLOBAL);
}

static void stLetParam(Strat *s)
{
    let_var(s, STRAT_VAR_PARAM);
}

static void stLetXParam(Strat *s)
{
    let_var(s, STRAT_VAR_PPARAM);
}

/* The player, or null with the warning for the alien variable's name. */
static Strat *player_for(Strat *s, const char *what)
{
    if (!PlayerStrat)
        VxLog(2, STRAT_CATEGORY, "%s: No player strat for %s.", s->name, what);
    return PlayerStrat;
}

static void set_half(vx_int32 *word, int high, vx_int32 v)
{
    vx_uint32 w = (vx_uint32)*word;
    vx_uint32 h = (vx_uint32)v & 0xffffu;
    w = high ? (w & 0xffffu) | (h << 16) : (w & 0xffff0000u) | h;
    *word = (vx_int32)w;
}

static void stLetAVar(Strat *s)
{
    static const char *const playerNames[6] = {"AV_PLAYER_XPOS", "AV_PLAYER_YPOS", "AV_PLAYER_ZPOS",
                                               "AV_PLAYER_XROT", "AV_PLAYER_YROT", "AV_PLAYER_ZROT"};
    s->pc++;
    vx_uint32 number = stReadU16(s);
    vx_int32 v = stEvaluate(s);
    if (s->flags & STRAT_F_KILLED)
        return;
    MapWaypoint *w = s->waypoint;
    Strat *p;
    switch (number) {
    case 2:
    case 3:
    case 4: s->pose.pos[number - 2] = v; break;
    case 5:
    case 6:
    case 7: s->pose.angle[number - 5] = script_angle(v); break;
    case 8:
        s->collRadius = v >> 4;
        s->flags2 |= STRAT_F2_SPHERE;
        break;
    case 9:
        s->collHeight = v >> 4;
        s->flags2 |= STRAT_F2_CYLINDER;
        break;
    case 10:
        s->collRadius = v >> 4;
        s->flags2 |= STRAT_F2_CYLINDER;
        break;
    case 15:
    case 16:
    case 17:
        if ((p = player_for(s, playerNames[number - 15])))
            p->pose.pos[number - 15] = v;
        break;
    case 18:
    case 19:
    case 20:
        if ((p = player_for(s, playerNames[number - 15])))
            p->pose.angle[number - 18] = script_angle(v);
        break;
    case 30:
        if (w)
            w->state.x = v;
        break;
    case 31:
        if (w)
            w->state.y = v;
        break;
    case 32:
        if (w)
            w->state.z = v;
        break;
    case 33:
        if (w)
            w->value = (vx_uint32)v;
        break;
    case 37:
    case 38:
    case 39: CameraState.adjust[number - 37] = v; break;
    case 66: DarknessCounter = (vx_uint32)(v >> 16); break;
    case 68: hasKey2 = v >> 16; break;
    case 74:
        s->collRadius = v >> 4;
        s->flags2 |= STRAT_F2_BOX;
        break;
    case 75:
    case 76:
        set_half(&s->collHeight, number == 76, v >> 4);
        s->flags2 |= STRAT_F2_BOX;
        break;
    default:
        VxLog(2, STRAT_CATEGORY, "%s: Unknow alien variable used in assignment (%u).", s->name, number);
        s->flags |= STRAT_F_YIELD | STRAT_F_KILLED;
        break;
    }
}

/* ---- collision ---- */

static void stCollisionOn(Strat *s)
{
    s->pc++;
    vx_int32 v = stEvaluate(s);
    if (s->flags & STRAT_F_KILLED)
        return;
    s->flags |= (vx_uint32)v;
    s->flags2 &= ~STRAT_F2_WALL_RIDER;
    if (!(s->flags & STRAT_F_WALL_COLLISION))
        stUpdateCollision(s);
}

static void stCollisionOff(Strat *s)
{
    s->pc++;
    vx_int32 v = stEvaluate(s);
    if (!(s->flags & STRAT_F_KILLED))
        s->flags &= ~(vx_uint32)v;
}

static void stPlayerCollisionOn(Strat *s)
{
    s->pc++;
    s->flags &= ~STRAT_F_NO_PLAYER_COLLISION;
}

static void stPlayerCollisionOff(Strat *s)
{
    s->pc++;
    s->flags |= STRAT_F_NO_PLAYER_COLLISION;
}

static void stSetCollPoint(Strat *s)
{
    s->pc++;
    vx_int32 number = stEvaluate(s) >> 16;
    vx_int32 x = stEvaluate(s) >> 16, y = stEvaluate(s) >> 16, z = stEvaluate(s) >> 16;
    if (s->flags & STRAT_F_KILLED)
        return;
    StratCollPoint *p = stCollPointSlot(s, number - 1);
    if (!p)
        return;
    p->x = (vx_int16)x;
    p->y = (vx_int16)y;
    p->z = (vx_int16)z;
}

static void stSetCollPoints(Strat *s)
{
    s->pc++;
    vx_int32 count = stEvaluate(s) >> 16;
    if (s->flags & STRAT_F_KILLED)
        return;
    if (count < 0 || count > STRAT_COLL_POINTS) {
        stKill(s, "%d collision points, the record holds %d", count, STRAT_COLL_POINTS);
        return;
    }
    s->collPointCount = (vx_uint8)count;
}

/* ---- the player ---- */

static void stIsPlayer(Strat *s)
{
    s->pc++;
    s->flags |= STRAT_F_PLAYER | STRAT_F_JUMP_CONTROL;
    s->flags2 &= ~STRAT_F2_STOOD;
    s->floorHeight = 0;
    const MapDoor *start = CurrentDoor;
    if (start) {
        memcpy(s->pose.pos, StartPosition, sizeof s->pose.pos);
        s->pose.angle[1] = (vx_uint16)(StartAngles[1] & STRAT_ANGLE_MASK);
    }
    stUpdateCollision(s);
    if (CurrentStyle == STRAT_STYLE_WATER) {
        /* Lifted off whatever floor the collision update found it on. */
        s->pose.pos[1] += STRAT_SWIM_START_LIFT;
        s->flags2 &= ~STRAT_F2_STOOD;
    } else if (start && !(start->flags & DOOR_F_RAISED)) {
        s->pose.pos[1] = s->floorHeight;
        s->flags2 |= STRAT_F2_STOOD;
    }
    PlayerStrat = s;
}

static void stQuickPlayer(Strat *s)
{
    s->pc++;
    s->flags |= STRAT_F_PLAYER;
    s->flags2 &= ~STRAT_F2_STOOD;
    s->floorHeight = 0;
    stUpdateCollision(s);
    PlayerStrat = s;
}

static void stPausePlayer(Strat *s)
{
    s->pc++;
    PlayerPauseCount++;
}

static void stUnpausePlayer(Strat *s)
{
    s->pc++;
    PlayerPauseCount--;
}

static void stPlayerNoStood(Strat *s)
{
    s->pc++;
    if (PlayerStrat)
        PlayerStrat->flags2 &= ~STRAT_F2_STOOD;
    else
        VxLog(2, STRAT_CATEGORY, "%s: No player strategy at the moment.", s->name);
}

static void stNoHang(Strat *s)
{
    s->pc++;
    s->flags2 |= STRAT_F2_NO_HANG;
}

/* ---- the map placement and miscellany ---- */

static void set_map_flag(Strat *s, vx_uint32 bit, int on)
{
    s->pc++;
    if (!s->mapObject)
        return;
    if (on)
        s->mapObject->flags |= bit;
    else
        s->mapObject->flags &= ~bit;
}

static void stRemoveFromMap(Strat *s)
{
    set_map_flag(s, MAPOBJ_REMOVED, 1);
}

static void stActivated(Strat *s)
{
    set_map_flag(s, MAPOBJ_ACTIVATED, 1);
}

static void stUnActivated(Strat *s)
{
    set_map_flag(s, MAPOBJ_ACTIVATED, 0);
}

static void stCollected(Strat *s)
{
    set_map_flag(s, MAPOBJ_COLLECTED, 1);
}

static void stBonus(Strat *s)
{
    s->pc++;
    vx_uint32 bit = stReadU8(s);
    s->pc += 3;
    if (s->flags & STRAT_F_KILLED)
        return;
    if (bit < 32)
        colourCrystals |= (vx_int32)(1u << bit);
    else
        VxLog(2, STRAT_CATEGORY, "%s: Bonus bit %u is not a colour crystal.", s->name, bit);
}

static void stForceDoor(Strat *s)
{
    s->pc++;
    vx_int32 subLevel = stEvaluate(s) >> 16;
    if (s->flags & STRAT_F_KILLED)
        return;
    PreviousDoorLink = DoorLink{0, CurrentWorld, CurrentSubLevel};
    CurrentSubLevel = subLevel;
    LevelTransition = LEVEL_TRANSITION_SUBLEVEL;
    ArrivalDoorRaised = (vx_uint8)DOOR_IsLinkedDoorHigh();
}

static void stReSeed(Strat *s)
{
    s->pc++;
    stSrand(GetTimeMs());
}

void stRegisterVarCommands(void)
{
    static const struct {
        int opcode;
        StratCommand *handler;
    } commands[] = {
        {0x36, stLetGVar},        {0x37, stLetPGVar},        {0x38, stLetAVar},       {0x42, stHold},
        {0x43, stRelease},        {0x52, stCollisionOn},     {0x53, stCollisionOff},  {0x57, stIsPlayer},
        {0x5e, stLetXGVar},       {0x68, stWaitEvent},       {0x69, stPlayerCollisionOn}, {0x6c, stLetParam},
        {0x7d, stPlayerCollisionOff}, {0x7e, stSetCollPoint}, {0x7f, stSetCollPoints}, {0x9c, stRemoveFromMap},
        {0xa2, stActivated},      {0xa8, stPausePlayer},     {0xa9, stUnpausePlayer}, {0xaf, stCollected},
        {0xb2, stLetXParam},      {0xb5, stBonus},           {0xb8, stNoHang},        {0xba, stPlayerNoStood},
        {0xc5, stForceDoor},      {0xc7, stReSeed},          {0xcb, stQuickPlayer},   {0xce, stUnActivated},
    };
    for (const auto &c : commands)
        stRegisterCommand(c.opcode, c.handler);
}
