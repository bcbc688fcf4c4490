/*
 * vxsysconf.h -- the library's system configuration: a table of token/value settings
 * (search path, driver and device lists, default device, processor switches) built at
 * framework begin from defaults, then the environment, the profile file "Vorlex.ini"
 * and the registry key, each later source overriding the earlier ones.
 *
 * Each setting is parsed as "name=value" (or "name:value") with the value read by the
 * token's type; string settings also take unquoted text as it stands. The table can
 * be stored back as name=value strings.
 *
 * Platform services: profile files and the registry (platform/win: both find nothing
 * here, so the defaults and the environment decide).
 */
#pragma once

#include "vorlex/core/fw/vxtv.h"
#include "vorlex/core/fw/vxtypes.h"

/* A setting: a token/value pair. */
typedef vx_token_value vx_sysconfig_entry;

/* The associative array: a 16-byte resource of class "TOKEN_VALUE". */
typedef struct vx_sysconfig {
    vx_token_value *entries; /* a child resource of class "APPLICATION" */
    vx_uint16 count;
    vx_uint16 capacity; /* grows by 32 */
} vx_sysconfig;

#define VX_DEFAULT_SEARCH_PATH \
    "dat;../dat;../../dat;../../../dat;../../../../dat;dll;../dll;../../dll;../../../dll;../../../../dll"
#define VX_DEFAULT_DEVICE "DDRAW"
#define VX_SYSCONFIG_VERSION "1.3.0"
#define VX_SYSCONFIG_INI_FILE "Vorlex.ini"
#define VX_SYSCONFIG_REGISTRY_KEY "SOFTWARE\\Velmoran\\Vorlex"
/* Size of the block that a profile section or registry key is read into. */
#define VX_SYSCONFIG_BLOCK_SIZE 32767

/* Builds the table; 0, or VX_ERR_FAIL (after a failure) when it cannot be allocated. */
vx_error VxSysConfigBegin(void);

/* Sets a setting (a string value is copied); the two entry points are the same. */
vx_error VxSystemConfigSetString(vx_token t, const char *value);
vx_error VxSystemConfigSet(vx_token t, vx_uintptr value);
/* The stored value; VX_ERR_FAIL when the token has no entry. */
vx_error VxSystemConfigQuery(vx_token t, vx_uintptr *value);
/* Copies the string value into buffer, cut to size - 1 characters and always
 * terminated; an absent token gives "" and VX_ERR_FAIL, a null value "" and 0. */
vx_error VxSystemConfigQueryString(vx_token t, char *buffer, size_t size);
/* Removes the setting; VX_ERR_FAIL when absent. */
vx_error VxSystemConfigRemove(vx_token t);
/* Loads the section of a profile file (source INI_STR) or the values of a registry key
 * under the local machine (source REGISTRY_STR, section unused); any other source
 * raises a failure. */
vx_error VxSystemConfigLoad(vx_token source, const char *file_or_key, const char *section);
/* Writes every setting as name=value into a profile section or as string values of a
 * registry key (created when missing); same sources. */
vx_error VxSystemConfigStore(vx_token source, const char *file_or_key, const char *section);

/* Host profile and registry helpers; nothing in the library calls them. */
vx_boolean _VxHostProfileSectionExists(const char *file, const char *section);
vx_error _VxHostProfileString(const char *file, const char *section, const char *key, char *out, size_t size);
/* A string value of a registry key under the local machine; a value of another kind
 * raises the failure "Registry entry type is not a string". */
vx_error _VxHostRegistryString(const char *key, const char *name, char *out, size_t size);

/* The steps of the loads and the store, open to tests. */
/* Loads one environment variable; VX_ERR_FAIL when unset or when it does not parse. */
vx_error _VxSysConfigLoadEnvironment(const char *name);
/* Loads a block of zero-terminated name=value strings ended by an empty string;
 * strings that do not parse are skipped, the first that cannot be stored ends it. */
vx_error _VxSysConfigLoadBlock(const char *block);
/* Writes the table as such a block; VX_ERR_FAIL when it needs more than size - 1 bytes. */
vx_error _VxSysConfigStoreBlock(char *block, size_t size);
/* Appends one registry value (a WinRegistryKind and its data) to such a block at *used:
 * strings as name=value, 32-bit values as name=decimal, values without data as the name
 * alone, other kinds skipped; VX_ERR_OVERFLOW when it does not fit. */
vx_error _VxSysConfigAppendRegistryValue(char *block, size_t size, size_t *used, const char *name, int kind,
                                         const void *data, size_t data_size);
