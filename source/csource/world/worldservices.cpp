/*
 * worldservices.cpp -- services, errors and the bounded reader of the legacy world loaders.
 */
#include "source/csource/world/worldservices.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxfw.h"
#include "vorlex/core/fw/vxres.h"

static WorldServices g_services;
static int g_lastError;
static char g_lastErrorText[256];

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
    void *data = VxFileLoad(NULL, name, size);
    if (data)
        return data;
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
