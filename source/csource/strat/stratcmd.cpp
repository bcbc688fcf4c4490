/*
 * stratcmd.cpp -- the command table, the interpreter, the checked access to operands,
 * variables, the return stack and slots, and the control-flow and waiting commands.
 */
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "formats/gamemath.h"
#include "source/csource/strat/gameplaycmd.h"
#include "source/csource/strat/stratvm.h"
#include "vorlex/core/fw/vxdiag.h"

StratCommand *stCommandTable[256];

const char *const stCommandNames[256] = {
    "stCommandError", "stLoadObject", "stLoadSprite", "stLoadAnim", "stLoadSample", "stLoadAnimFlag",
    "stTurnTowardX", "stTurnTowardY", "stTurnTowardWaypointX", "stPlaySound", "stStopSound", "stPlayAnim",
    "stStopAnim", "stWaitAnimend", "stPrint", "stSpecialFXOn", "stWait", "stRepeat", "stUntil", "stWhile",
    "stEndWhile", "stIf", "stElse", "stIfAnimend", "stFor", "stNext", "stSwitch", "stEndCase", "stProcCall",
    "stResetPosition", "stGoto", "stScaleX", "stScaleY", "stScaleZ", "stJump", "stFall", "stMoveBackward",
    "stMoveForward", "stMoveRight", "stMoveDown", "stMoveLeft", "stMoveUp", "stTurnRight", "stTurnLeft",
    "stTiltBackward", "stTiltForward", "stTiltRight", "stTiltLeft", "stSpawn", "stCreateTrigger",
    "stKillTrigger", "stCommandError", "stEndTrigger", "stRemove", "stLetGVar", "stLetPGVar", "stLetAVar",
    "stEndProc", "stSetModel", "stFileEnd", "stBlink", "stHoldTrigger", "stReleaseTrigger", "stSetAnim",
    "stTurnTowardXY", "stCommandError", "stHold", "stRelease", "stInc", "stPlayerAttackOn",
    "stPlayerAttackOff", "stCamWobble", "stLookAtMe", "stShadowSize", "stShadowType", "stClearAnim",
    "stStopFall", "stSetPlayerPosRel", "stCollectKey", "stRemoveKey", "stCommandError", "stCommandError",
    "stCollisionOn", "stCollisionOff", "stPauseTriggers", "stUnpauseTriggers", "stSetPosition", "stIsPlayer",
    "stIfJumping", "stIfFalling", "stScale", "stTurnTowardWaypointY", "stHide", "stUnhide", "stLetXGVar",
    "stSetCamHeight", "stSetLevel", "stShadowOn", "stShadowOff", "stAccelerate", "stDecelerate",
    "stSetAnimSpeed", "stSetCamDist", "stUserTrigger", "stWaitEvent", "stPlayerCollisionOn", "stAnimCtrlSpdOn",
    "stAnimCtrlSpdOff", "stLetParam", "stTurnTowardPosX", "stSpecialFXOff", "stOpenEyes", "stCloseEyes",
    "stJumpCtrlOn", "stJumpCtrlOff", "stStomp", "stPushCamera", "stPullCamera", "stFloat", "stSpawnChild",
    "stSetCamera", "stNextImm", "stAddPickup", "stLosePickups", "stReverse", "stPlayerCollisionOff",
    "stSetCollPoint", "stSetCollPoints", "stPushingOn", "stPushingOff", "stPushableOn", "stPushableOff",
    "stPushWaypoint", "stPullWaypoint", "stEndWhileImm", "stNextWaypoint", "stPrevWaypoint",
    "stTurnTowardWaypointXY", "stTurnTowardPosXY", "stNearestWaypointNext", "stNearestWaypointPrev",
    "stDeleteWaypoint", "stCommandError", "stMoveForwardAngle", "stTurnTowardPosY", "stMovePlayerForward",
    "stMovePlayerBackward", "stLoopSound", "stWobble", "stCamHold", "stSpeedUp", "stSlowDown", "stSmoothSpeed",
    "stAccelerateAngle", "stDecelerateAngle", "stMovePosition", "stRemoveFromMap", "stInitCrystal",
    "stCrystal", "stEndLevel", "stStopDead", "stPitchShift", "stActivated", "stHangOn", "stHangOff",
    "stCreateDeath", "stDoDeath", "stEndCrystal", "stPausePlayer", "stUnpausePlayer", "stPlayerDead",
    "stSlideOn", "stSlideOff", "stFirstWaypoint", "stUntilImm", "stCollected", "stDec", "stSpawnFrom",
    "stLetXParam", "stRemoveCrystal", "stCollectJigsaw", "stBonus", "stNextLevel", "stLookAtMe2", "stNoHang",
    "stVibrate", "stPlayerNoStood", "stRemovePlimm", "stPauseTriggersNoAnim", "stShowBonus", "stLookAtMeMap",
    "stPlayerMove", "stPlayerTurn", "stSetEnvelope", "stTurnTowardPlayerX", "stTurnTowardPlayerY",
    "stTurnTowardPlayerXY", "stForceDoor", "stLevelStats", "stReSeed", "stShowBonusOn", "stShowBonusOff",
    "stRemoveModel", "stQuickPlayer", "stPlimmON", "stPlimmOFF", "stUnActivated", "stEndSubLevel",
    "stTurnOffLookAtMe2", "stIsLight", "stLightOn", "stLightOff", "stLightAtten", "stLightFade", "stLightCol",
    /* 0xd7 .. 0xfd */
    "stCommandError", "stCommandError", "stCommandError", "stCommandError", "stCommandError", "stCommandError",
    "stCommandError", "stCommandError", "stCommandError", "stCommandError", "stCommandError", "stCommandError",
    "stCommandError", "stCommandError", "stCommandError", "stCommandError", "stCommandError", "stCommandError",
    "stCommandError", "stCommandError", "stCommandError", "stCommandError", "stCommandError", "stCommandError",
    "stCommandError", "stCommandError", "stCommandError", "stCommandError", "stCommandError", "stCommandError",
    "stCommandError", "stCommandError", "stCommandError", "stCommandError", "stCommandError", "stCommandError",
    "stCommandError", "stCommandError", "stCommandError",
    "stObloTest", "stYarritTest",
};

