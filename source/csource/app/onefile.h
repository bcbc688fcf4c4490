/*
 * onefile.h -- the minimal one-file reader of the legacy loaders that read straight from
 * the game-data folder (the level camera set-up, the cut-scene frame reader), and the
 * list of missing files "mistrack.lst".
 *
 * One file is open at a time; every open is logged. A file that is missing is written
 * to "mistrack.lst" in the preference folder, beside the log and config.ini (started
 * empty by the first miss of a run and kept open), one line "level:sub-level - path" per
 * miss, so that the missing data of a whole run can be collected, wherever the game was
 * started from. A file of 3 bytes or less does not open. The loaders that
 * use this reader cannot go on without their file: the caller stops in order.
 *
 * Platform services, all in one place: the full path of a name under the game-data
 * folder (the platform layer's `gdata` path; the name as it stands before the platform
 * exists), the missing-file list's path (the platform layer's configuration folder; the
 * bare name before the platform exists) and the level number and sub-level of the game
 * states, each replaceable with
 * FILE_SetServices; the host's C library (VxHostFileOpen: names missing in their case
 * are found without regard to case); the levelled log (categories "TARQ" and "FILE").
 */
#pragma once

#include <stddef.h>
#include <stdint.h>

#define FILE_NAME_SIZE 256
#define FILE_MISSING_LIST "mistrack.lst"

/* Replacements of the defaults; a null entry keeps its default. */
typedef struct OneFileServices {
    const char *(*dataPath)(const char *name); /* full path of a name under `gdata` */
    const int32_t *level;                      /* level number, for the missing-file list */
    const int32_t *subLevel;                   /* sub-level, for the missing-file list */
    const char *(*missingListPath)(void);      /* where the missing-file list is written */
} OneFileServices;

/* Installs the services (copied); null returns to the defaults. */
void FILE_SetServices(const OneFileServices *services);

int FILE_Open(const char *name);              /* 1 when open and longer than 3 bytes */
/* Reads up to count bytes; returns how many were read (0 when no file is open). */
size_t FILE_Read(void *buffer, size_t count);
/* Bytes between the read position and the end of the open file (0 when none is open). */
size_t FILE_Remaining(void);
int FILE_Close(void);                         /* 1, also when nothing was open */
const char *FILE_CurrentName(void);           /* full path of the open file, "" when none */
/* Closes the open file and the missing-file list: the next miss starts a fresh list. */
void FILE_Shutdown(void);
/* FILE_Shutdown, and the default services again. */
void FILE_Reset(void);

/* The cut-scene player's names for the same reader. */
int CUTSCENE_OpenFile(const char *name);
int CUTSCENE_CloseFile(void);
