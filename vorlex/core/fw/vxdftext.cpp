/*
 * vxdftext.cpp -- the text encoding of data files: "Read Text" and "Write Text".
 *
 * The same chunks as the binary form, one item a line: chunk and member-type names
 * instead of numbers, numbers in decimal, block data as hexadecimal dumps, each
 * structure member on its own line with its name as a trailing comment. A reader looks
 * at no more than the first two tokens of a line, so the comments and any blank lines
 * are free for people editing the files.
 */
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "vorlex/core/fw/vxdatafile.h"
#include "vorlex/core/fw/vxdfint.h"
#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxfw.h"
#include "vorlex/core/fw/vxlist.h"
#include "vorlex/core/fw/vxres.h"

/* Degrees to 16-bit angle units. */
#define DEGREES_TO_ANGLE 182.04444444444445

/* ---- Writing ---- */

static void out(vx_datafile *df, const char *format, ...) __attribute__((format(printf, 2, 3)));

static void out(vx_datafile *df, const char *format, ...)
{
    char small[512];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0)
        return;
    const char *text = small;
    std::string big;
    if ((size_t)n >= sizeof small) {
        /* Long strings are written whole: a cut line would run into the next one. */
        big.resize((size_t)n + 1);
        va_start(args, format);
        vsnprintf(&big[0], big.size(), format, args);
        va_end(args);
        text = big.c_str();
    }
    if (n > 0 && VxFileWrite(text, 1, (size_t)n, df->file) != (size_t)n)
        df->write_failed = 1;
}

/* ---- The line reader ---- */

static int text_getc(vx_datafile *df)
{
    int c = VxFileGetChar(df->file);
    if (c < 0) {
        df->at_end = 1;
        return -1;
    }
    df->pos++;
    return c;
}

static int is_blank(int c)
{
    /* Carriage returns count as blanks, so files with CR LF line ends read as on Windows. */
    return c == ' ' || c == '\t' || c == '\r';
}

/* Splits the current line into its first two tokens. */
static void tokenise(vx_datafile *df)
{
    const char *p = df->line;
    char *w = df->words;
    while (is_blank(*p))
        p++;
    df->tok1 = w;
    while (*p && !is_blank(*p))
        *w++ = *p++;
    *w++ = '\0';
    while (is_blank(*p))
        p++;
    df->rest = p;
    df->tok2 = w;
    if (*p == '"') {
        *w++ = *p++;
        while (*p && *p != '"')
            *w++ = *p++;
    } else {
        while (*p && !is_blank(*p))
            *w++ = *p++;
    }
    *w = '\0';
}

/* Reads the next line that holds more than blanks; 0 at the end of the file. A last line
 * without a line end is a line like any other. At most DF_LINE_SIZE - 1 characters of a
 * line are kept; the rest of a longer line is dropped. */
static int line_read(vx_datafile *df)
{
    for (;;) {
        if (df->at_end)
            return 0;
        int n = 0, c, any = 0;
        while ((c = text_getc(df)) != -1 && c != '\n') {
            any = 1;
            if (n < DF_LINE_SIZE - 1)
                df->line[n++] = (char)c;
        }
        df->line[n] = '\0';
        if (!any && c == -1)
            return 0;
        tokenise(df);
        if (df->tok1[0])
            return 1;
    }
}

/* ---- Members ---- */

static vx_int32 enum_value(const vx_uint8 *field, int t)
{
    if (t == DF_TYPE_ENUM_8)
        return *field;
    if (t == DF_TYPE_ENUM_16) {
        vx_uint16 v;
        memcpy(&v, field, 2);
        return v;
    }
    vx_int32 v;
    memcpy(&v, field, 4);
    return v;
}

