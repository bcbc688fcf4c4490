/*
 * worldservices.h -- what the legacy world loaders (level maps, model sets, animation sets)
 * need from the rest of the game, their shared error reporting, and the bounded
 * little-endian reader they parse files with.
 *
 * Platform services, all in one place (installed once by the game with
 * WORLD_SetServices; every entry may be null):
 *  - game arena: zeroed 8-byte aligned blocks, a mark and a roll-back to a mark
 *    (maps, model sets, animation sets and their file data live there);
 *  - level arena: zeroed blocks (unpacked animation vectors), and its reset;
 *  - the WAD archives: the "wad filesystem" table, the selection of a WAD context, and
 *    a number telling each context's archive as opened (what was read from it may be
 *    kept while the number stays);
 *  - the game-data folder: a path for a name under `gdata` (loose files), and the game
 *    folder: a path for a name under it (pictures named from the game folder);
 *  - the high-definition links of the renderer for maps, model sets and morphs.
 * Without an arena the loaders fail cleanly ("no game arena"); without the WAD entries
 * they read through whatever file system is installed; without a data path the name
 * is used as it stands; missing links are skipped.
 *
 * Every loader checks each count, size and skip it reads against the bytes that are
 * left before it touches them: a corrupt file fails its load with an error code, a
 * log line under the loader's category and the arena rolled back, never a read past
 * the file's bytes.
 */
#pragma once

#include "vorlex/core/fw/vxfile.h"
#include "vorlex/core/fw/vxtypes.h"

struct LevelMap;
struct ModelSet;
struct AnimSet;

typedef struct WorldServices {
    void *(*gameAlloc)(size_t size);   /* zeroed, 8-byte aligned; null when it does not fit */
    void *(*gameMark)(void);           /* current position of the game arena */
    void (*gameRelease)(void *mark);   /* roll the game arena back to a mark */
    void *(*levelAlloc)(size_t size);  /* zeroed, 8-byte aligned; null when it does not fit */
    void (*levelReset)(void);          /* empty the level arena */
    vx_filesystem *wadFilesystem;      /* the "wad filesystem" table */
    void (*selectWad)(int context);    /* select WAD context 0..35 */
    vx_uint32 (*wadSerial)(int context); /* the archive of a context as opened: a number
                                          * that changes when it is opened anew; 0 none */
    int (*selectedWad)(void);            /* the WAD context selected now */
    const char *(*dataPath)(const char *name); /* name under the game-data folder */
    const char *(*gamePath)(const char *name); /* name under the game folder */
    void (*linkMap)(const char *name, struct LevelMap *map, int generation);
    void (*linkModel)(const char *name, struct ModelSet *set, int generation);
    void (*linkMorph)(const char *name, struct AnimSet *set, int generation);
} WorldServices;

/* Installs the services (copied); null removes them all. */
void WORLD_SetServices(const WorldServices *services);
/* No services and no error, as at program start. */
void WORLD_Reset(void);
/* The services in force (never null; entries may be null). */
const WorldServices *WORLD_GetServices(void);

/* WAD contexts of the legacy world data. */
#define WORLD_WAD_MAPS 29
#define WORLD_WAD_ANIMS 30
#define WORLD_WAD_OBJECTS 32

/* Load errors, kept per process for the last load that failed. */
#define WORLD_OK 0
#define WORLD_ERR_OPEN 1        /* the file does not open */
#define WORLD_ERR_TRUNCATED 2   /* the file ends inside a record */
#define WORLD_ERR_BAD_COUNT 3   /* a count is larger than the bytes or the tables allow */
#define WORLD_ERR_BAD_OFFSET 4  /* a size or skip points outside the file */
#define WORLD_ERR_BAD_VALUE 5   /* a value outside its range (style, slot, name length) */
#define WORLD_ERR_NO_MEMORY 6   /* the arena is missing or full */

/* Code and text of the last failed load (WORLD_OK and "" after WORLD_ClearError). */
int WORLD_LastError(void);
const char *WORLD_LastErrorText(void);
void WORLD_ClearError(void);
/* Records a failure without a log line (a file that does not open is silent). */
void WORLD_SetError(int code, const char *name, const char *text);
/* Records a failure: logs "name: text" at error level under category; returns 0. */
int WORLD_Fail(const char *category, const char *name, int code, const char *format, ...)
    __attribute__((format(printf, 4, 5)));

/* A bounded little-endian reader over a byte buffer. Every read checks what is left;
 * the first short read marks the reader failed and later reads give 0. */
typedef struct WorldReader {
    const vx_uint8 *base;
    size_t size;
    size_t pos;
    int failed;
} WorldReader;

void WR_Init(WorldReader *r, const void *data, size_t size);
size_t WR_Left(const WorldReader *r);
/* True when count records of size bytes are left (no overflow in the product). */
int WR_Fits(const WorldReader *r, vx_uint64 count, vx_uint64 size);
vx_uint8 WR_U8(WorldReader *r);
vx_uint16 WR_U16(WorldReader *r);
vx_uint32 WR_U32(WorldReader *r);
vx_int16 WR_S16(WorldReader *r);
vx_int32 WR_S32(WorldReader *r);
/* Copies size bytes out; 0 and nothing copied when fewer are left. */
int WR_Bytes(WorldReader *r, void *out, size_t size);
/* Steps over size bytes; 0 when fewer are left. */
int WR_Skip(WorldReader *r, size_t size);
/* Pointer to the next size bytes and steps over them; null when fewer are left. */
const vx_uint8 *WR_Take(WorldReader *r, size_t size);

/* Game- and level-arena blocks through the services; null when missing or full. */
void *WORLD_GameAlloc(size_t size);
void *WORLD_GameMark(void);
void WORLD_GameRelease(void *mark);
void *WORLD_LevelAlloc(size_t size);

/* Loads a whole file through the installed file system into a resource (free it with
 * VxResFree). On failure returns null with *exists 1
 * when the file opened but was empty or unreadable, 0 when it did not open.
 *
 * A level start reads the same maps, programs and model sets each time a world starts,
 * so what was read is kept and copied out again: through the "wad filesystem" by the
 * selected archive as opened (its serial) and name, while that opening stays; through
 * Standard IO by path, while a look at the file finds the same file unchanged (device,
 * inode, size, change times, settled two seconds). A loose file put beside an archive
 * while it stays open is read at the archive's next opening. */
void *WORLD_LoadFile(const char *name, size_t *size, int *exists);
/* The files kept, and their bytes (for a test's look). */
int WORLD_KeptFileCount(void);

/* A file-system switch around one load: entering installs a table, leaving puts the
 * previous one back. */
typedef struct WorldFsScope {
    vx_filesystem *previous;
} WorldFsScope;

/* The serial of the archive of a WAD context (0 when the services give none: nothing
 * read from it can be known to be unchanged). */
vx_uint32 WORLD_WadSerial(int context);
/* Selects the WAD context and installs the "wad filesystem" (when the services give
 * them; otherwise the installed file system stays). */
void WORLD_EnterWad(WorldFsScope *scope, int context);
/* Installs Standard IO. */
void WORLD_EnterStdio(WorldFsScope *scope);
void WORLD_LeaveFs(WorldFsScope *scope);
/* The game-data path of a name through the services (the name when there is none). */
const char *WORLD_DataPath(const char *name);
/* The game-folder path of a name through the services (the name when there is none). */
const char *WORLD_GamePath(const char *name);
