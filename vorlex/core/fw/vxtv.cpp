/*
 * vxtv.cpp -- token/value templates, queries, sets, comparison and the text parser.
 */
#include "vorlex/core/fw/vxtv.h"

#include <string.h>

#include "vorlex/core/fw/vxfw.h"
#include "vorlex/core/fw/vxlexer.h"
#include "vorlex/core/fw/vxres.h"
#include "vorlex/core/fw/vxtoken.h"

vx_int32 VxTokenValueSize(vx_token t)
{
    vx_token type = VxTokenType(t);
    return VxTokenSize(type == VX_TOKEN_NONE ? t : type);
}

/* ---- templates ---- */

vx_tv_template *VxTVTemplateAllocate(void *parent, vx_tv_template_entry *entries, vx_int32 n_entries)
{
    vx_tv_template *tpl = (vx_tv_template *)VxResAllocate(parent, sizeof *tpl, VX_MEMORY_TOKEN_TEMPLATE);
    if (!tpl)
        return NULL;
    tpl->n_entries = n_entries;
    tpl->entries = entries;
    tpl->res = tpl;
    return tpl;
}

void VxTVTemplateFree(vx_tv_template *tpl)
{
    VxResFree(tpl);
}

static void build_maps(vx_tv_template *tpl)
{
    if (!tpl->names_resolved) {
        for (vx_int32 i = 0; i < tpl->n_entries; i++)
            if (tpl->entries[i].name)
                tpl->entries[i].token = VxTokenCreate(tpl->entries[i].name, 0);
        tpl->names_resolved = 1;
    }
    vx_token low = 0, high = 0;
    for (vx_int32 i = 0; i < tpl->n_entries; i++) {
        vx_token t = tpl->entries[i].token;
        if (t == 0)
            continue;
        if (low == 0 || t < low)
            low = t;
        if (t > high)
            high = t;
    }
    if (low == 0)
        return;
    vx_int32 span = (vx_int32)(high - low + 1);
    vx_tv_template_entry **maps = (vx_tv_template_entry **)VxResAllocate(
        tpl->res, 2 * (size_t)span * sizeof *maps, VX_MEMORY_TOKEN_MAP);
    if (!maps)
        return;
    tpl->map_base = (vx_int32)low;
    tpl->map_query_entry = maps;
    tpl->map_set_entry = maps + span;
    for (vx_int32 i = 0; i < tpl->n_entries; i++) {
        vx_tv_template_entry *e = &tpl->entries[i];
        if (e->token == 0)
            continue;
        if (e->flags & VX_TV_QUERY)
            tpl->map_query_entry[e->token - low] = e;
        if (e->flags & VX_TV_SET)
            tpl->map_set_entry[e->token - low] = e;
    }
    tpl->n_map_entries = span;
}

static vx_tv_template_entry *map_entry(vx_tv_template *tpl, vx_token t, int set)
{
    if (!tpl)
        return NULL;
    if (tpl->n_map_entries == 0)
        build_maps(tpl);
    if (tpl->n_map_entries == 0 || t < (vx_token)tpl->map_base ||
        t - (vx_token)tpl->map_base >= (vx_token)tpl->n_map_entries)
        return NULL;
    return (set ? tpl->map_set_entry : tpl->map_query_entry)[t - tpl->map_base];
}

/* ---- conversions ---- */

static void *field_of(void *record, const vx_tv_template_entry *e)
{
    if (e->flags & VX_TV_ABS)
        return (void *)&e->offset;
    return (char *)record + e->offset;
}

/* Words of the block conversions 4-9 and of the vector conversions 16-27. */
static int block_words(int conversion)
{
    static const int words[] = {2, 3, 4, 6, 12, 16};
    if (conversion >= VX_TVC_BLOCK_2 && conversion <= VX_TVC_BLOCK_16)
        return words[conversion - VX_TVC_BLOCK_2];
    if (conversion >= VX_TVC_FLOAT_AS_FIXED_2 && conversion <= VX_TVC_FIXED_AS_FLOAT_16)
        return words[(conversion - VX_TVC_FLOAT_AS_FIXED_2) / 2];
    return 0;
}

