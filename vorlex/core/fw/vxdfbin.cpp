/*
 * vxdfbin.cpp -- the binary encoding of data files: "Read Binary" and "Write Binary".
 *
 * Everything is big-endian. Scalars of either kind (fixed or float in memory) are IEEE
 * singles on disk, so files do not depend on how the reader holds its numbers. Every
 * length, count and block size read is checked against the bytes left in the file
 * before anything is allocated or read for it.
 */
#include <string.h>

#include "vorlex/core/fw/vxdatafile.h"
#include "vorlex/core/fw/vxdfint.h"
#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxfw.h"
#include "vorlex/core/fw/vxres.h"

/* ---- Raw bytes ---- */

/* Reads up to n bytes; the number read. */
static size_t try_read(vx_datafile *df, void *buffer, size_t n)
{
    if (n == 0)
        return 0;
    size_t got = VxFileRead(buffer, 1, n, df->file);
    df->pos += got;
    if (got < n)
        df->at_end = 1;
    return got;
}

static void read_bytes(vx_datafile *df, void *buffer, size_t n)
{
    if (n > _DfRemaining(df) || try_read(df, buffer, n) != n)
        _DfShortRead(df, "Unexpected end of file in %s", df->file->name);
}

static vx_uint32 read_u32(vx_datafile *df)
{
    vx_uint8 b[4];
    read_bytes(df, b, 4);
    return (vx_uint32)b[0] << 24 | (vx_uint32)b[1] << 16 | (vx_uint32)b[2] << 8 | b[3];
}

static vx_uint16 read_u16(vx_datafile *df)
{
    vx_uint8 b[2];
    read_bytes(df, b, 2);
    return (vx_uint16)(b[0] << 8 | b[1]);
}

static vx_uint8 read_u8(vx_datafile *df)
{
    vx_uint8 b;
    read_bytes(df, &b, 1);
    return b;
}

static float read_float(vx_datafile *df)
{
    vx_uint32 u = read_u32(df);
    float f;
    memcpy(&f, &u, 4);
    return f;
}

static void write_bytes(vx_datafile *df, const void *data, size_t n)
{
    if (n && VxFileWrite(data, 1, n, df->file) != n)
        df->write_failed = 1;
}

static void write_u32(vx_datafile *df, vx_uint32 v)
{
    vx_uint8 b[4] = {(vx_uint8)(v >> 24), (vx_uint8)(v >> 16), (vx_uint8)(v >> 8), (vx_uint8)v};
    write_bytes(df, b, 4);
}

static void write_u16(vx_datafile *df, vx_uint16 v)
{
    vx_uint8 b[2] = {(vx_uint8)(v >> 8), (vx_uint8)v};
    write_bytes(df, b, 2);
}

static void write_u8(vx_datafile *df, vx_uint8 v)
{
    write_bytes(df, &v, 1);
}

static void write_float(vx_datafile *df, float f)
{
    vx_uint32 u;
    memcpy(&u, &f, 4);
    write_u32(df, u);
}

/* Reads a 0-terminated string into name (DF_NAME_SIZE bytes): at most 255 characters
 * are kept, and the rest of a longer one is read and dropped so that the next item
 * starts where it should. */
static char *read_string(vx_datafile *df, char *name)
{
    int n = 0;
    for (;;) {
        vx_uint8 c;
        if (try_read(df, &c, 1) != 1 || c == 0)
            break;
        if (n < DF_NAME_SIZE - 1)
            name[n++] = (char)c;
    }
    name[n] = '\0';
    return name;
}

static const char *chunk_label(vx_uint32 id, char *buffer, size_t size)
{
    const char *name = DfChunkName(id);
    if (name)
        return name;
    VxSprintfN(buffer, size, "0x%08x", id);
    return buffer;
}

/* ---- Members ---- */

static vx_uint32 struct_size_binary(vx_datafile *df, const vx_file_struct *str, const void *record);

