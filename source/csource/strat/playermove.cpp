/*
 * playermove.cpp -- the hero's movement and turning under the pad, its scripted pushes,
 * the level-start reset of its control block and its swimming steering.
 */
#include <math.h>

#include "formats/levelmap.h"
#include "formats/modelset.h"
#include "source/csource/app/config.h"
#include "source/csource/app/gameinput.h"
#include "source/csource/strat/player.h"
#include "source/csource/strat/stratvm.h"
#include "source/csource/world/camera.h"
#include "source/csource/world/collision.h"
#include "source/csource/world/collision_internal.h"
#include "source/csource/world/levelstate.h"

vx_int16 slideTurnStep;
vx_uint16 swimPitch;
vx_uint16 swimYaw;

#define ANGLE_MASK 0xfff
#define TURN_BOUNDARY 511          /* a standing hero turns first beyond this difference */
#define TURN_RATE_FAST 0x6666      /* a turn rate above this goes on after the key */
#define TURN_DECAY_LOW (-12)       /* whole turn rates within -12..15 stop at once */
#define TURN_DECAY_HIGH 15
#define SKID_TICKS 20
#define PUSH_ACCELERATE 60
#define PUSH_DECELERATE 35

/* The movement constants of a floor class. */
typedef struct Grip {
    vx_int32 run, walk, back, strafe, sidestep, shift, runRef, walkRef;
} Grip;

static const Grip s_normalGrip = {35, 15, -15, 17, 12, 2, 140, 60};
static const Grip s_lowGrip = {4, 2, -2, 4, 2, 5, 128, 64};
#define REFERENCE_SPEED 140 /* every case but the run and the walk */

static vx_int32 *const pc = PlayerControl;

static vx_int32 wrap12(vx_int32 a)
{
    return ((a + 2048) & ANGLE_MASK) - 2048;
}

static int on_ground(const Strat *s)
{
    return (s->flags2 & STRAT_F2_STOOD) != 0;
}

static int stick_control(void)
{
    return g_PadType == PAD_REMASTER && !g_PadDigital;
}

static int analogue_control(void)
{
    if (g_PadType == PAD_ANALOGUE)
        return 1;
    return g_PadType == PAD_COMBINED && (float)g_LeftStickMagnitude / 65536.0f >= g_GameConfig.deadZone;
}

/* The drive a tick's control rules choose. */
typedef struct Drive {
    vx_int32 j, f; /* forward, side (positive: to the hero's left) */
    vx_int32 shift;
    vx_int32 reference;
} Drive;

static void slide_nudge(const Grip *g, Drive *d)
{
    d->j = (g_PadHeld & PLAYER_PAD_UP) ? 2 : (g_PadHeld & PLAYER_PAD_DOWN) ? -4 : 0;
    d->f = (g_PadHeld & PLAYER_PAD_RIGHT) ? -g->strafe : (g_PadHeld & PLAYER_PAD_LEFT) ? g->strafe : 0;
}

/* In the air the drive is shared out along the stick's heading relative to the hero. */
static void split_along_stick(Drive *d, vx_int32 r)
{
    d->f = (MATH_Sin(r) * d->j * 6) >> 15;
    d->j = (MATH_Cos(r) * d->j) >> 12;
}

static void accelerate(void)
{
    pc[PC_MOVE_STATE] = MOVE_WALK;
    if (pc[PC_ACCEL_TICKS] < PLAYER_ACCEL_TICKS)
        pc[PC_ACCEL_TICKS]++;
}

static void stop(Drive *d)
{
    pc[PC_MOVE_STATE] = MOVE_STAND;
    pc[PC_ACCEL_TICKS] = 0;
    d->j = d->f = 0;
}

/* The stick's heading (camera-relative) minus the hero's yaw, as a signed difference. */
static vx_int32 stick_difference(const Strat *s)
{
    return wrap12(CameraState.yaw + g_LeftStickAngle - s->pose.angle[1]);
}