/* ---- the kill path and operands ---- */

void stKill(Strat *s, const char *format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    VxLogWarning(STRAT_CATEGORY, "%s: %s", s->name, text);
    s->flags |= STRAT_F_YIELD | STRAT_F_KILLED;
}

/* n bytes at the program counter, which moves past them; null (strat killed) when they
 * are not all inside the program. */
static const vx_uint8 *take(Strat *s, vx_uint32 n)
{
    vx_uint32 size = stProgramSize(s->program);
    if (!s->program || (vx_uint32)s->pc + n > size) {
        stKill(s, "@ address 0x%04x the program ends inside a command", s->pc);
        return NULL;
    }
    const vx_uint8 *p = s->program + s->pc;
    s->pc = (vx_uint16)(s->pc + n);
    return p;
}

vx_uint32 stReadU8(Strat *s)
{
    const vx_uint8 *p = take(s, 1);
    return p ? p[0] : 0;
}

vx_uint32 stReadU16(Strat *s)
{
    const vx_uint8 *p = take(s, 2);
    return p ? (vx_uint32)(p[0] | (p[1] << 8)) : 0;
}

vx_int32 stReadI16(Strat *s)
{
    return (vx_int16)stReadU16(s);
}

vx_int32 stReadI32(Strat *s)
{
    const vx_uint8 *p = take(s, 4);
    if (!p)
        return 0;
    return (vx_int32)((vx_uint32)p[0] | ((vx_uint32)p[1] << 8) | ((vx_uint32)p[2] << 16) | ((vx_uint32)p[3] << 24));
}

const char *stReadCounted(Strat *s, int *length)
{
    const vx_uint8 *p = take(s, 1);
    if (!p) {
        *length = 0;
        return NULL;
    }
    *length = p[0];
    return (const char *)take(s, p[0]);
}

int stJump(Strat *s, vx_uint32 address)
{
    if (address < STRAT_CODE_START || address >= stProgramSize(s->program)) {
        stKill(s, "@ address 0x%04x jump to 0x%04x outside the program", s->pc, address);
        return 0;
    }
    s->pc = (vx_uint16)address;
    return 1;
}

/* The target of a forward skip operand: its own address + 2 + skip. */
static int skip_forward(Strat *s)
{
    vx_uint32 at = s->pc;
    vx_uint32 skip = stReadU16(s);
    if (s->flags & STRAT_F_KILLED && s->pc == at)
        return 0;
    return stJump(s, at + 2 + skip);
}

