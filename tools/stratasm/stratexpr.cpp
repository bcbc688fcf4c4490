/*
 * stratexpr.cpp -- names and number formats shared by the assembler and disassembler.
 */
#include "tools/stratasm/stratexpr.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace stratasm {

static const struct {
    int token;
    int precedence;
    const char *symbol;
} s_binary[] = {
    {TOK_LAND, 1, "&&"}, {TOK_OR, 2, "|"},   {TOK_AND, 3, "&"},  {TOK_EQ, 4, "=="}, {TOK_NE, 4, "!="},
    {TOK_LT, 5, "<"},    {TOK_GT, 5, ">"},   {TOK_LE, 5, "<="},  {TOK_GE, 5, ">="}, {TOK_SHL, 6, "<<"},
    {TOK_SHR, 6, ">>"},  {TOK_ADD, 7, "+"},  {TOK_SUB, 7, "-"},  {TOK_MUL, 8, "*"}, {TOK_DIV, 8, "/"},
};

int BinaryPrecedence(int token)
{
    for (auto &b : s_binary)
        if (b.token == token)
            return b.precedence;
    return 0;
}

const char *BinarySymbol(int token)
{
    for (auto &b : s_binary)
        if (b.token == token)
            return b.symbol;
    return nullptr;
}

static const struct {
    int token;
    const char *name;
} s_functions[] = {
    {TOK_SIN, "sin"},       {TOK_COS, "cos"},       {TOK_SQRT, "sqrt"},     {TOK_ABS, "abs"},
    {TOK_RAND, "rand"},     {TOK_INT, "int"},       {TOK_NEARXZ, "nearxz"}, {TOK_NEAR, "near"},
    {TOK_POINTX, "pointx"}, {TOK_POINTY, "pointy"}, {TOK_POINTZ, "pointz"}, {TOK_ZERO42, "zero42"},
    {TOK_ZERO43, "zero43"}, {TOK_ZERO44, "zero44"}, {TOK_PCONTROL, "pcontrol"}, {TOK_DISCARD, "first"},
    {TOK_DIST, "dist"},
};

const char *FunctionName(int token)
{
    for (auto &f : s_functions)
        if (f.token == token)
            return f.name;
    return nullptr;
}

int FunctionToken(const std::string &name)
{
    for (auto &f : s_functions)
        if (name == f.name)
            return f.token;
    return -1;
}

static const struct {
    int token;
    const char *name;
} s_leaves[] = {
    {TOK_VAR, "var"}, {TOK_PVAR, "pvar"}, {TOK_GVAR, "gvar"}, {TOK_PARAM, "param"}, {TOK_PPARAM, "pparam"},
    {TOK_ALIEN, "alien"},
};

const char *LeafName(int token)
{
    for (auto &l : s_leaves)
        if (l.token == token)
            return l.name;
    return nullptr;
}

int LeafToken(const std::string &name)
{
    for (auto &l : s_leaves)
        if (name == l.name)
            return l.token;
    return -1;
}

static const struct {
    int sub;
    const char *name;
    int type;     /* automatic table type */
    int condType; /* with a condition, -1 when not allowed */
} s_refs[] = {
    {REF_OBJECT, "object", RES_MODEL, -1},
    {REF_SPRITE, "sprite", RES_SPRITE, -1},
    {REF_ANIM, "anim", RES_ANIM, RES_CONDANIM},
    {REF_SAMPLE, "sample", RES_SOUND, RES_CONDSOUND},
    {REF_ANIMFLAG, "animflag", RES_ANIM, RES_CONDANIM},
    {REF_SLOT, "soundslot", RES_SOUND, RES_CONDSOUND},
    {REF_SLOTNUM, "swimsound", RES_SWIMSOUND, -1},
    {REF_NUMBER, "swimanim", RES_SWIMANIM, -1},
    {REF_PLAY, "sfx", -1, -1},
};

const char *RefName(int sub)
{
    for (auto &r : s_refs)
        if (r.sub == sub)
            return r.name;
    return nullptr;
}

int RefSub(const std::string &name)
{
    for (auto &r : s_refs)
        if (name == r.name)
            return r.sub;
    return -1;
}

bool RefHasName(int sub)
{
    return sub == REF_OBJECT || sub == REF_SPRITE || sub == REF_ANIM || sub == REF_SAMPLE || sub == REF_ANIMFLAG ||
           sub == REF_SLOT;
}

int RefTableType(int sub, bool conditional)
{
    for (auto &r : s_refs)
        if (r.sub == sub)
            return conditional ? r.condType : r.type;
    return -1;
}

const char *VarKindName(int kind)
{
    switch (kind) {
    case VAR_OWN: return "var";
    case VAR_PARENT: return "pvar";
    case VAR_GLOBAL: return "gvar";
    case VAR_PARAM: return "param";
    case VAR_PPARAM: return "pparam";
    default: return nullptr;
    }
}

int VarKindByName(const std::string &name)
{
    static const int kinds[] = {VAR_OWN, VAR_PARENT, VAR_GLOBAL, VAR_PARAM, VAR_PPARAM};
    for (int k : kinds)
        if (name == VarKindName(k))
            return k;
    return -1;
}

std::string FormatFixed(int32_t value)
{
    char text[64];
    if (value % 65536 == 0) {
        snprintf(text, sizeof text, "%d", value / 65536);
        return text;
    }
    /* Five decimals always suffice: one step of 1/65536 is wider than 0.00001. */
    for (int digits = 1; digits <= 6; digits++) {
        snprintf(text, sizeof text, "%.*f", digits, value / 65536.0);
        if ((int64_t)llround(strtod(text, nullptr) * 65536.0) == value)
            return text;
    }
    return text;
}

std::string Quote(const std::string &text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += (char)c;
        } else if (c < 32 || c > 126) {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += (char)c;
        }
    }
    return out + "\"";
}

} // namespace stratasm
