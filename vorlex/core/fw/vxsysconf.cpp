/*
 * vxsysconf.cpp -- the system-configuration table, its sources and its store.
 */
#include "vorlex/core/fw/vxsysconf.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include "platform/win/winprofile.h"
#include "platform/win/winregistry.h"
#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxfw.h"
#include "vorlex/core/fw/vxlexer.h"
#include "vorlex/core/fw/vxlist.h"
#include "vorlex/core/fw/vxres.h"
#include "vorlex/core/fw/vxtoken.h"

/* ---- the array ---- */

static vx_sysconfig *table(void)
{
    return (vx_sysconfig *)fw.sys_config;
}

static vx_token_value *find(vx_token t)
{
    vx_sysconfig *a = table();
    if (!a)
        return NULL;
    for (int i = 0; i < a->count; i++)
        if (a->entries[i].t == t)
            return &a->entries[i];
    return NULL;
}

static int is_string(vx_token t)
{
    vx_token type = VxTokenType(t);
    return type == VX_TOKEN_STRING || type == VX_TOKEN_CONSTANT_STRING;
}

static vx_error array_set(vx_token t, vx_value value)
{
    vx_sysconfig *a = table();
    if (!a)
        return VX_ERR_FAIL;
    vx_token_value *e = find(t);
    if (!e) {
        if (a->count >= a->capacity) {
            vx_token_value *grown = (vx_token_value *)VxResAllocate(a, (size_t)a->capacity * 16 + 512,
                                                                    VX_MEMORY_APPLICATION);
            if (!grown)
                return VX_ERR_NO_MEMORY;
            if (a->entries) {
                memcpy(grown, a->entries, (size_t)a->count * sizeof *grown);
                VxResFree(a->entries);
            }
            a->entries = grown;
            a->capacity = (vx_uint16)(a->capacity + 32);
        }
        e = &a->entries[a->count++];
        e->t = t;
        e->v.u64 = 0;
    }
    if (is_string(t)) {
        char *copy = value.cstr ? VxResStrDup(a, value.cstr) : NULL;
        if (value.cstr && !copy)
            return VX_ERR_NO_MEMORY;
        if (e->v.str)
            VxResFree(e->v.str);
        e->v.str = copy;
    } else {
        e->v = value;
    }
    return 0;
}

vx_error VxSystemConfigSetString(vx_token t, const char *value)
{
    vx_value v;
    v.u64 = 0;
    v.cstr = value;
    return array_set(t, v);
}

vx_error VxSystemConfigSet(vx_token t, vx_uintptr value)
{
    vx_value v;
    v.u = value;
    return array_set(t, v);
}

vx_error VxSystemConfigQuery(vx_token t, vx_uintptr *value)
{
    vx_token_value *e = find(t);
    if (!e)
        return VX_ERR_FAIL;
    *value = e->v.u;
    return 0;
}

vx_error VxSystemConfigQueryString(vx_token t, char *buffer, size_t size)
{
    vx_token_value *e = find(t);
    if (size == 0)
        return e ? 0 : VX_ERR_FAIL;
    buffer[0] = '\0';
    if (!e)
        return VX_ERR_FAIL;
    if (e->v.cstr) {
        /* Cut to the buffer and always terminated: callers use the text as a C string. */
        size_t n = strnlen(e->v.cstr, size - 1);
        memcpy(buffer, e->v.cstr, n);
        buffer[n] = '\0';
    }
    return 0;
}

vx_error VxSystemConfigRemove(vx_token t)
{
    vx_sysconfig *a = table();
    vx_token_value *e = find(t);
    if (!e)
        return VX_ERR_FAIL;
    if (is_string(t) && e->v.str)
        VxResFree(e->v.str);
    *e = a->entries[a->count - 1];
    a->count--;
    return 0;
}

/* ---- parsing one entry ---- */

enum { KW_TRUE = VX_LEXER_KEYWORD_BASE, KW_FALSE };

static const vx_lexer_keyword config_keywords[] = {
    {"true", KW_TRUE},  {"t", KW_TRUE},  {"TRUE", KW_TRUE},  {"T", KW_TRUE},
    {"false", KW_FALSE}, {"f", KW_FALSE}, {"FALSE", KW_FALSE}, {"F", KW_FALSE},
};