int stPush(Strat *s, vx_uint32 value)
{
    if (s->returnDepth >= STRAT_RETURN_STACK) {
        stKill(s, "@ address 0x%04x return stack overflow", s->pc);
        return 0;
    }
    s->returnStack[s->returnDepth++] = value;
    return 1;
}

int stPop(Strat *s, vx_uint32 *value)
{
    if (s->returnDepth == 0 || s->returnDepth > STRAT_RETURN_STACK) {
        stKill(s, "@ address 0x%04x return stack underflow", s->pc);
        *value = 0;
        return 0;
    }
    *value = s->returnStack[--s->returnDepth];
    return 1;
}

/* ---- variables and slots ---- */

vx_int32 StratGlobalVars[STRAT_GLOBAL_VARS];

/* The variable of a kind and index, or null: the debugger trap for a kind that is none,
 * the strat killed for an index outside its block. */
static vx_int32 *variable(Strat *s, int kind, int index)
{
    switch (kind) {
    case STRAT_VAR_OWN:
        if (index >= 0 && index < stVarCount(s))
            return &s->vars[index];
        stKill(s, "own variable %d outside its %d variables", index, stVarCount(s));
        return NULL;
    case STRAT_VAR_PARENT:
        if (!s->parent) {
            VxLogWarning(STRAT_CATEGORY, "%s: Strategy has no parent.", s->name);
            return NULL;
        }
        if (index >= 0 && index < stVarCount(s->parent))
            return &s->parent->vars[index];
        stKill(s, "parent's variable %d outside its %d variables", index, stVarCount(s->parent));
        return NULL;
    case STRAT_VAR_GLOBAL:
        if (index >= 0 && index < STRAT_GLOBAL_VARS)
            return &StratGlobalVars[index];
        stKill(s, "global variable %d does not exist", index);
        return NULL;
    case STRAT_VAR_PARAM:
        if (index >= 0 && index < STRAT_PARAMS)
            return &s->params[index];
        stKill(s, "parameter %d does not exist", index);
        return NULL;
    case STRAT_VAR_PPARAM:
        if (!s->parent) {
            VxLogWarning(STRAT_CATEGORY, "%s: Strategy has no parent.", s->name);
            return NULL;
        }
        if (index >= 0 && index < STRAT_PARAMS)
            return &s->parent->params[index];
        stKill(s, "parent's parameter %d does not exist", index);
        return NULL;
    default: DEBUG_Break(); return NULL;
    }
}

vx_int32 stGetVar(Strat *s, int kind, int index)
{
    vx_int32 *v = variable(s, kind, index);
    return v ? *v : 0;
}

void stSetVar(Strat *s, int kind, int index, vx_int32 value)
{
    vx_int32 *v = variable(s, kind, index);
    if (v)
        *v = value;
}

void stReadVarRef(Strat *s, int *kind, int *index)
{
    *kind = (int)stReadU8(s);
    *index = (int)stReadU16(s);
}

Strat *stLinkSlot(Strat *s, int slot)
{
    if (slot < 0 || slot >= STRAT_LINK_SLOTS) {
        stKill(s, "link slot %d does not exist", slot);
        return NULL;
    }
    return s->link[slot];
}

StratTrigger *stTriggerSlot(Strat *s, int index)
{
    if (index < 0 || index >= STRAT_TRIGGERS) {
        stKill(s, "trigger %d does not exist", index);
        return NULL;
    }
    return &s->triggers[index];
}

StratCollPoint *stCollPointSlot(Strat *s, int index)
{
    if (index < 0 || index >= STRAT_COLL_POINTS) {
        stKill(s, "collision point %d does not exist", index + 1);
        return NULL;
    }
    return &s->collPoints[index];
}

/* ---- the table and the interpreter ---- */

void stRegisterCommand(int opcode, StratCommand *handler)
{
    if (opcode >= 0 && opcode < 256 && handler)
        stCommandTable[opcode] = handler;
}

void stRunCommands(Strat *s)
{
    /* The size is read again only if a command gave the strat another program. */
    const vx_uint8 *program = s->program;
    vx_uint32 size = stProgramSize(program);
    for (int n = 0; !(s->flags & STRAT_F_YIELD); n++) {
        if (n == STRAT_COMMAND_CAP) {
            stKill(s, "@ address 0x%04x ran %d commands in one tick without yielding", s->pc, n);
            return;
        }
        if (s->program != program) {
            program = s->program;
            size = stProgramSize(program);
        }
        if (!program || s->pc >= size) {
            stKill(s, "@ address 0x%04x outside the program", s->pc);
            return;
        }
        stCommandTable[program[s->pc]](s);
    }
}

