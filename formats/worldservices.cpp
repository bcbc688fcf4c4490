/*
 * worldservices.cpp -- services, errors and the bounded reader of the legacy world loaders.
 */
#include "formats/worldservices.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

#include <string>
#include <vector>

#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxfw.h"
#include "vorlex/core/fw/vxres.h"

static WorldServices g_services;
static int g_lastError;
static char g_lastErrorText[256];

/* ---- Files kept from one level start to the next (see WORLD_LoadFile) ---- */

namespace {

struct KeptFile {
    bool wad;         /* read through the wad file system: by archive; else by the file */
    int context;
    vx_uint32 serial;
    std::string name;
    dev_t dev;
    ino_t ino;
    off_t size;
    struct timespec mtime, ctime;
    std::vector<vx_uint8> bytes;
};

std::vector<KeptFile> g_keptFiles;
size_t g_keptBytes;
constexpr size_t kKeptFilesMax = 128;
constexpr size_t kKeptBytesMax = 8u << 20;
constexpr time_t kSettledSeconds = 2; /* file times are coarse: a change within one tick hides */

bool same_time(const struct timespec &a, const struct timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

/* What a load of name would be known by now; false when it cannot be known unchanged. */
bool kept_key(const char *name, KeptFile *key)
{
    key->name = name;
    if (g_services.wadFilesystem && fw.fsys == g_services.wadFilesystem) {
        key->wad = true;
        key->context = g_services.selectedWad ? g_services.selectedWad() : -1;
        key->serial = key->context > 0 ? WORLD_WadSerial(key->context) : 0;
        return key->serial != 0;
    }
    /* Standard IO by a path (a bare name is searched along the search path). */
    if (fw.fsys != &_VxStdioFilesystem || !strchr(name, '/'))
        return false;
    struct stat st;
    struct timespec now;
    if (stat(name, &st) != 0 || !S_ISREG(st.st_mode) || clock_gettime(CLOCK_REALTIME, &now) != 0 ||
        now.tv_sec - st.st_mtim.tv_sec <= kSettledSeconds || now.tv_sec - st.st_ctim.tv_sec <= kSettledSeconds)
        return false;
    key->wad = false;
    key->dev = st.st_dev;
    key->ino = st.st_ino;
    key->size = st.st_size;
    key->mtime = st.st_mtim;
    key->ctime = st.st_ctim;
    return true;
}

KeptFile *find_kept(const KeptFile &key)
{
    for (KeptFile &k : g_keptFiles) {
        if (k.wad != key.wad || k.name != key.name)
            continue;
        if (k.wad ? k.context == key.context && k.serial == key.serial
                  : k.dev == key.dev && k.ino == key.ino && k.size == key.size && same_time(k.mtime, key.mtime) &&
                        same_time(k.ctime, key.ctime))
            return &k;
    }
    return NULL;
}

void keep_file(KeptFile &key, const void *data, size_t size)
{
    if (size > kKeptBytesMax / 4)
        return;
    std::erase_if(g_keptFiles, [&key](const KeptFile &k) {
        if (k.wad == key.wad && k.name == key.name) {
            g_keptBytes -= k.bytes.size();
            return true;
        }
        return false;
    });
    if (g_keptFiles.size() >= kKeptFilesMax || g_keptBytes + size > kKeptBytesMax) {
        g_keptFiles.clear();
        g_keptBytes = 0;
    }
    key.bytes.assign((const vx_uint8 *)data, (const vx_uint8 *)data + size);
    g_keptBytes += size;
    g_keptFiles.push_back(std::move(key));
}

} // namespace

int WORLD_KeptFileCount(void)
{
    return (int)g_keptFiles.size();
}

void WORLD_SetServices(const WorldServices *services)
{
    if (services)
        g_services = *services;
    else
        memset(&g_services, 0, sizeof g_services);
}

void WORLD_Reset(void)
{
    WORLD_SetServices(NULL);
    WORLD_ClearError();
    g_keptFiles.clear();
    g_keptBytes = 0;
}

const WorldServices *WORLD_GetServices(void)
{
    return &g_services;
}

int WORLD_LastError(void)
{
    return g_lastError;
}

const char *WORLD_LastErrorText(void)
{
    return g_lastErrorText;
}

void WORLD_ClearError(void)
{
    g_lastError = WORLD_OK;
    g_lastErrorText[0] = '\0';
}

void WORLD_SetError(int code, const char *name, const char *text)
{
    g_lastError = code;
    snprintf(g_lastErrorText, sizeof g_lastErrorText, "%s: %s", name ? name : "(buffer)", text);
}

int WORLD_Fail(const char *category, const char *name, int code, const char *format, ...)
{
    char text[200];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_lastError = code;
    snprintf(g_lastErrorText, sizeof g_lastErrorText, "%s: %s", name ? name : "(buffer)", text);
    VxLogError(category, "%s", g_lastErrorText);
    return 0;
}

void WR_Init(WorldReader *r, const void *data, size_t size)
{
    r->base = (const vx_uint8 *)data;
    r->size = data ? size : 0;
    r->pos = 0;
    r->failed = 0;
}

size_t WR_Left(const WorldReader *r)
{
    return r->size - r->pos;
}

int WR_Fits(const WorldReader *r, vx_uint64 count, vx_uint64 size)
{
    if (size != 0 && count > (vx_uint64)WR_Left(r) / size)
        return 0;
    return 1;
}

const vx_uint8 *WR_Take(WorldReader *r, size_t size)
{
    if (r->failed || size > WR_Left(r)) {
        r->failed = 1;
        return NULL;
    }
    const vx_uint8 *p = r->base + r->pos;
    r->pos += size;
    return p;
}

vx_uint8 WR_U8(WorldReader *r)
{
    const vx_uint8 *p = WR_Take(r, 1);
    return p ? p[0] : 0;
}

vx_uint16 WR_U16(WorldReader *r)
{
    const vx_uint8 *p = WR_Take(r, 2);
    return p ? (vx_uint16)(p[0] | (p[1] << 8)) : 0;
}

vx_uint32 WR_U32(WorldReader *r)
{
    const vx_uint8 *p = WR_Take(r, 4);
    return p ? (vx_uint32)p[0] | ((vx_uint32)p[1] << 8) | ((vx_uint32)p[2] << 16) | ((vx_uint32)p[3] << 24) : 0;
}

vx_int16 WR_S16(WorldReader *r)
{
    return (vx_int16)WR_U16(r);
}

vx_int32 WR_S32(WorldReader *r)
{
    return (vx_int32)WR_U32(r);
}

int WR_Bytes(WorldReader *r, void *out, size_t size)
{
    const vx_uint8 *p = WR_Take(r, size);
    if (!p)
        return 0;
    if (size)
        memcpy(out, p, size);
    return 1;
}

int WR_Skip(WorldReader *r, size_t size)
{
    return WR_Take(r, size) != NULL;
}

void *WORLD_GameAlloc(size_t size)
{
    return g_services.gameAlloc ? g_services.gameAlloc(size) : NULL;
}

void *WORLD_GameMark(void)
{
    return g_services.gameMark ? g_services.gameMark() : NULL;
}

void WORLD_GameRelease(void *mark)
{
    if (g_services.gameRelease && mark)
        g_services.gameRelease(mark);
}

void *WORLD_LevelAlloc(size_t size)
{
    return g_services.levelAlloc ? g_services.levelAlloc(size) : NULL;
}

void *WORLD_LoadFile(const char *name, size_t *size, int *exists)
{
    *exists = 0;
    *size = 0;
    if (!name)
        return NULL;
    KeptFile key;
    const bool keepable = kept_key(name, &key);
    if (keepable) {
        if (const KeptFile *kept = find_kept(key)) {
            /* As a load gives it: a resource of its own, two zero bytes past its end. */
            void *copy = VxResAllocate(NULL, kept->bytes.size() + 2, VX_MEMORY_APPLICATION);
            if (copy) {
                memcpy(copy, kept->bytes.data(), kept->bytes.size());
                *size = kept->bytes.size();
                return copy;
            }
        }
    }
    void *data = VxFileLoad(NULL, name, size);
    if (data) {
        if (keepable)
            keep_file(key, data, *size);
        return data;
    }
    /* An empty file loads as nothing; tell it apart from a missing one. */
    vx_file *f = VxFileOpenRead(name, 0, NULL, NULL);
    if (f) {
        *exists = 1;
        VxFileClose(f);
    }
    return NULL;
}

vx_uint32 WORLD_WadSerial(int context)
{
    return g_services.wadSerial ? g_services.wadSerial(context) : 0;
}

void WORLD_EnterWad(WorldFsScope *scope, int context)
{
    if (g_services.selectWad)
        g_services.selectWad(context);
    scope->previous = g_services.wadFilesystem ? VxFilesystemSet(g_services.wadFilesystem) : NULL;
}

void WORLD_EnterStdio(WorldFsScope *scope)
{
    scope->previous = VxFilesystemSet(&_VxStdioFilesystem);
}

void WORLD_LeaveFs(WorldFsScope *scope)
{
    if (scope->previous)
        VxFilesystemSet(scope->previous);
    scope->previous = NULL;
}

const char *WORLD_DataPath(const char *name)
{
    if (g_services.dataPath && name) {
        const char *path = g_services.dataPath(name);
        if (path)
            return path;
    }
    return name;
}

const char *WORLD_GamePath(const char *name)
{
    if (g_services.gamePath && name) {
        const char *path = g_services.gamePath(name);
        if (path)
            return path;
    }
    return name;
}