/* The text of a member's value. */
static std::string value_text(const vx_file_struct_member *m, const vx_uint8 *field, int t)
{
    char buffer[256];
    buffer[0] = '\0';
    switch (t) {
    case DF_TYPE_INT_8: snprintf(buffer, sizeof buffer, "%d", (int)*(const vx_int8 *)field); break;
    case DF_TYPE_UINT_8: snprintf(buffer, sizeof buffer, "%u", (unsigned)*field); break;
    case DF_TYPE_INT_16: {
        vx_int16 v;
        memcpy(&v, field, 2);
        snprintf(buffer, sizeof buffer, "%d", (int)v);
        break;
    }
    case DF_TYPE_UINT_16: {
        vx_uint16 v;
        memcpy(&v, field, 2);
        snprintf(buffer, sizeof buffer, "%u", (unsigned)v);
        break;
    }
    case DF_TYPE_INT_32: {
        vx_int32 v;
        memcpy(&v, field, 4);
        snprintf(buffer, sizeof buffer, "%d", v);
        break;
    }
    case DF_TYPE_UINT_32: {
        vx_uint32 v;
        memcpy(&v, field, 4);
        snprintf(buffer, sizeof buffer, "%u", v);
        break;
    }
    case DF_TYPE_FIXED: {
        vx_int32 v;
        memcpy(&v, field, 4);
        snprintf(buffer, sizeof buffer, "%g", v / 65536.0);
        break;
    }
    case DF_TYPE_ANGLE: {
        vx_uint16 v;
        memcpy(&v, field, 2);
        snprintf(buffer, sizeof buffer, "%g", v * 360.0 / 65536.0);
        break;
    }
    case DF_TYPE_FLOAT:
    case DF_TYPE_FLOAT_FRACTION:
    case DF_TYPE_FLOAT_UFRACTION: {
        float v;
        memcpy(&v, field, 4);
        snprintf(buffer, sizeof buffer, "%g", (double)v);
        break;
    }
    case DF_TYPE_DOUBLE: {
        double v;
        memcpy(&v, field, 8);
        snprintf(buffer, sizeof buffer, "%g", v);
        break;
    }
    case DF_TYPE_FIXED_FRACTION: {
        vx_int16 v;
        memcpy(&v, field, 2);
        snprintf(buffer, sizeof buffer, "%g", v / 32768.0);
        break;
    }
    case DF_TYPE_FIXED_UFRACTION: {
        vx_uint16 v;
        memcpy(&v, field, 2);
        snprintf(buffer, sizeof buffer, "%g", v / 65536.0);
        break;
    }
    case DF_TYPE_ENUM_8:
    case DF_TYPE_ENUM_16:
    case DF_TYPE_ENUM_32: {
        vx_int32 v = enum_value(field, t);
        const vx_file_enum *e = (const vx_file_enum *)m->extra;
        for (vx_uint32 i = 0; e && i < e->nmembers; i++)
            if (e->members[i].value == v)
                return e->members[i].name;
        VxFailure("Unknown enum %d", v);
    }
    case DF_TYPE_STRUCT: return ((const vx_file_struct *)m->extra)->name;
    case DF_TYPE_ASCIZ: {
        const char *s;
        memcpy(&s, field, sizeof s);
        return s ? std::string("\"") + s + "\"" : std::string("NULL");
    }
    case DF_TYPE_COLOUR: {
        vx_uint32 v;
        memcpy(&v, field, 4);
        snprintf(buffer, sizeof buffer, "%d,%d,%d", (int)(v >> 16 & 0xFF), (int)(v >> 8 & 0xFF), (int)(v & 0xFF));
        break;
    }
    case DF_TYPE_COLOUR_ALPHA: {
        vx_uint32 v;
        memcpy(&v, field, 4);
        snprintf(buffer, sizeof buffer, "%d,%d,%d,%d", (int)(v >> 16 & 0xFF), (int)(v >> 8 & 0xFF),
                 (int)(v & 0xFF), (int)(v >> 24 & 0xFF));
        break;
    }
    default: {
        int n = _DfComponentCount(t);
        double c[4];
        if (t >= DF_TYPE_FIXED_VECTOR2 && t <= DF_TYPE_FIXED_VECTOR4) {
            for (int k = 0; k < n; k++) {
                vx_int32 v;
                memcpy(&v, field + 4 * k, 4);
                c[k] = v / 65536.0;
            }
        } else if (t >= DF_TYPE_FIXED_FVECTOR2 && t <= DF_TYPE_FIXED_FVECTOR4) {
            for (int k = 0; k < n; k++) {
                vx_int16 v;
                memcpy(&v, field + 2 * k, 2);
                c[k] = v / 32768.0;
            }
        } else if ((t >= DF_TYPE_FLOAT_VECTOR2 && t <= DF_TYPE_FLOAT_VECTOR4) ||
                   (t >= DF_TYPE_FLOAT_FVECTOR2 && t <= DF_TYPE_FLOAT_FVECTOR4)) {
            for (int k = 0; k < n; k++) {
                float v;
                memcpy(&v, field + 4 * k, 4);
                c[k] = v;
            }
        } else {
            VxFailure("Unknown member type %d", t);
        }
        if (n == 2)
            snprintf(buffer, sizeof buffer, "%g,%g", c[0], c[1]);
        else if (n == 3)
            snprintf(buffer, sizeof buffer, "%g,%g,%g", c[0], c[1], c[2]);
        else
            snprintf(buffer, sizeof buffer, "%g,%g,%g,%g", c[0], c[1], c[2], c[3]);
    }
    }
    return buffer;
}

