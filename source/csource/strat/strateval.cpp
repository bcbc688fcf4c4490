/*
 * strateval.cpp -- the expression evaluator: postfix tokens in 16.16 on a global value
 * stack, variables of every kind, the alien variables, resource references and the
 * random function.
 */
#include <string.h>

#include "formats/animset.h"
#include "formats/gamemath.h"
#include "formats/levelmap.h"
#include "source/csource/app/achievements.h"
#include "source/csource/app/config.h"
#include "source/csource/app/gameproc.h"
#include "source/csource/app/gamestate.h"
#include "source/csource/app/padword.h"
#include "source/csource/app/tarqmain.h"
#include "source/csource/sound/gamesound.h"
#include "source/csource/strat/filelist.h"
#include "source/csource/strat/stratglobals.h"
#include "source/csource/strat/stratvm.h"
#include "source/csource/world/camera.h"
#include "source/csource/world/levelstate.h"
#include "vorlex/core/fw/vxdiag.h"

StratSoundCalls StratSound = {AUDIO_LoadLevelSample, AUDIO_PlaySfxAt, AUDIO_MoveSfx, AUDIO_StopSfx, AUDIO_SetSfxPitch};

#define EVAL_TOKEN_LITERAL 4  /* followed by a 32-bit value */
#define EVAL_TOKEN_END 18     /* the value on the stack is the result */
#define EVAL_LITERAL_LENGTH 6 /* a whole expression of one literal */

static vx_int32 s_stack[STRAT_EVAL_STACK];
static int s_depth;
static vx_uint32 s_randAccumulator;

/* The operations of one evaluation: each returns 0 once the strat was killed for a
 * violation, and the evaluation then ends with the value 0. */
typedef struct Eval {
    Strat *s;
    int ok;
    int unsolved;         /* a sound reference that was not solved pushed nothing */
    const vx_uint8 *code; /* the strat's program and its body size (0 without one), read */
    vx_uint32 size;       /* once: every operand byte is checked against them */
} Eval;

static int push(Eval *e, vx_int32 v)
{
    if (s_depth >= STRAT_EVAL_STACK) {
        stKill(e->s, "@ address 0x%04x expression stack overflow", e->s->pc);
        return e->ok = 0;
    }
    s_stack[s_depth++] = v;
    return 1;
}

static int pop(Eval *e, vx_int32 *v)
{
    if (s_depth <= 0 && e->unsolved) {
        /* The stack is one value short after a sound that was not solved: the value
         * that is not there reads as 0. */
        *v = 0;
        return 1;
    }
    if (s_depth <= 0) {
        stKill(e->s, "@ address 0x%04x expression stack underflow", e->s->pc);
        *v = 0;
        return e->ok = 0;
    }
    *v = s_stack[--s_depth];
    return 1;
}

static int top(Eval *e, vx_int32 **v)
{
    if (s_depth <= 0 && e->unsolved && push(e, 0)) {
        *v = &s_stack[s_depth - 1];
        return 1;
    }
    if (s_depth <= 0) {
        stKill(e->s, "@ address 0x%04x expression stack underflow", e->s->pc);
        return e->ok = 0;
    }
    *v = &s_stack[s_depth - 1];
    return 1;
}

/* n bytes (1, 2 or 4, little-endian) at the program counter, which moves past them; 0
 * (strat killed) when the program ends inside them. */
static inline int rd(Eval *e, vx_uint32 n, vx_uint32 *out)
{
    Strat *s = e->s;
    *out = 0;
    if ((vx_uint32)s->pc + n > e->size) {
        stKill(s, "@ address 0x%04x the program ends inside an expression", s->pc);
        return e->ok = 0;
    }
    const vx_uint8 *p = e->code + s->pc;
    for (vx_uint32 k = 0; k < n; k++)
        *out |= (vx_uint32)p[k] << (8 * k);
    s->pc = (vx_uint16)(s->pc + n);
    return 1;
}

/* Steps over a counted name. */
static int skip_name(Eval *e)
{
    vx_uint32 n;
    if (!rd(e, 1, &n))
        return 0;
    if ((vx_uint32)e->s->pc + n > e->size) {
        stKill(e->s, "@ address 0x%04x the program ends inside a name", e->s->pc);
        return e->ok = 0;
    }
    e->s->pc = (vx_uint16)(e->s->pc + n);
    return 1;
}

static vx_int32 fixed(vx_int32 integer)
{
    return (vx_int32)((vx_uint32)integer << 16);
}

