/*
 * dds.cpp -- the DDS texture reader.
 *
 * Not built yet: every file is refused with a log line, so a texture load gives null.
 */
#include "platform/forge/internal.h"

bool kitParseDds(const uint8_t *, size_t, const char *name, KitImageData *)
{
    kitLog(LL_ERROR, "kit: texture \"%s\" not loaded: DDS files are not read yet", name ? name : "");
    return false;
}