static void members_write(vx_datafile *df, const vx_file_struct *str, const void *record, int level)
{
    for (vx_uint32 i = 0; i < str->nmembers; i++) {
        const vx_file_struct_member *m = &str->members[i];
        const vx_uint8 *field = (const vx_uint8 *)record + m->offset;
        int t = _DfConcreteType(df, m->type);
        std::string value = value_text(m, field, t);
        /* A type name of 10 or more characters still gets a blank before its value. */
        const char *type_name = DfMemberTypeName(m->type);
        out(df, "%*s%-10s%s%-40s # %s\n", 4 + 2 * level, "", type_name, strlen(type_name) >= 10 ? " " : "",
            value.c_str(), m->name);
        if (t == DF_TYPE_STRUCT)
            members_write(df, (const vx_file_struct *)m->extra, field, level + 1);
    }
}

static void struct_write_text(vx_datafile *df, const vx_file_struct *str, const void *record)
{
    out(df, "  struct    %s\n", str->name);
    members_write(df, str, record, 0);
}

static vx_uint32 members_size(vx_datafile *df, const vx_file_struct *str)
{
    vx_uint32 lines = 0;
    for (vx_uint32 i = 0; i < str->nmembers; i++) {
        lines++;
        if (_DfConcreteType(df, str->members[i].type) == DF_TYPE_STRUCT)
            lines += members_size(df, (const vx_file_struct *)str->members[i].extra);
    }
    return lines;
}

static vx_uint32 struct_size_text(vx_datafile *df, const vx_file_struct *str, const void *)
{
    return 1 + members_size(df, str);
}

/* Parses n comma-separated numbers of the token into c; false when there are fewer. */
static bool parse_numbers(const char *text, double *c, int n)
{
    const char *p = text;
    for (int k = 0; k < n; k++) {
        char *end;
        c[k] = VxStrToD(p, &end);
        if (end == p)
            return false;
        if (k < n - 1) {
            if (*end != ',')
                return false;
            p = end + 1;
        }
    }
    return true;
}

static void store16(vx_uint8 *field, vx_uint16 v)
{
    memcpy(field, &v, 2);
}

static void store32(vx_uint8 *field, vx_uint32 v)
{
    memcpy(field, &v, 4);
}

/* Finds the enum symbol of the member's value. Symbols are single tokens except a few
 * that hold blanks ("VX_LIGHT_VIEW | VX_LIGHT_POINT"); those are matched against the
 * rest of the line, so every value the writer writes reads back. */
static vx_int32 enum_lookup(vx_datafile *df, const vx_file_enum *e)
{
    for (vx_uint32 i = 0; e && i < e->nmembers; i++)
        if (strcmp(e->members[i].name, df->tok2) == 0)
            return e->members[i].value;
    const vx_file_enum_member *best = NULL;
    size_t best_length = 0;
    for (vx_uint32 i = 0; e && i < e->nmembers; i++) {
        const char *name = e->members[i].name;
        size_t n = strlen(name);
        if (n > best_length && strchr(name, ' ') && strncmp(df->rest, name, n) == 0 &&
            (df->rest[n] == '\0' || is_blank(df->rest[n]))) {
            best = &e->members[i];
            best_length = n;
        }
    }
    if (best)
        return best->value;
    VxFailure("Unknown enum string: %s", df->tok2);
}

