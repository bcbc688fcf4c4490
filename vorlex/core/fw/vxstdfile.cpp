/*
 * vxstdfile.cpp -- "Standard IO": the host's files through the C runtime, with bare
 * names searched along the configured path, and names looked up without regard to
 * case when the exact case is missing.
 */
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <string.h>
#include <strings.h>
#include <time.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxfile.h"
#include "vorlex/core/fw/vxfw.h"
#include "vorlex/core/fw/vxres.h"
#include "vorlex/core/fw/vxsysconf.h"
#include "vorlex/core/fw/vxtoken.h"

/* Longest host name accepted, as on the platform the data was made for. */
#define HOST_NAME_MAX_UNITS 4096

/* The entries of the folders searched without regard to case, kept while the folder is
 * unchanged: every archived file is first looked for loose in the game folder, and a
 * miss would otherwise read the whole folder again. A listing is trusted only when the
 * folder's change time is over two seconds old, since a file system stamps times
 * coarsely and a change within the same tick would not show. */
namespace {

struct FolderListing {
    std::string folder;
    dev_t dev;
    ino_t ino;
    struct timespec mtime;
    std::vector<std::string> entries;
};

std::mutex listings_lock;
std::vector<FolderListing> listings;
constexpr size_t kMaxListings = 64;
constexpr time_t kSettledSeconds = 2;

bool same_time(const struct timespec &a, const struct timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool settled(const struct stat &st)
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec - st.st_mtim.tv_sec > kSettledSeconds;
}

bool read_folder(const std::string &folder, std::vector<std::string> &entries)
{
    DIR *dir = opendir(folder.c_str());
    if (!dir)
        return false;
    while (struct dirent *e = readdir(dir))
        entries.emplace_back(e->d_name);
    closedir(dir);
    return true;
}

/* The entry of folder matching part without regard to case, in the folder's order. */
bool find_entry(const std::string &folder, std::string &part)
{
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    auto match = [&part](const std::vector<std::string> &entries) {
        for (const std::string &e : entries)
            if (strcasecmp(e.c_str(), part.c_str()) == 0) {
                part = e;
                return true;
            }
        return false;
    };
    bool keep = settled(st);
    if (keep) {
        std::lock_guard<std::mutex> lock(listings_lock);
        for (const FolderListing &l : listings)
            if (l.folder == folder && l.dev == st.st_dev && l.ino == st.st_ino && same_time(l.mtime, st.st_mtim))
                return match(l.entries);
    }
    std::vector<std::string> entries;
    if (!read_folder(folder, entries))
        return false;
    bool found = match(entries);
    if (keep) {
        std::lock_guard<std::mutex> lock(listings_lock);
        std::erase_if(listings, [&folder](const FolderListing &l) { return l.folder == folder; });
        if (listings.size() == kMaxListings)
            listings.clear();
        listings.push_back({folder, st.st_dev, st.st_ino, st.st_mtim, std::move(entries)});
    }
    return found;
}

/* True when a kept listing shows that path names no file in any case: the listing of its
 * longest listed leading folder has no entry for the next component, and the folder is
 * unchanged since. A miss in a listed folder then costs one look at that folder, not
 * the open and the search: every archived file is first looked for loose, and most are
 * not there. A listing that shows the component costs nothing here. */
bool known_missing(const std::string &path)
{
    std::string folder;
    dev_t dev = 0;
    ino_t ino = 0;
    struct timespec mtime = {};
    {
        std::lock_guard<std::mutex> lock(listings_lock);
        const FolderListing *listed = NULL;
        size_t slash = path.rfind('/');
        for (; slash != std::string::npos && !listed; slash = slash ? path.rfind('/', slash - 1) : std::string::npos) {
            const std::string prefix = path.substr(0, slash + 1);
            for (const FolderListing &l : listings)
                if (l.folder == prefix) {
                    listed = &l;
                    break;
                }
            if (listed)
                break;
        }
        if (!listed)
            return false;
        const size_t end = path.find('/', slash + 1);
        const std::string part = path.substr(slash + 1, end == std::string::npos ? std::string::npos : end - slash - 1);
        if (part.empty() || part == "." || part == "..")
            return false;
        for (const std::string &e : listed->entries)
            if (strcasecmp(e.c_str(), part.c_str()) == 0)
                return false;
        folder = listed->folder;
        dev = listed->dev;
        ino = listed->ino;
        mtime = listed->mtime;
    }
    struct stat st;
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_dev == dev && st.st_ino == ino &&
           same_time(st.st_mtim, mtime) && settled(st);
}

} // namespace

/* The length of the longest leading part of path that ends at a component's end and
 * exists as given (0 when none does), looked for from the end: in the usual miss only
 * the last component or two are missing, so this costs a look-up or two, not one per
 * component. missingEnd receives the end of the shortest part found missing (npos when
 * none was tried). The whole path is not tried when the caller knows it is missing. */