void stCommandError(Strat *s)
{
    VxLogWarning(STRAT_CATEGORY, "%s: @ address 0x%04x unknown command (0x%02x)", s->name, s->pc,
                 s->program[s->pc]);
    s->flags |= STRAT_F_YIELD | STRAT_F_KILLED;
}

void stFileEnd(Strat *s)
{
    VxLogWarning(STRAT_CATEGORY, "%s: Passed end of file!", s->name);
    s->flags |= STRAT_F_YIELD | STRAT_F_KILLED;
}

/* ---- control flow ---- */

static void stRepeat(Strat *s)
{
    if (stPush(s, s->pc))
        s->pc++;
}

static void until(Strat *s, int yield)
{
    s->pc++;
    vx_int32 value = stEvaluate(s);
    if (yield)
        s->flags |= STRAT_F_YIELD;
    vx_uint32 address;
    if (!stPop(s, &address))
        return;
    if (value == 0)
        stJump(s, address);
}

static void stUntil(Strat *s)
{
    until(s, 1);
}

static void stUntilImm(Strat *s)
{
    until(s, 0);
}

static void stWhile(Strat *s)
{
    vx_uint32 self = s->pc;
    s->pc++;
    vx_int32 value = stEvaluate(s);
    if (value != 0) {
        if (stPush(s, self))
            s->pc += 2;
    } else {
        skip_forward(s);
    }
}

static void end_while(Strat *s, int yield)
{
    if (yield)
        s->flags |= STRAT_F_YIELD;
    vx_uint32 address;
    if (stPop(s, &address))
        stJump(s, address);
}

static void stEndWhile(Strat *s)
{
    end_while(s, 1);
}

static void stEndWhileImm(Strat *s)
{
    end_while(s, 0);
}

static void stIf(Strat *s)
{
    s->pc++;
    vx_int32 value = stEvaluate(s);
    if (value != 0)
        s->pc += 2;
    else
        skip_forward(s);
}

static void stElse(Strat *s)
{
    s->pc++;
    skip_forward(s);
}

/* Goes on when the flag test holds, else jumps forward by the skip. */
static void if_flag(Strat *s, int holds)
{
    s->pc++;
    if (holds)
        s->pc += 2;
    else
        skip_forward(s);
}

static void stIfAnimend(Strat *s)
{
    if_flag(s, !(s->flags & STRAT_F_ANIM_PLAYING));
}

static void stIfJumping(Strat *s)
{
    if_flag(s, (s->flags & STRAT_F_RISING) != 0);
}

static void stIfFalling(Strat *s)
{
    if_flag(s, (s->flags & STRAT_F_FALLING) != 0);
}

static void stFor(Strat *s)
{
    s->pc++;
    int kind, index;
    stReadVarRef(s, &kind, &index);
    vx_int32 start = stEvaluate(s);
    stSetVar(s, kind, index, start);
    vx_int32 limit = stEvaluate(s);
    if (s->flags & STRAT_F_KILLED)
        return;
    if (stPush(s, s->pc) && stPush(s, (vx_uint32)kind) && stPush(s, (vx_uint32)index))
        stPush(s, (vx_uint32)limit);
}

static void next(Strat *s, int yield)
{
    if (yield)
        s->flags |= STRAT_F_YIELD;
    vx_uint32 limit, index, kind, body;
    if (!stPop(s, &limit) || !stPop(s, &index) || !stPop(s, &kind))
        return;
    vx_int32 value = stGetVar(s, (int)kind, (int)index) + 65536;
    stSetVar(s, (int)kind, (int)index, value);
    if (!stPop(s, &body))
        return;
    /* Unsigned: counting from a negative start stops after the first pass. */
    if ((vx_uint32)value < limit) {
        if (stPush(s, body) && stPush(s, kind) && stPush(s, index) && stPush(s, limit))
            stJump(s, body);
    } else {
        s->pc++;
    }
}

static void stNext(Strat *s)
{
    next(s, 1);
}

static void stNextImm(Strat *s)
{
    next(s, 0);
}

