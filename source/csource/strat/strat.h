/*
 * strat.h -- the strat system as the rest of the game reaches it: the actor record
 * Strat and its pool, the player's ProgressBlock, the tick counters, and the per-tick
 * processing.
 *
 * Every actor of a level (the hero, enemies, platforms, doors, pickups, effects) is a
 * strat: one Strat record of a pool of 180, driven by a bytecode program (stratvm.h).
 * A record is on exactly one of two lists: the free list (singly linked through next)
 * or the active list (doubly linked, new strats at the head). The collision, cameras,
 * boss trackers and screens read the records by walking the active list; the renderer
 * sees them only through the render feed the game makes of them (world/scenefeed.h).
 *
 * Units: positions are 20.12 (4096 = one world unit, y up); angles 12-bit in 16-bit
 * fields (x pitch, y yaw, z roll); scale 4.12; script values (variables, parameters)
 * 16.16.
 *
 * Both records have fixed sizes that saves and data rely on. ProgressBlock is packed:
 * its multi-byte fields are little-endian and unaligned, so they are read and written
 * through the accessors below (memcpy), never through a cast. Later command families
 * take the fields they add from the record's reserve, keeping its size.
 *
 * Platform services: the game arena and the WAD archives (world services), the game
 * database's strat index. Main thread only.
 */
#pragma once

#include <string.h>

#include "formats/gamemath.h"
#include "source/csource/world/interp.h"
#include "vorlex/core/fw/vxtypes.h"

struct ModelSet;
struct AnimSet;
struct MapObject;
struct MapWaypoint;

#define STRAT_POOL_SIZE 180
#define STRAT_LINK_SLOTS 4     /* named-link targets per strat */
#define STRAT_LINK_COUNT 32    /* pending named links of a level */
#define STRAT_TRIGGERS 16
#define STRAT_RETURN_STACK 33  /* u32 entries */
#define STRAT_PARAMS 8
#define STRAT_COLL_POINTS 7
#define STRAT_PROBES 8         /* the body's and one per collision point */
#define STRAT_EYE_FRAMES 3
#define STRAT_NAME_LEN 24      /* with the terminator */
#define STRAT_LINK_NAME_LEN 28 /* with the terminator */

/* flags */
#define STRAT_F_DRAWABLE 0x1u
#define STRAT_F_YIELD 0x2u            /* end this strat's commands for the tick */
#define STRAT_F_KILLED 0x4u           /* freed at the start of its next turn */
#define STRAT_F_ANIM_PLAYING 0x8u
#define STRAT_F_RELEASED 0x10u        /* another strat's stRelease */
#define STRAT_F_SHADOW 0x20u
#define STRAT_F_TRIGGERS_PAUSED 0x40u
#define STRAT_F_SPRITE 0x80u          /* the last model reference evaluated was a sprite */
#define STRAT_F_BLINKING 0x100u
#define STRAT_F_RISING 0x200u
#define STRAT_F_FALLING 0x400u
#define STRAT_F_PLAYER 0x800u
#define STRAT_F_LANDED 0x1000u        /* event of this tick */
#define STRAT_F_TOP_REACHED 0x2000u   /* event of this tick */
#define STRAT_F_TOUCH_MUTUAL 0x4000u  /* the player-versus-object shapes: */
#define STRAT_F_FLOOR_TRACKING 0x8000u
#define STRAT_F_TOUCH_HARMFUL 0x10000u
#define STRAT_F_TOUCHABLE 0x20000u
#define STRAT_F_WALL_COLLISION 0x40000u
#define STRAT_F_HIDDEN 0x80000u
#define STRAT_F_HIT 0x100000u         /* touched by the player this tick */
#define STRAT_F_ANIM_SPEED 0x200000u  /* animation speed follows movement */
#define STRAT_F_STOOD_ON 0x400000u    /* something stands on this strat */
#define STRAT_F_PUSHABLE 0x1000000u
#define STRAT_F_JUMP_CONTROL 0x2000000u
#define STRAT_F_ATTACHED 0x4000000u
#define STRAT_F_EVAL_KEEP 0x8000000u  /* expression token 35 keeps its value (no command sets it) */
#define STRAT_F_ATTACKING 0x10000000u
#define STRAT_F_IN_TRIGGER 0x20000000u
#define STRAT_F_NO_PLAYER_COLLISION 0x40000000u
#define STRAT_F_PUSHING 0x80000000u
#define STRAT_F_COLLISION_ANY (STRAT_F_FLOOR_TRACKING | STRAT_F_TOUCH_HARMFUL | STRAT_F_TOUCHABLE | STRAT_F_WALL_COLLISION)