static size_t existing_prefix(const std::string &path, bool wholeMissing, size_t &missingEnd)
{
    missingEnd = std::string::npos;
    size_t end = path.size();
    if (wholeMissing && end > 0) {
        missingEnd = end;
        size_t slash = path.rfind('/', end - 1);
        end = slash == std::string::npos ? 0 : slash;
    }
    while (end > 0) {
        if (access(path.substr(0, end).c_str(), F_OK) == 0)
            return end;
        missingEnd = end;
        size_t slash = path.rfind('/', end - 1);
        if (slash == std::string::npos)
            return 0;
        end = slash;
    }
    return 0;
}

/* Replaces each component of path that does not exist in the case given by an entry of
 * its folder that matches without regard to case. Returns false when some component
 * has no match at all. The components of the longest leading part that exists as given
 * stand as they are (every folder on the way to an existing name exists in that case),
 * so only the components after it are looked up. */
static bool resolve_case(const std::string &path, std::string &out, bool wholeMissing)
{
    size_t missingEnd;
    const size_t kept = existing_prefix(path, wholeMissing, missingEnd);
    out.clear();
    size_t pos = 0;
    if (!path.empty() && path[0] == '/') {
        out = "/";
        pos = 1;
    }
    while (pos <= path.size()) {
        size_t slash = path.find('/', pos);
        const size_t end = slash == std::string::npos ? path.size() : slash;
        std::string part = path.substr(pos, end - pos);
        if (!part.empty()) {
            std::string folder = out.empty() ? "." : out;
            std::string candidate = out + part;
            /* A component inside the kept part exists; the one whose part was found
             * missing is not asked again. */
            const bool exists = end <= kept || part == "." || part == ".." ||
                                (end != missingEnd && access(candidate.c_str(), F_OK) == 0);
            if (!exists && !find_entry(folder, part))
                return false;
            out += part;
        }
        if (slash == std::string::npos)
            break;
        if (!part.empty() || out.empty() || out.back() != '/')
            out += '/';
        pos = slash + 1;
    }
    return true;
}

/* Opens a plain file only: a folder, FIFO or device in the file's place is refused
 * before anything could block on it (reading a FIFO waits for a writer, a device may
 * never end). A read opens without blocking and checks what it opened; a write checks
 * the name first (an open for writing would create or truncate). */
static FILE *open_regular(const char *path, const char *cmode)
{
    if (cmode[0] == 'r') {
        int flags = (strchr(cmode, '+') ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC;
        int fd = open(path, flags);
        if (fd < 0)
            return NULL;
        struct stat st;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            close(fd);
            errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
            return NULL;
        }
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        FILE *fp = fdopen(fd, cmode);
        if (!fp)
            close(fd);
        return fp;
    }
    struct stat st;
    if (stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return NULL;
    }
    return fopen(path, cmode);
}

FILE *VxHostFileOpen(const char *path, const char *cmode)
{
    if (strlen(path) > HOST_NAME_MAX_UNITS)
        return NULL;
    if (cmode[0] == 'r' && !strchr(path, '\\') && known_missing(path)) {
        errno = ENOENT;
        return NULL;
    }
    FILE *fp = open_regular(path, cmode);
    if (fp || errno != ENOENT)
        return fp;
    std::string name(path), resolved;
    for (char &c : name)
        if (c == '\\')
            c = '/';
    if (cmode[0] == 'r') {
        /* The open above found nothing under this very name unless it had backslashes. */
        if (!resolve_case(name, resolved, name == path))
            return NULL;
    } else {
        /* Writing: the folder must exist in some case; the file keeps the case given. */
        size_t slash = name.rfind('/');
        if (slash == std::string::npos)
            return NULL;
        if (!resolve_case(name.substr(0, slash), resolved, false))
            return NULL;
        resolved += name.substr(slash);
    }
    return open_regular(resolved.c_str(), cmode);
}

static vx_uint32 std_attributes(void)
{
    return 31;
}

static FILE *open_along_path(const char *name, char *path, size_t path_size)
{
    VxSprintfN(path, path_size, "%s", name);
    FILE *fp = VxHostFileOpen(path, "rb");
    if (fp)
        return fp;
    if (strpbrk(name, ":/\\"))
        return NULL;

    char search[512];
    if (VxSystemConfigQueryString(VXT_VORLEX_PATH_STR, search, sizeof search) != 0)
        return NULL;
    search[sizeof search - 1] = '\0';

    for (char *element = search;;) {
        char *end = strchr(element, ';');
        if (end)
            *end = '\0';
        size_t n = strlen(element);
        const char *sep = (n == 0 || strchr("/:\\", element[n - 1])) ? "" : "/";
        /* A candidate that does not fit the path buffer is skipped, never cut. */
        int len = snprintf(path, path_size, "%s%s%s", element, sep, name);
        if (len >= 0 && (size_t)len < path_size) {
            fp = VxHostFileOpen(path, "rb");
            if (fp)
                return fp;
        }
        if (!end)
            return NULL;
        element = end + 1;
    }
}

