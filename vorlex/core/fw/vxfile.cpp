/*
 * vxfile.cpp -- the file front ends over the current file-system table.
 */
#include "vorlex/core/fw/vxfile.h"

#include <stdarg.h>
#include <string.h>

#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxfw.h"
#include "vorlex/core/fw/vxres.h"

static vx_file *new_file(const char *name, void *handle, int writing, int mode)
{
    size_t n = strlen(name);
    vx_file *f = (vx_file *)VxResAllocate(fw.res, offsetof(vx_file, name) + n + 1, VX_MEMORY_FILE);
    if (!f) {
        fw.fsys->close(handle);
        return NULL;
    }
    f->handle = handle;
    f->writing = writing;
    f->mode = mode;
    memcpy(f->name, name, n + 1);
    return f;
}

void _VxFileFreeCallback(void *res, vx_uint8 res_class, vx_uint64 size)
{
    (void)res_class;
    (void)size;
    vx_file *f = (vx_file *)res;
    /* The close goes to the file system installed now, at the time of the free. */
    if (f->handle && fw.fsys)
        fw.fsys->close(f->handle);
    f->handle = NULL;
}

vx_file *VxFileOpenRead(const char *name, int sniff_count, vx_fs_identify_cbfn *identify, int *mode)
{
    int local_mode = 0;
    void *handle = fw.fsys->open_read(name, sniff_count, identify, mode ? mode : &local_mode);
    if (!handle)
        return NULL;
    return new_file(name, handle, 0, mode ? *mode : 0);
}

vx_file *VxFileOpenWrite(const char *name, int mode)
{
    VX_ASSERT_MSG(mode == VX_FS_MODE_TEXT || mode == VX_FS_MODE_BINARY,
                  "Invalid mode passed to VxFileOpenWrite.\n\r Must be VX_FS_MODE_TEXT or VX_FS_MODE_BINARY. : "
                  "((mode == VX_FS_MODE_TEXT) || (mode == VX_FS_MODE_BINARY))");
    void *handle = fw.fsys->open_write(name, mode);
    if (!handle)
        return NULL;
    return new_file(name, handle, 1, mode);
}

void VxFileClose(vx_file *f)
{
    VX_ASSERT_MSG(f != NULL, "In VxFileClose : f != NULL");
    VxResFree(f);
}

int VxFileEof(vx_file *f)
{
    VX_ASSERT_MSG(f != NULL, "In VxFileEof : f != NULL");
    return fw.fsys->eof(f->handle);
}

int VxFileGetChar(vx_file *f)
{
    VX_ASSERT_MSG(f != NULL, "In VxFileGetChar : f != NULL");
    return fw.fsys->getchar(f->handle);
}

void VxFilePutChar(int c, vx_file *f)
{
    VX_ASSERT_MSG(f != NULL, "In VxFilePutChar : f != NULL");
    fw.fsys->putchar(c, f->handle);
}

size_t VxFileRead(void *buffer, size_t size, size_t count, vx_file *f)
{
    VX_ASSERT_MSG(f != NULL, "In VxFileRead : f != NULL");
    VX_ASSERT_MSG(buffer != NULL, "In VxFileRead : buf != NULL");
    return fw.fsys->read(buffer, size, count, f->handle);
}

size_t VxFileWrite(const void *buffer, size_t size, size_t count, vx_file *f)
{
    VX_ASSERT_MSG(f != NULL, "VxFileWrite : f != NULL");
    VX_ASSERT_MSG(buffer != NULL, "VxFileWrite : buf != NULL");
    return fw.fsys->write(buffer, size, count, f->handle);
}

int VxFileGetLine(char *buffer, size_t size, vx_file *f)
{
    VX_ASSERT_MSG(f != NULL, "VxFileGetLine : f != NULL");
    return fw.fsys->getline(buffer, size, f->handle);
}

void VxFilePutLine(const char *text, vx_file *f)
{
    VX_ASSERT_MSG(f != NULL, "VxFilePutLine : f != NULL");
    fw.fsys->putline(text, f->handle);
}

vx_error VxFileSize(vx_file *f, size_t *size)
{
    VX_ASSERT_MSG(f != NULL, "In VxFileSize : f != NULL");
    VX_ASSERT_MSG(size != NULL, "In VxFileSize : size != NULL");
    return fw.fsys->size(f->handle, size);
}

vx_error VxFileSeek(vx_file *f, long offset, int whence)
{
    VX_ASSERT_MSG(f != NULL, "In VxFileSeek : f != NULL");
    return fw.fsys->seek(f->handle, offset, whence);
}

vx_error VxFileTell(vx_file *f, long *position)
{
    VX_ASSERT_MSG(f != NULL, "In VxFileTell : f != NULL");
    VX_ASSERT_MSG(position != NULL, "In VxFileTell : size != NULL");
    return fw.fsys->tell(f->handle, position);
}

vx_error VxFileAdvance(long count, vx_file *f)
{
    VX_ASSERT_MSG(f != NULL, "In VxFileAdvance : f != NULL");
    return fw.fsys->seek(f->handle, count, 1);
}

int VxFilePrintf(vx_file *f, const char *format, ...)
{
    VX_ASSERT_MSG(f != NULL, "In VxFilePrintf : f != NULL");
    /* Formats into this thread's scratch string; longer output is cut at its size. */
    char *text = VxScratchString();
    va_list args;
    va_start(args, format);
    int n = VxVSprintfN(text, VX_SCRATCH_STRING_SIZE, format, args);
    va_end(args);
    if (n <= 0)
        return n;
    fw.fsys->write(text, 1, (size_t)n, f->handle);
    return n;
}

void *VxFileLoad(void *parent, const char *name, size_t *size)
{
    return fw.fsys->load(parent, name, size);
}

vx_uint32 VxFileAttributes(void)
{
    return fw.fsys->attributes();
}
