/*
 * savemanager.cpp -- hashed blobs in the save folder.
 */
#include "source/csource/app/savemanager.h"

#include <SDL.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>
#include <fcntl.h>

#include <algorithm>
#include <set>

#include "vorlex/core/fw/vxfile.h"

/* Larger files are not blobs of this game. */
#define SAVE_BLOB_MAX_SIZE (16l * 1024 * 1024)

uint64_t HashFnv1_64(const void *bytes, size_t count)
{
    if (!bytes)
        return 0;
    const uint8_t *p = (const uint8_t *)bytes;
    uint64_t hash = FNV1_64_OFFSET_BASIS;
    for (size_t i = 0; i < count; i++) {
        hash *= FNV1_64_PRIME;
        hash ^= p[i];
    }
    return hash;
}

std::vector<uint8_t> MakeHashedBlob(const uint8_t *payload, size_t length)
{
    std::vector<uint8_t> blob(8 + length);
    uint64_t hash = HashFnv1_64(payload ? payload : (const uint8_t *)"", payload ? length : 0);
    for (int i = 0; i < 8; i++)
        blob[(size_t)i] = (uint8_t)(hash >> (8 * i));
    if (length)
        memcpy(blob.data() + 8, payload, length);
    return blob;
}

std::vector<uint8_t> CheckHashedBlob(const uint8_t *file, size_t length)
{
    if (!file || length < 8)
        return {};
    uint64_t stored = 0;
    for (int i = 7; i >= 0; i--)
        stored = (stored << 8) | file[i];
    if (HashFnv1_64(file + 8, length - 8) != stored)
        return {};
    return std::vector<uint8_t>(file + 8, file + length);
}

/* ---------------------------------------------------------------------------------- */

bool SyncFolderOf(const std::string &path)
{
    size_t slash = path.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}

int WriteAndCloseFile(FILE *fp, const void *bytes, size_t count)
{
    int cause = 0;
    auto step = [&](bool done) {
        if (!done && !cause)
            cause = errno ? errno : EIO;
    };
    errno = 0;
    step(fwrite(bytes, 1, count, fp) == count);
    step(fflush(fp) == 0);
    step(fsync(fileno(fp)) == 0);
    step(fclose(fp) == 0);
    return cause;
}

namespace {

/* One kept-aside copy: its number (1 for ".bad") and whether it is a plain file that
 * may be removed. Numbers only grow, so the lowest is the oldest. */
struct KeptCopy {
    std::string path;
    long number;
    bool removable;
};

/* The kept copies of path that lie beside it, oldest first. */
std::vector<KeptCopy> keptCopies(const std::string &path)
{
    std::vector<KeptCopy> out;
    size_t slash = path.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    std::string stem = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".bad";
    DIR *dir = opendir(folder.c_str());
    if (!dir)
        return out;
    while (struct dirent *entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name.compare(0, stem.size(), stem) != 0)
            continue;
        long number = 0;
        if (name.size() == stem.size()) {
            number = 1;
        } else if (name[stem.size()] == '-' && name.size() > stem.size() + 1 && name.size() < stem.size() + 10 &&
                   name.find_first_not_of("0123456789", stem.size() + 1) == std::string::npos) {
            number = atol(name.c_str() + stem.size() + 1);
            if (number < 2)
                continue;
        } else {
            continue;
        }
        std::string full = (slash == std::string::npos ? "" : folder) + name;
        struct stat st;
        if (lstat(full.c_str(), &st) != 0)
            continue;
        out.push_back({full, number, S_ISREG(st.st_mode)});
    }
    closedir(dir);
    std::sort(out.begin(), out.end(), [](const KeptCopy &a, const KeptCopy &b) { return a.number < b.number; });
    return out;
}

} // namespace

/* A copy of the plain file at from as to, on the disk when true. */
static bool copyFile(const std::string &from, const std::string &to)
{
    /* A second name costs nothing and cannot be half written. */
    if (link(from.c_str(), to.c_str()) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    FILE *in = fopen(from.c_str(), "rb");
    if (!in)
        return false;
    FILE *out = fopen(to.c_str(), "wb");
    if (!out) {
        fclose(in);
        return false;
    }
    std::vector<char> buffer(1 << 16);
    bool ok = true;
    size_t n;
    while (ok && (n = fread(buffer.data(), 1, buffer.size(), in)) > 0)
        ok = fwrite(buffer.data(), 1, n, out) == n;
    ok = ok && !ferror(in);
    fclose(in);
    ok = WriteAndCloseFile(out, buffer.data(), 0) == 0 && ok;
    if (!ok)
        unlink(to.c_str());
    return ok;
}

/* Whether the plain files at a and b hold the same bytes (one file under two names
 * does). */
static bool sameBytes(const std::string &a, const std::string &b)
{
    struct stat sa, sb;
    if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0 || sa.st_size != sb.st_size)
        return false;
    if (sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino)
        return true;
    FILE *fa = fopen(a.c_str(), "rb");
    FILE *fb = fa ? fopen(b.c_str(), "rb") : nullptr;
    bool same = fa && fb;
    std::vector<char> ba(1 << 16), bb(1 << 16);
    while (same) {
        const size_t na = fread(ba.data(), 1, ba.size(), fa), nb = fread(bb.data(), 1, bb.size(), fb);
        same = na == nb && memcmp(ba.data(), bb.data(), na) == 0 && !ferror(fa) && !ferror(fb);
        if (na == 0)
            break;
    }
    if (fa)
        fclose(fa);
    if (fb)
        fclose(fb);
    return same;
}