/* Names that stand for the library's own settings, tested in this order. */
static const struct {
    const char *prefix;
    vx_token token;
} setting_prefixes[] = {
    {"VORLEX_PATH", VXT_VORLEX_PATH_STR},
    {"VORLEX_DRIVERS", VXT_VORLEX_DRIVERS_STR},
    {"VORLEX_DEVICES", VXT_VORLEX_DEVICES_STR},
    {"VORLEX_DEFAULT_DEVICE", VXT_DEFAULT_DEVICE_STR},
    {"VORLEX_DOS_GFX", VXT_DEFAULT_DEVICE_STR},
    {"VORLEX_USE_MMX", VXT_VORLEX_USE_MMX_B},
};

static vx_token token_of_name(const char *name)
{
    for (auto &p : setting_prefixes)
        if (strncasecmp(name, p.prefix, strlen(p.prefix)) == 0)
            return p.token;
    return VxTokenCreate(name, 0);
}

static int is_integer_type(vx_token type)
{
    switch (type) {
    case VX_TOKEN_INT_8: case VX_TOKEN_UINT_8: case VX_TOKEN_INT_16: case VX_TOKEN_UINT_16:
    case VX_TOKEN_INT_32: case VX_TOKEN_UINT_32: case VX_TOKEN_INT_64: case VX_TOKEN_UINT_64:
    case VX_TOKEN_INTPTR: case VX_TOKEN_UINTPTR: case VX_TOKEN_COLOUR_RGB:
        return 1;
    default:
        return 0;
    }
}

static void store_integer(vx_value *v, vx_token type, vx_int64 i)
{
    switch (type) {
    case VX_TOKEN_INT_8: case VX_TOKEN_UINT_8: v->u8 = (vx_uint8)i; break;
    case VX_TOKEN_INT_16: case VX_TOKEN_UINT_16: v->u16 = (vx_uint16)i; break;
    case VX_TOKEN_INT_32: case VX_TOKEN_UINT_32: case VX_TOKEN_COLOUR_RGB: v->u32 = (vx_uint32)i; break;
    default: v->i64 = i; break;
    }
}

/* A real as 16.16 fixed, truncated towards zero: out of the fixed range it saturates and
 * NaN gives 0, rather than converting out of range, which is undefined. */
static vx_fixed fixed_of_real(vx_float f)
{
    double v = (double)f * 65536.0;
    if (v != v)
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return (vx_fixed)v;
}

/* A real number of turns as an angle: truncated towards zero and wrapped to one turn, as
 * the 16-bit angle always wraps; infinities and NaN give 0. */
static vx_angle angle_of_real(vx_float f)
{
    double v = (double)f * 65536.0;
    if (v != v || v - v != 0.0)
        return 0;
    return (vx_angle)(vx_int32)fmod(v, 65536.0);
}

