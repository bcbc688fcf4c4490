/*
 * forgeos.cpp -- the game's host for the GPU rendering kit (see forgeos.h).
 */
#include "render/forgeos.h"

#include <SDL.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>

namespace {

/* Mounts 0 and 1 are the game folder, 2 and 3 stay empty; shader binaries live in the
 * "shaders" folder under gdata. */
struct ForgeOSFiles {
    std::string mounts[RM_COUNT];
    std::string shaderFolder = "shaders";
};

ForgeOSFiles &Files()
{
    static ForgeOSFiles files;
    return files;
}

SDL_RWops *Rw(FileStream *s)
{
    return static_cast<SDL_RWops *>(s->pHost);
}

bool FileClose(FileStream *s)
{
    SDL_RWclose(Rw(s));
    s->pHost = nullptr;
    return true;
}

size_t FileRead(FileStream *s, void *buffer, size_t bytes)
{
    return SDL_RWread(Rw(s), buffer, 1, bytes);
}

size_t FileWrite(FileStream *s, const void *buffer, size_t bytes)
{
    return SDL_RWwrite(Rw(s), buffer, 1, bytes);
}

bool FileSeek(FileStream *s, SeekBaseOffset base, ssize_t offset)
{
    /* Bases are start, current and end; anything else leaves the stream alone. */
    if ((unsigned)base > SBO_END_OF_FILE)
        return false;
    return SDL_RWseek(Rw(s), offset, static_cast<int>(base)) >= 0;
}

ssize_t FileTell(FileStream *s)
{
    return static_cast<ssize_t>(SDL_RWtell(Rw(s)));
}

ssize_t FileSize(FileStream *s)
{
    return static_cast<ssize_t>(SDL_RWsize(Rw(s)));
}

bool FileFlush(FileStream *)
{
    return true;
}

bool FileAtEnd(FileStream *s)
{
    return FileTell(s) == FileSize(s);
}

const char *FileMount(ResourceMount mount)
{
    if ((unsigned)mount >= RM_COUNT)
        return "";
    return Files().mounts[mount].c_str();
}

IFileSystem g_fileSystem = {ForgeOSFileOpen, FileClose, FileRead, FileWrite, FileSeek, FileTell,
                            FileSize, FileFlush, FileAtEnd, FileMount, nullptr};

SDL_mutex *MutexOf(Mutex *m)
{
    return static_cast<SDL_mutex *>(m->pHandle);
}

bool MutexInit(Mutex *m)
{
    m->pHandle = SDL_CreateMutex();
    return m->pHandle != nullptr;
}
void MutexDestroy(Mutex *m)
{
    SDL_DestroyMutex(MutexOf(m));
    m->pHandle = nullptr;
}
void MutexAcquire(Mutex *m)
{
    SDL_LockMutex(MutexOf(m));
}
bool MutexTryAcquire(Mutex *m)
{
    return SDL_TryLockMutex(MutexOf(m)) == 0;
}
void MutexRelease(Mutex *m)
{
    SDL_UnlockMutex(MutexOf(m));
}

SDL_cond *CondOf(ConditionVariable *c)
{
    return static_cast<SDL_cond *>(c->pHandle);
}

bool CondInit(ConditionVariable *c)
{
    c->pHandle = SDL_CreateCond();
    return c->pHandle != nullptr;
}
void CondDestroy(ConditionVariable *c)
{
    SDL_DestroyCond(CondOf(c));
    c->pHandle = nullptr;
}
void CondWait(ConditionVariable *c, Mutex *m, uint32_t ms)
{
    /* The kit's wait-forever value is SDL's too. */
    SDL_CondWaitTimeout(CondOf(c), MutexOf(m), ms);
}
void CondWakeOne(ConditionVariable *c)
{
    SDL_CondSignal(CondOf(c));
}
void CondWakeAll(ConditionVariable *c)
{
    SDL_CondBroadcast(CondOf(c));
}

int ThreadStart(void *data)
{
    ThreadDesc *copy = static_cast<ThreadDesc *>(data);
    ThreadFunction fn = copy->pFunc;
    void *arg = copy->pData;
    delete copy;
    fn(arg);
    return 0;
}

bool ThreadCreate(const ThreadDesc *desc, ThreadHandle *handle)
{
    ThreadDesc *copy = new ThreadDesc(*desc);
    copy->mThreadName[KIT_THREAD_NAME_SIZE - 1] = '\0';
    SDL_Thread *t = SDL_CreateThread(ThreadStart, copy->mThreadName, copy);
    if (!t) {
        /* Reported, so the kit does not wait on a loader thread that never ran. */
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Could not start thread \"%s\": %s", copy->mThreadName,
                     SDL_GetError());
        delete copy;
        *handle = nullptr;
        return false;
    }
    *handle = t;
    return true;
}

