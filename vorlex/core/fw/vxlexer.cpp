/*
 * vxlexer.cpp -- the lexer and the number, vector and matrix parsers.
 */
#include "vorlex/core/fw/vxlexer.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxfw.h"
#include "vorlex/core/fw/vxlist.h"
#include "vorlex/core/fw/vxres.h"

/* Numbers keep one character less than the buffer's text limit. */
#define NUMBER_MAX (VX_LEXER_BUFFER_SIZE - 2)

static void error_nothing(vx_lexer *lexer, const char *message)
{
    (void)lexer;
    (void)message;
}

static int is_letter(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

static int is_digit(int c)
{
    return c >= '0' && c <= '9';
}

static int is_number_char(int c)
{
    return is_digit(c) || c == '.' || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f') || c == 'X' || c == 'x';
}

static int is_white(int c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == 26;
}

static int fold(int c)
{
    return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
}

static void file_getchar(vx_lexer_source *s)
{
    s->next_char = VxFileGetChar(s->input.file);
    if (s->next_char < 0)
        s->next_char = -1;
}

static void string_getchar(vx_lexer_source *s)
{
    if (s->input.text && *s->input.text)
        s->next_char = (vx_uint8)*s->input.text++;
    else
        s->next_char = -1;
}

static void next(vx_lexer_source *s)
{
    s->getchar(s);
}

static vx_int32 keyword_kind(vx_lexer *l, const char *text)
{
    for (vx_int32 i = 0; i < l->nkeywords; i++) {
        const char *k = l->keywords[i].name;
        /* The first character must match exactly, the rest without regard to case. */
        if (k[0] != text[0])
            continue;
        const char *a = k + 1, *b = text + 1;
        while (*a && *b && fold((vx_uint8)*a) == fold((vx_uint8)*b))
            a++, b++;
        if (*a == '\0' && *b == '\0')
            return l->keywords[i].kind;
    }
    return VX_LEXER_IDENT;
}

static void set_error(vx_lexer *l, const char *message)
{
    l->current.kind = VX_LEXER_ERROR;
    l->current.v.error = message;
}

static void lex_string(vx_lexer *l, vx_lexer_source *s)
{
    char *buf = l->string_buffer;
    int n = 0;
    next(s); /* the opening quote */
    for (;;) {
        int c = s->next_char;
        if (c == '"') {
            next(s);
            buf[n] = '\0';
            l->current.kind = VX_LEXER_STRING;
            l->current.v.string = buf;
            return;
        }
        if (c == '\n' || c < 0) {
            set_error(l, "Unterminated string");
            return;
        }
        if (n >= l->string_buffer_size - 1) {
            /* Too long: drop the rest of the string so that it gives one error. */
            while (s->next_char >= 0 && s->next_char != '\n' && s->next_char != '"')
                next(s);
            if (s->next_char == '"')
                next(s);
            set_error(l, "Unterminated string");
            return;
        }
        buf[n++] = (char)c;
        next(s);
    }
}

static void lex_word(vx_lexer *l, vx_lexer_source *s)
{
    char *buf = l->string_buffer;
    int n = 0;
    /* A longer word is cut: its rest is lexed as the next token. */
    while (n < l->string_buffer_size - 1 &&
           (is_letter(s->next_char) || is_digit(s->next_char) || s->next_char == '_')) {
        buf[n++] = (char)s->next_char;
        next(s);
    }
    buf[n] = '\0';
    l->current.kind = keyword_kind(l, buf);
    l->current.v.string = buf;
}

static void lex_number(vx_lexer *l, vx_lexer_source *s)
{
    char *buf = l->string_buffer;
    int n = 0, real = 0;
    while (n < NUMBER_MAX && is_number_char(s->next_char)) {
        if (s->next_char == '.')
            real = 1;
        buf[n++] = (char)s->next_char;
        next(s);
    }
    buf[n] = '\0';
    if (real) {
        l->current.kind = VX_LEXER_REAL;
        l->current.v.integer = 0;
        l->current.v.real = VxStrToF(buf, NULL);
        return;
    }
    long long value = 0;
    if (buf[0] == '0' && (buf[1] == 'x' || buf[1] == 'X')) {
        unsigned long long u = 0;
        if (sscanf(buf + 2, "%llx", &u) == 1)
            value = (long long)u;
    } else if (sscanf(buf, "%lld", &value) != 1) {
        value = 0;
    }
    l->current.kind = VX_LEXER_INTEGER;
    l->current.v.integer = value;
}

static void lexer_advance(vx_lexer *l)
{
    for (;;) {
        vx_lexer_source *s = l->source;
        if (!s) {
            l->current.kind = VX_LEXER_EOF;
            l->current.v.integer = 0;
            return;
        }
        int c = s->next_char;
        if (c < 0) {
            VxLexerPop(l);
            continue;
        }
        if (l->comment && c == (vx_uint8)l->comment) {
            while (s->next_char >= 0 && s->next_char != '\n')
                next(s);
            continue;
        }
        if (c == '\n') {
            s->line++;
            next(s);
            continue;
        }
        if (is_white(c)) {
            next(s);
            continue;
        }
        if (c == '"') {
            lex_string(l, s);
            return;
        }
        if (is_letter(c) || c == '_') {
            lex_word(l, s);
            return;
        }
        if (is_digit(c)) {
            lex_number(l, s);
            return;
        }
        next(s);
        if (c >= 32 && c <= 126) {
            l->current.kind = c;
            l->current.v.integer = 0;
        } else {
            set_error(l, "Unexpected character");
        }
        return;
    }
}

vx_lexer *VxLexerAllocate(const vx_lexer_keyword *keywords, vx_int32 nkeywords)
{
    vx_lexer *l = (vx_lexer *)VxResAllocate(fw.res, sizeof *l, VX_MEMORY_LEXER);
    if (!l)
        return NULL;
    l->keywords = keywords;
    l->nkeywords = keywords ? nkeywords : 0;
    l->advance = lexer_advance;
    l->error = error_nothing;
    l->string_buffer = (char *)VxResAllocate(l, VX_LEXER_BUFFER_SIZE, VX_MEMORY_LEXER);
    if (!l->string_buffer) {
        VxResFree(l);
        return NULL;
    }
    l->string_buffer_size = VX_LEXER_BUFFER_SIZE;
    return l;
}

void VxLexerFree(vx_lexer *lexer)
{
    VxResFree(lexer);
}

char VxLexerCommentSet(vx_lexer *lexer, char comment)
{
    char old = lexer->comment;
    lexer->comment = comment;
    return old;
}

vx_lexer_error_cbfn *VxLexerErrorSet(vx_lexer *lexer, vx_lexer_error_cbfn *error)
{
    vx_lexer_error_cbfn *old = lexer->error;
    lexer->error = error ? error : error_nothing;
    return old == error_nothing ? NULL : old;
}

static vx_lexer_source *push_source(vx_lexer *l, const char *name, vx_lexer_getchar_cbfn *getchar)
{
    vx_lexer_source *s = (vx_lexer_source *)VxResAllocate(l, sizeof *s, VX_MEMORY_LEXER);
    if (!s)
        return NULL;
    s->name = name;
    s->line = 1;
    s->getchar = getchar;
    s->next = l->source;
    l->source = s;
    return s;
}

vx_error VxLexerPushFile(vx_lexer *lexer, const char *file)
{
    int mode = VX_FS_MODE_TEXT;
    vx_file *f = VxFileOpenRead(file, 0, NULL, &mode);
    if (!f)
        return VX_ERR_FAIL;
    vx_lexer_source *s = push_source(lexer, NULL, file_getchar);
    if (!s) {
        VxFileClose(f);
        return VX_ERR_NO_MEMORY;
    }
    VxResAdd(s, f);
    s->input.file = f;
    s->name = f->name; /* lives as long as the source */
    next(s);
    return 0;
}

vx_error VxLexerPushString(vx_lexer *lexer, const char *text, const char *name)
{
    vx_lexer_source *s = push_source(lexer, name, string_getchar);
    if (!s)
        return VX_ERR_NO_MEMORY;
    s->input.text = text;
    next(s);
    return 0;
}

vx_lexer_source *VxLexerPop(vx_lexer *lexer)
{
    vx_lexer_source *s = lexer->source;
    if (!s)
        return NULL;
    lexer->source = s->next;
    VxResFree(s); /* closes a file source's file */
    return s;
}

static const char *keyword_name(vx_lexer *l, vx_int32 kind)
{
    for (vx_int32 i = 0; i < l->nkeywords; i++)
        if (l->keywords[i].kind == kind)
            return l->keywords[i].name;
    return NULL;
}

vx_int32 VxLexerTokenError(vx_lexer *lexer, vx_int32 expected)
{
    if (lexer->current.kind != VX_LEXER_ERROR) {
        char message[256];
        const char *name;
        switch (expected) {
        case VX_LEXER_EOF: VxSprintfN(message, sizeof message, "expected end of file"); break;
        case VX_LEXER_ERROR:
            /* Only an error token carries a message, and it is never reported here. */
            VxSprintfN(message, sizeof message, "expected an error token");
            break;
        case VX_LEXER_IDENT: VxSprintfN(message, sizeof message, "expected an identifier"); break;
        case VX_LEXER_STRING: VxSprintfN(message, sizeof message, "expected a string"); break;
        case VX_LEXER_INTEGER: VxSprintfN(message, sizeof message, "expected an integer"); break;
        case VX_LEXER_REAL: VxSprintfN(message, sizeof message, "expected a real number"); break;
        default:
            if (expected >= 32 && expected <= 126)
                VxSprintfN(message, sizeof message, "expected '%c'", expected);
            else if (expected < VX_LEXER_KEYWORD_BASE)
                VxSprintfN(message, sizeof message, "expected unknown token %d", expected);
            else if ((name = keyword_name(lexer, expected)) != NULL)
                VxSprintfN(message, sizeof message, "expected '%s'", name);
            else
                VxSprintfN(message, sizeof message, "expected unknown keyword %d", expected);
            break;
        }
        lexer->error(lexer, message);
    }
    while (lexer->current.kind != expected && lexer->current.kind != VX_LEXER_EOF)
        VxLexerAdvance(lexer);
    return lexer->current.kind;
}

void VxLexerPosition(vx_lexer *lexer, char *buffer, size_t size)
{
    if (!buffer || size == 0)
        return;
    vx_lexer_source *s = lexer->source;
    if (s && s->name)
        VxSprintfN(buffer, size, "%s:%d ", s->name, s->line);
    else
        buffer[0] = '\0';
}

vx_int32 VxLexerDumpSet(void)
{
    return 0;
}

/* The sign in front of a number: an optional '+', then an optional '-'. */
static int parse_sign(vx_lexer *l)
{
    if (l->current.kind == '+')
        VxLexerAdvance(l);
    if (l->current.kind == '-') {
        VxLexerAdvance(l);
        return 1;
    }
    return 0;
}

vx_int32 VxParseInteger(vx_lexer *lexer)
{
    int negative = parse_sign(lexer);
    vx_int32 value = 0;
    if (lexer->current.kind == VX_LEXER_INTEGER)
        value = (vx_int32)lexer->current.v.integer;
    else
        lexer->error(lexer, "expecting an integer");
    VxLexerAdvance(lexer);
    return negative ? -value : value;
}

/* A real as 16.16 fixed, truncated towards zero; a value out of the fixed range
 * (1e10, an overflowed "1e999") saturates and NaN gives 0, rather than converting out of
 * range, which is undefined. */
static vx_fixed fixed_of_real(vx_float real)
{
    double v = (double)real * 65536.0;
    if (v != v)
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return (vx_fixed)v;
}

vx_fixed VxParseFixed(vx_lexer *lexer)
{
    int negative = parse_sign(lexer);
    vx_fixed value = 0;
    if (lexer->current.kind == VX_LEXER_INTEGER)
        value = (vx_fixed)((vx_uint32)lexer->current.v.integer << 16);
    else if (lexer->current.kind == VX_LEXER_REAL)
        value = fixed_of_real(lexer->current.v.real);
    else
        lexer->error(lexer, "expecting a fixed");
    VxLexerAdvance(lexer);
    return negative ? -value : value;
}

vx_float VxParseFloat(vx_lexer *lexer)
{
    int negative = parse_sign(lexer);
    vx_float value = 0.0f;
    if (lexer->current.kind == VX_LEXER_INTEGER)
        value = (vx_float)lexer->current.v.integer;
    else if (lexer->current.kind == VX_LEXER_REAL)
        value = lexer->current.v.real;
    else
        lexer->error(lexer, "expecting a float");
    VxLexerAdvance(lexer);
    return negative ? -value : value;
}

/* Expects kind: consumes it, or reports and skips to it (an error token already
 * reported itself) and consumes it when found. */
static void expect(vx_lexer *l, vx_int32 kind)
{
    if (l->current.kind != kind)
        VxLexerTokenError(l, kind);
    if (l->current.kind == kind)
        VxLexerAdvance(l);
}

/* One bracketed list of up to n elements read by element(l, i); the number of
 * elements before ']', or n + 1 when the list goes on. */
template <typename Element> static vx_int32 parse_list(vx_lexer *l, vx_int32 n, Element element)
{
    expect(l, '[');
    if (l->current.kind == VX_LEXER_EOF)
        return 0;
    for (vx_int32 i = 0; i < n; i++) {
        element(i);
        if (l->current.kind == ',') {
            VxLexerAdvance(l);
        } else if (l->current.kind == ']') {
            VxLexerAdvance(l);
            return i + 1;
        } else {
            expect(l, ',');
            if (l->current.kind == VX_LEXER_EOF)
                return i + 1;
        }
    }
    if (l->current.kind == ']') {
        VxLexerAdvance(l);
        return n;
    }
    expect(l, ']');
    return n + 1;
}

vx_int32 VxParseVectorFixed(vx_lexer *lexer, vx_fixed *out, vx_int32 n)
{
    return parse_list(lexer, n, [&](vx_int32 i) { out[i] = VxParseFixed(lexer); });
}

vx_int32 VxParseVectorFloat(vx_lexer *lexer, vx_float *out, vx_int32 n)
{
    return parse_list(lexer, n, [&](vx_int32 i) { out[i] = VxParseFloat(lexer); });
}

vx_int32 VxParseMatrixFixed(vx_lexer *lexer, vx_fixed *out, vx_int32 stride, vx_int32 rows)
{
    vx_int32 r = parse_list(lexer, rows, [&](vx_int32 i) { VxParseVectorFixed(lexer, out + i * stride, stride); });
    return r > rows ? rows : r;
}

vx_int32 VxParseMatrixFloat(vx_lexer *lexer, vx_float *out, vx_int32 stride, vx_int32 rows)
{
    vx_int32 r = parse_list(lexer, rows, [&](vx_int32 i) { VxParseVectorFloat(lexer, out + i * stride, stride); });
    return r > rows ? rows : r;
}