vx_uint32 _DfBinaryMemberSize(vx_datafile *df, const vx_file_struct_member *m, const void *record)
{
    const vx_uint8 *field = (const vx_uint8 *)record + m->offset;
    int t = _DfConcreteType(df, m->type);
    switch (t) {
    case DF_TYPE_INT_8:
    case DF_TYPE_UINT_8:
    case DF_TYPE_ENUM_8: return 1;
    case DF_TYPE_INT_16:
    case DF_TYPE_UINT_16:
    case DF_TYPE_ANGLE:
    case DF_TYPE_ENUM_16: return 2;
    case DF_TYPE_COLOUR: return 3;
    case DF_TYPE_INT_32:
    case DF_TYPE_UINT_32:
    case DF_TYPE_FIXED:
    case DF_TYPE_FLOAT:
    case DF_TYPE_ENUM_32:
    case DF_TYPE_FIXED_FRACTION:
    case DF_TYPE_FIXED_UFRACTION:
    case DF_TYPE_FLOAT_FRACTION:
    case DF_TYPE_FLOAT_UFRACTION:
    case DF_TYPE_COLOUR_ALPHA: return 4;
    case DF_TYPE_DOUBLE: return 8;
    case DF_TYPE_STRUCT: return struct_size_binary(df, (const vx_file_struct *)m->extra, field);
    case DF_TYPE_ASCIZ: {
        const char *s;
        memcpy(&s, field, sizeof s);
        return s ? (vx_uint32)strlen(s) + 1 : 1;
    }
    default:
        if (t >= DF_TYPE_FIXED_VECTOR2 && t <= DF_TYPE_FLOAT_FVECTOR4)
            return 4 * (vx_uint32)_DfComponentCount(t);
        VxFailure("Unknown member type %d", t);
    }
}

static vx_uint32 struct_size_binary(vx_datafile *df, const vx_file_struct *str, const void *record)
{
    vx_uint32 total = 0;
    for (vx_uint32 i = 0; i < str->nmembers; i++)
        total += _DfBinaryMemberSize(df, &str->members[i], record);
    return total;
}

static void struct_write_binary(vx_datafile *df, const vx_file_struct *str, const void *record)
{
    for (vx_uint32 i = 0; i < str->nmembers; i++) {
        const vx_file_struct_member *m = &str->members[i];
        const vx_uint8 *field = (const vx_uint8 *)record + m->offset;
        int t = _DfConcreteType(df, m->type);
        switch (t) {
        case DF_TYPE_INT_8:
        case DF_TYPE_UINT_8:
        case DF_TYPE_ENUM_8: write_u8(df, *field); break;
        case DF_TYPE_INT_16:
        case DF_TYPE_UINT_16:
        case DF_TYPE_ANGLE:
        case DF_TYPE_ENUM_16: {
            vx_uint16 v;
            memcpy(&v, field, 2);
            write_u16(df, v);
            break;
        }
        case DF_TYPE_INT_32:
        case DF_TYPE_UINT_32:
        case DF_TYPE_ENUM_32:
        case DF_TYPE_FLOAT:
        case DF_TYPE_FLOAT_FRACTION:
        case DF_TYPE_FLOAT_UFRACTION: {
            vx_uint32 v;
            memcpy(&v, field, 4);
            write_u32(df, v);
            break;
        }
        case DF_TYPE_FIXED: {
            vx_int32 v;
            memcpy(&v, field, 4);
            write_float(df, (float)(v / 65536.0));
            break;
        }
        case DF_TYPE_FIXED_FRACTION: {
            vx_int16 v;
            memcpy(&v, field, 2);
            write_float(df, (float)(v / 32768.0));
            break;
        }
        case DF_TYPE_FIXED_UFRACTION: {
            vx_uint16 v;
            memcpy(&v, field, 2);
            write_float(df, (float)(v / 65536.0));
            break;
        }
        case DF_TYPE_DOUBLE: {
            vx_uint64 v;
            memcpy(&v, field, 8);
            write_u32(df, (vx_uint32)(v >> 32));
            write_u32(df, (vx_uint32)v);
            break;
        }
        case DF_TYPE_COLOUR: {
            vx_uint32 v;
            memcpy(&v, field, 4);
            vx_uint8 b[3] = {(vx_uint8)(v >> 16), (vx_uint8)(v >> 8), (vx_uint8)v};
            write_bytes(df, b, 3);
            break;
        }
        case DF_TYPE_COLOUR_ALPHA: {
            vx_uint32 v;
            memcpy(&v, field, 4);
            vx_uint8 b[4] = {(vx_uint8)(v >> 24), (vx_uint8)(v >> 16), (vx_uint8)(v >> 8), (vx_uint8)v};
            write_bytes(df, b, 4);
            break;
        }
        case DF_TYPE_STRUCT: struct_write_binary(df, (const vx_file_struct *)m->extra, field); break;
        case DF_TYPE_ASCIZ: {
            const char *s;
            memcpy(&s, field, sizeof s);
            if (s)
                write_bytes(df, s, strlen(s) + 1);
            else
                write_u8(df, 0);
            break;
        }
        default: {
            int n = _DfComponentCount(t);
            if (t >= DF_TYPE_FIXED_VECTOR2 && t <= DF_TYPE_FIXED_VECTOR4) {
                for (int k = 0; k < n; k++) {
                    vx_int32 v;
                    memcpy(&v, field + 4 * k, 4);
                    write_float(df, (float)(v / 65536.0));
                }
            } else if (t >= DF_TYPE_FIXED_FVECTOR2 && t <= DF_TYPE_FIXED_FVECTOR4) {
                for (int k = 0; k < n; k++) {
                    vx_int16 v;
                    memcpy(&v, field + 2 * k, 2);
                    write_float(df, (float)(v / 32768.0));
                }
            } else if ((t >= DF_TYPE_FLOAT_VECTOR2 && t <= DF_TYPE_FLOAT_VECTOR4) ||
                       (t >= DF_TYPE_FLOAT_FVECTOR2 && t <= DF_TYPE_FLOAT_FVECTOR4)) {
                for (int k = 0; k < n; k++) {
                    float v;
                    memcpy(&v, field + 4 * k, 4);
                    write_float(df, v);
                }
            } else {
                VxFailure("Unknown member type %d", t);
            }
        }
        }
    }
}

