/*
 * tarqlog.cpp -- output.log, the diagnostic handlers and crash-reporting set-up.
 */
#include "source/csource/app/tarqlog.h"

#include <SDL.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "platform/crashkit/crashkit.h"
#include "vorlex/core/fw/vxlist.h"

/* The release name: the product's short name and the build's time stamp. */
#define TARQ_RELEASE "tarq@" __DATE__ " " __TIME__

const char *const CRASHREPORT_DefaultKey = "c4e7a9f2065b3d18e2f4a7c90b6d5e13";
/* The built-in endpoint: the key of the product, a host that never resolves. */
static const char *const default_endpoint_host = "crash-reports.tarq.invalid";
static const char *const default_project = "1";

#define LOG_OTHER_FILES 8 /* output.1.log .. output.8.log, for instances started beside a running one */

static std::string log_path;
/* Whether this run has said why the log file cannot be written. */
static std::atomic<bool> told_failure{false};
/* The log file held open for the whole run with an exclusive lock: another instance on
 * the same preference folder sees it is taken and keeps a log of its own. */
static int lock_fd = -1;
/* No log file is this run's (every one is held by other running games, or there is no
 * preference folder). */
static std::atomic<bool> no_file{false};
/* Why there is no preference folder (SDL's words); empty while there is one, or before
 * it is asked for. */
static std::string no_folder;

static void release_lock(void)
{
    if (lock_fd >= 0)
        close(lock_fd);
    lock_fd = -1;
}

/* The log file stays open between lines: one descriptor for log_path, or -1. Each line
 * goes to the system by write() at once (nothing is held back in this process), so a
 * crash keeps every line written before it. The lock keeps lines of several threads
 * whole and the descriptor with its path. */
static std::mutex log_lock;
static int log_fd = -1;

static void close_log_file(void)
{
    if (log_fd >= 0)
        close(log_fd);
    log_fd = -1;
}

void LOG_Reset(void)
{
    std::lock_guard<std::mutex> hold(log_lock);
    close_log_file();
    release_lock();
    log_path.clear();
    no_folder.clear();
    told_failure = false;
    no_file = false;
}