static vx_int32 times16(vx_int32 v)
{
    return (vx_int32)((vx_uint32)v << 4);
}

static void pose_at(MATH_PosBlock *out, vx_int32 x, vx_int32 y, vx_int32 z)
{
    memset(out, 0, sizeof *out);
    out->pos[0] = x;
    out->pos[1] = y;
    out->pos[2] = z;
}

static void waypoint_pose(const MapWaypoint *w, MATH_PosBlock *out)
{
    pose_at(out, w->state.x, w->state.y, w->state.z);
}

/* The player for a player-relative alien variable; null (logged) without one. */
static const Strat *player_for(Eval *e, int number)
{
    if (!PlayerStrat)
        VxLogWarning(STRAT_CATEGORY, "%s: No player strat for alien variable %d.", e->s->name, number);
    return PlayerStrat;
}

static const Strat *parent_for(Eval *e)
{
    if (!e->s->parent)
        VxLogWarning(STRAT_CATEGORY, "%s: Strategy has no parent.", e->s->name);
    return e->s->parent;
}

/* The waypoint numbers without a current waypoint: logged under "WARN", strat killed. */
static int no_waypoint(Eval *e, const char *what)
{
    VxLogError("WARN", "%s: No waypoint, %s", e->s->name, what);
    e->s->flags |= STRAT_F_YIELD | STRAT_F_KILLED;
    return push(e, 0);
}

/* Worlds and sub-levels where carrying the second key does not count toward the
 * caged-creature achievement. */
static int caged_achievement_counts(void)
{
    static const vx_int32 worlds[] = {21, 24, 25};
    static const vx_int32 subLevels[][2] = {{31, 0}, {32, 4}, {34, 0}, {34, 3}, {35, 8}};
    for (vx_int32 w : worlds)
        if (CurrentWorld == w)
            return 0;
    for (const auto &p : subLevels)
        if (CurrentWorld == p[0] && CurrentSubLevel == p[1])
            return 0;
    return 1;
}

