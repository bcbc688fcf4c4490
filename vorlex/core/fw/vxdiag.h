/*
 * vxdiag.h -- diagnostics, the levelled log and formatted output.
 *
 * Diagnostics (warnings, failures, fatal errors, failed assertions) are formatted into
 * one static buffer and handed to the installed diagnostic handler; a failure never
 * returns in this system. Log messages pass to the installed log handler when their
 * level (1 error .. 5 verbose) is at most the current level.
 *
 * Platform services: SDL2's log (the default log handler), the process's standard
 * error stream and exit (the default diagnostic handler).
 */
#pragma once

#include <stdarg.h>

#include "vorlex/core/fw/vxtypes.h"

typedef void vx_diag_warning_cbfn(const char *message);
typedef void vx_diag_failure_cbfn(const char *message);

typedef struct vx_diaghandler {
    const char *identifier;
    vx_diag_warning_cbfn *warning;
    vx_diag_failure_cbfn *failure;
} vx_diaghandler;

typedef int vx_log_cbfn(int level, const char *category, const char *format, va_list args);

typedef struct vx_loghandler {
    const char *identifier;
    vx_log_cbfn *log;
} vx_loghandler;

/* Log levels. */
#define VX_LOG_ERROR 1
#define VX_LOG_WARNING 2
#define VX_LOG_INFO 3
#define VX_LOG_DEBUG 4
#define VX_LOG_VERBOSE 5

/* SDL log category of the library's messages (SDL_LOG_CATEGORY_CUSTOM). */
#define VX_LOG_SDL_CATEGORY 19

/* Size of the diagnostic text buffer; longer texts are cut. */
#define VX_DIAG_BUFFER_SIZE 1024

/* Diagnostics. */
void VxWarning(const char *format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void VxFailure(const char *format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void VxFatal(const char *file, int line, const char *format, ...) __attribute__((format(printf, 3, 4)));
[[noreturn]] void _VxAssert(const char *condition, const char *file, unsigned line);
[[noreturn]] void _VxUAssert(const char *condition, const char *file, unsigned line);
void VxDebugBreak(void); /* returns at once without a debugger */

#define VX_ASSERT(c) ((c) ? (void)0 : _VxAssert(#c, __FILE__, __LINE__))
#define VX_UASSERT(c) ((c) ? (void)0 : _VxUAssert(#c, __FILE__, __LINE__))
/* An assertion with a text of its own in place of the condition. */
#define VX_ASSERT_MSG(c, text) ((c) ? (void)0 : _VxUAssert(text, __FILE__, __LINE__))

/* Log. */
int VxLogLevelSet(int level); /* above 5 stores 5; returns the previous level */
int VxLogLevelGet(void);
int VxLogV(int level, const char *category, const char *format, va_list args);
int VxLog(int level, const char *category, const char *format, ...) __attribute__((format(printf, 3, 4)));
void VxLogError(const char *category, const char *format, ...) __attribute__((format(printf, 2, 3)));
void VxLogWarning(const char *category, const char *format, ...) __attribute__((format(printf, 2, 3)));
void VxLogInfo(const char *category, const char *format, ...) __attribute__((format(printf, 2, 3)));
void VxLogDebug(const char *category, const char *format, ...) __attribute__((format(printf, 2, 3)));
void VxLogVerbose(const char *category, const char *format, ...) __attribute__((format(printf, 2, 3)));
int VxLogPrintf(const char *format, ...) __attribute__((format(printf, 1, 2))); /* to stderr, unfiltered */

/* Formatted output; a negative runtime result becomes -1. */
int VxSprintf(char *buffer, const char *format, ...) __attribute__((format(printf, 2, 3)));
int VxVSprintf(char *buffer, const char *format, va_list args);
int VxSprintfN(char *buffer, size_t size, const char *format, ...) __attribute__((format(printf, 3, 4)));
int VxVSprintfN(char *buffer, size_t size, const char *format, va_list args);
int VxSScanf(const char *input, const char *format, ...);
int VxVSScanf(const char *input, const char *format, va_list args);

/* Last error: stored, never read by the library itself. */
void VxLastErrorSet(vx_int32 code, vx_intptr value);
vx_int32 VxLastErrorGet(void);

/* Floating point. */
vx_float VxFloatFloor(vx_float x);
vx_float VxFloatCeil(vx_float x);
vx_float VxFloatSqrt(vx_float x);
vx_float VxFloatPow(vx_float x, vx_float y);
vx_float VxFloatAtan2(vx_float y, vx_float x);

/* The default handlers, "Stdio DiagHandler" and "Stdio LogHandler". */
extern vx_diaghandler _VxStdioDiagHandler;
extern vx_loghandler _VxStdioLogHandler;
