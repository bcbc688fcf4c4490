/*
 * stratcmd_tick.cpp -- the commands that feed the per-tick processing: triggers (made,
 * killed, ended, paused) and the jump, fall and jump-control commands the rise and the
 * fall of the tick act on.
 */
#include "source/csource/strat/strattick.h"
#include "source/csource/strat/stratvm.h"
#include "vorlex/core/fw/vxdiag.h"

#define STRAT_JUMP_SPEED 261        /* the rise's starting speed */
#define STRAT_KILL_RUNNING 0xffffu  /* stKillTrigger: the trigger that is running */

static void stCreateTrigger(Strat *s)
{
    s->pc++;
    int type = (int)stReadU8(s);
    if (s->flags & STRAT_F_KILLED)
        return;
    vx_int32 param = 0;
    int hasParam = 0, hasTarget = 0;
    switch (type) {
    case STRAT_TRIGGER_HIT:
    case STRAT_TRIGGER_TOP:
    case STRAT_TRIGGER_LANDED:
    case STRAT_TRIGGER_WALL:
        hasTarget = 1;
        break;
    case STRAT_TRIGGER_TIMER:
    case STRAT_TRIGGER_ANIM_EVENT:
    case STRAT_TRIGGER_USER:
        param = stEvaluate(s) >> 16;
        hasParam = hasTarget = 1;
        break;
    case STRAT_TRIGGER_FAR:
    case STRAT_TRIGGER_NEAR:
        param = stEvaluate(s);
        hasParam = hasTarget = 1;
        break;
    default:
        break;
    }
    vx_uint32 target = hasTarget ? stReadU16(s) : 0;
    if (s->flags & STRAT_F_KILLED)
        return;
    int index = (int)(s->triggerCursor - s->triggers);
    StratTrigger *t = stTriggerSlot(s, index);
    if (!t)
        return;
    t->type = type;
    t->index = index;
    if (hasTarget)
        t->target = (vx_uint16)target;
    if (hasParam) {
        t->param = param;
        t->counter = 0;
    }
    s->triggerCursor++;
    s->flags2 |= STRAT_F2_HAS_TRIGGERS;
}

static void stKillTrigger(Strat *s)
{
    s->pc++;
    vx_uint32 which = stReadU16(s);
    if (s->flags & STRAT_F_KILLED)
        return;
    if (which != STRAT_KILL_RUNNING) {
        VxLog(2, STRAT_CATEGORY, "%s: Only KillTrigger Calling supported [0x%04x].", s->name, which);
        return;
    }
    if (s->returnDepth == 0) {
        stKill(s, "KillTrigger outside a trigger.");
        return;
    }
    StratTrigger *t = stTriggerSlot(s, (int)s->returnStack[s->returnDepth - 1]);
    if (t)
        t->type = STRAT_TRIGGER_END;
}

static void stEndTrigger(Strat *s)
{
    vx_uint32 index, address;
    if (!stPop(s, &index) || !stPop(s, &address))
        return;
    s->flags &= ~STRAT_F_IN_TRIGGER;
    stJump(s, address);
}

static void stHoldTrigger(Strat *s)
{
    s->pc += 2;
    VxLog(2, STRAT_CATEGORY, "%s: HoldTrigger not supported.", s->name);
}

static void stReleaseTrigger(Strat *s)
{
    s->pc += 2;
    VxLog(2, STRAT_CATEGORY, "%s: ReleaseTrigger not supported.", s->name);
}

static void stPauseTriggers(Strat *s)
{
    s->pc++;
    s->flags |= STRAT_F_TRIGGERS_PAUSED;
}

static void stUnpauseTriggers(Strat *s)
{
    s->pc++;
    s->flags &= ~STRAT_F_TRIGGERS_PAUSED;
}

static void stPauseTriggersNoAnim(Strat *s)
{
    s->pc++;
    for (int i = 0; i < STRAT_TRIGGERS; i++)
        if (s->triggers[i].type != STRAT_TRIGGER_USER)
            s->triggers[i].type = STRAT_TRIGGER_INERT;
}

static void stUserTrigger(Strat *s)
{
    s->pc++;
    int slot = stReadI16(s);
    vx_int32 n = stEvaluate(s);
    if (s->flags & STRAT_F_KILLED)
        return;
    Strat *target = stLinkSlot(s, slot);
    if (!target) {
        if (!(s->flags & STRAT_F_KILLED))
            VxLog(2, STRAT_CATEGORY, "%s: UserTrigger through an empty link slot %d.", s->name, slot);
        return;
    }
    if (n >= 0x10000 && n < 0x90000)
        target->userTriggers |= (vx_uint8)(1u << ((n >> 16) - 1));
}

static void stJumpCmd(Strat *s)
{
    s->pc++;
    vx_int32 height = stEvaluate(s) >> 16;
    if (s->flags & STRAT_F_KILLED)
        return;
    s->jumpHeightLeft = height;
    s->verticalSpeed = STRAT_JUMP_SPEED;
    s->flags = (s->flags & ~STRAT_F_FALLING) | STRAT_F_RISING;
    s->flags2 &= ~STRAT_F2_STOOD;
}

static void stFall(Strat *s)
{
    s->pc++;
    if (!(s->flags & STRAT_F_FALLING))
        s->verticalSpeed = 0;
    s->flags = (s->flags & ~STRAT_F_RISING) | STRAT_F_FALLING;
    s->flags2 &= ~STRAT_F2_STOOD;
}

static void stStopFall(Strat *s)
{
    s->pc++;
    s->flags &= ~(STRAT_F_RISING | STRAT_F_FALLING);
    s->flags2 |= STRAT_F2_STOOD;
}

static void stJumpCtrlOn(Strat *s)
{
    s->pc++;
    s->flags |= STRAT_F_JUMP_CONTROL;
}

static void stJumpCtrlOff(Strat *s)
{
    s->pc++;
    s->flags &= ~STRAT_F_JUMP_CONTROL;
}

void stRegisterTickCommands(void)
{
    static const struct {
        int opcode;
        StratCommand *handler;
    } commands[] = {
        {0x22, stJumpCmd},         {0x23, stFall},          {0x31, stCreateTrigger},   {0x32, stKillTrigger},
        {0x34, stEndTrigger},      {0x3d, stHoldTrigger},   {0x3e, stReleaseTrigger},  {0x4c, stStopFall},
        {0x54, stPauseTriggers},   {0x55, stUnpauseTriggers}, {0x67, stUserTrigger},   {0x71, stJumpCtrlOn},
        {0x72, stJumpCtrlOff},     {0xbc, stPauseTriggersNoAnim},
    };
    for (const auto &c : commands)
        stRegisterCommand(c.opcode, c.handler);
}
