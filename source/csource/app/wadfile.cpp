/*
 * wadfile.cpp -- WAD archives: the text index, run-length decoding, and the
 * "wad filesystem" table that reads entries (or loose files beside them) as files.
 */
#include "source/csource/app/wadfile.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "source/csource/app/platformlayer.h"
#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxfw.h"
#include "vorlex/core/fw/vxlist.h"
#include "vorlex/core/fw/vxres.h"

static int selected_context;
static WadArchive *selected_archive;

void WAD_Reset(void)
{
    selected_context = 0;
    selected_archive = NULL;
}

/* ---- the index ---- */

/* A number field of the index, by the index's own rule: the decimal value strtol
 * gives (a field without digits reads as 0, text after the digits is ignored); only a
 * range error on a result of 0 or less refuses it. What the value then means (an
 * offset outside the data, sizes no code can make) is checked per entry when the
 * archive opens. */
static bool index_number(const char *text, long long *out)
{
    errno = 0;
    long v = strtol(text, NULL, 10);
    if (v <= 0 && errno == ERANGE)
        return false;
    *out = v;
    return true;
}

int WAD_ParseIndexLine(char *line, WadEntry *entry)
{
    char *fields[5];
    int n = 0;
    char *p = line;
    fields[n++] = p;
    while (*p && n < 5) {
        if (*p == ',') {
            *p = '\0';
            fields[n++] = p + 1;
        }
        p++;
    }
    if (n < 5)
        return 0;
    /* A sixth field, if any, stays part of the type text; only its first character counts. */
    long long offset, packed, unpacked;
    if (!index_number(fields[1], &offset) || !index_number(fields[2], &packed) || !index_number(fields[3], &unpacked))
        return 0;
    char type = fields[4][0];
    if (type != 'b' && type != 'u' && type != 'w')
        return 0;
    entry->next = NULL;
    entry->name = fields[0];
    entry->offset = (vx_int32)offset;
    entry->packed = (vx_uint32)packed;
    entry->unpacked = (vx_uint32)unpacked;
    entry->type = type;
    return 1;
}

/* The largest output each code can make from its packed bytes: a byte repeat run turns
 * 2 bytes into 130, a word repeat run 3 bytes into 129 words. */
static bool entry_sizes_consistent(const WadEntry *e)
{
    switch (e->type) {
    case 'u': return e->unpacked == e->packed;
    case 'b': return (vx_uint64)e->unpacked <= (vx_uint64)e->packed * 65;
    default: return (vx_uint64)e->unpacked <= (vx_uint64)e->packed * 86 + 2;
    }
}

static int compare_entries(const void *a, const void *b)
{
    const WadEntry *ea = *(const WadEntry *const *)a;
    const WadEntry *eb = *(const WadEntry *const *)b;
    return VxStrICmp(ea->name, eb->name);
}

static void archive_free(WadArchive *archive)
{
    if (archive->data)
        fclose(archive->data);
    archive->data = NULL;
    VxResFree(archive);
}