/* Reads the value after '=' for a token of type; 0, or VX_ERR_FAIL after reporting. */
static vx_error parse_value(vx_lexer *l, vx_token type, const char *raw, vx_value *v, int *consumed_all)
{
    if (type == VX_TOKEN_STRING || type == VX_TOKEN_CONSTANT_STRING) {
        if (l->current.kind == VX_LEXER_STRING) {
            v->cstr = l->current.v.string; /* copied by the caller before the lexer goes */
            return 0;
        }
        while (*raw == ' ' || *raw == '\t')
            raw++;
        if (l->current.kind == VX_LEXER_ERROR && raw[0] == '"')
            return VX_ERR_OVERFLOW; /* a quoted string longer than 255 characters */
        v->cstr = raw;
        *consumed_all = 1;
        return 0;
    }
    if (type == VX_TOKEN_TOKEN) {
        if (l->current.kind != VX_LEXER_IDENT) {
            l->error(l, "invalid token type");
            return VX_ERR_FAIL;
        }
        v->t = VxTokenFind(l->current.v.string);
        return 0;
    }
    if (type == VX_TOKEN_BOOLEAN && (l->current.kind == KW_TRUE || l->current.kind == KW_FALSE)) {
        v->b = l->current.kind == KW_TRUE;
        return 0;
    }

    int takes_integer = type == VX_TOKEN_BOOLEAN || is_integer_type(type) || type == VX_TOKEN_FIXED ||
                        type == VX_TOKEN_FLOAT;
    int takes_real = type == VX_TOKEN_FIXED || type == VX_TOKEN_FLOAT || type == VX_TOKEN_ANGLE;
    if (!takes_integer && !takes_real) {
        l->error(l, "invalid token type");
        return VX_ERR_FAIL;
    }
    int negative = 0;
    if (l->current.kind == '-') {
        VxLexerAdvance(l);
        if (l->current.kind != VX_LEXER_INTEGER && l->current.kind != VX_LEXER_REAL) {
            l->error(l, "invalid scalar");
            return VX_ERR_FAIL;
        }
        negative = 1;
    }
    if (l->current.kind == VX_LEXER_INTEGER && takes_integer) {
        vx_int64 i = l->current.v.integer;
        if (negative)
            i = (vx_int64)(0 - (vx_uint64)i);
        if (type == VX_TOKEN_BOOLEAN)
            v->b = i != 0;
        else if (type == VX_TOKEN_FIXED)
            v->x = (vx_fixed)((vx_uint32)i << 16);
        else if (type == VX_TOKEN_FLOAT)
            v->f = (vx_float)i;
        else
            store_integer(v, type, i);
        return 0;
    }
    if (l->current.kind == VX_LEXER_REAL && takes_real) {
        vx_float f = negative ? -l->current.v.real : l->current.v.real;
        if (type == VX_TOKEN_FLOAT)
            v->f = f;
        else if (type == VX_TOKEN_FIXED)
            v->x = fixed_of_real(f);
        else
            v->a = angle_of_real(f);
        return 0;
    }
    l->error(l, "invalid token type");
    return VX_ERR_FAIL;
}

/* Parses one entry and stores it. raw is what a string setting takes when its value is
 * not quoted. VX_ERR_FAIL when the entry does not parse. */
static vx_error load_entry(const char *text, const char *raw)
{
    vx_lexer *l = VxLexerAllocate(config_keywords, (vx_int32)(sizeof config_keywords / sizeof config_keywords[0]));
    if (!l)
        return VX_ERR_NO_MEMORY;
    vx_error r = VX_ERR_FAIL;
    if (VxLexerPushString(l, text, "config") != 0) {
        VxLexerFree(l);
        return VX_ERR_NO_MEMORY;
    }
    VxLexerAdvance(l);
    if (l->current.kind == VX_LEXER_IDENT) {
        char name[40];
        strncpy(name, l->current.v.string, sizeof name - 1);
        name[sizeof name - 1] = '\0';
        vx_token t = token_of_name(name);
        VxLexerAdvance(l);
        vx_value v;
        v.u64 = 0;
        int consumed_all = 0;
        if (!t) {
            l->error(l, "unknown token");
        } else if (l->current.kind == '=' || l->current.kind == ':') {
            VxLexerAdvance(l);
            r = parse_value(l, VxTokenType(t), raw, &v, &consumed_all);
            if (r == 0 && !consumed_all)
                VxLexerAdvance(l);
        } else {
            r = 0; /* the name alone: a zero value */
        }
        if (r == 0) {
            if (!consumed_all && l->current.kind != VX_LEXER_EOF)
                l->error(l, "garbage after definition");
            r = array_set(t, v);
        }
    }
    VxLexerFree(l);
    return r;
}

/* ---- the sources ---- */

vx_error _VxSysConfigLoadEnvironment(const char *name)
{
    const char *value = VxGetEnv(name);
    if (!value)
        return VX_ERR_FAIL;
    /* A longer variable is cut here; string settings still take its whole text. */
    char text[256];
    VxSprintfN(text, sizeof text, "%s=%s", name, value);
    return load_entry(text, value);
}

static const char *raw_value_of(const char *entry)
{
    const char *p = entry + strcspn(entry, "=:");
    if (*p)
        p++;
    while (*p == ' ' || *p == '\t')
        p++;
    return p;
}