static bool keepAside(const std::string &path, int max, std::string *keptPath, bool copy);

bool KeepAsideFile(const std::string &path, int max, std::string *keptPath)
{
    return keepAside(path, max, keptPath, false);
}

bool KeepAsideCopy(const std::string &path, int max, std::string *keptPath)
{
    return keepAside(path, max, keptPath, true);
}

static bool keepAside(const std::string &path, int max, std::string *keptPath, bool copy)
{
    if (keptPath)
        keptPath->clear();
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 && errno == ENOENT)
        return true; /* nothing to keep */
    if (max < 1)
        max = 1;
    std::vector<KeptCopy> copies = keptCopies(path);
    /* A file kept before a write that never ended (a kill, a full disk) is the same file
     * at the next start: its copy stands already, and another would only pile up. */
    if (copy && S_ISREG(st.st_mode) && !copies.empty() && copies.back().removable &&
        sameBytes(path, copies.back().path)) {
        if (keptPath)
            *keptPath = copies.back().path;
        return true;
    }
    long next = copies.empty() ? 1 : copies.back().number + 1;
    /* Room for one more: the oldest plain copies go. Copies that cannot go (folders)
     * fill the cap for good, and then nothing more is kept aside. */
    size_t count = copies.size();
    for (const KeptCopy &c : copies) {
        if (count < (size_t)max)
            break;
        if (c.removable && unlink(c.path.c_str()) == 0)
            count--;
    }
    if (count >= (size_t)max) {
        errno = EEXIST;
        return false;
    }
    std::string target = path + (next == 1 ? ".bad" : ".bad-" + std::to_string(next));
    if (copy && S_ISREG(st.st_mode)) {
        if (!copyFile(path, target))
            return false;
    } else if (rename(path.c_str(), target.c_str()) != 0) {
        return false;
    }
    SyncFolderOf(path);
    if (keptPath)
        *keptPath = target;
    return true;
}

/* ---------------------------------------------------------------------------------- */

static std::string s_folder;
static bool s_initialized = false;
/* Blobs that could not be kept aside after a failed read: never overwritten. */
static std::set<std::string> s_protected;

static void logError(const char *text)
{
    SDL_LogError(SDL_LOG_CATEGORY_ERROR, "%s", text);
}

/* The message, then the file it is about and the cause. */
static void logFileError(const char *text, const std::string &path, int cause)
{
    SDL_LogError(SDL_LOG_CATEGORY_ERROR, "%s (%s: %s)", text, path.c_str(), strerror(cause));
}

/* Hooks around every file operation, for platforms that must be told (nothing here). */
static bool beginFileWork()
{
    return true;
}

static bool endFileWork(bool success)
{
    (void)success;
    return true;
}

void SaveManager::Reset()
{
    s_folder.clear();
    s_initialized = false;
    s_protected.clear();
}

bool SaveManager::Initialize(const char *folder)
{
    if (s_initialized)
        return true;
    if (!folder || !*folder) {
        logError("SaveManager::Initialize: Invalid directory name.");
        return false;
    }
    s_folder = folder;
    if (s_folder.back() != '/')
        s_folder += '/';
    s_protected.clear();
    s_initialized = true;
    return true;
}

bool SaveManager::Initialize()
{
    if (s_initialized)
        return true;
    char *path = SDL_GetPrefPath("TarqRemaster", "SaveData");
    if (!path) {
        logError("SaveManager::Initialize: Invalid directory name.");
        return false;
    }
    bool ok = Initialize(path);
    SDL_free(path);
    return ok;
}

bool SaveManager::Shutdown()
{
    s_initialized = false;
    return true;
}

bool SaveManager::IsInitialized()
{
    return s_initialized;
}

std::string SaveManager::BlobPath(const char *name)
{
    return s_folder + (name ? name : "");
}