static vx_fixed float_to_fixed(vx_float f)
{
    return (vx_fixed)(f * 65536.0f);
}

static vx_float fixed_to_float(vx_fixed x)
{
    return (vx_float)x * (1.0f / 65536.0f);
}

/* Extra space the query of entry e takes for record. */
static size_t extra_needed(void *record, const vx_tv_template_entry *e)
{
    int c = e->conversion;
    if (int words = block_words(c))
        return (size_t)words * 4;
    if (c == VX_TVC_STRING) {
        const char *s = *(char **)field_of(record, e);
        return s ? (strlen(s) + 1 + 3) & ~(size_t)3 : 0;
    }
    if (c == VX_TVC_TOKEN_LIST) {
        const vx_token *tl = *(vx_token **)field_of(record, e);
        size_t n = 0;
        if (tl)
            while (tl[n])
                n++;
        return 4 * (n + 1);
    }
    if (c == VX_TVC_CUSTOM) {
        const vx_tv_custom *custom = (const vx_tv_custom *)e->conv_arg;
        return custom && custom->extra_needed ? custom->extra_needed(record, e) : 0;
    }
    return 0;
}

static void *take_extra(char **extra, size_t *extra_size, size_t n)
{
    if (!extra || !*extra || *extra_size < n)
        return NULL;
    void *p = *extra;
    *extra += n;
    *extra_size -= n;
    return p;
}

/* Converts the field of e into *v (zeroed by the caller). */
static vx_error convert_query(vx_value *v, char **extra, size_t *extra_size, void *record,
                              const vx_tv_template_entry *e)
{
    void *field = field_of(record, e);
    int c = e->conversion;

    if (int words = block_words(c)) {
        vx_uint32 *out = (vx_uint32 *)take_extra(extra, extra_size, (size_t)words * 4);
        if (!out)
            return VX_ERR_OVERFLOW;
        if (c <= VX_TVC_BLOCK_16) {
            memcpy(out, field, (size_t)words * 4);
        } else if ((c - VX_TVC_FLOAT_AS_FIXED_2) % 2 == 0) {
            for (int i = 0; i < words; i++)
                ((vx_fixed *)out)[i] = float_to_fixed(((vx_float *)field)[i]);
        } else {
            for (int i = 0; i < words; i++)
                ((vx_float *)out)[i] = fixed_to_float(((vx_fixed *)field)[i]);
        }
        v->p = out;
        return 0;
    }

    switch (c) {
    case VX_TVC_CONSTANT:
        v->i = e->conv_arg;
        return 0;
    case VX_TVC_CUSTOM: {
        const vx_tv_custom *custom = (const vx_tv_custom *)e->conv_arg;
        if (!custom || !custom->query)
            return VX_ERR_UNKNOWN_TOKEN;
        return custom->query(v, (void **)extra, extra_size, record, e);
    }
    case VX_TVC_DIRECT: {
        /* Only the bytes the token's value holds: a narrower field is never read past. */
        vx_int32 n = VxTokenValueSize(e->token);
        memcpy(v, field, (size_t)(n > 0 ? n : 0));
        return 0;
    }
    case VX_TVC_INT_8:
        v->i32 = *(vx_int8 *)field;
        return 0;
    case VX_TVC_INT_16:
        v->i32 = *(vx_int16 *)field;
        return 0;
    case VX_TVC_UINT_8:
        v->u32 = *(vx_uint8 *)field;
        return 0;
    case VX_TVC_UINT_16:
        v->u32 = *(vx_uint16 *)field;
        return 0;
    case VX_TVC_FLOAT_AS_FIXED:
        v->x = float_to_fixed(*(vx_float *)field);
        return 0;
    case VX_TVC_FIXED_AS_FLOAT:
        v->f = fixed_to_float(*(vx_fixed *)field);
        return 0;
    case VX_TVC_STRING: {
        const char *s = *(char **)field;
        if (!s)
            return 0;
        size_t n = strlen(s) + 1;
        char *out = (char *)take_extra(extra, extra_size, (n + 3) & ~(size_t)3);
        if (!out)
            return VX_ERR_OVERFLOW;
        memcpy(out, s, n);
        v->str = out;
        return 0;
    }
    case VX_TVC_TOKEN_LIST: {
        const vx_token *tl = *(vx_token **)field;
        size_t n = 0;
        if (tl)
            while (tl[n])
                n++;
        vx_token *out = (vx_token *)take_extra(extra, extra_size, 4 * (n + 1));
        if (!out)
            return VX_ERR_OVERFLOW;
        if (n)
            memcpy(out, tl, 4 * n);
        out[n] = 0;
        v->tl = out;
        return 0;
    }
    case VX_TVC_NOT_ONE:
        v->b = *(vx_int32 *)field != 1;
        return 0;
    case VX_TVC_BIT:
        v->b = (*(vx_uint32 *)field & (vx_uint32)e->conv_arg) != 0;
        return 0;
    case VX_TVC_NOT_BIT:
        v->b = (*(vx_uint32 *)field & (vx_uint32)e->conv_arg) == 0;
        return 0;
    case VX_TVC_UINT_16_DIRECT:
        v->u16 = *(vx_uint16 *)field;
        return 0;
    case VX_TVC_FLOAT_AS_ANGLE:
        v->u16 = (vx_uint16)float_to_fixed(*(vx_float *)field);
        return 0;
    default:
        return VX_ERR_UNKNOWN_TOKEN;
    }
}

