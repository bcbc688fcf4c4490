/*
 * stratglobals.h -- the state that the strat commands share with each other and with the
 * rest of the game: the player control block, the collectable counters, the hold count
 * on the hero's control, the hero's animation state, the code sequence, the
 * special effects' darkness counter, and the game's random-number generator.
 *
 * The expression evaluator reads all of these, while the command families that write
 * them (hero movement, collectables, progress, effects) come later; they live here so
 * that every family finds them in one place. The screens, the panel, the tally, the
 * progress block and the save slots read the counters directly.
 *
 * The random numbers are those of the game's original C runtime: a 32-bit linear
 * congruential generator (state = state x 214013 + 2531011, result bits 16..30, 0 to
 * 32767, seed 1 at start). Recorded demos and the data's masks depend on the exact
 * sequence, so the host's rand() is never used.
 *
 * Platform services: none. Main thread only.
 */
#pragma once

#include "vorlex/core/fw/vxtypes.h"

/* The player control block: 0..7 jigsaw pieces, 8..15 island flags, 17..27 the hero's
 * movement state. */
#define PLAYER_CONTROL_COUNT 28
#define PLAYER_CONTROL_JIGSAW 0
#define PLAYER_CONTROL_ISLAND 8
#define PLAYER_CONTROL_MOVE 17
extern vx_int32 PlayerControl[PLAYER_CONTROL_COUNT];

/* Collectable counters, kept for a whole game (their caps belong to the collectable
 * commands). colourCrystals: 0x1 red, 0x2 green, 0x4 blue, 0x8 yellow, 0x10 purple. */
extern vx_int32 lives;
extern vx_int32 crystalCount;
extern vx_int32 crystalTotal;
extern vx_int32 plimmCount;
extern vx_int32 hasKey;
extern vx_int32 hasKey2;
extern vx_int32 colourCrystals;
#define COLOUR_CRYSTALS_ALL 31

/* Holds on the hero's control; while non-zero the hero ignores the pad. */
extern vx_int32 PlayerPauseCount;

/* The hero's current animation, written by stPlayAnim; read by the pad-bit builder, the
 * follow camera and the swimming steering. */
typedef struct HeroAnimStateRecord {
    vx_int32 current;         /* reference (file-list number + 1) */
    char fileName[13];        /* that entry's name, terminated */
    vx_uint8 alternatePending;/* the pad-bit builder's swim-stroke flag, consumed by stPlayAnim */
    vx_uint8 groupA;          /* the pad-bit builder turns the hero to the stick */
    vx_uint8 recentre;        /* the follow camera recentres behind the hero */
    vx_uint8 groupB;          /* the pad-bit builder reads the stick four ways */
} HeroAnimStateRecord;
extern HeroAnimStateRecord HeroAnimState;

/* The secret modes themselves are entered-code flags (progress.h). */
extern vx_int32 CodeSequenceCounter;                /* the three-step code, 0..2 */
extern vx_int32 SecretRoundState[2];                /* read by alien variables 87 and 88 */

/* The special effects' darkness counter: set by strat programs, lowered once per tick. */
extern vx_uint32 DarknessCounter;

/* The game's random numbers: the seed, and the next value 0..32767. */
#define STRAT_RAND_MAX 32767
void stSrand(vx_uint32 seed);
int stRand(void);
/* The generator's state, unchanged (the world checksum reads it). */
vx_uint32 stRandState(void);

/* Everything above back to its start values (counters 0, seed 1). */
void STRATGLOBALS_Reset(void);
