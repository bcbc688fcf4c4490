/*
 * savemanager.h -- named blobs in the player's save folder, each guarded by a 64-bit
 * FNV-1 hash, and the hash itself.
 *
 * A blob file is the hash of the payload (little-endian) followed by the payload. A
 * write goes to a temporary file beside the blob, which is flushed to the disk and then
 * renamed over the old file, so a crash mid-write leaves the old blob whole. A blob that
 * cannot be read is reported with its cause (missing, corrupt, unreadable) and can be
 * kept aside under a new name; a blob that could not be kept aside is never
 * overwritten during the run.
 *
 * Platform services, all in one place: SDL2's preference path ("TarqRemaster",
 * "SaveData") and its error log (every message of this module goes there, category
 * error); the host's C library and POSIX for files (open, write, fsync, rename, remove).
 */
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#define FNV1_64_OFFSET_BASIS 0xcbf29ce484222325ull
#define FNV1_64_PRIME 0x00000100000001b3ull

/* 64-bit FNV-1 (multiply, then XOR each byte); 0 for null, the offset basis for 0 bytes. */
uint64_t HashFnv1_64(const void *bytes, size_t count);
/* [hash, little-endian][payload]. */
std::vector<uint8_t> MakeHashedBlob(const uint8_t *payload, size_t length);
/* The payload, or empty when the file is shorter than the hash or the hash differs. */
std::vector<uint8_t> CheckHashedBlob(const uint8_t *file, size_t length);

/* Kept-aside copies of one damaged file: the newest this many stay, the older go. */
#define SAVE_KEPT_ASIDE_MAX 5

/* Moves the file (or folder) at path aside as "<path>.bad", then "<path>.bad-2",
 * "<path>.bad-3", ... (each number above the highest kept). When max copies are kept
 * already, the oldest plain files among them are removed first; folders are never
 * removed, and when they fill the cap nothing more is kept. True and the kept path
 * when moved; false when nothing could be moved (errno says why), or true with an
 * empty kept path when there was nothing at path. */
bool KeepAsideFile(const std::string &path, int max, std::string *keptPath);
/* The same, but a plain file is copied aside (a second name for it where the disk allows
 * one) and stays at path: a file that is about to be replaced by a rename stands where
 * it is read until the new one does. When the newest copy kept holds the same bytes, no
 * other is made (the kept path names that one). Anything else at path is moved, as above. */
bool KeepAsideCopy(const std::string &path, int max, std::string *keptPath);
/* Flushes the folder that holds path to the disk, so that a rename into it survives a
 * power loss; true when done. */
bool SyncFolderOf(const std::string &path);
/* Writes the bytes to the open file, flushes them to the disk and closes it (always);
 * 0, or the cause (errno) of the first step that failed. */
int WriteAndCloseFile(FILE *fp, const void *bytes, size_t count);

/* Why a write failed: the file the failing step worked on (the temporary file, or the
 * blob it was to replace) and its cause (errno; 0 when the manager refused the write
 * itself). */
struct BlobWriteError {
    std::string path;
    int cause = 0;
};

/* Why a read gave nothing. */
enum class BlobStatus {
    Ok,
    Uninitialized, /* the manager has no folder */
    Missing,       /* no such file */
    Unreadable,    /* the file exists but could not be opened or read */
    Corrupt,       /* too short, or the hash does not match */
};

class SaveManager {
public:
    /* Save folder = SDL's preference path; true, or false when SDL has none (logged). */
    static bool Initialize();
    /* The same with a folder of the caller's choosing (ends with or without '/'). */
    static bool Initialize(const char *folder);
    static bool Shutdown(); /* clears the initialised flag; true */

    /* Writes [hash][payload] through a temporary file; true when written, else the
     * failure in error when given. */
    static bool WriteBlob(const char *name, const uint8_t *payload, size_t length, BlobWriteError *error = nullptr);
    /* The payload; empty on any failure, with the cause in status when given. */
    static std::vector<uint8_t> ReadBlob(const char *name, BlobStatus *status = nullptr);
    static bool DeleteBlob(const char *name); /* true when removed */
    /* Keeps the blob aside (KeepAsideFile, at most SAVE_KEPT_ASIDE_MAX copies); true and
     * the new file name when done. When it fails the blob is protected from writes for
     * the rest of the run. */
    static bool KeepAsideBlob(const char *name, std::string *keptName = nullptr);

    static bool IsInitialized();
    /* Not initialised, no folder, no protected blob: as at program start. */
    static void Reset();
    static std::string BlobPath(const char *name); /* folder + name */
};
