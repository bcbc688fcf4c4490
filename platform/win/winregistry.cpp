/*
 * winregistry.cpp -- the registry: no key exists and none can be made.
 */
#include "platform/win/winregistry.h"

WinRegistryKey *WinRegistryOpen(WinRegistryRoot root, const char *path)
{
    (void)root;
    (void)path;
    return nullptr;
}

WinRegistryKey *WinRegistryCreate(WinRegistryRoot root, const char *path)
{
    (void)root;
    (void)path;
    return nullptr;
}

void WinRegistryClose(WinRegistryKey *key)
{
    (void)key;
}

bool WinRegistryQueryInfo(WinRegistryKey *key, uint32_t *value_count, size_t *max_name_length,
                          size_t *max_data_size)
{
    (void)key;
    if (value_count)
        *value_count = 0;
    if (max_name_length)
        *max_name_length = 0;
    if (max_data_size)
        *max_data_size = 0;
    return false;
}

bool WinRegistryEnumValue(WinRegistryKey *key, uint32_t index, char *name, size_t name_size, WinRegistryKind *kind,
                          void *data, size_t *data_size)
{
    (void)key;
    (void)index;
    (void)name;
    (void)name_size;
    (void)kind;
    (void)data;
    (void)data_size;
    return false;
}

bool WinRegistryQueryValue(WinRegistryKey *key, const char *name, WinRegistryKind *kind, void *data,
                           size_t *data_size)
{
    (void)key;
    (void)name;
    (void)kind;
    (void)data;
    (void)data_size;
    return false;
}

bool WinRegistrySetString(WinRegistryKey *key, const char *name, const char *value)
{
    (void)key;
    (void)name;
    (void)value;
    return false;
}