static void members_read(vx_datafile *df, const vx_file_struct *str, void *record)
{
    for (vx_uint32 i = 0; i < str->nmembers; i++) {
        const vx_file_struct_member *m = &str->members[i];
        vx_uint8 *field = (vx_uint8 *)record + m->offset;
        int t = _DfConcreteType(df, m->type);
        if (!line_read(df))
            _DfShortRead(df, "Unexpected EOF in strructure");
        if (strcmp(df->tok1, DfMemberTypeName(m->type)) != 0)
            VxFailure("Unknown member identifer \"%s\"", df->tok1);
        const char *v = df->tok2;
        switch (t) {
        case DF_TYPE_INT_8: *field = (vx_uint8)VxStrToL(v, NULL, 0); break;
        case DF_TYPE_UINT_8: *field = (vx_uint8)VxStrToUL(v, NULL, 0); break;
        case DF_TYPE_INT_16: store16(field, (vx_uint16)VxStrToL(v, NULL, 0)); break;
        case DF_TYPE_UINT_16: store16(field, (vx_uint16)VxStrToUL(v, NULL, 0)); break;
        case DF_TYPE_INT_32: store32(field, (vx_uint32)VxStrToL(v, NULL, 0)); break;
        case DF_TYPE_UINT_32: store32(field, (vx_uint32)VxStrToUL(v, NULL, 0)); break;
        case DF_TYPE_FIXED: store32(field, (vx_uint32)_DfToInt32(VxStrToD(v, NULL) * 65536.0)); break;
        case DF_TYPE_ANGLE: store16(field, (vx_uint16)_DfToInt32(VxStrToD(v, NULL) * DEGREES_TO_ANGLE)); break;
        case DF_TYPE_FLOAT:
        case DF_TYPE_FLOAT_FRACTION:
        case DF_TYPE_FLOAT_UFRACTION: {
            float f = VxStrToF(v, NULL);
            memcpy(field, &f, 4);
            break;
        }
        case DF_TYPE_DOUBLE: {
            double d = VxStrToD(v, NULL);
            memcpy(field, &d, 8);
            break;
        }
        case DF_TYPE_FIXED_FRACTION: store16(field, (vx_uint16)_DfToInt16(VxStrToD(v, NULL) * 32768.0)); break;
        case DF_TYPE_FIXED_UFRACTION: store16(field, _DfToUint16(VxStrToD(v, NULL) * 65536.0)); break;
        case DF_TYPE_ENUM_8: *field = (vx_uint8)enum_lookup(df, (const vx_file_enum *)m->extra); break;
        case DF_TYPE_ENUM_16: store16(field, (vx_uint16)enum_lookup(df, (const vx_file_enum *)m->extra)); break;
        case DF_TYPE_ENUM_32: store32(field, (vx_uint32)enum_lookup(df, (const vx_file_enum *)m->extra)); break;
        case DF_TYPE_STRUCT: {
            const vx_file_struct *nested = (const vx_file_struct *)m->extra;
            if (strcmp(v, nested->name) != 0)
                VxFailure("Incorrect structure name \"%s\"", v);
            members_read(df, nested, field);
            break;
        }
        case DF_TYPE_ASCIZ: {
            char *s = NULL;
            if (v[0] == '"')
                s = VxResStrDup(_DfParent(df), v + 1);
            memcpy(field, &s, sizeof s);
            break;
        }
        case DF_TYPE_COLOUR:
        case DF_TYPE_COLOUR_ALPHA: {
            int n = t == DF_TYPE_COLOUR ? 3 : 4;
            long c[4] = {0, 0, 0, 0};
            const char *p = v;
            for (int k = 0; k < n; k++) {
                char *end;
                c[k] = VxStrToL(p, &end, 0);
                if (k < n - 1) {
                    if (*end != ',')
                        VxFailure("Incorrect colour");
                    p = end + 1;
                }
            }
            vx_uint32 value = (vx_uint32)c[0] << 16 | (vx_uint32)c[1] << 8 | (vx_uint32)c[2];
            if (n == 4)
                value |= (vx_uint32)c[3] << 24;
            store32(field, value);
            break;
        }
        default: {
            int n = _DfComponentCount(t);
            double c[4];
            if (!parse_numbers(v, c, n))
                VxFailure("Incorrect vector");
            for (int k = 0; k < n; k++) {
                if (t >= DF_TYPE_FIXED_VECTOR2 && t <= DF_TYPE_FIXED_VECTOR4) {
                    store32(field + 4 * k, (vx_uint32)_DfToInt32(c[k] * 65536.0));
                } else if (t >= DF_TYPE_FIXED_FVECTOR2 && t <= DF_TYPE_FIXED_FVECTOR4) {
                    store16(field + 2 * k, (vx_uint16)_DfToInt16(c[k] * 32768.0));
                } else if ((t >= DF_TYPE_FLOAT_VECTOR2 && t <= DF_TYPE_FLOAT_VECTOR4) ||
                           (t >= DF_TYPE_FLOAT_FVECTOR2 && t <= DF_TYPE_FLOAT_FVECTOR4)) {
                    float f = (float)c[k];
                    memcpy(field + 4 * k, &f, 4);
                } else {
                    VxFailure("Unknown member type %d", t);
                }
            }
        }
        }
    }
}