vx_error _VxSysConfigLoadBlock(const char *block)
{
    for (const char *s = block; *s; s += strlen(s) + 1) {
        vx_error r = load_entry(s, raw_value_of(s));
        /* Entries that do not parse are skipped; one that cannot be stored ends the load. */
        if (r != 0 && r != VX_ERR_FAIL && r != VX_ERR_OVERFLOW)
            return r;
    }
    return 0;
}

vx_error _VxSysConfigAppendRegistryValue(char *block, size_t size, size_t *used, const char *name, int kind,
                                         const void *data, size_t data_size)
{
    char text[64];
    const char *value = NULL;
    size_t value_length = 0;
    if (data_size == 0) {
        /* the name alone */
    } else if (kind == WIN_REGISTRY_STRING || kind == WIN_REGISTRY_EXPAND_STRING) {
        value = (const char *)data;
        value_length = strnlen(value, data_size);
    } else if ((kind == WIN_REGISTRY_UINT32 || kind == WIN_REGISTRY_UINT32_BIG_ENDIAN) && data_size >= 4) {
        vx_uint32 u;
        memcpy(&u, data, 4);
        if (kind == WIN_REGISTRY_UINT32_BIG_ENDIAN)
            u = VxSwap32(u);
        value_length = (size_t)snprintf(text, sizeof text, "%u", u);
        value = text;
    } else {
        return 0; /* other kinds are skipped */
    }
    size_t name_length = strlen(name);
    size_t need = name_length + (value ? 1 + value_length : 0) + 1;
    /* Room for the string and the empty string that ends the block. */
    if (*used + need + 1 > size)
        return VX_ERR_OVERFLOW;
    char *p = block + *used;
    memcpy(p, name, name_length);
    p += name_length;
    if (value) {
        *p++ = '=';
        memcpy(p, value, value_length);
        p += value_length;
    }
    *p++ = '\0';
    *p = '\0';
    *used += need;
    return 0;
}

static vx_error read_registry(const char *key_name, char *block, size_t size)
{
    block[0] = block[1] = '\0';
    WinRegistryKey *key = WinRegistryOpen(WIN_REGISTRY_LOCAL_MACHINE, key_name);
    if (!key)
        return VX_ERR_FAIL;
    uint32_t count = 0;
    size_t max_name = 0, max_data = 0;
    vx_error r = 0;
    if (!WinRegistryQueryInfo(key, &count, &max_name, &max_data)) {
        WinRegistryClose(key);
        return VX_ERR_FAIL;
    }
    char *name = (char *)VxResAllocate(fw.res, max_name + 1, VX_MEMORY_SCRATCH);
    char *data = (char *)VxResAllocate(fw.res, max_data + 1, VX_MEMORY_SCRATCH);
    size_t used = 0;
    for (uint32_t i = 0; r == 0 && name && data && i < count; i++) {
        WinRegistryKind kind = WIN_REGISTRY_NONE;
        size_t data_size = max_data;
        if (!WinRegistryEnumValue(key, i, name, max_name + 1, &kind, data, &data_size))
            break;
        r = _VxSysConfigAppendRegistryValue(block, size, &used, name, kind, data, data_size);
    }
    if (!name || !data)
        r = VX_ERR_NO_MEMORY;
    if (name)
        VxResFree(name);
    if (data)
        VxResFree(data);
    WinRegistryClose(key);
    return r;
}

vx_error VxSystemConfigLoad(vx_token source, const char *file_or_key, const char *section)
{
    if (source != VXT_INI_STR && source != VXT_REGISTRY_STR) {
        VxFailure("Invalid system config load token. Must be REGISTRY or INI");
        return VX_ERR_FAIL;
    }
    char *block = (char *)VxResAllocate(fw.res, VX_SYSCONFIG_BLOCK_SIZE, VX_MEMORY_SCRATCH);
    if (!block)
        return VX_ERR_NO_MEMORY;
    vx_error r;
    if (source == VXT_INI_STR) {
        size_t n = WinProfileReadSection(file_or_key, section, block, VX_SYSCONFIG_BLOCK_SIZE);
        r = n == VX_SYSCONFIG_BLOCK_SIZE - 2 ? VX_ERR_OVERFLOW : 0;
    } else {
        r = read_registry(file_or_key, block, VX_SYSCONFIG_BLOCK_SIZE);
    }
    if (r == 0)
        r = _VxSysConfigLoadBlock(block);
    VxResFree(block);
    return r;
}

