/*
 * vxsysconf.cpp -- the system-configuration table.
 */
#include "vorlex/core/fw/vxsysconf.h"

#include <string.h>

#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxfw.h"
#include "vorlex/core/fw/vxres.h"
#include "vorlex/core/fw/vxtoken.h"

static vx_sysconfig *table(void)
{
    return (vx_sysconfig *)fw.sys_config;
}

static vx_sysconfig_entry *find(vx_token t)
{
    vx_sysconfig *a = table();
    if (!a)
        return NULL;
    for (int i = 0; i < a->count; i++)
        if (a->entries[i].t == t)
            return &a->entries[i];
    return NULL;
}

static int is_string(vx_token t)
{
    vx_token type = VxTokenType(t);
    return type == VX_TOKEN_STRING || type == VX_TOKEN_CONSTANT_STRING;
}

static vx_error array_set(vx_token t, vx_uintptr value)
{
    vx_sysconfig *a = table();
    if (!a)
        return VX_ERR_FAIL;
    vx_sysconfig_entry *e = find(t);
    if (!e) {
        if (a->count >= a->capacity) {
            vx_sysconfig_entry *grown = (vx_sysconfig_entry *)VxResAllocate(
                a, (size_t)a->capacity * 16 + 512, VX_MEMORY_APPLICATION);
            if (!grown)
                return VX_ERR_NO_MEMORY;
            if (a->entries) {
                memcpy(grown, a->entries, (size_t)a->count * sizeof *grown);
                VxResFree(a->entries);
            }
            a->entries = grown;
            a->capacity = (vx_uint16)(a->capacity + 32);
        }
        e = &a->entries[a->count++];
        e->t = t;
        e->v.u = 0;
    }
    if (is_string(t)) {
        char *copy = value ? VxResStrDup(a, (const char *)value) : NULL;
        if (value && !copy)
            return VX_ERR_NO_MEMORY;
        if (e->v.s)
            VxResFree(e->v.s);
        e->v.s = copy;
    } else {
        e->v.u = value;
    }
    return 0;
}

vx_error VxSysConfigBegin(void)
{
    vx_sysconfig *a = (vx_sysconfig *)VxResAllocate(fw.res, sizeof(vx_sysconfig), VX_MEMORY_TOKEN_VALUE);
    if (!a) {
        VxFailure("System config associative array allocate failed.\n");
    }
    fw.sys_config = a;
    VxSystemConfigSetString(VXT_VORLEX_PATH_STR, VX_DEFAULT_SEARCH_PATH);
    VxSystemConfigSetString(VXT_DEFAULT_DEVICE_STR, VX_DEFAULT_DEVICE);
    return 0;
}

vx_error VxSystemConfigSetString(vx_token t, const char *value)
{
    return array_set(t, (vx_uintptr)value);
}

vx_error VxSystemConfigSet(vx_token t, vx_uintptr value)
{
    return array_set(t, value);
}

vx_error VxSystemConfigQuery(vx_token t, vx_uintptr *value)
{
    vx_sysconfig_entry *e = find(t);
    if (!e)
        return VX_ERR_FAIL;
    *value = e->v.u;
    return 0;
}

vx_error VxSystemConfigQueryString(vx_token t, char *buffer, size_t size)
{
    vx_sysconfig_entry *e = find(t);
    if (!e) {
        if (size)
            buffer[0] = '\0';
        return VX_ERR_FAIL;
    }
    if (size) {
        if (e->v.s)
            strncpy(buffer, e->v.s, size);
        else
            buffer[0] = '\0';
    }
    return 0;
}

vx_error VxSystemConfigRemove(vx_token t)
{
    vx_sysconfig *a = table();
    vx_sysconfig_entry *e = find(t);
    if (!e)
        return VX_ERR_FAIL;
    if (is_string(t) && e->v.s)
        VxResFree(e->v.s);
    *e = a->entries[a->count - 1];
    a->count--;
    return 0;
}
