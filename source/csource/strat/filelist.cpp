/*
 * filelist.cpp -- the strat system's file list.
 */
#include "source/csource/strat/filelist.h"

#include <string.h>

#include "formats/worldservices.h"
#include "source/csource/app/tarqdb.h"
#include "vorlex/core/fw/vxdiag.h"

FileListEntry *FileList;
vx_int32 FileListCount;
vx_uint32 FileListIndex[256];
vx_uint32 FileListSerial;

void FILELIST_Reset(void)
{
    FileListSerial++;
    FileList = NULL;
    FileListCount = 0;
    memset(FileListIndex, 0, sizeof FileListIndex);
}

typedef struct LoadState {
    FileListEntry *entries;
    int count;
} LoadState;

static void add_entry(TarqDatabase *, void *user, int index, const char *file_name)
{
    LoadState *s = (LoadState *)user;
    /* The directory can only grow between the count and the walk if the file changed
     * under us: never write past what was allocated. */
    if (index < 0 || index >= s->count || !file_name)
        return;
    FileListEntry *e = &s->entries[index];
    size_t n = strnlen(file_name, FILELIST_NAME_LEN); /* a 12-character name keeps no terminator */
    memcpy(e->name, file_name, n);
    e->state = FILELIST_STATE_LEVEL;
    e->data = NULL;
    e->kind = FILELIST_KIND_NONE;
}

void FILELIST_Load(void)
{
    FileListSerial++;
    FileList = NULL;
    FileListCount = 0;
    int count = g_TarqDatabase ? TARQDB_GetStratDirectoryCount(g_TarqDatabase) : -1;
    if (count <= 0)
        return;
    FileListEntry *entries = (FileListEntry *)WORLD_GameAlloc((size_t)count * sizeof(FileListEntry));
    if (!entries) {
        VxLogError("STRAT", "No room for %d file list entries.", count);
        return;
    }
    memset(entries, 0, (size_t)count * sizeof(FileListEntry));
    LoadState state = {entries, count};
    TARQDB_ForEachStratDirectoryEntry(g_TarqDatabase, add_entry, &state);
    FileList = entries;
    FileListCount = count;
}

void FILELIST_BuildIndex(void)
{
    FileListSerial++;
    vx_int32 position = 0;
    for (int code = 0; code < 256; code++) {
        FileListIndex[code] = (vx_uint32)position;
        for (vx_int32 i = position; i < FileListCount; i++) {
            /* Taken as a signed byte: codes of 128 and above never match. */
            if ((int)(signed char)FileList[i].name[0] == code) {
                FileListIndex[code] = (vx_uint32)i;
                position = i;
                break;
            }
        }
    }
}

vx_int32 FILELIST_Find(const char *path)
{
    const char *name = strrchr(path, '\\');
    name = name ? name + 1 : path;
    vx_uint32 start = FileListIndex[(unsigned char)name[0]];
    if ((vx_int32)start >= FileListCount)
        return -1;
    for (vx_int32 i = (vx_int32)start; i < FileListCount; i++) {
        const char *entry = FileList[i].name;
        int k = 0;
        while (k < FILELIST_NAME_LEN && name[k] != '\0' && name[k] == entry[k])
            k++;
        if (name[k] == '\0' || k == FILELIST_NAME_LEN)
            return i;
    }
    return -1;
}

void FILELIST_ForgetUnkept(void)
{
    for (vx_int32 i = 0; i < FileListCount; i++)
        if (FileList[i].state != FILELIST_STATE_KEPT) {
            FileList[i].state = FILELIST_STATE_LEVEL;
            FileList[i].data = NULL;
            FileList[i].kind = FILELIST_KIND_NONE;
        }
}

void FILELIST_ForgetLevelFiles(void)
{
    for (vx_int32 i = 0; i < FileListCount; i++)
        if (FileList[i].state == FILELIST_STATE_LEVEL) {
            FileList[i].data = NULL;
            FileList[i].kind = FILELIST_KIND_NONE;
        }
}

FileListEntry *FILELIST_Entry(vx_int32 number)
{
    if (number < 0 || number >= FileListCount)
        return NULL;
    return &FileList[number];
}