void ThreadJoin(ThreadHandle handle)
{
    SDL_WaitThread(static_cast<SDL_Thread *>(handle), nullptr);
}

std::atomic<SDL_threadID> g_mainThread{0};

void SetMainThread(void)
{
    g_mainThread = SDL_ThreadID();
}
bool IsMainThread(void)
{
    return SDL_ThreadID() == g_mainThread;
}
ThreadID CurrentThreadId(void)
{
    return SDL_ThreadID();
}
void GetThreadName(char *buffer, int size)
{
    if (buffer && size > 0)
        buffer[0] = '\0';
}
void SetThreadName(const char *)
{
}
void Sleep(uint32_t ms)
{
    SDL_Delay(ms);
}
uint32_t CpuCount(void)
{
    return static_cast<uint32_t>(SDL_GetCPUCount());
}

void WriteLog(uint32_t level, const char *, int, const char *format, va_list args)
{
    SDL_LogMessageV(SDL_LOG_CATEGORY_APPLICATION, static_cast<SDL_LogPriority>(ForgeOSLogPriority(level)), format,
                    args);
}

void AssertFail(const char *file, int line, const char *expression, const char *format, va_list args)
{
    SDL_LogError(SDL_LOG_CATEGORY_ASSERT, "Assertion Failed at %s:%d: %s, details follow:", file, line, expression);
    SDL_LogMessageV(SDL_LOG_CATEGORY_ASSERT, SDL_LOG_PRIORITY_ERROR, format, args);
    SDL_TriggerBreakpoint();
}

/* The timer: set up once, on first use, by whichever thread gets there first. */
struct ForgeOSTimer {
    std::atomic<int> once{0};
    std::atomic<bool> ready{false};
    ForgeOSTimerScale scale{};
    int64_t start = 0;
};

ForgeOSTimer g_timer;

int64_t GetSeconds(void)
{
    return static_cast<int64_t>(SDL_GetTicks64() / 1000);
}

const KitOsHooks g_hooks = {
    &g_fileSystem,
    MutexInit, MutexDestroy, MutexAcquire, MutexTryAcquire, MutexRelease,
    CondInit, CondDestroy, CondWait, CondWakeOne, CondWakeAll,
    ThreadCreate, ThreadJoin, SetMainThread, IsMainThread, CurrentThreadId, GetThreadName, SetThreadName, Sleep,
    CpuCount, WriteLog, AssertFail, ForgeOSTimerInit, ForgeOSGetMicroseconds, ForgeOSGetMilliseconds, GetSeconds,
    ForgeOSStub,
};

} // namespace

int ForgeOSInitFileSystem(const ForgeOSFileSystemInfo *info)
{
    ForgeOSFiles &files = Files();
    files = ForgeOSFiles();
    ForgeOSFolderFn *folder = info ? info->folder : nullptr;
    const char *game = folder ? folder(info->user, FORGEOS_FOLDER_GAME) : nullptr;
    const char *gdata = folder ? folder(info->user, FORGEOS_FOLDER_GDATA) : nullptr;
    files.mounts[RM_CONTENT] = game ? game : "";
    files.mounts[RM_DEBUG] = files.mounts[RM_CONTENT];
    if (gdata)
        files.shaderFolder = std::string(gdata) + "/shaders";
    return 1;
}

void ForgeOSExitFileSystem(void)
{
}

const KitOsHooks *ForgeOSGetHooks(void)
{
    return &g_hooks;
}

IFileSystem *ForgeOSGetFileSystem(void)
{
    return &g_fileSystem;
}

const char *ForgeOSResolvePath(ResourceDirectory dir, const char *fileName, char *buffer, size_t size)
{
    if (!buffer || size == 0)
        return "";
    buffer[0] = '\0';
    if (!fileName)
        return buffer;
    if (dir == RD_TEXTURES)
        snprintf(buffer, size, "%s", fileName);
    else if (dir == RD_SHADER_BINARIES)
        snprintf(buffer, size, "%s/%s", Files().shaderFolder.c_str(), fileName);
    return buffer;
}

