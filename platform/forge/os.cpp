/*
 * os.cpp -- the kit's access to its host: the installed table, file helpers, the log.
 */
#include <stdio.h>
#include <stdlib.h>

#include <atomic>

#include "platform/forge/os.h"

static std::atomic<const KitOsHooks *> g_kitHooks{nullptr};

void kitSetOsHooks(const KitOsHooks *hooks)
{
    g_kitHooks.store(hooks);
}

const KitOsHooks *kitGetOsHooks(void)
{
    return g_kitHooks.load();
}

void kitLog(LogLevel level, const char *format, ...)
{
    const KitOsHooks *hooks = kitGetOsHooks();
    va_list args;
    va_start(args, format);
    if (hooks && hooks->writeLog) {
        hooks->writeLog(level, __FILE__, __LINE__, format, args);
    } else if (level >= LL_WARNING) {
        /* No host yet: errors still reach someone. */
        vfprintf(stderr, format, args);
        fputc('\n', stderr);
    }
    va_end(args);
}

bool kitOpenFile(ResourceDirectory dir, const char *fileName, FileMode mode, FileStream *out)
{
    const KitOsHooks *hooks = kitGetOsHooks();
    if (!hooks || !hooks->pFileSystem || !hooks->pFileSystem->Open) {
        kitLog(LL_ERROR, "kit: no file system installed to open \"%s\"", fileName ? fileName : "");
        return false;
    }
    if (!fileName || !fileName[0]) {
        kitLog(LL_ERROR, "kit: open of an empty file name refused");
        return false;
    }
    *out = FileStream{};
    if (!hooks->pFileSystem->Open(hooks->pFileSystem, dir, fileName, mode, out)) {
        kitLog(LL_ERROR, "kit: cannot open \"%s\" (resource directory %d)", fileName, static_cast<int>(dir));
        return false;
    }
    out->pIO = hooks->pFileSystem;
    return true;
}

static const ssize_t kMaxFileBytes = ssize_t{1} << 30; /* largest file the kit reads whole */

bool kitReadWholeFile(ResourceDirectory dir, const char *fileName, void **data, size_t *size)
{
    *data = nullptr;
    *size = 0;
    FileStream stream;
    if (!kitOpenFile(dir, fileName, FM_READ, &stream))
        return false;
    IFileSystem *io = stream.pIO;
    ssize_t length = io->GetFileSize(&stream);
    /* A folder or a device reports a nonsense size; nothing the kit reads is that big. */
    bool ok = length >= 0 && length <= kMaxFileBytes;
    void *buffer = nullptr;
    if (ok) {
        buffer = malloc(length > 0 ? static_cast<size_t>(length) : 1);
        ok = buffer != nullptr;
    }
    if (ok && length > 0)
        ok = io->Read(&stream, buffer, static_cast<size_t>(length)) == static_cast<size_t>(length);
    io->Close(&stream);
    if (!ok) {
        free(buffer);
        kitLog(LL_ERROR, "kit: cannot read \"%s\"", fileName);
        return false;
    }
    *data = buffer;
    *size = static_cast<size_t>(length);
    return true;
}
