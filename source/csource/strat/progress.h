/*
 * progress.h -- what the game does with the player's ProgressBlock (strat.h): the secret
 * levels that open when a group's three ordinary levels hold all their creatures, and
 * the 15-symbol passwords with the fixed codes of the secret modes.
 *
 * Level words: bit 15 done, bits 0..14 the creatures rescued there (0..6). Indices
 * 0..39 form eight groups of five (three ordinary levels, the boss level, the secret
 * level), two groups per island; 40..44 are the fifth island's.
 *
 * A password is 15 symbols 1..4 (shown as up, right, down, left). Symbol i carries two
 * bits of a 30-bit value; the first symbol's two bits also pick one of four scramble
 * words XORed over the rest, and two check bits hold the count of set bits. It packs
 * the highest level done, the level to resume, the jigsaw pieces and the eight groups'
 * boss levels. Outside input: a code that is not 15 symbols of 1..4, fails its check or
 * describes an impossible progress is rejected (a resume index more than one past the
 * last level done, a last level done past 44 or on a boss level, a complete group whose
 * secret level is not among the levels done, a piece without its group or its levels,
 * the fifth island without all pieces), and a rejected password changes nothing of the
 * player's progress. So an accepted password always encodes back to itself.
 *
 * Platform services, all in one place: the level state and its entered-code flags
 * (world/levelstate.h), the shared counters (stratglobals.h), the option block and its save
 * (app/save.h, through ProgressSaveOptions). Main thread only.
 */
#pragma once

#include "source/csource/strat/strat.h"
#include "vorlex/core/fw/vxtypes.h"

#define PROGRESS_PASSWORD_LENGTH 15
#define PROGRESS_SYMBOL_MAX 4        /* symbols are 1..4 */
#define PROGRESS_PASSWORD_LEVELS 45  /* level indices 0..44 */
#define PROGRESS_RESUME_MAX 45       /* index 45 resumes nowhere (world 0) */
#define PROGRESS_GROUPS 8
#define PROGRESS_GROUP_SIZE 5
#define PROGRESS_ISLAND_LEVELS 10
#define PROGRESS_GROUP_BOSS 3        /* offsets inside a group */
#define PROGRESS_GROUP_SECRET 4
#define PROGRESS_ALL_PIECES_WORD 40  /* its bit 14: all eight jigsaw pieces */
#define PROGRESS_START_LIVES 3

#define LEVEL_WORD_DONE 0x8000u
#define LEVEL_WORD_ALL_PIECES 0x4000u
#define LEVEL_WORD_CREATURES 0x7fffu
#define LEVEL_WORD_FULL (LEVEL_WORD_DONE | 6u) /* done with its six creatures */

/* Secret modes unlocked by the fixed codes (the progress block's mode words). */
#define SECRET_MODE_CODE1 0x1u
#define SECRET_MODE_CODE2 0x2u
#define SECRET_MODE_CODE4 0x4u
#define SECRET_MODE_CODE3 0x8u
#define SECRET_MODE_CODE5 0x10u
/* Secret k (mode bit 1 << k) has no state of its own: it is on while its entered-code
 * flag SaveSecretCodeFlag[k] is set (world/levelstate.h), so the fixed codes, the
 * secrets menu, a loaded slot and the debug overlay all switch the one flag that play
 * reads. */
#define SECRET_MODE_COUNT 5
#define SECRET_MODE_NO_COLLISION 0x1u /* invulnerable: the hero's player collision stays off */

/* PROGRESS_DecodePassword results. */
#define PASSWORD_REJECTED 0
#define PASSWORD_PROGRESS 1 /* progress or a secret mode taken */
#define PASSWORD_OTHER_CODE 2

/* The option-block byte the three-step code sequence sets. */
#define PROGRESS_SEQUENCE_OPTION_BYTE 12

/* The last encoded password: 15 symbols and a terminating 0. */
extern vx_uint8 ProgressPassword[PROGRESS_PASSWORD_LENGTH + 1];
/* The world number of each level index 0..45. */
extern const vx_int32 LevelWorldTable[PROGRESS_RESUME_MAX + 1];
/* Writes the option block after the code sequence (the save layer's by default; tests
 * replace it). */
extern int (*ProgressSaveOptions)(void);

/* At a level start: each group of the current island whose secret level is done gets
 * its boss level done (bits 0 and 1 for the first and second group) when its three
 * ordinary levels hold 18 creatures, else its boss level cleared. */
int PROGRESS_CheckSecretLevels(void);
/* The current progress as a password (ProgressPassword). */
const vx_uint8 *PROGRESS_EncodePassword(void);
/* Takes a password or fixed code (symbols 1..4, zero-terminated): PASSWORD_* result. */
int PROGRESS_DecodePassword(const vx_uint8 *code);
/* 1 while the secret mode with that bit is on. */
int STRAT_SecretModeOn(vx_uint32 bit);
/* Switches the five secret modes to the mask's bits (the all-levels flag is no secret
 * and stays), then as PROGRESS_CodeFlagsChanged. */
void PROGRESS_SetSecretModes(vx_uint32 mask);
/* After any change of the code flags: with invulnerability off, the hero collides again
 * at once (the strat tick only ever turns its collision off while it is on). */
void PROGRESS_CodeFlagsChanged(void);