static double boot_seconds(void)
{
    struct timespec now;
    clock_gettime(CLOCK_BOOTTIME, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

/* The process's start on the boot clock: field 22 of /proc/self/stat, in clock ticks
 * since boot; the name in field 2 may hold blanks and parentheses, so fields are counted
 * from its closing parenthesis. Negative when it cannot be read. */
static double process_start_seconds(void)
{
    char text[1024];
    FILE *f = fopen("/proc/self/stat", "r");
    if (!f)
        return -1.0;
    size_t n = fread(text, 1, sizeof text - 1, f);
    fclose(f);
    text[n] = 0;
    const char *p = strrchr(text, ')');
    long ticks_per_second = sysconf(_SC_CLK_TCK);
    if (!p || ticks_per_second <= 0)
        return -1.0;
    /* Field 3 follows the parenthesis; the start time is field 22. */
    for (int field = 2; field < 22 && p; field++)
        p = strchr(p + 1, ' ');
    if (!p)
        return -1.0;
    unsigned long long ticks = strtoull(p + 1, NULL, 10);
    return (double)ticks / (double)ticks_per_second;
}

double LOG_SecondsSinceStart(void)
{
    static const double start = [] {
        double s = process_start_seconds();
        return s >= 0.0 && s <= boot_seconds() ? s : boot_seconds();
    }();
    return boot_seconds() - start;
}

const char *LOG_GetPath(void)
{
    /* SDL's report of a preference folder it cannot make is a line to log, which asks for
     * the path again: that line has none yet. */
    static thread_local bool asking = false;
    if (log_path.empty() && no_folder.empty() && !asking) {
        asking = true;
        char *pref = SDL_GetPrefPath("TarqRemaster", "");
        std::string folder = pref ? pref : "";
        SDL_free(pref);
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        /* Never a file in the working folder instead: the next start there would empty it. */
        if (folder.empty()) {
            const char *why = SDL_GetError();
            no_folder = why && *why ? why : "SDL gave no preference folder";
        } else {
            log_path = folder + "/output.log";
        }
        asking = false;
    }
    return log_path.c_str();
}

void LOG_SetPath(const char *path)
{
    std::lock_guard<std::mutex> hold(log_lock);
    close_log_file();
    release_lock();
    no_file = false;
    no_folder.clear();
    log_path = path ? path : "";
}

int LOG_LinesGoToStandardError(void)
{
    return no_file || told_failure;
}

const char *LOG_PriorityPrefix(int priority)
{
    switch (priority) {
    case 1: return "VERBOSE: ";
    case 2: return "DEBUG: ";
    case 4: return "WARNING: ";
    case 5: return "ERROR: ";
    case 6: return "CRITICAL: ";
    case 7: return "PRIORITIES: ";
    default: return "INFO: ";
    }
}

/* Writes the whole line to a descriptor; false when any of it could not be written. */
static bool write_line(int fd, const char *prefix, const char *message)
{
    const char *parts[3] = {prefix, message, "\n"};
    for (const char *part : parts) {
        size_t length = strlen(part);
        while (length > 0) {
            ssize_t n = write(fd, part, length);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            part += n;
            length -= (size_t)n;
        }
    }
    return true;
}

/* The log file opened: plain files only (never a folder, a FIFO or a device, which
 * could block or fail on every line), without SDL, whose own error reports would come
 * back here. */
static int open_log_file(const char *path)
{
    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EISDIR;
        return -1;
    }
    return fd;
}

void SdlLogOutput(void *userdata, int category, int priority, const char *message)
{
    (void)userdata;
    (void)category;
    /* A line logged while a line is being written (by whatever the writing calls) goes
     * to standard error: log output never recurses. */
    static thread_local bool writing = false;
    const char *prefix = LOG_PriorityPrefix(priority);
    if (!message)
        message = "";
    if (writing) {
        write_line(STDERR_FILENO, prefix, message);
        return;
    }
    writing = true;
    std::unique_lock<std::mutex> hold(log_lock);
    /* A file deleted since it was opened is opened again under its name, as is one
     * that failed to open before. */
    struct stat st;
    if (log_fd >= 0 && (fstat(log_fd, &st) != 0 || st.st_nlink == 0))
        close_log_file();
    errno = EBUSY;
    const char *path = LOG_GetPath();
    if (log_fd < 0 && !no_file && *path)
        log_fd = open_log_file(path);
    bool written = log_fd >= 0 && write_line(log_fd, prefix, message);
    int error = errno;
    if (!written)
        close_log_file();
    hold.unlock();
    if (!written) {
        /* Once per run the reason, then every line that missed the file. */
        if ((*path || !no_folder.empty()) && !told_failure.exchange(true)) {
            char why[512];
            if (*path)
                snprintf(why, sizeof why, "%s cannot be written (%s); the log goes to standard error.", path,
                         strerror(error));
            else
                snprintf(why, sizeof why,
                         "No preference folder (%s): the log goes to standard error, and nothing can be kept.",
                         no_folder.c_str());
            write_line(STDERR_FILENO, *path ? "WARNING: " : "ERROR: ", why);
        }
        write_line(STDERR_FILENO, prefix, message);
    }
    writing = false;
}

static void sdl_log_output(void *userdata, int category, SDL_LogPriority priority, const char *message)
{
    SdlLogOutput(userdata, category, (int)priority, message);
}

/* Takes the log at path for this run when no running instance holds it: locked, then
 * emptied. 1 when taken; 0 when another instance holds it; -1 when it is no plain file
 * (or cannot be opened), for the writes to report. */
static int take_log(const char *path)
{
    int fd = open(path, O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        close(fd);
        return error == EWOULDBLOCK ? 0 : -1;
    }
    if (ftruncate(fd, 0) != 0) {
        close(fd);
        return -1;
    }
    lock_fd = fd;
    return 1;
}

void LOG_Begin(void)
{
    /* The previous run's log is emptied, never deleted: a game still running on the same
     * preference folder holds it, and this one then writes output.N.log instead. */
    {
        std::lock_guard<std::mutex> hold(log_lock);
        close_log_file();
    }
    release_lock();
    no_file = false;
    std::string base = LOG_GetPath();
    if (base.empty()) {
        /* No preference folder: the lines go to standard error, after one saying why. */
        no_file = true;
    } else if (take_log(base.c_str()) == 0) {
        std::string stem = base, extension;
        size_t dot = base.rfind('.'), slash = base.rfind('/');
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
            stem = base.substr(0, dot);
            extension = base.substr(dot);
        }
        bool taken = false;
        for (int n = 1; n <= LOG_OTHER_FILES && !taken; n++) {
            std::string other = stem + "." + std::to_string(n) + extension;
            if (take_log(other.c_str()) == 1) {
                log_path = other;
                taken = true;
            }
        }
        if (!taken) {
            /* Every other file is held too: this run's lines go to standard error. */
            log_path = stem + ".N" + extension;
            no_file = true;
        }
    }
    SDL_LogSetOutputFunction(sdl_log_output, NULL);
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Starting the game...");
    if (!base.empty() && log_path != base)
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "%s is held by another running game; this one logs to %s.",
                    base.c_str(), log_path.c_str());
}