static void stick_drive(Strat *s, const Grip *g, Drive *d)
{
    const int ms = pc[PC_MOVE_STATE];
    const vx_int32 r = stick_difference(s);
    if (ms == MOVE_SLIDE) {
        slide_nudge(g, d);
    } else if (ms == MOVE_SKID) {
        d->j = d->f = 0;
    } else if (g_LeftStickMagnitude == 0) {
        stop(d);
    } else if (ms == MOVE_STAND && on_ground(s) && (r > TURN_BOUNDARY || r < -TURN_BOUNDARY)) {
        /* It turns on the spot first (stPlayerTurn). */
        pc[PC_ACCEL_TICKS] = 0;
        d->j = d->f = 0;
    } else {
        const int full = g_LeftStickMagnitude >= PLAYER_STICK_FULL;
        if (full && pc[PC_ACCEL_TICKS] == PLAYER_ACCEL_TICKS)
            pc[PC_MOVE_STATE] = MOVE_RUN;
        else
            accelerate();
        d->j = full ? g->run : g->walk;
        d->reference = full ? g->runRef : g->walkRef;
        d->f = 0;
        if (!on_ground(s))
            split_along_stick(d, r);
    }
}

static void analogue_drive(Strat *s, const Grip *g, Drive *d)
{
    const int ms = pc[PC_MOVE_STATE];
    const int full = g_LeftStickMagnitude >= PLAYER_STICK_FULL;
    if (ms == MOVE_SLIDE) {
        slide_nudge(g, d);
        return;
    }
    if (ms == MOVE_SKID) {
        d->j = d->f = 0;
        return;
    }
    if (g_LeftStickMagnitude == 0) {
        stop(d);
        return;
    }
    if (full && pc[PC_ACCEL_TICKS] == PLAYER_ACCEL_TICKS) {
        pc[PC_MOVE_STATE] = MOVE_RUN;
        d->j = g->run;
        d->reference = g->runRef;
    } else if (!full && !(g_PadHeld & (PLAYER_PAD_UP | PLAYER_PAD_DOWN))) {
        stop(d);
        return;
    } else if ((g_PadHeld & PLAYER_PAD_DOWN) && on_ground(s)) {
        pc[PC_MOVE_STATE] = MOVE_BACK;
        d->j = g->back;
    } else {
        accelerate();
        d->j = full ? g->run : g->walk;
        d->reference = full ? g->runRef : g->walkRef;
    }
    d->f = 0;
    if (!on_ground(s))
        split_along_stick(d, stick_difference(s));
}

static void key_drive(Strat *s, const Grip *g, Drive *d)
{
    const int ms = pc[PC_MOVE_STATE];
    if (ms == MOVE_SKID) {
        d->j = d->f = 0;
        return;
    }
    int side;
    if (on_ground(s) && ms != MOVE_SLIDE) {
        if (ms == MOVE_STAND)
            side = 0;
        else
            side = (g_PadHeld & PLAYER_PAD_SIDESTEP_RIGHT) ? -3 : (g_PadHeld & PLAYER_PAD_SIDESTEP_LEFT) ? 3 : 0;
    } else {
        side = (g_PadHeld & PLAYER_PAD_RIGHT) ? -2 : (g_PadHeld & PLAYER_PAD_LEFT) ? 2 : 0;
    }
    if (ms == MOVE_SLIDE) {
        d->j = (g_PadHeld & PLAYER_PAD_UP) ? 2 : (g_PadHeld & PLAYER_PAD_DOWN) ? -4 : 0;
    } else if (g_PadHeld & PLAYER_PAD_UP) {
        if (pc[PC_ACCEL_TICKS] == PLAYER_ACCEL_TICKS) {
            pc[PC_MOVE_STATE] = MOVE_RUN;
        } else {
            pc[PC_ACCEL_TICKS]++;
            pc[PC_MOVE_STATE] = MOVE_WALK;
        }
        d->j = g->run;
        d->reference = g->runRef;
    } else {
        pc[PC_ACCEL_TICKS] = 0;
        if (g_PadHeld & PLAYER_PAD_DOWN) {
            pc[PC_MOVE_STATE] = MOVE_BACK;
            d->j = g->back;
        } else {
            pc[PC_MOVE_STATE] = MOVE_STAND;
            d->j = 0;
        }
    }
    switch (side) {
    case 2: d->f = g->strafe; break;
    case -2: d->f = -g->strafe; break;
    case 3: d->f = g->sidestep; break;
    case -3: d->f = -g->sidestep; break;
    default: d->f = 0; break;
    }
}

