/*
 * winprofile.cpp -- profile files: nothing to read, nothing can be written.
 */
#include "platform/win/winprofile.h"

#include <string.h>

size_t WinProfileReadSection(const char *file, const char *section, char *block, size_t size)
{
    (void)file;
    (void)section;
    if (block && size >= 2) {
        block[0] = '\0';
        block[1] = '\0';
    }
    return 0;
}

size_t WinProfileReadString(const char *file, const char *section, const char *key, const char *default_value,
                            char *out, size_t size)
{
    (void)file;
    (void)section;
    (void)key;
    if (!out || size == 0)
        return 0;
    size_t n = default_value ? strlen(default_value) : 0;
    if (n >= size)
        n = size - 1;
    if (n)
        memcpy(out, default_value, n);
    out[n] = '\0';
    return n;
}

bool WinProfileWriteSection(const char *file, const char *section, const char *block)
{
    (void)file;
    (void)section;
    (void)block;
    return false;
}