static vx_error convert_set(void *record, const vx_tv_template_entry *e, const vx_value *v)
{
    void *field = field_of(record, e);
    int c = e->conversion;

    if (int words = block_words(c)) {
        if (!v->p)
            return VX_ERR_FAIL;
        if (c <= VX_TVC_BLOCK_16) {
            memcpy(field, v->p, (size_t)words * 4);
        } else if ((c - VX_TVC_FLOAT_AS_FIXED_2) % 2 == 0) {
            for (int i = 0; i < words; i++)
                ((vx_float *)field)[i] = fixed_to_float(v->vx[i]);
        } else {
            for (int i = 0; i < words; i++)
                ((vx_fixed *)field)[i] = float_to_fixed(v->vf[i]);
        }
        return 0;
    }

    switch (c) {
    case VX_TVC_CUSTOM: {
        const vx_tv_custom *custom = (const vx_tv_custom *)e->conv_arg;
        if (!custom || !custom->set)
            return VX_ERR_UNKNOWN_TOKEN;
        return custom->set(record, v, e);
    }
    case VX_TVC_DIRECT: {
        vx_int32 n = VxTokenValueSize(e->token);
        memcpy(field, v, (size_t)(n > 0 ? n : 0));
        return 0;
    }
    case VX_TVC_INT_8:
    case VX_TVC_UINT_8:
        *(vx_uint8 *)field = (vx_uint8)v->u32;
        return 0;
    case VX_TVC_INT_16:
    case VX_TVC_UINT_16:
    case VX_TVC_UINT_16_DIRECT:
        *(vx_uint16 *)field = (vx_uint16)v->u32;
        return 0;
    case VX_TVC_FLOAT_AS_FIXED:
        *(vx_float *)field = fixed_to_float(v->x);
        return 0;
    case VX_TVC_FIXED_AS_FLOAT:
        *(vx_fixed *)field = float_to_fixed(v->f);
        return 0;
    case VX_TVC_STRING: {
        /* The field points to a buffer of VX_TV_STRING_SET_MAX bytes: copy what fits and
         * always terminate, so the field never holds an unterminated string. */
        char *dst = *(char **)field;
        if (!dst)
            return VX_ERR_FAIL;
        size_t n = v->cstr ? strnlen(v->cstr, VX_TV_STRING_SET_MAX - 1) : 0;
        if (n)
            memcpy(dst, v->cstr, n);
        dst[n] = '\0';
        return 0;
    }
    case VX_TVC_NOT_ONE:
        *(vx_int32 *)field = v->b ? (vx_int32)e->conv_arg : 1;
        return 0;
    case VX_TVC_BIT:
        if (v->b)
            *(vx_uint32 *)field |= (vx_uint32)e->conv_arg;
        else
            *(vx_uint32 *)field &= ~(vx_uint32)e->conv_arg;
        return 0;
    case VX_TVC_NOT_BIT:
        if (v->b)
            *(vx_uint32 *)field &= ~(vx_uint32)e->conv_arg;
        else
            *(vx_uint32 *)field |= (vx_uint32)e->conv_arg;
        return 0;
    case VX_TVC_FLOAT_AS_ANGLE:
        *(vx_float *)field = (vx_float)v->u16 / 65536.0f;
        return 0;
    default: /* constants, token lists and unknown conversions are not settable */
        return VX_ERR_UNKNOWN_TOKEN;
    }
}