static int alien(Eval *e, vx_uint32 number)
{
    Strat *s = e->s;
    const Strat *p;
    const MapWaypoint *w = s->waypoint;
    MATH_PosBlock at;
    switch (number) {
    case 0: return push(e, s->floorHeight);
    case 1: return push(e, s->floorAttr);
    case 2:
    case 3:
    case 4: return push(e, s->pose.pos[number - 2]);
    case 5:
    case 6:
    case 7: return push(e, fixed(s->pose.angle[number - 5] & 0xFFF));
    case 8:
    case 10:
    case 74: return push(e, times16(s->collRadius));
    case 9: return push(e, times16(s->collHeight));
    case 11: return push(e, times16(MATH_DistanceXZ(&s->pose, &s->prevPose, NULL)));
    case 12: return push(e, PlayerPauseCount ? 0 : (vx_int32)g_PadHeld);
    case 13: return push(e, PlayerPauseCount ? 0 : (vx_int32)g_PadPressed);
    case 14: return push(e, PlayerPauseCount ? 0 : (vx_int32)g_PadReleased);
    case 15:
    case 16:
    case 17: return push(e, (p = player_for(e, (int)number)) ? p->pose.pos[number - 15] : 0);
    case 18:
    case 19:
    case 20: return push(e, (p = player_for(e, (int)number)) ? fixed(p->pose.angle[number - 18] & 0xFFF) : 0);
    case 21: return push(e, fixed(PlayerControl[PLAYER_CONTROL_MOVE]));
    case 22: return push(e, fixed(s->wallAngle));
    case 23: return push(e, fixed(s->collFlags));
    case 24: return push(e, (vx_int32)(s->flags & STRAT_F_RISING));
    case 25: return push(e, (vx_int32)(s->flags & STRAT_F_FALLING));
    case 26: return push(e, (vx_int32)(s->flags & STRAT_F_ANIM_PLAYING));
    case 27: return push(e, s->floorAttr2);
    case 28: return push(e, times16(s->playerDistance));
    case 29:
        if (!w)
            return no_waypoint(e, "cannot get distance.");
        waypoint_pose(w, &at);
        return push(e, times16(MATH_Distance(&at, &s->pose, NULL)));
    case 30:
        return w ? push(e, w->state.x) : no_waypoint(e, "cannot retrieve xpos.");
    case 31:
        return w ? push(e, w->state.y) : no_waypoint(e, "cannot retrieve ypos.");
    case 32:
        return w ? push(e, w->state.z) : no_waypoint(e, "cannot get zpos.");
    case 33:
        return w ? push(e, (vx_int32)w->value) : no_waypoint(e, "cannot get var.");
    case 34: {
        if (!w)
            return no_waypoint(e, "cannot get flag.");
        vx_int32 place = (w->next ? 0 : 1) + (w->prev ? 0 : 2);
        return push(e, fixed(place));
    }
    case 35: return push(e, s->ledgeHeight);
    case 36: return push(e, (vx_int32)(s->flags & STRAT_F_STOOD_ON));
    case 37:
    case 38:
    case 39: return push(e, CameraState.adjust[number - 37]);
    case 40: return push(e, CurrentLevelMap ? fixed(CurrentLevelMap->style) : 0);
    case 41: return push(e, fixed(crystalCount));
    case 42: return push(e, CameraState.x);
    case 43: return push(e, CameraState.y);
    case 44: return push(e, CameraState.z);
    case 45: return push(e, fixed(CameraState.yaw & 0xFFF));
    case 46: return push(e, fixed(plimmCount));
    case 47: return push(e, (vx_int32)(s->flags2 & STRAT_F2_PLAYER_ON));
    case 48: return push(e, s->mapObject ? (vx_int32)(s->mapObject->flags & MAPOBJ_ACTIVATED) : 0);
    case 49: return push(e, (p = player_for(e, (int)number)) ? (vx_int32)(p->flags & STRAT_F_RISING) : 0);
    case 50: return push(e, (p = player_for(e, (int)number)) ? (vx_int32)(p->flags & STRAT_F_FALLING) : 0);
    case 51:
    case 52:
    case 53: return push(e, (p = parent_for(e)) ? p->pose.pos[number - 51] : 0);
    case 54:
    case 55:
    case 56: return push(e, (p = parent_for(e)) ? fixed(p->pose.angle[number - 54] & 0xFFF) : 0);
    case 57: return push(e, fixed(hasKey));
    case 58: return push(e, DoorState.entryDoorFlags);
    case 59:
    case 60:
    case 61: {
        if (!(p = player_for(e, (int)number)))
            return push(e, 0);
        vx_int32 dx = p->pose.pos[0] - s->pose.pos[0];
        vx_int32 dz = p->pose.pos[2] - s->pose.pos[2];
        vx_int32 yaw = -(vx_int32)(s->pose.angle[1] & 0xFFF);
        vx_int32 sn = MATH_Sin(yaw), cs = MATH_Cos(yaw);
        if (number == 60)
            return push(e, p->pose.pos[1] - s->pose.pos[1]);
        if (number == 59)
            return push(e, (dz * sn + dx * cs) >> 12);
        return push(e, (dz * cs - dx * sn) >> 12);
    }
    case 62:
        if (!w)
            return no_waypoint(e, "cannot get angle.");
        waypoint_pose(w, &at);
        return push(e, fixed(MATH_AngleTo(&at, &s->pose, NULL)));
    case 63: return push(e, PlayerStrat ? fixed(MATH_AngleTo(&PlayerStrat->pose, &s->pose, NULL)) : 0);
    case 64:
        if (!PlayerStrat) {
            VxLogWarning(STRAT_CATEGORY, "%s: No playerstrat is set up yet!", s->name);
            return push(e, 0);
        }
        if (!w)
            return no_waypoint(e, "cannot get player distance.");
        waypoint_pose(w, &at);
        return push(e, times16(MATH_Distance(&PlayerStrat->pose, &at, NULL)));
    case 65: return push(e, (vx_int32)(s->flags2 & STRAT_F2_STOOD));
    case 66: return push(e, fixed((vx_int32)DarknessCounter));
    case 67: return push(e, colourCrystals == COLOUR_CRYSTALS_ALL ? 1 : 0);
    case 68:
        if (hasKey2 && caged_achievement_counts())
            ACHIEVEMENTS_IncrementAchievement("cagedPlimm", 1.0);
        return push(e, fixed(hasKey2));
    case 69: return push(e, fixed(CurrentWorld));
    case 70: return push(e, fixed(CurrentSubLevel));
    case 71: return push(e, 0);
    case 77: return push(e, 1);
    case 72: return push(e, PlayerControl[22]);
    case 73: return push(e, PlayerControl[21]);
    case 75: return push(e, times16((vx_int16)(s->collHeight & 0xFFFF)));
    case 76: return push(e, times16((vx_int16)((vx_uint32)s->collHeight >> 16)));
    case 78: return push(e, (vx_int32)(s->flags2 & STRAT_F2_MARK));
    case 79: return push(e, (p = parent_for(e)) ? (vx_int32)(p->flags2 & STRAT_F2_MARK) : 0);
    case 80: {
        vx_int32 steps = IslandLevelSteps;
        IslandLevelSteps = 0;
        return push(e, steps);
    }
    case 81: return push(e, fixed(CurrentLevelIndex % 10));
    case 82: return push(e, IslandOrbitArrived);
    case 83: return push(e, g_GameConfig.lightingComplexity == 1 ? 0 : 12);
    case 84:
        return push(e, PlayerStrat && (PlayerStrat->floorAttr & 0x80) ? DoorState.doorValue : 0);
    case 86: return push(e, CurrentLevelMap ? (vx_int32)CurrentLevelMap->value[LEVEL_VALUE_RESOURCE_MASK] : 0);
    case 87:
    case 88: return push(e, fixed(SecretRoundState[number - 87]));
    case 89: {
        vx_int32 arrived = 0;
        if (CurrentSubLevel == 0 && !IsDemoState()) {
            arrived = DoorState.firstDoorArrival;
            DoorState.firstDoorArrival = 0;
        }
        return push(e, arrived);
    }
    case 90: return push(e, (vx_int32)(g_frameCounter & 0x2));
    default:
        VxLogWarning(STRAT_CATEGORY, "%s: Unknown alien variable used in evaluations [%02x].", s->name, 3);
        return push(e, 0);
    }
}