/* ---- the store ---- */

/* The value text of one entry; 0 when it has none (the entry is written as its name). */
static int value_text(const vx_token_value *e, char *out, size_t size)
{
    const vx_value *v = &e->v;
    switch (VxTokenType(e->t)) {
    case VX_TOKEN_BOOLEAN: return snprintf(out, size, "%s", v->b ? "TRUE" : "FALSE");
    case VX_TOKEN_INTPTR:
    case VX_TOKEN_INT_64: return snprintf(out, size, "%lld", (long long)v->i64);
    case VX_TOKEN_UINTPTR:
    case VX_TOKEN_UINT_64: return snprintf(out, size, "%llu", (unsigned long long)v->u64);
    case VX_TOKEN_TOKEN: {
        const char *name = VxTokenIdentifier(v->t);
        return name ? snprintf(out, size, "%s", name) : 0;
    }
    case VX_TOKEN_INT_8: return snprintf(out, size, "%hhd", v->i8);
    case VX_TOKEN_UINT_8: return snprintf(out, size, "%hhu", v->u8);
    case VX_TOKEN_INT_16: return snprintf(out, size, "%hd", v->i16);
    case VX_TOKEN_UINT_16: return snprintf(out, size, "%hu", v->u16);
    case VX_TOKEN_INT_32: return snprintf(out, size, "%d", v->i32);
    case VX_TOKEN_UINT_32: return snprintf(out, size, "%u", v->u32);
    case VX_TOKEN_FIXED: return snprintf(out, size, "%f", (double)v->x / 65536.0);
    case VX_TOKEN_FLOAT: return snprintf(out, size, "%f", (double)v->f);
    case VX_TOKEN_ANGLE: return snprintf(out, size, "%f", (double)v->a / 65536.0);
    case VX_TOKEN_COLOUR_RGB: return snprintf(out, size, "0x%08x", v->rgb);
    case VX_TOKEN_STRING:
    case VX_TOKEN_CONSTANT_STRING:
        if (v->cstr && strlen(v->cstr) < 255)
            return snprintf(out, size, "\"%s\"", v->cstr);
        return 0;
    default: return 0;
    }
}

vx_error _VxSysConfigStoreBlock(char *block, size_t size)
{
    if (size < 2)
        return VX_ERR_FAIL;
    vx_sysconfig *a = table();
    size_t used = 0;
    char value[400];
    for (int i = 0; a && i < a->count; i++) {
        const vx_token_value *e = &a->entries[i];
        const char *name = VxTokenIdentifier(e->t);
        if (!name)
            continue;
        int n = value_text(e, value, sizeof value);
        size_t name_length = strlen(name);
        size_t need = name_length + (n > 0 ? 1 + (size_t)n : 0) + 1;
        if (used + need + 1 > size)
            return VX_ERR_FAIL;
        memcpy(block + used, name, name_length);
        if (n > 0) {
            block[used + name_length] = '=';
            memcpy(block + used + name_length + 1, value, (size_t)n);
        }
        block[used + need - 1] = '\0';
        used += need;
    }
    block[used] = '\0';
    if (used == 0)
        block[1] = '\0';
    return 0;
}

static vx_error write_registry(const char *key_name, const char *block)
{
    WinRegistryKey *key = WinRegistryCreate(WIN_REGISTRY_LOCAL_MACHINE, key_name);
    if (!key)
        return VX_ERR_FAIL;
    vx_error r = 0;
    char name[256];
    for (const char *s = block; *s && r == 0; s += strlen(s) + 1) {
        size_t n = strcspn(s, "=");
        if (n >= sizeof name)
            continue;
        memcpy(name, s, n);
        name[n] = '\0';
        if (!WinRegistrySetString(key, name, s[n] ? s + n + 1 : ""))
            r = VX_ERR_FAIL;
    }
    WinRegistryClose(key);
    return r;
}