/* flags2 */
#define STRAT_F2_SLIDING 0x1u
#define STRAT_F2_STOOD 0x2u            /* on the ground */
#define STRAT_F2_SPHERE 0x4u
#define STRAT_F2_CYLINDER 0x8u
#define STRAT_F2_COLLIDER_FIRST 0x10u  /* kept ahead of the others in the active list */
#define STRAT_F2_POLY_COLLIDER 0x20u   /* listed as a polygon collider every tick */
#define STRAT_F2_WALL_RIDER 0x40u      /* a wall-colliding strat stands on this one */
#define STRAT_F2_HAS_TRIGGERS 0x80u
#define STRAT_F2_NO_HANG 0x100u
#define STRAT_F2_PLAYER_ON 0x200u      /* the player stands on this strat */
#define STRAT_F2_BOX 0x400u
#define STRAT_F2_MARK 0x800u           /* read by alien variables 78 and 79 only */
#define STRAT_F2_HANGING 0x1000u

/* The record's reserve: what the fields above leave of its 2,344 bytes. */
#define STRAT_RESERVED_BYTES 1031

/* doorState: a name never changes while the strat lives, so the tick asks whether it
 * names a door once per strat, not once per tick. */
#define STRAT_DOOR_UNASKED 0
#define STRAT_DOOR_NO 1
#define STRAT_DOOR_YES 2

/* Trigger types that the pool knows. */
#define STRAT_TRIGGER_INERT 3
#define STRAT_TRIGGER_END 255

/* stAddStrategy modes. */
#define STRAT_MODE_PLAIN 0
#define STRAT_MODE_CHILD 1   /* attached to the parent, sharing its link slots */
#define STRAT_MODE_SPAWNED 2 /* during play: links resolved at once */
#define STRAT_MODE_HERO 3

/* Variable classes: blocks of 4, 8, 16, 32, 64 and 192 variables. */
#define STRAT_VARS_NONE 0
#define STRAT_VARS_S 1
#define STRAT_VARS_M 2
#define STRAT_VARS_L 3
#define STRAT_VARS_XL 4
#define STRAT_VARS_XXL 5
#define STRAT_VARS_SXXL 6
#define STRAT_VAR_CLASSES 7

typedef struct StratTrigger {
    vx_int32 spare;
    vx_int32 param;
    vx_int32 counter;
    vx_int32 type;       /* STRAT_TRIGGER_END ends the list */
    vx_uint16 target;    /* body address of the routine */
    vx_int32 index;      /* the entry's own number, 0..15 */
} StratTrigger;

/* A collision point in the strat's own frame (position units before scaling). */
typedef struct StratCollPoint {
    vx_int16 x, y, z, spare;
} StratCollPoint;

/* The floor collision's memory of one probe: floor piece and polygon, ceiling piece and
 * polygon. At creation the floor piece is -2 and the others -1 (no polygon). */
typedef struct StratProbe {
    vx_int16 floorPiece;
    vx_uint16 floorPolygon;
    vx_int16 ceilingPiece;
    vx_uint16 ceilingPolygon;
} StratProbe;

typedef struct StratLight {
    vx_uint32 on;
    float colour[3];
    float radius;
} StratLight;

