/*
 * os.h -- the operating-system services the GPU rendering kit asks of its host.
 *
 * The kit reads its files (shader binaries, textures), creates its loader thread, its
 * loader mutex and condition, writes its log and reads its timer only through the table
 * below, which the host fills and installs before initRenderer. The game installs its own
 * (over SDL); the kit's tests and tools install the default SDL host of kit_os_default.h.
 *
 * The file-operation table keeps the host's order: open, close, read, write, seek, tell,
 * size, flush, at end, resource mount.
 *
 * Platform services: none of its own; everything here is the host's.
 */
#pragma once

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

/* Resource folders the kit opens files in. */
typedef enum ResourceDirectory {
    RD_SHADER_BINARIES = 0, /* compiled shaders, opened by bare file name */
    RD_SHADER_SOURCES = 1,  /* not used by this kit */
    RD_TEXTURES = 2,        /* textures; callers pass full paths */
    RD_COUNT = 3,
} ResourceDirectory;

/* Mounts a resource directory lives on (0 and 1: the game folder; 2 and 3: empty). */
typedef enum ResourceMount {
    RM_CONTENT = 0,
    RM_DEBUG = 1,
    RM_DOCUMENTS = 2,
    RM_SAVE_0 = 3,
    RM_COUNT = 4,
} ResourceMount;

typedef enum FileMode {
    FM_READ = 1,
    FM_WRITE = 2,
} FileMode;

typedef enum SeekBaseOffset {
    SBO_START_OF_FILE = 0,
    SBO_CURRENT_POSITION = 1,
    SBO_END_OF_FILE = 2,
} SeekBaseOffset;

/* Kit log levels; the host maps them to its own priorities. */
typedef enum LogLevel {
    LL_VERBOSE = 1,
    LL_DEBUG = 2,
    LL_INFO = 4,
    LL_WARNING = 8,
    LL_ERROR = 16,
} LogLevel;

struct IFileSystem;

/* An open file as the host fills it. */
typedef struct FileStream {
    struct IFileSystem *pIO; /* the table that opened it */
    FileMode mMode;
    ResourceMount mMount;
    void *pHost; /* the host's own stream */
} FileStream;

/* The file-operation table. Every entry is required. */
typedef struct IFileSystem {
    bool (*Open)(struct IFileSystem *io, ResourceDirectory dir, const char *fileName, FileMode mode,
                 FileStream *out);
    bool (*Close)(FileStream *stream);
    size_t (*Read)(FileStream *stream, void *buffer, size_t bytes);
    size_t (*Write)(FileStream *stream, const void *buffer, size_t bytes);
    bool (*Seek)(FileStream *stream, SeekBaseOffset base, ssize_t offset);
    ssize_t (*GetSeekPosition)(FileStream *stream);
    ssize_t (*GetFileSize)(FileStream *stream);
    bool (*Flush)(FileStream *stream);
    bool (*IsAtEnd)(FileStream *stream);
    const char *(*GetResourceMount)(ResourceMount mount);
    void *pUser;
} IFileSystem;

/* Synchronisation records: one field the host uses. */
typedef struct Mutex {
    void *pHandle;
} Mutex;

typedef struct ConditionVariable {
    void *pHandle;
} ConditionVariable;

/* Wait-forever timeout for condition waits. */
#define KIT_TIMEOUT_INFINITE UINT32_MAX

typedef void (*ThreadFunction)(void *);

/* A thread to start: 176 bytes, function first, then argument, then name. */
#define KIT_THREAD_NAME_SIZE 160
typedef struct ThreadDesc {
    ThreadFunction pFunc;
    void *pData;
    char mThreadName[KIT_THREAD_NAME_SIZE];
} ThreadDesc;

typedef void *ThreadHandle;
typedef uint64_t ThreadID;

/* Every service the kit uses of its host. Filled by the host and installed with
 * kitSetOsHooks before initRenderer; the kit keeps the pointer. */
typedef struct KitOsHooks {
    IFileSystem *pFileSystem;

    bool (*mutexInit)(Mutex *mutex);
    void (*mutexDestroy)(Mutex *mutex);
    void (*mutexAcquire)(Mutex *mutex);
    bool (*mutexTryAcquire)(Mutex *mutex);
    void (*mutexRelease)(Mutex *mutex);

    bool (*condInit)(ConditionVariable *cond);
    void (*condDestroy)(ConditionVariable *cond);
    /* Waits with the mutex held; timeout in ms, KIT_TIMEOUT_INFINITE for none. */
    void (*condWait)(ConditionVariable *cond, Mutex *mutex, uint32_t timeoutMs);
    void (*condWakeOne)(ConditionVariable *cond);
    void (*condWakeAll)(ConditionVariable *cond);

    /* Copies the description; false when no thread could be started. */
    bool (*threadCreate)(const ThreadDesc *desc, ThreadHandle *handle);
    void (*threadJoin)(ThreadHandle handle);
    void (*setMainThread)(void);
    bool (*isMainThread)(void);
    ThreadID (*currentThreadId)(void);
    void (*getCurrentThreadName)(char *buffer, int size);
    void (*setCurrentThreadName)(const char *name);
    void (*sleep)(uint32_t ms);
    uint32_t (*cpuCount)(void);

    /* The log sink: level is a LogLevel. */
    void (*writeLog)(uint32_t level, const char *file, int line, const char *format, va_list args);
    /* A failed kit assertion: logs, then stops. */
    void (*assertFail)(const char *file, int line, const char *expression, const char *format, va_list args);

    /* Timer: counts per second; microseconds since the timer start; milliseconds and
     * seconds since the host started. */
    int64_t (*timerInit)(void);
    int64_t (*getMicroseconds)(bool precise);
    uint32_t (*getMilliseconds)(void);
    int64_t (*getSeconds)(void);

    /* Called by queuePresent with one pointer (the swap chain). May be null. */
    void (*present)(void *data);
} KitOsHooks;

/* Installs the host's services (null uninstalls); the table must outlive the kit. */
void kitSetOsHooks(const KitOsHooks *hooks);
/* The installed table, or null. */
const KitOsHooks *kitGetOsHooks(void);

/* Opens a file through the installed table; false (logged) when there is none or the
 * open fails. */
bool kitOpenFile(ResourceDirectory dir, const char *fileName, FileMode mode, FileStream *out);
/* Reads a whole file opened for reading into memory; false (logged) on any short read. */
bool kitReadWholeFile(ResourceDirectory dir, const char *fileName, void **data, size_t *size);
/* Writes a line to the host's log (no-op without a table). */
void kitLog(LogLevel level, const char *format, ...) __attribute__((format(printf, 2, 3)));
