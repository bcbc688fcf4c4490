/*
 * vxtoken.h -- tokens: small integers that stand for names, each with a value type
 * given by its name's suffix ("WIDTH_I32" is an INT_32). 548 tokens are predefined
 * with fixed ids; created tokens take the next free ids.
 */
#pragma once

#include "vorlex/core/fw/vxlist.h"
#include "vorlex/core/fw/vxtypes.h"

typedef struct vx_token_entry {
    vx_node node;
    const char *identifier;
    vx_token type;
    vx_token token;
    vx_int32 base_length;
} vx_token_entry;

static_assert(sizeof(vx_token_entry) == 40, "token record is 40 bytes");

/* Value types: themselves tokens 1 to 42. */
enum {
    VX_TOKEN_NONE = 1, VX_TOKEN_BOOLEAN, VX_TOKEN_POINTER, VX_TOKEN_INTPTR, VX_TOKEN_UINTPTR,
    VX_TOKEN_TOKEN, VX_TOKEN_INT_8, VX_TOKEN_UINT_8, VX_TOKEN_INT_16, VX_TOKEN_UINT_16,
    VX_TOKEN_INT_32, VX_TOKEN_UINT_32, VX_TOKEN_INT_64, VX_TOKEN_UINT_64, VX_TOKEN_FIXED,
    VX_TOKEN_FLOAT, VX_TOKEN_ANGLE, VX_TOKEN_COLOUR_RGB, VX_TOKEN_OBJECT, VX_TOKEN_HANDLE,
    VX_TOKEN_VECTOR2_INTEGER, VX_TOKEN_VECTOR3_INTEGER, VX_TOKEN_VECTOR4_INTEGER,
    VX_TOKEN_VECTOR2_FIXED, VX_TOKEN_VECTOR3_FIXED, VX_TOKEN_VECTOR4_FIXED,
    VX_TOKEN_VECTOR2_FLOAT, VX_TOKEN_VECTOR3_FLOAT, VX_TOKEN_VECTOR4_FLOAT,
    VX_TOKEN_MATRIX23_FIXED, VX_TOKEN_MATRIX34_FIXED, VX_TOKEN_MATRIX4_FIXED,
    VX_TOKEN_MATRIX23_FLOAT, VX_TOKEN_MATRIX34_FLOAT, VX_TOKEN_MATRIX4_FLOAT,
    VX_TOKEN_STRING, VX_TOKEN_CONSTANT_STRING, VX_TOKEN_OBJECT_LIST, VX_TOKEN_TOKEN_LIST,
    VX_TOKEN_POINTER_LIST, VX_TOKEN_TOKEN_VALUE_LIST, VX_TOKEN_CBFN
};

/* Number of predefined tokens; created tokens start after them. */
#define VX_TOKEN_PREDEFINED_COUNT 548

/* Ids of predefined tokens used by name in the library. */
#define VXT(name) VXT_##name
enum {
    VXT_OBJECT_CONTAINER = 43, VXT_DEVICE = 44, VXT_FACILITY = 45, VXT_OUTPUT_FACILITY = 46,
    VXT_DEVICE_PIXELMAP = 47, VXT_DEVICE_CLUT = 48, VXT_RENDERER_FACILITY = 49,
    VXT_PRIMITIVE_LIBRARY = 59, VXT_IDENTIFIER_CSTR = 61, VXT_WIDTH_I32 = 79,
    VXT_HEIGHT_I32 = 82, VXT_PIXEL_TYPE_U8 = 85, VXT_PRIMITIVE_LIBRARY_OL = 99,
    VXT_PRIMITIVE_LIBRARY_O = 98, VXT_RENDERER_FACILITY_O = 100, VXT_RENDERER_FACILITY_OL = 101,
    VXT_OUTPUT_FACILITY_O = 128, VXT_ALTERNATIVE_TO_DEFAULT_B = 151,
    VXT_REGISTRY_STR = 494, VXT_INI_STR = 495, VXT_VORLEX_PATH_STR = 496,
    VXT_VORLEX_DRIVERS_STR = 497, VXT_DEFAULT_DEVICE_STR = 498, VXT_VORLEX_DEVICES_STR = 499,
    VXT_VORLEX_DEVELOPER_B = 500, VXT_VORLEX_USE_MMX_B = 501, VXT_VORLEX_USE_CMOV_B = 502,
    VXT_INTEL = 503, VXT_INTEL_PENTIUM_PRO = 510
};

/* The names of the predefined tokens, by id - 1. */
extern const char *const _VxPredefinedTokenNames[VX_TOKEN_PREDEFINED_COUNT];

/* The predefined rows, indexed by id - 1 (built at framework begin). */
extern vx_token_entry _VxPredefinedTokens[VX_TOKEN_PREDEFINED_COUNT];

vx_token VxTokenCreate(const char *name, vx_token type); /* 0 when type does not fit */
const char *VxTokenIdentifier(vx_token token);            /* null when unknown */
vx_token VxTokenType(vx_token token);                     /* 0 when unknown */
vx_int32 VxTokenSize(vx_token type);                      /* value size of a type; 0 when none */
vx_token VxTokenFind(const char *pattern);
vx_int32 VxTokenFindMany(const char *pattern, vx_token *out, vx_int32 max);
vx_int32 VxTokenCount(const char *pattern);
vx_token VxTokenFindType(vx_token *type_out, const char *base_name, const vx_token *types, vx_int32 n);

/* Framework begin: rebuilds the token list from the predefined rows. */
void _VxTokenListBuild(void);