/* The slope under the hero and the yaw of what carries it; 0s without one. */
static void floor_slope(const Strat *s, vx_int32 *sx, vx_int32 *sz, vx_int32 *g)
{
    *sx = *sz = *g = 0;
    if (s->contact & 0x1) {
        const StratProbe *probe = &s->probes[0];
        const CollisionPoly *poly = COLL_FloorPoly(&LevelTrackSet, CurrentLevelMap, probe->floorPiece,
                                                   probe->floorPolygon);
        if (poly) {
            *sx = poly->slopeX;
            *sz = poly->slopeZ;
            *g = CurrentLevelMap->pieces[probe->floorPiece].angle[1];
        }
        return;
    }
    if (!StratPool || s->standingOn >= STRAT_POOL_SIZE)
        return;
    const Strat *carrier = &StratPool[s->standingOn];
    if (!(carrier->flags2 & STRAT_F2_POLY_COLLIDER) || !(carrier->flags & STRAT_F_DRAWABLE))
        return;
    const SetModel *model = COLL_PlatformModel(carrier);
    if (!model || !model->polys || s->standingOnPolygon >= model->floorCount + model->wallCount)
        return;
    const CollisionPoly *poly = &model->polys[s->standingOnPolygon];
    *sx = poly->slopeX;
    *sz = poly->slopeZ;
    *g = carrier->pose.angle[1];
}

static void enter_slide(int kind)
{
    if (kind == FLOOR_KIND_SKID) {
        pc[PC_MOVE_STATE] = MOVE_SKID;
        pc[PC_SKID_TICKS] = SKID_TICKS;
    } else {
        pc[PC_MOVE_STATE] = MOVE_SLIDE;
    }
    slideTurnStep = 0;
}

/* The speed from the velocity, and the position moved by it. */
static void finish_move(Strat *s)
{
    const vx_int32 x = pc[PC_VELOCITY_X] >> 6, z = pc[PC_VELOCITY_Z] >> 6;
    pc[PC_SPEED] = MATH_Sqrt(x * x + z * z) >> 12;
    s->pose.pos[0] += pc[PC_VELOCITY_X] >> 12;
    s->pose.pos[2] += pc[PC_VELOCITY_Z] >> 12;
}

static void entry_door(void)
{
    if (!pc[PC_RESET_PENDING])
        return;
    pc[PC_MOVE_STATE] = pc[PC_ACCEL_TICKS] = pc[PC_TURN_RATE] = 0;
    pc[PC_DOOR_WALK] = pc[PC_DOOR_JUMP] = 0;
    if (DoorState.entryDoorFlags & DOOR_ENTRY_WALK) {
        pc[PC_DOOR_WALK] = PLAYER_DOOR_WALK_TICKS;
        PlayerPauseCount++;
    }
    if (DoorState.entryDoorFlags & DOOR_ENTRY_JUMP) {
        pc[PC_DOOR_JUMP] = 1;
        PlayerPauseCount++;
    }
    pc[PC_RESET_PENDING] = 0;
}