static void stSwitch(Strat *s)
{
    s->pc++;
    vx_int32 value = stEvaluate(s);
    vx_uint32 count = stReadU16(s);
    vx_uint32 fallback = stReadU16(s);
    for (vx_uint32 k = 0; k < count && !(s->flags & STRAT_F_KILLED); k++) {
        vx_uint32 target = stReadU16(s);
        if (stEvaluate(s) == value && !(s->flags & STRAT_F_KILLED)) {
            stJump(s, target);
            return;
        }
    }
    if (!(s->flags & STRAT_F_KILLED))
        stJump(s, fallback);
}

static void stEndCase(Strat *s)
{
    s->pc++;
    stJump(s, stReadU16(s));
}

static void stProcCall(Strat *s)
{
    vx_uint32 back = (vx_uint32)s->pc + 3;
    s->pc++;
    vx_uint32 target = stReadU16(s);
    if (s->flags & STRAT_F_KILLED)
        return;
    if (stPush(s, back))
        stJump(s, target);
}

static void stEndProc(Strat *s)
{
    vx_uint32 address;
    if (stPop(s, &address))
        stJump(s, address);
}

static void stGoto(Strat *s)
{
    s->pc++;
    vx_uint32 target = stReadU16(s);
    s->flags |= STRAT_F_YIELD;
    stJump(s, target);
}

static void stWait(Strat *s)
{
    vx_uint32 self = s->pc;
    s->pc++;
    vx_int32 n = stEvaluate(s) >> 16;
    vx_int32 count = s->waitCounter == 0 ? n + 1 : s->waitCounter;
    s->waitCounter = count - 1;
    if (count != 1) {
        s->flags |= STRAT_F_YIELD;
        s->pc = (vx_uint16)self;
    }
}

static void stWaitAnimend(Strat *s)
{
    if (s->flags & STRAT_F_ANIM_PLAYING)
        s->flags |= STRAT_F_YIELD;
    else
        s->pc++;
}

static void stPrint(Strat *s)
{
    s->pc++;
    int n;
    const char *text = stReadCounted(s, &n);
    if (text)
        VxLogInfo(STRAT_CATEGORY, "%s: Print \"%.*s\"", s->name, n, text);
}

static void out_of_context(Strat *s, const char *what)
{
    s->pc++;
    VxLogWarning(STRAT_CATEGORY, "%s: Error, %s called out of context!", s->name, what);
}

static void stLoadObject(Strat *s)
{
    out_of_context(s, "LoadObject");
}

static void stLoadSprite(Strat *s)
{
    out_of_context(s, "LoadSprite");
}

static void stLoadAnim(Strat *s)
{
    out_of_context(s, "LoadAnim");
}

static void stLoadSample(Strat *s)
{
    out_of_context(s, "LoadSample");
}

static void stLoadAnimFlag(Strat *s)
{
    out_of_context(s, "LoadAnimFlag");
}

static void stObloTest(Strat *s)
{
    s->pc++;
}

static void stYarritTest(Strat *s)
{
    s->pc += 2;
    stEvaluate(s);
}

static void register_control_commands(void)
{
    static const struct {
        int opcode;
        StratCommand *handler;
    } commands[] = {
        {0x01, stLoadObject}, {0x02, stLoadSprite}, {0x03, stLoadAnim},     {0x04, stLoadSample},
        {0x05, stLoadAnimFlag}, {0x0d, stWaitAnimend}, {0x0e, stPrint},     {0x10, stWait},
        {0x11, stRepeat},     {0x12, stUntil},      {0x13, stWhile},        {0x14, stEndWhile},
        {0x15, stIf},         {0x16, stElse},       {0x17, stIfAnimend},    {0x18, stFor},
        {0x19, stNext},       {0x1a, stSwitch},     {0x1b, stEndCase},      {0x1c, stProcCall},
        {0x1e, stGoto},       {0x39, stEndProc},    {0x3b, stFileEnd},      {0x58, stIfJumping},
        {0x59, stIfFalling},  {0x79, stNextImm},    {0x86, stEndWhileImm},  {0xae, stUntilImm},
        {0xfe, stObloTest},   {0xff, stYarritTest},
    };
    for (const auto &c : commands)
        stRegisterCommand(c.opcode, c.handler);
}

void stBuildCommandTable(void)
{
    for (int op = 0; op < 256; op++)
        stCommandTable[op] = stCommandError;
    /* Each command family registers its opcodes here. */
    register_control_commands();
    stRegisterTickCommands();
    stRegisterMotionCommands();
    stRegisterAnimCommands();
    stRegisterSpawnCommands();
    stRegisterVarCommands();
    stRegisterFlagCommands();
    stRegisterGameplayCommands();
}
