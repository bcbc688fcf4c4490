/*
 * os_default.cpp -- the kit's default SDL host (see kit_os_default.h).
 */
#include <SDL.h>
#include <stdlib.h>

#include <string>

#include "platform/forge/kit_os_default.h"

namespace {

bool FileOpen(IFileSystem *io, ResourceDirectory dir, const char *fileName, FileMode mode, FileStream *out)
{
    std::string path;
    if (dir == RD_SHADER_BINARIES) {
        const char *folder = getenv("KIT_SHADER_DIR");
        path = std::string(folder && *folder ? folder : "shaders") + "/" + fileName;
    } else if (dir == RD_TEXTURES) {
        path = fileName;
    } else {
        return false;
    }
    const char *how = mode == FM_READ ? "rb" : mode == FM_WRITE ? "wb" : nullptr;
    if (!how) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Unknown file type");
        return false;
    }
    SDL_RWops *rw = SDL_RWFromFile(path.c_str(), how);
    if (!rw)
        return false;
    out->pIO = io;
    out->mMode = mode;
    out->mMount = RM_CONTENT;
    out->pHost = rw;
    return true;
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
    if (base > SBO_END_OF_FILE)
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
    return mount <= RM_DEBUG ? "." : "";
}

IFileSystem g_fileSystem = {FileOpen, FileClose, FileRead, FileWrite, FileSeek, FileTell,
                            FileSize, FileFlush, FileAtEnd, FileMount, nullptr};

bool MutexInit(Mutex *m)
{
    m->pHandle = SDL_CreateMutex();
    return m->pHandle != nullptr;
}
void MutexDestroy(Mutex *m)
{
    SDL_DestroyMutex(static_cast<SDL_mutex *>(m->pHandle));
    m->pHandle = nullptr;
}
void MutexAcquire(Mutex *m)
{
    SDL_LockMutex(static_cast<SDL_mutex *>(m->pHandle));
}
bool MutexTryAcquire(Mutex *m)
{
    return SDL_TryLockMutex(static_cast<SDL_mutex *>(m->pHandle)) == 0;
}
void MutexRelease(Mutex *m)
{
    SDL_UnlockMutex(static_cast<SDL_mutex *>(m->pHandle));
}

bool CondInit(ConditionVariable *c)
{
    c->pHandle = SDL_CreateCond();
    return c->pHandle != nullptr;
}
void CondDestroy(ConditionVariable *c)
{
    SDL_DestroyCond(static_cast<SDL_cond *>(c->pHandle));
    c->pHandle = nullptr;
}
void CondWait(ConditionVariable *c, Mutex *m, uint32_t ms)
{
    SDL_CondWaitTimeout(static_cast<SDL_cond *>(c->pHandle), static_cast<SDL_mutex *>(m->pHandle), ms);
}
void CondWakeOne(ConditionVariable *c)
{
    SDL_CondSignal(static_cast<SDL_cond *>(c->pHandle));
}
void CondWakeAll(ConditionVariable *c)
{
    SDL_CondBroadcast(static_cast<SDL_cond *>(c->pHandle));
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
    SDL_Thread *t = SDL_CreateThread(ThreadStart, copy->mThreadName, copy);
    if (!t) {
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

SDL_threadID g_mainThread = 0;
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
    if (size > 0)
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
    SDL_LogPriority p = level == LL_VERBOSE   ? SDL_LOG_PRIORITY_VERBOSE
                        : level == LL_DEBUG   ? SDL_LOG_PRIORITY_DEBUG
                        : level == LL_WARNING ? SDL_LOG_PRIORITY_WARN
                        : level == LL_ERROR   ? SDL_LOG_PRIORITY_ERROR
                                              : SDL_LOG_PRIORITY_INFO;
    SDL_LogMessageV(SDL_LOG_CATEGORY_APPLICATION, p, format, args);
}

void AssertFail(const char *file, int line, const char *expression, const char *format, va_list args)
{
    SDL_LogError(SDL_LOG_CATEGORY_ASSERT, "Assertion Failed at %s:%d: %s, details follow:", file, line, expression);
    SDL_LogMessageV(SDL_LOG_CATEGORY_ASSERT, SDL_LOG_PRIORITY_ERROR, format, args);
    abort();
}

uint64_t g_timerStart = 0;
int64_t TimerInit(void)
{
    if (!g_timerStart)
        g_timerStart = SDL_GetPerformanceCounter();
    return static_cast<int64_t>(SDL_GetPerformanceFrequency());
}
int64_t GetMicroseconds(bool)
{
    int64_t freq = TimerInit();
    uint64_t t = SDL_GetPerformanceCounter() - g_timerStart;
    return static_cast<int64_t>(t / static_cast<uint64_t>(freq) * 1000000 +
                                t % static_cast<uint64_t>(freq) * 1000000 / static_cast<uint64_t>(freq));
}
uint32_t GetMilliseconds(void)
{
    return SDL_GetTicks();
}
int64_t GetSeconds(void)
{
    return static_cast<int64_t>(SDL_GetTicks64() / 1000);
}

const KitOsHooks g_hooks = {
    &g_fileSystem,
    MutexInit, MutexDestroy, MutexAcquire, MutexTryAcquire, MutexRelease,
    CondInit, CondDestroy, CondWait, CondWakeOne, CondWakeAll,
    ThreadCreate, ThreadJoin, SetMainThread, IsMainThread, CurrentThreadId, GetThreadName, SetThreadName, Sleep,
    CpuCount, WriteLog, AssertFail, TimerInit, GetMicroseconds, GetMilliseconds, GetSeconds,
    nullptr,
};

} // namespace

const KitOsHooks *kitDefaultOsHooks(void)
{
    return &g_hooks;
}