static void *std_open_read(const char *name, int sniff_count, vx_fs_identify_cbfn *identify, int *mode)
{
    char path[512];
    FILE *fp = open_along_path(name, path, sizeof path);
    if (!fp)
        return NULL;

    int open_mode = mode ? *mode : 0;
    if (sniff_count > 0) {
        vx_uint8 bytes[16];
        if (sniff_count > 16)
            sniff_count = 16;
        if (fread(bytes, 1, (size_t)sniff_count, fp) != (size_t)sniff_count) {
            fclose(fp);
            return NULL;
        }
        if (identify)
            open_mode = identify(bytes, sniff_count);
    }
    if (mode)
        *mode = open_mode;

    switch (open_mode) {
    case VX_FS_MODE_BINARY:
    case VX_FS_MODE_TEXT:
        /* The file sniffed is the file read, from its start: it is opened once per load
         * (text and binary read alike here). */
        if (fseek(fp, 0, SEEK_SET) == 0)
            return fp;
        fclose(fp);
        return NULL;
    case VX_FS_MODE_UNKNOWN: fclose(fp); return NULL;
    default: fclose(fp); VxFailure("VxStdFileOpenRead: invalid open_mode %d", open_mode);
    }
}

static void *std_open_write(const char *name, int mode)
{
    return VxHostFileOpen(name, mode == VX_FS_MODE_TEXT ? "w" : "wb");
}

static void std_close(void *handle)
{
    fclose((FILE *)handle);
}

/* A read error ends the file as its end does, so that no read loop spins on it; the
 * first error of a file is logged once. */
static int std_eof(void *handle)
{
    FILE *fp = (FILE *)handle;
    return feof(fp) || ferror(fp);
}

static void note_read_error(FILE *fp, int had_error)
{
    if (!had_error && ferror(fp))
        VxLogError("FILE", "Read error: %s; the rest of the file is not read.", strerror(errno));
}

static int std_getchar(void *handle)
{
    FILE *fp = (FILE *)handle;
    int had_error = ferror(fp);
    int c = getc(fp);
    if (c == EOF)
        note_read_error(fp, had_error);
    return c == EOF ? -1 : c;
}

static void std_putchar(int c, void *handle)
{
    putc(c, (FILE *)handle);
}

static size_t std_read(void *buffer, size_t size, size_t count, void *handle)
{
    FILE *fp = (FILE *)handle;
    int had_error = ferror(fp);
    size_t n = fread(buffer, size, count, fp);
    if (n < count)
        note_read_error(fp, had_error);
    return n;
}

static size_t std_write(const void *buffer, size_t size, size_t count, void *handle)
{
    return fwrite(buffer, size, count, (FILE *)handle);
}

static int std_getline(char *buffer, size_t size, void *handle)
{
    FILE *fp = (FILE *)handle;
    int had_error = ferror(fp);
    if (size == 0 || !fgets(buffer, (int)size, fp)) {
        if (size > 0)
            buffer[0] = '\0';
        note_read_error(fp, had_error);
        return 0;
    }
    size_t n = strlen(buffer);
    if (n > 0 && buffer[n - 1] == '\n')
        buffer[--n] = '\0';
    return (int)n;
}

static void std_putline(const char *text, void *handle)
{
    fputs(text, (FILE *)handle);
    putc('\n', (FILE *)handle);
}

static void *std_load(void *parent, const char *name, size_t *size_out)
{
    FILE *fp = (FILE *)std_open_read(name, 0, NULL, NULL);
    if (!fp)
        return NULL;
    void *block = NULL;
    long length;
    if (fseek(fp, 0, SEEK_END) == 0 && (length = ftell(fp)) > 0 && fseek(fp, 0, SEEK_SET) == 0) {
        block = VxResAllocate(parent, (size_t)length, VX_MEMORY_APPLICATION);
        if (block && fread(block, (size_t)length, 1, fp) == 1) {
            if (size_out)
                *size_out = (size_t)length;
            fclose(fp);
            return block;
        }
    }
    if (block)
        VxResFree(block);
    fclose(fp);
    return NULL;
}

static vx_error std_size(void *handle, size_t *size)
{
    FILE *fp = (FILE *)handle;
    long here = ftell(fp);
    if (here < 0 || fseek(fp, 0, SEEK_END) != 0)
        return VX_ERR_FAIL;
    long end = ftell(fp);
    if (end < 0 || fseek(fp, here, SEEK_SET) != 0)
        return VX_ERR_FAIL;
    *size = (size_t)end;
    return 0;
}

static vx_error std_seek(void *handle, long offset, int whence)
{
    static const int whences[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (whence < 0 || whence > 2 || fseek((FILE *)handle, offset, whences[whence]) != 0)
        return VX_ERR_FAIL;
    return 0;
}

static vx_error std_tell(void *handle, long *position)
{
    long here = ftell((FILE *)handle);
    if (here < 0)
        return VX_ERR_FAIL;
    *position = here;
    return 0;
}

vx_filesystem _VxStdioFilesystem = {
    "Standard IO", std_attributes, std_open_read, std_open_write, std_close, std_eof, std_getchar,
    std_putchar,   std_read,       std_write,     std_getline,    std_putline, std_load, std_size,
    std_seek,      std_tell,
};