WadArchive *WAD_Open(void *parent, const char *base)
{
    if (!base)
        return NULL;
    char *index_path = VxScratchString();
    VxSprintfN(index_path, VX_SCRATCH_STRING_SIZE, "%s.idx", base);

    WadArchive *archive = (WadArchive *)VxResAllocate(parent, sizeof(WadArchive), VX_MEMORY_APPLICATION);
    if (!archive)
        return NULL;
    archive->base = VxResStrDup(archive, base);
    static vx_uint32 s_openings;
    if (++s_openings == 0)
        ++s_openings;
    archive->serial = s_openings;

    vx_file *index = VxFileOpenRead(index_path, 0, NULL, NULL);
    if (!index) {
        VxLogError("WAD", "Unable to open index: %s", index_path);
        archive_free(archive);
        return NULL;
    }
    char line[WAD_INDEX_LINE_MAX + 1];
    while (!VxFileEof(index)) {
        int length = VxFileGetLine(line, sizeof line, index);
        if (length >= (int)sizeof line - 1) {
            /* The reader's buffer is full: the rest of the physical line is skipped, so
             * its tail is never read as a line of its own, and the line with it. */
            int c, longer = 0;
            while ((c = VxFileGetChar(index)) >= 0 && c != '\n')
                longer = 1;
            if (longer) {
                VxLogWarning("WAD", "Skipping an index line longer than %d characters.", WAD_INDEX_LINE_MAX);
                continue;
            }
        }
        if (length > 0 && line[length - 1] == '\r')
            line[--length] = '\0';
        WadEntry parsed;
        if (WAD_ParseIndexLine(line, &parsed)) {
            WadEntry *e = (WadEntry *)VxResAllocate(archive, sizeof(WadEntry), VX_MEMORY_APPLICATION);
            if (!e) {
                VxFileClose(index);
                archive_free(archive);
                return NULL;
            }
            *e = parsed;
            e->name = VxResStrDup(e, parsed.name);
            e->next = archive->head;
            archive->head = e;
            archive->count++;
        } else if (!VxFileEof(index)) {
            /* An invalid last line (the file ends after it) is not reported. */
            VxLogWarning("WAD", "Skipping corrupted index entry.");
        }
    }
    VxFileClose(index);

    char *data_path = VxScratchString();
    VxSprintfN(data_path, VX_SCRATCH_STRING_SIZE, "%s.wad", base);
    archive->data = VxHostFileOpen(data_path, "rb");
    if (!archive->data) {
        VxLogError("WAD", "Unable to open data file: %s", data_path);
        archive_free(archive);
        return NULL;
    }

    /* Every entry must lie inside the data file with sizes its code can produce. One
     * that does not is damaged: it is refused alone (logged once here; a load of it
     * then finds nothing), and the archive keeps its other entries. */
    long long data_size = -1;
    if (fseek(archive->data, 0, SEEK_END) == 0)
        data_size = ftell(archive->data);
    if (data_size < 0) {
        VxLogError("WAD", "Unable to read data file: %s", data_path);
        archive_free(archive);
        return NULL;
    }
    for (WadEntry **link = &archive->head; *link;) {
        WadEntry *e = *link;
        bool outside = e->offset < 0 || (long long)e->offset + (long long)e->packed > data_size;
        if (outside || !entry_sizes_consistent(e)) {
            if (outside)
                VxLogError("WAD", "Index entry %s lies outside %s; it is refused.", e->name, data_path);
            else
                VxLogError("WAD", "Index entry %s has sizes its data cannot have (%u packed, %u unpacked, type %c); it is refused.",
                           e->name, e->packed, e->unpacked, e->type);
            *link = e->next;
            VxResFree(e);
            archive->count--;
            continue;
        }
        link = &e->next;
    }

    archive->sorted = (WadEntry **)VxResAllocate(archive, sizeof(WadEntry *) * (archive->count + 1), VX_MEMORY_APPLICATION);
    if (!archive->sorted) {
        archive_free(archive);
        return NULL;
    }
    vx_uint32 i = 0;
    for (WadEntry *e = archive->head; e; e = e->next)
        archive->sorted[i++] = e;
    qsort(archive->sorted, archive->count, sizeof(WadEntry *), compare_entries);

    return archive;
}

void WAD_Close(WadArchive *archive)
{
    if (!archive)
        return;
    if (selected_archive == archive) {
        selected_archive = NULL;
        selected_context = 0;
    }
    archive_free(archive);
}

