/*
 * vxtoken.cpp -- the token list, the suffix table and token look-ups.
 */
#include "vorlex/core/fw/vxtoken.h"

#include <string.h>
#include <strings.h>

#include "vorlex/core/fw/vxfw.h"
#include "vorlex/core/fw/vxreg.h"
#include "vorlex/core/fw/vxres.h"

vx_token_entry _VxPredefinedTokens[VX_TOKEN_PREDEFINED_COUNT];

typedef struct suffix_row {
    const char *suffix;
    vx_token type;
    vx_int32 size;
} suffix_row;

/* A name's type is the first suffix, in this order, that it ends with and that is
 * shorter than the name. */
static const suffix_row suffix_table[] = {
    {"_M34_F", VX_TOKEN_MATRIX34_FLOAT, 8},
    {"_M23_F", VX_TOKEN_MATRIX23_FLOAT, 8},
    {"_M23_X", VX_TOKEN_MATRIX23_FIXED, 8},
    {"_M34_X", VX_TOKEN_MATRIX34_FIXED, 8},
    {"_M4_X", VX_TOKEN_MATRIX4_FIXED, 8},
    {"_CSTR", VX_TOKEN_CONSTANT_STRING, 8},
    {"_M4_F", VX_TOKEN_MATRIX4_FLOAT, 8},
    {"_CBFN", VX_TOKEN_CBFN, 8},
    {"_V2_I", VX_TOKEN_VECTOR2_INTEGER, 8},
    {"_V4_X", VX_TOKEN_VECTOR4_FIXED, 8},
    {"_V2_F", VX_TOKEN_VECTOR2_FLOAT, 8},
    {"_V2_X", VX_TOKEN_VECTOR2_FIXED, 8},
    {"_V4_F", VX_TOKEN_VECTOR4_FLOAT, 8},
    {"_V4_I", VX_TOKEN_VECTOR4_INTEGER, 8},
    {"_V3_X", VX_TOKEN_VECTOR3_FIXED, 8},
    {"_V3_F", VX_TOKEN_VECTOR3_FLOAT, 8},
    {"_V3_I", VX_TOKEN_VECTOR3_INTEGER, 8},
    {"_U64", VX_TOKEN_UINT_64, 8},
    {"_I64", VX_TOKEN_INT_64, 8},
    {"_U32", VX_TOKEN_UINT_32, 4},
    {"_I16", VX_TOKEN_INT_16, 2},
    {"_U16", VX_TOKEN_UINT_16, 2},
    {"_RGB", VX_TOKEN_COLOUR_RGB, 4},
    {"_TVL", VX_TOKEN_TOKEN_VALUE_LIST, 8},
    {"_STR", VX_TOKEN_STRING, 8},
    {"_I32", VX_TOKEN_INT_32, 4},
    {"_I8", VX_TOKEN_INT_8, 1},
    {"_OL", VX_TOKEN_OBJECT_LIST, 8},
    {"_U8", VX_TOKEN_UINT_8, 1},
    {"_TL", VX_TOKEN_TOKEN_LIST, 8},
    {"_PU", VX_TOKEN_UINTPTR, 8},
    {"_PL", VX_TOKEN_POINTER_LIST, 8},
    {"_PI", VX_TOKEN_INTPTR, 8},
    {"_P", VX_TOKEN_POINTER, 8},
    {"_O", VX_TOKEN_OBJECT, 8},
    {"_A", VX_TOKEN_ANGLE, 2},
    {"_F", VX_TOKEN_FLOAT, 4},
    {"_X", VX_TOKEN_FIXED, 4},
    {"_T", VX_TOKEN_TOKEN, 4},
    {"_B", VX_TOKEN_BOOLEAN, 4},
    {"_H", VX_TOKEN_HANDLE, 8},
    {NULL, VX_TOKEN_NONE, 0},
};

static const suffix_row *suffix_of_name(const char *name, size_t length)
{
    const suffix_row *row = suffix_table;
    for (; row->suffix; row++) {
        size_t n = strlen(row->suffix);
        if (n < length && memcmp(name + length - n, row->suffix, n) == 0)
            return row;
    }
    return row; /* NONE */
}

static const suffix_row *suffix_of_type(vx_token type)
{
    for (const suffix_row *row = suffix_table; row->suffix; row++)
        if (row->type == type)
            return row;
    return NULL;
}

