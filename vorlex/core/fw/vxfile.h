/*
 * vxfile.h -- files behind a replaceable file-system table.
 *
 * Every file operation goes through the file-system record currently installed in
 * the framework; the default, "Standard IO", reads the host's files and finds bare
 * names along the configured search path. A vx_file is a resource: freeing it (or
 * anything above it) closes the file through the file system installed at that time.
 */
#pragma once

#include <stdio.h>

#include "vorlex/core/fw/vxtypes.h"

#define VX_FS_MODE_BINARY 0
#define VX_FS_MODE_TEXT 1
#define VX_FS_MODE_UNKNOWN 2

typedef int vx_fs_identify_cbfn(const vx_uint8 *bytes, int count);

typedef struct vx_filesystem {
    const char *identifier;
    vx_uint32 (*attributes)(void);
    void *(*open_read)(const char *name, int sniff_count, vx_fs_identify_cbfn *identify, int *mode);
    void *(*open_write)(const char *name, int mode);
    void (*close)(void *handle);
    int (*eof)(void *handle);
    int (*getchar)(void *handle);
    void (*putchar)(int c, void *handle);
    size_t (*read)(void *buffer, size_t size, size_t count, void *handle);
    size_t (*write)(const void *buffer, size_t size, size_t count, void *handle);
    int (*getline)(char *buffer, size_t size, void *handle);
    void (*putline)(const char *text, void *handle);
    void *(*load)(void *parent, const char *name, size_t *size);
    vx_error (*size)(void *handle, size_t *size);
    vx_error (*seek)(void *handle, long offset, int whence);
    vx_error (*tell)(void *handle, long *position);
} vx_filesystem;

typedef struct vx_file {
    void *handle;
    vx_int32 writing;
    vx_int32 mode;
    char name[1]; /* the name as given, terminated; the resource holds all of it */
} vx_file;

extern vx_filesystem _VxStdioFilesystem; /* "Standard IO" */

vx_file *VxFileOpenRead(const char *name, int sniff_count, vx_fs_identify_cbfn *identify, int *mode);
vx_file *VxFileOpenWrite(const char *name, int mode);
void VxFileClose(vx_file *f);
int VxFileEof(vx_file *f);
int VxFileGetChar(vx_file *f);
void VxFilePutChar(int c, vx_file *f);
size_t VxFileRead(void *buffer, size_t size, size_t count, vx_file *f);
size_t VxFileWrite(const void *buffer, size_t size, size_t count, vx_file *f);
int VxFileGetLine(char *buffer, size_t size, vx_file *f);
void VxFilePutLine(const char *text, vx_file *f);
vx_error VxFileSize(vx_file *f, size_t *size);
vx_error VxFileSeek(vx_file *f, long offset, int whence);
vx_error VxFileTell(vx_file *f, long *position);
vx_error VxFileAdvance(long count, vx_file *f);
int VxFilePrintf(vx_file *f, const char *format, ...) __attribute__((format(printf, 2, 3)));
void *VxFileLoad(void *parent, const char *name, size_t *size);
vx_uint32 VxFileAttributes(void);

/* The "FILE" class's free callback: closes through the current file system. */
void _VxFileFreeCallback(void *res, vx_uint8 res_class, vx_uint64 size);

/* Host file open used by "Standard IO" and the game: opens path with a C mode text;
 * a path missing in the case given is looked up without regard to case, folder by
 * folder, as on the case-insensitive file system the data was made for. */
FILE *VxHostFileOpen(const char *path, const char *cmode);
