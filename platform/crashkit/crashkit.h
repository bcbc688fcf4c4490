/*
 * crashkit.h -- crash reports and diagnostic events.
 *
 * A report is an envelope: a small text file of JSON lines (envelope header, item
 * header, event) that the kit first writes into its cache folder and then sends, from
 * a worker thread, with an HTTP POST to the endpoint named by the DSN
 * ("scheme://publickey@host[:port]/project"). A report that was sent is removed from the
 * cache; one that could not be sent stays there and is tried again by the next run.
 * A host under ".invalid" names no server: reports then simply stay in the cache, of
 * which the newest maxCachedReports are kept (the oldest dropped past the limit).
 *
 * A fatal signal (segmentation fault, abort, bus or floating-point error, illegal
 * instruction) writes a crash report with the stack into the cache before the process
 * ends; the next run sends it.
 *
 * All functions may be called from any thread; Init and Close from one thread only.
 *
 * Platform services: libcurl (HTTP), POSIX files and signals, the C library's backtrace.
 */
#pragma once

#include <stdarg.h>

#include <string>

namespace crashkit {

enum class Level { Debug = -1, Info = 0, Warning = 1, Error = 2, Fatal = 3 };

/* The kit's own diagnostics go through this function (null: none). */
typedef void LogFunction(Level level, const char *format, va_list args, void *user);

struct Options {
    std::string dsn;                 /* where reports go */
    std::string databasePath;        /* the cache folder */
    std::string release;             /* the program's release name */
    bool debug = false;              /* log what the kit does */
    bool crashHandler = true;        /* report fatal signals */
    int shutdownTimeoutMs = 1000;    /* Close waits this long for pending sends */
    int maxCachedReports = 50;       /* the newest reports kept in the cache; 0 keeps all */
    LogFunction *logger = nullptr;
    void *loggerData = nullptr;
};

/* Parts of a DSN; ok is false when the text is not one. */
struct Dsn {
    bool ok = false;
    std::string scheme, publicKey, host, project;
    int port = 0;
    /* The URL reports are posted to. */
    std::string EnvelopeUrl() const;
};
Dsn ParseDsn(const std::string &text);

/* Starts the kit: creates the cache folder, queues reports left by earlier runs, starts
 * the worker. False (logged) when the options are unusable; the kit then stays off. */
bool Init(const Options &options);
/* Whether Init succeeded and Close has not run. */
bool IsRunning();
/* Captures a message event with a logger name, the calling thread's stack attached.
 * Returns the event id (32 hex digits), or "" when the kit is off. */
std::string CaptureMessage(Level level, const char *logger, const char *message);
/* Waits up to timeoutMs for the queue to drain; true when it did. */
bool Flush(int timeoutMs);
/* Sends what is pending within the shutdown timeout, stops the worker, ends the kit. */
void Close();

} // namespace crashkit