static void choose_drive(Strat *s, const Grip *g, int lowGrip, Drive *d)
{
    d->j = d->f = 0;
    d->shift = 2;
    d->reference = REFERENCE_SPEED;
    if (vx_int32 n = pc[PC_DOOR_JUMP]) {
        if (n == 1) {
            s->jumpHeightLeft = PLAYER_DOOR_JUMP_HEIGHT;
            s->verticalSpeed = PLAYER_DOOR_JUMP_SPEED;
            s->flags = (s->flags | STRAT_F_RISING) & ~STRAT_F_FALLING;
            s->flags2 &= ~STRAT_F2_STOOD;
        }
        d->j = n >= 9 && n <= 34 ? 35 : 0;
        pc[PC_DOOR_JUMP] = n + 1;
        if (on_ground(s)) {
            PlayerPauseCount--;
            pc[PC_DOOR_JUMP] = 0;
        }
    } else if (pc[PC_DOOR_WALK]) {
        pc[PC_MOVE_STATE] = MOVE_WALK;
        d->j = 35;
        if (--pc[PC_DOOR_WALK] == 0)
            PlayerPauseCount--;
    } else if (PlayerPauseCount) {
        pc[PC_MOVE_STATE] = MOVE_STAND;
    } else {
        if (stick_control())
            stick_drive(s, g, d);
        else if (analogue_control())
            analogue_drive(s, g, d);
        else
            key_drive(s, g, d);
        d->shift = lowGrip ? 5 : 2;
    }
}

static void stPlayerMove(Strat *s)
{
    s->pc++;
    entry_door();

    const int kind = s->floorAttr;
    const int lowGrip = kind == FLOOR_KIND_ICE || (kind == FLOOR_KIND_LOW_GRIP_GROUND && on_ground(s));
    const Grip *g = lowGrip ? &s_lowGrip : &s_normalGrip;
    Drive d;
    choose_drive(s, g, lowGrip, &d);

    /* Walls the collision found block the drive toward them. */
    if (s->collFlags & 0x1 && d.j > 0)
        d.j = 0;
    if (s->collFlags & 0x2 && d.j < 0)
        d.j = 0;
    if (s->collFlags & 0x4 && d.f > 0)
        d.f = 0;
    if (s->collFlags & 0x8 && d.f < 0)
        d.f = 0;

    const int ground = on_ground(s);
    if ((s->flags & STRAT_F_ANIM_SPEED) && ground)
        s->animSpeed = (vx_uint16)((vx_int32)((vx_uint32)(pc[PC_SPEED] * 256) / (vx_uint32)d.reference) - 256);
    else
        s->animSpeed = 0;

    vx_int32 sx = 0, sz = 0, G = 0;
    if (ground || kind == FLOOR_KIND_ICE)
        floor_slope(s, &sx, &sz, &G);

    int ms = pc[PC_MOVE_STATE];
    const int sliding = ms == MOVE_SLIDE || ms == MOVE_SKID;
    if (!ground && sliding) {
        if (pc[PC_SKID_TICKS])
            pc[PC_SKID_TICKS]--;
        else
            pc[PC_MOVE_STATE] = MOVE_STAND;
    }

    const vx_int64 U = (vx_int64)sx * sx + (vx_int64)sz * sz;
    const int steep = ((kind == 1 || kind == FLOOR_KIND_ICE) && U > 0x1000) || (kind == FLOOR_KIND_SKID && U > 0x4000) ||
                      U > 0x10000;
    const int verySteep = steep && ((kind == 1 && U > 0x4000) || (kind == FLOOR_KIND_ICE && U > 0x1000) ||
                                    (kind == FLOOR_KIND_SKID && U > 0x8000) || U > 0x20000);

    const vx_int32 y = s->pose.angle[1];
    vx_int32 dx = 0, dz = 0;
    ms = pc[PC_MOVE_STATE];
    if (ms == MOVE_SLIDE || ms == MOVE_SKID) {
        if (ground) {
            const vx_int32 wx = sz * MATH_Sin(G) + sx * MATH_Cos(G);
            const vx_int32 wz = sz * MATH_Cos(G) - sx * MATH_Sin(G);
            if (sx || sz) {
                const vx_int32 a = (G - MATH_Atan2(sx, sz) + 2048) & ANGLE_MASK;
                const vx_int32 p = d.j * 4096;
                dx = ((MATH_Sin(a) * p) >> 12) + MATH_Cos(y) * d.f;
                dz = ((MATH_Cos(a) * p) >> 12) - MATH_Sin(y) * d.f;
            }
            dx -= (wx >> 4) + (wx >> 8);
            dz -= (wz >> 4) + (wz >> 8);
            if (!steep) {
                if (pc[PC_SKID_TICKS])
                    pc[PC_SKID_TICKS]--;
                else
                    pc[PC_MOVE_STATE] = MOVE_STAND;
            }
        }
    } else if (d.j || d.f) {
        if ((ground && kind != FLOOR_KIND_NO_SLIDE) || (!ground && kind == FLOOR_KIND_ICE)) {
            vx_int32 t = sz * MATH_Cos(G - y) - sx * MATH_Sin(G - y);
            t = (t >> 4) + (t >> 5);
            if (t < 0)
                t >>= 1;
            const vx_int32 p = d.j * 4096 - t;
            dx = ((MATH_Sin(y) * p) >> 12) + MATH_Cos(y) * d.f;
            dz = ((MATH_Cos(y) * p) >> 12) - MATH_Sin(y) * d.f;
            if (ground && verySteep)
                enter_slide(kind);
        } else {
            dx = MATH_Sin(y) * d.j + MATH_Cos(y) * d.f;
            dz = MATH_Cos(y) * d.j - MATH_Sin(y) * d.f;
        }
    } else if (ground && kind != FLOOR_KIND_NO_SLIDE && steep) {
        enter_slide(kind);
    }

    pc[PC_VELOCITY_X] += dx - (pc[PC_VELOCITY_X] >> d.shift);
    pc[PC_VELOCITY_Z] += dz - (pc[PC_VELOCITY_Z] >> d.shift);

    ms = pc[PC_MOVE_STATE];
    if (ms == MOVE_SLIDE || ms == MOVE_SKID) {
        const vx_int32 h = MATH_Atan2(pc[PC_VELOCITY_X], pc[PC_VELOCITY_Z]);
        const vx_int32 e = wrap12(h - s->pose.angle[1]);
        if (e > -3 && e < 3) {
            s->pose.angle[1] = (vx_uint16)(h & ANGLE_MASK);
            slideTurnStep = 0;
        } else {
            const vx_int32 b = (e >> 6) + slideTurnStep;
            vx_int32 step;
            if (e > 0)
                step = (e >> 3) < b + 1 ? (e >> 3) : b + 1;
            else
                step = (e >> 3) > b - 1 ? (e >> 3) : b - 1;
            slideTurnStep = (vx_int16)step;
            s->pose.angle[1] = (vx_uint16)((s->pose.angle[1] + step) & ANGLE_MASK);
        }
    }
    finish_move(s);
}