bool SaveManager::WriteBlob(const char *name, const uint8_t *payload, size_t length, BlobWriteError *error)
{
    BlobWriteError unused;
    if (!error)
        error = &unused;
    *error = BlobWriteError{};
    if (!s_initialized) {
        logError("SaveManager::WriteBlob: SaveManager uninitialized.");
        return false;
    }
    if (!name || !payload)
        return false;
    if (s_protected.count(name)) {
        logError("SaveManager::WriteBlob: The old file could not be kept aside; it is not overwritten.");
        return false;
    }
    beginFileWork();
    std::string path = BlobPath(name);
    std::string temp = path + ".tmp";
    bool ok = false;
    /* Each failure names the file it happened to (the temporary file, or the blob it was
     * to replace) and its cause. */
    auto failed = [&](const char *text, const std::string &file, int cause) {
        logFileError(text, file, cause);
        error->path = file;
        error->cause = cause;
    };
    FILE *fp = VxHostFileOpen(temp.c_str(), "w+b");
    if (!fp) {
        failed("SaveManager::WriteBlob: Failed to open file.", temp, errno);
    } else {
        std::vector<uint8_t> blob = MakeHashedBlob(payload, length);
        /* On the disk before it replaces the old file. */
        if (int cause = WriteAndCloseFile(fp, blob.data(), blob.size())) {
            failed("SaveManager::WriteBlob: Blob write failed.", temp, cause);
            remove(temp.c_str());
        } else if (rename(temp.c_str(), path.c_str()) != 0) {
            failed("SaveManager::WriteBlob: Blob write failed.", path, errno);
            remove(temp.c_str());
        } else {
            /* The rename itself reaches the disk only with its folder. */
            if (!SyncFolderOf(path))
                logError("SaveManager::WriteBlob: The save folder could not be flushed.");
            ok = true;
        }
    }
    endFileWork(ok);
    return ok;
}

std::vector<uint8_t> SaveManager::ReadBlob(const char *name, BlobStatus *status)
{
    BlobStatus dummy;
    if (!status)
        status = &dummy;
    if (!s_initialized) {
        logError("SaveManager::ReadBlob: SaveManager uninitialized.");
        *status = BlobStatus::Uninitialized;
        return {};
    }
    if (!name) {
        *status = BlobStatus::Missing;
        return {};
    }
    beginFileWork();
    std::string path = BlobPath(name);
    FILE *fp = VxHostFileOpen(path.c_str(), "rb");
    if (!fp) {
        *status = errno == ENOENT ? BlobStatus::Missing : BlobStatus::Unreadable;
        /* A blob not written yet is the usual state of a first start: its caller says
         * what stands in for it. A file that is there and does not open is a fault. */
        if (*status == BlobStatus::Missing)
            SDL_LogDebug(SDL_LOG_CATEGORY_APPLICATION, "SaveManager::ReadBlob: %s is not there yet.", name);
        else
            logError("SaveManager::ReadBlob: Failed to open file.");
        endFileWork(false);
        return {};
    }
    std::vector<uint8_t> file;
    long size = -1;
    struct stat st;
    /* Only a regular file of a sane size is read: a folder or a device in the blob's
     * place reads as nothing. */
    if (fstat(fileno(fp), &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= SAVE_BLOB_MAX_SIZE &&
        fseek(fp, 0, SEEK_END) == 0)
        size = ftell(fp);
    if (size > 0 && fseek(fp, 0, SEEK_SET) == 0) {
        file.resize((size_t)size);
        size_t got = fread(file.data(), 1, file.size(), fp);
        file.resize(got);
    }
    fclose(fp);
    if (file.empty()) {
        logError("SaveManager::ReadBlob: Blob read failed.");
        *status = BlobStatus::Unreadable;
        endFileWork(false);
        return {};
    }
    std::vector<uint8_t> payload = CheckHashedBlob(file.data(), file.size());
    if (payload.empty()) {
        logError("SaveManager::ReadBlob: File data is corrupted.");
        *status = BlobStatus::Corrupt;
        endFileWork(false);
        return {};
    }
    *status = BlobStatus::Ok;
    endFileWork(true);
    return payload;
}

bool SaveManager::DeleteBlob(const char *name)
{
    if (!s_initialized) {
        logError("SaveManager::DeleteBlob: SaveManager uninitialized.");
        return false;
    }
    if (!name)
        return false;
    beginFileWork();
    bool ok = remove(BlobPath(name).c_str()) == 0;
    if (!ok)
        logError("SaveManager::DeleteBlob: Failed to remove file.");
    endFileWork(ok);
    return ok;
}

bool SaveManager::KeepAsideBlob(const char *name, std::string *keptName)
{
    if (!s_initialized) {
        logError("SaveManager::KeepAsideBlob: SaveManager uninitialized.");
        return false;
    }
    if (!name)
        return false;
    beginFileWork();
    std::string path = BlobPath(name);
    std::string keptPath;
    if (KeepAsideFile(path, SAVE_KEPT_ASIDE_MAX, &keptPath)) {
        if (!keptPath.empty()) {
            std::string kept = keptPath.substr(s_folder.size());
            SDL_LogError(SDL_LOG_CATEGORY_ERROR, "SaveManager::KeepAsideBlob: %s kept as %s.", name, kept.c_str());
            if (keptName)
                *keptName = kept;
        }
        endFileWork(true);
        return true;
    }
    SDL_LogError(SDL_LOG_CATEGORY_ERROR, "SaveManager::KeepAsideBlob: %s could not be kept aside: %s.", name,
                 strerror(errno));
    s_protected.insert(name);
    endFileWork(false);
    return false;
}
