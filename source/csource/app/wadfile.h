/*
 * wadfile.h -- the WAD archives of the legacy data and the "wad filesystem" table.
 *
 * An archive is a pair of files beside each other: "<base>.idx", a text index with one
 * entry a line ("name,offset,packed,unpacked,type"), and "<base>.wad", the packed entries
 * at their offsets. Type 'u' is stored, 'b' a byte run-length code, 'w' a 16-bit word
 * run-length code. The game selects one archive at a time (the WadContext, 1..35; 0 means
 * loose files of the gdata folder only) and installs the "wad filesystem" table around
 * each load of legacy data, so the Vorlex file functions read entries as files. A loose
 * file in the archive's folder overrides the entry of the same name.
 *
 * Archives are checked when they open: every entry must lie inside the data file and
 * its unpacked size must be one its packed bytes can produce, so a damaged archive is
 * refused at start-up instead of being read out of bounds later.
 *
 * Log category "WAD". Main thread only: the selection and each data file's position
 * are shared.
 *
 * Platform services: the C runtime's files (the data file), the Vorlex file-system
 * table (the index and loose files), the platform layer's archive list (WAD_SetContext).
 */
#pragma once

#include <stdio.h>

#include "vorlex/core/fw/vxfile.h"
#include "vorlex/core/fw/vxtypes.h"

#define WAD_CONTEXT_MIN 0
#define WAD_CONTEXT_MAX 36 /* exclusive */

/* Longest index line, newline excluded. */
#define WAD_INDEX_LINE_MAX 255

typedef struct WadEntry {
    struct WadEntry *next; /* list of the archive's entries, newest first */
    char *name;
    vx_int32 offset;
    vx_uint32 packed;
    vx_uint32 unpacked;
    char type; /* 'u', 'b' or 'w' */
} WadEntry;

typedef struct WadArchive {
    WadEntry *head;
    WadEntry **sorted; /* by name, without regard to case */
    vx_uint32 count;
    FILE *data;
    char *base;
    vx_uint32 serial; /* this opening's own number, never 0: tells an archive opened anew */
} WadArchive;

/* Reads "<base>.idx" and opens "<base>.wad"; the archive (a resource under parent) or
 * null, with the reason logged. */
WadArchive *WAD_Open(void *parent, const char *base);
/* Closes the data file and frees the archive with its entries (nothing for null). */
void WAD_Close(WadArchive *archive);

/* Parses one index line into *entry (name points into line, which is cut at commas).
 * 1 when the line is a valid entry, 0 when it is not. */
int WAD_ParseIndexLine(char *line, WadEntry *entry);

/* Selects WAD context 0..35 (asserted) and returns the archive selected before. */
WadArchive *WAD_SetContext(int context);
/* No archive selected (context 0), as at program start. */
void WAD_Reset(void);
/* The selected context number. */
int WAD_GetContext(void);

/* Finds (without regard to case) and decodes one entry into a new resource of unpacked
 * size + 2 bytes under parent (or under the archive when parent is null); stores the
 * entry through entry_out. Null when missing or unreadable. A corrupt run, or packed
 * bytes that end before the entry's size, is logged with errno ERANGE and gives what was
 * decoded; the rest, and the two bytes past the entry, read as zeros. */
void *WAD_LoadEntry(WadArchive *archive, const char *name, void *parent, WadEntry **entry_out);
/* The entry of that name, or null. */
WadEntry *WAD_FindEntry(WadArchive *archive, const char *name);

/* Run-length decoders: 0 on success; -1 with errno ERANGE when a run would pass the
 * output capacity or the packed bytes end inside a run (what fitted is written). The word
 * decoder works on little-endian 16-bit words and cuts the capacity to an even number. */
int WAD_DecodeByteRle(vx_uint8 *output, const vx_uint8 *packed, size_t packed_size, size_t capacity);
int WAD_DecodeWordRle(vx_uint8 *output, const vx_uint8 *packed, size_t packed_size, size_t capacity);

/* The "wad filesystem" table: install with VxFilesystemSet around legacy loads. */
extern vx_filesystem WadFilesystem;

/* Advances an open handle of the table by count bytes, not past its end. */
void WAD_FsSkip(long count, void *handle);