static void struct_read_binary(vx_datafile *df, const vx_file_struct *str, void *record)
{
    for (vx_uint32 i = 0; i < str->nmembers; i++) {
        const vx_file_struct_member *m = &str->members[i];
        vx_uint8 *field = (vx_uint8 *)record + m->offset;
        int t = _DfConcreteType(df, m->type);
        switch (t) {
        case DF_TYPE_INT_8:
        case DF_TYPE_UINT_8:
        case DF_TYPE_ENUM_8: *field = read_u8(df); break;
        case DF_TYPE_INT_16:
        case DF_TYPE_UINT_16:
        case DF_TYPE_ANGLE:
        case DF_TYPE_ENUM_16: {
            vx_uint16 v = read_u16(df);
            memcpy(field, &v, 2);
            break;
        }
        case DF_TYPE_INT_32:
        case DF_TYPE_UINT_32:
        case DF_TYPE_ENUM_32:
        case DF_TYPE_FLOAT:
        case DF_TYPE_FLOAT_FRACTION:
        case DF_TYPE_FLOAT_UFRACTION: {
            vx_uint32 v = read_u32(df);
            memcpy(field, &v, 4);
            break;
        }
        case DF_TYPE_FIXED: {
            vx_int32 v = _DfToInt32((double)read_float(df) * 65536.0);
            memcpy(field, &v, 4);
            break;
        }
        case DF_TYPE_FIXED_FRACTION: {
            vx_int16 v = _DfToInt16((double)read_float(df) * 32768.0);
            memcpy(field, &v, 2);
            break;
        }
        case DF_TYPE_FIXED_UFRACTION: {
            vx_uint16 v = _DfToUint16((double)read_float(df) * 65536.0);
            memcpy(field, &v, 2);
            break;
        }
        case DF_TYPE_DOUBLE: {
            vx_uint64 hi = read_u32(df);
            vx_uint64 v = hi << 32 | read_u32(df);
            memcpy(field, &v, 8);
            break;
        }
        case DF_TYPE_COLOUR: {
            vx_uint8 b[3];
            read_bytes(df, b, 3);
            vx_uint32 v = (vx_uint32)b[0] << 16 | (vx_uint32)b[1] << 8 | b[2];
            memcpy(field, &v, 4);
            break;
        }
        case DF_TYPE_COLOUR_ALPHA: {
            vx_uint8 b[4];
            read_bytes(df, b, 4);
            vx_uint32 v = (vx_uint32)b[0] << 24 | (vx_uint32)b[1] << 16 | (vx_uint32)b[2] << 8 | b[3];
            memcpy(field, &v, 4);
            break;
        }
        case DF_TYPE_STRUCT: struct_read_binary(df, (const vx_file_struct *)m->extra, field); break;
        case DF_TYPE_ASCIZ: {
            char buffer[DF_NAME_SIZE];
            char *s = VxResStrDup(_DfParent(df), read_string(df, buffer));
            memcpy(field, &s, sizeof s);
            break;
        }
        default: {
            int n = _DfComponentCount(t);
            if (t >= DF_TYPE_FIXED_VECTOR2 && t <= DF_TYPE_FIXED_VECTOR4) {
                for (int k = 0; k < n; k++) {
                    vx_int32 v = _DfToInt32((double)read_float(df) * 65536.0);
                    memcpy(field + 4 * k, &v, 4);
                }
            } else if (t >= DF_TYPE_FIXED_FVECTOR2 && t <= DF_TYPE_FIXED_FVECTOR4) {
                for (int k = 0; k < n; k++) {
                    vx_int16 v = _DfToInt16((double)read_float(df) * 32768.0);
                    memcpy(field + 2 * k, &v, 2);
                }
            } else if ((t >= DF_TYPE_FLOAT_VECTOR2 && t <= DF_TYPE_FLOAT_VECTOR4) ||
                       (t >= DF_TYPE_FLOAT_FVECTOR2 && t <= DF_TYPE_FLOAT_FVECTOR4)) {
                for (int k = 0; k < n; k++) {
                    float v = read_float(df);
                    memcpy(field + 4 * k, &v, 4);
                }
            } else {
                VxFailure("Unknown member type %d", t);
            }
        }
        }
    }
}