typedef struct Strat {
    vx_uint16 pc;                  /* body offset of the next command */
    vx_uint8 *program;             /* the program body (stratvm.h) */
    vx_int32 *vars;                /* own variables, or null */
    vx_int32 *varSlotFlag;         /* in-use flag of the block's pool slot, or null */
    vx_uint8 varClass;
    struct Strat *parent;
    struct Strat *child;           /* the last child spawned attached */
    struct Strat *next;            /* towards the tail; also the free-list link */
    struct Strat *prev;
    struct ModelSet *modelSet;     /* null: nothing drawn */
    StratLight light;
    struct AnimSet *anim;
    struct Strat *link[STRAT_LINK_SLOTS];
    vx_int32 floorHeight;          /* -65536 without a floor */
    vx_uint8 floorAttr;            /* bit 7: a door cell */
    vx_uint8 floorAttr2;           /* written by the wall collision (the hanging type) */
    vx_uint8 contact;              /* floor kind in bits 0..1 (1 map, 2 a strat's polygon), walls 4 and 8 */
    vx_uint8 collPointCount;
    StratCollPoint collPoints[STRAT_COLL_POINTS];
    vx_int32 ledgeHeight;          /* the wall-contact state: */
    vx_uint16 wallAngle;
    vx_uint16 collFlags;           /* bit 8: head against a ceiling */
    vx_uint8 pushedIndex;
    vx_uint8 standingOn;           /* pool index of the strat whose polygon is underneath */
    vx_uint16 standingOnPolygon;
    StratProbe probes[STRAT_PROBES];
    vx_int32 collRadius;           /* or the box's x extent; a wall pass leaves the ceiling height */
    vx_int32 collHeight;           /* low and high halves: the box's y and z extents */
    vx_uint32 returnStack[STRAT_RETURN_STACK];
    vx_uint32 returnDepth;         /* entries in use */
    vx_uint32 animFrame;
    vx_uint16 animAccum;           /* 256 = one frame */
    vx_uint16 animSpeed;           /* 8.8 frames per tick added to the set's rate */
    vx_int32 waitCounter;
    vx_int32 jumpHeightLeft;
    vx_int32 verticalSpeed;
    vx_int32 params[STRAT_PARAMS];
    vx_uint32 flags;
    vx_uint32 flags2;
    vx_int32 eyeState;             /* 0 open, 2 closed, 1..3 while blinking */
    vx_int32 eyeFrameCount;
    vx_int32 eyeFrames[STRAT_EYE_FRAMES];
    struct MapObject *mapObject;
    struct MapWaypoint *waypoint;  /* current */
    struct MapWaypoint *firstWaypoint;
    struct MapWaypoint *lastWaypoint;
    StratTrigger *triggerCursor;   /* next free entry */
    StratTrigger triggers[STRAT_TRIGGERS];
    vx_int16 scale[3];             /* 4096 = 1.0 */
    MATH_PosBlock pose;            /* rotation and position */
    MATH_PosBlock prevPose;        /* at the start of the tick */
    MATH_PosBlock startPose;       /* as placed */
    MATH_Transform matrix;         /* orientation and world position (after attached parents) */
    vx_int32 playerDistance;
    vx_int32 shadowScale;          /* 16.16 */
    vx_uint8 rendererVariant;
    vx_uint8 animEvents;           /* event bits of the frames passed this tick */
    vx_uint8 userTriggers;         /* set by other strats' stUserTrigger */
    char name[STRAT_NAME_LEN];
    vx_uint8 visible;              /* drawn this tick */
    InterpNode bodyNode;
    InterpNode shadowNode;
    struct AnimSet *prevAnim;
    vx_uint32 prevAnimFrame;
    vx_int32 animNumber;           /* the hero's animation as the pad code sets it */
    vx_uint8 doorState;            /* STRAT_DOOR_*: the tick's door-collider test of the name */
    vx_uint8 reserved[STRAT_RESERVED_BYTES];
} Strat;
static_assert(sizeof(Strat) == 2344, "Strat is 2,344 bytes");

