/*
 * vxlexer.h -- a small lexer over a stack of text sources (files and strings), with a
 * caller's keyword table, an optional comment character and an error callback, and
 * the parsers of numbers, vectors and matrices built on it.
 *
 * Lexical errors become error tokens carrying their message; parse errors go to the
 * error callback and yield 0; nothing here raises a diagnostic. Material scripts, the
 * system configuration and the token/value text parser read with it.
 *
 * Platform services: none (files come through the installed file system).
 */
#pragma once

#include "vorlex/core/fw/vxfile.h"
#include "vorlex/core/fw/vxtypes.h"

/* Token kinds; 32 to 126 are the printable characters themselves. */
#define VX_LEXER_EOF 0
#define VX_LEXER_ERROR 1
#define VX_LEXER_IDENT 2
#define VX_LEXER_STRING 3
#define VX_LEXER_INTEGER 4
#define VX_LEXER_REAL 5
#define VX_LEXER_KEYWORD_BASE 128 /* caller keywords take kinds from here on */

/* Size of the text buffer: identifiers and strings keep at most 255 characters. */
#define VX_LEXER_BUFFER_SIZE 256

typedef struct vx_lexer vx_lexer;
typedef struct vx_lexer_source vx_lexer_source;

typedef struct vx_lexer_keyword {
    const char *name;
    vx_int32 kind;
} vx_lexer_keyword;

typedef void vx_lexer_getchar_cbfn(vx_lexer_source *source);
typedef void vx_lexer_advance_cbfn(vx_lexer *lexer);
typedef void vx_lexer_error_cbfn(vx_lexer *lexer, const char *message);

/* One text source, a resource under its lexer. */
struct vx_lexer_source {
    vx_lexer_source *next; /* the next outer source */
    const char *name;      /* for positions; may be null */
    vx_int32 line;         /* from 1 */
    vx_int32 next_char;    /* the current character; -1 at the end */
    vx_lexer_getchar_cbfn *getchar;
    union {
        vx_file *file;    /* a file source: the file, a child of the source */
        const char *text; /* a string source: the next character */
    } input;
};

typedef struct vx_lexer_token {
    vx_int32 kind;
    union {
        char *string;      /* identifier or string text (the lexer's buffer) */
        vx_int64 integer;
        vx_float real;     /* in the low 32 bits */
        const char *error; /* message of an error token */
    } v;
} vx_lexer_token;

struct vx_lexer {
    vx_lexer_source *source; /* innermost first */
    vx_lexer_token current;
    const vx_lexer_keyword *keywords;
    vx_int32 nkeywords;
    char comment;
    vx_lexer_advance_cbfn *advance;
    char *string_buffer;
    vx_int32 string_buffer_size;
    vx_lexer_error_cbfn *error;
};

vx_lexer *VxLexerAllocate(const vx_lexer_keyword *keywords, vx_int32 nkeywords); /* null when out of memory */
void VxLexerFree(vx_lexer *lexer);                        /* frees its sources, closing their files */
char VxLexerCommentSet(vx_lexer *lexer, char comment);    /* 0 for none; returns the previous one */
/* Null restores the default (which does nothing); returns the previous callback, null
 * when it was the default. */
vx_lexer_error_cbfn *VxLexerErrorSet(vx_lexer *lexer, vx_lexer_error_cbfn *error);
/* Pushes a file (text mode, current file system) as the innermost source with its first
 * character read; VX_ERR_FAIL when it cannot be opened, VX_ERR_NO_MEMORY. */
vx_error VxLexerPushFile(vx_lexer *lexer, const char *file);
/* Pushes text (null is an empty source); the text must outlive the source. */
vx_error VxLexerPushString(vx_lexer *lexer, const char *text, const char *name);
vx_lexer_source *VxLexerPop(vx_lexer *lexer); /* frees the innermost source; null when none */
/* Reports that the current token is not of kind expected (unless it is an error token
 * itself), then skips to a token of that kind or the end; returns the current kind. */
vx_int32 VxLexerTokenError(vx_lexer *lexer, vx_int32 expected);
void VxLexerPosition(vx_lexer *lexer, char *buffer, size_t size); /* "name:line " or "" */
vx_int32 VxLexerDumpSet(void);                                    /* does nothing; 0 */

/* Reads the next token into lexer->current. */
static inline void VxLexerAdvance(vx_lexer *lexer)
{
    lexer->advance(lexer);
}

/* Parsers: an optional '+', an optional '-', then the number; they always advance past
 * the number (or the wrong token) and give 0 after reporting an error. */
vx_int32 VxParseInteger(vx_lexer *lexer);
vx_fixed VxParseFixed(vx_lexer *lexer);
vx_float VxParseFloat(vx_lexer *lexer);
/* "[a, b, ...]" of up to n numbers: the number read, or n + 1 when the list is longer. */
vx_int32 VxParseVectorFixed(vx_lexer *lexer, vx_fixed *out, vx_int32 n);
vx_int32 VxParseVectorFloat(vx_lexer *lexer, vx_float *out, vx_int32 n);
/* "[[..], [..]]" of up to rows vectors of stride numbers, row i at out + i * stride: the
 * rows read, or rows when the list is longer. */
vx_int32 VxParseMatrixFixed(vx_lexer *lexer, vx_fixed *out, vx_int32 stride, vx_int32 rows);
vx_int32 VxParseMatrixFloat(vx_lexer *lexer, vx_float *out, vx_int32 stride, vx_int32 rows);