void VideoLogOutput(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    SDL_LogMessageV(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_INFO, format, args);
    va_end(args);
}

vx_diaghandler AppDiagHandler = {"Vorlex Application Framework Diagnostic Message", AppDiagWarning,
                                 AppDiagFailure};

void AppDiagWarning(const char *message)
{
    VxLogWarning("TARQ", "%s:", AppDiagHandler.identifier);
    VxLogWarning("TARQ", "  %s", message);
    CRASHREPORT_DiagWarning(message);
}

void AppDiagFailure(const char *message)
{
    VxLogError("TARQ", "%s:", AppDiagHandler.identifier);
    VxLogError("TARQ", "  %s", message);
    CRASHREPORT_DiagFailure(message);
    VxAbort();
}

int CRASHREPORT_OptedOut(void)
{
    return getenv("I_VALUE_MY_PRIVACY") != NULL;
}

std::string CRASHREPORT_Dsn(void)
{
    const char *setting = getenv("TARQ_CRASHREPORT_DSN");
    if (!setting || !*setting)
        return std::string("https://") + CRASHREPORT_DefaultKey + "@" + default_endpoint_host + "/" + default_project;
    std::string dsn = setting;
    size_t scheme = dsn.find("://");
    if (scheme != std::string::npos) {
        size_t at = dsn.find('@', scheme + 3), slash = dsn.find('/', scheme + 3);
        if (at == std::string::npos || (slash != std::string::npos && at > slash))
            dsn.insert(scheme + 3, std::string(CRASHREPORT_DefaultKey) + "@");
    }
    return dsn;
}

void CRASHREPORT_Log(int level, const char *format, va_list args, void *userdata)
{
    (void)userdata;
    int priority = (level >= -1 && level <= 3) ? level + 3 : 5;
    SDL_LogMessageV(SDL_LOG_CATEGORY_APPLICATION, (SDL_LogPriority)priority, format, args);
}

static void kit_log(crashkit::Level level, const char *format, va_list args, void *user)
{
    CRASHREPORT_Log((int)level, format, args, user);
}

void CRASHREPORT_Init(void)
{
    if (CRASHREPORT_OptedOut())
        return;
    crashkit::Options options;
    options.dsn = CRASHREPORT_Dsn();
    /* Beside the log, in the preference folder: a report left by a crash is found by the
     * next run wherever that run is started from. Without that folder there is no place
     * to keep a report. */
    const std::string log = LOG_GetPath();
    if (log.empty()) {
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION,
                    "Crash reporting is off: there is no preference folder to keep reports in.");
        return;
    }
    const size_t slash = log.rfind('/');
    options.databasePath = (slash == std::string::npos ? std::string() : log.substr(0, slash + 1)) + CRASHREPORT_CACHE;
    options.release = TARQ_RELEASE;
    options.debug = true;
    options.crashHandler = true;
    options.shutdownTimeoutMs = 1000;
    options.logger = kit_log;
    crashkit::Init(options);
    crashkit::Flush(1000);
}

void CRASHREPORT_DiagWarning(const char *message)
{
    if (CRASHREPORT_OptedOut())
        return;
    crashkit::CaptureMessage(crashkit::Level::Warning, "vxdiag", message);
}

void CRASHREPORT_DiagFailure(const char *message)
{
    if (CRASHREPORT_OptedOut())
        return;
    crashkit::CaptureMessage(crashkit::Level::Fatal, "vxdiag", message);
    crashkit::Flush(1000);
    crashkit::Close();
}

void CRASHREPORT_Shutdown(void)
{
    if (CRASHREPORT_OptedOut())
        return;
    crashkit::Close();
}