/* ---- queries and sets ---- */

vx_error VxTokenValueQuery(void *pvalue, void *extra, size_t extra_size, vx_token t, void *record,
                           vx_tv_template *tpl)
{
    vx_tv_template_entry *e = map_entry(tpl, t, 0);
    if (!e)
        return VX_ERR_UNKNOWN_TOKEN;
    vx_value v;
    v.u64 = 0;
    char *x = (char *)extra;
    vx_error r = convert_query(&v, &x, &extra_size, record, e);
    if (r != 0 && r != VX_ERR_OVERFLOW)
        return r;
    /* An overflow hands back a null value. */
    vx_int32 n = VxTokenValueSize(t);
    if (pvalue && n > 0)
        memcpy(pvalue, &v, (size_t)n);
    return r;
}

vx_error VxTokenValueQueryMany(vx_token_value *tv, void *extra, size_t extra_size, vx_int32 *pcount, void *record,
                               vx_tv_template *tpl)
{
    vx_int32 count = 0;
    char *x = (char *)extra;
    for (; tv && tv->t; tv++) {
        vx_tv_template_entry *e = map_entry(tpl, tv->t, 0);
        if (!e)
            continue;
        vx_value v;
        v.u64 = 0;
        if (convert_query(&v, &x, &extra_size, record, e) == 0) {
            tv->v = v;
            count++;
        }
    }
    if (pcount)
        *pcount = count;
    return 0;
}

vx_error VxTokenValueQueryManySize(size_t *psize, vx_token_value *tv, void *record, vx_tv_template *tpl)
{
    size_t size = 0;
    for (; tv && tv->t; tv++) {
        vx_tv_template_entry *e = map_entry(tpl, tv->t, 0);
        if (e)
            size += extra_needed(record, e);
    }
    *psize = size;
    return 0;
}

static vx_int32 count_all(vx_tv_template *tpl)
{
    map_entry(tpl, 0, 0); /* resolves the names */
    vx_int32 n = 0;
    for (vx_int32 i = 0; i < tpl->n_entries; i++)
        if ((tpl->entries[i].flags & VX_TV_ALL) && tpl->entries[i].token)
            n++;
    return n;
}

vx_error VxTokenValueQueryAll(vx_token_value *buffer, size_t buffer_size, void *record, vx_tv_template *tpl)
{
    if (!tpl)
        return VX_ERR_FAIL;
    vx_int32 n = count_all(tpl);
    size_t pairs = ((size_t)n + 1) * sizeof *buffer;
    if (!buffer || buffer_size < pairs)
        return VX_ERR_OVERFLOW;
    char *x = (char *)buffer + pairs;
    size_t left = buffer_size - pairs;
    vx_token_value *tv = buffer;
    for (vx_int32 i = 0; i < tpl->n_entries; i++) {
        vx_tv_template_entry *e = &tpl->entries[i];
        if (!(e->flags & VX_TV_ALL) || !e->token)
            continue;
        tv->t = e->token;
        tv->v.u64 = 0;
        vx_error r = convert_query(&tv->v, &x, &left, record, e);
        if (r != 0) {
            tv->t = 0;
            return r;
        }
        tv++;
    }
    tv->t = 0;
    tv->v.u64 = 0;
    return 0;
}

vx_error VxTokenValueQueryAllSize(size_t *psize, void *record, vx_tv_template *tpl)
{
    if (!tpl)
        return VX_ERR_FAIL;
    vx_int32 n = count_all(tpl);
    size_t size = ((size_t)n + 1) * sizeof(vx_token_value);
    for (vx_int32 i = 0; i < tpl->n_entries; i++) {
        vx_tv_template_entry *e = &tpl->entries[i];
        if ((e->flags & VX_TV_ALL) && e->token)
            size += extra_needed(record, e);
    }
    *psize = size;
    return 0;
}

