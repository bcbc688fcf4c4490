/*
 * stratasm.h -- the strat program assembler and disassembler: labelled text to ".BIN"
 * programs and back. Used by the stratasm tool, the sample game's data and the tests.
 *
 * The text, one statement per line (';' starts a comment):
 *
 *   file HERO                 the program's file name in the strat index (8 characters)
 *   entry Hero L              an entry point here: strat name and variable class (none, S,
 *                             M, L, XL, XXL, SXXL or 0..255); one program may have several
 *   link "Door"               a named link (resource type 0); link slots count them in order
 *   define SPEED 2.5          a name for a number
 *   header 0x1234             the body's first two bytes (not read by the game; 0 by default)
 *   loop:                     a label (also before a command on the same line)
 *       stWait 30             a command and its operands, separated by commas
 *   .byte 1, 2, 0x3b          raw bytes
 *   opcode 0x41               one raw opcode byte
 *
 * Operands by kind: expressions (below); integers (u8, u16, i16, link slot numbers or a
 * link's "Name"); a label or "@0x1234" for jump targets; var[i], pvar[i], gvar[i],
 * param[i], pparam[i] or varref(kind, i) for variable references; "text" for strings;
 * for spawns `"Name", param...` (the 9-byte slot is left for the resolver); for
 * stCreateTrigger `type[, expression][, target]`; for stSwitch `value, default, target:
 * case, ...`; for stPlaySound `form, expression...`; for stBlink and stCloseEyes the
 * part numbers.
 *
 * Expressions are infix and compiled to the game's postfix tokens. Decimal numbers are
 * 16.16 values (3 is 3.0, 0.5 is 0x8000); hexadecimal numbers are raw 32-bit values.
 * Operators, loosest first: &&; |; &; == !=; < > <= >=; << >>; + -; * /; unary - and !.
 * Leaves: var[i] pvar[i] gvar[i] param[i] pparam[i] alien[n]. Functions: sin cos sqrt
 * abs rand int nearxz near pointx pointy pointz zero42 zero43 zero44 pcontrol (one
 * argument), first(a, b) (both evaluated, a kept), dist(x, y, z). Resource references:
 * object sprite anim sample animflag soundslot ("NAME"[, condition]) add their entries to
 * the resource table; a condition makes a conditional resource, which must be its whole
 * expression; swimanim() and swimsound() are the hero's per-level swimming variants;
 * sfx(form, slot[, volume[, t, range]]) plays a sound. ret0 (the whole expression) returns
 * 0; bytes(...) gives an expression's raw bytes with its end token.
 *
 * An explicit resource table: once a "resource TYPE, @position" line appears, the table
 * is exactly the link and resource lines in order, and references carry their stored
 * value first (anim(5, "X.ANI"), swimanim(0), stSpawn slot(-1, 0, 0, 0), "Name").
 *
 * The disassembler prints a program back in this text, with labels "L" and the hex
 * address; assembling that text gives the same bytes, and canonical text comes back
 * unchanged.
 */
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace stratasm {

struct Entry {
    std::string name;
    uint16_t address = 0;
    uint8_t varClass = 0;
};

struct Program {
    std::string fileName;       /* from the "file" line; may be empty */
    std::vector<Entry> entries; /* in text order */
    std::vector<uint8_t> bytes; /* the ".BIN" file: u32 body size, then the body */
};

/* Assembles a program; false with "line N: cause" on the first error. */
bool Assemble(const std::string &text, Program *out, std::string *error);
/* The program's body (the file after its size word). */
std::vector<uint8_t> Body(const Program &program);
/* StratIndex rows for the entries (file name: the program's, else fileName). */
std::string IndexSql(const Program &program, const std::string &fileName);
/* Prints a ".BIN" file as text, marking the given entries; false with the cause when the
 * header or the resource table is not readable. */
bool Disassemble(const std::vector<uint8_t> &file, const std::vector<Entry> &entries, const std::string &fileName,
                 std::string *text, std::string *error);

} // namespace stratasm
