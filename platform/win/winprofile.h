/*
 * winprofile.h -- profile files (".ini" sections of name=value lines), as the Vorlex
 * system configuration reads and writes them.
 *
 * This platform has no profile files of its own: every read finds nothing and every
 * write reports failure, so the configuration is decided by its defaults and the
 * environment.
 *
 * Platform services: none.
 */
#pragma once

#include <stddef.h>

/* Reads every line of section in file into block as consecutive zero-terminated
 * "name=value" strings followed by one more zero byte; returns the number of bytes
 * written before that final zero (0 when the section is empty or missing). When the
 * section does not fit, returns size - 2. block must hold at least 2 bytes. */
size_t WinProfileReadSection(const char *file, const char *section, char *block, size_t size);

/* Copies the value of key in section into out (bounded by size, always terminated),
 * or default_value when the key is missing; returns the length copied. */
size_t WinProfileReadString(const char *file, const char *section, const char *key, const char *default_value,
                            char *out, size_t size);

/* Replaces section in file with the strings of block (the format of
 * WinProfileReadSection); returns true on success. */
bool WinProfileWriteSection(const char *file, const char *section, const char *block);