vx_error VxTokenValueSet(void *record, vx_uint32 *pmask, vx_token t, vx_value value, vx_tv_template *tpl)
{
    vx_tv_template_entry *e = map_entry(tpl, t, 1);
    if (!e)
        return VX_ERR_UNKNOWN_TOKEN;
    if (e->flags & VX_TV_ABS)
        return VX_ERR_FAIL;
    vx_error r = convert_set(record, e, &value);
    if (r != 0)
        return r;
    if (pmask)
        *pmask |= e->mask;
    return 0;
}

vx_error VxTokenValueSetMany(void *record, vx_int32 *pcount, vx_uint32 *pmask, vx_token_value *tv,
                             vx_tv_template *tpl)
{
    vx_int32 count = 0;
    vx_uint32 mask = 0;
    for (; tv && tv->t; tv++)
        if (VxTokenValueSet(record, &mask, tv->t, tv->v, tpl) == 0)
            count++;
    if (pcount)
        *pcount = count;
    if (pmask)
        *pmask = mask;
    return 0;
}

/* ---- comparison ---- */

static int same_bytes(const void *a, const void *b, size_t n)
{
    if (!a || !b)
        return a == b;
    return memcmp(a, b, n) == 0;
}

static int values_equal(vx_token t, const vx_value *a, const vx_value *b)
{
    switch (VxTokenType(t)) {
    case VX_TOKEN_NONE:
        return 1;
    case VX_TOKEN_BOOLEAN:
        return (a->b != 0) == (b->b != 0);
    case VX_TOKEN_INTPTR:
    case VX_TOKEN_UINTPTR:
    case VX_TOKEN_INT_64:
    case VX_TOKEN_UINT_64:
        return a->u64 == b->u64;
    /* Pointers compare in full: their low 32 bits alone would make different objects
     * equal on a 64-bit host. */
    case VX_TOKEN_POINTER:
    case VX_TOKEN_OBJECT:
    case VX_TOKEN_HANDLE:
    case VX_TOKEN_CBFN:
    case VX_TOKEN_TOKEN_VALUE_LIST:
        return a->p == b->p;
    case VX_TOKEN_INT_8:
    case VX_TOKEN_UINT_8:
        return a->u8 == b->u8;
    case VX_TOKEN_INT_16:
    case VX_TOKEN_UINT_16:
        return a->u16 == b->u16;
    case VX_TOKEN_VECTOR2_INTEGER:
    case VX_TOKEN_VECTOR2_FIXED:
    case VX_TOKEN_VECTOR2_FLOAT:
        return same_bytes(a->p, b->p, 8);
    case VX_TOKEN_VECTOR3_INTEGER:
    case VX_TOKEN_VECTOR3_FIXED:
    case VX_TOKEN_VECTOR3_FLOAT:
        return same_bytes(a->p, b->p, 12);
    case VX_TOKEN_VECTOR4_INTEGER:
    case VX_TOKEN_VECTOR4_FIXED:
    case VX_TOKEN_VECTOR4_FLOAT:
        return same_bytes(a->p, b->p, 16);
    case VX_TOKEN_MATRIX23_FIXED:
    case VX_TOKEN_MATRIX23_FLOAT:
        return same_bytes(a->p, b->p, 24);
    case VX_TOKEN_MATRIX34_FIXED:
    case VX_TOKEN_MATRIX34_FLOAT:
        return same_bytes(a->p, b->p, 48);
    case VX_TOKEN_MATRIX4_FIXED:
    case VX_TOKEN_MATRIX4_FLOAT:
        return same_bytes(a->p, b->p, 64);
    case VX_TOKEN_STRING:
    case VX_TOKEN_CONSTANT_STRING:
        if (!a->cstr || !b->cstr)
            return a->cstr == b->cstr;
        return strcmp(a->cstr, b->cstr) == 0;
    case VX_TOKEN_OBJECT_LIST:
    case VX_TOKEN_POINTER_LIST: {
        if (!a->pl || !b->pl)
            return a->pl == b->pl;
        size_t i = 0;
        for (; a->pl[i] && a->pl[i] == b->pl[i]; i++) {
        }
        return a->pl[i] == b->pl[i];
    }
    case VX_TOKEN_TOKEN_LIST: {
        if (!a->tl || !b->tl)
            return a->tl == b->tl;
        size_t i = 0;
        for (; a->tl[i] && a->tl[i] == b->tl[i]; i++) {
        }
        return a->tl[i] == b->tl[i];
    }
    default:
        return a->u32 == b->u32;
    }
}

