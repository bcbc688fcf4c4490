/*
 * winregistry.h -- the system registry: keys under a root, each holding named values
 * of a few kinds, as the Vorlex system configuration reads and writes them.
 *
 * This platform has no registry: opening or creating a key finds nothing, so callers
 * take their "key missing" path.
 *
 * Platform services: none.
 */
#pragma once

#include <stddef.h>
#include <stdint.h>

/* Roots of the key tree. */
enum WinRegistryRoot { WIN_REGISTRY_LOCAL_MACHINE, WIN_REGISTRY_CURRENT_USER };

/* Kinds of value. */
enum WinRegistryKind {
    WIN_REGISTRY_NONE = 0,
    WIN_REGISTRY_STRING = 1,
    WIN_REGISTRY_EXPAND_STRING = 2,
    WIN_REGISTRY_BINARY = 3,
    WIN_REGISTRY_UINT32 = 4,            /* little-endian */
    WIN_REGISTRY_UINT32_BIG_ENDIAN = 5,
};

typedef struct WinRegistryKey WinRegistryKey;

/* Opens the key at path ('\\'-separated) under root for reading; null when missing. */
WinRegistryKey *WinRegistryOpen(WinRegistryRoot root, const char *path);
/* Opens the key for writing, creating it when missing; null when that fails. */
WinRegistryKey *WinRegistryCreate(WinRegistryRoot root, const char *path);
void WinRegistryClose(WinRegistryKey *key);

/* Number of values, and the longest value name (without terminator) and data. */
bool WinRegistryQueryInfo(WinRegistryKey *key, uint32_t *value_count, size_t *max_name_length,
                          size_t *max_data_size);
/* The value at index: its name (terminated, bounded by name_size), kind and data
 * (bounded by *data_size, which receives the data's size); false past the last. */
bool WinRegistryEnumValue(WinRegistryKey *key, uint32_t index, char *name, size_t name_size, WinRegistryKind *kind,
                          void *data, size_t *data_size);
/* The value called name; false when missing or when data cannot hold it. */
bool WinRegistryQueryValue(WinRegistryKey *key, const char *name, WinRegistryKind *kind, void *data,
                           size_t *data_size);
/* Stores a string value; false on failure. */
bool WinRegistrySetString(WinRegistryKey *key, const char *name, const char *value);
