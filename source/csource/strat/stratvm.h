/*
 * stratvm.h -- strat programs and the machine that runs them: loading and solving ".BIN"
 * programs from the STRATS archive, the expression evaluator, the 256-entry command
 * table and the interpreter, with the checked operand, variable, return-stack, link and
 * trigger access that every command family uses.
 *
 * A ".BIN" file is a u32 body size and the body; all addresses are body offsets. Body
 * bytes 2..3 hold the u16 offset of the resource table (u8 count, one unread byte, then
 * packed entries: type 0 a counted strat name to link to; types 1..9 a u16 position of
 * a reference in the code, written when the program is solved). Loaded programs live in
 * the game arena as [u32 size][body]; the file list (filelist.h) caches them.
 *
 * Program bytes are outside data. Every operand read, jump target, stack push and pop,
 * variable index, link, trigger and collision slot taken from a program is checked: a
 * violation logs under "STRAT" with the strat's name and kills that strat (flags yield
 * and killed, freed at the start of its next turn), never touching memory outside it.
 * A strat that runs more than STRAT_COMMAND_CAP commands in one tick is killed too.
 *
 * Platform services: the WAD archive of strats and the game arena (world services), the
 * game database's strat index, the sound interface (level samples). Main thread only:
 * the expression stack and the command table are global.
 */
#pragma once

#include <string.h>

#include "source/csource/strat/strat.h"
#include "vorlex/core/fw/vxtypes.h"

#define STRAT_CATEGORY "STRAT"
#define STRAT_WAD_CONTEXT 31    /* the STRATS archive */
#define STRAT_CODE_START 4      /* the first command after the body's header */
#define STRAT_COMMAND_CAP 100000 /* commands of one strat in one tick */
#define STRAT_EVAL_STACK 256
#define STRAT_EVAL_NESTING 8    /* play-sound references inside play-sound references */
#define STRAT_GLOBAL_VARS 256

/* Resolver modes (and keep states): a level's strat, the hero's, the hero's second
 * per-level pass, a preloaded strat. */
#define STRAT_SOLVE_LEVEL 0
#define STRAT_SOLVE_HERO 1
#define STRAT_SOLVE_HERO_LEVEL 2
#define STRAT_SOLVE_PRELOAD 3

/* Resource-table entry types. */
#define STRAT_RES_LINK 0
#define STRAT_RES_STRAT 1      /* spawn slot: i32 file number, u16 start, u8 class, byte 0 at position - 9 */
#define STRAT_RES_MODEL 2      /* i32 file number + 1 at position - 4 */
#define STRAT_RES_SOUND 3      /* i32 sound reference at position - 4 */
#define STRAT_RES_ANIM 4
#define STRAT_RES_SPRITE 5
#define STRAT_RES_SWIMANIM 6   /* at position - 5 */
#define STRAT_RES_CONDANIM 7   /* condition after the name */
#define STRAT_RES_CONDSOUND 8
#define STRAT_RES_SWIMSOUND 9  /* at position - 5 */

/* Variable-reference kinds. */
#define STRAT_VAR_PARENT 1
#define STRAT_VAR_OWN 2
#define STRAT_VAR_GLOBAL 28
#define STRAT_VAR_PARAM 29
#define STRAT_VAR_PPARAM 45

/* The calls the strat system makes into the game sound interface (sound/gamesound.h),
 * gathered so that tests can put recording fakes in their place. */
typedef struct StratSoundCalls {
    int (*loadLevelSample)(const char *name); /* effects slot, or -1 */
    int (*playSfxAt)(int slot, int volume, int third, const Strat *strat); /* handle, or 0 */
    void (*moveSfx)(int unused, int handle, const Strat *strat);
    void (*stopSfx)(int handle);
    void (*setSfxPitch)(int handle, vx_int16 pitch);
} StratSoundCalls;
extern StratSoundCalls StratSound;

/* ---- programs and the resolver ---- */

/* What stSolveStrat found for a name. */
typedef struct StratSolved {
    vx_uint16 start;
    vx_uint8 varClass;
    vx_int32 fileNumber; /* -1 when the file is not in the file list */
} StratSolved;

/* The 256 global variables (never cleared by the strat system). */
extern vx_int32 StratGlobalVars[STRAT_GLOBAL_VARS];
/* The effects slot of the last sound the resolver loaded (-1 before any). */
extern int StratLastSound;

/* The body size of a loaded program (the u32 stored before the body); 0 for none.
 * Inline: the interpreter checks every operand byte it reads against it. */
static inline vx_uint32 stProgramSize(const vx_uint8 *body)
{
    if (!body)
        return 0;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    vx_uint32 size; /* one load where the host reads the word as stored */
    memcpy(&size, body - 4, sizeof size);
    return size;
#else
    const vx_uint8 *p = body - 4;
    return (vx_uint32)p[0] | ((vx_uint32)p[1] << 8) | ((vx_uint32)p[2] << 16) | ((vx_uint32)p[3] << 24);
#endif
}
/* Checks a whole ".BIN" file held in memory (size word, table offset, table entries)
 * and copies it into the game arena; the body, or null with the cause logged. */