/* A plain file only: the loader thread would wait for ever on a FIFO's writer, and a
 * device such as /dev/zero never ends. A read opens without blocking and checks what it
 * opened; a write checks the name first (its open would create or truncate). */
static SDL_RWops *open_plain(const char *path, FileMode mode)
{
    struct stat st;
    if (mode == FM_READ) {
        int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return nullptr;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "\"%s\" is not a file; it is not read.", path);
            close(fd);
            return nullptr;
        }
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        FILE *fp = fdopen(fd, "rb");
        if (!fp) {
            close(fd);
            return nullptr;
        }
        SDL_RWops *rw = SDL_RWFromFP(fp, SDL_TRUE);
        if (!rw)
            fclose(fp);
        return rw;
    }
    if (stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "\"%s\" is not a file; it is not written.", path);
        return nullptr;
    }
    return SDL_RWFromFile(path, "wb");
}

bool ForgeOSFileOpen(IFileSystem *io, ResourceDirectory dir, const char *fileName, FileMode mode, FileStream *out)
{
    if (!fileName || !out || (dir != RD_SHADER_BINARIES && dir != RD_TEXTURES))
        return false;
    const char *how = mode == FM_READ ? "rb" : mode == FM_WRITE ? "wb" : nullptr;
    if (!how) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Unknown file type");
        return false;
    }
    std::string path = dir == RD_TEXTURES ? std::string(fileName) : Files().shaderFolder + "/" + fileName;
    SDL_RWops *rw = open_plain(path.c_str(), mode);
    if (!rw)
        return false;
    out->pIO = io ? io : &g_fileSystem;
    out->mMode = mode;
    out->mMount = RM_CONTENT; /* both served directories live on the game folder */
    out->pHost = rw;
    return true;
}

bool ForgeOSHasResourceDirOverride(ResourceDirectory)
{
    return false;
}

int ForgeOSLogPriority(uint32_t level)
{
    switch (level) {
    case LL_VERBOSE:
        return SDL_LOG_PRIORITY_VERBOSE;
    case LL_DEBUG:
        return SDL_LOG_PRIORITY_DEBUG;
    case LL_WARNING:
        return SDL_LOG_PRIORITY_WARN;
    case LL_ERROR:
        return SDL_LOG_PRIORITY_ERROR;
    default:
        return SDL_LOG_PRIORITY_INFO;
    }
}

ForgeOSTimerScale ForgeOSComputeTimerScale(int64_t frequency)
{
    ForgeOSTimerScale s{};
    s.frequency = frequency;
    if (frequency <= 0) {
        /* No counter: count nothing rather than divide by zero. */
        s.multiplier = 0;
        s.divisor = 1;
        s.exact = true;
        return s;
    }
    int64_t a = 1000000, b = frequency;
    while (b != 0) {
        int64_t r = a % b;
        a = b;
        b = r;
    }
    s.multiplier = 1000000 / a;
    s.divisor = frequency / a;
    s.exact = s.divisor == 1 || s.multiplier == 1;
    return s;
}

int64_t ForgeOSCountsToMicroseconds(const ForgeOSTimerScale *s, int64_t t, bool precise)
{
    if (!s->exact && precise)
        return s->multiplier * (t / s->divisor) + s->multiplier * (t % s->divisor) / s->divisor;
    return t * s->multiplier / s->divisor;
}

int64_t ForgeOSTimerInit(void)
{
    int expected = 0;
    if (g_timer.once.compare_exchange_strong(expected, 1)) {
        g_timer.scale = ForgeOSComputeTimerScale(static_cast<int64_t>(SDL_GetPerformanceFrequency()));
        g_timer.start = static_cast<int64_t>(SDL_GetPerformanceCounter());
        g_timer.ready = true;
    } else {
        while (!g_timer.ready)
            SDL_Delay(0);
    }
    return g_timer.scale.frequency;
}

int64_t ForgeOSGetMicroseconds(bool precise)
{
    ForgeOSTimerInit();
    int64_t t = static_cast<int64_t>(SDL_GetPerformanceCounter()) - g_timer.start;
    return ForgeOSCountsToMicroseconds(&g_timer.scale, t, precise);
}

uint32_t ForgeOSGetMilliseconds(void)
{
    return SDL_GetTicks();
}

void ForgeOSStub(void *)
{
}