/* A resolved program entry: what stAddStrategy runs. */
typedef struct StratEntry {
    vx_uint8 *program;
    vx_uint16 start;
    vx_uint8 varClass;
} StratEntry;

/* Where a strat is placed at creation. */
typedef struct StratPlacement {
    vx_uint16 rotation[3];
    vx_int16 spare;
    vx_int32 position[3];
} StratPlacement;

/* A named link: every active strat of that name goes into the owner's link slots. */
typedef struct StratLink {
    Strat *owner;
    vx_int32 pending;
    char name[STRAT_LINK_NAME_LEN];
} StratLink;

/* The pool and its lists. */
extern Strat *StratPool;       /* STRAT_POOL_SIZE records from the game arena */
extern Strat *StratFreeList;
extern Strat *StratActiveList;
extern Strat *PlayerStrat;     /* the hero's strat, or null */
extern StratLink StratLinks[STRAT_LINK_COUNT];

/* Resets the strat system; with keep 0 also forgets the file-list entries not kept for
 * the whole run and takes a new pool from the game arena, with keep 1 reuses the pool. */
void stInitStrategies(int keep);
/* Creates a strat (mode STRAT_MODE_*): entry null looks the name up in the strat index
 * and the file list; placement, parent, params (8 values), waypoints and mapObject may
 * be null. The new strat heads the active list. Null (logged) when the name is
 * unknown, its program is not loaded or the pool is full. */
Strat *stAddStrategy(const char *name, const StratEntry *entry, const StratPlacement *placement, Strat *parent,
                     const vx_int32 *params, struct MapWaypoint *waypoints, int mode, struct MapObject *mapObject);
/* Looks a strat name up in the game database's strat index; out, or null. Entries
 * found are kept until stForgetStratInfo (each level start) or another database. */
struct StratIndexEntry *stFindStratInfo(const char *name, struct StratIndexEntry *out);
/* stFindStratInfo, and the file-list number of the strat's program ("STRATS\<file>.BIN",
 * -1 when the list has none), kept with the entry: a level's strats of one name ask
 * once. 0 when the name is unknown. */
int stFindStratProgram(const char *name, struct StratIndexEntry *out, vx_int32 *fileNumber);
/* The file-list name of a strat's program, "STRATS\<file>.BIN", into out. */
void stStratProgramPath(const struct StratIndexEntry *info, char *out, size_t size);
/* Forgets the kept strat index entries, so the next lookups read the database. */
void stForgetStratInfo(void);
/* Resolves every pending named link against the active list. */
void stResolveLinks(void);
/* The record resets: for the pool's set-up, and for reuse at creation (keeps the name,
 * pc, list links, flags and eye state; clears flags2). */
void stResetRecord(Strat *s);
void stClearRecord(Strat *s);
/* Frees a killed strat (unlinks it, returns its variable block); returns its next. */
Strat *stFreeStrat(Strat *s);
/* Number of variables in the strat's own block (0 without one). */
int stVarCount(const Strat *s);
/* Pool index of a record, or -1 when it is not one. */
int stPoolIndex(const Strat *s);
/* The animation set of a strat record, null when none. */
struct AnimSet *STRAT_AnimSetOf(const Strat *s);
/* Unpacks the animation set of a strat record (nothing, and 1, when it has none or for
 * no record). */
int ANIM_UnpackStratSet(Strat *strat);
/* No pool, no strats, no links and no variable blocks taken, as at program start. */
void STRAT_ResetPool(void);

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

/* One 1/30 s tick of every strat. */
void stProcessStrategies(void);
/* Loads the common models and strats (first completed loading). */
void stPreload(void);
/* Clears the six entered-code flags. */
void PROGRESS_ClearCodeFlags(void);