static int ignored(vx_token t, const vx_token *ignore)
{
    for (; ignore && *ignore; ignore++)
        if (*ignore == t)
            return 1;
    return 0;
}

vx_boolean VxTokenValueComparePartial(const vx_token_value *a, const vx_token_value *b, const vx_token *ignore)
{
    if (!a || !b)
        return a == b;
    for (;; a++, b++) {
        if (a->t != b->t)
            return 0;
        if (a->t == 0)
            return 1;
        if (!ignored(a->t, ignore) && !values_equal(a->t, &a->v, &b->v))
            return 0;
    }
}

vx_boolean VxTokenValueCompare(const vx_token_value *a, const vx_token_value *b)
{
    return VxTokenValueComparePartial(a, b, NULL);
}

vx_error VxTokenValueDump(void)
{
    return 0;
}

/* ---- the text parser ---- */

enum { KW_TRUE = VX_LEXER_KEYWORD_BASE, KW_FALSE };

static const vx_lexer_keyword tv_keywords[] = {
    {"true", KW_TRUE},
    {"t", KW_TRUE},
    {"false", KW_FALSE},
    {"f", KW_FALSE},
};

static const vx_token integer_types[] = {
    VX_TOKEN_INT_64, VX_TOKEN_UINT_64, VX_TOKEN_INT_32, VX_TOKEN_UINT_32, VX_TOKEN_INT_16, VX_TOKEN_UINT_16,
    VX_TOKEN_INT_8,  VX_TOKEN_UINT_8,  VX_TOKEN_FLOAT,  VX_TOKEN_FIXED,   VX_TOKEN_BOOLEAN, VX_TOKEN_POINTER,
    VX_TOKEN_OBJECT, VX_TOKEN_HANDLE,  VX_TOKEN_INTPTR, VX_TOKEN_UINTPTR,
};
static const vx_token negative_integer_types[] = {
    VX_TOKEN_INT_64, VX_TOKEN_INT_32, VX_TOKEN_INT_16, VX_TOKEN_INT_8,
    VX_TOKEN_FLOAT,  VX_TOKEN_FIXED,  VX_TOKEN_BOOLEAN, VX_TOKEN_INTPTR,
};
static const vx_token real_types[] = {VX_TOKEN_FIXED, VX_TOKEN_FLOAT};
static const vx_token boolean_types[] = {VX_TOKEN_BOOLEAN};
static const vx_token string_types[] = {VX_TOKEN_STRING, VX_TOKEN_CONSTANT_STRING};
static const vx_token token_types[] = {VX_TOKEN_TOKEN};
static const vx_token bare_types[] = {VX_TOKEN_NONE, VX_TOKEN_BOOLEAN};

#define FIND(name, types, ptype) VxTokenFindType(ptype, name, types, (vx_int32)(sizeof types / sizeof types[0]))

static void store_integer(vx_value *v, vx_token type, vx_int64 i)
{
    switch (type) {
    case VX_TOKEN_INT_8:
    case VX_TOKEN_UINT_8: v->u8 = (vx_uint8)i; break;
    case VX_TOKEN_INT_16:
    case VX_TOKEN_UINT_16: v->u16 = (vx_uint16)i; break;
    case VX_TOKEN_INT_32:
    case VX_TOKEN_UINT_32: v->u32 = (vx_uint32)i; break;
    case VX_TOKEN_FLOAT: v->f = (vx_float)i; break;
    case VX_TOKEN_FIXED: v->x = (vx_fixed)((vx_uint32)i << 16); break;
    case VX_TOKEN_BOOLEAN: v->b = i != 0; break;
    default: v->i64 = i; break;
    }
}