static void struct_read_text(vx_datafile *df, const vx_file_struct *str, void *record)
{
    if (!line_read(df))
        _DfShortRead(df, "Unexpected EOF in strructure");
    if (strcmp(df->tok1, "struct") != 0)
        VxFailure("Unknown text identifer \"%s\"", df->tok1);
    if (strcmp(df->tok2, str->name) != 0)
        VxFailure("Incorrect structure name \"%s\"", df->tok2);
    members_read(df, str, record);
}

/* ---- Chunks, counts, blocks, names ---- */

static void skip_text(vx_datafile *df, vx_uint32 length)
{
    for (vx_uint32 i = 0; i < length && line_read(df); i++) {
    }
}

static void chunk_write_text(vx_datafile *df, vx_uint32 id, vx_uint32 length)
{
    const char *name = DfChunkName(id);
    if (name)
        out(df, "*%-16s %u\n", name, length);
    else
        out(df, "*0x%08x %u\n", id, length);
}

static vx_int32 chunk_read_text(vx_datafile *df, vx_uint32 *length)
{
    if (!line_read(df))
        return -1;
    if (df->tok1[0] != '*')
        VxFailure("Chunk ID not found");
    const char *text = df->tok1 + 1;
    vx_uint32 id;
    if (text[0] == '0') {
        id = (vx_uint32)VxStrToUL(text, NULL, 0);
    } else {
        id = DF_CHUNK_NAMED_COUNT;
        for (vx_uint32 i = 0; i < DF_CHUNK_NAMED_COUNT; i++) {
            if (strcmp(DfChunkName(i), text) == 0) {
                id = i;
                break;
            }
        }
        if (id == DF_CHUNK_NAMED_COUNT)
            VxFailure("Chunk ID not known: %s", text);
    }
    long n = VxStrToL(df->tok2, NULL, 0);
    /* Every line of a chunk takes at least one character. */
    if (n < 0)
        VxFailure("Chunk %s of %ld lines runs past the end of %s", df->tok1 + 1, n, df->file->name);
    if ((vx_uint64)n > _DfRemaining(df))
        _DfShortRead(df, "Chunk %s of %ld lines runs past the end of %s", df->tok1 + 1, n, df->file->name);
    *length = (vx_uint32)n;
    return (vx_int32)id;
}

static void count_write_text(vx_datafile *df, vx_uint32 count)
{
    out(df, " count %u\n", count);
}

static vx_uint32 count_read_text(vx_datafile *df)
{
    if (!line_read(df) || strcmp(df->tok1, "count") != 0)
        VxFailure("no element count for chunk");
    unsigned long count = VxStrToUL(df->tok2, NULL, 0);
    if (count > _DfRemaining(df))
        _DfShortRead(df, "Element count %lu is more than %s holds", count, df->file->name);
    return (vx_uint32)count;
}

static vx_uint32 count_size_text(vx_datafile *)
{
    return 1;
}

