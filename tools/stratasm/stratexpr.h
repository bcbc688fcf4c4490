/*
 * stratexpr.h -- the expression tree that the assembler compiles to postfix tokens and
 * the disassembler rebuilds from them, with the names both sides share.
 */
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "tools/stratasm/stratops.h"

namespace stratasm {

struct Node {
    enum Kind {
        CONST,  /* value */
        LEAF,   /* token with its i16/u16 operand in value */
        UNARY,  /* token, kids[0] */
        BINARY, /* token, kids[0] left, kids[1] right */
        CALL,   /* function-style token with kids as arguments (first, dist) */
        REF,    /* token 19: sub, name, refValue (explicit), kids[0] = condition */
        PLAY,   /* token 19 sub-kind 9: form, kids = nested expressions */
        RET0,   /* token 38 as the whole expression */
        RAW,    /* the expression's bytes with their end token */
    };
    Kind kind = CONST;
    int token = 0;
    int32_t value = 0;
    int sub = 0;
    bool explicitValue = false; /* REF: refValue given in the text (no automatic table entry) */
    int32_t refValue = 0;
    std::string name;
    std::vector<std::unique_ptr<Node>> kids;
    std::vector<uint8_t> raw;
};

/* Binding strength of binary operator tokens (0 for others); unary operators bind at 9. */
int BinaryPrecedence(int token);
const char *BinarySymbol(int token);
/* Function names of one-argument tokens, "first" (35) and "dist" (34); null for others. */
const char *FunctionName(int token);
int FunctionToken(const std::string &name);
/* Leaf prefixes: "var", "pvar", "gvar", "param", "pparam", "alien" by token. */
const char *LeafName(int token);
int LeafToken(const std::string &name);
/* Resource-reference function names by sub-kind, and back (-1 when unknown). */
const char *RefName(int sub);
int RefSub(const std::string &name);
/* 1 when the sub-kind carries a counted name after its i32. */
bool RefHasName(int sub);
/* The automatic table type of a reference (condition given or not), -1 when none. */
int RefTableType(int sub, bool conditional);
/* Variable-reference prefixes by kind ("var" for 2 ...), null for others. */
const char *VarKindName(int kind);
int VarKindByName(const std::string &name);

/* A 16.16 value as the shortest decimal that reads back to it. */
std::string FormatFixed(int32_t value);
/* The text of a counted string or name: quoted, with \" \\ and \xNN escapes. */
std::string Quote(const std::string &text);

} // namespace stratasm
