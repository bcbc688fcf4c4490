/*
 * tarqlog.h -- the game's log file, its Vorlex diagnostic handlers and crash reporting.
 *
 * Every log text of the program (the Vorlex levelled log, SDL, the film player, the
 * crash-report kit) ends in SDL's log, whose output function appends it as one line to
 * output.log in the preference folder: the priority's prefix ("INFO: ", "WARNING: ",
 * ...) and the message, no time and no category. The file is opened once and each line
 * written to it at once, so any thread may log and the file is whole after a crash.
 *
 * Vorlex warnings and failures are logged under "TARQ" and sent to crash reporting as
 * events with the logger "vxdiag"; a failure then ends the process.
 *
 * Crash reporting is off while the environment variable "I_VALUE_MY_PRIVACY" exists
 * (checked at every call). Its settings: TARQ_CRASHREPORT_DSN names another endpoint
 * ("scheme://key@host[:port]/project"; without "key@" the built-in key is used); the
 * built-in endpoint names no reachable host, so reports stay in ".sentry-cache" beside
 * the log (the preference folder) until an endpoint is given.
 *
 * Platform services: SDL's log and file streams, the crash-report kit.
 */
#pragma once

#include <stdarg.h>

#include <string>

#include "vorlex/core/fw/vxdiag.h"

/* output.log in the preference folder (computed on first use); empty when there is no
 * preference folder (SDL cannot give or make one), and the log then goes to standard
 * error. */
const char *LOG_GetPath(void);
/* Whether the log's lines go to standard error (no file is this run's, or the file could
 * not be written). */
int LOG_LinesGoToStandardError(void);
/* Points the log at another file (tests). */
void LOG_SetPath(const char *path);
/* Forgets the path (the next line computes it again) and whether a failure to write
 * the file was reported. */
void LOG_Reset(void);
/* Empties the previous log (or, when another running game holds it, takes output.N.log),
 * installs the output function and logs "Starting the game...". */
void LOG_Begin(void);
/* Seconds since the process started, as the system counts it (to its clock tick, 10 ms,
 * so that start-up figures include the executable's loading); from the first call when the
 * system does not tell. */
double LOG_SecondsSinceStart(void);
/* The line prefix of an SDL priority ("INFO: " for unknown values). */
const char *LOG_PriorityPrefix(int priority);

/* SDL's log output function: appends one line to the log file. */
void SdlLogOutput(void *userdata, int category, int priority, const char *message);
/* The film player's log function: SDL information in the application category. */
void VideoLogOutput(const char *format, ...) __attribute__((format(printf, 1, 2)));

/* The game's Vorlex diagnostic handler record and its two entries. */
extern vx_diaghandler AppDiagHandler;
void AppDiagWarning(const char *message);
[[noreturn]] void AppDiagFailure(const char *message);

/* The crash-report settings in force: the DSN and the public key. */
std::string CRASHREPORT_Dsn(void);
/* The public key of the built-in endpoint. */
extern const char *const CRASHREPORT_DefaultKey;
#define CRASHREPORT_CACHE ".sentry-cache" /* the reports' folder, beside the log */
/* Whether "I_VALUE_MY_PRIVACY" turns crash reporting off. */
int CRASHREPORT_OptedOut(void);
void CRASHREPORT_Init(void);
void CRASHREPORT_DiagWarning(const char *message);
void CRASHREPORT_DiagFailure(const char *message);
void CRASHREPORT_Shutdown(void);
/* The kit's log function: SDL priority = kit level + 3 for levels -1..3, else 5. */
void CRASHREPORT_Log(int level, const char *format, va_list args, void *userdata);