/* ---- turning ---- */

static void turn_decay(Strat *s)
{
    const vx_int32 t = pc[PC_TURN_RATE];
    const vx_int32 whole = t >> 16;
    const vx_int32 step = whole < TURN_DECAY_LOW || whole > TURN_DECAY_HIGH ? t >> 18 : 0;
    s->pose.angle[1] = (vx_uint16)((s->pose.angle[1] + step) & ANGLE_MASK);
    pc[PC_TURN_RATE] = step << 16;
}

/* The heading the stick asks for: the hero's own while it is held, camera-relative
 * otherwise (the camera's yaw taken backwards while backing up). */
static vx_int32 stick_target(const Strat *s)
{
    if (PlayerPauseCount)
        return s->pose.angle[1];
    const vx_int32 camera = pc[PC_MOVE_STATE] == MOVE_BACK ? -(vx_int32)CameraState.yaw : CameraState.yaw;
    return (camera + g_LeftStickAngle) & ANGLE_MASK;
}

void PLAYER_TurnToStick(Strat *s, int shift)
{
    if (!s)
        return;
    if (g_LeftStickMagnitude == 0 || CameraRig.resetRequested) {
        turn_decay(s);
        return;
    }
    const vx_int32 step = wrap12(stick_target(s) - s->pose.angle[1]) >> shift;
    s->pose.angle[1] = (vx_uint16)((s->pose.angle[1] + step) & ANGLE_MASK);
    if (step > 0)
        g_PadHeld = (g_PadHeld | PLAYER_PAD_LEFT) & ~PLAYER_PAD_RIGHT;
    else if (step < 0)
        g_PadHeld = (g_PadHeld | PLAYER_PAD_RIGHT) & ~PLAYER_PAD_LEFT;
    pc[PC_TURN_RATE] = step << 16;
}

