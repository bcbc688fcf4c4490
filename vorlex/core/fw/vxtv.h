/*
 * vxtv.h -- token/value lists and templates.
 *
 * A token/value list is an array of pairs {token, 64-bit value} ended by a pair whose
 * token is 0: the library's way to pass named, typed parameters (match requests,
 * device start-up strings, object queries). The value holds, by the token's type, a
 * boolean or integer, a fixed or float in its low 32 bits, an angle in its low 16, a
 * token id, or a pointer (vectors, matrices, strings, lists, objects).
 *
 * A template maps tokens to the fields of one kind of record, so that an object can
 * answer queries and take settings by token without code per field. Values that do
 * not fit in 8 bytes (vectors, matrices, strings, token lists) come back as pointers
 * into an extra buffer that the caller provides.
 *
 * Platform services: none.
 */
#pragma once

#include "vorlex/core/fw/vxtypes.h"

struct vx_object;
struct vx_token_value;

typedef union vx_value {
    vx_boolean b;
    void *p;
    vx_intptr i;
    vx_uintptr u;
    vx_token t;
    vx_int8 i8;
    vx_uint8 u8;
    vx_int16 i16;
    vx_uint16 u16;
    vx_int32 i32;
    vx_uint32 u32;
    vx_int64 i64;
    vx_uint64 u64;
    vx_fixed x;
    vx_float f;
    vx_angle a;
    vx_colour rgb;
    struct vx_object *o;
    void *h;
    vx_int32 *vi;  /* integer vectors */
    vx_fixed *vx;  /* fixed vectors and matrices */
    vx_float *vf;  /* float vectors and matrices */
    char *str;
    const char *cstr;
    struct vx_object **ol; /* null-ended */
    vx_token *tl;          /* 0-ended */
    void **pl;             /* null-ended */
    struct vx_token_value *tvl;
} vx_value;

typedef struct vx_token_value {
    vx_token t;
    vx_value v;
} vx_token_value;

static_assert(sizeof(vx_value) == 8, "a value is 8 bytes");
static_assert(sizeof(vx_token_value) == 16, "a token/value pair is 16 bytes");

/* Template entry flags. */
#define VX_TV_QUERY 0x0001 /* queryable */
#define VX_TV_SET 0x0002   /* settable */
#define VX_TV_ALL 0x0004   /* included in query-all */
#define VX_TV_ABS 0x0008   /* the offset word is itself the field (a constant; setting fails) */

/* Conversions between a field of the record and a value. */
enum {
    VX_TVC_NONE = 0,
    VX_TVC_CONSTANT = 1,  /* the conversion argument itself; not settable */
    VX_TVC_CUSTOM = 2,    /* the functions of a vx_tv_custom record */
    VX_TVC_DIRECT = 3,    /* the field's bytes, as many as the token's type occupies */
    VX_TVC_BLOCK_2 = 4,   /* 2, 3, 4, 6, 12 or 16 32-bit words, through the extra buffer */
    VX_TVC_BLOCK_3 = 5,
    VX_TVC_BLOCK_4 = 6,
    VX_TVC_BLOCK_6 = 7,
    VX_TVC_BLOCK_12 = 8,
    VX_TVC_BLOCK_16 = 9,
    VX_TVC_INT_8 = 10,    /* small integer fields as 32-bit values */
    VX_TVC_INT_16 = 11,
    VX_TVC_UINT_8 = 12,
    VX_TVC_UINT_16 = 13,
    VX_TVC_FLOAT_AS_FIXED = 14,
    VX_TVC_FIXED_AS_FLOAT = 15,
    VX_TVC_FLOAT_AS_FIXED_2 = 16, /* float fields as a fixed vector, and the reverse */
    VX_TVC_FIXED_AS_FLOAT_2 = 17,
    VX_TVC_FLOAT_AS_FIXED_3 = 18,
    VX_TVC_FIXED_AS_FLOAT_3 = 19,
    VX_TVC_FLOAT_AS_FIXED_4 = 20,
    VX_TVC_FIXED_AS_FLOAT_4 = 21,
    VX_TVC_FLOAT_AS_FIXED_6 = 22,
    VX_TVC_FIXED_AS_FLOAT_6 = 23,
    VX_TVC_FLOAT_AS_FIXED_12 = 24,
    VX_TVC_FIXED_AS_FLOAT_12 = 25,
    VX_TVC_FLOAT_AS_FIXED_16 = 26,
    VX_TVC_FIXED_AS_FLOAT_16 = 27,
    VX_TVC_STRING = 28,     /* the string the field points to; set copies into that buffer */
    VX_TVC_TOKEN_LIST = 29, /* the 0-ended token list the field points to; not settable */
    VX_TVC_NOT_ONE = 30,    /* true when the 32-bit field is not 1; set true stores the argument */
    VX_TVC_BIT = 31,        /* true when field AND the argument is non-zero */
    VX_TVC_NOT_BIT = 32,    /* true when field AND the argument is zero */
    VX_TVC_UINT_16_DIRECT = 33, /* a 16-bit field (angles) */
    VX_TVC_FLOAT_AS_ANGLE = 34, /* a float field times 65536 as a 16-bit value */
    VX_TVC_MAX
};

