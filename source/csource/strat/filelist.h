/*
 * filelist.h -- the strat system's file list: every data file the strats can load (strat
 * programs, model sets, animations, sounds), one entry per row of the game database's
 * strat directory, in its order, with a first-character index for the look-ups.
 *
 * Services: the game database (strat directory) and the game arena (world services).
 */
#pragma once

#include "vorlex/core/fw/vxtypes.h"

#define FILELIST_NAME_LEN 12

/* Keep states of a loaded entry. */
#define FILELIST_STATE_LEVEL 0 /* loaded for the current level only */
#define FILELIST_STATE_HERO 1  /* loaded for the hero, forgotten with the pool */
#define FILELIST_STATE_KEPT 3  /* kept until the program ends */

/* What an entry's data holds, set by whoever loads it: a look-up of one kind must never
 * take another kind's data (a program read as a model set). */
#define FILELIST_KIND_NONE 0
#define FILELIST_KIND_PROGRAM 1
#define FILELIST_KIND_MODEL 2
#define FILELIST_KIND_ANIM 3
#define FILELIST_KIND_SOUND 4

typedef struct FileListEntry {
    char name[FILELIST_NAME_LEN]; /* not terminated when 12 characters long */
    vx_uint32 state;
    void *data; /* the loaded program, model set or animation; for a sound, slot + 1 */
    vx_uint32 kind; /* FILELIST_KIND_*: what data holds */
} FileListEntry;

extern FileListEntry *FileList;
extern vx_int32 FileListCount;
extern vx_uint32 FileListIndex[256];
/* Changes whenever the list is built anew or reset: an entry number looked up before
 * names the same file only while it stays. */
extern vx_uint32 FileListSerial;

/* No list, as at program start (the list lives in the game arena). */
void FILELIST_Reset(void);
/* Builds the list from the game database into the game arena (empty when the database
 * has no directory or cannot be read; logged). */
void FILELIST_Load(void);
/* Builds the first-character index; the list is grouped by first character, ascending. */
void FILELIST_BuildIndex(void);
/* Number of the entry named by the text after path's last backslash (matching stops at
 * the end of that text or after 12 characters), or -1. */
vx_int32 FILELIST_Find(const char *path);
/* Forgets (state 0, no data) every entry whose state is not "kept"; and only the entries
 * of state 0, loaded for the current level. */
void FILELIST_ForgetUnkept(void);
void FILELIST_ForgetLevelFiles(void);
/* The entry of a file-list number, or null when the number is not one. */
FileListEntry *FILELIST_Entry(vx_int32 number);