static void analogue_turn(Strat *s)
{
    if (g_LeftStickMagnitude == 0) {
        turn_decay(s);
        return;
    }
    const vx_int32 target = stick_target(s);
    const vx_int32 e = wrap12(target - s->pose.angle[1]);
    if (e > -3 && e < 3) {
        s->pose.angle[1] = (vx_uint16)target;
        pc[PC_TURN_RATE] = 0;
        return;
    }
    const vx_int32 b = (e >> 5) + (pc[PC_TURN_RATE] >> 16);
    vx_int32 step;
    if (e > 0)
        step = (e >> 3) < b + 1 ? (e >> 3) : b + 1;
    else
        step = (e >> 3) > b - 1 ? (e >> 3) : b - 1;
    s->pose.angle[1] = (vx_uint16)((s->pose.angle[1] + step) & ANGLE_MASK);
    pc[PC_TURN_RATE] = step << 16;
}

/* The turn under keys: the rate builds up while a turn key is held (the clamps test the
 * old rate, so one step overshoots them) and dies away after it. */
static void key_turn(Strat *s, int keysOut)
{
    const int ms = pc[PC_MOVE_STATE];
    const int sidestepKeys = !on_ground(s) || ms == MOVE_SLIDE;
    const vx_uint32 held = keysOut ? 0 : g_PadHeld;
    const int left = (held & (sidestepKeys ? PLAYER_PAD_SIDESTEP_LEFT : PLAYER_PAD_LEFT)) != 0;
    const int right = (held & (sidestepKeys ? PLAYER_PAD_SIDESTEP_RIGHT : PLAYER_PAD_RIGHT)) != 0;
    const vx_int32 t = pc[PC_TURN_RATE];
    int q;
    if (t < -TURN_RATE_FAST)
        q = -1;
    else
        q = left ? 2 : t > TURN_RATE_FAST ? 1 : 0;
    if (right && q != 1)
        q = -2;
    if (q == 0)
        return;
    s->pose.angle[1] = (vx_uint16)((s->pose.angle[1] + (t >> 16)) & ANGLE_MASK);
    const int standing = ms == MOVE_STAND || ms == MOVE_BACK;
    vx_int32 n;
    switch (q) {
    case 2:
        if (standing)
            n = t < 0x30000 ? 0x30000 : t > 0x3effff ? 0x3f0000 : t * 2 + t / 2;
        else
            n = t < 0xb0000 ? 0xb0000 : t > 0x33ffff ? 0x340000 : t + t / 4;
        break;
    case -2:
        if (standing)
            n = t > -0x30000 ? -0x30000 : t < -0x3effff ? -0x3f0000 : t * 2 + (t >> 1);
        else
            n = t > -0xb0000 ? -0xb0000 : t < -0x33ffff ? -0x340000 : t + (t >> 2);
        break;
    case 1: n = t > 0x30000 ? (standing ? t / 4 : t / 8) : 0; break;
    default: n = t < -0x30000 ? (standing ? t >> 2 : t >> 3) : 0; break;
    }
    pc[PC_TURN_RATE] = n;
}

static void stPlayerTurn(Strat *s)
{
    s->pc++;
    if (stick_control()) {
        PLAYER_TurnToStick(s, on_ground(s) ? 2 : 3);
    } else if (analogue_control()) {
        if (on_ground(s))
            analogue_turn(s);
        else
            key_turn(s, 0);
    } else {
        key_turn(s, pc[PC_MOVE_STATE] == MOVE_SKID || PlayerPauseCount != 0);
    }
}

