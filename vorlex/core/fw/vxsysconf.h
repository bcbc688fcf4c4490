/*
 * vxsysconf.h -- the library's system configuration: a table of token/value settings
 * (search path, driver and device lists, default device, processor switches) built at
 * framework begin from defaults, the environment, the profile file "Vorlex.ini" and
 * the registry, each later source overriding the earlier ones.
 *
 * Platform services: the profile-file and registry readers of platform/win.
 */
#pragma once

#include "vorlex/core/fw/vxtypes.h"

/* One token/value pair of the table. */
typedef struct vx_sysconfig_entry {
    vx_token t;
    vx_uint32 _pad;
    union {
        vx_intptr i;
        vx_uintptr u;
        void *p;
        char *s;
        vx_float f;
        vx_fixed x;
    } v;
} vx_sysconfig_entry;

static_assert(sizeof(vx_sysconfig_entry) == 16, "token/value pair is 16 bytes");

/* The associative array: a 16-byte resource of class "TOKEN_VALUE". */
typedef struct vx_sysconfig {
    vx_sysconfig_entry *entries;
    vx_uint16 count;
    vx_uint16 capacity;
} vx_sysconfig;

#define VX_DEFAULT_SEARCH_PATH \
    "dat;../dat;../../dat;../../../dat;../../../../dat;dll;../dll;../../dll;../../../dll;../../../../dll"
#define VX_DEFAULT_DEVICE "DDRAW"

vx_error VxSysConfigBegin(void);
vx_error VxSystemConfigSetString(vx_token t, const char *value);
vx_error VxSystemConfigSet(vx_token t, vx_uintptr value);
vx_error VxSystemConfigQuery(vx_token t, vx_uintptr *value);
/* Copies at most size characters; no terminator is added to a value of size or more. */
vx_error VxSystemConfigQueryString(vx_token t, char *buffer, size_t size);
vx_error VxSystemConfigRemove(vx_token t);