void _VxTokenListBuild(void)
{
    VxNewList(&fw.tokens);
    for (vx_token id = 1; id <= VX_TOKEN_PREDEFINED_COUNT; id++) {
        vx_token_entry *t = &_VxPredefinedTokens[id - 1];
        const char *name = _VxPredefinedTokenNames[id - 1];
        size_t length = strlen(name);
        t->identifier = name;
        t->token = id;
        if (id == VX_TOKEN_COLOUR_RGB || id == 300 /* GEOMETRY_X */) {
            t->type = VX_TOKEN_NONE;
            t->base_length = (vx_int32)length;
        } else {
            const suffix_row *row = suffix_of_name(name, length);
            t->type = row->type;
            t->base_length = (vx_int32)(length - (row->suffix ? strlen(row->suffix) : 0));
        }
        VxAddHead(&fw.tokens, &t->node);
    }
    fw.next_free_token = VX_TOKEN_PREDEFINED_COUNT + 1;
}

#define FOR_TOKENS(t) \
    for (vx_token_entry *t = (vx_token_entry *)fw.tokens.head; t->node.next; t = (vx_token_entry *)t->node.next)

static vx_token_entry *entry_of(vx_token token)
{
    if (token == 0)
        return NULL;
    if (token <= VX_TOKEN_PREDEFINED_COUNT && fw.active)
        return &_VxPredefinedTokens[token - 1];
    if (!fw.active)
        return NULL;
    FOR_TOKENS(t)
        if (t->token == token)
            return t;
    return NULL;
}

vx_token VxTokenCreate(const char *name, vx_token type)
{
    FOR_TOKENS(t)
        if (strcmp(t->identifier, name) == 0)
            return t->token;

    size_t length = strlen(name);
    const suffix_row *row;
    if (type == 0) {
        row = suffix_of_name(name, length);
    } else {
        row = suffix_of_type(type);
        if (!row)
            return 0;
        size_t n = strlen(row->suffix);
        if (n >= length || memcmp(name + length - n, row->suffix, n) != 0)
            return 0;
    }

    vx_token_entry *t = (vx_token_entry *)VxResAllocate(fw.res, sizeof *t, VX_MEMORY_TOKEN);
    if (!t)
        return 0;
    t->identifier = VxResStrDup(t, name);
    t->type = row->type;
    t->base_length = (vx_int32)(length - (row->suffix ? strlen(row->suffix) : 0));
    t->token = fw.next_free_token++;
    VxAddHead(&fw.tokens, &t->node);
    return t->token;
}

const char *VxTokenIdentifier(vx_token token)
{
    vx_token_entry *t = entry_of(token);
    return t ? t->identifier : NULL;
}

vx_token VxTokenType(vx_token token)
{
    vx_token_entry *t = entry_of(token);
    return t ? t->type : 0;
}

vx_int32 VxTokenSize(vx_token type)
{
    const suffix_row *row = type ? suffix_of_type(type) : NULL;
    return row ? row->size : 0;
}

vx_token VxTokenFind(const char *pattern)
{
    FOR_TOKENS(t)
        if (VxNamePatternMatch(pattern, t->identifier))
            return t->token;
    return 0;
}

vx_int32 VxTokenFindMany(const char *pattern, vx_token *out, vx_int32 max)
{
    vx_int32 n = 0;
    FOR_TOKENS(t) {
        if (n >= max)
            break;
        if (VxNamePatternMatch(pattern, t->identifier))
            out[n++] = t->token;
    }
    return n;
}

vx_int32 VxTokenCount(const char *pattern)
{
    vx_int32 n = 0;
    FOR_TOKENS(t)
        if (VxNamePatternMatch(pattern, t->identifier))
            n++;
    return n;
}

vx_token VxTokenFindType(vx_token *type_out, const char *base_name, const vx_token *types, vx_int32 n)
{
    size_t length = strlen(base_name);
    FOR_TOKENS(t) {
        if ((size_t)t->base_length != length || strncasecmp(t->identifier, base_name, length) != 0)
            continue;
        for (vx_int32 i = 0; i < n; i++) {
            if (types[i] == t->type) {
                if (type_out)
                    *type_out = t->type;
                return t->token;
            }
        }
    }
    return 0;
}