/* Point n of the parent's current animation frame on one axis, plus the parent's
 * position there. */
static int anim_point(Eval *e, int axis)
{
    vx_int32 v;
    if (!pop(e, &v))
        return 0;
    int n = (vx_int16)(v >> 16);
    const Strat *p = parent_for(e);
    const AnimSet *a = p ? p->anim : NULL;
    if (!a || !a->extra || p->animFrame >= a->frameCount || !a->extra[p->animFrame]) {
        if (p)
            VxLogWarning(STRAT_CATEGORY, "%s: The parent has no animation points.", e->s->name);
        return push(e, p ? p->pose.pos[axis] : 0);
    }
    if (n < 0 || (vx_uint32)n >= a->extraPerFrame) {
        stKill(e->s, "animation point %d outside the %u of the parent's frame", n, a->extraPerFrame);
        return e->ok = 0;
    }
    const vx_uint8 *record = a->extra[p->animFrame][n].bytes;
    vx_int16 c = (vx_int16)(record[18 + 2 * axis] | (record[19 + 2 * axis] << 8));
    return push(e, c + p->pose.pos[axis]);
}

static vx_int32 evaluate(Strat *s, int nesting);

/* Token 19. */
static int reference(Eval *e, int nesting)
{
    Strat *s = e->s;
    vx_uint32 sub, raw;
    if (!rd(e, 1, &sub))
        return 0;
    switch (sub) {
    case 1:
    case 2: {
        if (!rd(e, 4, &raw))
            return 0;
        vx_int32 ref = (vx_int32)raw;
        vx_uint32 at = s->pc;
        if (!skip_name(e))
            return 0;
        if (ref < 0) {
            /* Not resolved when the program was built: found by name now. */
            char name[256];
            int n = s->program[at];
            memcpy(name, s->program + at + 1, (size_t)n);
            name[n] = '\0';
            vx_int32 number = FILELIST_Find(name);
            FileListEntry *entry = FILELIST_Entry(number);
            if (!entry || !entry->data) {
                VxLogError(STRAT_CATEGORY, "%s: %s not in filelist.", s->name, name);
                DEBUG_Break();
            }
            ref = number + 1;
        }
        if (sub == 2)
            s->flags |= STRAT_F_SPRITE;
        else
            s->flags &= ~STRAT_F_SPRITE;
        return push(e, ref);
    }
    case 3:
    case 5:
        if (!rd(e, 4, &raw) || !skip_name(e))
            return 0;
        return push(e, (vx_int32)raw);
    case 4:
        if (!rd(e, 4, &raw) || !skip_name(e))
            return 0;
        if (raw)
            return push(e, fixed((vx_int32)raw - 1));
        VxLogWarning(STRAT_CATEGORY, "%s: Not solved (SAMPLE).", s->name);
        e->unsolved = 1;
        return 1;
    case 9: {
        vx_uint32 form;
        if (!rd(e, 1, &form))
            return 0;
        if (nesting >= STRAT_EVAL_NESTING) {
            stKill(s, "@ address 0x%04x sound references nested too deeply", s->pc);
            return e->ok = 0;
        }
        int count = form < 2 ? 1 : form < 4 ? 2 : 4;
        vx_int32 values[4] = {0, 0, 0, 0};
        vx_uint32 flags = s->flags;
        for (int k = 0; k < count; k++) {
            values[k] = evaluate(s, nesting + 1);
            if ((s->flags & STRAT_F_KILLED) && !(flags & STRAT_F_KILLED))
                return e->ok = 0;
        }
        /* The nested evaluations started from an empty stack: only what follows them
         * is kept. */
        int slot = values[0] >> 16;
        int volume = count >= 2 ? values[1] >> 16 : 100;
        int third = count == 4 ? values[2] >> 16 : 0;
        if (LevelKind == LEVEL_KIND_SPECIAL || !StratSound.playSfxAt)
            return push(e, 0);
        return push(e, StratSound.playSfxAt(slot, volume, third, s));
    }
    case 80:
        if (!rd(e, 4, &raw) || !skip_name(e))
            return 0;
        return push(e, raw ? fixed((vx_int32)raw - 1) : 0);
    case 81:
        if (!rd(e, 4, &raw))
            return 0;
        return push(e, raw ? fixed((vx_int32)raw - 1) : 0);
    case 142:
        if (!rd(e, 4, &raw))
            return 0;
        return push(e, (vx_int32)raw);
    default: return 1;
    }
}

