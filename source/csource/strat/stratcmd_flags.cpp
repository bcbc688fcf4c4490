/*
 * stratcmd_flags.cpp -- one-line commands that set or clear one bit of the running
 * strat's flags words (attacking, animation-controlled speed, blob shadow, pushable,
 * pushing, sliding, hanging), and the blob shadow's size and kind. The jump-control
 * pair lives with the rise it acts on (stratcmd_tick.cpp).
 */
#include "source/csource/strat/stratvm.h"

/* Each entry: the opcode, the word (0 flags, 1 flags2), the bit, set or clear. */
typedef struct FlagCommand {
    vx_uint8 opcode;
    vx_uint8 second;
    vx_uint8 set;
    vx_uint32 bit;
} FlagCommand;

static const FlagCommand s_flagCommands[] = {
    {0x45, 0, 1, STRAT_F_ATTACKING},       /* stPlayerAttackOn */
    {0x46, 0, 0, STRAT_F_ATTACKING},       /* stPlayerAttackOff */
    {0x61, 0, 1, STRAT_F_SHADOW},          /* stShadowOn */
    {0x62, 0, 0, STRAT_F_SHADOW},          /* stShadowOff */
    {0x6a, 0, 1, STRAT_F_ANIM_SPEED},      /* stAnimCtrlSpdOn */
    {0x6b, 0, 0, STRAT_F_ANIM_SPEED},      /* stAnimCtrlSpdOff */
    {0x80, 0, 1, STRAT_F_PUSHING},         /* stPushingOn */
    {0x81, 0, 0, STRAT_F_PUSHING},         /* stPushingOff */
    {0x82, 0, 1, STRAT_F_PUSHABLE},        /* stPushableOn */
    {0x83, 0, 0, STRAT_F_PUSHABLE},        /* stPushableOff */
    {0xa3, 1, 1, STRAT_F2_HANGING},        /* stHangOn */
    {0xa4, 1, 0, STRAT_F2_HANGING},        /* stHangOff */
    {0xab, 1, 1, STRAT_F2_SLIDING},        /* stSlideOn */
    {0xac, 1, 0, STRAT_F2_SLIDING},        /* stSlideOff */
};

static void stFlagCommand(Strat *s)
{
    const vx_uint8 opcode = s->program[s->pc];
    s->pc++;
    for (const FlagCommand &c : s_flagCommands) {
        if (c.opcode != opcode)
            continue;
        vx_uint32 *word = c.second ? &s->flags2 : &s->flags;
        if (c.set)
            *word |= c.bit;
        else
            *word &= ~c.bit;
        return;
    }
}

static void stShadowSize(Strat *s)
{
    s->pc++;
    vx_int32 v = stEvaluate(s);
    if (!(s->flags & STRAT_F_KILLED))
        s->shadowScale = v;
}

/* The kind is the byte after the opcode; the renderer reads it as the record's variant. */
static void stShadowType(Strat *s)
{
    s->pc++;
    vx_uint32 kind = stReadU8(s);
    if (!(s->flags & STRAT_F_KILLED))
        s->rendererVariant = (vx_uint8)kind;
}

void stRegisterFlagCommands(void)
{
    for (const FlagCommand &c : s_flagCommands)
        stRegisterCommand(c.opcode, stFlagCommand);
    stRegisterCommand(0x49, stShadowSize);
    stRegisterCommand(0x4a, stShadowType);
}