static void block_write_text(vx_datafile *df, const void *data, vx_uint32 elements, vx_int32 stride,
                             vx_uint32 rows, vx_uint32 size)
{
    vx_uint64 n = (vx_uint64)elements * rows;
    out(df, "  block %u\n", (vx_uint32)n);
    out(df, "  size %u\n", size);
    vx_boolean from_scratch;
    const vx_uint8 *run = _DfBlockGather(data, elements, stride, rows, size, &from_scratch);
    vx_uint64 bytes = n * size;
    static const char hex[] = "0123456789abcdef";
    for (vx_uint64 at = 0; at < bytes; at += 32) {
        char line[32 + 2 * 32 + 2];
        int len = snprintf(line, sizeof line, "    %08x: ", (unsigned)at);
        for (vx_uint64 k = at; k < bytes && k < at + 32; k++) {
            line[len++] = hex[run[k] >> 4];
            line[len++] = hex[run[k] & 15];
        }
        line[len++] = '\n';
        if (VxFileWrite(line, 1, (size_t)len, df->file) != (size_t)len)
            df->write_failed = 1;
    }
    if (from_scratch)
        VxScratchFree((void *)run);
}

static int hex_digit(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

static void *block_read_text(vx_datafile *df, void *buffer, vx_uint32 *count, vx_uint32 size, vx_uint8 res_class)
{
    if (!line_read(df) || strcmp(df->tok1, "block") != 0)
        VxFailure("no block");
    vx_uint32 n = (vx_uint32)VxStrToUL(df->tok2, NULL, 0);
    if (!line_read(df) || strcmp(df->tok1, "size") != 0)
        VxFailure("no size");
    vx_uint32 s = (vx_uint32)VxStrToUL(df->tok2, NULL, 0);
    if (s != size)
        VxFailure("block size mismatch");
    vx_uint64 bytes = (vx_uint64)n * s;
    /* Every byte takes two characters in the file. */
    if (bytes > _DfRemaining(df) / 2)
        _DfShortRead(df, "Block of %u elements of %u bytes runs past the end of %s", n, s, df->file->name);
    vx_uint8 *block =
        (vx_uint8 *)_DfBlockBuffer(df, buffer, count, n, s, res_class, "DfBlockReadText: block too long: %d");

    vx_uint64 filled = 0;
    while (filled < bytes) {
        if (!line_read(df))
            _DfShortRead(df, "Unexpected EOF in block");
        char *end;
        unsigned long address = VxStrToUL(df->tok1, &end, 16);
        if (*end != ':' || address != filled)
            VxFailure("block address mismatch");
        for (const char *p = df->tok2; *p; p += 2) {
            int hi = hex_digit(p[0]), lo = hi < 0 ? -1 : hex_digit(p[1]);
            if (hi < 0 || lo < 0)
                VxFailure("block data not hexadecimal");
            if (filled >= bytes)
                VxFailure("block data longer than its count");
            block[filled++] = (vx_uint8)(hi << 4 | lo);
        }
    }
    _DfSwapElements(block, n, s);
    return block;
}

static vx_uint32 block_size_text(vx_datafile *, const void *, vx_uint32 elements, vx_int32, vx_uint32 rows,
                                 vx_uint32 size)
{
    vx_uint64 bytes = (vx_uint64)elements * rows * size;
    return (vx_uint32)((bytes + 31) / 32 + 2);
}

static void name_write_text(vx_datafile *df, const char *name)
{
    out(df, "  name \"%s\"\n", name ? name : "NULL");
}

static char *name_read_text(vx_datafile *df, char *name)
{
    if (!line_read(df) || strcmp(df->tok1, "name") != 0)
        VxFailure("no name");
    if (df->tok2[0] != '"')
        VxFailure("no name string");
    VxSprintfN(name, DF_NAME_SIZE, "%s", df->tok2 + 1);
    return name;
}

static vx_uint32 name_size_text(vx_datafile *, const char *)
{
    return 1;
}

const vx_file_primitives _DfPrimitivesWriteText = {
    "Write Text",
    skip_text,
    chunk_write_text,
    _DfStubChunkRead,
    count_write_text,
    _DfStubCountRead,
    count_size_text,
    struct_write_text,
    _DfStubStructRead,
    struct_size_text,
    block_write_text,
    _DfStubBlockRead,
    block_size_text,
    name_write_text,
    _DfStubNameRead,
    name_size_text,
};

const vx_file_primitives _DfPrimitivesReadText = {
    "Read Text",
    skip_text,
    _DfStubChunkWrite,
    chunk_read_text,
    _DfStubCountWrite,
    count_read_text,
    count_size_text,
    _DfStubStructWrite,
    struct_read_text,
    struct_size_text,
    _DfStubBlockWrite,
    block_read_text,
    block_size_text,
    _DfStubNameWrite,
    name_read_text,
    name_size_text,
};
