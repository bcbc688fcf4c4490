/*
 * strat.h -- the strat system as the rest of the game reaches it: the actor record
 * Strat, the player's ProgressBlock, the tick counters, and the per-tick processing.
 *
 * Both records have fixed sizes that saves and data rely on. ProgressBlock is packed:
 * its multi-byte fields are little-endian and unaligned, so they are read and written
 * through the accessors below (memcpy), never through a cast.
 *
 * Until the strat system lands its operations run as stand-ins (strat_standin.cpp):
 * no strats exist, a tick only counts itself.
 *
 * Platform services: the game arena (the pool of 180 records).
 */
#pragma once

#include <string.h>

#include "vorlex/core/fw/vxtypes.h"

/* One actor record (pool of 180). Its fields are laid out by the strat system. */
typedef struct Strat {
    vx_uint8 bytes[2344];
} Strat;
static_assert(sizeof(Strat) == 2344, "Strat is 2,344 bytes");

#define STRAT_POOL_SIZE 180

/* The player's progress, stored per save slot: 202 packed bytes. */
typedef struct ProgressBlock {
    vx_uint8 bytes[202];
} ProgressBlock;
static_assert(sizeof(ProgressBlock) == 202, "ProgressBlock is 202 bytes");

/* Byte offsets of the ProgressBlock fields. */
#define PROGRESSBLOCK_WORLD 0          /* i32 */
#define PROGRESSBLOCK_SUBLEVEL 4       /* i32 */
#define PROGRESSBLOCK_LEVEL_INDEX 8    /* i32 */
#define PROGRESSBLOCK_JIGSAW_BITS 12   /* i32: piece i in bit 7 - i */
#define PROGRESSBLOCK_COMPLETION 16    /* i32, 0..100 */
#define PROGRESSBLOCK_LIVES 20         /* i32 */
#define PROGRESSBLOCK_ACHIEVEMENTS 24  /* u8 */
#define PROGRESSBLOCK_LEVEL_WORDS 25   /* 80 x u16 */
#define PROGRESSBLOCK_ISLAND_FLAGS 185 /* 8 x u8 */
#define PROGRESSBLOCK_UNLOCKED 193     /* u32 */
#define PROGRESSBLOCK_ACTIVE 197       /* u32 */
#define PROGRESSBLOCK_LEVEL_WORD_COUNT 80

static inline vx_int32 ProgressGetI32(const ProgressBlock *p, size_t offset)
{
    vx_int32 v;
    memcpy(&v, p->bytes + offset, sizeof v);
    return v;
}

static inline void ProgressSetI32(ProgressBlock *p, size_t offset, vx_int32 v)
{
    memcpy(p->bytes + offset, &v, sizeof v);
}

static inline vx_uint16 ProgressGetLevelWord(const ProgressBlock *p, int index)
{
    vx_uint16 v;
    memcpy(&v, p->bytes + PROGRESSBLOCK_LEVEL_WORDS + 2 * index, sizeof v);
    return v;
}

static inline void ProgressSetLevelWord(ProgressBlock *p, int index, vx_uint16 v)
{
    memcpy(p->bytes + PROGRESSBLOCK_LEVEL_WORDS + 2 * index, &v, sizeof v);
}

/* The live progress record (progress.cpp). */
extern ProgressBlock g_progress;
/* Zeroes the progress record, as at program start. */
void PROGRESS_Reset(void);

/* Logic ticks run since start-up; read by the renderer. */
extern vx_uint64 GameTickCount;
/* Logic ticks run since the previous frame: each tick adds 1, the renderer's overlay
 * step sets it to 0 once per frame. */
extern vx_uint32 FrameTickCount;
/* Both counters back to 0 (stratproc.cpp). */
void STRAT_ResetTickCounts(void);

/* Resets the strat system; with keep 0 also forgets unloaded files and takes a new pool
 * from the game arena. */
void stInitStrategies(int keep);
/* One 1/30 s tick of every strat. */
void stProcessStrategies(void);
/* Loads the common models and strats (first completed loading). */
void stPreload(void);
/* Clears the five code flags. */
void PROGRESS_ClearCodeFlags(void);