/* ---- The primitives ---- */

static void skip_binary(vx_datafile *df, vx_uint32 length)
{
    if (length > _DfRemaining(df))
        _DfShortRead(df, "Chunk of %u bytes runs past the end of %s", length, df->file->name);
    if (length == 0)
        return;
    if (VxFileAdvance((long)length, df->file) == 0) {
        df->pos += length;
        return;
    }
    /* A file system that cannot seek: read and drop. */
    vx_uint8 buffer[512];
    for (vx_uint32 left = length; left > 0;) {
        size_t n = left < sizeof buffer ? left : sizeof buffer;
        read_bytes(df, buffer, n);
        left -= (vx_uint32)n;
    }
}

static void chunk_write_binary(vx_datafile *df, vx_uint32 id, vx_uint32 length)
{
    write_u32(df, id);
    write_u32(df, length);
}

static vx_int32 chunk_read_binary(vx_datafile *df, vx_uint32 *length)
{
    vx_uint8 b[8];
    vx_uint64 left = _DfRemaining(df);
    if (left == 0)
        return -1; /* the end of the file: nothing of another chunk */
    size_t got = try_read(df, b, left < 8 ? (size_t)left : 8);
    if (got == 0)
        return -1;
    /* Part of a header and then the end: the file was cut inside it. The header reads
     * as the end of the file, and the file is marked short. */
    if (got < 8) {
        if (df->interpreting)
            _DfShortRead(df, "%s ends inside a chunk header", df->file->name);
        df->short_read = 1;
        return -1;
    }
    vx_uint32 id = (vx_uint32)b[0] << 24 | (vx_uint32)b[1] << 16 | (vx_uint32)b[2] << 8 | b[3];
    vx_uint32 len = (vx_uint32)b[4] << 24 | (vx_uint32)b[5] << 16 | (vx_uint32)b[6] << 8 | b[7];
    if (len > _DfRemaining(df)) {
        char label[16];
        _DfShortRead(df, "Chunk %s of %u bytes runs past the end of %s (%llu bytes left)",
                     chunk_label(id, label, sizeof label), len, df->file->name,
                     (unsigned long long)_DfRemaining(df));
    }
    *length = len;
    return (vx_int32)id;
}