static vx_int32 evaluate(Strat *s, int nesting)
{
    Eval ev = {s, 1, 0, s->program, stProgramSize(s->program)};
    Eval *e = &ev;
    vx_int32 l, r, v, *t;
    vx_uint32 u;
    s_depth = 0;
    for (;;) {
        vx_uint32 token;
        if (!rd(e, 1, &token))
            return 0;
        switch (token) {
        case 1:
        case 2:
        case 28:
        case 29:
        case 45: {
            if (!rd(e, 2, &u))
                return 0;
            /* The variable tokens are the kinds of variable references. */
            vx_uint32 flags = s->flags;
            v = stGetVar(s, (int)token, (vx_int16)u);
            if ((s->flags & STRAT_F_KILLED) && !(flags & STRAT_F_KILLED))
                return 0;
            if (!push(e, v))
                return 0;
            break;
        }
        case 3:
            if (!rd(e, 2, &u) || !alien(e, u))
                return 0;
            break;
        case EVAL_TOKEN_LITERAL:
            if (!rd(e, 4, &u) || !push(e, (vx_int32)u))
                return 0;
            break;
        case 6:
        case 7:
        case 8:
        case 9:
        case 10:
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
        case 16:
        case 17:
        case 32: {
            if (!pop(e, &r) || !pop(e, &l))
                return 0;
            vx_int32 out = 0;
            switch (token) {
            case 6: out = (vx_int32)((vx_uint32)l + (vx_uint32)r); break;
            case 7: out = (vx_int32)((vx_uint32)l - (vx_uint32)r); break;
            case 8: out = MATH_DivFixed16(l, r < 17 ? 16 : r); break;
            case 9: out = MATH_MulFixed16(l, r); break;
            case 10: out = l & r; break;
            case 11: out = l | r; break;
            case 12: out = l == r; break;
            case 13: out = l != r; break;
            case 14: out = l > r; break;
            case 15: out = l < r; break;
            case 16: out = l >= r; break;
            case 17: out = l <= r; break;
            case 32: out = l && r; break;
            }
            if (!push(e, out))
                return 0;
            break;
        }
        case EVAL_TOKEN_END:
            pop(e, &v);
            return v;
        case 19:
            if (!reference(e, nesting))
                return 0;
            break;
        case 20:
        case 21:
            if (!pop(e, &v))
                return 0;
            u = ((vx_uint32)v >> 16) & 0xFFF;
            if (!push(e, times16(token == 20 ? MATH_Sin((vx_int32)u) : MATH_Cos((vx_int32)u))))
                return 0;
            break;
        case 23:
            if (!pop(e, &v) || !push(e, times16(MATH_Sqrt(v >> 4))))
                return 0;
            break;
        case 24:
            if (!top(e, &t))
                return 0;
            if (*t < 0)
                *t = (vx_int32)(0u - (vx_uint32)*t);
            break;
        case 25: {
            if (!top(e, &t))
                return 0;
            vx_uint32 a = (vx_uint32)stRand();
            vx_uint32 b = (vx_uint32)stRand();
            s_randAccumulator += a + b * 131072u;
            /* A range of 0 has no values: it gives 0 rather than a division by zero. */
            *t = *t ? (vx_int32)(s_randAccumulator % (vx_uint32)*t) : 0;
            break;
        }
        case 26:
            if (!top(e, &t))
                return 0;
            *t = (vx_int32)((vx_uint32)*t & 0xFFFF0000u);
            break;
        case 27:
            if (!pop(e, &v))
                return 0;
            l = 0;
            if (PlayerStrat &&
                (vx_uint32)times16(MATH_DistanceXZ(&PlayerStrat->pose, &s->pose, NULL)) < (vx_uint32)v)
                l = -1;
            if (!push(e, l))
                return 0;
            break;
        case 30:
            if (!top(e, &t))
                return 0;
            *t = (vx_int32)(0u - (vx_uint32)*t);
            break;
        case 31:
            if (!top(e, &t))
                return 0;
            *t = *t == 0;
            break;
        case 33:
            if (!pop(e, &v))
                return 0;
            if (!push(e, PlayerStrat && times16(s->playerDistance) < v ? -1 : 0))
                return 0;
            break;
        case 34: {
            vx_int32 x, y, z;
            if (!pop(e, &z) || !pop(e, &y) || !pop(e, &x))
                return 0;
            MATH_PosBlock at;
            pose_at(&at, x, y, z);
            if (!push(e, times16(MATH_Distance(&at, &s->pose, NULL))))
                return 0;
            break;
        }
        case 35:
            if (!(s->flags & STRAT_F_EVAL_KEEP) && !pop(e, &v))
                return 0;
            break;
        case 36:
        case 37: {
            if (!pop(e, &v) || !top(e, &t))
                return 0;
            int n = (int)(((vx_uint32)v >> 16) & 0x1F);
            *t = token == 36 ? (*t >> n) : (vx_int32)((vx_uint32)*t << n);
            break;
        }
        case 38: return 0;
        case 39:
        case 40:
        case 41:
            if (!anim_point(e, (int)token - 39))
                return 0;
            break;
        case 42:
        case 43:
        case 44:
            if (!top(e, &t))
                return 0;
            *t = 0;
            break;
        case 46:
            if (!pop(e, &v))
                return 0;
            if (v < 0 || v >= PLAYER_CONTROL_COUNT) {
                stKill(s, "player control entry %d does not exist", v);
                return 0;
            }
            if (!push(e, PlayerControl[v]))
                return 0;
            break;
        default:
            VxLogError(STRAT_CATEGORY, "%s: Error in evaluate!", s->name);
            s->flags |= STRAT_F_YIELD | STRAT_F_KILLED;
            break;
        }
    }
}

