/*
 * stratops.h -- the strat program's instruction set as the assembler and disassembler
 * see it: the 256 command names with their operand layouts, the expression tokens, the
 * resource-reference sub-kinds, the resource-table types and the variable classes.
 *
 * A ".BIN" program is a u32 body size and the body. The body's first two bytes are not
 * read, its bytes 2..3 hold the u16 offset of the resource table, and the code starts at
 * byte 4. All addresses are body offsets; every multi-byte value is little-endian.
 */
#pragma once

#include <stdint.h>

namespace stratasm {

/* Operand layout letters of a command (read in order after the opcode). */
#define OPND_EXPR 'e'    /* an expression, ended by token 18 (or 38) */
#define OPND_U8 'b'      /* u8 */
#define OPND_RAWBYTE 'x' /* a byte the command skips */
#define OPND_U16 'w'     /* u16 */
#define OPND_I16 'h'     /* i16 (a variable index) */
#define OPND_LINK 'l'    /* u16 link slot 0..3 */
#define OPND_SKIP 'k'    /* u16 forward skip: the target is the operand's address + 2 + skip */
#define OPND_ADDR 'a'    /* u16 absolute address */
#define OPND_VAR 'v'     /* variable reference: u8 kind, u16 index */
#define OPND_STRING 's'  /* counted string: u8 length, the characters */
#define OPND_SPAWN 'S'   /* 9-byte slot, u8 k, counted name, k - 1 expressions */
#define OPND_TRIGGER 'T' /* u8 type, then by type an expression and/or a u16 target */
#define OPND_SWITCH 'W'  /* expression, u16 count, u16 default, count x (u16 target, expression) */
#define OPND_SOUND 'P'   /* u8 form, then 1, 2 or 4 expressions by form */
#define OPND_PARTS 'E'   /* u8 n, then n i16 part numbers */

typedef struct Command {
    const char *name;
    const char *operands; /* layout letters above */
} Command;

/* Indexed by opcode; the slots without a command are "stCommandError" with no operands. */
extern const Command kCommands[256];
/* The opcode of a command name (0 for "stCommandError"), or -1. */
int FindCommand(const char *name);

/* Expression tokens. */
enum ExprToken {
    TOK_PVAR = 1,   /* i16: the parent's variable */
    TOK_VAR = 2,    /* i16: the strat's own variable */
    TOK_ALIEN = 3,  /* u16: an alien variable */
    TOK_CONST = 4,  /* i32 */
    TOK_ADD = 6,
    TOK_SUB = 7,
    TOK_DIV = 8,
    TOK_MUL = 9,
    TOK_AND = 10,
    TOK_OR = 11,
    TOK_EQ = 12,
    TOK_NE = 13,
    TOK_GT = 14,
    TOK_LT = 15,
    TOK_GE = 16,
    TOK_LE = 17,
    TOK_END = 18,
    TOK_RES = 19,   /* u8 sub-kind, then by sub-kind */
    TOK_SIN = 20,
    TOK_COS = 21,
    TOK_SQRT = 23,
    TOK_ABS = 24,
    TOK_RAND = 25,
    TOK_INT = 26,
    TOK_NEARXZ = 27,
    TOK_GVAR = 28,   /* i16 */
    TOK_PARAM = 29,  /* i16 */
    TOK_NEG = 30,
    TOK_NOT = 31,
    TOK_LAND = 32,
    TOK_NEAR = 33,
    TOK_DIST = 34,
    TOK_DISCARD = 35,
    TOK_SHR = 36,
    TOK_SHL = 37,
    TOK_RET0 = 38,
    TOK_POINTX = 39,
    TOK_POINTY = 40,
    TOK_POINTZ = 41,
    TOK_ZERO42 = 42,
    TOK_ZERO43 = 43,
    TOK_ZERO44 = 44,
    TOK_PPARAM = 45, /* i16 */
    TOK_PCONTROL = 46,
};

/* Resource-reference sub-kinds (token 19). */
enum RefKind {
    REF_OBJECT = 1,    /* i32, counted name */
    REF_SPRITE = 2,    /* i32, counted name */
    REF_ANIM = 3,      /* i32, counted name */
    REF_SAMPLE = 4,    /* i32, counted name */
    REF_ANIMFLAG = 5,  /* i32, counted name */
    REF_PLAY = 9,      /* u8 form, nested expressions */
    REF_SLOT = 80,     /* i32, counted name */
    REF_SLOTNUM = 81,  /* i32 */
    REF_NUMBER = 142,  /* i32 */
};

/* Resource-table entry types. */
enum ResType {
    RES_LINK = 0,       /* named link: u8 0, counted name */
    RES_STRAT = 1,      /* spawn slot at position - 9 */
    RES_MODEL = 2,      /* i32 at position - 4 */
    RES_SOUND = 3,
    RES_ANIM = 4,
    RES_SPRITE = 5,
    RES_SWIMANIM = 6,   /* i32 at position - 5 */
    RES_CONDANIM = 7,   /* i32 at position - 4, condition after the name */
    RES_CONDSOUND = 8,
    RES_SWIMSOUND = 9,  /* i32 at position - 5 */
};

/* Variable-reference kinds (stFor, stNext, stInc, stDec, stWobble, stMovePosition). */
enum VarKind { VAR_PARENT = 1, VAR_OWN = 2, VAR_GLOBAL = 28, VAR_PARAM = 29, VAR_PPARAM = 45 };

/* Nested expressions of a play-sound reference or stPlaySound by form. */
inline int SoundExprCount(int form)
{
    return form < 2 ? 1 : form < 4 ? 2 : 4;
}

/* Variable classes 0..6 by name: "none", "S", "M", "L", "XL", "XXL", "SXXL". */
extern const char *const kVarClassNames[7];

/* Trigger types whose stCreateTrigger operand has an expression, and a target. */
inline bool TriggerHasExpr(int type)
{
    return type == 0 || type == 2 || type == 6 || type == 7 || type == 10;
}
inline bool TriggerHasTarget(int type)
{
    return TriggerHasExpr(type) || type == 1 || type == 8 || type == 9 || type == 11;
}

} // namespace stratasm
