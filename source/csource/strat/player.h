/*
 * player.h -- the hero's movement: the two commands its program runs every tick
 * (stPlayerMove drives it over the ground plane, stPlayerTurn turns it) under the pad
 * word of each pad type, the scripted pushes, the level-start reset of the control
 * block, the turn toward the stick the pad builder asks for and the swimming steering
 * the tick runs on water levels.
 *
 * The movement state lives in PlayerControl entries 17..27 (stratglobals.h) so that
 * strat expressions read it. Velocities are 1/4096 position units per tick and follow
 * a drive d by v += d - (v >> shift): a run settles at 140 units per tick, 128 on a
 * low-grip floor. The integer quirks below (the turn clamps test the old rate, t/4 and
 * t >> 2 differ for negative t) are the game's feel and are kept on purpose.
 *
 * Platform services, all in one place: the pad state and pad type (app/gameinput.h),
 * the dead zone (app/config.h), the legacy camera's yaw and reset request
 * (world/camera.h), the entry-door flags, the level's tick count and map
 * (world/levelstate.h) with the level's track set, the collision polygons of the map pieces and of carrying
 * strats (world/collision.h). Main thread only.
 */
#pragma once

#include "source/csource/strat/strat.h"
#include "source/csource/strat/stratglobals.h"
#include "vorlex/core/fw/vxtypes.h"

/* PlayerControl entries of the movement state. */
#define PC_SPARE_ANGLE 17    /* 0 from every level start; read by expressions */
#define PC_VELOCITY_X 18     /* 1/4096 position units per tick */
#define PC_VELOCITY_Z 19
#define PC_SPEED 20          /* whole position units per tick */
#define PC_TURN_RATE 21      /* 16.16 angle units per tick */
#define PC_MOVE_STATE 22     /* MOVE_* */
#define PC_RESET_PENDING 23  /* the next stPlayerMove handles the entry door */
#define PC_DOOR_WALK 24      /* ticks left of the walk out of the entry door */
#define PC_DOOR_JUMP 25      /* tick of the jump out of the entry door, 0 none */
#define PC_ACCEL_TICKS 26    /* 0..5 */
#define PC_SKID_TICKS 27

/* Movement states. */
#define MOVE_STAND 0
#define MOVE_WALK 1
#define MOVE_RUN 2
#define MOVE_BACK 3
#define MOVE_SLIDE 4 /* steep floor; the player can nudge */
#define MOVE_SKID 5  /* skid floor; no control */

/* Pad-word bits the movement reads (and the turn writes 0x4 and 0x8). */
#define PLAYER_PAD_UP 0x1u
#define PLAYER_PAD_DOWN 0x2u
#define PLAYER_PAD_LEFT 0x4u
#define PLAYER_PAD_RIGHT 0x8u
#define PLAYER_PAD_SIDESTEP_LEFT 0x80u
#define PLAYER_PAD_SIDESTEP_RIGHT 0x100u

/* Floor kinds (the attribute byte of the polygon underneath) that change movement. */
#define FLOOR_KIND_LOW_GRIP_GROUND 1 /* low grip while stood on; steep sooner */
#define FLOOR_KIND_SKID 8            /* slides become skids */
#define FLOOR_KIND_NO_SLIDE 14       /* never slides; plain drive */
#define FLOOR_KIND_ICE 15            /* low grip; its slope acts in the air too */

#define PLAYER_STICK_FULL 0xb334     /* 0.7 in 16.16 */
#define PLAYER_ACCEL_TICKS 5         /* ticks of acceleration before a run */
#define PLAYER_DOOR_WALK_TICKS 30
#define PLAYER_DOOR_JUMP_HEIGHT 3600
#define PLAYER_DOOR_JUMP_SPEED 261

/* The hero's swimming animations (strat-directory references) the steering knows. */
#define PLAYER_SWIM_ANIM_SLOW_TURN 1596 /* turns with shift 4 */
#define PLAYER_SWIM_ANIM_NO_TURN_A 1598
#define PLAYER_SWIM_ANIM_NO_TURN_B 1601

extern vx_int16 slideTurnStep; /* the slide alignment's last yaw step */
extern vx_uint16 swimPitch;    /* the hero's pitch and yaw between ticks on water levels */
extern vx_uint16 swimYaw;

/* Level-start reset: velocities, speed and spare angle 0, the held pad word rebuilt and
 * the previous one cleared, no holds on the hero, the entry door pending. */
void PLAYER_ResetControl(void);
/* Turns the strat toward the camera-relative stick heading by the difference >> shift,
 * setting the left or right pad bit; decays the turn with the stick at rest or a camera
 * reset pending. */
void PLAYER_TurnToStick(Strat *strat, int shift);
/* The swimming steering (water levels, after the hero's commands each tick). */
void PLAYER_UpdateSwimSteering(Strat *strat);

/* Registers stPlayerMove, stPlayerTurn, stAccelerateAngle, stDecelerateAngle,
 * stStopDead and the three commands that only advance. */
void stRegisterPlayerCommands(void);

/* The module's globals back to their start values. */
void PLAYER_Reset(void);