vx_int32 stEvaluate(Strat *s)
{
    /* Most operands are one literal: its token, four value bytes and the end token, read
     * here in one step with the outcome of the evaluation (the stack left empty). */
    const vx_uint8 *code = s->program;
    const vx_uint32 pc = s->pc;
    if (pc + EVAL_LITERAL_LENGTH <= stProgramSize(code) && code[pc] == EVAL_TOKEN_LITERAL &&
        code[pc + EVAL_LITERAL_LENGTH - 1] == EVAL_TOKEN_END) {
        const vx_uint8 *p = code + pc + 1;
        s_depth = 0;
        s->pc = (vx_uint16)(pc + EVAL_LITERAL_LENGTH);
        return (vx_int32)((vx_uint32)p[0] | ((vx_uint32)p[1] << 8) | ((vx_uint32)p[2] << 16) | ((vx_uint32)p[3] << 24));
    }
    return evaluate(s, 0);
}

void STRATVM_Reset(void)
{
    memset(StratGlobalVars, 0, sizeof StratGlobalVars);
    StratLastSound = -1;
    StratSound = {AUDIO_LoadLevelSample, AUDIO_PlaySfxAt, AUDIO_MoveSfx, AUDIO_StopSfx, AUDIO_SetSfxPitch};
    s_randAccumulator = 0;
    s_depth = 0;
    stBuildCommandTable();
}