vx_error VxSystemConfigStore(vx_token source, const char *file_or_key, const char *section)
{
    if (source != VXT_INI_STR && source != VXT_REGISTRY_STR) {
        VxFailure("Invalid system config load token. Must be REGISTRY or INI");
        return VX_ERR_FAIL;
    }
    char *block = (char *)VxResAllocate(fw.res, VX_SYSCONFIG_BLOCK_SIZE, VX_MEMORY_SCRATCH);
    if (!block)
        return VX_ERR_NO_MEMORY;
    vx_error r = _VxSysConfigStoreBlock(block, VX_SYSCONFIG_BLOCK_SIZE - 1);
    if (r == 0) {
        if (source == VXT_INI_STR)
            r = WinProfileWriteSection(file_or_key, section, block) ? 0 : VX_ERR_FAIL;
        else
            r = write_registry(file_or_key, block);
    }
    VxResFree(block);
    return r;
}

/* ---- host helpers nothing calls ---- */

vx_boolean _VxHostProfileSectionExists(const char *file, const char *section)
{
    char block[4];
    return WinProfileReadSection(file, section, block, sizeof block) != 0;
}

vx_error _VxHostProfileString(const char *file, const char *section, const char *key, char *out, size_t size)
{
    WinProfileReadString(file, section, key, "", out, size);
    return 0;
}

vx_error _VxHostRegistryString(const char *key_name, const char *name, char *out, size_t size)
{
    if (size)
        out[0] = '\0';
    WinRegistryKey *key = WinRegistryOpen(WIN_REGISTRY_LOCAL_MACHINE, key_name);
    if (!key)
        return VX_ERR_FAIL;
    WinRegistryKind kind = WIN_REGISTRY_NONE;
    size_t n = size;
    bool found = WinRegistryQueryValue(key, name, &kind, out, &n);
    WinRegistryClose(key);
    if (!found)
        return VX_ERR_FAIL;
    if (kind != WIN_REGISTRY_STRING && kind != WIN_REGISTRY_EXPAND_STRING)
        VxFailure("Registry entry type is not a string");
    if (size)
        out[n < size ? n : size - 1] = '\0';
    return 0;
}

/* ---- begin ---- */

static const char *const environment_names[] = {
    "VORLEX_DOS_GFX", "VX_DRIVERS",     "VX_DEVICES",     "VX_DEFAULT_DEVICE",  "VORLEX_PATH",     "VORLEX_DRIVERS",
    "VORLEX_DEVICES", "VORLEX_DEFAULT_DEVICE", "VORLEX_USE_MMX", "VORLEX_DEVELOPER_B", "VORLEX_USE_MMX_B",
};

vx_error VxSysConfigBegin(void)
{
    vx_sysconfig *a = (vx_sysconfig *)VxResAllocate(fw.res, sizeof(vx_sysconfig), VX_MEMORY_TOKEN_VALUE);
    if (!a) {
        VxFailure("System config associative array allocate failed.\n");
        return VX_ERR_FAIL;
    }
    fw.sys_config = a;

    char version[16];
    VxSprintfN(version, sizeof version, "%d.%d.%d", 1, 3, 0);

    VxSystemConfigSetString(VXT_VORLEX_PATH_STR, VX_DEFAULT_SEARCH_PATH);
    VxSystemConfigSetString(VXT_DEFAULT_DEVICE_STR, VX_DEFAULT_DEVICE);

    /* Each source overrides the one before; a missing source leaves the table alone. */
    for (const char *name : environment_names)
        _VxSysConfigLoadEnvironment(name);
    VxSystemConfigLoad(VXT_INI_STR, VX_SYSCONFIG_INI_FILE, "Vorlex");
    VxSystemConfigLoad(VXT_INI_STR, VX_SYSCONFIG_INI_FILE, version);
    char key[64];
    VxSprintfN(key, sizeof key, "%s\\%s", VX_SYSCONFIG_REGISTRY_KEY, version);
    VxSystemConfigLoad(VXT_REGISTRY_STR, key, NULL);
    return 0;
}