WadEntry *WAD_FindEntry(WadArchive *archive, const char *name)
{
    if (!archive || !name)
        return NULL;
    vx_uint32 lo = 0, hi = archive->count;
    while (lo < hi) {
        vx_uint32 mid = lo + (hi - lo) / 2;
        int c = VxStrICmp(name, archive->sorted[mid]->name);
        if (c == 0)
            return archive->sorted[mid];
        if (c < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    return NULL;
}

/* ---- run-length codes ---- */

/* The decoders proper: *produced is the number of bytes written, also on failure. */
static int decode_byte_rle(vx_uint8 *output, const vx_uint8 *packed, size_t packed_size, size_t capacity,
                           size_t *produced)
{
    size_t in = 0, out = 0;
    *produced = 0;
    while (in < packed_size) {
        int n = (vx_int8)packed[in++];
        if (n < 0) {
            size_t count = (size_t)-n;
            if (in + count > packed_size || out + count > capacity) {
                errno = ERANGE;
                *produced = out;
                return -1;
            }
            memcpy(output + out, packed + in, count);
            in += count;
            out += count;
        } else {
            size_t count = (size_t)n + 3;
            if (in >= packed_size || out + count > capacity) {
                errno = ERANGE;
                *produced = out;
                return -1;
            }
            memset(output + out, packed[in++], count);
            out += count;
        }
    }
    *produced = out;
    return 0;
}

static int decode_word_rle(vx_uint8 *output, const vx_uint8 *packed, size_t packed_size, size_t capacity,
                           size_t *produced)
{
    capacity &= ~(size_t)1;
    size_t in = 0, out = 0;
    *produced = 0;
    while (in < packed_size) {
        int n = (vx_int8)packed[in++];
        if (n < 0) {
            size_t bytes = (size_t)-n * 2;
            if (in + bytes > packed_size || out + bytes > capacity) {
                errno = ERANGE;
                *produced = out;
                return -1;
            }
            memcpy(output + out, packed + in, bytes);
            in += bytes;
            out += bytes;
        } else {
            size_t count = (size_t)n + 2;
            if (in + 2 > packed_size || out + count * 2 > capacity) {
                errno = ERANGE;
                *produced = out;
                return -1;
            }
            for (size_t i = 0; i < count; i++) {
                output[out++] = packed[in];
                output[out++] = packed[in + 1];
            }
            in += 2;
        }
    }
    *produced = out;
    return 0;
}

int WAD_DecodeByteRle(vx_uint8 *output, const vx_uint8 *packed, size_t packed_size, size_t capacity)
{
    size_t produced;
    return decode_byte_rle(output, packed, packed_size, capacity, &produced);
}

int WAD_DecodeWordRle(vx_uint8 *output, const vx_uint8 *packed, size_t packed_size, size_t capacity)
{
    size_t produced;
    return decode_word_rle(output, packed, packed_size, capacity, &produced);
}

void *WAD_LoadEntry(WadArchive *archive, const char *name, void *parent, WadEntry **entry_out)
{
    WadEntry *e = WAD_FindEntry(archive, name);
    if (!e || !archive->data)
        return NULL;
    vx_uint8 *output = (vx_uint8 *)VxResAllocate(parent ? parent : archive, (size_t)e->unpacked + 2,
                                                 VX_MEMORY_APPLICATION);
    if (!output)
        return NULL;
    vx_uint8 *packed = e->packed ? (vx_uint8 *)VxResAllocate(output, e->packed, VX_MEMORY_SCRATCH) : NULL;
    if ((e->packed && !packed) || fseek(archive->data, e->offset, SEEK_SET) != 0 ||
        (e->packed && fread(packed, e->packed, 1, archive->data) != 1)) {
        VxResFree(output);
        return NULL;
    }
    /* What a damaged entry does not make reads as zeros, as do the two bytes past it,
     * never as whatever the heap held. */
    memset(output, 0, (size_t)e->unpacked + 2);
    size_t produced = 0;
    switch (e->type) {
    case 'u':
        if (e->packed)
            memcpy(output, packed, e->packed < e->unpacked ? e->packed : e->unpacked);
        break;
    case 'b':
        if (decode_byte_rle(output, packed, e->packed, e->unpacked, &produced) != 0)
            VxLogWarning("WAD", "Entry %s is damaged: decoded in part.", e->name);
        else if (produced < e->unpacked) {
            /* The packed bytes end before the entry's size: as damaged as a broken run. */
            errno = ERANGE;
            VxLogWarning("WAD", "Entry %s is damaged: decoded in part.", e->name);
        }
        break;
    default:
        if (decode_word_rle(output, packed, e->packed, e->unpacked, &produced) != 0)
            VxLogWarning("WAD", "Entry %s is damaged: decoded in part.", e->name);
        else if (produced < (e->unpacked & ~(vx_uint32)1)) {
            /* The code makes whole words only: an odd last byte is not missing. */
            errno = ERANGE;
            VxLogWarning("WAD", "Entry %s is damaged: decoded in part.", e->name);
        }
        break;
    }
    if (packed)
        VxResFree(packed);
    if (entry_out)
        *entry_out = e;
    return output;
}

WadArchive *WAD_SetContext(int context)
{
    VX_ASSERT_MSG(context >= WAD_CONTEXT_MIN && context < WAD_CONTEXT_MAX,
                  "context >= WAD_CONTEXT_MIN && context < WAD_CONTEXT_MAX");
    WadArchive *previous = selected_archive;
    selected_context = context;
    selected_archive = context == 0 ? NULL : PLATFORM_GetWad(g_platform, context);
    return previous;
}

int WAD_GetContext(void)
{
    return selected_context;
}

/* ---- the "wad filesystem" table ---- */

typedef struct WadHandle {
    vx_uint8 *data;
    WadEntry *entry;
    WadEntry loose; /* the stand-alone entry of a loose file */
    size_t position;
} WadHandle;

/* The folder loose files are looked for in: the selected archive's, or gdata for 0. */
static const char *selected_folder(void)
{
    if (selected_archive)
        return selected_archive->base;
    return PLATFORM_GetWadFolder(g_platform, selected_context);
}

/* Loads the loose file "<folder>/<name>" through the default table; null when none. */
static void *load_loose(void *parent, const char *name, size_t *size, char **path_out)
{
    const char *folder = selected_folder();
    if (!folder || !name)
        return NULL;
    char *path = VxResSprintf(parent, "%s/%s", folder, name);
    if (!path)
        return NULL;
    vx_filesystem *previous = VxFilesystemSet(NULL);
    void *data = VxFileLoad(parent, path, size);
    VxFilesystemSet(previous);
    if (!data) {
        VxResFree(path);
        return NULL;
    }
    if (path_out)
        *path_out = path;
    else
        VxResFree(path);
    return data;
}

static vx_uint32 wadfs_attributes(void)
{
    return 25;
}

static void *wadfs_open_read(const char *name, int sniff_count, vx_fs_identify_cbfn *identify, int *mode)
{
    WadHandle *h = (WadHandle *)VxResAllocate(NULL, sizeof(WadHandle), VX_MEMORY_APPLICATION);
    if (!h)
        return NULL;
    size_t size = 0;
    char *path = NULL;
    h->data = (vx_uint8 *)load_loose(h, name, &size, &path);
    if (h->data) {
        if (size > UINT32_MAX) {
            VxResFree(h);
            return NULL;
        }
        h->loose.name = path;
        h->loose.packed = h->loose.unpacked = (vx_uint32)size;
        h->loose.type = 'u';
        h->entry = &h->loose;
    } else {
        h->data = selected_archive ? (vx_uint8 *)WAD_LoadEntry(selected_archive, name, h, &h->entry) : NULL;
        if (!h->data) {
            VxResFree(h);
            return NULL;
        }
    }
    h->position = 0;
    /* The sniff reads the first bytes as the stdio table does (at most 16): a file
     * shorter than that cannot be identified and does not open, rather than being
     * identified from bytes past its end. */
    if (sniff_count > 16)
        sniff_count = 16;
    if (sniff_count > 0 && h->entry->unpacked < (vx_uint32)sniff_count) {
        VxLogError("WAD", "%s is too short to be identified (%u bytes).", name, h->entry->unpacked);
        VxResFree(h);
        return NULL;
    }
    if (identify && mode)
        *mode = identify(h->data, sniff_count);
    return h;
}

static void *wadfs_open_write(const char *name, int mode)
{
    (void)name;
    (void)mode;
    return NULL;
}

static void wadfs_close(void *handle)
{
    if (handle)
        VxResFree(handle);
}

static int wadfs_eof(void *handle)
{
    WadHandle *h = (WadHandle *)handle;
    return h->position < h->entry->unpacked ? 0 : -1;
}

static int wadfs_getchar(void *handle)
{
    WadHandle *h = (WadHandle *)handle;
    if (h->position >= h->entry->unpacked)
        return -1;
    return h->data[h->position++];
}

static void wadfs_putchar(int c, void *handle)
{
    (void)c;
    (void)handle;
}

static size_t wadfs_read(void *buffer, size_t size, size_t count, void *handle)
{
    WadHandle *h = (WadHandle *)handle;
    if (size == 0 || count == 0)
        return 0;
    size_t left = h->entry->unpacked - h->position;
    size_t n = left / size;
    if (n > count)
        n = count;
    memcpy(buffer, h->data + h->position, n * size);
    h->position += n * size;
    return n;
}

static size_t wadfs_write(const void *buffer, size_t size, size_t count, void *handle)
{
    (void)buffer;
    (void)size;
    (void)count;
    (void)handle;
    return 0;
}

static int wadfs_getline(char *buffer, size_t size, void *handle)
{
    (void)buffer;
    (void)size;
    (void)handle;
    return 0;
}

static void wadfs_putline(const char *text, void *handle)
{
    (void)text;
    (void)handle;
}

static void *wadfs_load(void *parent, const char *name, size_t *size)
{
    size_t loose_size = 0;
    void *data = load_loose(parent, name, &loose_size, NULL);
    if (data) {
        if (size)
            *size = loose_size;
        return data;
    }
    if (!selected_archive)
        return NULL;
    WadEntry *e = NULL;
    data = WAD_LoadEntry(selected_archive, name, parent, &e);
    if (data && size)
        *size = e->unpacked;
    return data;
}

static vx_error wadfs_size(void *handle, size_t *size)
{
    *size = ((WadHandle *)handle)->entry->unpacked;
    return 0;
}

static vx_error wadfs_seek(void *handle, long offset, int whence)
{
    WadHandle *h = (WadHandle *)handle;
    long size = (long)h->entry->unpacked;
    long pos = (long)h->position;
    switch (whence) {
    case 0:
        if (offset < 0)
            return VX_ERR_FAIL;
        pos = offset < size ? offset : size;
        break;
    case 1:
        pos += offset;
        if (pos > size)
            pos = size;
        if (pos < 0)
            pos = 0;
        break;
    case 2:
        if (offset >= 0)
            pos = size;
        else if (-offset > size)
            return VX_ERR_FAIL;
        else
            pos = size + offset;
        break;
    default: return VX_ERR_FAIL;
    }
    h->position = (size_t)pos;
    return 0;
}

static vx_error wadfs_tell(void *handle, long *position)
{
    *position = (long)((WadHandle *)handle)->position;
    return 0;
}

void WAD_FsSkip(long count, void *handle)
{
    wadfs_seek(handle, count, 1);
}

vx_filesystem WadFilesystem = {
    "wad filesystem", wadfs_attributes, wadfs_open_read, wadfs_open_write, wadfs_close,  wadfs_eof,
    wadfs_getchar,    wadfs_putchar,    wadfs_read,      wadfs_write,      wadfs_getline, wadfs_putline,
    wadfs_load,       wadfs_size,       wadfs_seek,      wadfs_tell,
};
