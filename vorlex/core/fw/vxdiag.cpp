/*
 * vxdiag.cpp -- diagnostics, the levelled log, formatted output, the default handlers.
 */
#include "vorlex/core/fw/vxdiag.h"

#include <SDL.h>
#include <math.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vorlex/core/fw/vxfw.h"

/* One static buffer receives every diagnostic text before it is handed on. It is larger
 * than the texts the library writes so that source paths and conditions fit; anything
 * longer is cut, never written past the end. */
static char diag_buffer[VX_DIAG_BUFFER_SIZE];

static int bounded_append(int used, const char *format, va_list args)
{
    if (used >= (int)sizeof diag_buffer - 1)
        return used;
    int n = vsnprintf(diag_buffer + used, sizeof diag_buffer - used, format, args);
    if (n < 0)
        return used;
    used += n;
    return used < (int)sizeof diag_buffer ? used : (int)sizeof diag_buffer - 1;
}

static int bounded_appendf(int used, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    used = bounded_append(used, format, args);
    va_end(args);
    return used;
}

[[noreturn]] static void hand_failure(void)
{
    if (!fw.diag || !fw.diag->failure)
        abort();
    fw.diag->failure(diag_buffer);
    /* The installed failure entry must not return; make sure of it. */
    abort();
}

void VxWarning(const char *format, ...)
{
    va_list args;
    int used = bounded_appendf(0, "Warning: ");
    va_start(args, format);
    bounded_append(used, format, args);
    va_end(args);
    if (!fw.diag || !fw.diag->warning)
        abort();
    fw.diag->warning(diag_buffer);
}

void VxFailure(const char *format, ...)
{
    va_list args;
    int used = bounded_appendf(0, "Failure: ");
    va_start(args, format);
    bounded_append(used, format, args);
    va_end(args);
    hand_failure();
}

void VxFatal(const char *file, int line, const char *format, ...)
{
    va_list args;
    int used = bounded_appendf(0, "FATAL %s:%d\n", file, line);
    va_start(args, format);
    bounded_append(used, format, args);
    va_end(args);
    hand_failure();
}

void _VxAssert(const char *condition, const char *file, unsigned line)
{
    bounded_appendf(0, "ASSERTION FAILED %s:%d: \"%s\"\n", file, (int)line, condition);
    hand_failure();
}

void _VxUAssert(const char *condition, const char *file, unsigned line)
{
    _VxAssert(condition, file, line);
}

void VxDebugBreak(void)
{
    /* Only break when a debugger is attached: a SIGTRAP with none would end the game. */
    FILE *status = fopen("/proc/self/status", "r");
    if (!status)
        return;
    char line[256];
    int traced = 0;
    while (fgets(line, sizeof line, status)) {
        if (strncmp(line, "TracerPid:", 10) == 0) {
            traced = atoi(line + 10) != 0;
            break;
        }
    }
    fclose(status);
    if (traced)
        raise(SIGTRAP);
}

int VxLogLevelSet(int level)
{
    int old = fw.log_level;
    if (level > 5)
        level = 5;
    fw.log_level = (vx_uint8)level;
    return old;
}

int VxLogLevelGet(void)
{
    return fw.log_level;
}

int VxLogV(int level, const char *category, const char *format, va_list args)
{
    if (level > fw.log_level)
        return level;
    if (!fw.log || !fw.log->log)
        return level;
    return fw.log->log(level, category, format, args);
}

int VxLog(int level, const char *category, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int r = VxLogV(level, category, format, args);
    va_end(args);
    return r;
}

#define LOG_AT(fn, level)                              \
    void fn(const char *category, const char *format, ...) \
    {                                                  \
        va_list args;                                  \
        va_start(args, format);                        \
        VxLogV(level, category, format, args);         \
        va_end(args);                                  \
    }
LOG_AT(VxLogError, VX_LOG_ERROR)
LOG_AT(VxLogWarning, VX_LOG_WARNING)
LOG_AT(VxLogInfo, VX_LOG_INFO)
LOG_AT(VxLogDebug, VX_LOG_DEBUG)
LOG_AT(VxLogVerbose, VX_LOG_VERBOSE)
#undef LOG_AT

int VxLogPrintf(const char *format, ...)
{
    /* Formats into this thread's scratch string; longer output is cut at its size. */
    char *text = VxScratchString();
    va_list args;
    va_start(args, format);
    int n = VxVSprintfN(text, VX_SCRATCH_STRING_SIZE, format, args);
    va_end(args);
    if (n < 0)
        return -1;
    fwrite(text, 1, (size_t)n, stderr);
    return n;
}

int VxSprintf(char *buffer, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int n = VxVSprintf(buffer, format, args);
    va_end(args);
    return n;
}

int VxVSprintf(char *buffer, const char *format, va_list args)
{
    int n = vsprintf(buffer, format, args);
    return n < 0 ? -1 : n;
}

int VxSprintfN(char *buffer, size_t size, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int n = VxVSprintfN(buffer, size, format, args);
    va_end(args);
    return n;
}

int VxVSprintfN(char *buffer, size_t size, const char *format, va_list args)
{
    if (size == 0)
        return -1;
    int n = vsnprintf(buffer, size, format, args);
    if (n < 0) {
        buffer[0] = '\0';
        return -1;
    }
    return (size_t)n < size ? n : (int)(size - 1);
}

int VxSScanf(const char *input, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int n = vsscanf(input, format, args);
    va_end(args);
    return n;
}

int VxVSScanf(const char *input, const char *format, va_list args)
{
    return vsscanf(input, format, args);
}

void VxLastErrorSet(vx_int32 code, vx_intptr value)
{
    fw.last_error = code;
    fw.last_error_value = value;
}

vx_int32 VxLastErrorGet(void)
{
    return fw.last_error;
}

vx_float VxFloatFloor(vx_float x) { return floorf(x); }
vx_float VxFloatCeil(vx_float x) { return ceilf(x); }
vx_float VxFloatSqrt(vx_float x) { return sqrtf(x); }
vx_float VxFloatPow(vx_float x, vx_float y) { return powf(x, y); }
vx_float VxFloatAtan2(vx_float y, vx_float x) { return atan2f(y, x); }

static void stdio_warning(const char *message)
{
    fflush(stdout);
    fprintf(stderr, "%s\n", message);
    fflush(stderr);
}

static void stdio_failure(const char *message)
{
    /* End the core first so devices and files are let go before the process exits.
     * The message lives in the static buffer, which the end does not touch. */
    VxCoreEnd();
    fflush(stdout);
    fprintf(stderr, "%s\n", message);
    fflush(stderr);
    exit(10);
}

vx_diaghandler _VxStdioDiagHandler = {"Stdio DiagHandler", stdio_warning, stdio_failure};

/* SDL2 priorities: 2 debug, 3 information, 4 warning, 5 error. */
static int stdio_log(int level, const char *category, const char *format, va_list args)
{
    (void)category; /* the category text is not passed on */
    SDL_LogPriority priority;
    switch (level) {
    case 2: priority = SDL_LOG_PRIORITY_WARN; break;
    case 3: priority = SDL_LOG_PRIORITY_INFO; break;
    case 4:
    case 5: priority = SDL_LOG_PRIORITY_DEBUG; break;
    default: priority = SDL_LOG_PRIORITY_ERROR; break;
    }
    SDL_LogMessageV(VX_LOG_SDL_CATEGORY, priority, format, args);
    return 0;
}

vx_loghandler _VxStdioLogHandler = {"Stdio LogHandler", stdio_log};
