/*
 * animset.h -- vertex animation sets (".ANI" files).
 *
 * An animation set holds, per frame, a 24-byte record (a matrix and a point that the
 * collision code reads), optional extra records and, for morphing models, one packed
 * vertex offset per vertex. Sets with offsets are filed in one of two lists (0: the
 * sub-level's, 1: the world's); at every level start the packed offsets of every
 * listed set are unpacked into float vectors in the level arena.
 *
 * File layout (little-endian): u16 kind; u16 table count n; n x u16 table; u32 frame
 * count F; F x 24-byte frame records; u32 offsets per frame k; F x k x u32 packed
 * offsets (when k is not 0); u32 extra records per frame m; F x m x 24-byte records
 * (when m is not 0). A packed offset holds three signed 10-bit fields (x bits 0-9,
 * y 10-19, z 20-29), each a step of 1/1024.
 *
 * Platform services (worldservices.h): game arena (file data), level arena (vectors), WAD 30
 * with the wad file system, the renderer's morph link.
 */
#pragma once

#include "formats/gamemath.h"
#include "vorlex/core/fw/vxtypes.h"

typedef struct AnimVector {
    float x, y, z;
} AnimVector;

/* A 24-byte extra record, kept as read; its meaning belongs to the strats and renderer. */
typedef struct AnimExtra {
    vx_uint8 bytes[24];
} AnimExtra;

typedef struct AnimSet {
    vx_uint16 kind;
    vx_uint16 tableCount;
    vx_uint16 *table;
    vx_uint32 frameCount;
    MATH_AnimFrame *frames;
    vx_uint32 offsetsPerFrame;
    vx_uint32 reserved[2];
    vx_uint32 **packed;     /* per frame: its k packed offsets */
    AnimVector **vectors;   /* per frame: its k unpacked vectors (after a level start) */
    vx_uint32 extraPerFrame;
    AnimExtra **extra;      /* per frame: its m extra records */
    vx_uint64 hdMorph;      /* AssetHandle of the morph, set by the renderer's morph link */
} AnimSet;

#define ANIM_LIST_MAX 64
#define ANIM_CATEGORY "ANIM"

/* The two lists of sets whose vectors are unpacked at level start. */
extern AnimSet *AnimLists[2][ANIM_LIST_MAX];
extern vx_uint32 AnimListCount[2];

/* Parses a whole .ANI file held in memory into set (game arena). Returns 1, or 0 with
 * the error recorded and logged, the arena rolled back and set untouched. The reserved
 * words and the morph link are never written. */
int ANIM_ReadBuffer(const char *name, const void *data, size_t size, AnimSet *set);
/* Reads name from WAD 30, files the set by scope (0 or 1; only sets with offsets),
 * and links its morph. Returns 1 when read; 0 when missing (silent) or corrupt. */
int ANIM_LoadFile(const char *name, AnimSet *set, int scope);
/* Empties a list (0 on every level start, 1 on a world load). */
void ANIM_ClearList(int list);
/* Both lists empty, as at program start (the sets live in the game arena). */
void ANIM_Reset(void);
/* Level start: numbers the model slots of the listed model sets, then unpacks every
 * set of list 1 and then list 0 into the level arena. */
void ANIM_UnpackAll(void);
/* Unpacks one set into the level arena; 0 (vectors cleared) when it does not fit. */
int ANIM_UnpackSet(AnimSet *set);
/* One packed offset as a vector. */
AnimVector ANIM_UnpackOffset(vx_uint32 packed);