static void count_write_binary(vx_datafile *df, vx_uint32 count)
{
    write_u32(df, count);
}

static vx_uint32 count_read_binary(vx_datafile *df)
{
    vx_uint32 count = read_u32(df);
    /* Every element takes at least one byte. */
    if (count > _DfRemaining(df))
        _DfShortRead(df, "Element count %u is more than %s holds", count, df->file->name);
    return count;
}

static vx_uint32 count_size_binary(vx_datafile *)
{
    return 4;
}

static void block_write_binary(vx_datafile *df, const void *data, vx_uint32 elements, vx_int32 stride,
                               vx_uint32 rows, vx_uint32 size)
{
    vx_uint64 n = (vx_uint64)elements * rows;
    vx_boolean from_scratch;
    const vx_uint8 *run = _DfBlockGather(data, elements, stride, rows, size, &from_scratch);
    write_u32(df, (vx_uint32)n);
    write_u32(df, size);
    write_bytes(df, run, (size_t)(n * size));
    if (from_scratch)
        VxScratchFree((void *)run);
}

static void *block_read_binary(vx_datafile *df, void *buffer, vx_uint32 *count, vx_uint32 size,
                               vx_uint8 res_class)
{
    vx_uint32 n = read_u32(df);
    vx_uint32 s = read_u32(df);
    if (s != size)
        VxFailure("block size mismatch");
    vx_uint64 bytes = (vx_uint64)n * s;
    if (bytes > _DfRemaining(df))
        _DfShortRead(df, "Block of %u elements of %u bytes runs past the end of %s", n, s, df->file->name);
    void *block = _DfBlockBuffer(df, buffer, count, n, s, res_class, "DfBlockReadBinary: block too long: %d");
    read_bytes(df, block, (size_t)bytes);
    _DfSwapElements(block, n, s);
    return block;
}

static vx_uint32 block_size_binary(vx_datafile *, const void *, vx_uint32 elements, vx_int32, vx_uint32 rows,
                                   vx_uint32 size)
{
    vx_uint64 bytes = (vx_uint64)elements * rows * size + 8;
    if (bytes > UINT32_MAX)
        VxFailure("Block of %llu bytes is too large for a data file", (unsigned long long)bytes);
    return (vx_uint32)bytes;
}

static void name_write_binary(vx_datafile *df, const char *name)
{
    if (name)
        write_bytes(df, name, strlen(name) + 1);
    else
        write_u8(df, 0);
}

static char *name_read_binary(vx_datafile *df, char *name)
{
    return read_string(df, name);
}

static vx_uint32 name_size_binary(vx_datafile *, const char *name)
{
    return name ? (vx_uint32)strlen(name) + 1 : 1;
}

const vx_file_primitives _DfPrimitivesWriteBinary = {
    "Write Binary",
    skip_binary,
    chunk_write_binary,
    _DfStubChunkRead,
    count_write_binary,
    _DfStubCountRead,
    count_size_binary,
    struct_write_binary,
    _DfStubStructRead,
    struct_size_binary,
    block_write_binary,
    _DfStubBlockRead,
    block_size_binary,
    name_write_binary,
    _DfStubNameRead,
    name_size_binary,
};

const vx_file_primitives _DfPrimitivesReadBinary = {
    "Read Binary",
    skip_binary,
    _DfStubChunkWrite,
    chunk_read_binary,
    _DfStubCountWrite,
    count_read_binary,
    count_size_binary,
    _DfStubStructWrite,
    struct_read_binary,
    struct_size_binary,
    _DfStubBlockWrite,
    block_read_binary,
    block_size_binary,
    _DfStubNameWrite,
    name_read_binary,
    name_size_binary,
};