vx_uint8 *stLoadProgramBuffer(const char *name, const void *file, size_t size);
/* Reads file_name + ".BIN" from the STRATS archive (WAD 31, which stays selected). */
vx_uint8 *stLoadProgram(const char *fileName);
/* Loads and solves a strat's program once per keep period; the body or null. */
vx_uint8 *stSolveStrat(const char *name, int keep, StratSolved *out);
/* Resolves a program's resource table in a mode (STRAT_SOLVE_*). */
void stSolveTable(vx_uint8 *body, int mode);
/* The resource table of a program: its entry count and first entry, or 0 and null. */
int stResourceTable(const vx_uint8 *body, const vx_uint8 **entries);

/* ---- the expression evaluator ---- */

/* Evaluates the expression at the strat's program counter, which ends just past it. */
vx_int32 stEvaluate(Strat *s);

/* ---- operands, variables, stacks and slots (checked: a violation kills the strat) ---- */

/* Kills the strat: logs the message (with the strat's name first) at warning level under
 * "STRAT" and sets its yield and killed flags. */
void stKill(Strat *s, const char *format, ...) __attribute__((format(printf, 2, 3)));
/* Operands at the program counter, which advances; 0 (strat killed) past the program. */
vx_uint32 stReadU8(Strat *s);
vx_uint32 stReadU16(Strat *s);
vx_int32 stReadI16(Strat *s);
vx_int32 stReadI32(Strat *s);
/* A counted string: its characters (in the program) and length; null when it runs past. */
const char *stReadCounted(Strat *s, int *length);
/* Moves the program counter to a body address; 0 (strat killed) outside the program. */
int stJump(Strat *s, vx_uint32 address);
/* The return stack: 0 (strat killed) on overflow or when empty. */
int stPush(Strat *s, vx_uint32 value);
int stPop(Strat *s, vx_uint32 *value);
/* Variables by kind (STRAT_VAR_*) and index; a bad kind calls the debugger trap and reads
 * 0 (writes dropped); an index outside its block kills the strat. */
vx_int32 stGetVar(Strat *s, int kind, int index);
void stSetVar(Strat *s, int kind, int index, vx_int32 value);
/* A variable-reference operand: u8 kind, u16 index. */
void stReadVarRef(Strat *s, int *kind, int *index);
/* The strat in link slot n (null when empty; null and killed when n is not a slot). */
Strat *stLinkSlot(Strat *s, int slot);
/* Trigger entry n and collision point n (0-based); null and killed when out of range. */
StratTrigger *stTriggerSlot(Strat *s, int index);
StratCollPoint *stCollPointSlot(Strat *s, int index);

/* ---- commands and the interpreter ---- */

/* A command handler: on entry the program counter addresses the opcode; it moves the
 * counter past its operands (or to a jump target) or sets the yield flag. */
typedef void StratCommand(Strat *s);

extern StratCommand *stCommandTable[256];
extern const char *const stCommandNames[256];

/* Installs a family's handler for an opcode. */
void stRegisterCommand(int opcode, StratCommand *handler);
/* Builds the table: every opcode to stCommandError, then each family registers its own
 * (the control-flow family here). Run by stInitStrategies; safe to run again. */
void stBuildCommandTable(void);
/* The trigger, jump and fall commands (stratcmd_tick.cpp). */
void stRegisterTickCommands(void);
/* The motion commands (stratcmd_motion.cpp). */
void stRegisterMotionCommands(void);
/* The animation, model, eye and sound commands (stratcmd_anim.cpp). */
void stRegisterAnimCommands(void);
/* The strat's animation set as stSetAnim sets it: the file-list entry's animation for a
 * reference of 1 or more (none otherwise), from frame 0; the playing flag unchanged. */
void stSetAnimation(Strat *s, vx_int32 ref);
/* The spawning, removal and death commands (stratcmd_spawn.cpp). */
void stRegisterSpawnCommands(void);
/* Holds, events, variables, collision, player and map-placement commands
 * (stratcmd_vars.cpp), and the flag and shadow commands (stratcmd_flags.cpp). */
void stRegisterVarCommands(void);
void stRegisterFlagCommands(void);
/* The waypoint, speed and position commands (stratcmd_waypoint.cpp), and the camera,
 * light and vibration commands (stratcmd_camera.cpp). */
void stRegisterWaypointCommands(void);
void stRegisterCameraCommands(void);
/* Runs the strat's commands until it yields (or is killed at the command cap). */
void stRunCommands(Strat *s);

/* The machine's state back to its start: global variables, the last sound, the sound
 * calls, the random accumulator; the command table rebuilt. */
void STRATVM_Reset(void);

/* The handlers of opcodes that have no command and of the program's end. */
void stCommandError(Strat *s);
void stFileEnd(Strat *s);