/* Longest text that a string setting copies into its field's buffer, terminator
 * included. */
#define VX_TV_STRING_SET_MAX 64

typedef struct vx_tv_template_entry {
    vx_token token;     /* 0 when name gives it */
    const char *name;   /* when not null, the token is created from it on first use */
    vx_intptr offset;   /* of the field in the record; with VX_TV_ABS, the field itself */
    vx_uint16 flags;    /* VX_TV_* */
    vx_uint16 conversion;
    vx_intptr conv_arg; /* constant, vx_tv_custom record or bit mask, by conversion */
    vx_uint32 mask;     /* ORed into the caller's changed mask when the entry is set */
} vx_tv_template_entry;

static_assert(sizeof(vx_tv_template_entry) == 48, "template entry is 48 bytes");

/* The record of conversion VX_TVC_CUSTOM. extra and extra_size are advanced past what
 * the query takes; extra_needed (may be null) tells how much a query will take. */
typedef struct vx_tv_custom {
    vx_error (*query)(vx_value *value, void **extra, size_t *extra_size, void *record,
                      const vx_tv_template_entry *entry);
    vx_error (*set)(void *record, const vx_value *value, const vx_tv_template_entry *entry);
    size_t (*extra_needed)(void *record, const vx_tv_template_entry *entry);
} vx_tv_custom;

typedef struct vx_tv_template {
    vx_int32 n_entries;
    vx_tv_template_entry *entries;
    vx_int32 map_base;      /* lowest token */
    vx_int32 n_map_entries; /* token span; 0 until the maps are built */
    vx_tv_template_entry **map_query_entry;
    vx_tv_template_entry **map_set_entry;
    vx_boolean names_resolved;
    void *res; /* parent of the maps: the template itself */
} vx_tv_template;

/* A template over the caller's entries (which must outlive it; their names are
 * resolved into their tokens); the maps are built on first use. Null when out of
 * memory. */
vx_tv_template *VxTVTemplateAllocate(void *parent, vx_tv_template_entry *entries, vx_int32 n_entries);
void VxTVTemplateFree(vx_tv_template *tpl);

/* The value of token for record, its bytes (as many as the token's type occupies)
 * copied to pvalue; VX_ERR_UNKNOWN_TOKEN without a queryable entry, VX_ERR_OVERFLOW
 * when the extra buffer is missing or too small. */
vx_error VxTokenValueQuery(void *pvalue, void *extra, size_t extra_size, vx_token t, void *record,
                           vx_tv_template *tpl);
/* Fills the values of a caller list whose tokens are given; *pcount (when given) gets
 * the number converted; unknown tokens are skipped. Returns 0. */
vx_error VxTokenValueQueryMany(vx_token_value *tv, void *extra, size_t extra_size, vx_int32 *pcount, void *record,
                               vx_tv_template *tpl);
/* The extra space VxTokenValueQueryMany needs for tv. */
vx_error VxTokenValueQueryManySize(size_t *psize, vx_token_value *tv, void *record, vx_tv_template *tpl);
/* A complete list of every VX_TV_ALL entry, in entry order, ended by its terminator,
 * with the extra data after the pairs; VX_ERR_OVERFLOW when the pairs do not fit. */
vx_error VxTokenValueQueryAll(vx_token_value *buffer, size_t buffer_size, void *record, vx_tv_template *tpl);
vx_error VxTokenValueQueryAllSize(size_t *psize, void *record, vx_tv_template *tpl);
/* Stores value through the settable entry of t and ORs its changed mask into *pmask
 * (when given); VX_ERR_UNKNOWN_TOKEN without one, VX_ERR_FAIL for a constant entry. */
vx_error VxTokenValueSet(void *record, vx_uint32 *pmask, vx_token t, vx_value value, vx_tv_template *tpl);
/* Sets every pair that has a settable entry; *pcount the number set, *pmask the OR of
 * their masks (each when given). Returns 0. */
vx_error VxTokenValueSetMany(void *record, vx_int32 *pcount, vx_uint32 *pmask, vx_token_value *tv,
                             vx_tv_template *tpl);

/* 1 when both lists are null or hold the same tokens in the same order with equal
 * values (compared by type), else 0. */
vx_boolean VxTokenValueCompare(const vx_token_value *a, const vx_token_value *b);
/* The same, except that the values of the tokens in the 0-ended list ignore are not
 * compared. */
vx_boolean VxTokenValueComparePartial(const vx_token_value *a, const vx_token_value *b, const vx_token *ignore);
vx_error VxTokenValueDump(void); /* does nothing */

/* Parses text such as "w=320,h=200,title=\"x\",fullscreen" into a list in buffer
 * (size in bytes, room for at least one pair); strings are copied to the end of the
 * buffer. Pairs that name no suitable token are skipped. VX_ERR_NO_MEMORY when no
 * lexer can be made, VX_ERR_OVERFLOW when the buffer cannot hold the terminator. */
vx_error VxStringToTokenValue(vx_token_value *buffer, size_t buffer_size, const char *text);

/* The number of bytes a value of token t occupies in a pair (for a token of type
 * NONE, the size of the type whose id is t). */
vx_int32 VxTokenValueSize(vx_token t);