/* ---- swimming ---- */

void PLAYER_UpdateSwimSteering(Strat *s)
{
    if (!s)
        return;
    if (g_PadType != PAD_REMASTER || g_PadDigital || LevelTickCount < 1 || CameraRig.resetRequested) {
        swimPitch = s->pose.angle[0];
        swimYaw = s->pose.angle[1];
        return;
    }
    const vx_int32 anim = HeroAnimState.current;
    if (anim != PLAYER_SWIM_ANIM_NO_TURN_A && anim != PLAYER_SWIM_ANIM_NO_TURN_B) {
        s->pose.angle[1] = swimYaw;
        PLAYER_TurnToStick(s, anim == PLAYER_SWIM_ANIM_SLOW_TURN ? 4 : 3);
    }
    swimYaw = s->pose.angle[1];
    s->pose.angle[0] = swimPitch;
    const float x = (1.0f - 0.5f * ((float)g_LeftStickMagnitude / 65536.0f)) * g_PadTrigger;
    const vx_int32 target = x > 0 ? (vx_int32)(fabsf(x) * -768.0f) : (vx_int32)(fabsf(x) * 1024.0f);
    const vx_int32 e = wrap12(target - s->pose.angle[0]);
    if (e != 0) {
        const vx_int32 step = e > 0 && e < 8 ? 1 : e >> 3;
        s->pose.angle[0] = (vx_uint16)((s->pose.angle[0] + step) & ANGLE_MASK);
        swimPitch = s->pose.angle[0];
    }
}

/* ---- scripted pushes and the level start ---- */

static void push_hero(Strat *s, vx_int32 strength)
{
    s->pc++;
    const vx_int32 a = (stEvaluate(s) >> 16) & ANGLE_MASK;
    if (s->flags & STRAT_F_KILLED)
        return;
    Strat *hero = PlayerStrat;
    if (!hero || (hero->flags2 & STRAT_F2_HANGING))
        return;
    pc[PC_VELOCITY_X] += MATH_Sin(a) * strength - (pc[PC_VELOCITY_X] >> 2);
    pc[PC_VELOCITY_Z] += MATH_Cos(a) * strength - (pc[PC_VELOCITY_Z] >> 2);
    finish_move(hero);
}

static void stAccelerateAngle(Strat *s)
{
    push_hero(s, PUSH_ACCELERATE);
}

static void stDecelerateAngle(Strat *s)
{
    push_hero(s, PUSH_DECELERATE);
}

static void stStopDead(Strat *s)
{
    s->pc++;
    pc[PC_VELOCITY_X] = pc[PC_VELOCITY_Z] = pc[PC_SPEED] = 0;
    pc[PC_MOVE_STATE] = pc[PC_ACCEL_TICKS] = pc[PC_TURN_RATE] = 0;
}

/* stAccelerate, stDecelerate, stReverse: kept in programs, with nothing left to do. */
static void advance_only(Strat *s)
{
    s->pc++;
}

void PLAYER_ResetControl(void)
{
    pc[PC_VELOCITY_X] = pc[PC_VELOCITY_Z] = pc[PC_SPEED] = pc[PC_SPARE_ANGLE] = 0;
    g_PadHeld = BuildPadBits();
    g_PadPrevious = 0;
    PlayerPauseCount = 0;
    pc[PC_RESET_PENDING] = 1;
}

void stRegisterPlayerCommands(void)
{
    static const struct {
        int opcode;
        StratCommand *handler;
    } commands[] = {
        {0x63, advance_only},      {0x64, advance_only},      {0x7c, advance_only},  {0x99, stAccelerateAngle},
        {0x9a, stDecelerateAngle}, {0xa0, stStopDead},        {0xbf, stPlayerMove},  {0xc0, stPlayerTurn},
    };
    for (const auto &c : commands)
        stRegisterCommand(c.opcode, c.handler);
}

void PLAYER_Reset(void)
{
    slideTurnStep = 0;
    swimPitch = swimYaw = 0;
}