vx_error VxStringToTokenValue(vx_token_value *buffer, size_t buffer_size, const char *text)
{
    if (!buffer || buffer_size < sizeof *buffer)
        return VX_ERR_OVERFLOW;
    vx_lexer *l = VxLexerAllocate(tv_keywords, (vx_int32)(sizeof tv_keywords / sizeof tv_keywords[0]));
    if (!l)
        return VX_ERR_NO_MEMORY;
    if (VxLexerPushString(l, text, "string") != 0) {
        VxLexerFree(l);
        return VX_ERR_NO_MEMORY;
    }
    VxLexerAdvance(l);

    vx_token_value *pair = buffer;
    /* Strings are stacked down from the end; the pairs and the terminator stay below. */
    char *strings = (char *)buffer + buffer_size;

    for (;;) {
        while (l->current.kind == ',')
            VxLexerAdvance(l);
        if (l->current.kind != VX_LEXER_IDENT || (char *)(pair + 2) > strings)
            break;

        char name[40];
        strncpy(name, l->current.v.string, sizeof name - 1);
        name[sizeof name - 1] = '\0';
        if (name[0] && !name[1]) {
            switch (name[0]) {
            case 'b': case 'B': strcpy(name, "pixel_bits"); break;
            case 'h': case 'H': strcpy(name, "height"); break;
            case 'm': case 'M': strcpy(name, "mode"); break;
            case 'w': case 'W': strcpy(name, "width"); break;
            }
        }
        VxLexerAdvance(l);

        vx_token t = 0, type = 0;
        vx_value v;
        v.u64 = 0;
        if (l->current.kind == '=' || l->current.kind == ':') {
            VxLexerAdvance(l);
            int negative = 0;
            if (l->current.kind == '-') {
                VxLexerAdvance(l);
                if (l->current.kind != VX_LEXER_INTEGER && l->current.kind != VX_LEXER_REAL)
                    break;
                negative = 1;
            }
            switch (l->current.kind) {
            case KW_TRUE:
            case KW_FALSE:
                t = FIND(name, boolean_types, &type);
                v.b = l->current.kind == KW_TRUE;
                break;
            case VX_LEXER_STRING: {
                t = FIND(name, string_types, &type);
                size_t n = strlen(l->current.v.string) + 1;
                if (t && (size_t)(strings - (char *)(pair + 2)) >= n) {
                    strings -= n;
                    memcpy(strings, l->current.v.string, n);
                    v.str = strings;
                } else {
                    t = 0;
                }
                break;
            }
            case VX_LEXER_INTEGER: {
                vx_int64 i = l->current.v.integer;
                if (negative) {
                    t = FIND(name, negative_integer_types, &type);
                    i = (vx_int64)(0 - (vx_uint64)i);
                } else {
                    t = FIND(name, integer_types, &type);
                }
                if (t)
                    store_integer(&v, type, i);
                break;
            }
            case VX_LEXER_REAL: {
                vx_float f = negative ? -l->current.v.real : l->current.v.real;
                t = FIND(name, real_types, &type);
                if (type == VX_TOKEN_FIXED)
                    v.x = float_to_fixed(f);
                else
                    v.f = f;
                break;
            }
            case VX_LEXER_IDENT:
                t = FIND(name, token_types, &type);
                if (t) {
                    v.t = VxTokenFind(l->current.v.string);
                    if (!v.t)
                        t = 0;
                }
                break;
            default:
                l->error(l, "expecting a value");
                break;
            }
            if (l->current.kind != VX_LEXER_EOF)
                VxLexerAdvance(l);
        } else {
            t = FIND(name, bare_types, &type);
            if (type == VX_TOKEN_BOOLEAN)
                v.b = 1;
        }

        if (!t) {
            l->error(l, "unknown token");
            continue;
        }
        pair->t = t;
        pair->v = v;
        pair++;
    }
    pair->t = 0;
    pair->v.u64 = 0;
    VxLexerFree(l);
    return 0;
}
